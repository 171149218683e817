#include "MiniGames/HoScenesMatch3.h"

HoScenesMatch3::~HoScenesMatch3() = default;

void HoScenesMatch3::tick() { HoScene::tick(); }
void HoScenesMatch3::draw(float alpha, ESceneGroup* group, bool withCamera) { HoScene::draw(alpha, group, withCamera); }
