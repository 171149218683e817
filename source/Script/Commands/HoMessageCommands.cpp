// HUD messages: `msg` and `msg_top` show a text in the HUD's message area
// for a time. Both first give the global script's `msg_show` a chance to
// react (when the message shows at all); `msg` also calls `on_show_bbt`.
// A message that would show an empty bar (no text, or a key the string
// table lacks) is told at its line and shows nothing.
#include "Core/HoConfiguration.h"
#include "Core/HoMath.h"
#include "Gameplay/HoCallOut.h"
#include "Gameplay/HoContent.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoScene.h"
#include "Script/Commands/HoElementRoutines.h"
#include "Script/Commands/HoHookRoutines.h"
#include "Script/HoScriptCommandHandlers.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptContextSeam.h"
#include "Script/HoScriptFunction.h"

#include <string>

namespace {

constexpr float kDefaultSeconds = 6.0f;

float defaultSeconds(HoContent* content)
{
    const HoConfigurationValue* value = HoScriptContextSeam::current().gameSetting(content, "hud.msg.default_time");
    return value != nullptr ? value->number(kDefaultSeconds) : kDefaultSeconds;
}

const char* textOfSlot(HoScriptContext* context, HoScriptCommand* command)
{
    EValue* value = context->read(command->parameter(0));
    const char* text = value != nullptr && value->type == vtText ? value->getText() : nullptr;
    return text != nullptr ? text : "";
}

// The seconds of a slot holding a number, else fallback, as ticks.
int ticksOfSlot(HoScriptContext* context, HoScriptCommand* command, int slot, float fallback)
{
    EValue* value = context->read(command->parameter(slot));
    float seconds = value != nullptr && value->isNumber() ? value->number : fallback;
    return roundToInt(static_cast<double>(seconds) * 100.0);
}

// Whether a message of text for ticks would show an empty bar: no text, or a
// key the string table lacks. That is told at the line and nothing shows.
// A message of no time only fades out the one showing, and reads no text.
bool showsNothing(HoScriptContext* context, HoScriptCommand* command, const std::string& text, int ticks)
{
    if (ticks <= 0)
        return false;
    const HoScriptParameter* slot = command->parameter(0);
    std::string why;
    if (text.empty()) {
        // A line without the word was told when it was read.
        if (slot == nullptr || slot->isNone())
            return true;
        why = "its first parameter is no text";
    } else if (HoScriptContextSeam::current().lacksLocalizedText(text.c_str())) {
        why = "the string table has no text \"" + text + "\"";
    } else {
        return false;
    }
    if (command->firstRunFault(0)) {
        const std::string message = std::string(command->description->name) + ": " + why + "; nothing is shown";
        context->reportErrorAt(command, message.c_str());
    }
    return true;
}

HoScriptFunction* globalFunction(HoContent* content, const char* name)
{
    HoScene* global = content->globalScene();
    return global != nullptr && global->script != nullptr ? global->script->getFunction(name) : nullptr;
}

void callMsgShow(HoScriptContext* context, HoScriptCommand* command, HoContent* content, int ticks)
{
    HoScriptFunction* show = globalFunction(content, "msg_show");
    if (show != nullptr && show->isDeclared() && ticks > 0)
        show->callWithArgument(context->read(command->parameter(2)));
}

} // namespace

// The hooks may take away the caller's scene or the global one (a
// `goto_clean`): the text is copied before them, and what they could take
// away is looked up after them.
void cmdMsg(HoScriptContext* context, HoScriptCommand* command)
{
    HoContent* content = context->content;
    if (hudMessagesSuppressed() || content == nullptr)
        return;
    const std::string text = textOfSlot(context, command);
    int ticks = ticksOfSlot(context, command, 1, defaultSeconds(content));
    if (showsNothing(context, command, text, ticks))
        return;
    callMsgShow(context, command, content, ticks);
    if (HoScriptFunction* onShow = globalFunction(content, "on_show_bbt"))
        onShow->call(true, nullptr);
    content->showHudMessage(text.c_str(), ticks, 0);
}

void cmdMsgTop(HoScriptContext* context, HoScriptCommand* command)
{
    HoContent* content = context->content;
    if (content == nullptr)
        return;
    const std::string text = textOfSlot(context, command);
    int ticks = ticksOfSlot(context, command, 3, defaultSeconds(content));
    if (showsNothing(context, command, text, ticks))
        return;
    HoCallOut out(content);
    callMsgShow(context, command, content, ticks);
    // A caller whose script went in msg_show shows no portrait: its
    // elements went with it.
    const bool callerGone = out.changed() && context->retired;
    ESceneElement* target = callerGone ? nullptr : elementParameter(context, command, 1);
    ESceneElement* image = callerGone ? nullptr : elementParameter(context, command, 2);
    if (target != nullptr && image != nullptr) {
        // The portrait shows as `set_image` would show it; the HUD gives the
        // element its own picture back when the message ends, and so does
        // the portrait's scene going before.
        target->showImageOf(image);
        content->addActivity();
    }
    content->showHudMessage(text.c_str(), ticks, 1);
}
