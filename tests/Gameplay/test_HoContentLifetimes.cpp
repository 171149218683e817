// Lifetimes by design: what a scene unload or a `goto_clean` takes away waits
// in the content's limbo until the end of the frame, every holder lets go of
// it in one sweep, a script that went runs nothing more, and the lifetime
// check (the sanitizer build) fails a run on any reference left behind.
#include "SceneObjects/ContentWorld.h"

#include "Core/HoKept.h"
#include "Core/HoKeptList.h"
#include "Core/HoLiveObjects.h"
#include "Core/HoNameTable.h"
#include "Core/HoSound.h"
#include "Gameplay/HoInventoryItem.h"
#include "Gameplay/HoReferenceHolders.h"
#include "Gameplay/HoRetired.h"
#include "Saves/HoSaveStream.h"
#include "SceneObjects/ESceneElement.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptVariable.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The global scene "game", a "hall" that stays, and a location "room" with
// a child "closet" (a zoom zone of the room's tree).
struct TreeWorld : ContentWorld {
    TreeWorld(const std::string& gameScript, const std::string& hallScript, const std::string& roomScript,
              const std::string& closetScript = "")
    {
        game = addGlobal(gameScript);
        hall = add("hall");
        files(hall, "O door\n", hallScript);
        room = add("room");
        files(room, "O lid\n", roomScript);
        closet = add("closet", room);
        files(closet, "O box\n", closetScript);
        for (HoScene* scene : {game, hall, room})
            scene->load();
    }

    void fire(HoScene* scene, const char* signalName)
    {
        scene->script->getSignal(signalName)->fireNext = true;
        tick();
    }
    EValue& value(HoScene* scene, const char* name) { return *scene->script->getVariable(name)->value; }

    HoScene* game = nullptr;
    HoScene* hall = nullptr;
    HoScene* room = nullptr;
    HoScene* closet = nullptr;
};

} // namespace

// Values anywhere (a "##" global, another scene's variable, an array slot,
// an object property) that hold an element, a group, a function, a task or
// a variable of an unloaded tree read as none; the game scene's save then
// reads nothing freed.
TEST(HoContentLifetimes, ValuesPointingIntoAnUnloadedTreeBecomeNone)
{
    TreeWorld world("init { new_object ##obj }\n", "on keep { set $box room_closet::$box }\n",
                    "init {\n set ##lid $lid\n set ##list[2] $lid\n set ##task @room:dust\n"
                    " set ##obj.lid $lid\n}\n"
                    "task dust $lid { }\n");
    world.fire(world.hall, "keep");
    ASSERT_EQ(world.value(world.game, "##lid").type, vtElement) << world.allMessages();
    ASSERT_EQ(world.value(world.game, "##task").type, vtTask);
    ASSERT_EQ(world.value(world.hall, "$box").type, vtElement);

    world.room->unload();
    world.tick();  // the end of the frame frees the room's old state

    EXPECT_TRUE(world.value(world.game, "##lid").isNone());
    EXPECT_TRUE(world.value(world.hall, "$box").isNone()) << "the child went with its tree";
    EValueArray* list = world.value(world.game, "##list").getArray();
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->count, 2);
    EXPECT_TRUE(list->items[2]->isNone());
    EXPECT_TRUE(world.value(world.game, "##task").isNone());
    HoScriptObject* object = world.value(world.game, "##obj").getObject();
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->findProperty(internName("lid"), true)->isNone());

    HoSaveStream out;
    out.beginWrite();
    EXPECT_TRUE(world.game->serializeBinary(out));
    EXPECT_TRUE(world.hall->serializeBinary(out));
}

// A compiled word of another scene that named an entity of the unloaded tree
// reads as none (not as a number a comparison takes), and gets the new entity
// back when the tree loads again.
TEST(HoContentLifetimes, AnUnlinkedWordReadsAsNoneUntilItsTreeLoads)
{
    TreeWorld world("",
                    "on look {\n set ##a $room:a\n set ##b $room:b\n if $room:n > 0 { add ##seen 1 }\n}\n",
                    "init { set $n 0 }\n");
    world.room->unload();
    world.tick();
    world.fire(world.hall, "look");
    EXPECT_EQ(world.global("##seen"), -1.0f) << "an unlinked variable is no number above 0";

    world.room->load();
    world.value(world.room, "$n").setNumber(5.0f);
    world.fire(world.hall, "look");
    EXPECT_EQ(world.global("##seen"), 1.0f) << "the word names the new variable";
}

// The hall names an element of the room's closet, and the room's tree is
// unloaded, so the word waits for the element by name. A `goto_clean` of the
// closet rebuilds it and relinks the word: looking the element up loads the
// tree, and that load relinks the same list. The outer walk goes on without
// the link the nested one finished (it was freed under the walk: shown under
// AddressSanitizer), and the word names the closet's box.
TEST(HoContentLifetimes, ARelinkWhoseLookUpLoadsItsTreeSurvivesTheNestedRelink)
{
    TreeWorld world("", "on look { show room_closet:box }\non clean { goto_clean room_closet }\n", "");
    world.room->unload();
    world.tick();
    HoScriptParameter* word = ContentWorld::onBlock(world.hall, "look")->items[0]->parameter(0);
    ASSERT_TRUE(word->isNone()) << "the word waits for the closet";

    world.fire(world.hall, "clean");
    EXPECT_EQ(world.hall->referenceLinks.count, 0) << "the finished link left the list";
    ASSERT_TRUE(world.closet->loaded) << world.allMessages();
    EXPECT_EQ(word->getElement(), world.closet->findElement("box"));
    world.tick(3);
}

// `goto_clean` of a child scene rebuilds the child only: its parent's `on`
// blocks still fire and calls into it still arrive.
TEST(HoContentLifetimes, AGotoCleanOfAChildLeavesItsParentRunning)
{
    TreeWorld world("",
                    "on call_room { call room:greet }\non clean { goto_clean room_closet }\n",
                    "fun greet { add ##greeted 1 }\non ping { add ##pinged 1 }\n",
                    "init { add ##closet_inits 1 }\n");
    world.closet->load();
    world.fire(world.room, "ping");
    world.fire(world.hall, "call_room");
    ASSERT_EQ(world.global("##pinged"), 1.0f) << world.allMessages();
    ASSERT_EQ(world.global("##greeted"), 1.0f);
    float inits = world.global("##closet_inits");

    world.fire(world.hall, "clean");
    ASSERT_EQ(world.global("##closet_inits"), inits + 1.0f) << "the closet was rebuilt";
    world.fire(world.room, "ping");
    world.fire(world.hall, "call_room");
    EXPECT_EQ(world.global("##pinged"), 2.0f) << "the parent's on block fires";
    EXPECT_EQ(world.global("##greeted"), 2.0f) << "calls into the parent arrive";
}

// A script that `goto_clean` replaced under its own command runs nothing
// more of its pass, and what the rebuild took away is freed at the end of
// the frame rather than kept until the content ends.
TEST(HoContentLifetimes, ARebuiltScriptStopsAndIsFreedAtTheEndOfTheFrame)
{
    TreeWorld world("", "", "on reset {\n goto_clean room\n add ##after 1\n}\nfun greet { add ##greeted 1 }\n");
    HoScriptContext* old = world.room->script;
    HoScriptFunction* oldGreet = old->getFunction("greet");
    world.room->script->getSignal("reset")->fireNext = true;
    world.content.tick();
    EXPECT_NE(world.room->script, old);
    EXPECT_EQ(world.global("##after"), -1.0f) << "the rest of the retired script's block does not run";
    // What an effect or a skeleton kept of it calls nothing.
    EValue argument = EValue::makeNumber(1.0f);
    oldGreet->call(true, nullptr);
    oldGreet->callWithArgument(&argument);
    EXPECT_EQ(world.global("##greeted"), -1.0f);
    EXPECT_FALSE(world.content.retiredObjects().empty()) << "the old script waits in the limbo";
    world.content.endFrame();
    EXPECT_TRUE(world.content.retiredObjects().empty()) << "freed at the end of the frame";
}

// The check finds a reference that a holder keeps to what went, even when
// nothing reads it: the run stops with the holder and the object named.
TEST(HoContentLifetimesDeathTest, AReferenceLeftToWhatWentStopsTheRun)
{
    if (!liveobjects::kChecked)
        GTEST_SKIP() << "the lifetime check is built in the sanitizer build";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            TreeWorld world("", "", "");
            ESceneElement* lid = world.room->findElement("lid");
            // A holder that never lets go.
            world.content.addHolderRow("a test holder", [lid](HoContent&, HoReferenceVisitor& visitor) {
                visitor.reference("its lid", HoRefKind::element, lid, [] {});
            });
            world.room->unload();
            world.tick();
        },
        "a test holder \\(its lid\\) keeps a reference to a dead element \"lid\"");
}

namespace {

// What the check names for a kept reference to an element that an object
// of class holder keeps.
std::string keptElementHeldBy(const char* holder)
{
    return std::string("a kept reference \\(.*ESceneElement.*\\) held by an? ") + holder +
           " at 0x[0-9a-f]+ \\(\\+0x[0-9a-f]+\\)";
}

// Whether a list of kept elements holds one (a store of a retired element
// leaves a null entry).
bool holdsAny(const EArray<HoKept<ESceneElement>>& list)
{
    for (const HoKept<ESceneElement>& element : list) {
        if (element != nullptr)
            return true;
    }
    return false;
}

// A sound of no file, for the hover sound's owner: it lives for the run.
HoSound& hum()
{
    static HoSound* const sound = new HoSound();
    return *sound;
}

// One holder of the content (the hand, the bar, the pointer, the openers,
// an item's values, an element's item, a hover sound) given a reference to
// `lid`, or to `item` (an item of the content's own list).
struct EngineHolder {
    std::string named;  // the row and holder the check names, or keptElementHeldBy
    std::function<void(HoContent&, ESceneElement* lid, HoInventoryItem* item)> keep;
    std::function<bool(HoContent&, HoInventoryItem* item)> keeps;
};

std::vector<EngineHolder> engineHolders()
{
    return {
        {"the hand \\(the held element\\)", [](HoContent& c, ESceneElement* lid, HoInventoryItem*) { c.setHeldElement(lid); },
         [](HoContent& c, HoInventoryItem*) { return c.heldElement() != nullptr; }},
        {"the hand \\(a drop target of the held element\\)",
         [](HoContent& c, ESceneElement* lid, HoInventoryItem*) { addKept(c.heldDropTargets(), lid, "test"); },
         [](HoContent& c, HoInventoryItem*) { return holdsAny(c.heldDropTargets()); }},
        {keptElementHeldBy("HoContent"),
         [](HoContent& c, ESceneElement* lid, HoInventoryItem*) { c.pointer().pressedElement = lid; },
         [](HoContent& c, HoInventoryItem*) { return c.pointer().pressedElement != nullptr; }},
        {"the pointer's use targets \\(a use target under the pointer\\)",
         [](HoContent& c, ESceneElement* lid, HoInventoryItem*) { addKept(c.pointer().useTargets, lid, "test"); },
         [](HoContent& c, HoInventoryItem*) { return holdsAny(c.pointer().useTargets); }},
        {keptElementHeldBy("HoContent"),
         [](HoContent& c, ESceneElement* lid, HoInventoryItem*) { c.setReopenZoomZone(nullptr, lid); },
         [](HoContent& c, HoInventoryItem*) { return c.reopenOpener() != nullptr; }},
        {keptElementHeldBy("EMiniSceneInfo"),
         [](HoContent& c, ESceneElement* lid, HoInventoryItem*) {
             auto* record = new EMiniSceneInfo;
             record->opener = lid;
             c.topStack().add(record);
         },
         [](HoContent& c, HoInventoryItem*) { return c.topStack().count > 0 && c.topStack().items[0]->opener != nullptr; }},
        {"the inventory bar \\(an item's use target\\)",
         [](HoContent&, ESceneElement* lid, HoInventoryItem* item) { addKept(item->targets, lid, "test"); },
         [](HoContent&, HoInventoryItem* item) { return holdsAny(item->targets); }},
        {"inventory items' values \\(an item's value\\)",
         [](HoContent&, ESceneElement* lid, HoInventoryItem* item) { item->hoverPointer.setElement(lid); },
         [](HoContent&, HoInventoryItem* item) { return !item->hoverPointer.isNone(); }},
        {"inventory items' values \\(an item's property\\)",
         [](HoContent&, ESceneElement* lid, HoInventoryItem* item) {
             item->properties.findValue(internName("kept"), true)->setElement(lid);
         },
         [](HoContent&, HoInventoryItem* item) { return !item->properties.findValue(internName("kept"), true)->isNone(); }},
        {keptElementHeldBy("HoSound"), [](HoContent&, ESceneElement* lid, HoInventoryItem*) { hum().hoverOwner = lid; },
         [](HoContent&, HoInventoryItem*) { return hum().hoverOwner != nullptr; }},
    };
}

} // namespace

// Every engine holder lets go of the elements of a tree that unloads, in the
// one sweep.
TEST(HoContentLifetimes, TheHandTheBarThePointerAndTheOpenersLetGoOfAnUnloadedTree)
{
    for (const EngineHolder& holder : engineHolders()) {
        SCOPED_TRACE(holder.named);
        TreeWorld world("", "", "");
        auto* item = new HoInventoryItem("lamp", &world.content);
        world.content.items().add(item);
        holder.keep(world.content, world.room->findElement("lid"), item);
        world.room->unload();
        EXPECT_FALSE(holder.keeps(world.content, item));
        world.tick();  // the check (sanitizer build) finds nothing left
    }
    // An item freed at once, with no sweep, is let go of all the same.
    TreeWorld world("", "", "");
    auto* gone = new HoInventoryItem("lamp", &world.content);
    world.content.setHandItem(gone);
    delete gone;
    EXPECT_EQ(world.content.handItem(), nullptr);
    world.tick();
}

// An engine holder handed an element after the sweep took it (a command
// that resolved it before a script unloaded its scene) takes nothing: the
// store gives null or none in every build, so nothing is left for the limbo
// to free under it, and the frame's end (the check, the free) finds nothing.
TEST(HoContentLifetimes, EngineHoldersHandedARetiredElementTakeNothing)
{
    for (const EngineHolder& holder : engineHolders()) {
        SCOPED_TRACE(holder.named);
        TreeWorld world("", "", "");
        auto* item = new HoInventoryItem("lamp", &world.content);
        world.content.items().add(item);
        ESceneElement* lid = world.room->findElement("lid");
        world.room->unload();
        const std::size_t refused = keptrefs::refusedCount();
        holder.keep(world.content, lid, item);
        EXPECT_FALSE(holder.keeps(world.content, item));
        EXPECT_GT(keptrefs::refusedCount(), refused);
        world.tick();
    }
    // The lists take no entry at all: one added each tick would grow them.
    TreeWorld world("", "", "");
    auto* item = new HoInventoryItem("lamp", &world.content);
    world.content.items().add(item);
    ESceneElement* lid = world.room->findElement("lid");
    world.room->unload();
    for (EArray<HoKept<ESceneElement>>* list :
         {&world.content.heldDropTargets(), &world.content.pointer().useTargets, &item->targets}) {
        EXPECT_FALSE(addKept(*list, lid, "test"));
        EXPECT_EQ(list->count, 0);
    }
    world.tick();
}

// The check finds a reference to an inventory item that went without a
// sweep.
TEST(HoContentLifetimesDeathTest, TheCheckFindsWhatTheEngineHoldersKeep)
{
    if (!liveobjects::kChecked)
        GTEST_SKIP() << "the lifetime check is built in the sanitizer build";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Items that went without a sweep: the bar's, the hand's, an element's.
    const struct {
        const char* named;
        std::function<void(HoContent&, HoScene* hall, HoInventoryItem* gone)> keep;
    } items[] = {
        {"the inventory bar \\(an item of the bar\\)",
         [](HoContent& c, HoScene*, HoInventoryItem* gone) { c.barItems().add(gone); }},
        {"IHO pieces and zoom zones \\(an element's inventory item\\)",
         [](HoContent&, HoScene* hall, HoInventoryItem* gone) {
             hall->findElement("door")->inventory.setInventoryItem(gone);
         }},
    };
    for (const auto& holder : items) {
        SCOPED_TRACE(holder.named);
        EXPECT_DEATH(
            {
                TreeWorld world("", "", "");
                auto* gone = new HoInventoryItem("lamp", &world.content);
                holder.keep(world.content, world.hall, gone);
                delete gone;
                world.content.endFrame();
            },
            std::string(holder.named) + " keeps a reference to a freed inventory item");
    }
}

// A variable bound to a value slot of another scene's pool is unbound when
// that pool goes, and reads as none (it read the freed pool, shown under
// AddressSanitizer).
TEST(HoContentLifetimes, AVariableBoundIntoAPoolThatWentReadsAsNone)
{
    TreeWorld world("", "", "init { set $n 7 }\n");
    HoScriptVariable* kept = world.hall->script->getVariable("$kept");
    kept->value = world.room->script->getVariable("$n")->value;
    ASSERT_EQ(kept->value->numberOr(0.0f), 7.0f);
    world.room->unload();
    world.tick();  // the room's pools are freed at the end of the frame
    ASSERT_NE(kept->value, nullptr);
    EXPECT_TRUE(kept->value->isNone());
    kept->value->setNumber(2.0f);
    world.tick();
}

// A limbo batch's addresses take stores again once its deletes start: what
// one delete gives back may be handed out to a later one (or to the content
// switch thread), and a reference set to the new object must hold.
TEST(HoContentLifetimes, ABatchBeingFreedTakesStoresIntoItsRangesAgain)
{
    struct Spot {
        int value = 0;
    };
    Spot reused[2];  // stands for memory handed out again during the free
    HoKept<Spot> storedMeanwhile;
    {
        HoRetiredObjects limbo;
        HoGoing going;
        going.addRange(reused, sizeof(reused));
        limbo.keepRanges(going);
        EXPECT_TRUE(keptrefs::retired(&reused[1]));
        limbo.retireAction([&storedMeanwhile, &reused] { storedMeanwhile = &reused[1]; });
        limbo.freeAll([](const HoGoing&) {});
    }
    EXPECT_EQ(storedMeanwhile.get(), &reused[1]);
    EXPECT_FALSE(keptrefs::retired(&reused[1]));
    storedMeanwhile = nullptr;
}
