// Reading a data archive through the file layer, against inflating the same
// deflate streams with bare zlib, from memory and from the archive file; and
// the cost of look-ups by name as archives grow. Prints the read ratios (aim:
// under 1.1) and the look-up cost per archive size (aim: flat).
//
// Run from the build folder: bench/strova_bench_archives
#include "Core/HoResourceFile.h"
#include "Kit/Base/KResource.h"
#include "Support/RawDeflate.h"

#include "BestOfRepetitions.h"

#include <benchmark/benchmark.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kEntryCount = 2000;

struct Entry {
    std::string name;
    std::string data;
    std::string deflated;
    uint64_t dataOffset = 0; // where the deflated bytes sit in the archive
};

std::string g_folder;
std::vector<Entry> g_entries;
size_t g_largest = 0;
size_t g_largestDeflated = 0;

// Script-like text: words from a small vocabulary, so it deflates about 3:1.
std::string sampleText(size_t size, unsigned seed)
{
    static const char* words[] = {"set ", "element ", "portal_up ", "zoom ", "inventory ", "= ", "\n", "0.75 ", "hint ",
        "on_click ", "{ ", "} ", "goto ", "scene_", "play_sound ", "fade ", "1 ", "0 ", "x ", "y "};
    std::string text;
    while (text.size() < size) {
        seed = seed * 1103515245u + 12345u;
        text += words[(seed >> 16) % 20];
        seed = seed * 1103515245u + 12345u;
        if ((seed >> 16) % 4 == 0)
            text += std::to_string((seed >> 8) % 1000) + " ";
    }
    text.resize(size);
    return text;
}

// Writes the entries' own deflate streams, so both sides inflate the same bytes.
void writeZip(const std::string& path, const std::vector<Entry>& entries, bool deflated)
{
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    for (const Entry& entry : entries) {
        zip_fileinfo info {};
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()), static_cast<uInt>(entry.data.size()));
        const std::string& body = deflated ? entry.deflated : entry.data;
        zipOpenNewFileInZip2(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, deflated ? Z_DEFLATED : 0,
            Z_DEFAULT_COMPRESSION, 1);
        zipWriteInFileInZip(zip, body.data(), static_cast<unsigned>(body.size()));
        zipCloseFileInZipRaw(zip, entry.data.size(), crc);
    }
    zipClose(zip, nullptr);
}

// Where each entry's deflated bytes sit in the archive, as an index would hold them.
void findDataOffsets(const std::string& path, std::vector<Entry>& entries)
{
    unzFile zip = unzOpen64(path.c_str());
    std::map<std::string, uint64_t> offsets;
    char name[1024];
    for (int result = unzGoToFirstFile(zip); result == UNZ_OK; result = unzGoToNextFile(zip)) {
        int method = 0, level = 0;
        if (unzGetCurrentFileInfo64(zip, nullptr, name, sizeof name, nullptr, 0, nullptr, 0) == UNZ_OK &&
            unzOpenCurrentFile2(zip, &method, &level, 1) == UNZ_OK) {
            offsets[name] = unzGetCurrentFileZStreamPos64(zip);
            unzCloseCurrentFile(zip);
        }
    }
    unzClose(zip);
    for (Entry& entry : entries)
        entry.dataOffset = offsets[entry.name];
}

std::string lookupArchive(int count) { return g_folder + "/names" + std::to_string(count) + ".pak"; }

void prepare()
{
    char pattern[] = "/tmp/strova-bench-XXXXXX";
    g_folder = mkdtemp(pattern);
    std::filesystem::current_path(g_folder);
    for (int i = 0; i < kEntryCount; ++i) {
        Entry entry;
        entry.name = "data/scenes/scene" + std::to_string(i / 20) + "/file" + std::to_string(i) + ".script";
        entry.data = sampleText(1000 + static_cast<size_t>(i * 7919) % 31000, static_cast<unsigned>(i + 1));
        entry.deflated = fixtures::rawDeflate(entry.data);
        g_largest = std::max(g_largest, entry.data.size());
        g_largestDeflated = std::max(g_largestDeflated, entry.deflated.size());
        g_entries.push_back(std::move(entry));
    }
    writeZip(g_folder + "/data.pak", g_entries, true);
    findDataOffsets(g_folder + "/data.pak", g_entries);

    // Archives of tiny stored entries for the look-up scaling.
    for (int count : {200, 2000, 20000}) {
        std::vector<Entry> names;
        for (int i = 0; i < count; ++i)
            names.push_back({"data/names/entry" + std::to_string(i) + ".cfg", "x", ""});
        writeZip(lookupArchive(count), names, false);
    }
}

void mountOnly(const std::string& path)
{
    KResource::removeAllArchives();
    if (!KResource::addArchive(path, ""))
        std::fprintf(stderr, "cannot mount %s\n", path.c_str());
}

// One entry's deflated bytes inflated in one step, as both zlib peers do.
bool inflateWhole(z_stream& stream, const unsigned char* in, size_t inSize, unsigned char* out, size_t outSize)
{
    inflateReset(&stream);
    stream.next_in = const_cast<Bytef*>(in);
    stream.avail_in = static_cast<uInt>(inSize);
    stream.next_out = out;
    stream.avail_out = static_cast<uInt>(outSize);
    return inflate(&stream, Z_FINISH) == Z_STREAM_END;
}

void BM_ZlibInflateFromMemory(benchmark::State& state)
{
    std::vector<unsigned char> out(g_largest);
    z_stream stream {};
    inflateInit2(&stream, -MAX_WBITS);
    for (auto _ : state) {
        for (const Entry& entry : g_entries) {
            if (!inflateWhole(stream, reinterpret_cast<const unsigned char*>(entry.deflated.data()), entry.deflated.size(),
                              out.data(), entry.data.size()))
                state.SkipWithError("inflate failed");
            benchmark::DoNotOptimize(out.data());
        }
    }
    inflateEnd(&stream);
}

// Bare zlib reading the same archive file: one pread of each entry's
// deflated bytes (at offsets found beforehand), then the same inflate. The
// file layer has to read the archive too; this is that read at its cheapest.
void BM_ZlibInflateFromFile(benchmark::State& state)
{
    const int descriptor = ::open((g_folder + "/data.pak").c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<unsigned char> in(g_largestDeflated);
    std::vector<unsigned char> out(g_largest);
    z_stream stream {};
    inflateInit2(&stream, -MAX_WBITS);
    for (auto _ : state) {
        for (const Entry& entry : g_entries) {
            if (pread(descriptor, in.data(), entry.deflated.size(), static_cast<off_t>(entry.dataOffset)) !=
                static_cast<ssize_t>(entry.deflated.size()))
                state.SkipWithError("read failed");
            if (!inflateWhole(stream, in.data(), entry.deflated.size(), out.data(), entry.data.size()))
                state.SkipWithError("inflate failed");
            benchmark::DoNotOptimize(out.data());
        }
    }
    inflateEnd(&stream);
    ::close(descriptor);
}

void BM_ResourceLayerRead(benchmark::State& state)
{
    mountOnly(g_folder + "/data.pak");
    std::vector<unsigned char> out(g_largest);
    for (auto _ : state) {
        for (const Entry& entry : g_entries) {
            auto file = KResource::open(entry.name);
            if (!file || file->read(out.data(), entry.data.size()) != entry.data.size())
                state.SkipWithError("read failed");
            benchmark::DoNotOptimize(out.data());
        }
    }
}

// The same, with the archive mounted afresh each time: every entry's data is
// located through its local header once more.
void BM_ResourceLayerReadFreshMount(benchmark::State& state)
{
    std::vector<unsigned char> out(g_largest);
    for (auto _ : state) {
        state.PauseTiming();
        mountOnly(g_folder + "/data.pak");
        state.ResumeTiming();
        for (const Entry& entry : g_entries) {
            auto file = KResource::open(entry.name);
            if (!file || file->read(out.data(), entry.data.size()) != entry.data.size())
                state.SkipWithError("read failed");
            benchmark::DoNotOptimize(out.data());
        }
    }
}

// The engine's whole-file reader: lock, data path, new buffer, read.
void BM_EngineReadWholeFile(benchmark::State& state)
{
    mountOnly(g_folder + "/data.pak");
    HoResourceFile file;
    for (auto _ : state) {
        for (const Entry& entry : g_entries) {
            if (!file.readWholeFile(entry.name.c_str()))
                state.SkipWithError("read failed");
            benchmark::DoNotOptimize(file.data());
        }
    }
}

// 2,000 look-ups by name in archives of growing size.
void BM_LookupByName(benchmark::State& state)
{
    int count = static_cast<int>(state.range(0));
    mountOnly(lookupArchive(count));
    std::vector<std::string> names;
    for (int i = 0; i < 2000; ++i)
        names.push_back("data/names/entry" + std::to_string(i * 7 % count) + ".cfg");
    for (auto _ : state) {
        for (const std::string& name : names) {
            if (!KResource::getFileInfo(name).exists)
                state.SkipWithError("name not found");
        }
    }
}

BENCHMARK(BM_ZlibInflateFromMemory)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", bench::fastest);
BENCHMARK(BM_ZlibInflateFromFile)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", bench::fastest);
BENCHMARK(BM_ResourceLayerRead)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", bench::fastest);
BENCHMARK(BM_ResourceLayerReadFreshMount)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", bench::fastest);
BENCHMARK(BM_EngineReadWholeFile)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", bench::fastest);
BENCHMARK(BM_LookupByName)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", bench::fastest);

} // namespace

int main(int argc, char** argv)
{
    bench::initializeRepeated(argc, argv);
    prepare();
    std::map<std::string, double> t = bench::runBest();
    KResource::removeAllArchives();
    std::filesystem::current_path("/");
    std::filesystem::remove_all(g_folder);

    // Against zlib inflating from memory, the archive's read is ours alone;
    // against zlib reading the same file, both sides read it.
    const double fromMemory = t["BM_ZlibInflateFromMemory"], fromFile = t["BM_ZlibInflateFromFile"];
    if (fromMemory > 0 && fromFile > 0) {
        std::printf("\nread %d deflated entries, best time against bare zlib's best (aim < 1.1):\n", kEntryCount);
        std::printf("  %-32s %12s %12s\n", "", "from memory", "from file");
        std::printf("  %-32s %12.3f %12.3f\n", "BM_ZlibInflateFromFile", fromFile / fromMemory, 1.0);
        for (const char* name : {"BM_ResourceLayerRead", "BM_ResourceLayerReadFreshMount", "BM_EngineReadWholeFile"})
            if (t.count(name))
                std::printf("  %-32s %12.3f %12.3f\n", name, t[name] / fromMemory, t[name] / fromFile);
    }
    std::printf("2000 look-ups by name (aim: flat as the archive grows):\n");
    for (int count : {200, 2000, 20000}) {
        std::string name = "BM_LookupByName/" + std::to_string(count);
        if (t.count(name))
            std::printf("  archive of %5d names: %.1f us\n", count, t[name]);
    }
    return 0;
}
