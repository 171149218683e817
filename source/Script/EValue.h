// EValue: the 16-byte tagged value of scripts, properties and saves.
//
// A value is a 64-bit payload and a 32-bit type code, copied by plain
// assignment. Numbers keep a float in the low half of the payload, every
// reference type a pointer, times a 64-bit unsigned integer. The setters clear
// the whole payload before they store, so two values of one type hold the same
// thing exactly when their payload bits are equal: identity comparison and
// copies always work on the whole 64 bits, never on a half (pointers and times
// need all of them on a 64-bit build).
//
// A value never owns what it points to: scene objects belong to their scene,
// script entities and arrays to the pools of a script context, sounds to the
// resource cache, texts to the interned-name table or to a parsed script.
//
// The compiled references (EValueIndexing, EValueProperty, EValueSceneObject)
// are left in parameter slots by the script compiler and followed again at
// every use by EValueResolver (EValueResolver.h).
#pragma once

#include "Core/EArray.h"
#include "Core/HoKept.h"

#include <cstdint>

class ESceneElement;
class ESceneGroup;
class HoScene;
class HoInventoryItem;
class HoSound;
class HoScriptFunction;
class HoScriptTask;
class HoScriptSignal;
class HoScriptBlock;
class HoScriptVariable;
class HoScriptObject;
struct EValue;
struct EValueIndexing;
struct EValueProperty;
struct EValueSceneObject;

// The type codes. They are written into saves, so they never change; codes 3
// and 20 are not used.
enum EValueType : int32_t {
    vtNone = 0,           // nothing; every value taken fresh from a pool is none
    vtNumber = 1,         // float
    vtText = 2,           // zero-terminated text (interned, or a word of a parsed script)
    vtElement = 4,        // ESceneElement
    vtGroup = 5,          // ESceneGroup
    vtScene = 6,          // HoScene
    vtInventoryItem = 7,  // HoInventoryItem
    vtSound = 8,          // HoSound (also music and voice)
    vtFunction = 9,       // HoScriptFunction
    vtTask = 10,          // HoScriptTask
    vtSignal = 11,        // HoScriptSignal
    vtBlock = 12,         // HoScriptBlock; only in parameter slots of commands
    vtVariable = 13,      // HoScriptVariable; resolving follows it to the variable's value
    vtArray = 14,         // EValueArray
    vtIndexing = 15,      // EValueIndexing (compiled x[i] or x[i,j])
    vtProperty = 16,      // EValueProperty (compiled a.b)
    vtSceneObject = 17,   // EValueSceneObject (compiled scene::object)
    vtIdentifier = 18,    // an uncompiled word (interned text) left for the compiler
    vtObject = 19,        // HoScriptObject
    vtTime = 21,          // 64-bit unsigned time stamp from data stores
};

// The highest type code.
inline constexpr int32_t kLastValueType = vtTime;

// True for the codes of the table above (0 to 21 without 3 and 20).
bool isValueType(int32_t code);

// The name of a type code as saves write it ("vtNumber"), or null for a code
// that is not a type.
const char* valueTypeName(int32_t code);

// True for the types whose payload is a pointer (texts, references, arrays,
// compiled references, identifiers, objects).
bool isPointerValueType(int32_t code);

// A script array: slot i points to a value, or is null when never written.
// Arrays come from the array pool of a script context; grow step 10.
using EValueArray = EArray<EValue*, 0>;

struct EValue {
    union {
        float number;
        const char* text;
        void* pointer;
        uint64_t time;
        uint64_t bits = 0;  // the whole payload
    };
    int32_t type = vtNone;

    // Value makers.
    static EValue makeNone() { return EValue{}; }
    static EValue makeNumber(float x)
    {
        EValue v;
        v.setNumber(x);
        return v;
    }
    static EValue makeText(const char* t)
    {
        EValue v;
        v.setText(t);
        return v;
    }
    static EValue makeTime(uint64_t t)
    {
        EValue v;
        v.setTime(t);
        return v;
    }
    // A value of a pointer type (texts, references, arrays, objects...).
    static EValue makePointer(EValueType pointerType, const void* p)
    {
        EValue v;
        v.setPointer(pointerType, p);
        return v;
    }

    // Setters: each clears the whole payload first.
    void setNone()
    {
        bits = 0;
        type = vtNone;
    }
    void setNumber(float x)
    {
        bits = 0;
        number = x;
        type = vtNumber;
    }
    void setText(const char* t) { setPointer(vtText, t); }
    void setTime(uint64_t t)
    {
        bits = 0;
        time = t;
        type = vtTime;
    }
    // An object already retired (swept, waiting in a content's limbo) is
    // not taken: the value becomes none (keptrefs::retired).
    void setPointer(EValueType pointerType, const void* p)
    {
        bits = 0;
        if (pointerType != vtText && pointerType != vtIdentifier && keptrefs::retired(p) &&
            keptrefs::refusedRetired("a script value", p)) {
            type = vtNone;
            return;
        }
        pointer = const_cast<void*>(p);
        type = pointerType;
    }
    void setElement(ESceneElement* p) { setPointer(vtElement, p); }
    void setGroup(ESceneGroup* p) { setPointer(vtGroup, p); }
    void setScene(HoScene* p) { setPointer(vtScene, p); }
    void setInventoryItem(HoInventoryItem* p) { setPointer(vtInventoryItem, p); }
    void setSound(HoSound* p) { setPointer(vtSound, p); }
    void setFunction(HoScriptFunction* p) { setPointer(vtFunction, p); }
    void setTask(HoScriptTask* p) { setPointer(vtTask, p); }
    void setSignal(HoScriptSignal* p) { setPointer(vtSignal, p); }
    void setBlock(HoScriptBlock* p) { setPointer(vtBlock, p); }
    void setVariable(HoScriptVariable* p) { setPointer(vtVariable, p); }
    void setArray(EValueArray* p) { setPointer(vtArray, p); }
    void setIndexing(EValueIndexing* p) { setPointer(vtIndexing, p); }
    void setProperty(EValueProperty* p) { setPointer(vtProperty, p); }
    void setSceneObject(EValueSceneObject* p) { setPointer(vtSceneObject, p); }
    void setIdentifier(const char* word) { setPointer(vtIdentifier, word); }
    void setObject(HoScriptObject* p) { setPointer(vtObject, p); }

    // Copies source, or makes this value none when source is missing. (The
    // `set` path: a value of a retired script may still name what went with
    // it, and such a copy gives none, as setPointer does.)
    void assign(const EValue* source)
    {
        if (source == nullptr)
            setNone();
        else if (source->type >= vtElement && source->type <= vtObject && source->type != vtIdentifier &&
                 keptrefs::retired(source->pointer) && keptrefs::refusedRetired("a script value", source->pointer))
            setNone();
        else
            *this = *source;
    }

    bool isNone() const { return type == vtNone; }
    bool isNumber() const { return type == vtNumber; }
    bool isText() const { return type == vtText; }

    // The number, or fallback when the value is not a number.
    float numberOr(float fallback) const { return type == vtNumber ? number : fallback; }
    // The text of a text value, else null.
    const char* getText() const { return type == vtText ? text : nullptr; }

    // Typed pointers: the payload when the value has that type, else null.
    ESceneElement* getElement() const { return as<ESceneElement>(vtElement); }
    ESceneGroup* getGroup() const { return as<ESceneGroup>(vtGroup); }
    HoScene* getScene() const { return as<HoScene>(vtScene); }
    HoInventoryItem* getInventoryItem() const { return as<HoInventoryItem>(vtInventoryItem); }
    HoSound* getSound() const { return as<HoSound>(vtSound); }
    HoScriptFunction* getFunction() const { return as<HoScriptFunction>(vtFunction); }
    HoScriptTask* getTask() const { return as<HoScriptTask>(vtTask); }
    HoScriptSignal* getSignal() const { return as<HoScriptSignal>(vtSignal); }
    HoScriptBlock* getBlock() const { return as<HoScriptBlock>(vtBlock); }
    HoScriptVariable* getVariable() const { return as<HoScriptVariable>(vtVariable); }
    EValueArray* getArray() const { return as<EValueArray>(vtArray); }
    EValueIndexing* getIndexing() const { return as<EValueIndexing>(vtIndexing); }
    EValueProperty* getProperty() const { return as<EValueProperty>(vtProperty); }
    EValueSceneObject* getSceneObject() const { return as<EValueSceneObject>(vtSceneObject); }
    HoScriptObject* getObject() const { return as<HoScriptObject>(vtObject); }

    // Same type and the same 64 payload bits: the same number bits, the same
    // text pointer, the same object. (Script comparisons of numbers and texts
    // by content belong to the flow commands.)
    bool identical(const EValue& other) const { return type == other.type && bits == other.bits; }

private:
    template <typename T>
    T* as(EValueType wanted) const
    {
        return type == wanted ? static_cast<T*>(pointer) : nullptr;
    }
};

static_assert(sizeof(EValue) == 16, "EValue is a 64-bit payload and a 32-bit type code");

// x[i] or x[i,j]: a base value, the first index and, for two indexes, a second
// index value taken from the scene's value pool (null for one index).
struct EValueIndexing {
    EValue base;
    EValue index;
    EValue* secondIndex = nullptr;
};

// a.b: the object value and the interned property name.
struct EValueProperty {
    EValue object;
    const char* name = nullptr;
};

// scene::object: the scene value, the name value and what is looked for
// (vtElement, vtGroup, vtFunction, vtTask, vtSignal or vtVariable).
//
// The resolver keeps what the last look-up of a script entity found, with
// the scene and name it was found under; it is used again only while those
// are the same and no script context or entity source has come or gone
// since (EValueResolver).
struct EValueSceneObject {
    EValue scene;
    EValue name;
    int32_t targetType = vtNone;

    uint64_t cachedEpoch = 0;              // 0: nothing kept
    const void* cachedScene = nullptr;
    const char* cachedName = nullptr;
    void* cachedEntity = nullptr;          // HoScriptVariable*, or the EValue* of a function, task or signal
};
