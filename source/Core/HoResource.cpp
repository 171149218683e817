#include "Core/HoResource.h"

#include "Core/HoNameTable.h"
#include "Kit/Base/KResource.h"

std::recursive_mutex& HoResource::fileCheckLock()
{
    static std::recursive_mutex lock;
    return lock;
}

void HoResource::init(const char* name, int kind)
{
    name_ = internName(name ? name : "");
    path_ = name_;
    refCount_ = 0;
    kind_ = kind;
    fileTime_ = 0;
    loaded_ = false;
}

int HoResource::loadIfChanged(HoResourceManager* cache)
{
    int mode = getLoadMode();
    if (mode == 0)
        return mode;
    std::lock_guard guard(fileCheckLock());
    if (mode == 1) {
        KResourceFileInfo info = KResource::getFileInfo(path());
        int64_t time = info.exists ? info.modificationTime : 0;
        // A missing file is never loaded; one that went away is loaded
        // once more, which drops what its kind keeps of it.
        if (info.exists ? loaded_ && time == fileTime_ : !loaded_)
            return mode;
        fileTime_ = time;
        loaded_ = info.exists;
    }
    load(cache);
    return mode;
}
