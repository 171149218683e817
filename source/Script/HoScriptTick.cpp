/*
 * Settles the busy state and arms the global signals in beginScriptTick, which must run before
 * runScriptSteps takes the scripts through the tick.
 */
#include "Script/HoScriptTick.h"

#include "Gameplay/HoContent.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptContextSeam.h"

void beginScriptTick(HoContent* content, int ownWaits)
{
    if (content == nullptr)
        return;
    // The flags are taken before ownWaits is added, so these waits count towards the next turn of
    // the flags.
    content->turnBusyCountsIntoFlags();
    content->addBlockingCount(ownWaits);
    HoScriptContextSeam& seam = HoScriptContextSeam::current();
    HoScriptContext* global = seam.sceneScript(seam.globalScene(content));
    if (global == nullptr)
        return;
    global->getSignal(content->isBusy() ? "waiting" : "idle")->fireNext = true;
    global->getSignal("always")->fireNext = true;
}

void runScriptSteps(HoScriptContext* const* scripts, int count)
{
    using Step = void (HoScriptContext::*)();
    static constexpr Step kSteps[] = {
        &HoScriptContext::tickTimedClosures, &HoScriptContext::advanceSignals, &HoScriptContext::resumeSignalWaits,
        &HoScriptContext::runMainBlock,      &HoScriptContext::endFrameSignals,
    };
    // Were the loops swapped, one script would run its main block before the next had advanced its
    // signals.
    for (Step step : kSteps) {
        for (int i = 0; i < count; ++i) {
            if (scripts[i] != nullptr)
                (scripts[i]->*step)();
        }
    }
}
