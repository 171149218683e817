#include "Gameplay/HoContent.h"

#include "Core/HoScreenMetrics.h"
#include "Game/Strova.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoSceneParts.h"

HoContent::HoContent(Strova* engine, const char* folder, const char* name)
    : engine_(engine), folder_(folder), name_(name)
{
}

HoContent::~HoContent() = default;

void HoContent::startup() { started_ = true; }

void HoContent::update(int grantedTicks)
{
    int ticks = grantedTicks;
    if (forcedTickCount_ != 0) {
        ticks = forcedTickCount_;
        forcedTickCount_ = 0;
    }
    for (int i = 0; i < ticks; ++i) {
        tick();
        if (engine_)
            engine_->input().endTick();
    }
}

void HoContent::tick() { ++tickCounter_; }

void HoContent::render() {}

HoScene* HoContent::findScene(const char*) const { return nullptr; }
void HoContent::gotoScene(HoScene*, ESceneElement*) {}
void HoContent::openScene(HoScene*, ESceneElement*, bool) {}
void HoContent::closeScene(HoScene*, int) {}

void HoPointerSlots::clearForUpdate()
{
    pointedElement = nullptr;
    lookPointed = lookClicked = nullptr;
    pickPointed = pickClicked = nullptr;
    useTargetPointed = useTargetClicked = nullptr;
    gotoPointed = gotoClicked = nullptr;
    slidePointed = slideClicked = nullptr;
    handTargetPointed = dropTarget = nullptr;
    droppedItem = nullptr;
    clickedElement = nullptr;
    clickHandled = false;
    movePointed = dragElement = nullptr;
    drag = DragRecord{};
    pressConsumed = false;
}

bool isPointOnScreen(float x, float y)
{
    const HoScreenMetrics& screen = screenMetrics();
    return x >= screen.offsetX && x < screen.offsetX + screen.width && y >= screen.offsetY &&
           y < screen.offsetY + screen.height;
}

bool HoContent::dropHeldElementOfScene(HoScene* scene)
{
    ESceneElement* held = heldElement_;
    if (held == nullptr)
        return false;
    ESceneElement* target = held->hoInfo != nullptr ? held->hoInfo->targetElement : nullptr;
    if (held->scene == scene || (target != nullptr && target->scene == scene)) {
        held->releaseFromHand();
        heldElement_ = nullptr;
    }
    return true;
}
