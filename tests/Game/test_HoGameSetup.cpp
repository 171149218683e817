// Tests of the game's set-up files: the game description "game.xml" (from the
// data folder or "data.pak"), "options.cfg" in the state folder, and the
// choice between the HD and SD data.
#include "Core/EArchiveResourceLoader.h"
#include "Core/HoScreenMetrics.h"
#include "Game/HoGame.h"
#include "Kit/Base/KSystem.h"
#include "Support/ArchiveFixtures.h"
#include "Support/LeakChecks.h"
#include "Support/MessageCatcher.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Writes small description, options and archive files into a scratch folder, lets a HoGame read
// them, and compares the resulting fields, log lines and files left on disk. A test puts its files
// in place first, then makes the game, then calls the reader, because the game looks for them by
// fixed names. Options go through a full circle: read, changed in memory, saved, and the bytes
// checked. The derived quality fixture adds two archives and opens a window, so that the texture
// size, the options and the description together decide which data is mounted.
class HoGameSetupTest : public testing::Test {
protected:
    void TearDown() override
    {
        // The faked texture size, the UI scale and the loader instance do not belong to a HoGame,
        // so they outlive it. Without this reset an SD test would leave a scale of 0.5 behind, and
        // a mounted archive would upset later tests that count the mounted paths.
        KWindow::fakeMaxTextureSize(0);
        uiScale() = 1;
        EArchiveResourceLoader::deleteInstance();
    }

    // A game whose state folder lies inside the scratch data folder.
    std::unique_ptr<HoGame> makeGame()
    {
        auto game = std::make_unique<HoGame>();
        // The options path is built from the state path, so it is set before a test can read or
        // save. With an empty state path both calls do nothing and report failure.
        game->setStatePath(statePath());
        return game;
    }
    // Only builds the path. The folder need not exist yet, which the test of a missing options
    // file relies on.
    std::string statePath() const { return folder / "state"; }

    // The elements go in unescaped, so a row can pass character data, empty elements or repeated
    // keys. Rows that need broken XML or another root element write the whole file text
    // themselves.
    static std::string gameXml(const std::string& elements)
    {
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Game>" + elements + "</Game>\n";
    }

    // The game is handed only the state path, yet it finds game.xml and the archives in this
    // folder, so the folder must live as long as a test's game reads files.
    fixtures::DataFolder folder;
};

} // namespace

TEST_F(HoGameSetupTest, GameDescriptionTable)
{
    // The check receives the game as well as the info because ShowMousePointer ends up in the game
    // and not in HoGameInfo. The read flag is the expected return value of readGameXml().
    struct Case {
        const char* what;
        std::string file;
        bool read;
        std::function<void(const HoGameInfo&, const HoGame&)> check;
    };
    const Case cases[] = {
        {"defaults without elements", gameXml(""), true,
         [](const HoGameInfo& info, const HoGame& game) {
             EXPECT_TRUE(info.wideScreen);
             EXPECT_TRUE(info.hdResolution);
             EXPECT_FALSE(info.collectorsEdition);
             EXPECT_FLOAT_EQ(info.screenWidth, 2048);
             EXPECT_FLOAT_EQ(info.wideScreenWidth, 2560);
             // -1 stands for "no font scale given". Empty and zero texts further down lead to the
             // same value, so code that uses the scale has to test for it before dividing.
             EXPECT_FLOAT_EQ(info.fontScale, -1);
             EXPECT_EQ(info.gameName, "PelluxGame");
             EXPECT_EQ(info.safeGameName, "PelluxGame");
             EXPECT_TRUE(game.showMousePointer());
         }},
        {"WideScreen no", gameXml("<WideScreen>no</WideScreen>"), true,
         [](const HoGameInfo& info, const HoGame&) { EXPECT_FALSE(info.wideScreen); }},
        {"empty WideScreen", gameXml("<WideScreen></WideScreen>"), true,
         [](const HoGameInfo& info, const HoGame&) { EXPECT_FALSE(info.wideScreen); }},
        {"blank WideScreen", gameXml("<WideScreen>  </WideScreen>"), true,
         [](const HoGameInfo& info, const HoGame&) { EXPECT_FALSE(info.wideScreen); }},
        {"switches by their first letter",
         gameXml("<CollectorsEdition>Yes</CollectorsEdition><HDResolution>false</HDResolution>"
                 "<iPhone>true</iPhone><PortraitMode>T</PortraitMode><RuntimeSoundLoading>1</RuntimeSoundLoading>"
                 "<ForceEngineFonts>y</ForceEngineFonts><ShowMousePointer>0</ShowMousePointer>"),
         true,
         [](const HoGameInfo& info, const HoGame& game) {
             // Y, y, t, T and 1 switch on; n, f and 0 switch off, and the rest of the word does
             // not matter. Empty text is off for WideScreen but on for ShowMousePointer, so the
             // two cannot share one rule for empty values.
             EXPECT_TRUE(info.collectorsEdition);
             EXPECT_FALSE(info.hdResolution);
             EXPECT_TRUE(info.iPhone);
             EXPECT_TRUE(info.portraitMode);
             EXPECT_TRUE(info.runtimeSoundLoading);
             EXPECT_TRUE(info.forceEngineFonts);
             EXPECT_FALSE(game.showMousePointer());
         }},
        {"an empty ShowMousePointer shows it", gameXml("<ShowMousePointer/>"), true,
         [](const HoGameInfo&, const HoGame& game) { EXPECT_TRUE(game.showMousePointer()); }},
        {"sizes as decimals",
         gameXml("<ScreenWidth>1920.5</ScreenWidth><ScreenHeight> 1080px</ScreenHeight>"
                 "<WideScreenWidth>2400</WideScreenWidth>"),
         true,
         [](const HoGameInfo& info, const HoGame&) {
             // The number may have a fraction, leading blanks and trailing letters: " 1080px"
             // gives 1080.
             EXPECT_FLOAT_EQ(info.screenWidth, 1920.5f);
             EXPECT_FLOAT_EQ(info.screenHeight, 1080);
             EXPECT_FLOAT_EQ(info.wideScreenWidth, 2400);
         }},
        {"unusable sizes keep the defaults",
         gameXml("<ScreenWidth></ScreenWidth><ScreenHeight>-5</ScreenHeight><WideScreenWidth>1e30</WideScreenWidth>"),
         true,
         [](const HoGameInfo& info, const HoGame&) {
             // Empty, negative and absurdly large texts fall back to the field's own default
             // rather than to 0 or a clamped limit, so later code can count on a usable size.
             EXPECT_FLOAT_EQ(info.screenWidth, 2048);
             EXPECT_FLOAT_EQ(info.screenHeight, 1536);
             EXPECT_FLOAT_EQ(info.wideScreenWidth, 2560);
         }},
        {"font scale", gameXml("<FontScale>0.75</FontScale>"), true,
         [](const HoGameInfo& info, const HoGame&) { EXPECT_FLOAT_EQ(info.fontScale, 0.75f); }},
        {"empty font scale", gameXml("<FontScale></FontScale>"), true,
         [](const HoGameInfo& info, const HoGame&) { EXPECT_FLOAT_EQ(info.fontScale, -1); }},
        {"a zero font scale would divide text by zero", gameXml("<FontScale>0</FontScale>"), true,
         [](const HoGameInfo& info, const HoGame&) { EXPECT_FLOAT_EQ(info.fontScale, -1); }},
        {"names, character data, the last of a repeated key, unknown keys",
         gameXml("<GameName>First</GameName><GameName><![CDATA[Keys & Locks]]></GameName>"
                 "<SafeGameName>KeysAndLocks</SafeGameName><GameVersion>1.2</GameVersion><Unknown>1</Unknown>"),
         true,
         [](const HoGameInfo& info, const HoGame&) {
             // "First" is replaced by the later element, the bare & is legal inside character
             // data, and the Unknown element is skipped without failing the read.
             EXPECT_EQ(info.gameName, "Keys & Locks");
             EXPECT_EQ(info.safeGameName, "KeysAndLocks");
             EXPECT_EQ(info.gameVersion, "1.2");
         }},
        {"a safe name must stay one folder", gameXml("<SafeGameName>../../outside</SafeGameName>"), true,
         [](const HoGameInfo& info, const HoGame&) { EXPECT_EQ(info.safeGameName, "PelluxGame"); }},
        {"an empty safe name would be no folder", gameXml("<SafeGameName></SafeGameName>"), true,
         [](const HoGameInfo& info, const HoGame&) { EXPECT_EQ(info.safeGameName, "PelluxGame"); }},
        {"long names are cut", gameXml("<GameName>" + std::string(300, 'n') + "</GameName>"), true,
         [](const HoGameInfo& info, const HoGame&) { EXPECT_EQ(info.gameName.size(), 149u); }},
        {"UTF-16 with a byte-order mark",
         [] {
             std::string utf8 = "<Game><GameName>Wide</GameName></Game>";
             // FF FE marks little-endian UTF-16, where the low byte comes first: '<' becomes 3C
             // 00. Adding a zero after each byte is a correct conversion only because the text is
             // plain ASCII.
             std::string utf16 = "\xff\xfe";
             for (char c : utf8) {
                 utf16 += c;
                 utf16 += '\0';
             }
             return utf16;
         }(),
         true, [](const HoGameInfo& info, const HoGame&) { EXPECT_EQ(info.gameName, "Wide"); }},
        {"not XML", "<Game><GameName>Broken</Game>", false,
         [](const HoGameInfo& info, const HoGame&) { EXPECT_EQ(info.gameName, "PelluxGame"); }},
        {"no Game element", "<Settings><GameName>Other</GameName></Settings>", false,
         [](const HoGameInfo& info, const HoGame&) { EXPECT_EQ(info.gameName, "PelluxGame"); }},
    };

    // One game reads all the rows, so a value from one row must not survive into the next. The
    // switches row hides the mouse pointer, for example, and the row after it expects the pointer
    // to be shown again.
    auto game = makeGame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fixtures::writeFile(folder / "game.xml", c.file);
        HoGameInfo info;
        // A stale name shows that the reader resets the info itself, even when it fails: the two
        // broken files must still end with "PelluxGame".
        info.gameName = "left over";
        testing::internal::CaptureStdout();
        EXPECT_EQ(game->readGameXml(info), c.read);
        // The capture is ended in every round, also for rows that print nothing of interest, since
        // gtest allows only one stdout capture at a time.
        std::string printed = testing::internal::GetCapturedStdout();
        // Either message is accepted, so the test does not fix whether a missing Game element
        // counts as a load error or as invalid data.
        if (!c.read) {
            EXPECT_TRUE(printed == "Cannot load game.xml.\r\n" || printed == "Invalid XML data.\r\n") << printed;
        }
        c.check(info, *game);
    }

    // A missing file cannot be a row of the table, because the loop always writes one. It must
    // fail like a broken file and still set the defaults.
    fs::remove(folder / "game.xml");
    HoGameInfo info;
    info.gameName = "left over";
    EXPECT_FALSE(game->readGameXml(info));
    EXPECT_EQ(info.gameName, "PelluxGame");
}

TEST_F(HoGameSetupTest, DescriptionComesFromDataPakBeforeTheFolder)
{
    fixtures::writeFile(folder / "game.xml", gameXml("<GameName>From Folder</GameName>"));
    // Both sources exist and differ in name, so the name alone tells which was read. No reader is
    // called explicitly: making the game and asking for its name is enough, so the files must be
    // there before makeGame().
    fixtures::writeZip(folder / "data.pak",
                       {{"game.xml", gameXml("<GameName>From Archive</GameName><CollectorsEdition>1</CollectorsEdition>")}});
    auto game = makeGame();
    EXPECT_STREQ(game->getGameName(), "From Archive");
    // The archive stays mounted after the description is read, and is mounted just once.
    EXPECT_EQ(EArchiveResourceLoader::instance()->mountedPaths().size(), 1u);
    // The collector's edition keeps its options in a folder of its own.
    EXPECT_EQ(game->optionsPath(), statePath() + "/CE/options.cfg");
}

TEST_F(HoGameSetupTest, OptionsAreReadFromTheStateFolderAndWrittenBack)
{
    auto game = makeGame();
    EXPECT_EQ(game->optionsPath(), statePath() + "/options.cfg");
    // No file: the defaults stand, and saving creates it.
    EXPECT_FALSE(game->readOptions());
    EXPECT_TRUE(optionIsOn(game->options().fullscreen));

    // Three keys only, with CR LF line ends. The other five keep their defaults, and 7 is clamped
    // to 1, which is also what the later save writes.
    fixtures::writeFile(statePath() + "/options.cfg", "fullscreen=0\r\nmusic=0.5\r\nhd_graphics=7\r\n");
    EXPECT_TRUE(game->readOptions());
    EXPECT_FALSE(optionIsOn(game->options().fullscreen));
    EXPECT_FLOAT_EQ(game->options().music.number, 0.5f);
    EXPECT_FLOAT_EQ(game->options().hdGraphics.number, 1);

    // Changed in memory only, so the saved text must combine three sources: values from the file,
    // this new voice level and the untouched defaults.
    game->options().voice.setNumber(0.2f);
    EXPECT_EQ(game->saveOptions(), 1);
    EXPECT_EQ(fixtures::readFile(statePath() + "/options.cfg"), "fullscreen=0\n"
                                                                "hardware_cursor=0\n"
                                                                "music=0.500\n"
                                                                "cutscene_music=0.750\n"
                                                                "sfx=0.750\n"
                                                                "voice=0.200\n"
                                                                "fixed_aspect_ratio=0\n"
                                                                "hd_graphics=1\n");
    // Saving writes the new text to this temporary file and then puts it in the place of the old
    // one, so a failed write cannot spoil existing settings. Nothing may be left over after
    // success.
    EXPECT_FALSE(fs::exists(statePath() + "/options.cfg.tmp"));

    // A file that cannot be written leaves everything as it was, and says so
    // (the tests run as root, whom no read-only folder stops: folders stand
    // where the files go).
    const std::string options = statePath() + "/options.cfg";
    // The rows run in order on the same game and the same folder. The last message stops at the
    // opening bracket, so the system's reason is left open there.
    struct Case {
        const char* what;
        std::function<void()> block;
        std::string told;
    } cases[] = {
        {"a folder where the new file is written", [&] { fs::create_directories(options + ".tmp"); },
            "Options: " + options + " cannot be written (Is a directory); the settings are not saved"},
        {"a folder in the options file's place",
            [&] {
                // The file has to go first, as a folder cannot be created under a name that a file
                // holds. This leaves a folder in its place, which does no harm because the next
                // row moves the state path elsewhere.
                fs::remove(options);
                fs::create_directories(options);
            },
            "Options: " + options + " cannot be replaced (Is a directory); the settings are not saved"},
        {"a file where the state folder should be",
            [&] {
                fixtures::writeFile(folder / "blocked", "a file where the state folder should be");
                game->setStatePath(folder / "blocked");
            },
            "Options: " + (folder / "blocked") + "/options.cfg cannot be written ("},
    };
    for (const Case& c : cases) {
        MessageCatcher catcher;
        c.block();
        EXPECT_EQ(game->saveOptions(), 0) << c.what;
        EXPECT_TRUE(catcher.hasMessage({c.told.c_str()})) << c.what << "\n" << catcher.allMessages();
        // Takes away the first row's obstacle. Otherwise the second row would already fail at
        // writing the temporary file and never reach the replacing step it is about.
        fs::remove_all(options + ".tmp");
    }
    EXPECT_EQ(fixtures::readFile(folder / "blocked"), "a file where the state folder should be");
    // No state folder at all: nothing is read or written anywhere.
    game->setStatePath("");
    // The path must be empty as a whole. Simply joining would give "/options.cfg", a file in the
    // root folder.
    EXPECT_EQ(game->optionsPath(), "");
    EXPECT_FALSE(game->readOptions());
    EXPECT_EQ(game->saveOptions(), 0);
}

// A file whose lines stop before the eight the game writes (cut at a line
// end, or edited by hand) is read, and one log line names the keys that
// keep their defaults; a whole file, in any order, says nothing.
TEST_F(HoGameSetupTest, OptionsWithoutSomeKeysNameThemInTheLog)
{
    const std::string options = statePath() + "/options.cfg";
    const std::string told = "Options: " + options + " has no line for ";
    // In the hand-edited row "music = 0.1" counts as missing because of the blanks around the
    // equals sign, while the unfinished last line "voice=0.2" counts as present. That leaves six
    // of eight keys, named in the order in which they are saved.
    struct Case {
        const char* what;
        std::string text;
        const char* missing;  // null: nothing told
    } cases[] = {
        {"cut after its third line", "fullscreen=0\nhardware_cursor=1\nmusic=0.500\n",
         "cutscene_music, sfx, voice, fixed_aspect_ratio, hd_graphics"},
        {"edited by hand", "hd_graphics=0\nmusic = 0.1\nvoice=0.2",
         "fullscreen, hardware_cursor, music, cutscene_music, sfx, fixed_aspect_ratio"},
        {"whole", formatOptionsText(HoGameOptions()), nullptr},
        {"whole, in another order, with a key twice", "hd_graphics=1\nfixed_aspect_ratio=0\nvoice=0.1\nsfx=0.2\n"
         "cutscene_music=0.3\nmusic=0.4\nhardware_cursor=0\nfullscreen=1\nmusic=0.5\n", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(statePath());
        fixtures::writeFile(options, c.text);
        auto game = makeGame();
        // Cleared after the game is made and before the read, so only messages of this read are
        // searched.
        KSystem::clearLog();
        EXPECT_TRUE(game->readOptions());
        const std::string log = KSystem::logText();
        if (c.missing == nullptr) {
            EXPECT_EQ(log.find(told), std::string::npos) << log;
            continue;
        }
        const size_t at = log.find(told + c.missing + "; the defaults apply to them");
        EXPECT_NE(at, std::string::npos) << log;
        // The search starts one character past the first hit, so any hit is a second message.
        EXPECT_EQ(log.find(told, at + 1), std::string::npos) << "told once\n" << log;
        // Reading must not fill in the missing lines; only a save rewrites the file.
        EXPECT_EQ(fixtures::readFile(options), c.text) << "the file is kept as it is";
    }
    fs::remove_all(statePath());
}

// A cut, emptied or zeroed options file is told with its file and what is
// wrong, kept aside in the state folder's "damaged" folder as a damaged save
// is, and the defaults apply; the next save writes a whole file again.
TEST_F(HoGameSetupTest, DamagedOptionsAreLoggedAndKeptAside)
{
    const std::string options = statePath() + "/options.cfg";
    // The bytes are a std::string because some rows hold zero bytes, at which a plain C string
    // would end.
    struct Case {
        const char* what;
        std::string bytes;
        const char* told;
    } cases[] = {
        {"emptied", "", "(it is empty)"},
        {"blanks only", " \n\r\n", "(it is empty)"},
        {"cut inside its third line", "fullscreen=0\nhardware_cursor=1\nmus", "(line 3: cut, it has no line end)"},
        {"cut inside a value", "music=0.1\nsfx=0.", "(line 2: cut, it has no line end)"},
        {"cut after its equals sign", "music=0.1\r\nfullscreen=", "(line 2: cut, it has no line end)"},
        {"zeroed by a crash", std::string(40, '\0'), "(line 1: a control byte (0))"},
        {"zeroed after its first line", "music=0.100\n" + std::string(8, '\0') + "\n", "(line 2: a control byte (0))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(statePath());
        fixtures::writeFile(options, c.bytes);
        auto game = makeGame();
        KSystem::clearLog();
        // A damaged file still returns true, since a file was found and dealt with; false is what
        // a missing file gives.
        EXPECT_TRUE(game->readOptions());
        // The sound lines of a damaged file are dropped too. "music=0.1" followed by the cut
        // "sfx=0." leaves music at 0.75, not 0.1.
        EXPECT_EQ(game->options().music.number, HoGameOptions().music.number);
        EXPECT_TRUE(optionIsOn(game->options().fullscreen));
        EXPECT_FALSE(optionIsOn(game->options().hardwareCursor));
        const std::string log = KSystem::logText();
        EXPECT_NE(log.find("Options: " + options + " is damaged " + c.told + "; the default settings apply"),
                  std::string::npos)
            << log;
        EXPECT_FALSE(fs::exists(options));
        std::vector<fs::path> kept;
        // Searched recursively, so the test does not depend on how the kept files are arranged
        // below "damaged".
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(statePath() + "/damaged")) {
            if (entry.is_regular_file())
                kept.push_back(entry.path());
        }
        // An assertion that ends the test, because the lines below use the first entry.
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0].filename(), "options.cfg");
        EXPECT_EQ(fixtures::readFile(kept[0]), c.bytes);
        EXPECT_EQ(game->saveOptions(), 1);
        EXPECT_EQ(fixtures::readFile(options), formatOptionsText(HoGameOptions()));
    }

    // A file edited by hand often ends without a line end: a whole setting
    // on its last line is read and the file is not damaged.
    for (const char* sound : {"music=0.2", "fullscreen=0\nmusic=0.2", "hd_graphics=1\r\nmusic=0.2 "}) {
        SCOPED_TRACE(sound);
        fs::remove_all(statePath());
        fixtures::writeFile(options, sound);
        auto game = makeGame();
        KSystem::clearLog();
        EXPECT_TRUE(game->readOptions());
        EXPECT_FLOAT_EQ(game->options().music.number, 0.2f);
        // Looks for one word instead of an empty log, because these short files may rightly be
        // reported for their missing keys.
        EXPECT_EQ(KSystem::logText().find("damaged"), std::string::npos) << KSystem::logText();
        EXPECT_EQ(fixtures::readFile(options), sound);
        EXPECT_FALSE(fs::exists(statePath() + "/damaged"));
    }

    // Where nothing can be put aside (a file holds the "damaged" folder's
    // name), the damaged file stays as it is and no save goes over it.
    fs::remove_all(statePath());
    fixtures::writeFile(statePath() + "/damaged", "in the way");
    fixtures::writeFile(options, "music=0.1\nmus");
    auto game = makeGame();
    EXPECT_TRUE(game->readOptions());
    // The damaged file is still the only copy of the player's settings, so the save must refuse
    // rather than replace it.
    EXPECT_EQ(game->saveOptions(), 0);
    EXPECT_EQ(fixtures::readFile(options), "music=0.1\nmus");
    fs::remove_all(statePath());
}

// Each quality archive holds a file that tells which one answered.
class HoGameQualityTest : public HoGameSetupTest {
protected:
    void SetUp() override
    {
        // Both archives hold the same inner path with different text, so loading that path reveals
        // which archive is mounted. They are only written here; mounting is left to the game.
        fixtures::writeTar(folder / "data_hd.pak", {{"data/quality.txt", "hd"}});
        fixtures::writeTar(folder / "data_sd.pak", {{"data/quality.txt", "sd"}});
    }

    std::unique_ptr<HoGame> startGame(const std::string& description, int maxTextureSize)
    {
        fixtures::writeFile(folder / "game.xml", gameXml(description));
        // The size is faked before the window is created, because the choice between HD and SD
        // data is made during that call.
        KWindow::fakeMaxTextureSize(maxTextureSize);
        auto game = makeGame();
        // Lives until the function returns, so it covers the whole opening of the window but not
        // the test body that follows.
        [[maybe_unused]] IgnoreLeaksInScope openingTheWindow;
        game->loadOptionsAndCreateWindow();
        return game;
    }
};

TEST_F(HoGameQualityTest, SmallDeviceStartsWithTheSdData)
{
    auto game = startGame("<HDResolution>1</HDResolution>", 2048);
    ASSERT_NE(game->window(), nullptr);
    EXPECT_FALSE(game->supportsLargeTextures());
    EXPECT_FALSE(game->isHdMode());
    // No options file exists, so the default was 1. The small texture limit turned the option
    // itself to 0, and the save below therefore keeps the SD choice.
    EXPECT_FLOAT_EQ(game->options().hdGraphics.number, 0);
    EXPECT_FLOAT_EQ(uiScale(), 0.5f);
    EXPECT_EQ(fixtures::loadText("data/quality.txt"), "sd");
    EXPECT_EQ(game->saveOptions(), 1);
    // The line ends on both sides make this match a whole line, not part of a longer key or value.
    EXPECT_NE(fixtures::readFile(statePath() + "/options.cfg").find("\nhd_graphics=0\n"), std::string::npos);
}

TEST_F(HoGameQualityTest, LargeDeviceKeepsTheHdDataAndSwitchesOnRequest)
{
    auto game = startGame("<HDResolution>1</HDResolution>", 4096);
    ASSERT_NE(game->window(), nullptr);
    EXPECT_TRUE(game->supportsLargeTextures());
    EXPECT_TRUE(game->isHdMode());
    EXPECT_FLOAT_EQ(uiScale(), 1);
    EXPECT_EQ(fixtures::loadText("data/quality.txt"), "hd");

    // The settings scene sets the option, then asks for the switch: twice
    // with the same value switches once.
    game->options().hdGraphics.setNumber(0);
    EXPECT_TRUE(game->setHdGraphics(false));
    // The return value tells whether anything was switched, so a repeated request must give false
    // and leave the mounted data alone.
    EXPECT_FALSE(game->setHdGraphics(false));
    EXPECT_FLOAT_EQ(uiScale(), 0.5f);
    EXPECT_EQ(fixtures::loadText("data/quality.txt"), "sd");
    game->options().hdGraphics.setNumber(1);
    EXPECT_TRUE(game->setHdGraphics(true));
    EXPECT_EQ(fixtures::loadText("data/quality.txt"), "hd");
}

TEST_F(HoGameQualityTest, FontScaleSetsTheUiScaleInBothModes)
{
    // With a scale of its own, the game uses 0.75 in both modes instead of 1 for HD and 0.5 for
    // SD.
    auto game = startGame("<HDResolution>1</HDResolution><FontScale>0.75</FontScale>", 4096);
    EXPECT_FLOAT_EQ(uiScale(), 0.75f);
    game->options().hdGraphics.setNumber(0);
    game->setHdGraphics(false);
    EXPECT_FLOAT_EQ(uiScale(), 0.75f);
}

TEST_F(HoGameQualityTest, WithoutHdResolutionNoQualityArchiveIsMounted)
{
    // A limit of 1024 would force SD data if there were a choice to make. Both archives lie in the
    // folder, so the empty mount list comes from the description, and the option keeps its default
    // of 1.
    auto game = startGame("<HDResolution>0</HDResolution>", 1024);
    ASSERT_NE(game->window(), nullptr);
    EXPECT_TRUE(EArchiveResourceLoader::instance()->mountedPaths().empty());
    EXPECT_FLOAT_EQ(game->options().hdGraphics.number, 1);
    EXPECT_FLOAT_EQ(uiScale(), 1);
}
