// Tests of scene and element state saving: what a scene selects for the
// save, the round trip through both back ends into a freshly loaded copy of
// the scene, the element's version gates, and damaged binary sections.
#include "ContentWorld.h"
#include "SceneWorld.h"

#include "Kit/Base/KRandom.h"
#include "Kit/Base/KSystem.h"
#include "Saves/HoSaveStream.h"
#include "Saves/HoXmlArchive.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptSignal.h"
#include "Script/HoScriptTask.h"
#include "Script/HoScriptVariable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Each O line makes an element and each C line a group with its c lines as members. The groups
// bear the names of the elements crop_window and mask_glass. At the start crop_window holds a, and
// mask_glass holds a and c, while b is in neither, so the tests can tell a member that left from
// one that joined.
const char* kRoom =
    "O lamp\nO door\nO secret\nO crop_window\nO a\nO b\nO c\nO mask_glass\nI glass.png\n"
    "C crop_window\nc a\nC mask_glass\nc a\nc c\n";

// Gives a test as many separate copies of the same room as it needs: the constructor writes the
// scene file before anything loads, and each loadRoom reads that file anew. A change made to one
// copy can therefore reach another only through a save.
struct SaveWorld {
    SaveWorld() { world.write("scenes/room/room.scene", kRoom); }

    // A freshly loaded room, found by name from references.
    std::unique_ptr<HoScene> loadRoom()
    {
        auto scene = world.makeScene("room");
        scene->loadLayout();
        scene->setup();
        // The registry is replaced, not extended, so it holds just the scene loaded last, by a
        // plain pointer that does not own it. Load the scene to be restored after the played one,
        // or references by name will look in the wrong copy.
        world.seam.registry.assign(1, scene.get());
        return scene;
    }

    // Tests declare the SaveWorld before the scenes they load from it, so the scenes are destroyed
    // first and this world outlives them.
    SceneWorld world;
};

// Gives null for a name the scene lacks, which one test relies on. Other callers use the result
// unchecked, so they must name elements that exist.
ESceneElement* element(HoScene& scene, const char* name) { return scene.findElement(internName(name)); }

// The scene's section written by one back end and read into another scene.
bool roundTripBinary(HoScene& from, HoScene& to, int32_t version = HoSaveStream::kVersion)
{
    HoSaveStream out;
    out.beginWrite();
    // Set by hand after beginWrite, and on the reader after beginRead, so that both sides pass
    // through the same version gates. With different versions the reader would expect fields that
    // the writer left out, or the reverse.
    out.version = version;
    if (!from.serializeBinary(out))
        return false;
    HoSaveStream in;
    if (!in.beginRead(out.bytes()))
        return false;
    in.version = version;
    // The scene writes its own 'S' entry with its name, but its reading side starts after that
    // entry. The caller has to consume the tag and the name first, as is done here, or the scene
    // would meet 'S' where it expects its first content entry.
    char tag = 0;
    const char* sceneName = nullptr;
    if (!in.serializeBytes(&tag, 1) || tag != 'S' || !in.serializeText(sceneName) ||
        std::string(sceneName) != from.name)
        return false;
    return to.serializeBinary(in);
}

std::string saveXml(HoScene& from)
{
    // The archive writes below its cursor, so the cursor is moved to a new Scene node first.
    // Returning text instead of the document makes the reader parse what a file would hold, not
    // share nodes with the writer.
    HoXmlArchive out;
    out.beginSave("");
    out.cursor = out.cursor.append_child("Scene");
    from.serializeXml(out);
    return HoXmlArchive::documentText(out.globalDocument);
}

bool roundTripXml(HoScene& from, HoScene& to)
{
    HoXmlArchive in;
    if (!in.loadText(saveXml(from).c_str()))
        return false;
    // Reading also starts at the cursor, which has to stand on the Scene node itself. Unlike the
    // binary round trip, this one does not compare the scene's name.
    in.cursor = in.globalDocument.child("Scene");
    return to.serializeXml(in);
}

// The changes a play session leaves in the room.
void play(HoScene& scene)
{
    ESceneElement* lamp = element(scene, "lamp");
    // An element goes into the save only once it is referenced; without this flag none of the
    // lamp's changes below would be written.
    lamp->referenced = true;
    lamp->visible = false;
    lamp->holdPosition = true;
    lamp->heldX = 5.0f;
    lamp->heldY = -6.0f;
    lamp->holdColour = true;
    // Quarters and small whole numbers are exact in binary floating point, so the checks can
    // compare with plain equality even after a trip through XML text.
    lamp->heldR = 0.25f;
    lamp->heldG = 0.5f;
    lamp->heldB = 0.75f;
    lamp->text.setText("lit");
    lamp->namedValues.findValue(internName("wicks"), true)->setNumber(7.0f);

    ESceneElement* secret = element(scene, "secret");
    secret->referenced = true;
    secret->visible = false;
    // The secret is referenced and changed just as the lamp is, so this value alone is what can
    // keep it out of the save.
    secret->noSerialize.setNumber(1.0f);

    element(scene, "door")->visible = false;  // never referenced: not saved

    // The room has no script file here, so the variable, task and signal lookups are relied on to
    // return an object for a name used for the first time.
    scene.script->getVariable(internName("#coins"))->value->setNumber(3.0f);
    HoScriptTask* task = scene.script->getTask(internName("open_door"));
    task->state = HoScriptTask::kStateCompleted;
    task->properties.findValue(internName("tries"), true)->setNumber(2.0f);
    scene.script->getSignal(internName("bell"))->fired = true;  // fired in this tick
    scene.script->getSignal(internName("quiet"));                // neither pending nor fired

    ESceneGroup* window = scene.findGroup(internName("crop_window"));
    // Members go from a to b in crop_window, and from a and c to b in mask_glass. Loading must
    // then both add and remove: a fresh copy still has the old members, and adding the saved ones
    // on top would leave a and b together.
    window->removeMember(element(scene, "a"));
    window->addMember(element(scene, "b"));
    ESceneGroup* glass = scene.findGroup(internName("mask_glass"));
    glass->removeMember(element(scene, "a"));
    glass->removeMember(element(scene, "c"));
    glass->addMember(element(scene, "b"));
}

// Counts the variables flagged for saving, so the expected number follows whatever the scene's
// script holds and need not be fixed in a test.
int savedVariables(HoScene& scene)
{
    int count = 0;
    for (HoScriptVariable* variable : scene.script->variables)
        count += variable->saved ? 1 : 0;
    return count;
}

} // namespace

TEST(HoSceneSaving, BothFormsRestoreWhatPlayChanged)
{
    for (bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "xml");
        SaveWorld w;
        auto played = w.loadRoom();
        play(*played);
        // Loaded only after the play, which makes it the registered scene, and still in the state
        // of the scene file: every difference checked below has to come from the save.
        auto loaded = w.loadRoom();
        // As a skeleton drawn through its mask is cropped to it.
        element(*loaded, "c")->cropElement = element(*loaded, "mask_glass");
        ASSERT_TRUE(binary ? roundTripBinary(*played, *loaded) : roundTripXml(*played, *loaded));

        ESceneElement* lamp = element(*loaded, "lamp");
        EXPECT_FALSE(lamp->visible);
        EXPECT_TRUE(lamp->holdPosition);
        EXPECT_EQ(lamp->heldX, 5.0f);
        EXPECT_EQ(lamp->heldY, -6.0f);
        EXPECT_TRUE(lamp->holdColour);
        EXPECT_EQ(lamp->heldB, 0.75f);
        EXPECT_STREQ(lamp->text.getText(), "lit");
        EValue* wicks = lamp->namedValues.findValue(internName("wicks"), false);
        ASSERT_NE(wicks, nullptr);
        EXPECT_EQ(wicks->number, 7.0f);
        EXPECT_TRUE(lamp->referenced) << "a restored element is saved again next time";
        EXPECT_TRUE(element(*loaded, "secret")->visible) << "no_serialize keeps it out of the save";
        EXPECT_TRUE(element(*loaded, "door")->visible) << "an unreferenced element is not saved";

        EXPECT_EQ(loaded->script->getVariable(internName("#coins"))->value->number, 3.0f);
        HoScriptTask* task = loaded->script->getTask(internName("open_door"));
        EXPECT_EQ(task->state, HoScriptTask::kStateCompleted);
        EXPECT_EQ(task->properties.findValue(internName("tries"), false)->number, 2.0f);
        EXPECT_TRUE(loaded->script->getSignal(internName("bell"))->fireNext) << "fires again after loading";
        EXPECT_FALSE(loaded->script->getSignal(internName("quiet"))->fireNext);

        ESceneGroup* window = loaded->findGroup(internName("crop_window"));
        // The count is checked before the slot is read, and it also proves that a was taken out:
        // the file gave one member, the save gives one, and it must be b.
        ASSERT_EQ(window->memberList().count, 1);
        EXPECT_EQ(window->memberList()[0], element(*loaded, "b"));
        EXPECT_EQ(element(*loaded, "b")->cropElement, element(*loaded, "crop_window"));
        EXPECT_EQ(element(*loaded, "a")->cropElement, nullptr) << "a member that left loses the crop";
        EXPECT_TRUE(window->changed);
        EXPECT_EQ(element(*loaded, "b")->maskElement, element(*loaded, "mask_glass"));
        EXPECT_EQ(element(*loaded, "a")->maskElement, nullptr) << "a member that left loses the mask";
        EXPECT_EQ(element(*loaded, "c")->cropElement, nullptr) << "and the crop it took from the mask";
    }
}

// Variables the game keeps out of saves keep their values when a save that
// has them is loaded: "#names_02" and its array "#names" (slot 2 of it), as
// the profiles' names. Reading the array would have replaced the names, or
// made the array a copy that a write through "#names[2]" no longer reaches.
TEST(HoSceneSaving, VariablesKeptOutOfSavesAreNotLoaded)
{
    for (bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "xml");
        ContentWorld world;
        // The global scene is added and loaded before the room, so it is in place when the room's
        // script looks up its variables.
        world.addGlobal();
        HoScene* room = world.add("room");
        world.files(room, "O a\n", "");
        world.content.globalScene()->load();
        room->load();
        HoScriptVariable* name = room->script->getVariable(internName("#names_02"));
        HoScriptVariable* names = room->script->getVariable(internName("#names"));
        // Written while both variables are still flagged for saving, so the save really contains
        // "Anna" for the loader to ignore.
        name->value->setText(internName("Anna"));

        HoSaveStream out;
        HoXmlArchive xml(&world.content);
        if (binary) {
            out.beginWrite();
            ASSERT_TRUE(room->serializeBinary(out));
        } else {
            xml.beginSave("");
            xml.cursor = xml.cursor.append_child("Scene");
            room->serializeXml(xml);
        }
        // The order matters: the value changes and the flags drop between saving and loading.
        // Dropped before the save, the flags would keep the names out of it, and the test would
        // pass without trying the loader at all.
        name->value->setText(internName("Tom"));
        name->saved = false;
        names->saved = false;
        if (binary) {
            HoSaveStream in;
            in.content = &world.content;
            ASSERT_TRUE(in.beginRead(out.bytes()));
            // The 'S' entry is taken off here because the scene reads from the entry after it. The
            // section then goes back into the same room, not a second copy, so the live variables
            // are what is at risk.
            char tag = 0;
            const char* sceneName = nullptr;
            ASSERT_TRUE(in.serializeBytes(&tag, 1) && in.serializeText(sceneName));
            ASSERT_TRUE(room->serializeBinary(in));
        } else {
            HoXmlArchive in(&world.content);
            ASSERT_TRUE(in.loadText(HoXmlArchive::documentText(xml.globalDocument).c_str()));
            in.cursor = in.globalDocument.child("Scene");
            ASSERT_TRUE(room->serializeXml(in));
        }

        EValueArray* slots = names->value->getArray();
        ASSERT_NE(slots, nullptr);
        ASSERT_GT(slots->count, 2);
        // Comparing addresses catches an array that was rebuilt as a copy, even if its texts are
        // equal; the text check after it catches a value overwritten in place with "Anna". Slot 2
        // needs a count of at least 3, hence the guard above.
        EXPECT_EQ(slots->items[2], name->value);
        EXPECT_STREQ(name->value->getText(), "Tom");
    }
}

TEST(HoSceneSaving, AnUnreferencedSceneWritesOnlyScriptStateAndGroups)
{
    SaveWorld w;
    auto scene = w.loadRoom();
    scene->script->getVariable(internName("#coins"))->value->setNumber(1.0f);
    // The group grows from a to a and b, which makes it the one group that differs from the scene
    // file. mask_glass is untouched and must not appear in the save.
    scene->findGroup(internName("crop_window"))->addMember(element(*scene, "b"));
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(saveXml(*scene).c_str()));
    pugi::xml_node node = document.child("Scene");
    // Joins each section's name with its number of children, such as "GROUPS(1) ", so one
    // comparison checks which sections exist, their order and their sizes. Empty sections are
    // still expected, as ELEMENTS(0).
    std::string order;
    for (pugi::xml_node child : node.children())
        order += std::string(child.name()) + "(" + std::to_string(std::distance(child.begin(), child.end())) + ") ";
    EXPECT_EQ(order, "ELEMENTS(0) VARS(" + std::to_string(savedVariables(*scene)) + ") TASKS(0) SIGNALS(0) GROUPS(1) ");

    // The binary section, walked entry by entry: the header, variables, the
    // changed group and the end tag, nothing else.
    HoSaveStream out;
    out.beginWrite();
    ASSERT_TRUE(scene->serializeBinary(out));
    HoSaveStream in;
    ASSERT_TRUE(in.beginRead(out.bytes()));
    std::string tags;
    // Walks the entries by hand: a tag byte, then a name for all but the end tag 'X', then what
    // the tag calls for. A 'V' carries one value; a 'G' carries a four-byte count and that many
    // member names. Any misread length would throw off every later tag, so each read is asserted.
    for (char entry = 0; entry != 'X';) {
        ASSERT_TRUE(in.serializeBytes(&entry, 1));
        const char* entryName = nullptr;
        if (entry != 'X') {
            ASSERT_TRUE(in.serializeText(entryName));
        }
        EValue value;
        int32_t count = 0;
        if (entry == 'V') {
            ASSERT_TRUE(in.serializeValue(value));
            if (std::string(entryName) == "#coins") {
                EXPECT_EQ(value.number, 1.0f);
            }
        } else if (entry == 'G') {
            ASSERT_TRUE(in.serializeBytes(&count, 4));
            std::string members;
            for (int32_t i = 0; i < count; ++i) {
                ASSERT_TRUE(in.serializeText(entryName));
                members += std::string(entryName) + " ";
            }
            EXPECT_EQ(members, "a b ");
        } else if (entry != 'S' && entry != 'X') {
            FAIL() << "unexpected entry " << entry;
        }
        // Runs of the same tag shrink to one letter, as the number of variables is not fixed: S V
        // V V G X becomes "SVGX". That several groups would shrink too does no harm, since the XML
        // check above already counts one.
        if (tags.empty() || tags.back() != entry)
            tags += entry;
    }
    EXPECT_EQ(tags, "SVGX");
}

TEST(HoSceneSaving, ElementFieldsFollowTheStreamVersion)
{
    struct Case {
        int32_t version;
        // Each flag tells whether that field should survive the round trip at the row's version.
        // The rows step over the gates: held colour is lost from 36 to 35, animation speed and
        // takeable between 35 and 24, noHint between 24 and 22, and at 9 even clickable is gone.
        bool anything, animation, takeable, noHint, colour;
    } cases[] = {
        {37, true, true, true, true, true},
        {36, true, true, true, true, true},
        {35, true, true, true, true, false},
        {24, true, false, false, true, false},
        {22, true, false, false, false, false},
        {9, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        SaveWorld w;
        auto played = w.loadRoom();
        ESceneElement* lamp = element(*played, "lamp");
        lamp->referenced = true;
        lamp->animationSpeed = 3.0f;
        lamp->takeable = true;
        lamp->noHint.setNumber(1.0f);
        lamp->holdColour = true;
        lamp->heldR = 0.5f;
        lamp->clickable = true;
        auto loaded = w.loadRoom();
        ESceneElement* target = element(*loaded, "lamp");
        // Cleared so that 0.5 can come only from the stream; below version 36 it has to stay 0.
        target->heldR = 0.0f;
        // Old versions must still load successfully: a gated field is skipped on both sides and
        // does not count as an error.
        ASSERT_TRUE(roundTripBinary(*played, *loaded, c.version));
        EXPECT_EQ(target->clickable, c.anything);
        EXPECT_EQ(target->animationSpeed == 3.0f, c.animation);
        EXPECT_EQ(target->takeable, c.takeable);
        EXPECT_EQ(target->noHint.isNumber() && target->noHint.number == 1.0f, c.noHint);
        EXPECT_EQ(target->heldR == 0.5f, c.colour);
    }
}

TEST(HoSceneSaving, HeldColourWritesThreeOrFourFloatsFromVersion36)
{
    // Measures a stream holding one element record, from a fresh room each time. The sizes include
    // the stream's header, which drops out when two results are subtracted.
    auto size = [](int32_t version, bool colour, bool alpha) {
        SaveWorld w;
        auto scene = w.loadRoom();
        ESceneElement* lamp = element(*scene, "lamp");
        lamp->holdColour = colour;
        lamp->holdColourAlpha = alpha;
        HoSaveStream out;
        out.beginWrite();
        out.version = version;
        lamp->serializeBinary(out);
        return out.bytes().size();
    };
    // Each float is a chunk of its own with its own check byte, so it takes 5 bytes: three colour
    // parts add 15, and alpha makes it 20. At version 35 the flags add nothing.
    const size_t floatChunk = 4 + 1;  // four bytes and the check byte
    EXPECT_EQ(size(36, true, false) - size(36, false, false), 3 * floatChunk);
    EXPECT_EQ(size(36, true, true) - size(36, false, false), 4 * floatChunk);
    EXPECT_EQ(size(35, true, true), size(35, false, false));
}

// A flag byte other than 0 or 1 (a damaged or foreign file) reads as true,
// stored as a bool may hold it. The flag's byte is found by saving it both
// ways; the odd byte goes in its place, with its chunk's check byte.
TEST(HoSceneSaving, FlagBytesOtherThanZeroOrOneReadAsTrue)
{
    struct Case {
        const char* what;
        void (*set)(HoScene&, bool);
        // Returns a reference, not a value, so the test can look at the byte that is actually
        // stored; a returned bool would be a converted copy.
        const bool& (*loaded)(HoScene&);
    } cases[] = {
        {"an element's hold flag", [](HoScene& scene, bool on) { element(scene, "lamp")->holdPosition = on; },
         [](HoScene& scene) -> const bool& { return element(scene, "lamp")->holdPosition; }},
        {"an element's clickable flag", [](HoScene& scene, bool on) { element(scene, "lamp")->clickable = on; },
         [](HoScene& scene) -> const bool& { return element(scene, "lamp")->clickable; }},
        {"a signal's fired flag",
         [](HoScene& scene, bool on) {
             HoScriptSignal* bell = scene.script->getSignal(internName("bell"));
             // The timeout keeps the signal in the save whether or not it has fired. Were it left
             // out of one save, the two would differ in length and could not be compared byte by
             // byte.
             bell->timeout = 5;
             bell->fired = on;
         },
         [](HoScene& scene) -> const bool& { return scene.script->getSignal(internName("bell"))->fireNext; }},
    };
    for (const Case& c : cases) {
        for (uint8_t odd : {uint8_t {2}, uint8_t {0x80}, uint8_t {0xff}}) {
            SCOPED_TRACE(std::string(c.what) + ", byte " + std::to_string(odd));
            SaveWorld w;
            auto played = w.loadRoom();
            element(*played, "lamp")->referenced = true;
            std::vector<uint8_t> saved[2];
            size_t header = 0;  // its random words differ between saves
            for (bool on : {false, true}) {
                c.set(*played, on);
                HoSaveStream out;
                out.beginWrite();
                // Taken before the scene writes anything, so it is the header's length; the search
                // for the flag starts there and does not stop at the random words.
                header = out.bytes().size();
                ASSERT_TRUE(played->serializeBinary(out));
                saved[on] = out.bytes();
            }
            ASSERT_EQ(saved[0].size(), saved[1].size());
            size_t at = header;
            // Both saves come from the same scene with just the one flag changed, so the first
            // differing byte is that flag. The asserts after the loop make sure that it holds 1
            // and that a check byte follows.
            while (at < saved[0].size() && saved[0][at] == saved[1][at])
                ++at;
            ASSERT_LT(at + 1, saved[0].size());
            ASSERT_EQ(saved[1][at], 1);
            std::vector<uint8_t> bytes = saved[1];
            bytes[at] = odd;
            // The check byte is changed by the same bits as the data byte, which keeps the chunk
            // valid. For 2 that is 1 ^ 2 = 3, for 0x80 it is 0x81. Without this the load would
            // fail on the check and never reach the flag.
            bytes[at + 1] ^= static_cast<uint8_t>(1 ^ odd);

            auto loaded = w.loadRoom();
            HoSaveStream in;
            ASSERT_TRUE(in.beginRead(bytes));
            char tag = 0;
            const char* sceneName = nullptr;
            ASSERT_TRUE(in.serializeBytes(&tag, 1) && in.serializeText(sceneName));
            ASSERT_TRUE(loaded->serializeBinary(in));
            uint8_t stored = 0;
            // Copies the raw byte, because testing the bool itself could not tell a stored 1 from
            // another nonzero byte, and using a bool that holds such a byte is undefined.
            std::memcpy(&stored, &c.loaded(*loaded), 1);
            EXPECT_EQ(stored, 1);
        }
    }
}

TEST(HoSceneSaving, XmlElementsCarryTheirNamedValuesList)
{
    SaveWorld w;
    auto scene = w.loadRoom();
    element(*scene, "lamp")->referenced = true;
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(saveXml(*scene).c_str()));
    // The node is looked up by its name attribute, as elements share the tag Element. A failed
    // lookup gives an empty node, which the assert below catches before its children are judged
    // missing.
    pugi::xml_node lamp = document.child("Scene").child("ELEMENTS").find_child_by_attribute("Element", "name", "lamp");
    ASSERT_TRUE(lamp);
    ASSERT_TRUE(lamp.child("ELEMENT_PROPERTIES"));
    EXPECT_FALSE(lamp.child("ELEMENT_PROPERTIES").first_child()) << "no named values: an empty list";
    EXPECT_TRUE(lamp.child("_IsVisible"));
    EXPECT_FALSE(lamp.child("_ForcedR")) << "no held colour: no colour nodes";
}

TEST(HoSceneSaving, DamagedBinarySectionsFail)
{
    SaveWorld w;
    auto scene = w.loadRoom();
    // Builds a stream of one tag and one name with nothing after them, and no 'S' entry because
    // the scene starts reading past it. The same scene serves all four calls.
    auto read = [&](char entry, const char* entryName) {
        HoSaveStream out;
        out.beginWrite();
        out.serializeBytes(&entry, 1);
        out.serializeText(entryName);
        HoSaveStream in;
        in.beginRead(out.bytes());
        return scene->serializeBinary(in);
    };
    EXPECT_FALSE(read('Q', "lamp")) << "an unknown tag";
    EXPECT_FALSE(read('E', "lamp")) << "an element's record cut short";
    // Even with no element to fill, the record has to be read to find where the next entry starts,
    // so missing data must still be noticed.
    EXPECT_FALSE(read('E', "nowhere")) << "the record of an element the scene lacks cut short";
    EXPECT_FALSE(read('V', "#coins")) << "the data ends before the end tag";
}

// An element the loading scene does not have (a copy a script made) costs
// only its own state, by either back end: its named values go nowhere, the
// rest of the scene loads, and the log names the scene and the element.
TEST(HoSceneSaving, AnElementTheSceneLacksCostsOnlyItsOwnState)
{
    for (bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "xml");
        SaveWorld w;
        auto played = w.loadRoom();
        play(*played);
        // Cloned in the played scene only, then given values opposite to the lamp's: visible
        // against hidden, wicks 9 against 7. If the orphaned record leaked into the lamp, the
        // checks on the lamp would show it.
        ESceneElement* copy = played->cloneElement(element(*played, "lamp"), "lamp_copy");
        copy->referenced = true;
        copy->visible = true;
        copy->namedValues.findValue(internName("wicks"), true)->setNumber(9.0f);
        auto loaded = w.loadRoom();
        KSystem::clearLog();
        ASSERT_TRUE(binary ? roundTripBinary(*played, *loaded) : roundTripXml(*played, *loaded));

        EXPECT_EQ(element(*loaded, "lamp_copy"), nullptr);
        ESceneElement* lamp = element(*loaded, "lamp");
        EXPECT_FALSE(lamp->visible);
        EXPECT_EQ(lamp->namedValues.findValue(internName("wicks"), false)->number, 7.0f);
        EXPECT_EQ(loaded->script->getVariable(internName("#coins"))->value->number, 3.0f);
        EXPECT_EQ(loaded->script->getTask(internName("open_door"))->state, HoScriptTask::kStateCompleted);
        EXPECT_TRUE(loaded->script->getSignal(internName("bell"))->fireNext);
        EXPECT_EQ(loaded->findGroup(internName("crop_window"))->memberList().count, 1);
        const std::string log = KSystem::logText();
        EXPECT_NE(log.find("scene room: it has no element lamp_copy"), std::string::npos) << log;
    }
}

// A save names each element's parent on its own. Links that make elements
// each other's parent (a damaged or edited save) are dropped with a log
// line; a chain of parents stays.
TEST(HoSceneSaving, ParentLinksThatCloseALoopAreDroppedOnLoading)
{
    struct Case {
        const char* what;
        bool saveLoops;    // the save makes lamp and door each other's parent
        bool lampUnderDoor;
        bool doorUnderLamp;
    } cases[] = {
        {"a loop in the save", true, false, true},
        {"a chain in the save", false, true, false},
    };
    for (bool binary : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(binary ? "binary: " : "xml: ") + c.what);
            SaveWorld w;
            auto played = w.loadRoom();
            ESceneElement* lamp = element(*played, "lamp");
            ESceneElement* door = element(*played, "door");
            lamp->referenced = door->referenced = true;
            lamp->parent = door;
            door->parent = c.saveLoops ? lamp : nullptr;
            auto loaded = w.loadRoom();
            // The log keeps 8 KB and drops what does not fit: what earlier
            // tests left must not crowd out the line looked for.
            KSystem::clearLog();
            ASSERT_TRUE(binary ? roundTripBinary(*played, *loaded) : roundTripXml(*played, *loaded));
            // Unties the played elements once the save is done, so that the played scene is not
            // destroyed with two elements that are each other's parent.
            lamp->parent = door->parent = nullptr;

            ESceneElement* loadedLamp = element(*loaded, "lamp");
            ESceneElement* loadedDoor = element(*loaded, "door");
            EXPECT_EQ(loadedLamp->parent == loadedDoor, c.lampUnderDoor);
            EXPECT_EQ(loadedDoor->parent == loadedLamp, c.doorUnderLamp);
            const std::string log = KSystem::logText();
            // Checks both ways: the line must be there for the loop and must be absent for the
            // chain.
            EXPECT_EQ(log.find("element lamp and its parent door") != std::string::npos, c.saveLoops)
                << log;
        }
    }
}

// A member restored from a save that did not come from the scene's pool (a
// clone, a board's piece), by either back end: the restored group keeps it,
// so when it goes before the group the group lets go of it.
TEST(HoSceneSaving, ARestoredMemberThatGoesOnItsOwnLeavesItsGroup)
{
    struct Case {
        const char* what;
        // Called once on each scene, so both have an element named lamp_copy and the saved member
        // name finds its match in the loaded scene.
        ESceneElement* (*make)(HoScene&);
    } cases[] = {
        {"a clone", [](HoScene& scene) { return scene.cloneElement(element(scene, "lamp"), "lamp_copy"); }},
        {"a board's piece",
         [](HoScene& scene) {
             // Added to the scene's element list by hand, without going through cloneElement, so
             // this case covers an element that was made outside both the scene file and the clone
             // call.
             auto* piece = new ESceneElement;
             piece->initFromSceneName(&scene, "lamp_copy");
             scene.elements().add(piece);
             return piece;
         }},
    };
    for (const Case& c : cases) {
        for (bool xml : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (xml ? ", xml" : ", binary"));
            SaveWorld w;
            auto from = w.loadRoom();
            ESceneElement* saved = c.make(*from);
            from->findGroup("crop_window")->addMember(saved);
            auto to = w.loadRoom();
            // Made after loading but not put in the group, so only the save can make it a member.
            ESceneElement* copy = c.make(*to);
            ASSERT_TRUE(xml ? roundTripXml(*from, *to) : roundTripBinary(*from, *to));
            ESceneGroup* group = to->findGroup("crop_window");
            ASSERT_TRUE(group->memberList().contains(copy));

            // It goes on its own (as a board's figure or a copy can).
            for (HoScene* scene : {from.get(), to.get()}) {
                ESceneElement* gone = scene == to.get() ? copy : saved;
                // The scene's lists hold plain pointers, so the element is taken out of all three
                // before it is deleted. The group is left out on purpose: that it drops the
                // element by itself is what the test checks.
                scene->clones.remove(gone);
                scene->elements().remove(gone);
                scene->drawList.remove(gone);
                delete gone;
            }
            EXPECT_FALSE(group->memberList().contains(copy));
            // The group held a and lamp_copy after loading, so one member remains; the count would
            // also show if a had gone along with the copy.
            EXPECT_EQ(group->memberList().count, 1) << "a stays";
        }
    }
}
