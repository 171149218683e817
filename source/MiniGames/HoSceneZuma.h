// HoSceneZuma: the ball-chain shooter scene, made for the scene named
// "zuma". The chain, the shooter and their rules come with the minigame;
// until then it ticks as a plain scene.
#pragma once

#include "SceneObjects/HoScene.h"

class HoSceneZuma : public HoScene {
public:
    explicit HoSceneZuma(HoContent* owningContent) : HoScene(owningContent) {}
    ~HoSceneZuma() override;

    void tick() override;
};
