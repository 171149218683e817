// The saved state of scripts: task states and variable values, in the XML
// archive and in the binary save stream. One method per record both writes
// and reads, steered by the back end's direction; the scene decides which
// variables and tasks are saved.
#include "Saves/HoSaveStream.h"
#include "Saves/HoXmlArchive.h"
#include "Script/HoScriptTask.h"
#include "Script/HoScriptVariable.h"

#include "Core/HoNameTable.h"

namespace {

// Stream versions from which the binary task and variable records carry
// each field.
constexpr int32_t kVersionTaskState = 10;
constexpr int32_t kVersionTaskCompleted = 18;
constexpr int32_t kVersionTaskEnabled = 37;
constexpr int32_t kVersionVariables = 10;

// A temporarily disabled task is saved as enabled, so it is not lost when the
// game is loaded outside the moment that disabled it.
int32_t savedState(const HoScriptTask& task)
{
    // The mark counts only together with the state: a marked task in state 1 gives 2, while a
    // marked task in state 4 still gives 4.
    if (task.temporarilyDisabled && task.state == HoScriptTask::kStateDisabled)
        return HoScriptTask::kStateEnabled;
    return task.state;
}

} // namespace

// Values are tied to their places by name, so the strings in the saving branch and the reading
// branch must stay the same.
bool HoScriptTask::serializeXml(HoXmlArchive& archive)
{
    // Without a node there is nothing to read or write: the task keeps its present state and the
    // call still succeeds.
    if (!archive.cursor)
        return true;
    if (archive.saving) {
        int32_t stateValue = savedState(*this);
        archive.serializeInt("StateValue", stateValue);
        archive.serializeValue("_IsCompletedValue", isCompletedValue);
        archive.serializeValue("_IsEnabledValue", isEnabledValue);
        pugi::xml_node list = archive.cursor.append_child("SUB_TASKS");
        for (HoScriptTask* subtask : subtasks) {
            archive.atNode(list.append_child("SubTask"), [&] {
                ESceneElement* subtaskElement = subtask->element;
                int32_t subtaskState = subtask->state;
                archive.serializeElementRef("Element", subtaskElement);
                archive.serializeInt("State", subtaskState);
            });
        }
        pugi::xml_node propertyList = archive.cursor.append_child("PROPERTIES");
        for (int i = 0; i < properties.count(); ++i) {
            ENamedValue* entry = properties.at(i);
            archive.atNode(propertyList.append_child("PROPERTY"), [&] {
                const char* propertyName = entry->name;
                archive.serializeString("PropertyName", propertyName);
                archive.serializeValue("PropertyValue", entry->value);
            });
        }
        return true;
    }

    int32_t stateValue = state;
    archive.serializeInt("StateValue", stateValue);
    // Stored directly rather than through setState, so loading writes no digit into the task-info
    // record; the two script values are read from the archive instead of being derived.
    state = stateValue;
    // A mark left over from before the load would make a loaded state 1 be saved as 2 the next
    // time.
    temporarilyDisabled = false;
    archive.serializeValue("_IsCompletedValue", isCompletedValue);
    archive.serializeValue("_IsEnabledValue", isEnabledValue);
    // With no SUB_TASKS node, pugixml yields a null node without children, and the loop does not
    // run.
    for (pugi::xml_node item : archive.cursor.child("SUB_TASKS").children()) {
        archive.atNode(item, [&] {
            ESceneElement* subtaskElement = nullptr;
            archive.serializeElementRef("Element", subtaskElement);
            if (subtaskElement == nullptr)
                return;  // an element the scene no longer has
            // This may make the subtask, which then copies the task's state and values, so those
            // have to be loaded before this loop.
            HoScriptTask* subtask = getSubtask(subtaskElement);
            int32_t subtaskState = subtask->state;
            archive.serializeInt("State", subtaskState);
            subtask->state = subtaskState;
        });
    }
    for (pugi::xml_node item : archive.cursor.child("PROPERTIES").children()) {
        archive.atNode(item, [&] {
            const char* propertyName = nullptr;
            archive.serializeString("PropertyName", propertyName);
            if (propertyName == nullptr || propertyName[0] == '\0')
                return;
            if (EValue* value = properties.findValue(internName(propertyName), true))
                archive.serializeValue("PropertyValue", *value);
        });
    }
    return true;
}

bool HoScriptTask::serializeBinary(HoSaveStream& stream)
{
    // A stream below this version holds no task record, so nothing may be consumed here.
    if (stream.version < kVersionTaskState)
        return true;
    int32_t stateValue = stream.writing ? savedState(*this) : state;
    if (!stream.serializeInt(stateValue))
        return false;
    if (!stream.writing) {
        state = stateValue;
        temporarilyDisabled = false;
    }
    // The stream carries no field names, so the version alone tells which fields follow: version
    // 20 has the completed value but not the enabled one, and version 10 has neither.
    if (stream.version >= kVersionTaskCompleted && !stream.serializeValue(isCompletedValue))
        return false;
    if (stream.version >= kVersionTaskEnabled && !stream.serializeValue(isEnabledValue))
        return false;

    int32_t count = subtasks.count;
    if (!stream.serializeInt(count))
        return false;
    if (stream.writing) {
        for (HoScriptTask* subtask : subtasks) {
            ESceneElement* subtaskElement = subtask->element;
            int32_t subtaskState = savedState(*subtask);
            if (!stream.serializeElementRef(subtaskElement) || !stream.serializeInt(subtaskState))
                return false;
        }
        return true;
    }
    for (int32_t i = 0; i < count; ++i) {
        ESceneElement* subtaskElement = nullptr;
        int32_t subtaskState = 0;
        // Both fields are read before the element is tested, so the record of a vanished element
        // is still consumed and the next one starts at the right place.
        if (!stream.serializeElementRef(subtaskElement) || !stream.serializeInt(subtaskState))
            return false;
        if (subtaskElement == nullptr)
            continue;
        HoScriptTask* subtask = nullptr;
        // An existing subtask is preferred; getSubtask would first compare with the task's own
        // element and could return the task itself.
        for (HoScriptTask* existing : subtasks) {
            if (existing->element == subtaskElement) {
                subtask = existing;
                break;
            }
        }
        if (subtask == nullptr)
            subtask = getSubtask(subtaskElement);
        subtask->state = subtaskState;
        subtask->temporarilyDisabled = false;
    }
    return true;
}

bool HoScriptVariable::serializeBinary(HoSaveStream& stream)
{
    // A variable without a value takes no room in the stream, so writing and reading must agree on
    // whether it has one to keep later records aligned.
    if (stream.version < kVersionVariables || value == nullptr)
        return true;
    return stream.serializeValue(*value);
}
