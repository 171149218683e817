// The fall pass of a table match-3 board against the 10 ms tick, with and
// without the memo of "can something still arrive here".
//
// The board is 20 x 20: the upper 12 rows are active and empty, with no
// spawner anywhere, and the lower 8 rows are inactive. Every empty cell the
// slide walk meets asks whether something can still arrive at its upper
// diagonals, a question that branches three ways per row up to the top.
// Nothing ever arrives, so every pass is the same work. The ratio of the two
// is printed after the runs.
#include "Core/HoNameTable.h"
#include "MiniGames/Match3/EMatch3.h"
#include "MiniGames/Match3/ETable.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoSceneEntities.h"
#include "Script/EValueEntities.h"
#include "Script/HoCommandTable.h"
#include "Script/HoScriptContextSeam.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kSide = 20;
constexpr int kEmptyRows = 12;

// A board of the shape above, its element in scene.
struct Board {
    explicit Board(bool memo)
    {
        element = scene.newElement();
        element->initFromSceneName(&scene, "match3");
        element->width = element->height = 2000.0f;
        board = std::make_unique<NSMatch3::ETable>(element, &scene, &templates);
        board->bind();
        auto level = std::make_unique<NSMatch3::EInfoTable>();
        level->columns = level->rows = kSide;
        for (int r = 0; r < kSide; ++r)
            for (int c = 0; c < kSide; ++c)
                level->cells[r * NSMatch3::kGridSide + c].flags = r < kEmptyRows ? 1 : 0;
        board->loadLevel(*level);
        board->start();
        board->memoOn = memo;
    }
    NSMatch3::EMatch3 scene{nullptr};
    ESceneElement* element = nullptr;
    std::vector<HoKept<ESceneElement>> templates =
        std::vector<HoKept<ESceneElement>>(NSMatch3::kPrototypeCount, HoKept<ESceneElement>());
    std::unique_ptr<NSMatch3::ETable> board;
};

double millisecondsPerPass(bool memo, int passes)
{
    Board b(memo);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < passes; ++i)
        b.board->fallPass();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / passes;
}

void fallPass(benchmark::State& state, bool memo)
{
    Board b(memo);
    for (auto _ : state)
        b.board->fallPass();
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
    registerMatch3Script();

    benchmark::RegisterBenchmark("fall_pass_20x20/memo", [](benchmark::State& s) { fallPass(s, true); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("fall_pass_20x20/no_memo", [](benchmark::State& s) { fallPass(s, false); })
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double memo = millisecondsPerPass(true, 200);
    const double plain = millisecondsPerPass(false, 5);
    std::printf("fall pass, 20 x 20 with 12 empty rows: %.4f ms with the memo, %.2f ms without (%.0fx); "
                "the tick is 10 ms\n",
                memo, plain, memo > 0 ? plain / memo : 0.0);
    return 0;
}
