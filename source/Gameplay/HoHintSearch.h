// HoHintSearch: what the event hooks offer while the content's hint search
// runs a scene's scripts with the hint-pass flag set.
//
// Hooks offer elements (with an inventory item to use on them, or none) and
// the element-less tasks declared with `on_hint`. Portals to other scenes are
// queued: the search visits the scenes of the to-visit queue (moving each
// record into the visited queue) and opens the pending ones (zoom zones)
// after; while it runs the scripts of a scene reached through a portal, that
// record is current and stands for whatever the scene offers.
//
// The content sorts the offers, in order, into the result lists: targets to
// act on in the current location (with the items paired with those of the
// active scene or the hud), and further candidates (portals) that lead
// elsewhere, with their locations and goto scenes. The three portal lists
// each keep a value once, so they stay aligned only while no value repeats.
#pragma once

#include "Core/EArray.h"
#include "Core/HoKept.h"

class ESceneElement;
class HoInventoryItem;
class HoScene;
class HoScriptTask;

struct HoHintPortal {
    HoKept<ESceneElement> element;  // the entry element leading there
    HoScene* scene = nullptr;
};

struct HoHintCandidate {
    HoKept<ESceneElement> element;
    HoKept<HoInventoryItem> item;
    HoKept<ESceneElement> portal;  // the current portal's element when one was current
};

struct HoHintSearch {
    // Records element (null for an element-less offer) and item; true when a
    // portal record is current. Without a current portal an element-less
    // offer records nothing.
    bool addCandidate(ESceneElement* element, HoInventoryItem* item)
    {
        if (hasCurrentPortal) {
            candidates.add({element, item, currentPortal.element});
            return true;
        }
        if (element != nullptr)
            candidates.add({element, item, nullptr});
        return false;
    }
    bool visited(const HoScene* scene) const
    {
        for (int i = 0; i < visitedPortals.count; ++i) {
            if (visitedPortals.items[i].scene == scene)
                return true;
        }
        return false;
    }
    // Empties the result lists (the queues stay).
    void clearResults()
    {
        candidates.clear();
        elementlessTasks.clear();
        targets.clear();
        items.clear();
        portals.clear();
        portalRoots.clear();
        portalScenes.clear();
        sorted = 0;
        directPortalCount = 0;
    }
    void clear()
    {
        clearResults();
        toVisitPortals.clear();
        visitedPortals.clear();
        pendingPortals.clear();
        hasCurrentPortal = false;
        currentPortal = {};
    }

    EArray<HoHintCandidate> candidates;
    EArray<HoKept<HoScriptTask>> elementlessTasks;
    EArray<HoHintPortal> toVisitPortals;
    EArray<HoHintPortal> visitedPortals;
    EArray<HoHintPortal> pendingPortals;
    bool hasCurrentPortal = false;
    HoHintPortal currentPortal;

    EArray<HoKept<ESceneElement>> targets;
    EArray<HoKept<HoInventoryItem>> items;
    EArray<HoKept<ESceneElement>> portals;
    EArray<HoScene*> portalRoots;
    EArray<HoScene*> portalScenes;
    int sorted = 0;             // candidates sorted into the lists so far
    int directPortalCount = 0;  // portals when a record without element was last searched
};
