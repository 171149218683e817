// The hint button, the glitter hint and the journal's location check: the
// content runs the hint pass over the scripts of the scenes around the
// player, searches breadth-first through zoom zones and portals, falls back
// on the task records' work search, and writes the answer into the hud's
// "#hint_*" values for its script to show.
#include "Core/HoNameTable.h"
#include "Core/HoScreenMetrics.h"
#include "Gameplay/HoContent.h"
#include "Gameplay/HoContentUtilities.h"
#include "Gameplay/HoHintPanning.h"
#include "Gameplay/HoInventoryItem.h"
#include "Gameplay/HoSceneHo.h"
#include "Gameplay/HoWorkSearch.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneCamera.h"
#include "SceneObjects/HoSceneHoRecords.h"
#include "Script/HoScriptContext.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Gives null when the scene, its script or the variable is missing, so callers can probe values
// that a scene's script need not declare.
EValue* sceneValue(HoScene* scene, const char* name)
{
    if (scene == nullptr || scene->script == nullptr)
        return nullptr;
    HoScriptVariable* variable = scene->script->findVariable(name);
    return variable != nullptr ? variable->value.get() : nullptr;
}

// The comparison is exact: 1.5 or a text value does not count as set.
bool valueIsOne(const EValue* value) { return value != nullptr && value->isNumber() && value->number == 1.0f; }

// An undeclared variable reads as false.
bool sceneFlag(HoScene* scene, const char* name) { return valueIsOne(sceneValue(scene, name)); }

// Locations have no parent scene; a zoom zone or mini game answers its parent.
HoScene* locationOf(HoScene* scene)
{
    if (scene == nullptr)
        return nullptr;
    return scene->parentScene == nullptr ? scene : scene->parentScene;
}

// Climbs the whole parent chain, where locationOf goes up a single step: for a zoom zone opened
// inside another zoom zone, locationOf gives the outer zone and this gives the location around
// both.
HoScene* topmostOf(HoScene* scene)
{
    while (scene != nullptr && scene->parentScene != nullptr)
        scene = scene->parentScene;
    return scene;
}

HoInventoryItem* namedItem(ESceneElement* element, const char* name)
{
    ENamedValue* named = element->getNamedValue(name, false);
    return named != nullptr ? named->value.getInventoryItem() : nullptr;
}

// Keeps the order of first discovery, which matters because requestHint takes index 0 of these
// lists as its answer.
template <typename T, typename V>
void addOnce(EArray<T>& list, V value)
{
    if (!list.contains(value))
        list.add(value);
}

// Where an element of scene appears on the screen, against where it is in
// the scene: the camera's zoom about its centre. A zoom of 0 places it
// unmoved rather than dividing by zero. The glitter form measures from the
// visible area's corner.
void screenOffset(const ESceneElement* element, bool glitter, float& ox, float& oy)
{
    // Zeroed before the early returns, since callers subtract both offsets without asking whether
    // a camera was found.
    ox = 0.0f;
    oy = 0.0f;
    if (element == nullptr || element->scene == nullptr || element->scene->camera == nullptr)
        return;
    const HoSceneCamera& camera = *element->scene->camera;
    const float z = camera.zoom;
    if (z == 0.0f)
        return;
    const HoScreenMetrics& screen = screenMetrics();
    const float hW = screen.halfWidth;
    const float hH = screen.halfHeight;
    const float left = screen.offsetX;
    const float top = screen.offsetY;
    if (glitter) {
        // The two forms differ in the corner term: here it is subtracted whole, below it is
        // divided by the zoom. With half width 500, corner 100, zoom 2 and zoom centre 600, this
        // gives 50 + 500 - 100 - 250 = 200 and the other 50 + 500 - 300 = 250. At zoom 1, or with
        // a corner of 0, they agree.
        ox = (camera.zoomCentreX - hW) / z + hW - left - hW / z;
        oy = (camera.zoomCentreY - hH) / z + hH - top - hH / z;
    } else {
        ox = (camera.zoomCentreX - hW) / z + hW - (left + hW) / z;
        oy = (camera.zoomCentreY - hH) / z + hH - (top + hH) / z;
    }
}

// Empties the queues and the current record but leaves the found targets and portals alone, so
// results can still be read after a search has cleaned up.
void deleteQueues(HoHintSearch& search)
{
    search.toVisitPortals.clear();
    search.pendingPortals.clear();
    search.visitedPortals.clear();
    search.hasCurrentPortal = false;
    search.currentPortal = {};
}

// Searches one queued record as the current one. A zoom zone or mini game
// whose skip is waiting offers its first element, as the way to skip it.
void visitHintRecord(HoContent& content, const HoHintPortal& record, bool glitter)
{
    HoHintSearch& search = content.hintSearch();
    search.visitedPortals.add(record);
    search.hasCurrentPortal = record.element != nullptr;
    search.currentPortal = record;
    content.collectSceneHintTargets(record.scene, glitter);
    HoScene* scene = record.scene;
    if (scene != content.activeScene() && (scene->isZoomZone || scene->isMiniGame) &&
        (sceneFlag(scene, "#skip_started") || sceneFlag(scene, "#skip_enabled")) && scene->elements().count > 0) {
        // The scene's own candidates are already sorted by now, so this late offer needs another
        // sort, which resumes at the new entry. With an entry element the hint lands on that
        // entry; without one, on the first element itself.
        search.candidates.add({scene->elements()[0], nullptr, search.currentPortal.element});
        content.sortHintCandidates();
    }
    // Reset so that a search started outside a record does not inherit this entry.
    search.hasCurrentPortal = false;
    search.currentPortal = {};
    // A record without an entry needs no way in, so the portals found up to here count as direct.
    // If the active scene gives 2 portals and a record with an entry adds a third, the count stays
    // 2, and requestHint can point at portals[0] without naming another scene.
    if (record.element == nullptr)
        search.directPortalCount = search.portals.count;
}

} // namespace

// Splits the waiting candidates into targets, which can be acted on, and portals, which lead
// elsewhere. The sorted index persists between calls, so repeated calls handle just the candidates
// added since the last one.
void HoContent::sortHintCandidates()
{
    HoHintSearch& search = hintSearch_;
    for (; search.sorted < search.candidates.count; ++search.sorted) {
        const HoHintCandidate offer = search.candidates[search.sorted];
        // An offer found behind an entry is represented by that entry, since that is what the
        // player has to click first.
        ESceneElement* target = offer.portal != nullptr ? offer.portal : offer.element;
        if (target == nullptr)
            continue;
        HoScene* targetLocation = locationOf(target->scene);
        HoScene* offerLocation = offer.element != nullptr ? locationOf(offer.element->scene) : nullptr;
        // An element counts as a portal when it leads to a scene, or when it stands in another
        // location than the element it was offered for.
        if (target->portalScene != nullptr || targetLocation != offerLocation) {
            // The three lists drop duplicates separately, so their indexes do not stay paired: two
            // portals for one location fill two places in portals but one in portalRoots.
            addOnce(search.portals, target);
            addOnce(search.portalRoots, offerLocation);
            addOnce(search.portalScenes, target->portalScene);
            continue;
        }
        // In the active scene or the HUD an element may be hinted before its item is picked;
        // anywhere else it is dropped until the player has the item.
        const bool here = target->scene == activeScene_ || target->scene == hudScene_;
        HoInventoryItem* needed = namedItem(target, "inventory_item");
        if (!here && needed != nullptr && !needed->isPicked())
            continue;
        addOnce(search.targets, target);
        // The item is added even when the target was already listed, and it may be null, so items
        // does not run parallel to targets.
        if (offer.element != nullptr && (offer.element->scene == activeScene_ || offer.element->scene == hudScene_))
            search.items.add(offer.item);
    }
}

// Takes one of three paths: an ordinary scene answers through its custom hint or its script, a
// hidden-object zoom zone that is not active through its first element, and another hidden-object
// scene through its unfound objects, then its script.
void HoContent::collectSceneHintTargets(HoScene* scene, bool glitter)
{
    if (scene == nullptr)
        return;
    auto runHintPass = [&] {
        if (scene->script == nullptr || scene->script->topBlock == nullptr)
            return;
        // Both marks hold just while the top block runs; left on, they would make later script
        // runs look like hint passes.
        setHintPass(true);
        setGlitterPass(glitter);
        scene->script->topBlock->execute(scene->script);
        setHintPass(false);
        setGlitterPass(false);
    };
    auto* hidden = dynamic_cast<HoSceneHo*>(scene);
    if (hidden == nullptr) {
        // A custom hint replaces the script pass, but candidates are sorted either way.
        if (!scene->findCustomHint())
            runHintPass();
        sortHintCandidates();
        return;
    }
    ESceneElement* first = scene->elements().count > 0 ? scene->elements()[0] : nullptr;
    if (scene->isZoomZone && scene != activeScene_) {
        // Offered as any element is: the entry of the record being searched
        // stands for it.
        if (first != nullptr && (glitter || (hidden->started && !hidden->finished)))
            hintSearch_.addCandidate(first, nullptr);
        sortHintCandidates();
        return;
    }
    for (ESceneElement* element : scene->elements()) {
        // A hidden element still qualifies when it is proactive.
        if (!element->visible && !ESceneElement::isProActive(element))
            continue;
        if (!glitter && ESceneElement::isNoHint(element))
            continue;
        HoSceneElementHoInfo* info = element->hoInfo;
        // Skips objects that are not on the list at present, are found already, or have their find
        // under way.
        if (info == nullptr || info->item == nullptr || !info->item->shown || info->item->isFound() ||
            info->foundTriggered || info->found)
            continue;
        // The element that plays the find may have started it already.
        const HoSceneElementHoInfo* picked = info->picked != nullptr ? info->picked->hoInfo : nullptr;
        if (picked != nullptr && picked->foundTriggered)
            continue;
        // The glitter marks the object's counterpart and skips objects without one; the hint
        // button marks the object itself.
        ESceneElement* portal = glitter ? info->target.get() : element;
        // Unfound objects go into portals, not targets. For a record without an entry they then
        // count as direct portals, which is how requestHint comes to point straight at them.
        if (portal != nullptr)
            addOnce(hintSearch_.portals, portal);
    }
    // Objects still to be found take precedence over what the script would offer, so the script
    // pass is skipped.
    if (hintSearch_.portals.count > 0)
        return;
    runHintPass();
    sortHintCandidates();
    if (!scene->isZoomZone)
        hintSearch_.toVisitPortals.clear();  // a hidden-object location keeps the search in it
}

// A plus item's scene is searched while the item is in the bar and may
// open it, unless a hidden-object search has the screen.
bool HoContent::plusSceneOpen(HoScene* scene) const
{
    if (!scene->isPlus || scene->name == nullptr)
        return false;
    if (mainScene_ != nullptr && (mainScene_->isHiddenObject || mainScene_->isInteractiveHiddenObject))
        return false;
    // A plus scene and its inventory item share one name, which serves as the link between them.
    HoInventoryItem* item = findInventoryItem(scene->name);
    if (item == nullptr || !item->isPicked() || item->isUsed())
        return false;
    // A disableScene that is not a number leaves the scene open.
    return !(item->disableScene.isNumber() && item->disableScene.number != 0.0f);
}

// Clears the HUD's old answer, queues the active scene with the forced and open plus scenes, then
// searches records until targets turn up or the queues run dry. It leaves its results in
// hintSearch_ for requestHint.
void HoContent::searchHintTargets()
{
    HoScene* hud = hudScene_;
    // Cleared before the check for an active scene, so an old answer does not outlive a request
    // made without one.
    for (const char* name : {"#hint_shown", "#hint_for_glitter"}) {
        if (EValue* value = sceneValue(hud, name))
            value->setNumber(0.0f);
    }
    for (const char* name : {"#hint_element", "#hint_element_item", "#hint_element_2"}) {
        if (EValue* value = sceneValue(hud, name))
            value->setNone();
    }
    if (activeScene_ == nullptr)
        return;
    HoHintSearch& search = hintSearch_;
    deleteQueues(search);
    // The active scene goes first and has no entry, which makes its portals direct.
    search.toVisitPortals.add({nullptr, activeScene_});
    for (HoScene* scene : scenes_) {
        EValue* forced = sceneValue(scene, "#is_forced_to_hint_scene");
        // The fraction is cut off, so 1.7 still forces the scene while 0.9 and 2 do not.
        const bool isForced = forced != nullptr && forced->isNumber() && std::trunc(forced->number) == 1.0f;
        if (!isForced && !plusSceneOpen(scene))
            continue;
        // Another scene is entered through the HUD element that bears its name; if there is none,
        // its record counts as direct.
        ESceneElement* entry = scene == activeScene_ || hud == nullptr ? nullptr : hud->findElement(scene->name);
        search.toVisitPortals.add({entry, scene});
    }
    search.clearResults();
    for (;;) {
        // Chosen anew on each round because a visit can fill either queue. Pending records go
        // before those in toVisitPortals, and taking from the front keeps the search
        // breadth-first.
        EArray<HoHintPortal>& queue = search.pendingPortals.count > 0 ? search.pendingPortals : search.toVisitPortals;
        if (queue.count == 0)
            break;
        visitHintRecord(*this, queue.takeAt(0), false);
        // A target does not stop the search at once: the pending records are finished first, while
        // those in toVisitPortals are left unvisited.
        if (search.targets.count > 0 && search.pendingPortals.count == 0)
            break;
    }
    deleteQueues(search);
}

// Turns the search results into one answer. The first target is tried, then a task without an
// element, a direct portal, a portal into another scene, and last the work search. "#hint_shown"
// ends as 1 for something to click or an item, 2 for another scene and 3 for a task.
void HoContent::requestHint()
{
    searchHintTargets();
    HoHintSearch& search = hintSearch_;
    ESceneElement* element = nullptr;
    HoInventoryItem* item = nullptr;
    HoScriptTask* task = nullptr;
    bool via = false;
    HoScene* targetScene = nullptr;
    HoScene* viaLocation = nullptr;

    bool fallback = search.targets.count == 0;
    if (!fallback) {
        ESceneElement* t = search.targets[0];
        auto* activeHidden = dynamic_cast<HoSceneHo*>(activeScene_);
        HoInventoryItem* needed = namedItem(t, "inventory_item");
        // A target in view is pointed at directly, along with the first item recorded for such
        // offers.
        if (t->scene == activeScene_ || t->scene == hudScene_) {
            element = t;
            item = search.items.count > 0 ? search.items[0] : nullptr;
        } else if (activeHidden != nullptr && activeScene_->isZoomZone && activeHidden->started) {
            fallback = true;
        } else if (needed != nullptr) {
            const bool disabled = needed->kind == HoInventoryItem::kKindPlus && valueIsOne(&needed->disableScene);
            if (!needed->isPicked() || disabled)
                fallback = true;
            else
                item = needed;
        } else if (HoInventoryItem* plus = t->scene != nullptr ? findInventoryItem(t->scene->name) : nullptr) {
            item = plus;
        } else {
            fallback = true;
        }
    }
    // A task comes before portals, and direct portals before those that need other scenes named.
    if (fallback) {
        if (search.elementlessTasks.count > 0) {
            task = search.elementlessTasks[0];
        } else if (search.directPortalCount > 0) {
            element = search.portals[0];
        } else if (search.portals.count > 0) {
            element = search.portals[0];
            via = true;
            targetScene = search.portalScenes.count > 0 ? search.portalScenes[0] : nullptr;
            viaLocation = search.portalRoots.count > 0 ? search.portalRoots[0] : nullptr;
        }
    }

    HoScene* hud = hudScene_;
    // The search has run scene scripts since the first clearing, and those may have written here.
    EValue* hintElement = sceneValue(hud, "#hint_element");
    if (hintElement != nullptr)
        hintElement->setNone();
    // The search began by setting this to 0, so another number means an answer was given along the
    // way, and it is left as it stands. A HUD without the variable gets no answer either.
    EValue* shown = sceneValue(hud, "#hint_shown");
    if (shown == nullptr || (shown->isNumber() && shown->number != 0.0f))
        return;
    auto setValue = [&](const char* name, auto&& apply) {
        if (EValue* value = sceneValue(hud, name))
            apply(*value);
    };

    if (element == nullptr && item == nullptr) {
        if (task != nullptr) {
            setValue("#hint_element", [&](EValue& v) { v.setTask(task); });
            shown->setNumber(3.0f);
            return;
        }
        // The work search starts from locations, so a zoom zone ends without a hint.
        if (activeScene_ == nullptr || activeScene_->isZoomZone)
            return;
        HoWorkResult work;
        findNearestSceneWithWork(activeScene_, work, tickCounter_);
        if (work.scene == nullptr)
            return;
        // Set before the portal is looked up: the hint counts as given even if the active scene
        // has no matching portal element.
        shown->setNumber(2.0f);
        HoScene* top = topmostOf(work.location);
        char portalName[256];
        // Work in a zoom zone of a location named "hall" looks for "portal_hall", since the portal
        // is named after the topmost scene. A name beyond 255 characters is cut.
        std::snprintf(portalName, sizeof portalName, "portal_%s", top != nullptr && top->name != nullptr ? top->name : "");
        ESceneElement* portal = activeScene_->findElement(internName(portalName));
        if (portal == nullptr)
            return;
        setValue("#hint_element", [&](EValue& v) { v.setElement(portal); });
        setValue("#hint_scene2", [&](EValue& v) { v.setScene(work.scene); });
        return;
    }

    if (element != nullptr) {
        setValue("#hint_element", [&](EValue& v) { v.setElement(element); });
        float ox = 0.0f;
        float oy = 0.0f;
        screenOffset(element, false, ox, oy);
        // In a panning scene answerPanningHint may take over, and then nothing more is written
        // here. An element whose ignore_panning is 1 keeps the plain position.
        ENamedValue* ignorePanning = element->getNamedValue("ignore_panning", false);
        if (sceneFlag(element->scene, "#e_is_panning") &&
            !(ignorePanning != nullptr && valueIsOne(&ignorePanning->value)) &&
            answerPanningHint(*this, element, viaLocation, targetScene, ox, oy))
            return;
        // A centre that is not a number counts as 0. With cx 700 and an offset of 300 the script
        // gets 400.
        setValue("#hint_x", [&](EValue& v) { v.setNumber(element->cx.numberOr(0.0f) - ox); });
        setValue("#hint_y", [&](EValue& v) { v.setNumber(element->cy.numberOr(0.0f) - oy); });
        // The second element is the object's counterpart or, for a use target, the first element
        // in the scene that names it as partner.
        ESceneElement* second = element->hoInfo != nullptr ? element->hoInfo->target.get() : nullptr;
        if (second == nullptr && element->useTarget) {
            for (ESceneElement* other : element->scene->elements()) {
                if (other->usePartner == element) {
                    second = other;
                    break;
                }
            }
        }
        setValue("#hint_element_2", [&](EValue& v) {
            if (second != nullptr)
                v.setElement(second);
            else
                v.setNone();
        });
    }

    // Decides whether the portal really leads away. A "zz_" name, or a root that is the main scene
    // or lies within it, turns the answer into a plain hint with no scene values.
    if (via) {
        if (element != nullptr && element->name != nullptr && std::strncmp(element->name, "zz_", 3) == 0) {
            via = false;
        } else {
            for (HoScene* walk = viaLocation; walk != nullptr; walk = walk->parentScene) {
                if (walk == mainScene_) {
                    via = false;
                    break;
                }
            }
            // A root under another topmost scene is reported as that topmost scene; one under the
            // active scene is kept as it is.
            HoScene* top = topmostOf(viaLocation);
            if (via && top != activeScene_)
                viaLocation = top;
        }
    }
    shown->setNumber(via ? 2.0f : 1.0f);
    if (via) {
        if (viaLocation != nullptr)
            setValue("#hint_scene", [&](EValue& v) { v.setScene(viaLocation); });
        if (targetScene != nullptr)
            setValue("#hint_scene2", [&](EValue& v) { v.setScene(targetScene); });
    } else if (item != nullptr) {
        setValue("#hint_element_item", [&](EValue& v) { v.setInventoryItem(item); });
    }
}

// Searches the active scene and the pending records it leads to, then picks one find at random.
// Records in toVisitPortals are dropped unsearched, so the glitter stays close to the player.
void HoContent::requestGlitterHint()
{
    HoScene* hud = hudScene_;
    if (EValue* value = sceneValue(hud, "#hint_for_glitter"))
        value->setNumber(1.0f);
    EValue* glitterElement = sceneValue(hud, "#hint_glitter_element");
    if (glitterElement != nullptr)
        glitterElement->setNone();
    if (activeScene_ == nullptr)
        return;
    HoHintSearch& search = hintSearch_;
    deleteQueues(search);
    search.clearResults();
    collectSceneHintTargets(activeScene_, true);
    while (search.pendingPortals.count > 0)
        visitHintRecord(*this, search.pendingPortals.takeAt(0), true);
    // Scales a random fraction to an index: with n = 3, a draw of 0.5 gives 1.475 and so 1, and
    // even a draw of 1 gives 2.95 and so 2. The last entry is slightly less likely than the
    // others.
    auto draw = [](int n) { return static_cast<int>((static_cast<float>(n - 1) + 0.95f) * randomUnitFloat()); };
    ESceneElement* choice = nullptr;
    if (search.targets.count > 0) {
        const int n = search.targets.count;
        // Draws again while the same element comes up twice running. The n > 1 test lets a lone
        // target repeat, and the loop can end because targets holds no duplicates.
        do {
            choice = search.targets[std::min(draw(n), n - 1)];
        } while (choice == lastGlitterElement_ && n > 1);
    } else if (search.portals.count > 0) {
        const int n = search.portals.count;
        choice = search.portals[std::min(draw(n), n - 1)];
    }
    // Stored even when null, so a request that found nothing lifts the bar on repeating.
    lastGlitterElement_ = choice;
    deleteQueues(search);
    if (choice == nullptr || glitterElement == nullptr)
        return;
    glitterElement->setElement(choice);
    float gx = 0.0f;
    float gy = 0.0f;
    screenOffset(choice, true, gx, gy);
    if (EValue* value = sceneValue(hud, "#hint_glitter_x"))
        value->setNumber(choice->cx.numberOr(0.0f) - gx);
    if (EValue* value = sceneValue(hud, "#hint_glitter_y"))
        value->setNumber(choice->cy.numberOr(0.0f) - gy);
}

namespace {

// Searches the zoom zones queued so far; true when one of them is a skip
// waiting to be used. Nothing when targets were found already.
bool drainZoomZonesForSkip(HoContent& content)
{
    HoHintSearch& search = content.hintSearch();
    // The pending records stay queued in this case; the caller clears them.
    if (search.targets.count > 0)
        return false;
    bool skip = false;
    while (search.pendingPortals.count > 0) {
        HoHintPortal record = search.pendingPortals.takeAt(0);
        // Unlike visitHintRecord, a waiting skip is reported to the caller, not offered as a
        // candidate.
        if (record.scene->isZoomZone &&
            (sceneFlag(record.scene, "#skip_started") || sceneFlag(record.scene, "#skip_enabled")))
            skip = true;
        search.visitedPortals.add(record);
        search.hasCurrentPortal = record.element != nullptr;
        search.currentPortal = record;
        content.collectSceneHintTargets(record.scene, false);
        search.hasCurrentPortal = false;
        search.currentPortal = {};
        if (record.element == nullptr)
            search.directPortalCount = search.portals.count;
    }
    return skip;
}

// A scene is not its own ancestor, and a null scene has none.
bool properAncestor(const HoScene* ancestor, const HoScene* scene)
{
    for (const HoScene* walk = scene != nullptr ? scene->parentScene : nullptr; walk != nullptr;
         walk = walk->parentScene) {
        if (walk == ancestor)
            return true;
    }
    return false;
}

} // namespace

// Writes 0 when something is left to do in the location and -1 when nothing is, or when no
// location was found.
void HoContent::checkLocationTasks(EValue* out, HoScene* scene)
{
    HoScene* location = nullptr;
    if (const EValue* named = sceneValue(globalScene_, "##check_location_name"); named != nullptr) {
        if (const char* text = named->getText())
            location = findScene(text);
    }
    // The arguments override the named location just when both are given.
    if (out != nullptr && scene != nullptr)
        location = scene;
    HoHintSearch& search = hintSearch_;
    deleteQueues(search);
    search.clearResults();

    float state = -1.0f;
    // In this mode the task records decide, and no scene script is run.
    if (xmlSaves_ && singleScene_) {
        HoWorkResult work;
        if (location != nullptr)
            findSceneWithWork(work, location, 0, true, tickCounter_);
        state = work.scene != nullptr ? 0.0f : -1.0f;
    } else if (location != nullptr) {
        collectSceneHintTargets(location, false);
        bool skip = drainZoomZonesForSkip(*this);
        if (search.targets.count == 0) {
            while (search.toVisitPortals.count > 0) {
                HoHintPortal record = search.toVisitPortals.takeAt(0);
                search.visitedPortals.add(record);
                // Scenes outside the location are marked visited but not searched, so work next
                // door does not count for this one.
                if (!properAncestor(location, record.scene))
                    continue;
                collectSceneHintTargets(record.scene, false);
                if (record.scene->isMiniGame && record.scene->elements().count > 0 &&
                    (sceneFlag(record.scene, "#skip_started") || sceneFlag(record.scene, "#skip_enabled"))) {
                    // A mini game waiting to be skipped still counts as something to do, through
                    // its first element.
                    search.candidates.add({record.scene->elements()[0], nullptr, nullptr});
                    sortHintCandidates();
                }
                if (search.pendingPortals.count > 0)
                    skip = drainZoomZonesForSkip(*this);
            }
        }
        // A way onward counts as work too, so the first portal stands in as a target for the test
        // below.
        if (search.targets.count == 0 && search.portals.count > 0)
            search.targets.add(search.portals[0]);
        deleteQueues(search);
        state = search.targets.count > 0 || skip ? 0.0f : -1.0f;
    }
    // Without an out value the result goes to the global scene's variable.
    EValue* target = out != nullptr ? out : sceneValue(globalScene_, "##location_tasks_state");
    if (target != nullptr)
        target->setNumber(state);
}
