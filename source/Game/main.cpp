// The program entry. The working directory is the data folder; no argument
// is read, and one environment switch: STROVA_MESSAGES=1 shows the engine's
// messages (script errors, print, dump) and its log on standard error, for
// people writing games. Without it the messages are dropped and the log stays
// in memory.
#include "Core/HoMessages.h"
#include "Game/HoGame.h"
#include "Kit/Base/KRandom.h"
#include "Kit/Base/KSystem.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

namespace {

// A message that reaches the hook is written to the log next, which the
// switch echoes: the hook only has to let it through.
void passMessageToLog(const char*, void*, Strova*) {}

void applyMessageSwitch()
{
    const char* messages = std::getenv("STROVA_MESSAGES");
    if (messages == nullptr || std::strcmp(messages, "1") != 0)
        return;
    KSystem::setLogEcho(true);
    HoMessages::installHook(passMessageToLog, nullptr);
}

} // namespace

int main()
{
    applyMessageSwitch();
    KRandom::crtSeed(static_cast<uint32_t>(std::time(nullptr)));
    auto game = std::make_unique<HoGame>();
    game->makeStatePath();
    game->main();
    const bool lostDisplay = game->lostDisplay();
    game.reset();
    if (lostDisplay) {
        std::fputs("The connection to the display was lost: the game saved what it could and ended.\n", stderr);
        return 1;
    }
    return 0;
}
