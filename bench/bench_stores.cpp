// Script-object stores against pugixml alone, in one run: our copy of an
// object into a store document (what `obj_to_store` does on the scripts'
// thread), printed, parsed and read back into an object (what `store_to_obj`
// does), against pugixml building the same document from texts made
// beforehand, printing it and parsing it. Prints the ratio at the end.
//
// Run from the build folder: bench/strova_bench_stores
#include "Saves/HoScriptObjectStore.h"
#include "Saves/XMLDataStore.h"
#include "Script/ScriptWorld.h"

#include "BestOfRepetitions.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A large object as scripts keep them (achievements, progress). Objects
// search their property lists linearly, so thousands of properties would
// measure that search rather than the store.
constexpr int kProperties = 300;  // numbers and texts
constexpr int kSlots = 300;       // one array

std::unique_ptr<ScriptWorld> g_world;
FakeScene* g_scene = nullptr;
HoScriptObject* g_object = nullptr;
std::vector<std::pair<std::string, std::string>> g_keys;  // the same keys as texts, for the peer

void prepare()
{
    g_world = std::make_unique<ScriptWorld>();
    g_scene = &g_world->addScene("game", true);
    g_object = g_scene->script->getObject("progress");
    for (int i = 0; i < kProperties; ++i) {
        EValue* property = g_object->findProperty(("item_" + std::to_string(i)).c_str(), true);
        if (i % 3 == 0)
            property->setText(internName(("found at " + std::to_string(i * 7919)).c_str()));
        else
            property->setNumber(i * 0.25f);
    }
    EValueArray* array = g_scene->script->arrayPool.alloc(1);
    for (int i = 0; i < kSlots; ++i) {
        EValue* slot = g_scene->script->newSceneValue();
        slot->setNumber(static_cast<float>(i));
        array->add(slot);
    }
    g_object->findProperty("order", true)->setArray(array);

    XMLDataStore store("progress", "/nonexistent");
    store.reset();
    writeScriptObject(g_object, store);
    for (pugi::xml_node key : store.element().children())
        g_keys.emplace_back(key.name(), key.attribute("data").value());
}

void BM_StoreCopyPrintParseRead(benchmark::State& state)
{
    HoScriptObject* back = g_scene->script->getObject("back");
    for (auto _ : state) {
        XMLDataStore store("progress", "/nonexistent");
        store.reset();
        writeScriptObject(g_object, store);
        store.setSaveVersion(1);
        XMLDataStore loaded("progress", "/nonexistent");
        loaded.parse(store.text(), 1);
        readScriptObject(back, loaded, 0);
        benchmark::DoNotOptimize(back->properties.count());
    }
}

void BM_PugixmlBuildPrintParse(benchmark::State& state)
{
    for (auto _ : state) {
        XMLDataStore store("progress", "/nonexistent");
        store.reset();
        for (const auto& [key, data] : g_keys)
            store.element().append_child(key.c_str()).append_attribute("data") = data.c_str();
        const std::string text = store.text();
        pugi::xml_document parsed;
        benchmark::DoNotOptimize(parsed.load_buffer(text.data(), text.size()));
    }
}

BENCHMARK(BM_StoreCopyPrintParseRead)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", bench::fastest);
BENCHMARK(BM_PugixmlBuildPrintParse)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", bench::fastest);

} // namespace

int main(int argc, char** argv)
{
    bench::initializeRepeated(argc, argv);
    prepare();
    std::map<std::string, double> t = bench::runBest();

    if (t["BM_PugixmlBuildPrintParse"] > 0)
        std::printf("\nstore copy, print, parse and read against pugixml alone: %.2f\n",
                    t["BM_StoreCopyPrintParseRead"] / t["BM_PugixmlBuildPrintParse"]);
    g_world.reset();
    return 0;
}
