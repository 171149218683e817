// Skeletons: 100 of the demo's seal, each updated by one tick and drawn per
// frame, against a bare frame that draws the same triangles (as the
// skeletons' first frame placed them) with raw OpenGL calls, one call per
// skeleton.
//
// Reports the median frame time of each path over the same run, their
// ratio, and the time per skeleton. Run under a display, e.g.
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/strova_bench_spine
#include "BareGLFrame.h"
#include "Core/HoNameTable.h"
#include "Core/HoScreenMetrics.h"
#include "Core/HoTextureBatch.h"
#include "Game/Strova.h"
#include "Kit/KBatch.h"
#include "Kit/KWindow.h"
#include "Kit/Skeleton/SpineSkeleton.h"
#include "SceneObjects/HoSceneDraw.h"
#include "SceneObjects/Spine/SpineAnimation.h"

#include <epoxy/gl.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

// Also the divisor for the bare frame's share of floats and for the printed time per skeleton; the
// grid below places ten to a row, so 100 fill ten rows.
constexpr int kSkeletons = 100;
constexpr int kFrames = 60;

// The triangles a skeleton draws now (position, page point, white), as the
// bare frame's vertices: regions as two triangles, meshes by their indices.
void collectTriangles(const SpineAnimation& spine, std::vector<float>& out)
{
    // Appends eight floats per vertex. The computed vertices are relative to the skeleton, so its
    // own x and y are added here.
    auto vertex = [&](float x, float y, float u, float v) {
        out.insert(out.end(), {x + spine.x, y + spine.y, u, v, 1, 1, 1, 1});
    };
    // One scratch buffer serves every slot: each attachment overwrites it and its vertices are
    // copied out before the next.
    std::vector<float> world(SpineAnimation::kVertexBufferSize);
    // Follows the draw order, so overlapping parts are stacked back to front in the bare frame
    // too.
    for (const SkSlot* slot : spine.skeleton->drawOrder) {
        const SkAttachment* attachment = slot->attachment;
        // An empty or hidden slot adds no triangles.
        if (attachment == nullptr || spine.isSlotHidden(slot->data->name))
            continue;
        if (attachment->type == SK_ATTACHMENT_REGION) {
            const auto* region = static_cast<const SkRegionAttachment*>(attachment);
            spineRegionComputeWorldVertices(region, slot->bone, world.data());
            // The four corners become two triangles sharing the diagonal 0-2. Corner n sits at
            // floats 2n and 2n+1, so corner 3 reads 6 and 7.
            for (int corner : {0, 1, 2, 0, 2, 3})
                vertex(world[corner * 2], world[corner * 2 + 1], region->uvs[corner * 2], region->uvs[corner * 2 + 1]);
        } else if (attachment->type == SK_ATTACHMENT_MESH) {
            const auto* mesh = static_cast<const SkMeshAttachment*>(attachment);
            spineMeshComputeWorldVertices(mesh, slot, world.data());
            // Shared mesh vertices are written out once per index, because the bare frame draws
            // with glDrawArrays and has no index buffer.
            for (int index : mesh->triangles)
                vertex(world[index * 2], world[index * 2 + 1], mesh->uvs[index * 2], mesh->uvs[index * 2 + 1]);
        }
    }
}

} // namespace

int main()
{
    auto window = bench::openWindow("Strova skeleton benchmark");
    if (!window)
        return 1;
    screenMetrics() = HoScreenMetrics{float(bench::kBareFrameWidth), float(bench::kBareFrameHeight),
                                      bench::kBareFrameWidth / 2.0f, bench::kBareFrameHeight / 2.0f,
                                      float(bench::kBareFrameWidth), 0, 0};
    HoNameTable names;
    HoNameTableScope nameScope(&names);
    names.registerBuiltinNames();
    const std::filesystem::path previous = std::filesystem::current_path();
    // The seal's paths are relative to the demo folder; the previous folder is restored after the
    // run.
    std::filesystem::current_path(STROVA_SOURCE_DIR "/demo");

    bench::FrameTimes frameTimes;
    // Declared outside the block, since both results are printed after the engine and the seals
    // are gone.
    size_t triangles = 0;
    {
        Strova engine(nullptr);
        KBatch batch;
        HoTextureBatchScope batchScope(&batch);
        HoSceneWindowScope windowScope(window.get());
        std::vector<std::unique_ptr<SpineAnimation, void (*)(SpineAnimation*)>> seals;
        std::vector<float> bareVertices;
        for (int i = 0; i < kSkeletons; ++i) {
            seals.emplace_back(new SpineAnimation("data/spine/seal/seal.atlas", "data/spine/seal/seal.json", "bench"),
                               SpineAnimation::dispose);
            SpineAnimation& seal = *seals.back();
            if (!seal.load()) {
                std::fprintf(stderr, "the demo's seal does not load\n");
                return 1;
            }
            seal.acquirePages();
            // Seals 0, 3, 6 up to 99 clap (34 of them) and the other 66 idle, so the run mixes two
            // animations.
            seal.setAnimation(i % 3 == 0 ? "clap" : "idle", true, -1);
            // Column is i % 10 and row is i / 10: seal 37 stands at x 760, y 330.
            seal.x = 60.0f + float(i % 10) * 100.0f;
            seal.y = 120.0f + float(i / 10) * 70.0f;
            seal.scaleX = seal.scaleY = 0.3f;
            // Staggers the animations so the seals are not all in the same pose: seal 99 starts
            // 1.287 in. It has to come before collectTriangles, which reads the current pose.
            seal.update(0.013f * float(i));
            collectTriangles(seal, bareVertices);
        }
        triangles = bareVertices.size() / 8 / 3;
        bench::BareGLFrame bare(1, GL_LINEAR);
        // Counted in floats, hence times 4 for the upload's bytes and divided by 8 for the
        // vertices to draw. Equal shares match single skeletons as long as each seal gives the
        // same number of vertices.
        const size_t perSkeleton = bareVertices.size() / kSkeletons;

        auto ourFrame = [&] {
            window->setWorldView(0, 0, 0, 1, true);
            glClear(GL_COLOR_BUFFER_BIT);
            for (auto& seal : seals) {
                seal->update(0.01f);
                seal->render(1.0f);
            }
            // Submits what the batch still holds, then glFinish waits for the drawing to complete,
            // so the measured time includes it.
            HoTextureBatch::flush();
            glFinish();
        };
        auto bareFrame = [&] {
            bare.frame(false, [&](std::vector<float>&) {
                bare.bindPicture(0);
                for (int i = 0; i < kSkeletons; ++i) {
                    // Each skeleton's slice replaces the buffer's contents before its own draw
                    // call, so vertex 0 is always the slice's start.
                    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(perSkeleton * 4), bareVertices.data() + perSkeleton * i,
                                 GL_STREAM_DRAW);
                    glDrawArrays(GL_TRIANGLES, 0, GLsizei(perSkeleton / 8));
                }
            });
        };
        frameTimes = bench::timeFrames(kFrames, ourFrame, bareFrame);
        // Pairs with acquirePages above, while the seals and the window still exist.
        for (auto& seal : seals)
            seal->releasePages();
    }
    std::filesystem::current_path(previous);

    std::printf("skeletons %d, %zu triangles per frame\n", kSkeletons, triangles);
    bench::printFrameTimes(frameTimes, kFrames);
    // Milliseconds per frame become microseconds per skeleton: a frame of 2.5 ms prints as 25.0
    // us.
    std::printf("per skeleton %.1f us (update and draw), bare %.1f us\n", frameTimes.ours * 1000.0 / kSkeletons,
                frameTimes.bare * 1000.0 / kSkeletons);
    return 0;
}
