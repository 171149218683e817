// Real X input through SDL into KInput: keys, pointer, buttons and wheel sent
// by xdotool to a window under Xvfb. Other tests share the X server, so the
// window sits small in the top-left corner, where their centred windows do
// not reach.
#include "Kit/KInput.h"
#include "Kit/KWindow.h"
#include "Support/LeakChecks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

std::string findWindow(const char* title)
{
    std::string command = std::string("xdotool search --name '^") + title + "$' 2>/dev/null | head -n1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return {};
    char line[64] = {};
    bool read = fgets(line, sizeof line, pipe) != nullptr;
    pclose(pipe);
    std::string id = read ? line : "";
    while (!id.empty() && (id.back() == '\n' || id.back() == '\r'))
        id.pop_back();
    return id;
}

// Pumps the window's events until the condition holds; false when it never does.
bool pumpUntil(KWindow& window, const std::function<bool()>& condition)
{
    for (int i = 0; i < 400; ++i) {
        window.processMessages();
        if (condition())
            return true;
        usleep(5000);
    }
    return false;
}

TEST(KInputWindow, XInputReachesKeysPointerButtonsAndWheel)
{
    if (!std::getenv("DISPLAY") || !run("command -v xdotool >/dev/null"))
        GTEST_SKIP() << "needs an X display and xdotool";
    // This test is about input: nothing it allocates counts for the leak check.
    [[maybe_unused]] IgnoreLeaksInScope ignoreDriverLeaks;
    KInput::reset();
    auto window = KWindow::create("strova-input-test", 100, 100, false);
    ASSERT_TRUE(window);
    std::string id;
    ASSERT_TRUE(pumpUntil(*window, [&] { return !(id = findWindow("strova-input-test")).empty(); }));
    ASSERT_TRUE(run("xdotool windowmove --sync " + id + " 0 0 windowraise " + id));

    ASSERT_TRUE(run("xdotool mousemove --window " + id + " 30 40"));
    EXPECT_TRUE(pumpUntil(*window, [] { return KInput::getMouseX() == 30 && KInput::getMouseY() == 40; }));

    // A window another test opens meanwhile may take the focus, and SDL then
    // lets go of every key: try again with the focus back.
    bool keySeen = false;
    for (int attempt = 0; attempt < 5 && !keySeen; ++attempt) {
        ASSERT_TRUE(run("xdotool windowfocus --sync " + id + " keydown z"));
        keySeen = pumpUntil(*window, [] { return KInput::isKeyDown(90); });
        run("xdotool keyup z");
    }
    EXPECT_TRUE(keySeen);
    EXPECT_TRUE(pumpUntil(*window, [] { return !KInput::isKeyDown(90); }));

    // A tap, pressed and released at once, arrives in one batch of events:
    // it leaves its press mark until the tick ends. Tried again for the same
    // reason as above: another test's window may take the focus.
    KInput::endTick();
    bool tapSeen = false;
    for (int attempt = 0; attempt < 5 && !tapSeen; ++attempt) {
        ASSERT_TRUE(run("xdotool windowfocus --sync " + id + " key --delay 0 x"));
        tapSeen = pumpUntil(*window, [] { return KInput::wasKeyPressed(88); });
    }
    EXPECT_TRUE(tapSeen);
    EXPECT_TRUE(pumpUntil(*window, [] { return !KInput::isKeyDown(88); }));
    KInput::endTick();
    EXPECT_FALSE(KInput::wasKeyPressed(88));

    ASSERT_TRUE(run("xdotool click 1"));
    EXPECT_TRUE(pumpUntil(*window, [] { return KInput::clickFlag(KInput::kButtonPrimary); }));
    EXPECT_TRUE(pumpUntil(*window, [] { return !KInput::isMouseButtonDown(KInput::kButtonLeft); }));
    // A tick takes the click: input made after it waits for that.
    KInput::endTick();

    KInput::takeWheelDelta();
    ASSERT_TRUE(run("xdotool click 4"));
    int wheel = 0;
    EXPECT_TRUE(pumpUntil(*window, [&] { return (wheel += KInput::takeWheelDelta()) != 0; }));
    EXPECT_EQ(wheel, KInput::kWheelNotch);
    KInput::reset();
}

} // namespace
