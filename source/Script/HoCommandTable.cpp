/*
 * Keeps the ordered list of command tables and resolves a script word to its row. A word is first
 * turned into its interned pointer, then the list is scanned under its lock. Registration fills in
 * signature lengths before a table enters the list, because those writes take no lock.
 */
#include "Script/HoCommandTable.h"

#include "Core/HoNameTable.h"

void HoCommandTableList::insertSlot(int index)
{
    std::lock_guard lock(mutex_);
    tables_.insertAt(index);
}

void HoCommandTableList::setTable(int index, HoScriptCommandDescription* table)
{
    std::lock_guard lock(mutex_);
    tables_.setAt(index, table);
}

void HoCommandTableList::insertTable(int index, HoScriptCommandDescription* table)
{
    if (index < 0)
        return;
    // The mutex is not recursive, so this works on tables_ directly; calling insertSlot and
    // setTable from here would deadlock.
    std::lock_guard lock(mutex_);
    tables_.insertAt(index);
    // This raw store has no range check of its own: it relies on the negative test above and on
    // insertAt having extended the list.
    tables_.items[index] = table;
}

void HoCommandTableList::appendTable(HoScriptCommandDescription* table)
{
    std::lock_guard lock(mutex_);
    tables_.add(table);
}

int HoCommandTableList::count() const
{
    std::lock_guard lock(mutex_);
    return tables_.count;
}

HoScriptCommandDescription* HoCommandTableList::tableAt(int index) const
{
    std::lock_guard lock(mutex_);
    return tables_.at(index);
}

const HoScriptCommandDescription* HoCommandTableList::find(const char* internedName) const
{
    // findCommandByWord passes on lookupName's null for a word that is not interned, and it ends
    // here without taking the lock.
    if (internedName == nullptr)
        return nullptr;
    std::lock_guard lock(mutex_);
    for (const HoScriptCommandDescription* table : tables_) {
        if (table == nullptr)
            continue;
        for (const HoScriptCommandDescription* row = table; !row->isEndRow(); ++row) {
            if (row->name == internedName)
                return row;
        }
    }
    return nullptr;
}

HoCommandTableList& commandTableList()
{
    static HoCommandTableList list;
    return list;
}

void insertCommandTableSlot(int index) { commandTableList().insertSlot(index); }

const HoScriptCommandDescription* findCommandDescription(const char* internedName)
{
    return commandTableList().find(internedName);
}

const HoScriptCommandDescription* findCommandByWord(const char* word)
{
    // A word nobody interned names no command; looking it up keeps stray
    // words out of the name table.
    return findCommandDescription(lookupName(word));
}

int countCommandRows(const HoScriptCommandDescription* table)
{
    int rows = 0;
    if (table != nullptr) {
        // Only the end row stops this walk, so every table must have one.
        while (!table[rows].isEndRow())
            ++rows;
    }
    return rows;
}

int measureCommandSignatures(HoScriptCommandDescription* table)
{
    int rows = countCommandRows(table);
    for (int i = 0; i < rows; ++i) {
        const char* signature = table[i].signature;
        int length = 0;
        while (signature != nullptr && signature[length] != '\0')
            ++length;
        // HoScriptCommand::parameter uses this length as its slot bound: "vf*" gives 3, so slots 0
        // to 2 exist; a null signature gives 0.
        table[i].signatureLength = length;
    }
    return rows;
}

void registerMainCommandTable()
{
    static std::once_flag once;
    std::call_once(once, [] {
        measureCommandSignatures(mainCommandTable());
        // Index 0 moves up any table already listed, so main rows win for a shared word whatever
        // the registration order.
        commandTableList().insertTable(0, mainCommandTable());
    });
}
