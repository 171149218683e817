#include "Game/HoInput.h"
#include "Kit/KInput.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr int kIndexA = 25;
constexpr int kIndexReturn = 7;

class HoInputTest : public ::testing::Test {
protected:
    void SetUp() override { KInput::reset(); }
    void TearDown() override { KInput::reset(); }

    // One engine frame: poll, then the ticks the frame timing granted, each
    // ending as the content ends it. Returns what each tick saw of a key.
    struct TickView {
        bool down;
        bool latched;
        bool justPressed;
    };
    std::vector<TickView> frame(int ticks, int keyIndex)
    {
        std::vector<TickView> seen;
        input.poll();
        for (int t = 0; t < ticks; ++t) {
            seen.push_back({input.isKeyDown(keyIndex), input.isKeyLatched(keyIndex), input.isKeyJustPressed(keyIndex)});
            input.endTick();
        }
        return seen;
    }

    HoInput input;
};

TEST_F(HoInputTest, KeyHeldAcrossThreeFramesIsJustPressedInExactlyOneTick)
{
    // Frames may grant no tick (the first frame after a stall) or several.
    const std::vector<std::vector<int>> tickPatterns = {{1, 1, 1}, {0, 2, 1}, {3, 1, 2}, {1, 0, 0}};
    for (const auto& pattern : tickPatterns) {
        SCOPED_TRACE(::testing::PrintToString(pattern));
        KInput::reset();
        input = HoInput();
        KInput::injectVirtualKey(65, true);
        std::vector<TickView> ticks;
        for (int granted : pattern) {
            auto seen = frame(granted, kIndexA);
            ticks.insert(ticks.end(), seen.begin(), seen.end());
        }
        int justPressed = 0;
        for (size_t i = 0; i < ticks.size(); ++i) {
            EXPECT_TRUE(ticks[i].down);
            EXPECT_TRUE(ticks[i].latched);
            justPressed += ticks[i].justPressed;
        }
        EXPECT_EQ(justPressed, 1);
        ASSERT_FALSE(ticks.empty());
        EXPECT_TRUE(ticks.front().justPressed);

        // Released: down goes at the next poll, latched after its tick.
        KInput::injectVirtualKey(65, false);
        auto released = frame(2, kIndexA);
        EXPECT_FALSE(released[0].down);
        EXPECT_TRUE(released[0].latched);
        EXPECT_FALSE(released[1].latched);
    }
}

TEST_F(HoInputTest, ClickShorterThanAFrameIsSeen)
{
    KInput::injectMouseButton(KInput::kButtonLeft, true);
    KInput::injectMouseButton(KInput::kButtonLeft, false);
    input.poll();
    EXPECT_TRUE(input.isButtonDown(HoInput::kButtonPrimary));
    EXPECT_TRUE(input.isButtonJustPressed(HoInput::kButtonPrimary));
    EXPECT_FALSE(input.isButtonDown(HoInput::kButtonSecondary));
    input.endTick();
    input.poll();
    EXPECT_FALSE(input.isButtonDown(HoInput::kButtonPrimary));
    EXPECT_FALSE(input.isButtonJustPressed(HoInput::kButtonPrimary));
}

// A key that goes down and up between two polls (a quick tap, or both
// events arriving in one batch) is pressed in one tick and released in the
// next, however the frames grant their ticks.
TEST_F(HoInputTest, KeyTappedBetweenTwoPollsIsPressedOnceThenReleased)
{
    const std::vector<std::vector<int>> tickPatterns = {{1, 1}, {2, 1}, {0, 1, 1}, {3, 0, 1}};
    for (const auto& pattern : tickPatterns) {
        SCOPED_TRACE(::testing::PrintToString(pattern));
        KInput::reset();
        input = HoInput();
        KInput::injectVirtualKey(65, true);
        KInput::injectVirtualKey(65, false);
        std::vector<TickView> ticks;
        for (int granted : pattern) {
            auto seen = frame(granted, kIndexA);
            ticks.insert(ticks.end(), seen.begin(), seen.end());
        }
        ASSERT_FALSE(ticks.empty());
        EXPECT_TRUE(ticks.front().justPressed);
        int pressed = 0, released = 0;
        for (const TickView& tick : ticks) {
            pressed += tick.justPressed;
            released += !tick.down && tick.latched;
        }
        EXPECT_EQ(pressed, 1);
        EXPECT_EQ(released, 1);
        const TickView after = frame(1, kIndexA).front();
        EXPECT_FALSE(after.down || after.latched || after.justPressed);
    }

    // With the mouse switch off, a tap of return is a short click.
    KInput::reset();
    input = HoInput();
    KInput::setMouseEnabled(false);
    KInput::injectVirtualKey(KInput::kKeyReturn, true);
    KInput::injectVirtualKey(KInput::kKeyReturn, false);
    input.poll();
    EXPECT_TRUE(input.isButtonJustPressed(HoInput::kButtonPrimary));
    input.endTick();
    input.poll();
    EXPECT_FALSE(input.isButtonDown(HoInput::kButtonPrimary));
}

// A double click on a slow frame: both presses in one frame's events, or
// the second in the next frame's while the first still reads as down, or
// the second still held. Each press is just pressed in a tick of its own,
// however many ticks the frames run.
TEST_F(HoInputTest, EachPressOfADoubleClickIsPressedOnce)
{
    struct Case {
        const char* what;
        std::vector<int> pressesBeforeFrame; // a press and release each
        bool lastHeld;
    };
    const Case cases[] = {
        {"both presses in one frame's events", {2, 0, 0, 0}, false},
        {"one press in each of two frames' events", {1, 1, 0, 0}, false},
        {"the second press held", {2, 0, 0, 0}, true},
    };
    for (int ticksPerFrame : {1, 3}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", ticks per frame " + std::to_string(ticksPerFrame));
            KInput::reset();
            input = HoInput();
            int pressed = 0;
            for (size_t f = 0; f < c.pressesBeforeFrame.size(); ++f) {
                for (int p = 0; p < c.pressesBeforeFrame[f]; ++p) {
                    KInput::injectMouseButton(KInput::kButtonLeft, true);
                    if (!(c.lastHeld && p + 1 == c.pressesBeforeFrame[f]))
                        KInput::injectMouseButton(KInput::kButtonLeft, false);
                }
                input.poll();
                for (int t = 0; t < ticksPerFrame; ++t) {
                    pressed += input.isButtonJustPressed(HoInput::kButtonPrimary);
                    input.endTick();
                }
            }
            EXPECT_EQ(pressed, 2);
        }
    }
}

// A button just pressed in a tick, and where the pointer read then.
struct Pressed {
    int logicalButton, x, y;
    bool operator==(const Pressed&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Pressed& p)
{
    return out << (p.logicalButton == HoInput::kButtonPrimary ? "primary" : "secondary") << " at " << p.x << "," << p.y;
}

// Presses of either button made while a click still waits for its tick,
// released or still held at the poll: each is just pressed in one tick only,
// in order, with the pointer where it was made. A held press is not seen
// through its button before its click comes.
TEST_F(HoInputTest, EveryPressIsPressedOnceAtItsPlace)
{
    struct Action {
        int physicalButton;
        bool down;
        int x, y;
    };
    constexpr int L = KInput::kButtonLeft, R = KInput::kButtonRight;
    constexpr int P = HoInput::kButtonPrimary, S = HoInput::kButtonSecondary;
    struct Case {
        const char* what;
        bool swapped;
        std::vector<std::vector<Action>> framesEvents;
        std::vector<Pressed> pressed;
    };
    const Case cases[] = {
        {"a double click of one button in one frame", false,
         {{{L, true, 30, 40}, {L, false, 30, 40}, {L, true, 30, 40}, {L, false, 30, 40}}},
         {{P, 30, 40}, {P, 30, 40}}},
        {"a double click whose second press is held", false,
         {{{L, true, 30, 40}, {L, false, 30, 40}, {L, true, 30, 40}}},
         {{P, 30, 40}, {P, 30, 40}}},
        {"the other button behind a click, released before the poll", false,
         {{{L, true, 30, 40}, {L, false, 30, 40}, {R, true, 500, 100}, {R, false, 500, 100}}},
         {{P, 30, 40}, {S, 500, 100}}},
        {"the other button behind a click, held at the poll", false,
         {{{L, true, 30, 40}, {L, false, 30, 40}, {R, true, 500, 100}}},
         {{P, 30, 40}, {S, 500, 100}}},
        {"the other button pressed in the next frame and held", false,
         {{{R, true, 30, 40}, {R, false, 30, 40}}, {{L, true, 500, 100}}},
         {{S, 30, 40}, {P, 500, 100}}},
        {"both buttons at once, held", false,
         {{{L, true, 30, 40}, {R, true, 30, 40}}},
         {{P, 30, 40}, {S, 30, 40}}},
        {"swapped buttons: the other button held behind a click", true,
         {{{R, true, 30, 40}, {R, false, 30, 40}, {L, true, 500, 100}}},
         {{P, 30, 40}, {S, 500, 100}}},
        {"one press held across several frames", false,
         {{{L, true, 30, 40}}, {}, {}},
         {{P, 30, 40}}},
        {"the other button pressed again and held while a press still waits", false,
         {{{R, true, 30, 40}, {L, true, 500, 100}}, {{R, false, 30, 40}}, {{R, true, 200, 300}}},
         {{S, 30, 40}, {P, 500, 100}, {S, 200, 300}}},
        {"a third click in a later frame than two quick ones", false,
         {{{L, true, 30, 40}, {L, false, 30, 40}, {L, true, 500, 100}, {L, false, 500, 100}},
          {},
          {{L, true, 200, 300}, {L, false, 200, 300}}},
         {{P, 30, 40}, {P, 500, 100}, {P, 200, 300}}},
    };
    for (int ticksPerFrame : {1, 3}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", ticks per frame " + std::to_string(ticksPerFrame));
            KInput::reset();
            input = HoInput();
            KInput::setCursorBounds(800, 600);
            KInput::setButtonsSwapped(c.swapped);
            std::vector<Pressed> pressed;
            // Frames enough for the queued press to come; held buttons stay held.
            for (size_t f = 0; f < c.framesEvents.size() + 4; ++f) {
                if (f < c.framesEvents.size()) {
                    for (const Action& a : c.framesEvents[f]) {
                        KInput::injectMouseMove(a.x, a.y);
                        KInput::injectMouseButton(a.physicalButton, a.down);
                    }
                }
                KInput::injectMouseMove(10, 10);
                input.poll();
                for (int t = 0; t < ticksPerFrame; ++t) {
                    for (int b : {P, S}) {
                        if (input.isButtonJustPressed(b))
                            pressed.push_back({b, KInput::getMouseX(), KInput::getMouseY()});
                    }
                    input.endTick();
                }
            }
            EXPECT_EQ(pressed, c.pressed);
        }
    }
}

TEST_F(HoInputTest, PrimaryButtonFollowsSwapAndMouseSwitch)
{
    struct Case {
        const char* what;
        bool swapped;
        bool mouseEnabled;
        int physicalButtonHeld; // -1: none
        bool returnHeld;
        bool primary;
        bool secondary;
    };
    const Case cases[] = {
        {"left is primary", false, true, KInput::kButtonLeft, false, true, false},
        {"right is secondary", false, true, KInput::kButtonRight, false, false, true},
        {"swapped: right is primary", true, true, KInput::kButtonRight, false, true, false},
        {"swapped: left is secondary", true, true, KInput::kButtonLeft, false, false, true},
        {"mouse off: return is primary", false, false, -1, true, true, false},
        {"mouse on: return is no button", false, true, -1, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KInput::reset();
        input = HoInput();
        KInput::setButtonsSwapped(c.swapped);
        KInput::setMouseEnabled(c.mouseEnabled);
        if (c.physicalButtonHeld >= 0) {
            KInput::injectMouseButton(c.physicalButtonHeld, true);
            KInput::endTick(); // only the held state counts, not the click flag
        }
        KInput::injectVirtualKey(KInput::kKeyReturn, c.returnHeld);
        input.poll();
        EXPECT_EQ(input.isButtonDown(HoInput::kButtonPrimary), c.primary);
        EXPECT_EQ(input.isButtonDown(HoInput::kButtonSecondary), c.secondary);
        EXPECT_EQ(input.isKeyDown(kIndexReturn), c.returnHeld);
    }
}

TEST_F(HoInputTest, WheelLastsOneTick)
{
    KInput::injectWheel(-2 * KInput::kWheelNotch);
    input.poll();
    EXPECT_EQ(input.wheel(), -240);
    input.endTick();
    EXPECT_EQ(input.wheel(), 0);
    input.poll();
    EXPECT_EQ(input.wheel(), 0);
}

TEST_F(HoInputTest, LockKeysReadTheirLightNotTheKey)
{
    KInput::injectKey("Numlock", true);
    input.poll();
    EXPECT_TRUE(input.isKeyDown(HoInput::kNumLockIndex));
    input.endTick();
    KInput::injectKey("Numlock", false);
    input.poll();
    EXPECT_TRUE(input.isKeyDown(HoInput::kNumLockIndex)); // released, light still on
    EXPECT_FALSE(input.isKeyDown(HoInput::kScrollLockIndex));
}

TEST_F(HoInputTest, KeyTableOrderAndBadIndices)
{
    const std::pair<int, int> rows[] = {{0, 37}, {3, 39}, {7, 13}, {8, 163}, {9, 162}, {10, 112}, {25, 65}, {51, 48},
                                        {61, 96}, {73, 109}, {76, 12}, {80, 144}, {82, 186}, {92, 222}, {99, 34}};
    for (auto [index, code] : rows)
        EXPECT_EQ(HoInput::virtualKey(index), code) << "index " << index;
    EXPECT_EQ(HoInput::virtualKey(-1), 0);
    EXPECT_EQ(HoInput::virtualKey(100), 0);

    KInput::injectVirtualKey(34, true);
    input.poll();
    EXPECT_TRUE(input.isKeyDown(99));
    EXPECT_FALSE(input.isKeyDown(100));
    EXPECT_FALSE(input.isKeyJustPressed(-1));
    EXPECT_FALSE(input.isButtonDown(2));

    input.clearDown();
    EXPECT_FALSE(input.isKeyDown(99));
}

} // namespace
