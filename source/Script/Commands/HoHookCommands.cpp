// Event hooks and on-signal handlers.
//
// A hook runs in three passes of the content's tick and does something
// different in each:
//   - the scene update (update-pass flag): it marks its task's element with
//     what it reacts to and the pointer to show, for the pointer dispatch that
//     follows in the same tick;
//   - the hint search (hint-pass flag): it offers its element, its item or
//     the scene behind a portal to the search;
//   - the ordinary step (neither flag): it runs its block when the content's
//     pointer slot for its event holds its task's element.
// The executor runs hooks only while their task is enabled.
//
// "Firing" a block marks the task as handling the event while it runs and
// settles the task afterwards; "running" a block only runs it.
#include "Core/HoBuiltinNames.h"
#include "Core/HoConfiguration.h"
#include "Core/HoKeptList.h"
#include "Core/HoNameTable.h"
#include "Gameplay/HoContent.h"
#include "Gameplay/HoInventoryItem.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoScene.h"
#include "Script/Commands/HoFlowRoutines.h"
#include "Script/Commands/HoHookRoutines.h"
#include "Script/HoScriptCommandHandlers.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptContextSeam.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

std::atomic<bool> g_hudMessagesSuppressed{false};

// The default slide gesture, unless "data/game.cfg" says otherwise.
constexpr float kDefaultSlideDistance = 200.0f;
constexpr float kDefaultSlideTolerance = 30.0f;
constexpr int kDefaultSlidePointer = 4;
constexpr int kArrowFadeInTicks = 30;
constexpr int kArrowFadeOutTicks = 20;
constexpr float kSlideProgressStep = 0.01f;
// Clones of the arrows sit far behind everything of the scene's own.
constexpr float kArrowDepthOffset = 10000.0f;

enum class Pass { kUpdate, kHint, kOrdinary };

Pass currentPass(HoContent* content)
{
    if (content->updatePass())
        return Pass::kUpdate;
    return content->hintPass() ? Pass::kHint : Pass::kOrdinary;
}

// What every hook with an element starts from.
struct HookCall {
    HoContent* content = nullptr;
    HoScriptTask* task = nullptr;
    ESceneElement* element = nullptr;
    Pass pass = Pass::kOrdinary;
};

// False when there is no content, no current task or no task element.
bool beginHook(HoScriptContext* context, HookCall& call)
{
    call.content = context->content;
    if (call.content == nullptr)
        return false;
    call.task = context->currentTask();
    call.element = call.task != nullptr ? call.task->element.get() : nullptr;
    call.pass = currentPass(call.content);
    return call.element != nullptr;
}

bool visibleOrActive(const ESceneElement* element)
{
    return element->visible || ESceneElement::isActive(element);
}

// A global number of the game script, rounded; fallback when it is missing
// or not a number.
int globalRounded(HoScriptContext* context, const char* name, int fallback)
{
    HoScriptContext* global = context->globalScript();
    HoScriptVariable* variable = (global != nullptr ? global : context)->findVariable(name);
    if (variable == nullptr || variable->value == nullptr || variable->value->type != vtNumber)
        return fallback;
    return roundHalfAway(variable->value->number);
}

int showHintLevel(HoScriptContext* context) { return globalRounded(context, "##show_hint", 0); }

// The hint pass's common test: the element can be seen, is not kept out of
// hints, the task is a task (actions give no hints) and hints are asked for.
bool offersHint(HoScriptContext* context, const HookCall& call, bool checkProActive)
{
    return visibleOrActive(call.element) && !(checkProActive && ESceneElement::isProActive(call.element)) &&
           call.task->isTask && showHintLevel(context) > 0;
}

void setPointerIndex(ESceneElement* element, int index) { element->pointerIndex = static_cast<uint8_t>(index); }

void fireBlock(HoScriptContext* context, HoScriptCommand* command, HoScriptTask* task, int blockSlot)
{
    task->setState(HoScriptTask::kStateHandlingEvent);
    command->runBlockParameter(context, blockSlot, true);
    // A block that retired the task's script leaves the old task as it is:
    // the rebuilt task has bound the scene's task record by now.
    if (isDeadScript(task->context))
        return;
    task->finishEvent();
}

void runBlock(HoScriptContext* context, HoScriptCommand* command, int blockSlot)
{
    command->runBlockParameter(context, blockSlot, true);
}

// The update pass of the hooks that set one mark and a pointer index.
void markWithPointer(HoScriptContext* context, HoScriptCommand* command, const HookCall& call,
                     bool ESceneElementFields::*mark)
{
    if (!visibleOrActive(call.element))
        return;
    call.element->*mark = true;
    setPointerIndex(call.element, hookPointerIndex(context->read(command->parameter(0))));
}

// The ordinary-step hooks that fire or run their block when a slot holds the
// task element.
void onSlotEvent(HoScriptContext* context, HoScriptCommand* command, HoKept<ESceneElement> HoPointerSlots::*slot,
                 int blockSlot, bool fire)
{
    HookCall call;
    if (!beginHook(context, call) || call.pass != Pass::kOrdinary)
        return;
    if (call.content->pointer().*slot != call.element)
        return;
    if (fire)
        fireBlock(context, command, call.task, blockSlot);
    else
        runBlock(context, command, blockSlot);
}

HoScriptFunction* declaredGlobalFunction(HoScriptContext* context, const char* name)
{
    HoScriptContext* global = context->globalScript();
    HoScriptFunction* function = (global != nullptr ? global : context)->functions.find(lookupName(name));
    return function != nullptr && function->isDeclared() ? function : nullptr;
}

// A wrong use with an empty hand: the game's generic answer, told which
// scene and task it was about through a text key.
void callGenericDummyUse(HoScriptContext* context, const HookCall& call)
{
    HoScriptContextSeam& seam = HoScriptContextSeam::current();
    HoScene* scene = context->scene;
    HoScene* parent = scene != nullptr ? seam.parentScene(scene) : nullptr;
    const char* sceneName = seam.sceneName(parent != nullptr ? parent : scene, true);
    char key[512];
    std::snprintf(key, sizeof key, "%s_dummy_use_%s", sceneName != nullptr ? sceneName : "",
                  call.task->displayName());
    const char* interned = internName(key);
    if (interned == nullptr || !seam.hasLocalizedText(interned))
        interned = internName("msg_dummy_use");
    if (HoScriptFunction* function = declaredGlobalFunction(context, "on_generic_dummy_use")) {
        EValue argument;
        argument.setText(interned);
        function->callWithArgument(&argument);
    }
    call.content->pointer().clickHandled = true;
}

// The hint pass of `on_use` with an item: the element is offered with the
// item once the player holds all of it. A plus item that opens its own
// scene is hinted through that scene instead. The glitter shows every use
// target, whether the item is held yet or not.
void offerItemUse(HoScriptContext* context, const HookCall& call, HoInventoryItem* item)
{
    const bool disabledPlus = item->disableScene.isNumber() && item->disableScene.number == 1.0f;
    if (item->kind == HoInventoryItem::kKindPlus && !disabledPlus)
        return;
    if (showHintLevel(context) <= 0)
        return;
    if (!call.content->glitterPass()) {
        const int count = item->countValue.isNumber() ? roundHalfAway(item->countValue.number) : 0;
        if (!item->isPicked() || item->isUsed() || count != item->totalCount())
            return;
    }
    call.content->addHintCandidate(call.element, item);
}

// --- on_slide ------------------------------------------------------------------------------

float settingOr(HoContent* content, const char* key, float fallback)
{
    const HoConfigurationValue* value = HoScriptContextSeam::current().gameSetting(content, key);
    return value != nullptr ? value->number(fallback) : fallback;
}

float positiveModulo(float value, float modulus)
{
    float result = std::fmod(value, modulus);
    return result < 0.0f ? result + modulus : result;
}

ESceneElement* cloneArrow(HoScene* scene, ESceneElement* source, const char* name)
{
    ESceneElement* arrow = scene->cloneElement(source, name);
    arrow->z.setNumber(arrow->z.numberOr(0.0f) - kArrowDepthOffset);
    arrow->movingType = 0;
    arrow->pointerIndex = 0;
    arrow->visible = false;
    if (scene->resourcesHeld) {
        arrow->loadResources();
        // At run-time loading the scene's unload gives back only what drawing
        // loaded: the arrow's load counts as such.
        arrow->loadedByDrawing = scene->isRunTimeLoading();
    }
    return arrow;
}

// Makes the two arrows of a task's first slide; false (reported once) when
// neither the scene nor the "over_hud" scene has them.
bool makeSlideArrows(HoScriptContext* context, HoScriptTask::SlideRecord& record)
{
    HoScene* scene = context->scene;
    ESceneElement* emptyTemplate = nullptr;
    ESceneElement* fullTemplate = nullptr;
    if (scene != nullptr) {
        emptyTemplate = scene->findElement("e__arrow_empty_");
        fullTemplate = scene->findElement("e__arrow_full_");
    }
    if (emptyTemplate == nullptr && fullTemplate == nullptr) {
        if (HoScene* overHud = HoScriptContextSeam::current().findScene(context->content, "over_hud")) {
            emptyTemplate = overHud->findElement("arrow_empty");
            fullTemplate = overHud->findElement("arrow_full");
        }
    }
    if (scene == nullptr || emptyTemplate == nullptr || fullTemplate == nullptr) {
        context->reportError("There is no arrows in over_hud");
        return false;
    }
    record.emptyArrow = cloneArrow(scene, emptyTemplate, "e__arrow_empty_");
    record.fullArrow = cloneArrow(scene, fullTemplate, "e__arrow_full_");
    record.emptyArrow->slidable = true;
    record.fullArrow->parent = record.emptyArrow;
    record.fullArrow->parentName = record.emptyArrow->name;
    return true;
}

void setFill(ESceneElement* fullArrow, float fill)
{
    if (EValue* x2 = fullArrow->getProperty(name_x2))
        x2->setNumber(fill);
}

// The angular window of accepted drags, in degrees; hi may pass 360.
struct SlideWindow {
    float lo = 0.0f;
    float hi = 0.0f;
    float distance = kDefaultSlideDistance;
};

// One update pass of a gesture being dragged.
void trackSlideDrag(HoScriptContext* context, HoScriptCommand* command, HoScriptTask::SlideRecord& record,
                    const SlideWindow& window)
{
    const HoPointerSlots& pointer = context->content->pointer();
    float dx = pointer.x - record.dragStartX;
    float dy = pointer.y - record.dragStartY;
    // Screen y grows downward, so a drag upward is +90 degrees.
    float angle = std::atan2(dy, dx) * (-180.0f / static_cast<float>(M_PI));
    if (window.hi > 360.0f)
        angle += 360.0f;
    else
        angle = positiveModulo(angle, 360.0f);
    if (angle < window.lo || angle > window.hi) {
        if (record.shownProgress > kSlideProgressStep) {
            record.shownProgress -= kSlideProgressStep;
            setFill(record.fullArrow, record.shownProgress);
        } else {
            setFill(record.fullArrow, 0.0f);
        }
        return;
    }
    float length = std::sqrt(dx * dx + dy * dy);
    // A distance of 0 or less completes at once rather than dividing by it.
    if (length < window.distance) {
        float progress = length / window.distance;
        setFill(record.fullArrow, progress);
        if (record.targetProgress > record.shownProgress && record.targetProgress != 0.0f) {
            record.shownProgress += kSlideProgressStep;
            setFill(record.fullArrow, record.shownProgress);
        } else {
            record.shownProgress = progress;
            record.targetProgress = progress;
        }
        return;
    }
    setFill(record.fullArrow, 1.0f);
    record.emptyArrow->startFade(false, kArrowFadeOutTicks, true, nullptr);
    record.fullArrow->startFade(false, kArrowFadeOutTicks, true, nullptr);
    // One gesture completes once: a button still held past the distance
    // does not run the block again every tick.
    record.dragging = false;
    runBlock(context, command, 4);
}

} // namespace

bool hudMessagesSuppressed() { return g_hudMessagesSuppressed.load(std::memory_order_relaxed); }

void setHudMessagesSuppressed(bool suppressed) { g_hudMessagesSuppressed.store(suppressed, std::memory_order_relaxed); }

int hookPointerIndex(const EValue* value)
{
    if (value == nullptr || value->type != vtNumber)
        return -1;
    return roundHalfAway(value->number);
}

void cmdOn(HoScriptContext* context, HoScriptCommand* command)
{
    EValue* value = context->read(command->parameter(0));
    HoScriptSignal* signal = value != nullptr ? value->getSignal() : nullptr;
    if (signal == nullptr || !signal->hasFired())
        return;
    float active = signal->activeValue.type == vtNumber ? signal->activeValue.number : 0.0f;
    if (roundHalfAway(active) > 0)
        command->runBlockParameter(context, 1, true);
}

void cmdOnHint(HoScriptContext* context, HoScriptCommand*)
{
    HoContent* content = context->content;
    HoScriptTask* task = context->currentTask();
    if (content == nullptr || !content->hintPass() || task == nullptr || !task->isTask)
        return;
    if (!content->addHintCandidate(nullptr, nullptr))
        content->hintSearch().elementlessTasks.add(task);
}

void cmdOnLook(HoScriptContext* context, HoScriptCommand* command)
{
    HookCall call;
    if (!beginHook(context, call))
        return;
    if (call.pass == Pass::kUpdate) {
        markWithPointer(context, command, call, &ESceneElementFields::lookable);
        return;
    }
    if (call.pass == Pass::kOrdinary) {
        if (call.content->pointer().lookClicked == call.element)
            fireBlock(context, command, call.task, 1);
        return;
    }
    if (!visibleOrActive(call.element) || ESceneElement::isProActive(call.element))
        return;
    // The glitter sparkles a mini-game or dialogue entrance itself, where
    // the hint looks into the scene behind it.
    bool glitter = call.content->glitterPass();
    const char* name = call.element->name != nullptr ? call.element->name : "";
    bool miniGameOrDialogue = std::strncmp(name, "mg_", 3) == 0 || std::strncmp(name, "dia_", 4) == 0;
    if (!miniGameOrDialogue || glitter) {
        if (call.task->isTask && (showHintLevel(context) > 0 || glitter))
            call.content->addHintCandidate(call.element);
        return;
    }
    // A mini-game or dialogue opened by looking: the hint search looks into
    // the scene it leads to.
    ENamedValue* target = call.element->getNamedValue("goto_scene", false);
    HoScene* scene = target != nullptr ? target->value.getScene() : nullptr;
    if (scene == nullptr)
        return;
    HoHintSearch& search = call.content->hintSearch();
    ESceneElement* entry = call.element;
    if (call.element->scene != call.content->activeScene() && search.hasCurrentPortal)
        entry = search.currentPortal.element;
    search.toVisitPortals.add({entry, scene});
}

void cmdOnPick(HoScriptContext* context, HoScriptCommand* command)
{
    HookCall call;
    if (!beginHook(context, call))
        return;
    if (call.pass == Pass::kUpdate)
        markWithPointer(context, command, call, &ESceneElementFields::pickable);
    else if (call.pass == Pass::kHint && offersHint(context, call, false))
        call.content->addHintCandidate(call.element);
    else if (call.pass == Pass::kOrdinary && call.content->pointer().pickClicked == call.element)
        fireBlock(context, command, call.task, 1);
}

void cmdOnUse(HoScriptContext* context, HoScriptCommand* command)
{
    HookCall call;
    bool hasElement = beginHook(context, call);
    EValue* used = context->read(command->parameter(0));
    HoInventoryItem* item = used != nullptr ? used->getInventoryItem() : nullptr;
    ESceneElement* partner = used != nullptr ? used->getElement() : nullptr;
    if (!hasElement || (item == nullptr && partner == nullptr))
        return;
    if (partner != nullptr) {
        // The partner can be taken in hand and used here, in every pass.
        partner->takeable = true;
        partner->clickable = true;
        partner->usePartner = call.element;
    }
    HoPointerSlots& pointer = call.content->pointer();
    if (call.pass == Pass::kUpdate) {
        if (!visibleOrActive(call.element))
            return;
        if (item != nullptr && !item->targets.contains(call.element))
            addKept(item->targets, call.element, "an item's use target");
        if (partner != nullptr) {
            call.element->useTarget = true;
            addKept(pointer.useTargets, call.element, "a use target under the pointer");
        }
        return;
    }
    if (call.pass == Pass::kHint) {
        if (!visibleOrActive(call.element) || ESceneElement::isProActive(call.element) || !call.task->isTask)
            return;
        if (item != nullptr) {
            offerItemUse(context, call, item);
            return;
        }
        if (partner != nullptr && partner->visible) {
            HoHintSearch& search = call.content->hintSearch();
            if (search.hasCurrentPortal && search.currentPortal.element != nullptr)
                call.content->addHintCandidate(call.element);
            else
                call.content->addHintCandidate(partner);
        }
        return;
    }
    ESceneElement* handElement = call.content->heldElement();
    bool pointedOrDropped = pointer.useTargetPointed == call.element || pointer.dropTarget == call.element;
    if (pointedOrDropped)
        setPointerIndex(call.element, hookPointerIndex(context->read(command->parameter(1))));
    bool dropped = pointer.dropTarget == call.element;
    if (dropped && ((item != nullptr && item == pointer.droppedItem) || (partner != nullptr && partner == handElement))) {
        fireBlock(context, command, call.task, 2);
        pointer.clickHandled = true;
        return;
    }
    bool partnerInHand = partner != nullptr && partner == handElement;
    bool wrongClick = pointer.useTargetClicked == call.element || (dropped && !partnerInHand);
    if (call.content->handItem() != nullptr || !wrongClick) {
        if (pointer.useTargetPointed == call.element)
            pointer.hoverUseItem = item;
        return;
    }
    callGenericDummyUse(context, call);
}

void cmdOnDummyUse(HoScriptContext* context, HoScriptCommand* command)
{
    HookCall call;
    if (!beginHook(context, call) || call.pass != Pass::kOrdinary)
        return;
    if (call.content->handItem() != nullptr || call.content->pointer().useTargetClicked != call.element)
        return;
    HoScriptContext* global = context->globalScript();
    HoScriptVariable* unique = (global != nullptr ? global : context)->findVariable("##unique_dummy");
    const EValue* value = unique != nullptr ? unique->value.get() : nullptr;
    if (value == nullptr || value->type != vtNumber || value->number == 1.0f) {
        runBlock(context, command, 0);
        return;
    }
    // One answer for every wrong use: the block's own messages stay quiet
    // and the game script answers.
    setHudMessagesSuppressed(true);
    runBlock(context, command, 0);
    setHudMessagesSuppressed(false);
    if (HoScriptFunction* function = declaredGlobalFunction(context, "on_unique_dummy"))
        function->call(true, nullptr);
}

void cmdOnGoto(HoScriptContext* context, HoScriptCommand* command)
{
    HookCall call;
    if (!beginHook(context, call))
        return;
    if (call.pass == Pass::kUpdate) {
        markWithPointer(context, command, call, &ESceneElementFields::gotoable);
        return;
    }
    if (call.pass == Pass::kOrdinary) {
        if (call.content->pointer().gotoClicked == call.element)
            runBlock(context, command, 1);
        return;
    }
    if (!visibleOrActive(call.element) || ESceneElement::isProActive(call.element))
        return;
    int showHint = showHintLevel(context);
    if (showHint <= 0)
        return;
    HoHintSearch& search = call.content->hintSearch();
    ESceneElement* entry = search.hasCurrentPortal && search.currentPortal.element != nullptr
                               ? search.currentPortal.element.get()
                               : call.element;
    if (showHint == 2) {
        call.content->addHintCandidate(call.element);
    } else if (call.element->zoomZoneScene != nullptr) {
        search.pendingPortals.add({entry, call.element->zoomZoneScene});
    } else if (call.element->portalScene != nullptr && !call.content->glitterPass()) {
        if (!search.visited(call.element->portalScene))
            search.toVisitPortals.add({entry, call.element->portalScene});
    }
}

void cmdOnStartMove(HoScriptContext* context, HoScriptCommand* command)
{
    onSlotEvent(context, command, &HoPointerSlots::dragStartedElement, 0, false);
}

void cmdOnMove(HoScriptContext* context, HoScriptCommand* command)
{
    HookCall call;
    if (!beginHook(context, call))
        return;
    if (call.pass == Pass::kUpdate) {
        if (!visibleOrActive(call.element))
            return;
        EValue* target = context->read(command->parameter(0));
        EValue* mode = context->read(command->parameter(1));
        call.element->movable = true;
        call.element->moveTarget = target != nullptr ? target->getElement() : nullptr;
        call.element->movingType =
            static_cast<uint8_t>(mode != nullptr && mode->type == vtNumber ? roundHalfAway(mode->number) : 0);
        setPointerIndex(call.element, hookPointerIndex(context->read(command->parameter(2))));
        return;
    }
    if (call.pass == Pass::kOrdinary && call.content->pointer().dragElement == call.element)
        runBlock(context, command, 3);
}

void cmdOnEndMove(HoScriptContext* context, HoScriptCommand* command)
{
    onSlotEvent(context, command, &HoPointerSlots::dragEndedElement, 0, false);
}

void cmdOnRotate(HoScriptContext* context, HoScriptCommand* command)
{
    HookCall call;
    if (!beginHook(context, call))
        return;
    if (call.pass == Pass::kUpdate && visibleOrActive(call.element))
        call.element->rotatable = true;
    else if (call.pass == Pass::kOrdinary && call.content->pointer().rotatedElement == call.element)
        fireBlock(context, command, call.task, 0);
}

void cmdOnClick(HoScriptContext* context, HoScriptCommand* command)
{
    HookCall call;
    if (!beginHook(context, call))
        return;
    if (call.pass == Pass::kUpdate)
        markWithPointer(context, command, call, &ESceneElementFields::clickable);
    else if (call.pass == Pass::kHint && offersHint(context, call, true))
        call.content->addHintCandidate(call.element);
    else if (call.pass == Pass::kOrdinary && call.content->clickedElement() == call.element)
        fireBlock(context, command, call.task, 1);
}

void cmdOnPressed(HoScriptContext* context, HoScriptCommand* command)
{
    HookCall call;
    if (!beginHook(context, call) || call.pass != Pass::kOrdinary)
        return;
    HoPointerSlots& pointer = call.content->pointer();
    if (pointer.pointedElement != call.element || !pointer.clickThisTick)
        return;
    // Pressed before the block runs: a block that takes the element away
    // (a `goto_clean` of its scene) then leaves the slot empty.
    pointer.pressedElement = call.element;
    fireBlock(context, command, call.task, 1);
}

void cmdOnReleased(HoScriptContext* context, HoScriptCommand* command)
{
    HookCall call;
    if (!beginHook(context, call) || call.pass != Pass::kOrdinary)
        return;
    HoPointerSlots& pointer = call.content->pointer();
    if (pointer.pressedElement != call.element || pointer.primaryButtonDown || !pointer.primaryButtonLatched)
        return;
    fireBlock(context, command, call.task, 1);
    pointer.pressedElement = nullptr;
}

void cmdOnHover(HoScriptContext* context, HoScriptCommand* command)
{
    onSlotEvent(context, command, &HoPointerSlots::hoverEnteredElement, 0, false);
}

void cmdOnHovering(HoScriptContext* context, HoScriptCommand* command)
{
    onSlotEvent(context, command, &HoPointerSlots::pointedElement, 0, false);
}

void cmdOnMouseOut(HoScriptContext* context, HoScriptCommand* command)
{
    onSlotEvent(context, command, &HoPointerSlots::hoverLeftElement, 0, false);
}

void cmdOnSlide(HoScriptContext* context, HoScriptCommand* command)
{
    HookCall call;
    if (!beginHook(context, call))
        return;
    HoContent* content = call.content;
    float direction = positiveModulo(numberParameter(context, command, 0, 0.0f), 360.0f);
    SlideWindow window;
    window.distance = numberParameter(context, command, 1, settingOr(content, "slide.distance", kDefaultSlideDistance));
    float tolerance = numberParameter(context, command, 2,
                                      settingOr(content, "slide.angle.offset", kDefaultSlideTolerance));
    tolerance = std::fmin(positiveModulo(tolerance, 360.0f), 90.0f);
    window.lo = direction - tolerance;
    window.hi = direction + tolerance;
    if (window.lo < 0.0f) {
        window.lo += 360.0f;
        window.hi += 360.0f;
    }

    HoScriptTask& task = *call.task;
    if (task.slide == nullptr) {
        task.slide = std::make_unique<HoScriptTask::SlideRecord>();
        task.slide->failed = !makeSlideArrows(context, *task.slide);
    }
    HoScriptTask::SlideRecord& record = *task.slide;
    if (record.failed)
        return;

    ESceneElement* arrow = record.emptyArrow;
    arrow->slidable = true;
    if (!record.arrowsShown) {
        record.arrowsShown = true;
        arrow->startFade(true, kArrowFadeInTicks, true, nullptr);
    }
    arrow->x = call.element->x;
    arrow->y = call.element->y;
    float pointerNumber = numberParameter(context, command, 3, static_cast<float>(kDefaultSlidePointer));
    // A number no int holds (or none at all) gives the default pointer.
    const bool whole = pointerNumber > -2147483648.0f && pointerNumber < 2147483648.0f;
    setPointerIndex(arrow, whole ? static_cast<int>(pointerNumber) : kDefaultSlidePointer);
    arrow->angle.setNumber(direction - 360.0f);

    if (call.pass == Pass::kHint) {
        if (offersHint(context, call, true))
            content->addHintCandidate(call.element);
        return;
    }
    if (call.pass != Pass::kUpdate)
        return;
    record.emptyArrow->visible = true;
    record.fullArrow->visible = true;
    const HoPointerSlots& pointer = content->pointer();
    if (!pointer.primaryButtonDown) {
        setFill(record.fullArrow, 0.0f);
        record.shownProgress = 0.0f;
        record.targetProgress = 0.0f;
        record.dragging = false;
        return;
    }
    if (!record.dragging) {
        if (!pointer.clickThisTick || !arrow->hitTest(pointer.x, pointer.y))
            return;
        record.dragging = true;
        record.dragStartX = pointer.x;
        record.dragStartY = pointer.y;
    }
    trackSlideDrag(context, command, record, window);
}
