// Binary saves: script values read back from a save stream.
//
// The first byte picks the form of the rest:
//   even  the bytes of a save file as they stand (header, scrambled chunks
//         and check bytes), so damage to the framing is tried;
//   odd   a list of chunks, each a length byte (255: two more bytes give the
//         length) and its bytes, written through a stream first. Every chunk
//         then passes its check, so what is tried is a well-framed file with
//         hostile contents: wrong type codes, counts, lengths and nesting.
// Then values are read one after another until the stream fails, over a
// small world of scenes and entities that references resolve against.
#include "Saves/HoSaveStream.h"
#include "Script/FakeValueEntities.h"

#include "FuzzInput.h"

#include <vector>

namespace {

std::vector<uint8_t> framedChunks(FuzzInput& input)
{
    HoSaveStream writer;
    writer.beginWrite();
    while (!input.empty()) {
        size_t length = input.takeByte();
        if (length == 255)
            length = static_cast<size_t>(input.takeNumber(2));
        std::string chunk = input.takeBytes(length);
        writer.serializeBytes(chunk.data(), chunk.size());
    }
    return writer.bytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    bool framed = input.takeByte() & 1;
    std::vector<uint8_t> bytes;
    if (framed) {
        bytes = framedChunks(input);
    } else {
        std::string raw = input.takeRest();
        bytes.assign(raw.begin(), raw.end());
    }

    FakeValueEntities world;
    EValue forest = world.scene("forest", "main/forest");
    world.entity(vtElement, "door", forest);
    world.entity(vtInventoryItem, "key");
    world.entity(vtSound, "data/sounds/click");
    world.entity(vtTask, "find_key", forest);

    HoSaveStream reader;
    if (!reader.beginRead(std::move(bytes)))
        return 0;
    for (int i = 0; i < 4096; ++i) {
        EValue value;
        if (!reader.serializeValue(value))
            break;
        FUZZ_CHECK(isValueType(value.type));
    }
    return 0;
}
