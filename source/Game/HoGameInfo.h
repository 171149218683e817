// HoGameInfo: the game description read from "game.xml", with its defaults.
#pragma once

#include <string>

// Holds logical screen sizes, mode flags and names; on the first reading of the game description,
// an element left out of the file leaves the default given here.
struct HoGameInfo {
    bool collectorsEdition = false;
    float screenWidth = 2048;
    float screenHeight = 1536;
    bool wideScreen = true;
    float wideScreenWidth = 2560;
    bool hdResolution = true;
    bool iPhone = false;
    // With -1, applyUiScale takes 1.0 or 0.5 from hd_graphics instead.
    float fontScale = -1;
    bool forceEngineFonts = false;
    bool runtimeSoundLoading = false;
    bool portraitMode = false;
    std::string gameName = "PelluxGame";
    std::string safeGameName = "PelluxGame";
    std::string companyFolder = "Pellux";
    std::string gameVersion;
};
