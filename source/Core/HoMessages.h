// HoMessages: where the engine's error messages go.
//
// Script errors, missing content and the like are reported as one line of
// text. A message reaches somebody only when a hook is installed and the
// message level is not negative: then the hook gets the text (with its user
// data and the engine), and the text is also written to the kit's log. With
// no hook installed, messages are dropped; the shipped game installs none, a
// development build may show them in a window or a console.
//
// The state is process-wide; the engine object owns it while it lives. The
// content-switch thread reports errors while the main thread runs, so the
// hook is read under a lock and called outside it (a hook may report again).
#pragma once

class Strova;

// Receives one message with the user data given at installation and the
// engine it was installed for.
using HoMessageHook = void (*)(const char* text, void* userData, Strova* engine);

namespace HoMessages {

// Installs a hook (null uninstalls).
void installHook(HoMessageHook hook, void* userData, Strova* engine = nullptr);
bool hasHook();

// Messages pass only while the level is not negative (0 at start).
void setLevel(int level);
int level();

// Passes text to the hook and the log when a hook is installed and the level
// is not negative; returns whether it did. Null text passes nothing.
bool report(const char* text);

// As report, but a text already told since the hook was installed passes
// nothing: messages about a data file's line (a scene record, a script
// error) are told once a run, though every content built from the file
// meets them again. Returns whether the text passed.
bool reportOnce(const char* text);

} // namespace HoMessages

// Installs a hook for a scope (tests) and restores the one before.
class HoMessageHookScope {
public:
    HoMessageHookScope(HoMessageHook hook, void* userData, Strova* engine = nullptr);
    ~HoMessageHookScope();
    HoMessageHookScope(const HoMessageHookScope&) = delete;
    HoMessageHookScope& operator=(const HoMessageHookScope&) = delete;

private:
    HoMessageHook previousHook_;
    void* previousUserData_;
    Strova* previousEngine_;
};
