// An element's hover sound heard in the mix itself: it loops while the
// pointer rests on the element, sounds at the
// element's hover volume once its level has risen, and dies away when the
// pointer leaves. An overlay over the main scene quiets it.
//
// The wave writer is chosen in main (test_HoContentMusicOutput.cpp).
#include "Gameplay/ContentFixture.h"

#include "Core/HoAngleTables.h"
#include "Core/HoResourceManager.h"
#include "Core/HoScreenMetrics.h"
#include "Core/HoSound.h"
#include "Game/HoInput.h"
#include "Gameplay/EMiniSceneInfo.h"
#include "Kit/KInput.h"
#include "SceneObjects/ESceneElement.h"
#include "Support/WaveOutput.h"

#include <gtest/gtest.h>

#include <string>

using namespace soundtest;

namespace {

class ContentHoverSoundOutputThreads : public contenttest::ContentFixture {
protected:
    void SetUp() override
    {
        ContentFixture::SetUp();
        // The hit test turns the pointer by the element's angle: without
        // the tables every point would hit the door.
        buildSinCosTables();
        KInput::reset();
        // No window: the kit's pixels are the logical screen's units. The
        // pointer starts away from the door (the kit starts it in the middle).
        KInput::setCursorBounds(2048, 1536);
        KInput::injectMouseMove(100, 100);
        screenMetrics() = HoScreenMetrics{2048, 1536, 1024, 768, 2048, 0, 0};
    }
    void TearDown() override
    {
        KInput::reset();
        screenMetrics() = HoScreenMetrics();
        ContentFixture::TearDown();
    }

    // Starts the content in the room, whose door (200 x 200 about 1000, 700)
    // hums at volume when hovered, and lets the room's fade-in end. The hum
    // is a tenth of a second long: it is heard longer only when it loops.
    // With humInMenu the door of the same place in the overlay "menu" hums
    // instead, and the room's door is silent. Either way the other scene
    // holds the same sound.
    HoSound* enterRoom(float volume, bool humInMenu = false)
    {
        const Bytes bytes = makeWav(1, kRate, 16, sineValues(1, kRate, 0.1, 500, 0.5));
        write("data/sounds/hum.wav", std::string(bytes.begin(), bytes.end()));
        const std::string doorRecords = "O door\nW 200\nH 200\nX 1\nK 0 1000\nY 1\nK 0 700\n";
        const std::string humLine = " hover_sound $door hum " + std::to_string(volume) + "\n";
        const std::string hum = "init {\n" + humLine + "}\n";
        // The overlay holds its sounds only while open.
        const std::string overlayHum = "init {\n set #lock_on_open 1\n" + humLine + "}\n";
        write("data/scenes/room/room.scene", doorRecords);
        // The other scene plays the same sound elsewhere, so it stays loaded.
        const std::string sameSound = "on never_fired {\n sound hum\n}\n";
        write("data/scenes/room/room.script", humInMenu ? sameSound : hum);
        write("data/scenes/menu/menu.scene", humInMenu ? doorRecords : "");
        write("data/scenes/menu/menu.script", humInMenu ? overlayHum : sameSound);
        content = start("data/scenes/room/room\ndata/scenes/menu/menu\n", "startup=room\n");
        EXPECT_NE(content, nullptr);
        if (content == nullptr)
            return nullptr;
        game->options().sfx.setNumber(1.0f);
        room = content->findScene("room");
        KInput::injectMouseMove(100, 100);
        frames(200);
        EXPECT_EQ(content->mainScene(), room);
        EXPECT_FLOAT_EQ(content->transitionProgress(), 1.0f);
        ESceneElement* door = content->findScene(humInMenu ? "menu" : "room")->findElement("door");
        EXPECT_NE(door, nullptr);
        return door != nullptr ? door->hoverSound : nullptr;
    }
    // Frames until done() holds, at most limit.
    template <typename Done>
    bool framesUntil(Done done, int limit = 2000)
    {
        for (int i = 0; i < limit && !done(); ++i)
            frames(1);
        return done();
    }
    void frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            engine->input().poll();
            content->update(1);
        }
    }
    void stopEngine()
    {
        engine.reset();
        game.reset();
    }

    contenttest::ProbeContent* content = nullptr;
    HoScene* room = nullptr;
};

TEST_F(ContentHoverSoundOutputThreads, TheHumLoopsAtItsVolumeWhileHoveredAndDiesAwayAfter)
{
    struct Case {
        float volume;
        bool leave;  // the pointer leaves before the end
    } cases[] = {{1.0f, false}, {0.5f, false}, {1.0f, true}};
    float full = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume);
        SCOPED_TRACE(c.leave);
        MixedOutput hovered;  // the mix up to the end of the hover
        MixedOutput output = recordMix([&] {
            HoSound* hum = enterRoom(c.volume);
            ASSERT_NE(hum, nullptr);
            KInput::injectMouseMove(1000, 700);
            frames(110);  // the level rises by 0.01 a tick
            EXPECT_TRUE(hum->isPlaying());
            EXPECT_NEAR(hum->requestedVolume(), c.volume, 1e-4f);
            // Heard well past the hum's own length, all at the risen level.
            EXPECT_TRUE(waitForHearing(0.6));
            // Taken now: once the engine stops, the device mixes silence
            // until it closes.
            hovered = mixSoFar();
            if (c.leave) {
                KInput::injectMouseMove(100, 100);
                frames(210);  // and falls by 0.005
                EXPECT_NEAR(hum->requestedVolume(), 0.0f, 1e-4f);
                EXPECT_TRUE(waitForMix(0.4));
            }
            stopEngine();
        });
        if (c.leave) {
            EXPECT_GT(output.peak(), 0.1f) << "heard while hovered";
            EXPECT_LT(tailPeak(output, 0.25), kSilence) << "silent once the pointer left";
        } else if (c.volume == 1.0f) {
            full = tailPeak(hovered, 0.2);
            EXPECT_GT(full, 0.1f) << "still heard half a second on: it loops";
        } else {
            EXPECT_NEAR(tailPeak(hovered, 0.2) / full, c.volume, 0.05f);
        }
    }
}

// Once its scene is left or its overlay closed, nothing updates the hovered
// element's level any more: the hum stops with the scene instead of looping on.
TEST_F(ContentHoverSoundOutputThreads, TheHumStopsWhenItsSceneIsLeftOrClosed)
{
    for (bool overlay : {false, true}) {
        SCOPED_TRACE(overlay ? "the overlay closes" : "the scene is left");
        MixedOutput output = recordMix([&] {
            HoSound* hum = enterRoom(1.0f, overlay);
            ASSERT_NE(hum, nullptr);
            HoScene* menu = content->findScene("menu");
            if (overlay) {
                content->openScene(menu, nullptr, false);
                ASSERT_TRUE(framesUntil([&] {
                    return content->bottomStack().count == 1 &&
                           content->bottomStack()[0]->state == EMiniSceneInfo::kStateOpen;
                }));
            }
            KInput::injectMouseMove(1000, 700);
            frames(110);
            ASSERT_TRUE(hum->isPlaying());
            if (overlay) {
                content->closeScene(menu, -1);
                ASSERT_TRUE(framesUntil([&] { return content->bottomStack().count == 0; }));
            } else {
                content->gotoScene(menu, nullptr);
                ASSERT_TRUE(framesUntil([&] {
                    return content->mainScene() == menu && content->transitionProgress() == 1.0f;
                }));
            }
            EXPECT_FALSE(hum->isPlaying());
            EXPECT_TRUE(waitForMix(0.4));
            stopEngine();
        });
        EXPECT_LT(tailPeak(output, 0.25), kSilence) << "silent once its scene is gone";
    }
}

TEST_F(ContentHoverSoundOutputThreads, AnOverlayOverTheMainSceneQuietsItsHoverSound)
{
    HoSound* hum = enterRoom(1.0f);
    ASSERT_NE(hum, nullptr);
    KInput::injectMouseMove(1000, 700);
    frames(110);
    EXPECT_NEAR(hum->requestedVolume(), 1.0f, 1e-4f);

    // A backdrop three quarters up over the main scene; a transparent
    // overlay dims nothing.
    auto* record = new EMiniSceneInfo;
    record->scene = content->findScene("menu");
    record->state = EMiniSceneInfo::kStateOpen;
    record->progress = 0.75f;
    content->bottomStack().add(record);
    ASSERT_NE(record->scene, nullptr);
    content->updateLiveSoundVolumes();
    EXPECT_NEAR(hum->requestedVolume(), 0.25f, 1e-3f);
    record->scene->openedTransparent = true;
    content->updateLiveSoundVolumes();
    EXPECT_NEAR(hum->requestedVolume(), 1.0f, 1e-3f);
    record->scene->openedTransparent = false;
    record->scene = nullptr;
    stopEngine();
}

} // namespace
