// Content switching of the engine object: the content lists, the switch on
// its own thread, pushing and popping, and the hand-over in the frame.
#include "Game/Strova.h"

#include "Core/ENotificationCenter.h"
#include "Core/HoConfiguration.h"
#include "Core/HoMessages.h"
#include "Core/HoNameTable.h"
#include "Core/HoSound.h"
#include "Gameplay/HoContent.h"
#include "Kit/Base/KSystem.h"
#include "Saves/HoSafeFile.h"
#include "SceneObjects/HoScene.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptSignal.h"

#include <cstdio>
#include <string>
#include <system_error>

namespace {

// Set on the content-switch thread, so a switch asked for from inside a
// content's start-up never waits for itself.
thread_local bool t_onContentSwitchThread = false;
// Set while this thread builds a content: a switch its scripts ask for then
// (a `goto` to another content from an `init` block) would build the next
// one inside it, and one content asking for the other without end would
// nest builds until memory runs out.
thread_local bool t_buildingContent = false;

// Messages are cut to what the engine's message buffers hold.
constexpr size_t kMessageCapacity = 260;

void fireContentLoaded(HoContent* content)
{
    HoScene* active = content ? content->activeScene() : nullptr;
    if (active == nullptr || active->script == nullptr)
        return;
    if (HoScriptSignal* signal = active->script->getSignal("content_loaded"))
        signal->fireNext = true;
}

} // namespace

// --- Content lists -----------------------------------------------------------

const char* Strova::findContentFolder(const char* name) const
{
    // The content list is fixed once loaded; generated contents change under the lock.
    if (const EContentInfo* info = contentList_.find(name))
        return info->folder;
    std::lock_guard lock(contentLock_);
    const EGeneratedContentInfo* generated = generatedContents_.find(name);
    return generated ? generated->folder : nullptr;
}

void Strova::reportMissingContent(const char* name)
{
    char text[kMessageCapacity];
    std::snprintf(text, sizeof text, "ERROR: The requested content \"%s\" does not exist!", name ? name : "");
    reportError(text);
}

bool Strova::hasContent(const char* name)
{
    const char* interned = internName(name);
    if (interned != nullptr && findContentFolder(interned) != nullptr)
        return true;
    reportMissingContent(name);
    return false;
}

void Strova::defineGeneratedContent(const char* name, const char* sourceName, const char* folder,
                                    EArray<const char*, 0>&& sceneNames)
{
    const char* interned = internName(name);
    if (interned == nullptr)
        return;
    std::lock_guard lock(contentLock_);
    EGeneratedContentInfo* record = generatedContents_.find(interned);
    if (record == nullptr) {
        record = new EGeneratedContentInfo;
        record->name = interned;
        generatedContents_.add(record);
    }
    record->sourceName = internName(sourceName);
    record->folder = internName(folder);
    record->sceneNames = std::move(sceneNames);
}

void Strova::removeGeneratedContent(const char* name)
{
    std::lock_guard lock(contentLock_);
    int index = generatedContents_.findIndex(lookupName(name));
    if (index >= 0)
        delete generatedContents_.takeAt(index);
}

bool Strova::generatedContentScenes(const char* name, EArray<const char*, 0>& sceneNames) const
{
    std::lock_guard lock(contentLock_);
    const EGeneratedContentInfo* record = generatedContents_.find(lookupName(name));
    if (record == nullptr)
        return false;
    sceneNames.clear();
    for (const char* scene : record->sceneNames)
        sceneNames.add(scene);
    return true;
}

HoContent* Strova::pendingContent() const
{
    std::lock_guard lock(contentLock_);
    return pending_.get();
}

HoContent* Strova::pushedContent() const
{
    std::lock_guard lock(contentLock_);
    return currentIsPushed_ ? content_.get() : pushed_.get();
}

// --- Starting a switch ---------------------------------------------------------

bool Strova::switchContentAsync(const char* name)
{
    char refusal[kMessageCapacity] = {};
    // A content built on this thread (by a switch, a goto or a profile's
    // load) asks in its start-up: a switch thread would build a second one
    // beside it, and the later of the two would destroy the other.
    if (t_onContentSwitchThread || t_buildingContent) {
        std::snprintf(refusal, sizeof refusal, "The switch to content \"%s\" is refused: it was asked for while a content is being built.", name ? name : "");
    } else if (switchThread_ && !switchThread_->done.load()) {
        std::snprintf(refusal, sizeof refusal, "The switch to content \"%s\" is refused: another content switch is running.", name ? name : "");
    } else if (pendingContent() != nullptr) {
        std::snprintf(refusal, sizeof refusal, "The switch to content \"%s\" is refused: a content waits to replace the current one.", name ? name : "");
    }
    if (refusal[0] != 0) {
        if (!HoMessages::report(refusal))
            KSystem::log("%s", refusal);
        return false;
    }
    // The previous switch has ended; forget its thread.
    waitForContentSwitch();

    if (content_ && gameConfig_) {
        const HoConfigurationValue* setting = gameConfig_->find(lookupName("scenes.transition.on_content_change"));
        if (setting != nullptr && setting->switchValue(0) == 1) {
            content_->setTransitionState(HoContent::kTransitionScene);
            content_->setTransitionProgress(1.0f);
        }
    }

    auto record = std::make_unique<ContentSwitchThread>();
    ContentSwitchThread* running = record.get();
    std::string requested = name ? name : "";
    try {
        record->thread = std::thread([this, running, requested] {
            t_onContentSwitchThread = true;
            runContentSwitch(requested.c_str());
            running->done.store(true);
        });
    } catch (const std::system_error& error) {
        KSystem::log("Engine: cannot start the content switch: %s", error.what());
        return false;
    }
    switchThread_ = std::move(record);
    return true;
}

bool Strova::pushContent(const char* name)
{
    const char* interned = internName(name);
    if (interned == nullptr || !hasContent(interned))
        return false;
    {
        std::lock_guard lock(contentLock_);
        if (pushed_ || currentIsPushed_) {
            char text[kMessageCapacity];
            std::snprintf(text, sizeof text, "The push of content \"%s\" is refused: content \"%s\" is already pushed.", interned,
                          currentIsPushed_ ? content_->name() : pushed_->name());
            reportError(text);
            return false;
        }
        currentIsPushed_ = content_ != nullptr;
    }
    if (switchContentAsync(interned))
        return true;
    std::lock_guard lock(contentLock_);
    currentIsPushed_ = false;
    return false;
}

void Strova::loadProfileState()
{
    // The active scene is often the overlay that called load_profile (the
    // profile screen), which closes in the same step and never runs its
    // script again; the game scene, whose script always runs, gets the
    // signal as well.
    auto raiseIn = [](HoContent* content, const char* signalName) {
        HoScene* active = content != nullptr ? content->activeScene() : nullptr;
        HoScene* game = content != nullptr ? content->gameScene() : nullptr;
        for (HoScene* scene : {active, game == active ? nullptr : game}) {
            if (scene == nullptr || scene->script == nullptr)
                continue;
            if (HoScriptSignal* signal = scene->script->getSignal(signalName))
                signal->fireNext = true;
        }
    };
    auto raise = [this, &raiseIn](const char* signalName) { raiseIn(content_.get(), signalName); };
    // Continue named the content that is current, so no switch built one;
    // the game it holds is another profile's (or no one's), and the selected
    // profile must get its own: its save, or a fresh game. The new build
    // enters the scene the current content is on its way to.
    if (pendingContent() == nullptr && content_ != nullptr && content_->holdsAnotherProfilesGame()) {
        const HoScene* target = content_->transitionTarget();
        runContentSwitch(content_->name(), true);
        if (HoContent* rebuilt = pendingContent(); rebuilt != nullptr && target != nullptr)
            rebuilt->setTransitionTarget(rebuilt->findScene(target->name));
    }
    // A backup put in place of a damaged save gets one more build; a second
    // failure has moved both aside, and a last build starts the profile's
    // game afresh, without a load. A load that failed so (no good file
    // left) is told as "corrupted_profile" where a load's outcome is told,
    // in the content that asked for it, and never as "profile_loaded". The
    // new game hears it too: the content that asked is already leaving the
    // screen, and the game that goes on tells the player. A damaged save
    // (or its backup) that could not be moved aside is kept where it is:
    // the fresh game never saves over it, and the player is also told that
    // this game is not saved.
    constexpr int kLastAttempt = 2;
    bool savesPutAside = false;
    auto tellCorrupted = [&](HoContent* game) {
        raise("corrupted_profile");
        raiseIn(game, "corrupted_profile");
    };
    for (int attempt = 0;; ++attempt) {
        HoContent* pending = pendingContent();
        if (pending == nullptr || content_ == nullptr)
            return;
        const char* contentName = pending->name();
        std::string path = content_->profileSavePath(contentName, pending->xmlSaves() ? "" : ".sav");
        if (attempt == kLastAttempt) {
            pending->setStateProfile(content_->currentProfileNumber());
            if (HoSafeFile::fileExists(path) || HoSafeFile::fileExists(content_->profileSavePath(contentName, ".bak"))) {
                KSystem::log("Saves: the damaged save %s stays where it is; the fresh game of the profile is not saved",
                             path.c_str());
                pending->keepDamagedSave();
                pending->reportSaveFailure(HoSafeFile::folderOf(path));
            }
            tellCorrupted(pending);
            return;
        }
        if (path.empty() || pending->loadStateFile(path.c_str())) {
            // Its game is now that profile's (a fresh one when it had no save).
            if (!path.empty())
                pending->setStateProfile(content_->currentProfileNumber());
            // The damaged save was put aside with no backup to take its
            // place: this is the profile's fresh game, not its save.
            if (savesPutAside) {
                tellCorrupted(pending);
                return;
            }
            raise("profile_loaded");
            // A damaged file of an XML save folder was put aside, and the
            // game goes on without what it held. The load still succeeded:
            // the content that asked hears only that (a menu that took
            // "corrupted_profile" for a failed load would reset or delete a
            // game that goes on), and the game tells the player.
            if (pending->loadPutDamageAside())
                raiseIn(pending, "corrupted_profile");
            return;
        }
        std::unique_ptr<HoContent> failed;
        {
            std::lock_guard lock(contentLock_);
            failed = std::move(pending_);
        }
        // Its system scenes hold references of their own to the resources
        // they share with the current content: they give them back here, or
        // the cache would be left holding them at the quit.
        failed.reset();
        savesPutAside = !HoSafeFile::fileExists(path);
        runContentSwitch(contentName, true);
    }
}

bool Strova::contentSwitchRunning() const
{
    // The thread record is the main thread's; a build asks from elsewhere.
    if (t_onContentSwitchThread || t_buildingContent)
        return false;
    return switchThread_ && !switchThread_->done.load();
}

void Strova::waitForContentSwitch()
{
    if (t_onContentSwitchThread || !switchThread_)
        return;
    if (switchThread_->thread.joinable())
        switchThread_->thread.join();
    switchThread_.reset();
}

void Strova::switchContent(const char* name)
{
    // On the main thread: a switch thread still building finishes first, so
    // two builds never race for the pending place.
    if (!t_onContentSwitchThread && switchThread_ && !switchThread_->done.load()) {
        KSystem::log("Engine: waiting for the running content switch");
        waitForContentSwitch();
    }
    runContentSwitch(name);
}

// --- The switch body -------------------------------------------------------------

void Strova::runContentSwitch(const char* name, bool anew)
{
    if (name == nullptr)
        return;
    const char* interned = internName(name);
    const char* folder = findContentFolder(interned);
    if (folder == nullptr) {
        reportMissingContent(interned);
        return;
    }

    HoContent* returning = nullptr;
    {
        std::lock_guard lock(contentLock_);
        if (!content_)
            return;
        if (pending_) {
            char text[kMessageCapacity];
            std::snprintf(text, sizeof text, "The switch to content \"%s\" is refused: content \"%s\" waits to replace the current one.",
                          interned, pending_->name());
            reportError(text);
            return;
        }
        if (t_buildingContent) {
            char text[kMessageCapacity];
            std::snprintf(text, sizeof text, "The switch to content \"%s\" is refused: it was asked for while a content is being built.",
                          interned);
            reportError(text);
            return;
        }
        if (content_->name() == interned && !anew) {
            noticeContentLoaded_ = true;
            return;
        }
        if (!anew && !currentIsPushed_ && pushed_ && pushed_->name() == interned)
            returning = pushed_.get();
    }

    if (returning != nullptr) {
        // Parked, so no other thread touches it while its profiles are read.
        returning->reloadProfilesList();
        std::lock_guard lock(contentLock_);
        pending_ = std::move(pushed_);
        noticeContentLoaded_ = true;
        noticeResumeMusic_ = true;
        return;
    }

    loadPercentage_.store(0.0f);
    loading_.store(true);
    std::unique_ptr<HoContent> built = HoContent::create(this, folder, interned);
    if (built)
        startContent(*built);
    if (!built) {
        loading_.store(false);
        KSystem::log("Engine: the content \"%s\" could not be made", interned);
        return;
    }
    {
        std::lock_guard lock(contentLock_);
        pending_ = std::move(built);
        noticeContentLoaded_ = true;
    }
    loading_.store(false);
}

bool Strova::isCurrentContent(const HoContent* content) const
{
    std::lock_guard lock(contentLock_);
    return content != nullptr && content_.get() == content;
}

bool Strova::isCurrentOrLoneContent(const HoContent* content) const
{
    std::lock_guard lock(contentLock_);
    if (content == nullptr)
        return false;
    return content_ != nullptr ? content_.get() == content : !isLoading();
}

void Strova::startContent(HoContent& content)
{
    struct BuildingMark {
        BuildingMark() { t_buildingContent = true; }
        ~BuildingMark() { t_buildingContent = false; }
    } building;
    content.startup();
}

// --- The frame's part ---------------------------------------------------------------

void Strova::deliverSwitchNotices()
{
    bool contentLoaded = false;
    HoContent* resumeMusicOf = nullptr;
    {
        std::lock_guard lock(contentLock_);
        contentLoaded = noticeContentLoaded_;
        noticeContentLoaded_ = false;
        if (noticeResumeMusic_)
            resumeMusicOf = pending_.get();
        noticeResumeMusic_ = false;
    }
    if (contentLoaded)
        fireContentLoaded(content_.get());
    if (resumeMusicOf != nullptr) {
        if (HoSound* music = resumeMusicOf->currentMusic())
            music->play(resumeMusicOf->currentMusicVolume());
    }
}

// --- Saves that cannot be written -------------------------------------------------

void Strova::reportSaveFailure(HoContent* content, const std::string& folder)
{
    {
        std::lock_guard lock(contentLock_);
        // Contents going with the engine tell nothing.
        if (saveFailureTold_ || shuttingDown_)
            return;
        if (content_ != nullptr) {
            if (keptSaveFailure_.empty())
                keptSaveFailure_ = folder;
            return;
        }
        saveFailureTold_ = true;
    }
    if (content != nullptr)
        content->tellSaveFailure(folder);
}

void Strova::deliverKeptSaveFailure()
{
    // A switch thread that has not ended may still be about to build or
    // bring back the content that replaces this one (it sets loading_ or
    // pending_ only some way in). Main thread, as is switchThread_.
    if (switchThread_ && !switchThread_->done.load())
        return;
    std::string folder;
    {
        std::lock_guard lock(contentLock_);
        if (keptSaveFailure_.empty() || saveFailureTold_ || pending_ || loading_.load())
            return;
        // Not while the content fades out of a scene, or waits to: the end
        // of the fade-out closes every overlay, the notice with them. From
        // the switch step on nothing closes them.
        const int state = content_->transitionState();
        if (state == HoContent::kTransitionFadeOut || state == HoContent::kTransitionCutsceneMusic ||
            state == HoContent::kTransitionScene)
            return;
        folder.swap(keptSaveFailure_);
        saveFailureTold_ = true;
    }
    content_->tellSaveFailure(folder);
}

void Strova::handOverPendingContent()
{
    std::unique_ptr<HoContent> replaced;
    bool announceSe = false;
    {
        std::lock_guard lock(contentLock_);
        if (!pending_ || content_->transitionState() != HoContent::kTransitionSwitch)
            return;
        pending_->setTransitionState(HoContent::kTransitionSwitch);
        if (currentIsPushed_) {
            pushed_ = std::move(content_);
            currentIsPushed_ = false;
        } else {
            replaced = std::move(content_);
            announceSe = pending_->name() == internName("se");
        }
        content_ = std::move(pending_);
    }
    content_->applyInputSettings();
    // What the engine holds of the current content (built elsewhere, it
    // could not take it then) now comes from the new one.
    content_->handOverEngineBindings();
    // Destroyed outside the lock: a content joins its own threads as it goes.
    replaced.reset();
    if (announceSe)
        ENotificationCenter::instance().postByName("data_se_content_loaded");
}
