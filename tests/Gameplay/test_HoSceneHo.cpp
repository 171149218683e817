// Tests of the hidden-object search: "ho_do_init" and its arguments,
// iterations, the choice and trim of objects (forced, reward and
// interactive objects kept), the list order by name width, copies of one
// object, the two automatic finds, a riddle with its reward step, the end
// of a search reported to the script, and which objects the hint offers.
#include "HoSceneWorld.h"

#include "Core/HoKept.h"
#include "Gameplay/HoContent.h"
#include "Gameplay/HoHintSearch.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using hotest::HoWorld;
using hotest::element;
using hotest::objects;

namespace {

// Counts calls of the scene functions the search makes.
const char* kCounters = "fun ho_finished {\n  add #finished_calls 1\n}\n"
                        "fun ho_riddle_activated {\n  add #riddle_calls 1\n}\n"
                        "fun ho_init_iteration %n {\n  add #iteration_calls 1\n}\n"
                        "fun ho_on_find_random_item {\n  add #random_calls 1\n}\n"
                        "init {\n  set #finished_calls 0\n  set #riddle_calls 0\n  set #iteration_calls 0\n"
                        "  set #random_calls 0\n}\n";

} // namespace

TEST(HoSceneHo, DoInitArgumentsChooseCountAndIterations)
{
    // Fourteen objects; iteration 2 holds o01 and o02, iteration 3 holds o03.
    const std::string scene = objects(14) + "C ho_iteration_2\nc ho_o01\nc ho_o02\nC ho_iteration_3\nc ho_o03\n";
    struct Case {
        const char* arguments;
        int items;
        float numObjects;
        int currentIteration;
        int totalIterations;
    } cases[] = {
        {"", 12, 12, 0, 0},
        {" 0 0", 12, 0, 0, 0},
        {" 0 5 1 3", 2, 5, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        HoWorld world(scene, kCounters);
        ASSERT_NE(world.desk, nullptr);
        HoWorld::run(world.desk, std::string("call ho_do_init") + c.arguments);
        EXPECT_TRUE(world.desk->started);
        EXPECT_EQ(world.desk->items.count, c.items);
        EXPECT_EQ(world.desk->objectCount, c.items);
        EXPECT_EQ(world.number("#NUM_OBJECTS"), c.numObjects);
        EXPECT_EQ(world.desk->currentIteration, c.currentIteration);
        EXPECT_EQ(world.desk->totalIterations, c.totalIterations);
        EXPECT_EQ(world.number("#total_ho_items"), static_cast<float>(c.items));
    }

    // The iterations: 2 then 3, then the end.
    HoWorld world(scene, kCounters);
    HoWorld::run(world.desk, "call ho_do_init 0 5 1 3");
    const std::string firstIteration = world.itemNames();
    EXPECT_TRUE(firstIteration == "ho_o01 ho_o02" || firstIteration == "ho_o02 ho_o01") << firstIteration;
    EXPECT_EQ(world.desk->getProperty(internName("total_items"))->number, 3.0f) << "o01, o02 and o03";
    world.findAndSettle("ho_o01");
    world.findAndSettle("ho_o02");
    EXPECT_EQ(world.desk->currentIteration, 3);
    EXPECT_EQ(world.itemNames(), "ho_o03");
    EXPECT_EQ(world.number("#iteration_calls"), 2.0f);
    EXPECT_FALSE(world.desk->finished);
    world.findAndSettle("ho_o03");
    EXPECT_TRUE(world.desk->finished);
    EXPECT_FALSE(world.desk->started);
    EXPECT_EQ(world.number("#finished_calls"), 1.0f) << "reported once";
}

// A delay between iterations near the int limit waits, never wrapping
// round to a tick already past.
TEST(HoSceneHo, AnIterationDelayNearTheIntLimitWaits)
{
    const std::string scene = objects(14) + "C ho_iteration_2\nc ho_o01\nC ho_iteration_3\nc ho_o03\n";
    HoWorld world(scene, kCounters);
    HoWorld::run(world.desk, "call ho_do_init 0 5 1 3");
    HoWorld::run(world.desk, "set #ho_iterations_delay 2147483520");
    world.ticks(300);
    world.findAndSettle("ho_o01");
    EXPECT_EQ(world.desk->currentIteration, 2) << "the next iteration waits";
    EXPECT_EQ(world.number("#iteration_calls"), 1.0f);
}

TEST(HoSceneHo, TrimKeepsForcedRewardAndTakesAllOfFewCandidates)
{
    {
        HoWorld world(objects(3));
        HoWorld::run(world.desk, "call ho_do_init 0 5");
        EXPECT_EQ(world.desk->items.count, 3) << "fewer candidates than asked: all of them";
    }
    const std::string script = "init {\n  set #ho_forced_object_01 ~o09\n  set #reward ~ho_o13\n}\n";
    std::set<std::string> seen;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        HoWorld world(objects(14), script, {}, seed);
        HoWorld::run(world.desk, "call ho_do_init 0 3");
        ASSERT_EQ(world.desk->items.count, 3);
        ASSERT_NE(world.desk->findItem("ho_o09"), nullptr) << "forced, seed " << seed;
        ASSERT_NE(world.desk->findItem("ho_o13"), nullptr) << "reward, seed " << seed;
        EXPECT_EQ(world.desk->items[0]->name, std::string("ho_o09")) << "forced objects come first";
        seen.insert(world.itemNames());
        // Elements left out of the search take no clicks.
        EXPECT_EQ(world.find("ho_o09")->hoInfo->item, world.desk->findItem("ho_o09"));
    }
    EXPECT_GT(seen.size(), 3u) << "the third object is drawn at random";
}

TEST(HoSceneHo, AtMostTwoInteractiveObjectsByDefault)
{
    std::string scene = objects(3);
    for (const char* name : {"ho_i1", "ho_i2", "ho_i3"})
        scene += element(name) + element(std::string("target_") + name, 500, 500);
    for (uint32_t seed = 1; seed <= 5; ++seed) {
        HoWorld world(scene, "", {}, seed);
        HoWorld::run(world.desk, "call ho_do_init");
        int interactive = 0;
        for (const HoSceneHOItem* item : world.desk->items)
            interactive += item->hasTarget ? 1 : 0;
        EXPECT_EQ(interactive, 2) << "seed " << seed;
        EXPECT_EQ(world.desk->items.count, 5);
    }
}

TEST(HoSceneHo, WidestOfTwelveNamesLeadsTheList)
{
    std::vector<std::pair<std::string, std::string>> texts;
    for (int i = 1; i <= 12; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "ho_o%02d", i);
        // o07 is the widest by far.
        texts.emplace_back(key, i == 7 ? "BBBBBBBBBB" : std::string(static_cast<size_t>(i % 5 + 1), 'A'));
    }
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        HoWorld world(objects(12), "", {{"data/texts/Localization.xml", hotest::localization(texts)}}, seed);
        HoWorld::run(world.desk, "call ho_do_init");
        ASSERT_EQ(world.desk->items.count, 12);
        EXPECT_EQ(world.desk->items[0]->name, std::string("ho_o07")) << "seed " << seed;
        EXPECT_EQ(world.desk->items[0]->index, 0);
    }
}

TEST(HoSceneHo, CopiesMakeOneItemCountedDownInTheList)
{
    HoWorld world(element("ho_cup|a", 100) + element("ho_cup|b", 200) + element("ho_cup|c", 300) + element("ho_pen"));
    HoWorld::run(world.desk, "call ho_do_init");
    HoSceneHOItem* cup = world.desk->findItem("ho_cup");
    ASSERT_NE(cup, nullptr);
    EXPECT_EQ(cup->elements.count, 3);
    ESceneElement* first = world.find("ho_cup|a");
    EXPECT_EQ(world.desk->entryText(first), "cup (3)") << "no localized text: the name without \"ho_\"";
    world.findAndSettle("ho_cup|b");
    EXPECT_EQ(world.desk->entryText(first), "cup (2)");
    world.findAndSettle("ho_cup|a");
    EXPECT_EQ(world.desk->entryText(first), "cup (1)");
    EXPECT_FALSE(cup->isComplete());
    world.findAndSettle("ho_cup|c");
    EXPECT_TRUE(cup->isComplete());
    EXPECT_EQ(world.desk->entryText(first), "cup");
    EXPECT_EQ(world.find("ho_cup|c")->hoInfo->foundIndex, 3) << "the last copy found carries the strike-out";
    EXPECT_EQ(world.desk->countItemsToFind(), 1);
}

TEST(HoSceneHo, AutomaticFinds)
{
    // With two candidates "ho_find_random_item" always takes the first.
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        HoWorld world(element("ho_a") + element("ho_b", 300), kCounters, {}, seed);
        HoWorld::run(world.desk, "call ho_do_init");
        ESceneElement* first = world.desk->items[0]->elements[0];
        HoWorld::run(world.desk, "call ho_find_random_item");
        EXPECT_TRUE(first->hoInfo->foundTriggered) << "seed " << seed;
        EXPECT_EQ(world.desk->countItemsToFind(), 1);
    }
    // A candidate that cannot be clicked is handed to the script instead.
    {
        HoWorld world(element("ho_a") + element("ho_b", 300), kCounters);
        HoWorld::run(world.desk, "call ho_do_init");
        for (HoSceneHOItem* item : world.desk->items)
            item->elements[0]->visible = false;
        HoWorld::run(world.desk, "call ho_find_random_item");
        EXPECT_EQ(world.number("#random_calls"), 1.0f);
        EXPECT_EQ(world.desk->countItemsToFind(), 2);
    }
    // "ho_pick_next_item" finds one element per call, in list order.
    HoWorld world(element("ho_a") + element("ho_b", 300), kCounters);
    HoWorld::run(world.desk, "call ho_do_init");
    HoWorld::run(world.desk, "call ho_pick_next_item");
    EXPECT_EQ(world.desk->countItemsToFind(), 1);
    EXPECT_TRUE(world.desk->items[0]->elements[0]->hoInfo->autoPicked);
    EXPECT_EQ(world.number("#random_calls"), 1.0f);
    world.ticks(200);
    HoWorld::run(world.desk, "call ho_pick_next_item");
    EXPECT_EQ(world.desk->countItemsToFind(), 0);
    // Two finds in a row (two special pairs of a tile board): the first
    // item's element is still on its way to the list, so the second find
    // takes the next item.
    {
        HoWorld world(element("ho_a") + element("ho_b", 300) + element("ho_c", 500), kCounters);
        HoWorld::run(world.desk, "call ho_do_init");
        HoWorld::run(world.desk, "call ho_pick_next_item");
        HoWorld::run(world.desk, "call ho_pick_next_item");
        EXPECT_TRUE(world.desk->items[1]->elements[0]->hoInfo->autoPicked);
        EXPECT_EQ(world.number("#random_calls"), 2.0f);
        world.ticks(200);
        EXPECT_EQ(world.desk->countItemsToFind(), 1);
    }
}

TEST(HoSceneHo, RiddleEndsOnlyAfterItsReward)
{
    HoWorld world(element("ho_a") + element("ho_b", 300) + element("ho_ring", 500),
                  std::string(kCounters) + "init {\n  set #ho_is_riddle 1\n  set #reward ~ho_ring\n}\n");
    HoWorld::run(world.desk, "call ho_do_init");
    EXPECT_EQ(world.desk->findItem("ho_ring"), nullptr) << "the reward waits for the riddle's last step";
    EXPECT_EQ(world.desk->items.count, 2);
    world.findAndSettle("ho_a");
    world.findAndSettle("ho_b");
    EXPECT_FALSE(world.desk->finished);
    EXPECT_EQ(world.itemNames(), "ho_ring");
    EXPECT_EQ(world.number("#riddle_calls"), 1.0f);
    EXPECT_TRUE(world.find("ho_ring")->visible);
    world.ticks(50);
    EXPECT_FALSE(world.desk->finished);
    world.findAndSettle("ho_ring");
    EXPECT_TRUE(world.desk->finished);
    EXPECT_EQ(world.number("#finished_calls"), 1.0f);
    EXPECT_EQ(world.number("#riddle_calls"), 1.0f);
}

TEST(HoSceneHo, ResetPlaysTheSearchAgainAndLongNamesAreCut)
{
    const std::string longName = "ho_" + std::string(80, 'x');
    HoWorld world(element("ho_a") + element(longName, 300), kCounters);
    HoWorld::run(world.desk, "call ho_do_init");
    ASSERT_EQ(world.desk->items.count, 2);
    EXPECT_NE(world.desk->findItem(("ho_" + std::string(60, 'x')).c_str()), nullptr) << "cut at 63 characters";
    world.findAndSettle("ho_a");
    world.findAndSettle(longName.c_str());
    ASSERT_TRUE(world.desk->finished);
    HoWorld::run(world.desk, "call ho_reset");
    EXPECT_TRUE(world.desk->started);
    EXPECT_FALSE(world.desk->finished);
    EXPECT_EQ(world.desk->countItemsToFind(), 2);
    EXPECT_TRUE(world.find("ho_a")->visible) << "shown again";
}

TEST(HoSceneHo, TheHintOffersObjectsNotYetBeingFound)
{
    HoWorld world(objects(4), kCounters);
    HoWorld::run(world.desk, "call ho_do_init 0 4");
    HoHintSearch& search = world.content->hintSearch();
    auto offered = [&] {
        search.clear();
        world.content->collectSceneHintTargets(world.desk, false);
        std::set<std::string> names;
        for (ESceneElement* element : search.portals)
            names.insert(element->name);
        return names;
    };
    ASSERT_EQ(offered(), (std::set<std::string>{"ho_o01", "ho_o02", "ho_o03", "ho_o04"}));

    // Kept out: one the script marks no_hint, one whose find started, and
    // one whose picked element (here the one already started) plays a find.
    HoWorld::run(world.desk, "set $ho_o01.no_hint 1");
    world.find("ho_o02")->hoInfo->foundTriggered = true;
    world.find("ho_o03")->hoInfo->picked = world.find("ho_o02");
    EXPECT_EQ(offered(), std::set<std::string>{"ho_o04"});
    HoWorld::run(world.desk, "set $ho_o01.no_hint 0");
    EXPECT_EQ(offered(), (std::set<std::string>{"ho_o01", "ho_o04"})) << "a cleared mark hints again";
}

// goto_clean rebuilds the scene from its files: the search starts over, so
// no item is left pointing at an element of the old layout.
TEST(HoSceneHo, GotoCleanStartsTheSearchOver)
{
    HoWorld world(objects(4), kCounters);
    HoWorld::run(world.desk, "call ho_do_init 0 3");
    ASSERT_TRUE(world.desk->started);
    ASSERT_EQ(world.desk->items.count, 3);
    world.findAndSettle(world.desk->items[0]->elements[0]->name);

    HoWorld::run(world.desk, "goto_clean ho_desk");
    EXPECT_FALSE(world.desk->started);
    EXPECT_FALSE(world.desk->finished);
    EXPECT_EQ(world.desk->items.count, 0);
    EXPECT_EQ(world.desk->silhouettes.count, 0);
    EXPECT_EQ(world.desk->objectCount, 0);

    HoWorld::run(world.desk, "call ho_do_init 0 4");
    ASSERT_EQ(world.desk->items.count, 4);
    for (const HoSceneHOItem* item : world.desk->items) {
        ASSERT_EQ(item->elements.count, 1);
        EXPECT_EQ(item->elements[0], world.find(item->elements[0]->name)) << "an element of the new layout";
        EXPECT_EQ(item->foundCount, 0);
    }
}

// An object of the search is in the hand when a script rebuilds the scene
// (no click this tick): the hand lets go of it, as its item went with the
// old search and putting it back would read the freed item.
TEST(HoSceneHo, GotoCleanEmptiesTheHandOfTheOldSearch)
{
    HoWorld world(objects(4), kCounters);
    HoWorld::run(world.desk, "call ho_do_init 0 3");
    ESceneElement* held = world.desk->items[0]->elements[0];
    ASSERT_NE(held->hoInfo, nullptr);
    held->takeInHand();
    ASSERT_EQ(world.content->heldElement(), held);

    HoWorld::run(world.desk, "goto_clean ho_desk");
    EXPECT_EQ(world.content->heldElement(), nullptr);
    world.ticks(10);
}

// An `init_<object>` hook may make the items go (`ho_reset` starts the
// search over, `goto_clean` rebuilds the scene): the start that ran it stops
// there rather than reading the items that went.
TEST(HoSceneHo, AnInitHookThatMakesTheItemsGoEndsTheStartThatRanIt)
{
    const struct {
        const char* hook;
        int items;
        bool started;
    } cases[] = {
        {"if #resets < 1 {\n  add #resets 1\n  call ho_reset\n }", 2, true},
        {"goto_clean ho_desk", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hook);
        HoWorld world(objects(2), std::string("fun init_ho_o01 {\n ") + c.hook + "\n}\ninit {\n  set #resets 0\n}\n");
        HoWorld::run(world.desk, "call ho_do_init 0 2");
        EXPECT_EQ(world.desk->items.count, c.items);
        EXPECT_EQ(world.desk->started, c.started);
        world.ticks(3);
    }
}

// `pick` makes an element of another scene a found piece of an object of
// the search: when the search's items go, that element lets go of its item
// too (the scene it lies in reads it every tick).
TEST(HoSceneHo, AnotherScenesPieceLetsGoOfAnItemThatWent)
{
    for (const char* gone : {"call ho_reset", "goto_clean ho_desk"}) {
        SCOPED_TRACE(gone);
        SpecialSceneWorld world({{"ho_desk", "plain", objects(2), ""}, {"hall", "plain", element("coin"), ""}});
        auto* desk = world.scene<HoSceneHo>("ho_desk");
        HoScene* hall = world.content->findScene("hall");
        ASSERT_NE(desk, nullptr);
        ASSERT_NE(hall, nullptr);
        HoWorld::run(desk, "call ho_do_init 0 2");
        ESceneElement* coin = hall->findElement(internName("coin"));
        hall->script->getVariable("#partner")->value->setElement(desk->findElement(internName("ho_o01")));
        HoWorld::run(hall, "pick $coin #partner");
        ASSERT_NE(coin->hoInfo, nullptr);
        ASSERT_EQ(coin->hoInfo->item, desk->findItem("ho_o01"));

        HoWorld::run(desk, gone);
        EXPECT_EQ(coin->hoInfo->item, nullptr);
        desk->content->endFrame();
    }
}

// The search's items go, and element names are read as item names, in
// walks over the kept references that do not grow with the objects: the
// items go in one sweep and are freed without a walk each, and no item is
// made only to cut a name.
TEST(HoSceneHo, ItemsGoAndNamesAreCutWithoutAWalkEach)
{
    const struct Case {
        const char* what;
        const char* first;  // not counted
        const char* counted;
    } cases[] = {
        {"the search starts", "", "call ho_do_init 0 99"},
        {"the search is reset", "call ho_do_init 0 99", "call ho_reset"},
        {"the scene is rebuilt", "call ho_do_init 0 99", "goto_clean ho_desk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto walks = [&c](int count) {
            HoWorld world(objects(count), kCounters);
            if (*c.first != '\0')
                HoWorld::run(world.desk, c.first);
            const std::size_t before = keptrefs::walks();
            HoWorld::run(world.desk, c.counted);
            world.ticks(1);  // the frame's end frees what went
            return keptrefs::walks() - before;
        };
        EXPECT_EQ(walks(16), walks(40)) << "a reset keeps 12 of them";
    }
}
