// The demo's lantern room drawn through the real scene drawing, a sixteenth
// of its size, into the test window: the background, the door, the chest,
// the window and the lantern show their own pictures' colours where they
// stand, the door its hover picture while hovered, the lantern's flame the
// cell of its sprite sheet that its time selects, and embers rise from the
// flame; the room reads back the same whether the kit joins elements over one
// picture into one draw call or not. Runs under Xvfb.
#include "Core/HoParticleSystem.h"
#include "Core/HoTextureBatch.h"
#include "Game/Strova.h"
#include "Kit/Base/KRandom.h"
#include "Kit/KBatch.h"
#include "Kit/KDrawingFixture.h"
#include "SceneObjects/HoParticleSystemInstance.h"
#include "SceneObjects/HoSceneDraw.h"
#include "SceneDrawingFixture.h"
#include "SceneWorld.h"

#include <algorithm>
#include <string>

namespace {

constexpr float kScale = 16;  // scene units per window pixel

// A window pixel over an element and the fractions of the element's
// unturned rectangle its centre falls on.
struct Probe {
    int x = 0, y = 0;
    float fx = 0, fy = 0;
};

class DemoSceneDrawing : public KDrawingTest {
protected:
    void SetUp() override
    {
        KDrawingTest::SetUp();
        KRandom::mersenneSeed(11);
        HoParticleSystem::setFolder(std::string(STROVA_SOURCE_DIR) + "/demo/data/particles/");
        startGameplayScene(scene, "lighthouse", std::string(STROVA_SOURCE_DIR) + "/demo/data/scenes/lighthouse");
        scene.loadResources();
    }
    void TearDown() override
    {
        scene.unloadResources();
        HoParticleSystem::setFolder("data/particles/");
        KDrawingTest::TearDown();
    }

    void drawScene()
    {
        window->setWorldView(0, 0, 0, 1, true);
        window->pushScale(1.0f / kScale, 1.0f / kScale);
        scene.render(1.0f);
        HoTextureBatch::flush();
        window->popTransform();
    }

    // The colour of a picture file at the fractions (fx, fy) of a region
    // (x1, y1, x2, y2 in pixels; the whole picture when null).
    static Rgba colourAt(const std::string& path, float fx, float fy, const float* region = nullptr)
    {
        KGraphic picture;
        std::vector<uint8_t> rgba;
        if (!picture.loadPicture(path) || !picture.readPixels(rgba))
            return {-1, -1, -1, -1};
        const int width = int(picture.getWidth()), height = int(picture.getHeight());
        const float whole[4] = {0, 0, float(width), float(height)};
        const float* r = region != nullptr ? region : whole;
        const int x = std::clamp(int(r[0] + fx * (r[2] - r[0])), 0, width - 1);
        const int y = std::clamp(int(r[1] + fy * (r[3] - r[1])), 0, height - 1);
        const uint8_t* p = rgba.data() + (size_t(y) * width + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }

    // The window pixel nearest the fractions (fx, fy) of an unturned element.
    static Probe probe(const ESceneElement* element, float fx, float fy)
    {
        float c[8];
        element->transform.corners(c);
        Probe at;
        at.x = int((c[0] + (c[2] - c[0]) * fx) / kScale);
        at.y = int((c[1] + (c[7] - c[1]) * fy) / kScale);
        at.fx = ((float(at.x) + 0.5f) * kScale - c[0]) / (c[2] - c[0]);
        at.fy = ((float(at.y) + 0.5f) * kScale - c[1]) / (c[7] - c[1]);
        return at;
    }

    // The fractions of another element that a probe's pixel centre falls on.
    static Probe reproject(const Probe& at, const ESceneElement* element)
    {
        float c[8];
        element->transform.corners(c);
        Probe other = at;
        other.fx = ((float(at.x) + 0.5f) * kScale - c[0]) / (c[2] - c[0]);
        other.fy = ((float(at.y) + 0.5f) * kScale - c[1]) / (c[7] - c[1]);
        return other;
    }

    static std::string pictureOf(const ESceneElement* element) { return element->renderable->name; }

    SceneWorld world;
    Strova engine{nullptr};
    KBatch batch;
    HoTextureBatchScope batchScope{&batch};
    HoSceneWindowScope windowScope{window.get()};
    ParticleDrawingScope particleDrawing;
    HoScene scene{nullptr};
};

TEST_F(DemoSceneDrawing, TheLanternRoomShowsItsPictures)
{
    drawScene();
    // A pixel near each element's centre shows its picture at the point of
    // the element that pixel covers; the door, window and chest lie over
    // the background.
    for (const char* name : {"portal_stairs", "chest", "window", "lantern", "BACKGROUND"}) {
        ESceneElement* element = scene.findElement(name);
        ASSERT_NE(element, nullptr) << name;
        const Probe at = probe(element, 0.5f, 0.5f);
        const Rgba expected = colourAt(pictureOf(element), at.fx, at.fy);
        ASSERT_NE(expected.r, -1) << name;
        EXPECT_TRUE(colourNear(pixel(at.x, at.y), expected, 24)) << name << " at " << at.x << ", " << at.y;
    }
}

TEST_F(DemoSceneDrawing, TheHoveredDoorShowsItsHoverPicture)
{
    // A point of the door's upper-left panel, whose colour the hover picture
    // changes.
    ESceneElement* door = scene.findElement("portal_stairs");
    const Probe at = probe(door, 0.27f, 0.17f);
    const std::string picture = pictureOf(door);
    const std::string hover = picture.substr(0, picture.size() - 4) + "_h.png";
    const Rgba plain = colourAt(picture, at.fx, at.fy), lit = colourAt(hover, at.fx, at.fy);
    ASSERT_FALSE(colourNear(plain, lit, 16)) << "the probe must see the pictures differ: " << plain << " " << lit;

    // The panel is flat, so the pixel shows its colour closely.
    drawScene();
    EXPECT_TRUE(colourNear(pixel(at.x, at.y), plain, 6));
    door->hoverLevel = 1.0f;
    drawScene();
    EXPECT_TRUE(colourNear(pixel(at.x, at.y), lit, 6));
}

TEST_F(DemoSceneDrawing, TheFlameShowsTheSheetCellOfItsTime)
{
    // Above the first cell's flame and below the top of the third's, which
    // is the tallest: the first is clear there and what lies behind shows
    // through (the lantern, or the room above its roof), the third is flame.
    ESceneElement* flame = scene.findElement("lantern_flame");
    const Probe at = probe(flame, 0.5f, 0.29f);
    Rgba behind {-1, -1, -1, -1};
    for (const char* name : {"lantern", "BACKGROUND"}) {
        const ESceneElement* element = scene.findElement(name);
        const Probe under = reproject(at, element);
        behind = colourAt(pictureOf(element), under.fx, under.fy);
        if (behind.a > 250)
            break;
    }
    float firstCell[4] = {}, thirdCell[4] = {};
    for (float time : {0.0f, 30.0f}) {
        flame->currentTime = time;
        float* cell = time == 0.0f ? firstCell : thirdCell;
        flame->renderable->getFrameRect(flame->frameTime(), cell);
        const Rgba sheet = colourAt(pictureOf(flame), at.fx, at.fy, cell);
        const bool clear = time == 0.0f;
        ASSERT_TRUE(clear ? sheet.a < 5 : sheet.a > 250) << time << ": " << sheet;
        drawScene();
        EXPECT_TRUE(colourNear(pixel(at.x, at.y), clear ? behind : sheet, 24))
            << "time " << time << " at " << at.x << ", " << at.y;
    }
    EXPECT_NE(firstCell[0], thirdCell[0]) << "the two times select different cells";
}

TEST_F(DemoSceneDrawing, EmbersRiseFromTheFlame)
{
    ESceneElement* embers = scene.findElement("embers");
    ASSERT_NE(embers, nullptr);
    ASSERT_NE(embers->particles, nullptr);
    EXPECT_GT(embers->particles->particles.count, 0) << "the first tick fills the air with embers";
    for (int i = 0; i < 100; ++i)
        scene.tick();
    ASSERT_NE(embers->particles, nullptr) << "the emitter loops";

    // A close view at half size of the air around the flame top (the
    // emitter at 900, 830): the embers add their glow to the room, above
    // the band they are born in and never below it.
    constexpr float kLeft = 772, kTop = 640, kZoom = 0.5f;
    auto capture = [&] {
        window->setWorldView(0, 0, 0, 1, true);
        window->pushScale(kZoom, kZoom);
        window->pushTranslation(-kLeft, -kTop);
        scene.render(1.0f);
        HoTextureBatch::flush();
        window->popTransform();
        window->popTransform();
        std::vector<uint8_t> rgba;
        int width = 0, height = 0;
        EXPECT_TRUE(window->captureBackBuffer(rgba, width, height));
        EXPECT_EQ(width, kSize);
        return rgba;
    };
    const std::vector<uint8_t> lit = capture();
    embers->visible = false;
    const std::vector<uint8_t> plain = capture();
    embers->visible = true;
    ASSERT_EQ(lit.size(), plain.size());

    int glowing = 0, belowTheirBirth = 0;
    const int lowestBirth = int((830 + 10 + 12 - kTop) * kZoom);  // band half-height, largest half-size
    for (size_t i = 0; i + 3 < lit.size(); i += 4) {
        const int gain = (lit[i] - plain[i]) + (lit[i + 1] - plain[i + 1]) + (lit[i + 2] - plain[i + 2]);
        if (gain < 30)
            continue;
        ++glowing;
        if (int(i / 4) / kSize > lowestBirth)
            ++belowTheirBirth;
    }
    EXPECT_GT(glowing, 20) << "embers are drawn";
    EXPECT_EQ(belowTheirBirth, 0) << "embers rise from where they are born";
}

TEST_F(DemoSceneDrawing, TheRoomIsTheSameWithAndWithoutJoinedDrawCalls)
{
    auto capture = [&](bool coalescing) {
        KBatch::setCoalescing(coalescing);
        drawScene();
        std::vector<uint8_t> rgba;
        int width = 0, height = 0;
        EXPECT_TRUE(window->captureBackBuffer(rgba, width, height));
        KBatch::setCoalescing(true);
        return rgba;
    };
    // The same tick for both: the embers stay where they are.
    const std::vector<uint8_t> joined = capture(true);
    const std::vector<uint8_t> separate = capture(false);
    ASSERT_EQ(joined.size(), size_t(kSize * kSize * 4));
    EXPECT_TRUE(joined == separate) << "the pixels differ";
}

} // namespace
