/*
 * Plays frame animations described by a text definition. Reading turns each line into a setting or
 * into frames of the animation being filled, so an animation becomes a list of texture pointers
 * with its own duration, loop flag and play state. At display time getFrameRect turns a time into
 * the current animation's frameIndex, and getTexture, getGraphic and draw use the index it left,
 * so the rectangle has to be asked for before the frame is drawn. Texture references are taken and
 * given back separately, by acquireTextures and releaseTextures, one for each entry in the frame
 * lists.
 */
#include "Core/ELineReader.h"
#include "Core/ETokenReader.h"
#include "Core/HoMath.h"
#include "Core/HoMessages.h"
#include "Core/HoNameTable.h"
#include "Core/HoResourceFile.h"
#include "Core/HoResourceManager.h"
#include "Core/HoTextNumbers.h"
#include "Core/HoTexture.h"
#include "Core/HoTextureBatch.h"
#include "Game/Strova.h"
#include "Kit/KGraphic.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoRenderable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_set>

namespace {

constexpr const char* kDefaultAnimation = "default";

// The caller takes ownership by adding the result to animations, which deleteAll empties. A name
// too long for the array is cut by snprintf and still terminated, and selectAnimation compares
// with that cut form.
HoAnimatedImage::Animation* newAnimation(const char* name)
{
    auto* animation = new HoAnimatedImage::Animation();
    std::snprintf(animation->name, sizeof animation->name, "%s", name);
    return animation;
}

} // namespace

// A definition is read for every element that shows it, in every content
// built: its faults are told once a run.
void HoAnimatedImage::report(int lineNumber, const std::string& what) const
{
    HoMessages::reportOnce(("Animation " + definitionPath_ + ", line " + std::to_string(lineNumber) + ": " + what).c_str());
}

// Any earlier animations go first, so after a failed read the list is empty and currentAnimation
// is null. The other methods check for that null.
void HoAnimatedImage::loadDefinition(const char* definitionFolder, const char* definitionFileName)
{
    folder = definitionFolder != nullptr ? internName(definitionFolder) : nullptr;
    fileName = definitionFileName != nullptr ? internName(definitionFileName) : nullptr;
    definitionPath_ = std::string(folder != nullptr ? folder : "") + "/" + (fileName != nullptr ? fileName : "");
    animations.deleteAll();
    currentAnimation = nullptr;
    HoResourceFile file;
    // An unreadable definition simply has no animations.
    if (!file.readWholeFile(definitionPath_.c_str()))
        return;
    readDefinition(file.data());
}

// Puts the default animation in at index 0 before the first line is read, so settings and frames
// that come ahead of any Animation line have a place to go. The range budget rangeFrames_ starts
// again at zero because it counts for one definition.
void HoAnimatedImage::readDefinition(const char* text)
{
    animations.deleteAll();
    rangeFrames_ = 0;
    currentAnimation = animations.add(newAnimation(kDefaultAnimation));
    auto lines = std::make_unique<ELineReader>();
    lines->setText(text);
    while (lines->readLine())
        readLine(lines->line, lines->lineCount);
    // Each Animation line moved currentAnimation to the section it opened; playing starts with the
    // default one.
    currentAnimation = animations[0];
}

// Duration and Loops act on currentAnimation, the section opened last, so the order of lines
// matters. Any key that is not one of the three words is taken as a texture path, with the value
// saying how often or with which numbers it is used.
void HoAnimatedImage::readLine(const char* line, int lineNumber)
{
    // Key and value are joined by "=" or by a tab (a control character); a
    // blank belongs to its token.
    ETokenReader tokens;
    tokens.setText(line, '=');
    if (!tokens.nextToken())
        return;
    std::string key = tokens.token;
    const bool hasValue = tokens.nextToken();
    const char* value = hasValue ? tokens.token : nullptr;

    if (key == "Duration") {
        currentAnimation->duration = hasValue ? parseFloat(value) : 1.0f;
    } else if (key == "Loops") {
        // Only the number 1 turns looping on when a value is given; the bare word Loops turns it
        // on too.
        currentAnimation->loops = hasValue ? parseInt(value) == 1 : true;
    } else if (key == "Animation") {
        if (!hasValue)
            report(lineNumber, "Animation has no name");
        // The default animation already exists as the first entry, so naming it adds no second one
        // and leaves currentAnimation as it is.
        if (hasValue && std::strcmp(value, kDefaultAnimation) == 0)
            return;
        currentAnimation = animations.add(newAnimation(hasValue ? value : ""));
    } else {
        addFrames(currentAnimation, key.c_str(), value, lineNumber);
    }
}

// The value takes one of three forms. None gives one frame, "x5" gives the same texture five
// times, and "8:11" with the key "walk_xx" gives walk_08, walk_09, walk_10 and walk_11.
// Backslashes in the path become slashes before the texture is asked for.
void HoAnimatedImage::addFrames(Animation* animation, const char* key, const char* value, int lineNumber)
{
    std::string path = std::string(folder != nullptr ? folder : "") + "/" + key;
    std::replace(path.begin(), path.end(), '\\', '/');
    if (value == nullptr) {
        appendFrame(animation, path.c_str(), 1, lineNumber);
        return;
    }
    if (value[0] == 'x') {
        appendFrame(animation, path.c_str(), parseInt(value + 1), lineNumber);
        return;
    }
    ETokenReader range;
    range.setText(value, ':');
    const int first = range.nextInt(-1);
    // The first number is the fallback for the last, so that "7" alone means the range 7 to 7.
    const int last = range.nextInt(first);
    // A value that yields no number from zero up is not treated as a range: the path is used once,
    // unchanged.
    if (first < 0) {
        appendFrame(animation, path.c_str(), 1, lineNumber);
        return;
    }
    const size_t marker = path.find("xx");
    if (marker == std::string::npos) {
        HoMessages::reportOnce(("ERROR FOR AIMATION DEFINITION IN " + definitionPath_ +
                                ": Texture name must have defined xx substring.")
                                   .c_str());
        return;
    }
    const std::string prefix = path.substr(0, marker), suffix = path.substr(marker + 2);
    // The range is cut before it is walked: frames whose textures cannot be
    // made add nothing, so the frame count alone would not end a huge range.
    int64_t end = last;
    // The sums are done in 64 bits, so a last number near the int limit cannot overflow. With 3
    // frames free, a range starting at 5 ends at 5 + 3 - 1 = 7; with none free, end falls to first
    // - 1 and the loop below does not run.
    if (end - first + 1 > kMaxFrames - animation->frames.count) {
        report(lineNumber, "the range " + std::to_string(first) + ":" + std::to_string(last) +
                               " would give the animation " + animation->name + " more than " +
                               std::to_string(kMaxFrames) + " frames; the rest is left out");
        end = first + (kMaxFrames - animation->frames.count) - 1;
    }
    // This second limit is shared by all animations of the definition and counts numbers walked,
    // whether or not a texture was found for them.
    if (end - first + 1 > kMaxRangeFrames - rangeFrames_) {
        report(lineNumber, "the range " + std::to_string(first) + ":" + std::to_string(last) +
                               " would make the definition's ranges more than " + std::to_string(kMaxRangeFrames) +
                               " frames; the rest is left out");
        end = first + (kMaxRangeFrames - rangeFrames_) - 1;
    }
    // A descending range such as 9:3 has a length of -5, which must not be given back to the
    // budget.
    if (end >= first)
        rangeFrames_ += end - first + 1;
    for (int64_t i = first; i <= end; ++i) {
        char number[16];
        // Two digits are the minimum width: 7 becomes "07", while 123 stays "123".
        std::snprintf(number, sizeof number, "%02d", static_cast<int>(i));
        appendFrame(animation, (prefix + number + suffix).c_str(), 1, lineNumber);
    }
}

// Looks the texture up once and adds the same pointer times times, cut to the room left in the
// animation. A count of zero or less adds nothing, and neither does a texture that cannot be had,
// so later frames move up in the list.
void HoAnimatedImage::appendFrame(Animation* animation, const char* path, int64_t times, int lineNumber)
{
    if (times <= 0)
        return;
    if (animation->frames.count + times > kMaxFrames) {
        report(lineNumber, "the animation " + std::string(animation->name) + " would have more than " +
                               std::to_string(kMaxFrames) + " frames; the rest is left out");
        times = kMaxFrames - animation->frames.count;
        if (times <= 0)
            return;
    }
    Strova* engine = Strova::instance();
    HoTexture* texture = engine != nullptr ? engine->getTexture(internName(path), true) : nullptr;
    if (texture == nullptr)
        return;
    for (int64_t i = 0; i < times; ++i)
        animation->frames.add(texture);
}

// Names are compared exactly, and the first match wins. Both the animation left and the one chosen
// are rewound, so selecting the current one again restarts it. An unknown name returns false and
// changes nothing.
bool HoAnimatedImage::selectAnimation(const char* animationName)
{
    if (animationName == nullptr)
        return false;
    for (Animation* animation : animations) {
        if (std::strcmp(animation->name, animationName) != 0)
            continue;
        if (currentAnimation != nullptr) {
            currentAnimation->frameIndex = 0;
            currentAnimation->finished = false;
        }
        animation->frameIndex = 0;
        animation->finished = false;
        currentAnimation = animation;
        return true;
    }
    return false;
}

// Relies on the frameIndex set by getFrameRect. An animation without frames fails the range check
// even at index 0 and gives null.
HoTexture* HoAnimatedImage::getTexture()
{
    if (currentAnimation == nullptr)
        return nullptr;
    const int index = currentAnimation->frameIndex;
    if (index < 0 || index >= currentAnimation->frames.count) {
        // Once per image: drawing asks every frame.
        if (!reportedBadIndex_) {
            reportedBadIndex_ = true;
            HoMessages::report((std::string("Error i anim file: ") + (fileName != nullptr ? fileName : "")).c_str());
        }
        return nullptr;
    }
    return currentAnimation->frames[index];
}

KGraphic* HoAnimatedImage::getGraphic()
{
    HoTexture* texture = getTexture();
    return texture != nullptr ? texture->picture() : nullptr;
}

// The duration is counted in hundredths. With duration 2 and 8 frames, a loop is 200 ticks and a
// frame 25; time 260 lies 60 into the loop, and 60 / 25 gives frame 2. The rectangle stays all
// zeros when there is no picture to measure.
void HoAnimatedImage::getFrameRect(int32_t time, float rect[4])
{
    rect[0] = rect[1] = rect[2] = rect[3] = 0.0f;
    Animation* animation = currentAnimation;
    if (animation == nullptr)
        return;
    // Once a non-looping animation has shown its last frame, its index is no longer recomputed, so
    // it stays there until selectAnimation clears finished.
    if (animation->loops || !animation->finished) {
        const int frames = animation->frames.count;
        const float ticks = animation->duration * 100.0f;
        const int loop = roundToInt(ticks);
        int index = 0;
        // An animation too short to be timed (or without frames) shows frame 0.
        if (loop > 0 && frames > 0) {
            int64_t within = static_cast<int64_t>(time) % loop;
            // The remainder of a negative time is negative in C++; it is mirrored, so -30 shows
            // the same frame as 30.
            within = within < 0 ? -within : within;
            index = static_cast<int>(static_cast<float>(within) / (ticks / static_cast<float>(frames)));
            // Float rounding in the division must not push the index past the last frame.
            index = std::clamp(index, 0, frames - 1);
        }
        animation->frameIndex = index;
        if (index == frames - 1)
            animation->finished = true;
    }
    if (HoTexture* texture = getTexture(); texture != nullptr && texture->picture() != nullptr) {
        rect[2] = texture->width();
        rect[3] = texture->height();
    }
}

// Uses the same rounded length as getFrameRect, so both wrap at the same tick.
bool HoAnimatedImage::getLoopTime(int32_t time, int32_t& loopTime)
{
    loopTime = 0;
    if (currentAnimation == nullptr)
        return false;
    return wrapLoopTime(time, roundToInt(currentAnimation->duration * 100.0f), loopTime);
}

void HoAnimatedImage::acquireTextures()
{
    Strova* engine = Strova::instance();
    if (engine == nullptr)
        return;
    HoResourceManager& cache = engine->resources();
    for (Animation* animation : animations) {
        // The reference lets a replacement texture be stored back in the list, so that
        // releaseTextures later releases the one really held.
        for (HoTexture*& frame : animation->frames) {
            cache.acquire(frame);
            // A frame missing from the atlases falls back to its own file.
            if (frame->picture() == nullptr && frame->kind() == kResourceAtlasTexture) {
                // The reference just taken is given back before the pointer is overwritten, which
                // keeps the counts balanced.
                cache.release(frame);
                frame = cache.getTexture(frame->name(), true);
                cache.acquire(frame);
            }
        }
    }
}

void HoAnimatedImage::releaseTextures()
{
    Strova* engine = Strova::instance();
    if (engine == nullptr)
        return;
    // A texture repeated in a list was acquired once per entry and is released as often. The lists
    // must therefore still be those that acquireTextures walked.
    for (Animation* animation : animations) {
        for (HoTexture* frame : animation->frames)
            engine->resources().release(frame);
    }
}

void HoAnimatedImage::draw(ESceneElement* element, float alpha, const float source[8], const float destination[8])
{
    HoTexture* texture = getTexture();
    if (texture == nullptr || texture->picture() == nullptr)
        return;
    float flipped[8];
    // The flip goes into a copy, as the caller's source corners are const.
    flipSource(element, source, flipped);
    float r, g, b;
    elementColour(element, r, g, b);
    HoTextureBatch::bind(texture, blendMode);
    HoTextureBatch::setColor(r, g, b, alpha);
    texture->blitQuad(flipped, destination);
}

void HoAnimatedImage::collectTextures(EArray<const char*>& names)
{
    // A set beside the list: a definition may hold thousands of frames, and
    // comparing each with every name listed grows with the square of that.
    std::unordered_set<std::string_view> listed;
    for (const char* known : names)
        if (known != nullptr)
            listed.insert(known);
    for (Animation* animation : animations) {
        for (HoTexture* frame : animation->frames) {
            const char* frameName = frame->name();
            // The set compares characters, not pointers, and insert reports true only for a name
            // not yet listed. The list receives the texture's own pointer, so the texture must
            // outlive its use.
            if (frameName != nullptr && listed.insert(frameName).second)
                names.add(frameName);
        }
    }
}
