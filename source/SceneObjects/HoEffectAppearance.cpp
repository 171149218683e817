// Hover, ghost, shine, gradient and brush effects, and the copies of their
// owners that ghosts and shines add to the scene.
#include "SceneObjects/HoEffectAppearance.h"

#include "Core/HoAtlas.h"
#include "Core/HoAtlasTexture.h"
#include "Core/HoLiveObjects.h"
#include "Core/HoMath.h"
#include "Core/HoTexture.h"
#include "Core/HoTextureBatch.h"
#include "Gameplay/HoContent.h"
#include "Gameplay/HoReferenceHolders.h"
#include "Gameplay/HoRetired.h"
#include "Kit/KBatch.h"
#include "Kit/KGraphic.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoScene.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Animates an element by writing its highlight, scale, size, angle and alpha on each tick, or by
// drawing it in place of its own picture. Ghost and shine put doubles of the owner into the scene
// through HoEffectCopy, whose drop takes them out and leaves the freeing to a RetiredCopy record.
// Gradient and brush set drawsOwner instead: their ticks keep corners or pixels up to date, and
// render puts them on the screen. Where a tick calls baseTick, nothing may be done to the owner or
// the copies afterwards without regard to removed, because the callback may have retired the
// effect.
float numberOf(const EValue& value) { return value.isNumber() ? value.number : 0.0f; }

void addBlocking(ESceneElement* owner)
{
    // Hover and ghost raise the count anew on each tick they work, not once at their start. An
    // owner outside a scene with content adds nothing.
    if (owner->scene != nullptr && owner->scene->content != nullptr)
        owner->scene->content->addBlockingCount();
}

// A renderable of the copy's own, showing what source shows. Made on its
// own, it is listed alive while it lives: kept references may point at it.
HoRenderable* copyRenderable(HoRenderable* source)
{
    if (source == nullptr)
        return nullptr;
    // The kind decides the cast, so it must match the real class. A kind other than the two
    // handled here yields null, and the copy is then left without a picture.
    if (source->kind == HoRenderable::kSceneImage) {
        auto* from = static_cast<HoSceneImage*>(source);
        auto* image = new HoSceneImage();
        // This entry is closed by liveobjects::freed in the destructor of RetiredCopy, which is
        // where the picture is deleted.
        liveobjects::made(image, sizeof(HoSceneImage), typeid(HoSceneImage).name());
        image->setImage(from->name);
        image->columns = from->columns;
        image->rows = from->rows;
        image->startFrame = from->startFrame;
        image->framesPerSecond = from->framesPerSecond;
        image->delay = from->delay;
        image->blendMode = from->blendMode;
        return image;
    }
    if (source->kind == HoRenderable::kAnimatedImage) {
        auto* from = static_cast<HoAnimatedImage*>(source);
        auto* animation = new HoAnimatedImage();
        liveobjects::made(animation, sizeof(HoAnimatedImage), typeid(HoAnimatedImage).name());
        animation->loadDefinition(from->folder, from->fileName);
        animation->blendMode = from->blendMode;
        return animation;
    }
    return nullptr;
}

// The brush pixel over an owner pixel, kept inside the brush's picture: the
// offset and step come from places and sizes a script may set to anything.
int brushIndex(float offset, int pixel, float step, int count)
{
    // The step is how many owner pixels one brush pixel covers. Offset 10.6, pixel 5 and step 2
    // give (10 + 5) / 2 = 7.5, so index 7; with count 8, pixel 20 would give 15 and is held at 7.
    // The count must be at least 1 for the clamp to be valid, which erase checks beforehand.
    return std::clamp(truncateToInt((std::trunc(offset) + static_cast<float>(pixel)) / step), 0, count - 1);
}

// The size of a picture copyRenderable made.
std::size_t copiedPictureBytes(const HoRenderable* picture)
{
    // The size goes with the address as a memory range, so it has to be that of the real class;
    // the size of HoRenderable would cover only the base part.
    return picture->kind == HoRenderable::kSceneImage ? sizeof(HoSceneImage) : sizeof(HoAnimatedImage);
}

// A copy taken out of its scene, freed with its renderable. The copy's
// sweep takes the picture too (the copy then shows none, its loads' holds
// given back), so the record keeps it to free it.
class RetiredCopy final : public HoRetiredObject {
public:
    explicit RetiredCopy(ESceneElement* copy) : element(copy), picture(copy->renderable) {}
    ~RetiredCopy() override
    {
        // Every load it took: at its making, and each of its scene's since.
        while (element->resourceLoads > 0)
            element->unloadResources();
        // Both registries are told while the address still belongs to this picture; after the
        // delete a new object could be given the same one.
        if (picture != nullptr) {
            keptrefs::released(picture, copiedPictureBytes(picture));
            liveobjects::freed(picture);
            delete picture;
        }
        delete element;
    }
    ESceneElement* element;
    HoRenderable* picture;
};

} // namespace

// --- Copies --------------------------------------------------------------------------------

void HoEffectCopy::make(ESceneElement* source)
{
    HoScene* scene = source->scene;
    element = ESceneElement::constructCopy(*source);
    element->resourceName = nullptr;
    element->referenced = false;
    // The copy shows a picture of its own, even of a borrowed one.
    element->renderable = copyRenderable(source->renderable);
    // The picture hangs on renderable alone, and RetiredCopy is what frees it.
    element->ownRenderable = nullptr;
    element->imageElement = nullptr;
    // A copy only shows the picture: it takes no clicks, text or hover sound
    // of the owner's, so nothing points to it when it goes.
    element->hoInfo = nullptr;
    element->textInput = nullptr;
    element->textInputOn = false;
    element->hoverSound = nullptr;
    // Holding the scale lets an effect resize the copy through heldScaleX and heldScaleY. The hold
    // starts at the source's present scale, so nothing jumps when the copy appears.
    element->holdScaleX = true;
    element->holdScaleY = true;
    element->heldScaleX = numberOf(source->sx);
    element->heldScaleY = numberOf(source->sy);
    element->changed = true;
    if (scene == nullptr)
        return;
    // Drawn and ticked, but never listed among the scene's elements: a
    // script must not find, group, change or save what the effect takes away.
    scene->effectCopies.add(element);
    scene->drawList.add(element);
    element->placedInDrawList = true;
    // The copy joins a scene that already holds its resources, so it takes a load of its own here.
    // The destructor of RetiredCopy pays it back by unloading until resourceLoads is 0.
    if (scene->resourcesHeld)
        element->loadResources();
}

void HoEffectCopy::drop()
{
    // A copy that was never made or has already gone is passed over, so releaseOwner can call this
    // without checking.
    if (element == nullptr)
        return;
    auto* going = new RetiredCopy(element);
    element = nullptr;
    HoScene* scene = going->element->scene;
    if (scene != nullptr) {
        scene->effectCopies.remove(going->element);
        // In order: the draw list keeps parents before their children.
        scene->drawList.remove(going->element);
    }
    // A walk over the scene's draw list may hold the copy.
    HoContent* content = scene != nullptr ? scene->content : nullptr;
    HoRetiredObjects* limbo = content != nullptr ? content->openLimbo() : nullptr;
    // With no scene, content or open limbo there is no later moment to free the record, so it goes
    // at once.
    if (limbo == nullptr) {
        delete going;
        return;
    }
    // The limbo owns the record from here on. The raw pointer still serves for the sweep because
    // the limbo frees its objects later, not on adding.
    limbo->add(std::unique_ptr<HoRetiredObject>(going));
    content->sweepDroppedCopy(going->element);
}

void HoEffectCopy::addPictureTo(HoGoing& going, const ESceneElement* copy)
{
    if (copy->renderable != nullptr)
        going.addRange(copy->renderable, copiedPictureBytes(copy->renderable));
}

// --- Hover ---------------------------------------------------------------------------------

HoEffectHover::HoEffectHover(ESceneElement* owner, bool hoverIn, bool isBlocking, float level, float seconds)
    : HoEffect(owner, kHover), slot(&owner->highlight), blocking(isBlocking)
{
    // A time of zero or less becomes 0.01 seconds, which is one tick: the divisor in tick is then
    // 1 and the first step lands on the target.
    duration = secondsToTicks(seconds > 0.0f ? seconds : 0.01f);
    // A level outside the range from -1 up to but not including 1, NaN included, means full
    // highlight. Hovering out ignores the level and returns to 0.
    if (hoverIn)
        target = level >= -1.0f && level < 1.0f ? level : 1.0f;
    else
        target = 0.0f;
    // Already at the target, the effect starts out done.
    if (slot->isNumber() && slot->number == target)
        done = true;
}

void HoEffectHover::tick()
{
    // A highlight that no longer holds a number is left as it is. The effect ends without calling
    // baseTick, so no tick callback runs either.
    if (!slot->isNumber()) {
        done = true;
        return;
    }
    const float v = slot->number;
    // Each tick covers an equal share of what is left. From 0 to 1 in 4 ticks the divisors are 4,
    // 3, 2 and 1, and the values 0.25, 0.5, 0.75 and 1. It must come before baseTick raises
    // tickCount, or the divisor would reach 0 on the last tick.
    slot->setNumber(v + (target - v) / static_cast<float>(duration - tickCount));
    owner->changed = true;
    if (blocking)
        addBlocking(owner);
    // Last, because the callback in it may remove the effect and nothing after it touches the
    // owner.
    baseTick();
}

void HoEffectHover::supersede(HoEffect* other)
{
    // Rivals are matched by the highlight they write to. The type is compared first because the
    // cast is valid only for another hover.
    if (other != nullptr && other->typeCode == typeCode && static_cast<HoEffectHover*>(other)->slot == slot)
        other->done = true;
}

// --- Ghost ---------------------------------------------------------------------------------

HoEffectGhost* HoEffectGhost::create(ESceneElement* owner, int mode, float seconds, bool blocking)
{
    if (owner == nullptr || owner->renderable == nullptr)
        return nullptr;
    auto* ghost = new HoEffectGhost(owner);
    ghost->mode = mode;
    ghost->blocking = blocking;
    ghost->duration = secondsToTicks(seconds);
    // The steps spread over the duration; a ghost of no time ends on its
    // first tick without using them.
    const float d = static_cast<float>(std::max<uint32_t>(ghost->duration, 1));
    const float sx = numberOf(owner->sx), sy = numberOf(owner->sy);
    ghost->startSx = sx;
    ghost->startSy = sy;
    owner->holdScaleX = true;
    owner->holdScaleY = true;
    owner->heldScaleX = sx;
    owner->heldScaleY = sy;
    // Both copies are made before the owner's alpha and held scale are changed below, so they
    // start from its look as it was. The far copy is taken from the near one and gets a picture of
    // its own too.
    ghost->nearCopy.make(owner);
    ghost->farCopy.make(ghost->nearCopy.element);
    ESceneElement* nearElement = ghost->nearCopy.element;
    ESceneElement* farElement = ghost->farCopy.element;
    for (ESceneElement* copy : {nearElement, farElement}) {
        // Each copy has its own renderable, so this blend mode does not reach the owner's picture.
        // It is null when the owner's kind of picture cannot be copied.
        if (copy->renderable != nullptr)
            copy->renderable->blendMode = 2;
        copy->a.setNumber(0.0f);
    }
    const float nearSx = numberOf(nearElement->sx), nearSy = numberOf(nearElement->sy);
    const float farSx = numberOf(farElement->sx), farSy = numberOf(farElement->sy);
    if (mode == kVanish) {
        // The fade takes a signed count; without the cap an endless duration, 0xFFFFFFFF, would
        // turn into -1.
        owner->startFade(false, static_cast<int32_t>(std::min<uint32_t>(ghost->duration, 0x7FFFFFFF)), true,
                         nullptr);
        // The steps head for half size on the owner, double on the near copy and 1.1 times on the
        // far one. At scale 1 over 100 ticks they are -0.005, 0.01 and 0.001.
        ghost->ownerStepX = -(sx / 2.0f) / d;
        ghost->ownerStepY = -(sy / 2.0f) / d;
        ghost->nearStepX = nearSx / d;
        ghost->nearStepY = nearSy / d;
        nearElement->angle.setNumber(numberOf(nearElement->angle) - 10.0f);
        ghost->farStepX = 0.1f * farSx / d;
        ghost->farStepY = 0.1f * farSy / d;
        ghost->angleStep = 10.0f / d;
        ghost->fastAlpha = seconds * 0.05f;
        ghost->slowAlpha = -seconds * 0.02f;
    } else {
        // The vanish in reverse: the owner starts at half size and transparent, the near copy at
        // double and the far one at 1.1 times, and all step back to the original scale. A hidden
        // owner must be shown first, and so must the copies taken from it.
        for (ESceneElement* e : {owner, nearElement, farElement})
            e->visible = true;
        owner->a.setNumber(0.0f);
        ghost->ownerAlphaStep = 1.0f / d;
        owner->heldScaleX = sx / 2.0f;
        owner->heldScaleY = sy / 2.0f;
        ghost->ownerStepX = (sx / 2.0f) / d;
        ghost->ownerStepY = (sy / 2.0f) / d;
        nearElement->heldScaleX = 2.0f * nearSx;
        nearElement->heldScaleY = 2.0f * nearSy;
        ghost->nearStepX = -nearSx / d;
        ghost->nearStepY = -nearSy / d;
        nearElement->angle.setNumber(numberOf(nearElement->angle) + 10.0f);
        farElement->heldScaleX = 1.1f * farSx;
        farElement->heldScaleY = 1.1f * farSy;
        ghost->farStepX = -0.1f * farSx / d;
        ghost->farStepY = -0.1f * farSy / d;
        ghost->angleStep = -10.0f / d;
        ghost->fastAlpha = -seconds * 0.05f;
        ghost->slowAlpha = seconds * 0.02f;
    }
    owner->changed = true;
    return ghost;
}

HoEffectGhost::~HoEffectGhost()
{
    // After retire the copies are gone already. Otherwise this is the last chance: the base
    // destructor sets removed and cannot reach this version of releaseOwner.
    if (!removed)
        HoEffectGhost::releaseOwner();
}

void HoEffectGhost::releaseOwner()
{
    nearCopy.drop();
    farCopy.drop();
}

void HoEffectGhost::tick()
{
    baseTick();
    // Removed by its callback, it has given its copies back already.
    if (removed)
        return;
    owner->changed = true;
    // The closing tick moves nothing. It lets go of the held scale and writes back the scale noted
    // in create, so a vanished owner is full size again and not near half.
    if (done) {
        owner->holdScaleX = false;
        owner->holdScaleY = false;
        owner->sx.setNumber(startSx);
        owner->sy.setNumber(startSy);
        return;
    }
    if (blocking)
        addBlocking(owner);
    ESceneElement* nearElement = nearCopy.element;
    ESceneElement* farElement = farCopy.element;
    const float n = static_cast<float>(tickCount);
    const float ownerAngle = numberOf(owner->angle);
    // The copies are placed anew on each tick because the owner may be moving for other reasons
    // meanwhile.
    for (ESceneElement* copy : {nearElement, farElement}) {
        copy->x = owner->x;
        copy->y = owner->y;
        copy->changed = true;
    }
    farElement->angle.setNumber(ownerAngle);
    // angleStep is positive for the vanish and negative otherwise, so both formulas run from 10
    // above the owner's angle down towards it: a quarter of the way through, both give 7.5 above.
    nearElement->angle.setNumber(mode == kVanish ? ownerAngle + 10.0f - n * angleStep : ownerAngle + n * angleStep + 10.0f);
    owner->heldScaleX += ownerStepX;
    owner->heldScaleY += ownerStepY;
    nearElement->heldScaleX += nearStepX;
    nearElement->heldScaleY += nearStepY;
    farElement->heldScaleX += farStepX;
    farElement->heldScaleY += farStepY;

    // The percentage picks the alpha phase. Vanishing over one second, the copies gain 0.05 on
    // each of ticks 1 to 20, rest, and lose 0.02 per tick from 51 on. The other mode runs it
    // backwards: 0.02 gained per tick up to 50, a rest, then 0.05 lost per tick from 81.
    const float p = n / static_cast<float>(duration) * 100.0f;
    auto addAlpha = [](ESceneElement* e, float step) { e->a.setNumber(numberOf(e->a) + step); };
    if (mode == kVanish) {
        if (p <= 20.0f) {
            addAlpha(nearElement, fastAlpha);
            addAlpha(farElement, fastAlpha);
        } else if (p > 50.0f) {
            addAlpha(nearElement, slowAlpha);
            addAlpha(farElement, slowAlpha);
        }
    } else {
        addAlpha(owner, ownerAlphaStep);
        if (p <= 50.0f) {
            addAlpha(nearElement, slowAlpha);
            addAlpha(farElement, slowAlpha);
        } else if (p > 80.0f) {
            addAlpha(nearElement, fastAlpha);
            addAlpha(farElement, fastAlpha);
        }
    }
}

// --- Shine ---------------------------------------------------------------------------------

HoEffectShine::HoEffectShine(float shineSpeed, ESceneElement* owner, bool loops, float shineIntensity, float pulseSize)
    : HoEffect(owner, kShine), speed(shineSpeed), intensity(shineIntensity), pulse(pulseSize), loop(loops)
{
    // Made before the owner's blend mode and alpha are changed, so the copy keeps the ordinary
    // look that the glow lies over.
    copy.make(owner);
    // The copy lies just behind the owner, so the owner's additive glow
    // brightens the picture instead of being covered by it.
    const float depth = numberOf(owner->z) + 1.0f;
    copy.element->z.setNumber(depth);
    copy.element->heldZ = depth;
    // The size noted here is both the base the pulse swings around and what releaseOwner puts
    // back.
    width = owner->width;
    height = owner->height;
    if (owner->renderable != nullptr)
        owner->renderable->blendMode = 2;
    copy.element->a.setNumber(1.0f);
    owner->a.setNumber(0.1f);
    owner->changed = true;
}

HoEffectShine::~HoEffectShine()
{
    if (!removed)
        HoEffectShine::releaseOwner();
}

void HoEffectShine::releaseOwner()
{
    if (owner->renderable != nullptr)
        owner->renderable->blendMode = 0;
    owner->width = width;
    owner->height = height;
    owner->a.setNumber(1.0f);
    owner->changed = true;
    copy.drop();
}

void HoEffectShine::tick()
{
    if (owner == nullptr)
        return;
    // The phase is in radians and speed in radians per second, as ticks are 10 ms: speed 2 adds
    // 0.02 per tick. This tick does not call baseTick, so no duration is counted and no tick
    // callback runs.
    phase += speed * 0.01f;
    copy.element->x = owner->x;
    copy.element->y = owner->y;
    float w = owner->width, h = owner->height;
    // Width follows the sine and height the cosine, so one is widest while the other passes its
    // middle. Pulse 0.1 on a width of 200 swings between 180 and 220. Without a pulse the copy
    // just takes the owner's current size.
    if (pulse > 0.0f) {
        w = (std::sin(phase) * pulse + 1.0f) * width;
        h = (std::cos(phase) * pulse + 1.0f) * height;
    }
    owner->width = copy.element->width = w;
    owner->height = copy.element->height = h;
    owner->a.setNumber(std::sin(phase) * intensity + 0.01f);
    owner->changed = true;
    copy.element->changed = true;
    // A single shine ends when the sine has gone far enough below zero to cancel the 0.01. With
    // speed 2 and intensity 1 that is tick 158, phase 3.16, just past half a cycle.
    if (!loop && owner->a.number <= 0.0f)
        done = true;
}

// --- Gradient ------------------------------------------------------------------------------

HoEffectGradient::HoEffectGradient(ESceneElement* owner, const float first[4], const float second[4])
    : HoEffect(owner, kGradient)
{
    duration = kEndless;
    drawsOwner = true;
    // A plain white picture leaves the corner colours unchanged when they are multiplied in, so
    // they alone make the gradient.
    const uint8_t pixels[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    white = new KGraphic();
    white->makePictureFromPixels(pixels, 2, 2, true, true);
    // Corners 0 and 1 form one edge and take the first colour; corners 2 and 3, the opposite edge,
    // take the second.
    for (int corner = 0; corner < 4; ++corner) {
        const float* colour = corner < 2 ? first : second;
        std::copy(colour, colour + 4, colours + 4 * corner);
    }
    // Taken here too, so that a render before the first tick has a place to draw at.
    owner->transform.corners(corners);
}

HoEffectGradient::~HoEffectGradient()
{
    // The batch must let go of the picture before it is deleted, or it could go on holding a
    // dangling pointer.
    KBatch::forgetPicture(white);
    delete white;
}

void HoEffectGradient::tick()
{
    baseTick();
    if (removed)
        return;
    owner->transform.corners(corners);
}

void HoEffectGradient::render(float opacity)
{
    KBatch* batch = HoTextureBatch::batch();
    if (batch == nullptr)
        return;
    HoTextureBatch::flush();
    // Opacity is applied to a scratch copy: multiplied into colours itself, it would fade the
    // gradient further with each frame.
    float shown[16];
    std::copy(colours, colours + 16, shown);
    for (int corner = 0; corner < 4; ++corner)
        shown[4 * corner + 3] *= opacity;
    // These corners run in the same order as the element's corners and the colours; changing one
    // order means changing all three.
    const float source[8] = {0, 0, 2, 0, 2, 2, 0, 2};
    batch->beginBatch(white);
    batch->addQuadWithColors(source, corners, shown);
    batch->endBatch();
}

// --- Brush ---------------------------------------------------------------------------------

bool HoEffectBrushCpu::readPixels(ESceneElement* element, std::vector<uint8_t>& pixels, int& width, int& height)
{
    HoTexture* texture = element->renderable != nullptr ? element->renderable->getTexture() : nullptr;
    if (texture == nullptr)
        return false;
    const HoAtlasTextureInfo* region = nullptr;
    HoTexture* file = texture;
    if (texture->getLoadMode() == 2) {
        auto* atlas = static_cast<HoAtlasTexture*>(texture);
        region = atlas->region();
        file = atlas->page();
        if (region == nullptr || file == nullptr)
            return false;
    } else if (texture->getLoadMode() != 1) {
        return false;
    }
    // The file is loaded again into a temporary picture, with the flag that keeps the decoded
    // image, because getDecodedImage needs those pixels. The temporary goes when the function
    // returns.
    KGraphic picture;
    picture.setTextureQuality(true);
    KImageRecord image;
    if (!picture.loadPicture(file->path(), K_PICTURE_KEEP_IMAGE) || !picture.getDecodedImage(image))
        return false;
    if (region == nullptr) {
        width = image.width;
        height = image.height;
        pixels.assign(image.pixels.begin(), image.pixels.begin() + static_cast<size_t>(width) * height * 4);
        return width > 0 && height > 0;
    }
    // The packed part of the region: its place on the page, less the trims.
    const int x0 = region->x, y0 = region->y;
    // A region 100 wide with trims of 10 and 20 has 70 columns on the page, and only those are
    // read.
    width = region->w - region->trimLeft - region->trimRight;
    height = region->h - region->trimTop - region->trimBottom;
    // The copy below relies on this test: a region that reached past the page would make memcpy
    // read outside the image.
    if (width <= 0 || height <= 0 || x0 < 0 || y0 < 0 || x0 + width > image.width || y0 + height > image.height)
        return false;
    pixels.resize(static_cast<size_t>(width) * height * 4);
    // Rows are copied one at a time because the page is wider than the region. With a page 256
    // wide and the region at x 5, y 3, the first row starts at byte (3 * 256 + 5) * 4 = 3092.
    for (int row = 0; row < height; ++row)
        std::memcpy(&pixels[static_cast<size_t>(row) * width * 4],
                    &image.pixels[(static_cast<size_t>(y0 + row) * image.width + x0) * 4], static_cast<size_t>(width) * 4);
    return true;
}

HoEffectBrushCpu* HoEffectBrushCpu::create(ESceneElement* owner, ESceneElement* brush)
{
    if (owner == nullptr || brush == nullptr)
        return nullptr;
    auto* effect = new HoEffectBrushCpu(owner, brush);
    // Both pictures must be readable; when either is not, the half-built effect is deleted and the
    // caller gets null.
    if (!readPixels(owner, effect->ownerPixels, effect->ownerW, effect->ownerH) ||
        !readPixels(brush, effect->brushPixels, effect->brushW, effect->brushH)) {
        delete effect;
        return nullptr;
    }
    effect->duration = kEndless;
    effect->drawsOwner = true;
    effect->working = effect->ownerPixels;
    effect->picture = new KGraphic();
    effect->picture->setTextureQuality(true);
    // The first tick always finds a change.
    effect->records[1][0] = NAN;
    // Run at once so that corners and erased pixels are ready before the first render. It counts
    // as an ordinary tick and makes this the owner's current effect.
    effect->tick();
    return effect;
}

HoEffectBrushCpu::~HoEffectBrushCpu()
{
    if (picture != nullptr) {
        KBatch::forgetPicture(picture);
        delete picture;
    }
}

void HoEffectBrushCpu::forEachOwnReference(const HoHeldReferenceVisit& visit)
{
    if (brush != nullptr)
        visit(HoHeldReference::kElement, brush, [this] {
            brush = nullptr;
            done = true;
        });
}

void HoEffectBrushCpu::tick()
{
    // This also protects the use of brush below: when the brush element goes, it is nulled and
    // done is set, so baseTick returns false and the tick stops here.
    if (!baseTick())
        return;
    const ESceneElementTransform& o = owner->transform;
    const ESceneElementTransform& b = brush->transform;
    // The two records take turns: the older one is overwritten with the present places and sizes
    // and compared with the last, and then record points to the new one.
    float* now = records[record ^ 1];
    const float values[8] = {numberOf(o.absX), numberOf(o.absY), numberOf(b.absX), numberOf(b.absY),
                             numberOf(o.w),    numberOf(o.h),    numberOf(b.w),    numberOf(b.h)};
    std::copy(values, values + 8, now);
    const bool same = std::equal(now, now + 8, records[record]);
    record ^= 1;
    // Only the upload clears the mark: several ticks run between two frames,
    // and an erase made in any of them must reach the next one.
    if (same)
        return;
    dirty = true;
    o.corners(ownerCorners);
    b.corners(brushCorners);
    erase();
}

void HoEffectBrushCpu::erase()
{
    // Each pass starts from the untouched pixels, so the hole follows the brush and earlier
    // erasures do not add up. The early returns below therefore leave the owner whole.
    working = ownerPixels;
    const float ownerWorldW = numberOf(owner->transform.w), ownerWorldH = numberOf(owner->transform.h);
    const float brushWorldW = numberOf(brush->transform.w), brushWorldH = numberOf(brush->transform.h);
    if (ownerWorldW <= 0.0f || ownerWorldH <= 0.0f || brushW <= 0 || brushH <= 0)
        return;
    // An element a script put nowhere (no number, or beyond any) erases
    // nothing.
    auto finite = [](float value) { return std::isfinite(value); };
    if (!std::all_of(ownerCorners, ownerCorners + 8, finite) || !std::all_of(brushCorners, brushCorners + 8, finite))
        return;
    // Owner pixels per world unit: a picture 200 pixels wide shown 100 wide gives 2.
    const float M = static_cast<float>(ownerW) / ownerWorldW;
    const float N = static_cast<float>(ownerH) / ownerWorldH;
    const float ownerLeft = ownerCorners[0], ownerTop = ownerCorners[1];
    const float ownerRight = ownerCorners[2], ownerBottom = ownerCorners[7];
    const float brushLeft = brushCorners[0], brushTop = brushCorners[1];
    const float brushRight = brushCorners[2], brushBottom = brushCorners[7];
    // Every conversion saturates (a number no int holds, or none at all, is
    // a script's doing); the loops below stay inside the owner's picture.
    const int S = truncateToInt(std::max(0.0f, M * (brushLeft - ownerLeft)));
    const int X = truncateToInt(std::max(0.0f, N * (brushTop - ownerTop)));
    // Subtracted in 64 bits because a conversion that saturated at the lowest int would overflow
    // when S is taken from it.
    const int64_t columns =
        static_cast<int64_t>(truncateToInt(M * (ownerWorldW - std::max(0.0f, ownerRight - brushRight)))) - S;
    const int64_t rows =
        static_cast<int64_t>(truncateToInt(N * (ownerWorldH - std::max(0.0f, ownerBottom - brushBottom)))) - X;
    // A brush wholly beside the owner ends here: at 150 to 170 in the same example S is 300 and
    // columns is 200 - 300.
    if (columns <= 0 || rows <= 0)
        return;
    const float offsetX = std::max(0.0f, ownerLeft - brushLeft);
    const float offsetY = std::max(0.0f, ownerTop - brushTop);
    // Owner pixels covered by one brush pixel: a brush 10 pixels wide shown 20 wide, with M 2,
    // gives 4. A zero here would be a division by zero in brushIndex.
    const float P = (brushWorldW / static_cast<float>(brushW)) * M;
    const float Q = (brushWorldH / static_cast<float>(brushH)) * N;
    if (P <= 0.0f || Q <= 0.0f)
        return;
    for (int i = 0; i < rows && X + i < ownerH; ++i) {
        const int brushRow = brushIndex(offsetY, i, Q, brushH);
        for (int j = 0; j < columns && S + j < ownerW; ++j) {
            const int brushColumn = brushIndex(offsetX, j, P, brushW);
            const uint8_t brushAlpha = brushPixels[(static_cast<size_t>(brushRow) * brushW + brushColumn) * 4 + 3];
            uint8_t& alpha = working[(static_cast<size_t>(X + i) * ownerW + (S + j)) * 4 + 3];
            // The subtraction stops at 0: 200 less 50 leaves 150, while 30 less 50 would wrap
            // round to 236 in a byte.
            alpha = alpha > brushAlpha ? static_cast<uint8_t>(alpha - brushAlpha) : 0;
        }
    }
}

void HoEffectBrushCpu::render(float opacity)
{
    if (done || picture == nullptr)
        return;
    // The upload is repeated when the picture has lost its contents, even if nothing moved;
    // working still holds the pixels for it.
    if (dirty || !picture->isLoaded()) {
        owner->transform.corners(ownerCorners);
        KBatch::forgetPicture(picture);
        picture->makePictureFromPixels(working.data(), ownerW, ownerH, true, true);
        dirty = false;
    }
    HoTextureBatch::flush();
    // A colour channel that holds no number counts as 1 and leaves the picture's colour alone, but
    // an alpha without a number counts as 0 and hides it.
    picture->setBlitColor(owner->r.numberOr(1.0f), owner->g.numberOr(1.0f), owner->b.numberOr(1.0f),
                          numberOf(owner->alpha) * opacity);
    const float source[8] = {0, 0, static_cast<float>(ownerW), 0, static_cast<float>(ownerW),
                             static_cast<float>(ownerH), 0, static_cast<float>(ownerH)};
    picture->blitArbitraryQuad(source, ownerCorners);
}
