// The number readers of the engine's own text formats (configuration values,
// atlas maps, font lists, particle and animation definitions).
//
// They never fail and test no character for being a digit: reading stops at
// the end of the text or at the first character below "!" (taken as a signed
// byte, so every byte from 128 up also stops it), and every other character
// counts as its code minus 48. Data files therefore write switches as 0 and 1;
// "true" reads 75343, "12abc" reads 17451, and a text that starts with a blank
// reads 0. Callers that want a fraction take parseFloat: parseInt counts "."
// as -2, so "1.5" reads 85.
#pragma once

// An optional leading "-", then value = value * 10 + (c - 48) per character in
// wrapping 32-bit arithmetic. Null reads 0.
int parseInt(const char* text);

// Single precision: an optional leading "-"; characters before the first "."
// build the integer part as parseInt does; each character after it adds
// (c - 48) / 10^k for its k-th place. Null reads 0.
float parseFloat(const char* text);

// True when c ends a number or a token: the end of the text, a blank, a
// control character or any byte from 128 up.
inline bool endsNumber(char c) { return static_cast<signed char>(c) < '!'; }

// A switch written as a word, up to the first blank: 1 for true, yes and on,
// 0 for false, no and off (in any case), -1 for any other text or null.
int parseSwitchWord(const char* text);
