// Tests of the script parser: blocks and braces, parameter slots, comments,
// the errors with their exact texts, include resolution, generated text put
// at the front, and the load order of a scene's scripts.
#include "ScriptText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Parsed {
    std::string commands;
    std::vector<std::string> messages;
};

Parsed parse(const char* text, const char* label = "forest")
{
    ScriptWorld world;
    MessageCatcher catcher;
    FakeScene& forest = world.addScene("forest");
    HoScriptBlock* block = forest.script->newBlock(false);
    forest.script->parseScriptText(text, block, label, false);
    return {blockText(block), catcher.messages};
}

} // namespace

TEST(HoScriptParser, BlocksFillTheNextBlockSlotsOfTheLine)
{
    struct Case {
        const char* text;
        const char* commands;
    } cases[] = {
        // "} else {" puts the word else into the x slot between the blocks.
        {"if $a = 1 {\n  show x\n} else {\n  hide y\n}\n", "if($a,=,1,{show(x)},else,{hide(y)})"},
        // A second block skips the x slot and lands in the next b slot.
        {"if $a = 1 { show x } { hide y }", "if($a,=,1,{show(x)},_,{hide(y)})"},
        // Braces split words wherever they stand: a{show b}c is a { show b } c.
        {"if a{show b}c", "if(a,_,_,{show(b)},c,_)"},
        // `B` blocks nest, and literal (X) slots keep text.
        {"fun f %a %b {\n do { set %x %a }\n}", "fun(f,'%a','%b',_,_,_,_,_,_,{do({set(%x,%a)})})"},
        // ";" starts a comment only at the start of a word.
        {"set $a abc;def ; the rest is a comment\n; a whole line\nshow b", "set($a,abc;def); show(b)"},
        // "?" and "on_completed" are accepted and dropped, with their blocks.
        {"? anything { show x }\non_completed { hide y }\nshow z", "show(z)"},
        // Words with a default of their own may be left out; "?" is a word.
        {"move $a\nblend $a\nset #x ?\nmsg hello", "move($a,_,_); blend($a,_); set(#x,?); msg(hello,_,_)"},
    };
    for (const Case& c : cases) {
        Parsed parsed = parse(c.text);
        EXPECT_EQ(parsed.commands, c.commands) << c.text;
        EXPECT_TRUE(parsed.messages.empty()) << c.text << ": " << parsed.messages.front();
    }
}

TEST(HoScriptParser, ErrorsNameTheScriptAndTheLine)
{
    struct Case {
        const char* text;
        const char* commands;
        std::vector<std::string> messages;
    } cases[] = {
        // A block must open on the line of its command: on the next line the
        // "{" is an unknown command, the block's lines join the enclosing
        // block, and its "}" ends the text.
        {"task t $door\n{\n  show door\n}\nset $a 1\n",
         "task(t,$door,_); show(door)",
         {"Error in script forest, line 2: Unknown command \"{\"",
          "Error in script forest, line 4: Found } without matching {",
          "Error in script forest, line 5: Parsing stopped!"}},
        // A stray "}" at the end of the text stops nothing more.
        {"show a\n}\n", "show(a)", {"Error in script forest, line 2: Found } without matching {"}},
        // The words of an unknown command are read and dropped, nested block
        // included; its next line parses normally.
        {"\n\n\n\n\n\n\n\n\n\n\nfrobnicate x { show y }\nshow z",
         "show(z)",
         {"Error in script forest, line 12: Unknown command \"frobnicate\""}},
        {"Show a", "", {"Error in script forest, line 1: Unknown command \"Show\""}},
        {"hide x y", "hide(x)", {"Error in script forest, line 1: Too many parameters"}},
        {"quit now", "quit()", {"Error in script forest, line 1: Too many parameters"}},
        {"hide x { show y }", "hide(x)", {"Error in script forest, line 1: Block is not expected here"}},
        // A line that stops before the words its command is for: the value
        // to store, the element to change, a colour's components, the text.
        {"set #x\nrgb $chest 255\nrgba $a 1 2 3\nif 1 = 1 { hide }\nmsg",
         "set(#x,_); rgb($chest,255,_,_); rgba($a,1,2,3,_); if(1,=,1,{hide(_)},_,_); msg(_,_,_)",
         {"Error in script forest, line 1: Too few parameters: set takes 2, 1 given",
          "Error in script forest, line 2: Too few parameters: rgb takes 4, 2 given",
          "Error in script forest, line 3: Too few parameters: rgba takes 5, 4 given",
          "Error in script forest, line 4: Too few parameters: hide takes 1, 0 given",
          "Error in script forest, line 5: Too few parameters: msg takes 1, 0 given"}},
        {"do {\n show x\n", "do({show(x)})", {"Error in script forest, line 2: Expected } for the { of line 1"}},
        // An inner block closed, the outer one not: the message names the outer "{".
        {"\ndo {\n show x\n do {\n  show y\n }\n\n", "do({show(x); do({show(y)})})",
         {"Error in script forest, line 7: Expected } for the { of line 2"}},
        // Both left open: only the inner "{", which keeps the outer one open, is named.
        {"\ndo {\n show x\n if $a = 1 {\n  show y\n", "do({show(x); if($a,=,1,{show(y)},_,_)})",
         {"Error in script forest, line 5: Expected } for the { of line 4"}},
        // The "}" meant for init closes the if above it: its indent, less than
        // the if's line, shows the if is the block left open.
        {"\n\n\n\n\n\ninit {\n  show a\n  show b\n  if $a = 1 {\n    show x\n}\n",
         "init({show(a); show(b); if($a,=,1,{show(x)},_,_)})",
         {"Error in script forest, line 12: Expected } for the { of line 10"}},
        // Tabs indent too; a "}" as deep as its "{" line is not misplaced.
        {"init {\n\tif $a = 1 {\n\t\tshow x\n\t}\n\tdo {\n\t\tshow y\n}\n",
         "init({if($a,=,1,{show(x)},_,_); do({show(y)})})",
         {"Error in script forest, line 7: Expected } for the { of line 5"}},
        // A line starting with a UTF-8 word is indented by its blanks only:
        // the "}" under it, as deep, closes its block where it should.
        {"init {\n  show a\n  \xC3\xA9t\xC3\xA9 {\n  }\n  show b\n", "init({show(a); show(b)})",
         {"Error in script forest, line 3: Unknown command \"\xC3\xA9t\xC3\xA9\"",
          "Error in script forest, line 5: Expected } for the { of line 1"}},
        {"show a }\nshow b", "show(a)",
         {"Error in script forest, line 1: Found } without matching {",
          "Error in script forest, line 2: Parsing stopped!"}},
    };
    for (const Case& c : cases) {
        Parsed parsed = parse(c.text);
        EXPECT_EQ(parsed.commands, c.commands) << c.text;
        EXPECT_EQ(parsed.messages, c.messages) << c.text;
    }
    EXPECT_EQ(parse("Show a", nullptr).messages.front(), "Error in script <console>, line 1: Unknown command \"Show\"");
}

TEST(HoScriptParser, ErrorsSetTheContentsScriptErrorFlag)
{
    ScriptWorld world;
    MessageCatcher catcher;
    FakeScene& forest = world.addScene("forest");
    HoScriptBlock* block = forest.script->newBlock(false);
    forest.script->parseScriptText("show a", block, "forest", false);
    EXPECT_FALSE(world.content.scriptErrorFlag());
    forest.script->parseScriptText("nonsense", block, "forest", false);
    EXPECT_TRUE(world.content.scriptErrorFlag());
}

TEST(HoScriptParser, LongWordsAreCutAndDeepBlocksAreSkippedSafely)
{
    std::string longWord(2000, 'w');
    Parsed parsed = parse(("print " + longWord).c_str());
    EXPECT_EQ(parsed.commands, "print(" + std::string(1023, 'w') + ",_,_,_,_,_,_,_)");

    // Blocks nest 100 deep; deeper ones are skipped with one message and the text
    // after the deep part still parses.
    std::string deep;
    for (int i = 0; i < 20000; ++i)
        deep += "do {\n";
    for (int i = 0; i < 20000; ++i)
        deep += "}\n";
    deep += "show after";
    parsed = parse(deep.c_str());
    ASSERT_EQ(parsed.messages.size(), 1u);
    EXPECT_EQ(parsed.messages[0], "Error in script forest, line 101: Blocks nested too deeply");
    EXPECT_NE(parsed.commands.find("; show(after)"), std::string::npos);
}

TEST(HoScriptParser, GeneratedTextAtTheFrontComesFirstInReverseOrder)
{
    ScriptWorld world;
    FakeScene& forest = world.addScene("forest");
    HoScriptBlock* block = forest.script->newBlock(false);
    forest.script->parseScriptText("show c", block, "forest", false);
    forest.script->parseScriptText("hide a\nshow b { }", block, "inline task_ho", true);
    // The nested block's commands stay in their block.
    EXPECT_EQ(blockText(block), "show(b); hide(a); show(c)");
}

TEST(HoScriptParser, IncludesResolveAgainstTheFolderOfTheFileBeingRead)
{
    ScriptWorld world;
    MessageCatcher catcher;
    FakeScene& forest = world.addScene("forest");
    world.files["data/scenes/forest.script"] =
        "show first\ninclude y.txt\ninclude z\ninclude w/z.txt\n"
        "task t $door {\n  include inner\n}\ninclude missing\ninclude\nshow last";
    world.files["data/scenes/y.txt"] = "show y";
    world.files["data/scripts/z.script"] = "show z\nbogus";
    world.files["data/w/z.txt"] = "show wz";
    world.files["data/scripts/inner.script"] = "on_click { hide door }";
    HoScriptBlock* block = forest.script->newBlock(false);
    forest.script->loadScriptFile("data/scenes/forest.script", block, "forest");

    EXPECT_EQ(blockText(block),
              "show(first); show(y); show(z); show(wz); task(t,$door,{on_click(_,{hide(door)})}); show(last)");
    std::vector<std::string> expectedReads = {"data/scenes/forest.script", "data/scenes/y.txt",
                                              "data/scripts/z.script", "data/w/z.txt",
                                              "data/scripts/inner.script", "data/scripts/missing.script"};
    EXPECT_EQ(world.filesRead, expectedReads);
    // An included file's errors carry the include's name.
    ASSERT_EQ(catcher.messages.size(), 1u);
    EXPECT_EQ(catcher.messages[0], "Error in script z, line 2: Unknown command \"bogus\"");
    EXPECT_EQ(forest.script->includeDirectories.count, 0) << "every folder pushed is popped";

    // Generated text has no folder: a dotted name is a script name too.
    EXPECT_EQ(forest.script->includePath("y.txt"), "data/scripts/y.txt.script");
}

TEST(HoScriptParser, AnIncludeLoopIsRefused)
{
    ScriptWorld world;
    MessageCatcher catcher;
    FakeScene& forest = world.addScene("forest");
    world.files["data/scripts/a.script"] = "show a\ninclude b";
    world.files["data/scripts/b.script"] = "show b\ninclude a";
    HoScriptBlock* block = forest.script->newBlock(false);
    forest.script->loadScriptFile("data/scripts/a.script", block, "a");
    EXPECT_EQ(blockText(block), "show(a); show(b)");
    ASSERT_EQ(catcher.messages.size(), 1u);
    EXPECT_EQ(catcher.messages[0], "Error in script b, line 2: Recursive include of data/scripts/a.script");
}

TEST(HoScriptParser, SceneScriptsLoadInTheirFixedOrder)
{
    struct Case {
        void (*setFlags)(HoSceneScriptInfo&);
        std::vector<std::string> reads;
    } cases[] = {
        {[](HoSceneScriptInfo&) {},
         {"data/scripts/common_pre.script", "data/scenes/forest.script", "data/scripts/common_post.script"}},
        {[](HoSceneScriptInfo& info) {
             info.gameplay = info.zoomZone = info.hiddenObject = true;
             info.miniGame = info.interactiveHiddenObject = info.keyHiddenObject = info.dialogue = true;
         },
         {"data/scripts/common_pre.script", "data/scripts/common_gameplay.script", "data/scripts/common_zz.script",
          "data/scripts/common_mg.script", "data/scripts/common_mho.script", "data/scripts/common_iho.script",
          "data/scripts/common_kho.script", "data/scripts/common_dia.script", "data/scenes/forest.script",
          "data/scripts/common_post.script"}},
        {[](HoSceneScriptInfo& info) { info.hiddenObject = true; },
         {"data/scripts/common_pre.script", "data/scripts/common_ho.script", "data/scenes/forest.script",
          "data/scripts/common_post.script"}},
    };
    for (const Case& c : cases) {
        ScriptWorld world;
        FakeScene& forest = world.addScene("forest");
        c.setFlags(forest.info);
        world.files["data/scripts/common_pre.script"] = "show pre";
        world.files["data/scenes/forest.script"] = "show own";
        world.files["data/scripts/common_post.script"] = "show post";
        forest.script->loadSceneScripts();
        EXPECT_EQ(world.filesRead, c.reads);
        EXPECT_EQ(blockText(forest.script->topBlock), "show(pre); show(own); show(post)");
    }
}
