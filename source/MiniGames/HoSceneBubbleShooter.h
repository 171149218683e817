// HoSceneBubbleShooter: the bubble shooter scene, made for the scene named
// "bubbleshooter". The grid, the shooter and their rules come with the
// minigame; until then it ticks and clears as a plain scene.
#pragma once

#include "SceneObjects/HoScene.h"

class HoSceneBubbleShooter : public HoScene {
public:
    explicit HoSceneBubbleShooter(HoContent* owningContent) : HoScene(owningContent) {}
    ~HoSceneBubbleShooter() override;

    void tick() override;
    void clear() override;
};
