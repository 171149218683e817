// Tests of element animation: keyframe evaluation (wrapping, the shorter way
// round for angles, keys at the same time), tracks driving position, scale,
// angle, colour and alpha through the scene's tick, held values, bounded
// animations with their callbacks, frame events, sprite animations, fades,
// and track copies replayed on other elements.
#include "SceneWorld.h"

#include "Core/HoBuiltinNames.h"
#include "Gameplay/HoContent.h"
#include "SceneObjects/EElementAnimation.h"
#include "Script/HoScriptClosure.h"
#include "Script/HoScriptContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// A scene of a content (so that blocking waits are counted).
struct ContentScene {
    explicit ContentScene(SceneWorld& world) : content(nullptr, "data/main", "main")
    {
        scene = std::make_unique<HoScene>(&content);
        scene->setNames("room", nullptr);
        scene->folder = internName(world.path("scenes/room").c_str());
    }
    ~ContentScene() { scene.reset(); }

    ESceneElement* add(const char* name)
    {
        ESceneElement* element = scene->newElement();
        element->initFromSceneName(scene.get(), name);
        scene->elements().add(element);
        scene->drawList.add(element);
        return element;
    }
    // A closure that runs an empty block of the scene's script.
    HoScriptClosure* closure(bool nonBlocking)
    {
        auto* made = new HoScriptClosure;
        made->context = scene->script;
        made->block = scene->script->newBlock(false);
        made->nonBlocking = nonBlocking;
        return made;
    }
    // Turns the waits counted so far into the blocked state and returns it.
    bool blockedAfterTick()
    {
        content.turnBusyCountsIntoFlags();
        return content.isBusy();
    }

    HoContent content;
    std::unique_ptr<HoScene> scene;
};

} // namespace

TEST(EElementAnimation, KeysAreEvaluatedAtTheRoundedTime)
{
    struct Case {
        const char* label;
        std::vector<int32_t> times;
        std::vector<float> values;
        bool angle;
        float time;
        float expected;
        EKeyValue kind;
    } cases[] = {
        {"between keys", {0, 100, 200}, {0, 10, 0}, false, 50, 5, EKeyValue::kInterpolated},
        {"wrapped by the last key", {0, 100, 200}, {0, 10, 0}, false, 250, 5, EKeyValue::kInterpolated},
        {"rounded half away from zero", {0, 100}, {0, 100}, false, 49.5f, 50, EKeyValue::kInterpolated},
        {"before the first key", {10, 20}, {4, 8}, false, 5, 4, EKeyValue::kHeld},
        {"at the last key", {0, 100, 200}, {0, 10, 3}, false, 200, 3, EKeyValue::kInterpolated},
        {"keys only at 0, later", {0, 0}, {3, 7}, false, 40, 7, EKeyValue::kHeld},
        {"keys only at 0, at 0", {0, 0}, {3, 7}, false, 0, 7, EKeyValue::kInterpolated},
        {"two last keys at one time", {0, 100, 100}, {0, 10, 20}, false, 100, 20, EKeyValue::kInterpolated},
        {"two last keys at one time, wrapped", {0, 100, 100}, {0, 10, 20}, false, 150, 5, EKeyValue::kInterpolated},
        {"angle 350 to 10 passes 0", {0, 100}, {350, 10}, true, 50, 360, EKeyValue::kInterpolated},
        {"angle 10 to 350 passes 0", {0, 100}, {10, 350}, true, 50, 360, EKeyValue::kInterpolated},
        {"angle at the end is not reduced", {0, 100}, {350, 10}, true, 100, 370, EKeyValue::kInterpolated},
        {"angle keys at one time", {0, 50, 50}, {0, 90, 180}, true, 50, 180, EKeyValue::kInterpolated},
    };
    for (const Case& c : cases) {
        float value = -1;
        EKeyValue kind = evaluateKeys(c.times.data(), c.values.data(), static_cast<int32_t>(c.times.size()), c.time,
                                      c.angle, value);
        EXPECT_TRUE(std::isfinite(value)) << c.label;
        EXPECT_NEAR(value, c.expected, 1e-4) << c.label;
        EXPECT_EQ(kind, c.kind) << c.label;
    }
    EXPECT_FLOAT_EQ(interpolateAngle(0, 100, 0, 540, 50), 630.0f) << "the wrap grows by whole turns";
    EXPECT_FLOAT_EQ(interpolateAngle(0, 100, 350, 10, 100), 370.0f);
    EXPECT_FLOAT_EQ(interpolateAngle(5, 5, 20, 40, 5), 40.0f);
}

TEST(EElementAnimation, SceneTracksDriveTheElementEveryTick)
{
    SceneWorld world;
    world.write("scenes/room/room.scene",
                "O gull\n"
                "X 3\nK 0 100\nK 100 200\nK 200 100\n"
                "R 2\nK 0 1\nK 100 2\nS 2\nK 0 1\nK 100 2\n"
                "A 2\nK 0 350\nK 100 10\n"
                "r 2\nK 0 0\nK 100 255\n"
                "B 2\nK 0 1\nK 100 0\n"
                "O wing\nP gull\n");
    auto scene = world.makeScene("room");
    scene->loadLayout();
    ESceneElement* gull = scene->findElement("gull");
    ESceneElement* wing = scene->findElement("wing");
    wing->x.setNumber(10);
    wing->y.setNumber(0);
    EXPECT_EQ(gull->trackEndTime, 200);

    // Each tick advances the time by one before the tracks apply.
    for (int tick = 0; tick < 50; ++tick)
        scene->tick();
    EXPECT_FLOAT_EQ(gull->currentTime, 50.0f);
    EXPECT_FLOAT_EQ(gull->x.number, 150.0f);
    EXPECT_FLOAT_EQ(gull->sx.number, 1.5f);
    EXPECT_FLOAT_EQ(gull->sy.number, 1.5f);
    EXPECT_FLOAT_EQ(gull->angle.number, 360.0f);
    EXPECT_FLOAT_EQ(gull->r.number, 0.5f);
    EXPECT_FLOAT_EQ(gull->a.number, 0.5f);
    EXPECT_FLOAT_EQ(gull->alpha.number, 0.5f) << "the element's update takes the new opacity";
    EXPECT_FLOAT_EQ(gull->currentFrame.number, 0.5f) << "seconds into the 200-tick loop";
    EXPECT_NEAR(wing->transform.absX.number, 165.0f, 1e-3) << "the child follows its parent in the same tick";

    for (int tick = 0; tick < 200; ++tick)
        scene->tick();
    EXPECT_FLOAT_EQ(gull->x.number, 150.0f) << "the tracks wrap at their last key";

    // A held value wins over the track, every tick.
    gull->holdPosition = true;
    gull->heldX = 5;
    scene->tick();
    EXPECT_FLOAT_EQ(gull->x.number, 5.0f);
    EXPECT_FLOAT_EQ(gull->transform.absX.number, 5.0f);
    EXPECT_NE(gull->sx.number, 1.5f) << "the other tracks run on";

    // A bounded animation frees the held position.
    gull->startAnimation(0, 0, 1, true, nullptr);
    scene->tick();
    EXPECT_FALSE(gull->holdPosition);
    EXPECT_FLOAT_EQ(gull->x.number, 101.0f);
}

TEST(EElementAnimation, BoundedAnimationsRunTheirCallbacksWhenTheyEnd)
{
    struct Case {
        const char* label;
        int32_t from, to;
        float speed;
        int ticksToEnd;   // ticks until the animation ends
        float endTime;    // the time then
        float timeLater;  // the time ten ticks after
    } cases[] = {
        {"forward from a negative start stops at the end", -10, 20, 1, 30, 20, 20},
        {"backward stops at the end", 100, 40, 2, 30, 40, 40},
        {"forward from 0 or later ends at once and runs on", 5, 50, 1, 1, 6, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SceneWorld world;
        ContentScene room(world);
        ESceneElement* element = room.add("dancer");
        element->startAnimation(c.from, c.to, c.speed, false, room.closure(false));
        for (int tick = 1; tick < c.ticksToEnd; ++tick) {
            room.scene->tick();
            ASSERT_TRUE(element->animationActive) << tick;
            ASSERT_TRUE(room.blockedAfterTick()) << "a running animation blocks";
        }
        EXPECT_EQ(room.scene->script->timedClosures.count, 0);
        room.scene->tick();
        EXPECT_FALSE(element->animationActive);
        EXPECT_NEAR(element->currentTime, c.endTime, 1e-3);
        EXPECT_EQ(element->animationEndClosure, nullptr);
        ASSERT_EQ(room.scene->script->timedClosures.count, 1) << "the callback is queued";
        EXPECT_TRUE(room.blockedAfterTick()) << "a queued blocking callback blocks";
        room.scene->script->tickTimedClosures();
        EXPECT_EQ(room.scene->script->timedClosures.count, 0) << "and runs in the next closure step";
        for (int tick = 0; tick < 10; ++tick)
            room.scene->tick();
        EXPECT_NEAR(element->currentTime, c.timeLater, 1e-3);
    }
}

TEST(EElementAnimation, TimeStandsWhileInactiveAndLoopsCallBackAtTheirEnd)
{
    SceneWorld world;
    ContentScene room(world);
    ESceneElement* element = room.add("flag");
    element->trackEndTime = 100;

    element->startAnimation(-5, 0, 0, true, nullptr);
    EXPECT_FLOAT_EQ(element->animationSpeed, 0.01f) << "speed 0 moves by 0.01";

    // An effect animation neither blocks nor makes its callback blocking.
    element->startAnimation(-5, 0, 1, true, room.closure(true));
    room.scene->tick();
    EXPECT_FALSE(room.blockedAfterTick());
    element->active.setNumber(0.4f);  // rounds to 0
    room.scene->tick();
    EXPECT_FLOAT_EQ(element->currentTime, -4.0f) << "an inactive element keeps its time";
    element->active.setNumber(1);
    // A new start drops the callback still pending.
    element->startAnimation(90, 90, 10, false, room.closure(false));
    room.scene->tick();
    ASSERT_EQ(room.scene->script->timedClosures.count, 1);
    room.scene->script->tickTimedClosures();

    // The after-animate callback waits for the next loop boundary.
    element->afterAnimatePending = true;
    element->afterAnimateClosure = room.closure(false);
    room.scene->tick();  // 100 -> 110: no boundary passed
    EXPECT_FLOAT_EQ(element->currentTime, 110.0f);
    EXPECT_EQ(room.scene->script->timedClosures.count, 0);
    element->animationSpeed = 50;
    room.scene->tick();  // 110 -> 160: no boundary yet
    EXPECT_EQ(room.scene->script->timedClosures.count, 0);
    room.scene->tick();  // 160 -> 210: passes 200
    EXPECT_FALSE(element->afterAnimatePending);
    EXPECT_EQ(element->afterAnimateClosure, nullptr);
    EXPECT_EQ(room.scene->script->timedClosures.count, 1);

    // Frame events fire their signal when the rounded time, within the loop,
    // meets their frame.
    HoScriptSignal* signal = room.scene->script->getSignal("bell");
    element->scriptEvents.add(new EScriptEvent(&element->scriptEvents, signal, 30));
    element->animationSpeed = 10;  // 210 -> 220 -> 230
    room.scene->tick();
    EXPECT_FALSE(signal->fireNext);
    room.scene->tick();
    EXPECT_TRUE(signal->fireNext);
}

TEST(EElementAnimation, SpriteAnimationsAreChosenByIndexOrName)
{
    SceneWorld world;
    auto scene = world.makeScene("room");
    ESceneElement* element = scene->newElement();
    element->initFromSceneName(scene.get(), "cat");
    scene->elements().add(element);
    HoAnimatedImage* image = scene->newAnimatedImage();
    for (const char* name : {"idle", "walk", "jump"}) {
        auto* animation = new HoAnimatedImage::Animation;
        std::snprintf(animation->name, sizeof animation->name, "%s", name);
        animation->frameIndex = 3;
        animation->finished = true;
        image->animations.add(animation);
    }
    image->currentAnimation = image->animations[0];
    element->renderable = image;

    struct Case {
        EValue value;
        int expected;  // index of the current animation afterwards
    } cases[] = {
        {EValue::makeNumber(1.7f), 1},       {EValue::makeText(internName("jump")), 2},
        {EValue::makeNumber(5), 2},          {EValue::makeNumber(-1), 2},
        {EValue::makeText("swim"), 2},       {EValue::makeNumber(0), 0},
        {EValue::makeNumber(NAN), 0},        {EValue{}, 0},
    };
    for (const Case& c : cases) {
        element->currentTime = 42;
        element->currentFrame.setNumber(0.42f);
        element->setSpriteAnimation(c.value);
        EXPECT_EQ(image->currentAnimation, image->animations[c.expected]) << c.expected;
        EXPECT_EQ(element->currentTime, 0.0f) << "the time restarts even when nothing is chosen";
        EXPECT_EQ(element->currentFrame.number, 0.0f);
        EXPECT_EQ(image->currentAnimation->frameIndex, 0);
        EXPECT_FALSE(image->currentAnimation->finished);
    }

    // Other pictures ignore the selection.
    HoSceneImage* still = scene->newSceneImage();
    element->renderable = still;
    element->currentTime = 42;
    element->setSpriteAnimation(EValue::makeNumber(1));
    EXPECT_EQ(element->currentTime, 42.0f);
}

TEST(EElementAnimation, FadesEaseTheAlphaAndHideAtTheEnd)
{
    SceneWorld world;
    ContentScene room(world);
    ESceneElement* lamp = room.add("lamp");
    lamp->startFade(false, 20, false, room.closure(true));
    // The alpha follows the fade at the element's next update.
    for (int tick = 0; tick < 10; ++tick)
        room.scene->tick();
    lamp->update();
    EXPECT_NEAR(lamp->alpha.number, 0.5f, 1e-4) << "half way through a fade-out";
    EXPECT_TRUE(room.blockedAfterTick()) << "a blocking fade blocks";
    for (int tick = 0; tick < 10; ++tick)
        room.scene->tick();
    EXPECT_FALSE(lamp->visible);
    lamp->update();
    EXPECT_EQ(lamp->alpha.number, 0.0f);
    EXPECT_EQ(room.scene->script->timedClosures.count, 1) << "the fade's callback is queued";
    room.scene->script->tickTimedClosures();
    room.blockedAfterTick();  // the waits of the fade-out are over

    // A fade-in of a hidden element starts from nothing; a fade-in of a shown
    // one leaves its alpha.
    lamp->startFade(true, 20, true, nullptr);
    EXPECT_TRUE(lamp->visible);
    room.scene->tick();
    EXPECT_LT(lamp->alpha.number, 0.01f);
    for (int tick = 0; tick < 19; ++tick)
        room.scene->tick();
    EXPECT_FALSE(room.blockedAfterTick()) << "a non-blocking fade does not block";
    room.scene->tick();
    EXPECT_FLOAT_EQ(lamp->alpha.number, 1.0f);
    lamp->startFade(true, 20, true, nullptr);
    room.scene->tick();
    EXPECT_FLOAT_EQ(lamp->alpha.number, 1.0f);

    // A fade of no length ends at once.
    lamp->startFade(false, 0, true, nullptr);
    EXPECT_FALSE(lamp->visible);
}

TEST(EElementAnimation, TrackCopiesReplayOnOtherElements)
{
    SceneWorld world;
    world.write("scenes/room/room.scene",
                "O template\nX 3\nK 0 100\nK 10 150\nK 10 90\nA 2\nK 0 350\nK 10 10\nR 2\nK 0 1\nK 0 3\n");
    auto scene = world.makeScene("room");
    scene->loadLayout();
    ESceneElement* figure = scene->newElement();
    figure->initFromSceneName(scene.get(), "figure");
    std::vector<std::unique_ptr<EElementAnimation>> copies;
    for (ESceneElementProperty* track : scene->tracks)
        copies.push_back(std::make_unique<EElementAnimation>(*track));

    struct Case {
        float time;
        float x, angle, sx;
    } cases[] = {
        {5, 25, 360, 3},    // x relative to the first key; angle the shorter way
        {10, -10, 370, 3},  // two last x keys at one time: the later one, never NaN
        {-3, 0, 350, 1},
    };
    for (const Case& c : cases) {
        figure->currentTime = c.time;
        for (const auto& copy : copies)
            copy->apply(*figure);
        EXPECT_FLOAT_EQ(figure->x.number, c.x) << c.time;
        EXPECT_FLOAT_EQ(figure->angle.number, c.angle) << c.time;
        EXPECT_FLOAT_EQ(figure->sx.number, c.sx) << c.time;
    }

    // The scene's own track of the same keys writes no NaN either.
    ESceneElement* source = scene->findElement("template");
    source->currentTime = 10;
    scene->tracks[0]->apply();
    EXPECT_FLOAT_EQ(source->x.number, 90.0f);

    // A copy without keys leaves its value; a scene track without keys
    // writes 0.
    ESceneElementProperty empty;
    empty.init(source, 0, &source->z);
    EElementAnimation emptyCopy(empty);
    figure->z.setNumber(7);
    emptyCopy.apply(*figure);
    EXPECT_EQ(figure->z.number, 7.0f);
    source->z.setNumber(7);
    empty.apply();
    EXPECT_EQ(source->z.number, 0.0f);
}
