// Bezier points by Bernstein weights; see the header.
#include "SceneObjects/HoBezierCurve.h"

#include <algorithm>

namespace {

// A weight this far below the largest moves no float point of the curve.
constexpr double kNegligible = 1e-17;

double power(double base, int exponent)
{
    double result = 1.0;
    for (; exponent > 0; exponent >>= 1, base *= base)
        if (exponent & 1)
            result *= base;
    return result;
}

}  // namespace

HoBezierCurve::HoBezierCurve(int controlCount) : degree_(std::max(controlCount, 1) - 1)
{
    binomialSteps_.resize(static_cast<size_t>(degree_));
    for (int i = 0; i < degree_; ++i)
        binomialSteps_[i] = static_cast<double>(degree_ - i) / static_cast<double>(i + 1);
}

EVector2 HoBezierCurve::pointAt(const EVector2* controls, float t) const
{
    const int n = degree_;
    // Walk from the nearer end: its weight is near^n with near >= 1/2.
    const bool fromLast = t > 0.5f;
    const double near = fromLast ? static_cast<double>(t) : 1.0 - static_cast<double>(t);
    const double far = 1.0 - near;
    const double ratio = far / near;
    double weight = power(near, n);
    double peak = weight;
    double sumX = 0.0, sumY = 0.0, sumWeights = 0.0;
    for (int j = 0; j <= n; ++j) {
        const EVector2& p = controls[fromLast ? n - j : j];
        sumX += weight * p.x;
        sumY += weight * p.y;
        sumWeights += weight;
        if (j == n)
            break;
        weight *= binomialSteps_[j] * ratio;
        if (weight > peak)
            peak = weight;
        else if (weight < peak * kNegligible)
            break;  // the weights only fall from here on
    }
    // The weights add up to 1 but for rounding: dividing keeps a straight
    // rope on its line.
    return EVector2{static_cast<float>(sumX / sumWeights), static_cast<float>(sumY / sumWeights)};
}

void HoBezierCurve::sample(const EVector2* controls, EVector2* out, int count) const
{
    for (int j = 0; j < count; ++j) {
        const float t = count > 1 ? static_cast<float>(j) / static_cast<float>(count - 1) : 0.0f;
        out[j] = pointAt(controls, t);
    }
}
