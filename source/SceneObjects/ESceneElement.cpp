// ESceneElement: initialisation from the scene string, names, copies,
// destruction, finishing after the scene file, resource loading and the
// hover sound's volume. Properties are in ESceneElementProperties.cpp, the world
// transform and the per-tick update in ESceneElementTransform.cpp.
#include "SceneObjects/ESceneElement.h"

#include "Core/HoKept.h"
#include "Core/HoLiveObjects.h"
#include "Core/HoMath.h"
#include "Core/HoNameTable.h"
#include "Core/HoScreenMetrics.h"
#include "Core/HoSound.h"
#include "Game/Strova.h"
#include "Gameplay/HoContent.h"
#include "Gameplay/HoInventoryItem.h"
#include "SceneObjects/HoParticle.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneParts.h"
#include "Script/HoScriptClosure.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptTask.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <utility>

namespace {

bool startsWith(const char* text, const char* prefix)
{
    return text != nullptr && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// "door.png|2" gives "door|2", "door.png" gives "door": from the first ".",
// the part up to a later "|" is removed, or the text is cut there.
std::string elementPart(const std::string& text)
{
    size_t dot = text.find('.');
    if (dot == std::string::npos)
        return text;
    size_t bar = text.find('|', dot);
    if (bar != std::string::npos)
        return text.substr(0, dot) + text.substr(bar);
    return text.substr(0, dot);
}

// "door|2.png" gives "door.png", "door|2" gives "door": from the first "|",
// the part up to a later "." is removed, or the text is cut there.
std::string resourcePart(const std::string& text)
{
    size_t bar = text.find('|');
    if (bar == std::string::npos)
        return text;
    size_t dot = text.find('.', bar);
    if (dot != std::string::npos)
        return text.substr(0, bar) + text.substr(dot);
    return text.substr(0, bar);
}

} // namespace

// --- Initialisation ------------------------------------------------------------

void ESceneElement::initFromSceneName(HoScene* owner, const char* sceneText)
{
    scene = owner;
    sceneValue.setScene(owner);
    selfValue.setElement(this);

    std::string whole = sceneText != nullptr ? sceneText : "";
    size_t colon = whole.find(':');
    std::string elementText = colon == std::string::npos ? whole : whole.substr(0, colon);
    std::string resourceText = colon == std::string::npos ? whole : whole.substr(colon + 1);
    name = internName(elementPart(elementText).c_str());
    resourceName = internName(resourcePart(resourceText).c_str());
    nameValue.setText(name);

    const HoScreenMetrics& screen = screenMetrics();
    x.setNumber(screen.halfWidth);
    y.setNumber(screen.halfHeight);
    for (EValue* zero : {&z, &offsetZ, &hoTextX, &hoTextY, &angle, &speed, &highlight, &text, &charsSpeed,
                         &textOffsetX, &textOffsetY, &proActive, &noHint, &noSerialize, &flipX, &flipY,
                         &ignoreCamera, &textHoverForce, &currentFrame, &cx, &cy})
        zero->setNumber(0.0f);
    for (EValue* one : {&sx, &sy, &a, &alpha, &r, &g, &b, &textColorR, &textColorG, &textColorB, &active,
                        &tooltipActive})
        one->setNumber(1.0f);
    charsCount.setNumber(-1.0f);
    vspace.setNone();
    textKey.setNone();
    inventory.setNone();
    index.setNumber(static_cast<float>(indexFromName(name)));
    transform.reset();
    worldDepth = 0.0f;
    animationSpeed = 1.0f;
    customAlpha = 1.0f;
    for (bool& flag : inherit)
        flag = true;
    visible = !startsHidden(name);
    pointerIndex = 255;
    changed = true;
}

// --- Names ---------------------------------------------------------------------

ElementNamePrefix ESceneElement::prefixOf(const char* elementName)
{
    static const struct {
        const char* prefix;
        ElementNamePrefix kind;
    } kPrefixes[] = {
        {"portal_", ElementNamePrefix::kPortal},
        {"iz_", ElementNamePrefix::kInteractiveZone},
        {"zz_", ElementNamePrefix::kZoomZone},
        {"mg_", ElementNamePrefix::kMiniGame},
        {"dialog_", ElementNamePrefix::kDialog},
        {"ho_", ElementNamePrefix::kHiddenObject},
        {"picked_ho_", ElementNamePrefix::kPickedHiddenObject},
        {"target_", ElementNamePrefix::kTarget},
        {"KUIEdit_", ElementNamePrefix::kTextInput},
        {"_ho_hud_", ElementNamePrefix::kHoHud},
        {"_hud_", ElementNamePrefix::kHud},
    };
    for (const auto& entry : kPrefixes) {
        if (startsWith(elementName, entry.prefix))
            return entry.kind;
    }
    return ElementNamePrefix::kNone;
}

int ESceneElement::indexFromName(const char* elementName)
{
    if (elementName == nullptr)
        return 0;
    size_t length = std::strlen(elementName);
    if (length < 4 || elementName[length - 3] != '_' || !isDigit(elementName[length - 2]) ||
        !isDigit(elementName[length - 1]))
        return 0;
    return (elementName[length - 2] - '0') * 10 + (elementName[length - 1] - '0');
}

bool ESceneElement::startsHidden(const char* elementName)
{
    if (elementName == nullptr)
        return false;
    const char* lastPart = std::strrchr(elementName, '_');
    return lastPart != nullptr && std::strcmp(lastPart, "_picked") == 0;
}

bool ESceneElement::isActive(const ESceneElement* element)
{
    return element != nullptr && element->active.isNumber() && roundToInt(element->active.number) != 0;
}

bool ESceneElement::isProActive(const ESceneElement* element)
{
    return element != nullptr && element->proActive.isNumber() && roundToInt(element->proActive.number) != 0;
}

bool ESceneElement::isNoHint(const ESceneElement* element)
{
    return element != nullptr && element->noHint.isNumber() && roundToInt(element->noHint.number) != 0;
}

ENamedValue* ESceneElement::getNamedValue(const char* valueName, bool create)
{
    if (valueName == nullptr)
        return nullptr;
    const char* interned = create ? internName(valueName) : lookupName(valueName);
    return interned != nullptr ? namedValues.find(interned, create) : nullptr;
}

// --- Copies --------------------------------------------------------------------

void ESceneElement::copyFrom(const ESceneElement& source)
{
    if (&source == this)
        return;
    // What this element still owns goes before its fields are overwritten.
    dropPendingClosures();
    setShader(nullptr);
    setSpine(nullptr);
    setTextInput(nullptr);
    setSwing(nullptr);
    delete[] pickMask;
    recycleParticleEmitters();

    static_cast<ESceneElementFields&>(*this) = static_cast<const ESceneElementFields&>(source);

    // A copy is an element of its own: it refers to itself.
    selfValue.setElement(this);
    // The source keeps ownership of everything shared; the skeleton lives on
    // while either shows it.
    borrowedParts = kBorrowedAll;
    SpineAnimation::hold(spine);
    swing = nullptr;
    pickMask = nullptr;
    pickMaskWidth = 0;
    pickMaskHeight = 0;
    animateFramesValue = nullptr;
    animateFramesLooked = false;
    namedValues.clear();
    scriptEvents.deleteAll();
    effects.deleteAll();
    currentEffect = nullptr;
    // An emitter ticked and handed back by two elements would be handed out
    // twice: the copy gets a fresh one of its own, started by its first tick.
    particles = nullptr;
    secondaryParticles = nullptr;
    // A copy holds nothing yet: what it gives back when it unloads is what
    // its own loading took, not the source's share.
    resourceLoads = 0;
    heldRenderTarget = nullptr;
    heldItem = nullptr;
    heldItemLoads = 0;
    heldItemHolds = 0;
    spinePageHolds = 0;
    particleSystemHeld = false;
    fontHeld = false;
    videoHeld = false;
    if (source.particles != nullptr)
        particles = particlePools().obtainInstance(nullptr);
}

ESceneElement* ESceneElement::constructCopy(const ESceneElement& source)
{
    ESceneElement* copy = new ESceneElement();
    copy->copyFrom(source);
    return copy;
}

void ESceneElement::copyPartsInto(HoScene* home, const ESceneElement& source)
{
    if (home == nullptr || home->pools == nullptr)
        return;
    // The source's scene may go first: nothing of its pools stays shared.
    ESceneElementHotspot* polygons = hotspotCount > 0 ? home->newHotspots(hotspotCount) : nullptr;
    for (int p = 0; polygons != nullptr && p < hotspotCount; ++p) {
        const ESceneElementHotspot& from = source.hotspots[p];
        polygons[p].pointCount = from.pointCount;
        if (from.points == nullptr)
            continue;
        // The closing point the finished polygon repeats comes along.
        polygons[p].points = home->newPoints(from.pointCount + 1);
        std::copy(from.points, from.points + from.pointCount + 1, polygons[p].points);
    }
    hotspots = polygons;
    if (hotspots == nullptr)
        hotspotCount = 0;
    for (EValue** pair : {&cropX, &cropY}) {
        if (*pair == nullptr)
            continue;
        EValue* values = home->newValues(2);
        values[0] = (*pair)[0];
        values[1] = (*pair)[1];
        *pair = values;
    }
    // The shader and the text field the source made go with it.
    HoShader* ownShader = nullptr;
    if (source.shader != nullptr) {
        ownShader = new HoShader();
        if (!ownShader->load(source.shader->descriptionPath.c_str(), this)) {
            delete ownShader;
            ownShader = nullptr;
        }
    }
    shader = nullptr;
    setShader(ownShader);
    HoTextInput* ownTextInput = source.textInput != nullptr ? new HoTextInput(*source.textInput) : nullptr;
    textInput = nullptr;
    setTextInput(ownTextInput);
    if (textInput != nullptr)
        textInput->element = this;
    // The hidden-object search and the pending callbacks are the source
    // scene's.
    hoInfo = nullptr;
    animationEndClosure = nullptr;
    fadeEndClosure = nullptr;
    afterAnimateClosure = nullptr;
    borrowedParts &= static_cast<uint8_t>(~(kBorrowedAnimationEndClosure | kBorrowedFadeEndClosure |
                                             kBorrowedAfterAnimateClosure));
}

// --- Owned parts ---------------------------------------------------------------

void ESceneElement::setShader(HoShader* newShader)
{
    if (shader != nullptr && !borrows(kBorrowedShader))
        delete shader;
    shader = newShader;
    borrowedParts &= static_cast<uint8_t>(~kBorrowedShader);
}

void ESceneElement::setSpine(SpineAnimation* newSpine)
{
    // The pages this element holds go back with the skeleton it leaves;
    // the other elements showing it keep theirs.
    releaseSpinePages();
    // A copy still showing the skeleton keeps it, without the callbacks the
    // maker's scripts set: those would have gone with the skeleton.
    if (spine != nullptr && !borrows(kBorrowedSpine) && spine->holderCount() > 1)
        spine->forgetScriptCallbacks();
    // The last holder disposes of it: a skeleton whose own callback lets go
    // of it goes once that returns.
    SpineAnimation::letGo(spine);
    spine = newSpine;
    SpineAnimation::hold(spine);
    spineLoaded = false;
    borrowedParts &= static_cast<uint8_t>(~kBorrowedSpine);
}

void ESceneElement::setTextInput(HoTextInput* newTextInput)
{
    if (textInput != nullptr && !borrows(kBorrowedTextInput))
        delete textInput;
    textInput = newTextInput;
    borrowedParts &= static_cast<uint8_t>(~kBorrowedTextInput);
}

void ESceneElement::setSwing(ESceneElementSwing* newSwing)
{
    delete swing;
    swing = newSwing;
    if (swing != nullptr)
        swing->element = this;
}

void ESceneElement::dropClosure(HoScriptClosure*& closure, BorrowedPart part)
{
    HoScriptClosure* pending = closure;
    closure = nullptr;
    bool owned = !borrows(part);
    borrowedParts &= static_cast<uint8_t>(~part);
    if (pending == nullptr || !owned)
        return;
    // A closure made for another scene's task stands in that scene's list,
    // not this element's scene's.
    HoScriptContext::finishClosure(pending);
}

void ESceneElement::dropPendingClosures()
{
    dropClosure(animationEndClosure, kBorrowedAnimationEndClosure);
    dropClosure(fadeEndClosure, kBorrowedFadeEndClosure);
    dropClosure(afterAnimateClosure, kBorrowedAfterAnimateClosure);
    // The skeleton's callbacks point into the same script context.
    if (spine != nullptr && !borrows(kBorrowedSpine))
        spine->forgetScriptCallbacks();
}

// --- Destruction ---------------------------------------------------------------

ESceneElement::ESceneElement()
{
    liveobjects::made(this, sizeof(ESceneElement), typeid(ESceneElement).name());
    parent.dropCalls<&ESceneElement::parentWent>(this);
    renderable.dropCalls<&ESceneElement::shownPictureWent>(this);
    ownRenderable.dropCalls<&ESceneElement::ownPictureWent>(this);
    imageElement.dropCalls<&ESceneElement::imageLenderWent>(this);
    heldItem.dropCalls<&ESceneElement::heldItemWent>(this);
}

ESceneElement::~ESceneElement()
{
    keptrefs::released(this, sizeof(*this));
    liveobjects::freed(this);
    if (hoverSound != nullptr && hoverSound->hoverOwner == this) {
        if (hoverSound->isPlaying())
            hoverSound->stop();
        hoverSound->hoverOwner = nullptr;
    }
    recycleParticleEmitters();
    setSpine(nullptr);
    setTextInput(nullptr);
    setSwing(nullptr);
    setShader(nullptr);
    dropPendingClosures();
    scriptEvents.deleteAll();
    deleteEffects();
    delete[] pickMask;
    pickMask = nullptr;
}

// --- Finishing after the scene file --------------------------------------------

void ESceneElement::orderHotspotPoints()
{
    if (textFollowsRotation)
        return;
    for (int p = 0; p < hotspotCount; ++p) {
        ESceneElementHotspot& polygon = hotspots[p];
        int n = std::min(polygon.pointCount, ESceneElementHotspot::kMaxPoints);
        if (n <= 3 || polygon.points == nullptr)
            continue;
        float meanX = 0.0f;
        float meanY = 0.0f;
        for (int i = 0; i < n; ++i) {
            meanX += polygon.points[i].x;
            meanY += polygon.points[i].y;
        }
        meanX /= static_cast<float>(n);
        meanY /= static_cast<float>(n);

        // Angles grow from the right through screen-up, left and screen-down.
        float angles[ESceneElementHotspot::kMaxPoints];
        for (int i = 0; i < n; ++i) {
            float dx = polygon.points[i].x - meanX;
            float dy = polygon.points[i].y - meanY;
            float distance = std::sqrt(dx * dx + dy * dy);
            float degrees = 0.0f;
            if (distance > 0.0f) {
                float cosine = std::fmax(-1.0f, std::fmin(1.0f, dx / distance));
                degrees = std::acos(cosine) * 180.0f / std::numbers::pi_v<float>;
            }
            angles[i] = polygon.points[i].y > meanY ? 360.0f - degrees : degrees;
        }
        for (int j = 0; j < n - 1; ++j) {
            int smallest = j;
            for (int k = j + 1; k < n; ++k) {
                if (angles[k] < angles[smallest])
                    smallest = k;
            }
            if (smallest != j) {
                std::swap(angles[j], angles[smallest]);
                std::swap(polygon.points[j], polygon.points[smallest]);
            }
        }
    }
}

void ESceneElement::finishLoading()
{
    animateFramesValue = nullptr;
    animateFramesLooked = false;

    orderHotspotPoints();
    float sumX = 0.0f;
    float sumY = 0.0f;
    int pointTotal = 0;
    for (int p = 0; p < hotspotCount; ++p) {
        ESceneElementHotspot& polygon = hotspots[p];
        if (polygon.points == nullptr)
            continue;
        for (int i = 0; i < polygon.pointCount; ++i) {
            sumX += polygon.points[i].x;
            sumY += polygon.points[i].y;
        }
        pointTotal += polygon.pointCount;
        polygon.points[polygon.pointCount] = polygon.points[0];
    }
    // Polygons without points have their centre at the pivot.
    hotspotCentreX = pointTotal > 0 ? sumX / static_cast<float>(pointTotal) : 0.0f;
    hotspotCentreY = pointTotal > 0 ? sumY / static_cast<float>(pointTotal) : 0.0f;

    ElementNamePrefix prefix = namePrefix();
    hud = prefix == ElementNamePrefix::kHud;
    hoHud = prefix == ElementNamePrefix::kHoHud;
    journal = resourceName != nullptr && std::strcmp(resourceName, "journal") == 0;
    if (prefix == ElementNamePrefix::kTextInput && textInput == nullptr) {
        textInputOn = true;
        setTextInput(new HoTextInput(12, true));
        textInput->element = this;
        textInput->layoutFromElement();
    }
    loadParticleDefinition();
    if (swing != nullptr)
        swing->start();
}

// --- Work of later stages ------------------------------------------------------
// Saving is in ESceneElementSaving.cpp, drawing in ESceneElementDraw.cpp,
// the tick in ESceneElementFade.cpp.

void ESceneElement::render(float drawAlpha) { draw(drawAlpha, false, true); }

// --- Resources -------------------------------------------------------------------
// An element showing another element's picture (set_image) leaves that
// picture to its owner: it holds only its own one, kept aside meanwhile.

void ESceneElement::loadResources()
{
    ++resourceLoads;
    if (renderable != nullptr && imageElement == nullptr && holdsPicturesOf(renderable))
        renderable->acquireTextures();
    if (ownRenderable != nullptr && ownRenderable != renderable && holdsPicturesOf(ownRenderable))
        ownRenderable->acquireTextures();
    loadHitMask();
    acquireParticleDefinition();
    acquireVideo();
    loadInventoryItem();
    bool showsText = (textKey.isText() && textKey.text != nullptr && textKey.text[0] != '\0') || fontId > 0 ||
                     textInput != nullptr;
    if (showsText && !fontHeld) {
        if (Strova* engine = Strova::instance()) {
            engine->useFont(fontId, true);
            fontHeld = true;
            heldFontId = fontId;
        }
    }
    loadSpineResources();
}

void ESceneElement::unloadResources()
{
    deleteEffects();
    freeHitMask();
    releaseFont();
    releaseRenderTarget();
    // Only what this element's own loading took goes back: a copy that never
    // loaded draws with its source's share and must not give that back.
    if (resourceLoads == 0)
        return;
    --resourceLoads;
    unloadInventoryItem();
    if (renderable != nullptr && imageElement == nullptr && holdsPicturesOf(renderable))
        renderable->releaseTextures();
    // The own picture is kept (not forgotten): taking the borrowed one away
    // later must bring it back.
    if (ownRenderable != nullptr && ownRenderable != renderable && holdsPicturesOf(ownRenderable))
        ownRenderable->releaseTextures();
    releaseParticleDefinition();
    releaseVideo();
    unloadSpineResources();
}

void ESceneElement::dropRenderable()
{
    if (renderable != nullptr && imageElement == nullptr && holdsPicturesOf(renderable)) {
        for (int32_t load = 0; load < resourceLoads; ++load)
            renderable->releaseTextures();
    }
    // At run-time loading set_image holds the borrowed picture until the
    // next set_image, which gives it back only while it is still shown.
    if (imageElement != nullptr)
        releaseBorrowedPicture();
    // The own picture a lender that went left in both places (below) goes
    // from both.
    if (imageElement == nullptr && ownRenderable == renderable)
        ownRenderable = nullptr;
    renderable = nullptr;
}

// --- Borrowed pictures -----------------------------------------------------------
// While it shows another element's picture, the element keeps its own in
// ownRenderable. The lender may belong to another scene: when that scene's
// loaded state goes, the sweep drops these kept references in no set order,
// and the element's own scene may be going in the same sweep. So a lender
// that goes puts the own picture back without forgetting it aside, and the
// own picture going clears it from both places: whichever comes first,
// nothing is left pointing into what goes.

void ESceneElement::releaseBorrowedPicture()
{
    if (renderable != nullptr && scene != nullptr && scene->isRunTimeLoading())
        renderable->releaseTextures();
}

void ESceneElement::showImageOf(ESceneElement* image)
{
    // A lender the sweep already took (or whose picture it took) would be
    // kept as null while its picture stayed shown and held.
    // Its own picture stays (or comes back when it was borrowing).
    if (image != nullptr && (keptrefs::retired(image) || keptrefs::retired(image->renderable)) &&
        keptrefs::refusedRetired("a shown picture's lender", image)) {
        if (imageElement != nullptr)
            showOwnImage();
        return;
    }
    if (image == nullptr) {
        showOwnImage();
        return;
    }
    if (imageElement != nullptr)
        releaseBorrowedPicture();
    // The own picture is kept once, so a later restore brings it back
    // whatever was shown in between.
    if (imageElement == nullptr && ownRenderable == nullptr)
        ownRenderable = renderable;
    imageElement = image;
    renderable = image->renderable;
    if (renderable != nullptr && scene != nullptr && scene->isRunTimeLoading())
        renderable->acquireTextures();
}

void ESceneElement::showOwnImage()
{
    if (imageElement != nullptr)
        releaseBorrowedPicture();
    imageElement = nullptr;
    renderable = ownRenderable;
    ownRenderable = nullptr;
}

void ESceneElement::shownPictureWent()
{
    if (imageElement == nullptr) {
        // Shown as its own but going before the element (a clone of another
        // scene's element shows its source's): what the element's loads
        // took of it goes back now, as no unload will find it later.
        if (holdsPicturesOf(renderable)) {
            for (int32_t load = 0; load < resourceLoads; ++load)
                renderable->releaseTextures();
        }
        return;
    }
    // Still set here: a borrowed picture's hold goes back before it is freed.
    releaseBorrowedPicture();
    // The lender stays but what it lent goes (it showed a third element's
    // picture): the element shows its own again, kept aside as when its
    // lender goes.
    imageElement = nullptr;
    renderable = ownRenderable;
}

void ESceneElement::imageLenderWent()
{
    if (renderable != ownRenderable)
        releaseBorrowedPicture();
    imageElement = nullptr;
    renderable = ownRenderable;
}

void ESceneElement::ownPictureWent()
{
    if (renderable == ownRenderable)
        renderable = nullptr;
}

void ESceneElement::heldItemWent()
{
    // Nothing is left to give back to an item that went.
    heldItemLoads = 0;
    heldItemHolds = 0;
}

// Pictures counted per hold are shared with copies: each load takes its own.
// A render target's picture is one, made and dropped whole: a copy showing
// its source's would drop it under the source.
bool ESceneElement::holdsPicturesOf(const HoRenderable* shown) const
{
    return shown->kind != HoRenderable::kCustomImage || static_cast<const HoCustomImage*>(shown)->owner == this;
}

// The font share is marked on the element itself (set_font takes one on a
// copy that never loaded too), so it goes back whatever the load count.
void ESceneElement::releaseFont()
{
    if (!fontHeld)
        return;
    if (Strova* engine = Strova::instance())
        engine->useFont(heldFontId, false);
    fontHeld = false;
}

void ESceneElement::releaseRenderTarget()
{
    if (heldRenderTarget == nullptr)
        return;
    heldRenderTarget->releaseTextures();
    heldRenderTarget = nullptr;
}

// The item's pictures are ready for its flight into the bar. Each load holds
// the item once; an `inventory` changed while loaded gives the old one back.
void ESceneElement::loadInventoryItem()
{
    HoInventoryItem* item = inventory.getInventoryItem();
    // The last unload forgets the old item.
    while (item != heldItem && heldItemLoads > 0)
        unloadInventoryItem();
    if (item == nullptr)
        return;
    // A used plus item takes no hold: nothing to give back either.
    int before = item->resourceHolds();
    item->acquireResources();
    if (item->resourceHolds() == before)
        return;
    // A use gave back every hold the loads before it took.
    if (heldItemUses != item->uses()) {
        heldItemUses = item->uses();
        heldItemHolds = 0;
    }
    heldItem = item;
    ++heldItemLoads;
    ++heldItemHolds;
}

void ESceneElement::unloadInventoryItem()
{
    if (heldItem == nullptr || heldItemLoads == 0)
        return;
    HoInventoryItem* item = heldItem;
    const bool lastLoad = --heldItemLoads == 0;
    if (lastLoad)
        heldItem = nullptr;
    // A picked item keeps its pictures for the bar (the item decides). A
    // content being destroyed frees its items before its scenes: an item it
    // no longer lists (nor an interactive hidden-object scene of it) is gone. Only a hold taken since the item's last use
    // is still the item's.
    HoContent* content = scene != nullptr ? scene->content : nullptr;
    const bool itemExists = content == nullptr || content->hasItem(item);
    const bool release = itemExists && item->uses() == heldItemUses && heldItemHolds > 0;
    if (lastLoad)
        heldItemHolds = 0;
    else if (release)
        --heldItemHolds;
    if (release)
        item->releaseElementHold();
}

void ESceneElement::preTick() { hoverTargetLevel = 0.0f; }

void ESceneElement::updateSoundVolume()
{
    if (hoverSoundLevel < hoverTargetLevel)
        hoverSoundLevel = std::min(hoverTargetLevel, hoverSoundLevel + kHoverSoundRise);
    else if (hoverSoundLevel > hoverTargetLevel)
        hoverSoundLevel = std::max(hoverTargetLevel, hoverSoundLevel - kHoverSoundFall);
    if (hoverSound == nullptr || hoverSound->hoverOwner != this)
        return;
    float volume = hoverVolume * hoverSoundLevel;
    // An overlay over the main scene quiets the main scene's hover sounds.
    HoContent* content = scene != nullptr ? scene->content : nullptr;
    if (content != nullptr && content->mainScene() == scene)
        volume *= 1.0f - content->overlayDimming();
    if (hoverSound->isPlaying())
        hoverSound->setVolume(volume);
    else
        hoverSound->playLooping(volume);
}

void ESceneElement::collectPreloadResources(EArray<const char*>&) {}

void ESceneElementFields::copyTextStyle(const ESceneElementFields& from)
{
    textColorR.assign(&from.textColorR);
    textColorG.assign(&from.textColorG);
    textColorB.assign(&from.textColorB);
    fontId = from.fontId;
    textCentred = from.textCentred;
    textFollowsRotation = from.textFollowsRotation;
    textHiddenBox = from.textHiddenBox;
    textSpacing = from.textSpacing;
    textQuadOption = from.textQuadOption;
    textOutlineThickness = from.textOutlineThickness;
    textOutline = from.textOutline;
    textScaled = from.textScaled;
    textOffsetX.assign(&from.textOffsetX);
    textOffsetY.assign(&from.textOffsetY);
}
