#include "SceneObjects/ESceneGroup.h"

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

void ESceneGroup::applyMasks()
{
    if (scene == nullptr || name == nullptr)
        return;
    bool crop = std::strncmp(name, "crop_", 5) == 0;
    bool mask = std::strncmp(name, "mask_", 5) == 0;
    if (!crop && !mask)
        return;
    ESceneElement* shape = scene->findElement(name);
    if (shape == nullptr)
        return;
    if (crop) {
        for (ESceneElement* member : members)
            member->cropElement = shape;
        return;
    }
    if (shape->renderable == nullptr)
        return;
    shape->isMaskElement = true;
    for (ESceneElement* member : members)
        member->maskElement = shape;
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
