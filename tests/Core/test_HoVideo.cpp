// Video resources: clips made through the resource layer (also out of a zip
// archive while another thread reads it), alpha videos, frames uploaded into
// the picture, the rewind at play, the cache's pause and resume, and the byte
// source's short reads.
#include "Core/HoNameTable.h"
#include "Core/HoResourceManager.h"
#include "Core/HoVideo.h"
#include "Kit/KGraphic.h"
#include "Kit/VideoClips.h"
#include "Support/ArchiveFixtures.h"
#include "Support/MessageCatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Joins a cache to a video manager whose clock moves just when a test calls ticks, so positions do
// not depend on real time. Decoding may lag behind that clock, which is why upload waits for the
// frame first.
class HoVideoTest : public testing::Test {
protected:
    HoVideoTest() { cache.setVideoManager(&manager); }

    // Copies a committed clip into the data folder under another name.
    void addClip(const std::string& clip, const std::string& name)
    {
        fixtures::writeFile(folder / name, fixtures::readFile(clips::path(clip)));
    }
    // Acquiring is what makes the clip. With a missing or broken file the record is still
    // returned, and its clip is null.
    HoVideo* loaded(const char* name)
    {
        HoVideo* video = cache.getVideo(name);
        cache.acquire(video);
        return video;
    }
    // Waits for the due frame, then uploads it.
    void upload(HoVideo& video)
    {
        // A fatal check in a helper leaves the helper and not the test, so after a timeout the
        // upload is skipped and the caller's own checks run next.
        ASSERT_NE(clips::waitForFrame(*video.clip()), nullptr);
        video.uploadFrame();
    }
    void ticks(int count)
    {
        // One step is 0.01 s, so 45 ticks are 0.45 s of video time.
        for (int i = 0; i < count; ++i)
            manager.update(0.01f);
    }

    HoNameTable names;
    HoNameTableScope scope{&names};
    fixtures::DataFolder folder;
    KVideoManager manager;  // outlives the cache, as in the engine
    HoResourceManager cache;
};

// The archive test runs under ThreadSanitizer, by its suite name.
class HoVideoThreads : public HoVideoTest {};

// A name ending in "_a" before the extension selects output mode 2, where the picture is half as
// wide as the clip. Other names give mode 1 at full width.
TEST_F(HoVideoTest, AlphaNamesGiveRgbaAtHalfTheWidth)
{
    addClip("steps.mp4", "data/movies/glow_a.mp4");
    addClip("steps.ogv", "data/movies/plain.ogv");
    struct { const char* name; int mode; int width; } cases[] = {
        {"data/movies/glow_a.mp4", 2, clips::kWidth / 2},
        {"data/movies/plain.ogv", 1, clips::kWidth},
    };
    for (const auto& c : cases) {
        HoVideo* video = loaded(c.name);
        ASSERT_NE(video->clip(), nullptr) << c.name;
        EXPECT_EQ(video->clip()->getOutputMode(), c.mode) << c.name;
        EXPECT_EQ(video->isAlpha(), c.mode == 2);
        EXPECT_EQ(video->frameWidth(), c.width) << c.name;
        EXPECT_EQ(video->pixelCount(), size_t(c.width) * clips::kHeight) << c.name;
        // The clock starts paused, the video not playing.
        EXPECT_TRUE(video->clip()->getTimer()->isPaused());
        EXPECT_FALSE(video->isPlaying());

        upload(*video);
        // Frames count from 1, so the first upload shows 1.
        EXPECT_EQ(video->currentFrame, 1.0f);
        EXPECT_TRUE(video->newFrame);
        EXPECT_EQ(video->picture()->getWidth(), float(c.width));
        EXPECT_EQ(video->clip()->getNumDisplayedFrames(), 1);
    }
}

TEST_F(HoVideoTest, LoadingTwiceKeepsTheFirstClipAndUnloadDropsIt)
{
    addClip("steps.ogv", "data/movies/a.ogv");
    HoVideo* video = loaded("data/movies/a.ogv");
    KVideoClip* first = video->clip();
    ASSERT_NE(first, nullptr);
    // Loads a record that already has its clip. This must change nothing: a second clip would show
    // as another pointer or a count of 2.
    video->load(&cache);
    EXPECT_EQ(video->clip(), first);
    EXPECT_EQ(manager.clipCount(), 1);

    video->play();
    cache.release(video);
    // The last release removes the clip from the manager too and clears the playing flag, so a
    // later load does not start by itself.
    EXPECT_EQ(video->clip(), nullptr);
    EXPECT_FALSE(video->playing);
    EXPECT_EQ(manager.clipCount(), 0);
}

TEST_F(HoVideoTest, PlayAfterTheEndRewindsToTheStart)
{
    addClip("steps.ogv", "data/movies/a.ogv");
    HoVideo* video = loaded("data/movies/a.ogv");
    video->play();
    EXPECT_TRUE(video->isPlaying());
    // 1.3 s, past the end of the clip.
    ticks(130);
    EXPECT_FALSE(video->isPlaying());  // done
    // The end as the element's tick marks it: stopped, rewind pending.
    video->pause();
    // Set by hand in place of the element. The next play sees it, goes back to 0 and clears it.
    video->rewindPending = true;
    video->play();
    EXPECT_FALSE(video->rewindPending);
    EXPECT_FLOAT_EQ(video->clip()->getTimePosition(), 0.0f);
    EXPECT_TRUE(video->isPlaying());
    upload(*video);
    EXPECT_EQ(video->currentFrame, 1.0f);
    ticks(45);
    upload(*video);
    // 0.45 s after the rewind the fifth frame is due, so the clip really runs again from its
    // start.
    EXPECT_EQ(video->currentFrame, 5.0f);
}

// The cache marks the videos it pauses and resumes just those. One paused by its owner beforehand
// carries no mark and stays paused.
TEST_F(HoVideoTest, TheCachePausesAndResumesOnlyRunningVideos)
{
    addClip("steps.ogv", "data/movies/a.ogv");
    addClip("steps.ogv", "data/movies/b.ogv");
    HoVideo* running = loaded("data/movies/a.ogv");
    HoVideo* paused = loaded("data/movies/b.ogv");
    running->play();
    paused->play();
    paused->pause();

    cache.pauseVideos();
    EXPECT_TRUE(running->pausedByCache);
    EXPECT_FALSE(paused->pausedByCache);
    EXPECT_FALSE(running->isPlaying());
    // The manager's clock goes on for 0.2 s, but the paused video must stay at 0.
    ticks(20);
    EXPECT_FLOAT_EQ(running->clip()->getTimePosition(), 0.0f);

    cache.resumeVideos();
    EXPECT_FALSE(running->pausedByCache);
    EXPECT_TRUE(running->isPlaying());
    EXPECT_FALSE(paused->isPlaying());
}

TEST_F(HoVideoTest, MissingOrBrokenFilesLeaveNoClipWithAMessage)
{
    fixtures::writeFile(folder / "data/movies/broken.ogv", fixtures::noiseBytes(5000));
    MessageCatcher catcher;
    // The cache never loads a file that is not there; a direct load says so.
    HoVideo* missing = cache.getVideo("data/movies/none.ogv");
    // Called on the record itself, without an acquisition, to reach the message for a file that
    // cannot be opened.
    missing->load(&cache);
    HoVideo* broken = loaded("data/movies/broken.ogv");
    EXPECT_EQ(missing->clip(), nullptr);
    EXPECT_EQ(broken->clip(), nullptr);
    // The order is that of the two loads: the missing file fails at opening, while the noise opens
    // and fails when the clip is made.
    EXPECT_EQ(catcher.messages, (std::vector<std::string> {"Can't open video.", "Can't create video although its open."}));
    // Without a clip nothing plays or uploads.
    broken->play();
    broken->uploadFrame();
    // The flag records the wish to play and is set even without a clip; isPlaying also needs a
    // clip.
    EXPECT_TRUE(broken->playing);
    EXPECT_FALSE(broken->isPlaying());
}

// A read returns the number of bytes it delivered, fewer near the end and 0 at the end, which is
// not an error. Of ten bytes, a seek to 4 and a read of 4 reach 8, so asking for 16 more gives the
// last two, "89".
TEST_F(HoVideoTest, ShortReadsReturnWhatWasLeft)
{
    fixtures::writeFile(folder / "data/ten.bin", "0123456789");
    HoVideoDataSource source("data/ten.bin");
    ASSERT_TRUE(source.open());
    EXPECT_EQ(source.size(), 10u);
    char buffer[16] = {};
    source.seek(4);
    EXPECT_EQ(source.read(buffer, 4), 4);
    EXPECT_EQ(source.tell(), 8u);
    EXPECT_EQ(source.read(buffer, 16), 2);
    EXPECT_EQ(std::string(buffer, 2), "89");
    EXPECT_EQ(source.read(buffer, 16), 0);
    source.seek(10);
    EXPECT_EQ(source.read(buffer, 5), 0);
    EXPECT_EQ(HoVideoDataSource("data/none.bin").open(), false);
}

// The videos and the text come out of the same archive, so the decoders and the reader thread use
// it at the same time. Each frame must still arrive in order and each counted text read must have
// its full length.
TEST_F(HoVideoThreads, AVideoPlaysOutOfAnArchiveWhileAnotherThreadReadsIt)
{
    const std::string text = fixtures::sampleText(200000);
    fixtures::writeZip(folder / "data.pak", {{"data/movies/a.ogv", fixtures::readFile(clips::path("steps.ogv"))},
                                            {"data/movies/b_a.mp4", fixtures::readFile(clips::path("steps.mp4")), false},
                                            {"data/texts/long.txt", text}});
    ASSERT_TRUE(KResource::addArchive(folder / "data.pak", ""));

    // Both are atomic because the test thread and the reader share them without a lock.
    std::atomic<bool> stop {false};
    std::atomic<int> goodReads {0};
    std::thread reader([&] {
        while (!stop) {
            std::vector<uint8_t> data;
            if (KResource::loadWholeFile("data/texts/long.txt", data) && data.size() == text.size())
                ++goodReads;
        }
    });
    HoVideo* a = loaded("data/movies/a.ogv");
    HoVideo* b = loaded("data/movies/b_a.mp4");
    ASSERT_NE(a->clip(), nullptr);
    ASSERT_NE(b->clip(), nullptr);
    a->play();
    b->play();
    // Uploads the due frame of both clips, then moves the clock by one frame, so round k shows
    // frame k + 1.
    for (int k = 0; k < clips::kFrames; ++k) {
        upload(*a);
        upload(*b);
        EXPECT_EQ(a->currentFrame, float(k + 1));
        EXPECT_EQ(b->currentFrame, float(k + 1));
        ticks(clips::kTicksPerFrame);
    }
    // Must come before the join, since the reader loops until it sees this.
    stop = true;
    reader.join();
    // Without at least one complete read the test would not have shown the archive in shared use.
    EXPECT_GT(goodReads.load(), 0);
}

} // namespace
