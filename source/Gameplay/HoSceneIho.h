// HoSceneIho: an interactive hidden-object scene, made for the scenes named
// "iho" or "iho_...". It has its own item bar in place of the inventory
// bar: one HoInventoryIhoItem per silhouette element ("sil_<name>"). The
// objects hidden in the scene and its zoom zones ("iho_<name>", optionally
// with "_" and two digits) are the pieces of those items; each element gets
// the generated script task "iho_<name>" (which includes the game's common
// "task_iho_inventory"). A collected item is taken from the bar and used on
// the scene; used items shrink out of the bar, which re-centres; once every
// item is used the scene calls "iho_finished".
#pragma once

#include "Core/EArray.h"
#include "Core/HoKept.h"
#include "SceneObjects/HoScene.h"
#include "Script/EValue.h"

class HoInventoryIhoItem;
class HoInventoryItem;
class HoSaveStream;
class HoScriptFunction;
class HoXmlArchive;

class HoSceneIho : public HoScene {
public:
    explicit HoSceneIho(HoContent* owningContent);
    ~HoSceneIho() override;

    void clear() override;
    void setup() override;
    void preTick() override;
    void loadResources() override;
    void unloadResources() override;
    void markItemTargets() override;
    HoInventoryItem* findInventoryItem(const char* itemName) override;
    bool serializeBinary(HoSaveStream& stream) override;
    bool serializeXml(HoXmlArchive& archive) override;
    // Draws every item of the bar.
    void renderInventory() override;

    // Binds the "iho_" elements of scene (this one or a zoom zone of it) to
    // the items as pieces, and gives each item one task per scene.
    virtual void generateItemTasks(HoScene* scene);
    // The per-tick preparation that runs once after the scripts are
    // initialised.
    virtual void prepareItems() {}
    // Per tick while this is the main scene: lays the bar out.
    void updateBar();
    // Items by their index, the unused ones numbered 0, 1, 2, ...
    void sortItems();

    float configFloat(const char* key, float fallback) const;
    // The configuration text of key, or null when it is not set.
    const char* configText(const char* key) const;

    EArray<HoInventoryIhoItem*> items{10};  // owned
    EValue scrollValue;
    float barX = 0.0f;
    float barY = 0.0f;
    float barWidth = 0.0f;
    float barHeight = 0.0f;
    float slotWidth = 0.0f;
    float slotHeight = 0.0f;
    float slotMargin = 0.0f;
    int visibleItems = 0;
    int shownItems = 0;
    float scrollStep = 1.0f;
    float barOffset = 0.0f;
    float scrollRemaining = 0.0f;
    int tickCounter = 0;
    bool finished = false;
    bool spreadPending = false;
    HoKept<HoScriptFunction> onFinished;
    HoKept<EValue> blockInputValue;
    HoKept<ESceneElement> barBackground;

private:
    // Binds the "iho_" elements of scene to the items as pieces (a piece
    // bound before takes its new element) and, with makeTasks, gives each
    // item one task in the scene's script unless it has one.
    void bindItemPieces(HoScene* scene, bool makeTasks);
    // The bar's background element: the scene's own, else the hud's.
    void findBarBackground();
    // Bar geometry from the background element; false without one.
    bool takeBarGeometry();
    // The items go: every holder lets go of them, and they wait in the
    // content's limbo (a walk of the bar may hold them).
    void deleteItems();
    // Counts the times the items went: a walk that runs scripts stops when
    // its list went under it.
    unsigned itemsGeneration_ = 0;
};
