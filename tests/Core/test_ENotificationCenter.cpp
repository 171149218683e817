/*
 * Checks how a notification centre delivers posts by two routes: to key callbacks, which get two
 * pointers, and to observers found by name, which pass the post to a handler. Results are gathered
 * in logs and counters owned by the test, so both the receivers and their order can be compared.
 * Most of the tests use a local centre; those of the shared instance destroy it first and last, so
 * nothing registered carries over between tests.
 */
#include "Core/ENotificationCenter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Appends its label for every notification, so the log shows who was reached and in which order.
// The log is borrowed and written without a lock: it must outlive the handler and be used from one
// thread at a time.
class CountingHandler : public ENotificationHandler {
public:
    CountingHandler(std::vector<std::string>* log, std::string label) : log_(log), label_(std::move(label)) {}
    void onNotification() override { log_->push_back(label_); }

private:
    std::vector<std::string>* log_;
    std::string label_;
};

// The caller must hold on to the result, since the centre skips an observer that was destroyed. It
// must also still be added to a centre, under the same name as the handler.
std::shared_ptr<ENotificationObserver> makeObserver(std::vector<std::string>* log, const std::string& name, const std::string& label)
{
    auto observer = std::make_shared<ENotificationObserver>();
    observer->setHandler(name, std::make_shared<CountingHandler>(log, label));
    return observer;
}

TEST(ENotificationCenter, PostsOnAnEmptyCentreDoNothing)
{
    ENotificationCenter center;
    center.postKey(7, nullptr, nullptr);
    center.postKey(-1, &center, &center);
    center.postByName("data_se_content_loaded");
    center.postByName("");
    center.post(ENotification("x", 3));
    EXPECT_FALSE(center.removeKeyCallback(1));
    center.removeObserver("x", nullptr);
}

TEST(ENotificationCenter, KeyCallbacksRunLastRegisteredFirstWithTheirArguments)
{
    ENotificationCenter center;
    std::vector<int> order;
    int game = 0, engine = 0;
    center.addKeyCallback(5, [&](void* g, void* o) {
        EXPECT_EQ(g, &game);
        EXPECT_EQ(o, &engine);
        order.push_back(1);
    });
    int second = center.addKeyCallback(5, [&](void*, void*) { order.push_back(2); });
    center.addKeyCallback(6, [&](void*, void*) { order.push_back(60); });
    // A callback that registers another during the post: the new one waits for the next post.
    center.addKeyCallback(5, [&](void*, void*) {
        order.push_back(3);
        // Runs in the middle of a post, so the centre has to accept registrations while it is
        // calling callbacks.
        center.addKeyCallback(5, [&](void*, void*) { order.push_back(4); });
    });

    center.postKey(5, &game, &engine);
    EXPECT_EQ(order, (std::vector<int> {3, 2, 1}));

    order.clear();
    EXPECT_TRUE(center.removeKeyCallback(second));
    EXPECT_FALSE(center.removeKeyCallback(second));
    // Callback 4 was registered last and runs first, and 2 is gone. Callback 3 adds another 4
    // during this post as well, which again does not run yet.
    center.postKey(5, &game, &engine);
    EXPECT_EQ(order, (std::vector<int> {4, 3, 1}));
}

TEST(ENotificationCenter, NamedPostsReachTheObserversOfTheName)
{
    ENotificationCenter center;
    std::vector<std::string> log;
    auto first = makeObserver(&log, "data_se_content_loaded", "first");
    auto second = makeObserver(&log, "data_se_content_loaded", "second");
    auto other = makeObserver(&log, "other", "other");
    auto noHandler = std::make_shared<ENotificationObserver>();
    center.addObserver("data_se_content_loaded", first);
    // Placed between the other two to show that an observer without a handler does not end the
    // delivery.
    center.addObserver("data_se_content_loaded", noHandler);
    center.addObserver("data_se_content_loaded", second);
    center.addObserver("other", other);

    center.postByName("data_se_content_loaded");
    // Observers are reached in the order they were added, the reverse of key callbacks.
    EXPECT_EQ(log, (std::vector<std::string> {"first", "second"}));

    // A destroyed observer is skipped; a removed one is no longer reached.
    log.clear();
    // Drops the last owner. If the centre kept the observer alive itself, "first" would be logged
    // again.
    first.reset();
    center.removeObserver("other", other.get());
    center.postByName("data_se_content_loaded");
    center.postByName("other");
    EXPECT_EQ(log, (std::vector<std::string> {"second"}));
}

TEST(ENotificationCenter, InstanceIsMadeAnewAfterDestroyAndTakesTheHandlersWithIt)
{
    ENotificationCenter::destroyInstance();
    ENotificationCenter* first = &ENotificationCenter::instance();
    EXPECT_EQ(&ENotificationCenter::instance(), first);
    EXPECT_NE(first, &ENotificationCenter::staticCenter());

    std::vector<std::string> log;
    auto observer = makeObserver(&log, "data_se_content_loaded", "seen");
    int calls = 0;
    first->addObserver("data_se_content_loaded", observer);
    first->addKeyCallback(3, [&](void*, void*) { ++calls; });

    ENotificationCenter::destroyInstance();
    // The test still owns the observer, so the missing handler comes from the destroyed centre and
    // not from the observer's end.
    EXPECT_EQ(observer->handler("data_se_content_loaded"), nullptr);
    ENotificationCenter::instance().postByName("data_se_content_loaded");
    ENotificationCenter::instance().postKey(3, nullptr, nullptr);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(calls, 0);
    ENotificationCenter::destroyInstance();
}

TEST(ENotificationCenterThreads, InstanceIsMadeOnceWhoeverComesFirst)
{
    constexpr int kThreads = 4;
    for (int round = 0; round < 50; ++round) {
        ENotificationCenter::destroyInstance();
        std::atomic<int> waiting {kThreads};
        std::vector<ENotificationCenter*> seen(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                // A starting line: each thread counts itself in and yields until the last has
                // arrived, so the calls to instance below fall as close together as possible.
                for (--waiting; waiting > 0;)
                    std::this_thread::yield();
                // Each thread writes only its own element of a vector sized beforehand, and the
                // values are read after the joins, so no lock is needed.
                seen[t] = &ENotificationCenter::instance();
                seen[t]->postByName("data_se_content_loaded");
            });
        }
        for (auto& thread : threads)
            thread.join();
        for (int t = 1; t < kThreads; ++t)
            EXPECT_EQ(seen[t], seen[0]);
    }
    ENotificationCenter::destroyInstance();
}

TEST(ENotificationCenterThreads, RegistrationWhileAnotherThreadPosts)
{
    ENotificationCenter center;
    std::atomic<int> calls {0};
    std::atomic<bool> done {false};
    std::thread poster([&] {
        while (!done)
            center.postKey(3, nullptr, nullptr);
    });
    for (int i = 0; i < 2000; ++i) {
        // The callback runs on whichever thread posts, hence the atomic counter. How often it runs
        // depends on timing and is not checked.
        int id = center.addKeyCallback(3, [&](void*, void*) { ++calls; });
        auto observer = std::make_shared<ENotificationObserver>();
        center.addObserver("n", observer);
        center.postByName("n");
        center.removeObserver("n", observer.get());
        center.removeKeyCallback(id);
    }
    // Must be set before the join, as the poster loops until it sees it.
    done = true;
    poster.join();
    // Being newest, this callback runs first. One left over from the loop would then raise -1 to 0
    // and fail the check.
    center.addKeyCallback(3, [&](void*, void*) { calls = -1; });
    center.postKey(3, nullptr, nullptr);
    EXPECT_EQ(calls, -1);
}

} // namespace
