#include "SceneObjects/HoRenderable.h"

#include "Core/HoNameTable.h"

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
