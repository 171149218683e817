// A frame of many quads over a few pictures, drawn through KBatch, against a
// bare frame that clears and draws the same quads with raw OpenGL calls.
//
// Reports the draw calls against the lower bound ceil(quads / 1024) +
// picture changes (the ratio must be exactly 1), and the median frame time of
// each path over the same run. Run under a display, e.g.
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench_KBatch
#include "Kit/KBatch.h"
#include "Kit/KGraphic.h"
#include "Kit/KWindow.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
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

std::vector<uint8_t> picturePixels(int index)
{
    std::vector<uint8_t> pixels(64 * 64 * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = uint8_t(index * 60);
        pixels[i + 1] = uint8_t(255 - index * 50);
        pixels[i + 2] = uint8_t((i / 4) % 256);
        pixels[i + 3] = 200;
    }
    return pixels;
}

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The bare path: one program, one vertex buffer, one index buffer, raw calls.
class BareRenderer {
public:
    BareRenderer()
    {
        const char* vertexSource = "#version 330 core\n"
                                   "layout(location = 0) in vec2 p; layout(location = 1) in vec2 t;"
                                   "layout(location = 2) in vec4 c; out vec2 vt; out vec4 vc;"
                                   "void main() { gl_Position = vec4(p.x / 512.0 - 1.0, 1.0 - p.y / 384.0, 0, 1);"
                                   " vt = t; vc = c; }";
        const char* fragmentSource = "#version 330 core\n"
                                     "in vec2 vt; in vec4 vc; uniform sampler2D s; out vec4 o;"
                                     "void main() { o = vc * texture(s, vt); }";
        program_ = glCreateProgram();
        for (auto [kind, source] : {std::pair {GL_VERTEX_SHADER, vertexSource}, {GL_FRAGMENT_SHADER, fragmentSource}}) {
            GLuint shader = glCreateShader(kind);
            glShaderSource(shader, 1, &source, nullptr);
            glCompileShader(shader);
            glAttachShader(program_, shader);
            glDeleteShader(shader);
        }
        glLinkProgram(program_);
        glGenVertexArrays(1, &vao_);
        glBindVertexArray(vao_);
        glGenBuffers(1, &vertices_);
        glBindBuffer(GL_ARRAY_BUFFER, vertices_);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 32, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(8));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(16));
        std::vector<uint16_t> indices;
        for (int q = 0; q < KBatch::kMaxQuads; ++q)
            for (int k : {0, 1, 2, 0, 2, 3})
                indices.push_back(uint16_t(q * 4 + k));
        glGenBuffers(1, &indices_);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
        for (int i = 0; i < kPictures; ++i) {
            std::vector<uint8_t> pixels = picturePixels(i);
            glGenTextures(1, &textures_[i]);
            glBindTexture(GL_TEXTURE_2D, textures_[i]);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        }
    }

    void frame(const std::vector<Quad>& quads)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDisable(GL_SCISSOR_TEST);
        glViewport(0, 0, kScreenWidth, kScreenHeight);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glUseProgram(program_);
        glBindVertexArray(vao_);
        glBindBuffer(GL_ARRAY_BUFFER, vertices_);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        std::vector<float> data;
        data.reserve(size_t(KBatch::kMaxQuads) * 32);
        for (int run = 0; run < kRuns; ++run) {
            glBindTexture(GL_TEXTURE_2D, textures_[run % kPictures]);
            for (int first = 0; first < kQuadsPerRun; first += KBatch::kMaxQuads) {
                int count = std::min(KBatch::kMaxQuads, kQuadsPerRun - first);
                data.clear();
                for (int i = 0; i < count; ++i) {
                    const Quad& q = quads[size_t(run) * kQuadsPerRun + first + i];
                    float corners[4][4] = {{q.x, q.y, 0, 0},
                                           {q.x + q.size, q.y, 1, 0},
                                           {q.x + q.size, q.y + q.size, 1, 1},
                                           {q.x, q.y + q.size, 0, 1}};
                    for (auto& corner : corners)
                        data.insert(data.end(), {corner[0], corner[1], corner[2], corner[3], 1, 1, 1, 1});
                }
                glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * 4), data.data(), GL_STREAM_DRAW);
                glDrawElements(GL_TRIANGLES, count * 6, GL_UNSIGNED_SHORT, nullptr);
            }
        }
        glFinish();
    }

private:
    GLuint program_ = 0, vao_ = 0, vertices_ = 0, indices_ = 0;
    GLuint textures_[kPictures] = {};
};

} // namespace

int main()
{
    auto window = KWindow::create("Strova batch benchmark", kScreenWidth, kScreenHeight, false);
    if (!window) {
        std::fprintf(stderr, "no OpenGL 3.3 window (run under a display or xvfb-run)\n");
        return 1;
    }
    std::vector<Quad> quads = makeQuads();
    KGraphic pictures[kPictures];
    for (int i = 0; i < kPictures; ++i) {
        std::vector<uint8_t> pixels = picturePixels(i);
        pictures[i].makePictureFromPixels(pixels.data(), 64, 64, false, true);
    }
    KBatch batch;
    BareRenderer bare;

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

    for (int i = 0; i < 5; ++i) {
        kitFrame();
        bare.frame(quads);
    }
    std::vector<double> kitTimes, bareTimes;
    for (int i = 0; i < kFrames; ++i) {
        auto start = std::chrono::steady_clock::now();
        kitFrame();
        kitTimes.push_back(millisecondsSince(start));
        start = std::chrono::steady_clock::now();
        bare.frame(quads);
        bareTimes.push_back(millisecondsSince(start));
    }
    double kitMs = median(kitTimes), bareMs = median(bareTimes);

    std::printf("quads %d over %d pictures, %d picture changes\n", quadCount, kPictures, pictureChanges);
    std::printf("draw calls %d, lower bound ceil(%d / %d) + %d = %d, ratio %.3f\n", drawCalls, quadCount,
                KBatch::kMaxQuads, pictureChanges, lowerBound, double(drawCalls) / lowerBound);
    std::printf("frame %.2f ms, bare GL frame %.2f ms, ratio %.3f (median of %d)\n", kitMs, bareMs, kitMs / bareMs,
                kFrames);
    return drawCalls == lowerBound ? 0 : 2;
}
