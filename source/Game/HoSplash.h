// HoSplash: the splash sequence shown before the engine exists: up to four
// pictures, each fading in from black over a second, standing for two and
// fading out over the fourth; a click while one stands skips to its fade-out.
//
// The pictures come from a fixed list (an HD list when the game has HD data
// and hd_graphics is on); one that cannot be loaded is skipped at once. The
// list index is process-wide and only grows, so a sequence shows each picture
// once per run. The second picture stands on a dark blue background, the
// others on black. The sequence is over once time() reaches kPictureMs; a
// sequence with no picture at all shows black for that long.
//
// Main thread only; the game calls update() once per frame.
#pragma once

#include "Game/HoInput.h"

#include <memory>

class HoGame;
class KGraphic;

class HoSplash {
public:
    static constexpr int kPictureCount = 4;
    static constexpr double kFadeInEndMs = 1000.0;
    static constexpr double kFadeOutStartMs = 3000.0;
    static constexpr double kPictureMs = 4000.0;

    explicit HoSplash(HoGame* game);
    ~HoSplash();

    HoSplash(const HoSplash&) = delete;
    HoSplash& operator=(const HoSplash&) = delete;

    // Once per frame: advances the time by the game's last frame, takes a
    // click, draws the current picture with its fade and moves on to the next
    // picture when this one is done.
    void update();

    // Where the current picture goes: as large as fits the logical screen,
    // its aspect kept, centred. All 0 without a picture.
    void fitImage(float& x1, float& y1, float& x2, float& y2) const;

    // Milliseconds the current picture has been shown.
    double time() const { return time_; }
    bool hasPicture() const { return picture_ != nullptr; }

    // The picture's visibility at a time of its sequence: rising to 1 over
    // the fade-in, 1 while it stands, falling to 0 over the fade-out.
    static float visibility(double timeMs);
    // The path of a list entry (relative to the data folder); null outside the list.
    static const char* picturePath(int index, bool hd);
    // The index of the picture now shown (kPictureCount once the list is spent).
    static int listIndex();
    // Tests: starts the list again from its first picture.
    static void restartList();

private:
    // Loads the picture at the list index, or the first loadable one after
    // it; the index ends at kPictureCount when none is left.
    bool loadNextLoadablePicture();

    HoGame* game_;
    std::unique_ptr<KGraphic> picture_;
    double time_ = 0.0;
    bool hd_ = false;
    // The splash reads the mouse (and Return in the keyboard-cursor mode) as
    // the engine will, before the engine exists.
    HoInput input_;
};
