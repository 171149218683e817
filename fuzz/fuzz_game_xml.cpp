// The game description "game.xml": the whole input is the file's bytes, read
// by the game object the engine makes first (no window is opened).
#include "Game/HoGame.h"
#include "Kit/Base/KSystem.h"

#include "FuzzInput.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

bool isUsableSize(float size)
{
    return std::isfinite(size) && size >= 1.0f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One game for the whole run, as in the engine; it prints "Cannot load
    // game.xml." for every broken file, which would drown the fuzzer's output.
    static HoGame* game = [] {
        std::freopen("/dev/null", "w", stdout);
        return new HoGame();
    }();
    KSystem::clearLog();

    HoGameInfo info;
    game->readGameXmlText(info, reinterpret_cast<const char*>(data), size);
    // Whatever the file says, the sizes stay usable, a font scale divides
    // safely and the safe name stays one folder.
    FUZZ_CHECK(isUsableSize(info.screenWidth) && isUsableSize(info.screenHeight));
    FUZZ_CHECK(isUsableSize(info.wideScreenWidth));
    FUZZ_CHECK(info.fontScale == -1.0f || (std::isfinite(info.fontScale) && info.fontScale > 0.0f));
    FUZZ_CHECK(!info.safeGameName.empty() && info.safeGameName.find('/') == std::string::npos);
    FUZZ_CHECK(info.safeGameName != "." && info.safeGameName != "..");
    FUZZ_CHECK(info.gameName.size() < 150);
    return 0;
}
