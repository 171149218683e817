// HoProfileSlot: one of a content's profile slots and its persistent
// variables (the "&" variables of the scripts).
//
// A content keeps eleven slots; 1 to 10 are the player's profiles, slot 0 is
// never used. Each slot owns its variables and their values (pools of the
// slot). The profiles list that names the slots and stores their variables is
// read and written by the content.
#pragma once

#include "Core/ENamedArray.h"
#include "Core/EProducer.h"
#include "Script/EValue.h"
#include "Script/HoScriptVariable.h"

class Strova;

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
    // none value from the slot's pool and the saved mark set.
    HoScriptVariable* findOrCreateVariable(const char* name);
    // Empties the name and every variable's value.
    void reset();

    Strova* engine = nullptr;
    EValue* name = nullptr;  // the game scene's "##profile_name_NN" value, once bound
    ENamedArray<HoScriptVariable*> variables;

private:
    EProducer<HoScriptVariable> variablePool_;
    EProducer<EValue> valuePool_;
};

