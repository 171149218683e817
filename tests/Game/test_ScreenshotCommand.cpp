// `screenshoot` under Xvfb: the file it writes decodes to the pixels read
// back from the window, in both name forms.
#include "Game/HoGameWindowFixture.h"
#include "RecordingContent.h"
#include "Support/MessageCatcher.h"

#include "Game/Strova.h"
#include "Gameplay/HoContent.h"
#include "Gameplay/HoReferenceHolders.h"
#include "Kit/KGraphic.h"
#include "SceneObjects/HoScene.h"

#include <algorithm>
#include <filesystem>
#include <regex>
#include <thread>

namespace {

// Draws quarters the picture can be checked by: red top left, green top
// right, blue along the bottom half. Counts its ticks.
class PatternContent : public HoContent {
public:
    using HoContent::HoContent;
    void tick() override { ++ticks; }
    void render() override
    {
        KWindow* window = engine()->game()->window();
        window->setClearColor(0, 0, 0, 1);
        window->setWorldView(0, 0, 0, 1, true);
        const float w = static_cast<float>(window->width());
        const float h = static_cast<float>(window->height());
        KGraphic fill;
        fill.drawRect(0, 0, w / 2, h / 2, 1, 0, 0, 1);
        fill.drawRect(w / 2, 0, w, h / 2, 0, 1, 0, 1);
        fill.drawRect(0, h / 2, w, h, 0, 0, 1, 1);
    }
    int ticks = 0;
};

// Runs the content's own tick under the counting one. A tick started inside
// a tick is counted but cut short at the third level, so a command that
// recurses shows as depth rather than as a stack overflow.
class TickingContent : public PatternContent {
public:
    using PatternContent::PatternContent;
    void tick() override
    {
        ++ticks;
        deepest = std::max(deepest, ++depth);
        if (depth < 3)
            HoContent::tick();
        --depth;
    }
    int depth = 0;
    int deepest = 0;
};

// Notes the threads its ticks and drawings run on. The content named
// "other" takes a screenshot from a scene of its own while it starts up,
// as a content's on_startup may (on the content-switch thread).
class ShootingContent : public PatternContent {
public:
    using PatternContent::PatternContent;
    void tick() override
    {
        threads.push_back(std::this_thread::get_id());
        PatternContent::tick();
    }
    void render() override
    {
        threads.push_back(std::this_thread::get_id());
        PatternContent::render();
    }
    void startup() override
    {
        HoContent::startup();
        if (std::string(name()) != "other")
            return;
        HoScene scene(this);
        scene.setNames("dock", nullptr);
        HoScriptContext* script = scene.script;
        script->topBlock = script->newBlock(false);
        script->parseScriptText("on shot { screenshoot 1 }\n", script->topBlock, "startup", false);
        script->compile();
        enginetest::run(&scene, "shot");
    }
    std::vector<std::thread::id> threads;
};

class ScreenshotCommand : public HoGameWindowTest {
protected:
    void TearDown() override
    {
        HoContent::setFactory({});
        unsetenv("XDG_DOCUMENTS_DIR");
        HoGameWindowTest::TearDown();
    }

    // The one file of the folder, removed after it is read.
    static std::string takeOnlyFile(const std::string& folderPath)
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folderPath))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names.size(), 1u);
        return names.empty() ? "" : names.front();
    }
};

} // namespace

TEST_F(ScreenshotCommand, FileHoldsTheBackBufferAfterOneMoreTick)
{
    const std::string documents = folder / "documents";
    setenv("XDG_DOCUMENTS_DIR", documents.c_str(), 1);
    fixtures::writeFile(folder / "data/content.cfg", "main=main\n");
    HoContent::setFactory([](Strova* engine, const char* contentFolder, const char* name) {
        return std::make_unique<PatternContent>(engine, contentFolder, name);
    });
    HoGame& game = openGame(1920, 1080);
    ASSERT_NE(game.window(), nullptr);
    game.createEngine();
    auto* content = dynamic_cast<PatternContent*>(game.engine()->currentContent());
    ASSERT_NE(content, nullptr);
    auto scene = std::make_unique<HoScene>(content);
    scene->setNames("harbour", nullptr);
    HoScriptContext* script = scene->script;
    script->topBlock = script->newBlock(false);
    script->parseScriptText("on plain { screenshoot }\non detailed { screenshoot 1 }\n", script->topBlock, "test", false);
    script->compile();
    content->setActiveScene(scene.get());
    const std::string extras = documents + "/" + game.getSafeGameName() + "CE";

    struct Case {
        const char* signal;
        const char* pattern;
    };
    for (const Case& c : {Case{"plain", R"(screenshoot_\d+\.png)"}, Case{"detailed", R"(main_harbour_\d+\.png)"}}) {
        SCOPED_TRACE(c.signal);
        const int ticks = content->ticks;
        enginetest::run(scene.get(), c.signal);
        EXPECT_EQ(content->ticks, ticks + 1);

        const std::string name = takeOnlyFile(extras);
        EXPECT_TRUE(std::regex_match(name, std::regex(c.pattern))) << name;
        const std::string bytes = fixtures::readFile(extras + "/" + name);
        std::filesystem::remove(extras + "/" + name);
        KImageRecord picture;
        std::string error;
        ASSERT_TRUE(KImageHandler::decodeFile(name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), picture,
                                              error))
            << error;

        const KWindow::Viewport view = game.window()->viewport();
        ASSERT_EQ(picture.width, view.x + view.width);
        ASSERT_EQ(picture.height, view.y + view.height);
        std::vector<uint8_t> screen;
        int width = 0, height = 0;
        ASSERT_TRUE(game.window()->captureBackBuffer(screen, width, height));
        ASSERT_GE(width, picture.width);
        ASSERT_GE(height, picture.height);
        int differing = 0;
        for (int y = 0; y < picture.height; ++y) {
            const uint8_t* row = screen.data() + size_t(y) * width * 4;
            differing += std::memcmp(row, picture.pixels.data() + size_t(y) * picture.width * 4, size_t(picture.width) * 4) != 0;
        }
        EXPECT_EQ(differing, 0) << "rows differing from the back buffer";

        auto at = [&](int x, int y) {
            const uint8_t* p = picture.pixels.data() + (size_t(y) * picture.width + x) * 4;
            return Rgba{p[0], p[1], p[2], p[3]};
        };
        EXPECT_TRUE(colourNear(at(view.x + 4, view.y + 4), kRed)) << "top row first";
        EXPECT_TRUE(colourNear(at(view.x + view.width - 4, view.y + 4), kGreen));
        EXPECT_TRUE(colourNear(at(view.x + 4, view.y + view.height - 4), kBlue));
    }
    content->setActiveScene(nullptr);
}

TEST_F(ScreenshotCommand, FromInsideATickTakesNoTickOfItsOwn)
{
    const std::string documents = folder / "documents";
    setenv("XDG_DOCUMENTS_DIR", documents.c_str(), 1);
    fixtures::writeFile(folder / "data/content.cfg", "main=main\n");
    HoContent::setFactory([](Strova* engine, const char* contentFolder, const char* name) {
        return std::make_unique<TickingContent>(engine, contentFolder, name);
    });
    HoGame& game = openGame(1920, 1080);
    ASSERT_NE(game.window(), nullptr);
    game.createEngine();
    auto* content = dynamic_cast<TickingContent*>(game.engine()->currentContent());
    ASSERT_NE(content, nullptr);
    auto scene = std::make_unique<HoScene>(content);
    scene->setNames("harbour", nullptr);
    HoScriptContext* script = scene->script;
    script->topBlock = script->newBlock(false);
    // A signal stays fired for the rest of its tick, as a hover does.
    script->parseScriptText("on shot { screenshoot }\n", script->topBlock, "test", false);
    script->compile();
    content->setMainSceneField(scene.get());
    content->setActiveScene(scene.get());
    content->setTransitionState(HoContent::kTransitionIdle);  // no switch pending: the scene stays main

    script->getSignal("shot")->fireNext = true;
    const int ticks = content->ticks;
    content->tick();
    content->setMainSceneField(nullptr);
    content->setActiveScene(nullptr);
    // The test's own scene goes before the content: what the content's
    // scripts published of it (the active scene) goes with it.
    HoGoing going;
    going.addObject(scene.get());
    content->sweepReferencesInto(going);
    EXPECT_EQ(content->deepest, 1) << "no tick inside the tick";
    EXPECT_EQ(content->ticks, ticks + 1);
    const std::string name = takeOnlyFile(documents + "/" + game.getSafeGameName() + "CE");
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(screenshoot_\d+\.png)"))) << name;
}

// A content being built runs its start-up on the content-switch thread: a
// screenshot from there is refused (a script error naming the line), and
// the content on screen is neither ticked nor drawn off the main thread.
TEST_F(ScreenshotCommand, AContentNotOnScreenTakesNone)
{
    const std::string documents = folder / "documents";
    setenv("XDG_DOCUMENTS_DIR", documents.c_str(), 1);
    fixtures::writeFile(folder / "data/content.cfg", "main=main\nother=main\n");
    HoContent::setFactory([](Strova* engine, const char* contentFolder, const char* name) {
        return std::make_unique<ShootingContent>(engine, contentFolder, name);
    });
    MessageCatcher caught;
    HoGame& game = openGame(1920, 1080);
    ASSERT_NE(game.window(), nullptr);
    game.createEngine();
    auto* current = dynamic_cast<ShootingContent*>(game.engine()->currentContent());
    ASSERT_NE(current, nullptr);
    const size_t before = current->threads.size();

    ASSERT_TRUE(game.engine()->switchContentAsync("other"));
    game.engine()->waitForContentSwitch();
    for (size_t i = before; i < current->threads.size(); ++i)
        EXPECT_EQ(current->threads[i], std::this_thread::get_id()) << "ticked or drawn off the main thread";
    EXPECT_EQ(current->threads.size(), before);
    EXPECT_FALSE(std::filesystem::exists(documents + "/" + game.getSafeGameName() + "CE"));
    EXPECT_TRUE(caught.hasMessage({"Error in script startup, line 1", "screenshoot"})) << caught.allMessages();
}
