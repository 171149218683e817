// Drawing one element: the camera exception, its current effect (which may
// hide it or draw it in its place), its shader, a canvas, the crop, exactly
// one of its draw callback, video, particles or picture (with the highlight
// redraw), its text field, its text and the item-target glow. The wave grid
// is in ESceneElementDrawWave.cpp.
//
// Every element frame ends the engine's batch after drawing, so quads are
// batched only within one element; nothing is allocated while drawing.
#include "SceneObjects/ESceneElement.h"

#include "Core/HoMath.h"
#include "Core/HoScreenMetrics.h"
#include "Core/HoTexture.h"
#include "Core/HoTextureBatch.h"
#include "Gameplay/HoContent.h"
#include "Gameplay/HoSceneUntangle.h"
#include "Kit/KBatch.h"
#include "Kit/KGraphic.h"
#include "Kit/KWindow.h"
#include "SceneObjects/HoEffect.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneCamera.h"
#include "SceneObjects/HoSceneDraw.h"
#include "SceneObjects/HoSceneHoRecords.h"
#include "SceneObjects/HoShader.h"
#include "SceneObjects/HoTextInput.h"

#include <algorithm>
#include <cmath>

namespace {

// Below this alpha an element's frame (or text) is not drawn at all.
constexpr float kMinimumFrameAlpha = 0.001f;
constexpr float kMinimumTextAlpha = 0.0001f;
constexpr float kGlowAlpha = 0.1f;

// The element whose last frame was the content's item target, and that
// frame's rectangle: drawn again with a glow after the element's text. Read
// only by the element's own drawing that recorded it (drawOwnParts starts
// it empty), so a freed element is never compared.
struct GlowRecord {
    ESceneElement* element = nullptr;
    float frame[4] = {};
};
GlowRecord g_glow;

bool isItemTarget(const ESceneElement* element, const HoContent* content)
{
    if (content == nullptr)
        return false;
    const HoPointerSlots& pointer = content->pointer();
    return element == pointer.useTargetPointed || element == pointer.useTargetClicked ||
           element == pointer.handTargetPointed;
}

// Interpolates the four corners of a quad between two edges: the point at
// fraction f from a to b, for each of the two coordinate pairs.
void along(const float* a, const float* b, float f, float* out)
{
    out[0] = a[0] + (b[0] - a[0]) * f;
    out[1] = a[1] + (b[1] - a[1]) * f;
}

// The element's x1/x2 (horizontal) and y1/y2 (vertical) crops of the
// source rectangle and the destination quad.
void applyCrops(const ESceneElement* element, float frame[4], float quad[8])
{
    if (element->cropX != nullptr && element->cropX[0].isNumber() && element->cropX[1].isNumber()) {
        const float a = element->cropX[0].number, b = element->cropX[1].number;
        const float left = frame[0], right = frame[2];
        frame[0] = left + (right - left) * a;
        frame[2] = left + (right - left) * b;
        float tl[2], tr[2], bl[2], br[2];
        along(&quad[0], &quad[2], a, tl);
        along(&quad[0], &quad[2], b, tr);
        along(&quad[6], &quad[4], a, bl);
        along(&quad[6], &quad[4], b, br);
        quad[0] = tl[0], quad[1] = tl[1], quad[2] = tr[0], quad[3] = tr[1];
        quad[4] = br[0], quad[5] = br[1], quad[6] = bl[0], quad[7] = bl[1];
    }
    if (element->cropY != nullptr && element->cropY[0].isNumber() && element->cropY[1].isNumber()) {
        const float a = element->cropY[0].number, b = element->cropY[1].number;
        const float top = frame[1], bottom = frame[3];
        frame[1] = top + (bottom - top) * a;
        frame[3] = top + (bottom - top) * b;
        float tl[2], tr[2], bl[2], br[2];
        along(&quad[0], &quad[6], a, tl);
        along(&quad[0], &quad[6], b, bl);
        along(&quad[2], &quad[4], a, tr);
        along(&quad[2], &quad[4], b, br);
        quad[0] = tl[0], quad[1] = tl[1], quad[2] = tr[0], quad[3] = tr[1];
        quad[4] = br[0], quad[5] = br[1], quad[6] = bl[0], quad[7] = bl[1];
    }
}

bool quadVisible(const ESceneElement* element, const float quad[8]) { return element->isQuadVisible(quad); }

void endBatchIfBound()
{
    KBatch* batch = HoTextureBatch::batch();
    if (batch != nullptr && batch->boundPicture() != nullptr)
        HoTextureBatch::flush();
}

} // namespace

bool ESceneElement::isQuadVisible(const float quad[8]) const
{
    if (ignoreCamera.numberOr(0.0f) != 0.0f)
        return true;
    const HoSceneCamera* camera = scene != nullptr ? scene->camera : nullptr;
    // Before its first update a camera has no view rectangle to cull with.
    if (camera == nullptr || camera->viewZoom == 0.0f)
        return true;
    if (!camera->usesElementLogic())
        return camera->isQuadVisible(quad);
    const float minX = std::min({quad[0], quad[2], quad[4], quad[6]});
    const float maxX = std::max({quad[0], quad[2], quad[4], quad[6]});
    const float minY = std::min({quad[1], quad[3], quad[5], quad[7]});
    const float maxY = std::max({quad[1], quad[3], quad[5], quad[7]});
    const HoScreenMetrics& screen = screenMetrics();
    const float z = camera->viewZoom;
    const float ox = camera->viewX, oy = camera->viewY;
    return minX < screen.width * z - ox / z && minY < screen.height * z - oy / z && maxX >= -ox / z &&
           maxY >= -oy / z;
}

int32_t ESceneElement::frameTime()
{
    if (animateFramesValue == nullptr) {
        // Looked up until it exists, then remembered.
        animateFramesValue = getNamedValue("animate_frames", false);
        animateFramesLooked = true;
    }
    const EValue* mode = animateFramesValue != nullptr ? &animateFramesValue->value : nullptr;
    if (mode != nullptr && mode->isNumber() && mode->number < 0.0f)
        return 0;
    if (mode != nullptr && mode->isNumber() && mode->number > 0.0f) {
        const HoContent* content = scene != nullptr ? scene->content : nullptr;
        return content != nullptr ? static_cast<int32_t>(content->tickCounter()) : 0;
    }
    return roundToInt(currentTime);
}

void ESceneElement::draw(float drawAlpha, bool loadIfNeeded, bool noOverlay)
{
    // Step 1: an element that ignores the camera under the element logic is
    // drawn in screen space.
    HoSceneCamera* camera = scene != nullptr ? scene->camera : nullptr;
    KWindow* window = sceneDrawWindow();
    bool viewChanged = false;
    float savedView[4] = {};
    if (camera != nullptr && camera->usesElementLogic() && ignoreCamera.isNumber() && ignoreCamera.number == 1.0f &&
        window != nullptr) {
        savedView[0] = window->worldX();
        savedView[1] = window->worldY();
        savedView[2] = window->worldRotation();
        savedView[3] = window->worldZoom();
        setSceneWorldView(0.0f, 0.0f, 0.0f, 1.0f);
        viewChanged = true;
    }

    drawUntangleStrings();
    drawOwnParts(drawAlpha, loadIfNeeded, noOverlay);

    if (viewChanged)
        setSceneWorldView(savedView[0], savedView[1], savedView[2], savedView[3]);
}

void ESceneElement::drawOwnParts(float drawAlpha, bool loadIfNeeded, bool noOverlay)
{
    // The current effect comes first, so an element hidden as its effect
    // starts (an explosion, sand) is still drawn by it. Nothing else of the
    // element shows around an effect's drawing: no field, text or glow.
    if (HoEffect* effect = currentEffect) {
        if (!effect->showOwner)
            return;
        if (effect->drawsOwner) {
            // The pieces keep to the element's own crop, not to the one the
            // element drawn before left in the stencil.
            applyMask();
            effect->render(drawAlpha);
            return;
        }
    }

    if (!visible) {
        if (loadIfNeeded && (renderable != nullptr || video != nullptr) && loadedByDrawing) {
            unloadResources();
            loadedByDrawing = false;
        }
        return;
    }
    if (loadIfNeeded && !loadedByDrawing) {
        loadResources();
        loadedByDrawing = true;
    }

    g_glow.element = nullptr;
    // Everything the element draws itself, a draw callback's drawing too,
    // goes through its shader.
    HoShader* ownShader = shader;
    if (ownShader != nullptr)
        ownShader->bind();
    auto endShader = [ownShader] {
        if (ownShader != nullptr) {
            HoTextureBatch::flush();
            ownShader->unbind();
        }
    };

    // The element's own crop, not the one the element drawn before left in
    // the stencil, also for a canvas.
    applyMask();

    // A canvas draws itself, centred and unturned, and is all the element
    // shows. Its shader still ends here, or it would colour what follows.
    if (renderable != nullptr && renderable->kind == HoRenderable::kDrawableImage) {
        renderable->draw(this, alpha.numberOr(0.0f) * drawAlpha, nullptr, nullptr);
        endShader();
        return;
    }

    if (drawCallback != nullptr) {
        drawCallback(this, scene);
    } else if (video != nullptr) {
        drawVideo(drawAlpha);
    } else if (hasParticles && (particles != nullptr || secondaryParticles != nullptr)) {
        drawParticles(drawAlpha);
    } else if (renderable != nullptr) {
        drawFrame(drawAlpha);
        const float level = highlight.isNumber() ? highlight.number : 0.0f;
        if (level != 0.0f) {
            // The same frame again, added for a brightening highlight and
            // darkening for a negative one.
            const int8_t ownMode = renderable->blendMode;
            renderable->blendMode = level > 0.0f ? 2 : 1;
            const bool glowRecorded = g_glow.element == this;
            float glowFrame[4];
            std::copy(g_glow.frame, g_glow.frame + 4, glowFrame);
            drawFrame(drawAlpha * std::fabs(level));
            renderable->blendMode = ownMode;
            if (HoTexture* texture = renderable->getTexture())
                texture->setBlendMode(ownMode);
            if (glowRecorded) {
                g_glow.element = this;
                std::copy(glowFrame, glowFrame + 4, g_glow.frame);
            }
        }
    } else if (spine != nullptr && spineLoaded) {
        drawSpine(drawAlpha);
    }
    if (textInputOn && textInput != nullptr)
        textInput->draw(drawAlpha);
    drawText(drawAlpha);
    endShader();
    if (!noOverlay && g_glow.element == this)
        drawItemTargetGlow();
}

void ESceneElement::applyMask()
{
    if (scene == nullptr || scene->currentCropElement == cropElement)
        return;
    if (cropElement != nullptr) {
        HoMaskRenderer::instance().stencilElement(cropElement);
        scene->stencilUsed = true;
    } else if (scene->stencilUsed) {
        HoMaskRenderer::endStencil();
        scene->stencilUsed = false;
    }
    scene->currentCropElement = cropElement;
}

void ESceneElement::drawFrame(float drawAlpha)
{
    const float e = alpha.numberOr(0.0f) * drawAlpha;
    if (!(e >= kMinimumFrameAlpha) || renderable == nullptr)
        return;
    const bool revealing = updateRevealCrop();

    float frame[4];
    renderable->getFrameRect(frameTime(), frame);
    float quad[8];
    transform.corners(quad);
    applyCrops(this, frame, quad);

    // A canvas reaches here from the bar, the silhouettes and the table
    // figures, which call this directly: it draws itself whole.
    if (renderable->kind == HoRenderable::kDrawableImage) {
        renderable->draw(this, e, nullptr, nullptr);
    } else if (quadVisible(this, quad)) {
        HoTexture* texture = renderable->getTexture();
        KGraphic* picture = renderable->getGraphic();
        if (HoMaskRenderer::masks(maskElement) && picture != nullptr) {
            HoMaskRenderer& masks = HoMaskRenderer::instance();
            masks.setMask(maskElement);
            float rect[4] = {frame[0], frame[1], frame[2], frame[3]};
            float mapped[8];
            std::copy(quad, quad + 8, mapped);
            if (texture == nullptr || texture->mapSourceRect(rect, mapped)) {
                HoTextureBatch::flush();
                if (texture != nullptr)
                    texture->setBlendMode(renderable->blendMode);
                else
                    picture->setBlendFactors(K_BLEND_SRC_ALPHA, K_BLEND_ONE_MINUS_SRC_ALPHA);
                picture->setBlitColor(r.numberOr(1.0f), g.numberOr(1.0f), b.numberOr(1.0f), e);
                masks.drawClipped(picture, rect, mapped);
                picture->setBlitColor(1.0f, 1.0f, 1.0f, 1.0f);
            }
            masks.setMask(nullptr);
        } else {
            drawImage(renderable, e, quad, frame);
        }
    }
    if (revealing) {
        HoTextureBatch::flush();
        if (KWindow* window = sceneDrawWindow())
            window->setClipRect(false, 0.0f, 0.0f, 0.0f, 0.0f);
    }
    endBatchIfBound();

    if (isItemTarget(this, scene != nullptr ? scene->content : nullptr)) {
        g_glow.element = this;
        std::copy(frame, frame + 4, g_glow.frame);
    } else {
        g_glow.element = nullptr;
    }
}

bool ESceneElement::updateRevealCrop()
{
    // A found object's list entry is uncovered from the left as its wipe
    // runs; before the wipe starts it shows whole.
    if (hoInfo == nullptr || !hoInfo->disappearing || hoInfo->disappearType != 1)
        return false;
    EValue* pair = cropPair(cropX);
    if (pair == nullptr)
        return true;
    float progress = 0.0f;
    const float span = hoInfo->disappearMaxX - hoInfo->disappearMinX;
    if (hoInfo->disappearTimer >= 0 && span > 0.0f)
        progress = hoInfo->disappearHeight / span;
    pair[0].setNumber(progress);
    pair[1].setNumber(1.0f);
    return true;
}

void ESceneElement::drawImage(HoRenderable* image, float drawAlpha, const float corners[8], const float frame[4])
{
    if (image == nullptr)
        return;
    if (waveColumns > 1 || waveRows > 1) {
        drawWaveGrid(corners, drawAlpha, frame);
    } else {
        const float source[8] = {frame[0], frame[1], frame[2], frame[1], frame[2], frame[3], frame[0], frame[3]};
        image->draw(this, drawAlpha, source, corners);
    }
    HoTextureBatch::setColor(1.0f, 1.0f, 1.0f, 1.0f);
}

void ESceneElement::drawItemTargetGlow()
{
    if (renderable == nullptr)
        return;
    HoTexture* texture = renderable->getTexture();
    KGraphic* picture = texture != nullptr ? texture->picture() : nullptr;
    if (picture == nullptr)
        return;
    HoTextureBatch::flush();
    // Bound additively: the batch restores the renderable's mode afterwards.
    const int8_t ownMode = renderable->blendMode;
    renderable->blendMode = 2;
    float quad[8];
    transform.corners(quad);
    float frame[4];
    std::copy(g_glow.frame, g_glow.frame + 4, frame);
    drawImage(renderable, kGlowAlpha, quad, frame);
    HoTextureBatch::flush();
    renderable->blendMode = ownMode;
    texture->setBlendMode(ownMode);
}

void ESceneElement::drawParticles(float drawAlpha)
{
    auto render = sceneDrawHooks().renderParticles;
    if (render == nullptr)
        return;
    const float e = drawAlpha * alpha.numberOr(0.0f);
    if (particles != nullptr)
        render(particles, e);
    if (secondaryParticles != nullptr)
        render(secondaryParticles, e);
}

void ESceneElement::drawText(float drawAlpha)
{
    // The text drawing itself belongs to the font code, which installs it.
    auto draw = sceneDrawHooks().drawText;
    if (draw == nullptr || (!text.isText() && !textKey.isText()))
        return;
    const float e = alpha.numberOr(0.0f) * drawAlpha;
    if (!(e >= kMinimumTextAlpha))
        return;
    float quad[8];
    transform.corners(quad);
    if (!quadVisible(this, quad))
        return;
    HoTextureBatch::flush();
    draw(this, e);
    HoTextureBatch::flush();
}

void ESceneElement::drawUntangleStrings()
{
    // The untangle scene marks its elements; the strings lie at the depth of
    // their template, between the elements in front of it and behind it.
    if (!untangle)
        return;
    auto* puzzle = dynamic_cast<HoSceneUntangle*>(scene);
    if (puzzle != nullptr && puzzle->strings.count > 0 && z.numberOr(0.0f) == puzzle->stringDepth)
        puzzle->renderStrings();
}
