// Tests of the match-3 effects: the cancel rule, moves, the board shake and
// its extension, and frees that leave nothing dangling.
#include "Match3World.h"

#include <gtest/gtest.h>

using namespace match3;

namespace {

Match3Board quietBoard()
{
    Match3Board layout;
    layout.figures = "0123" "1230" "2301" "3012";
    layout.kinds = {{1}, {2}, {3}, {4}, {1, 16, 0}, {2, 16, 0}};
    layout.extra = "set &props.hintTime 0";
    return layout;
}

} // namespace

TEST(HoScenesMatch3Effects, ShrinkingEndsABounceAndAShakeEndsNothing)
{
    Match3World world(quietBoard());
    world.settle();
    HoScenesMatch3* scene = world.scene;
    Figure* figure = world.at(1, 1);

    auto* bounce = new EffectPingPong(scene, figure, 15, 15);
    scene->addEffect(figure, bounce);
    scene->addEffect(figure, new EffectShake(scene, figure, 5));
    EXPECT_FALSE(bounce->done) << "a shake leaves the bounce running";
    scene->addEffect(figure, new EffectImplode(scene, figure, 0.05f));
    EXPECT_TRUE(bounce->done);
    EXPECT_FALSE(figure->effects.back()->done);
    world.tick();
    EXPECT_EQ(figure->effects.size(), 1u) << "ended effects go at their next visit";
    EXPECT_EQ(figure->effects.front()->kind, Effect::kImplode);
}

TEST(HoScenesMatch3Effects, MovesArriveOnTheirTarget)
{
    Match3World world(quietBoard());
    world.settle();
    HoScenesMatch3* scene = world.scene;
    Figure* figure = world.at(1, 1);
    const float x = figure->x;

    // Nearer than 1.5 steps: on the target in the first step.
    EffectMove near(scene, figure, x + 29, figure->y, 20);
    near.tick();
    EXPECT_TRUE(near.done);
    EXPECT_EQ(figure->x, x + 29);

    // A speed of 0 from a script moves at the smallest speed, never by a
    // division by zero, and the step limit still puts the figure there.
    EffectMove crawl(scene, figure, x + 30, figure->y, 0);
    for (int i = 0; i < 100000 && !crawl.done; ++i)
        crawl.tick();
    EXPECT_TRUE(crawl.done);
    EXPECT_EQ(figure->x, x + 30);
    EXPECT_TRUE(std::isfinite(figure->y));
}

TEST(HoScenesMatch3Effects, TwoShakersMakeOneLongerBoardShakeThatRestoresTheBoard)
{
    Match3World world(quietBoard());
    world.settle();
    ESceneElement* board = world.scene->board->element;
    board->x.setNumber(1000.5f);
    board->y.setNumber(700.25f);
    world.runScript("call match3_changeFigure 1 16 0 0\ncall match3_changeFigure 2 16 1 0");
    world.tick();
    ASSERT_EQ(world.scene->boardEffects.size(), 1u);
    EXPECT_EQ(world.scene->boardEffects.front()->stepLimit, 75u);

    // The shake advances with drawing, one step per tick.
    bool moved = false;
    for (int i = 0; i < 200 && !world.scene->boardEffects.empty(); ++i) {
        world.tick();
        world.scene->draw(1.0f, nullptr, true);
        moved = moved || board->x.number != 1000.5f || board->y.number != 700.25f;
    }
    EXPECT_TRUE(moved);
    EXPECT_TRUE(world.scene->boardEffects.empty());
    EXPECT_EQ(world.scene->runningBoardShake, nullptr);
    EXPECT_EQ(board->x.number, 1000.5f);
    EXPECT_EQ(board->y.number, 700.25f);
}

TEST(HoScenesMatch3Effects, AResetFromAnEventWaitsForTheWalk)
{
    // The script answers the first destruction with a reset: the board goes
    // once the cell step is over, never under it.
    Match3Board layout = quietBoard();
    layout.figures = "0003" "1230" "2301" "3012";
    Match3World world(layout, "fun on_start_destroying {\n  call match3_reset\n}\n");
    world.settle();
    ASSERT_TRUE(world.scene->initialized);
    world.at(0, 0)->y -= 100;
    for (int i = 0; i < 50 && world.scene->initialized; ++i)
        world.tick();
    EXPECT_EQ(world.variable("#onStartDestroying"), 3.0f) << "the whole shape went before the reset";
    EXPECT_FALSE(world.scene->initialized);
    world.tick();
    EXPECT_TRUE(world.scene->initialized) << "rebuilt from the variable";
    EXPECT_EQ(world.colours(), "1114/2341/3412/4123");
}

TEST(HoScenesMatch3Effects, ARebuildFromAnEventWaitsForTheWalk)
{
    // `goto_clean` of the scene from the end of a removal: the board and the
    // removal effect the cell step walks go once the step is over, and the
    // new script hears nothing of the old board meanwhile.
    Match3Board layout = quietBoard();
    layout.figures = "0003" "1230" "2301" "3012";
    Match3World world(layout, "fun on_destroyed {\n  goto_clean match3_test\n}\n");
    world.settle();
    ASSERT_TRUE(world.scene->initialized);
    world.at(0, 0)->y -= 100;
    for (int i = 0; i < 50 && world.scene->initialized; ++i)
        world.tick();
    EXPECT_FALSE(world.scene->initialized);
    EXPECT_EQ(world.variable("#onDestroyed"), 0.0f);
    world.tick();
    EXPECT_TRUE(world.scene->initialized) << world.allMessages();
    EXPECT_EQ(world.colours(), "1114/2341/3412/4123");
}

// An event run by an effect's tick may reset the effect's figure: its list
// empties, the effect itself is left to the walk, which frees it and stops.
TEST(HoScenesMatch3Effects, AnEffectWhoseTickResetsItsFigureEndsTheWalk)
{
    struct Resetting : Effect {
        Resetting(HoScenesMatch3* scene, Figure* figure) : Effect(scene, figure, kTimer) {}
        void tick() override { scene->resetFigure(figure); }
    };
    Match3World world(quietBoard());
    world.settle();
    Figure* figure = world.at(1, 1);
    ASSERT_NE(figure, nullptr);
    world.scene->addEffect(figure, new Resetting(world.scene, figure));
    world.scene->addEffect(figure, new EffectTimer(world.scene, figure));
    world.scene->visitFigureEffects(figure);
    EXPECT_TRUE(figure->free);
    EXPECT_TRUE(figure->effects.empty());
    EXPECT_EQ(world.scene->walkedEffect, nullptr);
}
