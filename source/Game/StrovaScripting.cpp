#include "Game/StrovaScripting.h"

#include "SceneObjects/HoSceneEntities.h"
#include "SceneObjects/HoSceneScriptSeam.h"
#include "SceneObjects/SceneTypeResolver.h"

void installSceneScripting()
{
    // Process-wide: scripts of a content built on the switch thread use them too.
    static HoSceneScriptSeam seam;
    static HoSceneEntities entities;
    HoScriptContextSeam::install(&seam);
    EValueEntities::install(&entities);
}

void releaseSceneScripting() { SceneTypeResolver::resetShared(); }
