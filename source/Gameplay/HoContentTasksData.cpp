// The content's tasks data document and the preload list of its scenes.
#include "Gameplay/HoContent.h"

#include "Core/HoNameTable.h"
#include "Saves/HoSafeFile.h"
#include "Saves/HoTasksDataDocument.h"
#include "SceneObjects/HoScene.h"

#include <string>

// Created on first use and kept by the content, so later calls return the same document.
HoTasksDataDocument& HoContent::tasksData()
{
    if (!tasksData_)
        tasksData_ = std::make_unique<HoTasksDataDocument>(this);
    return *tasksData_;
}

void HoContent::collectPreloadResources(EArray<const char*>& names)
{
    for (HoScene* scene : scenes_) {
        if (scene != nullptr)
            scene->collectPreloadResources(names);
    }
    if (!xmlSaves_)
        return;
    std::string path = std::string("data/") + (folder_ != nullptr ? folder_ : "") + "/tasks_data.xml";
    if (!HoSafeFile::fileExists(path))
        return;
    // The list holds bare pointers and path is destroyed on return, so the interned copy is the
    // one to add.
    const char* name = internName(path.c_str());
    if (!names.contains(name))
        names.add(name);
}
