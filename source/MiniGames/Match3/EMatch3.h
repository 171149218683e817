// NSMatch3::EMatch3: the scene of the newer match-3 game, made when the
// templates list names "NSMatch3::EMatch3" for a scene. Its boards, level
// files and figures come with the match-3 table game; until then it behaves
// as a plain scene.
#pragma once

#include "SceneObjects/HoScene.h"

class ESceneGroup;

namespace NSMatch3 {

class EMatch3 : public HoScene {
public:
    explicit EMatch3(HoContent* owningContent) : HoScene(owningContent) {}
    ~EMatch3() override;

    void tick() override;
    EValue* getProperty(const char* propertyName) override;
    void loadSceneFile(const char* sceneFolder, const char* sceneName) override;
    void setup() override;
    void onContentStartup() override;
    void loadResources() override;
    void unloadResources() override;
    void draw(float alpha, ESceneGroup* group, bool withCamera) override;
    void collectPreloadResources(EArray<const char*>& names) override;
};

} // namespace NSMatch3
