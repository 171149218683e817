// The engine's blend modes, by number, as blend factors of a kit picture:
//   1 darkens      (zero, one minus source alpha),
//   2 adds         (source alpha, one),
//   3 multiplies   (destination colour, one minus destination colour),
//   any other      blends by alpha (source alpha, one minus source alpha).
#pragma once

#include "Kit/KGraphic.h"

inline void applyBlendMode(KGraphic& picture, int mode)
{
    switch (mode) {
    case 1:
        picture.setBlendFactors(K_BLEND_ZERO, K_BLEND_ONE_MINUS_SRC_ALPHA);
        break;
    case 2:
        picture.setBlendFactors(K_BLEND_SRC_ALPHA, K_BLEND_ONE);
        break;
    case 3:
        picture.setBlendFactors(K_BLEND_DST_COLOR, K_BLEND_ONE_MINUS_DST_COLOR);
        break;
    default:
        picture.setBlendFactors(K_BLEND_SRC_ALPHA, K_BLEND_ONE_MINUS_SRC_ALPHA);
        break;
    }
}
