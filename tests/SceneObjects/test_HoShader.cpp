// Pixel shaders: reading descriptions (keys, parameter lines with and
// without blanks, the appended sampler), parameters advancing with game
// time, refused descriptions and shaders, and an element drawn through a
// tint shader read back from the window (under Xvfb).
#include "RenderableDrawingTest.h"

#include "Core/HoAngleTables.h"
#include "Kit/Base/KRandom.h"
#include "Kit/Base/KSystem.h"
#include "Kit/KPixelShader.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoShader.h"

#include <gtest/gtest.h>

namespace {

// The uniforms tint and time carry the same names as the parameters of lamp.shader below. Blue is
// multiplied by time up to 1: at time 0 it is gone, at 0.5 halved, from 1 on complete.
const char* kTint = R"(#version 330 core
in vec2 vTexCoord;
in vec4 vColor;
uniform sampler2D uTexture;
uniform vec4 tint;
uniform float time;
out vec4 fragColor;
void main()
{
    fragColor = texture(uTexture, vTexCoord) * vColor * tint * vec4(1.0, 1.0, min(time, 1.0), 1.0);
}
)";

} // namespace

// The register number counts the parameters kept, not the lines read: the line of the unknown type
// colour is skipped, so rgba after it gets 2 and the sampler added at the end gets 5.
TEST(HoShader, ParameterLines)
{
    HoShader shader;
    ASSERT_TRUE(shader.parse("pshader_gl=a.glsl\r\n"
                             "param float2 offset =0.5,0.25\n"
                             "param float2 loose = 0.5, 0.25\n"
                             "param colour nothing =1\n"
                             "param float4 rgba =1,2\n"
                             "param time clock\n"
                             "param random dice =2\n"
                             "vshader_gl=v.glsl\n"));
    // The keys ending in _gl fill the second file name of each kind. The carriage return at the
    // end of the first line does not become part of the name.
    EXPECT_EQ(shader.fileNames.pixel[1], "a.glsl");
    EXPECT_EQ(shader.fileNames.vertex[1], "v.glsl");
    struct Expected {
        const char* name;
        int registerIndex;
        float values[4];
    } expected[] = {
        {"offset", 0, {0.5f, 0.25f, 0, 0}},
        {"loose", 1, {0, 0, 0, 0}},  // a leading blank reads 0
        {"rgba", 2, {1, 2, -1, -1}},  // missing values read -1
        {"clock", 3, {0, 0, 0, 0}},
        {"dice", 4, {2, -1, 0, 0}},
        {"texture", 5, {0, 0, 0, 0}},  // the sampler, appended
    };
    ASSERT_EQ(shader.params.count, 6);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(shader.params[i]->name, expected[i].name);
        EXPECT_EQ(shader.params[i]->registerIndex, expected[i].registerIndex);
        for (int v = 0; v < 4; ++v)
            EXPECT_EQ(shader.params[i]->value[v], expected[i].values[v]);
    }
    EXPECT_NE(dynamic_cast<HoShaderParamGLTexture*>(shader.params[5]), nullptr);
}

TEST(HoShader, TimeAndRandomParameters)
{
    HoShader shader;
    shader.parse("pshader_gl=a.glsl\nparam time t =2\nparam time plain\nparam random r =2\n");
    // Fifty updates of 0.01 make half a second: speed 2 reaches 1.0 and the default speed 0.5. The
    // tolerance allows for the rounding of fifty sums.
    for (int tick = 0; tick < 50; ++tick)
        shader.update(0.01f);
    EXPECT_NEAR(shader.params[0]->value[0], 1.0f, 1e-4f) << "2 x 0.01 a tick";
    EXPECT_NEAR(shader.params[1]->value[0], 0.5f, 1e-4f) << "speed 1 without a value";

    // A fixed seed makes the 200 draws the same in each run. The range from 2 down to -1 is 3
    // wide, so a spread above 2 shows that values does not repeat one number.
    KRandom::mersenneSeed(7);
    float lowest = 9.0f, highest = -9.0f;
    for (int i = 0; i < 200; ++i) {
        float out[4];
        shader.params[2]->values(out);
        lowest = std::min(lowest, out[0]);
        highest = std::max(highest, out[0]);
    }
    EXPECT_LE(highest, 2.0f);
    EXPECT_GT(lowest, -1.0f);
    EXPECT_GT(highest - lowest, 2.0f) << "drawn afresh between 2 and -1";
}

// Three ways to fail with one message: a description without a pshader_gl line, one with a blank
// between key and equals sign, and a file that is not there. The log is cleared for each path, so
// an earlier refusal cannot satisfy the check.
TEST(HoShader, DescriptionsWithoutTheGlslShaderAreRefused)
{
    pictures::ScratchDataFolder folder;
    pictures::writeBytes("data/shaders/old.shader", "pshader=old.fx\nparam float f =1\n");
    pictures::writeBytes("data/shaders/spaced.shader", "pshader_gl = a.glsl\n");
    for (const char* path : {"data/shaders/old.shader", "data/shaders/spaced.shader", "data/shaders/missing.shader"}) {
        SCOPED_TRACE(path);
        KSystem::clearLog();
        HoShader shader;
        EXPECT_FALSE(shader.load(path, nullptr));
        EXPECT_NE(KSystem::logText().find("Cannot parse shader\n"), std::string::npos);
        EXPECT_NE(KSystem::logText().find(path), std::string::npos);
    }
}

class ShaderDrawing : public RenderableDrawingTest {
protected:
    void SetUp() override
    {
        RenderableDrawingTest::SetUp();
        buildSinCosTables();
        pictures::writeSolidPng("pics/white.png", 4, 4, pictures::kWhite);
        pictures::writeBytes("data/shaders/tint.glsl", kTint);
        // The tint 0,1,1,1 takes red out of the white picture. Time runs at speed 50, which comes
        // to 0.5 for each call of advanceAnimation on an active element.
        pictures::writeBytes("data/shaders/lamp.shader",
                             "pshader_gl=data/shaders/tint.glsl\nparam float4 tint =0,1,1,1\nparam time time =50\n");
        engine.acquireTextureLists();
        image.setImage("pics/white.png");
        image.acquireTextures();
        element.renderable = &image;
        element.visible = true;
        element.a.setNumber(1.0f);
        element.alpha.setNumber(1.0f);
        element.x.setNumber(64.0f);
        element.y.setNumber(64.0f);
        element.sx.setNumber(1.0f);
        element.sy.setNumber(1.0f);
        element.width = 32.0f;
        element.height = 32.0f;
        // Worked out from the values set above, so it comes last. The picture covers 48 to 80 in
        // both directions around (64, 64), which leaves pixel 40 outside.
        element.updateTransform();
    }

    HoSceneImage image;
};

TEST_F(ShaderDrawing, AnElementDrawnThroughATintShader)
{
    auto* shader = new HoShader();
    ASSERT_TRUE(shader->load("data/shaders/lamp.shader", &element)) << KSystem::logText();
    element.setShader(shader);
    element.draw(1.0f, false, true);
    // Drawing is gathered in a batch, so pixels are read only after a flush.
    HoTextureBatch::flush();
    EXPECT_TRUE(colourNear(pixel(64, 64), Rgba{0, 255, 0, 255})) << "time 0 takes the blue out";
    EXPECT_TRUE(colourNear(pixel(40, 64), kBlack)) << "nothing outside the element";

    // The shader's time runs only while the element is active.
    element.active.setNumber(0.0f);
    element.advanceAnimation();
    element.advanceAnimation();
    element.draw(1.0f, false, true);
    HoTextureBatch::flush();
    EXPECT_TRUE(colourNear(pixel(64, 64), Rgba{0, 255, 0, 255})) << "an inactive element's shader stands still";

    element.active.setNumber(1.0f);
    // Two steps bring time from 0 to 1.0, so min(time, 1.0) is 1 and blue returns in full: white
    // without red is cyan.
    element.advanceAnimation();  // time grows by 0.5
    element.advanceAnimation();
    element.draw(1.0f, false, true);
    HoTextureBatch::flush();
    EXPECT_TRUE(colourNear(pixel(64, 64), Rgba{0, 255, 255, 255}));

    // Once unbound the kit draws plainly again.
    element.setShader(nullptr);
    element.draw(1.0f, false, true);
    HoTextureBatch::flush();
    EXPECT_TRUE(colourNear(pixel(64, 64), kWhite));
}

TEST_F(ShaderDrawing, CompileErrorsCarryTheDriversMessage)
{
    // The description is well formed; the failure comes from the GLSL, which uses two undeclared
    // names. Compiling needs the drawing fixture's GL context, though nothing is drawn.
    pictures::writeBytes("data/shaders/broken.glsl", "#version 330 core\nvoid main() { fragColor = nothing; }\n");
    pictures::writeBytes("data/shaders/broken.shader", "pshader_gl=data/shaders/broken.glsl\n");
    KSystem::clearLog();
    HoShader shader;
    EXPECT_FALSE(shader.load("data/shaders/broken.shader", &element));
    EXPECT_NE(KSystem::logText().find("fragment shader: "), std::string::npos) << KSystem::logText();
}

TEST_F(ShaderDrawing, ADrawCallbacksDrawingGoesThroughTheShaderToo)
{
    auto* shader = new HoShader();
    ASSERT_TRUE(shader->load("data/shaders/lamp.shader", &element)) << KSystem::logText();
    element.setShader(shader);
    // The callback calls drawFrame from within draw, while the shader is in use. Time is still 0
    // here, so green alone is left of the white.
    element.drawCallback = [](ESceneElement* self, HoScene*) { self->drawFrame(1.0f); };
    element.draw(1.0f, false, true);
    HoTextureBatch::flush();
    EXPECT_TRUE(colourNear(pixel(64, 64), Rgba{0, 255, 0, 255})) << "tinted like the element's own picture";
    element.drawCallback = nullptr;
    element.setShader(nullptr);
}
