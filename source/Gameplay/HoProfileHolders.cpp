// The profile slots' row of the holder table (HoReferenceHolders.h): the
// values of the "&" variables and the slots of the slots' own arrays.
//
// A script puts into a profile variable whatever it likes (`set #&kept
// $lamp`, `set #&list #list`): an element or a function of a scene that goes
// becomes none, but an array that goes is copied into the slot's own pools
// first, so the profile keeps, and saves, what it was given. The slots of
// the slot's own arrays that lead into a pool that goes are copied the same
// way.
#include "Gameplay/HoReferenceHolders.h"

#include "Gameplay/HoContent.h"
#include "Saves/HoProfileSlot.h"

#include <unordered_map>
#include <vector>

namespace {

// Arrays nested deeper than this are not copied (the value becomes none), as
// the saves write no deeper either.
constexpr int kMaxCopiedDepth = 256;

class ProfileWalk {
public:
    ProfileWalk(HoReferenceVisitor& visitor, HoProfileSlot& slot) : visitor_(visitor), slot_(slot) {}

    void run()
    {
        // Copies add values and arrays to the pools walked here: the walks
        // go over what was there before.
        std::vector<EValue*> values;
        slot_.valuePool().forEachHandedOut([&values](const EValue* first, int count) {
            for (int i = 0; i < count; ++i)
                values.push_back(const_cast<EValue*>(first + i));
        });
        for (EValue* value : values)
            visit(*value);
        std::vector<EValueArray*> arrays;
        slot_.arrayPool().forEachHandedOut([&arrays](const EValueArray* first, int count) {
            for (int i = 0; i < count; ++i)
                arrays.push_back(const_cast<EValueArray*>(first + i));
        });
        auto newValue = [this] { return slot_.valuePool().alloc(1); };
        auto copied = [this](EValue& copy) { visit(copy); };
        for (EValueArray* array : arrays)
            visitArraySlots(visitor_, "a profile array's slot", *array, newValue, copied);
    }

private:
    void visit(EValue& value)
    {
        if (value.type != vtArray || value.pointer == nullptr) {
            visitValue(visitor_, "a profile value", value);
            return;
        }
        visitor_.reference("a profile value", HoRefKind::array, value.pointer, [this, &value] {
            EValueArray* copy = copyArray(*value.getArray());
            if (copy != nullptr)
                value.setArray(copy);
            else
                value.setNone();
        });
    }

    // The array's slots copied into the slot's pools; each copied value is
    // visited in turn (an array in it that goes is copied too). An array met
    // again in one walk (held twice, or holding itself) gets the same copy.
    EValueArray* copyArray(const EValueArray& array)
    {
        if (auto found = copies_.find(&array); found != copies_.end())
            return found->second;
        if (depth_ >= kMaxCopiedDepth)
            return nullptr;
        EValueArray* copy = slot_.arrayPool().alloc(1);
        copies_[&array] = copy;
        // The array may be one of the copies' sources again below: read
        // its slots before anything is added.
        std::vector<EValue*> slots(array.begin(), array.end());
        ++depth_;
        for (EValue* slot : slots) {
            EValue* kept = nullptr;
            if (slot != nullptr) {
                kept = slot_.valuePool().alloc(1);
                *kept = *slot;
            }
            copy->add(kept);
            if (kept != nullptr)
                visit(*kept);
        }
        --depth_;
        return copy;
    }

    HoReferenceVisitor& visitor_;
    HoProfileSlot& slot_;
    std::unordered_map<const EValueArray*, EValueArray*> copies_;
    int depth_ = 0;
};

} // namespace

namespace holders {

void walkProfileValues(HoContent& content, HoReferenceVisitor& visitor)
{
    for (int number = 0; number < HoProfileSlot::kSlotCount; ++number)
        ProfileWalk(visitor, content.profileSlot(number)).run();
}

} // namespace holders
