// KMessageBox: a modal message for what the player must see before the game
// goes on or ends (a load that found nothing to run, for example).
//
// Every message is written to standard error as "title: text". With a
// display it is also shown in a box (SDL's simple message box) and the call
// waits until the player closes it; with no display (neither DISPLAY nor
// WAYLAND_DISPLAY set) standard error is all. A handler, when set, takes the
// place of the box: tests and headless runs must never wait on a window.
//
// Any thread may call it.
#pragma once

#include <functional>

class KMessageBox {
public:
    enum class Icon { Information, Warning, Error };
    using Handler = std::function<void(const char* title, const char* text)>;

    // Null title or text count as empty.
    static void showMessageBox(const char* title, const char* text, Icon icon = Icon::Warning);

    // Boxes go to the handler instead of the screen; an empty handler restores the screen.
    static void setHandler(Handler handler);

    // Off for a whole test program: under a virtual display a box waits for
    // a click nobody gives, and showing one forks from a threaded process.
    static void setScreenBoxes(bool allowed);
};
