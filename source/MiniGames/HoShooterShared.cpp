/*
 * Connects the shooter minigames with the scene, its script and the pointer. The helpers in the
 * namespace keep no state; they read or write script variables, element values and content flags,
 * and mostly answer with a neutral value when something is null. The rest lends pictures: a render
 * image replaces the "render" element's own one until it is put back, and a ball place borrows a
 * template's picture. Both keep the original aside so it can return, which makes the order of
 * saving, swapping and deleting matter.
 */
#include "MiniGames/HoShooterShared.h"

#include "Game/HoInput.h"
#include "Game/Strova.h"
#include "Gameplay/HoContent.h"
#include "Gameplay/HoContentGlobals.h"
#include "MiniGames/HoShownPicture.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoScene.h"
#include "Script/HoScriptBlock.h"
#include "Script/HoScriptContext.h"

#include <cmath>
#include <initializer_list>

namespace shooter {

// Only pointers are stored, so user must stay valid for as long as the script can call the
// function.
void setNative(HoScriptContext* script, const char* name, HoScriptNativeFunction body, void* user)
{
    if (script == nullptr)
        return;
    if (HoScriptFunction* function = script->getFunction(name)) {
        function->native = body;
        function->nativeUser = user;
    }
}

int truncated(float number)
{
    // Infinities give 0 like NaN; only finite numbers are clamped.
    if (!std::isfinite(number))
        return 0;
    // 2147483520 is the largest float below 2^31. The largest int itself would round up to 2^31 as
    // a float, and converting that is undefined. So 2.9 gives 2, -2.9 gives -2 and 3e9 gives
    // 2147483520.
    return static_cast<int>(std::fmax(-2147483648.0f, std::fmin(number, 2147483520.0f)));
}

bool callEvent(HoScriptContext* script, const char* eventName, const float* values, int count,
               int requiredParameters)
{
    if (script == nullptr)
        return false;
    HoScriptFunction* function = script->getFunction(eventName);
    if (function == nullptr || !function->isDeclared())
        return false;
    // The formal parameters are written in the function's own context when it has one, which need
    // not be that of the script passed in.
    HoScriptContext* context = function->context != nullptr ? function->context : script;
    int declared = 0;
    // Formal parameters start at index 1 and end at the first missing or empty one; at most eight
    // are counted.
    for (int i = 0; i < 8; ++i) {
        HoScriptParameter* formal = function->funCommand->parameter(1 + i);
        if (formal == nullptr || formal->isNone())
            break;
        ++declared;
    }
    if (declared < requiredParameters)
        return false;
    // Surplus values are dropped and surplus parameters are not written: three values for a
    // function with two parameters fill just those two.
    for (int i = 0; i < count && i < declared; ++i) {
        if (EValue* slot = context->write(function->funCommand->parameter(1 + i)))
            slot->setNumber(values[i]);
    }
    function->call(false, nullptr);
    return true;
}

bool pointerPosition(HoContent* content, float& x, float& y)
{
    // Cleared first, so a false return leaves 0 in both.
    x = y = 0.0f;
    if (content == nullptr)
        return false;
    EValue* px = content->globals().pointerXValue;
    EValue* py = content->globals().pointerYValue;
    // If either stored value is missing, both are looked up by name in the global script.
    if (px == nullptr || py == nullptr) {
        HoScene* global = content->globalScene();
        if (global == nullptr || global->script == nullptr)
            return false;
        px = global->script->getVariable("##pointer_x")->value;
        py = global->script->getVariable("##pointer_y")->value;
    }
    // One number is enough for true; the other coordinate then reads as 0.
    const bool known = (px != nullptr && px->isNumber()) || (py != nullptr && py->isNumber());
    x = px != nullptr ? px->numberOr(0.0f) : 0.0f;
    y = py != nullptr ? py->numberOr(0.0f) : 0.0f;
    return known;
}

bool secondaryPressed(HoContent* content)
{
    Strova* engine = content != nullptr ? content->engine() : nullptr;
    return engine != nullptr && engine->input().isButtonJustPressed(HoInput::kButtonSecondary);
}

bool primaryClicked(HoContent* content, const HoScene* scene)
{
    // A scene ticks while overlays lie over it: a click the HUD or an
    // overlay took (the one that closed it, too) is not the board's.
    return content != nullptr && content->pointer().clickThisTick && content->pointer().clickScene == scene;
}

EValue* variableValue(HoScene* scene, const char* variableName)
{
    if (scene == nullptr || scene->script == nullptr)
        return nullptr;
    HoScriptVariable* variable = scene->script->getVariable(variableName);
    return variable != nullptr ? variable->value.get() : nullptr;
}

bool runtimeLoading(HoScene* scene)
{
    const EValue* value = variableValue(scene, "#runtime_loading");
    return value != nullptr && value->isNumber() && value->number == 1.0f;
}

// An empty value is turned into a stored 0, so a read can change the element. A value of another
// kind is left as it is.
float elementNumber(ESceneElement* element, const char* valueName)
{
    if (element == nullptr)
        return 0.0f;
    ENamedValue* named = element->getNamedValue(valueName, true);
    if (named == nullptr)
        return 0.0f;
    if (named->value.isNone())
        named->value.setNumber(0.0f);
    return named->value.numberOr(0.0f);
}

void bindPlaces(HoScene* scene, HoKept<ESceneElement>& place0, HoKept<ESceneElement>& place1)
{
    // Once both places are held nothing is touched, so a place hidden later stays hidden. If one
    // is lost, both are looked up and shown again.
    if (place0 != nullptr && place1 != nullptr)
        return;
    place0 = scene->findElement("place_00");
    place1 = scene->findElement("place_01");
    for (ESceneElement* place : {place0, place1}) {
        if (place != nullptr)
            place->visible = true;
    }
}

} // namespace shooter

// Can be called again: with a render image already made, only the element reference is renewed. A
// second swap would save the render image as the element's own picture.
void takeRenderElement(HoScene* scene, HoRenderImage::DrawHook hook, void* user, HoKept<ESceneElement>& element,
                       std::unique_ptr<HoRenderImage>& renderImage, HoKept<HoRenderable>& savedImage)
{
    ESceneElement* found = scene->findElement("render");
    if (found == nullptr || found->renderable == nullptr)
        return;
    if (renderImage == nullptr) {
        savedImage = found->renderable;
        renderImage = std::make_unique<HoRenderImage>(hook, user, savedImage);
        // Taken before the own image gives its hold back: the texture never
        // drops to no holder in between.
        renderImage->acquireTextures();
        savedImage->releaseTextures();
        found->renderable = renderImage.get();
    }
    element = found;
}

// The element gets its picture back and other users are detached before the render image is
// deleted, or they would point at a freed object. A picture set on the element in the meantime
// stays. Calling it again with all three empty does nothing.
void putBackRenderImage(HoContent* content, HoKept<ESceneElement>& element,
                        std::unique_ptr<HoRenderImage>& renderImage, HoKept<HoRenderable>& savedImage)
{
    // The render image held the textures in the own image's name, so the
    // element takes its picture back as it is; an element whose scene's
    // loaded state went (a rebuild put off until the game's steps ended)
    // takes back nothing of its freed pools.
    if (renderImage != nullptr && renderImage->own() != nullptr && element != nullptr &&
        element->renderable == renderImage.get())
        element->renderable = renderImage->own();
    if (content != nullptr && renderImage != nullptr)
        stopShowingPicture(*content, renderImage.get());
    renderImage.reset();
    savedImage = nullptr;
    element = nullptr;
}

// --- Ball places ------------------------------------------------------------------------

void HoPlacePicture::show(HoScene* scene, ESceneElement* place, ESceneElement* templateElement)
{
    if (place == nullptr || templateElement == nullptr)
        return;
    // The own picture is saved only when nothing is borrowed yet. On a second show() the place
    // already has a template's picture, and saving that would lose the real one.
    if (place->imageElement == nullptr && place->ownRenderable == nullptr)
        place->ownRenderable = place->renderable;
    if (shooter::runtimeLoading(scene) && templateElement->renderable != nullptr)
        templateElement->renderable->acquireTextures();
    place->imageElement = templateElement;
    place->renderable = templateElement->renderable;
    place_ = place;
    shown_ = templateElement;
}

// Only the references go; the place keeps the picture it shows now.
void HoPlacePicture::forget()
{
    place_ = nullptr;
    shown_ = nullptr;
}

// Runs when the kept template goes, as set up in the constructor.
void HoPlacePicture::templateGone()
{
    // Only while the place still shows this template (a script may have set
    // another picture since).
    ESceneElement* place = place_;
    if (place != nullptr && place->imageElement == shown_.get()) {
        // Both fields are emptied as well, because show() saves the own picture anew only when it
        // finds both null.
        place->imageElement = nullptr;
        place->renderable = place->ownRenderable;
        place->ownRenderable = nullptr;
    }
    place_ = nullptr;
}
