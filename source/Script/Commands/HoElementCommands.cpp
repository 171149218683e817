// Elements: visibility, placement, depth, colour, angle, blend, tooltips,
// parents, clones, focus, sprite animations and look-up by name.
//
// Placement, depth, colour and angle are held: the command stores the value
// and sets the element's hold flag, and the element's transform update copies
// the held value in every tick, so a script's choice wins over the tracks.
// A slot that names nothing or the wrong kind of thing makes the command do
// nothing. The commands that change an element or every member of a group
// tell their author so at the line, once (a misspelt name, a variable never
// set), unless the name reaches into a scene still waiting to be loaded. A
// parent that would close a loop is refused with a script error.
//
// Images, particles, fonts, text input and render targets are in
// HoElementImageCommands.cpp.
#include "Script/Commands/HoElementRoutines.h"

#include "Core/HoNameTable.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneParts.h"
#include "Script/Commands/HoFlowRoutines.h"
#include "Script/HoScriptCommandHandlers.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptContextSeam.h"

#include <cstring>
#include <string>

// --- Shared readers ----------------------------------------------------------------

ESceneElement* elementParameter(HoScriptContext* context, HoScriptCommand* command, int slot)
{
    EValue* value = context->read(command->parameter(slot));
    return value != nullptr ? value->getElement() : nullptr;
}

ESceneElement* targetElement(HoScriptContext* context, HoScriptCommand* command)
{
    ESceneElement* element = elementParameter(context, command, 0);
    if (element != nullptr) {
        element->referenced = true;
        // The scene updates changed elements only; held values, visibility
        // and parents take effect through that update.
        element->changed = true;
    }
    return element;
}

ESceneGroup* targetGroup(HoScriptContext* context, HoScriptCommand* command)
{
    ESceneGroup* group = command->getGroupParameter(context);
    if (group != nullptr) {
        for (ESceneElement* member : group->memberList()) {
            if (member != nullptr)
                member->changed = true;
        }
    }
    return group;
}

namespace {

// Whether slot names something of a scene that waits to be loaded
// ("forest::door", "$forest:door"): a script may ask before it is there.
bool reachesUnloadedScene(HoScriptContext* context, const EValue& slot)
{
    HoScriptContextSeam& seam = HoScriptContextSeam::current();
    if (EValueSceneObject* path = slot.getSceneObject()) {
        EValue* scene = context->read(&path->scene);
        return scene != nullptr && scene->getScene() != nullptr && seam.needsLoading(scene->getScene());
    }
    if (HoScriptVariable* variable = slot.getVariable()) {
        HoScriptContext* owner = variable->context;
        return owner != nullptr && owner != context && seam.needsLoading(owner->scene);
    }
    return false;
}

// How the author wrote slot, as far as its compiled form tells.
std::string slotWord(HoScriptContext* context, const EValue& slot)
{
    if (HoScriptVariable* variable = slot.getVariable())
        return variable->name != nullptr ? variable->name : "?";
    if (EValueSceneObject* path = slot.getSceneObject()) {
        EValue* scene = context->read(&path->scene);
        const char* sceneName = scene != nullptr && scene->getScene() != nullptr
                                    ? HoScriptContextSeam::current().sceneName(scene->getScene(), true)
                                    : nullptr;
        const char* name = path->name.getText();
        if (sceneName != nullptr && name != nullptr)
            return std::string(sceneName) + "::" + name;
    }
    return "its first parameter";
}

} // namespace

void reportNoTarget(HoScriptContext* context, HoScriptCommand* command)
{
    const HoScriptParameter* slot = command->parameter(0);
    // A line without the word was told when it was read.
    if (slot == nullptr || slot->isNone() || reachesUnloadedScene(context, *slot) || !command->firstRunFault(0))
        return;
    const std::string message =
        std::string(command->description->name) + ": " + slotWord(context, *slot) + " is no element or group";
    context->reportErrorAt(command, message.c_str());
}

namespace {

// Parent chains are followed at most this far; a chain made by the scene file
// may already loop above the element being changed.
constexpr int kMaxAncestors = 4096;

void markSceneChanged(HoScriptContext* context) { context->markSceneChanged(); }

// The held colour of rgb and rgba: a slot holding a number other than -1
// gives that component in 0..255; any other slot keeps the element's current
// value of the component.
struct ColourSlots {
    bool given[4] = {};
    float value[4] = {};

    ColourSlots(HoScriptContext* context, HoScriptCommand* command, int count)
    {
        for (int i = 0; i < count; ++i) {
            EValue* slot = context->read(command->parameter(i + 1));
            if (slot != nullptr && slot->isNumber() && slot->number != -1.0f) {
                given[i] = true;
                value[i] = slot->number * 0.003921569f;
            }
        }
    }

    void apply(ESceneElement* element, int count) const
    {
        const EValue* current[4] = {&element->r, &element->g, &element->b, &element->a};
        float* held[4] = {&element->heldR, &element->heldG, &element->heldB, &element->heldA};
        for (int i = 0; i < count; ++i)
            *held[i] = given[i] ? value[i] : current[i]->numberOr(1.0f);
    }
};

// rgb and rgba: the first count components of the targets are held, and the
// hold flag says which of them the element keeps over its tracks.
void applyColour(HoScriptContext* context, HoScriptCommand* command, int count, bool ESceneElement::*hold)
{
    ColourSlots colour(context, command, count);
    bool changed = forEachTargetOrTell(context, command, [&colour, count, hold](ESceneElement* element, bool) {
        colour.apply(element, count);
        element->*hold = true;
    });
    if (changed)
        markSceneChanged(context);
}


// The name matches prefix, prefix_00 .. prefix_99.
bool matchesNumberedName(const char* name, const char* prefix)
{
    size_t length = std::strlen(prefix);
    if (std::strncmp(name, prefix, length) != 0)
        return false;
    const char* rest = name + length;
    if (rest[0] == '\0')
        return true;
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    return rest[0] == '_' && digit(rest[1]) && digit(rest[2]) && rest[3] == '\0';
}

} // namespace

// True when element would become its own ancestor by taking parent: parent
// is element itself or one of its descendants.
bool wouldCloseLoop(const ESceneElement* element, const ESceneElement* parent)
{
    const ESceneElement* step = parent;
    for (int hops = 0; step != nullptr && hops <= kMaxAncestors; ++hops) {
        if (step == element)
            return true;
        step = step->parent;
    }
    return false;
}

// --- Visibility --------------------------------------------------------------------

void cmdIsVisible(HoScriptContext* context, HoScriptCommand* command)
{
    EValue* result = context->write(command->parameter(1));
    if (result == nullptr)
        return;
    ESceneElement* element = targetElement(context, command);
    result->setNumber(element != nullptr && element->visible ? 1.0f : 0.0f);
}

void cmdShow(HoScriptContext* context, HoScriptCommand* command)
{
    bool changed = forEachTargetOrTell(context, command, [](ESceneElement* element, bool member) {
        element->visible = true;
        element->alpha.setNumber(1.0f);
        // A group shows its members' pictures only; their fields stay as
        // they are.
        if (!member && element->textInput != nullptr) {
            element->textInputOn = true;
            element->textInput->focus();
            element->textInput->shown = true;
        }
    });
    if (changed)
        markSceneChanged(context);
}

void cmdHide(HoScriptContext* context, HoScriptCommand* command)
{
    bool changed = forEachTargetOrTell(context, command, [](ESceneElement* element, bool member) {
        element->visible = false;
        if (!member && element->textInput != nullptr) {
            element->textInputOn = false;
            element->textInput->focused = false;
            element->textInput->shown = false;
        }
    });
    if (changed)
        markSceneChanged(context);
}

// --- Held placement, depth, colour and angle ------------------------------------------

void cmdMove(HoScriptContext* context, HoScriptCommand* command)
{
    float x = numberParameter(context, command, 1, 0.0f);
    float y = numberParameter(context, command, 2, 0.0f);
    forEachTargetOrTell(context, command, [x, y](ESceneElement* element, bool) {
        element->holdPosition = true;
        element->heldX = x;
        element->heldY = y;
    });
}

void cmdSetZ(HoScriptContext* context, HoScriptCommand* command)
{
    ESceneElement* element = targetElement(context, command);
    if (element == nullptr)
        return;
    element->holdDepth = true;
    element->heldZ = numberParameter(context, command, 1, 0.0f);
}

void cmdRGB(HoScriptContext* context, HoScriptCommand* command)
{
    applyColour(context, command, 3, &ESceneElement::holdColour);
}

void cmdRGBA(HoScriptContext* context, HoScriptCommand* command)
{
    applyColour(context, command, 4, &ESceneElement::holdColourAlpha);
}

void cmdRotate(HoScriptContext* context, HoScriptCommand* command)
{
    float angle = numberParameter(context, command, 1, 0.0f);
    forEachTargetOrTell(context, command, [angle](ESceneElement* element, bool) {
        element->holdAngle = true;
        element->heldAngle = angle;
    });
}

void cmdBlend(HoScriptContext* context, HoScriptCommand* command)
{
    float factor = numberParameter(context, command, 1, 1.0f);
    forEachTargetOrTell(context, command, [factor](ESceneElement* element, bool) { element->customAlpha = factor; });
}

// --- Tooltips, focus, depth inheritance, sprite animations ---------------------------------

void cmdSetTooltip(HoScriptContext* context, HoScriptCommand* command)
{
    ESceneElement* element = targetElement(context, command);
    if (element == nullptr)
        return;
    EValue* value = context->read(command->parameter(1));
    const char* text = value != nullptr ? value->getText() : nullptr;
    // Interned: the tooltip outlives the script word or variable it came from.
    element->tooltipText = internName(text != nullptr ? text : "");
}

// Accepted and ignored: tooltips are shown by the HUD, not on request.
void cmdShowTooltip(HoScriptContext*, HoScriptCommand*) {}

void cmdClearFocus(HoScriptContext* context, HoScriptCommand* command)
{
    ESceneElement* element = targetElement(context, command);
    if (element != nullptr && element->textInput != nullptr)
        element->textInput->focused = false;
}

void cmdForceInheritZ(HoScriptContext* context, HoScriptCommand* command)
{
    ESceneElement* element = targetElement(context, command);
    if (element != nullptr)
        element->inherit[kInheritDepth] = true;
}

void cmdSetSpriteAnimation(HoScriptContext* context, HoScriptCommand* command)
{
    ESceneElement* element = targetElement(context, command);
    EValue* value = context->read(command->parameter(1));
    if (element != nullptr && value != nullptr)
        element->setSpriteAnimation(*value);
}

// --- Hierarchy ------------------------------------------------------------------------

void cmdSetParent(HoScriptContext* context, HoScriptCommand* command)
{
    ESceneElement* element = targetElement(context, command);
    if (element == nullptr)
        return;
    ESceneElement* parent = elementParameter(context, command, 1);
    if (parent != nullptr)
        parent->referenced = true;
    // A loop of parents would leave the element placed relative to itself
    // and every walk up the chain without an end.
    if (parent != nullptr && wouldCloseLoop(element, parent)) {
        std::string message = std::string("set_parent: '") + (parent->name != nullptr ? parent->name : "?") +
                              "' cannot be the parent of '" + (element->name != nullptr ? element->name : "?") +
                              "': it is that element or one of its children";
        context->reportError(message.c_str());
        return;
    }
    // A parent in another scene would be freed when that scene unloads,
    // leaving the child pointing at nothing.
    if (parent != nullptr && parent->scene != element->scene) {
        std::string message = std::string("set_parent: '") + (parent->name != nullptr ? parent->name : "?") +
                              "' belongs to another scene than '" + (element->name != nullptr ? element->name : "?") +
                              "'";
        context->reportError(message.c_str());
        return;
    }
    element->parent = parent;
    element->parentName = parent != nullptr ? parent->name : nullptr;
    if (element->scene != nullptr)
        element->scene->raiseElement(element);
}

void cmdCloneElement(HoScriptContext* context, HoScriptCommand* command)
{
    if (context->scene == nullptr)
        return;
    ESceneElement* source = targetElement(context, command);
    EValue* value = context->read(command->parameter(1));
    const char* name = value != nullptr ? value->getText() : nullptr;
    if (source == nullptr || name == nullptr)
        return;
    context->scene->cloneElement(source, cutUtf8(name, 255).c_str());
}

// --- Look-up by name --------------------------------------------------------------------

void cmdElementsByName(HoScriptContext* context, HoScriptCommand* command)
{
    EValue* target = context->write(command->parameter(0));
    EValue* prefixValue = context->read(command->parameter(1));
    const char* prefix = prefixValue != nullptr ? prefixValue->getText() : nullptr;
    if (target == nullptr || prefix == nullptr || context->scene == nullptr)
        return;
    int length = truncateToInt(numberParameter(context, command, 2, 0.0f));

    // The running scene's pools, unless a global variable keeps the list:
    // the global script's would keep every search of the session.
    EValueArray* array = arrayOfTarget(poolsForTarget(context, command->parameter(0)), target);
    if (array == nullptr)
        return;
    for (ESceneElement* element : context->scene->elements()) {
        if (element == nullptr || element->name == nullptr)
            continue;
        bool match = length <= 0 ? matchesNumberedName(element->name, prefix)
                                 : std::strncmp(element->name, prefix, static_cast<size_t>(length)) == 0;
        if (!match)
            continue;
        EValue* slot = context->newSceneValue();
        if (slot == nullptr)
            return;
        slot->setElement(element);
        array->add(slot);
    }
}
