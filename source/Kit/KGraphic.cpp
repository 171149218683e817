// KGraphic: making pictures, their textures and render targets. Drawing is
// in KGraphicDraw.cpp.
#include "Kit/KGraphic.h"

#include "Kit/Base/KResource.h"
#include "Kit/Base/KSystem.h"
#include "Kit/KBatch.h"
#include "Kit/KGLRenderer.h"

#include <epoxy/gl.h>

#include <algorithm>

KGraphic::KGraphic() = default;

KGraphic::~KGraphic()
{
    // The batch is told on the drawing thread only, and before release() gives up the names it may
    // still refer to.
    if (KGL::onContextThread())
        KBatch::forgetPicture(this);
    release();
}

// Hands the GL names to the renderer with their generation, which decides whether they are deleted
// now, queued or forgotten. Size, flags and waiting pixels stay, so upload() can call this just
// before it makes a new texture.
void KGraphic::release()
{
    KGL::releaseFramebuffer(framebuffer_, stencilBuffer_, generation_);
    KGL::releaseTexture(texture_, generation_);
    texture_ = framebuffer_ = stencilBuffer_ = 0;
}

// Returns the picture to the unloaded state. Filter, wrap, blit colour and blend factors survive,
// so a picture loaded again draws with the same settings.
void KGraphic::freePicture()
{
    release();
    width_ = height_ = 0;
    hasAlpha_ = true;
    renderTarget_ = targetPending_ = false;
    pending_.reset();
    image_.reset();
}

bool KGraphic::loadPicture(const std::string& path, int flags)
{
    std::vector<uint8_t> bytes;
    if (!KResource::loadWholeFile(path, bytes)) {
        freePicture();
        KSystem::log("Picture: cannot read %s", path.c_str());
        return false;
    }
    return loadPictureFromMemory(path, bytes.data(), bytes.size(), flags);
}

bool KGraphic::loadPictureFromMemory(std::string_view name, const uint8_t* data, size_t size, int flags)
{
    // The old picture goes first, so a failed decode leaves this one empty rather than showing the
    // previous content.
    freePicture();
    KImageRecord record;
    std::string error;
    KImageDecodeOptions options;
    // Where the driver can sample DXT blocks, the decoder is asked to leave them packed, and
    // upload() passes them on unchanged.
    options.keepCompressed = KGL::supportsS3tc();
    if (!KImageHandler::decodeFile(name, data, size, record, error, options)) {
        KSystem::log("Picture: cannot load %.*s: %s", int(name.size()), name.data(), error.c_str());
        return false;
    }
    return takeDecoded(name, std::move(record), flags);
}

// The common end of loading from a file, from memory and from pixels. On the drawing thread the
// texture is made at once. Elsewhere true only means that the image is decoded and waiting:
// texture() uploads it later, and frees the picture if that fails.
bool KGraphic::takeDecoded(std::string_view name, KImageRecord&& record, int flags)
{
    if (record.width < 1 || record.height < 1) {
        KSystem::log("Picture: %.*s is empty (%d x %d)", int(name.size()), name.data(), record.width, record.height);
        return false;
    }
    width_ = record.width;
    height_ = record.height;
    hasAlpha_ = record.hasAlpha;
    parametersDirty_ = true;
    // Copied before the record is moved into pending_ or decompressed by upload(), so getImage()
    // returns it as the decoder left it.
    if (flags & K_PICTURE_KEEP_IMAGE)
        image_ = std::make_unique<KImageRecord>(record);
    if (!KGL::onContextThread()) {
        pending_ = std::make_unique<KImageRecord>(std::move(record));
        return true;
    }
    if (!upload(record)) {
        KSystem::log("Picture: cannot make a texture of %.*s (%d x %d)", int(name.size()), name.data(), width_, height_);
        freePicture();
        return false;
    }
    return true;
}

// Takes one of three ways: overwrite the live texture, overwrite pixels still waiting for upload,
// or start afresh through takeDecoded(). The first two need an unchanged size and the right
// thread.
bool KGraphic::makePictureFromPixels(const uint8_t* rgba, int width, int height, bool linearFiltering, bool hasAlpha)
{
    if (!rgba || width < 1 || height < 1 || width > KImageHandler::kMaxSide || height > KImageHandler::kMaxSide) {
        KSystem::log("Picture: no pixels to make a %d x %d picture from", width, height);
        freePicture();
        return false;
    }
    // Compared before the members are overwritten. The flag makes the next texture() call set the
    // filter and the alpha swizzle again.
    if (linear_ != linearFiltering || hasAlpha_ != hasAlpha)
        parametersDirty_ = true;
    linear_ = linearFiltering;
    // Same size on the drawing thread: new pixels into the same texture.
    if (texture_ && !renderTarget_ && width == width_ && height == height_ && generation_ == KGL::generation()
        && KGL::onContextThread()) {
        hasAlpha_ = hasAlpha;
        // Binding flushes the pending batch, so quads already collected are drawn with the old
        // pixels before these replace them.
        KGL::bindTextureForUpdate(texture_);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        // A kept image would no longer match the texture.
        image_.reset();
        return true;
    }
    // Widening the first factor makes the whole product size_t arithmetic. A 256 x 128 picture
    // needs 131072 bytes.
    const size_t bytes = size_t(width) * height * 4;
    // Same size away from the drawing thread, where the last pixels still
    // wait for their texture: the new ones replace them in the same buffer
    // (a video's frames, one after the other, allocate nothing).
    if (pending_ && !renderTarget_ && width == width_ && height == height_ && !pending_->isCompressed()
        && pending_->plainPixels && pending_->pixels.size() == bytes && !KGL::onContextThread()) {
        std::copy(rgba, rgba + bytes, pending_->pixels.begin());
        pending_->hasAlpha = hasAlpha_ = hasAlpha;
        parametersDirty_ = true;
        image_.reset();
        return true;
    }
    KImageRecord record;
    record.width = width;
    record.height = height;
    record.hasAlpha = hasAlpha;
    // The pixels are copied before freePicture() runs, so rgba may point into this picture's own
    // kept image.
    record.pixels.assign(rgba, rgba + bytes);
    freePicture();
    return takeDecoded("pixels", std::move(record), 0);
}

// Only records the size and marks the target as pending; texture() creates the GL objects, at once
// on the drawing thread or at the first use there. A bad size leaves the picture empty, because
// the old content is already freed.
bool KGraphic::makeRenderTarget(int width, int height)
{
    freePicture();
    if (width < 1 || height < 1 || width > KImageHandler::kMaxSide || height > KImageHandler::kMaxSide) {
        KSystem::log("Picture: cannot make a %d x %d render target", width, height);
        return false;
    }
    width_ = width;
    height_ = height;
    hasAlpha_ = true;
    renderTarget_ = true;
    targetPending_ = true;
    parametersDirty_ = true;
    if (KGL::onContextThread() && !texture()) {
        freePicture();
        return false;
    }
    return true;
}

// Turns waiting content into GL objects on first use, then brings the sampling parameters up to
// date. The draw methods that sample a picture start here and give up on 0, which is what another
// thread, an empty picture or a failed upload gets.
unsigned KGraphic::texture()
{
    if (!KGL::onContextThread())
        return 0;
    // These names are dropped, not deleted: the new context may have given the same numbers to
    // other objects.
    if (texture_ && generation_ != KGL::generation())
        texture_ = framebuffer_ = stencilBuffer_ = 0; // died with its context
    if (!texture_) {
        if (pending_) {
            // Moved out first, so a failed upload is not tried again at the next draw and the
            // decoded pixels are freed when this block ends.
            std::unique_ptr<KImageRecord> record = std::move(pending_);
            if (!upload(*record)) {
                KSystem::log("Picture: cannot make a %d x %d texture", width_, height_);
                freePicture();
                return 0;
            }
        } else if (targetPending_) {
            int maximum = KGL::maxTextureSize();
            if (width_ > maximum || height_ > maximum) {
                KSystem::log("Picture: a %d x %d render target exceeds the largest texture (%d)", width_, height_, maximum);
                freePicture();
                return 0;
            }
            // Set before the names are made, so that freePicture() on the failure path releases
            // them under the right generation.
            generation_ = KGL::generation();
            glGenTextures(1, &texture_);
            KGL::bindTextureForUpdate(texture_);
            // Reserves storage with undefined content; clearRenderTarget() below gives it its
            // first pixels.
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            glGenRenderbuffers(1, &stencilBuffer_);
            glBindRenderbuffer(GL_RENDERBUFFER, stencilBuffer_);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width_, height_);
            glGenFramebuffers(1, &framebuffer_);
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencilBuffer_);
            GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
            // The surface in use is bound again before the status is examined, so success and
            // failure both leave drawing where it was.
            glBindFramebuffer(GL_FRAMEBUFFER, KGL::currentSurface().framebuffer);
            if (status != GL_FRAMEBUFFER_COMPLETE) {
                KSystem::log("Picture: render target %d x %d is not usable (0x%x)", width_, height_, status);
                freePicture();
                return 0;
            }
            targetPending_ = false;
            applyParameters();
            // This comes back into texture() through beginRenderToTarget(). The nested call finds
            // texture_ set and the parameters applied, so it returns the name without creating
            // anything again.
            clearRenderTarget(0, 0, 0, 0);
        } else {
            return 0;
        }
    }
    // Picks up filter, wrap and alpha changes made on another thread or before the texture
    // existed.
    if (parametersDirty_)
        applyParameters();
    return texture_;
}

// Makes the texture from a decoded record, and may decompress that record in place. The size and
// data checks come before release(), so a record refused there leaves the present texture alone; a
// later failure leaves none.
bool KGraphic::upload(KImageRecord& record)
{
    int maximum = KGL::maxTextureSize();
    if (record.width > maximum || record.height > maximum) {
        KSystem::log("Picture: %d x %d exceeds the largest texture (%d)", record.width, record.height, maximum);
        return false;
    }
    if (record.isCompressed() && !KGL::supportsS3tc() && !KImageHandler::decompress(record))
        return false;
    // GL reads width x height x 4 bytes from the pointer without knowing the buffer's length, so a
    // short buffer must be refused here.
    if (!record.isCompressed() && record.pixels.size() < size_t(record.width) * record.height * 4)
        return false;

    release();
    // Empties GL's error queue, so the check after the upload reports only errors raised from here
    // on.
    while (glGetError() != GL_NO_ERROR) {
    }
    generation_ = KGL::generation();
    glGenTextures(1, &texture_);
    KGL::bindTextureForUpdate(texture_);
    if (record.isCompressed()) {
        GLenum format = record.format == KImageFormat::DXT1   ? GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
                        : record.format == KImageFormat::DXT3 ? GL_COMPRESSED_RGBA_S3TC_DXT3_EXT
                                                              : GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
        size_t blockBytes = record.format == KImageFormat::DXT1 ? 8 : 16;
        // DXT data comes in 4 x 4 blocks, and partly covered blocks count in full. A 10 x 6
        // picture has 3 x 2 = 6 blocks: 48 bytes as DXT1, 96 as DXT3 or DXT5. Bytes beyond this
        // first level are not uploaded.
        size_t bytes = size_t((record.width + 3) / 4) * size_t((record.height + 3) / 4) * blockBytes;
        if (record.pixels.size() < bytes) {
            release();
            return false;
        }
        glCompressedTexImage2D(GL_TEXTURE_2D, 0, format, record.width, record.height, 0, GLsizei(bytes),
                               record.pixels.data());
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, record.width, record.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     record.pixels.data());
    }
    if (glGetError() != GL_NO_ERROR) {
        release();
        return false;
    }
    parametersDirty_ = true;
    // A new texture starts with GL's defaults, whose minifying filter expects mipmaps that are
    // never supplied.
    applyParameters();
    return true;
}

// Writes the filter, wrap, level range and alpha swizzle to the texture. Callers must be on the
// drawing thread. Binding flushes the pending batch, so collected quads keep the old parameters.
void KGraphic::applyParameters()
{
    if (!texture_)
        return;
    KGL::bindTextureForUpdate(texture_);
    GLint filter = linear_ ? GL_LINEAR : GL_NEAREST;
    // A value other than repeat or mirror clamps to the edge.
    GLint wrap = wrap_ == K_WRAP_REPEAT ? GL_REPEAT : wrap_ == K_WRAP_MIRROR ? GL_MIRRORED_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // A picture without alpha draws opaque whatever its fourth byte holds.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, hasAlpha_ ? GL_ALPHA : GL_ONE);
    parametersDirty_ = false;
}

void KGraphic::setTextureQuality(bool linearFiltering)
{
    // An unchanged setting returns early, since applying it would flush the batch for nothing.
    if (linear_ == linearFiltering)
        return;
    linear_ = linearFiltering;
    parametersDirty_ = true;
    if (texture_ && KGL::onContextThread())
        applyParameters();
}

void KGraphic::setTextureWrap(int wrap)
{
    if (wrap_ == wrap)
        return;
    wrap_ = wrap;
    // Off the drawing thread, or without a texture, only this flag is left behind and texture()
    // applies the change later.
    parametersDirty_ = true;
    if (texture_ && KGL::onContextThread())
        applyParameters();
}

// Needs no flush: the blit and triangle methods copy this colour into their vertices, so a change
// affects only later draws.
void KGraphic::setBlitColor(float r, float g, float b, float a)
{
    blitColor_[0] = r, blitColor_[1] = g, blitColor_[2] = b, blitColor_[3] = a;
}

void KGraphic::setBlendFactors(int source, int destination)
{
    if (source == sourceBlend_ && destination == destinationBlend_)
        return;
    // Quads already collected for this picture keep the factors they were made with.
    if (KGL::onContextThread())
        KGL::flushPendingBatch();
    sourceBlend_ = source;
    destinationBlend_ = destination;
}

bool KGraphic::readPixels(std::vector<uint8_t>& rgba)
{
    // Uploads waiting content first, so pixels can be read back straight after loading.
    unsigned name = texture();
    if (!name)
        return false;
    // The flush that comes with binding also lets quads still collected for a render target land
    // in it before it is read.
    KGL::bindTextureForUpdate(name);
    rgba.resize(size_t(width_) * height_ * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return true;
}

bool KGraphic::grabBackBuffer(int x, int y, int width, int height, std::vector<uint8_t>& rgba)
{
    rgba = KGL::readWindowPixels(x, y, width, height);
    return !rgba.empty();
}

bool KGraphic::beginRenderToTarget()
{
    // texture() must run before framebuffer_ is read below, because it may be the call that
    // creates it.
    if (!renderTarget_ || !texture())
        return false;
    KGL::Surface surface;
    surface.framebuffer = framebuffer_;
    surface.framebufferWidth = surface.viewportWidth = width_;
    surface.framebufferHeight = surface.viewportHeight = height_;
    surface.logicalWidth = float(width_);
    surface.logicalHeight = float(height_);
    surface.topRowFirst = true;
    KGL::pushSurface(surface);
    return true;
}

// Pops only while this target is the current surface, so a stray call leaves another surface in
// place. Nested targets must therefore end in the reverse of the order they began.
void KGraphic::endRenderToTarget()
{
    if (renderTarget_ && KGL::onContextThread() && KGL::currentSurface().framebuffer == framebuffer_)
        KGL::popSurface();
}

// Pushes the target just for the clear, so it can be called while another surface is being drawn
// on, which is current again afterwards.
void KGraphic::clearRenderTarget(float r, float g, float b, float a)
{
    if (!beginRenderToTarget())
        return;
    KGL::clear(r, g, b, a, false);
    KGL::clearStencil();
    endRenderToTarget();
}

int KGraphic::drawCallCount() { return KGL::drawCallCount(); }
void KGraphic::resetDrawCallCount() { KGL::resetDrawCallCount(); }
