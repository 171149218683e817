// The main thread's time of a game-state save of the demo's whole content,
// in one run:
//   binary: saveProfile (serialize, write through the temporary file, fsync,
//           backup link and renames) against a bare write and fsync of the
//           same bytes into one file (the least a durable save costs), and
//           the rotation alone of those bytes (saveProfile also writes the
//           profiles list, a second durable file);
//   XML:    saveProfile with every scene changed, printing the documents and
//           queuing them to the save writer (the writer thread writes them).
// Prints the binary ratio and the XML time at the end.
//
// Run from the build folder: bench/strova_bench_game_save
#include "Core/HoNameTable.h"
#include "Game/HoGame.h"
#include "Game/Strova.h"
#include "Gameplay/HoContent.h"
#include "Saves/HoSafeFile.h"
#include "Saves/HoSaveStream.h"
#include "Saves/HoSaveWriter.h"
#include "SceneObjects/HoScene.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptVariable.h"

#include "BestOfRepetitions.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The demo's content as a saving content; the XML one prints into a writer
// that runs.
class BenchContent : public HoContent {
public:
    BenchContent(Strova* engine, bool xml) : HoContent(engine, internName("main"), internName("se"))
    {
        xmlSaves_ = xml;
    }
    void startWriter() { startSaveWriter(); }
};

struct Demo {
    std::string state;
    std::unique_ptr<HoGame> game;
    std::unique_ptr<Strova> engine;
    std::unique_ptr<BenchContent> binary;
    std::unique_ptr<BenchContent> xml;
    EValue profileName;
};

Demo* g_demo = nullptr;

std::unique_ptr<BenchContent> startContent(Demo& demo, bool xml)
{
    auto content = std::make_unique<BenchContent>(demo.engine.get(), xml);
    content->startup();
    if (xml)
        content->startWriter();
    demo.profileName.setText(internName("Bench"));
    content->profileSlot(1).name = &demo.profileName;
    if (HoScene* game = content->gameScene())
        game->script->getVariable("##profile_index")->value->setNumber(1);
    HoScene* start = content->findScene("lighthouse");
    content->setMainScene(start);
    content->setActiveScene(start);
    return content;
}

void prepare()
{
    std::filesystem::current_path(std::filesystem::path(STROVA_SOURCE_DIR) / "demo");
    auto* demo = new Demo;
    char pattern[] = "/tmp/strova-bench-state-XXXXXX";
    demo->state = mkdtemp(pattern);
    demo->game = std::make_unique<HoGame>();
    demo->game->setStatePath(demo->state);
    demo->engine = std::make_unique<Strova>(demo->game.get());
    demo->engine->load();
    demo->binary = startContent(*demo, false);
    demo->xml = startContent(*demo, true);
    g_demo = demo;
}

void BM_BinaryGameSave(benchmark::State& state)
{
    HoContent& content = *g_demo->binary;
    for (auto _ : state)
        benchmark::DoNotOptimize(content.saveProfile(true));
    HoSaveStream stream(&content);
    stream.beginWrite();
    content.serializeStateBinary(stream);
    state.counters["bytes"] = static_cast<double>(stream.bytes().size());
}

void BM_BareWriteAndSync(benchmark::State& state)
{
    HoContent& content = *g_demo->binary;
    HoSaveStream stream(&content);
    stream.beginWrite();
    content.serializeStateBinary(stream);
    const std::vector<uint8_t>& bytes = stream.bytes();
    const std::string path = g_demo->state + "/bare.sav";
    for (auto _ : state) {
        int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        bool written = ::write(descriptor, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        written = ::fsync(descriptor) == 0 && written;
        ::close(descriptor);
        benchmark::DoNotOptimize(written);
    }
}

// The rotation alone (temporary file, fsync, backup link, renames, folder
// sync) of the same bytes: saveProfile adds serializing and the profiles list.
void BM_RotatingWrite(benchmark::State& state)
{
    HoContent& content = *g_demo->binary;
    HoSaveStream stream(&content);
    stream.beginWrite();
    content.serializeStateBinary(stream);
    const std::vector<uint8_t>& bytes = stream.bytes();
    const std::string path = g_demo->state + "/rotating";
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            HoSafeFile::writeRotating(path + ".sav", path + ".bak", path + ".temp", bytes.data(), bytes.size()));
    }
}

void BM_XmlGameSaveMainThread(benchmark::State& state)
{
    HoContent& content = *g_demo->xml;
    for (auto _ : state) {
        state.PauseTiming();
        // Every scene changed: every document is printed and queued.
        for (HoScene* scene : content.scenes())
            scene->changedForSaving = true;
        state.ResumeTiming();
        benchmark::DoNotOptimize(content.saveProfile(true));
    }
}

BENCHMARK(BM_BinaryGameSave)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", bench::fastest);
BENCHMARK(BM_RotatingWrite)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", bench::fastest);
BENCHMARK(BM_BareWriteAndSync)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", bench::fastest);
BENCHMARK(BM_XmlGameSaveMainThread)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", bench::fastest);

} // namespace

int main(int argc, char** argv)
{
    bench::initializeRepeated(argc, argv);
    prepare();
    std::map<std::string, double> t = bench::runBest();

    if (t["BM_BareWriteAndSync"] > 0)
        std::printf("\nbinary game save against a bare write and fsync of the same bytes: %.2f\n",
                    t["BM_BinaryGameSave"] / t["BM_BareWriteAndSync"]);
    if (t["BM_BareWriteAndSync"] > 0)
        std::printf("the rotation alone against the bare write: %.2f\n", t["BM_RotatingWrite"] / t["BM_BareWriteAndSync"]);
    std::printf("XML game save, main thread (printing and queuing): %.2f ms\n", t["BM_XmlGameSaveMainThread"]);
    const std::string state = g_demo->state;
    g_demo->xml.reset();
    g_demo->binary.reset();
    g_demo->engine.reset();
    g_demo->game.reset();
    std::filesystem::remove_all(state);
    return 0;
}
