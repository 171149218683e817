#include "Gameplay/HoContent.h"

#include "Game/Strova.h"

#include <mutex>
#include <utility>

namespace {
std::mutex g_factoryLock;
HoContent::Factory g_factory;
} // namespace

void HoContent::setFactory(Factory factory)
{
    std::lock_guard lock(g_factoryLock);
    g_factory = std::move(factory);
}

std::unique_ptr<HoContent> HoContent::create(Strova* engine, const char* folder, const char* name)
{
    Factory factory;
    {
        std::lock_guard lock(g_factoryLock);
        factory = g_factory;
    }
    if (factory)
        return factory(engine, folder, name);
    return std::make_unique<HoContent>(engine, folder, name);
}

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
