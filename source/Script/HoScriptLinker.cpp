// Compile, link and initialisation: the three passes a scene's scripts go
// through once per load, before the first tick runs them.
//
//   compile  every parameter word of every command becomes a value; the
//            formal parameters of `fun` become locals of its body
//   link     `fun` binds functions and task-functions to their bodies; `task`
//            and `action` bind tasks to their elements (one subtask per
//            element of an array) and link their blocks; misplaced commands
//            are reported
//   init     `init` blocks run, once per task or subtask inside task blocks;
//            tasks get their starting state
//
// While compile and initialisation run, the scene is published as the
// content's active scene, so scripts that look at "##active_scene" see it.
#include "Script/HoScriptContext.h"

#include "Core/HoBuiltinNames.h"
#include "Core/HoNameTable.h"
#include "Gameplay/HoContent.h"
#include "Script/EValueEntities.h"
#include "Script/HoScriptContextSeam.h"

#include <string>

namespace {

// Publishes a scene as the content's active scene (its parent, or itself,
// as the main scene) for the length of a pass, and clears both afterwards.
class ScenePublication {
public:
    explicit ScenePublication(HoScriptContext* context) : context_(context)
    {
        HoScriptContextSeam& seam = HoScriptContextSeam::current();
        HoScene* active = context->scene;
        HoScene* main = seam.parentScene(active);
        if (main == nullptr)
            main = active;
        HoScene* root = seam.parentScene(main);
        if (root == nullptr)
            root = main;
        publish(active, main, root);
    }
    ~ScenePublication() { publish(nullptr, nullptr, nullptr); }
    ScenePublication(const ScenePublication&) = delete;
    ScenePublication& operator=(const ScenePublication&) = delete;

private:
    void publish(HoScene* active, HoScene* main, HoScene* root)
    {
        HoContent* content = context_->content;
        if (content == nullptr)
            return;
        content->setActiveScene(active);
        content->setMainSceneField(main);
        HoScriptContext* global = context_->globalScript();
        if (global == nullptr)
            return;
        setScene(global, "##active_scene", active);
        setScene(global, "##main_scene", main);
        setScene(global, "##root_scene", root);
    }
    static void setScene(HoScriptContext* global, const char* name, HoScene* scene)
    {
        if (HoScriptVariable* variable = global->getVariable(name)) {
            if (variable->value != nullptr)
                variable->value->setScene(scene);
        }
    }

    HoScriptContext* context_;
};

std::string commandMessage(const HoScriptCommand* command, const char* text)
{
    return std::string(command->description->name) + text;
}

void bindFunction(HoScriptFunction* function, HoScriptCommand* command, HoScriptTask* owner)
{
    function->funCommand = command;
    function->owningTask = owner;
    function->isDefinedValue.setNumber(1.0f);
}

// Binds the task-function "@<task>.<name>" and stores it in the task's
// property of that name.
void bindTaskFunction(HoScriptContext* context, HoScriptCommand* command, HoScriptTask* task, const char* name)
{
    // A subtask's own name is empty; naming its function after the subtask
    // ("<task>_<element>") rather than the empty name gives every subtask a
    // function of its own. With one shared "@.<name>" function every subtask
    // (of every task) would run the body linked last, with the last subtask
    // current, so a hook of one subtask would act on another.
    std::string functionName = std::string("@") + task->displayName() + "." + name;
    HoScriptFunction* function = context->getFunction(functionName.c_str());
    bindFunction(function, command, task);
    if (EValue* property = task->properties.findValue(name, true))
        property->setFunction(function);
}

void linkFunction(HoScriptContext* context, HoScriptCommand* command, HoScriptTask* task)
{
    HoScriptParameter* declared = command->parameter(0);
    if (declared == nullptr || declared->isNone())
        return;
    EValue* resolved = context->read(declared);
    if (HoScriptFunction* function = resolved != nullptr ? resolved->getFunction() : nullptr) {
        // Only this script's own functions: the body and the task bound here
        // go with this script, and another script's function would outlive
        // them (a lazy unload, a rebuild) and call into what went.
        if (function->context != context) {
            const char* sceneName = HoScriptContextSeam::current().sceneName(function->scene, true);
            std::string message = std::string("A function of another script cannot be declared here: ") +
                                  (sceneName ? sceneName : "") + ":" + (function->name ? function->name : "");
            context->reportErrorAt(command, message.c_str());
            return;
        }
        bindFunction(function, command, task);
        return;
    }
    EValueProperty* property = declared->getProperty();
    if (property == nullptr) {
        context->reportError("Invalid function declaration");
        return;
    }
    const char* name = property->name;
    if (name == nullptr || name[0] == '\0') {
        context->reportError("Invalid property of task-function");
        return;
    }
    if (task != nullptr) {
        if (!property->object.isNone()) {
            context->reportError("Task-function inside task should be named .function-name");
            return;
        }
        bindTaskFunction(context, command, task, name);
        return;
    }
    EValue* object = context->read(&property->object);
    if (object != nullptr && object->getInventoryItem() != nullptr) {
        // Only the item's own hook properties take a function.
        EValueEntities& entities = EValueEntities::current();
        if (EValue* slot = entities.findProperty(*object, name, false)) {
            const char* itemName = entities.namesOf(*object, false).name;
            std::string functionName = std::string("^") + (itemName ? itemName : "") + "." + name;
            HoScriptFunction* function = context->getFunction(functionName.c_str());
            bindFunction(function, command, nullptr);
            slot->setFunction(function);
        }
        return;
    }
    if (HoScriptTask* owner = object != nullptr ? object->getTask() : nullptr) {
        // A call makes the function's task current, so the task must live
        // as long as the function: another script's task goes with a
        // rebuild of its scene while this script's function still names it.
        if (owner->context != context) {
            context->reportErrorAt(command, "A task-function must belong to a task of its own script");
            return;
        }
        bindTaskFunction(context, command, owner, name);
        return;
    }
    context->reportError("Invalid task of task-function");
}

// The subtask of task for element made by linking (an element listed twice,
// or a declaration linked again, reuses it).
HoScriptTask* linkedSubtask(HoScriptContext* context, HoScriptTask* task, ESceneElement* element)
{
    for (HoScriptTask* subtask : task->subtasks) {
        if (subtask->element == element)
            return subtask;
    }
    HoScriptTask* subtask = context->taskPool.alloc(1);
    subtask->initialize(context, internName(""));
    subtask->parent = task;
    subtask->isTask = task->isTask;
    subtask->setElement(element);
    EValue elementValue;
    elementValue.setElement(element);
    const char* elementName = EValueEntities::current().namesOf(elementValue, false).name;
    std::string name = std::string(task->name) + "_" + (elementName ? elementName : "");
    subtask->nameValue.setText(internName(name.c_str()));
    task->subtasks.add(subtask);
    subtask->setState(HoScriptTask::kStateDisabled);
    return subtask;
}

void linkTask(HoScriptContext* context, HoScriptCommand* command)
{
    HoScriptParameter* declared = command->parameter(0);
    EValue* resolved = context->read(declared);
    HoScriptTask* task = resolved != nullptr ? resolved->getTask() : nullptr;
    if (task == nullptr) {
        const char* name = resolved != nullptr ? resolved->getText() : nullptr;
        if (name == nullptr || name[0] == '\0')
            return;
        task = context->getTask(name);
        declared->setTask(task);
    }
    if (command->description->name == name_task)
        task->isTask = true;

    HoScriptCommand* declaring = command;
    if (task->declaringCommand != nullptr && task->declaringCommand != command) {
        const char* sceneName = HoScriptContextSeam::current().sceneName(context->scene, true);
        std::string message = std::string("Duplicate task declaration: ") + (sceneName ? sceneName : "") + ":" +
                              task->name;
        context->reportError(message.c_str());
        declaring = task->declaringCommand;
    } else {
        task->declaringCommand = command;
    }
    task->setState(HoScriptTask::kStateDisabled);

    HoScriptParameter* variable = declaring->parameter(1);
    HoScriptParameter* blockSlot = declaring->parameter(2);
    HoScriptBlock* block = blockSlot != nullptr ? blockSlot->getBlock() : nullptr;
    if (variable == nullptr || variable->isNone()) {
        if (block != nullptr)
            block->linkDeclarations(context, task);
        return;
    }
    EValue* held = context->read(variable);
    if (held != nullptr && held->getElement() != nullptr) {
        task->setElement(held->getElement());
        if (block != nullptr)
            block->linkDeclarations(context, task);
        return;
    }
    EValueArray* array = held != nullptr ? held->getArray() : nullptr;
    if (array == nullptr)
        return;  // no element: the task serves nothing and its block stays unlinked

    EArray<ESceneElement*> elements;
    for (EValue* slot : *array) {
        if (slot == nullptr)
            continue;
        if (ESceneElement* element = slot->getElement()) {
            elements.add(element);
        } else if (EValueArray* inner = slot->getArray()) {
            for (EValue* innerSlot : *inner) {
                if (ESceneElement* element = innerSlot != nullptr ? innerSlot->getElement() : nullptr)
                    elements.add(element);
            }
        }
    }
    for (ESceneElement* element : elements) {
        HoScriptTask* subtask = linkedSubtask(context, task, element);
        if (block != nullptr)
            block->linkDeclarations(context, subtask);
    }
}

bool containsOnHint(const HoScriptBlock* block)
{
    for (const HoScriptCommand* command : *block) {
        if (command->description->name == name_on_hint)
            return true;
    }
    return false;
}

} // namespace

// --- Compile ---------------------------------------------------------------------

void HoScriptCommand::compile(HoScriptContext* context)
{
    if (description == nullptr)
        return;
    int length = description->signatureLength;

    // The formal parameters of `fun` become locals of its body before the
    // body compiles, so "%" words inside bind to them.
    if (description->kind == kCommandFunction) {
        HoScriptParameter* bodySlot = parameter(9);
        HoScriptBlock* body = bodySlot != nullptr ? bodySlot->getBlock() : nullptr;
        if (body != nullptr) {
            HoScriptBlock* previous = context->specialBlock();
            context->setSpecialBlock(body);
            for (int slot = 0; slot < length; ++slot) {
                HoScriptParameter& formal = parameters[slot];
                if (description->signature[slot] != kSignatureLiteralText || formal.getText() == nullptr)
                    continue;
                const char* name = formal.getText();
                if (name[0] != '%') {
                    context->reportError((std::string("Formal function parameters must start with % - ") + name).c_str());
                    continue;
                }
                if (HoScriptVariable* local = context->getVariable(name))
                    formal.setVariable(local);
            }
            context->setSpecialBlock(previous);
        }
    }

    for (int slot = 0; slot < length; ++slot) {
        HoScriptParameter& parameter = parameters[slot];
        char letter = description->signature[slot];
        if (parameter.type == vtIdentifier) {
            const char* word = parameter.text;
            context->compileParameter(letter, word, parameter);
        } else if (HoScriptBlock* block = parameter.getBlock()) {
            if (letter == kSignatureLocalBlock) {
                HoScriptBlock* previous = context->specialBlock();
                context->setSpecialBlock(block);
                block->compile(context);
                context->setSpecialBlock(previous);
            } else {
                block->compile(context);
            }
        }
    }
}

void HoScriptBlock::compile(HoScriptContext* context)
{
    // A nested block gives the command that holds it back, whose later
    // slots still compile.
    HoScriptCommand* previous = context->currentCommand;
    for (int i = 0; i < count; ++i) {
        context->currentCommand = items[i];
        items[i]->compile(context);
    }
    context->currentCommand = previous;
}

// --- Link --------------------------------------------------------------------------

void HoScriptBlock::linkDeclarations(HoScriptContext* context, HoScriptTask* task)
{
    context->setCurrentTask(task);
    for (int i = 0; i < count; ++i) {
        HoScriptCommand* command = items[i];
        switch (command->description->kind) {
        case kCommandFunction:
            linkFunction(context, command, task);
            break;
        case kCommandTask:
            if (task == nullptr)
                linkTask(context, command);
            break;
        case kCommandEventHook:
            if (task == nullptr)
                context->reportError(commandMessage(command, " outside of task/action block").c_str());
            break;
        case kCommandPlain:
            context->reportError(commandMessage(command, " cannot be used as root command").c_str());
            break;
        default:
            break;
        }
    }
    context->setCurrentTask(nullptr);
}

// --- Initialisation ------------------------------------------------------------------

void HoScriptBlock::runInitialization(HoScriptContext* context)
{
    // An `init` that retires its own script (a `goto_clean` of its scene)
    // is its last: the script runs nothing more.
    for (int i = 0; i < count && !context->retired; ++i) {
        HoScriptCommand* command = items[i];
        int kind = command->description->kind;
        if (kind == kCommandInit) {
            command->runBlockParameter(context, 0, true);
            continue;
        }
        if (kind != kCommandTask)
            continue;
        HoScriptParameter* taskSlot = command->parameter(0);
        HoScriptParameter* blockSlot = command->parameter(2);
        HoScriptTask* task = taskSlot != nullptr ? taskSlot->getTask() : nullptr;
        HoScriptBlock* block = blockSlot != nullptr ? blockSlot->getBlock() : nullptr;
        if (task == nullptr || block == nullptr)
            continue;
        if (task->subtasks.count == 0) {
            context->setCurrentTask(task);
            block->runInitialization(context);
        } else {
            for (int s = 0; s < task->subtasks.count && !context->retired; ++s) {
                context->setCurrentTask(task->subtasks[s]);
                block->runInitialization(context);
            }
        }
        context->setCurrentTask(nullptr);
        // A task declared for elements it does not have serves nothing until
        // a hint search asks for it.
        HoScriptParameter* variable = command->parameter(1);
        if (task->element == nullptr && variable != nullptr && !variable->isNone() && !containsOnHint(block))
            task->setState(HoScriptTask::kStateDisabled);
    }
}

// --- The context's passes -----------------------------------------------------------

void HoScriptContext::compile()
{
    if (topBlock == nullptr)
        return;
    ScenePublication publication(this);
    topBlock->compile(this);
    topBlock->linkDeclarations(this, nullptr);
    currentCommand = nullptr;
    HoScriptCommand::slotsChanged();
}

void HoScriptContext::runInitialization()
{
    if (topBlock != nullptr) {
        ScenePublication publication(this);
        topBlock->runInitialization(this);
    }
    HoScriptContextSeam& seam = HoScriptContextSeam::current();
    HoSceneScriptInfo info;
    if (seam.sceneScriptInfo(scene, info) && info.interactiveHiddenObject)
        seam.prepareInteractiveScene(scene);
    bindTaskInfos();
}
