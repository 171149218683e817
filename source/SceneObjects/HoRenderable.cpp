/*
 * Gives the picture kinds their common handling of flips, colour and loop time, and defines the
 * blank kind's empty frame. The helpers work only on their arguments and accept a null element,
 * which counts as unflipped and white.
 */
#include "SceneObjects/HoRenderable.h"

#include "SceneObjects/ESceneElement.h"

#include <algorithm>
#include <utility>

namespace {

bool isNumberOne(const EValue& value) { return value.type == vtNumber && value.number == 1.0f; }

float numberOr(const EValue& value, float fallback) { return value.type == vtNumber ? value.number : fallback; }

void clearRect(float rect[4]) { rect[0] = rect[1] = rect[2] = rect[3] = 0.0f; }

} // namespace

void HoRenderable::flipSource(const ESceneElement* element, const float source[8], float flipped[8])
{
    std::copy(source, source + 8, flipped);
    if (element == nullptr)
        return;
    // Corner i is (flipped[2i], flipped[2i + 1]): 0 top-left, 1 top-right,
    // 2 bottom-right, 3 bottom-left.
    auto swapCorners = [flipped](int a, int b) {
        std::swap(flipped[a * 2], flipped[b * 2]);
        std::swap(flipped[a * 2 + 1], flipped[b * 2 + 1]);
    };
    // Whole corners are swapped, x and y together, so this also holds for a source quad that is
    // not upright. Both flips together exchange opposite corners, a half turn.
    if (isNumberOne(element->flipX)) {
        swapCorners(0, 1);
        swapCorners(2, 3);
    }
    if (isNumberOne(element->flipY)) {
        swapCorners(0, 3);
        swapCorners(1, 2);
    }
}

void HoRenderable::elementColour(const ESceneElement* element, float& r, float& g, float& b)
{
    r = g = b = 1.0f;
    if (element == nullptr)
        return;
    r = numberOr(element->r, 1.0f);
    g = numberOr(element->g, 1.0f);
    b = numberOr(element->b, 1.0f);
}

bool HoRenderable::wrapLoopTime(int32_t time, int64_t loop, int32_t& loopTime)
{
    loopTime = 0;
    if (loop <= 0)
        return false;
    // The remainder takes the sign of time, so negative times are mirrored about 0: with a loop of
    // 100, -30 gives 30 and -130 also gives 30.
    int64_t within = static_cast<int64_t>(time) % loop;
    loopTime = static_cast<int32_t>(within < 0 ? -within : within);
    return true;
}

void HoBlankRenderable::getFrameRect(int32_t, float rect[4]) { clearRect(rect); }

bool HoBlankRenderable::getLoopTime(int32_t, int32_t& loopTime)
{
    loopTime = 0;
    return false;
}
