// Tests of the strategy guide: reading guide.xml with its step and
// screenshot limits, the cut at content start-up, the contents lines,
// paging through the natives, the texture list and the screenshots'
// textures across leaving and entering.
#include "SpecialSceneWorld.h"

#include "Core/HoConfiguration.h"
#include "Core/HoNameTable.h"
#include "Core/HoTexture.h"
#include "MiniGames/HoSceneStrategyGuide.h"
#include "SceneObjects/HoRenderable.h"
#include "Support/PictureFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace {

// Chapter "One": a page of two steps and two screenshots, a page of two
// steps and one screenshot; a comment between the chapters; chapter "Two":
// one page of one step and a screenshot; a contents list of three lines.
const char* kGuide = "<?xml version=\"1.0\"?>\n<xml>\n<guide>\n"
                     "<chapter><h2>One</h2>"
                     "<page><ul><li>a1</li><li>a2</li></ul><img src=\"a.png\"/><img src=\"b.png\"/></page>"
                     "<page><ul><li>b1</li><li>b2</li></ul><img src=\"c.png\"/></page></chapter>\n"
                     "<!-- the second chapter -->\n"
                     "<chapter><h2>Two</h2><page><ul><li><![CDATA[c1 <end>]]></li></ul><img src=\"d.png\"/></page>"
                     "</chapter>\n</guide>\n"
                     "<toc><h2>Contents</h2><ul><li>Chapter one</li><li>Chapter two</li><li>Chapter three</li></ul>"
                     "</toc>\n</xml>\n";

std::string guideScene()
{
    std::string text = "O sg_title\nW 400\nH 40\nG 1 0 255 255 255 0 0 0 0 0 0 0\n"
                       "O sg_text\nW 400\nH 300\nG 1 0 255 255 255 0 0 0 0 0 0 0\n"
                       "O sg_toc_title\nW 400\nH 40\nG 1 0 255 255 255 0 0 0 0 0 0 0\n"
                       "O sg_toc_text\nW 400\nH 100\nX 1\nK 0 500\nY 1\nK 0 300\nZ 1\nK 0 3\n"
                       "G 1 0 255 0 0 0 0 0 0 0 0 0\n";
    for (int i = 1; i <= 5; ++i)
        text += "O sg_image_0" + std::to_string(i) + "\nW 200\nH 150\n";
    return text;
}

struct GuideWorld : SpecialSceneWorld {
    explicit GuideWorld(const std::string& init = "", const std::function<void()>& prepare = {})
        : SpecialSceneWorld({{"guide", "HoSceneStrategyGuide", guideScene(), "init {\n" + init + "\n}\n"}},
                            {{"data/strategy_guide/guide.xml", kGuide}}, prepare)
    {
        guide = scene<HoSceneStrategyGuide>("guide");
    }
    HoSceneStrategyGuide* guide = nullptr;
};

// "One[2s2i 2s1i] Two[1s1i] toc 3": chapters, pages with their numbers of
// steps and screenshots, and the contents lines shown.
std::string summary(const HoSceneStrategyGuide& guide)
{
    std::string out;
    for (const StrategyGuideChapter* chapter : guide.chapters()) {
        out += std::string(chapter->title) + "[";
        for (size_t p = 0; p < chapter->pages.size(); ++p)
            out += (p > 0 ? " " : "") + std::to_string(chapter->pages[p]->steps.size()) + "s" +
                   std::to_string(chapter->pages[p]->images.size()) + "i";
        out += "] ";
    }
    return out + "toc " + std::to_string(guide.contentsLinesShown());
}

} // namespace

TEST(HoSceneStrategyGuide, LimitsWhileReading)
{
    struct Case {
        const char* steps;
        const char* images;
        const char* expected;
    } cases[] = {
        {"0", "0", "One[2s2i 2s1i] Two[1s1i] toc 2"},
        // Page 1 whole and the first step of page 2; chapter Two's only step
        // is past the limit, so its page and the chapter are dropped.
        {"3", "0", "One[2s2i 1s1i] toc 1"},
        {"0.9", "0", "One[2s2i 2s1i] Two[1s1i] toc 2"},
        {"0", "2", "One[2s2i 2s0i] Two[1s0i] toc 2"},
        {"4", "3", "One[2s2i 2s1i] toc 1"},
    };
    GuideWorld world;
    HoSceneStrategyGuide* guide = world.guide;
    ASSERT_NE(guide, nullptr);
    for (const Case& c : cases) {
        SpecialSceneWorld::run(guide, std::string("set #e_limit_guide_steps ") + c.steps +
                                          "\nset #e_limit_guide_imgs " + c.images);
        ASSERT_TRUE(guide->readGuide());
        EXPECT_EQ(summary(*guide), c.expected) << c.steps << " " << c.images;
    }
    EXPECT_STREQ(guide->chapters()[0]->pages[0]->images[1], "b.png");
    EXPECT_TRUE(world.messages.empty()) << world.allMessages();
}

TEST(HoSceneStrategyGuide, TheCutAtStartUpAndTheContentsLines)
{
    GuideWorld world("set #e_limit_guide_steps 3\nset #e_limit_guide_imgs 1");
    HoSceneStrategyGuide* guide = world.guide;
    ASSERT_NE(guide, nullptr);
    ASSERT_TRUE(guide->ready());
    EXPECT_EQ(summary(*guide), "One[2s1i 1s0i] toc 1") << "the contents show the chapters kept";

    // The lines were made when the layout was read, before any limit.
    ASSERT_EQ(guide->contentsLines().size(), 2u) << "no more lines than chapters";
    const char* names[] = {"e_sg_toc_01", "e_sg_toc_02"};
    for (int i = 0; i < 2; ++i) {
        ESceneElement* line = guide->contentsLines()[static_cast<size_t>(i)];
        EXPECT_STREQ(line->name, names[i]);
        EXPECT_FLOAT_EQ(line->index.number, static_cast<float>(i + 1));
        EXPECT_EQ(guide->script->getVariable((std::string("$") + names[i]).c_str())->value->getElement(), line);
        EXPECT_FLOAT_EQ(line->height, 10) << "the test font's line";
        // The first line sits half a line below the template's top edge.
        EXPECT_FLOAT_EQ(line->y.number, 300 - 50 + 5 + 10.0f * static_cast<float>(i));
        EXPECT_FLOAT_EQ(line->textColorR.number, 1);
    }

    guide->onEnter();
    EXPECT_TRUE(guide->contentsLines()[0]->visible);
    EXPECT_FALSE(guide->contentsLines()[1]->visible) << "beyond the chapters kept";
    EXPECT_EQ(SpecialSceneWorld::text(guide->findElement("sg_toc_title")->text), "Contents");
    EXPECT_EQ(SpecialSceneWorld::number(guide, "#e_sg_chapter_current_page"), -1);
}

TEST(HoSceneStrategyGuide, PagingThroughTheNatives)
{
    GuideWorld world;
    HoSceneStrategyGuide* guide = world.guide;
    ASSERT_NE(guide, nullptr);
    guide->onEnter();
    struct Step {
        const char* command;
        int chapter;
        int page;
        float shownPage;
    } steps[] = {
        {"call e_sg_prev_page", -1, 0, -1},       // nothing before the contents
        {"call e_sg_next_page", 0, 0, 1},         // the contents open at the first page
        {"call e_sg_prev_page", 0, 0, 1},         // the first page of the first chapter
        {"call e_sg_next_page", 0, 1, 2},
        {"call e_sg_goto_toc", -1, 1, -1},        // the page index stays
        {"call e_sg_next_page", 0, 0, 1},         // the contents always open at the first page
        {"call e_sg_next_page", 0, 1, 2},
        {"call e_sg_next_page", 1, 0, 1},
        {"call e_sg_next_page", 1, 0, 1},         // the last page of the last chapter
        {"call e_sg_prev_page", 0, 1, 2},         // back to the previous chapter's last page
        {"call e_sg_goto_page 1 7", 1, 0, 1},     // a page out of range gives page 0
        {"call e_sg_goto_page 5 0", 1, 0, 1},     // a chapter out of range does nothing
        {"call e_sg_goto_page -1 0", 1, 0, 1},
        {"call e_sg_goto_page 0.8 1.9", 0, 1, 2}, // truncated
    };
    for (const Step& step : steps) {
        SpecialSceneWorld::run(guide, step.command);
        EXPECT_EQ(guide->currentChapter(), step.chapter) << step.command;
        EXPECT_EQ(guide->currentPage(), step.page) << step.command;
        EXPECT_EQ(SpecialSceneWorld::number(guide, "#e_sg_chapter_current_page"), step.shownPage) << step.command;
    }
    EXPECT_EQ(SpecialSceneWorld::number(guide, "#e_sg_chapter_total_pages"), 2);
    EXPECT_EQ(SpecialSceneWorld::text(guide->findElement("sg_title")->text), "One");
    EXPECT_EQ(SpecialSceneWorld::text(guide->findElement("sg_text")->text), "b1\nb2\n");
    EXPECT_TRUE(guide->imageElement(0)->visible);
    EXPECT_FALSE(guide->imageElement(1)->visible) << "page 2 has one screenshot";
    EXPECT_FALSE(guide->findElement("sg_toc_title")->visible);
}

TEST(HoSceneStrategyGuide, ScreenshotTexturesBalanceAcrossLeavingAndEntering)
{
    GuideWorld world("", [] {
        for (const char* name : {"a.png", "b.png", "c.png"})
            pictures::writeSolidPng(std::string("data/strategy_guide/screens/") + name, 4, 4, pictures::kGreen);
    });
    HoSceneStrategyGuide* guide = world.guide;
    ASSERT_NE(guide, nullptr);
    guide->onEnter();
    guide->gotoPage(0, 0);
    auto* first = static_cast<HoSceneImage*>(guide->imageElement(0)->renderable.get());
    auto* second = static_cast<HoSceneImage*>(guide->imageElement(1)->renderable.get());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->texture, nullptr);
    HoTexture* a = first->texture;
    HoTexture* b = second->texture;
    EXPECT_STREQ(first->name, "data/strategy_guide/screens/a.png");
    EXPECT_EQ(a->refCount(), 1);
    EXPECT_EQ(b->refCount(), 1);

    guide->nextPage();
    HoTexture* c = first->texture;
    EXPECT_EQ(a->refCount(), 0) << "the page left gives its screenshots back";
    EXPECT_EQ(b->refCount(), 0);
    EXPECT_EQ(c->refCount(), 1);

    for (int round = 0; round < 2; ++round) {
        guide->onLeave();
        EXPECT_EQ(c->refCount(), 0);
        EXPECT_EQ(guide->imageElement(0)->renderable, nullptr) << "hidden, the elements hold no screenshot";
        guide->onEnter();
        EXPECT_EQ(guide->currentPage(), 1) << "the guide reopens where it was left";
        EXPECT_EQ(guide->imageElement(0)->renderable, first);
        EXPECT_EQ(c->refCount(), 1);
    }
    guide->onLeave();
    EXPECT_EQ(c->refCount(), 0);
}

// Every open as an overlay reads the guide again: it takes the place of the
// last reading, records and contents included, whatever the file holds now.
TEST(HoSceneStrategyGuide, AReadingReplacesTheWholeGuide)
{
    GuideWorld world;
    HoSceneStrategyGuide* guide = world.guide;
    ASSERT_NE(guide, nullptr);
    const size_t chapterRecords = guide->guide().chapterPool.size();
    const size_t pageRecords = guide->guide().pagePool.size();
    for (int open = 0; open < 3; ++open) {
        guide->onOpen();
        guide->onClosed();
        EXPECT_EQ(guide->guide().chapterPool.size(), chapterRecords) << "open " << open;
        EXPECT_EQ(guide->guide().pagePool.size(), pageRecords) << "open " << open;
    }
    EXPECT_EQ(summary(*guide), "One[2s2i 2s1i] Two[1s1i] toc 2");

    fixtures::writeFile("data/strategy_guide/guide.xml",
                        "<xml><guide><chapter><h2>New</h2><page><ul><li>n1</li></ul></page></chapter></guide></xml>");
    guide->onOpen();
    guide->onClosed();
    EXPECT_EQ(summary(*guide), "New[1s0i] toc 0");
    EXPECT_EQ(guide->contents(), nullptr) << "a guide without contents has none";

    std::filesystem::remove("data/strategy_guide/guide.xml");
    EXPECT_FALSE(guide->readGuide());
    EXPECT_TRUE(guide->chapters().empty());
    EXPECT_EQ(guide->contents(), nullptr);
    guide->onOpen();
    guide->onClosed();
}

TEST(HoSceneStrategyGuide, ScreenshotsBecomeFileTexturesWrittenOnlyWhenChanged)
{
    GuideWorld world("", [] { fixtures::writeFile("data/textures.cfg", "data/other.png=file\n"); });
    ASSERT_NE(world.guide, nullptr);
    HoConfiguration list("data/textures.cfg");
    ASSERT_TRUE(list.load());
    for (const char* name : {"other.png", "strategy_guide/screens/a.png", "strategy_guide/screens/b.png",
                             "strategy_guide/screens/c.png", "strategy_guide/screens/d.png"}) {
        const std::string path = std::string("data/") + name;
        ASSERT_NE(list.find(internName(path.c_str())), nullptr) << path;
        EXPECT_STREQ(list.find(internName(path.c_str()))->text(), "file");
    }
    // Unchanged, the list is not written again.
    const auto earlier = std::filesystem::last_write_time("data/textures.cfg") - std::chrono::hours(1);
    std::filesystem::last_write_time("data/textures.cfg", earlier);
    world.guide->registerScreens();
    EXPECT_EQ(std::filesystem::last_write_time("data/textures.cfg"), earlier);
}

TEST(HoSceneStrategyGuide, AListThatCannotBeWrittenIsReportedAndStillHolds)
{
    // A folder where the list would be: nothing can replace it.
    GuideWorld world("", [] { std::filesystem::create_directories("data/textures.cfg"); });
    ASSERT_NE(world.guide, nullptr);
    EXPECT_TRUE(world.hasMessage("Strategy guide: cannot write data/textures.cfg")) << world.allMessages();
    HoConfigurationValue* entry =
        world.engine->texturesConfig()->find(internName("data/strategy_guide/screens/a.png"));
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->text(), "file");
}

// A page asked from another scene's script is read in that script, where
// the call was compiled (slots of its arrays are found there).
TEST(HoSceneStrategyGuide, APageAskedFromAnotherSceneTakesTheCallersNumbers)
{
    GuideWorld world;
    HoSceneStrategyGuide* guide = world.guide;
    ASSERT_NE(guide, nullptr);
    guide->onEnter();
    // Locals of a function of the calling scene: they exist only while it
    // runs, in the caller's context.
    HoScene* home = world.content->findScene("home");
    HoScriptContext* script = home->script;
    if (script->topBlock == nullptr)
        script->topBlock = script->newBlock(false);
    script->parseScriptText("fun go %a %b {\n call guide:e_sg_goto_page %a %b\n}\n", script->topBlock, "test", false);
    script->compile();
    SpecialSceneWorld::run(guide, "set #at[0] 1\nset #at[1] 0");
    SpecialSceneWorld::run(home, "call go 0 1");
    EXPECT_EQ(guide->currentChapter(), 0) << world.allMessages();
    EXPECT_EQ(guide->currentPage(), 1);
}

// A guide rebuilt while shown (`goto_clean`), as the main scene holding its
// resources or as an overlay, shows its page again at once: the chapter's
// texts rather than the scene file's, and its screenshots, whose textures
// are held once and given back once when it is left.
TEST(HoSceneStrategyGuide, ARebuildWhileShownShowsThePageAgain)
{
    for (bool overlay : {false, true}) {
        SCOPED_TRACE(overlay ? "an overlay" : "the main scene");
        GuideWorld world("", [] {
            for (const char* name : {"a.png", "b.png"})
                pictures::writeSolidPng(std::string("data/strategy_guide/screens/") + name, 4, 4, pictures::kGreen);
        });
        HoSceneStrategyGuide* guide = world.guide;
        ASSERT_NE(guide, nullptr);
        if (overlay) {
            world.content->openScene(guide, nullptr, false);
        } else {
            guide->loadResources();
            guide->onEnter();
        }
        guide->gotoPage(0, 0);
        SpecialSceneWorld::run(guide, "goto_clean guide");

        EXPECT_EQ(SpecialSceneWorld::text(guide->findElement("sg_title")->text), "One") << world.allMessages();
        EXPECT_EQ(SpecialSceneWorld::text(guide->findElement("sg_text")->text), "a1\na2\n");
        EXPECT_FALSE(guide->findElement("sg_toc_title")->visible);
        EXPECT_FALSE(guide->imageElement(2)->visible) << "the page has two screenshots";
        EXPECT_EQ(SpecialSceneWorld::number(guide, "#e_sg_chapter_current_page"), 1);
        auto* screen = static_cast<HoSceneImage*>(guide->imageElement(0)->renderable.get());
        ASSERT_NE(screen, nullptr);
        ASSERT_NE(screen->texture, nullptr);
        EXPECT_STREQ(screen->name, "data/strategy_guide/screens/a.png");
        HoTexture* texture = screen->texture;
        EXPECT_EQ(texture->refCount(), 1);

        if (overlay) {
            guide->onClosed();
        } else {
            guide->onLeave();
            guide->unloadResources();
        }
        EXPECT_EQ(texture->refCount(), 0);
        EXPECT_EQ(guide->imageElement(0)->renderable, nullptr);
    }
}

// A rebuild whose scene file lost one of the nine elements leaves the guide
// not ready: entering shows the scene as its file has it.
TEST(HoSceneStrategyGuide, ARebuiltLayoutWithoutAnElementIsNotReady)
{
    GuideWorld world;
    HoSceneStrategyGuide* guide = world.guide;
    ASSERT_NE(guide, nullptr);
    guide->onEnter();
    ASSERT_TRUE(guide->ready());
    std::string layout = guideScene();
    layout.erase(0, layout.find("O sg_text"));
    fixtures::writeFile("data/scenes/extras/guide/guide.scene", layout);
    SpecialSceneWorld::run(guide, "goto_clean guide");
    EXPECT_FALSE(guide->ready());
    guide->onLeave();
    guide->onEnter();
    EXPECT_TRUE(guide->findElement("sg_text")->visible);
    guide->onLeave();
}
