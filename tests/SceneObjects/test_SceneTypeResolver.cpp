// Tests of the scene-type resolver: the class of a scene from the templates
// list "data/templates.cfg" and the built-in name rules, and the scene
// classes themselves behaving as scenes.
#include "ContentWorld.h"

#include "Core/HoConfiguration.h"
#include "Core/HoLiveObjects.h"
#include "Core/HoResourceManager.h"
#include "Gameplay/HoSceneHo.h"
#include "Gameplay/HoSceneIho.h"
#include "Gameplay/HoSceneUntangle.h"
#include "MiniGames/ESceneCredits.h"
#include "MiniGames/HoSceneBubbleShooter.h"
#include "MiniGames/HoSceneMahjong.h"
#include "MiniGames/HoSceneStrategyGuide.h"
#include "MiniGames/HoSceneZuma.h"
#include "MiniGames/HoScenesMatch3.h"
#include "MiniGames/Match3/EMatch3.h"
#include "SceneObjects/SceneTypeResolver.h"
#include "Support/WorkingFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>

namespace {

// Checks which concrete class the resolver makes for a scene name, and that each such class works
// as a scene. A test writes its templates list, if it needs one, into a world's folder, makes that
// folder current, then builds a resolver over a local cache, in that order. This helper reduces a
// made scene to its dynamic type so that a table of names and classes can be compared. The later
// tests keep the scene itself, to probe its memory or to take it through loading, entering and
// unloading.
std::type_index classOf(SceneTypeResolver& resolver, const char* name)
{
    // The caller owns what createScene returns, so the probe scene is deleted on return. Null
    // content is enough because only the type is examined.
    std::unique_ptr<HoScene> scene(resolver.createScene(name, nullptr));
    // typeid gives the dynamic type only through a reference to the object; applied to the pointer
    // it would give HoScene* for each name.
    const HoScene& made = *scene;
    return std::type_index(typeid(made));
}

} // namespace

TEST(SceneTypeResolver, TemplatesListThenNameRulesThenPlainScenes)
{
    SceneWorld world;
    // Several entries are deliberately awkward: a class that does not exist, a name that a
    // built-in rule also matches, a repeated name, and two names differing only in case.
    world.write("data/templates.cfg",
                "; special scenes\n"
                "credits=ESceneCredits\n"
                "guide=HoSceneStrategyGuide\n"
                "board=NSMatch3::EMatch3\n"
                "tiles=HoSceneMahjong\n"
                "zuma=Foo\n"
                "ho_attic=ESceneCredits\n"
                "twice=HoSceneMahjong\n"
                "twice=ESceneCredits\n"
                "Credits=HoSceneMahjong\n");
    // Declared after the world and before the cache and resolver, so it is destroyed after those
    // two but while the world still exists.
    WorkingFolder here(world.folder);
    HoResourceManager cache;
    SceneTypeResolver resolver(&cache);

    // std::type_index is used because std::type_info cannot be copied into a table. The rows also
    // mark the edges of the rules: "ho" and "ho_kitchen" match, but "hol" does not, and
    // "holiday_ho_" shows that "ho_" further inside a name does not count.
    struct Case {
        const char* name;
        std::type_index made;
    } cases[] = {
        {"credits", typeid(ESceneCredits)},
        {"guide", typeid(HoSceneStrategyGuide)},
        {"board", typeid(NSMatch3::EMatch3)},
        {"tiles", typeid(HoSceneMahjong)},
        {"twice", typeid(HoSceneMahjong)},      // the first entry decides
        {"ho_attic", typeid(ESceneCredits)},    // the list comes before the rules
        {"zuma", typeid(HoSceneZuma)},          // an unknown class leaves it to the rules
        {"Zuma", typeid(HoScene)},              // names are exact
        {"alt_ho_match3", typeid(HoScenesMatch3)},
        {"match3_beach", typeid(HoScenesMatch3)},
        {"match3", typeid(HoScene)},
        {"bubbleshooter", typeid(HoSceneBubbleShooter)},
        {"mg_untangle", typeid(HoSceneUntangle)},
        {"zz_untangle", typeid(HoSceneUntangle)},
        {"ho", typeid(HoSceneHo)},
        {"ho_kitchen", typeid(HoSceneHo)},
        {"mho", typeid(HoSceneHo)},
        {"mho_drawer", typeid(HoSceneHo)},
        {"iho", typeid(HoSceneIho)},
        {"iho_cellar", typeid(HoSceneIho)},
        {"kho_kitchen", typeid(HoScene)},
        {"hol", typeid(HoScene)},
        {"holiday_ho_", typeid(HoScene)},
        {"", typeid(HoScene)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(classOf(resolver, c.name), c.made) << c.name;
    // The lookup itself must not leave a hold either, or the count could not be 0.
    EXPECT_EQ(cache.getConfiguration(SceneTypeResolver::kTemplatesPath, false)->refCount(), 0)
        << "the list is given back once read";
}

TEST(SceneTypeResolver, WithoutATemplatesListOnlyTheRulesApply)
{
    SceneWorld world;
    WorkingFolder here(world.folder);
    HoResourceManager cache;
    SceneTypeResolver resolver(&cache);
    EXPECT_EQ(classOf(resolver, "credits"), std::type_index(typeid(HoScene)));
    EXPECT_EQ(classOf(resolver, "ho_kitchen"), std::type_index(typeid(HoSceneHo)));

    // The shared resolver outlives a single test, so one left from earlier would otherwise be
    // returned here, still tied to another cache.
    SceneTypeResolver::resetShared();
    SceneTypeResolver& shared = SceneTypeResolver::shared(&cache);
    EXPECT_EQ(&SceneTypeResolver::shared(nullptr), &shared) << "one resolver for the process";
    // Dropped before the local cache it was given goes out of scope.
    SceneTypeResolver::resetShared();
}

// The lifetime check knows every scene class whole, its own members too: a
// value slot among them (a table scene's "disable_logic") is alive while the
// scene is, not an unknown address taken for a freed one.
TEST(SceneTypeResolver, TheLifetimeCheckKnowsEverySceneClassWhole)
{
    SceneWorld world;
    world.write("data/templates.cfg", "credits=ESceneCredits\nguide=HoSceneStrategyGuide\nboard=NSMatch3::EMatch3\n"
                                      "tiles=HoSceneMahjong\n");
    WorkingFolder here(world.folder);
    HoResourceManager cache;
    SceneTypeResolver resolver(&cache);
    const std::pair<const char*, size_t> classes[] = {
        {"credits", sizeof(ESceneCredits)},       {"guide", sizeof(HoSceneStrategyGuide)},
        {"board", sizeof(NSMatch3::EMatch3)},     {"tiles", sizeof(HoSceneMahjong)},
        {"match3_beach", sizeof(HoScenesMatch3)}, {"zuma", sizeof(HoSceneZuma)},
        {"bubbleshooter", sizeof(HoSceneBubbleShooter)}, {"mg_untangle", sizeof(HoSceneUntangle)},
        {"ho_kitchen", sizeof(HoSceneHo)},        {"iho_cellar", sizeof(HoSceneIho)},
    };
    for (const auto& [name, size] : classes) {
        std::unique_ptr<HoScene> scene(resolver.createScene(name, nullptr));
        // The cast to void pointer yields the start of the most derived object, wherever its
        // HoScene part lies. With a size of 400 the probe is byte 399, the last one, so a lifetime
        // record covering only the base class would miss it. The size in the table must therefore
        // belong to the class really made.
        const char* last = static_cast<const char*>(dynamic_cast<const void*>(scene.get())) + size - 1;
        EXPECT_EQ(liveobjects::stateOf(last), HoLiveState::alive) << name;
    }
}

TEST(SceneTypeResolver, EverySceneClassLivesAsAScene)
{
    // Each class made by the resolver loads its file, enters, ticks, leaves
    // and unloads like any scene.
    ContentWorld world;
    world.addGlobal();
    world.content.globalScene()->load();
    world.write("data/templates.cfg", "credits=ESceneCredits\nguide=HoSceneStrategyGuide\nboard=NSMatch3::EMatch3\n"
                                      "tiles=HoSceneMahjong\n");
    WorkingFolder here(world.folder);
    HoResourceManager cache;
    SceneTypeResolver resolver(&cache);
    for (const char* name : {"credits", "guide", "board", "tiles", "match3_beach", "zuma", "bubbleshooter",
                             "mg_untangle", "ho_kitchen", "iho_cellar", "plain"}) {
        HoScene* scene = resolver.createScene(name, &world.content);
        scene->setNames(name, nullptr);
        // Interned because the scene keeps a bare pointer, which must outlast the string built in
        // this statement.
        scene->folder = internName(world.path(std::string("scenes/") + name).c_str());
        scene->lazy = true;
        world.content.registerScene(scene);
        world.files(scene, "O door\nX 1\nK 0 40\n", "on enter { print entered }\n");

        scene->load();
        ASSERT_NE(scene->findElement("door"), nullptr) << name;
        EXPECT_EQ(scene->findElement("door")->x.number, 40.0f) << name;
        scene->onEnter();
        world.tick();
        scene->tick();
        EXPECT_TRUE(world.hasMessage({"entered"})) << name;
        // Without this, the next class would pass on the message printed by the previous one.
        world.messages.clear();
        scene->onLeave();
        scene->unload();
        EXPECT_EQ(scene->elements().count, 0) << name;
    }
}
