// The ball-chain scene: tuning, binding, the path, the gun, drawing, events
// and reset. The chain's own steps are in HoSceneZumaChain.cpp.
#include "MiniGames/HoSceneZuma.h"

#include "Core/HoAngleTables.h"
#include "Core/HoKept.h"
#include "Core/HoLiveObjects.h"
#include "Core/HoMessages.h"
#include "Core/HoTextureBatch.h"
#include "Gameplay/HoContent.h"
#include "Gameplay/HoReferenceHolders.h"
#include "Kit/Base/KRandom.h"
#include "MiniGames/HoShooterShared.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/ESceneGroup.h"
#include "SceneObjects/HoRenderable.h"
#include "Script/HoScriptBlock.h"
#include "Script/HoScriptContext.h"

#include <cmath>
#include <string>

namespace {

// In the order of HoSceneZuma::Tuning.
constexpr shooter::TuningDefault kTuning[HoSceneZuma::kTuningCount] = {
    {"#zuma_enable", 0},           {"#zuma_special_chance", 3},     {"#zuma_bomb_radius", 10},
    {"#zuma_slow_duration", 200},  {"#zuma_bomb_chanse", 3},        {"#zuma_slow_chanse", 3},
    {"#zuma_start_speed", 40},     {"#zuma_normal_speed_after", 50}, {"#zuma_normal_speed", 1},
    {"#zuma_backward_speed", 5},   {"#zuma_bullet_speed", 40},      {"#zuma_balls_rotate", 1},
};

// Both natives get the scene back through the user pointer given to setNative and ignore the
// command. A call made during the scene's own steps is fine: resetGame then only notes the
// request.
void nativeReset(void* user, HoScriptCommand*) { static_cast<HoSceneZuma*>(user)->resetGame(); }
void nativeSwap(void* user, HoScriptCommand*) { static_cast<HoSceneZuma*>(user)->swapBalls(); }

void drawHook(void* user, float factor) { static_cast<HoSceneZuma*>(user)->drawBalls(factor); }

EValueArray* arrayOf(const EValue* value) { return value != nullptr ? value->getArray() : nullptr; }

// World position when the transform holds a number, otherwise the element's own x, otherwise 0.
// Path markers are placed by this, while the path itself is built from the plain x and y.
float worldX(const ESceneElement* element)
{
    return element->transform.absX.isNumber() ? element->transform.absX.number : element->x.numberOr(0.0f);
}

float worldY(const ESceneElement* element)
{
    return element->transform.absY.isNumber() ? element->transform.absY.number : element->y.numberOr(0.0f);
}

} // namespace

float HoSceneZuma::speedAccumulator = 0;
float HoSceneZuma::impactX = 0;
float HoSceneZuma::impactY = 0;
int HoSceneZuma::insertionSteps = 0;
int HoSceneZuma::insertionStepsLeft = 0;
float HoSceneZuma::insertionGrowth = 0;

// The template's own angle is kept as an offset, so moveTo can turn the ball with the path without
// losing it. The placeholder has no template and gets 0.
HoSceneZuma::Figure::Figure(HoSceneZuma* owner, ESceneElement* templateElement)
    : HoFigure(owner, templateElement, nullptr), zuma(owner)
{
    baseAngle = templateElement != nullptr ? templateElement->angle.numberOr(0.0f) : 0.0f;
}

// Does nothing without samples, since clampIndex has no valid index to give then. Samples lie in
// x, y pairs: with 500 samples, index 520 becomes 499 and reads floats 998 and 999. The clamped
// index is what pathIndex remembers.
void HoSceneZuma::Figure::moveTo(int index)
{
    if (zuma->sampleCount <= 0)
        return;
    index = zuma->clampIndex(index);
    setX(zuma->samples[static_cast<size_t>(index) * 2]);
    setY(zuma->samples[static_cast<size_t>(index) * 2 + 1]);
    if (zuma->tuning(kBallsRotate) != 0.0f)
        setAngle(zuma->sampleAngles[static_cast<size_t>(index)] + baseAngle);
    pathIndex = index;
}

HoSceneZuma::HoSceneZuma(HoContent* owningContent) : HoScene(owningContent)
{
    liveobjects::madeWhole(this);
    initState();
}

HoSceneZuma::~HoSceneZuma()
{
    keptrefs::releasedWhole(this);
    liveobjects::freedWhole(this);
    // The content's other scenes may have gone already.
    putBackRenderImage(false);
    deleteFigures();
}

void HoSceneZuma::clear()
{
    putBackRenderImage();
    deleteFigures();
    HoScene::clear();
    initState();
}

void HoSceneZuma::dropGameState()
{
    // A ball event of this scene's own steps may rebuild it: the balls and
    // samples the steps hold stay until the steps end, and the game starts
    // over then (the old elements wait in the limbo meanwhile).
    if (walking_ > 0) {
        // resetPending makes tick skip its remaining steps and call resetGame at the end;
        // rebuildPending_ also silences the old balls' events and has resetGame put the render
        // element's picture back.
        rebuildPending_ = resetPending = true;
        // Callers into the script learn that the game went.
        if (content != nullptr)
            content->countRetirement();
        return;
    }
    putBackRenderImage();
    deleteFigures();
}

// While a rebuild waits, initState would overwrite the placeholder and bullet pointers and empty
// samples that running steps still index. resetGame calls it later, once the old figures are
// deleted.
void HoSceneZuma::startGameStateOver()
{
    if (!rebuildPending_)
        initState();
}

void HoSceneZuma::putBackRenderImage(bool others)
{
    ::putBackRenderImage(others ? content : nullptr, renderElement, renderImage, savedImage);
}

// Every figure has one owner. During an insertion the placeholder stands in the chain and is
// deleted with it, so deleting it separately as well would free it twice. sampleCount is left
// alone here; initState sets it to 0 to match the emptied samples.
void HoSceneZuma::deleteFigures()
{
    if (!inserting)
        delete placeholder;
    placeholder = nullptr;
    inserting = false;
    for (Figure* ball : chain)
        delete ball;
    chain.clear();
    for (Figure* ball : dyingBalls)
        delete ball;
    dyingBalls.clear();
    for (Figure* marker : markers)
        delete marker;
    markers.clear();
    delete bullet;
    bullet = nullptr;
    samples.clear();
    sampleAngles.clear();
}

// Expects deleteFigures to have run: bullet and placeholder are overwritten without being freed.
// It leaves the scene unbound, so the following ticks look up the elements and build the path
// again.
void HoSceneZuma::initState()
{
    bound = false;
    pathPointsValue = nullptr;
    templatesValue = nullptr;
    gun = nullptr;
    place0 = nullptr;
    place1 = nullptr;
    place0Picture.forget();
    place1Picture.forget();
    bombTemplate = nullptr;
    slowTemplate = nullptr;
    sampleCount = splineSampleCount = 0;
    // Zero is the mark by which bindElements knows that the path has still to be built.
    pathLength = 0;
    samples.clear();
    sampleAngles.clear();
    current = next = 0;
    entryIndex = kEntryIndex;
    slowTimer = 0;
    emitted = 0;
    bullet = nullptr;
    velocityX = velocityY = 1;
    insertionIndex = -1;
    placeholder = new Figure(this, nullptr);
    // Colours are template indices from 0 up, so -1 equals no real ball's colour.
    placeholder->colour = -1;
    inserting = false;
    shooter::setNative(script, "zuma_reset", nativeReset, this);
    shooter::setNative(script, "swap_bullets", nativeSwap, this);
    readTuning();
    barriers = nullptr;
    destroyedThisTick = specialDestroyed = false;
    refusedTemplates = false;
    resetPending = false;
}

// Keeps pointers to the variables rather than copies, so a script's change counts at the next
// tuning() call. A variable that holds no number is given its default; a missing one leaves a null
// pointer, which tuning() covers.
void HoSceneZuma::readTuning()
{
    for (int i = 0; i < kTuningCount; ++i) {
        tuningValues[i] = shooter::variableValue(this, kTuning[i].name);
        if (tuningValues[i] != nullptr && !tuningValues[i]->isNumber())
            tuningValues[i]->setNumber(kTuning[i].value);
    }
}

// The default is applied on every read too, because a script may put something other than a number
// in the variable after readTuning: "#zuma_bullet_speed" then counts as 40.
float HoSceneZuma::tuning(int index) const
{
    const EValue* value = tuningValues[index];
    return value != nullptr ? value->numberOr(kTuning[index].value) : kTuning[index].value;
}

ESceneElement* HoSceneZuma::elementOf(const EValue* value) { return value != nullptr ? value->getElement() : nullptr; }

// With no samples an index of 0 or more comes out as -1, so callers must check sampleCount first.
int HoSceneZuma::clampIndex(int index) const
{
    if (index < 0)
        return 0;
    return index >= sampleCount ? sampleCount - 1 : index;
}

// --- Templates ----------------------------------------------------------------------------

namespace {

// The ordinary and special template arrays of "$ball": an array of arrays
// (ordinary first, special second when present) or one array for both.
void templateArrays(const EValue* value, EValueArray*& ordinary, EValueArray*& special)
{
    ordinary = special = nullptr;
    EValueArray* all = arrayOf(value);
    if (all == nullptr)
        return;
    // The first item decides the form. [[a, b, c], [s]] gives three ordinary templates and one
    // special; [[a, b]] gives no special array; a flat [a, b, c] serves as both, so its special
    // count is 3 as well.
    EValueArray* first = all->count > 0 ? arrayOf(all->items[0]) : nullptr;
    if (first == nullptr) {
        ordinary = special = all;
        return;
    }
    ordinary = first;
    special = all->count > 1 ? arrayOf(all->items[1]) : nullptr;
}

// A missing array, an index out of range and an item that is no element all give null, so the
// template getters need no checks of their own.
ESceneElement* entry(EValueArray* array, int index)
{
    if (array == nullptr || index < 0 || index >= array->count)
        return nullptr;
    return HoSceneZuma::elementOf(array->items[index]);
}

} // namespace

// The arrays are taken from the variable anew at each call, so a count can change between ticks
// when a script edits "$ball".
int HoSceneZuma::ordinaryCount() const
{
    EValueArray *ordinary, *special;
    templateArrays(templatesValue, ordinary, special);
    return ordinary != nullptr ? ordinary->count : 0;
}

int HoSceneZuma::specialCount() const
{
    EValueArray *ordinary, *special;
    templateArrays(templatesValue, ordinary, special);
    return special != nullptr ? special->count : 0;
}

ESceneElement* HoSceneZuma::ordinaryTemplate(int index) const
{
    EValueArray *ordinary, *special;
    templateArrays(templatesValue, ordinary, special);
    return entry(ordinary, index);
}

ESceneElement* HoSceneZuma::specialTemplate(int index) const
{
    EValueArray *ordinary, *special;
    templateArrays(templatesValue, ordinary, special);
    return entry(special, index);
}

// --- Tick ---------------------------------------------------------------------------------

void HoSceneZuma::tick()
{
    HoScene::tick();
    // The rebuild's own setup ticks the scene while the old balls' steps are
    // still on the stack: those balls are walked no more.
    if (rebuildPending_)
        return;
    shooter::setNative(script, "zuma_reset", nativeReset, this);
    if (!bound) {
        bindElements();
        return;
    }
    // Events run scripts, and a script may reset the game: the reset waits
    // until the steps are done with the balls they hold.
    ++walking_;
    // Tested ahead of this tick's steps, so a flag raised in them is reported at the next tick,
    // with one event however many balls went. The value is 1 when a special one was among them,
    // otherwise 0.
    if (destroyedThisTick) {
        const float special = specialDestroyed ? 1.0f : 0.0f;
        shooter::callEvent(script, "have_special", &special, 1, 1);
        destroyedThisTick = specialDestroyed = false;
    }
    for (Figure* ball : chain)
        ball->tick();
    if (!chain.empty()) {
        // Index 0 is the tail, so the last ball is the one furthest along. The event gets its
        // kind, colour, x and y, then its progress in percent, the sample count and its index:
        // index 250 of 1000 samples gives 25 percent.
        const Figure* lead = chain.back();
        const float values[7] = {static_cast<float>(static_cast<unsigned>(lead->kind)),
                                 static_cast<float>(lead->colour),
                                 lead->x,
                                 lead->y,
                                 static_cast<float>(lead->pathIndex / (sampleCount * 0.01)),
                                 static_cast<float>(sampleCount),
                                 static_cast<float>(lead->pathIndex)};
        if (!rebuildPending_)
            shooter::callEvent(script, "first_ball_position", values, 7);
    }
    for (Figure* ball : dyingBalls)
        ball->tick();
    // Outside the enable test below, so the gun follows the pointer even while "#zuma_enable" is
    // 0.
    if (gun != nullptr)
        gun->angle.setNumber(aimAngle());

    // resetPending is tested again before each step, because an event sent by one step may ask for
    // a reset, and the next step must not carry on with a game that is to go.
    if (tuning(kEnable) != 0.0f && !resetPending) {
        stepChain();
        if (!resetPending)
            stepBullet();
        if (!resetPending)
            stepDying();
        if (!resetPending && shooter::primaryClicked(content, this)) {
            bool ignored = false;
            // The variable is optional: without an array in it every click fires. One region under
            // the pointer is enough to swallow the click.
            if (EValueArray* regions = arrayOf(shooter::variableValue(this, "#click_ignore_region"))) {
                const HoPointerSlots& pointer = content->pointer();
                for (int i = 0; i < regions->count && !ignored; ++i) {
                    ESceneElement* region = elementOf(regions->items[i]);
                    ignored = region != nullptr && region->hitTest(pointer.x, pointer.y);
                }
            }
            if (!ignored)
                fire();
        }
        if (!resetPending && shooter::secondaryPressed(content) && bullet == nullptr)
            swapBalls();
    }
    if (bullet != nullptr)
        bullet->tick();
    // Must come before resetGame, which would otherwise find the steps still running and only
    // postpone itself again.
    --walking_;
    if (resetPending)
        resetGame();
}

// The x difference goes first into atan2, so 0 degrees points along positive y and 90 along
// positive x: a pointer 100 to the right of the gun at the same height gives 90. fire relies on
// this when it takes the sine for x and the cosine for y.
float HoSceneZuma::aimAngle() const
{
    float px, py;
    shooter::pointerPosition(content, px, py);
    const float gx = gun != nullptr ? gun->x.numberOr(0.0f) : 0.0f;
    const float gy = gun != nullptr ? gun->y.numberOr(0.0f) : 0.0f;
    return static_cast<float>(std::atan2(px - gx, py - gy) * shooter::kDegrees);
}

// --- Binding ------------------------------------------------------------------------------

void HoSceneZuma::bindElements()
{
    // Runs at each tick until everything needed is there. Parts already found are kept and only
    // the missing ones are looked up again, so variables and elements may turn up in any order.
    if (pathPointsValue == nullptr) {
        EValue* value = shooter::variableValue(this, "#zuma_main_points");
        if (arrayOf(value) != nullptr)
            pathPointsValue = value;
    }
    if (templatesValue == nullptr) {
        EValue* value = shooter::variableValue(this, "$ball");
        if (arrayOf(value) != nullptr)
            templatesValue = value;
    }
    // The picture may be taken over before binding is complete; drawBalls draws nothing until
    // bound is set.
    if (renderElement == nullptr && tickCount > 1)
        takeRenderElement(this, drawHook, this, renderElement, renderImage, savedImage);
    shooter::bindPlaces(this, place0, place1);
    if (gun == nullptr)
        gun = findElement("gun");
    // A path that could not be built, say because a point names no element, leaves pathLength at 0
    // and is tried again at the next tick.
    if (pathLength == 0 && pathPointsValue != nullptr)
        buildPath();

    if (pathPointsValue == nullptr || templatesValue == nullptr || renderElement == nullptr || gun == nullptr ||
        pathLength == 0 || place0 == nullptr || place1 == nullptr)
        return;
    // The gun always shows two different ordinary templates.
    if (ordinaryCount() < 2 || ordinaryTemplate(0) == nullptr || ordinaryTemplate(1) == nullptr) {
        if (!refusedTemplates) {
            HoMessages::report(("Scene " + std::string(name != nullptr ? name : "zuma") +
                                ": \"$ball\" needs at least two ordinary ball templates; the ball chain waits")
                                   .c_str());
            refusedTemplates = true;
        }
        return;
    }
    // Bomb and slow templates are optional and never hold up the binding; one without a renderable
    // counts as absent.
    ESceneElement* bomb = findElement("bomb");
    bombTemplate = bomb != nullptr && bomb->renderable != nullptr ? bomb : nullptr;
    ESceneElement* slow = findElement("slow");
    slowTemplate = slow != nullptr && slow->renderable != nullptr ? slow : nullptr;
    // place0 shows the loaded ball (current) and place1 the one after it (next). swapBalls and
    // refillGun keep pictures and indices in step.
    place0Picture.show(this, place0, ordinaryTemplate(0));
    place1Picture.show(this, place1, ordinaryTemplate(1));
    current = 0;
    next = 1;
    const EValue* group = shooter::variableValue(this, "#zuma_barriers");
    barriers = group != nullptr ? group->getGroup() : nullptr;
    bound = true;
}

void HoSceneZuma::buildPath()
{
    EValueArray* points = arrayOf(pathPointsValue);
    if (points == nullptr || points->count < 2)
        return;
    const int n = points->count;
    std::vector<float> control;  // n + 2 points
    // The first and last points are doubled, so the curve has a neighbour on both sides of each
    // segment and starts exactly at the first point. Three points become 0, 0, 1, 2, 2.
    for (int i = -1; i <= n; ++i) {
        ESceneElement* point = elementOf(points->items[i < 0 ? 0 : (i >= n ? n - 1 : i)]);
        if (point == nullptr)
            return;
        control.push_back(point->x.numberOr(0.0f));
        control.push_back(point->y.numberOr(0.0f));
    }
    std::vector<float> spline;
    for (int s = 0; s + 1 < n; ++s) {
        const float* p0 = &control[static_cast<size_t>(s) * 2];
        const float* p1 = p0 + 2;
        const float* p2 = p0 + 4;
        const float* p3 = p0 + 6;
        // A Catmull-Rom segment from p1 to p2: at t = 0 only b is left, as 2, and half of it gives
        // p1 itself. resamplePath counts on 101 samples to a segment, so a change of step or of
        // rounding here would shift its markers.
        for (float t = 0; t < 1.0f; t = static_cast<float>(static_cast<double>(t) + 0.01)) {
            const float t2 = t * t, t3 = t2 * t;
            const float a = -t3 + 2 * t2 - t, b = 3 * t3 - 5 * t2 + 2, c = -3 * t3 + 4 * t2 + t, d = t3 - t2;
            spline.push_back(0.5f * (a * p0[0] + b * p1[0] + c * p2[0] + d * p3[0]));
            spline.push_back(0.5f * (a * p0[1] + b * p1[1] + c * p2[1] + d * p3[1]));
        }
    }
    float length = 0;
    for (size_t i = 2; i < spline.size(); i += 2)
        length += std::hypot(spline[i] - spline[i - 2], spline[i + 1] - spline[i - 1]);
    samples = std::move(spline);
    sampleCount = splineSampleCount = static_cast<int>(samples.size() / 2);
    sampleAngles.assign(static_cast<size_t>(sampleCount), 0.0f);
    // A length that is not finite becomes 0, which counts as no path, so the scene stays unbound.
    pathLength = std::isfinite(length) ? length : 0.0f;
    if (pathLength > 1)
        resamplePath();
}

// Walks the spline and lays samples one unit apart, so an index difference stands for a distance
// along the path. Raw spline samples lie closer or wider depending on how far apart the path
// points are.
void HoSceneZuma::resamplePath()
{
    EValueArray* points = arrayOf(pathPointsValue);
    if (points == nullptr || samples.empty())
        return;
    for (Figure* marker : markers)
        delete marker;
    markers.clear();
    // Markers are added in path order, which drawBalls needs. The first path point is hidden, as
    // its marker is drawn in its place; the others get a fixed z instead.
    auto addMarker = [&](int pointIndex, int pathIndex, bool first) {
        ESceneElement* point = pointIndex < points->count ? elementOf(points->items[pointIndex]) : nullptr;
        if (point == nullptr)
            return;
        auto* marker = new Figure(this, point);
        marker->setX(worldX(point));
        marker->setY(worldY(point));
        if (first)
            point->visible = false;
        else
            point->z.setNumber(5000.0f);
        marker->pathIndex = pathIndex;
        markers.push_back(marker);
    };

    // This is a reference to samples, not a copy, so samples may be replaced only after the walk.
    const std::vector<float>& spline = samples;
    const int splineCount = static_cast<int>(spline.size() / 2);
    std::vector<float> resampled{spline[0], spline[1]};
    // Every entry is written: the last one (no step after it) stays 0.
    std::vector<float> angles{0.0f};
    addMarker(0, 0, true);
    float cx = spline[0], cy = spline[1];
    int j = 1, i = 1;
    while (j < splineCount) {
        const float dx = spline[static_cast<size_t>(j) * 2] - cx, dy = spline[static_cast<size_t>(j) * 2 + 1] - cy;
        const float d = std::hypot(dx, dy);
        // Far enough away: take one unit step toward spline sample j and stay on the same j. The
        // direction belongs to the sample just left, i - 1, measured as in aimAngle, so a step
        // along positive x gives 90. A nearer spline sample is skipped without moving.
        if (d >= 1.0f) {
            cx += dx / d;
            cy += dy / d;
            resampled.push_back(cx);
            resampled.push_back(cy);
            angles[static_cast<size_t>(i) - 1] = static_cast<float>(std::atan2(dx, dy) * shooter::kDegrees);
            angles.push_back(0.0f);
            ++i;
        } else {
            // Each segment's first sample is a path point: j = 202 is point 2. With four points
            // there are 303 samples, so points 1 and 2 get markers here and the last point none. i
            // is the index the next sample will get.
            if (j % 101 == 0)
                addMarker(j / 101, i, false);
            ++j;
        }
    }
    samples = std::move(resampled);
    sampleAngles = std::move(angles);
    sampleCount = i;
}

// --- Gun ----------------------------------------------------------------------------------

void HoSceneZuma::swapBalls()
{
    // A ball in flight has left place0 hidden and current spent, so swapping waits until refillGun
    // has loaded the gun again.
    if (bullet != nullptr || !bound)
        return;
    place0Picture.show(this, place0, ordinaryTemplate(next));
    place1Picture.show(this, place1, ordinaryTemplate(current));
    std::swap(current, next);
}

void HoSceneZuma::fire()
{
    if (bullet != nullptr)
        return;
    const float a = aimAngle();
    bullet = new Figure(this, ordinaryTemplate(current));
    bullet->kind = kOrdinary;
    bullet->colour = current;
    // The hidden place is also the sign by which refillGun knows that the gun is empty.
    place0->visible = false;
    bullet->setX(gun->x.numberOr(0.0f));
    bullet->setY(gun->y.numberOr(0.0f));
    const float speed = tuning(kBulletSpeed);
    velocityX = tableSin(a) * speed;
    velocityY = tableCos(a) * speed;
    callBallEvent("onGunFired", bullet);
}

void HoSceneZuma::refillGun()
{
    if (place0 == nullptr || place0->visible)
        return;
    const int count = ordinaryCount();
    int r = 0;
    // Binding made sure of two templates; a script that took them away
    // since gets template 0 rather than an endless draw.
    if (count >= 2) {
        // next is about to become current, so drawing anything but next keeps the two places
        // different. With three templates and next = 1, the draw ends on 0 or 2.
        do
            r = KRandom::crtRand() % count;
        while (r == next);
    }
    current = next;
    next = r;
    place0Picture.show(this, place0, ordinaryTemplate(current));
    place1Picture.show(this, place1, ordinaryTemplate(next));
    place0->visible = true;
}

// --- Drawing, events, reset ---------------------------------------------------------------

void HoSceneZuma::drawBalls(float factor)
{
    if (!bound)
        return;
    size_t k = 0;
    if (!markers.empty())
        markers[0]->draw(factor);
    for (Figure* ball : chain) {
        // Balls come tail first, and marker k + 1 is drawn just before the first ball at or past
        // marker k. With markers at 0, 300 and 600, a ball at 100 is drawn over the marker at 300,
        // while the one at 600 covers balls before 300 and lies under those from 300 on.
        while (k + 1 < markers.size() && ball->pathIndex >= markers[k]->pathIndex) {
            ++k;
            markers[k]->draw(factor);
            HoTextureBatch::flush();
        }
        ball->draw(factor);
    }
    // Draws the markers no ball has reached yet; without markers the loop does not run.
    for (size_t m = k + 1; m < markers.size(); ++m)
        markers[m]->draw(factor);
    // A separate pass first, because the bomb may stand anywhere in the list. While one is
    // animating, the other dying balls are drawn with factor 0.
    bool bombShowing = false;
    for (const Figure* ball : dyingBalls)
        bombShowing = bombShowing || (ball->kind == kBomb && ball->animating);
    for (Figure* ball : dyingBalls)
        ball->draw(bombShowing && ball->kind != kBomb ? 0.0f : factor);
    if (bullet != nullptr)
        bullet->draw(factor);
}

void HoSceneZuma::callBallEvent(const char* eventName, const Figure* ball)
{
    if (ball == nullptr)
        return;
    const float values[4] = {static_cast<float>(static_cast<unsigned>(ball->kind)), static_cast<float>(ball->colour),
                             ball->x, ball->y};
    // The old balls tell the new script nothing while they wait to go.
    if (!rebuildPending_)
        shooter::callEvent(script, eventName, values, 4);
}

// During the steps this only notes the request, and tick calls it again once they are over.
// Deferred resets and deferred rebuilds both end here: figures are deleted first, then initState
// starts an unbound game.
void HoSceneZuma::resetGame()
{
    if (walking_ > 0) {
        resetPending = true;
        // Callers into the script learn that the balls they hold are to go.
        if (content != nullptr)
            content->countRetirement();
        return;
    }
    // A rebuild gives the render element its picture back, as an unload would.
    if (rebuildPending_)
        putBackRenderImage();
    rebuildPending_ = false;
    deleteFigures();
    initState();
}
