/*
 * Copies a template element and the elements parented to it into a tree of figures, then moves,
 * animates and draws that tree on its own numbers. Binding fills in size, angle, depth and scale,
 * makes the emitter and builds child figures through the constructor, which binds again one level
 * down. Setters push a change down the tree as a difference, so children keep their offsets. The
 * tree shares two things with the template element: the figureLoads count and the emitter pools.
 * Both are reached through element, so that pointer has to outlive the calls that give them back.
 */
#include "Gameplay/HoFigure.h"

#include "Core/HoAngleTables.h"
#include "Core/HoMath.h"
#include "Gameplay/HoContent.h"
#include "Gameplay/HoRetired.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoParticle.h"
#include "SceneObjects/HoParticleSystemInstance.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoScene.h"

namespace {

bool isParticleElement(const ESceneElement* element)
{
    return element->hasParticles && element->particleSystem != nullptr;
}

float notNegative(float value) { return value < 0.0f ? 0.0f : value; }

} // namespace

HoFigure::HoFigure(HoScene* ownerScene, ESceneElement* templateElement, HoFigure* parentFigure)
    : scene(ownerScene), parent(parentFigure)
{
    // Registered before bind, so the callback is in place by the time a template is kept.
    element.dropCalls<&HoFigure::templateGone>(this);
    if (templateElement != nullptr)
        bind(templateElement);
}

HoFigure::~HoFigure()
{
    // releaseTemplate leaves element set, because dropEmitter still needs it to reach the pools.
    // After letGo both calls find nothing to do.
    releaseTemplate();
    dropEmitter();
    children.deleteAll();
}

void HoFigure::releaseTemplate()
{
    // The flag limits a figure to one decrement however often this runs. With three figures on a
    // template the count goes 3, 2, 1, 0 and the third release unloads.
    if (!holdsTemplateLoad_ || element == nullptr)
        return;
    holdsTemplateLoad_ = false;
    if (element->figureLoads > 0 && --element->figureLoads == 0)
        element->unloadResources();
}

void HoFigure::templateGone()
{
    dropEmitter();
    releaseTemplate();
    // Cleared last, since both calls above go through element. Children are not visited: they
    // registered the same callback for their own templates.
    element = nullptr;
}

void HoFigure::letGo()
{
    dropEmitter();
    releaseTemplate();
    element = nullptr;
    particleFigure = false;
    // Children hold loads and emitters of their own, so the walk has to reach them now rather than
    // at their deletion.
    for (HoFigure* child : children)
        child->letGo();
}

void HoFigure::retire(HoFigure*& figure, HoContent* content)
{
    HoFigure* going = figure;
    // The owner's pointer is emptied before anything is given back, so code that runs during letGo
    // finds null there instead of a half-released figure.
    figure = nullptr;
    if (going == nullptr)
        return;
    going->letGo();
    HoRetiredObjects* limbo = content != nullptr ? content->openLimbo() : nullptr;
    if (limbo == nullptr) {
        delete going;
        return;
    }
    limbo->retire(going);
    content->countRetirement();
}

void HoFigure::dropEmitter()
{
    if (emitter == nullptr)
        return;
    // The emitter came from the element's pools and goes back to them, its
    // live particles with it.
    if (element != nullptr)
        element->particlePools().recycleInstance(emitter);
    // With the element already gone there is no pool to return to, and the emitter is just
    // forgotten.
    emitter = nullptr;
}

void HoFigure::bind(ESceneElement* newElement)
{
    // Must come before element changes: the emitter belongs to the old element's pools.
    if (emitter != nullptr) {
        dropEmitter();
        particleFigure = false;
    }
    // Binding the same element again keeps the load it already holds, and the block below is then
    // skipped.
    if (newElement != element)
        releaseTemplate();
    element = newElement;
    if (element == nullptr)
        return;

    // Three cases: figures already share a load, so the count rises from, say, 2 to 3; nobody
    // loaded, so this figure loads and the count starts at 1; or drawing loaded it, so nothing is
    // counted and this figure will not unload it.
    if (!holdsTemplateLoad_) {
        if (element->figureLoads > 0) {
            ++element->figureLoads;
            holdsTemplateLoad_ = true;
        } else if (!element->loadedByDrawing) {
            element->loadResources();
            element->figureLoads = 1;
            holdsTemplateLoad_ = true;
        }
    }

    if (element->renderable != nullptr && isParticleElement(element)) {
        emitter = element->particlePools().obtainInstance(nullptr);
        // Placed by the figure (no placement element): the position is the
        // figure's, set on every later tick.
        emitter->start(element, true, scene, nullptr, 0.0f, 0.0f, element->worldDepth);
        emitter->positionX = x;
        emitter->positionY = y;
        // Stays set after updateParticles hands a finished emitter back, so draw shows nothing
        // then instead of falling through to the plain image.
        particleFigure = true;
    }

    width = element->width;
    height = element->height;
    angle = element->angle.numberOr(0.0f);
    depthBase = element->worldDepth;
    pivotX = element->transform.pivotX.numberOr(0.5f);
    pivotY = element->transform.pivotY.numberOr(0.5f);
    // On a first bind the scales are set while there are no children. Done after the loop below,
    // going from 1 to 2 would also add 1 to the scale of each child.
    setScaleX(notNegative(element->transform.scaleX.numberOr(1.0f)));
    setScaleY(notNegative(element->transform.scaleY.numberOr(1.0f)));

    // Elements whose parents form a loop in the scene file would make child
    // figures without end: the copy stops at the scene's parent-chain limit.
    int depth = 0;
    for (const HoFigure* up = parent; up != nullptr; up = up->parent)
        ++depth;
    if (scene != nullptr && depth < HoScene::kMaxSceneDepth) {
        for (ESceneElement* candidate : scene->elements()) {
            if (candidate == nullptr || candidate->parent != element)
                continue;
            // The constructor binds the candidate, so its whole subtree exists, placed around 0,
            // before the setters below shift it. With this figure at x 100, a child at local 10
            // and a grandchild at local 5, the grandchild starts at 5 and ends at 115.
            auto* child = new HoFigure(scene, candidate, this);
            child->setX(candidate->x.numberOr(0.0f) + x);
            child->setY(candidate->y.numberOr(0.0f) + y);
            // Depths add up the same way: for world depths 10, 12 and 15 the child gets 2, and the
            // grandchild goes from 3 to 5.
            child->setZ(candidate->worldDepth - depthBase);
            child->parent = this;
            children.add(child);
        }
    }
    sortChildrenByZ();
}

void HoFigure::shiftWithChildren(float HoFigure::*field, float value, bool notBelowZero)
{
    if (notBelowZero)
        value = notNegative(value);
    // Taken after the clamp, so children move by what this figure really moved. Setting scale 0.5
    // to -1 gives 0 and a difference of -0.5; a child at 0.3 would reach -0.2 and is itself raised
    // to 0.
    const float d = value - this->*field;
    this->*field = value;
    for (HoFigure* child : children)
        child->shiftWithChildren(field, child->*field + d, notBelowZero);
}

void HoFigure::setX(float value) { shiftWithChildren(&HoFigure::x, value, false); }
void HoFigure::setY(float value) { shiftWithChildren(&HoFigure::y, value, false); }
void HoFigure::setZ(float value) { shiftWithChildren(&HoFigure::z, value, false); }
void HoFigure::setAngle(float value) { shiftWithChildren(&HoFigure::angle, value, false); }
void HoFigure::setScaleX(float value) { shiftWithChildren(&HoFigure::scaleX, value, true); }
void HoFigure::setScaleY(float value) { shiftWithChildren(&HoFigure::scaleY, value, true); }

float HoFigure::setWidth(float value)
{
    // Needs the old width, so it is computed before the assignment. Going from 100 to 200 gives
    // 0.5, and a child displayed 40 wide becomes 20.
    const float ratio = value != 0.0f ? width / value : 1.0f;
    scaleX = 1.0f;
    width = value;
    for (HoFigure* child : children)
        child->setWidth(child->width * child->scaleX * ratio);
    return width;
}

float HoFigure::setHeight(float value)
{
    const float ratio = value != 0.0f ? height / value : 1.0f;
    scaleY = 1.0f;
    height = value;
    for (HoFigure* child : children)
        child->setHeight(child->height * child->scaleY * ratio);
    return height;
}

void HoFigure::setAnimating(bool value)
{
    animating = value;
    for (HoFigure* child : children)
        child->setAnimating(value);
}

void HoFigure::addChild(HoFigure* child)
{
    child->parent = this;
    children.add(child);
}

void HoFigure::sortChildrenByZ()
{
    for (int i = 1; i < children.count; ++i) {
        HoFigure* moving = children.items[i];
        int j = i - 1;
        // The strict comparison leaves children of equal z in their existing order, which is also
        // their drawing order.
        while (j >= 0 && children.items[j]->z > moving->z) {
            children.items[j + 1] = children.items[j];
            --j;
        }
        children.items[j + 1] = moving;
    }
}

float HoFigure::displayedWidth() const { return width * scaleX; }
float HoFigure::displayedHeight() const { return height * scaleY; }

void HoFigure::tick()
{
    // A paused figure keeps its frame, but its emitter and children are still stepped below.
    if (animating && element != nullptr) {
        const float end = static_cast<float>(element->animateTo);
        // A start above the end means playing backwards: the time falls by the speed and stops at
        // animateTo.
        if (element->animateFrom > element->animateTo) {
            frameTime -= element->animationSpeed;
            if (frameTime <= end) {
                frameTime = end;
                element->animationActive = false;
            }
        } else {
            frameTime += element->animationSpeed;
            // From frame 0 or later the time runs on without a limit.
            if (element->animateFrom >= 0) {
                // animationActive lives on the shared element, so this shows to whatever else
                // reads the template.
                element->animationActive = false;
            } else if (frameTime >= end) {
                frameTime = end;
                element->animationActive = false;
            }
        }
    }
    updateParticles();
    for (HoFigure* child : children)
        child->tick();
}

void HoFigure::updateParticles()
{
    if (element == nullptr || !isParticleElement(element) || emitter == nullptr)
        return;
    element->visible = true;
    const float speed = element->speed.numberOr(0.0f);
    if (!emitter->started) {
        emitter->start(element, true, scene, nullptr, 0.0f, 0.0f, element->worldDepth);
        if (speed > 0.5f)
            emitter->preEmit();
    } else {
        emitter->positionX = x;
        emitter->positionY = y;
    }
    if (emitter == nullptr)
        return;
    // The argument is twice the speed, rounded: speed 0.5 passes 1 and speed 1 passes 2. A paused
    // figure passes the reset mode instead.
    emitter->update(animating ? roundToInt(2.0 * static_cast<double>(speed)) : HoParticleSystemInstance::kModeReset);
    // A loop hook may have given it back already.
    if (emitter != nullptr && !emitter->running)
        dropEmitter();
}

void HoFigure::draw(float alphaFactor)
{
    // Greater z lies further back, so those children go first and end up beneath the figure. With
    // this figure at 0 and children at -1, 0 and 3, the order is 3, the figure, -1, 0.
    for (HoFigure* child : children) {
        if (child->z > z)
            child->draw(alphaFactor);
    }

    if (element != nullptr && element->renderable != nullptr) {
        if (particleFigure) {
            if (emitter != nullptr) {
                emitter->positionX = x;
                emitter->positionY = y;
                emitter->render(element->alpha.numberOr(0.0f) * alphaFactor, false);
            }
        } else {
            const float w = width * scaleX, h = height * scaleY;
            const float s = tableSin(angle), c = tableCos(angle);
            // u is the rotated width edge and v the rotated height edge. A positive angle turns
            // the width edge towards smaller y.
            const float ux = w * c, uy = -w * s;
            const float vx = h * s, vy = h * c;
            float quad[8];
            // Stepping back from (x, y) by the pivot fractions of both edges keeps the pivot point
            // fixed under rotation and scaling. At angle 0 with size 100 by 50, pivots 0.5 and
            // position (200, 100), the first corner is (150, 75) and the opposite one (250, 125).
            quad[0] = x - pivotX * ux - pivotY * vx;
            quad[1] = y - pivotX * uy - pivotY * vy;
            quad[2] = quad[0] + ux;
            quad[3] = quad[1] + uy;
            quad[4] = quad[0] + ux + vx;
            quad[5] = quad[1] + uy + vy;
            quad[6] = quad[0] + vx;
            quad[7] = quad[1] + vy;
            if (element->isQuadVisible(quad)) {
                float frame[4];
                element->renderable->getFrameRect(roundToInt(frameTime), frame);
                element->drawImage(element->renderable, alphaFactor, quad, frame);
            }
        }
    }

    for (HoFigure* child : children) {
        // The exact complement of the first pass, so a child is drawn in one pass or the other,
        // not both.
        if (!(child->z > z))
            child->draw(alphaFactor);
    }
}
