#include "MiniGames/ESceneCredits.h"

ESceneCredits::~ESceneCredits() = default;

void ESceneCredits::tick() { HoScene::tick(); }
void ESceneCredits::loadLayout() { HoScene::loadLayout(); }
void ESceneCredits::setup() { HoScene::setup(); }
void ESceneCredits::onContentStartup() { HoScene::onContentStartup(); }
bool ESceneCredits::update() { return HoScene::update(); }
void ESceneCredits::onEnter() { HoScene::onEnter(); }
void ESceneCredits::onLeave() { HoScene::onLeave(); }

void ESceneCredits::drawGroup(HoRenderable*, ESceneGroup* group) { HoScene::draw(1.0f, group, true); }
