#include "Gameplay/HoSceneHo.h"

HoSceneHo::~HoSceneHo() = default;

void HoSceneHo::tick() { HoScene::tick(); }
EValue* HoSceneHo::getProperty(const char* propertyName) { return HoScene::getProperty(propertyName); }
void HoSceneHo::clear() { HoScene::clear(); }
void HoSceneHo::setup() { HoScene::setup(); }
void HoSceneHo::onContentStartup() { HoScene::onContentStartup(); }
bool HoSceneHo::serializeBinary(HoSaveStream& stream) { return HoScene::serializeBinary(stream); }
bool HoSceneHo::serializeXml(HoXmlArchive& archive) { return HoScene::serializeXml(archive); }
