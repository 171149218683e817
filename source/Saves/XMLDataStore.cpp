/*
 * Keeps a tree of keys in one pugixml document and moves it between memory and disk. The
 * constructor only works out the path; load reads the file into a string and passes it to parse,
 * which fills document_ and points element_ at the root. Key operations work through element_, so
 * they fail or do nothing until a parse or a reset has set it. Nested stores hold just a node of
 * the same document, so what they change is part of the parent's next write. save stamps the
 * version, then prints and writes the whole document.
 */
#include "Saves/XMLDataStore.h"

#include "Game/HoGame.h"
#include "Kit/Base/KSystem.h"
#include "Saves/HoSafeFile.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

const char* const kRootName = "value";
const char* const kVersionKey = "save_version";

// Leading decimal digits (an optional sign first), 0 without any; clamped.
int leadingInteger(const char* text)
{
    if (text == nullptr)
        return 0;
    // strtoll itself saturates on too many digits, so the clamp below covers such text as well:
    // "3000000000" gives INT_MAX, "12abc" gives 12 and "abc" gives 0.
    long long value = std::strtoll(text, nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

bool isNameStart(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80; }

bool isNameChar(unsigned char c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

} // namespace

XMLDataStore::XMLDataStore(const char* name, const char* folder)
    : name_(name != nullptr ? name : ""), folder_(folder != nullptr ? folder : ""), topLevel_(true)
{
    filePath_ = storeFilePath(name_.c_str(), folder_.c_str());
}

std::unique_ptr<XMLDataStore> XMLDataStore::openNode(pugi::xml_node element)
{
    std::unique_ptr<XMLDataStore> store(new XMLDataStore());
    store->element_ = element;
    // Counting as loaded makes load return at once, so a nested store cannot swap its node for a
    // file's root; topLevel_ stays false, which makes save refuse.
    store->loaded_ = true;
    return store;
}

bool XMLDataStore::load(int currentVersion) { return load(filePath_, currentVersion); }

bool XMLDataStore::load(const std::string& path, int currentVersion)
{
    if (loaded_)
        return true;
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0) {
        lastFailure_ = LoadFailure::Missing;
        return false;
    }
    bool read = false;
    // The stat above has found the path, so a failure from here on is Damaged, not Missing.
    std::string text = readFileToString(path, &read);
    if (!read) {
        lastFailure_ = LoadFailure::Damaged;
        return false;
    }
    return parse(text, currentVersion);
}

bool XMLDataStore::parse(const std::string& text, int currentVersion)
{
    document_.reset();
    // The old node belonged to the document just reset, so the handle is cleared before a parse
    // that may fail.
    element_ = pugi::xml_node();
    if (!document_.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8)) {
        lastFailure_ = LoadFailure::Damaged;
        return false;
    }
    element_ = document_.child(kRootName);
    if (!element_) {
        lastFailure_ = LoadFailure::Damaged;
        return false;
    }
    // An empty root is no stored data.
    if (!element_.first_child()) {
        // element_ stays at the root here, so keys can still be added and saved although this path
        // does not set loaded_.
        lastFailure_ = LoadFailure::Empty;
        return false;
    }
    loaded_ = true;
    lastFailure_ = LoadFailure::None;
    // A missing child or attribute reads as empty text in pugixml, which gives version 0, so an
    // unstamped store is deprecated for every currentVersion above 0.
    storedSaveVersion_ = leadingInteger(element_.child(kVersionKey).attribute("data").value());
    deprecated_ = storedSaveVersion_ < currentVersion;
    return true;
}

bool XMLDataStore::save(int version)
{
    if (!topLevel_ || !element_)
        return false;
    setSaveVersion(version);
    return writeUnchanged();
}

std::string XMLDataStore::text() const
{
    std::ostringstream out;
    document_.save(out, "\t", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

bool XMLDataStore::writeUnchanged() const
{
    if (!topLevel_ || filePath_.empty())
        return false;
    const std::string bytes = text();
    return HoSafeFile::writeFile(filePath_, bytes.data(), bytes.size());
}

void XMLDataStore::reset()
{
    if (topLevel_) {
        // This frees the nodes of every nested store opened from this document, so such stores
        // must not be used afterwards.
        document_.reset();
        element_ = document_.append_child(kRootName);
        return;
    }
    while (pugi::xml_node child = element_.first_child())
        element_.remove_child(child);
}

std::unique_ptr<XMLDataStore> XMLDataStore::subStore(const char* key)
{
    if (!element_ || !isValidKey(key))
        return nullptr;
    pugi::xml_node child = element_.child(key);
    if (!child) {
        child = element_.append_child(key);
        child.append_attribute("type") = "store";
    }
    return openNode(child);
}

bool XMLDataStore::setValue(const char* key, const char* text)
{
    if (!element_ || !isValidKey(key))
        return false;
    pugi::xml_node child = element_.append_child(key);
    child.append_attribute("data") = text != nullptr ? text : "";
    return true;
}

XMLDataStoreValue XMLDataStore::valueOf(pugi::xml_node child) { return XMLDataStoreValue(child, this); }

void XMLDataStore::setSaveVersion(int version)
{
    if (!element_)
        return;
    const std::string text = std::to_string(version);
    if (pugi::xml_node existing = element_.child(kVersionKey)) {
        if (pugi::xml_attribute data = existing.attribute("data"))
            data = text.c_str();
        return;
    }
    element_.append_child(kVersionKey).append_attribute("data") = text.c_str();
}

bool XMLDataStore::isValidKey(const char* key)
{
    // An empty key fails here on its terminator, so the loop can start at the second byte without
    // leaving the string.
    if (key == nullptr || !isNameStart(static_cast<unsigned char>(key[0])))
        return false;
    for (const char* c = key + 1; *c != '\0'; ++c) {
        if (!isNameChar(static_cast<unsigned char>(*c)))
            return false;
    }
    return true;
}

XMLDataStoreValue::XMLDataStoreValue(pugi::xml_node element, XMLDataStore* owner)
    : element_(element), owner_(owner), name_(element ? element.name() : "")
{
    data_ = element_.attribute("data");
    if (!data_ && element_)
        data_ = element_.append_attribute("data");
}

std::unique_ptr<XMLDataStore> XMLDataStoreValue::asStore() const
{
    return owner_ != nullptr ? owner_->subStore(name_.c_str()) : nullptr;
}

std::string storeFilePath(const char* name, const char* folder)
{
    std::string base = folder != nullptr ? folder : "";
    if (base.empty()) {
        HoGame* game = HoGame::instance();
        // An empty path travels on as a refusal: load reports Missing and writeUnchanged returns
        // false.
        if (game == nullptr || game->statePath().empty())
            return {};
        base = game->statePath();
    }
    std::string path = base + "/" + (name != nullptr ? name : "") + "_store.xml";
    if (path.size() > XMLDataStore::kMaxPathLength) {
        KSystem::log("Data store: the path %.80s... is longer than %zu characters; the store is not read or written",
                     path.c_str(), XMLDataStore::kMaxPathLength);
        return {};
    }
    return path;
}

std::string readFileToString(const std::string& path, bool* ok)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    bool read = false;
    if (file) {
        text << file.rdbuf();
        read = !file.bad();
        // An empty file leaves the stream failed without being unreadable.
        struct stat info {};
        // Linux lets a directory be opened as a stream, so only a regular file counts as read.
        read = read && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    }
    if (ok != nullptr)
        *ok = read;
    return text.str();
}
