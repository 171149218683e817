// HoProfileSlot: one of a content's profile slots and its persistent
// variables (the "&" variables of the scripts).
//
// A content keeps eleven slots; 1 to 10 are the player's profiles, slot 0 is
// never used. Each slot owns its variables and their values (pools of the
// slot). The profiles list that names the slots and stores their variables is
// read and written by the content.
//
// A script may put into a slot's variable what a scene owns (an element, a
// scene's array): when that goes, the sweep makes the value none, but keeps
// an array's contents by copying them into the slot's own pools, so the
// profile still holds and saves what it was given.
#pragma once

#include "Core/ENamedArray.h"
#include "Core/HoKept.h"
#include "Core/EProducer.h"
#include "Script/EValue.h"
#include "Script/HoScriptVariable.h"

class Strova;
class HoSaveStream;
class HoXmlArchive;

class HoProfileSlot {
public:
    // Profile numbers a slot can be selected by.
    static constexpr int kFirstProfile = 1;
    static constexpr int kLastProfile = 10;
    static constexpr int kSlotCount = 11;

    HoProfileSlot() : variables(10) {}
    HoProfileSlot(const HoProfileSlot&) = delete;
    HoProfileSlot& operator=(const HoProfileSlot&) = delete;

    // The current profile of a "##profile_index" value: the number rounded
    // half away from zero when it is a finite number from 1 to 10, else 0
    // (no profile).
    static int profileNumber(const EValue* indexValue);

    // The slot variable of name (interned here), made when missing with a
    // none value from the slot's pool and the saved mark set. A new name of
    // at most 63 characters ending in "_" and two digits NN also finds or
    // makes the variable named without them, makes its value an array when
    // it is not one, and puts the new variable's value into slot NN: the two
    // are one value.
    HoScriptVariable* findOrCreateVariable(const char* name);
    // Empties the name and every variable's value.
    void reset();
    // Trades names (as texts) and variables with other (deleting a profile
    // moves the later ones down).
    void exchange(HoProfileSlot& other);

    // The slot in the profiles list: binary from version 10 its name (null
    // without name text), from version 30 'V' records (name, value) of every
    // saved variable and an 'X'; XML a "Name" and "PROFILES_VARS" with one
    // "var" per saved variable (variables holding a "__hash__" function are
    // left out). Loading finds or makes the variables it reads. False only
    // when a binary read fails.
    bool serializeBinary(HoSaveStream& stream);
    bool serializeXml(HoXmlArchive& archive);

    // The slot's own pools, which the sweep copies into.
    EProducer<EValue>& valuePool() { return valuePool_; }
    EProducer<EValueArray>& arrayPool() { return arrayPool_; }

    Strova* engine = nullptr;
    HoKept<EValue> name;  // the game scene's "##profile_name_NN" value, once bound
    ENamedArray<HoScriptVariable*> variables;

private:
    void linkAlias(HoScriptVariable* variable);
    void relinkAliases();

    EProducer<HoScriptVariable> variablePool_;
    EProducer<EValue> valuePool_;
    EProducer<EValueArray> arrayPool_;
};

