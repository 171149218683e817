// Picking flights: a picked object's picture flies from where it is seen in
// the scene to its place in the inventory bar (or to the journal) along an
// arc 100 units high, twice its size at the middle, and lands with
// particles and a highlight; the hand item dropped on nothing flies back the
// same way. Any number of flights run at once, in start order.
//
// A flight back to the bar with nothing in the hand flies the item's own
// picture, and ends at once when the item has none; a flight that holds no
// picture releases none when it ends.
#include "Gameplay/HoContent.h"

#include "Core/HoAngleTables.h"
#include "Core/HoMath.h"
#include "Core/HoNameTable.h"
#include "Core/HoResourceManager.h"
#include "Core/HoScreenMetrics.h"
#include "Core/HoTexture.h"
#include "Core/HoTextureBatch.h"
#include "Game/Strova.h"
#include "Gameplay/HoCallOut.h"
#include "Gameplay/HoContentScripts.h"
#include "Gameplay/HoContentSettings.h"
#include "Gameplay/HoInventoryIhoItem.h"
#include "Gameplay/HoInventoryItem.h"
#include "Gameplay/HoPickingAnimation.h"
#include "Gameplay/HoRetired.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoParticle.h"
#include "SceneObjects/HoParticleSystemInstance.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneCamera.h"
#include "Script/HoScriptSignal.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

using namespace contentscripts;

namespace {

constexpr const char* kFoundParticles[HoPickingAnimation::kParticleCount] = {
    "object_found", "object_found2", "object_found3", "object_found4", "iho_start_pick"};
constexpr int kStopEmittingTicks = 5;

// Where a point of an element's scene is seen on the screen: through the
// view its scene camera gives the scene's drawing (moved, zoomed and turned
// about the screen centre). A camera without a usable view yet, and an
// element drawn in screen space under the older camera logic, leave the
// point as it is.
void sceneToScreen(const ESceneElement* element, float& x, float& y)
{
    const HoSceneCamera* camera = element->scene != nullptr ? element->scene->camera : nullptr;
    if (camera == nullptr)
        return;
    const float zoom = camera->viewZoom;
    if (!std::isfinite(camera->viewX) || !std::isfinite(camera->viewY) || !std::isfinite(camera->viewAngle) ||
        !std::isfinite(zoom) || zoom == 0.0f)
        return;
    if (camera->usesElementLogic() && element->ignoreCamera.isNumber() && element->ignoreCamera.number == 1.0f)
        return;
    const HoScreenMetrics& screen = screenMetrics();
    const float radians = camera->viewAngle * std::numbers::pi_v<float> / 180.0f;
    const float c = std::cos(radians), s = std::sin(radians);
    const float dx = x - screen.halfWidth, dy = y - screen.halfHeight;
    x = screen.halfWidth + zoom * (c * dx + s * dy) + camera->viewX;
    y = screen.halfHeight + zoom * (c * dy - s * dx) + camera->viewY;
}
// The bar stays out this long after a flight ends.
constexpr int kKeepShownAfterFlightTicks = 200;
constexpr float kJournalFadeFactor = 6.6666665f;

void raise(HoKept<HoScriptSignal>& signal)
{
    if (signal != nullptr)
        signal->fireNext = true;
    signal = nullptr;
}

void showAt(ESceneElement* element, float x, float y, float time, bool show)
{
    if (element == nullptr)
        return;
    element->holdPosition = true;
    element->heldX = x;
    element->heldY = y;
    element->currentTime = time;
    if (show)
        element->visible = true;
    element->changed = true;
}

// A whole picture white into four corners (no picture or no graphic: nothing).
void drawIntoQuad(HoTexture* picture, const float corners[8], float alpha)
{
    if (picture == nullptr || picture->picture() == nullptr)
        return;
    float quad[8];
    std::copy(corners, corners + 8, quad);
    float rect[4] = {0.0f, 0.0f, picture->width(), picture->height()};
    if (!picture->mapSourceRect(rect, quad))
        return;
    float source[8] = {rect[0], rect[1], rect[2], rect[1], rect[2], rect[3], rect[0], rect[3]};
    HoTextureBatch::bind(picture, 0);
    HoTextureBatch::setColor(1.0f, 1.0f, 1.0f, alpha);
    picture->blitQuad(source, quad);
}

// The piece of an interactive hidden-object item a flight carries, if any.
HoInventoryIhoItem::Piece* flyingPiece(const HoPickingAnimation* a)
{
    if (a->item == nullptr || a->item->kind != HoInventoryItem::kKindIho || a->element == nullptr)
        return nullptr;
    return static_cast<HoInventoryIhoItem*>(a->item.get())->findPiece(a->element->name);
}

// An emitter that stops emitting ends once its last particle has died.
void stopEmitting(HoParticleSystemInstance* emitter)
{
    if (emitter != nullptr)
        emitter->finished = true;
}

void hide(ESceneElement* element)
{
    if (element == nullptr)
        return;
    element->visible = false;
    element->changed = true;
}

} // namespace

void HoContent::startPickingAnimation(int kind, ESceneElement* element, HoInventoryItem* item,
                                      HoScriptSignal* landed)
{
    auto record = std::make_unique<HoPickingAnimation>();
    HoPickingAnimation* a = record.get();
    a->duration = std::max(1, roundToInt(contentsettings::number(engine_, "hud.inventory.picking_anim_time", 1.5f) *
                                         100.0f));
    a->kind = kind;
    a->item = item;
    a->signal = landed;
    a->element = element;
    pickingAnimations_.push_back(std::move(record));

    if (item != nullptr && !item->isUsed()) {
        if (HoInventoryIhoItem::Piece* piece = flyingPiece(a))
            piece->flying = true;
        ++item->flights;
        if (kind != kPickBackToBar) {
            // The bar's layout hooks may take the element's scene away: the
            // flight then goes on from what its record still holds.
            HoCallOut out(this);
            addToInventoryBar(item);
            // A save or a scene switch in those hooks ends every flight (the
            // record then waits in the limbo): nothing more goes into it.
            if (a->kind == 0)
                return;
            if (out.changed())
                element = a->element;
        }
        // The bar scrolls to and announces only what it holds: an
        // interactive hidden-object item lies in its scene's own bar and
        // goes with that scene.
        if (item->kind != HoInventoryItem::kKindIho)
            inventoryScrollToItem_ = item;
    } else if (item != nullptr) {
        a->taken = true;
    }

    Strova* engine = engine_;
    auto hold = [engine](HoTexture* texture) {
        if (texture != nullptr && engine != nullptr)
            engine->resources().acquire(texture);
        return texture;
    };

    if ((item != nullptr && item->isUsed()) || element == nullptr || element->renderable == nullptr) {
        if (kind != kPickBackToBar) {
            finishPickingAnimation(a);
            return;
        }
        // The hand may already be empty (the drop emptied it): the item's
        // own picture flies then.
        HoInventoryItem* flying = handItem_ != nullptr ? handItem_.get() : item;
        a->image = hold(flying != nullptr ? flying->image : nullptr);
        if (a->image == nullptr) {
            finishPickingAnimation(a);
            return;
        }
        a->start = {pointer_.x, pointer_.y, 0.0f, 0.0f, 0.5f, 0.5f, 0.0f};
        if (flying != nullptr) {
            a->start.width = flying->boxWidth;
            a->start.height = flying->boxHeight;
        }
        if (item != nullptr)
            a->target = {item->homeCentreX(), item->homeCentreY(), item->boxWidth, item->boxHeight, 0.5f, 0.5f, 0.0f};
        a->phase = 1;
        return;
    }

    HoScene* scene = element->scene;
    if (scene != nullptr) {
        std::string picked = std::string(element->name) + "_picked";
        const char* pickedName = lookupName(picked.c_str());
        ESceneElement* pickedElement = pickedName != nullptr ? scene->findElement(pickedName) : nullptr;
        if (pickedElement != nullptr && pickedElement->renderable != nullptr)
            a->image = pickedElement->renderable->getTexture();
    }
    bool pickedPicture = a->image != nullptr;
    int scaleAllowed = contentsettings::switchValue(engine_, "inventory.pickup.scale.allowed", 0);
    bool shrink = kind != kPickIntoJournal && kind != kPickBackToBar && scaleAllowed == 1;
    if (shrink) {
        a->startScaleX = element->transform.scaleX.numberOr(1.0f);
        a->startScaleY = element->transform.scaleY.numberOr(1.0f);
        element->holdScaleX = element->holdScaleY = true;
        element->heldScaleX = a->startScaleX;
        element->heldScaleY = a->startScaleY;
        a->shrinkLength = a->shrinkCountdown =
            static_cast<int>(contentsettings::number(engine_, "hud_inventory_scale_anim_time", 0.2f) * 100.0f);
        if (!pickedPicture && (item == nullptr || item->totalCount() < 2) && engine != nullptr) {
            std::string path = "data/" + std::string(folder_ != nullptr ? folder_ : "") + "/" +
                               contentsettings::text(engine_, "scenes.paths.inventory", "data/inventory/") +
                               element->name + ".png";
            a->image = engine->getTexture(internName(path.c_str()));
            if ((a->image == nullptr || a->image->picture() == nullptr) && item != nullptr)
                a->image = item->image;
        }
    }
    if (a->image == nullptr)
        a->image = element->renderable->getTexture();
    hold(a->image);

    a->start.x = element->transform.absX.numberOr(0.0f);
    a->start.y = element->transform.absY.numberOr(0.0f);
    sceneToScreen(element, a->start.x, a->start.y);
    if (shrink)
        a->clickParticle =
            spawnParticleByName("object_pick_click", element, 0, hudScene_, a->start.x, a->start.y, false);
    bool itemBox = (item != nullptr && item->kind == HoInventoryItem::kKindIho) ||
                   (scaleAllowed == 1 && !pickedPicture && item != nullptr);
    a->start.width = itemBox ? item->boxWidth : element->transform.w.numberOr(0.0f);
    a->start.height = itemBox ? item->boxHeight : element->transform.h.numberOr(0.0f);
    a->start.pivotX = element->transform.pivotX.numberOr(0.5f);
    a->start.pivotY = element->transform.pivotY.numberOr(0.5f);
    a->start.angle = scaleAllowed != 0 && scaleAllowed != 1 ? element->transform.absAngle.numberOr(0.0f) : 0.0f;

    if (kind == kPickIntoBar && item != nullptr) {
        a->target = {item->homeCentreX(), item->homeCentreY(), item->boxWidth, item->boxHeight, 0.5f, 0.5f,
                     a->start.angle};
    } else if (kind == kPickIntoJournal) {
        const EValue* x = sceneValue(activeScene_, "#e_journal_pick_to_x");
        const EValue* y = sceneValue(activeScene_, "#e_journal_pick_to_y");
        a->target.x = x != nullptr && x->isNumber() ? x->number
                                                    : contentsettings::number(engine_, "journal.pick_to_x", 60.0f);
        a->target.y = y != nullptr && y->isNumber() ? y->number
                                                    : contentsettings::number(engine_, "journal.pick_to_y", 673.0f);
        a->target.width = a->target.height = 60.0f;
        a->target.angle = a->start.angle;
        if (hasBody(globals_.onDiaryPicked)) {
            globals_.onDiaryPicked->call(true, nullptr);
            // The hook may have switched scenes, which ends every flight:
            // sparks spawned into an ended record would never go back to
            // their pool.
            if (a->kind == 0)
                return;
        }
    }
    a->phase = 1;
    bool iho = item != nullptr && item->kind == HoInventoryItem::kKindIho;
    for (int i = 0; i < HoPickingAnimation::kParticleCount; ++i) {
        if (i == HoPickingAnimation::kParticleCount - 1 && !iho)
            break;
        a->particles[i] = spawnParticleByName(kFoundParticles[i], nullptr, 0, hudScene_, a->start.x, a->start.y, false);
    }
    ++activityCount_;
}

void HoContent::updatePickingAnimations()
{
    // By index, the bound read again: a landing's hooks may start flights
    // or end them all (a scene switch, whose flights go to the limbo); a
    // flight no longer in its place ends the walk for this tick.
    auto stillListed = [this](size_t index, const HoPickingAnimation* a) {
        return index < pickingAnimations_.size() && pickingAnimations_[index].get() == a;
    };
    for (size_t index = 0; index < pickingAnimations_.size();) {
        HoPickingAnimation* a = pickingAnimations_[index].get();
        if (a->shrinkCountdown > 0 && a->element != nullptr) {
            --a->shrinkCountdown;
            float factor = static_cast<float>(a->shrinkCountdown) / static_cast<float>(std::max(a->shrinkLength, 1));
            a->element->visible = true;
            a->element->heldScaleX = a->startScaleX * factor;
            a->element->heldScaleY = a->startScaleY * factor;
            if (factor <= 0.2f) {
                a->element->visible = false;
                a->shrinkCountdown = 0;
            }
            a->element->changed = true;
            if (HoParticleSystemInstance* click = a->clickParticle; click != nullptr && click->running)
                click->update(HoParticleSystemInstance::kModeReset);
            ++index;
            continue;
        }
        if (a->kind != 0) {
            if (a->kind == kPickIntoBar && a->item != nullptr) {
                a->target.x = a->item->homeCentreX();
                a->target.y = a->item->homeCentreY();
                a->target.width = a->item->boxWidth;
                a->target.height = a->item->boxHeight;
            }
            if (a->phase == 1) {
                ++a->elapsed;
                if (a->elapsed < a->duration) {
                    if (a->elapsed >= a->duration - kStopEmittingTicks) {
                        for (HoParticleSystemInstance* particle : a->particles)
                            stopEmitting(particle);
                    }
                    ++activityCount_;
                } else if (a->kind == kPickIntoBar) {
                    raise(a->signal);
                    stopEmitting(a->clickParticle);
                    landPickedItem(a);
                    // Unless a save in its hooks finished it meanwhile.
                    if (a->kind != 0) {
                        a->phase = 2;
                        a->elapsed = 0;
                        a->duration = HoPickingAnimation::kHighlightTicks;
                        if (a->item != nullptr) {
                            showAt(globals_.pickupBack, a->item->boxCentreX(), a->item->boxCentreY(), -25.0f,
                                   false);
                            showAt(globals_.pickupFront, a->item->boxCentreX(), a->item->boxCentreY(), 0.0f, true);
                        }
                        ++activityCount_;
                    }
                } else {
                    finishPickingAnimation(a);
                }
            } else if (a->phase == 2) {
                ++a->elapsed;
                if (a->elapsed < HoPickingAnimation::kHighlightTicks) {
                    if (globals_.pickupBack != nullptr && globals_.pickupBack->currentTime >= 0.0f)
                        globals_.pickupBack->visible = true;
                    ++activityCount_;
                } else {
                    finishPickingAnimation(a);
                }
            } else {
                finishPickingAnimation(a);
            }
            if (!stillListed(index, a))
                return;
        }
        // The particles (one whose source went has gone back already).
        for (HoKept<HoParticleSystemInstance>& particle : a->particles) {
            if (particle == nullptr)
                continue;
            if (!particle->running) {
                particlePools().recycleInstance(particle);
                particle = nullptr;
                continue;
            }
            // Held in place (mode 0) until the flight is first drawn.
            particle->update(a->particleTickStep);
        }
        // An emitter's loop hook may have ended every flight too.
        if (!stillListed(index, a))
            return;
        if (a->kind == 0 && a->particles[0] == nullptr) {
            for (HoParticleSystemInstance* particle : a->particles)
                particlePools().recycleInstance(particle);
            if (a->clickParticle != nullptr)
                particlePools().recycleInstance(a->clickParticle);
            pickingAnimations_.erase(pickingAnimations_.begin() + static_cast<std::ptrdiff_t>(index));
            continue;
        }
        ++index;
    }
}

void HoContent::landPickedItem(HoPickingAnimation* a)
{
    // Landed before its hooks run: a save they make finishes every flight,
    // and must not land this one again.
    if (a->landed)
        return;
    a->landed = true;
    HoInventoryItem* item = a->item;
    if (item != nullptr && !a->taken && a->kind != kPickBackToBar) {
        // An interactive hidden-object item collects the piece that flew.
        if (item->kind == HoInventoryItem::kKindIho)
            static_cast<HoInventoryIhoItem*>(item)->landPiece(a->element);
        else
            item->take(1, a->element != nullptr ? HoInventoryItem::pieceNumberOf(a->element->name) : 0);
        a->taken = true;
    }
    if (item != nullptr && !a->flightReleased) {
        item->flights = std::max(0, item->flights - 1);
        a->flightReleased = true;
        if (HoInventoryIhoItem::Piece* piece = flyingPiece(a))
            piece->flying = false;
    }
    for (HoParticleSystemInstance* particle : a->particles)
        stopEmitting(particle);
    if (item != nullptr && a->kind != kPickBackToBar)
        spawnParticleByName("item_in_inventory", nullptr, 0, hudScene_, item->boxCentreX(), item->boxCentreY(), true);
    raise(a->signal);
}

void HoContent::finishPickingAnimation(HoPickingAnimation* a)
{
    if (a == nullptr || a->kind == 0)
        return;
    if (a->image != nullptr && engine_ != nullptr)
        engine_->resources().release(a->image);
    a->image = nullptr;
    landPickedItem(a);
    a->phase = 0;
    if (a->item != nullptr)
        inventoryKeepShownTimer_ = kKeepShownAfterFlightTicks;
    hide(globals_.pickupBack);
    hide(globals_.pickupFront);
    if (a->element != nullptr && a->shrinkLength > 0) {
        a->element->holdScaleX = a->element->holdScaleY = false;
        a->element->changed = true;
    }
    a->kind = 0;
    a->item = nullptr;
}

void HoContent::finishPickingAnimations()
{
    // A landing runs `on_picked_inventory_item`, whose `pick` may start
    // another flight: counted again each time, so it lands too (its item is
    // taken) before the list is emptied.
    for (size_t i = 0; i < pickingAnimations_.size(); ++i)
        finishPickingAnimation(pickingAnimations_[i].get());
    // A landing whose hook got here (a save, a scene switch) is still on
    // the stack: the records wait in the limbo until the end of the frame.
    std::vector<std::unique_ptr<HoPickingAnimation>> ended;
    ended.swap(pickingAnimations_);
    HoRetiredObjects* limbo = openLimbo();
    for (auto& animation : ended) {
        for (HoKept<HoParticleSystemInstance>& particle : animation->particles) {
            if (particle != nullptr)
                particlePools().recycleInstance(particle);
            particle = nullptr;
        }
        if (animation->clickParticle != nullptr)
            particlePools().recycleInstance(animation->clickParticle);
        animation->clickParticle = nullptr;
        animation->element = nullptr;
        animation->item = nullptr;
        animation->signal = nullptr;
        if (limbo != nullptr)
            limbo->retire(std::move(animation));
    }
}

void HoContent::renderPickingAnimations()
{
    for (const auto& record : pickingAnimations_) {
        HoPickingAnimation* a = record.get();
        if (a->shrinkCountdown > 0) {
            if (a->clickParticle != nullptr)
                a->clickParticle->render(1.0f, false);
            continue;
        }
        for (int i = 0; i < 4; ++i) {
            if (a->particles[i] != nullptr && a->particles[i]->running)
                a->particles[i]->render(1.0f, false);
        }
        if (a->kind != 0 && a->phase == 1 && a->image != nullptr && a->image->picture() != nullptr) {
            float t = static_cast<float>(a->elapsed) / static_cast<float>(a->duration);
            float arc = t - t * t;
            float x = a->start.x + (a->target.x - a->start.x) * t;
            float y = a->start.y + (a->target.y - a->start.y) * t - 400.0f * arc;
            float width, height;
            if (a->start.width > a->start.height) {
                width = a->start.width + (a->target.width - a->start.width) * t;
                height = a->start.width != 0.0f ? width * a->start.height / a->start.width : 0.0f;
            } else {
                height = a->start.height + (a->target.height - a->start.height) * t;
                width = a->start.height != 0.0f ? height * a->start.width / a->start.height : 0.0f;
            }
            if (a->kind != kPickBackToBar) {
                width *= 1.0f + 4.0f * arc;
                height *= 1.0f + 4.0f * arc;
            }
            float e = 2.0f * t - t * t;
            float pivotX = a->start.pivotX + (a->target.pivotX - a->start.pivotX) * e;
            float pivotY = a->start.pivotY + (a->target.pivotY - a->start.pivotY) * e;
            float angle = a->start.angle + (a->target.angle - a->start.angle) * e;
            // The element's angle is a script's number: one no whole number
            // holds turns by 0.
            const float turn = angle * 182.04445f;
            const int64_t whole = turn > -9.2e18f && turn < 9.2e18f ? static_cast<int64_t>(turn) : 0;
            uint32_t index = static_cast<uint32_t>(whole) & 0xFFFFu;
            float s = sineTable()[index], c = cosineTable()[index];
            float left = -pivotX * width, right = (1.0f - pivotX) * width;
            float top = -pivotY * height, bottom = (1.0f - pivotY) * height;
            const float local[8] = {left, top, right, top, right, bottom, left, bottom};
            float quad[8];
            for (int corner = 0; corner < 4; ++corner) {
                float lx = local[corner * 2], ly = local[corner * 2 + 1];
                quad[corner * 2] = x + lx * c - ly * s;
                quad[corner * 2 + 1] = y + lx * s + ly * c;
            }
            float alpha = a->kind == kPickIntoBar ? 1.0f : std::clamp((1.0f - t) * kJournalFadeFactor, 0.0f, 1.0f);
            // A piece of an interactive item flies as it will lie over the
            // item's silhouette (the item's box is the flight's size); such an
            // item flying back from the hand brings the pieces it holds.
            HoInventoryIhoItem::Piece* piece = flyingPiece(a);
            ESceneElement* pieceElement = piece != nullptr && piece->flying ? piece->picked.get() : nullptr;
            if (a->kind == kPickBackToBar && a->item != nullptr && a->item->kind == HoInventoryItem::kKindIho) {
                for (const HoInventoryIhoItem::Piece* held : static_cast<HoInventoryIhoItem*>(a->item.get())->pieces) {
                    if (held->isPicked && held->picked != nullptr && held->picked->renderable != nullptr)
                        drawIntoQuad(held->picked->renderable->getTexture(), quad, alpha);
                }
            } else if (pieceElement != nullptr && pieceElement->renderable != nullptr) {
                drawIntoQuad(pieceElement->renderable->getTexture(), quad, alpha);
            } else {
                drawIntoQuad(a->image, quad, alpha);
            }
            // An item of pieces flies back with the pieces it holds.
            if (a->kind == kPickBackToBar && a->item != nullptr && a->item->complex) {
                for (int piece = 0; piece < HoInventoryItem::kMaxPieces; ++piece) {
                    if (a->item->piecePicked[piece])
                        drawIntoQuad(a->item->pieceImages[piece], quad, alpha);
                }
            }
            for (int i = 0; i < 4; ++i) {
                if (a->particles[i] != nullptr) {
                    a->particles[i]->positionX = x;
                    a->particles[i]->positionY = y;
                }
            }
            a->particleTickStep = HoParticleSystemInstance::kModeSpawn;
        }
        if (a->particles[4] != nullptr)
            a->particles[4]->render(1.0f, false);
    }
    HoTextureBatch::flush();
}
