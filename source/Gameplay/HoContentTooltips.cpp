// The two tooltips drawn on top of everything: the pointer tooltip (what lies
// under the pointer) and the item tooltip (the name of an item just taken,
// above its place in the bar). Both sit on a plane of three pieces, type
// their text out and fade in over 25 ticks and out over their last 25.
#include "Gameplay/HoContent.h"
#include "Gameplay/HoContentSettings.h"
#include "Gameplay/HoContentUtilities.h"

#include "Core/HoConfiguration.h"
#include "Core/HoNameTable.h"
#include "Core/HoScreenMetrics.h"
#include "Core/HoTexture.h"
#include "Core/HoTextureBatch.h"
#include "Game/Strova.h"
#include "Gameplay/HoInventoryItem.h"
#include "Kit/KTrueText.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneDraw.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptVariable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

using contentsettings::settingOr;
using contentsettings::switchOn;

namespace {

// Passed to reencodeText as the limit when the entire text is wanted, as for measuring its width.
constexpr int kWholeText = 1000000;

struct Colour {
    float r, g, b, a;
};

// Multiplies a rise over the first 25 ticks of counter by a fall over the last 25 of fading. A
// fading of 25 or more gives full opacity whatever the counter, and one of 0 or less leaves just
// the rise: counter 10 with fading 0 gives 0.4, and so does counter 30 with fading 10.
float fadeAlpha(int counter, float fading)
{
    if (fading >= 25.0f)
        return 1.0f;
    return std::min(static_cast<float>(counter) * 0.04f, 1.0f) * (fading > 0.0f ? fading * 0.04f : 1.0f);
}

// Characters shown after counter ticks: a text types out in 50 ticks at
// speed 1, a short one as if it had 10 characters.
int typedCharacters(const std::string& text, float counter, float speed)
{
    // At speed 1 and tick 25, a text of 20 gives 10; one of 4 counts as 10 and so is complete at
    // tick 20. The size is in bytes, and the result is not capped, so it goes on growing past the
    // text's length.
    const float length = static_cast<float>(std::max<size_t>(text.size(), 10));
    return std::max(0, static_cast<int>(length * counter * speed * 0.02f));
}

// The settings run from 0 to 255 and are scaled to 0 to 1 here; without the switch a fixed colour
// is used. Both tooltips draw their text with the fade as alpha, not with the alpha returned here.
Colour textColour(const HoContent& content)
{
    if (switchOn(content, "tooltip.font.custom_color"))
        return {settingOr(content, "tooltip.font.color_r", 255.0f) / 255.0f,
                settingOr(content, "tooltip.font.color_g", 255.0f) / 255.0f,
                settingOr(content, "tooltip.font.color_b", 255.0f) / 255.0f, 1.0f};
    return {0.78f, 0.67f, 0.54f, 1.0f};
}

// Unlike the text colour, these settings are used as they stand, with no division by 255, so 1 is
// full strength. The alpha is multiplied by the fade in drawPiece.
Colour planeColour(const HoContent& content, bool portal)
{
    const char* prefix = portal ? "tooltip.portal.plane.color_" : "tooltip.plane.color_";
    const auto part = [&](const char* name) { return settingOr(content, (std::string(prefix) + name).c_str(), 1.0f); };
    return {part("r"), part("g"), part("b"),
            settingOr(content, portal ? "tooltip.portal.plane.alpha" : "tooltip.plane.alpha", 1.0f)};
}

// One piece from x1 to x2, its source inset by 1 on every side.
void drawPiece(HoRenderable* piece, float x1, float x2, float y1, float y2, const Colour& colour, float alpha)
{
    HoTexture* texture = piece != nullptr ? piece->getTexture() : nullptr;
    // Written as a negation so that a width that is not a number is refused along with an empty
    // one.
    if (texture == nullptr || texture->picture() == nullptr || !(x2 > x1))
        return;
    float quad[8] = {x1, y1, x2, y1, x2, y2, x1, y2};
    float rect[4] = {1.0f, 1.0f, texture->width() - 2.0f, texture->height() - 2.0f};
    if (!texture->mapSourceRect(rect, quad))
        return;
    // Built after mapSourceRect so that it takes the mapped values; the corners must run in the
    // same order as those of quad.
    const float source[8] = {rect[0], rect[1], rect[2], rect[1], rect[2], rect[3], rect[0], rect[3]};
    HoTextureBatch::bind(texture, 0);
    HoTextureBatch::setColor(colour.r, colour.g, colour.b, colour.a * alpha);
    texture->blitQuad(source, quad);
    // Back to white, so that the tint does not carry over to what is drawn next.
    HoTextureBatch::setColor(1.0f, 1.0f, 1.0f, 1.0f);
}

void drawPlane(const HoKept<HoRenderable> pieces[HoContentGlobals::kTooltipPartCount], bool backOnly, float x0, float y0,
               float w, float h, const Colour& colour, float alpha)
{
    // The plane reaches past the text by 2 on the left, 6 on the right and 5 above and below: x0
    // 50 and w 100 give a back from 48 to 156. The end pieces lie outside that, each as wide as
    // its own texture.
    const float left = x0 - 2.0f, right = x0 + w + 6.0f, top = y0 - 5.0f, bottom = y0 + h + 5.0f;
    const auto widthOf = [](HoRenderable* piece) {
        HoTexture* texture = piece != nullptr ? piece->getTexture() : nullptr;
        return texture != nullptr ? texture->width() : 0.0f;
    };
    if (!backOnly)
        drawPiece(pieces[HoContentGlobals::kTooltipLeft], left - widthOf(pieces[HoContentGlobals::kTooltipLeft]),
                  left, top, bottom, colour, alpha);
    drawPiece(pieces[HoContentGlobals::kTooltipBack], left, right, top, bottom, colour, alpha);
    if (!backOnly)
        drawPiece(pieces[HoContentGlobals::kTooltipRight], right,
                  right + widthOf(pieces[HoContentGlobals::kTooltipRight]), top, bottom, colour, alpha);
    // The pieces go out now, before the caller draws the text that lies over them.
    HoTextureBatch::flush();
}

// The font measures at the UI scale, while the tooltips are laid out in unscaled units: 300 at
// scale 1.5 gives 200. A scale of 0 or less counts as 1, which avoids dividing by zero.
float textWidth(KTrueText* font, const char* converted)
{
    const float scale = uiScale() > 0.0f ? uiScale() : 1.0f;
    return font->getStringWidth(converted, 0, 1.0f) / scale;
}

// Writes a variable the scene's script already has; a scene without it is left as it is, and none
// is created.
void setSceneNumber(HoScene* scene, const char* name, float number)
{
    HoScriptVariable* variable = scene != nullptr && scene->script != nullptr ? scene->script->findVariable(name)
                                                                              : nullptr;
    if (variable != nullptr && variable->value != nullptr)
        variable->value->setNumber(number);
}

} // namespace

void contentsettings::readTooltipSettings(const HoContent& content)
{
    // Each with the default its drawing uses (the pointer's offsets are
    // read in HoContentPointers.cpp).
    const struct {
        const char* key;
        float fallback;
    } numbers[] = {{"tooltip_type", 0.0f},          {"tooltip.plane.height", 22.0f},
                   {"tooltip_typing_speed", 1.0f},  {"item_tooltip.offset_x", 0.0f},
                   {"item_tooltip.offset_y", 0.0f}, {"pointer.tooltip.offset_x", 40.0f},
                   {"pointer.tooltip.offset_y", 20.0f}, {"item_tooltip.plane.show_time", 2.0f}};
    // The values are dropped, as the reading alone reports a wrong type. A number newly used in
    // the drawing needs a row here to be checked at start-up too.
    for (const auto& setting : numbers)
        settingOr(content, setting.key, setting.fallback);
    // Otherwise read only at the first pick-up (HoInventoryItem.cpp).
    switchOn(content, "item_tooltip.visible");
    textColour(content);
    planeColour(content, false);
    // The portal colours are read under the same switch that makes renderSceneTooltip use them.
    if (switchOn(content, "tooltip.portal.custom.color"))
        planeColour(content, true);
}

// Called from updateEffects once a tick, even while paused, so the tooltips' timing follows ticks
// and not drawn frames; the render methods just read the counters.
void HoContent::advanceHudCounters()
{
    ++pointerAnimationCounter_;
    ++itemTooltipTyping_;
    if (pointerPauseCountdown_ > 0)
        --pointerPauseCountdown_;
    // A timer with a fraction can end just below 0, so test it with "> 0" and not for equality.
    if (itemTooltipTimer_ > 0.0f)
        itemTooltipTimer_ -= 1.0f;
}

// A null text keeps the previous one, so a tooltip can still fade out after its source is gone.
// The counter drives the fade-in and countdown the fade-out.
void HoContent::renderSceneTooltip(const char* text, float x, float y, float offsetX, float offsetY, int counter,
                                   int countdown)
{
    // Kept whole, however long: nothing is cut to a fixed buffer.
    if (text != nullptr)
        tooltipText_ = text;
    KTrueText* font = engine_ != nullptr ? engine_->getFont(static_cast<int>(settingOr(*this, "hud.tooltip.font", 0.0f)))
                                         : nullptr;
    if (font == nullptr)
        return;
    const int encoding = font->getDefaultEncoding();
    const char* whole = reencodeText(tooltipText_.c_str(), kWholeText, encoding);
    const std::string converted = whole != nullptr ? whole : "";
    if (converted.empty())
        return;

    const HoScreenMetrics& screen = screenMetrics();
    const float w = textWidth(font, converted.c_str());
    const float h = settingOr(*this, "tooltip.plane.height", 22.0f);
    // Held back from the right edge by 16 beyond the text: the plane takes 6 of it, which leaves
    // 10 for an end piece. With a wide width of 1366, no offset and w 200, x0 is at most 1150.
    const float x0 = std::min(x + offsetX, screen.wideScreenWidth - 2.0f * screen.offsetX - w - 16.0f);
    const float y0 = std::min(y + offsetY, screen.height - screen.offsetY - font->getHeight() - 6.0f);
    const float alpha = fadeAlpha(counter, static_cast<float>(countdown));
    // The scene's script gets the full width, even when type 1 draws a narrower plane.
    setSceneNumber(mainScene_, "#tooltip_plane_w", w);
    setSceneNumber(mainScene_, "#tooltip_plane_h", h);

    const int type = static_cast<int>(settingOr(*this, "tooltip_type", 0.0f));
    const bool portal = switchOn(*this, "tooltip.portal.custom.color");
    setSceneWorldView(0.0f, 0.0f, 0.0f, 1.0f);
    // Types 0 and 1 have no end pieces, and type 1 also widens with the fade: w 200 at alpha 0.4
    // gives 80, plus the margins of 8.
    drawPlane(globals_.tooltipPictures[0], type == 0 || type == 1, x0, y0, type == 1 ? w * alpha : w, h,
              planeColour(*this, portal), alpha);

    const float speed = settingOr(*this, "tooltip_typing_speed", 1.0f);
    int shown = 0;
    // Type 0 types by the counter. Type 1 follows the countdown while hiding, so its text shrinks
    // again, and is scaled by the fade: 20 characters at counter 10, speed 1 and alpha 0.4 give 4,
    // then 1. Other types show one more character a tick and ignore the speed.
    if (type == 0)
        shown = typedCharacters(tooltipText_, static_cast<float>(counter), speed);
    else if (type == 1)
        shown = static_cast<int>(static_cast<float>(typedCharacters(
                                     tooltipText_, static_cast<float>(tooltipShowing_ ? counter : countdown), speed)) *
                                 alpha);
    else
        shown = counter;
    const char* typed = reencodeText(tooltipText_.c_str(), shown, encoding);
    const std::string part = typed != nullptr ? typed : "";
    const Colour colour = textColour(*this);
    engine_->drawTextOutlined(font, part.c_str(), 0, 0, x0, y0, 0, 0, 0, 0, 0, 0, colour.r, colour.g, colour.b,
                              alpha);
}

void HoContent::renderItemTooltip(const char* itemName)
{
    if (!(itemTooltipTimer_ > 0.0f) || itemName == nullptr || engine_ == nullptr)
        return;
    KTrueText* font = engine_->getFont(static_cast<int>(settingOr(*this, "hud.tooltip.font", 0.0f)));
    HoInventoryItem* item = findInventoryItem(itemName);
    if (font == nullptr || item == nullptr)
        return;
    const std::string key = std::string("inventory_") + itemName;
    // A lookup does not intern, so an item whose key is unknown gets no tooltip.
    const char* interned = lookupName(key.c_str());
    const char* localized = interned != nullptr ? engine_->getLocalizedText(interned, 1) : nullptr;
    if (localized == nullptr)
        return;
    const std::string text = localized;
    const int encoding = font->getDefaultEncoding();
    const char* whole = reencodeText(text.c_str(), kWholeText, encoding);
    const float w = textWidth(font, whole != nullptr ? whole : "");
    const float h = settingOr(*this, "tooltip.plane.height", 22.0f);
    const float x0 = item->boxLeft - screenMetrics().offsetX + settingOr(*this, "item_tooltip.offset_x", 0.0f);
    const float y0 = item->boxTop + settingOr(*this, "item_tooltip.offset_y", 0.0f);
    // The timer holds the ticks left, so the fade-out starts by itself once fewer than 25 remain.
    const float alpha = fadeAlpha(itemTooltipTyping_, itemTooltipTimer_);
    setSceneWorldView(0.0f, 0.0f, 0.0f, 1.0f);
    // The item tooltip always has its ends; only the pointer tooltip's type
    // leaves them out.
    drawPlane(globals_.tooltipPictures[1], false, x0, y0, w, h, planeColour(*this, false), alpha);
    // Only the text is cut; the plane keeps the width of the whole text, so it does not grow as
    // the letters appear.
    const int shown =
        typedCharacters(text, static_cast<float>(itemTooltipTyping_), settingOr(*this, "tooltip_typing_speed", 1.0f));
    const char* typed = reencodeText(text.c_str(), shown, encoding);
    const std::string part = typed != nullptr ? typed : "";
    const Colour colour = textColour(*this);
    engine_->drawText(font, part.c_str(), x0, y0, colour.r, colour.g, colour.b, alpha);
}
