// The match-3 scene: its properties, board records, natives, events, the
// built-in tutorial and the tick.
#include "MiniGames/HoScenesMatch3.h"

#include "Core/HoKept.h"
#include "Core/HoLiveObjects.h"
#include "Core/HoNameTable.h"
#include "Core/HoScreenMetrics.h"
#include "Gameplay/HoCallOut.h"
#include "Gameplay/HoContent.h"
#include "Gameplay/HoReferenceHolders.h"
#include "MiniGames/HoScenesMatch3Effects.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoParticle.h"
#include "SceneObjects/HoParticleSystemInstance.h"
#include "Script/HoScriptBlock.h"
#include "Script/HoScriptContext.h"

#include <cmath>
#include <cstdio>

using namespace match3;

namespace {

// A named value of a properties object; null when absent (a name never
// interned is absent too).
EValue* property(HoScriptFunction* object, const char* key)
{
    const char* name = lookupName(key);
    return name != nullptr ? object->properties.findValue(name, false) : nullptr;
}

// A value of another type counts as absent, so the callers fall back to their defaults.
EValue* numberProperty(HoScriptFunction* object, const char* key)
{
    EValue* value = property(object, key);
    return value != nullptr && value->isNumber() ? value : nullptr;
}

// An index property in 0 .. count - 1, or -1.
int kindIndexProperty(HoScriptFunction* object, const char* key, int count)
{
    EValue* value = numberProperty(object, key);
    // The range is checked on the number itself: a number no int can hold
    // (or not a number at all) names no kind.
    if (value == nullptr || !(value->number >= 0 && value->number < static_cast<float>(count)))
        return -1;
    // The cast drops the fraction: with 8 kinds 7.9 names kind 7, while -0.5 has already failed
    // the test above.
    return static_cast<int>(value->number);
}

int truncated(float number)
{
    if (!std::isfinite(number))
        return 0;
    // 2147483520 is the largest float below 2 to the power of 31. Converting anything greater to
    // int would be undefined, so the number is clamped first.
    return static_cast<int>(std::fmax(-2147483648.0f, std::fmin(number, 2147483520.0f)));
}

float scaleOf(const EValue& value) { return value.numberOr(1.0f); }

// The arguments of a native: slots 1 and on of the calling `call` command.
EValue* argument(HoScriptContext* context, HoScriptCommand* command, int index)
{
    if (command == nullptr || context == nullptr)
        return nullptr;
    HoScriptParameter* slot = command->parameter(index + 1);
    if (slot == nullptr || slot->isNone())
        return nullptr;
    return context->read(slot);
}

// Reads the same slots as argument(), but asks the context for a place to store into. Null for a
// slot the script left out lets a native skip that answer.
EValue* writtenArgument(HoScriptContext* context, HoScriptCommand* command, int index)
{
    if (command == nullptr || context == nullptr)
        return nullptr;
    HoScriptParameter* slot = command->parameter(index + 1);
    if (slot == nullptr || slot->isNone())
        return nullptr;
    return context->write(slot);
}

// All the numbers must be there. On failure `out` may be partly filled, so callers leave without
// looking at it.
bool numbersGiven(HoScriptContext* context, HoScriptCommand* command, int count, float* out)
{
    for (int i = 0; i < count; ++i) {
        EValue* value = argument(context, command, i);
        if (value == nullptr || !value->isNumber())
            return false;
        out[i] = value->number;
    }
    return true;
}

// The cast holds because bindNatives stores the scene itself as the user pointer of each native.
HoScenesMatch3* sceneOf(void* user) { return static_cast<HoScenesMatch3*>(user); }

// The script whose `call` runs a native: its arguments were compiled there
// and are read and written there (the board's own script when native code
// calls).
HoScriptContext* callerOf(const HoScenesMatch3* scene)
{
    return HoScriptFunction::nativeCaller != nullptr ? HoScriptFunction::nativeCaller : scene->script;
}

void nativeReset(void* user, HoScriptCommand* command)
{
    HoScenesMatch3* scene = sceneOf(user);
    // Without an argument the board is only emptied, and a later tick lays it out from the
    // script's own properties variable.
    scene->reset(argument(callerOf(scene), command, 0));
}

void nativeHintPosition(void* user, HoScriptCommand* command)
{
    HoScenesMatch3* scene = sceneOf(user);
    HoScenesMatch3::Figure* figure = nullptr;
    // A reshuffle's events may reset the board or rebuild the scene: that
    // waits until the search is over and its answer read.
    ++scene->boardWalks;
    if (scene->initialized) {
        bool tutorialCell = false;
        if (scene->tutorialActive) {
            static const int kCells[3][2] = {{4, 4}, {3, 7}, {5, 5}};
            // The first tutorial figure that exists and whose cell lies on
            // the board names the cell; an empty cell gives no hint.
            for (int i = 0; i < 3; ++i) {
                HoScenesMatch3::Cell* cell = scene->cellAt(kCells[i][0], kCells[i][1]);
                if (scene->tutorialFigures[i] == nullptr || cell == nullptr)
                    continue;
                tutorialCell = true;
                if (cell->occupied)
                    figure = cell->figure;
                break;
            }
        }
        // Without a tutorial cell to point at, the ordinary search answers.
        if (!tutorialCell)
            figure = scene->findHint();
    }
    const HoScreenMetrics& screen = screenMetrics();
    float found = figure != nullptr ? 1.0f : 0.0f;
    float x = figure != nullptr ? figure->screenCentreX + screen.offsetX : 0.0f;
    float y = figure != nullptr ? figure->screenCentreY + screen.offsetY : 0.0f;
    // The answer is copied into plain numbers while the walk still protects the figure. It is
    // written out before applyPendingReset, which may free the board.
    const float values[3] = {found, x, y};
    --scene->boardWalks;
    HoScriptContext* caller = callerOf(scene);
    for (int i = 0; i < 3; ++i) {
        if (EValue* slot = writtenArgument(caller, command, i))
            slot->setNumber(values[i]);
    }
    scene->applyPendingReset();
}

void nativeFieldInputEnable(void* user, HoScriptCommand* command)
{
    HoScenesMatch3* scene = sceneOf(user);
    float a[3];
    if (!numbersGiven(callerOf(scene), command, 3, a))
        return;
    // The arguments are column, row and a flag that enables the cell when above 0. A cell off the
    // board is ignored.
    if (HoScenesMatch3::Cell* cell = scene->cellAt(truncated(a[0]), truncated(a[1])))
        cell->enabled = a[2] > 0;
}

void nativeSkipTutorial(void* user, HoScriptCommand*)
{
    HoScenesMatch3* scene = sceneOf(user);
    // With all three figures gone, runTutorialRules reaches its last branch in the next tick and
    // enables every cell again.
    for (HoScenesMatch3::Figure*& figure : scene->tutorialFigures) {
        if (figure != nullptr)
            scene->resetFigure(figure);
        figure = nullptr;
    }
}

void nativeChangeFigure(void* user, HoScriptCommand* command)
{
    HoScenesMatch3* scene = sceneOf(user);
    float a[4];
    if (!numbersGiven(callerOf(scene), command, 4, a))
        return;
    HoScenesMatch3::Cell* cell = scene->cellAt(truncated(a[2]), truncated(a[3]));
    if (cell == nullptr || !cell->occupied || cell->figure == nullptr)
        return;
    // The arguments are colour, type, column and row. The first kind that agrees in both colour
    // and type is used, and when none does the figure stays as it is. The effect keeps a pointer
    // into `kinds`, so effects have to be freed before that list is.
    for (HoScenesMatch3::FigureKind& kind : scene->kinds) {
        if (kind.type == truncated(a[1]) && kind.colour == truncated(a[0])) {
            scene->addEffect(cell->figure, new EffectChangeFigure(scene, cell->figure, &kind));
            return;
        }
    }
}

} // namespace

HoScenesMatch3::HoScenesMatch3(HoContent* owningContent) : HoScene(owningContent)
{
    liveobjects::madeWhole(this);
    init();
}

HoScenesMatch3::~HoScenesMatch3()
{
    keptrefs::releasedWhole(this);
    liveobjects::freedWhole(this);
    freeBoard();
}

void HoScenesMatch3::reset(const EValue* properties)
{
    EValue copy;
    // The copy is taken first because the value is needed after the board has been freed, or, when
    // the reset has to wait, after the caller has returned.
    copy.assign(properties);
    // A walk still on the stack holds pointers to cells and figures, so nothing may be freed now.
    // The request is parked, and a later one replaces it.
    if (boardWalks > 0) {
        resetPending = true;
        pendingProperties = copy.isNone() ? nullptr : std::make_unique<EValue>(copy);
        if (content != nullptr)
            content->countRetirement();
        return;
    }
    freeBoard();
    init();
    if (!copy.isNone())
        layOut(&copy);
    // A rebuild asked meanwhile starts the board over now; a reset waits
    // for the next tick, so a hook resetting every layout cannot recurse.
    if (rebuildPending)
        applyPendingReset();
}

bool HoScenesMatch3::layOut(const EValue* properties)
{
    // Laying out runs script events through the layers it sets. Counting it as a walk makes a
    // reset or rebuild asked from those events wait until readProperties has returned.
    ++boardWalks;
    const bool built = readProperties(properties);
    --boardWalks;
    return built;
}

// readProperties asks this after each step that may have run script code, and gives up the layout
// when the board is about to go.
bool HoScenesMatch3::layoutStopped() const { return rebuildPending || resetPending; }

void HoScenesMatch3::applyPendingReset()
{
    // Inside a nested walk this does nothing; the request is carried out when the outermost walk
    // has ended and calls again.
    if (boardWalks > 0)
        return;
    if (rebuildPending) {
        // Started over as after an unload; a reset asked before it is moot.
        rebuildPending = resetPending = false;
        pendingProperties.reset();
        freeBoard();
        init();
        return;
    }
    if (!resetPending)
        return;
    // The flag and the properties are taken out before reset() runs, since its layout may record a
    // new request that must not be overwritten.
    resetPending = false;
    const std::unique_ptr<EValue> properties = std::move(pendingProperties);
    reset(properties.get());
}

void HoScenesMatch3::clear()
{
    freeBoard();
    HoScene::clear();
    init();
}

void HoScenesMatch3::visitBoardReferences(HoReferenceVisitor& visitor)
{
    // The parked copy lives outside the script's variables, so it has to be reported here for as
    // long as a reset is waiting.
    if (pendingProperties != nullptr)
        visitValue(visitor, "a grid match-3's properties for the next game", *pendingProperties);
}

void HoScenesMatch3::dropGameState()
{
    // An event of this scene's own board walk may rebuild it: the board
    // stays until the walk ends, and starts over then (the old elements wait
    // in the limbo meanwhile).
    if (boardWalks > 0) {
        rebuildPending = true;
        // Callers into the script learn that the board went.
        if (content != nullptr)
            content->countRetirement();
        return;
    }
    freeBoard();
}

void HoScenesMatch3::startGameStateOver()
{
    // When dropGameState had to wait, init would empty the pool under the running walk.
    // applyPendingReset calls it later instead.
    if (!rebuildPending)
        init();
}

// Clearing the lists here frees no effects, particles or board, so freeBoard has to come first
// wherever a board may exist. The constructor is the case that needs none.
void HoScenesMatch3::init()
{
    defaultMovingSpeed = 20.0f;
    // A null pointer means the default speed. Once set, it points at the script's own value, which
    // is read at each use.
    movingSpeedValue = nullptr;
    destroyedCount = 0;
    initialized = false;
    inputLockedUntil = 0;
    columns = rows = 0;
    cells.clear();
    pool.clear();
    kinds.clear();
    dragSource = selected = swapTarget = hovered = nullptr;
    tutorialFigures[0] = tutorialFigures[1] = tutorialFigures[2] = nullptr;
    tutorialActive = false;
    tutorialSpawnIndex = 0;
    weightedKinds.clear();
    weightTotal = 0;
    tickCounter = 0;
    pointerX = pointerY = 0;
    pressed = released = buttonDown = pointerMoved = false;
    thunderboltFigure = nullptr;
    selectionKind = explosionKind = hintSpecialKind = nullptr;
    hintCounter = 0;
    runningBoardShake = nullptr;

    pingPongOffset = nullptr;
    pingPongSpeed = nullptr;
    if (script != nullptr) {
        if (HoScriptVariable* variable = script->getVariable("#e_ping_pong_offset"))
            pingPongOffset = variable->value;
        if (HoScriptVariable* variable = script->getVariable("#e_ping_pong_speed"))
            pingPongSpeed = variable->value;
    }
    // The table is copied flat, row after row. sizeof counts bytes, so this is right only while
    // each of its elements is one byte.
    patterns.assign(&kPatterns[0][0], &kPatterns[0][0] + sizeof kPatterns);
    defaultHintTime = 200.0f;
    hintTimeValue = nullptr;
    bindNatives();
}

void HoScenesMatch3::bindNatives()
{
    if (script == nullptr)
        return;
    static const struct {
        const char* name;
        HoScriptNativeFunction body;
    } kNatives[] = {
        {"match3_reset", nativeReset},
        {"match3_hintPosition", nativeHintPosition},
        {"match3_fieldInputEnable", nativeFieldInputEnable},
        {"match3_skipTutorial", nativeSkipTutorial},
        {"match3_changeFigure", nativeChangeFigure},
    };
    for (const auto& native : kNatives) {
        // A script that does not have one of these functions simply goes without it. init repeats
        // the binding, so the functions of a replaced script are connected as well.
        if (HoScriptFunction* function = script->getFunction(native.name)) {
            function->native = native.body;
            function->nativeUser = this;
        }
    }
}

// Can be called again on an empty board, as the destructor may do: the lists are cleared and the
// pointers set to null. `initialized` turns false, so tick lays out a board instead of playing
// one.
void HoScenesMatch3::freeBoard()
{
    // Board effects belong to the board: a shake or a beam still running
    // goes with it rather than outliving the figures it points at.
    for (Effect* effect : boardEffects)
        delete effect;
    boardEffects.clear();
    runningBoardShake = nullptr;
    for (Figure& figure : pool) {
        for (Effect* effect : figure.effects)
            delete effect;
        figure.effects.clear();
        // Particle instances are handed back to their pools here, while the layers still know
        // them; clearing the figure pool comes after.
        for (FigureLayer* layer : {&figure.overlay, &figure.main, &figure.foreground})
            layer->deleteParticles();
    }
    pool.clear();
    cells.clear();
    kinds.clear();
    weightedKinds.clear();
    weightTotal = 0;
    patterns.clear();
    delete board;
    board = nullptr;
    initialized = false;
    dragSource = selected = swapTarget = hovered = thunderboltFigure = nullptr;
    tutorialFigures[0] = tutorialFigures[1] = tutorialFigures[2] = nullptr;
    selectionKind = explosionKind = hintSpecialKind = nullptr;
}

float HoScenesMatch3::movingSpeed() const
{
    float speed = movingSpeedValue != nullptr ? movingSpeedValue->numberOr(defaultMovingSpeed) : defaultMovingSpeed;
    // The result is finite and at least the minimum, whatever the script stores: zero, negative,
    // infinite and NaN speeds all give kMinMovingSpeed.
    return std::isfinite(speed) && speed > kMinMovingSpeed ? speed : kMinMovingSpeed;
}

float HoScenesMatch3::hintTime() const
{
    return hintTimeValue != nullptr ? hintTimeValue->numberOr(defaultHintTime) : defaultHintTime;
}

double HoScenesMatch3::contentTimeMs() const
{
    // A tick counts as 10 milliseconds, so 150 ticks are 1500.
    return content != nullptr ? static_cast<double>(content->tickCounter()) * 10.0 : 0.0;
}

HoScenesMatch3::Cell* HoScenesMatch3::cellAt(int column, int row)
{
    if (column < 0 || column >= columns || row < 0 || row >= rows)
        return nullptr;
    // Cells are stored row by row: with 8 columns, column 3 of row 2 is at 2 * 8 + 3 = 19. The
    // pointer holds until the cells are assigned anew.
    return &cells[static_cast<size_t>(row) * columns + column];
}

// Builds in an order where each part needs the one before: board, cells, figure pool, kinds,
// fields, effects, tutorial, weights. A false return leaves `initialized` unset, so the next tick
// tries again.
bool HoScenesMatch3::readProperties(const EValue* value)
{
    HoScriptFunction* object = value != nullptr ? value->getFunction() : nullptr;
    if (object == nullptr)
        return false;
    // The script sets `created` to 1 when the object may be used. Until then the layout is refused
    // without an error report.
    EValue* created = numberProperty(object, "created");
    if (created == nullptr || created->number != 1.0f)
        return false;
    EValue* table = property(object, "table");
    ESceneElement* element = table != nullptr ? table->getElement() : nullptr;
    if (element == nullptr) {
        if (script != nullptr)
            script->reportError("#mg_match3Properties.table je nepostojeci element");
        return false;
    }

    delete board;
    board = new Board();
    board->element = element;
    board->width = element->width;
    board->height = element->height;
    board->originX = element->x.numberOr(0.0f);
    board->originY = element->y.numberOr(0.0f);
    // The element's position is its centre: at x 400 with width 600 the left edge is 100. The
    // element's scale is kept apart and is not part of these sizes.
    board->left = board->originX - board->width / 2;
    board->top = board->originY - board->height / 2;
    board->scaleX = scaleOf(element->sx);
    board->scaleY = scaleOf(element->sy);
    board->angle = element->angle.numberOr(0.0f);

    EValue* cols = numberProperty(object, "cols");
    EValue* rowCount = numberProperty(object, "rows");
    // A missing or non-numeric count means 10. The product is formed in 64 bits, so two huge
    // counts cannot wrap round into the allowed range.
    const int newColumns = cols != nullptr ? truncated(cols->number) : 10;
    const int newRows = rowCount != nullptr ? truncated(rowCount->number) : 10;
    // A board needs at least one cell; a huge one is a typing error. The old
    // cells go either way, so no look-up mixes the new size with them.
    if (newColumns < 1 || newRows < 1 || static_cast<long long>(newColumns) * newRows > kMaxCells) {
        columns = rows = 0;
        cells.clear();
        if (script != nullptr)
            script->reportError("#mg_match3Properties: cols and rows must give 1 to 10000 cells");
        return false;
    }
    columns = newColumns;
    rows = newRows;
    // The value's address is kept rather than its number, so a change made by the script takes
    // effect during play.
    if (EValue* hint = numberProperty(object, "hintTime"))
        hintTimeValue = hint;
    if (EValue* speed = property(object, "movingSpeed"))
        movingSpeedValue = speed;

    cells.assign(static_cast<size_t>(columns) * rows, Cell());
    cellWidth = board->width / columns;
    cellHeight = board->height / rows;
    cellDiagonal = std::sqrt(cellWidth * cellWidth + cellHeight * cellHeight);
    // The ratio compares the diagonal with the height: a cell of 60 by 80 has a diagonal of 100
    // and a ratio of 1.25. A height of zero gives 1 instead of a division by zero.
    diagonalRatio = cellHeight != 0 ? cellDiagonal / cellHeight : 1.0f;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            Cell& cell = cells[static_cast<size_t>(r) * columns + c];
            cell.column = c;
            cell.row = r;
            cell.left = board->left + c * cellWidth;
            cell.top = board->top + r * cellHeight;
            cell.centreX = cell.left + cellWidth / 2;
            cell.centreY = cell.top + cellHeight / 2;
        }
    }

    for (Figure& figure : pool) {
        for (Effect* effect : figure.effects)
            delete effect;
        figure.effects.clear();
        for (FigureLayer* layer : {&figure.overlay, &figure.main, &figure.foreground})
            layer->deleteParticles();
    }
    pool.clear();
    // One figure for each cell, plus four for those that stand in no cell: three tutorial figures
    // and the thunderbolt. Cells and effects point into this list, so it must not be resized while
    // they do.
    pool.resize(cells.size() + 4);
    for (Figure& figure : pool)
        resetFigure(&figure);

    kinds.clear();
    EValue* figures = property(object, "figures");
    if (EValueArray* array = figures != nullptr ? figures->getArray() : nullptr) {
        // The list gets its full size at once, because pointers to single kinds are kept later and
        // growing it would move them.
        kinds.assign(static_cast<size_t>(array->count), FigureKind());
        if (array->count == 0)
            return false;
        for (int i = 0; i < array->count; ++i) {
            EValue* entry = array->at(i);
            HoScriptFunction* kindObject = entry != nullptr ? entry->getFunction() : nullptr;
            // An entry that is no object keeps its place in the list, so the later kind numbers
            // still agree with the script's array.
            if (kindObject == nullptr)
                continue;
            EValue* background = property(kindObject, "background");
            EValue* foreground = property(kindObject, "foreground");
            EValue* colour = property(kindObject, "color");
            EValue* type = property(kindObject, "type");
            EValue* dropChance = property(kindObject, "drop_chance");
            // One missing member rejects the whole layout, unlike an entry that is no object at
            // all.
            if (background == nullptr || foreground == nullptr || colour == nullptr || type == nullptr ||
                dropChance == nullptr) {
                char message[100];
                std::snprintf(message, sizeof message, "#mg_match3Properties.figures[%d] je neispravno", i);
                if (script != nullptr)
                    script->reportError(message);
                return false;
            }
            FigureKind& kind = kinds[static_cast<size_t>(i)];
            ESceneElement* back = background->getElement();
            ESceneElement* front = foreground->getElement();
            // An element without anything to draw is treated as no image, and placeFigure refuses
            // a kind that has no background.
            kind.background = back != nullptr && back->renderable != nullptr ? back : nullptr;
            kind.foreground = front != nullptr && front->renderable != nullptr ? front : nullptr;
            kind.colour = colour->isNumber() ? truncated(colour->number) : 0;
            kind.type = type->isNumber() ? truncated(type->number) : 0;
            kind.dropChance = static_cast<int8_t>(dropChance->isNumber() ? truncated(dropChance->number) : 0);
        }
    }
    const int kindCount = static_cast<int>(kinds.size());

    if (EValue* fields = property(object, "fields")) {
        if (EValueArray* array = fields->getArray()) {
            // There must be exactly one field for each cell, row by row: with 8 columns, entry 19
            // is column 3 of row 2.
            if (array->count != columns * rows)
                return false;
            for (int i = 0; i < array->count; ++i) {
                EValue* entry = array->at(i);
                HoScriptFunction* fieldObject = entry != nullptr ? entry->getFunction() : nullptr;
                if (fieldObject == nullptr)
                    continue;
                EValue* figure = property(fieldObject, "figure");
                EValue* bottom = property(fieldObject, "bottom");
                EValue* top = property(fieldObject, "top");
                EValue* type = property(fieldObject, "type");
                if (figure == nullptr || bottom == nullptr || top == nullptr || type == nullptr)
                    continue;
                Cell& cell = cells[static_cast<size_t>(i)];
                auto inRange = [kindCount](const EValue* v) {
                    return v->isNumber() && v->number >= 0 && v->number < kindCount ? truncated(v->number) : -1;
                };
                if (int k = inRange(figure); k >= 0) {
                    placeFigure(k, i % columns, i / columns);
                    // Placing a figure may have run script code that asked for a reset. The board
                    // is still there because layOut counts as a walk, but filling it further would
                    // be useless.
                    if (layoutStopped())
                        return false;
                }
                // Both the bottom and the top image come from the background of the named kind;
                // its foreground is not used for cells.
                if (int k = inRange(bottom); k >= 0)
                    cell.bottomImage = kinds[static_cast<size_t>(k)].background;
                if (int k = inRange(top); k >= 0)
                    cell.topImage = kinds[static_cast<size_t>(k)].background;
                if (type->isNumber())
                    cell.type = truncated(type->number);
            }
        }
    }

    if (int k = kindIndexProperty(object, "effectThunderbolt", kindCount); k >= 0) {
        // The first free figure is taken out of the pool for good and kept hidden. It gets a main
        // layer only and belongs to no cell, so placeFigure cannot hand it out.
        for (Figure& figure : pool) {
            if (!figure.free)
                continue;
            const FigureKind& kind = kinds[static_cast<size_t>(k)];
            figure.free = false;
            figure.drawPass = 3;
            if (kind.background != nullptr) {
                figure.width = kind.background->width * scaleOf(kind.background->sx);
                figure.height = kind.background->height * scaleOf(kind.background->sy);
            }
            setLayer(&figure, figure.main, kind, 1);
            if (layoutStopped())
                return false;
            figure.main.visible = false;
            figure.main.animated = true;
            thunderboltFigure = &figure;
            break;
        }
    }
    if (int k = kindIndexProperty(object, "effectSelection", kindCount); k >= 0)
        selectionKind = &kinds[static_cast<size_t>(k)];
    if (int k = kindIndexProperty(object, "effectExplosion", kindCount); k >= 0)
        explosionKind = &kinds[static_cast<size_t>(k)];
    if (int k = kindIndexProperty(object, "hintSpecial", kindCount); k >= 0)
        hintSpecialKind = &kinds[static_cast<size_t>(k)];

    static const char* const kTutorialKeys[3] = {"tutorial1", "tutorial2", "tutorial3"};
    for (int t = 0; t < 3; ++t) {
        int k = kindIndexProperty(object, kTutorialKeys[t], kindCount);
        if (k < 0)
            continue;
        // Column and row -1 match no cell, so the figure is taken from the pool and given its
        // images without occupying the board.
        Figure* figure = placeFigure(k, -1, -1);
        if (layoutStopped())
            return false;
        if (figure == nullptr)
            continue;
        tutorialFigures[t] = figure;
        figure->drawPass = 2;
        if (ESceneElement* e = kinds[static_cast<size_t>(k)].background) {
            float ex = e->x.numberOr(0.0f), ey = e->y.numberOr(0.0f);
            float bx = board->originX, by = board->originY;
            figure->x = ex - (board->scaleX * (ex - bx) - (ex - bx));
            figure->y = ey - (board->scaleY * (ey - by) - (ey - by));
        }
        if (board->scaleX != 0)
            figure->width /= board->scaleX;
        if (board->scaleY != 0)
            figure->height /= board->scaleY;
        updateScreenRect(figure);
        updateFrame(figure->main);
        // Only the first tutorial figure is visible from the start.
        figure->main.visible = t == 0;
    }

    // Only positive weights count: a negative chance would otherwise shrink
    // the total below the entries written.
    weightedKinds.clear();
    // Each kind is entered as many times as its drop chance: chances of 3, 0 and 1 give the list
    // 0, 0, 0, 2 and a total of 4, so an even pick finds kind 0 three times in four.
    for (int k = 0; k < kindCount; ++k) {
        for (int n = 0; n < kinds[static_cast<size_t>(k)].dropChance; ++n)
            weightedKinds.push_back(k);
    }
    weightTotal = static_cast<int>(weightedKinds.size());

    // Set last, so a layout that gave up halfway is not played.
    initialized = true;
    return true;
}

void HoScenesMatch3::FigureLayer::deleteParticles()
{
    // The instance goes back to the pools it came from instead of being deleted. Both pointers are
    // then cleared, so a second call has no effect.
    if (particles != nullptr && particlePools != nullptr)
        particlePools->recycleInstance(particles);
    particles = nullptr;
    particlePools = nullptr;
}

void HoScenesMatch3::FigureLayer::clearImage()
{
    // The particles have to go back first. The element and the renderable are only pointed at, so
    // they are dropped without being freed.
    deleteParticles();
    element = nullptr;
    renderable = nullptr;
    hasFrame = false;
    recordX = recordY = recordW = recordH = 0;
    frameIndex = 0;
    updateCounter = 0;
}

// Makes the figure free for placeFigure again. It cuts the figure's link to its cell but not the
// cell's link back, so a caller that leaves the cell on the board has to empty or refill it.
void HoScenesMatch3::resetFigure(Figure* figure)
{
    figure->free = true;
    figure->cell = nullptr;
    figure->width = figure->height = figure->x = figure->y = figure->angle = 0;
    figure->drawPass = 0;
    figure->colour = figure->type = 0;
    figure->scaleX = figure->scaleY = 1.0f;
    figure->moving = figure->landed = figure->destroying = false;
    for (FigureLayer* layer : {&figure->overlay, &figure->main, &figure->foreground}) {
        layer->clearImage();
        layer->scaleX = layer->scaleY = 1.0f;
        layer->visible = false;
        layer->lifetime = 0;
    }
    figure->overlay.animated = false;
    figure->main.animated = false;
    figure->foreground.animated = true;
    for (Effect* effect : figure->effects) {
        // This effect is being run at the moment, and deleting it would pull it from under its own
        // code. The flag leaves it to whoever runs it.
        if (effect == walkedEffect)
            walkedEffectLeft = true;
        else
            delete effect;
    }
    figure->effects.clear();
}

HoScenesMatch3::Figure* HoScenesMatch3::placeFigure(int kindIndex, int column, int row)
{
    if (kindIndex < 0 || kindIndex >= static_cast<int>(kinds.size()))
        return nullptr;
    const FigureKind& kind = kinds[static_cast<size_t>(kindIndex)];
    // Null is returned for a bad index, a kind without a background or an exhausted pool, and no
    // figure has been taken by then.
    if (kind.background == nullptr)
        return nullptr;
    Figure* figure = nullptr;
    for (Figure& candidate : pool) {
        if (candidate.free) {
            figure = &candidate;
            break;
        }
    }
    if (figure == nullptr)
        return nullptr;
    figure->free = false;
    // The count rises with each placement and resetFigure leaves it alone, so two uses of the same
    // pool entry can be told apart.
    ++figure->use;
    figure->kindIndex = static_cast<float>(kindIndex);
    figure->colour = kind.colour;
    figure->type = kind.type;
    figure->width = kind.background->width * scaleOf(kind.background->sx);
    figure->height = kind.background->height * scaleOf(kind.background->sy);
    setLayer(figure, figure->main, kind, 1);
    // The main layer's pre-emit may have asked for a rebuild or a reset: the
    // foreground's would tell the scene's script of a board on its way out.
    if (kind.foreground != nullptr && !layoutStopped())
        setLayer(figure, figure->foreground, kind, 2);
    figure->moving = false;
    // Only a cell of the board takes the figure: a column past the edge never
    // wraps to the next row.
    if (Cell* cell = cellAt(column, row)) {
        // A figure already in the cell goes back to the pool before the cell is given to the new
        // one; otherwise it would stay taken with no cell pointing at it.
        if (cell->occupied && cell->figure != nullptr && cell->figure != figure)
            resetFigure(cell->figure);
        cell->occupied = true;
        cell->figure = figure;
        figure->cell = cell;
        figure->x = cell->centreX;
        figure->y = cell->centreY;
    }
    return figure;
}

bool HoScenesMatch3::playing() const
{
    return initialized && !rebuildPending && board != nullptr;
}

// The result says whether the caller may go on walking the board. A hook can ask for a reset or a
// rebuild, so the answer must be looked at after each event.
bool HoScenesMatch3::figureEvent(const char* eventName, Figure* figure, bool withScreenOffsets)
{
    // The old board tells the new script nothing while it waits to go.
    if (script == nullptr || figure == nullptr || rebuildPending)
        return playing();
    HoScriptFunction* function = script->getFunction(eventName);
    if (function == nullptr || !function->isDeclared())
        return playing();
    const HoScreenMetrics& screen = screenMetrics();
    // The values are collected before the script runs: type, kind number, centre x and y, column
    // and row. A figure outside the board reports column 0 and row 0.
    const float values[6] = {
        static_cast<float>(figure->type),
        figure->kindIndex,
        figure->screenCentreX + (withScreenOffsets ? screen.offsetX : 0.0f),
        figure->screenCentreY + (withScreenOffsets ? screen.offsetY : 0.0f),
        static_cast<float>(figure->cell != nullptr ? figure->cell->column : 0),
        static_cast<float>(figure->cell != nullptr ? figure->cell->row : 0),
    };
    // The parameters belong to the function, so they are written in its own context and not in
    // that of whoever calls.
    HoScriptContext* context = function->context != nullptr ? function->context : script;
    for (int i = 0; i < 6; ++i) {
        HoScriptParameter* formal = function->funCommand->parameter(1 + i);
        // A hook may declare fewer than six parameters; those it lacks are skipped.
        if (formal == nullptr || formal->isNone())
            continue;
        if (EValue* slot = context->write(formal))
            slot->setNumber(values[i]);
    }
    // Opened before the call, so that it notices what the hook does. When nothing changed the
    // board is taken to play on without a further look.
    HoCallOut out(content);
    function->call(false, nullptr);
    return !out.changed() || playing();
}

// Works as figureEvent does, with the same meaning of the result, but passes no values.
bool HoScenesMatch3::plainEvent(const char* eventName)
{
    if (script == nullptr || rebuildPending)
        return playing();
    HoScriptFunction* function = script->getFunction(eventName);
    if (function == nullptr || !function->isDeclared())
        return playing();
    HoCallOut out(content);
    function->call(false, nullptr);
    return !out.changed() || playing();
}

void HoScenesMatch3::runTutorialRules()
{
    auto setEnabled = [this](int column, int row, bool enabled) {
        if (Cell* cell = cellAt(column, row))
            cell->enabled = enabled;
    };
    // The stage follows from which tutorial figures are still there, so removing one moves the
    // tutorial on. Each stage leaves just two cells enabled, one above the other.
    Figure** t = tutorialFigures;
    // tutorialActive makes this opening stage run once. The two later stages set their cells again
    // in every tick, which overrides changes the script makes to those cells.
    if (t[0] != nullptr && !tutorialActive) {
        tutorialSpawnIndex = 0;
        for (Cell& cell : cells)
            cell.enabled = false;
        setEnabled(4, 3, true);
        setEnabled(4, 4, true);
        tutorialActive = true;
    } else if (t[1] != nullptr && t[0] == nullptr) {
        setEnabled(4, 3, false);
        setEnabled(4, 4, false);
        setEnabled(3, 6, true);
        setEnabled(3, 7, true);
    } else if (t[2] != nullptr) {
        // While the first two figures still stand this branch is reached too, and the test keeps
        // the third pair of cells closed.
        if (t[1] == nullptr) {
            setEnabled(3, 6, false);
            setEnabled(3, 7, false);
            setEnabled(5, 5, true);
            setEnabled(5, 6, true);
        }
    } else if (tutorialActive) {
        for (Cell& cell : cells)
            cell.enabled = true;
        tutorialActive = false;
    }
}

void HoScenesMatch3::tick()
{
    HoScene::tick();
    // The rebuild's own setup ticks the scene while the old board's walk is
    // still on the stack: that board is walked no more.
    if (rebuildPending)
        return;
    // Read before the layout check, so the button state is kept up to date in ticks without a
    // board as well.
    readButton();
    ++tickCounter;
    if (!initialized) {
        // A reset asked while the last layout ran lays out its own properties.
        HoScriptVariable* variable = script != nullptr ? script->getVariable("#mg_match3Properties") : nullptr;
        // A board laid out here is first played in the next tick, because this branch returns
        // whether the layout worked or not.
        if (variable != nullptr && !resetPending)
            layOut(variable->value);
        applyPendingReset();
        return;
    }
    runTutorialRules();
    // Each part stops the tick once the board no longer plays.
    ++boardWalks;
    // Input is ignored up to and including the locked tick: with 50 it resumes at tick 51. The
    // cell step and the hint timer go on during the lock.
    if (tickCounter > static_cast<uint32_t>(inputLockedUntil) && playing())
        handleInput();
    if (playing())
        cellStep();
    if (playing())
        hintTimer();
    // The count has to fall before the next call, which does nothing while a walk is open. A reset
    // asked by a hook during this tick is carried out here, when no loop holds a figure any more.
    --boardWalks;
    applyPendingReset();
}
