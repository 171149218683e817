// EMiniSceneInfo: the record of one open overlay (a zoom zone, a plus scene,
// a menu) on the content's mini-scene stacks, and the stack that owns them.
//
// A record animates its overlay's opening and closing: state 3 opening, 1
// closing, 0 open (or finished, once the scene is null). The tick makes the
// topmost record's scene the active scene and counts every record that is
// not open as blocking; the renderer draws each with its progress and alpha.
#pragma once

#include "Core/EArray.h"
#include "Core/HoKept.h"
#include "Core/HoLiveObjects.h"

#include <cstdint>

class HoScene;
class ESceneElement;

struct EMiniSceneInfo {
    enum State : int32_t {
        kStateOpen = 0,
        kStateClosing = 1,
        kStateOpening = 3,
    };

    // Listed so that a failed lifetime check names the record as what holds
    // its opener.
    EMiniSceneInfo() { liveobjects::made(this, sizeof(EMiniSceneInfo), typeid(EMiniSceneInfo).name()); }
    ~EMiniSceneInfo() { liveobjects::freed(this); }
    EMiniSceneInfo(const EMiniSceneInfo&) = delete;
    EMiniSceneInfo& operator=(const EMiniSceneInfo&) = delete;

    HoScene* scene = nullptr;           // null once it has finished closing
    HoKept<ESceneElement> opener;       // the element that opened it, or null
    int32_t state = kStateOpening;
    int32_t tick = 0;                   // ticks elapsed in the current animation
    int32_t length = 1;                 // ticks of the current animation
    float progress = 0.0f;              // 0 closed .. 1 fully open
    float alpha = 0.0f;
};

// The records of one stack, the last the topmost; deleted with the stack.
class EMiniSceneStack : public EArray<EMiniSceneInfo*> {
public:
    EMiniSceneStack() = default;
    ~EMiniSceneStack() override { deleteAll(); }
    EMiniSceneStack(const EMiniSceneStack&) = delete;
    EMiniSceneStack& operator=(const EMiniSceneStack&) = delete;
};
