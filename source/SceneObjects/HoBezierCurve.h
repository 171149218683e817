// HoBezierCurve: points of the Bezier curve whose control points are a
// rope's point masses, in time linear in the points.
//
// A point is the sum of the control points weighted by the Bernstein
// polynomials of the curve's degree n. The weights are walked from the end
// nearer t, whose weight (1-t)^n or t^n is at least 2^-n and so within a
// double's range for every rope, each from the one before by the ratio of
// neighbouring binomials; past the largest weight the walk stops once they
// can no longer move a float. The same curve de Casteljau's construction
// gives, without its points x points steps.
#pragma once

#include "SceneObjects/EVector2.h"

#include <vector>

class HoBezierCurve {
public:
    // A curve of controlCount control points (at least 1).
    explicit HoBezierCurve(int controlCount);

    // The point at t (0 the first control point, 1 the last).
    EVector2 pointAt(const EVector2* controls, float t) const;

    // count points at t = j / (count - 1) (t = 0 when count is 1) into out.
    void sample(const EVector2* controls, EVector2* out, int count) const;

    int controlCount() const { return degree_ + 1; }

private:
    int degree_;
    std::vector<double> binomialSteps_;  // C(n, i + 1) / C(n, i) = (n - i) / (i + 1)
};
