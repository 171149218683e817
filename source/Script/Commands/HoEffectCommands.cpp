// Visual effects: the commands that start, finish and remove effects, and
// execute_immediately.
//
// Each starting command builds its effect with the values of its slots and
// attaches it with HoEffect::setupScriptEffect, which reads the completion
// callbacks from the slots after the effect's own and sets "#effect_id" and
// "#effect_element". Rows that take a group make one effect per member, each
// called back on its own. The wobbles and the shine are attached directly:
// no callbacks, no id, no supersession. Times are seconds.
//
// Only the brush, ghost and hover rows report bad parameters; every other
// row does nothing when its element slot names no element.
#include "Script/Commands/HoElementRoutines.h"

#include "Gameplay/HoContent.h"
#include "SceneObjects/HoEffect.h"
#include "SceneObjects/HoEffectAppearance.h"
#include "SceneObjects/HoEffectBreakUp.h"
#include "SceneObjects/HoEffectMotion.h"
#include "SceneObjects/HoEffectWobble.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoScene.h"
#include "Script/Commands/HoFlowRoutines.h"
#include "Script/HoScriptClosure.h"
#include "Script/HoScriptCommandHandlers.h"
#include "Script/HoScriptContext.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

float number(HoScriptContext* context, HoScriptCommand* command, int slot, float fallback = 0.0f)
{
    return numberParameter(context, command, slot, fallback);
}

// A number slot whose 0 (or non-number) means the default.
float numberOrDefault(HoScriptContext* context, HoScriptCommand* command, int slot, float fallback)
{
    // Reading with a fallback of 0 sends an empty slot and a written 0 down the same path. For
    // effect_wobble, slot 2 left out or 0 gives 7, and 3.5 stays 3.5, so a script cannot ask for
    // zero through this reader.
    const float value = number(context, command, slot, 0.0f);
    return value != 0.0f ? value : fallback;
}

// Makes an effect for slot 0's element or for every member of its group, and
// attaches each with its callbacks from slot first.
template <typename Make>
void startForTargets(HoScriptContext* context, HoScriptCommand* command, int first, Make make)
{
    // make runs once for each target, so no two elements share an effect object. first must be the
    // slot right after the effect's own values: the move command reads slots 1 to 4 and passes 5.
    forEachTarget(context, command, [&](ESceneElement* element, bool) {
        if (HoEffect* effect = make(element))
            HoEffect::setupScriptEffect(effect, first, context, command);
    });
}

// The first effect with the id among the elements of the command's scene.
HoEffect* findEffect(HoScriptContext* context, HoScriptCommand* command)
{
    EValue* value = context->read(command->parameter(0));
    // A number beyond the 64-bit range names no effect.
    if (value == nullptr || !value->isNumber() || context->scene == nullptr ||
        !(value->number > -9.2e18f && value->number < 9.2e18f))
        return nullptr;
    // The cast goes through a signed 64-bit integer because turning a negative float straight into
    // an unsigned type is undefined in C++. The fraction is dropped and the rest wraps to 32 bits:
    // 5.9 looks for id 5, and -1 for 4294967295. The range test above also turns away NaN, which
    // fails both comparisons.
    const uint32_t id = static_cast<uint32_t>(static_cast<int64_t>(value->number));
    // The search covers the whole scene, because the script gives an id without naming the element
    // that carries the effect.
    for (ESceneElement* element : context->scene->elements()) {
        if (element == nullptr)
            continue;
        if (HoEffect* effect = element->findEffect(id))
            return effect;
    }
    return nullptr;
}

bool hasGraphic(const ESceneElement* element)
{
    return element != nullptr && element->renderable != nullptr && element->renderable->getGraphic() != nullptr;
}

// Shared by the four ghost commands. appear picks the direction and blocking is handed on. An
// element with a video fades through its own startFade, any other through a HoEffectGhost, and a
// group may mix both kinds.
void startGhost(HoScriptContext* context, HoScriptCommand* command, bool appear, bool blocking)
{
    const float seconds = number(context, command, 1);
    auto ghost = [&](ESceneElement* element) {
        if (element->video != nullptr) {
            // This path returns before setupScriptEffect, so the callback slots from 2 on are not
            // read for a video element. The fade takes whole ticks instead of seconds, and its
            // flag is the opposite of blocking.
            element->startFade(appear, static_cast<int32_t>(HoEffect::secondsToTicks(seconds)), !blocking,
                               nullptr);
            return;
        }
        HoEffect* effect = HoEffectGhost::create(element, appear ? HoEffectGhost::kAppear : HoEffectGhost::kVanish,
                                                 seconds, blocking);
        // In a group, a member that gets no effect is reported and skipped by this return, which
        // leaves the lambda and not the command, so the remaining members still get their turn.
        if (effect == nullptr) {
            context->reportError(appear ? "ERROR: effect_ghostin it is not created, make sure that element or "
                                          "elements having an image"
                                        : "ERROR: effect_ghostout it is not created, make sure that element or "
                                          "elements having an image");
            return;
        }
        HoEffect::setupScriptEffect(effect, 2, context, command);
    };
    // A group's members are not marked referenced by the ghost rows.
    EValue* first = context->read(command->parameter(0));
    // The group is looked for first because targetElement asks slot 0 for a single element, and a
    // null from it is reported as an error below.
    if (ESceneGroup* group = first != nullptr ? first->getGroup() : nullptr) {
        group->forEachMember(ghost);
        return;
    }
    ESceneElement* element = targetElement(context, command);
    if (element == nullptr) {
        context->reportError("ERROR: First parameter is not element or group");
        return;
    }
    ghost(element);
}

void startHover(HoScriptContext* context, HoScriptCommand* command, bool hoverIn, bool blocking)
{
    // targetElement also marks the element as changed, which the scene needs before it updates it.
    // Slot 0 is read as one element here, so a group is not spread over its members as in the
    // ghost commands.
    ESceneElement* element = targetElement(context, command);
    if (element == nullptr) {
        context->reportError("ERROR: First parameter is not element");
        return;
    }
    const float seconds = number(context, command, 1);
    // Without a number in slot 2 the level ends at 1 for hovering in and at 0 for hovering out.
    const float level = number(context, command, 2, hoverIn ? 1.0f : 0.0f);
    HoEffect::setupScriptEffect(new HoEffectHover(element, hoverIn, blocking, level, seconds), 3, context, command);
}

} // namespace

// --- Running effects ---------------------------------------------------------------------

void cmdEffectFinishOnElement(HoScriptContext* context, HoScriptCommand* command)
{
    ESceneElement* element = targetElement(context, command);
    if (element == nullptr)
        return;
    // The effects are flagged and left in the list, so the list does not change while it is
    // walked. Effects attached after this command are not touched.
    for (HoEffect* effect : element->effects) {
        if (effect != nullptr)
            effect->done = true;
    }
}

void cmdEffectFinish(HoScriptContext* context, HoScriptCommand* command)
{
    if (HoEffect* effect = findEffect(context, command))
        effect->done = true;
}

void cmdEffectRemove(HoScriptContext* context, HoScriptCommand* command)
{
    // Unlike finishing, which sets done and leaves the effect in place, this takes it off its
    // element at once. findEffect returns just the effect, so the element is reached through
    // owner.
    if (HoEffect* effect = findEffect(context, command))
        effect->owner->removeEffect(effect);
}

// --- Motion ------------------------------------------------------------------------------

void cmdEffectMove(HoScriptContext* context, HoScriptCommand* command)
{
    // The slots are read once, before the targets are visited, so all members of a group get the
    // same values. The lambda refers to these locals and has to run before the command returns.
    const float x = number(context, command, 1), y = number(context, command, 2);
    const float offset = number(context, command, 3), seconds = number(context, command, 4);
    startForTargets(context, command, 5,
                    [&](ESceneElement* e) { return new HoEffectMove(e, x, y, offset, seconds); });
}

void cmdEffectRotate(HoScriptContext* context, HoScriptCommand* command)
{
    const float delta = number(context, command, 1), seconds = number(context, command, 2);
    startForTargets(context, command, 3, [&](ESceneElement* e) { return new HoEffectRotate(e, delta, seconds); });
}

void cmdEffectRotateTo(HoScriptContext* context, HoScriptCommand* command)
{
    const float target = number(context, command, 1);
    // Any number above 0 selects the decreasing direction; 0, a negative number or an empty slot
    // selects the other one.
    const bool decreasing = number(context, command, 2) > 0.0f;
    const float seconds = number(context, command, 3);
    startForTargets(context, command, 4,
                    [&](ESceneElement* e) { return new HoEffectRotateTo(e, decreasing, target, seconds); });
}

void cmdEffectRotateAround(HoScriptContext* context, HoScriptCommand* command)
{
    const float cx = number(context, command, 1), cy = number(context, command, 2);
    const float angle = number(context, command, 3), turn = number(context, command, 4);
    const float seconds = number(context, command, 5);
    startForTargets(context, command, 6, [&](ESceneElement* e) {
        // The constructor takes the centre before the element, unlike the other motion effects, so
        // the arguments do not follow the pattern of the rows above.
        return new HoEffectRotateAround(cx, cy, e, angle, turn, seconds);
    });
}

void cmdEffectTick(HoScriptContext* context, HoScriptCommand* command)
{
    // The slot is opened for writing because the effect is handed the value itself and not a copy
    // of its number. A slot that cannot be written ends the command.
    EValue* slot = context->write(command->parameter(0));
    if (slot == nullptr || context->scene == nullptr)
        return;
    ENamedArray<ESceneElement*>& elements = context->scene->elements();
    // This effect works on a variable, but an effect has to belong to an element, so the scene's
    // first one carries it. Finishing all effects on that element therefore finishes this one too.
    // A scene without elements starts nothing.
    ESceneElement* owner = elements.count > 0 ? elements.items[0] : nullptr;
    if (owner == nullptr)
        return;
    const float target = number(context, command, 1), seconds = number(context, command, 2);
    HoEffect::setupScriptEffect(new HoEffectTick(owner, slot, target, seconds), 3, context, command);
}

void cmdEffectStretch(HoScriptContext* context, HoScriptCommand* command)
{
    // elementParameter marks nothing, so a call refused by the test below leaves all three
    // elements as they were. They are marked as referenced once the whole set is known to be
    // usable.
    ESceneElement* element = elementParameter(context, command, 0);
    ESceneElement* a = elementParameter(context, command, 1);
    ESceneElement* b = elementParameter(context, command, 2);
    // A texture is required of the stretched element alone; the other two may be elements without
    // a picture.
    if (element == nullptr || element->renderable == nullptr || element->renderable->getTexture() == nullptr ||
        a == nullptr || b == nullptr)
        return;
    for (ESceneElement* e : {element, a, b})
        e->referenced = true;
    HoEffect::setupScriptEffect(new HoEffectStretch(element, a, b), 3, context, command);
}

// --- Wobble and rope ---------------------------------------------------------------------

void cmdEffectWobble(HoScriptContext* context, HoScriptCommand* command)
{
    ESceneElement* element = targetElement(context, command);
    if (element == nullptr)
        return;
    // Nothing looks for a wobble that is already running, so a second call adds another effect. A
    // 0 in either slot means the default here, unlike in the command below, which keeps a written
    // 0.
    element->addEffect(new HoEffectWobble(element, numberOrDefault(context, command, 1, 0.2f),
                                          numberOrDefault(context, command, 2, 7.0f)));
}

void cmdEffectWobbleOnce(HoScriptContext* context, HoScriptCommand* command)
{
    ESceneElement* element = targetElement(context, command);
    // While one is still running a new call is dropped, and the running wobble keeps its old
    // settings.
    if (element == nullptr || HoEffectWobbleOnce::isRunningOn(element))
        return;
    auto* wobble = new HoEffectWobbleOnce(element);
    wobble->amplitudeX = number(context, command, 1, -0.2f);
    wobble->amplitudeY = number(context, command, 2, -0.2f);
    wobble->phaseStep = number(context, command, 3, 10.0f);
    wobble->factor = number(context, command, 4, 1.0f);
    wobble->damping = number(context, command, 5, 0.97f);
    wobble->smoothing = number(context, command, 6, 5.0f);
    // Without numbers in slots 7 and 8 the base is taken from the element as it stands at this
    // moment, or is 0 if the element holds no number there.
    wobble->baseSx = number(context, command, 7, element->sx.numberOr(0.0f));
    wobble->baseSy = number(context, command, 8, element->sy.numberOr(0.0f));
    element->addEffect(wobble);
}

void cmdEffectRope(HoScriptContext* context, HoScriptCommand* command)
{
    ESceneElement* element = targetElement(context, command);
    if (element == nullptr)
        return;
    EValue* lengthValue = context->read(command->parameter(1));
    // The length has no default: an empty slot, a number below 1 or NaN ends the command. The
    // negated comparison is what catches NaN, since every ordered comparison with it is false.
    if (lengthValue == nullptr || !lengthValue->isNumber() || !(lengthValue->number >= 1.0f))
        return;
    EValue* countValue = context->read(command->parameter(2));
    float count = 3.0f;
    if (countValue != nullptr && countValue->isNumber()) {
        // The count is treated differently from the length: an empty slot means 3 points, but a
        // number below 3 is refused and not raised to 3.
        if (!(countValue->number >= 3.0f))
            return;
        count = countValue->number;
    }
    // Each point mass is simulated every tick: more would only hang the game.
    char message[160];
    // The limit is applied while the count is still a float, so the later cast to int cannot
    // overflow on a huge number. The command reports the cut and goes on with the largest rope
    // allowed.
    if (count > static_cast<float>(HoEffectRope::kMaxPoints)) {
        std::snprintf(message, sizeof message, "effect_rope: %g points are too many; the rope has %d", count,
                      HoEffectRope::kMaxPoints);
        context->reportErrorAt(command, message);
        count = static_cast<float>(HoEffectRope::kMaxPoints);
    }
    EValue* jointsValue = context->read(command->parameter(3));
    // Joints are on unless the slot holds exactly the number 0; an empty slot or a text leaves
    // them on.
    const bool joints = !(jointsValue != nullptr && jointsValue->isNumber() && jointsValue->number == 0.0f);
    auto* rope = new HoEffectRope(element, lengthValue->number, static_cast<int>(count), joints);
    // The constructor may shorten the list of drawn samples by itself, so this can be tested only
    // once the rope exists. It is a report and not a refusal: the rope is attached either way.
    if (rope->samplesCut > 0) {
        std::snprintf(message, sizeof message, "effect_rope: %d pieces over %d points are too many; drawn as %d",
                      rope->samplesCut, rope->pointCount, rope->samples.count);
        context->reportErrorAt(command, message);
    }
    HoEffect::setupScriptEffect(rope, 4, context, command);
}

// --- Page and break-up -------------------------------------------------------------------

void cmdEffectChangepage(HoScriptContext* context, HoScriptCommand* command)
{
    ESceneElement* element = elementParameter(context, command, 0);
    ESceneElement* front = elementParameter(context, command, 1);
    ESceneElement* back = elementParameter(context, command, 2);
    // The two pages must have a graphic, while the element that carries the effect only has to
    // exist.
    if (element == nullptr || !hasGraphic(front) || !hasGraphic(back))
        return;
    for (ESceneElement* e : {element, front, back})
        e->referenced = true;
    // Any number other than 0 counts as true, negative ones included; an empty slot gives false.
    const bool direction = number(context, command, 3) != 0.0f;
    HoEffect::setupScriptEffect(new HoEffectChangePage(element, front, back, direction), 4,
                                context, command);
}

void cmdEffectExplode(HoScriptContext* context, HoScriptCommand* command)
{
    ESceneElement* element = elementParameter(context, command, 0);
    // A hidden element is not broken up, and both the texture and the graphic must be present
    // before the effect is created.
    if (element == nullptr || !element->visible || element->renderable == nullptr ||
        element->renderable->getTexture() == nullptr || element->renderable->getGraphic() == nullptr)
        return;
    EValue* settingsValue = context->read(command->parameter(1));
    // The settings function is optional: without one, null is passed on to create. If create
    // returns null the command ends without a message, unlike the brush.
    HoScriptFunction* settings = settingsValue != nullptr ? settingsValue->getFunction() : nullptr;
    if (HoEffect* effect = HoEffectExplode::create(element, settings, number(context, command, 2)))
        HoEffect::setupScriptEffect(effect, 3, context, command);
}

void cmdEffectSand(HoScriptContext* context, HoScriptCommand* command)
{
    const float seconds = number(context, command, 1);
    // An empty slot, 0 or a negative number becomes 1, so the grid has at least one cell. With 0
    // columns and 4 rows the effect gets 1 by 4.
    const int columns = std::max(1, truncateToInt(number(context, command, 2)));
    const int rows = std::max(1, truncateToInt(number(context, command, 3)));
    startForTargets(context, command, 4,
                    [&](ESceneElement* e) { return new HoEffectSand(e, columns, rows, seconds); });
}

void cmdEffectBlackhole(HoScriptContext* context, HoScriptCommand* command)
{
    // The centre is read once, so the members of a group are all given the same point.
    const float cx = number(context, command, 1), cy = number(context, command, 2);
    const float seconds = number(context, command, 3);
    startForTargets(context, command, 4,
                    [&](ESceneElement* e) { return new HoEffectBlackHole(e, cx, cy, seconds); });
}

// --- Appearance --------------------------------------------------------------------------

void cmdEffectBrush(HoScriptContext* context, HoScriptCommand* command)
{
    ESceneElement* element = elementParameter(context, command, 0);
    ESceneElement* brush = elementParameter(context, command, 1);
    // A missing element ends the command without a message; the error below is for a brush effect
    // that could not be created from two existing elements.
    if (element == nullptr || brush == nullptr)
        return;
    element->referenced = true;
    brush->referenced = true;
    HoEffect* effect = HoEffectBrushCpu::create(element, brush);
    if (effect == nullptr) {
        context->reportError("effect_brush don't created");
        return;
    }
    HoEffect::setupScriptEffect(effect, 2, context, command);
}

void cmdEffectShine(HoScriptContext* context, HoScriptCommand* command)
{
    ESceneElement* element = targetElement(context, command);
    if (element == nullptr)
        return;
    // The walk goes from the end so that taking an entry out does not shift the ones still to be
    // visited. Entries already marked as removed are passed over, so they are not removed twice.
    for (int i = element->effects.count - 1; i >= 0; --i) {
        HoEffect* effect = element->effects.items[i];
        if (effect != nullptr && !effect->removed && effect->typeCode == HoEffect::kShine)
            element->removeEffect(effect);
    }
    EValue* loopValue = context->read(command->parameter(1));
    // The shine loops unless slot 1 holds a number other than 1: an empty slot or 1 loops, 0 or 2
    // does not.
    const bool loop = !(loopValue != nullptr && loopValue->isNumber() && loopValue->number != 1.0f);
    const float speed = number(context, command, 2, 0.25f);
    // This test comes after the old shine has been removed, so a speed of 0 is the way to stop a
    // shine without starting a new one.
    if (speed == 0.0f)
        return;
    const float givenIntensity = number(context, command, 3, 0.5f);
    const float intensity = givenIntensity != 0.0f ? givenIntensity : 0.5f;
    // An intensity of 0 selects the default and also switches the pulse off, whatever slot 4 says.
    // Slots 3 and 4 holding 0 and 2 give 0.5 and 0; holding 0.8 and 2 they give 0.8 and 2.
    const float pulse = givenIntensity != 0.0f ? number(context, command, 4, 0.0f) : 0.0f;
    element->addEffect(new HoEffectShine(speed, element, loop, intensity, pulse));
}

void cmdEffectGradient(HoScriptContext* context, HoScriptCommand* command)
{
    ESceneElement* element = elementParameter(context, command, 0);
    if (element == nullptr)
        return;
    float first[4], second[4];
    for (int i = 0; i < 3; ++i) {
        // The first colour uses slots 1 to 3 and the second 5 to 7, written as 0 to 255 and scaled
        // to 0 to 1, so 51 becomes 0.2. An empty slot counts as 255 and gives 1.
        first[i] = number(context, command, 1 + i, 255.0f) / 255.0f;
        second[i] = number(context, command, 5 + i, 255.0f) / 255.0f;
    }
    // The fourth component is already on the 0 to 1 scale and must not be divided: it comes from
    // slot 4 for the first colour and slot 8 for the second. That is why the callbacks begin at
    // slot 9.
    first[3] = number(context, command, 4, 1.0f);
    second[3] = number(context, command, 8, 1.0f);
    HoEffect::setupScriptEffect(new HoEffectGradient(element, first, second), 9, context, command);
}

// The four ghost commands differ in two flags, the direction and then blocking; the Fx pair passes
// false for blocking.
void cmdEffectGhostin(HoScriptContext* context, HoScriptCommand* command) { startGhost(context, command, true, true); }
void cmdEffectGhostout(HoScriptContext* context, HoScriptCommand* command)
{
    startGhost(context, command, false, true);
}
void cmdEffectGhostinFx(HoScriptContext* context, HoScriptCommand* command)
{
    startGhost(context, command, true, false);
}
void cmdEffectGhostoutFx(HoScriptContext* context, HoScriptCommand* command)
{
    startGhost(context, command, false, false);
}

void cmdEffectHoverin(HoScriptContext* context, HoScriptCommand* command) { startHover(context, command, true, true); }
void cmdEffectHoverout(HoScriptContext* context, HoScriptCommand* command)
{
    startHover(context, command, false, true);
}
void cmdEffectHoverinFx(HoScriptContext* context, HoScriptCommand* command)
{
    startHover(context, command, true, false);
}
void cmdEffectHoveroutFx(HoScriptContext* context, HoScriptCommand* command)
{
    startHover(context, command, false, false);
}

// --- execute_immediately -----------------------------------------------------------------

void cmdExecuteImmediately(HoScriptContext* context, HoScriptCommand* command)
{
    // Closures that start new timed closures without end would never let
    // the command return: it gives up after this many rounds.
    constexpr int kMaxRounds = 1000;
    // The length of the list before the block runs separates closures that were already waiting
    // from those the block adds behind them. With 2 waiting and 3 added, the loop below works on
    // indexes 2 to 4 and ends when the count is back to 2 or less.
    const int before = context->timedClosures.count;
    command->runBlockParameter(context, 0, false);
    int rounds = 0;
    while (context->timedClosures.count > before) {
        // After 1000 ticks the command reports and returns. Closures still in the list stay there
        // with the countdown they have.
        if (++rounds > kMaxRounds) {
            context->reportError("execute_immediately: its timed blocks kept starting new ones; stopped after "
                                 "1000 rounds");
            return;
        }
        // All new closures are made due first and ticked together afterwards, so the list is not
        // changed while it is being walked. Closures started during that tick raise the count
        // again and are handled in the next round.
        for (int i = before; i < context->timedClosures.count; ++i) {
            if (HoScriptClosure* closure = context->timedClosures.items[i])
                closure->countdown = 0;
        }
        context->tickTimedClosures();
    }
}
