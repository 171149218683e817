#include "MiniGames/HoSceneZuma.h"

HoSceneZuma::~HoSceneZuma() = default;

void HoSceneZuma::tick() { HoScene::tick(); }
