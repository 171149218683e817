// The entry points of parsing, compiling and running a scene's scripts.
//
// Scenes and the content call these at fixed points of a scene's life (load,
// compile and initialise, the five script steps of every tick, leaving the
// scene). Until the parser and the executor fill them in, scripts load no
// commands, so there is nothing to compile or run; what depends only on the
// entities of the context (task-info binding, the busy test) works already.
#include "Script/HoScriptClosure.h"
#include "Script/HoScriptContext.h"

void HoScriptContext::loadSceneScripts() {}

void HoScriptContext::loadScriptFile(const char*, HoScriptBlock*, const char*) {}

void HoScriptContext::parseScriptText(const char*, HoScriptBlock*, const char*, bool) {}

void HoScriptContext::compile() {}

void HoScriptContext::runInitialization() { bindTaskInfos(); }

void HoScriptContext::tickTimedClosures() {}

void HoScriptContext::advanceSignals() {}

void HoScriptContext::resumeSignalWaits() {}

void HoScriptContext::runMainBlock() {}

void HoScriptContext::endFrameSignals() {}

void HoScriptContext::flushTimedClosures() {}

bool HoScriptContext::isBusy() const
{
    if (waitClosures.count > 0)
        return true;
    for (HoScriptClosure* closure : timedClosures) {
        if (closure != nullptr && !closure->nonBlocking)
            return true;
    }
    for (HoScriptSignal* signal : signals) {
        if (signal->waiting)
            return true;
    }
    for (HoScriptTask* task : tasks) {
        if (task->pendingClosures.count > 0)
            return true;
        for (HoScriptTask* subtask : task->subtasks) {
            if (subtask->pendingClosures.count > 0)
                return true;
        }
    }
    return false;
}
