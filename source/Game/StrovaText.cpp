// The engine object's fonts, drawing batch, UI-scale brackets, text drawing
// and transform stack.
//
// UI scale: the fonts' pages are drawn for the UI scale u (1 in HD, 0.5 in
// SD, or the description's font scale). While u is not 1, each text
// operation scales what it draws by 1 / u about the screen centre and moves
// its positions to (x - Wc) x u + Wc and (y - Hc) x u + Hc, with Wc half the
// description's wide-screen width and Hc half its screen height: a text stays
// where the caller put it while its glyphs appear 1 / u as large. Sizes
// handed with positions (margins, offsets, box widths) shrink by u the same
// way, so they too keep their size on the screen.
#include "Core/HoConfiguration.h"
#include "Core/HoFont.h"
#include "Core/HoFontGenerator.h"
#include "Core/HoMath.h"
#include "Core/HoResourceManager.h"
#include "Core/HoScreenMetrics.h"
#include "Game/HoGame.h"
#include "Game/StrovaText.h"

#include "Core/HoTextureBatch.h"
#include "Kit/Base/KTextFace.h"
#include "Kit/KBatch.h"
#include "Kit/KBlendMode.h"
#include "Kit/KGraphic.h"
#include "Kit/KTrueText.h"
#include "Kit/KWindow.h"

#include <cctype>
#include <cmath>
#include <string>

namespace {

// Held from setUpText to shutDownText; font page formats, HUD font numbers and the character set
// are read from it.
constexpr const char* kGameSettings = "data/game.cfg";
// Keys whose values are font numbers, read by acquireHudFonts. A key the settings lack reads as 0,
// which getFontResource turns into font 1.
constexpr const char* kHudFontSettings[] = {"hud.inventory.font", "hud.tooltip.font", "hud.ho.inventory_font",
                                            "hud.ho_riddle.inventory_font"};

// The UI scale text is drawn for; a scale that is not a positive number
// would divide by zero, so it counts as 1.
float textUiScale()
{
    float u = uiScale();
    return std::isfinite(u) && u > 0 ? u : 1.0f;
}

// The texture format code of "textures.atlas_format": page files of fonts
// follow it.
int textureFormatCodeOf(const HoConfiguration* settings)
{
    // Lower-cased so that "PNG" and "png" match alike. The cast matters: tolower is undefined for
    // a negative char. An unknown word ends as 0, the same code as "dds".
    std::string format = settings ? settings->getText("textures.atlas_format", "dds") : "dds";
    for (char& c : format)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (format == "png")
        return 2;
    if (format == "pvrt")
        return 1;
    if (format == "pkm")
        return 3;
    if (format == "tga")
        return 4;
    return 0;
}

// Missing settings and a missing key both give 0, so callers cannot tell them from a stored 0.
int settingInt(const HoConfiguration* settings, const char* key)
{
    const HoConfigurationValue* value = settings ? settings->find(key) : nullptr;
    return value ? value->integer(0) : 0;
}

// One text operation's UI-scale bracket and position mapping.
class UiScaled {
public:
    // active_ is computed from u_, and members are initialised in the order they are declared, so
    // u_ must stay declared before active_. At a scale of exactly 1 nothing is pushed and the
    // mappings return their input.
    explicit UiScaled(Strova& engine) : engine_(engine), u_(textUiScale()), active_(u_ != 1.0f)
    {
        if (!active_)
            return;
        HoGame* game = engine.game();
        // The centre comes from the game's description when there is a game, else from the screen
        // metrics.
        centreX_ = game ? game->info().wideScreenWidth / 2 : screenMetrics().wideScreenWidth / 2;
        centreY_ = game ? game->info().screenHeight / 2 : screenMetrics().height / 2;
        engine_.beginUiScale();
    }
    ~UiScaled()
    {
        if (active_)
            engine_.endUiScale();
    }
    // A copy would run the destructor a second time and pop three transforms that belong to
    // someone else.
    UiScaled(const UiScaled&) = delete;
    UiScaled& operator=(const UiScaled&) = delete;

    // With u = 0.5 and a centre of 500, x = 700 becomes (700 - 500) x 0.5 + 500 = 600. The
    // bracket's scale of 2 about the same centre then shows it at 700 again.
    float x(float value) const { return active_ ? (value - centreX_) * u_ + centreX_ : value; }
    float y(float value) const { return active_ ? (value - centreY_) * u_ + centreY_ : value; }
    // A length has no position, so the centre plays no part: 20 at u = 0.5 is passed as 10 and
    // appears as 20.
    float size(float value) const { return active_ ? value * u_ : value; }
    float scale() const { return u_; }

private:
    Strova& engine_;
    float u_;
    bool active_;
    float centreX_ = 0, centreY_ = 0;
};

float rounded(float value) { return float(roundToInt(value)); }

} // namespace

StrovaTextState::StrovaTextState() : localization(100) {}

// Defined here, where KBatch is a complete type; the header only declares it, and unique_ptr needs
// the full type to delete it.
StrovaTextState::~StrovaTextState() = default;

// Must run before generateFonts and acquireHudFonts, which read the settings stored here. The hold
// on them is given back in shutDownText.
void Strova::setUpText()
{
    text_->gameSettings = resources_->getConfiguration(kGameSettings, true);
    KTextFace::setCharacterSetting(settingInt(text_->gameSettings, "localization.charset"));
}

void Strova::shutDownText()
{
    if (!text_)
        return;
    // Flushed while the batch still exists, because an open picture batch is ended through it. The
    // batch is then uninstalled before it is destroyed, so HoTextureBatch is not left with a
    // dangling pointer.
    flushBatch();
    HoTextureBatch::install(nullptr);
    text_->batch.reset();
    resources_->release(text_->gameSettings);
    text_->gameSettings = nullptr;
    text_->fonts.clear();
}

// --- fonts --------------------------------------------------------------------

void Strova::generateFonts()
{
    // Emptied first so that the generator fills a fresh table; font pointers looked up earlier
    // should be looked up again.
    text_->fonts.clear();
    HoFontGenerator generator;
    generator.generate(*resources_, textureFormatCodeOf(text_->gameSettings), text_->fonts);
}

// Takes one hold per key, so a font named by two keys is acquired twice.
void Strova::acquireHudFonts()
{
    for (const char* key : kHudFontSettings)
        useFont(settingInt(text_->gameSettings, key), true);
}

// Number 0 stands for font 1; negative numbers and those past the table give null. In a table of 5
// slots, 0 reads slot 1, 4 reads slot 4 and 5 gives null. A slot inside the range may be null too,
// so callers must check the result.
HoFont* Strova::getFontResource(int id) const
{
    if (id == 0)
        id = 1;
    return id < 0 || id >= text_->fonts.size() ? nullptr : text_->fonts[id];
}

// Null for a missing font, which the text drawing methods accept and answer by drawing nothing.
KTrueText* Strova::getFont(int id) const
{
    HoFont* font = getFontResource(id);
    return font ? font->text() : nullptr;
}

// Callers must balance acquire and release themselves. An unknown number is ignored in both
// directions.
void Strova::useFont(int id, bool acquire)
{
    HoFont* font = getFontResource(id);
    if (!font)
        return;
    if (acquire)
        resources_->acquire(font);
    else
        resources_->release(font);
}

int Strova::fontCount() const { return text_->fonts.size(); }

// --- the batch ------------------------------------------------------------------

void Strova::createBatch()
{
    // Ends what is open on the old batch, which the next assignment destroys; the new one is
    // installed straight after so that HoTextureBatch stops referring to the old.
    flushBatch();
    text_->batch = std::make_unique<KBatch>();
    HoTextureBatch::install(text_->batch.get());
    text_->boundPicture = nullptr;
    text_->boundBlendMode = 0;
    input_.clearDown();
}

KBatch* Strova::batch() const { return text_->batch.get(); }

void Strova::bindPicture(KGraphic* picture, int blendMode)
{
    KBatch* batch = text_->batch.get();
    // A null picture or a missing batch changes nothing: whatever was bound before stays bound.
    if (!picture || !batch)
        return;
    // A picture destroyed while bound leaves the batch unbound; then bind again.
    if (picture == text_->boundPicture && blendMode == text_->boundBlendMode && batch->boundPicture() == picture)
        return;
    // The old batch ends before the blend mode changes, so what it gathered is not drawn with the
    // new picture's mode. flushBatch also clears boundPicture, so the new values are stored after
    // it.
    flushBatch();
    text_->boundPicture = picture;
    text_->boundBlendMode = blendMode;
    applyBlendMode(*picture, blendMode);
    batch->beginBatch(picture);
}

void Strova::bindTexture(HoTexture* texture, int blendMode)
{
    // boundPicture is set only while a batch exists, and is cleared before the batch is replaced
    // or destroyed, so the batch needs no null check here. Clearing it makes the next bindPicture
    // begin anew, even for the same picture.
    if (text_->boundPicture) {
        text_->batch->endBatch();
        text_->boundPicture = nullptr;
    }
    HoTextureBatch::bind(texture, blendMode);
}

void Strova::flushBatch()
{
    // The texture batch is flushed even when no picture is bound. bindPicture flushes before it
    // begins and bindTexture ends the picture batch, so the two kinds of drawing keep the order in
    // which they were asked for.
    HoTextureBatch::flush();
    if (!text_->boundPicture)
        return;
    if (text_->batch)
        text_->batch->endBatch();
    text_->boundPicture = nullptr;
}

// --- UI scale and clip ------------------------------------------------------------

void Strova::setClipState(bool active, float x1, float y1, float x2, float y2)
{
    // Only records the clip; the window is not told here. beginUiScale and endUiScale hand the
    // recorded values on.
    text_->clipActive = active;
    text_->clip[0] = x1, text_->clip[1] = y1, text_->clip[2] = x2, text_->clip[3] = y2;
}

namespace {

// Sends the recorded rectangle to the window again, with unchanged numbers, once the transforms
// have changed. With no active clip the window's own state is left alone.
void reapplyClip(KWindow* window, const StrovaTextState& state)
{
    if (window && state.clipActive)
        window->setClipRect(true, state.clip[0], state.clip[1], state.clip[2], state.clip[3]);
}

} // namespace

void Strova::beginUiScale()
{
    const HoScreenMetrics& screen = screenMetrics();
    float centreX = screen.halfWidth + screen.offsetX, centreY = screen.halfHeight + screen.offsetY;
    float inverse = 1 / textUiScale();
    // The three pushes together scale about the screen centre: a point p lands at centre + (p -
    // centre) / u. With a centre of 500 and u = 0.5, 600 lands at 700. Changing their order would
    // shift the text.
    pushTranslate(centreX, centreY);
    pushScale(inverse, inverse);
    pushTranslate(-centreX, -centreY);
    reapplyClip(game_ ? game_->window() : nullptr, *text_);
}

// Pops one record for each of the three pushes in beginUiScale. Transforms pushed in between must
// already be popped, or these pops would remove them instead.
void Strova::endUiScale()
{
    for (int i = 0; i < 3; ++i)
        popTransform();
    reapplyClip(game_ ? game_->window() : nullptr, *text_);
}

// --- the transform stack ------------------------------------------------------------

void Strova::pushRotate(float angle)
{
    // Recorded even when there is no window, so that a push and its popTransform stay balanced
    // either way; the other pushes do the same.
    text_->transformRecords.add(1);
    if (KWindow* window = game_ ? game_->window() : nullptr)
        window->pushRotation(angle, 0, 0, 1);
}

void Strova::pushTranslate(float x, float y)
{
    text_->transformRecords.add(1);
    if (KWindow* window = game_ ? game_->window() : nullptr)
        window->pushTranslation(x, y, 0);
}

void Strova::pushScale(float sx, float sy)
{
    text_->transformRecords.add(1);
    if (KWindow* window = game_ ? game_->window() : nullptr)
        window->pushScale(sx, sy, 1);
}

void Strova::popTransform()
{
    EArray<int, 0>& records = text_->transformRecords;
    // A pop without a push is ignored and does not reach the window's own stack.
    if (records.empty())
        return;
    // The record says how many window transforms to undo, and is removed even when there is no
    // window to undo them on.
    int count = records.takeAt(records.size() - 1);
    KWindow* window = game_ ? game_->window() : nullptr;
    for (int i = 0; window && i < count; ++i)
        window->popTransform();
}

int Strova::transformRecordCount() const { return text_->transformRecords.size(); }

// --- text drawing ---------------------------------------------------------------------

void Strova::drawTextOutlined(KTrueText* font, const char* text, int alignment, int, float x, float y, float, float,
                              float outlineR, float outlineG, float outlineB, float outlineA, float r, float g,
                              float b, float a, float)
{
    // Alignment 0 draws from the left and 2 centres; other values draw nothing. The unnamed
    // parameters have no effect.
    if (!font || !text || (alignment != 0 && alignment != 2) || (outlineA <= 0 && a <= 0))
        return;
    UiScaled scaled(*this);
    const float px = scaled.x(x), py = scaled.y(y);
    // The offset is added after the mapping and before rounding, so one outline step is 1 / u on
    // the screen: 2 at u = 0.5. Centring passes the same x as both edges, which centres the text
    // on that point.
    auto draw = [&](float dx, float dy) {
        float atX = rounded(px + dx), atY = rounded(py + dy);
        if (alignment == 0)
            font->drawStringFromLeft(text, atX, atY, 0, -1);
        else
            font->drawStringCentered(text, atX, atX, atY, 0);
    };
    // The outline is four diagonal copies, drawn first so that the text itself lies on top. Either
    // part is skipped when its alpha is not above 0.
    if (outlineA > 0) {
        font->setColor(outlineR, outlineG, outlineB, outlineA);
        draw(-1, -1);
        draw(-1, 1);
        draw(1, -1);
        draw(1, 1);
    }
    if (a > 0) {
        font->setColor(r, g, b, a);
        draw(0, 0);
    }
}

void Strova::drawText(KTrueText* font, const char* text, float x, float y, float r, float g, float b, float a)
{
    if (!font || !text || a <= 0)
        return;
    UiScaled scaled(*this);
    font->setColor(r, g, b, a);
    font->drawStringFromLeft(text, rounded(scaled.x(x)), rounded(scaled.y(y)), 0, -1);
}

void Strova::drawTextBoxOutlined(KTrueText* font, const char* text, int alignment, float x1, float x2, float y,
                                 float outlineR, float outlineG, float outlineB, float outlineA, float r, float g,
                                 float b, float a, float spacing, int outlineThickness, bool breakLongWords,
                                 int charCount)
{
    if (!font || !text || (outlineA <= 0 && a <= 0))
        return;
    UiScaled scaled(*this);
    const float left = scaled.x(x1), right = scaled.x(x2), top = scaled.y(y);
    if (outlineA > 0) {
        // A thickness below 1 counts as 1. The loops draw (2n + 1) squared copies, 9 for n = 1 and
        // 25 for n = 2, so the cost grows quickly. Both edges move by the same amount, which keeps
        // the box width and therefore the line breaks equal to those of the text on top.
        const int n = std::max(1, outlineThickness);
        font->setColor(outlineR, outlineG, outlineB, outlineA);
        for (int i = -n; i <= n; ++i)
            for (int j = -n; j <= n; ++j)
                font->drawMultiline(text, left + float(i), right + float(i), top + float(j), alignment, spacing, -1,
                                    breakLongWords, charCount);
    }
    if (a > 0) {
        font->setColor(r, g, b, a);
        font->drawMultiline(text, left, right, top, alignment, spacing, -1, breakLongWords, charCount);
    }
}

float Strova::drawTextBoxCentered(KTrueText* font, const char* text, int alignment, float x1, float x2, float y,
                                  float outlineR, float outlineG, float outlineB, float outlineA, float r, float g,
                                  float b, float a, float spacing, int outlineThickness, int charCount)
{
    if (!font || !text)
        return 0;
    // Measured in the box the text is drawn in (x2 - x1 on the screen is
    // (x2 - x1) x u for the glyphs), and given back on the screen's scale.
    const float u = textUiScale();
    // A box 400 wide at u = 0.5 is measured as 200; a result of 60 then returns as 120.
    const float height = font->getMultilineHeight(text, 0, (x2 - x1) * u, spacing, -1) / u;
    // y is the middle of the text block: with y = 300 and a height of 120 the top is 240. Unmapped
    // values are passed, because drawTextBoxOutlined does its own mapping. The height is returned
    // even if both alphas are 0 and nothing is drawn.
    drawTextBoxOutlined(font, text, alignment, x1, x2, y - height / 2, outlineR, outlineG, outlineB, outlineA, r, g,
                        b, a, spacing, outlineThickness, false, charCount);
    return height;
}

void Strova::drawTextOnQuad(KTrueText* font, const char* text, const float corners[8], float spacing, bool stretch,
                            int charCount)
{
    if (!font || !text || !corners)
        return;
    // The bracket stays open until the method returns. The corners are four x, y pairs, each
    // mapped by itself, so a slanted quad keeps its shape; spacing is passed unscaled.
    UiScaled scaled(*this);
    float mapped[8];
    for (int i = 0; i < 4; ++i) {
        mapped[i * 2] = scaled.x(corners[i * 2]);
        mapped[i * 2 + 1] = scaled.y(corners[i * 2 + 1]);
    }
    font->drawStringInQuad(text, mapped, spacing, stretch, charCount);
}

void Strova::drawTextWithCallback(KTrueText* font, const char* text, float left, float top, float right,
                                  float bottom, float margin, float yOffset, float spacing, int caret,
                                  void (*callback)(int, float, float, float, float, void*), void* userData)
{
    if (!font || !text)
        return;
    UiScaled scaled(*this);
    // The edges are positions and go through the centre mapping, while margin and yOffset are
    // lengths and only shrink: a margin of 10 at u = 0.5 is passed as 5.
    font->drawStringWithCallback(text, scaled.x(left), scaled.y(top), scaled.x(right), scaled.y(bottom),
                                 scaled.size(margin), scaled.size(yOffset), spacing, caret, callback, userData);
}
