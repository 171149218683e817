// The system cursor the content sets with the hardware-cursor option, in a
// real window under Xvfb: the cursor of the pointer index, the cursor of
// index 0 when that one's file is missing, and nothing for an index outside
// the 16 pointers.
#include "ContentGlobalsWorld.h"

#include "Core/HoTextureBatch.h"
#include "Kit/KBatch.h"
#include "Kit/Base/KSystem.h"
#include "Kit/KCursor.h"
#include "Kit/KDrawingFixture.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoSceneDraw.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

class HardwareCursor : public KDrawingTest {
protected:
    void SetUp() override
    {
        KDrawingTest::SetUp();
        world = std::make_unique<ContentGlobalsWorld>();
        world->addGame();
        harbour = world->add("harbour", "O door\n");
        // Only the cursors 0 and 3 ship; 4 is missing.
        const std::string demo = std::string(STROVA_SOURCE_DIR) + "/demo/cursors/";
        std::filesystem::create_directories(world->folder / "cursors");
        for (const char* name : {"pointer_00.cur", "pointer_03.cur"})
            std::filesystem::copy_file(demo + name, world->folder / (std::string("cursors/") + name));
        world->start();
        world->content->setMainSceneField(harbour);
        world->content->setActiveScene(harbour);
        world->game->options().hardwareCursor.setNumber(1.0f);
    }
    void TearDown() override
    {
        KCursor::setCursor(nullptr);
        world.reset();
        KDrawingTest::TearDown();
    }

    // The cursor set by one frame's pointer step.
    KSystemCursor* frame()
    {
        world->content->renderPointers();
        HoTextureBatch::flush();
        return KCursor::currentCursor();
    }
    KSystemCursor* cursor(int index) const { return world->content->globals().cursors[index].get(); }

    KBatch batch;
    HoTextureBatchScope batchScope{&batch};
    HoSceneWindowScope windowScope{window.get()};
    std::unique_ptr<ContentGlobalsWorld> world;
    HoScene* harbour = nullptr;
};

TEST_F(HardwareCursor, TheIndexPicksTheCursorAMissingOneFallsBackToZeroAndOutsideSetsNothing)
{
    ASSERT_NE(cursor(0), nullptr);
    ASSERT_NE(cursor(3), nullptr);
    ASSERT_EQ(cursor(4), nullptr);
    ESceneElement* door = harbour->findElement(lookupName("door"));
    ASSERT_NE(door, nullptr);
    HoPointerSlots& slots = world->content->pointer();

    EXPECT_EQ(frame(), cursor(0)) << "nothing under the pointer\n" << KSystem::logText();
    EXPECT_TRUE(cursor(0)->isMade()) << "the display took the shape";

    door->pointerIndex = 3;
    slots.gotoPointed = door;
    EXPECT_EQ(frame(), cursor(3));
    EXPECT_TRUE(cursor(3)->isMade());

    slots.gotoPointed = nullptr;
    slots.pickPointed = door;
    door->pointerIndex = 255;  // the on_pick default: 4, whose file is missing
    EXPECT_EQ(frame(), cursor(0));
    EXPECT_EQ(world->content->pointerIndex(), 4);

    // A forced pointer outside 0..15 leaves the cursor set before.
    door->pointerIndex = 3;
    slots.pickPointed = nullptr;
    slots.gotoPointed = door;
    ASSERT_EQ(frame(), cursor(3));
    for (float forced : {16.0f, -2.0f}) {
        harbour->script->getVariable("#e_forced_pointer")->value->setNumber(forced);
        EXPECT_EQ(frame(), cursor(3)) << forced;
    }
}

} // namespace
