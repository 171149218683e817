/*
 * Drives the XML save archive in both directions and compares what comes back. A writer is put
 * into saving by beginSave, the serialize calls add nodes to its globalDocument, and documentText
 * turns that into text. A second archive takes the text through loadText, after which the same
 * serialize calls, given the same keys, fill their arguments instead of writing them. Later tests
 * feed the reader hand-written damaged text, or give the writer arrays that are cyclic, too deep
 * or shared, to check where each side cuts them and what it logs.
 */
#include "Saves/HoXmlArchive.h"

#include "Kit/Base/KSystem.h"
#include "Saves/SaveSamples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The key becomes the node's name, and an XML name may not start with a digit, so index 0 gives
// "v0" rather than "0".
std::string key(size_t i) { return "v" + std::to_string(i); }

} // namespace

TEST(HoXmlArchive, EveryValueTypeRoundTripsThroughText)
{
    SaveSamples samples;
    HoXmlArchive writer;
    ASSERT_TRUE(writer.beginSave("saves/1"));
    EXPECT_EQ(writer.directory, "saves/1");
    for (size_t i = 0; i < samples.values.size(); ++i)
        ASSERT_TRUE(writer.serializeValue(key(i).c_str(), samples.values[i])) << i;
    std::string text = HoXmlArchive::documentText(writer.globalDocument);

    HoXmlArchive reader;
    ASSERT_TRUE(reader.loadText(text.c_str()));
    EXPECT_FALSE(reader.saving);
    EXPECT_TRUE(reader.resolving);
    for (size_t i = 0; i < samples.values.size(); ++i) {
        // The target starts as a number no load should leave behind, so a call that returned true
        // without storing anything would show up in the comparison.
        EValue loaded = EValue::makeNumber(99);
        ASSERT_TRUE(reader.serializeValue(key(i).c_str(), loaded)) << i;
        expectSameValue(samples.values[i], loaded, valueTypeName(samples.values[i].type));
    }
    // A key with no node returns false and must not touch the argument; callers can therefore
    // preset a default before loading.
    EValue untouched = EValue::makeNumber(7);
    EXPECT_FALSE(reader.serializeValue("missing", untouched));
    EXPECT_EQ(untouched.number, 7);
}

// The written text is compared as a whole, so attribute order, tab indents and the spelling
// array_lenght are all part of the format pinned here. Changing any of them in the writer fails
// this test.
TEST(HoXmlArchive, NodeForms)
{
    FakeValueEntities world;
    HoScriptVariable* coins = world.variable("$coins", EValue::makeNumber(2.5f));
    // A text value whose pointer is null is still a vtText value: it is written as a node without
    // a child, and must not be confused with a value of no type.
    EValue nullText = EValue::makePointer(vtText, nullptr);
    // The whole 64-bit stamp is kept, not only its low 32 bits.
    EValue late = EValue::makeTime((uint64_t{1} << 32) + 5);
    // The array stores pointers to these slots, not copies. The null between them checks that a
    // hole keeps its place, so that the number 3 stays at index 2 after saving.
    EValue slots[2] = {EValue::makeNumber(1), EValue::makeNumber(3)};
    EValueArray array;
    array.add(&slots[0]);
    array.add(nullptr);
    array.add(&slots[1]);
    EValue arrayValue = EValue::makePointer(vtArray, &array);

    HoXmlArchive archive;
    archive.beginSave("");
    ASSERT_TRUE(archive.serializeVariable(coins));
    archive.serializeValue("text", nullText);
    archive.serializeValue("time", late);
    archive.serializeValue("list", arrayValue);
    // The stamp is 4294967296 + 5 = 4294967301; cut to 32 bits it would be written as 5. The hole
    // in the list becomes a node of its own marked vtNone, which is why array_lenght is 3 and not
    // 2.
    EXPECT_EQ(HoXmlArchive::documentText(archive.globalDocument),
              "<var type=\"var\" name=\"$coins\">\n"
              "\t<value evalue_type2=\"1\" type=\"evalue\" evalue_type=\"vtNumber\">\n"
              "\t\t<value type=\"float\" value=\"2.5\" />\n"
              "\t</value>\n"
              "</var>\n"
              "<text evalue_type2=\"2\" type=\"evalue\" evalue_type=\"vtText\" />\n"
              "<time evalue_type2=\"21\" type=\"evalue\" evalue_type=\"vtTime\">\n"
              "\t<item type=\"time\" value=\"4294967301\" />\n"
              "</time>\n"
              "<list evalue_type2=\"14\" type=\"evalue\" evalue_type=\"vtArray\" array_lenght=\"3\">\n"
              "\t<value evalue_type2=\"1\" type=\"evalue\" evalue_type=\"vtNumber\">\n"
              "\t\t<value type=\"float\" value=\"1\" />\n"
              "\t</value>\n"
              "\t<value type=\"evalue\" evalue_type2=\"vtNone\" />\n"
              "\t<value evalue_type2=\"1\" type=\"evalue\" evalue_type=\"vtNumber\">\n"
              "\t\t<value type=\"float\" value=\"3\" />\n"
              "\t</value>\n"
              "</list>\n");

    // Loading: the variable finds its own node; a slot saved empty stays as it
    // is; a time saved as -1 reads back sign-extended.
    std::string text = HoXmlArchive::documentText(archive.globalDocument) +
                       "<old evalue_type2=\"21\" type=\"evalue\" evalue_type=\"vtTime\">"
                       "<item type=\"time\" value=\"-1\"/></old>";
    HoXmlArchive reader;
    ASSERT_TRUE(reader.loadText(text.c_str()));
    // The live variable is emptied first, so the 2.5 checked below can only have come from the
    // text.
    FakeValueEntities::valueOf(coins)->setNone();
    ASSERT_TRUE(reader.serializeVariable(coins));
    EXPECT_EQ(FakeValueEntities::valueOf(coins)->number, 2.5f);
    EValue kept = EValue::makeText("kept");
    // The slot that was null during the save now holds a value. Loading works on the array already
    // in arrayValue, so both the array's address and this pointer must survive the load.
    array.items[1] = &kept;
    ASSERT_TRUE(reader.serializeValue("list", arrayValue));
    EXPECT_EQ(arrayValue.getArray(), &array);
    EXPECT_EQ(array.items[1], &kept);
    EValue old;
    ASSERT_TRUE(reader.serializeValue("old", old));
    // With sign extension -1 sets all 64 bits, giving 18446744073709551615; widening it as an
    // unsigned 32-bit number would give 4294967295.
    EXPECT_EQ(old.time, ~uint64_t{0});
    // Starting from a non-null text proves that the childless node actively sets the pointer to
    // null instead of being skipped as missing.
    EValue text2 = EValue::makeText("x");
    ASSERT_TRUE(reader.serializeValue("text", text2));
    EXPECT_EQ(text2.type, vtText);
    EXPECT_EQ(text2.text, nullptr);
}

TEST(HoXmlArchive, PlainFieldsAndValueRefs)
{
    FakeValueEntities world;
    int32_t integer = -42;
    bool flag = true;
    char byte = 3;
    const char* name = "hall";
    const char* nothing = nullptr;
    // These need more than the usual six significant digits or lie near the ends of the float
    // range. With six digits, 1234567 would be written as 1.23457e+06 and read back as 1234570.
    const float floats[] = {0.1f, 1234567.0f, -3.4e38f, 1e-30f};
    EValue* present = world.values.alloc(1);
    present->setNumber(8);
    EValue* absent = nullptr;

    HoXmlArchive archive;
    archive.beginSave("");
    archive.serializeInt("int", integer);
    archive.serializeBool("bool", flag);
    archive.serializeChar("char", byte);
    archive.serializeString("string", name);
    archive.serializeString("null", nothing);
    for (size_t i = 0; i < std::size(floats); ++i) {
        // The serialize calls take their argument by reference because loading writes to it, so
        // the const table entry is copied first.
        float f = floats[i];
        archive.serializeFloat(key(i).c_str(), f);
    }
    archive.serializeValueRef("present", present);
    archive.serializeValueRef("absent", absent);
    std::string text = HoXmlArchive::documentText(archive.globalDocument);
    // The char is stored as its number, since a character of code 3 is not allowed in XML 1.0
    // text.
    EXPECT_NE(text.find("<char type=\"char\" value=\"3\" />"), std::string::npos);
    EXPECT_EQ(text.find("<null"), std::string::npos);  // a null text writes nothing
    // Unlike a null string, a null value reference does leave a node, marked vtNone.
    EXPECT_NE(text.find("<absent type=\"evalue\" evalue_type2=\"vtNone\" />"), std::string::npos);

    HoXmlArchive reader;
    ASSERT_TRUE(reader.loadText(text.c_str()));
    int32_t integerBack = 0;
    bool flagBack = false;
    char byteBack = 0;
    const char* nameBack = nullptr;
    // Preset to a non-null text, so that the missing node can be seen to leave the pointer alone
    // rather than clear it.
    const char* nullBack = "unchanged";
    EXPECT_TRUE(reader.serializeInt("int", integerBack));
    EXPECT_TRUE(reader.serializeBool("bool", flagBack));
    EXPECT_TRUE(reader.serializeChar("char", byteBack));
    EXPECT_TRUE(reader.serializeString("string", nameBack));
    EXPECT_FALSE(reader.serializeString("null", nullBack));
    EXPECT_EQ(integerBack, integer);
    EXPECT_TRUE(flagBack);
    EXPECT_EQ(byteBack, 3);
    // This compares pointers, not characters: a loaded string must be the interned one, equal to
    // what internName gives for the same text.
    EXPECT_EQ(nameBack, internName("hall"));
    EXPECT_STREQ(nullBack, "unchanged");
    // Floats come back exactly.
    for (size_t i = 0; i < std::size(floats); ++i) {
        float back = 0;
        reader.serializeFloat(key(i).c_str(), back);
        EXPECT_EQ(back, floats[i]) << i;
    }
    // A missing node leaves the field as it was.
    int32_t untouched = 5;
    EXPECT_FALSE(reader.serializeInt("nowhere", untouched));
    EXPECT_EQ(untouched, 5);
    // A present value lands in a slot taken from the value pool.
    EValue* slot = nullptr;
    ASSERT_TRUE(reader.serializeValueRef("present", slot));
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->number, 8);

    // Bool spellings accepted on load.
    HoXmlArchive spellings;
    ASSERT_TRUE(spellings.loadText("<a value=\"Yes\"/><b value=\"1\"/><c value=\"no\"/><d/>"));
    // The flag is reset to false for each key, so only "Yes" and "1" may turn it true. "no" and
    // the node without a value attribute both end as false.
    for (const char* k : {"a", "b", "c", "d"}) {
        bool b = false;
        spellings.serializeBool(k, b);
        EXPECT_EQ(b, k[0] == 'a' || k[0] == 'b') << k;
    }
    EXPECT_FALSE(spellings.loadText("<broken"));
}

TEST(HoXmlArchive, SceneElementAndTaskNodes)
{
    FakeValueEntities world;
    EValue forest = world.scene("forest", "main/forest");
    EValue door = world.entity(vtElement, "door", forest);
    EValue task = world.entity(vtTask, "find_key", forest);
    EValue click = world.entity(vtSound, "data/sounds/click");
    // The archive calls take typed pointers, while the fake world hands out values; each cast must
    // match the type the entity was created with.
    auto* element = static_cast<ESceneElement*>(door.pointer);
    auto* sound = static_cast<HoSound*>(click.pointer);

    // Scene nodes run the scene's own state: the game-state tests cover them.
    HoXmlArchive archive;
    archive.beginSave("");
    EXPECT_TRUE(archive.serializeElement(element));
    EXPECT_TRUE(archive.serializeTask(task.getTask()));
    // With a null key the node is named "element_ref". It records the scene's global name beside
    // the element's name, because the element's name alone would not say which scene to search.
    EXPECT_TRUE(archive.serializeElementRef(nullptr, element));
    EXPECT_TRUE(archive.serializeSound("music", sound));
    std::string text = HoXmlArchive::documentText(archive.globalDocument);
    EXPECT_EQ(text,
              "<Element type=\"element\" name=\"door\" />\n"
              "<Task type=\"task\" name=\"find_key\" />\n"
              "<element_ref type=\"element_ref\" name=\"door\" scene=\"main/forest\" />\n"
              "<music type=\"sound\" value=\"data/sounds/click\" />\n");

    HoXmlArchive reader;
    ASSERT_TRUE(reader.loadText(text.c_str()));
    EXPECT_TRUE(reader.serializeElement(element));
    ESceneElement* elementBack = nullptr;
    HoSound* soundBack = nullptr;
    EXPECT_TRUE(reader.serializeElementRef(nullptr, elementBack));
    EXPECT_TRUE(reader.serializeSound("music", soundBack));
    // References must resolve to the objects already living in the world, so the addresses are
    // compared and not just the names.
    EXPECT_EQ(elementBack, element);
    EXPECT_EQ(soundBack, sound);

    // Scene documents are made once per scene and reused.
    pugi::xml_document* first = reader.loadSceneDocument("main/forest");
    EXPECT_EQ(reader.loadSceneDocument("main/forest"), first);
    EXPECT_NE(reader.loadSceneDocument("main/hall"), first);
}

namespace {

// A value of arrays inside arrays, each holding the next in its one slot,
// around a number.
std::string nestedArrays(int depth)
{
    // Built with loops, so a depth of 100000 costs no stack here and any trouble would be the
    // reader's. Depth 1 gives one array whose only slot holds the number 2.
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<value evalue_type2=\"14\" type=\"evalue\" array_lenght=\"1\">";
    text += "<value evalue_type2=\"1\" type=\"evalue\"><value type=\"float\" value=\"2\"/></value>";
    for (int i = 0; i < depth; ++i)
        text += "</value>";
    return text;
}

// How many arrays lead down from value through first slots.
int arrayDepth(const EValue* value)
{
    int depth = 0;
    // An empty array ends the walk without being counted, and so does a value that is no array. An
    // array cut to empty at level 257 therefore leaves a depth of 256.
    for (; value && value->getArray() && value->getArray()->count > 0; value = value->getArray()->items[0])
        ++depth;
    return depth;
}

} // namespace

// Hand-made damage: each document loads to a safe value, and what was
// dropped is logged.
TEST(HoXmlArchive, DamagedValuesLoadSafely)
{
    FakeValueEntities world;
    constexpr int kLimit = HoXmlArchive::kMaxNesting;
    struct Case {
        const char* what;
        std::string text;
        EValueType type;
        int slots;      // of the array read, when it is one
        int depth;      // arrays down the first slots
        const char* logged;
    };
    // The nodes carry only the numeric evalue_type2, so the type must be read from it. A claimed
    // length is bounded by the children really there: 1000000 with two children gives two slots
    // and a log line, while -3 gives an empty array silently. One expected message spells out 256,
    // so changing kMaxNesting means changing that text too.
    const Case cases[] = {
        {"an unknown type code", "<value evalue_type2=\"99\" type=\"evalue\"/>", vtNone, 0, 0, nullptr},
        {"a negative array length", "<value evalue_type2=\"14\" array_lenght=\"-3\"><value evalue_type2=\"1\"/></value>", vtArray, 0, 0,
            nullptr},
        {"an array length beyond its children",
            "<value evalue_type2=\"14\" array_lenght=\"1000000\"><value evalue_type2=\"1\"/><value evalue_type2=\"0\"/></value>", vtArray, 2,
            0, "an array of 1000000 slots holds only 2"},
        {"arrays nested as deep as allowed", nestedArrays(kLimit), vtArray, 1, kLimit, nullptr},
        {"arrays nested deeper than allowed", nestedArrays(kLimit + 1), vtArray, 1, kLimit, "nested more than 256 deep is loaded empty"},
        {"arrays nested far too deep for the stack", nestedArrays(100000), vtArray, 1, kLimit, "is loaded empty"},
    };
    for (const Case& c : cases) {
        // The log is shared by all cases, so it is emptied before each one; otherwise a message
        // from an earlier case would fail those that expect silence.
        KSystem::clearLog();
        HoXmlArchive reader;
        ASSERT_TRUE(reader.loadText(c.text.c_str())) << c.what;
        EValue value = EValue::makeNumber(5);
        // A null key reads the node named "value", which is the root of each text above.
        ASSERT_TRUE(reader.serializeValue(nullptr, value)) << c.what;
        // This has to stop the test on a mismatch, because getArray() is dereferenced just below.
        ASSERT_EQ(value.type, c.type) << c.what;
        if (c.type == vtArray) {
            EXPECT_EQ(value.getArray()->count, c.slots) << c.what;
            // A depth of 0 means it is not checked: the array cut to two slots would count as 1,
            // since its first slot is a number inside a non-empty array.
            if (c.depth > 0) {
                EXPECT_EQ(arrayDepth(&value), c.depth) << c.what;
            }
        }
        std::string log = KSystem::logText();
        if (c.logged) {
            EXPECT_NE(log.find(c.logged), std::string::npos) << c.what << "\n" << log;
        } else {
            EXPECT_EQ(log, "") << c.what;
        }
    }

    HoXmlArchive reader;
    EXPECT_FALSE(reader.loadText("<value evalue_type2=\"14\" array_lenght=\"1\"><value>")) << "an element never closed";

}

// Arrays a script put into their own slots save whole, each way back into
// an array already entered cut to an empty array (told once); a chain deeper
// than a save holds is cut at the limit; both read back.
TEST(HoXmlArchive, ArraysHoldingThemselvesSaveAndReadBack)
{
    FakeValueEntities world;
    // The loaded value is returned after both archives are gone, so what it points to must not
    // live in either archive's document.
    auto roundTrip = [](EValue& value) {
        HoXmlArchive writer;
        writer.beginSave("");
        EXPECT_TRUE(writer.serializeValue(nullptr, value));
        std::string text = HoXmlArchive::documentText(writer.globalDocument);
        HoXmlArchive back;
        EXPECT_TRUE(back.loadText(text.c_str()));
        EValue loaded;
        EXPECT_TRUE(back.serializeValue(nullptr, loaded));
        return loaded;
    };

    EValueArray single;
    EValue self = EValue::makePointer(vtArray, &single);
    // The slot points back at the very value that holds the array, the shortest possible cycle.
    single.add(&self);
    KSystem::clearLog();
    EValue loaded = roundTrip(self);
    // The array, then its slot cut empty (not 256 copies of itself).
    ASSERT_EQ(arrayDepth(&loaded), 1);

    SelfHoldingArrays arrays;
    KSystem::clearLog();
    loaded = roundTrip(arrays.aValue);
    expectSameValue(arrays.expected, loaded, "a");
    std::string log = KSystem::logText();
    expectToldOnce(log, "holds itself");

    // One array more than a save may nest: the last is written empty, so 256 remain to be counted
    // after loading.
    ArrayChain chain(HoXmlArchive::kMaxNesting + 1);
    KSystem::clearLog();
    loaded = roundTrip(chain.top());
    EXPECT_EQ(arrayDepth(&loaded), HoXmlArchive::kMaxNesting);
    EXPECT_NE(KSystem::logText().find("is saved empty"), std::string::npos);
}

// Arrays shared between slots are written once per slot: forty levels of
// them would be 2^40 slots. The save stops at its slot budget and writes the
// rest as empty arrays (told once); the next field is still saved.
TEST(HoXmlArchive, ArraysSharedBetweenSlotsStopAtTheSlotBudget)
{
    SlotBudgetSample sample;
    KSystem::clearLog();
    HoXmlArchive writer;
    // A failed ASSERT inside the helper would only leave the helper; this wrapper makes it end the
    // test as well.
    ASSERT_NO_FATAL_FAILURE(sample.limit(writer));
    writer.beginSave("");
    ASSERT_TRUE(writer.serializeValue("chain", sample.chain.top()));
    // Written by the same archive after the cut, to show that a spent slot budget ends neither the
    // save nor the document.
    ASSERT_TRUE(writer.serializeInt("after", sample.after));
    expectToldOnce(KSystem::logText(), "more array slots");

    HoXmlArchive back;
    ASSERT_TRUE(back.loadText(HoXmlArchive::documentText(writer.globalDocument).c_str()));
    EValue loaded;
    ASSERT_TRUE(back.serializeValue("chain", loaded));
    sample.expectCut(loaded);
    int32_t read = 0;
    ASSERT_TRUE(back.serializeInt("after", read));
    EXPECT_EQ(read, sample.after);
}
