// A mahjong board of 144 tiles laid out and paired, against the 10 ms tick.
//
// The board is the default 15 x 15 cells over a table the size of the
// board; each run seeds the C run-time generator with its own number, lays
// out 144 tiles in at most three layers and assigns their types (with the
// retries and new layouts that takes), as a board does when it is built or
// gathered. The average time per layout and its share of a tick are
// printed after the runs.
#include "Core/HoNameTable.h"
#include "Kit/Base/KRandom.h"
#include "MiniGames/HoMahjongBoard.h"
#include "MiniGames/HoSceneMahjong.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoSceneEntities.h"
#include "Script/EValueEntities.h"
#include "Script/HoScriptContextSeam.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int kTiles = 144;
constexpr float kTickMs = 10.0f;

// A scene with the table and the templates a board needs.
struct Table {
    Table()
    {
        add("table", 15 * 50, 15 * 40);
        for (const char* name : {"mj_normal_00", "mj_normal_01", "mj_normal_02", "mj_normal_03", "mj_normal_04",
                                 "mj_normal_05", "mj_normal_06", "mj_normal_07", "mj_special_00", "mj_special_01"})
            add(name, 70, 90);
        board = std::make_unique<HoMahjongBoard>(&scene);
    }
    void add(const char* name, float width, float height)
    {
        ESceneElement* element = scene.newElement();
        element->initFromSceneName(&scene, name);
        element->width = width;
        element->height = height;
        scene.elements().add(element);
        scene.drawList.add(element);
    }
    void layOut(uint32_t seed)
    {
        KRandom::crtSeed(seed);
        board->generateLayout(kTiles, 3);
        board->assignTypes(5, 0);
    }
    HoSceneMahjong scene{nullptr};
    std::unique_ptr<HoMahjongBoard> board;
};

void layout(benchmark::State& state)
{
    Table table;
    uint32_t seed = 1;
    for (auto _ : state)
        table.layOut(seed++);
}

double millisecondsPerLayout(int layouts)
{
    Table table;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < layouts; ++i)
        table.layOut(static_cast<uint32_t>(i + 1));
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / layouts;
}

} // namespace

int main(int argc, char** argv)
{
    HoNameTable names;
    HoNameTableScope nameScope(&names);
    names.registerBuiltinNames();
    HoScriptContextSeam seam;
    HoScriptContextSeamScope seamScope(&seam);
    HoSceneEntities entities;
    EValueEntitiesScope entitiesScope(&entities);

    benchmark::RegisterBenchmark("mahjong_layout_144", layout)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double perLayout = millisecondsPerLayout(200);
    std::printf("mahjong layout of %d tiles with its types, seeded: %.3f ms per layout, %.1f%% of the %.0f ms tick\n",
                kTiles, perLayout, 100.0 * perLayout / kTickMs, kTickMs);
    return 0;
}
