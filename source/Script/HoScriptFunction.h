// HoScriptFunction: a named function of one script.
//
// A function is either a script body declared with `fun` (bound to it when
// the script is linked) or a native function the engine installs by filling
// `native` and `nativeUser` of a function found by name. It is also how
// native code calls into scripts: look the function up by name in a script
// (HoScriptContext::getFunction) and call it.
//
// Functions come from the pool of their script context and are never deleted
// one by one. The match-3 board derives from this class and answers its own
// properties.
#pragma once

#include "Script/ENamedValue.h"
#include "Script/EValue.h"

class HoScene;
class HoScriptContext;
class HoScriptTask;
class HoScriptCommand;

// A function of the engine installed on a script function. It gets the
// function's user pointer (or, without one, the function's script context)
// and the calling command (null for calls from native code).
using HoScriptNativeFunction = void (*)(void* userOrContext, HoScriptCommand* command);

class HoScriptFunction {
public:
    // Calls nested deeper than this (on one thread) are refused with an
    // error: a function that calls itself without end stops there.
    static constexpr int kMaxCallDepth = 256;
    // The script calls nested on this thread now.
    static inline thread_local int callDepth = 0;
    // The script whose `call` command runs a native function, while it runs
    // (null when native code calls it): the command's arguments were
    // compiled in that script and are read there.
    static inline thread_local HoScriptContext* nativeCaller = nullptr;

    HoScriptFunction();
    virtual ~HoScriptFunction();
    HoScriptFunction(const HoScriptFunction&) = delete;
    HoScriptFunction& operator=(const HoScriptFunction&) = delete;

    // A new function of context named name (interned): not declared, no
    // native function, no owning task.
    void initialize(HoScriptContext* owner, const char* internedName);

    // The built-in properties: "name", "scene" (the script's "#scene" value)
    // and "is_defined"; null for any other name (property reads then fall
    // back to the property list).
    virtual EValue* getProperty(const char* internedName);

    // Runs the function with its owning task as the current task, and puts the
    // previous current task back afterwards. resetLocals clears the body's
    // local variables first (native callers pass it set). A native function
    // gets the calling command; a function that is neither declared nor
    // native does nothing.
    void call(bool resetLocals, HoScriptCommand* command);
    // A call from a script command of a declared function (context set),
    // as call(false, ...) does, with the body block already found (null
    // for none) and whether it is the function's own special block: the
    // path every script call takes.
    void callScript(HoScriptBlock* body, bool specialBlock);
    // Runs the declared body with one argument in its first formal parameter,
    // which gets its previous value back afterwards; nothing without a body.
    void callWithArgument(const EValue* argument);

    // True once a `fun` declaration is bound to the function.
    bool isDeclared() const { return funCommand != nullptr; }

    HoScene* scene = nullptr;            // the scene of its script
    HoScriptContext* context = nullptr;  // owner
    const char* name = nullptr;          // interned
    EValue nameValue;                    // "name" (vtText)
    EValue ownValue;                     // vtFunction, this function
    HoScriptTask* owningTask = nullptr;  // the task it was declared in, or of a task-function
    HoScriptCommand* funCommand = nullptr;  // slot 0 name, 1..8 formals, 9 the body
    EValue isDefinedValue;               // "is_defined": none until linked, then 1
    HoScriptNativeFunction native = nullptr;
    void* nativeUser = nullptr;
    EPropertiesArray properties;
    bool undefinedCallReported = false;  // a `call` of it found it neither declared nor native

private:
    void runBody(bool resetLocals);
};
