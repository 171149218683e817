#include "MiniGames/HoSceneStrategyGuide.h"

HoSceneStrategyGuide::~HoSceneStrategyGuide() = default;

void HoSceneStrategyGuide::loadLayout() { HoScene::loadLayout(); }
void HoSceneStrategyGuide::setup() { HoScene::setup(); }
void HoSceneStrategyGuide::onContentStartup() { HoScene::onContentStartup(); }
void HoSceneStrategyGuide::unloadResources() { HoScene::unloadResources(); }
bool HoSceneStrategyGuide::update() { return HoScene::update(); }
void HoSceneStrategyGuide::onEnter() { HoScene::onEnter(); }
void HoSceneStrategyGuide::onLeave() { HoScene::onLeave(); }
void HoSceneStrategyGuide::onOpen() { HoScene::onOpen(); }
void HoSceneStrategyGuide::onClosed() { HoScene::onClosed(); }

void HoSceneStrategyGuide::drawGroup(HoRenderable*, ESceneGroup* group) { HoScene::draw(1.0f, group, true); }
