// The match-3 rules: the shape table and its walk, the match test, the
// resolution with special figures, destruction, the hint search and the
// reshuffle of a board without moves.
#include "MiniGames/HoScenesMatch3.h"

#include "Kit/Base/KRandom.h"
#include "MiniGames/HoScenesMatch3Effects.h"

using namespace match3;

// Each row: six cumulative (dx, dy) steps from the landing cell, the number
// of steps that move, and the type of the special figure the shape makes.
// Larger shapes come first; a straight four with the landing cell at an end
// is found as a three.
const HoScenesMatch3::PatternRow HoScenesMatch3::kPatterns[kPatternRows] = {
    {0, 1, 0, 1, 0, -3, 0, -1, 1, 2, 1, 0, 6, 16},
    {-1, 0, -1, 0, 2, -2, 0, 1, 1, 1, 1, 0, 6, 16},
    {0, -1, 0, -1, -1, 2, -1, 0, 2, 1, 0, 1, 6, 16},
    {-1, 0, -1, 0, 2, 1, 0, 1, 1, -2, 1, 0, 6, 16},
    {0, -1, 1, 1, 1, 0, -2, 1, 0, 1, 0, 0, 5, 16},
    {0, 1, 0, -2, 0, -1, 1, 2, 1, 0, 0, 0, 5, 16},
    {-1, 0, 2, 0, 1, 0, -2, 1, 0, 1, 0, 0, 5, 16},
    {-1, 0, -1, 0, 3, 0, -1, 1, 0, 1, 0, 0, 5, 16},
    {-1, 0, 2, 0, 1, 0, -2, -1, 0, -1, 0, 0, 5, 16},
    {1, 0, -2, 0, -1, 0, 2, -1, 0, -1, 0, 0, 5, 16},
    {0, -1, 0, 2, 0, 1, -1, -2, -1, 0, 0, 0, 5, 16},
    {-1, 0, -1, 0, 2, -1, 0, -1, 0, 3, 0, 0, 5, 16},
    {1, 0, 1, 0, -2, 1, 0, 1, 0, 0, 0, 0, 4, 16},
    {-1, 0, -1, 0, 2, 1, 0, 1, 0, 0, 0, 0, 4, 16},
    {0, -1, 0, -1, 1, 2, 1, 0, 0, 0, 0, 0, 4, 16},
    {-1, 0, -1, 0, 2, -1, 0, -1, 0, 0, 0, 0, 4, 16},
    {-1, 0, 2, 0, -1, 1, 0, 1, 0, 0, 0, 0, 4, 16},
    {0, -1, 0, 2, 1, -1, 1, 0, 0, 0, 0, 0, 4, 16},
    {-1, 0, 2, 0, -1, -1, 0, -1, 0, 0, 0, 0, 4, 16},
    {0, -1, 0, 2, -1, -1, -1, 0, 0, 0, 0, 0, 4, 16},
    {0, -1, 0, -1, 0, 3, 0, 1, 0, 0, 0, 0, 4, 16},
    {-1, 0, -1, 0, 3, 0, 1, 0, 0, 0, 0, 0, 4, 16},
    {-1, 0, 2, 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 16},
    {-1, 0, -1, 0, 3, 0, 0, 0, 0, 0, 0, 0, 3, 16},
    {0, -1, 0, 2, 0, 1, 0, 0, 0, 0, 0, 0, 3, 16},
    {0, -1, 0, -1, 0, 3, 0, 0, 0, 0, 0, 0, 3, 16},
    {1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0},
    {-1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0},
    {-1, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0},
    {0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0},
    {0, -1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0},
    {0, -1, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0},
};

namespace {

// Twelve step values, then the count of moving steps at index 12 and the special type at 13. The
// walks read the flat patterns array by this stride.
constexpr int kRowBytes = 14;

} // namespace

// Returns the index of the first row whose cells all hold figures of this figure's colour, or -1.
// The figure is only imagined at (column, row); what lies there is not looked at. In the order of
// kPatterns no later row has more moving steps than the one found.
int HoScenesMatch3::matchAt(Figure* figure, int column, int row)
{
    if (cellAt(column, row) == nullptr || patterns.size() < static_cast<size_t>(kPatternRows * kRowBytes))
        return -1;
    for (int i = 0; i < kPatternRows; ++i) {
        const int8_t* pattern = &patterns[static_cast<size_t>(i) * kRowBytes];
        int c = column, r = row, count = 0;
        // All six steps are walked for each row. The zero steps that pad a short shape test its
        // last cell again and pass when it did: {-1, 0, 2, 0, ...} looks at column - 1 once and at
        // column + 1 five times, which makes 6.
        for (int s = 0; s < kPatternSteps; ++s) {
            c += pattern[2 * s];
            r += pattern[2 * s + 1];
            Cell* cell = cellAt(c, r);
            if (cell == nullptr || !cell->occupied || cell->figure == nullptr || cell->figure == figure ||
                cell->figure->colour != figure->colour || cell->figure->moving)
                break;
            ++count;
        }
        if (count == kPatternSteps)
            return i;
    }
    return -1;
}

// Destroys the shape the figure completes where it lies, using the first fitting row only. Unlike
// matchAt() this walk also accepts figures that are moving.
void HoScenesMatch3::resolve(Figure* figure)
{
    if (figure == nullptr || figure->cell == nullptr || patterns.size() < static_cast<size_t>(kPatternRows * kRowBytes))
        return;
    // Copied first, because the destruction fires script events and the second walk must still
    // start from the landing cell, whatever became of figure.
    const int column = figure->cell->column, row = figure->cell->row;
    for (int i = 0; i < kPatternRows; ++i) {
        const int8_t* pattern = &patterns[static_cast<size_t>(i) * kRowBytes];
        int c = column, r = row, count = 0;
        for (int s = 0; s < kPatternSteps; ++s) {
            c += pattern[2 * s];
            r += pattern[2 * s + 1];
            Cell* cell = cellAt(c, r);
            if (cell == nullptr || !cell->occupied || cell->figure == nullptr || cell->figure->colour != figure->colour)
                break;
            ++count;
        }
        if (count != kPatternSteps)
            continue;
        const int n = pattern[12], special = pattern[13];
        Cell* landing = cellAt(column, row);
        // The landing figure is the one that can turn into the special figure: type 16 asks for
        // it, type 0 (the threes) does not.
        if (landing->occupied && landing->figure != nullptr)
            destroyFigure(landing->figure, special >= 1, special);
        if (!playing())
            return;
        c = column;
        r = row;
        // Only the n moving steps this time, without the padding. Cells are looked up anew, since
        // an event may have changed them. The first row takes (0, 1), (0, 2), (0, -1), (0, -2),
        // (1, 0) and (2, 0) from the landing cell, seven figures with the landing one.
        for (int s = 0; s < n && s < kPatternSteps; ++s) {
            c += pattern[2 * s];
            r += pattern[2 * s + 1];
            Cell* cell = cellAt(c, r);
            if (cell != nullptr && cell->occupied && cell->figure != nullptr)
                destroyFigure(cell->figure, false, 0);
            if (!playing())
                return;
        }
        return;
    }
}

void HoScenesMatch3::destroyFigure(Figure* figure, bool makeSpecial, int specialType)
{
    if (figure == nullptr || figure->destroying)
        return;
    ++destroyedCount;
    // Set before the event, so a script that destroys the same figure from within it is turned
    // away above and the figure is not counted twice.
    figure->destroying = true;
    if (!figureEvent("onStartDestroying", figure))
        return;

    // Stays null when no kind has both the type and the colour; the figure is then removed even
    // with makeSpecial set.
    FigureKind* special = nullptr;
    if (makeSpecial) {
        for (FigureKind& kind : kinds) {
            if (kind.type == specialType && kind.colour == figure->colour) {
                special = &kind;
                break;
            }
        }
    }
    auto hintOverlay = [this, figure] {
        if (hintSpecialKind != nullptr) {
            setLayer(figure, figure->overlay, *hintSpecialKind, 1);
            figure->overlay.lifetime = 20;
        }
    };
    // implode -> change -> expand, or implode -> remove.
    auto shrinkThen = [this, special](Effect* implode) {
        if (special != nullptr)
            implode->then(new EffectChangeFigure(this, implode->figure, special))
                ->then(new EffectExpand(this, implode->figure, 1.0f, 0.05f));
        return implode;
    };

    // The shaker bit wins over the other two, and further down the bomb bit wins over the
    // thunderbolt.
    if ((figure->type & kShaker) != 0 || (figure->type & (kBomb | kThunderbolt)) == 0) {
        auto* implode = new EffectImplode(this, figure, 0.05f);
        if (special != nullptr) {
            hintOverlay();
            shrinkThen(implode);
        } else {
            implode->then(new EffectRemoveFigure(this, figure));
        }
        addEffect(figure, implode);
    } else if ((figure->type & kBomb) != 0) {
        auto* bomb = new EffectBomb(this, figure, figure->cell);
        auto* implode = new EffectImplode(this, figure, 0.05f);
        bomb->then(implode);
        if (special != nullptr)
            shrinkThen(implode);
        else
            implode->then(new EffectTimer(this, figure))->then(new EffectRemoveFigure(this, figure));
        if (figure->cell != nullptr)
            addEffect(figure, bomb);
        else
            delete bomb;
    } else {
        // The beam starts from a cell, so this is tested before any effect is made. Its chain is
        // held by the board, not by the figure as in the other branches.
        Cell* origin = figure->cell;
        if (origin == nullptr)
            return;
        auto* beam = new EffectThunderbolt(this, figure, origin);
        auto* implode = new EffectImplode(this, figure, 0.05f);
        beam->then(implode);
        if (special != nullptr)
            shrinkThen(implode);
        else
            implode->then(new EffectRemoveFigure(this, figure));
        boardEffects.push_back(beam);
    }
}

// Tries figures in the places of their four neighbours and returns one that would match there,
// drawn at random from those with the largest shape. A call can change the board: with no match
// and no holes it starts reshuffle() and returns null.
HoScenesMatch3::Figure* HoScenesMatch3::findHint()
{
    constexpr int kBucketSize = 100;
    int buckets[5][kBucketSize];
    int bucketCounts[5] = {0, 0, 0, 0, 0};
    uint16_t holes = 0;  // wraps like the record it was counted in
    bool stop = false;
    for (int c = 0; c < columns && !stop; ++c) {
        for (int r = 0; r < rows && !stop; ++r) {
            Cell* cell = cellAt(c, r);
            if (!cell->occupied || cell->figure == nullptr) {
                if ((cell->type & kWall) == 0)
                    ++holes;
                continue;
            }
            Figure* mover = cell->figure;
            if ((mover->type & (kFixed | kLocked)) != 0)
                continue;
            // The mover's cell reads as empty while matchAt() walks. Each continue below stays
            // inside the neighbour loop, so the flag is always set again.
            cell->occupied = false;
            static const int kNeighbours[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
            for (const auto& offset : kNeighbours) {
                Cell* neighbour = cellAt(c + offset[0], r + offset[1]);
                if (neighbour == nullptr || !neighbour->occupied || neighbour->figure == nullptr ||
                    (neighbour->figure->type & kLocked) != 0 || (neighbour->type & (kWall | kLockedCell)) != 0)
                    continue;
                int match = matchAt(mover, neighbour->column, neighbour->row);
                if (match < 0)
                    continue;
                int n = patterns[static_cast<size_t>(match) * kRowBytes + 12];
                // Buckets go by the other figures in the shape: a three has n = 2 and goes to
                // bucket 0, a shape of seven has n = 6 and goes to bucket 4.
                int b = n - 2;
                if (b < 0 || b > 4)
                    continue;
                // A mover is entered once per matching neighbour, which raises its chance in the
                // draw. The stop above 97 is checked only after all four neighbours, and 97 + 4 is
                // 101, so the size test is needed too.
                if (bucketCounts[b] < kBucketSize)
                    buckets[b][bucketCounts[b]++] = r * columns + c;
            }
            cell->occupied = true;
            for (int count : bucketCounts) {
                if (count > 97)
                    stop = true;
            }
        }
    }
    for (int b = 4; b >= 0; --b) {
        if (bucketCounts[b] == 0)
            continue;
        int index = buckets[b][KRandom::crtRand() % bucketCounts[b]];
        return cells[static_cast<size_t>(index)].figure;
    }
    // Reached only after a full scan, as an early stop leaves a filled bucket.
    if (holes == 0)
        reshuffle();
    return nullptr;
}

// Shrinks and removes the figures without laying new ones here. It goes round destroyFigure(), so
// destroyedCount does not rise and no special figure is made.
void HoScenesMatch3::reshuffle()
{
    // A reset or rebuild its events ask for waits until it ends: it never
    // goes on over a board laid meanwhile (and stops once a rebuild waits).
    ++boardWalks;
    bool playingOn = true;
    for (int c = 0; c < columns && playingOn; ++c) {
        for (int r = 0; r < rows && playingOn; ++r) {
            Cell* cell = cellAt(c, r);
            if (!cell->occupied || cell->figure == nullptr)
                continue;
            Figure* figure = cell->figure;
            figure->type = 0;
            auto* implode = new EffectImplode(this, figure, 0.01f);
            implode->then(new EffectRemoveFigure(this, figure));
            addEffect(figure, implode);
            // Fired once per figure, not once per board; false ends both loops and leaves the
            // remaining figures alone.
            playingOn = plainEvent("onResetFigures");
        }
    }
    --boardWalks;
    applyPendingReset();
}

// Counts its own calls. With a hint time of 10, the call that searches leaves the counter at 1 and
// the tenth call after it searches again.
void HoScenesMatch3::hintTimer()
{
    const float h = hintTime();
    if (h != 0 && hintCounter >= h) {
        Figure* figure = findHint();
        // Null also covers a board findHint() has just reshuffled. A locked figure or one with
        // effects is not shaken, yet the counter starts over.
        if (figure != nullptr && figure->effects.empty() && (figure->type & kLocked) == 0)
            addEffect(figure, new EffectShake(this, figure, 5));
        hintCounter = 0;
    }
    // With hints off the counter only cycles, never passing 501 once it has wrapped.
    if (h == 0 && hintCounter > 500)
        hintCounter = 0;
    hintCounter += 1;
}
