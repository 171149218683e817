// The two passes of a scene in every 10 ms tick.
//
// The pointer pass (HoScene::update) comes first: the event hooks of the
// scene's main block mark their elements with what they react to, then the
// element under the pointer is found, front first, and written into the
// content's pointer slots, where the hooks read it in the script step that
// follows. The tick (HoScene::tick) comes after the script steps: animation
// time, camera, keyframe tracks, element ticks and the depth order that the
// next pointer pass walks.
#include "SceneObjects/HoScene.h"

#include "Core/HoScreenMetrics.h"
#include "Core/HoSound.h"
#include "Gameplay/HoCallOut.h"
#include "Gameplay/HoContent.h"
#include "Gameplay/HoInventoryItem.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/ESceneElementProperty.h"
#include "SceneObjects/HoSceneCamera.h"
#include "SceneObjects/HoSceneParts.h"
#include "Script/HoScriptContext.h"

namespace {

// Longer scene parent chains are taken as a loop.
constexpr int kMaxSceneAncestors = 256;

// The logical screen, wide margins included.
bool insideLogicalScreen(float x, float y)
{
    const HoScreenMetrics& screen = screenMetrics();
    return x >= 0.0f && x < 2.0f * screen.offsetX + screen.width && y >= 0.0f &&
           y < 2.0f * screen.offsetY + screen.height;
}

bool clickableHiddenObject(const ESceneElement* element)
{
    return element->hoInfo != nullptr && element->hoInfo->item != nullptr && element->hoInfo->item->shown;
}

// The first element hit decides what the pointer does; false when it has no
// mark and lets the pointer pass on.
bool takePointer(const HoScene& scene, ESceneElement* element, HoPointerSlots& pointer)
{
    bool click = pointer.clickThisTick;
    if (element->clickable) {
        if (ESceneElement::isActive(element))
            pointer.pointedElement = element;
        if (scene.isHiddenObject && clickableHiddenObject(element))
            pointer.pickPointed = element;
        if (click) {
            pointer.clickedElement = element;
            if (clickableHiddenObject(element)) {
                element->clickPickable();
            } else if (element->takeable) {
                pointer.idleTimers[0] = 0.0f;
                element->takeInHand();
            }
        }
        return true;
    }
    struct Mark {
        bool ESceneElementFields::*mark;
        HoKept<ESceneElement> HoPointerSlots::*pointed;
        HoKept<ESceneElement> HoPointerSlots::*clicked;
        bool alsoPointedElement;
    };
    static const Mark kMarks[] = {
        {&ESceneElementFields::lookable, &HoPointerSlots::lookPointed, &HoPointerSlots::lookClicked, false},
        {&ESceneElementFields::pickable, &HoPointerSlots::pickPointed, &HoPointerSlots::pickClicked, false},
        {&ESceneElementFields::useTarget, &HoPointerSlots::useTargetPointed, &HoPointerSlots::useTargetClicked,
         true},
        {&ESceneElementFields::slidable, &HoPointerSlots::slidePointed, &HoPointerSlots::slideClicked, false},
        {&ESceneElementFields::gotoable, &HoPointerSlots::gotoPointed, &HoPointerSlots::gotoClicked, true},
    };
    for (const Mark& mark : kMarks) {
        if (!(element->*mark.mark))
            continue;
        pointer.*mark.pointed = element;
        if (mark.alsoPointedElement)
            pointer.pointedElement = element;
        if (click)
            pointer.*mark.clicked = element;
        return true;
    }
    if (element->movable || element->rotatable) {
        pointer.pointedElement = element;
        pointer.movePointed = element;
        if (click) {
            pointer.dragElement = element;
            pointer.drag = HoPointerSlots::DragRecord{};
            pointer.drag.pressX = pointer.x;
            pointer.drag.pressY = pointer.y;
            pointer.drag.grabOffsetX = element->transform.absX.numberOr(0.0f) - pointer.x;
            pointer.drag.grabOffsetY = element->transform.absY.numberOr(0.0f) - pointer.y;
        }
        return true;
    }
    return false;
}

// The front-most scene's find stands: a scene updated later in the tick
// (the HUD's layers, then the active scene) does not take it over.
void hover(HoPointerSlots& pointer, ESceneElement* element)
{
    if (pointer.hoveredElement == nullptr)
        pointer.hoveredElement = element;
}

} // namespace

// --- Tick ------------------------------------------------------------------------------

void HoScene::tick()
{
    ++tickCount;
    advanceAnimations();
    if (camera != nullptr && !camera->usesElementLogic())
        camera->update();
    if (applyAllPending) {
        applyAllAnimations();
        applyAllPending = false;
    } else {
        applyAnimations(true);
    }
    tickElements();
    sortByDepth();
}

void HoScene::advanceAnimations()
{
    ENamedArray<ESceneElement*>& array = elements();
    for (int i = 0; i < array.count; ++i) {
        if (ESceneElement* element = array.items[i])
            element->advanceAnimation();
    }
    for (int i = 0; i < effectCopies.count; ++i) {
        if (ESceneElement* copy = effectCopies.items[i])
            copy->advanceAnimation();
    }
}

void HoScene::applyAnimations(bool changedOnly)
{
    for (ESceneElementProperty* track : tracks) {
        if (track == nullptr || track->element == nullptr)
            continue;
        if (changedOnly && !track->element->changed)
            continue;
        track->apply();
    }
    // Parents come before their children in the draw list, so a child sees
    // whether its parent moved in this pass and follows it.
    for (ESceneElement* element : drawList) {
        ESceneElement* parent = element->parent != element ? element->parent.get() : nullptr;
        if (changedOnly && !element->changed && !(parent != nullptr && parent->changed))
            continue;
        element->changed = true;
        element->update();
    }
    for (ESceneElement* element : drawList)
        element->changed = false;
}

void HoScene::applyAllAnimations() { applyAnimations(false); }

void HoScene::tickElements()
{
    // Each element's effects tick right after the element.
    for (int i = 0; i < drawList.count; ++i) {
        if (ESceneElement* element = drawList.items[i]) {
            element->tick();
            element->tickEffects();
        }
    }
}

// --- Pointer -------------------------------------------------------------------------------

void HoScene::resetElementFrameFlags()
{
    for (ESceneElement* element : elements()) {
        element->lookable = false;
        element->pickable = false;
        element->useTarget = false;
        element->movable = false;
        element->rotatable = false;
        element->clickable = false;
        element->slidable = false;
        element->gotoable = false;
        element->pointerIndex = 255;
        // Pieces still to be placed and text fields take clicks without a
        // hook.
        bool pieceToPlace =
            element->hoInfo != nullptr && element->hoInfo->target != nullptr && !element->hoInfo->foundTriggered;
        if (pieceToPlace || element->textInput != nullptr)
            element->clickable = true;
    }
}

void HoScene::markItemTargets()
{
    // An interactive hidden-object scene marks the targets of its whole tree.
    HoScene* ancestor = parentScene;
    for (int hops = 0; ancestor != nullptr && hops < kMaxSceneAncestors; ++hops) {
        if (ancestor->isInteractiveHiddenObject) {
            ancestor->markItemTargets();
            return;
        }
        ancestor = ancestor->parentScene;
    }
    for (ESceneElement* element : elements()) {
        const HoSceneHOItem* item = element->hoInfo != nullptr ? element->hoInfo->item.get() : nullptr;
        if (item != nullptr && !item->isFound())
            element->useTarget = true;
    }
    // Every item not used up marks the elements its on_use hooks named.
    if (content == nullptr)
        return;
    for (HoInventoryItem* inventoryItem : content->items()) {
        if (inventoryItem->isUsed())
            continue;
        for (ESceneElement* target : inventoryItem->targets)
            target->useTarget = true;
    }
}

bool HoScene::findPointerTarget()
{
    if (content == nullptr)
        return false;
    HoPointerSlots& pointer = content->pointer();
    ESceneElement* held = content->heldElement();
    if (content->handItem() == nullptr && held != nullptr) {
        if (isHiddenObject && held->hoInfo != nullptr) {
            if (content->activeScene() != this)
                return false;
            ESceneElement* target = held->hoInfo->target;
            if (target == nullptr || target->scene != this || !isPointOnScreen(pointer.x, pointer.y) ||
                !target->visible || !target->hitTest(pointer.x, pointer.y))
                return false;
            pointer.handTargetPointed = target;
            hover(pointer, target);
            if (pointer.clickThisTick) {
                pointer.dropTarget = target;
                held->pick();
            }
            return true;
        }
        // Elsewhere the pointer stays with what it holds.
        if (content->activeScene() != this)
            return true;
        if (!insideLogicalScreen(pointer.x, pointer.y))
            return false;
        for (ESceneElement* target : content->heldDropTargets()) {
            if (target == nullptr || !target->hitTest(pointer.x, pointer.y))
                continue;
            pointer.handTargetPointed = target;
            hover(pointer, target);
            if (pointer.clickThisTick)
                pointer.dropTarget = target;
            return true;
        }
        return false;
    }
    if (content->handItem() != nullptr && (content->activeScene() == this || content->hudScene() == this) &&
        insideLogicalScreen(pointer.x, pointer.y)) {
        // The last of the item's targets of this scene under the pointer.
        HoInventoryItem* hand = content->handItem();
        for (ESceneElement* target : hand->targets) {
            if (target == nullptr || target->scene != this || !target->hitTest(pointer.x, pointer.y))
                continue;
            pointer.handTargetPointed = target;
            if (pointer.clickThisTick) {
                pointer.dropTarget = target;
                pointer.droppedItem = hand;
            }
        }
        hover(pointer, pointer.handTargetPointed);
        return pointer.handTargetPointed != nullptr;
    }
    return false;
}

void HoScene::dispatchPointer(bool taken)
{
    if (content == nullptr)
        return;
    HoPointerSlots& pointer = content->pointer();
    if (!insideLogicalScreen(pointer.x, pointer.y))
        return;
    bool soundClaimed = false;
    // By index: a hook called from here may add elements.
    ENamedArray<ESceneElement*>& array = elements();
    for (int i = 0; i < array.count && !(soundClaimed && taken); ++i) {
        ESceneElement* element = array.items[i];
        if (element == nullptr || !(element->visible || ESceneElement::isProActive(element)))
            continue;
        if (!element->hitTest(pointer.x, pointer.y))
            continue;
        if (!soundClaimed && element->hoverSound != nullptr) {
            element->hoverTargetLevel = 1.0f;
            element->hoverSound->hoverOwner = element;
            soundClaimed = true;
        }
        if (!taken) {
            // A click runs hooks (`ho_take`, `on_untake_element`) that may
            // take this scene's elements away, this list with them: the
            // walk ends then, and the hover waits for the next tick.
            HoCallOut out(content);
            taken = takePointer(*this, element, pointer);
            if (out.changed())
                return;
            if (taken)
                hover(pointer, element);
        }
    }
}

void HoScene::settlePointer(bool notHudScene)
{
    if (content == nullptr)
        return;
    HoPointerSlots& pointer = content->pointer();
    if (pointer.lookClicked != nullptr || pointer.pickClicked != nullptr || pointer.dropTarget != nullptr ||
        pointer.gotoClicked != nullptr || pointer.dragElement != nullptr || pointer.rotatedElement != nullptr) {
        pointer.idleTimers[0] = 0.0f;
        pointer.idleTimers[1] = 0.0f;
    }
    bool somethingInHand = content->handItem() != nullptr || content->heldElement() != nullptr;
    if (notHudScene && somethingInHand && pointer.clickThisTick)
        pointer.pressConsumed = true;
}

bool HoScene::update()
{
    if (content == nullptr)
        return false;
    resetElementFrameFlags();
    if (script != nullptr && script->topBlock != nullptr) {
        content->setUpdatePass(true);
        script->topBlock->execute(script);
        content->setUpdatePass(false);
    }
    // The HUD scene shows the inventory bar's scroll arrows where it can
    // scroll before its pointer dispatch reads them.
    if (content->hudScene() == this)
        content->updateInventoryArrows();
    markItemTargets();

    HoPointerSlots& pointer = content->pointer();
    bool found = findPointerTarget();
    // A press that finds no target for the held element drops it back.
    if (!found && pointer.clickThisTick && content->dropHeldElementOfScene(this))
        return true;
    dispatchPointer(found);
    settlePointer(content->hudScene() != this);

    if (pointer.lookPointed != nullptr || pointer.pickPointed != nullptr || pointer.handTargetPointed != nullptr ||
        pointer.gotoPointed != nullptr || pointer.movePointed != nullptr || pointer.pointedElement != nullptr)
        return true;
    if (pointer.clickThisTick && script != nullptr && script->onDummyClick != nullptr)
        script->onDummyClick->call(true, nullptr);
    return false;
}
