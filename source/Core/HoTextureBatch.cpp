/*
 * Keeps the current batch and the blend mode of its last bind, and ends the batch when a quad
 * needs another picture or mode.
 */
#include "Core/HoTextureBatch.h"

#include "Core/HoTexture.h"
#include "Kit/KBatch.h"

namespace {
KBatch* g_batch = nullptr;
int g_boundBlendMode = 0;
} // namespace

void HoTextureBatch::install(KBatch* batch)
{
    g_batch = batch;
    g_boundBlendMode = 0;
}

KBatch* HoTextureBatch::batch() { return g_batch; }

void HoTextureBatch::bind(HoTexture* texture, int blendMode)
{
    KGraphic* picture = texture != nullptr ? texture->picture() : nullptr;
    if (g_batch == nullptr || picture == nullptr)
        return;
    if (g_batch->boundPicture() == picture && g_boundBlendMode == blendMode)
        return;
    // The order matters when only the mode changes: quads collected under the old mode are ended
    // before setBlendMode alters the factors of the very same picture.
    if (g_batch->boundPicture() != nullptr)
        g_batch->endBatchDeferred();
    g_boundBlendMode = blendMode;
    texture->setBlendMode(blendMode);
    g_batch->beginBatch(picture);
}

void HoTextureBatch::flush()
{
    if (g_batch != nullptr && g_batch->boundPicture() != nullptr)
        g_batch->endBatchDeferred();
}

void HoTextureBatch::setColor(float r, float g, float b, float a)
{
    if (g_batch != nullptr)
        g_batch->setColor(r, g, b, a);
}

int HoTextureBatch::boundBlendMode() { return g_boundBlendMode; }

HoTextureBatchScope::HoTextureBatchScope(KBatch* batch) : previous_(HoTextureBatch::batch())
{
    HoTextureBatch::install(batch);
}

HoTextureBatchScope::~HoTextureBatchScope()
{
    // Flushed while the scope's batch is still installed; after the install below, flush would end
    // the previous batch instead.
    HoTextureBatch::flush();
    HoTextureBatch::install(previous_);
}
