// SceneFound: one scene of the list of a content generated at run time,
// before the scene exists. A generated content creates only the scene trees
// its scene names belong to, so the whole list is first read into records
// linked like the scenes would be, then the chosen trees are created.
#pragma once

#include <string>

#include "Core/ENamedArray.h"

class HoContent;
class HoScene;

class SceneFound {
public:
    // A record with a parent is appended to the parent's children.
    SceneFound(const char* sceneName, const char* sceneFolder, SceneFound* parentRecord);
    SceneFound(const SceneFound&) = delete;
    SceneFound& operator=(const SceneFound&) = delete;

    // Creates this record's scene below parentScene, then its children's
    // below it; nothing when created already or when the scene cannot be made.
    void createTree(HoContent* content, HoScene* parentScene);
    // The topmost record of this one's parent chain.
    SceneFound* topmost();

    const char* name = nullptr;    // interned
    const char* folder = nullptr;  // interned
    SceneFound* parent = nullptr;
    std::string listedAt;  // the scene list's file and line naming the scene
    bool created = false;
    ENamedArray<SceneFound*> children{10};  // not owned
};
