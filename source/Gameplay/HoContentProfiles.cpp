// The content's profiles list: reading it (and handling a corrupt one),
// writing it in both save modes, and deleting or resetting profiles.
#include "Gameplay/HoContent.h"

#include "Game/HoGame.h"
#include "Game/Strova.h"
#include "Kit/Base/KSystem.h"
#include "Saves/HoSafeFile.h"
#include "Saves/HoSaveFileNames.h"
#include "Saves/HoSaveStream.h"
#include "Saves/HoSaveWriter.h"
#include "Saves/HoXmlArchive.h"
#include "SceneObjects/HoScene.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptFunction.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <dirent.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int32_t kSlotsSaved = HoProfileSlot::kLastProfile;

// "##profile_index" rounded half away from zero, 0 when not a number.
int32_t roundedProfileIndex(const EValue* value)
{
    if (value == nullptr || !value->isNumber() || !std::isfinite(value->number))
        return 0;
    double rounded = std::round(static_cast<double>(value->number));
    if (rounded > 2147483647.0 || rounded < -2147483648.0)
        return 0;
    return static_cast<int32_t>(rounded);
}

// Plain files of folder whose names start with prefix (empty: every one).
std::vector<std::string> plainFiles(const std::string& folder, const char* prefix)
{
    std::vector<std::string> paths;
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr)
        return paths;
    size_t prefixLength = std::strlen(prefix);
    while (dirent* entry = ::readdir(directory)) {
        if (std::strncmp(entry->d_name, prefix, prefixLength) != 0)
            continue;
        std::string path = folder + "/" + entry->d_name;
        struct stat info {};
        if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            paths.push_back(path);
    }
    ::closedir(directory);
    return paths;
}

} // namespace

bool HoContent::collectorsEdition() const
{
    HoGame* game = engine_ != nullptr ? engine_->game() : nullptr;
    return game != nullptr && game->info().collectorsEdition;
}

std::string HoContent::profilesFolder() const
{
    HoGame* game = engine_ != nullptr ? engine_->game() : nullptr;
    if (game == nullptr || game->statePath().empty())
        return {};
    return game->statePath() + (collectorsEdition() ? "/CE" : "");
}

bool HoContent::serializeProfilesBinary(HoSaveStream& stream)
{
    int32_t index = stream.writing ? roundedProfileIndex(gameSceneValue("##profile_index")) : 0;
    if (!stream.serializeInt(index))
        return false;
    if (!stream.writing && globalScene_ != nullptr && globalScene_->script != nullptr) {
        if (HoScriptVariable* variable = globalScene_->script->getVariable("##profile_index"))
            variable->value->setNumber(static_cast<float>(index));
    }
    int32_t count = kSlotsSaved;
    if (!stream.serializeInt(count))
        return false;
    count = std::min(std::max(count, 0), kSlotsSaved);
    for (int32_t number = 1; number <= count; ++number) {
        if (!profiles_[number].serializeBinary(stream))
            return false;
    }
    return true;
}

bool HoContent::serializeProfilesXml(HoXmlArchive& archive)
{
    pugi::xml_node root = archive.cursor;
    if (!root)
        return true;
    int32_t index = archive.saving ? roundedProfileIndex(gameSceneValue("##profile_index")) : 0;
    int32_t count = kSlotsSaved;
    if (archive.saving) {
        pugi::xml_node data = root.append_child("DATA");
        archive.cursor = data;
        archive.serializeInt("ProfileIndex", index);
        archive.serializeInt("ProfilesCount", count);
        pugi::xml_node list = data.append_child("PROFILES");
        for (int number = 1; number <= kSlotsSaved; ++number) {
            archive.cursor = list.append_child("PROFIL");
            profiles_[number].serializeXml(archive);
        }
        archive.cursor = root;
        return true;
    }

    pugi::xml_node data = root.child("DATA");
    archive.cursor = data;
    archive.serializeInt("ProfileIndex", index);
    if (globalScene_ != nullptr && globalScene_->script != nullptr) {
        if (HoScriptVariable* variable = globalScene_->script->getVariable("##profile_index"))
            variable->value->setNumber(static_cast<float>(index));
    }
    int number = 1;
    for (pugi::xml_node profile = data.child("PROFILES").child("PROFIL"); profile && number <= kSlotsSaved;
         profile = profile.next_sibling("PROFIL"), ++number) {
        archive.cursor = profile;
        profiles_[number].serializeXml(archive);
    }
    archive.cursor = root;
    return true;
}

void HoContent::readProfilesList()
{
    std::string folder = profilesFolder();
    if (folder.empty())
        return;
    if (xmlSaves_) {
        HoXmlArchive archive(this);
        archive.load((folder + "/profiles").c_str(), false);
        serializeProfilesXml(archive);
        // A damaged list (moved aside, or kept where it is and never saved
        // over) names no profile: those whose saves are whole come back.
        if (archive.takeDamageFound()) {
            KSystem::log("Profiles: the profiles list in %s/profiles cannot be read", folder.c_str());
            // One kept where it is (it could not be moved aside) is read, and
            // found damaged, at every reload: the game hears of it once.
            const bool kept = HoSafeFile::isKeptDamaged(
                HoSaveFileNames::fileInSaveFolder(folder + "/profiles", "global.sav"));
            if (!restoreProfilesOfWholeSaves().empty() && !kept)
                saveProfilesList();
            if (!kept || !toldKeptDamagedList_)
                callGameFunction("on_corrupted_profiles_list");
            toldKeptDamagedList_ = toldKeptDamagedList_ || kept;
        }
        return;
    }

    std::string path = folder + "/profiles.sav";
    HoSaveStream stream(this);
    bool corrupt = false;
    if (stream.openForRead(path.c_str())) {
        corrupt = stream.version >= 10 && !serializeProfilesBinary(stream);
        stream.close();
    } else if (stream.fileOpened) {
        corrupt = true;
    } else if (HoSafeFile::fileExists(path)) {
        // Not a damaged list: a file we may not read. It is the player's; no
        // save may replace it with an empty list.
        KSystem::log("Profiles: %s exists but cannot be opened; it is left alone and the profiles list is not "
                     "saved while the game runs",
                     path.c_str());
        profilesListWritable_ = false;
        return;
    }
    if (!corrupt)
        return;

    KSystem::log("Profiles: %s cannot be read; the profiles are cleared, those whose saves are whole come back and "
                 "the other saves are moved aside",
                 path.c_str());
    for (int number = HoProfileSlot::kFirstProfile; number <= HoProfileSlot::kLastProfile; ++number)
        profiles_[number].reset();
    if (globalScene_ != nullptr && globalScene_->script != nullptr) {
        if (HoScriptVariable* variable = globalScene_->script->getVariable("##profile_index"))
            variable->value->setNumber(0.0f);
    }
    const std::vector<std::string> restored = restoreProfilesOfWholeSaves();
    moveProfileSavesAside(restored);
    if (HoSafeFile::moveAside(path).empty()) {
        // The profiles cleared here may still be found in it: never saved over.
        KSystem::log("Profiles: %s could not be moved aside; it is kept as it is and the profiles list is not saved "
                     "while the game runs",
                     path.c_str());
        profilesListWritable_ = false;
    } else if (!restored.empty()) {
        // Written at once: without a list the next start would know them no more.
        saveProfilesList();
    }
    callGameFunction("on_corrupted_profiles_list");
}

void HoContent::callGameFunction(const char* name)
{
    if (globalScene_ != nullptr && globalScene_->script != nullptr) {
        if (HoScriptFunction* function = globalScene_->script->getFunction(name))
            function->call(false, nullptr);
    }
}

void HoContent::moveProfileSavesAside(const std::vector<std::string>& kept)
{
    std::set<std::string> keptPaths;
    HoGame* game = engine_ != nullptr ? engine_->game() : nullptr;
    if (game != nullptr) {
        for (const std::string& name : kept) {
            for (const EContentInfo* info : engine_->contentList()) {
                for (const char* suffix : {".sav", ".bak"}) {
                    keptPaths.insert(HoSaveFileNames::profileSavePath(game->statePath(), collectorsEdition(),
                                                                      name.c_str(), info->name, suffix));
                }
            }
        }
    }
    // The other saves may be whole too: they go because the list that named
    // their profiles is lost (a name that was cut, or past ten profiles).
    for (const std::string& path : plainFiles(profilesFolder(), "profile_")) {
        if (keptPaths.count(path) == 0)
            HoSafeFile::moveAside(path, "is put aside with the profiles list, which could not be read");
    }
}

void HoContent::reloadProfilesList()
{
    readProfilesList();
    // The list names the current profile (a game loaded for a profile the
    // player chose elsewhere): the "&" words follow it, not only a
    // select_profile of this content's own.
    bindProfileVariables();
}

void HoContent::saveProfilesList()
{
    std::string folder = profilesFolder();
    if (folder.empty())
        return;
    if (!profilesListWritable_) {
        // The player would create profiles that are gone at the next start.
        KSystem::log("Profiles: the profiles list is not saved: the list on disk could not be opened or moved aside");
        reportSaveFailure(folder);
        return;
    }
    if (xmlSaves_) {
        HoXmlArchive archive(this);
        const std::string listFolder = folder + "/profiles";
        archive.beginSave(listFolder.c_str());
        serializeProfilesXml(archive);
        const bool cut = archive.cutBySlotBudget();
        if (!archive.writeAll() || cut)
            reportSaveFailure(listFolder);
        return;
    }
    if (!KSystem::makeFolders(folder)) {
        KSystem::log("Profiles: cannot create the folder %s", folder.c_str());
        reportSaveFailure(folder);
        return;
    }
    HoSaveStream stream(this);
    stream.beginWrite();
    // A list cut off would read as damaged at the next start, which clears
    // every profile: the list on disk stays until one is written whole.
    if (!serializeProfilesBinary(stream) || stream.failed) {
        KSystem::log("Profiles: the profiles list is not saved: a profile's variables could not be written whole; "
                     "the list on disk is kept");
        return;
    }
    stream.openForWrite((folder + "/profiles.sav").c_str(), (folder + "/profiles.temp").c_str());
    if (!stream.close() || stream.cutBySlotBudget())
        reportSaveFailure(folder);
}

bool HoContent::deleteProfileSaves(int number)
{
    if (number < HoProfileSlot::kFirstProfile || number > HoProfileSlot::kLastProfile)
        return false;
    HoProfileSlot& slot = profiles_[number];
    const char* profileName = slot.name != nullptr ? slot.name->getText() : nullptr;
    HoGame* game = engine_ != nullptr ? engine_->game() : nullptr;
    if (game != nullptr && profileName != nullptr && profileName[0] != '\0') {
        std::vector<const char*> contents;
        for (EContentInfo* info : engine_->contentList()) {
            if (info != nullptr && info->name != nullptr)
                contents.push_back(info->name);
        }
        for (const char* contentName : contents) {
            auto path = [&](const char* suffix) {
                return HoSaveFileNames::profileSavePath(game->statePath(), collectorsEdition(), profileName,
                                                        contentName, suffix);
            };
            if (xmlSaves_) {
                std::string saveFolder = path("");
                if (saveFolder.empty())
                    continue;
                // Any content's writer may still owe this folder a file: a
                // late one would bring the deleted profile's save back.
                HoSaveWriter::dropJobsIn(saveFolder);
                for (const std::string& file : plainFiles(saveFolder, ""))
                    ::unlink(file.c_str());
                ::rmdir(saveFolder.c_str());
            } else {
                for (const char* suffix : {".sav", ".bak"}) {
                    std::string file = path(suffix);
                    if (!file.empty())
                        ::unlink(file.c_str());
                }
            }
        }
    }
    slot.reset();
    // The game this content holds belonged to the profile just removed: it is
    // no one's now, and a profile made later in that slot must not get it.
    if (number == stateProfile_)
        stateProfile_ = kDeletedProfile;
    saveProfilesList();
    return true;
}

bool HoContent::deleteProfile(int number)
{
    if (!deleteProfileSaves(number))
        return false;
    for (int slot = number; slot < HoProfileSlot::kLastProfile; ++slot)
        profiles_[slot].exchange(profiles_[slot + 1]);
    profiles_[HoProfileSlot::kLastProfile].reset();
    // The profiles after the deleted one moved down a slot, the one whose
    // game this content holds with them.
    if (stateProfile_ > number)
        --stateProfile_;
    bindProfileVariables();
    saveProfilesList();
    return true;
}
