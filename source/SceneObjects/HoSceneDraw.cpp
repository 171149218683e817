// Drawing a scene: its camera's view, its elements and particle instances in
// depth order, the crop stencil switched off after them, the free-standing
// particles, and the view reset.
#include "SceneObjects/HoSceneDraw.h"

#include "Core/HoTextureBatch.h"
#include "Game/HoGame.h"
#include "Gameplay/HoContent.h"
#include "Kit/KWindow.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneCamera.h"

#include <algorithm>
#include <cmath>

namespace {

KWindow* g_installedWindow = nullptr;

// A view the window can show: a camera that has not computed one yet (zoom
// 0) or a broken one shows the scene unmoved rather than nothing at all.
bool usableView(float x, float y, float rotation, float zoom)
{
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(rotation) && std::isfinite(zoom) && zoom != 0.0f;
}

} // namespace

HoSceneDrawHooks& sceneDrawHooks()
{
    static HoSceneDrawHooks hooks;
    return hooks;
}

KWindow* sceneDrawWindow()
{
    if (g_installedWindow != nullptr)
        return g_installedWindow;
    HoGame* game = HoGame::instance();
    return game != nullptr ? game->window() : nullptr;
}

void setSceneWorldView(float x, float y, float rotation, float zoom)
{
    HoTextureBatch::flush();
    if (g_installedWindow != nullptr) {
        g_installedWindow->setWorldView(x, y, rotation, zoom, false);
        return;
    }
    if (HoGame* game = HoGame::instance())
        game->setWorldView(x, y, rotation, zoom);
}

HoSceneWindowScope::HoSceneWindowScope(KWindow* window) : previous_(g_installedWindow)
{
    g_installedWindow = window;
}

HoSceneWindowScope::~HoSceneWindowScope() { g_installedWindow = previous_; }

int32_t elementDrawDepth(const ESceneElement* element)
{
    const float z = element->z.numberOr(0.0f);
    if (std::isnan(z))
        return 0;
    // Truncating a depth beyond the int range would be undefined.
    constexpr float kLimit = 2147483520.0f;  // the largest float below 2^31
    return static_cast<int32_t>(std::clamp(z, -kLimit, kLimit));
}

void collectDrawList(HoScene* scene, ESceneGroup* group, std::vector<HoSceneDrawRecord>& records)
{
    records.clear();
    if (group == nullptr)
        group = &scene->mainGroup;
    const int memberCount = group->memberList().count;
    // The main group draws its effects' copies too, as if listed after its
    // members: under the elements of their depth.
    const EArray<ESceneElement*>* copies = group == &scene->mainGroup ? &scene->effectCopies : nullptr;
    const int copyCount = copies != nullptr ? copies->count : 0;
    records.reserve(size_t(memberCount) + size_t(copyCount) + 8);
    for (int i = copyCount - 1; i >= 0; --i) {
        if (ESceneElement* copy = copies->items[i])
            records.push_back({HoSceneDrawRecord::kElement, copy, elementDrawDepth(copy), memberCount + i});
    }
    for (int position = memberCount - 1; position >= 0; --position) {
        ESceneElement* element = group->memberList()[position];
        if (element == nullptr)
            continue;
        records.push_back({HoSceneDrawRecord::kElement, element, elementDrawDepth(element), position});
    }
    if (sceneDrawHooks().collectSceneParticles != nullptr)
        sceneDrawHooks().collectSceneParticles(scene, records);
    // Equal depths keep the collected order, so that the element picking
    // takes as nearer is also drawn over the other.
    std::stable_sort(records.begin(), records.end(),
                     [](const HoSceneDrawRecord& a, const HoSceneDrawRecord& b) { return a.depth > b.depth; });
}

void HoScene::draw(float alpha, ESceneGroup* group, bool withCamera)
{
    drawAlpha = alpha;
    if (group == nullptr)
        group = &mainGroup;
    if (camera != nullptr && camera->usesElementLogic())
        camera->update();

    const bool viewSet = withCamera && camera != nullptr &&
                         usableView(camera->viewX, camera->viewY, camera->viewAngle, camera->viewZoom);
    if (viewSet)
        setSceneWorldView(camera->viewX, -camera->viewY, camera->viewAngle, camera->viewZoom);

    HoTextureBatch::flush();
    if (KWindow* window = sceneDrawWindow())
        window->setClipRect(false, 0, 0, 0, 0);

    const bool runTimeLoading =
        isRunTimeLoading() && (content == nullptr || content->findScene("pointers") != this);

    currentCropElement = nullptr;
    HoMaskRenderer::instance().setMask(nullptr);
    std::vector<HoSceneDrawRecord> records;
    collectDrawList(this, group, records);
    for (const HoSceneDrawRecord& record : records) {
        if (record.kind == HoSceneDrawRecord::kElement) {
            // Every element may show the item-target glow, not only a
            // group's first member.
            static_cast<ESceneElement*>(record.object)->draw(drawAlpha, runTimeLoading, false);
        } else if (sceneDrawHooks().renderParticles != nullptr) {
            sceneDrawHooks().renderParticles(static_cast<HoParticleSystemInstance*>(record.object), drawAlpha);
        }
    }

    HoTextureBatch::flush();
    if (stencilUsed) {
        HoMaskRenderer::endStencil();
        stencilUsed = false;
    }
    currentCropElement = nullptr;

    if (sceneDrawHooks().renderSceneParticles != nullptr)
        sceneDrawHooks().renderSceneParticles(this);

    if (viewSet)
        setSceneWorldView(0.0f, 0.0f, 0.0f, 1.0f);
}
