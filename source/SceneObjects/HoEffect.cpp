// The effect base: construction, the base tick, callbacks, supersession,
// script attachment and the crop clip.
#include "SceneObjects/HoEffect.h"

#include "Core/HoLiveObjects.h"
#include "Core/HoMath.h"
#include "Core/HoScreenMetrics.h"
#include "Core/HoTextureBatch.h"
#include "Gameplay/HoContent.h"
#include "Kit/Base/KRandom.h"
#include "Kit/KWindow.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneCamera.h"
#include "SceneObjects/HoSceneDraw.h"
#include "Script/HoScriptClosure.h"
#include "Script/HoScriptContext.h"

#include <algorithm>

namespace {

// Numbers effects, ties each to a script, counts its ticks, runs its callbacks and takes it apart
// again. A script-started effect is constructed first and then passed to setupScriptEffect, which
// picks the callbacks, ends rivals and only then hands it to its owner. From there baseTick either
// runs the tick callback or sets done, and finish runs the finish callback; both go through
// runCallback. Since a callback may retire the very effect it runs for, removed is tested after
// it. The clip pair stands apart: it turns a crop element into a window clip and keeps the
// previous clip in savedClip.
uint32_t g_nextEffectId = 0;

// Sets a script variable of context that the scene's state never saves.
void setUnsavedVariable(HoScriptContext* context, const char* name, const EValue& value)
{
    HoScriptVariable* variable = context->getVariable(name);
    // A context that has no variable or no storage for the name is passed over silently, so the
    // callback still runs.
    if (variable == nullptr || variable->value == nullptr)
        return;
    *variable->value = value;
    variable->saved = false;
}

// A missing value and one that holds no number both read as 0, so the camera arithmetic in
// beginClip needs no checks of its own, except for the scale it divides by.
float numberOf(const EValue* value) { return value != nullptr && value->isNumber() ? value->number : 0.0f; }

} // namespace

// The post-increment gives the first effect id 0 and leaves the counter at the number peekNextId
// returns. An owner without a scene supplies no context, and a block callback then does nothing
// until setupScriptEffect sets one.
HoEffect::HoEffect(ESceneElement* ownerElement, int32_t type) : typeCode(type), owner(ownerElement), id(g_nextEffectId++)
{
    liveobjects::made(this, sizeof(HoEffect), typeid(HoEffect).name());
    if (owner != nullptr && owner->scene != nullptr)
        context = owner->scene->script;
}

// A virtual call from a base destructor reaches only the base version, so calling releaseOwner
// here would give nothing back. A kind that overrides it has to do so in its own destructor, while
// removed is still false.
HoEffect::~HoEffect()
{
    liveobjects::freed(this);
    // The kinds that change their owner gave it back in their own
    // destructors already.
    if (!removed) {
        removed = true;
        if (owner != nullptr && owner->currentEffect == this)
            owner->currentEffect = nullptr;
    }
    dropCompletionClosure();
}

void HoEffect::retire()
{
    if (removed)
        return;
    // Set before anything else, so a second call returns at once and cannot give the owner's
    // changes back twice.
    removed = true;
    if (owner != nullptr && owner->currentEffect == this)
        owner->currentEffect = nullptr;
    dropCompletionClosure();
    releaseOwner();
}

void HoEffect::dropCompletionClosure()
{
    // A block that removes its own effect is still running: the pass drops
    // it once it returned (ESceneElement::disposeEffect).
    if (completionClosure == nullptr || completionRunning_)
        return;
    // The block belongs to the script: it goes while that is surely there.
    HoScriptContext::finishClosure(completionClosure);
    // The destructor calls this again after retire; the null keeps the same closure from being
    // finished twice.
    completionClosure = nullptr;
}

void HoEffect::releaseOwner() {}

uint32_t HoEffect::peekNextId() { return g_nextEffectId; }

uint32_t HoEffect::secondsToTicks(float seconds)
{
    const float ticks = seconds * 100.0f;
    // Written as a negated test so that NaN, for which every comparison is false, also counts as
    // 0.
    if (!(ticks > 0.0f))
        return 0;
    // Converting a float that does not fit into uint32_t is undefined, so large times stop here.
    // Below the limit the fraction is dropped: 0.257 seconds is 25.7 and gives 25 ticks.
    if (ticks >= 4294967295.0f)
        return kEndless;
    return static_cast<uint32_t>(ticks);
}

float HoEffect::random01()
{
    // Draws near 2^32 would round up to 1 in single precision.
    const float value = static_cast<float>(static_cast<double>(KRandom::mersenneNext()) * (1.0 / 4294967296.0));
    // 0.99999994 is the largest float below 1, so a draw of 4294967295 returns that and the range
    // stays half open.
    return value < 1.0f ? value : 0.99999994f;
}

bool HoEffect::baseTick()
{
    // The count rises before it is compared: with duration 3 the tick callback runs on ticks 1 and
    // 2, and tick 3 sets done without it. Duration 0 ends on the first tick.
    ++tickCount;
    if (tickCount < duration)
        runCallback(tickCallback);
    else
        done = true;
    // The callback may have removed the effect: a removed effect changes
    // nothing more and is no one's current effect.
    if (removed)
        return false;
    // The claim is renewed on every tick, so when several effects draw the same owner, the one
    // ticked last holds the place.
    if (!done && drawsOwner && owner != nullptr)
        owner->currentEffect = this;
    return !done;
}

void HoEffect::tick() { baseTick(); }

void HoEffect::render(float) {}

void HoEffect::finish() { runCallback(finishCallback); }

void HoEffect::forEachReference(const HoHeldReferenceVisit& visit)
{
    if (context != nullptr)
        visit(HoHeldReference::kScript, context, [this] {
            context = nullptr;
            dropCompletionClosure();
        });
    for (HoEffectCallback* callback : {&tickCallback, &finishCallback}) {
        // Assigning an empty callback resets the kind along with the pointer, so runCallback later
        // falls through to its default case.
        if (callback->kind == HoEffectCallback::kFunction && callback->function != nullptr)
            visit(HoHeldReference::kFunction, callback->function, [callback] { *callback = HoEffectCallback(); });
        else if (callback->kind == HoEffectCallback::kBlock && callback->block != nullptr)
            visit(HoHeldReference::kBlock, callback->block, [callback] { *callback = HoEffectCallback(); });
    }
    forEachOwnReference(visit);
}

void HoEffect::forEachOwnReference(const HoHeldReferenceVisit&) {}

void HoEffect::supersede(HoEffect* other)
{
    // Only done is set: the other effect stays in the list and leaves by the usual way, finish
    // callback included.
    if (other != nullptr && other->typeCode == typeCode && other->owner == owner)
        other->done = true;
}

void HoEffect::runCallback(const HoEffectCallback& callback)
{
    switch (callback.kind) {
    case HoEffectCallback::kBlock: {
        // A dead script runs nothing more, and its variables take nothing.
        if (context == nullptr || isDeadScript(context))
            return;
        EValue value;
        value.setNumber(static_cast<float>(id));
        setUnsavedVariable(context, "#effect_id", value);
        value.setElement(owner);
        setUnsavedVariable(context, "#effect_element", value);
        // What runs is the closure made by setupScriptEffect, not callback.block. Without a
        // closure the two variables are still set and nothing else happens.
        if (completionClosure != nullptr) {
            completionRunning_ = true;
            completionClosure->run();
            completionRunning_ = false;
        }
        break;
    }
    case HoEffectCallback::kFunction: {
        HoScriptFunction* function = callback.function;
        if (function == nullptr || isDeadFunction(function))
            return;
        HoScriptCommand* declaration = function->funCommand;
        if (declaration != nullptr && function->context != nullptr) {
            // As a call from a script: the body's locals start cleared, then
            // the formals take the owner and the id.
            HoScriptParameter* bodySlot = declaration->parameter(9);
            if (HoScriptBlock* body = bodySlot != nullptr ? bodySlot->getBlock() : nullptr)
                body->clearLocals();
            EValue value;
            // Slots 1 and 2 of the declaration hold the formals. The second is looked at only when
            // the first could be written, so a function with one formal gets just the owner, and
            // one with none is called without arguments.
            HoScriptParameter* first = declaration->parameter(1);
            if (EValue* slot = first != nullptr && !first->isNone() ? function->context->write(first) : nullptr) {
                value.setElement(owner);
                slot->assign(&value);
                HoScriptParameter* second = declaration->parameter(2);
                if (EValue* idSlot =
                        second != nullptr && !second->isNone() ? function->context->write(second) : nullptr) {
                    value.setNumber(static_cast<float>(id));
                    idSlot->assign(&value);
                }
            }
        }
        function->call(false, nullptr);
        break;
    }
    case HoEffectCallback::kNative:
        if (callback.native != nullptr)
            callback.native(this);
        break;
    case HoEffectCallback::kSceneMethod:
        if (callback.sceneMethod != nullptr && owner != nullptr && owner->scene != nullptr)
            callback.sceneMethod(owner->scene, this);
        break;
    default:
        break;
    }
}

void HoEffect::setupScriptEffect(HoEffect* effect, int first, HoScriptContext* commandContext,
                                 HoScriptCommand* command)
{
    if (effect == nullptr || effect->owner == nullptr)
        return;
    // Replaces the context the constructor took from the owner's scene: the callbacks and the
    // variables belong to the script that runs the command.
    effect->context = commandContext;
    EValue idValue;
    idValue.setNumber(static_cast<float>(effect->id));
    setUnsavedVariable(commandContext, "#effect_id", idValue);

    // A block or a lone function in slot first is the finish callback. A function followed by
    // another function or a block becomes the tick callback, and the second one the finish
    // callback. With first 3, a function in slot 3 and a block in slot 4 leave blockSlot at 4, the
    // slot the closure is made from.
    int blockSlot = -1;
    EValue* callback = commandContext->read(command->parameter(first));
    if (callback != nullptr && callback->getBlock() != nullptr) {
        effect->finishCallback.kind = HoEffectCallback::kBlock;
        effect->finishCallback.block = callback->getBlock();
        blockSlot = first;
    } else if (HoScriptFunction* f = callback != nullptr ? callback->getFunction() : nullptr) {
        EValue* next = commandContext->read(command->parameter(first + 1));
        HoScriptFunction* g = next != nullptr ? next->getFunction() : nullptr;
        HoScriptBlock* block = next != nullptr ? next->getBlock() : nullptr;
        if (g != nullptr) {
            effect->tickCallback = {HoEffectCallback::kFunction, nullptr, f, nullptr, nullptr};
            effect->finishCallback = {HoEffectCallback::kFunction, nullptr, g, nullptr, nullptr};
        } else if (block != nullptr) {
            effect->tickCallback = {HoEffectCallback::kFunction, nullptr, f, nullptr, nullptr};
            effect->finishCallback = {HoEffectCallback::kBlock, block, nullptr, nullptr, nullptr};
            blockSlot = first + 1;
        } else {
            effect->finishCallback = {HoEffectCallback::kFunction, nullptr, f, nullptr, nullptr};
        }
    }
    if (blockSlot >= 0)
        effect->completionClosure = command->makeClosure(commandContext, blockSlot, false);

    ESceneElement* owner = effect->owner;
    // This has to run before addEffect: an effect already in the list would meet itself here,
    // match its own type and owner, and be marked done at birth.
    for (int i = 0; i < owner->effects.count; ++i) {
        HoEffect* other = owner->effects.items[i];
        if (other != nullptr && !other->removed)
            effect->supersede(other);
    }
    owner->addEffect(effect);
    EValue ownerValue;
    ownerValue.setElement(owner);
    setUnsavedVariable(commandContext, "#effect_element", ownerValue);
}

bool HoEffect::ownerFrameRect(float rect[4]) const
{
    // On false rect is left as it was, so the result must be tested before rect is used.
    if (owner == nullptr || owner->renderable == nullptr)
        return false;
    owner->renderable->getFrameRect(owner->frameTime(), rect);
    return true;
}

bool HoEffect::beginClip(ESceneElement* crop)
{
    // The paths that return false leave savedClip untouched, so endClip belongs only after a call
    // that returned true.
    if (crop == nullptr && owner != nullptr)
        crop = owner->cropElement;
    KWindow* window = sceneDrawWindow();
    if (crop == nullptr || window == nullptr)
        return false;
    float corners[8];
    crop->transform.corners(corners);

    // The camera view of the older behaviour, without the bounce.
    const HoScreenMetrics& screen = screenMetrics();
    const float halfW = screen.halfWidth, halfH = screen.halfHeight;
    float k = 1.0f, vx = 0.0f, vy = 0.0f;
    float S = 1.0f, X = 0.0f, Y = 0.0f, z = 1.0f, zx = halfW, zy = halfH;
    HoSceneCamera* camera = crop->scene != nullptr ? crop->scene->camera : nullptr;
    if (camera != nullptr) {
        ESceneElement* cameraElement = camera->cameraElement;
        if (cameraElement != nullptr && cameraElement->visible) {
            const float scale = numberOf(&cameraElement->transform.scaleX);
            k = scale != 0.0f ? 1.0f / scale : 1.0f;
            vx = -(numberOf(&cameraElement->cx) - halfW - screen.offsetX) * k;
            vy = -(numberOf(&cameraElement->cy) - halfH - screen.offsetY) * k;
        }
        S = numberOf(camera->scaleValue);
        X = numberOf(camera->xValue);
        Y = numberOf(camera->yValue);
        z = camera->zoom;
        zx = camera->zoomCentreX;
        zy = camera->zoomCentreY;
    }
    // Corners are scaled about the middle of the screen and then shifted. With S and z at 1, X at
    // 0, the zoom centre in the middle and a centred camera element of scale 2, k is 0.5; for
    // halfW 400 a corner at x 600 lands at (600 - 400) * 0.5 + 400 = 500.
    const float scale = S * k * z;
    const float offsetX = halfW - zx + z * (S * vx - X);
    const float offsetY = halfH - zy + z * (S * vy - Y);
    // The camera's current behaviour draws the scene under the window's
    // world view, which then maps the corners to the screen.
    const bool throughView = camera != nullptr && !camera->usesElementLogic();
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    // The clip is an upright rectangle, so a turned crop is widened to the box around its four
    // corners. The first corner seeds the extents; starting from the zeros would stretch the box
    // to the origin.
    for (int i = 0; i < 4; ++i) {
        float px = (corners[2 * i] - halfW) * scale + halfW + offsetX;
        float py = (corners[2 * i + 1] - halfH) * scale + halfH + offsetY;
        if (throughView) {
            px = corners[2 * i];
            py = corners[2 * i + 1];
            window->worldToScreen(px, py);
        }
        minX = i == 0 ? px : std::min(minX, px);
        maxX = i == 0 ? px : std::max(maxX, px);
        minY = i == 0 ? py : std::min(minY, py);
        maxY = i == 0 ? py : std::max(maxY, py);
    }
    // Quads queued earlier go out under the clip they were queued with, before it is changed.
    HoTextureBatch::flush();
    savedClip.on = window->clipEnabled();
    window->clipRect(savedClip.rect);
    window->setClipRect(true, minX, minY, maxX, maxY);
    return true;
}

void HoEffect::endClip()
{
    if (KWindow* window = sceneDrawWindow()) {
        // The clipped quads must be sent while the clip still holds; restoring first would let
        // them draw outside it.
        HoTextureBatch::flush();
        window->setClipRect(savedClip.on, savedClip.rect[0], savedClip.rect[1], savedClip.rect[2], savedClip.rect[3]);
    }
}
