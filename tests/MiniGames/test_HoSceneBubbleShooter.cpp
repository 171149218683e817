#include "ShooterWorld.h"

#include "Core/HoParticleSystem.h"
#include "SceneObjects/ESceneElement.h"
#include "Support/SceneScriptRun.h"

#include <gtest/gtest.h>

namespace {

// A start layout that places nothing: the board starts empty.
constexpr const char* kEmptyStart = ";###0|0|0|";

BubbleSetup emptyBoard(const std::string& values = "")
{
    BubbleSetup setup;
    setup.layoutLines = kEmptyStart;
    setup.values = "  set #_combination 0\n" + values;
    return setup;
}

TEST(HoSceneBubbleShooter, BindingLaysTheGridOverTheTable)
{
    BubbleWorld world(emptyBoard());
    ASSERT_TRUE(world.bind()) << world.allMessages();
    HoSceneBubbleShooter* scene = world.bubbles;
    EXPECT_EQ(scene->columns, 10);
    EXPECT_EQ(scene->rows, 23);
    EXPECT_FLOAT_EQ(world.at(0, 0)->x, BubbleWorld::kLeft + 20);
    EXPECT_FLOAT_EQ(world.at(1, 0)->x, BubbleWorld::kLeft + 40);
    EXPECT_FLOAT_EQ(world.at(0, 0)->y, BubbleWorld::kTop + 20);
    EXPECT_TRUE(world.at(1, 9)->overhang);
    EXPECT_FALSE(world.at(0, 9)->overhang);
    // The first cell below the gun line (y 1000) is in row 20.
    EXPECT_EQ(scene->loseIndex, 200);
    EXPECT_TRUE(scene->place0->visible);
    EXPECT_EQ(scene->place0->imageElement, scene->templateAt(scene->current));
}

TEST(HoSceneBubbleShooter, TemplatesThatCannotLoadOrHaveNoWidthRefuseToBind)
{
    const struct {
        const char* values;
        float width;
        const char* message;
    } cases[] = {
        {"  set e'bubble_00.gunshot_disable 1\n  set e'bubble_01.gunshot_disable 1\n"
         "  set e'bubble_02.gunshot_disable 1\n",
         40, "\"gunshot_disable\""},
        {"", 0, "template 0 has no width"},
    };
    for (const auto& c : cases) {
        BubbleSetup setup = emptyBoard(c.values);
        setup.templateWidth = c.width;
        BubbleWorld world(setup);
        EXPECT_FALSE(world.bind()) << c.message;
        EXPECT_TRUE(world.hasMessage({"bubbleshooter", c.message})) << world.allMessages();
    }
}

TEST(HoSceneBubbleShooter, WeightsOverAHundredAreScaledAndFreeTemplatesGetNoShare)
{
    BubbleWorld world(emptyBoard("  set e'bubble_00.chance 150\n  set e'bubble_01.chance 50\n"));
    ASSERT_TRUE(world.bind());
    HoSceneBubbleShooter* scene = world.bubbles;
    world.put(0, 0, 2);  // template 2 is on the board and free
    int seen[3] = {};
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        KRandom::crtSeed(seed);
        const int r = KRandom::crtRand() % 100;
        KRandom::crtSeed(seed);
        scene->next = 0;
        scene->place0->visible = false;
        scene->refillGun();
        EXPECT_EQ(scene->next, r < 75 ? 0 : 1) << "r " << r;
        ++seen[scene->next];
    }
    EXPECT_EQ(seen[2], 0);
    EXPECT_GT(seen[1], 0);
}

TEST(HoSceneBubbleShooter, AimingBelowTheHorizonIsClampedAndKeepsTheTarget)
{
    BubbleWorld world(emptyBoard());
    ASSERT_TRUE(world.bind());
    HoSceneBubbleShooter* scene = world.bubbles;
    world.pointAt(1124, 500);
    scene->tick();
    EXPECT_NEAR(scene->aimY, BubbleWorld::kTop, 0.5f);
    EXPECT_NEAR(scene->aimX, 1024 + 100 * 700 / 500.0f, 0.5f);
    const float x = scene->aimX, y = scene->aimY;
    const struct {
        float px, py, angle;
    } cases[] = {{1500, 1200, 99.9f}, {1500, 1000, 99.9f}, {500, 1200, 260.1f}};
    for (const auto& c : cases) {
        world.pointAt(c.px, c.py);
        scene->tick();
        EXPECT_FLOAT_EQ(scene->gun->angle.number, c.angle);
        EXPECT_EQ(scene->aimX, x);
        EXPECT_EQ(scene->aimY, y);
    }
    // A pointer far to the side aims at the side wall.
    world.pointAt(1600, 700);
    scene->tick();
    EXPECT_NEAR(scene->aimX, BubbleWorld::kLeft + 400, 0.5f);
    EXPECT_NEAR(scene->aimY, 1000 - 200 * 300 / 576.0f, 0.5f);
}

TEST(HoSceneBubbleShooter, AShotWithinTenTicksOfTheLastIsIgnored)
{
    BubbleWorld world(emptyBoard("  set #_sticky_ceiling 1\n"));
    ASSERT_TRUE(world.bind());
    HoSceneBubbleShooter* scene = world.bubbles;
    world.pointAt(1024, 500);
    world.click(scene);
    ASSERT_NE(scene->bullet, nullptr);
    for (int i = 0; i < 100 && scene->bullet != nullptr; ++i)
        scene->tick();
    ASSERT_EQ(scene->bullet, nullptr);
    ASSERT_EQ(scene->stuck.size(), 1u);  // stuck to the ceiling
    EXPECT_EQ(scene->stuck[0]->cell->row, 0);
    // The tick the bullet stuck in counts as the first of the ten.
    for (int i = 1; i <= 9; ++i) {
        world.click(scene);
        EXPECT_EQ(scene->bullet, nullptr) << "tick " << i << " after the shot";
    }
    world.click(scene);
    EXPECT_NE(scene->bullet, nullptr);
    EXPECT_EQ(ShooterWorld::number(scene, "#onGunFired"), 2);
}

TEST(HoSceneBubbleShooter, ThreeOfAColourAreDestroyedTwoAreNotAndGodBubblesNever)
{
    BubbleWorld world(emptyBoard("  set e'bubble_02.god 1\n"));
    ASSERT_TRUE(world.bind());
    HoSceneBubbleShooter* scene = world.bubbles;
    world.put(0, 5, 1);
    scene->matchAt(world.put(0, 6, 1));
    EXPECT_TRUE(scene->destroying.empty());
    EXPECT_EQ(scene->stuck.size(), 2u);

    world.put(0, 0, 0);
    world.put(0, 1, 0);
    scene->matchAt(world.put(0, 2, 0));
    EXPECT_EQ(scene->destroying.size(), 3u);
    EXPECT_EQ(scene->busy, 3);
    EXPECT_EQ(world.board(1), ".....11...");

    world.put(2, 0, 2);
    world.put(2, 1, 2);
    scene->matchAt(world.put(2, 2, 2));
    EXPECT_EQ(scene->destroying.size(), 3u);
    EXPECT_EQ(scene->stuck.size(), 5u);
}

TEST(HoSceneBubbleShooter, ABombDestroysItsNeighbourhoodNearestFirst)
{
    BubbleWorld world(emptyBoard("  set e'bubble_02.bomb 1\n"));
    ASSERT_TRUE(world.bind());
    HoSceneBubbleShooter* scene = world.bubbles;
    for (int c = 0; c < 10; ++c)
        world.put(0, c, 0);
    for (int c = 0; c < 9; ++c) {
        if (c != 4)
            world.put(1, c, 1);
    }
    scene->bullet = world.put(1, 4, 2);
    scene->explodeBomb();
    scene->bullet = nullptr;
    // The bomb and the four neighbours it has (one bubble width away).
    ASSERT_EQ(scene->destroying.size(), 5u);
    EXPECT_EQ(scene->destroying[0]->colour, 2);
    EXPECT_EQ(scene->busy, 5);
    EXPECT_EQ(world.board(2), "0000..0000/111...111_");
    EXPECT_TRUE(scene->falling.empty());
}

TEST(HoSceneBubbleShooter, ACannonballPloughsThroughTheGridWithoutSticking)
{
    BubbleWorld world(emptyBoard("  set e'bubble_02.cannonball 1\n"));
    ASSERT_TRUE(world.bind());
    HoSceneBubbleShooter* scene = world.bubbles;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 10; ++c) {
            if (!world.at(r, c)->overhang)
                world.put(r, c, r % 2);
        }
    }
    const size_t before = scene->stuck.size();
    scene->current = 2;
    world.pointAt(1024, 500);
    world.click(scene);
    ASSERT_NE(scene->bullet, nullptr);
    EXPECT_TRUE(scene->cannonball);
    for (int i = 0; i < 100 && scene->bullet != nullptr; ++i)
        scene->tick();
    EXPECT_EQ(scene->bullet, nullptr);
    EXPECT_EQ(ShooterWorld::number(scene, "#onBulletHit"), 0);
    EXPECT_LT(scene->stuck.size(), before);
    for (const HoSceneBubbleShooter::Figure* bubble : scene->stuck)
        EXPECT_NE(bubble->colour, 2);
    EXPECT_EQ(world.at(0, 4)->bubble, nullptr) << world.board(3);
    EXPECT_NE(world.at(0, 0)->bubble, nullptr) << world.board(3);
}

// A cannonball ends at the top edge or at a side wall without bouncing and
// is destroyed there. With enough shots the top edge applies the new-row
// rule, but the row waits: the ending cannonball itself keeps the board
// busy, and a busy board pushes no row. The shot still counts, so the row
// comes with the next shot that ends.
TEST(HoSceneBubbleShooter, AnEndingCannonballPushesNoRowWhileItIsDestroyed)
{
    struct Case {
        const char* where;
        float aimX, aimY;
    } cases[] = {{"top edge", 1024, 500}, {"side wall", 1600, 700}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        BubbleWorld world(emptyBoard("  set e'bubble_02.cannonball 1\n  set #_new_bubbles_after 1\n"));
        ASSERT_TRUE(world.bind());
        HoSceneBubbleShooter* scene = world.bubbles;
        scene->current = 2;
        world.pointAt(c.aimX, c.aimY);
        world.click(scene);
        ASSERT_NE(scene->bullet, nullptr);
        ASSERT_TRUE(scene->cannonball);
        for (int i = 0; i < 300 && scene->bullet != nullptr; ++i)
            scene->tick();
        ASSERT_EQ(scene->bullet, nullptr);
        EXPECT_EQ(ShooterWorld::number(scene, "#onBulletWallHit"), 0) << "a cannonball never bounces";
        EXPECT_EQ(scene->destroying.size(), 1u);
        EXPECT_EQ(ShooterWorld::number(scene, "#onNewRow"), 0);
        EXPECT_EQ(scene->shots, 1);
    }
}

TEST(HoSceneBubbleShooter, LooseBubblesFallUnlessNodropAndGodBubblesHoldTheirNeighbours)
{
    BubbleWorld world(emptyBoard("  set e'bubble_01.nodrop 1\n  set e'bubble_02.god 1\n"));
    ASSERT_TRUE(world.bind());
    HoSceneBubbleShooter* scene = world.bubbles;
    world.put(0, 0, 2);                                      // god, on the top row
    HoSceneBubbleShooter::Figure* held = world.put(1, 0, 0);  // hangs from the god bubble
    HoSceneBubbleShooter::Figure* nodrop = world.put(4, 4, 1);
    HoSceneBubbleShooter::Figure* loose = world.put(6, 6, 0);
    scene->dropLoose();
    ASSERT_EQ(scene->falling.size(), 1u);
    EXPECT_EQ(scene->falling[0], loose);
    EXPECT_EQ(held->cell, world.at(1, 0));
    EXPECT_EQ(nodrop->cell, world.at(4, 4));
    EXPECT_EQ(ShooterWorld::number(scene, "#onBubbleDrop"), 1);
    // The falling bubble leaves the table at its bottom.
    for (int i = 0; i < 100 && !scene->falling.empty(); ++i)
        scene->stepFalling();
    EXPECT_TRUE(scene->falling.empty());
}

TEST(HoSceneBubbleShooter, StartLayoutsFillTheGridOnlyWhenTheyFit)
{
    const struct {
        const char* layout;
        const char* rows;  // the first two grid rows afterwards
    } cases[] = {
        {";###0|10|69|3|46|1|3|47|2|", "...1....../...2....._"},
        {";###0|10|22|3|14|1|", "........../........._"},  // lower than the grid
        {";###0|9|69|3|46|1|", "........../........._"},   // narrower than the grid
        {";###0|0|0|", "........../........._"},
        // High enough, but rows past its end are read as empty.
        {";###0|10|23|0|14|1|0|22|2|", "1........./........._"},
    };
    for (const auto& c : cases) {
        BubbleSetup setup;
        setup.layoutLines = c.layout;
        setup.values = "  set #_combination 0\n";
        BubbleWorld world(setup);
        ASSERT_TRUE(world.bind()) << c.layout;
        EXPECT_EQ(world.board(2), c.rows) << c.layout;
    }
}

TEST(HoSceneBubbleShooter, WithoutALayoutTheStartRowsAndPushedRowsAreRandom)
{
    BubbleSetup setup;
    setup.values = "  set #_combination 120\n  set #e_start_with_random_rows 2\n";
    BubbleWorld world(setup);
    ASSERT_TRUE(world.bind());
    HoSceneBubbleShooter* scene = world.bubbles;
    EXPECT_EQ(scene->stuck.size(), 19u);  // the shifted row's last cell stays empty
    EXPECT_TRUE(scene->isRowEmpty(2));

    scene->pushNewRow();
    EXPECT_FALSE(scene->topRowParity);
    EXPECT_TRUE(world.at(0, 9)->overhang);
    EXPECT_EQ(world.at(0, 9)->bubble, nullptr);
    EXPECT_FALSE(world.at(1, 9)->overhang);
    EXPECT_EQ(scene->stuck.size(), 28u);
    EXPECT_FLOAT_EQ(world.at(0, 0)->x, BubbleWorld::kLeft + 40);
    EXPECT_FLOAT_EQ(world.at(1, 0)->y, BubbleWorld::kTop + 20 + scene->rowHeight);
    EXPECT_EQ(ShooterWorld::number(scene, "#onNewRow"), 1);
    scene->pushNewRow();
    EXPECT_EQ(scene->stuck.size(), 38u);
    EXPECT_TRUE(scene->isRowEmpty(4));
}

TEST(HoSceneBubbleShooter, ABubbleBelowTheGunLineEndsTheGameAndResetsLater)
{
    BubbleWorld world(emptyBoard());
    ASSERT_TRUE(world.bind());
    HoSceneBubbleShooter* scene = world.bubbles;
    world.put(0, 0, 0);
    world.put(21, 3, 1);
    scene->tick();
    EXPECT_EQ(ShooterWorld::number(scene, "#onStartReset"), 1);
    EXPECT_TRUE(scene->stuck.empty());
    ASSERT_EQ(scene->destroying.size(), 2u);
    EXPECT_EQ(scene->destroying[0]->colour, 1);  // from the last cell backward
    EXPECT_EQ(scene->destroying[1]->colour, 0);
    for (int i = 0; i < 250 && ShooterWorld::number(scene, "#onReset") == 0; ++i)
        scene->tick();
    EXPECT_EQ(ShooterWorld::number(scene, "#onReset"), 1);
    EXPECT_FALSE(scene->bound);
    EXPECT_TRUE(world.bind());
}

} // namespace

// `goto_clean` of the scene starts the game over as an unload and a load
// would: the natives on the new script, the new `render` element.
// The bubbles the destroying step walks outlive a `goto_clean` of the scene
// from "onDestroyed": the game starts over once the steps are done, and the
// new script hears nothing of the old game meanwhile.
TEST(HoSceneBubbleShooter, ADestroyedHandlerRebuildingTheSceneDoesNotFreeTheBubblesUnderTheStep)
{
    BubbleSetup setup = emptyBoard();
    setup.functions = "fun onDestroyed %c %x %y {\n  goto_clean bubbleshooter\n}\n";
    BubbleWorld world(setup);
    ASSERT_TRUE(world.bind()) << world.allMessages();
    HoSceneBubbleShooter* scene = world.bubbles;
    world.put(0, 0, 0);
    world.put(0, 1, 0);
    scene->matchAt(world.put(0, 2, 0));
    ASSERT_EQ(scene->destroying.size(), 3u);
    scene->tick();
    EXPECT_FALSE(scene->bound);
    EXPECT_TRUE(scene->destroying.empty());
    EXPECT_TRUE(scene->grid.empty());
    EXPECT_EQ(ShooterWorld::number(scene, "#onReset"), 0) << "a rebuild is no reset";
    ASSERT_TRUE(world.bind()) << world.allMessages();
    EXPECT_EQ(scene->renderElement, scene->findElement("render"));
}

// "onDestroyed" rebuilds the scene whose element the destroying effect
// copies: the step reads the effect again and finds none, rather than give
// the bubble a figure of the element that went.
TEST(HoSceneBubbleShooter, ADestroyedHandlerRetiringTheEffectsElementMakesNoEffectOfIt)
{
    BubbleSetup setup = emptyBoard();
    setup.functions = "fun onDestroyed %c %x %y {\n  add #gone 1\n  if #gone = 1 { goto_clean #fx }\n}\n";
    BubbleWorld world(setup);
    HoScene* fx = world.add("fx");
    world.files(fx, "O spark\n", "");
    fx->load();
    ASSERT_TRUE(world.bind()) << world.allMessages();
    HoSceneBubbleShooter* scene = world.bubbles;
    ESceneElement* spark = fx->findElement("spark");
    scene->script->getVariable("#_destroying_element")->value->setElement(spark);
    scene->script->getVariable("#fx")->value->setScene(fx);
    world.put(0, 0, 0);
    world.put(0, 1, 0);
    scene->matchAt(world.put(0, 2, 0));
    ASSERT_EQ(scene->destroying.size(), 3u);
    scene->tick();
    ASSERT_NE(fx->findElement("spark"), spark) << "rebuilt " << world.allMessages();
    EXPECT_EQ(ShooterWorld::number(scene, "#gone"), 3) << "every bubble announced, none waiting on an effect";
    for (const HoSceneBubbleShooter::Figure* bubble : scene->destroying)
        EXPECT_EQ(bubble->children.count, 0) << "a figure of the retired spark";
    world.tick(3);
}

TEST(HoSceneBubbleShooter, ARebuildStartsTheGameOver)
{
    BubbleWorld world(emptyBoard());
    ASSERT_TRUE(world.bind()) << world.allMessages();
    runInScene(world.bubbles, "goto_clean bubbleshooter");
    for (const char* native : {"bubbleshooter_reset", "e_new_row"}) {
        HoScriptFunction* function = world.bubbles->script->getFunction(native);
        ASSERT_NE(function, nullptr) << native;
        EXPECT_NE(function->native, nullptr) << native << " bound on the new script";
    }
    ASSERT_TRUE(world.bind()) << world.allMessages();
    EXPECT_EQ(world.bubbles->renderElement, world.bubbles->findElement("render"));
}

// An event of the tick's steps rebuilds the scene while a click waits in
// the same tick: the old game's gun and places went with the old elements,
// so the tick stops there (no shot, no event of the old game), and the game
// starts over on the new elements and plays.
TEST(HoSceneBubbleShooter, AnEventRebuildingTheSceneStopsTheTickBeforeTheShot)
{
    const std::string rebuildOnce = "  add ##rebuilds 1\n  if ##rebuilds = 1 { goto_clean bubbleshooter }\n";
    struct Case {
        const char* what;
        std::string functions;
        const char* values;
        bool landing;  // a falling bubble lands in the tick
    } cases[] = {
        {"onNewRow", "fun onNewRow {\n" + rebuildOnce + "}\n", "  set #_minimum_rows 5\n", false},
        {"onBubbleDroped", "fun onBubbleDroped %c %x %y {\n" + rebuildOnce + "}\n", "", true},
        {"onGunChangeFigure", "fun onNewRow {\n  call e_switch_bubble\n}\nfun onGunChangeFigure {\n" + rebuildOnce + "}\n",
         "  set #_minimum_rows 5\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BubbleSetup setup = emptyBoard(c.values);
        setup.functions = c.functions;
        BubbleWorld world(setup);
        ASSERT_TRUE(world.bind()) << world.allMessages();
        HoSceneBubbleShooter* scene = world.bubbles;
        if (c.landing) {
            auto* bubble = new HoSceneBubbleShooter::Figure(scene, scene->templateAt(0), 0);
            bubble->setY(1100);  // below the table's bottom line
            scene->falling.push_back(bubble);
        }
        world.pointAt(1024, 500);
        world.click(scene);
        world.content.endFrame();
        ASSERT_EQ(world.global("##rebuilds"), 1.0f) << world.allMessages();
        EXPECT_EQ(scene->bullet, nullptr) << "no shot from the gun that went";
        EXPECT_FALSE(scene->bound) << "the game starts over";
        EXPECT_EQ(ShooterWorld::number(scene, "#onGunFired"), 0);

        ASSERT_TRUE(world.bind()) << world.allMessages();
        EXPECT_EQ(scene->place0, scene->findElement("place_00"));
        world.click(scene);
        EXPECT_NE(scene->bullet, nullptr) << "the new game shoots";
        world.content.endFrame();
    }
}

// A bubble's emitter loops and its loop hook rebuilds the scene while the
// tick walks the bubbles' figures, with a click waiting: the walk and the
// tick stop there, and the game starts over.
TEST(HoSceneBubbleShooter, ALoopHookRebuildingTheSceneStopsTheWalkOfTheFigures)
{
    HoParticleSystem sparks;  // outlives the world's emitters
    sparks.parse("Q 0 0 1\nE 100\nL 1\n", nullptr, "test");
    sparks.emissionDuration = 1;
    sparks.loopLength = 2;
    BubbleSetup setup = emptyBoard();
    setup.functions = "fun e_emit_started {\n  add ##rebuilds 1\n  if ##rebuilds = 1 { goto_clean bubbleshooter }\n}\n";
    BubbleWorld world(setup);
    ASSERT_TRUE(world.bind()) << world.allMessages();
    HoSceneBubbleShooter* scene = world.bubbles;
    ESceneElement* sparkling = scene->templateAt(1);
    ASSERT_NE(sparkling->renderable, nullptr);
    sparkling->hasParticles = true;
    sparkling->particleSystem = &sparks;
    sparkling->speed.setNumber(1.0f);  // the emitter runs while the figure animates
    world.put(0, 0, 1);
    world.put(0, 1, 1);
    world.pointAt(1024, 500);
    scene->tick();  // the emitters' first update; their loop comes at the second
    ASSERT_EQ(world.global("##rebuilds"), -1.0f);
    world.click(scene);
    world.content.endFrame();
    ASSERT_EQ(world.global("##rebuilds"), 1.0f) << "the first figure's loop rebuilt the scene";
    EXPECT_EQ(scene->bullet, nullptr);
    EXPECT_FALSE(scene->bound);
    EXPECT_TRUE(scene->stuck.empty());
}

// The sweep takes a part of a bound game (here set null as it would) and no
// rebuild follows: the game says so once, naming the scene and the part,
// and leaves play until a reset binds it again.
TEST(HoSceneBubbleShooter, AGameThatLostAPartLeavesPlayAndSaysSo)
{
    const struct Case {
        const char* part;
        HoKept<ESceneElement> HoSceneBubbleShooter::*member;
        // The render element still wears the game's picture here (only the
        // reference was cleared): it is not taken again.
        bool bindsAgain;
    } cases[] = {{"gun", &HoSceneBubbleShooter::gun, true},
                 {"place 0", &HoSceneBubbleShooter::place0, true},
                 {"place 1", &HoSceneBubbleShooter::place1, true},
                 {"render element", &HoSceneBubbleShooter::renderElement, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        BubbleWorld world(emptyBoard());
        ASSERT_TRUE(world.bind()) << world.allMessages();
        HoSceneBubbleShooter* scene = world.bubbles;
        scene->*c.member = nullptr;
        const size_t before = world.messages.size();
        for (int i = 0; i < 3; ++i)
            scene->tick();
        EXPECT_FALSE(scene->bound);
        EXPECT_TRUE(scene->grid.empty());
        ASSERT_EQ(world.messages.size(), before + 1) << world.allMessages();
        EXPECT_TRUE(world.hasMessage({"'bubbleshooter'", c.part, "leaves play"})) << world.allMessages();

        if (!c.bindsAgain)
            continue;
        runInScene(scene, "call bubbleshooter_reset");
        EXPECT_TRUE(world.bind()) << world.allMessages();
        EXPECT_NE(scene->*c.member, nullptr);
    }
}
