// The table match-3 board: construction, level, update, events, input and
// swaps. The rules it plays by are in ETableRules.cpp.
#include "MiniGames/Match3/ETable.h"

#include "Core/HoKept.h"
#include "Core/HoLiveObjects.h"
#include "Core/HoNameTable.h"
#include "Core/HoScreenMetrics.h"
#include "Game/HoGame.h"
#include "Game/Strova.h"
#include "Gameplay/HoCallOut.h"
#include "Gameplay/HoContent.h"
#include "Gameplay/HoReferenceHolders.h"
#include "Kit/KInput.h"
#include "Kit/KWindow.h"
#include "MiniGames/Match3/EMatch3.h"
#include "Script/HoScriptBlock.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptVariable.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_set>

namespace NSMatch3 {

namespace {

constexpr float kPi = 3.14159265358979f;

int truncatedSide(const EValue& value)
{
    float side = value.numberOr(2.0f);
    if (!std::isfinite(side))
        return 2;
    int whole = static_cast<int>(std::fmax(-1.0e9f, std::fmin(side, 1.0e9f)));
    // A negative side comes back into 0..3 rather than naming no side.
    return ((whole % 4) + 4) % 4;
}

} // namespace

ETable::ETable(ESceneElement* boardElement, EMatch3* owner, std::vector<HoKept<ESceneElement>>* templateSlots)
    : EElement(kBoardPart), element(boardElement), templates(templateSlots), renderer(this), scene(owner)
{
    // Scripts keep the board (a function value) and what it hands out: the
    // lifetime check knows it.
    liveobjects::made(this, sizeof(ETable), typeid(ETable).name());
    renderer.previous = element->renderable;
    renderer.setImage(element->renderable != nullptr && element->renderable->name != nullptr
                          ? element->renderable->name
                          : "");
    renderer.texture = nullptr;
    renderer.hoverTexture = nullptr;
    element->renderable = &renderer;

    HoScriptContext* context = element->scene != nullptr ? element->scene->script : nullptr;
    if (context != nullptr) {
        events.dragIn = context->getFunction("e_m3_on_drag_in");
        events.dragInFigure = context->getFunction("e_m3_on_drag_in_figure");
        events.mouseUp = context->getFunction("e_m3_on_mouse_up");
        events.select = context->getFunction("e_m3_on_select");
        events.diselect = context->getFunction("e_m3_on_diselect");
        events.drag = context->getFunction("e_m3_on_drag");
        events.drop = context->getFunction("e_m3_on_drop");
        events.dropToBorder = context->getFunction("e_m3_on_drop_to_border");
        events.spawn = context->getFunction("e_m3_on_spawn");
        events.mix = context->getFunction("e_m3_on_mix");
        events.match = context->getFunction("e_m3_on_match");
        events.idleReset = context->getFunction("e_m3_on_idle_reset");
        events.arrowNeeded = context->getFunction("e_m3_on_arrow_needed");
        if (HoScriptVariable* variable = context->getVariable("#e_m3_return"))
            returnValue = variable->value;
    }
    clear();
    dropSpeed.setNumber(4.0f);
}

ETable::~ETable()
{
    for (const auto& array : arrays_)
        liveobjects::freed(array.get());
    retire();
    clear();
    for (EDetachedFigure& record : detached)
        releaseFigure(record.figure);
    detached.clear();
    keptrefs::released(this, sizeof(*this));
    liveobjects::freed(this);
}

void ETable::retire()
{
    if (retired)
        return;
    retired = true;
    // The element gets its own picture back before the renderer goes.
    if (element->renderable == &renderer)
        element->renderable = renderer.previous;
}

void ETable::copyTransform()
{
    EElement::x = element->x.numberOr(0.0f);
    EElement::y = element->y.numberOr(0.0f);
    sx = element->sx.numberOr(1.0f);
    sy = element->sy.numberOr(1.0f);
    angle = -element->angle.numberOr(0.0f) * kPi / 180.0f;
    width = element->width;
    height = element->height;
    const float u = element->transform.pivotX.numberOr(0.0f), v = element->transform.pivotY.numberOr(0.0f);
    ox = -(u - 0.5f) * width;
    oy = -(v - 0.5f) * height;
}

void ETable::bind()
{
    HoScriptContext* context = element->scene != nullptr ? element->scene->script : nullptr;
    if (context != nullptr)
        initialize(context, element->name);
    HoScriptFunction::scene = element->scene;
    EElement::bind();
    copyTransform();
}

EValue* ETable::getProperty(const char* propertyName)
{
    const char* const kDropSide = internName("drop_side");
    const char* const kDropSpeed = internName("drop_speed");
    const char* const kIndex = internName("index");
    const char* const kHintTime = internName("hint_time");
    const char* const kHintDuration = internName("hint_duration");
    const char* const kArrowTime = internName("hint_down_arrow_time");
    const char* const kColumns = internName("columns_count");
    const char* const kRows = internName("rows_count");
    const char* const kDistance = internName("required_distance");
    const char* const kDisableInput = internName("disable_input");
    if (propertyName == kDropSide)
        return &dropSide;
    if (propertyName == kDropSpeed)
        return &dropSpeed;
    if (propertyName == kIndex)
        return &element->index;
    if (propertyName == kHintTime)
        return &hintTimeValue;
    if (propertyName == kHintDuration)
        return &hintDuration;
    if (propertyName == kArrowTime)
        return &arrowTimeValue;
    if (propertyName == kColumns) {
        columnsCount.setNumber(static_cast<float>(columns));
        return &columnsCount;
    }
    if (propertyName == kRows) {
        rowsCount.setNumber(static_cast<float>(rows));
        return &rowsCount;
    }
    if (propertyName == kDistance)
        return &requiredDistance;
    if (propertyName == kDisableInput)
        return &disableInput;
    return HoScriptFunction::getProperty(propertyName);
}

// ---- Figures -------------------------------------------------------------

EFigure* ETable::takeFigure()
{
    EFigure* figure = freeList;
    if (figure != nullptr) {
        freeList = figure->freeLink;
        figure->freeLink = nullptr;
        // A value a script kept still names a free figure: an effect it
        // started there (`effect_whirl`) is no part of the figure's next use.
        figure->deleteEffects();
        figure->ESceneElement::deleteEffects();
    } else {
        pool.emplace_back();
        figure = &pool.back();
    }
    figure->board = this;
    return figure;
}

void ETable::freeFigure(EFigure* figure)
{
    figure->freeLink = freeList;
    freeList = figure;
}

EFigure* ETable::newFigure(int prototype)
{
    if (prototype < 0 || prototype >= kPrototypeCount || prototypes[prototype] == nullptr)
        return nullptr;
    EFigure* figure = takeFigure();
    figure->copyFrom(prototypes[prototype], patternFigure);
    live.push_back(figure);
    return figure;
}

EFigure* ETable::placeFigure(EField* cell, int prototype)
{
    if (cell == nullptr || cell->figure != nullptr)
        return nullptr;
    EFigure* figure = newFigure(prototype);
    if (figure != nullptr)
        cell->setFigure(figure);
    return figure;
}

void ETable::releaseFigure(EFigure* figure)
{
    if (figure == nullptr)
        return;
    if (figure->cell != nullptr)
        figure->cell->removeFigure();
    figure->unlink();
    live.erase(std::remove(live.begin(), live.end(), figure), live.end());
    if (selectedFigure == figure)
        selectedFigure = nullptr;
    freeFigure(figure);
}

EField* ETable::cellAt(int column, int row)
{
    if (column < 0 || column >= columns || row < 0 || row >= rows)
        return nullptr;
    return cells[static_cast<size_t>(row * columns + column)].get();
}

// ---- Level -------------------------------------------------------------------

void ETable::clear()
{
    selectedCell = nullptr;
    selectedFigure = nullptr;
    pressed = hovered = lastReported = nullptr;
    cleared.clear();
    arrived.clear();
    moves.clear();
    // Each release takes the figure, and its child figures with it, out of
    // the drawn list, so every figure goes back to the free list once.
    for (EDetachedFigure& record : detached)
        releaseFigure(record.figure);
    detached.clear();
    for (EFigure** marker : {&patternFigure, &selectionFigure, &hintFigure}) {
        releaseFigure(*marker);
        *marker = nullptr;
    }
    // A destroyed cell releases its figure.
    children.clear();
    cells.clear();
    // Prototypes are not drawn; neither are their child figures.
    for (EFigure*& prototype : prototypes) {
        if (prototype != nullptr) {
            prototype->unlink();
            freeFigure(prototype);
        }
        prototype = nullptr;
    }
    // Anything still drawn belongs to no cell, record or marker; a child
    // figure goes with its parent. A release changes the list, so it is
    // searched again after each one.
    auto isChild = [this](const EFigure* figure) {
        return std::any_of(live.begin(), live.end(), [figure](const EFigure* other) {
            return std::find(other->childFigures.begin(), other->childFigures.end(), figure) !=
                   other->childFigures.end();
        });
    };
    for (;;) {
        auto top = std::find_if(live.begin(), live.end(),
                                [&isChild](const EFigure* figure) { return !isChild(figure); });
        if (top == live.end())
            break;
        releaseFigure(*top);
    }
    live.clear();
    columns = rows = 0;
    currentSide = 2;
    idleCounter = 0;
    started = false;
}

void ETable::loadLevel(const EInfoTable& record)
{
    clear();
    columns = static_cast<int>(std::clamp<uint32_t>(record.columns, 0, kGridSide));
    rows = static_cast<int>(std::clamp<uint32_t>(record.rows, 0, kGridSide));
    currentSide = static_cast<int>(record.dropSide % 4);
    copyTransform();

    auto marker = [this](ESceneElement* source) {
        EFigure* figure = takeFigure();
        figure->initFromTemplate(source, this, true);
        figure->EElement::x = figure->EElement::y = 0;
        figure->EElement::parent = this;
        figure->spring = false;
        return figure;
    };
    selectionFigure = marker(scene->selectionTemplate);
    selectionFigure->visible = false;
    hintFigure = marker(scene->hintTemplate);
    hintFigure->visible = false;
    hintFigure->ESceneElement::a.setNumber(0.0f);

    const float cellWidth = columns > 0 ? width / static_cast<float>(columns) : 0.0f;
    const float cellHeight = rows > 0 ? height / static_cast<float>(rows) : 0.0f;
    if (ESceneElement* pattern = element->scene != nullptr ? element->scene->findElement(internName("figure_pattern"))
                                                           : nullptr) {
        patternFigure = takeFigure();
        patternFigure->initFromTemplate(pattern, this, true);
        patternFigure->EElement::x = patternFigure->EElement::y = 0;
        patternFigure->EElement::width = 0.9f * cellWidth;
        patternFigure->EElement::height = 0.9f * cellHeight;
        // Live like the markers, but never shown: it only lends its child
        // figures to every board figure, and drawn it would stand as a stray
        // figure in the middle of the board.
        patternFigure->visible = false;
    }
    for (int i = 0; i < kPrototypeCount; ++i) {
        EFigure* prototype = takeFigure();
        ESceneElement* source = templates != nullptr && i < static_cast<int>(templates->size())
                                    ? (*templates)[static_cast<size_t>(i)].get()
                                    : nullptr;
        prototype->initFromTemplate(source, this, false);
        const uint32_t colour = record.kinds[i].colour;
        prototype->EElement::r = static_cast<float>(colour >> 24 & 0xFF) / 255.0f;
        prototype->EElement::g = static_cast<float>(colour >> 16 & 0xFF) / 255.0f;
        prototype->EElement::b = static_cast<float>(colour >> 8 & 0xFF) / 255.0f;
        prototype->EElement::a = static_cast<float>(colour & 0xFF) / 255.0f;
        prototype->kindCode = record.kinds[i].kind;
        prototype->EElement::width = 0.9f * cellWidth;
        prototype->EElement::height = 0.9f * cellHeight;
        prototypes[i] = prototype;
    }
    cells.reserve(static_cast<size_t>(columns * rows));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            cells.push_back(std::make_unique<EField>());
            EField* cell = cells.back().get();
            cell->column = c;
            cell->row = r;
            cell->board = this;
            cell->width = cellWidth;
            cell->height = cellHeight;
            cell->EElement::x = static_cast<float>(c) * cellWidth + cellWidth / 2 - width / 2;
            cell->EElement::y = static_cast<float>(r) * cellHeight + cellHeight / 2 - height / 2;
            cell->parent = this;
            children.push_back(cell);
        }
    }
    // Cells are configured once all exist: a start figure's event may look
    // at the whole board. A board that event's handler dropped stops.
    for (int r = 0; r < rows && !retired; ++r)
        for (int c = 0; c < columns && !retired; ++c)
            cellAt(c, r)->setupFromCell(record.cell(c, r), this);
}

void ETable::start()
{
    if (started)
        return;
    EElement::start();
    started = true;
}

void ETable::render(float alpha)
{
    for (size_t i = 0; i < live.size(); ++i)
        live[i]->render(alpha);
}

// ---- Events ------------------------------------------------------------------

bool ETable::fireEvent(HoScriptFunction* function, const char* signature,
                       std::initializer_list<EventArgument> arguments)
{
    // A retired board tells its old script nothing more, and says no, so
    // that its caller stops the step it was in.
    if (retired)
        return false;
    if (returnValue != nullptr)
        returnValue->setNumber(1.0f);
    if (function == nullptr)
        return true;
    if (function != events.idleReset && function != events.arrowNeeded)
        idleCounter = 0;
    if (!function->isDeclared())
        return true;
    HoScriptContext* context = function->context;
    std::vector<std::pair<EValue*, EValue*>> copyBack;
    auto argument = arguments.begin();
    for (int slot = 0; signature[slot] != '\0'; ++slot) {
        HoScriptParameter* formal = function->funCommand->parameter(1 + slot);
        EValue* target = formal != nullptr && !formal->isNone() && context != nullptr ? context->write(formal)
                                                                                         : nullptr;
        EventArgument given = signature[slot] == 'T' ? EventArgument{} : (argument != arguments.end() ? *argument
                                                                                                      : EventArgument{});
        if (signature[slot] != 'T' && argument != arguments.end())
            ++argument;
        if (target == nullptr)
            continue;
        switch (signature[slot]) {
        case 'T': target->setFunction(this); break;
        case 'F':
            if (given.figure != nullptr)
                target->setElement(given.figure);
            else
                target->setNone();
            break;
        case 'A': target->setArray(given.array); break;
        case 'd': target->setNumber(given.number); break;
        case '&':
            target->assign(given.reference);
            copyBack.emplace_back(target, given.reference);
            break;
        default: break;
        }
    }
    HoCallOut out(element->scene != nullptr ? element->scene->content : nullptr);
    function->call(false, nullptr);
    // The handler may have retired the board (a `goto_clean` of its scene):
    // it then waits in the limbo, and whatever its caller was doing ends.
    if (out.changed() && retired)
        return false;
    for (auto& [formal, reference] : copyBack) {
        if (reference != nullptr)
            *reference = *formal;
    }
    if (returnValue == nullptr)
        return true;
    return returnValue->isNumber() && returnValue->number != 0;
}

bool ETable::onSpawn(EFigure* figure, EValue* reference)
{
    return fireEvent(events.spawn, "TF&", {EventArgument{figure}, EventArgument{nullptr, nullptr, 0, reference}});
}

EValue* ETable::recycledValue()
{
    EValue* value = nullptr;
    if (!freeValues_.empty()) {
        value = freeValues_.back();
        freeValues_.pop_back();
    } else {
        values_.emplace_back();
        value = &values_.back();
    }
    value->setNone();
    usedValues_.push_back(value);
    return value;
}

EValueArray* ETable::figureArray(const std::vector<EFigure*>& figures)
{
    EValueArray* array = nullptr;
    if (!freeArrays_.empty()) {
        array = freeArrays_.back();
        freeArrays_.pop_back();
    } else {
        arrays_.push_back(std::make_unique<EValueArray>());
        array = arrays_.back().get();
        liveobjects::made(array, sizeof(EValueArray), typeid(EValueArray).name());
    }
    array->clear();
    for (EFigure* figure : figures) {
        EValue* value = recycledValue();
        value->setElement(figure);
        array->add(value);
    }
    temporaries_.push_back(array);
    return array;
}

EValueArray* ETable::figureArray(const std::vector<EField*>& line)
{
    std::vector<EFigure*> figures;
    for (EField* cell : line) {
        if (cell->figure != nullptr)
            figures.push_back(cell->figure);
    }
    return figureArray(figures);
}

ETable::FigureList::FigureList(EValueArray* made) : array(made) { array.dropCalls<&FigureList::forget>(this); }

void ETable::FigureList::forget()
{
    // Run by the sweep as the array goes: the values' references may be
    // cleared under it.
    values.clear();
}

EValue* ETable::FigureList::value(std::size_t index, HoScriptContext* owner)
{
    if (index < values.size())
        return values[index];
    EValue* fresh = owner != nullptr ? owner->newSceneValue() : nullptr;
    if (fresh == nullptr)
        return nullptr;
    values.emplace_back(fresh);
    // Not the list: this reference is what the sweep is dropping.
    values.back().dropCalls<&FigureList::forgetArray>(this);
    return fresh;
}

uint64_t ETable::figureListsStamp() const
{
    const HoContent* content = element->scene != nullptr ? element->scene->content : nullptr;
    return (uint64_t{content != nullptr ? content->tickCounter() : 0} << 32 | updateCounter) + 1;
}

ETable::FigureList* ETable::figureList(HoScriptContext* owner, EValue* target)
{
    // Lists whose script went were let go of by the sweep.
    std::erase_if(figureLists_, [](const std::unique_ptr<FigureList>& list) { return list->list() == nullptr; });
    // A look by another board this tick already covered this board's lists
    // (takeLook): until the next tick this board takes the lists that look
    // found free, or new ones, and looks itself only once a few went out.
    if (figureListsOut_ > 0 &&
        (figureListsLook_ != figureListsStamp() || figureListsOut_ >= kFigureListsBetweenLooks))
        lookForHeldFigureLists(target);
    auto take = [this](FigureList& list) {
        list.free = false;
        ++figureListsOut_;
        return &list;
    };
    // The target's own list when only the target held it, else any other
    // that nothing held.
    EValueArray* held = target != nullptr ? target->getArray() : nullptr;
    for (auto& list : figureLists_) {
        if (list->free && list->list() == held)
            return take(*list);
    }
    for (auto& list : figureLists_) {
        if (list->free)
            return take(*list);
    }
    EValueArray* array = owner != nullptr ? owner->arrayPool.alloc(1) : nullptr;
    if (array == nullptr)
        return nullptr;
    figureLists_.push_back(std::make_unique<FigureList>(array));
    return take(*figureLists_.back());
}

void ETable::lookForHeldFigureLists(EValue* target)
{
    class Search final : public HoReferenceVisitor {
    public:
        void reference(const char*, HoRefKind kind, const void* object, HoDropRef) override
        {
            if (kind == HoRefKind::array)
                held.insert(object);
        }
        std::unordered_set<const void*> held;
    };
    HoContent* content = element->scene != nullptr ? element->scene->content : nullptr;
    if (content == nullptr)
        return;
    // Any value may keep a list (a variable, a slot of another list, an
    // object's property, an element's named value, a local). The target
    // lets go of its own for the look: held by it alone, it is filled again.
    const EValue kept = target != nullptr ? *target : EValue();
    if (target != nullptr)
        target->setNone();
    Search search;
    holders::walkScriptValues(*content, search);
    holders::walkClosuresAndEvents(*content, search);
    if (target != nullptr)
        *target = kept;
    ++valueWalks;
    takeLook(search.held, nullptr);
    // The walk saw every value of the content, so it serves every board of
    // it: one walk a tick however many boards hand out lists. Which lists
    // are held cannot be known more cheaply: a copy of a list (`set #keep
    // #g`) is a plain value copy that leaves no trace on the list, and a
    // list still in its target slot may have been copied too. A result
    // passed on is only sound for the lists no value held at all: a list
    // nothing holds stays so until its board hands it out again, while
    // "held by the target alone" is true only until the script runs on,
    // so the walker's target counts as a holder for the other boards. Their
    // lists still in a slot are thus not filled again in this tick; each
    // board then keeps about two lists per call a tick, the one out and the
    // one the next tick's walk finds free.
    EValueArray* targetList = kept.getArray();
    for (HoScene* scene : content->scenes()) {
        auto* match3 = dynamic_cast<EMatch3*>(scene);
        if (match3 == nullptr)
            continue;
        for (auto& board : match3->boards) {
            if (board != nullptr && board.get() != this)
                board->takeLook(search.held, targetList);
        }
    }
}

void ETable::takeLook(const std::unordered_set<const void*>& held, const EValueArray* alsoHeld)
{
    figureListsLook_ = figureListsStamp();
    figureListsOut_ = 0;
    for (auto& list : figureLists_) {
        const EValueArray* array = list->list();
        list->free = array != nullptr && array != alsoHeld && held.count(array) == 0;
    }
}

void ETable::forEachFigure(const std::function<void(ESceneElement&)>& f)
{
    for (EFigure& figure : pool)
        f(figure);
}

void ETable::visitReferences(HoReferenceVisitor& visitor)
{
    for (EValue& value : values_)
        visitValue(visitor, "a value of a board's event array", value);
    for (EValue* property : {&columnsCount, &rowsCount, &dropSide, &dropSpeed, &disableInput, &hintTimeValue,
                             &hintDuration, &arrowTimeValue, &requiredDistance, &nameValue, &isDefinedValue})
        visitValue(visitor, "a board's property", *property);
    // The scene drops its boards before its elements go; a board that
    // outlived its element would stop.
    if (element != nullptr)
        visitor.reference("a board's element", HoRefKind::element, element, [this] { retire(); });
}

void ETable::addTo(HoGoing& going) const
{
    going.addObject(this);
    for (const EFigure& figure : pool)
        going.addObject(&figure);
    for (const auto& array : arrays_)
        going.addObject(array.get());
    for (const EValue& value : values_)
        going.addObject(&value);
}

void ETable::markDead() const
{
    liveobjects::markDead(this);
    liveobjects::markDead(static_cast<const HoScriptFunction*>(this));
    for (const EFigure& figure : pool) {
        liveobjects::markDead(&figure);
        liveobjects::markDead(static_cast<const ESceneElement*>(&figure));
    }
    for (const auto& array : arrays_)
        liveobjects::markDead(array.get());
}

void ETable::forEachVariableValue(const std::function<void(EValue*)>& visit, bool everyScene) const
{
    auto scan = [&visit](HoScriptContext* context) {
        if (context == nullptr)
            return;
        for (HoScriptVariable* variable : context->variables) {
            if (variable != nullptr && variable->value != nullptr)
                visit(variable->value);
        }
    };
    HoScene* home = element->scene;
    if (everyScene && home != nullptr && home->content != nullptr) {
        for (HoScene* scene : home->content->scenes())
            scan(scene != nullptr ? scene->script : nullptr);
        return;
    }
    scan(home != nullptr ? home->script : nullptr);
    if (home != nullptr && home->content != nullptr && home->content->globalScene() != nullptr &&
        home->content->globalScene() != home)
        scan(home->content->globalScene()->script);
}

bool ETable::isTemporary(const EValueArray* array) const
{
    return array != nullptr && std::find(temporaries_.begin(), temporaries_.end(), array) != temporaries_.end();
}

void ETable::recycleTemporaries()
{
    // An array a script variable still holds stays as it is, with its
    // values, and is looked at again at the next update: once no variable
    // holds it, it goes back for reuse like the others.
    std::vector<EValueArray*> kept;
    forEachVariableValue([&kept, this](EValue* value) {
        EValueArray* array = value->getArray();
        if (isTemporary(array) && std::find(kept.begin(), kept.end(), array) == kept.end())
            kept.push_back(array);
    });
    std::vector<EValue*> keptValues;
    for (EValueArray* array : temporaries_) {
        if (std::find(kept.begin(), kept.end(), array) != kept.end()) {
            for (int i = 0; i < array->count; ++i)
                keptValues.push_back(array->at(i));
            continue;
        }
        freeArrays_.push_back(array);
    }
    for (EValue* value : usedValues_) {
        if (std::find(keptValues.begin(), keptValues.end(), value) == keptValues.end())
            freeValues_.push_back(value);
    }
    usedValues_.swap(keptValues);
    temporaries_.swap(kept);
}

// ---- Update ------------------------------------------------------------------

float ETable::hintTime() const { return hintTimeValue.numberOr(1000.0f); }
float ETable::arrowTime() const { return arrowTimeValue.numberOr(500.0f); }

void ETable::update()
{
    ++updateCounter;
    // Every event may rebuild or unload the scene, which retires the board:
    // a retired board leaves play at once (it waits in the limbo, whole,
    // until the frame is over).
    if (idleCounter++ == 0)
        fireEvent(events.idleReset, "T", {});
    if (retired)
        return;
    if (!scene->logicDisabled()) {
        updateHint();
        // A period below one update means no arrow.
        const float period = arrowTime();
        if (!retired && period >= 1 && idleCounter % static_cast<int>(std::fmin(period, 2.0e9f)) == 0)
            fireEvent(events.arrowNeeded, "T", {});
        if (retired)
            return;
    } else if (hintFigure != nullptr) {
        hintFigure->ESceneElement::a.setNumber(0.0f);
        hintFigure->visible = false;
    }
    copyTransform();
    currentSide = truncatedSide(dropSide);
    recycleTemporaries();
    // The figures' ticks may run hooks that take the board away.
    EElement::update();
    if (retired || !started)
        return;

    if (selectedCell != nullptr) {
        selectionFigure->EElement::parent = selectedCell;
        selectionFigure->visible = true;
    } else {
        if (selectedFigure != nullptr) {
            EFigure* was = selectedFigure;
            selectedFigure = nullptr;
            fireEvent(events.diselect, "TF", {EventArgument{was}});
            if (retired)
                return;
        }
        selectionFigure->visible = false;
    }
    hintFigure->update();
    if (retired)
        return;
    selectionFigure->update();
    if (retired)
        return;

    std::vector<EField*> clearing;
    clearing.swap(cleared);
    for (EField* cell : clearing) {
        cell->deleteEffects();
        releaseFigure(cell->removeFigure());
    }

    if (!busy) {
        if (!(std::lround(disableInput.numberOr(0.0f)) == 1))
            input();
        // By index, the bound read again: handlers may add arrivals.
        for (size_t i = 0; i < arrived.size() && !retired;) {
            EField* cell = arrived[i];
            if (!(cell->active && cell->idle() && cell->state == 0)) {
                ++i;
                continue;
            }
            arrived[i] = arrived.back();
            arrived.pop_back();
            if (cell->resetMark) {
                cell->resetMark = false;
            } else if (cell->figure != nullptr) {
                fireEvent(events.drop, "TF", {EventArgument{cell->figure}});
                if (!hasActiveDownstream(cell) && cell->figure != nullptr)
                    fireEvent(events.dropToBorder, "TF", {EventArgument{cell->figure}});
            }
            if (cell->line.empty() && findLine(cell, cell->line, nullptr, false)) {
                std::vector<EField*> none;
                fireEvent(events.match, "TAAd",
                          {EventArgument{nullptr, figureArray(cell->line)}, EventArgument{nullptr, figureArray(none)},
                           EventArgument{nullptr, nullptr, 0.0f}});
                cell->line.clear();
            }
        }
        if (retired)
            return;
        fallPass();
        if (retired)
            return;
    }

    std::stable_sort(live.begin(), live.end(), [](const EFigure* left, const EFigure* right) {
        return left->ESceneElement::z.numberOr(0.0f) > right->ESceneElement::z.numberOr(0.0f);
    });

    for (size_t i = 0; i < detached.size();) {
        if (updateCounter - detached[i].since < 1000) {
            detached[i].figure->update();
            ++i;
            continue;
        }
        releaseFigure(detached[i].figure);
        detached[i] = detached.back();
        detached.pop_back();
    }
}

// ---- Input -------------------------------------------------------------------

void ETable::input()
{
    float pointerX = static_cast<float>(KInput::getMouseX());
    float pointerY = static_cast<float>(KInput::getMouseY());
    HoContent* content = element->scene != nullptr ? element->scene->content : nullptr;
    Strova* engine = content != nullptr ? content->engine() : nullptr;
    HoGame* game = engine != nullptr ? engine->game() : nullptr;
    if (KWindow* window = game != nullptr ? game->window() : nullptr)
        window->windowToLogical(pointerX, pointerY);
    pointerX += screenMetrics().offsetX;

    float local[2] = {0, 0};
    const bool over = element->hitTest(pointerX, pointerY, local);
    EField* cell = nullptr;
    if (over && columns > 0 && rows > 0) {
        const float cw = width / static_cast<float>(columns) * element->sx.numberOr(1.0f);
        const float ch = height / static_cast<float>(rows) * element->sy.numberOr(1.0f);
        if (cw != 0 && ch != 0 && local[0] >= 0 && local[1] >= 0)
            cell = cellAt(static_cast<int>(local[0] / cw), static_cast<int>(local[1] / ch));
    }
    if (pressed != nullptr && !canSwap(pressed)) {
        pressed = nullptr;
        return;
    }
    const int primary = KInput::areButtonsSwapped() ? KInput::kButtonRight : KInput::kButtonLeft;
    // A quick click, pressed and released between two updates, reads as down
    // for one update through the kit's click flag.
    const bool down = KInput::isMouseButtonDown(primary) || KInput::clickFlag(KInput::kButtonPrimary);
    const bool justPressed = down && !wasDown;
    wasDown = down;

    if (cell != nullptr && canSwap(cell)) {
        if (held && cell->figure != nullptr && cell != lastReported && cell->figure->hitTest(pointerX, pointerY)) {
            lastReported = cell;
            fireEvent(events.dragInFigure, "TF", {EventArgument{cell->figure}});
            if (retired)
                return;
        }
        hoverFactor *= 0.8f;
        if (cell != hovered) {
            if (held)
                fireEvent(events.dragIn, "TF", {EventArgument{cell->figure}});
            if (retired)
                return;
            hoverFactor = 1.0f;
        }
        hovered = cell;
        cell->hoverPulse = 1 - hoverFactor;
    } else if (cell == nullptr) {
        hovered = nullptr;
        hoverFactor = 1.0f;
    }

    if (!down) {
        if (held) {
            fireEvent(events.mouseUp, "", {});
            held = false;
            pressed = nullptr;
        }
        return;
    }
    if (!justPressed) {
        if (held && pressed != nullptr) {
            const float dx = pointerX - pressX, dy = pointerY - pressY;
            const float needed = requiredDistance.numberOr(20.0f);
            if (std::sqrt(dx * dx + dy * dy) >= needed) {
                const int screen = std::fabs(dx) >= std::fabs(dy) ? (dx < 0 ? 3 : 1) : (dy < 0 ? 0 : 2);
                EField* source = pressed;
                pressed = nullptr;
                dragSelected(source, dropFrameDirection(screen));
            }
        }
        return;
    }
    if (over) {
        pressed = cell;
        click(cell);
        pressX = pointerX;
        pressY = pointerY;
    } else {
        click(nullptr);
    }
    held = true;
}

void ETable::dropSelection()
{
    EFigure* was = selectedFigure;
    selectedCell = nullptr;
    selectedFigure = nullptr;
    if (was != nullptr)
        fireEvent(events.diselect, "TF", {EventArgument{was}});
}

void ETable::trySelect(EField* cell)
{
    if (cell == nullptr || cell->figure == nullptr)
        return;
    if (fireEvent(events.select, "TF", {EventArgument{cell->figure}})) {
        selectedCell = cell;
        selectedFigure = cell->figure;
    }
}

void ETable::click(EField* cell)
{
    if (cell == nullptr || cell->figure == nullptr || cell == selectedCell) {
        dropSelection();
        return;
    }
    if (selectedCell == nullptr) {
        trySelect(cell);
        return;
    }
    const int dc = cell->column - selectedCell->column, dr = cell->row - selectedCell->row;
    if (std::abs(dc) + std::abs(dr) == 1) {
        const int screen = dr < 0 ? 0 : dc > 0 ? 1 : dr > 0 ? 2 : 3;
        dragSelected(selectedCell, dropFrameDirection(screen));
        return;
    }
    dropSelection();
    trySelect(cell);
}

void ETable::dragSelected(EField* cell, int direction)
{
    if (cell == nullptr || cell != selectedCell || cell->figure != selectedFigure || cell->figure == nullptr)
        return;
    if (!fireEvent(events.drag, "TFd", {EventArgument{cell->figure}, EventArgument{nullptr, nullptr,
                                                                                     static_cast<float>(direction)}}))
        return;
    static const int kOffsets[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    EField* target = neighbour(cell, kOffsets[direction & 3][0], kOffsets[direction & 3][1]);
    if (target != nullptr)
        trySwap(cell, target);
}

void ETable::trySwap(EField* a, EField* b)
{
    if (!canSwap(a) || !canSwap(b) || !a->line.empty() || !b->line.empty())
        return;
    const bool lineA = findLine(a, a->line, b, false);
    const bool lineB = findLine(b, b->line, a, false);
    for (EField* cell : a->line)
        cell->lockTimer = 200;
    for (EField* cell : b->line)
        cell->lockTimer = 200;
    if ((lineA || lineB) && !fireEvent(events.mix, "TFF", {EventArgument{a->figure}, EventArgument{b->figure}})) {
        a->line.clear();
        b->line.clear();
        return;
    }
    b->moveFigureFrom(a, false);
    EFigure* was = selectedFigure;
    selectedCell = nullptr;
    selectedFigure = nullptr;
    if (was != nullptr)
        fireEvent(events.diselect, "TF", {EventArgument{was}});
}

bool ETable::resolveSwap(EField* a, EField* b)
{
    for (EField* cell : {a, b}) {
        for (EField* reserved : cell->line)
            reserved->lockTimer = -1;
        cell->line.clear();
    }
    findLine(a, a->line, nullptr, false);
    findLine(b, b->line, nullptr, false);
    EField* first = (a->row * columns + a->column) <= (b->row * columns + b->column) ? a : b;
    EField* second = first == a ? b : a;
    const bool anyLine = !a->line.empty() || !b->line.empty();
    if (anyLine) {
        for (EField* cell : {a, b}) {
            if (!hasActiveDownstream(cell) && cell->figure != nullptr) {
                idleCounter = 0;
                fireEvent(events.dropToBorder, "TF", {EventArgument{cell->figure}});
            }
        }
    }
    const bool agreed = fireEvent(events.match, "TAAd",
                                  {EventArgument{nullptr, figureArray(first->line)},
                                   EventArgument{nullptr, figureArray(second->line)},
                                   EventArgument{nullptr, nullptr, 1.0f}});
    bool back = false;
    if (agreed && anyLine) {
        for (EField* cell : {first, second}) {
            if (cell->line.size() >= 4) {
                new EEffectMatch4(cell->line, this);
            } else {
                for (EField* member : cell->line) {
                    if (member->figure != nullptr)
                        new EEffectImplode(member, this);
                }
            }
        }
    } else if (agreed) {
        back = true;
    }
    a->line.clear();
    b->line.clear();
    return back;
}

void ETable::detach(EFigure* figure, EValue* sleepValue)
{
    // A row or column a script set beyond the grid names no cell; it is
    // checked before it becomes a whole number.
    const float column = figure->columnValue.numberOr(0.0f), row = figure->rowValue.numberOr(0.0f);
    if (!(column > -1.0f && column < static_cast<float>(columns) && row > -1.0f && row < static_cast<float>(rows)))
        return;
    EField* cell = cellAt(static_cast<int>(column), static_cast<int>(row));
    if (cell == nullptr || cell->figure != figure)
        return;
    figure->deleteEffects();
    cell->resetState();
    figure->spring = false;
    if (sleepValue != nullptr && sleepValue->isNumber() && sleepValue->number > 0) {
        cell->sleep.setNumber(sleepValue->number);
        ++cell->effectSteps;
    }
    cell->removeFigure();
    detached.push_back({figure, updateCounter});
    figure->EElement::parent = nullptr;
    figure->ESceneElement::parent = element;
}

void ETable::emptyBoard()
{
    for (auto& cell : cells) {
        cell->deleteEffects();
        // Effects cut short leave no cell drawn off its place (a match-4
        // slides the other cells of its line).
        cell->ox = cell->oy = 0;
        cell->sx = cell->sy = 1;
        releaseFigure(cell->removeFigure());
    }
    selectedCell = nullptr;
}

// ---- Renderer ------------------------------------------------------------------

void ETable::ERenderer::getFrameRect(int32_t time, float rect[4])
{
    if (previous != nullptr)
        previous->getFrameRect(time, rect);
    else
        HoSceneImage::getFrameRect(time, rect);
}

bool ETable::ERenderer::getLoopTime(int32_t time, int32_t& loopTime)
{
    if (previous != nullptr)
        return previous->getLoopTime(time, loopTime);
    return HoSceneImage::getLoopTime(time, loopTime);
}

void ETable::ERenderer::acquireTextures()
{
    if (previous != nullptr)
        previous->acquireTextures();
}

void ETable::ERenderer::releaseTextures()
{
    if (previous != nullptr)
        previous->releaseTextures();
}

void ETable::ERenderer::collectTextures(EArray<const char*>& names)
{
    if (previous != nullptr)
        previous->collectTextures(names);
}

void ETable::ERenderer::draw(ESceneElement* drawn, float alpha, const float source[8], const float destination[8])
{
    if (previous != nullptr)
        previous->draw(drawn, alpha, source, destination);
    table->render(alpha);
}

} // namespace NSMatch3
