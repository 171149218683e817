// A game over a scratch data folder whose window opens on a faked desktop.
// Runs under Xvfb (Mesa's software OpenGL); reads the back buffer as pixels.
#pragma once

#include "Core/EArchiveResourceLoader.h"
#include "Core/HoScreenMetrics.h"
#include "Game/HoGame.h"
#include "Game/HoSplash.h"
#include "Kit/Base/KImageHandler.h"
#include "Kit/KCursor.h"
#include "Kit/KDrawingFixture.h"
#include "Kit/KInput.h"
#include "Kit/KWindow.h"
#include "Support/ArchiveFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class HoGameWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        KInput::reset();
        HoSplash::restartList();
        // Xvfb runs none; the full-screen switch is checked as with one.
        KWindow::fakeWindowManager(1);
    }

    void TearDown() override
    {
        game.reset();
        KWindow::fakeDesktopSize(0, 0);
        KWindow::fakeMaxTextureSize(0);
        KWindow::fakeDisplayRefreshRate(0);
        KWindow::fakeWindowManager(-1);
        KInput::reset();
        KCursor::showSystemCursor(true);
        HoSplash::restartList();
        screenMetrics() = HoScreenMetrics();
        uiScale() = 1;
        EArchiveResourceLoader::deleteInstance();
    }

    void describe(const std::string& elements)
    {
        fixtures::writeFile(folder / "game.xml",
                            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Game>" + elements + "</Game>\n");
    }

    // Makes the game of the description written, lets setOptions change the
    // options it read, and opens its window on a desktop of the given size.
    template <typename Game = HoGame>
    Game& openGame(int desktopWidth, int desktopHeight, const std::function<void(HoGameOptions&)>& setOptions = {})
    {
        // One window at a time: closing a window stops the video system.
        game.reset();
        KWindow::fakeDesktopSize(desktopWidth, desktopHeight);
        auto made = std::make_unique<Game>();
        Game& result = *made;
        game = std::move(made);
        game->setStatePath(folder / "state");
        game->options().fullscreen.setNumber(0);
        if (setOptions)
            setOptions(game->options());
        EXPECT_TRUE(game->createWindow()) << "no OpenGL 3.3 window (run under xvfb-run)";
        if (game->window())
            keepGraphicsDriverLoaded();
        return result;
    }

    // A PNG of solid colours, one column of the given width per colour.
    void writePicture(const std::string& name, const std::vector<Rgba>& columns, int columnWidth = 1, int height = 1)
    {
        KImageRecord record;
        record.width = int(columns.size()) * columnWidth;
        record.height = height;
        record.pixels.resize(size_t(record.width) * height * 4);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < record.width; ++x)
                for (int c = 0; c < 4; ++c)
                    record.pixels[(size_t(y) * record.width + x) * 4 + c] = uint8_t(columns[x / columnWidth][c]);
        std::vector<uint8_t> png;
        std::string error;
        ASSERT_TRUE(KImageHandler::encodePng(record, png, error)) << error;
        fixtures::writeFile(folder / name, std::string(png.begin(), png.end()));
    }

    // A pixel of the back buffer, by logical coordinates.
    Rgba logicalPixel(float x, float y)
    {
        KWindow* window = game->window();
        std::vector<uint8_t> rgba;
        int width = 0, height = 0;
        if (!window || !window->captureBackBuffer(rgba, width, height))
            return {-1, -1, -1, -1};
        KWindow::Viewport view = window->viewport();
        int px = view.x + int(x * view.width / window->width());
        int py = view.y + int(y * view.height / window->height());
        if (px < 0 || py < 0 || px >= width || py >= height)
            return {-1, -1, -1, -1};
        const uint8_t* p = rgba.data() + (size_t(py) * width + px) * 4;
        return {p[0], p[1], p[2], p[3]};
    }

    fixtures::DataFolder folder;
    std::unique_ptr<HoGame> game;
};
