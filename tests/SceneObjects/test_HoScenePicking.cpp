// Tests of picking: hot-spot polygons (ordered by the loader, clockwise
// triangles never hit), the element's rectangle with its exclusive edges and
// its turn, ".hit" pick masks read from beside the image (and damaged ones
// refused with a message), the panning guard of zoom zones, and points
// mapped through the scene camera.
#include "SceneWorld.h"

#include "Core/HoBuiltinNames.h"
#include "SceneObjects/HoPickMask.h"
#include "SceneObjects/HoSceneCamera.h"
#include "Script/HoScriptContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

std::unique_ptr<HoScene> loadScene(SceneWorld& world, const std::string& sceneText)
{
    world.write("scenes/room/room.scene", sceneText);
    auto scene = world.makeScene("room");
    scene->loadLayout();
    for (ESceneElement* element : scene->elements())
        element->finishLoading();
    return scene;
}

// Places an element (size, pivot, position, angle) and computes its world
// transform.
ESceneElement* place(HoScene& scene, const char* name, float x, float y, float width, float height,
                     float pivot = 0.5f, float angle = 0.0f)
{
    ESceneElement* element = scene.findElement(name);
    element->x.setNumber(x);
    element->y.setNumber(y);
    element->width = width;
    element->height = height;
    element->transform.pivotX.setNumber(pivot);
    element->transform.pivotY.setNumber(pivot);
    element->angle.setNumber(angle);
    element->updateTransform();
    return element;
}

std::string maskFile(int32_t width, int32_t height, const std::vector<uint8_t>& bits)
{
    std::string bytes;
    for (int32_t value : {width, height}) {
        for (int k = 0; k < 4; ++k)
            bytes.push_back(static_cast<char>(static_cast<uint32_t>(value) >> (8 * k)));
    }
    bytes.append(bits.begin(), bits.end());
    return bytes;
}

// Gives the element a plain image at path (below the scratch folder) and
// loads its resources, the pick mask among them.
void showImage(SceneWorld& world, HoScene& scene, ESceneElement* element, const std::string& path)
{
    HoSceneImage* image = scene.newSceneImage();
    image->setImage(world.path(path).c_str());
    element->renderable = image;
    element->loadResources();
}

} // namespace

TEST(HoScenePicking, HotSpotPolygonsDecideWhereTheyExist)
{
    SceneWorld world;
    // File y values grow upward; the loader turns them over.
    auto scene = loadScene(world,
                           "O square\nq 1\nQ 4\nu 10\nv 10\nu -10\nv -10\nu 10\nv -10\nu -10\nv 10\n"
                           "O clockwise\nq 1\nQ 3\nu 0\nv 10\nu 10\nv -10\nu -10\nv -10\n"
                           "O anticlockwise\nq 1\nQ 3\nu 0\nv 10\nu -10\nv -10\nu 10\nv -10\n"
                           "O segment\nq 2\nQ 2\nu 0\nv 0\nu 5\nv 5\nQ 3\nu 0\nv 0\nu 1\nv 1\n");
    ESceneElement* square = place(*scene, "square", 500, 500, 100, 100);
    EXPECT_TRUE(square->hitTest(500, 500)) << "the square is hit at its centre whatever its point order";
    EXPECT_TRUE(square->hitTest(505, 495));
    EXPECT_FALSE(square->hitTest(520, 500)) << "inside the rectangle but outside the polygon";

    ESceneElement* clockwise = place(*scene, "clockwise", 500, 500, 100, 100);
    ESceneElement* anticlockwise = place(*scene, "anticlockwise", 500, 500, 100, 100);
    int clockwiseHits = 0;
    for (float dy = -12; dy <= 12; dy += 1.5f) {
        for (float dx = -12; dx <= 12; dx += 1.5f)
            clockwiseHits += clockwise->hitTest(500 + dx, 500 + dy) ? 1 : 0;
    }
    EXPECT_EQ(clockwiseHits, 0) << "a triangle wound clockwise on the screen is never hit";
    EXPECT_TRUE(anticlockwise->hitTest(500, 503)) << "the same triangle wound the other way is";
    EXPECT_FALSE(anticlockwise->hitTest(500, 515));

    // A polygon of fewer than three points neither hits nor blocks; a closed
    // three-point polygon of no area blocks the rectangle.
    ESceneElement* segment = place(*scene, "segment", 500, 500, 100, 100);
    segment->hotspots[1].pointCount = 2;
    EXPECT_TRUE(segment->hitTest(540, 540)) << "the rectangle decides";
    segment->hotspots[1].pointCount = 3;
    EXPECT_FALSE(segment->hitTest(540, 540));
}

TEST(HoScenePicking, RectangleEdgesTurnAndLocalPoint)
{
    SceneWorld world;
    auto scene = loadScene(world, "O plank\n");
    struct Case {
        float angle, x, y;
        bool hit;
    } cases[] = {
        {0, 80, 90, true},     {0, 119.9f, 109.9f, true}, {0, 120, 100, false},  {0, 100, 110, false},
        {0, 79.9f, 100, false}, {0, 115, 100, true},      {0, 100, 85, false},   {90, 100, 85, true},
        {90, 115, 100, false},  {90, 105, 118, true},     {45, 112, 88, true},   {45, 115, 105, false},
    };
    for (const Case& c : cases) {
        ESceneElement* plank = place(*scene, "plank", 100, 100, 40, 20, 0.5f, c.angle);
        EXPECT_EQ(plank->hitTest(c.x, c.y), c.hit) << c.angle << ": " << c.x << ", " << c.y;
    }

    ESceneElement* plank = place(*scene, "plank", 100, 100, 40, 20, 0.25f, 30);
    float local[2] = {-1, -1};
    EXPECT_TRUE(plank->hitTest(100, 100, local));
    EXPECT_NEAR(local[0], 10.0f, 1e-3) << "the pivot lies at pivot x times w";
    EXPECT_NEAR(local[1], 5.0f, 1e-3);
    EXPECT_FALSE(plank->hitTest(400, 400, local));
    EXPECT_GT(local[0], 40.0f) << "filled in for a miss as well";

    ESceneElement* flat = place(*scene, "plank", 100, 100, 0, 20);
    EXPECT_FALSE(flat->hitTest(100, 100)) << "an element of no width has no inside";
}

TEST(HoScenePicking, PickMasksRefineTheRectangle)
{
    SceneWorld world;
    auto scene = loadScene(world, "O door\nO fence\nO gate\n");

    // 4 x 2 bits: the top row solid, the bottom row clear. The file lacks
    // the customary extra byte, which its eight bits do not need.
    world.write("scenes/room/door.hit", maskFile(4, 2, {0xF0}));
    ESceneElement* door = place(*scene, "door", 0, 0, 40, 20, 0);
    showImage(world, *scene, door, "scenes/room/door.png");
    ASSERT_NE(door->pickMask, nullptr);
    EXPECT_EQ(door->pickMaskWidth, 4);
    EXPECT_EQ(door->pickMaskHeight, 2);
    for (float x : {0.0f, 15.0f, 39.9f}) {
        EXPECT_TRUE(door->hitTest(x, 5)) << x;
        EXPECT_TRUE(door->hitTest(x, 9.9f)) << x;
        EXPECT_FALSE(door->hitTest(x, 10)) << x;
        EXPECT_FALSE(door->hitTest(x, 19)) << x;
    }
    EXPECT_FALSE(door->hitTest(40, 5)) << "outside the rectangle the mask is not asked";

    // 10 x 1 bits read from bytes 8 and 9, across the byte boundary.
    world.write("scenes/room/fence.hit", maskFile(10, 1, {0xAA, 0xC0}));
    ESceneElement* fence = place(*scene, "fence", 0, 0, 100, 10, 0);
    showImage(world, *scene, fence, "scenes/room/fence.png");
    const bool expected[10] = {true, false, true, false, true, false, true, false, true, true};
    for (int column = 0; column < 10; ++column)
        EXPECT_EQ(fence->hitTest(column * 10.0f + 5, 5), expected[column]) << column;

    // Unloading frees the mask; a missing file or another kind of picture
    // leaves the rectangle to decide, without a message.
    fence->unloadResources();
    EXPECT_EQ(fence->pickMask, nullptr);
    EXPECT_TRUE(fence->hitTest(15, 5));
    ESceneElement* gate = place(*scene, "gate", 0, 0, 10, 10, 0);
    showImage(world, *scene, gate, "scenes/room/gate.png");
    EXPECT_EQ(gate->pickMask, nullptr);
    gate->renderable = scene->newAnimatedImage();
    gate->loadHitMask();
    EXPECT_EQ(gate->pickMask, nullptr);
    EXPECT_TRUE(world.messages.empty()) << world.allMessages();
    EXPECT_EQ(HoPickMask::pathFor("data/x/door.png"), "data/x/door.hit");
    EXPECT_EQ(HoPickMask::pathFor("data/x.y/door"), "data/x.hit");
    EXPECT_EQ(HoPickMask::pathFor("door"), "");
}

TEST(HoScenePicking, DamagedMasksAreRefusedWithAMessage)
{
    struct Case {
        const char* label;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"shorter than its header", std::string("\x04\x00\x00\x00", 4), "too few"},
        {"no width", maskFile(0, 2, {0xFF}), "size 0 x 2"},
        {"negative height", maskFile(4, -2, {0xFF}), "size 4 x -2"},
        {"bits missing", maskFile(4, 4, {0xFF}), "2 bytes of bits, but the file holds 1"},
        {"no bits at all", maskFile(8, 1, {}), "holds 0"},
        {"a size past every file", maskFile(0x7FFFFFFF, 0x7FFFFFFF, {0xFF, 0xFF}), "2147483647 x 2147483647"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SceneWorld world;
        auto scene = loadScene(world, "O door\n");
        world.write("scenes/room/door.hit", c.bytes);
        ESceneElement* door = place(*scene, "door", 0, 0, 40, 20, 0);
        showImage(world, *scene, door, "scenes/room/door.png");
        EXPECT_EQ(door->pickMask, nullptr);
        EXPECT_TRUE(world.hasMessage({"door.hit", c.says})) << world.allMessages();
        EXPECT_TRUE(door->hitTest(35, 15)) << "the rectangle decides";
    }
}

TEST(HoScenePicking, MaskIndexPastTheBitsIsAnInternalError)
{
    SceneWorld world;
    auto scene = loadScene(world, "O peg\n");
    world.write("scenes/room/peg.hit", maskFile(1, 1, {0x80}));
    // The column W / w x bx of a point just inside the right edge rounds up
    // to the mask width.
    ESceneElement* peg = place(*scene, "peg", 0, 0, 1.75f, 1, 0);
    showImage(world, *scene, peg, "scenes/room/peg.png");
    EXPECT_TRUE(peg->hitTest(1.0f, 0.5f));
    EXPECT_FALSE(peg->hitTest(std::nextafter(1.75f, 0.0f), 0.5f));
    EXPECT_TRUE(world.hasMessage({"peg", "room", "no bit 1"})) << world.allMessages();
}

TEST(HoScenePicking, PanningZoomZoneOnlyTakesElementsOverItsBackground)
{
    SceneWorld world;
    auto scene = loadScene(world, "O BACKGROUND\nO key\nO coin\n");
    scene->isZoomZone = true;
    scene->script->getVariable("#e_is_panning")->value->setNumber(1);
    ESceneElement* background = place(*scene, "BACKGROUND", 500, 500, 200, 200);
    ESceneElement* key = place(*scene, "key", 900, 900, 20, 20);
    ESceneElement* coin = place(*scene, "coin", 550, 550, 20, 20);
    EXPECT_TRUE(background->hitTest(450, 450));
    EXPECT_FALSE(key->hitTest(900, 900)) << "its centre lies off the background";
    EXPECT_TRUE(coin->hitTest(550, 550));
    float local[2] = {-1, -1};
    key->hitTest(900, 900, local);
    EXPECT_EQ(local[0], -1.0f) << "refused before its own test";
    key->getNamedValue("force_click", true)->value.setNumber(1);
    EXPECT_TRUE(key->hitTest(900, 900));
    key->getNamedValue("force_click", true)->value.setNumber(0);
    scene->script->getVariable("#e_is_panning")->value->setNumber(0);
    EXPECT_TRUE(key->hitTest(900, 900)) << "not panning";
}

TEST(HoScenePicking, PointsAreMappedThroughTheCamera)
{
    for (bool elementLogic : {false, true}) {
        SCOPED_TRACE(elementLogic ? "element logic" : "current behaviour");
        SceneWorld world;
        if (elementLogic)
            world.seam.setSetting("camera.force_old_logic", "1");
        auto scene = loadScene(world, "O CAMERA\nO chest\n");
        scene->camera = new HoSceneCamera(scene.get());
        scene->camera->bind();
        ESceneElement* camera = scene->findElement("CAMERA");
        camera->x.setNumber(1024 + 100);  // looks 100 further right
        camera->y.setNumber(768);
        scene->tick();
        scene->camera->update();
        ESceneElement* chest = place(*scene, "chest", 600, 400, 40, 40);
        EXPECT_TRUE(chest->hitTest(500, 400)) << "shown 100 to the left of its place";
        EXPECT_FALSE(chest->hitTest(600, 400));
        chest->ignoreCamera.setNumber(1);
        // Under the element logic an element that ignores the camera is
        // picked where it lies; the current behaviour hangs it below the
        // camera's helper instead.
        EXPECT_EQ(chest->hitTest(600, 400), elementLogic);
    }
}
