// The hint button, the glitter hint and the location check through small
// scripted scenes: the hooks offer, the content searches through zoom zones
// and falls back on the task records, and the hud's values carry the answer.
#include "SceneObjects/ContentWorld.h"

#include "Gameplay/HoInventoryItem.h"
#include "Gameplay/HoSceneHo.h"
#include "Kit/Base/KRandom.h"
#include "Script/ETaskInfo.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace {

// Each test builds a fresh world from script and element text, shapes it by hand (visibility,
// positions, held items, visited flags), asks the content for an answer and compares the result
// with the expected one. The answers come back mostly through script variables of the hud scene,
// whose starting values are set here, and in a few tests through the search's target list, a value
// passed in or a global. Order matters: scenes need their files before they load, and a tick has
// to follow the load of a scene with tasks before the request. One world often serves several
// requests in a row, so later checks build on the state left by earlier ones.
const char* kHudScript = "init {\n set #hint_shown 0\n set #hint_for_glitter 0\n set #hint_element 0\n"
                         " set #hint_element_item 0\n set #hint_element_2 0\n set #hint_glitter_element 0\n"
                         " set #hint_x 0\n set #hint_y 0\n set #hint_glitter_x 0\n set #hint_glitter_y 0\n"
                         " set #hint_scene 0\n set #hint_scene2 0\n}\n";

// A hud, the active location "room" with a door, a bell, a zoom-zone entry
// and a portal element, its zoom zone "box" with a lock, a hidden-object
// zoom zone "ho_shelf" with a cup, and hints switched on.
class HintWorld : public ContentWorld {
public:
    // Registers the items, gives each scene its files, loads the global scene, hud and room, then
    // tells the content which scene plays which part. The zoom zones are added as children before
    // room->load(), because the box's lock is looked up right afterwards without a load of its
    // own. roomExtra must consist of whole element records, since it is appended straight after
    // the last "O" line.
    explicit HintWorld(const std::string& roomScript, const std::string& boxScript = "",
                       std::initializer_list<const char*> itemNames = {}, const std::string& roomExtra = "")
    {
        // Items are registered before any scene loads, because the scripts may name them, as ^key
        // does.
        for (const char* name : itemNames)
            content.items().add(new HoInventoryItem(internName(name), &content));
        // The state starts at 5, which is neither 0 (work) nor -1 (no work), so a check that
        // writes no answer cannot pass by accident.
        addGlobal("init {\n set ##show_hint 1\n set ##location_tasks_state 5\n set ##check_location_name 0\n}\n");
        hud = add("hud");
        files(hud, "", kHudScript);
        room = add("room");
        files(room, "O door\nO bell\nO zz_box\nO portal_forest\n" + roomExtra, roomScript);
        box = add("box", room);
        box->isZoomZone = true;
        files(box, "O lock\n", boxScript);
        shelf = add<HoSceneHo>("ho_shelf", room);
        shelf->isZoomZone = true;
        files(shelf, "O ho_cup\n", "");
        content.globalScene()->load();
        hud->load();
        room->load();
        // The room is both the active and the main scene. The portal test relies on this when it
        // tells the main scene from another visited one.
        content.setHudScene(hud);
        content.setActiveScene(room);
        content.setMainSceneField(room);
        // Visibility is set by hand for the four standard elements. Elements that come in through
        // roomExtra are not covered, so a test that needs one visible, such as mg_box, sets it
        // itself.
        for (const char* name : {"door", "bell", "zz_box", "portal_forest"})
            room->findElement(name)->visible = true;
        box->findElement("lock")->visible = true;
        // One tick runs before the test body gets the world. A test that adds and loads another
        // scene with tasks has to tick again before its request.
        tick();
    }
    // Gives the live value and not a snapshot, so it can be read again after each request. The
    // variable is dereferenced unchecked, so name one that the hud's script sets.
    EValue* hudValue(const char* name) { return hud->script->getVariable(name)->value; }
    // The tests expect 0 for no hint, 1 for a plain hint and 2 for a hint on the way to another
    // place. The fallback of -1 keeps a value that is no number from passing as one of these.
    float shown() { return hudValue("#hint_shown")->numberOr(-1.0f); }
    // Null means that the hint names no element. That alone does not mean there is no hint, as an
    // item can be named by itself with shown() at 1.
    ESceneElement* hinted() { return hudValue("#hint_element")->getElement(); }
    // Searches the room's elements; those of the box, the shelf or an added scene are looked up on
    // that scene.
    ESceneElement* element(const char* name) { return room->findElement(name); }

    HoScene* hud;
    HoScene* room;
    HoScene* box;
    HoSceneHo* shelf;  // a hidden-object zoom zone of the room
};

// Adds a task record directly to a scene, with no script behind it. In these tests the state "2"
// stands for open work and "1" for a task that gives no hint; linked is the scene the task leads
// to. The owner's list takes the record over, and deleteAll() on it removes it again.
ETaskInfo* taskRecord(HoScene* owner, const char* name, const char* state, HoScene* linked = nullptr)
{
    auto* info = new ETaskInfo;
    info->name = internName(name);
    info->state = state;
    info->linkedScene = linked;
    owner->tasks.add(info);
    return info;
}

} // namespace

TEST(HoContentHints, TargetInTheActiveScene)
{
    HintWorld world("task open $door {\n init { enable }\n on_click { }\n}\n");
    ESceneElement* door = world.element("door");
    // The position is set after loading, so the hint's coordinates can be told from the zeros the
    // hud's script starts with.
    door->cx.setNumber(120.0f);
    door->cy.setNumber(80.0f);
    world.content.requestHint();
    EXPECT_EQ(world.shown(), 1.0f);
    EXPECT_EQ(world.hinted(), door);
    EXPECT_EQ(world.hudValue("#hint_x")->numberOr(-1.0f), 120.0f) << "an unzoomed camera moves nothing";
    EXPECT_EQ(world.hudValue("#hint_y")->numberOr(-1.0f), 80.0f);
    // The hud's script sets this variable to the number 0, so finding it without a value shows
    // that the request cleared it.
    EXPECT_EQ(world.hudValue("#hint_element_2")->type, vtNone);
}

// The player holds all of an item: picked, not used, every piece there.
void holdAll(HoInventoryItem* item)
{
    // An item is whole when its count reaches its total, here 1 of 1; putting the count back to 0
    // makes it a part again. usedValue is left alone, so the caller decides whether the item is
    // spent.
    item->pickedValue.setNumber(1.0f);
    item->countValue.setNumber(1.0f);
    item->totalCountValue.setNumber(1.0f);
}

TEST(HoContentHints, AnItemToUseIsOfferedOnceHeldInFull)
{
    HintWorld world("task unlock $door {\n init { enable }\n on_use ^key 0 { }\n}\n", "", {"key"});
    HoInventoryItem* key = world.content.findInventoryItem("key");
    world.content.requestHint();
    EXPECT_EQ(world.shown(), 0.0f) << "a key not in hand is no hint";

    holdAll(key);
    // Still picked, but with 0 of 1 pieces: being picked is not enough for the hint.
    key->countValue.setNumber(0.0f);
    world.content.requestHint();
    EXPECT_EQ(world.shown(), 0.0f) << "a part of the key is no hint";

    key->countValue.setNumber(1.0f);
    world.content.requestHint();
    EXPECT_EQ(world.shown(), 1.0f);
    EXPECT_EQ(world.hinted(), world.element("door"));
    EXPECT_EQ(world.hudValue("#hint_element_item")->getInventoryItem(), key);

    // Picked and complete as before, so the used flag alone takes the hint away.
    key->usedValue.setNumber(1.0f);
    world.content.requestHint();
    EXPECT_EQ(world.shown(), 0.0f) << "a used key is no hint";
}

TEST(HoContentHints, AnItemNeededInAClosedZoomZoneIsNamedAlone)
{
    // The box is searched for itself (forced, with no hud entry standing for
    // it); its lock needs the key.
    HintWorld world("", "init {\n set #is_forced_to_hint_scene 1\n}\n"
                        "task unlock $lock {\n init { enable }\n on_use ^key 0 { }\n}\n",
                    {"key"});
    world.box->load();
    world.tick();
    HoInventoryItem* key = world.content.findInventoryItem("key");
    // Ties the lock to its item through a named value, matching the ^key that the on_use of the
    // box's script asks for.
    world.box->findElement("lock")->getNamedValue("inventory_item", true)->value.setInventoryItem(key);
    world.content.requestHint();
    EXPECT_EQ(world.shown(), 0.0f);

    holdAll(key);
    world.content.requestHint();
    EXPECT_EQ(world.shown(), 1.0f);
    // The lock lies inside the closed box, so there is no element to point at: the hint counts as
    // shown, but carries just the item.
    EXPECT_EQ(world.hinted(), nullptr);
    EXPECT_EQ(world.hudValue("#hint_element_item")->getInventoryItem(), key);
}

// "O name" of a size at a centre.
std::string placed(const char* name, int x, int y, int w, int h)
{
    // X and Y each get one K line at 0, so the element has a fixed place. The text ends with a
    // line break, so records can be joined, and a further line such as "P door" still belongs to
    // the last one.
    return "O " + std::string(name) + "\nW " + std::to_string(w) + "\nH " + std::to_string(h) + "\nX 1\nK 0 " +
           std::to_string(x) + "\nY 1\nK 0 " + std::to_string(y) + "\n";
}

TEST(HoContentHints, PanningPointsTheArrowTowardATargetOutOfView)
{
    // A panning room: its backdrop, views 11 (shown, the only one on the
    // backdrop), 12 to its right and 21 below, and the arrows.
    const std::string views = placed("BACKDROP", 1024, 768, 2304, 1536) +
                              placed("pan_scene_11", 1024, 768, 2048, 1536) +
                              placed("pan_scene_12", 3072, 768, 2048, 1536) +
                              placed("pan_scene_21", 1024, 2304, 2048, 1536) + placed("pan_right", 1900, 768, 64, 64) +
                              placed("pan_down", 1024, 1400, 64, 64) + placed("pan_up", 1024, 100, 64, 64);
    // Sizes are spread around the centre, so view 11 covers x 0 to 2048 and y 0 to 1536. A bell at
    // x 3000 lies in view 12 (2048 to 4096), one at y 2000 in view 21 (1536 to 3072). The point
    // (3000, 2000) lies in neither, and nothing lies above 0, so the pan_up arrow goes unused
    // although it exists.
    const char* script = "init {\n set #e_is_panning 1\n}\ntask ring $bell {\n init { enable }\n on_click { }\n}\n";
    struct Case {
        const char* what;
        float x, y;
        bool ignorePanning;
        const char* arrow;  // null: the plain hint at the bell
        float pointer;
    } cases[] = {
        {"in view", 500, 500, false, nullptr, 0},
        {"right of the view", 3000, 700, false, "pan_right", 3},
        {"below the view", 1000, 2000, false, "pan_down", 7},
        {"below and right, where no view is", 3000, 2000, false, nullptr, 0},
        {"above, where no view is", 1000, -600, false, nullptr, 0},
        {"kept out of panning", 3000, 700, true, nullptr, 0},
    };
    // Each case gets its own world, so no hint or pointer value carries over from the one before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HintWorld world(script, "", {}, views);
        // Nothing is drawn in this test, so the transforms of the views, backdrop and arrows are
        // brought up to date by hand before the request.
        for (ESceneElement* element : world.room->elements())
            element->updateTransform();
        ESceneElement* bell = world.element("bell");
        bell->cx.setNumber(c.x);
        bell->cy.setNumber(c.y);
        // The last case has the same position as "right of the view", so this flag alone turns the
        // arrow into a plain hint.
        if (c.ignorePanning)
            bell->getNamedValue(internName("ignore_panning"), true)->value.setNumber(1.0f);
        world.content.requestHint();
        // Without a fitting arrow the hint falls back on the bell itself, with the bell's own x,
        // even when that lies out of view, as 3000 does.
        if (c.arrow == nullptr) {
            EXPECT_EQ(world.shown(), 1.0f);
            EXPECT_EQ(world.hinted(), bell);
            EXPECT_EQ(world.hudValue("#hint_x")->numberOr(-1.0f), c.x);
            continue;
        }
        ESceneElement* arrow = world.element(c.arrow);
        // With an arrow the state is 2 and the coordinates are the arrow's, not those of the bell
        // it leads to.
        EXPECT_EQ(world.shown(), 2.0f);
        EXPECT_EQ(world.hinted(), arrow);
        // The two fallbacks differ, so two values that are both no numbers cannot compare as
        // equal.
        EXPECT_EQ(world.hudValue("#hint_x")->numberOr(-1.0f), arrow->cx.numberOr(-2.0f));
        EXPECT_EQ(world.hudValue("#hint_y")->numberOr(-1.0f), arrow->cy.numberOr(-2.0f));
        EXPECT_EQ(world.hudValue("#hint_element_item")->numberOr(-1.0f), 0.0f);
        // The direction is read from the arrow element and not from the hud: 3 for right, 7 for
        // down.
        EXPECT_EQ(arrow->getNamedValue(internName("pointer_index"), false)->value.numberOr(-1.0f), c.pointer);
    }
}

TEST(HoContentHints, PanningTowardAPortalFollowsTheVisitsOnTheWay)
{
    // The forest's tree is work; the room's portal to it lies right of the
    // view. Whether the arrow or the portal itself is hinted depends on what
    // the player saw on the way.
    const std::string views = placed("BACKDROP", 1024, 768, 2304, 1536) +
                              placed("pan_scene_11", 1024, 768, 2048, 1536) +
                              placed("pan_scene_12", 3072, 768, 2048, 1536) + placed("pan_right", 1900, 768, 64, 64);
    const char* script = "init {\n set #e_is_panning 1\n}\n"
                         "action go $portal_forest {\n init { enable }\n on_goto { }\n}\n";
    // What ##pre_scene_list holds at the request: nothing, the cave or the room. Cave and room are
    // both marked as visited, so the last two cases differ just in whether the listed scene is the
    // main one.
    enum Before { kNoList, kVisitedCave, kVisitedRoom };
    struct Case {
        const char* what;
        bool forestVisited;
        Before before;
        bool arrow;
    } cases[] = {
        {"a forest not seen yet", false, kNoList, true},
        {"a visited forest with the work", true, kNoList, true},
        {"the scene before the forest seen, not the main scene", false, kVisitedCave, false},
        {"the scene before the forest is the main scene", false, kVisitedRoom, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HintWorld world(script, "", {}, views);
        HoScene* forest = world.add("forest");
        world.files(forest, "O tree\n", "task chop $tree {\n init { enable }\n on_click { }\n}\n");
        HoScene* cave = world.add("cave");
        world.files(cave, "", "init {\n set #_cgp_is_visited 1\n}\n");
        forest->load();
        cave->load();
        world.room->script->getVariable("#_cgp_is_visited")->value->setNumber(1.0f);
        forest->findElement("tree")->visible = true;
        // The forest was loaded after the world's first tick, so it needs one of its own before
        // its task can count as work.
        world.tick();
        for (ESceneElement* element : world.room->elements())
            element->updateTransform();
        ESceneElement* portal = world.element("portal_forest");
        // The portal is linked to the forest by hand and moved to x 3000, right of view 11, so
        // that panning comes into play at all.
        portal->portalScene = forest;
        portal->cx.setNumber(3000.0f);
        portal->cy.setNumber(700.0f);
        forest->script->getVariable("#_cgp_is_visited")->value->setNumber(c.forestVisited ? 1.0f : 0.0f);
        EValue entry;
        EValueArray list;
        EValue* listValue = world.content.globalScene()->script->getVariable("##pre_scene_list")->value;
        // With kNoList the global keeps the value it had after loading.
        if (c.before != kNoList) {
            entry.setScene(c.before == kVisitedCave ? cave : world.room);
            list.add(&entry);
            listValue->setArray(&list);
        }
        world.content.requestHint();
        // The list and its entry are locals declared after world, so they are destroyed before it.
        // The global is cleared first so that it does not refer to them while the world is torn
        // down.
        listValue->setNone();
        // The state is 2 for the arrow and for the portal alike, so the hinted element is what
        // tells the cases apart.
        EXPECT_EQ(world.shown(), 2.0f);
        EXPECT_EQ(world.hinted(), c.arrow ? world.element("pan_right") : portal);
        if (!c.arrow) {
            EXPECT_EQ(world.hudValue("#hint_x")->numberOr(-1.0f), 3000.0f);
            EXPECT_EQ(world.hudValue("#hint_scene2")->getScene(), forest);
        }
    }
}

// Each case lacks something that panning needs, and the bell is hinted as if the room did not pan.
// In the third, the "P door" line follows the backdrop's record and so makes the door its parent.
TEST(HoContentHints, PanningWithoutViewsOrWithABoundBackdropGivesThePlainHint)
{
    const char* script = "init {\n set #e_is_panning 1\n}\ntask ring $bell {\n init { enable }\n on_click { }\n}\n";
    struct Case {
        const char* what;
        std::string extra;
        const char* message;
    } cases[] = {
        {"no backdrop", placed("pan_scene_11", 1024, 768, 2048, 1536), nullptr},
        {"no view on the backdrop", placed("BACKDROP", 1024, 768, 2304, 1536), "pan_scene element not found!"},
        {"a backdrop with a parent",
         placed("BACKDROP", 1024, 768, 2304, 1536) + "P door\n" + placed("pan_scene_11", 1024, 768, 2048, 1536),
         "BACKGROUND and BACKDROP mustn't have parent!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HintWorld world(script, "", {}, c.extra);
        for (ESceneElement* element : world.room->elements())
            element->updateTransform();
        // The same x that leads to the right arrow in a complete panning room, so a plain hint
        // here comes from the missing or unfit parts.
        world.element("bell")->cx.setNumber(3000.0f);
        world.content.requestHint();
        EXPECT_EQ(world.shown(), 1.0f);
        EXPECT_EQ(world.hinted(), world.element("bell"));
        // The case without any backdrop names no message, so none is checked for it.
        if (c.message != nullptr) {
            EXPECT_TRUE(world.hasMessage({c.message})) << world.allMessages();
        }
    }
}

TEST(HoContentHints, WorkInAZoomZoneHintsItsEntry)
{
    HintWorld world("task look $zz_box {\n init { enable }\n on_goto { }\n}\n",
                    "task open $lock {\n init { enable }\n on_click { }\n}\n");
    // Links the entry to the box by hand; through this link the work on the lock counts for the
    // entry in the room.
    world.element("zz_box")->zoomZoneScene = world.box;
    world.content.requestHint();
    EXPECT_EQ(world.shown(), 1.0f);
    EXPECT_EQ(world.hinted(), world.element("zz_box")) << "the lock stands behind the zoom zone's entry";

    // A zoom of 0 places the element unmoved instead of dividing by zero.
    world.element("zz_box")->cx.setNumber(40.0f);
    // The camera is changed between two requests, so the second has to work the position out
    // again; x stays at the element's own 40.
    world.room->camera->zoom = 0.0f;
    world.content.requestHint();
    EXPECT_EQ(world.hudValue("#hint_x")->numberOr(-1.0f), 40.0f);
}

TEST(HoContentHints, AStartedSearchInAZoomZoneHintsItsEntry)
{
    HintWorld world("task look $zz_box {\n init { enable }\n on_goto { }\n}\n");
    HoSceneHo* shelf = world.shelf;
    // The entry leads to the hidden-object scene here, whose work is judged by its started and
    // finished flags, as it has no task script.
    world.element("zz_box")->zoomZoneScene = shelf;
    world.content.requestHint();
    EXPECT_EQ(world.shown(), 0.0f) << "a search not started is no work";

    shelf->started = true;
    world.content.requestHint();
    EXPECT_EQ(world.shown(), 1.0f);
    EXPECT_EQ(world.hinted(), world.element("zz_box"));

    // started stays true, so finished has to outweigh it.
    shelf->finished = true;
    world.content.requestHint();
    EXPECT_EQ(world.shown(), 0.0f);
}

TEST(HoContentHints, NoCandidateLeadsToTheLocationWithWork)
{
    HintWorld world("");
    HoScene* forest = world.add("forest");
    // The scripts hold no tasks, so the search has to go by these records: the room's task leads
    // to the forest, and the forest has an open task of its own. The test sets no portalScene and
    // relies on the name portal_forest to match the portal to the scene.
    taskRecord(world.room, "to_forest", "2", forest);
    taskRecord(forest, "chop", "2");
    world.content.requestHint();
    EXPECT_EQ(world.shown(), 2.0f);
    EXPECT_EQ(world.hinted(), world.element("portal_forest"));
    EXPECT_EQ(world.hudValue("#hint_scene2")->getScene(), forest);

    // Without open work nothing is shown.
    forest->tasks.deleteAll();
    taskRecord(forest, "chop", "1");
    // No tick runs between the two requests, so the stamp of the first search would still mark the
    // forest as done.
    forest->workVisitStamp = UINT32_MAX;  // as in a later tick: the forest is searched again
    world.content.requestHint();
    EXPECT_EQ(world.shown(), 0.0f);
    EXPECT_EQ(world.hinted(), nullptr);
}

TEST(HoContentHints, GlitterNeverRepeatsWithTwoCandidates)
{
    // A fixed seed gives the same draws on every run, so a failure can be repeated.
    KRandom::mersenneSeed(12345);
    HintWorld world("task open $door {\n init { enable }\n on_click { }\n}\n"
                    "task ring $bell {\n init { enable }\n on_click { }\n}\n");
    ESceneElement* last = nullptr;
    for (int i = 0; i < 30; ++i) {
        world.content.requestGlitterHint();
        ESceneElement* chosen = world.hudValue("#hint_glitter_element")->getElement();
        ASSERT_TRUE(chosen == world.element("door") || chosen == world.element("bell"));
        // With two candidates and no repeats the draws must alternate between door and bell. The
        // first draw passes because last is still null.
        EXPECT_NE(chosen, last) << "draw " << i;
        last = chosen;
    }
    EXPECT_EQ(world.hudValue("#hint_for_glitter")->numberOr(-1.0f), 1.0f);

    // A single candidate has to be offered again and again, as the rule against repeats must not
    // leave the hud empty.
    HintWorld single("task open $door {\n init { enable }\n on_click { }\n}\n");
    for (int i = 0; i < 3; ++i) {
        single.content.requestGlitterHint();
        EXPECT_EQ(single.hudValue("#hint_glitter_element")->getElement(), single.element("door"));
    }
}

TEST(HoContentHints, GlitterOffersTheEntryOfAZoomZoneWaitingWithItsSkip)
{
    HintWorld world("task look $zz_box {\n init { enable }\n on_goto { }\n}\n");
    world.element("zz_box")->zoomZoneScene = world.box;
    world.content.requestGlitterHint();
    EXPECT_EQ(world.hudValue("#hint_glitter_element")->getElement(), nullptr) << "nothing to do in the box";

    world.box->load();
    // The box still has no task; the started skip alone makes its entry worth a sparkle.
    world.box->script->getVariable("#skip_started")->value->setNumber(1.0f);
    world.content.requestGlitterHint();
    EXPECT_EQ(world.hudValue("#hint_glitter_element")->getElement(), world.element("zz_box"));
}

TEST(HoContentHints, GlitterSparklesEntrancesAndTargetsOfItemsNotYetHeld)
{
    // The hint leaves both for later: it looks into the mini game behind the
    // entrance, and names the door only once the key is held whole.
    HintWorld world("task play $mg_box {\n init { enable }\n on_look { }\n}\n"
                    "task unlock $door {\n init { enable }\n on_use ^key 0 { }\n}\n",
                    "", {"key"}, "O mg_box\n");
    HoScene* puzzle = world.add("puzzle", world.room);
    world.files(puzzle, "", "");
    ESceneElement* entrance = world.element("mg_box");
    // mg_box comes from roomExtra, so the world's constructor has not made it visible.
    entrance->visible = true;
    entrance->getNamedValue("goto_scene", true)->value.setScene(puzzle);
    world.tick();
    // Glitter draws one target for the hud, so the test reads the whole list of candidates from
    // the search to see both.
    HoHintSearch& search = world.content.hintSearch();

    world.content.requestHint();
    EXPECT_EQ(world.shown(), 0.0f);
    world.content.requestGlitterHint();
    EXPECT_TRUE(search.targets.contains(entrance));
    EXPECT_TRUE(search.targets.contains(world.element("door")));
    // The exact count also rules out duplicates and further elements, such as the visible bell,
    // which has no task.
    EXPECT_EQ(search.targets.count, 2);
}

TEST(HoContentHints, TheLocationCheckLooksIntoTheMiniGamesOfTheLocation)
{
    struct Case {
        const char* puzzleScript;
        float state;
        const char* why;
    } cases[] = {
        {"", -1.0f, "nothing to do in the puzzle: its entrance alone is no work"},
        {"task turn $piece {\n init { enable }\n on_click { }\n}\n", 0.0f, "the piece is work behind the entrance"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        HintWorld world("task play $mg_box {\n init { enable }\n on_look { }\n}\n", "", {}, "O mg_box\n");
        HoScene* puzzle = world.add("puzzle", world.room);
        world.files(puzzle, "O piece\n", c.puzzleScript);
        // The puzzle was added after the constructor had loaded the room, so the room is loaded
        // again to take in its new child. Elements are looked up and made visible after this, not
        // before.
        world.room->unload();  // the room's tree loads again, with the puzzle
        world.room->load();
        ESceneElement* entrance = world.element("mg_box");
        entrance->visible = true;
        entrance->getNamedValue("goto_scene", true)->value.setScene(puzzle);
        ESceneElement* piece = puzzle->findElement("piece");
        ASSERT_NE(piece, nullptr);
        piece->visible = true;
        world.tick();
        EValue state;
        world.content.checkLocationTasks(&state, world.room);
        // The fallback is -5 and not -1, because -1 is a real answer here: no work.
        EXPECT_EQ(state.numberOr(-5.0f), c.state);
    }
}

TEST(HoContentHints, LocationCheck)
{
    HintWorld world("task open $door {\n init { enable }\n on_click { }\n}\n");
    HoScene* forest = world.add("forest");
    world.files(forest, "", "");
    forest->load();
    EValue state;
    world.content.checkLocationTasks(&state, world.room);
    EXPECT_EQ(state.numberOr(-5.0f), 0.0f) << "the door is work";
    world.content.checkLocationTasks(&state, forest);
    EXPECT_EQ(state.numberOr(-5.0f), -1.0f);

    // By name into the global value.
    world.content.globalScene()->script->getVariable("##check_location_name")->value->setText(internName("room"));
    // With both arguments null, the scene is taken from ##check_location_name and the answer goes
    // to ##location_tasks_state, which started at 5.
    world.content.checkLocationTasks(nullptr, nullptr);
    EXPECT_EQ(world.global("##location_tasks_state"), 0.0f);
}

TEST(HoContentHints, AnOpenPlusSceneIsSearchedAndNamesItsItem)
{
    HintWorld world("");
    HoScene* shell = world.add("shell");
    shell->isPlus = true;
    world.files(shell, "O pearl\n", "task take $pearl {\n init { enable }\n on_click { }\n}\n");
    shell->load();
    shell->findElement("pearl")->visible = true;
    world.tick();
    // The item has the same name as the scene, "shell", and nothing else in the test ties the two
    // together.
    auto* item = new HoInventoryItem(internName("shell"), &world.content);
    world.content.items().add(item);

    // Not in the bar: nothing to hint.
    world.content.requestHint();
    EXPECT_EQ(world.shown(), 0.0f);

    // In the bar: the hint names the item that opens the scene.
    item->pickedValue.setNumber(1.0f);
    world.content.requestHint();
    EXPECT_EQ(world.shown(), 1.0f);
    // The pearl lies inside the shell, so no element is given and the item stands for the way in.
    EXPECT_EQ(world.hinted(), nullptr);
    EXPECT_EQ(world.hudValue("#hint_element_item")->getInventoryItem(), item);

    // A disabled scene is left out.
    item->disableScene.setNumber(1.0f);
    world.content.requestHint();
    EXPECT_EQ(world.shown(), 0.0f);
}
