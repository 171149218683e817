// Drawing of particle emitters: each live particle becomes one turned quad of
// the emitter's picture in the particle batch.
#include "SceneObjects/HoParticleSystemInstance.h"

#include "Core/HoAngleTables.h"
#include "Core/HoParticleSystem.h"
#include "Core/HoTexture.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoParticle.h"
#include "SceneObjects/HoParticleBatch.h"
#include "SceneObjects/HoRenderable.h"

#include <cmath>

namespace {

float lerp(float from, float to, float t) { return from + (to - from) * t; }

// One random number r picks both ends: the birth value between a and b, and the death value
// between c and d, so a particle high in its birth range also ends high in its death range. With a
// 10, b 20, c 0, d 4 and r 0.5 the ends are 15 and 2, and at t 0.25 the result is 11.75.
float rangeValue(const HoParticleSystem::Range& range, float r, float t)
{
    return lerp(lerp(range.a, range.b, r), lerp(range.c, range.d, r), t);
}

// The picture particles are drawn with: the definition's own picture, or an
// element's renderable.
struct ParticlePicture {
    HoRenderable* renderable = nullptr;
    int blendMode = 0;
};

// The element's picture wins when it is preferred or when the definition has no image. A
// definition image that has no renderable does not fall back to the element unless the element is
// preferred; the result then holds a null renderable and no quads are drawn.
ParticlePicture choosePicture(const HoParticleSystem& system, ESceneElement* owner, bool preferElementImage)
{
    HoRenderable* elementPicture = owner != nullptr ? owner->renderable.get() : nullptr;
    HoRenderable* ownPicture = system.image ? system.image->renderable() : nullptr;
    if ((preferElementImage && elementPicture != nullptr) || (!system.image && elementPicture != nullptr))
        return {elementPicture, elementPicture->blendMode};
    if (ownPicture != nullptr)
        return {ownPicture, system.image->blendMode};
    return {};
}

// Sway: a triangle wave of amplitude C and period P around the path.
float sway(const HoParticleSystem::Range& period, const HoParticleSystem::Range& amplitude, float periodRandom,
           float amplitudeRandom, float lifeFraction, int32_t age)
{
    // Period and amplitude are ranges over the particle's life, so the wave can slow down or
    // flatten as it ages.
    float p = rangeValue(period, periodRandom, lifeFraction);
    // A period of zero or less has no wave (and would divide by zero).
    if (!(p > 0.0f))
        return 0.0f;
    float c = rangeValue(amplitude, amplitudeRandom, lifeFraction);
    float d = std::fmod(float(age), p) / p;
    // The wave runs from -C/2 at the start of a period to C/2 at its middle and back. With P 100
    // and C 10, age 0 gives -5, age 25 gives 0 and age 50 gives 5, so a particle starts displaced
    // from its path.
    return c * 2.0f * (d > 0.5f ? 1.0f - d : d) - c / 2.0f;
}

}  // namespace

// An emitter that is not running, or whose definition is absent or failed, draws nothing, its
// sub-emitters included. A missing picture skips only its own quads: the sub-emitters are still
// drawn.
void HoParticleSystemInstance::render(float alpha, bool preferElementImage)
{
    HoParticleSystem* system = activeDefinition();
    if (!running || system == nullptr || system->failed)
        return;

    ParticlePicture picture = choosePicture(*system, owner, preferElementImage);
    KGraphic* bound = picture.renderable != nullptr ? picture.renderable->getGraphic() : nullptr;
    if (bound != nullptr) {
        HoParticleBatch::bind(bound, picture.blendMode);

        // With option 'B' at 1 only the offset is added to the birth positions, so particles
        // already in flight do not follow the emitter or its placement element. Otherwise the
        // whole cloud moves with both.
        const bool sceneCoordinates = system->option('B') == 1;
        float baseX = offsetX, baseY = offsetY;
        if (!sceneCoordinates) {
            baseX += positionX;
            baseY += positionY;
            if (placement != nullptr) {
                baseX += placement->transform.absX.numberOr(0.0f);
                baseY += placement->transform.absY.numberOr(0.0f);
            }
        }
        const float placementAlpha =
            system->option('I') == 1 && placement != nullptr ? placement->alpha.numberOr(1.0f) : 1.0f;
        float ownerR = 1.0f, ownerG = 1.0f, ownerB = 1.0f;
        if (owner != nullptr) {
            ownerR = owner->r.numberOr(1.0f);
            ownerG = owner->g.numberOr(1.0f);
            ownerB = owner->b.numberOr(1.0f);
        }
        // An owner colour of exactly white leaves the colouring to the definition's birth-to-death
        // ramps. Any other owner colour replaces those ramps; the two are not multiplied.
        const bool definitionColours = ownerR == 1.0f && ownerG == 1.0f && ownerB == 1.0f;

        const int count = particles.count;
        for (int step = 0; step < count; ++step) {
            // Later quads cover earlier ones, and the array runs from oldest to newest, so
            // counting up puts the newest on top and counting down the oldest.
            HoParticle* particle = particles.items[system->drawOldestFirst ? step : count - 1 - step];
            const float age = float(particle->age);
            const float life = particle->lifeFraction;

            // The position is worked out afresh from birth and age, so drawing twice in a tick
            // moves nothing. Birth 100, velocity 2, acceleration 0.1 and age 10 give 100 + 20 + 5
            // = 125 before the base is added.
            float x = particle->birthX + particle->velocityX * age + system->accelerationX * age * age / 2.0f + baseX;
            float y = particle->birthY + particle->velocityY * age + system->accelerationY * age * age / 2.0f + baseY;
            if (system->swayX)
                x += sway(system->swayPeriodX, system->swayAmplitudeX, particle->swayPeriodXRandom,
                          particle->swayAmplitudeXRandom, life, particle->age);
            if (system->swayY)
                y += sway(system->swayPeriodY, system->swayAmplitudeY, particle->swayPeriodYRandom,
                          particle->swayAmplitudeYRandom, life, particle->age);

            // The quad's full sides are half the range values: a width of 64 draws 32 across.
            // Option 'A' at 1 takes the width for the height as well, before any element scale.
            float w = rangeValue(system->width, particle->widthRandom, life) / 2.0f;
            float h = system->option('A') == 1 ? w : rangeValue(system->height, particle->heightRandom, life) / 2.0f;
            if (system->scaleWithElement && owner != nullptr) {
                // A negative birthScaleX means no scale has been taken yet. With keepBirthScale
                // the scale found at the first draw stays; without it the owner's present scale is
                // read at each draw.
                if (particle->birthScaleX < 0.0f || !system->keepBirthScale) {
                    particle->birthScaleX = owner->transform.scaleX.numberOr(1.0f);
                    particle->birthScaleY = owner->transform.scaleY.numberOr(1.0f);
                }
                w *= particle->birthScaleX;
                h *= particle->birthScaleY;
            }
            const float turn = rangeValue(system->rotation, particle->rotationRandom, life);

            float fade = lerp(system->alpha.birth, system->alpha.death, life);
            // A share of 0 never reaches its division while life stays within 0 to 1. With a
            // fade-in share of 0.2, life 0.05 gives a quarter of the alpha; where the two shares
            // overlap, both factors apply.
            if (life < system->fadeInShare)
                fade *= life / system->fadeInShare;
            if (life > 1.0f - system->fadeOutShare)
                fade *= (1.0f - life) / system->fadeOutShare;
            fade *= placementAlpha;

            // An explicit colour brings its own alpha: the fade, alphaFactor and the alpha
            // argument have no effect on it.
            if (hasExplicitColour) {
                HoParticleBatch::setColour(explicitColour[0], explicitColour[1], explicitColour[2], explicitColour[3]);
            } else if (definitionColours) {
                HoParticleBatch::setColour(lerp(system->red.birth, system->red.death, life),
                                           lerp(system->green.birth, system->green.death, life),
                                           lerp(system->blue.birth, system->blue.death, life),
                                           alphaFactor * fade * alpha);
            } else {
                HoParticleBatch::setColour(ownerR, ownerG, ownerB, alphaFactor * fade * alpha);
            }

            // The quad turns about its centre (x, y). The first corner is the turned top-left one,
            // and the others follow from it along the turned sides as top-right, bottom-right and
            // bottom-left, the order the source corners below must match.
            const float c = tableCos(turn), s = tableSin(turn);
            float destination[8];
            destination[0] = x - c * w / 2.0f - s * h / 2.0f;
            destination[1] = y - c * h / 2.0f + s * w / 2.0f;
            destination[2] = destination[0] + c * w;
            destination[3] = destination[1] - s * w;
            destination[4] = destination[0] + c * w + s * h;
            destination[5] = destination[1] + c * h - s * w;
            destination[6] = destination[0] + s * h;
            destination[7] = destination[1] + c * h;

            float rect[4];
            // Above mode 1 the age is left out, so a particle keeps the frame its offset chose for
            // its whole life.
            int32_t frameTime = (system->randomFrameMode > 1 ? 0 : particle->age) + particle->frameOffset;
            // This has to come before getGraphic and getTexture: an animation chooses its current
            // frame here, and those two then answer for that frame.
            picture.renderable->getFrameRect(frameTime, rect);
            // The frames of an animation are pictures of their own: each
            // particle shows the one of its age.
            KGraphic* graphic = picture.renderable->getGraphic();
            if (graphic == nullptr)
                continue;
            if (graphic != bound) {
                bound = graphic;
                HoParticleBatch::bind(bound, picture.blendMode);
            }
            // An atlas region lies somewhere on its page.
            HoTexture* texture = picture.renderable->getTexture();
            if (texture != nullptr && !texture->mapSourceRect(rect, destination))
                continue;
            // Built only after mapSourceRect, so that it takes the rectangle as the page mapping
            // left it.
            const float source[8] = {rect[0], rect[1], rect[2], rect[1], rect[2], rect[3], rect[0], rect[3]};
            HoParticleBatch::addQuad(source, destination);
        }
        // The emitter's own quads are flushed before the sub-emitters bind their pictures.
        HoParticleBatch::flush();
    }

    for (HoParticleSystemInstance* sub : subEmitters)
        sub->render(alpha, preferElementImage);
}
