// Script objects in data stores: the stored text of every value, an object's
// layout in its file and its way back, the upgrade hook, the commands, and
// stores that are missing, empty or damaged.
#include "Saves/HoScriptObjectStore.h"
#include "Saves/XMLDataStore.h"
#include "Script/ScriptWorld.h"
#include "Support/ArchiveFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// A world with a game script, a scene "forest" with a door, and a folder.
struct StoreWorld {
    // The body runs after the members at the end of the struct are initialised, so folder, world,
    // game and forest already exist when it uses them.
    StoreWorld()
    {
        // This is the version stores are measured against: a store stamped 1 counts as older and
        // calls the upgrade hook, one stamped 3 does not.
        world.load(game, "init { set #SAVE_VERSION 3 }");
        forest.addElement("door");
    }

    HoScriptObject* object(const char* name) { return forest.script->getObject(name); }
    // Passing true makes findProperty create a missing property, so the result can be dereferenced
    // at once. Reading through this helper therefore adds the property too; a test that must not
    // add one calls findProperty with false.
    EValue& property(HoScriptObject* object, const char* name) { return *object->findProperty(name, true); }
    // The array is tied to its property before it is filled. The 1 is only a starting size, since
    // tests add up to five slots to an array made here.
    EValueArray* array(HoScriptObject* object, const char* name)
    {
        EValueArray* made = forest.script->arrayPool.alloc(1);
        property(object, name).setArray(made);
        return made;
    }
    // Arrays hold pointers to values, so each value is copied into a cell taken from the forest's
    // script instead of pointing at a temporary.
    EValue* slot(EValue value)
    {
        EValue* made = forest.script->newSceneValue();
        *made = value;
        return made;
    }
    // Writes object as its store name in the folder, stamped with version.
    std::string save(HoScriptObject* object, const char* name, int version = 3)
    {
        XMLDataStore store(name, folder.path().c_str());
        store.reset();
        writeScriptObject(object, store);
        // EXPECT and not ASSERT, because a fatal gtest assertion returns without a value and
        // cannot stand in a function that returns a string.
        EXPECT_TRUE(store.save(version));
        return fixtures::readFile(store.filePath());
    }
    bool load(HoScriptObject* object, const char* name) { return loadScriptObject(object, name, folder.path().c_str()); }

    // Declaration order matters here: game and forest are references obtained from world, so world
    // must come first. As members are destroyed in reverse, the folder also outlives the world.
    fixtures::DataFolder folder;
    ScriptWorld world;
    FakeScene& game = world.addScene("game", true);
    FakeScene& forest = world.addScene("forest");
};

} // namespace

// Each value is formatted and compared with its expected text, and that same text is then parsed
// and compared with the expected result. A failure thus shows which direction broke.
TEST(HoScriptObjectStore, StoredTextsOfValuesAndTheirWayBack)
{
    StoreWorld w;
    // The function must be loaded before getFunction looks it up below, where its address becomes
    // part of an expected value.
    w.world.load(w.forest, "fun helper { }\n");
    HoScriptObject* owner = w.object("bag");
    EValue door = EValue::makeNumber(0);
    door.setElement(w.forest.findElement("door")->element());
    EValue forestScene;
    forestScene.setScene(w.forest.scene());
    EValue helper;
    helper.setFunction(w.forest.script->getFunction("helper"));
    EValue nested;
    nested.setArray(w.forest.script->arrayPool.alloc(1));

    // The value and what comes back are separate fields because the text can lose something: 0.004
    // returns as 0, and an array returns as none.
    struct Case {
        EValue value;
        const char* stored;
        EValue back;
    };
    // The digits before the first bar give the value's type and the rest is its content, later
    // bars included: "2|a|b" is type 2 with the text "a|b". Numbers keep two decimals, or none
    // when these are zero, so 2.5 gives "2.50", 3.0 gives "3" and 0.004 rounds to "0".
    const Case cases[] = {
        {EValue::makeNumber(2.5f), "1|2.50", EValue::makeNumber(2.5f)},
        {EValue::makeNumber(3.0f), "1|3", EValue::makeNumber(3.0f)},
        {EValue::makeNumber(0.004f), "1|0", EValue::makeNumber(0.0f)},
        {EValue::makeNumber(-1.5f), "1|-1.50", EValue::makeNumber(-1.5f)},
        {EValue::makeText(internName("a|b")), "2|a|b", EValue::makeText(internName("a|b"))},
        {EValue::makeNone(), "0|?", EValue::makeNone()},
        {door, "4|$forest:door", door},
        {helper, "9|&forest:helper", helper},
        {EValue::makeTime(1700000000u), "21|1700000000", EValue::makeTime(1700000000u)},
        {nested, "14|", EValue::makeNone()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(formatStoredValue(c.value), c.stored);
        EValue back;
        parseStoredValue(owner, back, c.stored);
        EXPECT_EQ(back.type, c.back.type);
        // Only the field that fits the type is compared: numbers with a tolerance, texts by their
        // characters. The other types compare their raw bits, so an element or function must come
        // back as the very same one.
        if (back.type == vtNumber)
            EXPECT_FLOAT_EQ(back.number, c.back.number);
        else if (back.type == vtText)
            EXPECT_STREQ(back.text, c.back.text);
        else
            EXPECT_EQ(back.bits, c.back.bits);
    }
    EValue back;
    parseStoredValue(owner, back, "6|c'forest");  // (the test world gives scenes no text form)
    EXPECT_EQ(back.bits, forestScene.bits);
    EXPECT_EQ(back.type, vtScene);

    // What cannot be resolved reads back as none.
    for (const char* stored : {"4|$forest:window", "4|$nowhere:door", "4|$forest", "6|c'nowhere", "21|0", "21|-4",
                               "7|^key", "13|5", "99|x", "5|$$none", "6|"}) {
        // The cell has held a number and is then cleared, so it starts as none with a past.
        // Parsing must leave it as none, whatever the text claims its type to be.
        EValue back = EValue::makeNumber(1);
        back.setNone();
        parseStoredValue(owner, back, stored);
        EXPECT_EQ(back.type, vtNone) << stored;
    }
}

// One object is given every kind of content, the whole file is compared character by character,
// and the file is then loaded into a second object that already has properties of its own.
TEST(HoScriptObjectStore, AnObjectsLayoutInItsFileAndItsWayBack)
{
    StoreWorld w;
    HoScriptObject* bag = w.object("bag");
    w.property(bag, "count").setNumber(3);
    // This flag and is_saved below describe the object's state in memory. Neither appears in the
    // expected file, although both are ordinary properties here.
    w.property(bag, "is_loaded").setNumber(1);
    w.property(bag, "note").setText(internName("a|b"));
    // Five slots: empty, 10, empty, "three", none. Only indexes 1 and 3 reach the file, as
    // "slots.1" and "slots.3", because a slot holding none is left out just like an empty one.
    EValueArray* slots = w.array(bag, "slots");
    slots->add(nullptr);
    slots->add(w.slot(EValue::makeNumber(10)));
    slots->add(nullptr);
    slots->add(w.slot(EValue::makeText(internName("three"))));
    slots->add(w.slot(EValue::makeNone()));
    w.array(bag, "list")->add(w.slot(EValue::makeNumber(1)));
    // The name begins with the whole name of the array before it, so a reader that compared only
    // the first letters would mix up "list.0" and "list2.0".
    EValueArray* list2 = w.array(bag, "list2");
    list2->add(w.slot(EValue::makeNumber(2)));
    list2->add(w.slot(EValue::makeNumber(3)));
    w.property(bag, "empty").setObject(w.forest.script->createObject());
    HoScriptObject* child = w.forest.script->createObject();
    w.property(child, "n").setNumber(1);
    HoScriptObject* grandchild = w.forest.script->createObject();
    w.property(grandchild, "m").setNumber(2);
    // An object inside an array slot takes a value cell to hold it. In the file it becomes an
    // element named "deep.0" with its own children, not a data text.
    EValue held;
    held.setObject(grandchild);
    w.array(child, "deep")->add(w.slot(held));
    w.property(bag, "child").setObject(child);
    w.array(bag, "nothing")->add(nullptr);
    w.property(bag, "is_saved").setNumber(0);

    // Elements follow the order in which the properties were added. The last one, save_version, is
    // no property of bag: it comes from the version handed to the store's save.
    EXPECT_EQ(w.save(bag, "bag"), "<?xml version=\"1.0\"?>\n"
                                  "<value>\n"
                                  "\t<count data=\"1|3\" />\n"
                                  "\t<note data=\"2|a|b\" />\n"
                                  "\t<slots.1 data=\"1|10\" />\n"
                                  "\t<slots.3 data=\"2|three\" />\n"
                                  "\t<list.0 data=\"1|1\" />\n"
                                  "\t<list2.0 data=\"1|2\" />\n"
                                  "\t<list2.1 data=\"1|3\" />\n"
                                  "\t<empty type=\"store\" />\n"
                                  "\t<child type=\"store\">\n"
                                  "\t\t<n data=\"1|1\" />\n"
                                  "\t\t<deep.0 type=\"store\">\n"
                                  "\t\t\t<m data=\"1|2\" />\n"
                                  "\t\t</deep.0>\n"
                                  "\t</child>\n"
                                  "\t<save_version data=\"3\" />\n"
                                  "</value>\n");

    HoScriptObject* back = w.object("back");
    // Two values are planted before loading: "kept" is not in the file at all, and "nothing" was
    // an array with no filled slot. Both must survive.
    w.property(back, "kept").setNumber(7);
    w.property(back, "nothing").setNumber(5);
    ASSERT_TRUE(w.load(back, "bag"));
    // The file holds no is_loaded element, so the 1 is set by the load itself.
    EXPECT_EQ(w.property(back, "is_loaded").number, 1.0f);
    EXPECT_EQ(w.property(back, "kept").number, 7.0f) << "what the store does not name stays";
    EXPECT_EQ(w.property(back, "nothing").number, 5.0f) << "an array without filled slots was never written";
    EXPECT_EQ(w.property(back, "count").number, 3.0f);
    EXPECT_STREQ(w.property(back, "note").getText(), "a|b");

    EValueArray* slotsBack = w.property(back, "slots").getArray();
    ASSERT_NE(slotsBack, nullptr);
    // The highest stored index is 3, which gives 3 + 1 = 4 slots. The fifth slot held none, was
    // not written, and so cannot be counted.
    ASSERT_EQ(slotsBack->count, 4) << "empty slots in between come back, trailing ones do not";
    EXPECT_EQ(slotsBack->items[0], nullptr);
    EXPECT_EQ(slotsBack->items[1]->number, 10.0f);
    EXPECT_EQ(slotsBack->items[2], nullptr);
    EXPECT_STREQ(slotsBack->items[3]->getText(), "three");
    ASSERT_NE(w.property(back, "list").getArray(), nullptr);
    EXPECT_EQ(w.property(back, "list").getArray()->count, 1);
    ASSERT_NE(w.property(back, "list2").getArray(), nullptr);
    EXPECT_EQ(w.property(back, "list2").getArray()->count, 2);
    EXPECT_EQ(w.property(back, "list2").getArray()->items[1]->number, 3.0f);

    HoScriptObject* emptyBack = w.property(back, "empty").getObject();
    ASSERT_NE(emptyBack, nullptr);
    EXPECT_EQ(emptyBack->properties.count(), 0);
    HoScriptObject* childBack = w.property(back, "child").getObject();
    ASSERT_NE(childBack, nullptr);
    EXPECT_NE(childBack, child) << "nested objects are always new";
    EXPECT_EQ(w.property(childBack, "n").number, 1.0f);
    EValueArray* deepBack = w.property(childBack, "deep").getArray();
    // The conditions are chained so that the slot is touched only once the array is known to exist
    // and to hold exactly one entry.
    ASSERT_TRUE(deepBack != nullptr && deepBack->count == 1 && deepBack->items[0]->getObject() != nullptr);
    EXPECT_EQ(w.property(deepBack->items[0]->getObject(), "m").number, 2.0f);
}

// The target has the stored names in another order, has one name the store lacks and lacks one the
// store has, so lookup cannot rely on both sides running in step.
TEST(HoScriptObjectStore, AStoreMeetsAnObjectsPropertiesInAnyOrderAndAddsEachMissingOneOnce)
{
    StoreWorld w;
    HoScriptObject* bag = w.object("bag");
    // The value follows from the letter, "a" giving 1 and "d" giving 4, so the check after loading
    // can compute it again from the name.
    for (const char* name : {"a", "b", "c", "d"})
        w.property(bag, name).setNumber(float(name[0] - 'a' + 1));
    w.save(bag, "bag");

    HoScriptObject* back = w.object("back");
    for (const char* name : {"c", "x", "a", "b"})
        w.property(back, name).setNumber(-1);
    // The second round loads into an object that by now has "d" and is_loaded. The list of names
    // must stay the same, which shows that nothing is added twice.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(w.load(back, "bag"));
        std::string names;
        for (int i = 0; i < back->properties.count(); ++i)
            names += std::string(back->properties.at(i)->name) + " ";
        // The flag stands before "d", so it gets its place in the object before the store's
        // missing key is added.
        EXPECT_EQ(names, "c x a b is_loaded d ") << "found where they were, the missing one added at the end";
        for (const char* name : {"a", "b", "c", "d"})
            EXPECT_EQ(w.property(back, name).number, float(name[0] - 'a' + 1)) << name;
        EXPECT_EQ(w.property(back, "x").number, -1.0f);
    }
}

// The hook copies its arguments and the bag's current properties into scene variables, which lets
// the test see afterwards what was true at the moment it ran.
TEST(HoScriptObjectStore, AnOlderStoreCallsTheUpgradeHookOnceEverythingIsRead)
{
    StoreWorld w;
    w.world.load(w.forest, "fun deprecated_save %name %old %new {\n"
                           "  set $seen_name %name\n"
                           "  set $seen_old %old\n"
                           "  set $seen_new %new\n"
                           "  set $seen_loaded *bag.is_loaded\n"
                           "  set $seen_count *bag.count\n"
                           "}\n");
    HoScriptObject* bag = w.object("bag");
    w.property(bag, "count").setNumber(4);
    // Both stores hold count 4 and differ only in their version. The count is then set to 0, so a
    // 4 seen by the hook can only have come from the store.
    w.save(bag, "old", 1);
    w.save(bag, "same", 3);
    w.property(bag, "count").setNumber(0);

    // The store of the current version has to be loaded first: the hook's variables keep their
    // values, so after the older store $seen_name would no longer be none.
    ASSERT_TRUE(w.load(bag, "same"));
    EXPECT_TRUE(w.world.value(w.forest, "$seen_name").isNone()) << "a store of this version needs no upgrade";

    ASSERT_TRUE(w.load(bag, "old"));
    // The hook receives the object's name, "bag", and not the name of the store, "old".
    EXPECT_STREQ(w.world.value(w.forest, "$seen_name").getText(), "bag");
    EXPECT_EQ(w.world.value(w.forest, "$seen_old").number, 1.0f);
    EXPECT_EQ(w.world.value(w.forest, "$seen_new").number, 3.0f);
    EXPECT_EQ(w.world.value(w.forest, "$seen_loaded").number, 1.0f);
    EXPECT_EQ(w.world.value(w.forest, "$seen_count").number, 4.0f);
}

TEST(HoScriptObjectStore, TheCommandsSaveIntoTheScenesFolderAndLoadBack)
{
    StoreWorld w;
    // The commands work with this path relative to the working directory, unlike the helpers of
    // StoreWorld, which pass their own folder.
    std::filesystem::create_directories("data/scenes");
    w.world.load(w.forest, "fun save { obj_to_store *bag bag 1 1 }\n"
                           "fun load { store_to_obj *copy bag 1 }\n");
    HoScriptObject* bag = w.object("bag");
    w.property(bag, "count").setNumber(4);
    w.forest.script->getFunction("save")->call(true, nullptr);
    // Right after the command the object is numbered with a new revision but not yet marked as
    // saved. The mark changes to 1 only after the two calls below, finishing first and delivering
    // the reports second.
    EXPECT_EQ(w.property(bag, "is_saved").number, 0.0f);
    EXPECT_EQ(w.property(bag, "save_revision").number, 1.0f);
    finishScriptObjectSaves();
    deliverScriptObjectSaveReports(nullptr);
    EXPECT_EQ(w.property(bag, "is_saved").number, 1.0f);
    EXPECT_TRUE(std::filesystem::exists("data/scenes/bag_store.xml"));

    w.forest.script->getFunction("load")->call(true, nullptr);
    HoScriptObject* copy = w.object("copy");
    EXPECT_EQ(w.property(copy, "is_loaded").number, 1.0f);
    EXPECT_EQ(w.property(copy, "count").number, 4.0f);
    // The revision travels with the object through the file, so the copy starts with the number
    // the original had when it was saved.
    EXPECT_EQ(w.property(copy, "save_revision").number, 1.0f);
}

// The steps build on each other in one folder: the first load creates the empty file that the
// second one reads, and the damaged text then replaces it.
TEST(HoScriptObjectStore, MissingEmptyAndDamagedStores)
{
    StoreWorld w;
    HoScriptObject* bag = w.object("bag");
    w.property(bag, "count").setNumber(9);
    const std::string path = w.folder / "bag_store.xml";
    const std::string emptyStore = "<?xml version=\"1.0\"?>\n<value />\n";

    EXPECT_FALSE(w.load(bag, "bag"));
    EXPECT_EQ(fixtures::readFile(path), emptyStore) << "a missing store is made empty";
    EXPECT_FALSE(w.load(bag, "bag"));
    EXPECT_FALSE(std::filesystem::exists(w.folder / "damaged")) << "an empty store is no damage";

    // The count element is never closed, so the text is not well-formed XML. Its 5 differs from
    // the 9 in the object and would show up if part of the file were taken over.
    const std::string damaged = "<value><count data=\"1|5\"></value>";
    fixtures::writeFile(path, damaged);
    EXPECT_FALSE(w.load(bag, "bag"));
    // A failed load leaves is_loaded at 0 and the other properties as they were, so scripts can
    // tell it from a successful one.
    EXPECT_EQ(w.property(bag, "is_loaded").number, 0.0f);
    EXPECT_EQ(w.property(bag, "count").number, 9.0f);
    EXPECT_EQ(fixtures::readFile(path), emptyStore);
    // The files are searched by content, so the test does not depend on the name or subfolder a
    // damaged store is given.
    int kept = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(w.folder / "damaged")) {
        if (entry.is_regular_file() && fixtures::readFile(entry.path()) == damaged)
            ++kept;
    }
    EXPECT_EQ(kept, 1) << "the damaged store is moved aside, never blanked";
}

TEST(HoScriptObjectStore, HostileStoresAndObjectsEndWithoutHarm)
{
    StoreWorld w;
    HoScriptObject* bag = w.object("bag");

    // Objects holding each other are written once along each path.
    w.property(bag, "self").setObject(bag);
    w.property(bag, "n").setNumber(1);
    // The bag is already being written when its own property leads back to it, so "self" becomes
    // an element without children. Writing then goes on with "n".
    EXPECT_EQ(w.save(bag, "loop"), "<?xml version=\"1.0\"?>\n<value>\n\t<self type=\"store\" />\n\t<n data=\"1|1\" />\n"
                                   "\t<save_version data=\"3\" />\n</value>\n");

    // A property that is no XML name is refused with a message, the rest saved.
    MessageCatcher catcher;
    w.property(bag, "two words").setNumber(2);
    const std::string written = w.save(bag, "names");
    EXPECT_TRUE(catcher.hasMessage({"two words", "not a valid store key"}));
    EXPECT_NE(written.find("<n data=\"1|1\" />"), std::string::npos);
    // Leaving out the refused name must also leave a file that still parses, which loading it into
    // another object shows.
    EXPECT_TRUE(w.load(w.object("names_back"), "names"));

    // Array keys far beyond any script's reach, and nesting beyond the limit.
    std::string text = "<value><a.5 data=\"1|5\"/><a.99999999 data=\"1|6\"/><a.-1 data=\"1|7\"/>";
    for (int i = 0; i < 200; ++i)
        text += "<o type=\"store\">";
    for (int i = 0; i < 200; ++i)
        text += "</o>";
    text += "</value>";
    fixtures::writeFile(w.folder / "hostile_store.xml", text);
    HoScriptObject* hostile = w.object("hostile");
    ASSERT_TRUE(w.load(hostile, "hostile"));
    // Key 5 gives six slots, the first five empty. The keys 99999999 and -1 are skipped without
    // failing the load or enlarging the array.
    EValueArray* a = w.property(hostile, "a").getArray();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->count, 6) << "only the reachable slot is read";
    // The walk counts the loaded object itself as well, hence the extra one in the limit. It looks
    // up "o" without creating it, otherwise it would never reach an end.
    int depth = 0;
    for (HoScriptObject* o = hostile; o != nullptr; ++depth) {
        EValue* next = o->findProperty("o", false);
        o = next != nullptr ? next->getObject() : nullptr;
    }
    EXPECT_LE(depth, kMaxStoredObjectDepth + 1);
}

// An array is read from the run of its keys where it first appears; its keys
// after another key are skipped, and a name that only starts like the
// array's ("list2" after "list") is an array of its own.
TEST(HoScriptObjectStore, AnArrayIsReadFromItsFirstRunOfKeys)
{
    StoreWorld w;
    // The first run of "list" is two keys long and is ended by "list2.0". The later "list.2"
    // stands apart from it, after "n".
    fixtures::writeFile(w.folder / "runs_store.xml",
                        "<value><list.0 data=\"1|1\"/><list.1 data=\"1|2\"/><list2.0 data=\"1|5\"/>"
                        "<n data=\"1|9\"/><list.2 data=\"1|3\"/><save_version data=\"3\"/></value>");
    HoScriptObject* back = w.object("runs");
    ASSERT_TRUE(w.load(back, "runs"));
    EValueArray* list = w.property(back, "list").getArray();
    ASSERT_NE(list, nullptr);
    // Reading every "list" key would give three slots; two shows that the late key was passed
    // over.
    ASSERT_EQ(list->count, 2);
    EXPECT_EQ(list->items[1]->number, 2.0f);
    EValueArray* list2 = w.property(back, "list2").getArray();
    ASSERT_TRUE(list2 != nullptr && list2->count == 1);
    EXPECT_EQ(list2->items[0]->number, 5.0f);
    EXPECT_EQ(w.property(back, "n").number, 9.0f);
}
