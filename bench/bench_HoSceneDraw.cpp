// A scene of many elements over a few pictures, drawn through the scene
// drawing, against a bare frame that clears and draws the same quads with raw
// OpenGL calls (one draw call per run of one picture).
//
// Reports the median frame time of each path over the same run, and the
// scene's draw calls against their lower bound: ceil(run / 1024) for each run
// of one picture in depth order. Every element ends the batch after its frame (so
// that masks, crops and shaders of the next element start clean); the kit
// draws an ended batch only when the next quad needs another picture or state,
// so runs of elements over one picture share a call. Run under a display, e.g.
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/strova_bench_scene_draw
#include "BareGLFrame.h"
#include "Core/HoAngleTables.h"
#include "Core/HoNameTable.h"
#include "Core/HoScreenMetrics.h"
#include "Core/HoTextureBatch.h"
#include "Game/Strova.h"
#include "Kit/Base/KImageHandler.h"
#include "Kit/KBatch.h"
#include "Kit/KGraphic.h"
#include "Kit/KWindow.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneDraw.h"
#include "SceneObjects/HoSceneEntities.h"
#include "Script/EValueEntities.h"
#include "Script/HoScriptContextSeam.h"

#include <epoxy/gl.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kScreenWidth = bench::kBareFrameWidth;
constexpr int kScreenHeight = bench::kBareFrameHeight;
constexpr int kPictures = 4;
constexpr int kElements = 1200;
constexpr int kFrames = 40;

struct Quad {
    float x, y, size;
    int picture;
};

// Elements in layers: the first quarter (farthest) of one picture, the next
// of another, and so on, each element at its own depth.
std::vector<Quad> makeQuads()
{
    std::vector<Quad> quads;
    uint32_t state = 12345;
    auto next = [&] { return (state = state * 1664525u + 1013904223u) >> 8; };
    for (int i = 0; i < kElements; ++i)
        quads.push_back({float(next() % kScreenWidth), float(next() % kScreenHeight), float(4 + next() % 12),
                         i * kPictures / kElements});
    return quads;
}

// Draws the quads in order on the bare frame, one call per run of one picture.
void drawBareFrame(bench::BareGLFrame& bare, const std::vector<Quad>& quads)
{
    bare.frame(true, [&](std::vector<float>& data) {
        size_t first = 0;
        while (first < quads.size()) {
            size_t end = first;
            while (end < quads.size() && quads[end].picture == quads[first].picture &&
                   end - first < size_t(KBatch::kMaxQuads))
                ++end;
            bare.bindPicture(quads[first].picture);
            for (size_t i = first; i < end; ++i) {
                const Quad& q = quads[i];
                const float h = q.size / 2;
                bench::appendQuad(data, q.x - h, q.y - h, q.x + h, q.y + h);
            }
            bare.drawQuads(data);
            first = end;
        }
    });
}

bool writePicture(const std::string& path, int index)
{
    KImageRecord record;
    record.width = 64;
    record.height = 64;
    record.hasAlpha = true;
    record.pixels = bench::picturePixels(index);
    std::vector<uint8_t> png;
    std::string error;
    if (!KImageHandler::encodePng(record, png, error))
        return false;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    return true;
}

} // namespace

int main()
{
    auto window = bench::openWindow("Strova scene drawing benchmark");
    if (!window)
        return 1;
    screenMetrics() = HoScreenMetrics{float(kScreenWidth), float(kScreenHeight), kScreenWidth / 2.0f,
                                      kScreenHeight / 2.0f, float(kScreenWidth), 0, 0};
    HoNameTable names;
    HoNameTableScope nameScope(&names);
    names.registerBuiltinNames();
    buildSinCosTables();
    HoScriptContextSeam seam;
    HoScriptContextSeamScope seamScope(&seam);
    HoSceneEntities entities;
    EValueEntitiesScope entitiesScope(&entities);

    // The scene's folder and pictures in a scratch working folder.
    const std::filesystem::path previous = std::filesystem::current_path();
    const std::filesystem::path scratch = std::filesystem::temp_directory_path() / "strova-bench-scene-draw";
    std::filesystem::create_directories(scratch / "scenes/many");
    std::filesystem::current_path(scratch);
    std::vector<Quad> quads = makeQuads();
    std::ostringstream sceneText;
    for (int i = 0; i < kPictures; ++i) {
        if (!writePicture("scenes/many/p" + std::to_string(i) + ".png", i))
            return 1;
    }
    for (int i = 0; i < kElements; ++i) {
        const Quad& q = quads[size_t(i)];
        sceneText << "O e" << i << ".png:p" << q.picture << ".png\nI p" << q.picture << ".png\nW " << q.size
                  << "\nH " << q.size << "\nX 1\nK 0 " << q.x << "\nY 1\nK 0 " << q.y << "\nZ 1\nK 0 "
                  << (kElements - i) << "\n";
    }
    std::ofstream("scenes/many/many.scene") << sceneText.str();

    int drawCalls = 0;
    bench::FrameTimes frameTimes;
    int bareCalls = 0;
    {
        Strova engine(nullptr);
        KBatch batch;
        HoTextureBatchScope batchScope(&batch);
        HoSceneWindowScope windowScope(window.get());
        HoScene scene(nullptr);
        scene.setNames("many", nullptr);
        scene.folder = internName("scenes/many");
        scene.isGameplay = true;
        scene.loadLayout();
        scene.setup();
        scene.tick();
        scene.loadResources();
        bench::BareGLFrame bare(kPictures, GL_LINEAR);

        auto sceneFrame = [&] {
            window->setWorldView(0, 0, 0, 1, true);
            scene.render(1.0f);
            HoTextureBatch::flush();
            batch.flush(); // as the frame's end does: the last run is drawn
            glFinish();
        };
        KGraphic::resetDrawCallCount();
        sceneFrame();
        drawCalls = KGraphic::drawCallCount();
        // The bare frame's calls are those of its last frame.
        frameTimes = bench::timeFrames(kFrames, sceneFrame, [&] {
            bare.drawCalls = 0;
            drawBareFrame(bare, quads);
        });
        bareCalls = bare.drawCalls;
        scene.unloadResources();
    }
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(scratch);

    // Each run of one picture in depth order needs ceil(run / 1024) calls.
    int pictureChanges = 0, lowerBound = 0;
    for (size_t first = 0, end = 0; first < quads.size(); first = end) {
        for (end = first; end < quads.size() && quads[end].picture == quads[first].picture; ++end) {
        }
        lowerBound += int((end - first + KBatch::kMaxQuads - 1) / KBatch::kMaxQuads);
        pictureChanges += first > 0 ? 1 : 0;
    }
    std::printf("elements %d over %d pictures, %d picture changes in depth order\n", kElements, kPictures,
                pictureChanges);
    std::printf("draw calls %d (bare frame %d), lower bound (ceil(run / %d) per picture run) %d, ratio %.3f\n",
                drawCalls, bareCalls, KBatch::kMaxQuads, lowerBound, double(drawCalls) / lowerBound);
    bench::printFrameTimes(frameTimes, kFrames);
    return 0;
}
