// Text-entry fields with injected window events: what the letters-and-digits
// filter lets in, what text_changed and text_validated hear and when, the
// character limit, long texts, and the focus and caret a click gives.
#include "ContentWorld.h"

#include "Kit/Base/KSystem.h"
#include "Kit/KEvent.h"
#include "Kit/KTrueText.h"
#include "SceneObjects/HoTextInput.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A font of 5-unit glyphs for ASCII from the blank up and for é.
KTrueText* testFont(int)
{
    // Built on the first call and shared by all later ones. The int argument is ignored, so
    // whatever is asked for, the same cells of 5 come back and caret positions can be worked out
    // by hand.
    static KTrueText* font = [] {
        auto* made = new KTrueText();  // lives as long as the tests
        std::vector<KGlyph> glyphs;
        for (uint32_t code = 32; code < 127; ++code)
            glyphs.push_back({int(code), 0, 0, 3, 7, 5, 0, 0, 0});
        glyphs.push_back({0xE9, 0, 0, 3, 7, 5, 0, 0, 0});
        made->setGlyphs(glyphs);
        made->setDefaultEncoding(1);
        return made;
    }();
    return font;
}

// A loaded room with one focused text field, whose script copies what it hears into variables.
// Events only reach the field through handleEvent; the script's functions run when a test calls
// update, so a test decides where each tick ends.
class FieldWorld : public ContentWorld {
public:
    FieldWorld()
    {
        // Set before the scenes load, so that a font asked for during loading already comes from
        // the test. The resolver is static and shared by all fields, hence its return to the old
        // value in the destructor.
        HoTextInput::fontResolver = testFont;
        addGlobal();
        room = add("room");
        files(room, "O KUIEdit_name\n",
              "fun text_changed %new %old %change {\n add #calls 1\n set #new %new\n set #old %old\n"
              " set #change %change\n}\n"
              "fun text_validated {\n add #validated 1\n}\n");
        content.globalScene()->load();
        room->load();
        element = room->findElement("KUIEdit_name");
        field = element->textInput;
        field->focus();
    }
    ~FieldWorld() { HoTextInput::fontResolver = saved; }

    void type(uint32_t character)
    {
        KEvent event;
        event.type = K_EVENT_CHARACTER;
        event.character = character;
        // The field must report the character as handled even when the filter or the limit drops
        // it; key makes no such demand.
        EXPECT_TRUE(field->handleEvent(event));
    }
    void key(int code)
    {
        KEvent event;
        event.type = K_EVENT_KEY_DOWN;
        event.keyCode = code;
        field->handleEvent(event);
    }
    EValue& variable(const char* name) { return *room->script->getVariable(name)->value; }
    std::string text(const char* name)
    {
        const char* value = variable(name).isText() ? variable(name).getText() : nullptr;
        return value != nullptr ? value : "<none>";
    }
    // -1 stands for no number, which for the counters means that the function was never called:
    // the first call's add makes them 1.
    float number(const char* name) { return variable(name).numberOr(-1.0f); }

    // Member initializers run before the constructor's body, so this keeps the old resolver before
    // testFont replaces it.
    KTrueText* (*saved)(int) = HoTextInput::fontResolver;
    HoScene* room = nullptr;
    ESceneElement* element = nullptr;
    HoTextInput* field = nullptr;
};

} // namespace

TEST(HoTextInput, TheFilterLetsLettersAndDigitsIn)
{
    struct Case {
        uint32_t character;
        // The accented letter is refused although the font has a glyph for it, so the filter and
        // not the font decides. Of the two line-end codes only 13 validates; 10 does nothing.
        const char* text;
    } cases[] = {{'a', "a"}, {'Z', "Z"}, {'5', "5"}, {' ', ""}, {'-', ""}, {0xE9, ""}, {10, ""}, {13, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.character);
        FieldWorld world;
        // The log is shared by the whole program; without this the line from an earlier case could
        // be found again.
        KSystem::clearLog();
        world.type(c.character);
        EXPECT_EQ(world.field->text, c.text);
        EXPECT_EQ(world.field->changed, c.text[0] != '\0');
        EXPECT_EQ(world.field->validated, c.character == 13);
        EXPECT_EQ(KSystem::logText().find("RETURN KEY") != std::string::npos, c.character == 13);
        // Typing only raises the changed and validated flags; the script hears of them here.
        world.field->update();
        EXPECT_EQ(world.number("#validated"), c.character == 13 ? 1.0f : -1.0f);
    }
}

TEST(HoTextInput, TextChangedHearsNewOldAndTheChangeOncePerTick)
{
    FieldWorld world;
    world.type('a');
    world.field->update();
    world.type('b');
    world.field->update();
    EXPECT_EQ(world.text("#new"), "ab");
    EXPECT_EQ(world.text("#old"), "a");
    EXPECT_EQ(world.text("#change"), "b");
    EXPECT_EQ(world.text("#KUIEdit_name"), "ab");

    world.key(K_KEY_BACKSPACE);
    world.field->update();
    EXPECT_EQ(world.text("#new"), "a");
    EXPECT_EQ(world.text("#old"), "ab");
    EXPECT_EQ(world.number("#change"), -1.0f);
    EXPECT_EQ(world.number("#calls"), 3.0f);

    // From "a" to "acd", then the caret steps left of the d and the c goes, leaving "ad". The old
    // text is the one of the last update, so the script never hears of "acd".
    world.type('c');
    world.type('d');
    world.key(K_KEY_LEFT);
    world.key(K_KEY_BACKSPACE);  // takes the c
    world.field->update();
    EXPECT_EQ(world.number("#calls"), 4.0f) << "two edits in one tick, one call";
    EXPECT_EQ(world.text("#old"), "a");
    EXPECT_EQ(world.text("#new"), "ad");
    EXPECT_EQ(world.text("#change"), "d");

    // The caret moves from 1 to 2, the end of "ad". Old and new text are then equal and the change
    // is an empty text.
    world.key(K_KEY_RIGHT);
    world.key(K_KEY_DELETE);  // at the end: nothing goes, yet it reports
    world.field->update();
    EXPECT_EQ(world.number("#calls"), 5.0f);
    EXPECT_EQ(world.text("#old"), "ad");
    EXPECT_EQ(world.text("#change"), "");
}

TEST(HoTextInput, LimitsAndLongTexts)
{
    FieldWorld world;
    for (int i = 0; i < 13; ++i)
        world.type('x');
    EXPECT_EQ(world.field->text, std::string(12, 'x')) << "the thirteenth is ignored";
    EXPECT_EQ(world.field->caret, 12);

    // 200 two-byte characters: the longest whole-character beginning that
    // fits in 254 bytes.
    std::string accents;
    for (int i = 0; i < 200; ++i)
        accents += "\xc3\xa9";
    // setText is bound neither by the letters-and-digits filter nor by the limit of 12 that typing
    // meets. Size counts bytes while length and caret count characters: 254 / 2 = 127.
    world.field->setText(accents);
    EXPECT_EQ(world.field->text.size(), 254u);
    EXPECT_EQ(world.field->length, 127);
    EXPECT_EQ(world.field->caret, 127);
    world.field->setText("a" + accents);
    // One byte for the a and 126 pairs make 253; another pair would need 255.
    EXPECT_EQ(world.field->text.size(), 253u) << "no half character at the end";
}

TEST(HoTextInput, APressFocusesTheFieldAndPlacesTheCaret)
{
    FieldWorld world;
    // The constructor has already focused the field, so this is undone to see the press do it.
    world.field->focused = false;
    world.field->blinkCounter = 70;
    world.field->setText("abcd");
    world.element->transform.absX.setNumber(100.0f);
    world.element->transform.absY.setNumber(50.0f);
    world.element->transform.w.setNumber(200.0f);
    world.element->transform.h.setNumber(40.0f);
    // Called after the element's rectangle is set, since the field takes its layout from it.
    world.field->layoutFromElement();

    world.content.pointer().hoveredElement = world.element;
    world.element->update();
    EXPECT_FALSE(world.field->focused) << "hovered alone";
    world.content.pointer().pressedElement = world.element;
    world.element->update();
    EXPECT_TRUE(world.field->focused);
    EXPECT_EQ(world.field->blinkCounter, 1) << "the caret shows at once";

    // Characters from the margin (text_offset_x, 7 here) in cells of 5:
    // x 19 is in the third character's left half.
    world.element->textOffsetX.setNumber(7.0f);
    KEvent press;
    press.type = K_EVENT_MOUSE_BUTTON;
    press.pressed = true;
    // Measured from the field's own left edge, not the scene's, where the element starts at 100.
    // The third cell runs from 7 + 2 * 5 = 17 to 22 with its middle at 19.5, so 19 puts the caret
    // before that character, at 2.
    press.x = 19;
    press.y = 40;
    world.field->handleEvent(press);
    EXPECT_EQ(world.field->caret, 2);
    // The text ends at 7 + 4 * 5 = 27; a press anywhere beyond it puts the caret after the last
    // character.
    press.x = 190;
    world.field->handleEvent(press);
    EXPECT_EQ(world.field->caret, 4);
}
