// Tests of the lifetime check's registry (built with the check only).
#include "Core/HoLiveObjects.h"

#include <gtest/gtest.h>

#include <cstddef>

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
