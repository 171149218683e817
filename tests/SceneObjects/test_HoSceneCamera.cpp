// Tests of the scene camera: binding, the view and the mapping of screen
// points into the scene (and back through the view) under translation, zoom
// and rotation, for the current behaviour and the older element logic;
// elements that ignore the camera, also across a rebuild of the scene by a
// callback of the camera's own effect; the transition bounce.
#include "ContentWorld.h"
#include "SceneWorld.h"

#include "Core/HoBuiltinNames.h"
#include "Core/HoScreenMetrics.h"
#include "Gameplay/HoContent.h"
#include "SceneObjects/EVector2.h"
#include "SceneObjects/HoSceneCamera.h"
#include "Script/HoScriptContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr float kHalfWidth = 1024.0f;
constexpr float kHalfHeight = 768.0f;

// The scene of file text, its elements finished and its camera bound (setup
// binds one; a scene set up without it gets one here).
std::unique_ptr<HoScene> cameraScene(SceneWorld& world, const std::string& sceneText)
{
    world.write("scenes/room/room.scene", sceneText);
    auto scene = world.makeScene("room");
    scene->loadLayout();
    for (ESceneElement* element : scene->elements())
        element->finishLoading();
    if (scene->camera == nullptr) {
        scene->camera = new HoSceneCamera(scene.get());
        scene->camera->bind();
    }
    return scene;
}

EValue* variable(HoScene& scene, const char* name) { return scene.script->getVariable(name)->value; }

// Where the current behaviour's view shows a scene point on the screen.
EVector2 viewOf(const HoSceneCamera& camera, EVector2 scenePoint)
{
    const HoScreenMetrics& screen = screenMetrics();
    float radians = camera.viewAngle * std::numbers::pi_v<float> / 180.0f;
    float c = std::cos(radians);
    float s = std::sin(radians);
    float dx = scenePoint.x - screen.halfWidth;
    float dy = scenePoint.y - screen.halfHeight;
    return {screen.halfWidth + screen.offsetX + camera.viewX + (c * dx + s * dy) * camera.viewZoom,
            screen.halfHeight + screen.offsetY + camera.viewY + (-s * dx + c * dy) * camera.viewZoom};
}

class ScreenOffsetScope {
public:
    ScreenOffsetScope(float x, float y) : saved_(screenMetrics())
    {
        screenMetrics().offsetX = x;
        screenMetrics().offsetY = y;
    }
    ~ScreenOffsetScope() { screenMetrics() = saved_; }

private:
    HoScreenMetrics saved_;
};

} // namespace

TEST(HoSceneCamera, BindMakesTheCameraAndItsHelper)
{
    SceneWorld world;
    auto scene = cameraScene(world, "O door\n");
    HoSceneCamera& camera = *scene->camera;
    ESceneElement* element = scene->findElement("CAMERA");
    ESceneElement* helper = scene->findElement("CAMERA_IGNORE");
    ASSERT_NE(element, nullptr) << "a scene without CAMERA gets one";
    ASSERT_NE(helper, nullptr);
    EXPECT_EQ(camera.cameraElement, element);
    EXPECT_EQ(camera.ignoreElement, helper);
    EXPECT_EQ(element->width, 2048.0f);
    EXPECT_EQ(element->height, 1536.0f);
    EXPECT_EQ(element->x.number, kHalfWidth);
    EXPECT_FALSE(scene->drawList.contains(element)) << "the camera ticks its element itself";
    EXPECT_TRUE(scene->drawList.contains(helper));
    EXPECT_EQ(helper->parent, element);
    EXPECT_EQ(variable(*scene, "$CAMERA")->getElement(), element);
    EXPECT_EQ(variable(*scene, "$CAMERA_IGNORE")->getElement(), helper);
    EXPECT_EQ(variable(*scene, "#CAMERA_SCALE")->number, 1.0f);
    EXPECT_EQ(variable(*scene, "#CAMERA_X")->number, 0.0f);

    // Unmoved, the view is the identity and the helper covers the screen.
    scene->tick();
    EXPECT_FLOAT_EQ(camera.viewX, 0.0f);
    EXPECT_FLOAT_EQ(camera.viewY, 0.0f);
    EXPECT_FLOAT_EQ(camera.viewZoom, 1.0f);
    EXPECT_FLOAT_EQ(camera.viewAngle, 0.0f);
    EXPECT_FLOAT_EQ(helper->transform.absX.number, 0.0f);
    EXPECT_FLOAT_EQ(helper->transform.absY.number, 0.0f);
    EXPECT_FLOAT_EQ(camera.viewRect[0], 0.0f);
    EXPECT_FLOAT_EQ(camera.viewRect[1], 2048.0f);
    EXPECT_FLOAT_EQ(camera.viewRect[2], 0.0f);
    EXPECT_FLOAT_EQ(camera.viewRect[3], 1536.0f);
    EVector2 centre{kHalfWidth, kHalfHeight};
    camera.screenToScene(centre);
    EXPECT_FLOAT_EQ(centre.x, kHalfWidth);
    EXPECT_FLOAT_EQ(centre.y, kHalfHeight);

    // Culling: touching the view counts as visible.
    const float touching[8] = {2048, 10, 2100, 10, 2100, 20, 2048, 20};
    const float outside[8] = {2049, 10, 2100, 10, 2100, 20, 2049, 20};
    EXPECT_TRUE(camera.isQuadVisible(touching));
    EXPECT_FALSE(camera.isQuadVisible(outside));
}

TEST(HoSceneCamera, CurrentBehaviourMapsScreenPointsIntoTheSceneAndBack)
{
    struct Case {
        const char* label;
        float offsetX;       // screen offset of wide artwork
        float cameraX;       // "#CAMERA_X"
        float cameraScale;   // "#CAMERA_SCALE"
        float elementScale;  // the CAMERA element's sx and sy
        float elementAngle;  // the CAMERA element's angle
        float pivot;         // the CAMERA element's pivot (both axes)
        float zoom;          // the content's transition zoom about (centre x + 200, centre y)
        EVector2 screen;     // a screen point
        EVector2 expected;   // where it lies in the scene
    } cases[] = {
        {"identity", 0, 0, 1, 1, 0, 0.5f, 1, {300, 200}, {300, 200}},
        {"moved right by 100", 0, 100, 1, 1, 0, 0.5f, 1, {kHalfWidth, kHalfHeight}, {kHalfWidth + 100, kHalfHeight}},
        {"zoomed in by #CAMERA_SCALE 2", 0, 0, 2, 1, 0, 0.5f, 1, {kHalfWidth + 100, kHalfHeight},
         {kHalfWidth + 50, kHalfHeight}},
        {"zoomed out by a CAMERA twice as large", 0, 0, 1, 2, 0, 0.5f, 1, {kHalfWidth + 100, kHalfHeight},
         {kHalfWidth + 200, kHalfHeight}},
        {"turned 90 degrees", 0, 0, 1, 1, 90, 0.5f, 1, {kHalfWidth + 100, kHalfHeight},
         {kHalfWidth, kHalfHeight - 100}},
        {"transition zoom keeps its centre", 0, 0, 1, 1, 0, 0.5f, 2, {kHalfWidth + 200, kHalfHeight},
         {kHalfWidth + 200, kHalfHeight}},
        {"wide margins", 256, 0, 1, 1, 0, 0.5f, 1, {700, 300}, {700, 300}},
        {"wide margins and moved", 256, 100, 1, 1, 0, 0.5f, 1, {700, 300}, {800, 300}},
        {"pivot at the corner", 0, 0, 1, 1, 0, 0.0f, 1, {300, 200}, {300, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ScreenOffsetScope offsets(c.offsetX, 0);
        SceneWorld world;
        // The pivot is set before binding, which places the helper by it.
        std::string pivot = c.pivot == 0.5f ? "" : "U 0\nV 0\n";
        float cameraLeft = c.pivot == 0.5f ? kHalfWidth + c.offsetX : 0.0f;
        float cameraTop = c.pivot == 0.5f ? kHalfHeight : 0.0f;
        auto scene = cameraScene(world, "O CAMERA\n" + pivot);
        HoSceneCamera& camera = *scene->camera;
        ESceneElement* element = camera.cameraElement;
        element->x.setNumber(cameraLeft);
        element->y.setNumber(cameraTop);
        element->sx.setNumber(c.elementScale);
        element->sy.setNumber(c.elementScale);
        element->angle.setNumber(c.elementAngle);
        variable(*scene, "#CAMERA_X")->setNumber(c.cameraX);
        variable(*scene, "#CAMERA_SCALE")->setNumber(c.cameraScale);
        if (c.zoom != 1) {
            camera.zoom = c.zoom;
            camera.zoomCentreX = kHalfWidth + c.offsetX + 200;
        }
        scene->tick();

        EVector2 mapped = c.screen;
        camera.screenToScene(mapped);
        EXPECT_NEAR(mapped.x, c.expected.x, 1e-2);
        EXPECT_NEAR(mapped.y, c.expected.y, 1e-2);
        // Drawn through the view, the scene point lands where it was picked.
        EVector2 back = viewOf(camera, mapped);
        EXPECT_NEAR(back.x, c.screen.x, 1e-2);
        EXPECT_NEAR(back.y, c.screen.y, 1e-2);
    }
}

TEST(HoSceneCamera, ScenePropertiesReadTheCamera)
{
    SceneWorld world;
    auto scene = cameraScene(world, "O door\n");
    HoContent content(nullptr, "data/main", "main");
    scene->content = &content;
    variable(*scene, "#CAMERA_X")->setNumber(100);
    scene->tick();
    content.pointer().x = 500;
    content.pointer().y = 400;
    EXPECT_FLOAT_EQ(scene->getProperty(name_pointer_x)->number, 600.0f);
    EXPECT_FLOAT_EQ(scene->getProperty(name_pointer_y)->number, 400.0f);
    scene->camera->zoom = 1.5f;
    EXPECT_FLOAT_EQ(scene->getProperty(name_scale)->number, 1.5f);
    EXPECT_FLOAT_EQ(scene->getProperty(name_x)->number, kHalfWidth);
    EXPECT_FLOAT_EQ(scene->getProperty(name_y)->number, kHalfHeight);
    scene->content = nullptr;
}

TEST(HoSceneCamera, ElementsIgnoringTheCameraKeepTheirScreenPlace)
{
    SceneWorld world;
    auto scene = cameraScene(world, "O badge\nO CAMERA\n");
    HoSceneCamera& camera = *scene->camera;
    ESceneElement* badge = scene->findElement("badge");
    badge->x.setNumber(300);
    badge->y.setNumber(-200);  // offsets below the helper's corner count upward
    badge->getProperty(name_ignore_camera)->setNumber(1);
    scene->tick();
    EXPECT_EQ(badge->parent, camera.ignoreElement);
    EVector2 before = viewOf(camera, {badge->transform.absX.number, badge->transform.absY.number});
    EXPECT_NEAR(before.x, 300, 1e-2);
    EXPECT_NEAR(before.y, 200, 1e-2);

    // Moved, zoomed and turned, the camera takes the badge along: it shows
    // at the same screen point from the very tick the camera moves.
    struct Move {
        float cameraX, cameraY, scale, angle;
    } moves[] = {{100, 0, 1, 0}, {-250, 80, 1, 0}, {0, 0, 2, 0}, {40, 30, 0.5f, 30}};
    for (const Move& move : moves) {
        variable(*scene, "#CAMERA_X")->setNumber(move.cameraX);
        variable(*scene, "#CAMERA_Y")->setNumber(move.cameraY);
        camera.cameraElement->getProperty(name_sx)->setNumber(move.scale);
        camera.cameraElement->getProperty(name_sy)->setNumber(move.scale);
        camera.cameraElement->getProperty(name_angle)->setNumber(move.angle);
        scene->tick();
        EVector2 shown = viewOf(camera, {badge->transform.absX.number, badge->transform.absY.number});
        EXPECT_NEAR(shown.x, 300, 0.5) << move.cameraX << " " << move.scale << " " << move.angle;
        EXPECT_NEAR(shown.y, 200, 0.5) << move.cameraX << " " << move.scale << " " << move.angle;
    }
}

// A callback of an effect on CAMERA that rebuilds the scene (`goto_clean`)
// runs inside the camera's update: the old camera, retired with the old
// elements, leaves the rebuilt scene's draw list alone (it hung the new
// badge below its own helper, which was already gone, and raised it), and
// the new camera hangs the badge from its first update.
TEST(HoSceneCamera, ACallbackRebuildingTheSceneLeavesItsNewElementsToTheNewCamera)
{
    ContentWorld world;
    world.addGlobal();
    HoScene* room = world.add("room");
    world.files(room, "O badge\nO lamp\n",
                "init { set $badge.ignore_camera 1 }\n"
                "on go { effect_move $CAMERA 10 0 0 0 {\n set $badge.ignore_camera 1\n goto_clean room\n} }\n");
    world.content.globalScene()->load();
    room->load();
    room->tick();
    ASSERT_EQ(room->findElement("badge")->parent, room->camera->ignoreElement);

    ContentWorld::onBlock(room, "go")->run(room->script);
    HoSceneCamera* oldCamera = room->camera;
    room->tick();
    room->tick();  // the move ends: its callback rebuilds the room
    ASSERT_NE(room->camera, oldCamera) << world.allMessages();
    ESceneElement* badge = room->findElement("badge");
    ESceneElement* lamp = room->findElement("lamp");
    EXPECT_EQ(badge->parent, nullptr);
    EXPECT_EQ(badge->parentName, nullptr);
    EXPECT_LT(room->drawList.indexOf(badge), room->drawList.indexOf(lamp)) << "left where the scene file put it";

    room->tick();
    EXPECT_EQ(badge->parent, room->camera->ignoreElement);
    world.tick();
}

TEST(HoSceneCamera, AScaledCameraWithAnOffCentrePivotShowsItsOwnRectangle)
{
    // The pivot's offset from the middle of the camera's rectangle is taken
    // at the camera's world size: the view then shows the camera's own
    // rectangle, and its helper's children keep their screen places. The
    // view rectangle that culling keeps is the scene area the window shows,
    // also where a "#CAMERA_SCALE" zooms the view away from the camera's
    // rectangle, or the camera is turned.
    struct Case {
        float pivotX, pivotY;
        float scale, angle, cameraX;
        float cameraScale = 1;
    } cases[] = {
        {0, 0, 2, 0, 0},     {0, 0, 0.5f, 0, 0}, {1, 0.25f, 2, 0, 0},       {1, 0.25f, 2, 0, 100},
        {0, 0, 2, 30, 0},    {0, 0, 1, 0, 0, 2}, {0, 0, 1, 0, 0, 0.5f},     {1, 0.25f, 2, 0, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pivot " << c.pivotX << ", " << c.pivotY << " scale " << c.scale
                                        << " angle " << c.angle << " #CAMERA_X " << c.cameraX
                                        << " #CAMERA_SCALE " << c.cameraScale);
        SceneWorld world;
        auto scene = cameraScene(world, "O badge\nO CAMERA\nU " + std::to_string(c.pivotX) + "\nV " +
                                            std::to_string(c.pivotY) + "\n");
        HoSceneCamera& camera = *scene->camera;
        ESceneElement* element = camera.cameraElement;
        // The rectangle's top-left corner stays on the screen's.
        element->x.setNumber(c.pivotX * element->width * c.scale);
        element->y.setNumber(c.pivotY * element->height * c.scale);
        element->sx.setNumber(c.scale);
        element->sy.setNumber(c.scale);
        element->angle.setNumber(c.angle);
        variable(*scene, "#CAMERA_X")->setNumber(c.cameraX);
        variable(*scene, "#CAMERA_SCALE")->setNumber(c.cameraScale);
        ESceneElement* badge = scene->findElement("badge");
        badge->x.setNumber(300);
        badge->y.setNumber(-200);
        badge->getProperty(name_ignore_camera)->setNumber(1);
        scene->tick();
        scene->tick();

        EVector2 shown = viewOf(camera, {badge->transform.absX.number, badge->transform.absY.number});
        EXPECT_NEAR(shown.x, 300, 0.5);
        EXPECT_NEAR(shown.y, 200, 0.5);
        if (c.angle == 0) {
            // The rectangle's corners are drawn on the window's.
            EVector2 topLeft = viewOf(camera, {camera.viewRect[0], camera.viewRect[2]});
            EVector2 bottomRight = viewOf(camera, {camera.viewRect[1], camera.viewRect[3]});
            EXPECT_NEAR(topLeft.x, 0, 0.5);
            EXPECT_NEAR(topLeft.y, 0, 0.5);
            EXPECT_NEAR(bottomRight.x, 2048, 0.5);
            EXPECT_NEAR(bottomRight.y, 1536, 0.5);
            continue;
        }
        // Turned, it is the bounding box of the window's corners in the scene.
        float box[4] = {1e9f, -1e9f, 1e9f, -1e9f};
        for (EVector2 corner : {EVector2{0, 0}, EVector2{2048, 0}, EVector2{2048, 1536}, EVector2{0, 1536}}) {
            camera.screenToScene(corner);
            box[0] = std::min(box[0], corner.x), box[1] = std::max(box[1], corner.x);
            box[2] = std::min(box[2], corner.y), box[3] = std::max(box[3], corner.y);
        }
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(camera.viewRect[i], box[i], 0.5) << i;
    }
}

TEST(HoSceneCamera, ZeroScaleKeepsTheLastView)
{
    SceneWorld world;
    auto scene = cameraScene(world, "O door\n");
    HoSceneCamera& camera = *scene->camera;
    variable(*scene, "#CAMERA_X")->setNumber(100);
    scene->tick();
    variable(*scene, "#CAMERA_SCALE")->setNumber(0);
    scene->tick();
    EXPECT_FLOAT_EQ(camera.viewX, -100.0f);
    EXPECT_FLOAT_EQ(camera.viewZoom, 1.0f);
    camera.cameraElement->getProperty(name_sx)->setNumber(0);
    variable(*scene, "#CAMERA_SCALE")->setNumber(1);
    scene->tick();
    EVector2 point{500, 400};
    camera.screenToScene(point);
    EXPECT_TRUE(std::isfinite(point.x) && std::isfinite(point.y));
    EXPECT_FLOAT_EQ(point.x, 600.0f);

    // Before its first update a camera maps plainly.
    HoSceneCamera fresh(scene.get());
    EVector2 early{500, 400};
    fresh.screenToScene(early);
    EXPECT_FLOAT_EQ(early.x, 500.0f);
    EXPECT_FLOAT_EQ(early.y, 400.0f);
}

TEST(HoSceneCamera, ElementLogicMapsThroughTheCameraElement)
{
    struct Case {
        const char* label;
        bool withCamera;
        float cameraX, cameraY, scale, angle;  // the CAMERA element
        float zoom;                            // transition zoom about (centre x + 200, centre y)
        EVector2 screen;
        EVector2 expected;
        float viewX, viewZoom;
    } cases[] = {
        {"no camera element", false, 0, 0, 1, 0, 1, {300, 200}, {300, 200}, 0, 1},
        {"camera element moved right", true, kHalfWidth + 100, kHalfHeight, 1, 0, 1, {kHalfWidth, kHalfHeight},
         {kHalfWidth + 100, kHalfHeight}, -100, 1},
        {"camera element twice as large", true, kHalfWidth, kHalfHeight, 2, 0, 1, {kHalfWidth + 100, kHalfHeight},
         {kHalfWidth + 200, kHalfHeight}, 0, 0.5f},
        {"camera element turned 90", true, kHalfWidth, kHalfHeight, 1, 90, 1, {kHalfWidth + 100, kHalfHeight},
         {kHalfWidth, kHalfHeight + 100}, 0, 1},
        {"transition zoom keeps its centre", false, 0, 0, 1, 0, 2, {kHalfWidth + 200, kHalfHeight},
         {kHalfWidth + 200, kHalfHeight}, -200, 2},
        {"transition zoom halves distances", false, 0, 0, 1, 0, 2, {kHalfWidth + 300, kHalfHeight},
         {kHalfWidth + 250, kHalfHeight}, -200, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SceneWorld world;
        world.seam.setSetting("camera.force_old_logic", "1");
        auto scene = cameraScene(world, c.withCamera ? "O CAMERA\n" : "O door\n");
        HoSceneCamera& camera = *scene->camera;
        EXPECT_TRUE(camera.usesElementLogic());
        EXPECT_EQ(scene->findElement("CAMERA_IGNORE"), nullptr) << "no helper under the element logic";
        if (c.withCamera) {
            ESceneElement* element = camera.cameraElement;
            ASSERT_NE(element, nullptr);
            EXPECT_TRUE(scene->drawList.contains(element)) << "the scene ticks the element as any other";
            element->x.setNumber(c.cameraX);
            element->y.setNumber(c.cameraY);
            element->sx.setNumber(c.scale);
            element->angle.setNumber(c.angle);
        } else {
            EXPECT_EQ(camera.cameraElement, nullptr);
        }
        if (c.zoom != 1) {
            camera.zoom = c.zoom;
            camera.zoomCentreX = kHalfWidth + 200;
        }
        scene->tick();
        camera.update();  // the scene's drawing updates it under the element logic

        EXPECT_NEAR(camera.viewX, c.viewX, 1e-3);
        EXPECT_NEAR(camera.viewZoom, c.viewZoom, 1e-5);
        EVector2 mapped = c.screen;
        camera.screenToScene(mapped);
        EXPECT_NEAR(mapped.x, c.expected.x, 1e-2);
        EXPECT_NEAR(mapped.y, c.expected.y, 1e-2);
        // Picking maps the same way (with table sines for the element), and
        // not at all for an element that ignores the camera.
        float pickX = 0;
        float pickY = 0;
        camera.pickToScene(c.screen.x, c.screen.y, false, pickX, pickY);
        EXPECT_NEAR(pickX, c.expected.x, 1e-1);
        EXPECT_NEAR(pickY, c.expected.y, 1e-1);
        camera.pickToScene(c.screen.x, c.screen.y, true, pickX, pickY);
        EXPECT_EQ(pickX, c.screen.x);
        EXPECT_EQ(pickY, c.screen.y);
    }
}

TEST(HoSceneCamera, ElementLogicViewFollowsTheScriptVariables)
{
    SceneWorld world;
    world.seam.setSetting("camera.force_old_logic", "1");
    auto scene = cameraScene(world, "O door\n");
    HoSceneCamera& camera = *scene->camera;
    variable(*scene, "#CAMERA_X")->setNumber(100);
    variable(*scene, "#CAMERA_Y")->setNumber(-40);
    variable(*scene, "#CAMERA_SCALE")->setNumber(1.5f);
    camera.update();
    EXPECT_FLOAT_EQ(camera.viewX, -100.0f) << "content shifts left by 100";
    EXPECT_FLOAT_EQ(camera.viewY, 40.0f);
    EXPECT_FLOAT_EQ(camera.viewZoom, 1.5f);
    variable(*scene, "#CAMERA_SCALE")->setText("not a number");
    camera.update();
    EXPECT_FLOAT_EQ(camera.viewZoom, 0.0f) << "a scale that is not a number counts as 0";
}

TEST(HoSceneCamera, BounceSwingsAboutTheCameraVariables)
{
    SceneWorld world;
    auto scene = cameraScene(world, "O door\n");
    HoContent content(nullptr, "data/main", "main");
    scene->content = &content;
    HoSceneCamera& camera = *scene->camera;
    variable(*scene, "#CAMERA_X")->setNumber(10);
    variable(*scene, "#CAMERA_Y")->setNumber(20);

    camera.updateBounce(0.3f);
    EXPECT_EQ(camera.bounceX, 0.0f) << "no bounce with the default settings";
    EXPECT_EQ(camera.bounceY, 0.0f);

    HoCameraBounceSettings settings;
    settings.xAmplitude = 30;
    settings.xFrequency = 2;
    settings.xDecay = 1;
    settings.yAmplitude = 50;
    settings.yFrequency = 3;
    settings.yDecay = 2;
    content.setCameraBounce(settings);
    bool belowX = false;
    bool aboveX = false;
    for (int step = 0; step <= 100; ++step) {
        float t = step * 0.01f;
        camera.updateBounce(t);
        EXPECT_LE(camera.bounceY, 20.0f) << t;
        belowX = belowX || camera.bounceX < 10.0f;
        aboveX = aboveX || camera.bounceX > 10.0f;
    }
    EXPECT_TRUE(belowX && aboveX) << "the x bounce swings to both sides";
    camera.updateBounce(0.25f);
    EXPECT_NEAR(camera.bounceX, 10.0f - std::exp(-0.25f) * 30.0f * std::cos(std::numbers::pi_v<float>), 1e-3);

    camera.resetView();
    EXPECT_EQ(camera.bounceX, 0.0f);
    EXPECT_EQ(camera.zoom, 1.0f);
    scene->content = nullptr;
}
