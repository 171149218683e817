// The untangle puzzle: when two strings tangle (a table of pin layouts), the
// scene's check and its report to the scripts, the strings' lifetime with
// their templates, both save forms, and the strings drawn between their pins
// (read back from a 128 x 128 window under Xvfb).
#include "SceneObjects/ContentWorld.h"
#include "SceneObjects/SceneDrawingFixture.h"

#include "Gameplay/HoFigure.h"
#include "Gameplay/HoSceneUntangle.h"
#include "Saves/HoSaveStream.h"
#include "Saves/HoXmlArchive.h"
#include "Script/HoScriptVariable.h"
#include "Support/MessageCatcher.h"
#include "Support/PictureFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

using UntangleString = HoSceneUntangle::UntangleString;

// Each row is one pair of strings judged against a limit of 10 degrees, so at a shared pin 5
// degrees tangles and 15 does not. Three pins on one line count as tangled although the strings
// leave the pin in opposite directions, and so does a string of zero length lying on the shared
// pin.
TEST(UntangleGeometry, TangledPairs)
{
    const double radians = 3.14159265358979323846 / 180.0;
    struct Case {
        const char* what;
        float a[4];  // start x, y, end x, y
        float b[4];
        // Sharing is decided by the pin object and not by equal coordinates: the flag makes both
        // strings hold a pointer to pins[0].
        bool sharedStart;  // b starts at a's start pin
        bool tangled;
    } cases[] = {
        {"5 degrees at a shared pin", {0, 0, 100, 0}, {0, 0, float(100 * std::cos(5 * radians)),
                                                        float(100 * std::sin(5 * radians))}, true, true},
        {"15 degrees at a shared pin", {0, 0, 100, 0}, {0, 0, float(100 * std::cos(15 * radians)),
                                                         float(100 * std::sin(15 * radians))}, true, false},
        {"a right angle", {0, 0, 100, 0}, {0, 0, 0, 100}, true, false},
        {"three pins on one line", {100, 50, 0, 50}, {100, 50, 200, 50}, true, true},
        {"crossing", {0, 0, 100, 100}, {100, 0, 0, 100}, false, true},
        {"apart", {0, 0, 100, 0}, {0, 50, 100, 50}, false, false},
        {"meeting only at their shortened ends", {0, 0, 100, 0}, {101, 0, 150, 80}, false, false},
        {"a far end on the shared pin", {0, 0, 100, 0}, {0, 0, 0, 0}, true, true},
    };
    for (const Case& c : cases) {
        // The strings keep pointers to their pins, so this array has to outlive a and b. When the
        // start is shared, pins[2] is filled in but no string uses it.
        ESceneElement pins[4];
        for (int i = 0; i < 2; ++i) {
            pins[i].x.setNumber(c.a[2 * i]);
            pins[i].y.setNumber(c.a[2 * i + 1]);
            pins[2 + i].x.setNumber(c.b[2 * i]);
            pins[2 + i].y.setNumber(c.b[2 * i + 1]);
        }
        UntangleString a(&pins[0], &pins[1], nullptr, nullptr, nullptr, false);
        UntangleString b(c.sharedStart ? &pins[0] : &pins[2], &pins[3], nullptr, nullptr, nullptr, false);
        EXPECT_EQ(HoSceneUntangle::stringsTangle(a, b, 10.0f), c.tangled) << c.what;
        // The verdict must not depend on which string is asked about first.
        EXPECT_EQ(HoSceneUntangle::stringsTangle(b, a, 10.0f), c.tangled) << c.what << ", the other way round";
    }
}

// Four pins and the two string templates (pictures are for the drawing
// tests); a script counts the reports.
const std::string kElements = "O untangle_pin_1\nO untangle_pin_2\nO untangle_pin_3\nO untangle_pin_4\n"
                              "O untangle_string\nW 8\nH 4\nZ 1\nK 0 4\n"
                              "O untangle_string_tangled\nW 8\nH 4\nZ 1\nK 0 4\n";

// A loaded world with four pins and no strings. The script's handler adds 1 to #over for each
// report, so a second report would show as 2 and not pass unnoticed. The settings text is placed
// inside the init block, ahead of clear_untangle_strings, so a test can set script variables
// before the scene starts.
class UntangleWorld : public ContentWorld {
public:
    explicit UntangleWorld(const std::string& settings = "", const std::string& elements = kElements)
    {
        addGlobal();
        room = add<HoSceneUntangle>("mg_untangle");
        files(room, elements,
              "fun on_untangle_game_over {\n  add #over 1\n}\n"
              "init {\n  set #over 0\n" + settings + "  clear_untangle_strings\n}\n");
        // The global scene is loaded before the room, and the room is ticked once here, so every
        // test starts from a scene that has already run a frame with no strings in it.
        content.globalScene()->load();
        room->load();
        room->tick();
    }
    // Pins are numbered from 1 and looked up by name on each call, so no pointer is kept across an
    // unload.
    ESceneElement* pin(int n) { return room->findElement(("untangle_pin_" + std::to_string(n)).c_str()); }
    void place(int n, float x, float y)
    {
        pin(n)->x.setNumber(x);
        pin(n)->y.setNumber(y);
    }
    // The fallback of -1 keeps a variable that holds no number apart from a real count of 0.
    float number(const char* name) { return room->script->getVariable(name)->value->numberOr(-1.0f); }
    // Strings 1-4 and 2-3, crossing at (50, 50).
    void crossedStrings()
    {
        place(1, 0, 0);
        place(2, 100, 0);
        place(3, 0, 100);
        place(4, 100, 100);
        // The order of these two calls matters to the tests: strings[0] is 1-4 and strings[1] is
        // 2-3.
        room->newString(pin(1), pin(4));
        room->newString(pin(2), pin(3));
    }

    HoSceneUntangle* room = nullptr;
};

TEST(HoSceneUntangle, ReportsOnceWhenNothingIsTangled)
{
    UntangleWorld world;
    // Without this, a scene that was already inactive would also leave #over at 0 and the next
    // check would prove nothing.
    ASSERT_TRUE(world.room->active);
    world.room->tick();
    EXPECT_EQ(world.number("#over"), 0.0f) << "a scene without strings never reports";

    world.crossedStrings();
    world.room->tick();
    EXPECT_TRUE(world.room->strings[0]->tangled);
    EXPECT_TRUE(world.room->strings[1]->tangled);
    EXPECT_EQ(world.number("#over"), 0.0f);

    // String 2-3 now goes from (100, 0) to (200, 100), the same direction as 1-4 from (0, 0) to
    // (100, 100) but 100 to the right, so they no longer cross.
    world.place(3, 200, 100);  // 2-3 now runs beside 1-4
    world.room->tick();
    EXPECT_EQ(world.number("#over"), 1.0f);
    EXPECT_FALSE(world.room->active);
    world.room->tick();
    EXPECT_EQ(world.number("#over"), 1.0f) << "the check stops once solved";
}

TEST(HoSceneUntangle, TheBlockCheckHoldsTheReportBack)
{
    UntangleWorld world("  set #UNTANGLE_BLOCK_CHECK 1\n");
    world.crossedStrings();
    world.room->tick();
    EXPECT_TRUE(world.room->strings[0]->tangled);
    world.place(3, 200, 100);
    world.room->tick();
    EXPECT_FALSE(world.room->strings[0]->tangled) << "the looks still follow the pins";
    EXPECT_EQ(world.number("#over"), 0.0f);
    // No pin moves between the blocked tick and this one. The held-back report must come as soon
    // as the variable is cleared, without a new layout or another change to the strings.
    world.room->script->getVariable("#UNTANGLE_BLOCK_CHECK")->value->setNumber(0.0f);
    world.room->tick();
    EXPECT_EQ(world.number("#over"), 1.0f);
}

TEST(HoSceneUntangle, SettingsAreReadAfterTheLayout)
{
    UntangleWorld defaults;
    EXPECT_EQ(defaults.room->lowAngle, 10.0f);
    EXPECT_FALSE(defaults.room->keepStrings);
    // The value 2 tells a test for exactly 1 from a test for non-zero: the stretch setting has to
    // stay off here while the keep setting, given 1, comes on.
    UntangleWorld set("  set #UNTANGLE_LOW_ANGLE 20\n  set #UNTANGLE_KEEP_STRINGS 1\n  set #UNTANGLE_STRETCH_STRINGS 2\n");
    EXPECT_EQ(set.room->lowAngle, 20.0f);
    EXPECT_TRUE(set.room->keepStrings);
    EXPECT_FALSE(set.room->stretchStrings) << "on only for exactly 1";
}

TEST(HoSceneUntangle, StringsGoBeforeTheirTemplates)
{
    UntangleWorld world;
    world.crossedStrings();
    ESceneElement* normal = world.room->findElement("untangle_string");
    // Each string takes its own load of the template's figure, so the count on the template shows
    // how many strings still hold one. It has to be back at 0 after the strings are cleared.
    EXPECT_EQ(normal->figureLoads, 2) << "one normal figure per string";
    EXPECT_EQ(world.room->stringDepth, 4.0f);

    // Cleared twice: nothing left over, nothing freed twice.
    world.room->script->parseScriptText("on again {\n  clear_untangle_strings\n}\n", world.room->script->topBlock,
                                        "test", false);
    // The block added above has to be compiled before it can be found and run below.
    world.room->script->compile();
    for (int i = 0; i < 2; ++i) {
        UntangleWorld::onBlock(world.room, "again")->run(world.room->script);
        EXPECT_EQ(world.room->strings.count, 0);
        // The count stays at 4 on the second round too, so collecting replaces the old list and
        // does not append to it, which would give 8.
        EXPECT_EQ(world.room->pins.count, 4) << "the pins are collected again";
    }
    // This has to be read before the unload further down, which frees the element that normal
    // points to.
    EXPECT_EQ(normal->figureLoads, 0);

    // Unloading the scene frees its elements: the strings go first.
    world.crossedStrings();
    world.room->unload();
    EXPECT_EQ(world.room->strings.count, 0);
    EXPECT_EQ(world.room->pins.count, 0);

    // Without the templates nothing is made.
    UntangleWorld bare("", "O untangle_pin_1\nO untangle_pin_2\n");
    // Anything said while loading is dropped, so the comparison below sees only the message from
    // newString.
    bare.messages.clear();
    bare.room->newString(bare.pin(1), bare.pin(2));
    EXPECT_EQ(bare.room->strings.count, 0);
    EXPECT_EQ(bare.allMessages(), "new_untangle_string() called but cannot find base elements in scene.\n");
}

// A script may join a pin of another scene. When that scene's elements go,
// the string to it goes with them and the check goes on with the rest.
TEST(HoSceneUntangle, AStringToAPinOfAnotherSceneGoesWithThatScene)
{
    UntangleWorld world;
    HoScene* hall = world.add("hall");
    world.files(hall, "O post\n", "");
    hall->load();
    ESceneElement* post = hall->findElement("post");
    post->x.setNumber(0);
    // The post stands at (0, 100), where pin 3 stands in crossedStrings, so the string from pin 2
    // at (100, 0) crosses 1-4 at (50, 50).
    post->y.setNumber(100);
    world.place(1, 0, 0);
    world.place(2, 100, 0);
    world.place(4, 100, 100);
    world.room->newString(world.pin(1), world.pin(4));
    world.room->newString(world.pin(2), post);
    world.room->tick();
    ASSERT_EQ(world.room->strings.count, 2);
    // This must hold before the hall goes. If the strings were not tangled here, the report at the
    // end would say nothing about the removed string.
    ASSERT_TRUE(world.room->strings[0]->tangled) << "crossing the string to the post";

    hall->unload();
    world.tick();
    world.room->tick();
    ASSERT_EQ(world.room->strings.count, 1);
    EXPECT_TRUE(world.room->strings[0]->end == world.pin(4));
    EXPECT_EQ(world.number("#over"), 1.0f) << "nothing tangled once the post went";
}

TEST(HoSceneUntangle, SavesItsStringsInBothForms)
{
    // The saving scene has a fifth pin that the loading ones lack.
    UntangleWorld from("", kElements + "O untangle_pin_5\n");
    from.crossedStrings();
    // Three strings are saved, but only two can be rebuilt, because a string is tied to its pins
    // by name and the loading worlds have no pin 5.
    from.room->newString(from.pin(2), from.pin(5));

    HoSaveStream out;
    out.beginWrite();
    ASSERT_TRUE(from.room->serializeBinary(out));
    HoXmlArchive xml;
    xml.beginSave("");
    xml.cursor = xml.cursor.append_child("Scene");
    ASSERT_TRUE(from.room->serializeXml(xml));
    const std::string text = HoXmlArchive::documentText(xml.globalDocument);
    EXPECT_NE(text.find("<UntangleElement StartElement=\"untangle_pin_1\" StopElement=\"untangle_pin_4\""),
              std::string::npos);

    // Each world has its own name table: a loaded one is checked while its
    // table is the current one.
    auto check = [](UntangleWorld* loaded) {
        // A failed ASSERT leaves only this lambda, which is enough to keep the lines below from
        // indexing strings that are not there.
        ASSERT_EQ(loaded->room->strings.count, 2) << "the string to the missing pin is not made";
        EXPECT_EQ(loaded->room->strings[0]->start, loaded->pin(1));
        EXPECT_EQ(loaded->room->strings[0]->end, loaded->pin(4));
        EXPECT_EQ(loaded->room->strings[1]->start, loaded->pin(2));
        EXPECT_EQ(loaded->room->strings[1]->end, loaded->pin(3));
        // A loaded string needs its figures as well as its pins, or it could not be drawn.
        EXPECT_NE(loaded->room->strings[1]->tangledFigure, nullptr);
    };
    UntangleWorld binary;
    HoSaveStream in;
    ASSERT_TRUE(in.beginRead(out.bytes()));
    char tag = 0;
    const char* sceneName = nullptr;
    // The tag byte and the scene's name come ahead of the part that serializeBinary reads, so the
    // reader has to take them off the stream first.
    ASSERT_TRUE(in.serializeBytes(&tag, 1) && in.serializeText(sceneName));
    ASSERT_TRUE(binary.room->serializeBinary(in));
    check(&binary);

    {
        // The inner block ends this world before the binary one is used again below.
        UntangleWorld fromXml;
        HoXmlArchive xmlIn;
        ASSERT_TRUE(xmlIn.loadText(text.c_str()));
        xmlIn.cursor = xmlIn.globalDocument.child("Scene");
        ASSERT_TRUE(fromXml.room->serializeXml(xmlIn));
        check(&fromXml);
    }

    // A damaged count fails the binary load instead of reading on.
    HoSaveStream damaged;
    damaged.beginWrite();
    // A plain scene's record is written first, so the stream is well formed up to the place where
    // the number of strings is expected, and only that number is bad.
    ASSERT_TRUE(HoScene(nullptr).serializeBinary(damaged));
    int32_t count = -5;
    damaged.serializeBytes(&count, sizeof count);
    HoSaveStream readBack;
    ASSERT_TRUE(readBack.beginRead(damaged.bytes()));
    ASSERT_TRUE(readBack.serializeBytes(&tag, 1) && readBack.serializeText(sceneName));
    EXPECT_FALSE(binary.room->serializeBinary(readBack));
}

// Strings drawn into the window: white pins' strings between them in red
// (tangled: blue), at the depth of the string template.
class UntangleDrawing : public SceneDrawingTest {
protected:
    void SetUp() override
    {
        SceneDrawingTest::SetUp();
        // The two pictures differ only in colour, so one pixel tells which look a string was drawn
        // in.
        pictures::writeSolidPng("scenes/t/string.png", 8, 4, pictures::kRed);
        pictures::writeSolidPng("scenes/t/tangled.png", 8, 4, pictures::kBlue);
        engine.acquireTextureLists();
    }

    // May be called several times in one test. Each call replaces the scene, so pins and strings
    // taken from the previous one are no longer valid.
    void loadPuzzle(bool keep, bool stretch)
    {
        if (scene)
            scene->unloadResources();
        pictures::writeBytes("scenes/t/t.scene",
                             "O untangle_pin_1\nO untangle_pin_2\nO untangle_pin_3\nO untangle_pin_4\n"
                             "O untangle_string:string.png\nI string.png\nW 8\nH 6\nZ 1\nK 0 4\n"
                             "O untangle_string_tangled:tangled.png\nI tangled.png\nW 8\nH 6\nZ 1\nK 0 4\n");
        auto puzzle = std::make_unique<HoSceneUntangle>(nullptr);
        // The raw pointer is taken before the move and stays good afterwards, since the move hands
        // over ownership without moving the object. The fixture's scene owns it, and room only
        // gives access to the untangle members.
        room = puzzle.get();
        scene = std::move(puzzle);
        startGameplayScene(*scene, "t", "scenes/t");
        scene->loadResources();
        room->script->getVariable("#UNTANGLE_KEEP_STRINGS")->value->setNumber(keep ? 1.0f : 0.0f);
        room->script->getVariable("#UNTANGLE_STRETCH_STRINGS")->value->setNumber(stretch ? 1.0f : 0.0f);
        // The variables are set by hand because this scene has no script file, and they must be
        // set before this call, which reads them into the scene.
        room->afterLayout();
        for (ESceneElement* template_ : {room->findElement("untangle_string"),
                                         room->findElement("untangle_string_tangled")})
            template_->visible = false;
    }
    void place(int n, float x, float y)
    {
        ESceneElement* pin = room->findElement(("untangle_pin_" + std::to_string(n)).c_str());
        pin->x.setNumber(x);
        pin->y.setNumber(y);
    }
    ESceneElement* pin(int n) { return room->findElement(("untangle_pin_" + std::to_string(n)).c_str()); }

    HoSceneUntangle* room = nullptr;
};

TEST_F(UntangleDrawing, StringsRunBetweenTheirPinsInTheirLook)
{
    for (bool stretch : {false, true}) {
        // Kept strings, so they still show once the puzzle is solved.
        loadPuzzle(true, stretch);
        // 1-2 along y 20, 3-4 from (60, 0) down across it.
        place(1, 10, 20);
        place(2, 110, 20);
        place(3, 60, 0);
        place(4, 100, 60);
        room->newString(pin(1), pin(2));
        room->newString(pin(3), pin(4));
        // The tick decides which strings are tangled, so it has to come between moving the pins
        // and drawing.
        room->tick();
        drawScene();
        // The strings cross near x 73 on y 20. The pixel at x 30 is well away from that, so the
        // whole string must change its look and not just the crossing.
        EXPECT_TRUE(colourNear(pixel(30, 20), kBlue)) << "tangled strings take the other look, stretch " << stretch;

        place(3, 30, 60);  // 3-4 now runs along y 60
        room->tick();
        EXPECT_FALSE(room->active);
        drawScene();
        // The string runs from x 10 to 110, so these points test both ends and the middle for
        // gaps, whether it is stamped or stretched.
        for (int x : {13, 60, 105})
            EXPECT_TRUE(colourNear(pixel(x, 20), kRed)) << "along the first string at x " << x << ", stretch "
                                                         << stretch;
        EXPECT_TRUE(colourNear(pixel(65, 60), kRed));
        EXPECT_TRUE(colourNear(pixel(60, 40), kBlack)) << "nothing between the strings";
        EXPECT_TRUE(colourNear(pixel(120, 20), kBlack)) << "nothing past the pin";
    }
}

TEST_F(UntangleDrawing, SolvedStringsShowOnlyWhenKept)
{
    for (bool keep : {false, true}) {
        loadPuzzle(keep, false);
        place(1, 10, 20);
        place(2, 110, 20);
        room->newString(pin(1), pin(2));
        room->tick();
        EXPECT_FALSE(room->active) << "one string tangles with nothing";
        drawScene();
        // The pixel is the middle of the string, and it must be red exactly when strings are kept.
        EXPECT_EQ(colourNear(pixel(60, 20), kRed), keep) << "keep " << keep;
    }
}

// Pins far enough apart that a float step along the string no longer moves
// on: the string is drawn with a bounded number of stamps, and said once.
TEST_F(UntangleDrawing, AFarStringIsStampedABoundedNumberOfTimes)
{
    // The catcher is made before the puzzle loads, so the count of one message below covers
    // loading as well as both draws.
    MessageCatcher caught;
    loadPuzzle(true, false);
    place(1, 10, 20);
    // Floats near 3e8 lie 32 apart, so adding a step of less than 16 there rounds back to the same
    // value, and a loop that waits to reach the pin would not end.
    place(2, 3e8f, 20);
    room->newString(pin(1), pin(2));
    room->tick();
    drawScene();
    // The second draw is there to show that the message is not repeated on every frame.
    drawScene();
    EXPECT_TRUE(colourNear(pixel(13, 20), kRed)) << "the first stamp is at its pin";
    EXPECT_EQ(caught.messages.size(), 1u) << caught.allMessages();
    EXPECT_TRUE(caught.hasMessage({"untangle_pin_1 to untangle_pin_2 is too long to stamp; drawn with 10000 stamps"}))
        << caught.allMessages();
}

} // namespace
