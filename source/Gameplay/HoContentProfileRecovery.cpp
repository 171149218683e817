// The profiles a damaged profiles list would lose: a profile whose saves are
// whole comes back by the name its save files carry.
#include "Gameplay/HoContent.h"

#include "Core/HoNameTable.h"
#include "Game/HoGame.h"
#include "Game/Strova.h"
#include "Kit/Base/KSystem.h"
#include "Saves/HoSaveContainer.h"
#include "Saves/HoSaveFileNames.h"
#include "Saves/HoSaveStream.h"
#include "SceneObjects/HoScene.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptVariable.h"

#include <algorithm>
#include <dirent.h>
#include <set>
#include <string_view>
#include <sys/stat.h>

namespace {

// Also fixes where the name part begins: restoreProfilesOfWholeSaves cuts this many characters off
// each entry.
constexpr std::string_view kPrefix = "profile_";

// The entries of folder whose names start with kPrefix: plain files, or
// folders when folders is set.
std::vector<std::string> profileEntries(const std::string& folder, bool folders)
{
    std::vector<std::string> names;
    DIR* directory = ::opendir(folder.c_str());
    // A folder that cannot be opened counts as empty.
    if (directory == nullptr)
        return names;
    while (dirent* entry = ::readdir(directory)) {
        const std::string name = entry->d_name;
        if (name.compare(0, kPrefix.size(), kPrefix) != 0)
            continue;
        struct stat info {};
        // lstat does not follow links, so a symbolic link is neither a plain file nor a folder
        // here and is left out.
        if (::lstat((folder + "/" + name).c_str(), &info) == 0 && (folders ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode)))
            names.push_back(name);
    }
    ::closedir(directory);
    return names;
}

} // namespace

// Matches each save against each content's ending, takes the name between prefix and ending, and
// keeps it if that save can be read. Names are put into the slots and returned; writing the list
// to disk is left to readProfilesList.
std::vector<std::string> HoContent::restoreProfilesOfWholeSaves()
{
    const std::string folder = profilesFolder();
    // A set, so a profile with saves for several contents comes back once, and the names are
    // sorted whatever order the folder is read in.
    std::set<std::string> found;
    if (!folder.empty() && engine_ != nullptr) {
        // A binary save is "profile_<name>_<content>.sav", an XML one the
        // folder "profile_<name>_<content>" holding "global.sav".
        const char* suffix = xmlSaves_ ? "" : ".sav";
        for (const std::string& entry : profileEntries(folder, xmlSaves_)) {
            for (const EContentInfo* info : engine_->contentList()) {
                if (info == nullptr || info->name == nullptr)
                    continue;
                const std::string ending = "_" + HoSaveFileNames::namePart(info->name) + suffix;
                // At least one character must remain for the name: with the ending "_main.sav",
                // "profile__main.sav" is refused, while "profile_Ann_main.sav" leaves "Ann".
                if (entry.size() <= kPrefix.size() + ending.size() ||
                    entry.compare(entry.size() - ending.size(), ending.size(), ending) != 0)
                    continue;
                std::string name;
                const std::string part = entry.substr(kPrefix.size(), entry.size() - kPrefix.size() - ending.size());
                // A name already found needs no second read. One whole save is enough, so a
                // damaged one for another content does not rule the profile out.
                if (!HoSaveFileNames::nameOfPart(part, name) || found.count(name) != 0)
                    continue;
                const std::string path = folder + "/" + entry;
                bool whole = false;
                if (xmlSaves_) {
                    std::string text;
                    whole = HoSaveContainer::read(path + "/global.sav", text) == HoSaveContainer::ReadResult::read;
                } else {
                    HoSaveStream stream(this);
                    // Only opening and the version are checked; the game state itself is not
                    // loaded.
                    whole = stream.openForRead(path.c_str()) && stream.version >= kOldestReadableVersion;
                }
                if (whole)
                    found.insert(name);
            }
        }
    }

    std::vector<std::string> restored(found.begin(), found.end());
    if (restored.size() > static_cast<size_t>(HoProfileSlot::kLastProfile)) {
        KSystem::log("Profiles: %zu profiles have whole saves; the first %d by name come back", restored.size(),
                     HoProfileSlot::kLastProfile);
        // There are no slots past kLastProfile. The cut names are missing from the returned list
        // too, so in binary mode moveProfileSavesAside puts their saves aside.
        restored.resize(HoProfileSlot::kLastProfile);
    }
    std::string told;
    // Slots are filled from the first without gaps, in name order, not in the order the lost list
    // had.
    int number = HoProfileSlot::kFirstProfile;
    for (const std::string& name : restored) {
        if (profiles_[number].name != nullptr)
            profiles_[number].name->setText(internName(name.c_str()));
        ++number;
        told += (told.empty() ? "" : ", ") + name;
    }
    if (!restored.empty())
        KSystem::log("Profiles: back from their whole saves: %s", told.c_str());
    if (globalScene_ != nullptr && globalScene_->script != nullptr) {
        // Set before readProfilesList calls "on_corrupted_profiles_list", so that function can
        // already read the names, such as "Ann, Bob", or none if nothing came back.
        if (HoScriptVariable* variable = globalScene_->script->getVariable("##restored_profiles");
            variable != nullptr && variable->value != nullptr) {
            if (told.empty())
                variable->value->setNone();
            else
                variable->value->setText(internName(told.c_str()));
            // The names concern this one reading of the list, so the variable is marked as not
            // saved.
            variable->saved = false;
        }
    }
    return restored;
}
