#include "Saves/HoSaveStream.h"

#include "Kit/Base/KSystem.h"
#include "Saves/SaveSamples.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(HoSaveStream, EveryValueTypeAndFieldRoundTrips)
{
    SaveSamples samples;
    std::string longest(HoSaveStream::kMaxChunk, 'x');
    int32_t integer = -123456;
    float real = 0.1f;
    uint64_t wide = (uint64_t{1} << 50) + 3;
    uint8_t bytes[3] = {1, 2, 255};
    const char* texts[] = {nullptr, "", "words", longest.c_str()};

    HoSaveStream writer;
    writer.beginWrite();
    EXPECT_EQ(writer.version, HoSaveStream::kVersion);
    for (EValue& value : samples.values)
        ASSERT_TRUE(writer.serializeValue(value)) << valueTypeName(value.type);
    ASSERT_TRUE(writer.serializeInt(integer));
    ASSERT_TRUE(writer.serializeFloat(real));
    ASSERT_TRUE(writer.serializeInt64(wide));
    ASSERT_TRUE(writer.serializeBytes(bytes, sizeof bytes));
    for (const char*& text : texts)
        ASSERT_TRUE(writer.serializeText(text));

    HoSaveStream reader;
    ASSERT_TRUE(reader.beginRead(writer.bytes()));
    EXPECT_EQ(reader.version, HoSaveStream::kVersion);
    EXPECT_FALSE(reader.writing);
    EXPECT_TRUE(reader.resolving);
    for (size_t i = 0; i < samples.values.size(); ++i) {
        EValue loaded = EValue::makeNumber(99);  // whatever was there is replaced
        ASSERT_TRUE(reader.serializeValue(loaded)) << i;
        expectSameValue(samples.values[i], loaded, valueTypeName(samples.values[i].type));
    }
    int32_t integerBack = 0;
    float realBack = 0;
    uint64_t wideBack = 0;
    uint8_t bytesBack[3] = {};
    ASSERT_TRUE(reader.serializeInt(integerBack));
    ASSERT_TRUE(reader.serializeFloat(realBack));
    ASSERT_TRUE(reader.serializeInt64(wideBack));
    ASSERT_TRUE(reader.serializeBytes(bytesBack, sizeof bytesBack));
    EXPECT_EQ(integerBack, integer);
    EXPECT_EQ(realBack, real);
    EXPECT_EQ(wideBack, wide);
    EXPECT_EQ(std::memcmp(bytesBack, bytes, sizeof bytes), 0);
    for (const char* text : texts) {
        const char* back = "unchanged";
        ASSERT_TRUE(reader.serializeText(back));
        if (text == nullptr)
            EXPECT_EQ(back, nullptr);
        else
            EXPECT_STREQ(back, text);
    }
    // Loaded texts are interned, so they compare by pointer.
    const char* again = nullptr;
    HoSaveStream names;
    names.beginWrite();
    const char* words = "words";
    names.serializeText(words);
    ASSERT_TRUE(names.beginRead(names.bytes()));
    ASSERT_TRUE(names.serializeText(again));
    EXPECT_EQ(again, internName("words"));

    // Nothing is left over, and reading past the end fails.
    int32_t past = 5;
    EXPECT_FALSE(reader.serializeInt(past));
    EXPECT_EQ(past, 0);
}

TEST(HoSaveStream, DamageFailsTheRead)
{
    FakeValueEntities world;
    HoSaveStream writer;
    writer.beginWrite();
    int32_t first = 1;
    int32_t second = 2;
    ASSERT_TRUE(writer.serializeInt(first));
    ASSERT_TRUE(writer.serializeInt(second));
    const std::vector<uint8_t> good = writer.bytes();

    // One changed byte: that chunk's check byte no longer matches.
    for (size_t at : {size_t{16}, good.size() - 1}) {
        std::vector<uint8_t> changed = good;
        changed[at] ^= 0x40;
        HoSaveStream reader;
        ASSERT_TRUE(reader.beginRead(changed));
        int32_t a = 0;
        int32_t b = 0;
        EXPECT_FALSE(reader.serializeInt(a) && reader.serializeInt(b)) << at;
    }

    // A reader that asks for another length fails at the check byte.
    {
        HoSaveStream reader;
        ASSERT_TRUE(reader.beginRead(good));
        uint8_t two[2];
        EXPECT_FALSE(reader.serializeBytes(two, 2));
    }

    // A short read fails and leaves 0.
    {
        std::vector<uint8_t> cut(good.begin(), good.end() - 3);
        HoSaveStream reader;
        ASSERT_TRUE(reader.beginRead(cut));
        int32_t a = 0;
        int32_t b = 7;
        EXPECT_TRUE(reader.serializeInt(a));
        EXPECT_FALSE(reader.serializeInt(b));
        EXPECT_EQ(b, 0);
    }

    // Header words that differ, and a header cut short.
    {
        HoSaveStream odd;
        odd.writing = true;
        int32_t words[] = {1, 2, 37};
        for (int32_t& w : words)
            odd.serializeInt(w);
        HoSaveStream reader;
        EXPECT_FALSE(reader.beginRead(odd.bytes()));
        EXPECT_FALSE(reader.beginRead({good.begin(), good.begin() + 6}));
    }

    // Too long a text fails after its length; an unknown type code is damage.
    {
        std::string tooLong(HoSaveStream::kMaxChunk + 1, 'x');
        const char* text = tooLong.c_str();
        HoSaveStream stream;
        stream.beginWrite();
        EXPECT_FALSE(stream.serializeText(text));

        HoSaveStream codes;
        codes.beginWrite();
        int32_t unknown = 20;
        codes.serializeInt(unknown);
        HoSaveStream reader;
        ASSERT_TRUE(reader.beginRead(codes.bytes()));
        EValue value = EValue::makeNumber(1);
        EXPECT_FALSE(reader.serializeValue(value));
        EXPECT_TRUE(value.isNone());
    }
}

TEST(HoSaveStream, ReferencesToVanishedObjectsLoadAsNull)
{
    std::vector<uint8_t> saved;
    {
        FakeValueEntities world;
        EValue forest = world.scene("forest");
        EValue door = world.entity(vtElement, "door", forest);
        EValue click = world.entity(vtSound, "data/sounds/click");
        auto* element = static_cast<ESceneElement*>(door.pointer);
        auto* sound = static_cast<HoSound*>(click.pointer);
        ESceneElement* noElement = nullptr;
        int32_t after = 42;

        HoSaveStream writer;
        writer.beginWrite();
        ASSERT_TRUE(writer.serializeElementRef(element));
        ASSERT_TRUE(writer.serializeSoundRef(sound));
        ASSERT_TRUE(writer.serializeElementRef(noElement));
        ASSERT_TRUE(writer.serializeInt(after));
        saved = writer.bytes();

        HoSaveStream reader;
        ASSERT_TRUE(reader.beginRead(saved));
        ESceneElement* elementBack = nullptr;
        HoSound* soundBack = nullptr;
        ASSERT_TRUE(reader.serializeElementRef(elementBack));
        ASSERT_TRUE(reader.serializeSoundRef(soundBack));
        EXPECT_EQ(elementBack, element);
        EXPECT_EQ(soundBack, sound);
    }

    // A world where the scene is gone: the references load as null and the
    // load goes on.
    FakeValueEntities emptyWorld;
    HoSaveStream reader;
    ASSERT_TRUE(reader.beginRead(saved));
    ESceneElement* element = reinterpret_cast<ESceneElement*>(&reader);
    HoSound* sound = reinterpret_cast<HoSound*>(&reader);
    ESceneElement* none = element;
    int32_t after = 0;
    EXPECT_TRUE(reader.serializeElementRef(element));
    EXPECT_TRUE(reader.serializeSoundRef(sound));
    EXPECT_TRUE(reader.serializeElementRef(none));
    EXPECT_TRUE(reader.serializeInt(after));
    EXPECT_EQ(element, nullptr);
    EXPECT_EQ(sound, nullptr);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(after, 42);
}

TEST(HoSaveStream, LoadingIntoAShorterArrayExtendsIt)
{
    FakeValueEntities world;
    EValue slots[5];
    EValueArray five;
    for (int i = 0; i < 5; ++i) {
        slots[i].setNumber(static_cast<float>(i));
        five.add(i == 1 || i == 3 ? nullptr : &slots[i]);
    }
    EValueArray* saved = &five;
    HoSaveStream writer;
    writer.beginWrite();
    ASSERT_TRUE(writer.serializeArray(saved));

    // The target holds three slots; its slot 1 was saved empty and stays.
    EValue kept = EValue::makeText("kept");
    EValueArray three;
    three.add(nullptr);
    three.add(&kept);
    three.add(nullptr);
    EValueArray* target = &three;
    HoSaveStream reader;
    ASSERT_TRUE(reader.beginRead(writer.bytes()));
    ASSERT_TRUE(reader.serializeArray(target));
    EXPECT_EQ(target, &three);
    ASSERT_EQ(three.count, 5);
    EXPECT_EQ(three.items[1], &kept);
    EXPECT_EQ(three.items[3], nullptr);
    for (int i : {0, 2, 4}) {
        ASSERT_NE(three.items[i], nullptr) << i;
        EXPECT_EQ(three.items[i]->number, static_cast<float>(i));
    }
}

namespace {

using Chunk = std::vector<uint8_t>;

Chunk word(int32_t value)
{
    Chunk bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

// A well-framed stream of the given chunks: every check byte passes, so what
// is tried is hostile contents.
std::vector<uint8_t> framed(std::vector<Chunk> chunks)
{
    HoSaveStream writer;
    writer.beginWrite();
    for (Chunk& chunk : chunks)
        writer.serializeBytes(chunk.data(), chunk.size());
    return writer.bytes();
}

// Arrays inside arrays, each holding the next in its one slot, around a number.
std::vector<Chunk> nestedArrays(int depth)
{
    std::vector<Chunk> chunks;
    for (int i = 0; i < depth; ++i) {
        chunks.push_back(word(vtArray));
        chunks.push_back(word(1));
        chunks.push_back({1}); // the slot is present
    }
    chunks.push_back(word(vtNumber));
    chunks.push_back(word(0));
    return chunks;
}

// Counts the arrays loads take from the pool.
struct CountingWorld : FakeValueEntities {
    int arraysMade = 0;
    EValueArray* newSavedArray(HoContent* content) override
    {
        ++arraysMade;
        return FakeValueEntities::newSavedArray(content);
    }
};

} // namespace

TEST(HoSaveStream, HostileValuesFailWithoutHarm)
{
    CountingWorld world;
    struct Case {
        const char* what;
        std::vector<Chunk> chunks;
        bool loads;
    };
    const Case cases[] = {
        {"an array count larger than the data", {word(vtArray), word(HoSaveStream::kMaxArraySlots), {1}}, false},
        {"a negative array count", {word(vtArray), word(-1)}, false},
        {"a compiled type code", {word(vtBlock)}, false},
        {"an unused type code", {word(3)}, false},
        {"a text longer than a chunk", {word(vtText), word(70000)}, false},
        {"a text length larger than the data", {word(vtText), word(10), {'a', 'b'}}, false},
        {"a negative text length reads as no text", {word(vtText), word(-5)}, true},
        {"arrays nested as deep as allowed", nestedArrays(HoSaveStream::kMaxNesting), true},
        {"arrays nested deeper than allowed", nestedArrays(HoSaveStream::kMaxNesting + 1), false},
        {"arrays nested far too deep for the stack", nestedArrays(100000), false},
    };
    for (const Case& c : cases) {
        HoSaveStream reader;
        ASSERT_TRUE(reader.beginRead(framed(c.chunks))) << c.what;
        EValue value;
        EXPECT_EQ(reader.serializeValue(value), c.loads) << c.what;
        EXPECT_EQ(reader.failed, !c.loads) << c.what << ": a stream cut off has failed";
        EXPECT_TRUE(isValueType(value.type)) << c.what;
    }

    // A count is checked against the bytes left before any array is made: a
    // few bytes must not cost a million slots.
    world.arraysMade = 0;
    HoSaveStream reader;
    ASSERT_TRUE(reader.beginRead(framed(cases[0].chunks)));
    EValue value;
    EXPECT_FALSE(reader.serializeValue(value));
    EXPECT_EQ(world.arraysMade, 0);
}

// Arrays a script put into their own slots save whole, each way back into
// an array already entered cut to an empty array (told once); a chain deeper
// than a file may hold is cut at the limit; both read back, and the stream
// goes on to the next field.
TEST(HoSaveStream, ArraysHoldingThemselvesSaveAndReadBack)
{
    FakeValueEntities world;
    SelfHoldingArrays arrays;
    ArrayChain chain(HoSaveStream::kMaxNesting + 1);
    int32_t after = 77;

    KSystem::clearLog();
    HoSaveStream writer;
    writer.beginWrite();
    ASSERT_TRUE(writer.serializeValue(arrays.aValue));
    ASSERT_TRUE(writer.serializeValue(chain.top()));
    ASSERT_TRUE(writer.serializeInt(after));
    EXPECT_FALSE(writer.failed);
    std::string log = KSystem::logText();
    expectToldOnce(log, "holds itself");
    EXPECT_NE(log.find("nested deeper"), std::string::npos) << log;

    HoSaveStream reader;
    ASSERT_TRUE(reader.beginRead(writer.bytes()));
    EValue loaded;
    ASSERT_TRUE(reader.serializeValue(loaded));
    expectSameValue(arrays.expected, loaded, "a");
    ASSERT_TRUE(reader.serializeValue(loaded));
    int depth = 0;
    for (EValue* v = &loaded; v && v->getArray() && v->getArray()->count > 0; v = v->getArray()->items[0])
        ++depth;
    EXPECT_EQ(depth, HoSaveStream::kMaxNesting);
    int32_t read = 0;
    ASSERT_TRUE(reader.serializeInt(read));
    EXPECT_EQ(read, after);
}

// Arrays shared between slots are written once per slot: forty levels of
// them would be 2^40 slots. The save stops at its slot budget, writes the
// rest as empty arrays (told once) and goes on to the next field.
TEST(HoSaveStream, ArraysSharedBetweenSlotsStopAtTheSlotBudget)
{
    SlotBudgetSample sample;
    KSystem::clearLog();
    HoSaveStream writer;
    ASSERT_NO_FATAL_FAILURE(sample.limit(writer));
    writer.beginWrite();
    ASSERT_TRUE(writer.serializeValue(sample.chain.top()));
    ASSERT_TRUE(writer.serializeInt(sample.after));
    EXPECT_FALSE(writer.failed);
    expectToldOnce(KSystem::logText(), "more array slots");

    HoSaveStream reader;
    ASSERT_TRUE(reader.beginRead(writer.bytes()));
    EValue loaded;
    ASSERT_TRUE(reader.serializeValue(loaded));
    sample.expectCut(loaded);
    int32_t read = 0;
    ASSERT_TRUE(reader.serializeInt(read));
    EXPECT_EQ(read, sample.after);
}
