// The limbo and the safe point that empties it.
#include "Gameplay/HoRetired.h"

#include "Core/HoKept.h"
#include "Gameplay/HoContent.h"
#include "Gameplay/HoReferenceHolders.h"

namespace {

class HoRetiredAction final : public HoRetiredObject {
public:
    explicit HoRetiredAction(std::function<void()> action) : action_(std::move(action)) {}
    ~HoRetiredAction() override
    {
        if (action_)
            action_();
    }

private:
    std::function<void()> action_;
};

} // namespace

HoRetiredObjects::~HoRetiredObjects() { freeAll(); }

void HoRetiredObjects::retireAction(std::function<void()> freeIt)
{
    if (freeIt)
        add(std::make_unique<HoRetiredAction>(std::move(freeIt)));
}

void HoRetiredObjects::add(std::unique_ptr<HoRetiredObject> entry)
{
    if (entry)
        entries_.push_back(std::move(entry));
}

void HoRetiredObjects::keepRanges(const HoGoing& going)
{
    if (going.empty())
        return;
    if (!ranges_)
        ranges_ = std::make_unique<HoGoing>();
    ranges_->addAll(going);
    going.forEachRange([this](const void* begin, std::size_t bytes) { keptrefs::addRetired(ranges_.get(), begin, bytes); });
}

void HoRetiredObjects::freeAll(const LastSweep& lastSweep)
{
    // A deletion may retire more (a script's closures, an effect's copies):
    // those go in the next round, under a batch of ranges of their own.
    while (!entries_.empty() || ranges_) {
        std::vector<std::unique_ptr<HoRetiredObject>> going;
        going.swap(entries_);
        std::unique_ptr<HoGoing> batch = std::move(ranges_);
        if (batch && lastSweep)
            lastSweep(*batch);
        // The addresses are no longer retired once the deletes start: one
        // freed early may be handed out again to a later destructor (or to
        // another thread), whose stores must hold. The batch was swept when
        // it was retired (and once more just now): its own objects skip
        // their walk over the kept list meanwhile.
        keptrefs::InSweptFree swept;
        if (batch) {
            keptrefs::forgetRetired(batch.get());
            batch->forEachRange([&swept](const void* begin, std::size_t bytes) { swept.add(begin, bytes); });
        }
        swept.start();
        for (auto& entry : going)
            entry.reset();
    }
}

HoLifetimeBusy::HoLifetimeBusy(HoContent* content) : content_(content)
{
    if (content_ != nullptr)
        ++content_->lifetimeBusyDepth_;
}

HoLifetimeBusy::~HoLifetimeBusy()
{
    if (content_ != nullptr && --content_->lifetimeBusyDepth_ == 0)
        content_->sweepDroppedCopies();
}

HoRetiredObjects& HoContent::retiredObjects()
{
    if (!retiredObjects_)
        retiredObjects_ = std::make_unique<HoRetiredObjects>();
    return *retiredObjects_;
}

HoRetiredObjects* HoContent::openLimbo() { return limboClosed_ ? nullptr : &retiredObjects(); }

void HoContent::freeRetired()
{
    if (lifetimeBusyDepth_ > 0)
        return;
    rebuildsWaiting_.clear();
    if (retiredObjects_)
        retiredObjects_->freeAll([this](const HoGoing& batch) { sweepOnly(batch); });
}

bool HoContent::countRebuilds(const std::vector<HoScene*>& scenes)
{
    for (HoScene* scene : scenes) {
        auto found = rebuildsWaiting_.find(scene);
        if (found != rebuildsWaiting_.end() && found->second >= kRebuildsBeforeFree)
            return false;
    }
    for (HoScene* scene : scenes)
        ++rebuildsWaiting_[scene];
    return true;
}

void HoContent::endFrame()
{
    if (lifetimeBusyDepth_ > 0)
        return;
    checkReferences("the end of a frame");
    freeRetired();
}
