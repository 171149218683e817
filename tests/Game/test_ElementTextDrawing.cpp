// Element text drawn through the real scene drawing and the engine's fonts
// into a 128 x 128 window whose logical screen has the same size, read back
// as pixels: the box and its alignment, colour, the text's sources, styles,
// scale and rotation, depth order with a picture and a crop group. Runs
// under Xvfb.
//
// The test font's glyphs are solid blocks: "A" 4 x 8 (advance 5), "B" 6 x 8
// (advance 7), lines 10 high. The label is a 40 x 20 box about (60, 40), so
// "AB" (12 wide) is centred at x 54: "A" covers 54..57, "B" 59..64, both
// y 30..37 unless a case moves them.
#include "Core/EArchiveResourceLoader.h"
#include "Core/HoAngleTables.h"
#include "Core/HoFont.h"
#include "Core/HoScreenMetrics.h"
#include "Core/HoTextureBatch.h"
#include "Game/HoGame.h"
#include "Game/Strova.h"
#include "Gameplay/HoContent.h"
#include "Gameplay/HoContentGlobals.h"
#include "Kit/Base/KTextFace.h"
#include "Kit/KDrawingFixture.h"
#include "Kit/KTrueText.h"
#include "Kit/KWindow.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoTextInput.h"
#include "Script/HoScriptContext.h"
#include "Support/ArchiveFixtures.h"
#include "Support/FontFixtures.h"
#include "Support/MessageCatcher.h"
#include "Support/PictureFiles.h"
#include "Support/WindowedEngine.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Window and logical screen share this size, so one logical unit is one pixel and the probes can
// use layout coordinates directly.
constexpr int kSize = 128;
// Red at half strength over black: 255 * 0.5 = 127.5, written as 128. The half alpha case and the
// forced hover outline both expect it.
const Rgba kHalfRed{128, 0, 0, 255};


// The label: no picture, font 1, red, style flags as given ("G" fields).
std::string labelRecords(const std::string& style = "1 0 255 0 0 0 0 0 0 0 0 0", float z = 5)
{
    // A 40 x 20 box about (60, 40) spans x 40..80 and y 30..50, so a line set from the top of the
    // box starts at y 30.
    return "O label.png:label.png\nW 40\nH 20\nX 1\nK 0 60\nY 1\nK 0 40\nZ 1\nK 0 " + std::to_string(z) +
           "\nG " + style + "\n";
}

// A test calls load(), changes the label, calls retick() if the change affects the transform, then
// drawScene() and expectPixels(). Every load() replaces the scene, so element pointers taken
// before it must not be used afterwards.
class ElementTextDrawing : public windowed::EngineTest {
protected:
    void SetUp() override
    {
        buildSinCosTables();
        // The settings, texts, fonts and picture are all written before open(), so they are in
        // place when the engine starts.
        fixtures::writeFile(folder / "data/game.cfg", "textures.atlas_format=png\nlocalization.charset=1\n");
        // Font 1 is one the engine holds for the HUD; font 2 only its texts hold.
        fixtures::writeFile(folder / "data/texts/fonts.cfg", "Main\nSecond\n");
        // The one key in the table gives "B", whose width and pixels differ from those of "AB", so
        // a probe can tell which source was drawn.
        fixtures::writeFile(folder / "data/texts/Localization.xml",
                            "<Workbook><Worksheet><Table><Row><Cell><Data>one_b</Data></Cell><Cell><Data>B</Data>"
                            "</Cell></Row></Table></Worksheet></Workbook>");
        fontfixture::writeFont(folder.path(), 1);
        fontfixture::writeFont(folder.path(), 2);
        pictures::writeSolidPng("scenes/t/green.png", 4, 4, pictures::kGreen);

        // A fatal assertion inside open() only leaves open() itself, so the check after it keeps
        // SetUp from using a game that was not created.
        open("Strova element text test", kSize);
        if (HasFatalFailure())
            return;
        game->info().wideScreenWidth = kSize;
        game->info().screenHeight = kSize;
        ASSERT_NE(engine->getFont(1), nullptr);
    }

    void TearDown() override
    {
        // The scene gives its resources back and dies while the engine still exists; the base
        // class is torn down last. The pointer is null if a test failed before loading or has
        // already reset the scene.
        if (scene)
            scene->unloadResources();
        scene.reset();
        EngineTest::TearDown();
    }

    // Builds a scene without a content from the records. The layout is read and set up, one tick
    // works out the world values, and only then are the resources loaded. The returned reference
    // is valid until the next load().
    HoScene& load(const std::string& records)
    {
        pictures::writeBytes("scenes/t/t.scene", records);
        scene = std::make_unique<HoScene>(nullptr);
        scene->setNames("t", nullptr);
        scene->folder = Strova::internName("scenes/t");
        scene->isGameplay = true;
        scene->loadLayout();
        scene->setup();
        scene->tick();
        scene->loadResources();
        // Records without an element called "label", such as the "plain" ones, are allowed and
        // simply get no text.
        if (ESceneElement* text = label())
            text->text.setText(Strova::internName("AB"));
        return *scene;
    }

    // Applies changed local values to the world transform.
    void retick(ESceneElement* element)
    {
        // Needed after a change of sx, sy, angle or z. The cases that only change texts, alpha,
        // offsets or text styles draw without it.
        element->changed = true;
        scene->tick();
    }

    void drawScene()
    {
        window->setWorldView(0, 0, 0, 1, true);
        scene->render(1.0f);
        // Drawing is collected in a batch, so whatever is still queued must be flushed before
        // pixels are read back.
        engine->flushBatch();
    }

    // Looks the element up in the current scene on each call, so it stays right after a new
    // load(). It needs a scene and returns null when that scene has no label.
    ESceneElement* label() { return scene->findElement("label"); }

    struct Probe {
        int x, y;
        Rgba colour;
    };
    // Checks the probes of one drawing and that the drawing left no transform behind. A push
    // without its pop in the text code therefore fails in the case that caused it, not in a later
    // one.
    void expectPixels(const std::vector<Probe>& probes, const std::string& what)
    {
        for (const Probe& probe : probes)
            EXPECT_TRUE(colourNear(pixel(probe.x, probe.y), probe.colour))
                << what << " at " << probe.x << ", " << probe.y;
        EXPECT_EQ(engine->transformRecordCount(), 0) << what;
        EXPECT_EQ(window->transformDepth(), 0) << what;
    }

    std::unique_ptr<HoScene> scene;
};

} // namespace

TEST_F(ElementTextDrawing, TheTextSitsInItsBoxInItsColour)
{
    struct Case {
        const char* what;
        std::function<void(ESceneElement*)> change;
        std::vector<Probe> probes;
    };
    // Column 58 is the gap between "A" (54..57) and "B" (59..64), so red at 55 with black at 58
    // means "AB", and the reverse means "B" alone. A chars_count of 1.4 shows one character. The
    // centred style puts the 10 high line at 35..45 about y 40, so the 8 high glyphs cover 35..42.
    const std::vector<Case> cases = {
        {"centred in the box from its top",
         [](ESceneElement*) {},
         {{54, 30, kRed}, {57, 37, kRed}, {60, 33, kRed}, {58, 33, kBlack}, {53, 33, kBlack}, {55, 38, kBlack},
          {55, 29, kBlack}}},
        {"the text wins over the text key",
         [](ESceneElement* e) { e->textKey.setText(Strova::internName("one_b")); },
         {{55, 33, kRed}, {58, 33, kBlack}}},
        {"the key's localized text without a text",  // "B" centred: 56.5 .. 62.5
         [](ESceneElement* e) {
             // The text has to be cleared as well, because it wins over the key while it is set.
             e->textKey.setText(Strova::internName("one_b"));
             e->text.setNone();
         },
         {{58, 33, kRed}, {55, 33, kBlack}}},
        {"an unknown key draws nothing",
         [](ESceneElement* e) {
             e->textKey.setText(Strova::internName("no_such_key"));
             e->text.setNone();
         },
         {{55, 33, kBlack}, {60, 33, kBlack}}},
        {"a font id without a font draws nothing", [](ESceneElement* e) { e->fontId = 7; }, {{55, 33, kBlack}}},
        {"too faint to draw", [](ESceneElement* e) { e->alpha.setNumber(0.00005f); }, {{55, 33, kBlack}}},
        {"half alpha", [](ESceneElement* e) { e->alpha.setNumber(0.5f); }, {{55, 33, kHalfRed}}},
        {"chars_count shows the first characters",
         [](ESceneElement* e) { e->charsCount.setNumber(1.4f); },
         {{55, 33, kRed}, {60, 33, kBlack}}},
        {"the text offset moves the box",
         [](ESceneElement* e) {
             // "A" moves from 54..57 x 30..37 to 64..67 x 25..32, and the probes sit on its corner
             // and just outside it.
             e->textOffsetX.setNumber(10);
             e->textOffsetY.setNumber(-5);
         },
         {{64, 25, kRed}, {64, 32, kRed}, {63, 28, kBlack}, {64, 33, kBlack}}},
        {"a centred style centres the lines on the pivot's row",
         [](ESceneElement* e) { e->textCentred = true; },
         {{55, 35, kRed}, {55, 42, kRed}, {55, 34, kBlack}, {55, 43, kBlack}}},
        {"a hidden box shows no text", [](ESceneElement* e) { e->textHiddenBox = true; }, {{55, 33, kBlack}}},
        {"a forced hover outlines in half the text colour",
         [](ESceneElement* e) {
             // The outline is one pixel wide: it colours 53, left of "A", and the gap at 58, but
             // leaves 52 black.
             e->textOutline = true;
             e->textHoverForce.setNumber(1);
         },
         {{53, 33, kHalfRed}, {58, 33, kHalfRed}, {55, 33, kRed}, {52, 33, kBlack}}},
        {"the outline is black otherwise",
         [](ESceneElement* e) { e->textOutline = true; },
         {{53, 33, kBlack}, {55, 33, kRed}}},
    };
    // Each case gets a freshly loaded scene, so no change carries over into the next one.
    for (const Case& c : cases) {
        load(labelRecords());
        c.change(label());
        drawScene();
        expectPixels(c.probes, c.what);
        scene->unloadResources();
    }
}

TEST_F(ElementTextDrawing, AnElementHoldsItsFontWhileItsResourcesAre)
{
    HoFont* second = engine->getFontResource(2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->refCount(), 0) << "no HUD setting names font 2";
    // Taken before any scene loads, as the baseline that the element's loading and unloading must
    // leave alone.
    const int hudHolds = engine->getFontResource(1)->refCount();

    // The first style field is the font id. load() loads the resources once, which accounts for
    // the single reference.
    load(labelRecords("2 0 255 0 0 0 0 0 0 0 0 0"));
    EXPECT_EQ(second->refCount(), 1);
    drawScene();
    expectPixels({{54, 30, kRed}, {57, 37, kRed}, {60, 33, kRed}, {58, 33, kBlack}}, "font 2");
    // Loading again without unloading must not add a reference, since unloading gives back only
    // one.
    label()->loadResources();
    EXPECT_EQ(second->refCount(), 1) << "taken once";

    scene->unloadResources();
    EXPECT_EQ(second->refCount(), 0) << "given back";
    scene->unloadResources();
    EXPECT_EQ(second->refCount(), 0) << "given back once";
    EXPECT_EQ(engine->getFontResource(1)->refCount(), hudHolds) << "the HUD's font stays with the engine";

    // An element with neither a text key, a font of its own nor a field
    // takes no font.
    load("O plain\nW 10\nH 10\n");
    EXPECT_EQ(engine->getFontResource(1)->refCount(), hudHolds);
}

TEST_F(ElementTextDrawing, VspaceHoldsForTheElementOnly)
{
    load(labelRecords());
    label()->text.setText(Strova::internName("AB\nAB"));
    // The second line starts at 30 + 10 + 5 = 45, so its "A" covers y 45..52 and y 41 lies in the
    // gap.
    label()->vspace.setNumber(5);
    drawScene();
    // Lines at 30 and 30 + 10 + 5.
    expectPixels({{55, 30, kRed}, {55, 41, kBlack}, {55, 45, kRed}, {55, 52, kRed}}, "vspace 5");
    // The font is shared, so a spacing left on it would also move the lines of other texts that
    // use it.
    EXPECT_EQ(engine->getFont(1)->getLineSpacing(), 0) << "the font's own spacing is back";
}

TEST_F(ElementTextDrawing, ScaleAndRotation)
{
    struct Case {
        const char* what;
        std::function<void(ESceneElement*)> change;
        std::vector<Probe> probes;
    };
    const std::vector<Case> cases = {
        {"without the scaled style the glyphs keep their size in the wider box",
         [](ESceneElement* e) { e->sx.setNumber(2); },
         {{54, 30, kRed}, {57, 37, kRed}, {58, 33, kBlack}}},
        // The unscaled box drawn twice as large about the pivot: "A" 48..55 x 20..35.
        {"scaled text grows about the pivot",
         [](ESceneElement* e) {
             // Distances from the pivot double: the left edge goes from 54 to 60 - 6 * 2 = 48 and
             // the top from 30 to 40 - 10 * 2 = 20.
             e->sx.setNumber(2);
             e->sy.setNumber(2);
             e->textScaled = true;
         },
         {{48, 20, kRed}, {55, 35, kRed}, {47, 27, kBlack}, {56, 27, kBlack}, {52, 36, kBlack}}},
        {"scaled to nothing draws nothing",
         [](ESceneElement* e) {
             e->sx.setNumber(0);
             e->textScaled = true;
         },
         {{55, 33, kBlack}, {60, 40, kBlack}}},
        {"turned with the element",  // 90 degrees counter-clockwise about (60, 40)
         [](ESceneElement* e) {
             // "A" lies 6 to 2 left of the pivot and 10 to 2 above it. The turn takes left to down
             // and up to left, so it covers x 50..57 and y 42..45.
             e->angle.setNumber(90);
             e->textFollowsRotation = true;
         },
         {{51, 43, kRed}, {57, 45, kRed}, {55, 33, kBlack}, {51, 47, kBlack}}},
        {"a turned element whose text does not follow stays level",
         [](ESceneElement* e) { e->angle.setNumber(90); },
         {{55, 33, kRed}, {51, 43, kBlack}}},
    };
    for (const Case& c : cases) {
        load(labelRecords());
        c.change(label());
        // Scale and angle reach the drawing through the world transform, so each case ticks before
        // it draws.
        retick(label());
        drawScene();
        expectPixels(c.probes, c.what);
        scene->unloadResources();
    }
}

TEST_F(ElementTextDrawing, AFourPointHotSpotCarriesTheText)
{
    // The hot spot is the label's own 40 x 20 rectangle about its pivot,
    // from its top-left corner clockwise (the file's v grows upward).
    const std::string quad = "q 1\nQ 4\nu -20\nv 10\nu 20\nv 10\nu 20\nv -10\nu -20\nv -10\n";
    // The sixth field makes the text follow the hot spot, and the ninth also stretches it over the
    // quad.
    const std::string follows = "1 0 255 0 0 1 0 0 0 0 0 0", stretched = "1 0 255 0 0 1 0 0 1 0 0 0";

    // The glyphs keep their size, the line centred in the quad: "A" 54..57 x 35..42.
    load(labelRecords(follows) + quad);
    drawScene();
    expectPixels({{55, 36, kRed}, {55, 42, kRed}, {55, 33, kBlack}, {45, 40, kBlack}}, "in the quad");

    // The quad option stretches the line's 12 x 10 box over the quad.
    load(labelRecords(stretched) + quad);
    drawScene();
    // The factors are 40 / 12 across and 20 / 10 down, so "A" spans x 40 to about 53 and y 30 to
    // 46, which leaves y 48 black.
    expectPixels({{41, 31, kRed}, {51, 44, kRed}, {41, 48, kBlack}}, "stretched over the quad");
    scene->unloadResources();
}

TEST_F(ElementTextDrawing, DepthOrderWithAPicture)
{
    // The panel covers x 30..90 and y 25..55, behind the whole label. A smaller z is nearer, so
    // the label at 5 lies over the panel at 10 although its record comes first.
    const std::string panel = "O panel.png:green.png\nI green.png\nW 60\nH 30\nX 1\nK 0 60\nY 1\nK 0 40\nZ 1\nK 0 10\n";
    load(labelRecords() + panel);
    drawScene();
    expectPixels({{55, 33, kRed}, {58, 33, kGreen}, {35, 40, kGreen}}, "the nearer text over the picture");

    // With z 20 the label is farther away than the panel at 10, which now hides it.
    label()->z.setNumber(20);
    retick(label());
    drawScene();
    expectPixels({{55, 33, kGreen}, {58, 33, kGreen}}, "the nearer picture over the text");
}

TEST_F(ElementTextDrawing, ACropGroupClipsTheText)
{
    // The crop covers x 40..60: all of "A", the first pixel of "B".
    const std::string crop = "O crop_frame.png:crop_frame.png\nW 20\nH 40\nX 1\nK 0 50\nY 1\nK 0 40\nZ 1\nK 0 0\n"
                             "C crop_frame\nc label\n";
    load(labelRecords() + crop);
    // Without this link the label would be drawn unclipped, so the test stops here instead of
    // reporting misleading pixels.
    ASSERT_EQ(label()->cropElement, scene->findElement("crop_frame"));
    drawScene();
    expectPixels({{55, 33, kRed}, {59, 33, kRed}, {61, 33, kBlack}, {64, 33, kBlack}}, "cropped");
}

// text_width measures what the label would show, in its font's encoding,
// however long the converted text is.
TEST_F(ElementTextDrawing, TextWidthMeasuresTheLabelsTextOrItsKey)
{
    load(labelRecords());
    HoScriptContext* script = scene->script;
    // Compiles and runs a piece of script in the scene's own context. Variables outlive a run,
    // which the "unchanged" check below relies on.
    auto run = [&](const char* text) {
        HoScriptBlock* block = script->newBlock(false);
        script->parseScriptText(text, block, "test", false);
        block->compile(script);
        block->run(script);
    };
    // The fallback of -1 cannot be mistaken for a measured width.
    auto number = [&](const char* name) { return script->getVariable(name)->value->numberOr(-1.0f); };
    MessageCatcher catcher;

    // "AB" measures the sum of its advances, 5 + 7 = 12.
    run("text_width $label $w\nget_local_text $t one_b\nget_local_text $none no_such_key");
    EXPECT_EQ(number("$w"), 12.0f);
    EXPECT_STREQ(script->getVariable("$t")->value->getText(), "B");
    EXPECT_TRUE(script->getVariable("$none")->value->isText()) << "a text value without text";
    EXPECT_EQ(script->getVariable("$none")->value->text, nullptr);

    label()->text.setNone();
    label()->textKey.setText(Strova::internName("one_b"));
    run("text_width $label $w");
    EXPECT_EQ(number("$w"), 7.0f) << "the key's localized text";

    // The failed lookup reports an error and leaves $w at the 7 of the previous run.
    label()->textKey.setText(Strova::internName("no_such_key"));
    run("text_width $label $w");
    EXPECT_EQ(number("$w"), 7.0f) << "unchanged";
    EXPECT_TRUE(catcher.hasMessage({"Error: Element doesn't have text key in localization"}));

    // 40,000 characters are 80,002 bytes in UTF-16: far past a fixed buffer.
    engine->getFont(1)->setDefaultEncoding(KTextFace::kUtf16);
    std::string many(40000, 'A');
    label()->text.setText(Strova::internName(many.c_str()));
    run("text_width $label $w");
    // 40,000 times the advance of 5, a value a float holds exactly.
    EXPECT_EQ(number("$w"), 200000.0f);
}

namespace {

// A 1 x 1 white picture standing for the content's white texture.
class WhitePicture : public HoBlankRenderable {
public:
    WhitePicture() : HoBlankRenderable(kSceneImage)
    {
        const uint8_t white[4] = {255, 255, 255, 255};
        graphic.makePictureFromPixels(white, 1, 1, false, true);
    }
    // Hands out a pointer to its own member, so the object must outlive every use of the graphic.
    KGraphic* getGraphic() override { return &graphic; }
    KGraphic graphic;
};

} // namespace

TEST_F(ElementTextDrawing, TheCaretIsAFillOfTheContentsWhitePicture)
{
    // An empty red field with the focus: only its caret can be red.
    HoContent content(nullptr, Strova::internName("main"), Strova::internName("main"));
    pictures::writeBytes("scenes/t/t.scene", "O KUIEdit_name:KUIEdit_name\nW 40\nH 20\nX 1\nK 0 60\nY 1\nK 0 40\nZ 1\n"
                                             "K 0 5\nG 1 0 255 0 0 0 0 0 0 0 0 0\n");
    // load() is not used because it builds a scene without a content, and the caret needs the
    // content's white picture.
    scene = std::make_unique<HoScene>(&content);
    scene->setNames("t", nullptr);
    scene->folder = Strova::internName("scenes/t");
    scene->loadLayout();
    scene->setup();
    scene->tick();
    scene->loadResources();
    ESceneElement* field = scene->findElement("KUIEdit_name");
    ASSERT_NE(field, nullptr);
    ASSERT_NE(field->textInput, nullptr);
    field->textInput->focus();
    // Counts over the field's whole box, x 40..79 and y 30..49, so the test does not depend on
    // where in it the caret stands.
    auto redPixels = [&] {
        int count = 0;
        for (int y = 30; y < 50; ++y)
            for (int x = 40; x < 80; ++x)
                count += colourNear(pixel(x, y), kRed) ? 1 : 0;
        return count;
    };

    drawScene();
    EXPECT_EQ(redPixels(), 0) << "a content without a white picture shows no caret";

    WhitePicture white;
    content.globals().whitePicture = &white;
    drawScene();
    EXPECT_GT(redPixels(), 0) << "the caret bar in the field's colour";
    // The picture is destroyed before the content, so the content must not keep pointing at it.
    content.globals().whitePicture = nullptr;
    scene->unloadResources();
    // The scene refers to the local content, so it has to go before the test returns; TearDown
    // would be too late.
    scene.reset();
}
