// Elements: particle systems, the picture shown, fonts, text input and
// drawing a group into an element's picture.
//
// Particle instances come from the content's pools (the shared pools outside
// a content) and go back there; an element keeps at most two, the one
// emitting and the one fading out. The emitter `particles` replaces may be
// the one whose loop hook runs the command: it goes back to the pool when
// its update is over.
//
#include "Script/Commands/HoElementRoutines.h"

#include "Core/HoNameTable.h"
#include "Core/HoScreenMetrics.h"
#include "Game/Strova.h"
#include "Gameplay/HoContent.h"
#include "SceneObjects/HoParticle.h"
#include "SceneObjects/HoParticleSystemInstance.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/ESceneGroup.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneParts.h"
#include "Script/Commands/HoFlowRoutines.h"
#include "Script/HoScriptCommandHandlers.h"
#include "Script/HoScriptContext.h"

#include <cmath>
#include <string>

namespace {

// The text field holds at most this many bytes.
constexpr size_t kMaxInputTextBytes = 254;
// The "#<element name>" variable of a text field: the name is cut here.
constexpr size_t kMaxInputVariableName = 258;

HoParticlePools& particlePoolsOf(HoContent* content)
{
    return content != nullptr ? content->particlePools() : HoParticlePools::shared();
}

HoContent* contentOf(HoScriptContext* context, ESceneElement* element)
{
    if (context->content != nullptr)
        return context->content;
    return element != nullptr && element->scene != nullptr ? element->scene->content : nullptr;
}

} // namespace

// --- Particles ------------------------------------------------------------------------

void cmdParticles(HoScriptContext* context, HoScriptCommand* command)
{
    ESceneElement* target = targetElement(context, command);
    if (target == nullptr)
        return;
    HoContent* content = contentOf(context, target);
    HoParticlePools& pools = particlePoolsOf(content);

    // An element that shows a copied emitter hands on the element that
    // emitter copies, except in the scene that holds the particle sources.
    ESceneElement* source = elementParameter(context, command, 1);
    if (source != nullptr) {
        HoScene* sourcesScene = content != nullptr ? content->findScene("particles") : nullptr;
        if (source->scene != sourcesScene && source->particles != nullptr && source->particles->owner != nullptr)
            source = source->particles->owner;
    }

    if (target->particles != nullptr) {
        // Only one emitter fades at a time: the one fading until now goes
        // back to the pool rather than being lost.
        if (target->secondaryParticles != nullptr)
            pools.recycleInstance(target->secondaryParticles);
        target->secondaryParticles = target->particles;
        target->particles = nullptr;
        target->secondaryParticles->looping = false;
        target->secondaryParticles->finished = true;
        int ticks = secondsToTicks(numberParameter(context, command, 2, 50.0f));
        if (ticks > 0)
            target->secondaryParticleFade = 1.0f / static_cast<float>(ticks);
    }

    if (source != nullptr) {
        HoParticleSystemInstance* instance = pools.obtainInstance(nullptr);
        target->particles = instance;
        instance->start(source, true, nullptr, target, 0.0f, 0.0f, -1.0f);
    }
}

void cmdEmit(HoScriptContext* context, HoScriptCommand* command)
{
    ESceneElement* source = elementParameter(context, command, 0);
    ESceneElement* place = elementParameter(context, command, 1);
    if (source == nullptr || place == nullptr)
        return;
    float dx = numberParameter(context, command, 2, 0.0f);
    float dy = numberParameter(context, command, 3, 0.0f);
    float flag = numberParameter(context, command, 5, 0.0f);
    float value = numberParameter(context, command, 6, -1.0f);
    EValue* attachValue = context->read(command->parameter(4));
    bool attached = attachValue != nullptr && attachValue->isNumber() && attachValue->number == 1.0f;

    ESceneElement* placement = nullptr;
    float x = dx;
    float y = dy;
    if (attached) {
        placement = place;
    } else {
        // Not attached: the emitter stays where the element is now.
        x += place->transform.absX.numberOr(0.0f);
        y += place->transform.absY.numberOr(0.0f);
    }
    // Free-standing emitters are run and returned by the content.
    HoContent* content = contentOf(context, source);
    if (content == nullptr)
        return;
    HoParticleSystemInstance* instance = content->particlePools().obtainInstance(nullptr);
    instance->start(source, flag >= 0.5f, context->scene, placement, x, y, value);
    content->activeParticles().add(instance);
}

void cmdPreEmit(HoScriptContext* context, HoScriptCommand* command)
{
    ESceneElement* element = elementParameter(context, command, 0);
    if (element != nullptr && element->particles != nullptr && element->particles->running)
        element->particles->preEmit();
}

void cmdEmitStop(HoScriptContext* context, HoScriptCommand* command)
{
    ESceneElement* element = elementParameter(context, command, 0);
    HoContent* content = contentOf(context, element);
    if (element != nullptr && content != nullptr)
        content->stopElementParticles(element);
}

// --- The picture shown ------------------------------------------------------------------

void cmdSetImage(HoScriptContext* context, HoScriptCommand* command)
{
    ESceneElement* target = targetElement(context, command);
    if (target == nullptr)
        return;
    ESceneElement* image = elementParameter(context, command, 1);
    target->showImageOf(image);
    // A new picture may still be loading: the content's transition and
    // autosave wait a tick for it.
    if (image != nullptr && context->content != nullptr)
        context->content->addActivity();
}

// --- Fonts and text input --------------------------------------------------------------

void cmdSetFont(HoScriptContext* context, HoScriptCommand* command)
{
    if (context->scene == nullptr)
        return;
    // A NaN font number means font 1, as a missing one does.
    float fontNumber = numberParameter(context, command, 1, 1.0f);
    int font = std::isnan(fontNumber) ? 1 : truncateToInt(fontNumber);
    Strova* engine = Strova::instance();
    if (engine == nullptr || engine->getFontResource(font) == nullptr)
        font = 1;
    ESceneElement* element = targetElement(context, command);
    if (element == nullptr)
        return;
    // The font given back is the one this element took (font 0 stands for
    // 1): the font id may have changed since, by a copied text style.
    if (element->fontHeld && engine != nullptr)
        engine->useFont(element->heldFontId, false);
    element->fontId = font;
    if (engine != nullptr)
        engine->useFont(font, true);
    element->fontHeld = true;
    element->heldFontId = font;
}

void cmdSetInputText(HoScriptContext* context, HoScriptCommand* command)
{
    ESceneElement* element = targetElement(context, command);
    if (element == nullptr || element->textInput == nullptr)
        return;
    std::string text = cutUtf8(formatParameters(context, command, 1, 8, false), kMaxInputTextBytes);
    element->textInput->focus();
    element->textInput->setText(text);

    if (element->name == nullptr)
        return;
    std::string variableName = cutUtf8(std::string("#") + element->name, kMaxInputVariableName);
    HoScriptVariable* variable = context->getVariable(variableName.c_str());
    HoNameTable* names = HoNameTable::current();
    if (variable == nullptr || variable->value == nullptr || names == nullptr)
        return;
    // A copy in the string pool: the variable outlives this command's text.
    variable->value->setText(names->storeString(text.c_str()));
}

// --- Drawing a group into a picture ------------------------------------------------------

void cmdRender(HoScriptContext* context, HoScriptCommand* command)
{
    ESceneElement* element = targetElement(context, command);
    if (element == nullptr || element->scene == nullptr)
        return;
    if (element->renderable != nullptr && element->renderable->kind != HoRenderable::kCustomImage)
        return;
    EValue* what = context->read(command->parameter(1));
    ESceneGroup* group = what != nullptr ? what->getGroup() : nullptr;
    ESceneElement* single = group == nullptr && what != nullptr ? what->getElement() : nullptr;
    if (group == nullptr && single == nullptr)
        return;
    if (single != nullptr)
        single->referenced = true;
    if (element->renderable == nullptr) {
        HoCustomImage* target = element->scene->newCustomImage();
        target->owner = element;
        element->renderable = target;
        element->renderable->acquireTextures();
        // Held outside the element's loads (a clone may have none): the
        // scene's unload gives it back.
        element->heldRenderTarget = element->renderable;
    }
    auto* image = static_cast<HoCustomImage*>(element->renderable.get());
    if (image->getGraphic() == nullptr)
        return;
    EValue* from = context->read(command->parameter(2));
    HoScene* source = from != nullptr && from->getScene() != nullptr ? from->getScene() : element->scene;
    // A single element is drawn as a group of its own.
    ESceneGroup alone;
    if (single != nullptr) {
        alone.scene = source;
        alone.appendMember(single);
        group = &alone;
    }
    image->renderScene(source, group);
    const HoScreenMetrics& screen = screenMetrics();
    image->offsetX = element->x.numberOr(0.0f) - element->width / 2.0f - screen.offsetX;
    image->offsetY = element->y.numberOr(0.0f) - element->height / 2.0f;
    image->width = element->width;
    image->height = element->height;
}
