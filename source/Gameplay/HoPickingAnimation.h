// HoPickingAnimation: one flight of a picked object from the scene into the
// inventory bar (kind 1), into the journal (kind 3), or of the hand item back
// to the bar (kind 4). The content keeps its flights in start order, ticks
// them in its effects step and draws them over the bar
// (HoContentPicking.cpp); kind 0 is a finished flight waiting for its
// particle to end.
#pragma once

#include "Core/HoKept.h"

class ESceneElement;
class HoInventoryItem;
class HoParticleSystemInstance;
class HoScriptSignal;
class HoTexture;

struct HoPickingAnimation {
    // One end of the flight: centre, size, pivots (fractions) and angle.
    struct Pose {
        float x = 0.0f;
        float y = 0.0f;
        float width = 0.0f;
        float height = 0.0f;
        float pivotX = 0.5f;
        float pivotY = 0.5f;
        float angle = 0.0f;
    };
    static constexpr int kParticleCount = 5;  // object_found 1-4, iho_start_pick
    static constexpr int kHighlightTicks = 79;

    int kind = 0;
    HoKept<HoInventoryItem> item;
    bool taken = false;           // the item has taken its piece
    bool flightReleased = false;  // the item's flight count went down for it
    HoKept<HoScriptSignal> signal;
    HoTexture* image = nullptr;   // held for the flight
    HoKept<ESceneElement> element;
    Pose start;
    Pose target;
    float startScaleX = 1.0f;
    float startScaleY = 1.0f;
    int shrinkCountdown = 0;
    int shrinkLength = 0;
    HoKept<HoParticleSystemInstance> clickParticle;
    int phase = 0;  // 1 flying, 2 landing highlight, 0 ended
    int duration = 0;
    int elapsed = 0;
    HoKept<HoParticleSystemInstance> particles[kParticleCount];
    int particleTickStep = 0;  // update mode of the particles: 0 until first drawn, then 2
    bool landed = false;
};
