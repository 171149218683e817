// Parsed scripts: blocks of commands with their parameter slots.
//
// The parser turns each script line into a HoScriptCommand (its command-table
// row and one parameter slot per signature letter) and lists the commands of
// a block in source order. A block that stands in a `B` slot also has its own
// list of local variables, which "%" words name. Every record here comes from
// the pools of the scene's script context and lives as long as the context.
//
// These are the records the script context pools; parsing, compiling and
// running them is built on top.
#pragma once

#include "Core/EArray.h"
#include "Core/ENamedArray.h"
#include "Script/EValue.h"
#include "Script/HoScriptCommandDescription.h"

class HoScriptVariable;

// One parameter slot of a parsed command: a value the command reads and
// writes through HoScriptContext::resolveValue.
struct HoScriptParameter : EValue {
};

static_assert(sizeof(HoScriptParameter) == sizeof(EValue), "parameter slots are plain values");

class HoScriptCommand {
public:
    // The slot at a position, or null past the signature.
    HoScriptParameter* parameter(int slot) const
    {
        int count = description ? description->signatureLength : 0;
        return slot >= 0 && slot < count && parameters ? parameters + slot : nullptr;
    }

    const HoScriptCommandDescription* description = nullptr;  // the row it was parsed from
    HoScriptParameter* parameters = nullptr;                  // signatureLength slots
};

// The local variables of a `B` block, found by interned name.
using HoScriptLocals = ENamedArray<HoScriptVariable*>;

// The commands of a block in source order (grow step 10).
class HoScriptBlock : public EArray<HoScriptCommand*, 0> {
public:
    HoScriptLocals* locals = nullptr;  // only for blocks in a `B` slot
};
