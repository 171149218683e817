// The engine object: its load order, the settings it reads, the failed load,
// content lists, and the game's quit and restart around it.
#include "Game/RecordingContent.h"

#include "Core/ENotificationCenter.h"
#include "Core/HoConfiguration.h"
#include "Core/HoNameTable.h"
#include "Core/HoParticleSystem.h"
#include "Core/HoResourceManager.h"
#include "Kit/Base/KSystem.h"
#include "Kit/KCursor.h"
#include "Kit/KMessageBox.h"
#include "Script/HoCommandTable.h"
#include "Support/LeakChecks.h"

#include <gtest/gtest.h>

#include <cmath>

using enginetest::EngineFixture;
using enginetest::RecordingContent;

namespace {

// Runs the engine object on configuration files written into the fixture's folder and checks what
// it leaves behind. Hooks run inside the recording content while the engine works, and the lines
// gathered in events, boxes and the message list are compared afterwards. Files must be written
// before the engine is constructed, because the constructor already reads settings. The restart
// scene name, cursor state, message box handler and link opener belong to no single engine, so
// tests set them up themselves. The later tests go through the game object, which creates and ends
// the engine.
class StrovaLoad : public EngineFixture {};

// Follows the resource manager's own linked list from its first record, so the names come back in
// list order. The load test compares that order exactly, which makes an added, missing or moved
// file show up.
std::vector<std::string> cacheOrder(Strova& engine)
{
    std::vector<std::string> names;
    for (HoResource* record = engine.resources().firstResource(); record != nullptr; record = record->listNext())
        names.push_back(record->name());
    return names;
}

} // namespace

TEST_F(StrovaLoad, StepsRunInTheirFixedOrder)
{
    Strova engine(game.get());
    // The hook runs inside load(), so its line lands between "construct main" and "startup main".
    // That position proves both conditions held at construction, not merely once the load was
    // over.
    hooks.onConstruct = [this](RecordingContent& content) {
        // What the content finds ready when it is made.
        HoResource* list = content.engine()->resources().findResource("data/content.cfg");
        // Finding the record is not enough: it counts as held only with a reference count above 0.
        // The null test comes first because findResource may find nothing.
        events.add(std::string("commands ") + (findCommandDescription(lookupName("quit")) ? "registered" : "missing") +
                   ", content list " + (list && list->refCount() > 0 ? "held" : "missing"));
    };
    engine.load();

    // "goto none" is the entry without a restart scene; with a name set, the same step reads "goto
    // harbour", as the next test shows.
    EXPECT_EQ(events.lines(), (std::vector<std::string>{"construct main from main", "commands registered, content list held",
                                                         "startup main", "goto none"}));
    EXPECT_EQ(cacheOrder(engine),
              (std::vector<std::string>{"data/sounds/volumes.cfg", "data/game.cfg", "links.cfg",
                                        "data/texts/Localization.cfg", "data/textures.cfg", "data/hover.cfg",
                                        "data/systemScenes.cfg", "data/missing_sounds.cfg",
                                        "data/lazyLoadedScenes.cfg", "data/content.cfg", "data/atlas/atlas.cfg",
                                        // then the content's own lists
                                        "data/main/unload_helper.cfg", "data/templates.cfg", "data/main/scenes.cfg"}));
    const ENamedArray<EContentInfo*>& list = engine.contentList();
    ASSERT_EQ(list.size(), 3);
    EXPECT_STREQ(list[1]->name, "se");
    EXPECT_STREQ(list[1]->folder, "bonus");
    // The lines above compare characters, while EXPECT_EQ on C strings compares addresses: the
    // folder must be the very string the name table holds.
    EXPECT_EQ(list.find(lookupName("ce"))->folder, lookupName("extras"));

    // The load leaves exactly one tick for the first frame, whatever the timing grants.
    HoContent* content = engine.currentContent();
    ASSERT_NE(content, nullptr);
    EXPECT_TRUE(content->started());
    engine.setRunning(true);
    engine.frame();
    EXPECT_EQ(content->tickCounter(), 1u);
    // This frame follows at once and adds no tick, so the counter stays at 1: the tick left by the
    // load is used up by the first frame.
    engine.frame();
    EXPECT_EQ(content->tickCounter(), 1u);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(StrovaLoad, RestartEntersTheNamedScene)
{
    // The name is static and set before an engine exists, as on a restart, where the engine that
    // set it is gone by the time the next one loads.
    Strova::setRestartSceneName("harbour");
    {
        // The inner scope ends the engine before the events are read, so "destroy main" is the
        // last line and the scene entry is the one before it.
        Strova engine(game.get());
        engine.load();
    }
    EXPECT_EQ(events.lines().back(), "destroy main");
    EXPECT_EQ(events.lines()[events.lines().size() - 2], "goto harbour");

    // The name keeps at most 63 characters.
    std::string longName(100, 'x');
    Strova::setRestartSceneName(longName.c_str());
    EXPECT_EQ(std::string(Strova::restartSceneName()), longName.substr(0, 63));
}

TEST_F(StrovaLoad, SettingsOfTheGameConfiguration)
{
    fixtures::writeFile(folder / "data/game.cfg",
                        "localization.charset=1\nho.color.normal_r=128\nho.color.hidden_b=0\nho.color.subzone_g=255\n"
                        "paths.particles=data/effects/\n");
    // There is no load() here: construction alone must read the settings and set the particle
    // folder.
    Strova engine(game.get());
    EXPECT_EQ(engine.characterSetSetting(), 1);
    EXPECT_EQ(HoParticleSystem::folder(), "data/effects/");
    struct Case {
        Strova::HoListColourKind kind;
        float r, g, b;
    };
    // Channels are divided by 255, and one the file doesn't name stays 1. So normal_r=128 gives
    // about 0.502 and hidden_b=0 gives 0, while subzone_g=255 gives 1, the same as leaving it out.
    const Case cases[] = {
        {Strova::kHoColourNormal, 128 / 255.0f, 1, 1},
        {Strova::kHoColourComplex, 1, 1, 1},
        {Strova::kHoColourHidden, 1, 1, 0},
        {Strova::kHoColourSubzone, 1, 1, 1},
    };
    for (const Case& c : cases) {
        const Strova::HoListColour& colour = engine.hoListColour(c.kind);
        EXPECT_NEAR(colour.r, c.r, 1e-5) << c.kind;
        EXPECT_NEAR(colour.g, c.g, 1e-5) << c.kind;
        EXPECT_NEAR(colour.b, c.b, 1e-5) << c.kind;
    }

    fixtures::writeFile(folder / "data/game.cfg", "; nothing set\n");
    // The particle folder is static and still holds "data/effects/" from the first engine. A
    // second engine without the key must put the default back, not keep the earlier value.
    Strova defaults(game.get());
    EXPECT_EQ(defaults.characterSetSetting(), 0);
    EXPECT_EQ(HoParticleSystem::folder(), "data/particles/");
}

// Without a content named "main" the engine cannot start: the player sees
// why, and the game ends in order instead of running without a content.
TEST_F(StrovaLoad, NoContentToLoadQuitsInOrder)
{
    struct Case {
        const char* what;
        const char* contentList;  // null: no file at all
        // Text looked for in the log. The box says the same in all cases, so only the log tells an
        // empty list from one without a usable main line.
        const char* detail;
    };
    const Case cases[] = {
        {"no file", nullptr, "lists no content"},
        {"only comments", "; contents\n\n", "lists no content"},
        {"no main", "se=bonus\nce=extras\n", "no line \"main=<folder>\""},
        {"main without a folder key", "main\n", "no line \"main=<folder>\""},
    };
    // The box needs a visible cursor: one the game hid shows for it only.
    std::vector<bool> hiddenDuringBox;
    // Replaces the handler so that the cursor state can be sampled at the moment the box is shown;
    // it still fills boxes in the "title: text" form compared below.
    KMessageBox::setHandler([&](const char* title, const char* text) {
        boxes.push_back(std::string(title) + ": " + text);
        hiddenDuringBox.push_back(KCursor::isSystemCursorHidden());
    });
    bool hideCursor = false;
    for (const Case& c : cases) {
        // The list of the previous case has to go first, or the case with a null list would load
        // that one.
        std::filesystem::remove(folder / "data/content.cfg");
        if (c.contentList)
            fixtures::writeFile(folder / "data/content.cfg", c.contentList);
        boxes.clear();
        hiddenDuringBox.clear();
        KSystem::clearLog();
        // A name is set before each load so that the empty name checked below proves the failed
        // load cleared it.
        Strova::setRestartSceneName("harbour");
        // Flips per case: the cursor is hidden for the first and third and visible for the second
        // and fourth, so both states are checked for being put back after the box.
        hideCursor = !hideCursor;
        KCursor::showSystemCursor(!hideCursor);

        Strova engine(game.get());
        engine.load();
        EXPECT_EQ(boxes, (std::vector<std::string>{"Loading error.: No content to load"})) << c.what;
        EXPECT_EQ(hiddenDuringBox, std::vector<bool>{false}) << c.what;
        EXPECT_EQ(KCursor::isSystemCursorHidden(), hideCursor) << c.what << ": the cursor as the game had it";
        EXPECT_TRUE(engine.quitRequested()) << c.what;
        EXPECT_FALSE(engine.restartRequested()) << c.what;
        EXPECT_STREQ(Strova::restartSceneName(), "") << c.what;
        EXPECT_EQ(engine.currentContent(), nullptr) << c.what;
        EXPECT_NE(KSystem::logText().find(": Loading error: No content to load\n"), std::string::npos) << c.what;
        EXPECT_NE(KSystem::logText().find(c.detail), std::string::npos) << c.what;
        engine.setRunning(true);
        engine.frame();  // nothing to run, and no crash
    }
    KCursor::showSystemCursor(true);
    // Checked once for the four cases together: no content was constructed in any of them.
    EXPECT_TRUE(events.lines().empty());
}

TEST_F(StrovaLoad, ContentNamesAndGeneratedContents)
{
    Strova engine(game.get());
    engine.load();
    HoContent* main = engine.currentContent();

    EXPECT_TRUE(engine.hasContent("se"));
    EXPECT_FALSE(engine.hasContent("nowhere"));
    engine.switchContent("nowhere");
    // Taking the messages also empties the list, which lets the refusal further down be counted as
    // exactly one.
    EXPECT_EQ(takeMessages(), (std::vector<std::string>{"ERROR: The requested content \"nowhere\" does not exist!",
                                                        "ERROR: The requested content \"nowhere\" does not exist!"}));

    EArray<const char*, 0> scenes;
    scenes.add(internName("harbour"));
    // The scene list is moved into the engine, so the test reads it back into a separate array
    // instead of using scenes again.
    engine.defineGeneratedContent("chapter", "main", "main", std::move(scenes));
    EXPECT_TRUE(engine.hasContent("chapter"));
    EArray<const char*, 0> copy;
    ASSERT_TRUE(engine.generatedContentScenes("chapter", copy));
    ASSERT_EQ(copy.size(), 1);
    EXPECT_EQ(copy[0], lookupName("harbour"));

    // A switch on the main thread builds at once; the new content waits.
    events.clear();
    engine.switchContent("chapter");
    EXPECT_EQ(events.lines(), (std::vector<std::string>{"construct chapter from main", "startup chapter"}));
    // The start-up ran on the test's own thread, so no switch thread took part. No frame has run
    // since, which is why main is still current on the next line.
    EXPECT_EQ(recording(engine.pendingContent())->startupThread, std::this_thread::get_id());
    EXPECT_EQ(engine.currentContent(), main);

    // A second build would have to drop the waiting one: it is refused.
    engine.switchContent("se");
    std::vector<std::string> refused = takeMessages();
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_NE(refused[0].find("refused"), std::string::npos);
    // Still the two lines of "chapter": the refusal came before anything of "se" was constructed.
    EXPECT_EQ(events.lines().size(), 2u);

    engine.removeGeneratedContent("chapter");
    EXPECT_FALSE(engine.hasContent("chapter"));
    EXPECT_FALSE(engine.generatedContentScenes("chapter", copy));
}

// The game object drives the engine: notification 7 once the window exists,
// 5 after every engine creation and 6 only from the second on; a restart
// builds a new engine that enters the restart scene, a quit ends the loop.
// The game's real loop: its suite name keeps it from running beside other windows.
using StrovaMainLoop = StrovaLoad;

TEST_F(StrovaMainLoop, GameQuitsAndRestartsTheEngine)
{
#if STROVA_LEAK_CHECKS
    // Mesa's driver goes with the window, before the leak check runs.
    __lsan_disable();
#endif
    ASSERT_TRUE(KSystem::makeFolders(folder / "state"));
    std::vector<int> posted;
    ENotificationCenter& center = ENotificationCenter::staticCenter();
    std::vector<int> ids;
    // The callbacks hold a reference to the local posted, and the centre is static and outlives
    // it. They must be removed before the test ends.
    for (int key : {5, 6, 7})
        ids.push_back(center.addKeyCallback(key, [&posted, key](void*, void*) { posted.push_back(key); }));
    // Must be read before main(), which creates engines itself. If an earlier test in this process
    // already had the game create one, the first creation here counts as a later one and posts 6
    // too.
    bool earlierEngine = HoGame::firstEngineCreated();

    int built = 0;
    hooks.onConstruct = [&built](RecordingContent&) { ++built; };
    // The first content asks for a restart and the second for a plain quit. Without the count each
    // new engine would ask for another restart and main() would not return.
    hooks.onTick = [&built](RecordingContent& content) {
        if (built == 1) {
            Strova::setRestartSceneName("harbour");
            content.engine()->requestQuit(true);
        } else {
            content.engine()->requestQuit(false);
        }
    };
    game->main();

    for (int id : ids)
        center.removeKeyCallback(id);
    KSystem::releaseInstanceLock();
#if STROVA_LEAK_CHECKS
    __lsan_enable();
#endif
    EXPECT_EQ(posted, earlierEngine ? (std::vector<int>{7, 5, 6, 5, 6}) : (std::vector<int>{7, 5, 5, 6}));
    // The first content is destroyed before the second is constructed, so the two engines do not
    // overlap. "harbour" appears only in the second run.
    EXPECT_EQ(events.lines(), (std::vector<std::string>{"construct main from main", "startup main", "goto none", "destroy main",
                                                         "construct main from main", "startup main", "goto harbour",
                                                         "destroy main"}));
    EXPECT_EQ(game->engine(), nullptr);
    EXPECT_EQ(Strova::instance(), nullptr);
}

TEST_F(StrovaLoad, SurveyLinkOpensOnlyWebLinks)
{
    std::string opener = folder / "opener";
    fixtures::writeFile(opener, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + (folder / "opened") + "'\n");
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    KSystem::setUrlOpener(opener);

    struct Case {
        const char* links;
        bool opened;
    };
    const Case cases[] = {
        {"survey_link=https://example.org/survey\n", true},
        {"survey_link=file:///etc/passwd\n", false},
        {"other=https://example.org/\n", false},
        {"survey_link=\n", false},
    };
    for (const Case& c : cases) {
        fixtures::writeFile(folder / "links.cfg", c.links);
        // The opener appends, so the previous case's output has to be removed before the next one.
        std::filesystem::remove(folder / "opened");
        Strova engine(game.get());
        EXPECT_EQ(openSurveyLink(), c.opened) << c.links;
        // The opener is a separate program; reading its output before it has ended could find the
        // file missing or incomplete.
        KSystem::waitForLaunchedPrograms();
        EXPECT_EQ(fixtures::readFile(folder / "opened"), c.opened ? "https://example.org/survey\n" : "") << c.links;
    }
    // The last engine ended with the loop body, so the call finds none and must return false.
    EXPECT_FALSE(openSurveyLink()) << "no engine";
    KSystem::setUrlOpener("");
}

// "game.is_survey" is a whole number: the script's survey mark and the survey
// link at exit read it alike, so a fraction is no survey for either.
TEST_F(StrovaLoad, TheSurveySettingIsOneWholeNumber)
{
    std::string opener = folder / "opener";
    fixtures::writeFile(opener, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + (folder / "opened") + "'\n");
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    KSystem::setUrlOpener(opener);
    fixtures::writeFile(folder / "links.cfg", "survey_link=https://example.org/survey\n");
    ASSERT_TRUE(KSystem::makeFolders(folder / "state"));

    struct Case {
        const char* setting;
        int survey;
        bool linkAtExit;  // above 0 only; the script's mark is any but 0
    };
    // 0.5 reads as 0, so neither mark nor link applies. -3 keeps its value and still marks a
    // survey for the script, but it is not above 0 and opens no link.
    const Case cases[] = {
        {"game.is_survey=1\n", 1, true},
        {"game.is_survey=0.5\n", 0, false},
        {"game.is_survey=-3\n", -3, false},
        {"", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        fixtures::writeFile(folder / "data/game.cfg", c.setting);
        std::filesystem::remove(folder / "opened");
        // A new game object per case, made after game.cfg is written, so that its engine reads
        // this case's setting.
        game = std::make_unique<HoGame>();
        game->setStatePath(folder / "state");
        game->createEngine();
        ASSERT_NE(game->engine(), nullptr);
        EXPECT_EQ(game->engine()->surveySetting(), c.survey);
        // The setting is read while the engine exists; the link is opened by the shutdown, so the
        // opener's output can only be checked after it.
        game->shutdown();
        KSystem::waitForLaunchedPrograms();
        EXPECT_EQ(fixtures::readFile(folder / "opened"), c.linkAtExit ? "https://example.org/survey\n" : "");
    }
    KSystem::setUrlOpener("");
}
