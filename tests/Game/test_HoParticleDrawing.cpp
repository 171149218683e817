// Particles drawn for real: emitters' quads read back from the framebuffer
// (run under xvfb-run).
#include "Kit/KDrawingFixture.h"

#include "Core/HoAngleTables.h"
#include "Core/HoNameTable.h"
#include "Core/HoParticleSystem.h"
#include "Kit/Base/KImageHandler.h"
#include "Kit/Base/KRandom.h"
#include "SceneObjects/HoParticleSystemInstance.h"
#include "Support/ArchiveFixtures.h"

#include <memory>
#include <string>

namespace {

class HoParticleDrawing : public KDrawingTest {
protected:
    void SetUp() override
    {
        KDrawingTest::SetUp();
        buildSinCosTables();
        KRandom::mersenneSeed(1);
        // A white 4 x 4 particle picture.
        KImageRecord white;
        white.width = white.height = 4;
        white.hasAlpha = true;
        white.pixels.assign(4 * 4 * 4, 255);
        std::vector<uint8_t> png;
        std::string error;
        ASSERT_TRUE(KImageHandler::encodePng(white, png, error)) << error;
        fixtures::writeFile(folder / "data/particles/dot.png", std::string(png.begin(), png.end()));
    }

    // A definition with the dot picture, its textures held.
    std::unique_ptr<HoParticleSystem> define(const std::string& text)
    {
        auto definition = std::make_unique<HoParticleSystem>();
        definition->reset();
        definition->parse(("I dot.png\n" + text).c_str(), nullptr, "test");
        definition->acquireTextures();
        return definition;
    }

    HoNameTable names;
    HoNameTableScope scope{&names};
    fixtures::DataFolder folder;
};

TEST_F(HoParticleDrawing, AParticleIsAQuadOfHalfItsSizeInItsColour)
{
    // One red particle 20 x 20 (drawn 10 x 10) at the emitter's offset.
    auto definition = define("X 20\nY 20\nS 0.1\nT 0.1\nE 100\nL 1\nF 0 0\nR 255\nG 0\nB 0\n");
    HoParticleSystemInstance emitter(definition.get());
    emitter.start(nullptr, false, nullptr, nullptr, 64, 64, 0);
    emitter.update(2);
    ASSERT_EQ(emitter.particles.count, 1);
    emitter.render(1.0f, false);
    EXPECT_TRUE(colourNear(pixel(64, 64), kRed));
    EXPECT_TRUE(colourNear(pixel(60, 60), kRed));
    EXPECT_TRUE(colourNear(pixel(71, 64), kBlack)) << "the quad is half the X size";
    EXPECT_TRUE(colourNear(pixel(64, 71), kBlack));

    // An explicit colour takes the definition's place, with its own alpha.
    emitter.hasExplicitColour = true;
    emitter.explicitColour[0] = 0;
    emitter.explicitColour[1] = 1;
    emitter.explicitColour[2] = 0;
    emitter.explicitColour[3] = 1;
    emitter.render(0.0f, false);
    EXPECT_TRUE(colourNear(pixel(64, 64), kGreen));
    definition->releaseTextures();
}

TEST_F(HoParticleDrawing, MotionFadeAndSubEmittersShowOnScreen)
{
    // Moving right one unit a tick from x 20; alpha falls from 1 to 0 over
    // the life, so at half the life the colour is half bright.
    auto definition = define("X 8\nY 8\nS 0.1\nT 0.1\nD 0\nV 100\nE 100\nL 0.4\nF 0 0\nA 255 0\nZ 1\n");
    auto sub = define("X 6\nY 6\nS 0.1\nT 0.1\nE 100\nL 1\nF 0 0\nG 0\nB 0\n");
    definition->subSystems.add(sub.get());
    HoParticleSystemInstance emitter(definition.get());
    emitter.start(nullptr, false, nullptr, nullptr, 20, 30, 0);
    for (int i = 0; i < 20; ++i)
        emitter.update(2);
    emitter.render(1.0f, false);
    Rgba moved = pixel(40, 30);
    EXPECT_NEAR(moved.r, 128, 8) << moved;
    EXPECT_NEAR(moved.g, 128, 8) << moved;
    EXPECT_TRUE(colourNear(pixel(20, 30), kRed)) << "the sub-emitter's red particle at the emitter";
    EXPECT_TRUE(colourNear(pixel(40, 40), kBlack));
    definition->releaseTextures();
    sub->releaseTextures();
}

} // namespace
