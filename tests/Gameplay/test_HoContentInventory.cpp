// The inventory: the list files and their line grammar, the bar's
// membership, scrolling and slide, and an item's layout, hover hooks,
// pieces and saved state as the bar and the saves see them.
#include "ContentFixture.h"
#include "TickWorld.h"

#include "Gameplay/HoAparatusInventoryItem.h"
#include "Gameplay/HoFigure.h"
#include "Gameplay/HoInventoryItem.h"
#include "Gameplay/HoPickingAnimation.h"
#include "Gameplay/HoPlusInventoryItem.h"
#include "Kit/KInput.h"
#include "Core/HoParticleSystem.h"
#include "Core/HoResourceManager.h"
#include "Core/HoTexture.h"
#include "Gameplay/EMiniSceneInfo.h"
#include "Saves/HoSaveStream.h"
#include "Saves/HoXmlArchive.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoParticleSystemInstance.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptFunction.h"
#include "Script/HoScriptVariable.h"
#include "Support/MessageCatcher.h"
#include "Support/SceneScriptRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A content with an engine, the game scene, the main scene "room" and a hud
// whose bar band "inventory_background" (1600 x 150) lies at the bottom of
// the screen; input is injected through the kit.
class BarWorld : public TickWorld {
public:
    // Builds the world in the order its parts need one another: the game script and the items come
    // first, then the room whose script may name them, then the hud, and the script globals are
    // bound last, once the main scene and the hud exist.
    explicit BarWorld(const std::string& gameScript = "", const std::string& settings = "",
                      const std::string& roomScene = "", const std::string& roomScript = "",
                      const std::vector<std::string>& itemNames = {})
        : TickWorld(settings.c_str())
    {
        // The kit's input state is static and outlives a test, so it is reset here and again in
        // the destructor; a button left down by one test would otherwise still be down in the
        // next. The bounds leave room for the screen points the tests use.
        KInput::reset();
        KInput::setCursorBounds(2560, 1536);
        addGlobal(gameScript);
        // Before the room's script, which names them.
        for (const std::string& itemName : itemNames)
            addItem(itemName);
        room = add("room", true);
        files(room, roomScene, roomScript);
        room->load();
        content.setMainScene(room);
        hud = add("hud", true);
        files(hud, "O inventory_background\n", "");
        hud->load();
        band = hud->findElement("inventory_background");
        // Placed by hand, since the hud's scene text gives the band no place or size. The tests
        // rely on the point 1000, 1500 lying in it and 1000, 200 lying outside; with the position
        // as the centre it covers 224 to 1824 across and 1375 to 1525 down.
        band->x.setNumber(1024);
        band->y.setNumber(1450);
        band->width = 1600;
        band->height = 150;
        band->visible = true;
        hud->tick();
        content.bindScriptGlobals();
    }
    ~BarWorld() { KInput::reset(); }

    // Registers the item with the content and returns the same pointer for the test to work on;
    // the tests do not delete it. The item has no pictures until resolveImages is called, and it
    // is not in the bar until it is taken.
    HoInventoryItem* addItem(const std::string& name)
    {
        auto* item = new HoInventoryItem(name.c_str(), &content);
        content.items().add(item);
        return item;
    }
    // Polls the injected input once and then makes a single update of the given number of ticks.
    // frame(100) is therefore one update of 100 ticks, not 100 polls, and a press and its release
    // need a frame each to be seen apart.
    void frame(int ticks = 1)
    {
        engine()->input().poll();
        content.update(ticks);
    }
    // Only injects the move; the content sees the new position at the poll of the next frame.
    void moveTo(int x, int y) { KInput::injectMouseMove(x, y); }
    // A press in one frame, the release in the next.
    void click(int x, int y)
    {
        moveTo(x, y);
        KInput::injectMouseButton(KInput::kButtonLeft, true);
        frame();
        KInput::injectMouseButton(KInput::kButtonLeft, false);
        frame();
    }

    HoScene* room = nullptr;
    HoScene* hud = nullptr;
    ESceneElement* band = nullptr;
};

} // namespace

// --- The list files ---------------------------------------------------------------------

class HoContentInventoryList : public contenttest::ContentFixture {};

// Feeds the reader one list with each form of line and checks three results: the items in list
// order, the script variables that name them, and the messages for lines that are too long.
TEST_F(HoContentInventoryList, EachLineFormMakesItsKindOfItem)
{
    MessageCatcher catcher;
    // The empty scene file, with its path passed to start below, gives the content a scene "box"
    // for the plus item to be tied to; itemScene is compared with it further down.
    write("data/main/inventory/box/box.scene", "");
    write("data/main/inventory/inventory.cfg",
          "lamp\n"
          "rope:group\n"
          "crank:gears\n"
          "1=box_s01\n"
          "2=box_s02\n"
          "chest_s01\n"
          "chest_s02\n"
          ";skipped\n"
          "=;skipped too\n" +
              std::string(264, 'v') + "\n" + std::string(100, 'n') + ":group\n" + std::string(99, 'k') + "\n");
    HoContent* content = start("data/main/inventory/box/box\n", "scenes.paths.inventory=inventory/\n");
    ASSERT_NE(content, nullptr);

    struct Expected {
        const char* name;
        int kind;
    } expected[] = {
        {"lamp", HoInventoryItem::kKindPlain},     {"rope", HoInventoryItem::kKindGroup},
        {"crank", HoInventoryItem::kKindAparatus}, {"box", HoInventoryItem::kKindPlus},
        {"chest_s01", HoInventoryItem::kKindPlain}, {"chest_s02", HoInventoryItem::kKindPlain},
    };
    ENamedArray<HoInventoryItem*>& items = content->items();
    // An assertion rather than an expectation, because the checks below index the array up to 7.
    ASSERT_EQ(items.count, 8) << catcher.allMessages();
    for (int i = 0; i < 6; ++i) {
        EXPECT_STREQ(items.items[i]->name, expected[i].name);
        EXPECT_EQ(items.items[i]->kind, expected[i].kind) << expected[i].name;
    }
    // An item name over 99 characters keeps its item; only its variable is cut.
    const std::string longName(100, 'n');
    EXPECT_EQ(items.items[6]->name, longName);
    EXPECT_EQ(items.items[6]->kind, HoInventoryItem::kKindGroup);
    EXPECT_EQ(std::string(items.items[7]->name), std::string(99, 'k')) << "99 characters are allowed";
    auto* box = static_cast<HoPlusInventoryItem*>(items.items[3]);
    // Both numbered lines went into the one item: their numbers 1 and 2 became its states, in list
    // order.
    EXPECT_EQ(box->states, (std::vector<int>{1, 2}));
    EXPECT_EQ(box->itemScene, content->findScene("box"));

    // The reader declares each item's variable in the global scene's script, as "#^" and a name. A
    // plus item goes under the name of its first state line, so "#^box_s01" exists while neither
    // "#^box" nor "#^box_s02" does.
    HoScriptContext* game = content->globalScene()->script;
    for (const char* variable : {"#^lamp", "#^rope", "#^crank", "#^box_s01", "#^chest_s02"}) {
        HoScriptVariable* found = game->findVariable(variable);
        ASSERT_NE(found, nullptr) << variable;
        EXPECT_NE(found->value->getInventoryItem(), nullptr) << variable;
    }
    EXPECT_EQ(game->findVariable("#^box"), nullptr);
    EXPECT_EQ(game->findVariable("#^box_s01")->value->getInventoryItem(), box);
    EXPECT_EQ(game->findVariable("#^box_s02"), nullptr) << "a further state line names no item";
    // The variable keeps the first 99 of the 100 characters, so a script reaches the item by the
    // cut name only; the lookup with the full name finds nothing.
    HoScriptVariable* cut = game->findVariable(("#^" + longName.substr(0, 99)).c_str());
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->value->getInventoryItem(), items.items[6]);
    EXPECT_EQ(game->findVariable(("#^" + longName).c_str()), nullptr);

    // Each message must carry the file, the line counted from 1 with the skipped lines included,
    // and the limit that was passed.
    EXPECT_TRUE(catcher.hasMessage({"data/main/inventory/inventory.cfg", "line 10", "263"})) << catcher.allMessages();
    EXPECT_TRUE(catcher.hasMessage({"data/main/inventory/inventory.cfg", "line 11", "99"})) << catcher.allMessages();
}

// A second content built from the same folder reads the list again: its
// faults are told once a run.
TEST_F(HoContentInventoryList, AListsFaultsAreToldOnceARun)
{
    // Created before start so that the messages of the first content's read are caught too; the
    // count at the end is over both reads.
    MessageCatcher catcher;
    write("data/main/inventory/inventory.cfg", "lamp\n" + std::string(264, 'v') + "\n");
    HoContent* content = start("", "scenes.paths.inventory=inventory/\n", "se=main\n");
    ASSERT_NE(content, nullptr);
    engine->switchContent("se");
    ASSERT_NE(engine->pendingContent(), nullptr);
    // The second content did read the list: it has the lamp, while the line that is too long gave
    // no item here either. That is what makes the single message below meaningful.
    EXPECT_EQ(engine->pendingContent()->items().count, 1);
    const auto told = std::count_if(catcher.messages.begin(), catcher.messages.end(), [](const std::string& message) {
        return message.find("inventory.cfg, line 2:") != std::string::npos;
    });
    EXPECT_EQ(told, 1) << catcher.allMessages();
}

TEST_F(HoContentInventoryList, PlainLinesBecomeApparatusItemsAndPieceCountsComeWithLazyLoading)
{
    // No inventory path is set in this test, so the list is looked for in data/inventory under the
    // content's folder, unlike the tests above that set scenes.paths.inventory.
    write("data/main/data/inventory/inventory.cfg", "lamp\nkey\n");
    write("data/main/data/inventory/inventory_num.cfg", "key=3\n");
    // The first setting turns lines without a suffix into apparatus items, the second has the
    // piece counts read from inventory_num.cfg. The key's count of 3 becomes both its total and
    // its maximum and makes it complex; the lamp has no line there and stays a simple item of one.
    HoContent* content = start("", "hud.inventory.aparatus_background=1\nlazy_load=1\n");
    ASSERT_EQ(content->items().count, 2);
    HoInventoryItem* lamp = content->items().items[0];
    HoInventoryItem* key = content->items().items[1];
    EXPECT_EQ(lamp->kind, HoInventoryItem::kKindAparatus);
    EXPECT_EQ(lamp->totalCount(), 1);
    EXPECT_FALSE(lamp->complex);
    EXPECT_EQ(key->totalCount(), 3);
    EXPECT_EQ(key->maxCountValue.number, 3.0f);
    EXPECT_TRUE(key->complex);
}

// A list file that is not there is no failure: the content still starts and has an empty item
// array.
TEST_F(HoContentInventoryList, WithoutAListThereAreNoItems)
{
    HoContent* content = start("");
    EXPECT_EQ(content->items().count, 0);
}

// --- Picking, pieces and saves ---------------------------------------------------------------

TEST(HoContentInventory, TakingCountsPiecesBetweenZeroAndTheMaximum)
{
    BarWorld world;
    MessageCatcher catcher;
    HoInventoryItem* coin = world.addItem("coin");
    // The first argument is the amount, the second the piece, where 0 means no particular piece.
    // The new item has no total yet, and the first take gives it a total and a maximum of 1.
    coin->take(1, 0);
    EXPECT_EQ(coin->totalCount(), 1) << "an item of no pieces has one";
    EXPECT_EQ(coin->maxCountValue.number, 1.0f);
    // A second take would make 2, but the count is held at the maximum of 1.
    coin->take(1, 0);
    EXPECT_EQ(coin->countValue.number, 1.0f);
    // A negative amount takes away: 1 - 5 is held at 0. The item does not leave the bar for that,
    // and the three takes together entered it once.
    coin->take(-5, 0);
    EXPECT_EQ(coin->countValue.number, 0.0f) << "never below 0";
    EXPECT_EQ(world.content.barItems().count, 1) << "in the bar once";

    HoInventoryItem* map = world.addItem("map");
    map->complex = true;
    map->totalCountValue.setNumber(3);
    map->maxCountValue.setNumber(3);
    // Pieces are numbered from 1 and their flags from 0, so piece 2 sets piecePicked[1]. There are
    // 16 flags; piece 17 is reported with the item's name and sets none, which the comparison of
    // the whole array below shows.
    map->take(1, 2);
    map->take(1, 17);
    EXPECT_TRUE(catcher.hasMessage({"map", "17"})) << catcher.allMessages();
    std::vector<bool> flags(std::begin(map->piecePicked), std::end(map->piecePicked));
    EXPECT_EQ(flags, (std::vector<bool>{false, true, false, false, false, false, false, false, false, false, false,
                                        false, false, false, false, false}));
    // Piece 0 on an item with pieces stands for the item as a whole: the count ends at the maximum
    // of 3 and all 16 flags are set, also those beyond its three pieces.
    map->take(1, 0);
    EXPECT_EQ(map->countValue.number, 3.0f);
    for (bool piece : map->piecePicked)
        EXPECT_TRUE(piece) << "a whole item has every piece";
}

// One item is written and read back through the binary stream and through the XML archive, and the
// same checks run on both results. The last two parts cover an older stream version and flag bytes
// outside 0 and 1.
TEST(HoContentInventory, SavedStateComesBackThroughBothForms)
{
    BarWorld world;
    HoInventoryItem* saved = world.addItem("map");
    saved->complex = true;
    saved->totalCountValue.setNumber(4);
    saved->maxCountValue.setNumber(4);
    // Two of the four pieces, the second at the last flag. After loading this must give a count of
    // 2 with flags 2 and 15 set, and flag 0 clear.
    saved->take(1, 3);
    saved->take(1, 16);
    // The loaded state is saved as well, so the item has to hold its pictures when it is written;
    // otherwise the check for loaded would have nothing to bring back.
    saved->acquireResources();
    auto check = [&](HoInventoryItem& loaded, const char* form) {
        EXPECT_TRUE(loaded.isPicked()) << form;
        EXPECT_EQ(loaded.countValue.number, 2.0f) << form;
        EXPECT_EQ(loaded.maxCountValue.number, 4.0f) << form;
        EXPECT_TRUE(loaded.piecePicked[2]) << form;
        EXPECT_TRUE(loaded.piecePicked[15]) << form;
        EXPECT_FALSE(loaded.piecePicked[0]) << form;
        EXPECT_TRUE(loaded.loaded) << form << ": a loaded item comes back loaded";
    };

    // serializeBinary serves both directions, and the stream decides which: beginWrite makes it
    // write the item's fields, beginRead makes the same call fill them. The target item is a fresh
    // one on the stack, so nothing it shows can come from the saved one.
    HoSaveStream writer(&world.content);
    writer.beginWrite();
    ASSERT_TRUE(saved->serializeBinary(writer));
    HoInventoryItem fromStream("map", &world.content);
    HoSaveStream reader(&world.content);
    ASSERT_TRUE(reader.beginRead(writer.bytes()));
    ASSERT_TRUE(fromStream.serializeBinary(reader));
    check(fromStream, "binary");

    HoXmlArchive archive(&world.content);
    // The archive's saving flag picks the direction here. The cursor has to stand on the item's
    // own node both when writing and when loading, since serializeXml works from the cursor.
    archive.saving = true;
    archive.cursor = archive.globalDocument.append_child("item");
    saved->serializeXml(archive);
    std::string text = HoXmlArchive::documentText(archive.globalDocument);
    // The pieces are stored under their index from 0, so piece 16 appears in the text with the
    // suffix 15.
    EXPECT_NE(text.find("_ComplexItemsPicked15"), std::string::npos);
    HoXmlArchive loading(&world.content);
    ASSERT_TRUE(loading.loadText(text.c_str()));
    loading.cursor = loading.globalDocument.child("item");
    HoInventoryItem fromXml("map", &world.content);
    fromXml.serializeXml(loading);
    check(fromXml, "xml");

    // A stream of version 9 carries no item state: nothing is written or read.
    HoSaveStream old(&world.content);
    old.beginWrite();
    // beginWrite has already put the stream's header in, so an unchanged size, not a size of zero,
    // shows that the item wrote nothing.
    size_t header = old.bytes().size();
    old.version = 9;
    ASSERT_TRUE(saved->serializeBinary(old));
    EXPECT_EQ(old.bytes().size(), header);
    HoSaveStream oldReader(&world.content);
    ASSERT_TRUE(oldReader.beginRead(writer.bytes()));
    // Set after beginRead, on bytes that do hold a full item state. The reader must skip them
    // because of the version alone and still return true; the 7 put in pickedValue shows whether
    // anything was overwritten.
    oldReader.version = 9;
    HoInventoryItem untouched("map", &world.content);
    untouched.pickedValue.setNumber(7);
    EXPECT_TRUE(untouched.serializeBinary(oldReader));
    EXPECT_EQ(untouched.pickedValue.number, 7.0f);
    EXPECT_FALSE(untouched.loaded);

    // A flag byte other than 0 or 1 (a damaged or foreign file) reads as
    // true, stored as a bool may hold it.
    HoSaveStream odd(&world.content);
    // Writes an item's record by hand in the order serializeBinary reads it: four values, then 17
    // single bytes, which are the 16 piece flags followed by the loaded flag. A change of that
    // order has to be made here too.
    odd.beginWrite();
    for (EValue value : {EValue::makeNumber(1), EValue{}, EValue::makeNumber(1), EValue::makeNumber(4)})
        ASSERT_TRUE(odd.serializeValue(value));
    for (uint8_t byte : {uint8_t{2}, uint8_t{0x80}, uint8_t{0}, uint8_t{1}, uint8_t{0xff}, uint8_t{0}, uint8_t{0},
                         uint8_t{0}, uint8_t{0}, uint8_t{0}, uint8_t{0}, uint8_t{0}, uint8_t{0}, uint8_t{0},
                         uint8_t{0}, uint8_t{0}, uint8_t{7}})
        ASSERT_TRUE(odd.serializeBytes(&byte, 1));
    HoInventoryItem normalised("map", &world.content);
    HoSaveStream oddReader(&world.content);
    ASSERT_TRUE(oddReader.beginRead(odd.bytes()));
    ASSERT_TRUE(normalised.serializeBinary(oddReader));
    // Copies out the byte the bool is stored in. Testing the bool itself could not tell a stored 1
    // from a stored 2, and reading a bool that holds any other byte is undefined in C++.
    auto stored = [](const bool& flag) {
        uint8_t byte;
        std::memcpy(&byte, &flag, 1);
        return int(byte);
    };
    // The first five bytes 2, 0x80, 0, 1 and 0xff must be stored as 1, 1, 0, 1 and 1. The
    // initialiser leaves the other eleven entries at 0, which matches the zero bytes written.
    const int expected[HoInventoryItem::kMaxPieces] = {1, 1, 0, 1, 1};
    for (int piece = 0; piece < HoInventoryItem::kMaxPieces; ++piece)
        EXPECT_EQ(stored(normalised.piecePicked[piece]), expected[piece]) << "piece " << piece;
    EXPECT_EQ(stored(normalised.loaded), 1) << "the loaded byte 7 holds the pictures again";
}

// --- Layout ------------------------------------------------------------------------------------

TEST(HoContentInventory, ItemsFadeInAtTheEndsOfTheVisiblePart)
{
    BarWorld world;
    // Ten items in a bar of eight places, scrolled to 0; the displayed
    // slot moves 0.04 toward the bar slot before the factor is taken. Each
    // end fades over half a place: -0.5 to 0 and 7 to 7.5.
    struct Case {
        int barSlot;
        float displayedBefore;
        float factor;
    } cases[] = {{0, -0.29f, 0.5f}, {8, 7.21f, 0.5f}, {0, 0.0f, 1.0f},  {7, 7.0f, 1.0f},
                 {0, -0.54f, 0.0f}, {8, 7.71f, 0.0f}, {8, 8.0f, 0.0f}, {-1, -1.0f, 0.0f}};
    // Ten items are needed so that the bar has more than it can show. Only the first is then
    // measured, with its slots set by hand for each case.
    for (int i = 0; i < 10; ++i)
        world.addItem("item" + std::to_string(i))->take(1, 0);
    HoInventoryItem* item = world.content.barItems().items[0];
    for (const Case& c : cases) {
        item->barSlot = c.barSlot;
        item->displayedSlot = c.displayedBefore;
        // One step moves the displayed slot and then takes the factor. From -0.29 it goes to
        // -0.25, half way through the fade from -0.5 to 0, giving 0.5; from 7.21 toward 8 it goes
        // to 7.25, half way from 7 to 7.5, giving 0.5 again. From -0.54 it reaches -0.5, and from
        // 7.71 it reaches 7.75, both giving 0.
        item->updateInBar();
        EXPECT_NEAR(item->appearFactor, c.factor, 1e-4f) << "from " << c.displayedBefore;
    }
}

TEST(HoContentInventory, HoverHooksRunOnEnteringWhileStayingAndOnLeaving)
{
    BarWorld world("fun hover %item { print hover }\nfun hovering %item { print hovering }\n"
                   "fun out %item { print out }\n");
    HoInventoryItem* lamp = world.addItem("lamp");
    HoScriptContext* game = world.content.globalScene()->script;
    lamp->onHover.setFunction(game->getFunction(internName("hover")));
    lamp->onHovering.setFunction(game->getFunction(internName("hovering")));
    lamp->onMouseOut.setFunction(game->getFunction(internName("out")));
    lamp->take(1, 0);
    // Keeps the bar out although the pointer is outside the band, so the hooks depend on the
    // item's box alone and not on the bar sliding away.
    world.content.setInventoryKeepShownTimer(100000);
    world.moveTo(1000, 200);
    // Enough ticks for the bar to come fully out, state 2. The item's box must be at rest before
    // its centre is read below, or the pointer would be sent to a place the item has left.
    world.frame(100);
    ASSERT_EQ(world.content.inventoryBarState(), 2);
    world.takePrinted();

    world.moveTo(static_cast<int>(lamp->boxCentreX()), static_cast<int>(lamp->boxCentreY()));
    // Three ticks in one frame: the first enters the box and runs the hover hook, the other two
    // run the hovering hook. Leaving is then announced once, although two ticks pass outside.
    world.frame(3);
    EXPECT_EQ(world.takePrinted(), (std::vector<std::string>{"hover", "hovering", "hovering"}));
    world.moveTo(1000, 200);
    world.frame(2);
    EXPECT_EQ(world.takePrinted(), std::vector<std::string>{"out"});
}

// A hover hook that takes its own item out of the bar (a `use` of one of
// its two pieces untakes it) leaves the rest of the bar laid out in that
// same tick: each item moves on toward its new place, the one after the
// untaken item included.
TEST(HoContentInventory, TheLayoutGoesOnOverEveryItemAfterAHookUntakesOne)
{
    BarWorld world("fun hover %item {\n use %item 1\n}\n");
    HoInventoryItem* lamp = world.addItem("lamp");
    HoInventoryItem* rope = world.addItem("rope");
    HoInventoryItem* key = world.addItem("key");
    for (HoInventoryItem* item : {lamp, rope, key})
        item->take(1, 0);
    // A step moves an item 0.04 of a place, so 100 steps cover up to four places, enough for the
    // three items to settle at 0, 1 and 2. The assertions after it make sure the later distances
    // start from whole slots.
    for (int tick = 0; tick < 100; ++tick)
        world.content.updateInventoryScroll();
    ASSERT_EQ(rope->displayedSlot, 1.0f);
    ASSERT_EQ(key->displayedSlot, 2.0f);

    // With a maximum of 2 and one piece held, the hook's use of one takes the lamp out of the bar
    // without using it up for good.
    lamp->maxCountValue.setNumber(2.0f);
    lamp->onHover.setFunction(world.content.globalScene()->script->getFunction(internName("hover")));
    // Puts the lamp under the pointer directly, without input or a frame, so the hook runs inside
    // the single scroll step that follows.
    world.content.setBarPointerItem(lamp, nullptr);
    world.content.updateInventoryScroll();
    ASSERT_FALSE(lamp->isPicked()) << world.allMessages();
    ASSERT_EQ(world.content.barItems().count, 2);
    // The lamp's removal moves the targets to 0 and 1. One step of 0.04 in the same tick gives 1 -
    // 0.04 = 0.96 and 2 - 0.04 = 1.96; an item passed over when the bar's list shrank would still
    // be at its old value.
    EXPECT_NEAR(rope->displayedSlot, 0.96f, 1e-5f);
    EXPECT_NEAR(key->displayedSlot, 1.96f, 1e-5f);
}

// --- Using items ---------------------------------------------------------------------------

TEST(HoContentInventory, AnItemInHandIsUsedOnItsTargetAndFliesBackFromAMiss)
{
    BarWorld world("", "", "O door\nW 200\nH 200\nX 1\nK 0 1000\nY 1\nK 0 600\n",
                   "action open $door {\n init { enable }\n on_use ^lamp 0 {\n  print used\n  use ^lamp\n }\n}\n",
                   {"lamp"});
    HoInventoryItem* lamp = world.content.findInventoryItem("lamp");
    ASSERT_NE(lamp, nullptr);
    // The item's picture is found by its name in the interface folder, so the file has to be there
    // before resolveImages is called.
    pictures::writeSolidPng("data/main/data/interface/inventory/lamp.png", 2, 2, pictures::kRed);
    lamp->resolveImages();
    world.room->findElement("door")->visible = true;
    lamp->take(1, 0);
    // Lets the room's script run its init, which enables the action, before the item is used;
    // whatever was printed on the way is then dropped.
    world.frame();
    world.takePrinted();

    // Released away from the door: no use, and the item flies back.
    world.content.setHandItem(lamp);
    world.click(300, 300);
    EXPECT_TRUE(world.takePrinted().empty());
    EXPECT_EQ(world.content.handItem(), nullptr);
    ASSERT_FALSE(world.content.pickingAnimations().empty());
    EXPECT_EQ(world.content.pickingAnimations().back()->kind, HoContent::kPickBackToBar);
    EXPECT_FALSE(lamp->isUsed());

    // Released on the door: its hook runs and uses the item up.
    world.content.setHandItem(lamp);
    // The hook prints and then calls use on the item it was given. The item must leave both the
    // hand and the bar while its own hook is still the one being run.
    world.click(1000, 600);
    EXPECT_EQ(world.takePrinted(), std::vector<std::string>{"used"});
    EXPECT_TRUE(lamp->isUsed());
    EXPECT_EQ(world.content.handItem(), nullptr);
    EXPECT_EQ(world.content.barItems().count, 0);
}

// The bar keeps one hold of an item it shows: an element unloading while
// the item is picked hands its hold over, and untake gives back what the bar
// held; an element loaded later holds and releases its own. The test keeps a
// hold of the picture too, so a release too many shows in its count.
TEST(HoContentInventory, AnUntakenItemGivesBackTheHoldTheBarKept)
{
    BarWorld world("", "", "O shelf\n", "", {"lamp"});
    HoInventoryItem* lamp = world.content.findInventoryItem("lamp");
    ASSERT_NE(lamp, nullptr);
    pictures::writeSolidPng("data/main/data/interface/inventory/lamp.png", 2, 2, pictures::kRed);
    lamp->resolveImages();
    HoTexture* picture = lamp->image;
    ASSERT_NE(picture, nullptr);
    // The test's own hold is the base count of 1 in all the checks below: 2 means that the item
    // holds the picture once, however many parties hold the item, and 1 means that it has let go.
    world.engine()->resources().acquire(picture);
    world.room->findElement("shelf")->inventory.setInventoryItem(lamp);

    // Both orders of taking and loading run on the same item, so the second pass also shows that
    // the first left no hold behind.
    for (bool barFirst : {false, true}) {
        SCOPED_TRACE(barFirst ? "taken before the element loads" : "taken while the element is loaded");
        if (barFirst)
            lamp->take(1, 0);
        world.room->loadResources();
        if (!barFirst)
            lamp->take(1, 0);
        EXPECT_EQ(picture->refCount(), 2);
        world.room->unloadResources();
        EXPECT_EQ(picture->refCount(), 2) << "the bar shows the item";
        // The element's hold is gone and the one left is the bar's, whichever of the two came
        // first.
        EXPECT_EQ(lamp->resourceHolds(), 1);

        lamp->untake();
        EXPECT_FALSE(lamp->loaded);
        EXPECT_EQ(lamp->resourceHolds(), 0);
        EXPECT_EQ(picture->refCount(), 1) << "untaken: the bar's hold went back";

        // The item is out of the bar now, so this load and unload must balance by themselves: up
        // to 2 and back to the test's 1.
        world.room->loadResources();
        EXPECT_EQ(picture->refCount(), 2);
        world.room->unloadResources();
        EXPECT_EQ(picture->refCount(), 1) << "the element gave back its own, once";
        EXPECT_EQ(lamp->resourceHolds(), 0);
    }
    // Gives back the hold taken at the start of the test.
    world.engine()->resources().release(picture);
}

// --- The bar ---------------------------------------------------------------------------------

TEST(HoContentInventory, TheNinthItemScrollsTheBarAndIsAnnounced)
{
    BarWorld world("fun on_pick_inventory_item %place { print picked %place }\n");
    std::vector<HoInventoryItem*> items;
    for (int i = 0; i < 9; ++i)
        items.push_back(world.addItem("item" + std::to_string(i)));
    // Eight items fill the visible places 0 to 7 exactly, so nothing has scrolled when the ninth
    // comes.
    for (int i = 0; i < 8; ++i)
        items[i]->take(1, 0);
    world.frame();
    world.takePrinted();
    EXPECT_EQ(world.content.inventoryFirstVisible(), 0);

    // A flight with no element lands at once and scrolls to its item.
    world.content.startPickingAnimation(HoContent::kPickIntoBar, nullptr, items[8], nullptr);
    EXPECT_EQ(items[8]->barSlot, 8);
    world.frame();
    EXPECT_EQ(world.content.inventoryFirstVisible(), 1);
    // The hook is given the place among the visible ones, not the slot in the bar: slot 8 less the
    // first visible slot 1 is 7.
    EXPECT_EQ(world.takePrinted(), std::vector<std::string>{"picked 7"});
    EXPECT_EQ(world.global("##inventory_items")->number, 9.0f);
    world.frame(100);
    // The first visible slot changed at once, while the scroll position glides there over the
    // ticks; both it and the script's index are 1 when it has arrived.
    EXPECT_EQ(world.content.inventoryScrollPosition(), 1.0f);
    EXPECT_EQ(world.global("##inventory_index")->number, 1.0f);

    // Removing the last item while the last places show scrolls back.
    items[8]->use();
    // Eight items remain and fit the eight places, so the first visible slot falls from 1 to 0.
    // The item itself gets slot -1, and the slot it left is remembered.
    EXPECT_EQ(world.content.inventoryFirstVisible(), 0);
    EXPECT_EQ(world.content.lastRemovedSlot(), 8);
    EXPECT_EQ(items[8]->barSlot, -1);
    // Removing from the middle moves the later items up.
    items[3]->untake();
    // Item 4 moves from slot 4 to 3. The script's count is already 7 without another frame.
    EXPECT_EQ(items[4]->barSlot, 3);
    EXPECT_EQ(world.content.barItems().count, 7);
    EXPECT_EQ(world.global("##inventory_items")->number, 7.0f);
}

TEST(HoContentInventory, TheBarSlidesInWithThePointerAndOutAfterItsTimeout)
{
    BarWorld world("fun on_inventory_slidein { print in }\nfun on_inventory_slideout { print out }\n",
                   "hud.inventory.slideout_timeout=0.5\n");
    world.moveTo(1000, 200);
    world.frame();
    // The states run in a circle: 0 is hidden, 1 sliding in, 2 fully shown and 3 sliding out. The
    // two hooks run when a slide begins, not when it ends.
    EXPECT_EQ(world.content.inventoryBarState(), 0);
    world.moveTo(1000, 1500);
    world.frame();
    EXPECT_EQ(world.content.inventoryBarState(), 1);
    EXPECT_EQ(world.takePrinted(), std::vector<std::string>{"in"});
    world.frame(100);
    EXPECT_EQ(world.content.inventoryBarState(), 2) << "the band's animation ended";
    world.frame(200);
    EXPECT_EQ(world.content.inventoryBarState(), 2) << "held while the pointer stays in the band";

    world.moveTo(1000, 200);
    // The timeout counts from the pointer leaving the band, not from the bar's appearing. After 49
    // ticks outside the bar still stands, and after 52 the 0.5 set above has run out.
    world.frame(49);
    EXPECT_EQ(world.content.inventoryBarState(), 2);
    world.frame(3);
    EXPECT_EQ(world.content.inventoryBarState(), 3);
    EXPECT_EQ(world.takePrinted(), std::vector<std::string>{"out"});
    world.frame(100);
    EXPECT_EQ(world.content.inventoryBarState(), 0);
}

// A landing runs `on_picked_inventory_item`, whose `pick` may start another
// flight: flights cut short (a scene switch) land that one too, so its item
// is taken rather than left counted in the air.
TEST(HoContentInventory, FlightsCutShortLandTheFlightsTheirLandingsStart)
{
    BarWorld world("", "", "O lamp\nI lamp.png\nW 20\nH 20\nO coin\nI coin.png\nW 20\nH 20\n",
                   "fun picked %place {\n  pick $coin\n}\n", {"lamp", "coin"});
    HoInventoryItem* items[2] = {world.content.findInventoryItem("lamp"), world.content.findInventoryItem("coin")};
    // Ties each scene element to the item of the same name, so that a `pick` of the element starts
    // a flight for that item.
    for (HoInventoryItem* item : items)
        world.room->findElement(item->name)->inventory.setInventoryItem(item);
    // Set by hand because the function is in the room's script. It runs at the coin's landing as
    // well and names the coin again, and even so no flight may be left at the end.
    world.content.globals().onPickedInventoryItem = world.room->script->getFunction("picked");
    runInScene(world.room, "pick $lamp");
    ASSERT_EQ(world.content.pickingAnimations().size(), 1u);

    world.content.stopTransientEffects();
    // Only the lamp was picked from outside; the coin's flight began inside the lamp's landing.
    // Both must be taken, with no flight still counted on either.
    for (HoInventoryItem* item : items) {
        EXPECT_TRUE(item->isPicked()) << item->name;
        EXPECT_EQ(item->flights, 0) << item->name;
    }
    EXPECT_TRUE(world.content.pickingAnimations().empty());
}

// --- Plus items --------------------------------------------------------------------------

namespace {

// A bar world with the plus item "box": its scene (which prints its
// always_check and on_click_item calls), the template "inventory_plus" with
// its ROOT unless left out, and three state pictures.
struct PlusWorld : BarWorld {
    // templatePieces: more records of the template's scene (its groups).
    explicit PlusWorld(bool withTemplate = true, const std::string& templatePieces = "")
    {
        boxScene = add("box", true);
        files(boxScene, "", "fun always_check { print check }\nfun on_click_item { print click }\n");
        boxScene->load();
        if (withTemplate) {
            HoScene* plusTemplate = add("inventory_plus", true);
            files(plusTemplate, "O ROOT\nW 100\nH 100\n" + templatePieces, "");
            plusTemplate->load();
        }
        for (int state = 1; state <= 3; ++state)
            pictures::writeSolidPng("data/main/data/interface/inventory/box_s0" + std::to_string(state) + ".png", 2,
                                    2, pictures::kRed);
        // The states are set before the item is registered and resolved. State number n goes with
        // the picture box_s0n.png, while stateValue counts the pictures from 0.
        box = new HoPlusInventoryItem(&content, "box_s01");
        box->states = {1, 2, 3};
        content.items().add(box);
        box->resolveImages();
    }
    HoScene* boxScene = nullptr;
    HoPlusInventoryItem* box = nullptr;
};

} // namespace

TEST(HoPlusInventoryItem, TheStateValueChoosesAStatePictureWithinThoseFound)
{
    PlusWorld world;
    world.box->take(1, 0);
    ASSERT_TRUE(world.box->loaded);
    ASSERT_EQ(world.box->statePictures.size(), 3u);
    struct Case {
        const char* label;
        float state;  // NaN for nil
        int shown;
    } cases[] = {{"nil", NAN, 0}, {"1.9", 1.9f, 1}, {"7", 7.0f, 2}, {"-2", -2.0f, 0}};
    // The value is cut to a whole number and held within the pictures: 1.9 gives index 1, 7 gives
    // the last index 2, and -2 and nil give 0. NaN stands for nil in the table and needs isnan,
    // since it compares unequal even to itself.
    for (const Case& c : cases) {
        if (std::isnan(c.state))
            world.box->stateValue.setNone();
        else
            world.box->stateValue.setNumber(c.state);
        world.box->updateInBar();
        EXPECT_EQ(world.box->currentState, c.shown) << c.label;
        EXPECT_EQ(world.box->image, world.box->statePictures[static_cast<size_t>(c.shown)]) << c.label;
    }
}

TEST(HoPlusInventoryItem, MissingStatePicturesLeaveTheIndexOnThoseFound)
{
    PlusWorld world;
    // The files go after the item resolved its images and before it is taken; the single picture
    // counted below shows that the state pictures are looked up by the take.
    std::filesystem::remove("data/main/data/interface/inventory/box_s02.png");
    std::filesystem::remove("data/main/data/interface/inventory/box_s03.png");
    world.box->take(1, 0);
    ASSERT_EQ(world.box->statePictures.size(), 1u);
    // Index 2 would have been valid with three pictures. With one it is held at 0, so the range
    // follows the pictures found and not the length of states.
    world.box->stateValue.setNumber(2);
    world.box->updateInBar();
    EXPECT_EQ(world.box->currentState, 0);
    EXPECT_EQ(world.box->image, world.box->statePictures[0]);
}

TEST(HoPlusInventoryItem, AlwaysCheckRunsEveryTenthLayoutUntilUsed)
{
    PlusWorld world;
    world.takePrinted();
    std::vector<int> checkedAt;
    for (int layout = 1; layout <= 30; ++layout) {
        // Called directly and without a take: the check counts layouts of the item, not frames or
        // places in the bar. Layouts 10, 20 and 30 of the thirty print.
        world.box->updateInBar();
        if (!world.takePrinted().empty())
            checkedAt.push_back(layout);
    }
    EXPECT_EQ(checkedAt, (std::vector<int>{10, 20, 30}));
    world.box->use();
    for (int layout = 0; layout < 20; ++layout)
        world.box->updateInBar();
    EXPECT_TRUE(world.takePrinted().empty()) << "a used item lays nothing out";
    // The 20 layouts after the use did not even count, so the counter stands where the last real
    // layout left it.
    EXPECT_EQ(world.box->layoutCounter, 30u);
    EXPECT_FALSE(world.box->loaded);
}

// The check function goes with its scene's script (an unload, a
// `goto_clean`): the scene's next script's runs from then on.
TEST(HoPlusInventoryItem, AlwaysCheckFollowsItsScenesScript)
{
    PlusWorld world;
    // Gives the scene a new script with a function of the same name. The end of the frame follows
    // so that what the unload put off is gone before the tenth layout makes its call.
    world.boxScene->unload();
    world.boxScene->load();
    world.content.endFrame();
    world.takePrinted();
    for (int layout = 0; layout < 10; ++layout)
        world.box->updateInBar();
    EXPECT_EQ(world.takePrinted(), std::vector<std::string>{"check"});
}

// The template's scene may go while the item shows: the copies of its
// pieces let go of their elements and draw nothing.
TEST(HoPlusInventoryItem, TheTemplatesCopiesLetGoOfTheElementsThatWent)
{
    // The extra records make a group "back" with the element "band" as its one piece; the item's
    // templateBack is the copy of that group and so has one child.
    PlusWorld world(true, "O band\nW 10\nH 10\nC back\nc band\n");
    world.box->take(1, 0);
    ASSERT_NE(world.box->templateBack, nullptr);
    ASSERT_EQ(world.box->templateBack->children.count, 1);
    world.content.findScene("inventory_plus")->unload();
    world.content.endFrame();
    world.box->updateInBar();  // ticks the copies
    // The copies of the elements that went let go of them; the item copies
    // the template as the scene has it now, if at all.
    HoScene* plus = world.content.findScene("inventory_plus");
    // Two outcomes are allowed: the copy has no element, or it was made anew from the scene as it
    // stands now. A pointer to the element that went would match neither.
    ESceneElement* band = plus != nullptr ? plus->findElement("band") : nullptr;
    if (world.box->templateBack != nullptr) {
        ASSERT_EQ(world.box->templateBack->children.count, 1);
        ESceneElement* copied = world.box->templateBack->children[0]->element.get();
        EXPECT_TRUE(copied == nullptr || copied == band);
    }
}

// The pieces of the frame ("inventory_frame", around every item) and of a
// plus item's template ("inventory_plus") may be particle elements: their
// copies run emitters of their own. When that scene goes while the items
// show (an unload, or a `goto_clean`), each copy's emitter goes back to the
// pool and the copy lets go of its element; the items lay out and then let
// go of the frame and template as before.
TEST(HoPlusInventoryItem, FrameAndTemplateCopiesGiveBackTheirEmittersWhenTheirSceneGoes)
{
    // Declared outside the loop so that it outlives each world; the elements, and the emitters
    // made from them, refer to it by pointer.
    HoParticleSystem definition;
    definition.parse("Q 0 0 1\nE 100000\nL 1\n", nullptr, "test");
    const std::string glint = "O glint:glint.png\nI glint.png\nW 10\nH 10\nC back\nc glint\n";
    const struct {
        const char* what;
        const char* scene;
        bool rebuilt;
    } cases[] = {{"the frame unloaded", "inventory_frame", false},
                 {"the frame rebuilt by goto_clean", "inventory_frame", true},
                 {"the template unloaded", "inventory_plus", false},
                 {"the template rebuilt by goto_clean", "inventory_plus", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlusWorld world(true, glint);
        HoScene* frame = world.add("inventory_frame", true);
        world.files(frame, "O ROOT\nW 52\nH 52\n" + glint, "");
        frame->load();
        // Turns both "glint" elements into particle elements before anything is taken, because the
        // copies and their emitters are made when the items are.
        for (const char* name : {"inventory_frame", "inventory_plus"}) {
            ESceneElement* piece = world.content.findScene(name)->findElement("glint");
            piece->hasParticles = true;
            piece->particleSystem = &definition;
        }
        auto* shell = new HoInventoryItem("shell", &world.content);
        world.content.items().add(shell);
        shell->resolveImages();
        shell->take(1, 0);
        world.box->take(1, 0);
        const bool ofFrame = std::string(c.scene) == "inventory_frame";
        // A plain item shows the frame, so that case is looked at through the shell; the template
        // belongs to the plus item.
        HoFigure* figure = ofFrame ? shell->backFigure : world.box->templateBack;
        ASSERT_NE(figure, nullptr);
        ASSERT_EQ(figure->children.count, 1);
        HoFigure* copy = figure->children[0];
        // Remembers the emitter's address. After the scene goes the copy no longer has it, and the
        // address is the only way to find it on the pool's free list.
        HoParticleSystemInstance* emitter = copy->emitter;
        ASSERT_NE(emitter, nullptr);
        ASSERT_TRUE(emitter->running);
        world.box->updateInBar();
        shell->updateInBar();

        HoScene* goes = world.content.findScene(c.scene);
        if (c.rebuilt) {
            runInScene(world.content.globalScene(), std::string("goto_clean ") + c.scene);
        } else {
            goes->unload();
        }
        world.content.endFrame();
        EXPECT_EQ(copy->emitter, nullptr);
        EXPECT_TRUE(copy->element == nullptr);
        // Counts how often the emitter stands on the free list. 0 would mean it was not given
        // back, and 2 that it was given back twice and could be handed to two users.
        int free = 0;
        for (const HoParticleSystemInstance* at = world.content.instancePool().recycled; at != nullptr;
             at = at->nextRecycled)
            free += at == emitter ? 1 : 0;
        EXPECT_EQ(free, 1) << "back on the pool's free list";
        // Goes on laying out after the scene went, with frame ends between, to show that the
        // figures can still be ticked while their pieces have no element.
        for (int i = 0; i < 3; ++i) {
            world.box->updateInBar();
            shell->updateInBar();
            world.content.endFrame();
        }
        shell->use();
        world.box->use();
        EXPECT_EQ(shell->backFigure, nullptr);
        EXPECT_EQ(world.box->templateBack, nullptr);
        world.content.endFrame();
    }
}

// For each value of disableScene the pointer over the item and the effect of a click are checked.
// 1 shows pointer 4 and keeps the scene shut, 2 keeps it shut with the usual pointer 1, and nil
// and 0 let it open.
TEST(HoPlusInventoryItem, DisableSceneSetsThePointerAndKeepsTheSceneShut)
{
    struct Case {
        const char* label;
        float disable;  // NaN for nil
        float pointer;
        bool opens;
    } cases[] = {{"nil", NAN, 1, true}, {"0", 0, 1, true}, {"1", 1, 4, false}, {"2", 2, 1, false}};
    for (const Case& c : cases) {
        PlusWorld world;
        world.box->take(1, 0);
        world.content.setInventoryKeepShownTimer(100000);
        world.moveTo(1000, 200);
        world.frame(100);
        if (!std::isnan(c.disable))
            world.box->disableScene.setNumber(c.disable);
        // The pointer value is worked out while the item is laid out, so a frame has to pass after
        // disableScene changes.
        world.frame();
        EXPECT_EQ(world.box->hoverPointer.number, c.pointer) << c.label;
        world.takePrinted();
        world.moveTo(static_cast<int>(world.box->boxCentreX()), static_cast<int>(world.box->boxCentreY()));
        KInput::injectMouseButton(KInput::kButtonLeft, true);
        world.frame();
        KInput::injectMouseButton(KInput::kButtonLeft, false);
        world.frame();
        bool opened = false;
        // An opened item scene is recorded on the content's bottom stack, so the test looks there
        // for the box's scene. The click hook must run exactly when the scene opens.
        for (EMiniSceneInfo* record : world.content.bottomStack())
            opened = opened || record->scene == world.boxScene;
        EXPECT_EQ(opened, c.opens) << c.label;
        std::vector<std::string> printed = world.takePrinted();
        EXPECT_EQ(std::count(printed.begin(), printed.end(), "click"), c.opens ? 1 : 0) << c.label;
    }
}

TEST(HoPlusInventoryItem, TheTooltipNamesTheStateShown)
{
    PlusWorld world;
    std::string table = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LOCALIZATION>\n";
    // Each key has itself as its text, so the tooltip shows which key was asked for.
    // "inventory_box" and "inventory_jar_s01" are there although no case expects them: a wrong
    // choice of key would show as a wrong text and not as a missing one.
    for (const char* key : {"inventory_box", "inventory_box_s01", "inventory_box_s02", "inventory_box_s03",
                            "inventory_jar", "inventory_jar_s01"})
        table += std::string("<TEXT><TEXT_KEY>") + key + "</TEXT_KEY><TEXT_VALUE>" + key + "</TEXT_VALUE></TEXT>\n";
    pictures::writeBytes("data/texts/Localization.xml", table + "</LOCALIZATION>\n");
    world.engine()->loadLocalization();
    world.box->take(1, 0);
    ASSERT_EQ(world.box->statePictures.size(), 3u);
    auto* jar = new HoPlusInventoryItem(&world.content, "jar");  // a plus item without states
    world.content.items().add(jar);
    jar->resolveImages();
    jar->take(1, 0);

    struct Case {
        HoPlusInventoryItem* item;
        float state;  // NaN for nil
        const char* tooltip;
    } cases[] = {{world.box, NAN, "inventory_box_s01"},   {world.box, 0, "inventory_box_s01"},
                 {world.box, 1.6f, "inventory_box_s02"},  {world.box, 7, "inventory_box_s03"},
                 {world.box, -2, "inventory_box_s01"},    {jar, NAN, "inventory_jar"},
                 {jar, 0, "inventory_jar"},               {jar, 2, "inventory_jar"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item->name) + " state " + std::to_string(c.state));
        if (std::isnan(c.state))
            c.item->stateValue.setNone();
        else
            c.item->stateValue.setNumber(c.state);
        // The layout turns stateValue into the state shown, and the tooltip is built from that, so
        // it has to run before the pointers are rendered. 1.6 gives index 1 and with it the key
        // ending in s02.
        c.item->updateInBar();
        world.content.setBarPointerItem(c.item, nullptr);
        world.content.renderPointers();
        EXPECT_EQ(world.content.tooltipText(), c.tooltip);
    }
    world.content.setBarPointerItem(nullptr, nullptr);
}

TEST(HoPlusInventoryItem, WithoutTheTemplateRootThePicturesAreTakenOnlyOnce)
{
    PlusWorld world(false);
    world.box->take(1, 0);
    // The take already found no template root and gave the pictures back. templateMissing
    // remembers this, so the five layouts do not load and release them again.
    for (int layout = 0; layout < 5; ++layout)
        world.box->updateInBar();
    EXPECT_FALSE(world.box->loaded);
    EXPECT_TRUE(world.box->templateMissing);
    EXPECT_TRUE(world.box->statePictures.empty()) << "what was held went back";
    HoTexture* first = world.engine()->getTexture(internName("data/main/data/interface/inventory/box_s01.png"));
    ASSERT_NE(first, nullptr);
    // The texture is still known to the engine but has no holder; the lookup itself adds no hold.
    EXPECT_EQ(first->refCount(), 0);
}

// A plus item's template emitter whose loop hook (`e_emit_started`) uses the
// item: the item lets go of its figures while one of them is in its own
// tick. They wait in the limbo until the frame ends, and the bar's step for
// the item stops there (shown under AddressSanitizer).
TEST(HoPlusInventoryItem, AnItemUsedByItsTemplateEmittersHookLetsItsFiguresGoAfterTheirTick)
{
    // Declared before the world and so destroyed after it, since the template's element and the
    // emitter copied from it point to this definition. The short emission and loop make the loop
    // hook come within a few ticks.
    HoParticleSystem definition;
    definition.parse("Q 0 0 1\nE 100000\nL 1\n", nullptr, "test");
    definition.emissionDuration = 1;
    definition.loopLength = 2;
    PlusWorld world(true, "O glint:glint.png\nI glint.png\nW 10\nH 10\nC back\nc glint\n");
    HoScene* plusTemplate = world.content.findScene("inventory_plus");
    ESceneElement* piece = plusTemplate->findElement("glint");
    piece->hasParticles = true;
    piece->particleSystem = &definition;
    piece->speed.setNumber(1.0f);
    // The template's script is empty, yet it hands out a function of this name that can be given a
    // native body. The lambda captures nothing, as a plain function pointer needs, and gets the
    // world through nativeUser.
    HoScriptFunction* hook = plusTemplate->script->getFunction("e_emit_started");
    ASSERT_NE(hook, nullptr);
    hook->nativeUser = &world;
    hook->native = [](void* user, HoScriptCommand*) { static_cast<PlusWorld*>(user)->box->use(); };
    world.box->take(1, 0);
    ASSERT_NE(world.box->templateBack, nullptr);
    ASSERT_EQ(world.box->templateBack->children.count, 1);
    ASSERT_NE(world.box->templateBack->children[0]->emitter, nullptr);

    // Stops at the layout in which the hook used the item; the limit of ten keeps the test from
    // running on if the hook does not come.
    for (int tick = 0; tick < 10 && !world.box->isUsed(); ++tick)
        world.box->updateInBar();
    ASSERT_TRUE(world.box->isUsed()) << "the hook ran";
    EXPECT_EQ(world.box->templateBack, nullptr);
    EXPECT_EQ(piece->figureLoads, 0) << "the figures gave their load back when they went";
    // Ends the frame while the world still stands, so the figures waiting in the limbo are let go
    // here, outside their own tick.
    world.content.endFrame();
}

TEST(HoContentInventory, ScrollArrowsShowOnlyWhileTheMainSceneShowsTheInventory)
{
    struct Case {
        const char* what;
        bool setUp;
        float noInventory;
        bool shown;
    } cases[] = {
        {"shown", true, 0.0f, true},
        {"#no_inventory set", true, 1.0f, false},
        {"not set up yet", false, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BarWorld world("fun show_left_arrow { print left }\nfun show_right_arrow { print right }\n");
        // Nine items are one more than the bar shows, so an arrow is due and only the main scene's
        // state can keep it away.
        for (int i = 0; i < 9; ++i)
            world.addItem("item" + std::to_string(i))->take(1, 0);
        // Cleared to stand for a scene that has not been set up; in the other cases setup finds
        // the variable again and the case's value is put in it.
        world.room->noInventory = nullptr;
        if (c.setUp) {
            world.room->setup();
            ASSERT_NE(world.room->noInventory, nullptr);
            world.room->noInventory->setNumber(c.noInventory);
        }
        world.takePrinted();
        world.content.updateInventoryArrows();
        EXPECT_EQ(world.takePrinted().size(), c.shown ? 1u : 0u) << "one of the two arrows, or none";
    }
}

// `goto_clean particles` takes an item's hover sparks away with their
// source: the item starts them again from the rebuilt scene.
TEST(HoContentInventory, HoverSparksComeBackAfterTheParticlesSceneIsRebuilt)
{
    BarWorld world;
    HoScene* particles = world.add("particles");
    world.files(particles, "O inventory_hover\n", "");
    // Registering it made it the content's particles scene, which the
    // start-up loads and no lazy load takes: loaded here on demand.
    particles->lazy = true;
    particles->load();
    ASSERT_NE(particles->findElement("inventory_hover"), nullptr);
    // Has the content look up its system scenes again, so that it knows the scene loaded just
    // above as its particles scene; the sparks are made from there.
    world.content.keepSystemScenes();
    ASSERT_EQ(world.content.particlesScene(), particles);
    HoInventoryItem* shell = world.addItem("shell");
    shell->resolveImages();
    shell->take(1, 0);
    // The layout is what starts the sparks, which is why one frame is enough to bring them back
    // after the rebuild.
    shell->updateInBar();
    ASSERT_NE(shell->hoverParticle, nullptr);

    runInScene(world.content.globalScene(), "goto_clean particles");
    world.content.endFrame();
    ASSERT_EQ(shell->hoverParticle, nullptr) << "gone with its source";
    world.frame();
    ASSERT_NE(shell->hoverParticle, nullptr) << "the bar's next frame starts them again";
    // The element is looked up again because the rebuild replaced it; a pointer kept from before
    // would be to the one that went.
    EXPECT_EQ(shell->hoverParticle->owner, particles->findElement("inventory_hover")) << "from the rebuilt scene";
    // Lets the item give its sparks back and the frame finish the removal before the world is
    // taken down.
    shell->use();
    world.content.endFrame();
}
