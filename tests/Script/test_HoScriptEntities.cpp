// Tests of values reaching script entities: variables followed, built-in
// and listed properties, scene objects of another script, text forms, saved
// references found again, and the reset of script objects.
#include "ScriptWorld.h"

#include "Saves/HoSaveStream.h"
#include "Script/EValueText.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

EValue number(float x) { return EValue::makeNumber(x); }

// Compiled references as the compiler leaves them in parameter slots.
struct Compiled {
    std::deque<EValueProperty> properties;
    std::deque<EValueSceneObject> sceneObjects;
    std::deque<EValueIndexing> indexings;

    EValue property(const EValue& object, const char* name)
    {
        properties.push_back({object, internName(name)});
        return EValue::makePointer(vtProperty, &properties.back());
    }
    EValue sceneObject(HoScene* scene, const char* name, EValueType target)
    {
        EValue sceneValue;
        sceneValue.setScene(scene);
        sceneObjects.push_back({sceneValue, EValue::makeText(internName(name)), target});
        return EValue::makePointer(vtSceneObject, &sceneObjects.back());
    }
    EValue index(const EValue& base, float slot)
    {
        indexings.push_back({base, number(slot), nullptr});
        return EValue::makePointer(vtIndexing, &indexings.back());
    }
};

} // namespace

TEST(HoScriptEntities, ValuesResolveThroughScriptEntities)
{
    ScriptWorld world;
    FakeScene& game = world.addScene("game", true);
    FakeScene& forest = world.addScene("forest");
    FakeScene& cellar = world.addScene("cellar");
    HoScriptContext& script = *forest.script;
    Compiled compiled;

    // A variable reference is followed to the variable's value.
    HoScriptVariable* coins = script.getVariable("$coins");
    coins->value->setNumber(3.0f);
    EValue coinsRef = EValue::makePointer(vtVariable, coins);
    EXPECT_EQ(script.resolveValue(&coinsRef, false), coins->value);
    EXPECT_EQ(script.resolveValue(&coinsRef, true), coins->value);

    // Built-in properties come first and are never added to the list; other
    // names live in the property list and are made by writing.
    HoScriptTask* task = script.getTask("open_door");
    EValue enabled = compiled.property(task->ownValue, "is_enabled");
    EXPECT_EQ(script.resolveValue(&enabled, true), &task->isEnabledValue);
    EValue taskScene = compiled.property(task->ownValue, "scene");
    EXPECT_EQ(script.resolveValue(&taskScene, false)->getScene(), forest.scene());
    EValue counter = compiled.property(task->ownValue, "counter");
    EXPECT_EQ(script.resolveValue(&counter, false), nullptr);
    EValue* written = script.resolveValue(&counter, true);
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(script.resolveValue(&counter, false), written);
    EXPECT_EQ(task->properties.count(), 1);

    HoScriptFunction* function = script.getFunction("open");
    EValue defined = compiled.property(function->ownValue, "is_defined");
    EXPECT_TRUE(script.resolveValue(&defined, false)->isNone());
    HoScriptSignal* signal = script.getSignal("opened");
    EValue active = compiled.property(signal->ownValue, "active");
    EXPECT_EQ(script.resolveValue(&active, false)->numberOr(0), 1.0f);

    HoScriptObject* chest = script.getObject("chest");
    EValue gold = compiled.property(chest->ownValue, "gold");
    EXPECT_EQ(script.resolveValue(&gold, false), nullptr);
    script.resolveValue(&gold, true)->setNumber(12.0f);
    EXPECT_EQ(chest->findProperty("gold", false)->number, 12.0f);

    // cellar::@lamp, cellar::&light, cellar::!lit and cellar::$door are found
    // (or made) in the cellar's script.
    EValue lamp = compiled.sceneObject(cellar.scene(), "lamp", vtTask);
    EValue light = compiled.sceneObject(cellar.scene(), "light", vtFunction);
    EValue lit = compiled.sceneObject(cellar.scene(), "lit", vtSignal);
    EValue door = compiled.sceneObject(cellar.scene(), "$door", vtVariable);
    EXPECT_EQ(script.resolveValue(&lamp, false)->getTask(), cellar.script->getTask("lamp"));
    EXPECT_EQ(script.resolveValue(&light, false)->getFunction(), cellar.script->getFunction("light"));
    EXPECT_EQ(script.resolveValue(&lit, false)->getSignal(), cellar.script->getSignal("lit"));
    EValue* doorValue = script.resolveValue(&door, true);
    ASSERT_NE(cellar.script->findVariable("$door"), nullptr);
    EXPECT_EQ(doorValue, cellar.script->findVariable("$door")->value);
    EXPECT_EQ(script.findVariable("$door"), nullptr);

    // Writing ##list[2] from this script fills an array of the global script.
    EValue globalList = EValue::makePointer(vtVariable, game.script->getVariable("##list"));
    EValue slot = compiled.index(globalList, 2);
    int forestValues = forest.valuesTaken;
    ASSERT_NE(script.resolveValue(&slot, true), nullptr);
    EXPECT_EQ(game.script->arrayPool.blocks.count, 1);
    EXPECT_EQ(script.arrayPool.blocks.count, 0);
    EXPECT_EQ(forest.valuesTaken, forestValues);
}

// A scene::object path keeps what it found, but a new script of the scene
// and a name that aliases an array slot are looked up afresh.
TEST(HoScriptEntities, SceneObjectPathsFollowTheScenesCurrentScript)
{
    ScriptWorld world;
    FakeScene& town = world.addScene("town");
    FakeScene& forest = world.addScene("forest");
    Compiled compiled;
    EValue count = compiled.sceneObject(forest.scene(), "#count", vtVariable);
    EValue slot = compiled.sceneObject(forest.scene(), "#list_02", vtVariable);
    EValue open = compiled.sceneObject(forest.scene(), "open", vtFunction);

    for (int round = 0; round < 2; ++round) {
        HoScriptContext& script = *forest.script;
        for (int pass = 0; pass < 2; ++pass) {
            EXPECT_EQ(town.script->resolveValue(&count, true), script.getVariable("#count")->value);
            EXPECT_EQ(town.script->resolveValue(&open, false), &script.getFunction("open")->ownValue);
            // Each look-up of an alias binds the slot again, even after the
            // array was replaced.
            world.value(forest, "#list").setNone();
            EValue* aliased = town.script->resolveValue(&slot, true);
            EValueArray* list = world.value(forest, "#list").getArray();
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->at(2), aliased);
        }
        world.renewScript(forest);
    }
}

TEST(HoScriptEntities, TextFormsNameTheScriptEntities)
{
    ScriptWorld world;
    FakeScene& forest = world.addScene("forest");
    HoScriptContext& script = *forest.script;

    HoScriptVariable* price = script.getVariable("$price");
    price->value->setNumber(2.5f);
    HoScriptObject* chest = script.getObject("chest");

    struct Case {
        EValue value;
        const char* text;
    };
    const Case cases[] = {
        {script.getTask("open_door")->ownValue, "@forest:open_door"},
        {script.getFunction("open")->ownValue, "&forest:open"},
        {script.getSignal("opened")->ownValue, "!forest:opened"},
        {EValue::makePointer(vtVariable, price), "2.50"},
        {chest->ownValue, "Object: chest"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(valueText(c.value), c.text);
    chest->assignable.setNumber(3.0f);
    EXPECT_EQ(valueText(chest->ownValue), "Object: chest Value: 3");
}

TEST(HoScriptEntities, SavedReferencesFindTheirEntitiesAgain)
{
    ScriptWorld world;
    FakeScene& forest = world.addScene("forest");
    HoScriptContext& script = *forest.script;

    EValue saved[] = {script.getTask("open_door")->ownValue, script.getFunction("open")->ownValue,
                      script.getSignal("opened")->ownValue};
    HoSaveStream writer(&world.content);
    writer.beginWrite();
    for (EValue& value : saved)
        ASSERT_TRUE(writer.serializeValue(value));
    EValue later = script.getTask("later")->ownValue;
    ASSERT_TRUE(writer.serializeValue(later));

    // The reader finds the same entities by scene and name; a task that is no
    // longer there is made again in the scene's script.
    script.tasks.remove(script.getTask("later"));
    HoSaveStream reader(&world.content);
    ASSERT_TRUE(reader.beginRead(writer.bytes()));
    for (const EValue& value : saved) {
        EValue loaded;
        ASSERT_TRUE(reader.serializeValue(loaded));
        EXPECT_TRUE(loaded.identical(value)) << valueText(value);
    }
    EValue loaded;
    ASSERT_TRUE(reader.serializeValue(loaded));
    ASSERT_NE(loaded.getTask(), nullptr);
    EXPECT_EQ(loaded.getTask(), script.tasks.find(lookupName("later")));
}

TEST(HoScriptEntities, ResetEmptiesObjectsAndTheObjectsTheyHold)
{
    ScriptWorld world;
    FakeScene& forest = world.addScene("forest");
    HoScriptContext& script = *forest.script;

    // *bag holds *coin directly and *gem in an array slot; *gem holds *bag.
    HoScriptObject* bag = script.getObject("bag");
    HoScriptObject* coin = script.getObject("coin");
    HoScriptObject* gem = script.getObject("gem");
    *bag->findProperty("coin", true) = coin->ownValue;
    EValueArray items;
    EValue slots[2] = {gem->ownValue, number(4.0f)};
    items.add(&slots[0]);
    items.add(nullptr);
    items.add(&slots[1]);
    bag->findProperty("items", true)->setArray(&items);
    bag->arrayPropertyNames.add(lookupName("items"));
    coin->findProperty("value", true)->setNumber(1.0f);
    *gem->findProperty("owner", true) = bag->ownValue;
    gem->findProperty("self", true)->setObject(gem);

    bag->reset();
    for (HoScriptObject* object : {bag, coin, gem})
        EXPECT_EQ(object->properties.count(), 0) << object->name;
    EXPECT_EQ(bag->arrayPropertyNames.count, 0);
    EXPECT_TRUE(slots[0].isNone());
    EXPECT_TRUE(slots[1].isNone());

    // An emptied object takes new properties again.
    bag->findProperty("coin", true)->setNumber(2.0f);
    EXPECT_EQ(bag->findProperty("coin", false)->number, 2.0f);
}
