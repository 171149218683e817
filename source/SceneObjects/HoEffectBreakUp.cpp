// Change page, explode, sand and black hole effects.
#include "SceneObjects/HoEffectBreakUp.h"

#include "Core/HoMath.h"
#include "Core/HoNameTable.h"
#include "Core/HoTexture.h"
#include "Core/HoTextureBatch.h"
#include "Gameplay/HoContent.h"
#include "Kit/Base/KRandom.h"
#include "Kit/KGraphic.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoScene.h"
#include "Script/HoScriptFunction.h"

#include <algorithm>
#include <cmath>

namespace {

// Four effects that draw an element's picture in parts: as strips turning like a page, as flying
// pieces, as falling grains, or as a grid moved about a point. Each constructor or factory works
// out the starting geometry from the owner's corners. After that tick() moves the parts, doing
// nothing when baseTick() returns false, and render() maps slices of the picture's current frame
// onto wherever the parts now are. The effects share the texture batch, so they flush it around
// their drawing, and those that set its colour put it back to white. Missing pictures are met by
// returning early or by setting done.
constexpr float kPi = 3.1415927f;

// A value that isn't a number counts as 0, so an alpha of another type draws nothing visible; the
// colours read with numberOr(1.0f) fall back to full instead.
float numberOf(const EValue& value) { return value.isNumber() ? value.number : 0.0f; }

// An upright rectangle as a quad (top-left, top-right, bottom-right,
// bottom-left).
void rectQuad(float x1, float y1, float x2, float y2, float out[8])
{
    out[0] = x1, out[1] = y1, out[2] = x2, out[3] = y1;
    out[4] = x2, out[5] = y2, out[6] = x1, out[7] = y2;
}

// An owner outside a scene, or in a scene without content, gets time 0 and so the frame for time
// 0.
uint32_t contentTicks(const ESceneElement* owner)
{
    const HoContent* content = owner->scene != nullptr ? owner->scene->content : nullptr;
    return content != nullptr ? content->tickCounter() : 0;
}

} // namespace

// --- Change page ---------------------------------------------------------------------------

HoEffectChangePage::HoEffectChangePage(ESceneElement* owner, ESceneElement* frontPage, ESceneElement* backPage,
                                       bool turnDirection)
    : HoEffect(owner, kChangePage), front(frontPage != nullptr ? frontPage->renderable.get() : nullptr),
      back(backPage != nullptr ? backPage->renderable.get() : nullptr), frontElement(frontPage), backElement(backPage),
      direction(turnDirection)
{
    // render() needs both pictures, so the loss of either one leads to pageWent(), which lets go
    // of both and ends the effect.
    front.dropCalls<&HoEffectChangePage::pageWent>(this);
    back.dropCalls<&HoEffectChangePage::pageWent>(this);
    duration = kStrips;
    drawsOwner = true;
    owner->transform.corners(corners);
    const float l = (corners[2] - corners[0]) / 540.0f;
    for (int k = 0; k < kStrips; ++k) {
        // Strip positions are offsets from the owner's initial position, added only in render().
        // They start as a flat row, each strip beginning where the one before it ends.
        strips[k].x1 = static_cast<float>(k) * l;
        strips[k].x2 = static_cast<float>(k + 1) * l;
    }
    const uint8_t white[4] = {255, 255, 255, 255};
    shadow = new KGraphic();
    shadow->makePictureFromPixels(white, 1, 1, false, true);
    shadow->setBlitColor(1.0f, 1.0f, 1.0f, 0.3f);
    // With a zero source factor the white pixel adds no light of its own; what lies behind is
    // multiplied by 1 - 0.3 = 0.7, which darkens it.
    shadow->setBlendFactors(K_BLEND_ZERO, K_BLEND_ONE_MINUS_SRC_ALPHA);
}

// Reports both page elements as held references, with the step that lets go of them. The lambda
// keeps the address of the member, not of the temporary list, so it stays valid as long as the
// effect does.
void HoEffectChangePage::forEachOwnReference(const HoHeldReferenceVisit& visit)
{
    for (HoKept<ESceneElement>* page : {&frontElement, &backElement}) {
        if (*page != nullptr)
            visit(HoHeldReference::kElement, *page, [this, page] {
                *page = nullptr;
                pageWent();
            });
    }
}

void HoEffectChangePage::pageWent()
{
    front = nullptr;
    back = nullptr;
    done = true;
}

// Only the shadow is owned; the pages and their renderables belong to others.
HoEffectChangePage::~HoEffectChangePage() { delete shadow; }

void HoEffectChangePage::tick()
{
    if (!baseTick())
        return;
    // The corners are read again on each tick, so the strip length follows a change in the owner's
    // width.
    owner->transform.corners(corners);
    advanceStrips((corners[2] - corners[0]) / 540.0f);
}

// Moves the page on by one tick, with a as the length of one strip. First strip 0 swings over to
// half a turn; then up to seven more strips a tick are laid flat behind it. The strips not yet
// laid are chained end to end from there, each bent a little less than the one before, which forms
// the curl. The order matters: a strip starts at its predecessor's end, so that one must be
// settled first.
void HoEffectChangePage::advanceStrips(float a)
{
    // The bounds start at 0, so the shadow also reaches the line the page turns about.
    minX = maxX = 0.0f;
    auto bound = [this](const Strip& s) {
        minX = std::min({minX, s.x1, s.x2});
        maxX = std::max({maxX, s.x1, s.x2});
    };
    // Derives the free end from the start and angle: 0 points forward, half a turn points back,
    // and a positive angle lifts the strip, as y grows downwards. The shade is 1 for a flat strip
    // and falls to 0 when it stands on edge.
    auto setEnd = [a](Strip& s) {
        s.x2 = s.x1 + std::cos(s.angle) * a;
        s.y2 = s.y1 - std::sin(s.angle) * a;
        s.shade = std::fabs(std::cos(s.angle));
    };

    int moving = 0;
    if (strips[0].angle < kPi) {
        // About 3 degrees a tick, so a swing from 0 to half a turn takes some 60 ticks. The cap
        // makes the angle exactly kPi, which the test above relies on to move to the next phase.
        strips[0].angle = std::min(strips[0].angle + 0.05235988f, kPi);
        setEnd(strips[0]);
        moving = 1;
    } else {
        int laid = 0;
        // Strips laid on earlier ticks are skipped without counting towards the seven. Afterwards
        // moving is the index of the first strip not yet laid, or stays 0 when none was left.
        for (int k = 1; k < kStrips && laid < 7; ++k) {
            if (strips[k].angle >= kPi)
                continue;
            strips[k].x1 = strips[k - 1].x2;
            strips[k].y1 = strips[k - 1].y2;
            strips[k].angle = kPi;
            setEnd(strips[k]);
            ++laid;
            moving = k + 1;
        }
    }
    // Laid strips need no bounds of their own: strip 0 covers one end of the flat run, and the
    // next loose strip starts at its other end.
    bound(strips[0]);
    if (moving == 0 || moving >= kStrips) {
        done = true;
        return;
    }

    int limit = kStrips;
    for (int k = moving; k < limit; ++k) {
        if (strips[k - 1].angle < 0.0f && limit == kStrips) {
            // Once the bend has gone below 0, the steady curl runs on for only half as many strips
            // again: when this is first seen at k = 100, it stops at 150 and the rest level out
            // below.
            limit = std::min(k + k / 2, kStrips);
            // Only k = 1 can meet this, since 1 + 1 / 2 is still 1 in whole numbers.
            if (k >= limit)
                break;
        }
        Strip& s = strips[k];
        const float previous = s.angle;
        s.x1 = strips[k - 1].x2;
        s.y1 = strips[k - 1].y2;
        // Each strip bends about two thirds of a degree less than the one before it.
        s.angle = std::min(strips[k - 1].angle - 0.011635529f, kPi);
        setEnd(s);
        // A larger y is lower, so this strip would dip under the line the page lies on; it goes
        // back to its angle from the last tick. The y values serve only this test and the
        // chaining, as render() uses x alone.
        if (s.y2 > strips[0].y1) {
            s.angle = previous;
            setEnd(s);
        }
        bound(s);
    }
    if (limit < kStrips) {
        // strips[limit] still has its angle from the last tick. Shared over the strips left, it
        // brings the tail back towards flat: -0.3 over 100 strips gives a step of -0.003, so each
        // strip rises by 0.003, and the cap stops it at 0.
        const float step = strips[limit].angle / static_cast<float>(kStrips - limit);
        for (int k = limit; k < kStrips; ++k) {
            Strip& s = strips[k];
            s.x1 = strips[k - 1].x2;
            s.y1 = strips[k - 1].y2;
            s.angle = std::min(strips[k - 1].angle - step, 0.0f);
            setEnd(s);
            if (s.y2 > strips[0].y1) {
                s.angle = 0.0f;
                setEnd(s);
            }
            bound(s);
        }
    }
}

void HoEffectChangePage::render(float opacity)
{
    if (front == nullptr || back == nullptr || front->getGraphic() == nullptr || back->getGraphic() == nullptr)
        return;
    const int32_t time = static_cast<int32_t>(contentTicks(owner));
    float frontFrame[4], backFrame[4];
    front->getFrameRect(time, frontFrame);
    back->getFrameRect(time, backFrame);
    const float ox = owner->initialAbsX, oy = owner->initialAbsY;
    const float top = oy - owner->height / 2.0f, bottom = top + owner->height;
    const float sign = direction ? 1.0f : -1.0f;

    // Whatever is queued must be drawn first, or it could land on top of the shadow.
    HoTextureBatch::flush();
    // A negative sign swaps the ends, hence the min and max: bounds of -200 and 540 become 200 and
    // -540, and the shadow runs from -545 to 205 about the owner's position.
    const float u = minX * sign, t = maxX * sign;
    const float left = std::min(u, t) - 5.0f + ox, right = std::max(u, t) + 5.0f + ox;
    shadow->blitRect(0, 0, 1, 1, left, top, right, bottom);

    const float alpha = numberOf(owner->alpha) * opacity;
    for (int i = 0; i < kStrips; ++i) {
        const Strip& s = strips[i];
        HoTextureBatch::flush();
        // draw() is handed the owner, so the strip's shade goes into the owner's colour. The flush
        // before it keeps strips already queued from mixing with the new colour.
        owner->r.setNumber(s.shade);
        owner->g.setNumber(s.shade);
        owner->b.setNumber(s.shade);
        // Up to about a quarter turn the strip shows its front; past that it has tipped over and
        // shows the back.
        const bool onFront = s.angle < 1.57f;
        HoRenderable* picture = onFront ? front : back;
        const float* frame = onFront ? frontFrame : backFrame;
        const bool mirrored = onFront ? !direction : direction;
        const float slice = (frame[2] - frame[0]) / static_cast<float>(kStrips);
        // A turned strip runs the other way on screen, so both the order of the slices and the
        // edges within a slice are reversed. With direction set, strip 0 takes the back picture's
        // last slice with its right edge at the page's line, and the picture reads the right way
        // round.
        const int index = mirrored ? kStrips - 1 - i : i;
        float sx1 = frame[0] + slice * static_cast<float>(index), sx2 = sx1 + slice;
        if (mirrored)
            std::swap(sx1, sx2);
        float source[8], destination[8];
        rectQuad(sx1, frame[1], sx2, frame[3], source);
        rectQuad(s.x1 * sign + ox, top, s.x2 * sign + ox, bottom, destination);
        picture->draw(owner, alpha, source, destination);
    }
    HoTextureBatch::flush();
}

// --- Explode -------------------------------------------------------------------------------

void HoEffectExplode::Settings::read(HoScriptFunction* function)
{
    if (function == nullptr)
        return;
    struct Entry {
        const char* name;
        float* slot;
        bool delay;
    };
    const Entry entries[] = {
        {"parts", &parts, false},
        {"angle_offset", &angleOffset, false},
        {"gravity_x", &gravityX, false},
        {"gravity_y", &gravityY, false},
        {"min_speed", &minSpeed, false},
        {"max_speed", &maxSpeed, false},
        {"air_friction_min", &frictionMin, false},
        {"air_friction_max", &frictionMax, false},
        {"offset_explode_x", &offsetX, false},
        {"offset_explode_y", &offsetY, false},
        {"rotation_min", &rotationMin, false},
        {"rotation_max", &rotationMax, false},
        {"scale_x_min", &scaleXMin, false},
        {"scale_x_max", &scaleXMax, false},
        {"scale_y_min", &scaleYMin, false},
        {"scale_y_max", &scaleYMax, false},
        {"delay_gravity", &delayGravity, true},
        {"delay_air_friction", &delayFriction, true},
        {"delay_rotate", &delayRotate, true},
        {"delay_velocity_x", &delayVelocityX, true},
        {"delay_velocity_y", &delayVelocityY, true},
        {"delay_scale_x", &delayScaleX, true},
        {"delay_scale_y", &delayScaleY, true},
    };
    for (const Entry& entry : entries) {
        ENamedValue* property = function->properties.find(internName(entry.name), false);
        // Delays are compared with the tick count, so they are scaled here: 0.5 becomes 50 ticks.
        if (property != nullptr && property->value.isNumber())
            *entry.slot = property->value.number * (entry.delay ? 100.0f : 1.0f);
    }
}

HoEffectExplode* HoEffectExplode::create(ESceneElement* owner, HoScriptFunction* settingsFunction, float seconds)
{
    if (owner == nullptr)
        return nullptr;
    auto* effect = new HoEffectExplode(owner);
    effect->duration = secondsToTicks(seconds);
    effect->drawsOwner = true;
    Settings& s = effect->settings;
    s.read(settingsFunction);
    // Every piece is moved and drawn each tick: more than this many per side
    // would only hang the game.
    constexpr float kMaxParts = 1000.0f;
    // Written as a negation so that NaN is capped too; the test below then stops 0 and negative
    // counts before anything is divided by them. The caller still gets an effect in that case, but
    // one without pieces.
    if (!(s.parts <= kMaxParts))
        s.parts = kMaxParts;
    if (!(s.parts > 0.0f))
        return effect;

    const ESceneElementTransform& t = owner->transform;
    effect->pieceWidth = numberOf(t.w) / s.parts;
    effect->pieceHeight = numberOf(t.h) / s.parts;
    float frame[4] = {};
    if (owner->renderable != nullptr)
        owner->renderable->getFrameRect(0, frame);
    const float sourceW = (frame[2] - frame[0]) / s.parts, sourceH = (frame[3] - frame[1]) / s.parts;
    float corners[8];
    t.corners(corners);
    const float burstX = numberOf(t.absX) + s.offsetX, burstY = numberOf(t.absY) + s.offsetY;
    auto between = [](float lo, float hi) { return lo + (hi - lo) * random01(); };

    for (float c = 0.0f; c < s.parts; c += 1.0f) {
        for (float r = 0.0f; r < s.parts; r += 1.0f) {
            auto* p = new Particle();
            p->x = corners[0] + (c + 0.5f) * effect->pieceWidth;
            p->y = corners[1] + (r + 0.5f) * effect->pieceHeight;
            const float dx = p->x - burstX, dy = p->y - burstY;
            p->spin = between(s.rotationMin, s.rotationMax);
            // Straight away from the burst point, turned at random by up to angleOffset degrees to
            // either side.
            const float direction = std::atan2(dy, dx) + between(-s.angleOffset, s.angleOffset) * kPi / 180.0f;
            const float speed = between(s.minSpeed, s.maxSpeed);
            const float distance = std::sqrt(dx * dx + dy * dy);
            // The distance cancels out, leaving the speed along the direction: 50 away at speed 3
            // gives a velocity of 3. The tiny addend avoids 0 / 0 for a piece right on the burst
            // point, which gets no velocity.
            p->vx = distance * std::cos(direction) * speed / (distance + 0.00000001f);
            p->vy = distance * std::sin(direction) * speed / (distance + 0.00000001f);
            p->friction = between(s.frictionMin, s.frictionMax);
            // Pieces run out at random moments within the effect, not all at its end.
            p->lifetime = static_cast<float>(effect->duration) * random01();
            p->scaleX = between(s.scaleXMin, s.scaleXMax);
            p->scaleY = between(s.scaleYMin, s.scaleYMax);
            p->angle = 0.0f;
            p->alpha = 1.0f;
            p->width = effect->pieceWidth;
            p->height = effect->pieceHeight;
            // Source rectangles are kept relative to the frame's corner; render() adds the current
            // frame's position, so the pieces go on animating.
            p->source[0] = c * sourceW;
            p->source[1] = r * sourceH;
            p->source[2] = (c + 1.0f) * sourceW;
            p->source[3] = (r + 1.0f) * sourceH;
            effect->particles.add(p);
        }
    }
    return effect;
}

// Frees the pieces still left; expired ones were already deleted in render().
HoEffectExplode::~HoEffectExplode() { particles.deleteAll(); }

// Changes the velocities before the positions, so gravity and friction count in the same tick.
// Each kind of motion waits for its own delay.
void HoEffectExplode::tick()
{
    if (!baseTick())
        return;
    const float n = static_cast<float>(tickCount);
    const float progress = duration > 0 ? n / static_cast<float>(duration) : 1.0f;
    for (Particle* p : particles) {
        if (n > settings.delayGravity) {
            p->vx += settings.gravityX;
            p->vy += settings.gravityY;
        }
        if (n > settings.delayFriction && p->friction != 0.0f) {
            // Friction is a divisor: at 2 a velocity of 8 becomes 4, then 2. A value of 0 means
            // none and must not reach the division.
            p->vx *= 1.0f / p->friction;
            p->vy *= 1.0f / p->friction;
        }
        if (n > settings.delayRotate)
            p->angle += p->spin;
        if (n > settings.delayVelocityX)
            p->x += p->vx;
        if (n > settings.delayVelocityY)
            p->y += p->vy;
        if (n > settings.delayScaleX)
            p->width = (progress * (p->scaleX - 1.0f) + 1.0f) * pieceWidth;
        if (n > settings.delayScaleY)
            p->height = (progress * (p->scaleY - 1.0f) + 1.0f) * pieceHeight;
    }
}

// Draws the pieces and also removes those whose lifetime has passed, so pieces expire only while
// the owner has a texture to draw.
void HoEffectExplode::render(float opacity)
{
    HoTexture* texture = owner->renderable != nullptr ? owner->renderable->getTexture() : nullptr;
    if (texture == nullptr)
        return;
    HoTextureBatch::bind(texture, owner->renderable->blendMode);
    float frame[4] = {};
    // Without the property the owner's own time picks the frame; a negative number holds the frame
    // at time 0 and a positive one follows the content's clock. Otherwise the frame stays all 0
    // and adds no offset.
    ENamedValue* mode = owner->getNamedValue("animate_frames", false);
    if (mode == nullptr)
        owner->renderable->getFrameRect(roundToInt(owner->currentTime), frame);
    else if (mode->value.isNumber() && mode->value.number < 0.0f)
        owner->renderable->getFrameRect(0, frame);
    else if (mode->value.isNumber() && mode->value.number > 0.0f)
        owner->renderable->getFrameRect(static_cast<int32_t>(contentTicks(owner)), frame);

    const float n = static_cast<float>(tickCount);
    const float red = owner->r.numberOr(1.0f), green = owner->g.numberOr(1.0f), blue = owner->b.numberOr(1.0f);
    for (int i = 0; i < particles.count; ++i) {
        Particle* p = particles.items[i];
        // A piece fades over the last fifth of its life: with a lifetime of 50 it is solid up to
        // tick 40 and at half alpha on tick 45.
        if (n > 0.8f * p->lifetime) {
            // A piece of no lifetime is gone at once: it never divides by 0.
            p->alpha = p->lifetime > 0.0f ? 1.0f - (n - 0.8f * p->lifetime) / (0.2f * p->lifetime) : 0.0f;
        }
        HoTextureBatch::setColor(red, green, blue, p->alpha * opacity);
        // The piece's rectangle turned about its centre.
        const float s = std::sin(p->angle * kPi / 180.0f), c = std::cos(p->angle * kPi / 180.0f);
        const float hw = p->width / 2.0f, hh = p->height / 2.0f;
        const float local[8] = {-hw, -hh, hw, -hh, hw, hh, -hw, hh};
        float destination[8];
        for (int k = 0; k < 4; ++k) {
            // As y grows downwards, a positive angle turns the piece anticlockwise on screen.
            destination[2 * k] = p->x + local[2 * k] * c + local[2 * k + 1] * s;
            destination[2 * k + 1] = p->y - local[2 * k] * s + local[2 * k + 1] * c;
        }
        float source[8];
        rectQuad(p->source[0] + frame[0], p->source[1] + frame[1], p->source[2] + frame[0], p->source[3] + frame[1],
                 source);
        texture->blitQuad(source, destination);
        if (!(p->lifetime > n)) {
            particles.removeSwapLast(p);
            delete p;
            // The last piece has been swapped into this place, so the index steps back to draw it
            // as well.
            --i;
        }
    }
    HoTextureBatch::setColor(1.0f, 1.0f, 1.0f, 1.0f);
    HoTextureBatch::flush();
}

// --- Sand ----------------------------------------------------------------------------------

HoEffectSand::HoEffectSand(ESceneElement* owner, int columnCount, int rowCount, float seconds)
    : HoEffect(owner, kSand), columns(std::max(1, columnCount)), rows(std::max(1, rowCount))
{
    duration = secondsToTicks(seconds < 1.0f ? 1.0f : seconds);
    drawsOwner = true;
    image = owner->renderable;
    image.dropCalls<&HoEffectSand::imageWent>(this);
    HoTexture* texture = image != nullptr ? image->getTexture() : nullptr;
    if (texture == nullptr || texture->picture() == nullptr || !texture->picture()->isLoaded()) {
        done = true;
        drawsOwner = false;
        return;
    }
    // Cells are moved every tick; a grid past this size would only hang
    // the game.
    constexpr int kMaxCells = 1 << 20;
    // Columns are cut first and the rows get what remains: 2048 by 1000 becomes 2048 by 512. The
    // product is taken in 64 bits because it can pass the range of an int.
    columns = std::min(columns, kMaxCells);
    if (static_cast<int64_t>(columns) * rows > kMaxCells)
        rows = std::max(1, kMaxCells / columns);
    ownerFrameRect(frame);
    sourceCellW = (frame[2] - frame[0]) / static_cast<float>(columns);
    sourceCellH = (frame[3] - frame[1]) / static_cast<float>(rows);
    cells.resize(static_cast<size_t>(columns) * static_cast<size_t>(rows));
    // Fills in the corners and cell sizes, which render() needs even if it is called before the
    // next tick.
    tick();
}

// Lets the picture crumble from the top row down, with one more row set loose on every fifth tick.
// Cells are stored row by row.
void HoEffectSand::tick()
{
    if (!baseTick())
        return;
    owner->transform.corners(corners);
    cellW = (corners[2] - corners[0]) / static_cast<float>(columns);
    cellH = (corners[7] - corners[1]) / static_cast<float>(rows);
    if (tickCount % 5 == 0 && startedRows < rows)
        ++startedRows;
    for (int i = 0; i < startedRows; ++i) {
        for (int j = 0; j < columns; ++j) {
            Cell& cell = cells[static_cast<size_t>(i) * columns + j];
            // Speed 0 marks a grain still at rest. It is put back on its grid place, so it follows
            // the owner, and has about an even chance each tick of coming loose; from then on it
            // keeps a position of its own.
            if (cell.speed == 0.0f) {
                cell.x = corners[0] + static_cast<float>(j) * cellW;
                cell.y = corners[1] + static_cast<float>(i) * cellH;
                if (KRandom::crtRand() % 2 == 1)
                    cell.speed = 1.0f;
            } else {
                // Grows by a thirtieth each tick, which doubles the speed in about 21 ticks. The
                // random factors make neighbouring grains drift apart.
                cell.speed *= 1.0333333f;
                cell.y += cell.speed * random01();
                const float sideways = random01();
                cell.x += KRandom::crtRand() % 2 == 0 ? sideways : -sideways;
            }
        }
    }
}

void HoEffectSand::render(float opacity)
{
    HoTexture* texture = image != nullptr ? image->getTexture() : nullptr;
    if (texture == nullptr || cells.empty())
        return;
    HoTextureBatch::flush();
    HoTextureBatch::bind(texture, image->blendMode);
    HoTextureBatch::setColor(owner->r.numberOr(1.0f), owner->g.numberOr(1.0f), owner->b.numberOr(1.0f), opacity);
    float source[8], destination[8];
    // Rows not yet loose are drawn as one quad. With 3 of 10 rows started its top edge lies 30% of
    // the way down both sides, and its lower corners are the owner's own.
    if (startedRows < rows) {
        const float f = static_cast<float>(startedRows) / static_cast<float>(rows);
        rectQuad(frame[0], frame[1] + static_cast<float>(startedRows) * sourceCellH, frame[2], frame[3], source);
        destination[0] = corners[0] + (corners[6] - corners[0]) * f;
        destination[1] = corners[1] + (corners[7] - corners[1]) * f;
        destination[2] = corners[2] + (corners[4] - corners[2]) * f;
        destination[3] = corners[3] + (corners[5] - corners[3]) * f;
        for (int k = 4; k < 8; ++k)
            destination[k] = corners[k];
        texture->blitQuad(source, destination);
    }
    // Only the kDrawnRows rows set loose last are drawn; grains of older rows vanish from view.
    // Going from the bottom row up puts falling grains over the rows below them.
    const int lowest = std::max(0, startedRows - kDrawnRows);
    for (int i = startedRows - 1; i >= lowest; --i) {
        for (int j = columns - 1; j >= 0; --j) {
            const Cell& cell = cells[static_cast<size_t>(i) * columns + j];
            const float sx = frame[0] + static_cast<float>(j) * sourceCellW;
            const float sy = frame[1] + static_cast<float>(i) * sourceCellH;
            rectQuad(sx, sy, sx + sourceCellW, sy + sourceCellH, source);
            rectQuad(cell.x, cell.y, cell.x + cellW, cell.y + cellH, destination);
            texture->blitQuad(source, destination);
        }
    }
    HoTextureBatch::setColor(1.0f, 1.0f, 1.0f, 1.0f);
    HoTextureBatch::flush();
}

// --- Black hole ----------------------------------------------------------------------------

HoEffectBlackHole::HoEffectBlackHole(ESceneElement* owner, float centreX, float centreY, float seconds)
    : HoEffect(owner, kBlackHole), holeX(centreX), holeY(centreY)
{
    if (owner->renderable == nullptr || owner->renderable->getGraphic() == nullptr || !(seconds > 0.0f)) {
        // The grid and radius stay unset on this path, and drawsOwner isn't turned on.
        duration = 0;
        return;
    }
    duration = secondsToTicks(seconds);
    drawsOwner = true;
    float c[8];
    owner->transform.corners(c);
    for (int n = 0; n <= 10; ++n) {
        for (int k = 0; k <= 10; ++k) {
            // Eleven points each way bound ten cells; n runs down the owner's side and k across
            // its top, so grid[5][5] is the centre. Using the corners keeps a rotated owner's
            // shape.
            grid[n][k][0] = c[0] + (c[2] - c[0]) * 0.1f * k + (c[6] - c[0]) * 0.1f * n;
            grid[n][k][1] = c[1] + (c[3] - c[1]) * 0.1f * k + (c[7] - c[1]) * 0.1f * n;
        }
    }
    rectCentreX = (c[0] + c[4]) / 2.0f;
    rectCentreY = (c[1] + c[5]) / 2.0f;
    float farthest = -1.0f;
    int f = 0;
    for (int i = 0; i < 4; ++i) {
        const float d = std::hypot(c[2 * i] - holeX, c[2 * i + 1] - holeY);
        if (d > farthest) {
            farthest = d;
            f = i;
        }
    }
    const float angleF = std::atan2(c[2 * f + 1] - holeY, c[2 * f] - holeX);
    const float angleC = std::atan2(rectCentreY - holeY, rectCentreX - holeX);
    const float cosine = std::cos(angleF - angleC);
    // The cosine is at most 1 in size, so the radius is never smaller in size than the farthest
    // distance: 100 at 60 degrees gives 200. A cosine of 0 would divide by 0, so the plain
    // distance is used.
    radius = cosine != 0.0f ? farthest / cosine : farthest;
}

// Moves the grid points along their lines through the hole. The distance is treated as radius
// times the cosine of an angle that grows by a quarter turn over the whole duration, so the pull
// starts gently far out and quickens near the hole.
void HoEffectBlackHole::tick()
{
    if (!baseTick())
        return;
    for (auto& row : grid) {
        for (auto& p : row) {
            const float dx = p[0] - holeX, dy = p[1] - holeY;
            const float d = std::sqrt(dx * dx + dy * dy);
            // Points within 10 of the hole stay put, which also keeps d from being 0 in the
            // division below.
            if (d < 10.0f || radius == 0.0f)
                continue;
            // Rounding could push the ratio just past 1, where acos gives NaN.
            const float ratio = std::clamp(d / radius, -1.0f, 1.0f);
            const float scale =
                std::cos(std::acos(ratio) + (kPi / 2.0f) / static_cast<float>(duration)) * radius / d;
            p[0] = holeX + dx * scale;
            p[1] = holeY + dy * scale;
        }
    }
}

void HoEffectBlackHole::render(float opacity)
{
    // The owner's renderable isn't kept by this effect, so it is looked up again for each drawing,
    // and its loss ends the effect.
    if (owner->renderable == nullptr || owner->renderable->getGraphic() == nullptr) {
        done = true;
        return;
    }
    float frame[4];
    ownerFrameRect(frame);
    const float cw = (frame[2] - frame[0]) / 10.0f, ch = (frame[3] - frame[1]) / 10.0f;
    const float alpha = numberOf(owner->alpha) * opacity;
    HoTextureBatch::flush();
    for (int n = 0; n < 10; ++n) {
        for (int k = 0; k < 10; ++k) {
            float source[8];
            rectQuad(frame[0] + cw * k, frame[1] + ch * n, frame[0] + cw * (k + 1), frame[1] + ch * (n + 1), source);
            // The corners go round in the same order as rectQuad() gives them. Neighbouring cells
            // share grid points, so no gaps open as the picture bends.
            const float destination[8] = {grid[n][k][0],         grid[n][k][1],         grid[n][k + 1][0],
                                          grid[n][k + 1][1],     grid[n + 1][k + 1][0], grid[n + 1][k + 1][1],
                                          grid[n + 1][k][0],     grid[n + 1][k][1]};
            owner->renderable->draw(owner, alpha, source, destination);
        }
    }
    HoTextureBatch::flush();
}
