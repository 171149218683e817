/*
 * Runs the animated and delayed actions of a match-3 board as small effect objects, each advanced
 * by tick until its done flag is set and then closed by finish. finish runs the effect's callbacks
 * and afterwards moves its follower into the figure's list, so a chain goes on by itself. Figure
 * effects and board effects are walked by separate functions, and both delete an effect once it
 * has finished. Callbacks and figure events can end play or reset a figure in the middle of a
 * walk, which is why the walks check the scene after such calls.
 */
#include "MiniGames/HoScenesMatch3Effects.h"

#include "Core/HoAngleTables.h"
#include "Kit/Base/KRandom.h"
#include "SceneObjects/ESceneElement.h"

#include <algorithm>
#include <cmath>

using namespace match3;

// --- The base ------------------------------------------------------------------

HoScenesMatch3::Effect::~Effect()
{
    // A started follower belongs to the figure's list. One that never started goes here, and its
    // own destructor does the same for the next, so the whole unstarted rest of a chain is freed.
    if (!followerStarted)
        delete follower;
}

// Returns the new follower, not this effect, so a->then(b)->then(c) hangs c on b.
Effect* HoScenesMatch3::Effect::then(Effect* next)
{
    delete follower;
    follower = next;
    followerStarted = false;
    return next;
}

// Also runs for effects that cancelRule ended early, so their callbacks and followers are not
// lost. A board effect without a figure passes null to its callbacks and starts no follower.
void HoScenesMatch3::Effect::finish()
{
    if (scene != nullptr && !callbacks.empty()) {
        // The callbacks are moved out first, so the loop does not walk a vector that an event
        // could change, and a second finish would not run them again.
        std::vector<Callback> pending;
        pending.swap(callbacks);
        for (Callback callback : pending) {
            callback(scene, figure);
            // A callback's event took the board away: nothing more of it.
            if (!scene->playing())
                return;
        }
    }
    if (figure != nullptr && follower != nullptr && !followerStarted) {
        // The follower is not listed yet, so the effect last in the list now
        // is spared.
        HoScenesMatch3::cancelRule(figure, follower);
        // The follower goes on this effect's figure, whatever figure it was built with. Being
        // added at the end, it is reached later in the same walk and gets its first tick there.
        figure->effects.push_back(follower);
        followerStarted = true;
    }
}

// Move, implode, expand and ping-pong end the effects before them; shakes, timers and the other
// kinds run alongside. Cancelled effects are only marked, and the next walk finishes and deletes
// them.
void HoScenesMatch3::cancelRule(Figure* figure, const Effect* added)
{
    if (figure == nullptr || figure->effects.empty())
        return;
    if (added->kind != Effect::kMove && added->kind != Effect::kImplode && added->kind != Effect::kExpand &&
        added->kind != Effect::kPingPong)
        return;
    // The last entry is spared because addEffect has already put the new effect there.
    auto last = std::prev(figure->effects.end());
    for (auto it = figure->effects.begin(); it != last; ++it)
        (*it)->done = true;
}

void HoScenesMatch3::addEffect(Figure* figure, Effect* effect)
{
    // The list owns the effect from here on. Pushing must come before cancelRule, which would
    // otherwise spare the older last effect instead of the new one.
    figure->effects.push_back(effect);
    cancelRule(figure, effect);
}

void HoScenesMatch3::visitFigureEffects(Figure* figure)
{
    // Effects' ticks and finishes run events; once the board no longer
    // plays, the walk stops (what is left goes with the board). An event
    // that resets the figure empties its list but leaves the effect it is
    // in to this walk, which frees it and stops.
    for (auto it = figure->effects.begin(); it != figure->effects.end();) {
        Effect* effect = *it;
        // Tells the code that empties the list which effect is still running, so that it is not
        // deleted under its own tick or finish.
        walkedEffect = effect;
        walkedEffectLeft = false;
        // An effect already marked done skips its tick and goes straight to finish. One whose tick
        // sets done is finished in this same visit.
        if (!effect->done) {
            effect->tick();
            walkedEffect = nullptr;
            if (walkedEffectLeft) {
                // The list has been emptied, so the iterator is dead too: free the effect and
                // leave without touching either.
                delete effect;
                return;
            }
            if (!playing())
                return;
            if (!effect->done) {
                ++it;
                continue;
            }
            walkedEffect = effect;
        }
        effect->finish();
        walkedEffect = nullptr;
        if (walkedEffectLeft) {
            delete effect;
            return;
        }
        it = figure->effects.erase(it);
        delete effect;
        // finish may have taken the figure off its cell, and then no other effect may run on it.
        if (!playing() || figure->free || figure->cell == nullptr || !figure->cell->occupied)
            return;
    }
}

// Unlike the figure walk, an effect that becomes done in its tick is finished only on the next
// visit, one drawn frame later.
void HoScenesMatch3::visitBoardEffects()
{
    for (auto it = boardEffects.begin(); it != boardEffects.end() && playing();) {
        Effect* effect = *it;
        if (effect->done) {
            effect->finish();
            it = boardEffects.erase(it);
            delete effect;
        } else {
            effect->tick();
            ++it;
        }
    }
}

// --- Move ------------------------------------------------------------------------

EffectMove::EffectMove(HoScenesMatch3* scene, Figure* figure, float x, float y, float movingSpeed)
    : Effect(scene, figure, kMove), targetX(x), targetY(y), speed(std::max(movingSpeed, HoScenesMatch3::kMinMovingSpeed))
{
    // Set at once and not on the first tick, so input, falling and the bounce treat the figure as
    // moving from the moment the move is made.
    figure->moving = true;
}

void EffectMove::tick()
{
    // Measured on the first tick because a follower move is built long before it starts, while the
    // figure is still somewhere else.
    if (firstStep) {
        step = 0;
        float distance = std::hypot(targetX - figure->x, targetY - figure->y);
        // Three times the steps the way should take, as a stop for a move that never gets there.
        // For 60 units at speed 6 the limit is 30, while the move itself needs about 10 ticks. A
        // distance of zero gives a limit of zero and ends at once.
        stepLimit = static_cast<uint32_t>(distance / speed * 3.0f);
        firstStep = false;
    }
    if (step >= stepLimit) {
        figure->x = targetX;
        figure->y = targetY;
        done = true;
        return;
    }
    ++step;
    // Needed on every tick: when this move is a follower, the finish of the move before it has
    // cleared the flag set in the constructor.
    figure->moving = true;
    float dx = targetX - figure->x, dy = targetY - figure->y;
    float d = std::sqrt(dx * dx + dy * dy);
    // Snapping within one and a half steps avoids a tiny last step and lands exactly on the
    // target, which cellStep compares without tolerance.
    if (d < speed * 1.5f) {
        figure->x = targetX;
        figure->y = targetY;
        done = true;
        return;
    }
    // Leaves d - speed of the way to go: at d = 60 and speed 6 the figure stands 54 from the
    // target afterwards.
    figure->x = targetX - (d - speed) / d * dx;
    figure->y = targetY - (d - speed) / d * dy;
}

void EffectMove::finish()
{
    figure->moving = false;
    // Set before the callbacks run. cellStep reads it right after the effects' walk and clears it
    // in the same step.
    figure->landed = true;
    Effect::finish();
}

// --- Shake, implode, expand -----------------------------------------------------------

EffectShake::EffectShake(HoScenesMatch3* scene, Figure* figure, float strength)
    : Effect(scene, figure, kShake), remaining(2 * strength + 1), counter(strength), stepSize(10.0f / strength)
{
}

// Swings the figure sideways in ever shorter runs. Strength 2 gives steps of 5 and runs of 3, 4, 3
// and 2 steps, so the offsets are +15, -20, +15 and -10 and the figure ends where it began. The
// first run is short because counter starts at the strength instead of zero.
void EffectShake::tick()
{
    if (done)
        return;
    if (remaining > counter) {
        figure->x += direction ? stepSize : -stepSize;
        counter += 1;
    } else {
        remaining -= 1;
        direction = !direction;
        counter = 0;
        if (remaining < 2)
            done = true;
    }
}

// Stops shrinking an axis once it is at 0.1 or below, so the last scale lies between 0 and 0.1.
// From 1.0 at rate 0.25 it takes four ticks to reach 0, and a fifth that changes nothing ends it.
void EffectImplode::tick()
{
    bool changed = false;
    for (float* scale : {&figure->scaleX, &figure->scaleY}) {
        if (*scale > 0.1f) {
            *scale = std::max(0.0f, *scale - rate);
            changed = true;
        }
    }
    if (!changed)
        done = true;
}

// The sign of the rate picks growing or shrinking, and the clamp keeps a step from passing the
// target. A zero rate, or one pointing away from the target, changes nothing and ends on the first
// tick.
void EffectExpand::tick()
{
    bool changed = false;
    for (float* scale : {&figure->scaleX, &figure->scaleY}) {
        if (rate > 0 && *scale < target) {
            *scale = std::min(target, *scale + rate);
            changed = true;
        } else if (rate < 0 && *scale > target) {
            *scale = std::max(target, *scale + rate);
            changed = true;
        }
    }
    if (!changed)
        done = true;
}

// --- Remove, bounce, change --------------------------------------------------------------

void EffectRemoveFigure::finish()
{
    scene->figureEvent("onDestroyed", figure, true);
    Effect::finish();
    // Looked up only after the events, which may already have emptied the cell. The local copy
    // lets the cell be cleared after the figure is reset.
    Cell* cell = figure->cell;
    if (cell != nullptr && cell->occupied) {
        scene->resetFigure(figure);
        cell->occupied = false;
        cell->figure = nullptr;
    }
}

// Bounces the figure above its resting place; y grows downwards, so a positive speed rises. The
// speed drops by 1 a tick and turns into a fall. Each time the figure reaches top, top sinks by 5,
// and the bounce ends when it meets restY. An offset of 15 therefore gives three rises.
void EffectPingPong::tick()
{
    // A move owns the position, so the bounce gives way without putting y back.
    if (figure->moving) {
        done = true;
        return;
    }
    if (!started) {
        top = figure->y - offset;
        restY = figure->y;
        started = true;
    }
    float v = speed;
    if (v > 0) {
        if (figure->y > top) {
            figure->y -= v;
            speed -= 1;
        } else {
            speed = 0;
            top += 5;
        }
    } else {
        if (figure->y < restY) {
            figure->y -= v;
            speed -= 1;
        } else {
            // Back at rest or a little below it: the next rise starts with full speed, and the
            // final snap to restY removes the overshoot.
            speed = startSpeed;
        }
    }
    if (restY <= top) {
        figure->y = restY;
        done = true;
    }
}

void EffectChangeFigure::tick()
{
    done = true;
    scene->figureEvent("onDestroyed", figure, true);
    figure->colour = newKind->colour;
    figure->type = newKind->type;
    if (newKind->background != nullptr) {
        figure->width = newKind->background->width * newKind->background->sx.numberOr(1.0f);
        figure->height = newKind->background->height * newKind->background->sy.numberOr(1.0f);
    }
    // Undoes any shrinking that came before the change, so the new kind shows at full size.
    figure->scaleX = 1.0f;
    figure->scaleY = 1.0f;
    scene->setLayer(figure, figure->main, *newKind, 1);
    // With destroying cleared the figure can fall and match again. Clearing landed keeps it from
    // being resolved as if it had just dropped.
    figure->destroying = false;
    figure->landed = false;
    if (newKind->foreground != nullptr) {
        scene->setLayer(figure, figure->foreground, *newKind, 2);
    } else {
        figure->foreground.clearImage();
        figure->foreground.visible = false;
    }
    if ((figure->type & HoScenesMatch3::kShaker) != 0) {
        if (scene->runningBoardShake == nullptr || scene->runningBoardShake->done) {
            auto* shake = new EffectShakeTable(scene);
            scene->boardEffects.push_back(shake);
            scene->runningBoardShake = shake;
        } else {
            // Only one shake runs at a time. A second one would save the shaken position as the
            // board's resting place, so the running one is made longer instead, for example from
            // 25 to 75 steps.
            scene->runningBoardShake->stepLimit += 50;
        }
    }
}

// --- Thunderbolt, bomb, timer ---------------------------------------------------------------

EffectThunderbolt::EffectThunderbolt(HoScenesMatch3* scene, Figure* destroyedFigure, Cell* cell)
    : Effect(scene, nullptr, kThunderbolt), origin(cell), destroyed(destroyedFigure),
      destroyedUse(destroyedFigure != nullptr ? destroyedFigure->use : 0)
{
    // Without a beam figure no cells are walked and nothing is destroyed.
    if (scene->thunderboltFigure == nullptr)
        return;
    static const int kSteps[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    const float beamHeight = scene->thunderboltFigure->height;
    for (int direction = 0; direction < 4; ++direction) {
        int column = origin->column, row = origin->row, distance = 0;
        for (;;) {
            Cell* next = scene->cellAt(column + kSteps[direction][0], row + kSteps[direction][1]);
            // The beam stops at the board's edge or a wall. Empty cells and proof figures count
            // towards its length, but proof figures stay.
            if (next == nullptr || (next->type & HoScenesMatch3::kWall) != 0)
                break;
            column = next->column;
            row = next->row;
            ++distance;
            if (next->occupied && next->figure != nullptr && (next->figure->type & HoScenesMatch3::kProof) == 0)
                scene->destroyFigure(next->figure, false, 0);
        }
        if (distance > 0) {
            directions[direction] = true;
            // Even directions are vertical and odd ones horizontal. Three cells of height 50 reach
            // 150, which stretches a beam of height 100 by 1.5.
            reach[direction] = distance * (direction % 2 == 0 ? scene->cellHeight : scene->cellWidth);
            lengthScale[direction] = beamHeight != 0 ? reach[direction] / beamHeight : 0;
        }
    }
}

// One shared beam figure serves all directions: it is placed, turned and drawn anew for each of
// them in every frame.
void EffectThunderbolt::tick()
{
    Figure* beam = scene->thunderboltFigure;
    if (beam != nullptr) {
        if (firstStep) {
            // The time starts with the first drawn frame and not with the constructor, so the beam
            // gets its full 200 ms.
            endTime = scene->contentTimeMs() + 200.0;
            firstStep = false;
        }
        for (int direction = 0; direction < 4; ++direction) {
            if (!directions[direction])
                continue;
            beam->x = origin->centreX;
            beam->y = origin->centreY;
            beam->scaleX = 1.0f;
            beam->scaleY = lengthScale[direction];
            beam->angle = direction % 2 == 0 ? 0.0f : 90.0f;
            // The beam is placed by its middle, so shifting it by half its length puts one end on
            // the origin cell's centre.
            float half = beam->height * beam->scaleY / 2;
            static const int kSteps[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
            beam->x += kSteps[direction][0] * half;
            beam->y += kSteps[direction][1] * half;
            beam->main.visible = true;
            scene->updateScreenRect(beam);
            scene->drawLayer(beam, beam->main, false);
        }
        if (scene->contentTimeMs() < endTime)
            return;
        beam->main.visible = false;
    }
    // Without a beam figure the effect ends at once. The rest of the chain
    // shrinks the destroyed figure wherever a swap during the beam took it,
    // never the figure that came into the origin cell; a figure that left
    // the board meanwhile takes nothing, and the chain goes with the beam.
    done = true;
    // The use count tells a figure object that has been reset and used again from the one that was
    // destroyed, even at the same address.
    const bool onBoard = destroyed != nullptr && !destroyed->free && destroyed->use == destroyedUse &&
                         destroyed->cell != nullptr && destroyed->cell->occupied && destroyed->cell->figure == destroyed;
    // Effect::finish starts the follower on this figure; with null the follower is deleted
    // together with the beam.
    figure = onBoard ? destroyed : nullptr;
}

// Works for 100 ticks and ends on the next. The eight neighbours are struck on every tick, so
// figures that drop into them meanwhile are destroyed too. The bomb's own cell is not among them.
void EffectBomb::tick()
{
    if (step > 99) {
        done = true;
        return;
    }
    if (step == 0 && bombCell->occupied && bombCell->figure != nullptr) {
        Figure* bomb = bombCell->figure;
        if (scene->explosionKind != nullptr) {
            scene->setLayer(bomb, bomb->overlay, *scene->explosionKind, 1);
            bomb->overlay.lifetime = 50;
        }
        bomb->drawPass = 2;
    }
    static const int kNeighbours[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {1, -1}, {1, 0}, {1, 1}, {0, -1}, {0, 1}};
    for (const auto& offset : kNeighbours) {
        Cell* cell = scene->cellAt(bombCell->column + offset[0], bombCell->row + offset[1]);
        if (cell != nullptr && cell->occupied && cell->figure != nullptr && (cell->figure->type & HoScenesMatch3::kProof) == 0)
            scene->destroyFigure(cell->figure, false, 0);
    }
    ++step;
}

// Counts on the scene's tick counter and not on its own ticks, so a missed visit does not lengthen
// the wait of 100.
EffectTimer::EffectTimer(HoScenesMatch3* scene, Figure* figure)
    : Effect(scene, figure, kTimer), endTick(scene->tickCounter + 100)
{
}

void EffectTimer::tick()
{
    if (scene->tickCounter >= endTick)
        done = true;
}

// --- Board shake --------------------------------------------------------------------------

EffectShakeTable::EffectShakeTable(HoScenesMatch3* scene) : Effect(scene, nullptr, kShakeTable)
{
    // The resting position is saved here, so the board must not be displaced by another shake when
    // this one is made.
    stepLimit = 25;
    if (ESceneElement* element = scene->board != nullptr ? scene->board->element : nullptr) {
        savedX = element->x.numberOr(0.0f);
        savedY = element->y.numberOr(0.0f);
    }
}

void EffectShakeTable::tick()
{
    // Board effects run once per drawn frame, so this holds the shake to one step per game tick.
    if (lastStepTick >= static_cast<int32_t>(scene->tickCounter))
        return;
    ESceneElement* element = scene->board != nullptr ? scene->board->element : nullptr;
    if (element == nullptr) {
        done = true;
        return;
    }
    // With 25 steps the last one leaves the board displaced, so the saved position has to be put
    // back here.
    if (step >= stepLimit) {
        element->x.setNumber(savedX);
        element->y.setNumber(savedY);
        ++step;
        done = true;
        return;
    }
    // Every other step returns to the saved position, so the random shifts do not add up. A board
    // 800 wide at scale 1 moves by 5 units, and one narrower than 150 does not move.
    if (odd) {
        float amplitude = std::trunc(scene->board->width * scene->board->scaleX / 150.0f);
        float angle = static_cast<float>(KRandom::crtRand() % 360);
        if (element->x.isNumber())
            element->x.setNumber(element->x.number + amplitude * tableSin(angle));
        if (element->y.isNumber())
            element->y.setNumber(element->y.number + amplitude * tableCos(angle));
        odd = false;
    } else {
        element->x.setNumber(savedX);
        element->y.setNumber(savedY);
        odd = true;
    }
    ++step;
    lastStepTick = static_cast<int32_t>(scene->tickCounter);
}

void EffectShakeTable::finish()
{
    // A new shake may have taken this place between the last tick and finish, and its pointer must
    // stay.
    if (scene->runningBoardShake == this)
        scene->runningBoardShake = nullptr;
    Effect::finish();
}
