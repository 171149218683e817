// HoPlusInventoryItem: an inventory item with a scene of its own (a close-up
// in the inventory scene folder) that a click in the bar opens over the
// current scene. It shows one of several state pictures ("NAME_s01.png",
// ...) chosen by its `state` value, and its scene's script sees it as
// `#this_item` and is polled through `always_check` every tenth layout.
//
// The pictures are held only while the system scene `inventory_plus` with
// its `ROOT` element exists (the template the item is drawn in); without it
// the item never counts as loaded and draws nothing, and it gives up after
// the first try rather than looking again every layout.
#pragma once

#include "Gameplay/HoInventoryItem.h"

#include <vector>

class HoScene;
class HoScriptFunction;

class HoPlusInventoryItem : public HoInventoryItem {
public:
    // name may end in a state suffix ("_s01"): the item is named by its base
    // name and finds the content's scene of that name.
    HoPlusInventoryItem(HoContent* owningContent, const char* itemName);
    ~HoPlusInventoryItem() override;

    void resolveImages() override;
    void acquireResources() override;
    void releaseResources() override;
    void updateInBar() override;
    void render(float upscaleSize) override;
    EValue* getProperty(const char* propertyName) override;
    bool serializeBinary(HoSaveStream& stream) override;
    bool serializeXml(HoXmlArchive& archive) override;
    void collectTextures(EArray<const char*>& names) override;

    // Empties the hand, calls the scene's `on_click_item` and opens (or, when
    // open, closes) the item's scene.
    void click();
    // The state picture shown, or null.
    HoTexture* statePicture() const;

    HoScene* itemScene = nullptr;
    HoScene* templateScene = nullptr;
    HoKept<ESceneElement> templateRoot;
    uint32_t layoutCounter = 0;
    HoKept<HoScriptFunction> checkFunction;
    std::vector<int> states;                 // NN of each list line, in order
    std::vector<HoTexture*> statePictures;   // the pictures found, in state order
    int currentState = 0;
    // The template was looked for and is missing: not looked for again.
    bool templateMissing = false;
    // Copies of the template's groups `back` (behind the picture),
    // `front_active` and `front_inactive` (over it, by `mark_active`),
    // owned, while loaded; null for a group the template lacks.
    HoFigure* templateBack = nullptr;
    HoFigure* frontActive = nullptr;
    HoFigure* frontInactive = nullptr;

private:
    // Copies the template's groups from templateRoot.
    void copyTemplate();
    // Drops the figures of a template whose elements went and loads it again.
    void reloadGoneTemplate();
    // Lets go of the pictures acquireResources held.
    void releasePictures();
    // `disable_template` is a number other than 0.
    bool templateDisabled() const;
    bool destroying_ = false;
};
