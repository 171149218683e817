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
// Entities are found by interned name in linear lists and made on first use;
// none is deleted before the context goes. Every record comes from a pool of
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
#include "Script/HoScriptObject.h"
#include "Script/HoScriptSignal.h"
#include "Script/HoScriptTask.h"
#include "Script/HoScriptVariable.h"

#include <string>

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

    HoScriptContext(HoContent* owningContent, HoScene* owningScene);
    // Deletes the closures still listed (each also leaves the closure list of
    // its task's scene); the pools free every record.
    ~HoScriptContext() override;

    HoScriptContext(const HoScriptContext&) = delete;
    HoScriptContext& operator=(const HoScriptContext&) = delete;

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

    // Binds every task to the scene's task-info record of the same name (or
    // to none), which then receives the tasks' state digits.
    void bindTaskInfos();

    // The global scene's context, or null when none is known.
    HoScriptContext* globalScript() const;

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
    // The text reportError sends.
    static std::string formatError(const char* message, const char* label, int line);

    // --- Parsing, compiling and running -----------------------------------
    // The entry points scenes and the content call; parsing, compiling and the
    // executor fill them in (HoScriptContextRuntime.cpp).

    void loadSceneScripts();
    void loadScriptFile(const char* path, HoScriptBlock* block, const char* label);
    void parseScriptText(const char* text, HoScriptBlock* block, const char* label, bool atFront);
    void compile();
    void runInitialization();
    void tickTimedClosures();
    void advanceSignals();
    void resumeSignalWaits();
    void runMainBlock();
    void endFrameSignals();
    void flushTimedClosures();
    // Whether blocking script work is pending: a blocking timed closure, a
    // wait, a signal waited on, or a task with pending closures. Saves wait.
    bool isBusy() const;

    // --- State ------------------------------------------------------------

    HoContent* content;
    HoScene* scene;
    EValue sceneValue;                          // "#scene" (vtScene), also the variable "#scene"
    HoScriptCommand* currentCommand = nullptr;  // whose handler or compile step runs
    HoScriptBlock* topBlock = nullptr;
    EArray<HoScriptClosure*> timedClosures;     // grow step 10
    EArray<HoScriptClosure*> waitClosures;      // grow step 10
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
    HoScriptVariable* makeVariable(const char* internedName, EValue* bindTo);
    bool loadsSoundsAtRuntime() const;
};
