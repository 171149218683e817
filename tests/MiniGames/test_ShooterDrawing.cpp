// The two shooters draw their balls in place of the "render" element's own
// picture, through the real scene drawing into a 128 x 128 window (pixels
// read back under Xvfb).
#include "SceneObjects/SceneDrawingFixture.h"

#include "Core/HoNameTable.h"
#include "MiniGames/HoSceneBubbleShooter.h"
#include "MiniGames/HoSceneZuma.h"
#include "Script/HoCommandTable.h"
#include "Support/PictureFiles.h"

#include <string>

namespace {

class ShooterDrawing : public SceneDrawingTest {
protected:
    void SetUp() override
    {
        SceneDrawingTest::SetUp();
        registerMainCommandTable();  // the scripts below set the minigame's variables
        pictures::writeSolidPng("scenes/t/white.png", 4, 4, pictures::kWhite);
        pictures::writeSolidPng("scenes/t/red.png", 4, 4, pictures::kRed);
        pictures::writeSolidPng("scenes/t/blue.png", 4, 4, pictures::kBlue);
        engine.acquireTextureLists();
    }

    // Loads records into a scene of class Scene and ticks it until bound.
    template <typename Scene>
    Scene* start(const std::string& records, const std::string& script)
    {
        pictures::writeBytes("scenes/t/t.scene", records);
        auto* shooter = new Scene(nullptr);
        scene.reset(shooter);
        startGameplayScene(*scene, "t", "scenes/t");
        scene->loadResources();
        runScript(script);
        for (int i = 0; i < 5 && !shooter->bound; ++i)
            scene->tick();
        return shooter->bound ? shooter : nullptr;
    }

    static std::string element(const char* name, const char* image, int x, int y, int w, int h)
    {
        std::string text = std::string("O ") + name + "\n";
        if (image != nullptr)
            text += std::string("I ") + image + "\n";
        return text + "W " + std::to_string(w) + "\nH " + std::to_string(h) + "\nX 1\nK 0 " + std::to_string(x) +
               "\nY 1\nK 0 " + std::to_string(y) + "\n";
    }
    // The picture-less gun and places, the white render element over the
    // window, and red and blue templates off the window.
    static std::string common(const char* templateName)
    {
        return element("render", "white.png", 64, 64, 128, 128) + element("gun", nullptr, 64, 120, 8, 8) +
               element("place_00", nullptr, 64, 120, 8, 8) + element("place_01", nullptr, 80, 120, 8, 8) +
               element((std::string(templateName) + "_00").c_str(), "red.png", 900, 900, 16, 16) +
               element((std::string(templateName) + "_01").c_str(), "blue.png", 900, 900, 16, 16);
    }
};

TEST_F(ShooterDrawing, TheChainIsDrawnInPlaceOfTheRenderElement)
{
    HoSceneZuma* zuma = start<HoSceneZuma>(common("ball") + element("pt_00", nullptr, 10, 20, 4, 4) +
                                               element("pt_01", nullptr, 118, 20, 4, 4),
                                           "set #zuma_main_points $pt");
    ASSERT_NE(zuma, nullptr) << world.allMessages();
    const int red = 22, blue = 86;  // path samples one unit apart from x 10
    for (int i : {red, blue}) {
        auto* ball = new HoSceneZuma::Figure(zuma, zuma->ordinaryTemplate(i == red ? 0 : 1));
        ball->moveTo(i);
        zuma->chain.push_back(ball);
    }
    drawScene();
    EXPECT_TRUE(colourNear(pixel(32, 20), kRed));
    EXPECT_TRUE(colourNear(pixel(96, 20), kBlue));
    EXPECT_TRUE(colourNear(pixel(64, 20), kBlack));
    EXPECT_TRUE(colourNear(pixel(64, 90), kBlack)) << "the render element's own picture is not drawn";

    // Dying balls are not drawn while a bomb among them still animates.
    zuma->chain.front()->kind = HoSceneZuma::kBomb;
    std::swap(zuma->chain, zuma->dyingBalls);
    drawScene();
    EXPECT_TRUE(colourNear(pixel(32, 20), kRed));
    EXPECT_TRUE(colourNear(pixel(96, 20), kBlack));
    zuma->dyingBalls.front()->setAnimating(false);
    drawScene();
    EXPECT_TRUE(colourNear(pixel(96, 20), kBlue));
}

TEST_F(ShooterDrawing, TheBubblesAreDrawnInPlaceOfTheRenderElement)
{
    HoSceneBubbleShooter* bubbles = start<HoSceneBubbleShooter>(
        common("bubble") + element("table", nullptr, 64, 64, 128, 128), "set #_table e'table\nset #_combination 120\n"
                                                                         "set #e_start_with_random_rows 0");
    ASSERT_NE(bubbles, nullptr) << world.allMessages();
    ASSERT_EQ(bubbles->columns, 8);
    for (int column : {1, 6}) {
        HoSceneBubbleShooter::Field* cell = bubbles->grid[static_cast<size_t>(column)];
        const int colour = column == 1 ? 0 : 1;
        bubbles->stick(new HoSceneBubbleShooter::Figure(bubbles, bubbles->templateAt(colour), colour), cell);
    }
    drawScene();
    EXPECT_TRUE(colourNear(pixel(24, 8), kRed));
    EXPECT_TRUE(colourNear(pixel(104, 8), kBlue));
    EXPECT_TRUE(colourNear(pixel(64, 8), kBlack));
    EXPECT_TRUE(colourNear(pixel(64, 90), kBlack));
}

} // namespace
