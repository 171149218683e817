// HoSceneIho: an interactive hidden-object scene, made for the scenes
// named "iho" or "iho_...". Its items, their bar and the tasks it gives the
// item elements of its child scenes come with the interactive hidden-object
// game; until then it behaves as a plain scene.
#pragma once

#include "SceneObjects/HoScene.h"

class HoInventoryItem;
class HoSaveStream;
class HoXmlArchive;

class HoSceneIho : public HoScene {
public:
    explicit HoSceneIho(HoContent* owningContent) : HoScene(owningContent) {}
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
    void renderInventory() override;

    // Binds the item elements of child, a scene whose parent this is, to
    // the item tasks; called by the child's setup.
    virtual void generateItemTasks(HoScene*) {}
    // The per-tick preparation that runs once after the scripts are
    // initialised.
    virtual void prepareItems() {}
};
