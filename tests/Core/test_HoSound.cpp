// Tests of the sound resources: the name grammar (flags, files by extension,
// numbered variants, volume entries), the volume rule, loading and its
// failures, and the cache's sound lists. Sounds load through OpenAL Soft's
// null driver (ALSOFT_DRIVERS=null), which opens a device with threads of its
// own; what is heard is checked by the wave-writer program in tests/Core/wave.
#include "Core/HoConfiguration.h"
#include "Core/HoMessages.h"
#include "Core/HoNameTable.h"
#include "Core/HoResourceManager.h"
#include "Core/HoSound.h"
#include "Core/HoSoundPlays.h"
#include "Kit/KSound.h"
#include "Kit/KSoundTestFiles.h"
#include "Support/ArchiveFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;

// Filled by collectMessage and emptied in SetUp, so a test sees just its own messages.
// LoadFailures empties it again before each case to compare the whole list with one expected text.
std::vector<std::string> g_messages;

// Copies the text into a std::string, so the pointer need not outlive the call.
void collectMessage(const char* text, void*, Strova*) { g_messages.push_back(text); }

// Gives each test a small data folder and a cache whose sound hooks read the members mix,
// contentRuns and runtimeLoading. The hooks capture the fixture, so a test changes those members
// and the next call that asks a hook sees the new value. The name table and its scope are declared
// before the cache and outlive it.
class SoundCacheFixture : public testing::Test {
protected:
    void SetUp() override
    {
        g_messages.clear();
        writeSound("data/sounds/click.ogg", 0.1);
        writeSound("data/sounds/click.wav", 0.1);  // shadowed by the .ogg
        writeSound("data/sounds/bell.wav", 0.1);
        // Three seconds, so it is still playing when the release pass runs right after its start.
        writeSound("data/sounds/long.wav", 3);
        // The two step files differ in extension and there is no step03, so numbered variants must
        // each find their own file.
        writeSound("data/sounds/step01.wav", 0.1);
        writeSound("data/sounds/step02.ogg", 0.1);
        writeSound("data/voice/hello.wav", 0.1);
        writeSound("data/music/theme.ogg", 0.1);
        writeSound("click.ogg", 0.1);
        // Entries are keyed by file name with extension and without a folder: theme.ogg lies in
        // data/music and still gets its 0.9 from this table. bell.wav has no entry, so its factor
        // does not enter the volume.
        fixtures::writeFile(folder / "data/sounds/volumes.cfg", "click.ogg=0.5\ntheme.ogg=0.9\nlong.wav=1\n");
        cache = std::make_unique<HoResourceManager>();
        // The return value says whether content runs; while it is false, play and setVolume leave
        // the kit's sound untouched.
        cache->setSoundHooks({[this](HoSoundMix& out) {
                                  out = mix;
                                  return contentRuns;
                              },
                              [this] { return runtimeLoading; }});
    }
    void TearDown() override
    {
        // The cache goes before the kit, because several tests end with sounds still held and
        // those must be dropped while the kit is up. Shutting the kit down here also keeps one
        // test's device out of the next.
        cache.reset();
        KSound::shutdown();
    }

    // Writes a mono 440 Hz tone at half amplitude, as Ogg when the name ends in .ogg and otherwise
    // as a 16-bit wave. Missing folders are made first. An existing file is replaced, which
    // LoadFailures uses to mend a broken one.
    void writeSound(const std::string& name, double seconds)
    {
        const bool ogg = name.ends_with(".ogg");
        std::filesystem::create_directories(std::filesystem::path(folder / name).parent_path());
        soundtest::writeFile(folder / name, ogg ? soundtest::encodeOggTone(1, kRate, seconds, 440, 0.5)
                                                : soundtest::makeWav(1, kRate, 16, soundtest::sineValues(1, kRate, seconds, 440, 0.5)));
    }

    HoNameTable names;
    HoNameTableScope scope{&names};
    fixtures::DataFolder folder;
    HoMessageHookScope messages{collectMessage, nullptr};
    std::unique_ptr<HoResourceManager> cache;
    HoSoundMix mix;
    bool contentRuns = true;
    bool runtimeLoading = false;
};

using HoSoundNames = SoundCacheFixture;
using HoSoundThreads = SoundCacheFixture;

} // namespace

// Records are made but not acquired here, so flags, path and volume entry must be known from the
// name and the files alone, with no kit sound loaded.
TEST_F(HoSoundNames, FlagsFilesAndVolumeEntries)
{
    struct Case {
        const char* name;
        const char* path;
        int type;
        bool loop, voice, cutscene, music;
        float volumeFactor;  // 0: no entry
    };
    // Flags are cut out wherever they stand: "th!e@me&" loses all three and leads to theme.ogg. In
    // "a@b@" the first "@" goes and the second stays in the file name, giving "ab@.wav". An .ogg
    // file is preferred and streamed; with neither file present the path falls back to .wav. Music
    // follows from the data/music folder, in that exact case, and not from "&", as "a&b&" shows.
    const Case cases[] = {
        {"data/sounds/click@", "data/sounds/click.ogg", HoSound::kTypeStream, true, false, false, false, 0.5f},
        {"data/sounds/bell@", "data/sounds/bell.wav", HoSound::kTypeSample, true, false, false, false, 0},
        {"data/sounds/none", "data/sounds/none.wav", HoSound::kTypeSample, false, false, false, false, 0},
        {"data/voice/hello!", "data/voice/hello.wav", HoSound::kTypeSample, false, true, false, false, 0},
        {"data/music/theme&", "data/music/theme.ogg", HoSound::kTypeStream, false, false, true, true, 0.9f},
        {"data/music/th!e@me&", "data/music/theme.ogg", HoSound::kTypeStream, true, true, true, true, 0.9f},
        // Only the first "@" and "!" and the last "&" are flags.
        {"data/sounds/a@b@", "data/sounds/ab@.wav", HoSound::kTypeSample, true, false, false, false, 0},
        {"data/sounds/a&b&", "data/sounds/a&b.wav", HoSound::kTypeSample, false, false, true, false, 0},
        {"data/Music/theme", "data/Music/theme.wav", HoSound::kTypeSample, false, false, false, false, 0},
        // Without a "/" the volume table is not asked.
        {"click", "click.ogg", HoSound::kTypeStream, false, false, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HoSound* sound = cache->getSound(c.name, false);
        ASSERT_NE(sound, nullptr);
        EXPECT_STREQ(sound->name(), c.name) << "the record keeps its flags";
        EXPECT_STREQ(sound->path(), c.path);
        EXPECT_EQ(sound->type(), c.type);
        EXPECT_EQ(sound->loops(), c.loop);
        EXPECT_EQ(sound->isVoice(), c.voice);
        EXPECT_EQ(sound->isCutsceneMusic(), c.cutscene);
        EXPECT_EQ(sound->isMusic(), c.music);
        // Mode 1 is a single sound; a composite with variants answers 2.
        EXPECT_EQ(sound->getLoadMode(), 1);
        EXPECT_EQ(sound->refCount(), 0);
        EXPECT_EQ(sound->kitSound(), nullptr);
        // The entry is null for a sound the table does not list, which the check below turns into
        // 0 to match the case table.
        const HoConfigurationValue* entry = sound->volumeEntry();
        EXPECT_FLOAT_EQ(entry ? entry->asFloat : 0.0f, c.volumeFactor);
    }
    // Records are looked up by the full name with its flags, so the same name gives the same
    // pointer.
    EXPECT_EQ(cache->getSound("data/sounds/click@", false), cache->getSound("data/sounds/click@", false));
    EXPECT_NE(cache->getSound("data/sounds/click@", false), cache->getSound("data/sounds/click", false))
        << "names with other flags are other records of the same file";
}

// The number after ":" is a count: "step:2" stands for step01 and step02, written with two digits.
// Text after the count is kept, so "wave:2_far" gives wave01_far and wave02_far. Each variant then
// picks its extension by itself, and step03, which has no file, still becomes a variant with a
// .wav path. A count that is zero, missing or not a number gives no variants and an ordinary load
// mode.
TEST_F(HoSoundNames, NumberedVariants)
{
    struct Case {
        const char* name;
        std::vector<std::string> variantPaths;
    };
    const Case cases[] = {
        {"data/sounds/step:3", {"data/sounds/step01.wav", "data/sounds/step02.ogg", "data/sounds/step03.wav"}},
        {"data/sounds/step:2@", {"data/sounds/step01.wav", "data/sounds/step02.ogg"}},
        {"data/sounds/wave:2_far", {"data/sounds/wave01_far.wav", "data/sounds/wave02_far.wav"}},
        {"data/sounds/step:0", {}},
        {"data/sounds/step:x", {}},
        {"data/sounds/step:", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HoSound* sound = cache->getSound(c.name, false);
        // Fatal on a mismatch, because the loop below uses the same index for both lists.
        ASSERT_EQ(sound->variants().size(), static_cast<int>(c.variantPaths.size()));
        EXPECT_EQ(sound->getLoadMode(), c.variantPaths.empty() ? 1 : 2);
        for (int i = 0; i < sound->variants().size(); ++i) {
            const HoSound* variant = sound->variants()[i];
            EXPECT_STREQ(variant->path(), c.variantPaths[static_cast<size_t>(i)].c_str());
            EXPECT_FALSE(variant->loops()) << "variants are plain sounds";
            EXPECT_FALSE(variant->isComposite());
            EXPECT_EQ(variant->refCount(), 0);
        }
    }
    HoSound* step = cache->getSound("data/sounds/step:3", false);
    EXPECT_STREQ(step->path(), "data/sounds/step:3") << "a composite has no file of its own";
    EXPECT_EQ(step->variants()[0], cache->getSound("data/sounds/step01", false)) << "variants are shared records";
}

// The kit's volume is the requested volume times the file's factor, the sound effect or voice
// option and the transition, scaled to 0..100 and rounded. For click this is 1 x 0.5 x 0.8 = 40,
// and 20 with the transition at 0.5. Music takes just the requested volume and the file factor, so
// theme stays at 90 with every option at 0.
TEST_F(HoSoundThreads, VolumeRule)
{
    struct Case {
        HoSoundPlay play;
        int kitVolume;
    };
    // The three numbers in braces are the effects option, the voice option and the transition; the
    // last bool makes the play ignore the transition. For bell, 0.125 gives 12.5 and so 13, and a
    // request of 3 would be 300 but ends at 100.
    const Case cases[] = {
        {{"file factor times sfx", "data/sounds/click", 1, {0.8f, 0.3f, 1}, false}, 40},
        {{"transition halfway", "data/sounds/click", 1, {0.8f, 0.3f, 0.5f}, false}, 20},
        {{"transition ignored", "data/sounds/click", 1, {0.8f, 0.3f, 0.5f}, true}, 40},
        {{"voice option for voices", "data/voice/hello!", 1, {0.8f, 0.4f, 1}, false}, 40},
        {{"voices follow the transition", "data/voice/hello!", 1, {0.8f, 0.4f, 0.25f}, false}, 10},
        {{"music ignores options and transition", "data/music/theme@", 1, {0, 0, 0}, false}, 90},
        {{"half volume rounds half away from zero", "data/sounds/bell", 0.125f, {1, 1, 1}, false}, 13},
        {{"above full is capped by the kit", "data/sounds/bell", 3, {1, 1, 1}, false}, 100},
        {{"sfx off is silent", "data/sounds/bell", 1, {0, 1, 1}, false}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.play.what);
        // Must be set before the start, since the hook hands this mix to the cache when the volume
        // is worked out.
        mix = c.play.mix;
        HoSound* sound = startPlay(*cache, c.play);
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(sound->kitSound()->getVolume(), c.kitVolume);
        // The requested volume is kept as given, before factors and capping: 3 stays 3 although
        // the kit is at 100.
        EXPECT_FLOAT_EQ(sound->requestedVolume(), c.play.volume);
        EXPECT_TRUE(sound->isPlaying());
        // Several cases share one record, so each stops and releases its sound before the next
        // begins.
        sound->stop();
        cache->release(sound);
    }

    // A later volume change keeps the choice of the last play.
    mix = {1, 1, 0.5f};
    HoSound* bell = cache->getSound("data/sounds/bell", true);
    bell->play(1, false, true);
    // The play above chose to ignore the transition. Were that choice forgotten, the 0.5
    // transition in the mix would make this 25 instead of 50.
    bell->setVolume(0.5f);
    EXPECT_EQ(bell->kitSound()->getVolume(), 50);

    // Pan and pitch are clamped.
    bell->play(1, false, false, 2.0f, 0.1f);
    // Pan 2 is held to 1, which the kit counts as 100, and pitch 0.1 is raised to the lower limit
    // of 0.5.
    EXPECT_EQ(bell->kitSound()->getPan(), 100);
    EXPECT_FLOAT_EQ(bell->kitSound()->getPitch(), 0.5f);
    bell->setPan(-0.125f);
    // NaN fails every ordered comparison, so a plain clamp could let it through; it has to be
    // caught separately.
    bell->setPitch(std::nanf(""));
    EXPECT_EQ(bell->kitSound()->getPan(), -13) << "half away from zero";
    EXPECT_FLOAT_EQ(bell->kitSound()->getPitch(), 1.0f) << "a pitch that is not a number is the sound's own";
    bell->stop();

    // While no content runs nothing plays and the volume only is remembered.
    contentRuns = false;
    // The earlier plays put bell on this list. It is emptied so that the last check shows the
    // refused play added nothing.
    cache->playingSounds().clear();
    bell->setVolume(0.2f);
    // Still the 50 of the last play, which followed the transition: 1 x 1 x 0.5.
    EXPECT_EQ(bell->kitSound()->getVolume(), 50);
    EXPECT_FLOAT_EQ(bell->requestedVolume(), 0.2f);
    bell->play(1);
    EXPECT_FALSE(bell->isPlaying());
    EXPECT_TRUE(cache->playingSounds().empty());
}

// The playing list takes a one-shot sound when it starts and does not repeat it on a second play.
// Looping sounds and composites are left out of it.
TEST_F(HoSoundThreads, PlayingListHoldsOneShotsOnce)
{
    HoSound* bell = cache->getSound("data/sounds/bell", true);
    HoSound* loop = cache->getSound("data/sounds/bell@", true);
    bell->play(1);
    bell->play(1);
    loop->play(1);
    ASSERT_EQ(cache->playingSounds().size(), 1);
    EXPECT_EQ(cache->playingSounds()[0], bell);
    EXPECT_TRUE(loop->isPlaying());

    HoSound* steps = cache->getSound("data/sounds/step:2", true);
    steps->play(1);
    EXPECT_EQ(steps->kitSound(), nullptr) << "a composite plays nothing itself";
    EXPECT_EQ(cache->playingSounds().size(), 1);
}

// A composite acquires its variants when its own count goes from 0 to 1 and releases them when it
// returns to 0. References held by others on the same variant are counted separately and must
// survive that.
TEST_F(HoSoundThreads, CompositesHoldTheirVariantsWhileHeld)
{
    HoSound* steps = cache->getSound("data/sounds/step:2", false);
    HoSound* first = steps->variants()[0];
    cache->acquire(first);  // a script holds one variant itself
    cache->acquire(steps);
    // One reference from the direct acquisition and one from the composite.
    EXPECT_EQ(first->refCount(), 2);
    EXPECT_EQ(steps->variants()[1]->refCount(), 1);
    EXPECT_NE(steps->variants()[1]->kitSound(), nullptr);
    cache->acquire(steps);
    EXPECT_EQ(first->refCount(), 2) << "a second holder loads nothing";
    cache->release(steps);
    cache->release(steps);
    // The first release left the composite with one holder, so the variants were untouched; the
    // second gave both back. The direct reference keeps this one loaded, while the other variant
    // falls to 0 and is unloaded.
    EXPECT_EQ(first->refCount(), 1);
    EXPECT_EQ(steps->variants()[1]->refCount(), 0);
    EXPECT_EQ(steps->variants()[1]->kitSound(), nullptr);

    // Without a sound device a composite takes no variant references, so
    // its release must not take away the script's.
    cache->release(first);
    KSound::shutdown();
    // The failed start leaves the kit without a device, the state the rest of the test needs, so
    // going on after a success would prove nothing.
    ASSERT_FALSE(KSound::initialize("no such device"));
    cache->acquire(first);
    cache->acquire(steps);
    cache->release(steps);
    // The composite must remember that it took no references. A release that gave them back
    // regardless would leave 0 here.
    EXPECT_EQ(first->refCount(), 1);
    EXPECT_EQ(first->kitSound(), nullptr) << "no device: sounds load empty";
    first->play(1);
    EXPECT_TRUE(cache->playingSounds().empty());
}

// A failed load leaves the record held but not loaded, with no kit sound. Playing it is harmless,
// and it is tried again when its count next rises from 0.
TEST_F(HoSoundThreads, LoadFailures)
{
    fixtures::writeFile(folder / "data/sounds/bad.ogg", "not an ogg file");
    fixtures::writeFile(folder / "data/sounds/junk.wav", "not a wave file");
    fixtures::writeFile(folder / "data/sounds/big.wav", "");
    // Grows the empty file to one byte over the limit, without building that much data in memory.
    std::filesystem::resize_file(folder / "data/sounds/big.wav", KSound::kMaxSampleFileSize + 1);

    struct Case {
        const char* name;
        const char* message;  // empty: nothing reported
        const char* askedBy = nullptr;
    };
    const Case cases[] = {
        {"data/sounds/big", "Error loading sound data/sounds/big.wav, (potential problem: max file size is 12MB)"},
        {"data/sounds/junk", "Error loading sound data/sounds/junk.wav, (potential problem: max file size is 12MB)"},
        {"data/sounds/bad", ""},  // a stream that fails reports nothing
        // A sound without a file is named once, when it is made, with the
        // script line that asked for it when one did.
        {"data/sounds/missing",
         "Sound data/sounds/missing: neither data/sounds/missing.ogg nor data/sounds/missing.wav exists; it plays "
         "nothing"},
        {"data/sounds/gone",
         "Sound data/sounds/gone: neither data/sounds/gone.ogg nor data/sounds/gone.wav exists; it plays nothing "
         "(asked for by script forest, line 12)",
         "script forest, line 12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_messages.clear();
        // The name of the asker is added to the message for a missing file and is null when no
        // script line is known.
        HoSound* sound = cache->getSound(c.name, true, c.askedBy);
        EXPECT_EQ(sound->kitSound(), nullptr);
        EXPECT_FALSE(sound->isLoaded()) << "the next acquisition tries again";
        if (*c.message)
            EXPECT_EQ(g_messages, std::vector<std::string>{c.message});
        else
            EXPECT_TRUE(g_messages.empty());
        sound->play(1);  // nothing to play, nothing breaks
        EXPECT_FALSE(sound->isPlaying());
    }

    // The file is mended: the next first acquisition loads it.
    HoSound* big = cache->getSound("data/sounds/big", false);
    // The loop above still holds this record once. The count has to reach 0, or the acquisition
    // below would be a second one and load nothing.
    cache->release(big);
    writeSound("data/sounds/big.wav", 0.1);
    cache->acquire(big);
    EXPECT_NE(big->kitSound(), nullptr);
}

// The pass gives back sounds that are marked and no longer playing: it takes them off their list,
// clears the mark and drops one reference. Each of the five sounds differs in one condition, so a
// wrong rule shows in the list that remains.
TEST_F(HoSoundThreads, ReleasePassGivesBackFinishedMarkedSounds)
{
    HoSound* finished = cache->getSound("data/sounds/bell", true);
    HoSound* playing = cache->getSound("data/sounds/long", true);
    HoSound* unmarked = cache->getSound("data/sounds/click", true);
    HoSound* ambience = cache->getSound("data/sounds/bell@", true);
    HoSound* stoppedLoop = cache->getSound("data/sounds/click@", true);
    for (HoSound* sound : {finished, playing, unmarked, ambience, stoppedLoop})
        sound->setReleaseMark(sound != unmarked);
    // The others are never started, and a sound that is not playing counts as finished.
    playing->play(1);
    auto& list = cache->playingSounds();
    // Starting the long sound already listed it. The list is rebuilt by hand so that its order is
    // known and sounds that play would not list are on it too.
    list.clear();
    for (HoSound* sound : {finished, playing, unmarked, ambience})
        list.add(sound);
    cache->commandSounds().add(stoppedLoop);

    // With "RuntimeSoundLoading" off the pass does nothing.
    cache->releaseFinishedSounds();
    EXPECT_EQ(list.size(), 4);
    EXPECT_EQ(cache->commandSounds().size(), 1);
    EXPECT_EQ(finished->refCount(), 1);
    EXPECT_TRUE(finished->releaseMark());

    runtimeLoading = true;
    cache->releaseFinishedSounds();
    // Just bell leaves the playing list, 4 to 3, and the order of the rest is kept, which the
    // index checks below rely on.
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0], playing);
    EXPECT_EQ(list[1], unmarked);
    EXPECT_EQ(list[2], ambience) << "a looping effect stays on the playing list";
    EXPECT_TRUE(cache->commandSounds().empty()) << "a stopped command loop is given back";
    for (HoSound* gone : {finished, stoppedLoop}) {
        EXPECT_EQ(gone->refCount(), 0);
        EXPECT_FALSE(gone->releaseMark());
        EXPECT_EQ(gone->kitSound(), nullptr);
    }
    EXPECT_EQ(playing->refCount(), 1);
    EXPECT_TRUE(playing->releaseMark());

    // Once stopped, the marked sound meets the rule and the next pass takes it, leaving the
    // unmarked one and the looping one.
    playing->stop();
    cache->releaseFinishedSounds();
    EXPECT_EQ(list.size(), 2);
    EXPECT_EQ(playing->refCount(), 0);
}

// Sounds on the command list follow a changed option while they play, and stopping them empties
// that list without giving back references.
TEST_F(HoSoundThreads, CommandSoundsFollowOptionsAndStopTogether)
{
    HoSound* ambience = cache->getSound("data/sounds/long@", true);
    HoSound* click = cache->getSound("data/sounds/click", true);
    HoSound* other = cache->getSound("data/sounds/bell", true);
    for (HoSound* sound : {ambience, click, other})
        sound->play(0.5f);
    cache->commandSounds().add(ambience);
    cache->commandSounds().add(click);

    mix.sfx = 0.5f;
    cache->updateSoundVolumes();
    // 0.5 requested x 1 x 0.5 is 25. For click the file factor halves it again to 12.5, rounded to
    // 13.
    EXPECT_EQ(ambience->kitSound()->getVolume(), 25);
    EXPECT_EQ(click->kitSound()->getVolume(), 13);
    EXPECT_EQ(other->kitSound()->getVolume(), 50) << "only command sounds are refreshed";

    cache->stopAllSounds();
    EXPECT_TRUE(cache->commandSounds().empty());
    EXPECT_FALSE(ambience->isPlaying());
    EXPECT_FALSE(click->isPlaying());
    EXPECT_EQ(ambience->refCount(), 1) << "counts are left alone";
}

// The window claims to be in the background for the whole test. The counter shows that loading a
// sound, or a composite with its variants, does not even ask.
TEST_F(HoSoundThreads, SoundsDoNotWaitForTheForeground)
{
    int foregroundChecks = 0;
    HoResourceManager::WindowHooks hooks;
    hooks.isForeground = [&] {
        ++foregroundChecks;
        return false;
    };
    hooks.isQuitRequested = [] { return false; };
    hooks.processMessages = [] {};
    cache->setWindowHooks(hooks);

    HoSound* sound = cache->getSound("data/sounds/click@", true);
    EXPECT_NE(sound->kitSound(), nullptr) << "loaded at once while the window is in the background";
    HoSound* steps = cache->getSound("data/sounds/step:2", true);
    EXPECT_EQ(steps->variants()[1]->refCount(), 1);
    EXPECT_EQ(foregroundChecks, 0);
}

// The demo's own sounds load by name, with their flags and volume factors.
TEST(HoSoundDemoThreads, DemoSoundsLoadByName)
{
    // The sounds are named by paths relative to the working folder, so the test moves into the
    // demo and goes back at the end. The checks are the non-fatal kind, so a failed one does not
    // skip the way back.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(STROVA_SOURCE_DIR "/demo");
    {
        HoNameTable names;
        HoNameTableScope scope(&names);
        // Lives in an inner block so that it is destroyed before the kit is shut down. No sound
        // hooks are set: names, flags and loading work without them.
        HoResourceManager cache;
        HoSound* chime = cache.getSound("data/sounds/lantern_chime", true);
        HoSound* theme = cache.getSound("data/music/lighthouse_theme@", true);
        EXPECT_STREQ(chime->path(), "data/sounds/lantern_chime.wav");
        EXPECT_STREQ(theme->path(), "data/music/lighthouse_theme.ogg");
        EXPECT_TRUE(theme->isMusic() && theme->loops() && theme->isStream());
        for (HoSound* sound : {chime, theme}) {
            EXPECT_NE(sound->kitSound(), nullptr) << sound->path();
            EXPECT_NE(sound->volumeEntry(), nullptr) << sound->path();
        }
    }
    KSound::shutdown();
    std::filesystem::current_path(previous);
}
