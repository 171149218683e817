// KFrameTiming: turns measured frame times into fixed 10 ms game ticks.
//
// A lag accumulator takes each frame's time away; it never drops below
// -200 ms, so one slow frame yields at most 20 ticks, and every whole 10 ms of
// negative lag becomes one tick. What is left below 10 ms carries over.
#pragma once

#include <chrono>
#include <functional>

class KFrameTiming {
public:
    static constexpr double kTickMs = 10.0;
    static constexpr double kLagFloorMs = -200.0;

    // Advances by a frame of the given length; returns the ticks it grants.
    int advance(double frameMs);

    void reset() { lag_ = 0.0; }
    double lag() const { return lag_; }
    double lastFrameMs() const { return lastFrameMs_; }
    int ticks() const { return ticks_; }

private:
    double lag_ = 0.0;
    double lastFrameMs_ = 0.0;
    int ticks_ = 0;
};

// Measures the time between calls; tests inject their own source of frame times.
class KFrameClock {
public:
    using Source = std::function<double()>;

    // Milliseconds since the previous call (0 at the first).
    double nextFrameMs();
    void restart();
    void setSource(Source source) { source_ = std::move(source); }

private:
    Source source_;
    std::chrono::steady_clock::time_point last_ {};
    bool started_ = false;
};
