// Sound files: WAV, CAF and Ogg Vorbis, each picked by its signature as the
// sound kit picks them. The whole input is one file.
#include "Kit/Base/KAudioDecoders.h"

#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KPcmSound sound;
    std::string error;
    if (KAudioDecoders::decodeSoundFile(data, size, sound, error)) {
        FUZZ_CHECK(sound.channels == 1 || sound.channels == 2);
        FUZZ_CHECK(sound.sampleRate >= 1 && sound.sampleRate <= KAudioDecoders::kMaxSampleRate);
        FUZZ_CHECK(sound.samples.size() % static_cast<size_t>(sound.channels) == 0);
    } else {
        // A refusal says why and leaves nothing behind.
        FUZZ_CHECK(!error.empty());
        FUZZ_CHECK(sound.samples.empty());
    }
    return 0;
}
