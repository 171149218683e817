// The committed test clips (made by tools/demo/make-videos.py): 64 x 48, 10
// frames a second, 12 frames. Frame k has its left half in stepColour(k) and
// its right half grey at stepGrey(k), the alpha when read as an alpha video.
// "steps68.mp4" and "steps72.mp4" follow the same rule at 68 and 72 x 48 for
// 3 frames: widths that are no multiple of 16.
#pragma once

#include "Kit/Base/KResource.h"
#include "Kit/Video/KVideoClip.h"
#include "Kit/Video/KVideoDataSource.h"
#include "Kit/Video/KVideoManager.h"

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace clips {

inline constexpr int kWidth = 64;
inline constexpr int kHeight = 48;
inline constexpr int kFrames = 12;
inline constexpr int kOddFrames = 3;
inline constexpr int kTicksPerFrame = 10;  // 10 frames a second, ticks of 0.01 s
// Lossy coding moves flat colours a little.
inline constexpr int kTolerance = 12;

inline std::array<int, 3> stepColour(int k) { return {10 + 20 * k, 230 - 18 * k, 40 + 15 * k}; }
inline int stepGrey(int k) { return 250 - 20 * k; }

inline std::string path(const std::string& name) { return std::string(STROVA_SOURCE_DIR) + "/tests/Kit/clips/" + name; }

// A byte source over a file of the resource layer.
class FileSource : public KVideoDataSource {
public:
    explicit FileSource(const std::string& name) : name_(name), file_(KResource::open(name)) {}
    bool isOpen() const { return file_ != nullptr; }
    int read(void* buffer, int count) override { return int(file_->read(buffer, size_t(count))); }
    std::string name() const override { return name_; }
    void seek(uint64_t position) override { file_->seek(position); }
    uint64_t size() const override { return file_->size(); }
    uint64_t tell() const override { return file_->tell(); }

private:
    std::string name_;
    std::unique_ptr<KResourceFile> file_;
};

// Waits until the worker has the frame due at the clip's time ready (the
// worker decodes on its own thread); null after five seconds.
inline KVideoFrame* waitForFrame(KVideoClip& clip)
{
    for (int i = 0; i < 5000; ++i) {
        if (KVideoFrame* frame = clip.getNextFrame())
            return frame;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return nullptr;
}

} // namespace clips
