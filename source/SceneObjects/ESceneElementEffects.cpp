// The element side of visual effects: the effect pass, attaching, finding
// and removing. An effect that goes is retired at once (HoEffect::retire);
// one removed while the element's own pass runs (from a callback) is taken
// out of the list by the pass, which holds the list meanwhile. Either way it
// is freed at the end of the frame (the content's limbo), so a walk that
// still holds it reads nothing freed.
#include "SceneObjects/ESceneElement.h"

#include "Gameplay/HoContent.h"
#include "Gameplay/HoRetired.h"
#include "SceneObjects/HoEffect.h"
#include "SceneObjects/HoScene.h"

void ESceneElement::addEffect(HoEffect* effect)
{
    if (effect != nullptr)
        effects.add(effect);
}

HoEffect* ESceneElement::findEffect(uint32_t effectId)
{
    for (int i = 0; i < effects.count; ++i) {
        HoEffect* effect = effects.items[i];
        if (effect != nullptr && !effect->removed && effect->id == effectId)
            return effect;
    }
    return nullptr;
}

void ESceneElement::disposeEffect(HoEffect* effect)
{
    if (effect == nullptr)
        return;
    effect->retire();
    effect->dropCompletionClosure();
    HoContent* content = scene != nullptr ? scene->content : nullptr;
    if (HoRetiredObjects* limbo = content != nullptr ? content->openLimbo() : nullptr)
        limbo->retire(effect);
    else
        delete effect;
}

void ESceneElement::removeEffect(HoEffect* effect)
{
    if (effect == nullptr || effect->removed)
        return;
    if (effectPassDepth > 0) {
        effect->retire();
        return;
    }
    effects.remove(effect);
    disposeEffect(effect);
}

void ESceneElement::deleteEffects()
{
    if (effectPassDepth > 0) {
        for (int i = 0; i < effects.count; ++i) {
            if (effects.items[i] != nullptr)
                effects.items[i]->retire();
        }
        currentEffect = nullptr;
        return;
    }
    // Retiring an effect may end other things (a wobble restores the scale,
    // a shine's copy leaves the scene), never touching this list: take each
    // out first.
    while (effects.count > 0) {
        HoEffect* effect = effects.items[effects.count - 1];
        effects.takeAt(effects.count - 1);
        disposeEffect(effect);
    }
    currentEffect = nullptr;
}

void ESceneElement::tickEffects()
{
    if (effects.count == 0)
        return;
    ++effectPassDepth;
    for (int i = 0; i < effects.count; ++i) {
        HoEffect* effect = effects.items[i];
        if (effect == nullptr)
            continue;
        if (!effect->removed && !effect->done) {
            effect->tick();
            continue;
        }
        if (!effect->removed)
            effect->finish();
        // The callback may have appended effects; the entry stays where it
        // was, as nothing else takes entries out during the pass.
        effects.takeAt(i);
        disposeEffect(effect);
        --i;
    }
    --effectPassDepth;
}
