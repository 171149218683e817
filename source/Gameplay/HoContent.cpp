#include "Gameplay/HoContent.h"

#include "Core/HoNameTable.h"
#include "Core/HoScreenMetrics.h"
#include "Game/Strova.h"
#include "Saves/HoXmlArchive.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneParts.h"
#include "Script/HoScriptContext.h"

#include <utility>

#include <mutex>
#include <utility>

namespace {
std::mutex g_factoryLock;
HoContent::Factory g_factory;
} // namespace

void HoContent::setFactory(Factory factory)
{
    std::lock_guard lock(g_factoryLock);
    g_factory = std::move(factory);
}

std::unique_ptr<HoContent> HoContent::create(Strova* engine, const char* folder, const char* name)
{
    Factory factory;
    {
        std::lock_guard lock(g_factoryLock);
        factory = g_factory;
    }
    if (factory)
        return factory(engine, folder, name);
    return std::make_unique<HoContent>(engine, folder, name);
}

HoContent::HoContent(Strova* engine, const char* folder, const char* name)
    : engine_(engine), folder_(folder), name_(name)
{
}

HoContent::~HoContent()
{
    // A scene's release may look at the fade-target scene and at the scenes
    // still registered, so those links go first and each scene leaves the
    // registry before it is deleted. Children come after their parents in the
    // registry, so they go first.
    for (HoScene* scene : scenes_)
        scene->fadeTargetScene = nullptr;
    while (scenes_.count > 0) {
        HoScene* scene = scenes_.items[scenes_.count - 1];
        scenes_.items[--scenes_.count] = nullptr;
        delete scene;
    }
}

void HoContent::startup() { started_ = true; }

HoScene* HoContent::findScene(const char* name) const { return scenes_.find(lookupName(name)); }

void HoContent::registerScene(HoScene* scene)
{
    if (scene != nullptr && !scenes_.contains(scene))
        scenes_.add(scene);
}

void HoContent::setMainScene(HoScene* scene)
{
    mainScene_ = scene;
    HoScriptContext* global = globalScene_ != nullptr ? globalScene_->script : nullptr;
    if (global == nullptr)
        return;
    HoScene* root = scene != nullptr && scene->parentScene != nullptr ? scene->parentScene : scene;
    if (HoScriptVariable* value = global->getVariable("##main_scene"); value != nullptr && value->value != nullptr)
        value->value->setScene(scene);
    if (HoScriptVariable* value = global->getVariable("##root_scene"); value != nullptr && value->value != nullptr)
        value->value->setScene(root);
}

void HoContent::setXmlArchive(std::unique_ptr<HoXmlArchive> archive) { xmlArchive_ = std::move(archive); }

void HoContent::openScene(HoScene*, ESceneElement*, bool) {}
void HoContent::closeScene(HoScene*, int) {}

void HoPointerSlots::clearForUpdate()
{
    pointedElement = nullptr;
    lookPointed = lookClicked = nullptr;
    pickPointed = pickClicked = nullptr;
    useTargetPointed = useTargetClicked = nullptr;
    gotoPointed = gotoClicked = nullptr;
    slidePointed = slideClicked = nullptr;
    handTargetPointed = dropTarget = nullptr;
    droppedItem = nullptr;
    clickedElement = nullptr;
    clickHandled = false;
    movePointed = dragElement = nullptr;
    drag = DragRecord{};
    pressConsumed = false;
}

bool isPointOnScreen(float x, float y)
{
    const HoScreenMetrics& screen = screenMetrics();
    return x >= screen.offsetX && x < screen.offsetX + screen.width && y >= screen.offsetY &&
           y < screen.offsetY + screen.height;
}

bool HoContent::dropHeldElementOfScene(HoScene* scene)
{
    ESceneElement* held = heldElement_;
    if (held == nullptr)
        return false;
    ESceneElement* target = held->hoInfo != nullptr ? held->hoInfo->targetElement : nullptr;
    if (held->scene == scene || (target != nullptr && target->scene == scene)) {
        held->releaseFromHand();
        heldElement_ = nullptr;
    }
    return true;
}
