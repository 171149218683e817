// A small skeleton for the skeleton tests: a root bone turned by 90 degrees
// and stretched, an arm bone on it carrying a 16 x 8 region, and animations
// that turn the arm, with a keyed event. The slot "root" (on the root
// bone, empty) is the parent slot of the hand.
#pragma once

#include "Kit/Skeleton/SpineAnimationState.h"
#include "Kit/Skeleton/SpineAtlas.h"
#include "Kit/Skeleton/SpineJson.h"

#include <memory>
#include <string>

namespace skeleton_fixture {

inline const char* kAtlas = R"(
page.png
size: 64,32
format: RGBA8888
filter: Linear,Linear
repeat: none
box
  rotate: false
  xy: 8, 4
  size: 16, 8
  orig: 16, 8
  offset: 0, 0
  index: -1
)";

inline const char* kJson = R"({
  "skeleton": {"width": 32, "height": 32},
  "bones": [
    {"name": "root", "rotation": 90, "scaleX": 2},
    {"name": "arm", "parent": "root", "x": 10}
  ],
  "slots": [{"name": "hand", "bone": "arm", "attachment": "box"}, {"name": "root", "bone": "root"}],
  "skins": {"default": {"hand": {"box": {"width": 16, "height": 8}}}},
  "events": {"step": {"float": 0.5}},
  "animations": {
    "rest": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 0}]}}},
    "raise": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 60}, {"time": 1, "angle": 60}]}}},
    "walk": {
      "bones": {"arm": {"translate": [{"time": 0, "x": 0, "y": 0}, {"time": 1, "x": 4, "y": 0}]}},
      "events": [{"time": 0.5, "name": "step", "float": 2.5}]
    }
  }
})";

// Atlas, reader and data made from texts, freed together.
struct Loaded {
    SkAtlas* atlas = nullptr;
    SkSkeletonJson* json = nullptr;
    SkSkeletonData* data = nullptr;
    Loaded(const std::string& atlasText, const std::string& jsonText)
    {
        atlas = spineAtlasCreate(atlasText.data(), static_cast<int>(atlasText.size()), "", nullptr, nullptr);
        json = spineSkeletonJsonCreate(spineAtlasAttachmentLoaderCreate(atlas));
        data = spineSkeletonJsonReadSkeletonData(json, jsonText.c_str());
    }
    ~Loaded()
    {
        spineSkeletonDataDispose(data);
        spineSkeletonJsonDispose(json);
        spineAtlasDispose(atlas);
    }
    Loaded(const Loaded&) = delete;
    Loaded& operator=(const Loaded&) = delete;
};

} // namespace skeleton_fixture
