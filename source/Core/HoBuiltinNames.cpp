/*
 * Expands the word list twice: into one name_ array per word, then into a table in the same order.
 */
#include "Core/HoBuiltinNames.h"

#define HO_BUILTIN_NAME(word) const char name_##word[] = #word;
#include "Core/HoBuiltinNames.inc"
#undef HO_BUILTIN_NAME

const char* const kHoBuiltinNames[kHoBuiltinNameCount] = {
#define HO_BUILTIN_NAME(word) name_##word,
#include "Core/HoBuiltinNames.inc"
#undef HO_BUILTIN_NAME
};

static_assert(kHoBuiltinNameCount == 599, "the built-in vocabulary has 599 names");
