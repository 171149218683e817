// Picking flights and the inventory bar, drawn into a 128 x 128 window and
// read back: the arc and size of a flight, its landing, the journal fade,
// the flight back to the bar, the bar's items in their places and their
// counter, and the sparks of flights and hovered items. Runs under Xvfb.
#include "ContentDrawingTest.h"

#include "Core/HoConfiguration.h"
#include "Core/HoParticleSystem.h"
#include "Core/HoTexture.h"
#include "Gameplay/HoAparatusInventoryItem.h"
#include "Gameplay/HoInventoryIhoItem.h"
#include "Gameplay/HoInventoryItem.h"
#include "Gameplay/HoFigure.h"
#include "Gameplay/HoPickingAnimation.h"
#include "Gameplay/HoPlusInventoryItem.h"
#include "Kit/KInput.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoParticleSystemInstance.h"
#include "Script/Commands/HoNavigationRoutines.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptFunction.h"
#include "Script/HoScriptSignal.h"
#include "Support/FontFixtures.h"
#include "Support/MessageCatcher.h"
#include "Support/SceneScriptRun.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Small bar places (26 x 26 boxes 30 apart) under a band along the bottom:
// slot 0's box is 2..28 x 110..136, its centre (15, 123).
constexpr const char* kSettings = "hud.inventory.w=30\nhud.inventory.h=30\nhud.inventory.dx=30\n"
                                  "hud.inventory.bound1=2\nhud.inventory.bound2=2\n";

// A red and a white 4 x 4 picture, "red.png" and "white.png" in folder.
void writeRedAndWhite(const std::string& folder)
{
    pictures::writeSolidPng(folder + "/red.png", 4, 4, pictures::kRed);
    pictures::writeSolidPng(folder + "/white.png", 4, 4, pictures::kWhite);
}

class HoContentPicking : public ContentDrawingTest {
protected:
    // moreSettings: lines of "data/game.cfg" after the bar's.
    explicit HoContentPicking(const std::string& moreSettings = "")
        : ContentDrawingTest((kSettings + moreSettings).c_str())
    {
    }

    void SetUp() override
    {
        ContentDrawingTest::SetUp();
        world.addGlobal("");
        std::string shell = world.path("scenes/room/shell.png");
        pictures::writeSolidPng(shell, 4, 4, pictures::kBlue);
        room = world.add("room", true);
        world.files(room, pictureElement("shell", shell, 113, 123, 26, 26),
                    "fun do_pick { pick $shell }\nfun do_untake { untake 1 }\nfun do_use %it { use %it }\n");
        room->lazy = true;
        room->load();
        room->loadResources();
        world.content.setMainScene(room);
        world.content.setTransitionProgress(1.0f);
        hud = world.add("hud", true);
        // The apparatus layers: a red square behind an item, a small white
        // one in front.
        writeRedAndWhite("data/main/hud");
        world.files(hud,
                    "O inventory_background\nW 128\nH 20\nX 1\nK 0 64\nY 1\nK 0 118\n"
                    "O aparatus_back\nI data/main/hud/red.png\nW 30\nH 30\n"
                    "O aparatus_front\nI data/main/hud/white.png\nW 6\nH 6\n"
                    "C inventory_aparatus_back\nc aparatus_back\nC inventory_aparatus_front\nc aparatus_front\n",
                    "");
        hud->load();
        hud->loadResources();
        hud->findElement("inventory_background")->visible = true;
        hud->tick();
        world.content.bindScriptGlobals();
        shellElement = room->findElement("shell");

        pictures::writeSolidPng("data/main/data/interface/inventory/shell.png", 4, 4, pictures::kGreen);
        item = new HoInventoryItem("shell", &world.content);
        world.content.items().add(item);
        item->resolveImages();
    }
    void TearDown() override
    {
        room->unloadResources();
        hud->unloadResources();
        ContentDrawingTest::TearDown();
    }

    // A scene of these records, loaded (without its pictures).
    HoScene* loadScene(const char* name, const std::string& records)
    {
        HoScene* scene = world.add(name, true);
        world.files(scene, records, "");
        scene->load();
        return scene;
    }

    void drawFlights()
    {
        window->setWorldView(0, 0, 0, 1, true);
        world.content.renderPickingAnimations();
    }
    void ticks(int count)
    {
        for (int i = 0; i < count; ++i)
            world.content.tick();
    }
    // Enough ticks for items to fade into the bar, then the frame drawn.
    void tickAndRender()
    {
        ticks(60);
        renderContent();
    }
    // The pointer moved to (x, y) and seen by one tick.
    void movePointer(int x, int y)
    {
        KInput::injectMouseMove(x, y);
        world.engine()->input().poll();
        world.content.tick();
    }
    const HoPickingAnimation* flight() const
    {
        return world.content.pickingAnimations().empty() ? nullptr : world.content.pickingAnimations().front().get();
    }
    // A particles scene whose emitters of the flights and the bar all run
    // the given definition.
    void addParticles(const char* definitionText)
    {
        HoScene* particles = world.add("particles", true);
        world.files(particles,
                    "O object_found\nO object_found2\nO object_found3\nO object_found4\nO object_pick_click\n"
                    "O inventory_hover\n",
                    "");
        particles->lazy = true;  // loads on demand, as the content's start-up would have read it
        particles->load();
        sparks.reset();
        sparks.parse(definitionText, nullptr, "test");
        for (ESceneElement* emitter : particles->elements())
            emitter->particleSystem = &sparks;
    }
    // The items' pictures in the bar, faded in, drawn with the flights.
    void renderBar()
    {
        world.content.setInventoryBarState(2);
        for (HoInventoryItem* barItem : world.content.barItems())
            barItem->alpha = 1.0f;
        for (int i = 0; i < 60; ++i)
            world.content.updateInventoryScroll();
        window->setWorldView(0, 0, 0, 1, true);
        world.content.renderInventoryBar();
        HoTextureBatch::flush();
    }

    HoScene* room = nullptr;
    HoScene* hud = nullptr;
    ESceneElement* shellElement = nullptr;
    HoInventoryItem* item = nullptr;
    HoParticleSystem sparks;
};

} // namespace

TEST_F(HoContentPicking, AFlightArcsToTheBarTwiceItsSizeAtTheMiddleAndLands)
{
    HoScriptSignal* landed = room->script->getSignal("landed");
    world.content.startPickingAnimation(HoContent::kPickIntoBar, shellElement, item, landed);
    ASSERT_NE(flight(), nullptr);
    EXPECT_EQ(flight()->duration, 150);
    EXPECT_EQ(item->barSlot, 0) << "the bar keeps its place from the start";
    EXPECT_FALSE(item->isPicked());

    ticks(75);
    drawFlights();
    // Half way: centre (64, 123 - 100), 52 units square.
    EXPECT_TRUE(colourNear(pixel(64, 23), kBlue)) << pixel(64, 23);
    EXPECT_TRUE(colourNear(pixel(64 + 24, 23 + 22), kBlue)) << pixel(88, 45);
    EXPECT_TRUE(colourNear(pixel(64 + 30, 23), kBlack)) << pixel(94, 23);
    EXPECT_TRUE(colourNear(pixel(64, 60), kBlack)) << pixel(64, 60) << " the arc is 100 units high";
    EXPECT_TRUE(world.content.inventoryKeepShownTimer() == 0);

    ticks(75);
    EXPECT_TRUE(item->isPicked()) << "landed: the item took its piece";
    EXPECT_EQ(item->countValue.number, 1.0f);
    EXPECT_TRUE(landed->fireNext);
    EXPECT_EQ(flight()->phase, 2) << "then the highlight";
    EXPECT_EQ(item->flights, 0);
    ticks(79);
    EXPECT_EQ(world.content.pickingAnimations().size(), 0u) << "ended, no particle to wait for";
    EXPECT_EQ(world.content.inventoryKeepShownTimer(), 200 - 0);
}

TEST_F(HoContentPicking, AFlightFromAnElementTurnedBeyondAnyNumberFliesUpright)
{
    // Any mode but 0 and 1 keeps the element's turn for the flight.
    world.engine()->gameConfig()->add("inventory.pickup.scale.allowed")->set("2");
    shellElement->transform.absAngle.setNumber(1e30f);
    world.content.startPickingAnimation(HoContent::kPickIntoBar, shellElement, item, nullptr);
    ASSERT_NE(flight(), nullptr);
    ticks(75);
    drawFlights();
    EXPECT_TRUE(colourNear(pixel(64, 23), kBlue)) << pixel(64, 23);
    EXPECT_TRUE(colourNear(pixel(64 + 24, 23 + 22), kBlue)) << pixel(88, 45);
}

TEST_F(HoContentPicking, AUsedItemEndsAtOnceAndStillRaisesItsSignal)
{
    item->usedValue.setNumber(1);
    HoScriptSignal* landed = room->script->getSignal("landed");
    world.content.startPickingAnimation(HoContent::kPickIntoBar, shellElement, item, landed);
    EXPECT_TRUE(landed->fireNext);
    EXPECT_FALSE(item->isPicked()) << "a used item takes nothing";
    ASSERT_NE(flight(), nullptr);
    EXPECT_EQ(flight()->kind, 0);
}

TEST_F(HoContentPicking, APieceSuffixGivesThePieceNumber)
{
    struct Case {
        const char* element;
        int piece;
    } cases[] = {{"shell_03", 3}, {"shell", 0}, {"_03", 0}, {"shell_3", 0}, {"shell_12", 12}};
    for (const Case& c : cases)
        EXPECT_EQ(HoInventoryItem::pieceNumberOf(c.element), c.piece) << c.element;

    item->complex = true;
    item->totalCountValue.setNumber(3);
    item->maxCountValue.setNumber(3);
    shellElement->name = internName("shell_03");
    world.content.startPickingAnimation(HoContent::kPickIntoBar, shellElement, item, nullptr);
    ticks(150);
    EXPECT_TRUE(item->piecePicked[2]);
    EXPECT_FALSE(item->piecePicked[0]);
}

TEST_F(HoContentPicking, AJournalFlightFadesInItsLastPartAndEndsWithoutHighlight)
{
    world.content.startPickingAnimation(HoContent::kPickIntoJournal, shellElement, nullptr, nullptr);
    ASSERT_NE(flight(), nullptr);
    EXPECT_EQ(flight()->target.x, 60.0f);
    EXPECT_EQ(flight()->target.y, 673.0f);
    struct Case {
        int tick;
        int blue;  // at the flight's centre
    } cases[] = {{75, 255}, {135, 255}, {142, 136}};
    int done = 0;
    for (const Case& c : cases) {
        ticks(c.tick - done);
        done = c.tick;
        float t = c.tick / 150.0f;
        int x = static_cast<int>(113 + (60 - 113) * t);
        int y = static_cast<int>(123 + (673 - 123) * t - 400 * (t - t * t));
        drawFlights();
        if (y >= 0 && y < 128) {
            EXPECT_NEAR(pixel(x, y).b, c.blue, 4) << "tick " << c.tick;
        }
    }
    ticks(150 - done);
    EXPECT_EQ(world.content.pickingAnimations().size(), 0u) << "no landing highlight";
    EXPECT_FALSE(item->isPicked());
}

TEST_F(HoContentPicking, AFlightBackWithAnEmptyHandFliesTheItemsOwnPicture)
{
    item->take(1, 0);
    world.content.updateActiveScene();
    ASSERT_EQ(world.content.handItem(), nullptr);
    movePointer(100, 40);
    world.content.startPickingAnimation(HoContent::kPickBackToBar, nullptr, item, nullptr);
    ASSERT_NE(flight(), nullptr);
    EXPECT_EQ(flight()->phase, 1);
    drawFlights();
    EXPECT_TRUE(colourNear(pixel(100, 40), kGreen)) << pixel(100, 40) << " the item's own picture, at the pointer";

    // Without any picture the flight ends at once and releases nothing.
    auto* bare = new HoInventoryItem("bare", &world.content);
    world.content.items().add(bare);
    world.content.startPickingAnimation(HoContent::kPickBackToBar, nullptr, bare, nullptr);
    EXPECT_EQ(world.content.pickingAnimations().back()->kind, 0);
    EXPECT_EQ(bare->flights, 0);
}

TEST_F(HoContentPicking, TheBarDrawsItsItemsInTheirPlaces)
{
    std::string lampPicture = "data/main/data/interface/inventory/lamp.png";
    pictures::writeSolidPng(lampPicture, 4, 4, pictures::kRed);
    auto* lamp = new HoInventoryItem("lamp", &world.content);
    world.content.items().add(lamp);
    lamp->resolveImages();
    item->take(1, 0);
    lamp->take(1, 0);
    world.content.setInventoryBarState(2);
    ticks(60);  // the items fade in

    renderContent();
    EXPECT_TRUE(colourNear(pixel(15, 123), kGreen)) << pixel(15, 123) << " slot 0";
    EXPECT_TRUE(colourNear(pixel(45, 123), kRed)) << pixel(45, 123) << " slot 1";
    EXPECT_TRUE(colourNear(pixel(75, 123), kBlack)) << pixel(75, 123) << " no slot 2";

    // The item in hand is left out of the bar.
    world.content.setHandItem(lamp);
    renderContent();
    EXPECT_TRUE(colourNear(pixel(45, 123), kBlack)) << pixel(45, 123);
}

TEST_F(HoContentPicking, AGroupItemDrawsItsGroupAndEachPieceGroupOncePicked)
{
    MessageCatcher catcher;
    writeRedAndWhite("data/main/inv");
    HoScene* inventory = loadScene("inventory_scene",
                                   "O rope_root\nI data/main/inv/red.png\nW 20\nH 20\n"
                                   "O rope_root_01\nI data/main/inv/white.png\nW 20\nH 20\nZ -1\n"
                                   "O lamp_glass\nI data/main/inv/red.png\nW 20\nH 20\n"
                                   "O key_root\nW 20\nH 20\nO key_loose\nW 20\nH 20\n"
                                   "C rope\nc rope_root\nC rope_01\nc rope_root_01\nC lamp\nc lamp_glass\n"
                                   "C key\nc key_root\nc key_loose\n");
    for (const char* name : {"rope_root", "rope_root_01", "lamp_glass"})
        inventory->findElement(name)->visible = true;

    auto* rope = new HoGroupInventoryItem("rope", &world.content);
    rope->complex = true;
    rope->totalCountValue.setNumber(2);
    rope->maxCountValue.setNumber(2);
    auto* lamp = new HoGroupInventoryItem("lamp", &world.content);
    auto* key = new HoGroupInventoryItem("key", &world.content);
    for (HoGroupInventoryItem* item : {rope, lamp, key}) {
        world.content.items().add(item);
        item->resolveImages();
    }
    EXPECT_EQ(rope->groups.count, 2) << "the main group and the one piece group there is";
    EXPECT_TRUE(rope->complex);
    EXPECT_EQ(lamp->groups.count, 0);
    EXPECT_TRUE(catcher.hasMessage({"ERROR: Inventory group item lamp: Missing element lamp_root in group lamp"}))
        << catcher.allMessages();
    EXPECT_EQ(key->groups.count, 0);
    EXPECT_TRUE(catcher.hasMessage({"ERROR: Inventory group item key: Element key_loose mora biti linkovan za root "
                                    "element u grupi ili neki drugi plen koji je linkovan za root"}))
        << catcher.allMessages();

    rope->take(1, 0);
    lamp->take(1, 0);
    world.content.setInventoryBarState(2);
    tickAndRender();
    EXPECT_TRUE(colourNear(pixel(15, 123), kRed)) << pixel(15, 123) << " the main group, scaled to the box";
    EXPECT_TRUE(colourNear(pixel(26, 112), kRed)) << pixel(26, 112);
    EXPECT_TRUE(colourNear(pixel(45, 123), kBlack)) << pixel(45, 123) << " a group item without its root";

    rope->take(1, 1);
    tickAndRender();
    EXPECT_TRUE(colourNear(pixel(15, 123), kWhite)) << pixel(15, 123) << " the picked piece's group over it";
}

TEST_F(HoContentPicking, AGroupItemWithoutItsMainGroupDrawsEachPieceFromItsOwnGroup)
{
    writeRedAndWhite("data/main/inv");
    HoScene* inventory = loadScene("inventory_scene",
                                   "O net_root_01\nI data/main/inv/white.png\nW 20\nH 20\n"
                                   "O net_root_02\nI data/main/inv/red.png\nW 20\nH 20\n"
                                   "C net_01\nc net_root_01\nC net_02\nc net_root_02\n");
    for (const char* name : {"net_root_01", "net_root_02"})
        inventory->findElement(name)->visible = true;
    auto* net = new HoGroupInventoryItem("net", &world.content);
    net->complex = true;
    net->totalCountValue.setNumber(3);
    net->maxCountValue.setNumber(3);
    world.content.items().add(net);
    net->resolveImages();
    ASSERT_EQ(net->groups.count, 2) << "two piece groups, no main group";

    world.content.setInventoryBarState(2);
    net->take(1, 0);
    tickAndRender();
    EXPECT_TRUE(colourNear(pixel(15, 123), kBlack)) << pixel(15, 123) << " no piece picked, nothing to draw";
    net->take(1, 2);
    tickAndRender();
    EXPECT_TRUE(colourNear(pixel(15, 123), kRed)) << pixel(15, 123) << " piece 2 from the group net_02";
}

// The inventory scene made anew after the items were: rebuilt by
// `goto_clean`, and (in this world, whose scenes load on demand) unloaded and
// loaded again. Each time a group item binds the new groups, holds their
// pictures and draws them.
TEST_F(HoContentPicking, AGroupItemBindsTheGroupsOfAnInventorySceneMadeAnew)
{
    writeRedAndWhite("data/main/inv");
    HoScene* inventory = world.add("inventory_scene", true);
    world.files(inventory, "O rope_root\nI data/main/inv/red.png\nW 20\nH 20\nC rope\nc rope_root\n",
                "init { show $rope_root }\n");
    inventory->load();
    auto* rope = new HoGroupInventoryItem("rope", &world.content);
    world.content.items().add(rope);
    rope->resolveImages();
    rope->take(1, 0);
    world.content.setInventoryBarState(2);

    const std::pair<const char*, std::function<void()>> steps[] = {
        {"as bound at the start", [] {}},
        {"rebuilt by goto_clean", [&] { rebuildScenesFromFiles({inventory}); }},
        {"unloaded and loaded again", [&] {
             inventory->unload();
             inventory->load();
         }},
    };
    for (const auto& [what, step] : steps) {
        SCOPED_TRACE(what);
        step();
        ASSERT_EQ(rope->groups.count, 1);
        EXPECT_EQ(rope->groups.items[0], inventory->findGroup(lookupName("rope")));
        tickAndRender();
        EXPECT_TRUE(colourNear(pixel(15, 123), kRed)) << pixel(15, 123);
    }
}

// With single_scene, a scene change unloads every lazy scene outside the
// new room's tree, and nothing enters the inventory scene to load it again:
// made as the registry makes it (here outside the common folder, where
// lazy_load would make a scene lazy), it is not lazy, and a group item still
// draws its group after the change.
class HoContentPickingOneScene : public HoContentPicking {
protected:
    HoContentPickingOneScene() : HoContentPicking("lazy_load=1\nsingle_scene=1\n") {}
};

TEST_F(HoContentPickingOneScene, AGroupItemStillDrawsAfterTheRoomChanges)
{
    ASSERT_TRUE(world.content.lazyLoad());
    ASSERT_TRUE(world.content.singleScene());
    writeRedAndWhite("data/main/inv");
    HoScene* inventory =
        world.content.createScene(world.path("scenes/inventory_scene").c_str(), nullptr, "inventory_scene", false);
    ASSERT_NE(inventory, nullptr);
    world.content.keepSystemScenes();
    world.files(inventory, "O rope_root\nI data/main/inv/red.png\nW 20\nH 20\nC rope\nc rope_root\n",
                "init { show $rope_root }\n");
    ASSERT_FALSE(inventory->lazy);
    // Loaded as the start-up loads the scenes that are not lazy (every other
    // scene of this world is).
    world.content.initScenesWithProgress();
    world.content.runScriptInit();
    hud->lazy = false;  // a system scene
    auto* rope = new HoGroupInventoryItem("rope", &world.content);
    world.content.items().add(rope);
    rope->resolveImages();
    ASSERT_EQ(rope->groups.count, 1);
    rope->take(1, 0);
    world.content.setInventoryBarState(2);

    HoScene* hall = world.add("hall", true);
    world.files(hall, "", "");
    hall->isGameplay = true;  // a location: entering it manages the lazy scenes
    world.content.gotoScene(hall, nullptr);
    world.content.setTransitionState(HoContent::kTransitionSwitch);
    world.content.switchToPendingScene();
    ASSERT_EQ(world.content.mainScene(), hall);
    ASSERT_FALSE(room->loaded) << "single_scene unloads the room left";
    ASSERT_EQ(rope->groups.count, 1);
    tickAndRender();
    EXPECT_TRUE(colourNear(pixel(15, 123), kRed)) << pixel(15, 123);
}

TEST_F(HoContentPicking, AnApparatusItemIsDrawnBetweenTheHudLayers)
{
    pictures::writeSolidPng("data/main/data/interface/inventory/crank.png", 4, 4, pictures::kGreen);
    auto* crank = new HoAparatusInventoryItem("crank", &world.content);
    world.content.items().add(crank);
    crank->resolveImages();
    crank->take(1, 0);
    world.content.setInventoryBarState(2);
    ticks(60);
    renderContent();
    EXPECT_TRUE(colourNear(pixel(15, 123), kWhite)) << pixel(15, 123) << " the front layer";
    EXPECT_TRUE(colourNear(pixel(24, 123), kGreen)) << pixel(24, 123) << " the item";
    EXPECT_TRUE(colourNear(pixel(29, 123), kRed)) << pixel(29, 123) << " the back layer around it";
}

// The frame scenes hold pieces at twice the box size: a root of 52 against
// the 26 box of slot 0 (centre (15, 123)) halves them.
TEST_F(HoContentPicking, TheFrameScenesBackAndCountPiecesDrawAroundTheItem)
{
    writeRedAndWhite("data/main/frame");
    // The back (60, drawn 30 wide) lies behind the item's 26 box; the count
    // piece (8, drawn 4) keeps its offset from the root, 11 right and 9 up.
    loadScene("inventory_frame",
              "O ROOT\nW 52\nH 52\nX 1\nK 0 500\nY 1\nK 0 500\n"
              "O frame_back\nI data/main/frame/red.png\nW 60\nH 60\nX 1\nK 0 500\nY 1\nK 0 500\n"
              "O frame_count\nI data/main/frame/white.png\nW 8\nH 8\nX 1\nK 0 511\nY 1\nK 0 491\n"
              "C back\nc frame_back\nC count\nc frame_count\n");
    item->totalCountValue.setNumber(2);
    item->maxCountValue.setNumber(2);
    item->take(1, 0);
    world.content.setInventoryBarState(2);
    ticks(60);
    ASSERT_NE(item->backFigure, nullptr);
    ASSERT_NE(item->countFigure, nullptr);
    ASSERT_EQ(item->backFigure->children.count, 1);
    EXPECT_FLOAT_EQ(item->backFigure->children.items[0]->displayedWidth(), 30.0f);
    EXPECT_FLOAT_EQ(item->countFigure->children.items[0]->x - item->countFigure->x, 11.0f);

    renderContent();
    EXPECT_TRUE(colourNear(pixel(15, 123), kGreen)) << pixel(15, 123) << " the item over the back";
    EXPECT_TRUE(colourNear(pixel(29, 123), kRed)) << pixel(29, 123) << " the back around the box";
    EXPECT_TRUE(colourNear(pixel(3, 126), kGreen)) << pixel(3, 126);
    // The count piece at (25 + 11, 113 - 9), 4 wide.
    EXPECT_TRUE(colourNear(pixel(36, 104), kWhite)) << pixel(36, 104) << " the count piece";

    // A one-piece item shows no count piece.
    item->totalCountValue.setNumber(1);
    renderContent();
    EXPECT_TRUE(colourNear(pixel(36, 104), kBlack)) << pixel(36, 104);

    // Used: the figures go with the item's hold on the frame.
    item->use();
    EXPECT_EQ(item->backFigure, nullptr);
    EXPECT_EQ(item->countFigure, nullptr);
}

// Items hold the frame scene by loading its resources, and give that back at
// their release. A `goto_clean` of the frame scene takes the loads items
// took on its old elements with them: an item loaded before it gives back
// nothing of the new elements' loads (nor clears the scene's held mark), and
// the item that took its frame since keeps it.
TEST_F(HoContentPicking, AnItemLoadedBeforeTheFrameSceneWasRebuiltGivesBackNothingOfTheNewOne)
{
    writeRedAndWhite("data/main/frame");
    HoScene* frame = loadScene("inventory_frame", "O ROOT\nW 52\nH 52\nX 1\nK 0 500\nY 1\nK 0 500\n"
                                                  "O frame_back\nI data/main/frame/red.png\nW 60\nH 60\nX 1\nK 0 "
                                                  "500\nY 1\nK 0 500\nC back\nc frame_back\n");
    auto* lamp = new HoInventoryItem("lamp", &world.content);
    auto* rope = new HoInventoryItem("rope", &world.content);
    world.content.setInventoryBarState(2);
    for (HoInventoryItem* early : {lamp, rope}) {
        world.content.items().add(early);
        early->resolveImages();
        early->take(1, 0);
    }
    ticks(2);
    ASSERT_TRUE(lamp->loaded && rope->loaded);

    rebuildScenesFromFiles({frame});
    ESceneElement* back = frame->findElement(lookupName("frame_back"));
    ASSERT_NE(back, nullptr);
    ASSERT_TRUE(frame->resourcesHeld);
    const int rebuilt = back->resourceLoads;
    lamp->use();
    EXPECT_EQ(back->resourceLoads, rebuilt);
    EXPECT_TRUE(frame->resourcesHeld);

    item->take(1, 0);
    ticks(2);
    ASSERT_NE(item->backFigure, nullptr);
    // The rope loaded the rebuilt frame again: it gives back its own load,
    // and the shell's stays.
    const int taken = back->resourceLoads;
    rope->use();
    EXPECT_LT(back->resourceLoads, taken) << "the rope's own load";
    EXPECT_GT(back->resourceLoads, 0) << "the shell's frame stays held as it took it";
    tickAndRender();
    EXPECT_TRUE(colourNear(pixel(29, 123), kRed)) << pixel(29, 123) << " the shell's frame";
}

// The same for the plus items' template: the last plus item to go unloads
// the template scene only for a load it took on the template as it is.
TEST_F(HoContentPicking, APlusItemLoadedBeforeTheTemplateWasRebuiltGivesBackNothingOfTheNewOne)
{
    writeRedAndWhite("data/main/plus");
    HoScene* plusTemplate = loadScene("inventory_plus", "O ROOT\nW 26\nH 26\n"
                                                        "O plus_back\nI data/main/plus/red.png\nW 30\nH 30\n"
                                                        "C back\nc plus_back\n");
    std::vector<HoPlusInventoryItem*> boxes;
    for (const char* name : {"box", "case", "chest"}) {
        loadScene(name, "");
        auto* box = new HoPlusInventoryItem(&world.content, name);
        world.content.items().add(box);
        box->resolveImages();
        boxes.push_back(box);
    }
    world.content.setInventoryBarState(2);
    boxes[0]->take(1, 0);
    boxes[1]->take(1, 0);
    ticks(2);
    ASSERT_TRUE(boxes[0]->loaded && boxes[1]->loaded);

    rebuildScenesFromFiles({plusTemplate});
    ESceneElement* back = plusTemplate->findElement(lookupName("plus_back"));
    ASSERT_NE(back, nullptr);
    ASSERT_TRUE(plusTemplate->resourcesHeld);
    boxes[0]->untake();
    boxes[2]->take(1, 0);
    ticks(2);
    ASSERT_TRUE(boxes[2]->loaded);
    // The case loaded the rebuilt template again: it gives back its own
    // load, and the chest's stays.
    const int taken = back->resourceLoads;
    boxes[1]->untake();
    EXPECT_LT(back->resourceLoads, taken) << "the case's own load";
    EXPECT_GT(back->resourceLoads, 0) << "the chest's template stays held as it took it";
    tickAndRender();
    EXPECT_TRUE(colourNear(pixel(29, 123), kRed)) << pixel(29, 123) << " the chest's back";
}

// A shown item whose frame (plain) or template (plus) scene is rebuilt by
// `goto_clean` draws it again from the rebuilt scene, on a load of its own
// that it gives back when used.
TEST_F(HoContentPicking, AShownItemDrawsItsFrameOrTemplateAgainAfterItsSceneIsRebuilt)
{
    writeRedAndWhite("data/main/frame");
    pictures::writeSolidPng("data/main/data/interface/inventory/box.png", 4, 4, pictures::kGreen);
    struct Case {
        const char* scene;
        const char* records;
        bool plus;
    } cases[] = {
        {"inventory_frame",
         "O ROOT\nW 52\nH 52\nX 1\nK 0 500\nY 1\nK 0 500\n"
         "O frame_back\nI data/main/frame/red.png\nW 60\nH 60\nX 1\nK 0 500\nY 1\nK 0 500\n"
         "C back\nc frame_back\n",
         false},
        {"inventory_plus", "O ROOT\nW 26\nH 26\nO frame_back\nI data/main/frame/red.png\nW 30\nH 30\n"
                           "C back\nc frame_back\n",
         true},
    };
    world.content.setInventoryBarState(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        HoScene* frame = loadScene(c.scene, c.records);
        HoInventoryItem* shown = item;
        if (c.plus) {
            loadScene("box", "");
            shown = new HoPlusInventoryItem(&world.content, "box");
            world.content.items().add(shown);
            shown->resolveImages();
        }
        shown->take(1, 0);
        tickAndRender();
        ASSERT_TRUE(colourNear(pixel(29, 123), kRed)) << pixel(29, 123) << " the back around slot 0";

        rebuildScenesFromFiles({frame});
        ESceneElement* back = frame->findElement(lookupName("frame_back"));
        ASSERT_NE(back, nullptr);
        const int rebuilt = back->resourceLoads;
        tickAndRender();
        EXPECT_TRUE(colourNear(pixel(29, 123), kRed)) << pixel(29, 123) << " the rebuilt back";
        EXPECT_GT(back->resourceLoads, rebuilt) << "loads of the item's own";
        shown->use();
        EXPECT_EQ(back->resourceLoads, rebuilt) << "given back";
        ticks(1);
    }
}

TEST_F(HoContentPicking, APlusItemDrawsBetweenItsTemplatesBackAndFront)
{
    writeRedAndWhite("data/main/plus");
    pictures::writeSolidPng("data/main/plus/blue.png", 4, 4, pictures::kBlue);
    pictures::writeSolidPng("data/main/data/interface/inventory/box.png", 4, 4, pictures::kGreen);
    // Root 26: the pieces keep their size. Back 30 behind, fronts 6 over.
    loadScene("inventory_plus",
              "O ROOT\nW 26\nH 26\n"
              "O plus_back\nI data/main/plus/red.png\nW 30\nH 30\n"
              "O plus_on\nI data/main/plus/white.png\nW 6\nH 6\n"
              "O plus_off\nI data/main/plus/blue.png\nW 6\nH 6\n"
              "C back\nc plus_back\nC front_active\nc plus_on\nC front_inactive\nc plus_off\n");
    loadScene("box", "");
    auto* box = new HoPlusInventoryItem(&world.content, "box");
    world.content.items().add(box);
    box->resolveImages();
    item->take(1, 0);
    box->take(1, 0);
    world.content.setInventoryBarState(2);
    tickAndRender();
    ASSERT_TRUE(box->loaded);
    // Slot 1: box 32..58, centre (45, 123).
    EXPECT_TRUE(colourNear(pixel(45, 123), kBlue)) << pixel(45, 123) << " the inactive front";
    EXPECT_TRUE(colourNear(pixel(52, 123), kGreen)) << pixel(52, 123) << " the picture";
    EXPECT_TRUE(colourNear(pixel(59, 123), kRed)) << pixel(59, 123) << " the back";

    box->markActive.setNumber(1);
    tickAndRender();
    EXPECT_TRUE(colourNear(pixel(45, 123), kWhite)) << pixel(45, 123) << " the active front";

    box->disableTemplate.setNumber(1);
    tickAndRender();
    EXPECT_TRUE(colourNear(pixel(45, 123), kGreen)) << pixel(45, 123) << " only the picture";
    EXPECT_TRUE(colourNear(pixel(59, 123), kBlack)) << pixel(59, 123);
}

TEST_F(HoContentPicking, TheInventoryCommandsActOnTheBar)
{
    shellElement->inventory.setInventoryItem(item);
    auto call = [&](const char* function, HoInventoryItem* argument = nullptr) {
        HoScriptFunction* body = room->script->functions.find(internName(function));
        ASSERT_NE(body, nullptr) << function;
        EValue value;
        value.setInventoryItem(argument);
        if (argument != nullptr)
            body->callWithArgument(&value);
        else
            body->call(true, nullptr);
    };
    call("do_pick");
    ASSERT_NE(flight(), nullptr);
    EXPECT_EQ(flight()->kind, HoContent::kPickIntoBar);
    EXPECT_FALSE(shellElement->visible);
    ticks(150);
    EXPECT_TRUE(item->isPicked());
    EXPECT_EQ(world.content.barItems().count, 1);

    // Taken into the hand and given back: it flies from the pointer.
    ticks(100);
    world.content.setHandItem(item);
    call("do_untake");
    EXPECT_EQ(world.content.handItem(), nullptr);
    ASSERT_NE(flight(), nullptr);
    EXPECT_EQ(flight()->kind, HoContent::kPickBackToBar);
    EXPECT_EQ(item->barSlot, 0) << "still in the bar";

    call("do_use", item);
    EXPECT_TRUE(item->isUsed());
    EXPECT_EQ(world.content.barItems().count, 0);
    EXPECT_FALSE(item->loaded);
}

// A flight starts where the picked element is seen: with the room's camera
// moved, zoomed or turned, at the centre of the blue square drawn on the
// screen, not at the element's place in the scene.
TEST_F(HoContentPicking, AFlightStartsWhereTheMovedCameraShowsTheElement)
{
    struct Case {
        float x, y, scale, angle;  // "#CAMERA_X", "#CAMERA_Y", "#CAMERA_SCALE", the CAMERA element's angle
    } cases[] = {{0, 20, 1, 0}, {40, 40, 1, 0}, {10, 30, 1, 0}, {100, 110, 2, 0}, {40, 40, 1, 90}};
    ESceneElement* camera = room->camera != nullptr ? room->camera->cameraElement : nullptr;
    ASSERT_NE(camera, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << " x" << c.scale << " " << c.angle << " deg");
        room->script->getVariable("#CAMERA_X")->value->setNumber(c.x);
        room->script->getVariable("#CAMERA_Y")->value->setNumber(c.y);
        room->script->getVariable("#CAMERA_SCALE")->value->setNumber(c.scale);
        camera->angle.setNumber(c.angle);
        camera->changed = true;
        room->tick();

        window->setWorldView(0, 0, 0, 1, true);
        room->draw(1.0f, nullptr, true);
        HoTextureBatch::flush();
        std::vector<uint8_t> rgba;
        int width = 0, height = 0;
        ASSERT_TRUE(window->captureBackBuffer(rgba, width, height));
        int left = width, right = -1, top = height, bottom = -1;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const uint8_t* p = rgba.data() + (size_t(y) * width + x) * 4;
                if (!colourNear(Rgba{p[0], p[1], p[2], p[3]}, kBlue, 8))
                    continue;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        }
        ASSERT_GE(right, 0) << "the shell is on the screen";
        ASSERT_TRUE(left > 0 && top > 0 && right < width - 1 && bottom < height - 1)
            << "and whole: " << left << ".." << right << " x " << top << ".." << bottom;

        world.content.startPickingAnimation(HoContent::kPickIntoBar, shellElement, item, nullptr);
        ASSERT_NE(flight(), nullptr);
        EXPECT_NEAR(flight()->start.x, (left + right + 1) / 2.0f, 1.0f);
        EXPECT_NEAR(flight()->start.y, (top + bottom + 1) / 2.0f, 1.0f);
        world.content.finishPickingAnimation(world.content.pickingAnimations().front().get());
        ticks(1);
        ASSERT_TRUE(world.content.pickingAnimations().empty());
    }
}

// Sparks that wait 5 ticks, then spawn one a tick over a long emission,
// each living 20 ticks.
constexpr const char* kSlowSparks = "Q 0.05 0.05 100\nE 100\nL 0.2\n";

TEST_F(HoContentPicking, FlightSparksRunOneStepATickAndEndAfterTheLanding)
{
    addParticles(kSlowSparks);
    world.content.startPickingAnimation(HoContent::kPickIntoBar, shellElement, item, nullptr);
    ASSERT_NE(flight(), nullptr);
    HoParticleSystemInstance* found = flight()->particles[0];
    ASSERT_NE(found, nullptr);
    ticks(3);
    EXPECT_EQ(found->timer, -2) << "held in place, but running, before the flight is first drawn";
    EXPECT_EQ(found->particles.count, 0);
    drawFlights();
    ticks(6);
    EXPECT_EQ(found->particles.count, 5) << "two ticks more of waiting, then one spark a tick";

    ticks(144 - 9);
    EXPECT_FALSE(found->finished);
    ticks(1);
    for (HoParticleSystemInstance* particle : flight()->particles) {
        if (particle != nullptr) {
            EXPECT_TRUE(particle->finished) << "the last five ticks of the flight emit nothing";
        }
    }
    // Landed at 150, highlighted for 79 ticks: by then the sparks are gone,
    // and with them the record.
    ticks(5 + 79);
    EXPECT_TRUE(world.content.pickingAnimations().empty());
}

TEST_F(HoContentPicking, TheClickSparksOfAShrinkingPickAreHeldAtTheirStart)
{
    world.engine()->gameConfig()->add("inventory.pickup.scale.allowed")->set("1");
    addParticles("Q 0 0 100\nE 100\nL 0.2\n");
    world.content.startPickingAnimation(HoContent::kPickIntoBar, shellElement, item, nullptr);
    ASSERT_NE(flight(), nullptr);
    ASSERT_GT(flight()->shrinkCountdown, 5);
    HoParticleSystemInstance* click = flight()->clickParticle;
    ASSERT_NE(click, nullptr);
    ticks(5);
    EXPECT_EQ(click->timer, 0) << "updated in the resting mode while the element shrinks";
    EXPECT_EQ(click->particles.count, 0);
}

TEST_F(HoContentPicking, HoverSparksRunOneStepATickAndDieAwayOnceThePointerLeaves)
{
    addParticles("Q 0 0 100\nE 100\nL 0.1\n");
    item->resolveImages();  // now with its hover sparks
    ASSERT_NE(item->hoverParticle, nullptr);
    item->take(1, 0);
    world.content.setBarPointerItem(item, nullptr);
    for (int i = 0; i < 100 && !item->particleOn; ++i)
        item->updateInBar();
    ASSERT_TRUE(item->particleOn);
    for (int i = 0; i < 3; ++i)
        item->updateInBar();
    EXPECT_EQ(item->hoverParticle->particles.count, 4) << "one spark a layout";

    world.content.setBarPointerItem(nullptr, nullptr);
    for (int i = 0; i < 12; ++i)
        item->updateInBar();
    EXPECT_FALSE(item->particleOn);
    EXPECT_EQ(item->hoverParticle->particles.count, 0) << "the sparks out live their time";
}

TEST_F(HoContentPicking, AnItemInFlightShowsInItsPlaceOnlyOnceItHoldsOneAndNotWhenFlyingBack)
{
    // Slot 0 is at (15, 123).
    world.content.startPickingAnimation(HoContent::kPickIntoBar, shellElement, item, nullptr);
    ticks(1);
    renderBar();
    EXPECT_TRUE(colourNear(pixel(15, 123), kBlack)) << pixel(15, 123) << " still flying in, nothing held yet";
    ticks(150 + 79);
    renderBar();
    EXPECT_TRUE(colourNear(pixel(15, 123), kGreen)) << pixel(15, 123) << " landed";

    // Given back from the hand after a miss, it is seen flying only.
    movePointer(100, 40);
    world.content.startPickingAnimation(HoContent::kPickBackToBar, nullptr, item, nullptr);
    renderBar();
    EXPECT_TRUE(colourNear(pixel(15, 123), kBlack)) << pixel(15, 123) << " not in its place";
    EXPECT_TRUE(colourNear(pixel(100, 40), kGreen)) << pixel(100, 40) << " at the pointer";
}

// The counter reads the count against the most the item holds, in the bar's
// font: font 0, the default, is font 1.
TEST_F(HoContentPicking, TheCounterShowsTheCountOfTheMostThatCanBeHeldInTheDefaultFont)
{
    pictures::writeBytes("data/texts/fonts.cfg", "Main\n");
    fontfixture::writeFont(".", 1);
    world.engine()->generateFonts();
    world.engine()->useFont(1, true);
    EXPECT_NE(world.content.inventoryCounterFont(), nullptr) << "no hud.inventory.font: font 1";
    world.engine()->useFont(1, false);

    // Three pieces in all, two of them to be held at most, one held.
    item->totalCountValue.setNumber(3);
    item->maxCountValue.setNumber(2);
    item->take(1, 0);
    EXPECT_EQ(HoContent::inventoryCounterText(item), "1/2");
    item->totalCountValue.setNumber(1);
    EXPECT_EQ(HoContent::inventoryCounterText(item), "") << "one piece in all: no counter";
}

// "hud.inventory.font" is a font's whole number wherever it is read: the count
// piece sits half the counter font's line below its place, in the font the
// bar's counter is written in.
TEST_F(HoContentPicking, TheCountPieceAndTheCounterTakeOneFontFromTheSetting)
{
    pictures::writeBytes("data/texts/fonts.cfg", "Main\n");
    fontfixture::writeFont(".", 1);
    world.engine()->generateFonts();
    world.engine()->useFont(1, true);
    KTrueText* font = world.engine()->getFont(1);
    ASSERT_NE(font, nullptr);
    loadScene("inventory_frame", "O ROOT\nW 52\nH 52\nO frame_count\nW 8\nH 8\nC count\nc frame_count\n");
    item->totalCountValue.setNumber(2);
    item->maxCountValue.setNumber(2);
    item->take(1, 0);
    world.content.setInventoryBarState(2);
    ticks(60);
    ASSERT_NE(item->countFigure, nullptr);

    HoConfigurationValue* setting = nullptr;
    {
        std::lock_guard guard(HoConfiguration::lock());
        setting = world.engine()->gameConfig()->add(internName("hud.inventory.font"));
    }
    struct Case {
        const char* value;
        KTrueText* font;
    } cases[] = {
        {"3", nullptr},  // no such font (first: the place without a font)
        {"1", font},
        {"2.4", font},   // no whole number: font 0, which is font 1
        {"0", font},
    };
    float placeWithoutFont = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        setting->set(c.value);
        EXPECT_EQ(world.content.inventoryCounterFont(), c.font);
        renderContent();
        if (c.font == nullptr)
            placeWithoutFont = item->countFigure->y;
        else
            EXPECT_FLOAT_EQ(item->countFigure->y, placeWithoutFont + font->getHeight() * 0.5f);
    }
    world.engine()->useFont(1, false);
}

TEST_F(HoContentPicking, AnInteractiveItemFlyingBackBringsItsPiecesWithIt)
{
    // The cup's silhouette is blue; its one collected piece, red.
    const std::string blue = world.path("scenes/den/blue.png"), red = world.path("scenes/den/red.png");
    pictures::writeSolidPng(blue, 4, 4, pictures::kBlue);
    pictures::writeSolidPng(red, 4, 4, pictures::kRed);
    HoScene* den = loadScene("den", pictureElement("sil_cup", blue, 0, 0, 20, 20) +
                                        pictureElement("picked_cup", red, 0, 0, 20, 20));
    den->loadResources();
    auto cup = std::make_unique<HoInventoryIhoItem>(nullptr, den->findElement("sil_cup"));
    cup->content = &world.content;
    cup->image = cup->silhouette->renderable->getTexture();
    cup->boxWidth = cup->boxHeight = 20;
    auto* piece = new HoInventoryIhoItem::Piece;
    piece->picked = den->findElement("picked_cup");
    piece->element = piece->picked;
    piece->name = piece->picked->name;
    piece->isPicked = true;
    cup->pieces.add(piece);

    movePointer(100, 40);
    world.content.startPickingAnimation(HoContent::kPickBackToBar, nullptr, cup.get(), nullptr);
    ASSERT_NE(flight(), nullptr);
    ASSERT_EQ(flight()->phase, 1);
    drawFlights();
    EXPECT_TRUE(colourNear(pixel(100, 40), kRed)) << pixel(100, 40) << " its piece, at the pointer";

    // Meanwhile the item in the bar leaves its pieces to the flight.
    cup->shownInBar = true;
    cup->inHand = true;
    cup->render();
    EXPECT_TRUE(cup->inHand);
    world.content.finishPickingAnimation(world.content.pickingAnimations().front().get());
    ticks(1);
    ASSERT_TRUE(world.content.pickingAnimations().empty());
    cup->render();
    EXPECT_FALSE(cup->inHand) << "landed: its pieces are the item's again";
    den->unloadResources();
}

// The bar's layout of the item picked runs its hooks (here a plus item's
// `always_check`), which rebuild the room the pick came from: the flight goes
// on from what its record still holds (nothing: it lands at once), and no
// click sparks are placed on the element that went.
TEST_F(HoContentPicking, AFlightWhoseElementTheBarsHooksTookAwayPlacesNothingOnIt)
{
    world.engine()->gameConfig()->add("inventory.pickup.scale.allowed")->set("1");
    addParticles("Q 0 0 100\nE 100\nL 0.2\n");
    HoScene* boxScene = world.add("box", true);
    world.files(boxScene, "", "fun always_check {\n goto_clean room\n}\n");
    boxScene->load();
    auto* box = new HoPlusInventoryItem(&world.content, "box");
    world.content.items().add(box);
    box->resolveImages();
    box->layoutCounter = 9;  // its next layout in the bar checks

    world.content.startPickingAnimation(HoContent::kPickIntoBar, shellElement, box, nullptr);
    ASSERT_NE(room->findElement("shell"), shellElement) << "the room was rebuilt" << world.allMessages();
    ASSERT_NE(flight(), nullptr);
    EXPECT_EQ(flight()->kind, 0) << "landed at once";
    EXPECT_EQ(flight()->clickParticle, nullptr);
    EXPECT_TRUE(box->isPicked());
    world.content.endFrame();
}

// `pick` first calls the game's `e_on_pick`, which here rebuilds the room:
// the flight that follows keeps nothing of the old room past the frame.
TEST_F(HoContentPicking, APickWhoseHookRebuiltTheRoomKeepsNothingOfIt)
{
    shellElement->inventory.setInventoryItem(item);
    HoScriptFunction* hook = world.content.globalScene()->script->getFunction("e_on_pick");
    hook->nativeUser = &world;
    hook->native = [](void* user, HoScriptCommand*) {
        HoContent& content = static_cast<TickWorld*>(user)->content;
        runInScene(content.globalScene(), "goto_clean room");
    };
    runInScene(room, "pick $shell");
    ASSERT_NE(room->findElement("shell"), shellElement) << "the room was rebuilt" << world.allMessages();
    world.content.endFrame();
    ticks(3);
    world.content.endFrame();
}

// The game's `on_diary_picked`, run as a journal flight starts, switches
// scenes, which ends every flight: the ended record (waiting in the limbo)
// gets no sparks, which would never go back to their pool.
TEST_F(HoContentPicking, AJournalFlightEndedByItsHookGetsNoSparks)
{
    addParticles(kSlowSparks);
    static HoPickingAnimation* ended = nullptr;
    ended = nullptr;
    HoScriptFunction* hook = world.content.globalScene()->script->getFunction("on_diary_picked");
    hook->nativeUser = &world;
    hook->native = [](void* user, HoScriptCommand*) {
        HoContent& content = static_cast<TickWorld*>(user)->content;
        ended = content.pickingAnimations().front().get();
        content.stopTransientEffects();  // what a scene switch does
    };
    world.content.bindScriptGlobals();
    world.content.startPickingAnimation(HoContent::kPickIntoJournal, shellElement, nullptr, nullptr);
    ASSERT_NE(ended, nullptr);
    EXPECT_TRUE(world.content.pickingAnimations().empty());
    EXPECT_EQ(ended->kind, 0);
    for (HoParticleSystemInstance* particle : ended->particles)
        EXPECT_EQ(particle, nullptr);
    world.content.endFrame();
}

// `pick` run from a scene whose script `e_on_pick` takes away (a
// `goto_clean` of that scene) stops there: its slots are not read again
// and no flight starts for it, though the picked element stays.
TEST_F(HoContentPicking, APickWhoseHookRetiredItsOwnScriptStops)
{
    shellElement->inventory.setInventoryItem(item);
    HoScene* boxScene = world.add("box", true);
    world.files(boxScene, "", "");
    boxScene->load();
    HoScriptContext* boxScript = boxScene->script;
    HoScriptFunction* hook = world.content.globalScene()->script->getFunction("e_on_pick");
    hook->nativeUser = &world;
    hook->native = [](void* user, HoScriptCommand*) {
        HoContent& content = static_cast<TickWorld*>(user)->content;
        runInScene(content.globalScene(), "goto_clean box");
    };
    runInScene(boxScene, "pick room::$shell");
    ASSERT_TRUE(boxScript->retired) << world.allMessages();
    EXPECT_EQ(room->findElement("shell"), shellElement);
    EXPECT_TRUE(world.content.pickingAnimations().empty());
    world.content.endFrame();
}
