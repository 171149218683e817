// What KSound makes heard, checked in the mix itself through OpenAL Soft's
// wave writer (32-bit float stereo), which main chooses before any test runs.
#include "Kit/KSound.h"
#include "Support/WaveOutput.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

using namespace soundtest;

namespace {

// Writes a mono 16-bit tone into the wave folder, replacing a file of the same name. The files
// stay until main removes the folder.
std::string toneFile(const std::string& name, double seconds)
{
    std::string path = waveFolder() + "/" + name;
    writeFile(path, makeWav(1, kRate, 16, sineValues(1, kRate, seconds, 440, 0.5)));
    return path;
}

// Runs a scene on a freshly opened device and returns its stereo mix.
MixedOutput record(const std::function<void()>& scene)
{
    MixedOutput output = recordMix(scene);
    // The pan checks address the channels by index, so the mix has to be stereo.
    EXPECT_EQ(output.channels, 2);
    return output;
}

// Plays a one-shot tone to its end with the given settings.
MixedOutput recordTone(int volume, int pan)
{
    const std::string path = toneFile("tone.wav", 0.3);
    return record([&] {
        KSound sound;
        sound.setVolume(volume);
        sound.setPan(pan);
        // A failed ASSERT leaves only this lambda; recordTone still returns the mix recorded so
        // far.
        ASSERT_TRUE(sound.loadSample(path));
        sound.playSample();
        // Without this wait the sound would be destroyed at the end of the scene and the tone cut
        // short.
        EXPECT_TRUE(waitUntil([&] { return !sound.isPlaying(); }));
    });
}

TEST(KSoundOutputThreads, PlayedSampleIsHeardUnlessMutedOrStopped)
{
    MixedOutput full = recordTone(100, 0);
    EXPECT_GT(full.peak(), 0.2f) << "a played sample is heard";
    EXPECT_GT(full.frames(), static_cast<size_t>(0.3 * full.rate)) << "the device ran while it played";

    MixedOutput half = recordTone(50, 0);
    // Comparing the two peaks makes the check independent of the absolute level of the mix.
    EXPECT_NEAR(half.peak() / full.peak(), 0.5f, 0.03f) << "volume 50 is half the gain";

    MixedOutput muted = recordTone(0, 0);
    // Shows that the device really ran; an empty recording would pass the silence check too.
    EXPECT_GT(muted.frames(), static_cast<size_t>(0.3 * muted.rate));
    EXPECT_LT(muted.peak(), kSilence) << "volume 0 is silent";

    // Far longer than the waits below, so the tone cannot have ended by itself before the stop.
    const std::string longTone = toneFile("long.wav", 10);
    MixedOutput stopped = record([&] {
        KSound sound;
        ASSERT_TRUE(sound.loadSample(longTone));
        sound.playSample();
        EXPECT_TRUE(waitForHearing(0.1));
        sound.stopSample();
        // Twice the tail examined below, so that the tail lies wholly after the stop, clear of
        // sound that was already on its way.
        EXPECT_TRUE(waitForMix(0.5));
    });
    EXPECT_LT(tailPeak(stopped, 0.25), kSilence) << "nothing is heard after the stop";
}

TEST(KSoundOutputThreads, PanPlacesMonoSoundsLeftOrRight)
{
    constexpr int kLeft = 0, kRight = 1;
    MixedOutput left = recordTone(100, -100);
    EXPECT_GT(left.peak(kLeft), 0.2f);
    // The far channel must stay below a tenth of the near one: with 0.3 on the left, less than
    // 0.03 on the right.
    EXPECT_LT(left.peak(kRight), 0.1f * left.peak(kLeft));

    MixedOutput right = recordTone(100, 100);
    EXPECT_GT(right.peak(kRight), 0.2f);
    EXPECT_LT(right.peak(kLeft), 0.1f * right.peak(kRight));

    MixedOutput centre = recordTone(100, 0);
    EXPECT_NEAR(centre.peak(kLeft), centre.peak(kRight), 0.01f);
}

TEST(KSoundOutputThreads, SuspendSilencesAndResumeBringsBack)
{
    // Shorter than the waits, so the sound must really loop to be heard at the end of them.
    const std::string path = toneFile("loop.wav", 0.2);
    // The suspended run shows the silence, the resumed one that the same loop can be heard again.
    for (bool resumed : {false, true}) {
        // Taken before the loop is destroyed and the device mixes silence.
        MixedOutput afterward;
        record([&] {
            KSound loop;
            ASSERT_TRUE(loop.loadSample(path, true));
            loop.playSample();
            EXPECT_TRUE(waitForHearing(0.1));
            KSound::suspendAll();
            if (resumed)
                KSound::resumeAll(false);
            EXPECT_TRUE(waitForMix(0.5));
            afterward = mixSoFar();
        });
        if (resumed)
            EXPECT_GT(tailPeak(afterward, 0.25), 0.2f) << "the loop plays again after the resume";
        else
            EXPECT_LT(tailPeak(afterward, 0.25), kSilence) << "a suspended loop is silent";
    }
}

// A stream longer than its queued buffers: the streaming thread must refill
// them in time, and the tone is heard once, whole, without gaps.
TEST(KSoundOutputThreads, StreamedOggIsHeardWhole)
{
    constexpr double kSeconds = 1.5;
    const std::string path = waveFolder() + "/music.ogg";
    writeFile(path, encodeOggTone(2, kRate, kSeconds, 330, 0.5));
    MixedOutput output = record([&] {
        KSound stream;
        ASSERT_TRUE(stream.loadStream(path));
        stream.playStream(false);
        EXPECT_TRUE(waitUntil([&] { return !stream.isPlaying(); }));
    });
    EXPECT_GT(output.peak(), 0.3f);

    // SIZE_MAX marks that no audible frame has been found yet.
    size_t first = SIZE_MAX, last = 0;
    for (size_t frame = 0; frame < output.frames(); ++frame) {
        // A sine crosses zero, so quiet frames inside the tone are normal; only the first and last
        // loud ones count.
        if (output.peak(-1, frame, frame + 1) > 0.05f) {
            first = std::min(first, frame);
            last = frame;
        }
    }
    // Without a loud frame the unsigned subtraction below would wrap around.
    ASSERT_NE(first, SIZE_MAX);
    const double heardSeconds = static_cast<double>(last - first) / output.rate;
    // Allows 1.425 to 1.575 seconds: a lost buffer shortens the span, a late refill or a second
    // pass lengthens it.
    EXPECT_NEAR(heardSeconds, kSeconds, 0.05 * kSeconds) << "played once, whole and without gaps";
}

} // namespace

int main(int argc, char** argv)
{
    useWaveWriter();
    testing::InitGoogleTest(&argc, argv);
    // The result is kept so that the folder, which the tests read from, can be removed after the
    // last of them.
    int result = RUN_ALL_TESTS();
    std::filesystem::remove_all(waveFolder());
    return result;
}
