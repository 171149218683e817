// Tests of the name index beside the script's named lists: whatever callers
// do to a list, the index answers as the list's own find does.
#include "Script/HoScriptNameIndex.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

struct Named {
    const char* name;
};

// Names compared by address, as interned names are: each its own pointer.
const char* const kDoor = "door";
const char* const kGate = "gate";
const char* const kLamp = "lamp";

struct Change {
    const char* what;
    std::function<void(ENamedArray<Named*>&, Named*, Named*, Named*, Named&)> apply;
};

} // namespace

TEST(HoScriptNameIndex, AnswersAsTheListAfterEveryChange)
{
    // Each change comes after the three names were found once, so the index
    // has an entry for each that may no longer hold.
    const Change changes[] = {
        {"nothing", [](auto&, Named*, Named*, Named*, Named&) {}},
        {"a record removed", [](auto& list, Named*, Named* gate, Named*, Named&) { list.remove(gate); }},
        {"the first moved into a gap", [](auto& list, Named* door, Named*, Named*, Named&) { list.removeSwapLast(door); }},
        {"a record of the same name in its place",
         [](auto& list, Named*, Named* gate, Named*, Named& other) {
             other.name = kGate;
             list.items[list.findIndex(gate->name)] = &other;
         }},
        {"a record renamed", [](auto&, Named*, Named*, Named* lamp, Named&) { lamp->name = kDoor; }},
        {"a slot emptied", [](auto& list, Named*, Named*, Named*, Named&) { list.items[1] = nullptr; }},
        {"the list cleared", [](auto& list, Named*, Named*, Named*, Named&) { list.clear(); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        Named door{kDoor}, gate{kGate}, lamp{kLamp}, other{nullptr};
        ENamedArray<Named*> list;
        list.add(&door);
        list.add(&gate);
        list.add(&lamp);
        HoScriptNameIndex<Named> index;
        for (const char* name : {kDoor, kGate, kLamp})
            ASSERT_EQ(index.find(list, name), list.find(name));

        change.apply(list, &door, &gate, &lamp, other);
        for (const char* name : {kDoor, kGate, kLamp}) {
            SCOPED_TRACE(name);
            Named* known = index.findKnown(list, name);
            EXPECT_TRUE(known == nullptr || known == list.find(name)) << "a known record is the list's";
            EXPECT_EQ(index.find(list, name), list.find(name));
            EXPECT_EQ(index.findKnown(list, name), list.find(name)) << "found again in one probe";
        }
    }
}
