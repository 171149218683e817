// HoCallOut: engine code calling into a game script learns afterwards
// whether anything was retired or rebuilt meanwhile.
//
// A script run from a hook, an event, a comparator or a loop body may take
// away what its caller holds: a `goto_clean` of the caller's scene, a board
// reset, `use` of an item. Open one before the call and ask changed() after
// it: when it says yes, read every kept reference, list bound and half-done
// step again (a kept reference that went reads null), and stop or fall back
// where what the step needs is gone.
//
//     HoCallOut out(content);
//     runHook(...);
//     if (out.changed() && (board_ == nullptr || rebuildPending_))
//         return;
#pragma once

#include "Gameplay/HoContent.h"

#include <cstdint>

class HoCallOut {
public:
    explicit HoCallOut(const HoContent* content)
        : content_(content), before_(content != nullptr ? content->retirements() : 0)
    {
    }
    // True when something of the content was retired (or a rebuild put off)
    // since this was opened or last rebased.
    bool changed() const { return content_ != nullptr && content_->retirements() != before_; }
    // Starts counting again from now (after the caller has read again what
    // it holds).
    void rebase()
    {
        if (content_ != nullptr)
            before_ = content_->retirements();
    }

private:
    const HoContent* content_;
    std::uint64_t before_;
};
