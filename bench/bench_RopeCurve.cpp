// The rope's curve against the 10 ms tick, and against de Casteljau's
// construction (what the rope used before, points x points steps a point).
//
// Each case is a rope at its curve budget (the most samples
// HoEffectRope::kMaxCurveSteps leaves it) over
// points hanging in a sagging wave; one run computes every sample once, as
// one tick does. Google Benchmark prints the time of each.
#include "SceneObjects/HoBezierCurve.h"
#include "SceneObjects/HoEffectWobble.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

std::vector<EVector2> hangingPoints(int count)
{
    std::vector<EVector2> points(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const float s = static_cast<float>(i) / static_cast<float>(count - 1);
        points[i] = EVector2{100.0f + 600.0f * s, 200.0f + 300.0f * s * (1.0f - s) + 20.0f * std::sin(s * 40.0f)};
    }
    return points;
}

int samplesFor(int points)
{
    return static_cast<int>(std::min<long long>(HoEffectRope::kMaxSamples,
                                                HoEffectRope::kMaxCurveSteps / (points + HoEffectRope::kSampleSteps)));
}

void ropeCurve(benchmark::State& state)
{
    const int points = static_cast<int>(state.range(0));
    const int samples = samplesFor(points);
    const std::vector<EVector2> controls = hangingPoints(points);
    std::vector<EVector2> out(static_cast<size_t>(samples));
    const HoBezierCurve curve(points);
    for (auto _ : state) {
        curve.sample(controls.data(), out.data(), samples);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["samples"] = samples;
}

// The same samples by de Casteljau (capped at 200 so a run stays short).
void deCasteljau(benchmark::State& state)
{
    const int points = static_cast<int>(state.range(0));
    const int samples = std::min(samplesFor(points), 200);
    const std::vector<EVector2> controls = hangingPoints(points);
    std::vector<EVector2> scratch(controls.size()), out(static_cast<size_t>(samples));
    for (auto _ : state) {
        for (int j = 0; j < samples; ++j) {
            const float t = static_cast<float>(j) / static_cast<float>(samples - 1);
            scratch = controls;
            for (size_t level = scratch.size() - 1; level > 0; --level)
                for (size_t i = 0; i < level; ++i) {
                    scratch[i].x += (scratch[i + 1].x - scratch[i].x) * t;
                    scratch[i].y += (scratch[i + 1].y - scratch[i].y) * t;
                }
            out[j] = scratch[0];
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["samples"] = samples;
}

}  // namespace

BENCHMARK(ropeCurve)->Arg(3)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(deCasteljau)->Arg(3)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
