#include "Gameplay/HoContent.h"

#include "Game/Strova.h"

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
        // The display mode and the sound volumes follow the options every tick.
        if (engine_)
            engine_->updateFullscreenState();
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
