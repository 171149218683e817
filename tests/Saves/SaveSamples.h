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
