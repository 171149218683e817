// Tests of scene elements: names from the scene string and the rules names
// carry, world transforms with parent inheritance, the property table, and
// copies that share what the source owns without freeing it.
#include "SceneWorld.h"

#include "Core/HoBuiltinNames.h"
#include "Script/HoScriptClosure.h"
#include "Script/HoScriptContext.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Goes through the same two steps for each test: the scene text is parsed into the element first,
// then the element joins the scene's list. No check is made for a repeated name, and the first
// test does add KUIEdit_name twice. The returned pointer is borrowed, so callers do not delete it.
ESceneElement* addElement(HoScene& scene, const char* sceneText)
{
    ESceneElement* element = scene.newElement();
    element->initFromSceneName(&scene, sceneText);
    scene.elements().add(element);
    return element;
}

// Sets only the local position. The world position in transform stays stale until updateTransform
// runs.
void place(ESceneElement* element, float x, float y)
{
    element->x.setNumber(x);
    element->y.setNumber(y);
}

} // namespace

TEST(ESceneElement, NamesFromTheSceneString)
{
    SceneWorld world;
    auto scene = world.makeScene("room");
    // The rows pin down the parsing rules. Text before the colon gives the name and text after it
    // the resource; without a colon both come from the same text. The extension leaves the name
    // but stays on the resource, and a |2 suffix does the reverse: door.png|2:door|2.png gives
    // door|2 and door.png. An index needs an underscore and two digits after some other text, so
    // key_07 gives 7 while key_7 and _07 give 0. Only a trailing _picked after the ho_ prefix
    // hides an element here.
    struct Case {
        const char* text;
        const char* name;
        const char* resource;
        int index;
        bool visible;
        ElementNamePrefix prefix;
    } cases[] = {
        {"door.png:door_a.png", "door", "door_a.png", 0, true, ElementNamePrefix::kNone},
        {"door.png|2:door|2.png", "door|2", "door.png", 0, true, ElementNamePrefix::kNone},
        {"door.png", "door", "door.png", 0, true, ElementNamePrefix::kNone},
        {"door|2", "door|2", "door", 0, true, ElementNamePrefix::kNone},
        {"key_07.png:key.png", "key_07", "key.png", 7, true, ElementNamePrefix::kNone},
        {"key_7", "key_7", "key_7", 0, true, ElementNamePrefix::kNone},
        {"_07", "_07", "_07", 0, true, ElementNamePrefix::kNone},
        {"ho_cup_picked", "ho_cup_picked", "ho_cup_picked", 0, false, ElementNamePrefix::kHiddenObject},
        {"cup_picked_2", "cup_picked_2", "cup_picked_2", 0, true, ElementNamePrefix::kNone},
        {"picked_ho_cup", "picked_ho_cup", "picked_ho_cup", 0, true, ElementNamePrefix::kPickedHiddenObject},
        {"portal_left", "portal_left", "portal_left", 0, true, ElementNamePrefix::kPortal},
        {"zz_desk_01", "zz_desk_01", "zz_desk_01", 1, true, ElementNamePrefix::kZoomZone},
        {"KUIEdit_name", "KUIEdit_name", "KUIEdit_name", 0, true, ElementNamePrefix::kTextInput},
        {"_ho_hud_list", "_ho_hud_list", "_ho_hud_list", 0, true, ElementNamePrefix::kHoHud},
        {"_hud_bar", "_hud_bar", "_hud_bar", 0, true, ElementNamePrefix::kHud},
        {"", "", "", 0, true, ElementNamePrefix::kNone},
    };
    for (const Case& c : cases) {
        ESceneElement* element = addElement(*scene, c.text);
        // Names are compared as pointers, not as characters, so the element has to hold the shared
        // name itself and not a private copy of equal text.
        EXPECT_EQ(element->name, lookupName(c.name)) << c.text;
        EXPECT_EQ(element->resourceName, lookupName(c.resource)) << c.text;
        EXPECT_EQ(element->nameValue.getText(), element->name) << c.text;
        EXPECT_EQ(element->index.number, static_cast<float>(c.index)) << c.text;
        EXPECT_EQ(element->visible, c.visible) << c.text;
        EXPECT_EQ(element->namePrefix(), c.prefix) << c.text;
    }

    // The initial state of an element.
    ESceneElement* fresh = addElement(*scene, "fresh");
    EXPECT_EQ(fresh->x.number, 1024.0f) << "the screen centre";
    EXPECT_EQ(fresh->y.number, 768.0f);
    EXPECT_EQ(fresh->charsCount.number, -1.0f);
    EXPECT_TRUE(ESceneElement::isActive(fresh));
    EXPECT_FALSE(ESceneElement::isProActive(fresh));
    EXPECT_EQ(fresh->pointerIndex, 255);
    EXPECT_EQ(fresh->transform.pivotX.number, 0.5f);
    // All inheritance flags start on, so a test that wants world coordinates or an unscaled child
    // has to switch them off itself.
    for (bool flag : fresh->inherit)
        EXPECT_TRUE(flag);
    // These two values are what scripts see as the element and its scene. The first points back at
    // its own element, so a copied element has to re-point it.
    EXPECT_EQ(fresh->selfValue.getElement(), fresh);
    EXPECT_EQ(fresh->sceneValue.getScene(), scene.get());

    // Finishing gives the HUD roles and the text field.
    ESceneElement* field = addElement(*scene, "KUIEdit_name");
    // The word journal appears only after the colon, so the journal flag checked below must come
    // from the resource part, while the hud flag comes from the name's prefix.
    ESceneElement* bar = addElement(*scene, "_hud_bar:journal");
    field->finishLoading();
    bar->finishLoading();
    // An assertion that stops the test, because the lines below read through this pointer.
    ASSERT_NE(field->textInput, nullptr);
    EXPECT_TRUE(field->textInputOn);
    EXPECT_EQ(field->textInput->limit, 12);
    EXPECT_TRUE(bar->hud && bar->journal && !bar->hoHud);
}

TEST(ESceneElement, WorldTransformFollowsTheParent)
{
    SceneWorld world;
    auto scene = world.makeScene("room");
    ESceneElement* parent = addElement(*scene, "parent");
    ESceneElement* child = addElement(*scene, "child");
    // The link alone moves nothing. The child takes the parent's placement when its own
    // updateTransform runs.
    child->parent = parent;

    // Screen y grows downwards, so an inheriting child at (10, 20) under a parent at (100, 100)
    // lands at (110, 80). Turned by 90 degrees, the offset (10, 0) becomes (0, -10) and gives
    // (100, 90). Without the position flags the child's x and y are world coordinates, yet the
    // parent's angle still swings them: (110, 100) is also 10 to the right of the parent and ends
    // at (100, 90).
    struct Case {
        const char* label;
        float parentAngle, parentScale;
        bool positionFlags;
        float childX, childY;
        float expectX, expectY;
    } cases[] = {
        // Inheriting children's local y axis points up.
        {"inheriting, turned 90", 90, 1, true, 10, 0, 100, 90},
        {"inheriting, not turned", 0, 1, true, 10, 20, 110, 80},
        {"world coordinates, turned 90", 90, 1, false, 110, 100, 100, 90},
        {"world coordinates, not turned", 0, 1, false, 110, 100, 110, 100},
        {"inheriting, scaled 2", 0, 2, true, 10, 0, 120, 100},
    };
    for (const Case& c : cases) {
        place(parent, 100, 100);
        parent->angle.setNumber(c.parentAngle);
        // The last row leaves the parent at scale 2, and the size checks after the loop depend on
        // that. A row added at the end with another scale would break them.
        parent->sx.setNumber(c.parentScale);
        parent->sy.setNumber(c.parentScale);
        place(child, c.childX, c.childY);
        child->inherit[kInheritX] = child->inherit[kInheritY] = c.positionFlags;
        // The parent goes first, because the child works from the parent's finished transform. In
        // the other order each row would be checked against the previous row's parent.
        parent->updateTransform();
        child->updateTransform();
        EXPECT_NEAR(child->transform.absX.number, c.expectX, 1e-3) << c.label;
        EXPECT_NEAR(child->transform.absY.number, c.expectY, 1e-3) << c.label;
    }

    // Scale: the parent's scale moves the child always, sizes it only with
    // the scale flags; angle and depth add up under their flags.
    parent->angle.setNumber(30);
    parent->z.setNumber(5);
    child->angle.setNumber(15);
    child->z.setNumber(1);
    child->offsetZ.setNumber(0.5f);
    child->width = 40;
    child->height = 10;
    child->inherit[kInheritX] = child->inherit[kInheritY] = true;
    child->inherit[kInheritScaleX] = child->inherit[kInheritScaleY] = false;
    child->inherit[kInheritDepth] = false;
    parent->updateTransform();
    child->updateTransform();
    // The parent's scale of 2 is ignored while the scale flags are off, so the width stays 40.
    // With the flags on, it becomes 80 and the height goes from 10 to 20.
    EXPECT_EQ(child->transform.w.number, 40.0f);
    EXPECT_EQ(child->transform.absAngle.number, 45.0f);
    // Without the depth flag only the child's own values count: 1 + 0.5 = 1.5. With it the
    // parent's z joins in: 5 + 1 + 0.5 = 6.5.
    EXPECT_EQ(child->getDepth(), 1.5f);
    child->inherit[kInheritScaleX] = child->inherit[kInheritScaleY] = true;
    child->inherit[kInheritAngle] = false;
    child->inherit[kInheritDepth] = true;
    // Only the child's flags changed, so the parent's transform is still current and need not be
    // worked out again.
    child->updateTransform();
    EXPECT_EQ(child->transform.w.number, 80.0f);
    EXPECT_EQ(child->transform.h.number, 20.0f);
    EXPECT_EQ(child->transform.absAngle.number, 15.0f);
    EXPECT_EQ(child->getDepth(), 6.5f);

    // Held values win over the local ones; the hot-spot centre is not turned.
    child->holdPosition = true;
    child->heldX = 3;
    child->heldY = 4;
    child->hotspotCentreX = 7;
    // Angle 30 and scale 2 are still set from the checks above. Clearing them makes the expected
    // positions plain sums.
    parent->angle.setNumber(0);
    parent->sx.setNumber(1);
    parent->sy.setNumber(1);
    parent->updateTransform();
    child->updateTransform();
    // The update writes the held value into the local x itself, so whatever x held before is lost.
    EXPECT_EQ(child->x.number, 3.0f);
    EXPECT_NEAR(child->transform.absX.number, 103.0f, 1e-4);
    // The held y of 4 still counts upwards from the parent: 100 - 4 = 96.
    EXPECT_NEAR(child->transform.absY.number, 96.0f, 1e-4);
    // 103 + 7 = 110. The child still has its own angle of 15, and turning the offset by it would
    // give about 109.76, which the tolerance rejects.
    EXPECT_NEAR(child->cx.number, 110.0f, 1e-4);
}

TEST(ESceneElement, SceneTicksParentsBeforeChildren)
{
    SceneWorld world;
    // Lamp hangs on arm and arm on base, listed in reverse, so ticking in file order would place
    // lamp from a parent not yet placed. The expected x is 5 + 10 + 200 = 215.
    world.write("scenes/room/room.scene",
                "O lamp\nP arm\nX 1\nK 0 5\n"  // the child comes first in the file
                "O arm\nP base\nX 1\nK 0 10\n"
                "O base\nX 1\nK 0 200\nY 1\nK 0 300\n"
                "O self\nP self\n"
                "O loop_a\nP loop_b\nO loop_b\nP loop_a\n");
    auto scene = world.makeScene("room");
    scene->loadLayout();
    std::vector<std::string> order;
    for (ESceneElement* element : scene->drawList)
        order.emplace_back(element->name);
    std::vector<std::string> expected = {"base", "self", "arm", "lamp", "loop_a", "loop_b"};
    EXPECT_EQ(order, expected) << "roots, then children of placed parents, then parent loops in file order";
    EXPECT_EQ(scene->findElement("self")->parent, nullptr) << "an element naming itself as parent is a root";

    scene->tick();
    const ESceneElement* lamp = scene->findElement("lamp");
    EXPECT_NEAR(lamp->transform.absX.number, 215.0f, 1e-3) << "offsets add up along the chain in one tick";
    EXPECT_NEAR(lamp->initialAbsX, 215.0f, 1e-3) << "the first tick keeps the initial placement";

    // Raising the arm moves it and its child to the end of the draw list.
    scene->raiseElement(scene->findElement("arm"));
    // The arm stays ahead of its child even at the end of the list, which keeps the parent-first
    // order that tick relies on.
    EXPECT_EQ(scene->drawList[scene->drawList.count - 2], scene->findElement("arm"));
    EXPECT_EQ(scene->drawList[scene->drawList.count - 1], lamp);
    // Following children from here leads back to loop_a, so the walk has to stop by itself. The
    // count of 6 shows that elements were moved, neither lost nor listed twice.
    scene->raiseElement(scene->findElement("loop_a"));  // a parent loop ends
    EXPECT_EQ(scene->drawList.count, 6);
}

TEST(ESceneElement, PropertyTable)
{
    SceneWorld world;
    auto scene = world.makeScene("room");
    ESceneElement* parent = addElement(*scene, "parent");
    ESceneElement* element = addElement(*scene, "door");
    element->parent = parent;

    // Each row pairs a name with the address of a field. Comparing addresses proves that a script
    // writing through the result changes the element itself, which an equal number in a copy would
    // not show.
    struct Slot {
        const char* name;
        const EValue* value;
    } slots[] = {
        {name_x, &element->x},
        {name_offset_z, &element->offsetZ},
        {name_alpha, &element->alpha},
        {name_abs_x, &element->transform.absX},
        {name_abs_angle, &element->transform.absAngle},
        {name_w, &element->transform.w},
        {name_cy, &element->cy},
        {name_name, &element->nameValue},
        {name_scene, &element->sceneValue},
        {name_no_serialize, &element->noSerialize},
        {name_text_color_b, &element->textColorB},
        {name_vspace, &element->vspace},
        {name_current_frame, &element->currentFrame},
        {name_ignore_camera, &element->ignoreCamera},
    };
    for (const Slot& slot : slots)
        EXPECT_EQ(element->getProperty(slot.name), slot.value) << slot.name;

    // Every look-up marks the element and its ancestors changed.
    element->changed = parent->changed = false;
    // Called only for its side effect on the changed flags; the returned value is not needed.
    element->getProperty(name_x);
    EXPECT_TRUE(element->changed && parent->changed);

    EValue* parentValue = element->getProperty(name_parent);
    EXPECT_EQ(parentValue->getElement(), parent);
    EXPECT_EQ(parent->getProperty(name_parent)->type, vtElement) << "an element value with a null payload";
    EXPECT_EQ(parent->getProperty(name_parent)->pointer, nullptr);

    EValue* x1 = element->getProperty(name_x1);
    ASSERT_NE(x1, nullptr);
    EXPECT_EQ(element->getProperty(name_x1), x1) << "the crop pair is made once";
    EXPECT_EQ(x1->number, 0.0f);
    EXPECT_EQ(element->getProperty(name_x2)->number, 1.0f);
    EXPECT_EQ(element->getProperty(name_y2)->number, 1.0f);

    EXPECT_EQ(element->getProperty(name_ho_text_x), nullptr) << "no hidden-object item";
    HoSceneHOItem item;
    item.x = 12;
    HoSceneElementHoInfo info;
    info.item = &item;
    element->hoInfo = &info;
    EXPECT_EQ(element->getProperty(name_ho_text_x)->number, 12.0f);
    // Both the item and its info are locals that die before the scene does, so the element must
    // not keep pointing at them. Clearing the link also takes the slot away for the last checks of
    // this test.
    element->hoInfo = nullptr;

    EXPECT_EQ(element->getProperty(internName("wobble")), nullptr);

    // Through values, other names reach the named values.
    EValue reference = EValue::makePointer(vtElement, element);
    EValueEntities& entities = EValueEntities::current();
    element->referenced = false;
    // The last argument asks for a missing value to be created. An element's own properties come
    // first, so x resolves to the field and no named value is made.
    EXPECT_EQ(entities.findProperty(reference, name_x, true), &element->x);
    EXPECT_TRUE(element->referenced);
    EValue* wobble = entities.findProperty(reference, internName("wobble"), true);
    ASSERT_NE(wobble, nullptr);
    EXPECT_EQ(element->getNamedValue("wobble", false)->name, lookupName("wobble"));
    EXPECT_EQ(entities.findProperty(reference, internName("never"), false), nullptr);
    // A built-in name without a slot now is no named value either.
    EXPECT_EQ(entities.findProperty(reference, name_ho_text_x, true), nullptr);
    EXPECT_EQ(element->namedValues.findValue(name_ho_text_x, false), nullptr);
}

TEST(ESceneElement, CopySharesWhatTheSourceOwnsWithoutFreeingIt)
{
    SceneWorld world;
    auto scene = world.makeScene("room");
    ESceneElement* source = addElement(*scene, "KUIEdit_name:hero.spine");
    source->finishLoading();
    source->setSpine(new SpineAnimation("a.atlas", "a.json", scene->name));
    source->setShader(new HoShader());
    source->setSwing(new ESceneElementSwing());
    source->pickMask = new uint8_t[4]();
    auto* fadeEnd = new HoScriptClosure();
    source->fadeEndClosure = fadeEnd;
    // The closure is now reachable from both the element and the scene's list, so dropping it from
    // a copy must leave both of these alone.
    scene->closures.add(fadeEnd);
    source->namedValues.find(internName("wobble"), true);
    source->x.setNumber(42);

    // The copy is not put into the scene, so the test has to delete it. The clone made further
    // down belongs to the scene and must not be deleted here.
    ESceneElement* copy = ESceneElement::constructCopy(*source);
    EXPECT_EQ(copy->x.number, 42.0f);
    EXPECT_EQ(copy->selfValue.getElement(), copy) << "a copy refers to itself";
    EXPECT_EQ(copy->shader, source->shader);
    EXPECT_EQ(copy->spine, source->spine);
    EXPECT_EQ(copy->textInput, source->textInput);
    EXPECT_EQ(copy->fadeEndClosure, fadeEnd);
    // Unlike the shared pointers above, the swing, the pick mask and the named values are left out
    // of the copy, so it starts without them.
    EXPECT_EQ(copy->swing, nullptr);
    EXPECT_EQ(copy->pickMask, nullptr);
    EXPECT_EQ(copy->namedValues.count(), 0);

    // A copy that takes a closure of its own leaves the source's alone.
    copy->dropPendingClosures();
    EXPECT_EQ(copy->fadeEndClosure, nullptr);
    EXPECT_EQ(source->fadeEndClosure, fadeEnd);
    EXPECT_TRUE(scene->closures.contains(fadeEnd));

    // Deleting the copy frees nothing of the source's (the sanitizer build
    // reports any double free or later use).
    delete copy;
    ASSERT_NE(source->textInput, nullptr);
    // Writing and reading through the shared objects after the copy is gone touches their memory,
    // which is what lets a sanitizer notice an early free.
    source->textInput->text = "still here";
    source->shader->descriptionPath = "still here";
    EXPECT_EQ(source->spine->atlasPath, "a.atlas");
    EXPECT_EQ(source->fadeEndClosure->countdown, 0);

    // A clone in the scene is freed with it; the source frees its own once.
    ESceneElement* clone = scene->cloneElement(source, "hero_clone");
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(scene->findElement("hero_clone"), clone);
    EXPECT_EQ(clone->resourceName, nullptr);
    EXPECT_TRUE(clone->placedInDrawList);
    EXPECT_EQ(scene->drawList[scene->drawList.count - 1], clone);
    EXPECT_TRUE(scene->hasPendingElementCallbacks());
    // Destroys the scene while callbacks are still pending. Source and clone dangle from here on.
    scene.reset();
}

TEST(ESceneElement, TrackCopiesAreRelativeForPositions)
{
    SceneWorld world;
    world.write("scenes/room/room.scene",
                "O mover\nX 3\nK 0 100\nK 10 150\nK 20 90\nA 2\nK 0 350\nK 10 10\n"
                "O child\nP mover\nX 2\nK 0 100\nK 10 150\nY 2\nK 0 200\nK 10 220\n");
    auto scene = world.makeScene("room");
    scene->loadLayout();
    ASSERT_EQ(scene->tracks.count, 4);
    struct Case {
        int track;
        std::vector<float> values;
    } cases[] = {{0, {0, 50, -10}}, {1, {350, 10}}, {2, {100, 150}}, {3, {0, 20}}};
    // Keys are rebased on the first one: 100, 150, 90 become 0, 50, -10. The angle track keeps 350
    // and 10. For the element with a parent, the x track keeps 100 and 150 while the y track
    // becomes 0 and 20.
    for (const Case& c : cases) {
        EElementAnimation copy(*scene->tracks[c.track]);
        // Stops the test on a wrong count, since the loop below indexes the expected values by
        // key.
        ASSERT_EQ(copy.keyCount, static_cast<int>(c.values.size())) << c.track;
        for (int k = 0; k < copy.keyCount; ++k) {
            EXPECT_EQ(copy.keyValues[k], c.values[k]) << c.track << " key " << k;
            EXPECT_EQ(copy.keyTimes[k], scene->tracks[c.track]->keyTimes[k]);
        }
    }
    EElementAnimation angle(*scene->tracks[1]);
    ESceneElement* child = scene->findElement("child");
    // The target is a pointer to a member, not an address inside the mover, so a track copied from
    // the mover can be applied to the child.
    EXPECT_EQ(&(child->*angle.target), &child->angle) << "a copy drives the same value of any element";
}
