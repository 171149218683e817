// The content commands: quitting and restarting, switching, generating and
// pushing contents, and opening web links through the safe opener.
#include "RecordingContent.h"

#include "Core/HoNameTable.h"
#include "Core/HoResourceManager.h"
#include "Core/HoSound.h"
#include "Kit/Base/KSystem.h"
#include "Kit/KSound.h"
#include "Kit/KSoundTestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using namespace enginetest;

namespace {

// Runs script commands that quit, restart, switch, generate and push contents, open links and copy
// extras, and checks what they leave in the engine, in the caught messages or on disk. SetUp loads
// an engine with recording contents; a test then compiles a small script into an active scene,
// with one block per signal. Blocks are run directly, without a tick, so their effects are read
// straight afterwards. Script variables and engine requests carry over from one run to the next,
// which makes the order of the runs matter.
class ContentCommands : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        engine = std::make_unique<Strova>(game.get());
        engine->load();
        engine->setRunning(true);
        main = recording(engine->currentContent());
        ASSERT_NE(main, nullptr);
    }
    void TearDown() override
    {
        // The engine goes first: it was built on game, and its contents write to events and call
        // hooks while they are destroyed. The base class takes down game and the factory only
        // after that.
        engine.reset();
        EngineFixture::TearDown();
    }

    // A new engine reading the links written meanwhile, with a scene of the script.
    HoScene* restartWithLinks(const std::string& script)
    {
        // Without this reset make_unique would build the new engine while the old one still lives.
        // main dangles from here until it is fetched again below. The link files have to be
        // written before this call.
        engine.reset();
        engine = std::make_unique<Strova>(game.get());
        engine->load();
        main = recording(engine->currentContent());
        return sceneWithScript(main, script.c_str());
    }

    // Whether a message holds the text.
    static bool has(const std::vector<std::string>& messages, const std::string& text)
    {
        for (const std::string& message : messages) {
            if (message.find(text) != std::string::npos)
                return true;
        }
        return false;
    }

    std::unique_ptr<Strova> engine;
    RecordingContent* main = nullptr;
};

} // namespace

TEST_F(ContentCommands, QuitAndRestartSetTheRequestsAndTheSceneName)
{
    HoScene* scene = sceneWithScript(main, "on plain { restart }\non named { restart harbour }\n"
                                           "on both { restart harbour\n quit }\n");
    run(scene, "plain");
    EXPECT_TRUE(engine->quitRequested());
    EXPECT_TRUE(engine->restartRequested());
    EXPECT_STREQ(Strova::restartSceneName(), "") << "the first scene of the content";

    run(scene, "named");
    EXPECT_STREQ(Strova::restartSceneName(), "harbour");

    // The restart in this block sets the flag and the scene name, and the quit after it has to
    // clear both.
    run(scene, "both");
    EXPECT_TRUE(engine->quitRequested());
    EXPECT_FALSE(engine->restartRequested()) << "quit after restart in one tick leaves only the quit";
    EXPECT_STREQ(Strova::restartSceneName(), "");
}

TEST_F(ContentCommands, ChangeContentChecksTheNameBeforeSwitching)
{
    HoScene* scene = sceneWithScript(main, "on same { change_content main }\non missing { change_content nowhere }\n"
                                           "on other { change_content se }\n");
    takeMessages();

    // Asking for the current content still raises content_loaded and records the request, so a
    // script that waits for the signal gets it. Only the switch itself is left out.
    run(scene, "same");
    EXPECT_TRUE(main->contentLoadedFired());
    EXPECT_TRUE(has(takeMessages(), "Warning: You are changing to content you already are in."));
    EXPECT_FALSE(engine->hasContentSwitchThread()) << "no switch to the current content";
    EXPECT_STREQ(main->requestedContent(), "main");

    run(scene, "missing");
    // One line for the author, not the engine's own report as well.
    EXPECT_EQ(takeMessages(), (std::vector<std::string>{"Error: The requested content \"nowhere\" does not exist!"}));
    EXPECT_FALSE(engine->hasContentSwitchThread());

    run(scene, "other");
    ASSERT_TRUE(engine->hasContentSwitchThread());
    // The switch runs on a thread of its own, so pendingContent is read only after the wait. main
    // is still alive then, and its request can be checked too.
    engine->waitForContentSwitch();
    ASSERT_NE(engine->pendingContent(), nullptr);
    EXPECT_STREQ(engine->pendingContent()->name(), "se");
    EXPECT_STREQ(main->requestedContent(), "se");
}

TEST_F(ContentCommands, GenerateContentKeepsTheTextEntriesAndNeedsOne)
{
    // Entry 0 of $list is the number 4, so two scene names remain of the three entries, in their
    // order. $nums holds numbers alone and leaves none.
    HoScene* scene = sceneWithScript(main, "on good {\n set $list[0] 4\n set $list[1] harbour\n set $list[2] lighthouse\n"
                                           " generate_content tour main $list\n}\n"
                                           "on numbers {\n set $nums[0] 1\n set $nums[1] 2\n"
                                           " generate_content tour main $nums\n}\n"
                                           "on unknown {\n generate_content tour nowhere $list\n}\n");
    takeMessages();

    run(scene, "good");
    EArray<const char*, 0> names;
    ASSERT_TRUE(engine->generatedContentScenes("tour", names));
    ASSERT_EQ(names.count, 2);
    EXPECT_STREQ(names.items[0], "harbour");
    EXPECT_STREQ(names.items[1], "lighthouse");
    EXPECT_TRUE(engine->hasContent("tour"));

    // $list still holds the entries of the first run. Refusing a missing original must not touch
    // the record of tour, so this run has to come before the one below, which drops that record.
    run(scene, "unknown");
    EXPECT_TRUE(has(takeMessages(), "The requested original content \"nowhere\" does not exist!"));
    EXPECT_TRUE(engine->generatedContentScenes("tour", names)) << "the record stays";

    run(scene, "numbers");
    EXPECT_TRUE(has(takeMessages(), "Minimum one scene must exist!"));
    EXPECT_FALSE(engine->generatedContentScenes("tour", names)) << "the record is dropped";
}

TEST_F(ContentCommands, PushContentStopsTheMusicBeforeItChecksTheName)
{
    // A sample stands for the track: the command stops whichever kind plays.
    std::filesystem::create_directories(folder / "data/sounds");
    soundtest::writeFile(folder / "data/sounds/theme.wav",
                         soundtest::makeWav(1, 22050, 16, soundtest::sineValues(1, 22050, 5.0, 440, 0.5)));
    HoSound* theme = engine->resources().getSound("data/sounds/theme", true);
    ASSERT_NE(theme->kitSound(), nullptr);
    main->setCurrentMusic(theme, 1.0f);
    theme->play(1);
    ASSERT_TRUE(theme->isPlaying());

    HoScene* scene = sceneWithScript(main, "on empty { push_content }\non push { push_content se }\n"
                                           "on again { push_content ce }\non pop { pop_content }\n");
    takeMessages();
    run(scene, "pop");
    EXPECT_TRUE(has(takeMessages(), "Pushed content is not exist!"));

    run(scene, "empty");
    EXPECT_TRUE(has(takeMessages(), "Content name is empty"));
    EXPECT_FALSE(theme->isPlaying()) << "the music stops even though nothing is pushed";
    EXPECT_EQ(engine->pushedContent(), nullptr);

    // The content kept as pushed is the one being left, main, and not the one named. The wait lets
    // the switch thread finish before the next command.
    run(scene, "push");
    EXPECT_EQ(engine->pushedContent(), main);
    engine->waitForContentSwitch();

    // The theme is started again because the earlier runs stopped it. With main still pushed, the
    // refusal leaves the music alone, unlike the refusal of an empty name.
    theme->play(1);
    run(scene, "again");
    EXPECT_TRUE(has(takeMessages(), "Pushed content exist!"));
    EXPECT_TRUE(theme->isPlaying()) << "a refused push keeps the music";

    // The sound comes from the engine's resources, so the engine goes before the sound system is
    // shut down. TearDown then resets an empty pointer, which does nothing.
    engine.reset();
    KSound::shutdown();
}

TEST_F(ContentCommands, LinksOpenThroughTheSafeOpener)
{
    const std::string opener = folder / "opener";
    const std::string record = folder / "arguments";
    const std::string marker = folder / "shell-ran";
    // This opener appends the number of its arguments and then each argument on a line of its own.
    // A link broken into several arguments would show as a count above 1.
    fixtures::writeFile(opener, "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } >> '" +
                                    record + "'\n");
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    KSystem::setUrlOpener(opener);
    // A shell would run the touch commands in this link and create marker. Handed over as one
    // plain argument, the link arrives unchanged.
    const std::string shellLink = "http://example.org/?a=1;touch " + marker + "&b=$(touch " + marker + ")|x";
    fixtures::writeFile(folder / "links.cfg", "site=" + shellLink + "\nlocal=file:///etc/passwd\n");
    fixtures::writeFile(folder / "data/game.cfg", "links.home_page=https://example.org/home\n");
    HoScene* scene = restartWithLinks("on site { open_link site }\non local { open_link local }\n"
                                      "on missing { open_link nothing }\n");
    takeMessages();

    // Each opener ends before the next starts, so the record keeps their order.
    run(scene, "site");
    KSystem::waitForLaunchedPrograms();
    run(scene, "local");
    EXPECT_TRUE(has(takeMessages(), "file:///etc/passwd")) << "a refused link is reported";
    run(scene, "missing");
    EXPECT_TRUE(has(takeMessages(),
                    "There are no link  with \"nothing\" key! Default page is https://example.org/home!"));
    KSystem::waitForLaunchedPrograms();
    KSystem::setUrlOpener("");

    std::stringstream got;
    got << std::ifstream(record).rdbuf();
    // Three commands leave two entries: one argument each for site and for the home page that
    // replaces the unknown key, and nothing for the refused link.
    EXPECT_EQ(got.str(), "1\n" + shellLink + "\n1\nhttps://example.org/home\n");
    EXPECT_FALSE(std::filesystem::exists(marker)) << "no shell may run the link";
}

// Without a program to open links (no desktop opener installed) a sound
// link cannot be opened: the calling script hears it as "link_failed", with
// the address in ##link_address, for the link of links.cfg and for the home
// page alike; a refused link is no such failure.
TEST_F(ContentCommands, ALinkWithoutAnOpenerIsToldToTheCallingScript)
{
    // No file has this name, so starting the program fails even for a link that is accepted.
    KSystem::setUrlOpener(std::string(folder / "no-such-opener"));
    fixtures::writeFile(folder / "links.cfg", "site=https://example.org/site\nlocal=file:///etc/passwd\n");
    fixtures::writeFile(folder / "data/game.cfg", "links.home_page=https://example.org/home\n");
    HoScene* scene = restartWithLinks("on site { open_link site }\non local { open_link local }\n"
                                      "on missing { open_link nothing }\n"
                                      "on link_failed {\n add $told 1\n set $address ##link_address\n}\n");
    const struct {
        const char* signal;
        const char* address;  // null: nothing told
    } cases[] = {
        {"site", "https://example.org/site"},
        {"local", nullptr},
        {"missing", "https://example.org/home"},
    };
    // The script never resets $told, so the expected count runs along with it: 1 after site, still
    // 1 after local, 2 after missing.
    int told = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal);
        scene->script->getVariable("$address")->value->setText(internName("none"));
        run(scene, c.signal);
        // Fired signals run in the scene's next tick, which this content
        // does not run: their handler is run here.
        if (HoScriptSignal* failed = scene->script->getSignal("link_failed"); failed->fireNext) {
            // Lowered by hand, as a tick would do it. Left raised, it would make the local case
            // run the handler again and count 2 instead of 1.
            failed->fireNext = false;
            run(scene, "link_failed");
        }
        if (c.address != nullptr)
            ++told;
        EXPECT_EQ(scene->script->getVariable("$told")->value->numberOr(0), told);
        EXPECT_STREQ(scene->script->getVariable("$address")->value->getText(), c.address ? c.address : "none");
    }
    EXPECT_NE(KSystem::logText().find("cannot start " + std::string(folder / "no-such-opener")), std::string::npos);
    KSystem::setUrlOpener("");
}

TEST_F(ContentCommands, WallpapersAndSoundtrackAreCopiedIntoTheExtrasFolder)
{
    const std::string documents = folder / "documents";
    // Points the documents folder into the scratch folder, so the copies stay out of the user's
    // own. The setting holds for the whole process and is removed at the end.
    setenv("XDG_DOCUMENTS_DIR", documents.c_str(), 1);
    // A file name carries the wallpaper number in two digits, then the size. The command takes the
    // size as an index, and index 2 selects 1024x768 below.
    fixtures::writeFile(folder / "CE/wallpapers/sea_wallpaper03_1024x768.jpg", "sea at 1024");
    fixtures::writeFile(folder / "CE/wallpapers/sea_wallpaper07_1920x1080.jpg", "sea at 1920");
    fixtures::writeFile(folder / "CE/soundtrack/01_theme.ogg", "theme");
    fixtures::writeFile(folder / "CE/soundtrack/02_storm.ogg", "storm");
    fixtures::writeFile(folder / "CE/soundtrack/sketches/03_draft.ogg", "draft");
    const std::string extras = documents + "/" + game->getSafeGameName() + "CE";
    fixtures::writeFile(extras + "/soundtrack/01_theme.ogg", "an older copy");

    // The save commands call these two functions with a path: the copied file for a wallpaper, the
    // target folder for the soundtrack.
    HoScene* scene = sceneWithScript(main, "fun on_wallpaper_saved %path { set $wall %path }\n"
                                           "fun on_soundtrack_saved %path { set $music %path }\n"
                                           "on index_seven { save_wallpapers sea 3 7 }\n"
                                           "on no_number { save_wallpapers sea 0 2 }\n"
                                           "on two { save_wallpapers sea 3 2 }\n"
                                           "on missing { save_wallpapers sea 4 2 }\n"
                                           "on music { save_soundtrack }\n");
    auto text = [&](const char* name) {
        const char* value = scene->script->getVariable(name)->value->getText();
        return std::string(value != nullptr ? value : "<none>");
    };
    run(scene, "index_seven");
    run(scene, "no_number");
    EXPECT_FALSE(std::filesystem::exists(extras + "/sea_wallpaper03_1024x768.jpg"));
    EXPECT_EQ(text("$wall"), "<none>");

    run(scene, "two");
    EXPECT_EQ(fixtures::readFile(extras + "/sea_wallpaper03_1024x768.jpg"), "sea at 1024");
    EXPECT_EQ(text("$wall"), extras + "/sea_wallpaper03_1024x768.jpg");
    // Cleared so that the path of the copy above cannot pass for a new call. Wallpaper 4 has no
    // source file, so its copy fails.
    scene->script->getVariable("$wall")->value->setNone();
    run(scene, "missing");
    EXPECT_EQ(text("$wall"), "<none>") << "a failed copy calls nothing";

    run(scene, "music");
    EXPECT_EQ(fixtures::readFile(extras + "/soundtrack/01_theme.ogg"), "theme");
    EXPECT_EQ(fixtures::readFile(extras + "/soundtrack/02_storm.ogg"), "storm");
    EXPECT_FALSE(std::filesystem::exists(extras + "/soundtrack/sketches")) << "folders are not copied";
    EXPECT_EQ(text("$music"), extras + "/soundtrack");
    unsetenv("XDG_DOCUMENTS_DIR");
}
