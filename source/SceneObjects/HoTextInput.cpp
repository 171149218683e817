/*
 * Runs an editable text field between window events and the scene's script. An event edits text
 * and caret at once, through a fixed buffer that KTextFace changes and that is copied back, and
 * then sets a flag; the script hears of it in the next update, outside the event. Character
 * positions and byte sizes are kept apart: caret, length and limit count characters, the buffer
 * counts bytes. Drawing and mouse hits use the rectangle, font and colours that the last layout
 * copied from the element, so layout has to run before them.
 */
#include "SceneObjects/HoTextInput.h"

#include "Core/HoNameTable.h"
#include "Core/HoScreenMetrics.h"
#include "Game/Strova.h"
#include "Gameplay/HoContent.h"
#include "Gameplay/HoContentGlobals.h"
#include "Kit/Base/KSystem.h"
#include "Kit/Base/KTextFace.h"
#include "Kit/KEvent.h"
#include "Kit/KGraphic.h"
#include "Kit/KTrueText.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/EVector2.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneCamera.h"
#include "Script/HoScriptCommandDescription.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptFunction.h"
#include "Script/HoScriptVariable.h"

#include <cstring>

namespace {

// The default font source. It gives null while there is no engine, so the methods that ask for a
// font check for null first.
KTrueText* engineFont(int fontId)
{
    Strova* engine = Strova::instance();
    return engine != nullptr ? engine->getFont(fontId) : nullptr;
}

// The first whole characters of text that fit in limit bytes (UTF-8).
std::string cutToWholeCharacters(const std::string& text, size_t limit)
{
    if (text.size() <= limit)
        return text;
    size_t end = limit;
    // Bytes of the form 10xxxxxx continue a character, so the cut moves back to a byte that starts
    // one. With a limit of 254 and a three-byte character at bytes 253 to 255, end goes from 254
    // to 253 and the whole character is dropped.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

int encodingOf(const KTrueText* font)
{
    // An encoding outside 0 to 5 is read as 0, so the KTextFace calls get a value in that range.
    int encoding = font->getDefaultEncoding();
    return encoding >= 0 && encoding <= 5 ? encoding : 0;
}

} // namespace

KTrueText* (*HoTextInput::fontResolver)(int fontId) = engineFont;

KTrueText* HoTextInput::font() const { return fontResolver != nullptr ? fontResolver(fontId) : nullptr; }

void HoTextInput::layoutFromElement()
{
    if (element == nullptr)
        return;
    const ESceneElementTransform& t = element->transform;
    float w = t.w.numberOr(0.0f);
    float h = t.h.numberOr(0.0f);
    // absX and absY are the rectangle's centre: absX 400 with width 200 gives left 300 and right
    // 500.
    left = t.absX.numberOr(0.0f) - w / 2.0f;
    right = left + w;
    top = t.absY.numberOr(0.0f) - h / 2.0f;
    bottom = top + h;
    fontId = element->fontId;
    colour[0] = element->textColorR.numberOr(1.0f);
    colour[1] = element->textColorG.numberOr(1.0f);
    colour[2] = element->textColorB.numberOr(1.0f);
    spacing = element->textSpacing;
    centred = element->textCentred;
}

void HoTextInput::measure(KTrueText* textFont)
{
    // Has to follow every edit of text: the caret is bounded by length, and centring uses
    // textWidth.
    length = KTextFace::getCharCount(text.c_str(), encodingOf(textFont));
    textWidth = textFont->getCharsWidth(text.c_str(), length, spacing, uiScale());
}

uint32_t HoTextInput::filterChar(uint32_t c) const
{
    if (!lettersAndDigits)
        return c;
    // CR is kept so that Return still validates a filtered field; a line feed becomes 0 and is
    // dropped by type.
    bool kept = c == 13 || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    return kept ? c : 0;
}

void HoTextInput::type(KTrueText* textFont, uint32_t c)
{
    // Of the control characters only the two line ends go on. A Backspace that arrives as a
    // character stops here; deleting is done by the key event.
    if (c != 10 && c != 13 && c < 32)
        return;
    if (c == 127 || (c >= 0xE000 && c <= 0xF8FF))
        return;
    // Checked before the filter, so a character the font cannot draw never enters the text. Line
    // ends are exempt, as they are not inserted.
    if (c >= 32 && !textFont->hasGlyph(c))
        return;
    c = filterChar(c);
    if (c == 0)
        return;
    // Return leaves the text alone and only sets a flag. It stands before the limit test, so a
    // full field can still be validated.
    if (c == 10 || c == 13) {
        KSystem::log("RETURN KEY");
        validated = true;
        return;
    }
    // The limit counts characters and binds typing alone. A longer text from setText stays, but
    // takes no more characters until it is shorter than the limit.
    if (length >= limit)
        return;
    // Zero-filled because the copy below brings no terminator with it.
    char buffer[KTextFace::kEditBufferSize] = {};
    std::memcpy(buffer, text.c_str(), std::min(text.size(), size_t(kMaxTextBytes)));
    if (!KTextFace::insertChar(buffer, caret, encodingOf(textFont), c))
        return;  // the field is full
    text = buffer;
    measure(textFont);
    // Moved only after the insertion succeeded; a refused character leaves text, caret and flag as
    // they were.
    ++caret;
    changed = true;
}

bool HoTextInput::handleEvent(const KEvent& event)
{
    // A hidden field, or one without a font, still reports the event as handled but changes
    // nothing.
    KTrueText* textFont = font();
    if (textFont == nullptr || !shown)
        return true;
    if (event.type == K_EVENT_CHARACTER) {
        type(textFont, event.character);
    } else if (event.type == K_EVENT_KEY_DOWN) {
        bool deleted = false;
        char buffer[KTextFace::kEditBufferSize] = {};
        std::memcpy(buffer, text.c_str(), std::min(text.size(), size_t(kMaxTextBytes)));
        switch (event.keyCode) {
        case K_KEY_LEFT:
            caret = std::max(caret - 1, 0);
            break;
        case K_KEY_RIGHT:
            caret = std::min(caret + 1, length);
            break;
        case K_KEY_BACKSPACE:
            if (caret > 0) {
                // Steps back first, then deletes at the new position: with the caret at 3,
                // character 2 goes and the caret stays at 2.
                --caret;
                KTextFace::deleteChar(buffer, caret, encodingOf(textFont));
                deleted = true;
            }
            break;
        case K_KEY_DELETE:
            KTextFace::deleteChar(buffer, caret, encodingOf(textFont));
            deleted = true;
            break;
        default:
            break;
        }
        if (deleted) {
            text = buffer;
            measure(textFont);
            changed = true;
        }
    } else if (event.type == K_EVENT_MOUSE_BUTTON && event.pressed) {
        // The field's rectangle is in scene coordinates, so the mouse position is converted before
        // left is taken from it.
        EVector2 point{static_cast<float>(event.x), static_cast<float>(event.y)};
        if (element != nullptr && element->scene != nullptr && element->scene->camera != nullptr)
            element->scene->camera->screenToScene(point);
        // A negative index means no character was hit, and the caret stays where it is.
        int index = textFont->getCharIndexAt(text.c_str(), 0.0f, right - left, margin(), spacing, point.x - left, 0.0f, -1);
        if (index >= 0)
            caret = index;
    }
    return true;
}

void HoTextInput::setText(const std::string& newText)
{
    // A longer text keeps its longest whole-character beginning: the field
    // never holds more than it can.
    text = cutToWholeCharacters(newText, kMaxTextBytes);
    if (KTrueText* textFont = font()) {
        measure(textFont);
        caret = length;
    }
}

void HoTextInput::update()
{
    layoutFromElement();
    if (focused && element != nullptr)
        element->hoverLevel = 1.0f;
    if (++blinkCounter > 100)
        blinkCounter = 0;
    // Returning here keeps changed and validated set, so the calls wait for a tick in which the
    // scene has a script.
    if (element == nullptr || element->scene == nullptr || element->scene->script == nullptr)
        return;
    HoScriptContext* script = element->scene->script;
    // The change goes before the validation, so text_validated finds the script variable already
    // holding the final text.
    if (changed) {
        reportChange();
        changed = false;
    }
    if (validated) {
        script->getFunction("text_validated")->call(true, nullptr);
        validated = false;
    }
}

void HoTextInput::reportChange()
{
    HoScriptContext* script = element->scene->script;
    const char* newText = internName(text.c_str());
    std::string variableName = std::string("#") + (element->name != nullptr ? element->name : "");
    if (variableName.size() > 259)
        variableName.resize(259);
    HoScriptVariable* variable = script->getVariable(variableName.c_str());
    EValue oldValue;
    // The old text is copied before the variable is overwritten. Without a variable, or with one
    // that holds no text, oldValue stays empty and the whole new text counts as the change.
    if (variable != nullptr && variable->value != nullptr) {
        if (variable->value->isText())
            oldValue = *variable->value;
        variable->value->setText(newText);
    }

    HoScriptFunction* function = script->getFunction("text_changed");
    if (function == nullptr)
        return;
    if (HoScriptCommand* declaration = function->funCommand) {
        EValue change;
        size_t oldLength = oldValue.isText() && oldValue.getText() != nullptr ? std::strlen(oldValue.getText()) : 0;
        size_t newLength = std::strlen(newText);
        // A shorter text is reported as a negative number of bytes, a longer one as the part past
        // the old length: "Anna" to "Ann" gives -1, "Ann" to "Anna" gives "a".
        if (oldLength > newLength)
            change.setNumber(static_cast<float>(newLength) - static_cast<float>(oldLength));
        else
            change.setText(internName(newText + oldLength));
        EValue newValue;
        newValue.setText(newText);
        const EValue* arguments[3] = {&newValue, &oldValue, &change};
        for (int i = 0; i < 3; ++i) {
            // Parameters are asked for by the numbers 1 to 3. One that the script function does
            // not declare is skipped, so it may take fewer than three.
            HoScriptParameter* formal = declaration->parameter(i + 1);
            EValue* slot = formal != nullptr && !formal->isNone() ? script->write(formal) : nullptr;
            if (slot != nullptr)
                slot->assign(arguments[i]);
        }
    }
    function->call(false, nullptr);
}

float HoTextInput::margin() const
{
    if (element != nullptr && element->textOffsetX.isNumber())
        return element->textOffsetX.number;
    return 10.0f;
}

void HoTextInput::draw(float alpha)
{
    if (!shown)
        return;
    KTrueText* textFont = font();
    Strova* engine = Strova::instance();
    if (textFont == nullptr || engine == nullptr)
        return;
    // Counted from the left edge. In a field 200 wide with a margin of 10, a centred text 120 wide
    // starts at 10 + 40 = 50.
    float x = margin();
    if (centred)
        x += (right - left - textWidth) / 2.0f;
    // The font height is brought to scene units before centring: a field 60 high and a font of 48
    // at scale 2 give 30 - 12 = 18.
    float yOffset = (bottom - top) / 2.0f - (textFont->getHeight() / uiScale()) / 2.0f;
    textFont->setColor(colour[0], colour[1], colour[2], alpha);
    // A caret index of -1 stands for no caret while the field lacks the focus.
    engine->drawTextWithCallback(textFont, text.c_str(), left, top, right, bottom, x, yOffset, spacing,
                                 focused ? caret : -1, &HoTextInput::drawCaret, this);
    // The colour is kept in the font object, so it goes back to opaque white for whoever draws
    // with that font next.
    textFont->setColor(1.0f, 1.0f, 1.0f, 1.0f);
}

void HoTextInput::drawCaret(int kind, float x1, float y1, float x2, float y2, void* self)
{
    if (kind != KTrueText::kCallbackCaret)
        return;
    auto* field = static_cast<HoTextInput*>(self);
    // The bar is a fill of the content's white picture; a game without one
    // shows no caret.
    ESceneElement* owner = field->element;
    HoContent* content = owner != nullptr && owner->scene != nullptr ? owner->scene->content : nullptr;
    HoRenderable* white = content != nullptr ? content->globals().whitePicture.get() : nullptr;
    KGraphic* bar = white != nullptr ? white->getGraphic() : nullptr;
    if (bar == nullptr)
        return;
    bar->setBlendFactors(K_BLEND_SRC_ALPHA, K_BLEND_ONE_MINUS_SRC_ALPHA);
    // The bar is widened by 2 to the right. In the dark part of the blink it is still drawn, with
    // alpha 0.
    bar->drawRect(x1, y1, x2 + 2.0f, y2, field->colour[0], field->colour[1], field->colour[2],
                  field->blinkCounter < 50 ? 1.0f : 0.0f);
}
