// Renderable images without drawing: the frame a sprite sheet or an ".anim"
// animation shows at a time, how definitions are read, which hover pictures
// images get, and how frames fall back from atlases to their own files.
#include "Core/HoAtlas.h"
#include "Core/HoMessages.h"
#include "Core/HoNameTable.h"
#include "Core/HoResourceManager.h"
#include "Core/HoTexture.h"
#include "Game/Strova.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneWorld.h"
#include "Support/PictureFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A scratch data folder as the working directory, names, the message hook and
// an engine whose picture lists are read from the folder.
class RenderableWorld : public testing::Test {
protected:
    // The hook takes a plain function, so the fixture comes back through the self pointer.
    // Messages are kept in the order they were told, which lets a test compare the whole list.
    static void collect(const char* text, void* self, Strova*)
    {
        static_cast<RenderableWorld*>(self)->messages.emplace_back(text);
    }
    // Finds the text anywhere inside a message, so a test may leave out the end of a long one.
    bool hasMessage(const std::string& text) const
    {
        for (const std::string& message : messages)
            if (message.find(text) != std::string::npos)
                return true;
        return false;
    }

    // An engine that has read the picture lists as they are on disk now.
    void startEngine()
    {
        // Hover lists and atlas maps have to be written before this call, because a file written
        // later is not seen by the engine started here.
        engine = std::make_unique<Strova>(nullptr);
        engine->readTextureSettings();
        engine->acquireTextureLists();
        engine->loadAtlases();
    }

    // An animation read from definition text written to "anims/<file>".
    std::unique_ptr<HoAnimatedImage> animation(const std::string& text, const char* file = "test.anim")
    {
        // Writing the same file name again replaces the earlier definition, and messages then name
        // the same path. Frames get their textures from the engine, so a test that wants frames
        // calls startEngine() first.
        pictures::writeBytes(std::string("anims/") + file, text);
        auto image = std::make_unique<HoAnimatedImage>();
        image->loadDefinition("anims", file);
        return image;
    }

    // Reads the names from the textures themselves, so no picture has to be loaded. A null entry
    // in the list would crash here.
    static std::vector<std::string> frameNames(const HoAnimatedImage::Animation* animation)
    {
        std::vector<std::string> names;
        for (HoTexture* frame : animation->frames)
            names.emplace_back(frame->name());
        return names;
    }

    // The order of these members matters, since they are destroyed in reverse: the engine goes
    // first, while the messages, the hook, the names and the folder still exist. nameScope takes
    // the address of names and so has to come after it.
    pictures::ScratchDataFolder folder;
    HoNameTable names;
    HoNameTableScope nameScope{&names};
    HoMessageHookScope hook{&RenderableWorld::collect, this};
    std::vector<std::string> messages;
    std::unique_ptr<Strova> engine;
};

using HoSceneImageFrames = RenderableWorld;
using HoSceneImageHover = RenderableWorld;
using HoAnimatedImageDefinition = RenderableWorld;
using HoAnimatedImageFrames = RenderableWorld;

// The fields are narrower than the parameters: columns, rows and the start frame have to fit in
// -128 to 127 and the delay in 16 bits, or the casts would quietly change a case's numbers.
void setSheet(HoSceneImage& image, int columns, int rows, float framesPerSecond, int delay, int startFrame = 0)
{
    image.columns = static_cast<int8_t>(columns);
    image.rows = static_cast<int8_t>(rows);
    image.framesPerSecond = framesPerSecond;
    image.delay = static_cast<int16_t>(delay);
    image.startFrame = static_cast<int8_t>(startFrame);
}

// The period is columns x rows / framesPerSecond x 100 ticks plus the delay, and the time is first
// brought into it. With a delay of 50, tick 63 is 13 ticks past the hold: 8 x 13 / 100 = 1. A time
// of -30 wraps to tick 70, and 8 x 70 / 100 = 5. The start frame is added last, modulo the frame
// count: 3 + 6 = 9 gives frame 1. A sheet that cannot be timed stays on its start frame, here 0 or
// 2.
TEST(HoSceneImageFrameChoice, SpriteSheetFramesAtTimes)
{
    struct Case {
        const char* label;
        int columns, rows;
        float fps;
        int delay, start, time, frame;
    } cases[] = {
        // 4 x 2 at 8 frames a second: a period of 100 ticks.
        {"start", 4, 2, 8, 0, 0, 0, 0},
        {"8 x 12 / 100 is 0", 4, 2, 8, 0, 0, 12, 0},
        {"8 x 13 / 100 is 1", 4, 2, 8, 0, 0, 13, 1},
        {"last frame", 4, 2, 8, 0, 0, 99, 7},
        {"next loop", 4, 2, 8, 0, 0, 100, 0},
        {"negative time", 4, 2, 8, 0, 0, -30, 5},
        {"negative time, whole periods", 4, 2, 8, 0, 0, -200, 0},
        // A delay of 50 holds frame 0 first: a period of 150.
        {"delay, held", 4, 2, 8, 50, 0, 62, 0},
        {"delay, frame 1", 4, 2, 8, 50, 0, 63, 1},
        {"delay, last", 4, 2, 8, 50, 0, 149, 7},
        {"start frame", 4, 2, 8, 0, 3, 0, 3},
        {"start frame wraps", 4, 2, 8, 0, 3, 75, 1},
        {"negative start frame counts back", 4, 2, 8, 0, -1, 0, 7},
        {"no speed", 4, 1, 0, 20, 0, 57, 0},
        {"no speed, start frame", 4, 1, 0, 20, 2, 57, 2},
        {"negative delay", 4, 2, 8, -5, 0, 40, 0},
        {"too fast to time", 4, 2, 2000, 0, 0, 37, 0},
        {"plain image", 1, 1, 8, 0, 0, 50, 0},
        {"no grid", 0, 2, 8, 0, 0, 50, 0},
    };
    for (const Case& c : cases) {
        HoSceneImage image;
        setSheet(image, c.columns, c.rows, c.fps, c.delay, c.start);
        EXPECT_EQ(image.frameAt(c.time), c.frame) << c.label;
    }
}

// The loop time is the remainder of the time by the period, delay included: 230 leaves 30 of 100,
// and 170 leaves 20 of 150. A negative time counts by its distance from 0, so -30 gives 30 and not
// 70, unlike the frame choice above, which wraps.
TEST(HoSceneImageFrameChoice, LoopTime)
{
    struct Case {
        const char* label;
        int columns, rows;
        float fps;
        int delay, time;
        bool loops;
        int loopTime;
    } cases[] = {
        {"sheet", 4, 2, 8, 0, 230, true, 30},
        {"with delay", 4, 2, 8, 50, 170, true, 20},
        {"negative time", 4, 2, 8, 0, -30, true, 30},
        {"plain image", 1, 1, 8, 0, 30, false, 0},
        {"no speed", 4, 1, 0, 20, 30, false, 0},
        {"negative delay", 4, 2, 8, -1, 30, false, 0},
        // The frames round to no time at all: a period of 0 never loops.
        {"too fast to time", 4, 2, 2000, 0, 30, false, 0},
    };
    for (const Case& c : cases) {
        HoSceneImage image;
        setSheet(image, c.columns, c.rows, c.fps, c.delay);
        // Starts at a value that no case expects, so the zeros of the cases that do not loop show
        // that getLoopTime writes its result even when it returns false.
        int32_t loopTime = -1;
        EXPECT_EQ(image.getLoopTime(c.time, loopTime), c.loops) << c.label;
        EXPECT_EQ(loopTime, c.loopTime) << c.label;
    }
}

TEST_F(HoSceneImageFrames, TheDemoLanternRoom)
{
    // The lantern's flame is a 4 x 2 sheet of 128 x 192 cells at 8 frames a
    // second; the gull flies on four pictures in 0.8 seconds.
    SceneWorld world;
    startEngine();
    // The working directory is the scratch folder, so the demo's files are reached through the
    // source tree's own path.
    const std::string roomFolder = std::string(STROVA_SOURCE_DIR) + "/demo/data/scenes/lighthouse";
    HoScene scene(nullptr);
    scene.setNames("lighthouse", nullptr);
    // The folder has to be set before loadLayout(), which reads the scene's files from there.
    scene.folder = internName(roomFolder.c_str());
    scene.loadLayout();

    // The cast is unchecked: it relies on the demo's layout giving this element a sprite sheet.
    // Changing the element's name or kind in the demo breaks this test.
    auto* flame = static_cast<HoSceneImage*>(scene.findElement("lantern_flame")->renderable.get());
    ASSERT_NE(flame->texture, nullptr);
    float rect[4];
    flame->getFrameRect(13, rect);
    // The texture exists as soon as the layout is read, but a cell's size is worked out from the
    // loaded picture, so until then the rectangle is empty.
    EXPECT_EQ(std::vector<float>(rect, rect + 4), std::vector<float>({0, 0, 0, 0})) << "nothing loaded yet";
    flame->acquireTextures();
    ASSERT_NE(flame->getGraphic(), nullptr);
    struct Frame {
        int time;
        std::vector<float> rect;
    } frames[] = {{0, {0, 0, 128, 192}},
                  {13, {128, 0, 256, 192}},
                  {63, {128, 192, 256, 384}},
                  {99, {384, 192, 512, 384}}};
    // Frames run along a row and then down. Tick 63 is frame 8 x 63 / 100 = 5, which is column 5 %
    // 4 = 1 and row 5 / 4 = 1, so the cell starts at (128, 192).
    for (const Frame& f : frames) {
        flame->getFrameRect(f.time, rect);
        EXPECT_EQ(std::vector<float>(rect, rect + 4), f.rect) << "t = " << f.time;
    }
    flame->releaseTextures();
    EXPECT_EQ(flame->getGraphic(), nullptr);

    auto* gull = static_cast<HoAnimatedImage*>(scene.findElement("gull")->renderable.get());
    ASSERT_NE(gull->currentAnimation, nullptr);
    EXPECT_EQ(gull->currentAnimation->frames.count, 4);
    gull->acquireTextures();
    // Four frames in 80 ticks take 20 ticks each; the added 5 keeps the times 5, 25, 45 and 65
    // away from the frame borders, where rounding could decide.
    for (int frame = 0; frame < 4; ++frame) {
        // getFrameRect() also moves the animation on: it stores the frame index that getTexture()
        // then goes by. Asking for the texture first would give the frame of the previous call.
        gull->getFrameRect(frame * 20 + 5, rect);
        EXPECT_EQ(gull->currentAnimation->frameIndex, frame);
        EXPECT_EQ(std::string(gull->getTexture()->name()), roomFolder + "/gull_0" + std::to_string(frame + 1) + ".png");
        EXPECT_EQ(std::vector<float>(rect, rect + 4), std::vector<float>({0, 0, 160, 96}));
    }
    gull->releaseTextures();
    // The texture object outlives its last user; what the release gives back is the reference
    // taken by acquireTextures().
    EXPECT_EQ(gull->getTexture()->refCount(), 0);

    auto* door = static_cast<HoSceneImage*>(scene.findElement("portal_stairs")->renderable.get());
    ASSERT_NE(door->hoverTexture, nullptr);
    EXPECT_EQ(std::string(door->hoverTexture->name()), roomFolder + "/door_h.png");
    // One acquire loads the hover picture along with the image's own.
    door->acquireTextures();
    EXPECT_NE(door->hoverTexture->picture(), nullptr);
    door->releaseTextures();
    // The text after the check is evaluated when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(messages.empty()) << messages.front();
}

// A missing or empty list sets no limit, and images get a hover picture. Once the list has an
// entry, an image needs one of its own with a value other than 0. The choice is made by name in
// setImage(): no picture file is written in this test, and the textures are made all the same.
TEST_F(HoSceneImageHover, TheHoverListChoosesTheImagesWithHoverPictures)
{
    struct Case {
        const char* label;
        const char* hoverList;  // null: no file
        bool hover;
    } cases[] = {
        {"no list", nullptr, true},
        {"an empty list", "", true},
        {"listing another image", "pics/other.png=1\n", false},
        {"listing the image", "pics/other.png=1\npics/door.png=1\n", true},
        {"listing the image with 0", "pics/door.png=0\n", false},
    };
    for (const Case& c : cases) {
        // A list left by the case before would otherwise be read again in a case that wants none.
        std::filesystem::remove("data/hover.cfg");
        if (c.hoverList != nullptr)
            pictures::writeBytes("data/hover.cfg", c.hoverList);
        startEngine();
        HoSceneImage image;
        image.setImage("pics/door.png");
        ASSERT_NE(image.texture, nullptr) << c.label;
        EXPECT_STREQ(image.texture->name(), "pics/door.png") << c.label;
        ASSERT_EQ(image.hoverTexture != nullptr, c.hover) << c.label;
        if (c.hover) {
            EXPECT_STREQ(image.hoverTexture->name(), "pics/door_h.png") << c.label;
        }
        // Assigning a new engine in startEngine() would build it while the old one still exists,
        // so the old one is removed first.
        engine.reset();
    }
    // The _h goes before the dot even when the dot belongs to a folder's name, and a name without
    // a dot comes back unchanged.
    EXPECT_EQ(HoSceneImage::hoverNameOf("a.b/door"), "a_h.b/door");
    EXPECT_EQ(HoSceneImage::hoverNameOf("door"), "door");
}

// Lines before the first Animation= line belong to an animation named default. The range 1:4 gives
// four frames and x3 repeats one file three times, so the first animation has seven frames from
// four files.
TEST_F(HoAnimatedImageDefinition, TheWorkedExample)
{
    startEngine();
    auto image = animation("Duration=1.5\nLoops=0\ndoor_xx.png=1:4\ndoor_04.png=x3\n"
                           "Animation=open\nDuration=0.5\nopen.png\n");
    ASSERT_EQ(image->animations.count, 2);
    const HoAnimatedImage::Animation* first = image->animations[0];
    EXPECT_STREQ(first->name, "default");
    EXPECT_EQ(first->duration, 1.5f);
    EXPECT_FALSE(first->loops);
    EXPECT_EQ(frameNames(first),
              std::vector<std::string>({"anims/door_01.png", "anims/door_02.png", "anims/door_03.png", "anims/door_04.png",
                                        "anims/door_04.png", "anims/door_04.png", "anims/door_04.png"}));
    EXPECT_EQ(first->frames[3], first->frames[6]) << "one texture, several frames";
    const HoAnimatedImage::Animation* open = image->animations[1];
    EXPECT_STREQ(open->name, "open");
    EXPECT_EQ(open->duration, 0.5f);
    // Settings are not inherited: Loops=0 was given for default, and open starts out looping
    // again.
    EXPECT_TRUE(open->loops);
    EXPECT_EQ(frameNames(open), std::vector<std::string>({"anims/open.png"}));
    // Reading ends with open being filled, yet the animation shown is the first one.
    EXPECT_EQ(image->currentAnimation, first);

    EArray<const char*> collected;
    image->collectTextures(collected);
    // Eight frames in the two animations use five files: door_01 to door_04 and open.
    EXPECT_EQ(collected.count, 5) << "each frame's name once";
}

// The number replaces xx with at least two digits, so 7 becomes 07 and 100 keeps its three. A
// range running backwards and a repeat of x0 give no frames, while -1, being neither range nor
// repeat, leaves a single frame under the plain name. A tab may stand in place of the equals sign,
// and backslashes become slashes.
TEST_F(HoAnimatedImageDefinition, FrameLines)
{
    startEngine();
    struct Case {
        const char* line;
        std::vector<std::string> frames;
    } cases[] = {
        {"fx/xxa.png=3:5", {"anims/fx/03a.png", "anims/fx/04a.png", "anims/fx/05a.png"}},
        {"f_xx.png=8:12", {"anims/f_08.png", "anims/f_09.png", "anims/f_10.png", "anims/f_11.png", "anims/f_12.png"}},
        {"f_xx.png=100:101", {"anims/f_100.png", "anims/f_101.png"}},
        {"f_xx.png=7", {"anims/f_07.png"}},
        {"f_xx.png=5:3", {}},
        {"one.png=-1", {"anims/one.png"}},
        {"one.png=x0", {}},
        {"tabbed.png\tx2", {"anims/tabbed.png", "anims/tabbed.png"}},
        {"sub\\deep.png", {"anims/sub/deep.png"}},
        {"plain.png=1:2", {}},
    };
    for (const Case& c : cases) {
        // Cleared for each line, so the check after the loop sees just what the last case told.
        messages.clear();
        auto image = animation(std::string(c.line) + "\n");
        ASSERT_EQ(image->animations.count, 1) << c.line;
        EXPECT_EQ(frameNames(image->animations[0]), c.frames) << c.line;
    }
    EXPECT_TRUE(hasMessage("ERROR FOR AIMATION DEFINITION IN anims/test.anim: "
                           "Texture name must have defined xx substring."))
        << "the last case has no xx";
}

TEST_F(HoAnimatedImageDefinition, SettingsAndAnimations)
{
    startEngine();
    auto image = animation("Loops=2\nDuration\nAnimation=open\nAnimation=default\nLoops\nopen.png\n"
                           "Animation=close\nLoops=1\n");
    ASSERT_EQ(image->animations.count, 3);
    EXPECT_FALSE(image->animations[0]->loops) << "only 1 loops";
    EXPECT_EQ(image->animations[0]->duration, 1.0f) << "a duration without a value is a second";
    EXPECT_TRUE(image->animations[1]->loops);
    EXPECT_EQ(frameNames(image->animations[1]), std::vector<std::string>({"anims/open.png"}))
        << "naming default keeps open current";
    EXPECT_TRUE(image->animations[2]->loops);

    // An unknown or null name returns false and leaves the animation shown as it was.
    EXPECT_FALSE(image->selectAnimation("missing"));
    EXPECT_FALSE(image->selectAnimation(nullptr));
    EXPECT_EQ(image->currentAnimation, image->animations[0]);
    EXPECT_TRUE(image->selectAnimation("close"));
    EXPECT_EQ(image->currentAnimation, image->animations[2]);

    // A file that cannot be read leaves no animations, not even default, and the calls below have
    // to cope with a null current animation.
    auto unreadable = std::make_unique<HoAnimatedImage>();
    unreadable->loadDefinition("anims", "none.anim");
    EXPECT_EQ(unreadable->animations.count, 0);
    EXPECT_EQ(unreadable->currentAnimation, nullptr);
    // Starts with ones, so the 0 read below shows that the rectangle was written.
    float rect[4] = {1, 1, 1, 1};
    unreadable->getFrameRect(10, rect);
    EXPECT_EQ(rect[2], 0.0f);
    EXPECT_EQ(unreadable->getTexture(), nullptr);
    int32_t loopTime = 5;
    EXPECT_FALSE(unreadable->getLoopTime(10, loopTime));
}

// The definition is read again for every element showing it, in every
// content built: its faults are told once a run, each with its line.
TEST_F(HoAnimatedImageDefinition, HugeCountsAreCutAndToldOnce)
{
    const char* definition = "f_xx.png=1:2000000000\nAnimation=more\ng.png=x2000000000\nplain.png=1:2\n";
    // Read before startEngine(), while there is no engine to give textures.
    auto withoutEngine = animation(definition);
    EXPECT_EQ(withoutEngine->animations[0]->frames.count, 0) << "no engine, no textures; and no endless walk";

    startEngine();
    auto image = animation(definition);
    auto shownAgain = animation(definition);
    EXPECT_EQ(image->animations[0]->frames.count, HoAnimatedImage::kMaxRangeFrames) << "a range names a file per frame";
    EXPECT_EQ(image->animations[1]->frames.count, HoAnimatedImage::kMaxFrames);
    EXPECT_EQ(shownAgain->animations[1]->frames.count, HoAnimatedImage::kMaxFrames);
    // The whole list is compared, so a fault told again by a later reading of the same file would
    // fail here.
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "Animation anims/test.anim, line 1: the range 1:2000000000 would give the animation "
                            "default more than 10000 frames; the rest is left out",
                            "Animation anims/test.anim, line 1: the range 1:2000000000 would make the definition's "
                            "ranges more than 2000 frames; the rest is left out",
                            "Animation anims/test.anim, line 3: the animation more would have more than 10000 frames; "
                            "the rest is left out",
                            "ERROR FOR AIMATION DEFINITION IN anims/test.anim: Texture name must have defined xx "
                            "substring."}));
}

// Three ranges of 900 frames ask for 2700. The first two take 1800 of the 2000 allowed, so the
// third gets 200, and the repeat adds its 3 outside the limit: 203 in the last animation.
TEST_F(HoAnimatedImageDefinition, RangesOfOneDefinitionShareOneLimit)
{
    // Long frame names with one beginning all fall into one bucket of the
    // name table and the cache; they must still be told apart.
    const std::string folderPart(60, 'd');
    const std::string range = folderPart + "/f_xx.png=1:900\n";
    startEngine();
    auto image = animation(range + "Animation=b\n" + range + "Animation=c\n" + range + "more.png=x3\n");
    ASSERT_EQ(image->animations.count, 3);
    EXPECT_EQ(image->animations[0]->frames.count, 900);
    EXPECT_EQ(image->animations[1]->frames.count, 900);
    EXPECT_EQ(image->animations[2]->frames.count, HoAnimatedImage::kMaxRangeFrames - 1800 + 3)
        << "the third range is cut; a repeated frame is no range";
    EXPECT_TRUE(hasMessage("Animation anims/test.anim, line 5: the range 1:900 would make the definition's ranges "
                           "more than 2000 frames"));
    EXPECT_EQ(frameNames(image->animations[2]).back(), "anims/more.png");
    EXPECT_EQ(image->animations[0]->frames[899], image->animations[1]->frames[899]) << "one name, one texture";
    EXPECT_EQ(std::string(image->animations[0]->frames[899]->name()), "anims/" + folderPart + "/f_900.png");

    EArray<const char*> collected;
    // One frame's name is in the list beforehand, as if another image had collected it; it must
    // not be added a second time.
    collected.add(image->animations[0]->frames[0]->name());
    image->collectTextures(collected);
    EXPECT_EQ(collected.count, 901) << "900 frame files and more.png, each once";
}

// The frame is the frame count x time / duration, rounded down: 4 x 74 / 100 = 2 and 4 x 75 / 100
// = 3. A negative time counts by its distance from 0, so -30 gives 4 x 30 / 100 = 1, where
// wrapping to tick 70 would give 2.
TEST_F(HoAnimatedImageFrames, FrameIndexOverTime)
{
    startEngine();
    struct Case {
        const char* label;
        const char* definition;
        std::vector<std::pair<int, int>> timesAndFrames;
    } cases[] = {
        {"looping", "Duration=1\nf_xx.png=1:4\n", {{0, 0}, {25, 1}, {74, 2}, {75, 3}, {100, 0}, {-30, 1}}},
        // A non-looping animation keeps its last frame once it showed it.
        {"not looping", "Duration=1\nLoops=0\nf_xx.png=1:4\n", {{0, 0}, {25, 1}, {50, 2}, {75, 3}, {100, 3}, {130, 3}}},
        // Too short to be timed: frame 0, never a division by 0.
        {"no duration", "f_xx.png=1:4\n", {{0, 0}, {37, 0}, {-5, 0}}},
        {"a duration rounding to 0 ticks", "Duration=0.004\nf_xx.png=1:4\n", {{0, 0}, {99, 0}}},
        {"a negative duration", "Duration=-1\nf_xx.png=1:4\n", {{0, 0}, {99, 0}}},
    };
    for (const Case& c : cases) {
        auto image = animation(c.definition);
        // The times of a case go to one image in the order listed, because a non-looping animation
        // remembers that it reached its end.
        for (auto [time, frame] : c.timesAndFrames) {
            float rect[4];
            image->getFrameRect(time, rect);
            EXPECT_EQ(image->currentAnimation->frameIndex, frame) << c.label << ", t = " << time;
        }
    }

    auto once = animation("Duration=1\nLoops=0\nf_xx.png=1:4\n");
    float rect[4];
    once->getFrameRect(80, rect);
    // By its time alone tick 10 would be frame 0, but tick 80 already showed the last frame, and
    // that one is held.
    once->getFrameRect(10, rect);
    EXPECT_EQ(once->currentAnimation->frameIndex, 3);
    EXPECT_TRUE(once->selectAnimation("default")) << "selecting it again restarts it";
    once->getFrameRect(10, rect);
    EXPECT_EQ(once->currentAnimation->frameIndex, 0);

    auto zero = animation("Duration=0\nf.png\n");
    int32_t loopTime = 5;
    EXPECT_FALSE(zero->getLoopTime(10, loopTime));
    // The result is set to 0 even though the call returned false.
    EXPECT_EQ(loopTime, 0);
    auto looping = animation("Duration=1\nf.png\n");
    // The distance from 0 is 130 ticks, and 130 % 100 leaves 30.
    EXPECT_TRUE(looping->getLoopTime(-130, loopTime));
    EXPECT_EQ(loopTime, 30);
}

TEST_F(HoAnimatedImageFrames, AnAnimationWithoutFramesShowsNothing)
{
    startEngine();
    auto image = animation("Animation=empty\n", "empty.anim");
    ASSERT_TRUE(image->selectAnimation("empty"));
    float rect[4] = {1, 1, 1, 1};
    image->getFrameRect(50, rect);
    EXPECT_EQ(std::vector<float>(rect, rect + 4), std::vector<float>({0, 0, 0, 0}));
    EXPECT_EQ(image->getTexture(), nullptr);
    EXPECT_EQ(image->getGraphic(), nullptr);
    // With no frame there is nothing to draw, so the missing element must not be touched.
    image->draw(nullptr, 1.0f, rect, rect);
    // The calls above each meet the empty animation, but the message may be told just once. It
    // names the file without its folder.
    int reports = 0;
    for (const std::string& message : messages)
        reports += message == "Error i anim file: empty.anim";
    EXPECT_EQ(reports, 1) << "reported once, not at every frame";
}

TEST_F(HoAnimatedImageFrames, AFrameMissingFromTheAtlasesUsesItsOwnFile)
{
    // The atlas names the frame, but its page file is missing.
    pictures::writeBytes("data/atlas/atlas_map.cfg", "frames\n");
    // The map places f_01 on a page and leaves f_02 out, so one image holds a frame of each kind.
    pictures::writeBytes("data/atlas/frames.map", "pages=1\nformat=png\nanims/f_01.png=0,0,4,4,1\n");
    pictures::writeSolidPng("anims/f_01.png", 4, 4, pictures::kRed);
    pictures::writeSolidPng("anims/f_02.png", 4, 4, pictures::kGreen);
    startEngine();
    auto image = animation("f_xx.png=1:2\n");
    HoAnimatedImage::Animation* frames = image->animations[0];
    ASSERT_EQ(frames->frames.count, 2);
    HoTexture* inAtlas = frames->frames[0];
    // The kind is settled by the map alone when the definition is read; that the page is missing
    // comes out when the pictures are acquired.
    EXPECT_EQ(inAtlas->kind(), kResourceAtlasTexture);
    EXPECT_EQ(frames->frames[1]->kind(), kResourceTexture);

    image->acquireTextures();
    EXPECT_EQ(inAtlas->refCount(), 0) << "the atlas texture was given back";
    // Read from the list again, because acquireTextures() replaced the entry; inAtlas still points
    // to the atlas texture.
    HoTexture* ownFile = frames->frames[0];
    EXPECT_EQ(ownFile->kind(), kResourceTexture);
    EXPECT_STREQ(ownFile->name(), "anims/f_01.png");
    EXPECT_NE(ownFile->picture(), nullptr);
    EXPECT_EQ(ownFile->refCount(), 1);
    image->releaseTextures();
    EXPECT_EQ(ownFile->refCount(), 0);
    EXPECT_EQ(frames->frames[1]->refCount(), 0);
}

} // namespace
