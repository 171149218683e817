// Wobble, wobble-once and rope effects.
#include "SceneObjects/HoEffectWobble.h"

#include "Core/HoAngleTables.h"
#include "Core/HoMath.h"
#include "Core/HoTextureBatch.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoRenderable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Pulses an element's size or scale, and simulates and draws a rope of point masses joined by
// springs. Both wobbles write straight to the owner, and the wobble-once effect also keeps its
// owner in a shared list and puts the scale back through release(). The rope's tick() pins masses
// to control elements, runs simulate() in small fixed steps and samples a curve through the
// masses; render() then draws the image along those samples. All ropes share one scratch point
// buffer, which is refilled before each sampling.
float numberOf(const EValue& value) { return value.isNumber() ? value.number : 0.0f; }

// Every element with a running wobble-once.
EArray<ESceneElement*>& wobblingElements()
{
    // Created on first use and shared by all wobble-once effects, so isRunningOn() can answer
    // without having the effect itself.
    static EArray<ESceneElement*> wobbleOnceOwners;
    return wobbleOnceOwners;
}

// The curve's control points, grown to the largest rope seen.
std::vector<EVector2>& scratchPoints()
{
    static std::vector<EVector2> points;
    return points;
}

// Time covered by one simulate() call; the five calls in a tick make 0.01.
constexpr float kRopeStep = 0.002f;
constexpr float kMaxSpeed = 5000.0f;

} // namespace

// --- Wobble --------------------------------------------------------------------------------

HoEffectWobble::HoEffectWobble(ESceneElement* owner, float wobbleSpeed, float wobbleAmplitude)
    : HoEffect(owner, kWobble), baseWidth(owner->width), baseHeight(owner->height), speed(wobbleSpeed),
      amplitude(wobbleAmplitude)
{
}

// Changes one dimension per tick: width up, then height up, then width down, then height down.
// With base 100, amplitude 5 and speed 2 the width goes 102, 104, 106 before the height starts, so
// it can pass the limit by less than one step. baseTick() is not called, so no duration is counted
// here.
void HoEffectWobble::tick()
{
    if (owner == nullptr || numberOf(owner->a) == 0.0f)
        return;
    float& w = owner->width;
    float& h = owner->height;
    if (!shrinking) {
        if (w < baseWidth + amplitude)
            w += speed;
        else if (h < baseHeight + amplitude)
            h += speed;
        else
            shrinking = true;
    } else {
        if (w > baseWidth)
            w -= speed;
        else if (h > baseHeight)
            h -= speed;
        else
            shrinking = false;
    }
    owner->changed = true;
}

// --- Wobble once ---------------------------------------------------------------------------

HoEffectWobbleOnce::HoEffectWobbleOnce(ESceneElement* owner)
    : HoEffect(owner, kWobbleOnce), startSx(numberOf(owner->sx)), startSy(numberOf(owner->sy)),
      baseSx(numberOf(owner->sx)), baseSy(numberOf(owner->sy))
{
    wobblingElements().add(owner);
}

HoEffectWobbleOnce::~HoEffectWobbleOnce() { release(); }

bool HoEffectWobbleOnce::isRunningOn(const ESceneElement* element)
{
    return wobblingElements().indexOf(const_cast<ESceneElement*>(element)) >= 0;
}

void HoEffectWobbleOnce::release()
{
    // Both finish() and the destructor come here. The flag lets only the first call restore the
    // scale, so a later one neither overwrites newer values nor touches the owner.
    if (!listed_)
        return;
    listed_ = false;
    wobblingElements().removeSwapLast(owner);
    owner->sx.setNumber(startSx);
    owner->sy.setNumber(startSy);
    owner->changed = true;
}

void HoEffectWobbleOnce::finish() { release(); }

void HoEffectWobbleOnce::tick()
{
    if (numberOf(owner->a) == 0.0f) {
        done = true;
        return;
    }
    phase += phaseStep;
    if (phase > 360.0f)
        phase -= 360.0f;
    // A script may give any step: the phase is kept within a turn either
    // way before it becomes a table index, and one that is no number
    // starts again at 0.
    if (!std::isfinite(phase))
        phase = 0.0f;
    else if (std::fabs(phase) > 360.0f)
        phase = std::fmod(phase, 360.0f);
    // A damping of 0 means no fading at all, not instant fading.
    if (damping == 0.0f)
        factor = 1.0f;
    // Maps degrees onto 65536 table entries, 65536 / 360 per degree. The mask also wraps negative
    // phases: -90 gives -16384, which becomes 49152, the entry for 270.
    const int index = static_cast<int>(static_cast<int64_t>(phase * 182.04445f) & 0xFFFF);
    float c = sineTable()[index] * amplitudeX;
    float e = cosineTable()[index] * amplitudeY;
    if (damping != 0.0f) {
        c *= factor;
        e *= factor;
    }
    // A base scale of 0 counts as 1, since otherwise the product would stay 0 and nothing would be
    // seen to wobble.
    float targetX = (baseSx != 0.0f ? baseSx : 1.0f) * (c + 1.0f);
    float targetY = (baseSy != 0.0f ? baseSy : 1.0f) * (e + 1.0f);
    if (smoothing != 0.0f) {
        // Goes only one part in smoothing of the way from the current scale: from 1.0 toward 1.2
        // with smoothing 4 gives 1.05.
        targetX = (targetX - numberOf(owner->sx)) / smoothing + numberOf(owner->sx);
        targetY = (targetY - numberOf(owner->sy)) / smoothing + numberOf(owner->sy);
    }
    owner->sx.setNumber(targetX);
    owner->sy.setNumber(targetY);
    owner->changed = true;
    if (damping != 0.0f) {
        factor *= damping;
        // Ends once the swing is under a hundredth. From factor 1 with damping 0.9 that takes 44
        // ticks; a damping of 1 never gets there.
        if (factor < 0.01f)
            done = true;
    }
}

// --- Rope ----------------------------------------------------------------------------------

HoEffectRope::HoEffectRope(ESceneElement* owner, float ropeLength, int points, bool withJoints)
    : HoEffect(owner, kRope), pointCount(std::clamp(points, 3, kMaxPoints)), length(ropeLength), joints(withJoints),
      curve(pointCount)
{
    duration = kEndless;
    drawsOwner = true;
    owner->currentEffect = this;
    const float rest = length / static_cast<float>(pointCount);
    masses.resize(static_cast<size_t>(pointCount));
    for (int i = 0; i < pointCount; ++i) {
        // The masses start in a row along x at exactly the springs' rest length, so no spring
        // pulls at first.
        masses[i].x = numberOf(owner->x) + static_cast<float>(i) * rest;
        masses[i].y = numberOf(owner->y);
    }
    springs.resize(static_cast<size_t>(pointCount - 1));
    for (int i = 0; i + 1 < pointCount; ++i) {
        springs[i].a = i;
        springs[i].b = i + 1;
        springs[i].restLength = rest;
    }
    // Number of curve samples, kept when the script gives no usable number.
    int k = 50;
    if (ENamedValue* pieces = owner->getNamedValue("pieces_count", false)) {
        // The script's number is bounded before it becomes a whole number.
        if (pieces->value.isNumber() && !std::isnan(pieces->value.number)) {
            const float count = pieces->value.number;
            k = count >= static_cast<float>(kMaxSamples) ? kMaxSamples
                : count <= 0.0f                         ? 0
                                                        : static_cast<int>(count);
        }
        if (k < pointCount)
            k = pointCount;
    }
    if (k > kMaxSamples)
        k = kMaxSamples;
    // Limits the total work of sampling, not just the sample count. The product is formed in long
    // long so it cannot overflow, and the division rounds down to stay within the limit.
    // samplesCut keeps the count that was wanted.
    const long long stepsPerSample = pointCount + kSampleSteps;
    if (static_cast<long long>(k) * stepsPerSample > kMaxCurveSteps) {
        samplesCut = k;
        k = static_cast<int>(kMaxCurveSteps / stepsPerSample);
    }
    // One growth for all samples (they start zeroed): adding them one by
    // one regrows the array thousands of times for a long rope.
    if (k > 0)
        samples.growTo(k - 1);
}

// Gathers all forces before moving any mass, so each spring sees positions from the same moment.
// Clearing first matters because the forces are only added to.
void HoEffectRope::simulate()
{
    for (Mass& m : masses)
        m.fx = m.fy = 0.0f;
    for (const Linker& s : springs) {
        Mass& p = masses[s.a];
        Mass& q = masses[s.b];
        const float dx = p.x - q.x, dy = p.y - q.y;
        const float len = std::sqrt(dx * dx + dy * dy);
        float fx = 0.0f, fy = 0.0f;
        // Two masses on the same spot give no direction to push in, and the division would be by
        // zero.
        if (len != 0.0f) {
            // Pulls when stretched and pushes when squeezed. With constant 3, rest 10 and p 12 to
            // the right of q, fx is -6, and q gets +6 below.
            fx = -s.constant * (len - s.restLength) * dx / len;
            fy = -s.constant * (len - s.restLength) * dy / len;
        }
        fx -= (p.vx - q.vx) * s.friction;
        fy -= (p.vy - q.vy) * s.friction;
        p.fx += fx, p.fy += fy;
        q.fx -= fx, q.fy -= fy;
    }
    for (Mass& m : masses) {
        m.fx += gravityX * m.mass - airFriction * m.vx;
        m.fy += gravityY * m.mass - airFriction * m.vy;
    }
    for (Mass& m : masses) {
        // A pinned mass ignores its forces but still acts on its neighbours through the springs.
        if (m.fixed) {
            m.vx = m.vy = 0.0f;
            continue;
        }
        // Velocity is updated before position, which keeps springs steadier than the other order.
        // The mass must not be 0.
        m.vx += m.fx / m.mass * kRopeStep;
        m.vy += m.fy / m.mass * kRopeStep;
        m.x += m.vx * kRopeStep;
        m.y += m.vy * kRopeStep;
    }
}

void HoEffectRope::tick()
{
    char controlName[] = "rope_control_00";
    // The name has room for two digits, so at most 99 points can be controlled. Names count from
    // 01 while masses count from 0.
    const int controls = pointCount < 99 ? pointCount : 99;
    for (int i = 1; i <= controls; ++i) {
        controlName[13] = static_cast<char>('0' + i / 10);
        controlName[14] = static_cast<char>('0' + i % 10);
        ENamedValue* control = owner->getNamedValue(controlName, false);
        ESceneElement* anchor = control != nullptr ? control->value.getElement() : nullptr;
        if (anchor == nullptr)
            continue;
        Mass& m = masses[i - 1];
        // Nothing here clears this again: if the control later goes missing, the mass stays where
        // it was last put.
        m.fixed = true;
        m.x = numberOf(anchor->transform.absX);
        m.y = numberOf(anchor->transform.absY);
    }
    for (Mass& m : masses) {
        const float speed = std::sqrt(m.vx * m.vx + m.vy * m.vy);
        if (speed > kMaxSpeed) {
            // Scales both parts alike, so the direction is kept while the speed is limited.
            const float scale = kMaxSpeed / (speed + 0.00000001f);
            m.vx *= scale;
            m.vy *= scale;
        }
    }
    // Lets the rope settle before its first drawing, after the controls are pinned so that it
    // hangs from the right places.
    if (tickCount == 0) {
        for (int i = 0; i < kSettleSteps; ++i)
            simulate();
    }
    baseTick();
    if (removed)
        return;
    for (int i = 0; i < 5; ++i)
        simulate();

    const int k = samples.count;
    if (k < 1)
        return;
    std::vector<EVector2>& points = scratchPoints();
    // Only ever grows, so entries past this rope's masses may be left from a longer one.
    if (points.size() < masses.size())
        points.resize(masses.size());
    for (size_t i = 0; i < masses.size(); ++i)
        points[i] = EVector2{masses[i].x, masses[i].y};
    curve.sample(points.data(), samples.items, k);
}

void HoEffectRope::render(float opacity)
{
    if (owner->renderable == nullptr || samples.count < 2)
        return;
    const bool clipped = beginClip(owner->cropElement);
    float frame[4];
    owner->renderable->getFrameRect(roundToInt(owner->currentTime), frame);
    // Keeps the source one unit inside the frame on each side.
    frame[0] += 1.0f, frame[1] += 1.0f, frame[2] -= 1.0f, frame[3] -= 1.0f;
    const float middle = (frame[0] + frame[2]) / 2.0f;
    const float leftHalf[4] = {frame[0], frame[1], middle, frame[3]};
    const float rightHalf[4] = {middle, frame[1], frame[2], frame[3]};
    const float half = numberOf(owner->transform.w) / 2.0f;
    const float alpha = numberOf(owner->alpha) * opacity;

    for (int j = 0; j + 1 < samples.count; ++j) {
        const EVector2 a = samples.items[j], b = samples.items[j + 1];
        // About a quarter turn from the segment's direction, so the quad gets its width across the
        // rope. Each segment shows the whole frame.
        const float phi = std::atan2(b.y - a.y, b.x - a.x) + 1.57f;
        const float ox = half * std::cos(phi), oy = half * std::sin(phi);
        const float quad[8] = {a.x + ox, a.y + oy, a.x - ox, a.y - oy, b.x - ox, b.y - oy, b.x + ox, b.y + oy};
        owner->drawImage(owner->renderable, alpha, quad, frame);
    }
    if (joints) {
        for (int j = 1; j + 1 < samples.count; ++j) {
            const EVector2 prev = samples.items[j - 1], p = samples.items[j], next = samples.items[j + 1];
            const float a1 = std::atan2(p.y - prev.y, p.x - prev.x);
            const float a2 = std::atan2(next.y - p.y, next.x - p.x);
            // Brought to 0 or above, so a value under half a turn means a bend one way and a
            // larger one the other way.
            float bend = a1 - a2;
            if (bend < 0.0f)
                bend += 6.2831855f;
            const bool plus = bend > 0.0f && bend < 3.1415927f;
            if (!plus && bend == 0.0f)
                continue;
            float outer = plus ? a1 + 1.57f : a1 - 1.57f;
            // Six wedges sweep from the edge of the incoming segment to that of the outgoing one.
            // With a1 = 0.6 and a2 = 0, outer goes from 2.17 to 1.57 in steps of -0.1.
            const float step = plus ? -bend / 6.0f : (6.283f - bend) / 6.0f;
            const float* source = plus ? leftHalf : rightHalf;
            for (int w = 0; w < 6; ++w) {
                const float next1 = outer + step;
                // First and last corner are both the joint itself, which folds the quad into a
                // triangle.
                const float quad[8] = {p.x, p.y, p.x + half * std::cos(outer), p.y + half * std::sin(outer),
                                       p.x + half * std::cos(next1), p.y + half * std::sin(next1), p.x, p.y};
                owner->drawImage(owner->renderable, alpha, quad, source);
                outer = next1;
            }
        }
    }
    // The batch must be drawn before endClip(), or the pieces would be drawn without the clip.
    HoTextureBatch::flush();
    if (clipped)
        endClip();
}
