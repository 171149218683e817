// KEvent: what the window hands to the game's event callback.
#pragma once

#include <cstdint>

enum KEventType : int {
    K_EVENT_MOUSE_BUTTON = 3,   // button, pressed, x, y
    K_EVENT_KEY_DOWN = 6,       // keyCode
    K_EVENT_ACTIVATED = 13,     // the window is active again
    K_EVENT_DEACTIVATED = 14,   // the window left the foreground
    K_EVENT_SUSPENDED = 16,     // the display was suspended
    K_EVENT_RESUMED = 17,       // the display came back
    K_EVENT_CHARACTER = 50,     // character (a code point)
    K_EVENT_LOW_MEMORY = 102,
};

// Key codes of K_EVENT_KEY_DOWN that text editing relies on.
enum KEventKey : int {
    K_KEY_LEFT = 0,
    K_KEY_RIGHT = 3,
    K_KEY_BACKSPACE = 22,
    K_KEY_DELETE = 95,
    K_KEY_OTHER = -1,
};

struct KEvent {
    int type = 0;
    int button = 0;       // 0 left, 1 right, 2 middle
    bool pressed = false;
    int x = 0;
    int y = 0;
    int keyCode = K_KEY_OTHER;
    uint32_t character = 0;
};
