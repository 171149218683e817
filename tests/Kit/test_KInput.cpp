#include "Kit/KInput.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

class KInputTest : public ::testing::Test {
protected:
    void SetUp() override { KInput::reset(); }
    void TearDown() override { KInput::reset(); }
};

TEST_F(KInputTest, PhysicalKeysGiveTheirVirtualKeyCodes)
{
    struct Case {
        const char* keyName;
        bool numLock;
        int expectedDown;
        int expectedUp;
    };
    const Case cases[] = {
        {"A", false, 65, 66},
        {"Z", false, 90, 89},
        {"0", false, 48, 57},
        {"1", false, 49, 48},
        {"F12", false, 123, 122},
        {"Right Ctrl", false, 163, 162},
        {"Left Ctrl", false, 162, 163},
        {"Keypad Enter", false, 13, 108},
        {"Right Alt", false, 18, 17},
        {"`", false, 192, 0},
        {"[", false, 219, 221},
        {"Left GUI", false, 91, 92},
        // The keypad gives digits with num lock on, navigation keys with it off.
        {"Keypad 2", true, 98, 40},
        {"Keypad 2", false, 40, 98},
        {"Keypad 5", false, 12, 101},
        {"Keypad .", true, 110, 46},
        {"Keypad .", false, 46, 110},
        {"Keypad 0", false, 45, 96},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyName);
        KInput::reset();
        if (c.numLock) {
            ASSERT_TRUE(KInput::injectKey("Numlock", true));
            KInput::injectKey("Numlock", false);
        }
        ASSERT_TRUE(KInput::injectKey(c.keyName, true));
        EXPECT_TRUE(KInput::isKeyDown(c.expectedDown));
        EXPECT_FALSE(KInput::isKeyDown(c.expectedUp));
        KInput::injectKey(c.keyName, false);
        EXPECT_FALSE(KInput::isKeyDown(c.expectedDown));
    }
}

TEST_F(KInputTest, UnknownKeysAreRefusedAndReadAsUp)
{
    EXPECT_FALSE(KInput::injectKey("no such key", true));
    EXPECT_FALSE(KInput::injectKey(nullptr, true));
    EXPECT_FALSE(KInput::injectVirtualKey(300, true));
    EXPECT_FALSE(KInput::isKeyDown(-1));
    EXPECT_FALSE(KInput::isKeyDown(0));
    EXPECT_FALSE(KInput::isKeyDown(100000));
    EXPECT_FALSE(KInput::isMouseButtonDown(2));
    EXPECT_FALSE(KInput::clickFlag(-1));
}

TEST_F(KInputTest, LockKeysToggleOnPressOnly)
{
    KInput::injectKey("ScrollLock", true);
    EXPECT_TRUE(KInput::isToggleOn(KInput::kKeyScrollLock));
    KInput::injectKey("ScrollLock", true); // auto-repeat is no new press
    KInput::injectKey("ScrollLock", false);
    EXPECT_TRUE(KInput::isToggleOn(KInput::kKeyScrollLock));
    EXPECT_FALSE(KInput::isToggleOn(KInput::kKeyNumLock));
    KInput::injectKey("ScrollLock", true);
    EXPECT_FALSE(KInput::isToggleOn(KInput::kKeyScrollLock));
}

TEST_F(KInputTest, ClickFlagsFollowTheLogicalButtonUntilTheTickEnds)
{
    KInput::injectMouseButton(KInput::kButtonLeft, true);
    KInput::injectMouseButton(KInput::kButtonLeft, false);
    EXPECT_FALSE(KInput::isMouseButtonDown(KInput::kButtonLeft));
    EXPECT_TRUE(KInput::clickFlag(KInput::kButtonPrimary));
    EXPECT_FALSE(KInput::clickFlag(KInput::kButtonSecondary));
    KInput::endTick();
    EXPECT_FALSE(KInput::clickFlag(KInput::kButtonPrimary));
    KInput::endTick(); // a tick with the buttons up: the next press is a click at once

    KInput::setButtonsSwapped(true);
    KInput::injectMouseButton(KInput::kButtonRight, true);
    EXPECT_TRUE(KInput::isMouseButtonDown(KInput::kButtonRight));
    EXPECT_TRUE(KInput::clickFlag(KInput::kButtonPrimary));
    EXPECT_FALSE(KInput::clickFlag(KInput::kButtonSecondary));
}

// A slow frame takes a click together with the pointer's later moves: the
// tick that takes the click sees the pointer where it was pressed, the next
// one where it went.
TEST_F(KInputTest, APendingClickKeepsThePointerWhereItWasPressed)
{
    KInput::setCursorBounds(800, 600);
    KInput::injectMouseMove(30, 40);
    KInput::injectMouseButton(KInput::kButtonLeft, true);
    KInput::injectMouseButton(KInput::kButtonLeft, false);
    KInput::injectMouseMove(600, 200);
    EXPECT_EQ(KInput::getMouseX(), 30);
    EXPECT_EQ(KInput::getMouseY(), 40);
    // The frame that polls the press runs more ticks: its button reads down
    // through all of them, and the pointer stays with it.
    KInput::beginFrame();
    KInput::endTick();
    KInput::endTick();
    EXPECT_EQ(KInput::getMouseX(), 30);
    EXPECT_EQ(KInput::getMouseY(), 40);
    KInput::beginFrame();
    EXPECT_EQ(KInput::getMouseX(), 600);
    EXPECT_EQ(KInput::getMouseY(), 200);
}

// Presses that come while a click still waits for its tick (a double click,
// or two places clicked, during one slow frame) are clicks of their own, in
// order, each at its place and its button: one per frame's poll, each after
// a tick that read the buttons up. One press waits behind a click; a burst
// (clicks made while the game loads) arrives as two clicks, not as a string
// of stale ones.
TEST_F(KInputTest, PressesInOneFramesEventsAreClicksOfTheirOwn)
{
    struct Press {
        int button, x, y;
    };
    struct Case {
        const char* name;
        std::vector<Press> pressed;
        std::vector<Press> taken;
        std::vector<int> ticksPerFrame;  // frames of one tick take a click every other frame
    };
    const Press doubleClick = {KInput::kButtonLeft, 30, 40};
    const Press secondary = {KInput::kButtonRight, 500, 100};
    const Press elsewhere = {KInput::kButtonLeft, 700, 300};
    const Case cases[] = {
        {"double click", {doubleClick, doubleClick}, {doubleClick, doubleClick}, {1, 1, 2}},
        {"two places", {secondary, elsewhere}, {secondary, elsewhere}, {2, 2, 1}},
        {"burst", {doubleClick, secondary, elsewhere, doubleClick}, {doubleClick, secondary}, {1, 2, 2, 1}},
    };
    KInput::setCursorBounds(800, 600);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KInput::reset();
        KInput::setCursorBounds(800, 600);
        for (const Press& press : c.pressed) {
            KInput::injectMouseMove(press.x, press.y);
            KInput::injectMouseButton(press.button, true);
            KInput::injectMouseButton(press.button, false);
        }
        KInput::injectMouseMove(10, 10);
        std::vector<Press> taken;
        for (int ticks : c.ticksPerFrame) {
            KInput::beginFrame();
            for (int t = 0; t < ticks; ++t) {
                const bool primary = KInput::clickFlag(KInput::kButtonPrimary);
                const bool secondaryClick = KInput::clickFlag(KInput::kButtonSecondary);
                EXPECT_FALSE(primary && secondaryClick);
                if (primary || secondaryClick) {
                    EXPECT_EQ(t, 0) << "a click is taken by the first tick of the frame that polls it";
                    taken.push_back({primary ? KInput::kButtonLeft : KInput::kButtonRight, KInput::getMouseX(),
                                     KInput::getMouseY()});
                }
                KInput::endTick();
            }
        }
        ASSERT_EQ(taken.size(), c.taken.size());
        unsigned primaries = 0;
        for (size_t i = 0; i < taken.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(taken[i].button, c.taken[i].button);
            EXPECT_EQ(taken[i].x, c.taken[i].x);
            EXPECT_EQ(taken[i].y, c.taken[i].y);
            primaries += c.taken[i].button == KInput::kButtonLeft ? 1 : 0;
        }
        EXPECT_EQ(KInput::pressCount(KInput::kButtonPrimary), primaries);
        EXPECT_EQ(KInput::pressCount(KInput::kButtonSecondary), taken.size() - primaries);
        KInput::beginFrame();
        EXPECT_FALSE(KInput::clickFlag(KInput::kButtonPrimary) || KInput::clickFlag(KInput::kButtonSecondary));
        EXPECT_EQ(KInput::getMouseX(), 10);
    }
}

// The match-3 boards read a button tick by tick as held or clicked, and
// take a press where it goes down. A press waiting behind a click leaves its
// button up until its click comes, held or not: the second press of a double
// click is not lost in a button that never read up, and a press of the other
// button is not taken early, at the first click's place.
TEST_F(KInputTest, AButtonReadTickByTickGoesDownOncePerPressAtItsPlace)
{
    struct Action {
        int button, x, y;
        bool held;
    };
    struct Case {
        const char* what;
        std::vector<Action> pressed;
        int readButton;
        std::vector<int> pressedAtX;
    };
    const int L = KInput::kButtonLeft, R = KInput::kButtonRight;
    const Case cases[] = {
        {"a double click whose second press is held", {{L, 30, 40, false}, {L, 30, 40, true}}, L, {30, 30}},
        {"the other button held behind a click", {{L, 30, 40, false}, {R, 500, 100, true}}, R, {500}},
        {"both buttons at once", {{L, 30, 40, true}, {R, 500, 100, true}}, R, {500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KInput::reset();
        KInput::setCursorBounds(800, 600);
        for (const Action& a : c.pressed) {
            KInput::injectMouseMove(a.x, a.y);
            KInput::injectMouseButton(a.button, true);
            if (!a.held)
                KInput::injectMouseButton(a.button, false);
        }
        KInput::injectMouseMove(10, 10);
        const int logical = c.readButton == L ? KInput::kButtonPrimary : KInput::kButtonSecondary;
        std::vector<int> pressedAtX;
        bool wasDown = false;
        for (int frame = 0; frame < 6; ++frame) {
            KInput::beginFrame();
            const bool down = KInput::isMouseButtonDown(c.readButton) || KInput::clickFlag(logical);
            if (down && !wasDown)
                pressedAtX.push_back(KInput::getMouseX());
            wasDown = down;
            KInput::endTick();
        }
        EXPECT_EQ(pressedAtX, c.pressedAtX);
        EXPECT_TRUE(KInput::isMouseButtonDown(c.readButton)) << "the held press reads held once it came";
    }
}

// A slow frame's poll may take a double click and a key together. The
// second press waits behind the first click; the key, and the character it
// typed for a text field, came after it and wait behind it too: the engine
// sees click, click, key, each in a tick of its own, never the key beside
// the first click (the key would answer what the first click left on
// screen, not what the second one asks). Fed as the window's SDL events and
// as injected input.
TEST_F(KInputTest, InputAfterAWaitingPressReachesTheEngineAfterIt)
{
    std::string typed;
    const int owner = 0;
    KInput::setWindowListener(&owner, [&typed](const KEvent& event) {
        if (event.type == K_EVENT_CHARACTER)
            typed += static_cast<char>(event.character);
    });
    // One press: the key comes while its click, already offered, waits for
    // its tick (the engine reads keys before clicks in a tick). Two: behind
    // the second press, which waits for a tick of its own.
    for (const auto& [sdlEvents, pressCount] : {std::pair {true, 2}, {false, 2}, {true, 1}, {false, 1}}) {
        // Named apart: the lambdas below capture them.
        const bool fromWindow = sdlEvents;
        const int presses = pressCount;
        SCOPED_TRACE(std::string(fromWindow ? "SDL events, " : "injected, ") + std::to_string(presses) + " press(es)");
        KInput::reset();
        KInput::setCursorBounds(800, 600);
        typed.clear();
        auto button = [&](bool down) {
            if (!fromWindow)
                return KInput::injectMouseButton(KInput::kButtonLeft, down);
            SDL_Event event {};
            event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            event.button.button = SDL_BUTTON_LEFT;
            event.button.x = 30;
            event.button.y = 40;
            KInput::onSdlEvent(event);
        };
        auto escape = [&](bool down) {
            if (!fromWindow)
                return void(KInput::injectKey("Escape", down));
            SDL_Event event {};
            event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
            event.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
            KInput::onSdlEvent(event);
        };
        KInput::injectMouseMove(30, 40);
        for (int press = 0; press < presses; ++press) {
            button(true);
            button(false);
        }
        escape(true);
        KEvent character;
        character.type = K_EVENT_CHARACTER;
        character.character = 'x';
        KInput::passToWindow(character);
        escape(false);

        // What each frame of one tick sees, frames that see nothing left out.
        std::vector<std::string> seen;
        for (int frame = 0; frame < 8; ++frame) {
            KInput::beginFrame();
            std::string sees;
            if (KInput::clickFlag(KInput::kButtonPrimary))
                sees += "click ";
            if (KInput::wasKeyPressed(27) || KInput::isKeyDown(27))
                sees += "Escape ";
            sees += typed;
            typed.clear();
            if (!sees.empty())
                seen.push_back(sees);
            KInput::endTick();
        }
        std::vector<std::string> expected(presses, "click ");
        expected.push_back("Escape x");
        EXPECT_EQ(seen, expected);
    }
    KInput::clearWindowListener(&owner);
}

// While the game stops ticking (a load) with a press waiting, input keeps
// coming. What is held is bounded, yet none of it is lost: no key is left
// down, and the pointer ends where it went last.
TEST_F(KInputTest, AFloodBehindAWaitingPressLeavesNoKeyDown)
{
    KInput::setCursorBounds(800, 600);
    KInput::injectMouseMove(30, 40);
    for (int press = 0; press < 2; ++press) {
        KInput::injectMouseButton(KInput::kButtonLeft, true);
        KInput::injectMouseButton(KInput::kButtonLeft, false);
    }
    KInput::injectKey("Escape", true);
    for (int i = 0; i < 2000; ++i) {
        KInput::injectKey("A", true);
        KInput::injectMouseMove(i % 800, 100);
        KInput::injectKey("A", false);
    }
    KInput::injectKey("Escape", false);
    KInput::injectMouseMove(500, 300);
    for (int frame = 0; frame < 6; ++frame) {
        KInput::beginFrame();
        KInput::endTick();
    }
    KInput::beginFrame();
    EXPECT_FALSE(KInput::isKeyDown(27));
    EXPECT_FALSE(KInput::isKeyDown(65));
    EXPECT_EQ(KInput::getMouseX(), 500);
    EXPECT_EQ(KInput::getMouseY(), 300);
}

TEST_F(KInputTest, AKeyTappedWithinATickStaysPressedUntilTheTickEnds)
{
    KInput::injectKey("Escape", true);
    KInput::injectKey("Escape", false);
    EXPECT_FALSE(KInput::isKeyDown(27));
    EXPECT_TRUE(KInput::wasKeyPressed(27));
    EXPECT_FALSE(KInput::wasKeyPressed(13));
    KInput::endTick();
    EXPECT_FALSE(KInput::wasKeyPressed(27));

    // Held across a tick, a key repeats its down events: no new press.
    KInput::injectKey("Escape", true);
    KInput::endTick();
    KInput::injectKey("Escape", true);
    EXPECT_TRUE(KInput::isKeyDown(27));
    EXPECT_FALSE(KInput::wasKeyPressed(27));
    EXPECT_FALSE(KInput::wasKeyPressed(300));
}

TEST_F(KInputTest, WheelAddsUpUntilTakenAndStaysIn16Bits)
{
    KInput::injectWheel(KInput::kWheelNotch);
    KInput::injectWheel(KInput::kWheelNotch);
    EXPECT_EQ(KInput::takeWheelDelta(), 240);
    EXPECT_EQ(KInput::takeWheelDelta(), 0);
    for (int i = 0; i < 1000; ++i)
        KInput::injectWheel(-1000000);
    EXPECT_EQ(KInput::takeWheelDelta(), -32768);
}

TEST_F(KInputTest, ArrowKeysMoveTheCursorOnlyWithTheMouseSwitchOff)
{
    KInput::setCursorBounds(200, 100);
    KInput::injectMouseMove(50, 50);
    KInput::injectVirtualKey(KInput::kKeyRight, true);
    KInput::endTick();
    EXPECT_EQ(KInput::getMouseX(), 50);

    KInput::setMouseEnabled(false);
    KInput::setCursorSpeed(2);
    for (int i = 0; i < 3; ++i)
        KInput::endTick();
    EXPECT_EQ(KInput::getMouseX(), 50 + 3 * static_cast<int>(2 * KInput::kKeyboardCursorStep));
    EXPECT_EQ(KInput::getMouseY(), 50);

    // The cursor stays inside the window.
    KInput::injectVirtualKey(KInput::kKeyRight, false);
    KInput::injectVirtualKey(KInput::kKeyUp, true);
    for (int i = 0; i < 100; ++i)
        KInput::endTick();
    EXPECT_EQ(KInput::getMouseY(), 0);
    KInput::injectMouseMove(5000, -20);
    EXPECT_EQ(KInput::getMouseX(), 199);
    EXPECT_EQ(KInput::getMouseY(), 0);

    KInput::setCursorSpeed(std::nanf(""));
    EXPECT_EQ(KInput::cursorSpeed(), 1.0f);
    KInput::setCursorSpeed(-3);
    EXPECT_EQ(KInput::cursorSpeed(), 0.0f);
}

} // namespace
