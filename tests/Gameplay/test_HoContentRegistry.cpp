// The scene registry: parents found by folder, global names, kind flags
// from folders and names, lazy scenes, system and resident scenes, look-ups,
// and the subset of a generated content.
#include "ContentFixture.h"

#include "Core/HoNameTable.h"

#include <gtest/gtest.h>

using contenttest::ContentFixture;

namespace {

class SceneRegistry : public ContentFixture {};

// One scene per line, as a path whose last folder and file name agree. The six entries after
// harbour lie in its folder and become its children; harbourside merely begins with the same
// letters and must stay a scene of its own. The last two lines test the parsing: one without a
// slash gives no scene, and cave_entry= in front of a path still leaves the name cave.
const char* const kSceneList =
    "../../data/scenes/harbour/harbour\n"
    "../../data/scenes/harbour/zz_desk/zz_desk\n"
    "../../data/scenes/harbour/ho_crates/ho_crates\n"
    "../../data/scenes/harbour/hog/hog\n"
    "../../data/scenes/harbour/mg_lock/mg_lock\n"
    "../../data/scenes/harbour/dia_keeper/dia_keeper\n"
    "../../data/scenes/harbour/mho_nets/mho_nets\n"
    "../../data/scenes/harbourside/harbourside\n"
    "../../data/cutscenes/intro/intro\n"
    "../../data/inventory/lamp_plus/lamp_plus\n"
    "data/main/common/hud/hud\n"
    "no_slash_is_skipped\n"
    "cave_entry=../../data/scenes/cave/cave\n";

// Gives null when the scene has no such variable. The name is looked up, not interned, so asking
// for a missing property adds nothing to the name table.
EValue* property(HoScene* scene, const char* name)
{
    return scene->variables.findValue(lookupName(name), false);
}

} // namespace

TEST_F(SceneRegistry, ParentsNamesAndKindsFollowFoldersAndNames)
{
    HoContent* content = start(kSceneList);
    // The registry starts with game, which the list does not name, and then keeps the order of the
    // list. A child gets its parent's name as a prefix: zz_desk in the harbour folder becomes
    // harbour_zz_desk.
    EXPECT_EQ(registry(*content),
              (std::vector<std::string>{"game", "harbour", "harbour_zz_desk", "harbour_ho_crates", "harbour_hog",
                                        "harbour_mg_lock", "harbour_dia_keeper", "harbour_mho_nets", "harbourside",
                                        "intro", "lamp_plus", "hud", "cave"}));

    struct Kind {
        const char* scene;
        const char* parent;  // null: none
        bool gameplay, zoom, mini, ho, dia, cutscene, plus, system, location;
    };
    // Three rows show the edges of the rules: hog starts with ho but lacks the underscore, so it
    // is no hidden object scene; mho_nets is a zoom zone and a hidden object scene at once;
    // lamp_plus has no parent and still is no location.
    const Kind kinds[] = {
        // scene                parent     gameplay zoom   mini   ho     dia    cut    plus   system location
        {"game",                nullptr,   false,   false, false, false, false, false, false, true,  true},
        {"harbour",             nullptr,   true,    false, false, false, false, false, false, false, true},
        {"harbour_zz_desk",     "harbour", true,    true,  false, false, false, false, false, false, false},
        {"harbour_ho_crates",   "harbour", true,    false, false, true,  false, false, false, false, false},
        {"harbour_hog",         "harbour", true,    false, false, false, false, false, false, false, false},
        {"harbour_mg_lock",     "harbour", true,    false, true,  false, false, false, false, false, false},
        {"harbour_dia_keeper",  "harbour", true,    false, false, false, true,  false, false, false, false},
        {"harbour_mho_nets",    "harbour", true,    true,  false, true,  false, false, false, false, false},
        {"harbourside",         nullptr,   true,    false, false, false, false, false, false, false, true},
        {"intro",               nullptr,   true,    false, false, false, false, true,  false, false, true},
        {"lamp_plus",           nullptr,   false,   true,  false, false, false, false, true,  false, false},
        {"hud",                 nullptr,   false,   false, false, false, false, false, false, true,  true},
        {"cave",                nullptr,   true,    false, false, false, false, false, false, false, true},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.scene);
        HoScene* scene = content->findScene(k.scene);
        // A missing scene has to end the test here, because the lines below dereference the
        // pointer.
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->parentScene, k.parent ? content->findScene(k.parent) : nullptr);
        EXPECT_EQ(scene->isGameplay, k.gameplay);
        EXPECT_EQ(scene->isZoomZone, k.zoom);
        EXPECT_EQ(scene->isMiniGame, k.mini);
        EXPECT_EQ(scene->isHiddenObject, k.ho);
        EXPECT_EQ(scene->isDialogue, k.dia);
        EXPECT_EQ(scene->isCutscene, k.cutscene);
        EXPECT_EQ(scene->isPlus, k.plus);
        EXPECT_EQ(scene->isSystem, k.system);
        EXPECT_EQ(scene->isRoot, k.location);
        // The scripts see the same flags as numbers.
        const std::pair<const char*, bool> published[] = {
            {"is_gameplay", k.gameplay}, {"is_zoom_zone", k.zoom}, {"is_mini_game", k.mini}, {"is_ho", k.ho},
            {"is_dia", k.dia}, {"is_cutscene", k.cutscene}, {"is_plus", k.plus}, {"is_system", k.system},
            {"is_iho", false}, {"is_kho", false}};
        // is_iho and is_kho have no column in the table: they must exist on each of these scenes
        // and read 0.
        for (const auto& [name, on] : published) {
            EValue* value = property(scene, name);
            ASSERT_NE(value, nullptr) << name;
            // The fallback of -1 equals neither 1 nor 0, so a property that holds no number fails
            // the check.
            EXPECT_EQ(value->numberOr(-1.0f), on ? 1.0f : 0.0f) << name;
        }
    }

    // The parent holds its named children (of the kind prefixes only).
    HoScene* harbour = content->findScene("harbour");
    // The property bears the local name while findScene needs the global one, so zz_desk on
    // harbour must hold the scene harbour_zz_desk.
    for (const char* child : {"zz_desk", "ho_crates", "mg_lock", "dia_keeper", "mho_nets"}) {
        EValue* value = property(harbour, child);
        ASSERT_NE(value, nullptr) << child;
        EXPECT_EQ(value->getScene(), content->findScene((std::string("harbour_") + child).c_str())) << child;
    }
    // The hog scene has harbour as its parentScene, yet gets no property there, since its name has
    // none of the kind prefixes.
    EXPECT_EQ(property(harbour, "hog"), nullptr);
    EXPECT_EQ(content->findScene("harbour_zz_desk")->localName, lookupName("zz_desk"));
    EXPECT_EQ(content->gameScene(), content->findScene("game"));
    EXPECT_EQ(content->hudScene(), content->findScene("hud"));
    // No scene called images is in the list, so this accessor gives null.
    EXPECT_EQ(content->imagesScene(), nullptr);
}

TEST_F(SceneRegistry, FindSceneIsExactAndNeverInterns)
{
    HoContent* content = start(kSceneList);
    EXPECT_NE(content->findScene("harbour_zz_desk"), nullptr);
    EXPECT_EQ(content->findScene("Harbour"), nullptr);
    EXPECT_EQ(content->findScene("HARBOUR_ZZ_DESK"), nullptr);
    EXPECT_EQ(content->findScene(nullptr), nullptr);
    const char* unknown = "scene_name_never_seen_anywhere";
    // The name must be unknown beforehand, or the last look-up could not show whether findScene
    // had added it to the table.
    ASSERT_EQ(lookupName(unknown), nullptr);
    EXPECT_EQ(content->findScene(unknown), nullptr);
    EXPECT_EQ(lookupName(unknown), nullptr);
}

TEST_F(SceneRegistry, LazyScenesFromTheSettingAndTheList)
{
    // The value decides, not the mere presence of a line: 1 makes a scene lazy, 0 leaves it eager,
    // and a scene without a line, such as cave, is eager too.
    write("data/lazyLoadedScenes.cfg", "harbour_zz_desk=1\nharbour=0\n");
    HoContent* content = start(kSceneList);
    EXPECT_TRUE(content->findScene("harbour_zz_desk")->lazy);
    EXPECT_FALSE(content->findScene("harbour")->lazy);
    EXPECT_FALSE(content->findScene("cave")->lazy);
    // The first content is finished with here. The next start builds a new one from the changed
    // files, and scenes found before this point must not be used again.
    engine.reset();
    game.reset();

    // With lazy_load every scene is lazy but the system and plus scenes and
    // a scene named inventory_plus.
    write("data/lazyLoadedScenes.cfg", "");
    // The list file is now empty, so laziness can come from the lazy_load setting alone.
    content = start(std::string(kSceneList) + "../../data/inventory/inventory_plus/inventory_plus\n"
                                              "../../data/scenes/well/well\n",
                    "lazy_load=1\n");
    EXPECT_TRUE(content->findScene("harbour")->lazy);
    EXPECT_TRUE(content->findScene("well")->lazy);
    EXPECT_FALSE(content->findScene("game")->lazy);
    EXPECT_FALSE(content->findScene("hud")->lazy);
    EXPECT_FALSE(content->findScene("lamp_plus")->lazy);
    EXPECT_FALSE(content->findScene("inventory_plus")->lazy);
}

TEST_F(SceneRegistry, CustomSystemScenesComeFromTheirListTheRestAreResident)
{
    // The entry is the scene's folder, without the file name that ends the line in the scene list.
    write("data/systemScenes.cfg", "data/main/common/hud\n");
    HoContent* content =
        start("data/main/common/hud/hud\ndata/main/common/menu/menu\n../../data/scenes/harbour/harbour\n",
              "scenes.custom_system_scenes=1\n");
    HoScene* hud = content->findScene("hud");
    HoScene* menu = content->findScene("menu");
    HoScene* harbour = content->findScene("harbour");
    EXPECT_TRUE(hud->isSystem);
    // The two flags are opposites for these three scenes: hud is listed and becomes a system
    // scene, while menu, from the same common folder, and harbour are marked resident instead.
    EXPECT_FALSE(hud->customSystemMode);
    EXPECT_FALSE(menu->isSystem);
    EXPECT_TRUE(menu->customSystemMode);
    EXPECT_TRUE(harbour->customSystemMode);
    // The game scene stays a system scene without being in the list.
    EXPECT_TRUE(content->gameScene()->isSystem);
    engine.reset();
    game.reset();

    // Without the list every common scene is a system scene.
    write("data/systemScenes.cfg", "");
    // The setting below is the same as before, so the missing file is what turns menu from a
    // resident into a system scene.
    std::filesystem::remove(folder / "data/systemScenes.cfg");
    content = start("data/main/common/menu/menu\n", "scenes.custom_system_scenes=1\n");
    EXPECT_TRUE(content->findScene("menu")->isSystem);
}

TEST_F(SceneRegistry, GeneratedContentMakesTheTreesOfItsScenesAndTheCommonOnes)
{
    HoContent* mainContent = start("../../data/scenes/harbour/harbour\n"
                                   "../../data/scenes/harbour/zz_desk/zz_desk\n"
                                   "../../data/scenes/cave/cave\n"
                                   "data/common/hud/hud\n",
                                   "", "common=common\n");
    ASSERT_NE(mainContent, nullptr);
    EArray<const char*, 0> sceneNames;
    // The tree is asked for by the local name of a child, not by harbour_zz_desk or by its root.
    sceneNames.add(internName("zz_desk"));
    engine->defineGeneratedContent("gen", "main", "main", std::move(sceneNames));

    // This content belongs to the test, not to the fixture, and is destroyed at the end of the
    // body while the fixture's engine still exists.
    std::unique_ptr<HoContent> generated = HoContent::create(engine.get(), internName("main"), internName("gen"));
    generated->startup();
    // Naming zz_desk brings in its parent harbour as well, and the common hud comes before both.
    // The cave scene belongs to neither group and stays out.
    EXPECT_EQ(registry(*generated), (std::vector<std::string>{"game", "hud", "harbour", "harbour_zz_desk"}));
    // The parent must be the harbour of this content, not the one the main content registered.
    EXPECT_EQ(generated->findScene("harbour_zz_desk")->parentScene, generated->findScene("harbour"));
    EXPECT_EQ(generated->findScene("cave"), nullptr);
}
