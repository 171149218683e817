// Pointer input and clicks: the content's input step (HoContent::handleInput,
// run by every tick before the scripts) and its miss step (handleMiss, after
// them).
//
// The input step reads the pointer, then lets a top overlay, the HUD with the
// inventory bar, or the active scene take the click; the scenes' pointer
// dispatch (HoScene::update) writes what lies under the pointer into the
// pointer slots, which the event hooks read in the script passes of the same
// tick. Around that the step carries a drag on while the button is held,
// answers Escape, and counts empty clicks in hidden-object scenes: too many
// in quick succession block input for a while (the overclick punishment).
//
// The slots are cleared at the start of every input step, so each tick sees
// only its own hover and click; the drag candidate, the hand item, the held
// element and the overclick counters live across ticks.
#include "Gameplay/HoContent.h"

#include "Core/HoNameTable.h"
#include "Core/HoResourceManager.h"
#include "Core/HoScreenMetrics.h"
#include "Core/HoTexture.h"
#include "Game/HoGame.h"
#include "Game/HoInput.h"
#include "Game/Strova.h"
#include "Gameplay/HoCallOut.h"
#include "Gameplay/HoContentScripts.h"
#include "Gameplay/HoContentSettings.h"
#include "Gameplay/HoInventoryItem.h"
#include "Kit/KInput.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoParticleSystemInstance.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneParts.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptFunction.h"
#include "Script/HoScriptSignal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

using namespace contentscripts;

namespace {

constexpr int kEscapeKeyIndex = 24;
constexpr int kUtf8Encoding = 1;
// Miss keys longer than this are cut; no localization key is that long.
constexpr size_t kMaxMissKeyLength = 1023;
// Overlays of this layer and above take the pointer before the HUD.
constexpr int kTopLayer = 2;

// The overclick settings' defaults: seconds, seconds, logical units.
constexpr float kDefaultOverclickTimeout = 0.2f;
constexpr float kDefaultOverclickPause = 20.0f;
constexpr float kDefaultOverclickLimitY = 1300.0f;
constexpr float kTicksPerSecond = 100.0f;

void raiseSignal(HoScene* scene, const char* signalName)
{
    if (scene == nullptr || scene->script == nullptr)
        return;
    if (HoScriptSignal* signal = scene->script->getSignal(signalName))
        signal->fireNext = true;
}

// Bounds given in either order (a mirrored area has a negative width).
float clampBetween(float value, float a, float b)
{
    float lo = std::min(a, b);
    float hi = std::max(a, b);
    return value < lo ? lo : (value > hi ? hi : value);
}

ESceneElement* parentOf(const ESceneElement* element)
{
    return element->parent != element ? element->parent.get() : nullptr;
}

void holdAt(ESceneElement* element, float x, float y)
{
    element->holdPosition = true;
    element->heldX = x;
    element->heldY = y;
    element->changed = true;
}

// The key handed to on_invalid_use: "<item>_miss_<element>" when the
// localization has it, else "<item>_miss"; interned.
const char* missKey(Strova* engine, const HoInventoryItem* item, const ESceneElement* useClick)
{
    std::string itemName = item->name != nullptr ? item->name : "";
    if (engine != nullptr && useClick != nullptr && useClick->name != nullptr) {
        std::string specific = (itemName + "_miss_" + useClick->name).substr(0, kMaxMissKeyLength);
        // A key never interned has no localization, and looking must not add it.
        const char* interned = lookupName(specific.c_str());
        if (interned != nullptr && engine->getLocalizedText(interned, kUtf8Encoding) != nullptr)
            return interned;
    }
    return internName((itemName + "_miss").substr(0, kMaxMissKeyLength).c_str());
}

} // namespace

// --- The input step ------------------------------------------------------------------

void HoContent::handleInput()
{
    resetPointerSlots();
    readPointerPosition();
    updateInventoryAutoHide();
    if (engine_ != nullptr && engine_->input().takeButtonPress(HoInput::kButtonPrimary)) {
        pointer_.clickThisTick = true;
        ESceneElement* focused = activeScene_ != nullptr ? activeScene_->findFocusedTextInput() : nullptr;
        if (focused != nullptr)
            focused->textInput->focused = false;
    }
    fireGenericClick();
    preprocessMove();
    handleEscape();

    bool hudTook = false;
    if (!isBusy_) {
        bool taken = false;
        if (activeScene_ != nullptr && activeScene_->getLayer() >= kTopLayer)
            taken = activeScene_->update();
        if (!taken && isHudLive() && activeScene_ != nullptr && activeScene_->isInventoryShown())
            taken = hudTook = handleHudClick();
        if (!taken && activeScene_ != nullptr && activeScene_->getLayer() < kTopLayer)
            activeScene_->update();
    } else if (pointer_.clickThisTick) {
        // Blocked input still answers, so a click during a transition is not lost silently.
        callActiveOrGameFunction("on_dummy_click");
    }
    takeNewDragCandidate();
    if (pointer_.clickThisTick)
        pointer_.clickScene = hudTook ? hudScene_ : activeScene_;

    // A click while holding an element is the element's, never an empty click.
    if (heldElement_ != nullptr)
        pointer_.clickThisTick = false;
    checkOverclick();

    ESceneElement* pointed = pointer_.pointedElement;
    ESceneElement* previous = pointer_.previousPointedElement;
    if (pointed != nullptr && pointed != previous)
        pointer_.hoverEnteredElement = pointed;
    if (previous != nullptr && previous != pointed)
        pointer_.hoverLeftElement = previous;
}

void HoContent::resetPointerSlots()
{
    pointer_.previousPointedElement = pointer_.pointedElement;
    pointer_.clearForUpdate();
    pointer_.clickThisTick = false;
    pointer_.clickScene = nullptr;
    pointer_.hoverEnteredElement = nullptr;
    pointer_.hoverLeftElement = nullptr;
    pointer_.dragStartedElement = nullptr;
    pointer_.dragEndedElement = nullptr;
    pointer_.hoverUseItem = nullptr;
    pointer_.useTargets.clear();
    missHandled_ = false;
    barHoverItem_ = nullptr;
    barClickItem_ = nullptr;
}

void HoContent::readPointerPosition()
{
    float x = static_cast<float>(KInput::getMouseX());
    float y = static_cast<float>(KInput::getMouseY());
    HoGame* game = engine_ != nullptr ? engine_->game() : nullptr;
    if (KWindow* window = game != nullptr ? game->window() : nullptr)
        window->windowToLogical(x, y);
    // The engine's mouse position is a pair of 16-bit game coordinates.
    auto sixteenBits = [](float value) {
        return std::isfinite(value) ? std::clamp(std::trunc(value), -32768.0f, 32767.0f) : 0.0f;
    };
    const HoScreenMetrics& screen = screenMetrics();
    pointer_.x = sixteenBits(x) + screen.offsetX;
    pointer_.y = sixteenBits(y) + screen.offsetY;
    if (globals_.pointerXValue != nullptr)
        globals_.pointerXValue->setNumber(pointer_.x);
    if (globals_.pointerYValue != nullptr)
        globals_.pointerYValue->setNumber(pointer_.y);

    const HoInput* input = engine_ != nullptr ? &engine_->input() : nullptr;
    pointer_.primaryButtonDown = input != nullptr && input->isButtonDown(HoInput::kButtonPrimary);
    pointer_.primaryButtonLatched = input != nullptr && input->isButtonLatched(HoInput::kButtonPrimary);
}

void HoContent::fireGenericClick()
{
    if (!pointer_.clickThisTick)
        return;
    HoScriptFunction* onGenericClick = sceneFunction(globalScene_, "on_generic_click");
    if (onGenericClick == nullptr)
        return;
    ESceneElement* subject = heldElement_ != nullptr ? heldElement_ : pointer_.previousPointedElement;
    EValue argument;
    if (subject != nullptr) {
        if (HoScriptFunction* send = sceneFunction(subject->scene, "callback_send_pointer_index")) {
            EValue index;
            index.setNumber(static_cast<float>(static_cast<int8_t>(subject->pointerIndex)));
            callWith(send, index);
        }
        argument.setElement(subject);
    } else {
        argument.setNumber(-1.0f);
    }
    callWith(onGenericClick, argument);
}

void HoContent::preprocessMove()
{
    ESceneElement* candidate = dragCandidate_;
    if (candidate == nullptr)
        return;
    if (engine_ == nullptr || !engine_->input().isButtonDown(HoInput::kButtonPrimary)) {
        pointer_.dragEndedElement = candidate;
        dragCandidate_ = nullptr;
        return;
    }
    if (!dragStartedMark_) {
        pointer_.dragStartedElement = candidate;
        dragStartedMark_ = true;
    }
    pointer_.movePointed = candidate;

    ESceneElement* area = candidate->moveTarget;
    if (area == nullptr)
        return;
    float x = pointer_.x + grabOffsetX_;
    float y = pointer_.y + grabOffsetY_;
    const ESceneElementTransform& box = area->transform;
    float areaX = box.absX.numberOr(0.0f);
    float areaY = box.absY.numberOr(0.0f);
    float width = box.w.numberOr(0.0f);
    float height = box.h.numberOr(0.0f);
    float pivotX = box.pivotX.numberOr(0.5f);
    float pivotY = box.pivotY.numberOr(0.5f);
    float clampedX = clampBetween(x, areaX - width * pivotX, areaX + (1.0f - pivotX) * width);
    float clampedY = clampBetween(y, areaY - height * pivotY, areaY + (1.0f - pivotY) * height);
    ESceneElement* parent = parentOf(candidate);

    switch (candidate->movingType) {
    case 0: // free within the area
        holdAt(candidate, clampedX, clampedY);
        break;
    case 1: // along x only
        holdAt(candidate, clampedX - (parent != nullptr ? parent->transform.absX.numberOr(0.0f) : 0.0f),
               candidate->y.numberOr(0.0f));
        break;
    case 2: { // the scene's script places it
        holdAt(candidate, x, y);
        ENamedValue* forcedX = candidate->getNamedValue("forced_x", true);
        ENamedValue* forcedY = candidate->getNamedValue("forced_y", true);
        forcedX->value.setNumber(x);
        forcedY->value.setNumber(y);
        if (HoScriptFunction* place = sceneFunction(candidate->scene, "pre_process_move")) {
            EValue argument;
            argument.setElement(candidate);
            HoCallOut out(this);
            callWith(place, argument);
            // The script may have retired the element (a `goto_clean` of
            // its scene): the sweep then let go of the drag, and it ends.
            if (out.changed() && dragCandidate_ != candidate)
                return;
            // The script's answer is where the element goes.
            forcedX = candidate->getNamedValue("forced_x", true);
            forcedY = candidate->getNamedValue("forced_y", true);
            holdAt(candidate, forcedX->value.numberOr(x), forcedY->value.numberOr(y));
        }
        break;
    }
    case 3: // along y only
        holdAt(candidate, candidate->x.numberOr(0.0f),
               clampedY - (parent != nullptr ? parent->transform.absY.numberOr(0.0f) : 0.0f));
        break;
    default:
        break;
    }
}

void HoContent::takeNewDragCandidate()
{
    // The dispatch records a press on a movable element; the drag then runs
    // until the button is released.
    bool newCandidate = pointer_.clickThisTick && pointer_.dragElement != nullptr;
    if (newCandidate) {
        dragCandidate_ = pointer_.dragElement;
        grabOffsetX_ = pointer_.drag.grabOffsetX;
        grabOffsetY_ = pointer_.drag.grabOffsetY;
        dragStartedMark_ = false;
    } else if (dragCandidate_ != nullptr) {
        // on_move runs its block every tick while its element is dragged.
        pointer_.dragElement = dragCandidate_;
    }
    // A click that hit something the player meant is never an overclick.
    if (newCandidate || (pointer_.clickThisTick && (pointer_.lookClicked != nullptr || pointer_.pickClicked != nullptr ||
                                                    pointer_.dropTarget != nullptr || pointer_.gotoClicked != nullptr))) {
        overclickCount_ = 0;
        punishmentTime_ = 0;
    }
}

ESceneElement* HoContent::endDrag()
{
    ESceneElement* dragged = pointer_.dragElement != nullptr ? pointer_.dragElement : dragCandidate_;
    pointer_.dragElement = nullptr;
    dragCandidate_ = nullptr;
    dragStartedMark_ = false;
    return dragged;
}

void HoContent::handleEscape()
{
    if (isBusy_ || engine_ == nullptr || !engine_->input().takeKeyPress(kEscapeKeyIndex))
        return;
    dropHeldElement();
    callActiveOrGameFunction("on_escape");
}

void HoContent::dropHeldElement()
{
    handItem_ = nullptr;
    // Emptied before the release's hooks, which may take another element.
    if (ESceneElement* held = heldElement_) {
        heldElement_ = nullptr;
        held->releaseFromHand();
    }
}

void HoContent::callActiveOrGameFunction(const char* functionName)
{
    HoScriptFunction* function = sceneFunction(activeScene_, functionName);
    if (function == nullptr)
        function = sceneFunction(globalScene_, functionName);
    if (function != nullptr)
        function->call(true, nullptr);
}

// --- The HUD and the inventory bar ------------------------------------------------------

bool HoContent::handleHudClick()
{
    if (isNumberOne(sceneValue(mainScene_, "#no_hud_input")) || isNumberOne(sceneValue(activeScene_, "#no_hud_input")))
        return false;
    if (overHudScene_ != nullptr)
        overHudScene_->update();
    if (hudScene_ != nullptr)
        hudScene_->update();

    // A right click empties the hand.
    if ((handItem_ != nullptr || heldElement_ != nullptr) && engine_ != nullptr &&
        engine_->input().takeButtonPress(HoInput::kButtonSecondary)) {
        handItem_ = nullptr;
        if (heldElement_ != nullptr) {
            if (hasBody(globals_.onGenericRightClick))
                globals_.onGenericRightClick->call(true, nullptr);
            dropHeldElement();
        }
    }

    bool hiddenObjectMain =
        mainScene_ != nullptr && (mainScene_->isHiddenObject || mainScene_->isInteractiveHiddenObject);
    if (!hiddenObjectMain && !isNonZeroNumber(sceneValue(activeScene_, "#block_inventory_item_input")))
        handleBarPointer();
    handleScrollArrows();

    return pointer_.lookPointed != nullptr || pointer_.pickPointed != nullptr ||
           pointer_.handTargetPointed != nullptr || pointer_.gotoPointed != nullptr ||
           pointer_.movePointed != nullptr || pointer_.pointedElement != nullptr || barHoverItem_ != nullptr;
}

bool HoContent::isPointerOverBarBand() const
{
    bool barOut = inventoryBarState_ == 1 || inventoryBarState_ == 2 ||
                  isNonZeroNumber(globals_.overrideInventoryAnimValue);
    ESceneElement* band = globals_.inventoryBand;
    return barOut && band != nullptr && isPointOnScreen(pointer_.x, pointer_.y) && band->hitTest(pointer_.x, pointer_.y);
}

void HoContent::handleBarPointer()
{
    bool overBar = isPointerOverBarBand();
    inventoryBarHovered_ = false;
    if (overBar) {
        HoInventoryItem* item = barItemAt(pointer_.x, pointer_.y);
        if (item != nullptr && !item->isUsed() && barItemAppearFactor(item) != 0.0f) {
            barHoverItem_ = item;
            inventoryBarHovered_ = true;
            if (item->isPicked() && !isPickingInFlight(item))
                barClickItem_ = item;
        }
    }
    if (!pointer_.clickThisTick)
        return;
    HoInventoryItem* item = barClickItem_;
    if (item == nullptr) {
        // A click on an empty part of the bar puts the hand's item back.
        if (overBar)
            handItem_ = nullptr;
        return;
    }
    if (item == handItem_) {
        handItem_ = nullptr;
        return;
    }
    // The release empties the hand before its hook, which may take another.
    if (ESceneElement* held = heldElement_)
        held->releaseFromHand();
    handItem_ = item;
    if (hasBody(globals_.onTakeInventoryItem)) {
        EValue argument;
        argument.setInventoryItem(item);
        callWith(globals_.onTakeInventoryItem, argument);
    }
    if (item->kind == HoInventoryItem::kKindPlus && !isNonZeroNumber(&item->disableScene))
        clickPlusItem(item);
}

void HoContent::handleScrollArrows()
{
    ESceneElement* clicked = pointer_.clickedElement;
    if (clicked == nullptr)
        return;
    auto call = [](HoScriptFunction* hook) {
        if (hasBody(hook))
            hook->call(true, nullptr);
    };
    if (clicked == globals_.hudInventoryLeft) {
        itemTooltipTimer_ = 0.0f;
        call(globals_.onScrollInventory);
        inventoryFirstVisible_ = std::max(0, inventoryFirstVisible_ - 1);
        if (inventoryFirstVisible_ == 0)
            call(globals_.onScrollInventoryBegin);
    } else if (clicked == globals_.hudInventoryRight) {
        itemTooltipTimer_ = 0.0f;
        call(globals_.onScrollInventory);
        // Counted after the hook, which may take items into or out of the
        // bar. A bar holding fewer items than it shows has nowhere to
        // scroll: the first place stays 0 rather than going negative.
        const int visible = std::max(0, inventoryVisibleCount_);
        const int barCount = barItems_.count;
        int last = std::max(0, barCount - visible);
        inventoryFirstVisible_ = std::clamp(inventoryFirstVisible_ + 1, 0, last);
        if (inventoryFirstVisible_ + visible == barCount)
            call(globals_.onScrollInventoryEnd);
    }
}

// --- Overclicks ---------------------------------------------------------------------------

void HoContent::checkOverclick()
{
    int window = roundedInt(contentsettings::number(engine_, "hud.overclick.timeout", kDefaultOverclickTimeout) *
                            kTicksPerSecond);
    const EValue* limitValue = gameSceneValue("##overclick_limit");
    int limit = limitValue != nullptr && limitValue->isNumber() ? roundedInt(limitValue->number) : 0;
    int pause =
        roundedInt(contentsettings::number(engine_, "hud.overclick.pause", kDefaultOverclickPause) * kTicksPerSecond);
    float limitY = contentsettings::number(engine_, "hud.overclick.limit_y", kDefaultOverclickLimitY);
    bool click = pointer_.clickThisTick;

    if (click && activeScene_ != nullptr && findClickedElement() == nullptr)
        raiseSignal(activeScene_, "dummy_click");
    if (isNumberOne(sceneValue(mainScene_, "#singleplay")))
        return;

    // The count drains by one per quiet window.
    if (overclickWindow_ > 0) {
        --overclickWindow_;
        if (overclickWindow_ == 0 && overclickCount_ > 0) {
            --overclickCount_;
            overclickWindow_ = window;
        }
    }
    const EValue* paused = gameSceneValue("##paused");
    if (!(paused != nullptr && paused->isNumber() && paused->number >= 1.0f) && punishmentTime_ > 0) {
        --punishmentTime_;
        if (punishmentTime_ > 0)
            ++blockingCount_;
    }

    if (isBusy_ || activeScene_ == nullptr)
        return;
    const EValue* hasOverclick = sceneValue(activeScene_, "#has_overclick");
    if (!activeScene_->isHiddenObject && !(hasOverclick != nullptr && hasOverclick->isNumber() && hasOverclick->number > 0.0f))
        return;
    if (findClickedElement() != nullptr) {
        if (click)
            overclickCount_ = 0;
        return;
    }
    if (!click)
        return;
    // Clicks on the HUD strip at the bottom never count.
    if (overclickWindow_ > 0 && pointer_.y < limitY) {
        ++overclickCount_;
        if (limit > 0 && overclickCount_ >= limit) {
            pointer_.clickThisTick = false;
            overclickCount_ = 0;
            punishmentTime_ = pause;
            if (HoScriptFunction* punish = sceneFunction(activeScene_, "ho_punishment"))
                punish->call(true, nullptr);
            ++blockingCount_;
        }
    }
    overclickWindow_ = window;
}

void HoContent::updateOverclickParticle()
{
    // A rebuild of the particles scene took its source away: the new
    // element's.
    if (overclickParticle_ == nullptr && overclickMade_)
        createOverclickParticle();
    HoParticleSystemInstance* particle = overclickParticle_;
    if (particle == nullptr)
        return;
    particle->positionX = pointer_.x;
    particle->positionY = pointer_.y;
    // It emits only while the punishment lasts; what it emitted fades out.
    particle->update(punishmentTime_ > 0 ? HoParticleSystemInstance::kModeSpawn : HoParticleSystemInstance::kModeReset);
}

// --- The miss step ------------------------------------------------------------------------

void HoContent::handleMiss()
{
    // The scenes' dispatch marks a press made with something in hand.
    if (!pointer_.pressConsumed)
        return;
    if (heldElement_ != nullptr && pointer_.dropTarget != nullptr) {
        ESceneElement* held = heldElement_;
        held->releaseFromHand();
        missHandled_ = true;
    }
    if (missHandled_ || pointer_.slideClicked != nullptr || pointer_.lookClicked != nullptr ||
        pointer_.pickClicked != nullptr || pointer_.gotoClicked != nullptr || pointer_.dropTarget != nullptr ||
        dragCandidate_ != nullptr || (pointer_.clickedElement != nullptr && heldElement_ != nullptr))
        return;
    // A click on the bar is no miss.
    if (isPointerOverBarBand())
        return;

    HoInventoryItem* item = handItem_;
    if (item != nullptr)
        startPickingAnimation(kPickBackToBar, nullptr, item, nullptr);
    if (hasBody(globals_.onInvalidUse)) {
        EValue argument;
        if (item != nullptr)
            argument.setText(missKey(engine_, item, pointer_.useTargetClicked));
        callWith(globals_.onInvalidUse, argument);
    }
    dropHeldElement();
}

// --- Queries and the held element -------------------------------------------------------

ESceneElement* HoContent::findClickedElement() const
{
    for (ESceneElement* element : {pointer_.lookPointed, pointer_.pickPointed, pointer_.handTargetPointed,
                                   pointer_.useTargetPointed, pointer_.pointedElement, pointer_.gotoPointed}) {
        if (element != nullptr)
            return element;
    }
    return nullptr;
}

bool HoContent::isPointerInInventoryRange() const
{
    bool shown = inventoryBarState_ != 0;
    float xRange = contentsettings::number(engine_, "hud.inventory.x_range", 150.0f);
    float xRangeIn = contentsettings::number(engine_, "hud.inventory.x_range_in", 0.0f);
    float xRangeOut = contentsettings::number(engine_, "hud.inventory.x_range_out", 0.0f);
    if (xRangeIn > 0.0f && xRangeOut > 0.0f)
        xRange = shown ? xRangeOut : xRangeIn;
    float yRange = shown ? contentsettings::number(engine_, "hud.inventory.y_range_out", 140.0f)
                         : contentsettings::number(engine_, "hud.inventory.y_range_in", 40.0f);
    const HoScreenMetrics& screen = screenMetrics();
    return xRange < pointer_.x && pointer_.x <= screen.wideScreenWidth - xRange &&
           screen.height - yRange <= pointer_.y && pointer_.y < screen.height;
}

bool HoContent::dropHeldElementOfScene(HoScene* scene)
{
    ESceneElement* held = heldElement_;
    if (!pointer_.clickThisTick || held == nullptr)
        return false;
    ESceneElement* twin = held->hoInfo != nullptr ? held->hoInfo->target.get() : nullptr;
    if (held->scene == scene || (twin != nullptr && twin->scene == scene)) {
        held->releaseFromHand();
        pointer_.clickThisTick = false;
    }
    return true;
}

void HoContent::acquireHeldElementImage()
{
    // One reference at a time: taking another element lets the last go.
    releaseHeldElementImage();
    ESceneElement* held = heldElement_;
    if (held == nullptr || engine_ == nullptr)
        return;
    ESceneElement* pictured = heldElementPictured();
    HoTexture* texture = pictured->renderable != nullptr ? pictured->renderable->getTexture() : nullptr;
    if (texture == nullptr)
        return;
    engine_->resources().acquire(texture);
    heldImageTexture_ = texture;
}

ESceneElement* HoContent::heldElementPictured() const
{
    ESceneElement* held = heldElement_;
    if (held != nullptr && activeScene_ != nullptr && activeScene_->isHiddenObject && held->hoInfo != nullptr &&
        held->hoInfo->target != nullptr)
        return held->hoInfo->target;
    return held;
}

void HoContent::releaseHeldElementImage()
{
    if (heldImageTexture_ != nullptr && engine_ != nullptr)
        engine_->resources().release(heldImageTexture_);
    heldImageTexture_ = nullptr;
}
