// KInput: the keyboard, mouse and wheel as the engine samples them.
//
// The window hands every SDL event to onSdlEvent; tests and input replay
// feed the same state through the inject functions, so everything here works
// with no window and no SDL initialisation.
//
// Keys are asked for by Windows virtual-key code, the numbering the engine's
// key table is written in. A table maps each code to the physical keys SDL
// reports: both Return keys are 13, both Alt keys 18, and the keypad digits
// give their navigation codes (insert, end, arrows, ...) while num lock is
// off, as keyboards do on the desktop the engine was first written for.
//
// Mouse buttons are kept as the physical buttons (left, right). Whether the
// user swapped them is a separate setting the engine applies when it picks
// its primary button; Linux desktops swap before the events reach us, so it
// is off unless set. The click flags are per logical button (primary,
// secondary): a press sets one and only the end of a tick clears it, so a
// click shorter than a frame still reaches the engine's poll. Until then the
// cursor reads as where the press was made: a slow frame may take the press
// together with the pointer's later moves, and the click belongs where it
// was made, not where the pointer went next. A press made while a click
// still waits for its tick waits with its place (one such press; later
// ones only move the pointer) and is offered as a click of its own at a
// later frame's poll, after a tick in which the buttons read up: a quick
// double click or two places clicked during one slow frame are two clicks,
// each where it was made. A button whose press waits reads up until the
// press is offered, even when held, so a reader of the button sees that
// press once.
//
// Input reaches the engine in the order it was made: keys, pointer moves,
// wheel turns and the window's own events (typed characters for a text
// field) that come after a waiting press wait behind it, and are delivered
// once its click has been taken by a tick. A key pressed just after a
// double click then answers what the second click brought up, not what the
// first one left.
//
// The mouse switch (the game's disable_mouse setting) off puts the cursor
// under the arrow keys: each tick moves it by the cursor speed.
//
// Main thread only.
#pragma once

#include "Kit/KEvent.h"

#include <functional>

union SDL_Event;

class KInput {
public:
    // Virtual-key codes the engine names.
    static constexpr int kKeyReturn = 13;
    static constexpr int kKeyLeft = 37;
    static constexpr int kKeyUp = 38;
    static constexpr int kKeyRight = 39;
    static constexpr int kKeyDown = 40;
    static constexpr int kKeyNumLock = 144;
    static constexpr int kKeyScrollLock = 145;

    // Physical mouse buttons.
    static constexpr int kButtonLeft = 0;
    static constexpr int kButtonRight = 1;
    // Logical buttons of the click flags.
    static constexpr int kButtonPrimary = 0;
    static constexpr int kButtonSecondary = 1;

    // Wheel units per notch, as the engine counts them.
    static constexpr int kWheelNotch = 120;
    // Window pixels the keyboard cursor moves per tick at speed 1.
    static constexpr float kKeyboardCursorStep = 4.0f;

    // Takes one SDL event (keys, mouse, wheel, window size); others are ignored.
    static void onSdlEvent(const SDL_Event& event);

    // The window hands its own events for the game (keys, buttons and typed
    // characters, for a text field) through here, after the SDL event they
    // came from, so they keep their place among the input: the listener gets
    // them at once, or when the input before them is delivered. One window
    // listens; its listener stays through reset and goes when the same
    // owner clears it.
    using WindowListener = std::function<void(const KEvent&)>;
    static void setWindowListener(const void* owner, WindowListener listener);
    static void clearWindowListener(const void* owner);
    static void passToWindow(const KEvent& event);

    // Whether a key of the virtual-key code is down now; false for unknown codes.
    static bool isKeyDown(int virtualKey);
    // Whether a key of the code went down since the last endTick, even when
    // it is up again by now; false for unknown codes.
    static bool wasKeyPressed(int virtualKey);
    // The toggle of num lock (144) or scroll lock (145); false for other codes.
    static bool isToggleOn(int virtualKey);

    // Whether the button is held; up while its press still waits behind a
    // click, so that a held press reaches the engine once, as its click.
    static bool isMouseButtonDown(int physicalButton);
    static bool areButtonsSwapped();
    static void setButtonsSwapped(bool swapped);

    // Set by a press of the logical button, cleared by endTick.
    static bool clickFlag(int logicalButton);
    // How many presses of the logical button were offered as clicks so far:
    // a poll that finds it grown knows its click is a new press, even when
    // the button read as down at the poll before (the second press of a
    // double click).
    static unsigned pressCount(int logicalButton);

    // The wheel movement since the last take (120 per notch, positive away
    // from the user), then 0. Held within the range of a 16-bit value.
    static int takeWheelDelta();

    // The cursor in window pixels; while a click flag is set, and through
    // the ticks of the frame whose poll took the press, where it was made.
    static int getMouseX();
    static int getMouseY();
    // A frame polls the input for its ticks: a press since the last poll
    // holds the pointer until the next. A queued press may become the click,
    // and input held behind a click taken by now is delivered.
    static void beginFrame();

    // The mouse switch: off hands the cursor to the arrow keys.
    static void setMouseEnabled(bool enabled);
    static bool isMouseEnabled();
    // Multiplies the keyboard cursor's step; not a finite number gives 1,
    // and it is held within 0..50.
    static void setCursorSpeed(float speed);
    static float cursorSpeed();
    // The window's client size, which the keyboard cursor stays inside.
    // The window's size events set it too.
    static void setCursorBounds(int width, int height);

    // The end of one 10 ms tick of the game: clears the click flags and the
    // key press marks and, with the mouse switch off, moves the cursor by the
    // arrow keys held.
    static void endTick();

    // Injected input, as if the window had received it.
    // By SDL key name ("A", "Right Ctrl", "Keypad 2", "Numlock"); false when
    // the name is no key.
    static bool injectKey(const char* keyName, bool down);
    // The first physical key of a virtual-key code; false for unknown codes.
    static bool injectVirtualKey(int virtualKey, bool down);
    static void injectMouseMove(int x, int y);
    static void injectMouseButton(int physicalButton, bool down);
    static void injectWheel(int delta);

    // Forgets every key, button, flag, setting and held input (tests).
    static void reset();
};
