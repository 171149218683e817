// Drawable canvases and untangle strings.
//
// `draw_init` turns an element's picture into a canvas, `draw_eraser` rubs
// it out under a circular brush, `draw_total_alpha` tells how much opacity
// is left and `draw_restore` brings it back. `new_untangle_string` and
// `clear_untangle_strings` build the strings of an untangle scene.
#include "Core/HoMessages.h"
#include "Gameplay/HoSceneUntangle.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoDrawableImage.h"
#include "SceneObjects/HoScene.h"
#include "Script/Commands/HoElementRoutines.h"
#include "Script/Commands/HoFlowRoutines.h"
#include "Script/HoScriptCommandHandlers.h"
#include "Script/HoScriptContext.h"

#include <cstdio>

namespace {

// The canvas of an element received in slot (marked referenced), or null.
HoDrawableImage* canvasOf(HoScriptContext* context, HoScriptCommand* command, int slot)
{
    ESceneElement* element = elementParameter(context, command, slot);
    if (element == nullptr)
        return nullptr;
    element->referenced = true;
    HoRenderable* shown = element->renderable;
    return shown != nullptr && shown->kind == HoRenderable::kDrawableImage ? static_cast<HoDrawableImage*>(shown)
                                                                             : nullptr;
}

} // namespace

void cmdDrawInit(HoScriptContext* context, HoScriptCommand* command)
{
    ESceneElement* element = targetElement(context, command);
    if (element == nullptr || element->scene == nullptr || element->renderable == nullptr ||
        element->renderable->kind == HoRenderable::kDrawableImage)
        return;
    HoRenderable* shown = element->renderable;
    HoDrawableImage* canvas = element->scene->newDrawableImage();
    canvas->captureFromElement(element);
    if (element->imageElement != nullptr) {
        // Showing another element's picture (set_image): the canvas is a copy
        // of it, read from its file, and the element's own picture stays
        // kept aside. The borrowed one goes back to its owner: at run-time
        // loading set_image held it for this element.
        if (element->scene->isRunTimeLoading())
            shown->releaseTextures();
        element->imageElement = nullptr;
    } else {
        element->ownRenderable = shown;
    }
    element->renderable = canvas;
    element->drawableCanvas = canvas;
}

void cmdDrawEraser(HoScriptContext* context, HoScriptCommand* command)
{
    HoDrawableImage* canvas = canvasOf(context, command, 0);
    if (canvas == nullptr)
        return;
    float x = numberParameter(context, command, 1, 0.0f);
    float y = numberParameter(context, command, 2, 0.0f);
    float radius = numberParameter(context, command, 3, 0.0f);
    float strength = numberParameter(context, command, 4, 1.0f) * 255.0f;
    float hardness = numberParameter(context, command, 5, 1.0f);
    // Out-of-range strengths become 255 in the canvas; keep them out of range
    // on the way there rather than wrapping in the conversion.
    int level = strength >= 0.0f && strength <= 255.0f ? static_cast<int>(strength) : 256;
    if (!canvas->erase(x, y, radius, level, hardness)) {
        char message[160];
        std::snprintf(message, sizeof message, "draw_eraser: a radius of %g is too large for the canvas", radius);
        context->reportErrorAt(command, message);
    }
}

void cmdDrawTotalAlpha(HoScriptContext* context, HoScriptCommand* command)
{
    HoDrawableImage* canvas = canvasOf(context, command, 1);
    if (canvas == nullptr)
        return;
    if (EValue* target = context->write(command->parameter(0)))
        target->setNumber(static_cast<float>(canvas->totalAlpha()));
}

void cmdDrawRestore(HoScriptContext* context, HoScriptCommand* command)
{
    if (HoDrawableImage* canvas = canvasOf(context, command, 0))
        canvas->restore();
}

void cmdNewUntangleString(HoScriptContext* context, HoScriptCommand* command)
{
    ESceneElement* first = elementParameter(context, command, 0);
    ESceneElement* second = elementParameter(context, command, 1);
    for (ESceneElement* pin : {first, second})
        if (pin != nullptr)
            pin->referenced = true;
    if (first == nullptr || second == nullptr) {
        HoMessages::report("new_untangle_string() called with invalid params.");
        return;
    }
    if (auto* untangle = dynamic_cast<HoSceneUntangle*>(context->scene))
        untangle->newString(first, second);
}

void cmdClearUntangleStrings(HoScriptContext* context, HoScriptCommand*)
{
    auto* untangle = dynamic_cast<HoSceneUntangle*>(context->scene);
    if (untangle == nullptr)
        return;
    untangle->clearStrings();
    untangle->clearPins();
    untangle->afterLayout();
}
