// The content's music step in a started engine (OpenAL Soft's null driver):
// changes of track and their fades, the scene's music factor, the music
// options and the ducking under a voice line. Volumes are read back from
// the sound layer (the volume last sent to each track).
#include "ContentFixture.h"

#include "Core/HoResourceManager.h"
#include "Core/HoSound.h"
#include "Kit/KSoundTestFiles.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptVariable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using contenttest::ContentFixture;

class ContentMusic : public ContentFixture {
protected:
    // A room with the given script (its init blocks set "#" values).
    void startRoom(const std::string& values = "")
    {
        const soundtest::Bytes bytes =
            soundtest::makeWav(1, 22050, 16, soundtest::sineValues(1, 22050, 3.0, 440, 0.3));
        const std::string wav(bytes.begin(), bytes.end());
        write("data/music/theme.wav", wav);
        write("data/music/storm.wav", wav);
        write("data/voice/talk.wav", wav);
        write("data/scenes/room/room.scene", "");
        write("data/scenes/room/room.script", values);
        write("data/scenes/hall/hall.scene", "");
        write("data/scenes/hall/hall.script", "");
        content = start("data/scenes/room/room\ndata/scenes/hall/hall\n");
        ASSERT_NE(content, nullptr);
        room = content->findScene("room");
        ASSERT_NE(room, nullptr);
        room->load();
        content->setMainSceneField(room);
        content->setActiveScene(room);
        content->setTransitionProgress(1.0f);
        theme = sound("data/music/theme@");
        storm = sound("data/music/storm@");
    }

    HoSound* sound(const char* name) { return engine->resources().getSound(name, false); }

    void setValue(const char* name, float number)
    {
        HoScriptVariable* variable = room->script->findVariable(name);
        ASSERT_NE(variable, nullptr) << name;
        variable->value->setNumber(number);
    }

    void ticks(int count)
    {
        for (int i = 0; i < count; ++i)
            content->updateSounds();
    }

    contenttest::ProbeContent* content = nullptr;
    HoScene* room = nullptr;
    HoSound* theme = nullptr;
    HoSound* storm = nullptr;
};

TEST_F(ContentMusic, TheSameTrackTwiceChangesNothingAndSilenceFadesOutInHalfASecond)
{
    startRoom();
    content->playMusic(1.0f, theme, false, 0.5f, 0.5f, false);
    ticks(1);
    ASSERT_EQ(content->currentMusic(), theme);
    ticks(60);
    ASSERT_NEAR(theme->requestedVolume(), 0.75f, 1e-4f);

    // Asking again for the track playing, or for one already coming in, is no change.
    content->playMusic(1.0f, theme, false, 0.5f, 0.5f, false);
    ticks(1);
    EXPECT_EQ(content->currentMusic(), theme);
    EXPECT_EQ(content->nextMusic(), nullptr);
    EXPECT_NEAR(theme->requestedVolume(), 0.75f, 1e-4f);

    // A scene without music: 0.75 in 50 steps of 0.015 down to 0.01 or less.
    content->playSceneMusic(room);
    ticks(49);
    EXPECT_EQ(content->currentMusic(), theme);
    EXPECT_NEAR(theme->requestedVolume(), 0.75f - 49 * 0.015f, 1e-4f);
    ticks(2);
    EXPECT_EQ(content->currentMusic(), nullptr);
    EXPECT_FALSE(theme->isPlaying());
    EXPECT_EQ(theme->refCount(), 0);
}

TEST_F(ContentMusic, AMusicOptionOfZeroStepsByTheLeast)
{
    startRoom();
    game->options().music.setNumber(0.0f);
    content->playMusic(1.0f, theme, false, 0.5f, 0.5f, false);
    ticks(1);
    ASSERT_EQ(content->currentMusic(), theme);
    EXPECT_NEAR(theme->requestedVolume(), 0.001f, 1e-6f);
    game->options().music.setNumber(1.0f);
    ticks(1);
    EXPECT_NEAR(theme->requestedVolume(), 0.003f, 1e-6f);
    ticks(1);
    EXPECT_NEAR(theme->requestedVolume(), 0.005f, 1e-6f);
}

// The factor scales only what the sound is sent: the level steps to its
// target unscaled, so a factor below 1 settles at that share of the target.
TEST_F(ContentMusic, TheSceneFactorScalesTheSettledVolume)
{
    struct Case {
        const char* values;
        float expected;
    } cases[] = {
        {"", 0.75f},
        {"set #e_music_factor -1\n", 0.75f},
        {"set #e_music_factor 1.5\n", 0.75f},
        {"set #e_music_factor -0.5\n", 0.0f},
        {"set #e_music_factor 0.5\n", 0.375f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values);
        TearDown();
        SetUp();
        startRoom(std::string("init {\n") + c.values + "}\n");
        content->playMusic(1.0f, theme, false, 0.5f, 0.5f, false);
        ticks(200);
        EXPECT_NEAR(theme->requestedVolume(), c.expected, 1e-4f);
    }
}

// While no scene is in charge the music keeps the factor of its content's
// last step: a content started after another one played quieter is not
// quieter for it.
TEST_F(ContentMusic, TheFactorKeptBetweenScenesIsTheContentsOwn)
{
    startRoom("init {\n set #e_music_factor 0.5\n}\n");
    content->playMusic(1.0f, theme, false, 0.5f, 0.5f, false);
    ticks(200);
    ASSERT_NEAR(theme->requestedVolume(), 0.375f, 1e-4f);

    TearDown();
    SetUp();
    startRoom();
    content->setActiveScene(nullptr);
    content->playMusic(1.0f, theme, false, 0.5f, 0.5f, false);
    ticks(200);
    EXPECT_NEAR(theme->requestedVolume(), 0.75f, 1e-4f);
}

// The room fades out towards the hall, whose track comes in while the room's
// goes: both are heard at once, the old one falling by 3 s steps, the new one
// rising with the fade (1 - progress) but never above it.
TEST_F(ContentMusic, TracksCrossOverThreeSecondsWhileTheSceneFadesOutToItsTarget)
{
    startRoom();
    HoScene* hall = content->findScene("hall");
    ASSERT_NE(hall, nullptr);
    hall->load();
    ASSERT_NE(hall->backgroundMusic, nullptr);
    hall->backgroundMusic->setSound(storm);
    room->script->getVariable("#e_fade_to_scene")->value->setScene(hall);
    content->playMusic(1.0f, theme, false, 0.5f, 0.5f, false);
    ticks(100);
    ASSERT_NEAR(theme->requestedVolume(), 0.75f, 1e-4f);

    content->setTransitionTarget(hall);
    content->setTransitionState(HoContent::kTransitionFadeOut);
    content->setTransitionProgress(1.0f);
    content->playSceneMusic(hall);
    EXPECT_EQ(content->nextMusic(), storm);
    // The fade-out takes 3 s: the progress falls by 1/300 a tick.
    int tick = 0;
    const auto fade = [&](int count) {
        for (int i = 0; i < count; ++i) {
            ++tick;
            content->setTransitionProgress(std::max(0.0f, 1.0f - tick / 300.0f));
            content->updateSounds();
        }
    };
    fade(100);
    EXPECT_TRUE(theme->isPlaying());
    EXPECT_TRUE(storm->isPlaying());
    EXPECT_NEAR(theme->requestedVolume(), 0.75f - 100 * 0.0025f, 1e-3f);
    EXPECT_NEAR(storm->requestedVolume(), 100 * 0.0025f, 1e-3f);

    // Held halfway, the new track stops at the fade's share of its target.
    content->setTransitionProgress(0.5f);
    ticks(60);
    EXPECT_NEAR(storm->requestedVolume(), 0.375f, 1e-3f);
    EXPECT_NEAR(theme->requestedVolume(), 0.75f - 160 * 0.0025f, 1e-3f) << "the old one keeps falling";

    tick = 150;
    fade(100);
    EXPECT_EQ(content->currentMusic(), theme);
    EXPECT_NEAR(storm->requestedVolume(), 250 * 0.0025f, 1e-3f);
    fade(50);  // the old track is gone by 0.01 and the new one takes over
    EXPECT_EQ(content->currentMusic(), storm);
    EXPECT_EQ(content->nextMusic(), nullptr);
    EXPECT_FALSE(theme->isPlaying());
    EXPECT_EQ(theme->refCount(), 0);
    EXPECT_NEAR(storm->requestedVolume(), 0.75f, 1e-3f);
    EXPECT_EQ(storm->refCount(), 1);
}

TEST_F(ContentMusic, AVoiceLineDucksTheMusicOnlyWhereTheSceneAsksAndTheVoiceIsHeard)
{
    startRoom("init {\nset #voice_affect_music 0\n}\n");
    HoSound* talk = sound("data/voice/talk!");
    engine->resources().acquire(talk);
    content->playMusic(1.0f, theme, false, 0.5f, 0.5f, false);
    ticks(60);
    game->options().voice.setNumber(0.5f);
    talk->play(1.0f);
    ticks(20);
    EXPECT_NEAR(theme->requestedVolume(), 0.75f, 1e-4f) << "the scene does not ask for it";

    setValue("#voice_affect_music", 1.0f);
    ticks(200);
    EXPECT_NEAR(theme->requestedVolume(), 0.1f, 1e-4f) << "0.2 x the voice option";

    game->options().voice.setNumber(0.005f);
    ticks(200);
    EXPECT_NEAR(theme->requestedVolume(), 0.75f, 1e-4f) << "a voice below 0.01 is not heard";

    game->options().voice.setNumber(0.5f);
    talk->stop();
    ticks(1);
    EXPECT_NEAR(theme->requestedVolume(), 0.75f, 1e-4f) << "no voice playing";
}

// A change that comes before an overlapped change has started its track
// (two music commands in one tick, a cross-fading goto and a music command)
// cuts the old track short and makes the incoming one current. The content
// gives back only what it took: a track it never started stays with the
// scene that holds it, one it started is given back once.
TEST_F(ContentMusic, ACutOverlapGivesBackOnlyTheTracksItStarted)
{
    for (const bool started : {false, true}) {
        SCOPED_TRACE(started ? "the incoming track started" : "the incoming track not started yet");
        TearDown();
        SetUp();
        startRoom();
        content->playMusic(1.0f, theme, false, 0.5f, 0.5f, false);
        ticks(60);
        ASSERT_EQ(content->currentMusic(), theme);
        engine->resources().acquire(storm);  // the hold of the scene whose music it is
        ASSERT_EQ(storm->refCount(), 1);

        content->playMusic(1.0f, storm, false, 3.0f, 3.0f, true);
        if (started)
            ticks(1);
        EXPECT_EQ(storm->refCount(), started ? 2 : 1);
        content->playMusic(1.0f, nullptr, false, 0.5f, 0.5f, false);
        EXPECT_EQ(theme->refCount(), 0) << "the old track is cut";
        EXPECT_FALSE(theme->isPlaying());
        ticks(200);
        EXPECT_EQ(content->currentMusic(), nullptr) << "silence";
        EXPECT_EQ(storm->refCount(), 1) << "the scene's hold stays";
        EXPECT_EQ(theme->refCount(), 0);
    }
}

} // namespace
