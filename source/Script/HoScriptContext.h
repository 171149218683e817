// HoScriptContext: the state of one scene's scripts.
//
// Every scene owns one context, made by the scene's constructor and made
// again whenever the scene is cleared. It holds the parsed top-level block,
// the named script entities (variables, functions, tasks, signals, script
// objects), the closures waiting to run, the sounds the scripts acquired and
// the pools all of these come from. The global scene's context (the game
// script) is shared by all scenes for "##" variables, "&&" functions and "!!"
// signals.
//
// Entities are listed in creation order and found by interned name through
// hash indexes beside the lists; they are made on first use and none is
// deleted before the context goes. Every record comes from a pool of
// the context in blocks of 100, so running scripts makes no heap traffic per
// record once the first blocks exist.
//
// What the context needs of its scene, the content and sounds goes through
// HoScriptContextSeam. A context belongs to the thread that builds or runs
// its content; it takes no lock.
#pragma once

#include "Core/EArray.h"
#include "Core/ENamedArray.h"
#include "Core/EProducer.h"
#include "Script/EValueResolver.h"
#include "Script/HoScriptBlock.h"
#include "Script/HoScriptFunction.h"
#include "Script/HoScriptNameIndex.h"
#include "Script/HoScriptObject.h"
#include "Script/HoScriptSignal.h"
#include "Script/HoScriptTask.h"
#include "Script/HoScriptVariable.h"

#include <string>
#include <vector>

class EWordReader;
struct EScriptEvent;
class HoContent;
class HoScene;
class HoSound;
class HoScriptClosure;

class HoScriptContext : public EValueResolver {
public:
    // Error texts are cut to this many bytes.
    static constexpr size_t kMaxErrorLength = 1023;
    // Generated object names: "o_" and this many characters.
    static constexpr int kGeneratedNameLength = 8;
    // File paths of scripts are cut to this many characters.
    static constexpr size_t kMaxPathLength = 259;
    // Blocks nested deeper than this are skipped (with an error) rather than
    // parsed, so no text can exhaust the stack.
    static constexpr int kMaxBlockDepth = 100;
    // Includes nested deeper than this are refused.
    static constexpr int kMaxIncludeDepth = 32;
    // One flush runs at most this many closures: closures that keep making
    // new ones would otherwise never let the scene leave.
    static constexpr int kMaxFlushedClosures = 100000;

    HoScriptContext(HoContent* owningContent, HoScene* owningScene);
    // Lets go of everything elsewhere (detachFromOthers); the pools free
    // every record.
    ~HoScriptContext() override;

    HoScriptContext(const HoScriptContext&) = delete;
    HoScriptContext& operator=(const HoScriptContext&) = delete;

    // What other scenes and scripts hold of this script goes, as when the
    // script goes: the closures still listed are deleted (each also leaves
    // the closure list of its task's scene and its task's pending list),
    // those referring to this script that wait elsewhere are cut loose, and
    // the events on its signals leave their elements. For a script that
    // stays in memory but will never tick again (one a rebuild replaced,
    // which may still be running the command): nothing of it runs or holds
    // back other scripts afterwards.
    void detachFromOthers();
    // Clears the wait mark of each signal no live script still waits on.
    void clearWaitMarksNoLongerAwaited(const std::vector<HoScriptSignal*>& signals) const;
    // Set for a script that went (a rebuild replaced it, or its scene was
    // unloaded or cleared): it waits in the content's limbo to be freed at
    // the end of the frame. It may still finish the command it is running,
    // but makes no closures or events, and nothing of it runs again.
    bool retired = false;

    // --- Entities -------------------------------------------------------

    // Finds or makes the variable named name (sigil included). A "%" name is
    // a local of the content's current special block (null when none is
    // current); any other name a variable of this script. A new variable
    // points to bindTo when given, else to a new none value of the scene.
    //
    // A name ending in "_" and two digits (longer than three characters)
    // also aliases slot NN of the array variable named without the suffix:
    // that variable is made an array when it is not one, and slot NN points
    // to this variable's value, so "$list_05" and "$list[5]" are one value.
    // Base names of any length work.
    HoScriptVariable* getVariable(const char* name, EValue* bindTo = nullptr);
    // The variable of this script named name, without making it; null when
    // absent. (No "%" locals, no aliasing.)
    HoScriptVariable* findVariable(const char* name) const;

    // Find by name, or make: a function not yet declared; an action in
    // state 0; a signal with "active" 1.
    HoScriptFunction* getFunction(const char* name);
    HoScriptTask* getTask(const char* name);
    HoScriptSignal* getSignal(const char* name);

    // The script object named name, made when missing. An empty name makes
    // an object with a generated name. Null (with an error) when the name
    // cannot be interned.
    HoScriptObject* getObject(const char* name);
    // An object named "o_" and 8 characters drawn with the C run-time
    // generator (KRandom::crtRand) from digits and letters; an existing
    // object of that name is returned.
    HoScriptObject* createObject();

    // Makes task current for the content ("#@" holds it, "#$" its element).
    void setCurrentTask(HoScriptTask* task);
    // The content's current task, or null (also without a content).
    HoScriptTask* currentTask() const;
    // The content's current special block: the `B` block whose locals "%"
    // names refer to (null without a content).
    HoScriptBlock* specialBlock() const;
    void setSpecialBlock(HoScriptBlock* block);

    // Binds every task to the scene's task-info record of the same name (or
    // to none), which then receives the tasks' state digits.
    void bindTaskInfos();

    // The global scene's context, or null when none is known.
    HoScriptContext* globalScript() const;
    // The profile (1 to 10) the game script's "##profile_index" names, 0 for
    // none: the one whose variables "#&" words compile to.
    int selectedProfileNumber() const;

    // A new none value from the scene's value pool (this context's own pool
    // when the scene has none).
    EValue* newSceneValue();

    // --- Sounds -----------------------------------------------------------

    // Acquires a sound the script uses and records it. When sounds load at
    // run time (the engine's choice, or "#runtime_loading" is 1), a sound
    // already loaded that way and still referenced is left alone; otherwise
    // it is acquired and marked as loaded at run time.
    void acquireSound(HoSound* sound);
    // Gives back a recorded sound (nothing for one not recorded).
    void releaseSound(HoSound* sound);
    // Gives back every recorded sound; when the scene is released.
    void releaseSounds();

    // --- Errors -----------------------------------------------------------

    // Reports one script error: "Error in script <label>, line <line>: " and
    // the message ("<console>" without a label), or "Error: " and the message
    // when line is below 1; cut to kMaxErrorLength bytes. The text goes to the
    // engine's message hook (HoMessages); the content's script-error flag is
    // set either way.
    void reportError(const char* message, const char* label, int line);
    // The same without a line (compile, link and command errors).
    void reportError(const char* message) override;
    // The same at the script and line a command was read from, where it has
    // them (commands parsed from text do).
    void reportErrorAt(const HoScriptCommand* command, const char* message);
    // The text reportError sends.
    static std::string formatError(const char* message, const char* label, int line);

    // --- Parsing (HoScriptParser.cpp) ----------------------------------------

    // Loads every script of the scene into the top-level block: the common
    // scripts its kind takes and its own script, in their fixed order.
    void loadSceneScripts();
    // Reads one file and parses it into block under label; a file that cannot
    // be read is skipped without a message.
    // False when the file cannot be read (nothing is parsed then).
    bool loadScriptFile(const char* path, HoScriptBlock* block, const char* label);
    // Parses text into block. With atFront set, every command of the text's
    // outermost level is inserted at the start of the block (generated task
    // text), so they end up before all earlier ones, the last of them first.
    void parseScriptText(const char* text, HoScriptBlock* block, const char* label, bool atFront);
    // The file an `include` of name reads: "data/<name>" for a name with "/",
    // "<folder>/<name>" for a name with "." inside a file read from folder,
    // else "data/scripts/<name>.script". Cut at kMaxPathLength characters.
    std::string includePath(const char* name) const;
    // A new empty block from the pool; withLocals gives it its own (empty)
    // list of local variables, as blocks in `B` slots have.
    HoScriptBlock* newBlock(bool withLocals);

    // --- Compiling and linking (HoScriptCompiler.cpp, HoScriptLinker.cpp) ---

    // Compiles one parameter word for a slot of signature letter, with the
    // path forms (a.b, x[i], x[i,j], scene::object), into result.
    void compileParameter(char letter, const char* word, EValue& result);
    // Compiles a word without paths: sigils, numbers, then by letter.
    void compileWord(char letter, const char* word, EValue& result);
    // Compiles and links the top-level block, with this scene published as
    // the content's active scene.
    void compile();
    // Runs the `init` blocks and gives tasks their starting state; then binds
    // the tasks to the scene's task-info records.
    void runInitialization();

    // --- Running (HoScriptExecutor.cpp, HoScriptClosures.cpp) --------------

    // The five script steps of a tick, in this order for all live scripts:
    // count down timed closures and run those due, advance signals, run the
    // waits whose signal fired, run the top-level block, clear the fired
    // marks (and count the completed tasks).
    void tickTimedClosures();
    void advanceSignals();
    void resumeSignalWaits();
    void runMainBlock();
    void endFrameSignals();
    // Runs every pending timed closure at once, soonest first; when the scene
    // is left or closed. Closures made while flushing are flushed too, up to
    // kMaxFlushedClosures; closures still pending after that are dropped.
    void flushTimedClosures();
    // Takes a closure that ran, or will never run, out of its task's scene
    // list and its task's pending list, and deletes it.
    static void finishClosure(HoScriptClosure* closure);
    // Whether blocking script work is pending: a blocking timed closure, a
    // wait, a signal waited on, or a task with pending closures. Saves wait.
    bool isBusy() const;

    // Reads a parameter or other value: a variable gives its value, compiled
    // references are followed (EValueResolver), literals give themselves.
    EValue* read(EValue* value) { return designate(value, false); }
    // The stored value a parameter designates for writing, or null for a
    // literal. A "#&" word bound to no profile's variable (none selected)
    // designates nothing: the write is told at the command's line.
    EValue* write(EValue* value)
    {
        EValue* target = designate(value, true);
        if (target == nullptr && value != nullptr && value->type == vtNone)
            reportUnboundProfileWrite(value);
        return target;
    }

    // Marks the scene changed for saving, as HoScriptContextSeam's
    // markSceneChanged does, through the flag the seam gives when it gives
    // one (kept until the seam or a script context changes).
    void markSceneChanged()
    {
        if (changedFlagEpoch_ == lookupEpoch())
            *changedFlag_ = true;
        else
            markSceneChangedThroughSeam();
    }

    // True when the engine or this script ("#runtime_loading" 1) loads sounds
    // when they play rather than with the scene.
    bool loadsSoundsAtRuntime() const;

    // --- References across scene trees (HoScriptReferenceLinks.cpp) --------

    // The sweep's drop for a compiled word of holderScene's script (a
    // parameter slot, or a part of a compiled path) that holds a function,
    // task, signal or variable of a script that goes, or an element or group
    // of a scene whose elements go: the slot becomes none, with a by-name
    // record in holderScene's links when the entity can be found by name.
    static void unlinkSlot(EValue& slot, HoScene* holderScene);
    // Called for every scene of a tree just loaded (or rebuilt): the records
    // of every loaded scene that name this scene get this script's entity
    // (or the scene's element or group) of that name back into their values.
    void relinkFunctionReferences();

    // The values of "#@" and "#$" (made on first use); call on the global
    // script.
    EValue* currentTaskValue();
    EValue* currentElementValue();

    // The slot x[i] designates when x is a variable holding an array that
    // already has slot i (a number or a variable holding one): the common
    // case, taken without the general resolver (and by the commands run in
    // place). Null otherwise.
    static EValue* existingArraySlot(const EValueIndexing& indexing)
    {
        if (indexing.secondIndex != nullptr || indexing.base.type != vtVariable)
            return nullptr;
        const EValue* index = &indexing.index;
        if (index->type == vtVariable) {
            HoScriptVariable* variable = index->getVariable();
            index = variable != nullptr ? variable->value.get() : nullptr;
        }
        HoScriptVariable* base = indexing.base.getVariable();
        if (index == nullptr || index->type != vtNumber || base == nullptr || base->value == nullptr)
            return nullptr;
        EValueArray* array = base->value->getArray();
        // Rounded half away from zero, as the resolver does; negative
        // indexes and NaN are left to it.
        if (array == nullptr || !(index->number >= 0.0f))
            return nullptr;
        double position = static_cast<double>(index->number) + 0.5;
        if (!(position < static_cast<double>(array->count)))
            return nullptr;
        return array->items[static_cast<int>(position)];
    }

    // The value of the scene variable a run-time name designates
    // ("::#%k") when the resolver has kept the scene's script for the slot
    // and the name, interned, is one the script's index already knows:
    // one probe by pointer, without the resolver. Null otherwise (which then takes
    // its whole path, which gives the same value or makes the variable).
    // Out of line: inlined into the block walks, it slowed their loops of
    // plain arithmetic.
    static EValue* keptSceneVariable(const EValueSceneObject& sceneObject);

    // --- State ------------------------------------------------------------

    HoContent* content;
    HoScene* scene;
    EValue sceneValue;                          // "#scene" (vtScene), also the variable "#scene"
    HoScriptCommand* currentCommand = nullptr;  // whose handler or compile step runs
    HoScriptBlock* topBlock = nullptr;
    EArray<HoScriptClosure*> timedClosures;     // grow step 10
    EArray<HoScriptClosure*> waitClosures;      // grow step 10
    // Every live closure made by this script or for one of its tasks,
    // wherever it waits: elements of any scene, their effects and other
    // scripts' lists hold closures of this script, and outlive it.
    EArray<HoScriptClosure*> referringClosures;
    // Every animation-time event on a signal of this script, on elements of
    // any scene (EScriptEvent lists and unlists itself).
    EArray<EScriptEvent*> signalEvents;
    ENamedArray<HoScriptVariable*> variables{50};
    ENamedArray<HoScriptFunction*> functions{50};
    ENamedArray<HoScriptTask*> tasks{50};
    ENamedArray<HoScriptSignal*> signals{10};
    ENamedArray<HoScriptObject*> objects{10};
    EProducer<HoScriptObject> objectPool;
    HoScriptFunction* onEscape = nullptr;       // a right click calls it when declared
    HoScriptFunction* onDummyClick = nullptr;   // a press that hits nothing calls it
    EProducer<HoScriptCommand> commandPool;
    EProducer<HoScriptParameter> parameterPool;  // runs of a signature's length
    EProducer<HoScriptBlock> blockPool;
    EProducer<HoScriptLocals> localsPool;
    EProducer<HoScriptVariable> variablePool;
    EProducer<HoScriptFunction> functionPool;
    EProducer<HoScriptTask> taskPool;
    EProducer<HoScriptSignal> signalPool;
    EProducer<EValueIndexing> indexingPool;
    EProducer<EValueProperty> propertyPool;
    EProducer<EValueSceneObject> sceneObjectPool;
    EProducer<EValueArray> arrayPool;
    EProducer<EValue> valuePool;                 // values while the scene offers no pool of its own
    EArray<HoSound*> sounds;                     // acquired by the scripts
    EArray<const char*> includeDirectories;      // interned folders of the files being read

protected:
    // Arrays and slot values of "##" and "#&" variables come from the global
    // scene's pools, all others from this scene's.
    EValueArray* newArray(bool global) override;
    EValue* newValue(bool global) override;

private:
    // What read and write share: variables give their value, an existing
    // array slot is taken directly, other compiled references are resolved;
    // a literal reads as itself and designates nothing to write.
    EValue* designate(EValue* value, bool forWrite)
    {
        if (value == nullptr)
            return nullptr;
        if (value->type == vtVariable) {
            HoScriptVariable* variable = value->getVariable();
            return variable != nullptr ? variable->value.get() : nullptr;
        }
        if (value->type == vtIndexing) {
            if (EValue* slot = existingArraySlot(*value->getIndexing()))
                return slot;
        }
        if (value->type == vtSceneObject && value->pointer != nullptr) {
            if (EValue* kept = keptSceneVariable(*value->getSceneObject()))
                return kept;
        }
        if (isCompiledReference(value->type))
            return resolveValue(value, forWrite);
        return forWrite ? nullptr : value;
    }

    // True for the value types that resolving follows.
    static bool isCompiledReference(int32_t type)
    {
        return type == vtIndexing || type == vtProperty || type == vtSceneObject || type == vtObject;
    }

    void markSceneChangedThroughSeam();
    void reportUnboundProfileWrite(const EValue* slot);
    HoScriptVariable* makeVariable(const char* internedName, EValue* bindTo);
    // openedAt: the line of the "{" that opened the block; 0 for the
    // outermost level. True when the text ended inside the block (or a
    // block within it), which is then reported once. misclosedAt: the
    // latest "{" line whose block was closed by a "}" indented less than
    // that line, shared by the whole text.
    bool parseBlock(EWordReader& words, HoScriptBlock* block, const char* label, int openedAt, bool atFront,
                    int depth, int& misclosedAt);
    void skipNestedBlock(EWordReader& words, const char* label);
    void compileSceneObject(char letter, const char* word, size_t separator, EValue& result);
    void compileIndexing(char letter, const char* word, size_t close, EValue& result);
    void compileVariable(const char* name, EValue& result);

    // The indexes beside the named lists. Variables whose name aliases an
    // array slot ("$list_05") are left out: finding one rebinds the slot, so
    // it always takes the whole path of getVariable.
    HoScriptNameIndex<HoScriptVariable> plainVariables_;
    HoScriptNameIndex<HoScriptFunction> functionIndex_;
    HoScriptNameIndex<HoScriptTask> taskIndex_;
    HoScriptNameIndex<HoScriptSignal> signalIndex_;

    EArray<const char*> filesBeingRead_;               // interned paths, for include loops
    HoScriptVariable* currentTaskVariable_ = nullptr;  // "#@" of the global script
    HoScriptVariable* currentElementVariable_ = nullptr;  // "#$"
    bool* changedFlag_ = nullptr;      // the seam's flag for the scene, or null
    uint64_t changedFlagEpoch_ = 0;    // the lookup epoch changedFlag_ was asked in; 0 (no epoch) while null
};

// A script that runs nothing more: one retired. Every place that would run a
// script's code for someone else (the executor, closures, effect and skeleton
// callbacks) asks here first.
inline bool isDeadScript(const HoScriptContext* script) { return script != nullptr && script->retired; }
inline bool isDeadFunction(const HoScriptFunction* function)
{
    return function != nullptr && isDeadScript(function->context);
}
// A task or block put aside across a call into a script is made current
// again only while its script stands: the call may have retired it (it then
// waits, swept, in the limbo until the frame ends).
inline HoScriptTask* standingOrNull(HoScriptTask* task) { return task != nullptr && isDeadScript(task->context) ? nullptr : task; }
inline HoScriptBlock* standingOrNull(HoScriptBlock* block)
{
    return block != nullptr && isDeadScript(block->owner) ? nullptr : block;
}
