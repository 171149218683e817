/*
 * Checks a skeletal animation runtime through its public calls, from atlas and JSON text to posed
 * bones, listener calls and refusals. A test that needs a skeleton builds a Loaded from the two
 * texts, stops if its data is null, then creates a skeleton and, for playback, mix data and an
 * animation state over it. Playback is driven by hand: set an animation, update by a fixed time,
 * apply to the skeleton, then read the bone or what the listener recorded. The y-down switch and
 * the read hook are global settings, so the tests that change them also put them back.
 */
#include "Support/SkeletonFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using skeleton_fixture::kAtlas;
using skeleton_fixture::kJson;
using skeleton_fixture::Loaded;

namespace {

// Holds the global y-down switch for one scope. The destructor also runs when an ASSERT returns
// early, so a failed test does not leave later ones with flipped axes. It sets false rather than
// the former value, so do not nest two of these.
class YDown {
public:
    explicit YDown(bool on) { spineBoneSetYDown(on); }
    ~YDown() { spineBoneSetYDown(false); }
};

// One listener call, stamped with the tick it came in. The name is copied into a string, so the
// record does not depend on how long the event lives.
struct Heard {
    int tick;
    int type;
    std::string event;
    float value;
    int loops;
};

// Records what an animation state reports. The test moves tick on by hand, which ties a call to
// the update that caused it.
struct Ear {
    std::vector<Heard> heard;
    int tick = 0;
    // The listener is a plain function pointer and cannot capture, so the Ear travels in
    // state->rendererObject. That must point to a live Ear before the first call, as it is used
    // without a check. Calls that carry no event are stored with an empty name and value 0.
    static void listen(SkAnimationState* state, int, SkEventType type, const SkEvent* event, int loops)
    {
        auto* ear = static_cast<Ear*>(state->rendererObject);
        ear->heard.push_back({ear->tick, type, event != nullptr ? event->data->name : "",
                              event != nullptr ? event->floatValue : 0.0f, loops});
    }
};

} // namespace

TEST(SpineRuntime, RegionWorldVerticesFollowATurnedAndStretchedParentWithYDown)
{
    YDown yDown(true);
    Loaded loaded(kAtlas, kJson);
    ASSERT_NE(loaded.data, nullptr) << loaded.json->error;
    SkSkeleton* skeleton = spineSkeletonCreate(loaded.data);
    spineSkeletonUpdateWorldTransform(skeleton);

    SkSlot* hand = spineSkeletonFindSlot(skeleton, "hand");
    ASSERT_NE(hand, nullptr);
    ASSERT_NE(hand->attachment, nullptr);
    // Four x, y pairs. In the expected values x runs from -4 to 4 (8 wide) and y from -36 to -4
    // (32 tall), centred on y = -20, which is 20 above the root when y points down.
    float corners[8];
    spineRegionComputeWorldVertices(static_cast<SkRegionAttachment*>(hand->attachment), hand->bone, corners);
    // The root turns the arm's x axis to point up the screen and doubles it:
    // the arm sits 20 above the root, its 16 x 8 box stands 32 tall, 8 wide.
    const float expected[8] = {4, -4, -4, -4, -4, -36, 4, -36};
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(corners[i], expected[i], 1e-4f) << i;
    EXPECT_NEAR(hand->bone->worldRotation, 90.0f, 1e-4f);

    // The region's corners map to its place in the page.
    auto* box = static_cast<SkRegionAttachment*>(hand->attachment);
    // These u, v pairs follow the corner order of the vertices above. A 16 x 8 box at 8, 4 in a 64
    // x 32 page gives them: u from 8/64 to 24/64, v from 4/32 to 12/32.
    const float uvs[8] = {0.125f, 0.375f, 0.125f, 0.125f, 0.375f, 0.125f, 0.375f, 0.375f};
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(box->uvs[i], uvs[i]) << i;
    spineSkeletonDispose(skeleton);
}

TEST(SpineRuntime, AMixAtHalfItsTimeGivesThePoseHalfway)
{
    Loaded loaded(kAtlas, kJson);
    ASSERT_NE(loaded.data, nullptr) << loaded.json->error;
    SkSkeleton* skeleton = spineSkeletonCreate(loaded.data);
    SkAnimationStateData* mixes = spineAnimationStateDataCreate(loaded.data);
    const SkAnimation* rest = spineSkeletonDataFindAnimation(loaded.data, "rest");
    const SkAnimation* raise = spineSkeletonDataFindAnimation(loaded.data, "raise");
    // The mix is set for rest to raise only. The way back has none, which the last step of this
    // test relies on.
    spineAnimationStateDataSetMix(mixes, rest, raise, 1.0f);
    SkAnimationState* state = spineAnimationStateCreate(mixes);
    SkBone& arm = skeleton->bones[1];

    spineAnimationStateSetAnimation(state, 0, rest, true);
    spineAnimationStateUpdate(state, 0.25f);
    spineAnimationStateApply(state, skeleton);
    EXPECT_NEAR(arm.rotation, 0.0f, 1e-4f);

    spineAnimationStateSetAnimation(state, 0, raise, true);
    // Half of the one-second mix has passed, so an arm going from 0 to 60 degrees must stand at 0
    // + 60 * 0.5 = 30.
    spineAnimationStateUpdate(state, 0.5f);
    spineAnimationStateApply(state, skeleton);
    EXPECT_NEAR(arm.rotation, 30.0f, 1e-3f);

    // This brings the mix to its full second: the arm reaches 60 and the state lets go of the
    // animation it was mixing from, so previous is null.
    spineAnimationStateUpdate(state, 0.5f);
    spineAnimationStateApply(state, skeleton);
    EXPECT_NEAR(arm.rotation, 60.0f, 1e-3f);
    EXPECT_EQ(state->previous, nullptr);

    // Without a mix the new animation takes over at once.
    spineAnimationStateSetAnimation(state, 0, rest, true);
    spineAnimationStateUpdate(state, 0.25f);
    spineAnimationStateApply(state, skeleton);
    EXPECT_NEAR(arm.rotation, 0.0f, 1e-4f);

    // The state goes first because it was created over the mixes. Mixes and skeleton came from
    // loaded.data, and loaded lives until the end of the scope.
    spineAnimationStateDispose(state);
    spineAnimationStateDataDispose(mixes);
    spineSkeletonDispose(skeleton);
}

TEST(SpineRuntime, EndCompleteAndEventReachTheListenerAtTheirTicks)
{
    Loaded loaded(kAtlas, kJson);
    ASSERT_NE(loaded.data, nullptr) << loaded.json->error;
    const SkAnimation* walk = spineSkeletonDataFindAnimation(loaded.data, "walk");
    for (bool loop : {false, true}) {
        SCOPED_TRACE(loop ? "looping" : "once");
        // Skeleton, mixes and state are new in both passes, so the looping pass starts with no
        // time or loop count left from the first.
        SkSkeleton* skeleton = spineSkeletonCreate(loaded.data);
        SkAnimationStateData* mixes = spineAnimationStateDataCreate(loaded.data);
        SkAnimationState* state = spineAnimationStateCreate(mixes);
        Ear ear;
        state->listener = Ear::listen;
        state->rendererObject = &ear;
        // The listener is already in place, so a call made here would be recorded under tick 0.
        // Neither expected list has one: starting an animation is not reported.
        spineAnimationStateSetAnimation(state, 0, walk, loop);
        // Ticks of a quarter second over a one-second animation.
        for (ear.tick = 1; ear.tick <= 8; ++ear.tick) {
            spineAnimationStateUpdate(state, 0.25f);
            spineAnimationStateApply(state, skeleton);
        }
        // A tick of its own for the replacement below, which tells its calls apart from those of
        // the eighth update.
        ear.tick = 9;
        spineAnimationStateSetAnimation(state, 0, walk, loop);

        std::vector<Heard> expected;
        if (loop) {
            // The step event lies half a second in: tick 2 is 2 * 0.25 = 0.5 s, and tick 6 is 1.5
            // s, the same point in the second round. Completion carries the number of rounds done,
            // 1 and then 2. A looping animation ends only when it is replaced, at tick 9.
            expected = {{2, SK_ANIMATION_EVENT, "step", 2.5f, 0},
                        {4, SK_ANIMATION_COMPLETE, "", 0, 1},
                        {6, SK_ANIMATION_EVENT, "step", 2.5f, 0},
                        {8, SK_ANIMATION_COMPLETE, "", 0, 2},
                        {9, SK_ANIMATION_END, "", 0, 0}};
        } else {
            // Played once, it ends where it completes; replacing it later
            // tells nothing more.
            expected = {{2, SK_ANIMATION_EVENT, "step", 2.5f, 0},
                        {4, SK_ANIMATION_COMPLETE, "", 0, 1},
                        {4, SK_ANIMATION_END, "", 0, 0}};
        }
        // An ASSERT, because the loop below indexes heard by the size of expected.
        ASSERT_EQ(ear.heard.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(ear.heard[i].tick, expected[i].tick) << i;
            EXPECT_EQ(ear.heard[i].type, expected[i].type) << i;
            EXPECT_EQ(ear.heard[i].event, expected[i].event) << i;
            EXPECT_FLOAT_EQ(ear.heard[i].value, expected[i].value) << i;
            EXPECT_EQ(ear.heard[i].loops, expected[i].loops) << i;
        }
        spineAnimationStateDispose(state);
        spineAnimationStateDataDispose(mixes);
        spineSkeletonDispose(skeleton);
    }
}

TEST(SpineRuntime, CurvesShapeTheMotionBetweenKeys)
{
    // Puts three animations in front of the fixture's "rest" by replacing its key, six characters
    // with the quotes, and writing the key again at the end. This needs the first "rest" in the
    // text to be that key; if there were none, replace would throw.
    const std::string json = std::string(kJson).replace(
        std::string(kJson).find("\"rest\""), 6, R"("stepped": {"bones": {"arm": {"rotate": [
            {"time": 0, "angle": 0, "curve": "stepped"}, {"time": 1, "angle": 40}]}}},
        "eased": {"bones": {"arm": {"rotate": [
            {"time": 0, "angle": 0, "curve": [0.5, 0, 1, 0.5]}, {"time": 1, "angle": 40}]}}},
        "linear": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 40}]}}},
        "rest")");
    Loaded loaded(kAtlas, json);
    ASSERT_NE(loaded.data, nullptr) << loaded.json->error;
    SkSkeleton* skeleton = spineSkeletonCreate(loaded.data);
    // Half-way from 0 to 40 degrees, stepped still holds 0 and linear gives 20. The eased curve, a
    // cubic Bezier through (0.5, 0) and (1, 0.5), gives about 6.4, and its wide range leaves room
    // for an approximated curve.
    struct Case {
        const char* animation;
        float low, high;  // the arm's rotation half-way through
    } cases[] = {{"stepped", 0, 0}, {"linear", 20, 20}, {"eased", 1, 15}};
    for (const Case& c : cases) {
        // Starts every case from the setup pose rather than from the pose the last one left.
        spineSkeletonSetBonesToSetupPose(skeleton);
        spineSkeletonDataFindAnimation(loaded.data, c.animation)->apply(*skeleton, -1, 0.5f, false, nullptr, 1);
        EXPECT_GE(skeleton->bones[1].rotation, c.low - 1e-3f) << c.animation;
        EXPECT_LE(skeleton->bones[1].rotation, c.high + 1e-3f) << c.animation;
    }
    spineSkeletonDispose(skeleton);
}

TEST(SpineRuntime, SkeletonDataThatCannotBeUsedIsRefusedWithItsReason)
{
    // The error is a part of the message, and where a name is at fault it includes that name. In
    // the mesh row the vertices open with a bone count of 9 but only four numbers follow; in the
    // draw order row a single slot is asked to move by 5.
    struct Case {
        const char* json;
        const char* error;
    } cases[] = {
        {"{\"bones\": [", "Invalid JSON"},
        {"[]", "not a JSON object"},
        {R"({"bones": []})", "no bones"},
        {R"({"bones": [{"name": "root"}, {"name": "a", "parent": "nope"}]})", "Parent bone not found: nope"},
        {R"({"bones": [{"name": "root", "x": "far"}]})", "\"x\" is not a number"},
        {R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "b"}]})", "Slot bone not found: b"},
        {R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root", "color": "zz"}]})", "Bad colour"},
        {R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
             "skins": {"default": {"s": {"ghost": {}}}}})",
         "Region not found in atlas: ghost"},
        {R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
             "skins": {"default": {"s": {"m": {"type": "mesh", "path": "box", "uvs": [0, 0, 1, 0, 1, 1],
                                             "vertices": [9, 0, 0, 0, 1], "triangles": [0, 1, 2]}}}}})",
         "bad bone count"},
        {R"({"bones": [{"name": "root"}], "animations": {"a": {"bones": {"root": {"rotate": [
             {"time": 1, "angle": 0}, {"time": 0.5, "angle": 1}]}}}}})",
         "out of time order"},
        {R"({"bones": [{"name": "root"}], "animations": {"a": {"events": [{"time": 0, "name": "boom"}]}}})",
         "Event not found: boom"},
        {R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
             "animations": {"a": {"drawOrder": [{"time": 0, "offsets": [{"slot": "s", "offset": 5}]}]}}})",
         "out of range"},
    };
    for (const Case& c : cases) {
        Loaded loaded(kAtlas, c.json);
        EXPECT_EQ(loaded.data, nullptr) << c.json;
        EXPECT_NE(loaded.json->error.find(c.error), std::string::npos) << c.json << "\n" << loaded.json->error;
    }
}

TEST(SpineRuntime, WhatTheReaderDoesNotReadIsNamedOnceAndSkipped)
{
    // Deform timelines and point attachments occur twice here, to show that a kind is listed once
    // however often it is met. Empty "ik" and "transform" lists still count as skipped.
    const std::string json = R"({"bones": [{"name": "root"}], "ik": [], "transform": [],
        "slots": [{"name": "s", "bone": "root"}],
        "skins": {"default": {"s": {"p": {"type": "point"}, "q": {"type": "point"}}}},
        "animations": {"a": {"deform": {}, "bones": {"root": {"shear": []}}},
                       "b": {"deform": {}}}})";
    Loaded loaded(kAtlas, json);
    ASSERT_NE(loaded.data, nullptr) << loaded.json->error;
    EXPECT_EQ(loaded.json->skipped,
              "bone shear timelines, deform timelines, ik, point attachments, transform");
    // Skipping a timeline does not drop its animation: both stay, though neither holds anything
    // the reader reads.
    EXPECT_EQ(loaded.data->animations.size(), 2u);
}

TEST(SpineRuntime, AtlasesOfBothTextFormsGiveTheSameRegions)
{
    // The newer form packs place and size into "bounds", and offset and original size into
    // "offsets". The older one spreads them over xy, size, offset and orig, and starts with a
    // blank line.
    const std::string newer = "page.png\nsize:64,32\nfilter:Linear,Linear\nbox\nbounds:8,4,16,8\n"
                              "offsets:1,2,18,10\nturned\nbounds:0,0,4,6\nrotate:90\n";
    const std::string older = "\npage.png\nsize: 64,32\nformat: RGBA8888\nbox\n  rotate: false\n  xy: 8, 4\n"
                              "  size: 16, 8\n  orig: 18, 10\n  offset: 1, 2\n  index: -1\n"
                              "turned\n  rotate: true\n  xy: 0, 0\n  size: 4, 6\n";
    for (const std::string& text : {newer, older}) {
        SkAtlas* atlas = spineAtlasCreate(text.data(), static_cast<int>(text.size()), "pics/", nullptr, nullptr);
        ASSERT_NE(atlas, nullptr) << text;
        ASSERT_EQ(atlas->pages.size(), 1u);
        SkAtlasRegion* box = atlas->findRegion("box");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->page, atlas->pages[0]);
        EXPECT_EQ(box->x, 8);
        EXPECT_EQ(box->height, 8);
        EXPECT_EQ(box->originalWidth, 18);
        EXPECT_EQ(box->offsetY, 2);
        SkAtlasRegion* turned = atlas->findRegion("turned");
        ASSERT_NE(turned, nullptr);
        // Set by "rotate:90" in one form and by "rotate: true" in the other.
        EXPECT_TRUE(turned->rotate);
        // Packed turned: 6 wide and 4 tall in the page.
        EXPECT_FLOAT_EQ(turned->u2, 6.0f / 64.0f);
        EXPECT_FLOAT_EQ(turned->v2, 4.0f / 32.0f);
        spineAtlasDispose(atlas);
    }
}

TEST(SpineRuntime, AtlasesThatCannotBeUsedAreRefused)
{
    // In the row past the page, x 6 plus width 4 makes 10 on a page 8 wide.
    const char* cases[] = {
        "",
        "page.png\nformat: RGBA8888\nbox\n  xy: 0, 0\n  size: 4, 4\n",         // no page size
        "page.png\nsize: 8,8\nbox\n  xy: 6, 0\n  size: 4, 4\n",                // past the page
        "page.png\nsize: 8,8\nbox\n  xy: 0, 0\n  size: four, 4\n",             // not a number
        "page.png\nsize: 8,8\nbox\n  xy: 0, 0\n  size: 99999999999, 4\n",      // out of range
    };
    for (const char* text : cases)
        EXPECT_EQ(spineAtlasCreate(text, static_cast<int>(std::strlen(text)), "", nullptr, nullptr), nullptr) << text;
}

TEST(SpineRuntime, PagesGetTheirTexturesFromTheHostByPath)
{
    // Serves as the callback's context and also as the texture it returns, so finding &asked in
    // the page's rendererObject shows that the returned pointer was stored.
    std::vector<std::string> asked;
    auto create = [](const char* path, void* context) -> void* {
        static_cast<std::vector<std::string>*>(context)->push_back(path);
        return context;
    };
    spineSetReadFileHook([](const char* path, int* length) -> char* {
        if (std::string(path) != "data/spine/a/a.atlas")
            return nullptr;
        const std::string text = std::string(skeleton_fixture::kAtlas);
        // The block is not freed here; it passes to the caller with the return. The copy includes
        // the terminating zero, which the reported length leaves out.
        char* block = static_cast<char*>(std::malloc(text.size() + 1));
        std::memcpy(block, text.c_str(), text.size() + 1);
        *length = static_cast<int>(text.size());
        return block;
    });
    SkAtlas* atlas = spineAtlasCreateFromFile("data/spine/a/a.atlas", create, &asked);
    ASSERT_NE(atlas, nullptr);
    // The page name from the atlas text is joined to the directory of the atlas file.
    EXPECT_EQ(asked, std::vector<std::string>{"data/spine/a/page.png"});
    EXPECT_EQ(atlas->pages[0]->rendererObject, &asked);
    spineAtlasDispose(atlas);
    // The hook returns null for this path, and an unreadable file must give a null atlas.
    EXPECT_EQ(spineAtlasCreateFromFile("data/spine/b/b.atlas", create, &asked), nullptr);
    // The hook would otherwise stay in force for tests that run later in the same process.
    spineSetReadFileHook(nullptr);
}
