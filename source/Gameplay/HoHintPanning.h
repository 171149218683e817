// The panning hint: in a scene wider than the screen that the player pans
// across views ("pan_scene_11" .. "pan_scene_44", tens for rows, units for
// columns), a hinted element outside the current view is answered with the
// arrow that pans toward it ("pan_up", "pan_down", "pan_left",
// "pan_right") instead of the element itself.
#pragma once

class ESceneElement;
class HoContent;
class HoScene;

// The hint for element of a panning scene, with the "go elsewhere" search's
// via location and target scene (null when the hint is for this place) and
// the screen offset (ox, oy) of the element's scene. Writes the arrow into
// the hud's hint values and returns true; false when the plain hint for the
// element answers (element in view, no arrow toward it, or the scene lacks
// its background or views: the last two reported to the scene's script).
bool answerPanningHint(HoContent& content, ESceneElement* element, HoScene* viaLocation, HoScene* targetScene,
                       float ox, float oy);
