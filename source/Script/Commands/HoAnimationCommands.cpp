// Animations and fades: playing an element's tracks over a time range,
// waiting for the end of its animation, moving it along a Bézier curve and
// fading it in or out, each with an optional completion block.
//
// The plain forms hold back every script's ordinary commands while they run:
// the element's own tick counts the running animation or fade into the
// content's blocking wait from the next tick on, and the command counts what
// its own tick must already wait for. The `_fx` forms count nothing.
//
// Script times are seconds; an element's animation time runs in negated
// ticks, so "from 1 to 3 seconds" is the time -100 falling to -300.
#include "Script/Commands/HoElementRoutines.h"

#include "Gameplay/HoContent.h"
#include "SceneObjects/ESceneElementProperty.h"
#include "SceneObjects/HoScene.h"
#include "Script/Commands/HoFlowRoutines.h"
#include "Script/Commands/HoGeometryRoutines.h"
#include "Script/HoScriptCommandHandlers.h"
#include "Script/HoScriptContext.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// A curve keys every tick of its run at once, each key by de Casteljau's
// construction over all its points: keys x points x points steps. Longer or
// finer curves would stall the game while they are keyed (and a run of days
// would not fit in memory). The work allowed is what a 300-second curve of
// 32 points takes.
constexpr float kMaxCurveSeconds = 300.0f;
constexpr double kMaxCurveWork = 30001.0 * 32.0 * 32.0;

void addBlocking(HoScriptContext* context, int count = 1)
{
    if (context->content != nullptr && count > 0)
        context->content->addBlockingCount(count);
}

// Seconds as negated animation ticks, rounded half away from zero.
int32_t animationTime(float seconds) { return roundHalfAway(static_cast<double>(-seconds * 100.0f)); }

bool isNumberSlot(HoScriptContext* context, HoScriptCommand* command, int slot)
{
    EValue* value = context->read(command->parameter(slot));
    return value != nullptr && value->isNumber();
}

void startElementAnimation(HoScriptContext* context, HoScriptCommand* command, bool nonBlocking)
{
    constexpr int kBlockSlot = 4;
    if (ESceneElement* element = targetElement(context, command)) {
        float start = numberParameter(context, command, 1, 0.0f);
        int32_t from = animationTime(start);
        int32_t to = animationTime(numberParameter(context, command, 2, start));
        float speed = numberParameter(context, command, 3, 1.0f);
        element->startAnimation(from, to, speed, nonBlocking, command->makeClosure(context, kBlockSlot, nonBlocking));
        if (!nonBlocking && from < 0)
            addBlocking(context);
        return;
    }
    ESceneGroup* group = targetGroup(context, command);
    if (group == nullptr) {
        command->runBlockParameter(context, kBlockSlot, false);
        return;
    }
    int32_t from = 0;
    int32_t to = 0;
    float speed = 1.0f;
    bool blocks = false;
    if (isNumberSlot(context, command, 2) || isNumberSlot(context, command, 3)) {
        float start = numberParameter(context, command, 1, 0.0f);
        from = animationTime(start);
        to = animationTime(numberParameter(context, command, 2, start));
        speed = numberParameter(context, command, 3, 1.0f);
        blocks = !nonBlocking && from < 0;
    } else {
        // The group's own range from its scene record, in tenths of a second.
        speed = numberParameter(context, command, 1, 1.0f);
        from = static_cast<int32_t>(std::clamp<int64_t>(-10LL * group->frameStart, INT_MIN, INT_MAX));
        to = static_cast<int32_t>(std::clamp<int64_t>(-10LL * group->frameEnd, INT_MIN, INT_MAX));
    }
    // A start may run scripts that change the group: the walk reads it again.
    group->forEachMember([&](ESceneElement* member) {
        member->startAnimation(from, to, speed, nonBlocking, command->makeClosure(context, kBlockSlot, nonBlocking));
        if (blocks)
            addBlocking(context);
    });
}

void requestAfterAnimate(HoScriptContext* context, HoScriptCommand* command, bool nonBlocking)
{
    if (ESceneElement* element = targetElement(context, command))
        element->requestAfterAnimate(nonBlocking, command->makeClosure(context, 1, nonBlocking));
    if (!nonBlocking)
        addBlocking(context);
}

struct CurvePoint {
    float x;
    float y;
};

// de Casteljau's construction over the control points: B(0) is the first
// point, B(1) the last.
CurvePoint evaluateCurve(std::vector<CurvePoint>& scratch, const std::vector<CurvePoint>& points, float u)
{
    scratch = points;
    for (size_t level = 1; level < scratch.size(); ++level) {
        for (size_t j = 0; j + level < scratch.size(); ++j) {
            scratch[j].x += u * (scratch[j + 1].x - scratch[j].x);
            scratch[j].y += u * (scratch[j + 1].y - scratch[j].y);
        }
    }
    return scratch.front();
}

// The track of element driving target for a new curve of keyCount keys:
// the element's earlier curve track of that target when it has room (it
// was taken out of the scene's list by the caller), else a new one.
ESceneElementProperty* curveTrack(ESceneElement* element, EValue* target, ESceneElementProperty* earlier,
                                  int32_t keyCount)
{
    if (earlier != nullptr && earlier->capacity >= keyCount) {
        earlier->keyCount = 0;
        return earlier;
    }
    ESceneElementProperty* track = element->scene->newTrack();
    if (track == nullptr)
        return nullptr;
    track->init(element, keyCount, target);
    track->scripted = true;
    return track;
}

void startBezierAnimation(HoScriptContext* context, HoScriptCommand* command, bool nonBlocking)
{
    ESceneElement* element = targetElement(context, command);
    if (element == nullptr || element->scene == nullptr) {
        context->reportError("Prvi parametar mora biti element koji ce se animirat");
        return;
    }
    EValue* listValue = context->read(command->parameter(1));
    EValueArray* list = listValue != nullptr ? listValue->getArray() : nullptr;
    if (list == nullptr) {
        context->reportError("Drugi parametar mora biti niz sa x i y koordinatama!");
        return;
    }
    if (list->count % 2 != 0 || list->count < 4) {
        context->reportError("Drugi parametar mora biti niz najmanje duzine 4 tj. dvije tacke: [x,y,x,y]");
        return;
    }
    EValue* secondsValue = context->read(command->parameter(2));
    if (secondsValue == nullptr || !secondsValue->isNumber() || !(secondsValue->number >= 0.01f)) {
        context->reportError("Treci parametar mora biti duzina animacije u sekundama, ne manji od 1 stotinke");
        return;
    }
    if (!(secondsValue->number <= kMaxCurveSeconds)) {
        char message[120];
        std::snprintf(message, sizeof message, "beizer_animate: a curve of %g seconds is too long (at most %g)",
                      secondsValue->number, kMaxCurveSeconds);
        context->reportErrorAt(command, message);
        return;
    }
    float seconds = secondsValue->number;
    float ticks = seconds * 100.0f;
    int32_t last = std::min(truncateToInt(ticks), INT_MAX - 1);
    const int pointCount = list->count / 2;
    const double work = (static_cast<double>(last) + 1.0) * pointCount * pointCount;
    if (work > kMaxCurveWork) {
        char message[200];
        std::snprintf(message, sizeof message,
                      "beizer_animate: a curve of %d points over %g seconds is too much to key (keys x points x "
                      "points: %.0f, at most %.0f)",
                      pointCount, seconds, work, kMaxCurveWork);
        context->reportErrorAt(command, message);
        return;
    }

    std::vector<CurvePoint> points(static_cast<size_t>(list->count / 2));
    for (size_t k = 0; k < points.size(); ++k)
        points[k] = {slotCoordinate(list->items[2 * k]), slotCoordinate(list->items[2 * k + 1])};

    // The newest curve of an element replaces its earlier one: the earlier
    // tracks leave the scene's list (and serve again when they have room),
    // so repeated curves neither pile up nor fight over the position.
    HoScene* scene = element->scene;
    ESceneElementProperty* earlier[2] = {};
    for (int i = 0; i < scene->tracks.count;) {
        ESceneElementProperty* track = scene->tracks.items[i];
        if (track != nullptr && track->scripted && track->element == element) {
            earlier[track->target == &element->x ? 0 : 1] = track;
            scene->tracks.takeAt(i);
        } else {
            ++i;
        }
    }
    ESceneElementProperty* xTrack = curveTrack(element, &element->x, earlier[0], last + 1);
    ESceneElementProperty* yTrack = curveTrack(element, &element->y, earlier[1], last + 1);
    if (xTrack == nullptr || yTrack == nullptr)
        return;
    scene->tracks.add(xTrack);
    scene->tracks.add(yTrack);

    std::vector<CurvePoint> scratch;
    float step = 1.0f / ticks;
    float u = 1.0f;
    for (int32_t i = 0; i <= last; ++i) {
        CurvePoint point = evaluateCurve(scratch, points, i == last ? 0.0f : u);
        xTrack->addKey(i - last, point.x);
        yTrack->addKey(i - last, point.y);
        u -= step;
    }
    element->trackEndTime = 0;
    element->startAnimation(0, -last, 1.0f, nonBlocking, command->makeClosure(context, 3, nonBlocking));
}

void startFade(HoScriptContext* context, HoScriptCommand* command, bool show, bool nonBlocking)
{
    int32_t ticks = secondsToTicks(numberParameter(context, command, 1, 0.0f));
    int started = 0;
    bool any = forEachTarget(context, command, [&](ESceneElement* element, bool) {
        element->startFade(show, ticks, nonBlocking, command->makeClosure(context, 2, nonBlocking));
        ++started;
    });
    if (!any)
        command->runBlockParameter(context, 2, false);
    else if (!nonBlocking)
        addBlocking(context, started);
}

void invertFade(HoScriptContext* context, HoScriptCommand* command, bool nonBlocking)
{
    int32_t ticks = secondsToTicks(numberParameter(context, command, 1, 0.0f));
    forEachTarget(context, command, [&](ESceneElement* element, bool) {
        element->startFade(!element->visible, ticks, nonBlocking, command->makeClosure(context, 2, nonBlocking));
    });
    if (!nonBlocking)
        addBlocking(context);
}

} // namespace

void cmdAnimate(HoScriptContext* context, HoScriptCommand* command) { startElementAnimation(context, command, false); }
void cmdAnimateFx(HoScriptContext* context, HoScriptCommand* command) { startElementAnimation(context, command, true); }
void cmdAfterAnimate(HoScriptContext* context, HoScriptCommand* command) { requestAfterAnimate(context, command, false); }
void cmdAfterAnimateFx(HoScriptContext* context, HoScriptCommand* command) { requestAfterAnimate(context, command, true); }
void cmdFadein(HoScriptContext* context, HoScriptCommand* command) { startFade(context, command, true, false); }
void cmdFadeinFx(HoScriptContext* context, HoScriptCommand* command) { startFade(context, command, true, true); }
void cmdFadeout(HoScriptContext* context, HoScriptCommand* command) { startFade(context, command, false, false); }
void cmdFadeoutFx(HoScriptContext* context, HoScriptCommand* command) { startFade(context, command, false, true); }
void cmdInvert(HoScriptContext* context, HoScriptCommand* command) { invertFade(context, command, false); }
void cmdInvertFx(HoScriptContext* context, HoScriptCommand* command) { invertFade(context, command, true); }
void cmdBeizerAnimate(HoScriptContext* context, HoScriptCommand* command)
{
    startBezierAnimation(context, command, false);
}
void cmdBeizerAnimateFx(HoScriptContext* context, HoScriptCommand* command)
{
    startBezierAnimation(context, command, true);
}
