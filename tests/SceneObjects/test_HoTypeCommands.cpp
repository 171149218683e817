// Type tests and look-ups through small scripts on a real scene, and the
// overlap test of two turned rectangles with its asymmetric containment.
#include "ElementWorld.h"

#include <gtest/gtest.h>

namespace {

// Places element as an unturned w x h rectangle with its pivot at its
// top-left corner at (x, y), as the transform update would leave it.
void placeRectangle(ESceneElement* element, float x, float y, float w, float h, float angle = 0)
{
    ESceneElementTransform& t = element->transform;
    t.absX.setNumber(x);
    t.absY.setNumber(y);
    t.w.setNumber(w);
    t.h.setNumber(h);
    t.pivotX.setNumber(0);
    t.pivotY.setNumber(0);
    t.absAngle.setNumber(angle);
}

} // namespace

TEST(HoTypeCommands, TestsRunTheThenOrTheElseBlockAndNothingWithoutAThenBlock)
{
    struct Case {
        const char* script;
        float result;  // 1 then, 2 else, -1 nothing
    };
    const Case cases[] = {
        {"if_number $zero { set $r 1 } else { set $r 2 }", 1},
        {"if_element $nothing { set $r 1 } else { set $r 2 }", 2},
        {"if_element $a { set $r 1 } else { set $r 2 }", 1},
        {"if_group $$pair { set $r 1 } else { set $r 2 }", 1},
        {"if_group $a { set $r 1 } else { set $r 2 }", 2},
        {"if_linked $a { set $r 1 } else { set $r 2 }", 2},
        {"if_scene #scene { set $r 1 } else { set $r 2 }", 1},
        {"if_signal !go { set $r 1 } else { set $r 2 }", 1},
        {"if_particle $a { set $r 1 } else { set $r 2 }", 2},
        {"if_video $a { set $r 1 }", -1},
        {"if_number 5 $zero else { set $r 2 }", -1},
        {"if_element $nothing $zero else { set $r 2 }", -1},  // no then-block: not even the else-block
        {"if_type $a = 4 { set $r 1 } else { set $r 2 }", 1},
        {"if_type $zero > 1 { set $r 1 } else { set $r 2 }", 2},
        {"get_function $f nobody\nif_function $f { set $r 1 } else { set $r 2 }", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ElementWorld world(std::string("set $zero 0\n") + c.script);
        world.run();
        EXPECT_EQ(world.number("$r"), c.result);
    }
    ElementWorld world("if_type $a = 4 { set $r 1 }");
    world.run();
    EXPECT_EQ(world.room->script->getVariable("$a")->value->getElement(), world.a) << "the tested value stays";
}

TEST(HoTypeCommands, LookUpsStoreWhatTheyFindOrTheirMarks)
{
    ElementWorld world("if_parent $p $a { set $r 1 } else { set $r 2 }\nget_scene $s room\nget_scene $none nowhere\n"
                       "get_element $e b\nget_group $g pair\nget_type $t $a\nget_scene_state $state\n"
                       "get_picked_element $held\nget_element $kept nowhere");
    world.room->script->getVariable("$p")->value->setNumber(7);
    world.room->script->getVariable("$kept")->value->setNumber(3);
    world.content.setHeldElement(world.c);
    world.run();
    HoScriptContext* script = world.room->script;
    EXPECT_EQ(world.number("$r"), 2.0f);
    EXPECT_TRUE(script->getVariable("$p")->value->isNone()) << "no parent clears the target";
    EXPECT_EQ(script->getVariable("$s")->value->getScene(), world.room);
    EXPECT_EQ(world.number("$none"), -1.0f);
    EXPECT_EQ(script->getVariable("$e")->value->getElement(), world.b);
    EXPECT_EQ(script->getVariable("$g")->value->getGroup(), world.room->findGroup("pair"));
    EXPECT_EQ(world.number("$t"), 4.0f);
    EXPECT_EQ(world.number("$state"), 0.0f);
    EXPECT_EQ(script->getVariable("$held")->value->getElement(), world.c);
    EXPECT_EQ(world.number("$kept"), 3.0f) << "nothing found leaves the target";
}

TEST(HoTypeCommands, CollisionFindsTheSecondsCornersInsideTheFirstButNotTheReverse)
{
    struct Case {
        float ax, ay, aw, ah, aAngle;
        float bx, by, bw, bh, bAngle;
        bool collides;
    };
    const Case cases[] = {
        {0, 0, 100, 100, 0, 50, 50, 100, 100, 0, true},
        {0, 0, 100, 100, 0, 300, 0, 100, 100, 0, false},   // too far apart for the quick test
        {0, 0, 100, 100, 0, 100, 0, 100, 100, 0, true},    // touching edges count
        {0, 0, 100, 100, 0, 45, 45, 10, 10, 0, true},      // the small one inside the first
        {45, 45, 10, 10, 0, 0, 0, 100, 100, 0, false},     // the small one first: no corner, no crossing
        {0, 0, 100, 10, 0, 60, -40, 100, 10, -90, true},   // edges cross, no corner inside
        {0, 0, 100, 100, 45, 120, 40, 10, 10, 0, false},  // near the turned one, outside it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "A at " << c.ax << "," << c.ay << " B at " << c.bx << "," << c.by);
        ElementWorld world("is_collided $a $b { set $r 1 } else { set $r 2 }");
        placeRectangle(world.a, c.ax, c.ay, c.aw, c.ah, c.aAngle);
        placeRectangle(world.b, c.bx, c.by, c.bw, c.bh, c.bAngle);
        world.run();
        EXPECT_EQ(world.number("$r"), c.collides ? 1.0f : 2.0f);
    }
}

TEST(HoTypeCommands, InElementRunsTheThenBlockOnAHitAndTheElseBlockOnAMiss)
{
    struct Case {
        const char* point;
        float result;  // 1 then, 2 else
    };
    const Case cases[] = {{"120 130", 1}, {"300 130", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point);
        ElementWorld world(std::string("in_element $a ") + c.point + " { set $r 1 } else { set $r 2 }");
        placeRectangle(world.a, 100, 100, 50, 50);
        world.run();
        EXPECT_EQ(world.number("$r"), c.result);
    }
}
