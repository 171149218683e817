// Element links and hashes.
//
// link_element makes one element the child of another without moving it on
// the screen: its local values are worked out from both world transforms,
// and its depth among the other elements is kept. The parent may belong to
// another scene: when that scene's loaded state goes, the child is unlinked
// as by unlink_element. unlink_element turns a child back into a free
// element where it is drawn, at the same depth.
// hash gives a variable a new, unique, empty function, which scripts use as
// a bag of named properties.
#include "Script/Commands/HoElementRoutines.h"

#include "SceneObjects/HoScene.h"
#include "Script/HoScriptCommandHandlers.h"
#include "Script/HoScriptContext.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Parent chains are followed at most this far (a chain from a scene file may
// already loop).
constexpr int kMaxChain = 4096;

float numberOf(const EValue& value) { return value.isNumber() ? value.number : 0.0f; }

float divided(float a, float b) { return b != 0.0f ? a / b : 0.0f; }

// Brings the world values of element up to date: its ancestors from the
// topmost down, then the element.
void refreshWorld(ESceneElement* element)
{
    std::vector<ESceneElement*> chain;
    for (ESceneElement* step = element; step != nullptr && static_cast<int>(chain.size()) <= kMaxChain;
         step = step->parent != step ? step->parent.get() : nullptr)
        chain.push_back(step);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        (*it)->updateTransform();
}

// Sets the element's z, and the depth it holds when a command pins it
// (which wins over z at the next update).
void setOwnDepth(ESceneElement* element, float depth)
{
    if (element->holdDepth)
        element->heldZ = depth;
    element->z.setNumber(depth);
}

} // namespace

void cmdLinkElement(HoScriptContext* context, HoScriptCommand* command)
{
    ESceneElement* child = elementParameter(context, command, 0);
    ESceneElement* parent = elementParameter(context, command, 1);
    for (ESceneElement* e : {child, parent}) {
        if (e != nullptr)
            e->referenced = true;
    }
    if (child == nullptr || parent == nullptr || child == parent || child->parent == parent)
        return;
    // A loop of parents would place the element relative to itself and no
    // walk up the chain would end.
    if (wouldCloseLoop(child, parent)) {
        std::string message = std::string("link_element: '") + (parent->name != nullptr ? parent->name : "?") +
                              "' cannot be the parent of '" + (child->name != nullptr ? child->name : "?") +
                              "': it is one of its children";
        context->reportError(message.c_str());
        return;
    }
    refreshWorld(parent);
    refreshWorld(child);

    const ESceneElementTransform& p = parent->transform;
    const ESceneElementTransform& c = child->transform;
    const float dx = numberOf(c.absX) - numberOf(p.absX);
    const float dy = numberOf(p.absY) - numberOf(c.absY);
    const float r = std::sqrt(dx * dx + dy * dy);
    const float parentAngle = numberOf(p.absAngle);
    const float a = std::atan2(dy, dx) - parentAngle * 3.1415927f * 0.0055555557f;
    const float psx = numberOf(p.scaleX), psy = numberOf(p.scaleY);
    child->x.setNumber(divided(std::cos(a) * r, psx));
    child->y.setNumber(divided(std::sin(a) * r, psy));
    child->sx.setNumber(divided(numberOf(c.scaleX), psx));
    child->sy.setNumber(divided(numberOf(c.scaleY), psy));
    child->angle.setNumber(numberOf(child->angle) - parentAngle);

    child->parent = parent;
    child->parentName = parent->name;
    if (child->holdPosition) {
        child->heldX = child->x.number;
        child->heldY = child->y.number;
    }
    if (child->holdAngle)
        child->heldAngle = child->angle.number;
    // An inheriting child adds its parent's world depth to its own z and
    // offset_z: its z takes what keeps its world depth, so it stays drawn
    // where it was among the other elements.
    if (child->inherit[kInheritDepth])
        setOwnDepth(child, child->worldDepth - numberOf(child->offsetZ) - parent->worldDepth);
    child->changed = true;
    if (child->scene != nullptr)
        child->scene->raiseElement(child);
}

void cmdUnlinkElement(HoScriptContext* context, HoScriptCommand* command)
{
    ESceneElement* element = elementParameter(context, command, 0);
    if (element == nullptr)
        return;
    element->referenced = true;
    element->detachFromParent();
}

void cmdHash(HoScriptContext* context, HoScriptCommand* command)
{
    // Process-wide: a content being built on the content-switch thread runs
    // its scripts while the current content runs its own.
    static std::atomic<unsigned> counter{0};
    EValue* target = context->write(command->parameter(0));
    if (target == nullptr)
        return;
    char name[32];
    std::snprintf(name, sizeof(name), "__hash__%u", counter.fetch_add(1, std::memory_order_relaxed));
    if (HoScriptFunction* function = context->getFunction(name))
        target->setFunction(function);
}
