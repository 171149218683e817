// The two records of a hidden-object search: HoSceneHOItem, one object of
// the list (all the scene elements that are copies of it), and
// HoSceneElementHoInfo, the hidden-object state of one scene element.
//
// They live beside the scene elements because the element operations
// (clicking, taking into the hand, picking) read and write them; the search
// that makes and orders the items is the hidden-object scene's
// (Gameplay/HoSceneHo), which also defines the operations declared here that
// need the configuration, the save back ends or the scene class.
#pragma once

#include "Core/EArray.h"
#include "Core/HoKept.h"
#include "Core/HoLiveObjects.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

class ESceneElement;
class HoParticleSystemInstance;
class HoSaveStream;
class HoScene;
class HoXmlArchive;

// An emitter the content keeps for a record: the instance and which hand-out
// of its pool it was. The content gives kept emitters back to the pool when
// they end and at a scene switch, and the pool hands them to other effects:
// the hidden-object scene touches one only while the content still keeps
// that hand-out (HoSceneHo::keptEmitter). The instance reads null once it
// went back to its pool.
struct HoKeptEmitter {
    static HoKeptEmitter of(HoParticleSystemInstance* emitter);

    HoKept<HoParticleSystemInstance> instance;
    uint32_t handOut = 0;
};

struct HoSceneHOItem {
    // Longest name kept; longer element names (from a scene file or a
    // damaged save) are cut when read.
    static constexpr size_t kMaxNameLength = 63;

    explicit HoSceneHOItem(HoScene* owner = nullptr, const char* itemName = nullptr) : scene(owner)
    {
        liveobjects::made(this, sizeof(HoSceneHOItem), typeid(HoSceneHOItem).name());
        setName(itemName);
    }
    // The scene that owns it lets go of every kept reference to it as soon
    // as it lets go of its items (HoSceneHo::deleteItems); one made for a
    // moment lets go of them as it goes.
    ~HoSceneHOItem()
    {
        keptrefs::released(this, sizeof(HoSceneHOItem));
        liveobjects::freed(this);
    }
    HoSceneHOItem(const HoSceneHOItem&) = delete;
    HoSceneHOItem& operator=(const HoSceneHOItem&) = delete;

    // Copies at most kMaxNameLength characters of text, up to its first '|'.
    void setName(const char* text);
    // The name setName keeps of text (empty for null).
    static std::string nameOf(const char* text);

    // Gives the item list slot index of a list of count entries. The list
    // a zoom zone lays out over its own background also takes its slot
    // height from the scene (zoomZoneList).
    void place(int slotIndex, int count, bool zoomZoneList = false);
    // One of its elements has the named value "concealed" as a number above 0.
    bool isConcealed() const;
    bool serializeBinary(HoSaveStream& stream);
    bool serializeXml(HoXmlArchive& archive);

    // Every element clicked / every find completed (strike-out done).
    bool isFound() const { return lastFoundIndex == elements.count; }
    bool isComplete() const { return foundCount == elements.count; }

    HoScene* scene;
    char name[kMaxNameLength + 1] = {};
    int32_t index = -1;
    float x = 0.0f;  // centre of its list text (silhouette position in the strip)
    float y = 0.0f;
    float width = 0.0f;  // slot size
    float height = 0.0f;
    float baseX = 0.0f;  // slot position in list mode
    float baseY = 0.0f;
    int32_t completedTicks = 0;
    bool shown = false;
    // One per copy in the scene; `pick` may put another scene's element in
    // the place of a copy, so an entry reads null once its element went.
    EArray<HoKept<ESceneElement>> elements{10};
    ESceneElement* silhouette = nullptr;
    bool keep = false;
    int32_t forcedNumber = INT_MAX;
    bool disabled = false;
    bool hasTarget = false;
    int32_t lastFoundIndex = 0;  // elements clicked so far
    int32_t foundCount = 0;      // elements whose find completed
    bool drawn = false;
    float alpha = 0.0f;
};

struct HoSceneElementHoInfo {
    static constexpr int kDissolveEmitters = 5;

    // Every field back to its initial value with picker as the picked
    // element (its emitters forgotten); wasInEarlierIteration is kept.
    void reset(ESceneElement* picker);
    bool serializeBinary(HoSaveStream& stream);
    bool serializeXml(HoXmlArchive& archive);

    bool found = false;
    bool disappearing = false;
    bool strikingOut = false;
    bool foundTriggered = false;  // the find was started (click or automatic)
    int32_t disappearType = 1;
    bool wasInEarlierIteration = false;
    HoKept<HoSceneHOItem> item;  // may be another scene's: `pick` makes a piece of it
    int32_t foundIndex = 0;  // 1-based order of finding within the item
    HoKept<ESceneElement> target;  // "target_<name>", where the element is placed
    HoKept<ESceneElement> source;  // on a target: the element placed on it
    HoKept<ESceneElement> picked;  // performs the disappear animation
    float strikeoutWidth = 0.0f;      // -1 = complete
    HoKeptEmitter foundSparkle;
    int32_t disappearTimer = 0;
    float disappearHeight = 0.0f;
    float disappearMinX = 0.0f;
    float disappearMinY = 0.0f;
    float disappearMaxX = 0.0f;
    float disappearMaxY = 0.0f;
    HoKeptEmitter dissolveEmitters[kDissolveEmitters];
    bool autoPicked = false;
};
