// The limbo and the safe point that empties it.
#include "Gameplay/HoRetired.h"

#include "Gameplay/HoContent.h"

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

void HoRetiredObjects::freeAll()
{
    // A deletion may retire more (a script's closures, an effect's copies):
    // those go in the next round.
    while (!entries_.empty()) {
        std::vector<std::unique_ptr<HoRetiredObject>> going;
        going.swap(entries_);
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
    if (content_ != nullptr)
        --content_->lifetimeBusyDepth_;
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
        retiredObjects_->freeAll();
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
