// KCursor: the system's mouse cursor over the game window.
//
// A game that draws its own pointer hides the system cursor. The hidden flag
// is kept here as well, so it can be set and read with no display; it
// reaches the display once the video system runs (applyToDisplay).
//
// Main thread only.
#pragma once

class KCursor {
public:
    // Shows or hides the system cursor over the window.
    static void showSystemCursor(bool shown);
    static bool isSystemCursorHidden();
    // Puts the standard arrow back as the system cursor's shape.
    static void useStandardArrow();
    // Applies the hidden flag to the display, when the video system runs.
    static void applyToDisplay();
};
