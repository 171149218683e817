#include "Game/StrovaScripting.h"

#include "Game/StrovaElementText.h"
#include "Gameplay/HoContent.h"
#include "SceneObjects/HoParticlePicture.h"
#include "SceneObjects/HoParticleSystemInstance.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneDraw.h"
#include "SceneObjects/HoSceneEntities.h"
#include "SceneObjects/HoSceneScriptSeam.h"
#include "SceneObjects/SceneTypeResolver.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// A depth truncated toward zero, held inside the int range (0 when not a
// number): a cast of an out-of-range float is undefined.
int32_t particleDrawDepth(float depth)
{
    if (std::isnan(depth))
        return 0;
    constexpr float kLimit = 2147483520.0f;  // the largest float below 2^31
    return static_cast<int32_t>(std::clamp(depth, -kLimit, kLimit));
}

// The content's free-standing emitters that sit in a scene's depth order;
// those of depth -1 draw after the scene's elements instead.
void collectSceneParticles(HoScene* scene, std::vector<HoSceneDrawRecord>& records)
{
    if (scene == nullptr || scene->content == nullptr)
        return;
    for (HoParticleSystemInstance* instance : scene->content->activeParticles()) {
        if (instance == nullptr || instance->scene != scene || instance->depth == -1.0f)
            continue;
        records.push_back({HoSceneDrawRecord::kParticles, instance, particleDrawDepth(instance->depth), 0});
    }
}

void renderParticles(HoParticleSystemInstance* instance, float alpha) { instance->render(alpha, false); }

void renderSceneParticles(HoScene* scene)
{
    if (scene != nullptr && scene->content != nullptr)
        scene->content->renderSceneParticles(scene);
}

} // namespace

void installSceneScripting()
{
    HoSceneDrawHooks& drawHooks = sceneDrawHooks();
    drawHooks.collectSceneParticles = collectSceneParticles;
    drawHooks.renderParticles = renderParticles;
    drawHooks.renderSceneParticles = renderSceneParticles;
    drawHooks.drawText = drawElementText;
    installParticlePictures();

    // Process-wide: scripts of a content built on the switch thread use them too.
    static HoSceneScriptSeam seam;
    static HoSceneEntities entities;
    HoScriptContextSeam::install(&seam);
    EValueEntities::install(&entities);
}

void releaseSceneScripting() { SceneTypeResolver::resetShared(); }
