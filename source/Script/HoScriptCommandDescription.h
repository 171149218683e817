// HoScriptCommandDescription: one row of a script command table.
//
// A script line begins with a command word; the word is one of the rows of
// the registered command tables (HoCommandTable.h). A row gives the word, how
// the parser and the executor treat it (its kind), the letters of its
// parameter slots (its signature) and the handler the executor calls.
//
// Tables are arrays of rows in static data, ended by a row whose name is the
// empty text. The signature length is 0 in the static data and is filled in
// when the table is registered; every command parsed from the row gets that
// many parameter slots.
#pragma once

#include <cstdint>

class HoScriptContext;
class HoScriptCommand;

// Runs one parsed command. While it runs, the context's current command is
// that command; the handler reads its parameters by slot position (from 0)
// through the context. Native script functions have the same form.
using HoScriptCommandHandler = void (*)(HoScriptContext* context, HoScriptCommand* command);

// How the parser and the executor treat a row.
enum HoScriptCommandKind : std::int32_t {
    // Stored in its block; runs when scripts are not blocked and outside the
    // hint pass. Not allowed at the top level or directly in a task block.
    kCommandPlain = 0,
    // `include`: the parser loads the named file in place; never stored.
    kCommandInclude = 1,
    // `init`: a block run once at initialization; no handler.
    kCommandInit = 2,
    // `fun`: a function declaration, bound by the link pass; no handler.
    kCommandFunction = 3,
    // `task` and `action`: name, element variable and block; the executor
    // runs the block once per task or subtask; no handler.
    kCommandTask = 4,
    // `on`: runs also while blocked, never in the hint pass.
    kCommandOn = 5,
    // The event hooks (`on_click`, `on_hover`, ...): only inside a task
    // block; run while the task is enabled, also in the hint pass.
    kCommandEventHook = 6,
};

// Signature letters: what a plain word (one without a sigil) in the slot
// becomes when the script is compiled.
enum HoSignatureLetter : char {
    kSignatureSignal = 'a',          // the signal of that name in this script
    kSignatureBlock = 'b',           // a block slot
    kSignatureLocalBlock = 'B',      // a block slot whose block has local variables
    kSignatureScene = 'c',           // the scene of that name
    kSignatureElement = 'e',         // the element of that name
    kSignatureFunction = 'f',        // the function of that name in this script
    kSignatureGroup = 'g',           // the group of that name
    kSignatureInventoryItem = 'i',   // the inventory item of that name
    kSignatureMusic = 'm',           // the music "data/music/<name>"
    kSignatureObject = 'o',          // the script object of that name
    kSignatureSound = 's',           // the sound "data/sounds/<name>" (voice with "!")
    kSignatureTask = 't',            // the task of that name in this script
    kSignatureVariable = 'v',        // only a variable word is valid here
    kSignatureText = 'x',            // text (sigils still apply)
    kSignatureLiteralText = 'X',     // literal text, never compiled
    kSignatureAny = '*',             // text; sigils decide everything else
};

inline bool isBlockSignatureLetter(char letter)
{
    return letter == kSignatureBlock || letter == kSignatureLocalBlock;
}

struct HoScriptCommandDescription {
    std::int32_t kind;               // HoScriptCommandKind
    const char* name;                // the interned command word
    const char* signature;           // one letter per parameter slot; "" for none
    HoScriptCommandHandler handler;  // null for init, fun, task and action
    std::int32_t signatureLength;    // letters of the signature, set at registration

    // The row that ends a table.
    bool isEndRow() const { return name == nullptr || name[0] == '\0'; }
    // The letter of a slot, or '\0' past the signature.
    char signatureLetter(int slot) const
    {
        return slot >= 0 && slot < signatureLength ? signature[slot] : '\0';
    }
};
