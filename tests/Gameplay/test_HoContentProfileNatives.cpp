// The natives of the profile screens: which slot they act on, the rebinding
// of profile references, the duplicate-name check, the save during a
// fade-out, and the save file `delete_savegame` removes.
#include "ContentGlobalsWorld.h"
#include "Support/ListedValue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Writes down the profile operations the natives ask for.
class ProfileContent : public HoContent {
public:
    using HoContent::HoContent;
    // The three overrides note the request and return true without calling the base class, so no
    // profile or file changes and the tests see just what a native asked for. `reset_profile`
    // arrives here, `delete_profile` and `save_profile` in the two below.
    bool deleteProfileSaves(int slot) override
    {
        calls.push_back("reset " + std::to_string(slot));
        return true;
    }
    bool deleteProfile(int slot) override
    {
        calls.push_back("delete " + std::to_string(slot));
        return true;
    }
    bool saveProfile(bool force) override
    {
        calls.push_back(force ? "save forced" : "save");
        return true;
    }
    // Entries stand in call order, and the test compares the whole list, so a missing, extra or
    // misplaced call fails it.
    std::vector<std::string> calls;
};

// A started world with a recording content, a game script and one room. The content is put in
// place before the scenes are added, so they belong to the recording one, and the slots get their
// names after `start()`.
struct ProfileWorld : ContentGlobalsWorld {
    explicit ProfileWorld(const std::string& gameScript, const std::string& roomScript = "")
    {
        content = std::make_unique<ProfileContent>(engine.get(), internName("main"), internName("main"));
        addGame(gameScript);
        add("room", "", roomScript);
        start();
        // Slots count from 1, so `names` has 11 elements and slot 10 is `names[10]`; element 0
        // stays unused.
        for (int slot = 1; slot <= 10; ++slot)
            content->profileSlot(slot).name = &names[slot];
    }
    // The cast holds because the constructor put a `ProfileContent` into `content`; a test must
    // not replace it with another kind.
    ProfileContent& profiles() { return static_cast<ProfileContent&>(*content); }
    void call(const char* function) { globalScript()->getFunction(function)->call(true, nullptr); }
    void setIndex(float index) { variable("##profile_index")->value->setNumber(index); }
    // -1 stands for a value that is not a number, and no valid index can be mistaken for it.
    float index() { return variable("##profile_index")->value->numberOr(-1); }

    ListedValue names[11];
};

} // namespace

TEST(HoContentProfileNatives, SelectProfileRebindsTheReferencesOfEveryScene)
{
    ProfileWorld world("fun pick_two { call select_profile 2 }\n"
                       "fun pick_eleven { call select_profile 11 }\n",
                       "fun add_coin { add #&coins 1 }\n");
    world.setIndex(1);
    // The index was written straight into the global, not through `select_profile`, so the binding
    // has to be asked for here before `add_coin` runs.
    world.content->bindProfileVariables();
    // The same function object is called after each selection, so its already compiled `#&coins`
    // reference has to be led to the new slot.
    HoScriptFunction* addCoin = world.content->findScene("room")->script->getFunction("add_coin");
    // A variable that does not exist or holds no number counts as 0, so slots can be compared
    // before anything was added to them.
    auto coins = [&](int slot) {
        HoScriptVariable* variable = world.content->profileSlot(slot).variables.find(internName("#&coins"));
        return variable != nullptr && variable->value != nullptr ? variable->value->numberOr(0) : 0.0f;
    };
    addCoin->call(true, nullptr);
    EXPECT_EQ(coins(1), 1);

    world.call("pick_eleven");
    EXPECT_EQ(world.index(), 1) << "an index outside 1 to 10 changes nothing";
    addCoin->call(true, nullptr);
    EXPECT_EQ(coins(1), 2);

    world.call("pick_two");
    EXPECT_EQ(world.index(), 2);
    addCoin->call(true, nullptr);
    EXPECT_EQ(coins(2), 1);
    EXPECT_EQ(coins(1), 2) << "the first profile keeps its own";
}

TEST(HoContentProfileNatives, ProfileIndexFromTheArgumentOrTheGlobal)
{
    ProfileWorld world("fun reset_current { call reset_profile }\n"
                       "fun reset_three { call reset_profile 3 }\n"
                       "fun reset_eleven { call reset_profile 11 }\n"
                       "fun delete_rounded { call delete_profile 4.5 }\n"
                       "fun save { call save_profile }\n");
    // Without an argument the current index counts, giving "reset 7"; an argument wins over it,
    // giving "reset 3".
    world.setIndex(7);
    world.call("reset_current");
    world.call("reset_three");
    world.call("reset_eleven");
    // 4.5 becomes slot 5, so the argument is rounded; cutting off the fraction would give 4.
    world.call("delete_rounded");
    world.call("save");
    // `save` runs three times but is noted twice: before any transition and during the fade-in.
    world.content->setTransitionState(HoContent::kTransitionFadeOut);
    world.call("save");
    world.content->setTransitionState(HoContent::kTransitionFadeIn);
    world.call("save");
    const std::vector<std::string> expected = {"reset 7", "reset 3", "delete 5", "save forced", "save forced"};
    EXPECT_EQ(world.profiles().calls, expected) << "nothing for slot 11 and nothing saved during the fade-out";
}

TEST(HoContentProfileNatives, CheckProfileNameIgnoresCase)
{
    ProfileWorld world("fun check_caps {\n  set $n ANNA\n  call check_profile_name $n\n}\n"
                       "fun check_other {\n  set $n Boris\n  call check_profile_name $n\n}\n"
                       "fun check_none { call check_profile_name }\n");
    // Slot 4 holds "anna", so ANNA sets the flag to 1, while Boris matches no slot and sets it to
    // 0.
    world.names[4].setText(internName("anna"));
    world.names[5].setNumber(3);  // a slot without a text name
    world.call("check_caps");
    EXPECT_EQ(world.variable("##duplicated_profile")->value->numberOr(-1), 1);
    world.call("check_other");
    EXPECT_EQ(world.variable("##duplicated_profile")->value->numberOr(-1), 0);
    // This puts the flag back to 1, so the 0 after `check_none` shows that a call without a name
    // clears it and does not just leave an old 0.
    world.call("check_caps");
    world.call("check_none");
    EXPECT_EQ(world.variable("##duplicated_profile")->value->numberOr(-1), 0);
}

// The player types the profile name: whatever it holds, only the save file
// of that name inside the state folder may go.
TEST(HoContentProfileNatives, DeleteSavegameStaysInsideTheStateFolder)
{
    ProfileWorld world("fun remove_plain { call delete_savegame }\n"
                       "fun remove_main {\n  set $c main\n  call delete_savegame $c\n}\n");
    const std::string state = world.folder / "state";
    // This folder has to exist for `profile_x/../../victim.sav` to lead anywhere: from
    // `state/profile_x` two steps up is the world's folder, where both victim files stand. Without
    // it the separator cases would pass for the wrong reason.
    std::filesystem::create_directories(state + "/profile_x");
    std::filesystem::create_directories(state + "/CE");
    const std::string outside = world.folder / "victim.sav";
    fixtures::writeFile(outside, "keep");
    fixtures::writeFile(world.folder / "victim_main.sav", "keep");

    struct Case {
        const char* what;
        std::string name;
        bool collectorsEdition;
        const char* function;
        std::string removed;  // under the state folder
    };
    // In the expected names a separator or control character becomes a colon and two hex digits,
    // "/" being `:2F` and a newline `:0A`. Dots stay, so ".." gives `profile_` + `..` + `.sav`.
    const Case cases[] = {
        {"ordinary", "Anna", false, "remove_plain", "profile_Anna.sav"},
        {"ordinary with content", "Anna", false, "remove_main", "profile_Anna_main.sav"},
        {"collector's edition", "Anna", true, "remove_plain", "CE/profile_Anna.sav"},
        {"collector's edition with content", "Anna", true, "remove_main", "CE/profile_Anna_main.sav"},
        {"leading dot", ".hidden", false, "remove_plain", "profile_.hidden.sav"},
        {"dots", "..", false, "remove_plain", "profile_...sav"},
        {"separators", "x/../../victim", false, "remove_plain", "profile_x:2F..:2F..:2Fvictim.sav"},
        {"separators with content", "x/../../victim", false, "remove_main", "profile_x:2F..:2F..:2Fvictim_main.sav"},
        {"control characters", "a\nb\tc", false, "remove_plain", "profile_a:0Ab:09c.sav"},
    };
    world.setIndex(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string target = state + "/" + c.removed;
        // The target is written anew for each case because the call before may have removed the
        // same name; the other profile's save must outlive them all.
        fixtures::writeFile(target, "save");
        fixtures::writeFile(state + "/profile_Other.sav", "save");
        world.names[2].setText(internName(c.name.c_str()));
        world.game->info().collectorsEdition = c.collectorsEdition;
        world.call(c.function);
        EXPECT_FALSE(std::filesystem::exists(target));
        EXPECT_TRUE(std::filesystem::exists(state + "/profile_Other.sav"));
        EXPECT_TRUE(std::filesystem::exists(outside));
        EXPECT_TRUE(std::filesystem::exists(world.folder / "victim_main.sav"));
    }

    // No profile or no name: nothing to remove.
    fixtures::writeFile(state + "/profile_Anna.sav", "save");
    // With these settings `profile_Anna.sav` is the very file a valid call would remove. First the
    // index is out of range, then it is valid but the name is gone.
    world.game->info().collectorsEdition = false;
    world.names[2].setText(internName("Anna"));
    world.setIndex(11);
    world.call("remove_plain");
    world.setIndex(2);
    world.names[2].setNone();
    world.call("remove_plain");
    EXPECT_TRUE(std::filesystem::exists(state + "/profile_Anna.sav"));
}

TEST(HoContentProfileNatives, DeleteSavegameRefusesAPathOverTheLimit)
{
    ProfileWorld world("fun remove { call delete_savegame }\n");
    // A state folder deep enough that its save path passes 1023 characters.
    std::string state = world.folder / "state";
    // Five levels of 201 characters make 1005, and `/profile_Anna.sav` adds 17; with `/state` in
    // front that is at least 1028. One folder name of that length would pass the usual limit of
    // 255 for a single name.
    for (int level = 0; level < 5; ++level)
        state += "/" + std::string(200, char('a' + level));
    std::filesystem::create_directories(state);
    world.game->setStatePath(state);
    const std::string save = state + "/profile_Anna.sav";
    ASSERT_GT(save.size(), 1023u);
    fixtures::writeFile(save, "save");
    world.names[1].setText(internName("Anna"));
    world.setIndex(1);
    world.call("remove");
    EXPECT_TRUE(std::filesystem::exists(save)) << "never cut and then removed";
}
