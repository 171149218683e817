// Parsed scripts: blocks of commands with their parameter slots.
//
// The parser turns each script line into a HoScriptCommand (its command-table
// row and one parameter slot per signature letter) and lists the commands of
// a block in source order. A block that stands in a `B` slot also has its own
// list of local variables, which "%" names refer to. Every record here comes
// from the pools of the scene's script context and lives as long as the
// context.
//
// Once parsed, a block goes through three passes, once per load of its
// scene: compile (every parameter word becomes a value), link (functions,
// tasks and actions are bound to their declarations) and initialisation
// (`init` blocks run, tasks get their starting state). Then the executor
// walks it every tick (HoScriptExecutor.cpp).
#pragma once

#include "Core/EArray.h"
#include "Core/ENamedArray.h"
#include "Script/EValue.h"
#include "Script/HoScriptCommandDescription.h"
#include "Script/HoScriptSteps.h"

#include <atomic>
#include <cstdint>
#include <memory>

class HoScriptClosure;
class HoScriptContext;
class HoScriptFunction;
class HoScriptTask;
class HoScriptVariable;
class HoSound;
class ESceneGroup;

// One parameter slot of a parsed command: a value the command reads and
// writes through HoScriptContext::resolveValue.
struct HoScriptParameter : EValue {
};

static_assert(sizeof(HoScriptParameter) == sizeof(EValue), "parameter slots are plain values");

class HoScriptCommand;
class HoScriptBlock;

// What a `call` command needs of its callee, found on its first run rather
// than on every call: the function's declaration and body, and for each
// argument slot the caller gives, the callee's formal it goes to (null for
// none), with the values the caller's slots, the formals and the body's
// locals lead to. Kept while the generation of compiled slots is the one it
// was found in and the command's function slot and the function's
// declaration are still the ones it was found with.
struct HoScriptCallPlan {
    static constexpr int kArguments = 8;
    static constexpr int kLocals = 8;
    uint64_t generation = 0;
    HoScriptFunction* function = nullptr;
    HoScriptCommand* declaration = nullptr;
    HoScriptBlock* body = nullptr;
    bool specialBlock = false;  // the body is the function's own `B` block
    int argumentCount = 0;      // slots 1..argumentCount of the caller are looked at (up to the last given)
    HoScriptParameter* arguments[kArguments] = {};  // the caller's slot k + 1, or null when none
    HoScriptOperand argumentOperands[kArguments];   // how slot k + 1 is read (kOther: through the context)
    HoScriptVariable* formals[kArguments] = {};     // the callee's formal k, or null when none
    EValue* formalValues[kArguments] = {};          // formal k's value, or null
    int localCount = -1;                            // the body's locals then, -1 for none or more than kLocals
    EValue* localValues[kLocals] = {};              // their values (null for a local without one)
};
class HoScriptCommand {
public:
    // The generation of compiled slots: advanced wherever a slot can change
    // what it holds after compiling (compile and link passes, unlinking and
    // relinking references across scene trees), so what was found from the
    // slots before is found again.
    static uint64_t slotGeneration() { return slotGeneration_.load(std::memory_order_relaxed); }
    static void slotsChanged() { slotGeneration_.fetch_add(1, std::memory_order_relaxed); }

    // The slot at a position, or null past the signature.
    HoScriptParameter* parameter(int slot) const
    {
        int count = description ? description->signatureLength : 0;
        return slot >= 0 && slot < count && parameters ? parameters + slot : nullptr;
    }
    int kind() const { return description ? description->kind : kCommandPlain; }

    // Compiles every identifier of the command's slots into a value, and the
    // commands of its block slots (HoScriptLinker.cpp).
    void compile(HoScriptContext* context);

    // Runs the block in a slot: a `b` block in the current special block, a
    // `B` block as the current special block (its locals cleared first when
    // resetLocals is set). A slot without a block is ignored.
    void runBlockParameter(HoScriptContext* context, int slot, bool resetLocals);

    // A deferred run of the block in a slot, with the current task and a copy
    // of the current special block's locals. A blocking closure joins the
    // current task's pending closures. Null when the slot holds no block, or
    // an empty block while no task is current. The caller owns the closure.
    HoScriptClosure* makeClosure(HoScriptContext* context, int slot, bool nonBlocking);

    // The group slot 0 resolves to, with every member marked referenced, or
    // null.
    ESceneGroup* getGroupParameter(HoScriptContext* context);
    // The sound a slot resolves to, or null; a sound with numbered variants
    // gives one of them, never the one it gave last time when it has more.
    HoSound* getSoundParameter(HoScriptContext* context, int slot);

    // The row's handler, kept beside the slots: loops call it without
    // reaching through the row first.
    HoScriptCommandHandler handler = nullptr;
    const HoScriptCommandDescription* description = nullptr;  // the row it was parsed from
    HoScriptParameter* parameters = nullptr;                  // signatureLength slots
    std::unique_ptr<HoScriptCallPlan> callPlan;               // `call` only, made on its first run
    // Where the command was read, for messages at run time: the script's
    // label (interned) and line; null and 0 for commands made in code.
    const char* scriptLabel = nullptr;
    int line = 0;

    // Whether a fault of this command's slot, met while it runs, is yet to
    // be told: true once per slot (slot 0 stands for the whole command), so
    // a line run every tick tells it once, not every tick. Slots past the
    // 32nd are told every time.
    bool firstRunFault(int slot)
    {
        if (slot < 0 || slot >= 32)
            return true;
        const uint32_t bit = uint32_t{1} << slot;
        const bool first = (runFaultsTold_ & bit) == 0;
        runFaultsTold_ |= bit;
        return first;
    }

private:
    uint32_t runFaultsTold_ = 0;
    static inline std::atomic<uint64_t> slotGeneration_{1};
};

// The local variables of a `B` block, found by interned name.
using HoScriptLocals = ENamedArray<HoScriptVariable*>;

// The commands of a block in source order (grow step 10).
class HoScriptBlock : public EArray<HoScriptCommand*, 0> {
public:
    // The three passes (HoScriptLinker.cpp). linkDeclarations binds the
    // declarations of this block with task as the current task (none at the
    // top level); task blocks are linked from there.
    void compile(HoScriptContext* context);
    void linkDeclarations(HoScriptContext* context, HoScriptTask* task);
    void runInitialization(HoScriptContext* context);

    // The executor's walk: runs each command by its kind against the blocked
    // state, the pass and the current task's state; task blocks run once per
    // task or subtask (HoScriptExecutor.cpp).
    void execute(HoScriptContext* context);
    // Runs every command that has a handler, with no checks (closures, `init`
    // blocks, blocks of commands).
    void run(HoScriptContext* context);
    // Sets every local variable of the block to none.
    void clearLocals();
    // Acquires every sound named in the block's slots, nested blocks
    // included, unless sounds load at run time.
    void preloadSounds(HoScriptContext* context);

    HoScriptLocals* locals = nullptr;  // only for blocks in a `B` slot
    HoScriptContext* owner = nullptr;  // the script whose pool it came from

    // The records run walks (HoScriptSteps.h), made on its first run and
    // again when the slots or the commands changed.
    const HoScriptBlockSteps* currentSteps()
    {
        if (steps_ == nullptr || steps_->generation != HoScriptCommand::slotGeneration() || steps_->commandCount != count)
            rebuildSteps();
        return steps_.get();
    }

private:
    void rebuildSteps();

    std::unique_ptr<HoScriptBlockSteps> steps_;
};
