// HoSceneUntangle: the untangle puzzle, made for the scenes named
// "mg_untangle" or "zz_untangle". It keeps its pins (the elements named
// "untangle_pin_...") and the strings scripts stretch between them; the
// strings' figures, their crossing rules and the puzzle's play come with the
// puzzle itself.
#pragma once

#include "Core/EArray.h"
#include "SceneObjects/HoScene.h"

class ESceneElement;
class ESceneGroup;
class HoSaveStream;
class HoXmlArchive;

class HoSceneUntangle : public HoScene {
public:
    // A string between two pins, drawn with the scene's two templates.
    struct String {
        ESceneElement* first = nullptr;
        ESceneElement* second = nullptr;
        ESceneElement* normalTemplate = nullptr;   // "untangle_string"
        ESceneElement* tangledTemplate = nullptr;  // "untangle_string_tangled"
    };

    explicit HoSceneUntangle(HoContent* owningContent) : HoScene(owningContent) {}
    ~HoSceneUntangle() override;

    void tick() override;
    // Empties the strings, collects the pins again (reporting a scene
    // without any) and reads the three "#UNTANGLE_..." settings.
    void afterLayout() override;
    void draw(float alpha, ESceneGroup* group, bool withCamera) override;
    bool serializeBinary(HoSaveStream& stream) override;
    bool serializeXml(HoXmlArchive& archive) override;

    // Draws the strings between their pins; element drawing calls it at the
    // strings' depth.
    virtual void renderStrings(HoScene*) {}

    // Adds a string between two pins; without both templates in the scene
    // it reports so and adds nothing.
    void newString(ESceneElement* first, ESceneElement* second);
    // Deletes every string.
    void clearStrings();
    // Empties the pin list (its storage freed).
    void clearPins() { pins.clear(); }

    EArray<ESceneElement*> pins;
    EArray<String*> strings;  // owned
    float stringDepth = 0.0f;  // the normal template's z
    float lowAngle = 0.0f;
    float keepStrings = 0.0f;
    float stretchStrings = 0.0f;
};
