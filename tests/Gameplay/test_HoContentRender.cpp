// The content's frame: its layers back to front, the backdrops of the
// overlays (filled through the white picture), and the transition fade.
// Drawn into a 128 x 128 window and read back; runs under Xvfb.
#include "ContentDrawingTest.h"

#include "SceneObjects/ERenderable.h"
#include "Script/HoScriptVariable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Sets up a red main scene that fills the window and a white picture for the fills, so that a test
// adds its own scenes and compares single pixels. Scenes made through addPictureScene are unloaded
// at the end.
class HoContentRender : public ContentDrawingTest {
protected:
    // The settings go to the base when the fixture is constructed, before SetUp runs, so a test
    // that needs others derives a class and passes them here.
    explicit HoContentRender(const char* gameSettings = "startup=harbour\n") : ContentDrawingTest(gameSettings) {}

    void SetUp() override
    {
        ContentDrawingTest::SetUp();
        world.addGlobal("");
        images = addPictureScene("images", "white", pictures::kWhite, 2, 2, 4, 4);
        // This pointer refers to a renderable of the images scene, so that scene must keep its
        // resources for as long as frames are drawn.
        world.content.globals().whitePicture = images->findElement("white")->renderable;
        harbour = addPictureScene("harbour", "picture", pictures::kRed, 64, 64, 128, 128);
        world.content.setMainScene(harbour);
        // A content starts dark and fades its first scene in; these frames
        // are drawn with the scene fully shown unless a test says otherwise.
        world.content.setTransitionProgress(1.0f);
    }
    // Runs in the reverse order of SetUp: the scenes give up their resources first, and the base
    // is torn down last.
    void TearDown() override
    {
        for (HoScene* scene : loaded)
            scene->unloadResources();
        ContentDrawingTest::TearDown();
    }

    // A scene showing one picture of colour over the given rectangle, loaded
    // with its resources.
    HoScene* addPictureScene(const char* name, const char* elementName, pictures::Colour colour, float x, float y,
                             float w, float h)
    {
        // The point x, y is the centre of the picture, not its corner: 64, 64 with a size of 128 x
        // 128 covers the whole window. The file itself is 4 x 4 pixels of one colour and is
        // stretched to w x h.
        HoScene* scene = world.add(name, true);
        std::string picture = world.path("scenes/" + std::string(name) + "/" + name + ".png");
        pictures::writeSolidPng(picture, 4, 4, colour);
        world.files(scene, pictureElement(elementName, picture, x, y, w, h), "");
        scene->lazy = true;  // system names make scenes eager; these load here
        scene->load();
        scene->loadResources();
        loaded.push_back(scene);
        return scene;
    }

    // Builds the record of an open overlay for a stack. Progress scales the backdrop, while alpha
    // is the opacity of the overlay's own picture, so a test can set them apart. The record is
    // allocated here, and tests that use a stack again empty it with deleteAll.
    static EMiniSceneInfo* overlay(HoScene* scene, float progress, float alpha)
    {
        auto* record = new EMiniSceneInfo;
        record->scene = scene;
        record->state = EMiniSceneInfo::kStateOpen;
        record->progress = progress;
        record->alpha = alpha;
        return record;
    }

    // Filled by addPictureScene and walked by TearDown, so a scene loaded in another way has to be
    // unloaded by its test.
    std::vector<HoScene*> loaded;
    HoScene* images = nullptr;
    HoScene* harbour = nullptr;
};

TEST_F(HoContentRender, LayersGoBackToFrontWithEachOverlayOverItsBackdrop)
{
    HoScene* boat = addPictureScene("boat", "picture", pictures::kBlue, 32, 32, 32, 32);
    HoScene* hud = addPictureScene("hud", "picture", pictures::kGreen, 96, 32, 32, 32);
    HoScene* menu = addPictureScene("menu", "picture", pictures::kWhite, 32, 96, 32, 32);
    addPictureScene("over_hud", "picture", pictures::kBlue, 96, 96, 32, 32);
    addPictureScene("system_messages", "picture", pictures::kGreen, 64, 64, 8, 8);
    ASSERT_EQ(world.content.hudScene(), hud);
    // The stacks lie on either side of the hud: the bottom overlay is drawn below it and the top
    // overlay above it.
    world.content.bottomStack().add(overlay(boat, 1.0f, 1.0f));
    world.content.topStack().add(overlay(menu, 1.0f, 1.0f));

    renderContent();
    // Both backdrops are black at 0.75: what lies below both keeps 1/16.
    EXPECT_TRUE(colourNear(pixel(120, 64), Rgba{16, 0, 0, 255})) << pixel(120, 64) << " the main scene, twice dimmed";
    // The boat lies over its own backdrop and under that of the menu, so it is dimmed once: 255 x
    // 0.25 = 64. The hud below shows the same value for the same reason.
    EXPECT_TRUE(colourNear(pixel(32, 32), Rgba{0, 0, 64, 255}))
        << pixel(32, 32) << " the bottom overlay, under the top backdrop";
    EXPECT_TRUE(colourNear(pixel(96, 32), Rgba{0, 64, 0, 255})) << pixel(96, 32) << " the hud, between the stacks";
    EXPECT_TRUE(colourNear(pixel(32, 96), kWhite)) << pixel(32, 96) << " the top overlay";
    EXPECT_TRUE(colourNear(pixel(96, 96), kBlue)) << pixel(96, 96) << " over_hud, over everything";
    EXPECT_TRUE(colourNear(pixel(64, 64), kGreen)) << pixel(64, 64) << " system_messages";
    // One frame drawn, one count. The same check after the second frame still expects 1, which
    // shows that the main scene was skipped and not merely covered.
    EXPECT_EQ(harbour->drawnFrameCount, 1);

    // Without a main scene neither it nor the hud is drawn; the rest is.
    world.content.setMainScene(nullptr);
    renderContent();
    EXPECT_TRUE(colourNear(pixel(120, 64), kBlack)) << pixel(120, 64);
    EXPECT_TRUE(colourNear(pixel(96, 32), kBlack)) << pixel(96, 32) << " no hud without a main scene";
    // The overlays do not depend on the main scene: the boat is still drawn and still dimmed by
    // the top backdrop.
    EXPECT_TRUE(colourNear(pixel(32, 32), Rgba{0, 0, 64, 255})) << pixel(32, 32);
    EXPECT_TRUE(colourNear(pixel(32, 96), kWhite)) << pixel(32, 96);
    EXPECT_TRUE(colourNear(pixel(96, 96), kBlue)) << pixel(96, 96);
    EXPECT_EQ(harbour->drawnFrameCount, 1);
}

TEST_F(HoContentRender, OverlayBackdropsFollowProgressColourFadeAndTransparency)
{
    HoScene* boat = addPictureScene("boat", "picture", pictures::kBlue, 32, 32, 32, 32);
    // One overlay on one stack. The pixel called below lies beside the overlay and shows the
    // backdrop alone; atOverlay lies in the middle of its picture.
    struct Case {
        const char* label;
        bool top;  // on the top stack (always black), else the bottom one
        float progress;
        float alpha;
        bool transparent;
        float blue;                // "#e_background_b"
        const char* backgroundA;   // "#e_background_a": a number, or a text when not one
        const char* fade;          // "#background_fade" likewise
        bool whitePicture;
        Rgba below;                // the main scene beside the overlay
        Rgba atOverlay;
    };
    // The backdrop's opacity is its alpha x progress x fade. Half open at 0.75 gives 0.375, so red
    // keeps 255 x 0.625 = 159; the boat at alpha 0.5 over that gives 80 red and 128 blue. The
    // first top case sets alpha 0.5 and a blue colour, yet expects 64 and no blue: the top
    // backdrop is black at 0.75 whatever the scene says. Without a backdrop the overlay itself is
    // still drawn, except at progress 0.
    const Case cases[] = {
        {"bottom, fully open, defaults", false, 1.0f, 1.0f, false, 0, "0.75", "1", true, {64, 0, 0, 255}, kBlue},
        {"bottom, half open", false, 0.5f, 0.5f, false, 0, "0.75", "1", true, {159, 0, 0, 255}, {80, 0, 128, 255}},
        {"bottom, own colour", false, 1.0f, 1.0f, false, 1, "0.5", "1", true, {128, 0, 128, 255}, kBlue},
        {"bottom, transparent", false, 1.0f, 1.0f, true, 0, "0.75", "1", true, kRed, kBlue},
        {"bottom, background_fade 0", false, 1.0f, 1.0f, false, 0, "0.75", "0", true, kRed, kBlue},
        {"bottom, alpha not a number", false, 1.0f, 1.0f, false, 0, "x", "1", true, kRed, kBlue},
        {"bottom, progress 0: nothing at all", false, 0.0f, 1.0f, false, 0, "0.75", "1", true, kRed, kRed},
        {"bottom, no white picture", false, 1.0f, 1.0f, false, 0, "0.75", "1", false, kRed, kBlue},
        {"top, fully open, black whatever its colour", true, 1.0f, 1.0f, false, 1, "0.5", "1", true,
         {64, 0, 0, 255}, kBlue},
        {"top, half open", true, 0.5f, 1.0f, false, 0, "0.75", "1", true, {159, 0, 0, 255}, kBlue},
        {"top, background_fade not a number", true, 1.0f, 1.0f, false, 0, "0.75", "x", true, kRed, kBlue},
        {"top, transparent", true, 1.0f, 1.0f, true, 0, "0.75", "1", true, kRed, kBlue},
    };
    HoRenderable* white = world.content.globals().whitePicture;
    // A text that starts with a digit is stored as a number, anything else as text. That is how
    // "x" reaches the content as a value that is not a number, which leaves the backdrop out.
    auto setNumberOrText = [](EValue* value, const char* text) {
        if (text[0] >= '0' && text[0] <= '9')
            value->setNumber(std::stof(text));
        else
            value->setText(text);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        boat->openedTransparent = c.transparent;
        boat->backgroundB->setNumber(c.blue);
        setNumberOrText(boat->backgroundA, c.backgroundA);
        setNumberOrText(boat->backgroundFade, c.fade);
        // The picture is shared through the content's globals, so each case sets it anew and the
        // end of the test puts it back.
        world.content.globals().whitePicture = c.whitePicture ? white : nullptr;
        EArray<EMiniSceneInfo*>& stack = c.top ? world.content.topStack() : world.content.bottomStack();
        stack.add(overlay(boat, c.progress, c.alpha));

        renderContent();
        EXPECT_TRUE(colourNear(pixel(120, 64), c.below)) << pixel(120, 64);
        EXPECT_TRUE(colourNear(pixel(32, 32), c.atOverlay)) << pixel(32, 32);
        // The next case may use the same stack; a record left there would add a second backdrop
        // and dim the scene twice.
        stack.deleteAll();
    }
    world.content.globals().whitePicture = white;
}

// The game's settings choose the overlay backdrop for every scene.
class HoContentRenderBackdropSettings : public HoContentRender {
protected:
    // These settings replace the default ones of the base class, so the startup line has to be
    // repeated.
    HoContentRenderBackdropSettings()
        : HoContentRender("startup=harbour\nmini.scenes.background_r=0.5\nmini.scenes.background_g=1\n"
                          "mini.scenes.background_b=1\nmini.scenes.background_a=1\nscenes.background_fade=0.5\n")
    {
    }
};

TEST_F(HoContentRenderBackdropSettings, GameSettingsGiveTheBackdropColourAlphaAndFade)
{
    HoScene* boat = addPictureScene("boat", "picture", pictures::kBlue, 32, 32, 32, 32);
    // The scene's files set no backdrop, so the values read here come from the game's settings.
    EXPECT_FLOAT_EQ(boat->backgroundR->number, 0.5f);
    EXPECT_FLOAT_EQ(boat->backgroundA->number, 1.0f);
    EXPECT_FLOAT_EQ(boat->backgroundFade->number, 0.5f);
    world.content.bottomStack().add(overlay(boat, 1.0f, 1.0f));
    renderContent();
    // (0.5, 1, 1) at alpha 1 x fade 0.5 over the red main scene.
    EXPECT_TRUE(colourNear(pixel(120, 64), Rgba{191, 128, 128, 255})) << pixel(120, 64);
    EXPECT_TRUE(colourNear(pixel(32, 32), kBlue)) << pixel(32, 32);
    world.content.bottomStack().deleteAll();
}

// Fills the screen in white through the content, as an extra layer would.
class WhiteLayer : public ERenderable {
public:
    explicit WhiteLayer(HoContent& content) : content_(content) {}
    void tick() override {}
    float getDepth() override { return 0.0f; }
    void render(float alpha) override { content_.fillScreen(1.0f, 1.0f, 1.0f, alpha); }

private:
    HoContent& content_;
};

TEST_F(HoContentRender, TheTransitionFadesToBlackOrBlendsIntoItsTargetOrShowsTheTransitionScene)
{
    HoScene* target = addPictureScene("lighthouse", "picture", pictures::kBlue, 64, 64, 128, 128);
    HoScene* curtain = addPictureScene("curtain", "picture", pictures::kGreen, 64, 64, 128, 128);
    HoScene* elsewhere = addPictureScene("cave", "picture", pictures::kWhite, 64, 64, 128, 128);
    // The main scene names the scene it may blend into. The blend needs the pending scene to be
    // this same one, which is why the cases also try another.
    harbour->script->getVariable("#e_fade_to_scene")->value->setScene(target);
    EValue* transitionScene = world.global("##transition_scene");
    world.content.globals().transitionSceneValue = transitionScene;
    WhiteLayer layer(world.content);

    // Progress is the share of the main scene that stays visible. The states as the cases use
    // them: 0 for no transition, 1 for fading out, 2 for the switch and 3 for fading in.
    struct Case {
        const char* label;
        float progress;
        int state;
        HoScene* pending;
        bool withTransitionScene;
        bool withRenderable;
        Rgba expected;
    };
    // At progress 0.25 the scene keeps a quarter and the rest goes to black, to the target or to
    // the transition scene. A blend gives 64 red and 191 blue. Fading in puts black at 0.75 over
    // that, leaving 16 and 48, while states 1 and 2 add no black. The transition scene replaces
    // the black and is drawn over a blend even while fading out: 16, 191, 48.
    const Case cases[] = {
        {"no transition running", 1.0f, 0, nullptr, false, false, kRed},
        {"fading in: black over the scene", 0.25f, 3, nullptr, false, false, {64, 0, 0, 255}},
        {"fading out into the fade target: a blend, no black", 0.25f, 1, target, false, false, {64, 0, 191, 255}},
        {"the switch step blends too", 0.25f, 2, target, false, false, {64, 0, 191, 255}},
        {"fading in over a blend is dimmed", 0.25f, 3, target, false, false, {16, 0, 48, 255}},
        {"a pending scene that is not the fade target", 0.25f, 1, elsewhere, false, false, {64, 0, 0, 255}},
        {"the transition scene fades in instead of black", 0.25f, 3, nullptr, true, false, {64, 191, 0, 255}},
        {"the transition scene over a blend", 0.25f, 1, target, true, false, {16, 191, 48, 255}},
        {"renderables lie under the fade", 0.25f, 3, nullptr, false, true, {64, 64, 64, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        world.content.setTransitionProgress(c.progress);
        world.content.setTransitionState(c.state);
        world.content.setTransitionTarget(c.pending);
        if (c.withTransitionScene)
            transitionScene->setScene(curtain);
        else
            transitionScene->setNone();
        // The list is emptied for each case, so the white layer takes part just where the case
        // asks for it. White under black at 0.75 gives the grey of 64.
        world.content.renderables().clear();
        if (c.withRenderable)
            world.content.renderables().add(&layer);

        renderContent();
        EXPECT_TRUE(colourNear(pixel(100, 100), c.expected)) << pixel(100, 100);
    }
    // The list holds the address of a local object, so it must be emptied before the layer goes
    // out of scope.
    world.content.renderables().clear();
    world.content.setTransitionTarget(nullptr);
    world.content.setTransitionState(0);
    world.content.setTransitionProgress(1.0f);
}

} // namespace
