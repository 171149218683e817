// Parameter readers the element commands share.
//
// A command whose first slot names an element changes that element and marks
// it referenced (the element's state then counts for saving). Commands that
// also accept a group change every member, in member order.
#pragma once

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/ESceneGroup.h"

class HoScriptContext;
class HoScriptCommand;

// The element a slot resolves to, or null. Marks nothing.
ESceneElement* elementParameter(HoScriptContext* context, HoScriptCommand* command, int slot);

// The element of slot 0, marked referenced; null when slot 0 is no element.
ESceneElement* targetElement(HoScriptContext* context, HoScriptCommand* command);

// The group of slot 0 with every member marked referenced, or null.
ESceneGroup* targetGroup(HoScriptContext* context, HoScriptCommand* command);

// True when element would become its own ancestor by taking parent: parent
// is element itself or one of its descendants (a chain that loops already
// is walked a bounded number of steps).
bool wouldCloseLoop(const ESceneElement* element, const ESceneElement* parent);

// Runs change(element, isGroupMember) on slot 0's element, or else on every
// member of slot 0's group listed at the start and still listed when its
// turn comes (change may start effects or scripts that change the group).
// False when slot 0 is neither.
template <typename Change>
bool forEachTarget(HoScriptContext* context, HoScriptCommand* command, Change change)
{
    if (ESceneElement* element = targetElement(context, command)) {
        change(element, false);
        return true;
    }
    ESceneGroup* group = targetGroup(context, command);
    if (group == nullptr)
        return false;
    group->forEachMember([&change](ESceneElement* member) { change(member, true); });
    return true;
}

// Tells, once at the command's line, that slot 0 names no element or group
// (unless it reaches into a scene not loaded yet, or the line gave no word,
// which the parser told).
void reportNoTarget(HoScriptContext* context, HoScriptCommand* command);

// forEachTarget for the commands that exist to change their target: slot 0
// naming neither is the author's slip, and is told.
template <typename Change>
bool forEachTargetOrTell(HoScriptContext* context, HoScriptCommand* command, Change change)
{
    const bool found = forEachTarget(context, command, change);
    if (!found)
        reportNoTarget(context, command);
    return found;
}
