// Tests of interactive hidden-object scenes and their items: pieces and
// generated tasks from the scene and a zoom zone, the bar sliding in and
// re-centring after a use, the shrink of a used item, collecting the
// pieces, and the saved state.
#include "MiniGames/SpecialSceneWorld.h"

#include "Core/HoAngleTables.h"
#include "Core/HoLiveObjects.h"
#include "Core/HoNameTable.h"
#include "Core/HoScreenMetrics.h"
#include "Gameplay/HoInventoryIhoItem.h"
#include "Gameplay/HoPickingAnimation.h"
#include "Gameplay/HoReferenceHolders.h"
#include "Gameplay/HoRetired.h"
#include "Gameplay/HoSceneIho.h"
#include "Saves/HoSaveStream.h"
#include "Saves/HoXmlArchive.h"
#include "SceneObjects/HoParticleSystemInstance.h"
#include "Script/Commands/HoNavigationRoutines.h"
#include "Script/HoScriptTask.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

std::string pictured(const std::string& name, float x, float y, float w = 40, float h = 40)
{
    return "O " + name + "\nI " + name + ".png\nW " + std::to_string(w) + "\nH " + std::to_string(h) + "\nX 1\nK 0 " +
           std::to_string(x) + "\nY 1\nK 0 " + std::to_string(y) + "\n";
}

// The scenes of an IhoWorld: a "hud" only when hudText is given.
std::vector<SpecialScene> ihoScenes(const std::string& hudText)
{
    std::vector<SpecialScene> scenes = {
        {"particles", "plain", "O iho_hover\n", ""},
        {"iho_room", "plain",
         pictured("sil_key", 100, 100, 80, 40) + pictured("sil_cup", 200, 100) + pictured("sil_pen", 300, 100) +
             pictured("iho_key_01", 400, 400) + pictured("iho_key_02", 500, 400) + pictured("iho_cup", 600, 400) +
             pictured("picked_key_02", 520, 420) + pictured("iho_lamp", 700, 400),
         ""}};
    if (!hudText.empty())
        scenes.insert(scenes.begin(), {"hud", "plain", hudText, ""});
    return scenes;
}

// "iho_room": silhouettes of a key, a cup and a pen; two key pieces and a
// cup; its zoom zone "zz_shelf" holds the third key piece. The particles
// scene has the items' hover sparks; a "hud" scene is there when given.
struct IhoWorld : SpecialSceneWorld {
    explicit IhoWorld(const std::string& settings = "", const std::string& gameScript = "",
                      const std::string& hudText = "")
        : SpecialSceneWorld(
              ihoScenes(hudText),
              {{"data/main/scenes.cfg", std::string(hudText.empty() ? "" : "data/scenes/extras/hud/hud\n") +
                                            "data/scenes/home/home\ndata/scenes/extras/particles/particles\n"
                                            "data/scenes/extras/iho_room/iho_room\n"
                                            "data/scenes/extras/iho_room/zz_shelf/zz_shelf\n"},
               {"data/scenes/extras/iho_room/zz_shelf/zz_shelf.scene",
                pictured("iho_key_03", 100, 100) + pictured("picked_key_03", 120, 120)},
               {"data/scenes/extras/iho_room/zz_shelf/zz_shelf.script", ""},
               {"data/scripts/task_iho_inventory.script", "init {\n  add #pieces 1\n}\n"},
               {"data/game.script", gameScript},
               {"data/game.cfg", "startup=home\nlocalization.charset=1\ntextures.atlas_format=png\n"
                                 "hud.inventory.font=1\n" + settings}})
    {
        room = scene<HoSceneIho>("iho_room");
        shelf = content != nullptr ? content->findScene("iho_room_zz_shelf") : nullptr;
    }
    HoInventoryIhoItem* item(const char* name) const
    {
        return static_cast<HoInventoryIhoItem*>(room->findInventoryItem(lookupName(name)));
    }
    void bar(int ticks)
    {
        for (int i = 0; i < ticks; ++i) {
            room->preTick();
            room->updateBar();
        }
    }
    HoSceneIho* room = nullptr;
    HoScene* shelf = nullptr;
};

// A click on item in the bar, with scene active, for the next bar update.
void clickBarItem(HoContent& content, HoScene* scene, HoInventoryIhoItem* item)
{
    content.setActiveScene(scene);
    HoPointerSlots& pointer = content.pointer();
    pointer.x = item->transform.absX.numberOr(0) + screenMetrics().offsetX;
    pointer.y = item->transform.absY.numberOr(0) + screenMetrics().offsetY;
    pointer.clickThisTick = true;
}

} // namespace

TEST(HoSceneIho, PiecesAndTasksComeFromTheSceneAndItsZoomZone)
{
    IhoWorld world;
    ASSERT_NE(world.room, nullptr);
    ASSERT_NE(world.shelf, nullptr);
    ASSERT_EQ(world.room->items.count, 3);
    HoInventoryIhoItem* key = world.item("key");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->kind, 2);
    EXPECT_EQ(key->pieces.count, 3);
    EXPECT_EQ(key->totalCount(), 3);
    EXPECT_EQ(world.item("cup")->pieces.count, 1);
    EXPECT_EQ(world.item("pen")->pieces.count, 0);
    EXPECT_FALSE(world.room->findElement(lookupName("sil_key"))->visible);
    EXPECT_EQ(world.room->findElement(lookupName("iho_key_02"))->inventory.getInventoryItem(), key);
    EXPECT_EQ(world.room->findElement(lookupName("iho_lamp"))->inventory.getInventoryItem(), nullptr)
        << "no silhouette, no item";
    // One task per item and scene.
    EXPECT_NE(world.room->script->tasks.find(lookupName("iho_key")), nullptr);
    EXPECT_NE(world.shelf->script->tasks.find(lookupName("iho_key")), nullptr);
    EXPECT_EQ(world.shelf->script->tasks.find(lookupName("iho_cup")), nullptr);
    EXPECT_EQ(world.room->findInventoryItem(lookupName("lamp")), nullptr);
}

TEST(HoSceneIho, PiecesLandUntilTheItemIsPicked)
{
    IhoWorld world;
    HoInventoryIhoItem* key = world.item("key");
    const char* pieces[] = {"iho_key_01", "iho_key_02"};
    for (int k = 0; k < 2; ++k) {
        ESceneElement* piece = world.room->findElement(lookupName(pieces[k]));
        key->landPiece(piece);
        EXPECT_EQ(key->countValue.number, k + 1.0f);
        EXPECT_FALSE(key->isPicked());
        // The landed piece, also one drawn in the bar by its "picked_"
        // companion, leaves the scene for the item's place.
        EXPECT_FALSE(piece->visible) << pieces[k];
        EXPECT_EQ(piece->transform.absX.numberOr(-1), key->transform.absX.numberOr(0)) << pieces[k];
    }
    key->landPiece(world.room->findElement(lookupName("iho_key_02")));
    EXPECT_EQ(key->countValue.number, 2.0f) << "a piece lands once";
    key->landPiece(world.shelf->findElement(lookupName("iho_key_03")));
    EXPECT_TRUE(key->isPicked());
    EXPECT_EQ(key->countValue.number, 3.0f);
}

TEST(HoSceneIho, BarSlidesInReCentresAfterAUseAndFinishes)
{
    IhoWorld world;
    HoSceneIho& room = *world.room;
    ASSERT_EQ(room.visibleItems, 5);
    const float slot = room.slotWidth;
    ASSERT_GT(slot, 0.0f);
    // Three items in five slots slide right until the offset is one slot.
    for (int t = 1; t <= 20; ++t) {
        world.bar(1);
        EXPECT_NEAR(room.barOffset, slot * t / 20.0f, 1e-3) << "tick " << t;
    }
    world.bar(5);
    EXPECT_NEAR(room.barOffset, slot, 1e-3);
    HoInventoryIhoItem* first = room.items[0];
    HoInventoryIhoItem* second = room.items[1];
    EXPECT_NEAR(first->transform.absX.numberOr(0), room.barX + slot * 1.5f, 1e-3);
    EXPECT_NEAR(second->transform.absX.numberOr(0), room.barX + slot * 2.5f, 1e-3);

    // A used item shrinks for 20 ticks, then leaves its slot over 20 more
    // while the bar centres the two left.
    first->use();
    const float box = first->boxWidth;
    world.bar(10);
    EXPECT_NEAR(first->transform.w.numberOr(0), box * 0.55f, 1e-3) << "shrinking";
    EXPECT_FALSE(first->isUsed());
    world.bar(10);
    EXPECT_TRUE(first->isUsed());
    EXPECT_EQ(first->usedTick, room.tickCounter - 1);
    world.bar(1);
    EXPECT_GT(second->transform.absX.numberOr(0), room.barX + slot * 1.5f) << "its slot stays a while";
    world.bar(25);
    EXPECT_NEAR(room.barOffset, slot * 1.5f, 1e-3);
    EXPECT_NEAR(second->transform.absX.numberOr(0), room.barX + slot * 2.0f, 1e-3) << "centred again";

    // Every item used: finished once.
    for (HoInventoryIhoItem* item : room.items)
        item->use();
    world.bar(25);
    EXPECT_TRUE(room.finished);
}

TEST(HoSceneIho, FinishesInTheTickTheLastItemLeaves)
{
    IhoWorld world;
    HoSceneIho& room = *world.room;
    world.bar(25);
    for (HoInventoryIhoItem* item : room.items)
        item->use();
    bool allUsed = false;
    for (int tick = 1; tick <= 40 && !allUsed; ++tick) {
        world.bar(1);
        allUsed = true;
        for (HoInventoryIhoItem* item : room.items)
            allUsed = allUsed && item->isUsed();
        EXPECT_EQ(room.finished, allUsed) << "tick " << tick;
    }
    EXPECT_TRUE(allUsed);
}

// With no silhouette every item is used from the start: the first update of
// the bar calls "iho_finished", and only that one.
TEST(HoSceneIho, ASceneWithoutItemsFinishesOnItsFirstUpdate)
{
    SpecialSceneWorld world({{"particles", "plain", "O iho_hover\n", ""},
                             {"iho_bare", "plain", "O rock\n", "fun iho_finished {\n add #finished 1\n}\n"}},
                            {{"data/scripts/task_iho_inventory.script", ""}});
    auto* bare = world.scene<HoSceneIho>("iho_bare");
    ASSERT_NE(bare, nullptr);
    ASSERT_EQ(bare->items.count, 0);
    for (int tick = 0; tick < 3; ++tick) {
        bare->preTick();
        bare->updateBar();
    }
    EXPECT_TRUE(bare->finished);
    EXPECT_EQ(SpecialSceneWorld::number(bare, "#finished"), 1.0f);
}

TEST(HoSceneIho, ItemsSurviveSavingAndRefuseAnotherSet)
{
    IhoWorld played;
    HoInventoryIhoItem* key = played.item("key");
    key->landPiece(played.room->findElement(lookupName("iho_key_01")));
    played.item("cup")->landPiece(played.room->findElement(lookupName("iho_cup")));
    played.item("pen")->shrinkAway();  // a shrink under way is saved as used

    // The XML form of the whole scene.
    IhoWorld fresh;
    HoXmlArchive out(played.content);
    out.beginSave("");
    out.cursor = out.cursor.append_child("Scene");
    played.room->serializeXml(out);
    HoXmlArchive in(fresh.content);
    ASSERT_TRUE(in.loadText(HoXmlArchive::documentText(out.globalDocument).c_str()));
    in.cursor = in.globalDocument.child("Scene");
    ASSERT_TRUE(fresh.room->serializeXml(in));
    EXPECT_EQ(fresh.item("key")->countValue.number, 1.0f);
    EXPECT_TRUE(fresh.item("key")->findPiece(lookupName("iho_key_01"))->isPicked);
    EXPECT_FALSE(fresh.item("key")->findPiece(lookupName("iho_key_02"))->isPicked);
    EXPECT_TRUE(fresh.item("cup")->isPicked());
    EXPECT_TRUE(fresh.item("pen")->isUsed());
    // The item's values are saved in the form every item uses.
    pugi::xml_node list = in.globalDocument.child("Scene").child("IHO_ITEMS");
    pugi::xml_node keyNode = list.find_child_by_attribute("name", "key");
    EXPECT_STREQ(keyNode.name(), "item");
    EXPECT_STREQ(keyNode.attribute("type").value(), "inventoryItem");
    EXPECT_FALSE(keyNode.attribute("index"));
    EXPECT_TRUE(keyNode.child("_CountValue"));
    EXPECT_TRUE(keyNode.child("_PickedValue"));
    EXPECT_FALSE(keyNode.child("count"));

    // Saves of older versions named the nodes "InventoryItem", with an index.
    for (pugi::xml_node node : list.children()) {
        node.set_name("InventoryItem");
        node.remove_attribute("type");
        node.append_attribute("index") = 0;
    }
    IhoWorld older;
    HoXmlArchive oldIn(older.content);
    ASSERT_TRUE(oldIn.loadText(HoXmlArchive::documentText(in.globalDocument).c_str()));
    oldIn.cursor = oldIn.globalDocument.child("Scene");
    ASSERT_TRUE(older.room->serializeXml(oldIn));
    EXPECT_EQ(older.item("key")->countValue.number, 1.0f);
    EXPECT_TRUE(older.item("cup")->isPicked());

    // The binary form of the items; a save made for other pieces does not load.
    HoSaveStream bytes;
    bytes.beginWrite();
    ASSERT_TRUE(key->serializeBinary(bytes));
    IhoWorld other;
    HoSaveStream back;
    ASSERT_TRUE(back.beginRead(bytes.bytes()));
    ASSERT_TRUE(other.item("key")->serializeBinary(back));
    EXPECT_TRUE(other.item("key")->findPiece(lookupName("iho_key_01"))->isPicked);
    delete other.item("key")->pieces.takeAt(2);
    HoSaveStream again;
    ASSERT_TRUE(again.beginRead(bytes.bytes()));
    EXPECT_FALSE(other.item("key")->serializeBinary(again));
}

TEST(HoSceneIho, TheWholeSceneReadsBackItsBinarySave)
{
    IhoWorld played;
    played.item("key")->landPiece(played.room->findElement(lookupName("iho_key_02")));
    played.item("cup")->landPiece(played.room->findElement(lookupName("iho_cup")));
    played.item("pen")->shrinkAway();
    // Its script holds "$iho_key", the array of the key's pieces: the
    // stream needs the content to rebuild it.
    HoSaveStream bytes(played.content);
    bytes.beginWrite();
    ASSERT_TRUE(played.room->serializeBinary(bytes));

    IhoWorld fresh;
    HoSaveStream back(fresh.content);
    ASSERT_TRUE(back.beginRead(bytes.bytes()));
    // The scene's tag and name are read by the save that finds the scene.
    char tag = 0;
    const char* sceneName = nullptr;
    ASSERT_TRUE(back.serializeBytes(&tag, 1) && tag == 'S' && back.serializeText(sceneName));
    ASSERT_TRUE(fresh.room->serializeBinary(back));
    EXPECT_TRUE(fresh.item("key")->findPiece(lookupName("iho_key_02"))->isPicked);
    EXPECT_FALSE(fresh.item("key")->findPiece(lookupName("iho_key_01"))->isPicked);
    EXPECT_EQ(fresh.item("key")->countValue.number, 1.0f);
    EXPECT_TRUE(fresh.item("cup")->isPicked());
    EXPECT_TRUE(fresh.item("pen")->isUsed());
}

TEST(HoSceneIho, APieceFlightLandsInItsItemOnly)
{
    IhoWorld world;
    HoInventoryIhoItem* cup = world.item("cup");
    world.bar(25);
    ESceneElement* piece = world.room->findElement(lookupName("iho_cup"));
    world.content->startPickingAnimation(HoContent::kPickIntoBar, piece, cup, nullptr);
    EXPECT_TRUE(cup->findPiece(piece->name)->flying);
    for (int tick = 0; tick < 400 && !cup->isPicked(); ++tick)
        world.content->tick();
    EXPECT_TRUE(cup->isPicked());
    EXPECT_EQ(cup->countValue.number, 1.0f);
    EXPECT_TRUE(cup->findPiece(piece->name)->isPicked);
    EXPECT_FALSE(cup->findPiece(piece->name)->flying);
    EXPECT_EQ(cup->barSlot, -1) << "never in the inventory bar";
    // The flight aimed at the item's slot.
    EXPECT_NEAR(cup->homeCentreX(), cup->transform.absX.numberOr(0), 1e-3);
}

// The inventory bar announces what it holds: a piece flying into an
// interactive item leaves nothing for it, and when the scene is left (and,
// as a lazy scene, unloaded with its items) the next scene's bar announces
// nothing and keeps its place.
TEST(HoSceneIho, APieceFlightLeavesTheInventoryBarNothingToAnnounce)
{
    IhoWorld world("lazy_load=1\nsingle_scene=1\n",
                   "fun on_pick_inventory_item %place {\n  add ##announced 1\n}\n");
    HoContent& content = *world.content;
    HoScene* home = content.findScene("home");
    home->isGameplay = true;  // a location: entering it lets the other lazy scenes go
    auto enter = [&content](HoScene* scene) {
        content.gotoScene(scene, nullptr);
        // The switch waits for the fade-out.
        for (int tick = 0; tick < 1000 && content.mainScene() != scene; ++tick)
            content.tick();
        return content.mainScene() == scene;
    };
    content.tick();  // the start-up location comes first
    ASSERT_TRUE(enter(world.room));
    HoSceneIho* room = world.room;
    ESceneElement* piece = room->findElement(lookupName("iho_cup"));
    HoInventoryIhoItem* cup = world.item("cup");
    content.startPickingAnimation(HoContent::kPickIntoBar, piece, cup, nullptr);
    for (int tick = 0; tick < 400 && !cup->isPicked(); ++tick)
        content.tick();
    ASSERT_TRUE(cup->isPicked());

    content.setInventoryFirstVisible(2);
    ASSERT_TRUE(enter(home));
    content.tick();
    EXPECT_FALSE(room->loaded) << "a lazy scene of another location goes";
    EXPECT_EQ(SpecialSceneWorld::number(content.globalScene(), "##announced"), -1.0f) << "never announced";
    EXPECT_EQ(content.inventoryFirstVisible(), 2) << "no scroll back to the start";
}

// When the scene lets its items go (unloaded, or rebuilt at once by
// goto_clean), nothing keeps one: not the hand, the bar's scroll-to item, a
// flight into one, nor a value naming one (the hint item); the next ticks
// and a save of the scene holding the value read none of them.
TEST(HoSceneIho, ItemsLetGoOfByTheScenesRebuildOrUnloadAreKeptNowhere)
{
    const struct {
        const char* how;
        const char* settings;
        std::function<void(IhoWorld&)> letGo;
    } cases[] = {
        {"unload", "lazy_load=1\n", [](IhoWorld& world) { world.room->unload(); }},
        {"goto_clean", "",
         [](IhoWorld& world) { SpecialSceneWorld::run(world.content->findScene("home"), "goto_clean iho_room"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        IhoWorld world(c.settings);
        HoContent& content = *world.content;
        content.tick();  // the content starts: a lazy scene loads from then on
        world.room->load();  // a lazy scene's items come with its load
        ASSERT_EQ(world.room->items.count, 3);
        HoScene* home = content.findScene("home");
        SpecialSceneWorld::run(home, "set #hint_element_item 0");
        EValue* hint = home->script->getVariable("#hint_element_item")->value;
        HoInventoryIhoItem* cup = world.item("cup");
        HoInventoryIhoItem* key = world.item("key");
        hint->setInventoryItem(cup);
        content.setHandItem(cup);
        content.setInventoryScrollToItem(key);
        content.startPickingAnimation(HoContent::kPickIntoBar, world.room->findElement(lookupName("iho_key_01")), key,
                                      nullptr);
        ASSERT_EQ(content.pickingAnimations().size(), 1u);

        c.letGo(world);
        EXPECT_TRUE(hint->isNone());
        EXPECT_EQ(content.handItem(), nullptr);
        EXPECT_EQ(content.pickingAnimations()[0]->item, nullptr);
        for (int tick = 0; tick < 3; ++tick)
            content.tick();
        HoSaveStream stream;
        stream.beginWrite();
        EXPECT_TRUE(home->serializeBinary(stream));
    }
}

// A piece's element holds its item while loaded and gives the hold back as
// it unloads, however often it comes and goes (the item is its scene's, not
// one of the content's list).
TEST(HoSceneIho, APiecesElementGivesBackItsHoldOnTheItem)
{
    IhoWorld world;
    HoInventoryIhoItem* cup = world.item("cup");
    ASSERT_NE(cup, nullptr);
    ESceneElement* piece = world.room->findElement(lookupName("iho_cup"));
    ASSERT_NE(piece, nullptr);
    const int before = cup->resourceHolds();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        piece->loadResources();
        EXPECT_EQ(cup->resourceHolds(), before + 1);
        piece->unloadResources();
        EXPECT_EQ(cup->resourceHolds(), before);
    }
}

TEST(HoSceneIho, APointerOverAPickedItemGrowsItAndStirsItsSparks)
{
    buildSinCosTables();  // the hit test turns the pointer into the item's frame
    IhoWorld world;
    HoSceneIho& room = *world.room;
    world.bar(25);  // slid in
    HoInventoryIhoItem* cup = world.item("cup");
    HoInventoryIhoItem* key = world.item("key");
    cup->landPiece(room.findElement(lookupName("iho_cup")));
    ASSERT_TRUE(cup->isPicked());
    ASSERT_NE(cup->hoverParticle, nullptr) << "the iho_hover sparks";
    world.content->setActiveScene(&room);
    ASSERT_GT(cup->maxUpscale, 1.06f);

    HoPointerSlots& pointer = world.content->pointer();
    // The screen's margins lie left of and above the scene.
    pointer.x = cup->transform.absX.numberOr(0) + screenMetrics().offsetX;
    pointer.y = cup->transform.absY.numberOr(0) + screenMetrics().offsetY;
    for (int t = 1; t <= 2; ++t) {
        world.bar(1);
        EXPECT_NEAR(cup->upscale, 1.0f + 0.03f * t, 1e-4) << "tick " << t;
    }
    EXPECT_TRUE(cup->hovered);
    EXPECT_EQ(world.content->barHoverItem(), cup);
    EXPECT_NEAR(cup->hoverParticle->positionX, cup->transform.absX.numberOr(0), 1e-3);
    world.bar(100);
    EXPECT_NEAR(cup->upscale, cup->maxUpscale, 1e-4) << "no larger than its slot";

    // Away from it, it shrinks back; an item not yet picked never grows.
    pointer.x = pointer.y = -5000.0f;
    world.bar(1);
    EXPECT_FALSE(cup->hovered);
    EXPECT_NEAR(cup->upscale, cup->maxUpscale - 0.03f, 1e-4);
    EXPECT_EQ(key->upscale, 1.0f);
}

TEST(HoSceneIho, TheContentFitsAndLaysOutTheBarOfItsMainScene)
{
    IhoWorld world;
    HoSceneIho& room = *world.room;
    world.content->tick();  // the start-up location comes first
    world.content->setMainSceneField(&room);
    for (int tick = 0; tick < 25; ++tick)
        world.content->tick();
    EXPECT_EQ(room.tickCounter, 25);
    // The key's silhouette, 80 x 40, fills its slot's width less the margins.
    HoInventoryIhoItem* key = world.item("key");
    EXPECT_NEAR(key->boxWidth, room.slotWidth - 2 * room.slotMargin, 1e-3);
    EXPECT_NEAR(key->boxHeight, key->boxWidth / 2, 1e-3);
    EXPECT_NEAR(key->transform.absX.numberOr(0), room.barX + room.slotWidth * 1.5f, 1e-3);
}

// A scene without a bar background of its own takes the HUD's. When the HUD
// is rebuilt (`goto_clean hud`), the rebuilt HUD's background places the bar.
TEST(HoSceneIho, TheBarFollowsTheHudsBackgroundThroughARebuild)
{
    IhoWorld world("", "", "O _iho_inventory_background\nW 600\nH 100\n");
    HoScene* hud = world.content->hudScene();
    ASSERT_NE(hud, nullptr);
    auto place = [&](float x, float y, float w, float h) {
        ESceneElement* background = hud->findElement(lookupName("_iho_inventory_background"));
        ASSERT_NE(background, nullptr);
        background->transform.absX.setNumber(x);
        background->transform.absY.setNumber(y);
        background->transform.w.setNumber(w);
        background->transform.h.setNumber(h);
    };
    place(500, 700, 600, 100);
    world.bar(1);
    EXPECT_EQ(world.room->barX, 200.0f);
    EXPECT_EQ(world.room->barWidth, 600.0f);

    IhoWorld::run(world.room, "goto_clean hud");
    world.content->endFrame();
    place(800, 300, 400, 50);
    world.bar(1);
    EXPECT_TRUE(world.room->barBackground == hud->findElement(lookupName("_iho_inventory_background")));
    EXPECT_EQ(world.room->barX, 600.0f);
    EXPECT_EQ(world.room->barY, 275.0f);
    EXPECT_EQ(world.room->barWidth, 400.0f);
    EXPECT_EQ(world.room->slotHeight, 50.0f);
}

TEST(HoSceneIho, ItemsShowTheConfiguredPointerAsANumber)
{
    IhoWorld plain;
    EXPECT_EQ(plain.item("cup")->hoverPointer.numberOr(-1), 4.0f) << "the items' default";
    IhoWorld set("hud.inventory.item_aparatus.hover_pointer=9\n");
    ASSERT_TRUE(set.item("cup")->hoverPointer.isNumber());
    EXPECT_EQ(set.item("cup")->hoverPointer.number, 9.0f);
}

TEST(HoSceneIho, EveryItemNotUsedMarksItsTargetsPickedOrNot)
{
    IhoWorld world;
    ESceneElement* shelf = world.room->findElement(lookupName("iho_lamp"));
    ESceneElement* desk = world.room->findElement(lookupName("iho_key_01"));
    HoInventoryIhoItem* cup = world.item("cup");
    HoInventoryIhoItem* pen = world.item("pen");
    ASSERT_FALSE(cup->isPicked());
    cup->targets.add(shelf);
    pen->targets.add(desk);
    pen->usedValue.setNumber(1);
    shelf->useTarget = desk->useTarget = false;
    world.room->markItemTargets();
    EXPECT_TRUE(shelf->useTarget) << "the cup is still to be used";
    EXPECT_FALSE(desk->useTarget) << "the pen is used up";
}

// The scene is rebuilt without its zoom zone (as a child of a location that
// `goto_clean` rebuilds), or the zone alone is: the zone's pieces bind to the
// items of now, once each, and each item keeps one task per scene script,
// so every item can still be finished.
TEST(HoSceneIho, PiecesOfAZoomZoneBindOnceToTheItemsAfterARebuild)
{
    for (bool zoneAlone : {false, true}) {
        SCOPED_TRACE(zoneAlone ? "the zone rebuilt alone" : "the scene rebuilt without its zone");
        IhoWorld world;
        HoScriptContext* shelfScript = world.shelf->script;
        if (zoneAlone)
            SpecialSceneWorld::run(world.content->findScene("home"), "goto_clean iho_room_zz_shelf");
        else
            rebuildScenesFromFiles({world.room});
        HoInventoryIhoItem* key = world.item("key");
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->pieces.count, 3);
        EXPECT_EQ(key->totalCount(), 3);
        ESceneElement* shelfPiece = world.shelf->findElement(lookupName("iho_key_03"));
        ASSERT_NE(shelfPiece, nullptr);
        EXPECT_EQ(shelfPiece->inventory.getInventoryItem(), key);
        HoInventoryIhoItem::Piece* piece = key->findPiece(shelfPiece->name);
        ASSERT_NE(piece, nullptr);
        EXPECT_EQ(piece->element, shelfPiece);
        EXPECT_EQ(zoneAlone, world.shelf->script != shelfScript);
        EXPECT_NE(world.shelf->script->tasks.find(lookupName("iho_key")), nullptr);
    }
}

// A zoom zone's piece loaded under the scene holds its item; the scene set
// up again frees its items, and the piece lets go of the old one (its hold
// was kept as a pointer to the freed item) and is bound to the new one.
TEST(HoSceneIho, AZoomZonesPieceLetsGoOfTheItemsItsSceneMadeAgain)
{
    IhoWorld world;
    ESceneElement* shelfPiece = world.shelf->findElement(lookupName("iho_key_03"));
    ASSERT_NE(shelfPiece, nullptr);
    shelfPiece->loadResources();
    ASSERT_EQ(shelfPiece->heldItem, world.item("key"));
    rebuildScenesFromFiles({world.room});
    HoInventoryIhoItem* key = world.item("key");
    EXPECT_EQ(shelfPiece->heldItem, nullptr) << "the old item is kept nowhere";
    EXPECT_EQ(shelfPiece->inventory.getInventoryItem(), key);
    const int holds = key->resourceHolds();
    shelfPiece->unloadResources();
    EXPECT_EQ(key->resourceHolds(), holds) << "no hold it never took is given back";
    world.content->endFrame();
}

// A landed piece whose zone is rebuilt binds its new element, which rests in
// the bar as the landed one did: out of its scene, at the item's place; the
// bar draws it by its "picked_" companion.
TEST(HoSceneIho, ALandedPieceBoundAgainStaysInTheBar)
{
    IhoWorld world;
    HoInventoryIhoItem* key = world.item("key");
    ASSERT_NE(key, nullptr);
    key->landPiece(world.shelf->findElement(lookupName("iho_key_03")));
    SpecialSceneWorld::run(world.content->findScene("home"), "goto_clean iho_room_zz_shelf");

    ESceneElement* again = world.shelf->findElement(lookupName("iho_key_03"));
    ASSERT_NE(again, nullptr);
    HoInventoryIhoItem::Piece* piece = key->findPiece(again->name);
    ASSERT_NE(piece, nullptr);
    ASSERT_EQ(piece->element, again);
    EXPECT_TRUE(piece->isPicked);
    EXPECT_EQ(piece->picked, world.shelf->findElement(lookupName("picked_key_03")));
    EXPECT_FALSE(again->visible) << "the rebuilt zone does not show the landed piece again";
    EXPECT_EQ(again->transform.absX.numberOr(-1), key->transform.absX.numberOr(0));
}

// A piece flies into an item with a landing signal of the scene's own
// script when the scene unloads: the flight ends while that script is still
// there (its signal was read once freed, shown under AddressSanitizer).
TEST(HoSceneIho, AnUnloadEndsFlightsBeforeTheirSignalsScriptGoes)
{
    IhoWorld world("lazy_load=1\n");
    HoContent& content = *world.content;
    content.tick();
    world.room->load();
    HoInventoryIhoItem* cup = world.item("cup");
    ASSERT_NE(cup, nullptr);
    HoScriptSignal* landed = world.room->script->getSignal("landed");
    content.startPickingAnimation(HoContent::kPickIntoBar, world.room->findElement(lookupName("iho_cup")), cup,
                                  landed);
    world.room->unload();
    EXPECT_EQ(content.pickingAnimations()[0]->item, nullptr);
    for (int tick = 0; tick < 3; ++tick)
        content.tick();
}

// Taking a picked item from the bar runs the game's take hook inside the
// bar's walk; a hook that rebuilds the scene with `goto_clean` makes new
// items. The walk neither writes the old item nor goes on over the old
// list (both were freed under it, shown under AddressSanitizer); the old
// items wait in the limbo until the end of the frame.
TEST(HoSceneIho, ATakeHookThatRebuildsTheSceneLeavesTheBarsWalkNothingFreed)
{
    buildSinCosTables();  // the hit test turns the pointer into the item's frame
    IhoWorld world("", "fun on_take_inventory_item %item {\n add ##taken 1\n goto_clean iho_room\n}\n");
    HoContent& content = *world.content;
    world.bar(25);  // slid in
    HoInventoryIhoItem* cup = world.item("cup");
    cup->landPiece(world.room->findElement(lookupName("iho_cup")));
    ASSERT_TRUE(cup->isPicked());
    clickBarItem(content, world.room, cup);

    world.bar(1);
    EXPECT_EQ(SpecialSceneWorld::number(content.globalScene(), "##taken"), 1.0f);
    ASSERT_EQ(world.room->items.count, 3) << "the rebuilt scene's items";
    EXPECT_NE(world.item("cup"), cup);
    EXPECT_FALSE(world.item("cup")->isPicked());
    EXPECT_EQ(content.handItem(), nullptr);
    EXPECT_FALSE(content.retiredObjects().empty());
    content.endFrame();
    EXPECT_TRUE(content.retiredObjects().empty());
}

// The take hook runs with the silhouette in its own scene (the HUD's camera
// only hit-tests it): the hook may link it to another element of that scene.
TEST(HoSceneIho, TheTakeHookSeesTheSilhouetteInItsOwnScene)
{
    buildSinCosTables();  // the hit test turns the pointer into the item's frame
    IhoWorld world("", "fun on_take_inventory_item %item {\n set_parent iho_room::$sil_cup iho_room::$sil_key\n}\n",
                   "O inventory_background\n");
    HoContent& content = *world.content;
    ASSERT_NE(content.hudScene(), nullptr);
    world.bar(25);  // slid in
    HoInventoryIhoItem* cup = world.item("cup");
    cup->landPiece(world.room->findElement(lookupName("iho_cup")));
    clickBarItem(content, world.room, cup);

    world.bar(1);
    ASSERT_EQ(content.handItem(), cup);
    ESceneElement* silhouette = world.room->findElement(lookupName("sil_cup"));
    EXPECT_EQ(silhouette->scene, world.room);
    EXPECT_EQ(silhouette->parent, world.room->findElement(lookupName("sil_key"))) << world.allMessages();
}

// An item the scene let go of is known to the lifetime check as dead until
// the end of the frame: a holder that keeps it stops the run.
TEST(HoSceneIhoDeathTest, AReferenceKeptToAnItemOfARebuiltSceneStopsTheRun)
{
    if (!liveobjects::kChecked)
        GTEST_SKIP() << "the lifetime check is built in the sanitizer build";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            IhoWorld world;
            HoInventoryIhoItem* cup = world.item("cup");
            world.content->addHolderRow("a test holder", [cup](HoContent&, HoReferenceVisitor& visitor) {
                visitor.reference("its cup", HoRefKind::inventoryItem, cup, [] {});
            });
            world.content->endFrame();
            SpecialSceneWorld::run(world.content->findScene("home"), "goto_clean iho_room");
            world.content->endFrame();
        },
        "a test holder \\(its cup\\) keeps a reference to a dead inventory item");
}
