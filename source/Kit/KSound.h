// KSound: sound playback. Pausing and resuming every sound lives here so the
// game can silence itself when its window leaves the foreground.
#pragma once

class KSound {
public:
    // Pauses every playing sound; does nothing when already suspended.
    static void suspendAll();
    // Resumes what suspendAll paused. The flag says a pause menu is shown,
    // so paused voices stay paused under it.
    static void resumeAll(bool pauseMenuShown);
    static bool isSuspended();
};
