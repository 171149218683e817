// Tests of the script command tables: the main table's rows, the look-up of a
// command word, the order of the list of tables and the match-3 table.
#include "Core/HoBuiltinNames.h"
#include "Core/HoNameTable.h"
#include "Script/HoCommandTable.h"
#include "Script/HoScriptCommandHandlers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// A name table with the built-in vocabulary, installed for one test.
class HoCommandTableTest : public ::testing::Test {
protected:
    HoCommandTableTest() : scope_(&names_) { names_.registerBuiltinNames(); }

    HoNameTable names_;
    HoNameTableScope scope_;
};

const HoScriptCommandDescription* rowOf(const HoScriptCommandDescription* table, const char* word)
{
    for (const HoScriptCommandDescription* row = table; !row->isEndRow(); ++row) {
        if (std::strcmp(row->name, word) == 0)
            return row;
    }
    return nullptr;
}

}  // namespace

TEST_F(HoCommandTableTest, MainTableRowsAsScriptsUseThem)
{
    registerMainCommandTable();
    ASSERT_EQ(commandTableList().tableAt(0), mainCommandTable());
    EXPECT_EQ(countCommandRows(mainCommandTable()), 287);

    struct Case {
        const char* word;
        int kind;
        const char* signature;
    };
    const Case cases[] = {
        {"include", kCommandInclude, "x"},
        {"init", kCommandInit, "B"},
        {"fun", kCommandFunction, "fXXXXXXXXB"},
        {"task", kCommandTask, "xvb"},
        {"action", kCommandTask, "xvb"},
        {"on", kCommandOn, "aB"},
        {"on_hint", kCommandEventHook, "B"},
        {"on_slide", kCommandEventHook, "****B"},
        {"quit", kCommandPlain, ""},
        {"if4", kCommandPlain, "*x*X*x*X*x*X*x*bxb"},
        {"math", kCommandPlain, "v*X*X*X*X*X*X*X*X*X*"},
        {"effect_gradient", kCommandPlain, "e********bb"},
        {"beizer_animate", kCommandPlain, "e**b"},
        {"beizer_animate_fx", kCommandPlain, "e**b"},
        {"screenshoot", kCommandPlain, "*"},
        {"sp_dettach_element", kCommandPlain, "ee"},
        {"ambiental_sounds", kCommandPlain, "*"},
        {"fb_friend_for_rave_id", kCommandPlain, "**"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        const HoScriptCommandDescription* row = findCommandByWord(c.word);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->kind, c.kind);
        EXPECT_STREQ(row->signature, c.signature);
        EXPECT_EQ(row->signatureLength, static_cast<int>(std::strlen(c.signature)));
    }
    EXPECT_EQ(findCommandByWord("include"), &mainCommandTable()[0]);
    EXPECT_EQ(findCommandByWord("fb_friend_for_rave_id"), &mainCommandTable()[286]);
    // The corrected spellings are not commands.
    for (const char* word : {"bezier_animate", "screenshot", "sp_detach_element", "ambient_sounds"})
        EXPECT_EQ(findCommandByWord(word), nullptr) << word;
}

// Every row: its name is the canonical interned pointer and finds the row
// itself (so no name repeats), its signature uses known letters only and is
// measured, and only the declaration rows lack a handler.
TEST_F(HoCommandTableTest, EveryMainRowIsFindableAndWellFormed)
{
    registerMainCommandTable();
    const std::string letters = "abBcefgimostvxX*";
    int hooks = 0;
    int withoutHandler = 0;
    for (const HoScriptCommandDescription* row = mainCommandTable(); !row->isEndRow(); ++row) {
        SCOPED_TRACE(row->name);
        EXPECT_EQ(lookupName(row->name), row->name);
        EXPECT_EQ(findCommandDescription(row->name), row);
        EXPECT_EQ(row->signatureLength, static_cast<int>(std::strlen(row->signature)));
        for (int slot = 0; slot < row->signatureLength; ++slot)
            EXPECT_NE(letters.find(row->signatureLetter(slot)), std::string::npos);
        EXPECT_EQ(row->signatureLetter(row->signatureLength), '\0');
        EXPECT_GE(row->kind, kCommandPlain);
        EXPECT_LE(row->kind, kCommandEventHook);
        hooks += row->kind == kCommandEventHook;
        if (row->handler == nullptr) {
            ++withoutHandler;
            EXPECT_TRUE(row->kind == kCommandInit || row->kind == kCommandFunction || row->kind == kCommandTask);
        }
    }
    EXPECT_EQ(hooks, 17);
    EXPECT_EQ(withoutHandler, 4);
    EXPECT_EQ(findCommandByWord("sp_copy_animation")->handler, &cmdSPCopyAnimation);
    EXPECT_EQ(findCommandByWord("include")->handler, &cmdInclude);
}

TEST_F(HoCommandTableTest, WordsMatchExactly)
{
    registerMainCommandTable();
    ASSERT_NE(findCommandByWord("show"), nullptr);
    for (const char* word : {"Show", "SHOW", "show ", " show", "sho", "shows", "", "?", "on_completed"})
        EXPECT_EQ(findCommandByWord(word), nullptr) << "'" << word << "'";
    // Interned in another case, the word is still another pointer.
    EXPECT_EQ(findCommandDescription(internName("Show")), nullptr);
    EXPECT_EQ(findCommandByWord(nullptr), nullptr);
    EXPECT_EQ(findCommandDescription(nullptr), nullptr);
    // A word nobody used is not added to the name table by a look-up.
    findCommandByWord("never_seen_word");
    EXPECT_EQ(lookupName("never_seen_word"), nullptr);
}

TEST_F(HoCommandTableTest, EarlierTableWinsAndEmptyEntriesAreSkipped)
{
    const char* own = internName("own_word");
    HoScriptCommandDescription other[] = {
        {kCommandOn, name_show, "ab", cmdShow, 0},
        {kCommandPlain, own, "***", cmdShow, 0},
        {kCommandPlain, "", "", nullptr, 0},
    };
    EXPECT_EQ(measureCommandSignatures(other), 2);
    EXPECT_EQ(other[1].signatureLength, 3);

    HoCommandTableList list;
    list.insertSlot(-1);
    EXPECT_EQ(list.count(), 0);
    list.insertSlot(0);
    list.setTable(0, mainCommandTable());
    // Past the end: the list grows to index + 1 with an empty entry between.
    list.insertSlot(2);
    list.setTable(2, other);
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.tableAt(1), nullptr);
    EXPECT_EQ(list.tableAt(3), nullptr);

    EXPECT_EQ(list.find(name_show), rowOf(mainCommandTable(), "show"));
    EXPECT_EQ(list.find(own), &other[1]);
    EXPECT_EQ(list.find(internName("not_a_command")), nullptr);

    // Put first, the other table's row hides the main one.
    list.insertTable(0, other);
    EXPECT_EQ(list.tableAt(1), mainCommandTable());
    EXPECT_EQ(list.find(name_show), &other[0]);
    EXPECT_EQ(list.find(name_show)->kind, kCommandOn);
}

// The match-3 table is appended after the main table once per process. Its
// names are interned at registration, so the name table they live in stays
// for the whole process.
TEST(HoCommandTableMatch3, AppendedOnceAfterTheMainTable)
{
    static HoNameTable names;
    HoNameTableScope scope(&names);
    names.registerBuiltinNames();

    registerMainCommandTable();
    HoCommandTableList& list = commandTableList();
    int before = list.count();
    bool alreadyThere = false;
    for (int i = 0; i < before; ++i)
        alreadyThere |= list.tableAt(i) == match3CommandTable();
    registerMatch3Script();
    registerMatch3Script();
    registerMainCommandTable();

    int appearances = 0;
    for (int i = 0; i < list.count(); ++i)
        appearances += list.tableAt(i) == match3CommandTable();
    EXPECT_EQ(appearances, 1);
    EXPECT_EQ(list.tableAt(0), mainCommandTable());
    if (!alreadyThere) {
        EXPECT_EQ(list.count(), before + 1);
        EXPECT_EQ(list.tableAt(before), match3CommandTable());
    }

    EXPECT_EQ(countCommandRows(match3CommandTable()), 10);
    struct Case {
        const char* word;
        const char* signature;
        HoScriptCommandHandler handler;
    };
    const Case cases[] = {
        {"drop_side", "e*", cmdDropSide},
        {"get_figure", "vf**", cmdGetFigure},
        {"reset", "f", cmdReset},
        {"effect_end", "**", cmdEffectEnd},
        {"count_by_index", "vf*", cmdCountByIndex},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        const HoScriptCommandDescription* row = findCommandByWord(c.word);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row, rowOf(match3CommandTable(), c.word));
        EXPECT_EQ(row->kind, kCommandPlain);
        EXPECT_STREQ(row->signature, c.signature);
        EXPECT_EQ(row->signatureLength, static_cast<int>(std::strlen(c.signature)));
        EXPECT_EQ(row->handler, c.handler);
    }
    // The main table still answers for its own words.
    EXPECT_EQ(findCommandByWord("effect_move"), rowOf(mainCommandTable(), "effect_move"));
}

// A table registered by one thread while others look words up: no look-up
// sees a half-grown list, and the earlier table keeps winning.
TEST(HoCommandTableThreads, LookupsWhileTablesAreAdded)
{
    HoNameTable names;
    HoNameTableScope scope(&names);
    names.registerBuiltinNames();
    registerMainCommandTable();
    const char* late = internName("late_word");
    const HoScriptCommandDescription* mainShow = rowOf(mainCommandTable(), "show");

    constexpr int kTables = 300;
    std::vector<std::vector<HoScriptCommandDescription>> tables(kTables);
    for (auto& table : tables) {
        table.push_back({kCommandPlain, name_show, "", cmdShow, 0});
        table.push_back({kCommandPlain, late, "e", cmdHide, 0});
        table.push_back({kCommandPlain, "", "", nullptr, 0});
        measureCommandSignatures(table.data());
    }

    HoCommandTableList list;
    list.insertTable(0, mainCommandTable());
    std::atomic<bool> done{false};
    std::atomic<int> wrongRows{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            while (!done.load()) {
                if (list.find(name_show) != mainShow)
                    wrongRows.fetch_add(1);
                const HoScriptCommandDescription* row = list.find(late);
                if (row != nullptr && row != &tables[0][1])
                    wrongRows.fetch_add(1);
            }
        });
    }
    std::thread writer([&] {
        for (auto& table : tables)
            list.appendTable(table.data());
        done.store(true);
    });
    writer.join();
    for (std::thread& reader : readers)
        reader.join();

    EXPECT_EQ(wrongRows.load(), 0);
    EXPECT_EQ(list.count(), kTables + 1);
    EXPECT_EQ(list.find(late), &tables[0][1]);
}
