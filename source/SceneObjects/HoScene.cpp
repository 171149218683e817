// HoScene: construction and destruction, the pools, look-ups, settings,
// clones, setup and the tick. The layout and draw list are in
// HoSceneLayout.cpp, the scene-file reader in HoSceneFile.cpp, loading,
// resources and the entering and leaving steps in HoSceneLifecycle.cpp.
#include "SceneObjects/HoScene.h"

#include "Core/HoBuiltinNames.h"
#include "Core/HoConfiguration.h"
#include "Core/HoKept.h"
#include "Core/HoLiveObjects.h"
#include "Core/HoMath.h"
#include "Core/HoNameTable.h"
#include "Gameplay/HoSceneIho.h"
#include "Gameplay/HoContent.h"
#include "Gameplay/HoReferenceHolders.h"
#include "Gameplay/HoRetired.h"
#include "Kit/Base/KSystem.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/ESceneElementProperty.h"
#include "SceneObjects/EVector2.h"
#include "SceneObjects/HoDrawableImage.h"
#include "SceneObjects/HoParticle.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoSceneCamera.h"
#include "SceneObjects/HoSceneParts.h"
#include "Script/ETaskInfo.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptContextSeam.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

struct HoScene::Pools {
    EProducer<int32_t> integers;  // track key times
    EProducer<float> floats;      // track key values
    EProducer<EVector2> points;   // hot-spot points
    EProducer<ESceneElement> elements;
    EProducer<HoSceneImage> sceneImages;
    EProducer<HoAnimatedImage> animatedImages;
    EProducer<HoDrawableImage> drawableImages;
    EProducer<ESceneElementProperty> tracks;
    EProducer<HoSceneElementHoInfo> hoInfos;
    EProducer<ESceneElementHotspot> hotspots;
    EProducer<ESceneGroup> groups;
    EProducer<EValue> values;
    EProducer<HoCustomImage> customImages;
};

HoScene::HoScene(HoContent* owningContent) : content(owningContent), pools(std::make_unique<Pools>())
{
    liveobjects::made(this, sizeof(HoScene), typeid(HoScene).name());
    mainGroup.init(this, "*");
    // The content's lazy-loading setting is copied in by the content when it
    // registers the scene.
    lazy = false;
    applyAllPending = true;
    script = new HoScriptContext(content, this);
}

HoScene::~HoScene()
{
    keptrefs::released(this, sizeof(*this));
    liveobjects::freed(this);
    referenceLinks.deleteAll();
    closures.clear();
    releaseResources();
    forgetCachedSettings();
    dropLoadedState();
    tasks.deleteAll();
    profileReferences.clear();
    drawList.clear();
    tracks.clear();
    groups.clear();
    elements().clear();
}

void HoScene::dropLoadedState()
{
    // Pending element closures point into the script context's tasks, so
    // they go while the context is still there.
    // Effects own closures too, and ghosts and shines own copies drawn
    // with the elements.
    deleteElementEffects(false);
    for (ESceneElement* element : elements())
        element->dropPendingClosures();
    for (ESceneElement* clone : clones)
        clone->dropPendingClosures();
    takeOutOfLists(std::vector<ESceneElement*>(clones.begin(), clones.end()));
    // The emitters, then the clones, go each in one walk over the kept
    // references, not in one walk an object.
    recycleOwnedEmitters();
    {
        keptrefs::InSweptFree swept;
        for (ESceneElement* clone : clones)
            swept.add(clone, sizeof(ESceneElement));
        swept.sweepAndStart();
        clones.deleteAll();
    }
    if (script != nullptr) {
        script->flushTimedClosures();
        delete script;
        script = nullptr;
    }
    delete camera;
    camera = nullptr;
    pools.reset();
}

void HoScene::takeOutOfLists(std::vector<ESceneElement*> gone)
{
    // One pass over each list, not a search of the list for each of them.
    std::sort(gone.begin(), gone.end());
    auto keepOthers = [&gone](auto& list) {
        int kept = 0;
        for (int i = 0; i < list.count; ++i) {
            if (!std::binary_search(gone.begin(), gone.end(), list.items[i]))
                list.items[kept++] = list.items[i];
        }
        for (int i = kept; i < list.count; ++i)
            list.items[i] = nullptr;
        list.count = kept;
    };
    keepOthers(elements());
    keepOthers(drawList);
}

void HoScene::recycleOwnedEmitters()
{
    std::vector<HoParticleSystemInstance*> emitters;
    forEachOwnedElement([&emitters](ESceneElement& element) { element.takeParticleEmitters(emitters); });
    if (!emitters.empty())
        (content != nullptr ? content->particlePools() : HoParticlePools::shared()).recycleInstances(emitters);
}

namespace {

template <typename F>
void forEachScenePool(const HoScene::Pools& pools, F&& f)
{
    f(pools.integers);
    f(pools.floats);
    f(pools.points);
    f(pools.elements);
    f(pools.sceneImages);
    f(pools.animatedImages);
    f(pools.drawableImages);
    f(pools.tracks);
    f(pools.hoInfos);
    f(pools.hotspots);
    f(pools.groups);
    f(pools.values);
    f(pools.customImages);
}

} // namespace

void HoScene::retireLoadedState(bool unloading)
{
    if (content == nullptr) {
        dropLoadedState();
        return;
    }
    HoScriptContext* oldScript = script;
    // An unload runs what the script still had timed first, while the scene
    // and its elements are still whole and the script's own (commands that
    // look a scene's script up find it): what those runs start (effects,
    // callbacks, events, clones) then goes with the rest below. A rebuild
    // drops them.
    if (oldScript != nullptr && unloading)
        oldScript->flushTimedClosures();
    // Every element of the scene it lists goes (the copies its effects made
    // leave with the effects, below): holders such as the pointer's slots
    // let go of them in the sweep.
    HoGoing going;
    for (ESceneElement* element : elements()) {
        if (element != nullptr && element->scene == this)
            going.addObject(element);
    }
    // Pending element closures point into the script context's tasks, so
    // they go while the context is still there. The effects go now too (a
    // rebuild's as well as an unload's): they give their owners back what
    // they changed while the owners' pictures are there, and their copies
    // leave the scene.
    deleteElementEffects(false);
    // The elements never tick again: their pending callbacks go, and their
    // events leave the scripts whose signals they would fire.
    forEachLoadedElement([](ESceneElement& element) {
        element.dropPendingClosures();
        element.scriptEvents.deleteAll();
    });
    if (oldScript != nullptr)
        content->markScriptRetired(oldScript);
    script = nullptr;
    // The settings read from the old script's variables go with it.
    forgetCachedSettings();
    // Everything goes out of the scene before the sweep, so the sweep walks
    // only what stays; the old elements, script and values are swept out of
    // every holder, then wait in the content's limbo for the end of the
    // frame: a command, effect or board walk of this scene may be on the
    // stack.
    std::unique_ptr<Pools> oldPools = std::move(pools);
    HoSceneCamera* oldCamera = camera;
    camera = nullptr;
    std::vector<ESceneElement*> oldClones(clones.begin(), clones.end());
    takeOutOfLists(oldClones);
    clones.clear();

    going.addScript(oldScript);
    if (oldPools != nullptr)
        forEachScenePool(*oldPools, [&going](const auto& pool) { going.addPool(pool); });
    for (ESceneElement* clone : oldClones)
        going.addObject(clone);
    going.addObject(oldCamera);
    content->sweepReferencesInto(going);

    HoRetiredObjects& limbo = content->retiredObjects();
    // The script goes first: it lets go of its scene's elements as it goes.
    content->handScriptToLimbo(oldScript);
    for (ESceneElement* clone : oldClones)
        limbo.retire(clone);
    limbo.retire(oldCamera);
    if (oldPools != nullptr) {
        forEachScenePool(*oldPools, [](const auto& pool) { pool.markLiveRangesDead(); });
        limbo.retire(std::move(oldPools));
    }
    pools = std::make_unique<Pools>();
}

void HoScene::clear()
{
    profileReferences.clear();
    retireLoadedState(true);
    drawList.clear();
    tracks.clear();
    elements().clear();
    groups.clear();
    forgetCachedSettings();
    pools = std::make_unique<Pools>();
    script = new HoScriptContext(content, this);
}

void HoScene::forgetCachedSettings()
{
    for (EValue** setting :
         {&backgroundMusic, &backgroundMusicRandomSeek, &openTime, &closeTime, &backgroundFade, &nonBlocking,
          &inventoryHoWidth, &backgroundR, &backgroundG, &backgroundB, &backgroundA, &zoomScale, &zoomAlpha, &noHud,
          &noPointer, &noInventory, &layer, &forcedPointer, &pointersDisabled})
        *setting = nullptr;
    punishmentFunction = nullptr;
}

// --- Pools -----------------------------------------------------------------------

EValue* HoScene::newValues(int n) { return pools->values.alloc(n); }
int32_t* HoScene::newIntegers(int n) { return pools->integers.alloc(n); }
float* HoScene::newFloats(int n) { return pools->floats.alloc(n); }
EVector2* HoScene::newPoints(int n) { return pools->points.alloc(n); }
ESceneElementHotspot* HoScene::newHotspots(int n) { return pools->hotspots.alloc(n); }
ESceneElement* HoScene::newElement() { return pools->elements.alloc(1); }
bool HoScene::ownsElement(const ESceneElement* element) const { return pools->elements.owns(element); }
HoSceneImage* HoScene::newSceneImage() { return pools->sceneImages.alloc(1); }
HoAnimatedImage* HoScene::newAnimatedImage() { return pools->animatedImages.alloc(1); }
ESceneElementProperty* HoScene::newTrack() { return pools->tracks.alloc(1); }
ESceneGroup* HoScene::newGroup() { return pools->groups.alloc(1); }
HoCustomImage* HoScene::newCustomImage() { return pools->customImages.alloc(1); }
HoDrawableImage* HoScene::newDrawableImage() { return pools->drawableImages.alloc(1); }
HoSceneElementHoInfo* HoScene::newHoInfo() { return pools->hoInfos.alloc(1); }

// --- Lifetimes -------------------------------------------------------------------

void HoScene::visitLoadedValues(HoReferenceVisitor& visitor)
{
    visitScriptValues(visitor);
    if (pools == nullptr)
        return;
    visitValuePool(visitor, "a scene value", pools->values);
    forEachOwnedElement([&visitor](ESceneElement& element) { element.visitScriptValues(visitor); });
}

void HoScene::visitScriptValues(HoReferenceVisitor& visitor)
{
    for (EValue* value :
         {&nameValue, &localNameValue, &parentSceneValue, &mainGroupValue, &zIndexValue, &pointerXValue, &pointerYValue})
        visitValue(visitor, "a scene's built-in value", *value);
    if (camera != nullptr) {
        for (EValue* value : {&camera->scaleSnapshot, &camera->xSnapshot, &camera->ySnapshot})
            visitValue(visitor, "a scene's camera value", *value);
    }
    visitProperties(visitor, "a scene's variable", variables);
}

void HoScene::forEachLoadedElement(const std::function<void(ESceneElement&)>& f)
{
    if (pools != nullptr) {
        pools->elements.forEachHandedOut([&f](const ESceneElement* first, int count) {
            for (int i = 0; i < count; ++i)
                f(const_cast<ESceneElement&>(first[i]));
        });
    }
    for (ESceneElement* clone : clones) {
        if (clone != nullptr)
            f(*clone);
    }
}

void HoScene::forEachOwnedElement(const std::function<void(ESceneElement&)>& f)
{
    forEachLoadedElement(f);
    forEachBoardPiece(f);
}

// --- Names and look-ups --------------------------------------------------------------

void HoScene::setNames(const char* local, HoScene* parentOfScene)
{
    localName = internName(local != nullptr ? local : "");
    parentScene = parentOfScene;
    if (parentOfScene != nullptr && parentOfScene->name != nullptr)
        name = internName((std::string(parentOfScene->name) + "_" + localName).c_str());
    else
        name = localName;
    localNameValue.setText(localName);
    nameValue.setText(name);
    parentSceneValue.setScene(parentOfScene);
}

EValue* HoScene::getProperty(const char* propertyName)
{
    if (propertyName == nullptr)
        return nullptr;
    if (propertyName == name_name)
        return &nameValue;
    if (propertyName == name_local_name)
        return &localNameValue;
    if (propertyName == name_parent_scene)
        return &parentSceneValue;
    if (propertyName == name_main_group)
        return &mainGroupValue;
    if (propertyName == name_z_index)
        return &zIndexValue;
    if (camera == nullptr)
        return nullptr;
    if (propertyName == name_scale) {
        camera->scaleSnapshot.setNumber(camera->zoom);
        return &camera->scaleSnapshot;
    }
    if (propertyName == name_x) {
        camera->xSnapshot.setNumber(camera->zoomCentreX);
        return &camera->xSnapshot;
    }
    if (propertyName == name_y) {
        camera->ySnapshot.setNumber(camera->zoomCentreY);
        return &camera->ySnapshot;
    }
    if (propertyName == name_pointer_x || propertyName == name_pointer_y) {
        EVector2 point;
        if (content != nullptr)
            point = {content->pointer().x, content->pointer().y};
        camera->screenToScene(point);
        pointerXValue.setNumber(point.x);
        pointerYValue.setNumber(point.y);
        return propertyName == name_pointer_x ? &pointerXValue : &pointerYValue;
    }
    return nullptr;
}

bool HoScene::isBuiltinProperty(const char* propertyName)
{
    if (propertyName == nullptr)
        return false;
    for (const char* name : {name_name, name_local_name, name_parent_scene, name_main_group, name_z_index, name_scale,
                             name_x, name_y, name_pointer_x, name_pointer_y}) {
        if (name == propertyName)
            return true;
    }
    return false;
}

ESceneElement* HoScene::findElement(const char* elementName)
{
    if (lazy && !loaded)
        load();
    return elements().find(lookupName(elementName));
}

ESceneGroup* HoScene::findGroup(const char* groupName)
{
    if (lazy && !loaded)
        load();
    return groups.find(lookupName(groupName));
}

HoTexture* HoScene::findElementTexture(const char* elementName)
{
    ESceneElement* element = findElement(elementName);
    return element != nullptr && element->renderable != nullptr ? element->renderable->getTexture() : nullptr;
}

ESceneElement* HoScene::findFocusedTextInput()
{
    for (ESceneElement* element : drawList) {
        if (element->textInput != nullptr && element->textInput->focused)
            return element;
    }
    return nullptr;
}

bool HoScene::hasPendingElementCallbacks() const
{
    for (const ESceneElement* element : elements()) {
        if (element->hasPendingCallbacks())
            return true;
    }
    return false;
}

HoInventoryItem* HoScene::findInventoryItem(const char* itemName)
{
    if (parentScene != nullptr)
        return parentScene->findInventoryItem(itemName);
    return content != nullptr ? content->findInventoryItem(itemName) : nullptr;
}

// --- Settings ----------------------------------------------------------------------

EValue* HoScene::sceneVariable(const char* variableName)
{
    HoScriptVariable* variable = script != nullptr ? script->getVariable(variableName) : nullptr;
    return variable != nullptr ? variable->value.get() : nullptr;
}

bool HoScene::isLockedOnOpen()
{
    HoScriptVariable* variable = script != nullptr ? script->findVariable("#lock_on_open") : nullptr;
    return variable != nullptr && variable->value != nullptr && variable->value->isNumber() &&
           variable->value->number == 1.0f;
}

int HoScene::getForcedPointer()
{
    if (forcedPointer == nullptr)
        forcedPointer = sceneVariable("#e_forced_pointer");
    return forcedPointer != nullptr && forcedPointer->isNumber() ? roundToInt(forcedPointer->number) : -1;
}

bool HoScene::isInventoryShown()
{
    return noInventory != nullptr && !(noInventory->isNumber() && noInventory->number != 0.0f);
}

int HoScene::getLayer()
{
    EValue* value = layer;
    if (value == nullptr && script != nullptr) {
        HoScriptVariable* variable = script->findVariable("#layer");
        value = variable != nullptr ? variable->value.get() : nullptr;
    }
    return value != nullptr && value->isNumber() ? roundToInt(value->number) : 0;
}

// --- Elements ------------------------------------------------------------------------

void HoScene::raiseElement(ESceneElement* element)
{
    // Only its own: another scene's element is that scene's to draw and tick.
    // One of the loaded state a rebuild retired is no longer its own either.
    if (element == nullptr || element->scene != this)
        return;
    if (keptrefs::retired(element) && keptrefs::refusedRetired("a drawn element", element))
        return;
    // Each element is raised once per call, so a parent loop cannot recurse
    // without end.
    std::vector<ESceneElement*> raised;
    std::vector<ESceneElement*> pending{element};
    while (!pending.empty()) {
        ESceneElement* next = pending.front();
        pending.erase(pending.begin());
        if (std::find(raised.begin(), raised.end(), next) != raised.end())
            continue;
        raised.push_back(next);
        drawList.remove(next);
        drawList.add(next);
        std::vector<ESceneElement*> children;
        for (ESceneElement* candidate : drawList) {
            if (candidate->parent == next && candidate != next)
                children.push_back(candidate);
        }
        pending.insert(pending.begin(), children.begin(), children.end());
    }
}

ESceneElement* HoScene::cloneElement(ESceneElement* source, const char* cloneName)
{
    if (source == nullptr)
        return nullptr;
    // A copy of a retired element would draw its pictures after the free.
    if (keptrefs::retired(source) && keptrefs::refusedRetired("a cloned element", source))
        return nullptr;
    ESceneElement* copy = ESceneElement::constructCopy(*source);
    if (source->scene != this)
        copy->copyPartsInto(this, *source);
    copy->scene = this;
    copy->sceneValue.setScene(this);
    copy->name = internName(cloneName != nullptr ? cloneName : "");
    copy->nameValue.setText(copy->name);
    copy->resourceName = nullptr;
    copy->noSerialize.setNumber(0.0f);
    copy->referenced = false;
    // Loaded when drawn, it takes a share of its own (at run-time loading).
    copy->loadedByDrawing = false;
    elements().add(copy);
    drawList.add(copy);
    copy->placedInDrawList = true;
    clones.add(copy);
    return copy;
}

// --- Lifecycle -------------------------------------------------------------------------

void HoScene::setup()
{
    forcedPointer = nullptr;
    pointersDisabled = nullptr;
    settingUp = true;
    mainGroupValue.setGroup(&mainGroup);
    if (camera == nullptr) {
        camera = new HoSceneCamera(this);
        camera->bind();
    }
    for (ESceneElement* element : elements())
        element->finishLoading();
    for (ESceneGroup* group : groups)
        group->applyMasks();

    zoomScale = sceneVariable("#zoom_scale");
    zoomAlpha = sceneVariable("#zoom_alpha");
    inventoryHoWidth = sceneVariable("#e_inventory_ho_w");
    struct Setting {
        EValue** slot;
        const char* variableName;
        float value;
        const char* gameKey; // the game setting that overrides the value, if any
        bool createOnly = false; // made now, set by a later entry
    };
    // The overlay backdrop (colour, alpha and how much of it fades in) is the
    // game's choice, made once in data/game.cfg for every scene.
    const Setting settings[] = {
        {&noInventory, "#no_inventory", 0.0f, nullptr},
        {&noPointer, "#no_pointer", 0.0f, nullptr},
        {&noHud, "#no_hud", 0.0f, nullptr},
        {&layer, "#layer", 0.0f, nullptr},
        {&openTime, "#open_time", 0.5f, nullptr},
        {&closeTime, "#close_time", 0.5f, nullptr},
        {&backgroundFade, "#background_fade", 0.0f, nullptr, true},
        {&backgroundR, "#e_background_r", 0.0f, "mini.scenes.background_r"},
        {&backgroundG, "#e_background_g", 0.0f, "mini.scenes.background_g"},
        {&backgroundB, "#e_background_b", 0.0f, "mini.scenes.background_b"},
        {&backgroundA, "#e_background_a", 0.75f, "mini.scenes.background_a"},
        {&backgroundFade, "#background_fade", 1.0f, "scenes.background_fade"},
        {&nonBlocking, "#non_blocking", 0.0f, nullptr},
    };
    for (const Setting& setting : settings) {
        *setting.slot = sceneVariable(setting.variableName);
        if (*setting.slot == nullptr || setting.createOnly)
            continue;
        const HoConfigurationValue* configured =
            setting.gameKey != nullptr ? HoScriptContextSeam::current().gameSetting(content, setting.gameKey) : nullptr;
        (*setting.slot)->setNumber(configured != nullptr ? configured->number(setting.value) : setting.value);
    }
    backgroundMusic = sceneVariable("#background_music");
    backgroundMusicRandomSeek = sceneVariable("#background_music_random_seek");

    // One tick places every element before scripts first look at them.
    tick();
    applyAllAnimations();
    // Names give elements their tasks once they are placed, before the
    // scene's own script is compiled.
    for (ESceneElement* element : elements())
        element->generateTasks();

    settingUp = false;
    punishmentFunction = script != nullptr ? script->getFunction("ho_punishment") : nullptr;
    // A scene inside an interactive hidden-object scene has its item
    // elements bound by that scene.
    if (auto* interactive = dynamic_cast<HoSceneIho*>(parentScene))
        interactive->generateItemTasks(this);
}

void HoScene::render(float alpha) { draw(alpha, nullptr, true); }

void HoScene::collectPreloadResources(EArray<const char*>& names)
{
    for (ESceneElement* element : elements())
        element->collectPreloadResources(names);
}

void HoScene::waitWhileBeingSaved()
{
    while (beingSaved.load(std::memory_order_acquire)) {
        KSystem::log("Tryed loading while saving: %s", name != nullptr ? name : "");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Saving is in HoSceneSaving.cpp, drawing in HoSceneDraw.cpp.
