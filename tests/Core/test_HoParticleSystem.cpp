// Tests of particle definitions: the line keys, defaults, failures, a second
// image line, and sub-systems that would form a cycle.
#include "Core/HoMessages.h"
#include "Core/HoNameTable.h"
#include "Core/HoParticleSystem.h"
#include "Core/HoResourceManager.h"
#include "Support/ArchiveFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

class HoParticleSystemTest : public ::testing::Test {
protected:
    void write(const std::string& name, const std::string& text)
    {
        fixtures::writeFile(folder / ("data/particles/" + name), text);
    }

    // A definition parsed from text on its own.
    static std::unique_ptr<HoParticleSystem> parsed(const std::string& text)
    {
        auto definition = std::make_unique<HoParticleSystem>();
        definition->reset();
        definition->parse(text.c_str(), nullptr, "test");
        return definition;
    }

    static void receive(const char* text, void* self, Strova*)
    {
        static_cast<HoParticleSystemTest*>(self)->messages.emplace_back(text);
    }

    HoNameTable names;
    HoNameTableScope scope{&names};
    fixtures::DataFolder folder;
    std::vector<std::string> messages;
    HoMessageHookScope hook{&HoParticleSystemTest::receive, this};
};

TEST_F(HoParticleSystemTest, LinesSetTheirFieldsInTicksAndUnits)
{
    struct Case {
        const char* text;
        std::vector<float> expected;
        std::vector<float> (*read)(const HoParticleSystem&);
    };
    auto intervals = [](const HoParticleSystem& p) { return std::vector<float>{float(p.spawnIntervalMin), float(p.spawnIntervalMax)}; };
    auto lifetimes = [](const HoParticleSystem& p) { return std::vector<float>{float(p.lifetimeMin), float(p.lifetimeMax)}; };
    auto timing = [](const HoParticleSystem& p) {
        return std::vector<float>{float(p.startDelayMin), float(p.startDelayMax), float(p.emissionDuration), float(p.loopLength)};
    };
    auto shapeX = [](const HoParticleSystem& p) { return std::vector<float>{p.shapeX.a, p.shapeX.b, p.shapeX.c, p.shapeX.d}; };
    auto speed = [](const HoParticleSystem& p) { return std::vector<float>{p.speed.a, p.speed.b, p.speed.c, p.speed.d}; };
    auto counts = [](const HoParticleSystem& p) { return std::vector<float>{p.countMin, p.countMax}; };
    auto acceleration = [](const HoParticleSystem& p) { return std::vector<float>{p.accelerationX, p.accelerationY}; };
    auto alpha = [](const HoParticleSystem& p) { return std::vector<float>{p.alpha.birth, p.alpha.death}; };
    auto fades = [](const HoParticleSystem& p) { return std::vector<float>{p.fadeInShare, p.fadeOutShare}; };
    const Case cases[] = {
        {"E 20", {5, 5}, intervals},
        {"E 0", {0, 0}, intervals},
        {"E 20 3", {5, 33}, intervals},
        {"E -4", {0, 0}, intervals},
        {"L 1.5 2", {150, 200}, lifetimes},
        {"L 1.5", {150, 150}, lifetimes},
        {"Q 0.5 1 2 3", {50, 100, 200, 300}, timing},
        {"Q -1", {0, 0, 100, 0}, timing},
        {"S 10 20 : 30 40", {10, 20, 30, 40}, shapeX},
        {"S 10", {10, 10, 10, 10}, shapeX},
        {"V 100 200", {1, 2, 1, 2}, speed},
        {"C 2", {2, 2}, counts},
        {"W 5", {0.0005f, 0.0005f}, acceleration},
        {"W 5 -10", {0.0005f, -0.001f}, acceleration},
        {"A 255 0", {1, 0}, alpha},
        {"A 51", {0.2f, 0.2f}, alpha},
        {"F", {0.2f, 0.2f}, fades},
        {"# a comment line\nF 0.1 0.3\n\n", {0.1f, 0.3f}, fades},
    };
    for (const Case& c : cases) {
        auto definition = parsed(c.text);
        EXPECT_FALSE(definition->failed) << c.text;
        std::vector<float> actual = c.read(*definition);
        ASSERT_EQ(actual.size(), c.expected.size()) << c.text;
        for (size_t i = 0; i < actual.size(); ++i)
            EXPECT_NEAR(actual[i], c.expected[i], 1e-5) << c.text << " value " << i;
    }
}

TEST_F(HoParticleSystemTest, OptionsFlagsSwayAndUnknownLines)
{
    auto definition = parsed("O B 1\nO A 1\nO 7 3\nM 1\nK 1\nU 1\nAD 1\nH 1\nZ 5\ni 2\n"
                             "TSX 0 4\nTFX 1 2\nTSY 3\nTXY 9 9\n");
    EXPECT_EQ(definition->option('B'), 1);
    EXPECT_EQ(definition->option('A'), 1);
    EXPECT_TRUE(definition->scaleWithElement && definition->keepBirthScale && definition->directionFromElement);
    EXPECT_TRUE(definition->drawOldestFirst);
    EXPECT_EQ(definition->shape, 1);
    EXPECT_EQ(definition->budget, 5);
    EXPECT_EQ(definition->randomFrameMode, 2);
    EXPECT_FLOAT_EQ(definition->swayPeriodX.d, 200.0f) << "sway periods are seconds x 100";
    EXPECT_TRUE(definition->swayX);
    EXPECT_FALSE(definition->swayY) << "an amplitude without a period";
    EXPECT_FLOAT_EQ(definition->shapeY.a, 10.0f) << "an unknown three-letter T key is ignored";

    // Lines the reader does not know do not make a definition.
    auto unknown = parsed("hello\nx 1\n");
    EXPECT_TRUE(unknown->failed);
}

TEST_F(HoParticleSystemTest, EmptyOrMissingFilesFailWithAMessage)
{
    write("empty.particles", "");
    HoResourceManager cache;
    HoParticleSystem* empty = cache.getParticleSystem("data/particles/empty.particles");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->failed);
    EXPECT_EQ(empty->refCount(), 1) << "a new definition is acquired at once";
    EXPECT_EQ(empty->emissionDuration, 100) << "defaults stay";

    HoParticleSystem* missing = cache.getParticleSystem("data/particles/none.particles");
    EXPECT_TRUE(missing->failed);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].find("empty.particles"), std::string::npos) << messages[0];
    EXPECT_NE(messages[1].find("none.particles"), std::string::npos) << messages[1];

    EXPECT_EQ(cache.getParticleSystem("data/particles/empty.particles"), empty) << "shared by name";
    EXPECT_EQ(empty->refCount(), 1) << "an existing definition is not acquired again";
}

TEST_F(HoParticleSystemTest, ASecondImageLineIsIgnoredAndBlendModesApply)
{
    auto definition = parsed("b 2\nI spark.png 2 4 1 10 0.5\nI other.png\nb 3\n");
    ASSERT_NE(definition->image, nullptr);
    EXPECT_EQ(definition->image->path, "data/particles/spark.png");
    EXPECT_EQ(definition->image->rows, 2);
    EXPECT_EQ(definition->image->columns, 4);
    EXPECT_EQ(definition->image->startFrame, 1);
    EXPECT_FLOAT_EQ(definition->image->framesPerSecond, 10.0f);
    EXPECT_EQ(definition->image->delay, 50);
    EXPECT_EQ(definition->image->blendMode, 3) << "a later b line changes the image's mode";
    EXPECT_TRUE(definition->imageOwned);

    auto animated = parsed("I smoke.anim");
    EXPECT_TRUE(animated->image->animation);
    EXPECT_FALSE(parsed("I .anim")->image->animation) << "only names longer than five characters";
}

TEST_F(HoParticleSystemTest, SubSystemsLoadAndCyclesStopWithAMessage)
{
    write("fire.particles", "E 10\nP smoke.particles\nP fire.particles\n");
    write("smoke.particles", "E 5\n");
    write("a.particles", "E 1\nP b.particles\n");
    write("b.particles", "E 1\nP c.particles\n");
    write("c.particles", "E 1\nP a.particles\n");
    HoResourceManager cache;

    HoParticleSystem* fire = cache.getParticleSystem("data/particles/fire.particles");
    ASSERT_EQ(fire->subSystems.count, 1) << "the line naming the file itself is skipped";
    EXPECT_STREQ(fire->subSystems[0]->path(), "data/particles/smoke.particles");
    EXPECT_EQ(fire->subSystems[0]->spawnIntervalMin, 20);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("fire.particles', line 3"), std::string::npos) << messages[0];

    // a -> b -> c -> a: the link that would close the ring is the one
    // refused, where the walk comes back to a.
    messages.clear();
    HoParticleSystem* a = cache.getParticleSystem("data/particles/a.particles");
    HoParticleSystem* b = cache.getParticleSystem("data/particles/b.particles");
    HoParticleSystem* c = cache.getParticleSystem("data/particles/c.particles");
    EXPECT_EQ(a->subSystems.count, 0);
    EXPECT_TRUE(b->reaches(c) && c->reaches(a));
    EXPECT_FALSE(a->reaches(b));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("a.particles', line 2"), std::string::npos) << messages[0];

    // A definition read again (after its last release) is checked again.
    messages.clear();
    cache.release(a);
    cache.acquire(a);
    EXPECT_EQ(a->subSystems.count, 0);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_FALSE(c->reaches(b)) << "no cycle is left";
}

TEST_F(HoParticleSystemTest, TheDemoEmbersRead)
{
    HoParticleSystem::setFolder(STROVA_SOURCE_DIR "/demo/data/particles/");
    HoResourceManager cache;
    HoParticleSystem* embers = cache.getParticleSystem(STROVA_SOURCE_DIR "/demo/data/particles/embers.particles");
    HoParticleSystem::setFolder("data/particles/");
    EXPECT_FALSE(embers->failed);
    ASSERT_NE(embers->image, nullptr);
    EXPECT_EQ(embers->image->blendMode, 2) << "embers add light";
    EXPECT_TRUE(embers->swayX);
    EXPECT_TRUE(messages.empty());
}

} // namespace

TEST_F(HoParticleSystemTest, SubSystemsNamedOtherwiseStillEnd)
{
    // Another spelling of its own name: the sub-system's name is made from
    // the particle folder, not from the file naming it, so the spelling
    // comes back unchanged and the link is refused at once.
    write("dot.particles", "E 1\nP ./dot.particles\n");
    write("up.particles", "E 1\nP ../particles/up.particles\n");
    HoResourceManager cache;
    for (const char* path : {"data/particles/dot.particles", "data/particles/up.particles"}) {
        messages.clear();
        HoParticleSystem* definition = cache.getParticleSystem(path);
        int depth = 0;
        for (const HoParticleSystem* at = definition; at->subSystems.count > 0; at = at->subSystems[0])
            ++depth;
        EXPECT_EQ(depth, 1) << path;
        EXPECT_FALSE(messages.empty()) << path;
    }
}

namespace {

// A picture maker that counts what the pictures are asked for; a picture is
// one of two markers, never drawn.
struct CountingPictures {
    static inline int made = 0;
    static inline int held = 0;      // pictures whose textures are held now
    static inline int acquires = 0;
    static inline char markers[2] = {};

    static HoRenderable* make(const HoParticleSystemImage& settings)
    {
        ++made;
        return reinterpret_cast<HoRenderable*>(&markers[settings.path.find("smoke") != std::string::npos ? 1 : 0]);
    }
    static void acquire(HoRenderable*)
    {
        ++held;
        ++acquires;
    }
    static void release(HoRenderable*) { --held; }
    static void destroy(HoRenderable*) {}
    static void setBlendMode(HoRenderable*, int32_t mode) { blendMode = mode; }
    static inline int32_t blendMode = -1;
};

class HoParticleSystemThreads : public HoParticleSystemTest {
protected:
    void SetUp() override
    {
        CountingPictures::made = CountingPictures::held = CountingPictures::acquires = 0;
        HoParticleSystemImage::Maker maker;
        maker.make = &CountingPictures::make;
        maker.acquire = &CountingPictures::acquire;
        maker.release = &CountingPictures::release;
        maker.destroy = &CountingPictures::destroy;
        maker.setBlendMode = &CountingPictures::setBlendMode;
        HoParticleSystemImage::installMaker(maker);
    }
    void TearDown() override { HoParticleSystemImage::installMaker({}); }
};

} // namespace

// The main thread and the content-switch thread take and give back the
// texture holds of one shared definition (its picture and its sub-system's)
// at the same time: every hold is counted once, and the pictures' textures
// are held exactly while someone holds the definition.
TEST_F(HoParticleSystemThreads, TwoThreadsHoldingOneDefinitionKeepTheCountsWhole)
{
    write("fire.particles", "I spark.png\nP smoke.particles\n");
    write("smoke.particles", "I smoke.png\n");
    HoResourceManager cache;
    HoParticleSystem* fire = cache.getParticleSystem("data/particles/fire.particles");
    ASSERT_EQ(fire->subSystems.count, 1);

    fire->acquireTextures();  // a holder for the whole run: the pictures stay made and held
    EXPECT_EQ(CountingPictures::made, 2);
    EXPECT_EQ(CountingPictures::held, 2);
    auto holdAndLetGo = [fire] {
        for (int i = 0; i < 2000; ++i) {
            fire->acquireTextures();
            fire->releaseTextures();
        }
    };
    std::thread switchThread(holdAndLetGo);
    holdAndLetGo();
    switchThread.join();
    EXPECT_EQ(CountingPictures::held, 2) << "still held by the first holder";
    EXPECT_EQ(CountingPictures::acquires, 2) << "later holders find the textures held";
    EXPECT_NE(fire->image->renderable(), nullptr);

    fire->releaseTextures();
    EXPECT_EQ(CountingPictures::held, 0);
    fire->releaseTextures();
    EXPECT_EQ(CountingPictures::held, 0) << "a release without a hold changes nothing";
    EXPECT_EQ(CountingPictures::made, 2);
}

// A definition read again keeps the picture it made: a blend mode its new
// text gives after the image line reaches that picture, not only the
// definition's settings.
TEST_F(HoParticleSystemThreads, ABlendModeReadAgainReachesThePictureMade)
{
    auto definition = parsed("I spark.png\nb 1\n");
    definition->acquireTextures();
    ASSERT_NE(definition->image->renderable(), nullptr);
    CountingPictures::blendMode = -1;
    definition->parse("I spark.png\nb 2\n", nullptr, "test");
    EXPECT_EQ(definition->image->blendMode, 2);
    EXPECT_EQ(CountingPictures::blendMode, 2) << "the picture made takes the new mode";
    definition->releaseTextures();
}
