// The flat form of a block: one small record per command, made from its
// slots on the block's first run and walked with a switch.
//
// A record says which of the commands run in place the command is (`set`,
// `add`, `sub`, `if` of two numbers, `call` of a script function) and keeps
// the shape of its slots: a plain variable, an array slot x[i] or a
// literal; the operator of `if` as a code, its blocks as pointers. Every
// other command, and every slot of another shape (paths, scene objects),
// keeps its handler. What the slots hold at run time is still checked: a
// variable without a value, an array slot that does not exist yet or a
// value that is not a number sends the command to its handler, which does
// the same as ever.
//
// The records are made again when the generation of compiled slots has
// moved on (HoScriptCommand::slotGeneration: compile and link passes,
// unlinking and relinking references across scene trees) or the block has
// gained commands.
#pragma once

#include "Script/EValue.h"
#include "Script/HoNumberComparison.h"

#include <cstdint>
#include <vector>

class HoScriptBlock;
class HoScriptCommand;

// One slot and its shape. The slot is still read when the command runs:
// other parts of the engine rebind a variable slot to another variable of
// the same kind (profile variables) without the slots' generation moving.
struct HoScriptOperand {
    enum Kind : uint8_t {
        kLiteral,    // the slot's own value
        kVariable,   // a plain variable
        kArraySlot,  // x[i] of a variable holding an array
    };
    Kind kind = kLiteral;
    EValue* slot = nullptr;
};

struct HoScriptStep {
    enum Op : uint8_t {
        kHandler,  // the command's handler
        kSkip,     // a command without a handler
        kSet,
        kAdd,
        kSub,
        kIf,    // `if` of two numbers, fused with its branch
        kCall,  // `call` with its plan
    };
    Op op = kHandler;
    NumberComparison compare = NumberComparison::kNever;  // if
    HoScriptCommand* command = nullptr;
    HoScriptOperand a;  // set, add, sub: the target; if: the left side
    HoScriptOperand b;  // set: the source; add, sub: the amount; if: the right side
    HoScriptBlock* then = nullptr;     // if
    HoScriptBlock* otherwise = nullptr;
};

// The records of one block, and what they were made for.
struct HoScriptBlockSteps {
    uint64_t generation = 0;
    int commandCount = -1;
    std::vector<HoScriptStep> steps;
};

// Makes the records of block for its commands and slots as they are now.
void buildBlockSteps(const HoScriptBlock& block, HoScriptBlockSteps& steps);
