// The tooltips drawn into a 128 x 128 window and read back (Xvfb): the plane
// behind the text with its ends, the characters typed so far, and the place
// kept on screen near the right and bottom edges. The test font's "A" is a
// 4 x 8 block with an advance of 5; the plane's back is white, its left end
// red and its right end blue, 4 units wide each.
#include "Core/EArchiveResourceLoader.h"
#include "Core/HoNameTable.h"
#include "Core/HoScreenMetrics.h"
#include "Core/HoTextureBatch.h"
#include "Game/HoGame.h"
#include "Game/Strova.h"
#include "Core/HoConfiguration.h"
#include "Gameplay/HoContent.h"
#include "Gameplay/HoInventoryItem.h"
#include "Kit/Base/KTextFace.h"
#include "Kit/KDrawingFixture.h"
#include "Kit/KWindow.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoScene.h"
#include "Support/ArchiveFixtures.h"
#include "Support/FontFixtures.h"
#include "Support/PictureFiles.h"
#include "Support/WindowedEngine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 128;
const Rgba kPlane{255, 255, 255, 255};
const Rgba kText{199, 171, 138, 255};
const Rgba kBlack{0, 0, 0, 255};
const Rgba kLeftEnd{255, 0, 0, 255};
const Rgba kRightEnd{0, 0, 255, 255};


class Tooltips : public windowed::EngineTest {
protected:
    void SetUp() override
    {
        fixtures::writeFile(folder / "data/game.cfg", "textures.atlas_format=png\nlocalization.charset=1\n");
        fixtures::writeFile(folder / "data/texts/fonts.cfg", "Main\n");
        fontfixture::writeFont(folder.path(), 1);
        fixtures::writeFile(folder / "data/texts/Localization.xml",
                            "<?xml version=\"1.0\"?>\n<LOCALIZATION><TEXT><TEXT_KEY>inventory_key</TEXT_KEY>"
                            "<TEXT_VALUE>AAAAA</TEXT_VALUE></TEXT></LOCALIZATION>\n");
        open("Strova tooltip test", kSize);
        if (HasFatalFailure())
            return;
        ASSERT_NE(engine->getFont(1), nullptr);

        std::string sceneText;
        const std::pair<const char*, pictures::Colour> pieces[] = {
            {"tooltip_back", pictures::kWhite}, {"tooltip_left", pictures::kRed}, {"tooltip_right", pictures::kBlue}};
        for (const auto& [name, colour] : pieces) {
            const std::string picture = folder / (std::string("scenes/images/") + name + ".png");
            pictures::writeSolidPng(picture, 4, 4, colour);
            sceneText += std::string("O ") + name + "\nI " + picture + "\nW 4\nH 4\n";
        }
        pictures::writeBytes("scenes/images/images.scene", sceneText);
        images = std::make_unique<HoScene>(nullptr);
        images->setNames("images", nullptr);
        images->folder = Strova::internName("scenes/images");
        images->loadLayout();
        images->setup();
        images->loadResources();
        content = std::make_unique<HoContent>(engine.get(), internName("main"), internName("main"));
        const HoContentGlobals::TooltipPart parts[] = {HoContentGlobals::kTooltipBack, HoContentGlobals::kTooltipLeft,
                                                       HoContentGlobals::kTooltipRight};
        for (int i = 0; i < 3; ++i) {
            ESceneElement* piece = images->findElement(internName(pieces[i].first));
            ASSERT_NE(piece, nullptr);
            for (auto& set : content->globals().tooltipPictures)
                set[parts[i]] = piece->renderable;
        }
    }
    void setSetting(const char* key, const char* text)
    {
        HoConfiguration* settings = engine->gameConfig();
        HoConfigurationValue* value = settings->find(internName(key));
        if (value == nullptr)
            value = settings->add(key);
        value->set(text);
    }
    void TearDown() override
    {
        content.reset();
        if (images)
            images->unloadResources();
        images.reset();
        EngineTest::TearDown();
    }

    void draw(float x, float y, int counter, int countdown, const char* text = "AAAAA")
    {
        window->setClearColor(0, 0, 0, 1);
        window->setWorldView(0, 0, 0, 1, true);
        content->renderSceneTooltip(text, x, y, 40, 20, counter, countdown);
        engine->flushBatch();
        HoTextureBatch::flush();
    }
    void drawItemTooltip()
    {
        window->setClearColor(0, 0, 0, 1);
        window->setWorldView(0, 0, 0, 1, true);
        content->renderItemTooltip("key");
        engine->flushBatch();
        HoTextureBatch::flush();
    }

    std::unique_ptr<HoScene> images;
    std::unique_ptr<HoContent> content;
};

// n = max(length, 10) x counter x 0.02 characters: a text of 10 or more
// types out in 50 ticks; a shorter one types as fast as 10 characters would,
// so 5 characters are all shown after 25 ticks.
TEST_F(Tooltips, AShortTextTypesAsIfItHadTenCharacters)
{
    // At the pointer (0, 0) plus the offsets: text from (40, 20), 5 units a
    // character; the plane from 38 to 40 + text width + 6.
    struct Case {
        const char* text;
        int counter;
        int typed;  // characters shown
    } cases[] = {
        {"AAAAA", 0, 0},         {"AAAAA", 5, 1},         {"AAAAA", 10, 2},         {"AAAAA", 24, 4},
        {"AAAAA", 25, 5},        {"AAAAAAAAAAAA", 24, 5}, {"AAAAAAAAAAAA", 25, 6}, {"AAAAAAAAAAAA", 49, 11},
        {"AAAAAAAAAAAA", 50, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.counter));
        draw(0, 0, c.counter, 25, c.text);  // a countdown of 25 or more: fully opaque
        const int length = static_cast<int>(std::string(c.text).size());
        for (int i = 0; i < length; ++i)
            EXPECT_TRUE(colourNear(pixel(41 + 5 * i, 24), i < c.typed ? kText : kPlane)) << "character " << i;
        EXPECT_TRUE(colourNear(pixel(39, 24), kPlane));
        EXPECT_TRUE(colourNear(pixel(45 + 5 * length, 24), kPlane));
        EXPECT_TRUE(colourNear(pixel(48 + 5 * length, 24), kBlack));
    }
}

// The custom text colour is a switch read as a number: on when not 0, and
// the words say what they mean.
TEST_F(Tooltips, TheCustomTextColourSwitch)
{
    setSetting("tooltip.font.color_r", "255");
    setSetting("tooltip.font.color_g", "0");
    setSetting("tooltip.font.color_b", "0");
    const std::pair<const char*, Rgba> cases[] = {
        {"1.0", Rgba{255, 0, 0, 255}}, {"0.5", Rgba{255, 0, 0, 255}}, {"true", Rgba{255, 0, 0, 255}},
        {"false", kText},             {"0", kText},
    };
    for (const auto& [text, colour] : cases) {
        setSetting("tooltip.font.custom_color", text);
        draw(0, 0, 25, 25);
        EXPECT_TRUE(colourNear(pixel(41, 24), colour)) << text << ": " << pixel(41, 24);
    }
}

TEST_F(Tooltips, FadesWithTheCountersAndStaysOnScreenAtTheEdges)
{
    // Near the bottom right: x0 = 128 - 25 - 16, y0 = 128 - 10 - 6.
    draw(120, 120, 50, 25);
    EXPECT_TRUE(colourNear(pixel(88, 115), kText));
    EXPECT_TRUE(colourNear(pixel(117, 110), kPlane));
    EXPECT_TRUE(colourNear(pixel(120, 110), kBlack));
    EXPECT_TRUE(colourNear(pixel(80, 110), kBlack));

    // 10 ticks in, the plane is at 0.4; 5 ticks of the fade-out left, 0.2.
    draw(0, 0, 10, 0);
    EXPECT_TRUE(colourNear(pixel(39, 24), Rgba{102, 102, 102, 255}, 3)) << pixel(39, 24);
    draw(0, 0, 100, 5);
    EXPECT_TRUE(colourNear(pixel(39, 24), Rgba{51, 51, 51, 255}, 3)) << pixel(39, 24);
}

// At the pointer (0, 0) the text starts at (40, 20): the back runs from 38
// to 71, the ends 4 units beyond it.
TEST_F(Tooltips, ThePointerTooltipsEndsFollowItsType)
{
    struct Case {
        const char* type;
        bool ends;
    } cases[] = {{"0", false}, {"1", false}, {"2", true}, {"3", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("tooltip_type ") + c.type);
        setSetting("tooltip_type", c.type);
        draw(0, 0, 50, 25);
        EXPECT_TRUE(colourNear(pixel(39, 24), kPlane));
        EXPECT_TRUE(colourNear(pixel(69, 24), kPlane));
        EXPECT_TRUE(colourNear(pixel(36, 24), c.ends ? kLeftEnd : kBlack)) << pixel(36, 24);
        EXPECT_TRUE(colourNear(pixel(73, 24), c.ends ? kRightEnd : kBlack)) << pixel(73, 24);
        EXPECT_TRUE(colourNear(pixel(77, 24), kBlack));
    }
}

// The item tooltip of a taken item: its plane has both ends whatever the
// pointer tooltip's type.
TEST_F(Tooltips, TheItemTooltipHasBothEnds)
{
    auto* item = new HoInventoryItem("key", content.get());
    content->items().add(item);
    item->boxLeft = 20;
    item->boxTop = 60;
    content->setItemTooltipTimer(100);
    for (const char* type : {"0", "1", "2"}) {
        SCOPED_TRACE(std::string("tooltip_type ") + type);
        setSetting("tooltip_type", type);
        drawItemTooltip();
        // Text from (20, 60), 25 wide: the back from 18 to 51.
        EXPECT_TRUE(colourNear(pixel(16, 64), kLeftEnd)) << pixel(16, 64);
        EXPECT_TRUE(colourNear(pixel(30, 64), kPlane)) << pixel(30, 64);
        EXPECT_TRUE(colourNear(pixel(53, 64), kRightEnd)) << pixel(53, 64);
        EXPECT_TRUE(colourNear(pixel(57, 64), kBlack));
    }
}

} // namespace
