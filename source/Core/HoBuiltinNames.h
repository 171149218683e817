// The built-in vocabulary of interned names.
//
// For every word of HoBuiltinNames.inc there is a constant `name_<word>`
// holding the word's text. HoNameTable::registerBuiltinNames inserts these
// constants themselves (no copy), so once registered they are the canonical
// interned pointers and code compares by pointer:
//
//     if (property == name_picked) ...
//
// kHoBuiltinNames lists the same constants in the order of insertion.
#pragma once

#define HO_BUILTIN_NAME(word) extern const char name_##word[];
#include "Core/HoBuiltinNames.inc"
#undef HO_BUILTIN_NAME

// Number of built-in names (599).
inline constexpr int kHoBuiltinNameCount = 0
#define HO_BUILTIN_NAME(word) +1
#include "Core/HoBuiltinNames.inc"
#undef HO_BUILTIN_NAME
    ;

// The built-in names in the order of insertion.
extern const char* const kHoBuiltinNames[kHoBuiltinNameCount];
