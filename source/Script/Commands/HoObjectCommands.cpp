// Script objects, data stores and time.
//
// Objects are the named property bags of the scripts ("*name" words and
// `new_object`). Time stamps are texts holding whole seconds since 1970
// (UTC), kept by scripts and compared later with `get_time_sec`.
#include "Script/Commands/HoFlowRoutines.h"
#include "Script/Commands/HoObjectRoutines.h"

#include "Core/HoMessages.h"
#include "Core/HoNameTable.h"
#include "Saves/HoScriptObjectStore.h"
#include "Script/EValueText.h"
#include "Script/HoScriptBlock.h"
#include "Script/HoScriptCommandHandlers.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptContextSeam.h"
#include "Script/HoScriptObject.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// While this is null, now() falls back to std::time, so the clock can be swapped between two
// commands without touching either.
HoWallClock g_wallClock = nullptr;

std::time_t now() { return g_wallClock != nullptr ? g_wallClock() : std::time(nullptr); }

// The result can be null, so the helpers below test it before asking for a type.
EValue* slotValue(HoScriptContext* context, HoScriptCommand* command, int slot)
{
    return context->read(command->parameter(slot));
}

// Null stands both for a slot without a value and for a value that yields no object, so the
// commands need a single test.
HoScriptObject* objectParameter(HoScriptContext* context, HoScriptCommand* command, int slot)
{
    EValue* value = slotValue(context, command, slot);
    return value != nullptr ? value->getObject() : nullptr;
}

const char* textParameter(HoScriptContext* context, HoScriptCommand* command, int slot)
{
    EValue* value = slotValue(context, command, slot);
    return value != nullptr ? value->getText() : nullptr;
}

// The match is exact: 1.5, a missing value and a value that is not a number all count as false.
bool isNumberOne(HoScriptContext* context, HoScriptCommand* command, int slot)
{
    EValue* value = slotValue(context, command, slot);
    return value != nullptr && value->isNumber() && value->number == 1.0f;
}

// The folder of a store: the scene's own folder when the flag slot is 1,
// else the empty text (the game's state folder).
const char* storeFolder(HoScriptContext* context, HoScriptCommand* command, int flagSlot)
{
    if (!isNumberOne(context, command, flagSlot))
        return "";
    // Only the pointer leaves this function, not a copy, so the folder text has to outlive this
    // local record.
    HoSceneScriptInfo info;
    if (HoScriptContextSeam::current().sceneScriptInfo(context->scene, info) && info.folder != nullptr)
        return info.folder;
    // A flag of 1 with no scene information or no folder ends here too, so callers never get null.
    return "";
}

// --- dump ----------------------------------------------------------------------

class ObjectDump {
public:
    // Writes one line per property, then the contents of a nested object or array below it.
    // Recursion runs through expand() and slots(), which share path_ with this method.
    void object(const HoScriptObject& object, const std::string& indent)
    {
        // Objects and arrays may hold each other; each is expanded once
        // along a path, so a loop of references ends.
        if (isOnPath(&object))
            return;
        path_.push_back(&object);
        for (int i = 0; i < object.properties.count(); ++i) {
            const ENamedValue* property = object.properties.at(i);
            if (property == nullptr)
                continue;
            const EValue& value = property->value;
            std::string text;
            if (const EValueArray* array = value.getArray()) {
                char count[32];
                // The number shown is one less than the array's count: a count of 4 prints "Array
                // (3)", while slots() walks indexes 0 to 3.
                std::snprintf(count, sizeof count, "Array (%d)", array->count - 1);
                text = count;
            } else {
                appendValueText(value, text);
                // Cutting the value first leaves 100 of the line's 499 characters for the indent,
                // the name and " : ". Only when those need more does the cut in line() shorten the
                // value again.
                text = cutUtf8(std::move(text), kMaxDumpValueText);
            }
            line(indent + (property->name != nullptr ? property->name : "") + " : " + text);
            // Each level adds "- ", so the top indent " " becomes " - " and then " - - ".
            expand(value, indent + "- ");
        }
        // Leaving the path lets an object that is reached again through a sibling property be
        // expanded there as well; only a reference back to an ancestor is skipped.
        path_.pop_back();
    }

private:
    // Plain values match neither branch, as their text already stands on the property's own line.
    void expand(const EValue& value, const std::string& indent)
    {
        if (const HoScriptObject* inner = value.getObject())
            object(*inner, indent);
        else if (const EValueArray* array = value.getArray())
            slots(*array, indent);
    }

    void slots(const EValueArray& array, const std::string& indent)
    {
        if (isOnPath(&array))
            return;
        path_.push_back(&array);
        for (int i = 0; i < array.count; ++i) {
            const EValue* slot = array.items[i];
            // Empty slots are skipped but still counted, so the printed indexes remain the real
            // ones.
            if (slot == nullptr)
                continue;
            if (const HoScriptObject* inner = slot->getObject()) {
                line(indent + " [" + std::to_string(i) + "] Object:\t" + (inner->name != nullptr ? inner->name : ""));
                object(*inner, indent + "- ");
            } else if (const EValueArray* nested = slot->getArray()) {
                // A nested array gets no heading line; only the deeper indent sets its slots
                // apart.
                slots(*nested, indent + "- ");
            } else {
                std::string text = indent + " [" + std::to_string(i) + "]: ";
                appendValueText(*slot, text);
                line(std::move(text));
            }
        }
        path_.pop_back();
    }

    bool isOnPath(const void* record) const
    {
        for (const void* on : path_) {
            if (on == record)
                return true;
        }
        return false;
    }

    // The cut text is a temporary that lives until report() returns, which keeps the c_str()
    // pointer valid for the call.
    static void line(std::string text) { HoMessages::report(cutUtf8(std::move(text), kMaxDumpLine).c_str()); }

    std::vector<const void*> path_;
};

} // namespace

void setScriptWallClock(HoWallClock clock) { g_wallClock = clock; }

void cmdNewObject(HoScriptContext* context, HoScriptCommand* command)
{
    // The target is resolved first, so no object is created when there is nowhere to put it.
    EValue* target = context->write(command->parameter(0));
    if (target == nullptr)
        return;
    if (HoScriptObject* object = context->createObject())
        target->setObject(object);
}

void cmdResetObj(HoScriptContext* context, HoScriptCommand* command)
{
    if (HoScriptObject* object = objectParameter(context, command, 0))
        object->reset();
}

void cmdDump(HoScriptContext* context, HoScriptCommand* command)
{
    HoScriptObject* object = objectParameter(context, command, 0);
    if (object == nullptr)
        return;
    char head[160];
    // snprintf stops at 159 characters, so a very long name pushes out the property count and the
    // label. The value is appended to the string afterwards, outside that limit.
    std::snprintf(head, sizeof head, "Dumping object: %s (properties: %d) Value: ", object->name ? object->name : "",
                  object->properties.count());
    std::string text = head;
    appendValueText(object->assignable, text);
    HoMessages::report(cutUtf8(std::move(text), kMaxDumpLine).c_str());
    ObjectDump().object(*object, " ");
}

void cmdStoreToObj(HoScriptContext* context, HoScriptCommand* command)
{
    HoScriptObject* object = objectParameter(context, command, 0);
    const char* name = textParameter(context, command, 1);
    if (object == nullptr || name == nullptr)
        return;
    loadScriptObject(object, name, storeFolder(context, command, 2));
}

void cmdObjToStore(HoScriptContext* context, HoScriptCommand* command)
{
    HoScriptObject* object = objectParameter(context, command, 0);
    const char* name = textParameter(context, command, 1);
    if (object == nullptr || name == nullptr)
        return;
    // Slot 2 is a flag handed on to the save, so the folder flag sits in slot 3 here but in slot 2
    // of cmdStoreToObj.
    queueScriptObjectSave(object, name, storeFolder(context, command, 3), isNumberOne(context, command, 2));
}

void cmdGetTimestamp(HoScriptContext* context, HoScriptCommand* command)
{
    EValue* target = context->write(command->parameter(0));
    if (target == nullptr)
        return;
    char stamp[16];
    // The unsigned 32-bit count goes up to 4294967295, ten digits, which fits the buffer with its
    // terminator. The outer cast matches %lu whatever the width of long.
    std::snprintf(stamp, sizeof stamp, "%lu", static_cast<unsigned long>(static_cast<uint32_t>(now())));
    // The buffer ends with this call, so the value gets the interned text instead.
    target->setText(internName(stamp));
}

// The stamp is a UTC count either way.
void cmdGetTimestampLocal(HoScriptContext* context, HoScriptCommand* command) { cmdGetTimestamp(context, command); }

void cmdGetTimeSec(HoScriptContext* context, HoScriptCommand* command)
{
    const char* text = textParameter(context, command, 1);
    if (text == nullptr)
        return;
    // atof gives 0 for text that does not start with a number, which the zero test below turns
    // away.
    double number = std::atof(text);
    // A stamp beyond the 64-bit range is no time at all.
    if (!(number > -9.2e18 && number < 9.2e18))
        return;
    // NaN fails both comparisons above and has already returned, so this cast stays within its
    // defined range.
    const int64_t stamp = static_cast<int64_t>(number);
    EValue* target = context->write(command->parameter(0));
    // Zero also covers fractions such as "0.5", cut to 0 by the cast. The target then keeps its
    // old value.
    if (target == nullptr || stamp == 0)
        return;
    // A past stamp gives a positive result: a clock at 1000 and a stamp of 940 give 60, and a
    // future stamp gives a negative one. A float holds whole seconds exactly up to 16777216, about
    // 194 days; longer spans are rounded.
    target->setNumber(static_cast<float>(std::difftime(now(), static_cast<std::time_t>(stamp))));
}

void cmdGetTimeSecLocal(HoScriptContext* context, HoScriptCommand* command) { cmdGetTimeSec(context, command); }

// Clock and cloud services this build does not have: accepted and ignored.
void cmdGetAppRunningTime(HoScriptContext*, HoScriptCommand*) {}
void cmdIsTimestampServerTime(HoScriptContext*, HoScriptCommand*) {}
void cmdSubTime(HoScriptContext*, HoScriptCommand*) {}
void cmdGetLocalTime(HoScriptContext*, HoScriptCommand*) {}
void cmdStoreToObjCloud(HoScriptContext*, HoScriptCommand*) {}
