/*
 * An inventory item that is drawn inside frame pieces copied from a template scene and tied to a
 * scene of its own, bound by name in the constructor. Loading takes one hold, fills the list of
 * state pictures and copies the frame figures; releasing undoes this. While the item is in the
 * bar, each layout refreshes the script's view of it, ticks the figures, picks the current picture
 * from the state value and now and then polls the scene's script. Drawing depends on what loading
 * left behind: the loaded flag, the figures and the chosen image. Whether the list of states is
 * empty decides which picture is held, so it has to stay the same between a load and its release.
 */
#include "Gameplay/HoPlusInventoryItem.h"

#include "Core/HoBuiltinNames.h"
#include "Core/HoKept.h"
#include "Core/HoLiveObjects.h"
#include "Core/HoNameTable.h"
#include "Core/HoResourceManager.h"
#include "Core/HoTexture.h"
#include "Game/Strova.h"
#include "Gameplay/HoContent.h"
#include "Gameplay/HoContentScripts.h"
#include "Gameplay/HoContentSettings.h"
#include "Gameplay/HoFigure.h"
#include "Saves/HoSaveStream.h"
#include "Saves/HoXmlArchive.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoScene.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptFunction.h"
#include "Script/HoScriptVariable.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>

using namespace contentscripts;

namespace {

// Streams below this version carry none of the four plus values; serializeBinary then leaves them
// as they are and goes straight on to the base item's data.
constexpr int32_t kFirstVersionWithPlusValues = 10;
constexpr int kCheckEveryLayouts = 10;

// The name without a "_sNN" state suffix.
std::string baseNameOf(const char* itemName)
{
    std::string name = itemName != nullptr ? itemName : "";
    // "lamp_s01" has its last underscore at 4 and a size of 8, so it is cut to "lamp"; "lamp_s1"
    // and "lamp_s001" stay whole. The length test comes first because it keeps the three index
    // reads behind it inside the string.
    size_t underscore = name.rfind('_');
    if (underscore != std::string::npos && name.size() - underscore == 4 && name[underscore + 1] == 's' &&
        std::isdigit(static_cast<unsigned char>(name[underscore + 2])) &&
        std::isdigit(static_cast<unsigned char>(name[underscore + 3])))
        name.resize(underscore);
    return name;
}

} // namespace

HoPlusInventoryItem::HoPlusInventoryItem(HoContent* owningContent, const char* itemName)
    : HoInventoryItem(baseNameOf(itemName).c_str(), owningContent, kKindPlus)
{
    liveobjects::madeWhole(this);
    hoverPointer.setNumber(setting("hud.inventory.item.hover_pointer", 1.0f));
    if (content != nullptr) {
        itemScene = content->findScene(name);
        if (itemScene != nullptr && itemScene->script != nullptr) {
            // Found or made by name, so a script loaded later still binds it.
            const char* check = internName("always_check");
            checkFunction = itemScene->script->functions.find(check);
            if (checkFunction == nullptr)
                checkFunction = itemScene->script->getFunction(check);
        }
    }
    isPlusValue.setNumber(1.0f);
}

HoPlusInventoryItem::~HoPlusInventoryItem()
{
    keptrefs::releasedWhole(this);
    liveobjects::freedWhole(this);
    // The content deletes its items together: the others may be gone.
    destroying_ = true;
    // Called from this destructor because a virtual call made later, from the base destructor,
    // would no longer reach this class's releaseResources.
    releaseAllResources();
}

EValue* HoPlusInventoryItem::getProperty(const char* propertyName)
{
    const struct {
        const char* name;
        EValue* slot;
    } plusBuiltins[] = {
        {name_state, &stateValue},       {name_mark_active, &markActive},
        {name_is_plus, &isPlusValue},    {name_disable_scene, &disableScene},
        {name_disable_template, &disableTemplate},
    };
    for (const auto& builtin : plusBuiltins) {
        // Names are compared by address, not by text, so the caller has to pass the interned name.
        // Equal text at another address, or null, falls through to the base item.
        if (propertyName != nullptr && builtin.name == propertyName)
            return builtin.slot;
    }
    return HoInventoryItem::getProperty(propertyName);
}

// Nothing is looked up here: the pictures depend on the states and are fetched in
// acquireResources.
void HoPlusInventoryItem::resolveImages() { imagesResolved = true; }

// addHold stands last in the guard so that short-circuiting keeps the earlier cases from taking a
// hold that nothing would give back. Past the guard, each way out either ends with loaded set or
// gives the hold back.
void HoPlusInventoryItem::acquireResources()
{
    // A used item, or one without its template, takes no hold.
    if (isUsed() || templateMissing || content == nullptr || !addHold())
        return;
    Strova* engine = content->engine();
    if (hoverParticle == nullptr) {
        HoScene* particles = content->particlesScene();
        ESceneElement* emitter = particles != nullptr ? particles->findElement(lookupName("inventory_hover")) : nullptr;
        hoverParticle = content->spawnParticle(emitter, nullptr, 1, content->hudScene(), boxCentreX(), boxCentreY(),
                                               false, -1.0f);
    }
    if (engine != nullptr) {
        for (size_t i = 1; i <= states.size(); ++i) {
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, "_s%.2d", static_cast<int>(i));
            HoTexture* picture = engine->getTexture(internName(picturePath(name, suffix).c_str()));
            if (picture == nullptr)
                continue;
            engine->resources().acquire(picture);
            // The texture is tested only after it was acquired, and a failed one is released at
            // once, so statePictures lists exactly the textures releasePictures has to give back.
            if (picture->picture() == nullptr) {
                // No such file: the state has no picture.
                engine->resources().release(picture);
                continue;
            }
            // The list closes up over a state without a picture: if only _s01 and _s03 are found,
            // index 1 is _s03. currentState is an index into this list.
            statePictures.push_back(picture);
            if (i == 1)
                image = picture;
        }
        // An item without states holds its single picture through image alone; statePictures stays
        // empty, so updateInBar leaves image untouched.
        if (states.empty()) {
            image = engine->getTexture(internName(picturePath(name, "").c_str()));
            engine->resources().acquire(image);
        }
    }
    templateScene = content->findScene("inventory_plus");
    templateRoot = templateScene != nullptr ? templateScene->findElement(lookupName("ROOT")) : nullptr;
    if (templateRoot == nullptr) {
        // Remembered, so the layout does not hold the pictures again every
        // tick; what was held goes back now.
        templateMissing = true;
        releasePictures();
        dropHold();
        return;
    }
    templateScene->loadResources();
    if (itemScene != nullptr)
        itemScene->loadResources();
    loaded = true;
    copyTemplate();
}

void HoPlusInventoryItem::copyTemplate()
{
    // The pieces draw with the hud, over which the bar lies.
    HoScene* hud = content->hudScene();
    // The slots are overwritten without a look at what they held, so old figures must be retired
    // before this runs, as reloadGoneTemplate does.
    templateBack = copyFramePieces(templateScene, templateRoot, "back", hud);
    frontInactive = copyFramePieces(templateScene, templateRoot, "front_inactive", hud);
    frontActive = copyFramePieces(templateScene, templateRoot, "front_active", hud);
}

void HoPlusInventoryItem::reloadGoneTemplate()
{
    // A `goto_clean` of the template scene took its root and the elements
    // the figures copy, and the load taken on them: the figures go, and the
    // template is loaded again as the scene is now.
    if (!loaded || templateScene == nullptr || templateRoot != nullptr || content == nullptr)
        return;
    for (HoFigure** figure : {&templateBack, &frontInactive, &frontActive})
        HoFigure::retire(*figure, content);
    templateScene = content->findScene("inventory_plus");
    templateRoot = templateScene != nullptr ? templateScene->findElement(lookupName("ROOT")) : nullptr;
    if (templateRoot == nullptr) {
        // A null templateScene makes the guard above return on later layouts, so the search is not
        // repeated each time. loaded stays true, and the item's own picture is still drawn.
        templateScene = nullptr;
        return;
    }
    templateScene->loadResources();
    copyTemplate();
}

bool HoPlusInventoryItem::templateDisabled() const
{
    return disableTemplate.isNumber() && disableTemplate.number != 0.0f;
}

void HoPlusInventoryItem::releasePictures()
{
    Strova* engine = content != nullptr ? content->engine() : nullptr;
    if (engine != nullptr) {
        for (HoTexture* picture : statePictures)
            engine->resources().release(picture);
        // With states, image is only another pointer to an entry released in the loop above;
        // releasing it here as well would give back one hold too many.
        if (states.empty())
            engine->resources().release(image);
    }
    statePictures.clear();
    if (states.empty())
        image = nullptr;
}

void HoPlusInventoryItem::releaseResources()
{
    if (!dropHold())
        return;
    releasePictures();
    // Before the template scene lets its pictures go.
    for (HoFigure** figure : {&templateBack, &frontInactive, &frontActive})
        HoFigure::retire(*figure, destroying_ ? nullptr : content);
    // The template scene is shared by the plus items: with two of them picked it stays loaded, and
    // only a count of exactly 1 unloads it. During destruction the count stays 0, so neither the
    // item list nor the template scene is touched.
    int pickedPlusItems = 0;
    if (content != nullptr && !destroying_) {
        for (HoInventoryItem* item : content->items())
            pickedPlusItems += item->kind == kKindPlus && item->isPicked() ? 1 : 0;
    }
    // Only a load taken on the template's elements as they are now: a
    // `goto_clean` of the template scene took the root with the elements.
    if (pickedPlusItems == 1 && templateScene != nullptr && templateRoot != nullptr)
        templateScene->unloadResources();
    if (itemScene != nullptr)
        itemScene->unloadResources();
    loaded = false;
}

void HoPlusInventoryItem::updateInBar()
{
    if (isUsed())
        return;
    hoverPointer.setNumber(isNumberOne(&disableScene) ? 4.0f : 1.0f);
    if (itemScene != nullptr && itemScene->script != nullptr) {
        // Set again on every layout, so a script that has replaced the scene's earlier one gets
        // the item too, and before always_check can run further down.
        HoScriptVariable* self = itemScene->script->getVariable(internName("#this_item"));
        if (self != nullptr && self->value != nullptr)
            self->value->setInventoryItem(this);
    }
    // Has to come before the figures are ticked, since figures copied from elements that are gone
    // must be retired first.
    reloadGoneTemplate();
    HoInventoryItem::updateInBar();
    // getProperty hands out this very slot, so a value written through it lasts only until the
    // next layout.
    isPlusValue.setNumber(1.0f);
    ++layoutCounter;
    if (!templateDisabled()) {
        // An emitter's hook (`e_emit_started`) may use this item, which lets
        // its figures go: each slot is read again, and nothing more of the
        // bar's step is done for an item that left it.
        for (HoFigure* HoPlusInventoryItem::*slot :
             {&HoPlusInventoryItem::templateBack, &HoPlusInventoryItem::frontInactive,
              &HoPlusInventoryItem::frontActive}) {
            if (HoFigure* figure = this->*slot)
                figure->tick();
            if (isUsed())
                return;
        }
    }
    if (!statePictures.empty()) {
        float wanted = stateValue.isNumber() ? stateValue.number : 0.0f;
        // The value is cut toward zero and clamped while still a double, because converting an
        // out-of-range number to int is undefined. With three pictures 1.9 gives 1, -2 gives 0 and
        // 7 gives 2; infinity, NaN and values that are not numbers give 0.
        double truncated = std::isfinite(wanted) ? std::trunc(static_cast<double>(wanted)) : 0.0;
        int last = static_cast<int>(statePictures.size()) - 1;
        currentState = static_cast<int>(std::clamp(truncated, 0.0, static_cast<double>(last)));
        image = statePictures[static_cast<size_t>(currentState)];
    }
    // The counter is raised before this test, so the first poll comes on the tenth counted layout,
    // not the first.
    if (layoutCounter % kCheckEveryLayouts != 0)
        return;
    // The function went with its scene's script (a `goto_clean`, a lazy
    // unload): the scene's script now has one of that name.
    if (checkFunction == nullptr && itemScene != nullptr && itemScene->script != nullptr)
        checkFunction = itemScene->script->getFunction(internName("always_check"));
    // A function made only by name has no body and is not called. The call is the last step, so
    // nothing here still works on the item if the script uses it up.
    if (checkFunction != nullptr && hasBody(checkFunction))
        checkFunction->call(true, nullptr);
}

// After a release an item with states keeps its old image pointer, so loaded, not image, tells
// whether there is a picture to show.
HoTexture* HoPlusInventoryItem::statePicture() const { return loaded ? image : nullptr; }

void HoPlusInventoryItem::render(float upscaleSize)
{
    if (!loaded)
        return;
    // With upscale 0.5 and upscaleSize 0.2 the frame is drawn at 1.1; the front and back pieces
    // share this scale and alpha so that they stay together.
    const float scale = 1.0f + upscale * upscaleSize;
    const float drawAlpha = appearFactor * alpha * bandAlpha();
    if (!templateDisabled())
        drawFrameFigure(templateBack, scale, drawAlpha);
    // Sends out the back pieces before the base item draws the picture, which keeps them beneath
    // it.
    if (content != nullptr && content->engine() != nullptr)
        content->engine()->flushBatch();
    HoInventoryItem::render(upscaleSize);
    if (!templateDisabled()) {
        const bool active = markActive.isNumber() && markActive.number != 0.0f;
        drawFrameFigure(active ? frontActive : frontInactive, scale, drawAlpha);
    }
}

void HoPlusInventoryItem::click()
{
    if (content == nullptr)
        return;
    // The hand is emptied before the script runs, so on_click_item already finds it empty, and
    // whatever that function sets is in place when the scene opens.
    content->setHandItem(nullptr);
    if (HoScriptFunction* onClick = sceneFunction(itemScene, "on_click_item"))
        onClick->call(true, nullptr);
    content->openScene(itemScene, nullptr, false);
}

void HoPlusInventoryItem::collectTextures(EArray<const char*>& names)
{
    if (states.empty()) {
        HoInventoryItem::collectTextures(names);
        return;
    }
    for (int state : states) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "_s%.2d", state);
        // Equal paths share one interned pointer, so a number listed twice in states adds its name
        // only once.
        const char* interned = internName(picturePath(name, suffix).c_str());
        if (!names.contains(interned))
            names.add(interned);
    }
}

bool HoPlusInventoryItem::serializeBinary(HoSaveStream& stream)
{
    if (stream.version >= kFirstVersionWithPlusValues) {
        // The order of these four values is the stream's layout, ahead of the base item's data;
        // changing it would misread existing saves. The first failure stops before the base item
        // is reached.
        for (EValue* value : {&stateValue, &markActive, &disableScene, &disableTemplate}) {
            if (!stream.serializeValue(*value))
                return false;
        }
    }
    return HoInventoryItem::serializeBinary(stream);
}

bool HoPlusInventoryItem::serializeXml(HoXmlArchive& archive)
{
    // The XML values go by name and have no version test, so these strings must stay as they are
    // for saved files to be matched.
    archive.serializeValue("_State", stateValue);
    archive.serializeValue("_MarkActive", markActive);
    archive.serializeValue("_IsDisabledScene", disableScene);
    archive.serializeValue("_IsDisabledTemplate", disableTemplate);
    return HoInventoryItem::serializeXml(archive);
}
