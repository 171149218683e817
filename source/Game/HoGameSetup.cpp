// HoGame: the game description ("game.xml"), the player options
// ("options.cfg") and the switch between the HD and SD data.
#include "Game/HoGame.h"

#include "Core/EArchiveResourceLoader.h"
#include "Core/HoAngleTables.h"
#include "Core/HoMessages.h"
#include "Core/HoResourceFile.h"
#include "Core/HoResourceManager.h"
#include "Core/HoScreenMetrics.h"
#include "Game/Strova.h"
#include "Kit/Base/KSystem.h"
#include "Saves/HoSafeFile.h"

#include <pugixml.hpp>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

constexpr const char* kGameXml = "game.xml";
constexpr const char* kMainArchive = "data.pak";
constexpr const char* kHdArchive = "data_hd.pak";
constexpr const char* kSdArchive = "data_sd.pak";
constexpr int kLargeTextureSize = 4096;

// The longest game name (window title) and safe game name (a folder name).
constexpr size_t kGameNameLimit = 149;
constexpr size_t kSafeGameNameLimit = 99;
// Logical sizes beyond this are refused rather than carried into the layout.
constexpr float kLargestScreenSize = 65536.0f;

bool readsAsTrue(const char* text)
{
    return text[0] != 0 && std::strchr("1tTyY", text[0]) != nullptr;
}

// The decimal reading of the standard library (blanks skipped, the longest
// number prefix taken, 0 when there is none), independent of the C locale.
float readDecimal(const char* text)
{
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    if (*text == '+')
        ++text;
    float value = 0.0f;
    std::from_chars(text, text + std::strlen(text), value);
    return value;
}

// Cuts text to at most limit bytes without splitting a UTF-8 sequence.
std::string limitText(const char* text, size_t limit)
{
    std::string result(text);
    if (result.size() <= limit)
        return result;
    size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(result[cut]) & 0xc0) == 0x80)
        --cut;
    result.resize(cut);
    return result;
}

// A safe game name names one folder of the state path and the single-instance
// lock, so it must stay a single plain folder name.
bool isPlainFolderName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (unsigned char c : name) {
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f)
            return false;
    }
    return true;
}

int lineOfOffset(const char* text, size_t length, ptrdiff_t offset)
{
    int line = 1;
    for (ptrdiff_t i = 0; i < offset && static_cast<size_t>(i) < length && text[i] != 0; ++i)
        line += text[i] == '\n';
    return line;
}

// Sets a logical size from an element's text; an empty, non-positive or
// absurd size is refused and the current one kept.
void readScreenSize(float& size, const char* key, const char* text)
{
    float value = readDecimal(text);
    if (std::isfinite(value) && value >= 1.0f && value <= kLargestScreenSize) {
        size = value;
        return;
    }
    KSystem::log("game.xml: %s '%s' is not a usable size; keeping %g", key, text, static_cast<double>(size));
}

} // namespace

void HoGame::mountMainArchive()
{
    EArchiveResourceLoader::instance()->mountArchive(kMainArchive);
    readGameXml(info_);
}

bool HoGame::readGameXml(HoGameInfo& info)
{
    info.screenWidth = 2048;
    info.screenHeight = 1536;
    info.wideScreen = true;
    info.wideScreenWidth = 2560;
    info.collectorsEdition = false;
    info.hdResolution = true;
    info.gameName = "PelluxGame";
    info.safeGameName = "PelluxGame";

    HoResourceFile file;
    if (!file.readWholeFile(kGameXml))
        return false;
    return readGameXmlText(info, file.data(), static_cast<size_t>(file.size()));
}

bool HoGame::readGameXmlText(HoGameInfo& info, const char* text, size_t length)
{
    pugi::xml_document document;
    pugi::xml_parse_result parsed = document.load_buffer(text, length);
    if (!parsed) {
        std::fputs("Cannot load game.xml.\r\n", stdout);
        KSystem::log("game.xml, line %d: %s", lineOfOffset(text, length, parsed.offset), parsed.description());
        return false;
    }
    pugi::xml_node game = document.child("Game");
    if (!game) {
        std::fputs("Invalid XML data.\r\n", stdout);
        KSystem::log("game.xml: no Game element");
        return false;
    }

    for (pugi::xml_node element = game.first_child(); element; element = element.next_sibling()) {
        if (element.type() != pugi::node_element)
            continue;
        const char* key = element.name();
        // The first text or character-data child; "" when there is none.
        const char* text = element.text().get();
        bool flag = readsAsTrue(text);
        if (std::strcmp(key, "CollectorsEdition") == 0) {
            info.collectorsEdition = flag;
        } else if (std::strcmp(key, "ScreenWidth") == 0) {
            readScreenSize(info.screenWidth, key, text);
        } else if (std::strcmp(key, "ScreenHeight") == 0) {
            readScreenSize(info.screenHeight, key, text);
        } else if (std::strcmp(key, "WideScreen") == 0) {
            info.wideScreen = flag;
        } else if (std::strcmp(key, "WideScreenWidth") == 0) {
            readScreenSize(info.wideScreenWidth, key, text);
        } else if (std::strcmp(key, "HDResolution") == 0) {
            info.hdResolution = flag;
        } else if (std::strcmp(key, "iPhone") == 0) {
            info.iPhone = flag;
        } else if (std::strcmp(key, "FontScale") == 0) {
            // -1 means none. A scale the text is divided by must be positive.
            float scale = text[0] ? readDecimal(text) : -1.0f;
            if (scale != -1.0f && !(std::isfinite(scale) && scale > 0.0f)) {
                KSystem::log("game.xml: FontScale '%s' is not a positive scale; none is used", text);
                scale = -1.0f;
            }
            info.fontScale = scale;
        } else if (std::strcmp(key, "ForceEngineFonts") == 0) {
            info.forceEngineFonts = flag;
        } else if (std::strcmp(key, "RuntimeSoundLoading") == 0) {
            info.runtimeSoundLoading = flag;
        } else if (std::strcmp(key, "PortraitMode") == 0) {
            info.portraitMode = flag;
        } else if (std::strcmp(key, "ShowMousePointer") == 0) {
            showMousePointer_ = text[0] == 0 || flag;
        } else if (std::strcmp(key, "GameName") == 0) {
            info.gameName = limitText(text, kGameNameLimit);
        } else if (std::strcmp(key, "SafeGameName") == 0) {
            std::string name = limitText(text, kSafeGameNameLimit);
            if (isPlainFolderName(name))
                info.safeGameName = name;
            else
                KSystem::log("game.xml: SafeGameName '%s' is not a plain folder name; keeping '%s'", text,
                             info.safeGameName.c_str());
        } else if (std::strcmp(key, "GameVersion") == 0) {
            info.gameVersion = text;
        }
    }
    return true;
}

std::string HoGame::optionsPath() const
{
    if (statePath().empty())
        return {};
    return statePath() + (collectorsEdition_ ? "/CE/options.cfg" : "/options.cfg");
}

bool HoGame::readOptions()
{
    std::string path = optionsPath();
    HoResourceFile file;
    if (path.empty() || !file.readWholeFile(path.c_str()))
        return false;
    const char* text = file.size() > 0 ? file.data() : "";
    const size_t length = static_cast<size_t>(file.size());
    if (std::string damage = optionsTextDamage(text, length); !damage.empty()) {
        // The defaults apply; the damaged copy is kept aside as a damaged
        // save is, never written over.
        const std::string where = KSystem::makeDataPath(path);
        KSystem::log("Options: %s is damaged (%s); the default settings apply", where.c_str(), damage.c_str());
        if (HoSafeFile::moveAside(where, "is damaged").empty()) {
            KSystem::log("Options: %s is kept as it is and not saved over", where.c_str());
            HoSafeFile::keepDamaged(where);
        }
        return true;
    }
    if (const std::string missing = readOptionsText(options_, text, length); !missing.empty())
        KSystem::log("Options: %s has no line for %s; the defaults apply to them",
                     KSystem::makeDataPath(path).c_str(), missing.c_str());
    return true;
}

void HoGame::loadOptionsAndCreateWindow()
{
    readOptions();
    if (!createWindow())
        return;
    buildSinCosTables();
    if (!info_.hdResolution)
        return;
    bool hd = optionIsOn(options_.hdGraphics);
    EArchiveResourceLoader::instance()->mountArchive(hd ? kHdArchive : kSdArchive);
    if (hd && !supportsLargeTextures()) {
        KSystem::log("Game: the device takes no 4096x4096 textures; using the SD data");
        options_.hdGraphics.setNumber(0);
        setHdGraphics(false);
    }
}

int HoGame::saveOptions()
{
    std::string path = optionsPath();
    if (path.empty())
        return 0;
    path = KSystem::makeDataPath(path);
    if (HoSafeFile::isKeptDamaged(path)) {
        HoMessages::report(("Options: " + path + " is damaged and kept; the settings are not saved").c_str());
        return 0;
    }
    // The collector's edition keeps its options in a folder of its own.
    KSystem::makeFolders(std::filesystem::path(path).parent_path().string());
    // Written beside the old file and then put in its place, so a failed
    // write never leaves a cut file behind.
    std::string temporary = path + ".tmp";
    auto refuse = [&path](const char* what) {
        const std::string reason = std::strerror(errno);
        HoMessages::report(("Options: " + path + " " + what + " (" + reason + "); the settings are not saved").c_str());
        return 0;
    };
    std::FILE* out = std::fopen(temporary.c_str(), "w");
    if (out == nullptr)
        return refuse("cannot be written");
    std::string text = formatOptionsText(options_);
    bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    written = std::fclose(out) == 0 && written;
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        const int failure = errno;
        std::remove(temporary.c_str());
        errno = failure;
        return refuse(written ? "cannot be replaced" : "cannot be written");
    }
    return 1;
}

void HoGame::applyUiScale()
{
    if (!info_.hdResolution)
        return;
    uiScale() = info_.fontScale != -1.0f ? info_.fontScale : optionIsOn(options_.hdGraphics) ? 1.0f : 0.5f;
}

bool HoGame::setHdGraphics(bool on)
{
    if (on == hdMode_)
        return false;
    // A content being built reads the UI scale, the archives and the atlas
    // index, all about to change: the build ends first.
    if (engine_)
        engine_->waitForContentSwitch();
    hdMode_ = on;
    applyUiScale();
    remountArchives();
    return true;
}

void HoGame::remountArchives()
{
    // A content switch builds on its own thread from these archives and the
    // atlas index, both replaced below: it ends first.
    if (engine_)
        engine_->waitForContentSwitch();
    EArchiveResourceLoader* loader = EArchiveResourceLoader::instance();
    loader->unmountAll();
    loader->mountArchive(kMainArchive);
    loader->mountArchive(optionIsOn(options_.hdGraphics) ? kHdArchive : kSdArchive);
    if (!engine_)
        return;
    engine_->resources().unloadGraphics();
    engine_->loadAtlases();
    engine_->resources().reloadChangedFiles();
}

bool HoGame::supportsLargeTextures() const
{
    return window_ && window_->getMaxTextureSize() >= kLargeTextureSize;
}
