// The work search over task records (HoWorkSearch.h) and the task type.
#include "Gameplay/HoWorkSearch.h"

#include "Gameplay/HoInventoryItem.h"
#include "Gameplay/HoSceneHo.h"
#include "SceneObjects/HoScene.h"
#include "Script/Commands/HoFlowRoutines.h"
#include "Script/ETaskInfo.h"

#include <cstring>

// Sorts tasks by where they lead: 1 has no linked scene, 2 leads to a scene that has a parent, 3
// to one without a parent.
int ETaskInfo::taskType() const
{
    if (linkedScene == nullptr)
        return 1;
    return linkedScene->parentScene != nullptr ? 2 : 3;
}

namespace {

int roundedNumber(const EValue& value)
{
    // A value that is not a number counts as 0. Rounding lets a count of 2.6 match a maximum of 3.
    return value.type == vtNumber ? roundHalfAway(static_cast<double>(value.number)) : 0;
}

// An item the player holds in full: picked, not used, every piece there.
bool itemComplete(const HoInventoryItem* item)
{
    return item != nullptr && item->isPicked() && !item->isUsed() &&
           roundedNumber(item->countValue) == roundedNumber(item->maxCountValue);
}

// An open type-1 state at index i that the player can act on now.
bool typeOneWork(const ETaskInfo& task, size_t i)
{
    if (!task.hintable(i))
        return false;
    if (task.items.empty())
        return true;
    // One complete item is enough; the others may still be missing.
    for (HoInventoryItem* item : task.items) {
        if (item != nullptr && itemComplete(item))
            return true;
    }
    return false;
}

// "ho", "ho_...", "mho" and "mho_..." name hidden-object tasks.
bool hiddenObjectTaskName(const char* name)
{
    if (name == nullptr)
        return false;
    // The underscore is part of the prefix, so a name like "house" does not match.
    return std::strcmp(name, "ho") == 0 || std::strncmp(name, "ho_", 3) == 0 || std::strcmp(name, "mho") == 0 ||
           std::strncmp(name, "mho_", 4) == 0;
}

} // namespace

void findSceneWithWork(HoWorkResult& result, HoScene* scene, int32_t depth, bool skipOtherLocations, uint32_t tick)
{
    if (scene == nullptr || scene->workVisitStamp == tick)
        return;
    // Stops loops between linked scenes. The tick must differ from stamps left by earlier
    // searches, or scenes are taken as already visited.
    scene->workVisitStamp = tick;
    const int32_t d = depth + 1;
    // Only a strictly nearer scene can replace the result, so the first one found wins a tie.
    if (result.scene != nullptr && d >= result.depth)
        return;
    if (scene->skipStarted) {
        result.scene = scene;
        result.depth = d;
        return;
    }
    for (ETaskInfo* task : scene->tasks) {
        const std::string& states = task->state;
        switch (task->taskType()) {
        case 1:
            // The first character is the task's own state; with subtasks
            // only theirs count.
            for (size_t i = states.size() >= 2 ? 1 : 0; i < states.size(); ++i) {
                // For "221" the loop starts at index 1, the only candidate here; for "2" it starts
                // at index 0.
                if (states[i] == '2' && typeOneWork(*task, i)) {
                    result.scene = scene;
                    result.depth = d;
                    return;
                }
            }
            break;
        case 2:
            for (char state : states) {
                if (state != '2')
                    continue;
                auto* hidden = dynamic_cast<HoSceneHo*>(task->linkedScene);
                if (hiddenObjectTaskName(task->name) && hidden != nullptr && !hidden->finished) {
                    // The result is the scene holding the task, not the hidden-object scene it
                    // opens.
                    result.scene = scene;
                    result.depth = d;
                    return;
                }
                // Passes depth, not d, so a scene with a parent counts as near as the scene
                // leading to it; the type 3 branch passes d and costs one more.
                findSceneWithWork(result, task->linkedScene, depth, skipOtherLocations, tick);
            }
            break;
        default:
            if (skipOtherLocations)
                break;
            for (char state : states) {
                if (state == '2')
                    findSceneWithWork(result, task->linkedScene, d, false, tick);
            }
            break;
        }
    }
}

void findNearestSceneWithWork(HoScene* start, HoWorkResult& result, uint32_t tick)
{
    result = {};
    if (start == nullptr)
        return;
    for (ETaskInfo* task : start->tasks) {
        if (task->taskType() != 3 || task->state.empty() || task->state[0] != '2')
            continue;
        start->workVisitStamp = tick;
        // Best depth so far. Found depths start at 1, so 0 means nothing yet. If one neighbour
        // leads to work at depth 3 and a later one at 2, location moves to the later one.
        const int32_t before = result.depth;
        findSceneWithWork(result, task->linkedScene, 0, false, tick);
        if (before == 0 || (result.depth != 0 && result.depth < before))
            result.location = task->linkedScene;
    }
}
