// The skeleton JSON reader: bones, slots, skins (region, bounding-box, mesh
// and weighted mesh attachments), events and animations (bone rotate,
// translate and scale, slot attachment and colour, draw order and event
// timelines; linear, stepped and Bezier curves).
//
// What it does not read (constraints, deform, path, point and clipping
// attachments, other timelines) is skipped and named once in `skipped`, for
// the host to report. A file it cannot use leaves no data and an error text
// saying what was wrong.
#pragma once

#include "Kit/Skeleton/SpineData.h"

#include <string>

// Finds atlas regions for attachments.
struct SkAttachmentLoader {
    SkAtlas* atlas = nullptr;
};

struct SkSkeletonJson {
    SkAttachmentLoader* loader = nullptr;  // owned
    float scale = 1;
    std::string error;    // empty while nothing went wrong
    std::string skipped;  // what the last read left out, comma-separated
    ~SkSkeletonJson();
};

SkAttachmentLoader* spineAtlasAttachmentLoaderCreate(SkAtlas* atlas);
// A reader with scale 1 that owns loader.
SkSkeletonJson* spineSkeletonJsonCreate(SkAttachmentLoader* loader);
// Null, with json->error set, when the text is refused.
SkSkeletonData* spineSkeletonJsonReadSkeletonData(SkSkeletonJson* json, const char* text);
void spineSkeletonJsonSetError(SkSkeletonJson* json, const char* text);
void spineSkeletonJsonDispose(SkSkeletonJson* json);
