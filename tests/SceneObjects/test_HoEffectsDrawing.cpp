// Effects that draw their owner, read back from a 128 x 128 window under
// Xvfb: a gradient on a turned element, a brush hole that follows the brush,
// a rope clipped to its crop element, a canvas drawn in pieces by a rope, a
// black hole and a turning page, sand rows and a stretch between two
// anchors; what an effect removed by its own per-tick callback leaves.
#include "SceneDrawingFixture.h"

#include "SceneObjects/HoEffectBreakUp.h"
#include "Script/HoCommandTable.h"
#include "Script/HoScriptVariable.h"
#include "Support/PictureFiles.h"

#include <cmath>
#include <sstream>
#include <string>

namespace {

std::string elementText(const std::string& name, const std::string& image, float x, float y, float w, float h)
{
    std::ostringstream text;
    text << "O " << name << ":" << image << "\nI " << image << "\nW " << w << "\nH " << h << "\nX 1\nK 0 " << x
         << "\nY 1\nK 0 " << y << "\n";
    return text.str();
}

class EffectDrawing : public SceneDrawingTest {
protected:
    void SetUp() override
    {
        SceneDrawingTest::SetUp();
        registerMainCommandTable();
        pictures::writeSolidPng("scenes/t/white.png", 8, 8, pictures::kWhite);
        pictures::writeSolidPng("scenes/t/red.png", 8, 8, pictures::kRed);
        engine.acquireTextureLists();
    }

    void frame()
    {
        scene->tick();
        drawScene();
    }

    ESceneElement* element(const char* name) { return scene->findElement(name); }

    // Declares top-level script text (functions) in the scene's script.
    void declare(const std::string& text)
    {
        HoScriptContext* script = scene->script;
        if (script->topBlock == nullptr)
            script->topBlock = script->newBlock(false);
        script->parseScriptText(text.c_str(), script->topBlock, "test", false);
        script->compile();
    }

    static bool reddish(const Rgba& c) { return c[0] > 150 && c[2] < 100; }
    static bool bluish(const Rgba& c) { return c[2] > 150 && c[0] < 100; }
};

} // namespace

TEST_F(EffectDrawing, GradientFollowsTheTurnedRectangle)
{
    load(elementText("a", "white.png", 64, 64, 80, 80) + "A 1\nK 0 90\n");
    scene->tick();
    runScript("effect_gradient $a 255 0 0 1 0 0 255 1");
    frame();
    // Turned by 90 degrees the element's top edge lies on the left.
    EXPECT_TRUE(reddish(pixel(30, 64))) << pixel(30, 64)[0] << " " << pixel(30, 64)[2];
    EXPECT_TRUE(bluish(pixel(98, 64))) << pixel(98, 64)[0] << " " << pixel(98, 64)[2];
    const Rgba middle = pixel(64, 64);
    EXPECT_NEAR(middle[0], middle[2], 20) << "an even blend half way";
}

TEST_F(EffectDrawing, BrushHoleFollowsTheBrushWithoutAccumulating)
{
    load(elementText("a", "white.png", 64, 64, 80, 80) + elementText("b", "red.png", 44, 44, 20, 20));
    element("b")->visible = false;
    element("b")->changed = true;
    scene->tick();
    runScript("effect_brush $a $b");
    frame();
    EXPECT_TRUE(colourNear(pixel(44, 44), kBlack)) << "the hole under the brush";
    EXPECT_TRUE(colourNear(pixel(84, 84), kWhite));

    element("b")->x.setNumber(84);
    element("b")->y.setNumber(84);
    element("b")->changed = true;
    frame();
    frame();
    EXPECT_TRUE(colourNear(pixel(84, 84), kBlack)) << "the hole moved with the brush";
    EXPECT_TRUE(colourNear(pixel(44, 44), kWhite)) << "the old hole is filled again";

    // Ticks outrun frames: the brush moves in the first of two ticks and
    // stands still in the second, then one frame is drawn.
    element("b")->x.setNumber(44);
    element("b")->y.setNumber(44);
    element("b")->changed = true;
    scene->tick();
    scene->tick();
    drawScene();
    EXPECT_TRUE(colourNear(pixel(44, 44), kBlack)) << "the hole is where the brush stopped";
    EXPECT_TRUE(colourNear(pixel(84, 84), kWhite)) << "and no longer where it was";
}

TEST_F(EffectDrawing, BrushesPutBeyondAnyNumberEraseSafely)
{
    struct Case {
        const char* what;
        float x, scale;  // the brush's place and scale
        bool hole;       // whether the owner shows a hole at (84, 84)
    } cases[] = {
        {"far right", 1e30f, 1.0f, false},
        {"far left", -1e30f, 1.0f, false},
        {"nowhere", NAN, 1.0f, false},
        {"wider than any picture", 44.0f, 1e29f, true},
    };
    load(elementText("a", "white.png", 64, 64, 80, 80) + elementText("b", "red.png", 44, 44, 20, 20));
    element("b")->visible = false;
    scene->tick();
    runScript("effect_brush $a $b");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        element("b")->x.setNumber(c.x);
        element("b")->sx.setNumber(c.scale);
        element("b")->sy.setNumber(c.scale);
        element("b")->changed = true;
        frame();
        EXPECT_EQ(colourNear(pixel(84, 84), kBlack), c.hole);
        EXPECT_EQ(colourNear(pixel(84, 84), kWhite), !c.hole);
    }
}

TEST_F(EffectDrawing, BrushWithoutPixelsIsReported)
{
    load("O a:missing.png\nI missing.png\nW 10\nH 10\n" + elementText("b", "red.png", 44, 44, 20, 20));
    scene->tick();
    runScript("effect_brush $a $b");
    EXPECT_TRUE(world.hasMessage({"effect_brush don't created"})) << world.allMessages();
    EXPECT_EQ(element("a")->effects.count, 0);
}

TEST_F(EffectDrawing, RopeIsClippedToItsCropElement)
{
    load(elementText("a", "red.png", 0, 0, 10, 10) + "O b\nW 2\nH 2\nX 1\nK 0 14\nY 1\nK 0 64\n" +
         "O c\nW 2\nH 2\nX 1\nK 0 114\nY 1\nK 0 64\n" + "O k\nW 64\nH 128\nX 1\nK 0 32\nY 1\nK 0 64\n");
    ESceneElement* rope = element("a");
    rope->getNamedValue("rope_control_01", true)->value.setElement(element("b"));
    rope->getNamedValue("rope_control_03", true)->value.setElement(element("c"));
    rope->cropElement = element("k");
    scene->tick();
    runScript("effect_rope $a 100 3");
    frame();
    EXPECT_TRUE(colourNear(pixel(40, 64), kRed)) << "inside the crop";
    EXPECT_TRUE(colourNear(pixel(90, 64), kBlack)) << "outside the crop";
    rope->cropElement = nullptr;
    frame();
    EXPECT_TRUE(colourNear(pixel(90, 64), kRed)) << "without a crop the whole rope shows";
}

// A canvas (an element after draw_init) drawn in pieces by an effect shows
// each piece where the effect puts it: a rope's segments along the rope, a
// black hole's cells drawn in toward the hole, a turning page's strips over
// the page. The whole canvas at its element's place, once per piece, shows
// none of that.
TEST_F(EffectDrawing, EffectsDrawACanvasInItsPieces)
{
    {
        SCOPED_TRACE("rope");
        load(elementText("a", "red.png", 0, 0, 10, 10) + "O b\nW 2\nH 2\nX 1\nK 0 14\nY 1\nK 0 64\n" +
             "O c\nW 2\nH 2\nX 1\nK 0 114\nY 1\nK 0 64\n");
        ESceneElement* rope = element("a");
        rope->getNamedValue("rope_control_01", true)->value.setElement(element("b"));
        rope->getNamedValue("rope_control_03", true)->value.setElement(element("c"));
        scene->tick();
        runScript("draw_init $a\neffect_rope $a 100 3");
        ASSERT_NE(rope->drawableCanvas, nullptr);
        frame();
        EXPECT_TRUE(colourNear(pixel(40, 64), kRed)) << pixel(40, 64);
        EXPECT_TRUE(colourNear(pixel(90, 64), kRed)) << pixel(90, 64);
        EXPECT_TRUE(colourNear(pixel(2, 2), kBlack)) << pixel(2, 2) << " nothing at the element's own place";
    }
    {
        SCOPED_TRACE("black hole");
        load(elementText("a", "white.png", 64, 64, 80, 80));
        scene->tick();
        runScript("draw_init $a\neffect_blackhole $a 100 100 1");
        for (int i = 0; i < 60; ++i)
            scene->tick();
        frame();
        EXPECT_TRUE(colourNear(pixel(90, 90), kWhite)) << pixel(90, 90) << " drawn in toward the hole";
        EXPECT_TRUE(colourNear(pixel(30, 30), kBlack)) << pixel(30, 30) << " the far corner is drawn in";
    }
    {
        SCOPED_TRACE("change page");
        load(elementText("p", "", 64, 64, 64, 64) + elementText("f", "white.png", 116, 116, 8, 8) +
             elementText("k", "red.png", 12, 116, 8, 8));
        scene->tick();
        runScript("draw_init $f\neffect_changepage $p $f $k 0");
        ASSERT_EQ(element("p")->effects.count, 1);
        frame();
        // The front lies on the half of the page beside the spine, the page's
        // middle; the other half is still bare.
        EXPECT_TRUE(colourNear(pixel(48, 64), kWhite)) << pixel(48, 64);
        EXPECT_TRUE(colourNear(pixel(40, 50), kWhite)) << pixel(40, 50);
        EXPECT_TRUE(colourNear(pixel(84, 64), kBlack)) << pixel(84, 64);
    }
}

TEST_F(EffectDrawing, SandStartsARowEveryFiveTicks)
{
    load(elementText("a", "white.png", 64, 64, 40, 100));
    scene->tick();
    HoEffectSand* sand = new HoEffectSand(element("a"), 4, 10, 2.0f);
    element("a")->addEffect(sand);
    EXPECT_EQ(sand->startedRows, 1);
    for (uint32_t tick = 2; tick <= 46; ++tick) {
        sand->tick();
        EXPECT_EQ(sand->startedRows, std::min(10, static_cast<int>(tick) / 5 + 1)) << "tick count " << tick;
    }
    frame();
    EXPECT_TRUE(colourNear(pixel(64, 64), kWhite)) << "the grains still cover the picture";
}

// A grid past a million cells only hangs the game: columns and rows are cut
// down to it, whichever of them is huge.
TEST_F(EffectDrawing, SandGridsStayWithinAMillionCells)
{
    load(elementText("a", "white.png", 64, 64, 40, 100));
    scene->tick();
    struct Case {
        int columns, rows, keptColumns, keptRows;
    };
    for (const Case& c : {Case{1000000000, 1, 1 << 20, 1}, Case{1, 1000000000, 1, 1 << 20},
                          Case{4096, 4096, 4096, 256}, Case{4, 10, 4, 10}}) {
        SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows));
        HoEffectSand sand(element("a"), c.columns, c.rows, 2.0f);
        EXPECT_EQ(sand.columns, c.keptColumns);
        EXPECT_EQ(sand.rows, c.keptRows);
        EXPECT_EQ(sand.cells.size(), static_cast<size_t>(c.keptColumns) * c.keptRows);
    }
}

TEST_F(EffectDrawing, StretchDrawsTilesBetweenItsAnchors)
{
    load(elementText("a", "red.png", 0, 0, 10, 12) + "O b\nW 2\nH 2\nX 1\nK 0 20\nY 1\nK 0 20\n" +
         "O c\nW 2\nH 2\nX 1\nK 0 20\nY 1\nK 0 110\n");
    scene->tick();
    runScript("effect_stretch $a $b $c");
    frame();
    EXPECT_TRUE(colourNear(pixel(20, 30), kRed));
    EXPECT_TRUE(colourNear(pixel(20, 100), kRed));
    EXPECT_TRUE(colourNear(pixel(60, 60), kBlack));
    EXPECT_TRUE(colourNear(pixel(0, 0), kBlack)) << "the element's own place stays empty";
}

TEST_F(EffectDrawing, ShineGlowsOverItsPicture)
{
    pictures::writeSolidPng("scenes/t/grey.png", 8, 8, pictures::Colour{100, 100, 100});
    load(elementText("a", "grey.png", 64, 64, 40, 40));
    frame();
    EXPECT_TRUE(colourNear(pixel(64, 64), Rgba{100, 100, 100, 255}, 3));
    // Half a radian of phase a tick: after three ticks the glow is near its
    // height, about half the picture added over it.
    runScript("effect_shine $a 1 50 0.5");
    for (int i = 0; i < 3; ++i)
        frame();
    EXPECT_GT(pixel(64, 64)[0], 140) << "the glow brightens the picture";
    runScript("effect_shine $a 1 0");
    frame();
    EXPECT_TRUE(colourNear(pixel(64, 64), Rgba{100, 100, 100, 255}, 3)) << "stopped, the picture as it was";
}

// The effect decides before the element's own visibility: an element hidden
// as its sand starts still crumbles, and one whose effect hides it shows
// nothing at all.
TEST_F(EffectDrawing, AnEffectDrawsItsOwnerEvenWhenTheOwnerWasJustHidden)
{
    load(elementText("a", "white.png", 64, 64, 40, 40));
    scene->tick();
    auto* sand = new HoEffectSand(element("a"), 4, 10, 2.0f);
    element("a")->addEffect(sand);
    sand->tick();
    element("a")->visible = false;
    drawScene();
    EXPECT_TRUE(colourNear(pixel(64, 64), kWhite)) << "the sand draws the hidden element";

    sand->showOwner = false;
    element("a")->visible = true;
    drawScene();
    EXPECT_TRUE(colourNear(pixel(64, 64), kBlack)) << "an effect that hides its owner";
}

// Every kind of effect whose per-tick callback removes it stops there: what
// the callback set on the owner stands, and the effect is no longer the
// owner's current effect (drawn after it is freed, shown under
// AddressSanitizer, as is a ghost's tick reaching for its given-back
// copies). The callback is given here, as the ghost, hover and stretch
// commands take none.
TEST_F(EffectDrawing, AnEffectRemovedByItsTickCallbackChangesNothingMore)
{
    const char* const starts[] = {
        "effect_move $a 100 100 50 1",
        "effect_rotate $a 90 1",
        "effect_rotate_to $a 90 0 1",
        "effect_rotate_around $a 0 0 90 1 1",
        "effect_tick #v 10 1",
        "effect_rope $a 100 3",
        "effect_changepage $a $b $c 0",
        "effect_explode $a 0 1",
        "effect_sand $a 1 4 10",
        "effect_blackhole $a 100 100 1",
        "effect_brush $a $b",
        "effect_gradient $a 255 0 0 1 0 0 255 1",
        "effect_ghostout_fx $a 1",
        "effect_hoverin_fx $a 1 1",
        "effect_stretch $a $b $c",
    };
    for (const char* start : starts) {
        SCOPED_TRACE(start);
        load(elementText("a", "white.png", 64, 64, 40, 40) + elementText("b", "red.png", 20, 20, 8, 8) +
             elementText("c", "white.png", 100, 100, 8, 8));
        declare("fun gone { effect_remove #id\n move #owner 7 8\n rotate #owner 9 }\n");
        scene->tick();
        runScript(std::string("set #v 0\n") + start + "\nset #id #effect_id\nset #owner #effect_element");
        ESceneElement* owner = scene->script->getVariable("#owner")->value->getElement();
        ASSERT_NE(owner, nullptr);
        ASSERT_EQ(owner->effects.count, 1);
        HoEffectCallback& callback = owner->effects.items[0]->tickCallback;
        callback.kind = HoEffectCallback::kFunction;
        callback.function = scene->script->getFunction("gone");

        scene->tick();
        EXPECT_EQ(owner->heldX, 7.0f);
        EXPECT_EQ(owner->heldY, 8.0f);
        EXPECT_EQ(owner->heldAngle, 9.0f);
        ASSERT_EQ(owner->currentEffect, nullptr);
        frame();
        EXPECT_EQ(owner->effects.count, 0) << "taken out by the next pass";
        EXPECT_EQ(owner->x.numberOr(-1.0f), 7.0f);
        EXPECT_EQ(owner->angle.numberOr(-1.0f), 9.0f);
    }
}
