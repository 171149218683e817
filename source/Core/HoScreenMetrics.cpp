/*
 * Holds one shared screen record and UI scale, created on first call.
 */
#include "Core/HoScreenMetrics.h"

HoScreenMetrics& screenMetrics()
{
    static HoScreenMetrics metrics;
    return metrics;
}

float& uiScale()
{
    static float scale = 1.0f;
    return scale;
}
