// Tests of the parameter compiler: number words, sigils and slot letters,
// path precedence, scene objects, variable forms and their error texts.
#include "ScriptText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A world with the global scene "game", the scenes "forest" (compiling) and
// "town", an element door in each, and a `B` block current in forest.
struct CompileWorld {
    // Members are built from top to bottom, and special is made from forest.script, so world and
    // forest must be declared before it.
    ScriptWorld world;
    FakeScene& game = world.addScene("game", true);
    FakeScene& forest = world.addScene("forest");
    FakeScene& town = world.addScene("town");
    HoScriptBlock* special = forest.script->newBlock(true);

    CompileWorld()
    {
        forest.addElement("door");
        town.addElement("door");
        world.content.setCurrentSpecialBlock(special);
        world.settings.loadFromText("volume=0.5\nmood=loud\nempty=\n", 26);
    }
    // Runs before the members are destroyed, so content no longer points at special while the
    // world is torn down.
    ~CompileWorld() { world.content.setCurrentSpecialBlock(nullptr); }

    // Compiles the word as if written in forest, in a slot of the given letter, into a fresh
    // value, so nothing of an earlier case remains. The text shows the shape built: n: is a
    // number, t: a text, prop(owner).name a property, idx(base)[index] an index, so(scene) a scene
    // object, and none an empty value.
    std::string compile(char letter, const char* word)
    {
        EValue result;
        forest.script->compileParameter(letter, word, result);
        return compiledText(result);
    }
};

struct Case {
    char letter;
    const char* word;
    const char* compiled;
};

} // namespace

TEST(HoScriptCompiler, NumberWordsKeepTheirQuirks)
{
    CompileWorld w;
    // A closing f divides by ten and a closing t by a hundred: 15f is 1.5, 250t is 2.5. A minus
    // counts even after the digits. Other letters are skipped, so 1e5 joins to 15, and a second
    // dot starts again at tenths: 1.2.5 is 1 + 0.2 + 0.5 = 1.7.
    Case cases[] = {
        {'*', "1.5", "n:1.5"},     {'*', "15f", "n:1.5"},  {'*', "250t", "n:2.5"},  {'*', "-3", "n:-3"},
        {'*', "3-", "n:-3"},       {'*', "12abc", "n:12"}, {'*', "1.2.5", "n:1.7"}, {'*', "1e5", "n:15"},
        {'e', "5", "n:5"},         {'*', "e'5", "n:5"},    {'*', "~15", "n:15"},    {'v', "-2", "n:-2"},
        // Only a leading digit (or "-" and a digit) makes a number: these are paths.
        {'*', ".5", "prop(none).5"}, {'*', "-.5", "prop(t:-).5"}, {'*', "~1.5", "prop(n:1).5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(w.compile(c.letter, c.word), c.compiled) << c.letter << " " << c.word;
}

TEST(HoScriptCompiler, SigilsAndSlotLettersChooseWhatAWordNames)
{
    CompileWorld w;
    MessageCatcher catcher;
    // A letter with an apostrophe stands in for the slot's own letter, so s'click makes a sound in
    // a * slot. A name and colon pick another scene, a doubled && or !! picks game, and an unknown
    // scene gives none. In a sound word an exclamation mark leads to the voice folder.
    Case cases[] = {
        {'e', "door", "el:forest/door"},
        {'e', "town:door", "el:town/door"},
        {'e', "$door", "var:$door"},  // the variable the scene file set, not the element itself
        {'e', "nowhere:door", "none"},
        {'c', "town", "scene:town"},
        {'*', "~$x", "t:$x"},
        {'*', "s'click", "snd:data/sounds/click"},
        {'s', "hero!hello", "snd:data/voice/hero!hello"},
        {'m', "theme", "snd:data/music/theme"},
        {'s', "", "none"},
        {'*', "s'", "none"},  // no sound for the bare folder
        {'*', "m'", "none"},
        {'f', "greet", "fn:forest/greet"},
        {'f', "&&greet", "fn:game/greet"},
        {'*', "&greet", "fn:forest/greet"},
        {'f', "town:greet", "fn:town/greet"},
        {'f', "&show", "fn:forest/show"},  // a sigil form of a command name passes silently
        {'a', "go", "sig:forest/go"},
        {'*', "!!go", "sig:game/go"},
        {'t', "town:quest", "task:town/quest"},
        {'*', "@quest", "task:forest/quest"},
        {'*', "*bag", "obj:bag"},
        {'x', "plain", "t:plain"},
        {'b', "plain", "t:plain"},
        {'*', "?whatever", "none"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(w.compile(c.letter, c.word), c.compiled) << c.letter << " " << c.word;
    // The table must leave no message behind, because the next check counts exactly one.
    EXPECT_TRUE(catcher.messages.empty());

    // A plain word in a function slot that names a command still makes the
    // function, with a warning.
    EXPECT_EQ(w.compile('f', "show"), "fn:forest/show");
    ASSERT_EQ(catcher.messages.size(), 1u);
    EXPECT_EQ(catcher.messages[0], "Error: Command name used as name of function - forest:show");
}

TEST(HoScriptCompiler, PathsReadFromTheRightmostConstruct)
{
    CompileWorld w;
    MessageCatcher catcher;
    // The last construct outside brackets becomes the outermost node, and what stands before it
    // compiles as its base: a[1].b is a property of an index, a.b[1] an index of a property. The
    // dot in x[$o.n] is inside the brackets and belongs to the index. After ::, a % word leaves
    // the name to a variable, while a fixed name is kept as text; with nothing before ::, the
    // scene is forest.
    Case cases[] = {
        {'*', "a.b.c", "prop(prop(t:a).b).c"},
        {'*', "a[1].b", "prop(idx(t:a)[n:1]).b"},
        {'*', "a.b[1]", "idx(prop(t:a).b)[n:1]"},
        {'*', "$door.x", "prop(var:$door).x"},
        {'*', "#@.element", "prop(var:#@).element"},
        {'*', "*bag.count", "prop(obj:bag).count"},
        {'*', "$list[2].x", "prop(idx(var:$list)[n:2]).x"},
        {'*', "x[3]", "idx(t:x)[n:3]"},
        {'*', "x[$i]", "idx(t:x)[var:$i]"},
        {'*', "x[#n,2]", "idx(t:x)[var:#n,n:2]"},
        {'*', "x[$o.n]", "idx(t:x)[prop(var:$o).n]"},
        {'*', "town::$door", "so(scene:town).13:t:$door"},
        {'*', "town::$%n", "so(scene:town).4:var:%n"},
        {'*', "::@quest", "so(scene:forest).10:t:quest"},
        {'*', "::#%n", "so(scene:forest).13:var:%n"},
        {'*', "::#count", "so(scene:forest).13:t:#count"},
        {'*', "::!go", "so(scene:forest).11:t:go"},
        {'*', "::&greet", "so(scene:forest).9:t:greet"},
        {'*', "::$$all", "so(scene:forest).5:t:all"},
        {'e', "town::door", "so(scene:town).4:t:door"},
        {'*', "$s::@%t", "so(var:$s).10:var:%t"},
        {'*', "1.5", "n:1.5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(w.compile(c.letter, c.word), c.compiled) << c.word;
    // front() is evaluated only when the check fails, and then the list holds at least one
    // message.
    EXPECT_TRUE(catcher.messages.empty()) << catcher.messages.front();

    // Each faulty word still yields a value beside its one message. x[i] keeps its path with none
    // as the index, while x] and ::word fall back to the whole word as text, hence t:::word.
    struct ErrorCase {
        char letter;
        const char* word;
        const char* compiled;
        const char* message;
    } errors[] = {
        {'*', "x[i]", "idx(t:x)[none]", "Error: Variable reference must start with % or $ or # - i"},
        {'*', "x]", "t:x]", "Error: Invalid indexing - missing ["},
        {'*', "::word", "t:::word", "Error: Invalid scene object type"},
    };
    for (const ErrorCase& c : errors) {
        catcher.messages.clear();
        EXPECT_EQ(w.compile(c.letter, c.word), c.compiled) << c.word;
        EXPECT_EQ(catcher.messages, std::vector<std::string>{c.message}) << c.word;
    }
}

TEST(HoScriptCompiler, VariableWordsFindTheirScope)
{
    CompileWorld w;
    MessageCatcher catcher;
    // #! and #? compile to the setting's value itself, as a number and as a text, not to a
    // variable; an absent key gives none without a message.
    Case cases[] = {
        {'v', "$x", "var:$x"},   {'v', "#x", "var:#x"},       {'v', "%x", "var:%x"},
        {'v', "##x", "var:##x"}, {'v', "$town:door", "var:$door"},
        {'v', "#!volume", "n:0.5"}, {'v', "#?mood", "t:loud"}, {'v', "#!empty", "none"}, {'v', "#!absent", "none"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(w.compile(c.letter, c.word), c.compiled) << c.word;
    EXPECT_TRUE(catcher.messages.empty());

    // Each scope keeps its own variable.
    auto variableOf = [&](const char* word) {
        EValue result;
        w.forest.script->compileParameter('v', word, result);
        return result.getVariable();
    };
    // Pointers are compared here, since compiledText prints a variable's name but not the script
    // that keeps it: $town:door reads var:$door, just as forest's own would.
    EXPECT_EQ(variableOf("$x"), w.forest.script->findVariable("$x"));
    EXPECT_EQ(variableOf("##x"), w.game.script->findVariable("##x"));
    HoScriptVariable* current = variableOf("#@");
    EXPECT_EQ(current, w.game.script->findVariable("#@"));
    EXPECT_EQ(variableOf("$town:door"), w.town.script->findVariable("$door"));
    EXPECT_EQ(variableOf("%x"), w.special->locals->find(lookupName("%x")));
    EXPECT_EQ(w.forest.script->findVariable("##x"), nullptr);

    // Locals live in the current special block, so without one %x has nowhere to go: the slot
    // stays none and a message is given.
    w.world.content.setCurrentSpecialBlock(nullptr);
    EXPECT_EQ(w.compile('v', "%x"), "none");
    EXPECT_EQ(w.compile('v', "plain"), "none");
    std::vector<std::string> expected = {"Error: Local variable outside special block - %x",
                                         "Error: Variable reference must start with % or $ or # - plain"};
    EXPECT_EQ(catcher.messages, expected);
}

TEST(HoScriptCompiler, ProfileVariablesStayUnboundUntilAProfileIsSelected)
{
    CompileWorld w;
    // An index of 0 counts as no profile selected, so the word cannot bind yet. The slot stays
    // none and its address, not a copy, is recorded, so the slot must stay alive and in place
    // until it is bound.
    w.world.value(w.game, "##profile_index").setNumber(0.0f);
    EValue slot;
    w.forest.script->compileParameter('v', "#&coins", slot);
    EXPECT_TRUE(slot.isNone());
    ASSERT_EQ(w.forest.profileReferences.size(), 1u);
    EXPECT_EQ(w.forest.profileReferences[0].first, lookupName("#&coins"));
    EXPECT_EQ(w.forest.profileReferences[0].second, &slot);

    // Selecting a profile rebinds every recorded slot to that profile's variable.
    HoScriptVariable* coins = w.world.profileVariable(&w.world.content, 3, lookupName("#&coins"));
    for (auto& [name, recorded] : w.forest.profileReferences)
        recorded->setVariable(w.world.profileVariable(&w.world.content, 3, name));
    EXPECT_EQ(slot.getVariable(), coins);

    // With a profile selected the word binds at once (2.6 rounds to 3).
    w.world.value(w.game, "##profile_index").setNumber(2.6f);
    EValue bound;
    w.forest.script->compileParameter('v', "#&coins", bound);
    EXPECT_EQ(bound.getVariable(), coins);
}

TEST(HoScriptCompiler, CompiledScriptsRunWithTheirValues)
{
    // A script that reads and writes through paths, end to end.
    ScriptWorld world;
    FakeScene& game = world.addScene("game", true);
    FakeScene& forest = world.addScene("forest");
    FakeScene& town = world.addScene("town");
    town.addElement("gate");
    // %name holds the text gate, so town::$%name finds town's element. ::#%name takes that text as
    // the name just as it is, so the 9 goes to forest's variable gate, without a #. The 7 travels
    // from $list[2] through *bag.count to ##total, which game keeps.
    world.load(forest, "init {\n"
                       "  set $list[2] 7\n"
                       "  set *bag.count $list[2]\n"
                       "  set %name ~gate\n"
                       "  set $gate town::$%name\n"
                       "  set ::#%name 9\n"
                       "  set ##total *bag.count\n"
                       "}\n");
    EXPECT_EQ(compiledText(world.value(forest, "#total")), "none");
    EXPECT_EQ(compiledText(world.value(game, "##total")), "n:7");
    EXPECT_EQ(compiledText(world.value(forest, "$gate")), "el:town/gate");
    EXPECT_EQ(compiledText(world.value(forest, "gate")), "n:9");
}

TEST(HoScriptCompiler, VariablesNamedAtRunTimeFollowTheScenesCurrentScript)
{
    // The path keeps the script it found for the scene; a script made again
    // for the scene (as clearing it does) must be the one written next.
    ScriptWorld world;
    world.addScene("game", true);
    FakeScene& forest = world.addScene("forest");
    FakeScene& town = world.addScene("town");
    HoScriptContext& script = world.load(forest, "fun put %k {\n  set town::#%k 5\n  add town::#%k 1\n}\n");
    EValue name = EValue::makeText("#a");
    script.getFunction("put")->callWithArgument(&name);
    EXPECT_EQ(compiledText(world.value(town, "#a")), "n:6");

    // The function is not compiled again, so its paths have already been used with town's old
    // script. If they still wrote there, #b would read none below instead of 5 + 1 = 6.
    world.renewScript(town);
    name = EValue::makeText("#b");
    script.getFunction("put")->callWithArgument(&name);
    EXPECT_EQ(compiledText(world.value(town, "#b")), "n:6");
    EXPECT_EQ(compiledText(world.value(town, "#a")), "none") << "the new script starts empty";
}

TEST(HoScriptCompiler, VariablesNamedAtRunTimeAnswerAsTheirNamesDoOnEveryPass)
{
    // Interned names, read and written in a loop, take the kept script's
    // index once the variables exist. An alias name must still bind its slot
    // again, a name that is not text must find nothing, and a script made
    // again for the scene must be the one written.
    ScriptWorld world;
    world.addScene("game", true);
    FakeScene& forest = world.addScene("forest");
    FakeScene& town = world.addScene("town");
    // The loop's end is inclusive, so %j runs from 0 to 4. #a gets 0 + 10, #b 11 and slot 5 of
    // #list 12; the name 4 is a number and adds nothing; then #a becomes 4 + 10. The sum is 10 +
    // 11 + 12 + 14 = 47, and #last ends at 14.
    HoScriptContext& script = world.load(forest, "fun keys %unused {\n"
                                                 "  for %j 0 4 1 {\n"
                                                 "    set %k $names[%j]\n"
                                                 "    set town::#%k %j\n"
                                                 "    add town::#%k 10\n"
                                                 "    add #sum town::#%k\n"
                                                 "    set #last town::#%k\n"
                                                 "  }\n"
                                                 "}\n"
                                                 "init {\n"
                                                 "  set $names[0] ~#a\n"
                                                 "  set $names[1] ~#b\n"
                                                 "  set $names[2] ~#list_05\n"
                                                 "  set $names[3] 4\n"
                                                 "  set $names[4] ~#a\n"
                                                 "}\n");
    EValue none;
    auto pass = [&] {
        // forest keeps its script across passes, so without this reset #sum would run on from 47
        // to 94.
        world.value(forest, "#sum").setNumber(0.0f);
        script.getFunction("keys")->callWithArgument(&none);
    };
    auto slotFive = [&]() -> std::string {
        EValueArray* list = world.value(town, "#list").getArray();
        // A missing list, one that is too short and an empty slot 5 all read as none, which keeps
        // null pointers from being followed.
        return list != nullptr && list->count > 5 && list->items[5] != nullptr ? compiledText(*list->items[5]) : "none";
    };

    pass();
    EXPECT_EQ(compiledText(world.value(town, "#a")), "n:14");
    EXPECT_EQ(compiledText(world.value(town, "#b")), "n:11");
    EXPECT_EQ(slotFive(), "n:12");
    EXPECT_EQ(compiledText(world.value(forest, "#sum")), "n:47");
    EXPECT_EQ(compiledText(world.value(forest, "#last")), "n:14");

    // The variables exist now. An alias binds its slot again when found.
    world.value(town, "#list").setNumber(0.0f);
    // #list is now the plain number 0 and slot 5 is gone; the pass must make the array again
    // through the name #list_05 to bring back 12.
    pass();
    EXPECT_EQ(compiledText(world.value(town, "#a")), "n:14");
    EXPECT_EQ(slotFive(), "n:12");
    EXPECT_EQ(compiledText(world.value(forest, "#sum")), "n:47");

    world.renewScript(town);
    // Seeds #a in the new script: had the pass written to the old one, 100 would still stand here
    // instead of 14.
    world.value(town, "#a").setNumber(100.0f);
    pass();
    EXPECT_EQ(compiledText(world.value(town, "#a")), "n:14");
    EXPECT_EQ(compiledText(world.value(town, "#b")), "n:11");
    EXPECT_EQ(slotFive(), "n:12");
    EXPECT_EQ(compiledText(world.value(forest, "#sum")), "n:47");
}
