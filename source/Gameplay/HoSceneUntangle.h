// HoSceneUntangle: the untangle puzzle, made for the scenes named
// "mg_untangle" or "zz_untangle". Pins (the elements named "untangle_pin_...",
// dragged by the player as ordinary elements) are joined by strings that the
// scripts make (`new_untangle_string`, `clear_untangle_strings`). Every tick
// the scene marks the strings that cross another or meet one at a pin at too
// sharp an angle; once none is left it calls the script function
// "on_untangle_game_over" and stops checking. Strings are drawn as figures of
// the templates "untangle_string" and "untangle_string_tangled", stamped
// along the string or stretched over it, at the depth of the first template.
//
// Settings (scene variables): "#UNTANGLE_LOW_ANGLE" (degrees, default 10),
// "#UNTANGLE_KEEP_STRINGS" and "#UNTANGLE_STRETCH_STRINGS" (on when 1), read
// after the layout; "#UNTANGLE_BLOCK_CHECK" (1 holds the report back), read
// every tick. Both save forms keep the strings by their pins' names.
//
// The strings' figures are made from elements of the scene's layout, so they
// are deleted before that layout goes: at a new layout, at
// `clear_untangle_strings`, when the scene is cleared and when it is
// destroyed. A pin may be another scene's element: a string whose pin went
// is deleted at the next tick (and never drawn meanwhile).
#pragma once

#include "Core/EArray.h"
#include "Core/HoKept.h"
#include "SceneObjects/HoScene.h"

class ESceneElement;
class ESceneGroup;
class HoFigure;
class HoSaveStream;
class HoXmlArchive;

class HoSceneUntangle : public HoScene {
public:
    // A string between two pins with a figure of each look.
    struct UntangleString {
        // Without templates (null) no figures are made. With stretch, both
        // templates' pivot x becomes 1, so the stretched image ends at it.
        UntangleString(ESceneElement* start, ESceneElement* end, ESceneElement* normalTemplate,
                       ESceneElement* tangledTemplate, HoScene* scene, bool stretch);
        ~UntangleString();
        UntangleString(const UntangleString&) = delete;
        UntangleString& operator=(const UntangleString&) = delete;

        // Whether the two strings, each shortened by 1 unit at both ends,
        // cross; collinear strings count as crossing.
        bool intersect(const UntangleString& other) const;
        // The angle (degrees) at the pin the strings share, 1000 when they
        // share none; degenerate is set when a side is of length 0.
        float sharedPinAngle(const UntangleString& other, bool& degenerate) const;

        HoKept<ESceneElement> start;
        HoKept<ESceneElement> end;
        HoScene* scene = nullptr;
        HoFigure* normalFigure = nullptr;   // owned
        HoFigure* tangledFigure = nullptr;  // owned
        bool tangled = false;
        bool stretch = false;
        bool toldTooLong = false;  // reported once as too long to stamp
    };

    explicit HoSceneUntangle(HoContent* owningContent);
    ~HoSceneUntangle() override;

    void tick() override;
    // Deletes the strings while their templates still exist.
    void clear() override;
    // Deletes strings left from a layout before, collects the pins (a scene
    // without any is reported and stays inactive) and reads the settings.
    void afterLayout() override;
    void draw(float alpha, ESceneGroup* group, bool withCamera) override;
    bool serializeBinary(HoSaveStream& stream) override;
    bool serializeXml(HoXmlArchive& archive) override;

    // Draws the strings between their pins (while active, or always with
    // keep strings); element drawing calls it at the strings' depth.
    void renderStrings();

    // Adds a string between two pins; without both templates in the scene
    // it reports so and adds nothing.
    void newString(ESceneElement* start, ESceneElement* end);
    // Deletes every string with its figures.
    void clearStrings();
    // Empties the pin list (its storage freed).
    void clearPins() { pins.clear(); }
    // Whether two strings tangle: they cross, or meet at a shared pin at
    // less than low angle degrees (or with a side of length 0).
    static bool stringsTangle(const UntangleString& a, const UntangleString& b, float lowAngle);

    float stringDepth = 0.0f;  // the z of "untangle_string" when the last string was made
    bool active = false;       // pins were found and the puzzle is not solved yet
    bool keepStrings = false;
    bool stretchStrings = false;
    EArray<HoKept<ESceneElement>> pins;
    EArray<UntangleString*> strings;  // owned
    float lowAngle = 10.0f;
};
