#include "Gameplay/HoSceneIho.h"

HoSceneIho::~HoSceneIho() = default;

void HoSceneIho::clear() { HoScene::clear(); }
void HoSceneIho::setup() { HoScene::setup(); }
void HoSceneIho::preTick() { HoScene::preTick(); }
void HoSceneIho::loadResources() { HoScene::loadResources(); }
void HoSceneIho::unloadResources() { HoScene::unloadResources(); }
void HoSceneIho::markItemTargets() { HoScene::markItemTargets(); }
HoInventoryItem* HoSceneIho::findInventoryItem(const char* itemName) { return HoScene::findInventoryItem(itemName); }
bool HoSceneIho::serializeBinary(HoSaveStream& stream) { return HoScene::serializeBinary(stream); }
bool HoSceneIho::serializeXml(HoXmlArchive& archive) { return HoScene::serializeXml(archive); }
void HoSceneIho::renderInventory() { HoScene::renderInventory(); }
