// Tests of the rope's Bezier curve: the same points as de Casteljau's
// construction, which the rope computed before, on ropes of a few shapes
// and sizes up to the most points a rope has.
#include "SceneObjects/HoBezierCurve.h"
#include "SceneObjects/HoEffectWobble.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// de Casteljau's construction, as the rope computed it (in double here, so
// the reference's own rounding over a thousand levels stays out).
EVector2 deCasteljau(const std::vector<EVector2>& controls, float t)
{
    std::vector<double> x, y;
    for (const EVector2& p : controls)
        x.push_back(p.x), y.push_back(p.y);
    for (size_t level = controls.size() - 1; level > 0; --level)
        for (size_t i = 0; i < level; ++i) {
            x[i] += (x[i + 1] - x[i]) * t;
            y[i] += (y[i + 1] - y[i]) * t;
        }
    return EVector2{static_cast<float>(x[0]), static_cast<float>(y[0])};
}

}  // namespace

TEST(HoBezierCurve, SameCurveAsDeCasteljau)
{
    struct Rope {
        const char* shape;
        int points;
    };
    for (const Rope& rope : {Rope{"sag", 3}, Rope{"wave", 7}, Rope{"wave", 50}, Rope{"sag", 300},
                             Rope{"wave", HoEffectRope::kMaxPoints}, Rope{"zigzag", HoEffectRope::kMaxPoints}}) {
        SCOPED_TRACE(std::string(rope.shape) + " of " + std::to_string(rope.points));
        std::vector<EVector2> controls(static_cast<size_t>(rope.points));
        for (int i = 0; i < rope.points; ++i) {
            const float s = static_cast<float>(i) / static_cast<float>(rope.points - 1);
            const float sag = 400.0f * s * (1.0f - s);
            const float y = rope.shape[0] == 's' ? sag
                            : rope.shape[0] == 'w' ? sag + 80.0f * std::sin(s * 31.0f)
                                                   : (i % 2 == 0 ? -300.0f : 300.0f);
            controls[i] = EVector2{-250.0f + 900.0f * s, 120.0f + y};
        }
        const HoBezierCurve curve(rope.points);
        std::vector<EVector2> samples(33);
        curve.sample(controls.data(), samples.data(), 33);
        for (int j = 0; j <= 32; ++j) {
            const float t = static_cast<float>(j) / 32.0f;
            const EVector2 expected = deCasteljau(controls, t);
            EXPECT_NEAR(samples[j].x, expected.x, 0.01f) << "t " << t;
            EXPECT_NEAR(samples[j].y, expected.y, 0.01f) << "t " << t;
        }
        EXPECT_EQ(samples[0].x, controls.front().x) << "the curve starts at the first point";
        EXPECT_EQ(samples[32].y, controls.back().y) << "and ends at the last";
    }
}

TEST(HoBezierCurve, StraightRopeStaysOnItsLine)
{
    std::vector<EVector2> controls(HoEffectRope::kMaxPoints, EVector2{0.0f, 250.0f});
    for (size_t i = 0; i < controls.size(); ++i)
        controls[i].x = static_cast<float>(i);
    const HoBezierCurve curve(static_cast<int>(controls.size()));
    for (float t : {0.001f, 0.25f, 0.5f, 0.9999f})
        EXPECT_EQ(curve.pointAt(controls.data(), t).y, 250.0f) << t;
}
