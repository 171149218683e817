// The script-object saver: its worker's order and pace (with a clock and a
// sleep of the test's own), the bookkeeping properties, the shutdown that
// writes what is queued, objects destroyed while their save waits, a load
// beside a save of its store, a worker that cannot start, and scripts
// changing an object while its saves wait (run under ThreadSanitizer).
#include "Saves/HoScriptObjectSaveManager.h"
#include "Saves/HoScriptObjectStore.h"
#include "Saves/XMLDataStore.h"
#include "Script/ScriptWorld.h"
#include "Support/ArchiveFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

struct SaverWorld {
    SaverWorld() { world.load(game, "init { set #SAVE_VERSION 2 }"); }

    HoScriptObject* object(FakeScene& scene, const char* name, float count)
    {
        HoScriptObject* made = scene.script->getObject(name);
        made->findProperty("count", true)->setNumber(count);
        return made;
    }
    float number(HoScriptObject* object, const char* name) { return object->findProperty(name, true)->number; }
    // The stored text of key in the store file name ("" when absent).
    std::string stored(const char* name, const char* key)
    {
        XMLDataStore store(name, folder.path().c_str());
        if (!store.load(0))
            return "";
        return store.element().child(key).attribute("data").value();
    }

    fixtures::DataFolder folder;
    ScriptWorld world;
    FakeScene& game = world.addScene("game", true);
    FakeScene& forest = world.addScene("forest");
    FakeScene& cave = world.addScene("cave");
};

// Blocks the worker's writes until opened.
class Gate {
public:
    void open()
    {
        std::lock_guard guard(lock_);
        open_ = true;
        changed_.notify_all();
    }
    void pass()
    {
        std::unique_lock guard(lock_);
        changed_.wait(guard, [this] { return open_; });
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool open_ = false;
};

} // namespace

TEST(HoScriptObjectSaveManagerThreads, SavesAreWrittenInQueueOrderAPassApart)
{
    SaverWorld w;
    std::atomic<long long> clock {0};
    std::mutex lock;
    std::vector<std::pair<std::string, long long>> writes;
    HoScriptObjectSaveManager saver([&clock](int milliseconds) {
        clock += milliseconds;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    saver.setWriteStep([&](XMLDataStore& store, int version) {
        std::lock_guard guard(lock);
        writes.emplace_back(store.name(), clock.load());
        return store.save(version);
    });
    const char* names[] = {"first", "second", "third", "fourth"};
    for (const char* name : names)
        saver.queue(w.object(w.forest, name, 1), name, w.folder.path().c_str(), false);

    for (int waited = 0; waited < 5000; ++waited) {
        {
            std::lock_guard guard(lock);
            if (writes.size() == 4)
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::lock_guard guard(lock);
    ASSERT_EQ(writes.size(), 4u);
    for (size_t i = 0; i < writes.size(); ++i) {
        EXPECT_EQ(writes[i].first, names[i]);
        if (i > 0) {
            EXPECT_GE(writes[i].second - writes[i - 1].second, HoScriptObjectSaveManager::kPassMilliseconds);
        }
    }
    EXPECT_EQ(w.stored("third", "save_version"), "2");
}

TEST(HoScriptObjectSaveManagerThreads, RevisionAndSavedMarksAreSetOnTheObjectsThread)
{
    SaverWorld w;
    HoScriptObjectSaveManager saver([](int) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
    HoScriptObject* bag = w.object(w.forest, "bag", 1);
    const char* folder = w.folder.path().c_str();

    struct Step {
        bool bump;
        const char* revision;
    };
    const Step steps[] = {{true, "1|1"}, {true, "1|2"}, {false, "1|2"}, {true, "1|3"}};
    for (const Step& step : steps) {
        saver.queue(bag, "bag", folder, step.bump);
        EXPECT_EQ(w.number(bag, "is_saved"), 0.0f);
        saver.finish();
        EXPECT_EQ(w.number(bag, "is_saved"), 0.0f) << "only the object's own thread sets it";
        saver.deliverReports(&w.world.content);
        EXPECT_EQ(w.number(bag, "is_saved"), 1.0f);
        EXPECT_EQ(w.stored("bag", "save_revision"), step.revision);
    }
    EXPECT_EQ(w.stored("bag", "is_saved"), "") << "bookkeeping marks are never stored";

    // The report of an older save does not mark a newer one written.
    Gate gate;
    std::atomic<int> started {0};
    saver.setWriteStep([&gate, &started](XMLDataStore& store, int version) {
        if (++started == 2)
            gate.pass();
        return store.save(version);
    });
    saver.queue(bag, "bag", folder, false);
    saver.queue(bag, "other", folder, false);
    while (started.load() < 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    saver.deliverReports(&w.world.content);
    EXPECT_EQ(w.number(bag, "is_saved"), 0.0f) << "the save of \"other\" is still being written";
    gate.open();
    saver.finish();
    saver.deliverReports(&w.world.content);
    EXPECT_EQ(w.number(bag, "is_saved"), 1.0f);
}

TEST(HoScriptObjectSaveManagerThreads, ShutdownWritesWhatIsQueuedAlsoOfDestroyedObjects)
{
    SaverWorld w;
    Gate gate;
    HoScriptObjectSaveManager saver;  // the real 100 ms pace
    saver.setWriteStep([&gate](XMLDataStore& store, int version) {
        gate.pass();
        return store.save(version);
    });
    const char* folder = w.folder.path().c_str();
    saver.queue(w.object(w.forest, "held", 1), "held", folder, false);  // the worker waits in it
    while (saver.queuedCount() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    saver.queue(w.object(w.cave, "gone", 2), "gone", folder, false);
    saver.queue(w.object(w.forest, "late", 3), "late", folder, false);
    saver.queue(w.object(w.forest, "later", 4), "later", folder, false);
    EXPECT_EQ(saver.queuedCount(), 3);

    w.world.renewScript(w.cave);  // the cave's objects go with its old script
    EXPECT_EQ(saver.queuedCount(), 3) << "a queued save holds its own copy of the object";
    gate.open();
    saver.finish();
    EXPECT_FALSE(saver.isRunning());
    EXPECT_EQ(w.stored("held", "count"), "1|1");
    EXPECT_EQ(w.stored("gone", "count"), "1|2");
    EXPECT_EQ(w.stored("late", "count"), "1|3");
    EXPECT_EQ(w.stored("later", "count"), "1|4");
    saver.deliverReports(&w.world.content);  // the gone object's report reaches nothing

    // After the shutdown a new save starts a new worker.
    saver.queue(w.object(w.forest, "again", 5), "again", folder, false);
    EXPECT_TRUE(saver.isRunning());
    saver.finish();
    EXPECT_EQ(w.stored("again", "count"), "1|5");
}

// A store is loaded as its newest save left it, even while that save is
// still queued or being written (a content that just left made it, and the
// next one loads the store in its start-up); the load's empty store for a
// missing file never goes over it.
TEST(HoScriptObjectSaveManagerThreads, ALoadReadsTheSavesOfItsStoreStillUnderWay)
{
    for (const bool writing : {false, true}) {
        SCOPED_TRACE(writing ? "being written" : "queued");
        SaverWorld w;
        Gate gate;
        std::atomic<bool> held {false};
        // The worker waits in its write of the first store queued.
        const char* first = writing ? "bag" : "other";
        HoScriptObjectSaveManager saver([](int) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
        saver.setWriteStep([&](XMLDataStore& store, int version) {
            if (store.name() == first) {
                held = true;
                gate.pass();
            }
            return store.save(version);
        });
        const char* folder = w.folder.path().c_str();
        if (!writing)
            saver.queue(w.object(w.forest, "other", 1), "other", folder, false);
        saver.queue(w.object(w.forest, "bag", 5), "bag", folder, false);
        while (!held.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));

        HoScriptObject* loaded = w.object(w.cave, "bag", 0);
        bool read = false;
        if (writing) {
            // The load waits for the write under way, so it runs beside it.
            std::thread loader([&] { read = loadScriptObject(loaded, "bag", folder, saver); });
            gate.open();
            loader.join();
        } else {
            read = loadScriptObject(loaded, "bag", folder, saver);
            EXPECT_EQ(saver.queuedCount(), 0) << "the load wrote the bag's save";
            gate.open();
        }
        saver.finish();
        EXPECT_TRUE(read);
        EXPECT_EQ(w.number(loaded, "count"), 5.0f);
        EXPECT_EQ(w.stored("bag", "count"), "1|5");
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(w.folder.path()))
            files.push_back(entry.path().filename().string());
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, (writing ? std::vector<std::string> {"bag_store.xml"}
                                  : std::vector<std::string> {"bag_store.xml", "other_store.xml"}))
            << "no temporary file is left";
    }
}

TEST(HoScriptObjectSaveManagerThreads, WithoutAWorkerASaveIsWrittenAtOnce)
{
    SaverWorld w;
    HoScriptObjectSaveManager saver;
    saver.failThreadStart(true);
    HoScriptObject* bag = w.object(w.forest, "bag", 6);
    ASSERT_TRUE(saver.queue(bag, "bag", w.folder.path().c_str(), true));
    EXPECT_FALSE(saver.isRunning());
    EXPECT_EQ(w.stored("bag", "count"), "1|6");
    EXPECT_EQ(w.number(bag, "is_saved"), 1.0f);
    EXPECT_EQ(w.number(bag, "save_revision"), 1.0f);

    // A store that cannot be written leaves the mark at 0.
    ASSERT_TRUE(saver.queue(bag, "bag", (w.folder / "missing/folder").c_str(), false));
    EXPECT_EQ(w.number(bag, "is_saved"), 0.0f);
}

TEST(HoScriptObjectSaveManagerThreads, ScriptsChangeAnObjectWhileItsSavesWait)
{
    SaverWorld w;
    HoScriptObjectSaveManager saver([](int) { std::this_thread::sleep_for(std::chrono::microseconds(200)); });
    w.world.load(w.forest, "fun change {\n"
                           "  add *bag.count 1\n"
                           "  set *bag.list[2] *bag.count\n"
                           "  set *bag.inner.name \"x\"\n"
                           "  obj_to_store *bag bag 1\n"
                           "}\n");
    HoScriptObject* bag = w.object(w.forest, "bag", 0);
    const char* folder = w.folder.path().c_str();
    HoScriptFunction* change = w.forest.script->getFunction("change");
    for (int i = 0; i < 300; ++i) {
        change->call(true, nullptr);  // its obj_to_store goes to the process-wide saver
        saver.queue(bag, "bag", folder, true);
        if (i % 7 == 0)
            saver.deliverReports(&w.world.content);
    }
    saver.finish();
    finishScriptObjectSaves();
    saver.deliverReports(&w.world.content);
    EXPECT_EQ(w.stored("bag", "count"), "1|300");
    EXPECT_EQ(w.stored("bag", "save_revision"), "1|600");
    EXPECT_EQ(w.number(bag, "is_saved"), 1.0f);
}
