// The transform chain, the base of board parts and the four board effects.
#include "MiniGames/Match3/EElement.h"

#include "Kit/Base/KRandom.h"
#include "Kit/KGraphic.h"
#include "MiniGames/Match3/ETable.h"

#include <algorithm>
#include <cmath>

namespace NSMatch3 {

namespace {
constexpr float kPi = 3.14159265358979f;
}

// Each corner is shifted by the offset, scaled, rotated, then moved by the position, and the
// result goes on to the parent. With ox 1, sx 2, a quarter turn and x 10, the corner (1, 0)
// becomes (4, 0), then (0, 4), then (10, 4).
void ETransform::transformQuad(float quad[8]) const
{
    const float c = std::cos(angle), s = std::sin(angle);
    for (int i = 0; i < 4; ++i) {
        float px = (quad[2 * i] + ox) * sx, py = (quad[2 * i + 1] + oy) * sy;
        quad[2 * i] = px * c - py * s + x;
        quad[2 * i + 1] = px * s + py * c + y;
    }
    if (parent != nullptr)
        parent->transformQuad(quad);
}

// Applies the same steps as transformQuad to one point. The scale and angle are accumulated, not
// assigned, so the caller must start them at 1, 1 and 0.
void ETransform::toWorld(float point[2], float scale[2], float& angleSum) const
{
    angleSum += angle;
    scale[0] *= sx;
    scale[1] *= sy;
    const float c = std::cos(angle), s = std::sin(angle);
    float px = (point[0] + ox) * sx, py = (point[1] + oy) * sy;
    point[0] = px * c - py * s + x;
    point[1] = px * s + py * c + y;
    if (parent != nullptr)
        parent->toWorld(point, scale, angleSum);
}

void ETransform::toLocal(float point[2]) const
{
    // The outermost transform has to come off first, so the parent chain runs before this level.
    if (parent != nullptr)
        parent->toLocal(point);
    float px = point[0] - x, py = point[1] - y;
    const float c = std::cos(-angle), s = std::sin(-angle);
    float rx = px * c - py * s, ry = px * s + py * c;
    // A zero scale cannot be divided out; the coordinate becomes 0 instead of infinite.
    point[0] = sx != 0 ? (rx - ox) / sx : 0.0f;
    point[1] = sy != 0 ? (ry - oy) / sy : 0.0f;
}

EElement::~EElement() { deleteEffects(); }

void EElement::bind()
{
    for (EElement* child : children)
        child->bind();
}

void EElement::update()
{
    // Effects step before the children update, and their steps are counted in effectSteps. The
    // count is then folded into busy and cleared, so idle() stays false until an update passes
    // without a step.
    purgeEffects();
    // Indexed, with the size read again each time, because a child's update may change this list.
    for (size_t i = 0; i < children.size(); ++i)
        children[i]->update();
    busy = effectSteps > 0;
    effectSteps = 0;
}

void EElement::start()
{
    for (EElement* child : children)
        child->start();
}

void EElement::render(float alpha)
{
    // One untextured picture serves every element's fill and edges.
    static KGraphic untextured;
    if (!outline)
        return;
    float quad[8];
    localQuad(quad);
    transformQuad(quad);
    const float shownAlpha = a * alpha;
    untextured.drawQuad(quad, r, g, b, shownAlpha);
    for (int corner = 0; corner < 4; ++corner) {
        const int next = (corner + 1) % 4;
        untextured.drawLine(quad[corner * 2], quad[corner * 2 + 1], quad[next * 2], quad[next * 2 + 1], r, g, b,
                            shownAlpha);
    }
}

void EElement::localQuad(float quad[8]) const
{
    // The quad is centred on the local origin, and its corners run around the edge in order, which
    // render relies on when it joins each corner to the next.
    const float w = width / 2, h = height / 2;
    const float corners[8] = {-w, -h, w, -h, w, h, -w, h};
    std::copy(corners, corners + 8, quad);
}

void EElement::purgeEffects()
{
    // A finish() may append to this very list, as a match-four effect does when it starts an
    // implosion on its anchor. Indexing survives the reallocation, and the new effect takes its
    // first step in the same pass.
    for (size_t i = 0; i < effects.size();) {
        EEffect* effect = effects[i];
        if (effect->finished) {
            effects.erase(effects.begin() + static_cast<long>(i));
            delete effect;
            continue;
        }
        // The number rises before step() runs, so steps see 1 up to duration. An effect of 30
        // steps runs through 30 passes, finishes in the 31st and is deleted in the 32nd.
        const unsigned before = effect->stepNumber++;
        if (before < effect->duration) {
            effect->step();
            ++effect->target->effectSteps;
        } else {
            effect->finished = true;
            effect->finish();
        }
        ++i;
    }
}

void EElement::deleteEffects()
{
    // The list is emptied before anything is deleted, and finish() is not called: an implosion
    // dropped here never puts its cell on the board's cleared list.
    std::vector<EEffect*> doomed;
    doomed.swap(effects);
    for (EEffect* effect : doomed)
        delete effect;
}

bool EElement::finishEffect(int key)
{
    for (EEffect* effect : effects) {
        if (effect->key == key && !effect->finished) {
            // Marked before finish() runs; the object stays in the list until the next purge
            // deletes it.
            effect->finished = true;
            effect->finish();
            return true;
        }
    }
    return false;
}

void EElement::removeChild(EElement* child)
{
    children.erase(std::remove(children.begin(), children.end(), child), children.end());
}

// ---- Effects -------------------------------------------------------------

EEffect::EEffect(EElement* effectTarget, int effectKey, unsigned steps)
    : duration(steps), key(effectKey), target(effectTarget)
{
    for (EEffect* running : target->effects) {
        if (running->key == key && !running->finished) {
            running->finished = true;
            running->finish();
        }
    }
    target->effects.push_back(this);
}

EEffectImplode::EEffectImplode(EField* cell, ETable* owner) : EEffect(cell, kImplode, 100), board(owner) {}

void EEffectImplode::step()
{
    auto* cell = static_cast<EField*>(target);
    if (cell->figure == nullptr)
        return;
    // The scale makes two humps that shrink with time: about 0.91 a quarter of the way through, 0
    // at the middle and about 0.33 at three quarters.
    const float t = static_cast<float>(stepNumber) / static_cast<float>(duration - 1);
    const float s = std::fabs(std::sin(2 * kPi * t)) * 1.5f * std::exp(-2 * t);
    cell->figure->EElement::sx = s;
    cell->figure->EElement::sy = s;
}

void EEffectImplode::finish()
{
    auto* cell = static_cast<EField*>(target);
    // The figure stays in its cell here; the cell is merely queued for the board.
    if (cell->figure != nullptr)
        board->cleared.push_back(cell);
}

EEffectMatch4::EEffectMatch4(const std::vector<EField*>& line, ETable* owner)
    : EEffect(line.front(), kMatch4, 30), cells(line), board(owner)
{
    // Marks the whole line as not idle at once, before the first step has run.
    for (EField* cell : cells)
        ++cell->effectSteps;
    if (EFigure* anchorFigure = cells.front()->figure) {
        auto& list = board->live;
        auto at = std::find(list.begin(), list.end(), anchorFigure);
        if (at != list.end()) {
            // Erasing and appending keeps the other live figures in their order.
            list.erase(at);
            list.push_back(anchorFigure);
        }
    }
}

void EEffectMatch4::step()
{
    const float t = static_cast<float>(stepNumber) / static_cast<float>(duration);
    EField* anchor = cells.front();
    for (size_t i = 1; i < cells.size(); ++i) {
        // The cells slide by their offsets and keep their grid positions. With the anchor at 100
        // and a cell at 200, ox is -50 at step 15 of 30 and -100 at the last.
        cells[i]->ox = (anchor->x - cells[i]->x) * t;
        cells[i]->oy = (anchor->y - cells[i]->y) * t;
        // The effect sits in the anchor's list alone, and purgeEffects counts a step for that
        // target, so the other cells are kept busy by hand.
        ++cells[i]->effectSteps;
    }
}

void EEffectMatch4::finish()
{
    for (size_t i = 1; i < cells.size(); ++i) {
        cells[i]->ox = cells[i]->oy = 0;
        board->cleared.push_back(cells[i]);
    }
    EField* anchor = cells.front();
    // The anchor is left out of the loop above: its figure implodes first, and that effect queues
    // the cell when it ends.
    if (anchor->figure != nullptr)
        new EEffectImplode(anchor, board);
}

// The base constructor runs first and finishes a bounce already running, which puts the scale back
// to 1, so the start values below are not taken in mid-swing.
EEffectBounce::EEffectBounce(EField* cell, float givenAngle)
    : EEffect(cell, kBounce, 100),
      frequency(KRandom::crtRand() % 5 + 1),
      startSx(cell->sx),
      startSy(cell->sy),
      startWidth(cell->width),
      startHeight(cell->height),
      bounceAngle(givenAngle)
{
}

void EEffectBounce::step()
{
    const float t = static_cast<float>(stepNumber) / static_cast<float>(duration);
    // The frequency is a whole number from 1 to 5, so the damped sine is back at zero when t
    // reaches 1.
    const float w = std::sin(static_cast<float>(frequency) * t * 2 * kPi) * amplitude / std::exp(damping * t);
    target->sx = startSx + w;
    target->sy = startSy + w;
    target->oy = startWidth * w * 0.5f;
}

void EEffectBounce::finish()
{
    target->ox = target->oy = 0;
    target->sx = target->sy = 1;
}

EEffectWhirl::EEffectWhirl(EFigure* figure, float whirlRadius, unsigned steps)
    : EEffect(figure, kWhirl, steps), radius(whirlRadius), startX(figure->EElement::x), startY(figure->EElement::y)
{
    const double u = static_cast<double>(KRandom::mersenneNext()) / 4294967296.0;
    // The cast gives 1 while u is below about 0.513, so a little over half of that range reverses
    // the horizontal swing.
    if (static_cast<int>(u * 1.95 + 1) == 1)
        radius = -radius;
}

void EEffectWhirl::step()
{
    // Runs up to 2, so x swings through two full waves while y makes one, a figure of eight. Both
    // sines are zero at the end, which brings the figure back to its start without a finish().
    const float a = 2.0f * static_cast<float>(stepNumber) / static_cast<float>(duration);
    target->x = startX + radius * std::sin(2 * kPi * a);
    target->y = startY + radius * std::sin(kPi * a);
}

} // namespace NSMatch3
