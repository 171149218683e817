// Scenes drawn through the real scene drawing into a 128 x 128 window (the
// logical screen of the scenes made the same size), checked by the pixels
// read back: placement, depth order, crops, masks, the clip rectangle, wave
// grids, highlights, the camera, a revealing list entry, a canvas, and the
// same pixels whether the kit joins elements over one picture into one draw
// call or not. Runs under Xvfb.
#include "SceneDrawingFixture.h"

#include "Core/HoAngleTables.h"
#include "Kit/KGraphic.h"
#include "SceneObjects/HoDrawableImage.h"
#include "SceneObjects/EVector2.h"
#include "SceneObjects/HoSceneCamera.h"
#include "SceneObjects/HoSceneHoRecords.h"
#include "Support/PictureFiles.h"

#include <cmath>
#include <sstream>
#include <string>
#include <utility>

namespace {

// One element record: a picture (or none) of w x h centred on (x, y) at depth z.
std::string elementText(const std::string& name, const std::string& image, float x, float y, float w, float h,
                        float z)
{
    std::ostringstream text;
    text << "O " << name << ".png:" << (image.empty() ? name + ".png" : image) << "\n";
    if (!image.empty())
        text << "I " << image << "\n";
    text << "W " << w << "\nH " << h << "\nX 1\nK 0 " << x << "\nY 1\nK 0 " << y << "\nZ 1\nK 0 " << z << "\n";
    return text.str();
}

class SceneDrawing : public SceneDrawingTest {
protected:
    void SetUp() override
    {
        SceneDrawingTest::SetUp();
        pictures::writeSolidPng("scenes/t/red.png", 4, 4, pictures::kRed);
        pictures::writeSolidPng("scenes/t/green.png", 4, 4, pictures::kGreen);
        pictures::writeSolidPng("scenes/t/white.png", 4, 4, pictures::kWhite);
        pictures::writeSolidPng("scenes/t/grey.png", 4, 4, pictures::Colour{100, 100, 100});
        // Top half red, bottom half green.
        pictures::writePng("scenes/t/halves.png", 64, 128,
                           [](int, int y) { return y < 64 ? pictures::kRed : pictures::kGreen; });
        engine.acquireTextureLists();
    }

    ESceneElement* element(const char* name) { return scene->findElement(name); }

    // The element drawn through a canvas captured from its own picture.
    void giveCanvas(ESceneElement* target)
    {
        HoDrawableImage* canvas = scene->newDrawableImage();
        canvas->captureFromElement(target);
        target->ownRenderable = target->renderable;
        target->renderable = canvas;
        target->drawableCanvas = canvas;
    }
};

TEST_F(SceneDrawing, ElementsAtTheirPlacesInDepthOrder)
{
    load(elementText("back", "red.png", 40, 40, 40, 40, 10) + elementText("front", "green.png", 60, 60, 40, 40, 2));
    drawScene();
    EXPECT_TRUE(colourNear(pixel(25, 25), kRed)) << "the far element";
    EXPECT_TRUE(colourNear(pixel(75, 75), kGreen)) << "the near element";
    EXPECT_TRUE(colourNear(pixel(50, 50), kGreen)) << "the nearer element draws over the farther";
    EXPECT_TRUE(colourNear(pixel(10, 10), kBlack)) << "nothing outside the elements";
    EXPECT_TRUE(colourNear(pixel(100, 100), kBlack));

    // 2.9 and 2.1 count as one depth: the element first in the element
    // array, which picking takes as nearer, is drawn over the other.
    for (float backZ : {2.9f, 2.1f}) {
        element("back")->z.setNumber(backZ);
        element("front")->z.setNumber(4.1f - backZ);
        drawScene();
        const bool backFirst = scene->elements().findIndex(element("back")->name) < scene->elements().findIndex(element("front")->name);
        EXPECT_TRUE(colourNear(pixel(50, 50), backFirst ? kRed : kGreen)) << backZ;
    }

    // Nearly transparent elements are not drawn at all.
    element("back")->alpha.setNumber(0.0005f);
    drawScene();
    EXPECT_TRUE(colourNear(pixel(25, 25), kBlack));

    // A draw callback takes the place of the element's picture.
    static int calls = 0;
    calls = 0;
    element("front")->drawCallback = [](ESceneElement*, HoScene*) { ++calls; };
    drawScene();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(colourNear(pixel(75, 75), kBlack)) << "the callback drew nothing";
}

TEST_F(SceneDrawing, DepthOrderTable)
{
    // The draw list alone: depths truncated toward zero, largest first,
    // equal depths in the order picking sees them.
    struct Case {
        float z[3];
        const char* expected;  // names in draw order
    } cases[] = {
        {{10, 2, 5}, "acb"},
        {{2.9f, 2.1f, -0.5f}, "bac"},  // equal depths: the first member last
        {{-3, -1, -2}, "bca"},
        {{1e20f, -1e20f, 0}, "acb"},
        {{std::nanf(""), 1, -1}, "bac"},
    };
    load(elementText("a", "red.png", 10, 10, 4, 4, 0) + elementText("b", "red.png", 20, 20, 4, 4, 0) +
         elementText("c", "red.png", 30, 30, 4, 4, 0));
    ESceneGroup group(3);
    for (const char* name : {"a", "b", "c"})
        group.appendMember(element(name));
    for (const Case& c : cases) {
        for (int i = 0; i < 3; ++i)
            group.memberList()[i]->z.setNumber(c.z[i]);
        std::vector<HoSceneDrawRecord> records;
        collectDrawList(scene.get(), &group, records);
        std::string order;
        for (const HoSceneDrawRecord& record : records)
            order += static_cast<ESceneElement*>(record.object)->name;
        EXPECT_EQ(order, c.expected) << c.z[0] << " " << c.z[1] << " " << c.z[2];
    }
}

TEST_F(SceneDrawing, ACropCutsItsMembersAndTheNextElementIsFree)
{
    load(elementText("frame", "", 48, 48, 32, 32, 0) + elementText("wall", "white.png", 64, 64, 128, 128, 10) +
         elementText("dot", "green.png", 100, 100, 8, 8, 1));
    element("wall")->cropElement = element("frame");
    drawScene();
    EXPECT_TRUE(colourNear(pixel(48, 48), kWhite)) << "inside the crop";
    EXPECT_TRUE(colourNear(pixel(20, 20), kBlack)) << "outside the crop";
    EXPECT_TRUE(colourNear(pixel(100, 20), kBlack)) << "outside the crop";
    EXPECT_TRUE(colourNear(pixel(100, 100), kGreen)) << "the next element, without a crop";
    EXPECT_FALSE(scene->stencilUsed) << "the stencil is switched off after the scene";

    // A turned crop: the wall shows only inside the turned square.
    element("frame")->angle.setNumber(45);
    element("frame")->changed = true;
    scene->tick();
    drawScene();
    EXPECT_TRUE(colourNear(pixel(48, 48), kWhite));
    EXPECT_TRUE(colourNear(pixel(34, 34), kBlack)) << "a corner of the unturned square";
    EXPECT_TRUE(colourNear(pixel(48, 27), kWhite)) << "a point of the turned square";
}

TEST_F(SceneDrawing, TheNextElementWithoutACropIsUnrestricted)
{
    load(elementText("frame", "", 16, 16, 16, 16, 0) + elementText("cropped", "white.png", 64, 64, 128, 128, 10) +
         elementText("free", "green.png", 100, 100, 16, 16, 1));
    element("cropped")->cropElement = element("frame");
    drawScene();
    EXPECT_TRUE(colourNear(pixel(16, 16), kWhite));
    EXPECT_TRUE(colourNear(pixel(64, 64), kBlack));
    EXPECT_TRUE(colourNear(pixel(100, 100), kGreen)) << "drawn without the crop";
}

TEST_F(SceneDrawing, AMaskHidesWhatItsPictureHides)
{
    // The mask's picture is opaque on its left half and clear on its right.
    pictures::writePng("scenes/t/mask.png", 4, 4, [](int x, int) {
        return x < 2 ? pictures::kWhite : pictures::Colour{255, 255, 255, 0};
    });
    load(elementText("mask", "mask.png", 64, 64, 64, 64, 20) + elementText("red", "red.png", 64, 64, 128, 128, 10));
    element("mask")->visible = false;  // a mask shows only through its members
    element("red")->maskElement = element("mask");
    drawScene();
    EXPECT_TRUE(colourNear(pixel(48, 64), kRed)) << "under the mask's opaque half";
    EXPECT_TRUE(colourNear(pixel(80, 64), kBlack, 8)) << "under its clear half";
    EXPECT_TRUE(colourNear(pixel(10, 64), kBlack)) << "outside the mask's rectangle";
    EXPECT_TRUE(colourNear(pixel(48, 20), kBlack));

    // A quad wholly outside the mask draws nothing.
    element("red")->x.setNumber(120);
    element("red")->y.setNumber(120);
    element("red")->sx.setNumber(0.05f);
    element("red")->sy.setNumber(0.05f);
    element("red")->changed = true;
    scene->tick();
    drawScene();
    EXPECT_TRUE(colourNear(pixel(120, 120), kBlack));
}

TEST_F(SceneDrawing, AMaskThatLostItsPictureMasksNothing)
{
    // red is masked by glass first, so the mask renderer last held glass's
    // corners (16..48) when green, on the right half, is drawn.
    load(elementText("glass", "white.png", 32, 32, 32, 32, 20) + elementText("red", "red.png", 32, 32, 64, 64, 10) +
         elementText("plain", "white.png", 96, 96, 32, 32, 20) + elementText("green", "green.png", 96, 64, 64, 128, 5));
    for (const char* mask : {"glass", "plain"})
        element(mask)->visible = false;
    element("red")->maskElement = element("glass");
    element("green")->maskElement = element("plain");
    drawScene();
    EXPECT_TRUE(colourNear(pixel(96, 96), kGreen));
    EXPECT_TRUE(colourNear(pixel(96, 20), kBlack)) << "outside plain";

    // Losing its picture (as a skeleton copied onto it does), plain masks
    // nothing: green is drawn whole, as a member joining then would be.
    HoRenderable* picture = element("plain")->renderable;
    element("plain")->renderable = nullptr;
    drawScene();
    element("plain")->renderable = picture;
    EXPECT_TRUE(colourNear(pixel(32, 32), kRed)) << "glass still masks red";
    EXPECT_TRUE(colourNear(pixel(8, 8), kBlack));
    for (auto [x, y] : {std::pair{96, 20}, {96, 96}, {70, 120}})
        EXPECT_TRUE(colourNear(pixel(x, y), kGreen)) << x << ", " << y;
}

TEST(MaskClipping, AQuadHalfInsideIsClippedToTheMask)
{
    const float mask[8] = {0, 0, 10, 0, 10, 10, 0, 10};
    struct Case {
        float quad[8];
        int points;
        float minX, maxX;
    } cases[] = {
        {{5, 2, 15, 2, 15, 8, 5, 8}, 4, 5, 10},     // half inside
        {{20, 2, 30, 2, 30, 8, 20, 8}, 0, 0, 0},    // wholly outside
        {{2, 2, 8, 2, 8, 8, 2, 8}, 4, 2, 8},        // wholly inside
        {{5, -2, 12, 5, 5, 12, -2, 5}, 8, 0, 10},   // a turned square cut at the corners
    };
    for (const Case& c : cases) {
        float out[HoMaskRenderer::kMaxClippedPoints * 2 + 64];
        const int count = HoMaskRenderer::clipPolygon(c.quad, 4, mask, 4, out);
        EXPECT_EQ(count, c.points);
        if (count == 0)
            continue;
        float minX = out[0], maxX = out[0];
        for (int i = 0; i < count; ++i) {
            minX = std::min(minX, out[i * 2]);
            maxX = std::max(maxX, out[i * 2]);
            EXPECT_GE(out[i * 2 + 1], -1e-4f);
            EXPECT_LE(out[i * 2 + 1], 10 + 1e-4f);
        }
        EXPECT_NEAR(minX, c.minX, 1e-4f);
        EXPECT_NEAR(maxX, c.maxX, 1e-4f);
    }
}

TEST_F(SceneDrawing, TheSceneSwitchesAnEarlierClipRectangleOff)
{
    load(elementText("wall", "white.png", 64, 64, 128, 128, 10));
    window->setWorldView(0, 0, 0, 1, true);
    window->setClipRect(true, 0, 0, 16, 16);
    scene->render(1.0f);
    HoTextureBatch::flush();
    EXPECT_TRUE(colourNear(pixel(8, 8), kWhite));
    EXPECT_TRUE(colourNear(pixel(100, 100), kWhite)) << "the scene is not left clipped";

    // A draw callback may clip its own drawing; the next scene draw frees it.
    load(elementText("wall", "white.png", 64, 64, 128, 128, 10) + elementText("clipper", "", 1, 1, 1, 1, 20));
    element("clipper")->drawCallback = [](ESceneElement*, HoScene*) {
        sceneDrawWindow()->setClipRect(true, 0, 0, 16, 16);
    };
    drawScene();
    EXPECT_TRUE(colourNear(pixel(8, 8), kWhite));
    EXPECT_TRUE(colourNear(pixel(100, 100), kBlack)) << "drawn after the clip, the wall is clipped";
    window->setClipRect(false, 0, 0, 0, 0);
}

TEST_F(SceneDrawing, AWaveGridWavesTheSamplingInsideFixedEdges)
{
    // Two rows over a picture whose top half is red and bottom half green.
    load(elementText("wave", "halves.png", 64, 64, 128, 128, 0));
    ESceneElement* wave = element("wave");
    wave->waveColumns = 1;
    wave->waveRows = 2;
    wave->waveRowFrequency = 1.0f;
    wave->waveRowAmplitude = 0.0f;
    drawScene();
    EXPECT_TRUE(colourNear(pixel(64, 60), kRed)) << "amplitude 0: the undeformed picture";
    EXPECT_TRUE(colourNear(pixel(64, 68), kGreen));
    EXPECT_TRUE(colourNear(pixel(3, 3), kRed)) << "the grid covers the quad";

    // With an amplitude the red-green boundary moves to where the middle
    // mesh row maps the picture's middle.
    wave->waveRowAmplitude = 10.0f;
    const int32_t tick = scene->tickCount;
    const float phase = float(tick + 1237 + 137) * 1.0f;
    const float mesh = 0.5f + 10.0f * 0.01f * tableCos(phase * 0.63f);
    const float sampling = std::clamp(0.5f + 10.0f * 0.026f * tableSin(phase * 0.85f), 0.0f, 1.0f);
    // Where the picture's middle (0.5) lands on the screen.
    const float boundary = sampling > 0.5f ? 128.0f * mesh * 0.5f / sampling
                                           : 128.0f * (mesh + (1.0f - mesh) * (0.5f - sampling) / (1.0f - sampling));
    ASSERT_GT(std::fabs(boundary - 64.0f), 4.0f) << "the test needs a visible move";
    drawScene();
    EXPECT_TRUE(colourNear(pixel(64, int(boundary) - 2), kRed)) << boundary;
    EXPECT_TRUE(colourNear(pixel(64, int(boundary) + 2), kGreen)) << boundary;

    // Mode 3 shades the rows toward the tint where they are squeezed.
    wave->waveMode = 3;
    wave->waveTint = 0x000000;
    drawScene();
    const Rgba squeezedEdge = pixel(64, sampling > 0.5f ? 1 : 126);
    EXPECT_LT(squeezedEdge.r + squeezedEdge.g, 250) << "the squeezed cell's edge darkens: " << squeezedEdge;
}

TEST_F(SceneDrawing, AHighlightRedrawsTheFrameAddedOrDarkened)
{
    load(elementText("stone", "grey.png", 64, 64, 64, 64, 0));
    struct Case {
        float highlight;
        int expected;
    } cases[] = {{0.0f, 100}, {0.5f, 150}, {-0.5f, 50}, {1.0f, 200}};
    for (const Case& c : cases) {
        element("stone")->highlight.setNumber(c.highlight);
        drawScene();
        EXPECT_TRUE(colourNear(pixel(64, 64), Rgba{c.expected, c.expected, c.expected, 255}, 3)) << c.highlight;
    }
    // The renderable's own blend mode comes back afterwards.
    EXPECT_EQ(element("stone")->renderable->blendMode, 0);
}

TEST_F(SceneDrawing, TheCameraMovesTheView)
{
    load(elementText("dot", "green.png", 64, 64, 16, 16, 0));
    ASSERT_NE(scene->camera, nullptr);
    drawScene();
    EXPECT_TRUE(colourNear(pixel(64, 64), kGreen));

    // The camera looks 30 units further right: the scene moves left.
    scene->camera->cameraElement->x.setNumber(64 + 30);
    scene->tick();
    drawScene();
    EXPECT_TRUE(colourNear(pixel(34, 64), kGreen));
    EXPECT_TRUE(colourNear(pixel(64, 64), kBlack));
    EXPECT_EQ(window->worldX(), 0.0f) << "the view is reset after the scene";

    // Without the camera the scene draws unmoved.
    window->setWorldView(0, 0, 0, 1, true);
    scene->draw(1.0f, nullptr, false);
    HoTextureBatch::flush();
    EXPECT_TRUE(colourNear(pixel(64, 64), kGreen));
}

// Zoomed out ("#CAMERA_SCALE" below 1), the view shows more of the scene
// than the camera's rectangle; what lies there, wholly outside that
// rectangle, is drawn too, whatever the camera's pivot.
TEST_F(SceneDrawing, AZoomedOutCameraDrawsWhatLiesAroundItsRectangle)
{
    struct Case {
        const char* pivot;  // records of the CAMERA's pivot
        float pivotX, pivotY;
    } cases[] = {{"", 0.5f, 0.5f}, {"U 0\nV 0\n", 0.0f, 0.0f}, {"U 1\nV 0.25\n", 1.0f, 0.25f}};
    const std::pair<const char*, EVector2> dots[] = {
        {"a", {12, 12}}, {"b", {116, 12}}, {"c", {116, 116}}, {"d", {12, 116}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pivot " << c.pivotX << ", " << c.pivotY);
        std::string records = std::string("O CAMERA\n") + c.pivot;
        for (const auto& [name, screen] : dots)
            records += std::string("O ") + name + ".png:green.png\nI green.png\nW 12\nH 12\n";  // placed below
        load(records);
        HoSceneCamera& camera = *scene->camera;
        // The camera's rectangle on the window, zoomed out by half.
        camera.cameraElement->x.setNumber(c.pivotX * kSize);
        camera.cameraElement->y.setNumber(c.pivotY * kSize);
        camera.scaleValue->setNumber(0.5f);
        scene->tick();
        // A dot where the view shows each corner of the window; some lie
        // outside the camera's rectangle (0 to 128 on both axes).
        int outside = 0;
        for (const auto& [name, screen] : dots) {
            EVector2 place = screen;
            camera.screenToScene(place);
            if (place.x < -6 || place.x > kSize + 6 || place.y < -6 || place.y > kSize + 6)
                ++outside;
            element(name)->x.setNumber(place.x);
            element(name)->y.setNumber(place.y);
            element(name)->changed = true;
        }
        EXPECT_GE(outside, 2);
        scene->tick();
        drawScene();
        for (const auto& [name, screen] : dots) {
            const Rgba shown = pixel(int(screen.x), int(screen.y));
            EXPECT_TRUE(colourNear(shown, kGreen)) << name << " " << shown;
        }
    }
}

TEST_F(SceneDrawing, TheOlderCameraLogicZoomsAndKeepsIgnoringElements)
{
    world.seam.setSetting("camera.force_old_logic", "1");
    load("O CAMERA.png:CAMERA.png\nW 128\nH 128\nX 1\nK 0 64\nY 1\nK 0 64\nZ 1\nK 0 0\n" +
         elementText("dot", "green.png", 80, 64, 8, 8, 0) + elementText("hud", "red.png", 10, 10, 8, 8, 0));
    ASSERT_TRUE(scene->camera->usesElementLogic());
    element("hud")->ignoreCamera.setNumber(1);
    scene->camera->scaleValue->setNumber(2.0f);
    drawScene();
    // Zoom 2 about the screen centre: 16 units right of it become 32.
    EXPECT_TRUE(colourNear(pixel(64 + 32, 64), kGreen));
    EXPECT_TRUE(colourNear(pixel(10, 10), kRed)) << "drawn at its screen place while the camera zooms";
}

TEST_F(SceneDrawing, JoiningRunsOfOnePictureChangesNoPixel)
{
    // Half-transparent elements overlapping in depth order, in runs over one
    // picture broken by the things that must split them: a highlight (the
    // same picture added), a crop (the stencil), a mask, a wave grid and a
    // draw callback that clips.
    pictures::writePng("scenes/t/mask.png", 4, 4, [](int x, int) {
        return x < 2 ? pictures::kWhite : pictures::Colour{255, 255, 255, 0};
    });
    const char* images[] = {"red.png", "green.png", "white.png", "halves.png"};
    std::string records = elementText("frame", "", 40, 40, 60, 60, 100) +
                          elementText("mask", "mask.png", 90, 90, 40, 40, 100);
    constexpr int kElements = 40;
    for (int i = 0; i < kElements; ++i)
        records += elementText("e" + std::to_string(i), images[i / 5 % 4], float(8 + i * 37 % 112),
                               float(8 + i * 53 % 112), 24, 24, float(kElements - i));
    load(records);
    element("mask")->visible = false;
    for (int i = 0; i < kElements; ++i)
        element(("e" + std::to_string(i)).c_str())->alpha.setNumber(0.6f);
    element("e2")->highlight.setNumber(0.5f);
    for (const char* name : {"e11", "e12"})
        element(name)->cropElement = element("frame");
    element("e17")->maskElement = element("mask");
    element("e22")->waveRows = 2;
    element("e22")->waveRowAmplitude = 5.0f;
    element("e27")->drawCallback = [](ESceneElement*, HoScene*) {
        sceneDrawWindow()->setClipRect(true, 0, 0, 100, 100);
    };

    auto capture = [&](bool coalescing, int& calls) {
        KBatch::setCoalescing(coalescing);
        KGraphic::resetDrawCallCount();
        drawScene();
        calls = KGraphic::drawCallCount();
        std::vector<uint8_t> rgba;
        int width = 0, height = 0;
        EXPECT_TRUE(window->captureBackBuffer(rgba, width, height));
        KBatch::setCoalescing(true);
        window->setClipRect(false, 0, 0, 0, 0);
        return rgba;
    };
    int joinedCalls = 0, separateCalls = 0;
    const std::vector<uint8_t> joined = capture(true, joinedCalls);
    const std::vector<uint8_t> separate = capture(false, separateCalls);
    ASSERT_EQ(joined.size(), size_t(kSize * kSize * 4));
    EXPECT_TRUE(joined == separate) << "the pixels differ";
    EXPECT_LT(joinedCalls, separateCalls / 2) << joinedCalls << " calls joined against " << separateCalls;
    EXPECT_FALSE(colourNear(pixel(64, 64), kBlack)) << "the scene was drawn";
}

} // namespace

// A found object's list entry (wipe kind 1) is uncovered from the left by its
// wipe: its x1 crop follows the wipe's progress once the wipe has started.
TEST_F(SceneDrawing, ARevealingListEntryIsCroppedByItsWipe)
{
    load(elementText("entry", "green.png", 64, 64, 40, 40, 0));  // 44..84
    HoSceneElementHoInfo info;
    info.disappearing = true;
    info.disappearType = 1;
    info.disappearMinX = 0.0f;
    info.disappearMaxX = 40.0f;
    info.disappearHeight = 10.0f;
    element("entry")->hoInfo = &info;
    struct Case {
        int timer;
        Rgba atLeftQuarter;
    } cases[] = {{-5, kGreen}, {10, kBlack}};
    for (const Case& c : cases) {
        info.disappearTimer = c.timer;
        drawScene();
        EXPECT_TRUE(colourNear(pixel(48, 64), c.atLeftQuarter)) << "timer " << c.timer;
        EXPECT_TRUE(colourNear(pixel(60, 64), kGreen)) << "timer " << c.timer;
    }
    EXPECT_FALSE(window->clipEnabled()) << "the clip is off after the entry";
    element("entry")->hoInfo = nullptr;
}

// A canvas is all its element draws: no text (nor field, nor glow) after it,
// and its shader does not outlast it.
TEST_F(SceneDrawing, ACanvasEndsItsElementsDrawing)
{
    load(elementText("card", "green.png", 64, 64, 40, 40, 0));
    ESceneElement* card = element("card");
    card->text.setText(Strova::internName("label"));
    // Text drawn as a red square over the element.
    auto previous = sceneDrawHooks().drawText;
    sceneDrawHooks().drawText = [](ESceneElement*, float) {
        KGraphic square;
        square.drawRect(60, 60, 68, 68, 1, 0, 0, 1);
    };
    drawScene();
    EXPECT_TRUE(colourNear(pixel(64, 64), kRed)) << "a picture's text";

    giveCanvas(card);
    drawScene();
    EXPECT_TRUE(colourNear(pixel(64, 64), kGreen)) << "the canvas without text";
    EXPECT_TRUE(colourNear(pixel(50, 50), kGreen));
    sceneDrawHooks().drawText = previous;
}

// A canvas drawn right after a cropped element keeps to its own crop (none),
// not to the one left in the stencil.
TEST_F(SceneDrawing, ACanvasAfterACroppedElementIsNotCutByThatCrop)
{
    load(elementText("frame", "", 16, 16, 16, 16, 0) + elementText("cropped", "white.png", 16, 16, 32, 32, 10) +
         elementText("card", "green.png", 64, 64, 40, 40, 1));
    element("cropped")->cropElement = element("frame");
    ESceneElement* card = element("card");
    giveCanvas(card);
    drawScene();
    EXPECT_TRUE(colourNear(pixel(16, 16), kWhite)) << "the cropped element";
    EXPECT_TRUE(colourNear(pixel(64, 64), kGreen)) << "the canvas, whole";
}
