// Particles drawn for real: emitters' quads read back from the framebuffer
// (run under xvfb-run). The pictures are found the way the game finds them:
// through an engine's resource cache and its atlas rule.
#include "Kit/KDrawingFixture.h"

#include "Core/HoAngleTables.h"
#include "Core/HoNameTable.h"
#include "Core/HoParticleSystem.h"
#include "Game/Strova.h"
#include "Kit/Base/KRandom.h"
#include "SceneObjects/HoParticle.h"
#include "SceneObjects/HoParticlePicture.h"
#include "SceneObjects/HoParticleSystemInstance.h"
#include "Support/ArchiveFixtures.h"
#include "Support/PictureFiles.h"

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
        installParticlePictures();
        // A white 4 x 4 particle picture.
        pictures::writeSolidPng("data/particles/dot.png", 4, 4, pictures::kWhite);
    }

    // The engine whose cache and atlases the pictures come from, over the
    // files written so far.
    void startEngine()
    {
        engine = std::make_unique<Strova>(nullptr);
        engine->readTextureSettings();
        engine->acquireTextureLists();
        engine->loadAtlases();
    }

    // A definition with the given picture line, its textures held.
    std::unique_ptr<HoParticleSystem> define(const std::string& text, const std::string& picture = "I dot.png\n")
    {
        if (!engine)
            startEngine();
        auto definition = std::make_unique<HoParticleSystem>();
        definition->reset();
        definition->parse((picture + text).c_str(), nullptr, "test");
        definition->acquireTextures();
        return definition;
    }

    // Where a particle is drawn (no sway, no acceleration).
    static void drawnAt(const HoParticleSystemInstance& emitter, const HoParticle* particle, int& x, int& y)
    {
        x = int(particle->birthX + particle->velocityX * float(particle->age) + emitter.offsetX);
        y = int(particle->birthY + particle->velocityY * float(particle->age) + emitter.offsetY);
    }

    fixtures::DataFolder folder;
    HoNameTable names;
    HoNameTableScope scope{&names};
    std::unique_ptr<Strova> engine;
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

TEST_F(HoParticleDrawing, APictureKeptOnlyInAnAtlasShows)
{
    // The picture has no file of its own: it is the red middle of a blue
    // atlas page.
    pictures::writePng("data/atlas/sheet_01.png", 16, 16, [](int x, int y) {
        return x >= 4 && x < 8 && y >= 4 && y < 8 ? pictures::kRed : pictures::kBlue;
    });
    pictures::writeBytes("data/atlas/atlas_map.cfg", "sheet\n");
    pictures::writeBytes("data/atlas/sheet.map", "pages=1\nformat=png\ndata/particles/spark.png=4,4,4,4,1\n");
    auto definition = define("X 20\nY 20\nS 0.1\nT 0.1\nE 100\nL 1\nF 0 0\n", "I spark.png\n");
    HoParticleSystemInstance emitter(definition.get());
    emitter.start(nullptr, false, nullptr, nullptr, 64, 64, 0);
    emitter.update(2);
    ASSERT_EQ(emitter.particles.count, 1);
    emitter.render(1.0f, false);
    EXPECT_TRUE(colourNear(pixel(64, 64), kRed)) << "the region, not the whole page";
    EXPECT_TRUE(colourNear(pixel(60, 60), kRed));
    EXPECT_TRUE(colourNear(pixel(71, 64), kBlack));
    definition->releaseTextures();
}

TEST_F(HoParticleDrawing, AnAnimatedPictureShowsEachParticleTheFrameOfItsAge)
{
    // Two frames of half a second each; particles move right one unit a
    // tick, a new one every half second. The definition lies in a
    // sub-folder, yet its frame paths start at the particle folder: the
    // blue pictures beside it are never drawn.
    pictures::writeSolidPng("data/particles/red.png", 4, 4, pictures::kRed);
    pictures::writeSolidPng("data/particles/green.png", 4, 4, pictures::kGreen);
    pictures::writeSolidPng("data/particles/fx/red.png", 4, 4, pictures::kBlue);
    pictures::writeSolidPng("data/particles/fx/green.png", 4, 4, pictures::kBlue);
    pictures::writeBytes("data/particles/fx/glow.anim", "Duration=1\nred.png\ngreen.png\n");
    auto definition = define("X 8\nY 8\nS 0.1\nT 0.1\nD 0\nV 100\nE 2\nL 2\nF 0 0\n", "I fx/glow.anim\n");
    HoParticleSystemInstance emitter(definition.get());
    emitter.start(nullptr, false, nullptr, nullptr, 10, 64, 0);
    for (int i = 0; i < 62; ++i)
        emitter.update(2);
    ASSERT_EQ(emitter.particles.count, 2);
    emitter.render(1.0f, false);
    for (const HoParticle* particle : emitter.particles) {
        int x = 0, y = 0;
        drawnAt(emitter, particle, x, y);
        const Rgba expected = particle->age % 100 < 50 ? kRed : kGreen;
        EXPECT_TRUE(colourNear(pixel(x, y), expected)) << "age " << particle->age << " at " << x;
    }
    definition->releaseTextures();
}

} // namespace
