// The two save back ends against their floors, in one run:
//   binary: a save of a few MB written into a stream and read back, against
//           two memcpy of the same bytes (the least any round trip costs);
//   XML:    our archive printing a document of script variables and loading
//           it back into values, against pugixml alone printing the same
//           document and parsing its text.
// Prints both ratios at the end.
//
// Run from the build folder: bench/strova_bench_saves
#include "Core/HoNameTable.h"
#include "Saves/HoSaveStream.h"
#include "Saves/HoXmlArchive.h"

#include "BestOfRepetitions.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kRecords = 200000;  // an int, a float and every 16th a text: some 3 MB
constexpr int kVariables = 20000;

HoNameTable g_names;
std::vector<const char*> g_texts;
std::vector<EValue> g_values;

void prepare()
{
    HoNameTable::install(&g_names);
    for (int i = 0; i < 256; ++i)
        g_texts.push_back(internName(("inventory_item_" + std::to_string(i * 7919)).c_str()));
    for (int i = 0; i < kVariables; ++i)
        g_values.push_back(i % 4 == 0 ? EValue::makeText(g_texts[i % 256]) : EValue::makeNumber(i * 0.25f));
}

bool writeRecords(HoSaveStream& stream)
{
    bool ok = true;
    for (int i = 0; i < kRecords && ok; ++i) {
        int32_t number = i;
        float fraction = i * 0.5f;
        ok = stream.serializeInt(number) && stream.serializeFloat(fraction);
        if (ok && i % 16 == 0) {
            const char* text = stream.writing ? g_texts[i % 256] : nullptr;
            ok = stream.serializeText(text);
        }
    }
    return ok;
}

void BM_BinaryRoundTrip(benchmark::State& state)
{
    size_t bytes = 0;
    for (auto _ : state) {
        HoSaveStream writer;
        writer.beginWrite();
        bool ok = writeRecords(writer);
        HoSaveStream reader;
        ok = ok && reader.beginRead(writer.bytes()) && writeRecords(reader);
        bytes = writer.bytes().size();
        benchmark::DoNotOptimize(ok);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_BinaryMemcpy(benchmark::State& state)
{
    HoSaveStream writer;
    writer.beginWrite();
    writeRecords(writer);
    const std::vector<uint8_t>& source = writer.bytes();
    std::vector<uint8_t> copy(source.size());
    std::vector<uint8_t> back(source.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), source.data(), source.size());
        benchmark::ClobberMemory();
        std::memcpy(back.data(), copy.data(), copy.size());
        benchmark::ClobberMemory();
    }
}

std::string archiveText()
{
    // One element per variable holding its value, as the saves write them.
    HoXmlArchive archive;
    archive.beginSave("");
    pugi::xml_node root = archive.globalDocument;
    for (int i = 0; i < kVariables; ++i) {
        archive.cursor = root.append_child("var");
        archive.serializeValue(nullptr, g_values[i]);
    }
    return HoXmlArchive::documentText(archive.globalDocument);
}

void BM_XmlArchivePrintAndLoad(benchmark::State& state)
{
    for (auto _ : state) {
        std::string text = archiveText();
        HoXmlArchive reader;
        reader.loadText(text.c_str());
        EValue value;
        for (pugi::xml_node node = reader.globalDocument.first_child(); node; node = node.next_sibling()) {
            reader.cursor = node;
            reader.serializeValue(nullptr, value);
        }
        benchmark::DoNotOptimize(value);
    }
}

void BM_PugixmlPrintAndParse(benchmark::State& state)
{
    std::string text = archiveText();
    pugi::xml_document document;
    document.load_string(text.c_str());
    for (auto _ : state) {
        std::string printed = HoXmlArchive::documentText(document);
        pugi::xml_document parsed;
        benchmark::DoNotOptimize(parsed.load_buffer(printed.data(), printed.size()));
    }
}

BENCHMARK(BM_BinaryRoundTrip)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", bench::fastest);
BENCHMARK(BM_BinaryMemcpy)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", bench::fastest);
BENCHMARK(BM_XmlArchivePrintAndLoad)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", bench::fastest);
BENCHMARK(BM_PugixmlPrintAndParse)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", bench::fastest);

} // namespace

int main(int argc, char** argv)
{
    bench::initializeRepeated(argc, argv);
    prepare();
    std::map<std::string, double> t = bench::runBest();

    if (t["BM_BinaryMemcpy"] > 0)
        std::printf("\nbinary round trip against memcpy of the same bytes: %.1f\n",
                    t["BM_BinaryRoundTrip"] / t["BM_BinaryMemcpy"]);
    if (t["BM_PugixmlPrintAndParse"] > 0)
        std::printf("XML print and load against pugixml alone: %.2f\n",
                    t["BM_XmlArchivePrintAndLoad"] / t["BM_PugixmlPrintAndParse"]);
    HoNameTable::install(nullptr);
    return 0;
}
