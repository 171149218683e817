// The match-3 figures on screen: their three layers (main image, foreground,
// overlay), sprite-sheet frames and lifetimes, the mapping of board
// positions through the board element and the camera, and the four draw
// passes. Board effects advance here, once per drawn frame.
#include "MiniGames/HoScenesMatch3.h"

#include "Core/HoAngleTables.h"
#include "Core/HoAtlas.h"
#include "Core/HoAtlasTexture.h"
#include "Core/HoScreenMetrics.h"
#include "Core/HoTexture.h"
#include "Core/HoTextureBatch.h"
#include "Kit/KGraphic.h"
#include "MiniGames/HoScenesMatch3Effects.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoParticle.h"
#include "SceneObjects/HoParticleSystemInstance.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoSceneCamera.h"

#include <cmath>

// Mode 2 takes the kind's foreground, or its background when it has none, and lets the sheet
// frames run; another mode takes the background and stays on frame 0. The lifetime is put back to
// 0 here, so a caller that wants a limited one has to set it after this call.
void HoScenesMatch3::setLayer(Figure* figure, FigureLayer& layer, const FigureKind& kind, int mode)
{
    layer.deleteParticles();
    ESceneElement* element = mode == 2 && kind.foreground != nullptr ? kind.foreground : kind.background;
    if (element == nullptr || element->renderable == nullptr)
        return;
    layer.element = element;
    layer.renderable = element->renderable;
    // The element's size relative to the figure's, which drawLayer uses to widen the figure's
    // rectangle: an element 120 wide on a figure 80 wide gives 1.5. A figure without width gives 1
    // instead of a division by zero.
    layer.scaleX = figure->width != 0 ? element->width * element->sx.numberOr(1.0f) / figure->width : 1.0f;
    layer.scaleY = figure->height != 0 ? element->height * element->sy.numberOr(1.0f) / figure->height : 1.0f;
    HoTexture* texture = element->renderable->getTexture();
    if (texture == nullptr)
        return;
    const HoAtlasTextureInfo* region = nullptr;
    // An atlas picture is a region of a larger texture, so its frames are counted from the
    // region's corner; another texture is used whole, from (0, 0).
    if (texture->kind() == HoAtlasTexture::kKind)
        region = static_cast<HoAtlasTexture*>(texture)->region();
    if (region != nullptr) {
        layer.recordX = static_cast<float>(region->x);
        layer.recordY = static_cast<float>(region->y);
        layer.recordW = static_cast<float>(region->w);
        layer.recordH = static_cast<float>(region->h);
    } else {
        layer.recordX = layer.recordY = 0;
        layer.recordW = texture->width();
        layer.recordH = texture->height();
    }
    layer.hasFrame = true;
    // Zero marks an animation that has not begun: updateFrame then takes the current time as its
    // start.
    layer.lastFrameTime = 0;
    layer.animated = mode == 2;
    layer.visible = true;
    layer.frameIndex = 0;
    layer.updateCounter = 0;
    layer.emitting = true;
    layer.lifetime = 0;
    if (element->particleSystem != nullptr) {
        layer.particlePools = &element->particlePools();
        layer.particles = layer.particlePools->obtainInstance(nullptr);
        layer.particles->start(element, true, this, nullptr, figure->screenCentreX, figure->screenCentreY,
                               element->worldDepth);
        if (element->speed.numberOr(0.0f) > 0.5f)
            layer.particles->preEmit();
    }
    // Sets the source rectangle at once. It also counts as the first update, so updateCounter
    // leaves here at 1.
    updateFrame(layer);
}

// Keeps the life of a particle layer, counted in calls of this method. drawFigures renders such a
// layer without updateFrame, so its counter is not advanced twice. When the lifetime is over the
// emission stops, but the layer stays until the instance no longer runs.
void HoScenesMatch3::updateParticles(Figure* figure, FigureLayer& layer)
{
    ESceneElement* element = layer.element;
    if (layer.particles == nullptr || element == nullptr)
        return;
    // With a lifetime of 30 and the counter at 1 after setLayer, the 31st call ends the emission.
    // A lifetime of 0 sets no end.
    if (layer.lifetime != 0 && layer.updateCounter > layer.lifetime)
        layer.emitting = false;
    layer.updateCounter += 1;
    // The emitter stands at the figure: it is placed by its offset rather
    // than by its element, which stays where the kind's element stands.
    layer.particles->offsetX = figure->screenCentreX;
    layer.particles->offsetY = figure->screenCentreY;
    const float speed = element->speed.numberOr(0.0f);
    if (!layer.particles->started) {
        layer.particles->start(element, true, this, nullptr, figure->screenCentreX, figure->screenCentreY,
                               element->worldDepth);
        if (speed > 0.5f)
            layer.particles->preEmit();
    }
    // A loop hook may give the emitter back during any of its updates.
    if (layer.particles == nullptr) {
        layer.deleteParticles();
        return;
    }
    // A negative value asks for one clearing; writing 0 back keeps the next update from clearing
    // again.
    if (element->active.numberOr(0.0f) < 0) {
        layer.particles->clear();
        element->active.setNumber(0);
    }
    // The speed is doubled and rounded: 1.2 passes 2, 0.2 passes 0. After the lifetime 0 is
    // passed, while the update itself goes on for the particles still alive.
    layer.particles->update(layer.emitting ? static_cast<int>(std::lround(speed * 2.0f)) : 0);
    // Done: spent and with no particle left alive.
    if (layer.particles == nullptr || !layer.particles->running)
        layer.deleteParticles();
}

// Picks the sheet frame by content time, not by the number of draws, then cuts its source
// rectangle. drawLayer calls it, so the lifetime of a picture layer is counted in draws.
void HoScenesMatch3::updateFrame(FigureLayer& layer)
{
    int columnsOfSheet = 1, rowsOfSheet = 1;
    float framesPerSecond = 0;
    if (layer.renderable != nullptr && layer.renderable->kind == HoRenderable::kSceneImage) {
        auto* image = static_cast<HoSceneImage*>(layer.renderable.get());
        columnsOfSheet = image->columns > 0 ? image->columns : 1;
        rowsOfSheet = image->rows > 0 ? image->rows : 1;
        framesPerSecond = image->framesPerSecond;
    }
    const int frames = columnsOfSheet * rowsOfSheet;
    if (frames > 1 && layer.animated) {
        const double now = contentTimeMs();
        if (layer.lastFrameTime == 0) {
            layer.lastFrameTime = now;
            layer.frameIndex = 0;
        } else {
            // Whole frames since the last change. lastFrameTime moves only when a frame has
            // passed, so short steps add up: at 12 frames per second, 50 ms give 0.6 and no
            // advance, 90 ms give 1.08 and one frame.
            int advance = static_cast<int>((now - layer.lastFrameTime) * framesPerSecond * 0.001);
            if (advance > 0) {
                // Wraps round the sheet: with 8 frames, index 6 and an advance of 11 give (6 + 3)
                // % 8 = 1.
                layer.frameIndex = (layer.frameIndex + advance % frames) % frames;
                layer.lastFrameTime = now;
            }
        }
    } else {
        layer.frameIndex = 0;
    }
    layer.updateCounter += 1;
    if (frames > 1) {
        // Integer division: a record 130 wide with 4 columns has frames of 32, and the last 2
        // pixels are not shown.
        const int frameWidth = static_cast<int>(layer.recordW) / columnsOfSheet;
        const int frameHeight = static_cast<int>(layer.recordH) / rowsOfSheet;
        layer.sourceLeft = static_cast<float>((layer.frameIndex % columnsOfSheet) * frameWidth) + layer.recordX;
        layer.sourceTop = static_cast<float>((layer.frameIndex / columnsOfSheet) * frameHeight) + layer.recordY;
        layer.sourceRight = layer.sourceLeft + static_cast<float>(frameWidth);
        layer.sourceBottom = layer.sourceTop + static_cast<float>(frameHeight);
    } else {
        layer.sourceLeft = layer.recordX;
        layer.sourceTop = layer.recordY;
        layer.sourceRight = layer.recordX + layer.recordW;
        layer.sourceBottom = layer.recordY + layer.recordH;
    }
    // A lifetime of 30 hides the layer when the counter reaches 31, which is the 30th draw after
    // setLayer.
    if (layer.lifetime != 0 && layer.updateCounter > layer.lifetime)
        layer.visible = false;
}

// Scales the figure's offset from the board origin, turns it by the element's angle, moves it to
// the element and zooms it about the screen centre. Without a board element the figure keeps its
// last rectangle.
void HoScenesMatch3::updateScreenRect(Figure* figure)
{
    if (board == nullptr || board->element == nullptr)
        return;
    ESceneElement* element = board->element;
    const float sx = element->sx.numberOr(1.0f), sy = element->sy.numberOr(1.0f);
    const float zoom = camera != nullptr ? camera->zoom : 1.0f;
    figure->screenWidth = figure->width * sx * zoom * figure->scaleX;
    figure->screenHeight = figure->height * sy * zoom * figure->scaleY;
    const float dx = (figure->x - board->originX) * sx;
    const float dy = (figure->y - board->originY) * sy;
    // The angle is subtracted, with y growing downwards: an offset of (100, 0) on a board at 90
    // degrees becomes -90 and lands 100 above the element.
    const float theta = std::atan2(dy, dx) * 180.0f / 3.14159265358979f - element->angle.numberOr(0.0f);
    const float d = std::sqrt(dx * dx + dy * dy);
    const HoScreenMetrics& screen = screenMetrics();
    const float cx = screen.offsetX + screen.width / 2;
    const float cy = screen.height / 2;
    // The centre includes offsetX while zooming, and the offset comes off afterwards: with width
    // 1000, offset 100 and zoom 2, x 700 gives (700 - 600) * 2 + 600 - 100 = 700.
    figure->screenCentreX = (tableCos(theta) * d + element->x.numberOr(0.0f) - cx) * zoom + cx - screen.offsetX;
    figure->screenCentreY = (tableSin(theta) * d + element->y.numberOr(0.0f) - cy) * zoom + cy;
    figure->screenLeft = figure->screenCentreX - figure->screenWidth / 2;
    figure->screenRight = figure->screenLeft + figure->screenWidth;
    figure->screenTop = figure->screenCentreY - figure->screenHeight / 2;
    figure->screenBottom = figure->screenTop + figure->screenHeight;
}

void HoScenesMatch3::drawLayer(Figure* figure, FigureLayer& layer, bool scaled)
{
    updateFrame(layer);
    // The update that ends a lifetime hides the layer at once.
    if (!layer.hasFrame || layer.renderable == nullptr || (layer.lifetime != 0 && !layer.visible))
        return;
    HoTexture* texture = layer.renderable->getTexture();
    KGraphic* picture = texture != nullptr ? texture->picture() : nullptr;
    if (picture == nullptr)
        return;
    float left = figure->screenLeft, right = figure->screenRight;
    float top = figure->screenTop, bottom = figure->screenBottom;
    // Half of the difference goes to either side, so the layer stays centred: scale 1.5 on a width
    // of 80 adds 20 left and right. The main layer is drawn unscaled and fills the figure's
    // rectangle exactly.
    if (scaled) {
        const float growX = (layer.scaleX - 1) * figure->screenWidth / 2;
        const float growY = (layer.scaleY - 1) * figure->screenHeight / 2;
        left -= growX;
        right += growX;
        top -= growY;
        bottom += growY;
    }
    // The rectangle is upright, so the board's turn has to be added to the figure's own.
    const float angle = (board != nullptr && board->element != nullptr ? board->element->angle.numberOr(0.0f) : 0.0f) +
                        figure->angle;
    HoTextureBatch::flush();
    picture->setBlendFactors(K_BLEND_SRC_ALPHA, K_BLEND_ONE_MINUS_SRC_ALPHA);
    picture->setBlitColor(1, 1, 1, 1);
    picture->blitRect(layer.sourceLeft, layer.sourceTop, layer.sourceRight, layer.sourceBottom, left, top, right,
                      bottom, 1.0f, angle);
}

// Lower passes lie beneath higher ones, and within a pass the pool order decides. A figure whose
// drawPass is above highestDrawPass is not drawn.
void HoScenesMatch3::drawFigures()
{
    for (int pass = 0; pass <= highestDrawPass; ++pass) {
        for (Figure& figure : pool) {
            if (figure.free || figure.drawPass != pass)
                continue;
            // Must come before the layers, which draw from this rectangle; updateParticles also
            // places its emitter by the centre found here.
            updateScreenRect(&figure);
            for (FigureLayer* layer : {&figure.main, &figure.foreground, &figure.overlay}) {
                if (!layer->visible)
                    continue;
                if (layer->particles != nullptr)
                    layer->particles->render(1.0f, false);
                else
                    drawLayer(&figure, *layer, layer != &figure.main);
            }
        }
    }
}

void HoScenesMatch3::draw(float alpha, ESceneGroup* group, bool withCamera)
{
    HoScene::draw(alpha, group, withCamera);
    if (!initialized)
        return;
    // Holds back a reset asked for during the two walks. Replacing the pool or the effects inside
    // them would leave the loops on freed records, so the reset is applied after the count has
    // gone down again.
    ++boardWalks;
    drawFigures();
    visitBoardEffects();
    --boardWalks;
    applyPendingReset();
}
