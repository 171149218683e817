// The panning hint (HoHintPanning.h).
#include "Gameplay/HoHintPanning.h"

#include "Core/HoNameTable.h"
#include "Gameplay/HoContent.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoScene.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptVariable.h"

#include <cmath>
#include <cstdio>

namespace {

// The view numbers: four rows of four columns.
constexpr int kViewNumbers[] = {11, 12, 13, 14, 21, 22, 23, 24, 31, 32, 33, 34, 41, 42, 43, 44};

// A close-up pans over its whole background; a location keeps a border of
// its backdrop out of the views.
constexpr float kLocationMargin = 128.0f;

// Returns the live value, so callers can write through it as well as read. A missing scene, script
// or variable gives null.
EValue* scriptValue(HoScene* scene, const char* name)
{
    if (scene == nullptr || scene->script == nullptr)
        return nullptr;
    HoScriptVariable* variable = scene->script->findVariable(name);
    return variable != nullptr ? variable->value.get() : nullptr;
}

// A missing or non-numeric value counts as not one, so a scene without the variable is treated as
// unvisited.
bool isNumberOne(const EValue* value) { return value != nullptr && value->isNumber() && value->number == 1.0f; }

bool visited(HoScene* scene) { return isNumberOne(scriptValue(scene, "#_cgp_is_visited")); }

void report(HoScene* scene, const char* message)
{
    if (scene->script != nullptr)
        scene->script->reportError(message);
}

// Gives null when the scene has no such view. The hint relies on this to detect the edge of the
// grid: one step right of 14 asks for 15, which is not among the view numbers.
ESceneElement* view(HoScene* scene, int number)
{
    char name[32];
    std::snprintf(name, sizeof name, "pan_scene_%d", number);
    return scene->findElement(lookupName(name));
}

float numberOf(const EValue& value) { return value.numberOr(0.0f); }

// Whether the search for a place elsewhere may point across this scene: a
// visited via location only when it is where the work is; an unvisited one
// whose entry in the game's list of scenes before it is a visited scene
// other than the target only when that scene is the main scene.
bool panTowardVia(HoContent& content, HoScene* viaLocation, HoScene* targetScene)
{
    if (viaLocation == nullptr)
        return true;
    if (visited(viaLocation))
        return viaLocation == targetScene;
    const EValue* list = scriptValue(content.gameScene(), "##pre_scene_list");
    EValueArray* scenes = list != nullptr ? list->getArray() : nullptr;
    if (scenes == nullptr)
        return true;
    const EValue* index = scriptValue(viaLocation, "#_pan_index");
    // A missing or non-numeric index becomes slot 0, and a fraction is cut off, so 2.7 reads entry
    // 2.
    const float slot = index != nullptr && index->isNumber() ? std::trunc(index->number) : 0.0f;
    // Written as a negated range test so that NaN also lands here, before the cast to int.
    if (!(slot >= 0.0f && slot < static_cast<float>(scenes->count)))
        return true;
    const EValue* entry = scenes->items[static_cast<int>(slot)];
    HoScene* before = entry != nullptr ? entry->getScene() : nullptr;
    if (before == nullptr || !visited(before) || before == targetScene)
        return true;
    return before == content.mainScene();
}

} // namespace

// Finds the view on screen, works out which way the place lies from it, and points the hint at the
// matching pan arrow. The HUD variables are written only after the checks have passed, so a false
// return leaves them as they were.
bool answerPanningHint(HoContent& content, ESceneElement* element, HoScene* viaLocation, HoScene* targetScene,
                       float ox, float oy)
{
    HoScene* scene = element->scene;
    if (scene == nullptr || !panTowardVia(content, viaLocation, targetScene))
        return false;
    const float margin = scene->isZoomZone ? 0.0f : kLocationMargin;
    ESceneElement* background = scene->findElement(lookupName(scene->isZoomZone ? "BACKGROUND" : "BACKDROP"));
    if (background == nullptr)
        return false;
    if (background->parent != nullptr) {
        report(scene, "BACKGROUND and BACKDROP mustn't have parent!");
        return false;
    }

    // The current view: the last one centred on the background inside its
    // margins.
    const float backgroundX = numberOf(background->transform.absX);
    const float backgroundHalfWidth = numberOf(background->transform.w) * 0.5f;
    ESceneElement* current = nullptr;
    int currentNumber = 0;
    // Runs through to the end without a break, so a later match replaces an earlier one. For a
    // location background centred at 500 and 1000 wide, a view's centre must lie strictly between
    // 128 and 872.
    for (int number : kViewNumbers) {
        ESceneElement* candidate = view(scene, number);
        if (candidate == nullptr)
            continue;
        const float x = numberOf(candidate->cx);
        if (background->hitTest(x, numberOf(candidate->cy)) && x > backgroundX - backgroundHalfWidth + margin &&
            x < backgroundX + backgroundHalfWidth - margin) {
            current = candidate;
            currentNumber = number;
        }
    }
    if (current == nullptr) {
        report(scene, "pan_scene element not found!");
        return false;
    }

    // When the view is exactly as wide as the background, the background's own rectangle is
    // measured instead.
    ESceneElement* shown =
        numberOf(background->transform.w) == numberOf(current->transform.w) ? background : current;
    const float elementX = numberOf(element->cx);
    const float elementY = numberOf(element->cy);
    // A place already inside the shown area needs no panning.
    if (shown->hitTest(elementX - ox, elementY - oy))
        return false;

    const float centreX = numberOf(shown->cx);
    const float centreY = numberOf(shown->cy);
    const float halfWidth = numberOf(shown->transform.w) * 0.5f;
    const float halfHeight = numberOf(shown->transform.h) * 0.5f;
    // Tens are the row and units the column, so a step sideways is 1 and a step down is 10. From
    // view 22, right and down together lead to 33.
    int across = 0;
    // The margin narrows the horizontal limits but not the vertical ones. With centre 500, half
    // width 500 and margin 128, an x above 872 counts as right.
    if (elementX > centreX + halfWidth - margin)
        across = 1;
    else if (elementX < centreX - halfWidth + margin)
        across = -1;
    int down = 0;
    if (elementY > centreY + halfHeight)
        down = 10;
    else if (elementY < centreY - halfHeight)
        down = -10;
    // The view at the combined offset must exist, even though the arrow covers one direction. With
    // both offsets 0 this finds the current view, and the chain below returns false.
    if (view(scene, currentNumber + across + down) == nullptr)
        return false;
    const char* arrowName = nullptr;
    int pointerIndex = 0;
    // Vertical wins when both directions are open. From 22 towards 33 the arrow is pan_down if
    // view 32 exists, otherwise pan_right if 23 does.
    if (down != 0 && view(scene, currentNumber + down) != nullptr) {
        arrowName = down > 0 ? "pan_down" : "pan_up";
        pointerIndex = down > 0 ? 7 : 2;
    } else if (across != 0 && view(scene, currentNumber + across) != nullptr) {
        arrowName = across > 0 ? "pan_right" : "pan_left";
        pointerIndex = across > 0 ? 3 : 6;
    } else {
        return false;
    }
    // Looked up before the first write, so a scene without the arrow leaves the hint state
    // unchanged.
    ESceneElement* arrow = scene->findElement(lookupName(arrowName));
    if (arrow == nullptr)
        return false;

    arrow->getNamedValue(internName("pointer_index"), true)->value.setNumber(static_cast<float>(pointerIndex));
    // May be null: scriptValue then yields null, the writes below are skipped and the answer is
    // still true.
    HoScene* hud = content.hudScene();
    if (EValue* value = scriptValue(hud, "#hint_shown"))
        value->setNumber(2.0f);
    if (EValue* value = scriptValue(hud, "#hint_element"))
        value->setElement(arrow);
    if (EValue* value = scriptValue(hud, "#hint_element_2"))
        value->setNone();
    if (EValue* value = scriptValue(hud, "#hint_element_item"))
        value->setNumber(0.0f);
    // The offset is taken off the arrow's centre: at cx 900 with ox 100 the hint goes to 800.
    if (EValue* value = scriptValue(hud, "#hint_x"))
        value->setNumber(numberOf(arrow->cx) - ox);
    if (EValue* value = scriptValue(hud, "#hint_y"))
        value->setNumber(numberOf(arrow->cy) - oy);
    return true;
}
