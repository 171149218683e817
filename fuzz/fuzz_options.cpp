// "options.cfg" from the player's state folder: the whole input is the file.
#include "Game/HoGameOptions.h"

#include "FuzzInput.h"

#include <cmath>

namespace {

bool isVolume(const EValue& value)
{
    float number = optionNumber(value);
    return std::isfinite(number) && number >= 0.0f && number <= 1.0f;
}

bool isSwitch(const EValue& value)
{
    int number = optionInt(value);
    return number == 0 || number == 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    HoGameOptions options;
    readOptionsText(options, reinterpret_cast<const char*>(data), size);
    // Whatever the file says, the options stay switches and volumes, and
    // they write back as the eight lines that read to the same options.
    for (const EValue* value : {&options.fullscreen, &options.hardwareCursor, &options.fixedAspectRatio,
                                &options.hdGraphics})
        FUZZ_CHECK(isSwitch(*value));
    for (const EValue* value : {&options.music, &options.cutsceneMusic, &options.sfx, &options.voice})
        FUZZ_CHECK(isVolume(*value));
    std::string text = formatOptionsText(options);
    HoGameOptions again;
    readOptionsText(again, text.data(), text.size());
    FUZZ_CHECK(formatOptionsText(again) == text);
    return 0;
}
