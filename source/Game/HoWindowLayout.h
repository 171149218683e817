// The logical screen and the windowed size chosen for a game description on
// a given desktop.
//
// A wide game gives its wide screen up when the desktop's aspect is closer to
// the normal 4:3 aspect than to the wide one; the visible 4:3 part of the wide
// artwork then starts at an offset. Windowed sizes are 1024 by 768 (1280 by
// 768 wide), falling back to 800 by 600 (1000 by 600 wide) when they do not
// fit the desktop.
#pragma once

#include "Core/HoScreenMetrics.h"
#include "Game/HoGameInfo.h"

#include <functional>

// The screen metrics of the description, with the game's current wide flag.
HoScreenMetrics computeScreenMetrics(const HoGameInfo& info, bool wideScreen);

struct HoWindowLayout {
    HoScreenMetrics metrics;   // adjusted when the wide screen is given up
    bool wideScreen = false;   // the game's wide flag after the desktop test
    int windowWidth = 1024;    // the windowed client size
    int windowHeight = 768;
};

// fits(w, h): whether a window of that client size fits the desktop.
HoWindowLayout chooseWindowLayout(const HoGameInfo& info, bool wideScreen, int desktopWidth, int desktopHeight,
                                  const std::function<bool(int, int)>& fits);
