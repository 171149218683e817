#include "MiniGames/Match3/EMatch3.h"

namespace NSMatch3 {

EMatch3::~EMatch3() = default;

void EMatch3::tick() { HoScene::tick(); }
EValue* EMatch3::getProperty(const char* propertyName) { return HoScene::getProperty(propertyName); }
void EMatch3::loadSceneFile(const char* sceneFolder, const char* sceneName)
{
    HoScene::loadSceneFile(sceneFolder, sceneName);
}
void EMatch3::setup() { HoScene::setup(); }
void EMatch3::onContentStartup() { HoScene::onContentStartup(); }
void EMatch3::loadResources() { HoScene::loadResources(); }
void EMatch3::unloadResources() { HoScene::unloadResources(); }
void EMatch3::draw(float alpha, ESceneGroup* group, bool withCamera) { HoScene::draw(alpha, group, withCamera); }
void EMatch3::collectPreloadResources(EArray<const char*>& names) { HoScene::collectPreloadResources(names); }

} // namespace NSMatch3
