// Small picture files for tests, written as PNG by the kit's own encoder, and
// a scratch data folder that is the working directory while it lives.
#pragma once

#include "Kit/Base/KImageHandler.h"
#include "Kit/Base/KResource.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace pictures {

struct Colour {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

inline constexpr Colour kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255},
    kYellow{255, 255, 0}, kClear{0, 0, 0, 0};

// Writes bytes to path, making its folders.
inline void writeBytes(const std::string& path, const std::string& bytes)
{
    std::filesystem::path file(path);
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// A PNG of width x height whose pixel (x, y) is colourAt(x, y).
inline void writePng(const std::string& path, int width, int height, const std::function<Colour(int, int)>& colourAt)
{
    KImageRecord record;
    record.width = width;
    record.height = height;
    record.hasAlpha = true;
    record.pixels.resize(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Colour c = colourAt(x, y);
            uint8_t* p = record.pixels.data() + (size_t(y) * width + x) * 4;
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        }
    }
    std::vector<uint8_t> png;
    std::string error;
    ASSERT_TRUE(KImageHandler::encodePng(record, png, error)) << error;
    writeBytes(path, std::string(png.begin(), png.end()));
}

inline void writeSolidPng(const std::string& path, int width, int height, Colour colour)
{
    writePng(path, width, height, [colour](int, int) { return colour; });
}

// A fresh folder as the working directory (the data folder), removed with
// every archive unmounted when it goes.
class ScratchDataFolder {
public:
    ScratchDataFolder()
    {
        char pattern[] = "/tmp/strova-pictures-XXXXXX";
        path_ = mkdtemp(pattern);
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~ScratchDataFolder()
    {
        KResource::removeAllArchives();
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(path_);
    }
    ScratchDataFolder(const ScratchDataFolder&) = delete;
    ScratchDataFolder& operator=(const ScratchDataFolder&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::filesystem::path previous_;
};

} // namespace pictures
