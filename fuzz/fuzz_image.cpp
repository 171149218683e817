// Picture files through the image layer: the first byte picks the decoder
// (by the extension the engine would see) and whether DDS pages stay
// compressed; the rest is the file.
#include "Kit/Base/KImageHandler.h"

#include "FuzzInput.h"

#include <string>

namespace {

const char* const kNames[] = {"fuzz.png", "fuzz.jpg", "fuzz.tga", "fuzz.dds",
                              "fuzz.bid", "fuzz.pvr", "fuzz.pkm", "fuzz.jpeg"};

size_t blockBytes(KImageFormat format)
{
    return format == KImageFormat::DXT1 ? 8 : 16;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    uint8_t choice = input.takeByte();
    const char* name = kNames[choice % (sizeof kNames / sizeof kNames[0])];
    KImageDecodeOptions options;
    options.keepCompressed = (choice & 0x80) != 0;

    KImageRecord record;
    std::string error;
    if (!KImageHandler::decodeFile(name, input.data(), input.size(), record, error, options)) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    // A picture that decodes stays within the limits and holds all its pixels.
    FUZZ_CHECK(record.width >= 0 && record.width <= KImageHandler::kMaxSide);
    FUZZ_CHECK(record.height >= 0 && record.height <= KImageHandler::kMaxSide);
    FUZZ_CHECK(int64_t(record.width) * record.height <= KImageHandler::kMaxPixels);
    if (!record.isCompressed()) {
        FUZZ_CHECK(record.pixels.size() >= size_t(record.width) * size_t(record.height) * 4);
        return 0;
    }
    size_t blocks = size_t((record.width + 3) / 4) * size_t((record.height + 3) / 4);
    FUZZ_CHECK(record.pixels.size() >= blocks * blockBytes(record.format));
    if (KImageHandler::decompress(record)) {
        FUZZ_CHECK(!record.isCompressed());
        FUZZ_CHECK(record.pixels.size() >= size_t(record.width) * size_t(record.height) * 4);
    }
    return 0;
}
