// ".hit" pick masks: the whole input is the file.
#include "Core/HoMessages.h"
#include "SceneObjects/HoPickMask.h"

#include "FuzzInput.h"

#include <string>

namespace {

void keepMessage(const char* text, void* last, Strova*)
{
    *static_cast<std::string*>(last) = text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string message;
    HoMessageHookScope hook(&keepMessage, &message);
    uint8_t* bits = nullptr;
    int32_t width = 0, height = 0;
    if (!HoPickMask::read(data, size, "data/scenes/x/door.hit", bits, width, height)) {
        // Refused with a message naming the file, and nothing to free.
        FUZZ_CHECK(bits == nullptr);
        FUZZ_CHECK(message.find("data/scenes/x/door.hit") != std::string::npos);
        return 0;
    }
    FUZZ_CHECK(bits != nullptr && width >= 1 && height >= 1);
    // Every bit of the mask can be asked for, as picking does.
    int64_t count = int64_t(width) * height;
    int solid = 0;
    for (int64_t i = 0; i < count; i += 1 + count / 64)
        solid += HoPickMask::bit(bits, i);
    solid += HoPickMask::bit(bits, count - 1);
    delete[] bits;
    (void)solid;
    return 0;
}
