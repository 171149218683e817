// HoSplash: the splash sequence shown before the engine exists: up to four
// pictures, each fading in from black, standing and fading out over four
// seconds; a click while one stands skips to its fade-out.
#pragma once

class HoGame;

class HoSplash {
public:
    static constexpr double kPictureMs = 4000.0;

    explicit HoSplash(HoGame* game);
    ~HoSplash();

    // Once per frame: advances the time and draws the current picture.
    void update();
    double time() const { return time_; }
    bool hasPicture() const { return hasPicture_; }

private:
    // Loads the next picture that can be loaded; the time restarts only then,
    // so a list with nothing left to show ends the sequence at once.
    void loadNextPicture();

    HoGame* game_;
    double time_ = 0.0;
    bool hasPicture_ = false;
};
