// ".anim" animation definitions: the whole input is the file, written as
// "anims/door.anim" of a scratch folder and read as a scene's animated image
// reads it, with an engine to make the frames' texture records. The
// animations are then played through at a few times, as drawing does.
#include "Game/Strova.h"
#include "SceneObjects/HoRenderable.h"

#include "FuzzInput.h"
#include "FuzzScope.h"
#include "ScratchFolder.h"

#include <cstring>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ScratchFolder inScratch;
    FuzzScope scope;
    ScratchFolder::write("anims/door.anim", std::string(reinterpret_cast<const char*>(data), size));

    auto engine = std::make_unique<Strova>(nullptr);
    HoAnimatedImage image;
    image.loadDefinition("anims", "door.anim");
    // Always the default animation first, current after reading, and no
    // animation beyond its frame limit or with an unended name.
    FUZZ_CHECK(image.animations.count >= 1);
    FUZZ_CHECK(image.currentAnimation == image.animations[0]);
    for (HoAnimatedImage::Animation* animation : image.animations) {
        FUZZ_CHECK(animation->frames.count <= HoAnimatedImage::kMaxFrames);
        FUZZ_CHECK(std::memchr(animation->name, 0, sizeof animation->name) != nullptr);
    }

    const int32_t times[] = {0, 1, 37, 100, 12345, -5, INT32_MAX, INT32_MIN};
    // Selecting walks the list, so only the first animations are played.
    for (int i = 0; i < image.animations.count && i < 64; ++i) {
        HoAnimatedImage::Animation* animation = image.animations[i];
        FUZZ_CHECK(image.selectAnimation(animation->name));
        for (int32_t time : times) {
            float rect[4];
            image.getFrameRect(time, rect);
            const int index = image.currentAnimation->frameIndex;
            FUZZ_CHECK(image.currentAnimation->frames.count == 0 ||
                       (index >= 0 && index < image.currentAnimation->frames.count));
            int32_t loopTime = 0;
            image.getLoopTime(time, loopTime);
        }
    }
    EArray<const char*> collected;
    image.collectTextures(collected);
    image.animations.deleteAll();
    image.currentAnimation = nullptr;
    return 0;
}
