// Entering scenes: a goto without a target enters the start-up scene of
// data/game.cfg, a goto to another scene leaves the old one, and the
// content's frame draws the main scene, then the hud. Drawn into a 128 x 128
// window and read back; runs under Xvfb.
#include "TickWorld.h"

#include "Core/HoScreenMetrics.h"
#include "Core/HoTextureBatch.h"
#include "Kit/KBatch.h"
#include "Kit/KDrawingFixture.h"
#include "SceneObjects/HoSceneDraw.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Ticks until the running transition has ended (bounded).
void finishTransition(TickContent& content)
{
    for (int i = 0; i < 1000 && content.transitionState() != HoContent::kTransitionIdle; ++i)
        content.update(1);
}

// One element: a picture of w x h centred on (x, y).
std::string pictureElement(const std::string& name, const std::string& image, float x, float y, float w, float h)
{
    return "O " + name + "\nI " + image + "\nW " + std::to_string(w) + "\nH " + std::to_string(h) + "\nX 1\nK 0 " +
           std::to_string(x) + "\nY 1\nK 0 " + std::to_string(y) + "\n";
}

class HoContentSceneEntry : public KDrawingTest {
protected:
    void SetUp() override
    {
        KDrawingTest::SetUp();
        screenMetrics() = HoScreenMetrics{128, 128, 64, 64, 128, 0, 0};
    }
    void TearDown() override
    {
        screenMetrics() = HoScreenMetrics();
        KDrawingTest::TearDown();
    }

    // A lazy scene whose scene file shows one picture of colour over the
    // given rectangle, and whose script prints its lifecycle signals.
    static RecordingScene* addPictureScene(TickWorld& world, const char* name, pictures::Colour colour, float x,
                                           float y, float w, float h)
    {
        RecordingScene* scene = world.add(name, true);
        std::string picture = world.path("scenes/" + std::string(name) + "/" + name + ".png");
        pictures::writeSolidPng(picture, 4, 4, colour);
        std::string script;
        for (const char* signal : {"enter", "entered", "leaving", "leave"})
            script += std::string("on ") + signal + " { print " + name + "_" + signal + " }\n";
        world.files(scene, pictureElement("picture", picture, x, y, w, h), script);
        return scene;
    }

    KBatch batch;
    HoTextureBatchScope batchScope{&batch};
    HoSceneWindowScope windowScope{window.get()};
};

TEST_F(HoContentSceneEntry, AGotoWithoutTargetEntersTheStartUpSceneAndTheFrameDrawsIt)
{
    TickWorld world("startup=harbour\n");
    world.engine()->acquireTextureLists();
    world.addGlobal("");
    RecordingScene* harbour = addPictureScene(world, "harbour", pictures::kRed, 64, 64, 128, 128);
    RecordingScene* hud = addPictureScene(world, "hud", pictures::kGreen, 16, 16, 32, 32);
    hud->load();
    hud->loadResources();
    world.content.setHudScene(hud);
    RecordingScene* lighthouse = addPictureScene(world, "lighthouse", pictures::kBlue, 64, 64, 128, 128);

    world.content.gotoScene(nullptr, nullptr);
    world.content.update(1);
    ASSERT_EQ(world.content.mainScene(), harbour);
    EXPECT_TRUE(harbour->loaded);
    EXPECT_EQ(world.global("##main_scene")->getScene(), harbour);
    EXPECT_TRUE(world.content.isBusy()) << "the tick after a goto holds the input";
    finishTransition(world.content);
    world.content.update(1);
    // The hud enters and leaves with a main scene that has a "#no_hud" of 0.
    EXPECT_EQ(world.takePrinted(), (std::vector<std::string>{"harbour_enter", "hud_enter", "harbour_entered"}));

    window->setWorldView(0, 0, 0, 1, true);
    world.content.render();
    EXPECT_TRUE(colourNear(pixel(100, 100), kRed)) << "the main scene";
    EXPECT_TRUE(colourNear(pixel(10, 10), kGreen)) << "the hud over it";

    // Going on: the old scene leaves and gives its pictures back.
    world.content.gotoScene(lighthouse, nullptr);
    finishTransition(world.content);
    world.content.update(1);
    EXPECT_EQ(world.takePrinted(),
              (std::vector<std::string>{"harbour_leaving", "harbour_leave", "hud_leave", "lighthouse_enter",
                                        "hud_enter", "lighthouse_entered"}));
    EXPECT_FALSE(harbour->resourcesHeld);
    window->setWorldView(0, 0, 0, 1, true);
    world.content.render();
    EXPECT_TRUE(colourNear(pixel(100, 100), kBlue));

    // A main scene without hud.
    EValue one;
    one.setNumber(1.0f);
    lighthouse->noHud = &one;
    window->setWorldView(0, 0, 0, 1, true);
    world.content.render();
    EXPECT_TRUE(colourNear(pixel(10, 10), kBlue));
    lighthouse->noHud = nullptr;
    lighthouse->unloadResources();
    hud->unloadResources();
}

TEST_F(HoContentSceneEntry, AStartUpSceneThatDoesNotExistEntersNothing)
{
    for (const char* settings : {"startup=nowhere\n", ""}) {
        SCOPED_TRACE(settings);
        TickWorld world(settings);
        world.addGlobal("");
        world.content.gotoScene(nullptr, nullptr);
        finishTransition(world.content);
        EXPECT_EQ(world.content.mainScene(), nullptr);
        EXPECT_TRUE(world.hasMessage({"start-up scene"})) << world.allMessages();
        window->setWorldView(0, 0, 0, 1, true);
        world.content.render();
        world.content.update(1);
        EXPECT_TRUE(colourNear(pixel(64, 64), kBlack));
    }
}

} // namespace

namespace {

// A scene whose leaving asks for another goto, as a script's pending work
// run on leaving may.
class RestlessScene : public HoScene {
public:
    using HoScene::HoScene;
    void onLeaving() override
    {
        HoScene::onLeaving();
        content->gotoScene(elsewhere, nullptr);
    }
    HoScene* elsewhere = nullptr;
};

TEST(HoContentSceneEntryGuard, AGotoFromTheEventsOfAnotherGotoIsIgnored)
{
    TickWorld world;
    world.addGlobal("");
    auto* harbour = new RestlessScene(&world.content);
    harbour->setNames("harbour", nullptr);
    world.content.registerScene(harbour);
    RecordingScene* lighthouse = world.add("lighthouse");
    RecordingScene* cellar = world.add("cellar");
    harbour->elsewhere = cellar;

    world.content.gotoScene(harbour, nullptr);
    finishTransition(world.content);
    world.content.gotoScene(lighthouse, nullptr);
    finishTransition(world.content);
    EXPECT_EQ(world.content.mainScene(), lighthouse);
    EXPECT_EQ(world.content.transitionTarget(), nullptr) << "the goto to the cellar was never pending";

    // Once it has ended, the next goto runs.
    world.content.gotoScene(cellar, nullptr);
    finishTransition(world.content);
    EXPECT_EQ(world.content.mainScene(), cellar);
}

} // namespace
