// The demo game's content as the game starts it: every scene of
// data/main/scenes.cfg registered with its parent and kind, loaded from its
// scene file and scripts, compiled and initialised without a single message;
// its portals and zoom-zone openers naming scenes that exist; its clickable
// elements under the points a player (or the end-to-end test) clicks; and the
// shared task blocks that portals and openers include.
#include "ContentWorld.h"

#include "Gameplay/HoSceneIho.h"
#include "Gameplay/HoSceneUntangle.h"
#include "SceneObjects/HoEffectWobble.h"
#include "MiniGames/Match3/EMatch3.h"
#include "Script/HoScriptTask.h"
#include "Support/WorkingFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// The value of key in a configuration file (default when absent).
std::string setting(const std::string& path, const std::string& key, const std::string& fallback)
{
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        if (startsWith(line, key + "="))
            return line.substr(key.size() + 1);
    }
    return fallback;
}

// The demo's content with its scene registry made from data/main/scenes.cfg
// the way the content makes it: a scene one folder below the last one made
// (or one of its ancestors) is its child; a folder whose part after its
// second "/" begins with the game's gameplay path holds a gameplay scene,
// and a gameplay child named "zz_..." is a zoom zone.
class DemoGame : public ContentWorld {
public:
    DemoGame()
    {
        game = new HoScene(&content);
        game->setNames("game", nullptr);
        game->folder = internName("data");
        game->isSystem = true;
        game->lazy = true;
        content.registerScene(game);
        content.setGlobalScene(game);

        const std::string gameplayPath = setting("data/game.cfg", "scenes.paths.gameplay", "data/scenes/");
        std::ifstream list("data/main/scenes.cfg");
        HoScene* last = nullptr;
        for (std::string line; std::getline(list, line);) {
            if (line.empty() || line[0] == ';')
                continue;
            if (size_t equals = line.find('='); equals != std::string::npos)
                line.erase(0, equals + 1);
            size_t slash = line.rfind('/');
            if (slash == std::string::npos)
                continue;
            const std::string folder = line.substr(0, slash), local = line.substr(slash + 1);
            // The system scenes (HUD, pointer, pictures) are checked with the
            // engine's own start-up of the demo.
            if (startsWith(folder, "data/scenes/common/"))
                continue;
            HoScene* parent = last;
            while (parent != nullptr && !startsWith(folder, std::string(parent->folder) + "/"))
                parent = parent->parentScene;

            // The table match-3 scene comes from the templates list and the
            // untangle puzzle and the boathouse from their names, as the engine's resolver makes
            // them; the others load as plain scenes.
            HoScene* scene = nullptr;
            if (setting("data/templates.cfg", local, "") == "NSMatch3::EMatch3")
                scene = new NSMatch3::EMatch3(&content);
            else if (local == "mg_untangle")
                scene = new HoSceneUntangle(&content);
            else if (startsWith(local, "iho_"))
                scene = new HoSceneIho(&content);  // its items' tasks come from its setup
            else
                scene = new HoScene(&content);
            scene->setNames(local.c_str(), parent);
            scene->folder = internName(folder.c_str());
            size_t first = folder.find('/');
            size_t second = first != std::string::npos ? folder.find('/', first + 1) : std::string::npos;
            const std::string tail = second != std::string::npos ? folder.substr(second + 1) : folder;
            scene->isGameplay = startsWith(tail, gameplayPath);
            // Close-ups: "zz_" ones, and hidden-object searches ("mho_").
            scene->isZoomZone =
                scene->isGameplay && parent != nullptr && (startsWith(local, "zz_") || startsWith(local, "mho_"));
            scene->isRoot = parent == nullptr && !scene->isZoomZone;
            scene->lazy = true;
            content.registerScene(scene);
            sceneList.push_back(scene);
            last = scene;
        }
    }

    // Loads the game script, then every tree from its root.
    void loadAll()
    {
        game->load();
        for (HoScene* scene : sceneList) {
            if (scene->parentScene == nullptr)
                scene->load();
        }
    }

    // The elements of scene by name, without the two the setup adds.
    static std::vector<std::string> elementNames(HoScene* scene)
    {
        std::vector<std::string> names;
        for (ESceneElement* element : scene->elements()) {
            std::string name = element->name;
            if (name != "CAMERA" && name != "CAMERA_IGNORE")
                names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // The visible picture nearest the viewer under the point, in the order
    // the pointer dispatch walks the elements (the scene keeps them in depth
    // order).
    static ESceneElement* frontPictureAt(HoScene* scene, float x, float y)
    {
        for (ESceneElement* element : scene->elements()) {
            if (element->visible && element->renderable != nullptr && element->hitTest(x, y))
                return element;
        }
        return nullptr;
    }

    // The element the scene's update pass finds under the pointer at (x, y),
    // with the marks its scripts' hooks set.
    ESceneElement* pointedAt(HoScene* scene, float x, float y)
    {
        HoPointerSlots& pointer = content.pointer();
        pointer.clearForUpdate();
        pointer.x = x;
        pointer.y = y;
        pointer.clickThisTick = false;
        scene->update();
        return pointer.pointedElement;
    }

    // The HUD over every place, from its own folder.
    HoScene* loadHud()
    {
        HoScene* hud = new HoScene(&content);
        hud->setNames("hud", nullptr);
        hud->folder = internName("data/scenes/common/hud");
        hud->lazy = true;
        content.registerScene(hud);
        hud->load();
        hud->tick();
        return hud;
    }

    WorkingFolder workingFolder{demoFolder()};
    HoScene* game = nullptr;
    std::vector<HoScene*> sceneList;
};

} // namespace

TEST(DemoGameData, EverySceneLoadsWithItsElementsTasksAndPictures)
{
    DemoGame world;
    world.loadAll();
    EXPECT_TRUE(world.messages.empty()) << world.allMessages();

    struct Expected {
        const char* scene;   // global name
        const char* parent;  // null at the root
        bool zoomZone;
        std::vector<std::string> elements;
        std::vector<std::string> tasks;  // declared by the scene's own script
        bool gameplay = true;            // the extras are not locations
    };
    const Expected expected[] = {
        {"lighthouse", nullptr, false,
         // (The chest's shine, with the copy it adds, starts when the room is entered.)
         {"BACKGROUND", "box", "btn_credits", "btn_guide", "chest", "chest_sparkles", "embers", "firefly",
          "gull", "key", "lantern", "lantern_flame", "lantern_halo", "lens", "note", "portal_stairs", "room_title",
          "rope", "shell_01", "shell_02", "window", "window_dust"},
         {"toggle_lantern", "chest_colours", "rub_window", "open_credits", "open_guide", "take_note",
          "unlatch_window"}},
        {"stairs", nullptr, false,
         {"BACKGROUND", "bell", "brick", "coin", "hook_left", "hook_right", "lamp_rope", "owl", "portal_lighthouse",
          "portal_match3_pond", "portal_shore", "sign", "vase", "wall_lamp", "window_slit"},
         {"lamp_colour", "ring_bell", "pull_brick", "take_coin", "burst_vase", "crumble_sign"}},
        {"shore", nullptr, false,
         {"BACKGROUND", "crab", "fish", "portal_ho_chest", "portal_ho_wreck", "portal_iho_boathouse",
          "portal_mg_untangle", "portal_stairs", "portal_table_cove", "sea_chest_shut", "seal", "shell_box", "starfish",
          "waves", "zz_boat"},
         {"searched_chest", "watch_crossing", "crab_walks", "starfish_leaps", "seal_claps", "open_shells"}},
        {"shore_zz_boat", "shore", true,
         {"BACKGROUND", "btn_close", "logbook", "page_back", "page_front", "page_turner", "pearl", "shell"},
         {"open_shell", "pearl_shine", "close_boat", "turn_page"}},
        {"match3_pond", nullptr, false,
         {"BACKGROUND", "board", "flash", "gem_blue", "gem_green", "gem_purple", "gem_red", "gem_red_locked",
          "gem_yellow", "goal", "hand1", "hand2", "hand3", "pebble", "portal_stairs", "selection", "star_blue",
          "star_green", "star_purple", "star_red", "star_yellow"},
         {}},
        {"crossing", nullptr, false, {"film"}, {}},
        {"credits", nullptr, false,
         {"BACKGROUND", "btn_back", "e_credits_target", "e_credits_text", "e_credits_title"},
         {"leave_credits"},
         false},
        {"guide", nullptr, false,
         {"BACKGROUND", "btn_back", "btn_next", "btn_prev", "btn_toc", "sg_image_01", "sg_image_02", "sg_image_03",
          "sg_image_04", "sg_image_05", "sg_text", "sg_title", "sg_toc_text", "sg_toc_title"},
         {"page_prev", "page_contents", "page_next", "leave_guide"},
         false},
        {"table_cove", nullptr, false,
         {"BACKGROUND", "figure_00", "figure_01", "figure_02", "figure_03", "figure_04", "figure_05", "goal",
          "hint_figure", "match3", "match3_01", "portal_bubbleshooter", "portal_shore", "portal_zuma", "selected_figure"},
         {}},
        {"zuma", nullptr, false,
         {"BACKGROUND", "ball_blue", "ball_green", "ball_red", "ball_yellow", "bomb", "goal", "gun", "place_00",
          "place_01", "portal_table_cove", "pt_00", "pt_01", "pt_02", "pt_03", "pt_04", "pt_05", "pt_06", "pt_07", "pt_08",
          "render", "slow", "special_blue", "special_green", "special_red", "special_yellow"},
         {}},
        {"bubbleshooter", nullptr, false,
         {"BACKGROUND", "bubble_00", "bubble_01", "bubble_02", "bubble_03", "bubble_04", "bubble_05", "goal",
          "gun", "place_00", "place_01", "portal_table_cove", "render", "table"},
         {}},
        {"mg_untangle", nullptr, false,
         {"BACKGROUND", "field", "portal_shore", "sign", "untangle_pin_01", "untangle_pin_02", "untangle_pin_03",
          "untangle_pin_04", "untangle_pin_05", "untangle_pin_06", "untangle_string", "untangle_string_tangled"},
         {"drag_post_01", "drag_post_02", "drag_post_03", "drag_post_04", "drag_post_05", "drag_post_06"}},
        // The tile-pair boards: their tiles come when they are opened.
        {"mahjong_shells", nullptr, false,
         {"BACKGROUND", "btn_back", "btn_hint", "mj_normal_00", "mj_normal_01", "mj_normal_02", "mj_normal_03",
          "mj_normal_04", "mj_normal_05", "mj_normal_06", "mj_normal_07", "mj_special_00", "mj_special_01",
          "selection", "status", "table"},
         {"leave_shells", "ask_hint"}},
        {"ho_wreck", nullptr, false,
         {"BACKGROUND", "ho_anchor", "ho_bottle", "ho_compass", "ho_ring", "portal_shore", "sea_chest"},
         {"open_chest"}},
        {"mahjong_chest", nullptr, false,
         {"BACKGROUND", "btn_back", "btn_hint", "mj_normal_00", "mj_normal_01", "mj_normal_02", "mj_normal_03",
          "mj_normal_04", "mj_special_00", "mj_special_01", "selection", "status", "table"},
         {"leave_chest", "ask_hint"}},
        // The carved box's close-up, opened from the inventory bar.
        {"box", nullptr, false, {"backdrop", "box_closed", "box_open", "btn_close"}, {"open_box"}, false},
        {"ho_chest", nullptr, false,
         {"BACKGROUND", "ho_crab", "ho_key", "ho_pearl", "ho_shell|1", "ho_shell|2", "ho_shell|3", "ho_starfish",
          "mho_drawer", "portal_shore", "riddle_note"},
         {"read_riddle", "find_shell_1", "find_shell_2", "find_shell_3", "find_pearl", "find_crab", "find_starfish",
          "find_key"}},
        // The chest's drawer: its silhouettes are drawn by the search in the
        // band's place, never by the scene itself.
        {"ho_chest_mho_drawer", "ho_chest", true,
         {"BACKGROUND", "btn_close", "drawer_band", "ho_button", "ho_coin", "ho_comb", "inventory_mho_background",
          "sil_button", "sil_coin", "sil_comb"},
         {"find_button", "find_coin", "find_comb", "close_drawer"}},
        // The boathouse: its silhouettes are its bar's items, never drawn in it.
        {"iho_boathouse", nullptr, false,
         {"BACKGROUND", "_iho_inventory_background", "buoy_hung", "dinghy", "hook", "iho_buoy", "iho_lantern_01",
          "iho_oar", "lantern_hung", "oar_in_boat", "picked_lantern_01", "portal_shore", "post", "sil_buoy",
          "sil_lantern", "sil_oar", "zz_locker"},
         {"hang_lantern", "ship_oar", "hang_buoy", "iho_lantern", "iho_oar", "iho_buoy"}},
        {"iho_boathouse_zz_locker", "iho_boathouse", true,
         {"BACKGROUND", "btn_close", "iho_lantern_02", "picked_lantern_02"},
         {"close_locker", "iho_lantern"}},
    };
    ASSERT_EQ(world.sceneList.size(), std::size(expected)) << "one registry line per scene";
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.scene);
        HoScene* scene = world.content.findScene(e.scene);
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->isGameplay, e.gameplay);
        EXPECT_EQ(scene->isZoomZone, e.zoomZone);
        EXPECT_EQ(scene->parentScene, e.parent != nullptr ? world.content.findScene(e.parent) : nullptr);
        EXPECT_EQ(DemoGame::elementNames(scene), e.elements);

        // Every task of the scene's own script is enabled once its
        // initialisation ran, ready for the player's clicks.
        for (const std::string& taskName : e.tasks) {
            HoScriptTask* task = scene->script->tasks.find(lookupName(taskName.c_str()));
            ASSERT_NE(task, nullptr) << taskName;
            // A task over numbered pieces ("$iho_lantern": iho_lantern_01
            // and so on) runs one subtask per piece.
            std::vector<HoScriptTask*> runs{task};
            if (task->element == nullptr && task->subtasks.count > 0)
                runs.assign(task->subtasks.begin(), task->subtasks.end());
            for (HoScriptTask* run : runs) {
                EXPECT_EQ(run->state, HoScriptTask::kStateEnabled) << taskName;
                EXPECT_NE(run->element, nullptr) << taskName;
            }
        }

        // Every picture the scene file names is on disk.
        for (ESceneElement* element : scene->elements()) {
            if (element->renderable != nullptr && element->renderable->kind == HoRenderable::kSceneImage) {
                EXPECT_TRUE(std::filesystem::is_regular_file(element->renderable->name)) << element->renderable->name;
            }
        }
    }
}

TEST(DemoGameData, PortalsAndOpenersNameScenesOfTheirKind)
{
    DemoGame world;
    world.loadAll();

    struct Link {
        const char* scene;
        const char* element;
        const char* resource;  // the portal's direction
        const char* target;    // global name of the scene it leads to or opens
        int pointer;           // the pointer shown over it: 1 look, 2 up, 3 right, 4 pick, 7 down or back
    };
    const Link links[] = {
        {"lighthouse", "portal_stairs", "down", "stairs", 7},
        {"stairs", "portal_lighthouse", "up", "lighthouse", 2},
        {"stairs", "portal_shore", "down", "shore", 7},
        // "Back" portals (the camera does not zoom toward them) that lead up.
        {"shore", "portal_stairs", "back", "stairs", 2},
        {"shore", "portal_table_cove", "right", "table_cove", 3},
        {"shore", "portal_ho_chest", "pick", "ho_chest", 4},
        {"shore", "zz_boat", "boat.png", "shore_zz_boat", 1},
        {"stairs", "portal_match3_pond", "pick", "match3_pond", 4},
        {"match3_pond", "portal_stairs", "back", "stairs", 7},
        {"shore", "portal_mg_untangle", "pick", "mg_untangle", 4},
        {"mg_untangle", "portal_shore", "back", "shore", 7},
        {"shore", "portal_ho_wreck", "down", "ho_wreck", 7},
        {"ho_wreck", "portal_shore", "back", "shore", 2},  // up too
        {"table_cove", "portal_zuma", "right", "zuma", 3},
        {"table_cove", "portal_bubbleshooter", "right", "bubbleshooter", 3},
        {"ho_chest", "mho_drawer", "mho_drawer.png", "ho_chest_mho_drawer", -1},
        {"shore", "portal_iho_boathouse", "up", "iho_boathouse", 2},
        {"iho_boathouse", "portal_shore", "back", "shore", 7},
        {"iho_boathouse", "zz_locker", "locker.png", "iho_boathouse_zz_locker", 1},
    };
    for (const Link& link : links) {
        SCOPED_TRACE(std::string(link.scene) + " " + link.element);
        HoScene* scene = world.content.findScene(link.scene);
        ASSERT_NE(scene, nullptr);
        ESceneElement* element = scene->findElement(lookupName(link.element));
        ASSERT_NE(element, nullptr);
        EXPECT_STREQ(element->resourceName, link.resource);
        if (link.pointer >= 0) {
            // The script pass marks the element with the pointer it shows.
            element->pointerIndex = 255;
            scene->update();
            EXPECT_EQ(static_cast<int8_t>(element->pointerIndex), link.pointer);
        }
        HoScene* target = world.content.findScene(link.target);
        ASSERT_NE(target, nullptr);
        if (startsWith(link.element, "portal_")) {
            // A portal leads to the scene its name carries after "portal_",
            // and only works in a gameplay location or a zoom zone.
            EXPECT_STREQ(target->name, link.element + std::strlen("portal_"));
            EXPECT_EQ(element->backPortal, std::strcmp(link.resource, "back") == 0);
            EXPECT_TRUE((scene->isRoot && scene->isGameplay) || scene->isZoomZone);
            EXPECT_TRUE(target->isRoot);
        } else {
            // An opener's close-up is the child of its scene named after it.
            EXPECT_EQ(target->parentScene, scene);
            EXPECT_STREQ(target->localName, link.element);
            EXPECT_TRUE(target->isZoomZone);
        }
    }
}

TEST(DemoGameData, ClickPointsHitTheirElements)
{
    DemoGame world;
    world.loadAll();

    // Points of the 2048 by 1536 screen and the picture a click there reaches
    // first (elements that start hidden lie behind these). The scenes' own
    // scripts make theirs clickable; portals and openers get their tasks
    // from their names.
    struct Click {
        const char* scene;
        float x, y;
        const char* element;
        bool scripted;
    };
    const Click clicks[] = {
        {"lighthouse", 420, 900, "portal_stairs", false},
        {"lighthouse", 900, 1060, "lantern", true},
        {"lighthouse", 1500, 1220, "chest", true},
        {"stairs", 330, 700, "portal_lighthouse", false},
        {"stairs", 1720, 860, "portal_shore", false},
        {"stairs", 760, 460, "wall_lamp", true},
        {"stairs", 1040, 640, "bell", true},
        {"stairs", 560, 1060, "brick", true},
        {"stairs", 1000, 1200, "vase", true},
        {"stairs", 260, 1120, "sign", true},
        {"shore", 380, 920, "portal_stairs", false},
        {"shore", 1320, 1180, "zz_boat", false},
        {"shore", 900, 1350, "crab", true},
        {"shore", 1760, 1400, "starfish", true},
        {"shore", 660, 1250, "portal_mg_untangle", false},
        {"shore", 1100, 1335, "portal_ho_chest", false},
        {"ho_chest", 350, 900, "mho_drawer", false},
        {"ho_chest_mho_drawer", 950, 982, "ho_comb", true},
        {"ho_chest_mho_drawer", 1650, 380, "btn_close", true},
        {"shore", 940, 1040, "portal_iho_boathouse", false},
        {"iho_boathouse", 150, 820, "portal_shore", false},
        {"iho_boathouse", 1760, 560, "zz_locker", false},
        {"iho_boathouse", 1150, 640, "iho_oar", false},
        {"iho_boathouse", 700, 300, "hook", false},
        {"iho_boathouse_zz_locker", 900, 900, "iho_lantern_02", false},
        {"iho_boathouse_zz_locker", 1560, 390, "btn_close", true},
        {"mg_untangle", 700, 1150, "untangle_pin_01", true},
        {"mg_untangle", 160, 1240, "portal_shore", false},
        {"shore_zz_boat", 900, 820, "shell", true},
        {"shore_zz_boat", 1650, 340, "btn_close", true},
        {"shore_zz_boat", 1446, 800, "page_front", true},
        {"lighthouse", 1880, 250, "btn_credits", true},
        {"lighthouse", 1880, 370, "btn_guide", true},
        {"credits", 1880, 80, "btn_back", true},
        {"guide", 300, 1290, "btn_prev", true},
        {"guide", 620, 1290, "btn_toc", true},
        {"guide", 940, 1290, "btn_next", true},
        {"guide", 1860, 150, "btn_back", true},
    };
    for (const Click& click : clicks) {
        SCOPED_TRACE(std::string(click.scene) + " at " + std::to_string(int(click.x)) + ", " + std::to_string(int(click.y)));
        HoScene* scene = world.content.findScene(click.scene);
        ASSERT_NE(scene, nullptr);
        ESceneElement* front = DemoGame::frontPictureAt(scene, click.x, click.y);
        ASSERT_NE(front, nullptr);
        EXPECT_STREQ(front->name, click.element);
        if (click.scripted) {
            ESceneElement* pointed = world.pointedAt(scene, click.x, click.y);
            EXPECT_EQ(pointed, front) << (pointed != nullptr ? pointed->name : "nothing") << " is pointed";
        }
    }
}

TEST(DemoGameData, TheNetsAreTangledOnTheFirstVisit)
{
    DemoGame world;
    world.loadAll();
    auto* nets = dynamic_cast<HoSceneUntangle*>(world.content.findScene("mg_untangle"));
    ASSERT_NE(nets, nullptr);
    EXPECT_EQ(nets->pins.count, 6);
    EXPECT_TRUE(nets->keepStrings) << "its setting was read when the script collected the posts again";
    nets->onEnter();
    world.tick();
    ASSERT_EQ(nets->strings.count, 8);
    nets->tick();
    EXPECT_TRUE(nets->active) << "the posts start scrambled";
    EXPECT_TRUE(nets->strings[0]->tangled);
    EXPECT_TRUE(world.messages.empty()) << world.allMessages();
}

TEST(DemoGameData, TheRopeHangsAndTheChestGlowsOnEveryVisit)
{
    DemoGame world;
    world.loadAll();
    HoScene* stairs = world.content.findScene("stairs");
    HoScene* lighthouse = world.content.findScene("lighthouse");
    ASSERT_NE(stairs, nullptr);
    ASSERT_NE(lighthouse, nullptr);
    ESceneElement* rope = stairs->findElement("lamp_rope");
    ESceneElement* chest = lighthouse->findElement("chest");
    // Leaving a location unloads its resources, and its elements' effects
    // with them: the second visit must hang the rope and light the chest
    // again.
    for (const char* visit : {"first visit", "after leaving"}) {
        SCOPED_TRACE(visit);
        stairs->loadResources();
        lighthouse->loadResources();
        stairs->onEnter();
        lighthouse->onEnter();
        world.tick();
        stairs->tick();
        lighthouse->tick();
        ASSERT_EQ(chest->effects.count, 1);
        EXPECT_EQ(chest->effects.items[0]->typeCode, HoEffect::kShine);
        ASSERT_EQ(rope->effects.count, 1);
        EXPECT_EQ(rope->effects.items[0]->typeCode, HoEffect::kRope);
        EXPECT_EQ(rope->currentEffect, rope->effects.items[0]) << "the rope draws the element";
        auto* hanging = static_cast<HoEffectRope*>(rope->effects.items[0]);
        EXPECT_TRUE(hanging->masses.front().fixed && hanging->masses.back().fixed) << "pinned to both hooks";
        EXPECT_FALSE(hanging->masses[1].fixed);

        stairs->unloadResources();
        lighthouse->unloadResources();
        EXPECT_EQ(rope->effects.count, 0);
        EXPECT_EQ(chest->effects.count, 0);
    }

    // Once the player has looked at the chest, it glows no more (the room
    // runs a few ticks first, as a player's first click comes later).
    lighthouse->loadResources();
    lighthouse->onEnter();
    for (int i = 0; i < 10; ++i) {
        world.tick();
        lighthouse->tick();
    }
    ASSERT_EQ(lighthouse->script->getTask("chest_colours")->element, chest);
    world.content.setClickedElement(chest);
    world.tick();
    world.content.setClickedElement(nullptr);
    lighthouse->tick();
    EXPECT_EQ(lighthouse->script->getVariable("#chest_looked_at")->value->numberOr(-1), 1.0f);
    lighthouse->unloadResources();
    lighthouse->loadResources();
    lighthouse->onEnter();
    world.tick();
    lighthouse->tick();
    EXPECT_EQ(chest->effects.count, 0);
}

TEST(DemoGameData, SharedPortalAndZoomBlocksMakeTheirElementsLeadSomewhere)
{
    // A scratch scene declares what the engine generates for a portal and for
    // a zoom-zone opener; their bodies come from the demo's shared blocks.
    ContentWorld world;
    WorkingFolder workingFolder{demoFolder()};
    world.addGlobal();
    HoScene* probe = world.add("probe");
    world.files(probe, "O portal_x\nW 100\nH 100\nO zz_x\nW 100\nH 100\n",
                "action portal_x $portal_x { include task_portal }\n"
                "task zz_x $zz_x { include task_zz }\n");
    world.content.globalScene()->load();
    probe->load();
    EXPECT_TRUE(world.messages.empty()) << world.allMessages();

    for (const char* name : {"portal_x", "zz_x"}) {
        SCOPED_TRACE(name);
        HoScriptTask* task = probe->script->tasks.find(lookupName(name));
        ASSERT_NE(task, nullptr);
        EXPECT_EQ(task->state, HoScriptTask::kStateEnabled);
        ESceneElement* element = probe->findElement(lookupName(name));
        element->visible = true;
        probe->update();
        EXPECT_TRUE(element->gotoable) << "a click on the element leads to its scene";
    }
}

TEST(DemoGameData, TheStarfishLeapsAtTheTopOfItsBobAndItsLandingCallsTheCrab)
{
    DemoGame world;
    world.loadAll();
    HoScene* shore = world.content.findScene("shore");
    ASSERT_NE(shore, nullptr);
    ESceneElement* starfish = shore->findElement(lookupName("starfish"));
    ESceneElement* crab = shore->findElement(lookupName("crab"));
    // One game tick: the scripts, then the scene's animations and elements.
    auto play = [&](int ticks) {
        for (int i = 0; i < ticks; ++i) {
            world.tick();
            shore->tick();
        }
    };
    play(10);
    world.content.setClickedElement(starfish);
    world.tick();
    world.content.setClickedElement(nullptr);
    EXPECT_EQ(starfish->scriptEvents.count, 1) << "the click arms an event at the top of the bob";

    // The event fires as the looping time reaches 1.5 s; the wait then starts
    // the leap in the next script step.
    while (starfish->currentTime < 149.0f)
        play(1);
    EXPECT_FALSE(starfish->animationActive);
    play(3);
    EXPECT_TRUE(starfish->animationActive) << "leaping";
    EXPECT_EQ(starfish->scriptEvents.count, 0) << "the event is taken away once used";
    EXPECT_NEAR(starfish->y.numberOr(0), 1370.0f, 20.0f) << "just off the top of the bob";

    play(125);
    EXPECT_FALSE(starfish->animationActive);
    EXPECT_NEAR(starfish->x.numberOr(0), 1500.0f, 1e-3f);
    EXPECT_NEAR(starfish->y.numberOr(0), 1440.0f, 1e-3f);
    // It lands on the sand, on none of the shore's other things.
    auto box = [](const ESceneElement* e) {
        const float x = e->x.numberOr(0), y = e->y.numberOr(0);
        return std::array<float, 4>{x - e->width / 2, y - e->height / 2, x + e->width / 2, y + e->height / 2};
    };
    const std::array<float, 4> landed = box(starfish);
    for (const char* other : {"seal", "zz_boat", "crab", "portal_ho_chest", "shell_box"}) {
        const std::array<float, 4> o = box(shore->findElement(lookupName(other)));
        EXPECT_FALSE(landed[0] < o[2] && o[0] < landed[2] && landed[1] < o[3] && o[1] < landed[3]) << other;
    }
    EXPECT_TRUE(crab->animationActive) << "the landing signal sent the crab";

    play(305);
    EXPECT_NEAR(crab->x.numberOr(0), 1660.0f, 1e-3f) << "the crab walked its tracks to the starfish";
    EXPECT_NEAR(crab->y.numberOr(0), 1330.0f, 1e-3f);
    EXPECT_EQ(shore->script->getTask("starfish_leaps")->state, HoScriptTask::kStateDisabled) << "it leaps once";
}

// The shore's path to the cove climbs out of the sand (which begins at 940
// below the sea) rather than floating in the sky, and the sea chest has a
// picture of its own.
TEST(DemoGameData, TheCovePathStandsOnTheSandAndTheChestHasItsOwnPicture)
{
    DemoGame world;
    world.loadAll();
    HoScene* shore = world.content.findScene("shore");
    ASSERT_NE(shore, nullptr);
    ESceneElement* path = shore->findElement(lookupName("portal_table_cove"));
    ESceneElement* chest = shore->findElement(lookupName("portal_ho_chest"));
    ASSERT_TRUE(path != nullptr && chest != nullptr);
    EXPECT_GE(path->y.numberOr(0) + path->height / 2, 940.0f);
    ASSERT_TRUE(path->renderable != nullptr && chest->renderable != nullptr);
    EXPECT_STRNE(path->renderable->name, chest->renderable->name);
}

// Pointing into the inventory bar's band slides the bar in over the
// location: the shore's chest, wreck and shell box lie wholly above it.
TEST(DemoGameData, TheShoresThingsToClickLieAboveTheBarsBand)
{
    DemoGame world;
    world.loadAll();
    HoScene* hud = world.loadHud();
    const ESceneElement* bar = hud->findElement(lookupName("_hud_inventory_background"));
    ASSERT_NE(bar, nullptr);
    const float bandTop = bar->y.numberOr(0) - bar->height / 2;
    EXPECT_EQ(bandTop, 1536.0f - 136.0f) << "the band the pointer slides the bar in over";
    HoScene* shore = world.content.findScene("shore");
    ASSERT_NE(shore, nullptr);
    for (const char* name : {"portal_ho_chest", "sea_chest_shut", "portal_ho_wreck", "shell_box"}) {
        const ESceneElement* thing = shore->findElement(lookupName(name));
        ASSERT_NE(thing, nullptr) << name;
        EXPECT_LE(thing->y.numberOr(0) + thing->height / 2, bandTop) << name;
    }
}

// The HUD takes a click on one of its buttons before the scene below it: a
// thing the player must click in a place where the HUD shows (a location, a
// close-up, a search or a minigame) lies clear of them all.
TEST(DemoGameData, NothingToClickLiesUnderAHudButton)
{
    DemoGame world;
    world.loadAll();
    HoScene* hud = world.loadHud();

    struct Button {
        const char* name;
        ESceneElement* element = nullptr;
    };
    Button buttons[] = {{"menu"}, {"hint_button"}, {"glitter_button"}, {"_hud_inventory_left"},
                        {"_hud_inventory_right"}};
    for (Button& button : buttons) {
        button.element = hud->findElement(lookupName(button.name));
        ASSERT_NE(button.element, nullptr) << button.name;
    }
    for (HoScene* scene : world.sceneList) {
        if (!scene->isGameplay)
            continue;
        for (const Button& button : buttons) {
            const float cx = button.element->x.numberOr(0), cy = button.element->y.numberOr(0);
            const float halfW = button.element->width / 2, halfH = button.element->height / 2;
            std::string under;
            for (float y = cy - halfH; y <= cy + halfH && under.empty(); y += 4) {
                for (float x = cx - halfW; x <= cx + halfW && under.empty(); x += 4) {
                    if (!button.element->hitTest(x, y))
                        continue;
                    world.pointedAt(scene, x, y);
                    const HoPointerSlots& pointer = world.content.pointer();
                    for (ESceneElement* pointed : {pointer.pointedElement, pointer.lookPointed, pointer.pickPointed,
                                                   pointer.useTargetPointed, pointer.gotoPointed,
                                                   pointer.slidePointed, pointer.movePointed}) {
                        if (pointed != nullptr) {
                            under = std::string(pointed->name) + " at " + std::to_string(int(x)) + ", " +
                                    std::to_string(int(y));
                            break;
                        }
                    }
                }
            }
            EXPECT_EQ(under, "") << scene->name << ": under the HUD's " << button.name;
        }
    }
}

// The HUD's hint ring marks a spot of one scene: it goes when a close-up or
// board the player opens over the location (the box from the bar, the tile
// boards) opens, and when it closes again. A closing board runs no script of
// its own, so its ways out (Back, Escape) hide the ring as they close it.
TEST(DemoGameData, TheHintRingGoesWhenABoxOrBoardOpensOrCloses)
{
    DemoGame world;
    // The scripts find the HUD's ring as they are compiled.
    HoScene* hud = world.loadHud();
    world.loadAll();
    ESceneElement* ring = hud->findElement(lookupName("hint_marker"));
    ASSERT_NE(ring, nullptr);
    for (const char* name : {"box", "mahjong_chest", "mahjong_shells"}) {
        SCOPED_TRACE(name);
        HoScene* scene = world.content.findScene(name);
        ASSERT_NE(scene, nullptr);
        scene->loadResources();
        ring->visible = true;
        scene->onOpen();
        world.tick();
        EXPECT_FALSE(ring->visible) << "opened";
        ring->visible = true;
        if (HoScriptFunction* leave = scene->script->functions.find(lookupName("leave_board")))
            leave->call(true, nullptr);
        else
            scene->onClose();
        world.tick();
        EXPECT_FALSE(ring->visible) << "closed";
        scene->unloadResources();
    }
}
