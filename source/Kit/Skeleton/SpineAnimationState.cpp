// The mix table and the animation state of track 0.
#include "Kit/Skeleton/SpineAnimationState.h"

#include <cmath>
#include <vector>

namespace {

// What the listener hears, gathered first and told after the state is
// consistent again.
struct Notice {
    SkEventType type;
    SkEvent event;
    int loopCount = 0;
};

// The listener is looked up again for each notice because a call may change it. The event pointer
// refers into the caller's vector, so it holds only during the call, and it is null for other
// notice types.
void tell(SkAnimationState* state, const std::vector<Notice>& notices)
{
    for (const Notice& notice : notices) {
        if (state->listener != nullptr)
            state->listener(state, 0, notice.type, notice.type == SK_ANIMATION_EVENT ? &notice.event : nullptr,
                            notice.loopCount);
    }
}

// Whole loops played, held inside the int range.
int loopCount(float time, float duration)
{
    // The caller must ensure that duration is above 0. Time 5 with duration 2 gives floor(2.5) =
    // 2; the cap is needed because casting a double beyond the int range is undefined.
    const double loops = std::floor(double(time) / double(duration));
    return loops >= 2147483647.0 ? 2147483647 : static_cast<int>(loops);
}

} // namespace

float SkAnimationStateData::getMix(const SkAnimation* from, const SkAnimation* to) const
{
    // The pair is ordered: a time set from one animation to another does not serve the way back,
    // which gets defaultMix unless set itself.
    auto found = mixes.find({from, to});
    return found != mixes.end() ? found->second : defaultMix;
}

SkAnimationState::~SkAnimationState()
{
    // The state owns its entries, but not the mix table in data.
    delete current;
    delete previous;
}

SkAnimationStateData* spineAnimationStateDataCreate(const SkSkeletonData* data)
{
    auto* stateData = new SkAnimationStateData;
    stateData->skeletonData = data;
    return stateData;
}

void spineAnimationStateDataDispose(SkAnimationStateData* data) { delete data; }

void spineAnimationStateDataSetMix(SkAnimationStateData* data, const SkAnimation* from, const SkAnimation* to,
                                   float seconds)
{
    if (data != nullptr && from != nullptr && to != nullptr)
        data->mixes[{from, to}] = seconds;
}

SkAnimationState* spineAnimationStateCreate(SkAnimationStateData* data)
{
    auto* state = new SkAnimationState;
    state->data = data;
    return state;
}

void spineAnimationStateDispose(SkAnimationState* state) { delete state; }

SkTrackEntry* spineAnimationStateSetAnimation(SkAnimationState* state, int trackIndex, const SkAnimation* animation,
                                              bool loop)
{
    if (state == nullptr || trackIndex != 0 || animation == nullptr)
        return nullptr;
    auto* entry = new SkTrackEntry;
    entry->animation = animation;
    entry->loop = loop;
    std::vector<Notice> notices;
    SkTrackEntry* old = state->current;
    if (old != nullptr) {
        // An entry that already reached its end has told it, so replacing it must not tell it
        // twice.
        if (!old->ended)
            notices.push_back({SK_ANIMATION_END, {}, 0});
        const float mix = state->data != nullptr ? state->data->getMix(old->animation, animation) : 0.0f;
        // At most one entry fades out. If a third animation starts during a fade, the oldest is
        // dropped at once and the one that was fading in becomes previous.
        delete state->previous;
        state->previous = nullptr;
        if (mix > 0) {
            entry->mixDuration = mix;
            state->previous = old;
        } else {
            delete old;
        }
    }
    // The pointers are settled before the listener is told, since it may set another animation
    // from inside the call.
    state->current = entry;
    tell(state, notices);
    return entry;
}

void spineAnimationStateUpdate(SkAnimationState* state, float seconds)
{
    if (state == nullptr)
        return;
    const float delta = seconds * state->timeScale;
    if (SkTrackEntry* current = state->current) {
        current->time += delta;
        // The outgoing animation keeps playing during the fade, and mixTime runs only while there
        // is one.
        if (state->previous != nullptr) {
            state->previous->time += delta;
            current->mixTime += delta;
        }
    }
}

void spineAnimationStateApply(SkAnimationState* state, SkSkeleton* skeleton)
{
    if (state == nullptr || skeleton == nullptr || state->current == nullptr)
        return;
    SkTrackEntry* current = state->current;
    std::vector<SkEvent> events;
    float alpha = 1;
    if (SkTrackEntry* previous = state->previous) {
        // The outgoing pose goes first at full strength, so that the current one can blend over
        // it. It gets no event list, so its keyed events are not heard.
        previous->animation->apply(*skeleton, previous->lastTime, previous->time, previous->loop, nullptr, 1.0f);
        previous->lastTime = previous->time;
        // A mixTime of 0.1 in a mixDuration of 0.4 gives 0.25. Once the ratio reaches 1 the
        // outgoing entry is freed.
        alpha = current->mixDuration > 0 ? current->mixTime / current->mixDuration : 1.0f;
        if (alpha >= 1) {
            alpha = 1;
            delete previous;
            state->previous = nullptr;
        }
    }
    current->animation->apply(*skeleton, current->lastTime, current->time, current->loop, &events, alpha);

    std::vector<Notice> notices;
    for (const SkEvent& event : events)
        notices.push_back({SK_ANIMATION_EVENT, event, 0});
    const float duration = current->animation->duration;
    if (current->loop) {
        // With duration 2, going from 1.9 to 4.1 raises the floor from 0 to 2: one notice, with
        // count 2. The first apply has lastTime -1 and reports no loop.
        if (duration > 0 && current->lastTime >= 0 &&
            std::floor(current->time / duration) > std::floor(current->lastTime / duration))
            notices.push_back({SK_ANIMATION_COMPLETE, {}, loopCount(current->time, duration)});
    } else if (!current->ended && current->time >= duration) {
        // Complete comes before end, and ended stops both from repeating while the final pose goes
        // on being applied.
        notices.push_back({SK_ANIMATION_COMPLETE, {}, 1});
        notices.push_back({SK_ANIMATION_END, {}, 0});
        current->ended = true;
    }
    // Must come before tell: the listener may replace this entry and so free it.
    current->lastTime = current->time;
    tell(state, notices);
}
