/*
 * Reads particle definitions from text files and hands them out through the resource cache.
 * getParticleSystem finds or creates the record, puts a fresh one to its defaults with reset and
 * loads it at once; load passes the file's text to parse, which goes through it line by line and
 * comes back to getParticleSystem for sub-systems, so one request may read a whole tree of files.
 * A file that gives nothing usable sets failed. Texture holds are counted per definition and
 * passed down that tree, which therefore has to stay free of cycles.
 */
#include "Core/HoParticleSystem.h"

#include "Core/ELineReader.h"
#include "Core/ETokenReader.h"
#include "Core/HoMath.h"
#include "Core/HoMessages.h"
#include "Core/HoResourceFile.h"
#include "Core/HoResourceManager.h"
#include "Core/HoTextNumbers.h"

#include <cstring>
#include <mutex>
#include <string>

namespace {

// Guards g_folder. folder() returns a copy, so a caller can go on using its text after another
// thread has set a new folder.
std::mutex g_folderLock;
std::string g_folder = "data/particles/";

// Seconds as ticks, rounded half away from zero.
int32_t secondsToTicks(float seconds) { return roundToInt(double(seconds) * 100.0); }

// The next token as a float, or fallback when none is left.
float nextFloat(ETokenReader& tokens, float fallback)
{
    return tokens.nextToken() ? parseFloat(tokens.token) : fallback;
}

// The scale brings the file's units to the stored ones: 100 for seconds to ticks, 0.01 for units
// per second to units per tick, 1 where they agree.
void readRange(ETokenReader& tokens, HoParticleSystem::Range& range, float scale)
{
    tokens.nextRangePair(scale, range.a, range.b, range.c, range.d);
}

void readPair(ETokenReader& tokens, HoParticleSystem::Pair& pair)
{
    tokens.nextColorRange(pair.birth, pair.death);
}

// K, M, U: 1 switches on, another number off, no value keeps the setting.
void readSwitch(ETokenReader& tokens, bool& flag)
{
    if (tokens.nextToken())
        flag = parseInt(tokens.token) == 1;
}

// A line of 0 means the message concerns the file as a whole, and the line number is left out. A
// null source is shown as an empty name.
void report(const char* source, int line, const std::string& what)
{
    std::string text = "Particle definition '" + std::string(source ? source : "") + "'";
    if (line > 0)
        text += ", line " + std::to_string(line);
    HoMessages::report((text + ": " + what).c_str());
}

}  // namespace

HoParticleSystem::HoParticleSystem() { subSystems.setGrowStep(4); }

HoParticleSystem::~HoParticleSystem() = default;

// The folder needs its closing "/", because parse joins names to it by plain concatenation. parse
// takes its copy once at the start, so a change affects only definitions parsed later.
void HoParticleSystem::setFolder(const std::string& folder)
{
    std::lock_guard guard(g_folderLock);
    g_folder = folder;
}

std::string HoParticleSystem::folder()
{
    std::lock_guard guard(g_folderLock);
    return g_folder;
}

// Neither load nor parse calls this, so a second load writes over the values already there, and
// settings its file does not name keep them. load and parse only set failed; the clearing is done
// here.
void HoParticleSystem::reset()
{
    startDelayMin = startDelayMax = 0;
    emissionDuration = 100;
    loopLength = 0;
    spawnIntervalMin = spawnIntervalMax = 10;
    countMin = countMax = 1.0f;
    budget = 0;
    shape = 0;
    shapeX.set(10.0f);
    shapeY.set(10.0f);
    direction.set(0.0f);
    speed.set(0.0f);
    accelerationX = accelerationY = 0.0f;
    lifetimeMin = lifetimeMax = 100;
    red = green = blue = alpha = Pair{};
    fadeInShare = fadeOutShare = 0.25f;
    width.set(0.0f);
    height.set(0.0f);
    rotation.set(0.0f);
    scaleWithElement = keepBirthScale = directionFromElement = false;
    swayX = swayY = false;
    swayAmplitudeX.set(0.0f);
    swayAmplitudeY.set(0.0f);
    swayPeriodX.set(0.0f);
    swayPeriodY.set(0.0f);
    std::memset(options, 0, sizeof(options));
    randomFrameMode = 0;
    drawOldestFirst = false;
    failed = false;
}

// Searches depth first. A definition reaches itself, which is how parse notices a link that leads
// back to the one being read.
bool HoParticleSystem::reaches(const HoParticleSystem* other) const
{
    if (other == this)
        return true;
    // Sub-system graphs are acyclic (parse refuses links that would close a
    // cycle), so this walk ends.
    for (const HoParticleSystem* sub : subSystems)
        if (sub != nullptr && sub->reaches(other))
            return true;
    return false;
}

void HoParticleSystem::load(HoResourceManager* cache)
{
    HoResourceFile file;
    if (!file.readWholeFile(path())) {
        failed = true;
        forgetLoad();
        report(path(), 0, "the file cannot be read");
        return;
    }
    parse(file.data(), cache, path());
    if (failed)
        forgetLoad();
}

// Gives back the holds still counted on the picture before dropping it. With image null again, the
// next parse accepts an `I` line; the sub-systems stay, so its `P` lines are skipped.
void HoParticleSystem::unload(HoResourceManager*)
{
    int held = 0;
    {
        std::lock_guard guard(holdLock_);
        held = texturesHeld_;
        // Zeroed under the lock, so a releaseTextures that comes later finds no hold and returns
        // instead of giving the same one back twice.
        texturesHeld_ = 0;
    }
    if (imageOwned && image) {
        for (; held > 0; --held)
            image->releaseTextures();
    }
    if (imageOwned) {
        image.reset();
        imageOwned = false;
    }
}

void HoParticleSystem::acquireTextures()
{
    {
        std::lock_guard guard(holdLock_);
        // Counted even when there is no picture, so that the matching releaseTextures gets past
        // its zero check and goes on to the sub-systems.
        ++texturesHeld_;
    }
    if (image)
        image->acquireTextures();
    // A definition reached by two routes gets a hold for each: if A lists B and C and both list D,
    // one call on A adds two holds to D, and one release on A takes both back.
    for (HoParticleSystem* sub : subSystems)
        if (sub != nullptr)
            sub->acquireTextures();
}

void HoParticleSystem::releaseTextures()
{
    {
        std::lock_guard guard(holdLock_);
        // A release without a hold stops here, before it could take a hold from the picture or the
        // sub-systems that belongs to somebody else.
        if (texturesHeld_ == 0)
            return;
        --texturesHeld_;
    }
    if (image)
        image->releaseTextures();
    for (HoParticleSystem* sub : subSystems)
        if (sub != nullptr)
            sub->releaseTextures();
}

void HoParticleSystem::parse(const char* text, HoResourceManager* cache, const char* source)
{
    // A reload keeps the picture and sub-systems of the first load.
    const bool hadImage = image != nullptr;
    // Taken before the loop because the loop itself adds sub-systems: testing the count at each
    // `P` line would accept only the first one of a file.
    const bool hadSubSystems = subSystems.count > 0;
    const std::string particleFolder = folder();
    int pendingBlendMode = 0;
    bool recognised = false;

    ELineReader lines;
    lines.setText(text);
    ETokenReader tokens;
    while (lines.readLine()) {
        tokens.setText(lines.line);
        if (!tokens.nextToken())
            continue;
        const std::string key = tokens.token;
        bool known = true;
        // Only the first character selects the setting, so a longer key starting with B still
        // means blue. The `A` and `T` cases look at the whole key.
        switch (key[0]) {
        case 'A':
            if (key == "AD")
                drawOldestFirst = tokens.nextInt(0) == 1;
            else
                readPair(tokens, alpha);
            break;
        case 'B': readPair(tokens, blue); break;
        case 'C':
            countMin = nextFloat(tokens, 0.0f);
            countMax = nextFloat(tokens, countMin);
            break;
        case 'D': readRange(tokens, direction, 1.0f); break;
        // Rates per second become intervals in ticks: 4 gives 100 / 4 = 25, 30 gives 3, and 250
        // gives 0.4, which rounds to 0. A rate of zero or less also gives 0, which avoids the
        // division.
        case 'E': {
            float first = nextFloat(tokens, 0.0f);
            float second = nextFloat(tokens, first);
            auto interval = [](float rate) { return rate > 0.0f ? roundToInt(100.0 / double(rate)) : 0; };
            spawnIntervalMin = interval(first);
            spawnIntervalMax = interval(second);
            break;
        }
        case 'F':
            // A value missing from an `F` line becomes 0.2, while a file without the line keeps
            // the 0.25 from reset.
            fadeInShare = nextFloat(tokens, 0.2f);
            fadeOutShare = nextFloat(tokens, 0.2f);
            break;
        case 'G': readPair(tokens, green); break;
        case 'H': shape = tokens.nextInt(0); break;
        case 'I': {
            if (hadImage || !tokens.nextToken())
                break;
            std::string name = tokens.token;
            auto picture = std::make_unique<HoParticleSystemImage>();
            picture->path = particleFolder + name;
            picture->folder = particleFolder;
            // The folder is stored without its closing slash ("data/particles/" becomes
            // "data/particles"), whereas path above needs it for the join.
            while (!picture->folder.empty() && picture->folder.back() == '/')
                picture->folder.pop_back();
            picture->name = name;
            // The size test asks for at least one character before the ending, so "a.anim" is an
            // animation and ".anim" alone is not. For an animation the rest of the line is not
            // read.
            picture->animation = name.size() > 5 && name.compare(name.size() - 5, 5, ".anim") == 0;
            if (!picture->animation) {
                picture->rows = tokens.nextInt(0);
                picture->columns = tokens.nextInt(0);
                picture->startFrame = tokens.nextInt(0);
                picture->framesPerSecond = nextFloat(tokens, 0.0f);
                picture->delay = secondsToTicks(nextFloat(tokens, 0.0f));
            }
            // Carries over a `b` line that came before the picture. One that comes after it sets
            // the mode on the picture directly, so the two lines may stand in either order.
            picture->blendMode = pendingBlendMode;
            // A second image line of the file does not replace the first.
            if (!image) {
                image = std::move(picture);
                imageOwned = true;
            }
            break;
        }
        case 'K': readSwitch(tokens, keepBirthScale); break;
        case 'L': {
            float shortest = nextFloat(tokens, 0.0f);
            float longest = nextFloat(tokens, shortest);
            lifetimeMin = secondsToTicks(shortest);
            lifetimeMax = secondsToTicks(longest);
            break;
        }
        case 'M': readSwitch(tokens, scaleWithElement); break;
        case 'N': readRange(tokens, rotation, 1.0f); break;
        case 'O':
            // The letter check keeps the index within the 26 options: "O C 3" stores 3 in
            // options[2], which option('C') reads back. A missing number stores 0.
            if (tokens.nextToken() && tokens.token[0] >= 'A' && tokens.token[0] <= 'Z') {
                int index = tokens.token[0] - 'A';
                options[index] = tokens.nextInt(0);
            }
            break;
        case 'P': {
            if (hadSubSystems || cache == nullptr || !tokens.nextToken())
                break;
            std::string subPath = particleFolder + tokens.token;
            if (subPath == path()) {
                report(source, lines.lineCount, "sub-system '" + subPath + "' is the definition itself; line skipped");
                break;
            }
            // This may read the other file in full before it returns, so the file-check lock taken
            // there must allow the same thread to take it again.
            HoParticleSystem* sub = cache->getParticleSystem(subPath.c_str());
            // If A names B and B names A, reading A first reads B, which accepts A because A does
            // not list B yet. Back in A, B now reaches A, so it is A's line that is skipped.
            if (sub != nullptr && sub->reaches(this)) {
                report(source, lines.lineCount,
                       "sub-system '" + subPath + "' leads back to this definition (a cycle); line skipped");
                break;
            }
            if (sub != nullptr)
                subSystems.add(sub);
            break;
        }
        // "Q 0.5" gives a start delay of 50 ticks for both ends, a duration of 100 ticks and a
        // loop length of 0. Negative delays become 0.
        case 'Q': {
            float shortest = nextFloat(tokens, 0.0f);
            float longest = nextFloat(tokens, shortest);
            startDelayMin = shortest > 0.0f ? secondsToTicks(shortest) : 0;
            startDelayMax = longest > 0.0f ? secondsToTicks(longest) : 0;
            emissionDuration = secondsToTicks(nextFloat(tokens, 1.0f));
            loopLength = secondsToTicks(nextFloat(tokens, 0.0f));
            break;
        }
        case 'R': readPair(tokens, red); break;
        case 'S': readRange(tokens, shapeX, 1.0f); break;
        case 'T':
            // Keys of one or two characters give the shape's second range; longer ones must match
            // a sway key exactly or the line counts as unknown.
            if (key.size() <= 2)
                readRange(tokens, shapeY, 1.0f);
            else if (key == "TSX")
                readRange(tokens, swayAmplitudeX, 1.0f);
            else if (key == "TSY")
                readRange(tokens, swayAmplitudeY, 1.0f);
            else if (key == "TFX")
                readRange(tokens, swayPeriodX, 100.0f);
            else if (key == "TFY")
                readRange(tokens, swayPeriodY, 100.0f);
            else
                known = false;
            break;
        case 'U': readSwitch(tokens, directionFromElement); break;
        case 'V': readRange(tokens, speed, 0.01f); break;
        // The factor is 0.01 twice, since acceleration is per second squared and a tick is a
        // hundredth of a second: 100 becomes 0.01 units per tick per tick. A single value serves
        // both axes.
        case 'W':
        {
            float ax = nextFloat(tokens, 0.0f);
            float ay = nextFloat(tokens, ax);
            accelerationX = ax * 0.0001f;
            accelerationY = ay * 0.0001f;
            break;
        }
        case 'X': readRange(tokens, width, 1.0f); break;
        case 'Y': readRange(tokens, height, 1.0f); break;
        case 'Z': budget = tokens.nextInt(0); break;
        case 'b':
            if (tokens.nextToken()) {
                // Only the first character counts, so the mode is a single digit.
                pendingBlendMode = tokens.token[0] - '0';
                if (image)
                    image->setBlendMode(pendingBlendMode);
            }
            break;
        case 'i': randomFrameMode = tokens.nextInt(0); break;
        default: known = false; break;
        }
        // The key alone decides: a known key with missing values, or a `P` line that was skipped,
        // still counts as recognised.
        recognised = recognised || known;
    }

    // Worked out after the loop because amplitude and period stand on separate lines in any order.
    // An axis sways only when both have a maximum that is not zero.
    swayX = swayAmplitudeX.hasNonZeroMaximum() && swayPeriodX.hasNonZeroMaximum();
    swayY = swayAmplitudeY.hasNonZeroMaximum() && swayPeriodY.hasNonZeroMaximum();
    if (!recognised) {
        failed = true;
        report(source, 0, "no line of the file is a particle setting");
    }
}

// The definition returned may be a failed one, so callers check failed rather than rely on the
// pointer.
HoParticleSystem* HoResourceManager::getParticleSystem(const char* path)
{
    // A definition read already is handed out without waiting for loads
    // running elsewhere (the main thread asks for them while it plays).
    {
        std::lock_guard guard(lock());
        if (HoResource* known = findResourceOfKindsLocked(path, kindBit(HoParticleSystem::kKind));
            known != nullptr && !loadingElsewhere(known) && known->refCount_ > 0)
            return static_cast<HoParticleSystem*>(known);
    }
    // Held across the look-up and the first load, so no other thread asking
    // for the definition sees it before it is read.
    std::lock_guard files(HoResource::fileCheckLock());
    // Set by the callback for a fresh record, so that a definition already in the cache is neither
    // reset nor read again here.
    bool made = false;
    HoParticleSystem* definition = getOrCreate<HoParticleSystem>(path, 0, [&made](HoParticleSystem* fresh) {
        fresh->reset();
        made = true;
    });
    if (made) {
        // Read at once, as the load of a record nobody else can hold yet:
        // no wait for the foreground with the file-check lock held.
        acquireAndLoad(definition);
        // A file that is not there is never loaded, yet
        // it must not emit with the defaults.
        if (!definition->isLoaded() && !definition->failed && definition->refCount() > 0) {
            // Reached only while failed is still false, so a file that load has already reported
            // does not get a second message.
            definition->failed = true;
            report(path, 0, "the file cannot be read");
        }
    }
    return definition;
}
