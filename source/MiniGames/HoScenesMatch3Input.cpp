// The match-3 board between reading its properties and drawing: the mouse
// (hover, selection, the swap by click or drag, the click event), the input
// lock, and the cell step in which figures fall, slide, spawn, land and
// resolve.
#include "MiniGames/HoScenesMatch3.h"

#include "Core/HoAngleTables.h"
#include "Core/HoScreenMetrics.h"
#include "Game/HoGame.h"
#include "Game/Strova.h"
#include "Gameplay/HoContent.h"
#include "Kit/Base/KRandom.h"
#include "Kit/KInput.h"
#include "Kit/KWindow.h"
#include "MiniGames/HoScenesMatch3Effects.h"
#include "SceneObjects/ESceneElement.h"

#include <cmath>

using namespace match3;

namespace {

// Effect callbacks are plain function pointers without captured state, so each action on the scene
// needs its own small function.
void deselectCallback(HoScenesMatch3* scene, Figure*) { scene->deselect(); }
void resolveCallback(HoScenesMatch3* scene, Figure* figure) { scene->resolve(figure); }
void moveEventCallback(HoScenesMatch3* scene, Figure*) { scene->plainEvent("onMove"); }

// True only for cells that share a side: a diagonal gives 2 and the same cell gives 0.
bool isNeighbour(const Cell* a, const Cell* b)
{
    int dc = std::abs(a->column - b->column), dr = std::abs(a->row - b->row);
    return dc + dr == 1;
}

} // namespace

// Turns the button's state into one-tick press and release edges for handleInput, so it has to run
// once per tick and before it.
void HoScenesMatch3::readButton()
{
    // A click whose press and release both came between two ticks (a quick
    // click, or both events read in one batch) still reads as down for one
    // tick through the kit's click flag, so it presses and then releases.
    int primary = KInput::areButtonsSwapped() ? KInput::kButtonRight : KInput::kButtonLeft;
    buttonDown = KInput::isMouseButtonDown(primary) || KInput::clickFlag(KInput::kButtonPrimary);
    pressed = buttonDown && !buttonWasDown_;
    released = !buttonDown && buttonWasDown_;
    // Stored last, since both edges above compare with the tick before.
    buttonWasDown_ = buttonDown;
}

void HoScenesMatch3::handleInput()
{
    // The pointer is read in the board element's frame.
    if (board == nullptr || board->element == nullptr)
        return;
    // Hovering goes by the pointer position of the previous call. Press, drag and click below use
    // the one read next.
    updateHover();
    updatePointer();
    // The press's event may take the board away: the rest of the input
    // waits for the new one.
    if (pressed)
        press();
    if (!playing())
        return;
    // trySwap clears dragSource when it starts a swap, so holding the button and moving on does
    // not start another.
    if (buttonDown && pointerMoved && dragSource != nullptr)
        drag();
    if (!playing())
        return;
    if (released)
        click();
}

// Turns the window position into board coordinates with the origin at the board's top left corner,
// undoing its rotation. pointerCell, press and drag all rely on the result.
void HoScenesMatch3::updatePointer()
{
    // The kit reports window pixels; the board lives in game units.
    float x = static_cast<float>(KInput::getMouseX());
    float y = static_cast<float>(KInput::getMouseY());
    Strova* engine = content != nullptr ? content->engine() : nullptr;
    HoGame* game = engine != nullptr ? engine->game() : nullptr;
    if (KWindow* window = game != nullptr ? game->window() : nullptr)
        window->windowToLogical(x, y);
    screenPointerX = x + screenMetrics().offsetX;
    screenPointerY = y;

    ESceneElement* element = board != nullptr ? board->element.get() : nullptr;
    if (element == nullptr)
        return;
    float dx = element->x.numberOr(0.0f) - screenPointerX;
    float dy = element->y.numberOr(0.0f) - screenPointerY;
    float d = std::sqrt(dx * dx + dy * dy);
    // dx comes first, so the angle is measured from the vertical axis. That is why x below uses
    // the sine and y the cosine.
    float phi = std::atan2(dx, dy) * 180.0f / 3.14159265358979f;
    if (phi < 0)
        phi += 360.0f;
    float angle = element->angle.numberOr(0.0f);
    while (angle >= 360.0f)
        angle -= 360.0f;
    float theta = phi - angle;
    // The element's position is its centre. With no rotation, a board 200 wide at x = 400 and a
    // pointer at 450 give 100 + 50 = 150.
    float localX = element->width * element->sx.numberOr(1.0f) / 2 - tableSin(theta) * d;
    float localY = element->height * element->sy.numberOr(1.0f) / 2 - tableCos(theta) * d;
    pointerX = localX;
    pointerY = localY;
    // Compared in board coordinates, so a board that shifts under a resting pointer counts as
    // movement too.
    pointerMoved = localX != previousPointerX || localY != previousPointerY;
    previousPointerX = localX;
    previousPointerY = localY;
}

HoScenesMatch3::Cell* HoScenesMatch3::pointerCell()
{
    ESceneElement* element = board != nullptr ? board->element.get() : nullptr;
    if (element == nullptr)
        return nullptr;
    float w = element->width * element->sx.numberOr(1.0f);
    float h = element->height * element->sy.numberOr(1.0f);
    // The strict upper bounds keep column and row inside the grid. An element of zero size fails
    // here as well, before the divisions.
    if (!(pointerX >= 0 && pointerX < w && pointerY >= 0 && pointerY < h))
        return nullptr;
    // A board 400 wide with 8 columns has cells of 50, so x = 125 falls in column 2.
    int column = static_cast<int>(pointerX / (w / columns));
    int row = static_cast<int>(pointerY / (h / rows));
    return cellAt(column, row);
}

// Grows the figure under the pointer and lets it shrink back when the pointer leaves. Only one
// figure is hovered at a time, and the next is picked up on a later call, after the old one has
// been let go.
void HoScenesMatch3::updateHover()
{
    Cell* cell = pointerCell();
    bool usable = cell != nullptr && cell->enabled && cell->occupied && cell->figure != nullptr;
    if (usable && hovered == nullptr) {
        Figure* figure = cell->figure;
        // Busy figures are left alone, because the expand effect would cancel the effects they are
        // running.
        if (!figure->moving && (figure->type & kLocked) == 0 && figure->effects.empty()) {
            hovered = figure;
            addEffect(figure, new EffectExpand(this, figure, 1.2f, 0.01f));
        }
    }
    if (usable && cell->figure == hovered)
        return;
    if (hovered != nullptr && !hovered->free) {
        // A figure that has not grown past its normal size needs no shrinking back, and an effect
        // added here would cut short what it is doing.
        if (hovered->scaleX > 1 && hovered->scaleY > 1)
            addEffect(hovered, new EffectExpand(this, hovered, 1.0f, -0.01f));
        hovered = nullptr;
    }
}

void HoScenesMatch3::press()
{
    // Runs a second time only when a swapped pair was still selected: the pair is dropped, and the
    // press then counts as a first selection.
    for (;;) {
        Cell* cell = pointerCell();
        if (cell == nullptr || !cell->enabled || !cell->occupied || cell->figure == nullptr) {
            deselect();
            return;
        }
        Figure* f = cell->figure;
        // A press on a moving figure is ignored and leaves the selection as it is.
        if (f->moving)
            return;
        if ((f->type & kFixed) != 0) {
            deselect();
            return;
        }
        if (selected != nullptr && swapTarget != nullptr) {
            deselect();
            continue;
        }
        // Second press of a swap by two clicks. The same figure cancels the selection, a locked
        // one also shakes, a neighbour is swapped, and a figure farther away becomes the new
        // selection.
        if (selected != nullptr) {
            Figure* s = selected;
            if (s->free || s == f) {
                deselect();
            } else if ((f->type & kLocked) != 0) {
                deselect();
                addEffect(f, new EffectShake(this, f, 2));
            } else if (s->cell != nullptr && isNeighbour(s->cell, f->cell)) {
                // pressX and pressY still hold the first press, so the way between the two clicks
                // acts as the drag.
                drag();
            } else {
                deselect();
                selected = f;
                showSelection();
                pressX = pointerX;
                pressY = pointerY;
            }
            return;
        }
        if ((f->type & kLocked) != 0) {
            addEffect(f, new EffectShake(this, f, 2));
            return;
        }
        pressX = pointerX;
        pressY = pointerY;
        // Allows handleInput to turn movement with the button held into a swap.
        dragSource = f;
        selected = f;
        swapTarget = nullptr;
        showSelection();
        return;
    }
}

// Picks the cell next to the selected figure in the direction of the pointer's way since the
// press. It serves both real drags and the second click of a swap.
void HoScenesMatch3::drag()
{
    if (!playing() || board->element == nullptr || selected == nullptr || swapTarget != nullptr ||
        selected->cell == nullptr)
        return;
    ESceneElement* element = board->element;
    float w = element->width * element->sx.numberOr(1.0f);
    float h = element->height * element->sy.numberOr(1.0f);
    float vx = pointerX - pressX, vy = pointerY - pressY;
    float cw = w / columns, ch = h / rows;
    // The pointer must travel more than a fifth of a cell's diagonal, about 14 units for cells of
    // 50 by 50, so a shaky click is not taken for a drag.
    if (!(std::sqrt(vx * vx + vy * vy) > 0.2f * std::sqrt(cw * cw + ch * ch)))
        return;
    int column = selected->cell->column, row = selected->cell->row;
    // The longer axis decides, and a tie goes to the row.
    if (std::fabs(vy) < std::fabs(vx))
        column += vx < 0 ? -1 : 1;
    else
        row += vy < 0 ? -1 : 1;
    if (Cell* target = cellAt(column, row))
        trySwap(selected, target);
}

// Starts both figures towards each other's cells, then either keeps the swap or sends them back,
// depending on whether a match would result. Does nothing if the target is a wall, locked or
// empty, or holds a locked or fixed figure.
void HoScenesMatch3::trySwap(Figure* s, Cell* target)
{
    if (target == nullptr || !target->occupied || !target->enabled || target->figure == nullptr ||
        (target->type & (kWall | kLockedCell)) != 0 || s->cell == nullptr)
        return;
    Figure* t = target->figure;
    if ((t->type & (kLocked | kFixed)) != 0 || t == s)
        return;
    Cell* own = s->cell;
    const float speed = movingSpeed();
    auto* moveS = new EffectMove(this, s, target->centreX, target->centreY, speed);
    auto* moveT = new EffectMove(this, t, own->centreX, own->centreY, speed);
    addEffect(s, moveS);
    addEffect(t, moveT);
    // Each figure is tested at the place it would take, while the cells still hold the old
    // arrangement. A result of zero or more counts as a match.
    bool a = matchAt(t, own->column, own->row) >= 0;
    bool b = matchAt(s, target->column, target->row) >= 0;
    if (a || b) {
        // Callbacks run in the order they are added: the selection goes first, then the match is
        // resolved, then the move is announced. If one of them ends play, the rest are dropped.
        moveS->callbacks.push_back(deselectCallback);
        if (b)
            moveS->callbacks.push_back(resolveCallback);
        moveS->callbacks.push_back(moveEventCallback);
        if (a)
            moveT->callbacks.push_back(resolveCallback);
        // The cells change owners at once, while the figures are still on their way. The grid is
        // therefore ahead of what is drawn until the moves end.
        own->figure = t;
        target->figure = s;
        s->cell = target;
        t->cell = own;
    } else {
        // No match: the cells stay as they are and each move gets a follower back to its own cell.
        // The selection is cleared only when the return ends.
        moveS->then(new EffectMove(this, s, own->centreX, own->centreY, speed));
        moveT->then(new EffectMove(this, t, target->centreX, target->centreY, speed))->callbacks.push_back(
            deselectCallback);
    }
    swapTarget = t;
    showSelection();
    dragSource = nullptr;
    float distance = std::hypot(target->centreX - own->centreX, target->centreY - own->centreY);
    // Uses the same tripled estimate as EffectMove. For 60 units at speed 6 input is locked for 30
    // ticks, which outlasts the way there and back of about 10 ticks each.
    inputLockedUntil = static_cast<int>(tickCounter) + static_cast<int>(distance / speed * 3.0f);
}

// Called once when a figure is selected and again when its swap partner is known, so it must cope
// with a missing partner.
void HoScenesMatch3::showSelection()
{
    if (selected != nullptr) {
        selected->main.animated = true;
        if (selectionKind != nullptr) {
            setLayer(selected, selected->overlay, *selectionKind, 1);
            selected->overlay.visible = true;
            selected->overlay.animated = true;
        }
        // The draw pass doubles as the mark that onSelected has already been sent, which keeps the
        // second call from sending it again. deselect sets it back to 0.
        const bool announce = selected->drawPass != 2;
        selected->drawPass = 2;
        if (announce && !figureEvent("onSelected", selected))
            return;
    }
    if (swapTarget != nullptr) {
        swapTarget->main.animated = true;
        if (selectionKind != nullptr) {
            setLayer(swapTarget, swapTarget->overlay, *selectionKind, 1);
            swapTarget->overlay.visible = true;
            swapTarget->overlay.animated = true;
        }
        swapTarget->drawPass = 1;
    }
}

// Clears both slots and is harmless when they are empty. It stops the animation on its first frame
// and returns the figures to the normal draw pass.
void HoScenesMatch3::deselect()
{
    for (Figure** slot : {&selected, &swapTarget}) {
        Figure* figure = *slot;
        if (figure == nullptr)
            continue;
        figure->main.animated = false;
        figure->main.frameIndex = 0;
        figure->overlay.visible = false;
        figure->overlay.animated = false;
        figure->drawPass = 0;
        *slot = nullptr;
    }
}

// Only the place of the release counts; the press may have been on another cell.
void HoScenesMatch3::click()
{
    Cell* cell = pointerCell();
    if (cell != nullptr && cell->enabled && cell->occupied && cell->figure != nullptr)
        figureEvent("onClick", cell->figure);
}

// Goes through each column from the bottom up. A figure that falls straight down has left its cell
// before the one above is looked at, so a whole column can start falling in one step.
void HoScenesMatch3::cellStep()
{
    for (int c = columns - 1; c >= 0; --c) {
        for (int r = rows - 1; r >= 0; --r) {
            Cell* cell = cellAt(c, r);
            if (!cell->occupied || cell->figure == nullptr) {
                // The cell is marked empty but still holds a figure, which must be reset before a
                // spawner can fill the cell.
                if (cell->figure != nullptr) {
                    resetFigure(cell->figure);
                    cell->figure = nullptr;
                }
                if ((cell->type & kSpawner) != 0)
                    spawn(cell);
                continue;
            }
            Figure* f = cell->figure;
            updateScreenRect(f);
            for (FigureLayer* layer : {&f->main, &f->foreground, &f->overlay})
                updateParticles(f, *layer);
            // Runs before the falling below, so a move that ends here sets landed in time for this
            // same step.
            visitFigureEffects(f);
            // The effects' events may have taken the board away.
            if (!playing())
                return;
            // An effect may have removed the figure, and for the same reason the cell's figure is
            // read again below.
            if (!cell->occupied)
                continue;
            f = cell->figure;
            // Brings back a figure that rests off its centre, such as one whose move was cancelled
            // halfway. The exact comparison works because EffectMove ends by assigning the target
            // itself.
            if (f->effects.empty() && (f->x != cell->centreX || f->y != cell->centreY))
                addEffect(f, new EffectMove(this, f, cell->centreX, cell->centreY, movingSpeed()));
            if (!f->destroying && !f->moving && (f->type & kFixed) == 0) {
                // Falling is tried before matching, so a figure that has landed but can drop
                // further goes on and is resolved only where it comes to rest.
                bool fell = tryFall(f);
                if (!fell && f->landed) {
                    f->landed = false;
                    if (!f->destroying && matchAt(f, c, r) >= 0 && f != selected)
                        resolve(f);
                    if (!playing())
                        return;
                    // No effects now means that nothing was started for a match, so the figure has
                    // simply landed: it gets its event and its bounce.
                    if (f->effects.empty()) {
                        if (!figureEvent("onDroped", f))
                            return;
                        float offset = pingPongOffset != nullptr ? pingPongOffset->numberOr(15.0f) : 15.0f;
                        float speed = pingPongSpeed != nullptr ? pingPongSpeed->numberOr(15.0f) : 15.0f;
                        addEffect(f, new EffectPingPong(this, f, offset, speed));
                    }
                }
            }
            // landed lasts for one step only; left set, it would trigger the landing again.
            f->landed = false;
        }
    }
}

// Moves the figure one cell down, or diagonally down when the way below is blocked. Returns true
// once the move has started.
bool HoScenesMatch3::tryFall(Figure* f)
{
    Cell* from = f->cell;
    if ((f->type & kFixed) != 0 || from == nullptr || from->row >= rows - 1)
        return false;
    const int c = from->column, r = from->row;
    // A cell is open if it is not a wall and is empty or holds a passable figure. Null, meaning
    // off the board, is not open.
    auto open = [](const Cell* cell) {
        return cell != nullptr && (cell->type & kWall) == 0 &&
               (!cell->occupied || cell->figure == nullptr || (cell->figure->type & kPassable) != 0);
    };
    Cell* target = nullptr;
    float speed = movingSpeed();
    if (Cell* below = cellAt(c, r + 1); open(below)) {
        target = below;
    } else {
        // The left side is tried first. A diagonal is taken only if nothing will drop into that
        // cell from its own column, so sliding figures do not get in the way of falling ones.
        for (int side : {-1, 1}) {
            Cell* diagonal = cellAt(c + side, r + 1);
            if (open(diagonal) && !willBeFilled(c + side, r + 1)) {
                target = diagonal;
                speed *= diagonalRatio;
                break;
            }
        }
    }
    if (target == nullptr)
        return false;
    addEffect(f, new EffectMove(this, f, target->centreX, target->centreY, speed));
    // The figure owns its new cell before it gets there, so no other figure can take it, and the
    // old cell is free for the one above.
    from->occupied = false;
    from->figure = nullptr;
    target->occupied = true;
    target->figure = f;
    f->cell = target;
    return true;
}

// Looks up the column for the first thing that decides: a wall or a fixed figure blocks the
// supply, while a spawner or another figure will fill the cell. Reaching the top without either
// means it stays empty.
bool HoScenesMatch3::willBeFilled(int column, int row)
{
    Cell* cell = cellAt(column, row);
    if (cell == nullptr)
        return false;
    if ((cell->type & kSpawner) != 0)
        return true;
    for (int r = row - 1; r >= 0; --r) {
        Cell* above = cellAt(column, r);
        if ((above->type & kWall) != 0)
            return false;
        // Must come before the test for occupied cells, which would count a fixed figure as one
        // that can fall.
        if (above->occupied && above->figure != nullptr && (above->figure->type & kFixed) != 0)
            return false;
        if ((above->type & kSpawner) != 0 || above->occupied)
            return true;
    }
    return false;
}

// Fills an empty spawner cell with a new figure that slides in from above. During the tutorial it
// also advances the hint figures by the number of figures destroyed.
void HoScenesMatch3::spawn(Cell* cell)
{
    int kind = -1;
    if (tutorialActive) {
        const uint32_t d = destroyedCount;
        // At most one stage changes per spawn. Counts of 3 to 5 replace the first figure with the
        // second, 7 or more the second with the third, and 12 or more remove the third. If the
        // count is already 12 while the second is still there, the third goes on a later spawn.
        if (d >= 3 && d <= 5 && tutorialFigures[0] != nullptr) {
            resetFigure(tutorialFigures[0]);
            tutorialFigures[0] = nullptr;
            if (tutorialFigures[1] != nullptr)
                tutorialFigures[1]->main.visible = true;
        } else if (d >= 7 && tutorialFigures[1] != nullptr) {
            resetFigure(tutorialFigures[1]);
            tutorialFigures[1] = nullptr;
            if (tutorialFigures[2] != nullptr)
                tutorialFigures[2]->main.visible = true;
        } else if (d >= 12 && tutorialFigures[2] != nullptr) {
            resetFigure(tutorialFigures[2]);
            tutorialFigures[2] = nullptr;
        }
        // The fixed sequence, while it lasts and points into the weights.
        if (tutorialSpawnIndex >= 0 && tutorialSpawnIndex < 9) {
            // The entry is a position in weightedKinds and not a kind itself. One beyond the
            // weights is used up all the same, and the random choice below takes over.
            int entry = kTutorialSequence[tutorialSpawnIndex];
            ++tutorialSpawnIndex;
            if (entry < weightTotal)
                kind = weightedKinds[static_cast<size_t>(entry)];
        }
    } else {
        // Outside the tutorial the sequence is rewound, so the next tutorial starts from its first
        // entry.
        tutorialSpawnIndex = 0;
    }
    if (kind < 0) {
        // Without weights there is nothing to choose from, and the modulo below would divide by
        // zero.
        if (weightTotal <= 0)
            return;
        // Draws one of the weightTotal entries, so a kind listed in 3 of 10 entries comes up about
        // three times in ten.
        kind = weightedKinds[static_cast<size_t>(KRandom::crtRand() % weightTotal)];
    }
    Figure* figure = placeFigure(kind, cell->column, cell->row);
    // Continues only if the new figure really sits in this cell, since the slide below aims at its
    // centre.
    if (figure == nullptr || figure->cell != cell)
        return;
    // Starts one cell higher, so the figure is seen dropping in although the cell already counts
    // as taken.
    figure->y -= cellHeight;
    addEffect(figure, new EffectMove(this, figure, cell->centreX, cell->centreY, movingSpeed()));
}
