// The bubble shooter's grid: start layouts, start rows, generated and
// pushed rows, hexagonal matching, dropping loose bubbles, and the
// destroying, falling and minimum-rows steps.
//
// Random numbers come from the C run-time generator as rand() modulo n; the
// order of the draws is part of the behaviour, so a seeded game repeats.
#include "Core/HoResourceFile.h"
#include "Gameplay/HoCallOut.h"
#include "Kit/Base/KRandom.h"
#include "MiniGames/HoSceneBubbleShooter.h"
#include "MiniGames/HoSceneZuma.h"
#include "MiniGames/HoShooterShared.h"
#include "SceneObjects/ESceneElement.h"

#include <algorithm>
#include <cmath>
#include <string>

using shooter::elementNumber;
using shooter::truncated;

// Fills the table that fillStartRows and pushNewRow later search by number. A file that can't be
// read returns false before the table is touched.
bool HoSceneBubbleShooter::loadLayouts()
{
    // A null folder or name counts as empty text, since building a std::string from a null pointer
    // is undefined.
    const std::string path =
        std::string(folder != nullptr ? folder : "") + "/" + (localName != nullptr ? localName : "") + ".script";
    HoResourceFile file;
    if (!file.readWholeFile(path.c_str()))
        return false;
    return readBubbleLayouts(file.data(), static_cast<size_t>(file.size()), path.c_str(), layouts);
}

// Fills an already built grid. A layout is used when "#_combination" holds a non-negative number
// that the table knows; otherwise random rows are generated. A layout that is found but is empty
// or smaller than the grid leaves the board without bubbles, with no fallback to random rows.
void HoSceneBubbleShooter::fillStartRows()
{
    const EValue* combination = shooter::variableValue(this, "#_combination");
    const HoBubbleLayout* layout = nullptr;
    if (combination != nullptr && combination->isNumber() && combination->number >= 0.0f)
        layout = layouts.find(truncated(combination->number));
    if (layout == nullptr) {
        addRandomRows(truncated(tuning(kStartRandomRows)), false);
        return;
    }
    if (layout->size == 0 || layout->height < rows || layout->width < columns)
        return;
    // The division comes first and drops the remainder: height 20 gives 2 * 6 = 12, so the board
    // starts with layout rows 12, 13 and so on. The rows above are held back for pushNewRow, which
    // steps layoutRow upwards from here.
    layoutRow = 2 * (layout->height / 3);
    const int count = templateCount();
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            Field* cell = grid[static_cast<size_t>(i) * columns + j];
            // Rows past the layout's end read as empty.
            const uint8_t entry = layout->at(j, layoutRow + i);
            // Read as a signed byte, so entries from 128 up turn negative and are skipped: 200
            // becomes -56.
            const int colour = static_cast<int8_t>(entry);
            if (entry == HoBubbleLayout::kEmpty || colour < 0 || colour >= count || cell->overhang)
                continue;
            stick(new Figure(this, templateAt(colour), colour), cell);
        }
    }
}

// Draws again until a plain template comes up, so the number of random draws varies with the
// templates. The scan beforehand also covers a count of zero, which would otherwise be a modulo by
// zero.
int HoSceneBubbleShooter::drawPlainTemplate()
{
    const int count = templateCount();
    auto special = [this](int m) {
        ESceneElement* element = templateAt(m);
        return elementNumber(element, "cannonball") != 0.0f || elementNumber(element, "bomb") != 0.0f ||
               elementNumber(element, "god") != 0.0f || elementNumber(element, "square") != 0.0f;
    };
    bool anyPlain = false;
    for (int m = 0; m < count && !anyPlain; ++m)
        anyPlain = !special(m);
    // Without a plain template the draw would never end: binding reported it.
    if (!anyPlain)
        return 0;
    int a = KRandom::crtRand() % count;
    while (special(a))
        a = KRandom::crtRand() % count;
    return a;
}

// Turns the bottom row into the new top row one cell at a time, keeping the grid's size. Call it
// for j = 0, 1, 2 and so on in order: each erase and insert cancel out in the bottom row's
// indices, so the next bottom cell is again at (rows - 1) * columns + j. The caller then flips
// topRowParity and moves the other rows down.
HoSceneBubbleShooter::Field* HoSceneBubbleShooter::reuseBottomCell(int j, float y0)
{
    const size_t bottom = static_cast<size_t>(rows - 1) * columns + j;
    Field* cell = grid[bottom];
    grid.erase(grid.begin() + static_cast<long>(bottom));
    if (Figure* bubble = cell->bubble) {
        // A bubble still in the bottom row leaves the board.
        stuck.erase(std::remove(stuck.begin(), stuck.end(), bubble), stuck.end());
        bubble->cell = nullptr;
        falling.push_back(bubble);
        cell->bubble = nullptr;
    }
    // Rows two apart share their horizontal offset, so x is copied from the old second row. With 5
    // columns, 4 rows and j = 2, two new cells and the five old top cells come first, so column 2
    // of the old second row is at index 7 + 2 = 9.
    const size_t below = static_cast<size_t>(columns) + 2 * static_cast<size_t>(j);
    float left, top, right, bottomEdge;
    tableEdges(left, top, right, bottomEdge);
    cell->x = below < grid.size() ? grid[below]->x
                                  : (topRowParity ? left + bubbleWidth : left + halfWidth) + static_cast<float>(j) * bubbleWidth;
    cell->y = y0;
    cell->row = 0;
    cell->column = j;
    grid.insert(grid.begin() + j, cell);
    // topRowParity still describes the old top row here. When it is true the new row sits half a
    // bubble further right, and its last cell sticks out past the table and must stay empty.
    cell->overhang = topRowParity && j == columns - 1;
    return cell;
}

// Generates rows for the start board (pushed false, placed from row 0 down) or for pushNewRow
// (pushed true, placed in reused bottom cells). A pushed row takes the old top row's height, so
// the caller has to shift the older rows afterwards.
void HoSceneBubbleShooter::addRandomRows(int count, bool pushed)
{
    const int templates = templateCount();
    if (templates < 1 || columns < 1 || rows < 1)
        return;
    const float y0 = grid.empty() ? 0.0f : grid[0]->y;
    for (int i = 0; i < count; ++i) {
        if (!pushed && i >= rows)
            break;
        // Counts start rows and pushed rows alike, so the special-row interval runs on from one to
        // the other.
        ++generatedRows;
        specialColumn = 0;
        const int every = truncated(tuning(kSpecialRow));
        // An interval of 0 makes no special rows.
        const bool specialRow = every != 0 && generatedRows % every == 0;
        float t = 0;
        for (int j = 0; j < columns; ++j) {
            // Opens a window of columns and picks one of them for the special template.
            // specialColumn 0 means no pick is pending, and t is where the window ends. With 14
            // columns and a chance value of 2, w is (14 - 4 - 1) / 2 = 4.5: the first window opens
            // at j = 2 and picks from 2 to 5, the next opens at j = 8 and picks from 8 to 11.
            if (specialRow && specialColumn == 0 && j > t + 1) {
                const float s = tuning(kSpecialChance);
                float w = s != 0.0f ? (static_cast<float>(columns) - 4 - (s - 1)) / s : 1.0f;
                // Written as a negated test so that NaN is caught too. A width of at least 1 keeps
                // the modulo below from dividing by zero.
                if (!(w >= 1.0f))
                    w = 1.0f;
                w = std::min(w, static_cast<float>(columns));
                t = static_cast<float>(j) + w;
                specialColumn = KRandom::crtRand() % truncated(w) + j;
            }
            int a;
            const int special = truncated(tuning(kSpecial));
            if (j == specialColumn && j != 0 && special >= 0 && special < templates) {
                specialColumn = 0;
                a = special;
            } else {
                // The special index names no template, so a plain one is drawn. The pick is still
                // cleared, or no further window could open in this row.
                if (j == specialColumn && j != 0)
                    specialColumn = 0;
                // The draw comes before the overhang test below, so a cell that stays empty still
                // uses up random numbers.
                a = drawPlainTemplate();
            }
            if (!pushed) {
                Field* cell = grid[static_cast<size_t>(i) * columns + j];
                if (!cell->overhang)
                    stick(new Figure(this, templateAt(a), a), cell);
            } else {
                Field* cell = reuseBottomCell(j, y0);
                if (!cell->overhang)
                    stick(new Figure(this, templateAt(a), a), cell);
            }
        }
    }
}

// Pushes one row in from the top. It does nothing while matched bubbles still count in busy or a
// reset is running. The order matters: the event runs before the grid changes, the new row is
// built with the old parity, and loose bubbles are looked for once rows and parity agree again.
void HoSceneBubbleShooter::pushNewRow()
{
    if (busy != 0 || resetTime != 0 || grid.empty() || columns < 1 || rows < 1)
        return;
    shots = 0;
    const float y0 = grid[0]->y;
    if (!plainEvent("onNewRow"))
        return;
    const EValue* combination = shooter::variableValue(this, "#_combination");
    const HoBubbleLayout* layout = nullptr;
    if (combination != nullptr && combination->isNumber() && combination->number >= 0.0f)
        layout = layouts.find(truncated(combination->number));
    if (layout != nullptr) {
        // Steps up through the layout and wraps round: a start board that began at layout row 12
        // gets rows 11, 10 and so on, then highestRow once lowestRow has been used.
        --layoutRow;
        if (layoutRow < layout->lowestRow)
            layoutRow = layout->highestRow;
        const int count = templateCount();
        for (int i = 0; i < columns; ++i) {
            Field* cell = reuseBottomCell(i, y0);
            if (cell->overhang)
                continue;
            // A layout narrower than the grid leaves the other cells empty.
            const uint8_t entry = layout->at(i, layoutRow);
            if (entry != HoBubbleLayout::kEmpty && entry < count)
                stick(new Figure(this, templateAt(entry), entry), cell);
        }
    } else {
        addRandomRows(1, true);
    }
    // Has to follow the calls to reuseBottomCell, which read the old value, and precede dropLoose,
    // whose neighbour search needs the new one.
    topRowParity = !topRowParity;
    // The first columns entries are the new row, so the shift starts after them. A bubble keeps
    // its own y and is moved along with its cell.
    for (size_t i = static_cast<size_t>(columns); i < grid.size(); ++i) {
        Field* cell = grid[i];
        cell->row += 1;
        cell->y += rowHeight;
        if (cell->bubble != nullptr)
            cell->bubble->setY(cell->bubble->y + rowHeight);
    }
    dropLoose();
}

// Writes up to six adjacent cells to out and returns how many. Besides the cells directly above
// and below, each adjoining row has one more, on a side that depends on the row's offset. With
// topRowParity true, cell (2, 3) touches (1, 2) and (3, 2); with false, (1, 4) and (3, 4).
// Occupied and empty cells are both returned.
int HoSceneBubbleShooter::neighbours(const Field* cell, Field* out[6])
{
    const int r = cell->row, c = cell->column;
    const int shifted = ((r % 2 == 0) == topRowParity) ? c - 1 : c + 1;
    const int around[6][2] = {{r, c - 1}, {r, c + 1}, {r - 1, c}, {r + 1, c}, {r - 1, shifted}, {r + 1, shifted}};
    int n = 0;
    for (const auto& rc : around) {
        if (rc[0] < 0 || rc[0] >= rows || rc[1] < 0 || rc[1] >= columns)
            continue;
        const size_t index = static_cast<size_t>(rc[0]) * columns + rc[1];
        if (index < grid.size())
            out[n++] = grid[index];
    }
    return n;
}

// Recursive flood fill that appends the connected group to destroying. The stamp marks a bubble as
// visited in this tick, which ends the recursion. A "god" neighbour is never collected, but the
// starting bubble is not tested.
void HoSceneBubbleShooter::collectSameColour(Figure* bubble)
{
    destroying.push_back(bubble);
    bubble->stamp = tickCount;
    if (bubble->cell == nullptr)
        return;
    Field* around[6];
    const int n = neighbours(bubble->cell, around);
    for (int i = 0; i < n; ++i) {
        Figure* other = around[i]->bubble;
        if (other != nullptr && other->colour == bubble->colour && !other->god && other->stamp != tickCount)
            collectSameColour(other);
    }
}

// Collects the group at the tail of destroying, behind bubbles of earlier matches that may still
// be shrinking. A group of three or more leaves the board; a smaller one is cut off the list again
// and stays stuck.
void HoSceneBubbleShooter::matchAt(Figure* bubble)
{
    if (stuck.size() < 2)
        return;
    const size_t before = destroying.size();
    collectSameColour(bubble);
    const size_t collected = destroying.size() - before;
    if (collected > 2) {
        // Only the bubbles of this match leave: a failed match earlier in the
        // same tick left its marks on bubbles that stay.
        for (size_t i = before; i < destroying.size(); ++i)
            stuck.erase(std::remove(stuck.begin(), stuck.end(), destroying[i]), stuck.end());
        for (size_t i = before; i < destroying.size(); ++i) {
            Figure* found = destroying[i];
            // Both links are cut before dropLoose runs, so its search can't pass through a bubble
            // that has been destroyed.
            if (found->cell != nullptr) {
                found->cell->bubble = nullptr;
                found->cell = nullptr;
            }
            // Counted once per bubble; stepDestroying counts it down again, and pushNewRow waits
            // for zero.
            ++busy;
        }
        dropLoose();
    } else {
        destroying.resize(before);
    }
}

// Stamps everything reachable from the bubble through occupied cells, whatever its colour.
void HoSceneBubbleShooter::markConnected(Figure* bubble, int mark)
{
    bubble->stamp = mark;
    if (bubble->cell == nullptr)
        return;
    Field* around[6];
    const int n = neighbours(bubble->cell, around);
    for (int i = 0; i < n; ++i) {
        Figure* other = around[i]->bubble;
        if (other != nullptr && other->stamp != mark)
            markConnected(other, mark);
    }
}

// Marks what hangs from the top row, then moves the unmarked bubbles to falling, apart from those
// with nodrop.
void HoSceneBubbleShooter::dropLoose()
{
    // Advancing the scene's tick counter gives a mark that differs from the one a match has just
    // stamped with the old value.
    const int mark = ++tickCount;
    for (int c = 0; c < columns && static_cast<size_t>(c) < grid.size(); ++c) {
        Figure* bubble = grid[static_cast<size_t>(c)]->bubble;
        if (bubble != nullptr && bubble->stamp != mark)
            markConnected(bubble, mark);
    }
    std::vector<Figure*> dropped;
    for (size_t i = 0; i < stuck.size();) {
        Figure* bubble = stuck[i];
        if (bubble->stamp == mark || bubble->nodrop) {
            ++i;
            continue;
        }
        stuck.erase(stuck.begin() + static_cast<long>(i));
        if (bubble->cell != nullptr) {
            bubble->cell->bubble = nullptr;
            bubble->cell = nullptr;
        }
        falling.push_back(bubble);
        dropped.push_back(bubble);
    }
    // Events wait until the lists and cells are settled, because the script may change the game.
    // Once it no longer plays, the remaining pointers are not used.
    for (Figure* bubble : dropped) {
        if (!callBubbleEvent("onBubbleDrop", bubble))
            return;
    }
}

void HoSceneBubbleShooter::stepFalling()
{
    ESceneElement* table = tableElement();
    if (table == nullptr)
        return;
    // The table's bottom edge less half a bubble: y 300, height 400, scale 1 and halfWidth 20 give
    // 300 + 200 - 20 = 480.
    const float line = table->y.numberOr(0.0f) + table->height * table->sy.numberOr(1.0f) / 2 - halfWidth;
    const float speed = tuning(kDropSpeed);
    for (size_t i = 0; i < falling.size();) {
        Figure* bubble = falling[i];
        if (bubble->y < line) {
            bubble->setY(bubble->y + speed);
            ++i;
            continue;
        }
        // The result is kept until the bubble is off the list and deleted, so an early return
        // can't leave it to be reported again.
        const bool played = callBubbleEvent("onBubbleDroped", bubble);
        falling.erase(falling.begin() + static_cast<long>(i));
        delete bubble;
        if (!played)
            return;
    }
}

// Works in two phases: bubbles are announced first, and shrinking starts once none is left
// unannounced. Without an effect element, both happen in one call.
void HoSceneBubbleShooter::stepDestroying()
{
    if (destroyDelay > 0) {
        --destroyDelay;
        return;
    }
    ESceneElement* effect = HoSceneZuma::elementOf(shooter::variableValue(this, "#_destroying_element"));
    // By index: the list is read again after each event.
    for (size_t i = 0; i < destroying.size(); ++i) {
        Figure* bubble = destroying[i];
        if (bubble->announced)
            continue;
        bubble->announced = true;
        HoCallOut out(content);
        if (!callBubbleEvent("onDestroyed", bubble))
            return;
        // The event may have retired the effect's element with its scene:
        // the sweep cleared the variable, which is read again.
        if (out.changed())
            effect = HoSceneZuma::elementOf(shooter::variableValue(this, "#_destroying_element"));
        if (effect != nullptr) {
            auto* figure = new HoFigure(this, effect, nullptr);
            figure->setX(bubble->x);
            figure->setY(bubble->y);
            bubble->addChild(figure);
            bubble->stamp = tickCount;
            // Spaces the effects out: the next call just counts this down. If no other scene
            // changes the shared delay, three bubbles are announced on calls 1, 3 and 5, and
            // shrinking starts on call 7.
            destroyDelay = 1;
            return;
        }
    }
    // The floor of zero matters because pushNewRow refuses any non-zero count, a negative one
    // included.
    auto release = [this]() { busy = std::max(0, busy - 1); };
    for (size_t i = 0; i < destroying.size();) {
        Figure* bubble = destroying[i];
        // From scale 1 this takes about 100 calls. The stamp is renewed each time, so the shrunken
        // bubble stays listed until tickCount has passed its last stamp, 1000 ticks ahead.
        if (bubble->scaleX > 0 || bubble->scaleY > 0) {
            bubble->setScaleX(bubble->scaleX - 0.01f);
            bubble->setScaleY(bubble->scaleY - 0.01f);
            bubble->stamp = tickCount + 1000;
        } else if (bubble->animating) {
            // busy is released as soon as the shrinking ends, well before the bubble is deleted.
            // Clearing animating keeps the removal below from releasing it a second time.
            release();
            bubble->setAnimating(false);
        }
        if (bubble->stamp < tickCount) {
            if (bubble->animating)
                release();
            destroying.erase(destroying.begin() + static_cast<long>(i));
            delete bubble;
            if (destroying.empty())
                newRowRule();
            continue;
        }
        ++i;
    }
}

// The value is used as a row index counted from 0: with 3, a row is pushed when the fourth row is
// empty. Values outside 1 to rows - 1 do nothing, and one call pushes at most one row.
void HoSceneBubbleShooter::keepMinimumRows()
{
    const EValue* value = shooter::variableValue(this, "#_minimum_rows");
    const int m = value != nullptr && value->isNumber() ? truncated(value->number) : 0;
    if (m > 0 && m < rows && isRowEmpty(m))
        pushNewRow();
}

// Cells missing from the grid count as empty.
bool HoSceneBubbleShooter::isRowEmpty(int row) const
{
    for (int c = 0; c < columns; ++c) {
        const size_t index = static_cast<size_t>(row) * columns + c;
        if (index < grid.size() && grid[index]->bubble != nullptr)
            return false;
    }
    return true;
}
