// A window whose 128 x 128 logical screen fills its 128 x 128 client area, so
// logical units are window pixels; tests draw and read the back buffer.
// Runs under Xvfb (Mesa's software OpenGL).
#pragma once

#include "Kit/Base/KSystem.h"
#include "Kit/KGraphic.h"
#include "Kit/KWindow.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
    int operator[](int i) const { return i == 0 ? r : i == 1 ? g : i == 2 ? b : a; }
    bool operator==(const Rgba&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Rgba& c)
{
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

inline ::testing::AssertionResult colourNear(const Rgba& actual, const Rgba& expected, int tolerance = 2)
{
    for (int i = 0; i < 4; ++i)
        if (std::abs(actual[i] - expected[i]) > tolerance)
            return ::testing::AssertionFailure() << actual << " is not " << expected;
    return ::testing::AssertionSuccess();
}

// A pixel of the window's back buffer, by window pixels from the top left;
// (-1, -1, -1, -1) outside it or when it cannot be read.
inline Rgba backBufferPixel(KWindow& window, int x, int y)
{
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    if (!window.captureBackBuffer(rgba, width, height) || x < 0 || y < 0 || x >= width || y >= height)
        return {-1, -1, -1, -1};
    const uint8_t* p = rgba.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Mesa unloads its driver when the window's context goes, before the leak
// checker runs at exit; the driver's own allocations would then be reported
// as leaks of an unknown module. Pinning the loaded driver keeps it named,
// so the checker's suppressions for it apply. Call with a window open.
inline void keepGraphicsDriverLoaded()
{
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* names) {
            std::string_view name = info->dlpi_name ? info->dlpi_name : "";
            if (name.find("_dri.so") != std::string_view::npos)
                static_cast<std::vector<std::string>*>(names)->emplace_back(name);
            return 0;
        },
        &drivers);
    for (const std::string& driver : drivers)
        dlopen(driver.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

class KDrawingTest : public ::testing::Test {
protected:
    static constexpr int kSize = 128;
    static inline std::unique_ptr<KWindow> window;

    static void SetUpTestSuite()
    {
        window = KWindow::create("Strova drawing test", kSize, kSize, false);
        keepGraphicsDriverLoaded();
    }

    static void TearDownTestSuite() { window.reset(); }

    void SetUp() override
    {
        ASSERT_NE(window, nullptr) << "no OpenGL 3.3 window (run under xvfb-run)\n" << KSystem::logText();
        window->setClearColor(0, 0, 0, 1);
        window->setWorldView(0, 0, 0, 1, true);
        KGraphic::resetDrawCallCount();
    }

    void TearDown() override
    {
        if (!window)
            return;
        while (window->transformDepth() > 0)
            window->popTransform();
        window->setClipRect(false, 0, 0, 0, 0);
        window->endStencil();
        window->setWorldView(0, 0, 0, 1, false);
    }

    static Rgba pixel(int x, int y) { return backBufferPixel(*window, x, y); }

    // A 2 x 2 picture: red, green / blue, white; sharp (nearest) filtering.
    static void makeQuarters(KGraphic& picture)
    {
        const uint8_t pixels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
        ASSERT_TRUE(picture.makePictureFromPixels(pixels, 2, 2, false, true));
    }

    static void makeSolid(KGraphic& picture, Rgba colour, int size = 1)
    {
        std::vector<uint8_t> pixels;
        for (int i = 0; i < size * size; ++i)
            for (int c = 0; c < 4; ++c)
                pixels.push_back(uint8_t(colour[c]));
        ASSERT_TRUE(picture.makePictureFromPixels(pixels.data(), size, size, false, true));
    }
};

inline const Rgba kRed {255, 0, 0, 255}, kGreen {0, 255, 0, 255}, kBlue {0, 0, 255, 255}, kWhite {255, 255, 255, 255},
    kBlack {0, 0, 0, 255};
