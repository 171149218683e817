// Tasks elements get from their names, through real scene files and
// scripts: each shared block the generated declarations include marks the
// task it lands in, so a test sees which block each element got, and the
// links the gameplay code reads are checked beside it.
#include "ContentWorld.h"
#include "SceneFileWriter.h"

#include "Gameplay/HoInventoryItem.h"
#include "Kit/Base/KSystem.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The shared blocks of the game's scripts, each marking its task with its
// own number, and a localization table of a few keys.
class SharedBlockSeam : public TestSeam {
public:
    SharedBlockSeam()
    {
        const char* blocks[] = {"task_portal", "task_inventory", "task_iz",  "task_ho",  "task_dia",
                                "task_iho",    "task_kho",       "task_zz",  "task_mho", "task_dialog"};
        int number = 1;
        for (const char* block : blocks)
            files[std::string("data/scripts/") + block + ".script"] =
                "init { set #@.shared " + std::to_string(number++) + " }\n";
    }
    bool readScriptFile(const char* path, std::string& text) override
    {
        auto found = files.find(path);
        if (found == files.end())
            return TestSeam::readScriptFile(path, text);
        text = found->second;
        return true;
    }
    bool hasLocalizedText(const char* key) override { return localized.count(key) != 0; }

    std::map<std::string, std::string> files;
    std::set<std::string> localized;
};

// The number of the shared block each kind of element includes.
enum SharedBlock {
    kNoBlock = -1,
    kPortalBlock = 1,
    kInventoryBlock,
    kZoomOpenerBlock,
    kHoBlock,
    kDiaBlock,
    kIhoBlock,
    kKhoBlock,
    kZoomBlock,
    kMhoBlock,
    kDialogBlock,
};

class TaskWorld : public ContentWorld {
public:
    TaskWorld() { addGlobal(); }

    // A root scene of the given kind.
    HoScene* addRoot(const char* local, bool gameplay = true)
    {
        HoScene* scene = add(local);
        scene->isRoot = true;
        scene->isGameplay = gameplay;
        return scene;
    }

    // The task of that name in scene's script, without making one.
    static HoScriptTask* findTask(HoScene* scene, const char* name)
    {
        const char* interned = lookupName(name);
        return interned != nullptr ? scene->script->tasks.find(interned) : nullptr;
    }
    // Which shared block ran in the task's `init` (kNoBlock for none).
    static int sharedBlock(HoScriptTask* task)
    {
        EValue* mark = task != nullptr ? task->properties.findValue(internName("shared"), false) : nullptr;
        return mark != nullptr ? static_cast<int>(mark->numberOr(kNoBlock)) : kNoBlock;
    }
    // A named value of the element (null when it has none).
    static EValue* named(ESceneElement* element, const char* valueName)
    {
        ENamedValue* entry = element->getNamedValue(valueName, false);
        return entry != nullptr ? &entry->value : nullptr;
    }
    // The task variable of scene's script, without making it.
    static HoScriptTask* taskVariable(HoScene* scene, const char* variableName)
    {
        HoScriptVariable* variable = scene->script->findVariable(lookupName(variableName));
        return variable != nullptr && variable->value != nullptr ? variable->value->getTask() : nullptr;
    }

    SharedBlockSeam blocks;

private:
    HoScriptContextSeamScope blocksScope_{&blocks};
};

} // namespace

TEST(ESceneElementTasks, PortalsLeadToTheirScenesWithPointerKinds)
{
    TaskWorld world;
    HoScene* street = world.addRoot("street");
    for (const char* target : {"hall", "cellar", "garden", "attic", "roof", "shed", "well"})
        world.add(target);
    HoScene* box = world.add("zz_box", street);
    box->isZoomZone = true;
    HoScene* menu = world.addRoot("menu", false);
    world.files(street,
                "O portal_hall:up\nO portal_cellar:down\nO portal_garden:back\nO portal_attic:left\n"
                "O portal_roof:right\nO portal_shed:pick\nO portal_well:sign\nO portal_moon:up\nO door:up\n",
                "");
    world.files(box, "O portal_hall:up\n", "");
    world.files(menu, "O portal_hall:up\n", "");
    street->load();
    menu->load();
    ASSERT_TRUE(box->loaded);
    EXPECT_TRUE(world.messages.empty()) << world.allMessages();

    struct Case {
        HoScene* scene;
        const char* element;
        const char* target;  // global name, or null for no portal
        int pointerIndex;    // -1: no pointer_index value
        bool back;
    };
    const Case cases[] = {
        {street, "portal_hall", "hall", 2, false},
        {street, "portal_cellar", "cellar", 7, false},
        {street, "portal_garden", "garden", 7, true},
        {street, "portal_attic", "attic", 6, false},
        {street, "portal_roof", "roof", 3, false},
        {street, "portal_shed", "shed", 4, false},
        {street, "portal_well", "well", -1, false},
        {street, "portal_moon", nullptr, -1, false},  // no scene of that name
        {street, "door", nullptr, -1, false},         // no portal name
        {box, "portal_hall", "hall", 2, false},       // zoom zones have portals though not roots
        {menu, "portal_hall", nullptr, -1, false},    // a root scene outside the gameplay has none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene->name) + "::" + c.element);
        ESceneElement* element = c.scene->findElement(c.element);
        ASSERT_NE(element, nullptr);
        HoScene* target = c.target != nullptr ? world.content.findScene(c.target) : nullptr;
        EXPECT_EQ(element->portalScene, target);
        EXPECT_EQ(element->backPortal, c.back);
        EValue* portalScene = TaskWorld::named(element, "portal_scene");
        EXPECT_EQ(portalScene != nullptr ? portalScene->getScene() : nullptr, target);
        EValue* pointerIndex = TaskWorld::named(element, "pointer_index");
        EXPECT_EQ(pointerIndex != nullptr ? pointerIndex->numberOr(-2) : -1, c.pointerIndex);

        HoScriptTask* task = TaskWorld::findTask(c.scene, c.element);
        if (target == nullptr) {
            EXPECT_EQ(task, nullptr) << "no portal, no task";
            continue;
        }
        ASSERT_NE(task, nullptr);
        EXPECT_FALSE(task->isTask) << "portals are actions";
        EXPECT_EQ(task->element, element);
        EXPECT_EQ(task->targetScene, target);
        EXPECT_EQ(TaskWorld::sharedBlock(task), kPortalBlock);
    }
}

TEST(ESceneElementTasks, NumberedPiecesBindOneItemAndCountIt)
{
    TaskWorld world;
    world.content.setLazyLoad(false);
    HoContent& content = world.content;
    for (const char* item : {"key", "a", "_01", "lamp"})
        content.items().add(new HoInventoryItem(item, &content));
    HoInventoryItem* key = content.findInventoryItem("key");
    HoInventoryItem* lamp = content.findInventoryItem("lamp");
    lamp->complex = true;  // a single piece leaves the flag as it was

    HoScene* room = world.addRoot("room");
    HoScene* hall = world.addRoot("hall");
    world.files(room,
                "O key_01:inventory\nO key_02:inventory\nO a_01:inventory\nO _01:inventory\n"
                "O lamp:inventory\nO ghost:inventory\n",
                "init { set ##keys $key_01.inventory.total_count }\n");
    world.files(hall, "O key:inventory\n", "");
    world.content.globalScene()->load();
    room->load();
    EXPECT_TRUE(world.messages.empty()) << world.allMessages();

    struct Case {
        const char* element;
        const char* item;  // null: stands for no item
    };
    const Case cases[] = {
        {"key_01", "key"}, {"key_02", "key"}, {"a_01", "a"}, {"_01", "_01"}, {"lamp", "lamp"}, {"ghost", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        ESceneElement* element = room->findElement(c.element);
        ASSERT_NE(element, nullptr);
        HoInventoryItem* item = c.item != nullptr ? content.findInventoryItem(c.item) : nullptr;
        EXPECT_EQ(element->inventory.getInventoryItem(), item);
        if (item == nullptr) {
            EXPECT_TRUE(element->inventory.isNone());
        }
        HoScriptTask* task = TaskWorld::findTask(room, c.element);
        ASSERT_NE(task, nullptr) << "every inventory element gets its task, item or not";
        EXPECT_TRUE(task->isTask);
        EXPECT_EQ(task->element, element);
        EXPECT_EQ(TaskWorld::sharedBlock(task), kInventoryBlock);
    }

    EXPECT_EQ(key->totalCount(), 2);
    EXPECT_EQ(key->maxCountValue.number, 2.0f);
    EXPECT_TRUE(key->complex);
    EXPECT_EQ(world.global("##keys"), 2.0f) << "scripts read the count through the element";
    EXPECT_EQ(content.findInventoryItem("a")->totalCount(), 1);
    EXPECT_TRUE(content.findInventoryItem("a")->complex);
    EXPECT_FALSE(content.findInventoryItem("_01")->complex) << "a three-character name keeps its digits";
    EXPECT_EQ(lamp->totalCount(), 1);
    EXPECT_TRUE(lamp->complex);

    // With lazy loading the counts come from the content's count file.
    world.content.setLazyLoad(true);
    hall->load();
    EXPECT_EQ(hall->findElement("key")->inventory.getInventoryItem(), key);
    EXPECT_EQ(key->totalCount(), 2);
}

TEST(ESceneElementTasks, SceneEntrancesLinkTheirScenesAndTasks)
{
    TaskWorld world;
    HoScene* room = world.addRoot("room");
    HoScene* desk = world.add("desk", room);
    desk->isHiddenObject = true;
    HoScene* chat = world.add("chat", room);
    HoScene* puzzle = world.add("puzzle", room);
    HoScene* lock = world.add("lock", room);
    HoScene* box = world.add("zz_box", room);
    box->isZoomZone = true;
    HoScene* drawer = world.add("zz_drawer", room);
    drawer->isZoomZone = true;
    HoScene* vitrine = world.add("vitrine", room);
    HoScene* chess = world.add("mg_chess", room);
    world.files(room,
                "O desk:ho\nO shelf:ho_2\nO chat:dia\nO puzzle:iho_a\nO lock:kho\nO zz_box\nO vitrine:mho\n"
                "O mg_chess\nO dialog_old\nO iz_window\nO hole:hoax\n",
                "");
    // In the zoom zone: a zoom zone named under the parent's prefix, and one
    // naming the zone itself.
    world.files(box, "O zz_drawer\nO zz_box\n", "");
    for (HoScene* child : {desk, chat, puzzle, lock, drawer, vitrine, chess})
        world.files(child, "", "");
    room->load();
    EXPECT_TRUE(world.messages.empty()) << world.allMessages();

    struct Case {
        HoScene* scene;
        const char* element;
        int block;            // the shared block of its task, kNoBlock: no declaration
        bool isTask;
        HoScene* target;      // the task's target scene
    };
    const Case cases[] = {
        {room, "desk", kHoBlock, true, desk},
        {room, "shelf", kHoBlock, true, nullptr},  // declared even without its scene
        {room, "chat", kDiaBlock, true, chat},
        {room, "puzzle", kIhoBlock, true, puzzle},
        {room, "lock", kKhoBlock, true, lock},
        {room, "zz_box", kZoomBlock, true, box},
        {room, "vitrine", kMhoBlock, true, vitrine},
        {room, "mg_chess", kNoBlock, false, chess},  // no text, only the links
        {room, "dialog_old", kDialogBlock, true, nullptr},
        {room, "iz_window", kZoomOpenerBlock, false, nullptr},
        {box, "zz_drawer", kZoomBlock, true, drawer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        HoScriptTask* task = TaskWorld::findTask(c.scene, c.element);
        ASSERT_NE(task, nullptr);
        EXPECT_EQ(TaskWorld::sharedBlock(task), c.block);
        EXPECT_EQ(task->isTask, c.isTask);
        EXPECT_EQ(task->targetScene, c.target);
    }
    for (const char* nothing : {"hole"})
        EXPECT_EQ(TaskWorld::findTask(room, nothing), nullptr) << nothing << ": \"hoax\" is no \"ho\" kind";
    ESceneElement* selfZoom = box->findElement("zz_box");
    EXPECT_EQ(TaskWorld::findTask(box, "zz_box"), nullptr) << "a zoom zone naming itself gets no task";
    EXPECT_EQ(TaskWorld::named(selfZoom, "zz_scene"), nullptr);

    // The found scenes know the task that opens them.
    HoScriptTask* deskTask = TaskWorld::findTask(room, "desk");
    EXPECT_EQ(TaskWorld::taskVariable(desk, "#ho_task"), deskTask);
    EValue* hoScene = deskTask->properties.findValue(internName("ho_scene"), false);
    ASSERT_NE(hoScene, nullptr);
    EXPECT_EQ(hoScene->getScene(), desk) << "the generated init names the hidden-object scene";
    EXPECT_EQ(room->findElement("desk")->hoScene, desk);
    EXPECT_EQ(TaskWorld::taskVariable(chat, "#dia_task"), TaskWorld::findTask(room, "chat"));
    EXPECT_EQ(room->findElement("chat")->hoScene, nullptr) << "dialogue elements keep no link";
    EXPECT_EQ(puzzle->script->findVariable(lookupName("#ho_task")), nullptr);
    EXPECT_EQ(TaskWorld::taskVariable(box, "#zz_task"), TaskWorld::findTask(room, "zz_box"));
    EXPECT_EQ(TaskWorld::taskVariable(drawer, "#zz_task"), TaskWorld::findTask(box, "zz_drawer"));

    ESceneElement* zoom = room->findElement("zz_box");
    EXPECT_EQ(zoom->zoomZoneScene, box);
    EXPECT_EQ(TaskWorld::named(zoom, "zz_scene")->getScene(), box);

    HoScriptTask* vitrineTask = TaskWorld::findTask(room, "vitrine");
    EXPECT_EQ(TaskWorld::taskVariable(vitrine, "#zz_task"), vitrineTask);
    EXPECT_EQ(TaskWorld::taskVariable(vitrine, "#ho_task"), vitrineTask);
    ESceneElement* mho = room->findElement("vitrine");
    EXPECT_EQ(mho->zoomZoneScene, vitrine);
    EXPECT_EQ(mho->hoScene, vitrine);
    EXPECT_EQ(TaskWorld::named(mho, "zz_scene")->getScene(), vitrine);

    EXPECT_EQ(TaskWorld::named(room->findElement("mg_chess"), "goto_scene")->getScene(), chess);
    EXPECT_STREQ(room->findElement("iz_window")->tooltipText, "room_iz_window");
}

TEST(ESceneElementTasks, HiddenObjectScenesGiveTheirObjectsRecords)
{
    TaskWorld world;
    world.blocks.localized.insert(internName("room_ho_lamp"));  // a loaded table interns its keys
    HoScene* room = world.addRoot("room");
    HoScene* desk = world.add("desk", room);
    desk->isHiddenObject = true;
    HoScene* drawer = world.add("zz_drawer", room);
    drawer->isZoomZone = true;
    world.files(room, "O desk:ho\n", "");
    world.files(desk, "O ho_lamp\nO ho_vase|3\nO picked_ho_lamp\nO target_lamp\nO lamp\nO zz_drawer\n", "");
    world.files(drawer, "", "");
    // The log keeps 8 KB and drops what does not fit: the lines earlier
    // tests left must not crowd out this load's.
    KSystem::clearLog();
    room->load();

    for (const char* withRecord : {"ho_lamp", "ho_vase|3", "picked_ho_lamp", "target_lamp"})
        EXPECT_NE(desk->findElement(withRecord)->hoInfo, nullptr) << withRecord;
    EXPECT_EQ(desk->findElement("lamp")->hoInfo, nullptr);
    EXPECT_EQ(room->findElement("desk")->hoInfo, nullptr) << "only hidden-object scenes keep records";

    // Listed objects are looked up under the parent's name, up to the "|".
    std::string log = KSystem::logText();
    EXPECT_NE(log.find("Missing localization for room_ho_vase\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Missing localization for room_ho_lamp"), std::string::npos);
    EXPECT_EQ(log.find("Missing localization for target_lamp"), std::string::npos);

    // A zoom zone opened from the hidden-object scene leads back there.
    EXPECT_EQ(drawer->parentScene, desk);
    EXPECT_EQ(drawer->parentSceneValue.getScene(), desk);
    EXPECT_EQ(TaskWorld::taskVariable(drawer, "#zz_task"), TaskWorld::findTask(desk, "zz_drawer"));
}

TEST(ESceneElementTasks, NamesThatAreNoScriptWordsGetNoDeclaration)
{
    // A compiled scene file can hold any characters in a name; a name that
    // would end or open blocks of the declaration is refused.
    TaskWorld world;
    HoScene* room = world.addRoot("room");
    SceneFileWriter compiled;
    compiled.s('O', "dialog_x } include task_portal {:box").s('O', "desk;x:ho").s('O', "dialog_ok:box");
    world.write("scenes/room/room.sceneb", compiled.bytes);
    world.write("scenes/room/room.script", "");
    room->load();

    EXPECT_NE(TaskWorld::findTask(room, "dialog_ok"), nullptr);
    EXPECT_EQ(room->script->tasks.count, 1) << "no other task was declared or made";
    EXPECT_TRUE(world.hasMessage({"dialog_x } include task_portal {", "room", "inline task_dialog"}))
        << world.allMessages();
    EXPECT_TRUE(world.hasMessage({"desk;x", "inline task_ho"})) << world.allMessages();
    EXPECT_EQ(TaskWorld::sharedBlock(TaskWorld::findTask(room, "dialog_ok")), kDialogBlock);
}
