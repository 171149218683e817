// HoContentGlobals: what a content takes from its scripts when it starts:
// the game scene's hook functions, the stored values it reads and writes
// every tick, and the HUD, pointer, message and journal elements and
// pictures it draws with (HoContent::bindScriptGlobals fills it).
//
// Every pointer is null until bound and stays null when its scene or element
// is missing. Values belong to their script variables, elements and pictures
// to their scenes; only the cursors are owned here.
#pragma once

#include "Kit/KCursor.h"

#include <memory>

class ESceneElement;
class HoRenderable;
class HoScriptFunction;
struct EValue;

struct HoContentGlobals {
    static constexpr int kPointerCount = 16;
    static constexpr int kObjectiveCount = 10;
    // The tooltip pictures are looked up as two sets of three.
    static constexpr int kTooltipSets = 2;
    enum TooltipPart { kTooltipBack, kTooltipLeft, kTooltipRight, kTooltipPartCount };

    // Hooks of the game scene's script.
    HoScriptFunction* onInvalidUse = nullptr;
    HoScriptFunction* onGenericDummyUse = nullptr;
    HoScriptFunction* onGenericRightClick = nullptr;
    HoScriptFunction* onUntakeElement = nullptr;
    HoScriptFunction* onTakeInventoryItem = nullptr;
    HoScriptFunction* onPickInventoryItem = nullptr;
    HoScriptFunction* onPickedInventoryItem = nullptr;
    HoScriptFunction* onDiaryPicked = nullptr;
    HoScriptFunction* onHoverInventoryItem = nullptr;
    HoScriptFunction* onInventoryScrolling = nullptr;
    HoScriptFunction* onUseInventory = nullptr;
    HoScriptFunction* onScrollInventory = nullptr;
    HoScriptFunction* onScrollInventoryBegin = nullptr;
    HoScriptFunction* onScrollInventoryEnd = nullptr;
    HoScriptFunction* onInventorySlidein = nullptr;
    HoScriptFunction* onInventorySlideout = nullptr;
    // on_forced_fullscreen_mode, handed to the engine once the content is current.
    HoScriptFunction* onForcedFullscreenMode = nullptr;

    // Stored values of the game scene.
    EValue* overrideInventoryAnimValue = nullptr;  // #e_override_inventory_anim
    EValue* pointerXValue = nullptr;               // ##pointer_x
    EValue* pointerYValue = nullptr;               // ##pointer_y
    EValue* transitionSceneValue = nullptr;        // ##transition_scene
    EValue* currentTaskValue = nullptr;            // #@
    EValue* currentElementValue = nullptr;         // #$
    EValue* inventoryIndexValue = nullptr;         // ##inventory_index
    EValue* forceInventoryValue = nullptr;         // #force_inventory
    EValue* instantHintsCountValue = nullptr;      // #instant_hints_count
    EValue* showHintValue = nullptr;               // ##show_hint
    EValue* activeSceneValue = nullptr;            // ##active_scene
    EValue* mainSceneValue = nullptr;              // ##main_scene
    EValue* rootSceneValue = nullptr;              // ##root_scene
    EValue* inventorySceneValue = nullptr;         // ##inventory_scene
    EValue* pausedValue = nullptr;                 // ##paused
    EValue* profileIndexValue = nullptr;           // ##profile_index
    EValue* saveDisabledValue = nullptr;           // ##save_disabled

    // Stored values of the hud scene, for the hints.
    EValue* hintShownValue = nullptr;          // #hint_shown
    EValue* hintForGlitterValue = nullptr;     // #hint_for_glitter
    EValue* hintElementValue = nullptr;        // #hint_element
    EValue* hintElementItemValue = nullptr;    // #hint_element_item
    EValue* hintGlitterElementValue = nullptr; // #hint_glitter_element

    // images: the white quad behind bottom overlays, and the tooltip frames.
    HoRenderable* whitePicture = nullptr;
    HoRenderable* tooltipPictures[kTooltipSets][kTooltipPartCount] = {};

    // pointers: the pointer sheet, the pointer and light elements, and the
    // system cursors read from "cursors/pointer_NN.cur" on disk.
    HoRenderable* pointersPicture = nullptr;
    ESceneElement* pointerElements[kPointerCount] = {};
    ESceneElement* pointerLightElements[kPointerCount] = {};
    std::unique_ptr<KSystemCursor> cursors[kPointerCount];
    bool cursorsRead = false;  // once: a rebuild binding again keeps them

    // hud: pick-up animation, the inventory bar and its band's top left.
    ESceneElement* pickupBack = nullptr;
    ESceneElement* pickupFront = nullptr;
    ESceneElement* inventoryBand = nullptr;  // inventory_background; draws the bar
    ESceneElement* hudInventoryBackground = nullptr;
    ESceneElement* hudInventoryLeft = nullptr;
    ESceneElement* hudInventoryRight = nullptr;
    float inventoryBandLeft = 0.0f;
    float inventoryBandTop = 0.0f;

    // hud: the top message.
    float messageMinAlpha = 0.0f;  // hud.msg.min_alpha
    ESceneElement* messageBack = nullptr;
    ESceneElement* faceIcon = nullptr;
    ESceneElement* messageText = nullptr;

    // journal: the objectives.
    ESceneElement* objectiveTitles[kObjectiveCount] = {};
    ESceneElement* objectiveTexts[kObjectiveCount] = {};
    ESceneElement* completedTitles[kObjectiveCount] = {};
};
