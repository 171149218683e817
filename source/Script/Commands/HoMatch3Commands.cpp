// The commands of the table match-3 boards. A board parameter is a function
// value whose function is a board, a figure parameter an element value whose
// element is a board figure; anything else makes the command do nothing. No
// command reports an error.
#include "Core/HoMessages.h"
#include "MiniGames/Match3/EMatch3.h"
#include "MiniGames/Match3/ETable.h"
#include "Script/Commands/HoElementRoutines.h"
#include "Script/HoScriptBlock.h"
#include "Script/HoScriptCommandHandlers.h"
#include "Script/HoScriptContext.h"

#include <cmath>

using NSMatch3::EFigure;
using NSMatch3::ETable;

namespace {

EValue* slotValue(HoScriptContext* context, HoScriptCommand* command, int slot)
{
    return context->read(command->parameter(slot));
}

ETable* boardParameter(HoScriptContext* context, HoScriptCommand* command, int slot)
{
    EValue* value = slotValue(context, command, slot);
    HoScriptFunction* function = value != nullptr ? value->getFunction() : nullptr;
    // A missing parameter, a value that holds no function and a function that is not a board all
    // end as null here, because dynamic_cast of null is null. Callers need only one check.
    return dynamic_cast<ETable*>(function);
}

EFigure* figureParameter(HoScriptContext* context, HoScriptCommand* command, int slot)
{
    EValue* value = slotValue(context, command, slot);
    // The same collapse to null as in boardParameter: no value, no element, or an element that is
    // not a figure.
    return dynamic_cast<EFigure*>(value != nullptr ? value->getElement() : nullptr);
}

// The fallback stands in for a missing value, a non-number, and also for NaN and the infinities,
// so callers can do arithmetic on the result without testing it again.
float numberParameter(HoScriptContext* context, HoScriptCommand* command, int slot, float fallback)
{
    EValue* value = slotValue(context, command, slot);
    return value != nullptr && value->isNumber() && std::isfinite(value->number) ? value->number : fallback;
}

int wholeParameter(HoScriptContext* context, HoScriptCommand* command, int slot, int fallback)
{
    const float number = numberParameter(context, command, slot, static_cast<float>(fallback));
    // Clamped before the cast, since converting a float outside the range of int is undefined. The
    // cast drops the fraction towards zero: 2.9 gives 2, and -0.5 gives 0, which passes a later
    // test for negative numbers.
    return static_cast<int>(std::fmax(-1.0e9f, std::fmin(number, 1.0e9f)));
}

} // namespace

void cmdDropSide(HoScriptContext* context, HoScriptCommand* command)
{
    ESceneElement* element = elementParameter(context, command, 0);
    // Outside a table scene there is no board to turn.
    auto* scene = dynamic_cast<NSMatch3::EMatch3*>(context->scene);
    if (scene != nullptr && element != nullptr) {
        for (auto& board : scene->boards) {
            // Boards are matched by the identity of their element, and the search ends at the
            // first match.
            if (board->element != element)
                continue;
            const int side = wholeParameter(context, command, 1, 2);
            // The remainder keeps the sign of side in C++, so 4 is added before the second one.
            // Any whole number lands in 0 to 3: 6 gives 2, and -1 gives -1, then 3, then 3.
            board->currentSide = ((side % 4) + 4) % 4;
            board->emptyBoard();
            break;
        }
    }
    // Sent on every path, even when no board matched.
    HoMessages::report("radi");
}

void cmdDetachFigure(HoScriptContext* context, HoScriptCommand* command)
{
    ETable* board = boardParameter(context, command, 0);
    EFigure* figure = figureParameter(context, command, 1);
    // The third parameter is handed on as read, so detach gets null when the slot has no value.
    if (board != nullptr && figure != nullptr)
        board->detach(figure, slotValue(context, command, 2));
}

void cmdFireLightSurf(HoScriptContext* context, HoScriptCommand* command)
{
    ETable* board = boardParameter(context, command, 0);
    if (board == nullptr)
        return;
    if (NSMatch3::EField* cell = board->lastCell()) {
        const float period = numberParameter(context, command, 1, 10.0f);
        // Period and timer start equal, so firing again restarts the countdown value from the full
        // new period.
        cell->lightTimer = cell->lightPeriod = period;
    }
}

void cmdGetFigures(HoScriptContext* context, HoScriptCommand* command)
{
    EValue* target = context->write(command->parameter(0));
    ETable* board = boardParameter(context, command, 1);
    const int index = wholeParameter(context, command, 2, -1);
    // A missing or non-numeric index became -1 above and stops here. The target then keeps its
    // earlier value.
    if (target == nullptr || board == nullptr || index < 0 || index > 29)
        return;
    std::vector<EFigure*> figures;
    for (auto& cell : board->cells) {
        EFigure* figure = cell->figure;
        // Only settled pieces are listed: the cell must be active and idle, and its figure idle
        // too.
        if (!cell->active || !cell->idle() || figure == nullptr || !figure->idle())
            continue;
        // The figure's index as it stands: a script may set any number there.
        if (figure->index.numberOr(0.0f) == static_cast<float>(index))
            figures.push_back(figure);
    }
    // The list lives as long as whatever holds it (a slot of another list,
    // a property, a local), not only until the board's next update. A list
    // only the target holds is filled again, with its values: a script
    // asking every update takes nothing more from the pools.
    HoScriptContext* owner = context->globalScript() != nullptr ? context->globalScript() : context;
    ETable::FigureList* list = board->figureList(owner, target);
    if (list == nullptr)
        return;
    EValueArray* array = list->list();
    // The list may be one filled by an earlier call, so its old entries go before the new ones are
    // added.
    array->clear();
    for (size_t i = 0; i < figures.size(); ++i) {
        EValue* slot = list->value(i, owner);
        // Without a slot the filling stops, and the target still gets the figures added so far.
        if (slot == nullptr)
            break;
        slot->setElement(figures[i]);
        array->add(slot);
    }
    // Reached with no matches too: the target then holds an empty array, unlike the early returns,
    // which leave it untouched.
    target->setArray(array);
}

void cmdGetFigure(HoScriptContext* context, HoScriptCommand* command)
{
    EValue* target = context->write(command->parameter(0));
    ETable* board = boardParameter(context, command, 1);
    if (target == nullptr || board == nullptr)
        return;
    NSMatch3::EField* cell =
        board->cellAt(wholeParameter(context, command, 2, -1), wholeParameter(context, command, 3, -1));
    // An empty cell leaves the target as it was, so a script cannot tell it from an earlier result
    // unless it clears the variable first.
    if (cell != nullptr && cell->figure != nullptr)
        target->setElement(cell->figure);
}

void cmdEmitPulse(HoScriptContext* context, HoScriptCommand* command)
{
    ETable* board = boardParameter(context, command, 0);
    if (board == nullptr)
        return;
    NSMatch3::EField* source =
        board->cellAt(wholeParameter(context, command, 1, 0), wholeParameter(context, command, 2, 0));
    if (source == nullptr)
        return;
    const float strength = numberParameter(context, command, 3, 0.0f);
    float radius = numberParameter(context, command, 4, 0.0f);
    // Without a positive radius the pulse reaches half the board's diagonal: a width of 600 and a
    // height of 800 give 500.
    if (radius <= 0)
        radius = std::sqrt(board->width * board->width + board->height * board->height) / 2;
    for (auto& cell : board->cells) {
        // The source cell's own figure gets no push, as it has no direction to move in.
        if (cell.get() == source || cell->figure == nullptr)
            continue;
        const float dx = source->x - cell->x, dy = source->y - cell->y;
        const float r = std::sqrt(dx * dx + dy * dy);
        if (r >= radius)
            continue;
        // The push fades linearly from strength at the source to nothing at the radius. Dividing
        // by r turns dx and dy into a direction, and the tiny term avoids a division by zero when
        // two cells coincide. With strength 4, radius 100 and a cell 50 to the right, k is 0.04
        // and dx is -50, so velocityX grows by 2, away from the source. A negative strength pulls
        // inwards.
        const float k = (1 - r / radius) * strength / (r + 1e-8f);
        cell->figure->velocityX -= k * dx;
        cell->figure->velocityY -= k * dy;
    }
}

void cmdReset(HoScriptContext* context, HoScriptCommand* command)
{
    if (ETable* board = boardParameter(context, command, 0))
        board->reshuffle();
}

void cmdEffectWhirl(HoScriptContext* context, HoScriptCommand* command)
{
    ESceneElement* element = targetElement(context, command);
    auto* figure = dynamic_cast<EFigure*>(element);
    if (figure == nullptr)
        return;
    const float radius = numberParameter(context, command, 1, 0.0f);
    const float seconds = numberParameter(context, command, 2, 0.0f);
    // One second is 100 steps, so 1.5 gives 150. The limits keep the conversion to unsigned
    // defined: a negative time becomes 0 steps.
    const float steps = std::fmax(0.0f, std::fmin(seconds * 100.0f, 1.0e9f));
    new NSMatch3::EEffectWhirl(figure, radius, static_cast<unsigned>(steps));
    // The whirl's key goes to a fourth slot, which the three-letter
    // signature never gives a script.
    if (EValue* keySlot = context->write(command->parameter(3)))
        keySlot->setNumber(static_cast<float>(NSMatch3::kWhirl));
}

void cmdEffectEnd(HoScriptContext* context, HoScriptCommand* command)
{
    ESceneElement* element = targetElement(context, command);
    auto* figure = dynamic_cast<EFigure*>(element);
    if (figure == nullptr)
        return;
    const int key = wholeParameter(context, command, 1, -1);
    // A missing key arrives as -1 and is passed on; anything lower is ignored.
    if (key >= -1)
        figure->finishEffect(key);
}

void cmdCountByIndex(HoScriptContext* context, HoScriptCommand* command)
{
    EValue* target = context->write(command->parameter(0));
    if (target == nullptr)
        return;
    // Written before the checks, so a wrong board or kind yields 0 rather than a stale number.
    target->setNumber(0.0f);
    ETable* board = boardParameter(context, command, 1);
    const int kind = wholeParameter(context, command, 2, -1);
    if (board == nullptr || kind < 0 || kind > 30)
        return;
    int count = 0;
    for (auto& cell : board->cells) {
        // Compares kindCode, not the index that cmdGetFigures reads, and counts figures in
        // inactive or busy cells as well, so the two commands can disagree on the same board.
        if (cell->figure != nullptr && cell->figure->kindCode == kind)
            ++count;
    }
    target->setNumber(static_cast<float>(count));
}
