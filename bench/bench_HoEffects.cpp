// A frame of break-up effects: twenty explodes of 30 x 30 pieces and a sand of
// 50 x 30 grains, drawn through the scene drawing, against a bare frame that
// clears and draws the same quads with raw OpenGL calls (one draw call per
// 1024 quads of one effect).
//
// Reports the median frame time of each path over the same run and the
// scene's draw calls: each effect draws all its pieces through the one batch
// and flushes once, so the calls stay near one per effect. Run under a
// display, e.g.
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/strova_bench_effects
#include "BareGLFrame.h"
#include "Core/HoAngleTables.h"
#include "Core/HoNameTable.h"
#include "Core/HoScreenMetrics.h"
#include "Core/HoTextureBatch.h"
#include "Game/Strova.h"
#include "Kit/Base/KImageHandler.h"
#include "Kit/Base/KRandom.h"
#include "Kit/KBatch.h"
#include "Kit/KGraphic.h"
#include "Kit/KWindow.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoEffectBreakUp.h"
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

// Builds a small scene on disk, loads it through the engine, attaches the effects to its elements
// and ticks until their pieces are under way. The piece positions are then copied into plain
// rectangle lists, which the raw OpenGL path replays. No tick follows that copy, so the lists keep
// matching the scene while both paths are timed in turn. The name table, script seam, entities and
// working folder have to be in place before the scene is loaded, and the window has to outlive
// everything that draws.
constexpr int kScreenWidth = bench::kBareFrameWidth;
constexpr int kScreenHeight = bench::kBareFrameHeight;
constexpr int kExplodes = 20;
constexpr int kFrames = 40;

// Returns false when the PNG encoding fails. A relative path resolves against the working folder,
// so main changes into the scratch folder first.
bool writePicture(const std::string& path)
{
    KImageRecord record;
    record.width = 64;
    record.height = 64;
    record.hasAlpha = true;
    record.pixels = bench::picturePixels(0);
    std::vector<uint8_t> png;
    std::string error;
    if (!KImageHandler::encodePng(record, png, error))
        return false;
    // The temporary stream closes at the end of this statement, so the file is flushed before the
    // scene loads it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    return true;
}

// The quads of one effect, as upright rectangles.
using Rects = std::vector<std::vector<float>>;

} // namespace

int main()
{
    auto window = bench::openWindow("Strova effects benchmark");
    if (!window)
        return 1;
    screenMetrics() = HoScreenMetrics{float(kScreenWidth), float(kScreenHeight), kScreenWidth / 2.0f,
                                      kScreenHeight / 2.0f, float(kScreenWidth), 0, 0};
    HoNameTable names;
    // Each scope object is declared after the object it points at, so it is destroyed first.
    HoNameTableScope nameScope(&names);
    names.registerBuiltinNames();
    buildSinCosTables();
    HoScriptContextSeam seam;
    HoScriptContextSeamScope seamScope(&seam);
    HoSceneEntities entities;
    EValueEntitiesScope entitiesScope(&entities);
    // Fixed seeds make the random draws repeat from run to run, which keeps the measured quads
    // comparable.
    KRandom::mersenneSeed(5489u);
    KRandom::crtSeed(1u);

    const std::filesystem::path previous = std::filesystem::current_path();
    const std::filesystem::path scratch = std::filesystem::temp_directory_path() / "strova-bench-effects";
    std::filesystem::create_directories(scratch / "scenes/fx");
    std::filesystem::current_path(scratch);
    if (!writePicture("scenes/fx/p.png"))
        return 1;
    std::ostringstream sceneText;
    // The inclusive bound gives 21 elements: e0 to e19 carry explodes and e20 the sand. They stand
    // seven to a row, so e20 lands at x = 120 + 6 * 130 = 900, y = 120 + 2 * 220 = 560, with depth
    // 80.
    for (int i = 0; i <= kExplodes; ++i) {
        const float x = 120.0f + float(i % 7) * 130.0f, y = 120.0f + float(i / 7) * 220.0f;
        sceneText << "O e" << i << ".png:p.png\nI p.png\nW 120\nH 120\nX 1\nK 0 " << x << "\nY 1\nK 0 " << y
                  << "\nZ 1\nK 0 " << (100 - i) << "\n";
    }
    std::ofstream("scenes/fx/fx.scene") << sceneText.str();

    int drawCalls = 0, bareCalls = 0, quadCount = 0;
    bench::FrameTimes frameTimes;
    {
        Strova engine(nullptr);
        KBatch batch;
        HoTextureBatchScope batchScope(&batch);
        HoSceneWindowScope windowScope(window.get());
        HoScene scene(nullptr);
        scene.setNames("fx", nullptr);
        // Name and folder match the scenes/fx/fx.scene written above and are set before the layout
        // is loaded.
        scene.folder = internName("scenes/fx");
        scene.isGameplay = true;
        scene.loadLayout();
        scene.setup();
        scene.tick();
        scene.loadResources();

        std::vector<HoEffect*> effects;
        for (int i = 0; i < kExplodes; ++i) {
            // The owner is dereferenced at once, so this loop must ask for names that the scene
            // text defines.
            ESceneElement* owner = scene.findElement(("e" + std::to_string(i)).c_str());
            HoEffect* explode = HoEffectExplode::create(owner, nullptr, 100.0f);
            owner->addEffect(explode);
            effects.push_back(explode);
        }
        ESceneElement* sandOwner = scene.findElement(("e" + std::to_string(kExplodes)).c_str());
        auto* sand = new HoEffectSand(sandOwner, 50, 30, 100.0f);
        sandOwner->addEffect(sand);
        // Every sand row started, the pieces under way.
        for (int i = 0; i < 160; ++i)
            scene.tick();

        // The same quads for the bare frame, one list per effect.
        Rects rects;
        for (HoEffect* effect : effects) {
            std::vector<float> list;
            for (HoEffectExplode::Particle* p : static_cast<HoEffectExplode*>(effect)->particles) {
                // A piece's x and y are its centre: x = 100 with width 4 spans 98 to 102.
                list.insert(list.end(), {p->x - p->width / 2, p->y - p->height / 2, p->x + p->width / 2,
                                         p->y + p->height / 2});
            }
            rects.push_back(list);
        }
        std::vector<float> grains;
        // Grains, unlike pieces, are placed by their left top corner and share one size.
        for (const HoEffectSand::Cell& cell : sand->cells)
            grains.insert(grains.end(), {cell.x, cell.y, cell.x + sand->cellW, cell.y + sand->cellH});
        rects.push_back(grains);
        // Four floats make one quad. Counting the lists reports what is really drawn, not what the
        // constants promise.
        for (const auto& list : rects)
            quadCount += int(list.size() / 4);

        bench::BareGLFrame bare(1, GL_LINEAR);
        auto sceneFrame = [&] {
            window->setWorldView(0, 0, 0, 1, true);
            scene.render(1.0f);
            HoTextureBatch::flush();
            // Waiting for the GPU puts the drawing itself into the measured time, as the bare
            // frame's own glFinish does.
            glFinish();
        };
        auto bareFrame = [&] {
            // Reset per frame, so the value read after timing belongs to the last frame alone.
            bare.drawCalls = 0;
            bare.frame(true, [&](std::vector<float>& data) {
                bare.bindPicture(0);
                for (const auto& list : rects) {
                    for (size_t q = 0; q < list.size(); q += 4) {
                        bench::appendQuad(data, list[q], list[q + 1], list[q + 2], list[q + 3]);
                        // Counts quads within the current list. A sand of 1500 grains draws 1024
                        // here and leaves 476 for the call after the loop; an explode of 900
                        // pieces never gets here.
                        if ((q / 4 + 1) % KBatch::kMaxQuads == 0)
                            bare.drawQuads(data);
                    }
                    bare.drawQuads(data);
                }
            });
        };
        // Counted over a single frame before timing, since the timed run draws many more scene
        // frames.
        KGraphic::resetDrawCallCount();
        sceneFrame();
        drawCalls = KGraphic::drawCallCount();
        frameTimes = bench::timeFrames(kFrames, sceneFrame, bareFrame);
        bareCalls = bare.drawCalls;
        scene.unloadResources();
    }
    // Leaves the scratch folder before deleting it, because some systems refuse to remove the
    // current folder.
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(scratch);

    std::printf("%d explodes of 30 x 30 pieces and a 50 x 30 sand: %d quads\n", kExplodes, quadCount);
    std::printf("draw calls %d (bare frame %d), %.2f per effect\n", drawCalls, bareCalls,
                double(drawCalls) / (kExplodes + 1));
    bench::printFrameTimes(frameTimes, kFrames);
    return 0;
}
