// Tests of reading scene files into scenes: a text file and its compiled
// twin give the same scene; what each record sets; includes; and bad data
// in text and compiled files, reported with file and line (or byte) while
// the rest of the file still loads.
#include "SceneDump.h"
#include "SceneFileWriter.h"
#include "SceneWorld.h"

#include "Script/HoScriptContext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char kWorkshopText[] = R"(; the workshop: a background, a door with a hot spot and a track,
; a lantern sprite sheet on the door, a moth animation, a label and a shelf
O BACKGROUND.png:BACKGROUND.png
I BACKGROUND.png
W 2048
H 1536
Z 1
K 0 100
O door_01.png:door.png
I door.png
m 2
W 200
H 400
U 0
V 1
q 1
Q 4
u -50
v 0
u 50
v 0
u 50
v 200
u -50
v 200
X 3
K 0 600
K 50 650
K 100 600
r 1
K 255
O lantern.png:lantern.png
P door_01
F 1111011
I sprites/lantern.png
w 0.25
h 0.5
f 8
s 3
d 0.5
X 1
K 0 10
Y 1
K -20
A 2
K 0 350
K 40 10
p 0.5 1 0 0.25
T 4 1.5 2 3 0.5 1 2 16711680
O moth.anim:moth.anim
I moth.anim
D 1 2 5 0 3 10 10 1 0 4 20 30 1 0 2 50 0
O label
t HINT_LABEL
G 3 1 255 128 0 1 0 1.5 0 2 1 1
C props:10:20
c door_01
c lantern
C labels
c label
L ../common/shelf
)";

// The workshop reaches this text through ../common/shelf, from a folder beside its own, so it also
// shows which folder an included file's images are taken from.
const char kShelfText[] = "O shelf_07.png:shelf.png\nI shelf.png\nW 300\nH 40\n";

// Each call adds one record in the order of the text. The text writes 2048 or 1 without a type,
// but here the type must be chosen: f for sizes and positions, i for counts and modes. A record of
// several fields gives each field its own type, as in a key with an integer time and a float
// value.
std::vector<uint8_t> workshopCompiled()
{
    SceneFileWriter w;
    w.s('O', "BACKGROUND.png:BACKGROUND.png").s('I', "BACKGROUND.png").f('W', 2048).f('H', 1536);
    // The second argument picks the form of the record. For K, form 0 holds a time and a value,
    // and form 1 a value alone, as in "K 255". C works likewise: form 0 has a frame range and form
    // 1 only the name.
    w.i('Z', 1).record('K', 0, {fieldI(0), fieldF(100)});
    w.s('O', "door_01.png:door.png").s('I', "door.png").i('m', 2).f('W', 200).f('H', 400).f('U', 0).f('V', 1);
    w.i('q', 1).i('Q', 4);
    // Four u and v pairs fill the four points that Q 4 declared. A further u would have no point
    // to go to and would be reported.
    w.f('u', -50).f('v', 0).f('u', 50).f('v', 0).f('u', 50).f('v', 200).f('u', -50).f('v', 200);
    w.i('X', 3).record('K', 0, {fieldI(0), fieldF(600)}).record('K', 0, {fieldI(50), fieldF(650)});
    w.record('K', 0, {fieldI(100), fieldF(600)});
    w.i('r', 1).record('K', 1, {fieldF(255)});
    w.s('O', "lantern.png:lantern.png").s('P', "door_01").s('F', "1111011").s('I', "sprites/lantern.png");
    // w and h stand before f because the frame rate needs a sprite sheet to be set on; an f record
    // without one is reported and dropped.
    w.f('w', 0.25f).f('h', 0.5f).f('f', 8).i('s', 3).f('d', 0.5f);
    w.i('X', 1).record('K', 0, {fieldI(0), fieldF(10)});
    w.i('Y', 1).record('K', 1, {fieldF(-20)});
    w.i('A', 2).record('K', 0, {fieldI(0), fieldF(350)}).record('K', 0, {fieldI(40), fieldF(10)});
    w.record('p', 0, {fieldF(0.5f), fieldI(1), fieldI(0), fieldF(0.25f)});
    w.record('T', 0, {fieldI(4), fieldF(1.5f), fieldF(2), fieldI(3), fieldF(0.5f), fieldF(1), fieldI(2),
                      fieldI(16711680)});
    w.s('O', "moth.anim:moth.anim").s('I', "moth.anim");
    w.record('D', 0, {fieldI(1), fieldF(2), fieldF(5), fieldI(0), fieldF(3), fieldF(10), fieldF(10), fieldI(1),
                      fieldI(0), fieldF(4), fieldF(20), fieldF(30), fieldI(1), fieldI(0), fieldF(2), fieldF(50),
                      fieldI(0)});
    w.s('O', "label").s('t', "HINT_LABEL");
    w.record('G', 0, {fieldI(3), fieldI(1), fieldF(255), fieldF(128), fieldF(0), fieldI(1), fieldI(0), fieldF(1.5f),
                      fieldI(0), fieldI(2), fieldI(1), fieldI(1)});
    w.record('C', 0, {fieldS("props"), fieldI(10), fieldI(20)}).s('c', "door_01").s('c', "lantern");
    w.record('C', 1, {fieldS("labels")}).s('c', "label");
    w.s('L', "../common/shelf");
    return w.bytes;
}

// The records follow kShelfText one for one; a change to either side alone makes the two dumps
// differ.
std::vector<uint8_t> shelfCompiled()
{
    SceneFileWriter w;
    w.s('O', "shelf_07.png:shelf.png").s('I', "shelf.png").f('W', 300).f('H', 40);
    return w.bytes;
}

// The dump with the scratch root of the scene's files replaced.
std::string dumpUnder(const HoScene& scene, const std::string& root)
{
    std::string text = dumpScene(scene);
    // The search restarts at the beginning after each replacement. It ends because the replacement
    // does not contain the root being looked for, so every pass leaves one occurrence fewer.
    for (size_t at = text.find(root); at != std::string::npos; at = text.find(root))
        text.replace(at, root.size(), "<root>");
    return text;
}

// The file is written before the scene is made and loaded, and any messages gather in the caller's
// world, where the test reads them afterwards. The returned scene has only had its layout loaded.
std::unique_ptr<HoScene> loadScene(SceneWorld& world, const std::string& text, const char* local = "room")
{
    world.write(std::string("scenes/room/") + local + ".scene", text);
    auto scene = world.makeScene(local);
    scene->loadLayout();
    return scene;
}

} // namespace

TEST(HoSceneFile, TextAndCompiledTwinGiveTheSameScene)
{
    SceneWorld world;
    world.write("text/scenes/room/room.scene", kWorkshopText);
    world.write("text/scenes/common/shelf.scene", kShelfText);
    world.write("compiled/scenes/room/room.sceneb", workshopCompiled());
    world.write("compiled/scenes/common/shelf.sceneb", shelfCompiled());

    // Both scenes are called room and differ only in their folder. One folder holds just .scene
    // files and the other just .sceneb files, so each load can find only its own kind.
    auto fromText = world.makeScene("room", "text/scenes/room");
    auto fromCompiled = world.makeScene("room", "compiled/scenes/room");
    fromText->loadLayout();
    fromCompiled->loadLayout();
    // The workshop's pictures are not there: each twin tells of every one
    // once, with the file, the place in it and the element.
    ASSERT_EQ(world.messages.size(), 8u) << world.allMessages();
    // Messages come in loading order: the text twin's four are 0 to 3 and the compiled twin's are
    // 4 to 7. Loading the twins in the other order would break these indexes.
    EXPECT_EQ(world.messages[0], "Scene file " + world.path("text/scenes/room/room.scene") + ", line 4: the picture " +
                                     world.path("text/scenes/room/BACKGROUND.png") +
                                     " of element BACKGROUND does not exist; it draws nothing");
    EXPECT_EQ(world.messages[6], "Scene file " + world.path("compiled/scenes/room/room.sceneb") +
                                     ", record at byte 508: the picture sprites/lantern.png of element lantern does "
                                     "not exist; it draws nothing");

    std::string textDump = dumpUnder(*fromText, world.path("text"));
    // Image names hold full paths under text or compiled, so the roots must be made equal before
    // the dumps can be compared.
    EXPECT_EQ(textDump, dumpUnder(*fromCompiled, world.path("compiled")));
    EXPECT_EQ(fromText->elements().count, 6) << textDump;

    // What the records put into the scene.
    HoScene& scene = *fromText;
    ESceneElement* background = scene.findElement("BACKGROUND");
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->z.number, 100.0f) << "a header of one key sets the value and makes no track";
    // A bare file name is joined to the folder of the scene file, unlike the lantern's name, which
    // already has a slash.
    EXPECT_EQ(background->renderable->name, lookupName(world.path("text/scenes/room/BACKGROUND.png").c_str()));

    ESceneElement* door = scene.findElement("door_01");
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->resourceName, lookupName("door.png"));
    // The index is read from the digits that end the name: door_01 gives 1.
    EXPECT_EQ(door->index.number, 1.0f);
    EXPECT_EQ(door->x.number, 600.0f) << "the first key sets the value";
    EXPECT_EQ(door->r.number, 1.0f) << "colour keys are read in 255ths";
    EXPECT_EQ(door->trackEndTime, 100);
    EXPECT_EQ(door->renderable->blendMode, 2);
    ASSERT_EQ(door->hotspotCount, 1);
    ASSERT_EQ(door->hotspots[0].pointCount, 4);
    // Index 2 is the third pair, u 50 and v 200. The x value is kept as written and the y value
    // changes sign.
    EXPECT_EQ(door->hotspots[0].points[2].x, 50.0f);
    EXPECT_EQ(door->hotspots[0].points[2].y, -200.0f) << "file y grows upward";

    ESceneElement* lantern = scene.findElement("lantern");
    ASSERT_NE(lantern, nullptr);
    EXPECT_EQ(lantern->parent, door);
    EXPECT_EQ(lantern->renderable->name, lookupName("sprites/lantern.png")) << "a path with / is kept";
    // The cast is unchecked. It relies on the w and h records having given the lantern a sprite
    // sheet.
    auto* sheet = static_cast<HoSceneImage*>(lantern->renderable.get());
    // w and h are the fraction of the picture that one cell covers: 1 / 0.25 gives 4 columns and 1
    // / 0.5 gives 2 rows.
    EXPECT_EQ(sheet->columns, 4);
    EXPECT_EQ(sheet->rows, 2);
    EXPECT_EQ(sheet->startFrame, 3);
    EXPECT_EQ(sheet->framesPerSecond, 8.0f);
    // The file gives the delay as 0.5 and the sheet keeps it in hundredths, so 0.5 becomes 50.
    EXPECT_EQ(sheet->delay, 50);
    // In 1111011 the fifth character is the only 0, and angle is the flag it clears. The string
    // has seven characters, so flags with a higher index are not touched by it.
    EXPECT_TRUE(lantern->inherit[0] && lantern->inherit[1] && !lantern->inherit[kInheritAngle]);
    EXPECT_TRUE(lantern->inherit[kInheritScaleY]) << "flags beyond the string keep their values";
    EXPECT_FALSE(lantern->inherit[kInheritDepth]) << "an F record always clears depth inheritance";
    EXPECT_EQ(lantern->y.number, -20.0f);
    // The last field of the T record, 16711680, is 0xFF0000 in decimal.
    EXPECT_EQ(lantern->waveTint, 0xFF0000);

    ESceneElement* moth = scene.findElement("moth");
    ASSERT_NE(moth, nullptr);
    ASSERT_EQ(moth->renderable->kind, HoRenderable::kAnimatedImage);
    ASSERT_NE(moth->swing, nullptr);
    EXPECT_EQ(moth->swing->alphaAmplitude, 50.0f);

    ESceneElement* label = scene.findElement("label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textKey.text, lookupName("HINT_LABEL"));
    // The colour 128 is divided by 255, which has no exact float value, hence the tolerance.
    EXPECT_NEAR(label->textColorG.number, 128.0f / 255.0f, 1e-6);
    EXPECT_TRUE(label->textOutline && label->textScaled);

    ESceneElement* shelf = scene.findElement("shelf_07");
    ASSERT_NE(shelf, nullptr) << "the included file adds its elements";
    EXPECT_EQ(shelf->index.number, 7.0f);
    EXPECT_EQ(shelf->renderable->name, lookupName(world.path("text/scenes/common/shelf.png").c_str()))
        << "images of an included file lie in its own folder";

    // The file has six key headers: Z 1, X 3, r 1, X 1, Y 1 and A 2. Only X 3 and A 2 have more
    // than one key, so only the door's x and the lantern's angle get tracks.
    ASSERT_EQ(scene.tracks.count, 2);
    EXPECT_EQ(scene.tracks[0]->element, door);
    EXPECT_EQ(scene.tracks[0]->keyCount, 3);
    EXPECT_EQ(scene.tracks[1]->target, &lantern->angle);

    ESceneGroup* props = scene.findGroup("props");
    ASSERT_NE(props, nullptr);
    EXPECT_EQ(props->frameStart, 10);
    EXPECT_EQ(props->frameEnd, 20);
    // Members go to the group opened last: door_01 and lantern join props, and the next C record
    // sends label to labels instead.
    EXPECT_EQ(props->memberList().count, 2);

    // Scripts reach every element as "$name".
    HoScriptVariable* variable = scene.script->findVariable("$door_01");
    ASSERT_NE(variable, nullptr);
    EXPECT_EQ(variable->value->getElement(), door);

    // Parents come before their children in the draw list.
    EXPECT_LT(scene.drawList.indexOf(door), scene.drawList.indexOf(lantern));
}

TEST(HoSceneFile, RecordsWithoutTheirTargetAreReadAndReported)
{
    SceneWorld world;
    // The line numbers checked below count the newlines in these strings, and the fourth of the u
    // and v strings holds four lines at once. Inserting a record shifts every expected number
    // after it.
    auto scene = loadScene(world,
                           "W 10\n"           // line 1: before any element
                           "K 0 5\n"          // line 2
                           "c nobody\n"       // line 3: before any group
                           "O door\n"
                           "f 8\n"            // line 5: no sprite sheet yet
                           "u 4\n"            // line 6: no polygon
                           "q 1\n"
                           "Q 2\n"
                           "u 1\nv 1\nu 2\nv 2\n"
                           "u 3\n"            // line 13: beyond the polygon's points
                           "Q 3\n"            // line 14: beyond the declared polygons
                           "u 9\nv 9\n"
                           "C things\n"
                           "c ghost\n"        // line 18: no such element
                           "c door\n"
                           "O door_7\n"
                           "O door_picked\n"
                           "W 30\n");
    const ESceneElement* door = scene->findElement("door");
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->width, 0.0f) << "records before the first element do nothing";
    ASSERT_EQ(door->hotspotCount, 1);
    // Q 2 allows two points, so u 3 is refused and does not overwrite the second point, whose x
    // stays 2. The refused Q 3 does not reopen the polygon for u 9 and v 9 either.
    EXPECT_EQ(door->hotspots[0].pointCount, 2);
    EXPECT_EQ(door->hotspots[0].points[1].x, 2.0f);
    EXPECT_EQ(scene->findGroup("things")->memberList().count, 1);
    EXPECT_EQ(scene->findElement("door_7")->index.number, 0.0f) << "one digit after the underscore gives no index";
    const ESceneElement* picked = scene->findElement("door_picked");
    EXPECT_FALSE(picked->visible) << "a name ending in _picked starts hidden";
    EXPECT_EQ(picked->width, 30.0f) << "the records after the bad ones still load";

    std::string file = world.path("scenes/room/room.scene");
    // Only the first entry names std::pair. The list's type is deduced from it and the bare braces
    // convert to that type, so the first entry must keep the name.
    for (auto [line, text] : {std::pair{1, "'W' record comes before any element"},
                              {2, "'K' record comes before any element"},
                              {3, "comes before any group"},
                              {5, "needs a sprite-sheet image"},
                              {6, "no polygon point left"},
                              {13, "no polygon point left"},
                              {14, "more polygons than the 'q' record declared"},
                              {18, "'ghost', which is no element"}}) {
        std::string where = "Scene file " + file + ", line " + std::to_string(line) + ": ";
        EXPECT_TRUE(world.hasMessage({where.c_str(), text})) << where << text << "\n" << world.allMessages();
    }
    EXPECT_EQ(world.messages.size(), 8u) << world.allMessages();
}

TEST(HoSceneFile, CountsFromTheFileAreBounded)
{
    SceneWorld world;
    // The moving element has to stay last. Only its two K lines follow the X record, and the
    // reader limits the track by what the rest of the file could hold, so more text after them
    // could raise the capacity above the bound checked below.
    auto scene = loadScene(world,
                           "O many\nq 150\n"
                           "O none\nq -5\nQ 3\nu 1\n"
                           "O bent\nq 1\nQ -3\nu 1\nv 1\n"
                           "O sheet\nI sheet.png\nw 0.001\nh -2\n"
                           "O moving\nX 2000000000\nK 0 1\nK 10 2\n");
    ESceneElement* many = scene->findElement("many");
    EXPECT_EQ(many->hotspotCount, 100) << "at most 100 polygons";

    ESceneElement* none = scene->findElement("none");
    EXPECT_EQ(none->hotspotCount, 0) << "a negative count allocates nothing";
    EXPECT_EQ(none->hotspots, nullptr);

    ESceneElement* bent = scene->findElement("bent");
    ASSERT_EQ(bent->hotspotCount, 1);
    EXPECT_EQ(bent->hotspots[0].pointCount, 0);
    EXPECT_EQ(bent->hotspots[0].points, nullptr) << "a negative point count allocates nothing";
    // Called by hand so that the centre is worked out for a polygon that exists but has a null
    // point array.
    bent->finishLoading();
    EXPECT_EQ(bent->hotspotCentreX, 0.0f) << "no points: the centre stays at the pivot";

    auto* sheet = static_cast<HoSceneImage*>(scene->findElement("sheet")->renderable.get());
    // w 0.001 asks for 1000 columns, which are cut to 127, while h -2 gives no usable fraction and
    // falls back to one row.
    EXPECT_EQ(sheet->columns, 127) << "1 / 0.001 is beyond the grid's limit";
    EXPECT_EQ(sheet->rows, 1) << "a fraction of 0 or less is one row";

    ASSERT_EQ(scene->tracks.count, 1);
    EXPECT_EQ(scene->tracks[0]->keyCount, 2) << "the keys that follow still fit";
    EXPECT_LE(scene->tracks[0]->capacity, 3) << "room only for the keys the file can hold";

    for (const char* text : {"'q' record has the count 150; at most 100", "'q' record has the negative count -5",
                             "'Q' record has the negative count -3", "gives 1000 cells",
                             "declares 2000000000 keys but the file holds at most"})
        EXPECT_TRUE(world.hasMessage({text})) << text << "\n" << world.allMessages();
}

TEST(HoSceneFile, IncludesThatLoopStopWithAMessage)
{
    SceneWorld world;
    // Two kinds of loop are set up: room includes itself directly, and hall includes cellar, which
    // includes hall again. The records after each refused include must still be read, so last
    // closes the list.
    world.write("scenes/room/room.scene", "O first\nL room\nL hall\nL ../props/crate\nL missing\nO last\n");
    world.write("scenes/room/hall.scene", "O hall_door\nL cellar\n");
    world.write("scenes/room/cellar.scene", "O cellar_door\nL hall\n");
    world.write("scenes/props/crate.scene", "O crate\n");
    auto scene = world.makeScene("room");
    scene->loadLayout();

    std::vector<std::string> names;
    for (ESceneElement* element : scene->elements())
        names.emplace_back(element->name);
    // An include is read in full at the place where it stands. The two hall elements therefore
    // come before crate, and last comes after everything that was included.
    std::vector<std::string> expected = {"first", "hall_door", "cellar_door", "crate", "last"};
    EXPECT_EQ(names, expected);

    std::string room = world.path("scenes/room/room.scene");
    std::string cellar = world.path("scenes/room/cellar.scene");
    EXPECT_TRUE(world.hasMessage({(room + ", line 2: ").c_str(), "room.scene includes itself"}))
        << world.allMessages();
    EXPECT_TRUE(world.hasMessage({(cellar + ", line 2: ").c_str(), "hall.scene includes itself"}))
        << world.allMessages();
    EXPECT_TRUE(world.hasMessage({(room + ", line 5: ").c_str(), "'missing' was not found"})) << world.allMessages();
    EXPECT_EQ(world.messages.size(), 3u) << world.allMessages();
}

// A scene type that reads its files its own way sees the included ones too.
TEST(HoSceneFile, IncludesGoThroughTheScenesOwnReader)
{
    // The override notes each name before handing over to the base reader. The list is complete
    // only if the base reader calls this virtual method again for every L record rather than
    // reading the included file directly.
    struct ReadingScene : HoScene {
        using HoScene::HoScene;
        void loadSceneFile(const char* sceneFolder, const char* sceneName) override
        {
            read.emplace_back(sceneName);
            HoScene::loadSceneFile(sceneFolder, sceneName);
        }
        std::vector<std::string> read;
    };
    SceneWorld world;
    world.write("scenes/room/room.scene", "O first\nL hall\nL room\nO last\n");
    world.write("scenes/room/hall.scene", "O hall_door\nL ../props/crate\n");
    world.write("scenes/props/crate.scene", "O crate\n");
    ReadingScene scene(nullptr);
    scene.setNames("room", nullptr);
    // The path string ends with this statement, so the folder takes the interned name. The name
    // and folder are set by hand because this scene type is not made through makeScene.
    scene.folder = internName(world.path("scenes/room").c_str());
    scene.loadLayout();

    // Names arrive as the L records write them, with ../props/crate unresolved. The second room is
    // noted although it loads nothing: the loop is refused only after the override has been
    // entered.
    EXPECT_EQ(scene.read, (std::vector<std::string>{"room", "hall", "../props/crate", "room"}));
    std::vector<std::string> names;
    for (ESceneElement* element : scene.elements())
        names.emplace_back(element->name);
    EXPECT_EQ(names, (std::vector<std::string>{"first", "hall_door", "crate", "last"}));
    EXPECT_TRUE(world.hasMessage({"room.scene includes itself"})) << "the loop guard still holds";
    EXPECT_EQ(world.messages.size(), 1u) << world.allMessages();
}

TEST(HoSceneFile, DamagedCompiledFilesLoadWhatTheyCan)
{
    SceneWorld world;
    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
        std::vector<std::string> elements;
        const char* message;
    };
    // Each call builds a fresh writer with one sound element, first, of width 5. Every damaged
    // file starts with these bytes, so that element must survive in all cases.
    auto twoElements = [] {
        SceneFileWriter w;
        w.s('O', "first").f('W', 5);
        return w;
    };
    SceneFileWriter unknownTag = twoElements();
    // Tag '~' is byte 126. The record has no fields, and reading goes on with the O record behind
    // it.
    unknownTag.record('~', 0, {}).s('O', "second");
    SceneFileWriter badAlternative = twoElements();
    // A known tag is not enough: W is byte 87, but form 3 of it is unknown, so the record is
    // passed over in the same way.
    badAlternative.record('W', 3, {}).s('O', "second");
    SceneFileWriter cutField = twoElements();
    cutField.s('O', "second").f('H', 2);
    // The two missing bytes belong to the value of H. The O record before it is whole, so second
    // is still created.
    cutField.bytes.resize(cutField.bytes.size() - 2);
    SceneFileWriter cutString = twoElements();
    cutString.s('O', "second_element_name");
    // The cut falls inside the long name. No element is made from the part that is left, which is
    // why this case expects only first.
    cutString.bytes.resize(cutString.bytes.size() - 8);
    SceneFileWriter cutWord = twoElements();
    // One byte is too little to tell tag and form, so the expected message speaks of "the record"
    // without naming a tag.
    cutWord.bytes.push_back('O');

    // The length of the sound part is the lowest offset at which damage can be reported.
    int32_t afterFirst = static_cast<int32_t>(twoElements().bytes.size());
    Case cases[] = {
        {"unknown tag", unknownTag.bytes, {"first", "second"}, "unknown record (tag byte 126, alternative 0)"},
        {"bad alternative", badAlternative.bytes, {"first", "second"}, "unknown record (tag byte 87, alternative 3)"},
        {"cut field", cutField.bytes, {"first", "second"}, "the 'H' record is cut short"},
        {"cut string", cutString.bytes, {"first"}, "the 'O' record is cut short"},
        {"cut word", cutWord.bytes, {"first"}, "the record is cut short"},
    };
    for (const Case& c : cases) {
        // All cases share one world and overwrite the same file, so messages of the case before
        // must go or the count of one would fail.
        world.messages.clear();
        world.write("scenes/room/room.sceneb", c.bytes);
        auto scene = world.makeScene("room");
        scene->loadLayout();
        std::vector<std::string> names;
        for (ESceneElement* element : scene->elements())
            names.emplace_back(element->name);
        EXPECT_EQ(names, c.elements) << c.label;
        EXPECT_EQ(scene->findElement("first")->width, 5.0f) << c.label;
        ASSERT_EQ(world.messages.size(), 1u) << c.label << world.allMessages();
        EXPECT_NE(world.messages[0].find(c.message), std::string::npos) << c.label << world.allMessages();
        // Records after the first element's are where the damage lies.
        std::string where = "Scene file " + world.path("scenes/room/room.sceneb") + ", record at byte ";
        EXPECT_EQ(world.messages[0].rfind(where, 0), 0u) << world.messages[0];
        // The number starts right after the prefix, and stoi stops at the first character that is
        // not a digit.
        int32_t byte = std::stoi(world.messages[0].substr(where.size()));
        EXPECT_GE(byte, afterFirst) << c.label;
    }
}

TEST(HoSceneFile, MissingFileLeavesAnEmptyScene)
{
    SceneWorld world;
    auto scene = world.makeScene("nowhere");
    scene->loadLayout();
    EXPECT_EQ(scene->elements().count, 0);
    EXPECT_TRUE(scene->layoutLoaded);
    // Only the scene's own file may be missing without a word; an include that is not found is
    // reported, as the test with the missing include shows.
    EXPECT_TRUE(world.messages.empty()) << "a scene made by its scripts alone has no file";
}
