/*
 * Turns a game description and a desktop size into a logical screen and a window size, keeping no
 * state between calls. The metrics come first, then a base window size; a game that is not wide is
 * done there, without a call to fits. For a wide one the desktop's aspect decides whether the
 * metrics are cut back, and fits may then replace the window size.
 */
#include "Game/HoWindowLayout.h"

HoScreenMetrics computeScreenMetrics(const HoGameInfo& info, bool wideScreen)
{
    HoScreenMetrics metrics;
    metrics.offsetX = 0;
    metrics.offsetY = 0;
    metrics.width = wideScreen ? info.wideScreenWidth : info.screenWidth;
    metrics.height = info.screenHeight;
    metrics.wideScreenWidth = info.wideScreenWidth;
    // The swap comes before the halves are taken, so they match the turned screen; wideScreenWidth
    // keeps its unturned value.
    if (info.portraitMode) {
        float width = metrics.width;
        metrics.width = metrics.height;
        metrics.height = width;
    }
    metrics.halfWidth = metrics.width * 0.5f;
    metrics.halfHeight = metrics.height * 0.5f;
    return metrics;
}

HoWindowLayout chooseWindowLayout(const HoGameInfo& info, bool wideScreen, int desktopWidth, int desktopHeight,
                                  const std::function<bool(int, int)>& fits)
{
    HoWindowLayout layout;
    layout.metrics = computeScreenMetrics(info, wideScreen);
    layout.wideScreen = wideScreen;

    // In portrait the window is as tall as the desktop less 96 pixels. A
    // desktop too small for that keeps the base size instead of a window of
    // no height.
    int baseWidth = wideScreen ? 1280 : 1024;
    int portraitHeight = desktopHeight - 96;
    if (!info.portraitMode) {
        layout.windowWidth = baseWidth;
        layout.windowHeight = 768;
    } else if (portraitHeight > 0) {
        // Keeps the base shape, cut to whole pixels: a desktop 1080 high gives 984, and 768 * 984
        // / 1024 is 738.
        layout.windowWidth = static_cast<int>(768.0 * portraitHeight / baseWidth);
        layout.windowHeight = portraitHeight;
    } else {
        layout.windowWidth = 768;
        layout.windowHeight = baseWidth;
    }
    if (!wideScreen)
        return layout;

    float screenHeight = layout.metrics.height;
    float desktopAspect = desktopHeight > 0 ? static_cast<float>(desktopWidth) / desktopHeight : 0.0f;
    float wideAspect = info.wideScreenWidth / screenHeight;
    float normalAspect = info.screenWidth / screenHeight;
    // With aspects of 1.78 wide and 1.33 normal, a 1.6 desktop stays wide (0.18 against 0.27), a
    // 1.5 one does not (0.28 against 0.17). A desktop height of 0 counts as aspect 0 and gives the
    // wide screen up.
    if (wideAspect > desktopAspect && wideAspect - desktopAspect > desktopAspect - normalAspect) {
        layout.wideScreen = false;
        int candidateWidth = 1024;
        int candidateHeight = 768;
        if (!info.portraitMode) {
            if (info.wideScreen) {
                layout.metrics.width = info.screenWidth;
                layout.metrics.halfWidth = info.screenWidth * 0.5f;
                // Half of the width lost, so the visible part is centred in the wide artwork.
                layout.metrics.offsetX = (info.wideScreenWidth - info.screenWidth) * 0.5f;
            }
        } else {
            if (info.wideScreen) {
                layout.metrics.height = info.screenWidth;
                layout.metrics.halfHeight = info.screenWidth * 0.5f;
                layout.metrics.offsetY = (info.wideScreenWidth - info.screenWidth) * 0.5f;
            }
            candidateWidth = 768;
            candidateHeight = 1024;
            // Whole-number division: 500 gives 2 and a 384 by 512 window, while anything above
            // 1024 gives 0, which must not divide.
            int n = portraitHeight > 0 ? 1024 / portraitHeight : 0;
            if (n != 0) {
                candidateWidth /= n;
                candidateHeight /= n;
            }
        }
        if (!fits(candidateWidth, candidateHeight)) {
            candidateWidth = 800;
            candidateHeight = 600;
        }
        layout.windowWidth = candidateWidth;
        layout.windowHeight = candidateHeight;
    }
    if (layout.wideScreen && !fits(1280, 768)) {
        layout.windowWidth = 1000;
        layout.windowHeight = 600;
    }
    return layout;
}
