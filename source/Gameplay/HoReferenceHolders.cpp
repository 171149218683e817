// The table of holders, the sweep and the lifetime check.
#include "Gameplay/HoReferenceHolders.h"

#include "Core/HoKept.h"
#include "Core/HoLiveObjects.h"
#include "Gameplay/HoContent.h"
#include "Gameplay/HoRetired.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoEffectAppearance.h"
#include "Script/ENamedValue.h"
#include "Script/EValue.h"
#include "Script/HoScriptContext.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

const char* referenceKindName(HoRefKind kind)
{
    switch (kind) {
    case HoRefKind::element: return "element";
    case HoRefKind::group: return "group";
    case HoRefKind::scene: return "scene";
    case HoRefKind::inventoryItem: return "inventory item";
    case HoRefKind::function: return "function";
    case HoRefKind::task: return "task";
    case HoRefKind::signal: return "signal";
    case HoRefKind::variable: return "variable";
    case HoRefKind::array: return "array";
    case HoRefKind::object: return "object";
    case HoRefKind::block: return "block";
    case HoRefKind::valueSlot: return "value slot";
    case HoRefKind::scriptContext: return "script";
    case HoRefKind::closure: return "closure";
    case HoRefKind::effect: return "effect";
    case HoRefKind::board: return "board";
    case HoRefKind::picture: return "picture";
    }
    return "object";
}

bool referenceKindOfValue(int32_t valueType, HoRefKind& kind)
{
    switch (valueType) {
    case vtElement: kind = HoRefKind::element; return true;
    case vtGroup: kind = HoRefKind::group; return true;
    case vtScene: kind = HoRefKind::scene; return true;
    case vtInventoryItem: kind = HoRefKind::inventoryItem; return true;
    case vtFunction: kind = HoRefKind::function; return true;
    case vtTask: kind = HoRefKind::task; return true;
    case vtSignal: kind = HoRefKind::signal; return true;
    case vtVariable: kind = HoRefKind::variable; return true;
    case vtArray: kind = HoRefKind::array; return true;
    case vtObject: kind = HoRefKind::object; return true;
    default: return false;
    }
}

void visitValue(HoReferenceVisitor& visitor, const char* holder, EValue& slot)
{
    HoRefKind kind;
    if (!referenceKindOfValue(slot.type, kind) || slot.pointer == nullptr)
        return;
    visitor.reference(holder, kind, slot.pointer, [&slot] { slot.setNone(); });
}

// Records a pool never handed out hold nothing: only the handed-out ones
// (listed now or let go of) are walked.
void visitProperties(HoReferenceVisitor& visitor, const char* holder, EPropertiesArray& properties)
{
    properties.pool.forEachHandedOut([&](const ENamedValue* first, int count) {
        for (int i = 0; i < count; ++i)
            visitValue(visitor, holder, const_cast<ENamedValue&>(first[i]).value);
    });
}

void visitValuePool(HoReferenceVisitor& visitor, const char* holder, EProducer<EValue>& pool)
{
    pool.forEachHandedOut([&](const EValue* first, int count) {
        for (int i = 0; i < count; ++i)
            visitValue(visitor, holder, const_cast<EValue&>(first[i]));
    });
}

// --- What goes ---------------------------------------------------------------------

void HoGoing::addRange(const void* begin, std::size_t bytes)
{
    auto at = reinterpret_cast<std::uintptr_t>(begin);
    ranges_.push_back(HoAddressRange{at, at + bytes});
    sorted_ = false;
}

void HoGoing::addAll(const HoGoing& other)
{
    ranges_.insert(ranges_.end(), other.ranges_.begin(), other.ranges_.end());
    sorted_ = ranges_.size() <= 1;
}

namespace {

// Calls f with every pool of script.
template <typename F>
void forEachScriptPool(const HoScriptContext& script, F&& f)
{
    f(script.objectPool);
    f(script.commandPool);
    f(script.parameterPool);
    f(script.blockPool);
    f(script.localsPool);
    f(script.variablePool);
    f(script.functionPool);
    f(script.taskPool);
    f(script.signalPool);
    f(script.indexingPool);
    f(script.propertyPool);
    f(script.sceneObjectPool);
    f(script.arrayPool);
    f(script.valuePool);
}

} // namespace

void HoGoing::addScript(const HoScriptContext* script)
{
    if (script == nullptr)
        return;
    addObject(script);
    forEachScriptPool(*script, [this](const auto& pool) { addPool(pool); });
}

void markScriptPoolsDead(const HoScriptContext& script)
{
    forEachScriptPool(script, [](const auto& pool) { pool.markLiveRangesDead(); });
}

bool HoGoing::going(const void* target) const
{
    if (!sorted_) {
        // Ranges may nest or overlap (an object inside a pool block): merged
        // into disjoint ones, a target lies in at most one.
        mergeAddressRanges(ranges_);
        sorted_ = true;
    }
    return inMergedAddressRanges(ranges_, target);
}

// --- The table ----------------------------------------------------------------------

const std::vector<HoHolderRow>& referenceHolderRows()
{
    static const std::vector<HoHolderRow> rows = {
        // Script side.
        {"script values", holders::walkScriptValues},
        {"variable value slots", holders::walkVariableSlots},
        {"compiled words", holders::walkCompiledWords},
        {"closures and events", holders::walkClosuresAndEvents},
        {"profile values", holders::walkProfileValues},
        // Engine side.
        {"effects", holders::walkEffects},
        {"skeletons", holders::walkSkeletons},
        {"flights", holders::walkFlights},
        {"the hand", holders::walkHand},
        {"the inventory bar", holders::walkInventoryBar},
        {"the pointer's use targets", holders::walkPointerItems},
        {"IHO pieces and zoom zones", holders::walkIhoPieces},
        {"boards", holders::walkBoards},
        {"the content's bound globals", holders::walkContentGlobals},
        {"inventory items' values", holders::walkItemValues},
    };
    return rows;
}

namespace {

class SweepVisitor final : public HoReferenceVisitor {
public:
    explicit SweepVisitor(const HoGoing& going) : going_(going) {}
    void reference(const char*, HoRefKind, const void* target, HoDropRef drop) override
    {
        if (target != nullptr && going_.going(target) && drop)
            drop();
    }

private:
    const HoGoing& going_;
};

// The name of an object still in memory (a dead one waits in the limbo).
std::string describe(HoRefKind kind, const void* target, HoLiveState state)
{
    std::string text = referenceKindName(kind);
    char address[32];
    std::snprintf(address, sizeof(address), " at %p", target);
    if (state == HoLiveState::dead && kind == HoRefKind::element) {
        const auto* element = static_cast<const ESceneElement*>(target);
        if (element->name != nullptr)
            text += std::string(" \"") + element->name + "\"";
    }
    return text + address;
}

class CheckVisitor final : public HoReferenceVisitor {
public:
    CheckVisitor(const HoLiveView& alive, const char* when) : alive_(alive), when_(when) {}
    void setRow(const char* row) { row_ = row; }
    void reference(const char* holder, HoRefKind kind, const void* target, HoDropRef) override
    {
        if (target == nullptr)
            return;
        HoLiveState state = alive_.stateOf(target);
        if (state == HoLiveState::alive)
            return;
        std::string message = std::string("Lifetime check at ") + when_ + ": " + row_ + " (" +
                              (holder != nullptr ? holder : "?") + ") keeps a reference to a " +
                              (state == HoLiveState::dead ? "dead " : "freed ") + describe(kind, target, state);
        std::fprintf(stderr, "%s\n", message.c_str());
        std::fflush(stderr);
        std::abort();
    }

private:
    const HoLiveView& alive_;
    const char* row_ = "";
    const char* when_;
};

} // namespace

void HoContent::sweepReferencesInto(const HoGoing& going)
{
    if (going.empty())
        return;
    countRetirement();
    returnEmittersInto(going);
    sweepOnly(going);
    // What went waits in the limbo: from now until it is freed, a store of
    // it gives null (keptrefs::retired), and the limbo sweeps it once more
    // before the free.
    if (HoRetiredObjects* limbo = openLimbo())
        limbo->keepRanges(going);
}

void HoContent::sweepDroppedCopy(ESceneElement* copy)
{
    droppedCopies_.push_back(copy);
    if (lifetimeBusyDepth_ == 0)
        sweepDroppedCopies();
}

void HoContent::sweepDroppedCopies()
{
    if (droppedCopies_.empty())
        return;
    HoGoing going;
    for (ESceneElement* copy : droppedCopies_) {
        going.addObject(copy);
        HoEffectCopy::addPictureTo(going, copy);
    }
    sweepReferencesInto(going);
    for (ESceneElement* copy : droppedCopies_)
        liveobjects::markDead(copy);
    droppedCopies_.clear();
}

void HoContent::sweepOnly(const HoGoing& going)
{
    SweepVisitor visitor(going);
    for (const HoHolderRow& row : referenceHolderRows())
        row.walk(*this, visitor);
    for (const auto& extra : extraHolderRows_)
        extra.second(*this, visitor);
    // The kept references last: a row's own drop (let the hand go, end the
    // effect) comes first, then whatever still points into what goes is
    // made null or dropped as its holder set, until a walk drops nothing.
    keptrefs::dropInto([&going](const void* target) { return going.going(target); });
}

void HoContent::checkReferences(const char* when)
{
    if constexpr (!liveobjects::kChecked)
        return;
    // The registry as it stands now, looked up without a lock per reference:
    // nothing the walks below reach is made or freed while they run.
    const HoLiveView alive;
    CheckVisitor visitor(alive, when);
    for (const HoHolderRow& row : referenceHolderRows()) {
        visitor.setRow(row.name);
        row.walk(*this, visitor);
    }
    for (const auto& extra : extraHolderRows_) {
        visitor.setRow(extra.first.c_str());
        extra.second(*this, visitor);
    }
    // Every kept reference of the process: another content being built on
    // the switch thread may have made its target after the view was taken,
    // so what the view does not know is asked of the registry itself.
    keptrefs::forEach([&alive, when](HoKeptBase& ref) {
        const void* target = ref.address();
        if (alive.stateOf(target) == HoLiveState::alive)
            return;
        HoLiveState state = liveobjects::stateOf(target);
        if (state == HoLiveState::alive)
            return;
        char address[32];
        std::snprintf(address, sizeof(address), " at %p", target);
        const std::string holder = liveobjects::holderOf(&ref);
        std::fprintf(stderr, "Lifetime check at %s: a kept reference (%s) %s keeps a reference to a %s object%s\n",
                     when, ref.type().name, holder.c_str(), state == HoLiveState::dead ? "dead" : "freed", address);
        std::fflush(stderr);
        std::abort();
    });
}

void HoContent::addHolderRow(const char* name, std::function<void(HoContent&, HoReferenceVisitor&)> walk)
{
    extraHolderRows_.emplace_back(name != nullptr ? name : "", std::move(walk));
}
