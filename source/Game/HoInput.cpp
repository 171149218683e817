#include "Game/HoInput.h"

#include "Kit/KInput.h"

#include <algorithm>

namespace {

// Virtual-key codes by key index. Right control comes before left control,
// and the clear key sits at 76: scripts name keys by index, so the order is fixed.
constexpr std::array<uint8_t, HoInput::kKeyCount> kKeyTable = {
    37, 38, 40, 39, 32, 160, 161, 13, 163, 162,                 // 0..9
    112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, // 10..21 F1..F12
    8, 9, 27,                                                   // 22..24
    65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77,         // 25..37 A..M
    78, 79, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90,         // 38..50 N..Z
    48, 49, 50, 51, 52, 53, 54, 55, 56, 57,                     // 51..60 0..9
    96, 97, 98, 99, 100, 101, 102, 103, 104, 105,               // 61..70 keypad 0..9
    106, 107, 109, 110, 111,                                    // 71..75 keypad * + - . /
    12, 18, 91, 92, 144, 145,                                   // 76..81
    186, 187, 188, 189, 190, 191, 192, 219, 220, 221, 222,      // 82..92
    35, 36, 46, 45, 44, 33, 34,                                 // 93..99
};

void press(uint8_t& down, uint8_t& latched, uint8_t& justPressed)
{
    if (down && !latched) {
        latched = 1;
        justPressed = 1;
    }
}

} // namespace

int HoInput::virtualKey(int index)
{
    return index >= 0 && index < kKeyCount ? kKeyTable[index] : 0;
}

void HoInput::poll()
{
    KInput::beginFrame();
    for (int i = 0; i < kKeyCount; ++i) {
        bool toggle = i == kNumLockIndex || i == kScrollLockIndex;
        // A key tapped between two polls counts as down for this poll, as a
        // short click does: its press is seen once, its release at the next.
        keyDown_[i] = toggle ? KInput::isToggleOn(kKeyTable[i])
                             : KInput::isKeyDown(kKeyTable[i]) || KInput::wasKeyPressed(kKeyTable[i]);
        press(keyDown_[i], keyLatched_[i], keyJustPressed_[i]);
    }

    bool swapped = KInput::areButtonsSwapped();
    int primary = swapped ? KInput::kButtonRight : KInput::kButtonLeft;
    int secondary = swapped ? KInput::kButtonLeft : KInput::kButtonRight;
    bool primaryHeld = KInput::isMouseEnabled()
                           ? KInput::isMouseButtonDown(primary)
                           : KInput::isKeyDown(KInput::kKeyReturn) || KInput::wasKeyPressed(KInput::kKeyReturn);
    buttonDown_[kButtonPrimary] = primaryHeld || KInput::clickFlag(KInput::kButtonPrimary);
    buttonDown_[kButtonSecondary] = KInput::isMouseButtonDown(secondary) || KInput::clickFlag(KInput::kButtonSecondary);
    // A click of a new press is pressed even when the button read as down
    // the poll before: the button went up between the two presses.
    for (int b = 0; b < kButtonCount; ++b) {
        const unsigned presses = KInput::pressCount(b);
        if (presses != pressesSeen_[b] && KInput::clickFlag(b))
            buttonLatched_[b] = 0;
        pressesSeen_[b] = presses;
    }

    wheel_ = static_cast<int16_t>(std::clamp(KInput::takeWheelDelta(), -32768, 32767));

    for (int b = 0; b < kButtonCount; ++b)
        press(buttonDown_[b], buttonLatched_[b], buttonJustPressed_[b]);
}

void HoInput::endTick()
{
    keyLatched_ = keyDown_;
    keyJustPressed_ = {};
    buttonLatched_ = buttonDown_;
    buttonJustPressed_ = {};
    wheel_ = 0;
    KInput::endTick();
}

void HoInput::clearDown()
{
    keyDown_ = {};
    buttonDown_ = {};
}
