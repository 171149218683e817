// HoFigure: a free-standing drawable copy of a scene element (the template,
// usually a hidden element of the scene file) and of the elements whose
// parent it is, one child figure each, recursively.
//
// A figure takes over the template's image, size, angle, depth, pivots and
// scale when bound; from then on its owner moves, turns and scales it
// without touching the element. It shares the element's image, colour and
// blend mode, frame-animation settings and particle definition. A figure is
// in no scene's draw list: its owner ticks it once per tick and draws it.
// Owners: the inventory frame, the untangle strings, the balls and bubbles
// of the two shooters (which derive from it and add fields).
//
// Resources: the first figure bound to a template whose resources nobody
// loaded loads them; the figures of that template then share the load, and
// the last of them to go unloads it. A template the scene loaded itself is
// left to the scene. The template is a kept reference: when its scene's
// state goes first (an unload, a `goto_clean`), the figure gives its emitter
// back while the element is still there and draws nothing from then on.
//
// Main thread only.
#pragma once

#include "Core/EArray.h"
#include "Core/HoKept.h"

class ESceneElement;
class HoContent;
class HoParticleSystemInstance;
class HoScene;

class HoFigure {
public:
    // Binds element when one is given.
    HoFigure(HoScene* scene, ESceneElement* element = nullptr, HoFigure* parent = nullptr);
    ~HoFigure();

    HoFigure(const HoFigure&) = delete;
    HoFigure& operator=(const HoFigure&) = delete;

    // Takes figure away from its owner and sets it to null: the template
    // load and the emitters of the whole tree are given back now, the
    // figures themselves wait in the content's limbo until the end of the
    // frame (deleted at once without one). A figure may be on the stack
    // when its owner lets it go: its emitter's hook can use the item whose
    // frame it is.
    static void retire(HoFigure*& figure, HoContent* content);

    // Takes the element over: its resources (loaded when nobody has), its
    // own emitter for a particle element, size, angle, depth, pivots and
    // scales, and one child figure for every element whose parent it is,
    // placed by the child's local x and y and its depth below or above the
    // template, children ordered by z. Position and z stay the owner's.
    // A figure bound before gives up its emitter first; its children stay.
    void bind(ESceneElement* newElement);

    // Set the value and move every child's by the same difference: turning a
    // figure turns its children's images but does not move them around it.
    void setX(float value);
    void setY(float value);
    void setZ(float value);
    void setAngle(float value);
    // The same for the scales (shifted by a difference, not multiplied),
    // each value raised to 0 when negative.
    void setScaleX(float value);
    void setScaleY(float value);
    // Sets the size with scale 1 and resizes every child to its displayed
    // size times old size / new size (so a growing figure shrinks its
    // children); a new size of 0 leaves the children's displayed sizes as
    // they were. Returns the new size.
    float setWidth(float value);
    float setHeight(float value);
    // Of this figure and all its descendants.
    void setAnimating(bool value);
    // Appends child (no sort, no change of its position).
    void addChild(HoFigure* child);
    // Stable insertion sort by ascending z.
    void sortChildrenByZ();

    // One 10 ms step: the frame time (by the template's frame-animation
    // settings), the emitter, then the children.
    void tick();
    // Draws the children above (z greater than this figure's), the figure,
    // then the others, every one at alpha x factor of its own.
    void draw(float alphaFactor);
    // The emitter step of tick.
    void updateParticles();

    float displayedWidth() const;
    float displayedHeight() const;

    HoKept<ESceneElement> element;      // the template, not owned
    EArray<HoFigure*> children;         // owned, by ascending z after a bind
    HoScene* scene = nullptr;           // whose camera and content drawing uses
    bool animating = true;
    bool particleFigure = false;        // set once it made an emitter
    float angle = 0.0f;                 // degrees
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float x = 0.0f;                     // the pivot point, scene units
    float y = 0.0f;
    float z = 0.0f;                     // relative to the parent figure
    float width = 0.0f;                 // before scaling
    float height = 0.0f;
    float depthBase = 0.0f;             // the template's world depth at bind time
    float pivotX = 0.5f;
    float pivotY = 0.5f;
    float frameTime = 0.0f;
    HoKept<HoParticleSystemInstance> emitter;  // its own until handed back (null once its source went)
    HoFigure* parent = nullptr;         // not owned

private:
    // Gives back the template load and the emitter, down the tree, and
    // forgets the template: what is left draws and ticks nothing.
    void letGo();
    void dropEmitter();
    // The template went: the emitter and the load go back while the element
    // is still there.
    void templateGone();
    void releaseTemplate();
    // Sets field to value (raised to 0 when negative, if asked) and moves
    // the same field of every child by the difference, down the tree.
    void shiftWithChildren(float HoFigure::*field, float value, bool notBelowZero);

    bool holdsTemplateLoad_ = false;  // counted in element->figureLoads
};
