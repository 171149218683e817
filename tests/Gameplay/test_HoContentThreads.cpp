// The save writer of a content: newest job first, merging by path, every
// queued job written before the content goes, and the writer done before
// any scene is deleted.
#include "ContentFixture.h"

#include "Core/HoNameTable.h"
#include "Gameplay/HoInventoryItem.h"
#include "Kit/Base/KSystem.h"
#include "Saves/HoSaveContainer.h"
#include "Saves/HoSaveFileHolds.h"
#include "Saves/HoSaveWriter.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

using contenttest::ContentFixture;

namespace {

class HoContentThreads : public ContentFixture {};

// What a write step saw.
struct Written {
    std::string path;
    std::string text;
    std::string owner;
    int registeredScenes = 0;
    bool ownerMarked = false;
};

class WriteLog {
public:
    void add(Written entry)
    {
        std::lock_guard guard(lock_);
        entries_.push_back(std::move(entry));
    }
    std::vector<Written> entries() const
    {
        std::lock_guard guard(lock_);
        return entries_;
    }

private:
    mutable std::mutex lock_;
    std::vector<Written> entries_;
};

// An item whose deletion (a step of the content's destruction that comes
// before the scenes') lets the writer go on.
class GateItem : public HoInventoryItem {
public:
    explicit GateItem(std::promise<void>& gate) : HoInventoryItem("gate_item"), gate_(gate) {}
    ~GateItem() override { gate_.set_value(); }

private:
    std::promise<void>& gate_;
};

} // namespace

TEST(HoSaveWriterThreads, NewestFirstAndOneJobPerPath)
{
    std::atomic<bool> contentMark{false};
    WriteLog log;
    {
        HoSaveWriter writer(contentMark);
        writer.setWriteStep([&](const HoSaveJob& job) {
            log.add({job.path, job.text, "", 0, contentMark.load()});
            return true;
        });
        writer.queue(new HoSaveJob("a.sav", "first a", nullptr));
        writer.queue(new HoSaveJob("b.sav", "b", nullptr));
        writer.queue(new HoSaveJob("c.sav", "c", nullptr));
        writer.queue(new HoSaveJob("a.sav", "second a", nullptr));
        writer.queue(nullptr);
        EXPECT_EQ(writer.queuedCount(), 3);
        ASSERT_TRUE(writer.start());
    }
    std::vector<Written> written = log.entries();
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[0].path, "c.sav");
    EXPECT_EQ(written[1].path, "b.sav");
    EXPECT_EQ(written[2].path, "a.sav");
    EXPECT_EQ(written[2].text, "second a");
    for (const Written& entry : written)
        EXPECT_TRUE(entry.ownerMarked) << entry.path;  // jobs without owner mark the content
    EXPECT_FALSE(contentMark.load());
}

TEST(HoSaveWriterThreads, ALoaderTakesTheQueuedTextOrWaitsForTheWrite)
{
    std::atomic<bool> contentMark{false};
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> go = release.get_future().share();
    std::atomic<int> writes{0};
    std::atomic<bool> firstDone{false};
    // Made after what its write step uses: its end writes the jobs still
    // queued, which runs the step once more.
    HoSaveWriter writer(contentMark);
    writer.setWriteStep([&](const HoSaveJob&) {
        if (writes.fetch_add(1) == 0) {
            entered.set_value();
            go.wait();
            firstDone.store(true);
        }
        return true;
    });
    writer.queue(new HoSaveJob("a.sav", "old", nullptr));
    ASSERT_TRUE(writer.start());
    entered.get_future().wait();  // "a.sav" is being written from here on

    std::string text;
    EXPECT_FALSE(writer.pendingText("b.sav", text));  // neither queued nor written: no wait

    // A newer text queued while the file is written is what a load gets.
    writer.queue(new HoSaveJob("c.sav", "queued", nullptr));
    EXPECT_TRUE(writer.pendingText("c.sav", text));
    EXPECT_EQ(text, "queued");
    text.clear();
    EXPECT_TRUE(HoSaveWriter::pendingTextAnywhere("c.sav", text));  // found without knowing the writer
    EXPECT_EQ(text, "queued");

    // The file being written: the load returns only once it is on disk. The
    // write goes on once the load waits for it (the limit only keeps a broken
    // build from hanging).
    KSystem::clearLog();
    std::thread releaser([&] {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (KSystem::logText().find("Tryed loading while saving: a.sav") == std::string::npos &&
               std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        release.set_value();
    });
    EXPECT_FALSE(writer.pendingText("a.sav", text));
    EXPECT_TRUE(firstDone.load());
    EXPECT_NE(KSystem::logText().find("Tryed loading while saving: a.sav"), std::string::npos);
    releaser.join();
}

// The writer rises two steps above the thread that started it where the
// system lets a thread rise (a probe thread finds out), and otherwise keeps
// that thread's priority.
TEST(HoSaveWriterThreads, TheWriterRunsAtARaisedPriorityWhereAllowed)
{
    bool allowed = false;
    int probeBase = 0;
    std::thread probe([&] {
        probeBase = KSystem::threadNiceValue();
        allowed = KSystem::raiseThreadPriority(HoSaveWriter::kRaisedPrioritySteps);
    });
    probe.join();
    const int base = KSystem::threadNiceValue();
    ASSERT_EQ(probeBase, base);

    std::atomic<bool> contentMark{false};
    std::atomic<int> writerNice{1000};
    std::promise<void> written;
    {
        HoSaveWriter writer(contentMark);
        writer.setWriteStep([&](const HoSaveJob&) {
            writerNice = KSystem::threadNiceValue();
            written.set_value();
            return true;
        });
        writer.queue(new HoSaveJob("a.sav", "a", nullptr));
        ASSERT_TRUE(writer.start());
        // Written by the writer's thread, not by the end's drain.
        written.get_future().wait();
    }
    EXPECT_EQ(writerNice.load(), allowed ? std::max(base - HoSaveWriter::kRaisedPrioritySteps, -20) : base);
}

TEST(HoSaveWriterThreads, ContainersAreWrittenAndAMissingFolderSkipsOnlyItsJob)
{
    fixtures::DataFolder folder;
    std::atomic<bool> contentMark{false};
    {
        HoSaveWriter writer(contentMark);
        ASSERT_TRUE(writer.start());
        writer.queue(new HoSaveJob((folder / "one.sav").c_str(), "<one/>", nullptr));
        writer.queue(new HoSaveJob((folder / "missing/two.sav").c_str(), "<two/>", nullptr));
        writer.queue(new HoSaveJob((folder / "three.sav").c_str(), "<three/>", nullptr));
        // The failure is kept as the write ends: once the job is neither
        // queued nor being written, it is there.
        std::string text;
        while (writer.pendingText(folder / "missing/two.sav", text))
            std::this_thread::yield();
        EXPECT_EQ(writer.takeFailedFolder(), folder / "missing") << "kept for the content to tell";
        EXPECT_EQ(writer.takeFailedFolder(), "") << "once";
    }
    for (const auto& [file, text] : {std::pair{"one.sav", "<one/>"}, std::pair{"three.sav", "<three/>"}}) {
        std::string read;
        EXPECT_EQ(HoSaveContainer::read(folder / file, read), HoSaveContainer::ReadResult::read) << file;
        EXPECT_EQ(read, text);
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
}

// Two contents' writers owe one file (the profiles list): one writes it
// while the other waits, never both at once through the one temporary file.
TEST(HoSaveWriterThreads, TwoWritersWriteOneFileOneAtATime)
{
    fixtures::DataFolder folder;
    const std::string path = folder / "profiles/global.sav";
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> go = release.get_future().share();
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    WriteLog log;
    auto write = [&](const HoSaveJob& job) {
        if (inside.fetch_add(1) > 0)
            overlapped.store(true);
        if (job.text == "older") {
            entered.set_value();
            go.wait();
        }
        log.add({job.path, job.text, "", 0, false});
        inside.fetch_sub(1);
        return true;
    };
    std::atomic<bool> firstMark{false};
    std::atomic<bool> secondMark{false};
    {
        HoSaveWriter first(firstMark);
        HoSaveWriter second(secondMark);
        first.setWriteStep(write);
        second.setWriteStep(write);
        first.queue(new HoSaveJob(path.c_str(), "older", nullptr));
        ASSERT_TRUE(first.start());
        entered.get_future().wait();  // the first writer is inside the file from here on
        second.queue(new HoSaveJob(path.c_str(), "newer", nullptr));
        ASSERT_TRUE(second.start());
        // The first write ends once the second waits for the file, or has
        // gone in beside it (the limit only keeps a broken build from hanging).
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (HoSaveFileHolds::waitingFor(path) == 0 && !overlapped.load() &&
               std::chrono::steady_clock::now() < limit)
            std::this_thread::yield();
        release.set_value();
    }
    EXPECT_FALSE(overlapped.load()) << "two threads wrote the file at once";
    std::vector<Written> written = log.entries();
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].text, "older");
    EXPECT_EQ(written[1].text, "newer");
}

// Whichever writer gets to a shared file last, the newest text stays, and a
// loader no longer takes an older text still queued for it.
TEST(HoSaveWriterThreads, AnOlderTextNeverLandsOverANewerOne)
{
    fixtures::DataFolder folder;
    const std::string path = folder / "global.sav";
    std::atomic<bool> olderMark{false};
    std::atomic<bool> newerMark{false};
    // Never started: its job is written at its end, after the newer one.
    auto older = std::make_unique<HoSaveWriter>(olderMark);
    older->queue(new HoSaveJob(path.c_str(), "<older/>", nullptr));
    {
        HoSaveWriter newer(newerMark);
        newer.queue(new HoSaveJob(path.c_str(), "<newer/>", nullptr));
    }
    std::string text;
    EXPECT_FALSE(HoSaveWriter::pendingTextAnywhere(path, text)) << text;
    older.reset();
    ASSERT_EQ(HoSaveContainer::read(path, text), HoSaveContainer::ReadResult::read);
    EXPECT_EQ(text, "<newer/>");
}

// A profile's saves deleted while the writer owes its folder files: the one
// being written ends first, the queued ones are dropped, and none brings the
// deleted save back or fails into the removed folder.
TEST_F(HoContentThreads, ADeletedProfilesSavesAreNotWrittenAfterwards)
{
    HoContent* content = start("", "serialization.xml=1\n");
    HoSaveWriter* writer = content->saveWriter();
    ASSERT_NE(writer, nullptr);
    content->profileSlot(1).name->setText(internName("Anna"));
    const std::string saveFolder = folder / "state/profile_Anna_main";
    std::filesystem::create_directories(saveFolder);
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> go = release.get_future().share();
    std::atomic<int> writes{0};
    writer->setWriteStep([&](const HoSaveJob& job) {
        if (writes.fetch_add(1) == 0) {
            entered.set_value();
            go.wait();
        }
        return HoSaveWriter::writeContainer(job);
    });
    content->queueSaveJob(new HoSaveJob((saveFolder + "/global.sav").c_str(), "<global/>", nullptr));
    entered.get_future().wait();  // a file of the folder is being written from here on
    for (const char* file : {"/hall.sav", "/tasks_data.sav"})
        content->queueSaveJob(new HoSaveJob((saveFolder + file).c_str(), "<scene/>", nullptr));

    KSystem::clearLog();
    // The write goes on once the deletion waits for it (the limit only keeps
    // a broken build from hanging).
    std::thread releaser([&] {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (KSystem::logText().find("its folder's files go once it is done") == std::string::npos &&
               std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        release.set_value();
    });
    EXPECT_TRUE(content->deleteProfileSaves(1));
    releaser.join();
    writer->requestStop();
    writer->join();
    EXPECT_FALSE(std::filesystem::exists(saveFolder));
    EXPECT_EQ(writer->takeFailedFolder(), "") << "no job was left for the removed folder";
    EXPECT_TRUE(std::filesystem::exists(folder / "state/profiles/global.sav")) << "the list is saved";
}

TEST_F(HoContentThreads, DestructionWritesEveryQueuedJobBeforeAnySceneGoes)
{
    HoContent* content = start("../../data/scenes/harbour/harbour\n../../data/scenes/harbour/zz_desk/zz_desk\n"
                               "../../data/scenes/cave/cave\n",
                               "serialization.xml=1\n");
    ASSERT_NE(content->saveWriter(), nullptr);
    const int sceneCount = content->scenes().count;
    ASSERT_EQ(sceneCount, 4);

    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    WriteLog log;
    content->saveWriter()->setWriteStep([&, content](const HoSaveJob& job) {
        // Waits until the content is being destroyed, then looks at what the
        // job points to.
        opened.wait();
        log.add({job.path, job.text, job.owner != nullptr ? job.owner->name : "", content->scenes().count,
                 job.owner != nullptr && job.owner->beingSaved.load()});
        return true;
    });
    content->items().add(new GateItem(gate));
    for (int i = 0; i < 5; ++i) {
        HoScene* owner = content->scenes()[i % sceneCount];
        content->queueSaveJob(new HoSaveJob(("job" + std::to_string(i)).c_str(), "text", owner));
    }

    engine.reset();  // destroys the content

    std::vector<Written> written = log.entries();
    ASSERT_EQ(written.size(), 5u);
    for (const Written& entry : written) {
        SCOPED_TRACE(entry.path);
        EXPECT_EQ(entry.registeredScenes, sceneCount);
        EXPECT_TRUE(entry.ownerMarked);
        EXPECT_FALSE(entry.owner.empty());
    }
}
