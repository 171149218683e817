// Tests of the match-3 figure layers and drawing: the passes drawn through
// the real scene drawing into a 128 x 128 window (pixels read back under
// Xvfb), a layer's lifetime and a sprite sheet's frames.
#include "SceneObjects/SceneDrawingFixture.h"

#include "Core/HoNameTable.h"
#include "MiniGames/HoScenesMatch3.h"
#include "MiniGames/HoScenesMatch3Effects.h"
#include "Support/PictureFiles.h"

#include <deque>
#include <string>

namespace {

// A properties object made in code: script functions of the scene with
// named values, and arrays the test owns.
class Properties {
public:
    explicit Properties(HoScriptContext* script) : script_(script) {}

    HoScriptFunction* object(const std::string& name) { return script_->getFunction(internName(name.c_str())); }
    static void set(HoScriptFunction* object, const char* key, const EValue& value)
    {
        *object->properties.findValue(internName(key), true) = value;
    }
    EValue array(const std::vector<HoScriptFunction*>& entries)
    {
        EValueArray& array = arrays_.emplace_back();
        for (HoScriptFunction* entry : entries) {
            EValue& value = values_.emplace_back();
            value.setFunction(entry);
            array.setAt(array.count, &value);
        }
        EValue result;
        result.setArray(&array);
        return result;
    }

private:
    HoScriptContext* script_;
    std::deque<EValueArray> arrays_;
    std::deque<EValue> values_;
};

class Match3Drawing : public SceneDrawingTest {
protected:
    // A board of two 64-unit cells across the window's middle, a red figure
    // in the left one and a blue figure in the right one.
    void SetUp() override
    {
        SceneDrawingTest::SetUp();
        // The board's particle layers take their pictures as the engine
        // makes them for every emitter.
        installParticlePictures();
        pictures::writeSolidPng("scenes/t/red.png", 4, 4, pictures::kRed);
        pictures::writeSolidPng("scenes/t/blue.png", 4, 4, pictures::kBlue);
        // A green spark a tick that drifts right a unit a tick; its element
        // has a picture too, so a kind can show it.
        pictures::writeSolidPng("data/particles/dot.png", 4, 4, pictures::kWhite);
        pictures::writeBytes("data/particles/spark.particles",
                             "I dot.png\nX 16\nY 16\nS 0.1\nT 0.1\nD 0\nV 100\nE 100\nL 1\nF 0 0\nR 0\nG 255\nB 0\nZ 1\n");
        pictures::writeBytes("scenes/t/t.scene", "O board\nW 128\nH 64\nX 1\nK 0 64\nY 1\nK 0 64\n"
                                                 "O red.png:red.png\nI red.png\nW 64\nH 64\nX 1\nK 0 900\nY 1\nK 0 900\n"
                                                 "O blue.png:blue.png\nI blue.png\nW 64\nH 64\nX 1\nK 0 900\nY 1\nK 0 900\n"
                                                 "O spark.particles:spark.particles\nI red.png\nW 64\nH 64\n"
                                                 "X 1\nK 0 900\nY 1\nK 0 900\nE 1\nK 0 0\n");
        engine.acquireTextureLists();
        auto* board = new HoScenesMatch3(nullptr);
        scene.reset(board);
        startGameplayScene(*scene, "t", "scenes/t");
        scene->loadResources();

        Properties p(scene->script);
        HoScriptFunction* props = p.object("props");
        HoScriptFunction* kinds[2] = {p.object("red"), p.object("blue")};
        const char* names[2] = {"red", "blue"};
        for (int k = 0; k < 2; ++k) {
            EValue element;
            element.setElement(scene->findElement(internName(names[k])));
            Properties::set(kinds[k], "background", element);
            Properties::set(kinds[k], "foreground", EValue());
            Properties::set(kinds[k], "color", EValue::makeNumber(static_cast<float>(k + 1)));
            Properties::set(kinds[k], "type", EValue::makeNumber(0));
            Properties::set(kinds[k], "drop_chance", EValue::makeNumber(0));
        }
        HoScriptFunction* fields[2] = {p.object("left"), p.object("right")};
        for (int i = 0; i < 2; ++i) {
            Properties::set(fields[i], "figure", EValue::makeNumber(static_cast<float>(i)));
            Properties::set(fields[i], "bottom", EValue::makeNumber(-1));
            Properties::set(fields[i], "top", EValue::makeNumber(-1));
            Properties::set(fields[i], "type", EValue::makeNumber(0));
        }
        EValue table;
        table.setElement(scene->findElement(internName("board")));
        Properties::set(props, "table", table);
        Properties::set(props, "cols", EValue::makeNumber(2));
        Properties::set(props, "rows", EValue::makeNumber(1));
        Properties::set(props, "figures", p.array({kinds[0], kinds[1]}));
        Properties::set(props, "fields", p.array({fields[0], fields[1]}));
        Properties::set(props, "created", EValue::makeNumber(1));
        EValue value;
        value.setFunction(props);
        ASSERT_TRUE(board->readProperties(&value)) << world.allMessages();
        match3 = board;
    }

    HoScenesMatch3* match3 = nullptr;
};

} // namespace

TEST_F(Match3Drawing, FiguresDrawAtTheirCellsInPassOrder)
{
    drawScene();
    EXPECT_TRUE(colourNear(pixel(32, 64), kRed));
    EXPECT_TRUE(colourNear(pixel(96, 64), kBlue));
    EXPECT_TRUE(colourNear(pixel(64, 16), kBlack)) << "nothing outside the board";

    // Both figures on the left cell: the higher pass draws last, the pool
    // order decides within a pass.
    HoScenesMatch3::Figure* red = match3->cellAt(0, 0)->figure;
    HoScenesMatch3::Figure* blue = match3->cellAt(1, 0)->figure;
    blue->x = red->x;
    struct Case {
        int redPass, bluePass;
        Rgba top;
    } cases[] = {{0, 0, kBlue}, {2, 0, kRed}, {2, 1, kRed}, {2, 3, kBlue},
                 {1, 0, kRed}};
    for (const Case& c : cases) {
        red->drawPass = c.redPass;
        blue->drawPass = c.bluePass;
        drawScene();
        EXPECT_TRUE(colourNear(pixel(32, 64), c.top)) << c.redPass << " " << c.bluePass;
        EXPECT_TRUE(colourNear(pixel(96, 64), kBlack));
    }
}

TEST_F(Match3Drawing, TheBoardElementCarriesTheFigures)
{
    // Turned a quarter about its centre, the row of cells stands upright.
    ESceneElement* board = scene->findElement(internName("board"));
    board->angle.setNumber(90);
    drawScene();
    EXPECT_TRUE(colourNear(pixel(64, 96), kRed)) << "the left cell turned to the bottom";
    EXPECT_TRUE(colourNear(pixel(64, 32), kBlue));
    EXPECT_TRUE(colourNear(pixel(20, 64), kBlack));

    board->angle.setNumber(0);
    board->sx.setNumber(0.5f);
    drawScene();
    EXPECT_TRUE(colourNear(pixel(48, 64), kRed)) << "half the distance and half the width";
    EXPECT_TRUE(colourNear(pixel(30, 64), kBlack));
    EXPECT_TRUE(colourNear(pixel(80, 64), kBlue));
}

TEST_F(Match3Drawing, ALifetimeHidesTheLayerAfterItsUpdates)
{
    HoScenesMatch3::Figure* red = match3->cellAt(0, 0)->figure;
    HoScenesMatch3::FigureLayer& overlay = red->overlay;
    match3->setLayer(red, overlay, match3->kinds[1], 1);
    overlay.lifetime = 20;
    ASSERT_EQ(overlay.updateCounter, 1.0f) << "setting the layer updates it once";
    for (int update = 2; update <= 20; ++update)
        match3->updateFrame(overlay);
    EXPECT_TRUE(overlay.visible);
    drawScene();
    EXPECT_FALSE(overlay.visible) << "the 21st update";
    EXPECT_TRUE(colourNear(pixel(32, 64), kRed));
    drawScene();
    EXPECT_TRUE(colourNear(pixel(32, 64), kRed)) << "the blue overlay stays hidden";
}

TEST_F(Match3Drawing, ASpriteSheetAdvancesWithContentTime)
{
    // A 4 x 2 sheet at 10 frames a second on an animated layer; content
    // time stands at 0 here, so the times are set relative to it.
    HoSceneImage sheet;
    sheet.columns = 4;
    sheet.rows = 2;
    sheet.framesPerSecond = 10;
    HoScenesMatch3::FigureLayer layer;
    layer.renderable = &sheet;
    layer.recordW = 400;
    layer.recordH = 200;
    layer.animated = true;
    layer.lastFrameTime = -100;
    match3->updateFrame(layer);
    EXPECT_EQ(layer.frameIndex, 1);
    EXPECT_EQ(layer.sourceLeft, 100.0f);
    EXPECT_EQ(layer.sourceBottom, 100.0f);

    layer.frameIndex = 7;
    layer.lastFrameTime = -100;
    match3->updateFrame(layer);
    EXPECT_EQ(layer.frameIndex, 0) << "wraps after the last frame";
    layer.frameIndex = 6;
    layer.lastFrameTime = -50;
    match3->updateFrame(layer);
    EXPECT_EQ(layer.frameIndex, 6) << "half a frame's time shows the same frame";
    EXPECT_EQ(layer.sourceTop, 100.0f);
    EXPECT_EQ(layer.sourceLeft, 200.0f);
}

TEST_F(Match3Drawing, AParticleLayerFollowsItsFigure)
{
    ESceneElement* emitter = scene->findElement(internName("spark"));
    ASSERT_NE(emitter, nullptr);
    ASSERT_NE(emitter->particleSystem, nullptr);
    HoScenesMatch3::FigureKind spark;
    spark.background = emitter;
    HoScenesMatch3::Figure* red = match3->cellAt(0, 0)->figure;
    match3->setLayer(red, red->main, spark, 1);
    ASSERT_NE(red->main.particles, nullptr);

    emitter->speed.setNumber(1.0f);
    match3->cellStep();
    EXPECT_EQ(emitter->x.number, 900.0f) << "the element stays where it stands";
    drawScene();
    EXPECT_TRUE(colourNear(pixel(33, 64), kGreen)) << "the spark, born at the figure";
    EXPECT_TRUE(colourNear(pixel(20, 64), kBlack)) << "in place of the figure's picture";
    EXPECT_TRUE(colourNear(pixel(96, 64), kBlue));

    match3->resetFigure(red);
    EXPECT_EQ(red->main.particles, nullptr) << "the emitter goes back to its pool";
}
