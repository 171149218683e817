// Text, array and geometry commands through small scripts on a real scene.
#include "ElementWorld.h"

#include "SceneObjects/HoSceneCamera.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string text(ElementWorld& world, const char* name)
{
    const char* value = world.room->script->getVariable(name)->value->getText();
    return value != nullptr ? value : "<none>";
}

std::vector<std::string> texts(ElementWorld& world, const char* name)
{
    std::vector<std::string> out;
    if (EValueArray* array = world.room->script->getVariable(name)->value->getArray()) {
        for (EValue* slot : *array)
            out.emplace_back(slot->getText() != nullptr ? slot->getText() : "<none>");
    }
    return out;
}

} // namespace

TEST(HoTextCommands, StringSliceCountsBytesFromEitherEnd)
{
    struct Case {
        const char* script;
        const char* result;  // null: unchanged
        const char* message;
    };
    // The end index is exclusive and negative indexes count back from the length: for "2 -1" on
    // six bytes the end is 6 - 1 = 5, so bytes 2 to 4 give "cde". A start equal to the length, or
    // an end equal to the start, is an error rather than an empty result. An empty source is
    // neither: nothing is stored and nothing is reported.
    const Case cases[] = {
        {"string_slice $out abcdef 1 3", "bc", nullptr},
        {"string_slice $out abcdef -2", "ef", nullptr},
        {"string_slice $out abcdef 2 -1", "cde", nullptr},
        {"string_slice $out abcdef 6", nullptr, "ERROR: Entered value exceeds the size of the array."},
        {"string_slice $out abcdef 3 3", nullptr, "ERROR: Entered value exceeds the size of the array."},
        {"string_slice $out abcdef x", nullptr, "ERROR: There is no third argument or he is not a number"},
        {"string_slice $out $empty 0", nullptr, nullptr},
        {"string_slice 5 abcdef 1", nullptr, "ERROR: Make sure you enter the correct parameters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // A new world for each case, so neither $out nor the messages of the last case can leak
        // into this one.
        ElementWorld world(c.script);
        world.room->script->getVariable("$empty")->value->setText("");
        world.run();
        EXPECT_EQ(text(world, "$out"), c.result != nullptr ? c.result : "<none>");
        // The table's texts already begin with "ERROR:", and the reported message carries a
        // further "Error: " in front, added here. Cases without a message demand that nothing at
        // all was reported.
        if (c.message != nullptr)
            EXPECT_TRUE(world.hasMessage({(std::string("Error: ") + c.message).c_str()})) << world.allMessages();
        else
            EXPECT_EQ(world.allMessages(), "");
    }

    // A slice longer than any fixed buffer comes back whole.
    ElementWorld world("string_slice $out $long 1");
    // 603 bytes in all; the slice from 1 drops the first and must return the other 602, with "end"
    // proving that the tail survived.
    std::string longText(600, 'x');
    longText += "end";
    world.room->script->getVariable("$long")->value->setText(longText.c_str());
    world.run();
    EXPECT_EQ(text(world, "$out"), longText.substr(1));
}

TEST(HoTextCommands, StringSplitKeepsEmptyPiecesAndResumesOneByteOn)
{
    struct Case {
        const char* script;
        std::vector<std::string> pieces;
    };
    // After a match the search goes on one byte further, whatever the separator's length. In
    // "x::y::z" the first match is at 1, so the next piece starts at 2 and keeps the second colon:
    // ":y". A separator at the very end leaves an empty last piece.
    const Case cases[] = {
        {"string_split $out a,b,,c ,", {"a", "b", "", "c"}},
        {"string_split $out abc ,", {"abc"}},
        {"string_split $out a, ,", {"a", ""}},
        {"string_split $out x::y::z ::", {"x", ":y", ":z"}},
        {"string_split $out a,b $empty", {"a,b"}},  // an empty separator occurs nowhere
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ElementWorld world(c.script);
        world.room->script->getVariable("$empty")->value->setText("");
        world.run();
        EXPECT_EQ(texts(world, "$out"), c.pieces);
    }
}

// A split and a search by name take their array from the pools of the
// scene whose script runs them, which go with it: the global script's pools
// would keep every array of the session.
TEST(HoTextCommands, SplitsAndNameSearchesTakeTheRunningScenesArrays)
{
    for (const char* command : {"string_split $out a,b ,", "elements_by_name $out a 1"}) {
        SCOPED_TRACE(command);
        ElementWorld world(command);
        world.run();
        EValueArray* array = world.room->script->getVariable("$out")->value->getArray();
        ASSERT_NE(array, nullptr) << world.allMessages();
        EXPECT_GT(array->count, 0);
        // Both pools are asked: the array must belong to the room's script and must not belong to
        // the global one.
        EXPECT_TRUE(world.room->script->arrayPool.owns(array));
        EXPECT_FALSE(world.content.globalScene()->script->arrayPool.owns(array));
    }
    // A global variable outlives the room: its list comes from the global
    // script's pools.
    for (const char* command : {"string_split ##out a,b ,", "elements_by_name ##out a 1"}) {
        SCOPED_TRACE(command);
        ElementWorld world(command);
        world.run();
        // The variable is fetched from the global script, not from the room's, and only after the
        // run. Null is checked at each stage, so a command that failed shows its messages instead
        // of crashing the test.
        HoScriptVariable* out = world.content.globalScene()->script->getVariable("##out");
        ASSERT_NE(out, nullptr) << world.allMessages();
        EValueArray* array = out->value != nullptr ? out->value->getArray() : nullptr;
        ASSERT_NE(array, nullptr) << world.allMessages();
        EXPECT_TRUE(world.content.globalScene()->script->arrayPool.owns(array));
    }
}

TEST(HoTextCommands, TextsJoinSearchCountAndConvert)
{
    ElementWorld world("set_text $joined a b 12 $a\nstring_contains $has abcdef cde\nstring_contains $not abc x\n"
                       "count_array $bytes $accented\ncount_array $slots $list\ntext_to_number $numeric $n\n"
                       "text_to_group $group pair\nget_local_number 2 $two\ncount_array $bad 5");
    // Five characters but six bytes, since the accented one takes two in UTF-8; count_array on a
    // text must give 6.
    world.room->script->getVariable("$accented")->value->setText("h\xc3\xa9llo");
    // The number at the front is read and the trailing letters are ignored, giving 2.5.
    world.room->script->getVariable("$numeric")->value->setText("2.5kg");
    HoScriptContext* script = world.room->script;
    EValueArray* list = script->arrayPool.alloc(1);
    for (int i = 0; i < 3; ++i)
        list->add(script->newSceneValue());
    script->getVariable("$list")->value->setArray(list);
    world.run();
    // set_text joins its arguments without blanks; an element is written as its scene and name.
    EXPECT_EQ(text(world, "$joined"), "ab12$room:a");
    EXPECT_EQ(world.number("$has"), 1.0f);
    EXPECT_EQ(world.number("$not"), 0.0f);
    EXPECT_EQ(world.number("$bytes"), 6.0f);
    EXPECT_EQ(world.number("$slots"), 3.0f);
    EXPECT_EQ(world.number("$n"), 2.5f);
    EXPECT_EQ(script->getVariable("$group")->value->getGroup(), world.room->findGroup("pair"));
    EXPECT_EQ(text(world, "$two"), "2");
    // The 5 in the last command is neither a text nor an array, so it cannot be counted.
    EXPECT_TRUE(world.hasMessage({"Error: ERROR: Make sure you entered the correct parameters"}))
        << world.allMessages();
}

// A comparison function reports through its last parameter: 1 means that the first value goes
// before the second. The filter function sets its last parameter to non-zero for values to keep. A
// function that never writes its result, as "never" does, puts no value before another.
TEST(HoTextCommands, SortIsStableAndMapKeepsTheSourcesValues)
{
    // Sorted by the first digit only: equal digits keep their order.
    ElementWorld world("sort_array $list first_digit_less\nmap_array $kept $list keep_b\nset $kept[0] changed\n"
                       "sort_array $other never",
                       "",
                       "fun first_digit_less %a %b %r {\n"
                       "  string_slice %x %a 0 1\n  string_slice %y %b 0 1\n"
                       "  text_to_number %x %x\n  text_to_number %y %y\n  set %r 0\n"
                       "  if %x < %y { set %r 1 }\n}\n"
                       "fun keep_b %v %keep {\n  set %keep 0\n  string_contains %keep %v b\n}\n"
                       "fun never %a %b %r { }\n");
    HoScriptContext* script = world.room->script;
    // Both lists get the same words in the same order but in slots of their own, so sorting or
    // changing $list cannot show up in $other.
    for (const char* name : {"$list", "$other"}) {
        EValueArray* list = script->arrayPool.alloc(1);
        for (const char* word : {"3a", "1b", "3b", "2c", "1a"}) {
            EValue* slot = script->newSceneValue();
            slot->setText(word);
            list->add(slot);
        }
        script->getVariable(name)->value->setArray(list);
    }
    world.run();
    // Sorting by digit gives 1b 1a 2c 3a 3b, with 1b still ahead of 1a. The filter then keeps 1b
    // and 3b, and writing to $kept[0] changes the 1b in $list as well, because both arrays hold
    // the same value.
    EXPECT_EQ(texts(world, "$list"), (std::vector<std::string>{"changed", "1a", "2c", "3a", "3b"}))
        << "the kept value is the source's own";
    EXPECT_EQ(texts(world, "$kept"), (std::vector<std::string>{"changed", "3b"}));
    // With no pair ever reported as out of order, the stable sort must leave the list as it was.
    EXPECT_EQ(texts(world, "$other"), (std::vector<std::string>{"3a", "1b", "3b", "2c", "1a"}));
}

TEST(HoTextCommands, GeometryOfPointsAndSegments)
{
    struct Case {
        const char* script;
        float x;
        float y;  // -1 when only $x is written
    };
    // Angles are in degrees, grow from the x axis towards positive y and stay positive: straight
    // towards negative y is 270, not -90. The radius test includes its rim: (3, 4) is 5 away, so a
    // radius of 5 hits and 4.9 misses.
    const Case cases[] = {
        {"get_at_angle $x 0 0 0 10", 90, -1},
        {"get_at_angle $x 0 0 -10 0", 180, -1},
        {"get_at_angle $x 0 0 0 -10", 270, -1},
        {"get_at_angle $x 5 5 10 5", 0, -1},
        {"get_distance $x 0 0 3 4", 5, -1},
        {"in_radius $x 5 0 0 3 4", 1, -1},
        {"in_radius $x 4.9 0 0 3 4", 0, -1},
        {"get_distance $x $a 3 4", 5, -1},  // an element's centre, (0, 0) here
        {"linear_rescale $x 5 0 10 100 200", 150, -1},
        {"lines_intersect $x $y $p $q", 5, 5},
        {"lines_intersect $x $y $p $parallel", -1, -1},
        {"lines_intersect $x $y $p $apart", -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ElementWorld world(c.script);
        HoScriptContext* script = world.room->script;
        auto segment = [&](const char* name, std::vector<float> numbers) {
            EValueArray* array = script->arrayPool.alloc(1);
            for (float n : numbers) {
                EValue* slot = script->newSceneValue();
                slot->setNumber(n);
                array->add(slot);
            }
            script->getVariable(name)->value->setArray(array);
        };
        // $p and $q are the diagonals of one square and cross at (5, 5). $parallel is $p moved by
        // 1 in y. The lines through $p and $apart would meet at (10, 10), but that point lies
        // outside $apart, so the segments do not cross.
        segment("$p", {0, 0, 10, 10});
        segment("$q", {0, 10, 10, 0});
        segment("$parallel", {0, 1, 10, 11});
        segment("$apart", {20, 0, 30, -10});
        // The centre is put at the origin so that the distance from $a to (3, 4) is exactly 5.
        world.a->cx.setNumber(0);
        world.a->cy.setNumber(0);
        world.run();
        EXPECT_NEAR(world.number("$x"), c.x, 1e-3f);
        EXPECT_NEAR(world.number("$y"), c.y, 1e-3f);
    }
}

TEST(HoTextCommands, SegmentsOfTheWrongLengthAreReported)
{
    ElementWorld world("lines_intersect $x $y $short $short\nlines_intersect $x $y $p $short\nlines_intersect 1 2 $p $q");
    HoScriptContext* script = world.room->script;
    auto numbers = [&](const char* name, std::vector<float> values) {
        EValueArray* array = script->arrayPool.alloc(1);
        for (float n : values) {
            EValue* slot = script->newSceneValue();
            slot->setNumber(n);
            array->add(slot);
        }
        script->getVariable(name)->value->setArray(array);
    };
    // Three numbers where four are needed. The first command fails on its first segment, the
    // second has a good $p and fails on the other, and the third has two good segments but plain
    // numbers where the target variables belong.
    numbers("$short", {0, 0, 1});
    numbers("$p", {0, 0, 10, 10});
    numbers("$q", {0, 10, 10, 0});
    world.run();
    EXPECT_TRUE(world.hasMessage({"Prvi parametar mora biti niz od 4 koordinate (2 tacke) sa pocetnim indexom 0"}));
    EXPECT_TRUE(world.hasMessage({"Drugi parametar mora biti niz od 4 koordinate (2 tacke) sa pocetnim indexom 0"}));
    EXPECT_TRUE(world.hasMessage({"Prva dva parametra moraju biti tipa: %var, #var, &fun.var, $elem.var"}))
        << world.allMessages();
}

TEST(HoTextCommands, CamTransformMapsTheCentreThroughTheSceneCamera)
{
    ElementWorld world("cam_transform $x $y $a\ncam_transform $u $v $nothing");
    ASSERT_NE(world.room->camera, nullptr);
    HoSceneCamera& camera = *world.room->camera;
    // The zoom centre, the view position, the zoom and the angle are all set away from neutral, so
    // leaving out any one of them would move the result.
    camera.zoomCentreX = 100;
    camera.zoomCentreY = 100;
    camera.viewX = 10;
    camera.viewY = 20;
    camera.viewZoom = 2;
    camera.viewAngle = 90;
    world.a->cx.setNumber(150);
    world.a->cy.setNumber(100);
    world.run();
    // (50, 0) from the zoom centre, doubled, turned a quarter back: (0, -100).
    EXPECT_NEAR(world.number("$x"), 110.0f, 1e-3f);
    // Adding the zoom centre (100, 100) and the view position (10, 20) to (0, -100) gives (110,
    // 20).
    EXPECT_NEAR(world.number("$y"), 20.0f, 1e-3f);
    EXPECT_EQ(world.number("$u"), -1.0f) << "no element, no change";
}
