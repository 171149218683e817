// Tests of the scene's pointer pass: the element under the pointer, front
// first, written into the content's pointer slots by its marks; clicks on
// empty space; hidden-object pieces taken into the hand, placed on their
// target or dropped back; found objects collected.
#include "ContentWorld.h"
#include "SceneWorld.h"

#include "Core/HoBuiltinNames.h"
#include "Gameplay/HoContent.h"
#include "Script/HoScriptContext.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Slot = HoKept<ESceneElement> HoPointerSlots::*;

// The slots that expectSlots compares; one left out of this table goes unchecked. The hovered and
// the held element are not among them, so tests read those directly.
const Slot kElementSlots[] = {
    &HoPointerSlots::pointedElement,   &HoPointerSlots::lookPointed,      &HoPointerSlots::lookClicked,
    &HoPointerSlots::pickPointed,      &HoPointerSlots::pickClicked,      &HoPointerSlots::useTargetPointed,
    &HoPointerSlots::useTargetClicked, &HoPointerSlots::gotoPointed,      &HoPointerSlots::gotoClicked,
    &HoPointerSlots::slidePointed,     &HoPointerSlots::slideClicked,     &HoPointerSlots::handTargetPointed,
    &HoPointerSlots::dropTarget,       &HoPointerSlots::clickedElement,   &HoPointerSlots::movePointed,
    &HoPointerSlots::dragElement,
};

// The slots that hold element, all others empty.
void expectSlots(const HoPointerSlots& pointer, const ESceneElement* element, const std::vector<Slot>& filled,
                 const char* label)
{
    int index = 0;
    for (Slot slot : kElementSlots) {
        // A slot is expected to hold the element only when filled names it. An empty filled list
        // therefore expects null in each listed slot, whatever element is passed.
        bool expected = false;
        for (Slot want : filled)
            expected = expected || want == slot;
        EXPECT_EQ(pointer.*slot, expected ? element : nullptr) << label << ", slot " << index++;
    }
}

// Runs in place of script text: it receives the nativeUser set in countCalls, which must therefore
// point at an int that is still alive.
void countCall(void* counter, HoScriptCommand*) { ++*static_cast<int*>(counter); }

// The active scene of a content, with elements placed on the screen.
struct PointerScene {
    explicit PointerScene(SceneWorld& world) : content(nullptr, "data/main", "main")
    {
        // The content owns the scene: the pointer's slots keep its elements
        // until the content goes.
        scene = new HoScene(&content);
        content.registerScene(scene);
        scene->setNames("room", nullptr);
        scene->folder = internName(world.path("scenes/room").c_str());
        content.setActiveScene(scene);
    }

    // Places a square element with x and y at its centre, so one at 520 with size 100 covers 470
    // to 570. A smaller depth lies nearer to the viewer. Both the scene's element list and its
    // draw list are filled by hand here.
    ESceneElement* add(const char* name, float x, float y, float size, float depth = 0)
    {
        ESceneElement* element = scene->newElement();
        element->initFromSceneName(scene, name);
        element->x.setNumber(x);
        element->y.setNumber(y);
        element->z.setNumber(depth);
        element->width = size;
        element->height = size;
        element->finishLoading();
        scene->elements().add(element);
        scene->drawList.add(element);
        return element;
    }
    // One pointer pass with the pointer at (x, y).
    bool update(float x, float y, bool click)
    {
        HoPointerSlots& pointer = content.pointer();
        // Slots of the pass before are emptied first, so that what a test reads afterwards comes
        // from this pass alone. The hand is not emptied by it: a piece taken in one pass is still
        // held in the next.
        pointer.clearForUpdate();
        pointer.x = x;
        pointer.y = y;
        pointer.clickThisTick = click;
        return scene->update();
    }
    // Counts the calls of the scene's script function name.
    int* countCalls(const char* name)
    {
        // Each counter has its own allocation, so pointers returned earlier stay good when the
        // vector grows.
        counters.push_back(std::make_unique<int>(0));
        HoScriptFunction* function = scene->script->getFunction(name);
        function->native = &countCall;
        function->nativeUser = counters.back().get();
        return counters.back().get();
    }

    HoContent content;
    HoScene* scene = nullptr;
    std::vector<std::unique_ptr<int>> counters;
};

} // namespace

// Eight marks are tried with and without a click, each time in a new world so that no slot or
// timer is carried over. The front element has just one mark and the back one is lookable, so a
// pointer that leaked through would show up in the look slots.
TEST(HoSceneUpdate, TheFirstMarkOfTheFrontElementFillsItsSlots)
{
    using Mark = bool ESceneElementFields::*;
    // A click adds to the pointed slots rather than replacing them, so clicked repeats pointed and
    // has one slot more.
    struct Case {
        const char* label;
        Mark mark;
        std::vector<Slot> pointed;  // without a click
        std::vector<Slot> clicked;  // with one
    } cases[] = {
        {"clickable", &ESceneElementFields::clickable, {&HoPointerSlots::pointedElement},
         {&HoPointerSlots::pointedElement, &HoPointerSlots::clickedElement}},
        {"lookable", &ESceneElementFields::lookable, {&HoPointerSlots::lookPointed},
         {&HoPointerSlots::lookPointed, &HoPointerSlots::lookClicked}},
        {"pickable", &ESceneElementFields::pickable, {&HoPointerSlots::pickPointed},
         {&HoPointerSlots::pickPointed, &HoPointerSlots::pickClicked}},
        {"use target", &ESceneElementFields::useTarget,
         {&HoPointerSlots::useTargetPointed, &HoPointerSlots::pointedElement},
         {&HoPointerSlots::useTargetPointed, &HoPointerSlots::pointedElement, &HoPointerSlots::useTargetClicked}},
        {"slidable", &ESceneElementFields::slidable, {&HoPointerSlots::slidePointed},
         {&HoPointerSlots::slidePointed, &HoPointerSlots::slideClicked}},
        {"gotoable", &ESceneElementFields::gotoable, {&HoPointerSlots::gotoPointed, &HoPointerSlots::pointedElement},
         {&HoPointerSlots::gotoPointed, &HoPointerSlots::pointedElement, &HoPointerSlots::gotoClicked}},
        {"movable", &ESceneElementFields::movable, {&HoPointerSlots::pointedElement, &HoPointerSlots::movePointed},
         {&HoPointerSlots::pointedElement, &HoPointerSlots::movePointed, &HoPointerSlots::dragElement}},
        {"rotatable", &ESceneElementFields::rotatable,
         {&HoPointerSlots::pointedElement, &HoPointerSlots::movePointed},
         {&HoPointerSlots::pointedElement, &HoPointerSlots::movePointed, &HoPointerSlots::dragElement}},
    };
    for (const Case& c : cases) {
        for (bool click : {false, true}) {
            SceneWorld world;
            PointerScene room(world);
            // Behind it lies a lookable element, which the front one hides.
            ESceneElement* back = room.add("wall", 500, 500, 400, 10);
            // Both elements cover (500, 500): the wall reaches from 300 to 700, the thing from 470
            // to 570 across and 460 to 560 down. Depth 1 against 10 puts the thing in front.
            ESceneElement* front = room.add("thing", 520, 510, 100, 1);
            room.scene->tick();
            back->lookable = true;
            front->*c.mark = true;
            HoPointerSlots& pointer = room.content.pointer();
            pointer.clearForUpdate();
            pointer.x = 500;
            pointer.y = 500;
            pointer.clickThisTick = click;
            pointer.idleTimers[0] = pointer.idleTimers[1] = 7;
            room.scene->dispatchPointer(false);
            expectSlots(pointer, front, click ? c.clicked : c.pointed, c.label);
            room.scene->settlePointer(true);
            // A click on a lookable, pickable, gotoable, movable or rotatable element sets the
            // second idle timer to 0. A click on a clickable, use target or slidable one leaves it
            // at 7, as does a pass without a click.
            bool resetsIdle = click && c.mark != &ESceneElementFields::clickable &&
                              c.mark != &ESceneElementFields::useTarget && c.mark != &ESceneElementFields::slidable;
            EXPECT_EQ(pointer.idleTimers[1], resetsIdle ? 0.0f : 7.0f) << c.label;
            if (click && c.mark == &ESceneElementFields::movable) {
                // The drag keeps the press point and the distance from it to the element: 520 -
                // 500 = 20 across and 510 - 500 = 10 down.
                EXPECT_EQ(pointer.drag.pressX, 500.0f);
                EXPECT_EQ(pointer.drag.grabOffsetX, 20.0f) << "the element's abs_x minus the pointer";
                EXPECT_EQ(pointer.drag.grabOffsetY, 10.0f);
            }
        }
    }

    // An element without marks lets the pointer through; an inactive
    // clickable one takes it without becoming the pointed element.
    SceneWorld world;
    PointerScene room(world);
    ESceneElement* back = room.add("wall", 500, 500, 400, 10);
    ESceneElement* front = room.add("thing", 520, 510, 100, 1);
    room.scene->tick();
    back->lookable = true;
    HoPointerSlots& pointer = room.content.pointer();
    pointer.x = 500;
    pointer.y = 500;
    room.scene->dispatchPointer(false);
    EXPECT_EQ(pointer.lookPointed, back);
    // Clearing empties lookPointed from the pass before but keeps the pointer's position, which is
    // not set again below.
    pointer.clearForUpdate();
    front->clickable = true;
    // Inactive, the element still hides the lookable wall: the click is noted in clickedElement,
    // while pointedElement and the look slots stay empty.
    front->active.setNumber(0);
    pointer.clickThisTick = true;
    room.scene->dispatchPointer(false);
    expectSlots(pointer, front, {&HoPointerSlots::clickedElement}, "inactive clickable");
    pointer.clearForUpdate();
    // The argument says that the pointer is taken already; no slot is filled then, though both
    // elements still lie under it.
    room.scene->dispatchPointer(true);
    expectSlots(pointer, nullptr, {}, "a pointer already taken");
}

// Runs the whole scene update, so its result and the dummy handler are covered too. The far field
// spans 400 to 600 and the near one 470 to 570, which makes (510, 510) a point of both and (420,
// 420) a point of the far one alone.
TEST(HoSceneUpdate, TheNearestElementTakesTheClickAndEmptySpaceCallsTheDummyHandler)
{
    SceneWorld world;
    PointerScene room(world);
    // Text fields take clicks without hooks.
    ESceneElement* far = room.add("KUIEdit_far", 500, 500, 200, 8);
    ESceneElement* near = room.add("KUIEdit_near", 520, 520, 100, 3);
    int* dummyClicks = room.countCalls("on_dummy_click");
    room.scene->tick();

    EXPECT_TRUE(room.update(510, 510, true));
    EXPECT_EQ(room.content.clickedElement(), near) << "the smaller world depth receives the click";
    EXPECT_TRUE(room.update(420, 420, true));
    EXPECT_EQ(room.content.clickedElement(), far);

    near->visible = false;
    EXPECT_TRUE(room.update(510, 510, true));
    EXPECT_EQ(room.content.clickedElement(), far) << "an invisible element is passed over";
    near->proActive.setNumber(1);
    EXPECT_TRUE(room.update(510, 510, true));
    EXPECT_EQ(room.content.clickedElement(), near) << "unless it is pro-active";

    EXPECT_FALSE(room.update(50, 50, false));
    EXPECT_EQ(*dummyClicks, 0);
    EXPECT_FALSE(room.update(50, 50, true));
    EXPECT_EQ(*dummyClicks, 1) << "a press on empty space calls on_dummy_click once";
    EXPECT_EQ(room.content.clickedElement(), nullptr);
    EXPECT_FALSE(room.update(-5, 50, true)) << "off the screen";
    EXPECT_EQ(*dummyClicks, 2);
}

// The steps build on each other: the held piece, the placed flag and the hook counts last from one
// pass to the next, so their order matters.
TEST(HoSceneUpdate, PiecesGoIntoTheHandAndOntoTheirTarget)
{
    SceneWorld world;
    PointerScene room(world);
    room.scene->isHiddenObject = true;
    ESceneElement* slot = room.add("slot", 1500, 500, 100, 5);
    ESceneElement* piece = room.add("piece", 300, 300, 100, 5);
    ESceneElement* spare = room.add("spare", 700, 300, 100, 5);
    // Both pieces share this item and the same target slot. Each has a target and goes into the
    // hand when clicked; the cup in the next test has none and is collected at once.
    HoSceneHOItem item;
    item.shown = true;
    HoSceneElementHoInfo pieceInfo;
    pieceInfo.item = &item;
    pieceInfo.target = slot;
    piece->hoInfo = &pieceInfo;
    HoSceneElementHoInfo spareInfo;
    spareInfo.item = &item;
    spareInfo.target = slot;
    spare->hoInfo = &spareInfo;
    int* takes = room.countCalls("ho_take");
    int* placings = room.countCalls("ho_placed");
    int* untakes = room.countCalls("ho_untake");
    room.scene->tick();

    // A click on a piece still to be placed takes it into the hand.
    EXPECT_TRUE(room.update(300, 300, true));
    HoPointerSlots& pointer = room.content.pointer();
    EXPECT_EQ(pointer.pickPointed, piece);
    EXPECT_EQ(room.content.heldElement(), piece);
    EXPECT_EQ(*takes, 1);
    EXPECT_EQ(room.scene->script->findVariable("#ho_found_object")->value->getElement(), piece);
    EXPECT_TRUE(piece->isFading() && !piece->fadeIn);

    // Moving it about keeps it in the hand; over its target the pointer
    // points there.
    room.update(900, 900, false);
    EXPECT_EQ(room.content.heldElement(), piece);
    EXPECT_TRUE(room.update(1500, 500, false));
    EXPECT_EQ(pointer.handTargetPointed, slot);
    EXPECT_EQ(room.content.heldElement(), piece);

    // A click on the target places it.
    EXPECT_TRUE(room.update(1500, 500, true));
    EXPECT_EQ(pointer.dropTarget, slot);
    EXPECT_EQ(room.content.heldElement(), nullptr);
    EXPECT_TRUE(room.content.placed());
    EXPECT_TRUE(pieceInfo.foundTriggered);
    EXPECT_FALSE(piece->visible);
    EXPECT_EQ(*placings, 1);

    // Another piece pressed away from its target goes back.
    room.content.setPlaced(false);
    room.update(700, 300, true);
    ASSERT_EQ(room.content.heldElement(), spare);
    // (100, 1200) lies outside the target, which spans 1450 to 1550 across and 450 to 550 down.
    // The press returns true although no element is there, since it lets go of the held piece.
    EXPECT_TRUE(room.update(100, 1200, true));
    EXPECT_EQ(room.content.heldElement(), nullptr);
    EXPECT_EQ(*untakes, 1);
    EXPECT_TRUE(spare->visible && spare->fadeIn);
    // The flag was cleared before this piece was taken, so it would show if letting go counted as
    // placing.
    EXPECT_FALSE(room.content.placed());
    room.update(300, 300, true);
    EXPECT_EQ(room.content.heldElement(), nullptr) << "a placed piece takes no more clicks";
}

// The steps of a pass are called one by one here, because the clickable mark has to be set between
// the reset of the flags and the dispatch. The cup has no target, so the click collects it without
// a way through the hand.
TEST(HoSceneUpdate, FoundObjectsAreCollectedAndRevealTheirListEntry)
{
    SceneWorld world;
    PointerScene room(world);
    room.scene->isHiddenObject = true;
    ESceneElement* entry = room.add("entry_cup", 200, 1400, 100, 2);
    ESceneElement* cup = room.add("cup", 600, 600, 100, 4);
    entry->visible = false;
    HoSceneHOItem item;
    item.shown = true;
    item.elements.add(cup);
    item.elements.add(entry);
    HoSceneElementHoInfo cupInfo;
    cupInfo.item = &item;
    HoSceneElementHoInfo entryInfo;
    cupInfo.picked = entry;
    entry->hoInfo = &entryInfo;
    cup->hoInfo = &cupInfo;
    int* founds = room.countCalls("ho_found");
    room.scene->tick();

    // The hook of a hidden-object scene marks the cup clickable every pass.
    room.scene->resetElementFrameFlags();
    cup->clickable = true;
    HoPointerSlots& pointer = room.content.pointer();
    pointer.clearForUpdate();
    pointer.x = 600;
    pointer.y = 600;
    pointer.clickThisTick = true;
    room.scene->dispatchPointer(false);
    // In the first test a clickable element without hidden-object info fills pointedElement; the
    // cup has such info and fills pickPointed instead.
    EXPECT_EQ(pointer.pickPointed, cup);
    EXPECT_TRUE(cupInfo.found && cupInfo.foundTriggered);
    // Finds are numbered from 1: the item keeps the last number given, and the object keeps its
    // own.
    EXPECT_EQ(item.lastFoundIndex, 1);
    EXPECT_EQ(cupInfo.foundIndex, 1);
    EXPECT_EQ(*founds, 1);
    EXPECT_TRUE(cup->referenced);
    EXPECT_TRUE(entry->visible && entry->isFading()) << "the list entry fades in";
    EXPECT_TRUE(entryInfo.disappearing);
    EXPECT_EQ(entryInfo.disappearTimer, -70);
    EXPECT_TRUE(entry->holdDepth);
    // The entry was placed at depth 2 and the cup at 4, so 1 puts the entry before both.
    EXPECT_EQ(entry->heldZ, 1.0f) << "in front of the nearest element of the scene";

    cup->pick();
    EXPECT_EQ(item.lastFoundIndex, 1) << "a found object is picked once";

    // The list entry is marked as a use target while its item is not
    // complete.
    room.scene->markItemTargets();
    // The check reads the cup: it is marked while lastFoundIndex is 1, and no longer when that is
    // 2, the number of elements the item lists.
    EXPECT_TRUE(cup->useTarget);
    item.lastFoundIndex = 2;
    // Cleared by hand, so that a mark found afterwards could only come from the second call.
    cup->useTarget = false;
    room.scene->markItemTargets();
    EXPECT_FALSE(cup->useTarget);

    entry->getProperty(name_x1)->setNumber(0.6f);
    entry->resetHoValues();
    EXPECT_EQ(entry->getProperty(name_x1)->number, 0.0f);
    EXPECT_EQ(entry->getProperty(name_x2)->number, 1.0f);
}

namespace {

// "O name" at (x, y), size square, as a scene file gives it.
std::string placedElement(const char* name, int x, int y, int size)
{
    // The number after X and Y is the count of keys that follow, and each K line gives a time and
    // a value. For cup at (300, 300) with size 100 the lines are O cup, W 100, H 100, X 1, K 0
    // 300, Y 1, K 0 300.
    const std::string s = std::to_string(size);
    return std::string("O ") + name + "\nW " + s + "\nH " + s + "\nX 1\nK 0 " + std::to_string(x) + "\nY 1\nK 0 " +
           std::to_string(y) + "\n";
}

} // namespace

// The hooks of taking a piece (`ho_take`) or of letting go of the one held
// (`ho_untake`, the global `on_untake_element`) may rebuild the scene with a
// `goto_clean`: nothing of the old scene is then held, hovered or named as
// the found object, and the hook of a piece that went does not run.
TEST(HoSceneUpdate, HooksOfTakingThatRebuildTheSceneLeaveNothingOfItHeld)
{
    enum class Hook { kHoTake, kHoUntake, kUntakeElement };
    const struct Case {
        const char* what;
        Hook hook;
    } cases[] = {
        {"ho_take of the clicked piece", Hook::kHoTake},
        {"ho_untake of the piece held before", Hook::kHoUntake},
        {"on_untake_element of the element held before", Hook::kUntakeElement},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ContentWorld world;
        world.addGlobal(c.hook == Hook::kUntakeElement ? "fun on_untake_element {\n goto_clean room\n}\n" : "");
        HoScene* room = world.add("room");
        // Just one hook in each case contains goto_clean. Where that is not ho_take, ho_take is
        // defined empty, so the rebuild must come from letting go of the lamp.
        const char* roomScript = c.hook == Hook::kHoTake   ? "fun ho_take {\n goto_clean room\n}\n"
                                 : c.hook == Hook::kHoUntake ? "fun ho_untake {\n goto_clean room\n}\nfun ho_take { }\n"
                                                             : "fun ho_take { }\n";
        world.files(room, placedElement("cup", 300, 300, 100) + placedElement("lamp", 700, 300, 100) +
                              placedElement("slot", 1500, 500, 100), roomScript);
        world.content.globalScene()->load();
        room->load();
        room->isHiddenObject = true;
        room->tick();
        ESceneElement* cup = room->findElement("cup");
        ESceneElement* lamp = room->findElement("lamp");
        HoSceneHOItem item;
        item.shown = true;
        HoSceneElementHoInfo cupInfo;
        cupInfo.item = &item;
        cupInfo.target = room->findElement("slot");
        cup->hoInfo = &cupInfo;
        cup->visible = true;
        HoSceneElementHoInfo lampInfo;
        lampInfo.item = &item;
        lampInfo.target = cupInfo.target.get();
        // Info with a target makes the lamp a piece, for which ho_untake is called on letting go.
        // Without it the lamp is an ordinary element and the global on_untake_element runs
        // instead.
        if (c.hook == Hook::kHoUntake)
            lamp->hoInfo = &lampInfo;

        HoPointerSlots& pointer = world.content.pointer();
        // The first case goes through a whole pointer pass, so the rebuild happens while the
        // update is still under way. The others put the lamp in the hand and click the cup
        // directly: taking the cup lets go of the lamp, whose hook rebuilds the room.
        if (c.hook == Hook::kHoTake) {
            pointer.clearForUpdate();
            pointer.x = 300;
            pointer.y = 300;
            pointer.clickThisTick = true;
            room->update();
            pointer.clickThisTick = false;
        } else {
            world.content.setHeldElement(lamp);
            cup->clickPickable();
        }
        // Without a rebuild the empty hand below would prove nothing, so the test stops here. The
        // room object itself is kept and its elements are new; the old cup serves only as an
        // address to compare.
        ASSERT_NE(room->findElement("cup"), cup) << "the room was rebuilt" << world.allMessages();
        EXPECT_EQ(world.content.heldElement(), nullptr);
        EXPECT_EQ(pointer.hoveredElement, nullptr);
        // The rebuilt script may not have the variable at all; its absence and an empty one both
        // mean that the old piece is no longer named.
        HoScriptVariable* found = room->script->findVariable("#ho_found_object");
        EXPECT_TRUE(found == nullptr || found->value->getElement() == nullptr);
        world.tick();
    }
}
