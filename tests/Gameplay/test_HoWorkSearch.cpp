// Tests of the work search over task records: the task types, the open
// states and their no-hint marks, hidden-object tasks, location hops and the
// shared visit stamps of one tick.
#include "SceneObjects/SceneWorld.h"

#include "Gameplay/HoInventoryItem.h"
#include "Gameplay/HoSceneHo.h"
#include "Gameplay/HoWorkSearch.h"
#include "SceneObjects/HoScene.h"
#include "Script/ETaskInfo.h"
#include "Core/HoNameTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Scenes without a content, linked by task records.
struct TaskWorld : SceneWorld {
    // The world owns the scenes. The vector holds pointers, so growing it doesn't move a scene,
    // and the raw pointers handed out stay valid as long as the world lives.
    std::vector<std::unique_ptr<HoScene>> scenes;
    std::vector<std::unique_ptr<HoInventoryItem>> items;

    // A scene made without a parent serves as a location of its own; one with a parent is a zoom
    // zone inside it.
    HoScene* scene(HoScene* parent = nullptr)
    {
        scenes.push_back(std::make_unique<HoScene>(nullptr));
        scenes.back()->parentScene = parent;
        return scenes.back().get();
    }
    HoSceneHo* hoScene(HoScene* parent)
    {
        scenes.push_back(std::make_unique<HoSceneHo>(nullptr));
        scenes.back()->parentScene = parent;
        return static_cast<HoSceneHo*>(scenes.back().get());
    }
    // The new record is left in the owner's list. The returned pointer is there to fill in more,
    // such as items, and must not be used after the list's deleteAll().
    static ETaskInfo* task(HoScene* owner, const char* name, const char* state, HoScene* linked = nullptr,
                           const char* noHint = "")
    {
        auto* info = new ETaskInfo;
        info->name = internName(name);
        info->state = state;
        info->noHint = noHint;
        info->linkedScene = linked;
        owner->tasks.add(info);
        return info;
    }
    // Completeness comes from the counts: 3 of 3 is a complete item, 2 of 3 an incomplete one,
    // though both are picked and unused.
    HoInventoryItem* item(bool picked, float count, float maxCount)
    {
        items.push_back(std::make_unique<HoInventoryItem>(internName("key")));
        HoInventoryItem* it = items.back().get();
        it->pickedValue.setNumber(picked ? 1.0f : 0.0f);
        it->usedValue.setNumber(0.0f);
        it->countValue.setNumber(count);
        it->maxCountValue.setNumber(maxCount);
        return it;
    }
};

} // namespace

// The type depends on the direction as well as the link: the same two scenes give 2 from the
// location down to its zoom zone, but 3 from the zone back up to its parent.
TEST(HoWorkSearch, TaskTypesFollowTheLinkedScene)
{
    TaskWorld world;
    HoScene* location = world.scene();
    HoScene* zoom = world.scene(location);
    EXPECT_EQ(TaskWorld::task(location, "a", "2")->taskType(), 1);
    EXPECT_EQ(TaskWorld::task(location, "b", "2", zoom)->taskType(), 2);
    EXPECT_EQ(TaskWorld::task(zoom, "c", "2", location)->taskType(), 3);
}

TEST(HoWorkSearch, OneSceneTable)
{
    // Each case: a location with one task record; does it hold work?
    struct Case {
        const char* what;
        // With "20" the '2' at index 0 is passed over and the '0' left is not open; with "002" the
        // '2' at index 2 is reached.
        const char* state;
        // Read by position alongside the state: in "01" the '1' at index 1 marks the '2' at index
        // 1 of "02", while "00" leaves that state unmarked.
        const char* noHint;
        int items;  // 0 none, 1 a complete item, 2 an incomplete one
        bool work;
    } cases[] = {
        {"one character is tested itself", "2", "", 0, true},
        {"a longer text skips its first character", "20", "", 0, false},
        {"a longer text finds a later open state", "002", "", 0, true},
        {"an open state with the no-hint mark", "02", "01", 0, false},
        {"the no-hint mark wins over a complete item", "02", "01", 1, false},
        {"a complete item", "02", "00", 1, true},
        {"only an incomplete item", "02", "00", 2, false},
        {"nothing open", "01", "", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TaskWorld world;
        HoScene* location = world.scene();
        ETaskInfo* task = TaskWorld::task(location, "t", c.state, nullptr, c.noHint);
        if (c.items == 1)
            task->items.emplace_back(world.item(true, 3.0f, 3.0f));
        if (c.items == 2)
            task->items.emplace_back(world.item(true, 2.0f, 3.0f));
        HoWorkResult result;
        // Tick 7 can serve each case because the scenes are new each time and carry no visit from
        // an earlier search.
        findSceneWithWork(result, location, 0, false, 7);
        EXPECT_EQ(result.scene, c.work ? location : nullptr);
        EXPECT_EQ(result.depth, c.work ? 1 : 0);
    }
}

TEST(HoWorkSearch, HiddenObjectTasksAndZoomZones)
{
    // The prefix counts when it is the whole name or is followed by an underscore, so "hodesk" is
    // an ordinary task.
    struct Case {
        const char* name;
        bool hoTask;
    } cases[] = {{"ho", true}, {"ho_desk", true}, {"mho", true}, {"mho_desk", true}, {"mhodesk", false},
                 {"hodesk", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TaskWorld world;
        HoScene* location = world.scene();
        HoSceneHo* desk = world.hoScene(location);
        TaskWorld::task(location, c.name, "2", desk);
        // Gives the desk work of its own, which the search finds whenever it goes inside.
        TaskWorld::task(desk, "inner", "2");
        // Each search takes a new tick; with the same one, the second would meet the visit stamps
        // of the first.
        uint32_t tick = 1;
        HoWorkResult result;
        findSceneWithWork(result, location, 0, false, tick++);
        // A hidden-object task names the location; any other leads into the
        // scene, whose work counts at the location's depth.
        EXPECT_EQ(result.scene, c.hoTask ? location : static_cast<HoScene*>(desk));
        EXPECT_EQ(result.depth, 1);

        desk->finished = true;
        // Cleared because for the ordinary names the first search already left the desk here, and
        // the check below would pass without a new find.
        result = {};
        findSceneWithWork(result, location, 0, false, tick++);
        EXPECT_EQ(result.scene, desk) << "a finished scene is searched instead";
    }
}

TEST(HoWorkSearch, NearestLocationAcrossHops)
{
    TaskWorld world;
    HoScene* active = world.scene();
    HoScene* a = world.scene();
    HoScene* b = world.scene();
    HoScene* far = world.scene();
    TaskWorld::task(active, "to_a", "2", a);
    TaskWorld::task(active, "to_b", "2", b);
    TaskWorld::task(a, "work", "2");
    TaskWorld::task(b, "work", "2");
    HoWorkResult result;
    findNearestSceneWithWork(active, result, 1);
    EXPECT_EQ(result.scene, a) << "equal depths: the first found stays";
    EXPECT_EQ(result.depth, 1);
    EXPECT_EQ(result.location, a);

    // A has no work itself but leads on to work two hops away; B's is nearer.
    a->tasks.deleteAll();
    // Work through a now lies at depth 2, against 1 for b, so the order of the records no longer
    // decides.
    TaskWorld::task(a, "to_far", "2", far);
    TaskWorld::task(far, "work", "2");
    findNearestSceneWithWork(active, result, 2);
    EXPECT_EQ(result.scene, b);
    EXPECT_EQ(result.depth, 1);
    EXPECT_EQ(result.location, b);

    // A skip-started scene is work before its tasks are looked at; a closed
    // task to a location is not followed.
    b->tasks.deleteAll();
    far->tasks.deleteAll();
    // With its tasks deleted, far can count as work through this flag alone.
    far->skipStarted = true;
    TaskWorld::task(active, "to_closed", "1", world.scene());
    // The result still holds b at depth 1. Getting far at depth 2 shows that an older, nearer find
    // does not outlast a new search.
    findNearestSceneWithWork(active, result, 3);
    EXPECT_EQ(result.scene, far);
    EXPECT_EQ(result.depth, 2);
    // The location is the first step from the active scene, not the place of the work: the way to
    // far leads through a.
    EXPECT_EQ(result.location, a);

    // Stay-inside searches ignore other locations.
    result = {};
    findSceneWithWork(result, active, 0, true, 4);
    EXPECT_EQ(result.scene, nullptr);
}

TEST(HoWorkSearch, SearchesInOneTickShareTheirVisits)
{
    TaskWorld world;
    HoScene* active = world.scene();
    HoScene* a = world.scene();
    TaskWorld::task(active, "to_a", "2", a);
    TaskWorld::task(a, "work", "2");
    HoWorkResult first;
    findNearestSceneWithWork(active, first, 5);
    ASSERT_EQ(first.scene, a);
    HoWorkResult second;
    // Starts from an empty result, so the missing find comes from the stamp on a and not from
    // anything left over.
    findNearestSceneWithWork(active, second, 5);
    EXPECT_EQ(second.scene, nullptr) << "the first search visited a in this tick";
    EXPECT_EQ(second.location, a) << "the first start record is the location even without a find";
    // A new tick makes the old stamps void, and a is entered again.
    findNearestSceneWithWork(active, second, 6);
    EXPECT_EQ(second.scene, a);
}
