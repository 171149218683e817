// HoEffect: a visual effect that belongs to one scene element (its owner) and
// changes it over a number of 10 ms ticks: it moves, turns, fades, deforms or
// redraws it, and when it is over it runs its finish callback.
//
// The element owns its effects (ESceneElement::effects, in order of
// attachment) and drives them in its effect pass (tickEffects), right after
// its own tick. An effect that is done is finished (its callback runs) and
// deleted by the next pass, so an effect ending in its own tick calls back one
// tick later. Deleting an effect never runs a callback.
//
// Callbacks run inside the pass and may run commands that remove effects or
// unload the owner. An effect that ends or is removed is retired at once: it
// is marked removed (no longer found, ticked, drawn or finished), lets go of
// its completion block and gives back what it changed on its owner (a
// shine's look, a wobble's scale, the copies a ghost or shine added to the
// scene). It leaves its owner's list at once, or at the end of the owner's
// pass when that pass runs, and waits in the content's limbo to be freed at
// the end of the frame, so no pass ever holds a freed effect or copy.
//
// Script-started effects are attached by setupScriptEffect, which reads the
// completion callbacks from the command and sets "#effect_id" and
// "#effect_element". Ids come from one counter for the whole run.
//
// The classes are in HoEffectMotion.h, HoEffectWobble.h, HoEffectBreakUp.h and
// HoEffectAppearance.h. Main thread only.
#pragma once

#include "Core/HoKept.h"
#include "SceneObjects/HoHeldReference.h"

#include <cstdint>

class ESceneElement;
class HoEffect;
class HoScene;
class HoScriptClosure;
class HoScriptCommand;
class HoScriptContext;
class HoScriptFunction;
class HoScriptBlock;

// What runs when an effect finishes or ticks.
struct HoEffectCallback {
    enum Kind : int32_t {
        kNone = 0,
        kBlock = 1,         // the effect's completion closure
        kFunction = 2,      // a script function (owner, id)
        kNative = 3,        // a function of the engine, with the effect
        kSceneMethod = 4,   // a function of the engine, with the owner's scene and the effect
    };
    int32_t kind = kNone;
    HoKept<HoScriptBlock> block;
    HoKept<HoScriptFunction> function;
    void (*native)(HoEffect* effect) = nullptr;
    void (*sceneMethod)(HoScene* scene, HoEffect* effect) = nullptr;
};

class HoEffect {
public:
    enum TypeCode : int32_t {
        kGradient = 0,
        kMove = 1,
        kExplode = 3,
        kSand = 4,
        kRotate = 5,  // HoEffectRotate and HoEffectRotateTo
        kChangePage = 6,
        kWobble = 7,
        kWobbleOnce = 8,
        kRope = 9,
        kBlackHole = 10,
        kRotateAround = 11,
        kBrushCpu = 12,
        kTick = 14,
        kStretch = 15,
        kGhost = 17,
        kHover = 18,
        kShine = 19,
    };
    // The duration of effects that never end by themselves.
    static constexpr uint32_t kEndless = 0xFFFFFFFFu;

    // Takes the next id and the owner's scene context.
    HoEffect(ESceneElement* ownerElement, int32_t type);
    HoEffect(const HoEffect&) = delete;
    HoEffect& operator=(const HoEffect&) = delete;

    // --- Virtual operations, in slot order ---
    // Retires the effect when that was not done (an effect deleted without
    // it); frees what the effect owns.
    virtual ~HoEffect();
    // The base tick: baseTick and nothing else.
    virtual void tick();
    // Draws the owner in place of its own drawing while this is its current
    // effect; opacity is the factor its own drawing was called with.
    virtual void render(float opacity);
    // Clips drawing to crop's rotated rectangle (the owner's crop element
    // when null); false when there is none.
    virtual bool beginClip(ESceneElement* crop);
    virtual void endClip();
    // Runs the finish callback.
    virtual void finish();
    // Called on a new effect with each effect already on the element: one of
    // the same type on the same owner is ended.
    virtual void supersede(HoEffect* other);

    // The first step of its going (see the top of this file): marks it
    // removed, clears the owner's current effect when it is this one,
    // finishes the completion closure and gives the owner back what the
    // effect changed (releaseOwner). Once; the effect is freed later
    // (ESceneElement::disposeEffect).
    void retire();
    // Finishes the completion closure unless it is running (the going of an
    // effect whose own block removed it ends with this).
    void dropCompletionClosure();

    // Visits what the effect points at outside its owner: its script, its
    // callbacks and what each kind of effect adds. A dropped callback is not
    // run; a dropped context makes a block callback do nothing; an effect
    // whose slot or other element goes ends.
    void forEachReference(const HoHeldReferenceVisit& visit);

    // The first three steps of every tick: the tick count, the per-tick
    // callback or the end at the duration, becoming the owner's current
    // effect when it draws the owner. Returns !done, and false once the
    // callback removed the effect: a tick then stops there.
    bool baseTick();

    // Attaches a script-started effect: the callbacks from command slot
    // first on, "#effect_id" and "#effect_element", supersession, and the
    // effect appended to its owner's list.
    static void setupScriptEffect(HoEffect* effect, int first, HoScriptContext* commandContext,
                                  HoScriptCommand* command);
    // The id the next effect gets.
    static uint32_t peekNextId();

    // Seconds as ticks, truncated toward zero; a negative time counts as 0
    // (the count is unsigned: a wrapped count would never end).
    static uint32_t secondsToTicks(float seconds);
    // The owner's frame rectangle for the frame it would show now.
    bool ownerFrameRect(float rect[4]) const;
    // Uniform in [0, 1) from the kit's MT19937.
    static float random01();

    int32_t typeCode;
    // The script that started it, maybe another scene's.
    HoKept<HoScriptContext> context;
    ESceneElement* owner;  // owns the effect
    HoEffectCallback finishCallback;
    HoScriptClosure* completionClosure = nullptr;  // owned
    HoEffectCallback tickCallback;
    uint32_t id;
    uint32_t tickCount = 0;
    uint32_t duration = 0;
    bool showOwner = true;
    bool drawsOwner = false;
    bool done = false;
    // Retired (retire): never finished, ticked or drawn again; the owner's
    // pass takes it out of the list when it was still there.
    bool removed = false;
    // Done when the owner's current effect pass began: only such an effect
    // is finished in that pass.
    bool finishDue = false;
    struct {
        bool on = false;
        float rect[4] = {};
    } savedClip;

protected:
    void runCallback(const HoEffectCallback& callback);
    // The references a kind of effect adds to the base's.
    virtual void forEachOwnReference(const HoHeldReferenceVisit& visit);
    // Gives the owner and its scene back what this kind of effect changed;
    // run once, by retire (a kind that overrides it also calls it from its
    // destructor when the effect was never retired).
    virtual void releaseOwner();

private:
    bool completionRunning_ = false;
};

// The element side of effects (ESceneElementEffects.cpp) is declared in
// ESceneElement.h: tickEffects, addEffect, removeEffect, deleteEffects,
// disposeEffect.
