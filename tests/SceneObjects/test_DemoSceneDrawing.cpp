// The demo's lantern room drawn through the real scene drawing, a sixteenth
// of its size, into the test window: the door, the chest and the lantern show
// their own pictures' colours where they stand. Runs under Xvfb.
#include "Core/HoTextureBatch.h"
#include "Game/Strova.h"
#include "Kit/KBatch.h"
#include "Kit/KDrawingFixture.h"
#include "SceneObjects/HoSceneDraw.h"
#include "SceneWorld.h"

#include <algorithm>
#include <string>

namespace {

class DemoSceneDrawing : public KDrawingTest {
protected:
    // The colour of a picture file at the fractions (fx, fy) of its size.
    static Rgba colourAt(const std::string& path, float fx, float fy)
    {
        KGraphic picture;
        std::vector<uint8_t> rgba;
        if (!picture.loadPicture(path) || !picture.readPixels(rgba))
            return {-1, -1, -1, -1};
        const int width = int(picture.getWidth()), height = int(picture.getHeight());
        const int x = std::min(int(fx * float(width)), width - 1), y = std::min(int(fy * float(height)), height - 1);
        const uint8_t* p = rgba.data() + (size_t(y) * width + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }

    SceneWorld world;
    Strova engine{nullptr};
    KBatch batch;
    HoTextureBatchScope batchScope{&batch};
    HoSceneWindowScope windowScope{window.get()};
};

TEST_F(DemoSceneDrawing, TheLanternRoomShowsItsPictures)
{
    const std::string folder = std::string(STROVA_SOURCE_DIR) + "/demo/data/scenes/lighthouse";
    HoScene scene(nullptr);
    scene.setNames("lighthouse", nullptr);
    scene.folder = internName(folder.c_str());
    scene.isGameplay = true;
    scene.loadLayout();
    scene.setup();
    scene.tick();
    scene.loadResources();

    window->setWorldView(0, 0, 0, 1, true);
    window->pushScale(1.0f / 16.0f, 1.0f / 16.0f);
    scene.render(1.0f);
    HoTextureBatch::flush();
    window->popTransform();

    // A screen pixel near each element's centre shows its picture at the
    // point of the element that pixel covers.
    for (const char* name : {"portal_stairs", "chest", "window", "BACKGROUND"}) {
        ESceneElement* element = scene.findElement(name);
        ASSERT_NE(element, nullptr) << name;
        float corners[8];
        element->transform.corners(corners);
        const int px = int((corners[0] + corners[2]) / 2 / 16), py = int((corners[1] + corners[7]) / 2 / 16);
        const float fx = ((float(px) + 0.5f) * 16 - corners[0]) / (corners[2] - corners[0]);
        const float fy = ((float(py) + 0.5f) * 16 - corners[1]) / (corners[7] - corners[1]);
        const Rgba expected = colourAt(std::string(element->renderable->name), fx, fy);
        ASSERT_NE(expected.r, -1) << name;
        EXPECT_TRUE(colourNear(pixel(px, py), expected, 24)) << name << " at " << px << ", " << py;
    }
    scene.unloadResources();
}

} // namespace
