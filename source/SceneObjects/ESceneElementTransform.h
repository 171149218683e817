// ESceneElementTransform: an element's world placement, recomputed every
// tick from its local values and its parent's (ESceneElement::updateTransform).
// Picking, drawing, canvases and effects read it; scripts read it through
// the properties abs_x, abs_y, w, h and abs_angle.
#pragma once

#include "Script/EValue.h"

struct ESceneElementTransform {
    EValue absX;     // world position of the pivot
    EValue absY;
    EValue w;        // world size: width x world scale x
    EValue h;
    EValue scaleX;   // world scale after inheritance
    EValue scaleY;
    EValue pivotX;   // fractions of the size
    EValue pivotY;
    EValue absAngle; // degrees

    // The turned rectangle as four corners (x, y pairs): top-left,
    // top-right, bottom-right, bottom-left of the unturned frame. A positive
    // angle turns it counter-clockwise on the screen (table sine and cosine).
    void corners(float out[8]) const;

    // Every value the number 0, the pivots 0.5.
    void reset()
    {
        for (EValue* value : {&absX, &absY, &w, &h, &scaleX, &scaleY, &absAngle})
            value->setNumber(0.0f);
        pivotX.setNumber(0.5f);
        pivotY.setNumber(0.5f);
    }
};
