// HoSpineAtlasResource: the atlas and skeleton data of one skeleton, a record
// of the resource cache (kind 8) shared by every skeleton element of that
// name. Its name and path are the skeleton's path without extension
// ("data/spine/door/door"); the first acquisition reads "<path>.atlas" (or,
// when that is missing, the half-resolution "<path>0.5.atlas") and
// "<path>.json", and the last release drops both. Loaded again on every
// first acquisition (composite: no file-time test).
//
// A missing atlas leaves the record empty without a word; a missing JSON file
// or one that cannot be used is reported ("Error parsing animation: ...")
// and leaves it empty too. Parts of the JSON the runtime does not read are
// named in one message per skeleton.
//
// Page textures are plain texture records of the cache, made (not acquired)
// while the atlas is read; the skeleton elements acquire and release them.
#pragma once

#include "Core/HoResource.h"

struct SkAtlas;
struct SkSkeletonJson;
struct SkSkeletonData;

class HoSpineAtlasResource : public HoResource {
public:
    static constexpr int kKind = kResourceSpineAtlas;

    HoSpineAtlasResource() = default;
    ~HoSpineAtlasResource() override;

    void freeData() override;
    int getLoadMode() const override { return 2; }
    void load(HoResourceManager* cache) override;
    void unload(HoResourceManager*) override { freeData(); }

    SkAtlas* atlas() const { return atlas_; }
    SkSkeletonData* skeletonData() const { return skeletonData_; }

private:
    SkAtlas* atlas_ = nullptr;
    SkSkeletonJson* reader_ = nullptr;  // kept only after a failed parse
    SkSkeletonData* skeletonData_ = nullptr;
};

// The runtime's file-read hook: the whole file through the resource layer
// (archives, then the data folder) in a block from malloc of exactly length
// bytes plus a terminating zero; null when the file cannot be read.
char* readSpineFile(const char* path, int* length);
