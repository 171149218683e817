// HoSound: a sound effect, voice line or music track of the game, held by
// the resource cache (kind 3) and played through the kit's KSound.
//
// The name a script or scene gives a sound says how it plays:
//   "@"   anywhere: the sound loops (the first one counts);
//   "!"   anywhere: a voice line, mixed with the voice option instead of the
//         sfx option (the first one counts);
//   "&"   anywhere: a music track that takes the cutscene_music option in the
//         content's music player (the last one counts);
//   ":N"  a digit 1..9 after the first colon: a composite of N numbered
//         variants, the colon and digit replaced by 01 .. 0N
//         ("data/sounds/step:3" -> "data/sounds/step01" .. "step03"). A
//         colon followed by anything else makes no variants.
// The flag characters are taken out of the path, never out of the record's
// name. A name under "data/music/" is music. A plain name gets its file by
// extension: "<path>.ogg" when that file exists, else "<path>.wav" (which
// may be missing; that shows when it loads). ".ogg" and any unknown
// extension stream; ".wav" and ".caf" load whole as samples.
//
// Volume: "data/sounds/volumes.cfg" may hold a factor per file name
// (click.ogg=0.5). A play asks for a volume (1 is full); the kit gets
//   volume x file factor                                      for music,
//   volume x file factor x (voice or sfx option) x progress   otherwise,
// times 100 rounded half away from zero. progress is the content's scene
// transition progress (1 when none runs, so effects fade out and in with
// the scenes) unless the play asked to ignore it. Music takes its option
// from the content's music player instead. What the rule reads of the game
// comes from the cache's sound hooks (HoResourceManager::SoundHooks); while
// no content runs, sounds neither play nor change volume.
//
// Composite sounds play nothing themselves: the script side picks a
// variant and plays that. A composite holds its variants while it is held.
//
// With no sound device every sound loads empty (no kit sound), and playing
// and volume calls do nothing.
//
// Threads: sounds are found and loaded under the file-read lock
// (HoResourceFile::fileReadLock), on the main thread or the content-switch
// thread; playing and volume changes happen on the main thread. Every use of
// the kit sound holds the cache lock, as loads do, so a sound is never
// played while another thread loads or unloads it.
#pragma once

#include "Core/EArray.h"
#include "Core/HoKept.h"
#include "Core/HoResource.h"

#include <memory>

class ESceneElement;
class KSound;
struct HoConfigurationValue;

// What the volume rule reads of the running game.
struct HoSoundMix {
    float sfx = 1.0f;                 // the sfx option (0 when not a number)
    float voice = 1.0f;               // the voice option (0 when not a number)
    float transitionProgress = 1.0f;  // the current content's, 0..1
};

class HoSound : public HoResource {
public:
    static constexpr int kKind = kResourceSound;

    // The file kinds, by extension.
    enum Type : int {
        kTypeSample = 0,     // ".wav"
        kTypeStream = 1,     // ".ogg" and any other extension
        kTypeCafSample = 2,  // ".caf"
    };

    static constexpr const char* kMusicFolder = "data/music/";

    HoSound();
    ~HoSound() override;

    // Reads the flags, the file, the volume entry and the variants from the
    // record's name (see the top of this file) and remembers the cache. Run
    // once by the cache when it makes the record, before the record is
    // hashed; variants are got from the cache, not acquired. askedBy, when
    // given, names who asked for the sound in the message of a missing file.
    void parseName(HoResourceManager& cache, const char* askedBy = nullptr);

    void freeData() override;
    // 2 for a composite (its variants are acquired on every load), else 1.
    int getLoadMode() const override { return variants_.empty() ? 1 : 2; }
    // A composite acquires its variants. Otherwise the file loads under the
    // file-read lock, as a stream or a sample by type. A failure leaves no
    // kit sound and the sound not loaded; a sample file that exists but does not load
    // reports "Error loading sound <path>, (potential problem: max file size
    // is 12MB)". Nothing loads while there is no sound device.
    void load(HoResourceManager* cache) override;
    // Stops and frees the kit sound; a composite gives back the variants
    // its load acquired.
    void unload(HoResourceManager* cache) override;

    // Plays the sound: nothing while no content runs or without a kit sound.
    // A sound that does not loop goes on the cache's playingSounds list
    // (once). The volume follows setVolume; ignoreTransition is kept for
    // later volume changes. pan (-1 .. 1) and pitch (0.5 .. 2) are clamped.
    // randomStart starts a stream at a random point.
    void play(float volume, bool randomStart = false, bool ignoreTransition = false, float pan = 0.0f,
              float pitch = 1.0f);
    // Plays the sound looping whatever its name says (an element's hover
    // sound), not listed for the release pass; otherwise as play.
    void playLooping(float volume);
    // Keeps volume as the requested volume and, while a content runs, gives
    // the kit sound the volume of the rule above.
    void setVolume(float volume);
    // Applies the kept requested volume again (after an option changed).
    void refreshVolume() { setVolume(requestedVolume_); }
    // Pan -1 (left) .. 1 (right), clamped; nothing without a kit sound.
    void setPan(float pan);
    // A factor of the sound's own pitch, clamped to 0.5 .. 2; nothing
    // without a kit sound.
    void setPitch(float factor);
    // Stops every voice of the kit sound (a stream or a sample alike).
    void stop();
    // True while the kit sound plays (paused time included).
    bool isPlaying();

    // The kit volume the rule gives volume in this mix, before the kit's
    // clamp to 0..100.
    int kitVolumeFor(float volume, const HoSoundMix& mix) const;

    KSound* kitSound() const { return sound_.get(); }
    int type() const { return type_; }
    bool isStream() const { return type_ == kTypeStream; }
    bool loops() const { return loop_; }
    bool isMusic() const { return music_; }
    bool isCutsceneMusic() const { return cutsceneMusic_; }
    bool isVoice() const { return voice_; }
    float requestedVolume() const { return requestedVolume_; }
    bool ignoresTransition() const { return ignoreTransition_; }
    // The file's line in "data/sounds/volumes.cfg", or null.
    const HoConfigurationValue* volumeEntry() const { return volumeEntry_; }
    // The numbered variants of a composite; empty for a plain sound.
    const EArray<HoSound*, 0>& variants() const { return variants_; }
    bool isComposite() const { return !variants_.empty(); }

    // Set by the script side when it acquired the sound for one play while
    // sounds load at run time; the cache's release pass gives the sound back
    // once it has stopped, and clears the mark.
    bool releaseMark() const { return releaseMark_; }
    void setReleaseMark(bool mark) { releaseMark_ = mark; }

    // The variant a script's sound parameter gave last (-1 before the first).
    int lastVariant = -1;
    // The scene element whose hover level sets this sound's volume: the
    // last one the pointer claimed it for (null before). The sound stops
    // when that element goes.
    HoKept<ESceneElement> hoverOwner;

private:
    void hoverOwnerWent();
    void resolveFile(const char* askedBy);
    void findVolumeEntry();
    void makeVariants(const char* askedBy);

    HoResourceManager* cache_ = nullptr;  // the owning cache, from parseName
    std::unique_ptr<KSound> sound_;
    int type_ = kTypeStream;
    bool loop_ = false;
    bool music_ = false;
    bool cutsceneMusic_ = false;
    bool voice_ = false;
    bool releaseMark_ = false;
    float requestedVolume_ = 1.0f;
    bool ignoreTransition_ = false;
    const HoConfigurationValue* volumeEntry_ = nullptr;
    EArray<HoSound*, 0> variants_;
    // Whether the last load acquired the variants, so unload gives back
    // exactly the references it took.
    bool variantsHeld_ = false;
};
