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

// One slot and its shape, with what the slot led to when the records were
// made: the value of a plain variable, the base and index values of x[i].
// Those stay right while the generation of compiled slots does not move,
// and everything that rebinds a slot to another variable or a variable to
// another value moves it (compiling, linking, unlinking and relinking across
// scene trees, binding profile variables and options); the records are then
// made again. What the values hold is still checked at every run.
struct HoScriptOperand {
    enum Kind : uint8_t {
        kLiteral,    // the slot's own value
        kValue,      // a plain variable: its value, kept
        kVariable,   // a plain variable that had no value: followed at every run
        kArraySlot,  // x[i], x a plain variable with a value, i a literal or one: both values kept
        kIndexing,   // any other x[i]: followed at every run
        kSceneVariable,  // a scene variable named at run time ("::#%k"), when the resolver kept its script
        kOther,      // any other shape (paths, scene objects): only the resolver follows it
    };
    Kind kind = kLiteral;
    EValue* slot = nullptr;
    EValue* value = nullptr;        // kValue: the variable's value; kArraySlot: the base variable's
    const EValue* index = nullptr;  // kArraySlot: the index (the slot's own literal or a variable's value)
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

// The operand of a slot (kOther for a shape only the resolver follows).
HoScriptOperand operandOf(EValue& slot);

// Makes the records of block for its commands and slots as they are now.
void buildBlockSteps(const HoScriptBlock& block, HoScriptBlockSteps& steps);
