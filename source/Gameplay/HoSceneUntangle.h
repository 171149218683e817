// HoSceneUntangle: the untangle puzzle, made for the scenes named
// "mg_untangle" or "zz_untangle". Its pins, strings and their rules come
// with the puzzle; until then it behaves as a plain scene.
#pragma once

#include "SceneObjects/HoScene.h"

class ESceneGroup;
class HoSaveStream;
class HoXmlArchive;

class HoSceneUntangle : public HoScene {
public:
    explicit HoSceneUntangle(HoContent* owningContent) : HoScene(owningContent) {}
    ~HoSceneUntangle() override;

    void tick() override;
    void afterLayout() override;
    void draw(float alpha, ESceneGroup* group, bool withCamera) override;
    bool serializeBinary(HoSaveStream& stream) override;
    bool serializeXml(HoXmlArchive& archive) override;

    // Draws the strings between their pins; element drawing calls it at the
    // strings' depth.
    virtual void renderStrings(HoScene*) {}
};
