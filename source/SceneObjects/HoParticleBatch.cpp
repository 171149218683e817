#include "SceneObjects/HoParticleBatch.h"

#include "Kit/KBatch.h"
#include "Kit/KGraphic.h"

namespace {

KBatch& batch()
{
    static KBatch shared;
    return shared;
}

void applyBlendMode(KGraphic* picture, int mode)
{
    switch (mode) {
    case 1: picture->setBlendFactors(K_BLEND_ZERO, K_BLEND_ONE_MINUS_SRC_ALPHA); break;
    case 2: picture->setBlendFactors(K_BLEND_SRC_ALPHA, K_BLEND_ONE); break;
    case 3: picture->setBlendFactors(K_BLEND_DST_COLOR, K_BLEND_ONE_MINUS_DST_COLOR); break;
    default: picture->setBlendFactors(K_BLEND_SRC_ALPHA, K_BLEND_ONE_MINUS_SRC_ALPHA); break;
    }
}

}  // namespace

namespace HoParticleBatch {

void bind(KGraphic* picture, int blendMode)
{
    if (picture == nullptr)
        return;
    // The kit draws quads gathered under the old blend factors before they
    // change, so a mode switch on the same picture keeps the order.
    batch().beginBatch(picture);
    applyBlendMode(picture, blendMode);
}

void setColour(float r, float g, float b, float a)
{
    if (batch().boundPicture() != nullptr)
        batch().setColor(r, g, b, a);
}

void addQuad(const float source[8], const float destination[8])
{
    if (batch().boundPicture() != nullptr)
        batch().blitArbitraryQuad(source, destination);
}

void flush() { batch().flush(); }

void forget(KGraphic* picture)
{
    if (batch().boundPicture() == picture)
        batch().endBatch();
}

}  // namespace HoParticleBatch
