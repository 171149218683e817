// Video elements drawn for real: a committed clip decoded on the video
// worker, its frame due at the tick drawn into the element's quad and read
// back from the window, mirrored by flip_x, and an alpha video blended by the
// alpha half of its pictures.
#include "Core/HoResourceManager.h"
#include "Core/HoVideo.h"
#include "Kit/VideoClips.h"
#include "SceneDrawingFixture.h"
#include "Support/ArchiveFixtures.h"

#include <gtest/gtest.h>

namespace {

class VideoDrawing : public SceneDrawingTest {
protected:
    void SetUp() override
    {
        SceneDrawingTest::SetUp();
        engine.resources().setVideoManager(&manager);
        const std::string clip = fixtures::readFile(clips::path("steps.ogv"));
        pictures::writeBytes("scenes/t/film.ogv", clip);
        pictures::writeBytes("scenes/t/glow_a.ogv", clip);
    }

    // Moves the clips' clocks and the elements' ticks on by ticks.
    void advance(int ticks)
    {
        for (int i = 0; i < ticks; ++i) {
            manager.update(0.01f);
            for (ESceneElement* element : scene->elements())
                element->tick();
        }
    }
    // Waits until the element's due frame is decoded, then draws the scene.
    void drawWhenDue(ESceneElement* element)
    {
        ASSERT_NE(clips::waitForFrame(*element->video->clip()), nullptr);
        drawScene();
    }
    static Rgba colourOf(int k, float alpha = 1.0f)
    {
        const std::array<int, 3> c = clips::stepColour(k);
        return Rgba {uint8_t(c[0] * alpha + 0.5f), uint8_t(c[1] * alpha + 0.5f), uint8_t(c[2] * alpha + 0.5f), 255};
    }

    KVideoManager manager;  // outlives the scene, which gives its clips back in TearDown
};

// The film covers x 32..96, y 40..88: its left half in the frame's colour,
// its right half grey.
constexpr const char* kFilm = "O film:film.ogv\nW 64\nH 48\nX 1\nK 0 64\nY 1\nK 0 64\nE 1\nK 0 1\n";

TEST_F(VideoDrawing, TheFrameDueAtTheTickFillsTheElement)
{
    HoScene& room = load(kFilm);
    ESceneElement* film = room.findElement("film");
    ASSERT_NE(film, nullptr);
    ASSERT_NE(film->video, nullptr);
    ASSERT_NE(film->video->clip(), nullptr);

    for (int k : {0, 3, 8}) {
        SCOPED_TRACE(k);
        // The clock starts at the tick after the one that started the video:
        // 0.3 s after tick 1 is tick 31.
        advance(k == 0 ? 1 : (k == 3 ? 30 : 50));
        EXPECT_TRUE(film->video->isPlaying());
        drawWhenDue(film);
        EXPECT_TRUE(colourNear(pixel(44, 64), colourOf(k), clips::kTolerance));
        const int grey = clips::stepGrey(k);
        EXPECT_TRUE(colourNear(pixel(84, 64), Rgba {uint8_t(grey), uint8_t(grey), uint8_t(grey), 255}, clips::kTolerance));
        EXPECT_TRUE(colourNear(pixel(20, 64), Rgba {0, 0, 0, 255})) << "nothing outside the quad";
    }

    film->flipX.setNumber(1.0f);
    drawScene();
    EXPECT_TRUE(colourNear(pixel(84, 64), colourOf(8), clips::kTolerance)) << "flip_x mirrors the frame";
}

TEST_F(VideoDrawing, AMaskWithoutAPictureMasksNothing)
{
    // dot is masked by glass (8..24) first; plain, film's mask, has no picture.
    pictures::writeSolidPng("scenes/t/white.png", 4, 4, pictures::kWhite);
    pictures::writeSolidPng("scenes/t/red.png", 4, 4, pictures::kRed);
    HoScene& room = load(std::string(kFilm) + "O glass:white.png\nI white.png\nW 16\nH 16\nX 1\nK 0 16\nY 1\nK 0 16\nZ 1\nK 0 20\n" +
                         "O dot:red.png\nI red.png\nW 16\nH 16\nX 1\nK 0 16\nY 1\nK 0 16\nZ 1\nK 0 10\nO plain\n");
    ESceneElement* film = room.findElement("film");
    room.findElement("glass")->visible = false;
    room.findElement("dot")->maskElement = room.findElement("glass");
    film->maskElement = room.findElement("plain");
    advance(1);
    drawWhenDue(film);
    EXPECT_TRUE(colourNear(pixel(16, 16), kRed));
    EXPECT_TRUE(colourNear(pixel(44, 64), colourOf(0), clips::kTolerance)) << "the film is drawn whole";
}

TEST_F(VideoDrawing, AnAlphaVideoBlendsByItsRightHalf)
{
    HoScene& room = load("O glow:glow_a.ogv\nW 32\nH 48\nX 1\nK 0 64\nY 1\nK 0 64\nE 1\nK 0 1\n");
    ESceneElement* glow = room.findElement("glow");
    ASSERT_NE(glow, nullptr);
    ASSERT_NE(glow->video->clip(), nullptr);
    EXPECT_EQ(glow->video->frameWidth(), clips::kWidth / 2);

    advance(56);  // 0.55 s: frame 5
    drawWhenDue(glow);
    // Over the black window: the colour times its alpha.
    EXPECT_TRUE(colourNear(pixel(64, 64), colourOf(5, clips::stepGrey(5) / 255.0f), clips::kTolerance));
}

TEST_F(VideoDrawing, AnInvisibleOrSwitchedOffVideoStopsAndGoesInactive)
{
    HoScene& room = load(kFilm);
    ESceneElement* film = room.findElement("film");
    advance(1);
    ASSERT_TRUE(film->video->isPlaying());
    film->speed.setNumber(0.0f);
    advance(1);
    EXPECT_FALSE(film->video->isPlaying());
    EXPECT_EQ(film->active.numberOr(-1.0f), 0.0f);
}

TEST_F(VideoDrawing, TheScenePausesAndResumesOnlyThePlayingVideos)
{
    HoScene& room = load(std::string(kFilm) + "O glow:glow_a.ogv\nE 1\nK 0 1\n");
    ESceneElement* film = room.findElement("film");
    ESceneElement* glow = room.findElement("glow");
    advance(1);
    glow->video->pause();
    glow->active.setNumber(0.0f);
    advance(1);
    ASSERT_TRUE(film->video->isPlaying());

    room.pauseVideos();
    advance(20);
    EXPECT_FALSE(film->video->isPlaying()) << "the tick leaves a video the scene paused";
    EXPECT_FLOAT_EQ(film->video->clip()->getTimePosition(), 0.01f);
    room.resumeVideos();
    EXPECT_TRUE(film->video->isPlaying());
    EXPECT_FALSE(glow->video->isPlaying());
}

// A clone shows its source's video and gives back only the share it took
// itself: when its scene gives back its resources, a holder elsewhere keeps
// the clip.
TEST_F(VideoDrawing, AClonedVideoElementGivesBackOnlyWhatItTook)
{
    HoScene& room = load(kFilm);
    ESceneElement* film = room.findElement("film");
    HoVideo* video = film->video;
    ASSERT_EQ(video->refCount(), 1);
    engine.resources().acquire(video);  // the other holder

    ASSERT_NE(room.cloneElement(film, "film_copy"), nullptr);
    room.unloadResources();
    EXPECT_EQ(video->refCount(), 1) << "the other holder's share is left";
    EXPECT_NE(video->clip(), nullptr);
    engine.resources().release(video);
    EXPECT_EQ(video->refCount(), 0);
}

} // namespace
