// The figures of a table match-3 board.
#include "MiniGames/Match3/ETable.h"

#include "Core/HoNameTable.h"
#include "Gameplay/HoReferenceHolders.h"
#include "Kit/KGraphic.h"
#include "MiniGames/Match3/EMatch3.h"
#include "SceneObjects/HoParticle.h"
#include "SceneObjects/HoSceneDraw.h"

#include <algorithm>
#include <cmath>

namespace NSMatch3 {

namespace {

// A named value of the template: false when it exists and is not a nonzero
// number.
bool allowedByTemplate(ESceneElement* templateElement, const char* valueName)
{
    const char* interned = lookupName(valueName);
    // An unknown name is treated like a missing value: the template does not forbid the action.
    if (interned == nullptr)
        return true;
    ENamedValue* value = templateElement->namedValues.find(interned, false);
    return value == nullptr || (value->value.isNumber() && value->value.number != 0);
}

void setFlag(EValue& flag, bool on) { flag.setNumber(on ? 1.0f : 0.0f); }

} // namespace

void EFigure::initFromTemplate(ESceneElement* templateElement, ETable* owner, bool live)
{
    board = owner;
    HoScene* home = templateElement != nullptr ? templateElement->scene : owner->element->scene;
    if (templateElement == nullptr) {
        // A pooled figure forgets the picture and emitter of its last use.
        const ESceneElement blank {};
        ESceneElement::copyFrom(blank);
    }
    // Comes before the copy, so that the template's values are the ones that remain.
    initFromSceneName(home, "");
    if (templateElement != nullptr) {
        ESceneElement::copyFrom(*templateElement);
        setFlag(allowDrop, allowedByTemplate(templateElement, "allow_drop"));
        setFlag(allowMatch, allowedByTemplate(templateElement, "allow_match"));
        setFlag(allowSelect, allowedByTemplate(templateElement, "allow_select"));
    } else {
        setFlag(allowDrop, true);
        setFlag(allowMatch, true);
        setFlag(allowSelect, true);
    }
    EElement::angle = 0;
    // The template's tracks are copied once, into a list held by shared pointer; copyFrom later
    // shares that list among the copies of this figure.
    auto copies = std::make_shared<Animations>();
    if (templateElement != nullptr && home != nullptr) {
        for (ESceneElementProperty* track : home->tracks) {
            if (track != nullptr && track->element == templateElement)
                copies->push_back(std::make_unique<EElementAnimation>(*track));
        }
    }
    animations = std::move(copies);
    takeEmitter();
    selfValue.setElement(this);
    if (templateElement != nullptr && home != nullptr) {
        for (ESceneElement* child : home->elements()) {
            // Direct children are taken here and deeper ones by the recursion. An element that is
            // its own parent is skipped, as it would recurse without end.
            if (child->parent != templateElement || child == templateElement)
                continue;
            EFigure* figure = owner->takeFigure();
            figure->initFromTemplate(child, owner, live);
            // The figure has two bases with a parent each: one carries the board transform, the
            // other the scene element's, so both are set.
            figure->EElement::parent = this;
            figure->ESceneElement::parent = this;
            childFigures.push_back(figure);
        }
    }
    if (live)
        owner->live.push_back(this);
    if (ESceneElement::parent == nullptr) {
        // update() adds the element's own position to the one from the cell, so a figure without
        // an element parent starts at zero to sit on its cell.
        ESceneElement::x.setNumber(0.0f);
        ESceneElement::y.setNumber(0.0f);
    }
}

// Works with copyFrom to duplicate a whole subtree: copyFrom calls this for each child, and this
// calls copyFrom for the new copy.
void EFigure::attachCopy(EFigure* source)
{
    EFigure* copy = board->takeFigure();
    copy->copyFrom(source, nullptr);
    copy->EElement::parent = this;
    copy->ESceneElement::parent = this;
    board->live.push_back(copy);
    childFigures.push_back(copy);
}

// Expects a figure without children, since copies are appended to childFigures and earlier ones
// are not cleared. The children of pattern, when given, are added to those of the prototype.
void EFigure::copyFrom(EFigure* prototype, EFigure* pattern)
{
    EElement::x = prototype->EElement::x;
    EElement::y = prototype->EElement::y;
    EElement::sx = prototype->EElement::sx;
    EElement::sy = prototype->EElement::sy;
    ox = prototype->ox;
    oy = prototype->oy;
    EElement::angle = prototype->EElement::angle;
    EElement::width = prototype->EElement::width;
    EElement::height = prototype->EElement::height;
    EElement::r = prototype->EElement::r;
    EElement::g = prototype->EElement::g;
    EElement::b = prototype->EElement::b;
    EElement::a = prototype->EElement::a;
    depthKey = prototype->depthKey;
    // Running board effects are not taken over from the prototype, so the copy starts with no
    // steps counted.
    effectSteps = 0;
    busy = false;
    ESceneElement::copyFrom(*prototype);
    // getProperty hands this value to scripts for a child figure, so it must name the copy and not
    // the prototype.
    selfValue.setElement(this);
    animations = prototype->animations;
    kindCode = prototype->kindCode;
    board = prototype->board;
    // A prototype that is busy yields a copy with all three permissions off, even if its own
    // values allow them.
    setFlag(allowDrop, prototype->allowDrop.isNumber() && prototype->allowDrop.number != 0 && prototype->idle());
    setFlag(allowSelect,
            prototype->allowSelect.isNumber() && prototype->allowSelect.number != 0 && prototype->idle());
    setFlag(allowMatch, prototype->allowMatch.isNumber() && prototype->allowMatch.number != 0 && prototype->idle());
    velocityX = velocityY = 0;
    emitPulseValue.setNumber(0.0f);
    sleepTime.setNumber(0.0f);
    spring = true;
    visible = true;
    takeEmitter();
    for (EFigure* child : prototype->childFigures)
        attachCopy(child);
    if (pattern != nullptr) {
        for (EFigure* child : pattern->childFigures)
            attachCopy(child);
    }
}

void EFigure::takeEmitter()
{
    // An emitter element's figures each run an emitter of their own, ticked
    // and drawn with the figure; one never shared with another element.
    if (hasParticles && particles == nullptr)
        particles = particlePools().obtainInstance(nullptr);
}

// Readies the figure and its subtree for reuse. The children leave the live list and go back to
// the board here; taking this figure itself off that list is left to the caller.
void EFigure::unlink()
{
    recycleParticleEmitters();
    animations.reset();
    deleteEffects();
    ESceneElement::deleteEffects();
    for (EFigure* child : childFigures) {
        auto& list = board->live;
        auto at = std::find(list.begin(), list.end(), child);
        if (at != list.end()) {
            *at = list.back();
            // Moving the last entry into the gap avoids shifting the list, but it changes the
            // order of the live figures.
            list.pop_back();
        }
        // The child gives up its own children before it is freed, while its links are still
        // intact.
        child->unlink();
        board->freeFigure(child);
    }
    childFigures.clear();
    cell = nullptr;
    EElement::parent = nullptr;
    children.clear();
}

EValue* EFigure::getProperty(const char* propertyName)
{
    // Names are compared by address, so propertyName must be an interned pointer; equal text
    // elsewhere in memory would not match. Built-in names win over child figures, and those win
    // over the element's properties.
    const char* const kRow = internName("row");
    const char* const kColumn = internName("column");
    const char* const kDrop = internName("isAllowedDrop");
    const char* const kSelect = internName("isAllowedSelect");
    const char* const kMatch = internName("isAllowedMatch");
    const char* const kPulse = internName("emit_pulse");
    const char* const kSleep = internName("sleep_time");
    if (propertyName == kRow)
        return &rowValue;
    if (propertyName == kColumn)
        return &columnValue;
    if (propertyName == kDrop)
        return &allowDrop;
    if (propertyName == kSelect)
        return &allowSelect;
    if (propertyName == kMatch)
        return &allowMatch;
    if (propertyName == kPulse)
        return &emitPulseValue;
    if (propertyName == kSleep)
        return &sleepTime;
    for (EFigure* child : childFigures) {
        // The null test keeps a null request from matching a child that has no name.
        if (child->name == propertyName && propertyName != nullptr)
            return &child->selfValue;
    }
    return ESceneElement::getProperty(propertyName);
}

void EFigure::visitScriptValues(HoReferenceVisitor& visitor)
{
    for (EValue* value : {&rowValue, &columnValue, &allowDrop, &allowSelect, &allowMatch, &emitPulseValue, &sleepTime})
        visitValue(visitor, "a figure's built-in value", *value);
    ESceneElement::visitScriptValues(visitor);
}

void EFigure::update()
{
    if (sleepTime.isNumber()) {
        sleepTime.number -= 0.01f;
        // A sleeping figure counts as busy: a sleep of 0.5 keeps it from being idle for about 50
        // updates.
        if (sleepTime.number > 0)
            ++effectSteps;
    }
    if (animations != nullptr) {
        for (const auto& copy : *animations)
            copy->apply(*this);
    }
    if (emitPulseValue.isNumber() && emitPulseValue.number != 0) {
        emitPulse(emitPulseValue.number);
        // Cleared after use, so a value set by a script fires one pulse and not one per update.
        emitPulseValue.setNumber(0.0f);
    }
    if (spring) {
        // A damped spring towards 0: from 10 at rest the position goes to 9 and then 7.2, and
        // after swinging past 0 it settles there.
        EElement::x += velocityX;
        EElement::y += velocityY;
        velocityX = 0.9f * velocityX - 0.1f * EElement::x;
        velocityY = 0.9f * velocityY - 0.1f * EElement::y;
    }
    advanceAnimation();
    purgeEffects();
    // Does the same bookkeeping as EElement::update, which is not called from here.
    busy = effectSteps > 0;
    effectSteps = 0;
    // Effects that scripts start on the figure's element (moves, fades...).
    tickEffects();

    const ETransform* chain = EElement::parent;
    const auto* part = dynamic_cast<const EElement*>(chain);
    // Figures hung on another figure take the plain branch below; the board transform is worked
    // out for those held by a cell or by the board itself.
    if (part != nullptr && (part->kind == kCellPart || part->kind == kBoardPart)) {
        float point[2] = {0, 0};
        if (part->kind == kCellPart) {
            const auto* holder = static_cast<const EField*>(part);
            // The movement offset enters before the transforms, so it is scaled and turned along
            // with the figure. In a cell at (200, 100), an offset of -80 in y gives (200, 20)
            // before the board's transform, when scales are 1 and nothing is turned.
            point[0] = holder->figureX;
            point[1] = holder->figureY;
        }
        // The figure's own transform first, then the chain.
        float scale[2] = {1, 1};
        float turned = 0;
        ETransform::toWorld(point, scale, turned);
        // Values pinned by the element's effects are its own values inside
        // the cell: taken now, and kept out of the board-space update, which
        // would put them back in place of the board-space ones.
        if (holdPosition) {
            ESceneElement::x.setNumber(heldX);
            ESceneElement::y.setNumber(heldY);
        }
        if (holdAngle)
            ESceneElement::angle.setNumber(heldAngle);
        if (holdScaleX)
            ESceneElement::sx.setNumber(heldScaleX);
        if (holdScaleY)
            ESceneElement::sy.setNumber(heldScaleY);
        bool* const pins[4] = {&holdPosition, &holdAngle, &holdScaleX, &holdScaleY};
        bool pinned[4];
        for (int i = 0; i < 4; ++i) {
            pinned[i] = *pins[i];
            *pins[i] = false;
        }
        // The board-space values are in place just for the update and tick below. Without the
        // restore, the cell's position and scale would be added again at the next update.
        const EValue savedX = ESceneElement::x, savedY = ESceneElement::y, savedSx = ESceneElement::sx,
                     savedSy = ESceneElement::sy, savedAngle = ESceneElement::angle;
        ESceneElement::x.setNumber(ESceneElement::x.numberOr(0.0f) + point[0]);
        ESceneElement::y.setNumber(ESceneElement::y.numberOr(0.0f) + point[1]);
        ESceneElement::sx.setNumber(ESceneElement::sx.numberOr(1.0f) * scale[0]);
        ESceneElement::sy.setNumber(ESceneElement::sy.numberOr(1.0f) * scale[1]);
        // The chain's angle is in radians and turns the other way: a quarter turn of the chain
        // takes 90 from the element's degrees.
        ESceneElement::angle.setNumber(ESceneElement::angle.numberOr(0.0f) - turned * 180.0f / 3.14159265f);
        ESceneElement::update();
        ESceneElement::tick();
        ESceneElement::x = savedX;
        ESceneElement::y = savedY;
        ESceneElement::sx = savedSx;
        ESceneElement::sy = savedSy;
        ESceneElement::angle = savedAngle;
        // The pins return after the element's own values are back, so the effects go on holding
        // values inside the cell.
        for (int i = 0; i < 4; ++i)
            *pins[i] = pinned[i];
    } else {
        ESceneElement::update();
        ESceneElement::tick();
    }
    depthKey = ESceneElement::z.numberOr(0.0f);
    // A child's tick may run a hook that empties the board (which lets this
    // figure's children go) or takes the board away: by index, the bound
    // read again, and no further once the board went.
    for (size_t i = 0; i < childFigures.size(); ++i) {
        childFigures[i]->update();
        if (board != nullptr && board->retired)
            return;
    }
}

void EFigure::render(float alpha)
{
    // Takes in the alpha of the direct parent; those further up are not multiplied in here.
    if (ESceneElement::parent != nullptr)
        alpha *= ESceneElement::parent->a.numberOr(1.0f);
    // A newly spawned figure starts outside its cell, so it is cut to the cell's quad until the
    // cell comes to rest. The stencil begun here must be ended below, so a return in between would
    // leave it on.
    const bool clip = cell != nullptr && cell->spawned;
    if (clip) {
        float quad[8];
        cell->localQuad(quad);
        cell->transformQuad(quad);
        HoMaskRenderer::instance().beginStencil(quad);
    }
    ESceneElement::draw(alpha, false, true);
    if (cell != nullptr && cell->lightTimer > 0 && renderable != nullptr && visible) {
        const float t = cell->lightTimer, h = cell->lightPeriod / 2;
        // The glow rises and falls evenly: with a period of 10 the factor is 0 at 10, 0.5 at 7.5,
        // 1 at 5 and 0.4 at 2. A period of zero or less gives no glow and avoids the division.
        const float factor = h <= 0 ? 0.0f : (t >= h ? 1 - (t - h) / h : t / h);
        const int8_t blend = renderable->blendMode;
        renderable->blendMode = 2;
        drawFrame(alpha * factor);
        // The renderable may be shown by other elements as well, so its blend mode is put back
        // right after the extra draw.
        renderable->blendMode = blend;
    }
    if (clip)
        HoMaskRenderer::endStencil();
}

void EFigure::emitPulse(float strength)
{
    if (board == nullptr || cell == nullptr)
        return;
    // Half the board's diagonal is the reach; figures at that distance or beyond feel nothing.
    const float radius = std::sqrt(board->width * board->width + board->height * board->height) / 2;
    for (auto& other : board->cells) {
        if (other.get() == cell || other->figure == nullptr)
            continue;
        const float dx = cell->x - other->x, dy = cell->y - other->y;
        const float r = std::sqrt(dx * dx + dy * dy);
        if (r >= radius)
            continue;
        // Dividing by r turns dx and dy into a direction, and the tiny addend avoids a division by
        // zero for cells at the same spot. With strength 3 and radius 100, a figure 50 to the
        // right gains 1.5 in velocityX, away from this one; a negative strength pulls.
        const float k = (1 - r / radius) * strength / (r + 1e-8f);
        other->figure->velocityX -= k * dx;
        other->figure->velocityY -= k * dy;
    }
}

} // namespace NSMatch3
