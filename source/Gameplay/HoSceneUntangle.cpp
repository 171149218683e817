#include "Gameplay/HoSceneUntangle.h"

HoSceneUntangle::~HoSceneUntangle() = default;

void HoSceneUntangle::tick() { HoScene::tick(); }
void HoSceneUntangle::afterLayout() { HoScene::afterLayout(); }
void HoSceneUntangle::draw(float alpha, ESceneGroup* group, bool withCamera) { HoScene::draw(alpha, group, withCamera); }
bool HoSceneUntangle::serializeBinary(HoSaveStream& stream) { return HoScene::serializeBinary(stream); }
bool HoSceneUntangle::serializeXml(HoXmlArchive& archive) { return HoScene::serializeXml(archive); }
