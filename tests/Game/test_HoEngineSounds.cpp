// The engine's sounds mix with the player's options and the current
// content's transition progress, and give finished sounds back only under
// the game description's "RuntimeSoundLoading".
#include "Core/EArchiveResourceLoader.h"
#include "Core/HoResourceManager.h"
#include "Core/HoSound.h"
#include "Game/HoGame.h"
#include "Game/Strova.h"
#include "Gameplay/HoContent.h"
#include "Kit/KSound.h"
#include "Kit/KSoundTestFiles.h"
#include "Support/ArchiveFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class HoEngineSoundsThreads : public testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(folder / "data/sounds");
        soundtest::writeFile(folder / "data/sounds/click.wav",
                             soundtest::makeWav(1, 22050, 16, soundtest::sineValues(1, 22050, 0.1, 440, 0.5)));
        fixtures::writeFile(folder / "data/sounds/volumes.cfg", "click.wav=0.5\n");
        fixtures::writeFile(folder / "data/content.cfg", "main=main\n");
    }
    void TearDown() override
    {
        // Sound output and the archive loader are shared state, cleared here so that the next test
        // starts fresh.
        KSound::shutdown();
        EArchiveResourceLoader::deleteInstance();
    }

    fixtures::DataFolder folder;
};

} // namespace

TEST_F(HoEngineSoundsThreads, OptionsAndTransitionSetTheVolume)
{
    HoGame game;
    game.setStatePath(folder / "state");
    Strova engine(&game);
    HoResourceManager& cache = engine.resources();
    HoSound* click = cache.getSound("data/sounds/click", true);
    // The trailing "!" gives a separate sound that follows the voice option instead of the effects
    // option.
    HoSound* voice = cache.getSound("data/sounds/click!", true);
    ASSERT_NE(click->kitSound(), nullptr);

    // Without a current content, play() starts nothing.
    click->play(1);
    EXPECT_FALSE(click->isPlaying()) << "no content yet";

    engine.load();
    HoContent* content = engine.currentContent();
    ASSERT_NE(content, nullptr);
    game.options().sfx.setNumber(0.8f);
    game.options().voice = EValue::makeText("loud");  // not a number: counts as 0
    content->setTransitionProgress(0.5f);
    click->play(1);
    voice->play(1);
    EXPECT_TRUE(click->isPlaying());
    // The file's 0.5, the option's 0.8 and the transition's 0.5 multiply to 0.2, which is 20 on
    // the kit's scale of 100.
    EXPECT_EQ(click->kitSound()->getVolume(), 20);
    EXPECT_EQ(voice->kitSound()->getVolume(), 0);

    // The release pass follows the game description.
    click->stop();
    // The sound is stopped and marked, so only the game description's switch decides whether the
    // pass releases it.
    click->setReleaseMark(true);
    cache.releaseFinishedSounds();
    // With the switch off, the pass leaves the reference in place; with it on, the same call drops
    // it to 0.
    EXPECT_EQ(click->refCount(), 1);
    game.info().runtimeSoundLoading = true;
    cache.releaseFinishedSounds();
    EXPECT_EQ(click->refCount(), 0);
}
