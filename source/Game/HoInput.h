// HoInput: the engine's own record of the input, sampled once per engine
// frame. Game code reads these arrays and never asks the kit directly.
//
// 100 keys (by index into the key table below) and 2 mouse buttons (0
// primary, 1 secondary) each have three states:
//   down           at the last poll, or pressed since the last tick ended
//                  (num lock and scroll lock: their light);
//   latched        down at the end of the previous tick;
//   just pressed   found down by a poll while not latched, or a click of a
//                  press the kit offered since the last poll; cleared after
//                  every tick, so a held key is just pressed in one tick only.
// Beside them the wheel delta (120 per notch) since the previous poll.
//
// The frame polls before the content runs its ticks; the content calls
// endTick after each one. Main thread only, under the engine's frame lock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class HoInput {
public:
    static constexpr int kKeyCount = 100;
    static constexpr int kButtonCount = 2;
    static constexpr int kButtonPrimary = 0;
    static constexpr int kButtonSecondary = 1;
    // The two keys read by their toggle, not by being held.
    static constexpr int kNumLockIndex = 80;
    static constexpr int kScrollLockIndex = 81;

    // The virtual-key code of a key index; 0 outside 0..99.
    static int virtualKey(int index);

    // Samples keys, buttons and wheel from the kit.
    void poll();
    // The end of one tick: latched = down, just pressed and wheel cleared,
    // the kit's click flags cleared.
    void endTick();
    // Forgets what is down (the engine's load does this).
    void clearDown();

    // Out-of-range indices read as not down.
    bool isKeyDown(int index) const { return read(keyDown_, index); }
    bool isKeyLatched(int index) const { return read(keyLatched_, index); }
    bool isKeyJustPressed(int index) const { return read(keyJustPressed_, index); }
    bool isButtonDown(int button) const { return read(buttonDown_, button); }
    bool isButtonLatched(int button) const { return read(buttonLatched_, button); }
    bool isButtonJustPressed(int button) const { return read(buttonJustPressed_, button); }
    int16_t wheel() const { return wheel_; }
    // Whether the button or key was just pressed, clearing the mark so that
    // nothing later in the same tick handles the press again.
    bool takeButtonPress(int button) { return take(buttonJustPressed_, button); }
    bool takeKeyPress(int index) { return take(keyJustPressed_, index); }

private:
    template <std::size_t N>
    static bool read(const std::array<uint8_t, N>& states, int index)
    {
        return index >= 0 && index < static_cast<int>(N) && states[index] != 0;
    }
    template <std::size_t N>
    static bool take(std::array<uint8_t, N>& states, int index)
    {
        bool set = read(states, index);
        if (set)
            states[index] = 0;
        return set;
    }

    std::array<uint8_t, kKeyCount> keyDown_ {};
    std::array<uint8_t, kKeyCount> keyLatched_ {};
    std::array<uint8_t, kKeyCount> keyJustPressed_ {};
    std::array<uint8_t, kButtonCount> buttonDown_ {};
    std::array<uint8_t, kButtonCount> buttonLatched_ {};
    std::array<uint8_t, kButtonCount> buttonJustPressed_ {};
    int16_t wheel_ = 0;
    // The kit's press counts at the last poll, per button.
    std::array<unsigned, kButtonCount> pressesSeen_ {};
};
