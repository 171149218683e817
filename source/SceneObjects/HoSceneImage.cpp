/*
 * Handles the picture of a scene element: it finds the image and its optional hover picture by
 * name, works out which cell of a frame grid shows at a given time, and draws the hover picture
 * over the image. setImage clears the grid and timing before loading, so those values have to be
 * set after it. The loop length from period drives both frameAt and getLoopTime, and getFrameRect
 * turns the chosen frame into texture coordinates. Drawing does not choose a frame itself; it
 * takes the quads it is given.
 */
#include "Core/HoConfiguration.h"
#include "Core/HoMath.h"
#include "Core/HoNameTable.h"
#include "Core/HoResourceManager.h"
#include "Core/HoTexture.h"
#include "Core/HoTextureBatch.h"
#include "Game/Strova.h"
#include "Kit/KGraphic.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoRenderable.h"

#include <cstring>

void HoSceneImage::setImage(const char* path)
{
    name = path != nullptr ? internName(path) : nullptr;
    columns = 0;
    rows = 0;
    startFrame = 0;
    framesPerSecond = 0.0f;
    delay = 0;
    texture = nullptr;
    // Both pointers are cleared because loadTextures can return early or skip the hover picture,
    // which would leave the previous image's textures in place.
    hoverTexture = nullptr;
    loadTextures();
}

std::string HoSceneImage::hoverNameOf(const char* imageName)
{
    std::string hover = imageName != nullptr ? imageName : "";
    // The suffix goes before the last dot, so "door.png" gives "door_h.png"; a name without a dot
    // comes back unchanged.
    size_t dot = hover.rfind('.');
    if (dot != std::string::npos)
        hover.insert(dot, "_h");
    return hover;
}

void HoSceneImage::loadTextures()
{
    Strova* engine = Strova::instance();
    if (name == nullptr || engine == nullptr)
        return;
    texture = engine->getTexture(name, true);

    // A non-empty hover list names the images that have hover pictures.
    bool mayHover = true;
    // With no list, or an empty one, a hover picture is looked up for every image.
    if (const HoConfiguration* list = engine->hoverList(); list != nullptr && list->values().count > 0) {
        const HoConfigurationValue* entry = list->find(name);
        mayHover = entry != nullptr && entry->number(0.0f) > 0.0f;
    }
    if (mayHover)
        hoverTexture = engine->getTexture(hoverNameOf(name).c_str(), true);
}

KGraphic* HoSceneImage::getGraphic() { return texture != nullptr ? texture->picture() : nullptr; }

int64_t HoSceneImage::period() const
{
    int64_t frames = frameCount();
    // Time runs in hundredths of a second: 12 frames at 24 per second take 12 * 100 / 24 = 50
    // ticks, and the delay is added to that.
    int64_t animated = framesPerSecond > 0.0f ? roundToInt(static_cast<double>(frames) * 100.0 / framesPerSecond) : 0;
    return static_cast<int64_t>(delay) + animated;
}

// Example: 4 frames at 10 per second with a delay of 20 give a period of 60. Time 45 is 25 ticks
// past the delay, so the frame is 4 * 25 / 40 = 2; a startFrame of -1 makes it 1.
int HoSceneImage::frameAt(int32_t time) const
{
    const int64_t frames = frameCount();
    if (columns < 1 || rows < 1 || frames <= 1)
        return 0;
    int64_t frame = 0;
    const int64_t loop = period();
    if (delay >= 0 && loop > 0) {
        int64_t t = time;
        // The remainder of a negative number is negative in C++, so whole loops are added first:
        // -70 with a loop of 60 becomes 50.
        if (t < 0)
            t += (1 - t / loop) * loop;
        // A held of 0 or more means loop is greater than delay, so the division below cannot be by
        // zero and the result stays under frames. Without a speed the loop is all delay and the
        // start frame stays.
        int64_t held = t % loop - delay;
        // After the delay the frames share the rest of the period evenly.
        frame = held < 0 ? 0 : frames * held / (loop - delay);
    }
    // A negative start frame counts back from the last frame.
    frame = ((frame + startFrame) % frames + frames) % frames;
    return static_cast<int>(frame);
}

void HoSceneImage::getFrameRect(int32_t time, float rect[4])
{
    rect[0] = rect[1] = rect[2] = rect[3] = 0.0f;
    if (texture == nullptr || texture->picture() == nullptr)
        return;
    if (columns < 1 || rows < 1 || frameCount() <= 1) {
        rect[2] = texture->width();
        rect[3] = texture->height();
        return;
    }
    int frame = frameAt(time);
    float cellWidth = texture->width() / static_cast<float>(columns);
    float cellHeight = texture->height() / static_cast<float>(rows);
    // Frames run left to right, then down: with 4 columns, frame 6 is column 2 of row 1.
    rect[0] = static_cast<float>(frame % columns) * cellWidth;
    rect[1] = static_cast<float>(frame / columns) * cellHeight;
    rect[2] = rect[0] + cellWidth;
    rect[3] = rect[1] + cellHeight;
}

bool HoSceneImage::getLoopTime(int32_t time, int32_t& loopTime)
{
    loopTime = 0;
    if (frameCount() <= 1 || delay < 0 || framesPerSecond <= 0.0f)
        return false;
    // A speed so high that the frames round to no time at all does not loop.
    return wrapLoopTime(time, period(), loopTime);
}

void HoSceneImage::acquireTextures()
{
    Strova* engine = Strova::instance();
    if (engine == nullptr)
        return;
    engine->resources().acquire(texture);
    engine->resources().acquire(hoverTexture);
}

void HoSceneImage::releaseTextures()
{
    Strova* engine = Strova::instance();
    if (engine == nullptr)
        return;
    engine->resources().release(texture);
    engine->resources().release(hoverTexture);
}

void HoSceneImage::draw(ESceneElement* element, float alpha, const float source[8], const float destination[8])
{
    KGraphic* picture = texture != nullptr ? texture->picture() : nullptr;
    if (picture == nullptr)
        return;
    float flipped[8];
    flipSource(element, source, flipped);
    float r, g, b;
    elementColour(element, r, g, b);

    HoTextureBatch::bind(texture, blendMode);
    HoTextureBatch::setColor(r, g, b, alpha);
    picture->setTextureQuality(true);
    texture->blitQuad(flipped, destination);

    // The hover picture shares the image's layout, so it takes the same quads.
    const float hoverLevel = element != nullptr ? element->hoverLevel : 0.0f;
    KGraphic* hoverPicture = hoverTexture != nullptr ? hoverTexture->picture() : nullptr;
    if (hoverPicture == nullptr || hoverLevel <= 0.0f)
        return;
    HoTextureBatch::bind(hoverTexture, blendMode);
    // The hover picture fades with the level: alpha 0.8 at level 0.5 draws it at 0.4.
    HoTextureBatch::setColor(r, g, b, alpha * hoverLevel);
    hoverPicture->setTextureQuality(true);
    hoverTexture->blitQuad(flipped, destination);
}

// Adds to the list without clearing it, so one list can gather the names of several images.
void HoSceneImage::collectTextures(EArray<const char*>& names)
{
    if (texture != nullptr)
        names.add(texture->name());
    if (hoverTexture != nullptr)
        names.add(hoverTexture->name());
}
