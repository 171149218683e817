// HoSceneHo: a hidden-object scene, made for the scenes named "ho",
// "ho_...", "mho" or "mho_...". Its item list, search and found animations
// come with the hidden-object game; until then it behaves as a plain scene.
#pragma once

#include "SceneObjects/HoScene.h"

class HoSaveStream;
class HoXmlArchive;

class HoSceneHo : public HoScene {
public:
    explicit HoSceneHo(HoContent* owningContent) : HoScene(owningContent) {}
    ~HoSceneHo() override;

    void tick() override;
    EValue* getProperty(const char* propertyName) override;
    void clear() override;
    void setup() override;
    void onContentStartup() override;
    bool serializeBinary(HoSaveStream& stream) override;
    bool serializeXml(HoXmlArchive& archive) override;

    // Draws the list of objects to find on the HUD.
    virtual void renderItemList() {}
    // The number of objects still to find (a mahjong board in front of the
    // scene makes one special pair for each).
    virtual int countItemsToFind() { return 0; }
    // Finds the next object still to find, as if it were clicked.
    virtual void findRandomItem() {}
};
