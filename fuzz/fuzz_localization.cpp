// Localization: the first byte picks the file. Even, the rest is a
// localization table ("Localization.xml" or ".loc", the spreadsheet XML or
// the simple LOCALIZATION form); odd, the rest is "data/texts/Localization.cfg",
// whose character sets are counted and collected as the engine does.
#include "Core/HoConfiguration.h"
#include "Core/HoMessages.h"
#include "Core/HoNameTable.h"
#include "Game/StrovaText.h"
#include "Kit/Base/KSystem.h"
#include "Kit/Base/KTextFace.h"

#include "FuzzInput.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Feeds one input to one of two text readers and checks what comes back. The entry point sets up a
// name table for the run, then hands everything after the first byte to the chosen reader. The
// table path interns each entry as it arrives and relies on the message hook, which keeps just the
// last message, to examine a refusal.
void keepMessage(const char* text, void* last, Strova*) { *static_cast<std::string*>(last) = text; }

void readTable(const std::string& bytes)
{
    std::string message;
    HoMessageHookScope hook(&keepMessage, &message);
    size_t entries = 0;
    bool read = readLocalizationTable("data/texts/Localization.xml", bytes.data(), bytes.size(),
                                      [&](const char* key, const char* text) {
                                          FUZZ_CHECK(key != nullptr && text != nullptr);
                                          // Comment rows never reach the table.
                                          FUZZ_CHECK(key[0] != ';');
                                          internName(key);
                                          internName(text);
                                          ++entries;
                                      });
    // A refused table must not have delivered any entry beforehand, and its message must begin
    // with the path and line.
    if (!read) {
        FUZZ_CHECK(entries == 0);
        FUZZ_CHECK(message.find("Localization data/texts/Localization.xml, line ") == 0);
    }
}

void readCharacterSets(const std::string& bytes)
{
    HoConfiguration settings("data/texts/Localization.cfg");
    settings.loadFromText(bytes.data(), bytes.size());
    std::vector<std::string> sets;
    // Numbering starts at 1 and ends at the first gap: with characters1 and characters3 alone, one
    // set is taken.
    for (int n = 1;; ++n) {
        char key[30];
        std::snprintf(key, sizeof key, "characters%d", n);
        const HoConfigurationValue* value = settings.find(key);
        if (!value)
            break;
        sets.emplace_back(value->text());
        int count = KTextFace::getCharCount(value->text(), KTextFace::kUtf8);
        // A UTF-8 character takes at least one byte, so the byte length bounds the count.
        FUZZ_CHECK(count >= 0 && size_t(count) <= std::strlen(value->text()));
    }
    std::vector<const char*> texts;
    // Pointers are taken once the vector has stopped growing, since a reallocation could leave
    // them dangling.
    for (const std::string& set : sets)
        texts.push_back(set.c_str());
    // No count is passed along, so the null ends the list.
    texts.push_back(nullptr);
    int collected = KTextFace::collectCharacters(-1, texts.data());
    FUZZ_CHECK(collected >= 0 && collected <= KTextFace::kMaxCharacters);
    FUZZ_CHECK(KTextFace::characters().size() <= size_t(KTextFace::kMaxCharacters));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KSystem::clearLog();
    HoNameTable names;
    HoNameTableScope scope(&names);
    FuzzInput input(data, size);
    bool characterSets = input.takeByte() & 1;
    std::string rest = input.takeRest();
    if (characterSets)
        readCharacterSets(rest);
    else
        readTable(rest);
    return 0;
}
