// The saved state of a scene: the elements that scripts referenced (unless
// their `no_serialize` is set), the script variables marked for saving, every
// task, the signals that are pending or fired, and the groups whose
// membership changed. One method per save back end both writes and reads.
//
// The binary section is a run of tagged entries (one tag byte each):
//   S name | E name, element state | R name, value (a named value of the
//   last E) | V name, value | T name, task state | P name, value (of the last
//   T) | A name, fire timeout, fired | G name, count, member names | X end
// The XML section is the nodes ELEMENTS, VARS, TASKS, SIGNALS and GROUPS
// under the scene's node.
#include "SceneObjects/HoScene.h"

#include "Core/HoNameTable.h"
#include "Kit/Base/KSystem.h"
#include "Saves/HoSaveStream.h"
#include "Saves/HoXmlArchive.h"
#include "SceneObjects/ESceneElement.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptObject.h"
#include "Script/HoScriptSignal.h"
#include "Script/HoScriptTask.h"
#include "Script/HoScriptVariable.h"

#include <cstring>
#include <optional>
#include <vector>

namespace {

bool isSavedElement(const ESceneElement* element)
{
    return element->referenced && element->noSerialize.numberOr(0.0f) == 0.0f;
}

// Objects filed under generated "__hash__" names are rebuilt by the scripts.
bool isSavedVariable(const HoScriptVariable* variable)
{
    if (!variable->saved || variable->value == nullptr)
        return false;
    const HoScriptObject* object = variable->value->getObject();
    return object == nullptr || object->name == nullptr || std::strncmp(object->name, "__hash__", 8) != 0;
}

bool isSavedSignal(const HoScriptSignal* signal) { return signal->timeout > 0 || signal->fired || signal->fireNext; }

bool isCropGroup(const ESceneGroup* group) { return group->name != nullptr && std::strncmp(group->name, "crop_", 5) == 0; }

// A group's members are replaced by saved ones: the crop goes from the old
// members of a "crop_" group and comes back to every new one; a "mask_"
// group's mask likewise (with the crop a skeleton drawn through it took),
// so a member that left before the save is not masked after loading and
// one that joined is.
void resetGroup(ESceneGroup& group)
{
    for (ESceneElement* member : group.memberList()) {
        if (isCropGroup(&group))
            member->cropElement = nullptr;
        else
            group.takeBackShape(member);
    }
    group.clearMembers();
    group.changed = true;
}

void appendMember(HoScene& scene, ESceneGroup& group, ESceneElement* element)
{
    if (element == nullptr)
        return;
    group.appendMember(element);
    if (isCropGroup(&group))
        element->cropElement = scene.findElement(group.name);
    else
        group.giveShape(element);
}

bool tag(HoSaveStream& stream, char& value) { return stream.serializeBytes(&value, 1); }

bool writeTag(HoSaveStream& stream, char value) { return tag(stream, value); }

bool namedValues(HoSaveStream& stream, EPropertiesArray& values, char valueTag)
{
    for (int i = 0; i < values.count(); ++i) {
        ENamedValue* entry = values.at(i);
        const char* valueName = entry->name;
        if (!writeTag(stream, valueTag) || !stream.serializeText(valueName) || !stream.serializeValue(entry->value))
            return false;
    }
    return true;
}

const char* nameAttribute(pugi::xml_node node, const char* attribute)
{
    const char* text = node.attribute(attribute).value();
    return text[0] != '\0' ? lookupName(text) : nullptr;
}

} // namespace

bool HoScene::serializeBinary(HoSaveStream& stream)
{
    if (stream.writing)
        return writeStateBinary(stream);
    return readStateBinary(stream);
}

bool HoScene::writeStateBinary(HoSaveStream& stream)
{
    const char* sceneName = name;
    if (!writeTag(stream, 'S') || !stream.serializeText(sceneName))
        return false;
    for (ESceneElement* element : elements()) {
        if (!isSavedElement(element))
            continue;
        const char* elementName = element->name;
        if (!writeTag(stream, 'E') || !stream.serializeText(elementName) || !element->serializeBinary(stream) ||
            !namedValues(stream, element->namedValues, 'R'))
            return false;
    }
    if (script != nullptr) {
        for (HoScriptVariable* variable : script->variables) {
            if (!isSavedVariable(variable))
                continue;
            const char* variableName = variable->name;
            if (!writeTag(stream, 'V') || !stream.serializeText(variableName) || !variable->serializeBinary(stream))
                return false;
        }
        for (HoScriptTask* task : script->tasks) {
            const char* taskName = task->name;
            if (!writeTag(stream, 'T') || !stream.serializeText(taskName) || !task->serializeBinary(stream) ||
                !namedValues(stream, task->properties, 'P'))
                return false;
        }
        for (HoScriptSignal* signal : script->signals) {
            if (!isSavedSignal(signal))
                continue;
            const char* signalName = signal->name;
            int32_t timeout = signal->timeout;
            bool fired = signal->fired || signal->fireNext;
            if (!writeTag(stream, 'A') || !stream.serializeText(signalName) || !stream.serializeBytes(&timeout, 4) ||
                !stream.serializeFlag(fired))
                return false;
        }
    }
    for (ESceneGroup* group : groups) {
        if (!group->changed)
            continue;
        const char* groupName = group->name;
        int32_t count = group->memberList().count;
        if (!writeTag(stream, 'G') || !stream.serializeText(groupName) || !stream.serializeBytes(&count, 4))
            return false;
        for (ESceneElement* member : group->memberList()) {
            const char* memberName = member->name;
            if (!stream.serializeText(memberName))
                return false;
        }
    }
    return writeTag(stream, 'X');
}

namespace {

// Parent chains are followed at most this far.
constexpr int kMaxParentHops = 4096;

// A save names each element's parent on its own, so a damaged or edited one
// can make elements each other's parent, placing them relative to
// themselves. Such a link of a loaded element is dropped.
void dropLoopedParents(const HoScene& scene, const std::vector<ESceneElement*>& loaded)
{
    for (ESceneElement* element : loaded) {
        const ESceneElement* step = element->parent;
        for (int hops = 0; step != nullptr && hops <= kMaxParentHops; ++hops) {
            if (step == element) {
                const ESceneElement* parent = element->parent;
                KSystem::log("Saved state of scene %s: element %s and its parent %s are each other's ancestors; "
                             "%s is left without a parent",
                             scene.name != nullptr ? scene.name : "?", element->name != nullptr ? element->name : "?",
                             parent->name != nullptr ? parent->name : "?",
                             element->name != nullptr ? element->name : "?");
                element->parent = nullptr;
                break;
            }
            step = step->parent;
        }
    }
}

// A save outlives the data and the scripts that wrote it: an element a
// script made (a clone) or the data no longer has costs only its own state.
void tellMissingElement(const HoScene& scene, const char* elementName)
{
    KSystem::log("Saved state of scene %s: it has no element %s; that element's state is left out",
                 scene.name != nullptr ? scene.name : "?", elementName != nullptr ? elementName : "?");
}

// Every element's record has the same fields, so one read into a scratch
// element passes it. References stay unresolved: the scratch holds nothing
// of the game and nothing is restored into it. One scratch serves a whole
// load, as its destructor walks the kept references once.
bool skipElementState(const HoScene& scene, HoSaveStream& stream, const char* elementName,
                      std::optional<ESceneElement>& scratch)
{
    tellMissingElement(scene, elementName);
    if (!scratch)
        scratch.emplace();
    const bool resolving = stream.resolving;
    stream.resolving = false;
    const bool read = scratch->serializeBinary(stream);
    stream.resolving = resolving;
    return read;
}

} // namespace

bool HoScene::readStateBinary(HoSaveStream& stream)
{
    std::vector<ESceneElement*> loaded;
    std::optional<ESceneElement> scratch;
    ESceneElement* currentElement = nullptr;
    HoScriptTask* currentTask = nullptr;
    for (;;) {
        char entry = 0;
        if (!tag(stream, entry))
            return false;
        const char* entryName = nullptr;
        if (entry != 'X' && !stream.serializeText(entryName))
            return false;
        switch (entry) {
        case 'X':
            dropLoopedParents(*this, loaded);
            return true;
        case 'E':
            currentElement = findElement(entryName);
            if (currentElement == nullptr) {
                // Its named values that follow are read into nothing too.
                if (!skipElementState(*this, stream, entryName, scratch))
                    return false;
                break;
            }
            if (!currentElement->serializeBinary(stream))
                return false;
            loaded.push_back(currentElement);
            break;
        case 'R':
        case 'P': {
            EPropertiesArray* owner = nullptr;
            if (entry == 'R' && currentElement != nullptr)
                owner = &currentElement->namedValues;
            else if (entry == 'P' && currentTask != nullptr)
                owner = &currentTask->properties;
            EValue unused;
            EValue* value = owner != nullptr ? owner->findValue(entryName, true) : nullptr;
            if (!stream.serializeValue(value != nullptr ? *value : unused))
                return false;
            break;
        }
        case 'V': {
            // A variable the game keeps out of saves (a setting, a profile's
            // name) keeps its value too when an older save has it.
            HoScriptVariable* variable = script != nullptr ? script->getVariable(entryName) : nullptr;
            if (variable == nullptr || !variable->saved) {
                EValue unused;
                if (stream.version >= 10 && !stream.serializeValue(unused))
                    return false;
            } else if (!variable->serializeBinary(stream)) {
                return false;
            }
            break;
        }
        case 'T':
            currentTask = script != nullptr ? script->getTask(entryName) : nullptr;
            if (currentTask == nullptr || !currentTask->serializeBinary(stream))
                return false;
            break;
        case 'A': {
            int32_t timeout = 0;
            bool fired = false;
            if (!stream.serializeBytes(&timeout, 4) || !stream.serializeFlag(fired))
                return false;
            if (HoScriptSignal* signal = script != nullptr ? script->getSignal(entryName) : nullptr) {
                signal->timeout = timeout;
                signal->fireNext = fired;
            }
            break;
        }
        case 'G': {
            int32_t count = 0;
            if (!stream.serializeBytes(&count, 4))
                return false;
            ESceneGroup* group = findGroup(entryName);
            if (group != nullptr)
                resetGroup(*group);
            for (int32_t i = 0; i < count; ++i) {
                const char* memberName = nullptr;
                if (!stream.serializeText(memberName))
                    return false;
                if (group != nullptr)
                    appendMember(*this, *group, findElement(memberName));
            }
            break;
        }
        default:
            KSystem::log("Unknown serialization type");
            return false;
        }
    }
}

bool HoScene::serializeXml(HoXmlArchive& archive)
{
    if (!archive.cursor)
        return true;
    pugi::xml_node sceneNode = archive.cursor;
    if (archive.saving) {
        pugi::xml_node list = sceneNode.append_child("ELEMENTS");
        for (ESceneElement* element : elements()) {
            if (!isSavedElement(element))
                continue;
            archive.atNode(list, [&] {
                if (archive.serializeElement(element))
                    archive.atNode(list.last_child(), [&] { element->serializeXml(archive); });
            });
        }
        list = sceneNode.append_child("VARS");
        if (script != nullptr) {
            archive.atNode(list, [&] {
                for (HoScriptVariable* variable : script->variables) {
                    if (isSavedVariable(variable))
                        archive.serializeVariable(variable);
                }
            });
        }
        list = sceneNode.append_child("TASKS");
        if (script != nullptr) {
            for (HoScriptTask* task : script->tasks) {
                archive.atNode(list, [&] {
                    if (archive.serializeTask(task))
                        archive.atNode(list.last_child(), [&] { task->serializeXml(archive); });
                });
            }
        }
        list = sceneNode.append_child("SIGNALS");
        if (script != nullptr) {
            for (HoScriptSignal* signal : script->signals) {
                if (!isSavedSignal(signal))
                    continue;
                pugi::xml_node node = list.append_child("Signal");
                node.append_attribute("Name") = signal->name;
                int32_t timeout = signal->timeout;
                bool fired = signal->fired || signal->fireNext;
                archive.atNode(node, [&] {
                    archive.serializeInt("FireTimeout", timeout);
                    archive.serializeBool("NextIsFired", fired);
                });
            }
        }
        list = sceneNode.append_child("GROUPS");
        for (ESceneGroup* group : groups) {
            if (!group->changed)
                continue;
            pugi::xml_node node = list.append_child("Group");
            node.append_attribute("Name") = group->name;
            archive.atNode(node, [&] {
                for (ESceneElement* member : group->memberList()) {
                    ESceneElement* reference = member;
                    archive.serializeElementRef(nullptr, reference);
                }
            });
        }
        return true;
    }

    std::vector<ESceneElement*> loaded;
    for (pugi::xml_node node : sceneNode.child("ELEMENTS").children()) {
        const char* elementName = nameAttribute(node, "name");
        ESceneElement* element = findElement(elementName);
        if (element == nullptr) {
            tellMissingElement(*this, elementName != nullptr ? elementName : node.attribute("name").value());
            continue;
        }
        archive.atNode(node, [&] { element->serializeXml(archive); });
        loaded.push_back(element);
    }
    dropLoopedParents(*this, loaded);
    if (script != nullptr) {
        pugi::xml_node list = sceneNode.child("VARS");
        for (pugi::xml_node node : list.children()) {
            const char* text = node.attribute("name").value();
            HoScriptVariable* variable = text[0] != '\0' ? script->getVariable(internName(text)) : nullptr;
            if (variable != nullptr && variable->saved)
                archive.atNode(list, [&] { archive.serializeVariable(variable); });
        }
        for (pugi::xml_node node : sceneNode.child("TASKS").children()) {
            const char* text = node.attribute("name").value();
            HoScriptTask* task = text[0] != '\0' ? script->getTask(internName(text)) : nullptr;
            if (task != nullptr)
                archive.atNode(node, [&] { task->serializeXml(archive); });
        }
        for (pugi::xml_node node : sceneNode.child("SIGNALS").children("Signal")) {
            const char* text = node.attribute("Name").value();
            HoScriptSignal* signal = text[0] != '\0' ? script->getSignal(internName(text)) : nullptr;
            if (signal == nullptr)
                continue;
            int32_t timeout = signal->timeout;
            bool fired = signal->fireNext;
            archive.atNode(node, [&] {
                archive.serializeInt("FireTimeout", timeout);
                archive.serializeBool("NextIsFired", fired);
            });
            signal->timeout = timeout;
            signal->fireNext = fired;
        }
    }
    for (pugi::xml_node node : sceneNode.child("GROUPS").children("Group")) {
        ESceneGroup* group = findGroup(nameAttribute(node, "Name"));
        if (group == nullptr)
            continue;
        resetGroup(*group);
        for (pugi::xml_node reference : node.children()) {
            // The archive reads the first reference below its cursor: each
            // one is handed to it alone.
            pugi::xml_document single;
            single.append_copy(reference);
            ESceneElement* member = nullptr;
            archive.atNode(single, [&] { archive.serializeElementRef(reference.name(), member); });
            appendMember(*this, *group, member);
        }
    }
    return true;
}
