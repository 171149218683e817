// HoTextureBatch: the engine's one drawing batch as textures and renderable
// images use it.
//
// The engine object makes the batch (KBatch, room for 1024 quads) and
// installs it here; every textured quad of the scenes goes through it, so that
// consecutive quads of one picture (an atlas page, most often) are drawn in
// one call. bind makes a texture's picture current with a blend mode and
// draws what was collected only when the picture or the mode changes; flush
// draws what was collected before any render state the batch does not carry
// changes (blend factors set directly, shaders, clipping, direct blits).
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
    // Draws what was collected and unbinds the picture.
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
