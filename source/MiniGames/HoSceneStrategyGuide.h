// HoSceneStrategyGuide: the walkthrough shown a page at a time, made when
// the templates list names "HoSceneStrategyGuide" for a scene. The guide's
// pages and their paging come with the strategy guide; until then it
// behaves as a plain scene.
#pragma once

#include "SceneObjects/HoScene.h"

class ESceneGroup;
class HoRenderable;

class HoSceneStrategyGuide : public HoScene {
public:
    explicit HoSceneStrategyGuide(HoContent* owningContent) : HoScene(owningContent) {}
    ~HoSceneStrategyGuide() override;

    void loadLayout() override;
    void setup() override;
    void onContentStartup() override;
    void unloadResources() override;
    bool update() override;
    void onEnter() override;
    void onLeave() override;
    void onOpen() override;
    void onClosed() override;

    // Draws one group of the scene with the camera applied (target: the
    // picture drawn into, null for the screen).
    virtual void drawGroup(HoRenderable* target, ESceneGroup* group);
};
