#include "Gameplay/HoSceneUntangle.h"

#include "Core/HoMessages.h"
#include "Core/HoNameTable.h"
#include "SceneObjects/ESceneElement.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptVariable.h"

#include <cstring>

HoSceneUntangle::~HoSceneUntangle() { clearStrings(); }

void HoSceneUntangle::tick() { HoScene::tick(); }

void HoSceneUntangle::afterLayout()
{
    HoScene::afterLayout();
    if (strings.count > 0)
        clearStrings();
    pins.clear();
    for (ESceneElement* element : elements()) {
        if (element->name != nullptr && std::strncmp(element->name, "untangle_pin_", 13) == 0)
            pins.add(element);
    }
    if (pins.count == 0)
        HoMessages::report("This scene is Untangle mini game but has no pins");
    auto setting = [this](const char* key) {
        HoScriptVariable* variable = script != nullptr ? script->getVariable(key) : nullptr;
        return variable != nullptr && variable->value != nullptr ? variable->value->numberOr(0.0f) : 0.0f;
    };
    lowAngle = setting("#UNTANGLE_LOW_ANGLE");
    keepStrings = setting("#UNTANGLE_KEEP_STRINGS");
    stretchStrings = setting("#UNTANGLE_STRETCH_STRINGS");
}

void HoSceneUntangle::draw(float alpha, ESceneGroup* group, bool withCamera) { HoScene::draw(alpha, group, withCamera); }
bool HoSceneUntangle::serializeBinary(HoSaveStream& stream) { return HoScene::serializeBinary(stream); }
bool HoSceneUntangle::serializeXml(HoXmlArchive& archive) { return HoScene::serializeXml(archive); }

void HoSceneUntangle::newString(ESceneElement* first, ESceneElement* second)
{
    ESceneElement* normal = findElement(lookupName("untangle_string"));
    ESceneElement* tangled = findElement(lookupName("untangle_string_tangled"));
    if (normal == nullptr || tangled == nullptr) {
        HoMessages::report("new_untangle_string() called but cannot find base elements in scene.");
        return;
    }
    stringDepth = normal->z.numberOr(0.0f);
    strings.add(new String{first, second, normal, tangled});
}

void HoSceneUntangle::clearStrings()
{
    strings.deleteAll();
}
