// HoScenesMatch3: the match-3 board scene, made for the scenes named
// "alt_ho_match3" or "match3_...". Its board, figures and rules come with
// the match-3 game; until then it runs and draws as a plain scene.
#pragma once

#include "SceneObjects/HoScene.h"

class ESceneGroup;

class HoScenesMatch3 : public HoScene {
public:
    explicit HoScenesMatch3(HoContent* owningContent) : HoScene(owningContent) {}
    ~HoScenesMatch3() override;

    void tick() override;
    void draw(float alpha, ESceneGroup* group, bool withCamera) override;
};
