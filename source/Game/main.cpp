// The program entry. The working directory is the data folder; no argument
// or environment setting is read.
#include "Game/HoGame.h"
#include "Kit/Base/KRandom.h"

#include <ctime>
#include <memory>

int main()
{
    KRandom::crtSeed(static_cast<uint32_t>(std::time(nullptr)));
    auto game = std::make_unique<HoGame>();
    game->makeStatePath();
    game->main();
    game.reset();
    return 0;
}
