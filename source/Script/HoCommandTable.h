// The command tables of the script language and the look-up of a command
// word.
//
// The engine's main table is registered once per process when the engine
// object loads (registerMainCommandTable); the match-3 minigame appends its
// own table when its first scene is made (registerMatch3Script). Tables are
// searched in list order and each table's rows in order, comparing interned
// name pointers, so a word present in two tables resolves to the row of the
// earlier table. Tables are never removed.
//
// The main table's names are built-in interned names: look-ups find them once
// the built-in vocabulary is registered in the installed name table.
//
// Concurrency: the match-3 table may be registered by the content-switch
// thread while the main thread parses a lazily loaded scene, so the list
// takes its own lock for every change and look-up. Rows are complete before
// their table is published and are not changed afterwards.
#pragma once

#include "Core/EArray.h"
#include "Script/HoScriptCommandDescription.h"

#include <mutex>

// An ordered list of command tables.
class HoCommandTableList {
public:
    HoCommandTableList() = default;
    HoCommandTableList(const HoCommandTableList&) = delete;
    HoCommandTableList& operator=(const HoCommandTableList&) = delete;

    // Makes room for one table at index, moving later tables up; an index
    // past the end extends the list to index + 1 entries (the new entries
    // empty). A negative index does nothing. The caller then stores its table
    // with setTable.
    void insertSlot(int index);
    // Stores table at index (extending the list as insertSlot does when index
    // is past the end). A negative index does nothing.
    void setTable(int index, HoScriptCommandDescription* table);
    // insertSlot and setTable as one step, for tables other threads may be
    // searching already.
    void insertTable(int index, HoScriptCommandDescription* table);
    // Appends table at the current count, as one step.
    void appendTable(HoScriptCommandDescription* table);

    int count() const;
    // The table at index, or null (out of range or an empty entry).
    HoScriptCommandDescription* tableAt(int index) const;

    // The first row whose name pointer equals internedName, or null. Empty
    // entries are skipped.
    const HoScriptCommandDescription* find(const char* internedName) const;

private:
    mutable std::mutex mutex_;
    EArray<HoScriptCommandDescription*> tables_;
};

// The process-wide list of command tables.
HoCommandTableList& commandTableList();

// insertSlot on the process-wide list.
void insertCommandTableSlot(int index);

// The row of an interned command name in the process-wide list, or null.
const HoScriptCommandDescription* findCommandDescription(const char* internedName);

// The row of a command word as written in a script, or null. The word must
// match a row's name exactly: "Show" is no command. Interns nothing.
const HoScriptCommandDescription* findCommandByWord(const char* word);

// Rows of a table before its end row.
int countCommandRows(const HoScriptCommandDescription* table);

// The words a line of the command must give, the command word left out: a
// line with fewer is an author's slip its defaults would hide (`set #x`,
// `rgb $a 255`). 0 for a command whose every word may be left out.
int requiredWordCount(const HoScriptCommandDescription* row);

// Stores every row's signature length; returns the number of rows.
int measureCommandSignatures(HoScriptCommandDescription* table);

// The engine's main table and the match-3 table (their rows, ended by the
// end row).
HoScriptCommandDescription* mainCommandTable();
HoScriptCommandDescription* match3CommandTable();

// Once per process: measures the main table and puts it first in the list.
// Call it when the engine object loads.
void registerMainCommandTable();

// Once per process: interns the match-3 command names, measures the match-3
// table and appends it to the end of the list. Needs an installed name table.
void registerMatch3Script();
// Makes the match-3 command words interned names of the installed name table.
// Registration does it the first time and again whenever another name table
// was installed since (tests install one each).
void adoptMatch3CommandNames();
