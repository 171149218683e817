// KCursor: the system's mouse cursor over the game window.
//
// A game that draws its own pointer hides the system cursor. The hidden flag
// is kept here as well, so it can be set and read with no display; it
// reaches the display once the video system runs (applyToDisplay).
//
// The game's own cursor shapes are KSystemCursor objects read from cursor
// files (KCursorFile). Reading may happen on any thread (contents are built
// in the background); the display's cursor is made from the pixels the
// first time it is set, on the main thread.
//
// Main thread only, except KSystemCursor::load.
#pragma once

#include "Kit/Base/KCursorFile.h"

#include <memory>
#include <string>

// One cursor shape: its pixels and hot spot, and the display's cursor made
// of them once it is used.
class KSystemCursor {
public:
    explicit KSystemCursor(KCursorImage image) : image_(std::move(image)) {}
    ~KSystemCursor();
    KSystemCursor(const KSystemCursor&) = delete;
    KSystemCursor& operator=(const KSystemCursor&) = delete;

    // Reads a cursor file of the data folder on disk (never the archives);
    // the Windows form "cursors\pointer_00.cur" is taken as well. Null with
    // the reason in error when it cannot be read; missing tells a file that
    // is not there from a damaged one.
    static std::unique_ptr<KSystemCursor> load(const char* dataPath, std::string& error, bool* missing = nullptr);

    const KCursorImage& image() const { return image_; }
    // Whether the display's cursor has been made (by KCursor::setCursor).
    bool isMade() const { return made_ != nullptr; }

private:
    friend class KCursor;
    KCursorImage image_;
    void* made_ = nullptr;  // the display's cursor
};

class KCursor {
public:
    // Shows or hides the system cursor over the window.
    static void showSystemCursor(bool shown);
    static bool isSystemCursorHidden();
    // Puts the standard arrow back as the system cursor's shape.
    static void useStandardArrow();
    // Applies the hidden flag to the display, when the video system runs.
    static void applyToDisplay();
    // Makes cursor the system cursor's shape (null: the standard arrow).
    // False when there is no display or the display refuses the shape.
    static bool setCursor(KSystemCursor* cursor);
    // The cursor last set by setCursor, or null.
    static KSystemCursor* currentCursor();
};
