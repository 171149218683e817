// Flow: blocks, conditions, loops, calls, copies, group membership, the
// debug print and timed blocks. The arithmetic lives in HoMathCommands.cpp.
#include "Script/Commands/HoFlowRoutines.h"

#include "Core/HoMessages.h"
#include "Gameplay/HoCallOut.h"
#include "Gameplay/HoContent.h"
#include "Script/EValueResolver.h"
#include "Script/EValueText.h"
#include "Script/HoScriptClosure.h"
#include "Script/HoScriptCommandHandlers.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptContextSeam.h"
#include "Script/HoScriptInlineCommands.h"
#include "Script/HoScriptReferenceLink.h"
#include "SceneObjects/ESceneGroup.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

// --- Shared routines -------------------------------------------------------------

int roundHalfAway(double x)
{
    if (std::isnan(x))
        return 0;
    double rounded = x > 0.0 ? std::trunc(x + 0.5) : std::trunc(x - 0.5);
    if (rounded >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (rounded <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(rounded);
}

HoScriptContext* longLivedPools(HoScriptContext* context)
{
    HoScriptContext* global = context->globalScript();
    return global != nullptr ? global : context;
}

HoScriptContext* poolsForTarget(HoScriptContext* context, const EValue* slot)
{
    return slot != nullptr && isGlobalVariable(*slot) ? longLivedPools(context) : context;
}

EValueArray* arrayOfTarget(HoScriptContext* owner, EValue* target)
{
    EValueArray* array = target->getArray();
    if (array == nullptr) {
        array = owner->arrayPool.alloc(1);
        if (array != nullptr)
            target->setArray(array);
    }
    return array;
}

float numberParameter(HoScriptContext* context, HoScriptCommand* command, int slot, float fallback)
{
    EValue* value = context->read(command->parameter(slot));
    return value != nullptr && value->type == vtNumber ? value->number : fallback;
}

bool compareValues(const EValue* left, const EValue* right, const char* op)
{
    if (op == nullptr)
        op = "";
    bool leftNumber = left != nullptr && left->type == vtNumber;
    bool rightNumber = right != nullptr && right->type == vtNumber;
    if (leftNumber || rightNumber)
        return compareNumbers(leftNumber ? left->number : 0.0f, rightNumber ? right->number : 0.0f, op);
    bool leftText = left != nullptr && left->type == vtText;
    bool rightText = right != nullptr && right->type == vtText;
    if (leftText || rightText) {
        const char* a = leftText && left->text != nullptr ? left->text : "";
        const char* b = rightText && right->text != nullptr ? right->text : "";
        bool same = std::strcmp(a, b) == 0;
        return op[0] == '=' ? same : !same;
    }
    bool leftNone = left == nullptr || left->type == vtNone;
    bool rightNone = right == nullptr || right->type == vtNone;
    if (leftNone || rightNone) {
        if (op[0] == '<' && op[1] == '>')
            return !(leftNone && rightNone);
        if (op[0] == '=')
            return leftNone && rightNone;
    }
    uint64_t a = left != nullptr ? left->bits : 0;
    uint64_t b = right != nullptr ? right->bits : 0;
    return op[0] == '=' ? a == b : a != b;
}

namespace {

// The comparison of slots first (left), first + 1 (operator) and first + 2
// (right).
bool comparisonHolds(HoScriptContext* context, HoScriptCommand* command, int first)
{
    EValue* op = context->read(command->parameter(first + 1));
    return compareValues(context->read(command->parameter(first)), context->read(command->parameter(first + 2)),
                         op != nullptr ? op->getText() : nullptr);
}

} // namespace

void evaluateConditionChain(HoScriptContext* context, HoScriptCommand* command, int count)
{
    bool holds = comparisonHolds(context, command, 0);
    for (int k = 1; k < count; ++k) {
        bool next = comparisonHolds(context, command, 4 * k);
        EValue* word = context->read(command->parameter(4 * k - 1));
        const char* logic = word != nullptr ? word->getText() : nullptr;
        if (logic == nullptr) {
            context->reportError("Missing logic operand");
            return;
        }
        if (logic[0] == '&') {
            holds = holds && next;
        } else if (logic[0] == '|') {
            if (holds)
                break;
            holds = next;
        } else {
            context->reportError(("Unknown logic operand \"" + std::string(logic) + "\"").c_str());
        }
    }
    command->runBlockParameter(context, holds ? 4 * count - 1 : 4 * count + 1, false);
}

std::string cutUtf8(std::string text, size_t limit)
{
    if (text.size() > limit) {
        size_t end = limit;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
        text.resize(end);
    }
    return text;
}

std::string formatParameters(HoScriptContext* context, HoScriptCommand* command, int first, int last, bool separate)
{
    std::string text;
    for (int slot = first; slot <= last; ++slot) {
        HoScriptParameter* parameter = command->parameter(slot);
        if (parameter == nullptr || parameter->isNone())
            continue;
        EValue* value = context->read(parameter);
        if (value == nullptr)
            continue;
        if (separate && slot != first)
            text += ' ';
        appendValueText(*value, text);
        if (text.size() > kMaxFormattedText)
            break;
    }
    return cutUtf8(std::move(text), kMaxFormattedText);
}

void callScriptFunction(HoScriptContext* context, HoScriptCommand* command, HoScriptFunction* function)
{
    HoContent* content = context->content;
    if (content != nullptr && content->lazyLoad() && function->scene != context->scene) {
        HoScriptContextSeam& seam = HoScriptContextSeam::current();
        if (seam.needsLoading(function->scene))
            seam.loadScene(function->scene);
    }
    // A load (here or in cmdCall) whose init retired the calling script, a
    // `goto_clean` of its scene, ends the call: that script runs nothing more.
    if (context->retired)
        return;

    if (function->native != nullptr) {
        HoScriptContext* caller = std::exchange(HoScriptFunction::nativeCaller, context);
        function->call(true, command);
        HoScriptFunction::nativeCaller = caller;
        return;
    }
    HoScriptCommand* declaration = function->funCommand;
    if (declaration == nullptr && !function->undefinedCallReported) {
        // Told once per function: a call in a loop would repeat it each tick.
        function->undefinedCallReported = true;
        context->reportErrorAt(command, (std::string("call ") + (function->name ? function->name : "") +
                                         ": no function of that name is declared").c_str());
    }
    if (declaration == nullptr || function->context == nullptr)
        return;

    // Every argument is read before anything changes, so an argument may
    // name the function's own formals. The copies are made only for the
    // slots given (calls are frequent; eight values cleared each time show).
    static constexpr int kArguments = 8;
    union Copy {
        Copy() {}
        EValue value;
    };
    // Only the slots the rows have are looked at (slot k + 1 holds
    // argument k), without a bounds check per slot.
    auto argumentSlots = [](const HoScriptCommand* row) {
        int slots = row->description != nullptr && row->parameters != nullptr ? row->description->signatureLength : 0;
        return std::clamp(slots - 1, 0, kArguments);
    };
    Copy arguments[kArguments];
    unsigned given = 0;
    int passed = argumentSlots(command);
    for (int k = 0; k < passed; ++k) {
        HoScriptParameter* slot = command->parameters + k + 1;
        if (slot->isNone())
            continue;
        EValue* value = context->read(slot);
        if (value == nullptr || value->isNone())
            continue;
        arguments[k].value = *value;
        given |= 1u << k;
    }
    HoScriptParameter* bodySlot = declaration->parameter(9);
    HoScriptBlock* body = bodySlot != nullptr ? bodySlot->getBlock() : nullptr;
    // The locals are cleared here as clearLocals does, without the call.
    if (HoScriptLocals* locals = body != nullptr ? body->locals : nullptr) {
        for (int k = 0; k < locals->count; ++k) {
            HoScriptVariable* local = locals->items[k];
            if (local != nullptr && local->value != nullptr)
                local->value->setNone();
        }
    }

    Copy saved[kArguments];
    EValue* formals[kArguments];
    unsigned assigned = 0;
    int declared = argumentSlots(declaration);
    for (int k = 0; k < declared; ++k) {
        if ((given & (1u << k)) == 0)
            continue;
        HoScriptParameter* formal = declaration->parameters + k + 1;
        EValue* target = !formal->isNone() ? function->context->write(formal) : nullptr;
        if (target == nullptr)
            continue;
        saved[k].value = *target;
        *target = arguments[k].value;
        formals[k] = target;
        assigned |= 1u << k;
    }
    function->callScript(body, body != nullptr && declaration->description->signature[9] == kSignatureLocalBlock);
    for (int k = 0; assigned != 0; ++k, assigned >>= 1) {
        if ((assigned & 1u) != 0)
            formals[k]->assign(&saved[k].value);  // none for what the call retired
    }
}

const HoScriptCallPlan* planScriptCall(HoScriptCommand* command)
{
    HoScriptParameter* slots = command->parameters;
    if (slots == nullptr || command->description == nullptr || command->description->signatureLength < 1)
        return nullptr;
    HoScriptFunction* function = slots[0].getFunction();
    HoScriptCommand* declaration = function != nullptr ? function->funCommand : nullptr;
    if (declaration == nullptr || function->context == nullptr || declaration->parameters == nullptr)
        return nullptr;
    auto argumentSlots = [](const HoScriptCommand* row) {
        return std::clamp(row->description->signatureLength - 1, 0, HoScriptCallPlan::kArguments);
    };
    HoScriptCallPlan plan;
    plan.generation = HoScriptCommand::slotGeneration();
    plan.function = function;
    plan.declaration = declaration;
    HoScriptParameter* bodySlot = declaration->parameter(9);
    plan.body = bodySlot != nullptr ? bodySlot->getBlock() : nullptr;
    plan.specialBlock = plan.body != nullptr && declaration->description->signature[9] == kSignatureLocalBlock;
    int passed = argumentSlots(command);
    int declared = argumentSlots(declaration);
    for (int k = 0; k < passed; ++k) {
        HoScriptParameter* argument = slots + k + 1;
        if (argument->isNone())
            continue;
        plan.arguments[k] = argument;
        plan.argumentOperands[k] = operandOf(*argument);
        plan.argumentCount = k + 1;
        HoScriptParameter* formal = k < declared ? declaration->parameters + k + 1 : nullptr;
        if (formal == nullptr || formal->isNone())
            continue;
        // A formal that is not a plain local is written through the resolver.
        if (formal->type != vtVariable)
            return nullptr;
        plan.formals[k] = formal->getVariable();
        plan.formalValues[k] = plan.formals[k] != nullptr ? plan.formals[k]->value.get() : nullptr;
    }
    if (HoScriptLocals* locals = plan.body != nullptr ? plan.body->locals : nullptr) {
        if (locals->count <= HoScriptCallPlan::kLocals) {
            plan.localCount = locals->count;
            for (int k = 0; k < locals->count; ++k) {
                HoScriptVariable* local = locals->items[k];
                plan.localValues[k] = local != nullptr ? local->value.get() : nullptr;
            }
        }
    }
    if (command->callPlan == nullptr)
        command->callPlan = std::make_unique<HoScriptCallPlan>();
    *command->callPlan = plan;
    return command->callPlan.get();
}

void scheduleAfter(HoScriptContext* context, HoScriptCommand* command, bool nonBlocking)
{
    if (HoScriptClosure* closure = command->makeClosure(context, 1, nonBlocking)) {
        closure->countdown = secondsToTicks(numberParameter(context, command, 0, 0.0f));
        context->timedClosures.add(closure);
    }
    if (!nonBlocking && context->content != nullptr)
        context->content->addBlockingCount();
}

// --- Commands ----------------------------------------------------------------------

// The parser loads an included file in place and never stores the command,
// so there is nothing left to do when it runs.
void cmdInclude(HoScriptContext*, HoScriptCommand*) {}

void cmdDo(HoScriptContext* context, HoScriptCommand* command) { command->runBlockParameter(context, 0, true); }

// The word between the then-block and the else-block (slot 4) is only there
// to be read by people: "else" by custom, never examined.
void cmdIf(HoScriptContext* context, HoScriptCommand* command)
{
    // The row's slots ("*x*bxb") are read in place and its plain blocks run
    // directly: conditions are among the commonest commands.
    HoScriptParameter* slots = command->parameters;
    if (slots == nullptr || command->description->signatureLength != 6) {
        command->runBlockParameter(context, comparisonHolds(context, command, 0) ? 3 : 5, false);
        return;
    }
    EValue* op = context->read(slots + 1);
    bool holds = compareValues(context->read(slots), context->read(slots + 2), op != nullptr ? op->getText() : nullptr);
    if (HoScriptBlock* block = slots[holds ? 3 : 5].getBlock())
        block->run(context);
}

void cmdIf2(HoScriptContext* context, HoScriptCommand* command) { evaluateConditionChain(context, command, 2); }
void cmdIf3(HoScriptContext* context, HoScriptCommand* command) { evaluateConditionChain(context, command, 3); }
void cmdIf4(HoScriptContext* context, HoScriptCommand* command) { evaluateConditionChain(context, command, 4); }

// A condition that its block never changes would hang the game; scripts run
// far fewer passes in one tick than this, so the loop stops with an error.
void cmdWhile(HoScriptContext* context, HoScriptCommand* command)
{
    // A body that retires its own script (a `goto_clean` of its scene) ends
    // the loop: the script runs nothing more.
    for (long long passes = 0; !context->retired && comparisonHolds(context, command, 0); ++passes) {
        if (passes == kMaxWhilePasses) {
            context->reportError(("while stopped after " + std::to_string(kMaxWhilePasses) + " passes").c_str());
            return;
        }
        command->runBlockParameter(context, 3, false);
    }
}

namespace {

// A pass of `for` whose every command is `set`, `add` or `sub` of a plain
// variable that has a value, from another such variable or a number (the
// commonest loops of arithmetic). Nothing such a pass runs can bind a
// variable to another value, so the values the slots lead to are found once
// for the whole loop; what they hold is still checked at every step, as
// runCommandInPlace does.
struct ArithmeticPass {
    static constexpr int kMostSteps = 8;
    struct Step {
        HoScriptCommand* command;
        EValue* target;
        const EValue* source;
        HoScriptStep::Op op;
    };
    Step steps[kMostSteps];
    int count = 0;
};

// The value a plain variable slot leads to, or null.
EValue* plainVariableValue(const EValue& slot)
{
    HoScriptVariable* variable = slot.type == vtVariable ? slot.getVariable() : nullptr;
    return variable != nullptr ? variable->value.get() : nullptr;
}

// Fills pass from body; false when a command is of any other form.
bool planArithmeticPass(const HoScriptBlock& body, ArithmeticPass& pass)
{
    pass.count = 0;
    for (int k = 0; k < body.count; ++k) {
        HoScriptCommand* inner = body.items[k];
        HoScriptCommandHandler handler = inner->handler;
        if (handler == nullptr)
            continue;  // run as a command without a handler: nothing
        HoScriptStep::Op op = handler == &cmdAdd   ? HoScriptStep::kAdd
                              : handler == &cmdSub ? HoScriptStep::kSub
                              : handler == &cmdSet ? HoScriptStep::kSet
                                                   : HoScriptStep::kHandler;
        HoScriptParameter* slots = inner->parameters;
        if (op == HoScriptStep::kHandler || pass.count == ArithmeticPass::kMostSteps || slots == nullptr ||
            inner->description->signatureLength < 2)
            return false;
        EValue* target = plainVariableValue(slots[0]);
        const EValue* source = slots[1].type == vtNumber ? &slots[1] : plainVariableValue(slots[1]);
        if (target == nullptr || source == nullptr)
            return false;
        pass.steps[pass.count++] = {inner, target, source, op};
    }
    return pass.count > 0;
}

// One pass of a planned loop: what runCommandInPlace does for each command.
inline void runArithmeticPass(HoScriptContext* context, const ArithmeticPass& pass)
{
    for (int k = 0; k < pass.count; ++k) {
        const ArithmeticPass::Step& step = pass.steps[k];
        context->currentCommand = step.command;
        EValue* target = step.target;
        const EValue* source = step.source;
        if (step.op == HoScriptStep::kSet) {
            target->assign(source);
        } else {
            float current = target->type == vtNumber ? target->number : 0.0f;
            float amount = source->type == vtNumber ? source->number : 0.0f;
            target->setNumber(step.op == HoScriptStep::kAdd ? current + amount : current - amount);
        }
        context->markSceneChanged();
    }
}

// Runs the passes first, first + step, ... up to last (step > 0) of a
// planned loop whose one command adds or subtracts into a variable that is
// neither the loop variable nor the amount. Such a pass changes nothing
// else, and the loop variable gets its old contents back after the loop, so
// the running value is kept here and the variable gets it after the last
// pass: the same sums in the same order as step by step.
void runAccumulation(HoScriptContext* context, const ArithmeticPass::Step& only, const EValue* loopValue,
                     long long first, long long last, long long step)
{
    bool counted = only.source == loopValue;
    float fixed = only.source->type == vtNumber ? only.source->number : 0.0f;
    float value = only.target->type == vtNumber ? only.target->number : 0.0f;
    bool add = only.op == HoScriptStep::kAdd;
    context->currentCommand = only.command;
    for (long long i = first; i <= last; i += step) {
        float amount = counted ? static_cast<float>(i) : fixed;
        value = add ? value + amount : value - amount;
        context->markSceneChanged();
    }
    only.target->setNumber(value);
}

} // namespace

void cmdFor(HoScriptContext* context, HoScriptCommand* command)
{
    EValue* variable = context->write(command->parameter(0));
    if (variable == nullptr)
        return;
    EValue saved = *variable;
    long long first = roundHalfAway(numberParameter(context, command, 1, 1.0f));
    long long last = roundHalfAway(numberParameter(context, command, 2, 0.0f));
    long long step = roundHalfAway(numberParameter(context, command, 3, 1.0f));
    // The body is a `b` block: it runs in the current special block. Its
    // commands are run here as HoScriptBlock::run does, without a call per
    // pass: loops are where scripts spend their time.
    HoScriptParameter* bodySlot = command->parameter(4);
    HoScriptBlock* body = bodySlot != nullptr ? bodySlot->getBlock() : nullptr;
    HoScriptCommand* previous = context->currentCommand;
    auto pass = [context, previous, body] {
        if (body == nullptr)
            return;
        for (int k = 0; k < body->count && !context->retired; ++k) {
            HoScriptCommand* inner = body->items[k];
            if (HoScriptCommandHandler handler = inner->handler) {
                context->currentCommand = inner;
                if (!runCommandInPlace(context, inner))
                    handler(context, inner);
            }
        }
        context->currentCommand = previous;
    };
    // A pass that retired the script (a `goto_clean` of its own scene, even
    // from a function it called) is the last: the script runs nothing more.
    ArithmeticPass arithmetic;
    if (step > 0 && body != nullptr && first <= last && planArithmeticPass(*body, arithmetic)) {
        const ArithmeticPass::Step& only = arithmetic.steps[0];
        if (arithmetic.count == 1 && only.op != HoScriptStep::kSet && only.target != variable &&
            only.target != only.source) {
            runAccumulation(context, only, variable, first, last, step);
        } else {
            for (long long i = first; i <= last; i += step) {
                variable->setNumber(static_cast<float>(i));
                runArithmeticPass(context, arithmetic);
            }
        }
        context->currentCommand = previous;
    } else if (step > 0) {
        for (long long i = first; i <= last && !context->retired; i += step) {
            variable->setNumber(static_cast<float>(i));
            pass();
        }
    } else if (step < 0) {
        for (long long i = first; i >= last && !context->retired; i += step) {
            variable->setNumber(static_cast<float>(i));
            pass();
        }
    }
    // What the body retired is not given back: the old value may name it.
    variable->assign(&saved);
}

// The loop variable takes each member of a group, or a copy of each slot of
// an array (none for a slot never written), and gets its old contents back
// afterwards. The count is read again before every pass, so the block may
// change the membership or the array. A pass that took something away (a
// `goto_clean` of the collection's scene or of this script's) ends the loop
// unless the script stands and its collection is still the same.
void cmdForEach(HoScriptContext* context, HoScriptCommand* command)
{
    if (context->scene == nullptr)
        return;
    EValue* variable = context->write(command->parameter(0));
    if (variable == nullptr)
        return;
    EValue saved = *variable;
    EValue* collection = context->read(command->parameter(1));
    ESceneGroup* group = collection != nullptr ? collection->getGroup() : nullptr;
    EValueArray* array = group == nullptr && collection != nullptr ? collection->getArray() : nullptr;
    HoCallOut out(context->content);
    auto stillWalking = [&] {
        if (!out.changed())
            return true;
        out.rebase();
        if (context->retired)
            return false;
        EValue* now = context->read(command->parameter(1));
        return now != nullptr && (group != nullptr ? now->getGroup() == group : now->getArray() == array);
    };
    if (group != nullptr) {
        for (int i = 0; i < group->memberList().count; ++i) {
            variable->setElement(group->memberList()[i]);
            command->runBlockParameter(context, 2, false);
            if (!stillWalking())
                break;
        }
    } else if (array != nullptr) {
        for (int i = 0; i < array->count; ++i) {
            variable->assign(array->items[i]);
            command->runBlockParameter(context, 2, false);
            if (!stillWalking())
                break;
        }
    }
    // What the body retired is not given back: the old value may name it.
    variable->assign(&saved);
}

void cmdCall(HoScriptContext* context, HoScriptCommand* command)
{
    HoScriptParameter* slot = command->parameter(0);
    EValue* value = context->read(slot);
    if (HoScriptFunction* function = value != nullptr ? value->getFunction() : nullptr) {
        callScriptFunction(context, command, function);
        return;
    }
    // A none slot with a record is what the unload of the function's scene
    // tree left: load that scene, which puts the function back.
    HoContent* content = context->content;
    if (content == nullptr || !content->lazyLoad() || slot == nullptr || !slot->isNone())
        return;
    HoScriptContextSeam& seam = HoScriptContextSeam::current();
    EArray<HoScriptReferenceLink*>* links = seam.referenceLinks(context->scene);
    if (links == nullptr)
        return;
    for (HoScriptReferenceLink* link : *links) {
        if (link == nullptr || link->slot != slot)
            continue;
        seam.loadScene(link->scene);
        value = context->read(slot);
        if (HoScriptFunction* function = value != nullptr ? value->getFunction() : nullptr)
            callScriptFunction(context, command, function);
        return;
    }
}

void cmdSet(HoScriptContext* context, HoScriptCommand* command)
{
    EValue* target = context->write(command->parameter(0));
    if (target == nullptr)
        return;
    target->assign(context->read(command->parameter(1)));
    context->markSceneChanged();
}

void cmdGroupAdd(HoScriptContext* context, HoScriptCommand* command)
{
    EValue* groupValue = context->read(command->parameter(1));
    EValue* elementValue = context->read(command->parameter(0));
    ESceneGroup* group = groupValue != nullptr ? groupValue->getGroup() : nullptr;
    ESceneElement* element = elementValue != nullptr ? elementValue->getElement() : nullptr;
    if (group != nullptr && element != nullptr)
        group->addMember(element);
}

void cmdGroupRemove(HoScriptContext* context, HoScriptCommand* command)
{
    EValue* groupValue = context->read(command->parameter(1));
    EValue* elementValue = context->read(command->parameter(0));
    ESceneGroup* group = groupValue != nullptr ? groupValue->getGroup() : nullptr;
    ESceneElement* element = elementValue != nullptr ? elementValue->getElement() : nullptr;
    if (group != nullptr && element != nullptr)
        group->removeMember(element);
}

void cmdPrint(HoScriptContext* context, HoScriptCommand* command)
{
    HoMessages::report(formatParameters(context, command, 0, 7, true).c_str());
}

void cmdAfter(HoScriptContext* context, HoScriptCommand* command) { scheduleAfter(context, command, false); }
void cmdAfterFx(HoScriptContext* context, HoScriptCommand* command) { scheduleAfter(context, command, true); }

// Debugging aids of the script tools: accepted and ignored at run time.
void cmdCallStack(HoScriptContext*, HoScriptCommand*) {}
void cmdBreakpoint(HoScriptContext*, HoScriptCommand*) {}
