// The harness of the programs that check the mix itself: OpenAL Soft's wave
// writer stores the device's output (32-bit float) in out.wav of a scratch
// folder of this process as it mixes; tests read it as it grows, and whole
// once the device has closed.
//
// The driver is chosen when OpenAL Soft first starts, so main calls
// useWaveWriter before any test runs; each process writes its own file, so
// parallel test runs don't share one.
#pragma once

#include "Kit/KSound.h"
#include "Kit/KSoundTestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace soundtest {

constexpr float kSilence = 1e-4f;
constexpr int kRate = 44100;

// The scratch folder of this process, set by useWaveWriter.
inline std::string& waveFolder()
{
    static std::string folder;
    return folder;
}

inline std::string outputPath() { return waveFolder() + "/out.wav"; }

// Makes the scratch folder and points OpenAL Soft's wave writer at
// outputPath(); call before the first sound device opens.
inline void useWaveWriter()
{
    waveFolder() = makeTempFolder();
    const std::string config = waveFolder() + "/alsoft.conf";
    std::ofstream(config) << "[general]\ndrivers=wave\n[wave]\nfile=" << outputPath() << "\n";
    setenv("ALSOFT_CONF", config.c_str(), 1);
    setenv("ALSOFT_DRIVERS", "wave", 1);
}

inline bool waitUntil(const std::function<bool()>& condition, double limitSeconds = 10, int pollMs = 5)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
    }
    return true;
}

// The mix the device has written so far: the writer stores it as it mixes
// and fills in the sizes only when the device closes. Tests wait on it, not
// on the clock, since a loaded machine may mix late or start a sound late.
// Each look reads the whole file, so they come less often than waitUntil's.
inline MixedOutput mixSoFar() { return readMixedOutput(outputPath()); }
constexpr double kMixWaitLimit = 20;
constexpr int kMixPollMs = 25;

// Waits until the device has mixed `seconds` more than it had at the call.
inline bool waitForMix(double seconds)
{
    const size_t from = mixSoFar().frames();
    return waitUntil([&] {
        const MixedOutput mix = mixSoFar();
        return mix.rate > 0 && mix.frames() >= from + static_cast<size_t>(seconds * mix.rate);
    }, kMixWaitLimit, kMixPollMs);
}

// Waits until a sound is heard in what the device mixes after the call, and
// the device has mixed `seconds` since it was first heard.
inline bool waitForHearing(double seconds)
{
    const size_t from = mixSoFar().frames();
    return waitUntil([&] {
        const MixedOutput mix = mixSoFar();
        for (size_t frame = from; frame < mix.frames(); ++frame) {
            if (mix.peak(-1, frame, frame + 1) > kSilence)
                return mix.frames() - frame >= static_cast<size_t>(seconds * mix.rate);
        }
        return false;
    }, kMixWaitLimit, kMixPollMs);
}

// Runs a scene on a freshly opened device and returns what it mixed.
inline MixedOutput recordMix(const std::function<void()>& scene)
{
    KSound::shutdown();
    std::filesystem::remove(outputPath());
    EXPECT_TRUE(KSound::hasSoundDevice());
    scene();
    KSound::shutdown(); // the writer completes the file when the device closes
    MixedOutput output = readMixedOutput(outputPath());
    EXPECT_EQ(output.problem, "");
    return output;
}

// The loudest sample of the last `seconds` of the mix.
inline float tailPeak(const MixedOutput& output, double seconds)
{
    const size_t tail = static_cast<size_t>(seconds * output.rate);
    return output.frames() > tail ? output.peak(-1, output.frames() - tail) : 1.0f;
}

} // namespace soundtest
