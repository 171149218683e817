/*
 * Runs the game from start-up to quit: it prepares names, options and the main archive, opens the
 * window, shows the splash, creates the engine and drives it frame by frame. main repeats frame
 * until a quit has gone through shutdown; frame calls step, which holds the engine back until the
 * splash is gone and creates one whenever none exists. A restart therefore only drops the engine,
 * while a quit travels through the window's quit flag. The window's foreground and quit state is
 * copied into fields of the game, which the resource cache's hooks read instead of asking the
 * window.
 */
#include "Game/HoGame.h"

#include "Core/EArchiveResourceLoader.h"
#include "Core/ENotificationCenter.h"
#include "Core/HoConfiguration.h"
#include "Core/HoLiveObjects.h"
#include "Core/HoNameTable.h"
#include "Core/HoResourceManager.h"
#include "Core/HoScreenMetrics.h"
#include "Game/HoSplash.h"
#include "Game/HoWindowLayout.h"
#include "Game/Strova.h"
#include "Gameplay/HoContent.h"
#include "Kit/Base/KResource.h"
#include "Kit/Base/KSystem.h"
#include "Kit/KCursor.h"
#include "Kit/KSound.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoTextInput.h"
#include "Script/HoScriptContext.h"

#include <algorithm>
#include <thread>

namespace {
HoGame* g_game = nullptr;
// Set by the first createEngine and not cleared when an engine is dropped, so a later engine can
// be told from the first.
bool g_firstEngineCreated = false;

constexpr int kNotificationGameStarted = 7;
constexpr int kNotificationEngineCreated = 5;
constexpr int kNotificationEngineRecreated = 6;

// Frames presented a second at most; the game's ticks do not depend on it.
constexpr int kMaxFrameRate = 60;
} // namespace

HoGame::HoGame() : names_(std::make_unique<HoNameTable>())
{
    g_game = this;
    HoNameTable::install(names_.get());
    // Before anything else is interned, so the built-in words keep their constants.
    names_->registerBuiltinNames();
    KSystem::initialize();
    options_ = HoGameOptions();
    // The option globals of every content are the options themselves.
    liveobjects::made(&options_, sizeof(options_), typeid(options_).name());
    mountMainArchive();
    collectorsEdition_ = info_.collectorsEdition;
    wideScreen_ = info_.wideScreen;
    suspended_ = false;
    hdMode_ = false;
    options_.musicFadeOff.setNumber(0);
    updateScreenGlobals();
}

HoGame::~HoGame()
{
    // The explicit resets fix the order: the engine goes first, while the splash, the window and
    // the installed name table still exist, and the splash goes before the window.
    engine_.reset();
    splash_.reset();
    window_.reset();
    liveobjects::freed(&options_);
    // Only this game's own table and pointer are withdrawn; if another game has installed its own
    // since, they stay.
    if (HoNameTable::current() == names_.get())
        HoNameTable::install(nullptr);
    if (g_game == this)
        g_game = nullptr;
}

HoGame* HoGame::instance() { return g_game; }

void HoGame::updateScreenGlobals() { screenMetrics() = computeScreenMetrics(info_, wideScreen_); }
bool HoGame::firstEngineCreated() { return g_firstEngineCreated; }

const char* HoGame::getGameName() { return info_.gameName.c_str(); }
const char* HoGame::getSafeGameName() { return info_.safeGameName.c_str(); }
const char* HoGame::getCompanyFolder() { return info_.companyFolder.c_str(); }
const char* HoGame::getGameVersion() { return info_.gameVersion.c_str(); }

bool HoGame::createWindow()
{
    window_ = std::make_unique<KWindow>();
    hdMode_ = optionIsOn(options_.hdGraphics);
    applyUiScale();
    window_->setAspectCorrection(optionIsOn(options_.fixedAspectRatio));

    HoWindowLayout layout = chooseWindowLayout(info_, wideScreen_, KWindow::getDesktopWidth(),
                                               KWindow::getDesktopHeight(), KWindow::fitsOnScreen);
    // The layout may decide against the wide screen setting it was given. Its answer and its
    // metrics replace the earlier ones before the window is created, because the logical size
    // below is read from screenMetrics().
    wideScreen_ = layout.wideScreen;
    screenMetrics() = layout.metrics;
    // A desktop too small for any sensible window still gets one of a pixel
    // rather than none, which the kit would read as "the logical size".
    window_->setGameSize(std::max(layout.windowWidth, 1), std::max(layout.windowHeight, 1));

    const HoScreenMetrics& screen = screenMetrics();
    if (!window_->createGameWindow(static_cast<int>(screen.width), static_cast<int>(screen.height), 32,
                                   !optionIsOn(options_.fullscreen), getGameName(), 0)) {
        // A null window_ is how main learns that creation failed; it then returns without starting
        // the splash or the loop.
        window_.reset();
        return false;
    }
    window_->setEventCallback([this](const KEvent& event) { return onWindowEvent(event); });
    // Whatever the display's refresh rate; vsync may still hold frames back
    // where the driver gives it.
    window_->setMaxFrameRate(kMaxFrameRate);

    if (collectorsEdition_ && !statePath().empty() && !KSystem::makeFolders(statePath() + "/CE"))
        KSystem::log("Game: cannot create the folder %s/CE", statePath().c_str());

    applyHardwareCursor();
    window_->setSoftwareCursor(false);
    KCursor::useStandardArrow();

    window_->resetFrameTimer();
    frameTiming().reset();
    publishWindowState();
    return true;
}

bool HoGame::forceFullscreenIfSmallScreen()
{
    if (!window_ || optionIsOn(options_.fullscreen) || KWindow::fitsOnScreen(800, 600))
        return false;
    // A window that cannot be full screen (no window manager gives it) stays
    // a window: forcing it again would be refused and set back every tick,
    // running the hook each time.
    if (window_->fullScreenRefused())
        return false;
    // Only the option changes here, not the window. Once it is set, the next call returns at the
    // first test above, so the engine's hook does not run again unless the option is switched off.
    options_.fullscreen.setNumber(1);
    if (engine_)
        engine_->runForcedFullscreenFunction();
    return true;
}

bool HoGame::applyHardwareCursor()
{
    KCursor::showSystemCursor(optionIsOn(options_.hardwareCursor));
    return true;
}

void HoGame::startSplash() { splash_ = std::make_unique<HoSplash>(this); }

void HoGame::main()
{
    // A true answer ends the program here, before options are loaded or a window is made.
    if (KSystem::activateExistingInstance(statePath(), getSafeGameName()))
        return;
    loadOptionsAndCreateWindow();
    if (!window_)
        return;
    ENotificationCenter::staticCenter().postKey(kNotificationGameStarted, this, nullptr);
    startSplash();
    // The whole work happens in the condition; frame answers false only after shutdown has run.
    while (frame()) {
    }
}

bool HoGame::frame()
{
    if (!suspended_) {
        updateFrameTiming();
        step();
        // The neutral view (no offset, no rotation, zoom 1) goes straight to the window, so
        // worldView_ keeps what setWorldView stored last.
        if (window_)
            window_->setWorldView(0, 0, 0, 1, false);
        std::this_thread::yield();
        if (window_)
            window_->flipBackBuffer(true);
    } else if (window_) {
        // While suspended nothing is stepped or shown, but messages must still be processed:
        // K_EVENT_RESUMED, which clears suspended_, arrives through the window's event callback.
        window_->processMessages();
    }
    publishWindowState();
    // shutdown has dropped the window and the engine when it answers true, so the frame must end
    // at once.
    if (window_ && window_->isQuitRequested() && shutdown())
        return false;
    // Repeated on every frame spent in the background, besides the call on K_EVENT_DEACTIVATED, so
    // pause has to bear being called again.
    if (window_ && !window_->isForeground())
        pause();
    return true;
}

void HoGame::updateSplash()
{
    splash_->update();
    // The splash lasts at least kPictureMs, and longer while an existing engine is not ready. With
    // no engine yet, the time alone decides.
    if (splash_->time() >= HoSplash::kPictureMs && (!engine_ || engine_->isReady()))
        splash_.reset();
}

void HoGame::step()
{
    if (splash_)
        updateSplash();
    // Tested a second time because updateSplash may just have dropped it; the engine is then
    // created within the same step.
    if (splash_)
        return;
    if (!engine_)
        createEngine();
    if (!engine_->isReady())
        return;
    engine_->frame();
    if (window_) {
        HoContent* content = engine_->currentContent();
        HoScene* active = content != nullptr ? content->activeScene() : nullptr;
        // Worked out anew after every engine frame, so text input also goes off when the field
        // loses its focus or the active scene changes.
        window_->setTextInput(active != nullptr && active->findFocusedTextInput() != nullptr);
    }
    if (engine_->quitRequested()) {
        // After a restart engine_ is null and the next step creates a new one. A plain quit sets
        // the window's flag instead, which frame tests later in this same frame.
        if (engine_->restartRequested()) {
            std::lock_guard lock(enginePublicationLock_);
            engine_.reset();
        } else if (window_) {
            window_->setQuitRequested(true);
        }
    }
}

void HoGame::createEngine()
{
    auto engine = std::make_unique<Strova>(this);
    engine->setLowEnd(false);
    // Installed before load, so the cache already has its window hooks while the engine loads.
    if (window_)
        installResourceHooks(*engine);
    engine->load();
    engine->setReady(true);
    engine->setRunning(true);
    Strova* created = engine.get();
    {
        // The engine is loaded and marked ready before it is published. The lock covers just the
        // handover and the timer resets, so code that takes it neither waits for the whole load
        // nor finds a half-loaded engine.
        std::lock_guard lock(enginePublicationLock_);
        engine_ = std::move(engine);
        if (window_)
            window_->resetFrameTimer();
        frameTiming().reset();
    }
    ENotificationCenter::staticCenter().postKey(kNotificationEngineCreated, this, created);
    // The first engine posts only the created key; each later one posts created and then
    // recreated.
    if (g_firstEngineCreated)
        ENotificationCenter::staticCenter().postKey(kNotificationEngineRecreated, this, created);
    g_firstEngineCreated = true;
}

bool HoGame::onWindowEvent(const KEvent& event)
{
    switch (event.type) {
    case K_EVENT_ACTIVATED:
        resume();
        break;
    case K_EVENT_DEACTIVATED:
        pause();
        break;
    case K_EVENT_SUSPENDED:
        // Only a full screen game stops; a windowed one goes on stepping while suspended.
        if (optionIsOn(options_.fullscreen))
            suspended_ = true;
        break;
    case K_EVENT_RESUMED:
        suspended_ = false;
        break;
    case K_EVENT_LOW_MEMORY:
        KSystem::log("LOW MEMORY");
        break;
    case K_EVENT_CHARACTER:
    case K_EVENT_KEY_DOWN:
    case K_EVENT_MOUSE_BUTTON:
        // Typing goes to the focused field of the active scene.
        if (HoContent* content = engine_ ? engine_->currentContent() : nullptr) {
            HoScene* scene = content->activeScene();
            ESceneElement* field = scene != nullptr ? scene->findFocusedTextInput() : nullptr;
            if (field != nullptr && field->textInput != nullptr)
                field->textInput->handleEvent(event);
        }
        break;
    default:
        break;
    }
    return true;
}

bool HoGame::shutdown()
{
    // A broken display still gets the orderly quit: scripts clean up, queued
    // saves are written and the options kept; only nothing more is shown.
    if (window_ && window_->isDisplayLost())
        lostDisplay_ = true;
    // The order counts: on_cleanup runs first so that the save comes after whatever the script
    // changed, and the engine is marked as shutting down before it is destroyed.
    if (engine_) {
        HoContent* content = engine_->currentContent();
        if (HoScene* global = content ? content->globalScene() : nullptr; global && global->script)
            global->script->getFunction("on_cleanup")->call(true, nullptr);
        // A normal close keeps the player's progress since the last scene switch.
        if (content != nullptr)
            content->saveBeforeQuit();
        engine_->setShuttingDown();
        if (engine_->surveySetting() > 0)
            openSurveyLink();
        engine_.reset();
    }
    KSound::shutdown();
    KResource::shutdown();
    KSystem::markUninitialized();
    // A splash still showing holds a picture of the window's device.
    splash_.reset();
    window_.reset();
    EArchiveResourceLoader::deleteInstance();
    // Written last, after the cleanup script and the engine's destruction have had their chance to
    // change an option.
    saveOptions();
    return true;
}

void HoGame::publishWindowState()
{
    // Without a window the copies keep their last values.
    if (!window_)
        return;
    windowForeground_.store(window_->isForeground());
    windowQuitRequested_.store(window_->isQuitRequested());
}

void HoGame::installResourceHooks(Strova& engine)
{
    HoResourceManager::WindowHooks hooks;
    // The hooks hold this game by pointer. The destructor destroys the engine before the fields
    // they read go away.
    hooks.isForeground = [this] { return windowForeground_.load(); };
    hooks.isQuitRequested = [this] { return windowQuitRequested_.load(); };
    hooks.processMessages = [this] {
        if (window_) {
            window_->processMessages();
            // Published at once, so a quit that arrives during these messages shows in
            // isQuitRequested without waiting for the end of the frame.
            publishWindowState();
        }
    };
    hooks.noticeQuitRequest = [this] {
        // False means that there is no window or that it noticed no quit; the copies are refreshed
        // only when it did.
        if (!window_ || !window_->noticeQuitRequest())
            return false;
        publishWindowState();
        return true;
    };
    engine.resources().setWindowHooks(std::move(hooks));
}

void HoGame::setWorldView(float x, float y, float rotation, float zoom)
{
    // Stored even when there is no window to pass the view on to.
    worldView_[0] = x;
    worldView_[1] = y;
    worldView_[2] = rotation;
    worldView_[3] = zoom;
    if (window_)
        window_->setWorldView(x, y, rotation, zoom, false);
}
