// HoGameOptions: the player's options kept in "options.cfg" (full screen,
// cursor, four volumes, fixed aspect, HD graphics) and the music fade-off.
//
// Each option is a number value, so the content can bind the options to
// script globals directly; scripts may store any value in them. Reading a
// value back as a switch or a number therefore goes through optionIsOn,
// optionInt and optionVolume, which count a value that is not a number as 0.
//
// The file is lines of key=value. Switches are read loosely: an optional "-",
// then every character up to the first blank or control character counts as
// a digit (its code minus "0"), and the result is clamped to 0..1; volumes are
// read with parseFloat and clamped to 0..1. Other keys and lines without "="
// are ignored; a key given twice takes its last value.
#pragma once

#include "Core/HoKept.h"
#include "Core/HoLiveObjects.h"
#include "Script/EValue.h"

#include <cstddef>
#include <string>

struct HoGameOptions {
    // Script globals are bound to the options: the lifetime check knows them
    // while they live, and the variables bound to them let go as they go.
    HoGameOptions() { liveobjects::made(this, sizeof(HoGameOptions), typeid(HoGameOptions).name()); }
    HoGameOptions(const HoGameOptions& other) : HoGameOptions() { *this = other; }
    HoGameOptions& operator=(const HoGameOptions&) = default;
    ~HoGameOptions()
    {
        keptrefs::released(this, sizeof(HoGameOptions));
        liveobjects::freed(this);
    }

    EValue fullscreen = EValue::makeNumber(1);
    EValue hardwareCursor = EValue::makeNumber(0);
    EValue music = EValue::makeNumber(0.75f);
    EValue cutsceneMusic = EValue::makeNumber(0.75f);
    EValue sfx = EValue::makeNumber(0.75f);
    EValue voice = EValue::makeNumber(0.75f);
    EValue fixedAspectRatio = EValue::makeNumber(0);
    EValue hdGraphics = EValue::makeNumber(1);
    EValue musicFadeOff = EValue::makeNumber(0);  // never saved
    // The full-screen switch asked for while the window could not take it
    // (no window manager): `fullscreen` is set back to what the window got,
    // so the options show it, and this is saved in its place while it holds
    // that value, so a start without full screen does not turn it off for
    // good. -1 when the window has what was asked.
    int fullscreenAsked = -1;
};

// The option rounded half away from zero; 0 for a value that is not a number.
int optionInt(const EValue& value);
// On when optionInt is not 0.
bool optionIsOn(const EValue& value);
// The number; 0 for a value that is not a number.
float optionNumber(const EValue& value);

// The loose reading of a switch value, before clamping. The digits saturate
// at the int range instead of overflowing, so a long run of digits can never
// wrap round to 0 or a negative value.
int parseLooseSwitch(const char* text);

// Applies the lines of an "options.cfg" text of length bytes to options.
// Returns the keys of the eight the game writes that the text has no line
// for, in the file's order and joined by ", " (empty when it has them all):
// a file cut at a line end, or edited by hand, leaves them at their
// defaults.
std::string readOptionsText(HoGameOptions& options, const char* text, size_t length);

// What makes an "options.cfg" text damaged, with its line ("line 3: ..."),
// or empty when it is sound. The game writes its file whole, every line
// ended, so a file that is empty (blanks only), ends in a line without its
// end (cut while written or copied) or holds control bytes (zeroed by a
// crash) did not come out of a save: reading what is left of it would lose
// the player's settings without a word.
std::string optionsTextDamage(const char* text, size_t length);

// The eight lines of "options.cfg", in their fixed order: switches as
// integers, volumes with three decimals; full screen as asked (see
// fullscreenAsked).
std::string formatOptionsText(const HoGameOptions& options);
