// HoScriptTask: a task or an action of a script, and the subtasks of one.
//
// `task` and `action` declare a named block bound to an element (or to each
// element of an array: one subtask per element). Its state says whether its
// event hooks run:
//
//   0 created, not yet declared      3 handling an event (set by hooks)
//   1 disabled (after linking)       4 completed
//   2 enabled: its hooks run         5 completed and settled
//
// "is_enabled" (1 in state 2, else 0) and "is_completed" (1 from state 4 on)
// mirror the state for scripts. When the scene keeps a task-info record of
// the same name, every state change writes its digit there: position 0 for
// the task, 1 + index for its subtasks.
//
// Tasks come from the pool of their script context and are never deleted
// one by one.
#pragma once

#include "Core/EArray.h"
#include "Core/HoKept.h"
#include "Script/ENamedValue.h"
#include "Script/EValue.h"

#include <memory>

class ESceneElement;
class HoSaveStream;
class HoScene;
class HoXmlArchive;
class HoScriptClosure;
class HoScriptCommand;
class HoScriptContext;
struct ETaskInfo;

class HoScriptTask {
public:
    enum State : int {
        kStateCreated = 0,
        kStateDisabled = 1,
        kStateEnabled = 2,
        kStateHandlingEvent = 3,
        kStateCompleted = 4,
        kStateSettled = 5,
    };

    HoScriptTask() = default;
    HoScriptTask(const HoScriptTask&) = delete;
    HoScriptTask& operator=(const HoScriptTask&) = delete;

    // A new task of context named name (interned): an action (task mark
    // clear) in state 0, "is_enabled" and "is_completed" 0, no element.
    void initialize(HoScriptContext* owner, const char* internedName);

    // Stores the state, updates "is_enabled" and "is_completed", and writes
    // the state digit into the task-info record (the task's own at position
    // 0, or the parent's at 1 + this subtask's index).
    void setState(int newState);

    // After an event hook's block ran: marks the content's tasks as changed in
    // a gameplay scene; a task still handling the event goes back to enabled
    // when it is an action, and is reported and completed when it is a task.
    void finishEvent();

    // The task or subtask that serves element: the task itself when it is its
    // own element, else the subtask of that element, made when missing. A task
    // that still has an element of its own first moves it into a subtask of
    // its own, so a task serves one element itself or all of them through
    // subtasks.
    HoScriptTask* getSubtask(ESceneElement* forElement);

    // Binds the task to element (null for none), with its "element" value.
    void setElement(ESceneElement* newElement);

    // The built-in properties: "element", "name", "is_enabled",
    // "is_completed" and "scene" (the script's "#scene" value); null for any
    // other name (property reads then fall back to the property list).
    EValue* getProperty(const char* internedName);

    // Writes or reads the task's saved state at the archive's cursor (the
    // task's node): its state, "is_completed", "is_enabled", the state of
    // every subtask by element, and its properties. Returns true.
    // A temporarily disabled task is saved enabled; reading sets the state
    // directly and drops the temporary mark.
    bool serializeXml(HoXmlArchive& archive);
    // The same in the binary stream, gated by the stream's version (no
    // properties there). False when the stream fails.
    bool serializeBinary(HoSaveStream& stream);

    // The text of the "name" value (a subtask made by linking is named
    // "<task>_<element>" there while its own name stays empty).
    const char* displayName() const;

    HoScriptContext* context = nullptr;  // owner
    HoScriptTask* parent = nullptr;      // for subtasks
    const char* name = nullptr;          // interned; empty for subtasks
    EValue nameValue;                    // "name" (vtText)
    EValue ownValue;                     // vtTask, this task
    HoKept<ESceneElement> element;       // of any scene; none once it goes
    EValue elementValue;                 // "element" (vtElement)
    bool isTask = false;                 // the task mark: set for `task`, clear for `action`
    int state = kStateCreated;
    EValue isEnabledValue;               // "is_enabled"
    EValue isCompletedValue;             // "is_completed"
    bool temporarilyDisabled = false;
    EArray<HoScriptTask*> subtasks;
    HoScriptCommand* declaringCommand = nullptr;
    EArray<HoScriptClosure*> pendingClosures;  // blocking closures made while it was current
    EPropertiesArray properties;
    ETaskInfo* taskInfo = nullptr;       // the scene's record of the same name, or none
    HoScene* targetScene = nullptr;      // set by generated element tasks; read by the task-data save

    // The slide gesture of the task's `on_slide`: made on its first run and
    // kept while the task lives.
    struct SlideRecord {
        bool dragging = false;
        float shownProgress = 0.0f;
        float targetProgress = 0.0f;
        bool arrowsShown = false;
        bool failed = false;  // no arrow templates: the hook stays idle
        HoKept<ESceneElement> emptyArrow;
        float dragStartX = 0.0f;
        float dragStartY = 0.0f;
        HoKept<ESceneElement> fullArrow;
    };
    std::unique_ptr<SlideRecord> slide;

private:
    HoScriptTask* makeSubtask(ESceneElement* forElement);
    void writeStateDigit();
};
