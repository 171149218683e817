// HoConfiguration: a configuration file (".cfg") held in memory.
//
// A configuration is a list of values in file order. Each line of the file
// is one value: the text before its first "=" is the key, the text after it
// the value's text, both exactly as they stand (no blanks trimmed). A line
// without "=" is a value with the empty key whose text is the whole line (the
// form of plain lists such as the scene list). Empty lines and lines whose
// first character is ";" are skipped; nothing else is a comment. Keys may
// repeat; a look-up finds the first.
//
// Keys are interned names (HoNameTable.h), so a name table must be installed.
// Each value keeps its text together with its number readings (parseInt and
// parseFloat of HoTextNumbers.h), made when the text is set.
//
// Lifetime: a configuration is a resource of kind 5 (HoResource.h): the
// resource cache makes it for a path (HoResourceManager::getConfiguration),
// loads it at its first acquisition, again when the file's time changed, and
// unloads it at its last release. Values found by
// find stay valid until the next unload (a reload keeps the old records
// alive), so holders keep the configuration acquired. A file that cannot be
// read leaves an empty configuration, so every look-up falls back to the
// caller's default.
//
// Threads: the main thread and the content-switch thread both load and read
// configurations. One process-wide recursive lock, lock(), is taken by load,
// unload, save, add, set and find. A caller that adds a value and sets its
// text while other threads may look it up holds lock() around both, so no
// reader sees the value half made:
//
//     std::lock_guard guard(HoConfiguration::lock());
//     HoConfigurationValue* value = textures->find(path);
//     if (!value) value = textures->add(path);
//     value->set("file");
#pragma once

#include "Core/ENamedArray.h"
#include "Core/EProducer.h"
#include "Core/HoResource.h"

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>

// One line of a configuration.
struct HoConfigurationValue {
    static constexpr int kInlineCapacity = 32;

    // Sets the text and both readings from it. A text shorter than 32
    // characters is copied inline; a longer one is kept by pointer, so the
    // caller keeps it alive as long as the value. Null sets the empty text.
    // Takes the configuration lock.
    void set(const char* text);

    // The value's text: longText when set, else inlineText.
    const char* text() const { return longText ? longText : inlineText; }

    // The readings for a setting that takes a number. A text that does not
    // read as one (a minus, digits, for number() a point and digits, up to a
    // blank) gives the fallback instead, and is reported once, with the file
    // and line.
    float number(float fallback) const;
    int integer(int fallback) const;
    // The reading for a switch: a whole number as integer() reads it, a
    // fraction as 1 when it is exactly 1 and else as 0, the words true, yes
    // and on as 1, and false, no and off as 0 (in any case). Any other text
    // gives the fallback and is reported once, with the file and line.
    int switchValue(int fallback) const;
    // The reading for a switch its readers compare as a number (on when not
    // 0): a number as number() reads it, or a switch word as 0 or 1. Any
    // other text gives the fallback and is reported once.
    float switchNumber(float fallback) const;

    const char* key = nullptr;             // interned; the interned empty name for a line without "="
    char inlineText[kInlineCapacity] = {}; // the text when shorter than 32 characters, else empty
    const char* longText = nullptr;        // the text when 32 characters or longer, else null
    float asFloat = 0.0f;                  // parseFloat of the text
    int asInt = 0;                         // parseInt of the text
    const char* file = nullptr;            // the configuration's path; null for a value made in code
    int line = 0;                          // its line in the file; 0 for a value made in code

private:
    void tellNotANumber(const char* used, const char* expected = "a number") const;
    mutable std::atomic<bool> notANumberTold_ {false};
};

template <>
struct ENameOf<HoConfigurationValue> {
    static const char* get(const HoConfigurationValue& value) { return value.key; }
};

class HoConfiguration : public HoResource {
public:
    // The resource kind of configurations in the resource cache.
    static constexpr int kKind = kResourceConfiguration;

    // The cache makes configurations through its pool and names them with
    // init (the path is the name); the path constructor serves a
    // configuration used on its own.
    HoConfiguration();
    explicit HoConfiguration(const char* path);
    ~HoConfiguration() override;

    // The file the configuration is read from and saved to, relative to the
    // data folder (or absolute).
    using HoResource::path;
    // Gives a configuration used on its own its path (copied).
    void setPath(const char* path);

    // One file, loaded again only when its time changed.
    int getLoadMode() const override { return 1; }

    // The cache's load and unload: load() and unload() below. A file that
    // cannot be read leaves the configuration empty and not loaded, so the
    // next acquisition tries again.
    void load(HoResourceManager* cache) override;
    void unload(HoResourceManager* cache) override;

    // Empties the values and reads the file at path() whole (archives first,
    // then the data folder). False, with no values, when it cannot be read.
    bool load();
    // Empties the values and parses text of length bytes (the text ends at
    // its first zero byte, which is reported to the log).
    void loadFromText(const char* text, size_t length);

    // Empties the values and frees every value record.
    void unload();

    // Writes every value in order, "key=text" or the text alone for the empty
    // key, one whole line each, to the file at the data path of path(). The
    // file is replaced only once it is written completely; false, with the old
    // file untouched, when it cannot be written.
    bool save() const;

    // The first value whose key equals key, or null (also for null and for a
    // key that was never interned: look-ups never intern).
    HoConfigurationValue* find(const char* key) const;

    // The text of find(key), or defaultText when there is no such value.
    const char* getText(const char* key, const char* defaultText) const;

    // Appends a value with the key (interned; null gives a null key) and the
    // empty text, readings 0.
    HoConfigurationValue* add(const char* key);

    // The values in file order. Iterate under lock() when another thread may add.
    const ENamedArray<HoConfigurationValue*>& values() const { return values_; }
    // The storage of the values (the cache sets its grow step).
    EProducer<HoConfigurationValue>& valuePool() { return pool_; }

    // The configuration lock, shared by every configuration of the process.
    static std::recursive_mutex& lock();

private:
    // Parses under the held lock.
    void parseLocked(const char* text, size_t length);

    std::string ownPath_;  // the path of a configuration used on its own
    ENamedArray<HoConfigurationValue*> values_;
    EProducer<HoConfigurationValue> pool_;
};
