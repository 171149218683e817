// A script's show, hide, move and colour reach the drawn scene, and `render`
// fills a view with a group: pixels read back from a 128 x 128 window under
// Xvfb.
#include "SceneDrawingFixture.h"

#include "Core/HoResourceManager.h"
#include "Core/HoTexture.h"
#include "SceneObjects/HoRenderable.h"
#include "Script/HoCommandTable.h"
#include "Support/FontFixtures.h"
#include "Support/PictureFiles.h"

#include <sstream>
#include <string>

namespace {

// A picture of w x h centred on (x, y).
std::string elementText(const std::string& name, const std::string& image, float x, float y)
{
    std::ostringstream text;
    text << "O " << name << ":" << image << "\nI " << image << "\nW 20\nH 20\nX 1\nK 0 " << x << "\nY 1\nK 0 " << y
         << "\n";
    return text.str();
}

class ElementCommandDrawing : public SceneDrawingTest {
protected:
    void SetUp() override
    {
        SceneDrawingTest::SetUp();
        registerMainCommandTable();
        pictures::writeSolidPng("scenes/t/red.png", 4, 4, pictures::kRed);
        pictures::writeSolidPng("scenes/t/white.png", 4, 4, pictures::kWhite);
        pictures::writeSolidPng("scenes/t/green.png", 4, 4, pictures::kGreen);
        engine.acquireTextureLists();
    }
};

} // namespace

TEST_F(ElementCommandDrawing, ShowHideMoveAndColourReachTheDrawnScene)
{
    load(elementText("a", "red.png", 30, 30) + elementText("b", "white.png", 30, 90) +
         elementText("c", "green.png", 90, 90));
    scene->findElement("c")->visible = false;
    scene->findElement("c")->changed = true;
    scene->tick();
    drawScene();
    EXPECT_TRUE(colourNear(pixel(30, 30), kRed));
    EXPECT_TRUE(colourNear(pixel(30, 90), kWhite));
    EXPECT_TRUE(colourNear(pixel(90, 90), kBlack)) << "c starts hidden";

    runScript("hide $a\nmove $b 90 30\nrgb $b 0 0 255\nshow $c");
    scene->tick();
    drawScene();
    EXPECT_TRUE(colourNear(pixel(30, 30), kBlack)) << "a hidden";
    EXPECT_TRUE(colourNear(pixel(90, 30), kBlue)) << "b moved and tinted blue";
    EXPECT_TRUE(colourNear(pixel(30, 90), kBlack)) << "b left its place";
    EXPECT_TRUE(colourNear(pixel(90, 90), kGreen)) << "c shown";
}

TEST_F(ElementCommandDrawing, ABorrowedPictureStaysWithItsOwner)
{
    load(elementText("a", "red.png", 30, 30) + elementText("b", "white.png", 90, 30));
    ESceneElement* a = scene->findElement("a");
    ESceneElement* b = scene->findElement("b");
    HoTexture* red = a->renderable->getTexture();
    HoTexture* white = b->renderable->getTexture();
    ASSERT_EQ(red->refCount(), 1);
    ASSERT_EQ(white->refCount(), 1);

    runScript("set_image $a $b");
    drawScene();
    EXPECT_TRUE(colourNear(pixel(30, 30), kWhite)) << "a shows b's picture";

    // a's resources go (its picture element was drawn once, say): b's
    // picture stays for b, a's own is given back.
    a->unloadResources();
    EXPECT_EQ(white->refCount(), 1);
    EXPECT_EQ(red->refCount(), 0);
    drawScene();
    EXPECT_TRUE(colourNear(pixel(90, 30), kWhite)) << pixel(90, 30) << " b still has its picture";

    // Loaded again, a holds its own picture, not b's, and gets it back.
    a->loadResources();
    EXPECT_EQ(white->refCount(), 1);
    EXPECT_EQ(red->refCount(), 1);
    runScript("set_image $a");
    drawScene();
    EXPECT_TRUE(colourNear(pixel(30, 30), kRed)) << pixel(30, 30) << " a's own picture is back";
    EXPECT_TRUE(colourNear(pixel(90, 30), kWhite));

    scene->unloadResources();
    EXPECT_EQ(white->refCount(), 0);
    EXPECT_EQ(red->refCount(), 0);
    scene->loadResources();  // the fixture gives them back at the end
}

// A canvas made while the element shows another element's picture is a copy
// of that picture; the element's own picture stays kept aside and the other
// element's stays its owner's: giving back the element's resources returns
// its own picture and leaves the other's alone, and taking the borrowed one
// away brings the own one back. Loaded with the scene, or each element when
// first drawn (run-time loading, where set_image holds the borrowed picture).
TEST_F(ElementCommandDrawing, ACanvasOfABorrowedPictureLeavesItWithItsOwner)
{
    for (bool runTime : {false, true}) {
        SCOPED_TRACE(runTime ? "loaded when drawn" : "loaded with the scene");
        load(elementText("a", "red.png", 30, 30) + elementText("b", "white.png", 90, 30));
        ESceneElement* a = scene->findElement("a");
        HoRenderable* own = a->renderable;
        HoTexture* red = own->getTexture();
        HoTexture* white = scene->findElement("b")->renderable->getTexture();
        if (runTime) {
            scene->unloadResources();
            runScript("set #runtime_loading 1");
            drawScene();
        }
        ASSERT_EQ(red->refCount(), 1);
        ASSERT_EQ(white->refCount(), 1);

        runScript("set_image $a $b\ndraw_init $a");
        ASSERT_NE(a->drawableCanvas, nullptr);
        EXPECT_EQ(a->ownRenderable, own);
        EXPECT_EQ(white->refCount(), 1) << "b's picture is b's alone";
        drawScene();
        EXPECT_TRUE(colourNear(pixel(30, 30), kWhite)) << pixel(30, 30) << " the canvas copies b's picture";

        a->unloadResources();
        EXPECT_EQ(red->refCount(), 0) << "a's own picture given back";
        EXPECT_EQ(white->refCount(), 1);
        a->loadResources();
        EXPECT_EQ(red->refCount(), 1);
        runScript("set_image $a");
        EXPECT_EQ(a->renderable, own);
        drawScene();
        EXPECT_TRUE(colourNear(pixel(30, 30), kRed)) << pixel(30, 30) << " a's own picture is back";
        EXPECT_TRUE(colourNear(pixel(90, 30), kWhite));

        scene->unloadResources();
        EXPECT_EQ(red->refCount(), 0);
        EXPECT_EQ(white->refCount(), 0);
        scene->loadResources();  // the fixture gives them back at the end
    }
}

// A clone draws its source's picture and gives back only the share it took
// itself: when its scene gives back its resources, a holder elsewhere (another
// scene showing the same picture) keeps the picture loaded. Loaded with the
// scene, or each element when first drawn (run-time loading).
TEST_F(ElementCommandDrawing, AClonedElementGivesBackOnlyWhatItTook)
{
    for (bool runTime : {false, true}) {
        SCOPED_TRACE(runTime ? "loaded when drawn" : "loaded with the scene");
        load(elementText("a", "red.png", 30, 30));
        HoTexture* red = scene->findElement("a")->renderable->getTexture();
        if (runTime) {
            scene->unloadResources();
            runScript("set #runtime_loading 1");
            drawScene();
        }
        ASSERT_EQ(red->refCount(), 1);
        engine.resources().acquire(red);  // the other holder

        runScript("clone_element $a a_copy");
        ESceneElement* copy = scene->findElement("a_copy");
        ASSERT_NE(copy, nullptr);
        copy->holdPosition = true;  // no variable names a clone
        copy->heldX = 90.0f;
        copy->heldY = 90.0f;
        scene->tick();
        drawScene();
        EXPECT_TRUE(colourNear(pixel(90, 90), kRed)) << pixel(90, 90) << " the clone shows the picture";
        scene->unloadResources();
        EXPECT_EQ(red->refCount(), 1) << "the other holder's share is left";
        engine.resources().release(red);
        EXPECT_EQ(red->refCount(), 0);
    }
}

// A save shows a borrowed picture as set_image does: at run-time loading it
// holds it, so giving it back leaves the lender's own hold (the lender's
// texture went while it showed it). An element showing a picture that goes
// before it (a clone of another scene's element, whose scene goes) gives
// back what its loads took of it: nothing would later.
TEST_F(ElementCommandDrawing, HoldsOfARestoredBorrowAndOfAPictureThatGoesGoBackOnce)
{
    load(elementText("a", "red.png", 30, 30) + elementText("b", "white.png", 90, 30));
    ESceneElement* a = scene->findElement("a");
    ESceneElement* b = scene->findElement("b");
    HoTexture* white = b->renderable->getTexture();
    scene->unloadResources();
    runScript("set #runtime_loading 1");
    drawScene();
    ASSERT_EQ(white->refCount(), 1);

    a->restoreImageElement(b);
    EXPECT_EQ(white->refCount(), 2);
    a->showOwnImage();
    EXPECT_EQ(white->refCount(), 1) << "b's own hold is left";
    drawScene();
    EXPECT_TRUE(colourNear(pixel(90, 30), kWhite)) << pixel(90, 30);

    runScript("clone_element $b b_copy");
    ESceneElement* copy = scene->findElement("b_copy");
    ASSERT_NE(copy, nullptr);
    copy->loadResources();
    ASSERT_EQ(white->refCount(), 2);
    // The picture goes as its scene's pool would: b's hold and the clone's
    // go back with it.
    HoRenderable* picture = b->renderable;
    keptrefs::released(picture, sizeof(HoSceneImage));
    EXPECT_EQ(copy->renderable, nullptr);
    EXPECT_EQ(white->refCount(), 0);
    drawScene();
    scene->unloadResources();
    EXPECT_EQ(white->refCount(), 0);
}

// Each font set_font takes goes back once: the one it replaces, and the last
// one when the scene gives back its resources, on a clone that never loaded
// too. At run-time loading an element never drawn gives its font back as well
// as one drawn (b). The test holds font 2 too: a release too many shows.
TEST_F(ElementCommandDrawing, FontsTakenBySetFontGoBackOnce)
{
    pictures::writeBytes("data/texts/fonts.cfg", "Main\nSecond\n");
    fontfixture::writeFont(".", 1);
    fontfixture::writeFont(".", 2);
    engine.generateFonts();
    for (bool runTime : {false, true}) {
        SCOPED_TRACE(runTime ? "run-time loading" : "loaded with the scene");
        load(elementText("a", "red.png", 30, 30) + elementText("b", "white.png", 90, 30));
        if (runTime) {
            scene->unloadResources();
            runScript("set #runtime_loading 1");
        }
        ASSERT_EQ(engine.getFont(1), nullptr);
        ASSERT_EQ(engine.getFont(2), nullptr);
        engine.useFont(2, true);

        runScript("set_font $a 1\nset_font $a 2\nset_font $b 2");
        EXPECT_EQ(engine.getFont(1), nullptr) << "replaced";
        runScript("clone_element $a a_copy\nget_element $copy a_copy\nset_font $copy 1");
        EXPECT_NE(engine.getFont(1), nullptr);
        if (runTime) {
            scene->findElement("a")->visible = false;
            scene->findElement("a_copy")->visible = false;
            drawScene();
            ASSERT_TRUE(scene->findElement("b")->loadedByDrawing);
            ASSERT_FALSE(scene->findElement("a")->loadedByDrawing);
        }
        scene->unloadResources();
        EXPECT_EQ(engine.getFont(1), nullptr) << "the clone's font";
        EXPECT_NE(engine.getFont(2), nullptr) << "a's and b's went back once each";
        engine.useFont(2, false);
        EXPECT_EQ(engine.getFont(2), nullptr) << "a's and b's went back";
        if (!runTime)
            scene->loadResources();  // the fixture gives them back at the end
    }
}

// The view (64 x 64 about (96, 96), nearest, no picture) lies over a green
// square of the group "art" (40 x 40 about (96, 96): 76..116) and a red one
// outside the group (16 x 16 about (72, 72): 64..80). What `render` drew is
// seen with only the view shown.
TEST_F(ElementCommandDrawing, RenderDrawsAGroupOrOneElementIntoTheViewsPicture)
{
    load("O green:green.png\nI green.png\nW 40\nH 40\nX 1\nK 0 96\nY 1\nK 0 96\nZ 1\nK 0 10\n"
         "O red:red.png\nI red.png\nW 16\nH 16\nX 1\nK 0 72\nY 1\nK 0 72\nZ 1\nK 0 10\n"
         "O view\nW 64\nH 64\nX 1\nK 0 96\nY 1\nK 0 96\nZ 1\nK 0 1\n"
         "C art\nc green\n");
    ESceneElement* view = scene->findElement("view");
    auto showOnlyTheView = [&](bool only) {
        for (const char* name : {"green", "red"})
            scene->findElement(name)->visible = !only;
    };

    runScript("render $view $$art");
    ASSERT_NE(view->renderable, nullptr);
    ASSERT_EQ(view->renderable->kind, HoRenderable::kCustomImage);
    auto* image = static_cast<HoCustomImage*>(view->renderable.get());
    EXPECT_EQ(image->offsetX, 64.0f) << "the view's place in the screen-sized picture";
    EXPECT_EQ(image->offsetY, 64.0f);
    EXPECT_EQ(image->width, 64.0f);
    EXPECT_EQ(image->height, 64.0f);
    showOnlyTheView(true);
    drawScene();
    EXPECT_TRUE(colourNear(pixel(100, 100), kGreen)) << "the group's square";
    EXPECT_TRUE(colourNear(pixel(77, 114), kGreen));
    EXPECT_TRUE(colourNear(pixel(70, 70), kBlack)) << "the red square is not in the group";
    EXPECT_TRUE(colourNear(pixel(120, 120), kBlack));
    EXPECT_TRUE(colourNear(pixel(40, 40), kBlack)) << "nothing outside the view";

    // One element is drawn as a group of its own, into an emptied picture.
    showOnlyTheView(false);
    runScript("render $view $red");
    showOnlyTheView(true);
    drawScene();
    EXPECT_TRUE(colourNear(pixel(70, 70), kRed));
    EXPECT_TRUE(colourNear(pixel(100, 100), kBlack));
}

// `render` on a clone without a picture makes it a picture of its own (a
// render target): the scene's unload gives it back though the clone never
// loaded, with the scene or at run-time loading.
TEST_F(ElementCommandDrawing, ARenderTargetMadeForACloneGoesBackWithTheScene)
{
    for (bool runTime : {false, true}) {
        SCOPED_TRACE(runTime ? "run-time loading" : "loaded with the scene");
        load(elementText("a", "red.png", 30, 30) + "O view\nW 64\nH 64\nC art\nc a\n");
        if (runTime) {
            scene->unloadResources();
            runScript("set #runtime_loading 1");
        }
        runScript("clone_element $view view_copy\nget_element $copy view_copy\nrender $copy $$art");
        ESceneElement* copy = scene->findElement("view_copy");
        ASSERT_NE(copy, nullptr);
        ASSERT_NE(copy->renderable, nullptr);
        ASSERT_EQ(copy->renderable->kind, HoRenderable::kCustomImage);
        auto* image = static_cast<HoCustomImage*>(copy->renderable.get());
        ASSERT_NE(image->getGraphic(), nullptr) << "render made the target";
        scene->unloadResources();
        EXPECT_EQ(image->getGraphic(), nullptr) << "the target went back with the scene";
        if (!runTime)
            scene->loadResources();  // the fixture gives them back at the end
    }
}

// A clone of an element with a `render` picture shows that picture, but the
// picture stays with its source: the clone's own load and unload (as
// sp_unload or a figure's last release runs it) neither make nor drop it.
TEST_F(ElementCommandDrawing, ACloneLeavesItsSourcesRenderTargetAlone)
{
    load("O green:green.png\nI green.png\nW 40\nH 40\nX 1\nK 0 96\nY 1\nK 0 96\nZ 1\nK 0 10\n"
         "O view\nW 64\nH 64\nX 1\nK 0 96\nY 1\nK 0 96\nZ 1\nK 0 1\n");
    runScript("render $view $green\nclone_element $view view_copy");
    ESceneElement* view = scene->findElement("view");
    ESceneElement* copy = scene->findElement("view_copy");
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->renderable, view->renderable) << "the clone shows the source's picture";
    KGraphic* picture = view->renderable->getGraphic();
    ASSERT_NE(picture, nullptr);

    copy->loadResources();
    copy->unloadResources();
    EXPECT_EQ(view->renderable->getGraphic(), picture) << "the source's picture stays";
    scene->findElement("green")->visible = false;
    copy->visible = false;
    drawScene();
    EXPECT_TRUE(colourNear(pixel(96, 96), kGreen)) << pixel(96, 96) << " the source shows what render drew";

    scene->unloadResources();
    EXPECT_EQ(view->renderable->getGraphic(), nullptr) << "it goes back with its source";
    scene->loadResources();  // the fixture gives them back at the end
}
