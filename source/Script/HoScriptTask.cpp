/*
 * Keeps the life of a task: its state, the script values that mirror it, and the subtasks that let
 * one task serve several elements. initialize must run first, since it sets the context whose pool
 * later supplies subtasks. setState refreshes the mirrored values and then one digit in the
 * scene's record, which a subtask finds through its parent. finishEvent closes a hook's run by way
 * of setState, while getSubtask grows the list whose order fixes the digit positions.
 */
#include "Script/HoScriptTask.h"

#include "Core/HoBuiltinNames.h"
#include "Core/HoNameTable.h"
#include "Gameplay/HoContent.h"
#include "Script/ETaskInfo.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptContextSeam.h"

#include <string>

void HoScriptTask::initialize(HoScriptContext* owner, const char* internedName)
{
    context = owner;
    parent = nullptr;
    name = internedName;
    nameValue.setText(internedName);
    ownValue.setTask(this);
    setElement(nullptr);
    isTask = false;
    state = kStateCreated;
    isEnabledValue.setNumber(0.0f);
    isCompletedValue.setNumber(0.0f);
    temporarilyDisabled = false;
    subtasks.clear();
    declaringCommand = nullptr;
    pendingClosures.clear();
    properties.clear();
    taskInfo = nullptr;
    targetScene = nullptr;
}

void HoScriptTask::setElement(ESceneElement* newElement)
{
    element = newElement;
    elementValue.setElement(newElement);
}

// "is_completed" is only raised here, not cleared: after state 4, a change back to 2 sets
// "is_enabled" to 1 and leaves "is_completed" at 1.
void HoScriptTask::setState(int newState)
{
    state = newState;
    if (newState == kStateCompleted)
        isCompletedValue.setNumber(1.0f);
    isEnabledValue.setNumber(newState == kStateEnabled ? 1.0f : 0.0f);
    writeStateDigit();
}

void HoScriptTask::writeStateDigit()
{
    // Each position holds one character, so only single-digit states fit.
    if (state < 0 || state > 9)
        return;
    ETaskInfo* info = parent != nullptr ? parent->taskInfo : taskInfo;
    if (info == nullptr || info->state.empty())
        return;
    int position = 0;
    if (parent != nullptr) {
        int index = parent->subtasks.indexOf(this);
        if (index < 0)
            return;
        position = 1 + index;
    }
    // A record shorter than the task's subtasks grows, so no state is lost
    // and nothing is written past the text.
    size_t at = static_cast<size_t>(position);
    // For example, index 3 gives position 4: the text "20" grows to "20000", and state 2 makes it
    // "20002".
    if (at >= info->state.size())
        info->state.resize(at + 1, '0');
    info->state[at] = static_cast<char>('0' + state);
}

void HoScriptTask::finishEvent()
{
    HoContent* content = context != nullptr ? context->content : nullptr;
    HoScene* scene = context != nullptr ? context->scene : nullptr;
    HoScriptContextSeam& seam = HoScriptContextSeam::current();
    if (content != nullptr && seam.isGameplayScene(scene))
        content->setTasksChanged(true);
    // The hook's block may have changed the state itself, and that choice stands.
    if (state != kStateHandlingEvent)
        return;
    if (!isTask) {
        setState(kStateEnabled);
        return;
    }
    if (context != nullptr) {
        const char* sceneName = seam.sceneName(scene, true);
        std::string message = "State of task ";
        message += displayName();
        message += " in script ";
        message += sceneName != nullptr ? sceneName : "";
        message += " is invalid!";
        context->reportError(message.c_str());
    }
    setState(kStateCompleted);
}

HoScriptTask* HoScriptTask::makeSubtask(ESceneElement* forElement)
{
    if (context == nullptr)
        return nullptr;
    HoScriptTask* subtask = context->taskPool.alloc(1);
    subtask->initialize(context, internName(""));
    subtask->parent = this;
    subtask->isTask = isTask;
    // Copied directly: setState would find no digit position here, as the subtask is not in the
    // list yet.
    subtask->state = state;
    subtask->isEnabledValue = isEnabledValue;
    subtask->isCompletedValue = isCompletedValue;
    subtask->setElement(forElement);
    subtasks.add(subtask);
    return subtask;
}

HoScriptTask* HoScriptTask::getSubtask(ESceneElement* forElement)
{
    if (forElement == element)
        return this;
    for (HoScriptTask* subtask : subtasks) {
        if (subtask->element == forElement)
            return subtask;
    }
    // With element A and no subtasks, asking for B clears the task's own element and leaves A at
    // index 0 and B at index 1. The second call ends the recursion, as the task's own element is
    // null by then.
    if (element != nullptr) {
        ESceneElement* own = element;
        setElement(nullptr);
        makeSubtask(own);
        return getSubtask(forElement);
    }
    return makeSubtask(forElement);
}

EValue* HoScriptTask::getProperty(const char* internedName)
{
    if (internedName == name_element)
        return &elementValue;
    if (internedName == name_name)
        return &nameValue;
    if (internedName == name_is_enabled)
        return &isEnabledValue;
    if (internedName == name_is_completed)
        return &isCompletedValue;
    if (internedName == name_scene)
        return context != nullptr ? &context->sceneValue : nullptr;
    return nullptr;
}

const char* HoScriptTask::displayName() const
{
    if (const char* text = nameValue.getText())
        return text;
    return name != nullptr ? name : "";
}
