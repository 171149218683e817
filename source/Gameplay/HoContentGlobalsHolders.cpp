// The content's bound globals as a row of the holder table
// (HoReferenceHolders.h): the game scene's hooks and stored values, the HUD's
// hint values, the HUD, pointer and journal elements, the pictures it draws
// the fill, the tooltips and the pointer with (HoContentGlobals). A
// `goto_clean` or a lazy unload of the game scene or a system scene sweeps
// them out with its old script and elements; the rebuild or the next load
// binds them again (HoContent::bindScriptGlobalsAgain). The profile names,
// which tools and tests may bind to values of their own, are let go of and
// bound again by the rebuild itself.
#include "Gameplay/HoReferenceHolders.h"

#include "Game/Strova.h"
#include "Gameplay/HoContent.h"

namespace holders {

void walkContentGlobals(HoContent& content, HoReferenceVisitor& visitor)
{
    HoContentGlobals& g = content.globals();
    for (HoScriptFunction** hook :
         {&g.onInvalidUse, &g.onGenericDummyUse, &g.onGenericRightClick, &g.onUntakeElement, &g.onTakeInventoryItem,
          &g.onPickInventoryItem, &g.onPickedInventoryItem, &g.onDiaryPicked, &g.onHoverInventoryItem,
          &g.onInventoryScrolling, &g.onUseInventory, &g.onScrollInventory, &g.onScrollInventoryBegin,
          &g.onScrollInventoryEnd, &g.onInventorySlidein, &g.onInventorySlideout, &g.onForcedFullscreenMode})
        visitSlot(visitor, "a hook of the game scene", HoRefKind::function, *hook);
    for (EValue** value :
         {&g.overrideInventoryAnimValue, &g.pointerXValue, &g.pointerYValue, &g.transitionSceneValue,
          &g.currentTaskValue, &g.currentElementValue, &g.inventoryIndexValue, &g.forceInventoryValue,
          &g.instantHintsCountValue, &g.showHintValue, &g.activeSceneValue, &g.mainSceneValue, &g.rootSceneValue,
          &g.inventorySceneValue, &g.pausedValue, &g.profileIndexValue, &g.saveDisabledValue, &g.hintShownValue,
          &g.hintForGlitterValue, &g.hintElementValue, &g.hintElementItemValue, &g.hintGlitterElementValue})
        visitSlot(visitor, "a stored value the content reads", HoRefKind::valueSlot, *value);
    // The engine runs the content's hook when the game is forced into full
    // screen. A content being built by a switch leaves the engine's function
    // alone: it is the current content's, on the main thread.
    Strova* engine = content.engine();
    if (engine != nullptr && content.holdsEngineBindings() && engine->forcedFullscreenFunction() != nullptr)
        visitor.reference("the engine's forced-full-screen hook", HoRefKind::function,
                          engine->forcedFullscreenFunction(), [engine] { engine->setForcedFullscreenFunction(nullptr); });
    // The fill, tooltip and pointer pictures live in the images and pointers
    // scenes' pools.
    visitSlot(visitor, "the white fill's picture", HoRefKind::picture, g.whitePicture);
    for (auto& set : g.tooltipPictures) {
        for (HoRenderable*& piece : set)
            visitSlot(visitor, "a tooltip picture", HoRefKind::picture, piece);
    }
    visitSlot(visitor, "the pointer sheet", HoRefKind::picture, g.pointersPicture);
    for (int i = 0; i < HoContentGlobals::kPointerCount; ++i) {
        visitSlot(visitor, "a pointer element", HoRefKind::element, g.pointerElements[i]);
        visitSlot(visitor, "a pointer element", HoRefKind::element, g.pointerLightElements[i]);
    }
    for (ESceneElement** element :
         {&g.pickupBack, &g.pickupFront, &g.inventoryBand, &g.hudInventoryBackground, &g.hudInventoryLeft,
          &g.hudInventoryRight, &g.messageBack, &g.faceIcon, &g.messageText})
        visitSlot(visitor, "a HUD element", HoRefKind::element, *element);
    for (int i = 0; i < HoContentGlobals::kObjectiveCount; ++i) {
        visitSlot(visitor, "a journal element", HoRefKind::element, g.objectiveTitles[i]);
        visitSlot(visitor, "a journal element", HoRefKind::element, g.objectiveTexts[i]);
        visitSlot(visitor, "a journal element", HoRefKind::element, g.completedTitles[i]);
    }
}

} // namespace holders
