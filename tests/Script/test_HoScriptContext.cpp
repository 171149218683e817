// Tests of the script context: variables in their scopes and their array
// aliases, the find-or-create of entities and objects, sounds, closures left
// at the end, and the error texts.
#include "ScriptWorld.h"

#include "Kit/Base/KRandom.h"
#include "Script/HoScriptClosure.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

EValue number(float x) { return EValue::makeNumber(x); }

// A `B` block with its own locals, made current for the content.
struct SpecialBlock {
    // The content is given the address of this member, so a SpecialBlock has to stay where it was
    // constructed until its destructor has run.
    HoScriptBlock block;
    HoScriptLocals locals;
    HoContent& content;

    explicit SpecialBlock(HoContent& c) : content(c)
    {
        block.locals = &locals;
        content.setCurrentSpecialBlock(&block);
    }
    // Resets to no block instead of the one that was current before, so two of these must not be
    // nested: the end of the inner one would leave the outer one without a current block.
    ~SpecialBlock() { content.setCurrentSpecialBlock(nullptr); }
};

} // namespace

TEST(HoScriptContext, VariablesOfTheScriptAndOfTheSpecialBlock)
{
    ScriptWorld world;
    FakeScene& forest = world.addScene("forest");
    HoScriptContext& script = *forest.script;

    // "#scene" is bound to the context's own scene value.
    HoScriptVariable* sceneVariable = script.findVariable("#scene");
    ASSERT_NE(sceneVariable, nullptr);
    EXPECT_EQ(sceneVariable->value, &script.sceneValue);
    EXPECT_EQ(sceneVariable->value->getScene(), forest.scene());

    // Read before the first look-up, so the difference checked below covers both calls for
    // "$door": the first takes one value from the scene, the second takes none.
    int taken = forest.valuesTaken;
    HoScriptVariable* door = script.getVariable("$door");
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(script.getVariable("$door"), door);
    // Both sides are char pointers, so this compares addresses: the variable has to hold the
    // interned name itself, and a copy with equal characters would fail.
    EXPECT_EQ(door->name, lookupName("$door"));
    EXPECT_TRUE(door->saved);
    EXPECT_EQ(door->context, &script);
    EXPECT_TRUE(door->value->isNone());
    EXPECT_EQ(forest.valuesTaken, taken + 1) << "a new variable's value comes from the scene's pool";

    EValue bound = number(4.0f);
    // With a value passed in, the variable points at the caller's storage instead of taking a
    // value of its own, hence the comparison of addresses.
    EXPECT_EQ(script.getVariable("#open_time", &bound)->value, &bound);
    EXPECT_EQ(script.findVariable("#never"), nullptr);

    // "%" names are locals of the current special block, and nothing without one.
    EXPECT_EQ(script.getVariable("%i"), nullptr);
    {
        SpecialBlock special(world.content);
        HoScriptVariable* local = script.getVariable("%i");
        ASSERT_NE(local, nullptr);
        EXPECT_EQ(script.getVariable("%i"), local);
        EXPECT_EQ(special.locals.find(lookupName("%i")), local);
        // The local must not show up among the script's variables as well, or "%i" would outlive
        // the block it belongs to.
        EXPECT_EQ(script.variables.find(lookupName("%i")), nullptr);

        // The block stays current and loses only its locals, which separates this case from having
        // no current block at all; both give null.
        special.block.locals = nullptr;
        EXPECT_EQ(script.getVariable("%i"), nullptr) << "a block without locals has no % variables";
    }
    EXPECT_EQ(script.getVariable("%i"), nullptr);
}

TEST(HoScriptContext, NumberedNameAliasesASlotOfTheArrayVariable)
{
    ScriptWorld world;
    FakeScene& forest = world.addScene("forest");
    HoScriptContext& script = *forest.script;

    // $list holds a number; asking for $list_05 turns it into an array whose
    // slot 5 is $list_05's value.
    script.getVariable("$list")->value->setNumber(7.0f);
    HoScriptVariable* fifth = script.getVariable("$list_05");
    EValueArray* list = script.getVariable("$list")->value->getArray();
    ASSERT_NE(list, nullptr);
    // Binding slot 5 makes the array just long enough, 5 + 1 = 6 entries. The five slots before it
    // stay null pointers; they are not filled with empty values. The 7 that $list held is gone.
    ASSERT_EQ(list->count, 6);
    EXPECT_EQ(list->items[5], fifth->value);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(list->items[i], nullptr);

    // Writing $list_05 changes $list[5] and the other way round.
    EValueIndexing indexing{EValue::makePointer(vtVariable, script.getVariable("$list")), number(5), nullptr};
    EValue slotFive = EValue::makePointer(vtIndexing, &indexing);
    fifth->value->setNumber(3.0f);
    // The slot holds a pointer to the alias's own value, so nothing is copied in either direction:
    // the 3 written through the alias is read by index, and the 8 written by index is read through
    // the alias.
    ASSERT_NE(script.resolveValue(&slotFive, false), nullptr);
    EXPECT_EQ(script.resolveValue(&slotFive, false)->number, 3.0f);
    script.resolveValue(&slotFive, true)->setNumber(8.0f);
    EXPECT_EQ(fifth->value->number, 8.0f);

    // An existing alias is stored again when its array was replaced.
    script.getVariable("$list")->value->setNumber(1.0f);
    EXPECT_EQ(script.getVariable("$list_05"), fifth);
    ASSERT_NE(script.getVariable("$list")->value->getArray(), nullptr);
    EXPECT_EQ(script.getVariable("$list")->value->getArray()->at(5), fifth->value);

    // Which names alias: longer than three characters, "_" and two digits.
    struct Case {
        const char* name;
        const char* base;  // null: no alias
        int slot;
    };
    // "a_00" is the shortest name that aliases, with four characters, and gives slot 0. "_12" has
    // only three, "$ab_1" has one digit, "$ab_1x" ends in a letter, and "$ab12" lacks the
    // underscore. The "$" is not required, as "ab_12" shows.
    const Case cases[] = {
        {"ab_12", "ab", 12},
        {"a_00", "a", 0},
        {"$x_99", "$x", 99},
        {"_12", nullptr, 0},
        {"$ab_1", nullptr, 0},
        {"$ab_1x", nullptr, 0},
        {"$ab12", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counted before the look-up because an alias would also bring its base variable into
        // being; a plain name must raise the count by exactly one.
        int before = script.variables.count;
        HoScriptVariable* variable = script.getVariable(c.name);
        if (c.base == nullptr) {
            EXPECT_EQ(script.variables.count, before + 1) << "only the variable itself is made";
            continue;
        }
        HoScriptVariable* base = script.findVariable(c.base);
        ASSERT_NE(base, nullptr);
        ASSERT_NE(base->value->getArray(), nullptr);
        EXPECT_EQ(base->value->getArray()->at(c.slot), variable->value);
    }
}

TEST(HoScriptContext, AliasArraysOfGlobalsAndLongNames)
{
    ScriptWorld world;
    FakeScene& game = world.addScene("game", true);
    FakeScene& forest = world.addScene("forest");

    // A "##" base takes its array from the global script's pool.
    forest.script->getVariable("##coins_02");
    EValueArray* coins = forest.script->findVariable("##coins")->value->getArray();
    ASSERT_NE(coins, nullptr);
    // The block counts show which pool supplied the array. The request went through the forest's
    // script, yet the array of a global variable must not depend on a pool that belongs to a
    // single scene's script.
    EXPECT_EQ(game.script->arrayPool.blocks.count, 1);
    EXPECT_EQ(forest.script->arrayPool.blocks.count, 0);

    // A base name of any length works (no fixed buffer to overflow): the
    // whole name is the array variable.
    std::string base = "$" + std::string(150, 'k');
    HoScriptVariable* alias = forest.script->getVariable((base + "_07").c_str());
    HoScriptVariable* array = forest.script->findVariable(base.c_str());
    ASSERT_NE(array, nullptr);
    ASSERT_NE(array->value->getArray(), nullptr);
    EXPECT_EQ(array->value->getArray()->at(7), alias->value);
    // The real base has 151 characters, "$" and 150 letters. Had the name been shortened on the
    // way, a variable with the shortened name would exist, so its first 63 characters must find
    // nothing.
    EXPECT_EQ(forest.script->findVariable(base.substr(0, 63).c_str()), nullptr);
}

TEST(HoScriptContext, FunctionsTasksAndSignalsAreFoundOrMade)
{
    ScriptWorld world;
    FakeScene& forest = world.addScene("forest");
    HoScriptContext& script = *forest.script;

    EXPECT_EQ(forest.referenceLinkClears, 1);
    ASSERT_NE(script.onEscape, nullptr);
    // The context already holds this function before any script text is loaded, and a look-up by
    // name must return that same object, not a second one.
    EXPECT_EQ(script.onEscape, script.getFunction("on_escape"));
    EXPECT_EQ(script.onDummyClick, script.getFunction("on_dummy_click"));

    HoScriptFunction* function = script.getFunction("open");
    EXPECT_EQ(script.getFunction("open"), function);
    EXPECT_EQ(function->scene, forest.scene());
    EXPECT_EQ(function->ownValue.getFunction(), function);
    EXPECT_STREQ(function->nameValue.getText(), "open");
    // Looking a function up creates it without declaring it, so its defined value stays empty and
    // isDeclared() is false although the entity can already be referred to.
    EXPECT_TRUE(function->isDefinedValue.isNone());
    EXPECT_FALSE(function->isDeclared());

    HoScriptTask* task = script.getTask("open_door");
    EXPECT_EQ(script.getTask("open_door"), task);
    EXPECT_EQ(task->state, HoScriptTask::kStateCreated);
    EXPECT_FALSE(task->isTask);
    // The fallback of -1 tells a stored 0 from a value that is no number: a new task has to hold
    // real zeros here.
    EXPECT_EQ(task->isEnabledValue.numberOr(-1), 0.0f);
    EXPECT_EQ(task->isCompletedValue.numberOr(-1), 0.0f);
    EXPECT_EQ(task->ownValue.getTask(), task);
    EXPECT_EQ(task->element, nullptr);

    HoScriptSignal* signal = script.getSignal("opened");
    EXPECT_EQ(script.getSignal("opened"), signal);
    // A new signal starts out active, which is separate from having fired: it has neither fired
    // nor a time-out running.
    EXPECT_EQ(signal->activeValue.numberOr(-1), 1.0f);
    EXPECT_FALSE(signal->hasFired());
    EXPECT_EQ(signal->timeout, 0);

    // Names are compared interned: the lists hold one entry per name.
    EXPECT_EQ(script.tasks.count, 1);
    EXPECT_EQ(script.signals.count, 1);
    // Three entries: on_escape and on_dummy_click, which the context looked up itself, and "open".
    // The repeated look-ups added none.
    EXPECT_EQ(script.functions.count, 3);
}

TEST(HoScriptContext, ObjectsByNameAndWithGeneratedNames)
{
    ScriptWorld world;
    FakeScene& forest = world.addScene("forest");
    HoScriptContext& script = *forest.script;

    HoScriptObject* inventory = script.getObject("inventory");
    ASSERT_NE(inventory, nullptr);
    EXPECT_EQ(script.getObject("inventory"), inventory);
    EXPECT_EQ(inventory->ownValue.getObject(), inventory);
    EXPECT_TRUE(inventory->assignable.isNone());

    const char* alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    HoScriptObject* first = script.createObject();
    // An empty name asks for a generated one, just as createObject() does, so this yields a second
    // object and not one named "".
    HoScriptObject* second = script.getObject("");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    for (HoScriptObject* object : {first, second}) {
        // The length is asserted first because the checks below read from the third character on.
        // Ten is "o_" plus eight drawn characters, and strspn returning 8 means that all eight
        // come from the alphabet.
        ASSERT_EQ(std::strlen(object->name), 10u);
        EXPECT_EQ(std::strncmp(object->name, "o_", 2), 0);
        EXPECT_EQ(std::strspn(object->name + 2, alphabet), 8u) << object->name;
    }

    // Names are drawn with our own C run-time generator, so a seed repeats
    // them, and the object of an existing name is returned.
    KRandom::crtSeed(2024);
    HoScriptObject* seeded = script.createObject();
    KRandom::crtSeed(2024);
    EXPECT_EQ(script.createObject(), seeded);
    // The four are inventory, first, second and seeded; the second draw with the same seed found
    // seeded again and added nothing.
    EXPECT_EQ(script.objects.count, 4);

    // Without a name table no name can be made: an error, no object.
    MessageCatcher catcher;
    {
        // The braces limit the time without a name table to this one look-up.
        HoNameTableScope noTable(nullptr);
        EXPECT_EQ(script.getObject("chest"), nullptr);
    }
    ASSERT_EQ(catcher.messages.size(), 1u);
    EXPECT_EQ(catcher.messages[0], "Error: Cannot create name for script object");
}

TEST(HoScriptContext, ErrorTextsGoToTheMessageHook)
{
    ScriptWorld world;
    FakeScene& forest = world.addScene("forest");
    HoScriptContext& script = *forest.script;

    struct Case {
        const char* label;
        int line;
        const char* expected;
    };
    // The line number picks the form: above 0 the text names the script and the line, with
    // <console> standing in for a null label. At 0 or below both are left out, even when a label
    // such as "forest" is given.
    const Case cases[] = {
        {"forest", 12, "Error in script forest, line 12: Unknown command"},
        {nullptr, 3, "Error in script <console>, line 3: Unknown command"},
        {"forest", 0, "Error: Unknown command"},
        {nullptr, -4, "Error: Unknown command"},
    };
    MessageCatcher catcher;
    for (const Case& c : cases) {
        catcher.messages.clear();
        script.reportError("Unknown command", c.label, c.line);
        ASSERT_EQ(catcher.messages.size(), 1u);
        EXPECT_EQ(catcher.messages[0], c.expected);
    }
    script.reportError("Invalid function declaration");
    EXPECT_EQ(catcher.messages.back(), "Error: Invalid function declaration");
    EXPECT_TRUE(world.content.scriptErrorFlag());

    // Texts are cut at 1023 bytes, never inside a UTF-8 character.
    std::string longMessage = std::string(1015, 'x') + "\xC3\xA9\xC3\xA9";
    // "Error: " takes 7 bytes and the x's 1015, together 1022. The next character needs bytes 1023
    // and 1024, so a cut at 1023 would split it and the whole character is dropped.
    EXPECT_EQ(HoScriptContext::formatError(longMessage.c_str(), nullptr, 0).size(), 1022u);
    // Here each character is a single byte, so the text fills the limit exactly.
    EXPECT_EQ(HoScriptContext::formatError(std::string(3000, 'y').c_str(), "forest", 9).size(), 1023u);

    // A negative message level, or no hook, delivers nothing; the content's
    // flag is set all the same.
    catcher.messages.clear();
    // The earlier errors have set the flag already, so it is cleared here; otherwise the last
    // check would pass without the new error doing anything.
    world.content.setScriptErrorFlag(false);
    HoMessages::setLevel(-1);
    script.reportError("Too many parameters", "forest", 2);
    // The level is set through a static call and is not part of this world, so it has to be put
    // back or later tests would receive no messages.
    HoMessages::setLevel(0);
    EXPECT_TRUE(catcher.messages.empty());
    EXPECT_TRUE(world.content.scriptErrorFlag());
}

TEST(HoScriptContext, SoundsAcquiredAndGivenBack)
{
    ScriptWorld world;
    FakeScene& forest = world.addScene("forest");
    HoScriptContext& script = *forest.script;
    FakeSound door, bell;

    // Loaded with the scene: every acquisition counts and is recorded.
    script.acquireSound(door.sound());
    script.acquireSound(door.sound());
    EXPECT_EQ(door.references, 2);
    EXPECT_FALSE(door.loadedAtRuntime);
    script.releaseSound(door.sound());
    EXPECT_EQ(door.references, 1);
    script.releaseSound(bell.sound());
    EXPECT_EQ(bell.references, 0) << "a sound the script never acquired is left alone";

    // Loaded at run time ("#runtime_loading" is 1): a sound still loaded
    // that way is acquired once only.
    script.getVariable("#runtime_loading")->value->setNumber(1.0f);
    script.acquireSound(bell.sound());
    script.acquireSound(bell.sound());
    EXPECT_EQ(bell.references, 1);
    EXPECT_TRUE(bell.loadedAtRuntime);
    // One record is left for the door, two acquisitions less one release, and one for the bell,
    // whose second acquisition was not recorded.
    EXPECT_EQ(script.sounds.count, 2);

    // Gives back whatever is still recorded, one reference each here, and also clears the bell's
    // run-time mark, so the bell could be acquired that way again.
    script.releaseSounds();
    EXPECT_EQ(door.references, 0);
    EXPECT_EQ(bell.references, 0);
    EXPECT_FALSE(bell.loadedAtRuntime);
    EXPECT_EQ(script.sounds.count, 0);
}

TEST(HoScriptContext, BusyWhileBlockingWorkIsPendingAndClosuresGoWithTheContext)
{
    ScriptWorld world;
    FakeScene& forest = world.addScene("forest");
    FakeScene& cellar = world.addScene("cellar");
    HoScriptContext& script = *forest.script;
    EXPECT_FALSE(script.isBusy());

    auto* effect = new HoScriptClosure;
    effect->nonBlocking = true;
    // The list takes over the closure made with new: nothing here deletes it, and it goes when the
    // context does.
    script.timedClosures.add(effect);
    EXPECT_FALSE(script.isBusy()) << "non-blocking closures do not hold saves back";

    HoScriptTask* chest = script.getTask("chest");
    auto* timed = new HoScriptClosure;
    timed->task = chest;
    // A closure with a task stands in two lists, the task's pending ones and the script's timed
    // ones. Both hold the same pointer, so ending the closure has to clear both.
    chest->pendingClosures.add(timed);
    script.timedClosures.add(timed);
    EXPECT_TRUE(script.isBusy());

    // A closure waiting in the cellar for a task of this scene.
    HoScriptTask* lamp = cellar.script->getTask("lamp");
    auto* waiting = new HoScriptClosure;
    waiting->task = lamp;
    lamp->pendingClosures.add(waiting);
    // The closure is listed in the forest's script while its task belongs to the cellar's, so
    // destroying the forest's context has to reach into a task that lives on.
    script.waitClosures.add(waiting);

    forest.script.reset();
    // Each scene is told about the closures of its own tasks: timed goes to the forest and waiting
    // to the cellar. The effect closure was given no task and is reported to neither.
    ASSERT_EQ(forest.forgottenClosures.size(), 1u);
    EXPECT_EQ(forest.forgottenClosures[0], timed);
    ASSERT_EQ(cellar.forgottenClosures.size(), 1u);
    EXPECT_EQ(cellar.forgottenClosures[0], waiting);
    EXPECT_EQ(lamp->pendingClosures.count, 0) << "a live task keeps no pointer to a deleted closure";
}

namespace {

// Serves both ways: content and taskValue are set by the test before the call, and recordNative
// fills in the other fields from them.
struct NativeCall {
    void* userOrContext = nullptr;
    HoScriptCommand* command = nullptr;
    HoScriptTask* currentTask = nullptr;
    EValue currentTaskValue;  // "#@" while the native ran
    HoContent* content = nullptr;
    const EValue* taskValue = nullptr;
};
// A native is a plain function pointer without state of its own, so what it sees has to be left in
// a global.
NativeCall gLastNative;

void recordNative(void* userOrContext, HoScriptCommand* command)
{
    gLastNative.userOrContext = userOrContext;
    gLastNative.command = command;
    gLastNative.currentTask = gLastNative.content->currentTask();
    // Copies the value, not the pointer, because "#@" is set back to the outer task as soon as the
    // call returns.
    gLastNative.currentTaskValue = *gLastNative.taskValue;
}

} // namespace

TEST(HoScriptContext, NativeFunctionsRunWithTheirOwningTaskCurrent)
{
    ScriptWorld world;
    FakeScene& game = world.addScene("game", true);
    FakeScene& forest = world.addScene("forest");
    HoScriptContext& script = *forest.script;
    // Clears what an earlier run may have left. The two pointers set next are required, since
    // recordNative dereferences both without a check.
    gLastNative = {};
    gLastNative.content = &world.content;
    gLastNative.taskValue = game.script->getVariable("#@")->value;

    HoScriptTask* outer = script.getTask("outer");
    HoScriptTask* owner = script.getTask("owner");
    // A different task is made current first, so that the checks can tell the owner's turn during
    // the call from the return to the outer task afterwards.
    world.content.setCurrentTask(outer);

    // Looked up but neither declared nor native: nothing runs, nothing changes.
    script.getFunction("nothing")->call(true, nullptr);
    EXPECT_EQ(world.content.currentTask(), outer);

    HoScriptFunction* native = script.getFunction("show_left_arrow");
    native->native = &recordNative;
    native->owningTask = owner;
    HoScriptCommand caller;
    native->call(false, &caller);
    EXPECT_EQ(gLastNative.userOrContext, &script) << "without a user pointer the native gets the script";
    EXPECT_EQ(gLastNative.command, &caller);
    EXPECT_EQ(gLastNative.currentTask, owner);
    EXPECT_EQ(gLastNative.currentTaskValue.getTask(), owner) << "\"#@\" follows the current task";
    EXPECT_EQ(world.content.currentTask(), outer);
    EXPECT_EQ(game.script->getVariable("#@")->value->getTask(), outer);

    int user = 0;
    native->nativeUser = &user;
    native->call(true, nullptr);
    EXPECT_EQ(gLastNative.userOrContext, &user);
}
