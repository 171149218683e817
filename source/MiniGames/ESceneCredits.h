// ESceneCredits: the credits roll, made when the templates list names
// "ESceneCredits" for a scene. Reading the credits sheet and rolling its
// lines come with the credits; until then it behaves as a plain scene.
#pragma once

#include "SceneObjects/HoScene.h"

class ESceneGroup;
class HoRenderable;

class ESceneCredits : public HoScene {
public:
    explicit ESceneCredits(HoContent* owningContent) : HoScene(owningContent) {}
    ~ESceneCredits() override;

    void tick() override;
    void loadLayout() override;
    void setup() override;
    void onContentStartup() override;
    bool update() override;
    void onEnter() override;
    void onLeave() override;

    // Draws one group of the scene with the camera applied (target: the
    // picture drawn into, null for the screen).
    virtual void drawGroup(HoRenderable* target, ESceneGroup* group);
};
