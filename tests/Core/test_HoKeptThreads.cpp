// Kept references across threads (run under ThreadSanitizer): a content
// built on the switch thread sets and clears its references while the
// running content's thread walks the list, checks it and sweeps its own.
#include "Core/HoKept.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

struct Target {
    int value = 0;
};

// The references of one content, with a drop that counts what its sweeps
// took.
struct Holder {
    HoKept<Target> kept;
    int drops = 0;
    Holder() { kept.dropCalls<&Holder::dropped>(this); }
    void dropped() { ++drops; }
};

} // namespace

TEST(HoKeptThreads, ABuildingThreadSetsReferencesWhileAnotherWalksAndSweeps)
{
    constexpr int kRounds = 300;
    Target building[16];  // the switch thread's content, each worth 0
    Target running[4];    // the running content, swept on its own thread
    for (Target& target : running)
        target.value = 1;
    std::atomic<bool> walked{false};
    std::atomic<bool> built{false};
    std::vector<Holder> buildingHolders(8);

    std::thread builder([&] {
        // Wait for the walker to be under way, not for a time.
        while (!walked.load())
            std::this_thread::yield();
        for (int round = 0; round < kRounds; ++round) {
            for (size_t i = 0; i < buildingHolders.size(); ++i)
                buildingHolders[i].kept = &building[(round + i) % 16];  // links or moves on
            std::vector<HoKept<Target>> made;
            for (int i = 0; i < 10; ++i)
                made.emplace_back(&building[i]);  // links, moves as the vector grows
            made.erase(made.begin(), made.begin() + 5);
            if (round % 3 == 0) {
                for (Holder& holder : buildingHolders)
                    holder.kept = nullptr;  // unlinks
            }
        }
        built.store(true);
    });

    unsigned long long sum = 0;
    int sweeps = 0;
    do {
        // The running content's references, swept as its objects go.
        Holder mine[4];
        for (int i = 0; i < 4; ++i)
            mine[i].kept = &running[i];
        // The check: every reference's target read.
        keptrefs::forEach([&sum](HoKeptBase& ref) { sum += static_cast<const Target*>(ref.address())->value; });
        walked.store(true);
        keptrefs::released(running, sizeof(running));
        for (const Holder& holder : mine) {
            EXPECT_EQ(holder.kept.get(), nullptr);
            EXPECT_EQ(holder.drops, 1);
        }
        ++sweeps;
    } while (!built.load());
    builder.join();

    EXPECT_EQ(sum, 4u * static_cast<unsigned>(sweeps)) << "each walk read the running content's four";
    for (const Holder& holder : buildingHolders)
        EXPECT_EQ(holder.drops, 0) << "a sweep drops only references into its own content";
}
