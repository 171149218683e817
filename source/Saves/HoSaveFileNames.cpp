#include "Saves/HoSaveFileNames.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

bool needsEscape(unsigned char byte)
{
    return byte < 0x20 || byte == 0x7F || std::strchr("<>:\"/\\|?*", byte) != nullptr;
}

uint32_t hashName(const char* name)
{
    uint32_t hash = 2166136261u;  // FNV-1a
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p != 0; ++p)
        hash = (hash ^ *p) * 16777619u;
    return hash;
}

// The length of text cut to at most limit bytes without splitting a UTF-8
// sequence or an escape.
size_t cutAtBoundary(const std::string& text, size_t limit)
{
    size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    // An escape is ":" and two hex digits; never keep it half.
    for (size_t back = 1; back <= 2 && cut >= back; ++back) {
        if (text[cut - back] == ':') {
            cut -= back;
            break;
        }
    }
    return cut;
}

} // namespace

namespace HoSaveFileNames {

std::string namePart(const char* name)
{
    if (name == nullptr)
        return {};
    std::string part;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p != 0; ++p) {
        if (needsEscape(*p)) {
            char escape[4];
            std::snprintf(escape, sizeof escape, ":%02X", *p);
            part += escape;
        } else {
            part += static_cast<char>(*p);
        }
    }
    if (part.size() > kMaxNamePartBytes) {
        char tail[10];
        std::snprintf(tail, sizeof tail, ":%08X", static_cast<unsigned>(hashName(name)));
        part.resize(cutAtBoundary(part, kMaxNamePartBytes - std::strlen(tail)));
        part += tail;
    }
    return part;
}

bool nameOfPart(const std::string& part, std::string& name)
{
    name.clear();
    for (size_t at = 0; at < part.size(); ++at) {
        const unsigned char byte = static_cast<unsigned char>(part[at]);
        if (byte != ':') {
            if (needsEscape(byte))
                return false;
            name += static_cast<char>(byte);
            continue;
        }
        // ":" and two upper-case hex digits of a byte that needs them; the
        // hash of a cut name has eight.
        unsigned value = 0;
        if (at + 2 >= part.size() || std::sscanf(part.c_str() + at + 1, "%2X", &value) != 1 ||
            !std::isxdigit(static_cast<unsigned char>(part[at + 2])) || !needsEscape(static_cast<unsigned char>(value)))
            return false;
        name += static_cast<char>(value);
        at += 2;
    }
    // The way there must give part back: no other form names this one.
    return !name.empty() && namePart(name.c_str()) == part;
}

std::string profileSavePath(const std::string& stateFolder, bool collectorsEdition, const char* profileName,
                            const char* contentName, const char* suffix)
{
    if (stateFolder.empty() || profileName == nullptr || profileName[0] == '\0')
        return {};
    std::string path = stateFolder;
    if (collectorsEdition)
        path += "/CE";
    path += "/profile_" + namePart(profileName) + "_" + namePart(contentName);
    path += suffix != nullptr ? suffix : "";
    return path;
}

std::string fileInSaveFolder(const std::string& saveFolder, const char* fileName)
{
    if (saveFolder.empty() || fileName == nullptr || fileName[0] == '\0')
        return {};
    std::string part = namePart(fileName);
    // A bare "." or ".." would name the folder itself or its parent.
    if (part == "." || part == "..")
        part = part == "." ? ":2E" : ":2E:2E";
    return saveFolder + "/" + part;
}

} // namespace HoSaveFileNames
