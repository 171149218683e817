// The HUD's message line: its backdrop, text and face icon fade in, stay and
// fade out; `msg` and `msg_top` start it.
#include "Core/HoConfiguration.h"
#include "Core/HoMath.h"
#include "Core/HoNameTable.h"
#include "Gameplay/HoContent.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoScene.h"

#include <algorithm>

void HoContent::showHudMessage(const char* text, int ticks, int flag)
{
    // Without the setting a fade lasts 0.5 seconds, which is 50 ticks.
    const HoConfigurationValue* fadeSetting = gameSetting("hud.msg.fade_time");
    const float fadeSeconds = fadeSetting != nullptr ? fadeSetting->number(0.5f) : 0.5f;
    const int fade = roundToInt(static_cast<double>(fadeSeconds) * 100.0);
    // Read before the fields change, because it describes the message now on screen.
    const float v = hudMessageVisibility();
    const int shown = roundToInt(static_cast<double>(fade) * v);
    HudMessage& m = hudMessage_;
    if (fade < ticks) {
        m.total = ticks;
        // Starts the new message at the brightness already reached: at 0.4 with a fade of 50,
        // elapsed becomes 20 and 20 / 50 is 0.4 again.
        m.elapsed = shown;
        m.text = text != nullptr ? text : "";
        if (ESceneElement* element = globals_.messageText)
            element->textKey.setText(internName(m.text.c_str()));
    } else {
        // A duration no longer than the fade dismisses the line: the text stays, and elapsed 30 of
        // 50 resumes the fade-out at 0.4.
        m.total = fade;
        m.elapsed = fade - shown;
    }
    m.fade = fade;
    m.ticks = ticks;
    m.flag = flag;
    m.active = true;
    ++m.shownCount;
}

float HoContent::hudMessageVisibility() const
{
    const HudMessage& m = hudMessage_;
    if (!m.active)
        return 0.0f;
    // Also keeps the divisions below from dividing by zero.
    if (m.fade <= 0)
        return 1.0f;
    const float fade = static_cast<float>(m.fade);
    // Tested before the fade-in, so a dismissal, whose total equals its fade, just fades out.
    if (m.elapsed >= m.total - m.fade)
        return std::clamp(static_cast<float>(m.total - m.elapsed) / fade, 0.0f, 1.0f);
    if (m.elapsed < m.fade)
        return std::clamp(static_cast<float>(m.elapsed) / fade, 0.0f, 1.0f);
    return 1.0f;
}

void HoContent::updateHudMessage()
{
    HudMessage& m = hudMessage_;
    if (m.active) {
        ++m.elapsed;
        if (m.elapsed >= m.total) {
            m.active = false;
            // The portrait a top message showed gives way to the icon's own
            // picture; the hold taken on it at run-time loading goes back.
            if (ESceneElement* face = globals_.faceIcon; face != nullptr && face->imageElement != nullptr)
                face->showOwnImage();
        }
    }
    // Taken after the expiry check, so the final tick already yields 0.
    const float v = hudMessageVisibility();
    // The backdrop alone keeps a minimum alpha when no message shows.
    if (ESceneElement* back = globals_.messageBack)
        back->customAlpha = std::max(v, globals_.messageMinAlpha);
    if (ESceneElement* face = globals_.faceIcon)
        face->customAlpha = v;
    if (ESceneElement* text = globals_.messageText)
        text->customAlpha = v;
}
