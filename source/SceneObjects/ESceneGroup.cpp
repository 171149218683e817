#include "SceneObjects/ESceneGroup.h"

#include "Core/HoKept.h"
#include "Core/HoNameTable.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoScene.h"

#include <cstring>

void ESceneGroup::init(HoScene* owner, const char* groupName)
{
    scene = owner;
    name = groupName != nullptr ? internName(groupName) : nullptr;
    selfValue.setGroup(this);
    changed = false;
}

ESceneGroup::Role ESceneGroup::role() const
{
    if (name == nullptr)
        return Role::kNone;
    if (std::strncmp(name, "crop_", 5) == 0)
        return Role::kCrop;
    if (std::strncmp(name, "mask_", 5) == 0)
        return Role::kMask;
    return Role::kNone;
}

void ESceneGroup::applyMasks()
{
    Role drawingRole = role();
    if (scene == nullptr || drawingRole == Role::kNone)
        return;
    ESceneElement* shape = scene->findElement(name);
    if (shape == nullptr)
        return;
    if (drawingRole == Role::kCrop) {
        for (ESceneElement* member : members)
            member->cropElement = shape;
        return;
    }
    // A mask without a picture would hide its members entirely.
    if (shape->renderable == nullptr)
        return;
    shape->isMaskElement = true;
    for (ESceneElement* member : members)
        member->maskElement = shape;
}

void ESceneGroup::addMember(ESceneElement* element)
{
    if (keptrefs::retired(element) && keptrefs::refusedRetired("group member", element))
        return;
    if (element == nullptr || members.contains(element))
        return;
    changed = true;
    members.add(element);
    keepMember(element);
    for (ESceneElement* member : members)
        giveShape(member);
}

void ESceneGroup::removeMember(ESceneElement* element)
{
    if (element == nullptr)
        return;
    changed = true;
    if (members.removeSwapLast(element) != nullptr) {
        forgetKeptMember(element);
        takeBackShape(element);
    }
}

void ESceneGroup::appendMember(ESceneElement* element)
{
    if (keptrefs::retired(element) && keptrefs::refusedRetired("group member", element))
        return;
    if (element == nullptr)
        return;
    members.add(element);
    // The scene's pool goes with the group; anything else may go first.
    if (scene == nullptr || !scene->ownsElement(element))
        keepMember(element);
}

void ESceneGroup::keepMember(ESceneElement* element)
{
    // Only after a member left: a restore of many kept members stays linear.
    if (keptMembersLeft_) {
        std::erase_if(keptMembers_, [](const std::unique_ptr<KeptMember>& member) { return member->element() == nullptr; });
        keptMembersLeft_ = false;
    }
    keptMembers_.push_back(std::make_unique<KeptMember>(this, element));
}

void ESceneGroup::clearMembers()
{
    members.clear();
    keptMembers_.clear();
}

ESceneGroup::KeptMember::KeptMember(ESceneGroup* group, ESceneElement* element) : group_(group), element_(element)
{
    element_.dropCalls<&KeptMember::left>(this);
}

// The record stays, empty, until the group next forgets one: the sweep
// that runs this is walking it.
void ESceneGroup::KeptMember::left()
{
    // Every listing of it: a save may list a member twice.
    while (group_->members.removeSwapLast(element_) != nullptr) {
    }
    group_->changed = true;
    group_->keptMembersLeft_ = true;
}

void ESceneGroup::forgetKeptMember(const ESceneElement* element)
{
    bool forgotten = false;
    std::erase_if(keptMembers_, [element, &forgotten](const std::unique_ptr<KeptMember>& member) {
        if (member->element() == nullptr)
            return true;
        if (forgotten || member->element() != element)
            return false;
        forgotten = true;
        return true;
    });
}

ESceneElement* ESceneGroup::namedShape() const
{
    return role() != Role::kNone && scene != nullptr ? scene->findElement(name) : nullptr;
}

ESceneElement* ESceneGroup::drawingShape() const
{
    ESceneElement* shape = namedShape();
    if (shape != nullptr && role() == Role::kMask && shape->renderable == nullptr)
        return nullptr;
    return shape;
}

void ESceneGroup::giveShape(ESceneElement* member) const
{
    ESceneElement* shape = drawingShape();
    if (shape == nullptr)
        return;
    if (role() == Role::kCrop)
        member->cropElement = shape;
    else
        member->maskElement = shape;
}

void ESceneGroup::takeBackShape(ESceneElement* member) const
{
    // Only what this group gave: the member may hold another group's crop or
    // mask. A mask that lost its picture since still takes back what it gave.
    ESceneElement* shape = namedShape();
    if (shape == nullptr)
        return;
    if (member->maskElement == shape)
        member->maskElement = nullptr;
    // A crop group's crop, or the crop a skeleton took from the mask.
    if (member->cropElement == shape)
        member->cropElement = nullptr;
}

bool ESceneGroup::isOutside(const ESceneElement* element) const
{
    if (members.count == 0 || element == nullptr)
        return true;
    // Bounded walk: parents set by scripts may form a loop.
    const ESceneElement* top = element;
    for (int hops = 0; top->parent != nullptr && top->parent != element && hops < 4096; ++hops)
        top = top->parent;
    return !members.contains(const_cast<ESceneElement*>(top));
}
