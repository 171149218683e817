// A scene of many elements over a few pictures, drawn through the scene
// drawing, against a bare frame that clears and draws the same quads with raw
// OpenGL calls (one draw call per run of one picture).
//
// Reports the median frame time of each path over the same run, and the
// scene's draw calls against their lower bound: ceil(run / 1024) for each run
// of one picture in depth order. Every element ends the batch after its frame (so
// that masks, crops and shaders of the next element start clean), which puts
// the scene at one call per element. Run under a display, e.g.
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/strova_bench_scene_draw
#include "Core/HoAngleTables.h"
#include "Core/HoNameTable.h"
#include "Core/HoScreenMetrics.h"
#include "Core/HoTextureBatch.h"
#include "Game/Strova.h"
#include "Kit/Base/KImageHandler.h"
#include "Kit/KBatch.h"
#include "Kit/KGraphic.h"
#include "Kit/KWindow.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneDraw.h"
#include "SceneObjects/HoSceneEntities.h"
#include "Script/EValueEntities.h"
#include "Script/HoScriptContextSeam.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
constexpr int kPictures = 4;
constexpr int kElements = 1200;
constexpr int kFrames = 40;

struct Quad {
    float x, y, size;
    int picture;
};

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

// Elements in layers: the first quarter (farthest) of one picture, the next
// of another, and so on, each element at its own depth.
std::vector<Quad> makeQuads()
{
    std::vector<Quad> quads;
    uint32_t state = 12345;
    auto next = [&] { return (state = state * 1664525u + 1013904223u) >> 8; };
    for (int i = 0; i < kElements; ++i)
        quads.push_back({float(next() % kScreenWidth), float(next() % kScreenHeight), float(4 + next() % 12),
                         i * kPictures / kElements});
    return quads;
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
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        }
    }

    // Draws the quads in order, one call per run of one picture.
    void frame(const std::vector<Quad>& quads)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_STENCIL_TEST);
        glViewport(0, 0, kScreenWidth, kScreenHeight);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glUseProgram(program_);
        glBindVertexArray(vao_);
        glBindBuffer(GL_ARRAY_BUFFER, vertices_);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        std::vector<float> data;
        data.reserve(size_t(KBatch::kMaxQuads) * 32);
        size_t first = 0;
        while (first < quads.size()) {
            size_t end = first;
            while (end < quads.size() && quads[end].picture == quads[first].picture &&
                   end - first < size_t(KBatch::kMaxQuads))
                ++end;
            glBindTexture(GL_TEXTURE_2D, textures_[quads[first].picture]);
            data.clear();
            for (size_t i = first; i < end; ++i) {
                const Quad& q = quads[i];
                const float h = q.size / 2;
                float corners[4][4] = {{q.x - h, q.y - h, 0, 0}, {q.x + h, q.y - h, 1, 0}, {q.x + h, q.y + h, 1, 1},
                                       {q.x - h, q.y + h, 0, 1}};
                for (auto& corner : corners)
                    data.insert(data.end(), {corner[0], corner[1], corner[2], corner[3], 1, 1, 1, 1});
            }
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * 4), data.data(), GL_STREAM_DRAW);
            glDrawElements(GL_TRIANGLES, GLsizei(end - first) * 6, GL_UNSIGNED_SHORT, nullptr);
            ++drawCalls;
            first = end;
        }
        glFinish();
    }

    int drawCalls = 0;

private:
    GLuint program_ = 0, vao_ = 0, vertices_ = 0, indices_ = 0;
    GLuint textures_[kPictures] = {};
};

bool writePicture(const std::string& path, int index)
{
    KImageRecord record;
    record.width = 64;
    record.height = 64;
    record.hasAlpha = true;
    record.pixels = picturePixels(index);
    std::vector<uint8_t> png;
    std::string error;
    if (!KImageHandler::encodePng(record, png, error))
        return false;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    return true;
}

} // namespace

int main()
{
    auto window = KWindow::create("Strova scene drawing benchmark", kScreenWidth, kScreenHeight, false);
    if (!window) {
        std::fprintf(stderr, "no OpenGL 3.3 window (run under a display or xvfb-run)\n");
        return 1;
    }
    screenMetrics() = HoScreenMetrics{float(kScreenWidth), float(kScreenHeight), kScreenWidth / 2.0f,
                                      kScreenHeight / 2.0f, float(kScreenWidth), 0, 0};
    HoNameTable names;
    HoNameTableScope nameScope(&names);
    names.registerBuiltinNames();
    buildSinCosTables();
    HoScriptContextSeam seam;
    HoScriptContextSeamScope seamScope(&seam);
    HoSceneEntities entities;
    EValueEntitiesScope entitiesScope(&entities);

    // The scene's folder and pictures in a scratch working folder.
    const std::filesystem::path previous = std::filesystem::current_path();
    const std::filesystem::path scratch = std::filesystem::temp_directory_path() / "strova-bench-scene-draw";
    std::filesystem::create_directories(scratch / "scenes/many");
    std::filesystem::current_path(scratch);
    std::vector<Quad> quads = makeQuads();
    std::ostringstream sceneText;
    for (int i = 0; i < kPictures; ++i) {
        if (!writePicture("scenes/many/p" + std::to_string(i) + ".png", i))
            return 1;
    }
    for (int i = 0; i < kElements; ++i) {
        const Quad& q = quads[size_t(i)];
        sceneText << "O e" << i << ".png:p" << q.picture << ".png\nI p" << q.picture << ".png\nW " << q.size
                  << "\nH " << q.size << "\nX 1\nK 0 " << q.x << "\nY 1\nK 0 " << q.y << "\nZ 1\nK 0 "
                  << (kElements - i) << "\n";
    }
    std::ofstream("scenes/many/many.scene") << sceneText.str();

    int drawCalls = 0;
    double sceneMs = 0, bareMs = 0;
    int bareCalls = 0;
    {
        Strova engine(nullptr);
        KBatch batch;
        HoTextureBatchScope batchScope(&batch);
        HoSceneWindowScope windowScope(window.get());
        HoScene scene(nullptr);
        scene.setNames("many", nullptr);
        scene.folder = internName("scenes/many");
        scene.isGameplay = true;
        scene.loadLayout();
        scene.setup();
        scene.tick();
        scene.loadResources();
        BareRenderer bare;

        auto sceneFrame = [&] {
            window->setWorldView(0, 0, 0, 1, true);
            scene.render(1.0f);
            HoTextureBatch::flush();
            glFinish();
        };
        KGraphic::resetDrawCallCount();
        sceneFrame();
        drawCalls = KGraphic::drawCallCount();
        for (int i = 0; i < 5; ++i) {
            sceneFrame();
            bare.frame(quads);
        }
        std::vector<double> sceneTimes, bareTimes;
        for (int i = 0; i < kFrames; ++i) {
            auto start = std::chrono::steady_clock::now();
            sceneFrame();
            sceneTimes.push_back(millisecondsSince(start));
            bare.drawCalls = 0;
            start = std::chrono::steady_clock::now();
            bare.frame(quads);
            bareTimes.push_back(millisecondsSince(start));
        }
        bareCalls = bare.drawCalls;
        sceneMs = median(sceneTimes);
        bareMs = median(bareTimes);
        scene.unloadResources();
    }
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(scratch);

    // Each run of one picture in depth order needs ceil(run / 1024) calls.
    int pictureChanges = 0, lowerBound = 0;
    for (size_t first = 0, end = 0; first < quads.size(); first = end) {
        for (end = first; end < quads.size() && quads[end].picture == quads[first].picture; ++end) {
        }
        lowerBound += int((end - first + KBatch::kMaxQuads - 1) / KBatch::kMaxQuads);
        pictureChanges += first > 0 ? 1 : 0;
    }
    std::printf("elements %d over %d pictures, %d picture changes in depth order\n", kElements, kPictures,
                pictureChanges);
    std::printf("draw calls %d (bare frame %d), lower bound (ceil(run / %d) per picture run) %d, ratio %.3f\n",
                drawCalls, bareCalls, KBatch::kMaxQuads, lowerBound, double(drawCalls) / lowerBound);
    std::printf("frame %.2f ms, bare GL frame %.2f ms, ratio %.3f (median of %d)\n", sceneMs, bareMs,
                sceneMs / bareMs, kFrames);
    return 0;
}
