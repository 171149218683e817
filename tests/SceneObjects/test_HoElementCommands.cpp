// Element commands through small scripts on a real scene of a content:
// visibility, held placement, depth, colour and angle, groups, parents,
// clones, look-up by name, images, particles, fonts and text fields.
#include "ElementWorld.h"

#include "SceneObjects/HoParticle.h"
#include "SceneObjects/HoParticleSystemInstance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// The fallback of -999 lies outside the values these tests expect, so a value that holds no number
// fails its comparison. A fallback of 0 would let the row for "move $a", which expects 0, pass by
// accident.
float num(const EValue& value) { return value.numberOr(-999.0f); }

} // namespace

TEST(HoElementCommands, HeldValuesWinOverTheTracksAfterTheUpdate)
{
    struct Case {
        const char* script;
        // Read right after the script and before the ticks, so it tells what the command itself
        // did. In this table the colour commands and hide mark the scene, while move, set_z,
        // rotate, blend and force_inherit_z do not.
        bool marksSceneChanged;
        // Runs after two ticks, as it mostly reads x, z, r and the like, which the update fills
        // from the tracks or from what a command holds.
        std::function<void(ESceneElement&)> check;
    };
    const Case cases[] = {
        {"move $a 30 -40", false,
         [](ESceneElement& e) {
             EXPECT_TRUE(e.holdPosition);
             EXPECT_EQ(num(e.x), 30.0f);
             EXPECT_EQ(num(e.y), -40.0f);
         }},
        {"move $a", false, [](ESceneElement& e) { EXPECT_EQ(num(e.x), 0.0f); EXPECT_EQ(num(e.y), 0.0f); }},
        {"set_z $a 7", false, [](ESceneElement& e) { EXPECT_TRUE(e.holdDepth); EXPECT_EQ(num(e.z), 7.0f); }},
        {"rotate $a 45", false, [](ESceneElement& e) { EXPECT_EQ(num(e.angle), 45.0f); }},
        {"rgb $a 255 -1 text", true,
         [](ESceneElement& e) {
             // A channel is given as 0 to 255 and stored as 0 to 1, so 255 becomes 1. Neither -1
             // nor a word that is no number changes a channel: green and blue keep the element's
             // own 0.4 and 0.6.
             EXPECT_TRUE(e.holdColour);
             EXPECT_NEAR(num(e.r), 1.0f, 1e-4f);
             EXPECT_NEAR(num(e.g), 0.4f, 1e-4f);
             EXPECT_NEAR(num(e.b), 0.6f, 1e-4f);
         }},
        {"rgba $a 0 51 -1 102", true,
         [](ESceneElement& e) {
             // Here 0 is a real value and sets red to 0, unlike -1, which keeps blue at 0.6. The
             // others are 51 / 255 = 0.2 for green and 102 / 255 = 0.4 for alpha.
             EXPECT_TRUE(e.holdColourAlpha);
             EXPECT_NEAR(num(e.r), 0.0f, 1e-4f);
             EXPECT_NEAR(num(e.g), 0.2f, 1e-4f);
             EXPECT_NEAR(num(e.b), 0.6f, 1e-4f);
             EXPECT_NEAR(num(e.a), 0.4f, 1e-4f);
         }},
        {"blend $a 0.5", false, [](ESceneElement& e) { EXPECT_EQ(e.customAlpha, 0.5f); }},
        {"blend $a 0.5\nblend $a", false, [](ESceneElement& e) { EXPECT_EQ(e.customAlpha, 1.0f); }},
        {"hide $a", true, [](ESceneElement& e) { EXPECT_FALSE(e.visible); }},
        {"force_inherit_z $a", false, [](ESceneElement& e) { EXPECT_TRUE(e.inherit[kInheritDepth]); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // A new world for each row keeps one command's holds out of the next row's result.
        ElementWorld world(c.script);
        // Both flags are cleared once the world is built, so that finding them set afterwards can
        // only come from the script.
        world.room->changedForSaving = false;
        world.a->referenced = false;
        world.run();
        EXPECT_TRUE(world.a->referenced);
        EXPECT_EQ(world.room->changedForSaving, c.marksSceneChanged);
        world.room->tick();
        world.room->tick();
        c.check(*world.a);
    }
}

// Runs group commands and reads the members' held fields directly, with no tick in between. set_z
// is the exception: given a group it leaves holdDepth unset on both members, while move, rgb and
// hide reach them.
TEST(HoElementCommands, GroupsChangeEachMemberButSetZDoesNot)
{
    ElementWorld world("move $$pair 5 6\nset_z $$pair 9\nrgb $$pair -1 0 -1\nhide $$pair");
    // b gets a red that differs from a's 0.2. With rgb -1 0 -1 only green is given, so red must
    // come from each member separately; one member's red copied to the whole group would show in
    // the last checks.
    world.b->r.setNumber(0.9f);
    world.b->changed = true;
    world.run();
    for (ESceneElement* member : {world.a, world.b}) {
        SCOPED_TRACE(member->name);
        EXPECT_TRUE(member->referenced);
        EXPECT_TRUE(member->holdPosition);
        EXPECT_EQ(member->heldX, 5.0f);
        EXPECT_EQ(member->heldY, 6.0f);
        EXPECT_FALSE(member->holdDepth);
        EXPECT_EQ(member->heldG, 0.0f);
        EXPECT_FALSE(member->visible);
    }
    EXPECT_NEAR(world.a->heldR, 0.2f, 1e-4f) << "each member keeps its own red";
    EXPECT_NEAR(world.b->heldR, 0.9f, 1e-4f);
    EXPECT_FALSE(world.c->holdPosition) << "not a member";
}

TEST(HoElementCommands, ShowAndHideReachATextFieldOnlyWhenNamedDirectly)
{
    // The hide at the top runs on every pass, so both later steps start from a hidden field with
    // its input off. On the first pass $step matches neither branch and only the hide takes
    // effect.
    ElementWorld world("hide $KUIEdit_name\nif $step = 1 { show $KUIEdit_name }\nif $step = 2 { show $$fields }",
                       "O KUIEdit_name\nC fields\nc KUIEdit_name\n");
    ESceneElement* field = world.element("KUIEdit_name");
    ASSERT_NE(field->textInput, nullptr);
    // Focus is set by hand so that the check after the run proves hide takes it away, not that it
    // was never there.
    field->textInput->focused = true;
    world.run();
    EXPECT_FALSE(field->visible);
    EXPECT_FALSE(field->textInputOn);
    EXPECT_FALSE(field->textInput->focused);

    // Step 2 shows the field through its group: the picture returns with full alpha, but input and
    // focus stay off. Step 1 names the field itself and brings back all three.
    world.room->script->getVariable("$step")->value->setNumber(2.0f);
    world.run();
    EXPECT_TRUE(field->visible);
    EXPECT_EQ(num(field->alpha), 1.0f);
    EXPECT_FALSE(field->textInputOn) << "a group shows its members' pictures only";
    EXPECT_FALSE(field->textInput->focused);

    world.room->script->getVariable("$step")->value->setNumber(1.0f);
    world.run();
    EXPECT_TRUE(field->visible);
    EXPECT_TRUE(field->textInputOn);
    EXPECT_TRUE(field->textInput->focused);
}

TEST(HoElementCommands, IsVisibleStoresOneOrZero)
{
    ElementWorld world("is_visible $a $shown\nis_visible $c $hidden\nis_visible $nothing $none");
    world.c->visible = false;
    world.run();
    EXPECT_EQ(world.number("$shown"), 1.0f);
    EXPECT_EQ(world.number("$hidden"), 0.0f);
    EXPECT_EQ(world.number("$none"), 0.0f) << "no element";
}

// A command that exists to change its element or group tells its author,
// once at its line, that the word names neither: a misspelt name, a
// variable never set, a literal. A name reaching into a scene not loaded
// yet, the probe of is_visible and a "?" say nothing.
TEST(HoElementCommands, ATargetThatIsNoElementIsToldOnceAtItsLine)
{
    // Built on ContentWorld because two scenes are needed. The cellar gets its files but is never
    // loaded, so names that reach into it cannot be resolved while the script runs.
    ContentWorld world;
    world.addGlobal();
    HoScene* cellar = world.add("cellar");
    world.files(cellar, "O door\n", "");
    HoScene* room = world.add("room");
    world.files(room, "O chest\nC props\nc chest\n",
                "on go {\n"
                "  hide $no_such_element\n"
                "  show $chestt\n"
                "  rgb $$no_group 255 255 255\n"
                "  move 5 1 2\n"
                "  rotate room::chestt 90\n"
                "  hide cellar::door\n"
                "  blend $cellar:door 0.5\n"
                "  is_visible $nothing $seen\n"
                "  hide ?\n"
                "  rgba $$props 1 2 3 4\n"
                "  show $chest\n"
                "}\n");
    world.content.globalScene()->load();
    room->load();
    // The second pass runs the same bad lines again. The expected list holds each message a single
    // time, so a repeated report would make the comparison fail.
    for (int pass = 0; pass < 2; ++pass)
        ContentWorld::onBlock(room, "go")->run(room->script);

    std::vector<std::string> errors;
    for (const std::string& message : world.messages) {
        // Keeps the text from ", line " onwards, which drops whatever stands before the line
        // number. A script error without that part would make substr throw and so fail the test.
        if (message.find("Error in script") != std::string::npos)
            errors.push_back(message.substr(message.find(", line ")));
    }
    const std::vector<std::string> expected = {
        ", line 2: hide: $no_such_element is no element or group",
        ", line 3: show: $chestt is no element or group",
        ", line 4: rgb: its first parameter is no element or group",
        ", line 5: move: its first parameter is no element or group",
        ", line 6: rotate: room::chestt is no element or group",
    };
    EXPECT_EQ(errors, expected) << world.allMessages();
    EXPECT_TRUE(room->findElement("chest")->holdColourAlpha);
}

TEST(HoElementCommands, SetParentPlacesTheChildUnderItsParentAndRaisesIt)
{
    ElementWorld world("set_parent $a $c\nset_z $c 3\nforce_inherit_z $a");
    world.place(world.c, 100.0f, 50.0f);
    world.run();
    EXPECT_EQ(world.a->parent, world.c);
    EXPECT_TRUE(world.c->referenced);
    const EArray<ESceneElement*>& order = world.room->drawList;
    EXPECT_EQ(order.items[order.count - 1], world.a) << "the child is raised to the end of the draw list";

    // The absolute place and the world depth are read from the transform, which the ticks work out
    // after the script has set the parent.
    world.room->tick();
    world.room->tick();
    // Inheriting children place their x, y from the parent's pivot, y up.
    EXPECT_EQ(num(world.a->transform.absX), 100.0f + num(world.a->x));
    EXPECT_EQ(num(world.a->transform.absY), 50.0f - num(world.a->y));
    // c was given depth 3 by set_z, and force_inherit_z makes a add it to its own z.
    EXPECT_EQ(world.a->worldDepth, num(world.a->z) + 3.0f) << "depth inherited";
}

TEST(HoElementCommands, SetParentRefusesALoopWithAScriptError)
{
    // a under b under c; then c under a (a loop through three) and a under
    // itself are refused, a non-element parent detaches.
    ElementWorld world("set_parent $a $b\nset_parent $b $c\nset_parent $c $a\nset_parent $a $a");
    world.run();
    // The first two links are legal and must survive the refusals that follow: a stays under b
    // although the last line tried to put it under itself, and c keeps having no parent.
    EXPECT_EQ(world.a->parent, world.b);
    EXPECT_EQ(world.b->parent, world.c);
    EXPECT_EQ(world.c->parent, nullptr);
    EXPECT_TRUE(world.hasMessage({"Error", "set_parent", "'a' cannot be the parent of 'c'"})) << world.allMessages();
    EXPECT_TRUE(world.hasMessage({"'a' cannot be the parent of 'a'"})) << world.allMessages();
    EXPECT_TRUE(world.content.scriptErrorFlag());
    world.room->tick();  // the transform walk ends

    ElementWorld detach("set_parent $a $b\nset_parent $a 0");
    detach.run();
    EXPECT_EQ(detach.a->parent, nullptr);
}

TEST(HoElementCommands, SetParentRefusesAParentOfAnotherScene)
{
    ElementWorld world("set_parent $a $lamp");
    HoScene* hall = world.add("hall");
    world.files(hall, "O lamp\n", "");
    // The hall has to be loaded before findElement can return its lamp. The variable is then
    // filled from here, which hands the room's script an element of another scene.
    hall->load();
    world.room->script->getVariable("$lamp")->value->setElement(hall->findElement("lamp"));
    world.run();
    EXPECT_EQ(world.a->parent, nullptr) << "the hall may unload while the room still draws";
    EXPECT_TRUE(world.hasMessage({"set_parent", "'lamp' belongs to another scene than 'a'"})) << world.allMessages();
}

// Without a length a name matches if it equals the prefix or adds an underscore and exactly two
// digits: coin_01 does, coin_1, coin_001 and coins do not. With length 3 only "coi" is compared,
// so all seven match. Results come in the order of declaration, and a second call appends to the
// array instead of starting it anew.
TEST(HoElementCommands, ElementsByNameFindsNumberedNamesOrALengthOfThePrefix)
{
    const std::string coins = "O coin\nO coin_01\nO coin_99\nO coins\nO coin_1\nO coin_001\nO coi\n";
    struct Case {
        const char* script;
        const char* expected;
    };
    const Case cases[] = {
        {"elements_by_name $found coin", "coin,coin_01,coin_99"},
        {"elements_by_name $found coin 3", "coin,coin_01,coin_99,coins,coin_1,coin_001,coi"},
        {"elements_by_name $found coi 5", "coi"},  // a prefix shorter than the length: the exact name
        {"elements_by_name $found coin_01\nelements_by_name $found coin_01", "coin_01,coin_01"},
        {"elements_by_name $found", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ElementWorld world(c.script, coins);
        world.run();
        EValue* found = world.room->script->getVariable("$found")->value;
        std::string names;
        // The call without a prefix may leave no array at all; names then stays empty, which is
        // what that row expects.
        if (EValueArray* array = found->getArray()) {
            for (EValue* slot : *array)
                names += (names.empty() ? "" : ",") + std::string(slot->getElement()->name);
        }
        EXPECT_EQ(names, c.expected);
    }
}

TEST(HoElementCommands, SetImageShowsAnotherPictureAndRestoresTheOwnOnce)
{
    ElementWorld world("if $step = 1 { set_image $a $b\nset_image $a $d }\nif $step = 2 { set_image $a 0 }\n"
                       "if $step = 3 { set_image $c 0 }",
                       "O d:d.png\nI d.png\n");
    ESceneElement* d = world.element("d");
    HoRenderable* own = world.a->renderable;
    ASSERT_NE(own, nullptr);
    ASSERT_NE(world.b->renderable, nullptr);
    // The two pictures must differ from the start, or the later checks for the change and for the
    // restore would prove nothing.
    ASSERT_NE(d->renderable, own);
    const int activity = world.content.activityCount();
    // Step 1 changes the picture twice, to b's and then to d's. If the second change saved the
    // current picture again, step 2 would restore b's instead of a's own.
    world.room->script->getVariable("$step")->value->setNumber(1.0f);
    world.run();
    EXPECT_EQ(world.a->renderable, d->renderable);
    EXPECT_EQ(world.a->imageElement, d);
    EXPECT_EQ(world.content.activityCount(), activity + 2) << "each new picture keeps the content busy a tick";
    world.room->script->getVariable("$step")->value->setNumber(2.0f);
    world.run();
    EXPECT_EQ(world.content.activityCount(), activity + 2) << "a restore adds nothing";
    EXPECT_EQ(world.a->renderable, own) << "the element's own picture, saved at the first change only";
    EXPECT_EQ(world.a->imageElement, nullptr);

    ASSERT_EQ(world.c->renderable, nullptr);
    world.room->script->getVariable("$step")->value->setNumber(3.0f);
    world.run();
    EXPECT_EQ(world.c->renderable, nullptr) << "a restore without a saved picture leaves none";
}

TEST(HoElementCommands, ParticlesFadeTheOldEmitterOutAndStartTheNew)
{
    ElementWorld world("if $step = 1 { particles $c $a }\nif $step = 2 { particles $c $b 2 }\n"
                       "if $step = 3 { particles $c $a 0 }\nif $step = 4 { particles $c text }\n"
                       "if $step = 5 { particles $b $c }");
    // Each call runs the whole script again, but only the branch for the given number acts. The
    // emitters carry over from step to step, so the order of the calls matters.
    auto step = [&](float n) {
        world.room->script->getVariable("$step")->value->setNumber(n);
        world.run();
    };
    step(1);
    HoParticleSystemInstance* first = world.c->particles;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->owner, world.a) << "the source's definition and picture";
    EXPECT_EQ(first->placement, world.c);
    EXPECT_TRUE(first->looping);
    EXPECT_EQ(world.c->secondaryParticles, nullptr);

    step(2);
    EXPECT_EQ(world.c->secondaryParticles, first);
    EXPECT_FALSE(first->looping);
    EXPECT_TRUE(first->finished);
    // The fade step is the share lost per update: a length of 2 gives 1 / (2 * 100) = 1/200. The
    // emitter that was current moves to the secondary place and stops looping, while the new one
    // takes over at once.
    EXPECT_FLOAT_EQ(world.c->secondaryParticleFade, 1.0f / 200.0f);
    EXPECT_EQ(world.c->particles->owner, world.b);

    step(3);
    EXPECT_FLOAT_EQ(world.c->secondaryParticleFade, 1.0f / 200.0f) << "no fade length keeps the old step";
    EXPECT_NE(world.c->secondaryParticles, first) << "the emitter fading before goes back to the pool";

    step(4);
    EXPECT_EQ(world.c->particles, nullptr) << "no source: the current one fades and none starts";
    EXPECT_NE(world.c->secondaryParticles, nullptr);

    // Step 4 left c without a current emitter, so one is put there by hand with a as its source.
    // Step 5 then copies from c, and b's emitter must name a as owner, not c.
    world.c->particles = world.content.particlePools().obtainInstance(nullptr);
    world.c->particles->owner = world.a;
    step(5);
    EXPECT_EQ(world.b->particles->owner, world.a) << "a copied emitter hands on its source";
}

TEST(HoElementCommands, EmitAttachedFollowsThePlaceAndEmitStopEndsIt)
{
    ElementWorld world("emit $a $c 5 6 1 1\nemit $a $c 5 6 0 0 2");
    world.place(world.c, 100.0f, 200.0f);
    // The loose emitter takes c's place once, when it is emitted, so c must be placed and updated
    // before the script runs.
    world.room->tick();
    world.room->tick();
    world.run();
    auto& running = world.content.activeParticles();
    ASSERT_EQ(running.count, 2);
    HoParticleSystemInstance* attached = running.items[0];
    HoParticleSystemInstance* loose = running.items[1];
    // With 1 1 the emitter keeps c as its placement and stores the bare offset 5, 6. With 0 0 it
    // has no placement, so c's place is added at once: 100 + 5 = 105 and 200 + 6 = 206. The depth
    // is -1 unless a last number gives it, as the 2 does for the second.
    EXPECT_EQ(attached->placement, world.c);
    EXPECT_EQ(attached->offsetX, 5.0f);
    EXPECT_EQ(attached->offsetY, 6.0f);
    EXPECT_TRUE(attached->looping);
    EXPECT_EQ(attached->depth, -1.0f);
    EXPECT_EQ(attached->scene, world.room);
    EXPECT_EQ(loose->placement, nullptr);
    EXPECT_EQ(loose->offsetX, 105.0f) << "where the place element stands now, plus the offset";
    EXPECT_EQ(loose->offsetY, 206.0f);
    EXPECT_FALSE(loose->looping);
    EXPECT_EQ(loose->depth, 2.0f);

    // Both emitters sit at c and differ only in their source, so the one left shows that emit_stop
    // picks by source and not by place.
    ElementWorld stop("emit $a $c 0 0 1 1\nemit $b $c 0 0 1 1\nemit_stop $a");
    stop.run();
    ASSERT_EQ(stop.content.activeParticles().count, 1);
    EXPECT_EQ(stop.content.activeParticles().items[0]->owner, stop.b);
}

TEST(HoElementCommands, TextFieldsFontsTooltipsClonesAndRenderTargets)
{
    ElementWorld world("set_input_text $KUIEdit_name Ann a 7\nset_input_text $a ignored\nset_font $a 0\n"
                       "set_font $b 99\nset_tooltip $a Door\nset_tooltip $b 5\nclone_element $a copy\n"
                       "render $c $$pair\nrender $a $b\nclear_focus $KUIEdit_name",
                       "O KUIEdit_name\n");
    ESceneElement* field = world.element("KUIEdit_name");
    // Counted before the script runs, so that the one element added by clone_element can be told
    // apart from those the scene declared.
    int elementsBefore = world.room->elements().count;
    world.run();

    // The parameters after the field are joined without a space, numbers included: Ann, a and 7
    // give Anna7. The same text is mirrored in the variable named # plus the field's name.
    EXPECT_EQ(field->textInput->text, "Anna7");
    EXPECT_FALSE(field->textInput->focused) << "clear_focus after the text made it active";
    EValue* mirror = world.room->script->getVariable("#KUIEdit_name")->value;
    ASSERT_NE(mirror->getText(), nullptr);
    EXPECT_STREQ(mirror->getText(), "Anna7");

    // Without the engine's fonts every number falls back to font 1.
    EXPECT_EQ(world.a->fontId, 1);
    EXPECT_EQ(world.b->fontId, 1);
    EXPECT_TRUE(world.a->fontHeld);

    EXPECT_STREQ(world.a->tooltipText, "Door");
    EXPECT_STREQ(world.b->tooltipText, "") << "not a text";

    ESceneElement* copy = world.element("copy");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(world.room->elements().count, elementsBefore + 1);
    // The clone points at the same picture object as a and is not given a copy of it.
    EXPECT_EQ(copy->renderable, world.a->renderable);
    EXPECT_EQ(world.room->drawList.items[world.room->drawList.count - 1], copy);

    ASSERT_NE(world.c->renderable, nullptr) << "render gives an element without a picture a render target";
    EXPECT_EQ(world.c->renderable->kind, HoRenderable::kCustomImage);
    // render reached a as well, but a already had a scene image and keeps it; only c, which had no
    // picture, received a custom one.
    EXPECT_EQ(world.a->renderable->kind, HoRenderable::kSceneImage) << "an image is never drawn over";
}
