// The peer the drawing benchmarks measure against: a bare frame that clears
// and draws textured quads with raw OpenGL calls (one program, one vertex
// buffer, one index buffer), with the test pictures and timing helpers they
// share. Needs a current OpenGL 3.3 context of kBareFrameWidth x
// kBareFrameHeight pixels.
#pragma once

#include "Kit/KBatch.h"
#include "Kit/KWindow.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

namespace bench {

// The vertex shader maps this screen to clip space.
constexpr int kBareFrameWidth = 1024;
constexpr int kBareFrameHeight = 768;

// A window of the bare frame's size, or null (said on stderr) without a display.
inline std::unique_ptr<KWindow> openWindow(const char* title)
{
    auto window = KWindow::create(title, kBareFrameWidth, kBareFrameHeight, false);
    if (!window)
        std::fprintf(stderr, "no OpenGL 3.3 window (run under a display or xvfb-run)\n");
    return window;
}

// A 64x64 RGBA picture, told apart from the others by its colour.
inline std::vector<uint8_t> picturePixels(int index)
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

inline double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Median frame times of our path and of the bare frame over the same run.
struct FrameTimes {
    double ours = 0;
    double bare = 0;
};

// Warms both paths up, then times them in turn frame by frame, so that both
// see the same load of the machine.
template <class OursFrame, class BareFrame>
FrameTimes timeFrames(int frames, OursFrame&& oursFrame, BareFrame&& bareFrame)
{
    for (int i = 0; i < 5; ++i) {
        oursFrame();
        bareFrame();
    }
    std::vector<double> oursTimes, bareTimes;
    for (int i = 0; i < frames; ++i) {
        auto start = std::chrono::steady_clock::now();
        oursFrame();
        oursTimes.push_back(millisecondsSince(start));
        start = std::chrono::steady_clock::now();
        bareFrame();
        bareTimes.push_back(millisecondsSince(start));
    }
    return {median(oursTimes), median(bareTimes)};
}

inline void printFrameTimes(const FrameTimes& times, int frames)
{
    std::printf("frame %.2f ms, bare GL frame %.2f ms, ratio %.3f (median of %d)\n", times.ours, times.bare,
                times.ours / times.bare, frames);
}

// Adds one white quad (four vertices of position, texture point and colour).
inline void appendQuad(std::vector<float>& vertexData, float left, float top, float right, float bottom)
{
    const float corners[4][4] = {{left, top, 0, 0}, {right, top, 1, 0}, {right, bottom, 1, 1}, {left, bottom, 0, 1}};
    for (auto& corner : corners)
        vertexData.insert(vertexData.end(), {corner[0], corner[1], corner[2], corner[3], 1, 1, 1, 1});
}

class BareGLFrame {
public:
    // Uploads picturePixels(0 .. pictures - 1) with the given filter.
    BareGLFrame(int pictures, GLint filter)
        : textures_(size_t(pictures))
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
        for (int i = 0; i < pictures; ++i) {
            std::vector<uint8_t> pixels = picturePixels(i);
            glGenTextures(1, &textures_[size_t(i)]);
            glBindTexture(GL_TEXTURE_2D, textures_[size_t(i)]);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        }
    }

    // One frame: clears the screen (and the stencil, where the peer uses one),
    // sets the state, lets drawRuns(vertexData) issue its runs through
    // bindPicture, appendQuad and drawQuads, and waits for the GPU.
    template <class DrawRuns>
    void frame(bool clearStencil, DrawRuns&& drawRuns)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDisable(GL_SCISSOR_TEST);
        if (clearStencil)
            glDisable(GL_STENCIL_TEST);
        glViewport(0, 0, kBareFrameWidth, kBareFrameHeight);
        glClearColor(0, 0, 0, 1);
        glClear(clearStencil ? GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : GL_COLOR_BUFFER_BIT);
        glUseProgram(program_);
        glBindVertexArray(vao_);
        glBindBuffer(GL_ARRAY_BUFFER, vertices_);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        std::vector<float> vertexData;
        vertexData.reserve(size_t(KBatch::kMaxQuads) * 32);
        drawRuns(vertexData);
        glFinish();
    }

    void bindPicture(int index) const { glBindTexture(GL_TEXTURE_2D, textures_[size_t(index)]); }

    // Draws the appended quads (at most KBatch::kMaxQuads) in one call and
    // empties vertexData for the next run.
    void drawQuads(std::vector<float>& vertexData)
    {
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertexData.size() * 4), vertexData.data(), GL_STREAM_DRAW);
        glDrawElements(GL_TRIANGLES, GLsizei(vertexData.size() / 32) * 6, GL_UNSIGNED_SHORT, nullptr);
        ++drawCalls;
        vertexData.clear();
    }

    int drawCalls = 0;

private:
    GLuint program_ = 0, vao_ = 0, vertices_ = 0, indices_ = 0;
    std::vector<GLuint> textures_;
};

} // namespace bench
