// What a HoSound makes heard, checked in the mix itself: OpenAL Soft's wave
// writer stores the device's output (32-bit float stereo) in a file, read
// back once the device has closed. The volume rule decides the gain, so the
// peak of a played tone against the same tone at full volume shows the rule
// at work end to end: names, volumes.cfg, options, transition, kit, OpenAL.
//
// The wave writer is chosen in main, before any test runs.
#include "Core/HoNameTable.h"
#include "Core/HoResourceManager.h"
#include "Core/HoSound.h"
#include "Core/HoSoundPlays.h"
#include "Support/WaveOutput.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

using namespace soundtest;

namespace {

// A fresh device, a cache mixing with mix, and what the scene made heard.
MixedOutput record(const HoSoundMix& mix, const std::function<void(HoResourceManager&)>& scene)
{
    return recordMix([&] {
        HoNameTable names;
        HoNameTableScope scope(&names);
        HoResourceManager cache;
        cache.setSoundHooks({[&](HoSoundMix& out) {
                                 out = mix;
                                 return true;
                             },
                             {}});
        scene(cache);
    });
}

// Plays a one-shot sound to its end.
MixedOutput recordPlay(const HoSoundPlay& play)
{
    return record(play.mix, [&](HoResourceManager& cache) {
        HoSound* sound = startPlay(cache, play);
        ASSERT_NE(sound, nullptr);
        EXPECT_TRUE(waitUntil([&] { return !sound->isPlaying(); }));
    });
}

TEST(HoSoundOutputThreads, PlayedAtTheRuleVolumeOrNotAtAll)
{
    // "tone" has the factor 0.5 in volumes.cfg; "plain" is the same tone
    // without one, heard at full volume as the reference.
    const float full = recordPlay({"reference", "data/sounds/plain", 1, {1, 1, 1}, false}).peak();
    ASSERT_GT(full, 0.2f);

    struct Case {
        HoSoundPlay play;
        float share; // of the reference peak
    };
    const Case cases[] = {
        {{"file factor, sfx and transition", "data/sounds/tone", 1, {0.8f, 1, 0.5f}, false}, 0.2f},
        {{"transition ignored", "data/sounds/tone", 1, {0.8f, 1, 0.5f}, true}, 0.4f},
        {{"voice option", "data/sounds/plain!", 0.5f, {0, 0.5f, 1}, false}, 0.25f},
        {{"music ignores options and transition", "data/music/theme", 1, {0, 0, 0}, false}, 1.0f},
        {{"sfx off", "data/sounds/plain", 1, {0, 1, 1}, false}, 0},
        {{"transition at its darkest", "data/sounds/plain", 1, {1, 1, 0}, false}, 0},
        {{"volume 0", "data/sounds/plain", 0, {1, 1, 1}, false}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.play.what);
        const float peak = recordPlay(c.play).peak();
        if (c.share == 0)
            EXPECT_LT(peak, kSilence);
        else
            EXPECT_NEAR(peak / full, c.share, 0.05f);
    }
}

TEST(HoSoundOutputThreads, StoppedSoundIsSilent)
{
    for (const char* name : {"data/sounds/long", "data/music/theme@"}) {
        SCOPED_TRACE(name);
        MixedOutput output = record({1, 1, 1}, [&](HoResourceManager& cache) {
            HoSound* sound = cache.getSound(name, true);
            sound->play(1);
            EXPECT_TRUE(waitForHearing(0.1));
            EXPECT_TRUE(sound->isPlaying());
            sound->stop();
            EXPECT_TRUE(waitForMix(0.5));
        });
        EXPECT_GT(output.peak(), 0.2f) << "heard until the stop";
        EXPECT_LT(tailPeak(output, 0.25), kSilence) << "nothing after it";
    }
}

} // namespace

int main(int argc, char** argv)
{
    useWaveWriter();
    std::filesystem::create_directories(waveFolder() + "/data/sounds");
    std::filesystem::create_directories(waveFolder() + "/data/music");
    const Bytes tone = makeWav(1, kRate, 16, sineValues(1, kRate, 0.3, 440, 0.5));
    writeFile(waveFolder() + "/data/sounds/tone.wav", tone);
    writeFile(waveFolder() + "/data/sounds/plain.wav", tone);
    writeFile(waveFolder() + "/data/sounds/long.wav", makeWav(1, kRate, 16, sineValues(1, kRate, 10, 440, 0.5)));
    writeFile(waveFolder() + "/data/music/theme.ogg", encodeOggTone(1, kRate, 1.0, 440, 0.5));
    std::ofstream(waveFolder() + "/data/sounds/volumes.cfg") << "tone.wav=0.5\n";
    std::filesystem::current_path(waveFolder());
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    std::filesystem::current_path("/");
    std::filesystem::remove_all(waveFolder());
    return result;
}
