// The demo game started by the engine the way the game starts it: its
// content binds every system scene of data/main/scenes.cfg, finds the
// pictures and elements it draws with (the white quad, the tooltip frame, the
// pointer sheet with its pointers and lights, the HUD's message and inventory
// bar, the punishment sparks), runs the game script's on_startup, reports
// nothing, ends its load at 100 and enters the lantern room.
#include "Core/EArchiveResourceLoader.h"
#include "Core/HoAngleTables.h"
#include "Core/HoMessages.h"
#include "Core/HoNameTable.h"
#include "Core/HoParticleSystem.h"
#include "Core/HoSound.h"
#include "Core/HoVideo.h"
#include "Kit/Video/KVideoClip.h"
#include "Game/HoGame.h"
#include "Game/Strova.h"
#include "Gameplay/HoContent.h"
#include "Gameplay/HoSceneHo.h"
#include "Kit/Base/KImageHandler.h"
#include "Kit/Base/KRandom.h"
#include "Kit/Base/KSystem.h"
#include "Kit/Base/KResource.h"
#include "Kit/KCursor.h"
#include "Kit/KInput.h"
#include "Kit/KMessageBox.h"
#include "Core/HoConfiguration.h"
#include "Core/HoFont.h"
#include "Core/HoScreenMetrics.h"
#include "Kit/KTrueText.h"
#include "MiniGames/ESceneCredits.h"
#include "MiniGames/HoSceneStrategyGuide.h"
#include "MiniGames/HoSceneBubbleShooter.h"
#include "MiniGames/HoMahjongBoard.h"
#include "MiniGames/HoSceneMahjong.h"
#include "MiniGames/HoSceneZuma.h"
#include "MiniGames/HoScenesMatch3.h"
#include "Saves/HoSaveStream.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoParticleSystemInstance.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoTextInput.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptFunction.h"
#include "MiniGames/MahjongSolver.h"
#include "Support/ArchiveFixtures.h"
#include "Support/WorkingFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace {

// One of the demo's picture files decoded, or why it could not be.
testing::AssertionResult decodePicture(const std::string& file, KImageRecord& record)
{
    std::vector<uint8_t> bytes;
    if (!KResource::loadWholeFile(file.c_str(), bytes))
        return testing::AssertionFailure() << "missing " << file;
    std::string error;
    if (!KImageHandler::decodeFile(file.c_str(), bytes.data(), bytes.size(), record, error))
        return testing::AssertionFailure() << file << ": " << error;
    return testing::AssertionSuccess();
}

// The engine loaded on the demo with a private state folder; hook messages
// and message boxes are caught instead of shown.
class DemoContent : public testing::Test {
protected:
    void SetUp() override
    {
        KMessageBox::setHandler([this](const char* title, const char* text) {
            std::lock_guard lock(messagesLock);
            messages.push_back(std::string("box ") + title + ": " + text);
        });
        // The game makes its state folder as it starts; a path set by hand
        // is made here, or the first saves would fail for want of it.
        std::filesystem::create_directories(state / "state");
        game.setStatePath(state / "state");
        engine = std::make_unique<Strova>(&game);
        engine->load();
        content = engine->currentContent();
        stayInMain();
    }
    // These tests play the content "main" itself: the way a start leads on
    // into a profile's game (or to the profile screen, at a first start) is
    // taken out before the first tick runs it.
    void stayInMain()
    {
        HoScene* global = content != nullptr ? content->gameScene() : nullptr;
        HoScriptFunction* onward = global != nullptr ? global->script->getFunction("start_own_game") : nullptr;
        ASSERT_NE(onward, nullptr);
        onward->funCommand = nullptr;
        onward->native = [](void*, HoScriptCommand*) {};
    }
    void TearDown() override
    {
        engine.reset();
        KMessageBox::setHandler({});
        EArchiveResourceLoader::deleteInstance();
    }

    static void receive(const char* text, void* self, Strova*)
    {
        auto* test = static_cast<DemoContent*>(self);
        std::lock_guard lock(test->messagesLock);
        test->messages.emplace_back(text);
    }
    std::string allMessages()
    {
        std::lock_guard lock(messagesLock);
        std::string all;
        for (const std::string& message : messages)
            all += message + "\n";
        return all;
    }

    // The size of a renderable's picture file as it decodes, "missing" or
    // the decoder's complaint otherwise.
    static std::string pictureSize(const HoRenderable* picture)
    {
        if (picture == nullptr || picture->name == nullptr)
            return "missing";
        KImageRecord record;
        if (testing::AssertionResult decoded = decodePicture(picture->name, record); !decoded)
            return decoded.message();
        return std::to_string(record.width) + "x" + std::to_string(record.height);
    }

    // The content's hidden-object searches.
    std::vector<HoScene*> hiddenObjectScenes() const
    {
        std::vector<HoScene*> searches;
        const ENamedArray<HoScene*>& scenes = content->scenes();
        for (int i = 0; i < scenes.count; ++i) {
            if (dynamic_cast<HoSceneHo*>(scenes.items[i]) != nullptr)
                searches.push_back(scenes.items[i]);
        }
        return searches;
    }

    // The kit's input fresh for injected events; with no window its pixels
    // are the logical screen's units.
    static void resetInput()
    {
        KInput::reset();
        KInput::setCursorBounds(2048, 1536);
    }
    // The input fresh, and the sine tables that the game's main routine
    // makes and hit tests turn points with: ready for clicks.
    static void readyForClicks()
    {
        buildSinCosTables();
        resetInput();
    }

    // Frames of the game as it runs (the content's tick, then the engine's
    // hand-over of a content that a switch built) until the content plays
    // the scene, faded in, and nothing holds the input.
    void playUntilSettledOn(const char* contentName, const char* scene)
    {
        auto settled = [&] {
            return std::string(content->name()) == contentName && content->activeScene() != nullptr &&
                   std::string(content->activeScene()->name) == scene && !content->isBusy() &&
                   content->transitionState() == HoContent::kTransitionIdle && engine->pendingContent() == nullptr;
        };
        for (int i = 0; i < 1000 && !settled(); ++i) {
            frame();
            engine->frame();
            content = engine->currentContent();
        }
        ASSERT_TRUE(settled()) << "never settled on " << scene << " of the content " << contentName;
    }

    // One frame of the game: the kit's input polled, one content tick.
    void frame()
    {
        engine->input().poll();
        content->update(1);
    }
    // Frames until the scene is the active one and nothing holds the input.
    void settleOn(const char* scene)
    {
        for (int i = 0; i < 500 && (content->activeScene() == nullptr ||
                                    std::string(content->activeScene()->name) != scene || content->isBusy());
             ++i)
            frame();
        ASSERT_NE(content->activeScene(), nullptr);
        ASSERT_STREQ(content->activeScene()->name, scene);
    }
    // From the room at rest, through the HUD's menu button and the menu's
    // Profiles button, to the profile screen at rest.
    void openProfilesFromTheRoom()
    {
        settleOn("lighthouse");
        click(130, 1340);  // the HUD's menu button
        settleOn("menu");
        click(1024, 488);
        settleOn("profiles");
    }
    // The pointer and the kit's input as a test that clicked found them.
    static void endClicks()
    {
        KCursor::showSystemCursor(true);
        KInput::reset();
    }
    // Goes to the scene and lets the game settle on it.
    void enter(const char* scene)
    {
        content->gotoScene(content->findScene(scene), nullptr);
        settleOn(scene);
    }
    // A press and release at (x, y) of the logical screen.
    void click(int x, int y)
    {
        KInput::injectMouseMove(x, y);
        frame();
        KInput::injectMouseButton(KInput::kButtonLeft, true);
        frame();
        KInput::injectMouseButton(KInput::kButtonLeft, false);
        frame();
    }
    void escape()
    {
        KInput::injectVirtualKey(27, true);
        frame();
        KInput::injectVirtualKey(27, false);
        frame();
    }
    // Whether a line of the extras screen, as drawn (its text's width in its
    // font at the element's scale, one line high, centred on the element),
    // lies inside the panel's gold frame, a margin clear of it, and clear of
    // its rounded corners; and is readable: at least 28 units high, 14 pixels
    // in a 1024 by 768 window.
    testing::AssertionResult insideExtrasPanel(const char* line)
    {
        HoScene* extras = content->findScene("extras");
        const ESceneElement* panel = extras->findElement(lookupName("panel"));
        const ESceneElement* element = extras->findElement(lookupName(line));
        KTrueText* font = engine->getFont(element->fontId);
        if (font == nullptr || !element->text.isText())
            return testing::AssertionFailure() << "no font or no text";
        const float u = uiScale() > 0 ? uiScale() : 1.0f;
        const float halfWidth = font->getStringWidth(element->text.text) / u * element->sx.numberOr(1) / 2;
        const float scale = element->textScaled ? element->sy.numberOr(1) : 1.0f;
        const float halfHeight = font->getHeight() / u * scale / 2;
        if (halfHeight < 14.0f)
            return testing::AssertionFailure() << "\"" << element->text.text << "\" is " << 2 * halfHeight
                                               << " units high";
        const float x = element->x.numberOr(0), y = element->y.numberOr(0);
        // The frame is 6 and the corners' radius 20 of the picture's 256;
        // the text keeps 10 units off the frame.
        const float frame = panel->width * 6 / 256 + 10, radius = panel->width * 20 / 256;
        const float left = panel->x.numberOr(0) - panel->width / 2 + frame;
        const float right = panel->x.numberOr(0) + panel->width / 2 - frame;
        const float top = panel->y.numberOr(0) - panel->height / 2 + frame;
        const float bottom = panel->y.numberOr(0) + panel->height / 2 - frame;
        for (float cx : {x - halfWidth, x + halfWidth}) {
            for (float cy : {y - halfHeight, y + halfHeight}) {
                const float dx = std::max({left + radius - cx, cx - (right - radius), 0.0f});
                const float dy = std::max({top + radius - cy, cy - (bottom - radius), 0.0f});
                if (cx < left || cx > right || cy < top || cy > bottom || dx * dx + dy * dy > radius * radius)
                    return testing::AssertionFailure() << "\"" << element->text.text << "\" reaches (" << cx << ", "
                                                       << cy << ")";
            }
        }
        return testing::AssertionSuccess();
    }

    EValue* global(const char* name) { return content->gameScene()->script->getVariable(name)->value; }
    std::string text(const char* name)
    {
        const char* value = global(name)->getText();
        return std::string(value != nullptr ? value : "<none>");
    }
    bool visible(const char* scene, const char* element)
    {
        return content->findScene(scene)->findElement(lookupName(element))->visible;
    }

    fixtures::DataFolder state;
    WorkingFolder demo{demoFolder()};  // where the game reads "data/..."
    std::mutex messagesLock;
    std::vector<std::string> messages;
    HoMessageHookScope hook{&DemoContent::receive, this};
    HoGame game;
    std::unique_ptr<Strova> engine;
    HoContent* content = nullptr;
};

} // namespace

TEST_F(DemoContent, StartsWithEverySystemSceneAndEntersTheLanternRoom)
{
    ASSERT_NE(content, nullptr);
    EXPECT_TRUE(content->started());
    EXPECT_EQ(allMessages(), "");
    EXPECT_EQ(engine->loadPercentage(), 100.0f);

    // The system scenes, made from their "common/" folders.
    struct SystemScene {
        const char* name;
        HoScene* bound;
    };
    const SystemScene systemScenes[] = {
        {"images", content->imagesScene()},
        {"pointers", content->pointersScene()},
        {"particles", content->particlesScene()},
        {"hud", content->hudScene()},
        {"menu", content->findScene("menu")},
        {"options", content->findScene("options")},
        {"profiles", content->findScene("profiles")},
        {"extras", content->findScene("extras")},
    };
    for (const SystemScene& s : systemScenes) {
        SCOPED_TRACE(s.name);
        ASSERT_NE(s.bound, nullptr);
        EXPECT_EQ(s.bound, content->findScene(s.name));
        EXPECT_TRUE(s.bound->isSystem);
        EXPECT_FALSE(s.bound->isGameplay);
        EXPECT_FALSE(s.bound->lazy);
        EXPECT_TRUE(s.bound->layoutLoaded);
        EXPECT_TRUE(s.bound->resourcesHeld) << "system scenes keep their pictures for the whole game";
    }
    ASSERT_NE(content->gameScene(), nullptr);
    EXPECT_STREQ(content->gameScene()->folder, "data");

    // The pictures the content draws with decode; the pointer sheet is 4 by 4
    // cells of 64 and each light is 4 frames of one cell.
    const HoContentGlobals& g = content->globals();
    EXPECT_EQ(pictureSize(g.whitePicture), "8x8");
    for (const auto& set : g.tooltipPictures) {
        for (const HoRenderable* part : set)
            EXPECT_NE(pictureSize(part).find("x64"), std::string::npos) << pictureSize(part);
    }
    EXPECT_EQ(pictureSize(g.pointersPicture), "256x256");
    for (int i = 0; i < HoContentGlobals::kPointerCount; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(g.pointerElements[i], nullptr);
        ASSERT_NE(g.pointerLightElements[i], nullptr);
        EXPECT_EQ(pictureSize(g.pointerElements[i]->renderable), "256x256");
        EXPECT_EQ(pictureSize(g.pointerLightElements[i]->renderable), "256x64");
        EXPECT_NE(g.cursors[i], nullptr);
    }

    // The HUD: the message's three elements and the inventory bar, whose band
    // lies along the bottom below the floor of the locations.
    for (const ESceneElement* element : {g.messageText, g.inventoryBand})
        EXPECT_NE(element, nullptr);
    for (const ESceneElement* picture :
         {g.messageBack, g.faceIcon, g.hudInventoryBackground, g.hudInventoryLeft, g.hudInventoryRight}) {
        ASSERT_NE(picture, nullptr);
        const std::string size = pictureSize(picture->renderable);
        EXPECT_TRUE(size.find(':') == std::string::npos && size.find("missing") == std::string::npos) << size;
    }
    ASSERT_NE(g.inventoryBand, nullptr);
    EXPECT_NE(g.inventoryBand->drawCallback, nullptr) << "the band draws the inventory bar";
    EXPECT_GT(g.inventoryBandTop, 0.88f * 1536);
    EXPECT_LT(g.inventoryBandTop, 1536.0f);
    EXPECT_GT(g.inventoryBandLeft, 0.0f);

    // The punishment sparks: the particles scene's "ho_punishment" element,
    // with a definition that can emit.
    ESceneElement* sparks = content->particlesScene()->findElement(lookupName("ho_punishment"));
    ASSERT_NE(sparks, nullptr);
    ASSERT_NE(sparks->particleSystem, nullptr);
    EXPECT_FALSE(sparks->particleSystem->failed);
    EXPECT_NE(content->overclickParticle(), nullptr) << "the content follows the pointer with them";
    // The sparks about a hovered item of the boathouse's bar.
    ESceneElement* hover = content->particlesScene()->findElement(lookupName("iho_hover"));
    ASSERT_NE(hover, nullptr);
    ASSERT_NE(hover->particleSystem, nullptr);
    EXPECT_FALSE(hover->particleSystem->failed);

    // The game script's on_startup ran, and the start-up location is the main scene.
    HoScriptVariable* started = content->gameScene()->script->findVariable("##game_started");
    ASSERT_NE(started, nullptr);
    EXPECT_EQ(started->value->numberOr(0.0f), 1.0f);
    // With no main scene yet, the first tick's transition switches at once.
    content->update(1);
    ASSERT_NE(content->mainScene(), nullptr);
    EXPECT_STREQ(content->mainScene()->name, "lighthouse");
    EXPECT_EQ(content->mainScene(), content->findScene("lighthouse"));

    // The hud's hint button finds something to do in the lantern room.
    HoScene* hud = content->hudScene();
    HoScriptFunction* hint = hud->script->functions.find(lookupName("engine_request_hint"));
    ASSERT_NE(hint, nullptr);
    hint->call(true, nullptr);
    EXPECT_EQ(hud->script->findVariable("#hint_shown")->value->numberOr(0.0f), 1.0f);
    // Its glitter button finds a spot of the room to sparkle.
    HoScriptFunction* glitter = hud->script->functions.find(lookupName("engine_request_glitter_hint"));
    ASSERT_NE(glitter, nullptr);
    glitter->call(true, nullptr);
    ESceneElement* spot = hud->script->findVariable("#hint_glitter_element")->value->getElement();
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(spot->scene, content->mainScene());
    EXPECT_EQ(allMessages(), "");
}

// The lantern room's hint rings what is left to do there before the stair
// door: the keeper's note, then the dusty window for the key picked up; the
// door only once the pane is clean.
TEST_F(DemoContent, TheLanternRoomsHintRingsTheNoteAndTheWindowBeforeTheDoor)
{
    ASSERT_NE(content, nullptr);
    readyForClicks();
    settleOn("lighthouse");
    HoScene* room = content->findScene("lighthouse");
    HoScene* hud = content->hudScene();
    HoScriptFunction* hint = hud->script->functions.find(lookupName("engine_request_hint"));
    ASSERT_NE(hint, nullptr);
    auto hinted = [&] {
        hud->script->findVariable("#hint_shown")->value->setNumber(0);
        hint->call(true, nullptr);
        const ESceneElement* element = hud->script->findVariable("#hint_element")->value->getElement();
        return std::string(element != nullptr && element->name != nullptr ? element->name : "<none>");
    };
    // The things lying in the room: the key, the box, the rope, the shells
    // and the lens.
    for (auto [x, y] : {std::pair{640, 1300}, {330, 1290}, {950, 1340}, {1100, 1320}, {1240, 1250}, {1760, 1330}}) {
        click(x, y);
        settleOn("lighthouse");
    }
    for (const char* item : {"key", "rope", "lens"})
        EXPECT_FALSE(room->findElement(lookupName(item))->visible) << item << " still lies in the room";
    for (int i = 0; i < 300; ++i)  // the things fly into the bar
        frame();
    EXPECT_EQ(hinted(), "note");
    click(1700, 950);  // the note
    settleOn("lighthouse");
    EXPECT_EQ(hinted(), "window_dust") << "the key opens the window's latch";
    // The hint button rings the dust; rubbed clean, the window takes the
    // ring with it, as a found object does.
    HoScriptFunction* showHint = hud->script->functions.find(lookupName("show_hint"));
    ASSERT_NE(showHint, nullptr);
    showHint->call(true, nullptr);
    const ESceneElement* ring = hud->findElement(lookupName("hint_marker"));
    ASSERT_TRUE(ring->visible);
    HoScriptFunction* cleaned = room->script->functions.find(lookupName("window_cleaned"));
    ASSERT_NE(cleaned, nullptr);
    cleaned->call(true, nullptr);  // as if rubbed clean
    EXPECT_FALSE(ring->visible) << "the ring stayed on the clean window";
    EXPECT_EQ(hinted(), "portal_stairs");
    EXPECT_EQ(allMessages(), "");
    endClicks();
}

TEST_F(DemoContent, TheStairDoorHasADraughtAndTheRoomIsNamedInTheTitleFont)
{
    resetInput();
    settleOn("lighthouse");
    HoScene* room = content->findScene("lighthouse");
    ESceneElement* door = room->findElement(lookupName("portal_stairs"));
    ASSERT_NE(door, nullptr);
    ASSERT_NE(door->hoverSound, nullptr);
    EXPECT_EQ(std::string(door->hoverSound->path()), "data/sounds/stairs_draught.wav");

    // The title's font is none the engine holds for the HUD.
    ESceneElement* title = room->findElement(lookupName("room_title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->fontId, 3);
    ASSERT_NE(engine->getFontResource(3), nullptr);
    EXPECT_NE(engine->getFontResource(3), engine->getFontResource(1));
    EXPECT_GT(engine->getFontResource(3)->refCount(), 0);
    ASSERT_NE(engine->getFont(3), nullptr);
    EXPECT_NE(engine->getLocalizedText(title->textKey.getText(), engine->getFont(3)->getDefaultEncoding()),
              nullptr);
    KInput::reset();
}

// The HUD's message band is drawn over the location and fades in and out:
// no words of a scene may lie under it, or they show through the message.
TEST_F(DemoContent, NoWordsOfAPlaceLieUnderTheMessageBand)
{
    settleOn("lighthouse");
    const ESceneElement* band = content->globals().messageBack;
    ASSERT_NE(band, nullptr);
    auto edges = [](const ESceneElement* e) {
        const ESceneElementTransform& t = e->transform;
        const float x = t.absX.numberOr(0), y = t.absY.numberOr(0), w = t.w.numberOr(0), h = t.h.numberOr(0);
        return std::array<float, 4>{x - w / 2, y - h / 2, x + w / 2, y + h / 2};
    };
    const std::array<float, 4> b = edges(band);
    const ENamedArray<HoScene*>& scenes = content->scenes();
    for (int i = 0; i < scenes.count; ++i) {
        HoScene* scene = scenes.items[i];
        if (scene == nullptr || scene == band->scene)
            continue;
        for (int j = 0; j < scene->elements().count; ++j) {
            const ESceneElement* e = scene->elements().items[j];
            if (e == nullptr || !e->textKey.isText())
                continue;
            const std::array<float, 4> r = edges(e);
            EXPECT_FALSE(r[0] < b[2] && b[0] < r[2] && r[1] < b[3] && b[1] < r[3])
                << e->name << " of " << scene->name << " lies under the message band";
        }
    }
}

// The pointer sheet draws each way on as an arrow that way, under the
// numbers the engine gives portals and panning hints: up 2, right 3, left 6,
// down 7. An arrow's tip is narrow (clear a quarter cell either side of the
// middle line) where its tail is a broad stem (opaque there).
TEST_F(DemoContent, ThePointerSheetShowsEachWayAsAnArrowThatWay)
{
    KImageRecord sheet;
    ASSERT_TRUE(decodePicture("data/scenes/common/pointers/pointers.png", sheet));
    ASSERT_EQ(sheet.width, 256);
    auto alphaAt = [&](int index, int x, int y) {
        const int px = (index % 4) * 64 + x, py = (index / 4) * 64 + y;
        return sheet.pixels[(static_cast<size_t>(py) * sheet.width + px) * 4 + 3];
    };
    struct Way {
        const char* name;
        int index;
        int dx, dy;  // where the tip points
    };
    for (const Way& way : {Way{"up", 2, 0, -1}, Way{"right", 3, 1, 0}, Way{"left", 6, -1, 0}, Way{"down", 7, 0, 1}}) {
        SCOPED_TRACE(way.name);
        // Along the arrow: 24 units from the centre toward the tip and the tail;
        // across it: 9 units either side.
        const int sideX = way.dy != 0 ? 9 : 0, sideY = way.dx != 0 ? 9 : 0;
        const int tipX = 32 + way.dx * 24, tipY = 32 + way.dy * 24;
        const int tailX = 32 - way.dx * 24, tailY = 32 - way.dy * 24;
        EXPECT_GT(alphaAt(way.index, tipX, tipY), 200);
        EXPECT_LT(alphaAt(way.index, tipX + sideX, tipY + sideY), 50);
        EXPECT_LT(alphaAt(way.index, tipX - sideX, tipY - sideY), 50);
        EXPECT_GT(alphaAt(way.index, tailX + sideX, tailY + sideY), 200);
        EXPECT_GT(alphaAt(way.index, tailX - sideX, tailY - sideY), 200);
    }
}

// The bar draws an item's whole picture into its square place, and the
// pointer holds it at that size: every bar picture is as wide as tall, so
// none is squashed.
TEST_F(DemoContent, BarPicturesHaveTheShapeOfTheirPlace)
{
    ASSERT_NE(content, nullptr);
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator("data/main/inventory")) {
        if (entry.path().extension() != ".png")
            continue;
        SCOPED_TRACE(entry.path().string());
        KImageRecord record;
        ASSERT_TRUE(decodePicture(entry.path().string(), record));
        EXPECT_EQ(record.width, record.height);
        ++checked;
    }
    EXPECT_GT(checked, 3);
}

// The bar slides in with the pointer anywhere over its band, not only at the
// window's bottom edge, and stays away while the menu is up.
TEST_F(DemoContent, TheBarSlidesInOverItsBandButNotUnderTheMenu)
{
    resetInput();
    settleOn("lighthouse");
    ASSERT_EQ(content->inventoryBarState(), 0);
    KInput::injectMouseMove(1024, 1420);  // inside the band, 116 units above the edge
    for (int i = 0; i < 5; ++i)
        frame();
    EXPECT_NE(content->inventoryBarState(), 0) << "the bar slides in over its band";

    KInput::injectMouseMove(1024, 700);
    for (int i = 0; i < 400 && content->inventoryBarState() != 0; ++i)
        frame();
    ASSERT_EQ(content->inventoryBarState(), 0);
    click(130, 1340);  // the HUD's menu button
    settleOn("menu");
    KInput::injectMouseMove(1024, 1530);
    for (int i = 0; i < 50; ++i)
        frame();
    EXPECT_EQ(content->inventoryBarState(), 0) << "the bar stays away under the menu";
    EXPECT_EQ(allMessages(), "");
    KInput::reset();
}

// Every listed object of a hidden-object search has its name in the
// localization, under the key the list reads: the parent scene's name and
// the object's, or the object's alone without a parent.
TEST_F(DemoContent, EveryHiddenObjectIsNamedInTheLocalization)
{
    ASSERT_NE(content, nullptr);
    int checked = 0;
    for (HoScene* scene : hiddenObjectScenes()) {
        const ENamedArray<ESceneElement*>& elements = scene->elements();
        for (int j = 0; j < elements.count; ++j) {
            std::string key = elements.items[j]->name != nullptr ? elements.items[j]->name : "";
            if (key.rfind("ho_", 0) != 0)
                continue;
            if (scene->parentScene != nullptr)
                key = std::string(scene->parentScene->name) + "_" + key;
            key = key.substr(0, key.find('|'));
            EXPECT_NE(engine->getLocalizedText(key.c_str(), 1), nullptr) << key;
            ++checked;
        }
    }
    EXPECT_GT(checked, 10);
}

// The profile screen shows the profiles as it opens, after the list is read:
// the mark of the selected one and the names on their buttons; the name
// field has the keys at once.
TEST_F(DemoContent, TheProfileScreenShowsNamesAndTheSelectedProfileAfterARestart)
{
    readyForClicks();
    auto slotText = [&](const char* button) {
        const EValue& text = content->findScene("profiles")->findElement(lookupName(button))->text;
        return std::string(text.isText() ? text.text : "<none>");
    };
    openProfilesFromTheRoom();
    ESceneElement* field = content->findScene("profiles")->findElement(lookupName("KUIEdit_name"));
    ASSERT_NE(field, nullptr);
    ASSERT_NE(field->textInput, nullptr);
    EXPECT_TRUE(field->textInput->focused) << "the name field has the keys as the screen opens";
    EXPECT_NE(field->renderable, nullptr) << "the field shows its box";
    click(1024, 908);  // Profile 2
    click(1024, 348);  // Name: Anna
    click(1024, 628);  // Create
    ASSERT_EQ(text("##profile_name_02"), "Anna");
    EXPECT_EQ(slotText("name_slot_2"), "Anna");
    EXPECT_TRUE(visible("profiles", "check_slot_2"));

    engine.reset();  // writes every queued save
    EArchiveResourceLoader::deleteInstance();
    readyForClicks();
    engine = std::make_unique<Strova>(&game);
    engine->load();
    content = engine->currentContent();
    ASSERT_NE(content, nullptr);
    stayInMain();
    openProfilesFromTheRoom();
    EXPECT_EQ(slotText("name_slot_2"), "Anna");
    EXPECT_TRUE(visible("profiles", "check_slot_2"));
    EXPECT_FALSE(visible("profiles", "check_slot_1"));
    EXPECT_EQ(allMessages(), "");
    endClicks();
}

// With no named profile selected (a first start) the profile screen asks for
// a name as it opens, not only after a click that could not go on, and says
// what a name may hold (the field drops anything else, a space among them).
// Once a named profile is selected it opens without asking.
TEST_F(DemoContent, TheProfileScreenAsksForANameAsItOpensWhileNoneIsSelected)
{
    readyForClicks();
    openProfilesFromTheRoom();
    EXPECT_TRUE(visible("profiles", "need_name"));
    EXPECT_FALSE(visible("profiles", "need_profile"));
    const ESceneElement* rule = content->findScene("profiles")->findElement(lookupName("name_rule"));
    ASSERT_NE(rule, nullptr);
    EXPECT_TRUE(rule->visible);
    EXPECT_EQ(pictureSize(rule->renderable), "620x40");
    click(1024, 348);  // Name: Anna
    click(1024, 628);  // Create
    ASSERT_EQ(text("##profile_name_01"), "Anna");
    content->findScene("profiles")->onOpen();
    frame();
    EXPECT_FALSE(visible("profiles", "need_name"));
    EXPECT_FALSE(visible("profiles", "need_profile"));
    EXPECT_EQ(allMessages(), "");
    endClicks();
}

// Names as wide as a name can be (twelve W, the widest letter) stay on their
// profile buttons, right of the labels and inside the rim, drawn smaller;
// a short one keeps the font's size. The note naming the profiles back from
// a damaged list, with two such names, stays between Continue and the
// panel's rim.
TEST_F(DemoContent, LongProfileNamesStayOnTheirButtonsAndTheNoteInsideThePanel)
{
    ASSERT_NE(content, nullptr);
    readyForClicks();
    const std::string wide(12, 'W');
    global("##profile_name_01")->setText(internName("Anna"));
    global("##profile_name_02")->setText(internName(wide.c_str()));
    global("##restored_note")->setText(internName(("Back from the damaged list: " + wide + ", " + wide).c_str()));
    openProfilesFromTheRoom();
    HoScene* profiles = content->findScene("profiles");
    for (int i = 0; i < 10; ++i)
        frame();  // world values from the layout
    struct Box {
        float left, top, right, bottom;
    };
    auto boxOf = [profiles](const char* name) {
        const ESceneElement* element = profiles->findElement(lookupName(name));
        const float x = element->transform.absX.numberOr(0), y = element->transform.absY.numberOr(0);
        const float w = element->transform.w.numberOr(0), h = element->transform.h.numberOr(0);
        return Box{x - w / 2, y - h / 2, x + w / 2, y + h / 2};
    };
    const Box button = boxOf("btn_slot_2");
    const float rim = (button.right - button.left) * 6.0f / 520.0f + 8.0f;  // the plate's rim and a margin
    const float labelRight = button.left + 30.0f + 132.0f;                  // "Profile 2", drawn 30 in
    for (const char* name : {"name_slot_1", "name_slot_2"}) {
        SCOPED_TRACE(name);
        const ESceneElement* element = profiles->findElement(lookupName(name));
        ASSERT_TRUE(element->text.isText());
        KTrueText* font = engine->getFont(element->fontId);
        ASSERT_NE(font, nullptr);
        const float scale = element->transform.scaleX.numberOr(1);
        const float half = font->getStringWidth(element->text.text) * scale / 2;
        const float x = element->transform.absX.numberOr(0);
        EXPECT_GE(x - half, labelRight) << element->text.text;
        EXPECT_LE(x + half, button.right - rim) << element->text.text;
        EXPECT_GE(font->getHeight() * scale, 28.0f) << "still readable";
        if (std::string(element->text.text) == "Anna") {
            EXPECT_EQ(scale, 1.0f);
        }
    }

    // The note: its lines as the box breaks them, centred on its row.
    const ESceneElement* note = profiles->findElement(lookupName("restored_note"));
    ASSERT_TRUE(note->text.isText());
    KTrueText* font = engine->getFont(note->fontId);
    const float scale = note->transform.scaleY.numberOr(1);
    const float box = note->transform.w.numberOr(0) / note->transform.scaleX.numberOr(1);
    const size_t lines = font->layoutLines(note->text.text, box).size();
    const float half = lines * font->getHeight() * scale / 2;
    const Box panel = boxOf("panel");
    const float panelRim = (panel.bottom - panel.top) * 6.0f / 256.0f;
    EXPECT_GE(note->transform.absY.numberOr(0) - half, boxOf("btn_continue").bottom) << lines << " lines";
    EXPECT_LE(note->transform.absY.numberOr(0) + half, panel.bottom - panelRim) << lines << " lines";
    EXPECT_EQ(allMessages(), "");
    endClicks();
}

// The menu screens' buttons, fields and check marks stand on their panel,
// clear of its brass rim (6 of the panel picture's 256 pixels on each side,
// stretched with it).
TEST_F(DemoContent, TheMenuScreensKeepTheirButtonsInsideThePanelsRim)
{
    for (const char* screen : {"menu", "options", "profiles", "extras"}) {
        SCOPED_TRACE(screen);
        HoScene* scene = content->findScene(screen);
        ASSERT_NE(scene, nullptr);
        for (int i = 0; i < 10; ++i)
            content->update(1);  // world values from the layout
        const ESceneElement* panel = scene->findElement(lookupName("panel"));
        ASSERT_NE(panel, nullptr);
        const float panelW = panel->transform.w.numberOr(0.0f), panelH = panel->transform.h.numberOr(0.0f);
        const float rimX = panelW * 6.0f / 256.0f, rimY = panelH * 6.0f / 256.0f;
        const float left = panel->transform.absX.numberOr(0.0f) - panelW / 2 + rimX;
        const float right = panel->transform.absX.numberOr(0.0f) + panelW / 2 - rimX;
        const float top = panel->transform.absY.numberOr(0.0f) - panelH / 2 + rimY;
        const float bottom = panel->transform.absY.numberOr(0.0f) + panelH / 2 - rimY;
        int checked = 0;
        const ENamedArray<ESceneElement*>& elements = scene->elements();
        for (int j = 0; j < elements.count; ++j) {
            const ESceneElement* element = elements.items[j];
            const std::string name = element->name != nullptr ? element->name : "";
            if (name.rfind("btn_", 0) != 0 && name.rfind("KUIEdit_", 0) != 0 && name.rfind("check_", 0) != 0)
                continue;
            const float x = element->transform.absX.numberOr(0.0f), y = element->transform.absY.numberOr(0.0f);
            const float w = element->transform.w.numberOr(0.0f), h = element->transform.h.numberOr(0.0f);
            // A check mark stands in the narrow room beside its button: a
            // margin keeps its round plate from touching the rim.
            const float margin = name.rfind("check_", 0) == 0 ? 8.0f : 0.0f;
            EXPECT_GE(x - w / 2, left) << name;
            EXPECT_LE(x + w / 2, right - margin) << name;
            EXPECT_GE(y - h / 2, top) << name;
            EXPECT_LE(y + h / 2, bottom) << name;
            ++checked;
        }
        EXPECT_GT(checked, 1);
    }
}

// The screens the menu opens lie over it: each panel covers the menu's
// panel whole, so no edge of it shows around them.
TEST_F(DemoContent, TheScreensOpenedFromTheMenuCoverItsPanel)
{
    ASSERT_NE(content, nullptr);
    for (int i = 0; i < 10; ++i)
        content->update(1);  // world values from the layout
    struct Box {
        float left, top, right, bottom;
    };
    auto panelOf = [this](const char* screen) {
        const ESceneElement* panel = content->findScene(screen)->findElement(lookupName("panel"));
        const float x = panel->transform.absX.numberOr(0.0f), y = panel->transform.absY.numberOr(0.0f);
        const float w = panel->transform.w.numberOr(0.0f), h = panel->transform.h.numberOr(0.0f);
        return Box{x - w / 2, y - h / 2, x + w / 2, y + h / 2};
    };
    const Box menu = panelOf("menu");
    for (const char* screen : {"options", "profiles", "extras"}) {
        SCOPED_TRACE(screen);
        const Box over = panelOf(screen);
        EXPECT_LE(over.left, menu.left);
        EXPECT_LE(over.top, menu.top);
        EXPECT_GE(over.right, menu.right);
        EXPECT_GE(over.bottom, menu.bottom);
    }
}

// The rock pool's board knows its moves, the content's hint search does
// not: the HUD's hint button asks the board while the pool is entered and
// rings a gem of a move (the tutorial's gem first), not the way out. Back in
// a room the content answers again.
TEST_F(DemoContent, TheRockPoolsHintRingsAMove)
{
    ASSERT_NE(content, nullptr);
    settleOn("lighthouse");
    enter("match3_pond");
    for (int i = 0; i < 100; ++i)  // the board is built
        frame();
    HoScene* hud = content->hudScene();
    HoScriptFunction* showHint = hud->script->functions.find(lookupName("show_hint"));
    ASSERT_NE(showHint, nullptr);
    const ESceneElement* ring = hud->findElement(lookupName("hint_marker"));
    showHint->call(true, nullptr);
    frame();  // the ring's held place reaches its x and y
    ASSERT_TRUE(ring->visible);
    // On a gem of the board (7 x 8 cells of 140 centred on (1024, 770)),
    // not on the ladder right of it. (Without a window the board draws no
    // figures, so the gem's place on the screen is not known exactly here.)
    EXPECT_NEAR(ring->x.numberOr(0.0f), 1024.0f, 490.0f);
    EXPECT_NEAR(ring->y.numberOr(0.0f), 770.0f, 560.0f);
    enter("lighthouse");
    showHint->call(true, nullptr);
    const ESceneElement* hinted = hud->script->findVariable("#hint_element")->value->getElement();
    ASSERT_NE(hinted, nullptr);
    EXPECT_EQ(hinted->scene, content->findScene("lighthouse")) << hinted->name;
    EXPECT_EQ(allMessages(), "");
}

// A hint ring shown when the game is saved comes back on the spot it marked
// at the next start, not only shown: on the shore (the boathouse) and in the
// nets.
TEST_F(DemoContent, TheHintRingKeepsItsPlaceThroughASaveAndANewStart)
{
    ASSERT_NE(content, nullptr);
    settleOn("lighthouse");
    for (const char* scene : {"shore", "mg_untangle"}) {
        SCOPED_TRACE(scene);
        enter(scene);
        HoScene* hud = content->hudScene();
        HoScriptFunction* showHint = hud->script->functions.find(lookupName("show_hint"));
        ASSERT_NE(showHint, nullptr);
        showHint->call(true, nullptr);
        frame();
        const ESceneElement* ring = hud->findElement(lookupName("hint_marker"));
        ASSERT_TRUE(ring->visible);
        const float x = ring->x.numberOr(-1.0f), y = ring->y.numberOr(-1.0f);
        HoSaveStream written(content);
        written.beginWrite();
        ASSERT_TRUE(content->serializeStateBinary(written));

        // A new start that loads the save before its first location comes in,
        // as a profile's game does.
        engine.reset();
        EArchiveResourceLoader::deleteInstance();
        engine = std::make_unique<Strova>(&game);
        engine->load();
        content = engine->currentContent();
        ASSERT_NE(content, nullptr);
        stayInMain();
        HoSaveStream read(content);
        ASSERT_TRUE(read.beginRead(written.bytes()));
        ASSERT_TRUE(content->serializeStateBinary(read));
        settleOn(scene);
        ring = content->hudScene()->findElement(lookupName("hint_marker"));
        EXPECT_TRUE(ring->visible);
        EXPECT_EQ(ring->x.numberOr(-1.0f), x);
        EXPECT_EQ(ring->y.numberOr(-1.0f), y);
    }
    EXPECT_EQ(allMessages(), "");
}

// The tile boards' hint ring goes with every board event of a click: a tile
// chosen or refused, a pair taken and the board cleared.
TEST_F(DemoContent, TheTileBoardsHideTheHintRingAtEachBoardEvent)
{
    ASSERT_NE(content, nullptr);
    ESceneElement* ring = content->hudScene()->findElement(lookupName("hint_marker"));
    ASSERT_NE(ring, nullptr);
    for (const char* board : {"mahjong_shells", "mahjong_chest"}) {
        HoScene* scene = content->findScene(board);
        ASSERT_NE(scene, nullptr);
        for (const char* event : {"e_mj_on_select", "e_mj_on_bad_select", "e_mj_on_match_normal",
                                  "e_mj_on_match_special", "e_mj_on_finish"}) {
            HoScriptFunction* function = scene->script->functions.find(lookupName(event));
            if (function == nullptr)
                continue;
            SCOPED_TRACE(std::string(board) + " " + event);
            ring->visible = true;
            function->call(true, nullptr);
            EXPECT_FALSE(ring->visible);
        }
    }
}

// A won minigame or a finished search ends with a word of success on the
// HUD as the player is taken back, a lost round with a word too, the
// minigames show their goal and progress, and the extras say where each file
// went.
TEST_F(DemoContent, WinsAndSavedExtrasAreTold)
{
    ASSERT_NE(content, nullptr);
    const ESceneElement* message = content->globals().messageText;
    ASSERT_NE(message, nullptr);
    auto shown = [&] { return std::string(message->textKey.isText() ? message->textKey.text : "<none>"); };
    settleOn("lighthouse");

    struct Win {
        const char* scene;
        const char* function;
        const char* counter;  // the scene's count that ends the game, or none
        float counterBefore;  // its value before the last step
        const char* key;
    };
    const Win wins[] = {
        {"zuma", "onDestroyed", "#score", 290, "reef_won"},
        {"bubbleshooter", "onDestroyed", "#score", 390, "dunes_won"},
        {"match3_pond", "onMove", "#matches", 4, "pond_won"},
        {"zuma", "onBallReachedEnd", nullptr, 0, "reef_lost"},
        {"bubbleshooter", "onStartReset", nullptr, 0, "dunes_lost"},
        {"ho_chest", "ho_finished", nullptr, 0, "chest_done"},
        {"ho_wreck", "ho_finished", nullptr, 0, "wreck_done"},
        {"iho_boathouse", "iho_finished", nullptr, 0, "boathouse_done"},
        {"mahjong_shells", "e_mj_on_finish", nullptr, 0, "shells_cleared"},
    };
    for (const Win& win : wins) {
        SCOPED_TRACE(std::string(win.scene) + " " + win.function);
        EXPECT_NE(engine->getLocalizedText(win.key, 1), nullptr);
        HoScene* scene = content->findScene(win.scene);
        ASSERT_NE(scene, nullptr);
        HoScriptFunction* function = scene->script->functions.find(lookupName(win.function));
        ASSERT_NE(function, nullptr);
        if (win.counter != nullptr)
            scene->script->getVariable(win.counter)->value->setNumber(win.counterBefore);
        function->call(true, nullptr);
        EXPECT_EQ(shown(), win.key);
        if (std::string(win.scene) == "match3_pond") {
            const ESceneElement* goal = scene->findElement(lookupName("goal"));
            ASSERT_NE(goal, nullptr);
            EXPECT_STREQ(goal->text.isText() ? goal->text.text : "<none>", "Matches: 5 of 5")
                << "the winning match is counted where the win is told";
        }
    }

    // Each minigame's goal and progress, as its count changes.
    struct Goal {
        const char* scene;
        const char* counter;
        float value;
        const char* line;
    };
    const Goal goals[] = {
        {"match3_pond", "#matches", 2, "Matches: 2 of 5"},
        {"bubbleshooter", "#score", 120, "Points: 120 of 400"},
        {"zuma", "#score", 90, "Points: 90 of 300"},
    };
    for (const Goal& goal : goals) {
        SCOPED_TRACE(goal.scene);
        HoScene* scene = content->findScene(goal.scene);
        ASSERT_NE(scene, nullptr);
        scene->script->getVariable(goal.counter)->value->setNumber(goal.value);
        HoScriptFunction* show = scene->script->functions.find(lookupName("show_goal"));
        ASSERT_NE(show, nullptr);
        show->call(true, nullptr);
        const ESceneElement* line = scene->findElement(lookupName("goal"));
        ASSERT_NE(line, nullptr);
        EXPECT_STREQ(line->text.isText() ? line->text.text : "<none>", goal.line);
    }

    HoScene* extras = content->findScene("extras");
    ASSERT_NE(extras, nullptr);
    for (const char* line : {"saved_what", "saved_path", "saved_path_end"})
        ASSERT_NE(extras->findElement(lookupName(line)), nullptr) << line;
    auto text = [extras](const char* element) {
        const EValue& value = extras->findElement(lookupName(element))->text;
        return std::string(value.isText() ? value.text : "<none>");
    };
    // The path goes on two lines cut at a "/", both inside the panel's frame,
    // for a short home folder and for one that makes the path 100 characters.
    struct Saved {
        const char* function;
        const char* home;  // up to the documents folder; "" for a 100-character path
        const char* tail;
    };
    const Saved saves[] = {
        {"on_wallpaper_saved", "/root", "/Documents/LanternKeeperCE/lighthouse_wallpaper01_1024x768.jpg"},
        {"on_wallpaper_saved", "", "/Documents/LanternKeeperCE/lighthouse_wallpaper01_1024x768.jpg"},
        {"on_soundtrack_saved", "", "/Documents/LanternKeeperCE/soundtrack"},
    };
    for (const Saved& saved : saves) {
        std::string home = saved.home;
        if (home.empty()) {
            home = "/home/";
            for (size_t i = 0; home.size() + std::strlen(saved.tail) < 100; ++i)
                home += "lantern.keeper"[i % 14];
        }
        const std::string path = home + saved.tail;
        SCOPED_TRACE(std::string(saved.function) + " " + path);
        HoScriptFunction* function = extras->script->functions.find(lookupName(saved.function));
        ASSERT_NE(function, nullptr);
        EValue argument = EValue::makeText(path.c_str());
        function->callWithArgument(&argument);
        const std::string first = text("saved_path"), second = text("saved_path_end");
        EXPECT_EQ(first + second, path);
        EXPECT_EQ(first.back(), '/');
        EXPECT_FALSE(second.empty());
        for (const char* line : {"saved_what", "saved_path", "saved_path_end"}) {
            EXPECT_TRUE(extras->findElement(lookupName(line))->visible) << line;
            EXPECT_TRUE(insideExtrasPanel(line)) << line;
        }
    }
    EXPECT_EQ(allMessages(), "");
}

// The sea chest's board says a special pair found an object only when the
// hold found one with it: once the player took every object straight from
// the hold, a pair finds nothing and is told so.
TEST_F(DemoContent, TheChestBoardTellsWhetherItsPairFoundAnObject)
{
    ASSERT_NE(content, nullptr);
    HoScene* hold = content->findScene("ho_wreck");
    HoScene* board = content->findScene("mahjong_chest");
    ASSERT_NE(hold, nullptr);
    ASSERT_NE(board, nullptr);
    auto function = [](HoScene* scene, const char* name) {
        HoScriptFunction* found = scene->script->functions.find(lookupName(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    };
    HoScriptFunction* found = function(hold, "ho_found");
    HoScriptFunction* select = function(board, "e_mj_on_select");
    HoScriptFunction* matchSpecial = function(board, "e_mj_on_match_special");
    ASSERT_TRUE(found != nullptr && select != nullptr && matchSpecial != nullptr);
    const EValue& status = board->findElement(lookupName("status"))->text;
    auto said = [&] { return std::string(status.isText() ? status.text : "<none>"); };
    auto localized = [this](const char* key) {
        const char* text = engine->getLocalizedText(key, 1);
        return std::string(text != nullptr ? text : "<missing>");
    };

    // The hold takes its objects in the pair's own match: three by pairs.
    for (int pair = 0; pair < 3; ++pair) {
        select->call(true, nullptr);
        found->call(true, nullptr);
        matchSpecial->call(true, nullptr);
        EXPECT_EQ(said(), localized("mj_found")) << "pair " << pair;
    }
    // The fourth is clicked in the hold, then a pair finds nothing.
    found->call(true, nullptr);
    select->call(true, nullptr);
    matchSpecial->call(true, nullptr);
    EXPECT_EQ(said(), localized("mj_all_found"));
    EXPECT_EQ(allMessages(), "");
}

// One shot of a shooter may destroy more than the win needs: what the shot
// destroys after the win belongs to the won round, so the fresh board starts
// at no points (and is saved so); the next visit scores again.
TEST_F(DemoContent, AShootersWinningShotLeavesTheFreshBoardAtNoPoints)
{
    ASSERT_NE(content, nullptr);
    settleOn("lighthouse");
    const struct {
        const char* scene;
        float before;
        const char* line;
        const char* trigger;  // the switch that lets the player shoot
    } shooters[] = {{"bubbleshooter", 390, "Points: 0 of 400", "#bubbleshooter_gun_enable"},
                    {"zuma", 290, "Points: 0 of 300", "#zuma_enable"}};
    for (const auto& shooter : shooters) {
        SCOPED_TRACE(shooter.scene);
        enter(shooter.scene);
        HoScene* scene = content->findScene(shooter.scene);
        EValue* score = scene->script->getVariable("#score")->value;
        HoScriptFunction* destroyed = scene->script->functions.find(lookupName("onDestroyed"));
        ASSERT_NE(destroyed, nullptr);
        score->setNumber(shooter.before);
        for (int piece = 0; piece < 3; ++piece)  // the winning one and two more of the same shot
            destroyed->call(true, nullptr);
        EXPECT_EQ(score->numberOr(-1.0f), 0.0f);
        const EValue& line = scene->findElement(lookupName("goal"))->text;
        EXPECT_STREQ(line.isText() ? line.text : "<none>", shooter.line);
        EXPECT_EQ(scene->script->getVariable(shooter.trigger)->value->numberOr(-1.0f), 0.0f)
            << "no shot in the wait after the win";
        settleOn("table_cove");  // the win's way out
        EXPECT_EQ(score->numberOr(-1.0f), 0.0f) << "as the game saves it";
        enter(shooter.scene);
        EXPECT_EQ(scene->script->getVariable(shooter.trigger)->value->numberOr(-1.0f), 1.0f);
        destroyed->call(true, nullptr);
        EXPECT_EQ(score->numberOr(-1.0f), 10.0f) << "a new round scores";
    }
    EXPECT_EQ(allMessages(), "");
}

// The shooters fire on the click of the tick: a click that a HUD button
// took, or the menu's Back that closed the menu over the board, is not a
// shot; a click on the field is.
TEST_F(DemoContent, TheShootersFireOnlyOnClicksOnTheirField)
{
    ASSERT_NE(content, nullptr);
    readyForClicks();
    settleOn("lighthouse");
    const char* shooters[] = {"zuma", "bubbleshooter"};
    for (const char* name : shooters) {
        SCOPED_TRACE(name);
        enter(name);
        HoScene* scene = content->findScene(name);
        auto* zuma = dynamic_cast<HoSceneZuma*>(scene);
        auto* bubbles = dynamic_cast<HoSceneBubbleShooter*>(scene);
        ASSERT_TRUE(zuma != nullptr || bubbles != nullptr);
        auto fired = [&] { return zuma != nullptr ? zuma->bullet != nullptr : bubbles->bullet != nullptr; };
        // Each click starts with the ball loaded, so each outcome is its own.
        auto ready = [&] { return !fired() && (bubbles == nullptr || (bubbles->firePause <= 0 && bubbles->busy == 0)); };
        auto loaded = [&] {
            for (int i = 0; i < 1000 && !ready(); ++i)
                frame();
            ASSERT_TRUE(ready());
        };
        const struct {
            int x, y;
            const char* what;
        } hudButtons[] = {{1918, 1340, "hint"}, {2004, 1340, "glitter"}};
        for (const auto& button : hudButtons) {
            click(button.x, button.y);
            EXPECT_FALSE(fired()) << "the HUD's " << button.what << " button";
            settleOn(name);
            loaded();
        }
        click(130, 1340);  // the HUD's menu button
        EXPECT_FALSE(fired()) << "the HUD's menu button";
        settleOn("menu");
        loaded();
        click(1024, 1188);  // Back to the game
        EXPECT_FALSE(fired()) << "the menu's Back";
        settleOn(name);
        loaded();
        click(1024, 500);
        EXPECT_TRUE(fired()) << "a click on the field";
    }
    endClicks();
}

// The pool's board reads the mouse in its own tick, so a swap and its chain
// still come in during the wait after the fifth match: they count nothing,
// and the fresh board starts at no matches and no points (a first match
// saved would skip the tutorial on the next visit).
TEST_F(DemoContent, MovesInThePoolsWinWaitCountNothing)
{
    ASSERT_NE(content, nullptr);
    settleOn("lighthouse");
    enter("match3_pond");
    HoScene* pool = content->findScene("match3_pond");
    HoScriptFunction* move = pool->script->functions.find(lookupName("onMove"));
    HoScriptFunction* destroying = pool->script->functions.find(lookupName("onStartDestroying"));
    ASSERT_TRUE(move != nullptr && destroying != nullptr);
    for (int i = 0; i < 5; ++i)
        move->call(true, nullptr);
    move->call(true, nullptr);
    destroying->call(true, nullptr);
    settleOn("stairs");
    EXPECT_EQ(pool->script->getVariable("#matches")->value->numberOr(-1.0f), 0.0f);
    EXPECT_EQ(pool->script->getVariable("#score")->value->numberOr(-1.0f), 0.0f);
    EXPECT_EQ(allMessages(), "");
}

// The cove counts the points the player's shells score and shows them: on
// coming in, and as each line of shells is cleared, but not the lines that
// form as the boards fill. The right board starts the same on every run:
// the red shell in column 4, row 6 dragged down onto the green below it
// lines up three reds in the bottom row.
TEST_F(DemoContent, TheCoveShowsThePointsItsShellsScore)
{
    ASSERT_NE(content, nullptr);
    readyForClicks();
    settleOn("lighthouse");
    enter("table_cove");
    HoScene* cove = content->findScene("table_cove");
    const ESceneElement* goal = cove->findElement(lookupName("goal"));
    ASSERT_NE(goal, nullptr);
    auto shown = [goal] { return std::string(goal->text.isText() ? goal->text.text : "<none>"); };
    EXPECT_EQ(shown(), "Points: 0");
    for (int i = 0; i < 300; ++i)  // the boards fill from their top rows
        frame();
    // A line that forms as shells fall in with no swap before it (three of
    // the hidden shell templates stand for its shells) is the boards' own.
    HoScriptContext* script = cove->script;
    HoScriptFunction* match = script->functions.find(lookupName("e_m3_on_match"));
    ASSERT_NE(match, nullptr);
    EValueArray* line = script->arrayPool.alloc(1);
    EValueArray* none = script->arrayPool.alloc(1);
    ASSERT_TRUE(line != nullptr && none != nullptr);
    for (const char* shell : {"figure_00", "figure_01", "figure_02"}) {
        EValue* value = script->newSceneValue();
        value->setElement(cove->findElement(lookupName(shell)));
        line->add(value);
    }
    auto formal = [script, match](int slot) { return script->write(match->funCommand->parameter(slot)); };
    formal(1)->setNone();
    formal(2)->setArray(line);
    formal(3)->setArray(none);
    formal(4)->setNumber(0.0f);
    match->call(false, nullptr);
    EXPECT_EQ(shown(), "Points: 0") << "lines formed as the boards are laid are not the player's";
    // Cell (c, r) of the right board is centred on (1240 + 100 c, 320 + 100 r).
    KInput::injectMouseMove(1640, 920);
    frame();
    KInput::injectMouseButton(KInput::kButtonLeft, true);
    frame();
    for (int y = 930; y <= 1020; y += 10) {
        KInput::injectMouseMove(1640, y);
        frame();
    }
    KInput::injectMouseButton(KInput::kButtonLeft, false);
    for (int i = 0; i < 200; ++i)
        frame();
    const float points = global("##cove_score")->numberOr(0);
    EXPECT_GT(points, 0.0f) << "the line was cleared";
    EXPECT_EQ(shown(), "Points: " + std::to_string(static_cast<int>(points)));
    EXPECT_EQ(allMessages(), "");
    endClicks();
}

// The chest board's line follows every pair: an ordinary pair is told as
// such, and a special pair that finds the hold's last object keeps saying so
// as it clears the board, which then closes by itself so that the hold shows
// the find; a board cleared with objects left says a new one follows.
TEST_F(DemoContent, TheChestBoardTellsEveryPairAndClosesOnceTheHoldIsDone)
{
    ASSERT_NE(content, nullptr);
    settleOn("lighthouse");
    enter("ho_wreck");
    HoScene* hold = content->findScene("ho_wreck");
    HoScene* board = content->findScene("mahjong_chest");
    ASSERT_NE(board, nullptr);
    content->openScene(board, nullptr, false);
    settleOn("mahjong_chest");
    auto function = [](HoScene* scene, const char* name) {
        HoScriptFunction* found = scene->script->functions.find(lookupName(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    };
    HoScriptFunction* found = function(hold, "ho_found");
    HoScriptFunction* select = function(board, "e_mj_on_select");
    HoScriptFunction* matchNormal = function(board, "e_mj_on_match_normal");
    HoScriptFunction* matchSpecial = function(board, "e_mj_on_match_special");
    HoScriptFunction* finish = function(board, "e_mj_on_finish");
    ASSERT_TRUE(found && select && matchNormal && matchSpecial && finish);
    const EValue& status = board->findElement(lookupName("status"))->text;
    auto said = [&] { return std::string(status.isText() ? status.text : "<none>"); };
    auto localized = [this](const char* key) {
        const char* text = engine->getLocalizedText(key, 1);
        return std::string(text != nullptr ? text : "<missing>");
    };
    EValue* objectsFound = hold->script->getVariable("#objects_found")->value;

    select->call(true, nullptr);
    matchNormal->call(true, nullptr);
    EXPECT_EQ(said(), localized("mj_pair"));
    // Cleared with two objects still in the hold.
    objectsFound->setNumber(1);
    select->call(true, nullptr);
    found->call(true, nullptr);
    matchSpecial->call(true, nullptr);
    finish->call(true, nullptr);
    EXPECT_EQ(said(), localized("mj_new_board"));
    frame();
    EXPECT_EQ(content->activeScene(), board) << "a new board follows";
    // The last pair finds the last object.
    objectsFound->setNumber(3);
    select->call(true, nullptr);
    found->call(true, nullptr);
    matchSpecial->call(true, nullptr);
    finish->call(true, nullptr);
    EXPECT_EQ(said(), localized("mj_found_last"));
    settleOn("ho_wreck");
    EXPECT_EQ(allMessages(), "");
}


// The sea chest's board laid out anew on the way still finds the hold's four
// objects with its special pairs: once by a gather (no free pair left), and
// once with its last pair lying stacked, which steps apart. The board closes
// by itself, the hold wipes every object away and strikes it out (none is
// left part-wiped) and the game goes back to the shore.
TEST_F(DemoContent, TheChestBoardLaidOutAnewStillEndsTheHoldsSearch)
{
    ASSERT_NE(content, nullptr);
    settleOn("lighthouse");
    enter("ho_wreck");
    auto* hold = dynamic_cast<HoSceneHo*>(content->findScene("ho_wreck"));
    auto* scene = dynamic_cast<HoSceneMahjong*>(content->findScene("mahjong_chest"));
    ASSERT_TRUE(hold != nullptr && scene != nullptr);
    ASSERT_EQ(hold->countItemsToFind(), 4);
    KRandom::crtSeed(7);
    content->openScene(scene, nullptr, false);
    settleOn("mahjong_chest");
    HoMahjongBoard* board = scene->board;
    ASSERT_NE(board, nullptr);
    ASSERT_EQ(board->tileCount(), 24);

    // Lays the last two tiles one on the other over the centre cell.
    auto stackLastTwo = [board] {
        while (board->placed.count > 0) {
            EFigure* tile = board->placed.items[0];
            board->detachTile(tile);
            board->pool.add(tile);
        }
        const int centre = (board->rows / 2) * board->columns + board->columns / 2;
        board->bottomLayer->placeTile(centre);
        board->bottomLayer->addUpper()->placeTile(centre);
        board->placeAll();
    };
    // A free pair, normal tiles first: a special pair is left for last.
    auto freePair = [board]() -> std::pair<EFigure*, EFigure*> {
        std::vector<EFigure*> free;
        for (EFigure* tile : board->placed) {
            if (board->isFree(tile))
                free.push_back(tile);
        }
        for (bool special : {false, true}) {
            for (size_t a = 0; a < free.size(); ++a) {
                for (size_t b = a + 1; b < free.size(); ++b) {
                    if (free[a]->special == special && free[b]->special == special && free[a]->type == free[b]->type)
                        return {free[a], free[b]};
                }
            }
        }
        return {nullptr, nullptr};
    };
    bool gathered = false;
    bool stacked = false;
    bool steppedApart = false;
    bool lastPairSpecial = false;
    // The board goes as its scene closes.
    for (int i = 0; i < 3000 && scene->board == board; ++i) {
        steppedApart = steppedApart || (stacked && board->busy);
        if (!board->busy && board->tileCount() > 0) {
            if (!gathered && board->tileCount() <= 12) {
                gathered = true;
                board->gather();
            } else if (!stacked && board->tileCount() == 2) {
                stacked = true;
                lastPairSpecial = board->placed[0]->special;
                stackLastTwo();
            } else if (auto [first, second] = freePair(); first != nullptr) {
                board->clickTile(first, true);
                board->clickTile(second, true);
            }
        }
        frame();
    }
    EXPECT_TRUE(gathered && stacked);
    EXPECT_TRUE(steppedApart) << "the stacked last pair steps apart";
    EXPECT_TRUE(lastPairSpecial) << "the last find is the stacked pair's";
    EXPECT_EQ(hold->countItemsToFind(), 0);
    EXPECT_EQ(hold->script->getVariable("#objects_found")->value->numberOr(-1.0f), 4.0f);
    ASSERT_EQ(scene->board, nullptr) << "the board closed by itself";
    settleOn("shore");
    for (HoSceneHOItem* item : hold->items) {
        SCOPED_TRACE(item->name);
        EXPECT_TRUE(item->isComplete()) << "struck out";
        for (ESceneElement* element : item->elements) {
            ASSERT_NE(element, nullptr);
            EXPECT_FALSE(element->visible);
            EXPECT_FALSE(element->hoInfo->disappearing) << "left part-wiped";
        }
    }
    EXPECT_EQ(allMessages(), "");
}

// The hold's list shows over the chest's board while the hold waits under
// it: an object a special pair found shows found (greyed) there at once,
// the others not, as the hold's own list would once it struck it out.
TEST_F(DemoContent, TheHoldsListOverTheChestBoardGreysWhatThePairsFound)
{
    ASSERT_NE(content, nullptr);
    settleOn("lighthouse");
    enter("ho_wreck");
    auto* hold = dynamic_cast<HoSceneHo*>(content->findScene("ho_wreck"));
    auto* scene = dynamic_cast<HoSceneMahjong*>(content->findScene("mahjong_chest"));
    ASSERT_TRUE(hold != nullptr && scene != nullptr);
    KRandom::crtSeed(7);
    content->openScene(scene, nullptr, false);
    settleOn("mahjong_chest");
    HoMahjongBoard* board = scene->board;
    ASSERT_NE(board, nullptr);
    auto freeSpecialPair = [board]() -> std::pair<EFigure*, EFigure*> {
        std::vector<EFigure*> free;
        for (EFigure* tile : board->placed) {
            if (board->isFree(tile) && tile->special)
                free.push_back(tile);
        }
        for (size_t a = 0; a < free.size(); ++a) {
            for (size_t b = a + 1; b < free.size(); ++b) {
                if (free[a]->type == free[b]->type)
                    return {free[a], free[b]};
            }
        }
        return {nullptr, nullptr};
    };
    auto [first, second] = freeSpecialPair();
    ASSERT_NE(first, nullptr) << "a free special pair on the first board";
    board->clickTile(first, true);
    board->clickTile(second, true);
    for (int i = 0; i < 500 && board->busy; ++i)
        frame();
    ASSERT_EQ(content->activeScene(), scene) << "the board stays open";
    ASSERT_EQ(hold->countItemsToFind(), 3);
    int shownFound = 0;
    for (HoSceneHOItem* item : hold->items) {
        SCOPED_TRACE(item->name);
        ESceneElement* element = item->elements.at(0);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(hold->showsNameFound(element), item->isFound());
        shownFound += hold->showsNameFound(element) ? 1 : 0;
    }
    EXPECT_EQ(shownFound, 1);
    EXPECT_EQ(allMessages(), "");
}

// After each pair a tile board writes what is left into its place's
// #e_mahjong_private_saved; the board's script reads it to tell why a tile
// steps aside: the last two tiles on different layers over the same cells
// (the same top cell, or one a row below the other) are no free pair.
TEST_F(DemoContent, TheTileBoardsTellWhyTheLastStackedTileStepsAside)
{
    ASSERT_NE(content, nullptr);
    settleOn("lighthouse");
    const char* stepText = engine->getLocalizedText("mj_step_aside", 1);
    ASSERT_NE(stepText, nullptr);
    const std::string stepLine = stepText;
    // The tile count, columns and rows, then layer, top cell, type and special per tile.
    const struct {
        const char* what;
        std::vector<float> saved;
        bool stepsAside;
    } cases[] = {
        {"stacked", {2, 15, 15, 0, 32, 1, 0, 1, 32, 1, 0}, true},
        {"a row apart", {2, 15, 15, 1, 47, 1, 0, 0, 32, 1, 0}, true},
        {"side by side on one layer", {2, 15, 15, 0, 32, 1, 0, 0, 34, 1, 0}, false},
        {"apart on two layers", {2, 15, 15, 0, 32, 1, 0, 1, 36, 1, 0}, false},
        {"four left", {4, 15, 15, 0, 32, 1, 0, 1, 32, 1, 0, 0, 60, 2, 0, 0, 62, 2, 0}, false},
    };
    for (const auto& [place, name] : {std::pair{"shore", "mahjong_shells"}, std::pair{"ho_wreck", "mahjong_chest"}}) {
        enter(place);
        HoScene* board = content->findScene(name);
        ASSERT_NE(board, nullptr);
        content->openScene(board, nullptr, false);
        settleOn(name);
        HoScriptContext* script = content->findScene(place)->script;
        EValue* saved = script->getVariable("#e_mahjong_private_saved")->value;
        const EValue& status = board->findElement(lookupName("status"))->text;
        for (const auto& left : cases) {
            EValueArray* array = script->arrayPool.alloc(1);
            ASSERT_NE(array, nullptr);
            for (float number : left.saved) {
                EValue* value = script->newSceneValue();
                value->setNumber(number);
                array->add(value);
            }
            saved->setArray(array);
            for (const char* event : {"e_mj_on_match_normal", "e_mj_on_match_special"}) {
                SCOPED_TRACE(std::string(name) + " " + event + ": " + left.what);
                board->script->functions.find(lookupName(event))->call(true, nullptr);
                EXPECT_EQ(status.isText() && status.text == stepLine, left.stepsAside);
            }
        }
        board->script->functions.find(lookupName("leave_board"))->call(true, nullptr);
        settleOn(place);
    }
    EXPECT_EQ(allMessages(), "");
}

// Every tile board of the demo, laid as its opening lays it (the shells at
// level 6, the chest for the objects left in the hold) with many seeds, can
// be cleared as laid by some order of free pairs, the last stacked pair set
// apart by the board.
TEST_F(DemoContent, EveryTileBoardCanBeClearedAsLaid)
{
    ASSERT_NE(content, nullptr);
    settleOn("lighthouse");
    const struct {
        const char* place;
        const char* name;
        int level;  // what its opening resets it to
    } boards[] = {{"shore", "mahjong_shells", 6}, {"ho_wreck", "mahjong_chest", 0}};
    for (const auto& b : boards) {
        enter(b.place);
        auto* scene = dynamic_cast<HoSceneMahjong*>(content->findScene(b.name));
        ASSERT_NE(scene, nullptr);
        content->openScene(scene, nullptr, false);
        settleOn(b.name);
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            KRandom::crtSeed(seed);
            scene->rebuildBoard(b.level);
            ASSERT_NE(scene->board, nullptr);
            ASSERT_GE(scene->board->tileCount(), 10);
            EXPECT_EQ(MahjongSolver(*scene->board).solve(), MahjongSolver::Result::kCleared)
                << b.name << " seed " << seed;
        }
        scene->script->functions.find(lookupName("leave_board"))->call(true, nullptr);
        settleOn(b.place);
    }
    EXPECT_EQ(allMessages(), "");
}

// A hidden object found takes the hint ring with it when the ring marked it;
// a find elsewhere leaves the ring on its object.
TEST_F(DemoContent, AFoundHiddenObjectTakesItsHintRing)
{
    ASSERT_NE(content, nullptr);
    HoScene* hud = content->hudScene();
    ESceneElement* ring = hud->findElement(lookupName("hint_marker"));
    ASSERT_NE(ring, nullptr);
    EValue* hinted = hud->script->findVariable("#hint_element")->value;
    int searches = 0;
    for (HoScene* scene : hiddenObjectScenes()) {
        SCOPED_TRACE(scene->name);
        ++searches;
        HoScriptFunction* found = scene->script->functions.find(lookupName("ho_found"));
        ASSERT_NE(found, nullptr);
        std::vector<ESceneElement*> objects;
        const ENamedArray<ESceneElement*>& elements = scene->elements();
        for (int i = 0; i < elements.count && objects.size() < 2; ++i) {
            if (elements.items[i]->name != nullptr && std::string(elements.items[i]->name).rfind("ho_", 0) == 0)
                objects.push_back(elements.items[i]);
        }
        ASSERT_EQ(objects.size(), 2u);
        EValue* foundObject = scene->script->findVariable("#ho_found_object")->value;
        hinted->setElement(objects[0]);
        ring->visible = true;
        foundObject->setElement(objects[1]);
        found->call(true, nullptr);
        EXPECT_TRUE(ring->visible) << "another object was found";
        foundObject->setElement(objects[0]);
        found->call(true, nullptr);
        EXPECT_FALSE(ring->visible) << "the ringed object was found";
    }
    EXPECT_EQ(searches, 3);
    EXPECT_EQ(allMessages(), "");
}

// Where the game would otherwise answer nothing, the HUD's message speaks:
// the rock pool's tutorial takes only the swap the arrow shows, so coming in
// tells the player; the hint button with nothing to hint says so.
TEST_F(DemoContent, ThePoolsTutorialAndAnEmptyHintAreTold)
{
    ASSERT_NE(content, nullptr);
    readyForClicks();
    const ESceneElement* message = content->globals().messageText;
    ASSERT_NE(message, nullptr);
    // The message element holds the text's key; the drawing localizes it.
    auto shown = [&] { return std::string(message->textKey.isText() ? message->textKey.text : "<none>"); };
    for (const char* key : {"m3_tutorial", "hint_nothing"})
        EXPECT_NE(engine->getLocalizedText(key, 1), nullptr) << key;
    settleOn("lighthouse");
    enter("match3_pond");
    EXPECT_EQ(shown(), "m3_tutorial");

    HoScene* hud = content->hudScene();
    HoScriptFunction* showHint = hud->script->functions.find(lookupName("show_hint"));
    ASSERT_NE(showHint, nullptr);
    enter("credits");
    showHint->call(true, nullptr);
    ASSERT_EQ(hud->script->findVariable("#hint_shown")->value->numberOr(-1.0f), 0.0f);
    frame();
    EXPECT_EQ(shown(), "hint_nothing");
    EXPECT_EQ(allMessages(), "");
    KInput::reset();
}

// A start in the middle of a round (the matches kept, the board not) lays
// the start board again: its tutorial is not played a second time.
TEST_F(DemoContent, ThePoolEnteredMidRoundLaysItsBoardWithoutTheTutorial)
{
    ASSERT_NE(content, nullptr);
    settleOn("lighthouse");
    auto* pool = dynamic_cast<HoScenesMatch3*>(content->findScene("match3_pond"));
    ASSERT_NE(pool, nullptr);
    pool->script->getVariable("#matches")->value->setNumber(4);
    enter("match3_pond");
    frame();
    frame();
    ASSERT_TRUE(pool->initialized);
    EXPECT_FALSE(pool->tutorialActive);
    EXPECT_EQ(pool->script->getVariable("#matches")->value->numberOr(0), 4.0f);
    const ESceneElement* goal = pool->findElement(lookupName("goal"));
    ASSERT_NE(goal, nullptr);
    EXPECT_STREQ(goal->text.isText() ? goal->text.text : "<none>", "Matches: 4 of 5");
    EXPECT_EQ(allMessages(), "");
}

// The board takes only the tutorial's swap first; every other first swap
// (a click elsewhere on it, a drag from one of the arrow's gems in another
// direction) is answered with a word, and each step's arrow reaches from the
// middle of one gem of its swap to the middle of the other, along their right
// edge. The banner telling the tutorial stays above the board's top rim.
TEST_F(DemoContent, ThePoolsTutorialAnswersAWrongClickAndItsArrowsSpanTheirSwaps)
{
    ASSERT_NE(content, nullptr);
    readyForClicks();
    const ESceneElement* message = content->globals().messageText;
    ASSERT_NE(message, nullptr);
    auto shown = [&] { return std::string(message->textKey.isText() ? message->textKey.text : "<none>"); };
    EXPECT_NE(engine->getLocalizedText("m3_tutorial_swap", 1), nullptr);
    settleOn("lighthouse");
    enter("match3_pond");
    auto* pool = dynamic_cast<HoScenesMatch3*>(content->findScene("match3_pond"));
    ASSERT_NE(pool, nullptr);
    ASSERT_TRUE(pool->initialized);
    ASSERT_TRUE(pool->tutorialActive);
    // The banner that tells the tutorial leaves the board's rim in sight.
    const ESceneElement* banner = content->hudScene()->findElement(lookupName("msg_back"));
    const ESceneElement* board = pool->findElement(lookupName("board"));
    ASSERT_TRUE(banner != nullptr && board != nullptr);
    EXPECT_GT(board->y.numberOr(0) - board->height / 2, banner->y.numberOr(0) + banner->height / 2);

    const int swaps[3][3] = {{4, 3, 4}, {3, 6, 7}, {5, 5, 6}};  // column, upper row, lower row
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("arrow " + std::to_string(i + 1));
        const HoScenesMatch3::Figure* arrow = pool->tutorialFigures[i];
        ASSERT_NE(arrow, nullptr);
        const HoScenesMatch3::Figure* upper = pool->cellAt(swaps[i][0], swaps[i][1])->figure;
        const HoScenesMatch3::Figure* lower = pool->cellAt(swaps[i][0], swaps[i][2])->figure;
        ASSERT_TRUE(upper != nullptr && lower != nullptr);
        EXPECT_LE(arrow->screenTop, upper->screenCentreY);
        EXPECT_GE(arrow->screenBottom, lower->screenCentreY);
        EXPECT_LT(arrow->screenTop, upper->screenBottom) << "it starts on the upper gem";
        EXPECT_GT(arrow->screenBottom, lower->screenTop) << "it ends on the lower gem";
        // Inside the column of its swap, right of the gems' middles: it
        // crosses into no neighbouring column that could be swapped instead.
        const float rightEdge = upper->screenCentreX + 70.0f;
        EXPECT_LE(arrow->screenRight, rightEdge) << "inside its column";
        EXPECT_GT(arrow->screenLeft, upper->screenCentreX) << "the gems' middles stay in sight";
    }

    EXPECT_EQ(shown(), "m3_tutorial");
    click(744, 420);  // cell (1, 1), which the board does not take yet
    EXPECT_EQ(shown(), "m3_tutorial_swap");

    // A press, a move in steps, a release: a drag as the board sees one.
    auto drag = [&](int fromX, int fromY, int toX, int toY) {
        KInput::injectMouseMove(fromX, fromY);
        frame();
        KInput::injectMouseButton(KInput::kButtonLeft, true);
        frame();
        for (int step = 1; step <= 4; ++step) {
            KInput::injectMouseMove(fromX + (toX - fromX) * step / 4, fromY + (toY - fromY) * step / 4);
            frame();
        }
        KInput::injectMouseButton(KInput::kButtonLeft, false);
        frame();
    };
    // From the arrow's gems (4,3) at (1164, 700) and (4,4) at (1164, 840).
    struct WrongSwap {
        const char* what;
        int fromX, fromY, toX, toY;
    };
    const WrongSwap wrongSwaps[] = {
        {"(4,3) right", 1164, 700, 1304, 700},
        {"(4,3) up", 1164, 700, 1164, 560},
        {"(4,4) left", 1164, 840, 1024, 840},
        {"(4,4) down", 1164, 840, 1164, 980},
    };
    for (const WrongSwap& wrong : wrongSwaps) {
        SCOPED_TRACE(wrong.what);
        content->showHudMessage("m3_tutorial", 100, 0);
        drag(wrong.fromX, wrong.fromY, wrong.toX, wrong.toY);
        EXPECT_EQ(shown(), "m3_tutorial_swap");
        click(744, 420);  // lets go of the gem the drag selected
    }
    // A click on one of the arrow's gems selects it: the first half of the
    // swap, which is no wrong swap.
    content->showHudMessage("m3_tutorial", 100, 0);
    click(1164, 700);
    EXPECT_EQ(shown(), "m3_tutorial");
    click(1164, 840);  // and a click on the other: the tutorial's swap
    EXPECT_EQ(shown(), "m3_tutorial");
    EXPECT_EQ(allMessages(), "");
    KInput::reset();
}

TEST_F(DemoContent, ThePoolsBoardPlaysItsFirstMove)
{
    // The rock pool's script lays out a fixed start board; a drag of the gem
    // in (4,3) onto (4,4) makes three in row 4, and the gems above fall in.
    // The new gems come from the run-time generator: seeded here, they do
    // not depend on what the tests before this one drew.
    KRandom::crtSeed(1);
    content->update(1);
    auto* pool = dynamic_cast<HoScenesMatch3*>(content->findScene("match3_pond"));
    ASSERT_NE(pool, nullptr);
    content->gotoScene(pool, nullptr);
    for (int i = 0; i < 400 && content->mainScene() != pool; ++i)
        content->update(1);
    content->update(2);
    ASSERT_TRUE(pool->initialized) << allMessages();
    auto rows = [pool] {
        std::string text;
        for (int r = 0; r < pool->rows; ++r) {
            for (int c = 0; c < pool->columns; ++c) {
                HoScenesMatch3::Cell* cell = pool->cellAt(c, r);
                text += cell->occupied ? static_cast<char>('0' + cell->figure->colour) : '.';
            }
            text += r + 1 < pool->rows ? "/" : "";
        }
        return text;
    };
    EXPECT_EQ(rows(), "3321231/5213432/5312115/4141252/.12234./3413534/4932442/1424114");
    EXPECT_TRUE(pool->tutorialActive);

    // No window here: the injected pointer is in game units. The board maps
    // it through the angle tables the game's main routine builds.
    readyForClicks();
    auto step = [this](int ticks) {
        for (int i = 0; i < ticks; ++i) {
            content->update(1);
            KInput::endTick();
        }
    };
    KInput::injectMouseMove(1164, 700);
    step(2);
    KInput::injectMouseButton(KInput::kButtonLeft, true);
    step(2);
    KInput::injectMouseMove(1164, 840);
    step(2);
    KInput::injectMouseButton(KInput::kButtonLeft, false);
    step(300);
    EXPECT_EQ(rows().substr(24, 15), "4112152/.14134.") << rows();
    EXPECT_FALSE(pool->tutorialActive) << "the first match ends the tutorial";
    EXPECT_EQ(pool->script->getVariable("#score")->value->numberOr(0), 30.0f);
    KInput::reset();
}

// The menu screens played with the kit's injected keys and clicks: Escape
// opens the menu, whose buttons open the profile, options and extras screens;
// their scripts create profiles (never renaming one), refuse an empty or
// taken name or a full list, select profiles, switch and save the options
// and copy the extras, through the natives and commands of the system
// scenes; the menu's Restart asks first, then asks for the restart.
TEST_F(DemoContent, TheMenuScreensWorkThroughTheirNatives)
{
    ASSERT_NE(content, nullptr);
    auto nameField = [&] {
        const ESceneElement* field = content->findScene("profiles")->findElement(lookupName("KUIEdit_name"));
        return field != nullptr && field->textInput != nullptr ? field->textInput->text : std::string("<none>");
    };
    const std::string documents = state / "documents";
    setenv("XDG_DOCUMENTS_DIR", documents.c_str(), 1);
    readyForClicks();
    settleOn("lighthouse");
    click(130, 1340);  // the HUD's menu button
    settleOn("menu");
    escape();
    settleOn("lighthouse");
    escape();
    settleOn("menu");
    click(1024, 488);
    settleOn("profiles");

    click(1024, 628);  // Create with the field empty
    EXPECT_TRUE(visible("profiles", "need_name"));
    EXPECT_EQ(global("##profile_index")->numberOr(0), 0) << "no profile is selected";
    EXPECT_EQ(text("##profile_name_01"), "<none>");
    click(1024, 348);  // Name: Anna
    EXPECT_EQ(nameField(), "Anna");
    EXPECT_FALSE(visible("profiles", "check_slot_1")) << "a chosen name gets no tick";
    EXPECT_FALSE(visible("profiles", "check_slot_2"));
    click(1024, 628);  // Create
    EXPECT_EQ(global("##profile_index")->numberOr(0), 1) << "the first profile is selected for the name";
    EXPECT_EQ(text("##profile_name_01"), "Anna");
    EXPECT_FALSE(visible("profiles", "taken"));
    EXPECT_FALSE(visible("profiles", "need_name"));
    EXPECT_EQ(nameField(), "") << "the field is emptied for the next name";
    click(1024, 628);  // Create with the field emptied
    EXPECT_TRUE(visible("profiles", "need_profile")) << "Anna is there to be chosen";
    EXPECT_FALSE(visible("profiles", "need_name"));
    EXPECT_EQ(text("##profile_name_02"), "<none>");
    click(1024, 348);  // Name: Anna
    click(1024, 628);  // Create: Anna again
    EXPECT_EQ(global("##duplicated_profile")->numberOr(0), 1);
    EXPECT_TRUE(visible("profiles", "taken"));
    EXPECT_EQ(text("##profile_name_02"), "<none>");
    EXPECT_EQ(global("##profile_index")->numberOr(0), 1);
    // Anna stays selected: Create makes Tom a profile of his own in the free
    // slot, and never renames her.
    click(1024, 488);  // Name: Tom
    click(1024, 628);  // Create
    EXPECT_FALSE(visible("profiles", "taken"));
    EXPECT_EQ(text("##profile_name_01"), "Anna");
    EXPECT_EQ(text("##profile_name_02"), "Tom");
    EXPECT_EQ(global("##profile_index")->numberOr(0), 2);
    EXPECT_TRUE(visible("profiles", "check_slot_2"));
    EXPECT_FALSE(visible("profiles", "check_slot_1"));
    click(1024, 768);  // Profile 1
    click(1024, 348);  // Name: Anna
    click(1024, 628);  // Create: no slot is free
    EXPECT_TRUE(visible("profiles", "no_room"));
    EXPECT_FALSE(visible("profiles", "taken"));
    EXPECT_EQ(text("##profile_name_01"), "Anna");
    EXPECT_EQ(text("##profile_name_02"), "Tom");
    EXPECT_EQ(global("##profile_index")->numberOr(0), 1);

    // The content "main" has no game to go back to: its profile screen has
    // no way back (Continue leads into a game), so the test closes it.
    content->closeScene(content->findScene("profiles"), 0);
    settleOn("menu");
    click(1024, 348);
    settleOn("options");
    const float cursor = game.options().hardwareCursor.numberOr(0);
    click(1024, 768);  // System pointer
    EXPECT_NE(game.options().hardwareCursor.numberOr(0), cursor);
    EXPECT_EQ(visible("options", "check_cursor"), game.options().hardwareCursor.numberOr(0) == 1);
    click(1024, 908);  // Save settings
    EXPECT_TRUE(std::filesystem::exists(game.optionsPath()));
    click(1024, 1048);  // Back
    settleOn("menu");

    click(1024, 628);
    settleOn("extras");
    click(1024, 698);  // Wallpaper
    click(1024, 838);  // Soundtrack
    const std::string extras = documents + "/LanternKeeperCE";
    EXPECT_TRUE(std::filesystem::is_regular_file(extras + "/lighthouse_wallpaper01_1024x768.jpg"));
    EXPECT_TRUE(std::filesystem::is_regular_file(extras + "/soundtrack/01_lighthouse_theme.ogg"));
    EXPECT_TRUE(visible("extras", "check_wallpaper"));
    EXPECT_TRUE(visible("extras", "check_soundtrack"));
    EXPECT_EQ(allMessages(), "");

    escape();
    settleOn("menu");
    click(1024, 908);  // Restart, which asks first
    EXPECT_FALSE(engine->quitRequested());
    click(1024, 1188);  // Yes
    EXPECT_TRUE(engine->quitRequested());
    EXPECT_TRUE(engine->restartRequested());
    EXPECT_STREQ(Strova::restartSceneName(), "") << "the game starts again in its start-up scene";

    endClicks();
    unsetenv("XDG_DOCUMENTS_DIR");
}

// The Extras' screenshot is a picture of the game, not of the screens over
// it: they close first, and once they are gone the picture is taken and the
// HUD tells where it went (with no window here, no file is written); the
// Extras show it ticked when opened again.
TEST_F(DemoContent, TheExtrasScreenshotIsTakenOfTheGameBehindTheScreens)
{
    ASSERT_NE(content, nullptr);
    readyForClicks();
    settleOn("lighthouse");
    click(130, 1340);  // the HUD's menu button
    settleOn("menu");
    click(1024, 628);
    settleOn("extras");
    const ESceneElement* message = content->globals().messageText;
    ASSERT_NE(message, nullptr);
    auto told = [&] { return message->textKey.isText() && std::string(message->textKey.text) == "ce_screenshot_saved"; };
    click(1024, 558);  // Screenshot
    EXPECT_FALSE(told()) << "told before the screens were gone";
    settleOn("lighthouse");
    for (int i = 0; i < 300 && !told(); ++i)
        frame();
    EXPECT_TRUE(told());
    EXPECT_EQ(content->activeScene(), content->findScene("lighthouse")) << "the screens closed";

    click(130, 1340);
    settleOn("menu");
    click(1024, 628);
    settleOn("extras");
    EXPECT_TRUE(visible("extras", "check_screenshot"));
    EXPECT_EQ(allMessages(), "");
    endClicks();
}

// Restart and Delete put their question's No where they stood (Delete's
// question names the profile): the second click of a double click on either
// answers No, and nothing is restarted or deleted.
TEST_F(DemoContent, ADoubleClickOnRestartOrDeleteAnswersNo)
{
    ASSERT_NE(content, nullptr);
    readyForClicks();
    settleOn("lighthouse");
    click(130, 1340);  // the HUD's menu button
    settleOn("menu");
    click(1024, 908);  // Restart
    ASSERT_TRUE(visible("menu", "ask_restart")) << "Restart asks first";
    click(1024, 908);
    EXPECT_FALSE(visible("menu", "ask_restart"));
    EXPECT_TRUE(visible("menu", "btn_restart"));
    EXPECT_FALSE(engine->quitRequested());

    click(1024, 488);
    settleOn("profiles");
    click(1024, 348);  // Name: Anna
    click(1024, 628);  // Create: profile 1
    ASSERT_EQ(text("##profile_name_01"), "Anna");
    click(1024, 1048);  // Delete
    ASSERT_TRUE(visible("profiles", "ask_delete")) << "Delete asks first";
    const ESceneElement* asked = content->findScene("profiles")->findElement(lookupName("ask_delete_name"));
    ASSERT_NE(asked, nullptr);
    EXPECT_TRUE(asked->visible);
    EXPECT_STREQ(asked->text.isText() ? asked->text.text : "<none>", "Anna") << "the question names the profile";
    // The names go with the buttons they are written on: none floats on the
    // question's panel.
    EXPECT_FALSE(visible("profiles", "name_slot_1"));
    EXPECT_FALSE(visible("profiles", "name_slot_2"));
    click(1024, 1048);
    EXPECT_FALSE(visible("profiles", "ask_delete"));
    EXPECT_FALSE(asked->visible);
    EXPECT_TRUE(visible("profiles", "btn_delete"));
    EXPECT_TRUE(visible("profiles", "name_slot_1"));
    EXPECT_TRUE(visible("profiles", "name_slot_2"));
    EXPECT_EQ(text("##profile_name_01"), "Anna");
    EXPECT_EQ(global("##profile_index")->numberOr(0), 1);
    EXPECT_EQ(allMessages(), "");
    endClicks();
}

// In a profile's own game, Continue with the same profile still selected
// just closes the profile screen, also after another profile was created,
// or created and deleted, meanwhile: the game in play goes on where it is
// (the menu the screen was opened from), and no content is built anew.
TEST_F(DemoContent, ContinueWithNoChangeJustCloses)
{
    ASSERT_NE(content, nullptr);
    readyForClicks();
    openProfilesFromTheRoom();
    click(1024, 348);  // Name: Anna
    click(1024, 628);  // Create: profile 1
    click(1024, 1328);  // Continue: into Anna's game, in the content "se"
    playUntilSettledOn("se", "lighthouse");

    openProfilesFromTheRoom();
    HoContent* playing = content;
    click(1024, 1328);  // Continue
    playUntilSettledOn("se", "menu");
    EXPECT_EQ(content, playing) << "Continue built the game anew";
    EXPECT_EQ(global("##profile_index")->numberOr(0), 1);

    click(1024, 488);  // Profiles
    settleOn("profiles");
    click(1024, 488);  // Name: Tom
    click(1024, 628);  // Create: profile 2, selected
    ASSERT_EQ(text("##profile_name_02"), "Tom");
    click(1024, 768);  // Profile 1: Anna, whose game plays
    click(1024, 1328);  // Continue
    playUntilSettledOn("se", "menu");
    EXPECT_EQ(content, playing) << "Continue after another profile's Create built the game anew";

    click(1024, 488);  // Profiles
    settleOn("profiles");
    click(1024, 908);  // Profile 2
    click(1024, 1048);  // Delete
    click(1024, 1188);  // Yes
    ASSERT_EQ(text("##profile_name_02"), "<none>");
    click(1024, 768);  // Profile 1
    click(1024, 1328);  // Continue
    playUntilSettledOn("se", "menu");
    EXPECT_EQ(content, playing) << "Continue after another profile's Delete built the game anew";
    EXPECT_EQ(global("##profile_index")->numberOr(0), 1);
    EXPECT_EQ(allMessages(), "");
    endClicks();
}

// The rock pool's water holds the board with as much rim above it as below:
// the basin in the background picture follows the board where it stands.
TEST_F(DemoContent, ThePoolsBasinHoldsItsBoardEvenly)
{
    ASSERT_NE(content, nullptr);
    const ESceneElement* board = content->findScene("match3_pond")->findElement(lookupName("board"));
    ASSERT_NE(board, nullptr);
    KImageRecord record;
    ASSERT_TRUE(decodePicture("data/scenes/lighthouse_pond/background.png", record));
    ASSERT_EQ(record.width, 1024);  // half the scene's 2048 units
    // Down the middle column, the water is whatever is not the sand's yellow.
    auto water = [&record](int y) {
        const uint8_t* pixel = &record.pixels[(static_cast<size_t>(y) * record.width + 512) * 4];
        return pixel[2] > pixel[0];
    };
    int top = 0, bottom = record.height - 1;
    while (top < record.height && !water(top))
        ++top;
    while (bottom > top && !water(bottom))
        --bottom;
    const float boardTop = (board->y.numberOr(0) - board->height / 2) / 2;
    const float boardBottom = (board->y.numberOr(0) + board->height / 2) / 2;
    EXPECT_GT(boardTop - top, 10.0f);
    EXPECT_GT(bottom + 1 - boardBottom, 10.0f);
    EXPECT_NEAR(boardTop - top, bottom + 1 - boardBottom, 2.0f);
    // The basin's rim, the board's frame as the player sees it, lies clear
    // of the HUD's message banner that tells the tutorial.
    const ESceneElement* banner = content->hudScene()->findElement(lookupName("msg_back"));
    ASSERT_NE(banner, nullptr);
    const float bannerBottom = (banner->y.numberOr(0) + banner->height / 2) / 2;
    EXPECT_GE(top, bannerBottom + 8.0f) << "the basin's top, in pixels of the 1024 by 768 picture";
}

// The landing's stair rail is one open curve: nothing dark cuts straight back
// from its lower end to its upper one across the wall and the planks.
TEST_F(DemoContent, TheStairRailIsAnOpenCurve)
{
    const char* file = "data/scenes/lighthouse_stairs/background.png";
    KImageRecord record;
    ASSERT_TRUE(decodePicture(file, record));
    ASSERT_EQ(record.width, 1024);
    // Points on the straight chord from (1000,640) back to (60,520), off the
    // curve: plank and wall colours, not the rail's near black.
    for (int x : {200, 530, 800}) {
        const int y = 520 + (x - 60) * 120 / 940;
        const uint8_t* pixel = &record.pixels[(static_cast<size_t>(y) * record.width + x) * 4];
        EXPECT_GT(pixel[0] + pixel[1] + pixel[2], 3 * 0x40) << x << "," << y;
    }
}

// The guide's paging plates and its Back plate stand on the parchment, clear
// of the page's brown frame and its rounded corners.
TEST_F(DemoContent, TheGuidesPlatesStandOnThePage)
{
    ASSERT_NE(content, nullptr);
    HoScene* guide = content->findScene("guide");
    ASSERT_NE(guide, nullptr);
    KImageRecord record;
    ASSERT_TRUE(decodePicture("data/scenes/extras/guide/background.png", record));
    const float scale = 2048.0f / record.width;
    for (const char* name : {"btn_prev", "btn_toc", "btn_next", "btn_back"}) {
        const ESceneElement* plate = guide->findElement(lookupName(name));
        ASSERT_NE(plate, nullptr) << name;
        const float x = plate->x.numberOr(0), y = plate->y.numberOr(0);
        for (float cx : {x - plate->width / 2, x + plate->width / 2}) {
            for (float cy : {y - plate->height / 2, y + plate->height / 2}) {
                const int px = static_cast<int>(cx / scale), py = static_cast<int>(cy / scale);
                ASSERT_TRUE(px >= 0 && py >= 0 && px < record.width && py < record.height) << name;
                const uint8_t* pixel = &record.pixels[(static_cast<size_t>(py) * record.width + px) * 4];
                EXPECT_GT(pixel[0] + pixel[1] + pixel[2], 3 * 0xC0) << name << " at " << cx << "," << cy;
            }
        }
    }
}

// The engine's splash card: its title stands inside the rounded frame, with
// dark card showing between the two on either side.
TEST_F(DemoContent, TheEngineCardTitleStaysInsideItsFrame)
{
    KImageRecord record;
    ASSERT_TRUE(decodePicture("data/splash/PelluxLogoStatic.png", record));
    ASSERT_EQ(record.width, 1024);
    // The frame's straight sides end at x 317 and begin at 707.
    std::string lit;
    for (int y = 300; y <= 460; y += 4) {
        for (int x : {322, 330, 338, 686, 694, 702}) {
            const uint8_t* pixel = &record.pixels[(static_cast<size_t>(y) * record.width + x) * 4];
            if (pixel[0] + pixel[1] + pixel[2] >= 3 * 0x40)
                lit += " " + std::to_string(x) + "," + std::to_string(y);
        }
    }
    EXPECT_EQ(lit, "") << "the title reaches the frame";
}

// The drying nets' frame, drawn and dragged within, keeps clear of what is
// clicked at the lower corners: the back arrow and the HUD's buttons.
TEST_F(DemoContent, TheNetsFrameKeepsClearOfTheBackArrowAndTheHud)
{
    const char* file = "data/scenes/lighthouse_nets/background.png";
    KImageRecord record;
    ASSERT_TRUE(decodePicture(file, record));
    ASSERT_EQ(record.width, 1024);  // drawn at twice its size
    ASSERT_NE(content, nullptr);
    struct Box {
        std::string what;
        int left, top, right, bottom;  // logical units
    };
    auto boxOf = [&](HoScene* scene, const char* name) {
        ESceneElement* element = scene->findElement(lookupName(name));
        EXPECT_NE(element, nullptr) << name;
        if (element == nullptr)
            return Box{name, 0, 0, 0, 0};
        const float x = element->x.numberOr(0.0f), y = element->y.numberOr(0.0f);
        return Box{name, static_cast<int>(x - element->width / 2), static_cast<int>(y - element->height / 2),
                   static_cast<int>(x + element->width / 2), static_cast<int>(y + element->height / 2)};
    };
    HoScene* nets = content->findScene("mg_untangle");
    ASSERT_NE(nets, nullptr);
    const Box buttons[] = {boxOf(nets, "portal_shore"), boxOf(content->hudScene(), "menu"),
                           boxOf(content->hudScene(), "hint_button"), boxOf(content->hudScene(), "glitter_button")};
    const Box field = boxOf(nets, "field");
    auto isPole = [](const uint8_t* p) {  // the frame's brown poles, far darker than the sand
        return p[0] < 160 && p[1] < 125 && p[2] < 80;
    };
    EXPECT_GT(field.right - field.left, 1000);
    for (const Box& button : buttons) {
        SCOPED_TRACE(button.what);
        EXPECT_GT(button.right - button.left, 50);
        int poles = 0;
        for (int y = button.top / 2; y < button.bottom / 2; ++y) {
            for (int x = button.left / 2; x < button.right / 2; ++x)
                poles += isPole(&record.pixels[(static_cast<size_t>(y) * record.width + x) * 4]) ? 1 : 0;
        }
        EXPECT_EQ(poles, 0) << "the drawn frame runs under it";
        const bool overlaps = field.left < button.right && button.left < field.right && field.top < button.bottom &&
                              button.top < field.bottom;
        EXPECT_FALSE(overlaps) << "posts may be dragged under it";
    }
}

// The box's close-up closes by itself once its lid is open, from its own
// script, so its close block still runs and takes the hint ring with it.
TEST_F(DemoContent, TheBoxTakesTheHintRingWithItAsItCloses)
{
    ASSERT_NE(content, nullptr);
    readyForClicks();
    settleOn("lighthouse");
    ESceneElement* ring = content->hudScene()->findElement(lookupName("hint_marker"));
    ASSERT_NE(ring, nullptr);
    content->openScene(content->findScene("box"), nullptr, true);
    settleOn("box");
    ring->visible = true;  // as a hint given over the open close-up
    click(1024, 700);      // the closed box: its lid opens and the close-up closes
    settleOn("lighthouse");
    EXPECT_FALSE(ring->visible);
    EXPECT_EQ(allMessages(), "");
    KInput::reset();
}

// The gull is drawn over the round window, so along its whole flight its
// picture stays inside the glass, never over the frame or the wall.
TEST_F(DemoContent, TheGullFliesInsideTheWindowsGlass)
{
    ASSERT_NE(content, nullptr);
    settleOn("lighthouse");
    HoScene* room = content->findScene("lighthouse");
    ESceneElement* gull = room->findElement(lookupName("gull"));
    ESceneElement* window = room->findElement(lookupName("window"));
    ASSERT_NE(gull, nullptr);
    ASSERT_NE(window, nullptr);
    const float cx = window->x.numberOr(0), cy = window->y.numberOr(0);
    const float glass = 210.0f - 19.0f;  // the window picture's radius less its frame
    float farthest = 0;
    for (int tick = 0; tick < 900; ++tick) {
        frame();
        const float x = gull->x.numberOr(0), y = gull->y.numberOr(0);
        for (float dx : {-80.0f, 80.0f})
            for (float dy : {-48.0f, 48.0f})
                farthest = std::max(farthest, std::hypot(x + dx - cx, y + dy - cy));
    }
    EXPECT_LE(farthest, glass);
}

// The dusty pane is the window's lower half of glass: every speck of dust
// lies inside the frame's ring and below the crossbar, so none covers the
// frame or the wall, and the dust fills the pane.
TEST_F(DemoContent, TheWindowsDustLiesOnItsGlass)
{
    ASSERT_NE(content, nullptr);
    HoScene* room = content->findScene("lighthouse");
    ESceneElement* dust = room->findElement(lookupName("window_dust"));
    ESceneElement* window = room->findElement(lookupName("window"));
    ASSERT_NE(dust, nullptr);
    ASSERT_NE(window, nullptr);
    KImageRecord record;
    ASSERT_TRUE(decodePicture("data/scenes/lighthouse/dust.png", record));
    const float cx = window->x.numberOr(0), cy = window->y.numberOr(0);
    const float glass = 210.0f - 19.0f;  // the window picture's radius less its frame
    const float left = dust->x.numberOr(0) - dust->width / 2, top = dust->y.numberOr(0) - dust->height / 2;
    const float unitsX = dust->width / record.width, unitsY = dust->height / record.height;
    int outside = 0, bare = 0;
    for (int py = 0; py < record.height; ++py) {
        for (int px = 0; px < record.width; ++px) {
            const bool dusty = record.pixels[(py * record.width + px) * 4 + 3] > 0;
            // The pixel's square in the room, its corner farthest from the centre.
            const float x0 = left + px * unitsX - cx, x1 = x0 + unitsX;
            const float y0 = top + py * unitsY - cy, y1 = y0 + unitsY;
            const float far = std::hypot(std::max(std::fabs(x0), std::fabs(x1)), std::max(std::fabs(y0), std::fabs(y1)));
            const float near = std::hypot(std::min(std::fabs(x0), std::fabs(x1)), y0);
            if (dusty && (far > glass || y0 < 4.0f))
                ++outside;
            if (!dusty && y0 >= 8.0f && near < glass - 12.0f)
                ++bare;
        }
    }
    EXPECT_EQ(outside, 0) << "dusty pixels over the frame or the wall";
    EXPECT_EQ(bare, 0) << "clear pixels well inside the lower pane";
}

// No embers rise from a lantern whose flame is out; they come back with it.
TEST_F(DemoContent, TheLanternsEmbersGoOutWithItsFlame)
{
    ASSERT_NE(content, nullptr);
    readyForClicks();
    settleOn("lighthouse");
    ASSERT_TRUE(visible("lighthouse", "embers"));
    click(900, 1060);  // the lantern: out
    EXPECT_FALSE(visible("lighthouse", "lantern_flame"));
    EXPECT_FALSE(visible("lighthouse", "embers"));
    click(900, 1060);  // lit again
    EXPECT_TRUE(visible("lighthouse", "lantern_flame"));
    EXPECT_TRUE(visible("lighthouse", "embers"));
    KInput::reset();
}

// A slow frame receives the press, the release and the pointer's move away
// all at once: the click still lands on the lantern, where it was made.
TEST_F(DemoContent, AClickTakenWithTheMoveAfterItLandsWhereItWasMade)
{
    ASSERT_NE(content, nullptr);
    readyForClicks();
    settleOn("lighthouse");
    KInput::injectMouseMove(900, 1060);
    KInput::injectMouseButton(KInput::kButtonLeft, true);
    KInput::injectMouseButton(KInput::kButtonLeft, false);
    KInput::injectMouseMove(1900, 100);
    frame();
    EXPECT_FALSE(visible("lighthouse", "lantern_flame"));
    KInput::reset();
}

// A click on a volume groove moves its knob there and sets the volume, the
// way a drag to that point would; a click on one groove leaves the others.
TEST_F(DemoContent, AClickOnAVolumeGrooveMovesItsKnob)
{
    ASSERT_NE(content, nullptr);
    readyForClicks();
    settleOn("lighthouse");
    click(130, 1340);  // the HUD's menu button
    settleOn("menu");
    click(1024, 348);
    settleOn("options");
    HoScene* options = content->findScene("options");
    const float sound = game.options().sfx.numberOr(-1);
    click(1040, 1170);  // a quarter along the music groove (940 to 1340)
    EXPECT_FLOAT_EQ(game.options().music.numberOr(-1), 0.25f);
    EXPECT_FLOAT_EQ(options->findElement(lookupName("knob_music"))->x.numberOr(-1), 1040.0f);
    EXPECT_FLOAT_EQ(game.options().sfx.numberOr(-1), sound);
    EXPECT_EQ(allMessages(), "");
    KInput::reset();
}

// Profiles named, selected and deleted on the demo's profile screen, with a
// "&" variable of each, are there again after the game starts anew, in both
// save modes; the screen then still refuses a name a reloaded profile has.
TEST_F(DemoContent, ProfilesOfTheProfileScreenSurviveARestartInBothSaveModes)
{
    engine.reset();
    EArchiveResourceLoader::deleteInstance();
    buildSinCosTables();
    for (bool xml : {false, true}) {
        SCOPED_TRACE(xml ? "XML" : "binary");
        // A copy of the demo whose game.cfg picks the save mode.
        const std::filesystem::path folder = state / (xml ? "xml" : "binary");
        std::filesystem::create_directories(folder);
        std::filesystem::copy(demoFolder(), folder / "demo",
                              std::filesystem::copy_options::recursive);
        if (xml) {
            std::ofstream config(folder / "demo/data/game.cfg", std::ios::app);
            config << "\nserialization.xml=1\n";
        }
        std::filesystem::current_path(folder / "demo");
        std::filesystem::create_directories(folder / "state");
        game.setStatePath((folder / "state").string());
        auto start = [&] {
            resetInput();
            engine = std::make_unique<Strova>(&game);
            engine->load();
            content = engine->currentContent();
            ASSERT_NE(content, nullptr);
            stayInMain();
            openProfilesFromTheRoom();
        };
        start();
        content->profileSlot(1).findOrCreateVariable("#&coins")->value->setNumber(7.0f);
        content->profileSlot(2).findOrCreateVariable("#&coins")->value->setNumber(9.0f);
        click(1024, 348);  // Name: Anna
        click(1024, 628);  // Create: profile 1
        click(1024, 908);  // Profile 2
        click(1024, 488);  // Name: Tom
        click(1024, 628);  // Create: profile 2
        click(1024, 768);  // Profile 1
        click(1024, 1048);  // Delete, which asks first
        click(1024, 1188);  // Yes: Tom moves up into slot 1
        ASSERT_EQ(text("##profile_name_01"), "Tom");
        const float selected = global("##profile_index")->numberOr(-1);
        engine.reset();  // writes every queued save
        EArchiveResourceLoader::deleteInstance();
        const std::filesystem::path saved = folder / "state";
        EXPECT_TRUE(std::filesystem::is_regular_file(saved / (xml ? "profiles/global.sav" : "profiles.sav")));
        EXPECT_FALSE(std::filesystem::exists(saved / (xml ? "profiles.sav" : "profiles")));

        start();
        EXPECT_EQ(text("##profile_name_01"), "Tom");
        EXPECT_EQ(text("##profile_name_02"), "<none>");
        EXPECT_EQ(global("##profile_index")->numberOr(-1), selected);
        HoScriptVariable* coins = content->profileSlot(1).variables.find(lookupName("#&coins"));
        ASSERT_NE(coins, nullptr);
        EXPECT_EQ(coins->value->numberOr(0), 9.0f);
        click(1024, 488);  // Name: Tom
        click(1024, 628);  // Create: taken by the reloaded profile
        EXPECT_TRUE(visible("profiles", "taken"));
        EXPECT_EQ(allMessages(), "");
        engine.reset();
        EArchiveResourceLoader::deleteInstance();
    }
    endClicks();
}

// The media of the demo: each location starts its own music, the lantern
// room's alpha firefly and the shore's waves loop, and a click on the sea
// plays the crossing, whose end leads back to the shore.
TEST_F(DemoContent, LocationsPlayTheirMusicAndVideosAndTheCutsceneReturnsToTheShore)
{
    ASSERT_NE(content, nullptr);
    const auto musicName = [this]() -> std::string {
        HoSound* track = content->nextMusic() != nullptr ? content->nextMusic() : content->currentMusic();
        return track != nullptr ? track->name() : "none";
    };
    const auto runUntilMain = [this](const char* name, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (content->mainScene() != nullptr && std::string(content->mainScene()->name) == name &&
                content->transitionState() == HoContent::kTransitionIdle)
                return true;
            content->update(1);
        }
        return false;
    };

    ASSERT_TRUE(runUntilMain("lighthouse", 200));
    EXPECT_EQ(musicName(), "data/music/lighthouse_theme@");
    ESceneElement* firefly = content->mainScene()->findElement(lookupName("firefly"));
    ASSERT_NE(firefly, nullptr);
    ASSERT_NE(firefly->video, nullptr);
    ASSERT_NE(firefly->video->clip(), nullptr) << allMessages();
    EXPECT_TRUE(firefly->video->isAlpha());
    content->update(300);  // past the end of its two seconds: it loops
    EXPECT_TRUE(firefly->video->isPlaying());

    content->gotoScene(content->findScene("shore"), nullptr);
    ASSERT_TRUE(runUntilMain("shore", 400));
    EXPECT_EQ(musicName(), "data/music/shore_theme@");
    ESceneElement* waves = content->mainScene()->findElement(lookupName("waves"));
    ASSERT_NE(waves, nullptr);
    ASSERT_NE(waves->video->clip(), nullptr);
    EXPECT_TRUE(waves->video->clip()->getAutoRestart());

    content->gotoScene(content->findScene("crossing"), nullptr);
    ASSERT_TRUE(runUntilMain("crossing", 400));
    ESceneElement* film = content->mainScene()->findElement(lookupName("film"));
    ASSERT_NE(film, nullptr);
    ASSERT_NE(film->video->clip(), nullptr);
    EXPECT_TRUE(film->video->isPlaying());
    EXPECT_EQ(film->video->clip()->getNumFrames(), 60);
    // Four seconds of film, then video_finished goes back to the shore.
    EXPECT_TRUE(runUntilMain("shore", 1000));
    EXPECT_EQ(allMessages(), "");
}

TEST_F(DemoContent, TheExtrasAreACreditsRollAndAGuide)
{
    // The templates list makes the extras; the credits set their testers in
    // rows of three, and the guide lists a chapter for every place.
    auto* credits = dynamic_cast<ESceneCredits*>(content->findScene("credits"));
    ASSERT_NE(credits, nullptr);
    EXPECT_TRUE(credits->started());
    EXPECT_EQ(credits->lineElementCount(), static_cast<int>(credits->entries().size()));
    int besideTheCentre = 0;
    for (const CreditsEnty& entry : credits->entries())
        besideTheCentre += entry.column != 0 ? 1 : 0;
    EXPECT_GT(besideTheCentre, 0);

    auto* guide = dynamic_cast<HoSceneStrategyGuide*>(content->findScene("guide"));
    ASSERT_NE(guide, nullptr);
    EXPECT_TRUE(guide->ready());
    ASSERT_EQ(guide->chapters().size(), 13u);
    EXPECT_EQ(guide->contentsLinesShown(), 13);
    // Every screenshot is on disk, and the committed texture list names them
    // all as file textures already (a list that changes is written back).
    for (const StrategyGuideChapter* chapter : guide->chapters())
        for (const StrategyGuidePage* page : chapter->pages)
            for (const char* image : page->images) {
                const std::string path = std::string("data/strategy_guide/screens/") + image;
                EXPECT_TRUE(std::filesystem::is_regular_file(path)) << path;
                const HoConfigurationValue* entry = engine->texturesConfig()->find(lookupName(path.c_str()));
                ASSERT_NE(entry, nullptr) << path;
                EXPECT_STREQ(entry->text(), "file");
            }
    EXPECT_EQ(allMessages(), "");
}

// The guide walks the places in the order a player meets them, a chapter
// each, and every page of a chapter shows its own place's screenshot (not the
// next place's); the contents list the chapters as they stand.
TEST_F(DemoContent, TheGuideHasAChapterForEveryPlaceWithItsPicture)
{
    static const struct {
        const char* title;
        const char* screenshot;
    } kPlaces[] = {
        {"The lantern room", "lantern_room.png"}, {"The stair landing", "stairs.png"},
        {"The rock pool", "pool.png"},            {"The shore", "shore.png"},
        {"The crossing", "crossing.png"},         {"The shell board", "shells.png"},
        {"The wreck", "wreck.png"},               {"The boathouse", "boathouse.png"},
        {"The drying nets", "nets.png"},          {"The cove", "cove.png"},
        {"The reef", "reef.png"},                 {"The dunes", "dunes.png"},
        {"The sea chest", "chest.png"},
    };
    auto* guide = dynamic_cast<HoSceneStrategyGuide*>(content->findScene("guide"));
    ASSERT_NE(guide, nullptr);
    ASSERT_EQ(guide->chapters().size(), std::size(kPlaces));
    ASSERT_NE(guide->contents(), nullptr);
    ASSERT_EQ(guide->contents()->pages.size(), 1u);
    const std::vector<const char*>& lines = guide->contents()->pages[0]->steps;
    ASSERT_EQ(lines.size(), std::size(kPlaces));
    for (size_t i = 0; i < std::size(kPlaces); ++i) {
        SCOPED_TRACE(kPlaces[i].title);
        const StrategyGuideChapter* chapter = guide->chapters()[i];
        EXPECT_STREQ(chapter->title, kPlaces[i].title);
        EXPECT_EQ(std::string(lines[i]), std::to_string(i + 1) + ". " + kPlaces[i].title);
        for (const StrategyGuidePage* page : chapter->pages) {
            ASSERT_EQ(page->images.size(), 1u);
            EXPECT_STREQ(page->images[0], kPlaces[i].screenshot);
        }
    }
}

// The cutscene, the credits and the guide fill the screen: the HUD (its bar,
// menu, hint and glitter buttons) neither draws over them nor takes their
// clicks, and it is back in the location the player returns to.
TEST_F(DemoContent, TheCutsceneAndTheExtrasHideTheHud)
{
    ASSERT_NE(content, nullptr);
    const auto runUntilMain = [this](const char* name) {
        for (int i = 0; i < 400; ++i) {
            if (content->mainScene() != nullptr && std::string(content->mainScene()->name) == name &&
                content->transitionState() == HoContent::kTransitionIdle)
                return true;
            content->update(1);
        }
        return false;
    };
    ASSERT_TRUE(runUntilMain("lighthouse"));
    EXPECT_TRUE(content->isHudLive());
    for (const char* scene : {"crossing", "credits", "guide"}) {
        SCOPED_TRACE(scene);
        content->gotoScene(content->findScene(scene), nullptr);
        ASSERT_TRUE(runUntilMain(scene));
        EXPECT_FALSE(content->isHudLive());
        content->gotoScene(content->findScene("lighthouse"), nullptr);
        ASSERT_TRUE(runUntilMain("lighthouse"));
        EXPECT_TRUE(content->isHudLive());
    }
    EXPECT_EQ(allMessages(), "");
}

// The roll sets a long run of names in rows of three, each row opened at the
// centre with the next two at its left and right; the demo's sheet lists its
// testers so that the rows read left to right in alphabetical order, and no
// row of them leaves its centre empty.
TEST_F(DemoContent, TheCreditsTestersReadInAlphabeticalOrder)
{
    ASSERT_NE(content, nullptr);
    auto* credits = dynamic_cast<ESceneCredits*>(content->findScene("credits"));
    ASSERT_NE(credits, nullptr);
    content->gotoScene(credits, nullptr);
    for (int i = 0; i < 400 && content->mainScene() != credits; ++i)
        content->update(1);
    ASSERT_EQ(content->mainScene(), credits);

    // The placed lines as the player reads them: by row, then left to right.
    struct Line {
        float y, x;
        std::string text;
    };
    std::vector<Line> lines;
    for (int i = 0; i < credits->lineElementCount(); ++i) {
        const ESceneElement* element = credits->lineElement(i);
        const char* text = element->text.getText();
        if (text != nullptr && *text != '\0')
            lines.push_back({element->y.numberOr(0.0f), element->x.numberOr(0.0f), text});
    }
    std::sort(lines.begin(), lines.end(),
              [](const Line& a, const Line& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    std::vector<std::string> testers;
    std::vector<std::vector<float>> rows;  // the testers' x, row by row
    float centre = 0.0f;
    bool inTesters = false;
    for (const Line& line : lines) {
        if (line.text == "Testers" || line.text == "Thanks") {
            inTesters = line.text == "Testers";
            centre = line.x;
            continue;
        }
        if (!inTesters)
            continue;
        testers.push_back(line.text);
        if (rows.empty() || line.y != lines[&line - lines.data() - 1].y)
            rows.emplace_back();
        rows.back().push_back(line.x);
    }
    for (const std::vector<float>& row : rows) {
        EXPECT_TRUE(row.size() == 3 || (row.size() == 1 && row[0] == centre))
            << "a row of " << row.size() << " names, the first at x " << row[0];
    }
    const std::vector<std::string> expected = {"Ada Morrow", "Bram Tilley", "Cora Vance",  "Dov Rask",  "Elin Hart",
                                               "Finn Ortega", "Greta Lind", "Hugo Sato",   "Iris Quell", "Jonah Pike",
                                               "Kira Dahl",  "Leo Marsh",   "Mina Ocampo", "Nils Brandt"};
    EXPECT_EQ(testers, expected);
    EXPECT_EQ(allMessages(), "");
}

// Each line of the guide's contents page opens the first page of its chapter;
// the Contents plate leads back to them.
TEST_F(DemoContent, TheGuideContentsLinesOpenTheirChapters)
{
    ASSERT_NE(content, nullptr);
    readyForClicks();
    auto* guide = dynamic_cast<HoSceneStrategyGuide*>(content->findScene("guide"));
    ASSERT_NE(guide, nullptr);
    content->gotoScene(guide, nullptr);
    settleOn("guide");
    ASSERT_EQ(guide->currentChapter(), -1) << "the guide opens on its contents";
    ASSERT_EQ(guide->contentsLines().size(), 13u);
    for (int chapter = 0; chapter < 13; ++chapter) {
        SCOPED_TRACE(chapter);
        const ESceneElement* line = guide->contentsLines()[static_cast<size_t>(chapter)];
        ASSERT_TRUE(line->visible);
        click(static_cast<int>(line->x.numberOr(0.0f)), static_cast<int>(line->y.numberOr(0.0f)));
        EXPECT_EQ(guide->currentChapter(), chapter);
        EXPECT_EQ(guide->currentPage(), 0);
        EXPECT_FALSE(line->visible);
        click(620, 1290);  // Contents
        EXPECT_EQ(guide->currentChapter(), -1);
    }
    EXPECT_EQ(allMessages(), "");
    KInput::reset();
}

// The bell's third ring brings the owl to the middle of the sill; every ring
// after it makes the owl hop along the sill, the first one too.
TEST_F(DemoContent, EveryRingAfterTheOwlCameMakesItHop)
{
    ASSERT_NE(content, nullptr);
    readyForClicks();
    settleOn("lighthouse");
    enter("stairs");
    const ESceneElement* owl = content->findScene("stairs")->findElement(lookupName("owl"));
    ASSERT_NE(owl, nullptr);
    auto ring = [this] {
        click(1040, 640);  // the bell
        settleOn("stairs");
    };
    for (int i = 0; i < 3; ++i)
        ring();
    ASSERT_TRUE(owl->visible);
    float was = owl->transform.absX.numberOr(0);
    EXPECT_EQ(was, 1300.0f);
    for (int rings = 4; rings <= 7; ++rings) {
        ring();
        const float now = owl->transform.absX.numberOr(0);
        EXPECT_NE(now, was) << "ring " << rings;
        EXPECT_GE(now, 1240.0f) << "ring " << rings;
        EXPECT_LE(now, 1360.0f) << "ring " << rings;
        was = now;
    }
    EXPECT_EQ(allMessages(), "");
    endClicks();
}

// Where no web browser can be started, "Our website" says so in the menu, in
// the buttons' place, with the address to type in on its box; Back brings
// the buttons again, and its label says Back (the screens' own Back), not
// the menu's "Back to the game".
TEST_F(DemoContent, OurWebsiteWithoutABrowserShowsItsAddress)
{
    ASSERT_NE(content, nullptr);
    readyForClicks();
    for (const char* name : {"link_words", "link_address", "btn_link_back"})
        ASSERT_NE(content->findScene("menu")->findElement(lookupName(name)), nullptr) << name;
    const HoRenderable* label = content->findScene("menu")->findElement(lookupName("btn_link_back"))->renderable;
    ASSERT_TRUE(label != nullptr && label->name != nullptr);
    KImageRecord shown, back, gameBack;
    ASSERT_TRUE(decodePicture(label->name, shown));
    ASSERT_TRUE(decodePicture("data/scenes/common/options/back.png", back));
    ASSERT_TRUE(decodePicture("data/scenes/common/menu/back.png", gameBack));
    EXPECT_NE(shown.pixels, gameBack.pixels) << label->name << " reads \"Back to the game\"";
    EXPECT_EQ(shown.pixels, back.pixels) << label->name << " does not read \"Back\"";
    KSystem::setUrlOpener(state / "no-such-opener");
    settleOn("lighthouse");
    click(130, 1340);  // the HUD's menu button
    settleOn("menu");
    click(1024, 768);  // Our website
    settleOn("menu");
    KSystem::setUrlOpener("");
    EXPECT_TRUE(visible("menu", "link_words"));
    EXPECT_TRUE(visible("menu", "btn_link_back"));
    EXPECT_FALSE(visible("menu", "btn_website"));
    EXPECT_FALSE(visible("menu", "btn_quit"));
    ASSERT_TRUE(visible("menu", "link_address"));
    const ESceneElement* address = content->findScene("menu")->findElement(lookupName("link_address"));
    ASSERT_TRUE(address->text.isText());
    EXPECT_STREQ(address->text.text, "http://strova.example.org/");
    KTrueText* font = engine->getFont(address->fontId);
    ASSERT_NE(font, nullptr);
    const float u = uiScale() > 0 ? uiScale() : 1.0f;
    EXPECT_LE(font->getStringWidth(address->text.text) / u * address->sx.numberOr(1), address->width - 40.0f)
        << "the address stays on its box";
    click(1024, 908);  // Back
    settleOn("menu");
    EXPECT_TRUE(visible("menu", "btn_website"));
    EXPECT_FALSE(visible("menu", "link_words"));
    EXPECT_FALSE(visible("menu", "link_address"));
    EXPECT_EQ(allMessages(), "");
    endClicks();
}

// Once only the key is left, the sea chest's note asks for it in a riddle
// written on it, clear of the HUD's message banner, which reads the riddle
// out on a click on the note. The key found, the chest stays shut on the
// shore, and a click on it says why.
TEST_F(DemoContent, TheChestsRiddleIsWrittenAndReadAndTheSearchedChestSaysWhyItIsShut)
{
    ASSERT_NE(content, nullptr);
    readyForClicks();
    const ESceneElement* message = content->globals().messageText;
    ASSERT_NE(message, nullptr);
    auto shown = [&] { return std::string(message->textKey.isText() ? message->textKey.text : "<none>"); };
    for (const char* key : {"chest_riddle", "chest_empty"})
        EXPECT_NE(engine->getLocalizedText(key, 1), nullptr) << key;
    settleOn("lighthouse");
    enter("ho_chest");
    HoScene* chest = content->findScene("ho_chest");
    const ESceneElement* note = chest->findElement(lookupName("riddle_note"));
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(note->visible);
    // The three shells, the pearl, the crab and the starfish.
    for (auto [x, y] : {std::pair{400, 500}, {1050, 700}, {1300, 1200}, {1500, 400}, {700, 1150}, {1650, 1100}}) {
        click(x, y);
        settleOn("ho_chest");
    }
    ASSERT_TRUE(note->visible);

    // Its words: lines of dark ink across the middle of the paper.
    KImageRecord record;
    ASSERT_TRUE(decodePicture("data/scenes/lighthouse_chest/riddle_note.png", record));
    int inkColumns = 0;
    for (int x = record.width / 8; x < record.width * 7 / 8; ++x) {
        for (int y = record.height / 4; y < record.height * 3 / 4; ++y) {
            const uint8_t* pixel = &record.pixels[(static_cast<size_t>(y) * record.width + x) * 4];
            if (pixel[3] > 200 && pixel[0] + pixel[1] + pixel[2] < 3 * 0x60) {
                ++inkColumns;
                break;
            }
        }
    }
    EXPECT_GT(inkColumns, record.width / 2) << "of " << record.width * 3 / 4 << " columns";
    const ESceneElement* banner = content->hudScene()->findElement(lookupName("msg_back"));
    ASSERT_NE(banner, nullptr);
    EXPECT_GT(note->y.numberOr(0) - note->height / 2, banner->y.numberOr(0) + banner->height / 2);

    click(static_cast<int>(note->x.numberOr(0)), static_cast<int>(note->y.numberOr(0)));
    settleOn("ho_chest");
    EXPECT_EQ(shown(), "chest_riddle");

    click(1000, 330);  // the key: the search ends, back on the shore
    settleOn("shore");
    click(1100, 1335);  // the chest
    settleOn("shore");
    EXPECT_EQ(shown(), "chest_empty");
    EXPECT_EQ(allMessages(), "");
    endClicks();
}

// The starfish's leap passes right of and below the boat: drawn in front of
// it, the starfish covers no part of the hull on its way or where it lands.
TEST_F(DemoContent, TheStarfishLeapsClearOfTheBoat)
{
    ASSERT_NE(content, nullptr);
    readyForClicks();
    settleOn("lighthouse");
    enter("shore");
    HoScene* shore = content->findScene("shore");
    const ESceneElement* boat = shore->findElement(lookupName("zz_boat"));
    const ESceneElement* starfish = shore->findElement(lookupName("starfish"));
    ASSERT_TRUE(boat != nullptr && starfish != nullptr);
    KImageRecord hull;
    ASSERT_TRUE(decodePicture("data/scenes/lighthouse_shore/boat.png", hull));
    // Whether the boat's picture is drawn within the starfish's reach (its
    // arms, 60 of its 140 units) of the point.
    auto coversBoat = [&](float x, float y) {
        const float left = boat->x.numberOr(0) - boat->width / 2, top = boat->y.numberOr(0) - boat->height / 2;
        for (int dx = -60; dx <= 60; dx += 5) {
            for (int dy = -60; dy <= 60; dy += 5) {
                const int px = static_cast<int>((x + dx - left) * hull.width / boat->width);
                const int py = static_cast<int>((y + dy - top) * hull.height / boat->height);
                if (dx * dx + dy * dy > 60 * 60 || px < 0 || py < 0 || px >= hull.width || py >= hull.height)
                    continue;
                if (hull.pixels[(static_cast<size_t>(py) * hull.width + px) * 4 + 3] > 32)
                    return true;
            }
        }
        return false;
    };
    click(static_cast<int>(starfish->transform.absX.numberOr(0)), static_cast<int>(starfish->transform.absY.numberOr(0)));
    const EValue* landed = shore->script->getVariable("#starfish_landed")->value;
    int covering = 0;
    for (int i = 0; i < 600 && landed->numberOr(0) == 0; ++i) {
        frame();
        if (coversBoat(starfish->transform.absX.numberOr(0), starfish->transform.absY.numberOr(0)))
            ++covering;
    }
    EXPECT_EQ(landed->numberOr(0), 1);
    EXPECT_EQ(covering, 0) << "frames with the starfish over the boat";
    EXPECT_EQ(allMessages(), "");
    endClicks();
}

// The guide's sea chest page shows the chest as it is played, with its back
// arrow in the corner, and says how to leave it.
TEST_F(DemoContent, TheGuidesSeaChestPageShowsAndTellsTheWayBack)
{
    ASSERT_NE(content, nullptr);
    auto* guide = dynamic_cast<HoSceneStrategyGuide*>(content->findScene("guide"));
    ASSERT_NE(guide, nullptr);
    ASSERT_FALSE(guide->chapters().empty());
    const StrategyGuideChapter* chapter = guide->chapters().back();
    ASSERT_STREQ(chapter->title, "The sea chest");
    std::string text;
    for (const StrategyGuidePage* page : chapter->pages) {
        for (const char* step : page->steps)
            text += std::string(step) + "\n";
    }
    EXPECT_NE(text.find("arrow at the left leads back to the shore"), std::string::npos) << text;

    // The drawer's close-up is a search of its own, which the chest's never
    // asks for: the page tells it as a choice, not as a step of the chest.
    const size_t drawer = text.find("drawer");
    ASSERT_NE(drawer, std::string::npos) << text;
    const std::string drawerLine = text.substr(drawer, text.find('\n', drawer) - drawer);
    EXPECT_NE(drawerLine.find("does not need"), std::string::npos) << drawerLine;

    // The picture is the 2048 by 1536 screen made small: the arrow's sand
    // colour stands where the chest's scene puts it.
    KImageRecord shot;
    ASSERT_TRUE(decodePicture("data/strategy_guide/screens/chest.png", shot));
    const ESceneElement* arrow = content->findScene("ho_chest")->findElement(lookupName("portal_shore"));
    ASSERT_NE(arrow, nullptr);
    const int x = static_cast<int>(arrow->x.numberOr(0) * shot.width / 2048);
    const int y = static_cast<int>(arrow->y.numberOr(0) * shot.height / 1536);
    const uint8_t* pixel = &shot.pixels[(static_cast<size_t>(y) * shot.width + x) * 4];
    const int sand[3] = {0xd9, 0xc0, 0x8f};
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(pixel[c], sand[c], 30) << "channel " << c << " at " << x << "," << y;
}

// A start runs the `on enter` of the room it brings back once, as walking in
// does: the lantern room after the first start's profile screen, and the
// shore of a game saved there at the next start. A copy of the demo counts
// the entries of its three rooms in the game scene.
TEST_F(DemoContent, AStartEntersItsRoomOnce)
{
    engine.reset();
    EArchiveResourceLoader::deleteInstance();
    readyForClicks();
    const std::filesystem::path copy = state / "counted";
    std::filesystem::copy(demoFolder(), copy, std::filesystem::copy_options::recursive);
    const char* rooms[][2] = {{"lighthouse/lighthouse", "lighthouse"},
                              {"lighthouse_stairs/stairs", "stairs"},
                              {"lighthouse_shore/shore", "shore"}};
    for (const auto& room : rooms) {
        std::ofstream script(copy / "data/scenes" / (std::string(room[0]) + ".script"), std::ios::app);
        script << "\non enter {\n  add ##entered_" << room[1] << " 1\n}\n";
    }
    std::filesystem::current_path(copy);
    auto entries = [this](const char* room) {
        return global((std::string("##entered_") + room).c_str())->numberOr(0);
    };

    engine = std::make_unique<Strova>(&game);
    engine->load();
    content = engine->currentContent();
    ASSERT_NE(content, nullptr);
    stayInMain();
    openProfilesFromTheRoom();
    EXPECT_EQ(entries("lighthouse"), 1);
    click(1024, 348);   // Name: Anna
    click(1024, 628);   // Create: profile 1
    click(1024, 1328);  // Continue: into Anna's game, in the content "se"
    playUntilSettledOn("se", "lighthouse");
    EXPECT_EQ(entries("lighthouse"), 1) << "the lantern room of Anna's game";
    content->gotoScene(content->findScene("stairs"), nullptr);
    playUntilSettledOn("se", "stairs");
    EXPECT_EQ(entries("stairs"), 1);
    content->gotoScene(content->findScene("shore"), nullptr);
    playUntilSettledOn("se", "shore");
    EXPECT_EQ(entries("shore"), 1);
    // The game saved on the shore, with the counts from here on.
    for (const auto& room : rooms)
        global((std::string("##entered_") + room[1]).c_str())->setNumber(0.0f);
    ASSERT_TRUE(content->saveProfile(true));
    engine.reset();
    EArchiveResourceLoader::deleteInstance();

    // The next start goes on in Anna's game on the shore.
    resetInput();
    engine = std::make_unique<Strova>(&game);
    engine->load();
    content = engine->currentContent();
    ASSERT_NE(content, nullptr);
    playUntilSettledOn("se", "shore");
    EXPECT_EQ(entries("shore"), 1);
    EXPECT_EQ(entries("lighthouse"), 0);
    EXPECT_EQ(allMessages(), "");
    endClicks();
}
