/*
 * Runs the string puzzle on the positions of its pins: strings are compared pair by pair, and the
 * result decides both how each is drawn and when the puzzle ends. afterLayout arms the scene by
 * setting active, newString adds strings for scripts and for both loaders, and tick refreshes each
 * string's tangled mark, which renderStrings then reads to pick a figure. The strings own figures
 * built from templates of the scene, so clear and the destructor delete them before the base class
 * does its part. Loading needs the templates and pins in place, since strings are rebuilt by
 * looking up names.
 */
#include "Gameplay/HoSceneUntangle.h"

#include "Core/HoKept.h"
#include "Core/HoLiveObjects.h"
#include "Core/HoMath.h"
#include "Core/HoMessages.h"
#include "Core/HoNameTable.h"
#include "Gameplay/HoFigure.h"
#include "Kit/KGraphic.h"
#include "Saves/HoSaveStream.h"
#include "Saves/HoXmlArchive.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoRenderable.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptFunction.h"
#include "Script/HoScriptVariable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// Compared with cross products of string directions, not with distances or angles.
constexpr float kEpsilon = 0.0001f;
// Above the 180 degrees an angle can reach, so strings without a common pin pass the angle test
// for any sensible threshold.
constexpr float kNoSharedPin = 1000.0f;
constexpr double kDegreesPerRadian = 180.0 / 3.14159265358979323846;
// More strings than this in a save are taken as damage.
constexpr int32_t kMaxSavedStrings = 100000;
// A string longer than this many stamps (several screens of the narrowest
// figure) is drawn with this many, spread over it.
constexpr int kMaxStringStamps = 10000;

struct Point {
    float x = 0.0f, y = 0.0f;
};

// Gives text even for a null or unnamed pin, so the result can go straight into a std::string or
// an XML attribute.
const char* pinName(const ESceneElement* pin) { return pin != nullptr && pin->name != nullptr ? pin->name : ""; }

// Reads through the pin without a null check; tick deletes strings that lost a pin before
// comparing, and renderStrings skips them.
Point at(const ESceneElement* pin) { return {pin->x.numberOr(0.0f), pin->y.numberOr(0.0f)}; }

float distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The ends of a string moved 1 unit toward each other (not at all when
// they coincide).
void shortened(const ESceneElement* start, const ESceneElement* end, Point& from, Point& to)
{
    from = at(start);
    to = at(end);
    const float length = distance(from, to);
    if (length <= 0.0f)
        return;
    // The unit vector from start to end. Pins at (0,0) and (10,0) give (1,0), so the ends become
    // (1,0) and (9,0). Pulling the ends off the pins keeps two strings that merely meet at a pin
    // from counting as crossing there.
    const float ux = (to.x - from.x) / length, uy = (to.y - from.y) / length;
    from = {from.x + ux, from.y + uy};
    to = {to.x - ux, to.y - uy};
}

// A setting of the scene's script that holds a number, else null.
const EValue* numberSetting(HoScriptContext* script, const char* key)
{
    // A null script, an unknown variable and a value that is not a number all end in null, so
    // callers keep what they had.
    HoScriptVariable* variable = script != nullptr ? script->findVariable(lookupName(key)) : nullptr;
    const EValue* value = variable != nullptr ? variable->value.get() : nullptr;
    return value != nullptr && value->isNumber() ? value : nullptr;
}

} // namespace

// --- Strings -------------------------------------------------------------------

HoSceneUntangle::UntangleString::UntangleString(ESceneElement* startPin, ESceneElement* endPin,
                                                ESceneElement* normalTemplate, ESceneElement* tangledTemplate,
                                                HoScene* ownerScene, bool stretched)
    : start(startPin), end(endPin), scene(ownerScene), stretch(stretched)
{
    if (normalTemplate == nullptr || tangledTemplate == nullptr)
        return;
    // Set before the figures are built from the templates. It changes the scene's own template
    // elements, not a private copy.
    if (stretch) {
        normalTemplate->transform.pivotX.setNumber(1.0f);
        tangledTemplate->transform.pivotX.setNumber(1.0f);
    }
    normalFigure = new HoFigure(scene, normalTemplate);
    tangledFigure = new HoFigure(scene, tangledTemplate);
}

HoSceneUntangle::UntangleString::~UntangleString()
{
    delete normalFigure;
    delete tangledFigure;
}

bool HoSceneUntangle::UntangleString::intersect(const UntangleString& other) const
{
    Point p, pEnd, q, qEnd;
    shortened(start, end, p, pEnd);
    shortened(other.start, other.end, q, qEnd);
    const float dpx = pEnd.x - p.x, dpy = pEnd.y - p.y;
    const float dqx = qEnd.x - q.x, dqy = qEnd.y - q.y;
    // Solves p + t*dp = q + s*dq with cross products. Pins (0,0)-(10,0) against (5,-5)-(5,5)
    // shorten to (1,0)-(9,0) and (5,-4)-(5,4): the denominator is 64 and both numerators are 32,
    // so t and s are 0.5 and the strings cross.
    const float denominator = dpx * dqy - dpy * dqx;
    const float numeratorT = (q.x - p.x) * dqy - (q.y - p.y) * dqx;
    const float numeratorS = (q.x - p.x) * dpy - (q.y - p.y) * dpx;
    // Must come before the parallel test below, which would answer false for strings on one line.
    // No overlap is required, so two strings running straight on through a shared pin tangle as
    // well.
    if (std::fabs(numeratorT) < kEpsilon && std::fabs(numeratorS) < kEpsilon && std::fabs(denominator) < kEpsilon)
        return true;  // on one line
    if (std::fabs(denominator) < kEpsilon)
        return false;
    // Dividing is possible only because near-zero denominators have returned above. Both fractions
    // must lie in 0 to 1, otherwise the lines meet beyond an end of a string.
    const float t = numeratorT / denominator, s = numeratorS / denominator;
    return t >= 0.0f && t <= 1.0f && s >= 0.0f && s <= 1.0f;
}

float HoSceneUntangle::UntangleString::sharedPinAngle(const UntangleString& other, bool& degenerate) const
{
    degenerate = false;
    // The first equal pair among the four ends is taken as the shared pin, and the two ends left
    // over become the far ends of the angle. Pins are compared as elements, so two different pins
    // at the same place are not shared.
    const ESceneElement* pins[4] = {start, end, other.start, other.end};
    for (int i = 0; i < 4; ++i) {
        for (int j = i + 1; j < 4; ++j) {
            if (pins[i] != pins[j])
                continue;
            const ESceneElement* far[2];
            int n = 0;
            for (int k = 0; k < 4; ++k) {
                if (k != i && k != j)
                    far[n++] = pins[k];
            }
            const Point shared = at(pins[i]);
            const float a = distance(shared, at(far[0]));
            const float b = distance(shared, at(far[1]));
            const float c = distance(at(far[0]), at(far[1]));
            // A far end lying on the shared pin gives no direction, and the division below would
            // be by zero.
            if (a <= 0.0f || b <= 0.0f) {
                degenerate = true;
                return 0.0f;
            }
            // Law of cosines. With the shared pin at (0,0) and far ends at (3,0) and (0,4), a, b
            // and c are 3, 4 and 5, the cosine is (9 + 16 - 25) / 24 = 0 and the angle is 90. The
            // clamp keeps rounding from pushing the cosine past 1, where acos gives NaN.
            const double cosine = (double(a) * a + double(b) * b - double(c) * c) / (2.0 * a * b);
            return static_cast<float>(std::acos(std::clamp(cosine, -1.0, 1.0)) * kDegreesPerRadian);
        }
    }
    return kNoSharedPin;
}

bool HoSceneUntangle::stringsTangle(const UntangleString& a, const UntangleString& b, float low)
{
    if (a.intersect(b))
        return true;
    bool degenerate = false;
    // Catches strings that leave one pin almost side by side, which the shortened ends may keep
    // from crossing. With low at 10, an angle of 8 tangles and exactly 10 does not.
    const float angle = a.sharedPinAngle(b, degenerate);
    return degenerate || angle < low;
}

// --- Scene ---------------------------------------------------------------------

HoSceneUntangle::HoSceneUntangle(HoContent* owningContent) : HoScene(owningContent) { liveobjects::madeWhole(this); }

HoSceneUntangle::~HoSceneUntangle()
{
    keptrefs::releasedWhole(this);
    liveobjects::freedWhole(this);
    // Before the base destructor frees the templates.
    clearStrings();
    pins.clear();
}

void HoSceneUntangle::clear()
{
    clearStrings();
    pins.clear();
    active = false;
    HoScene::clear();
}

void HoSceneUntangle::afterLayout()
{
    HoScene::afterLayout();
    // Strings of a layout before: their templates are still in the pools.
    clearStrings();
    pins.clear();
    for (ESceneElement* element : elements()) {
        if (element == nullptr)
            continue;
        // Set on every element of the scene, not just on the pins.
        element->untangle = true;
        if (element->name != nullptr && std::strncmp(element->name, "untangle_pin_", 13) == 0)
            pins.add(element);
    }
    if (pins.count == 0) {
        HoMessages::report("This scene is Untangle mini game but has no pins. Player can't play it.");
        active = false;
        return;
    }
    active = true;
    // A setting that is absent or not a number leaves the field as it was, so a value read at an
    // earlier layout stays in force.
    if (const EValue* low = numberSetting(script, "#UNTANGLE_LOW_ANGLE"))
        lowAngle = low->number;
    if (const EValue* keep = numberSetting(script, "#UNTANGLE_KEEP_STRINGS"))
        keepStrings = keep->number == 1.0f;
    if (const EValue* stretch = numberSetting(script, "#UNTANGLE_STRETCH_STRINGS"))
        stretchStrings = stretch->number == 1.0f;
}

void HoSceneUntangle::tick()
{
    HoScene::tick();
    if (!active)
        return;
    // A script may join a pin of another scene; when that scene's elements
    // go, the string goes with its pin.
    for (int i = strings.count - 1; i >= 0; --i) {
        if (strings.items[i]->start == nullptr || strings.items[i]->end == nullptr)
            delete strings.takeAt(i);
    }
    // All marks are cleared before any pair is compared, because a hit marks both strings;
    // clearing inside the loop below would wipe marks set by earlier pairs.
    for (UntangleString* string : strings)
        string->tangled = false;
    bool anyTangled = false;
    for (UntangleString* a : strings) {
        for (UntangleString* b : strings) {
            // A string lies on one line with itself and would always tangle, hence the a == b
            // test. Each pair is met twice, which only repeats the same marks.
            if (a == b || !stringsTangle(*a, *b, lowAngle))
                continue;
            a->tangled = b->tangled = true;
            anyTangled = true;
        }
    }
    const EValue* block = numberSetting(script, "#UNTANGLE_BLOCK_CHECK");
    // With no strings the puzzle does not count as solved, so it waits until some have been made.
    // While the block holds, the marks above are still refreshed.
    if (anyTangled || strings.count == 0 || (block != nullptr && block->number == 1.0f))
        return;
    // Cleared before the script function runs, so later ticks return early and do not call it
    // again while active stays false.
    active = false;
    if (script != nullptr)
        script->getFunction(internName("on_untangle_game_over"))->call(true, nullptr);
}

// The caller's last argument is ignored; the base draw is passed true.
void HoSceneUntangle::draw(float alpha, ESceneGroup* group, bool) { HoScene::draw(alpha, group, true); }

void HoSceneUntangle::renderStrings()
{
    if (!active && !keepStrings)
        return;
    for (UntangleString* string : strings) {
        if (string->start == nullptr || string->end == nullptr || string->normalFigure == nullptr ||
            string->tangledFigure == nullptr)
            continue;
        HoFigure* figure = string->tangled ? string->tangledFigure : string->normalFigure;
        const Point startPin = at(string->start), endPin = at(string->end);
        // Direction from the end pin back to the start pin, in degrees: start (0,0) and end
        // (100,0) give 180, so the figure's angle becomes -179. The pins are used because the
        // shortened ends of a string under 2 units long have swapped sides.
        const double theta = std::atan2(startPin.y - endPin.y, startPin.x - endPin.x) * kDegreesPerRadian;
        Point from, to;
        shortened(string->start, string->end, from, to);
        const float length = distance(from, to);
        figure->setAngle(static_cast<float>(1.0 - theta));
        if (ESceneElement* element = figure->element; element != nullptr && element->renderable != nullptr) {
            if (KGraphic* graphic = element->renderable->getGraphic())
                graphic->setTextureWrap(K_WRAP_REPEAT);
        }
        // One draw covers the whole string. The flag was fixed when the string was made, so a
        // later change of stretchStrings affects new strings only.
        if (string->stretch) {
            figure->setX(static_cast<float>(roundToInt(from.x)));
            figure->setY(static_cast<float>(roundToInt(from.y)));
            figure->setWidth(length);
            figure->draw(1.0f);
            continue;
        }
        // Stamps one figure width apart, overlapping by a unit; a template
        // narrower than 2 units still moves on by 1 each stamp.
        const float step = std::max(1.0f, static_cast<float>(roundToInt(figure->displayedWidth())) - 1.0f);
        // NaN fails every comparison, so the negated test catches it too; no stamp position can be
        // worked out from such a length.
        if (!(length >= 0.0f) || !std::isfinite(length))
            continue;
        // Counted, not stepped: far enough apart, a float step no longer
        // moves on. Pins dragged or set that far apart keep the string to
        // kMaxStringStamps stamps, spread over it.
        double stamps = std::floor(static_cast<double>(length) / step) + 1.0;
        double spacing = step;
        if (stamps > kMaxStringStamps) {
            if (!string->toldTooLong) {
                HoMessages::report(("Untangle string from " + std::string(pinName(string->start)) + " to " +
                                    pinName(string->end) + " is too long to stamp; drawn with " +
                                    std::to_string(kMaxStringStamps) + " stamps")
                                       .c_str());
                string->toldTooLong = true;
            }
            stamps = kMaxStringStamps;
            // There is one gap fewer than stamps, so the last stamp lands on the end: a length of
            // 19998 over 9999 gaps gives a spacing of 2.
            spacing = static_cast<double>(length) / (kMaxStringStamps - 1);
        }
        for (int stamp = 0; stamp < static_cast<int>(stamps); ++stamp) {
            const double d = stamp * spacing;
            const float f = length > 0.0f ? static_cast<float>(d / length) : 0.0f;
            figure->setX(static_cast<float>(roundToInt(from.x + (to.x - from.x) * f)));
            figure->setY(static_cast<float>(roundToInt(from.y + (to.y - from.y) * f)));
            figure->draw(1.0f);
        }
    }
}

void HoSceneUntangle::newString(ESceneElement* start, ESceneElement* end)
{
    ESceneElement* normal = findElement("untangle_string");
    ESceneElement* tangled = findElement("untangle_string_tangled");
    if (normal == nullptr || tangled == nullptr) {
        HoMessages::report("new_untangle_string() called but cannot find base elements in scene.");
        return;
    }
    // Both templates are known to exist here, so both figures get made. The string starts
    // untangled and is first judged at the next tick.
    auto* string = new UntangleString(start, end, normal, tangled, this, stretchStrings);
    stringDepth = normal->z.numberOr(0.0f);
    strings.add(string);
}

void HoSceneUntangle::clearStrings() { strings.deleteAll(); }

// --- Saving --------------------------------------------------------------------

bool HoSceneUntangle::serializeBinary(HoSaveStream& stream)
{
    if (!HoScene::serializeBinary(stream))
        return false;
    // The layout is this count followed by two names for each string; on loading, the 0 is
    // replaced by the stored count.
    int32_t count = stream.writing ? strings.count : 0;
    if (!stream.serializeBytes(&count, sizeof count))
        return false;
    if (stream.writing) {
        for (UntangleString* string : strings) {
            // A string that lost a pin is still written, with a null name, so the number of pairs
            // agrees with the count.
            const char* startName = string->start != nullptr ? string->start->name : nullptr;
            const char* endName = string->end != nullptr ? string->end->name : nullptr;
            if (!stream.serializeText(startName) || !stream.serializeText(endName))
                return false;
        }
        return true;
    }
    // Checked before the loop so that a damaged count fails the load instead of driving it.
    if (count < 0 || count > kMaxSavedStrings)
        return false;
    for (int32_t i = 0; i < count; ++i) {
        const char* startName = nullptr;
        const char* endName = nullptr;
        if (!stream.serializeText(startName) || !stream.serializeText(endName))
            return false;
        // Both names have been read by now, so a pin that cannot be found drops just this string
        // and the next pair is still read from the right place.
        ESceneElement* start = startName != nullptr ? findElement(startName) : nullptr;
        ESceneElement* end = endName != nullptr ? findElement(endName) : nullptr;
        if (start != nullptr && end != nullptr)
            newString(start, end);
    }
    return true;
}

bool HoSceneUntangle::serializeXml(HoXmlArchive& archive)
{
    if (!HoScene::serializeXml(archive))
        return false;
    if (!archive.cursor)
        return true;
    if (archive.saving) {
        pugi::xml_node list = archive.cursor.append_child("MG_UNTANGLE");
        for (UntangleString* string : strings) {
            pugi::xml_node node = list.append_child("UntangleElement");
            node.append_attribute("StartElement") = pinName(string->start);
            node.append_attribute("StopElement") = pinName(string->end);
        }
        return true;
    }
    // In pugixml a missing child is an empty node without children, so a save lacking the list
    // loads no strings and still succeeds.
    for (pugi::xml_node node : archive.cursor.child("MG_UNTANGLE").children()) {
        pugi::xml_attribute startName = node.attribute("StartElement");
        pugi::xml_attribute endName = node.attribute("StopElement");
        if (!startName || !endName)
            continue;
        ESceneElement* start = findElement(startName.value());
        ESceneElement* end = findElement(endName.value());
        if (start != nullptr && end != nullptr)
            newString(start, end);
    }
    return true;
}
