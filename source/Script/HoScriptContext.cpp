/*
 * Looks up and makes the named things a script owns, and ties them to the rest of the content.
 * Variables, functions, tasks, signals and objects are made on first request from the script's own
 * pools and found again by interned name, so compiled words and running commands share one entity
 * per name. Names that start with "%" go to the content's current special block instead, and a few
 * values are mirrored into the global script. Scenes, sounds and profiles are reached through
 * HoScriptContextSeam. On destruction the script first unhooks its closures and events from other
 * scripts, because those may live on.
 */
#include "Script/HoScriptContext.h"

#include "Core/HoKept.h"
#include "Core/HoLiveObjects.h"
#include "Core/HoMessages.h"
#include "Core/HoNameTable.h"
#include "Gameplay/HoContent.h"
#include "Kit/Base/KRandom.h"
#include "Script/EScriptEvent.h"
#include "Script/ETaskInfo.h"
#include "Script/HoScriptClosure.h"
#include "Script/HoScriptContextSeam.h"
#include "Script/HoScriptInlineCommands.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

const char kObjectNameAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
// Leaves out the terminating zero: 10 digits and 2 times 26 letters give 62, so an index taken
// modulo this never picks the terminator.
constexpr int kObjectNameAlphabetSize = sizeof kObjectNameAlphabet - 1;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The slot a name ending in "_NN" aliases (names longer than three
// characters), or -1.
int aliasSlot(const char* name, size_t length)
{
    // The length test demands at least one character before the underscore: "a_07" is an alias,
    // "_07" is a plain name. It also keeps the three index reads inside the string.
    if (length <= 3 || name[length - 3] != '_' || !isDigit(name[length - 2]) || !isDigit(name[length - 1]))
        return -1;
    // For "door_07" this is 0 * 10 + 7 = 7, so an alias can reach slots 0 to 99.
    return (name[length - 2] - '0') * 10 + (name[length - 1] - '0');
}

bool startsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// Cuts text to at most limit bytes without splitting a UTF-8 sequence.
void cutText(std::string& text, size_t limit)
{
    if (text.size() <= limit)
        return;
    size_t end = limit;
    // text[end] is the first byte to go. While it is a continuation byte the cut moves left, until
    // it stands on the lead byte, which then goes too. With limit 5, "abcd" followed by a two-byte
    // letter has a continuation byte at 5 and its lead byte at 4, so "abcd" remains.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
}

} // namespace

HoScriptContext::HoScriptContext(HoContent* owningContent, HoScene* owningScene)
    : content(owningContent), scene(owningScene)
{
    liveobjects::made(this, sizeof(HoScriptContext), typeid(HoScriptContext).name());
    // A new script can answer names the scene's previous one answered.
    forgetCachedLookups();
    sceneValue.setScene(scene);
    // getVariable uses the second argument only when it makes the variable, so this has to be the
    // first request for "#scene" in the script. The variable then works on sceneValue itself
    // instead of a new value.
    getVariable("#scene", &sceneValue);
    // getFunction makes the entry if there is none, so the two handlers have an entry before any
    // word of the script is compiled, and a later definition by the same name meets that entry.
    onEscape = getFunction("on_escape");
    onDummyClick = getFunction("on_dummy_click");
    HoScriptContextSeam::current().clearReferenceLinks(scene);
}

HoScriptContext::~HoScriptContext()
{
    keptrefs::released(this, sizeof(*this));
    liveobjects::freed(this);
    forgetCachedLookups();
    // Done in the destructor's body, while the closure and event lists are still alive as members.
    detachFromOthers();
}

void HoScriptContext::detachFromOthers()
{
    HoScriptContextSeam& seam = HoScriptContextSeam::current();
    // Waits on signals of other scripts mark those signals busy until they
    // fire; once these waits are gone the mark would keep the other scene
    // busy for good.
    std::vector<HoScriptSignal*> awaitedElsewhere;
    // Collected before the loop below, which deletes the closures that awaitedSignal is read from.
    // A signal awaited twice is listed twice, which only repeats the same check later.
    for (HoScriptClosure* closure : waitClosures) {
        HoScriptSignal* signal = closure != nullptr ? closure->awaitedSignal.get() : nullptr;
        if (signal != nullptr && signal->context != this)
            awaitedElsewhere.push_back(signal);
    }
    for (EArray<HoScriptClosure*>* list : {&timedClosures, &waitClosures}) {
        while (list->count > 0) {
            HoScriptClosure* closure = list->takeAt(list->count - 1);
            if (closure == nullptr)
                continue;
            // No task, of this script or another, may keep a pointer to the
            // deleted closure: a task of a live script would never settle.
            HoScriptTask* task = closure->task;
            // The closure's task may belong to another script, so the scene to tell is the one of
            // the task's own context, not this one.
            if (task != nullptr && task->context != nullptr) {
                seam.forgetClosure(task->context->scene, closure);
                task->pendingClosures.removeSwapLast(closure);
            }
            delete closure;
        }
        list->clear();
    }
    // Has to follow the deletions, as the marks are judged by the waits that remain.
    if (!awaitedElsewhere.empty())
        clearWaitMarksNoLongerAwaited(awaitedElsewhere);
    // The others stay with their holders, which free them, but run nothing
    // of this script.
    while (referringClosures.count > 0)
        referringClosures.takeAt(referringClosures.count - 1)->cutLoose();
    // An element of another scene would otherwise fire a signal of a script
    // that is gone.
    while (signalEvents.count > 0) {
        EScriptEvent* event = signalEvents.takeAt(signalEvents.count - 1);
        event->signal = nullptr;
        event->dropFromHolder();
    }
}

// Decides each mark by searching the wait lists of the scripts of all loaded scenes. A signal that
// another script still awaits keeps its mark, so only the last waiter's departure clears it.
void HoScriptContext::clearWaitMarksNoLongerAwaited(const std::vector<HoScriptSignal*>& signals) const
{
    HoScriptContextSeam& seam = HoScriptContextSeam::current();
    std::vector<HoScene*> scenes;
    seam.loadedScenes(content, scenes);
    for (HoScriptSignal* signal : signals) {
        bool awaited = false;
        for (HoScene* scene : scenes) {
            HoScriptContext* script = seam.sceneScript(scene);
            // This script is being taken down, so its own waits must not count, even if its scene
            // still names it as its script.
            if (script == nullptr || script == this)
                continue;
            for (HoScriptClosure* closure : script->waitClosures) {
                if (closure != nullptr && closure->awaitedSignal == signal)
                    awaited = true;
            }
        }
        if (!awaited)
            signal->waiting = false;
    }
}

// --- Variables ---------------------------------------------------------------

HoScriptVariable* HoScriptContext::makeVariable(const char* internedName, EValue* bindTo)
{
    HoScriptVariable* variable = variablePool.alloc(1);
    variable->name = internedName;
    // With bindTo the variable uses the caller's value directly, so a write through the variable
    // shows there. That value has to outlive the variable's use.
    variable->value = bindTo != nullptr ? bindTo : newSceneValue();
    variable->saved = true;
    variable->context = this;
    return variable;
}

// Finds the variable or makes it, so a null result means only a null text or a "%" name with no
// block locals to hold it. bindTo has no effect on a variable that already exists.
HoScriptVariable* HoScriptContext::getVariable(const char* text, EValue* bindTo)
{
    if (text == nullptr)
        return nullptr;
    // Names handed over already interned (compiled names, names read from
    // values) are found by pointer without hashing their text; only an alias
    // name needs the whole path below.
    if (text[0] != '%') {
        if (HoScriptVariable* found = plainVariables_.findKnown(variables, text))
            return found;
    }
    const char* name = internName(text);

    HoScriptLocals* list = &variables;
    // Locals belong to the block that is current now, so the same "%" name can give different
    // variables from one call to the next.
    if (name[0] == '%') {
        HoScriptBlock* special = content != nullptr ? content->currentSpecialBlock() : nullptr;
        if (special == nullptr || special->locals == nullptr)
            return nullptr;
        list = special->locals;
    }

    // The base name is kept whole, whatever its length: a fixed buffer here
    // would overflow on a long name or alias the wrong variable if cut.
    size_t length = std::strlen(name);
    int slot = aliasSlot(name, length);
    EValueArray* array = nullptr;
    if (slot >= 0) {
        std::string baseName(name, length - 3);
        // The base may be an alias itself: "grid_02_05" asks for "grid_02", which asks for "grid".
        // The inner call makes "grid_02" slot 2 of grid's array, then its value gets an array
        // whose slot 5 is the name asked for. bindTo is not passed on, since it is meant for the
        // full name alone.
        HoScriptVariable* base = getVariable(baseName.c_str(), nullptr);
        if (base != nullptr && base->value != nullptr) {
            array = base->value->getArray();
            if (array == nullptr) {
                // An array under a "##" name is taken from the global script's pool, so it does
                // not go away with this script's pool.
                array = newArray(startsWith(baseName.c_str(), "##"));
                if (array != nullptr)
                    base->value->setArray(array);
            }
        }
    }

    // Only these names enter the index. An alias found there would return early and miss the array
    // link below, and a local is not in the list that the index describes.
    bool plain = list == &variables && slot < 0;
    HoScriptVariable* variable = plain ? plainVariables_.find(variables, name) : list->find(name);
    if (variable == nullptr) {
        variable = makeVariable(name, bindTo);
        list->add(variable);
        if (plain)
            plainVariables_.remember(name, variables, variables.count - 1);
    }
    // Repeated on each request, not just when the variable is made, so an array given to the base
    // variable later is linked to the alias as well.
    if (array != nullptr)
        array->setAt(slot, variable->value);
    return variable;
}

// Shortcut for a variable of another scene whose name is held by a variable. Null means that the
// shortcut does not apply and the full resolution must run, not that there is no such variable.
EValue* HoScriptContext::keptSceneVariable(const EValueSceneObject& sceneObject)
{
    // The epoch is compared before cachedEntity is followed, because a script remembered from an
    // earlier epoch may be gone. The targetType test is what allows the cast to a script further
    // down.
    if (sceneObject.name.type != vtVariable || sceneObject.cachedName != nullptr ||
        sceneObject.cachedEntity == nullptr || sceneObject.targetType != vtVariable ||
        sceneObject.cachedEpoch != lookupEpoch())
        return nullptr;
    const EValue* scene = &sceneObject.scene;
    // The scene may be held in a variable; one step is followed, and whatever is found there must
    // be a scene to pass the next test.
    if (scene->type == vtVariable) {
        HoScriptVariable* variable = scene->getVariable();
        scene = variable != nullptr ? variable->value.get() : nullptr;
    }
    HoScriptVariable* nameVariable = sceneObject.name.getVariable();
    const EValue* name = nameVariable != nullptr ? nameVariable->value.get() : nullptr;
    // The variable may have been given another scene since the script was cached, so the cached
    // script counts only while the scene is still the same pointer.
    if (scene == nullptr || scene->type != vtScene || scene->pointer != sceneObject.cachedScene ||
        name == nullptr || name->type != vtText)
        return nullptr;
    // Locals ("%") and aliases of array slots are never in the index, so
    // their names always take the whole path.
    auto* script = static_cast<HoScriptContext*>(sceneObject.cachedEntity);
    HoScriptVariable* variable = script->plainVariables_.findKnown(script->variables, name->text);
    return variable != nullptr ? variable->value.get() : nullptr;
}

namespace {

// A slot's stored value as storedInPlace gives it, scene variables named at
// run time included.
EValue* storedOrKept(const EValue& slot, bool& inPlace)
{
    // For a scene object a null result comes with inPlace false. For other types storedInPlace
    // sets both, so callers test inPlace before they look at the pointer.
    if (slot.type != vtSceneObject)
        return storedInPlace(slot, inPlace);
    EValue* kept = slot.pointer != nullptr ? HoScriptContext::keptSceneVariable(*slot.getSceneObject()) : nullptr;
    inPlace = kept != nullptr;
    return kept;
}

} // namespace

// Tries to run a set or add directly on stored values when at least one of its first two slots is
// a scene object. True means the command is done; false hands it back to the caller for the
// ordinary way. Slot 0 is the target and slot 1 the source.
bool runSceneVariableInPlace(HoScriptContext* context, HoScriptCommand* command, bool add)
{
    HoScriptParameter* slots = command->parameters;
    if (slots == nullptr || command->description->signatureLength < 2 ||
        (slots[0].type != vtSceneObject && slots[1].type != vtSceneObject))
        return false;
    bool inPlace = true;
    EValue* target = storedOrKept(slots[0], inPlace);
    if (!inPlace)
        return false;
    const EValue* source = &slots[1];
    // References are followed to their stored value, while a number is used straight from the
    // slot. Other literals can be copied but not added, so they are accepted only for a set.
    switch (source->type) {
    case vtVariable:
    case vtIndexing:
    case vtSceneObject:
        source = storedOrKept(*source, inPlace);
        if (!inPlace)
            return false;
        break;
    case vtNumber:
        break;
    case vtProperty:
    case vtObject:
        return false;
    default:
        if (add)
            return false;
        break;
    }
    // The target was resolved but has no value to write to, so the command ends here as done,
    // without marking the scene changed.
    if (target == nullptr)
        return true;
    if (!add) {
        if (!copiedInPlace(target, source))
            return false;
        context->markSceneChanged();
        return true;
    }
    // Anything that is not a number counts as 0: adding 5 to a text gives 5, and adding a text to
    // 3 leaves 3. The target is a number afterwards in either case.
    float current = target->type == vtNumber ? target->number : 0.0f;
    float amount = source != nullptr && source->type == vtNumber ? source->number : 0.0f;
    target->setNumber(current + amount);
    context->markSceneChanged();
    return true;
}

// Only looks, unlike getVariable, so asking for an unset variable does not create it. It searches
// the script's own list and not the locals of a block.
HoScriptVariable* HoScriptContext::findVariable(const char* text) const
{
    return variables.find(lookupName(text));
}

// --- Functions, tasks, signals, objects ----------------------------------------

HoScriptFunction* HoScriptContext::getFunction(const char* text)
{
    if (text == nullptr)
        return nullptr;
    if (HoScriptFunction* known = functionIndex_.findKnown(functions, text))
        return known;
    const char* name = internName(text);
    HoScriptFunction* function = functionIndex_.find(functions, name);
    // A miss makes the function at once, so a word can refer to a function before its definition
    // has been met.
    if (function == nullptr) {
        function = functionPool.alloc(1);
        function->initialize(this, name);
        functions.add(function);
        functionIndex_.remember(name, functions, functions.count - 1);
    }
    return function;
}

HoScriptTask* HoScriptContext::getTask(const char* text)
{
    if (text == nullptr)
        return nullptr;
    if (HoScriptTask* known = taskIndex_.findKnown(tasks, text))
        return known;
    const char* name = internName(text);
    HoScriptTask* task = taskIndex_.find(tasks, name);
    if (task == nullptr) {
        task = taskPool.alloc(1);
        task->initialize(this, name);
        tasks.add(task);
        // The index is told the position in the list, so this must come right after the add, while
        // the new task is the last entry.
        taskIndex_.remember(name, tasks, tasks.count - 1);
    }
    return task;
}

HoScriptSignal* HoScriptContext::getSignal(const char* text)
{
    if (text == nullptr)
        return nullptr;
    if (HoScriptSignal* known = signalIndex_.findKnown(signals, text))
        return known;
    const char* name = internName(text);
    HoScriptSignal* signal = signalIndex_.find(signals, name);
    // Whoever asks first makes the signal; a waiter and a sender using the same name therefore
    // meet at one object, in whichever order they come.
    if (signal == nullptr) {
        signal = signalPool.alloc(1);
        signal->initialize(this, name);
        signals.add(signal);
        signalIndex_.remember(name, signals, signals.count - 1);
    }
    return signal;
}

// A null or empty text gives an object with a generated name. Null comes back only when the name
// cannot be interned, and that is reported.
HoScriptObject* HoScriptContext::getObject(const char* text)
{
    if (text == nullptr || text[0] == '\0')
        return createObject();
    const char* name = HoNameTable::current() != nullptr ? internName(text) : nullptr;
    if (name == nullptr) {
        reportError("Cannot create name for script object");
        return nullptr;
    }
    HoScriptObject* object = objects.find(name);
    if (object == nullptr) {
        object = objectPool.alloc(1);
        object->initialize(this, name);
        objects.add(object);
    }
    return object;
}

HoScriptObject* HoScriptContext::createObject()
{
    // Room for "o_", the generated characters and the terminator, which is written after the loop.
    char name[2 + kGeneratedNameLength + 1] = "o_";
    for (int i = 0; i < kGeneratedNameLength; ++i)
        name[2 + i] = kObjectNameAlphabet[KRandom::crtRand() % kObjectNameAlphabetSize];
    name[2 + kGeneratedNameLength] = '\0';
    // The name always has its "o_", so getObject takes its named path and does not call back here.
    return getObject(name);
}

// --- The content's current task -------------------------------------------------

void HoScriptContext::reportUnboundProfileWrite(const EValue* slot)
{
    HoScriptCommand* command = currentCommand;
    // Told once per slot, however often its line runs.
    if (command != nullptr && command->parameters != nullptr) {
        // Only a slot inside the command's own parameter block has an index: first + 1 is slot 1.
        // A slot from elsewhere skips the once-per-slot test and goes on to the report.
        const EValue* first = command->parameters;
        const int count = command->description != nullptr ? command->description->signatureLength : 0;
        if (slot >= first && slot < first + count && !command->firstRunFault(static_cast<int>(slot - first)))
            return;
    }
    // compileVariable records a "#&" word together with the address of its slot, and that pair is
    // what is asked for here. Without a recorded word there is nothing to report.
    const char* word = HoScriptContextSeam::current().profileReferenceName(scene, slot);
    if (word == nullptr)
        return;
    const char* commandName =
        command != nullptr && command->description != nullptr ? command->description->name : nullptr;
    // A profile may be selected while the words are not bound to it yet (in
    // on_startup, before the start-up binds them).
    const char* why = selectedProfileNumber() == 0 ? "no profile is selected"
                                                   : "the words are not bound to the selected profile yet";
    const std::string message = std::string(commandName != nullptr ? commandName : "write") + ": " + word +
                                " is a profile's variable, and " + why + ": nothing is stored";
    reportErrorAt(command, message.c_str());
}

// The slow way of marking: it fetches the scene's flag and keeps it with the epoch it belongs to,
// so that later marks can write the flag directly while the epoch still matches.
void HoScriptContext::markSceneChangedThroughSeam()
{
    HoScriptContextSeam& seam = HoScriptContextSeam::current();
    // Asked again on every mark while the seam gives no flag: the epoch kept
    // then matches none, so markSceneChanged tests one thing.
    uint64_t epoch = lookupEpoch();
    changedFlag_ = seam.sceneChangedFlag(scene);
    changedFlagEpoch_ = changedFlag_ != nullptr ? epoch : 0;
    if (changedFlag_ != nullptr)
        *changedFlag_ = true;
    else
        seam.markSceneChanged(scene);
}

// Keeps three places in step: the content's current task and the global script's "#@" and "#$"
// values. Changing the content alone would leave scripts reading the former task and element. A
// null task empties the element value too.
void HoScriptContext::setCurrentTask(HoScriptTask* task)
{
    if (content == nullptr)
        return;
    content->setCurrentTask(task);
    HoScriptContext* global = globalScript();
    if (global == nullptr)
        return;
    if (EValue* current = global->currentTaskValue())
        current->setTask(task);
    if (EValue* element = global->currentElementValue()) {
        if (task != nullptr)
            element->setElement(task->element);
        else
            element->setNone();
    }
}

HoScriptTask* HoScriptContext::currentTask() const { return content != nullptr ? content->currentTask() : nullptr; }

HoScriptBlock* HoScriptContext::specialBlock() const
{
    return content != nullptr ? content->currentSpecialBlock() : nullptr;
}

void HoScriptContext::setSpecialBlock(HoScriptBlock* block)
{
    if (content != nullptr)
        content->setCurrentSpecialBlock(block);
}

// Every change of the current task writes these two values, so the variables
// are looked up once and kept.
EValue* HoScriptContext::currentTaskValue()
{
    // The variable is kept, but its value pointer is read anew on each call, so a variable bound
    // to another value is still followed.
    if (currentTaskVariable_ == nullptr)
        currentTaskVariable_ = getVariable("#@");
    return currentTaskVariable_ != nullptr ? currentTaskVariable_->value.get() : nullptr;
}

EValue* HoScriptContext::currentElementValue()
{
    if (currentElementVariable_ == nullptr)
        currentElementVariable_ = getVariable("#$");
    return currentElementVariable_ != nullptr ? currentElementVariable_->value.get() : nullptr;
}

// Covers the tasks that exist at the time of the call; a task made later by getTask is not bound
// until this runs again.
void HoScriptContext::bindTaskInfos()
{
    HoScriptContextSeam& seam = HoScriptContextSeam::current();
    for (HoScriptTask* task : tasks)
        task->taskInfo = seam.findTaskInfo(scene, task->name);
}

// --- Pools -------------------------------------------------------------------------

HoScriptContext* HoScriptContext::globalScript() const
{
    // Looked up on each call and not kept, so a replaced global scene is noticed. The result can
    // be null, which callers have to test.
    HoScriptContextSeam& seam = HoScriptContextSeam::current();
    return seam.sceneScript(seam.globalScene(content));
}

int HoScriptContext::selectedProfileNumber() const
{
    HoScriptContext* global = globalScript();
    HoScriptVariable* index = global != nullptr ? global->findVariable("##profile_index") : nullptr;
    // Infinity and NaN are turned away here, so the conversion to int below only ever sees a
    // finite number.
    if (index == nullptr || index->value == nullptr || !index->value->isNumber() || !std::isfinite(index->value->number))
        return 0;
    const float number = index->value->number;
    // Rounds to the nearest whole number, halves away from zero: 2.5 gives 3 and 0.4 gives 0. Only
    // 1 to 10 are accepted, so 10.4 is profile 10, while 10.5 becomes 11 and counts as no profile.
    const float rounded = number > 0.0f ? std::trunc(number + 0.5f) : std::trunc(number - 0.5f);
    return rounded >= 1.0f && rounded <= 10.0f ? static_cast<int>(rounded) : 0;
}

EValue* HoScriptContext::newSceneValue()
{
    // The seam is asked first and the script's own pool is the fallback. From either source the
    // value is emptied before it is handed out.
    EValue* value = HoScriptContextSeam::current().newSceneValue(scene);
    if (value == nullptr)
        value = valuePool.alloc(1);
    value->setNone();
    return value;
}

EValueArray* HoScriptContext::newArray(bool global)
{
    // Without a global script the array comes from this script's pool, so a request for a global
    // one still succeeds.
    HoScriptContext* owner = global ? globalScript() : nullptr;
    return (owner != nullptr ? owner : this)->arrayPool.alloc(1);
}

EValue* HoScriptContext::newValue(bool global)
{
    HoScriptContext* owner = global ? globalScript() : nullptr;
    return (owner != nullptr ? owner : this)->newSceneValue();
}

// --- Sounds ------------------------------------------------------------------------

bool HoScriptContext::loadsSoundsAtRuntime() const
{
    if (HoScriptContextSeam::current().soundsLoadAtRuntime())
        return true;
    // The script can switch this on for itself, but only with exactly 1; another number, a text or
    // an unset variable leaves it off.
    HoScriptVariable* runtimeLoading = findVariable("#runtime_loading");
    return runtimeLoading != nullptr && runtimeLoading->value != nullptr && runtimeLoading->value->isNumber() &&
           runtimeLoading->value->number == 1.0f;
}

void HoScriptContext::acquireSound(HoSound* sound)
{
    if (sound == nullptr)
        return;
    HoScriptContextSeam& seam = HoScriptContextSeam::current();
    if (loadsSoundsAtRuntime()) {
        // With loading at run time, a sound that is already loaded and referenced is neither
        // acquired again nor listed, so this call leaves nothing for the script to release.
        if (seam.isLoadedAtRuntime(sound) && seam.isReferenced(sound))
            return;
        seam.acquireSound(sound);
        seam.setLoadedAtRuntime(sound, true);
    } else {
        seam.acquireSound(sound);
    }
    // One entry is added for each acquire made above, which lets releaseSounds give back as many
    // references as were taken.
    sounds.add(sound);
}

void HoScriptContext::releaseSound(HoSound* sound)
{
    // A sound that this script does not list is left alone, so a reference held by someone else is
    // not given back by mistake.
    if (sound == nullptr || !sounds.contains(sound))
        return;
    HoScriptContextSeam::current().releaseSound(sound);
    sounds.removeSwapLast(sound);
}

void HoScriptContext::releaseSounds()
{
    HoScriptContextSeam& seam = HoScriptContextSeam::current();
    // Read once, so the whole list is treated alike even though the setting comes from a variable
    // that can change.
    bool runtime = loadsSoundsAtRuntime();
    for (HoSound* sound : sounds) {
        if (runtime)
            seam.setLoadedAtRuntime(sound, false);
        seam.releaseSound(sound);
    }
    // Emptied so that a second call, or a later releaseSound, does not release the same references
    // again.
    sounds.clear();
}

// --- Errors ------------------------------------------------------------------------

std::string HoScriptContext::formatError(const char* message, const char* label, int line)
{
    std::string text;
    if (line < 1) {
        text = "Error: ";
    } else {
        char prefix[64];
        std::snprintf(prefix, sizeof prefix, ", line %d: ", line);
        text = "Error in script ";
        text += label != nullptr ? label : "<console>";
        text += prefix;
    }
    text += message != nullptr ? message : "";
    // Cut after everything is joined, so a long message loses its end and the script and line at
    // the front are kept.
    cutText(text, kMaxErrorLength);
    return text;
}

void HoScriptContext::reportError(const char* message, const char* label, int line)
{
    // An error at a script's line is told once a run: every content built
    // from the script, and every pass over the line, meets it again.
    const std::string text = formatError(message, label, line);
    if (line >= 1)
        HoMessages::reportOnce(text.c_str());
    else
        HoMessages::report(text.c_str());
    // Raised on each error, including one that reportOnce has already told.
    if (content != nullptr)
        content->setScriptErrorFlag(true);
}

void HoScriptContext::reportError(const char* message) { reportError(message, nullptr, 0); }

// A command whose line is below 1 still ends in the form without a place, since formatError goes
// by the line and then ignores the label.
void HoScriptContext::reportErrorAt(const HoScriptCommand* command, const char* message)
{
    if (command != nullptr)
        reportError(message, command->scriptLabel, command->line);
    else
        reportError(message);
}
