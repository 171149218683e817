// The old content's frames while a new content loads on the switch thread.
//
// The demo game runs in a real window from a scratch copy of demo/ that has
// one more content, "gallery": the demo's scenes plus a system scene of
// many large pictures, which the new content decodes while it starts (system
// scenes keep their pictures for the whole content). The game's own loop
// runs the demo's first location; then the switch to "gallery" starts and
// the loop goes on until the new content is built. Printed: the longest gap
// between two frames of the old content while the new one loaded (aim:
// below 50 ms), the median gap, the frames drawn meanwhile, and the time one
// of the pictures takes to decode, which is what the longest gap was while
// a load held the resource cache's lock. Run under a display, e.g.
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench/strova_bench_content_switch
#include "Core/HoScreenMetrics.h"
#include "Game/HoGame.h"
#include "Game/Strova.h"
#include "Kit/Base/KImageHandler.h"
#include "Kit/Base/KResource.h"
#include "Kit/KWindow.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPictures = 16;
constexpr int kPictureWidth = 2048;
constexpr int kPictureHeight = 1536;
// Frames of the old content before the switch starts: its first scene has
// faded in by then.
constexpr int kWarmUpFrames = 90;

double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A picture with some structure and some noise, so its PNG is neither
// trivial nor incompressible, like painted artwork.
bool writePicture(const fs::path& path, int seed)
{
    KImageRecord record;
    record.width = kPictureWidth;
    record.height = kPictureHeight;
    record.hasAlpha = true;
    record.pixels.resize(size_t(kPictureWidth) * kPictureHeight * 4);
    uint32_t state = 2463534242u + uint32_t(seed);
    for (int y = 0; y < kPictureHeight; ++y) {
        for (int x = 0; x < kPictureWidth; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            uint8_t* p = &record.pixels[(size_t(y) * kPictureWidth + x) * 4];
            p[0] = uint8_t((x + seed * 17) / 8 + (state & 15));
            p[1] = uint8_t(y / 6 + ((state >> 4) & 15));
            p[2] = uint8_t((x ^ y) / 16 + ((state >> 8) & 7));
            p[3] = 255;
        }
    }
    std::vector<uint8_t> png;
    std::string error;
    if (!KImageHandler::encodePng(record, png, error)) {
        std::fprintf(stderr, "cannot encode a picture: %s\n", error.c_str());
        return false;
    }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    return true;
}

void appendLine(const fs::path& path, const std::string& line) { std::ofstream(path, std::ios::app) << "\n" << line << "\n"; }

// The demo copied to scratch, with the content "gallery" added.
bool prepareData(const fs::path& scratch)
{
    const fs::path demo = fs::path(STROVA_SOURCE_DIR) / "demo";
    fs::remove_all(scratch / "game");
    fs::create_directories(scratch / "game");
    fs::copy(demo, scratch / "game", fs::copy_options::recursive);
    const fs::path data = scratch / "game" / "data";
    fs::copy(data / "main", data / "gallery", fs::copy_options::recursive);
    appendLine(data / "content.cfg", "gallery=gallery");
    appendLine(data / "gallery" / "scenes.cfg", "data/scenes/common/gallery/gallery");

    const fs::path folder = data / "scenes" / "common" / "gallery";
    fs::create_directories(folder);
    // Made once and kept: encoding them takes longer than the run.
    const fs::path cache = scratch / "pictures";
    fs::create_directories(cache);
    std::ostringstream scene;
    for (int i = 0; i < kPictures; ++i) {
        const std::string name = "big_" + std::to_string(i) + ".png";
        if (!fs::exists(cache / name) && !writePicture(cache / name, i))
            return false;
        fs::copy_file(cache / name, folder / name, fs::copy_options::overwrite_existing);
        scene << "O " << name << ":" << name << "\nI " << name << "\nW " << kPictureWidth << "\nH " << kPictureHeight
              << "\n";
    }
    std::ofstream(folder / "gallery.scene") << scene.str();
    std::ofstream(folder / "gallery.script") << "";
    return true;
}

double decodeTime(const fs::path& file)
{
    std::vector<uint8_t> bytes;
    if (!KResource::loadWholeFile(file.string(), bytes))
        return -1;
    KImageRecord record;
    std::string error;
    auto start = Clock::now();
    KImageHandler::decodeFile(file.string(), bytes.data(), bytes.size(), record, error, {});
    return milliseconds(Clock::now() - start);
}

} // namespace

int main()
{
    const fs::path previous = fs::current_path();
    const fs::path scratch = fs::temp_directory_path() / "strova-bench-content-switch";
    if (!prepareData(scratch))
        return 1;
    fs::current_path(scratch / "game");
    fs::create_directories(scratch / "state");

    std::vector<double> gaps;
    int loadFrames = 0;
    double loadTime = 0;
    {
        auto game = std::make_unique<HoGame>();
        game->setStatePath((scratch / "state").string());
        game->options().fullscreen.setNumber(0);
        if (!game->createWindow()) {
            std::fprintf(stderr, "no OpenGL 3.3 window (run under xvfb-run)\n");
            return 1;
        }
        for (int i = 0; i < kWarmUpFrames; ++i)
            game->frame();
        Strova* engine = game->engine();
        if (engine == nullptr || !engine->switchContentAsync("gallery")) {
            std::fprintf(stderr, "the switch to the gallery did not start\n");
            return 1;
        }
        const auto start = Clock::now();
        auto last = start;
        while (engine->pendingContent() == nullptr || engine->isLoading()) {
            game->frame();
            const auto now = Clock::now();
            gaps.push_back(milliseconds(now - last));
            last = now;
            ++loadFrames;
            if (milliseconds(now - start) > 120000) {
                std::fprintf(stderr, "the gallery did not load within two minutes\n");
                return 1;
            }
        }
        loadTime = milliseconds(Clock::now() - start);
        game->shutdown();
    }
    const double decode = decodeTime(scratch / "pictures" / "big_0.png");
    fs::current_path(previous);

    std::vector<double> sorted = gaps;
    std::sort(sorted.begin(), sorted.end());
    const double longest = sorted.empty() ? 0 : sorted.back();
    const double median = sorted.empty() ? 0 : sorted[sorted.size() / 2];
    std::printf("content switch: %d pictures of %d x %d loaded in %.0f ms\n", kPictures, kPictureWidth,
                kPictureHeight, loadTime);
    std::printf("  old content's frames meanwhile: %d, median gap %.1f ms, longest gap %.1f ms (aim: below 50)\n",
                loadFrames, median, longest);
    std::printf("  one picture's decode: %.1f ms\n", decode);
    return 0;
}
