// The rules of a table match-3 board: the drop frame, the tests of cells and
// figures, lines, falling and sliding, possible moves, the hint and the
// reshuffle.
#include "MiniGames/Match3/ETable.h"

#include "Kit/Base/KRandom.h"

#include <algorithm>
#include <cmath>

namespace NSMatch3 {

// Gives the signs that turn drop-frame steps into column and row steps. For side 2 both are +1, so
// a positive along step raises the row; for side 1 it raises the column and a positive lateral
// step lowers the row. The mask keeps the table index within 0 to 3.
void ETable::sideSigns(int side, int& tx, int& ty)
{
    static const int kSigns[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    tx = kSigns[side & 3][0];
    ty = kSigns[side & 3][1];
}

// Steps from a cell in the drop frame: along +1 goes downstream with the fall, along -1 upstream,
// lateral goes across it. Odd sides fall along columns, so the two arguments change places. The
// rules below use these steps to work for every side without cases of their own. A null cell gives
// null, so steps can be chained.
EField* ETable::neighbour(const EField* cell, int lateral, int along)
{
    if (cell == nullptr)
        return nullptr;
    int tx, ty;
    sideSigns(currentSide, tx, ty);
    if (currentSide % 2 == 0)
        return cellAt(cell->column + tx * lateral, cell->row + ty * along);
    return cellAt(cell->column + tx * along, cell->row + ty * lateral);
}

// Turns a screen direction into the frame used by neighbour, where 0 is upstream and 2 downstream.
// With side 1, screen direction 1 (column + 1) becomes 2, which is the way figures fall there. The
// added 4 is needed because the remainder of a negative number is negative in C++: for side 3,
// direction 0 gives -1 and then 3.
int ETable::dropFrameDirection(int d) const
{
    switch (currentSide) {
    case 0: return ((d - 2) % 4 + 4) % 4;
    case 1: return (d + 1) % 4;
    case 3: return ((d - 1) % 4 + 4) % 4;
    default: return d;
    }
}

// The corner at the downstream end from which lateral -1 steps reach every line; fallPass starts
// its straight fall here. lastCell is the opposite corner, upstream, from which lateral +1 steps
// do the same for the slide.
EField* ETable::firstCell()
{
    switch (currentSide) {
    case 0: return cellAt(0, 0);
    case 1: return cellAt(columns - 1, 0);
    case 3: return cellAt(0, rows - 1);
    default: return cellAt(columns - 1, rows - 1);
    }
}

EField* ETable::lastCell()
{
    switch (currentSide) {
    case 0: return cellAt(columns - 1, rows - 1);
    case 1: return cellAt(0, rows - 1);
    case 3: return cellAt(columns - 1, 0);
    default: return cellAt(0, 0);
    }
}

bool ETable::canReceive(const EField* cell) const
{
    return cell->active && cell->idle() && cell->figure == nullptr && !cell->noFill;
}

bool ETable::canSwap(const EField* cell) const
{
    return cell->active && cell->idle() && cell->figure != nullptr && cell->figure->canSelect() && cell->state == 0 &&
           !cell->fixed && cell->lockTimer < 0;
}

bool ETable::isFallSource(const EField* cell) const
{
    return cell->active && cell->idle() && cell->figure != nullptr && cell->figure->canFall() && cell->state == 0 &&
           !cell->fixed && cell->lockTimer < 0;
}

// Does not test fixed: a fixed cell's figure can be part of a line although it neither falls nor
// swaps. Callers that move figures must test fixed themselves, as reshuffle does.
bool ETable::takesPartInLines(const EField* cell) const
{
    return cell->active && cell->idle() && cell->figure != nullptr && cell->figure->canMatch() && cell->state == 0 &&
           !cell->noMatch && cell->lockTimer < 0;
}

// Looks for a line of three or more through cell. With a partner it asks what would happen if the
// partner's figure stood in cell, without moving anything. The list is written only on success, so
// a caller that reads its size after a failure must clear it first.
bool ETable::findLine(EField* cell, std::vector<EField*>& list, EField* partner, bool ignoreStates)
{
    if (cell == nullptr)
        return false;
    if (partner != nullptr && !takesPartInLines(partner))
        return false;
    // With ignoreStates a cell counts by the figure it holds even in the middle of a move, which
    // reshuffle needs right after exchanging two figures.
    const bool skipTest = ignoreStates && cell->figure != nullptr && cell->lockTimer < 0;
    if (!skipTest && !takesPartInLines(cell))
        return false;
    int kind;
    if (partner != nullptr) {
        kind = partner->figure->kindCode;
        // Swapping two figures of one kind changes nothing, so it cannot make a line.
        if (cell->figure != nullptr && kind == cell->figure->kindCode)
            return false;
    } else {
        kind = cell->figure->kindCode;
    }
    static const int kOffsets[4][4][2] = {
        {{0, -1}, {1, 0}, {-1, 0}, {0, 1}},
        {{1, 0}, {0, 1}, {0, -1}, {-1, 0}},
        {{0, 1}, {-1, 0}, {1, 0}, {0, -1}},
        {{-1, 0}, {0, -1}, {0, 1}, {1, 0}},
    };
    int row = 0;
    int used = 4;
    if (partner != nullptr) {
        used = 3;
        if (partner->column == cell->column)
            row = cell->row == partner->row + 1 ? 2 : 0;
        else
            row = cell->column == partner->column + 1 ? 1 : 3;
    }
    std::vector<EField*> runA, runB;
    for (int o = 0; o < used; ++o) {
        // Steps 0 and 3 of each table row are opposite, as are 1 and 2, so each run gathers one
        // axis on both sides of cell. Two matches on one side, or one on each side, both give the
        // two that a line needs.
        std::vector<EField*>& run = (o == 0 || o == 3) ? runA : runB;
        EField* at = cell;
        for (;;) {
            at = neighbour(at, kOffsets[row][o][0], kOffsets[row][o][1]);
            // The partner ends a run because its figure is the one imagined in cell and cannot
            // count twice.
            if (at == nullptr || at == partner)
                break;
            const bool free = ignoreStates && at->figure != nullptr;
            if (!free && !takesPartInLines(at))
                break;
            if (at->figure == nullptr || at->figure->kindCode != kind)
                break;
            run.push_back(at);
        }
    }
    if (runA.size() < 2 && runB.size() < 2)
        return false;
    // Both runs go in when both are long enough: two matches across and two along give a list of
    // five, with cell counted once.
    list.clear();
    list.push_back(cell);
    if (runA.size() >= 2)
        list.insert(list.end(), runA.begin(), runA.end());
    if (runB.size() >= 2)
        list.insert(list.end(), runB.begin(), runB.end());
    return true;
}

bool ETable::hasActiveDownstream(EField* cell)
{
    for (EField* at = neighbour(cell, 0, 1); at != nullptr; at = neighbour(at, 0, 1)) {
        if (at->active)
            return true;
    }
    return false;
}

// Tells whether a figure may yet reach cell: it holds one, is moving, has an enabled spawner, or
// one of its three upstream neighbours can pass one on. The recursion only goes upstream, so it
// ends at the board's edge. The memo keeps shared neighbours from being explored again for each
// path; fallPass must size and clear it first.
bool ETable::canStillArrive(EField* cell)
{
    if (cell == nullptr || !cell->active || cell->fixed)
        return false;
    uint8_t* memo = nullptr;
    if (memoOn) {
        memo = &memo_[static_cast<size_t>(cell->row * columns + cell->column)];
        if (*memo != 0)
            return *memo == 2;
    }
    bool result = cell->figure != nullptr || cell->moving() || (cell->spawner != nullptr && cell->spawner->isEnabled()) ||
                  canStillArrive(neighbour(cell, 0, -1)) || canStillArrive(neighbour(cell, 1, -1)) ||
                  canStillArrive(neighbour(cell, -1, -1));
    if (memo != nullptr)
        *memo = result ? 2 : 1;
    return result;
}

void ETable::fallPass()
{
    EField* first = firstCell();
    EField* last = lastCell();
    if (first == nullptr || last == nullptr)
        return;
    // Straight fall: each lateral line from the downstream end upwards.
    for (EField* lineStart = first; lineStart != nullptr; lineStart = neighbour(lineStart, -1, 0)) {
        // Going upstream, each cell is handled before the one that feeds it. A spawner that
        // delivers takes precedence over the figure above.
        for (EField* q = lineStart; q != nullptr; q = neighbour(q, 0, -1)) {
            if (!canReceive(q))
                continue;
            if (q->spawner != nullptr && q->spawner->spawn())
                continue;
            EField* up = neighbour(q, 0, -1);
            if (up != nullptr && isFallSource(up)) {
                q->moveFigureFrom(up, false);
                idleCounter = 0;
            }
        }
    }
    // Slide: cells in the shadow of inactive or fixed cells fill sideways.
    memo_.assign(static_cast<size_t>(columns * rows), 0);
    for (EField* lineStart = last; lineStart != nullptr; lineStart = neighbour(lineStart, 1, 0)) {
        // The upstream edge counts as shadow, since nothing can fall straight in from beyond it.
        bool shadow = true;
        for (EField* q = lineStart; q != nullptr; q = neighbour(q, 0, 1)) {
            if (!shadow) {
                if (!q->active || q->fixed)
                    shadow = true;
                continue;
            }
            if (!q->active || q->noFill)
                continue;
            // An occupied or busy cell ends the shadow: what lies below it can be fed by the
            // straight fall.
            if (q->figure != nullptr || q->busy || q->effectSteps > 0) {
                shadow = false;
                continue;
            }
            EField* right = neighbour(q, 1, -1);
            EField* left = neighbour(q, -1, -1);
            // Lateral +1 wins when both diagonals offer a figure. With side 2, if column 2 is
            // filled at row 0 and fixed at row 1, the empty cell at row 2 takes from column 3, row
            // 1, and otherwise from column 1, row 1.
            EField* source = right != nullptr && isFallSource(right) ? right
                             : left != nullptr && isFallSource(left) ? left
                                                                     : nullptr;
            if (source != nullptr) {
                q->moveFigureFrom(source, false);
                idleCounter = 0;
                shadow = false;
                // A move changes what can still arrive: the memo starts again.
                std::fill(memo_.begin(), memo_.end(), 0);
            } else if (canStillArrive(right) || canStillArrive(left)) {
                // A figure is still on its way to a diagonal, so the cells further down wait. If
                // none can come, the shadow continues and the next cell tries its own diagonals.
                shadow = false;
            }
        }
    }
}

// Tries each cell with its four neighbours and keeps pairs whose swap makes a line at either end.
// A swap is listed once from each of its two cells, unless the cap of 20 ends the search first.
void ETable::findMoves()
{
    moves.clear();
    static const int kOffsets[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    std::vector<EField*> one, two;
    for (int i = static_cast<int>(cells.size()) - 1; i >= 0; --i) {
        EField* cell = cells[static_cast<size_t>(i)].get();
        if (!takesPartInLines(cell))
            continue;
        for (int d = 0; d < 4; ++d) {
            EField* next = neighbour(cell, kOffsets[d][0], kOffsets[d][1]);
            if (next == nullptr)
                continue;
            // findLine leaves its list alone on failure, so results of the previous pair would
            // otherwise count again.
            one.clear();
            two.clear();
            findLine(cell, one, next, false);
            findLine(next, two, cell, false);
            if (one.size() > 2 || two.size() > 2) {
                moves.push_back({cell, next, static_cast<int>(one.size() + two.size()), d});
                if (moves.size() >= 20)
                    return;
            }
        }
    }
}

void ETable::updateHint()
{
    if (hintFigure == nullptr)
        return;
    EValue& alpha = hintFigure->ESceneElement::a;
    // This comes before the test of the period, so a board with its hint turned off still
    // reshuffles when no move is left.
    if (idleCounter > 100) {
        findMoves();
        if (moves.empty()) {
            reshuffle();
            idleCounter = 0;
            return;
        }
    }
    // For a period of 300 and a duration of 100, the hint appears at idleCounter 300, brightens by
    // 0.1 a call up to 1, starts to fade at 400 and returns at 600.
    const float period = hintTime();
    // A period below one update turns the hint off.
    if (!(period >= 1)) {
        if (alpha.isNumber())
            alpha.number *= 0.9f;
        return;
    }
    // The limit keeps the conversion within int, and the test above keeps t at least 1 for the
    // remainders below.
    const int t = static_cast<int>(std::fmin(period, 2.0e9f));
    const float fadeIn = hintDuration.numberOr(100.0f);
    if (idleCounter < t) {
        if (alpha.isNumber())
            alpha.number *= 0.9f;
    } else if (idleCounter % t == 0) {
        // A period of 100 or less can get here before any search has run.
        if (moves.empty())
            return;
        const Move& move = moves[static_cast<size_t>(KRandom::crtRand()) % moves.size()];
        hintFigure->EElement::parent = this;
        hintFigure->EElement::x = (move.cell->EElement::x + move.neighbour->EElement::x) / 2;
        hintFigure->EElement::y = (move.cell->EElement::y + move.neighbour->EElement::y) / 2;
        static const float kAngles[4] = {3.14159265f / 2, 0, 3 * 3.14159265f / 2, 3.14159265f};
        hintFigure->EElement::angle = kAngles[move.direction & 3];
        alpha.setNumber(0.1f);
        hintFigure->currentTime = 0;
        hintFigure->visible = true;
    } else if (static_cast<float>(idleCounter % t) < fadeIn) {
        if (alpha.isNumber())
            alpha.number = std::fmin(alpha.number + 0.1f, 1.0f);
    } else if (alpha.isNumber() && alpha.number > 0) {
        alpha.number *= 0.9f;
    }
}

// Exchanges each eligible cell with a random one and takes back any exchange that makes a line. It
// does not check that a move now exists; updateHint searches again once idleCounter passes 100.
void ETable::reshuffle()
{
    if (columns <= 0 || rows <= 0)
        return;
    auto eligible = [this](EField* cell) {
        return takesPartInLines(cell) && !cell->fixed && cell->figure->canSelect();
    };
    std::vector<EField*> scratch;
    for (auto& owned : cells) {
        EField* cell = owned.get();
        if (!eligible(cell))
            continue;
        const int column = KRandom::crtRand() % columns;
        const int row = KRandom::crtRand() % rows;
        EField* other = cellAt(column, row);
        if (other == cell || !eligible(other))
            continue;
        cell->moveFigureFrom(other, true);
        if (findLine(cell, scratch, nullptr, true) || findLine(other, scratch, nullptr, true)) {
            // The same call again puts both figures back. Clearing state and offsets leaves the
            // pair at rest, as if never touched.
            cell->moveFigureFrom(other, true);
            cell->state = other->state = 0;
            cell->figureX = cell->figureY = other->figureX = other->figureY = 0;
        }
    }
}

} // namespace NSMatch3
