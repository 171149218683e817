#include "MiniGames/HoSceneMahjong.h"

HoSceneMahjong::~HoSceneMahjong()
{
    delete board;
}

void HoSceneMahjong::tick() { HoScene::tick(); }
void HoSceneMahjong::setup() { HoScene::setup(); }
void HoSceneMahjong::unloadResources() { HoScene::unloadResources(); }
bool HoSceneMahjong::findCustomHint() { return HoScene::findCustomHint(); }
void HoSceneMahjong::onEnter() { HoScene::onEnter(); }
void HoSceneMahjong::onEntered() { HoScene::onEntered(); }
void HoSceneMahjong::onOpen() { HoScene::onOpen(); }
void HoSceneMahjong::onOpened() { HoScene::onOpened(); }
bool HoSceneMahjong::serializeBinary(HoSaveStream& stream) { return HoScene::serializeBinary(stream); }
bool HoSceneMahjong::serializeXml(HoXmlArchive& archive) { return HoScene::serializeXml(archive); }
