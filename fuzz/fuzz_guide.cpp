// The strategy guide "guide.xml": the first two bytes are the step and the
// screenshot limits (-2 .. 253, below 1 no limit), the rest the guide. It is
// read with the limits, cut again with them as at content start-up, and
// read a second time into the same pools, as opening the guide does.
#include "MiniGames/HoSceneStrategyGuide.h"

#include "FuzzInput.h"
#include "FuzzScope.h"

#include <string>

namespace {

void check(const StrategyGuideContent& guide, int stepLimit, int imageLimit)
{
    int steps = 0;
    int images = 0;
    for (const StrategyGuideChapter* chapter : guide.chapters) {
        // Pages without steps and chapters without pages are never kept.
        FUZZ_CHECK(chapter != nullptr && !chapter->pages.empty() && chapter->title != nullptr);
        for (const StrategyGuidePage* page : chapter->pages) {
            FUZZ_CHECK(!page->steps.empty());
            steps += static_cast<int>(page->steps.size());
            images += static_cast<int>(page->images.size());
        }
    }
    FUZZ_CHECK(stepLimit < 1 || steps <= stepLimit);
    FUZZ_CHECK(imageLimit < 1 || images <= imageLimit);
    FUZZ_CHECK(guide.contentsLinesShown >= 0);
    FUZZ_CHECK(guide.contentsLinesShown <= static_cast<int>(guide.chapters.size()));
    FUZZ_CHECK(guide.contents == nullptr || guide.contents->pages.size() == 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzScope scope;
    FuzzInput input(data, size);
    const int stepLimit = static_cast<int>(input.takeByte()) - 2;
    const int imageLimit = static_cast<int>(input.takeByte()) - 2;
    const std::string text = input.takeRest();
    StrategyGuideContent guide;
    guide.read("guide.xml", text.data(), text.size(), stepLimit, imageLimit);
    check(guide, stepLimit, imageLimit);
    guide.applyLimits(stepLimit, imageLimit);
    check(guide, stepLimit, imageLimit);
    guide.read("guide.xml", text.data(), text.size(), stepLimit, imageLimit);
    check(guide, stepLimit, imageLimit);
    return 0;
}
