// The ball chain's steps: speed, entering balls, pushing and retreating,
// the end of the path; the bullet's flight, barriers, hits and insertion;
// matching, destruction and the dying balls.
//
// Random numbers come from the C run-time generator as rand() modulo n, and
// the order of the draws is part of the behaviour: a seeded game repeats.
#include "Core/HoAngleTables.h"
#include "Core/HoScreenMetrics.h"
#include "Kit/Base/KRandom.h"
#include "MiniGames/HoSceneZuma.h"
#include "MiniGames/HoShooterShared.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/ESceneGroup.h"

#include <algorithm>
#include <cmath>

using shooter::kDegrees;
using shooter::truncated;

namespace {

float distance(float ax, float ay, float bx, float by) { return std::hypot(ax - bx, ay - by); }

} // namespace

// Returns null when the script variable holds no element, so each caller tests the result before
// using it. The new figure belongs to the caller, and the callers here hand it to a ball with
// addChild.
HoFigure* HoSceneZuma::particleFigure(const char* variableName, float x, float y)
{
    ESceneElement* element = elementOf(shooter::variableValue(this, variableName));
    if (element == nullptr)
        return nullptr;
    auto* figure = new HoFigure(this, element, nullptr);
    figure->setX(x);
    figure->setY(y);
    return figure;
}

// --- Chain step ---------------------------------------------------------------------------

HoSceneZuma::Figure* HoSceneZuma::newEnteringBall()
{
    // The special, bomb and slow chances are tried in turn, and a later one applies only when the
    // earlier ones failed: with special and bomb both at 10, about 9 balls in 100 are bombs. The
    // caller takes ownership and puts the ball at the front of the chain.
    const int specials = specialCount();
    if (tuning(kSpecialChance) != 0.0f && specials > 0) {
        // The chance is a whole percentage: 5 accepts the draws 0 to 4, while 0.9 truncates to 0
        // and accepts none, yet still uses up a draw.
        if (KRandom::crtRand() % 100 < truncated(tuning(kSpecialChance))) {
            const int i = KRandom::crtRand() % specials;
            auto* ball = new Figure(this, specialTemplate(i));
            ball->kind = kSpecial;
            // A special ball shares the colour numbers of the ordinary ones, so special ball 2
            // matches ordinary balls of colour 2.
            ball->colour = i;
            if (HoFigure* particle = particleFigure("#zuma_special_particle", 0, 0))
                ball->addChild(particle);
            return ball;
        }
    }
    if (bombTemplate != nullptr && tuning(kBombChance) != 0.0f) {
        if (KRandom::crtRand() % 100 < truncated(tuning(kBombChance))) {
            auto* ball = new Figure(this, bombTemplate);
            ball->kind = kBomb;
            // -1 equals no ordinary or special colour, so a bomb cannot complete a coloured run.
            // It goes off when a ball beside it is destroyed or another bomb reaches it.
            ball->colour = -1;
            return ball;
        }
    }
    if (slowTemplate != nullptr) {
        // Drawn even when the chance is 0: the sequence of draws counts.
        if (KRandom::crtRand() % 100 < truncated(tuning(kSlowChance))) {
            auto* ball = new Figure(this, slowTemplate);
            ball->kind = kSlow;
            ball->colour = -1;
            return ball;
        }
    }
    // The modulo needs at least one ordinary template; stepChain checks that before it calls here.
    const int i = KRandom::crtRand() % ordinaryCount();
    auto* ball = new Figure(this, ordinaryTemplate(i));
    ball->kind = kOrdinary;
    ball->colour = i;
    return ball;
}

void HoSceneZuma::stepChain()
{
    const float e = emitted, after = tuning(kNormalSpeedAfter), start = tuning(kStartSpeed),
                normal = tuning(kNormalSpeed);
    // The speed runs in a straight line from start to normal over the first `after` balls: with
    // start 5, normal 1 and after 40, ten emitted balls give 4 / 40 * 30 + 1 = 4. An `after` of 0
    // takes the first branch, so nothing is divided by zero.
    float speed = e >= after ? normal : (start - normal) / after * (after - e) + normal;
    if (slowTimer > 0)
        speed = 0.2f;
    float step = speed;
    // Positions are whole samples, so a speed below 1 is saved up until it makes a full one. At
    // 0.6 the sums are 0.6 and 1.2: the chain stands for one tick, moves one sample in the next,
    // and the remaining 0.2 is dropped.
    if (slowTimer > 0 || speed < 1) {
        const float a = speedAccumulator + speed;
        if (a < 1) {
            speedAccumulator = a;
        } else {
            step = a;
            speedAccumulator = 0;
        }
    }
    const int stepSamples = truncated(step);

    // A script may have emptied "$ball" since binding: then no ball enters.
    const bool templatesLeft = ordinaryCount() > 0;
    // The front of the vector is the ball that entered last, and path indices rise from there. An
    // empty chain starts with an ordinary ball, without the special, bomb and slow draws.
    if (templatesLeft && chain.empty()) {
        const int i = KRandom::crtRand() % ordinaryCount();
        auto* ball = new Figure(this, ordinaryTemplate(i));
        ball->kind = kOrdinary;
        ball->colour = i;
        ball->moveTo(entryIndex);
        chain.insert(chain.begin(), ball);
        emitted += 1;
    } else if (templatesLeft && chain.front()->pathIndex > entryIndex + truncated(chain.front()->displayedWidth())) {
        Figure* ball = newEnteringBall();
        ball->moveTo(entryIndex);
        chain.insert(chain.begin(), ball);
        emitted += 1;
        // The new front ball shifts every later position by one, so the index of the waiting
        // placeholder has to follow.
        if (insertionIndex != -1)
            ++insertionIndex;
    }

    if (!chain.empty()) {
        Figure* tail = chain.front();
        // Only this last ball is driven by the speed. Each ball ahead is placed by its distance
        // from the one behind it, so the push travels up the chain within one tick.
        tail->moveTo(tail->pathIndex + stepSamples);
        tail->previousPathIndex = tail->pathIndex;
        bool retreat = false;
        Figure* p = tail;
        for (int k = 1; k < static_cast<int>(chain.size()); ++k) {
            Figure* b = chain[static_cast<size_t>(k)];
            const int h = truncated(b->halfWidth() + p->halfWidth());
            b->previousPathIndex = b->pathIndex;
            // Behind a retreat the gap is measured from where the previous ball stood before it
            // moved. With h = 40, p going from 200 to 197 and b at 240, the gap is 40 and not 43,
            // so b still counts as touching and follows.
            const int gap = b->pathIndex - (retreat ? p->previousPathIndex : p->pathIndex);
            if (gap > h + 5) {
                // Across a real gap, equal colours pull the front part back. Different colours
                // leave it standing until the balls behind catch up.
                if (b->colour == p->colour) {
                    b->moveTo(b->pathIndex - truncated(tuning(kBackwardSpeed)));
                    b->retreating = true;
                    retreat = true;
                } else {
                    retreat = false;
                }
            } else if (retreat) {
                // A ball in contact with a retreating one is carried back with it, so the part in
                // front of the gap moves as one piece.
                b->moveTo(p->pathIndex + h);
            } else if (const int t = p->pathIndex + h; static_cast<long long>(entryIndex) + t <= sampleCount) {
                b->moveTo(t);
                if (b->retreating) {
                    // The gap closed: the front of the chain waits for this tick.
                    b->retreating = false;
                    // matchAt may take balls out of the chain, which makes k and p stale, so the
                    // walk ends here instead of going on with them.
                    matchAt(k);
                    return;
                }
            } else if (b == placeholder && insertionIndex != -1) {
                bullet->moveTo(placeholder->pathIndex);
                bullet->kind = kOrdinary;
                chain[static_cast<size_t>(k)] = bullet;
                k += matchAt(k);
                insertionIndex = -1;
                bullet = nullptr;
                inserting = false;
                refillGun();
            } else {
                // The ball leaves the chain before the script hears of it, and is deleted only
                // after the event has used it. Stepping k back makes the loop visit the ball that
                // moved into this place, with p still the one behind.
                chain.erase(chain.begin() + k);
                callBallEvent("onBallReachedEnd", b);
                delete b;
                --k;
                continue;
            }
            p = b;
        }
    }
    if (slowTimer > 0)
        slowTimer -= 1;
}

// --- Bullet step --------------------------------------------------------------------------

void HoSceneZuma::stepBullet()
{
    // A call does either a flight step or an insertion step. A hit returns at once, so the growing
    // starts in the next tick.
    if (bullet != nullptr && insertionIndex == -1) {
        const float r = bullet->halfWidth();
        const HoScreenMetrics& screen = screenMetrics();
        if (bullet->x < -r || bullet->x > 2 * screen.offsetX + screen.width + r || bullet->y < -r ||
            bullet->y > screen.height + r) {
            delete bullet;
            bullet = nullptr;
            refillGun();
            return;
        }
        if (barriers != nullptr) {
            const float speed = std::hypot(velocityX, velocityY);
            // The point tested is the leading edge of the bullet, one radius ahead of its centre:
            // velocity (3, 4) and radius 20 give an offset of (12, 16). A resting bullet is tested
            // at its centre, which avoids dividing by zero.
            const float lx = bullet->x + (speed > 0 ? velocityX * r / speed : 0.0f);
            const float ly = bullet->y + (speed > 0 ? velocityY * r / speed : 0.0f);
            for (int i = 0; i < barriers->memberList().count; ++i) {
                ESceneElement* barrier = barriers->memberList().items[i];
                if (barrier == nullptr || !barrier->hitTest(lx, ly))
                    continue;
                if (ESceneElement* element = elementOf(shooter::variableValue(this, "#zuma_barrier_particle"))) {
                    // The spark is no chain ball. It goes straight to dyingBalls, where stepDying
                    // stops its animation, counts it down and deletes it.
                    auto* spark = new Figure(this, element);
                    spark->kind = kOrdinary;
                    spark->setX(bullet->x);
                    spark->setY(bullet->y);
                    spark->dying = true;
                    spark->deathTimer = 400;
                    spark->hideTimer = 100;
                    dyingBalls.push_back(spark);
                }
                delete bullet;
                bullet = nullptr;
                refillGun();
                return;
            }
        }
        int nearest = -1;
        float best = screenMetrics().height;
        for (size_t k = 0; k < chain.size(); ++k) {
            const float d = distance(chain[k]->x, chain[k]->y, bullet->x, bullet->y);
            if (d < best) {
                best = d;
                nearest = static_cast<int>(k);
            }
        }
        if (nearest >= 0 && best <= chain[static_cast<size_t>(nearest)]->halfWidth() + r) {
            Figure* hit = chain[static_cast<size_t>(nearest)];
            const float w = 2 * r;
            impactX = bullet->x;
            impactY = bullet->y;
            const int q = hit->pathIndex;
            // The samples just before and just after the hit ball tell which side was struck: the
            // one closer to the impact wins. Samples are stored as x, y pairs, hence the doubled
            // index.
            const int before = clampIndex(q - 1), after = clampIndex(q + 1);
            const float dMinus = distance(samples[static_cast<size_t>(before) * 2],
                                          samples[static_cast<size_t>(before) * 2 + 1], impactX, impactY);
            const float dPlus = distance(samples[static_cast<size_t>(after) * 2],
                                         samples[static_cast<size_t>(after) * 2 + 1], impactX, impactY);
            // One step for every ten units between the centres: a distance of 40 gives 4 steps,
            // and a bullet 40 wide then opens the gap by 10 a step.
            insertionSteps = insertionStepsLeft = truncated(0.1f * distance(hit->x, hit->y, impactX, impactY));
            // A ball that lands right on the chain is inserted in the next
            // tick: no steps to grow over.
            insertionGrowth = insertionSteps > 0 ? w / static_cast<float>(insertionSteps) : w;
            placeholder->setWidth(1);
            inserting = true;
            callBallEvent("onHit", hit);
            // The ball at index 0 takes no ball behind it: a bullet that strikes its rear side is
            // still inserted in front of it.
            if (dPlus > dMinus && nearest > 0) {
                placeholder->moveTo(q - truncated(hit->halfWidth()));
                insertionIndex = nearest;
            } else {
                placeholder->moveTo(q + 1);
                insertionIndex = nearest + 1;
            }
            // The placeholder stands in the chain like a ball, so stepChain pushes the balls ahead
            // further forward as its width grows.
            chain.insert(chain.begin() + insertionIndex, placeholder);
            return;
        }
        bullet->setX(bullet->x + velocityX);
        bullet->setY(bullet->y + velocityY);
    }

    if (insertionIndex != -1 && bullet != nullptr) {
        if (insertionStepsLeft > 0) {
            placeholder->setWidth(placeholder->width * placeholder->scaleX + insertionGrowth);
            const int p = placeholder->pathIndex;
            const size_t s0 = static_cast<size_t>(clampIndex(p)) * 2, s3 = static_cast<size_t>(clampIndex(p + 3)) * 2;
            // The path's direction is taken over three samples as atan2(dx, dy), and 90 degrees
            // less is its perpendicular. For a path running to larger x, theta is 90, so the
            // control point lies one ball width further in y.
            const float theta =
                static_cast<float>(std::atan2(samples[s3] - samples[s0], samples[s3 + 1] - samples[s0 + 1]) * kDegrees);
            const float w = bullet->displayedWidth();
            const float cx = samples[s0] + w * tableSin(theta - 90.0f);
            const float cy = samples[s0 + 1] + w * tableCos(theta - 90.0f);
            const float v = static_cast<float>(insertionSteps - insertionStepsLeft) / static_cast<float>(insertionSteps);
            const float mx = placeholder->x, my = placeholder->y;
            // Two rounds of interpolation make a quadratic curve from the impact over the control
            // point to the placeholder. With 4 steps v is 0, 0.25, 0.5 and 0.75, and
            // finishInsertion sets the final place. The end point is read afresh because the
            // placeholder moves with the chain.
            const float fx = impactX + (cx - impactX) * v, fy = impactY + (cy - impactY) * v;
            const float sx = cx + (mx - cx) * v, sy = cy + (my - cy) * v;
            bullet->setX(fx + (sx - fx) * v);
            bullet->setY(fy + (sy - fy) * v);
            --insertionStepsLeft;
        } else {
            finishInsertion();
        }
    }
}

void HoSceneZuma::finishInsertion()
{
    // The placeholder is looked up rather than trusted at its index: a match
    // while it flew may have taken balls out before it.
    auto at = std::find(chain.begin(), chain.end(), placeholder);
    if (at == chain.end()) {
        chain.insert(chain.begin() + std::clamp(insertionIndex, 0, static_cast<int>(chain.size())), placeholder);
        at = std::find(chain.begin(), chain.end(), placeholder);
    }
    const int index = static_cast<int>(at - chain.begin());
    *at = bullet;
    bullet->moveTo(placeholder->pathIndex);
    bullet->kind = kOrdinary;
    // The match may move the bullet to dyingBalls. Either way one of the two lists holds it now,
    // so the pointer below is cleared without a delete.
    matchAt(index);
    insertionIndex = -1;
    bullet = nullptr;
    inserting = false;
    refillGun();
}

// --- Matching and destruction -------------------------------------------------------------

int HoSceneZuma::matchAt(int k)
{
    // The return value counts all balls taken out, including those that bombs or neighbours
    // brought along, so it can exceed the length of the run.
    const int size = static_cast<int>(chain.size());
    if (k < 0 || k >= size)
        return 0;
    auto touches = [](const Figure* a, const Figure* b) {
        const int h = truncated(a->halfWidth() + b->halfWidth());
        // Contact allows a tenth of slack: two balls with h = 40 still touch at 44 samples.
        return b->pathIndex - a->pathIndex <= h + h / 10;
    };
    const int colour = chain[static_cast<size_t>(k)]->colour;
    int low = k, high = k;
    while (low > 0 && chain[static_cast<size_t>(low) - 1]->colour == colour &&
           touches(chain[static_cast<size_t>(low) - 1], chain[static_cast<size_t>(low)]))
        --low;
    while (high + 1 < size && chain[static_cast<size_t>(high) + 1]->colour == colour &&
           touches(chain[static_cast<size_t>(high)], chain[static_cast<size_t>(high) + 1]))
        ++high;
    if (high - low + 1 < 3)
        return 0;
    // destroyAt only marks balls as dying, so the indices low to high stay valid through the whole
    // loop. The sweep below then moves the marked ones out.
    for (int i = low; i <= high; ++i)
        destroyAt(i);
    int removed = 0;
    for (size_t i = 0; i < chain.size();) {
        if (chain[i]->dying) {
            dyingBalls.push_back(chain[i]);
            chain.erase(chain.begin() + static_cast<long>(i));
            ++removed;
        } else {
            ++i;
        }
    }
    return removed;
}

void HoSceneZuma::destroyAt(int n)
{
    // The ball at n goes, and slow balls and bombs directly beside it go off too. Ordinary and
    // special neighbours are left alone.
    for (int i = std::max(n - 1, 0); i <= n + 1 && i < static_cast<int>(chain.size()); ++i) {
        Figure* ball = chain[static_cast<size_t>(i)];
        // The mark is set before the events and before the recursion below, so two bombs in reach
        // of each other do not set each other off for ever.
        if (ball->dying)
            continue;
        if (i == n && (ball->kind == kOrdinary || ball->kind == kSpecial)) {
            if (HoFigure* particle = particleFigure("#zuma_destroying_particle", ball->x, ball->y))
                ball->addChild(particle);
            ball->dying = true;
            ball->deathTimer = 300;
            ball->hideTimer = 50;
            ball->setScaleX(0);
        } else if (ball->kind == kSlow) {
            if (HoFigure* particle = particleFigure("#zuma_slow_particle", ball->x, ball->y))
                ball->addChild(particle);
            slowTimer += tuning(kSlowDuration);
            ball->dying = true;
            ball->deathTimer = 300;
            ball->hideTimer = 50;
            ball->setScaleX(0);
        } else if (ball->kind == kBomb) {
            if (HoFigure* particle = particleFigure("#zuma_bomb_particle", ball->x, ball->y))
                ball->addChild(particle);
            ball->dying = true;
            ball->deathTimer = 400;
            ball->hideTimer = 200;
            ball->setScaleY(0);
        } else {
            continue;
        }
        destroyedThisTick = true;
        if (ball->kind == kSpecial)
            specialDestroyed = true;
        callBallEvent("onDestroyed", ball);
        if (ball->kind != kBomb)
            continue;
        const long long radius = truncated(tuning(kBombRadius));
        // The radius counts balls, and a victim must be near both by index and along the path.
        // With radius 3 and width 40 that is three places either way and less than 125 samples, so
        // balls beyond a wide gap are spared.
        const long long reach = radius * truncated(ball->displayedWidth()) + 5;
        const long long last = static_cast<long long>(chain.size()) - 1;
        for (long long j = std::max(0LL, i - radius); j <= std::min(last, i + radius); ++j) {
            if (std::llabs(static_cast<long long>(chain[static_cast<size_t>(j)]->pathIndex) - ball->pathIndex) < reach)
                destroyAt(static_cast<int>(j));
        }
    }
}

void HoSceneZuma::stepDying()
{
    // The timers count calls: a ball with deathTimer 300 lasts through 300 of them and is deleted
    // in the next. After an erase i stays, because the following ball has moved into its place.
    for (size_t i = 0; i < dyingBalls.size();) {
        Figure* ball = dyingBalls[i];
        if (ball->hideTimer <= 0)
            ball->setAnimating(false);
        else
            --ball->hideTimer;
        if (ball->deathTimer > 0) {
            --ball->deathTimer;
            ++i;
        } else {
            dyingBalls.erase(dyingBalls.begin() + static_cast<long>(i));
            delete ball;
        }
    }
}
