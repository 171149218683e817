// Tests of the player options: reading "options.cfg" text, the loose switch
// reading, and the eight lines written back.
#include "Game/HoGameOptions.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

void readText(HoGameOptions& options, const std::string& text) { readOptionsText(options, text.data(), text.size()); }

} // namespace

TEST(HoGameOptions, ReadingClampsAndIgnoresWhatItDoesNotKnow)
{
    struct Case {
        const char* text;
        EValue HoGameOptions::*option;
        float expected;
    };
    const Case cases[] = {
        {"fullscreen=7", &HoGameOptions::fullscreen, 1},
        {"fullscreen=-3", &HoGameOptions::fullscreen, 0},
        {"fullscreen=0", &HoGameOptions::fullscreen, 0},
        {"hardware_cursor=1", &HoGameOptions::hardwareCursor, 1},
        {"hardware_cursor=x", &HoGameOptions::hardwareCursor, 1},  // 'x' counts as 72
        // A run of digits past the int range saturates: wrapping would read 0.
        {"fixed_aspect_ratio=4294967296", &HoGameOptions::fixedAspectRatio, 1},
        {"hd_graphics=-4294967296", &HoGameOptions::hdGraphics, 0},
        {"hd_graphics=0 1", &HoGameOptions::hdGraphics, 0},  // reading stops at the blank
        // A word says what it means (read digit by digit, "off" would be on).
        {"fullscreen=off", &HoGameOptions::fullscreen, 0},
        {"hd_graphics=False", &HoGameOptions::hdGraphics, 0},
        {"hardware_cursor=yes", &HoGameOptions::hardwareCursor, 1},
        {"music=1.5", &HoGameOptions::music, 1},
        {"music=abc", &HoGameOptions::music, 1},
        {"music=-abc", &HoGameOptions::music, 0},
        {"music=0.5 and more", &HoGameOptions::music, 0.5f},
        {"cutscene_music=0.25", &HoGameOptions::cutsceneMusic, 0.25f},
        {"sfx=", &HoGameOptions::sfx, 0},
        {"voice=0.1\r\nvoice=0.9", &HoGameOptions::voice, 0.9f},  // the last value counts
        // Not recognised: blanks around "=", no "=", another key, case.
        {"music = 0.1", &HoGameOptions::music, 0.75f},
        {"music", &HoGameOptions::music, 0.75f},
        {"musics=0.1", &HoGameOptions::music, 0.75f},
        {"Fullscreen=0", &HoGameOptions::fullscreen, 1},
        // Line ends of every kind; the value ends with its line.
        {"sfx=0.2\rvoice=0.3\nmusic=0.4", &HoGameOptions::music, 0.4f},
        {"fullscreen=0=1", &HoGameOptions::fullscreen, 1},  // the value "0=1" reads 131
    };
    for (const Case& c : cases) {
        HoGameOptions options;
        readText(options, c.text);
        const EValue& value = options.*c.option;
        EXPECT_TRUE(value.isNumber()) << c.text;
        EXPECT_FLOAT_EQ(value.number, c.expected) << c.text;
    }
}

TEST(HoGameOptions, LooseSwitchReadingSaturates)
{
    struct Case {
        const char* text;
        int expected;
    };
    const Case cases[] = {
        {"", 0},
        {"-", 0},
        {"12", 12},
        {"-12", -12},
        {"abc", 5451},  // 49, 50, 51 as digits
        {"1 2", 1},
        {"99999999999999999999", INT_MAX},
        {"-99999999999999999999", -INT_MAX},
        {"4294967296", INT_MAX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseLooseSwitch(c.text), c.expected) << c.text;
    EXPECT_EQ(parseLooseSwitch(nullptr), 0);
}

TEST(HoGameOptions, SavedTextHasTheEightLinesInOrder)
{
    HoGameOptions options;
    EXPECT_EQ(formatOptionsText(options), "fullscreen=1\n"
                                          "hardware_cursor=0\n"
                                          "music=0.750\n"
                                          "cutscene_music=0.750\n"
                                          "sfx=0.750\n"
                                          "voice=0.750\n"
                                          "fixed_aspect_ratio=0\n"
                                          "hd_graphics=1\n");

    // Scripts may store anything: switches are rounded half away from zero,
    // values that are not numbers are written as 0.
    options.fullscreen.setText("on");
    options.hardwareCursor.setNumber(2.5f);
    options.music.setNumber(0.1236f);
    options.cutsceneMusic.setNone();
    options.sfx.setNumber(1);
    options.voice.setNumber(0);
    options.fixedAspectRatio.setNumber(-0.5f);
    options.hdGraphics.setNumber(0.49f);
    options.musicFadeOff.setNumber(1);  // never saved
    const std::string text = formatOptionsText(options);
    EXPECT_EQ(text, "fullscreen=0\n"
                    "hardware_cursor=3\n"
                    "music=0.124\n"
                    "cutscene_music=0.000\n"
                    "sfx=1.000\n"
                    "voice=0.000\n"
                    "fixed_aspect_ratio=-1\n"
                    "hd_graphics=0\n");

    // What is written reads back (clamped into range).
    HoGameOptions reread;
    readText(reread, text);
    EXPECT_FLOAT_EQ(reread.hardwareCursor.number, 1);
    EXPECT_FLOAT_EQ(reread.music.number, 0.124f);
    EXPECT_FLOAT_EQ(reread.fixedAspectRatio.number, 0);
    EXPECT_FLOAT_EQ(reread.sfx.number, 1);
}

// A full-screen switch the window refused is saved as asked while the option
// still holds the value the refusal set; a value set since, or read from the
// file, is saved as it is.
TEST(HoGameOptions, ARefusedFullScreenIsSavedAsAsked)
{
    struct Case {
        const char* what;
        int asked;
        float shown;
        const char* saved;
    };
    const Case cases[] = {
        {"full screen refused", 1, 0, "fullscreen=1\n"},
        {"leaving full screen refused", 0, 1, "fullscreen=0\n"},
        {"set by a script since", 1, 2, "fullscreen=2\n"},
        {"nothing refused", -1, 0, "fullscreen=0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HoGameOptions options;
        options.fullscreenAsked = c.asked;
        options.fullscreen.setNumber(c.shown);
        EXPECT_EQ(formatOptionsText(options).substr(0, 13), c.saved);
    }

    HoGameOptions options;
    options.fullscreenAsked = 1;
    options.fullscreen.setNumber(0);
    readText(options, "fullscreen=0\n");
    EXPECT_EQ(formatOptionsText(options).substr(0, 13), "fullscreen=0\n") << "the file read is the ask";
}

TEST(HoGameOptions, SwitchesCountAsOnWhenTheyRoundToNonZero)
{
    EXPECT_TRUE(optionIsOn(EValue::makeNumber(0.5f)));
    EXPECT_TRUE(optionIsOn(EValue::makeNumber(-0.5f)));
    EXPECT_FALSE(optionIsOn(EValue::makeNumber(0.49f)));
    EXPECT_FALSE(optionIsOn(EValue::makeText("1")));
    EXPECT_FALSE(optionIsOn(EValue()));
}
