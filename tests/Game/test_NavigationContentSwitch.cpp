// `goto` and `goto_clean` naming another content: the content is built
// before the command returns and waits as the engine's pending content with
// the scene to enter; the calling content only fades out.
#include "RecordingContent.h"

#include "Script/HoScriptBlock.h"
#include "Script/HoScriptContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <string>

using namespace enginetest;

namespace {

class NavigationContentSwitch : public EngineFixture {
protected:
    int countOf(const std::string& line)
    {
        auto lines = events.lines();
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }
};

} // namespace

TEST_F(NavigationContentSwitch, GotoBuildsTheContentAndKeepsItsFirstTargetUnlessForced)
{
    Strova engine(game.get());
    RecordingContent* main = startMainContent(engine);
    HoScene* scene = sceneWithScript(main, "on first {\n set $w harbour\n goto $w se\n}\n"
                                           "on again {\n set $w elsewhere\n goto $w se\n}\n"
                                           "on forced {\n set $w elsewhere\n goto $w se 1\n}\n");
    events.clear();

    run(scene, "first");
    RecordingContent* se = recording(engine.pendingContent());
    ASSERT_NE(se, nullptr) << "built before the command returned";
    EXPECT_EQ(countOf("construct se from bonus"), 1);
    EXPECT_EQ(se->transitionTarget(), se->findScene("harbour"));
    EXPECT_EQ(countOf("goto none"), 1) << "the calling content fades out toward the switch";
    EXPECT_FALSE(main->tasksChanged());

    takeMessages();
    run(scene, "again");
    EXPECT_EQ(recording(engine.pendingContent()), se) << "no second build";
    EXPECT_EQ(se->transitionTarget(), se->findScene("harbour")) << "the first target stays";
    EXPECT_EQ(countOf("goto none"), 2);
    EXPECT_EQ(takeMessages().size(), 1u) << "se has no scene \"elsewhere\"";

    run(scene, "forced");
    EXPECT_EQ(se->transitionTarget(), nullptr) << "a forced goto replaces it, even with a name se lacks";
    const std::vector<std::string> told = takeMessages();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("goto: there is no scene \"elsewhere\""), std::string::npos) << told[0];
}

// Once a content waits to come in, a `goto` names a scene of that content;
// one it lacks, or an element that leads nowhere, is told. No scene at all
// enters the content where it starts.
TEST_F(NavigationContentSwitch, AGotoIntoTheWaitingContentTellsAMissingTarget)
{
    Strova engine(game.get());
    RecordingContent* main = startMainContent(engine);
    HoScene* scene = sceneWithScript(main, "on switch {\n set $w harbour\n goto $w se\n}\n"
                                           "on lacking {\n set $w nosuch\n goto $w other 1\n}\n"
                                           "on nothing {\n goto\n}\n");
    run(scene, "switch");
    ASSERT_NE(engine.pendingContent(), nullptr);
    takeMessages();

    run(scene, "lacking");
    const std::vector<std::string> told = takeMessages();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("goto: there is no scene \"nosuch\""), std::string::npos) << told[0];

    run(scene, "nothing");
    EXPECT_TRUE(takeMessages().empty());
}

// `change_content` builds on its own thread; a `goto` without a scene right
// after it fades out toward that content as toward one already built (the
// switch step waits for the build), instead of being told it has no target.
TEST_F(NavigationContentSwitch, AGotoWithoutASceneDuringABuildFadesOutTowardIt)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    hooks.onStartup = [released](RecordingContent& content) {
        if (std::string(content.name()) == "se")
            released.wait();
    };
    Strova engine(game.get());
    RecordingContent* main = startMainContent(engine);
    HoScene* scene = sceneWithScript(main, "on change {\n change_content se\n goto\n}\n");
    events.clear();
    takeMessages();

    run(scene, "change");
    const int fadesOut = countOf("goto none");
    const std::vector<std::string> told = takeMessages();
    release.set_value();
    engine.waitForContentSwitch();
    EXPECT_EQ(fadesOut, 1);
    EXPECT_TRUE(told.empty()) << told.at(0);
    EXPECT_NE(engine.pendingContent(), nullptr);
}

TEST_F(NavigationContentSwitch, GotoCleanNamingAContentEntersItsSceneThroughTheSwitch)
{
    Strova engine(game.get());
    RecordingContent* main = startMainContent(engine);
    HoScene* scene = sceneWithScript(main, "on clean {\n set $w harbour\n goto_clean $w ce\n}\n"
                                           "on no_content {\n set $w harbour\n goto_clean $w\n}\n");
    events.clear();

    run(scene, "no_content");
    EXPECT_EQ(engine.pendingContent(), nullptr);
    EXPECT_EQ(countOf("goto none"), 0) << "a scene name alone needs a content name";

    run(scene, "clean");
    RecordingContent* ce = recording(engine.pendingContent());
    ASSERT_NE(ce, nullptr);
    EXPECT_EQ(ce->transitionTarget(), ce->findScene("harbour"));
    EXPECT_EQ(countOf("goto none"), 1);
}

// A content name the engine does not know is reported once, by the engine:
// the command adds no second line about the scene it then cannot find.
TEST_F(NavigationContentSwitch, AnUnknownContentIsReportedOnce)
{
    Strova engine(game.get());
    RecordingContent* main = startMainContent(engine);
    HoScene* scene = sceneWithScript(main, "on plain {\n set $w harbour\n goto $w nowhere\n}\n"
                                           "on clean {\n set $w harbour\n goto_clean $w nowhere\n}\n");
    for (const char* signal : {"plain", "clean"}) {
        SCOPED_TRACE(signal);
        takeMessages();
        run(scene, signal);
        EXPECT_EQ(engine.pendingContent(), nullptr);
        EXPECT_EQ(takeMessages(), (std::vector<std::string>{"ERROR: The requested content \"nowhere\" does not exist!"}));
    }
}

// A content whose start-up asks for another content (a `goto` naming it from
// an `init` block, or a switch or push run on a thread of its own) is
// refused: two contents asking for each other would otherwise build one
// inside the other until memory runs out, and a switch thread building
// beside the main thread's build would race it for the pending place.
TEST_F(NavigationContentSwitch, ASwitchAskedForWhileAContentIsBuiltIsRefused)
{
    enum class Ask { Switch, Async, Push };
    for (const Ask ask : {Ask::Switch, Ask::Async, Ask::Push}) {
        SCOPED_TRACE(static_cast<int>(ask));
        Strova engine(game.get());
        RecordingContent* main = startMainContent(engine);
        int builds = 0;
        bool accepted = false;
        hooks.onStartup = [&](RecordingContent& content) {
            ++builds;
            const char* other = content.name() == std::string("se") ? "ce" : "se";
            if (ask == Ask::Switch)
                engine.switchContent(other);
            else if (ask == Ask::Async)
                accepted = engine.switchContentAsync(other);
            else
                accepted = engine.pushContent(other);
        };
        HoScene* scene = sceneWithScript(main, "on switch {\n set $w harbour\n goto $w se\n}\n");
        takeMessages();

        run(scene, "switch");
        engine.waitForContentSwitch();  // nothing to wait for once refused
        hooks.onStartup = nullptr;
        EXPECT_FALSE(accepted);
        ASSERT_NE(recording(engine.pendingContent()), nullptr);
        EXPECT_STREQ(engine.pendingContent()->name(), "se");
        EXPECT_EQ(engine.pushedContent(), nullptr);
        EXPECT_EQ(builds, 1) << "se's start-up built no other content";
        EXPECT_EQ(takeMessages(),
                  (std::vector<std::string>{
                      "The switch to content \"ce\" is refused: it was asked for while a content is being built."}));
    }
}
