/*
 * Turns frame lengths into whole ticks, keeping the remainder in lag_ for the next frame, and
 * measures those lengths on a monotonic clock unless a source is set.
 */
#include "Kit/Base/KFrameTiming.h"

int KFrameTiming::advance(double frameMs)
{
    lastFrameMs_ = frameMs;
    lag_ -= frameMs;
    if (lag_ < kLagFloorMs)
        lag_ = kLagFloorMs;
    if (lag_ < 0.0) {
        // The cast drops the fraction: from lag 0, a 25 ms frame grants 2 ticks and leaves -5.
        ticks_ = static_cast<int>(-lag_ * 0.1);
        lag_ += kTickMs * ticks_;
    } else {
        ticks_ = 0;
    }
    return ticks_;
}

double KFrameClock::nextFrameMs()
{
    if (source_)
        return source_();
    auto now = std::chrono::steady_clock::now();
    double elapsed = started_ ? std::chrono::duration<double, std::milli>(now - last_).count() : 0.0;
    last_ = now;
    started_ = true;
    return elapsed;
}

void KFrameClock::restart()
{
    last_ = std::chrono::steady_clock::now();
    started_ = true;
}
