// KSound over OpenAL Soft's null driver (ALSOFT_DRIVERS=null): sources play
// and end in real time, nothing is heard. What is heard is checked by the
// wave-writer program in tests/Kit/wave.
#include "Kit/Base/KSystem.h"
#include "Kit/KSound.h"
#include "Kit/KSoundTestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

using namespace soundtest;

namespace {

// Polls a condition; the limit only keeps a broken build from hanging.
bool waitUntil(const std::function<bool()>& condition, double limitSeconds = 10)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

bool logHas(const std::string& text) { return KSystem::logText().find(text) != std::string::npos; }

class SoundFixture : public testing::Test {
protected:
    void SetUp() override
    {
        folder_ = makeTempFolder();
        KSystem::clearLog();
    }
    void TearDown() override
    {
        KSound::shutdown();
        std::filesystem::remove_all(folder_);
    }
    std::string file(const std::string& name, const Bytes& bytes)
    {
        std::string path = folder_ + "/" + name;
        writeFile(path, bytes);
        return path;
    }
    std::string tone(const std::string& name, double seconds) { return file(name, makeWav(1, 22050, 16, sineValues(1, 22050, seconds, 440, 0.5))); }

    std::string folder_;
};

using KSoundThreads = SoundFixture;
using KSoundStreamThreads = SoundFixture;

TEST_F(KSoundThreads, LoadingChecksTheFile)
{
    // A WAV of exactly the size limit, and one a byte bigger.
    const size_t dataAtLimit = KSound::kMaxSampleFileSize - 44;
    Bytes atLimit = makeWav(1, 22050, 16, {});
    atLimit.resize(KSound::kMaxSampleFileSize, 0);
    for (int i = 0; i < 4; ++i)
        atLimit[40 + i] = static_cast<uint8_t>(dataAtLimit >> (8 * i));
    Bytes overLimit = atLimit;
    overLimit.push_back(0);

    struct LoadCase {
        const char* what;
        std::string path;
        bool stream;
        bool loads;
        std::string logged; // with the path in front when it doesn't load
    };
    const LoadCase cases[] = {
        {"a 16-bit WAV", tone("tone.wav", 0.05), false, true, ""},
        {"a CAF of linear PCM", file("tone.caf", makeCaf({}, Bytes(200, 0))), false, true, ""},
        {"an Ogg Vorbis sample", file("tone.ogg", encodeOggTone(2, 22050, 0.1, 440, 0.5)), false, true, ""},
        {"an Ogg Vorbis stream", folder_ + "/tone.ogg", true, true, ""},
        {"a sample at the size limit", file("limit.wav", atLimit), false, true, ""},
        {"a sample a byte over the limit", file("over.wav", overLimit), false, false,
            "the file has 12582913 bytes; samples may have at most 12582912"},
        {"a missing sample", folder_ + "/none.wav", false, false, "the file does not exist"},
        {"a missing stream", folder_ + "/none.ogg", true, false, "the file does not exist"},
        {"a text file", file("notes.wav", Bytes {'h', 'e', 'l', 'l', 'o'}), false, false, "not a WAV, CAF or Ogg Vorbis file"},
        {"compressed CAF", file("aac.caf", makeCaf({.format = "aac ", .framesPerPacket = 1024}, Bytes(8, 0))), false, false,
            "CAF audio in format 'aac ' is not linear PCM"},
        {"a WAV given as a stream", folder_ + "/tone.wav", true, false, "not an Ogg Vorbis file"},
    };
    for (const auto& c : cases) {
        KSystem::clearLog();
        KSound sound;
        bool loaded = c.stream ? sound.loadStream(c.path) : sound.loadSample(c.path);
        EXPECT_EQ(loaded, c.loads) << c.what;
        EXPECT_EQ(sound.isLoaded(), c.loads) << c.what;
        EXPECT_EQ(sound.isStream(), c.loads && c.stream) << c.what;
        if (!c.loads) {
            EXPECT_TRUE(logHas("Sound: cannot load \"" + c.path + "\": " + c.logged)) << c.what << "\n" << KSystem::logText();
        }
    }
}

TEST_F(KSoundThreads, SamplePlaysUntilItEndsOrIsStopped)
{
    ASSERT_TRUE(KSound::hasSoundDevice());
    // A tone longer than any stall of a busy machine is still playing when
    // it is looked at; the short one is waited for to end.
    KSound sound;
    ASSERT_TRUE(sound.loadSample(tone("long.wav", 30)));
    EXPECT_FALSE(sound.isPlaying());
    sound.playSample();
    EXPECT_TRUE(sound.isPlaying());
    sound.playSample(); // overlapping plays of one sample
    sound.stopSample();
    EXPECT_FALSE(sound.isPlaying()) << "stop ends every voice at once";

    KSound shortTone;
    ASSERT_TRUE(shortTone.loadSample(tone("short.wav", 0.05)));
    shortTone.playSample();
    EXPECT_TRUE(waitUntil([&] { return !shortTone.isPlaying(); })) << "a one-shot sample ends by itself";

    KSound loop;
    ASSERT_TRUE(loop.loadSample(tone("loop.wav", 0.05), true));
    loop.playSample();
    pause(0.3);
    EXPECT_TRUE(loop.isPlaying()) << "a looping sample goes on";
    loop.pauseStream(true);
    EXPECT_TRUE(loop.isPlaying()) << "paused time counts as playing";
    loop.pauseStream(false);
    loop.stopStream();
    EXPECT_FALSE(loop.isPlaying());
}

TEST_F(KSoundThreads, SettingsAreClampedAndKeptAcrossLoads)
{
    struct SettingCase {
        int volume, expectedVolume;
        int pan, expectedPan;
        float pitch, expectedPitch;
    };
    const SettingCase cases[] = {
        {50, 50, -30, -30, 1.5f, 1.5f},
        {150, 100, 200, 100, 100.0f, KSound::kMaxPitch},
        {-5, 0, -101, -100, 0.0f, KSound::kMinPitch},
        {0, 0, 0, 0, std::nanf(""), 1.0f},
    };
    for (const auto& c : cases) {
        KSound sound;
        sound.setVolume(c.volume);
        sound.setPan(c.pan);
        sound.setPitch(c.pitch);
        ASSERT_TRUE(sound.loadSample(tone("tone.wav", 0.05)));
        sound.playSample();
        EXPECT_EQ(sound.getVolume(), c.expectedVolume);
        EXPECT_EQ(sound.getPan(), c.expectedPan);
        EXPECT_FLOAT_EQ(sound.getPitch(), c.expectedPitch);
    }
}

TEST_F(KSoundThreads, ManySamplesShareTheVoicePool)
{
    // Suspended, no voice advances, so none ends on its own however long the
    // loads below take on a busy machine: only the pool cuts voices.
    KSound::suspendAll();
    const std::string path = tone("short.wav", 0.05);
    constexpr int kSounds = KSound::kMaxVoices + 6;
    std::vector<std::unique_ptr<KSound>> sounds;
    for (int i = 0; i < kSounds; ++i) {
        sounds.push_back(std::make_unique<KSound>());
        ASSERT_TRUE(sounds.back()->loadSample(path));
        sounds.back()->playSample();
    }
    // The pool holds kMaxVoices; each new play cut the oldest one-shot voice.
    for (int i = 0; i < kSounds; ++i)
        EXPECT_EQ(sounds[i]->isPlaying(), i >= kSounds - KSound::kMaxVoices) << "sound " << i;

    // Loops are never cut: with the pool full of them a one-shot play is dropped.
    std::vector<std::unique_ptr<KSound>> loops;
    for (int i = 0; i < KSound::kMaxVoices; ++i) {
        loops.push_back(std::make_unique<KSound>());
        ASSERT_TRUE(loops.back()->loadSample(path, true));
        loops.back()->playSample();
    }
    sounds[0]->playSample();
    EXPECT_FALSE(sounds[0]->isPlaying());
    for (const auto& loop : loops)
        EXPECT_TRUE(loop->isPlaying());
}

TEST_F(KSoundThreads, SuspendHoldsSoundsAndResumeRestartsOnlyThose)
{
    KSound early, late, pausedByGame;
    // Early and pausedByGame must still play when the call after their play
    // comes (the suspension, the game's pause): a second is more than a busy
    // machine stalls between two calls. The wait under suspension outlasts it.
    const std::string second = tone("second.wav", 1);
    ASSERT_TRUE(early.loadSample(second));
    ASSERT_TRUE(late.loadSample(tone("short.wav", 0.05)));
    ASSERT_TRUE(pausedByGame.loadSample(second));

    pausedByGame.playSample();
    pausedByGame.pauseStream(true);
    early.playSample();
    KSound::suspendAll();
    KSound::suspendAll(); // again: nothing changes
    EXPECT_TRUE(KSound::isSuspended());
    late.playSample(); // waits for the resume
    pause(1.3);
    EXPECT_TRUE(early.isPlaying()) << "a suspended sound does not run to its end";
    EXPECT_TRUE(late.isPlaying());

    KSound::resumeAll(true);
    EXPECT_FALSE(KSound::isSuspended());
    EXPECT_TRUE(waitUntil([&] { return !early.isPlaying() && !late.isPlaying(); }));
    pause(0.3);
    EXPECT_TRUE(pausedByGame.isPlaying()) << "what the game paused stays paused";
    pausedByGame.pauseStream(false);
    EXPECT_TRUE(waitUntil([&] { return !pausedByGame.isPlaying(); }));
}

// The pool lends voices again: a play under suspension may get the voice of
// a sound that ended, and waits for the resume like any other.
TEST_F(KSoundThreads, APlayUnderSuspensionOnAVoiceGivenBackWaitsForTheResume)
{
    KSound ended, held;
    ASSERT_TRUE(ended.loadSample(tone("short.wav", 0.05)));
    // A second: still playing when looked at right after the resume.
    ASSERT_TRUE(held.loadSample(tone("second.wav", 1)));
    ended.playSample();
    ASSERT_TRUE(waitUntil([&] { return !ended.isPlaying(); }));

    KSound::suspendAll();
    held.playSample();
    EXPECT_TRUE(held.isPlaying()) << "held for the resume";
    KSound::resumeAll(true);
    EXPECT_TRUE(held.isPlaying()) << "started by the resume";
    EXPECT_TRUE(waitUntil([&] { return !held.isPlaying(); })) << "and played to its end";
}

TEST_F(KSoundThreads, NoSoundDeviceLoadsAndPlaysSilently)
{
    KSound::shutdown();
    EXPECT_FALSE(KSound::initialize("no such device"));
    EXPECT_TRUE(logHas("Sound: cannot open no such device; sounds are silent"));
    EXPECT_FALSE(KSound::hasSoundDevice());

    KSound sample, stream;
    EXPECT_TRUE(sample.loadSample(tone("tone.wav", 0.05), true));
    EXPECT_TRUE(stream.loadStream(file("tone.ogg", encodeOggTone(1, 22050, 0.1, 440, 0.5))));
    EXPECT_FALSE(sample.loadSample(folder_ + "/none.wav")) << "a bad file is still refused";
    EXPECT_TRUE(sample.loadSample(folder_ + "/tone.wav"));
    sample.setVolume(30);
    sample.setPan(50);
    sample.setPitch(2);
    sample.playSample();
    stream.playStream(true, true);
    stream.pauseStream(true);
    KSound::suspendAll();
    KSound::resumeAll(false);
    EXPECT_FALSE(sample.isPlaying());
    EXPECT_FALSE(stream.isPlaying());
    EXPECT_EQ(sample.getVolume(), 30);
    sample.stopSample();
    stream.stopStream();

    KSound::shutdown(); // the next use tries the default device again
    EXPECT_TRUE(KSound::hasSoundDevice());
}

TEST_F(KSoundThreads, ShutdownEmptiesLoadedSounds)
{
    KSound sound;
    ASSERT_TRUE(sound.loadSample(tone("tone.wav", 1)));
    sound.playSample();
    KSound::shutdown();
    EXPECT_FALSE(sound.isLoaded());
    EXPECT_FALSE(sound.isPlaying());
    sound.playSample(); // does nothing

    ASSERT_TRUE(sound.loadSample(folder_ + "/tone.wav"));
    sound.playSample();
    EXPECT_TRUE(sound.isPlaying()) << "the device opened again";
}

TEST_F(KSoundStreamThreads, StreamPlaysToItsEndOrLoops)
{
    // A second of music: longer than a busy machine stalls between the play
    // and the look at it.
    KSound stream;
    ASSERT_TRUE(stream.loadStream(file("music.ogg", encodeOggTone(2, 44100, 1.0, 330, 0.5))));
    EXPECT_TRUE(stream.isStream());
    stream.playStream(false);
    EXPECT_TRUE(stream.isPlaying());
    EXPECT_TRUE(waitUntil([&] { return !stream.isPlaying(); })) << "a stream ends with its file";

    stream.playStream(true, true);
    pause(1.0);
    EXPECT_TRUE(stream.isPlaying()) << "a looping stream goes round";
    stream.playStream(true); // again: restarts, still one voice
    stream.stopStream();
    EXPECT_FALSE(stream.isPlaying());

    // Shutting down with a stream playing stops the streaming thread cleanly.
    stream.playStream(true);
    KSound::shutdown();
    EXPECT_FALSE(stream.isLoaded());
}

TEST_F(KSoundStreamThreads, StreamWhoseFileVanishedEndsWithAMessage)
{
    const std::string path = file("gone.ogg", encodeOggTone(1, 22050, 0.3, 440, 0.5));
    KSound stream;
    ASSERT_TRUE(stream.loadStream(path));
    std::filesystem::remove(path);
    stream.playStream(false);
    EXPECT_TRUE(waitUntil([&] { return !stream.isPlaying(); }));
    EXPECT_TRUE(logHas("Sound: cannot stream \"" + path + "\": the file does not exist")) << KSystem::logText();
}

// A damaged Ogg Vorbis file plays what decodes, sample or stream; the log
// names the file and what was wrong.
TEST_F(KSoundStreamThreads, DamagedOggVorbisPlaysWithAMessage)
{
    const Bytes whole = encodeOggTone(1, 22050, 0.3, 440, 0.5, true);
    const struct {
        const char* what;
        std::string path;
        std::string warning;
    } cases[] = {
        {"a file cut short", file("cut.ogg", cutOgg(whole)), "the file is cut short"},
        {"a file with damage inside", file("damaged.ogg", damagedOgg(whole)), "a damaged part was skipped"},
    };
    for (const auto& c : cases) {
        KSystem::clearLog();
        KSound sample;
        ASSERT_TRUE(sample.loadSample(c.path)) << c.what;
        EXPECT_TRUE(logHas("Sound: \"" + c.path + "\" is damaged (" + c.warning + ")")) << c.what << "\n" << KSystem::logText();
        KSound stream;
        ASSERT_TRUE(stream.loadStream(c.path)) << c.what;
        stream.playStream(false);
        EXPECT_TRUE(waitUntil([&] { return !stream.isPlaying(); })) << c.what;
        EXPECT_TRUE(logHas("Sound: stream \"" + c.path + "\" is damaged (" + c.warning + ")")) << c.what << "\n" << KSystem::logText();
    }
}

// Sounds of a new content load on another thread while the main thread plays.
TEST_F(KSoundStreamThreads, LoadingOnAnotherThreadWhilePlaying)
{
    const std::string wav = tone("tone.wav", 0.05);
    const std::string ogg = file("music.ogg", encodeOggTone(2, 22050, 0.2, 440, 0.5));
    KSound music;
    ASSERT_TRUE(music.loadStream(ogg));
    music.playStream(true);

    std::vector<std::unique_ptr<KSound>> loaded;
    std::thread loader([&] {
        for (int i = 0; i < 20; ++i) {
            auto sound = std::make_unique<KSound>();
            bool ok = (i % 2) ? sound->loadStream(ogg) : sound->loadSample(wav);
            if (ok)
                loaded.push_back(std::move(sound));
        }
    });
    KSound effect;
    ASSERT_TRUE(effect.loadSample(wav));
    for (int i = 0; i < 50; ++i) {
        effect.playSample();
        music.setVolume(i * 2);
        if (i % 10 == 0) {
            KSound::suspendAll();
            KSound::resumeAll(false);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    loader.join();
    EXPECT_EQ(loaded.size(), 20u);
    for (auto& sound : loaded)
        sound->playStream(false);
    EXPECT_TRUE(music.isPlaying());
}

} // namespace
