// Script objects in data stores over a real scene tree: references into a
// close-up name it by its global name, so they come back to the close-up
// and not to a location of the same local name; stores of older versions,
// which named the local name, still read where that name is unambiguous.
#include "SceneObjects/ContentWorld.h"

#include "Saves/HoScriptObjectStore.h"
#include "Saves/XMLDataStore.h"
#include "Script/HoScriptObject.h"
#include "Support/ArchiveFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The shore with its close-ups "boat" and "cabin", and a location that is
// also called "boat"; each boat has an oar and a function "row".
struct ShoreWorld : ContentWorld {
    ShoreWorld()
    {
        addGlobal("init { set #SAVE_VERSION 3 }");
        shore = add("shore");
        boat = add("boat", shore);
        cabin = add("cabin", shore);
        otherBoat = add("boat");
        files(shore, "", "");
        files(boat, "O oar\n", "fun row { }\n");
        files(cabin, "O lamp\n", "");
        files(otherBoat, "O oar\n", "fun row { }\n");
        for (HoScene* scene : {content.globalScene(), shore, boat, cabin, otherBoat})
            scene->load();
    }
    HoScriptObject* object(const char* name) { return shore->script->getObject(name); }

    HoScene* shore;
    HoScene* boat;  // "shore_boat"
    HoScene* cabin;
    HoScene* otherBoat;
    fixtures::DataFolder folder;
};

} // namespace

TEST(HoScriptObjectStoreScenes, ReferencesIntoACloseUpComeBackFromTheStore)
{
    ShoreWorld world;
    ASSERT_STREQ(world.boat->name, "shore_boat");
    ESceneElement* oar = world.boat->findElement("oar");
    HoScriptFunction* row = world.boat->script->getFunction("row");
    HoScriptObject* bag = world.object("bag");
    bag->findProperty("oar", true)->setElement(oar);
    bag->findProperty("row", true)->setFunction(row);
    EXPECT_EQ(formatStoredValue(*bag->findProperty("oar", false)), "4|$shore_boat:oar");
    EXPECT_EQ(formatStoredValue(*bag->findProperty("row", false)), "9|&shore_boat:row");

    XMLDataStore store("bag", world.folder.path().c_str());
    store.reset();
    writeScriptObject(bag, store);
    ASSERT_TRUE(store.save(3));
    HoScriptObject* back = world.object("back");
    ASSERT_TRUE(loadScriptObject(back, "bag", world.folder.path().c_str()));
    EXPECT_EQ(back->findProperty("oar", false)->getElement(), oar);
    EXPECT_EQ(back->findProperty("row", false)->getFunction(), row);
}

TEST(HoScriptObjectStoreScenes, OlderStoresNamingALocalNameReadWhereItIsUnambiguous)
{
    ShoreWorld world;
    HoScriptObject* owner = world.object("bag");
    struct Case {
        const char* stored;
        ESceneElement* element;
    } cases[] = {
        {"4|$cabin:lamp", world.cabin->findElement("lamp")},          // only the close-up is called "cabin"
        {"4|$shore_cabin:lamp", world.cabin->findElement("lamp")},    // as stores write it now
        {"4|$boat:oar", world.otherBoat->findElement("oar")},         // a global name comes first
        {"4|$shore_boat:oar", world.boat->findElement("oar")},
    };
    for (const Case& c : cases) {
        EValue back;
        parseStoredValue(owner, back, c.stored);
        EXPECT_EQ(back.getElement(), c.element) << c.stored;
    }
    EValue scene;
    parseStoredValue(owner, scene, "6|c'cabin");
    EXPECT_EQ(scene.getScene(), world.cabin);

    // Two close-ups of the same local name: an old store cannot tell them apart.
    HoScene* river = world.add("river");
    HoScene* riverCabin = world.add("cabin", river);
    world.files(river, "", "");
    world.files(riverCabin, "O lamp\n", "");
    riverCabin->load();
    EValue ambiguous;
    parseStoredValue(owner, ambiguous, "4|$cabin:lamp");
    EXPECT_EQ(ambiguous.type, vtNone);
}
