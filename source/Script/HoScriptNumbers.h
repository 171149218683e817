// The number words of scripts.
//
// A parameter word that starts with a digit, or with "-" and a digit, is a
// number, read by these rules (they are the language, quirks included):
//
//   digits before a "." build the whole part; each digit after it adds its
//   place value; a second "." starts the fraction again     1.2.5 -> 1.7
//   "-" anywhere negates                                    3- -> -3
//   "f" scales by 0.1, "t" by 0.01                          15f -> 1.5, 250t -> 2.5
//   every other character is skipped                        1e5 -> 15, 12abc -> 12
//
// A word like ".5" is not a number at all (it starts with neither): the
// compiler reads it as a property path.
#pragma once

// The number of a word by the rules above (0 for null).
float readScriptNumber(const char* word);
