/*
 * Passes message texts to one process-wide hook and then to the system log; without a hook,
 * neither gets them. reportOnce filters out texts already told, then goes through report. One lock
 * guards the hook and the told texts, while the level is a separate atomic.
 */
#include "Core/HoMessages.h"

#include "Kit/Base/KSystem.h"

#include <atomic>
#include <mutex>
#include <string>
#include <unordered_set>

namespace {

struct Installed {
    HoMessageHook hook = nullptr;
    void* userData = nullptr;
    Strova* engine = nullptr;
};

std::mutex gLock;
Installed gInstalled;
// The texts reportOnce told since the hook was installed. Errors whose texts
// carry changing values could fill it without end: past this many texts new
// ones are told every time.
constexpr size_t kMaxToldTexts = 10000;
std::unordered_set<std::string> gTold;
std::atomic<int> gLevel{0};

Installed installed()
{
    std::lock_guard<std::mutex> lock(gLock);
    return gInstalled;
}

void install(const Installed& hook)
{
    std::lock_guard<std::mutex> lock(gLock);
    gInstalled = hook;
    // A text told to the earlier hook can then reach the new one too.
    gTold.clear();
}

} // namespace

namespace HoMessages {

void installHook(HoMessageHook hook, void* userData, Strova* engine)
{
    install({hook, hook ? userData : nullptr, hook ? engine : nullptr});
}

bool hasHook() { return installed().hook != nullptr; }

void setLevel(int level) { gLevel.store(level, std::memory_order_relaxed); }

int level() { return gLevel.load(std::memory_order_relaxed); }

bool report(const char* text)
{
    if (text == nullptr || level() < 0)
        return false;
    // The hook runs from a copy, outside the lock, so it may itself report or install a hook
    // without deadlock.
    Installed current = installed();
    if (current.hook == nullptr)
        return false;
    current.hook(text, current.userData, current.engine);
    KSystem::log("%s", text);
    return true;
}

bool reportOnce(const char* text)
{
    if (text == nullptr || level() < 0)
        return false;
    {
        std::lock_guard<std::mutex> lock(gLock);
        if (gInstalled.hook == nullptr || gTold.count(text) != 0)
            return false;
        if (gTold.size() < kMaxToldTexts)
            gTold.insert(text);
    }
    // The lock must be released by here, since report takes it again and it is not recursive.
    return report(text);
}

} // namespace HoMessages

HoMessageHookScope::HoMessageHookScope(HoMessageHook hook, void* userData, Strova* engine)
{
    Installed previous = installed();
    previousHook_ = previous.hook;
    previousUserData_ = previous.userData;
    previousEngine_ = previous.engine;
    HoMessages::installHook(hook, userData, engine);
}

HoMessageHookScope::~HoMessageHookScope()
{
    // This also clears the told texts. Nested scopes must end in reverse order, or an inner
    // scope's hook is put back.
    HoMessages::installHook(previousHook_, previousUserData_, previousEngine_);
}
