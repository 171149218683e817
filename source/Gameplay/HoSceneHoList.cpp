// The list of a hidden-object search: slot layout, entry texts with their
// copies counter, the strike-out of a found name, the disappear animation
// of a found object in the scene and the completion of each find.
#include "Gameplay/HoSceneHo.h"

#include "Core/HoMath.h"
#include "Core/HoNameTable.h"
#include "Core/HoScreenMetrics.h"
#include "Core/HoTexture.h"
#include "Game/HoGame.h"
#include "Game/Strova.h"
#include "Gameplay/HoContent.h"
#include "Gameplay/HoContentUtilities.h"
#include "Kit/KGraphic.h"
#include "Kit/KTrueText.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoParticleSystemInstance.h"
#include "SceneObjects/HoRenderable.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// Character limit given to reencodeText when the whole text is wanted. The strike-out passes a
// smaller number there to get just the beginning of a name.
constexpr int kFullText = 1000000;

// std::lround rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
int roundedHalfAway(float x) { return static_cast<int>(std::lround(x)); }

// Gives null for a null scene as well as for a scene of another kind, so callers need one test for
// both.
HoSceneHo* hoSceneOf(HoScene* scene) { return dynamic_cast<HoSceneHo*>(scene); }

void setShown(ESceneElement* element, bool shown)
{
    if (element == nullptr)
        return;
    element->visible = shown;
    element->changed = true;
}

// An alpha that is no number counts as 0 and so fails the "fully shown" test (alpha equal to 1) in
// updateDisappear.
float alphaOf(const ESceneElement* element) { return element->alpha.numberOr(0.0f); }

} // namespace

// The element's world size is its own size times its world scale, times f;
// the element sets it again only when it changes.
void scaleWorldSize(ESceneElement* element, float f)
{
    // The size starts from the element's own width and height, not from the current world size.
    // Calls on successive ticks therefore do not multiply up, and a call with f = 1 gives the
    // plain size back.
    element->transform.w.setNumber(element->width * element->transform.scaleX.numberOr(1.0f) * f);
    element->transform.h.setNumber(element->height * element->transform.scaleY.numberOr(1.0f) * f);
}

namespace {

// sin x / x, whose limit at 0 is 1.
float sinc(float x) { return x == 0.0f ? 1.0f : std::sin(x) / x; }

// The element with a "subzone" / "concealed" named value above 0.
bool namedAbove(ESceneElement* element, const char* valueName)
{
    // A null element, a missing value and a value that is no number all give false, so callers can
    // pass an element without testing it.
    ENamedValue* value = element != nullptr ? element->getNamedValue(valueName, false) : nullptr;
    return value != nullptr && value->value.isNumber() && value->value.number > 0.0f;
}

} // namespace

// --- Item records ------------------------------------------------------------------

void HoSceneHOItem::place(int slotIndex, int count, bool zoomZoneList)
{
    // Placing an item also shows it. A caller that just moves slots has to save the flag and put
    // it back, as layoutList does.
    shown = true;
    index = slotIndex;
    // The grid grows with the count: 1 column up to one item, 2 for 2 to 4, 3 for 5 to 9, and 4
    // from 10 on. Rows are the count divided by the columns, rounded up and at most 3, so 5 items
    // give 3 columns and 2 rows, and 12 give 4 and 3. The row number just centres the grid; a slot
    // beyond it still gets a place further down.
    const int columns = count < 2 ? 1 : count < 5 ? 2 : count < 10 ? 3 : 4;
    // A damaged save may give any count: rows are worked out wide.
    const int rows = static_cast<int>(std::min<int64_t>(3, (static_cast<int64_t>(count) + columns - 1) / columns));
    // With a scene of another kind, or none, the fixed defaults below stand in for the
    // configuration and the script variables.
    HoSceneHo* owner = hoSceneOf(scene);
    float slotWidth = owner != nullptr ? owner->configFloat("hud.inventory_ho.w", 168.0f) : 168.0f;
    float slotHeight = owner != nullptr ? owner->configFloat("hud.inventory_ho.h", 23.0f) : 23.0f;
    float anchorX = owner != nullptr ? owner->configFloat("hud.inventory_ho.x", 512.0f) : 512.0f;
    float anchorY = owner != nullptr ? owner->configFloat("hud.inventory_ho.y", 711.0f) : 711.0f;
    if (owner != nullptr) {
        // The order matters: when the script has both variables, "#e_inventory_ho_w" is read last
        // and wins over "#e_inventory_ho_dw".
        owner->variableNumber("#e_inventory_ho_dw", slotWidth);
        owner->variableNumber("#e_inventory_ho_w", slotWidth);
        if (zoomZoneList)
            owner->variableNumber("#e_inventory_ho_dh", slotHeight);
    }
    width = slotWidth;
    height = slotHeight;
    // In a zoom zone the anchor is the centre of the background element. Without that element the
    // item keeps its earlier x and y, while its slot number and size are still updated.
    bool positioned = true;
    if (owner != nullptr && owner->isZoomZone) {
        ESceneElement* background = owner->findElement(lookupName("inventory_mho_background"));
        positioned = background != nullptr;
        if (background != nullptr) {
            anchorX = background->cx.numberOr(0.0f);
            anchorY = background->cy.numberOr(0.0f);
        }
    }
    if (positioned && columns > 0) {
        // The grid is centred on the anchor, and lower rows have a smaller y. With the default
        // sizes and 5 items (3 columns, 2 rows), slot 0 is at x = 512 - 168 = 344 and y = 711 +
        // 11.5 = 722.5, and slot 4 (column 1, row 1) at x = 512 and y = 699.5.
        x = baseX = anchorX - (columns - 1) * slotWidth / 2 + static_cast<float>(slotIndex % columns) * slotWidth;
        y = baseY = anchorY + (rows - 1) * slotHeight / 2 - static_cast<float>(slotIndex / columns) * slotHeight;
    }
    silhouette = nullptr;
    if (scene != nullptr) {
        // The silhouette is looked up under the full name first, then without its first three
        // characters: "ho_key" tries "sil_ho_key", then "sil_key". The length test keeps a name of
        // three characters or fewer from being cut to nothing.
        silhouette = scene->findElement(lookupName(("sil_" + std::string(name)).c_str()));
        if (silhouette == nullptr && std::strlen(name) > 3)
            silhouette = scene->findElement(lookupName(("sil_" + std::string(name + 3)).c_str()));
    }
}

bool HoSceneHOItem::isConcealed() const
{
    // One concealed copy is enough to make the whole item concealed; an item without elements is
    // not.
    for (ESceneElement* element : elements) {
        if (namedAbove(element, "concealed"))
            return true;
    }
    return false;
}

// --- Entries ---------------------------------------------------------------------

KTrueText* HoSceneHo::listFont() const
{
    // Null without an engine, and whatever getFont gives for the configured number otherwise.
    // measureListEntries and renderItemList both handle a null font.
    Strova* engine = engineOf();
    return engine != nullptr ? engine->getFont(static_cast<int>(configFloat("hud.ho.inventory_font", 0.0f))) : nullptr;
}

std::string HoSceneHo::entryText(const ESceneElement* element) const
{
    const HoSceneHOItem* item = element->hoInfo != nullptr ? element->hoInfo->item.get() : nullptr;
    if (item == nullptr)
        return {};
    // The text key carries the parent scene's name when there is one, so item "ho_key" under a
    // parent "garden" is looked up as "garden_ho_key". Without a localized text the item's own
    // name is shown, less a leading "ho_".
    const std::string key = parentScene != nullptr && parentScene->name != nullptr
                                ? std::string(parentScene->name) + "_" + item->name
                                : std::string(item->name);
    Strova* engine = engineOf();
    const char* interned = lookupName(key.c_str());
    const char* localized = engine != nullptr && interned != nullptr ? engine->getLocalizedText(interned, 1) : nullptr;
    std::string text = localized != nullptr                          ? localized
                       : std::strncmp(item->name, "ho_", 3) == 0 ? item->name + 3
                                                                    : item->name;
    // The counter tells the copies still to find: 3 copies with 1 found give " (2)". It is left
    // out for a single object and once all copies are found, so the width of an entry can change
    // with each find.
    if (item->elements.count > 1 && item->foundCount < item->elements.count)
        text += " (" + std::to_string(item->elements.count - item->foundCount) + ")";
    return text;
}

float HoSceneHo::entryWidth(KTrueText* font, const std::string& text) const
{
    // The text is measured in the font's own encoding, as it is drawn. Dividing by the interface
    // scale gives a width in the same units as the slot positions; a scale of 0 or less counts as
    // 1.
    if (font == nullptr)
        return 0.0f;
    const char* converted = reencodeText(text.c_str(), kFullText, font->getDefaultEncoding());
    const float scale = uiScale() > 0.0f ? uiScale() : 1.0f;
    return font->getStringWidth(converted, 0, 1.0f) / scale;
}

// The item of an entry element (one whose item has a list slot), or null.
static HoSceneHOItem* entryItem(const ESceneElement* element, int objectCount)
{
    // Items waiting beyond the visible slots have an index of objectCount or more, so their
    // elements get null here and are neither measured nor drawn.
    HoSceneHOItem* item = element->hoInfo != nullptr ? element->hoInfo->item.get() : nullptr;
    return item != nullptr && item->index < objectCount ? item : nullptr;
}

void HoSceneHo::reportMissingListBackground()
{
    // Once per scene load: the list and the strip look for it every tick.
    if (listBackgroundReported_)
        return;
    // Set before the engine is looked up, so a scene without an engine does not build the message
    // again on later calls.
    listBackgroundReported_ = true;
    Strova* engine = engineOf();
    std::string message = "Missing element \"inventory_mho_background\" in scene " +
                          std::string(name != nullptr ? name : "");
    if (engine != nullptr)
        engine->reportError(message.c_str());
}

void HoSceneHo::bindListBackground()
{
    if (!isZoomZone)
        return;
    ESceneElement* background = findElement(lookupName("inventory_mho_background"));
    if (background == nullptr) {
        // When a background that was bound has gone, this call just drops it. The next call finds
        // listBackground already null and reports it.
        if (listBackground == nullptr)
            reportMissingListBackground();
        listBackground = nullptr;
        return;
    }
    listBackground = background;
    // The callback holds no pointer to this scene: it takes the scene it is called with and draws
    // nothing when that is not a hidden-object scene.
    background->drawCallback = [](ESceneElement*, HoScene* scene) {
        if (HoSceneHo* hidden = dynamic_cast<HoSceneHo*>(scene))
            hidden->renderItemList();
    };
}

// The picked element of an entry and its record (the element's own when it
// has no companion).
static HoSceneElementHoInfo* pickedInfo(ESceneElement* element, ESceneElement** picked = nullptr)
{
    // The element must have a hoInfo; callers test that first. The result can still be null, when
    // the companion has no record of its own. The flags and the timer of the disappear animation
    // are kept in this record, while the strike-out width and the found index stay with the
    // element's.
    ESceneElement* p = element->hoInfo->picked != nullptr ? element->hoInfo->picked.get() : element;
    if (picked != nullptr)
        *picked = p;
    return p->hoInfo;
}

void HoSceneHo::measureListEntries()
{
    // Decides when a running strike-out is wide enough. It writes -1 into strikeoutWidth as the
    // sign for "done", and the next updateStrikeOut that sees it counts the find.
    KTrueText* font = listFont();
    const bool singleRiddle = items.count == 1 && isRiddle();
    for (ESceneElement* element : elements()) {
        HoSceneHOItem* item = entryItem(element, objectCount);
        if (item == nullptr)
            continue;
        HoSceneElementHoInfo* info = element->hoInfo;
        HoSceneElementHoInfo* picked = pickedInfo(element);
        const bool strikingOut = picked != nullptr && picked->strikingOut;
        // Without a font there is no width to reach, so a running strike-out is ended at once;
        // otherwise the find would not be counted.
        if (font == nullptr) {
            if (strikingOut)
                info->strikeoutWidth = -1.0f;
            continue;
        }
        // A lone riddle object needs no measuring, because updateStrikeOut ends its strike-out
        // whatever the width is.
        if (singleRiddle && !silhouetteMode)
            continue;
        // The same choice as in renderItemList: one entry stands for all copies of an item, the
        // first one met before any find and the latest found one after that.
        if (!silhouetteMode && !item->drawn &&
            (item->foundCount == 0 || info->foundIndex == item->lastFoundIndex))
            item->drawn = true;
        // The line has to run past the name by kStrikeoutExtra: a name 100 wide is done at 120,
        // which is 60 steps from 0 at the default speed of 2.
        const float w = entryWidth(font, entryText(element));
        if (strikingOut && info->strikeoutWidth >= w + kStrikeoutExtra)
            info->strikeoutWidth = -1.0f;
    }
}

void HoSceneHo::applyDisabledItems()
{
    const bool disable = disableItemsValue != nullptr && disableItemsValue->isNumber() && disableItemsValue->number == 1.0f;
    for (HoSceneHOItem* item : items) {
        // Just the items hidden here get the disabled mark, so switching the list on again does
        // not show an item that was hidden for another reason.
        if (disable && item->shown) {
            item->shown = false;
            item->disabled = true;
        } else if (!disable && item->disabled) {
            item->shown = true;
            item->disabled = false;
        }
    }
}

void HoSceneHo::layoutList()
{
    Strova* engine = engineOf();
    HoGame* game = engine != nullptr ? engine->game() : nullptr;
    HoScene* hud = content != nullptr ? content->hudScene() : nullptr;
    ESceneElement* area = hud != nullptr ? hud->findElement(lookupName("_ho_hud_list")) : nullptr;
    // The phone layout applies only if the HUD has the "_ho_hud_list" area; it then replaces the
    // zoom-zone layout below, and other cases fall through to that one.
    if (game != nullptr && game->info().iPhone && area != nullptr) {
        const float width = area->transform.w.numberOr(0.0f) / 6;
        const float height = area->transform.h.numberOr(0.0f) / 2;
        for (HoSceneHOItem* item : items) {
            item->width = width;
            item->height = height;
            // The area is split into 6 columns and 2 rows around its centre. For an area 600 by
            // 100, slot 0 is at cx - 250, cy + 25, and slot 7 (column 1, row 1) at cx - 150, cy -
            // 25.
            item->x = item->baseX =
                static_cast<float>(item->index % 6) * width + area->cx.numberOr(0.0f) - 2.5f * width;
            item->y = item->baseY = area->cy.numberOr(0.0f) + height / 2 - static_cast<float>(item->index / 6) * height;
        }
        return;
    }
    if (isZoomZone && listBackground != nullptr) {
        // Only the slots move with the background: an entry hidden (disabled
        // or still waiting for a slot) stays hidden.
        const int count = std::min(items.count, objectCount);
        for (HoSceneHOItem* item : items) {
            const bool shown = item->shown;
            item->place(item->index, count, true);
            item->shown = shown;
        }
    }
}

bool HoSceneHo::contentKeepsEmitter(const HoParticleSystemInstance* emitter) const
{
    // Without a content there is no list of active emitters to look in, so the emitter counts as
    // kept and keptEmitter decides by the hand-out number alone.
    if (content == nullptr)
        return true;
    for (const HoParticleSystemInstance* kept : content->activeParticles()) {
        if (kept == emitter)
            return true;
    }
    return false;
}

HoParticleSystemInstance* HoSceneHo::keptEmitter(const HoKeptEmitter& kept) const
{
    // The pointer is compared before the instance is read: one the content
    // gave back may sit in its pool's free list, or the pool may be gone.
    if (kept.instance == nullptr || !contentKeepsEmitter(kept.instance))
        return nullptr;
    // An instance can be active again for another effect. Its hand-out number then differs from
    // the stored one, and the record must not move or stop it.
    return kept.instance->handOut == kept.handOut ? kept.instance.get() : nullptr;
}

void HoSceneHo::finishEmitter(HoKeptEmitter& kept)
{
    // The emitter is just marked as finished. The record is cleared in either case, so a second
    // call for it does nothing.
    if (HoParticleSystemInstance* emitter = keptEmitter(kept))
        emitter->finished = true;
    kept = HoKeptEmitter();
}

void HoSceneHo::dropEmitters(HoSceneElementHoInfo& info)
{
    for (HoKeptEmitter& emitter : info.dissolveEmitters)
        finishEmitter(emitter);
    finishEmitter(info.foundSparkle);
}

void HoSceneHo::updateStrikeOut()
{
    // Takes over a find once updateDisappear has set strikingOut. Each call widens the line by the
    // speed; when measureListEntries has set the width to -1, the following call here numbers and
    // counts the find.
    float speed = 2.0f;
    variableNumber("#e_ho_strikeout_speed", speed);
    if (std::isnan(speed))
        speed = 2.0f;  // a script's NaN is no speed at all: the usual one
    const bool singleRiddle = items.count == 1 && isRiddle();
    for (ESceneElement* element : elements()) {
        HoSceneElementHoInfo* info = element->hoInfo;
        if (info == nullptr || info->item == nullptr)
            continue;
        HoSceneElementHoInfo* picked = pickedInfo(element);
        if (picked == nullptr || !picked->strikingOut)
            continue;
        HoSceneHOItem* item = info->item;
        // A width that is no number (kept by a save) could never reach the end.
        if (singleRiddle || !(info->strikeoutWidth >= 0.0f)) {
            // Clearing strikingOut in the same step as raising foundCount makes each find count
            // once, as the next call skips the element.
            finishEmitter(info->foundSparkle);
            picked->strikingOut = false;
            info->found = true;
            // An index of 0 means the copy has no number yet. Copies are numbered in the order
            // they are found, so with 3 copies the last gets 3, which equals elements.count; the
            // drawing code uses that to pick the entry to strike out.
            if (info->foundIndex == 0) {
                item->lastFoundIndex += 1;
                info->foundIndex = item->lastFoundIndex;
            }
            item->foundCount += 1;
            // With all copies found the normal name is no longer drawn, and the grey name with its
            // line takes its place.
            if (item->foundCount == item->elements.count)
                item->alpha = 0.0f;
        } else {
            // A strike-out that cannot grow ends at once, as a finished one
            // does, so the object still counts as found.
            info->strikeoutWidth = speed > 0.0f ? info->strikeoutWidth + speed : -1.0f;
            // Keeps the normal name visible under the line while the strike-out runs.
            item->alpha = 1.0f;
        }
    }

    // A completed object's slot goes to the next object waiting beyond the
    // visible ones.
    const int visible = std::min(items.count, objectCount);
    // With no items beyond the visible slots there is nothing to move up, and a completed item
    // keeps its slot.
    if (objectCount >= items.count)
        return;
    for (int i = 0; i < visible; ++i) {
        if (!items[i]->isComplete())
            continue;
        for (int j = objectCount; j < items.count; ++j) {
            if (items[j]->isComplete())
                continue;
            // With 4 slots and 6 items, a completed item in slot 1 changes places with item 4 if
            // that one is not complete. The completed item then has index 4, so entryItem leaves
            // it out. Both must be placed again, since index and position have to follow the order
            // in items.
            std::swap(items[i], items[j]);
            items[i]->place(i, visible);
            items[j]->place(j, visible);
            break;
        }
    }
}

void HoSceneHo::updateDisappear()
{
    int type = static_cast<int>(configFloat("hud.ho.disappear_type", 1.0f));
    // 0 from the script means no override, and the configured type stays in force.
    if (overridePickValue != nullptr && overridePickValue->isNumber() && overridePickValue->number != 0.0f)
        type = truncateToInt(overridePickValue->number);  // a script's number: any at all
    float speed = configFloat("hud.ho.disappear_speed", 1.0f);
    variableNumber("#e_ho_disappear_speed", speed);
    const float phase = configFloat("hud.ho.disappear_phase", 1.0f);
    const float scale = configFloat("hud.ho.disappear_scale", 0.2f);
    const float minX = configFloat("hud.ho.disappear_min_x", 0.0f);
    const float clampStart = configFloat("hud.ho.disappear_clamp_start", 23.0f);
    const float clampFactor = configFloat("hud.ho.disappear_clamp_factor", 2.0f);
    HoScene* hud = content != nullptr ? content->hudScene() : nullptr;

    auto spawnDissolve = [this](HoSceneElementHoInfo* info, ESceneElement* owner) {
        static const char* const kNames[HoSceneElementHoInfo::kDissolveEmitters] = {
            "ho_dissolve", "ho_dissolve2", "ho_dissolve3", "ho_dissolve4", "ho_dissolve5"};
        for (int k = 0; k < HoSceneElementHoInfo::kDissolveEmitters; ++k) {
            // Emitters left from an earlier find are told to stop before their records are
            // overwritten; after that nothing here could reach them. The new ones are kept in the
            // element's own record, not the companion's.
            finishEmitter(info->dissolveEmitters[k]);
            info->dissolveEmitters[k] = HoKeptEmitter::of(
                content != nullptr ? content->spawnParticleByName(kNames[k], owner, 0, this, 0.0f, 0.0f, true) : nullptr);
        }
    };
    // The find is over in the scene: the strike-out takes over.
    auto endDisappear = [this](HoSceneElementHoInfo* info, ESceneElement* picked, HoSceneElementHoInfo* pickedRecord) {
        // Ends types 1 and 2: the dissolve stops, the picked element is hidden, and the flags pass
        // from disappearing to strikingOut. Both flags are in the picked element's record, where
        // updateStrikeOut looks for them.
        for (HoKeptEmitter& emitter : info->dissolveEmitters)
            finishEmitter(emitter);
        setShown(picked, false);
        picked->holdDepth = false;
        pickedRecord->disappearing = false;
        pickedRecord->strikingOut = true;
    };

    for (ESceneElement* element : elements()) {
        HoSceneElementHoInfo* info = element->hoInfo;
        if (info == nullptr || info->item == nullptr)
            continue;
        ESceneElement* picked = nullptr;
        HoSceneElementHoInfo* record = pickedInfo(element, &picked);
        if (record == nullptr)
            continue;
        if (record->disappearing) {
            // The timer counts up by one per call, from negative values towards 0, and the
            // branches below compare it with fixed steps. It stands still while nothing is
            // disappearing.
            record->disappearTimer += 1;
            record->disappearType = type;
        }
        const int t = record->disappearTimer;
        // True just for an element with a companion whose alpha has reached 1. Until then the
        // element itself stays visible, so there is no gap between the two.
        const bool ownerFullyShown = picked != element && alphaOf(picked) == 1.0f;
        if (type == 3) {
            if (!record->disappearing)
                continue;
            if (ownerFullyShown)
                setShown(element, false);
            // Type 3 has no scaling and no dissolve. It does not go through endDisappear, so the
            // picked element's visibility and holdDepth stay as they are.
            if (t >= 0) {
                record->disappearing = false;
                record->strikingOut = true;
            }
        } else if (type == 2) {
            if (!record->disappearing)
                continue;
            if (ownerFullyShown)
                setShown(element, false);
            // Type 2 swells and then shrinks. The factor is 1 up to t = -50, rises by 0.015 a step
            // to 1.3 at t = -30, then falls by 1/30 a step to 0.3 at t = 0, where the element is
            // hidden.
            float f = 1.0f;
            if (t > -50 && t < -29)
                f = 1.0f + 0.015f * static_cast<float>(t + 50);
            else if (t >= -29)
                f = 1.3f - static_cast<float>(t + 30) / 30.0f;
            scaleWorldSize(picked, f);
            // The timer moves by one, so the exact comparison starts the emitters once per find.
            if (t == -69)
                spawnDissolve(info, picked);
            if (t >= 0)
                endDisappear(info, picked, record);
        } else if (type == 1) {
            if (record->disappearing) {
                // Type 1 pulses with a fading wave. With the default settings t = -70 gives x = 0
                // and a factor of (1 + 0.22) * 0.2 + 1 = 1.244; later swings get smaller as x
                // grows.
                const float x = static_cast<float>(t + 70) * phase + minX;
                float f = (sinc(x) + 0.22f) * scale + 1.0f;
                if (x >= clampStart) {
                    // From clampStart on, the factor is drawn towards its value g at that point
                    // and then held there. With the defaults g is about 1.037; at x = 23 the
                    // factor is unchanged, and at x = 24 the weight is already 0, so the size
                    // stays at g.
                    const float g = (sinc(clampStart) + 0.22f) * scale + 1.0f;
                    f = (f - g) * std::max(0.0f, 1.0f - (x - clampStart) * clampFactor) + g;
                }
                scaleWorldSize(picked, f);
                // The tests for visible and isFading keep the fade from being started anew on each
                // call while it runs.
                if (ownerFullyShown && element->visible && !element->isFading())
                    element->startFade(false, 20, true, nullptr);
                // No owner is given, because the loop at the end of this branch places these
                // emitters itself on every call.
                if (t == 0)
                    spawnDissolve(info, nullptr);
            }
            // The turned bounding box of the picked element.
            float corners[8];
            // The box is worked out again on each call, also for elements that are not
            // disappearing, so the stored limits follow a scaled or turned element.
            picked->transform.corners(corners);
            float x1 = corners[0], y1 = corners[1], x2 = corners[0], y2 = corners[1];
            for (int k = 1; k < 4; ++k) {
                x1 = std::min(x1, corners[2 * k]);
                x2 = std::max(x2, corners[2 * k]);
                y1 = std::min(y1, corners[2 * k + 1]);
                y2 = std::max(y2, corners[2 * k + 1]);
            }
            record->disappearMinX = x1;
            record->disappearMinY = y1;
            record->disappearMaxX = x2;
            record->disappearMaxY = y2;
            const float boxWidth = x2 - x1;
            const float boxHeight = y2 - y1;
            if (record->disappearing && t >= 0) {
                // Used as a distance along x in spite of its name: the edge that sweeps over the
                // object from the left. At speed 1 it grows by 1% of the width per step, so an
                // unturned object 200 wide is crossed at about t = 100; a turned one has a wider
                // box and takes longer.
                record->disappearHeight = static_cast<float>(t) * 0.01f * speed * picked->transform.w.numberOr(0.0f);
                if (record->disappearHeight >= boxWidth) {
                    endDisappear(info, picked, record);
                    HoSceneHOItem* item = info->item;
                    // Only an item with a list slot gets the sparkle. It starts 10 units inside
                    // the left end of the slot on the HUD, and renderItemList then moves it along
                    // with the strike-out.
                    if (item->index < objectCount && content != nullptr && hud != nullptr) {
                        finishEmitter(info->foundSparkle);
                        info->foundSparkle = HoKeptEmitter::of(content->spawnParticleByName(
                            "ho_found", nullptr, 0, hud, item->x - item->width / 2 + 10, item->y, true));
                    }
                }
            }
            for (const HoKeptEmitter& kept : info->dissolveEmitters) {
                HoParticleSystemInstance* emitter = keptEmitter(kept);
                if (emitter == nullptr)
                    continue;
                // The emitters ride on the sweeping edge at half the height of the box. Their
                // scale grows with the square root of that height: 125 gives 3.5 * sqrt(25) =
                // 17.5. After endDisappear the records are empty and the loop skips them.
                emitter->positionX = x1 + record->disappearHeight;
                emitter->positionY = (y1 + y2) / 2;
                emitter->boundsY = boxWidth / 2;
                emitter->scale = 3.5f * std::sqrt(std::max(0.0f, 0.2f * boxHeight));
            }
        }
    }
}

// --- Drawing ----------------------------------------------------------------------

bool HoSceneHo::showsNameFound(const ESceneElement* entry) const
{
    const HoSceneElementHoInfo* info = entry != nullptr ? entry->hoInfo : nullptr;
    // Only the copy found last has an index equal to the number of copies, so one entry per item
    // can qualify, and none while copies are still missing.
    if (info == nullptr || info->item == nullptr || info->foundIndex != info->item->elements.count)
        return false;
    if (info->strikeoutWidth < 0.0f)
        return true;
    const bool waiting = content != nullptr && content->mainScene() == this && content->isMiniSceneCoveringMain();
    return waiting && info->found;
}

void HoSceneHo::renderItemList()
{
    if (disableItemsValue != nullptr && disableItemsValue->isNumber() && disableItemsValue->number == 1.0f)
        return;
    // The strip is drawn before the font is tested, so it does not need one. The loop below still
    // runs in this mode, but it draws no names and just moves the sparkles.
    if (silhouetteMode)
        renderSilhouettes();
    // The flags have to be cleared before each pass; a flag left from the last frame would keep
    // the item's name from being drawn.
    for (HoSceneHOItem* item : items)
        item->drawn = false;
    Strova* engine = engineOf();
    KTrueText* font = listFont();
    if (engine == nullptr || font == nullptr)
        return;
    const bool riddle = items.count == 1 && isRiddle();
    const bool blocked = blockListRenderValue != nullptr && blockListRenderValue->isNumber() &&
                         blockListRenderValue->number == 1.0f;
    const float foundGrey = configFloat("hud.ho.found_alpha", 0.5f);
    const float strikeOffset = configFloat("hud.ho.strikeout_offset_y", 0.0f);
    HoScene* hud = content != nullptr ? content->hudScene() : nullptr;
    ESceneElement* strikeLine = hud != nullptr ? hud->findElement(lookupName("ho_strikeout")) : nullptr;
    HoTexture* strikeTexture =
        strikeLine != nullptr && strikeLine->renderable != nullptr ? strikeLine->renderable->getTexture() : nullptr;

    for (ESceneElement* element : elements()) {
        HoSceneHOItem* item = entryItem(element, objectCount);
        if (item == nullptr)
            continue;
        HoSceneElementHoInfo* info = element->hoInfo;
        const std::string text = entryText(element);
        const float w = entryWidth(font, text);
        // item->x is the middle of the entry, so half the text width is taken off. Rounding puts
        // the left edge on a whole unit.
        const float x = static_cast<float>(roundedHalfAway(item->x - w / 2));
        const float y = item->y - 10;

        // For an item without a target, "concealed" goes before "subzone". For one with a target,
        // "concealed" is not asked, and "subzone" goes before the complex colour.
        Strova::HoListColourKind kind = Strova::kHoColourNormal;
        if (!item->hasTarget) {
            if (namedAbove(element, "concealed"))
                kind = Strova::kHoColourHidden;
            else if (namedAbove(element, "subzone"))
                kind = Strova::kHoColourSubzone;
        } else {
            kind = namedAbove(element, "subzone") ? Strova::kHoColourSubzone : Strova::kHoColourComplex;
        }
        const char* converted = reencodeText(text.c_str(), kFullText, font->getDefaultEncoding());
        std::string drawnText = converted != nullptr ? converted : "";

        if (riddle && !silhouetteMode) {
            // The name of a riddle is drawn once, by the item's first element; its other copies
            // are skipped.
            if (item->elements.at(0) != element)
                continue;
            const Strova::HoListColour& colour = engine->hoListColour(kind);
            KTrueText* riddleFont =
                engine->getFont(static_cast<int>(configFloat("hud.ho_riddle.inventory_font", configFloat("hud.ho.inventory_font", 0.0f))));
            if (riddleFont == nullptr)
                riddleFont = font;
            float anchorX = configFloat("hud.inventory_ho.x", 512.0f);
            const float anchorY = configFloat("hud.inventory_ho.y", 711.0f);
            float dx = configFloat("hud.inventory_ho.dx", 300.0f);
            float dy = configFloat("hud.inventory_ho.dy", 30.0f);
            variableNumber("#e_inventory_ho_dx", dx);
            variableNumber("#e_inventory_ho_dy", dy);
            // With the defaults the box runs from 512 - 300 = 212 to 812, at y = 711 - 30 = 681.
            // "#e_inventory_ho_x" replaces the left edge alone; the right edge stays at anchorX +
            // dx.
            float left = anchorX - dx;
            variableNumber("#e_inventory_ho_x", left);
            engine->drawTextBoxCentered(riddleFont, drawnText.c_str(), -1, left, anchorX + dx, anchorY - dy, 0, 0, 0, 0,
                                        colour.r, colour.g, colour.b, 1.0f, 0, 0);
            continue;
        }

        // A single item with a bound list background is centred in that background; in other cases
        // the text goes to the slot position x, y. Both the normal name and the grey part go
        // through drawLine, so they are placed by the same rule.
        const bool inBox = items.count == 1 && listBackground != nullptr;
        const float boxLeft = inBox ? listBackground->transform.absX.numberOr(0.0f) - listBackground->transform.w.numberOr(0.0f) / 2 : 0.0f;
        const float boxRight = inBox ? listBackground->transform.absX.numberOr(0.0f) + listBackground->transform.w.numberOr(0.0f) / 2 : 0.0f;
        const float boxY = inBox ? listBackground->transform.absY.numberOr(0.0f) : 0.0f;
        auto drawLine = [&](const char* line, float r, float g, float b, float a) {
            if (inBox)
                engine->drawTextBoxCentered(font, line, 300, boxLeft, boxRight, boxY, 0, 0, 0, 0, r, g, b, a, 0, 0);
            else
                engine->drawTextOutlined(font, line, 0, 0, x, y, 0, 0, 0, 0, 0, 0, r, g, b, a);
        };

        const bool nameFound = showsNameFound(element);
        if (!silhouetteMode && !item->drawn &&
            (item->foundCount == 0 || info->foundIndex == item->lastFoundIndex)) {
            // An entry shown as found gets no normal name, since the grey one covers its whole
            // length. The item is marked as drawn even then, so that no other copy draws a name
            // for it.
            if (item->alpha > 0.0f && !blocked && !nameFound) {
                const Strova::HoListColour& colour =
                    engine->hoListColour(element->getNamedValue("subzone", false) != nullptr ? Strova::kHoColourSubzone : kind);
                drawLine(drawnText.c_str(), colour.r, colour.g, colour.b, item->alpha);
            }
            item->drawn = true;
        }

        // The strike-out over the found part of the name.
        const float fullWidth = w + kStrikeoutExtra;
        // For a name shown as found the full width replaces the stored one, which may be -1 or may
        // have stopped short while the search was not ticking.
        const float s = nameFound ? fullWidth : info->strikeoutWidth;
        if (HoParticleSystemInstance* sparkle = keptEmitter(info->foundSparkle)) {
            // The sparkle sits at the moving end of the line. For a name 100 wide it goes from 60
            // left of the entry's middle to 60 right of it.
            sparkle->positionX = item->x - fullWidth / 2 + s;
            sparkle->positionY = item->y;
        }
        if (info->foundIndex != item->elements.count || silhouetteMode || s <= 0.0f)
            continue;
        int n = 0;  // characters, not bytes
        // In UTF-8 the bytes after the first of a character have the form 10xxxxxx and are not
        // counted, so "é", two bytes long, counts as one.
        for (unsigned char c : text)
            n += (c & 0xC0) != 0x80 ? 1 : 0;
        // The width grows by the script's speed, which may be any number at all.
        int k = w > 0.0f ? truncateToInt((s - 10) * static_cast<float>(n) / w) : n;
        // The first 10 units of the line lie before any character turns grey. For 10 characters
        // over a width of 100, s = 60 gives 5 characters; s = 120 gives 11, which is cut to 10,
        // and a small s gives 0.
        k = std::clamp(k, 0, n);
        if (!blocked) {
            const char* part = reencodeText(text.c_str(), k, font->getDefaultEncoding());
            drawLine(part != nullptr ? part : "", foundGrey, foundGrey, foundGrey, 1.0f);
            if (strikeTexture != nullptr && strikeTexture->width() > 0.0f) {
                engine->flushBatch();
                if (KGraphic* picture = strikeTexture->picture())
                    picture->setBlitColor(1, 1, 1, 1);
                strikeTexture->setBlendMode(0);
                // The whole texture is stretched from x to x + s, so the line lengthens with the
                // strike-out, while its height comes from the HUD element. strikeLine needs no
                // test here, since strikeTexture is null without it.
                strikeTexture->blit(0, 0, strikeTexture->width(), strikeTexture->height(), x, y + strikeOffset, x + s,
                                    y + strikeOffset + strikeLine->transform.h.numberOr(0.0f));
            }
        }
    }
}

