// The engine object's character sets and localization table.
#include "Core/ETextEncoding.h"
#include "Core/HoConfiguration.h"
#include "Core/HoMessages.h"
#include "Core/HoNameTable.h"
#include "Core/HoResourceFile.h"
#include "Core/HoXmlText.h"
#include "Core/HoResourceManager.h"
#include "Game/StrovaText.h"
#include "Kit/Base/KSystem.h"
#include "Kit/Base/KTextFace.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

namespace {

constexpr const char* kLocalizationSettings = "data/texts/Localization.cfg";
// Candidates in order of preference: loadLocalization takes the first one it can read and tries no
// other, even if that one then fails to parse.
constexpr const char* kLocalizationFiles[] = {"data/texts/Localization.xml", "Localization.xml",
                                              "data/texts/Localization.loc", "Localization.loc"};

} // namespace

// Hands each key and its text to append in document order, from either of two XML layouts: a
// spreadsheet's rows or a list of LOCALIZATION entries. A parse error returns false before append
// has run once; a well-formed document with neither layout returns true with nothing appended. The
// document is local, so append must not keep the pointers it gets.
bool readLocalizationTable(const char* path, const char* data, size_t size,
                           const std::function<void(const char* key, const char* text)>& append)
{
    pugi::xml_document document;
    pugi::xml_parse_result parsed = document.load_buffer(data, size);
    if (!parsed) {
        char message[400];
        std::snprintf(message, sizeof message, "Localization %s, line %d: %s; no texts are read", path,
                      xmlLineOfOffset(data, size, parsed.offset), parsed.description());
        if (!HoMessages::report(message))
            KSystem::log("%s", message);
        return false;
    }

    // pugixml answers a missing child with an empty node, so a document without this path simply
    // falls through to the other layout.
    if (pugi::xml_node table = document.child("Workbook").child("Worksheet").child("Table")) {
        // Every node from the first row on that has cells is a row.
        for (pugi::xml_node row = table.child("Row"); row; row = row.next_sibling()) {
            pugi::xml_node keyCell = row.child("Cell");
            if (!keyCell)
                continue;
            const char* key = xmlElementText(keyCell.child("Data"));
            // A key that starts with a semicolon marks a row to leave out.
            if (key[0] == ';')
                continue;
            // The text is the cell after the key; a row with only a key still gets an entry, with
            // an empty text.
            pugi::xml_node textCell = keyCell.next_sibling("Cell");
            append(key, textCell ? xmlElementText(textCell.child("Data")) : "");
        }
    } else {
        for (pugi::xml_node text = document.child("LOCALIZATION").child("TEXT"); text; text = text.next_sibling()) {
            pugi::xml_node key = text.child("TEXT_KEY");
            if (!key || xmlElementText(key)[0] == ';')
                continue;
            pugi::xml_node value = text.child("TEXT_VALUE");
            append(xmlElementText(key), value ? xmlElementText(value) : "");
        }
    }
    return true;
}

void Strova::loadCharacterSets()
{
    std::vector<std::string>& sets = text_->characterSets;
    sets.clear();
    HoConfiguration* settings = resources_->getConfiguration(kLocalizationSettings, true);
    // Numbering starts at 1 and stops at the first gap: with characters1, characters2 and
    // characters4 set, only two sets are read.
    for (int n = 1;; ++n) {
        char key[30];
        std::snprintf(key, sizeof key, "characters%d", n);
        const HoConfigurationValue* value = settings->find(key);
        if (!value)
            break;
        sets.emplace_back(value->text());
        KSystem::log("Number of characters #%d: %d", n, KTextFace::getCharCount(value->text(), KTextFace::kUtf8));
    }
    resources_->release(settings);
    // Without any configured set, the printable ASCII characters from space to tilde (95 of them)
    // stand in.
    if (sets.empty()) {
        std::string printable;
        for (char c = ' '; c <= '~'; ++c)
            printable += c;
        sets.push_back(printable);
    }
    // The pointers are taken only once the sets are complete, since a growing vector would move
    // its strings. The closing null marks the end of the list.
    std::vector<const char*> texts;
    for (const std::string& set : sets)
        texts.push_back(set.c_str());
    texts.push_back(nullptr);
    KTextFace::collectCharacters(-1, texts.data());
}

void Strova::loadLocalization()
{
    // The entries point into the pool, so they are cleared before the old pool is replaced.
    auto& entries = text_->localization;
    entries.clear();
    entries.setGrowStep(100);
    text_->localizationPool = std::make_unique<EProducer<HoLocalizationEntry>>();
    auto append = [&](const char* key, const char* text) {
        HoLocalizationEntry* entry = text_->localizationPool->alloc(1);
        entry->key = internName(key);
        entry->text = internName(text);
        entries.add(entry);
    };

    HoResourceFile file;
    const char* path = nullptr;
    for (const char* candidate : kLocalizationFiles) {
        if (file.readWholeFile(candidate)) {
            path = candidate;
            break;
        }
    }
    if (!path)
        return;

    // A failed parse has appended nothing, so the table stays empty.
    if (!readLocalizationTable(path, file.data(), size_t(file.size()), append))
        return;
    KSystem::log("Localization: %d texts from %s", entries.size(), path);
}

// Null means a null key, an unknown name or a key without an entry; drawElementText then draws
// nothing. UTF-8 callers get the interned text itself. In other encodings the result lasts only
// until this thread's next converting call, which reuses the buffer.
const char* Strova::getLocalizedText(const char* key, int encoding)
{
    if (!key)
        return nullptr;
    const char* name = lookupName(key);
    if (!name)
        return nullptr;
    const HoLocalizationEntry* entry = text_->localization.find(name);
    if (!entry)
        return nullptr;
    if (encoding == KTextFace::kUtf8)
        return entry->text;
    // One buffer per thread: the content-switch thread reads texts while
    // the main thread draws others.
    thread_local std::string converted;
    convertTextInto(entry->text, encoding, converted);
    return converted.data();
}

const ENamedArray<Strova::HoLocalizationEntry*>& Strova::localization() const { return text_->localization; }
