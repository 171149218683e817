// The game state of the current profile: saving it (forced at a scene
// switch and by the `save_profile` native, or as an autosave once the
// content is idle), its two bodies (binary and XML), and loading it back.
//
// Binary saves keep a backup: each save is written to the temporary file,
// synced, the save becomes the backup and the temporary file the save
// (HoSafeFile::writeRotating), so a crash or a failed write never loses the
// previous state. A save that cannot be read is never deleted: it is moved
// aside and a copy of the backup takes its place.
#include "Gameplay/HoContent.h"

#include "Core/HoNameTable.h"
#include "Gameplay/EContentType.h"
#include "Game/HoGame.h"
#include "Game/Strova.h"
#include "Gameplay/HoContentScripts.h"
#include "Gameplay/HoInventoryItem.h"
#include "Gameplay/HoPickingAnimation.h"
#include "Kit/Base/KSystem.h"
#include "Saves/HoSafeFile.h"
#include "Saves/HoSaveFileNames.h"
#include "Saves/HoSaveStream.h"
#include "Saves/HoSaveWriter.h"
#include "Saves/HoTasksDataDocument.h"
#include "Saves/HoXmlArchive.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoScene.h"
#include "Script/HoScriptClosure.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptSignal.h"
#include "Script/HoScriptTask.h"
#include "Script/HoScriptVariable.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

using contentscripts::isNumberOne;
using contentscripts::sceneValue;

namespace {

bool serializeTag(HoSaveStream& stream, char& tag) { return stream.serializeBytes(&tag, 1); }

bool writeTag(HoSaveStream& stream, char tag) { return serializeTag(stream, tag); }

// The first record of a stack whose overlay is a zoom zone still open; it is
// reopened after a load. None while a transition is under way.
EMiniSceneInfo* reopenedRecord(EArray<EMiniSceneInfo*>& stack, const HoScene* transitionTarget)
{
    if (transitionTarget != nullptr)
        return nullptr;
    for (EMiniSceneInfo* record : stack) {
        if (record != nullptr && record->scene != nullptr && record->scene->isZoomZone &&
            record->state != EMiniSceneInfo::kStateClosing)
            return record;
    }
    return nullptr;
}

void setGameNumber(HoContent& content, const char* name, float number)
{
    HoScene* game = content.gameScene();
    if (game == nullptr || game->script == nullptr)
        return;
    HoScriptVariable* variable = game->script->getVariable(name);
    if (variable != nullptr && variable->value != nullptr)
        variable->value->setNumber(number);
}

// The scene's script or its tasks still have work the save would cut short.
bool sceneIsBusy(HoScene* scene)
{
    if (scene == nullptr)
        return false;
    if (scene->hasPendingElementCallbacks())
        return true;
    HoScriptContext* script = scene->script;
    if (script == nullptr)
        return false;
    if (script->isBusy())
        return true;
    for (HoScriptTask* task : script->tasks) {
        if (task != nullptr && task->state == HoScriptTask::kStateCompleted)
            return true;
    }
    return false;
}

bool isGameplay(const HoScene* scene) { return scene != nullptr && scene->isGameplay; }

} // namespace

// --- Names and tests -------------------------------------------------------------

std::string HoContent::profileSavePath(const char* contentName, const char* suffix) const
{
    HoGame* game = engine_ != nullptr ? engine_->game() : nullptr;
    int number = currentProfileNumber();
    if (game == nullptr || number == 0)
        return {};
    const EValue* slotName = profiles_[number].name;
    const char* profileName = slotName != nullptr ? slotName->getText() : nullptr;
    return HoSaveFileNames::profileSavePath(game->statePath(), collectorsEdition(), profileName, contentName, suffix);
}

bool HoContent::isSavedScene(const HoScene* scene) const
{
    if (scene == nullptr)
        return false;
    if (scene == hudScene_ || scene == globalScene_ || scene->isGameplay || scene->isPlus)
        return true;
    return scene->isSystem && isNumberOne(sceneValue(scene, "#serialize"));
}

bool HoContent::isIdleForSave()
{
    if (isBusy_ || isBusyBeyondTransition_ || hasCompletedTasks_ || transitionState_ != kTransitionIdle)
        return false;
    for (EArray<EMiniSceneInfo*>* stack : {static_cast<EArray<EMiniSceneInfo*>*>(&bottomStack_),
                                           static_cast<EArray<EMiniSceneInfo*>*>(&topStack_)}) {
        for (EMiniSceneInfo* record : *stack) {
            if (record != nullptr && record->state != EMiniSceneInfo::kStateOpen)
                return false;
        }
    }
    for (const auto& animation : pickingAnimations_) {
        if (animation != nullptr && animation->phase != 0 && !animation->landed)
            return false;
    }
    if (!isGameplay(mainScene_) || sceneIsBusy(mainScene_))
        return false;
    for (EArray<EMiniSceneInfo*>* stack : {static_cast<EArray<EMiniSceneInfo*>*>(&bottomStack_),
                                           static_cast<EArray<EMiniSceneInfo*>*>(&topStack_)}) {
        for (EMiniSceneInfo* record : *stack) {
            if (record != nullptr && sceneIsBusy(record->scene))
                return false;
        }
    }
    if (activeScene_ != nullptr && !activeScene_->isGameplay)
        return false;
    const EValue* disabled = globals_.saveDisabledValue;
    return !(disabled != nullptr && disabled->isNumber() && contentscripts::roundedInt(disabled->number) != 0);
}

// --- Saving ---------------------------------------------------------------------------

namespace {

// Whose game a content holds, for the log.
std::string stateOwner(int stateProfile)
{
    if (stateProfile == HoContent::kDeletedProfile)
        return "a deleted profile";
    if (stateProfile == 0)
        return "no profile";
    return "profile " + std::to_string(stateProfile);
}

} // namespace

void HoContent::reportSaveFailure(const std::string& folder)
{
    if (engine_ != nullptr)
        engine_->reportSaveFailure(this, folder);
}

void HoContent::tellSaveFailure(const std::string& folder)
{
    KSystem::log("Saves: the game cannot be saved in %s; the player is told by the content \"%s\"", folder.c_str(),
                 name_ != nullptr ? name_ : "");
    if (globalScene_ != nullptr && globalScene_->script != nullptr) {
        if (HoScriptVariable* variable = globalScene_->script->getVariable("##save_folder");
            variable != nullptr && variable->value != nullptr) {
            variable->value->setText(internName(folder.c_str()));
            variable->saved = false;
        }
    }
    for (HoScene* scene : {globalScene_, activeScene_ == globalScene_ ? nullptr : activeScene_}) {
        if (scene == nullptr || scene->script == nullptr)
            continue;
        if (HoScriptSignal* signal = scene->script->getSignal("save_failed"))
            signal->fireNext = true;
    }
}

void HoContent::reportSaveWriterFailure()
{
    if (saveWriter_ == nullptr)
        return;
    if (std::string folder = saveWriter_->takeFailedFolder(); !folder.empty())
        reportSaveFailure(folder);
}

bool HoContent::saveProfile(bool force)
{
    if (currentProfileNumber() == 0)
        return false;
    HoScene* tested = isGameplay(activeScene_) ? activeScene_ : mainScene_;
    if (isNumberOne(sceneValue(tested, "#singleplay")) || contentKind() == EContentType::kMain)
        return false;
    // A hook this save runs (the release, the drag's end, a timer it
    // settles) may ask for a save: the one under way saves what it leads to.
    if (savingProfile_)
        return false;
    savingProfile_ = true;
    struct EndSaving {
        bool& saving;
        ~EndSaving() { saving = false; }
    } endSaving {savingProfile_};

    // The hand is empty before the release's hooks run, so a hook that
    // saves finds nothing to release again.
    if (ESceneElement* held = heldElement_) {
        heldElement_ = nullptr;
        held->releaseFromHand();
    }
    // A drag under way ends in the scripts' terms before the state is taken:
    // the release that would end it belongs to a game that is not saved. It
    // is over before its hooks run, so a hook that saves does not end it again.
    if (ESceneElement* dragged = endDrag())
        dragged->runEndMoveHooks();
    // What is pending now, with what the release's and the drag's hooks
    // just armed, is settled below, once; what the settling makes in turn
    // waits for its time.
    const std::uint64_t pendingUpTo = HoScriptClosure::madeSoFar();
    if (!xmlSaves_) {
        // Timed closures and callbacks run now, so the state saved is the
        // one they lead to. Each pass runs only what was pending when the
        // save began, so the passes end.
        const bool withOverlays = tested == nullptr || !tested->isCutscene;
        for (int pass = 0; pass < 100; ++pass) {
            int ran = tested != nullptr ? tested->flushPendingCompletions(pendingUpTo) : 0;
            if (withOverlays) {
                    // A closure may open or close an overlay: each record is read
                // from its stack as it stands at its turn.
                for (EMiniSceneStack* stack : {&bottomStack_, &topStack_}) {
                    for (int i = 0; i < stack->count; ++i) {
                        HoScene* overlay = stack->items[i] != nullptr ? stack->items[i]->scene : nullptr;
                        ran += overlay != nullptr ? overlay->flushPendingCompletions(pendingUpTo) : 0;
                    }
                }
            }
            for (HoScene* system : {hudScene_, overHudScene_})
                ran += system != nullptr ? system->flushPendingCompletions(pendingUpTo) : 0;
            if (ran == 0)
                break;
        }
    }
    // A landing's hook may start another flight (counted again each time).
    for (size_t i = 0; i < pickingAnimations_.size(); ++i) {
        if (pickingAnimations_[i] != nullptr && pickingAnimations_[i]->phase == 1)
            finishPickingAnimation(pickingAnimations_[i].get());
    }
    if (!force && !isIdleForSave())
        return false;
    // A game loaded for one profile is never written over another's save: a
    // player who picks another profile in the menu of a running game plays
    // on in the game that was loaded, and that profile's save stays its own.
    if (const int selected = currentProfileNumber(); stateProfile_ != 0 && stateProfile_ != selected) {
        KSystem::log("Saves: the game of %s is not saved as profile %d's", stateOwner(stateProfile_).c_str(), selected);
        saveProfilesList();
        return false;
    }

    if (keepsDamagedSave_) {
        KSystem::log("Saves: the game of '%s' is not saved: the profile's damaged save could not be moved aside and "
                     "is kept as it is",
                     name_ != nullptr ? name_ : "");
        saveProfilesList();
        return false;
    }

    setGameNumber(*this, "##paused", 0.0f);
    if (xmlSaves_) {
        std::string folder = profileSavePath(name_, "");
        if (folder.empty())
            return false;
        if (!xmlArchive_) {
            setXmlArchive(std::make_unique<HoXmlArchive>(this));
            xmlArchive_->load(folder.c_str(), true);
        }
        // The tasks data belongs to the save: a damaged copy kept in place
        // stops the whole save, and when the archive refused its files the
        // tasks data is not written without them.
        const std::string tasksPath = HoSaveFileNames::fileInSaveFolder(folder, "tasks_data.sav");
        bool written = false;
        bool cut = false;  // arrays past the slot budget were saved empty
        if (HoXmlArchive::isKeptDamaged(tasksPath)) {
            KSystem::log("Saves: nothing is saved in %s: %s is damaged and kept as it is", folder.c_str(),
                         tasksPath.c_str());
        } else {
            xmlArchive_->beginSave(folder.c_str());
            serializeStateXml(*xmlArchive_);
            cut = xmlArchive_->cutBySlotBudget();
            written = xmlArchive_->writeAll() && tasksData().queueSave(tasksPath);
        }
        stateProfile_ = currentProfileNumber();
        // Files handed to the save writer are told by the tick if they fail.
        if (!written || cut)
            reportSaveFailure(folder);
        saveProfilesList();
        return written;
    }

    std::string path = profileSavePath(name_, ".sav");
    if (path.empty())
        return false;
    HoSaveStream stream(this);
    stream.beginWrite();
    if (!serializeStateBinary(stream) || stream.failed) {
        // Reported as not saved, and the save set left alone; the profiles
        // list, which holds the profile variables, is still written.
        KSystem::log("Saves: the game state of '%s' could not be put together; %s is left as it was",
                     name_ != nullptr ? name_ : "", path.c_str());
        saveProfilesList();
        return false;
    }
    KSystem::makeFolders(HoSafeFile::folderOf(path));
    const bool written = HoSafeFile::writeRotating(path, profileSavePath(name_, ".bak"),
                                                   profileSavePath(name_, ".temp"), stream.bytes().data(),
                                                   stream.bytes().size());
    if (written)
        stateProfile_ = currentProfileNumber();
    // A save whose arrays were cut still goes on (it is the best there is),
    // but the player hears that it is not whole.
    if (!written || stream.cutBySlotBudget())
        reportSaveFailure(HoSafeFile::folderOf(path));
    saveProfilesList();
    return written;
}

bool HoContent::isGeneratedContent() const
{
    if (engine_ == nullptr)
        return false;
    EArray<const char*, 0> sceneNames;
    return engine_->generatedContentScenes(name_, sceneNames);
}

bool HoContent::holdsAnotherProfilesGame() const
{
    if (contentKind() == EContentType::kMain || isGeneratedContent())
        return false;
    const int selected = currentProfileNumber();
    return selected != 0 && stateProfile_ != selected;
}

bool HoContent::saveBeforeQuit()
{
    if (mainScene_ == nullptr || !mainScene_->isGameplay || activeScene_ == nullptr)
        return false;
    bool saved = false;
    if (const int selected = currentProfileNumber(); isGeneratedContent()) {
        // A generated content keeps no game state; its profiles list is kept.
    } else if (selected != stateProfile_) {
        // The player picked another profile since this game was loaded or
        // saved; its save is that profile's own and stays as it is.
        if (selected != 0)
            KSystem::log("Saves: the game of %s is not saved at the quit: profile %d is selected",
                         stateOwner(stateProfile_).c_str(), selected);
    } else {
        saved = saveProfile(true);
    }
    saveProfilesList();
    return saved;
}

bool HoContent::serializeStateBinary(HoSaveStream& stream)
{
    if (stream.writing) {
        HoScene* main = mainScene_;
        int32_t total = hudMessage_.total;
        int32_t timer = hudMessage_.elapsed;
        bool active = hudMessage_.active;
        HoSound* music = currentMusic_;
        float volume = musicLevel_;
        if (!stream.serializeSceneRef(main) || !stream.serializeFlag(active) || !stream.serializeInt(total) ||
            !stream.serializeInt(timer) || !stream.serializeSoundRef(music) || !stream.serializeFloat(volume))
            return false;
        for (HoInventoryItem* item : items_) {
            if (item == nullptr || !item->totalCountValue.isNumber() || item->totalCountValue.number <= 0.0f)
                continue;
            const char* itemName = item->name;
            if (!writeTag(stream, 'I') || !stream.serializeText(itemName) || !item->serializeBinary(stream))
                return false;
        }
        for (HoInventoryItem* item : barItems_) {
            const char* itemName = item != nullptr ? item->name : nullptr;
            if (itemName != nullptr && (!writeTag(stream, 'K') || !stream.serializeText(itemName)))
                return false;
        }
        for (EArray<EMiniSceneInfo*>* stack : {static_cast<EArray<EMiniSceneInfo*>*>(&bottomStack_),
                                               static_cast<EArray<EMiniSceneInfo*>*>(&topStack_)}) {
            if (EMiniSceneInfo* record = reopenedRecord(*stack, transitionTarget_)) {
                const char* sceneName = record->scene->name;
                const char* portal = record->opener != nullptr && record->opener->name != nullptr ? record->opener->name
                                                                                                  : "";
                if (!writeTag(stream, 'M') || !stream.serializeText(sceneName) || !stream.serializeText(portal))
                    return false;
            }
        }
        for (HoScene* scene : scenes_) {
            // A lazy scene that is not loaded has no state in memory to save.
            if (!isSavedScene(scene) || (scene->lazy && !scene->loaded))
                continue;
            if (!scene->serializeBinary(stream))
                return false;
        }
        return true;
    }

    HoScene* main = nullptr;
    if (stream.version >= 10 && !stream.serializeSceneRef(main))
        return false;
    if (stream.version >= 10)
        transitionTarget_ = main;
    if (stream.version >= 12) {
        bool active = false;
        int32_t total = 0;
        int32_t timer = 0;
        if (!stream.serializeFlag(active) || !stream.serializeInt(total) || !stream.serializeInt(timer))
            return false;
        hudMessage_.active = active;
        hudMessage_.total = total;
        hudMessage_.elapsed = timer;
    }
    if (stream.version >= 10) {
        HoSound* music = nullptr;
        float volume = musicLevel_;
        if (!stream.serializeSoundRef(music) || !stream.serializeFloat(volume))
            return false;
        musicLevel_ = volume;
        if (music != currentMusic_ && !(main != nullptr && main->isCutscene))
            playMusic(musicLevel_, music, false, 0.5f, 0.5f, false);
    }
    while (!stream.atEnd()) {
        char tag = 0;
        if (!serializeTag(stream, tag))
            return false;
        const char* recordName = nullptr;
        switch (tag) {
        case 'I': {
            if (!stream.serializeText(recordName))
                return false;
            HoInventoryItem* item = findInventoryItem(recordName);
            if (item != nullptr) {
                if (!item->serializeBinary(stream))
                    return false;
            } else {
                // An item the game no longer has: its state is read and dropped.
                HoInventoryItem gone(recordName != nullptr ? recordName : "", this);
                if (!gone.serializeBinary(stream))
                    return false;
            }
            break;
        }
        case 'K':
            if (!stream.serializeText(recordName))
                return false;
            if (HoInventoryItem* item = findInventoryItem(recordName))
                addToInventoryBar(item);
            break;
        case 'M': {
            const char* portal = nullptr;
            if (!stream.serializeText(recordName) || !stream.serializeText(portal))
                return false;
            HoScene* zone = findScene(recordName);
            ESceneElement* opener = transitionTarget_ != nullptr && portal != nullptr && portal[0] != '\0'
                                        ? transitionTarget_->findElement(portal)
                                        : nullptr;
            setReopenZoomZone(zone, opener);
            break;
        }
        case 'S': {
            if (!stream.serializeText(recordName))
                return false;
            HoScene* scene = findScene(recordName);
            if (scene == nullptr) {
                KSystem::log("Saves: the save holds the scene '%s', which the game does not have",
                             recordName != nullptr ? recordName : "(none)");
                return false;
            }
            if (!scene->serializeBinary(stream))
                return false;
            break;
        }
        default:
            KSystem::log("Unknown serialization type");
            return false;
        }
    }
    setGameNumber(*this, "##hud_deserialized", 1.0f);
    return true;
}

bool HoContent::serializeStateXml(HoXmlArchive& archive)
{
    if (archive.saving) {
        pugi::xml_node root = archive.cursor.append_child("CONTENT");
        root.append_attribute("name") = name_ != nullptr ? name_ : "";
        archive.cursor = root;
        HoScene* main = mainScene_;
        archive.serializeSceneRef("MainScene", main);
        archive.serializeBool("_ShowingMessageActive", hudMessage_.active);
        archive.serializeInt("_ShowingMessageTotalTime", hudMessage_.total);
        archive.serializeInt("_ShowingMessageTimer", hudMessage_.elapsed);
        HoSound* music = currentMusic_;
        archive.serializeSound("Music", music);
        archive.serializeFloat("_TargetMusicVolume", musicLevel_);

        pugi::xml_node list = root.append_child("INVENTORY_ITEMS");
        for (HoInventoryItem* item : items_) {
            if (item == nullptr || !item->maxCountValue.isNumber() || item->maxCountValue.number <= 0.0f)
                continue;
            pugi::xml_node node = list.append_child("item");
            node.append_attribute("type") = "inventoryItem";
            node.append_attribute("name") = item->name != nullptr ? item->name : "";
            archive.cursor = node;
            item->serializeXml(archive);
        }
        list = root.append_child("PICKED_INVENTORY_ITEM");
        archive.cursor = list;
        for (HoInventoryItem* item : barItems_) {
            const char* itemName = item != nullptr ? item->name : nullptr;
            if (itemName != nullptr)
                archive.serializeString("value", itemName);
        }
        const char* stackNames[2][2] = {{"MINI_SCENE_BOTTOM", "MiniSceneBottomInfo"},
                                        {"MINI_SCENE_TOP", "MiniSceneTopInfo"}};
        EArray<EMiniSceneInfo*>* stacks[2] = {&bottomStack_, &topStack_};
        for (int which = 0; which < 2; ++which) {
            list = root.append_child(stackNames[which][0]);
            EMiniSceneInfo* reopened = reopenedRecord(*stacks[which], transitionTarget_);
            if (reopened == nullptr)
                continue;
            for (EMiniSceneInfo* record : *stacks[which]) {
                pugi::xml_node node = list.append_child(stackNames[which][1]);
                if (record != reopened)
                    continue;
                node.append_attribute("MiniSceneName") = record->scene->name;
                node.append_attribute("MiniScenePortal") =
                    record->opener != nullptr && record->opener->name != nullptr ? record->opener->name : "";
                break;
            }
        }
        list = root.append_child("lOADED_SCENES");
        for (HoScene* scene : scenes_) {
            if (scene != nullptr && scene->lazy && scene->loaded)
                list.append_child("LoadedScene").append_attribute("SceneName") = scene->name;
        }
        root.append_child("SCENES");

        // Only scenes changed since they were last saved get a new document,
        // which replaces any document of the scene read from the disk.
        for (HoScene* scene : scenes_) {
            if (!isSavedScene(scene) || !scene->changedForSaving || (scene->lazy && !scene->loaded) ||
                scene->name == nullptr)
                continue;
            std::unique_ptr<pugi::xml_document>& document = archive.sceneDocuments[scene->name];
            if (!document)
                document = std::make_unique<pugi::xml_document>();
            document->reset();
            archive.cursor = *document;
            archive.serializeScene(scene);
            scene->changedForSaving = false;
            autosaveScenes_.remove(scene);
            if (scene->isGameplay)
                tasksData().writeSceneTasks(scene);
        }
        archive.cursor = archive.globalDocument;
        return true;
    }

    while (beingSaved_.load()) {
        KSystem::log("Tryed loading while saving: '%s'", name_ != nullptr ? name_ : "");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pugi::xml_node previous = archive.cursor;
    pugi::xml_node root = archive.globalDocument.child("CONTENT");
    if (root) {
        archive.cursor = root;
        HoScene* main = nullptr;
        archive.serializeSceneRef("MainScene", main);
        transitionTarget_ = main;
        archive.serializeBool("_ShowingMessageActive", hudMessage_.active);
        archive.serializeInt("_ShowingMessageTotalTime", hudMessage_.total);
        archive.serializeInt("_ShowingMessageTimer", hudMessage_.elapsed);
        HoSound* music = currentMusic_;
        archive.serializeSound("Music", music);
        archive.serializeFloat("_TargetMusicVolume", musicLevel_);
        if (music != currentMusic_ && !(main != nullptr && main->isCutscene))
            playMusic(musicLevel_, music, false, 0.5f, 0.5f, false);

        for (pugi::xml_node node : root.child("INVENTORY_ITEMS").children()) {
            HoInventoryItem* item = findInventoryItem(lookupName(node.attribute("name").value()));
            if (item == nullptr)
                continue;
            archive.cursor = node;
            item->serializeXml(archive);
        }
        for (pugi::xml_node node : root.child("PICKED_INVENTORY_ITEM").children()) {
            if (HoInventoryItem* item = findInventoryItem(lookupName(node.attribute("value").value())))
                addToInventoryBar(item);
        }
        for (const char* stackName : {"MINI_SCENE_BOTTOM", "MINI_SCENE_TOP"}) {
            for (pugi::xml_node node : root.child(stackName).children()) {
                HoScene* zone = findScene(lookupName(node.attribute("MiniSceneName").value()));
                if (zone == nullptr)
                    continue;
                pugi::xml_attribute portalName = node.attribute("MiniScenePortal");
                ESceneElement* portal = transitionTarget_ != nullptr && portalName
                                            ? transitionTarget_->findElement(lookupName(portalName.value()))
                                            : nullptr;
                openScene(zone, portal, false);
            }
        }
        for (pugi::xml_node node : root.child("lOADED_SCENES").children()) {
            if (HoScene* scene = findScene(lookupName(node.attribute("SceneName").value())))
                scene->savedStateMark = true;
        }
    }
    for (HoScene* scene : scenes_) {
        // Lazy scenes read their documents when they load.
        if (scene == nullptr || scene->lazy || scene->name == nullptr)
            continue;
        scene->waitWhileBeingSaved();
        pugi::xml_document* document = archive.loadSceneDocument(scene->name);
        if (document != nullptr && document->first_child()) {
            archive.cursor = document->first_child();
            archive.serializeScene(scene);
        }
        archive.sceneDocuments.erase(scene->name);
    }
    setGameNumber(*this, "##hud_deserialized", 1.0f);
    archive.cursor = previous;
    return true;
}

// --- Loading ---------------------------------------------------------------------------

bool HoContent::loadStateFile(const char* path)
{
    if (path == nullptr || path[0] == '\0')
        return false;
    // The quick save is a file of the game's data, which a load never changes.
    const bool inDataFolder = path[0] != '/';
    std::string fullPath = inDataFolder ? KSystem::makeDataPath(path) : path;
    bool loaded = true;
    loadPutDamageAside_ = false;
    if (xmlSaves_) {
        if (xmlArchive_)
            xmlArchive_->takeDamageFound();  // what earlier reads found is not this load's
        if (!xmlArchive_) {
            setXmlArchive(std::make_unique<HoXmlArchive>(this));
            xmlArchive_->load(fullPath.c_str(), false);
        } else if (xmlArchive_->directory != fullPath) {
            // Another folder (the quick save) is read by an archive of its
            // own: the content's archive keeps saving the profile.
            HoXmlArchive other(this);
            other.load(fullPath.c_str(), false);
            serializeStateXml(other);
            fullPath.clear();
        }
        if (!fullPath.empty()) {
            xmlArchive_->saving = false;
            xmlArchive_->resolving = true;
            serializeStateXml(*xmlArchive_);
            loadPutDamageAside_ = xmlArchive_->takeDamageFound();
        }
    } else {
        std::string backup = fullPath;
        if (backup.size() > 4 && backup.compare(backup.size() - 4, 4, ".sav") == 0)
            backup.replace(backup.size() - 4, 4, ".bak");
        else
            backup += ".bak";
        if (!inDataFolder && !HoSafeFile::fileExists(fullPath) && HoSafeFile::fileExists(backup)) {
            KSystem::log("Saves: %s is missing; its backup is loaded", fullPath.c_str());
            HoSafeFile::copyFile(backup, fullPath);
        }
        HoSaveStream stream(this);
        if (!stream.openForRead(fullPath.c_str())) {
            if (!stream.fileOpened && !HoSafeFile::fileExists(fullPath))
                return true;  // no save yet: a fresh start
            loaded = false;
        } else if (stream.version < kOldestReadableVersion) {
            KSystem::log("Saves: %s is of version %d, older than this game reads", fullPath.c_str(),
                         static_cast<int>(stream.version));
            loaded = false;
        } else {
            loaded = serializeStateBinary(stream);
        }
        stream.close();
        if (!loaded) {
            KSystem::log("Saves: the game state %s could not be read", fullPath.c_str());
            if (!inDataFolder) {
                // A backup that is the very file that just failed fails too.
                const bool backupFailsToo = HoSafeFile::sameContents(fullPath, backup);
                // A save that cannot be moved aside stays where it is: no
                // copy of the backup may take its place.
                if (HoSafeFile::moveAside(fullPath).empty())
                    return false;
                if (backupFailsToo)
                    HoSafeFile::moveAside(backup);
                else if (HoSafeFile::fileExists(backup))
                    HoSafeFile::copyFile(backup, fullPath);
            }
            return false;
        }
    }
    reloadProfilesList();
    HoGame* game = engine_ != nullptr ? engine_->game() : nullptr;
    setGameNumber(*this, "##hd_support", game != nullptr && game->supportsLargeTextures() ? 1.0f : 0.0f);
    setGameNumber(*this, "##widescreen", game != nullptr && game->isWideScreen() ? 1.0f : 0.0f);
    return true;
}

// --- Autosave --------------------------------------------------------------------------

void HoContent::requestAutosave()
{
    if (!lazyLoad_)
        return;
    for (HoScene* scene : scenes_) {
        if (scene == nullptr || !scene->changedForSaving)
            continue;
        autosaveScenes_.addUnique(scene);
    }
    autosaveRequested_ = true;
}

void HoContent::tickAutosave()
{
    // One idle tick counts once for each listed scene still changed; the
    // count never passes the list, so a list that shrank cannot stop it.
    for (int index = 0; index < autosaveScenes_.count && autosaveRequested_; ++index) {
        HoScene* scene = autosaveScenes_[index];
        if (scene == nullptr || !scene->changedForSaving || !isIdleForSave())
            continue;
        ++autosaveCounter_;
        if (autosaveCounter_ >= autosaveScenes_.count) {
            autosaveCounter_ = 0;
            autosaveRequested_ = false;
            saveProfile(false);
            saveProfilesList();
        }
    }
}
