// Skeletons: loading and unloading, animations, mixes, skins, speed, slot
// visibility and rotation, elements riding on slots, seeking, and script
// callbacks on animation ends, loops and keyed events.
//
// Slot 0 is always the skeleton's element. Before a skeleton has loaded,
// animations, mixes and slot visibility are queued by the skeleton and take
// effect after loading, so those commands succeed early.
#include "Script/Commands/HoElementRoutines.h"
#include "Script/Commands/HoFlowRoutines.h"
#include "Script/HoScriptBlock.h"
#include "Script/HoScriptClosure.h"
#include "Script/HoScriptCommandHandlers.h"
#include "Script/HoScriptContext.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/Spine/SpineAnimation.h"

#include <string>

namespace {

constexpr const char* kElementWrong = "Something is wrong with the element";
constexpr const char* kNoName = "There is no name";
constexpr const char* kNotSpine = "Not spine element.";

// A non-empty text of a slot, or null.
const char* nameParameter(HoScriptContext* context, HoScriptCommand* command, int slot)
{
    EValue* value = context->read(command->parameter(slot));
    const char* text = value != nullptr ? value->getText() : nullptr;
    return text != nullptr && text[0] != '\0' ? text : nullptr;
}

// Whether a slot holds exactly the number x.
bool isNumber(HoScriptContext* context, HoScriptCommand* command, int slot, float x)
{
    EValue* value = context->read(command->parameter(slot));
    return value != nullptr && value->isNumber() && value->number == x;
}

bool isMissing(HoScriptContext* context, HoScriptCommand* command, int slot)
{
    EValue* value = context->read(command->parameter(slot));
    return value == nullptr || value->isNone();
}

HoScriptFunction* functionParameter(HoScriptContext* context, HoScriptCommand* command, int slot)
{
    EValue* value = context->read(command->parameter(slot));
    return value != nullptr ? value->getFunction() : nullptr;
}

// The skeleton of slot 0's element (marked referenced), or null.
SpineAnimation* spineOf(ESceneElement* element) { return element != nullptr ? element->spine : nullptr; }

// The skeleton of the command's element; when there is none, complaint is
// reported and the result is null.
SpineAnimation* targetSpine(HoScriptContext* context, HoScriptCommand* command, const char* complaint)
{
    SpineAnimation* spine = spineOf(targetElement(context, command));
    if (spine == nullptr)
        context->reportError(complaint);
    return spine;
}

// The skeleton of the command's element and the element of its second
// parameter, to ride on a slot (marked referenced), each reported when
// missing; false when either is.
bool spineAndRider(HoScriptContext* context, HoScriptCommand* command, SpineAnimation*& spine, ESceneElement*& rider)
{
    spine = targetSpine(context, command, kNotSpine);
    if (spine == nullptr)
        return false;
    rider = elementParameter(context, command, 1);
    if (rider == nullptr) {
        context->reportError("There is no element to attach");
        return false;
    }
    rider->referenced = true;
    return true;
}

void reportWithName(HoScriptContext* context, const char* message, const char* name)
{
    const std::string text = std::string(message) + name;
    context->reportError(text.c_str());
}

// The text form of a skeleton's files for a name: "data/spine/<n>/<n>.<ext>"
// cut at 259 characters.
std::string spinePath(const char* name, const char* extension)
{
    std::string path = std::string("data/spine/") + name + "/" + name + extension;
    if (path.size() > 259)
        path.resize(259);
    return path;
}

} // namespace

void cmdSPAnimate(HoScriptContext* context, HoScriptCommand* command)
{
    SpineAnimation* spine = targetSpine(context, command, kElementWrong);
    if (spine == nullptr)
        return;
    EValue* result = context->write(command->parameter(4));
    const char* name = nameParameter(context, command, 1);
    float outcome = -1;
    if (name == nullptr) {
        context->reportError(kNoName);
    } else {
        // Loops only for exactly 1 (or when left out).
        const bool loop = isMissing(context, command, 2) || isNumber(context, command, 2, 1.0f);
        const float mix = numberParameter(context, command, 3, -1.0f);
        if (spine->setAnimation(name, loop, mix)) {
            outcome = 1;
        } else {
            outcome = 0;
            reportWithName(context, "Cannot find animation: ", name);
        }
    }
    if (result != nullptr)
        result->setNumber(outcome);
}

namespace {

// The skeleton of the command's element and the name in its second
// parameter, each reported when missing; false when either is.
bool spineAndName(HoScriptContext* context, HoScriptCommand* command, SpineAnimation*& spine, const char*& name)
{
    spine = targetSpine(context, command, kElementWrong);
    if (spine == nullptr)
        return false;
    name = nameParameter(context, command, 1);
    if (name == nullptr) {
        context->reportError(kNoName);
        return false;
    }
    return true;
}

} // namespace

void cmdSPSetMix(HoScriptContext* context, HoScriptCommand* command)
{
    SpineAnimation* spine = targetSpine(context, command, kElementWrong);
    if (spine == nullptr)
        return;
    const char* from = nameParameter(context, command, 1);
    const char* to = nameParameter(context, command, 2);
    if (from == nullptr || to == nullptr) {
        context->reportError(kNoName);
        return;
    }
    spine->setMixByName(from, to, numberParameter(context, command, 3, 0.0f));
}

void cmdSPMixAll(HoScriptContext* context, HoScriptCommand* command)
{
    SpineAnimation* spine = targetSpine(context, command, "First parameter must be a spine animation");
    if (spine == nullptr)
        return;
    spine->mixAll(numberParameter(context, command, 1, 1.0f));
}

void cmdSPSetSkin(HoScriptContext* context, HoScriptCommand* command)
{
    SpineAnimation* spine = nullptr;
    const char* name = nullptr;
    if (spineAndName(context, command, spine, name) && !spine->setSkin(name))
        reportWithName(context, "Cannot find skin: ", name);
}

void cmdSPShowSlot(HoScriptContext* context, HoScriptCommand* command)
{
    SpineAnimation* spine = nullptr;
    const char* name = nullptr;
    if (spineAndName(context, command, spine, name) && !spine->showSlot(name, isNumber(context, command, 2, 0.0f)))
        reportWithName(context, "Cannot find slot: ", name);
}

void cmdSPShowParentSlot(HoScriptContext* context, HoScriptCommand* command)
{
    SpineAnimation* spine = nullptr;
    const char* name = nullptr;
    if (spineAndName(context, command, spine, name))
        spine->showParentSlot(name, isNumber(context, command, 2, 0.0f));
}

void cmdSPRotateSlot(HoScriptContext* context, HoScriptCommand* command)
{
    SpineAnimation* spine = nullptr;
    const char* name = nullptr;
    if (spineAndName(context, command, spine, name) && !spine->rotateSlot(name, numberParameter(context, command, 2, 1.0f)))
        reportWithName(context, "Cannot find slot: ", name);
}

void cmdSPAfterAnimate(HoScriptContext* context, HoScriptCommand* command)
{
    ESceneElement* element = targetElement(context, command);
    SpineAnimation* spine = spineOf(element);
    if (spine == nullptr || !element->spineLoaded)
        return;
    HoScriptClosure* closure = command->makeClosure(context, 1, false);
    if (closure == nullptr)
        return;
    if (!spine->afterAnimation(closure)) {
        context->reportError("After is not ready");
        HoScriptContext::finishClosure(closure);
    }
}

void cmdSPAfterLoop(HoScriptContext* context, HoScriptCommand* command)
{
    SpineAnimation* spine = spineOf(targetElement(context, command));
    if (spine == nullptr || !spine->loops())
        return;
    if (!spine->afterLoop(functionParameter(context, command, 1)))
        context->reportError("After is not ready");
}

void cmdSPAfterEvent(HoScriptContext* context, HoScriptCommand* command)
{
    SpineAnimation* spine = spineOf(elementParameter(context, command, 0));
    const char* name = nameParameter(context, command, 1);
    if (spine == nullptr || name == nullptr)
        return;
    if (!spine->afterEvent(name, functionParameter(context, command, 2)))
        context->reportError("Spine element not ready for after event");
}

void cmdSPCopyAnimation(HoScriptContext* context, HoScriptCommand* command)
{
    ESceneElement* source = elementParameter(context, command, 0);
    ESceneElement* target = elementParameter(context, command, 1);
    if (target != nullptr)
        target->referenced = true;
    if (source == nullptr || target == nullptr || source->spine == nullptr)
        return;
    auto* copy = new SpineAnimation(source->spine->getAtlasPath(), source->spine->getJsonPath(), source->name);
    target->setSpine(copy);
    // Only a skeleton that loaded counts as loaded.
    target->spineLoaded = copy->load();
    copy->baseScale = source->sx.numberOr(1.0f);
    target->dropRenderable();
}

void cmdSPSeek(HoScriptContext* context, HoScriptCommand* command)
{
    SpineAnimation* spine = targetSpine(context, command, kNotSpine);
    if (spine == nullptr)
        return;
    EValue* time = context->read(command->parameter(1));
    if (spine->loaded && time != nullptr && time->isNumber() && time->number >= 0.0f)
        spine->seek(time->number);
}

void cmdSPAttachElement(HoScriptContext* context, HoScriptCommand* command)
{
    SpineAnimation* spine = nullptr;
    ESceneElement* rider = nullptr;
    if (!spineAndRider(context, command, spine, rider))
        return;
    const char* slot = nameParameter(context, command, 2);
    if (slot == nullptr) {
        context->reportError("There is no slot defined");
        return;
    }
    spine->attachElement(rider, slot);
}

void cmdSPDettachElement(HoScriptContext* context, HoScriptCommand* command)
{
    SpineAnimation* spine = nullptr;
    ESceneElement* rider = nullptr;
    if (!spineAndRider(context, command, spine, rider))
        return;
    spine->detachElement(rider);
}

void cmdSPSetSpeed(HoScriptContext* context, HoScriptCommand* command)
{
    if (SpineAnimation* spine = spineOf(targetElement(context, command)))
        spine->setSpeed(numberParameter(context, command, 1, 1.0f));
}

void cmdSPLoad(HoScriptContext* context, HoScriptCommand* command)
{
    ESceneElement* element = targetElement(context, command);
    EValue* block = context->read(command->parameter(2));
    const char* name = nameParameter(context, command, 1);
    if (element == nullptr || name == nullptr)
        return;
    const char* owner = context->scene != nullptr ? context->scene->name : nullptr;
    auto* spine = new SpineAnimation(spinePath(name, ".atlas"), spinePath(name, ".json"), owner);
    element->setSpine(spine);
    // A skeleton that cannot load stays with the element, not loaded.
    if (!spine->load())
        return;
    element->spineLoaded = true;
    element->loadResources();
    HoScriptBlock* run = block != nullptr ? block->getBlock() : nullptr;
    if (run != nullptr && run->count > 0)
        command->runBlockParameter(context, 2, false);
}

void cmdSPUnload(HoScriptContext* context, HoScriptCommand* command)
{
    ESceneElement* element = targetElement(context, command);
    if (element == nullptr || !element->spineLoaded)
        return;
    element->unloadResources();
    element->spineLoaded = false;
    // From inside the skeleton's own callback it goes once its update ends.
    element->setSpine(nullptr);
}
