// The video layer: real decodes of the committed Theora and H.264 clips,
// frames due at the ticks their timing gives, the end, restarts, loops,
// seeks, alpha output, and clips destroyed while the worker decodes them.
#include "Kit/VideoClips.h"
#include "Kit/Video/KVideoDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// A file that does not open is recorded as a failure but still returned, so each test checks the
// clip it gets from it. The manager takes over the source.
std::unique_ptr<clips::FileSource> source(const std::string& name)
{
    auto file = std::make_unique<clips::FileSource>(clips::path(name));
    EXPECT_TRUE(file->isOpen()) << name;
    return file;
}

// One tick is 0.01 s, and a clip frame lasts ten of them. The time goes in as many small updates,
// so frames fall due one after another and not in one jump.
void advanceTicks(KVideoManager& manager, int ticks)
{
    for (int i = 0; i < ticks; ++i)
        manager.update(0.01f);
}

// The frame on screen at this tick, popped.
int showFrame(KVideoClip& clip, std::array<int, 4>* leftPixel = nullptr, int* rightAlpha = nullptr)
{
    // Decoding runs on a worker thread, so a frame that is due may not be ready yet. If none comes
    // the result is -1, which matches no frame number.
    KVideoFrame* frame = clips::waitForFrame(clip);
    if (frame == nullptr)
        return -1;
    // Frames are RGBA in both modes (opaque in mode 1).
    const int bpp = 4;
    // In alpha mode the clip reports its full width while the frame holds half of it. Using the
    // clip's width as the row length would read from the wrong row.
    const int rowWidth = clip.isAlphaMode() ? clip.getWidth() / 2 : clip.getWidth();
    // Column 8 of the middle row lies in the colour half of the picture. Column 48, read further
    // down, lies in the grey half, which alpha mode turns into the alpha channel and no longer has
    // as pixels.
    const uint8_t* middle = frame->getBuffer() + (size_t(clips::kHeight / 2) * rowWidth + 8) * bpp;
    if (leftPixel != nullptr)
        *leftPixel = {middle[0], middle[1], middle[2], middle[3]};
    if (rightAlpha != nullptr && !clip.isAlphaMode()) {
        const uint8_t* right = frame->getBuffer() + (size_t(clips::kHeight / 2) * rowWidth + 48) * bpp;
        *rightAlpha = right[1];
    }
    // The number and the pixels are read before popFrame, as the clip gives up the frame there.
    const int number = frame->getFrameNumber();
    clip.popFrame();
    // Popping and counting are separate steps, and the displayed count checked by the test depends
    // on this call.
    clip.incrementDisplayedFrames();
    return number;
}

struct ClipCase {
    const char* file;
    int outputMode;
};

// Each test of this fixture runs once for each pair of clip file and output mode listed below.
class KVideoDecode : public testing::TestWithParam<ClipCase> {};

TEST_P(KVideoDecode, EachFrameShowsAtItsTickWithItsColour)
{
    KVideoManager manager;
    KVideoClip* clip = manager.createVideoClip(source(GetParam().file), GetParam().outputMode);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->getWidth(), clips::kWidth);
    EXPECT_EQ(clip->getHeight(), clips::kHeight);
    EXPECT_EQ(clip->getNumFrames(), clips::kFrames);
    EXPECT_FLOAT_EQ(clip->getDuration(), 1.2f);

    // Frame k is due at tick 10 k and stays until tick 10 (k + 1).
    int tick = 0;
    for (int k : {0, 1, 4, 7, 11}) {
        // Even frames are checked at their first tick and odd ones at their last, which covers
        // both ends of the time a frame is due. Frame 1 is looked at on tick 10 + 9 = 19, frame 4
        // on tick 40 and frame 11 on tick 119.
        const int target = k * clips::kTicksPerFrame + (k % 2 == 0 ? 0 : clips::kTicksPerFrame - 1);
        // The clock just moves on by the difference, as the clip keeps its position between the
        // checks.
        advanceTicks(manager, target - tick);
        tick = target;
        std::array<int, 4> pixel {};
        int grey = -1;
        // The list leaves out frames such as 2 and 3. They have fallen overdue by now and must be
        // skipped, not shown late.
        ASSERT_EQ(showFrame(*clip, &pixel, &grey), k) << "tick " << tick;
        const std::array<int, 3> colour = clips::stepColour(k);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(pixel[c], colour[c], clips::kTolerance) << "frame " << k << " channel " << c;
        if (clip->isAlphaMode())
            EXPECT_NEAR(pixel[3], clips::stepGrey(k), clips::kTolerance) << "frame " << k;
        else {
            EXPECT_NEAR(grey, clips::stepGrey(k), clips::kTolerance) << "frame " << k;
            EXPECT_EQ(pixel[3], 255) << "frame " << k << " is opaque";
        }
        EXPECT_FALSE(clip->isDone());
    }
    EXPECT_EQ(clip->getNumDisplayedFrames(), 5);

    // The last frame shows to the end; then the clip is done and ended.
    advanceTicks(manager, 200);
    // 200 more ticks run far beyond the end, but the position stops at the duration.
    EXPECT_FLOAT_EQ(clip->getTimePosition(), 1.2f);
    EXPECT_TRUE(clip->hasEnded());
    EXPECT_TRUE(clip->isDone());
    manager.destroyVideoClip(clip);
    EXPECT_EQ(manager.clipCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Clips, KVideoDecode,
                         testing::Values(ClipCase {"steps.ogv", 1}, ClipCase {"steps.mp4", 1},
                                         ClipCase {"steps.ogv", 2}, ClipCase {"steps.mp4", 2}),
                         [](const testing::TestParamInfo<ClipCase>& info) {
                             // Test names may not hold a dot, so the name is made from the file
                             // extension and the mode, as in "ogvAlpha". The four names have to
                             // differ from each other.
                             std::string name = info.param.file;
                             name = name.substr(name.find('.') + 1);
                             return name + (info.param.outputMode == 2 ? "Alpha" : "Rgb");
                         });

// The converter works in blocks of 16 pixels. A width that leaves part of a
// block must still get its last columns, not black or the pixels of an
// earlier frame.
TEST(KVideo, FramesOfAWidthOffTheBlockSizeFillTheirLastColumns)
{
    // 68 is four blocks of 16 and 4 pixels over, 72 is four blocks and 8 over. Halved for alpha
    // mode they are 34 and 36, which leave 2 and 4 over.
    struct { const char* file; int width; } cases[] = {{"steps68.mp4", 68}, {"steps72.mp4", 72}};
    for (const auto& c : cases)
        for (int mode : {1, 2}) {
            SCOPED_TRACE(std::string(c.file) + " mode " + std::to_string(mode));
            KVideoManager manager;
            KVideoClip* clip = manager.createVideoClip(source(c.file), mode);
            ASSERT_NE(clip, nullptr);
            ASSERT_EQ(clip->getWidth(), c.width);
            ASSERT_EQ(clip->getNumFrames(), clips::kOddFrames);
            const int rowWidth = mode == 2 ? c.width / 2 : c.width;
            for (int k = 0; k < clips::kOddFrames; ++k) {
                // Frame 0 is due at once, and each later one a full frame time after the one
                // before.
                advanceTicks(manager, k == 0 ? 0 : clips::kTicksPerFrame);
                KVideoFrame* frame = clips::waitForFrame(*clip);
                ASSERT_NE(frame, nullptr);
                ASSERT_EQ(frame->getFrameNumber(), k);
                // Mode 1 ends in the grey half; mode 2 in the colour, its
                // alpha from the grey half's last columns.
                const std::array<int, 3> colour = clips::stepColour(k);
                const int grey = clips::stepGrey(k);
                const std::array<int, 4> expected = mode == 2 ? std::array<int, 4> {colour[0], colour[1], colour[2], grey}
                                                              : std::array<int, 4> {grey, grey, grey, 255};
                int wrong = 0;
                for (int y = 0; y < clips::kHeight; ++y)
                    for (int x = rowWidth - 8; x < rowWidth; ++x) {
                        const uint8_t* pixel = frame->getBuffer() + (size_t(y) * rowWidth + x) * 4;
                        for (int ch = 0; ch < 4; ++ch)
                            if (std::abs(pixel[ch] - expected[ch]) > clips::kTolerance && wrong++ == 0)
                                ADD_FAILURE() << "frame " << k << " pixel " << x << "," << y << " channel " << ch
                                              << ": " << int(pixel[ch]) << ", not " << expected[ch];
                    }
                EXPECT_EQ(wrong, 0) << "frame " << k;
                // The frame may be popped once its pixels have been compared, not earlier.
                clip->popFrame();
            }
        }
}

// Nor may it write past the frame's end when the width leaves part of a
// block (the converter's own code is beyond the address sanitizer's view).
TEST(KVideo, ConversionStaysInsideTheFrame)
{
    for (const char* file : {"steps68.mp4", "steps72.mp4"})
        for (int mode : {1, 2}) {
            SCOPED_TRACE(std::string(file) + " mode " + std::to_string(mode));
            // The decoder reads from this source by reference. It is declared first so that it is
            // destroyed after the decoder.
            auto data = source(file);
            std::string error;
            std::unique_ptr<KVideoDecoder> decoder = KVideoDecoder::open(*data, mode, error);
            ASSERT_NE(decoder, nullptr) << error;
            double time = -1.0;
            // A frame has to be decoded first, so that convert has a picture to write.
            ASSERT_TRUE(decoder->decodeNext(time));
            const size_t size = size_t(decoder->outputWidth()) * decoder->height() * decoder->bytesPerPixel();
            // 256 extra bytes of a known value follow the frame. A write past its end changes some
            // of them, and the count below then falls short of 256.
            std::vector<uint8_t> buffer(size + 256, 0xA5);
            decoder->convert(buffer.data());
            EXPECT_EQ(std::count(buffer.begin() + size, buffer.end(), 0xA5), 256);
        }
}

TEST(KVideo, AlphaModeHalvesTheFrameButNotTheClipWidth)
{
    KVideoManager manager;
    KVideoClip* clip = manager.createVideoClip(source("steps.ogv"), 2);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->getOutputMode(), 2);
    EXPECT_EQ(clip->getWidth(), clips::kWidth);
    KVideoFrame* frame = clips::waitForFrame(*clip);
    ASSERT_NE(frame, nullptr);
    // The frame has half the clip's width but four bytes for each pixel, as the other half has
    // become the alpha channel.
    EXPECT_EQ(frame->pixels.size(), size_t(clips::kWidth / 2) * clips::kHeight * 4);
}

TEST(KVideo, RestartAndTimerSeekGoBackToTheFirstFrame)
{
    KVideoManager manager;
    KVideoClip* clip = manager.createVideoClip(source("steps.ogv"), 1);
    ASSERT_NE(clip, nullptr);
    // 300 ticks are 3 s, well past the 1.2 s of the clip.
    advanceTicks(manager, 300);
    ASSERT_TRUE(clip->hasEnded());

    clip->restart();
    EXPECT_FALSE(clip->hasEnded());
    EXPECT_FLOAT_EQ(clip->getTimePosition(), 0.0f);
    EXPECT_EQ(showFrame(*clip), 0);
    // 35 ticks after the restart the clock is at 0.35 s, in the middle of frame 3, so timing
    // counts from the restart and not from the first start.
    advanceTicks(manager, 35);
    EXPECT_EQ(showFrame(*clip), 3);

    // A timer seek moves the decoding too, backwards as well.
    advanceTicks(manager, 300);
    clip->getTimer()->seek(0.0f);
    EXPECT_FALSE(clip->isDone());
    EXPECT_EQ(showFrame(*clip), 0);

    // A paused clock stays where it is.
    clip->getTimer()->pause();
    advanceTicks(manager, 50);
    EXPECT_TRUE(clip->getTimer()->isPaused());
    EXPECT_FLOAT_EQ(clip->getTimePosition(), 0.0f);
    clip->getTimer()->play();
    // The position was still 0 after the pause, so 50 ticks lead to frame 5. Had the paused ticks
    // counted, the clock would be at 1 s and show frame 10.
    advanceTicks(manager, 50);
    EXPECT_EQ(showFrame(*clip), 5);
}

TEST(KVideo, AutoRestartLoopsWithoutEverBeingDone)
{
    KVideoManager manager;
    KVideoClip* clip = manager.createVideoClip(source("steps.mp4"), 1);
    ASSERT_NE(clip, nullptr);
    clip->setAutoRestart(true);
    // Two passes and 0.3 s: frame 3 of the third pass.
    for (int pass = 0; pass < 2; ++pass) {
        // 115 ticks into a pass frame 11 is showing. The 5 ticks after the check reach 120, the
        // clip's end, where the position goes back to 0 for the next pass.
        advanceTicks(manager, 115);
        EXPECT_EQ(showFrame(*clip), 11) << "pass " << pass;
        advanceTicks(manager, 5);
    }
    advanceTicks(manager, 30);
    EXPECT_EQ(showFrame(*clip), 3);
    // The position comes from 270 steps of 0.01, which add up rounding errors, hence the wider
    // tolerance.
    EXPECT_NEAR(clip->getTimePosition(), 0.3f, 1e-4f);
    EXPECT_FALSE(clip->isDone());
    EXPECT_FALSE(clip->hasEnded());
}

TEST(KVideo, SpeedAndSeekToFrameClamp)
{
    KVideoManager manager;
    KVideoClip* clip = manager.createVideoClip(source("steps.ogv"), 1);
    ASSERT_NE(clip, nullptr);
    clip->setPlaybackSpeed(2.0f);
    // 20 ticks are 0.2 s, and at double speed the clip is at 0.4 s, where frame 4 starts.
    advanceTicks(manager, 20);
    EXPECT_EQ(showFrame(*clip), 4);

    // A negative frame goes to the start. A frame at or past the count goes to the end at 1.2 s,
    // where the last frame, 11, is still shown. The cases run on one clip, so the seeks go both
    // backwards and forwards.
    struct { int asked; float time; int shown; } cases[] = {
        {6, 0.6f, 6}, {-5, 0.0f, 0}, {clips::kFrames + 40, 1.2f, clips::kFrames - 1}, {clips::kFrames, 1.2f, 11}};
    for (const auto& c : cases) {
        clip->seekToFrame(c.asked);
        EXPECT_FLOAT_EQ(clip->getTimePosition(), c.time) << c.asked;
        EXPECT_EQ(showFrame(*clip), c.shown) << c.asked;
    }
}

TEST(KVideo, DataThatIsNoVideoMakesNoClip)
{
    KVideoManager manager;
    std::string error;
    // The file opens but holds text, so the failure comes from the decoder and has to leave a
    // message.
    EXPECT_EQ(manager.createVideoClip(source("../../../README.md"), 1, &error), nullptr);
    EXPECT_FALSE(error.empty());
    // A null source gives a null clip as well, and neither attempt may leave an entry in the
    // manager.
    EXPECT_EQ(manager.createVideoClip(nullptr, 1, &error), nullptr);
    EXPECT_EQ(manager.clipCount(), 0);
}

TEST(KVideoThreads, ClipsDestroyedWhileTheWorkerDecodesThem)
{
    KVideoManager manager;
    // Keeping four frames ready gives the worker more to decode, so a clip is more likely to be
    // destroyed in the middle of it.
    manager.setDefaultPrecachedFrames(4);
    for (int round = 0; round < 20; ++round) {
        KVideoClip* a = manager.createVideoClip(source("steps.ogv"), 2);
        KVideoClip* b = manager.createVideoClip(source("steps.mp4"), 1);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        b->setAutoRestart(true);
        // The rounds run for 0 to 133 ticks, so clips are destroyed right after creation, while
        // playing and, from 120 ticks on, after the end of a pass.
        advanceTicks(manager, round * 7);
        // In every third round a frame of b is ready and not popped when the clip is destroyed.
        if (round % 3 == 0)
            clips::waitForFrame(*b);
        // The clip that goes first changes from round to round. The other must keep working for
        // three more ticks while the worker no longer touches the destroyed one.
        manager.destroyVideoClip(round % 2 ? a : b);
        advanceTicks(manager, 3);
        manager.destroyVideoClip(round % 2 ? b : a);
    }
    // Clips left at the end go with the manager.
    ASSERT_NE(manager.createVideoClip(source("steps.ogv"), 1), nullptr);
    // The clip is left in place on purpose, so the manager has to stop the work on it and free it
    // at the end of the test.
    EXPECT_EQ(manager.clipCount(), 1);
}

} // namespace
