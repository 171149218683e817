// The cell of a table match-3 board and its spawner.
#include "MiniGames/Match3/ETable.h"

#include "Kit/Base/KRandom.h"

#include <cmath>

namespace NSMatch3 {

EField::~EField()
{
    deleteEffects();
    // The figure goes back to the board, so the board must still be able to take it when its cells
    // are destroyed.
    if (figure != nullptr && board != nullptr)
        board->releaseFigure(figure);
    delete spawner;
}

void EField::setupFromCell(const EInfoCell& record, ETable* owner)
{
    board = owner;
    active = record.active();
    noFill = record.noFill();
    fixed = record.fixed();
    noMatch = record.noMatch();
    // The flags above are taken in any case, but the figure and spawner of the record are applied
    // only to an active cell that is idle and at rest.
    if (!active || !idle() || moving())
        return;
    if (record.figure != -1) {
        if (figure == nullptr && record.figure >= 0 && record.figure < kPrototypeCount)
            board->placeFigure(this, record.figure);
        board->idleCounter = 0;
        EValue reference;
        // The hook's answer and the reference it may fill are not used here, unlike in
        // ESpawner::announce.
        board->onSpawn(figure, &reference);
        // setFigure turns a resting cell to state 4; a figure from the record is to start at rest,
        // not fall.
        state = 0;
    }
    if (record.hasSpawner != 0) {
        // An existing spawner is kept and read() replaces its settings, which also restarts its
        // sequence.
        if (spawner == nullptr)
            spawner = new ESpawner();
        spawner->cell = this;
        spawner->read(record);
    }
}

// Needs a figure that is not null and a cell already emptied: a figure still held would be
// overwritten without being released. A resting cell becomes state 4, while another state is kept.
void EField::setFigure(EFigure* newFigure)
{
    figure = newFigure;
    figure->rowValue.setNumber(static_cast<float>(row));
    figure->columnValue.setNumber(static_cast<float>(column));
    figure->cell = this;
    figure->EElement::parent = this;
    children.push_back(figure);
    if (state == 0)
        state = 4;
}

// Hands the figure over to the caller, who must place or release it. The cell drops to state 0, so
// a caller that wants it moving sets the state afterwards.
EFigure* EField::removeFigure()
{
    EFigure* taken = figure;
    if (taken == nullptr)
        return nullptr;
    figure = nullptr;
    taken->cell = nullptr;
    removeChild(taken);
    state = 0;
    return taken;
}

void EField::resetState()
{
    state = 0;
    ox = oy = 0;
    figureX = figureY = 0;
    sleep.setNumber(-1.0f);
    lockTimer = -1;
}

void EField::moveFigureFrom(EField* source, bool instant)
{
    if (source->figure == nullptr)
        return;
    EFigure* moved = source->removeFigure();
    const bool exchange = figure != nullptr;
    // The source is empty by now, so the nested call finds nothing to exchange and ends after one
    // level. It moves this cell's figure to the source and makes this cell the source's partner.
    if (exchange)
        source->moveFigureFrom(this, instant);
    if (!exchange) {
        state = 4;
    } else {
        state = instant ? 4 : 1;
        source->state = state;
    }
    const int keep = state;
    setFigure(moved);
    state = keep;
    partner = source;
    // The figure now belongs to this cell but is still shown where it came from: with the source
    // at 200 and this cell at 100, figureX starts at 100 and moveStep shrinks it to 0.
    figureX = (source->x + source->ox) - x;
    figureY = (source->y + source->oy) - y;
    moveAngle = std::atan2(figureY, figureX);
    // A falling figure carries its speed along. In an exchange the nested call has already copied
    // this cell's factor to the source, so both end up with it.
    speedFactor = source->speedFactor;
}

void EField::bounce(float bounceAngle)
{
    auto* effect = new EEffectBounce(this, bounceAngle);
    if (effect->finished) {
        effects.pop_back();
        delete effect;
    }
}

void EField::update()
{
    // An earlier cell's figure hook may have retired the board (a
    // `goto_clean` of its scene): its cells tick nothing more.
    if (board->retired)
        return;
    // A lock set to 50 reaches 0 after 50 updates and is released below if the cell is idle. At
    // rest the timer runs from -1 downwards, so the same reset comes round at -2000.
    --lockTimer;
    if (sleep.isNumber() && sleep.number > 0) {
        sleep.number -= 0.01f;
        // Counting a step keeps a sleeping cell from being idle; at 0.01 per update, a sleep of 1
        // lasts about 100 updates.
        ++effectSteps;
    }
    if (lockTimer % 2000 == 0 && lockTimer <= 0 && active && idle()) {
        state = 0;
        ox = oy = 0;
        figureX = figureY = 0;
        // Queued in the same way as a figure that has just landed in state 7.
        board->arrived.push_back(this);
        sleep.setNumber(-1.0f);
        lockTimer = -1;
        resetMark = true;
        line.clear();
    }
    EElement::update();
    // The figure's own tick inside EElement::update may have retired the board just now.
    if (board->retired)
        return;
    if (active && idle() && figure != nullptr && figure->canSelect() && state == 0 && !fixed && !locked()) {
        // A pulse of 1 enlarges the cell by 5 percent and lifts it by 5 percent of its height; it
        // then fades by a tenth per update.
        sx = sy = 1 + 0.05f * hoverPulse;
        oy = -0.05f * height * hoverPulse;
    } else {
        sx = sy = 1;
    }
    hoverPulse *= 0.9f;
    moveStep(board->dropSpeed.numberOr(4.0f));
    // Whole parts compared as floats: a script may set any period.
    if (std::trunc(lightTimer) == std::trunc(lightPeriod * 0.7f)) {
        // The light spreads as a wave: with a period of 10 the timer falls to 7 after three
        // updates, and the neighbours at (1, 0) and (0, 1) then start with the same period.
        for (EField* next : {board->neighbour(this, 1, 0), board->neighbour(this, 0, 1)}) {
            if (next != nullptr)
                next->lightTimer = next->lightPeriod = lightPeriod;
        }
    }
    lightTimer -= 1;
    // Ends the clipping that EFigure::render applies while a new figure slides in.
    if (state == 0)
        spawned = false;
}

void EField::moveStep(float speed)
{
    if (state != 0)
        board->idleCounter = 0;
    switch (state) {
    case 1:
    case 3:
    case 4: {
        const float d = std::sqrt(figureX * figureX + figureY * figureY);
        const float s = speedFactor * speed;
        if (d > s) {
            // Shortens the offset by s along a straight line: from a distance of 10 at speed 4 the
            // figure goes to 6, then 2, then arrives.
            figureX *= (d - s) / d;
            figureY *= (d - s) / d;
            return;
        }
        if (state == 1) {
            state = 2;
        } else if (state == 3) {
            state = 0;
            partner = nullptr;
        } else {
            // A fall ends here with state 7 when nothing lies below or the cell below cannot
            // receive. While that cell is moving, this one waits in state 4.
            EField* down = board->neighbour(this, 0, 1);
            if (down == nullptr)
                state = 7;
            else if (down->state != 0)
                return;
            else if (board->canReceive(down)) {
                // The speed factor is left alone, so a figure that drops on into the next cell
                // does not slow down in between.
                state = 0;
                figureX = figureY = 0;
            } else
                state = 7;
            return;
        }
        figureX = figureY = 0;
        speedFactor = 1.0f;
        return;
    }
    case 2:
        // Whichever cell is updated first once both have arrived settles the swap for the pair.
        // Both are put to rest before the board is asked.
        if (partner != nullptr && partner->state == 2) {
            EField* other = partner;
            state = 0;
            other->state = 0;
            if (board->resolveSwap(this, other)) {
                moveFigureFrom(other, false);
                // moveFigureFrom leaves both cells in state 1, which would lead back to state 2
                // and resolve the swap again; state 3 ends at rest instead.
                state = 3;
                other->state = 3;
            }
        }
        return;
    case 7:
        state = 0;
        figureX = figureY = 0;
        speedFactor = 1.0f;
        board->arrived.push_back(this);
        bounce(moveAngle);
        return;
    default:
        return;
    }
}

// ---- Spawner -------------------------------------------------------------

void ESpawner::read(const EInfoCell& record)
{
    for (int i = 0; i < 4; ++i)
        sides[i] = record.sides[i] != 0;
    sequenceMode = record.sequenceMode != 0;
    loop = record.loop != 0;
    sequenceIndex = 0;
    sequence.clear();
    if (sequenceMode)
        sequence.assign(record.sequence, record.sequence + kPrototypeCount);
    float sum = 0;
    for (int i = 0; i < kPrototypeCount; ++i) {
        chances[i].value = record.sequence[i];
        // An infinite or NaN chance counts as 0, since it would spoil the sum and with it the
        // other chances.
        chances[i].chance = std::isfinite(record.chances[i]) ? record.chances[i] : 0.0f;
        sum += chances[i].chance;
    }
    // Scales the chances to a total of 100, so 1, 1 and 2 become 25, 25 and 50. A sum of zero is
    // left as it is to avoid the division.
    if (sum * 0.01f > 0) {
        for (CFigureChanse& chance : chances)
            chance.chance /= sum * 0.01f;
    }
}

bool ESpawner::isEnabled() const
{
    const int side = cell->board->currentSide;
    // A side outside 0 to 3 enables the spawner whatever its own sides say.
    return side >= 0 && side < 4 ? sides[side] : true;
}

bool ESpawner::announce(const float start[2])
{
    ETable* board = cell->board;
    board->idleCounter = 0;
    EValue reference;
    EFigure* spawned = cell->figure;
    const bool accepted = board->onSpawn(spawned, &reference);
    // The handler may have detached the figure or emptied the board; what it
    // left in the cell is the board's now, and nothing spawned here.
    if (cell->figure != spawned || spawned == nullptr)
        return false;
    if (!accepted) {
        board->releaseFigure(cell->removeFigure());
        return false;
    }
    if (reference.isNumber()) {
        // Below the first slot the spawner draws by chance; past the last
        // (or not a number at all) it takes the figure back.
        const float slot = reference.number;
        // The range is checked before the cast, which is undefined for values that do not fit an
        // int. 2.7 gives 2, -0.5 gives 0, -1 gives -1, and NaN fails both tests and gives
        // kPrototypeCount.
        const int index = slot > -1.0f && slot < static_cast<float>(kPrototypeCount) ? static_cast<int>(slot)
                          : slot <= -1.0f                                          ? -1
                                                                                   : kPrototypeCount;
        return replace(index, start);
    }
    cell->spawned = true;
    cell->figureX = start[0];
    cell->figureY = start[1];
    // Updated at once, so that the figure takes up its starting offset without waiting for the
    // next tick.
    cell->figure->update();
    return true;
}

bool ESpawner::spawn()
{
    replacementDepth = 0;
    ETable* board = cell->board;
    EField* down = board->neighbour(cell, 0, 1);
    if (!isEnabled() || cell->figure != nullptr || down == nullptr || down->moving())
        return false;
    // The start offset is one cell spacing back from the cell below: with this cell at y 100 and
    // that one at 180, the figure begins at -80 and slides in.
    const float start[2] = {(cell->x - down->x) + down->ox, (cell->y - down->y) + down->oy};
    if (sequenceMode) {
        if (loop && sequenceIndex >= static_cast<int>(sequence.size()))
            sequenceIndex = 0;
        // A sequence that has run out without loop falls through to the draw by chance. The index
        // moves on even when the figure cannot be placed.
        if (sequenceIndex < static_cast<int>(sequence.size())) {
            const int prototype = sequence[static_cast<size_t>(sequenceIndex++)];
            if (board->placeFigure(cell, prototype) == nullptr)
                return false;
            return announce(start);
        }
    }
    return spawnByChance(start);
}

bool ESpawner::spawnByChance(const float start[2])
{
    ETable* board = cell->board;
    // Draws 0 to 99.99 and takes the first prototype whose running sum reaches it: with chances
    // 25, 25 and 50, a draw of 30 picks index 1. The test for a positive chance keeps a draw of 0
    // from picking a prototype with none.
    const float r = static_cast<float>(KRandom::crtRand() % 10000) * 0.01f;
    int chosen = -1;
    float sum = 0;
    for (int i = 0; i < kPrototypeCount; ++i) {
        sum += chances[i].chance;
        if (sum >= r && chances[i].chance > 0) {
            chosen = i;
            break;
        }
    }
    // Rounding can leave the sum just short of the draw; the largest chance is taken then, the
    // first one on a tie. With no positive chance nothing is spawned.
    if (chosen < 0) {
        float best = 0;
        for (int i = 0; i < kPrototypeCount; ++i) {
            if (chances[i].chance > best) {
                best = chances[i].chance;
                chosen = i;
            }
        }
    }
    if (chosen < 0 || board->placeFigure(cell, chosen) == nullptr)
        return false;
    return announce(start);
}

bool ESpawner::replace(int index, const float start[2])
{
    // A script that keeps asking for another draw would recurse through announce() without end.
    // After eleven replacements the figure in the cell is accepted as it stands.
    if (replacementDepth > 10) {
        replacementDepth = 0;
        return true;
    }
    ++replacementDepth;
    ETable* board = cell->board;
    board->releaseFigure(cell->removeFigure());
    if (index < 0)
        return spawnByChance(start);
    if (board->neighbour(cell, 0, 1) != nullptr) {
        cell->figureX = start[0];
        cell->figureY = start[1];
        cell->spawned = true;
    }
    if (cell->figure != nullptr || index >= kPrototypeCount)
        return false;
    // A prototype named by index is placed without a new announcement, so the script is not asked
    // about it again.
    EFigure* figure = board->placeFigure(cell, index);
    if (figure == nullptr)
        return false;
    figure->update();
    return true;
}

} // namespace NSMatch3
