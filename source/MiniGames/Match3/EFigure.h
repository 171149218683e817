// NSMatch3::EFigure: a piece of a table match-3 board, and the prototypes,
// markers and child figures made the same way. A figure is both a board part
// (its offset inside its cell, its effects, its spring) and a scene element
// (its picture and script properties), drawn by the board's renderer rather
// than by the scene. Figures come from the board's pool and go back to its
// free list; none is deleted while the board lives.
#pragma once

#include "Core/HoKept.h"
#include "Core/HoLiveObjects.h"
#include "MiniGames/Match3/EElement.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/ESceneElementProperty.h"

#include <memory>
#include <vector>

namespace NSMatch3 {

class EFigure : public EElement, public ESceneElement {
public:
    EFigure() : EElement(kFigurePart) { liveobjects::madeWhole(this); }
    ~EFigure() override
    {
        keptrefs::releasedWhole(this);
        liveobjects::freedWhole(this);
    }

    // The element tick and render of the scene run the board part's.
    void tick() override { update(); }
    void render(float alpha) override;
    void update() override;
    EValue* getProperty(const char* propertyName) override;
    void visitScriptValues(HoReferenceVisitor& visitor) override;
    // A figure's effects are the board's (bounce, implode...); the scene
    // element's visual effects clear themselves with the element.
    using EElement::deleteEffects;

    // Builds a prototype or marker from a template element (null: a figure
    // without a picture in the board element's scene).
    void initFromTemplate(ESceneElement* templateElement, ETable* owner, bool live);
    // Makes this pooled figure a copy of prototype, with the pattern's child
    // figures attached (pattern may be null).
    void copyFrom(EFigure* prototype, EFigure* pattern);
    // Releases what the figure holds: its effects, its particle emitter, its
    // share of the animation copies and its child figures.
    void unlink();
    void emitPulse(float strength);

    int kindCode = -1;
    // The template's scene tracks, relocated onto figures. A prototype makes
    // them and its copies share them; the last figure to let go frees them.
    using Animations = std::vector<std::unique_ptr<EElementAnimation>>;
    std::shared_ptr<const Animations> animations;
    EValue allowDrop = EValue::makeNumber(1.0f);
    EValue allowSelect = EValue::makeNumber(1.0f);
    EValue allowMatch = EValue::makeNumber(1.0f);
    EFigure* freeLink = nullptr;
    ETable* board = nullptr;
    std::vector<EFigure*> childFigures;
    EField* cell = nullptr;
    EValue rowValue = EValue::makeNumber(0.0f);
    EValue columnValue = EValue::makeNumber(0.0f);
    float velocityX = 0, velocityY = 0;
    EValue emitPulseValue = EValue::makeNumber(0.0f);
    bool spring = true;
    EValue sleepTime = EValue::makeNumber(0.0f);

    bool canFall() const { return allowDrop.isNumber() && allowDrop.number != 0 && idle(); }
    bool canSelect() const { return allowSelect.isNumber() && allowSelect.number != 0 && idle(); }
    bool canMatch() const { return allowMatch.isNumber() && allowMatch.number != 0 && idle(); }

private:
    void attachCopy(EFigure* source);
    void takeEmitter();
};

} // namespace NSMatch3
