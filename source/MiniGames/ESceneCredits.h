// ESceneCredits: the credits roll, made when the templates list names
// "ESceneCredits" for a scene.
//
// The lines come from "credits.xml" in the scene's folder, a small subset of
// the SpreadsheetML format: each row is one line, the cell's style decides
// whether it takes the title look (bold) and whether it stays centred, and a
// long run of names of one non-centred style is set in rows of three
// (centre, left, right). At most 50 text elements are made; they rise every
// tick and one that has left the top takes the next line below the last.
//
// Scripts tune the roll through "#e_speed", "#e_paused",
// "#e_vertical_offset", "#e_horizontal_offset", "#e_top_limit",
// "#e_bottom_limit", "#e_end_border" and "#e_split_num", and hear of lines
// ("e_on_text_set", "e_on_text_enter", "e_on_text_leave") and of the end
// ("e_on_end_credits", once per entry into the scene).
#pragma once

#include "Core/HoKept.h"
#include "Core/HoLiveObjects.h"
#include "SceneObjects/HoScene.h"

#include <cstdint>
#include <string>
#include <vector>

class ESceneGroup;
class HoRenderable;
class HoScriptFunction;

struct CreditsStyle {
    const char* id = nullptr;  // interned
    bool bold = false;
    bool centred = false;
};

struct CreditsEnty {
    const char* text = nullptr;  // interned; null for a row without a cell
    int32_t column = 0;          // -1 left, 0 centre, 1 right
    int32_t row = 0;             // sheet row, from 1
    uint8_t bold = 0;
    const char* style = nullptr;  // interned, "Default" when the cell names none
};

class ESceneCredits : public HoScene {
public:
    static constexpr int kMaxLineElements = 50;
    // The highest row a sheet may use (the format's own limit): a larger
    // "ss:Index" would otherwise add millions of empty lines.
    static constexpr int kMaxSheetRows = 65536;

    explicit ESceneCredits(HoContent* owningContent) : HoScene(owningContent) { liveobjects::madeWhole(this); }
    ~ESceneCredits() override;

    void tick() override;
    void loadLayout() override;
    void setup() override;
    void onContentStartup() override;
    bool update() override;
    void onEnter() override;
    void onLeave() override;
    // Forgets the line elements and bindings with the layout they belong to;
    // the next start-up makes them again.
    void clear() override;
    void dropGameState() override;

    // Draws one group of the scene with the camera applied (target: the
    // picture drawn into, null for the screen).
    virtual void drawGroup(HoRenderable* target, ESceneGroup* group);

    // Reads "credits.xml" of the scene's folder into the entries (afresh);
    // false when it cannot be read or parsed.
    bool readCredits();
    // Parses a sheet's bytes into entries and styles and works out the
    // columns; false when the text is not well-formed XML (path names it in
    // the message).
    static bool parseSheet(const char* path, const char* data, size_t size, int splitNumber,
                           std::vector<CreditsEnty>& entries, std::vector<CreditsStyle>& styles);
    // Sets the column and bold look of each entry from the styles.
    static void assignColumns(std::vector<CreditsEnty>& entries, const std::vector<CreditsStyle>& styles,
                              int splitNumber);

    const std::vector<CreditsEnty>& entries() const { return entries_; }
    int lineElementCount() const { return elementCount_; }
    ESceneElement* lineElement(int i) const { return i >= 0 && i < elementCount_ ? lines_[i] : nullptr; }
    bool lineVisible(int i) const { return i >= 0 && i < elementCount_ && visible_[i]; }
    bool started() const { return started_; }

private:
    void placeLine(int i);
    void fireTextEvent(HoScriptFunction* function, ESceneElement* element);
    EValue* variableValue(const char* variableName);
    float readLimit(const char* variableName, float fallback);

    std::vector<CreditsEnty> entries_;
    ESceneElement* lines_[kMaxLineElements] = {};
    bool visible_[kMaxLineElements] = {};
    HoKept<ESceneElement> target_;
    HoKept<ESceneElement> titleTemplate_;
    HoKept<ESceneElement> textTemplate_;
    HoKept<HoScriptFunction> endFunction_;  // null once called, until the next entry
    HoKept<HoScriptFunction> enterFunction_;
    HoKept<HoScriptFunction> leaveFunction_;
    HoKept<HoScriptFunction> setFunction_;
    HoKept<EValue> speed_;
    HoKept<EValue> paused_;
    HoKept<EValue> verticalOffset_;
    HoKept<EValue> horizontalOffset_;
    float topLimit_ = 0.0f;
    float bottomLimit_ = 0.0f;
    float endBorder_ = -10.0f;
    int32_t nextEntry_ = 0;
    int32_t lastElement_ = 0;
    int32_t elementCount_ = kMaxLineElements;
    bool setUp_ = false;
    bool started_ = false;        // the line elements are made
    std::vector<int> heldFonts_;  // font ids acquired at start-up, given back at destruction
};
