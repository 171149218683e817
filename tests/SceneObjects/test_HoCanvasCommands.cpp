// The canvas and untangle commands through small scripts: one canvas per
// element, commands on elements without one, and the untangle strings in and
// outside an untangle scene. The pixel work of canvases is tested with the
// canvas itself.
#include "ContentWorld.h"

#include "Gameplay/HoSceneUntangle.h"
#include "SceneObjects/HoDrawableImage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The scene type is a parameter so that room keeps it: the untangle tests read pins and strings,
// which a plain HoScene pointer would not offer.
template <typename Scene = HoScene>
class CanvasWorld : public ContentWorld {
public:
    CanvasWorld(const std::string& commands, const char* sceneName = "room",
                const std::string& elements = "O glass:glass.png\nI glass.png\nO plain\n")
    {
        // The order matters: the scene's files are written before it loads, and the global scene
        // loads before the room.
        addGlobal();
        room = add<Scene>(sceneName);
        files(room, elements, "on go {\n" + commands + "\n}\n");
        content.globalScene()->load();
        room->load();
    }
    // The commands sit in a named block, so loading does not run them. A test can look at or
    // change the loaded scene first.
    void run() { onBlock(room, "go")->run(room->script); }
    ESceneElement* element(const char* name) { return room->findElement(name); }

    Scene* room = nullptr;
};

} // namespace

TEST(HoCanvasCommands, DrawInitMakesOneCanvasAndTheOthersNeedOne)
{
    CanvasWorld<> world("draw_init $glass\ndraw_init $glass\ndraw_init $plain\n"
                        "set #left 5\ndraw_total_alpha #left $plain\ndraw_eraser $plain 1 1 1\n"
                        "draw_total_alpha #total $glass\n");
    ESceneElement* glass = world.element("glass");
    // Taken before the run, since draw_init puts the canvas in renderable and moves the picture to
    // ownRenderable.
    HoRenderable* own = glass->renderable;
    world.run();
    ASSERT_NE(glass->renderable, nullptr);
    EXPECT_EQ(glass->renderable->kind, HoRenderable::kDrawableImage);
    EXPECT_EQ(glass->renderable, glass->drawableCanvas);
    EXPECT_EQ(glass->ownRenderable, own) << "the second draw_init saw the canvas and kept the picture";
    EXPECT_TRUE(glass->referenced);
    EXPECT_EQ(world.element("plain")->drawableCanvas, nullptr) << "no picture, no canvas";
    // draw_total_alpha on an element without a canvas leaves its variable alone, so #left keeps
    // the 5 set just before.
    EXPECT_EQ(world.room->script->getVariable("#left")->value->number, 5.0f);
    EXPECT_TRUE(world.room->script->getVariable("#total")->value->isNumber());
}

TEST(HoCanvasCommands, UntangleStringsOnlyInAnUntangleScene)
{
    const char* elements = "O untangle_pin_1\nO untangle_pin_2\nO untangle_string\nZ 1\nK 0 4\nO untangle_string_tangled\n";
    {
        CanvasWorld<> world("new_untangle_string $untangle_pin_1 $untangle_pin_2\nnew_untangle_string $untangle_pin_1 9",
                            "room", elements);
        world.run();
        // The whole text is compared, so the first command, with two good pins in a plain scene,
        // must have stayed silent.
        EXPECT_EQ(world.allMessages(), "new_untangle_string() called with invalid params.\n");
    }
    {
        // The pin that is there is marked referenced even when the other is missing.
        CanvasWorld<> world("new_untangle_string 9 $untangle_pin_2", "room", elements);
        world.run();
        EXPECT_EQ(world.allMessages(), "new_untangle_string() called with invalid params.\n");
        EXPECT_TRUE(world.element("untangle_pin_2")->referenced);
        EXPECT_FALSE(world.element("untangle_pin_1")->referenced);
    }
    CanvasWorld<HoSceneUntangle> world("new_untangle_string $untangle_pin_1 $untangle_pin_2\n", "mg_untangle",
                                       elements);
    // The pins are gathered while the scene loads, before any command; untangle_string and its
    // tangled form are not counted.
    EXPECT_EQ(world.room->pins.count, 2);
    world.run();
    ASSERT_EQ(world.room->strings.count, 1);
    EXPECT_EQ(world.room->strings[0]->start, world.element("untangle_pin_1"));
    // The depth is the 4 of the "K 0 4" line under untangle_string.
    EXPECT_EQ(world.room->stringDepth, 4.0f);

    CanvasWorld<HoSceneUntangle> bare("clear_untangle_strings\n", "mg_untangle", "O untangle_string\n");
    // Drops whatever loading reported, so the text compared below comes from the command alone.
    bare.messages.clear();
    bare.run();
    EXPECT_EQ(bare.room->strings.count, 0);
    EXPECT_EQ(bare.allMessages(), "This scene is Untangle mini game but has no pins. Player can't play it.\n");
}
