/*
 * Builds a tree of drawable figures from a scene element and its child elements, then moves,
 * animates and draws that tree without writing to the elements. Construction copies the element's
 * values and creates the children recursively. Positions, depths, angles and scales are stored as
 * absolute values in each figure, so a setter passes the difference down the tree and draw() needs
 * no parent transform. Each figure owns its children and deletes them with itself.
 */
#include "MiniGames/HoShooterFigure.h"

#include "Core/HoAngleTables.h"
#include "Core/HoMath.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoScene.h"

#include <algorithm>
#include <cmath>

// The parent is stored before bind() runs, because bind() climbs the parent chain to measure its
// depth.
HoShooterFigure::HoShooterFigure(HoScene* owner, ESceneElement* source, HoShooterFigure* parentFigure)
    : scene(owner), parent(parentFigure)
{
    if (source != nullptr)
        bind(source);
}

// The figure does not take itself out of its parent's list, so one that is still listed there must
// not be deleted on its own.
HoShooterFigure::~HoShooterFigure()
{
    for (HoShooterFigure* child : children)
        delete child;
}

void HoShooterFigure::bind(ESceneElement* source)
{
    element = source;
    width = source->width;
    height = source->height;
    angle = source->angle.numberOr(0.0f);
    depthBase = source->worldDepth;
    pivotX = source->transform.pivotX.numberOr(0.5f);
    pivotY = source->transform.pivotY.numberOr(0.5f);
    setScaleX(source->sx.numberOr(1.0f));
    setScaleY(source->sy.numberOr(1.0f));
    if (scene == nullptr)
        return;
    // Child elements become child figures, recursively (a parent loop in the
    // scene file is cut by the depth limit of the scene's parent chains).
    int depth = 0;
    // A root has depth 0. At the limit a figure still has its own size, scale and pivots but gets
    // no children.
    for (HoShooterFigure* up = parent; up != nullptr; up = up->parent)
        ++depth;
    if (depth >= HoScene::kMaxSceneDepth)
        return;
    ENamedArray<ESceneElement*>& all = scene->elements();
    for (int i = 0; i < all.count; ++i) {
        ESceneElement* child = all.items[i];
        if (child == nullptr || child->parent != source || child == source)
            continue;
        // The new figure has already built its own children around position 0, and the setters
        // then carry them along. With a child at x = 10 and a grandchild at 5, the grandchild is
        // first put at 5 and moves to 15 when the child is set to 10. Depths work out the same
        // way, relative to the root's depth.
        auto* figure = new HoShooterFigure(scene, child, this);
        figure->setX(child->x.numberOr(0.0f) + x);
        figure->setY(child->y.numberOr(0.0f) + y);
        figure->setZ(child->worldDepth - depthBase);
        children.push_back(figure);
    }
    sortChildrenByZ();
}

// Stable, so children of equal z keep the order of the scene's element list.
void HoShooterFigure::sortChildrenByZ()
{
    std::stable_sort(children.begin(), children.end(),
                     [](const HoShooterFigure* a, const HoShooterFigure* b) { return a->z < b->z; });
}

void HoShooterFigure::setX(float value)
{
    const float d = value - x;
    x = value;
    for (HoShooterFigure* child : children)
        child->setX(child->x + d);
}

void HoShooterFigure::setY(float value)
{
    const float d = value - y;
    y = value;
    for (HoShooterFigure* child : children)
        child->setY(child->y + d);
}

void HoShooterFigure::setZ(float value)
{
    const float d = value - z;
    z = value;
    for (HoShooterFigure* child : children)
        child->setZ(child->z + d);
}

void HoShooterFigure::setAngle(float value)
{
    const float d = value - angle;
    angle = value;
    for (HoShooterFigure* child : children)
        child->setAngle(child->angle + d);
}

void HoShooterFigure::setScaleX(float value)
{
    // Raised to 0 before the difference is taken, so children shift only by what was really
    // applied. Each child is limited too: with a parent at 1 and a child at 0.5, setting the
    // parent to 0 and back to 1 leaves the child at 1.
    value = std::max(value, 0.0f);
    const float d = value - scaleX;
    scaleX = value;
    for (HoShooterFigure* child : children)
        child->setScaleX(child->scaleX + d);
}

void HoShooterFigure::setScaleY(float value)
{
    value = std::max(value, 0.0f);
    const float d = value - scaleY;
    scaleY = value;
    for (HoShooterFigure* child : children)
        child->setScaleY(child->scaleY + d);
}

float HoShooterFigure::setWidth(float value)
{
    const float ratio = value != 0.0f ? width / value : 0.0f;
    scaleX = 1.0f;
    width = value;
    if (ratio != 0.0f) {
        for (HoShooterFigure* child : children)
            child->setWidth(child->width * child->scaleX * ratio);
    }
    return width;
}

float HoShooterFigure::setHeight(float value)
{
    const float ratio = value != 0.0f ? height / value : 0.0f;
    scaleY = 1.0f;
    height = value;
    if (ratio != 0.0f) {
        for (HoShooterFigure* child : children)
            child->setHeight(child->height * child->scaleY * ratio);
    }
    return height;
}

void HoShooterFigure::setAnimating(bool on)
{
    animating = on;
    for (HoShooterFigure* child : children)
        child->setAnimating(on);
}

// Appended without sorting, and not taken out of a former parent's list. The caller must do that
// first, or both parents would delete the child.
void HoShooterFigure::addChild(HoShooterFigure* child)
{
    if (child == nullptr)
        return;
    child->parent = this;
    children.push_back(child);
}

// Each figure follows its own animating flag, so children advance even when this one stands still.
void HoShooterFigure::tick()
{
    if (animating && element != nullptr)
        frameTime += 1.0f;
    for (HoShooterFigure* child : children)
        child->tick();
}

// Children with a greater z are drawn first and lie behind this figure's picture; the last loop
// draws the others over it. The two tests are exact opposites, so each child is drawn once.
void HoShooterFigure::draw(float factor)
{
    for (HoShooterFigure* child : children) {
        if (child->z > z)
            child->draw(factor);
    }
    if (element != nullptr && element->renderable != nullptr && !element->hasParticles) {
        const float w = width * scaleX, h = height * scaleY;
        const float c = tableCos(angle), s = tableSin(angle);
        // u and v are the turned width and height edges, and the pivot is the fraction of them
        // that lies on (x, y). At angle 0, a 20 by 10 picture with pivots 0.5 at (100, 50) gets
        // the corners (90, 45), (110, 45), (110, 55) and (90, 55).
        const float u[2] = {w * c, -w * s};
        const float v[2] = {h * s, h * c};
        float quad[8];
        quad[0] = x - pivotX * u[0] - pivotY * v[0];
        quad[1] = y - pivotX * u[1] - pivotY * v[1];
        quad[2] = quad[0] + u[0];
        quad[3] = quad[1] + u[1];
        quad[4] = quad[0] + u[0] + v[0];
        quad[5] = quad[1] + u[1] + v[1];
        quad[6] = quad[0] + v[0];
        quad[7] = quad[1] + v[1];
        float frame[4];
        element->renderable->getFrameRect(roundToInt(frameTime), frame);
        element->drawImage(element->renderable, factor, quad, frame);
    }
    for (HoShooterFigure* child : children) {
        if (!(child->z > z))
            child->draw(factor);
    }
}
