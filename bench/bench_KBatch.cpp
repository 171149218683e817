// A frame of many quads over a few pictures, drawn through KBatch, against a
// bare frame that clears and draws the same quads with raw OpenGL calls.
//
// Reports the draw calls against the lower bound ceil(quads / 1024) +
// picture changes (the ratio must be exactly 1), and the median frame time of
// each path over the same run. Run under a display, e.g.
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench_KBatch
#include "BareGLFrame.h"
#include "Kit/KBatch.h"
#include "Kit/KGraphic.h"
#include "Kit/KWindow.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kScreenWidth = bench::kBareFrameWidth;
constexpr int kScreenHeight = bench::kBareFrameHeight;
constexpr int kPictures = 4;
constexpr int kRuns = 16;
constexpr int kQuadsPerRun = KBatch::kMaxQuads + 1; // each run fills one batch and starts another
constexpr int kFrames = 40;

struct Quad {
    float x, y, size;
};

std::vector<Quad> makeQuads()
{
    std::vector<Quad> quads;
    uint32_t state = 12345;
    auto next = [&] { return (state = state * 1664525u + 1013904223u) >> 8; };
    for (int i = 0; i < kRuns * kQuadsPerRun; ++i)
        quads.push_back({float(next() % kScreenWidth), float(next() % kScreenHeight), float(4 + next() % 12)});
    return quads;
}

// The same runs on the bare frame, each run bound once and cut at the batch size.
void drawBareFrame(bench::BareGLFrame& bare, const std::vector<Quad>& quads)
{
    bare.frame(false, [&](std::vector<float>& data) {
        for (int run = 0; run < kRuns; ++run) {
            bare.bindPicture(run % kPictures);
            for (int first = 0; first < kQuadsPerRun; first += KBatch::kMaxQuads) {
                int count = std::min(KBatch::kMaxQuads, kQuadsPerRun - first);
                for (int i = 0; i < count; ++i) {
                    const Quad& q = quads[size_t(run) * kQuadsPerRun + first + i];
                    bench::appendQuad(data, q.x, q.y, q.x + q.size, q.y + q.size);
                }
                bare.drawQuads(data);
            }
        }
    });
}

} // namespace

int main()
{
    auto window = bench::openWindow("Strova batch benchmark");
    if (!window)
        return 1;
    std::vector<Quad> quads = makeQuads();
    KGraphic pictures[kPictures];
    for (int i = 0; i < kPictures; ++i) {
        std::vector<uint8_t> pixels = bench::picturePixels(i);
        pictures[i].makePictureFromPixels(pixels.data(), 64, 64, false, true);
    }
    KBatch batch;
    bench::BareGLFrame bare(kPictures, GL_NEAREST);

    auto kitFrame = [&] {
        window->setWorldView(0, 0, 0, 1, true);
        for (int run = 0; run < kRuns; ++run) {
            batch.beginBatch(&pictures[run % kPictures]);
            for (int i = 0; i < kQuadsPerRun; ++i) {
                const Quad& q = quads[size_t(run) * kQuadsPerRun + i];
                batch.blitRect(0, 0, 64, 64, q.x, q.y, q.x + q.size, q.y + q.size);
            }
        }
        batch.endBatch();
        glFinish();
    };

    KGraphic::resetDrawCallCount();
    kitFrame();
    int drawCalls = KGraphic::drawCallCount();
    int quadCount = kRuns * kQuadsPerRun;
    int pictureChanges = kRuns - 1;
    int lowerBound = (quadCount + KBatch::kMaxQuads - 1) / KBatch::kMaxQuads + pictureChanges;

    bench::FrameTimes frameTimes = bench::timeFrames(kFrames, kitFrame, [&] { drawBareFrame(bare, quads); });

    std::printf("quads %d over %d pictures, %d picture changes\n", quadCount, kPictures, pictureChanges);
    std::printf("draw calls %d, lower bound ceil(%d / %d) + %d = %d, ratio %.3f\n", drawCalls, quadCount,
                KBatch::kMaxQuads, pictureChanges, lowerBound, double(drawCalls) / lowerBound);
    bench::printFrameTimes(frameTimes, kFrames);
    return drawCalls == lowerBound ? 0 : 2;
}
