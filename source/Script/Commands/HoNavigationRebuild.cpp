// `goto_clean`'s rebuild of scenes from their files.
//
// A rebuilt scene starts over as if it had never been played: its elements,
// groups, tracks, camera and script are made again from its files. Nothing
// the old ones were is freed here: they are swept out of every holder (the
// pointer's slots and the hand among them) and wait in the content's limbo
// until the end of the frame (the command running the rebuild may be one of
// the old script's).
#include "Script/Commands/HoNavigationRoutines.h"

#include "Gameplay/HoContent.h"
#include "Gameplay/HoSceneHo.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneCamera.h"
#include "Script/HoScriptContext.h"

namespace {

// A hidden-object scene's search starts over: its items point at elements
// that are about to leave the scene.
void resetHiddenObjectSearch(HoScene* scene)
{
    auto* ho = dynamic_cast<HoSceneHo*>(scene);
    if (ho == nullptr)
        return;
    ho->deleteItems();
    ho->resetSilhouettes();
    ho->started = false;
    ho->finished = false;
    ho->totalIterations = 0;
    ho->currentIteration = 0;
    ho->objectCount = 0;
    ho->nextIterationTick = 0;
    ho->extraIterations = 0;
    ho->extraItemsPending = true;
    ho->extraItemsTotal.setNumber(0.0f);
    ho->currentIterationValue.setNumber(0.0f);
}

// Everything the layout, setup and scripts made goes out of the scene's
// lists; the records go to the limbo, swept out of every holder (what other
// scenes' compiled words keep of them comes back by name after the rebuild).
void emptyScene(HoScene* scene)
{
    // The hand and the pointer's slots let go of the old elements in the
    // sweep of retireLoadedState, below; nothing reads them meanwhile (a
    // held object's item goes with the search first).
    resetHiddenObjectSearch(scene);
    scene->dropGameState();
    // The old elements never tick again (their pending callbacks go), and
    // with the old script and camera they wait in the limbo.
    scene->retireLoadedState(false);
    scene->elements().clear();
    scene->groups.clear();
    scene->drawList.clear();
    scene->tracks.clear();
    scene->profileReferences.clear();
    scene->mainGroupValue.setNone();
    scene->layoutLoaded = false;
    scene->applyAllPending = true;
}

} // namespace

void rebuildScenesFromFiles(const std::vector<HoScene*>& scenes)
{
    if (scenes.empty())
        return;
    HoContent* content = scenes.front()->content;
    HoScene* active = content != nullptr ? content->activeScene() : nullptr;
    HoScene* main = content != nullptr ? content->mainScene() : nullptr;

    if (content != nullptr)
        content->keepProfilesOverRebuild(scenes);
    // Resources go back while the elements that hold them are still listed.
    std::vector<HoScene*> heldResources;
    for (HoScene* scene : scenes) {
        if (scene->resourcesHeld) {
            heldResources.push_back(scene);
            scene->unloadResources();
        }
    }
    for (HoScene* scene : scenes)
        emptyScene(scene);

    for (HoScene* scene : scenes) {
        scene->script = new HoScriptContext(scene->content, scene);
        // Setup parses the element tasks into the block before the scene's
        // own scripts are read.
        scene->script->topBlock = scene->script->newBlock(false);
        scene->startGameStateOver();
    }
    for (HoScene* scene : scenes)
        scene->loadLayout();
    for (HoScene* scene : scenes)
        scene->afterLayout();
    for (HoScene* scene : scenes)
        scene->setup();
    for (HoScene* scene : scenes)
        scene->script->loadSceneScripts();
    if (content != nullptr)
        content->bindScriptGlobalsAgain(scenes);
    for (HoScene* scene : scenes)
        scene->script->compile();
    for (HoScene* scene : scenes) {
        if (HoScriptVariable* singleplay = scene->script->getVariable("#singleplay");
            singleplay != nullptr && singleplay->value != nullptr)
            singleplay->value->setNumber(1.0f);
        scene->script->runInitialization();
    }

    HoScene::restoreContentScenes(content, active, main);
    if (content != nullptr)
        content->bindInitializedStateAgain(scenes);
    for (HoScene* scene : scenes)
        scene->script->relinkFunctionReferences();
    // What the content's start-up laid out over the old scenes is laid out
    // again after the new inits (while the content starts, its start-up is
    // still to come).
    if (content != nullptr && content->started()) {
        for (HoScene* scene : scenes)
            scene->onContentStartup();
    }
    for (HoScene* scene : heldResources) {
        // A parent's resources take its child overlays along.
        if (!scene->resourcesHeld)
            scene->loadResources();
    }
}
