// A frame's remaining ticks are dropped once the content reaches its switch
// step while a built content waits to replace it. The waiting content is
// built on the engine's content-switch thread.
#include "Game/RecordingContent.h"

#include <gtest/gtest.h>

using enginetest::EngineFixture;
using enginetest::RecordingContent;

namespace {

class HoContentUpdateThreads : public EngineFixture {};

TEST_F(HoContentUpdateThreads, TheSwitchStepEndsTheFrameOnlyWhileAContentWaits)
{
    // The first tick of a frame reaches the switch step.
    hooks.onTick = [](RecordingContent& content) {
        if (content.transitionState() == HoContent::kTransitionIdle)
            content.setTransitionState(HoContent::kTransitionSwitch);
    };
    Strova engine(game.get());
    engine.load();
    HoContent* main = engine.currentContent();
    ASSERT_NE(main, nullptr);

    // The load's forced tick reaches the switch step.
    main->update(0);
    main->setTransitionState(HoContent::kTransitionIdle);

    // Nobody waits: the frame runs all its ticks.
    uint32_t before = main->tickCounter();
    main->update(4);
    EXPECT_EQ(main->tickCounter(), before + 4);

    main->setTransitionState(HoContent::kTransitionIdle);
    ASSERT_TRUE(engine.switchContentAsync("se"));
    engine.waitForContentSwitch();
    ASSERT_NE(engine.pendingContent(), nullptr);
    before = main->tickCounter();
    main->update(4);
    EXPECT_EQ(main->tickCounter(), before + 1) << "the rest of the frame waits for the hand-over";
}

} // namespace
