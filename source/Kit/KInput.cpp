#include "Kit/KInput.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <utility>

namespace {

// Which num-lock state a row of the key table needs.
enum class NumLock : signed char { Any, On, Off };

struct KeyRow {
    int virtualKey;
    SDL_Scancode scancode;
    NumLock numLock;
};

constexpr int kKeyRowCount = 113;

struct KeyTable {
    std::array<KeyRow, kKeyRowCount> rows {};
    int filled = 0;
};

constexpr KeyTable makeKeyTable()
{
    KeyTable table;
    auto& rows = table.rows;
    int& n = table.filled;
    auto add = [&](int virtualKey, SDL_Scancode scancode, NumLock numLock = NumLock::Any) {
        rows[n++] = {virtualKey, scancode, numLock};
    };
    auto code = [](int first, int i) { return static_cast<SDL_Scancode>(first + i); };

    add(37, SDL_SCANCODE_LEFT);
    add(38, SDL_SCANCODE_UP);
    add(40, SDL_SCANCODE_DOWN);
    add(39, SDL_SCANCODE_RIGHT);
    add(32, SDL_SCANCODE_SPACE);
    add(160, SDL_SCANCODE_LSHIFT);
    add(161, SDL_SCANCODE_RSHIFT);
    add(13, SDL_SCANCODE_RETURN);
    add(13, SDL_SCANCODE_KP_ENTER);
    add(163, SDL_SCANCODE_RCTRL);
    add(162, SDL_SCANCODE_LCTRL);
    for (int i = 0; i < 12; ++i)
        add(112 + i, code(SDL_SCANCODE_F1, i));
    add(8, SDL_SCANCODE_BACKSPACE);
    add(9, SDL_SCANCODE_TAB);
    add(27, SDL_SCANCODE_ESCAPE);
    for (int i = 0; i < 26; ++i)
        add(65 + i, code(SDL_SCANCODE_A, i));
    // SDL numbers the digit row 1..9 then 0; the virtual keys run 0..9.
    add(48, SDL_SCANCODE_0);
    for (int i = 0; i < 9; ++i)
        add(49 + i, code(SDL_SCANCODE_1, i));
    add(96, SDL_SCANCODE_KP_0, NumLock::On);
    for (int i = 0; i < 9; ++i)
        add(97 + i, code(SDL_SCANCODE_KP_1, i), NumLock::On);
    add(106, SDL_SCANCODE_KP_MULTIPLY);
    add(107, SDL_SCANCODE_KP_PLUS);
    add(109, SDL_SCANCODE_KP_MINUS);
    add(110, SDL_SCANCODE_KP_PERIOD, NumLock::On);
    add(111, SDL_SCANCODE_KP_DIVIDE);
    add(12, SDL_SCANCODE_CLEAR);
    add(12, SDL_SCANCODE_KP_5, NumLock::Off);
    add(18, SDL_SCANCODE_LALT);
    add(18, SDL_SCANCODE_RALT);
    add(91, SDL_SCANCODE_LGUI);
    add(92, SDL_SCANCODE_RGUI);
    add(144, SDL_SCANCODE_NUMLOCKCLEAR);
    add(145, SDL_SCANCODE_SCROLLLOCK);
    add(186, SDL_SCANCODE_SEMICOLON);
    add(187, SDL_SCANCODE_EQUALS);
    add(188, SDL_SCANCODE_COMMA);
    add(189, SDL_SCANCODE_MINUS);
    add(190, SDL_SCANCODE_PERIOD);
    add(191, SDL_SCANCODE_SLASH);
    add(192, SDL_SCANCODE_GRAVE);
    add(219, SDL_SCANCODE_LEFTBRACKET);
    add(220, SDL_SCANCODE_BACKSLASH);
    add(221, SDL_SCANCODE_RIGHTBRACKET);
    add(222, SDL_SCANCODE_APOSTROPHE);
    add(35, SDL_SCANCODE_END);
    add(36, SDL_SCANCODE_HOME);
    add(46, SDL_SCANCODE_DELETE);
    add(45, SDL_SCANCODE_INSERT);
    add(44, SDL_SCANCODE_PRINTSCREEN);
    add(33, SDL_SCANCODE_PAGEUP);
    add(34, SDL_SCANCODE_PAGEDOWN);
    // The keypad without num lock is a second set of navigation keys.
    add(45, SDL_SCANCODE_KP_0, NumLock::Off);
    add(35, SDL_SCANCODE_KP_1, NumLock::Off);
    add(40, SDL_SCANCODE_KP_2, NumLock::Off);
    add(34, SDL_SCANCODE_KP_3, NumLock::Off);
    add(37, SDL_SCANCODE_KP_4, NumLock::Off);
    add(39, SDL_SCANCODE_KP_6, NumLock::Off);
    add(36, SDL_SCANCODE_KP_7, NumLock::Off);
    add(38, SDL_SCANCODE_KP_8, NumLock::Off);
    add(33, SDL_SCANCODE_KP_9, NumLock::Off);
    add(46, SDL_SCANCODE_KP_PERIOD, NumLock::Off);
    return table;
}

constexpr KeyTable kBuiltKeyTable = makeKeyTable();
static_assert(kBuiltKeyTable.filled == kKeyRowCount, "every row of the key table is filled");
constexpr const std::array<KeyRow, kKeyRowCount>& kKeyTable = kBuiltKeyTable.rows;

// The rows of the key table grouped by virtual key: the game asks after
// every key on every frame, and a lookup reads only its key's one or two rows.
constexpr int kVirtualKeyCount = 256;

struct KeyIndex {
    std::array<int, kVirtualKeyCount + 1> first {};  // rows of key k: rows[first[k] .. first[k + 1])
    std::array<KeyRow, kKeyRowCount> rows {};
};

constexpr KeyIndex makeKeyIndex()
{
    KeyIndex index;
    for (const KeyRow& row : kKeyTable)
        ++index.first[row.virtualKey + 1];
    for (int key = 0; key < kVirtualKeyCount; ++key)
        index.first[key + 1] += index.first[key];
    std::array<int, kVirtualKeyCount> placed {};
    for (const KeyRow& row : kKeyTable)
        index.rows[index.first[row.virtualKey] + placed[row.virtualKey]++] = row;
    return index;
}

constexpr KeyIndex kKeyIndex = makeKeyIndex();

// Input held back behind a press that waits for its click, in arrival
// order: that press first, then whatever came after it.
struct HeldInput {
    enum class Kind : unsigned char { Press, Key, Move, Wheel, Window };
    Kind kind = Kind::Move;
    int code = 0;         // Press: the physical button; Key: the scancode
    int logical = 0;      // Press: the logical button
    bool down = false;    // Key
    bool click = false;   // Press: offered as a click (a burst's later presses only move the pointer)
    int lockMods = -1;    // Key from SDL: the lock lights it reported; -1 when injected
    float x = 0;          // Press, Move: the place; Wheel: the movement
    float y = 0;
    KEvent windowEvent;   // Window: for the window's listener
};

// One press may wait behind a click: a quick double click is kept whole,
// while a burst of presses made as the game loads or stands paused arrives
// as two clicks at most, not as a string of stale clicks on what shows next.
constexpr int kQueuedPressLength = 1;
// Held input is bounded: should the game stop ticking for long while input
// keeps coming, the oldest is delivered out of turn rather than lost (a
// press that cannot be a click yet then only moves the pointer), so no key
// is left down and memory stays small. Pointer moves and wheel turns held
// in a row merge into one.
constexpr size_t kHeldLength = 256;

struct InputState {
    std::array<bool, SDL_NUM_SCANCODES> keyDown {};
    // Went down since the end of the last tick.
    std::array<bool, SDL_NUM_SCANCODES> keyPressed {};
    bool numLock = false;
    bool scrollLock = false;
    std::array<bool, 2> buttonDown {};
    std::array<bool, 2> clickFlag {};
    bool buttonsSwapped = false;
    float wheel = 0;
    float cursorX = 0;
    float cursorY = 0;
    // Where the press behind the click flags was made; a press the frame's
    // poll took holds the pointer there through that frame's ticks (a slow
    // frame runs several on one poll), a press since is still to be polled.
    float pressX = 0;
    float pressY = 0;
    bool pressHeld = false;
    bool pressUnpolled = false;
    // Input behind a press made while a click still waited for its tick.
    std::deque<HeldInput> held;
    // A tick without a click ended since a tick last took one: the next
    // press may be offered, and whoever reads the buttons tick by tick has
    // seen them up between two clicks.
    bool tickSinceClick = true;
    // Presses offered as clicks, per logical button.
    std::array<unsigned, 2> pressCount {};
    int boundsWidth = 1024;
    int boundsHeight = 768;
    bool mouseEnabled = true;
    float cursorSpeed = 1;
};

InputState g_state;

// The window's listener survives reset: it belongs to the window, not to the input state.
const void* g_windowListenerOwner = nullptr;
KInput::WindowListener g_windowListener;
// Set while held input is delivered: input a listener makes meanwhile joins the queue.
bool g_delivering = false;

bool rowMatchesNumLock(const KeyRow& row)
{
    return row.numLock == NumLock::Any || (row.numLock == NumLock::On) == g_state.numLock;
}

void clampCursor()
{
    g_state.cursorX = std::clamp(g_state.cursorX, 0.0f, static_cast<float>(std::max(g_state.boundsWidth - 1, 0)));
    g_state.cursorY = std::clamp(g_state.cursorY, 0.0f, static_cast<float>(std::max(g_state.boundsHeight - 1, 0)));
}

void setKey(SDL_Scancode scancode, bool down)
{
    if (scancode <= SDL_SCANCODE_UNKNOWN || scancode >= SDL_NUM_SCANCODES)
        return;
    bool wasDown = g_state.keyDown[scancode];
    g_state.keyDown[scancode] = down;
    if (down && !wasDown) {
        g_state.keyPressed[scancode] = true;
        if (scancode == SDL_SCANCODE_NUMLOCKCLEAR)
            g_state.numLock = !g_state.numLock;
        else if (scancode == SDL_SCANCODE_SCROLLLOCK)
            g_state.scrollLock = !g_state.scrollLock;
    }
}

// Whether a press of the button waits behind a click. Its button reads up
// until the press is offered: seen held before, it would be pressed once
// through the button, where the earlier click was, and again as its click.
bool pressQueued(int physicalButton)
{
    return std::any_of(g_state.held.begin(), g_state.held.end(), [physicalButton](const HeldInput& input) {
        return input.kind == HeldInput::Kind::Press && input.click && input.code == physicalButton;
    });
}

// A click not yet taken by a tick.
bool clickPending() { return g_state.clickFlag[0] || g_state.clickFlag[1]; }

// A click not yet taken by a tick, or taken by a tick of the frame that
// polled it: the pointer reads as where it was pressed.
bool pressShown() { return g_state.pressHeld || clickPending(); }

// A new press is no click yet while a click waits for its tick, nor before
// a tick without one has ended since the last: two presses in one frame's
// events (a quick double click on a slow frame, or two places clicked) are
// two clicks, each at its own place, with the button up between them for
// one tick at least.
bool clickBlocked() { return clickPending() || !g_state.tickSinceClick; }

void offerClick(const HeldInput& press)
{
    g_state.pressX = press.x;
    g_state.pressY = press.y;
    g_state.pressUnpolled = true;
    g_state.clickFlag[press.logical] = true;
    ++g_state.pressCount[press.logical];
}

void moveCursorTo(float x, float y)
{
    g_state.cursorX = x;
    g_state.cursorY = y;
    clampCursor();
}

void addWheel(float delta)
{
    // Held well inside float's exact integers, so a flood of events cannot overflow.
    if (std::isfinite(delta))
        g_state.wheel = std::clamp(g_state.wheel + delta, -1.0e6f, 1.0e6f);
}

// Hands the input to the engine's state (and a window event to the window).
void deliver(const HeldInput& input)
{
    switch (input.kind) {
    case HeldInput::Kind::Press:
        moveCursorTo(input.x, input.y);
        if (input.click)
            offerClick(input);
        break;
    case HeldInput::Kind::Key:
        setKey(static_cast<SDL_Scancode>(input.code), input.down);
        // SDL knows the lock lights, including their state when we started.
        if (input.lockMods >= 0) {
            g_state.numLock = (input.lockMods & KMOD_NUM) != 0;
            g_state.scrollLock = (input.lockMods & KMOD_SCROLL) != 0;
        }
        break;
    case HeldInput::Kind::Move:
        moveCursorTo(input.x, input.y);
        break;
    case HeldInput::Kind::Wheel:
        addWheel(input.x);
        break;
    case HeldInput::Kind::Window:
        if (g_windowListener)
            g_windowListener(input.windowEvent);
        break;
    }
}

// Delivers held input, oldest first, as far as its turn has come: a press
// once it may be a click, anything else once the click before it has been
// taken by a tick.
void deliverHeld()
{
    if (g_delivering)
        return;
    g_delivering = true;
    while (!g_state.held.empty()) {
        const HeldInput& front = g_state.held.front();
        const bool isClick = front.kind == HeldInput::Kind::Press && front.click;
        if (isClick ? clickBlocked() : clickPending())
            break;
        const HeldInput input = front;
        g_state.held.pop_front();
        deliver(input);
    }
    g_delivering = false;
}

// Whether held input merges into the input held last.
bool mergeIntoLast(const HeldInput& input)
{
    if (g_state.held.empty())
        return false;
    HeldInput& last = g_state.held.back();
    if (input.kind != last.kind)
        return false;
    if (input.kind == HeldInput::Kind::Move) {
        last.x = input.x;
        last.y = input.y;
        return true;
    }
    if (input.kind == HeldInput::Kind::Wheel) {
        last.x = std::clamp(last.x + input.x, -1.0e6f, 1.0e6f);
        return true;
    }
    return false;
}

void hold(HeldInput input)
{
    if (input.kind == HeldInput::Kind::Press && input.click) {
        const auto waiting = std::count_if(g_state.held.begin(), g_state.held.end(), [](const HeldInput& held) {
            return held.kind == HeldInput::Kind::Press && held.click;
        });
        input.click = waiting < kQueuedPressLength;
    }
    if (mergeIntoLast(input))
        return;
    if (g_state.held.size() >= kHeldLength) {
        HeldInput oldest = g_state.held.front();
        g_state.held.pop_front();
        if (oldest.kind == HeldInput::Kind::Press && oldest.click && clickBlocked())
            oldest.click = false;
        deliver(oldest);
    }
    g_state.held.push_back(input);
}

// Takes input as it arrives: delivered at once while nothing is held back,
// else held behind what is, so the engine gets it in the order it was made.
void receive(const HeldInput& input)
{
    // What is due goes first: a press due as its click makes room.
    deliverHeld();
    // Anything but a move waits for a pending click's tick as well: the
    // engine reads keys before clicks within a tick, so an Escape made just
    // after a click would otherwise answer before the click had acted.
    const bool isClick = input.kind == HeldInput::Kind::Press && input.click;
    const bool waits = isClick ? clickBlocked() : input.kind != HeldInput::Kind::Move && clickPending();
    if (g_state.held.empty() && !waits && !g_delivering)
        deliver(input);
    else
        hold(input);
}

// Where the pointer is as the input arrived, held moves included: the place
// of an injected press.
void latestPlace(float& x, float& y)
{
    x = g_state.cursorX;
    y = g_state.cursorY;
    for (auto held = g_state.held.rbegin(); held != g_state.held.rend(); ++held) {
        if (held->kind == HeldInput::Kind::Move || held->kind == HeldInput::Kind::Press) {
            x = held->x;
            y = held->y;
            return;
        }
    }
}

HeldInput moveTo(float x, float y)
{
    HeldInput move;
    move.kind = HeldInput::Kind::Move;
    move.x = std::clamp(x, 0.0f, static_cast<float>(std::max(g_state.boundsWidth - 1, 0)));
    move.y = std::clamp(y, 0.0f, static_cast<float>(std::max(g_state.boundsHeight - 1, 0)));
    return move;
}

// A button at a place. The button's state changes at once (a button whose
// press waits reads up anyway); the place and the click keep their turn.
void setButton(int physicalButton, bool down, float x, float y)
{
    HeldInput input = moveTo(x, y);
    if (physicalButton == KInput::kButtonLeft || physicalButton == KInput::kButtonRight) {
        g_state.buttonDown[physicalButton] = down;
        if (down) {
            input.kind = HeldInput::Kind::Press;
            input.code = physicalButton;
            input.logical = g_state.buttonsSwapped ? 1 - physicalButton : physicalButton;
            input.click = true;
        }
    }
    receive(input);
}

void receiveKey(SDL_Scancode scancode, bool down, int lockMods)
{
    HeldInput key;
    key.kind = HeldInput::Kind::Key;
    key.code = scancode;
    key.down = down;
    key.lockMods = lockMods;
    receive(key);
}

void receiveWheel(float delta)
{
    HeldInput wheel;
    wheel.kind = HeldInput::Kind::Wheel;
    wheel.x = delta;
    receive(wheel);
}

int physicalButtonOf(Uint8 sdlButton)
{
    if (sdlButton == SDL_BUTTON_LEFT)
        return KInput::kButtonLeft;
    if (sdlButton == SDL_BUTTON_RIGHT)
        return KInput::kButtonRight;
    return -1;
}

// Whether a key of the code is marked in keys (by scancode).
bool anyKeyOf(int virtualKey, const std::array<bool, SDL_NUM_SCANCODES>& keys)
{
    if (virtualKey < 0 || virtualKey >= kVirtualKeyCount)
        return false;
    for (int i = kKeyIndex.first[virtualKey]; i < kKeyIndex.first[virtualKey + 1]; ++i) {
        const KeyRow& row = kKeyIndex.rows[i];
        if (keys[row.scancode] && rowMatchesNumLock(row))
            return true;
    }
    return false;
}

} // namespace

void KInput::onSdlEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        receiveKey(event.key.keysym.scancode, event.type == SDL_KEYDOWN, event.key.keysym.mod);
        break;
    case SDL_MOUSEMOTION:
        receive(moveTo(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        setButton(physicalButtonOf(event.button.button), event.type == SDL_MOUSEBUTTONDOWN,
                  static_cast<float>(event.button.x), static_cast<float>(event.button.y));
        break;
    case SDL_MOUSEWHEEL: {
        float notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.preciseY : event.wheel.preciseY;
        receiveWheel(notches * kWheelNotch);
        break;
    }
    case SDL_WINDOWEVENT:
        if (SDL_Window* window = SDL_GetWindowFromID(event.window.windowID)) {
            int width = 0, height = 0;
            SDL_GetWindowSize(window, &width, &height);
            setCursorBounds(width, height);
        }
        break;
    default:
        break;
    }
}

void KInput::setWindowListener(const void* owner, WindowListener listener)
{
    g_windowListenerOwner = owner;
    g_windowListener = std::move(listener);
}

void KInput::clearWindowListener(const void* owner)
{
    if (owner != g_windowListenerOwner)
        return;
    g_windowListenerOwner = nullptr;
    g_windowListener = nullptr;
}

void KInput::passToWindow(const KEvent& event)
{
    HeldInput input;
    input.kind = HeldInput::Kind::Window;
    input.windowEvent = event;
    receive(input);
}

bool KInput::isKeyDown(int virtualKey) { return anyKeyOf(virtualKey, g_state.keyDown); }

bool KInput::wasKeyPressed(int virtualKey) { return anyKeyOf(virtualKey, g_state.keyPressed); }

bool KInput::isToggleOn(int virtualKey)
{
    if (virtualKey == kKeyNumLock)
        return g_state.numLock;
    if (virtualKey == kKeyScrollLock)
        return g_state.scrollLock;
    return false;
}

bool KInput::isMouseButtonDown(int physicalButton)
{
    if (physicalButton != kButtonLeft && physicalButton != kButtonRight)
        return false;
    return g_state.buttonDown[physicalButton] && !pressQueued(physicalButton);
}

bool KInput::areButtonsSwapped() { return g_state.buttonsSwapped; }
void KInput::setButtonsSwapped(bool swapped) { g_state.buttonsSwapped = swapped; }

bool KInput::clickFlag(int logicalButton)
{
    return (logicalButton == kButtonPrimary || logicalButton == kButtonSecondary) && g_state.clickFlag[logicalButton];
}

unsigned KInput::pressCount(int logicalButton)
{
    return logicalButton == kButtonPrimary || logicalButton == kButtonSecondary ? g_state.pressCount[logicalButton] : 0;
}

int KInput::takeWheelDelta()
{
    float wheel = std::clamp(g_state.wheel, -32768.0f, 32767.0f);
    g_state.wheel = 0;
    return static_cast<int>(std::lround(wheel));
}

int KInput::getMouseX() { return static_cast<int>(pressShown() ? g_state.pressX : g_state.cursorX); }
int KInput::getMouseY() { return static_cast<int>(pressShown() ? g_state.pressY : g_state.cursorY); }

void KInput::beginFrame()
{
    deliverHeld();
    g_state.pressHeld = g_state.pressUnpolled;
    g_state.pressUnpolled = false;
}

void KInput::setMouseEnabled(bool enabled) { g_state.mouseEnabled = enabled; }
bool KInput::isMouseEnabled() { return g_state.mouseEnabled; }

void KInput::setCursorSpeed(float speed)
{
    g_state.cursorSpeed = std::isfinite(speed) ? std::clamp(speed, 0.0f, 50.0f) : 1.0f;
}

float KInput::cursorSpeed() { return g_state.cursorSpeed; }

void KInput::setCursorBounds(int width, int height)
{
    g_state.boundsWidth = std::max(width, 1);
    g_state.boundsHeight = std::max(height, 1);
    clampCursor();
}

void KInput::endTick()
{
    g_state.tickSinceClick = !clickPending();
    g_state.clickFlag = {};
    g_state.keyPressed = {};
    if (g_state.mouseEnabled)
        return;
    float step = kKeyboardCursorStep * g_state.cursorSpeed;
    g_state.cursorX += step * static_cast<float>(isKeyDown(kKeyRight) - isKeyDown(kKeyLeft));
    g_state.cursorY += step * static_cast<float>(isKeyDown(kKeyDown) - isKeyDown(kKeyUp));
    clampCursor();
}

bool KInput::injectKey(const char* keyName, bool down)
{
    if (!keyName)
        return false;
    SDL_Scancode scancode = SDL_GetScancodeFromName(keyName);
    if (scancode == SDL_SCANCODE_UNKNOWN)
        return false;
    receiveKey(scancode, down, -1);
    return true;
}

bool KInput::injectVirtualKey(int virtualKey, bool down)
{
    for (const KeyRow& row : kKeyTable) {
        if (row.virtualKey == virtualKey) {
            receiveKey(row.scancode, down, -1);
            return true;
        }
    }
    return false;
}

void KInput::injectMouseMove(int x, int y) { receive(moveTo(static_cast<float>(x), static_cast<float>(y))); }

void KInput::injectMouseButton(int physicalButton, bool down)
{
    float x = 0, y = 0;
    latestPlace(x, y);
    setButton(physicalButton, down, x, y);
}

void KInput::injectWheel(int delta) { receiveWheel(static_cast<float>(delta)); }

void KInput::reset() { g_state = InputState {}; }
