/*
 * Tests KMessageBox through what a caller can observe: a handler set with setHandler gets the
 * title and text in place of a box, and both go to standard error. ScopedUnsetEnv hides the
 * display variables, so showMessageBox can be called with nowhere to open a box.
 */
#include "Kit/KMessageBox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Unsets an environment variable for one scope and restores it after.
class ScopedUnsetEnv {
public:
    explicit ScopedUnsetEnv(const char* name) : name_(name)
    {
        // Copied before unsetenv, as getenv's pointer need not outlive it. had_ tells an empty
        // value from none.
        if (const char* value = std::getenv(name)) {
            had_ = true;
            old_ = value;
        }
        unsetenv(name);
    }
    ~ScopedUnsetEnv()
    {
        if (had_)
            setenv(name_, old_.c_str(), 1);
    }

private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

TEST(KMessageBox, HandlerTakesThePlaceOfTheBoxAndStandardErrorGetsTheText)
{
    std::string shown;
    KMessageBox::setHandler([&](const char* title, const char* text) { shown = std::string(title) + "|" + text; });
    testing::internal::CaptureStderr();
    KMessageBox::showMessageBox("Loading error.", "No content to load");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Loading error.: No content to load\n");
    EXPECT_EQ(shown, "Loading error.|No content to load");

    KMessageBox::showMessageBox(nullptr, nullptr);
    EXPECT_EQ(shown, "|");
    // The handler holds a reference to the local string, so it must go before the test returns.
    KMessageBox::setHandler(nullptr);
}

TEST(KMessageBox, WithoutADisplayOnlyStandardErrorIsWritten)
{
    ScopedUnsetEnv display("DISPLAY");
    ScopedUnsetEnv wayland("WAYLAND_DISPLAY");
    testing::internal::CaptureStderr();
    // Returns at once: no box waits for a player.
    KMessageBox::showMessageBox("Title", "Text", KMessageBox::Icon::Error);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Title: Text\n");
}

} // namespace
