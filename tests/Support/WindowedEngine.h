// An engine over a scratch data folder that draws into a small real window
// (Mesa under Xvfb), for tests that read drawn text and pictures back.
#pragma once

#include "Core/EArchiveResourceLoader.h"
#include "Core/HoScreenMetrics.h"
#include "Game/HoGame.h"
#include "Game/Strova.h"
#include "Kit/Base/KTextFace.h"
#include "Kit/KDrawingFixture.h"
#include "Kit/KWindow.h"
#include "Support/ArchiveFixtures.h"
#include "Support/LeakChecks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace windowed {

class WindowGame : public HoGame {
public:
    void adoptWindow(std::unique_ptr<KWindow> window) { window_ = std::move(window); }
};

// Opens a square window of size pixels and a loaded engine over the state
// folder; the logical screen is the window. The window comes first: the
// engine's batch needs its context. Callers check HasFatalFailure().
inline void openEngine(const char* title, int size, const std::string& statePath, KWindow*& window,
                       std::unique_ptr<WindowGame>& game, std::unique_ptr<Strova>& engine)
{
#if STROVA_LEAK_CHECKS
    __lsan_disable();
#endif
    std::unique_ptr<KWindow> made = KWindow::create(title, size, size, false);
    if (made)
        keepGraphicsDriverLoaded();
#if STROVA_LEAK_CHECKS
    __lsan_enable();
#endif
    ASSERT_NE(made, nullptr) << "no OpenGL 3.3 window (run under xvfb-run)";
    window = made.get();
    game = std::make_unique<WindowGame>();
    game->setStatePath(statePath);
    game->adoptWindow(std::move(made));
    engine = std::make_unique<Strova>(game.get());
    engine->load();
    const float side = float(size);
    screenMetrics() = HoScreenMetrics{side, side, side / 2, side / 2, side, 0, 0};
}

// A test of the engine of openEngine over its own scratch folder, where
// SetUp writes the data files before it opens the engine. TearDown closes
// the engine and puts the screen, the character setting and the archives
// back; a test's own objects of the engine go first, in its TearDown.
class EngineTest : public testing::Test {
protected:
    void open(const char* title, int size)
    {
        openEngine(title, size, folder / "state", window, game, engine);
    }
    void TearDown() override
    {
        engine.reset();
        game.reset();
        screenMetrics() = HoScreenMetrics();
        KTextFace::setCharacterSetting(0);
        EArchiveResourceLoader::deleteInstance();
    }

    Rgba pixel(int x, int y) { return backBufferPixel(*window, x, y); }

    fixtures::DataFolder folder;
    std::unique_ptr<WindowGame> game;
    std::unique_ptr<Strova> engine;
    KWindow* window = nullptr;
};

} // namespace windowed
