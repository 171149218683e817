// The pointer the content draws itself: one of 16 pictures chosen from what
// lies under it (or the system cursor of that index with the hardware-cursor
// option), the item or element held at it, its periodic light, and the
// hand-over of the text under it to the pointer tooltip.
#include "Gameplay/HoContent.h"
#include "Gameplay/HoContentSettings.h"
#include "Gameplay/HoContentScripts.h"

#include "Core/HoConfiguration.h"
#include "Core/HoNameTable.h"
#include "Core/HoScreenMetrics.h"
#include "Core/HoTexture.h"
#include "Core/HoTextureBatch.h"
#include "Game/HoGame.h"
#include "Game/Strova.h"
#include "Gameplay/HoInventoryIhoItem.h"
#include "Gameplay/HoInventoryItem.h"
#include "Gameplay/HoPlusInventoryItem.h"
#include "Kit/KCursor.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoParticleSystemInstance.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneDraw.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptFunction.h"
#include "Script/HoScriptVariable.h"

#include <cmath>
#include <cstdio>
#include <numbers>

using contentsettings::settingOr;
using contentsettings::switchOn;

namespace {

// choosePointer picks this index while punishment time is left and the game is not paused. On the
// 4 x 4 sheet it is column 2, row 3, counted from 0.
constexpr int kPunishmentPointer = 14;
// Loaded into pointerPauseCountdown_ when the tooltip text goes away. While the countdown is above
// zero, renderPointers keeps calling renderSceneTooltip.
constexpr int kTooltipFadeTicks = 25;

// The held picture eases out over one counter for the whole process.
int g_heldOffsetCounter = 0;

// An element's own pointer index, else the default of its slot.
int indexOf(const ESceneElement* element, int fallback)
{
    // 255 marks an element without a pointer of its own, so 0 stays a valid choice. With fallback
    // 4, an element holding 255 gives 4 and one holding 9 gives 9.
    return element->pointerIndex != 255 ? static_cast<int>(element->pointerIndex) : fallback;
}

// Rounds half away from zero, so 2.5 gives 3; a value that is no number gives pointer 0.
int itemPointer(const HoInventoryItem* item)
{
    return item->hoverPointer.isNumber() ? static_cast<int>(std::lround(item->hoverPointer.number)) : 0;
}

// The length in ticks of an animated picture; 0 for a still one.
float animationTicks(HoRenderable* renderable)
{
    if (renderable == nullptr || renderable->kind != HoRenderable::kAnimatedImage)
        return 0.0f;
    // The cast holds only because the kind was tested above.
    auto* animated = static_cast<HoAnimatedImage*>(renderable);
    // The duration is scaled by 100 like the time settings in updatePointerLights, so 1.5 becomes
    // 150 ticks and can be compared with currentTime.
    return animated->currentAnimation != nullptr ? animated->currentAnimation->duration * 100.0f : 0.0f;
}

// A frame of a renderable with its pivot at (x, y), white.
void drawFrameAt(HoRenderable* renderable, int32_t time, float w, float h, float pivotX, float pivotY, float x,
                 float y, float alpha)
{
    // Written as a negated comparison so that a NaN alpha draws nothing either.
    if (renderable == nullptr || !(alpha > 0.0f))
        return;
    float frame[4];
    renderable->getFrameRect(time, frame);
    // The pivot is a fraction of the size: with x = 100, w = 80 and pivotX = 0.5 the left edge is
    // at 60.
    const float left = x - w * pivotX, top = y - h * pivotY;
    // Corners run top left, top right, bottom right, bottom left. The source corners below must
    // keep the same order, or the picture comes out turned or mirrored.
    const float quad[8] = {left, top, left + w, top, left + w, top + h, left, top + h};
    const float source[8] = {frame[0], frame[1], frame[2], frame[1], frame[2], frame[3], frame[0], frame[3]};
    renderable->draw(nullptr, alpha, source, quad);
    HoTextureBatch::setColor(1.0f, 1.0f, 1.0f, 1.0f);
}

// A whole texture centred on (x, y) at size w x h.
void drawTextureCentred(HoTexture* texture, float x, float y, float w, float h, float alpha)
{
    if (texture == nullptr || texture->picture() == nullptr)
        return;
    float quad[8] = {x - w / 2, y - h / 2, x + w / 2, y - h / 2, x + w / 2, y + h / 2, x - w / 2, y + h / 2};
    float rect[4] = {0.0f, 0.0f, texture->width(), texture->height()};
    // The source corners are built from rect only after this call, so that what it changes in rect
    // or quad reaches the blit. When it returns false nothing is drawn.
    if (!texture->mapSourceRect(rect, quad))
        return;
    const float source[8] = {rect[0], rect[1], rect[2], rect[1], rect[2], rect[3], rect[0], rect[3]};
    HoTextureBatch::bind(texture, 0);
    // blitQuad takes no alpha, so the batch colour carries it; white is set again afterwards so
    // that later draws are not faded.
    HoTextureBatch::setColor(1.0f, 1.0f, 1.0f, alpha);
    texture->blitQuad(source, quad);
    HoTextureBatch::setColor(1.0f, 1.0f, 1.0f, 1.0f);
}

float numberOf(const EValue& value, float fallback) { return value.isNumber() ? value.number : fallback; }

} // namespace

// Drops a running light and the tooltip state. With tooltipShowing_ false, the next text counts as
// new in renderPointers even if it equals the old one, so its counters start again.
void HoContent::resetPointerAnimations()
{
    pointerAnimationCounter_ = 0;
    pointerPauseCountdown_ = 0;
    tooltipShowing_ = false;
    litPointer_ = -1;
    lightTimer_ = 0.0f;
}

// Counts one tick per call for two independent things: the wait before the current pointer lights
// up, and the easing of the held picture. It relies on pointerIndex_ as renderPointers last stored
// it.
void HoContent::updatePointerLights()
{
    // A setting of 2.0 means 200 calls; the default of 0 turns the lights off.
    const float timeout = settingOr(*this, "pointers.lights.timeout", 0.0f) * 100.0f;
    if (litPointer_ < 0 && timeout > 0.0f) {
        lightTimer_ += 1.0f;
        if (lightTimer_ >= timeout) {
            // Cleared even when the pointer turns out to have no light, so the next try comes a
            // full timeout later.
            lightTimer_ = 0.0f;
            ESceneElement* light = pointerIndex_ >= 0 && pointerIndex_ < HoContentGlobals::kPointerCount
                                       ? globals_.pointerLightElements[pointerIndex_]
                                       : nullptr;
            if (light != nullptr) {
                litPointer_ = pointerIndex_;
                // Rewound because drawPointerPicture ends a light whose time is past its length;
                // one left at its end would go out at once.
                light->currentTime = 0.0f;
            }
        }
    }

    if (handItem_ == nullptr && heldElement_ == nullptr) {
        // An empty hand rewinds the easing, so the next thing picked up starts at offset 0 again.
        g_heldOffsetCounter = 0;
        return;
    }
    const float offsetX = settingOr(*this, "pointer.element.offset_x", 5.0f);
    const float offsetY = settingOr(*this, "pointer.element.offset_y", 5.0f);
    if (!switchOn(*this, "pointer.element.move.allowed")) {
        heldOffsetX_ = offsetX;
        heldOffsetY_ = offsetY;
        return;
    }
    const float moveTicks = settingOr(*this, "pointer.element.move.time", 0.5f) * 100.0f;
    // Quarter of a sine wave: fast at first, slow at the end. With the defaults moveTicks is 50,
    // and at counter 25 s is about 0.71, an offset of about 3.5 out of 5. Once the counter reaches
    // moveTicks the offsets stay as they are. The test also keeps a move time of 0 from dividing
    // by zero.
    if (static_cast<float>(g_heldOffsetCounter) < moveTicks) {
        const float s = std::sin(static_cast<float>(g_heldOffsetCounter) / moveTicks * std::numbers::pi_v<float> / 2);
        ++g_heldOffsetCounter;
        heldOffsetX_ = s * offsetX;
        heldOffsetY_ = s * offsetY;
    }
}

// Works in layers, each overriding the index before it: state or pointed thing, then the hand's
// own pointer, then the disabled switch or the scene's forced pointer. Alpha is settled in the
// first layer and is not changed by the later ones.
int HoContent::choosePointer(float& alpha)
{
    alpha = 1.0f;
    if (mainScene_ == nullptr || (mainScene_->noPointer != nullptr && mainScene_->noPointer->isNumber() &&
                                  mainScene_->noPointer->number != 0.0f)) {
        // Hidden: the previous index is returned unchanged, so pointerIndex_ does not jump while
        // the pointer is invisible.
        alpha = 0.0f;
        return pointerIndex_;
    }
    int index = 0;
    const EValue* paused = gameSceneValue("##paused");
    // A "##paused" value of 1 or more lifts the punishment pointer, and the choice goes on with
    // the cases below.
    if (punishmentTime_ > 0 && !(paused != nullptr && paused->isNumber() && paused->number >= 1.0f)) {
        index = kPunishmentPointer;
    } else if (isBusy_ && transitionState_ == kTransitionIdle) {
        // Busy outside a transition keeps pointer 0, faded. Busy during a transition falls through
        // to the normal choice.
        alpha = 0.33f;
    } else {
        const HoPointerSlots& p = pointer_;
        ESceneElement* last = p.movePointed != nullptr ? p.movePointed
                              : p.pointedElement != nullptr ? p.pointedElement
                                                            : p.slidePointed;
        // The inventory bar comes before the scene, and a clicked item before a hovered one. Among
        // the scene's slots the first one set wins, so reordering these branches changes the
        // pointer wherever slots overlap.
        if (barClickItem_ != nullptr) {
            index = itemPointer(barClickItem_);
        } else if (barHoverItem_ != nullptr) {
            index = itemPointer(barHoverItem_);
            // renderPointers passes the same alpha to drawHeldPicture, so a held picture can fade
            // along with the pointer.
            alpha = 0.33f;
        } else if (p.lookPointed != nullptr) {
            index = indexOf(p.lookPointed, 1);
        } else if (p.pickPointed != nullptr) {
            index = indexOf(p.pickPointed, 4);
        } else if (p.useTargetPointed != nullptr) {
            index = indexOf(p.useTargetPointed, 5);
        } else if (p.gotoPointed != nullptr) {
            index = indexOf(p.gotoPointed, 0);
        } else if ((handItem_ != nullptr || heldElement_ != nullptr) && p.handTargetPointed != nullptr) {
            // A hand target counts only while an item or element is held; otherwise the weaker
            // slots gathered in last decide.
            index = indexOf(p.handTargetPointed, 5);
        } else if (last != nullptr) {
            index = indexOf(last, 0);
        }
    }
    // The hand's own pointer, busy or punished too.
    if (handItem_ != nullptr) {
        // Asked for a held item only, not for a held element. It replaces the index but leaves
        // alpha, so a busy hand shows this pointer at 0.33.
        const EValue* take = gameSceneValue("##pointer_take");
        if (take != nullptr && take->isNumber())
            index = static_cast<int>(std::lround(take->number));
    }
    const EValue* disabled = gameSceneValue("##pointers_disabled");
    if (disabled != nullptr && disabled->isNumber() && disabled->number == 1.0f) {
        // With pointers disabled only 2, 3, 6 and 7 survive; anything else, the punishment pointer
        // included, becomes 0. The scene's forced pointer is not asked in this case.
        if (index != 2 && index != 3 && index != 6 && index != 7)
            index = 0;
    } else if (activeScene_ != nullptr) {
        const int forced = activeScene_->getForcedPointer();
        // -1 means the scene forces nothing; any other value beats every choice above.
        if (forced != -1)
            index = forced;
    }
    return index;
}

// An inventory item under an empty hand is asked first, then the scene's elements. An empty result
// means no tooltip, which renderPointers takes as the signal to fade out.
std::string HoContent::pointerTooltipText() const
{
    const auto localized = [this](const std::string& key) -> const char* {
        const char* interned = lookupName(key.c_str());
        return engine_ != nullptr && interned != nullptr ? engine_->getLocalizedText(interned, 1) : nullptr;
    };
    if (handItem_ == nullptr && heldElement_ == nullptr && barHoverItem_ != nullptr) {
        const HoInventoryItem* item = barHoverItem_;
        char key[300];
        // A plus item names the state its picture shows, which its layout
        // keeps within the states it has.
        const auto* plus = dynamic_cast<const HoPlusInventoryItem*>(item);
        // States count from 0 but their keys from 1 with two digits: currentState 0 of an item
        // "lamp" gives "inventory_lamp_s01".
        if (plus != nullptr && !plus->states.empty())
            std::snprintf(key, sizeof key, "inventory_%s_s%.2d", item->name, plus->currentState + 1);
        else if (item->kind == HoInventoryItem::kKindIho)
            std::snprintf(key, sizeof key, "inventory_iho_%s", item->name);
        else
            std::snprintf(key, sizeof key, "inventory_%s", item->name);
        // An item without a localized text does not end the search; the elements below may still
        // supply one.
        if (const char* text = localized(key))
            return text;
    }
    const HoPointerSlots& p = pointer_;
    // The order is not that of choosePointer: here the hand target comes before the use target,
    // needs nothing held, and the goto slot is last.
    for (ESceneElement* element :
         {p.lookPointed, p.pickPointed, p.handTargetPointed, p.useTargetPointed, p.pointedElement, p.gotoPointed}) {
        if (element == nullptr)
            continue;
        if (numberOf(element->tooltipActive, 0.0f) > 0.0f && element->tooltipText != nullptr) {
            const char* text = localized(element->tooltipText);
            // Without a translation the raw tooltip text is shown.
            return text != nullptr ? text : element->tooltipText;
        }
        // Only the first element found is asked. If its tooltip is inactive, those after it stay
        // silent too.
        break;
    }
    return {};
}

// Draws the held item, or the held element when there is no item. x and y already include the held
// offset.
void HoContent::drawHeldPicture(float x, float y, float alpha)
{
    if (handItem_ != nullptr) {
        HoInventoryItem* item = handItem_;
        // Only the size of upscale counts, not its sign: 1 and -1 both give 1.3 with the default
        // setting, so a box 100 wide is drawn 130 wide.
        const float scale = 1.0f + std::fabs(item->upscale) * settingOr(*this, "hud.inventory.upscale_size", 0.3f);
        const float w = item->boxWidth * scale, h = item->boxHeight * scale;
        // An interactive hidden-object item is held as its collected pieces.
        if (item->kind == HoInventoryItem::kKindIho) {
            // Each collected piece is drawn over the same box, and always opaque, whatever alpha
            // the pointer has.
            for (const HoInventoryIhoItem::Piece* piece : static_cast<HoInventoryIhoItem*>(item)->pieces) {
                if (piece->picked != nullptr && piece->picked->renderable != nullptr)
                    drawTextureCentred(piece->picked->renderable->getTexture(), x, y, w, h, 1.0f);
            }
            return;
        }
        drawTextureCentred(item->image, x, y, w, h, alpha);
        // Picked pieces go over the base image in slot order, at the same centre and size.
        if (item->complex) {
            for (int piece = 0; piece < HoInventoryItem::kMaxPieces; ++piece) {
                if (item->piecePicked[piece])
                    drawTextureCentred(item->pieceImages[piece], x, y, w, h, alpha);
            }
        }
        return;
    }
    ESceneElement* element = heldElement_;
    if (element == nullptr)
        return;
    ESceneElement* pictured = heldElementPictured();
    // In a hidden-object scene the script can set the offset of one element: for "key" the
    // variable is "#key_delta". A missing or zero value keeps the eased offset.
    if (activeScene_ != nullptr && activeScene_->isHiddenObject && activeScene_->script != nullptr &&
        element->name != nullptr) {
        const std::string name = std::string("#") + element->name + "_delta";
        HoScriptVariable* delta = activeScene_->script->findVariable(name.c_str());
        if (delta != nullptr && delta->value != nullptr && delta->value->isNumber() && delta->value->number != 0.0f) {
            heldOffsetX_ = heldOffsetY_ = delta->value->number;
            // Computed anew from the pointer because the x and y passed in already hold the old
            // offset. With the pointer at 300, a screen offset of 20 and a delta of 12, x is 292.
            x = pointer_.x - screenMetrics().offsetX + heldOffsetX_;
            y = pointer_.y - screenMetrics().offsetY + heldOffsetY_;
        }
    }
    // Picture and frame come from the pictured element, the size from the held one; it is centred
    // whatever its own pivot is.
    drawFrameAt(pictured->renderable, pictured->frameTime(), numberOf(element->transform.w, 0.0f),
                numberOf(element->transform.h, 0.0f), 0.5f, 0.5f, x, y, alpha);
}

// Tries the light, then the pointer's own element, then the shared sheet. index must be within the
// pointer tables; renderPointers checks that before calling.
void HoContent::drawPointerPicture(int index, float x, float y, float alpha)
{
    ESceneElement* light = litPointer_ >= 0 ? globals_.pointerLightElements[litPointer_] : nullptr;
    // A light ends when the pointer changes or its animation has run out. A still picture has
    // length 0, so it ends as soon as its time moves past 0. Back at -1, updatePointerLights
    // starts counting again.
    if (litPointer_ >= 0 && (litPointer_ != index || light == nullptr ||
                             light->currentTime > animationTicks(light->renderable)))
        litPointer_ = -1;
    ESceneElement* shown = litPointer_ == index ? light : globals_.pointerElements[index].get();
    if (shown != nullptr) {
        drawFrameAt(shown->renderable, shown->frameTime(), numberOf(shown->transform.w, 0.0f),
                    numberOf(shown->transform.h, 0.0f), numberOf(shown->transform.pivotX, 0.5f),
                    numberOf(shown->transform.pivotY, 0.5f), x, y, alpha);
        return;
    }
    HoRenderable* sheet = globals_.pointersPicture;
    HoTexture* texture = sheet != nullptr ? sheet->getTexture() : nullptr;
    if (texture == nullptr || texture->picture() == nullptr)
        return;
    // The sheet holds the 16 pointers as 4 x 4 cells, drawn at the size of
    // the pointers element.
    ESceneElement* sheetElement = pointersScene_ != nullptr ? pointersScene_->findElement(lookupName("pointers")) : nullptr;
    const float cellW = texture->width() / 4, cellH = texture->height() / 4;
    const float w = sheetElement != nullptr ? numberOf(sheetElement->transform.w, cellW) : cellW;
    const float h = sheetElement != nullptr ? numberOf(sheetElement->transform.h, cellH) : cellH;
    // Index 14 is column 2, row 3: on a 256 x 256 sheet its cell starts at (128, 192). w and h
    // only scale the result; the source is always one full cell.
    const float sx = static_cast<float>(index % 4) * cellW, sy = static_cast<float>(index / 4) * cellH;
    const float quad[8] = {x - w / 2, y - h / 2, x + w / 2, y - h / 2, x + w / 2, y + h / 2, x - w / 2, y + h / 2};
    const float source[8] = {sx, sy, sx + cellW, sy, sx + cellW, sy + cellH, sx, sy + cellH};
    HoTextureBatch::bind(texture, 0);
    HoTextureBatch::setColor(1.0f, 1.0f, 1.0f, alpha);
    texture->blitQuad(source, quad);
    HoTextureBatch::setColor(1.0f, 1.0f, 1.0f, 1.0f);
}

// Order matters: the pointer is chosen first because its alpha also applies to the held picture,
// which is drawn before the pointer and so lies under it. The tooltip comes last.
void HoContent::renderPointers()
{
    setSceneWorldView(0.0f, 0.0f, 0.0f, 1.0f);
    const HoScreenMetrics& screen = screenMetrics();
    const float px = pointer_.x - screen.offsetX, py = pointer_.y - screen.offsetY;

    if (overclickParticle_ != nullptr)
        overclickParticle_->render(1.0f, false);

    float alpha = 1.0f;
    const int index = choosePointer(alpha);
    // Kept for updatePointerLights and for the hidden case of choosePointer.
    pointerIndex_ = index;

    drawHeldPicture(px + heldOffsetX_, py + heldOffsetY_, alpha);
    const std::string text = pointerTooltipText();

    HoGame* game = engine_ != nullptr ? engine_->game() : nullptr;
    // The hardware cursor replaces only the pointer picture; the held picture and the tooltip are
    // still drawn by the game.
    if (game != nullptr && optionInt(game->options().hardwareCursor) != 0) {
        if (index >= 0 && index < HoContentGlobals::kPointerCount) {
            KSystemCursor* cursor = globals_.cursors[index].get();
            // An index without a cursor of its own falls back to cursor 0.
            KCursor::setCursor(cursor != nullptr ? cursor : globals_.cursors[0].get());
        }
    } else if (index >= 0 && index < HoContentGlobals::kPointerCount) {
        drawPointerPicture(index, px, py, alpha);
    }
    HoTextureBatch::flush();

    if (!text.empty()) {
        // True only when a text appears or changes, so the hover function runs once per text and
        // not on every frame.
        if (!tooltipShowing_ || text != tooltipText_) {
            if (barHoverItem_ != nullptr && contentscripts::hasBody(globals_.onHoverInventoryItem))
                globals_.onHoverInventoryItem->call(true, nullptr);
            pointerAnimationCounter_ = 0;
            pointerPauseCountdown_ = 0;
        }
        tooltipText_ = text;
        tooltipShowing_ = true;
    } else if (tooltipShowing_) {
        tooltipShowing_ = false;
        // tooltipText_ is left as it was, so the old text is still there during the countdown.
        pointerPauseCountdown_ = kTooltipFadeTicks;
    }
    if (tooltipShowing_ || pointerPauseCountdown_ > 0)
        renderSceneTooltip(nullptr, px, py, settingOr(*this, "pointer.tooltip.offset_x", 40.0f),
                           settingOr(*this, "pointer.tooltip.offset_y", 20.0f), pointerAnimationCounter_,
                           pointerPauseCountdown_);
}
