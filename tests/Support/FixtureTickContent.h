// A content whose own tick (HoContent::tick, every step in its order) runs
// over scenes that the content does not arrange itself: the fixture names
// the scripts that run in the script passes (say, every loaded scene) and,
// where the game scene is not a real scene, the game scene's script. The
// fixture also places the pointer slots itself (the clicked element, the
// hovered one), so the content's input step, which would read the real
// mouse and pick again, leaves them alone.
#pragma once

#include "Gameplay/HoContent.h"

#include <functional>
#include <vector>

class HoScriptContext;

template <typename Base = HoContent>
class FixtureTickContent : public Base {
public:
    using Base::Base;

    // The scripts of the script passes, in their order; unset: the content's own choice.
    std::function<void(std::vector<HoScriptContext*>&)> liveScripts;
    // The game scene's script; unset: the content's game scene's.
    std::function<HoScriptContext*()> gameScript;

protected:
    void collectActiveScripts(std::vector<HoScriptContext*>& scripts) const override
    {
        if (liveScripts)
            liveScripts(scripts);
        else
            Base::collectActiveScripts(scripts);
    }
    HoScriptContext* globalScript() const override { return gameScript ? gameScript() : Base::globalScript(); }
    void handleInput() override {}
};
