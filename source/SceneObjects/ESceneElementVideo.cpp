// The video of a video element: holding it with the element's resources, the
// tick that plays, pauses, loops and ends it, its drawing, and the scene's
// pause and resume of its videos when another scene takes over.
#include "SceneObjects/ESceneElement.h"

#include "Core/HoMath.h"
#include "Core/HoNameTable.h"
#include "Core/HoResourceManager.h"
#include "Core/HoTextureBatch.h"
#include "Core/HoVideo.h"
#include "Game/Strova.h"
#include "Kit/KGraphic.h"
#include "Kit/Video/KVideoClip.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneDraw.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptFunction.h"

#include <algorithm>
#include <cmath>

namespace {

// The clock stops without the video counting as paused by a script.
void halt(HoVideo& video)
{
    // The clip's timer is paused only when the video was playing, so halting twice pauses it once.
    // pausedByRequest stays as it was, so tickVideo can start the video again.
    if (video.playing && video.clip() != nullptr)
        video.clip()->getTimer()->pause();
    video.playing = false;
}

// Text and other non-number values count as off, and so does a number that rounds to 0.
bool flag(const EValue& value) { return value.isNumber() && roundToInt(value.number) != 0; }

} // namespace

// videoHeld pairs this with releaseVideo: however often either is called, the resource manager
// sees one acquire and then one release.
void ESceneElement::acquireVideo()
{
    if (video == nullptr || videoHeld)
        return;
    if (Strova* engine = Strova::instance())
        engine->resources().acquire(video);
    videoHeld = true;
}

void ESceneElement::releaseVideo()
{
    if (video == nullptr || !videoHeld)
        return;
    if (Strova* engine = Strova::instance())
        engine->resources().release(video);
    videoHeld = false;
}

void ESceneElement::tickVideo()
{
    if (video == nullptr)
        return;
    KVideoClip* clip = video->clip();
    if (clip == nullptr)
        return;

    // A start frame asked for by video_play: go there, and play up to the
    // end frame asked for with it.
    if (video->requestedStartFrame != -1.0f) {
        // This runs before the visibility test, so a hidden element uses up the request too: the
        // clip is moved, but the end frame is dropped again just below.
        clip->seekToFrame(roundToInt(video->requestedStartFrame));
        video->endFrameInForce = video->requestedEndFrame;
        video->requestedStartFrame = -1.0f;
        video->requestedEndFrame = -1.0f;
        // A rewind still pending from an earlier end would undo the seek at the next play.
        video->rewindPending = false;
        video->finishedReported = false;
    }

    if (!visible || !flag(speed)) {
        video->endFrameInForce = -1.0f;
        halt(*video);
        active.setNumber(0.0f);
        return;
    }

    // An active video paused by a script or by the scene takes neither branch; it stays halted and
    // the tick ends at the playing test.
    const bool activeNow = isActive(this);
    if (activeNow && !video->pausedByRequest && !video->pausedByScene)
        video->play();
    else if (!activeNow)
        halt(*video);
    if (!video->playing)
        return;

    ENamedValue* loop = getNamedValue("loop", false);
    if (loop != nullptr)
        clip->setAutoRestart(loop->value.isNumber() && loop->value.number > 0.0f);

    // The end of a play window: the video stops on its end frame.
    if (video->endFrameInForce >= 0.0f && video->currentFrame - 1.0f >= video->endFrameInForce) {
        // With end frame 30 this is reached once currentFrame is 31. It comes before the
        // auto-restart test, so a looping video stops here too, and video_finished is not called.
        video->endFrameInForce = -1.0f;
        halt(*video);
        active.setNumber(0.0f);
        return;
    }

    // A clip that restarts by itself has no end to handle.
    if (clip->getAutoRestart())
        return;
    if (clip->getTimePosition() < clip->getDuration()) {
        // Playing before the end again re-arms the report, so each full run can call
        // video_finished once.
        video->finishedReported = false;
        return;
    }
    // At its end the video stops and rewinds when played again.
    video->endFrameInForce = -1.0f;
    halt(*video);
    video->rewindPending = true;
    active.setNumber(0.0f);
    if (loop == nullptr && !video->finishedReported) {
        // Set before the call, and the call comes last, so nothing here relies on state the script
        // may have changed. An element with a "loop" value, even 0, never gets here.
        video->finishedReported = true;
        HoScriptContext* context = scene != nullptr ? scene->script : nullptr;
        HoScriptFunction* finished = context != nullptr ? context->getFunction(internName("video_finished")) : nullptr;
        if (finished != nullptr && finished->isDeclared()) {
            EValue argument;
            argument.setElement(this);
            finished->callWithArgument(&argument);
        }
    }
}

void ESceneElement::drawVideo(float drawAlpha)
{
    KVideoClip* clip = video != nullptr ? video->clip() : nullptr;
    if (clip == nullptr)
        return;
    // A halted video skips the upload and draws the picture it already has.
    if (video->isPlaying())
        video->uploadFrame();
    KGraphic* picture = video->picture();
    if (picture == nullptr || !(picture->getWidth() > 0.0f) || !(picture->getHeight() > 0.0f))
        return;
    // The picture is drawn directly, not through the batch, so what was batched earlier must go
    // out first to stay beneath it.
    HoTextureBatch::flush();

    const float e = alpha.numberOr(0.0f) * drawAlpha;
    float left = 0.0f;
    float top = 0.0f;
    float right = float(video->frameWidth());
    float bottom = float(video->frameHeight());
    // Flipping swaps the source edges and leaves the quad alone: at 640 wide, left becomes 640 and
    // right 0.
    if (flag(flipX))
        std::swap(left, right);
    if (flag(flipY))
        std::swap(top, bottom);
    float quad[8];
    transform.corners(quad);

    picture->setBlendFactors(K_BLEND_SRC_ALPHA, K_BLEND_ONE_MINUS_SRC_ALPHA);
    picture->setBlitColor(r.numberOr(1.0f), g.numberOr(1.0f), b.numberOr(1.0f), e);
    if (HoMaskRenderer::masks(maskElement)) {
        HoMaskRenderer& masks = HoMaskRenderer::instance();
        masks.setMask(maskElement);
        const float rect[4] = {left, top, right, bottom};
        masks.drawClipped(picture, rect, quad);
        // Cleared so that later drawing is not clipped by this element's mask.
        masks.setMask(nullptr);
    } else {
        // Same corner order as transform.corners, so each source point meets its own corner.
        const float source[8] = {left, top, right, top, right, bottom, left, bottom};
        picture->blitArbitraryQuad(source, quad);
    }
    picture->setBlitColor(1.0f, 1.0f, 1.0f, 1.0f);
}

// --- The scene's videos ------------------------------------------------------------------

void HoScene::pauseVideos()
{
    for (ESceneElement* element : drawList) {
        HoVideo* video = element != nullptr ? element->video : nullptr;
        if (video == nullptr || !video->isPlaying())
            continue;
        // Only playing videos get the mark, so resumeVideos leaves alone those that were already
        // stopped.
        halt(*video);
        video->pausedByScene = true;
    }
}

void HoScene::resumeVideos()
{
    for (ESceneElement* element : drawList) {
        HoVideo* video = element != nullptr ? element->video : nullptr;
        if (video == nullptr || !video->pausedByScene)
            continue;
        // Cleared even when the element is no longer active; otherwise tickVideo could not play it
        // later.
        video->pausedByScene = false;
        if (element->active.isNumber() && roundToInt(element->active.number) > 0 && video->clip() != nullptr)
            video->play();
    }
}
