// HoContentGlobals: what a content takes from its scripts when it starts:
// the game scene's hook functions, the stored values it reads and writes
// every tick, and the HUD, pointer, message and journal elements and
// pictures it draws with (HoContent::bindScriptGlobals fills it).
//
// Every pointer is null until bound and stays null when its scene or element
// is missing. Values belong to their script variables, elements and pictures
// to their scenes; only the cursors are owned here. Each is a kept
// reference: it becomes null when what it points to goes, until bound again.
#pragma once

#include "Core/HoKept.h"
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
    HoKept<HoScriptFunction> onInvalidUse;
    HoKept<HoScriptFunction> onGenericDummyUse;
    HoKept<HoScriptFunction> onGenericRightClick;
    HoKept<HoScriptFunction> onUntakeElement;
    HoKept<HoScriptFunction> onTakeInventoryItem;
    HoKept<HoScriptFunction> onPickInventoryItem;
    HoKept<HoScriptFunction> onPickedInventoryItem;
    HoKept<HoScriptFunction> onDiaryPicked;
    HoKept<HoScriptFunction> onHoverInventoryItem;
    HoKept<HoScriptFunction> onInventoryScrolling;
    HoKept<HoScriptFunction> onUseInventory;
    HoKept<HoScriptFunction> onScrollInventory;
    HoKept<HoScriptFunction> onScrollInventoryBegin;
    HoKept<HoScriptFunction> onScrollInventoryEnd;
    HoKept<HoScriptFunction> onInventorySlidein;
    HoKept<HoScriptFunction> onInventorySlideout;
    // on_forced_fullscreen_mode, handed to the engine once the content is current.
    HoKept<HoScriptFunction> onForcedFullscreenMode;

    // Stored values of the game scene.
    HoKept<EValue> overrideInventoryAnimValue;  // #e_override_inventory_anim
    HoKept<EValue> pointerXValue;               // ##pointer_x
    HoKept<EValue> pointerYValue;               // ##pointer_y
    HoKept<EValue> transitionSceneValue;        // ##transition_scene
    HoKept<EValue> currentTaskValue;            // #@
    HoKept<EValue> currentElementValue;         // #$
    HoKept<EValue> inventoryIndexValue;         // ##inventory_index
    HoKept<EValue> forceInventoryValue;         // #force_inventory
    HoKept<EValue> instantHintsCountValue;      // #instant_hints_count
    HoKept<EValue> showHintValue;               // ##show_hint
    HoKept<EValue> activeSceneValue;            // ##active_scene
    HoKept<EValue> mainSceneValue;              // ##main_scene
    HoKept<EValue> rootSceneValue;              // ##root_scene
    HoKept<EValue> inventorySceneValue;         // ##inventory_scene
    HoKept<EValue> pausedValue;                 // ##paused
    HoKept<EValue> profileIndexValue;           // ##profile_index
    HoKept<EValue> saveDisabledValue;           // ##save_disabled

    // Stored values of the hud scene, for the hints.
    HoKept<EValue> hintShownValue;          // #hint_shown
    HoKept<EValue> hintForGlitterValue;     // #hint_for_glitter
    HoKept<EValue> hintElementValue;        // #hint_element
    HoKept<EValue> hintElementItemValue;    // #hint_element_item
    HoKept<EValue> hintGlitterElementValue; // #hint_glitter_element

    // images: the white quad behind bottom overlays, and the tooltip frames.
    HoKept<HoRenderable> whitePicture;
    HoKept<HoRenderable> tooltipPictures[kTooltipSets][kTooltipPartCount];

    // pointers: the pointer sheet, the pointer and light elements, and the
    // system cursors read from "cursors/pointer_NN.cur" on disk.
    HoKept<HoRenderable> pointersPicture;
    HoKept<ESceneElement> pointerElements[kPointerCount];
    HoKept<ESceneElement> pointerLightElements[kPointerCount];
    std::unique_ptr<KSystemCursor> cursors[kPointerCount];
    bool cursorsRead = false;  // once: a rebuild binding again keeps them

    // hud: pick-up animation, the inventory bar and its band's top left.
    HoKept<ESceneElement> pickupBack;
    HoKept<ESceneElement> pickupFront;
    HoKept<ESceneElement> inventoryBand;  // inventory_background; draws the bar
    HoKept<ESceneElement> hudInventoryBackground;
    HoKept<ESceneElement> hudInventoryLeft;
    HoKept<ESceneElement> hudInventoryRight;
    float inventoryBandLeft = 0.0f;
    float inventoryBandTop = 0.0f;

    // hud: the top message.
    float messageMinAlpha = 0.0f;  // hud.msg.min_alpha
    HoKept<ESceneElement> messageBack;
    HoKept<ESceneElement> faceIcon;
    HoKept<ESceneElement> messageText;

    // journal: the objectives.
    HoKept<ESceneElement> objectiveTitles[kObjectiveCount];
    HoKept<ESceneElement> objectiveTexts[kObjectiveCount];
    HoKept<ESceneElement> completedTitles[kObjectiveCount];
};
