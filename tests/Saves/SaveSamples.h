// Values of every saved type, over the fake entities, for round trips through
// both save back ends.
#pragma once

#include "Saves/HoSaveStream.h"
#include "Script/EValueText.h"
#include "Script/FakeValueEntities.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

struct SaveSamples {
    FakeValueEntities world;
    EValueArray inner;
    EValueArray outer;
    EValue innerText = EValue::makeText("nested");
    EValue outerNumber = EValue::makeNumber(1.5f);
    std::vector<EValue> values;
    int block = 0;

    SaveSamples()
    {
        EValue forest = world.scene("forest", "main/forest");
        inner.add(&innerText);
        outer.add(&outerNumber);
        outer.add(nullptr);  // a slot never written
        outer.add(nullptr);
        outer.items[2] = world.values.alloc(1);
        outer.items[2]->setArray(&inner);

        values = {
            EValue{},
            EValue::makeNumber(2.5f),
            EValue::makeNumber(-0.1f),
            EValue::makeNumber(1234567.0f),
            EValue::makeText(internName("hello world")),
            EValue::makeText(internName("")),
            EValue::makePointer(vtText, nullptr),
            world.entity(vtElement, "door", forest),
            world.entity(vtGroup, "doors", forest),
            forest,
            world.entity(vtInventoryItem, "key"),
            world.entity(vtSound, "data/sounds/click"),
            world.entity(vtFunction, "open", forest),
            world.entity(vtTask, "find_key", forest),
            world.entity(vtSignal, "opened", forest),
            EValue::makePointer(vtArray, &outer),
            EValue::makeTime((uint64_t{1} << 40) + 5),
            EValue::makeTime(~uint64_t{0}),
            // Compiled forms are no saved type: they are written as none.
            EValue::makePointer(vtBlock, &block),
            world.entity(vtObject, "o_chest"),
        };
    }
};

// Whether loaded is what saved was, read back: the same number bits, text,
// referenced object, or array contents; types no save holds come back none.
inline void expectSameValue(const EValue& saved, const EValue& loaded, const std::string& where)
{
    ASSERT_EQ(loaded.type, HoSaveStream::isSavedType(saved.type) ? saved.type : int32_t{vtNone}) << where;
    switch (saved.type) {
    case vtNone:
        break;
    case vtNumber:
    case vtTime:
        EXPECT_EQ(loaded.bits, saved.bits) << where;
        break;
    case vtText:
        if (saved.text == nullptr)
            EXPECT_EQ(loaded.text, nullptr) << where;
        else
            EXPECT_STREQ(loaded.text, saved.text) << where;
        break;
    case vtArray: {
        EValueArray* a = saved.getArray();
        EValueArray* b = loaded.getArray();
        ASSERT_NE(b, nullptr) << where;
        ASSERT_EQ(b->count, a->count) << where;
        for (int i = 0; i < a->count; ++i) {
            std::string slot = where + "[" + std::to_string(i) + "]";
            if (a->items[i] == nullptr)
                EXPECT_EQ(b->items[i], nullptr) << slot;
            else if (b->items[i] == nullptr)
                ADD_FAILURE() << slot << " lost";
            else
                expectSameValue(*a->items[i], *b->items[i], slot);
        }
        break;
    }
    case vtElement:
    case vtGroup:
    case vtScene:
    case vtInventoryItem:
    case vtSound:
    case vtFunction:
    case vtTask:
    case vtSignal:
        EXPECT_EQ(loaded.pointer, saved.pointer) << where;
        break;
    default:
        EXPECT_EQ(loaded.pointer, nullptr) << where;
        break;
    }
}

// Arrays a script made hold themselves: a = [a, a, 4, b] and b = [a, 5].
// Saved, each slot that leads back into an array already entered reads back
// as an empty array: expected = [[], [], 4, [[], 5]].
struct SelfHoldingArrays {
    EValueArray a;
    EValueArray b;
    EValue aValue = EValue::makePointer(vtArray, &a);
    EValue bValue = EValue::makePointer(vtArray, &b);
    EValue four = EValue::makeNumber(4);
    EValue five = EValue::makeNumber(5);

    EValueArray empty;
    EValueArray expectedB;
    EValueArray expectedA;
    EValue emptyValue = EValue::makePointer(vtArray, &empty);
    EValue expectedBValue = EValue::makePointer(vtArray, &expectedB);
    EValue expected = EValue::makePointer(vtArray, &expectedA);

    SelfHoldingArrays()
    {
        for (EValue* slot : {&aValue, &aValue, &four, &bValue})
            a.add(slot);
        for (EValue* slot : {&aValue, &five})
            b.add(slot);
        for (EValue* slot : {&emptyValue, &emptyValue, &four, &expectedBValue})
            expectedA.add(slot);
        for (EValue* slot : {&emptyValue, &five})
            expectedB.add(slot);
    }
};

// A chain of arrays depth deep (each the only slot of the one above), ending
// in the number 2.
struct ArrayChain {
    std::vector<EValueArray> arrays;
    std::vector<EValue> values;
    EValue end = EValue::makeNumber(2);

    explicit ArrayChain(int depth) : arrays(depth), values(depth)
    {
        for (int i = 0; i < depth; ++i) {
            values[i] = EValue::makePointer(vtArray, &arrays[i]);
            arrays[i].add(i + 1 < depth ? &values[i + 1] : &end);
        }
    }
    EValue& top() { return values[0]; }
};

// levels distinct arrays, each holding the next in both of its slots (the
// last holds the number 2 twice): written out whole it is 2^levels slots.
struct SharedArrayChain {
    std::vector<EValueArray> arrays;
    std::vector<EValue> values;
    EValue end = EValue::makeNumber(2);

    explicit SharedArrayChain(int levels) : arrays(levels), values(levels)
    {
        for (int i = 0; i < levels; ++i)
            values[i] = EValue::makePointer(vtArray, &arrays[i]);
        for (int i = 0; i < levels; ++i) {
            EValue* next = i + 1 < levels ? &values[i + 1] : &end;
            arrays[i].add(next);
            arrays[i].add(next);
        }
    }
    EValue& top() { return values[0]; }
};

// The slots of value and of every array under it.
inline int64_t slotsUnder(const EValue& value)
{
    const EValueArray* array = value.getArray();
    if (array == nullptr)
        return 0;
    int64_t slots = array->count;
    for (int i = 0; i < array->count; ++i) {
        if (array->items[i] != nullptr)
            slots += slotsUnder(*array->items[i]);
    }
    return slots;
}

// A shared chain read back after a save cut at a slot budget: the first
// slots are whole down to the end of the chain, the rest are empty arrays,
// and no more slots were written than the budget.
inline void expectChainCutAtTheBudget(const EValue& loaded, int levels, int64_t budget)
{
    const EValue* leftmost = &loaded;
    for (int level = 0; level < levels; ++level) {
        ASSERT_NE(leftmost->getArray(), nullptr) << level;
        ASSERT_EQ(leftmost->getArray()->count, 2) << level;
        leftmost = leftmost->getArray()->items[0];
        ASSERT_NE(leftmost, nullptr) << level;
    }
    EXPECT_EQ(leftmost->numberOr(-1), 2.0f);
    const EValue* second = loaded.getArray()->items[1];
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second->getArray(), nullptr);
    EXPECT_EQ(second->getArray()->count, 0) << "the budget ran out in the first half";
    int64_t slots = slotsUnder(loaded);
    EXPECT_LE(slots, budget);
    EXPECT_GT(slots, budget - 2);
}

// A shared chain of forty levels for a save cut at a slot budget far below
// the real one (which works alike, only slower), and a field saved after it.
struct SlotBudgetSample {
    static constexpr int kLevels = 40;
    static constexpr int64_t kBudget = 5000;

    FakeValueEntities world;
    SharedArrayChain chain{kLevels};
    int32_t after = 77;

    // Gives a writer of either back end the small budget, once it is seen
    // to start at the real one.
    template <typename Writer>
    void limit(Writer& writer) const
    {
        ASSERT_EQ(writer.slotBudget, HoSaveStream::kMaxSavedSlots);
        writer.slotBudget = kBudget;
    }
    void expectCut(const EValue& loaded) const { expectChainCutAtTheBudget(loaded, kLevels, kBudget); }
};

// Whether the log tells phrase, and only once.
inline void expectToldOnce(const std::string& log, const char* phrase)
{
    EXPECT_NE(log.find(phrase), std::string::npos) << log;
    EXPECT_EQ(log.find(phrase), log.rfind(phrase)) << "told once a save\n" << log;
}
