// The content's music heard in the mix itself: OpenAL Soft's wave writer
// stores the device's output in a file, read back once the device has closed.
// A settled track is heard at its volume (the music option times the scene's
// music factor, against the same track at volume 1); a track faded out by a
// scene without music leaves silence.
//
// The wave writer is chosen in main, before any test runs.
#include "Gameplay/ContentFixture.h"

#include "Core/HoResourceManager.h"
#include "Core/HoSound.h"
#include "Script/HoScriptContext.h"
#include "Support/WaveOutput.h"

#include <gtest/gtest.h>

#include <string>

using namespace soundtest;

namespace {

class ContentMusicOutputThreads : public contenttest::ContentFixture {
protected:
    // Starts the room (its script given), plays the theme at level 1 and
    // runs the music step until it has settled; returns the theme.
    HoSound* settleTheme(const std::string& script, float musicOption = 0.75f)
    {
        const Bytes bytes = makeWav(1, kRate, 16, sineValues(1, kRate, 3.0, 440, 0.5));
        write("data/music/theme.wav", std::string(bytes.begin(), bytes.end()));
        write("data/scenes/room/room.scene", "");
        write("data/scenes/room/room.script", script);
        content = static_cast<contenttest::ProbeContent*>(start("data/scenes/room/room\n"));
        EXPECT_NE(content, nullptr);
        if (content == nullptr)
            return nullptr;
        room = content->findScene("room");
        room->load();
        content->setMainSceneField(room);
        content->setActiveScene(room);
        content->setTransitionProgress(1.0f);
        game->options().music.setNumber(musicOption);
        HoSound* theme = engine->resources().getSound("data/music/theme@", false);
        content->playMusic(1.0f, theme, false, 0.5f, 0.5f, false);
        ticks(200);
        return theme;
    }
    void ticks(int count)
    {
        for (int i = 0; i < count; ++i)
            content->updateSounds();
    }
    // The engine goes before the device closes.
    void stopEngine()
    {
        engine.reset();
        game.reset();
    }

    contenttest::ProbeContent* content = nullptr;
    HoScene* room = nullptr;
};

TEST_F(ContentMusicOutputThreads, ASettledTrackIsHeardAtItsVolume)
{
    struct Case {
        const char* script;
        float option;
        float volume;  // the music option times the scene's factor
    } cases[] = {
        {"", 1.0f, 1.0f},  // the reference
        {"", 0.75f, 0.75f},
        {"init {\nset #e_music_factor 0.5\n}\n", 0.75f, 0.375f},
    };
    float full = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        SCOPED_TRACE(c.option);
        float requested = -1.0f;
        MixedOutput output = recordMix([&] {
            HoSound* theme = settleTheme(c.script, c.option);
            ASSERT_NE(theme, nullptr);
            requested = theme->requestedVolume();
            // Heard for a while at the settled level, which the fade-in
            // only rises to: the peak of the whole mix is that level.
            EXPECT_TRUE(waitForHearing(0.3));
            EXPECT_TRUE(theme->isPlaying());
            stopEngine();
        });
        EXPECT_NEAR(requested, c.volume, 1e-4f);
        if (c.volume == 1.0f) {
            full = output.peak();
            ASSERT_GT(full, 0.1f);
        } else {
            EXPECT_NEAR(output.peak() / full, c.volume, 0.05f);
        }
    }
}

TEST_F(ContentMusicOutputThreads, ATrackFadedOutIsSilent)
{
    MixedOutput output = recordMix([&] {
        HoSound* theme = settleTheme("");
        ASSERT_NE(theme, nullptr);
        EXPECT_TRUE(waitForHearing(0.1));
        content->playSceneMusic(room);  // no music: the theme fades out
        ticks(60);
        EXPECT_EQ(content->currentMusic(), nullptr);
        EXPECT_TRUE(waitForMix(0.5));
        stopEngine();
    });
    EXPECT_GT(output.peak(), 0.2f) << "heard until the fade";
    EXPECT_LT(tailPeak(output, 0.25), kSilence) << "nothing after it";
}

} // namespace

int main(int argc, char** argv)
{
    useWaveWriter();
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::filesystem::remove_all(waveFolder());
    return result;
}
