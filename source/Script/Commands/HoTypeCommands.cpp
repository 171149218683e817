// Type tests and look-ups: branching on what a value is (its type, an
// element's parent, particles or video, a point inside an element, two
// elements overlapping) and storing a scene object, function, scene, type
// code, the held element or the transition state into a variable.
//
// A test runs its then-block when the value passes and its else-block
// otherwise; without a then-block it runs nothing at all.
#include "Script/Commands/HoGeometryRoutines.h"

#include "Core/HoAngleTables.h"
#include "Gameplay/HoContent.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoScene.h"
#include "Script/Commands/HoFlowRoutines.h"
#include "Script/HoScriptCommandHandlers.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptContextSeam.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// Tells whether a slot holds a block that can be run. It looks at the parameter itself, without
// context->read, and a vtBlock value with a null pointer fails, as does a slot for which parameter
// gives null.
bool isBlockSlot(HoScriptCommand* command, int slot)
{
    EValue* value = command->parameter(slot);
    return value != nullptr && value->type == vtBlock && value->getBlock() != nullptr;
}

// Runs the then-block (slot then) when passes, else the else-block (slot
// then + 2); nothing without a then-block.
void branch(HoScriptContext* context, HoScriptCommand* command, int then, bool passes)
{
    if (!isBlockSlot(command, then))
        return;
    // The else-block sits two slots on: with then = 1 a failed test runs slot 3, with then = 3
    // slot 5.
    command->runBlockParameter(context, passes ? then : then + 2, false);
}

// The type tests of signature "*bxb": slot 0 is tested.
template <typename Test>
void typeTest(HoScriptContext* context, HoScriptCommand* command, Test test)
{
    if (!isBlockSlot(command, 1))
        return;
    EValue* value = context->read(command->parameter(0));
    // A value that can't be read counts as failed and takes the else-block, so test is only called
    // with a real value.
    branch(context, command, 1, value != nullptr && test(*value));
}

ESceneElement* elementOf(HoScriptContext* context, HoScriptCommand* command, int slot)
{
    EValue* value = context->read(command->parameter(slot));
    return value != nullptr ? value->getElement() : nullptr;
}

const char* textOf(HoScriptContext* context, HoScriptCommand* command, int slot)
{
    EValue* value = context->read(command->parameter(slot));
    return value != nullptr ? value->getText() : nullptr;
}

// --- Overlap of two turned rectangles ------------------------------------------------------

struct Corner {
    float x;
    float y;
};

// The corners hold the placed shape, while width, height and angle allow a point to be turned back
// into the rectangle's own unturned axes, which collides does for a.
struct TurnedRectangle {
    Corner corners[4];  // K0 (the unturned top-left) .. K3, clockwise
    float width;
    float height;
    float angle;  // degrees
};

// Places the element's box from its pivot, with y growing downwards and a positive angle turning
// anticlockwise on screen. The width runs along (c, -s) and the height along (s, c). Example: w
// 100, h 40, pivot 0.5/0.5 at (200, 100) and angle 90 give c = 0, s = 1, so K0 = (180, 150), K1 =
// (180, 50), K2 = (220, 50) and K3 = (220, 150).
TurnedRectangle worldRectangle(const ESceneElement& element)
{
    const ESceneElementTransform& t = element.transform;
    float px = t.absX.numberOr(0.0f);
    float py = t.absY.numberOr(0.0f);
    float w = t.w.numberOr(0.0f);
    float h = t.h.numberOr(0.0f);
    float u = t.pivotX.numberOr(0.0f);
    float v = t.pivotY.numberOr(0.0f);
    float a = t.absAngle.numberOr(0.0f);
    float c = tableCos(a);
    float s = tableSin(a);
    TurnedRectangle r{};
    r.width = w;
    r.height = h;
    r.angle = a;
    Corner k0{px - c * w * u - s * h * v, py - c * h * v + s * w * u};
    r.corners[0] = k0;
    r.corners[1] = {k0.x + c * w, k0.y - s * w};
    r.corners[2] = {k0.x + c * w + s * h, k0.y + c * h - s * w};
    r.corners[3] = {k0.x + s * h, k0.y + c * h};
    return r;
}

// True when b's corners reach into a or their edges cross. a lying wholly
// inside b without crossing edges is not found: the test is not symmetric.
bool collides(const TurnedRectangle& a, const TurnedRectangle& b)
{
    // K0 and K2 are opposite corners, so their midpoint is the centre at any angle.
    auto centre = [](const TurnedRectangle& r) {
        return Corner{(r.corners[0].x + r.corners[2].x) / 2, (r.corners[0].y + r.corners[2].y) / 2};
    };
    Corner ca = centre(a);
    Corner cb = centre(b);
    // Half the diagonal is the radius of the circle round a rectangle. Sizes 30 x 40 and 60 x 80
    // give 25 + 50 = 75, so with centres more than 75 apart they can't touch and the costlier
    // tests are skipped.
    float reach = std::hypot(a.width, a.height) / 2 + std::hypot(b.width, b.height) / 2;
    if (reach < std::hypot(cb.x - ca.x, cb.y - ca.y))
        return false;

    float turn = a.angle * std::numbers::pi_v<float> / 180.0f;
    for (const Corner& p : b.corners) {
        float dx = p.x - a.corners[0].x;
        float dy = p.y - a.corners[0].y;
        float r = std::hypot(dx, dy);
        // Adding a's angle undoes its turn, since its width runs at minus that angle with y
        // downwards. In the 90 degree example of worldRectangle, K1 lies at (0, -100) from K0: phi
        // is -90 + 90 = 0, which gives x = 100, y = 0, the top-right corner of the unturned box.
        float phi = std::atan2(dy, dx) + turn;
        float x = r * std::cos(phi);
        float y = r * std::sin(phi);
        if (x >= 0 && x <= a.width && y >= 0 && y <= a.height)
            return true;
    }
    // Needed for shapes crossed like a plus sign, where neither has a corner inside the other
    // though their edges meet.
    for (int i = 0; i < 4; ++i) {
        HoSegment edgeA{a.corners[i].x, a.corners[i].y, a.corners[(i + 1) % 4].x, a.corners[(i + 1) % 4].y};
        for (int j = 0; j < 4; ++j) {
            HoSegment edgeB{b.corners[j].x, b.corners[j].y, b.corners[(j + 1) % 4].x, b.corners[(j + 1) % 4].y};
            float x = 0.0f;
            float y = 0.0f;
            if (intersectSegments(edgeA, edgeB, x, y))
                return true;
        }
    }
    return false;
}

} // namespace

// --- Type tests ----------------------------------------------------------------------------

void cmdIfTask(HoScriptContext* context, HoScriptCommand* command)
{
    // The typed getters give null for another type as well as for an empty pointer, so one null
    // check covers both; the similar tests below rely on the same.
    typeTest(context, command, [](const EValue& v) { return v.getTask() != nullptr; });
}

void cmdIfElement(HoScriptContext* context, HoScriptCommand* command)
{
    typeTest(context, command, [](const EValue& v) { return v.getElement() != nullptr; });
}

void cmdIfLinked(HoScriptContext* context, HoScriptCommand* command)
{
    typeTest(context, command, [](const EValue& v) {
        ESceneElement* element = v.getElement();
        return element != nullptr && element->parent != nullptr;
    });
}

void cmdIfSound(HoScriptContext* context, HoScriptCommand* command)
{
    typeTest(context, command, [](const EValue& v) { return v.getSound() != nullptr; });
}

void cmdIfScene(HoScriptContext* context, HoScriptCommand* command)
{
    typeTest(context, command, [](const EValue& v) { return v.getScene() != nullptr; });
}

void cmdIfFunction(HoScriptContext* context, HoScriptCommand* command)
{
    typeTest(context, command, [](const EValue& v) { return v.getFunction() != nullptr; });
}

void cmdIfArray(HoScriptContext* context, HoScriptCommand* command)
{
    typeTest(context, command, [](const EValue& v) { return v.getArray() != nullptr; });
}

void cmdIfSignal(HoScriptContext* context, HoScriptCommand* command)
{
    typeTest(context, command, [](const EValue& v) { return v.getSignal() != nullptr; });
}

void cmdIfParticle(HoScriptContext* context, HoScriptCommand* command)
{
    typeTest(context, command, [](const EValue& v) {
        ESceneElement* element = v.getElement();
        return element != nullptr && element->hasParticles;
    });
}

void cmdIfVideo(HoScriptContext* context, HoScriptCommand* command)
{
    typeTest(context, command, [](const EValue& v) {
        ESceneElement* element = v.getElement();
        return element != nullptr && element->video != nullptr;
    });
}

void cmdIfNumber(HoScriptContext* context, HoScriptCommand* command)
{
    // Goes by the type code, since the number 0 must pass too; a time value fails.
    typeTest(context, command, [](const EValue& v) { return v.isNumber(); });
}

void cmdIfGroup(HoScriptContext* context, HoScriptCommand* command)
{
    typeTest(context, command, [](const EValue& v) { return v.getGroup() != nullptr; });
}

// Stores the parent of the element in slot 1 into slot 0, then runs slot 2. For an element without
// a parent the target is cleared to none only if slot 4 holds an else-block; otherwise it keeps
// its old value.
void cmdIfParent(HoScriptContext* context, HoScriptCommand* command)
{
    EValue* target = context->write(command->parameter(0));
    ESceneElement* element = elementOf(context, command, 1);
    if (target == nullptr || element == nullptr || !isBlockSlot(command, 2))
        return;
    if (element->parent != nullptr) {
        // Set before the block runs, so the block can already use the parent.
        target->setElement(element->parent);
        command->runBlockParameter(context, 2, false);
    } else if (isBlockSlot(command, 4)) {
        target->setNone();
        command->runBlockParameter(context, 4, false);
    }
}

// Compares the type code of slot 0 with the code in slot 2 by the operator text in slot 1; an
// element, for example, enters as the number 4. Unlike in typeTest, a value that can't be read
// runs neither block.
void cmdIfType(HoScriptContext* context, HoScriptCommand* command)
{
    EValue* value = context->read(command->parameter(0));
    EValue* code = context->read(command->parameter(2));
    const char* op = textOf(context, command, 1);
    if (value == nullptr || code == nullptr || op == nullptr || !isBlockSlot(command, 3))
        return;
    EValue type = EValue::makeNumber(static_cast<float>(value->type));
    branch(context, command, 3, compareValues(&type, code, op));
}

void cmdInElement(HoScriptContext* context, HoScriptCommand* command)
{
    ESceneElement* element = elementOf(context, command, 0);
    EValue* x = context->read(command->parameter(1));
    EValue* y = context->read(command->parameter(2));
    // The number shares its bytes with the pointer payload, so both types must be checked before
    // it is read. Without an element or a full pair of numbers neither block runs.
    if (element == nullptr || x == nullptr || !x->isNumber() || y == nullptr || !y->isNumber())
        return;
    branch(context, command, 3, element->hitTest(x->number, y->number));
}

void cmdIsCollided(HoScriptContext* context, HoScriptCommand* command)
{
    ESceneElement* first = elementOf(context, command, 0);
    ESceneElement* second = elementOf(context, command, 1);
    if (first == nullptr || second == nullptr)
        return;
    branch(context, command, 2, collides(worldRectangle(*first), worldRectangle(*second)));
}

// --- Look-ups ------------------------------------------------------------------------------

void cmdGetType(HoScriptContext* context, HoScriptCommand* command)
{
    EValue* target = context->write(command->parameter(0));
    EValue* value = context->read(command->parameter(1));
    if (target == nullptr)
        return;
    // A value that can't be read gives 0, the code of none; a text gives 2.
    target->setNumber(static_cast<float>(value != nullptr ? value->type : vtNone));
}

void cmdGetElement(HoScriptContext* context, HoScriptCommand* command)
{
    EValue* target = context->write(command->parameter(0));
    const char* name = textOf(context, command, 1);
    if (target == nullptr || name == nullptr)
        return;
    // A name that isn't found leaves the target unchanged, so an element stored earlier stays
    // there.
    if (ESceneElement* element = HoScriptContextSeam::current().findElement(context->scene, name))
        target->setElement(element);
}

void cmdGetGroup(HoScriptContext* context, HoScriptCommand* command)
{
    EValue* target = context->write(command->parameter(0));
    const char* name = textOf(context, command, 1);
    if (target == nullptr || name == nullptr)
        return;
    if (ESceneGroup* group = HoScriptContextSeam::current().findGroup(context->scene, name))
        target->setGroup(group);
}

void cmdGetFunction(HoScriptContext* context, HoScriptCommand* command)
{
    EValue* target = context->write(command->parameter(0));
    const char* name = textOf(context, command, 1);
    if (target == nullptr || name == nullptr)
        return;
    if (HoScriptFunction* function = context->getFunction(name))
        target->setFunction(function);
}

void cmdGetScene(HoScriptContext* context, HoScriptCommand* command)
{
    EValue* target = context->write(command->parameter(0));
    const char* name = textOf(context, command, 1);
    if (target == nullptr || name == nullptr)
        return;
    if (context->content != nullptr) {
        // Names are compared by content, so the text need not be interned; the first match wins.
        for (HoScene* scene : context->content->scenes()) {
            if (scene != nullptr && scene->name != nullptr && std::strcmp(scene->name, name) == 0) {
                target->setScene(scene);
                return;
            }
        }
    }
    // Unlike in the other look-ups by name, a miss overwrites the target. As -1 is a number,
    // cmdIfScene on it then takes the else-block.
    target->setNumber(-1.0f);
}

void cmdGetSceneState(HoScriptContext* context, HoScriptCommand* command)
{
    EValue* target = context->write(command->parameter(0));
    if (target != nullptr && context->content != nullptr)
        target->setNumber(static_cast<float>(context->content->transitionState()));
}

void cmdGetPickedElement(HoScriptContext* context, HoScriptCommand* command)
{
    EValue* target = context->write(command->parameter(0));
    if (target == nullptr)
        return;
    // No content and nothing held look alike to the script: both store none, which cmdIfElement
    // sends to its else-block.
    ESceneElement* held = context->content != nullptr ? context->content->heldElement() : nullptr;
    if (held != nullptr)
        target->setElement(held);
    else
        target->setNone();
}
