// Sound, music and video commands run by a scene's script in a started
// engine (OpenAL Soft's null driver): loop sounds updated in place, volume 0,
// pausing voices and other sounds, music changes, and video elements played,
// rewound, sought and paused through their element's tick; a content that
// goes stops the videos of its system main scene.
#include "ContentFixture.h"

#include "Core/HoResourceManager.h"
#include "Core/HoSound.h"
#include "Core/HoVideo.h"
#include "Kit/KSound.h"
#include "Kit/KSoundTestFiles.h"
#include "Kit/Video/KVideoManager.h"
#include "Kit/VideoClips.h"
#include "SceneObjects/ESceneElement.h"
#include "Script/HoScriptBlock.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptSignal.h"
#include "Support/MessageCatcher.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using contenttest::ContentFixture;

// Builds a content with one room whose script blocks stand for the commands under test. The room
// tests call startRoom first, as the pointers below are null until then, and then run blocks by
// name. The menu test at the end builds its own content and uses only the content pointer.
class MediaCommands : public ContentFixture {
protected:
    // The room's script: one "on <name> { <commands> }" block per entry.
    void startRoom(const std::map<std::string, std::string>& blocks)
    {
        const auto wav = [](double seconds) {
            const soundtest::Bytes bytes =
                soundtest::makeWav(1, 22050, 16, soundtest::sineValues(1, 22050, seconds, 440, 0.3));
            return std::string(bytes.begin(), bytes.end());
        };
        write("data/sounds/hum.wav", wav(1.0));
        write("data/sounds/click.wav", wav(3.0));
        write("data/voice/talk.wav", wav(3.0));
        write("data/voice/quiet.wav", wav(3.0));
        write("data/music/theme.wav", wav(3.0));
        write("data/music/storm.wav", wav(3.0));
        write("data/scenes/room/film.ogv", fixtures::readFile(clips::path("steps.ogv")));
        // No ghost.ogv is written, so the ghost is an element whose video cannot load; the speed
        // message test relies on that.
        write("data/scenes/room/room.scene", "O film:film.ogv\nO ghost:ghost.ogv\n");
        std::string script;
        // The map hands out its entries sorted by name, not in the order a test lists them. This
        // does no harm, as run() looks blocks up by name. An entry {"loop", "sound hum@ 1"}
        // becomes an "on loop" block holding that one command.
        for (const auto& [name, commands] : blocks)
            script += "on " + name + " {\n" + commands + "\n}\n";
        write("data/scenes/room/room.script", script);
        content = start("data/scenes/room/room\n");
        ASSERT_NE(content, nullptr);
        room = content->findScene("room");
        ASSERT_NE(room, nullptr);
        room->load();
        film = room->findElement("film");
        ghost = room->findElement("ghost");
        ASSERT_NE(film, nullptr);
        film->loadResources();
        ghost->loadResources();
        // Video elements play while their speed value is on (an "E" track).
        film->speed.setNumber(1.0f);
        ghost->speed.setNumber(1.0f);
        ASSERT_NE(film->video, nullptr);
        ASSERT_NE(film->video->clip(), nullptr);
        content->setTransitionProgress(1.0f);
    }

    // Finds the first top-level "on" command whose signal has this name and runs its block
    // directly, without raising the signal. The commands have therefore been started when it
    // returns, and a test can check their effect before any tick. A name without a block fails the
    // test.
    void run(const char* name)
    {
        for (HoScriptCommand* command : *room->script->topBlock) {
            EValue* signal = command->parameter(0);
            if (std::string(command->description->name) == "on" && signal != nullptr &&
                signal->getSignal() != nullptr && std::string(signal->getSignal()->name) == name) {
                command->parameter(1)->getBlock()->run(room->script);
                return;
            }
        }
        FAIL() << "no block " << name;
    }

    // Takes the path without its extension but with the trailing mark scripts use: hum.wav is
    // asked for as "data/sounds/hum@" and talk.wav as "data/voice/talk!". Without the mark, the
    // name would not match the one the commands use.
    HoSound* sound(const char* name) { return engine->resources().getSound(name, false); }

    // Ticks of the video layer and the film element, uploading what is due.
    void tickFilm(int ticks)
    {
        // Each round is 0.01 s of video time, so 100 ticks make a second. The layer is updated
        // before the element ticks, as in the rest of these tests.
        for (int i = 0; i < ticks; ++i) {
            engine->videoManager()->update(0.01f);
            film->tick();
        }
    }
    // The frame number shown once the worker has it ready.
    int shownFrame()
    {
        // Waiting for the worker keeps the result independent of decoding speed. A frame that
        // never comes gives -1, which no expected frame number equals.
        if (clips::waitForFrame(*film->video->clip()) == nullptr)
            return -1;
        // After the upload currentFrame stands one past the frame on show, hence the 1 taken off.
        film->video->uploadFrame();
        return int(film->video->currentFrame) - 1;
    }

    HoContent* content = nullptr;
    HoScene* room = nullptr;
    ESceneElement* film = nullptr;
    ESceneElement* ghost = nullptr;
};

TEST_F(MediaCommands, ALoopSoundIsUpdatedInPlaceAndVolumeZeroStopsOnlyWithReason)
{
    startRoom({{"loop", "sound hum@ 1"},
               {"again", "sound hum@ 0.5 0 0 -1 2"},
               {"quiet", "sound hum@ 0"},
               {"click", "sound click"},
               {"mute", "sound click 0"},
               {"stop", "sound click 0 0 1"}});
    HoSound* hum = sound("data/sounds/hum@");
    // The test holds its own reference, so the sound can still be examined after a command has
    // stopped it and let it go.
    engine->resources().acquire(hum);
    HoSound* click = sound("data/sounds/click");
    engine->resources().acquire(click);
    ASSERT_NE(hum->kitSound(), nullptr);

    run("loop");
    run("again");
    EXPECT_TRUE(hum->isPlaying());
    // Both commands named the same loop sound, so the second changed the running entry instead of
    // adding another.
    EXPECT_EQ(engine->resources().commandSounds().count, 1);
    // The product is 0.375, or 37.5 on the kit's scale of 100, which rounds up to 38. Pan uses the
    // same scale, so -1 becomes -100.
    EXPECT_EQ(hum->kitSound()->getVolume(), 38);  // 0.5 x the sfx option 0.75
    EXPECT_EQ(hum->kitSound()->getPan(), -100);
    EXPECT_FLOAT_EQ(hum->kitSound()->getPitch(), 2.0f);
    run("quiet");
    EXPECT_FALSE(hum->isPlaying());
    EXPECT_EQ(engine->resources().commandSounds().count, 0);

    // A one-shot sound at volume 0 plays on; the stop flag stops it.
    run("click");
    run("mute");
    EXPECT_TRUE(click->isPlaying());
    // The numbers after the sound start with the volume, and the third is the stop flag. "mute"
    // gives only the volume, while "stop" adds the flag.
    run("stop");
    EXPECT_FALSE(click->isPlaying());
}

TEST_F(MediaCommands, PanPitchAndControlClampAndPause)
{
    startRoom({{"play", "sound click"},
               {"far", "pan_sound click 3\npitch_shift click 9"},
               {"near", "pan_sound click -0.255\npitch_shift click 0.1"},
               {"hold", "control_sound click 1"},
               {"go", "control_sound click 2"}});
    HoSound* click = sound("data/sounds/click");
    engine->resources().acquire(click);
    run("play");
    KSound* kit = click->kitSound();
    // Both values lie beyond their range: pan 3 is held to 1, or 100 in the kit, and pitch 9 is
    // held to 2.
    run("far");
    EXPECT_EQ(kit->getPan(), 100);
    EXPECT_FLOAT_EQ(kit->getPitch(), 2.0f);
    // Pan -0.255 is within range and comes to about -25.5, rounded to -26. Pitch 0.1 is below the
    // lowest allowed and becomes 0.5.
    run("near");
    EXPECT_EQ(kit->getPan(), -26);
    EXPECT_FLOAT_EQ(kit->getPitch(), 0.5f);
    run("hold");
    EXPECT_TRUE(kit->isPaused());
    run("go");  // anything but 1 resumes
    EXPECT_FALSE(kit->isPaused());
    EXPECT_TRUE(click->isPlaying());
}

TEST_F(MediaCommands, HoverSoundReplacesAndStopsTheOldOne)
{
    startRoom({{"hum", "hover_sound $film hum@ 0.4"}, {"other", "hover_sound $film nothing_here"}});
    HoSound* hum = sound("data/sounds/hum@");
    engine->resources().acquire(hum);
    run("hum");
    EXPECT_EQ(film->hoverSound, hum);
    EXPECT_FLOAT_EQ(film->hoverVolume, 0.4f);
    EXPECT_TRUE(film->referenced);
    // The hover command only stores the sound and its volume on the element. The test starts the
    // sound itself, so that the next command has something to stop.
    hum->play(1.0f);
    run("other");
    EXPECT_FALSE(hum->isPlaying());
    // No file of this name was written, yet the element still takes the new sound object. The
    // volume left out of the command goes back to 1 and does not keep the old 0.4.
    EXPECT_EQ(film->hoverSound, sound("data/sounds/nothing_here"));
    EXPECT_FLOAT_EQ(film->hoverVolume, 1.0f);
}

TEST_F(MediaCommands, PausingVoicesSkipsSilentOnesAndLeavesOtherSounds)
{
    startRoom({{"talk", "sound talk!\nsound click\nsound hum@"},
               {"hush", "pause_all_voice 1"},
               {"speak", "pause_all_voice 0"},
               {"still", "pause_sounds 1"},
               {"calm", "ambiental_sounds 0"},
               {"wake", "ambiental_sounds"}});
    HoSound* talk = sound("data/voice/talk!");
    HoSound* quiet = sound("data/voice/quiet!");
    HoSound* click = sound("data/sounds/click");
    HoSound* hum = sound("data/sounds/hum@");
    HoSound* theme = sound("data/music/theme@");
    for (HoSound* s : {talk, quiet, click, hum, theme})
        engine->resources().acquire(s);
    run("talk");
    // Music is started directly, next to the voice, the one-shot sound and the loop from the
    // script. The quiet voice is held but never started.
    theme->play(1.0f);

    run("hush");
    EXPECT_TRUE(talk->kitSound()->isPaused());
    EXPECT_FALSE(quiet->isPlaying());
    EXPECT_FALSE(click->kitSound()->isPaused());
    run("speak");
    EXPECT_FALSE(talk->kitSound()->isPaused());
    // Resuming voices must wake only what was paused; a voice that was silent before stays silent.
    EXPECT_FALSE(quiet->isPlaying());

    run("calm");
    EXPECT_TRUE(hum->kitSound()->isPaused());
    // The theme carries the same "@" mark as the hum, but it is music and plays on.
    EXPECT_FALSE(theme->kitSound()->isPaused());
    EXPECT_FALSE(click->kitSound()->isPaused());
    // Without an argument the command resumes the loops, the opposite of passing 0.
    run("wake");
    EXPECT_FALSE(hum->kitSound()->isPaused());

    run("still");
    EXPECT_TRUE(click->kitSound()->isPaused());
    EXPECT_TRUE(hum->kitSound()->isPaused());
    // pause_sounds reaches the one-shot sound and the loop but leaves voices to their own command.
    EXPECT_FALSE(talk->kitSound()->isPaused());
}

TEST_F(MediaCommands, MusicCrossFadesAndTheCurrentTrackOnlyChangesItsLevel)
{
    startRoom({{"theme", "music theme@ 1 0 0.5 0.5"},
               {"softer", "music theme@ 0.4"},
               {"storm", "music storm@ 1 0 1 0.2"}});
    // These two are not acquired, unlike the sounds in the other tests: the last check expects the
    // theme's count to be 0, and a reference held here would keep it above that.
    HoSound* theme = sound("data/music/theme@");
    HoSound* storm = sound("data/music/storm@");
    run("theme");
    EXPECT_EQ(content->activityCount(), 1);
    // The command only queues the track; it becomes the current one in updateMusic.
    EXPECT_EQ(content->nextMusic(), theme);
    content->updateMusic();  // nothing playing: the hand-over is at once
    EXPECT_EQ(content->currentMusic(), theme);
    EXPECT_TRUE(theme->isPlaying());
    // The option 0.75 is reached in steps of 0.75 / 50.
    for (int i = 0; i < 60; ++i)
        content->updateMusic();
    // Fifty steps are enough, and the ten extra ones show that the level stays at its target.
    EXPECT_NEAR(theme->requestedVolume(), 0.75f, 1e-4f);

    run("softer");
    EXPECT_EQ(content->activityCount(), 2);
    EXPECT_EQ(content->currentMusic(), theme);
    // The track is already current, so nothing is queued and only its target changes, to 0.4 x
    // 0.75 = 0.3. The command still counts as an activity.
    EXPECT_EQ(content->nextMusic(), nullptr);
    // Once a target is reached, changes go by 0.005 a tick.
    for (int i = 0; i < 89; ++i)
        content->updateMusic();
    // From 0.75 to 0.3 is 0.45, or 90 steps of 0.005. After 89 the level is about 0.305, still
    // above the target, and the next step reaches it.
    EXPECT_GT(theme->requestedVolume(), 0.3f + 1e-4f);
    content->updateMusic();
    EXPECT_NEAR(theme->requestedVolume(), 0.3f, 1e-4f);

    // Out over 0.2 s (about 20 ticks), then in.
    run("storm");
    // 18 ticks are just short of the fade's end and the 4 after them take it past, which leaves
    // room for rounding on both sides of tick 20.
    for (int i = 0; i < 18; ++i)
        content->updateMusic();
    EXPECT_EQ(content->currentMusic(), theme);
    EXPECT_FALSE(storm->isPlaying());
    for (int i = 0; i < 4; ++i)
        content->updateMusic();
    EXPECT_EQ(content->currentMusic(), storm);
    EXPECT_TRUE(storm->isPlaying());
    EXPECT_FALSE(theme->isPlaying());
    // The hand-over also gives back the reference that was held on the old track.
    EXPECT_EQ(theme->refCount(), 0);
}

TEST_F(MediaCommands, VideoPlaysToItsEndAndPlayRewindsIt)
{
    startRoom({{"start", "video $film 1 0"}, {"replay", "video_play $film"}, {"hold", "video_pause $film"}});
    HoVideo* video = film->video;
    run("start");
    EXPECT_EQ(film->active.numberOr(-1), 1.0f);
    tickFilm(1);
    EXPECT_TRUE(video->isPlaying());
    EXPECT_EQ(shownFrame(), 0);
    // 45 ticks make 0.45 s. A frame of this clip lasts 0.1 s, so frame 4 is on show.
    tickFilm(44);
    EXPECT_EQ(shownFrame(), 4);

    // The end stops the video and leaves the element inactive.
    tickFilm(100);
    EXPECT_FALSE(video->playing);
    // At the end the rewind is only noted, not done. The next play carries it out, which is why
    // the position below is 0 before any tick.
    EXPECT_TRUE(video->rewindPending);
    EXPECT_EQ(film->active.numberOr(-1), 0.0f);

    run("replay");
    EXPECT_FLOAT_EQ(video->clip()->getTimePosition(), 0.0f);
    EXPECT_EQ(shownFrame(), 0);
    tickFilm(20);
    EXPECT_EQ(shownFrame(), 2);

    run("hold");
    // Time goes on for the layer, but the paused clip must stay at the 0.2 s reached by the 20
    // ticks before.
    tickFilm(30);
    EXPECT_TRUE(video->pausedByRequest);
    EXPECT_FALSE(video->isPlaying());
    EXPECT_NEAR(video->clip()->getTimePosition(), 0.2f, 1e-4f);
}

TEST_F(MediaCommands, VideoPlayFramesSeekAndTheirMessages)
{
    startRoom({{"window", "video_play $film 3 6"},
               {"from", "video_play $film 8"},
               {"seek_far", "video_seek $film 500"},
               {"seek_bad", "video_seek $film abc"},
               {"ghost_fast", "video $ghost 0 0 2"},
               {"ghost_plain", "video $ghost 0 0 1"}});
    HoVideo* video = film->video;
    run("window");
    // One tick is needed for the start frame of the command to reach the clip.
    tickFilm(1);
    EXPECT_EQ(shownFrame(), 3);
    // 0.3 s on from frame 3 is frame 6, the window's last. It is still shown, and the video stops
    // only on the tick after.
    tickFilm(30);
    EXPECT_EQ(shownFrame(), 6);
    tickFilm(1);
    EXPECT_FALSE(video->playing) << "stops on the window's end frame";

    run("from");
    // Here -1 stands for no end frame. The new command must clear the 6 left by the window before
    // it, first in the request and, after a tick, in the value in force; otherwise playback from
    // frame 8 would start beyond its end.
    EXPECT_EQ(video->requestedEndFrame, -1.0f);
    tickFilm(1);
    EXPECT_EQ(shownFrame(), 8);
    EXPECT_EQ(video->endFrameInForce, -1.0f);

    // The catcher is made only now, so the count below covers just the four commands that follow.
    MessageCatcher catcher;
    run("seek_far");
    // Frame 500 is far past the clip's end. It is brought back to a position of 1.2 s without a
    // message.
    EXPECT_FLOAT_EQ(video->clip()->getTimePosition(), 1.2f);
    run("seek_bad");
    run("ghost_plain");
    run("ghost_fast");
    // The two messages come from the frame number that is no number and from speed 2 on the ghost.
    // Speed 1 on the same unloaded video reports nothing.
    EXPECT_EQ(catcher.messages.size(), 2u) << catcher.allMessages();
    EXPECT_TRUE(catcher.hasMessage({"Missing or invalid frame number"})) << catcher.allMessages();
    EXPECT_TRUE(catcher.hasMessage({"ghost: Video not loaded. Video speed cannot be set until video is loaded."}))
        << catcher.allMessages();
}

// A content that goes while one of the engine's own scenes (a menu) is its
// main scene keeps that scene's resources to its end, but stops its videos:
// a video someone else still holds (the next content's copy of the menu) is
// not left running for nobody.
TEST_F(MediaCommands, AContentGoingPausesTheVideosOfItsSystemMainScene)
{
    write("data/scenes/common/menu/film.ogv", fixtures::readFile(clips::path("steps.ogv")));
    write("data/scenes/common/menu/menu.scene", "O film:film.ogv\n");
    // An empty scene list is enough to make "next" a content the engine can switch to.
    write("data/next/scenes.cfg", "");
    content = start("data/scenes/common/menu/menu\n", "", "next=next\n");
    ASSERT_NE(content, nullptr);
    HoScene* menu = content->findScene("menu");
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->isSystem);
    ESceneElement* menuFilm = menu->findElement("film");
    ASSERT_NE(menuFilm, nullptr);
    menuFilm->loadResources();
    HoVideo* video = menuFilm->video;
    ASSERT_NE(video, nullptr);
    ASSERT_NE(video->clip(), nullptr);
    // This reference also keeps the video readable after the old content is gone, for the checks
    // at the end.
    engine->resources().acquire(video);  // the other holder
    menuFilm->speed.setNumber(1.0f);
    engine->videoManager()->update(0.01f);
    menuFilm->tick();
    ASSERT_TRUE(video->isPlaying());
    content->setMainScene(menu);

    // The switch only makes the next content pending. The old one is replaced in frame(), once its
    // transition has been put into the switch state.
    engine->switchContent("next");
    ASSERT_NE(engine->pendingContent(), nullptr);
    content->setTransitionState(HoContent::kTransitionSwitch);
    engine->frame();
    ASSERT_NE(engine->currentContent(), content) << "the old content is gone";
    // The object is gone and the comparison above used only its address. Clearing the fixture's
    // pointer keeps later code from following it.
    content = nullptr;
    EXPECT_FALSE(video->isPlaying());
    // This flag is separate from pausedByRequest, which video_pause sets.
    EXPECT_TRUE(video->pausedByScene) << "paused by its scene, to be resumed by a scene";
    // Gives back the reference taken above, after the last read of the video.
    engine->resources().release(video);
}

} // namespace
