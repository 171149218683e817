// HoTextInput: the one-line text-entry field of an element named
// "KUIEdit_..." (a profile name, for instance).
//
// The window's character and key events reach the focused field of the
// active scene (handleEvent); the field keeps its text and caret, measures
// them with the element's font, and reports edits to the scene's script in
// its next tick (update): "#<element name>" holds the text, "text_changed"
// gets the new text, the old one and the change, "text_validated" runs after
// Return. Two edits within one tick make one call. The field draws itself
// with the element (draw), its caret blinking 50 ticks of every 101.
//
// The text holds at most 254 bytes, in the font's default encoding.
#pragma once

#include <cstdint>
#include <string>

class ESceneElement;
class KTrueText;
struct KEvent;

class HoTextInput {
public:
    static constexpr int kMaxTextBytes = 254;
    // Where a field finds the font of an id; the engine's fonts unless
    // replaced (tests bring their own).
    static KTrueText* (*fontResolver)(int fontId);

    HoTextInput(int characterLimit, bool lettersAndDigitsOnly)
        : limit(characterLimit), lettersAndDigits(lettersAndDigitsOnly)
    {
    }
    virtual ~HoTextInput() = default;

    // The field rectangle (the element's world rectangle, unturned), font,
    // colour, spacing and centring, from the element.
    void layoutFromElement();
    // Once a tick: layout, the hover light while focused, the caret's blink,
    // and the script calls for what changed.
    void update();
    // A window event for the focused field; always handled.
    bool handleEvent(const KEvent& event);
    // Replaces the text (cut to whole characters within 254 bytes); the
    // caret goes to its end. No limit, no change reported.
    void setText(const std::string& newText);
    // With the letters-and-digits filter: c for CR, 0-9, A-Z and a-z, else 0.
    uint32_t filterChar(uint32_t c) const;
    // Draws the text and, while focused, the caret, at the scene's alpha.
    void draw(float alpha);
    // Takes the focus: the caret shows at once.
    void focus()
    {
        focused = true;
        blinkCounter = 1;
    }

    ESceneElement* element = nullptr;
    bool shown = true;
    std::string text;
    bool focused = false;   // has the focus: takes keys, shows the caret
    int length = 0;         // characters
    int limit;              // characters typing may reach
    float textWidth = 0.0f;
    int caret = 0;          // character index, 0..length
    int blinkCounter = 1;   // 0..100
    bool lettersAndDigits;
    bool changed = false;
    bool validated = false;
    float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
    int fontId = 0;
    float colour[3] = {1.0f, 1.0f, 1.0f};
    float spacing = 0.0f;
    bool centred = false;

private:
    KTrueText* font() const;
    void measure(KTrueText* textFont);
    void type(KTrueText* textFont, uint32_t codePoint);
    void reportChange();
    float margin() const;
    static void drawCaret(int kind, float x1, float y1, float x2, float y2, void* self);
};
