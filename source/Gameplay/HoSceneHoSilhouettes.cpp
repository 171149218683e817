// The silhouette strip of a hidden-object search: the objects to find shown
// as pictures ("sil_<name>" elements) fitted into boxes and slid into a
// horizontal strip, a page at a time or refilled as slots free up. A found
// object's silhouette crumbles to sand with a particle burst.
#include "Gameplay/HoSceneHo.h"

#include "Core/HoMath.h"
#include "Core/HoNameTable.h"
#include "Game/Strova.h"
#include "Gameplay/HoContent.h"
#include "Gameplay/HoContentSettings.h"
#include "Kit/KTrueText.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoEffectBreakUp.h"
#include "SceneObjects/HoParticleSystemInstance.h"
#include "Script/HoScriptVariable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Keeps the strip as two lists on the scene: silhouettes, pointing at entries of items, and
// silhouetteParticles, the bursts still alive. layoutSilhouettes is the centre: it works out box
// size and gap, lets refreshSilhouettes append items, slides the entries to their slots, then
// crumbles completed ones and tidies the bursts. updateSilhouetteMode has to hide the items first,
// so that the layout shows again just those in the strip. An entry leaves through the layout's own
// check or the sand's finish callback, and renderSilhouettes draws what is left.
constexpr float kPi = 3.14159265358979f;

// Script switches count as on at exactly 1; a missing value, a text or another number is off.
bool isOne(const EValue* value) { return value != nullptr && value->isNumber() && value->number == 1.0f; }

void setShown(ESceneElement* element, bool shown)
{
    if (element == nullptr)
        return;
    element->visible = shown;
    element->changed = true;
}

} // namespace

void HoSceneHo::stopSilhouetteParticles()
{
    for (HoKeptEmitter& burst : silhouetteParticles)
        finishEmitter(burst);
    silhouetteParticles.clear();
}

// Empties the strip without deleting its items. A page tick of 0 means that no page is waiting, so
// the next refresh starts its delay afresh.
void HoSceneHo::resetSilhouettes()
{
    silhouettePageTick = 0;
    silhouettes.clear();
    stopSilhouetteParticles();
    silhouetteMode = false;
}

// Ends the bursts whose silhouette has left the strip, and forgets a burst only when it has
// stopped and its last particle is gone, so that sparks in the air finish their flight. The walk
// runs backwards because takeAt shortens the list under it.
void HoSceneHo::updateSilhouetteParticles()
{
    for (int i = silhouetteParticles.count - 1; i >= 0; --i) {
        HoParticleSystemInstance* emitter = keptEmitter(silhouetteParticles[i]);
        if (emitter == nullptr) {
            silhouetteParticles.takeAt(i);
            continue;
        }
        bool inStrip = false;
        for (const HoSceneHOItem* item : silhouettes)
            inStrip = inStrip || (item->silhouette != nullptr && item->silhouette == emitter->placement);
        if (!inStrip)
            emitter->finished = true;
        if (!emitter->running && emitter->particles.count == 0)
            silhouetteParticles.takeAt(i);
    }
}

// Compares the script's switch with silhouetteMode: still set with the switch off, it means the
// strip is being left, and the items return to their base places, since the layout has moved them.
void HoSceneHo::updateSilhouetteMode()
{
    const bool on = isOne(silhouetteModeValue);
    if (silhouetteMode && !on) {
        for (HoSceneHOItem* item : items) {
            item->x = item->baseX;
            item->y = item->baseY;
            item->shown = true;
        }
    }
    if (!on)
        return;
    for (HoSceneHOItem* item : items)
        item->shown = false;
    // One item without a picture turns the whole mode off, completed or not: the switch goes to 0
    // and the items hidden just above are shown again.
    for (const HoSceneHOItem* item : items) {
        if (item->silhouette == nullptr) {
            // An object without a picture cannot be shown in the strip.
            if (silhouetteModeValue != nullptr)
                silhouetteModeValue->setNumber(0.0f);
            for (HoSceneHOItem* entry : items)
                entry->shown = true;
            return;
        }
    }
}

// Scales the element to touch the box on one side and keep its proportions; small pictures are
// enlarged too. In a 300 by 300 box, 100 by 200 compares 3 with 1.5 and becomes 150 by 300, while
// 200 by 100 becomes 300 by 150. The side computed from the ratio is written first, because it
// needs the other side's old value.
void HoSceneHo::fitSilhouette(ESceneElement* element)
{
    if (element == nullptr || element->width <= 0.0f || element->height <= 0.0f)
        return;  // nothing to fit (and nothing to divide by)
    if (silhouetteBoxWidth / element->width > silhouetteBoxHeight / element->height) {
        element->width = element->width * silhouetteBoxHeight / element->height;
        element->height = silhouetteBoxHeight;
    } else {
        element->height = element->height * silhouetteBoxWidth / element->width;
        element->width = silhouetteBoxWidth;
    }
    element->changed = true;
}

// Appends items by one of two rules: with a refresh count of 0 a new page comes only once the
// strip is empty, otherwise free slots are refilled. Appending fits the picture to the box, so the
// box size must be set before the call.
void HoSceneHo::refreshSilhouettes()
{
    const char* prefix = isZoomZone ? "hud.inventory_mho.sil_visible_items" : "hud.inventory_ho.sil_visible_items";
    float visibleSetting = configFloat(prefix, 5.0f);
    variableNumber("#e_ho_siluete_visible_items_count", visibleSetting);
    // Script numbers, which may be any number at all; fewer slots than none
    // are none, so the free slots below never go past the int range.
    const int visible = std::max(0, truncateToInt(visibleSetting));
    // The script's number, when there is one, takes precedence over the configuration.
    float refreshSetting = configFloat("hud.inventory_ho.sil_refresh_after", 0.0f);
    if (silhouetteRefreshValue != nullptr && silhouetteRefreshValue->isNumber())
        refreshSetting = silhouetteRefreshValue->number;
    const int refresh = std::max(0, truncateToInt(refreshSetting));

    auto append = [this](HoSceneHOItem* item) {
        silhouettes.add(item);
        fitSilhouette(item->silhouette);
    };

    if (refresh == 0) {
        if (silhouettes.count > 0 || visible < 1)
            return;
        // The first item not yet complete decides the page. With 5 visible, index 7 gives 7 / 5 +
        // 1 = page 2, and the walk stops at index 10. This relies on items being in index order.
        int page = 0;
        for (HoSceneHOItem* item : items) {
            if (item->isComplete())
                continue;
            if (page == 0)
                page = item->index / visible + 1;
            if (item->index >= page * visible)
                break;
            if (item->silhouette == nullptr) {
                silhouettes.clear();
                if (silhouetteModeValue != nullptr)
                    silhouetteModeValue->setNumber(0.0f);
                return;
            }
            const float delay = nextSlotDelayValue != nullptr ? nextSlotDelayValue->numberOr(0.0f) : 0.0f;
            if (page == 1 || !(delay > 0.0f)) {
                append(item);
                continue;
            }
            // A later page waits its delay after the last one cleared.
            if (silhouettePageTick == 0)
                silhouettePageTick = truncateToInt(static_cast<double>(tickCount) + delay);
            if (tickCount > silhouettePageTick)
                append(item);
        }
        if (silhouettes.count > 0)
            silhouettePageTick = 0;
        return;
    }
    // Refilling waits until enough slots are free: with 5 visible and a refresh count of 2, a
    // strip of 4 is left alone and a strip of 3 is filled up to 5.
    if (visible - silhouettes.count < refresh)
        return;
    for (HoSceneHOItem* item : items) {
        if (silhouettes.count >= visible)
            break;
        if (!item->isComplete() && item->silhouette != nullptr && !silhouettes.contains(item))
            append(item);
    }
}

void HoSceneHo::layoutSilhouettes()
{
    if (isOne(disableItemsValue))
        return;
    float centreX = 0.0f, centreY = 0.0f, gap = 0.0f, slide = 1.0f;
    float visibleSetting = configFloat(isZoomZone ? "hud.inventory_mho.sil_visible_items" : "hud.inventory_ho.sil_visible_items", 5.0f);
    variableNumber("#e_ho_siluete_visible_items_count", visibleSetting);
    // At least one slot, because the zoom zone's box width is divided by this count.
    const float visible = std::max(1.0f, std::floor(visibleSetting));
    if (!isZoomZone) {
        centreX = configFloat("hud.inventory_ho.sil_x", 650.0f);
        centreY = configFloat("hud.inventory_ho.sil_y", 512.0f);
        silhouetteBoxWidth = configFloat("hud.inventory_ho.sil_w", 300.0f);
        silhouetteBoxHeight = configFloat("hud.inventory_ho.sil_h", 300.0f);
        gap = configFloat("hud.inventory_ho.sil_dist", 0.0f);
        slide = configFloat("hud.inventory_ho.scroll_speed", 1.0f);
    } else {
        ESceneElement* background = findElement(lookupName("inventory_mho_background"));
        if (background == nullptr) {
            reportMissingListBackground();
            return;
        }
        gap = configFloat("hud.inventory_mho.sil_dist", 0.0f);
        variableNumber("#e_ho_siluete_distance", gap);
        slide = configFloat("hud.inventory_mho.scroll_speed", 10.0f);
        centreX = background->x.numberOr(0.0f);
        centreY = background->y.numberOr(0.0f);
        const float sx = background->sx.numberOr(1.0f);
        const float sy = background->sy.numberOr(1.0f);
        // The slots share nine tenths of the background's width, less the gaps between them: 1000
        // wide at scale 1, with 5 slots and a gap of 10, gives (900 - 40) / 5 = 172. The gap must
        // be settled before this.
        silhouetteBoxWidth = (background->width * sx * 0.9f - (visible - 1) * gap) / visible;
        silhouetteBoxHeight = background->height * sy - background->transform.h.numberOr(0.0f) * sy * 0.2f;
    }
    // A speed of zero or less would leave entries short of their slots or drive them away, so
    // there is a least step.
    slide = std::max(slide, 0.1f);
    variableNumber("#e_ho_siluete_distance", gap);

    // The entries are hidden again every tick (updateSilhouetteMode): only
    // the silhouettes appended now are new to the strip.
    const int alreadyInStrip = silhouettes.count;
    refreshSilhouettes();

    // The hooks below may make the items go (`ho_reset`, `ho_do_init`, a
    // `goto_clean`): the walk ends there.
    const unsigned generation = itemsGeneration_;
    const int n = silhouettes.count;
    // Centres the row on centreX. Three boxes of 300 with a gap of 20 around 650 start at 650 -
    // 450 - 20 = 180, which puts the slot centres at 330, 650 and 970.
    float left = centreX - static_cast<float>(n) * silhouetteBoxWidth / 2;
    if (n > 1)
        left -= static_cast<float>(n - 1) * gap / 2;
    for (int i = 0; i < silhouettes.count; ++i) {
        HoSceneHOItem* item = silhouettes[i];
        if (i >= alreadyInStrip) {
            EValue itemName;
            itemName.setText(internName(item->name));
            callScript("e_on_enable_ho_item", &itemName);
            if (generation != itemsGeneration_)
                return;
        }
        item->shown = true;
        const float targetX = left + static_cast<float>(i) * silhouetteBoxWidth + silhouetteBoxWidth / 2 +
                              static_cast<float>(i) * gap;
        // One step towards the slot, cut off at the target so that the entry never swings past it:
        // from 300 to 330 with a step of 20 it goes to 320, then 330.
        item->x = item->x < targetX ? std::min(targetX, item->x + slide) : std::max(targetX, item->x - slide);
        item->y = centreY;
        ESceneElement* element = item->silhouette;
        if (element == nullptr)
            continue;
        // A hidden silhouette (its sand running) is placed through its forced
        // position, which its tracks do not overwrite.
        if (element->visible) {
            element->transform.absX.setNumber(item->x);
            element->transform.absY.setNumber(item->y);
        } else {
            element->holdPosition = true;
            element->heldX = item->x;
            element->heldY = item->y;
        }
    }

    // Backwards, since a finished entry is taken out during the walk.
    for (int i = silhouettes.count - 1; i >= 0; --i) {
        HoSceneHOItem* item = silhouettes[i];
        ESceneElement* element = item->silhouette;
        if (element == nullptr)
            continue;
        if (item->isComplete()) {
            // The counter is raised below, so the sand, the burst and the removal hook start only
            // on the first pass that finds the item complete.
            if (item->completedTicks == 0) {
                auto* sand = new HoEffectSand(element, 50, 30, 1.5f);
                sand->showOwner = false;
                sand->finishCallback.kind = HoEffectCallback::kNative;
                sand->finishCallback.native = &HoSceneHo::onSilhouetteSandFinished;
                element->effects.add(sand);
                setShown(element, false);
                if (content != nullptr) {
                    if (HoParticleSystemInstance* burst = content->spawnParticleByName(
                            "ho_siluete_found", element, 0, this, 0.0f, 0.0f, true))
                        silhouetteParticles.add(HoKeptEmitter::of(burst));
                }
                EValue itemName;
                itemName.setText(internName(item->name));
                callScript("e_on_remove_sil_ho_item", &itemName);
                if (generation != itemsGeneration_)
                    return;
            }
            ++item->completedTicks;
            bool sandRunning = false;
            for (HoEffect* effect : element->effects)
                sandRunning = sandRunning || (effect->typeCode == HoEffect::kSand && !effect->done);
            // The callback may have removed the entry already; this check also covers a sand that
            // is done or no longer among the effects.
            if (!sandRunning)
                silhouettes.takeAt(i);
            continue;
        }
        // The silhouette pulses while its object disappears.
        for (ESceneElement* copy : item->elements) {
            HoSceneElementHoInfo* info = copy != nullptr ? copy->hoInfo : nullptr;
            ESceneElement* picked = info != nullptr && info->picked != nullptr ? info->picked.get() : copy;
            if (picked == nullptr || picked->hoInfo == nullptr || !picked->hoInfo->disappearing)
                continue;
            // Folds the timer into a wave of 35 steps that rises to 17.5 and falls again. Timer 4
            // gives 75 % 35 = 5, and timer 29 gives 30, folded to 5 as well. The value becomes an
            // angle of at most 10 degrees, so the scale runs from 1 to about 1.17. A negative
            // timer can leave a negative remainder, hence the added 35.
            float t = static_cast<float>((picked->hoInfo->disappearTimer + 71) % 35);
            if (t < 0)
                t += 35;
            if (t > 17.5f)
                t = 35 - t;
            const float f = 1.0f + std::sin(t * 0.5714286f * kPi / 180.0f);
            scaleWorldSize(element, f);
            // One disappearing copy is enough; several at once must not scale the picture
            // repeatedly.
            break;
        }
    }
    // Comes after the removals, so that the burst of an entry taken out above is told to finish in
    // the same call.
    updateSilhouetteParticles();
}

void HoSceneHo::removeSilhouetteOf(ESceneElement* element)
{
    for (int i = silhouettes.count - 1; i >= 0; --i) {
        if (silhouettes[i]->silhouette == element)
            silhouettes.takeAt(i);
    }
}

// The callback is handed only the effect, so the scene is reached through the effect's owner; an
// owner in another kind of scene is ignored.
void HoSceneHo::onSilhouetteSandFinished(HoEffect* effect)
{
    ESceneElement* element = effect != nullptr ? effect->owner : nullptr;
    if (element == nullptr)
        return;
    if (auto* scene = dynamic_cast<HoSceneHo*>(element->scene))
        scene->removeSilhouetteOf(element);
}

void HoSceneHo::renderSilhouettes()
{
    Strova* engine = engineOf();
    // Drawn before the silhouettes, so the bursts lie beneath them.
    for (const HoKeptEmitter& burst : silhouetteParticles) {
        if (HoParticleSystemInstance* emitter = keptEmitter(burst))
            emitter->render(1.0f, false);
    }
    KTrueText* counterFont =
        engine != nullptr ? engine->getFont(contentsettings::integer(engine, "hud.inventory.font", 0)) : nullptr;
    for (HoSceneHOItem* item : silhouettes) {
        ESceneElement* element = item->silhouette;
        if (element == nullptr)
            continue;
        // With loading at run time the picture is loaded at its first drawing, and the flag keeps
        // later frames from loading it again.
        if (isRunTimeLoading() && !element->loadedByDrawing) {
            element->loadResources();
            element->loadedByDrawing = true;
        }
        // A silhouette stays hidden among the scene's elements (the scene
        // never draws it itself); the strip draws it with its own opacity.
        const EValue hiddenAlpha = element->alpha;
        element->alpha.setNumber(element->a.numberOr(1.0f) * element->customAlpha);
        element->drawFrame(1.0f);
        element->alpha = hiddenAlpha;
        // Only an object with several copies gets a counter, such as 2/5. In a 300 by 300 box it
        // sits 60 right of and 123 below the centre, before the counter offsets are added.
        if (item->elements.count > 1 && counterFont != nullptr && engine != nullptr) {
            char counter[32];
            std::snprintf(counter, sizeof counter, "%d/%d", item->foundCount, item->elements.count);
            engine->drawTextOutlined(counterFont, counter, 0, 0,
                                     element->transform.absX.numberOr(0.0f) + silhouetteBoxWidth * 0.2f + silhouetteCounterX,
                                     element->transform.absY.numberOr(0.0f) + silhouetteBoxHeight * 0.5f - 27 + silhouetteCounterY,
                                     2, 2, 1, 1, 1, 1, 1, 1, 1, 1);
        }
        if (element->particles != nullptr)
            element->particles->render(1.0f, false);
        if (engine != nullptr)
            engine->flushBatch();
    }
}
