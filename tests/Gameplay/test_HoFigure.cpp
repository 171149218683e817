// Figures made from the elements of a real scene and drawn into the 128 x 128
// test window (scene units are window pixels): the children a template
// brings, the setters that carry them along, the frame time, and the
// template's resources shared by several figures. Runs under Xvfb.
#include "SceneObjects/SceneDrawingFixture.h"

#include "Core/HoKept.h"
#include "Core/HoTexture.h"
#include "Gameplay/HoFigure.h"
#include "SceneObjects/ESceneElement.h"
#include "Support/PictureFiles.h"

#include <cmath>
#include <memory>
#include <sstream>
#include <string>

namespace {

// An element of picture image, w x h, at local (x, y) and depth z, its
// horizontal scale sx, child of parent (none when empty).
std::string element(const std::string& name, const std::string& image, float x, float y, float w, float h, float z,
                    const std::string& parent = "", float sx = 1.0f)
{
    std::ostringstream text;
    text << "O " << name << "\nI " << image << "\n";
    if (!parent.empty())
        text << "P " << parent << "\n";
    text << "W " << w << "\nH " << h << "\nX 1\nK 0 " << x << "\nY 1\nK 0 " << y << "\nZ 1\nK 0 " << z
         << "\nR 1\nK 0 " << sx << "\n";
    return text.str();
}

class FigureTest : public SceneDrawingTest {
protected:
    void SetUp() override
    {
        SceneDrawingTest::SetUp();
        pictures::writeSolidPng("scenes/t/red.png", 4, 4, pictures::kRed);
        pictures::writeSolidPng("scenes/t/green.png", 4, 4, pictures::kGreen);
        pictures::writeSolidPng("scenes/t/blue.png", 4, 4, pictures::kBlue);
        engine.acquireTextureLists();
    }

    ESceneElement* find(const char* name) { return scene->findElement(name); }

    void drawFigure(HoFigure& figure)
    {
        window->setWorldView(0, 0, 0, 1, true);
        figure.draw(1.0f);
        HoTextureBatch::flush();
    }
};

TEST_F(FigureTest, ChildrenAboveTheTemplateDrawBeforeItAndThoseBelowAfter)
{
    // The template lies at 300 (off screen): a figure is placed by its owner.
    // Its "far" child is deeper (drawn first), its "near" child shallower.
    load(element("base", "red.png", 300, 300, 40, 40, 10) + element("far", "green.png", 20, 0, 40, 40, 5, "base") +
         element("near", "blue.png", -20, 0, 40, 40, -5, "base"));
    HoFigure figure(scene.get(), find("base"));
    ASSERT_EQ(figure.children.count, 2);
    EXPECT_EQ(figure.children[0]->element, find("near")) << "children by ascending z";
    EXPECT_EQ(figure.children[0]->z, -5.0f);
    EXPECT_EQ(figure.children[1]->z, 5.0f);

    figure.setX(64);
    figure.setY(64);
    EXPECT_EQ(figure.children[1]->x, 84.0f) << "children keep their local offsets";
    drawFigure(figure);
    EXPECT_TRUE(colourNear(pixel(74, 64), kRed)) << "the figure over its far child";
    EXPECT_TRUE(colourNear(pixel(54, 64), kBlue)) << "the near child over the figure";
    EXPECT_TRUE(colourNear(pixel(100, 64), kGreen)) << "the far child where nothing covers it";
    EXPECT_TRUE(colourNear(pixel(64, 100), kBlack));
}

TEST_F(FigureTest, SettersCarryTheChildrenAlong)
{
    load(element("base", "red.png", 300, 300, 100, 40, 10) +
         element("wide", "green.png", 10, 0, 50, 10, 2, "base", 0.8f) +
         element("thin", "blue.png", 0, 10, 50, 10, 3, "base", 0.2f));
    HoFigure figure(scene.get(), find("base"));
    ASSERT_EQ(figure.children.count, 2);
    HoFigure* wide = figure.children[0];
    HoFigure* thin = figure.children[1];
    ASSERT_EQ(thin->element, find("thin"));
    ASSERT_FLOAT_EQ(wide->scaleX, 0.8f);

    // Scales shift by the difference and stop at 0.
    figure.setScaleX(0.5f);
    EXPECT_FLOAT_EQ(wide->scaleX, 0.3f);
    EXPECT_EQ(thin->scaleX, 0.0f);
    figure.setScaleX(-2.0f);
    EXPECT_EQ(figure.scaleX, 0.0f);

    // Turning adds to the children's angles without moving them.
    figure.setAngle(30.0f);
    EXPECT_EQ(wide->angle, 30.0f);
    EXPECT_EQ(wide->x, 10.0f);
    EXPECT_EQ(wide->y, 0.0f);

    // A wider figure makes its children narrower: 100 -> 200 takes 50 to 25.
    figure.setScaleX(1.0f);
    thin->setScaleX(1.0f);
    thin->width = 50.0f;
    EXPECT_EQ(figure.setWidth(200.0f), 200.0f);
    EXPECT_FLOAT_EQ(thin->width, 25.0f);
    EXPECT_EQ(thin->scaleX, 1.0f);

    // A size of 0 leaves the children's displayed sizes as they were.
    EXPECT_EQ(figure.setWidth(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(thin->width, 25.0f);
    EXPECT_EQ(figure.setHeight(0.0f), 0.0f);
    EXPECT_TRUE(std::isfinite(thin->height));
    EXPECT_FLOAT_EQ(thin->height, 10.0f);
}

TEST_F(FigureTest, FrameTimeFollowsTheTemplatesAnimationSettings)
{
    load(element("base", "red.png", 300, 300, 10, 10, 0));
    ESceneElement* base = find("base");
    struct Case {
        int from, to;
        float expected;  // after 10 ticks at speed 1
    } cases[] = {
        {0, 5, 10.0f},   // from frame 0 on it runs without a limit
        {-1, 5, 5.0f},   // from a negative start it stops at the end
        {8, 3, 3.0f},    // backward, stopping at the end frame
    };
    for (const Case& c : cases) {
        base->animateFrom = c.from;
        base->animateTo = c.to;
        base->animationSpeed = 1.0f;
        base->animationActive = true;
        HoFigure figure(scene.get(), base);
        figure.frameTime = static_cast<float>(c.from);
        for (int i = 0; i < 10; ++i)
            figure.tick();
        EXPECT_EQ(figure.frameTime, c.expected) << c.from << " to " << c.to;
        EXPECT_FALSE(base->animationActive);
    }
    HoFigure still(scene.get(), base);
    still.setAnimating(false);
    still.tick();
    EXPECT_EQ(still.frameTime, 0.0f) << "a figure not animating keeps its frame";
}

TEST_F(FigureTest, TheLastFigureOfATemplateUnloadsItsPicture)
{
    load(element("base", "red.png", 300, 300, 20, 20, 0));
    ESceneElement* base = find("base");
    // Only the figures hold the picture.
    scene->unloadResources();
    auto first = std::make_unique<HoFigure>(scene.get(), base);
    HoFigure second(scene.get(), base);
    EXPECT_EQ(base->figureLoads, 2);
    second.setX(64);
    second.setY(64);

    first.reset();
    drawFigure(second);
    EXPECT_TRUE(colourNear(pixel(64, 64), kRed)) << "a live figure keeps its picture";

    {
        HoFigure third(scene.get(), base);
        EXPECT_EQ(base->figureLoads, 2);
    }
    second.bind(nullptr);
    EXPECT_EQ(base->figureLoads, 0);
    EXPECT_EQ(base->renderable->getTexture()->picture(), nullptr) << "the last figure unloaded the picture";

    // A template its scene loaded by drawing stays the scene's.
    base->loadResources();
    base->loadedByDrawing = true;
    {
        HoFigure borrowed(scene.get(), base);
        EXPECT_EQ(base->figureLoads, 0);
    }
    EXPECT_NE(base->renderable->getTexture()->picture(), nullptr);
    base->loadedByDrawing = false;
    base->unloadResources();
}

} // namespace

TEST_F(FigureTest, ElementsWhoseParentsFormALoopGiveAFiniteCopy)
{
    load(element("a", "red.png", 300, 300, 20, 20, 0, "b") + element("b", "green.png", 300, 300, 20, 20, 0, "a"));
    HoFigure figure(scene.get(), find("a"));
    int depth = 0;
    for (const HoFigure* level = &figure; level->children.count > 0; level = level->children.items[0])
        ++depth;
    EXPECT_EQ(depth, HoScene::kMaxSceneDepth);
}

// The template goes first (its scene's state swept while the figure lives):
// the figure gives back the load it took on it.
TEST_F(FigureTest, AFigureWhoseTemplateGoesGivesBackItsLoad)
{
    load(element("base", "red.png", 300, 300, 20, 20, 0));
    ESceneElement* base = find("base");
    scene->unloadResources();
    HoFigure figure(scene.get(), base);
    ASSERT_EQ(base->figureLoads, 1);
    ASSERT_NE(base->renderable->getTexture()->picture(), nullptr);

    keptrefs::released(base, sizeof(*base));  // as the sweep drops what points at it
    EXPECT_TRUE(figure.element == nullptr);
    EXPECT_EQ(base->figureLoads, 0);
    EXPECT_EQ(base->renderable->getTexture()->picture(), nullptr) << "the picture the figure loaded went back";
}
