// The demo's first location loads from its scene file as the game will load
// it: every element with its picture, the flame's sprite sheet, the gull's
// animation and flight, the stair door's hot spot and the props group.
#include "SceneWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

TEST(DemoScene, LighthouseLoads)
{
    SceneWorld world;
    const std::string folder = std::string(STROVA_SOURCE_DIR) + "/demo/data/scenes/lighthouse";
    HoScene scene(nullptr);
    startGameplayScene(scene, "lighthouse", folder);
    EXPECT_TRUE(world.messages.empty()) << world.allMessages();

    std::vector<std::string> names;
    for (ESceneElement* element : scene.elements())
        names.emplace_back(element->name);
    std::sort(names.begin(), names.end());
    // Setup adds the camera and the layer that ignores it.
    // The things to pick up lie on the floor (and the note on the wall).
    std::vector<std::string> expected = {
        "BACKGROUND", "CAMERA",  "CAMERA_IGNORE", "box",           "btn_credits",  "btn_guide",
        "chest",      "chest_sparkles", "embers",   "firefly",       "gull",         "key",
        "lantern",    "lantern_flame",  "lantern_halo", "lens",      "note",         "portal_stairs",
        "room_title", "rope",           "shell_01", "shell_02",      "window",       "window_dust"};
    EXPECT_EQ(names, expected);

    for (const char* name : {"BACKGROUND", "portal_stairs", "window", "chest", "lantern", "lantern_flame"}) {
        ESceneElement* element = scene.findElement(name);
        ASSERT_NE(element, nullptr) << name;
        ASSERT_NE(element->renderable, nullptr) << name;
        EXPECT_EQ(element->renderable->kind, HoRenderable::kSceneImage) << name;
        std::string image = element->renderable->name;
        EXPECT_EQ(image.rfind(folder + "/", 0), 0u) << image;
    }

    auto* flame = static_cast<HoSceneImage*>(scene.findElement("lantern_flame")->renderable.get());
    EXPECT_EQ(flame->frameCount(), 8);
    EXPECT_EQ(flame->columns, 4);
    EXPECT_EQ(flame->framesPerSecond, 8.0f);
    ESceneElement* lantern = scene.findElement("lantern");
    EXPECT_EQ(scene.findElement("lantern_flame")->parent, lantern);
    EXPECT_NEAR(scene.findElement("lantern_flame")->transform.absY.number, 1060.0f - 150.0f, 1e-3)
        << "the flame sits above the lantern";

    ESceneElement* gull = scene.findElement("gull");
    ASSERT_EQ(gull->renderable->kind, HoRenderable::kAnimatedImage);
    auto* flight = static_cast<HoAnimatedImage*>(gull->renderable.get());
    EXPECT_EQ(std::string(flight->folder) + "/" + flight->fileName, folder + "/gull.anim");
    EXPECT_EQ(gull->trackEndTime, 800);
    EXPECT_EQ(scene.tracks.count, 2);

    ESceneElement* door = scene.findElement("portal_stairs");
    ASSERT_EQ(door->hotspotCount, 1);
    EXPECT_EQ(door->hotspots[0].pointCount, 4);
    EXPECT_NEAR(door->cx.number, 420.0f, 1e-3) << "the hot spot is centred on the door";

    ESceneGroup* props = scene.findGroup("props");
    ASSERT_NE(props, nullptr);
    EXPECT_EQ(props->memberList().count, 2);
}
