// Skeleton elements: loading with the element, queued operations, mixes,
// fading in, meshes, and where a region is drawn (pixels read back under
// Xvfb).
#include "SpineSceneFixture.h"

#include "Core/HoTexture.h"
#include "Kit/KGraphic.h"
#include "Kit/Skeleton/SpineAtlas.h"
#include "SceneObjects/Spine/SpineAnimation.h"

#include <sstream>
#include <string>

namespace {

// The fixture skeleton with a mesh of n vertices (a fan) on the hand slot,
// its triangles running up to index last.
std::string meshSkeleton(int n, int last)
{
    std::ostringstream vertices, uvs, triangles;
    for (int i = 0; i < n; ++i) {
        vertices << (i ? "," : "") << (i % 7) << "," << (i % 5);
        uvs << (i ? "," : "") << (i % 2) << "," << (i % 3 == 0 ? 1 : 0);
    }
    for (int i = 1; i + 1 < n; ++i)
        triangles << (i > 1 ? "," : "") << "0," << i << "," << (i + 1 == n - 1 ? last : i + 1);
    return R"({"bones": [{"name": "root"}], "slots": [{"name": "hand", "bone": "root", "attachment": "m"}],
        "skins": {"default": {"hand": {"m": {"type": "mesh", "path": "box", "vertices": [)" +
           vertices.str() + "], \"uvs\": [" + uvs.str() + "], \"triangles\": [" + triangles.str() +
           R"(]}}}}, "animations": {"still": {}}})";
}

} // namespace

using SpineAnimationTest = SpineSceneTest;

TEST_F(SpineAnimationTest, ARegionLandsWhereItsBoneDrawsIt)
{
    loadDoor();
    ASSERT_NE(spine(), nullptr);
    ASSERT_TRUE(door()->spineLoaded);
    ticks(1);
    drawScene();
    // The turned, stretched root stands the 16 x 8 box up: 8 wide and 32
    // tall, from 20 above the element's place to 4 above it.
    EXPECT_TRUE(colourNear(pixel(64, 44), kRed));
    EXPECT_TRUE(colourNear(pixel(61, 30), kRed));
    EXPECT_TRUE(colourNear(pixel(67, 58), kRed));
    for (auto [x, y] : {std::pair{64, 25}, {64, 63}, {57, 44}, {71, 44}})
        EXPECT_TRUE(colourNear(pixel(x, y), kBlack)) << x << ", " << y;

    // A hidden slot draws nothing.
    spine()->showSlot("hand", false);
    drawScene();
    EXPECT_TRUE(colourNear(pixel(64, 44), kBlack));
}

TEST_F(SpineAnimationTest, AMaskWithoutAPictureMasksNothing)
{
    // plain has no picture and no size: as a mask or a crop it would hide
    // the whole skeleton.
    loadDoor("O plain\n");
    door()->maskElement = scene->findElement("plain");
    ticks(1);
    drawScene();
    EXPECT_TRUE(colourNear(pixel(64, 44), kRed));
    EXPECT_EQ(door()->cropElement, nullptr);
}

TEST_F(SpineAnimationTest, SlotsOfOnePageDrawInOneCallInTheirOrderAndColours)
{
    // Two boxes overlapping by half; the later slot is drawn darker (red
    // halved by its colour) and must cover the earlier one where they meet.
    writeSkeleton("pair", R"({"bones": [{"name": "root"}, {"name": "right", "parent": "root", "x": 8}],
        "slots": [{"name": "under", "bone": "root", "attachment": "box"},
                  {"name": "over", "bone": "right", "color": "80ffffff", "attachment": "box"}],
        "skins": {"default": {"under": {"box": {"width": 16, "height": 8}},
                              "over": {"box": {"width": 16, "height": 8}}}},
        "animations": {"still": {}}})");
    load(spineElement("pair"));
    ESceneElement* pair = scene->findElement("pair");
    pair->active.setNumber(1.0f);
    pair->visible = true;
    ASSERT_NE(pair->spine, nullptr);
    ticks(1);
    drawScene();
    const Rgba darkRed{128, 0, 0, 255};
    EXPECT_TRUE(colourNear(pixel(60, 64), kRed)) << "the earlier box alone";
    EXPECT_TRUE(colourNear(pixel(68, 64), darkRed)) << "the later box over the earlier";
    EXPECT_TRUE(colourNear(pixel(76, 64), darkRed)) << "the later box alone";
    EXPECT_TRUE(colourNear(pixel(84, 64), kBlack));
    KGraphic::resetDrawCallCount();
    pair->spine->render(1.0f);
    EXPECT_EQ(KGraphic::drawCallCount(), 1);
}

TEST_F(SpineAnimationTest, OperationsQueuedBeforeLoadingReplayInOrderAfterIt)
{
    load(spineElement("door"));
    // A skeleton that has not loaded yet.
    auto* late = new SpineAnimation("data/spine/door/door.atlas", "data/spine/door/door.json", "t");
    door()->setSpine(late);
    EXPECT_TRUE(late->mixAll(0.25f));
    EXPECT_TRUE(late->setMixByName("rest", "raise", 0.5f));
    EXPECT_TRUE(late->showSlot("hand", false));
    EXPECT_TRUE(late->showParentSlot("root", false));  // shows the hand again: root is its bone's parent
    EXPECT_TRUE(late->showSlot("hand", false));
    EXPECT_TRUE(late->setAnimation("raise", true, -1));
    EXPECT_FALSE(late->setSkin("default")) << "a skin set before loading is lost";

    ASSERT_TRUE(late->load());
    late->acquirePages();
    EXPECT_EQ(late->currentAnimation()->name, "rest") << "the first animation, until the queue runs";
    late->update(0.01f);
    EXPECT_EQ(late->currentAnimation()->name, "raise");
    EXPECT_TRUE(late->loops());
    EXPECT_TRUE(late->isSlotHidden("hand"));
    const SkAnimationStateData* mixes = late->animationState()->data;
    const SkSkeletonData* data = late->skeletonData;
    auto mix = [&](const char* from, const char* to) {
        return mixes->getMix(spineSkeletonDataFindAnimation(data, from), spineSkeletonDataFindAnimation(data, to));
    };
    EXPECT_FLOAT_EQ(mix("rest", "raise"), 0.5f) << "set after the mix of all pairs";
    EXPECT_FLOAT_EQ(mix("raise", "rest"), 0.25f);
    EXPECT_FLOAT_EQ(mix("raise", "raise"), 0.0f) << "mix -1 sets no self-mix";
}

TEST_F(SpineAnimationTest, SkeletonDataWithoutSkinsNeverLoads)
{
    writeSkeleton("bare", R"({"bones": [{"name": "root"}], "animations": {"a": {}}})");
    load(spineElement("door") + spineElement("bare"));
    ESceneElement* bare = scene->findElement("bare");
    EXPECT_EQ(bare->spine, nullptr) << "forgotten when it cannot load";
    EXPECT_FALSE(bare->spineLoaded);
    SpineAnimation direct("data/spine/bare/bare.atlas", "data/spine/bare/bare.json", "t");
    EXPECT_FALSE(direct.load());
    EXPECT_FALSE(direct.loaded);
}

TEST_F(SpineAnimationTest, ASelfMixCrossFadesARestartedAnimation)
{
    loadDoor();
    struct Case {
        const char* animation;
        float mix;
    } cases[] = {{"rest", 0.2f}, {"raise", -1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mix);
        ASSERT_TRUE(spine()->setAnimation(c.animation, true, c.mix));
        ticks(5);
        ASSERT_TRUE(spine()->setAnimation(c.animation, true, c.mix));
        const bool fades = c.mix == 0.2f;
        EXPECT_EQ(spine()->animationState()->previous != nullptr, fades);
        EXPECT_FLOAT_EQ(spine()->animationState()->current->mixDuration, fades ? 0.2f : 0.0f);
        ticks(30);
    }
}

TEST_F(SpineAnimationTest, MeshesOfAThousandCoordinatesOrBadIndexesAreNotDrawn)
{
    struct Case {
        int vertices;
        bool badIndex;
        bool drawn;
    } cases[] = {{499, false, true}, {500, false, false}, {12, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vertices);
        writeSkeleton("mesh", meshSkeleton(c.vertices, c.badIndex ? c.vertices : c.vertices - 1));
        load(spineElement("mesh"));
        world.messages.clear();
        SpineAnimation* mesh = scene->findElement("mesh")->spine;
        ASSERT_NE(mesh, nullptr);
        mesh->update(0.01f);
        for (int frame = 0; frame < 2; ++frame) {
            KGraphic::resetDrawCallCount();
            mesh->render(1.0f);
            EXPECT_EQ(KGraphic::drawCallCount() > 0, c.drawn);
        }
        EXPECT_EQ(world.messages.size(), c.badIndex ? 1u : 0u) << world.allMessages();
        if (c.badIndex) {
            EXPECT_TRUE(world.hasMessage({"mesh m", "triangle index"}));
        }
    }
}

TEST_F(SpineAnimationTest, PagesAcquiredAgainFadeInOverAThirdOfASecond)
{
    loadDoor();
    ticks(1);
    spine()->releasePages();
    drawScene();
    EXPECT_TRUE(colourNear(pixel(64, 44), kBlack)) << "nothing drawn without pages";
    spine()->acquirePages();
    drawScene();
    EXPECT_TRUE(colourNear(pixel(64, 44), kBlack)) << "the fade starts at 0";
    spine()->update(1.0f / 6.0f);
    drawScene();
    EXPECT_TRUE(colourNear(pixel(64, 44), Rgba{128, 0, 0, 255}, 3)) << "half-way";
    spine()->update(1.0f / 6.0f);
    drawScene();
    EXPECT_TRUE(colourNear(pixel(64, 44), kRed));
    EXPECT_FALSE(spine()->fadeIn);
}

// Every element showing a skeleton (the source, a clone, a shine's copy)
// advances it in its tick, yet its time runs at one second a second.
TEST_F(SpineAnimationTest, ASkeletonShownByCopiesAdvancesOncePerTick)
{
    struct Case {
        const char* sharing;
        int holders;
    } cases[] = {{"", 1},
                 {"clone_element $door door_copy", 2},
                 {"effect_shine $door 0 0.25 0.5", 2},
                 {"clone_element $door door_copy\neffect_shine $door 0 0.25 0.5", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sharing);
        loadDoor();
        runScript(std::string("sp_animate $door walk\n") + c.sharing);
        ASSERT_EQ(spine()->holderCount(), c.holders);
        ticks(1);
        const float start = spine()->animationState()->current->time;
        ticks(30);
        EXPECT_NEAR(spine()->animationState()->current->time - start, 0.3f, 1e-4f);
    }
}

// A clone draws its source's skeleton and holds the pages once more for
// itself: giving back its share (sp_unload) leaves the source drawing, and
// the source's unload then gives the pages back. Loaded with the scene, or
// each element when first drawn (run-time loading).
TEST_F(SpineAnimationTest, AClonesPageHoldsLeaveItsSourceDrawing)
{
    for (bool runTime : {false, true}) {
        SCOPED_TRACE(runTime ? "loaded when drawn" : "loaded with the scene");
        loadDoor();
        auto* page = static_cast<HoTexture*>(spine()->atlas->pages.at(0)->rendererObject);
        runScript("clone_element $door door_copy");
        scene->unloadResources();
        ASSERT_EQ(page->refCount(), 0);
        if (runTime)
            runScript("set #runtime_loading 1");
        else
            scene->loadResources();
        ticks(1);
        drawScene();
        ASSERT_EQ(page->refCount(), 2) << "the source and the clone";

        runScript("get_element $copy door_copy\nsp_unload $copy");
        EXPECT_EQ(page->refCount(), 1);
        ASSERT_TRUE(spine()->isActive());
        ticks(1);
        drawScene();
        EXPECT_TRUE(colourNear(pixel(64, 44), kRed)) << pixel(64, 44) << " the source still draws";

        scene->unloadResources();
        EXPECT_EQ(page->refCount(), 0) << "the source gave its share back";
    }
}

// A clone shares its source's skeleton: when the source lets go of it
// (unloads it, loads or is given another, or is destroyed), the clone keeps
// drawing it with its own page holds, and every hold goes back with the
// clone's unload. Freed memory here shows under AddressSanitizer.
TEST_F(SpineAnimationTest, ACloneKeepsTheSkeletonItsSourceLetsGo)
{
    writeSkeleton("lid", skeleton_fixture::kJson);
    struct Case {
        const char* command;
        int pageHoldsAfter;  // of the door's page: the clone's, and a new door skeleton's
    } cases[] = {{"sp_unload $door", 1}, {"sp_load $door door", 2}, {"sp_copy_animation $lid $door", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        loadDoor(spineElement("lid", 20, 110));
        auto* page = static_cast<HoTexture*>(spine()->atlas->pages.at(0)->rendererObject);
        runScript("clone_element $door door_copy");
        ESceneElement* copy = scene->findElement("door_copy");
        ASSERT_NE(copy, nullptr);
        scene->unloadResources();
        scene->loadResources();
        ticks(1);
        drawScene();
        ASSERT_EQ(page->refCount(), 2) << "the source and the clone";

        runScript(c.command);
        EXPECT_EQ(page->refCount(), c.pageHoldsAfter);
        EXPECT_NE(copy->spine, door()->spine) << "the source shows another skeleton, or none";
        door()->visible = false;
        ticks(2);
        drawScene();
        EXPECT_TRUE(colourNear(pixel(64, 44), kRed)) << pixel(64, 44) << " the clone still draws";

        scene->unloadResources();
        EXPECT_EQ(page->refCount(), 0) << "every hold went back";
        ticks(1);
        drawScene();
    }

    // The source destroyed: an element of its own, outside the scene's pools.
    loadDoor();
    auto* source = new ESceneElement();
    source->initFromSceneName(scene.get(), "own");
    source->setSpine(new SpineAnimation("data/spine/door/door.atlas", "data/spine/door/door.json", "t"));
    source->loadResources();
    ASSERT_TRUE(source->spineLoaded);
    auto* page = static_cast<HoTexture*>(source->spine->atlas->pages.at(0)->rendererObject);
    ESceneElement* copy = scene->cloneElement(source, "own_copy");
    copy->loadResources();
    ASSERT_EQ(page->refCount(), 3) << "the door, the source and the clone";
    delete source;
    EXPECT_EQ(page->refCount(), 2);
    ticks(2);
    drawScene();
    copy->unloadResources();
    scene->unloadResources();
    EXPECT_EQ(page->refCount(), 0);
}

// A skeleton drawn through its mask group's element is also cropped to that
// element's rectangle; leaving the group takes the crop back with the mask,
// also when the mask lost its picture meanwhile (a skeleton copied onto it).
TEST_F(SpineAnimationTest, LeavingAMaskGroupTakesBackTheCropTheMaskGave)
{
    pictures::writeSolidPng("scenes/t/white.png", 4, 4, pictures::kWhite);
    for (bool losesPicture : {false, true}) {
        SCOPED_TRACE(losesPicture ? "the mask lost its picture" : "the mask keeps its picture");
        // The mask covers the box's upper part (y 20 to 40).
        loadDoor("O mask_glass:white.png\nI white.png\nW 32\nH 20\nX 1\nK 0 64\nY 1\nK 0 30\nC mask_glass\nc door\n");
        ESceneElement* mask = scene->findElement("mask_glass");
        ASSERT_EQ(door()->maskElement, mask);
        mask->visible = false;  // a mask shows only through its members
        ticks(1);
        drawScene();
        drawScene();
        EXPECT_EQ(door()->cropElement, mask);
        EXPECT_TRUE(colourNear(pixel(64, 30), kRed)) << pixel(64, 30);
        EXPECT_TRUE(colourNear(pixel(64, 52), kBlack)) << pixel(64, 52) << " outside the mask";

        HoRenderable* picture = mask->renderable;
        if (losesPicture)
            mask->renderable = nullptr;
        scene->findGroup("mask_glass")->removeMember(door());
        EXPECT_EQ(door()->maskElement, nullptr);
        EXPECT_EQ(door()->cropElement, nullptr);
        ticks(1);
        drawScene();
        for (auto [x, y] : {std::pair{64, 30}, {64, 52}, {67, 58}})
            EXPECT_TRUE(colourNear(pixel(x, y), kRed)) << x << ", " << y << ": " << pixel(x, y);
        mask->renderable = picture;
    }
}
