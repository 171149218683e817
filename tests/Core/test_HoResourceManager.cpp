// Tests of the resource cache: sharing by name and kind, reference counts,
// reloads of changed files, the graphics switch, the wait for the foreground
// and two threads getting and acquiring at once.
#include "Core/HoConfiguration.h"
#include "Core/HoNameTable.h"
#include "Core/HoResourceManager.h"
#include "Core/HoVideo.h"
#include "Support/ArchiveFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// What the test records did, in order ("load a.png", "unload a.png").
std::vector<std::string> g_events;
std::atomic<int> g_freedData{0};

// A record that counts its loads and unloads. Kind stands in for the kinds
// whose classes come later.
template <int Kind>
class TestRecord : public HoResource {
public:
    static constexpr int kKind = Kind;
    int getLoadMode() const override { return mode; }
    void load(HoResourceManager*) override
    {
        ++loads;
        // A load takes time: another thread has every chance to see the
        // record before it is ready.
        for (int i = 0; i < slowLoadYields; ++i)
            std::this_thread::yield();
        loaded = true;
        if (logEvents)
            g_events.push_back(std::string("load ") + name());
    }
    void unload(HoResourceManager*) override
    {
        ++unloads;
        loaded = false;
        if (logEvents)
            g_events.push_back(std::string("unload ") + name());
    }
    void freeData() override { ++g_freedData; }

    int mode = 1;
    int loads = 0;
    int unloads = 0;
    bool loaded = false;
    bool logEvents = true;
    int slowLoadYields = 0;
};

using TestTexture = TestRecord<kResourceTexture>;
using TestSound = TestRecord<kResourceSound>;
using TestFont = TestRecord<kResourceFont>;
using TestVideo = TestRecord<kResourceVideo>;

// An atlas texture serves where a texture is asked for, so it derives from one.
class TestAtlasTexture : public TestTexture {
public:
    static constexpr int kKind = kResourceAtlasTexture;
};

class HoResourceManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        g_events.clear();
        g_freedData = 0;
    }

    // Gives a file of the data folder a modification time seconds from now.
    void setFileTime(const std::string& name, int seconds)
    {
        fs::last_write_time(folder / name, fs::file_time_type::clock::now() + std::chrono::seconds(seconds));
    }

    HoNameTable names;
    HoNameTableScope scope{&names};
    fixtures::DataFolder folder;
};

} // namespace

TEST_F(HoResourceManagerTest, RecordsAreSharedByExactNameAndKind)
{
    HoResourceManager cache;
    // The cache holds the sound volume table from the start.
    ASSERT_EQ(cache.count(), 1);
    EXPECT_EQ(cache.firstResource(), cache.volumes());
    EXPECT_STREQ(cache.volumes()->path(), "data/sounds/volumes.cfg");
    EXPECT_EQ(cache.volumes()->refCount(), 1);

    TestTexture* texture = cache.getOrCreate<TestTexture>("room/wall.png");
    EXPECT_EQ(cache.getOrCreate<TestTexture>("room/wall.png"), texture);
    EXPECT_EQ(texture->name(), lookupName("room/wall.png"));
    EXPECT_STREQ(texture->path(), "room/wall.png");
    EXPECT_EQ(texture->kind(), kResourceTexture);
    EXPECT_EQ(texture->refCount(), 0);
    EXPECT_EQ(texture->loads, 0);  // getting never loads

    TestTexture* otherCase = cache.getOrCreate<TestTexture>("room/WALL.png");
    EXPECT_NE(otherCase, texture);

    // A name cached as a texture gets a record of its own as an atlas texture;
    // further calls return these two records.
    TestAtlasTexture* atlas = cache.getOrCreate<TestAtlasTexture>("room/wall.png");
    EXPECT_NE(static_cast<HoResource*>(atlas), texture);
    EXPECT_EQ(atlas->kind(), kResourceAtlasTexture);
    EXPECT_EQ(cache.getOrCreate<TestAtlasTexture>("room/wall.png"), atlas);
    EXPECT_EQ(cache.getOrCreate<TestTexture>("room/wall.png"), texture);
    EXPECT_EQ(cache.count(), 4);

    // The newest record of a name comes first; a texture asked for without
    // insisting on kind 1 takes it.
    EXPECT_EQ(cache.findResource("room/wall.png"), atlas);
    const unsigned anyTexture = HoResourceManager::kindBit(kResourceTexture) | HoResourceManager::kindBit(kResourceAtlasTexture);
    EXPECT_EQ(cache.getOrCreate<TestTexture>("room/wall.png", anyTexture), atlas);
    EXPECT_EQ(cache.findResourceOfKinds("room/wall.png", HoResourceManager::kindBit(kResourceTexture)), texture);
    EXPECT_EQ(cache.findResource("room/missing.png"), nullptr);

    // A record of another kind is never handed out as the wrong class.
    TestSound* sound = cache.getOrCreate<TestSound>("room/wall.png");
    EXPECT_NE(static_cast<HoResource*>(sound), atlas);
    EXPECT_EQ(cache.count(), 5);

    // Creation order.
    std::vector<HoResource*> order;
    for (HoResource* record = cache.firstResource(); record; record = record->listNext())
        order.push_back(record);
    std::vector<HoResource*> expected = {cache.volumes(), texture, otherCase, atlas, sound};
    EXPECT_EQ(order, expected);
}

TEST_F(HoResourceManagerTest, ReferenceCountsLoadOnFirstAndUnloadOnLastHolder)
{
    fixtures::writeFile(folder / "a.png", "picture");
    HoResourceManager cache;
    TestTexture* texture = cache.getOrCreate<TestTexture>("a.png");

    struct Step {
        bool acquire;
        int refCount, loads, unloads;
        bool loaded;
    };
    // acquire, acquire, release: loaded once, count 1; the last release
    // unloads it; a release below zero stays at 0 and
    // unloads again; acquired again after the release, it loads again.
    const Step steps[] = {
        {true, 1, 1, 0, true},  {true, 2, 1, 0, true},   {false, 1, 1, 0, true}, {false, 0, 1, 1, false},
        {false, 0, 1, 2, false}, {true, 1, 2, 2, true},  {false, 0, 2, 3, false},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& step = steps[i];
        if (step.acquire)
            cache.acquire(texture);
        else
            cache.release(texture);
        EXPECT_EQ(texture->refCount(), step.refCount) << "step " << i;
        EXPECT_EQ(texture->loads, step.loads) << "step " << i;
        EXPECT_EQ(texture->unloads, step.unloads) << "step " << i;
        EXPECT_EQ(texture->isLoaded(), step.loaded) << "step " << i;
    }

    // Null is ignored.
    cache.acquire(nullptr);
    cache.release(nullptr);

    // A missing file is not loaded (not marked loaded), and nothing to load
    // means no load at all.
    TestTexture* missing = cache.getOrCreate<TestTexture>("missing.png");
    cache.acquire(missing);
    EXPECT_EQ(missing->loads, 0);
    EXPECT_FALSE(missing->isLoaded());
    TestTexture* nothing = cache.getOrCreate<TestTexture>("a.png#nothing");
    nothing->mode = 0;
    cache.acquire(nothing);
    EXPECT_EQ(nothing->loads, 0);
    EXPECT_EQ(nothing->refCount(), 1);
}

TEST_F(HoResourceManagerTest, ChangedFilesAreLoadedAgain)
{
    fixtures::writeFile(folder / "wall.png", "picture");
    fixtures::writeFile(folder / "door.png", "picture");
    HoResourceManager cache;
    TestTexture* wall = cache.getOrCreate<TestTexture>("wall.png");
    TestTexture* door = cache.getOrCreate<TestTexture>("door.png");
    TestTexture* composite = cache.getOrCreate<TestTexture>("door.png#composite");
    composite->mode = 2;
    TestTexture* unheld = cache.getOrCreate<TestTexture>("unheld.png");
    for (TestTexture* texture : {wall, door, composite})
        cache.acquire(texture);
    EXPECT_EQ(wall->fileTime(), KResource::getFileInfo("wall.png").modificationTime);

    // Nothing changed: only the composite loads again.
    cache.reloadChangedFiles();
    EXPECT_EQ(wall->loads, 1);
    EXPECT_EQ(door->loads, 1);
    EXPECT_EQ(composite->loads, 2);

    // A newer file is loaded again, and its time is kept.
    setFileTime("wall.png", 100);
    cache.reloadChangedFiles();
    EXPECT_EQ(wall->loads, 2);
    EXPECT_EQ(wall->fileTime(), KResource::getFileInfo("wall.png").modificationTime);
    EXPECT_EQ(door->loads, 1);
    EXPECT_EQ(unheld->loads, 0);

    // A held configuration follows its file when its time changed.
    fixtures::writeFile(folder / "data/game.cfg", "startup=intro\n");
    HoConfiguration* config = cache.getConfiguration("data/game.cfg", true);
    EXPECT_EQ(cache.getConfiguration("data/game.cfg", false), config);
    EXPECT_EQ(config->refCount(), 1);
    EXPECT_STREQ(config->getText("startup", ""), "intro");
    fixtures::writeFile(folder / "data/game.cfg", "startup=menu\n");
    setFileTime("data/game.cfg", -100);  // a different time, even an older one
    EXPECT_EQ(config->loadIfChanged(&cache), 1);
    EXPECT_STREQ(config->getText("startup", ""), "menu");
    cache.release(config);
    EXPECT_EQ(config->values().count, 0);
    EXPECT_FALSE(config->isLoaded());

    // A configuration whose file is missing is empty and tries again later.
    HoConfiguration* missing = cache.getConfiguration("data/missing.cfg", true);
    EXPECT_STREQ(missing->getText("startup", "default"), "default");
    EXPECT_FALSE(missing->isLoaded());
}

// Tar archives and reproducible packages often give every file the time 0,
// which is also the time of a record not loaded yet: such files still load,
// once per first holder, and reload only when their time changes.
TEST_F(HoResourceManagerTest, FilesOfTimeZeroLoad)
{
    fixtures::writeTar(folder / "data.tar", {{"data/game.cfg", "startup=intro\n", '0', 0},
                                             {"wall.png", "picture", '0', 0}});
    ASSERT_TRUE(KResource::addArchive("data.tar", ""));
    ASSERT_EQ(KResource::getFileInfo("wall.png").modificationTime, 0);
    HoResourceManager cache;

    HoConfiguration* config = cache.getConfiguration("data/game.cfg", true);
    EXPECT_TRUE(config->isLoaded());
    EXPECT_STREQ(config->getText("startup", "default"), "intro");

    TestTexture* wall = cache.getOrCreate<TestTexture>("wall.png");
    cache.acquire(wall);
    cache.acquire(wall);
    cache.reloadChangedFiles();
    EXPECT_EQ(wall->loads, 1) << "an unchanged file loads once";
    cache.release(wall);
    cache.release(wall);
    EXPECT_FALSE(wall->isLoaded());
    cache.acquire(wall);
    EXPECT_EQ(wall->loads, 2) << "acquired again after the last release";

    // The same name on disk, newer: the data folder comes after the archives,
    // so the archive's entry still stands and nothing reloads.
    fixtures::writeFile(folder / "wall.png", "newer");
    cache.reloadChangedFiles();
    EXPECT_EQ(wall->loads, 2);
    // With the archive gone the file is the disk's, of another time.
    KResource::removeAllArchives();
    cache.reloadChangedFiles();
    EXPECT_EQ(wall->loads, 3);
}

TEST_F(HoResourceManagerTest, GraphicsAreDroppedAndReloadedByKind)
{
    for (const char* name : {"a.png", "b.png", "c.ktext", "d.ogv"})
        fixtures::writeFile(folder / name, "data");
    HoResourceManager cache;
    TestTexture* texture = cache.getOrCreate<TestTexture>("a.png");
    TestFont* font = cache.getOrCreate<TestFont>("c.ktext");
    TestAtlasTexture* atlas = cache.getOrCreate<TestAtlasTexture>("b.png");
    atlas->mode = 2;
    TestVideo* video = cache.getOrCreate<TestVideo>("d.ogv");
    TestTexture* unheld = cache.getOrCreate<TestTexture>("b.png");
    for (HoResource* record : std::initializer_list<HoResource*>{texture, font, atlas, video})
        cache.acquire(record);
    g_events.clear();

    cache.unloadGraphics();
    EXPECT_EQ(g_events, (std::vector<std::string>{"unload b.png", "unload a.png", "unload c.ktext"}));
    for (HoResource* record : std::initializer_list<HoResource*>{texture, font, atlas}) {
        EXPECT_EQ(record->refCount(), 1) << record->name();
        EXPECT_FALSE(record->isLoaded()) << record->name();
    }
    EXPECT_TRUE(video->loaded);
    EXPECT_EQ(unheld->unloads, 0);

    g_events.clear();
    cache.reloadChangedFiles();
    EXPECT_EQ(g_events, (std::vector<std::string>{"load a.png", "load b.png", "load c.ktext"}));
    EXPECT_TRUE(texture->isLoaded());
}

TEST_F(HoResourceManagerTest, FirstLoadWaitsForTheForegroundExceptForSounds)
{
    fixtures::writeFile(folder / "a.png", "picture");
    fixtures::writeFile(folder / "b.png", "picture");
    fixtures::writeFile(folder / "click.ogg", "sound");
    HoResourceManager cache;
    TestTexture* texture = cache.getOrCreate<TestTexture>("a.png");
    TestSound* sound = cache.getOrCreate<TestSound>("click.ogg");

    // No hooks: no window, no wait.
    cache.acquire(texture);
    EXPECT_EQ(texture->loads, 1);
    cache.release(texture);

    int backgroundChecks = 3;  // the window comes back after three checks
    int foregroundChecks = 0;
    int pumps = 0;
    bool quit = false;
    HoResourceManager::WindowHooks hooks;
    hooks.isForeground = [&] {
        ++foregroundChecks;
        return backgroundChecks-- <= 0;
    };
    hooks.isQuitRequested = [&] { return quit; };
    int loadsSeenWhileWaiting = -1;
    hooks.processMessages = [&] {
        ++pumps;
        loadsSeenWhileWaiting = texture->loads;
    };
    cache.setWindowHooks(hooks);

    cache.acquire(texture);
    EXPECT_EQ(pumps, 3);  // the messages were processed while waiting
    EXPECT_EQ(loadsSeenWhileWaiting, 1);  // and the load came after the wait
    EXPECT_EQ(texture->loads, 2);

    // A configuration got and acquired in one call waits as well.
    fixtures::writeFile(folder / "data/game.cfg", "startup=intro\n");
    backgroundChecks = 2;
    pumps = 0;
    HoConfiguration* config = cache.getConfiguration("data/game.cfg", true);
    EXPECT_EQ(pumps, 2);
    EXPECT_STREQ(config->getText("startup", ""), "intro");

    // A sound, and a second holder, never wait.
    backgroundChecks = 1000;
    foregroundChecks = 0;
    cache.acquire(sound);
    cache.acquire(texture);
    EXPECT_EQ(foregroundChecks, 0);
    EXPECT_EQ(sound->loads, 1);
    EXPECT_EQ(texture->refCount(), 2);

    // A quit request ends the wait without loading; the count stays raised.
    TestTexture* other = cache.getOrCreate<TestTexture>("b.png");
    quit = true;
    pumps = 0;
    cache.acquire(other);
    EXPECT_EQ(other->refCount(), 1);
    EXPECT_EQ(other->loads, 0);
    EXPECT_EQ(pumps, 0);
}

// A close of the window that came in the middle of a long frame is noticed
// by the main thread's next texture load: from then on textures are taken
// without loading, so the close is not held up; other records still load.
// Other threads read the published state.
TEST_F(HoResourceManagerTest, TexturesAreTakenWithoutLoadingOnceAQuitIsRequested)
{
    for (const char* file : {"a.png", "b.png", "c.png", "click.ogg"})
        fixtures::writeFile(folder / file, "data");
    fixtures::writeFile(folder / "data/game.cfg", "startup=intro\n");
    HoResourceManager cache;
    bool closeWaiting = false;
    std::atomic<bool> published{false};
    HoResourceManager::WindowHooks hooks;
    hooks.isForeground = [] { return true; };
    hooks.isQuitRequested = [&] { return published.load(); };
    hooks.noticeQuitRequest = [&] { return closeWaiting; };
    cache.setWindowHooks(hooks);

    TestTexture* before = cache.getOrCreate<TestTexture>("a.png");
    cache.acquire(before);
    EXPECT_EQ(before->loads, 1);

    closeWaiting = true;
    TestTexture* after = cache.getOrCreate<TestTexture>("b.png");
    cache.acquire(after);
    EXPECT_EQ(after->loads, 0);
    EXPECT_EQ(after->refCount(), 1);
    cache.release(after);
    EXPECT_EQ(after->refCount(), 0);
    TestSound* sound = cache.getOrCreate<TestSound>("click.ogg");
    cache.acquire(sound);
    EXPECT_EQ(sound->loads, 1);
    HoConfiguration* config = cache.getConfiguration("data/game.cfg", true);
    EXPECT_STREQ(config->getText("startup", ""), "intro");

    TestTexture* elsewhere = cache.getOrCreate<TestTexture>("c.png");
    std::thread([&] { cache.acquire(elsewhere); }).join();
    EXPECT_EQ(elsewhere->loads, 1);
    published = true;
    cache.release(elsewhere);
    std::thread([&] { cache.acquire(elsewhere); }).join();
    EXPECT_EQ(elsewhere->loads, 1);
}

TEST_F(HoResourceManagerTest, DestructionFreesEveryRecordWithoutUnloading)
{
    fixtures::writeFile(folder / "a.png", "picture");
    int unloads = 0;
    {
        HoResourceManager cache;
        TestTexture* texture = cache.getOrCreate<TestTexture>("a.png");
        cache.acquire(texture);
        cache.getOrCreate<TestSound>("b.ogg");
        g_events.clear();
        unloads = texture->unloads;
    }
    EXPECT_EQ(g_freedData, 2);
    EXPECT_EQ(unloads, 0);
    EXPECT_TRUE(g_events.empty());
}

// A record still held at the quit may give back what it holds as its pool
// goes (a particle definition its picture's texture): the cache being
// destroyed takes no release, so no record of a pool already gone is touched
// and nothing is unloaded.
class TestHolder : public TestRecord<kResourceParticleSystem> {
public:
    ~TestHolder() override
    {
        if (cache != nullptr)
            cache->release(held);
    }
    HoResourceManager* cache = nullptr;
    HoResource* held = nullptr;
};

TEST_F(HoResourceManagerTest, DestructionTakesNoReleaseFromARecordBeingDestroyed)
{
    fixtures::writeFile(folder / "a.png", "picture");
    fixtures::writeFile(folder / "fire.txt", "particles");
    {
        HoResourceManager cache;
        TestTexture* texture = cache.getOrCreate<TestTexture>("a.png");
        cache.acquire(texture);
        TestHolder* holder = cache.getOrCreate<TestHolder>("fire.txt");
        holder->cache = &cache;
        holder->held = texture;
        g_events.clear();
    }
    EXPECT_TRUE(g_events.empty()) << g_events.front();
}

// The content-switch thread gets and acquires the resources of a new content
// while the main thread gets, acquires and releases those of the old one.
class HoResourceManagerThreads : public HoResourceManagerTest {};

TEST_F(HoResourceManagerThreads, TwoThreadsGetAndAcquireAtOnce)
{
    constexpr int kNames = 40;
    constexpr int kRounds = 400;
    for (int i = 0; i < kNames; ++i)
        fixtures::writeFile(folder / ("shared_" + std::to_string(i) + ".png"), "picture");
    HoResourceManager cache;

    std::atomic<int> notLoaded{0};
    auto work = [&](unsigned seed) {
        std::vector<TestTexture*> held;
        for (int round = 0; round < kRounds; ++round) {
            seed = seed * 1103515245u + 12345u;
            std::string name = "shared_" + std::to_string((seed >> 16) % kNames) + ".png";
            TestTexture* texture = cache.getOrCreate<TestTexture>(name.c_str(), 0, [](TestTexture* record) {
                record->logEvents = false;
                record->slowLoadYields = 20;
            });
            cache.acquire(texture);
            // Whoever acquired it first has finished loading it.
            notLoaded += !texture->loaded;
            held.push_back(texture);
            if (held.size() > 5) {
                cache.release(held.front());
                held.erase(held.begin());
            }
        }
        for (TestTexture* texture : held)
            cache.release(texture);
    };
    std::thread switchThread(work, 7u);
    work(11u);
    switchThread.join();

    EXPECT_EQ(notLoaded, 0);
    EXPECT_EQ(cache.count(), kNames + 1);  // one record per name, plus the volume table
    for (HoResource* record = cache.firstResource()->listNext(); record; record = record->listNext()) {
        auto* texture = static_cast<TestTexture*>(record);
        EXPECT_EQ(texture->refCount(), 0) << texture->name();
        EXPECT_EQ(texture->loads, texture->unloads) << texture->name();
        EXPECT_FALSE(texture->loaded) << texture->name();
    }
}

TEST_F(HoResourceManagerThreads, OnlyTheMainThreadPumpsMessagesWhileWaiting)
{
    fixtures::writeFile(folder / "a.png", "picture");
    HoResourceManager cache;
    TestTexture* texture = cache.getOrCreate<TestTexture>("a.png");

    std::atomic<bool> foreground{false};
    std::atomic<int> checks{0};
    std::atomic<int> pumps{0};
    HoResourceManager::WindowHooks hooks;
    hooks.isForeground = [&] {
        ++checks;
        return foreground.load();
    };
    hooks.isQuitRequested = [] { return false; };
    int loadsSeenWhileWaiting = -1;
    hooks.processMessages = [&] {
        ++pumps;
        loadsSeenWhileWaiting = texture->loads;
    };
    cache.setWindowHooks(hooks);  // installed by this thread: the main thread

    std::thread switchThread([&] { cache.acquire(texture); });
    while (checks < 3)
        std::this_thread::yield();
    // The waiting thread holds no lock: the main thread keeps using the cache.
    TestTexture* other = cache.getOrCreate<TestTexture>("b.png");
    EXPECT_EQ(other->refCount(), 0);
    foreground = true;
    switchThread.join();

    EXPECT_EQ(pumps, 0);
    EXPECT_EQ(texture->loads, 1);
    EXPECT_EQ(texture->refCount(), 1);
}

namespace {

// A texture whose load stays open until the test lets it end.
class GatedTexture : public HoResource {
public:
    static constexpr int kKind = kResourceTexture;
    int getLoadMode() const override { return 2; }
    void load(HoResourceManager*) override
    {
        std::unique_lock lock(gateLock);
        inside = true;
        gateChanged.notify_all();
        gateChanged.wait(lock, [this] { return open; });
        loaded = true;
    }
    void unload(HoResourceManager*) override { loaded = false; }

    void waitUntilInside()
    {
        std::unique_lock lock(gateLock);
        gateChanged.wait(lock, [this] { return inside; });
    }
    void letGo()
    {
        std::lock_guard lock(gateLock);
        open = true;
        gateChanged.notify_all();
    }

    std::mutex gateLock;
    std::condition_variable gateChanged;
    bool inside = false;
    bool open = false;
    bool loaded = false;  // written by the loading thread before the gate's lock is let go
};

} // namespace

// A load runs outside the cache lock: while the switch thread decodes a
// picture, the main thread gets records, holds and lets go of loaded ones
// and walks the cache, and the walk passes over the record being loaded. A
// second holder of that record gets it complete.
TEST_F(HoResourceManagerThreads, TheMainThreadUsesTheCacheWhileAnotherThreadLoads)
{
    HoResourceManager cache;
    auto* slow = cache.getOrCreate<GatedTexture>("slow.png");
    auto* ready = cache.getOrCreate<GatedTexture>("ready.png");
    ready->letGo();
    cache.acquire(ready);

    std::thread switchThread([&] { cache.acquire(slow); });
    slow->waitUntilInside();

    // None of these may wait for the load: the gate opens only after them.
    // (A first load of another record would: loads take turns.)
    cache.getOrCreate<GatedTexture>("other.png");
    cache.acquire(ready);
    cache.release(ready);
    std::vector<std::string> walked;
    cache.forEachSettled(kResourceTexture, [&](HoResource* record) { walked.push_back(record->name()); });
    EXPECT_EQ(walked, (std::vector<std::string>{"ready.png", "other.png"}));

    bool secondHolderSawItLoaded = false;
    std::thread secondHolder([&] {
        cache.acquire(slow);
        secondHolderSawItLoaded = slow->loaded;
    });
    slow->letGo();
    switchThread.join();
    secondHolder.join();
    EXPECT_TRUE(secondHolderSawItLoaded);
    EXPECT_EQ(slow->refCount(), 2);
    walked.clear();
    cache.forEachSettled(kResourceTexture, [&](HoResource* record) { walked.push_back(record->name()); });
    EXPECT_EQ(walked, (std::vector<std::string>{"slow.png", "ready.png", "other.png"}));
}

// Once the main thread notices a close it skips the texture loads it would
// start itself, and only those: a texture already loaded is counted as usual,
// and one the switch thread is loading (the switch thread has not learnt of
// the close yet) is waited for, so the main thread never holds it half made.
TEST_F(HoResourceManagerThreads, AQuitSkipsOnlyTheLoadsTheMainThreadWouldStart)
{
    HoResourceManager cache;
    std::atomic<bool> closeWaiting{false};
    HoResourceManager::WindowHooks hooks;
    hooks.isForeground = [] { return true; };
    hooks.isQuitRequested = [] { return false; };  // not published to other threads yet
    hooks.noticeQuitRequest = [&] { return closeWaiting.load(); };
    cache.setWindowHooks(hooks);
    auto* ready = cache.getOrCreate<GatedTexture>("ready.png");
    auto* unseen = cache.getOrCreate<GatedTexture>("unseen.png");
    auto* loading = cache.getOrCreate<GatedTexture>("loading.png");
    ready->letGo();
    unseen->letGo();
    cache.acquire(ready);

    closeWaiting = true;
    cache.acquire(ready);
    EXPECT_EQ(ready->refCount(), 2);
    EXPECT_TRUE(ready->loaded);
    cache.acquire(unseen);
    EXPECT_EQ(unseen->refCount(), 1);
    EXPECT_FALSE(unseen->inside) << "a first load is skipped";

    std::thread switchThread([&] { cache.acquire(loading); });
    loading->waitUntilInside();
    std::atomic<bool> mainAcquires{false};
    std::thread gateKeeper([&] {
        while (!mainAcquires.load())
            std::this_thread::yield();
        loading->letGo();
    });
    mainAcquires = true;
    cache.acquire(loading);
    EXPECT_TRUE(loading->loaded) << "the second holder returned before the load ended";
    switchThread.join();
    gateKeeper.join();
    EXPECT_EQ(loading->refCount(), 2);
}

// The window's pause and resume walk the videos while the switch thread adds
// and loads the records of a new content.
TEST_F(HoResourceManagerThreads, VideosPauseAndResumeWhileAnotherThreadAddsRecords)
{
    HoResourceManager cache;
    for (int i = 0; i < 5; ++i)
        cache.acquire(cache.getVideo(("old_" + std::to_string(i) + ".ogv").c_str()));
    std::atomic<bool> built{false};
    std::thread switchThread([&] {
        for (int i = 0; i < 300; ++i) {
            cache.acquire(cache.getVideo(("new_" + std::to_string(i) + ".ogv").c_str()));
            cache.getSound(("new_" + std::to_string(i) + ".ogg").c_str(), false);
        }
        built = true;
    });
    int walks = 0;
    while (!built.load() || walks < 3) {
        cache.pauseVideos();
        cache.resumeVideos();
        int sounds = 0;
        cache.forEachSettled(kResourceSound, [&](HoResource*) { ++sounds; });
        EXPECT_LE(sounds, 300);
        ++walks;
    }
    switchThread.join();
    int videos = 0;
    cache.forEachSettled(kResourceVideo, [&](HoResource*) { ++videos; });
    EXPECT_EQ(videos, 305);
}
