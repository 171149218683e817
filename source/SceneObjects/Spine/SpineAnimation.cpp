// Loading, playing, mixing, skins, slots, attached elements and script
// callbacks of skeleton elements. Drawing is in SpineAnimationDraw.cpp.
#include "SceneObjects/Spine/SpineAnimation.h"

#include "Core/HoResourceManager.h"
#include "Core/HoSpineAtlasResource.h"
#include "Core/HoTexture.h"
#include "Game/Strova.h"
#include "Kit/KGraphic.h"
#include "Kit/Skeleton/SpineAnimationState.h"
#include "Kit/Skeleton/SpineAtlas.h"
#include "SceneObjects/ESceneElement.h"
#include "Script/HoScriptClosure.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptFunction.h"

#include <utility>

namespace {

// While the flag is set, the override replaces the engine's cache for loading, releasing and page
// references.
HoResourceManager* g_cacheOverride = nullptr;
bool g_cacheOverridden = false;

// The state knows its owner only through rendererObject, which installListener sets; without an
// owner the event is dropped.
void stateListener(SkAnimationState* state, int, SkEventType type, const SkEvent* event, int loopCount)
{
    if (auto* owner = static_cast<SpineAnimation*>(state->rendererObject))
        owner->onAnimationStateEvent(type, event, loopCount);
}

} // namespace

// --- SpineSkeleton --------------------------------------------------------------

SpineSkeleton::SpineSkeleton(std::string atlas, std::string json) : atlasPath(std::move(atlas)), jsonPath(std::move(json))
{
}

SpineSkeleton::~SpineSkeleton()
{
    // The skeleton is built from the resource's data, so it goes before the resource is given
    // back.
    spineSkeletonDispose(skeleton);
    if (resource != nullptr) {
        if (HoResourceManager* cache = resourceCache())
            cache->release(resource);
    }
}

void SpineSkeleton::update(float seconds)
{
    if (skeleton != nullptr)
        spineSkeletonUpdate(skeleton, seconds);
}

HoResourceManager* SpineSkeleton::resourceCache()
{
    if (g_cacheOverridden)
        return g_cacheOverride;
    Strova* engine = Strova::instance();
    return engine != nullptr ? &engine->resources() : nullptr;
}

void SpineSkeleton::setResourceCache(HoResourceManager* cache)
{
    g_cacheOverride = cache;
    // Passing null ends the override and brings back the engine's cache.
    g_cacheOverridden = cache != nullptr;
}

bool SpineSkeleton::loadAtlas()
{
    HoResourceManager* cache = resourceCache();
    if (cache == nullptr)
        return false;
    std::string name = atlasPath;
    // The cache is asked by the name without its extension: "data/hero.atlas" becomes "data/hero".
    const size_t extension = name.rfind(".atlas");
    if (extension != std::string::npos)
        name.resize(extension);
    // A second load holds the resource once, as the first did.
    HoSpineAtlasResource* previous = resource;
    resource = cache->getSpineAtlas(name.c_str());
    // Taken before the previous one is released, so reloading the same resource does not let go of
    // its last reference in between.
    cache->acquire(resource);
    if (previous != nullptr)
        cache->release(previous);
    // A resource without skeleton data stays in the field, so the destructor still gives it back.
    if (resource->skeletonData() == nullptr)
        return false;
    spineSkeletonDispose(skeleton);
    skeleton = spineSkeletonCreate(resource->skeletonData());
    atlas = resource->atlas();
    skeletonData = resource->skeletonData();
    loaded = true;
    return true;
}

// --- SpineAnimation: life -------------------------------------------------------------

SpineAnimation::SpineAnimation(std::string atlas, std::string json, const char* owner)
    : SpineSkeleton(std::move(atlas), std::move(json)), ownerName(owner)
{
    x = -500;
    y = -500;
}

SpineAnimation::~SpineAnimation()
{
    // Holders still holding (an element destroyed while loaded) give back
    // their page references with the skeleton.
    while (pageHolds > 0)
        releasePages();
    // The state was created from stateData and goes first. The skeleton and the atlas resource
    // follow later, in the base destructor.
    spineAnimationStateDispose(state);
    spineAnimationStateDataDispose(stateData);
    deleteAfterClosures();
    delete[] vertexBuffer;
}

void SpineAnimation::dispose(SpineAnimation* animation)
{
    if (animation == nullptr)
        return;
    // A script called during update may ask for the deletion while update is still on the stack.
    // The object is then only marked, and the outermost update deletes it at its end.
    if (animation->updateDepth > 0) {
        animation->disposed = true;
        return;
    }
    delete animation;
}

void SpineAnimation::hold(SpineAnimation* animation)
{
    // Counts one more user of the skeleton; it is to be matched by one letGo.
    if (animation != nullptr)
        ++animation->holders;
}

bool SpineAnimation::firstAdvanceIn(int64_t tick)
{
    // True for the first call with a given tick and false for repeats, so holders that share a
    // skeleton can advance it once per tick.
    if (tick == advancedTick)
        return false;
    advancedTick = tick;
    return true;
}

void SpineAnimation::letGo(SpineAnimation* animation)
{
    // The holder that brings the count to zero disposes of the animation, which may still be put
    // off until a running update ends.
    if (animation == nullptr || --animation->holders > 0)
        return;
    dispose(animation);
}

void SpineAnimation::deleteAfterClosures()
{
    std::vector<AfterClosure> closures;
    // The list is emptied before the closures are finished, so a call that comes back here finds
    // nothing to finish twice. The closures are finished without being run.
    closures.swap(afterAnimationClosures);
    for (const AfterClosure& entry : closures)
        HoScriptContext::finishClosure(entry.closure);
}

bool SpineAnimation::load()
{
    // A skeleton needs at least one animation and one skin, because the first of each is taken
    // below.
    if (!loadAtlas() || skeletonData->animations.empty() || skeletonData->skins.empty()) {
        loaded = false;
        return false;
    }
    // Works only because loadAtlas has already set loaded; setSkin refuses otherwise.
    setSkin(skeletonData->skins.front()->name.c_str());
    spineBoneSetYDown(true);
    spineSkeletonUpdateWorldTransform(skeleton);
    // Only remembered as current: the new state is given no animation here, so playing starts with
    // setAnimation.
    current = skeletonData->animations.front().get();
    // A repeated load drops the old state first. The new one starts without a listener, hence the
    // installListener call.
    spineAnimationStateDispose(state);
    spineAnimationStateDataDispose(stateData);
    stateData = spineAnimationStateDataCreate(skeletonData);
    state = spineAnimationStateCreate(stateData);
    installListener();
    return true;
}

void SpineAnimation::installListener()
{
    if (state == nullptr)
        return;
    state->listener = stateListener;
    state->rendererObject = this;
}

// --- Per tick ---------------------------------------------------------------------------

void SpineAnimation::runDueClosures()
{
    // Runs the closures whose animation has ended. They were marked in onAnimationStateEvent and
    // run here, outside the state's own code.
    for (size_t i = 0; i < afterAnimationClosures.size() && !disposed;) {
        if (afterAnimationClosures[i].state != kClosureDue) {
            ++i;
            continue;
        }
        HoScriptClosure* closure = afterAnimationClosures[i].closure;
        // Taken out before it runs, so a closure that registers another or clears the list cannot
        // have itself finished twice.
        afterAnimationClosures.erase(afterAnimationClosures.begin() + static_cast<long>(i));
        // The run may start animations whose ends must not count as this
        // closure's end.
        SkAnimationStateListener listener = state != nullptr ? state->listener : nullptr;
        if (state != nullptr)
            state->listener = nullptr;
        closure->run();
        if (!disposed && state != nullptr)
            state->listener = listener;
        HoScriptContext::finishClosure(closure);
        // The run may have changed the list, so the search starts again. It ends because a closure
        // leaves the list before running, and a disposed animation stops the loop.
        i = 0;
    }
}

void SpineAnimation::update(float seconds)
{
    // Counts nested updates. While it is above zero, dispose only marks the object, which is why
    // disposed is tested again after steps that can run script.
    ++updateDepth;
    runDueClosures();
    if (!disposed)
        SpineSkeleton::update(seconds);
    if (!disposed && loaded && isActive() && skeleton != nullptr) {
        // Calls made before loading are carried out here, in the first update that finds the
        // skeleton loaded and active.
        runPendingOperations();
        SkBone* root = disposed ? nullptr : skeleton->root();
        if (root != nullptr) {
            // The element's scale and angle are put on the root bone just for the world transform
            // and then taken off. Left in place they would build up: a scale of 2 on a root of 1
            // would give 2, then 4 on the next tick.
            const float rootScaleX = root->scaleX, rootScaleY = root->scaleY, rootRotation = root->rotation;
            root->scaleX *= scaleX * baseScale;
            root->scaleY *= baseScale * scaleY;
            root->rotation += angle;
            spineSkeletonUpdateWorldTransform(skeleton);
            root->scaleX = rootScaleX;
            root->scaleY = rootScaleY;
            root->rotation = rootRotation;

            // attached and attachedOrder are parallel lists: the element at i follows the bone of
            // the slot at that place in the draw order. Places outside the draw order are skipped.
            for (size_t i = 0; i < attached.size(); ++i) {
                const int order = attachedOrder[i];
                if (order < 0 || static_cast<size_t>(order) >= skeleton->drawOrder.size() || attached[i] == nullptr)
                    continue;
                const SkBone& bone = *skeleton->drawOrder[static_cast<size_t>(order)]->bone;
                ESceneElement* element = attached[i];
                // With worldX 120, x 300, the bone at its setup position, offsetX 10, scaleX 2 and
                // baseScale 0.5, the element gets 120 + 300 + 0 + 10 = 430.
                element->x.setNumber(bone.worldX + x + (bone.x - bone.data->x) + offsetX * scaleX * baseScale);
                element->y.setNumber(bone.worldY + y + (bone.y - bone.data->y) + offsetY * scaleY * baseScale);
                element->angle.setNumber(bone.worldRotation + angle + bone.rotation);
                element->changed = true;
            }
            // The pose applied here comes after the attached elements were placed, so they follow
            // it from the next update on. Events raised on the way reach onAnimationStateEvent; a
            // closure marked there runs at the start of the next update.
            spineAnimationStateUpdate(state, seconds);
            spineAnimationStateApply(state, skeleton);
        }
        if (!disposed && fadeIn) {
            // The fade takes a third of a second: a step of 0.1 seconds adds 0.3, and the sum is
            // capped at 1.
            fadeProgress += 3 * seconds;
            if (fadeProgress >= 1) {
                fadeProgress = 1;
                fadeIn = false;
            }
        }
    }
    // Only the outermost update deletes, and nothing may touch a member after that.
    --updateDepth;
    if (updateDepth == 0 && disposed)
        delete this;
}

void SpineAnimation::runPendingOperations()
{
    std::vector<PendingOperation> operations;
    // Swapped out first, so an operation queued during the run waits for the next update instead
    // of changing the list being walked. The order of the original calls is kept.
    operations.swap(pending);
    for (const PendingOperation& operation : operations) {
        if (disposed)
            return;
        switch (operation.kind) {
        case kPendingAnimation:
            setAnimation(operation.name.c_str(), operation.flag, operation.number);
            break;
        case kPendingMix:
            setMixByName(operation.name.c_str(), operation.secondName.c_str(), operation.number);
            break;
        case kPendingMixAll:
            mixAll(operation.number);
            break;
        case kPendingShowSlot:
            showSlot(operation.name.c_str(), operation.flag);
            break;
        case kPendingShowParentSlot:
            showParentSlot(operation.name.c_str(), operation.flag);
            break;
        }
    }
}

void SpineAnimation::onAnimationStateEvent(int type, const SkEvent* event, int loopCount)
{
    if (disposed)
        return;
    if (type == SK_ANIMATION_END) {
        // One end releases one closure, the earliest still waiting. It is only marked, since this
        // call comes from inside the animation state.
        for (AfterClosure& entry : afterAnimationClosures) {
            if (entry.state == kClosureWaiting) {
                entry.state = kClosureDue;
                break;
            }
        }
    } else if (type == SK_ANIMATION_COMPLETE) {
        // Reported for looping animations only; the script function gets the loop count as a
        // number.
        if (loop && afterLoopFunction != nullptr && !isDeadFunction(afterLoopFunction)) {
            EValue count;
            count.setNumber(static_cast<float>(loopCount));
            afterLoopFunction->callWithArgument(&count);
        }
    } else if (type == SK_ANIMATION_EVENT && event != nullptr && event->data != nullptr) {
        // Looking up an event nobody registered for leaves an empty entry in the map, so readers
        // of the map have to expect null functions.
        HoKept<HoScriptFunction>& function = eventFunctions[event->data->name];
        if (function != nullptr && !isDeadFunction(function)) {
            EValue value;
            value.setNumber(event->floatValue);
            function->callWithArgument(&value);
        }
    }
}

// --- Animations and mixes ------------------------------------------------------------------

bool SpineAnimation::setMixByName(const char* from, const char* to, float seconds)
{
    if (!loaded) {
        // The names are copied into the queue, with null stored as an empty string, so the
        // caller's pointers need not outlive the call.
        pending.push_back({from != nullptr ? from : "", to != nullptr ? to : "", seconds, false, kPendingMix});
        return true;
    }
    const SkAnimation* fromAnimation = spineSkeletonDataFindAnimation(skeletonData, from);
    const SkAnimation* toAnimation = spineSkeletonDataFindAnimation(skeletonData, to);
    if (fromAnimation != nullptr && toAnimation != nullptr)
        setMix(fromAnimation, toAnimation, seconds);
    return false;
}

bool SpineAnimation::setMix(const SkAnimation* from, const SkAnimation* to, float seconds)
{
    if (loaded && from != nullptr && to != nullptr)
        spineAnimationStateDataSetMix(stateData, from, to, seconds);
    return loaded;
}

bool SpineAnimation::mixAll(float seconds)
{
    if (!loaded) {
        pending.push_back({"", "", seconds, false, kPendingMixAll});
        return true;
    }
    // Sets the time for both directions of a pair, since a mix goes from one animation to another:
    // three animations give six mixes.
    for (const auto& from : skeletonData->animations) {
        for (const auto& to : skeletonData->animations) {
            if (from != to)
                setMix(from.get(), to.get(), seconds);
        }
    }
    return true;
}

bool SpineAnimation::setAnimation(const char* name, bool loopIt, float mixSeconds)
{
    if (!loaded) {
        pending.push_back({name != nullptr ? name : "", "", mixSeconds, loopIt, kPendingAnimation});
        return true;
    }
    const SkAnimation* animation = spineSkeletonDataFindAnimation(skeletonData, name);
    // An unknown name returns before anything is touched, so the present animation plays on.
    if (animation == nullptr)
        return false;
    // The loop callback belongs to the animation being replaced, so afterLoop has to be called
    // after setAnimation, not before.
    afterLoopFunction = nullptr;
    loop = loopIt;
    // Back to the setup pose first, so bones and slots the new animation does not move keep
    // nothing from the old one.
    spineSkeletonSetBonesToSetupPose(skeleton);
    spineSkeletonSetSlotsToSetupPose(skeleton);
    // A time of -1 leaves the stored mix times as they are.
    if (mixSeconds != -1)
        setMix(animation, animation, mixSeconds);
    current = animation;
    spineAnimationStateSetAnimation(state, 0, animation, loopIt);
    return true;
}

void SpineAnimation::seek(float seconds)
{
    if (!loaded || state == nullptr)
        return;
    // During a mix two animations are active, the current one and the one being left; both are
    // moved to the same time.
    if (state->current != nullptr)
        state->current->time = seconds;
    if (state->previous != nullptr)
        state->previous->time = seconds;
}

bool SpineAnimation::setSpeed(float factor)
{
    if (loaded && state != nullptr)
        state->timeScale = factor;
    return true;
}

// --- Skins and slots ------------------------------------------------------------------------

bool SpineAnimation::setSkin(const char* name)
{
    // Unlike an animation or a mix, a skin asked for before loading is refused and not queued.
    if (!loaded)
        return false;
    const SkSkin* skin = spineSkeletonDataFindSkin(skeletonData, name);
    if (skin == nullptr)
        return false;
    spineSkeletonSetSkin(skeleton, skin);
    spineSkeletonSetBonesToSetupPose(skeleton);
    spineSkeletonSetSlotsToSetupPose(skeleton);
    return true;
}

bool SpineAnimation::showSlot(const char* name, bool visible)
{
    // Slot names can be checked only against loaded data, so an earlier call is queued and its
    // name tested later.
    if (skeletonData == nullptr) {
        pending.push_back({name != nullptr ? name : "", "", 0, visible, kPendingShowSlot});
        return true;
    }
    if (spineSkeletonDataFindSlot(skeletonData, name) == nullptr)
        return false;
    // The map stores 1 for hidden and 0 for visible; a slot without an entry counts as visible.
    slotVisibility[name] = visible ? 0 : 1;
    return true;
}

bool SpineAnimation::isSlotHidden(const std::string& name) const
{
    auto found = slotVisibility.find(name);
    return found != slotVisibility.end() && found->second == 1;
}

// Hides or shows a slot together with the slots on bones below the bone of the same name. The flag
// is the reverse of showSlot's, true meaning hide, and is therefore negated on the way.
bool SpineAnimation::showParentSlot(const char* name, bool hide)
{
    if (skeleton == nullptr) {
        pending.push_back({name != nullptr ? name : "", "", 0, hide, kPendingShowParentSlot});
        return true;
    }
    // The condition also does work: its last part sets the named slot itself. The result is true
    // even when no such slot exists.
    if (skeletonData == nullptr || spineSkeletonFindSlot(skeleton, name) == nullptr || !showSlot(name, !hide))
        return true;
    for (const auto& slot : skeletonData->slots) {
        // Climbs from the parent of the slot's bone to the root. With bones arm, hand and finger
        // in a chain, the name "arm" reaches the slots on hand and finger.
        for (const SkBoneData* bone = slot->boneData->parent; bone != nullptr; bone = bone->parent) {
            if (bone->name == name)
                showSlot(slot->name.c_str(), !hide);
        }
    }
    return true;
}

void SpineAnimation::showAllSlots(bool visible)
{
    // Does nothing before loading, as there are no slots to go through yet; showSlot for a single
    // name is queued instead.
    if (skeletonData == nullptr)
        return;
    for (const auto& slot : skeletonData->slots)
        showSlot(slot->name.c_str(), visible);
}

// The new setup angle is counted from the bone's present angle: a bone now at 30 degrees and a
// call with 15 give a setup angle of 45.
bool SpineAnimation::rotateSlot(const char* name, float degrees)
{
    SkSlot* slot = spineSkeletonFindSlot(skeleton, name);
    if (slot == nullptr)
        return false;
    // The setup pose is shared: every skeleton of this data turns with it.
    const_cast<SkBoneData*>(slot->bone->data)->rotation = slot->bone->rotation + degrees;
    return true;
}

// --- Script callbacks ------------------------------------------------------------------------

bool SpineAnimation::afterAnimation(HoScriptClosure* closure)
{
    // A new closure replaces the earlier ones, which are finished without running, even when the
    // new one is then refused.
    deleteAfterClosures();
    if (!loaded)
        return false;
    // From here on the list has to finish the closure, after its run or in deleteAfterClosures.
    // When the method returns false it has not kept it.
    afterAnimationClosures.push_back({closure, kClosureWaiting});
    return true;
}

bool SpineAnimation::afterLoop(HoScriptFunction* function)
{
    if (loaded)
        afterLoopFunction = function;
    return loaded;
}

bool SpineAnimation::afterEvent(const char* eventName, HoScriptFunction* function)
{
    // One function is kept per event name, the last one given. Starting another animation does not
    // remove it, unlike the loop function.
    if (loaded && eventName != nullptr)
        eventFunctions[eventName] = function;
    return loaded;
}

void SpineAnimation::clearAfterCallbacks()
{
    // Leaves the event functions registered; forgetScriptCallbacks drops those as well.
    deleteAfterClosures();
    afterLoopFunction = nullptr;
}

void SpineAnimation::forgetScriptCallbacks()
{
    clearAfterCallbacks();
    eventFunctions.clear();
}

void SpineAnimation::forEachReference(const HoHeldReferenceVisit& visit)
{
    // Hands the visitor every function and element held here, each with an action that lets go of
    // it.
    if (afterLoopFunction != nullptr)
        visit(HoHeldReference::kFunction, afterLoopFunction, [this] { afterLoopFunction = nullptr; });
    for (auto& [eventName, function] : eventFunctions) {
        // Letting go sets the map's value to null and does not erase the entry, so the loop over
        // the map stays valid if the visitor acts at once.
        HoKept<HoScriptFunction>* slot = &function;
        if (function != nullptr)
            visit(HoHeldReference::kFunction, function, [slot] { *slot = nullptr; });
    }
    // A copy: dropping a rider detaches it from the list.
    std::vector<ESceneElement*> riders;
    for (ESceneElement* rider : attached) {
        if (rider != nullptr)
            riders.push_back(rider);
    }
    for (ESceneElement* rider : riders)
        visit(HoHeldReference::kElement, rider, [this, rider] { detachElement(rider); });
}

// --- Attached elements and pages ------------------------------------------------------------------

void SpineAnimation::attachElement(ESceneElement* element, const char* slotName)
{
    if (skeletonData == nullptr || skeleton == nullptr || slotName == nullptr)
        return;
    // Removed from its old place first, so the element follows the newly named slot and not the
    // former one too.
    detachElement(element);
    for (size_t i = 0; i < skeleton->drawOrder.size(); ++i) {
        if (skeleton->drawOrder[i]->data->name == slotName) {
            attached.push_back(element);
            attachedOrder.push_back(static_cast<int>(i));
        }
    }
}

void SpineAnimation::detachElement(ESceneElement* element)
{
    // Goes backwards so that erasing does not shift entries still to be seen. Both lists lose the
    // same index, which keeps them parallel.
    for (size_t i = attached.size(); i-- > 0;) {
        if (attached[i] == element) {
            attached.erase(attached.begin() + static_cast<long>(i));
            attachedOrder.erase(attachedOrder.begin() + static_cast<long>(i));
        }
    }
}

void SpineAnimation::acquirePages()
{
    // Each holder (the element, a clone drawing the same skeleton) takes its
    // own page references, so one giving back leaves the others drawing.
    HoResourceManager* cache = resourceCache();
    if (atlas != nullptr && cache != nullptr) {
        for (SkAtlasPage* page : atlas->pages)
            cache->acquire(static_cast<HoTexture*>(page->rendererObject));
    }
    // Counts the holds, so the destructor knows how many times the pages are still to be given
    // back.
    ++pageHolds;
}

void SpineAnimation::releasePages()
{
    // A call without a matching acquirePages is ignored, so it cannot take page references that
    // belong to another user of the atlas.
    if (pageHolds == 0)
        return;
    --pageHolds;
    HoResourceManager* cache = resourceCache();
    if (atlas != nullptr && cache != nullptr) {
        for (SkAtlasPage* page : atlas->pages)
            cache->release(static_cast<HoTexture*>(page->rendererObject));
    }
}
