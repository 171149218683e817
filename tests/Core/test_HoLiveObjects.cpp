// Tests of the lifetime check's registry (built with the check only).
#include "Core/HoLiveObjects.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <typeinfo>

namespace {

// A block of a pool with an object listed on its own inside it, as a scene's
// pool block and one of its elements are; each test lists its own memory.
struct Listed {
    alignas(16) std::byte block[400];
    alignas(16) std::byte lone[64];

    std::byte* element() { return block + 100; }
    Listed()
    {
        liveobjects::blockMade(block, sizeof(block));
        liveobjects::made(element(), 50);
        liveobjects::made(lone, sizeof(lone));
    }
    ~Listed()
    {
        liveobjects::freed(lone);
        liveobjects::freed(element());
        liveobjects::blockFreed(block);
    }
};

std::string addressText(const void* p)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%p", p);
    return text;
}

} // namespace

// A view answers as the registry does for every kind of place: inside an
// object, inside a block around none, outside everything, in an object
// marked dead, in an object of a dead block.
TEST(HoLiveObjects, AViewAnswersAsTheRegistryDoes)
{
    if (!liveobjects::kChecked)
        GTEST_SKIP() << "the registry is built with the lifetime check only";
    Listed listed;
    const void* places[] = {listed.block,         listed.element(), listed.element() + 49, listed.element() + 50,
                            listed.block + 399,   listed.lone,      listed.lone + 63,      listed.lone + 64};
    auto expectSame = [&](const char* when) {
        const HoLiveView view;
        for (const void* place : places)
            EXPECT_EQ(view.stateOf(place), liveobjects::stateOf(place)) << when << ", at " << place;
    };
    expectSame("all alive");
    EXPECT_EQ(HoLiveView().stateOf(listed.element() + 10), HoLiveState::alive);
    EXPECT_EQ(HoLiveView().stateOf(listed.block + 300), HoLiveState::alive);

    liveobjects::markDead(listed.element());
    liveobjects::markDead(listed.lone);
    expectSame("objects dead");
    EXPECT_EQ(HoLiveView().stateOf(listed.element() + 10), HoLiveState::dead);
    EXPECT_EQ(HoLiveView().stateOf(listed.lone + 1), HoLiveState::dead);
    EXPECT_EQ(HoLiveView().stateOf(listed.block + 300), HoLiveState::alive);

    liveobjects::markDead(listed.element(), false);
    liveobjects::markDead(listed.block);
    expectSame("block dead");
    EXPECT_EQ(HoLiveView().stateOf(listed.element() + 10), HoLiveState::dead);
    EXPECT_EQ(HoLiveView().stateOf(listed.block + 300), HoLiveState::dead);
}

// A view keeps what it saw; the next one sees what was made and freed since.
TEST(HoLiveObjects, AViewSeesTheRegistryAsItWasWhenTaken)
{
    if (!liveobjects::kChecked)
        GTEST_SKIP() << "the registry is built with the lifetime check only";
    alignas(16) std::byte memory[32];
    liveobjects::made(memory, sizeof(memory));
    const HoLiveView before;
    liveobjects::freed(memory);
    EXPECT_EQ(before.stateOf(memory + 8), HoLiveState::alive);
    EXPECT_EQ(HoLiveView().stateOf(memory + 8), HoLiveState::unknown);
    liveobjects::made(memory, 16);
    const HoLiveView after;
    EXPECT_EQ(after.stateOf(memory + 8), HoLiveState::alive);
    EXPECT_EQ(after.stateOf(memory + 16), HoLiveState::unknown);
    liveobjects::freed(memory);
}

// A failed check names what holds a reference: the innermost listed object
// around it (by its class, when listed with one) with the offset, else the
// pool block it lies in, else nothing listed.
TEST(HoLiveObjects, TheHolderOfAPlaceIsTheInnermostListedObject)
{
    if (!liveobjects::kChecked)
        GTEST_SKIP() << "the registry is built with the lifetime check only";
    struct Inner {
        int value;
    };
    alignas(16) std::byte block[400];
    alignas(16) std::byte elsewhere[16];
    liveobjects::blockMade(block, sizeof(block), typeid(Inner).name());
    liveobjects::made(block + 64, 128, typeid(HoLiveView).name());
    liveobjects::made(block + 96, 32);  // listed without a class
    const struct {
        const void* place;
        std::string named;
    } cases[] = {
        {block + 72, "held by a HoLiveView at " + addressText(block + 64) + " (+0x8)"},
        {block + 100, "held by an object of an unnamed class at " + addressText(block + 96) + " (+0x4)"},
        {block + 300, "held in a pool block of HoLiveObjects_"},
        {elsewhere, "held outside any listed object"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(liveobjects::holderOf(c.place).rfind(c.named, 0), 0u) << liveobjects::holderOf(c.place);
    }
    liveobjects::freed(block + 96);
    liveobjects::freed(block + 64);
    liveobjects::blockFreed(block);
}
