// Lifetimes of what the minigames keep: elements, groups and pictures of
// other scenes that go while the game plays on, pictures of the game's own
// state that copies of its elements show, pieces a board lets go of while a
// script value holds them, and a level start whose handler rebuilds the
// scene. Each world's tick ends its frame: the lifetime check runs, then
// the limbo is freed.
#include "MahjongWorld.h"
#include "Match3World.h"
#include "ShooterWorld.h"
#include "TableWorld.h"

#include "Core/HoKept.h"
#include "Core/HoParticleSystem.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/ESceneGroup.h"
#include "SceneObjects/HoParticleSystemInstance.h"
#include "Script/HoScriptVariable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A lazily loaded scene "assets" of world whose elements a game borrows.
HoScene* addAssets(ContentWorld& world, const std::string& sceneText)
{
    HoScene* assets = world.add("assets");
    world.files(assets, sceneText, "");
    assets->load();
    return assets;
}

EValue& variable(HoScene* scene, const char* name) { return *scene->script->getVariable(name)->value; }

// How many times instance lies on the free list of the content's pool.
int timesFree(ContentWorld& world, const HoParticleSystemInstance* instance)
{
    int times = 0;
    int seen = 0;
    for (const HoParticleSystemInstance* at = world.content.instancePool().recycled; at != nullptr && seen <= 100000;
         at = at->nextRecycled, ++seen)
        times += at == instance ? 1 : 0;
    return times;
}

} // namespace

// --- Table match-3 -------------------------------------------------------------------------

// A spawn handler of a board's level start rebuilds the scene: the start
// reads its level to the end from a record that outlives the drop, the
// dropped board stops, and the rebuilt board gets its own level at the
// next tick.
TEST(MiniGameLifetimes, ATableRebuiltFromItsLevelStartGetsItsLevel)
{
    LevelBytes level;
    level.records = {LevelBytes::record(3, 3)};
    for (NSMatch3::EInfoCell& cell : level.records[0].cells)
        cell.figure = 0;
    level.records[0].cells[2].hasSpawner = 1;  // column 2 of row 0
    TableWorld world(TableWorld::boardText("match3") + "O figure_00\nW 10\nH 10\n",
                     "fun e_m3_on_spawn %t %f %r {\n  add ##spawns 1\n  if ##spawns = 1 { goto_clean table }\n}\n",
                     &level);
    const NSMatch3::ETable* first = world.board();
    world.tick();
    ASSERT_EQ(world.global("##spawns"), 1.0f) << world.allMessages();
    ASSERT_EQ(world.scene->boards.size(), 1u);
    EXPECT_NE(world.board(), first) << "the rebuild made a new board";
    world.tick();
    EXPECT_EQ(world.board()->columns, 3);
    EXPECT_TRUE(world.board()->started);
    EXPECT_EQ(world.kinds(), "000/000/000");
    EXPECT_EQ(world.global("##spawns"), 10.0f) << "one spawn event per cell of the new board";
}

// The table scene goes with its content: its boards and their figures go
// in walks over the kept references that do not grow with the figures.
TEST(MiniGameLifetimes, TheBoardsGoWithTheContentWithoutAWalkEachFigure)
{
    auto walksToEnd = [](uint32_t side) {
        LevelBytes level;
        level.records = {LevelBytes::record(side, side)};
        for (NSMatch3::EInfoCell& cell : level.records[0].cells)
            cell.figure = 0;
        auto world = std::make_unique<TableWorld>(TableWorld::boardText("match3") + "O figure_00\nW 10\nH 10\n", "",
                                                  &level);
        world->tick(2);
        EXPECT_GE(world->board()->live.size(), static_cast<size_t>(side * side)) << world->allMessages();
        const std::size_t before = keptrefs::walks();
        world.reset();
        return keptrefs::walks() - before;
    };
    EXPECT_EQ(walksToEnd(3), walksToEnd(9));
}

// A group takes figures the board handed out through `get_figures`; when a
// rebuild of the board's scene drops the board, its figures leave the group
// with it. A group of another scene plays on; one of the board's own scene
// is made anew with the scene, holding only what its file lists.
TEST(MiniGameLifetimes, FiguresFromGetFiguresLeaveTheGroupsHoldingThemWithTheirBoard)
{
    const struct Case {
        const char* what;
        bool ownScene;
        const char* group;
    } cases[] = {{"a group of another scene", false, "assets::$$shelf"}, {"a group of the board's scene", true, "$$shelf"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LevelBytes level;
        level.records = {LevelBytes::record(3, 3)};
        for (NSMatch3::EInfoCell& cell : level.records[0].cells)
            cell.figure = 0;
        const std::string shelfText = "O lamp\nC shelf\nc lamp\n";
        TableWorld world(TableWorld::boardText("match3") + "O figure_00\nW 10\nH 10\n" + (c.ownScene ? shelfText : ""),
                         "", &level);
        HoScene* hud = addAssets(world, c.ownScene ? "" : shelfText);
        HoScene* holder = c.ownScene ? static_cast<HoScene*>(world.scene) : hud;
        world.tick();
        world.runScript(std::string("set #t #scene.table\nset #b #t[0]\nget_figures #g #b 0\n") + "group_add #g[0] " +
                        c.group + "\ngroup_add #g[4] " + c.group);
        ESceneGroup* shelf = holder->findGroup("shelf");
        ASSERT_NE(shelf, nullptr);
        ASSERT_EQ(shelf->memberList().count, 3) << world.allMessages();

        world.runScript("goto_clean table");
        if (!c.ownScene) {
            EXPECT_EQ(shelf->memberList().count, 1) << "only the lamp stays";
        }
        world.tick();  // the old board and its figures are freed at the frame's end
        shelf = holder->findGroup("shelf");
        ASSERT_NE(shelf, nullptr);
        runInScene(holder, "show $$shelf");
        EXPECT_EQ(shelf->memberList().count, 1);
    }
}

// A clone of a board's element in another scene shows the board's picture;
// once the board goes it shows the element's own (here none) rather than
// the freed board's.
TEST(MiniGameLifetimes, ACloneOfABoardElementLetsGoOfTheBoardsPicture)
{
    TableWorld world(TableWorld::boardText("match3"), "");
    world.tick();
    HoScene* game = world.content.globalScene();
    runInScene(game, "clone_element $table:match3 board_copy");
    ESceneElement* copy = game->findElement("board_copy");
    ASSERT_NE(copy, nullptr) << world.allMessages();
    ASSERT_EQ(copy->renderable, &world.board()->renderer);
    world.scene->unload();
    world.content.endFrame();
    EXPECT_EQ(copy->renderable, nullptr);
}

// --- Grid match-3 --------------------------------------------------------------------------

// The properties name a board element and a kind's picture of another
// scene; when that scene goes, the figures show nothing, no new figure
// takes the kind and the board takes no input, and the game ticks on.
TEST(MiniGameLifetimes, AGridBoardOutlivesTheElementsItsPropertiesNamed)
{
    Match3Board layout;
    layout.figures = "0000" "1212" "2121" "1212";
    Match3World world(layout);
    addAssets(world, "O plate\nW 400\nH 400\nX 1\nK 0 1024\nY 1\nK 0 768\n"
                     "O gem\nI gem.png\nW 100\nH 100\nX 1\nK 0 1024\nY 1\nK 0 768\n");
    world.write("scenes/assets/gem.png", "");
    world.runScript("set &kind0.background e'assets:gem\nset &props.table e'assets:plate");
    world.tick();
    ASSERT_TRUE(world.scene->initialized) << world.allMessages();
    ASSERT_STREQ(world.scene->board->element->name, "plate");
    HoScenesMatch3::Figure* figure = world.at(0, 0);
    ASSERT_NE(figure, nullptr);
    ASSERT_STREQ(figure->main.element->name, "gem");

    world.content.findScene("assets")->unload();
    world.moveTo(world.x(0), world.y(0));
    world.tick();
    EXPECT_EQ(world.scene->board->element, nullptr);
    EXPECT_EQ(world.scene->kinds[0].background, nullptr);
    EXPECT_EQ(figure->main.element, nullptr);
    EXPECT_EQ(figure->main.renderable, nullptr);
    EXPECT_EQ(world.scene->placeFigure(0, -1, -1), nullptr);
    world.button(true);
    world.tick();
    world.button(false);
    world.tick();
    EXPECT_EQ(world.variable("#onClick"), 0.0f);
}

// --- Mahjong -------------------------------------------------------------------------------

// A matched tile and the copies of a layer that empties go while the board
// plays on: a script value holding one of them becomes none.
TEST(MiniGameLifetimes, MahjongPiecesThatGoLeaveNoScriptValueOnThem)
{
    MahjongWorld world;
    world.scene->rebuildBoard(1);
    HoMahjongBoard* board = world.board();
    // Two stacks of four; the pair on top of them has type 3.
    std::vector<EFigure*> t = world.layout({{0, 2, 2, 0}, {1, 2, 2, 1}, {2, 2, 2, 2}, {3, 2, 2, 3},
                                            {0, 5, 2, 1}, {1, 5, 2, 2}, {2, 5, 2, 0}, {3, 5, 2, 3}});
    ASSERT_EQ(board->topLayer()->index, 3);
    world.run("set #tile 0\nset #layer 0");
    variable(world.scene, "#tile").setElement(t[3]);
    world.run("if_parent #layer #tile { }");
    ASSERT_EQ(variable(world.scene, "#layer").getElement(), board->topLayer()->element);

    world.click(t[3]);
    world.click(t[7]);
    ASSERT_EQ(board->removed.count, 2);
    // The End key within the explosion: the new layout leaves the top layer
    // empty, and it goes.
    KInput::injectVirtualKey(35, true);
    world.tick();
    KInput::injectVirtualKey(35, false);
    for (int tick = 0; tick < 60 && board->topLayer()->index == 3; ++tick)
        world.tick();
    ASSERT_LT(board->topLayer()->index, 3);
    EXPECT_TRUE(variable(world.scene, "#layer").isNone());
    world.tick(HoMahjongBoard::kRemovedCountdown);
    ASSERT_EQ(board->removed.count, 0);
    EXPECT_TRUE(variable(world.scene, "#tile").isNone());
}

// --- Shooters ------------------------------------------------------------------------------

namespace {

// Binds scene with its templates taken from the "gem_NN" elements of a
// scene "assets", which then goes: each place shows its own picture again.
// The game has no ball or bubble yet (those are figures of the templates).
void checkPlacesLetGoOfTemplates(ShooterWorld& world, HoScene* scene, const std::string& setTemplates,
                                 HoKept<ESceneElement>& place0, HoKept<ESceneElement>& place1)
{
    SCOPED_TRACE(setTemplates);
    HoScene* assets = addAssets(world, ShooterWorld::element("gem_00", 0, 0, 40, 40) +
                                           ShooterWorld::element("gem_01", 0, 0, 40, 40) +
                                           ShooterWorld::element("gem_02", 0, 0, 40, 40));
    runInScene(scene, setTemplates);
    for (int i = 0; i < 5; ++i)
        scene->tick();
    ASSERT_NE(place0, nullptr) << world.allMessages();
    ASSERT_NE(place0->imageElement, nullptr) << world.allMessages();
    ASSERT_EQ(place0->imageElement->scene, assets);
    const HoRenderable* own0 = place0->ownRenderable;
    const HoRenderable* own1 = place1->ownRenderable;
    ASSERT_NE(own0, nullptr);

    assets->unload();
    world.content.endFrame();
    EXPECT_EQ(place0->imageElement, nullptr);
    EXPECT_EQ(place0->renderable, own0);
    EXPECT_EQ(place1->imageElement, nullptr);
    EXPECT_EQ(place1->renderable, own1);
    scene->tick();
    world.content.endFrame();
}

} // namespace

// The ball templates come from another scene: when it goes, the places of
// both shooters let go of its pictures.
TEST(MiniGameLifetimes, ShooterPlacesLetGoOfTemplatesOfAnotherScene)
{
    {
        ZumaWorld world;
        checkPlacesLetGoOfTemplates(world, world.zuma, "set $ball $assets:gem", world.zuma->place0,
                                    world.zuma->place1);
    }
    {
        BubbleWorld world;
        checkPlacesLetGoOfTemplates(world, world.bubbles,
                                    "set $bubble $assets:gem\nset #e_start_with_random_rows 0",
                                    world.bubbles->place0, world.bubbles->place1);
    }
}

// "#zuma_barriers" names a group of another scene; when it goes, a bullet
// flies on as if there were none.
TEST(MiniGameLifetimes, ABallChainLetsGoOfBarriersOfAnotherScene)
{
    ZumaWorld world;
    HoScene* walls = addAssets(world, ShooterWorld::element("wall", 1024, 900, 400, 100) + "C row\nc wall\n");
    HoSceneZuma* zuma = world.zuma;
    runInScene(zuma, "set #zuma_barriers $$assets:row");
    ASSERT_TRUE(world.bind()) << world.allMessages();
    ASSERT_EQ(zuma->barriers, walls->findGroup("row"));
    ShooterWorld::set(zuma, "#zuma_start_speed", 0);
    ShooterWorld::set(zuma, "#zuma_normal_speed", 0);
    ShooterWorld::set(zuma, "#zuma_enable", 1);
    world.addBall(0, 100);

    walls->unload();
    world.content.endFrame();
    EXPECT_EQ(zuma->barriers, nullptr);
    world.pointAt(1024, 200);
    world.click(zuma);
    ASSERT_NE(zuma->bullet, nullptr);
    for (int i = 0; i < 12; ++i) {
        zuma->tick();
        world.content.endFrame();
    }
    ASSERT_NE(zuma->bullet, nullptr);
    EXPECT_LT(zuma->bullet->y, 850.0f) << "past where the wall stood";
}

// A clone of the "render" element in another scene shows the render image,
// which goes when the game starts over: the clone then shows nothing.
TEST(MiniGameLifetimes, ACloneOfTheRenderElementLetsGoOfTheRenderImage)
{
    ZumaWorld world;
    ASSERT_TRUE(world.bind()) << world.allMessages();
    HoScene* game = world.content.globalScene();
    runInScene(game, "clone_element $zuma:render render_copy");
    ESceneElement* copy = game->findElement("render_copy");
    ASSERT_NE(copy, nullptr) << world.allMessages();
    ASSERT_EQ(copy->renderable, world.zuma->renderImage.get());
    runInScene(game, "goto_clean zuma");
    world.content.endFrame();
    EXPECT_EQ(copy->renderable, nullptr);
    ASSERT_TRUE(world.bind()) << world.allMessages();
}

// The chain's barriers are a group of its own scene, a hit on one leaves a
// spark figure of "#zuma_barrier_particle", and each ball template has a
// particle child, so the bullet carries an emitter. The scene goes (an
// unload, or a `goto_clean`) with the spark dying and a bullet in flight:
// every figure's emitter goes back to the pool, and the game played again
// binds the new scene's barriers.
TEST(MiniGameLifetimes, ABallChainsBarriersAndFigureEmittersGoWithItsScene)
{
    HoParticleSystem definition;
    definition.parse("Q 0 0 1\nE 100000\nL 1\n", nullptr, "test");
    for (bool rebuilt : {false, true}) {
        SCOPED_TRACE(rebuilt ? "the scene rebuilt by goto_clean" : "the scene unloaded");
        ZumaSetup setup;
        setup.moreScene = ShooterWorld::element("wall", 1024, 900, 400, 100) + "C walls\nc wall\n" +
                          ShooterWorld::element("spark", 0, 0, 10, 10);
        for (int i = 0; i < setup.templates; ++i) {
            const std::string n = std::to_string(i);
            setup.moreScene += ShooterWorld::element("glint_0" + n, 0, 0, 10, 10) + "P ball_0" + n + "\n";
        }
        setup.moreScript = "  set #zuma_barriers $$walls\n  set #zuma_barrier_particle $spark";
        ZumaWorld world(setup);
        HoSceneZuma* zuma = world.zuma;
        auto giveEmitters = [&] {
            for (ESceneElement* element : zuma->elements()) {
                if (element != nullptr && (std::string(element->name) == "spark" ||
                                           std::string(element->name).rfind("glint_", 0) == 0)) {
                    element->hasParticles = true;
                    element->particleSystem = &definition;
                }
            }
        };
        giveEmitters();
        ASSERT_TRUE(world.bind()) << world.allMessages();
        ASSERT_EQ(zuma->barriers, zuma->findGroup("walls"));
        ShooterWorld::set(zuma, "#zuma_start_speed", 0);
        ShooterWorld::set(zuma, "#zuma_normal_speed", 0);
        ShooterWorld::set(zuma, "#zuma_enable", 1);
        world.addBall(0, 100);
        world.pointAt(1024, 200);
        world.click(zuma);
        for (int i = 0; i < 40 && zuma->bullet != nullptr; ++i)
            zuma->tick();
        ASSERT_EQ(zuma->bullet, nullptr) << "the bullet hit the wall";
        ASSERT_EQ(zuma->dyingBalls.size(), 1u);
        std::vector<HoParticleSystemInstance*> emitters{zuma->dyingBalls[0]->emitter.get()};
        world.click(zuma);
        ASSERT_NE(zuma->bullet, nullptr);
        ASSERT_EQ(zuma->bullet->children.count, 1);
        emitters.push_back(zuma->bullet->children[0]->emitter.get());
        for (HoParticleSystemInstance* emitter : emitters) {
            ASSERT_NE(emitter, nullptr);
            ASSERT_TRUE(emitter->running);
        }
        zuma->tick();
        world.content.endFrame();

        if (rebuilt) {
            runInScene(world.content.globalScene(), "goto_clean zuma");
        } else {
            zuma->unload();
            world.content.endFrame();
            zuma->load();
        }
        world.content.endFrame();
        for (HoParticleSystemInstance* emitter : emitters)
            EXPECT_EQ(timesFree(world, emitter), 1);
        ASSERT_TRUE(world.bind()) << world.allMessages();
        EXPECT_EQ(zuma->barriers, zuma->findGroup("walls")) << "the new scene's group";
        EXPECT_TRUE(zuma->dyingBalls.empty());
        for (int i = 0; i < 10; ++i) {
            zuma->tick();
            world.content.endFrame();
        }
    }
}
