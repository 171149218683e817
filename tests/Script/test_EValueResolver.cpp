#include "Script/EValueResolver.h"

#include "Script/EValueText.h"
#include "Script/FakeValueEntities.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Compiled references as the compiler would leave them in parameter slots.
struct Compiled {
    std::deque<EValueIndexing> indexings;
    std::deque<EValueProperty> properties;
    std::deque<EValueSceneObject> sceneObjects;
    std::deque<EValue> values;

    EValue index(const EValue& base, const EValue& first)
    {
        indexings.push_back({base, first, nullptr});
        return EValue::makePointer(vtIndexing, &indexings.back());
    }
    EValue index(const EValue& base, const EValue& first, const EValue& second)
    {
        values.push_back(second);
        indexings.push_back({base, first, &values.back()});
        return EValue::makePointer(vtIndexing, &indexings.back());
    }
    EValue property(const EValue& object, const char* name)
    {
        properties.push_back({object, internName(name)});
        return EValue::makePointer(vtProperty, &properties.back());
    }
    EValue sceneObject(const EValue& scene, const EValue& name, EValueType target)
    {
        sceneObjects.push_back({scene, name, target});
        return EValue::makePointer(vtSceneObject, &sceneObjects.back());
    }
};

EValue number(float x) { return EValue::makeNumber(x); }
EValue variableValue(HoScriptVariable* v) { return EValue::makePointer(vtVariable, v); }

// $x holding an array of three numbered slots.
struct ThreeSlots {
    FakeValueEntities& world;
    EValueArray array;
    EValue slots[3];
    HoScriptVariable* x;

    explicit ThreeSlots(FakeValueEntities& w) : world(w)
    {
        for (int i = 0; i < 3; ++i) {
            slots[i].setNumber(10.0f + i);
            array.add(&slots[i]);
        }
        x = world.variable("$x", EValue::makePointer(vtArray, &array));
    }
};

} // namespace

TEST(EValueResolver, ArraySlotsForReadingAndWriting)
{
    FakeValueEntities world;
    FakeResolver resolver;
    Compiled compiled;
    ThreeSlots x(world);
    EValue base = variableValue(x.x);

    // x[5] reads nothing and adds no slot; writing it grows the array to six
    // with slots 3 and 4 left empty.
    EValue fifth = compiled.index(base, number(5));
    EXPECT_EQ(resolver.resolveValue(&fifth, false), nullptr);
    EXPECT_EQ(x.array.count, 3);
    EValue* written = resolver.resolveValue(&fifth, true);
    ASSERT_NE(written, nullptr);
    EXPECT_TRUE(written->isNone());
    ASSERT_EQ(x.array.count, 6);
    EXPECT_EQ(x.array.items[3], nullptr);
    EXPECT_EQ(x.array.items[4], nullptr);
    EXPECT_EQ(x.array.items[5], written);
    EXPECT_EQ(resolver.resolveValue(&fifth, true), written);  // found again, not made again

    // How an index is read.
    HoScriptVariable* i = world.variable("$i", number(1));
    struct Case {
        EValue index;
        EValue* slot;  // null: nothing, for reading and writing
    };
    const Case cases[] = {
        {number(1), &x.slots[1]},
        {number(1.5f), &x.slots[2]},  // half away from zero
        {number(4.5f), written},
        {number(1.4f), &x.slots[1]},
        {number(-1), nullptr},
        {number(-2.5f), nullptr},     // rounds to -3
        {EValue::makeText("2"), &x.slots[0]},  // not a number: 0
        {EValue{}, &x.slots[0]},
        {variableValue(i), &x.slots[1]},
        {number(std::nanf("")), nullptr},
    };
    for (const Case& c : cases) {
        EValue slot = compiled.index(base, c.index);
        EXPECT_EQ(resolver.resolveValue(&slot, false), c.slot) << valueText(c.index);
        if (c.slot == nullptr) {
            EXPECT_EQ(resolver.resolveValue(&slot, true), nullptr) << valueText(c.index);
        }
    }
    EXPECT_EQ(x.array.count, 6);

    // x[i,j] is slot 10 i + j of the same array.
    EValue twoIndexes = compiled.index(base, number(1), number(12));
    EValue sameSlot = compiled.index(base, number(2), number(2));
    EValue* viaTwo = resolver.resolveValue(&twoIndexes, true);
    ASSERT_NE(viaTwo, nullptr);
    EXPECT_EQ(resolver.resolveValue(&sameSlot, false), viaTwo);
    EXPECT_EQ(x.array.items[22], viaTwo);
    EXPECT_TRUE(resolver.errors.empty());
}

TEST(EValueResolver, WritingASlotMakesAnArrayInTheRightPools)
{
    FakeValueEntities world;
    FakeResolver resolver;
    Compiled compiled;

    // A number becomes a one-slot array when slot 0 is written.
    HoScriptVariable* holdsNumber = world.variable("$n", number(7));
    EValue n0 = compiled.index(variableValue(holdsNumber), number(0));
    EValue* slot = resolver.resolveValue(&n0, true);
    ASSERT_NE(slot, nullptr);
    EValueArray* made = FakeValueEntities::valueOf(holdsNumber)->getArray();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->count, 1);
    EXPECT_EQ(made->items[0], slot);

    // "##" and "#&" variables (longer than two characters) take their new
    // array and slot from the global scene's pools; everything else from the
    // resolving scene's.
    struct Case {
        const char* name;
        bool global;
    };
    const Case cases[] = {{"##list", true}, {"#&coins", true}, {"$list", false}, {"#list", false}, {"##", false}};
    for (const Case& c : cases) {
        resolver.globalAllocations = resolver.localAllocations = 0;
        EValue write = compiled.index(variableValue(world.variable(c.name)), number(3));
        ASSERT_NE(resolver.resolveValue(&write, true), nullptr) << c.name;
        EXPECT_EQ(resolver.globalAllocations, c.global ? 2 : 0) << c.name;
        EXPECT_EQ(resolver.localAllocations, c.global ? 0 : 2) << c.name;
    }
}

TEST(EValueResolver, RunawayIndexIsRefused)
{
    FakeValueEntities world;
    FakeResolver resolver;
    Compiled compiled;
    ThreeSlots x(world);
    EValue base = variableValue(x.x);

    EValue huge = compiled.index(base, number(1e9f));
    EXPECT_EQ(resolver.resolveValue(&huge, false), nullptr);
    EXPECT_TRUE(resolver.errors.empty());
    EXPECT_EQ(resolver.resolveValue(&huge, true), nullptr);
    ASSERT_EQ(resolver.errors.size(), 1u);
    EXPECT_NE(resolver.errors[0].find("too large"), std::string::npos);
    EXPECT_EQ(x.array.count, 3);

    // Index parts too big for an int saturate instead of overflowing.
    EValue overflowing = compiled.index(base, number(3e38f), number(3e38f));
    EXPECT_EQ(resolver.resolveValue(&overflowing, true), nullptr);
    EValue last = compiled.index(base, number(EValueResolver::kMaxArrayIndex));
    EXPECT_NE(resolver.resolveValue(&last, true), nullptr);
}

TEST(EValueResolver, Properties)
{
    FakeValueEntities world;
    FakeResolver resolver;
    Compiled compiled;
    EValue forest = world.scene("forest");
    EValue door = world.entity(vtElement, "door", forest);
    HoScriptVariable* doorVariable = world.variable("$door", door);
    FakeEntity* doorEntity = FakeValueEntities::fake(door);

    // The element reached through its variable: built-in first, then its list.
    EValue x = compiled.property(variableValue(doorVariable), "x");
    EXPECT_EQ(resolver.resolveValue(&x, false), &doorEntity->x);
    EXPECT_EQ(resolver.resolveValue(&x, true), &doorEntity->x);
    EXPECT_EQ(doorEntity->properties.count(), 0);  // a built-in name is never added

    EValue open = compiled.property(variableValue(doorVariable), "open");
    EXPECT_EQ(resolver.resolveValue(&open, false), nullptr);
    EValue* created = resolver.resolveValue(&open, true);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(doorEntity->properties.count(), 1);
    EXPECT_EQ(resolver.resolveValue(&open, false), created);

    // Properties of values that have none.
    const EValue owners[] = {EValue{}, number(3), EValue::makeText("door"), EValue::makePointer(vtElement, nullptr)};
    for (const EValue& owner : owners) {
        EValue p = compiled.property(owner, "open");
        EXPECT_EQ(resolver.resolveValue(&p, false), nullptr) << valueText(owner);
        EXPECT_EQ(resolver.resolveValue(&p, true), nullptr) << valueText(owner);
    }

    // A slot of a property array is created only when the object was written
    // directly (*chest.list[2]), not when reached through a variable.
    EValue chest = world.entity(vtObject, "chest");
    EValue direct = compiled.index(compiled.property(chest, "list"), number(2));
    EXPECT_EQ(resolver.resolveValue(&direct, false), nullptr);
    EValue* slot = resolver.resolveValue(&direct, true);
    ASSERT_NE(slot, nullptr);
    EValueArray* list = FakeValueEntities::fake(chest)->properties.findValue(internName("list"), false)->getArray();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count, 3);
    EXPECT_EQ(list->items[2], slot);

    EValue box = world.entity(vtObject, "box");
    EValue throughVariable =
        compiled.index(compiled.property(variableValue(world.variable("$box", box)), "list"), number(2));
    EXPECT_EQ(resolver.resolveValue(&throughVariable, true), nullptr);
    EXPECT_EQ(FakeValueEntities::fake(box)->properties.count(), 0);
}

TEST(EValueResolver, SceneObjectsObjectsAndLiterals)
{
    FakeValueEntities world;
    FakeResolver resolver;
    Compiled compiled;
    EValue forest = world.scene("forest");
    EValue door = world.entity(vtElement, "door", forest);
    HoScriptVariable* name = world.variable("%name", EValue::makeText("door"));

    // forest::door, forest::$%name, a missing element, a created function.
    EValue direct = compiled.sceneObject(forest, EValue::makeText("door"), vtElement);
    EValue viaLocal = compiled.sceneObject(forest, variableValue(name), vtElement);
    EValue missing = compiled.sceneObject(forest, EValue::makeText("window"), vtElement);
    EValue function = compiled.sceneObject(forest, EValue::makeText("open"), vtFunction);
    EXPECT_EQ(resolver.resolveValue(&direct, false), &FakeValueEntities::fake(door)->own);
    EXPECT_EQ(resolver.resolveValue(&viaLocal, true), &FakeValueEntities::fake(door)->own);
    EXPECT_EQ(resolver.resolveValue(&missing, false), nullptr);
    EValue* made = resolver.resolveValue(&function, false);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->type, vtFunction);
    EXPECT_EQ(resolver.resolveValue(&function, false), made);

    // The scene must be a scene and the name a text.
    EValue notAScene = compiled.sceneObject(EValue::makeText("forest"), EValue::makeText("door"), vtElement);
    EValue notAName = compiled.sceneObject(forest, number(1), vtElement);
    EValue badTarget = compiled.sceneObject(forest, EValue::makeText("door"), vtNumber);
    EXPECT_EQ(resolver.resolveValue(&notAScene, false), nullptr);
    EXPECT_EQ(resolver.resolveValue(&notAName, false), nullptr);
    EXPECT_EQ(resolver.resolveValue(&badTarget, false), nullptr);

    // A script object reads as itself and is written through its assignable
    // value, which first becomes the object.
    EValue chest = world.entity(vtObject, "chest");
    FakeEntity* chestEntity = FakeValueEntities::fake(chest);
    EXPECT_EQ(resolver.resolveValue(&chest, false), &chestEntity->own);
    EValue* assignable = resolver.resolveValue(&chest, true);
    EXPECT_EQ(assignable, &chestEntity->assignable);
    EXPECT_TRUE(assignable->identical(chest));
    assignable->setNumber(5);
    EXPECT_EQ(resolver.resolveValue(&chest, true)->number, 5);

    // Variables resolve to their value both ways; literals read as
    // themselves and cannot be written.
    HoScriptVariable* v = world.variable("$v", number(1));
    EValue variable = variableValue(v);
    EXPECT_EQ(resolver.resolveValue(&variable, false), FakeValueEntities::valueOf(v));
    EXPECT_EQ(resolver.resolveValue(&variable, true), FakeValueEntities::valueOf(v));
    EValue literals[] = {number(2), EValue::makeText("t"), EValue{}, door, forest};
    for (EValue& literal : literals) {
        EXPECT_EQ(resolver.resolveValue(&literal, false), &literal);
        EXPECT_EQ(resolver.resolveValue(&literal, true), nullptr);
    }

    // References with no record behind them resolve to nothing.
    EValue empty[] = {EValue::makePointer(vtVariable, nullptr), EValue::makePointer(vtIndexing, nullptr),
                      EValue::makePointer(vtProperty, nullptr), EValue::makePointer(vtSceneObject, nullptr),
                      EValue::makePointer(vtObject, nullptr)};
    for (EValue& reference : empty)
        EXPECT_EQ(resolver.resolveValue(&reference, false), nullptr) << valueTypeName(reference.type);
    EXPECT_EQ(resolver.resolveValue(nullptr, false), nullptr);
}
