// Text forms of script values: what `msg`, text joins, data stores and the
// log print for a value.
//
//   number      "%.2f" when x rounded to hundredths is not whole, else the
//               whole number: 2.5 -> "2.50", 3 -> "3", 2.999 -> "3",
//               -1.5 -> "-1.50", 0.004 -> "0"
//   text        the text
//   element     "$" scene ":" element        group      "$$" group
//   scene       "c'" scene                    item       "^" item
//   sound       "s'" resource name
//   function    "&" scene ":" name            task       "@" scene ":" name
//   signal      "!" scene ":" name
//   variable    the text of its value         none       "?"
//   object      "Object: " name, then " Value: " and the text of its
//               assignable value when that is not none
//   time        the number in decimal
//   anything else (arrays, blocks, compiled references, identifiers): nothing
// A null reference appends its prefix only. Names come from EValueEntities.
//
// Numbers never depend on the process locale (the decimal point is always
// "."); formatLocalNumber is the one form that follows the user's locale.
#pragma once

#include "Script/EValue.h"

#include <cstddef>
#include <locale>
#include <string>

// Appends the text form of value to text.
void appendValueText(const EValue& value, std::string& text);

// Appends the text form of value to the zero-terminated text in buffer, which
// has room for capacity bytes. Never writes past the buffer: a text that does
// not fit is cut (at a character boundary) and the buffer stays terminated.
// Returns false when something was cut or the buffer held no terminator
// (then nothing is written).
bool appendValueText(const EValue& value, char* buffer, size_t capacity);

// The text form of value.
std::string valueText(const EValue& value);

// Appends the text form of a number (the number rule above).
void appendNumberText(float number, std::string& text);

// True when text begins with a digit, or with "-" followed by a digit.
bool isNumberStart(const char* text);

// The number in the user's locale (decimal separator and digit grouping of
// the user's settings), with 2 decimals when it has a fractional part and none
// when it is whole: 12 -> "12", 1234.5 -> "1,234.50" in an English locale.
// An environment naming a locale that is not installed falls back to "C".
std::string formatLocalNumber(float number);
// The same in a given locale.
std::string formatLocalNumber(float number, const std::locale& locale);
