// KVideoManager: the video layer's one manager. It makes and destroys clips,
// advances their clocks once per engine tick, and runs the one worker thread
// that decodes every clip's frames ahead of time.
//
// Threads: update and the clips' own members belong to the engine's main
// thread; create and destroy may also run on the content-switch thread (a
// content built there loads its videos). Destroying a clip while the worker
// decodes it waits for the worker to leave that clip, so it is always safe.
#pragma once

#include "Kit/Video/KVideoClip.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class KVideoManager {
public:
    // Starts the worker.
    KVideoManager();
    // Stops the worker and destroys the clips left.
    ~KVideoManager();
    KVideoManager(const KVideoManager&) = delete;
    KVideoManager& operator=(const KVideoManager&) = delete;

    // How many frames each new clip decodes ahead (at least 1).
    void setDefaultPrecachedFrames(int count) { precached_ = count < 1 ? 1 : count; }
    int getDefaultPrecachedFrames() const { return precached_; }

    // A clip reading source, in output mode 1 (RGB) or 2 (RGBA, alpha
    // video). Null when the data is not a video that can be decoded; the
    // source is then destroyed and error, when given, says why.
    KVideoClip* createVideoClip(std::unique_ptr<KVideoDataSource> source, int outputMode,
                                std::string* error = nullptr);
    void destroyVideoClip(KVideoClip* clip);
    int clipCount();

    // Advances every playing clip's clock by dt seconds (times its speed).
    void update(float dt);
    // Tells the worker there is work: a frame was taken, a clip sought.
    void wake();

private:
    void workerMain();

    std::mutex lock_;
    std::condition_variable wakeUp_;
    std::vector<KVideoClip*> clips_;
    bool stop_ = false;
    bool work_ = false;
    int precached_ = 1;
    std::thread worker_;
};
