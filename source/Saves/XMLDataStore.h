// XMLDataStore: a named, tree-shaped key-value store kept in one XML file,
// "<folder>/<name>_store.xml" (an empty folder is the game's state folder).
//
// Each key is a child element of the store's element: either a text in its
// attribute "data", or a nested store (attribute "type" = "store") holding
// keys of its own by the same rules. The root element is "value"; a saved
// store ends with a "save_version" key holding the save version of the game
// that wrote it, and a store read back with a lower version is deprecated,
// so the object's script can upgrade the data. Script objects are the only
// users (HoScriptObjectStore).
//
// A top-level store owns its document; a nested store works inside its
// parent's document and must not outlive it. A store is used by one thread
// at a time.
//
// Limits that keep every written store readable: a key that is not an XML
// name is refused (setValue and subStore fail) and a file path longer than
// kMaxPathLength is refused (the path is empty), never cut to another file.
// Files are written through HoSafeFile: a temporary file, fsync, rename.
#pragma once

#include <pugixml.hpp>

#include <memory>
#include <string>

class XMLDataStoreValue;

class XMLDataStore {
public:
    static constexpr size_t kMaxPathLength = 1023;

    // Why the last load did not load.
    enum class LoadFailure {
        None,
        Missing,  // no file (or no path)
        Empty,    // a well-formed store whose root "value" has no children
        Damaged,  // unreadable, not well-formed, or no root "value"
    };

    // A top-level store, not loaded, without an element until a load or a reset.
    XMLDataStore(const char* name, const char* folder);
    virtual ~XMLDataStore() = default;
    XMLDataStore(const XMLDataStore&) = delete;
    XMLDataStore& operator=(const XMLDataStore&) = delete;

    // A nested store over an existing element of a parent's document.
    static std::unique_ptr<XMLDataStore> openNode(pugi::xml_node element);

    // Loads the file at the store's path. currentVersion decides whether
    // the data is deprecated. True at once when already loaded.
    bool load(int currentVersion);
    bool load(const std::string& path, int currentVersion);
    // The same for a text already read.
    bool parse(const std::string& text, int currentVersion);

    // Stamps version as "save_version" and writes the document; top-level
    // stores only. False (logged) when the file could not be written.
    bool save(int version);
    // Writes the document as it is, without the stamp.
    bool writeUnchanged() const;
    // The document as save writes it.
    std::string text() const;

    // Top-level: a new empty root "value"; nested: every child removed, the
    // element and its attributes kept.
    void reset();

    // The nested store of key: over the first child of that name, else over
    // a new child "type" = "store" appended at the end. Null for a key that
    // is not an XML name, or without an element.
    std::unique_ptr<XMLDataStore> subStore(const char* key);
    // Appends a child named key with "data" = text (never looks for an
    // existing key). False for a key that is not an XML name.
    bool setValue(const char* key, const char* text);
    // The view of one child element of this store.
    XMLDataStoreValue valueOf(pugi::xml_node child);
    // Sets the "data" of the first "save_version" child (a child without
    // "data" is left alone), or appends one at the end.
    void setSaveVersion(int version);

    // True for a name pugixml writes and reads back as an element name.
    static bool isValidKey(const char* key);

    pugi::xml_node element() const { return element_; }
    const std::string& name() const { return name_; }
    const std::string& filePath() const { return filePath_; }
    int storedSaveVersion() const { return storedSaveVersion_; }
    bool isLoaded() const { return loaded_; }
    bool isTopLevel() const { return topLevel_; }
    bool isDeprecated() const { return deprecated_; }
    LoadFailure lastLoadFailure() const { return lastFailure_; }

private:
    XMLDataStore() = default;

    std::string name_;
    std::string folder_;
    std::string filePath_;
    pugi::xml_document document_;
    pugi::xml_node element_;
    int storedSaveVersion_ = 0;
    bool loaded_ = false;
    bool topLevel_ = false;
    bool deprecated_ = false;
    LoadFailure lastFailure_ = LoadFailure::None;
};

// One key of a store.
class XMLDataStoreValue {
public:
    // The element gets an empty "data" attribute when it has none.
    XMLDataStoreValue(pugi::xml_node element, XMLDataStore* owner);
    virtual ~XMLDataStoreValue() = default;

    // The owner's subStore of this key's name.
    std::unique_ptr<XMLDataStore> asStore() const;
    std::string name() const { return name_; }
    const char* data() const { return data_.value(); }

private:
    pugi::xml_node element_;
    pugi::xml_attribute data_;
    XMLDataStore* owner_;
    std::string name_;
};

// "<folder>/<name>_store.xml", the folder being the game's state folder when
// empty. Empty when the state folder is unknown or the path would be longer
// than XMLDataStore::kMaxPathLength (logged).
std::string storeFilePath(const char* name, const char* folder);

// The whole file; empty when it cannot be opened. ok (when given) tells
// whether it was read.
std::string readFileToString(const std::string& path, bool* ok = nullptr);
