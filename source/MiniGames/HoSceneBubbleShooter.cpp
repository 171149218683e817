#include "MiniGames/HoSceneBubbleShooter.h"

HoSceneBubbleShooter::~HoSceneBubbleShooter() = default;

void HoSceneBubbleShooter::tick() { HoScene::tick(); }
void HoSceneBubbleShooter::clear() { HoScene::clear(); }
