// Text, array and geometry: localized texts and numbers as text, slicing,
// splitting, searching and joining texts, measuring an element's text,
// counting, sorting and filtering arrays with a script function, and plane
// geometry (distances, angles, radius tests, rescaling, segment crossings,
// the camera's mapping of an element's centre).
//
// Texts these commands store are interned, so they live as long as the
// program. Bad parameters are reported without a line, in the authors' own
// wording (some messages are not in English); the target then keeps its
// value.
#include "Script/Commands/HoGeometryRoutines.h"

#include "Core/ETextEncoding.h"
#include "Core/HoAngleTables.h"
#include "Core/HoNameTable.h"
#include "Game/Strova.h"
#include "Kit/Base/KTextFace.h"
#include "Kit/KTrueText.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneCamera.h"
#include "Gameplay/HoCallOut.h"
#include "Script/Commands/HoFlowRoutines.h"
#include "Script/EValueText.h"
#include "Script/HoScriptCommandHandlers.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptContextSeam.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kEnterParameters = "ERROR: Make sure you enter the correct parameters";
constexpr const char* kEnteredParameters = "ERROR: Make sure you entered the correct parameters";
constexpr const char* kExceedsArray = "ERROR: Entered value exceeds the size of the array.";
constexpr float kDegreesPerRadian = 57.295776f;
// Pieces of string_split are cut to this many bytes.
constexpr size_t kMaxSplitPiece = 258;

const char* textParameter(HoScriptContext* context, HoScriptCommand* command, int slot)
{
    EValue* value = context->read(command->parameter(slot));
    return value != nullptr ? value->getText() : nullptr;
}

void storeText(EValue* target, const std::string& text) { target->setText(internName(text.c_str())); }

// --- Points ----------------------------------------------------------------------------

struct Point {
    float x = 0.0f;
    float y = 0.0f;
};

// The point starting at slot: an element's centre (the element marked
// referenced), else the numbers of slot and slot + 1. next becomes the slot
// after the point.
Point readPoint(HoScriptContext* context, HoScriptCommand* command, int slot, int& next)
{
    EValue* value = context->read(command->parameter(slot));
    if (ESceneElement* element = value != nullptr ? value->getElement() : nullptr) {
        element->referenced = true;
        next = slot + 1;
        return {element->cx.numberOr(0.0f), element->cy.numberOr(0.0f)};
    }
    next = slot + 2;
    return {numberParameter(context, command, slot, 0.0f), numberParameter(context, command, slot + 1, 0.0f)};
}

void readTwoPoints(HoScriptContext* context, HoScriptCommand* command, int slot, Point& first, Point& second)
{
    int next = slot;
    first = readPoint(context, command, slot, next);
    second = readPoint(context, command, next, next);
}

float distance(const Point& a, const Point& b) { return std::hypot(b.x - a.x, b.y - a.y); }

// The result slot of the command's first parameter and the two points after
// it; false, reported, when there is no slot to write.
bool resultAndTwoPoints(HoScriptContext* context, HoScriptCommand* command, EValue*& target, Point& first,
                        Point& second)
{
    target = context->write(command->parameter(0));
    if (target == nullptr) {
        context->reportError(kEnteredParameters);
        return false;
    }
    readTwoPoints(context, command, 1, first, second);
    return true;
}

// --- Script-function tests ---------------------------------------------------------------

// The formal parameters 1..count of function for writing; false when the
// function has no body or one of them does not resolve.
bool functionFormals(HoScriptFunction* function, int count, EValue** formals)
{
    if (function == nullptr || function->funCommand == nullptr || function->context == nullptr)
        return false;
    for (int i = 0; i < count; ++i) {
        formals[i] = function->context->write(function->funCommand->parameter(i + 1));
        if (formals[i] == nullptr)
            return false;
    }
    return true;
}

bool isPositiveNumber(const EValue* value) { return value->isNumber() && value->number > 0.0f; }

// True when function, called with a and b in its first two formals, sets its
// third above 0: a comes before b.
bool compareWithScriptFunction(HoScriptFunction* function, const EValue* a, const EValue* b)
{
    EValue* formals[3] = {};
    if (!functionFormals(function, 3, formals))
        return false;
    formals[0]->assign(a);
    formals[1]->assign(b);
    function->call(false, nullptr);
    return isPositiveNumber(formals[2]);
}

// True when function, called with value in its first formal, sets its second
// above 0. The second formal is not cleared between calls.
bool filterWithScriptFunction(HoScriptFunction* function, const EValue* value)
{
    EValue* formals[2] = {};
    if (!functionFormals(function, 2, formals))
        return false;
    formals[0]->assign(value);
    function->call(false, nullptr);
    return isPositiveNumber(formals[1]);
}

HoScriptFunction* functionParameter(HoScriptContext* context, HoScriptCommand* command, int slot)
{
    EValue* value = context->read(command->parameter(slot));
    return value != nullptr ? value->getFunction() : nullptr;
}

// The text of an element as its label shows it, in the font's encoding:
// its literal text, else its text key's localized text; empty when it has
// neither. missing is set when a text or key was given but gave no text.
bool elementText(Strova* engine, ESceneElement* element, int encoding, std::string& text, bool& missing)
{
    const char* utf8 = nullptr;
    if (element->text.bits != 0) {
        utf8 = element->text.getText();
    } else if (element->textKey.bits != 0) {
        const char* key = element->textKey.getText();
        utf8 = key != nullptr ? engine->getLocalizedText(key, KTextFace::kUtf8) : nullptr;
    } else {
        return false;
    }
    missing = utf8 == nullptr;
    // Converted into a buffer of its own size, however long the text.
    return utf8 != nullptr && convertTextInto(utf8, encoding, text);
}

} // namespace

bool intersectSegments(const HoSegment& p, const HoSegment& q, float& x, float& y)
{
    float den = (q.y2 - q.y1) * (p.x2 - p.x1) - (q.x2 - q.x1) * (p.y2 - p.y1);
    if (std::fabs(den) < 1e-8f)
        return false;
    float t = ((q.x1 - p.x1) * (q.y2 - q.y1) - (q.y1 - p.y1) * (q.x2 - q.x1)) / den;
    float px = p.x1 + t * (p.x2 - p.x1);
    float py = p.y1 + t * (p.y2 - p.y1);
    auto within = [](float v, float a, float b) { return v >= std::fmin(a, b) && v <= std::fmax(a, b); };
    if (!within(px, p.x1, p.x2) || !within(px, q.x1, q.x2) || !within(py, p.y1, p.y2) || !within(py, q.y1, q.y2))
        return false;
    x = px;
    y = py;
    return true;
}

// --- Texts -------------------------------------------------------------------------------

void cmdGetLocalNumber(HoScriptContext* context, HoScriptCommand* command)
{
    EValue* target = context->write(command->parameter(1));
    if (target == nullptr) {
        context->reportError("Parameter 2 has to exist.");
        return;
    }
    storeText(target, formatLocalNumber(numberParameter(context, command, 0, 0.0f)));
}

void cmdTextToNumber(HoScriptContext* context, HoScriptCommand* command)
{
    EValue* source = context->read(command->parameter(0));
    EValue* target = context->write(command->parameter(1));
    if (source == nullptr || !source->isText() || target == nullptr)
        return;
    target->setNumber(static_cast<float>(std::atof(source->text != nullptr ? source->text : "")));
}

void cmdGetLocalText(HoScriptContext* context, HoScriptCommand* command)
{
    EValue* target = context->write(command->parameter(0));
    if (target == nullptr)
        return;
    const char* key = textParameter(context, command, 1);
    Strova* engine = Strova::instance();
    const char* text = engine != nullptr && key != nullptr ? engine->getLocalizedText(key, KTextFace::kUtf8) : nullptr;
    target->setText(text != nullptr ? internName(text) : nullptr);
}

void cmdSetText(HoScriptContext* context, HoScriptCommand* command)
{
    EValue* target = context->write(command->parameter(0));
    if (target == nullptr)
        return;
    storeText(target, formatParameters(context, command, 1, 8, false));
}

void cmdTextWidth(HoScriptContext* context, HoScriptCommand* command)
{
    EValue* elementValue = context->read(command->parameter(0));
    ESceneElement* element = elementValue != nullptr ? elementValue->getElement() : nullptr;
    EValue* target = context->write(command->parameter(1));
    Strova* engine = Strova::instance();
    if (element == nullptr || target == nullptr || engine == nullptr)
        return;
    KTrueText* font = engine->getFont(element->fontId);
    if (font == nullptr)
        return;
    std::string text;
    bool missing = false;
    if (!elementText(engine, element, font->getDefaultEncoding(), text, missing)) {
        if (missing)
            context->reportError("Element doesn't have text key in localization");
        return;
    }
    target->setNumber(font->getStringWidth(text.data(), 0, 1.0f, -1));
}

void cmdStringSlice(HoScriptContext* context, HoScriptCommand* command)
{
    EValue* target = context->write(command->parameter(0));
    const char* text = textParameter(context, command, 1);
    if (target == nullptr || text == nullptr) {
        context->reportError(kEnterParameters);
        return;
    }
    long long length = static_cast<long long>(std::strlen(text));
    if (length == 0)
        return;
    EValue* startValue = context->read(command->parameter(2));
    if (startValue == nullptr || !startValue->isNumber()) {
        context->reportError("ERROR: There is no third argument or he is not a number");
        return;
    }
    auto position = [length](float s) {
        double x = s < 0.0f ? static_cast<double>(length) + s : static_cast<double>(s);
        return static_cast<long long>(truncateToInt(x));
    };
    long long start = position(startValue->number);
    if (start < 0 || start >= length) {
        context->reportError(kExceedsArray);
        return;
    }
    long long end = length;
    EValue* endValue = context->read(command->parameter(3));
    if (endValue != nullptr && endValue->isNumber()) {
        end = position(endValue->number);
        if (start >= end || end > length) {
            context->reportError(kExceedsArray);
            return;
        }
    }
    // Any length is returned whole; counting is in bytes, so a slice may cut
    // a UTF-8 character.
    storeText(target, std::string(text + start, static_cast<size_t>(end - start)));
}

void cmdStringSplit(HoScriptContext* context, HoScriptCommand* command)
{
    EValue* target = context->write(command->parameter(0));
    const char* text = textParameter(context, command, 1);
    const char* separator = textParameter(context, command, 2);
    if (target == nullptr || text == nullptr || separator == nullptr) {
        context->reportError(kEnterParameters);
        return;
    }
    // The running scene's pools, unless a global variable keeps the list:
    // the global script's would keep every split of the session.
    EValueArray* array = poolsForTarget(context, command->parameter(0))->arrayPool.alloc(1);
    if (array == nullptr)
        return;
    auto addPiece = [&](const std::string& piece) {
        if (EValue* slot = context->newSceneValue()) {
            storeText(slot, piece.substr(0, kMaxSplitPiece));
            array->add(slot);
        }
    };
    std::string whole = text;
    size_t separatorLength = std::strlen(separator);
    size_t from = 0;
    // An empty separator occurs nowhere: the whole text is the one piece.
    if (separatorLength > 0) {
        // The search goes on one byte after each occurrence's start, so a
        // longer separator leaves its tail at the start of the next piece.
        for (size_t at; (at = whole.find(separator, from)) != std::string::npos; from = at + 1)
            addPiece(whole.substr(from, at - from));
    }
    addPiece(whole.substr(std::min(from, whole.size())));
    target->setArray(array);
}

void cmdStringContains(HoScriptContext* context, HoScriptCommand* command)
{
    EValue* target = context->write(command->parameter(0));
    const char* text = textParameter(context, command, 1);
    const char* searched = textParameter(context, command, 2);
    if (target == nullptr || text == nullptr || searched == nullptr) {
        context->reportError(kEnterParameters);
        return;
    }
    target->setNumber(std::strstr(text, searched) != nullptr ? 1.0f : 0.0f);
}

void cmdTextToGroup(HoScriptContext* context, HoScriptCommand* command)
{
    EValue* target = context->write(command->parameter(0));
    const char* name = textParameter(context, command, 1);
    if (target == nullptr || name == nullptr)
        return;
    if (ESceneGroup* group = HoScriptContextSeam::current().findGroup(context->scene, name))
        target->setGroup(group);
}

// --- Arrays ------------------------------------------------------------------------------

void cmdCountArray(HoScriptContext* context, HoScriptCommand* command)
{
    EValue* target = context->write(command->parameter(0));
    EValue* source = context->read(command->parameter(1));
    if (target != nullptr && source != nullptr) {
        if (EValueArray* array = source->getArray()) {
            target->setNumber(static_cast<float>(array->count));
            return;
        }
        if (source->isText()) {
            if (source->text != nullptr)
                target->setNumber(static_cast<float>(std::strlen(source->text)));
            return;
        }
    }
    context->reportError(kEnteredParameters);
}

void cmdArrayCount(HoScriptContext* context, HoScriptCommand* command) { cmdCountArray(context, command); }

// A stable insertion sort: equal slots keep their order. It sorts the
// positions of a copy of the slot list, so a function that changes the array
// cannot move the sort off it; the order is written back over the slots
// still there. A function that takes something away (a `goto_clean`) may
// move the array's slots: a sweep copies the slots another scene lent into
// the array's own scene. The copy is then read again from the array, position
// by position; when the script, the function or the array went, or the array
// no longer has its slots, the sort stops without writing anything back.
void cmdSortArray(HoScriptContext* context, HoScriptCommand* command)
{
    EValue* arrayValue = context->write(command->parameter(0));
    EValueArray* array = arrayValue != nullptr ? arrayValue->getArray() : nullptr;
    HoScriptFunction* function = functionParameter(context, command, 1);
    if (array == nullptr || function == nullptr) {
        context->reportError(kEnteredParameters);
        return;
    }
    if (array->count < 2)
        return;
    std::vector<EValue*> slots(array->begin(), array->end());
    std::vector<size_t> order(slots.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    HoCallOut out(context->content);
    bool stop = false;
    auto comesBefore = [&](size_t a, size_t b) {
        bool before = compareWithScriptFunction(function, slots[a], slots[b]);
        if (!out.changed())
            return before;
        out.rebase();
        EValue* now = context->retired || isDeadFunction(function) ? nullptr : context->write(command->parameter(0));
        stop = now == nullptr || now->getArray() != array || static_cast<size_t>(array->count) != slots.size();
        if (!stop)
            slots.assign(array->begin(), array->end());
        return before;
    };
    for (size_t i = 1; i < order.size(); ++i) {
        size_t moving = order[i];
        size_t j = i;
        while (j > 0 && comesBefore(moving, order[j - 1]) && !stop) {
            order[j] = order[j - 1];
            --j;
        }
        if (stop) {
            context->reportErrorAt(command, "sort_array stopped: its script, compare function or array went or "
                                            "changed size while the function ran; the array is left unsorted");
            return;
        }
        order[j] = moving;
    }
    for (int i = 0; i < array->count && static_cast<size_t>(i) < order.size(); ++i)
        array->items[i] = slots[order[static_cast<size_t>(i)]];
}

void cmdArraySort(HoScriptContext* context, HoScriptCommand* command) { cmdSortArray(context, command); }

// The kept slots are the source's own values: the new array shares them. A
// function that takes something away may move the source's slots (a sweep
// copies the slots another scene lent into the source's own scene) or take
// the source, the target or the new array's pool: after such a call all of
// them are read again, the copy of the slot list by position.
void cmdMapArray(HoScriptContext* context, HoScriptCommand* command)
{
    EValue* target = context->write(command->parameter(0));
    EValue* arrayValue = context->write(command->parameter(1));
    EValueArray* source = arrayValue != nullptr ? arrayValue->getArray() : nullptr;
    HoScriptFunction* function = functionParameter(context, command, 2);
    if (target == nullptr || source == nullptr || function == nullptr) {
        context->reportError(kEnteredParameters);
        return;
    }
    HoScriptContext* pools = longLivedPools(context);
    // The whole value goes to the function, all 64 bits of a pointer.
    std::vector<EValue*> slots(source->begin(), source->end());
    std::vector<size_t> keptAt;
    HoCallOut out(context->content);
    bool changed = false;
    for (size_t i = 0; i < slots.size(); ++i) {
        bool keep = filterWithScriptFunction(function, slots[i]);
        if (out.changed()) {
            out.rebase();
            changed = true;
            if (context->retired || isDeadFunction(function) || longLivedPools(context) != pools) {
                context->reportErrorAt(command, "map_array stopped: its script or function went while the "
                                                "function ran; the target is left as it was");
                return;
            }
            // Another array in the source's place (its scene was rebuilt) or
            // a count that moved: positions no longer match, nothing is written.
            arrayValue = context->write(command->parameter(1));
            EValueArray* now = arrayValue != nullptr ? arrayValue->getArray() : nullptr;
            if (now == nullptr || now != source || static_cast<size_t>(now->count) != slots.size()) {
                context->reportErrorAt(command, "map_array stopped: its source array went or changed size while "
                                                "the function ran; the target is left as it was");
                return;
            }
            slots.assign(source->begin(), source->end());
        }
        if (keep)
            keptAt.push_back(i);
    }
    EValueArray* kept = pools->arrayPool.alloc(1);
    if (kept == nullptr)
        return;
    for (size_t k : keptAt)
        kept->add(slots[k]);
    // The target is read again when something went: it may have gone too.
    if (changed)
        target = context->write(command->parameter(0));
    if (target != nullptr)
        target->setArray(kept);
}

// --- Geometry ----------------------------------------------------------------------------

void cmdInRadius(HoScriptContext* context, HoScriptCommand* command)
{
    EValue* target = context->write(command->parameter(0));
    if (target == nullptr || context->read(command->parameter(1)) == nullptr) {
        context->reportError(kEnteredParameters);
        return;
    }
    float radius = numberParameter(context, command, 1, 0.0f);
    Point first;
    Point second;
    readTwoPoints(context, command, 2, first, second);
    target->setNumber(radius >= distance(first, second) ? 1.0f : 0.0f);
}

void cmdGetDistance(HoScriptContext* context, HoScriptCommand* command)
{
    EValue* target = nullptr;
    Point first;
    Point second;
    if (!resultAndTwoPoints(context, command, target, first, second))
        return;
    target->setNumber(distance(first, second));
}

// Degrees 0 to 360 from the first point toward the second; y grows downward,
// so angles turn clockwise on the screen.
void cmdGetAtAngle(HoScriptContext* context, HoScriptCommand* command)
{
    EValue* target = nullptr;
    Point first;
    Point second;
    if (!resultAndTwoPoints(context, command, target, first, second))
        return;
    float angle = std::atan2(second.y - first.y, second.x - first.x) * kDegreesPerRadian;
    if (angle < 0.0f)
        angle += 360.0f;
    target->setNumber(angle);
}

void cmdLinearRescale(HoScriptContext* context, HoScriptCommand* command)
{
    EValue* target = context->write(command->parameter(0));
    bool complete = target != nullptr;
    for (int slot = 1; slot <= 5 && complete; ++slot)
        complete = context->read(command->parameter(slot)) != nullptr;
    if (!complete) {
        context->reportError("ERROR: Missing or wrong parameters parameters!");
        return;
    }
    float v = numberParameter(context, command, 1, 0.0f);
    float a = numberParameter(context, command, 2, 0.0f);
    float b = numberParameter(context, command, 3, 0.0f);
    float c = numberParameter(context, command, 4, 0.0f);
    float d = numberParameter(context, command, 5, 0.0f);
    target->setNumber((v - a) * (d - c) / (b - a) + c);
}

void cmdLinesIntersect(HoScriptContext* context, HoScriptCommand* command)
{
    EValue* firstValue = context->read(command->parameter(2));
    EValue* secondValue = context->read(command->parameter(3));
    EValueArray* firstArray = firstValue != nullptr ? firstValue->getArray() : nullptr;
    EValueArray* secondArray = secondValue != nullptr ? secondValue->getArray() : nullptr;
    if (firstArray == nullptr || secondArray == nullptr)
        return;
    if (firstArray->count != 4) {
        context->reportError("Prvi parametar mora biti niz od 4 koordinate (2 tacke) sa pocetnim indexom 0");
        return;
    }
    if (secondArray->count != 4) {
        context->reportError("Drugi parametar mora biti niz od 4 koordinate (2 tacke) sa pocetnim indexom 0");
        return;
    }
    auto segment = [](const EValueArray& array) {
        return HoSegment{slotCoordinate(array.items[0]), slotCoordinate(array.items[1]), slotCoordinate(array.items[2]),
                         slotCoordinate(array.items[3])};
    };
    float x = 0.0f;
    float y = 0.0f;
    if (!intersectSegments(segment(*firstArray), segment(*secondArray), x, y))
        return;
    EValue* targetX = context->write(command->parameter(0));
    EValue* targetY = context->write(command->parameter(1));
    if (targetX == nullptr || targetY == nullptr) {
        context->reportError("Prva dva parametra moraju biti tipa: %var, #var, &fun.var, $elem.var");
        return;
    }
    targetX->setNumber(x);
    targetY->setNumber(y);
}

// The element's centre as the screen shows it through its scene's camera; a
// scene without a camera shows it where it is.
void cmdCamTransform(HoScriptContext* context, HoScriptCommand* command)
{
    EValue* targetX = context->write(command->parameter(0));
    EValue* targetY = context->write(command->parameter(1));
    EValue* elementValue = context->read(command->parameter(2));
    ESceneElement* element = elementValue != nullptr ? elementValue->getElement() : nullptr;
    if (targetX == nullptr || targetY == nullptr || element == nullptr)
        return;
    float cx = element->cx.numberOr(0.0f);
    float cy = element->cy.numberOr(0.0f);
    const HoSceneCamera* camera = element->scene != nullptr ? element->scene->camera : nullptr;
    if (camera == nullptr) {
        targetX->setNumber(cx);
        targetY->setNumber(cy);
        return;
    }
    float u = (cx - camera->zoomCentreX) * camera->viewZoom;
    float w = (cy - camera->zoomCentreY) * camera->viewZoom;
    float s = tableSin(-camera->viewAngle);
    float c = tableCos(-camera->viewAngle);
    targetX->setNumber(u * c - w * s + camera->viewX + camera->zoomCentreX);
    targetY->setNumber(w * c + u * s + camera->viewY + camera->zoomCentreY);
}
