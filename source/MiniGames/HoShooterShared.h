// What the two shooter minigames (the ball chain and the bubble shooter)
// share: the picture that draws their balls in place of the "render"
// element's own image, their script events with number parameters, the
// pointer and mouse reads, and safe number conversions.
#pragma once

#include "Core/HoKept.h"
#include "Core/HoLiveObjects.h"
#include "SceneObjects/HoRenderable.h"
#include "Script/HoScriptFunction.h"

#include <memory>

class ESceneElement;
class HoContent;
class HoScene;
class HoScriptContext;
struct EValue;

// The image of a "render" element while a minigame draws its balls there:
// draws none of its own picture but calls the minigame with the alpha the
// element hands to its image. Its textures are those of the element's own
// image, which it holds and gives back in that image's name, so the
// element's loads and unloads stay balanced whichever of the two it shows.
class HoRenderImage : public HoSceneImage {
public:
    using DrawHook = void (*)(void* user, float factor);
    // Made on its own: listed alive while it lives, as the element's kept
    // reference to its picture points at it.
    HoRenderImage(DrawHook hook, void* user, HoRenderable* own) : hook_(hook), user_(user), own_(own)
    {
        liveobjects::madeWhole(this);
        if (own != nullptr)
            name = own->name;
    }
    ~HoRenderImage() override
    {
        keptrefs::releasedWhole(this);
        liveobjects::freedWhole(this);
    }
    HoRenderImage(const HoRenderImage&) = delete;
    HoRenderImage& operator=(const HoRenderImage&) = delete;
    void draw(ESceneElement*, float alpha, const float*, const float*) override
    {
        if (hook_ != nullptr)
            hook_(user_, alpha);
    }
    // The element's own image; null once its scene's loaded state went.
    HoRenderable* own() const { return own_; }
    HoTexture* getTexture() override { return own_ != nullptr ? own_->getTexture() : nullptr; }
    void getFrameRect(int32_t time, float rect[4]) override
    {
        if (own_ != nullptr)
            own_->getFrameRect(time, rect);
        else
            HoSceneImage::getFrameRect(time, rect);
    }
    void acquireTextures() override
    {
        if (own_ != nullptr)
            own_->acquireTextures();
    }
    void releaseTextures() override
    {
        if (own_ != nullptr)
            own_->releaseTextures();
    }
    void collectTextures(EArray<const char*>& names) override
    {
        if (own_ != nullptr)
            own_->collectTextures(names);
    }

private:
    DrawHook hook_;
    void* user_;
    HoKept<HoRenderable> own_;
};

// Finds the scene's "render" element; when it shows a picture, a render
// image drawing through hook takes that picture's place (the picture kept in
// savedImage) and the element is kept in element. Nothing changes when the
// scene has no such element.
void takeRenderElement(HoScene* scene, HoRenderImage::DrawHook hook, void* user, HoKept<ESceneElement>& element,
                       std::unique_ptr<HoRenderImage>& renderImage, HoKept<HoRenderable>& savedImage);

// Gives the "render" element its own picture back (when it still shows the
// render image), deletes the render image and forgets all three. With
// content, the other elements showing the render image (a clone of the
// render element) show nothing from then on; without it (the content's
// teardown) none is looked at.
void putBackRenderImage(HoContent* content, HoKept<ESceneElement>& element,
                        std::unique_ptr<HoRenderImage>& renderImage, HoKept<HoRenderable>& savedImage);

// What a ball place ("place_00", "place_01") shows: the picture of the
// template loaded there, as `set_image` shows another element's picture.
// The templates come from a variable and may be elements of another scene:
// when the one shown goes, the place shows its own picture again.
class HoPlacePicture {
public:
    HoPlacePicture() { shown_.dropCalls<&HoPlacePicture::templateGone>(this); }
    HoPlacePicture(const HoPlacePicture&) = delete;
    HoPlacePicture& operator=(const HoPlacePicture&) = delete;

    // Shows the template's picture in place (nothing when either is null).
    void show(HoScene* scene, ESceneElement* place, ESceneElement* templateElement);
    // Forgets the place and the template shown (the game starts over).
    void forget();

private:
    void templateGone();

    HoKept<ESceneElement> place_;
    HoKept<ESceneElement> shown_;
};

namespace shooter {

// Multiplies an angle in radians into degrees.
constexpr double kDegrees = 180.0 / 3.14159265358979323846;

// A tuning variable of a minigame's script and the number it starts at.
struct TuningDefault {
    const char* name;
    float value;
};

// Makes the script function named name, when the script has one, run body
// with user in place of its script text.
void setNative(HoScriptContext* script, const char* name, HoScriptNativeFunction body, void* user);

// A float truncated toward zero into an int (0 for NaN, clamped at the ends).
int truncated(float number);
// Calls the script function named eventName of script when the script
// defines it: the values go into its formal parameters, as far as it
// declares them. With requiredParameters above 0 the function is called
// only when it declares at least that many. False when not called.
bool callEvent(HoScriptContext* script, const char* eventName, const float* values, int count,
               int requiredParameters = 0);
// "##pointer_x" / "##pointer_y" of the content's global script (0 when not a
// number); false when neither is a number.
bool pointerPosition(HoContent* content, float& x, float& y);
// The secondary mouse button was pressed in this tick (the engine's flag).
bool secondaryPressed(HoContent* content);
// The primary click the content registered in this tick, when it went to
// scene (not to the HUD or an overlay above it).
bool primaryClicked(HoContent* content, const HoScene* scene);
// The scene variable's value, made when missing.
EValue* variableValue(HoScene* scene, const char* variableName);
// "#runtime_loading" holds the number 1.
bool runtimeLoading(HoScene* scene);
// While either of the two ball places is missing, finds "place_00" and
// "place_01" in the scene and shows them.
void bindPlaces(HoScene* scene, HoKept<ESceneElement>& place0, HoKept<ESceneElement>& place1);
// The element's named value read as a number (created with 0 when missing).
float elementNumber(ESceneElement* element, const char* valueName);

} // namespace shooter
