// The content's bound globals as a row of the holder table
// (HoReferenceHolders.h). The game scene's hooks and stored values, the HUD's
// hint values, the HUD, pointer and journal elements and the pictures of the
// fill, the tooltips and the pointer (HoContentGlobals) are kept references:
// a `goto_clean` or a lazy unload of their scene makes them null with its old
// script and elements, and the rebuild or the next load binds them again
// (HoContent::bindScriptGlobalsAgain). What stays a row is the engine's
// forced-full-screen hook, which the engine keeps, not the content.
#include "Gameplay/HoReferenceHolders.h"

#include "Game/Strova.h"
#include "Gameplay/HoContent.h"

namespace holders {

void walkContentGlobals(HoContent& content, HoReferenceVisitor& visitor)
{
    // The engine runs the content's hook when the game is forced into full
    // screen. A content being built by a switch leaves the engine's function
    // alone: it is the current content's, on the main thread.
    Strova* engine = content.engine();
    if (engine != nullptr && content.holdsEngineBindings() && engine->forcedFullscreenFunction() != nullptr)
        visitor.reference("the engine's forced-full-screen hook", HoRefKind::function,
                          engine->forcedFullscreenFunction(), [engine] { engine->setForcedFullscreenFunction(nullptr); });
}

} // namespace holders
