/*
 * Feeds one OpenAL source from a Vorbis file through a fixed set of buffers that circulate between
 * the free list and the source's queue. The data path is openDecoder once, then decode, whose
 * pieces go to queue; unqueueProcessed brings played buffers back for the next round. The decoding
 * half changes only the reader and its flags, while the OpenAL half needs createBuffers first and
 * a voice set. detach ends the cycle for good by clearing voice.
 */
#include "Kit/KSoundStream.h"

#include "Kit/Base/KSystem.h"
#include "Kit/KSoundDevice.h"

KSoundStreamPlayback::KSoundStreamPlayback(std::string path, bool loop, uint64_t startFrame)
    : path_(std::move(path)), loop_(loop), startFrame_(startFrame)
{
}

bool KSoundStreamPlayback::openDecoder(std::string& error)
{
    auto file = KResource::open(path_);
    if (!file) {
        error = "the file does not exist";
        return false;
    }
    if (!reader_.open(std::move(file), error))
        return false;
    // A start frame at or past the end is ignored, and so is any start frame when the length is
    // reported as 0.
    if (startFrame_ > 0 && startFrame_ < reader_.frameCount())
        reader_.seekToFrame(startFrame_); // a failed seek just plays from the start
    return true;
}

std::vector<std::vector<int16_t>> KSoundStreamPlayback::decode(size_t count)
{
    std::vector<std::vector<int16_t>> pieces;
    const size_t channels = static_cast<size_t>(reader_.channels());
    // A piece is filled across the loop seam, so loops play without a gap: a 3000-frame loop fills
    // 8192 frames as 3000 + 3000 + 2192.
    while (pieces.size() < count && !endOfData_) {
        std::vector<int16_t> piece(kFramesPerBuffer * channels);
        size_t frames = 0;
        bool justRewound = false;
        while (frames < kFramesPerBuffer) {
            size_t got = reader_.read(piece.data() + frames * channels, kFramesPerBuffer - frames);
            if (got > 0) {
                frames += got;
                justRewound = false;
                continue;
            }
            // A file that gives nothing right after a rewind is empty: end
            // rather than spin.
            if (loop_ && !reader_.failed() && !justRewound && reader_.seekToFrame(0)) {
                justRewound = true;
                continue;
            }
            // This flag is not cleared again, so later calls return no pieces.
            endOfData_ = true;
            break;
        }
        // Trims the last piece to what was read, so no silence is queued after the sound.
        piece.resize(frames * channels);
        if (frames > 0)
            pieces.push_back(std::move(piece));
    }
    if (reader_.failed() && !errorLogged_) {
        KSystem::log("Sound: stream \"%s\" ends early: %s", path_.c_str(), reader_.error().c_str());
        errorLogged_ = true;
    }
    if (!reader_.warning().empty() && !warningLogged_) {
        KSystem::log("Sound: stream \"%s\" is damaged (%s); what could be read plays", path_.c_str(), reader_.warning().c_str());
        warningLogged_ = true;
    }
    return pieces;
}

bool KSoundStreamPlayback::createBuffers()
{
    // Clears any older error, so the check below judges alGenBuffers alone.
    alGetError();
    alGenBuffers(kBufferCount, buffers_.data());
    if (alGetError() != AL_NO_ERROR) {
        buffers_.fill(0);
        return false;
    }
    freeBuffers_.assign(buffers_.begin(), buffers_.end());
    return true;
}

size_t KSoundStreamPlayback::unqueueProcessed()
{
    ALint processed = 0;
    alGetSourcei(voice->source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(voice->source, 1, &buffer);
        freeBuffers_.push_back(buffer);
        --queued_;
    }
    return freeBuffers_.size();
}

void KSoundStreamPlayback::queue(const std::vector<std::vector<int16_t>>& pieces, int channels, int sampleRate)
{
    const ALenum format = channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    for (const auto& piece : pieces) {
        // Pieces beyond the free buffers are dropped, so ask decode for no more than
        // unqueueProcessed returned.
        if (freeBuffers_.empty())
            break;
        ALuint buffer = freeBuffers_.back();
        freeBuffers_.pop_back();
        alBufferData(buffer, format, piece.data(), static_cast<ALsizei>(piece.size() * sizeof(int16_t)), sampleRate);
        alSourceQueueBuffers(voice->source, 1, &buffer);
        ++queued_;
    }
}

void KSoundStreamPlayback::detach()
{
    if (!voice)
        return;
    // The order matters: OpenAL refuses to change AL_BUFFER on a playing source, or to delete
    // buffers still queued on one.
    alSourceStop(voice->source);
    alSourcei(voice->source, AL_BUFFER, 0);
    alDeleteBuffers(kBufferCount, buffers_.data());
    buffers_.fill(0);
    freeBuffers_.clear();
    queued_ = 0;
    voice = nullptr;
}
