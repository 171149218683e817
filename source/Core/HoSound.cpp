/*
 * Turns a sound's name into flags, a file, a volume factor and perhaps numbered variants, then
 * loads and plays it through the kit. Parsing has to come first, because it sets the cache that
 * the volume lookup, the variants and the locking depend on. Loading then fills the kit sound, and
 * play passes volume, pan and pitch to it before starting it. A composite never gets a kit sound,
 * so its play calls return early; loading it acquires its variants instead.
 */
#include "Core/HoSound.h"

#include "Core/HoConfiguration.h"
#include "Core/HoMath.h"
#include "Core/HoMessages.h"
#include "Core/HoResourceFile.h"
#include "Core/HoResourceManager.h"
#include "Kit/Base/KResource.h"
#include "Kit/KSound.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>

namespace {

constexpr float kMinPitch = 0.5f;
constexpr float kMaxPitch = 2.0f;

// Holds the cache lock when there is a cache (a record made outside one has
// nobody to share it with).
class CacheGuard {
public:
    // Play holds this guard while setVolume, setPan and setPitch each take it again on the same
    // thread, so the cache's lock has to be recursive.
    explicit CacheGuard(HoResourceManager* cache) : cache_(cache)
    {
        if (cache_)
            cache_->lock().lock();
    }
    ~CacheGuard()
    {
        if (cache_)
            cache_->lock().unlock();
    }
    CacheGuard(const CacheGuard&) = delete;
    CacheGuard& operator=(const CacheGuard&) = delete;

private:
    HoResourceManager* cache_;
};

// Takes the first (or last) occurrence of flag out of path; whether there was one.
bool takeFlag(std::string& path, char flag, bool last)
{
    size_t at = last ? path.rfind(flag) : path.find(flag);
    if (at == std::string::npos)
        return false;
    // Only one character goes: a second "@" in a name stays in the path and becomes part of the
    // file name.
    path.erase(at, 1);
    return true;
}

// The part after the last "/", or the whole path.
const char* fileNamePart(const char* path)
{
    // The result points into the caller's string and is valid only as long as that string is.
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// The comparison is case-sensitive and looks at the last dot only, so "a.b.wav" is a sample while
// "a.WAV" streams.
int typeOfExtension(const char* fileName)
{
    const char* dot = std::strrchr(fileName, '.');
    if (dot == nullptr)
        return HoSound::kTypeStream;
    if (std::strcmp(dot + 1, "wav") == 0)
        return HoSound::kTypeSample;
    if (std::strcmp(dot + 1, "caf") == 0)
        return HoSound::kTypeCafSample;
    return HoSound::kTypeStream;
}

} // namespace

// Registers hoverOwnerWent to run when the hover element goes, so a hover loop does not play on
// without its owner.
HoSound::HoSound() { hoverOwner.dropCalls<&HoSound::hoverOwnerWent>(this); }

void HoSound::hoverOwnerWent()
{
    if (isPlaying())
        stop();
}

// Defined here because the header only forward-declares KSound, and unique_ptr needs the complete
// type to delete it.
HoSound::~HoSound() = default;

void HoSound::parseName(HoResourceManager& cache, const char* askedBy)
{
    // Set before the helpers below run, since they reach the cache through this member.
    cache_ = &cache;
    sound_.reset();
    loop_ = voice_ = cutsceneMusic_ = music_ = false;
    releaseMark_ = false;
    ignoreTransition_ = false;
    requestedVolume_ = 1.0f;
    volumeEntry_ = nullptr;
    variants_.clear();
    variantsHeld_ = false;

    std::string cleaned = name();
    loop_ = takeFlag(cleaned, '@', false);
    voice_ = takeFlag(cleaned, '!', false);
    cutsceneMusic_ = takeFlag(cleaned, '&', true);
    // Tested after the flags are taken out, so "@data/music/theme" still counts as music.
    music_ = cleaned.compare(0, std::strlen(kMusicFolder), kMusicFolder) == 0;
    setPath(cache.storeString(cleaned.c_str()));

    // The order matters: the volume entry and the type are both looked up by the full file name,
    // and the extension is only known once resolveFile has appended it.
    resolveFile(askedBy);
    findVolumeEntry();
    type_ = typeOfExtension(fileNamePart(path()));
    makeVariants(askedBy);
}

void HoSound::resolveFile(const char* askedBy)
{
    const std::string base = path();
    if (base.find(':') != std::string::npos)
        return;  // a composite: its variants have files, it has none
    std::string file = base + ".ogg";
    bool found = true;
    {
        std::lock_guard guard(HoResourceFile::fileReadLock());
        if (!KResource::getFileInfo(file).exists) {
            file = base + ".wav";
            found = KResource::getFileInfo(file).exists;
        }
    }
    // When neither file exists the path still ends in ".wav", so the record is typed as a sample
    // and the failure shows again at load.
    setPath(cache_->storeString(file.c_str()));
    if (!found) {
        std::string message = "Sound " + base + ": neither " + base + ".ogg nor " + base + ".wav exists; it plays nothing";
        if (askedBy != nullptr && askedBy[0] != '\0')
            message += std::string(" (asked for by ") + askedBy + ")";
        HoMessages::report(message.c_str());
    }
}

void HoSound::findVolumeEntry()
{
    HoConfiguration* volumes = cache_->volumes();
    // A path without a folder gets no entry, and its factor then counts as 1.
    if (volumes != nullptr && std::strchr(path(), '/') != nullptr)
        volumeEntry_ = volumes->find(fileNamePart(path()));
}

// Builds each variant name from the part before the colon, a two-digit number and whatever follows
// the digit. Only one digit is read: "step:12" gives a count of 1 and the single variant
// "step012". The names come from the path, where the flags are already gone, so a variant does not
// inherit the composite's loop or voice flag.
void HoSound::makeVariants(const char* askedBy)
{
    const std::string base = path();
    const size_t colon = base.find(':');
    if (colon == std::string::npos || colon + 1 >= base.size() || base[colon + 1] < '1' || base[colon + 1] > '9')
        return;
    const int count = base[colon + 1] - '0';
    variants_.setGrowStep(count);
    for (int k = 1; k <= count; ++k) {
        const char number[] = {'0', static_cast<char>('0' + k), 0};  // k is 1..9: "%.2d"
        std::string variant = base.substr(0, colon) + number + base.substr(colon + 2);
        variants_.add(cache_->getSound(variant.c_str(), false, askedBy));
    }
}

// Drops the kit sound only; references to variants are given back by unload.
void HoSound::freeData() { sound_.reset(); }

void HoSound::load(HoResourceManager* cache)
{
    if (cache == nullptr)
        cache = cache_;
    {
        // The main thread reads sound_ under the cache lock; the load itself
        // (decoding included) runs outside it.
        CacheGuard guard(cache_);
        sound_.reset();
    }
    // Returning before the variants are acquired keeps variantsHeld_ false, so a later unload
    // releases nothing it did not take.
    if (!KSound::hasSoundDevice())
        return;
    if (!variants_.empty()) {
        // A composite is loaded on every first acquisition, always after an
        // unload gave its variants back; it never holds them twice.
        if (!variantsHeld_ && cache != nullptr) {
            for (HoSound* variant : variants_)
                cache->acquire(variant);
            variantsHeld_ = true;
        }
        return;
    }

    // Built in a local and moved into sound_ under the lock, so the main thread sees either no
    // sound or a fully loaded one.
    auto kitSound = std::make_unique<KSound>();
    bool loaded;
    {
        std::lock_guard guard(HoResourceFile::fileReadLock());
        loaded = type_ == kTypeStream ? kitSound->loadStream(path()) : kitSound->loadSample(path(), loop_);
    }
    if (loaded) {
        CacheGuard guard(cache_);
        sound_ = std::move(kitSound);
        return;
    }
    forgetLoad();
    // A missing file is the usual silent fall-back to ".wav"; a sample that
    // exists and still fails is worth a word.
    if (type_ != kTypeStream && KResource::getFileInfo(path()).exists) {
        std::string message = std::string("Error loading sound ") + path() +
                              ", (potential problem: max file size is 12MB)";
        HoMessages::report(message.c_str());
    }
}

void HoSound::unload(HoResourceManager* cache)
{
    if (cache == nullptr)
        cache = cache_;
    if (sound_) {
        // Stopped first, while the kit sound still exists to be told.
        stop();
        sound_.reset();
    }
    if (variantsHeld_ && cache != nullptr) {
        for (HoSound* variant : variants_) {
            // A variant whose count is already zero is skipped, so it is not released once too
            // often.
            if (variant->refCount() > 0)
                cache->release(variant);
        }
    }
    variantsHeld_ = false;
}

// Example: volume 1, file factor 0.5, sfx 0.5 and progress 0.5 give 0.125, times 100 is 12.5,
// rounded to 13. For music only the file factor applies, giving 50.
int HoSound::kitVolumeFor(float volume, const HoSoundMix& mix) const
{
    float applied = volume;
    if (volumeEntry_ != nullptr)
        applied *= volumeEntry_->number(1.0f);
    if (!music_) {
        applied *= voice_ ? mix.voice : mix.sfx;
        if (!ignoreTransition_)
            applied *= mix.transitionProgress;
    }
    return roundToInt(static_cast<double>(applied) * 100.0);
}

void HoSound::play(float volume, bool randomStart, bool ignoreTransition, float pan, float pitch)
{
    CacheGuard guard(cache_);
    HoSoundMix mix;
    // A play refused here leaves the requested volume as it was, whereas a direct setVolume call
    // keeps the new one even when it cannot be applied.
    if (cache_ == nullptr || !sound_ || !cache_->currentSoundMix(mix))
        return;
    if (!loop_)
        cache_->playingSounds().addUnique(this);
    // Must be set before setVolume, which reads it through kitVolumeFor.
    ignoreTransition_ = ignoreTransition;
    setVolume(volume);
    setPan(pan);
    setPitch(pitch);
    if (type_ == kTypeStream)
        sound_->playStream(loop_, randomStart);
    else
        sound_->playSample();
}

void HoSound::playLooping(float volume)
{
    CacheGuard guard(cache_);
    HoSoundMix mix;
    if (cache_ == nullptr || !sound_ || !cache_->currentSoundMix(mix))
        return;
    // Clears what an earlier play may have left, so the looping sound fades with the scene
    // transition.
    ignoreTransition_ = false;
    setVolume(volume);
    // Either kind loops through the stream call.
    sound_->playStream(true, false);
}

void HoSound::setVolume(float volume)
{
    CacheGuard guard(cache_);
    // Stored before the checks, so refreshVolume can apply it once a content runs.
    requestedVolume_ = volume;
    HoSoundMix mix;
    if (cache_ == nullptr || !sound_ || !cache_->currentSoundMix(mix))
        return;
    sound_->setVolume(kitVolumeFor(volume, mix));
}

// The kit gets whole numbers from -100 to 100: 0.25 becomes 25 and -3 becomes -100. NaN is handled
// separately because std::clamp would return it unchanged.
void HoSound::setPan(float pan)
{
    CacheGuard guard(cache_);
    if (!sound_)
        return;
    // A pan that is not a number counts as centred.
    const float clamped = std::isnan(pan) ? 0.0f : std::clamp(pan, -1.0f, 1.0f);
    sound_->setPan(roundToInt(static_cast<double>(clamped) * 100.0));
}

void HoSound::setPitch(float factor)
{
    CacheGuard guard(cache_);
    if (!sound_)
        return;
    // A factor that is not a number counts as the sound's own pitch.
    sound_->setPitch(std::isnan(factor) ? 1.0f : std::clamp(factor, kMinPitch, kMaxPitch));
}

void HoSound::stop()
{
    CacheGuard guard(cache_);
    if (!sound_)
        return;
    if (type_ == kTypeStream)
        sound_->stopStream();
    else
        sound_->stopSample();
}

bool HoSound::isPlaying()
{
    CacheGuard guard(cache_);
    return sound_ && sound_->isPlaying();
}
