// The logical screen every placement reads: its size (2048 by 1536, 2560 by
// 1536 when wide, swapped in portrait), the half sizes, the wide-screen width
// and the offsets where the visible 4:3 part starts inside wide artwork when
// the window gave the wide screen up. Also the UI scale text and the HUD
// divide by. Set on the main thread at start-up; read everywhere.
#pragma once

struct HoScreenMetrics {
    float width = 2048;
    float height = 1536;
    float halfWidth = 1024;
    float halfHeight = 768;
    float wideScreenWidth = 2560;
    float offsetX = 0;
    float offsetY = 0;
};

HoScreenMetrics& screenMetrics();

// 1 in HD mode, 0.5 in SD mode, or the description's font scale when set.
float& uiScale();
