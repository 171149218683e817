#include "SceneObjects/HoRenderable.h"

#include "Core/HoNameTable.h"

#include <cstring>

void HoRenderable::getFrameRect(int32_t, float rect[4])
{
    rect[0] = rect[1] = rect[2] = rect[3] = 0.0f;
}

bool HoRenderable::getLoopTime(int32_t, int32_t& loopTime)
{
    loopTime = 0;
    return false;
}

void HoRenderable::draw(ESceneElement*, float, const float*, const float*) {}

void HoRenderable::collectTextures(EArray<const char*>&) {}

void HoSceneImage::setImage(const char* path)
{
    name = path != nullptr ? internName(path) : nullptr;
    columns = 0;
    rows = 0;
    startFrame = 0;
    framesPerSecond = 0.0f;
    delay = 0;
    texture = nullptr;
    hoverTexture = nullptr;
    loadTextures();
}

void HoAnimatedImage::loadDefinition(const char* definitionFolder, const char* definitionFileName)
{
    folder = definitionFolder != nullptr ? internName(definitionFolder) : nullptr;
    fileName = definitionFileName != nullptr ? internName(definitionFileName) : nullptr;
}

bool HoAnimatedImage::selectAnimation(const char* animationName)
{
    if (animationName == nullptr)
        return false;
    for (Animation* animation : animations) {
        if (animation == nullptr || std::strncmp(animation->name, animationName, sizeof animation->name) != 0)
            continue;
        for (Animation* restarted : {currentAnimation, animation}) {
            if (restarted != nullptr) {
                restarted->frameIndex = 0;
                restarted->finished = false;
            }
        }
        currentAnimation = animation;
        return true;
    }
    return false;
}
