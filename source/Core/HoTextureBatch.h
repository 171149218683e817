// HoTextureBatch: the engine's one drawing batch as textures and renderable
// images use it.
//
// The engine object makes the batch (KBatch, room for 1024 quads) and
// installs it here; every textured quad of the scenes goes through it, so that
// consecutive quads of one picture (an atlas page, most often) are drawn in
// one call. bind makes a texture's picture current with a blend mode and
// draws what was collected only when the picture or the mode changes; flush
// ends the batch before any render state the batch does not carry changes
// (blend factors set directly, shaders, clipping, direct blits). The kit
// draws an ended batch only once the next quad needs another picture or
// state, or anything else is drawn or changed, so consecutive elements over
// one picture still share a draw call (KBatch::endBatchDeferred).
//
// Whether a picture is already bound is asked of the batch itself, so code
// that binds a picture on the batch directly (text drawing) never leaves a
// stale binding here.
//
// Drawing thread only.
#pragma once

class HoTexture;
class KBatch;

class HoTextureBatch {
public:
    // The engine's batch (null: none; binding and blitting then do nothing).
    static void install(KBatch* batch);
    static KBatch* batch();

    // Nothing when the texture or its picture is missing, or when that picture
    // is bound with that mode already. Otherwise draws what was collected,
    // sets the blend mode on the texture (HoTexture::setBlendMode) and binds
    // its picture.
    static void bind(HoTexture* texture, int blendMode);
    // Ends the batch: unbinds the picture; the kit draws what was collected
    // before anything else is drawn or changes.
    static void flush();
    // The colour of the following quads (on the bound picture).
    static void setColor(float r, float g, float b, float a);
    // The blend mode of the last bind.
    static int boundBlendMode();
};

// Installs a batch for a scope (tests) and restores the one before.
class HoTextureBatchScope {
public:
    explicit HoTextureBatchScope(KBatch* batch);
    ~HoTextureBatchScope();
    HoTextureBatchScope(const HoTextureBatchScope&) = delete;
    HoTextureBatchScope& operator=(const HoTextureBatchScope&) = delete;

private:
    KBatch* previous_;
};
