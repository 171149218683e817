#include "Gameplay/HoContent.h"
#include "Gameplay/HoRetired.h"
#include "Gameplay/HoPickingAnimation.h"

#include "Core/HoLiveObjects.h"
#include "Core/HoNameTable.h"
#include "Core/HoResourceManager.h"
#include "Core/HoScreenMetrics.h"
#include "Game/Strova.h"
#include "Gameplay/EContentType.h"
#include "Gameplay/HoContentSettings.h"
#include "Gameplay/HoInventoryItem.h"
#include "Saves/HoSaveWriter.h"
#include "Saves/HoTasksDataDocument.h"
#include "Saves/HoXmlArchive.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneParts.h"
#include "Script/HoScriptContext.h"

#include <cmath>
#include <mutex>
#include <string>
#include <utility>

namespace {
std::mutex g_factoryLock;
HoContent::Factory g_factory;

// Closures of one scene's script may belong to tasks of another, so every
// scene lets go of its waiting closures before any scene is deleted.
void deleteScriptClosures(HoScene* scene)
{
    HoScriptContext* script = scene != nullptr ? scene->script : nullptr;
    if (script == nullptr)
        return;
    for (EArray<HoScriptClosure*>* list : {&script->timedClosures, &script->waitClosures}) {
        while (list->count > 0) {
            HoScriptClosure* closure = list->takeAt(list->count - 1);
            HoScriptContext::finishClosure(closure);
        }
    }
}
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
    // Listed only so that a failed lifetime check names it as the holder of
    // a kept reference (the pointer's slots, the openers...).
    liveobjects::made(this, sizeof(HoContent), typeid(HoContent).name());
    // Set and cleared around every call into a script.
    currentTask_.stayLinked();
    currentSpecialBlock_.stayLinked();
    if (name != nullptr)
        contentType_ = std::make_unique<EContentType>(name);
    for (HoProfileSlot& slot : profiles_)
        slot.engine = engine;
    readConstructorSettings();
    if (engine_ != nullptr && folder_ != nullptr) {
        std::string path = std::string("data/") + folder_ + "/unload_helper.cfg";
        unloadHelper_ = engine_->resources().getConfiguration(path.c_str(), true);
    }
}

void HoContent::readConstructorSettings()
{
    lazyLoad_ = contentsettings::switchValue(engine_, "lazy_load", 0) > 0;
    singleScene_ = contentsettings::switchValue(engine_, "single_scene", 0) > 0;
    xmlSaves_ = contentsettings::switchValue(engine_, "serialization.xml", 0) > 0;
    numberOfNeighbors_ = contentsettings::integer(engine_, "number_of_neighbors", 1);
}

HoContent::~HoContent()
{
    // Before anything goes: every holder's references must name what lives.
    checkReferences("the content's teardown");
    xmlArchive_.reset();
    // The writer drains its queue and ends; it is joined below, before any
    // scene whose document it may be writing is deleted.
    if (saveWriter_)
        saveWriter_->requestStop();

    // A system scene keeps its resources to the end, but its videos stop now.
    if (mainScene_ != nullptr && mainScene_->isSystem)
        pauseSceneVideos(mainScene_);
    else if (mainScene_ != nullptr)
        mainScene_->unloadResources();
    stopCurrentMusic();
    stopTransientEffects();
    // Its source element goes with the scenes below, before the pools do.
    if (overclickParticle_ != nullptr)
        returnParticleInstance(overclickParticle_);
    resetPointerAnimations();
    releaseHeldElementImage();
    if (systemResourcesLoaded_)
        freeSystemSceneResources();

    barItems_.clear();
    items_.deleteAllVirtual();

    // Jobs name their owner scenes and the writer sets their being-saved
    // marks, so it must be done before the scenes go.
    if (saveWriter_) {
        saveWriter_->join();
        saveWriter_.reset();
    }

    // What went while the content ran is freed while every scene is still
    // there (a retired script lets go of its scene as it goes).
    if (retiredObjects_)
        retiredObjects_->freeAll([this](const HoGoing& batch) { sweepOnly(batch); });
    limboClosed_ = true;
    for (HoScene* scene : scenes_)
        deleteScriptClosures(scene);
    // A scene's release may look at the fade-target scene and at the scenes
    // still registered, so those links go first and each scene leaves the
    // registry before it is deleted. Children come after their parents in the
    // registry, so they go first.
    for (HoScene* scene : scenes_)
        scene->fadeTargetScene = nullptr;
    // Every scene gives back what it holds while all of them are there: an
    // element may show another scene's picture (a clone, set_image), which
    // its release reads, and that scene may be deleted before its own.
    for (int i = scenes_.count - 1; i >= 0; --i)
        scenes_.items[i]->releaseResources();
    while (scenes_.count > 0) {
        HoScene* scene = scenes_.items[scenes_.count - 1];
        scenes_.items[--scenes_.count] = nullptr;
        delete scene;
    }
    globalScene_ = mainScene_ = activeScene_ = hudScene_ = nullptr;
    contentType_.reset();
    if (unloadHelper_ != nullptr && engine_ != nullptr)
        engine_->resources().release(unloadHelper_);
    unloadHelper_ = nullptr;
    liveobjects::freed(this);
}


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
    hoveredElement = nullptr;
}

bool isPointOnScreen(float x, float y)
{
    const HoScreenMetrics& screen = screenMetrics();
    return x >= screen.offsetX && x < screen.offsetX + screen.width && y >= screen.offsetY &&
           y < screen.offsetY + screen.height;
}

// --- Content object -----------------------------------------------------------

int32_t HoContent::contentKind() const { return contentType_ ? contentType_->kind : EContentType::kOther; }

HoInventoryItem* HoContent::findInventoryItem(const char* itemName) const
{
    const char* interned = itemName != nullptr ? lookupName(itemName) : nullptr;
    return interned != nullptr ? items_.find(interned) : nullptr;
}

HoProfileSlot& HoContent::profileSlot(int number)
{
    if (number < 0 || number >= HoProfileSlot::kSlotCount)
        number = 0;
    return profiles_[number];
}

void HoContent::setRequestedContent(const char* name)
{
    requestedContent_ = name != nullptr ? internName(name) : nullptr;
}

int HoContent::currentProfileNumber() const
{
    HoScriptContext* global = globalScene_ != nullptr ? globalScene_->script : nullptr;
    HoScriptVariable* index = global != nullptr ? global->findVariable(lookupName("##profile_index")) : nullptr;
    return HoProfileSlot::profileNumber(index != nullptr ? index->value.get() : nullptr);
}

void HoContent::queueSaveJob(HoSaveJob* job)
{
    if (saveWriter_)
        saveWriter_->queue(job);
    else
        delete job;
}
