// A script's show, hide, move and colour reach the drawn scene: pixels read
// back from a 128 x 128 window under Xvfb.
#include "Core/HoScreenMetrics.h"
#include "Core/HoTextureBatch.h"
#include "Game/Strova.h"
#include "Kit/KBatch.h"
#include "Kit/KDrawingFixture.h"
#include "SceneObjects/HoSceneDraw.h"
#include "SceneWorld.h"
#include "Script/HoCommandTable.h"
#include "Script/HoScriptContext.h"
#include "Support/PictureFiles.h"

#include <sstream>
#include <string>

namespace {

// A picture of w x h centred on (x, y).
std::string elementText(const std::string& name, const std::string& image, float x, float y)
{
    std::ostringstream text;
    text << "O " << name << ":" << image << "\nI " << image << "\nW 20\nH 20\nX 1\nK 0 " << x << "\nY 1\nK 0 " << y
         << "\n";
    return text.str();
}

class ElementCommandDrawing : public KDrawingTest {
protected:
    void SetUp() override
    {
        KDrawingTest::SetUp();
        registerMainCommandTable();
        screenMetrics() = HoScreenMetrics{128, 128, 64, 64, 128, 0, 0};
        pictures::writeSolidPng("scenes/t/red.png", 4, 4, pictures::kRed);
        pictures::writeSolidPng("scenes/t/white.png", 4, 4, pictures::kWhite);
        pictures::writeSolidPng("scenes/t/green.png", 4, 4, pictures::kGreen);
        engine.acquireTextureLists();
    }

    void TearDown() override
    {
        if (scene)
            scene->unloadResources();
        scene.reset();
        screenMetrics() = HoScreenMetrics();
        KDrawingTest::TearDown();
    }

    void load(const std::string& records)
    {
        pictures::writeBytes("scenes/t/t.scene", records);
        scene = std::make_unique<HoScene>(nullptr);
        scene->setNames("t", nullptr);
        scene->folder = internName("scenes/t");
        scene->isGameplay = true;
        scene->loadLayout();
        scene->setup();
        scene->tick();
        scene->loadResources();
    }

    // Parses "on go { commands }" into the scene's script and runs the block.
    void runScript(const std::string& commands)
    {
        HoScriptContext* script = scene->script;
        if (script->topBlock == nullptr)
            script->topBlock = script->newBlock(false);
        script->parseScriptText(("on go {\n" + commands + "\n}\n").c_str(), script->topBlock, "test", false);
        script->compile();
        ASSERT_EQ(script->topBlock->count, 1);
        script->topBlock->items[0]->parameter(1)->getBlock()->run(script);
    }

    void drawScene()
    {
        window->setWorldView(0, 0, 0, 1, true);
        scene->render(1.0f);
        HoTextureBatch::flush();
    }

    SceneWorld world;
    pictures::ScratchDataFolder folder;
    Strova engine{nullptr};
    KBatch batch;
    HoTextureBatchScope batchScope{&batch};
    HoSceneWindowScope windowScope{window.get()};
    std::unique_ptr<HoScene> scene;
};

} // namespace

TEST_F(ElementCommandDrawing, ShowHideMoveAndColourReachTheDrawnScene)
{
    load(elementText("a", "red.png", 30, 30) + elementText("b", "white.png", 30, 90) +
         elementText("c", "green.png", 90, 90));
    scene->findElement("c")->visible = false;
    scene->findElement("c")->changed = true;
    scene->tick();
    drawScene();
    EXPECT_TRUE(colourNear(pixel(30, 30), kRed));
    EXPECT_TRUE(colourNear(pixel(30, 90), kWhite));
    EXPECT_TRUE(colourNear(pixel(90, 90), kBlack)) << "c starts hidden";

    runScript("hide $a\nmove $b 90 30\nrgb $b 0 0 255\nshow $c");
    scene->tick();
    drawScene();
    EXPECT_TRUE(colourNear(pixel(30, 30), kBlack)) << "a hidden";
    EXPECT_TRUE(colourNear(pixel(90, 30), kBlue)) << "b moved and tinted blue";
    EXPECT_TRUE(colourNear(pixel(30, 90), kBlack)) << "b left its place";
    EXPECT_TRUE(colourNear(pixel(90, 90), kGreen)) << "c shown";
}
