// Scripts run in a live content: the engine loads a small game of this
// program's own (fuzz/live_game: a hall with a zoom zone, an attic with a
// skeleton, a hidden-object study, an interactive hidden-object shed with a
// zoom zone, a mahjong board, a table and a grid match-3 board, a ball
// chain, a bubble shooter, the credits, an untangle puzzle, the HUD, a menu
// and the game scene) from a scratch folder, and the input writes the
// scripts its scenes run and then plays: ticks and draws, calls of the
// scripts' functions, clicks, drags (on a match-3 board, from a cell to its
// neighbour), keys, End held over frames, wheel turns, restarts of the
// engine on the same state folder and the quit. The state folder is made
// anew for every input.
//
// The input, byte by byte:
//   settings  bit 0 lazy_load, bit 1 single_scene, bit 2 serialization.xml,
//             bit 3 the game starts in the attic instead of the hall,
//             bit 4 play moves at once from the content main into se, where
//             profile 1's game is saved and loaded (with call-outs; older
//             inputs ask for it while main is built, which is refused, and
//             stay in main), bit 5 borrows: scenes
//             lend to each other (LiveScriptMaker), the untangle puzzle
//             takes pieces and the study has silhouettes; bit 7 without
//             bit 6: call-outs (borrows too), below
//   count     script pieces (count % 16), each: the scene (one byte), the
//             kind (one byte: function fz_0..fz_2, `on s1`, `on enter`, a
//             task whose click or use of an item runs it, `init`; from 8 on
//             the same places hold one of the maker's idioms, the next byte
//             picking it; with borrows, from 16 on a lending idiom, and from
//             24 on a hook the engine calls: a hidden-object item's init,
//             the silhouettes' hooks, the inventory's pick hooks, the
//             untangle puzzle's end, or a task whose element is dragged
//             toward an element of another scene); with call-outs, from
//             32 on a body the engine calls mid-work (a hook of the game
//             script or a scene, a task's drag end or press, a minigame's
//             event, an emitter's loop, the loop of the emitter in a plus
//             item's frame, a comparator, a loop's body, a close-up's
//             `on close` under a goto through a door, a timer run inside a
//             save) that takes the world away, with the command that leads
//             to the call in a caller, or effects on a scene's main group
//             and on the copies effects make, or a function of another
//             script declared in a scene that a way out unloads, or a
//             copy a timer makes and names, then saves, for the next
//             start to load without it) and the commands
//   actions   the rest, one byte each and its parameters, up to 48 actions
//             (LiveRun::act; with call-outs, one in five brings a click,
//             a drag, a key and a wheel turn into one tick);
//             STROVA_FUZZ_SHOW=1 prints them and, at the
//             end, the scenes that were active; past 5000 effects started
//             the game quits
// A save the game wrote reads back: one put aside as damaged stops the run.
// Every eighth frame is drawn, in a quarter-size window, which needs a
// display (tools/run-fuzz.sh gives it an Xvfb); without one the ticks run
// alone.
#include "FuzzInput.h"
#include "LiveScriptMaker.h"
#include "ScratchFolder.h"

#include "Core/EArchiveResourceLoader.h"
#include "Core/HoAngleTables.h"
#include "Core/HoMessages.h"
#include "Core/HoNameTable.h"
#include "Core/HoScreenMetrics.h"
#include "Game/HoGame.h"
#include "Game/Strova.h"
#include "Gameplay/HoContent.h"
#include "Kit/KInput.h"
#include "Kit/KWindow.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoEffect.h"
#include "SceneObjects/HoScene.h"
#include "Script/HoCommandTable.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptFunction.h"
#include "Support/LeakChecks.h"

#include <dlfcn.h>
#include <link.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
// Empty frames swapped at an input's end (see LLVMFuzzerTestOneInput).
constexpr int kEmptyFramesAtEnd = 3;

// The scenes by global name, with the folder whose fz.txt their script
// includes and the element the input's tasks serve.
struct SceneFiles {
    const char* name;
    const char* folder;
    const char* taskElement;
};
constexpr SceneFiles kScenes[] = {
    {"game", "data", "hud::$msg_text"},
    {"hud", "data/scenes/common/hud", "$msg_text"},
    {"menu", "data/scenes/common/menu", "$panel"},
    {"hall", "data/scenes/fz_hall", "$rug"},
    {"hall_zz_drawer", "data/scenes/fz_hall/zz_drawer", "$coin_spot"},
    {"attic", "data/scenes/fz_attic", "$box"},
    {"ho_study", "data/scenes/fz_study", "$ho_book"},
    {"iho_shed", "data/scenes/fz_shed", "$post"},
    {"mahjong_tiles", "data/scenes/fz_tiles", "$table"},
    {"table_fz", "data/scenes/fz_table", "$match3"},
    {"iho_shed_zz_locker", "data/scenes/fz_shed/zz_locker", "$btn_close"},
    {"zuma", "data/scenes/fz_reef", "$gun"},
    {"bubbleshooter", "data/scenes/fz_dunes", "$gun"},
    {"match3_pond", "data/scenes/fz_pond", "$board"},
    {"credits", "data/scenes/fz_credits", "$btn_back"},
    // Scenes the pieces reach only with borrows on, from here down.
    {"mg_untangle", "data/scenes/fz_knots", "$untangle_pin_1"},
};
constexpr int kSceneCount = int(sizeof kScenes / sizeof kScenes[0]);
constexpr int kScenesWithoutBorrows = kSceneCount - 1;
// The call-out forms (LiveRun::writeCallOut).
constexpr int kCallOutForms = 22;

int indexOfScene(const char* name)
{
    for (int i = 0; i < kSceneCount; ++i) {
        if (std::strcmp(kScenes[i].name, name) == 0)
            return i;
    }
    return 0;
}

// The study's silhouettes, for its strip and its hooks, and the empty click
// hooks that let its objects be found: only with borrows (the silhouettes in
// an included scene file, empty otherwise), so the study of older inputs
// plays as it did.
constexpr const char* kSilhouettesFile = "data/scenes/fz_study/fz_silhouettes.scene";
constexpr const char* kSilhouettes =
    "O sil_cup.png:dot.png\nI dot.png\nW 60\nH 60\n"
    "O sil_pen.png:dot.png\nI dot.png\nW 60\nH 30\n"
    "O sil_coin.png:dot.png\nI dot.png\nW 40\nH 40\n"
    "O sil_book.png:dot.png\nI dot.png\nW 80\nH 60\n";
constexpr const char* kStudyFinds =
    "action find_cup $ho_cup {\n  init {\n    enable\n  }\n  on_click {\n  }\n}\n"
    "action find_pen $ho_pen {\n  init {\n    enable\n  }\n  on_click {\n  }\n}\n"
    "action find_coin $ho_coin {\n  init {\n    enable\n  }\n  on_click {\n  }\n}\n"
    "action find_book $ho_book {\n  init {\n    enable\n  }\n  on_click {\n  }\n}\n";

// With call-outs, the hall holds an emitter of a short looping definition
// with a looping sub-emitter; its own loops, those of the sub-emitter and
// those of every copy a script starts (`emit`, `particles`) call the hall's
// `e_emit_started`. It runs at speed 1: an element's emitter at speed 0
// stays at its start and never loops, and scripts cannot set the speed, so
// the hall and the HUD hold a lantern at speed 1 too, for `particles` to
// give the glint to. Empty without call-outs, so the hall and the HUD of
// older inputs play as they did.
constexpr const char* kCallOutsFile = "data/scenes/fz_hall/fz_callouts.scene";
constexpr const char* kCallOutElements =
    "O fz_glint.particles:fz_glint.particles\nW 10\nH 10\nX 1\nK 0 500\nY 1\nK 0 300\nE 1\nK 0 1\n"
    "O fz_lantern.png:dot.png\nI dot.png\nW 10\nH 10\nX 1\nK 0 520\nY 1\nK 0 300\nE 1\nK 0 1\n";
constexpr const char* kHudCallOutsFile = "data/scenes/common/hud/fz_callouts.scene";
constexpr const char* kHudCallOutElements =
    "O fz_lantern.png:dot.png\nI dot.png\nW 10\nH 10\nX 1\nK 0 40\nY 1\nK 0 40\nE 1\nK 0 1\n";
// With call-outs, the pond holds a gem wearing the glint, for a kind of its
// board: the board's layout pre-emits it at every figure of that kind.
constexpr const char* kPondCallOutsFile = "data/scenes/fz_pond/fz_callouts.scene";
constexpr const char* kPondCallOutElements =
    "O fz_gem_glint.particles:fz_glint.particles\nI dot.png\nW 70\nH 70\nX 1\nK 0 512\nY 1\nK 0 350\nE 1\nK 0 1\n";
constexpr const char* kGlintFile = "data/particles/fz_glint.particles";
constexpr const char* kGlint = "Q 0 0 0.05 0.1\nE 20\nL 0.2\nP fz_spark.particles\n";
constexpr const char* kSparkFile = "data/particles/fz_spark.particles";
constexpr const char* kSpark = "Q 0 0 0.02 0.07\nE 5\nL 0.1\n";

// With call-outs, the inventory lists a plus item, the box, drawn in the
// frame of the system scene `inventory_plus`, whose looping emitter calls
// that scene's `e_emit_started` while the bar lays the box out; without
// them the inventory is the three plain items of older inputs.
constexpr const char* kInventoryFile = "data/main/inventory/inventory.cfg";
constexpr const char* kInventory = "key\nlens\ncoin\n";
constexpr const char* kInventoryWithPlus = "key\nlens\ncoin\nbox\n";
constexpr const char* kPlusFrameScriptFile = "data/scenes/common/inventory_plus/fz.txt";

// The engine's messages (script errors, `print`): shown with STROVA_FUZZ_SHOW.
void showMessage(const char* text, void*, Strova*)
{
    if (std::getenv("STROVA_FUZZ_SHOW") != nullptr)
        std::fprintf(stderr, "message: %s\n", text);
}

// Keeps the loaded graphics driver loaded to the end, so the leak check's
// suppressions for its own allocations still find it by name (as the
// drawing tests do).
void keepGraphicsDriverLoaded()
{
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* names) {
            std::string_view name = info->dlpi_name ? info->dlpi_name : "";
            if (name.find("_dri.so") != std::string_view::npos)
                static_cast<std::vector<std::string>*>(names)->emplace_back(name);
            return 0;
        },
        &drivers);
    for (const std::string& driver : drivers)
        dlopen(driver.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

// One window for the whole run: opening one per input would cost more than
// the input. Null without a display.
KWindow* sharedWindow()
{
    static std::unique_ptr<KWindow> window = [] {
        if (std::getenv("DISPLAY") == nullptr)
            return std::unique_ptr<KWindow>();
#if STROVA_LEAK_CHECKS
        __lsan_disable();
#endif
        std::unique_ptr<KWindow> made = KWindow::create("Strova live content fuzzing", kWidth, kHeight, false);
        if (made) {
            keepGraphicsDriverLoaded();
            // The game keeps its 1024 x 768 units; the window shows them on a
            // sixteenth of the pixels. The software rasteriser's fill took
            // more than a third of the processor time at full size, and the
            // drawing code runs the same at any scale.
            made->setGameSize(kWidth / 4, kHeight / 4);
        }
#if STROVA_LEAK_CHECKS
        __lsan_enable();
#endif
        return made;
    }();
    return window.get();
}

// The game around the engine: it lends the shared window and gives it back.
class LiveGame : public HoGame {
public:
    explicit LiveGame(KWindow* window) { window_.reset(window); }
    ~LiveGame() override { (void)window_.release(); }
};

// Whether a file under folder was put aside as damaged.
bool putAside(const char* folder)
{
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator at(folder, error), end; !error && at != end;
         at.increment(error)) {
        if (at->path().filename() == "damaged")
            return true;
    }
    return false;
}

// The game's data, copied once into the scratch folder with its pictures.
void layOutGame()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    std::error_code ignored;
    std::filesystem::copy(STROVA_LIVE_GAME_DIR "/data", "data",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
                          ignored);
    // One small picture serves every element and item.
    const std::filesystem::path dot = STROVA_LIVE_GAME_DIR "/dot.png";
    const auto overwrite = std::filesystem::copy_options::overwrite_existing;
    for (const SceneFiles& scene : kScenes)
        std::filesystem::copy_file(dot, std::string(scene.folder) + "/dot.png", overwrite, ignored);
    for (const char* item : {"key", "lens", "coin", "box"})
        std::filesystem::copy_file(dot, std::string("data/main/inventory/") + item + ".png", overwrite, ignored);
    for (const char* folder : {"data/main/inventory/box", "data/scenes/common/inventory_plus"})
        std::filesystem::copy_file(dot, std::string(folder) + "/dot.png", overwrite, ignored);
}

class LiveRun {
public:
    LiveRun(FuzzInput& input, KWindow* window) : input_(input), window_(window) {}

    void play()
    {
        writeSettings();
        writeScripts();
        KInput::reset();
        KInput::setCursorBounds(kWidth, kHeight);
        start();
        for (int action = 0; action < 48 && engine_ && !input_.empty(); ++action)
            act();
        if (engine_)
            quit();
        KInput::reset();
        if (std::getenv("STROVA_FUZZ_SHOW") != nullptr) {
            std::fprintf(stderr, "== effects started: %u\n", HoEffect::peekNextId() - firstEffectId_);
            std::fprintf(stderr, "== scenes visited: %zu", visited_.size());
            for (const std::string& name : visited_)
                std::fprintf(stderr, " %s", name.c_str());
            std::fprintf(stderr, "\n");
        }
        FUZZ_CHECK(!putAside("state"));
    }

private:
    void writeSettings()
    {
        uint8_t settings = input_.takeByte();
        startup_ = settings & 8 ? "attic" : "hall";
        enterSe_ = (settings & 16) != 0;
        // Call-outs: bit 7 without bit 6, a pair no older input of the
        // corpus has; they bring the borrowing forms along.
        callOuts_ = (settings & 0xc0) == 0x80;
        borrows_ = (settings & 32) != 0 || callOuts_;
        std::string text = "startup=" + startup_ + "\n";
        text += "scenes.paths.gameplay=fz\n";
        text += "lazy_load=" + std::to_string(settings & 1) + "\n";
        text += "single_scene=" + std::to_string((settings >> 1) & 1) + "\n";
        text += "serialization.xml=" + std::to_string((settings >> 2) & 1) + "\n";
        text += "scenes.paths.inventory=inventory/\n";
        ScratchFolder::write("data/game.cfg", text);
    }

    // The scenes pieces are written in and functions called in.
    int writableScenes() const { return borrows_ ? kSceneCount : kScenesWithoutBorrows; }

    void writeScripts()
    {
        std::string texts[kSceneCount];
        LiveScriptMaker maker(input_, borrows_);
        int pieces = input_.takeByte() % 16;
        for (int i = 0; i < pieces && !input_.empty(); ++i) {
            int scene = input_.takeByte() % writableScenes();
            int kind = input_.takeByte() % (callOuts_ ? 32 + kCallOutForms : borrows_ ? 32 : 16);
            if (kind >= 32) {
                writeCallOut(maker, texts, scene, kind - 32, i);
                continue;
            }
            if (kind >= 24) {
                writeHook(maker, texts, scene, kind - 24);
                continue;
            }
            maker.setScene(kScenes[scene].name);
            // Kinds from 8 on: an idiom of lives crossing scenes in place of
            // random commands, at the same place; from 16 on, a lending.
            std::string body = kind >= 16 ? maker.borrowIdiom() : kind >= 8 ? maker.idiom() : maker.block(0);
            kind %= 8;
            std::string& text = texts[scene];
            const std::string element = kScenes[scene].taskElement;
            switch (kind) {
            case 0:
            case 1:
            case 2:
                text += "fun fz_" + std::to_string(kind) + " {\n" + body + "}\n";
                functions_.push_back({scene, kind});
                break;
            case 3:
                text += "on s1 {\n" + body + "}\n";
                break;
            case 4:
                text += "on enter {\n" + body + "}\n";
                break;
            case 5:
                text += "action fz_task " + element + " {\n  init {\n    enable\n  }\n  on_click {\n" + body + "  }\n}\n";
                break;
            case 6:
                text += "action fz_use " + element + " {\n  init {\n    enable\n  }\n  on_use ^coin 0 {\n" + body +
                        "  }\n}\n";
                break;
            default:
                text += "init {\n" + body + "}\n";
                break;
            }
        }
        // The game script's on_startup calls fz_enter in every content; only
        // from main does it move on, or se would enter itself again.
        // NaN and the infinities, for the script maker's edge numbers.
        texts[0] = "init {\n  set ##nan 0\n  sqrt ##nan -1\n  pow ##inf 10 40\n  set ##ninf 0\n"
                   "  sub ##ninf ##inf\n}\n" + texts[0];
        texts[0] += "fun fz_enter {\n";
        // A switch asked for while main is being built is refused: with
        // call-outs the move waits for main's first ticks. Older inputs keep
        // the form they were made with, and stay in main.
        if (enterSe_ && callOuts_)
            texts[0] += "  if ##content_name = main {\n    after 0.01 {\n      goto " + startup_ +
                        " se\n      call &&load_profile\n    }\n  }\n";
        else if (enterSe_)
            texts[0] += "  if ##content_name = main {\n    goto " + startup_ + " se\n    call &&load_profile\n  }\n";
        texts[0] += "}\n";
        if (borrows_)
            texts[indexOfScene("ho_study")] += kStudyFinds;
        for (int scene = 0; scene < kSceneCount; ++scene) {
            // Fades of a tenth of a second: at the default half second a
            // way out and back took most of an input's frames.
            texts[scene] = "init {\n  set #open_time 0.1\n  set #close_time 0.1\n}\n" + texts[scene];
            ScratchFolder::write(std::string(kScenes[scene].folder) + "/fz.txt", texts[scene]);
            // STROVA_FUZZ_SHOW=1 prints the scripts of an input replayed.
            if (std::getenv("STROVA_FUZZ_SHOW") != nullptr)
                std::fprintf(stderr, "== %s\n%s", kScenes[scene].name, texts[scene].c_str());
        }
        ScratchFolder::write(kSilhouettesFile, borrows_ ? kSilhouettes : "; no silhouettes\n");
        ScratchFolder::write(kCallOutsFile, callOuts_ ? kCallOutElements : "; no call-out elements\n");
        ScratchFolder::write(kHudCallOutsFile, callOuts_ ? kHudCallOutElements : "; no call-out elements\n");
        ScratchFolder::write(kPondCallOutsFile, callOuts_ ? kPondCallOutElements : "; no call-out elements\n");
        ScratchFolder::write(kGlintFile, kGlint);
        ScratchFolder::write(kSparkFile, kSpark);
        ScratchFolder::write(kInventoryFile, callOuts_ ? kInventoryWithPlus : kInventory);
        ScratchFolder::write(kPlusFrameScriptFile, plusFrameScript_);
        if (std::getenv("STROVA_FUZZ_SHOW") != nullptr && !plusFrameScript_.empty())
            std::fprintf(stderr, "== inventory_plus\n%s", plusFrameScript_.c_str());
    }

    // Where a call-out form's caller runs its commands: a function the
    // actions call, the scene's entry or its init.
    void place(std::string* texts, int scene, int where, const std::string& body)
    {
        std::string& text = texts[scene];
        if (where < 3) {
            text += "fun fz_" + std::to_string(where) + " {\n" + body + "}\n";
            functions_.push_back({scene, where});
        } else if (where == 3) {
            text += "on enter {\n" + body + "}\n";
        } else {
            text += "init {\n" + body + "}\n";
        }
    }

    // With call-outs: a body the engine calls in the middle of its own work
    // (a hook, a board's event, an emitter's loop, a comparator, a loop's
    // body) that takes the world away under that work, and where only a
    // script's word makes the call, that word in a caller of the piece's
    // scene. `piece` keeps the names of its helpers apart.
    void writeCallOut(LiveScriptMaker& maker, std::string* texts, int scene, int form, int piece)
    {
        const int game = indexOfScene("game");
        if (scene == game || scene == indexOfScene("hud") || scene == indexOfScene("menu"))
            scene = indexOfScene("hall");
        const std::string caller = kScenes[scene].name;
        const std::string suffix = std::to_string(piece);
        maker.setScene(caller.c_str());
        // A hook of the game script, called by a command of its caller.
        auto gameHook = [&](const char* head, const char* trigger) {
            const std::string body = maker.callOutOpening(caller) + maker.block(0);
            texts[game] += std::string(head) + " {\n" + body + "}\n";
            const int where = input_.takeByte() % 5;
            const std::string call = "  " + maker.fill(trigger);
            place(texts, scene, where, call + maker.block(0));
        };
        // A function of a scene the engine calls on its own.
        auto sceneHook = [&](const char* sceneName, const char* head) {
            const int at = indexOfScene(sceneName);
            maker.setScene(sceneName);
            const std::string body = maker.callOutOpening(caller) + maker.block(0);
            texts[at] += std::string(head) + " {\n" + body + "}\n";
        };
        switch (form) {
        case 0:
        case 1:
        case 2: {
            static const char* const hooks[3][3] = {
                {"fun msg_show %who", "msg_top hello {o} {l} 6\n", "msg hello 2\n"},
                {"fun on_show_bbt", "msg hello 2\n", "msg_top hi {o} {l} 3\n"},
                {"fun e_on_pick %element", "pick ^key {l}\n", "pick ^key\n"}};
            const int trigger = 1 + input_.takeByte() % 2;
            gameHook(hooks[form][0], hooks[form][trigger]);
            break;
        }
        case 3:
            gameHook("fun on_picked_inventory_item %slot", "pick ^coin\npick ^lens\n");
            break;
        case 4: {
            // A partner of `on_use` is taken in hand by a click; a second
            // taken or `untake` lets it go.
            const std::string held = maker.ownElement(kScenes[scene].taskElement);
            const std::string task = maker.ownElement(kScenes[scene].taskElement);
            const std::string body = maker.callOutOpening(caller) + maker.block(0);
            texts[game] += "fun on_untake_element {\n" + body + "}\n";
            texts[scene] += "action fz_hold_" + suffix + " " + task + " {\n  init {\n    enable\n  }\n  on_use " + held +
                            " 0 {\n" + maker.block(0) + "  }\n}\n";
            break;
        }
        case 5: {
            const char* at = input_.takeByte() % 2 ? "iho_shed" : "ho_study";
            sceneHook(at, input_.takeByte() % 2 ? "fun ho_take" : "fun ho_untake");
            break;
        }
        case 6:
        case 7: {
            // A task's own hooks: the drag's end, the press.
            const std::string element = maker.ownElement(kScenes[scene].taskElement);
            const std::string target = maker.otherElement();
            const std::string opening = maker.callOutOpening(caller);
            const std::string body = maker.block(0);
            const std::string hook = form == 6 ? "  on_move " + target + " " + std::to_string(input_.takeByte() % 3) +
                                                     " 0 {\n  }\n  on_end_move {\n"
                                               : std::string("  on_pressed 0 {\n");
            texts[scene] += "action fz_hook_" + suffix + " " + element + " {\n  init {\n    enable\n  }\n" + hook +
                            opening + body + "  }\n}\n";
            break;
        }
        case 8: {
            static const char* const events[] = {"fun onNewRow", "fun onBubbleDroped %colour %x %y",
                                                 "fun onGunChangeFigure"};
            sceneHook("bubbleshooter", events[input_.takeByte() % 3]);
            break;
        }
        case 9:
            sceneHook("match3_pond", input_.takeByte() % 2 ? "fun onSelected %a %b %c %d" : "fun onResetFigures");
            break;
        case 10: {
            // The match-3 and mahjong boards' e_* events call fz_0 .. fz_2.
            const int board = indexOfScene(input_.takeByte() % 2 ? "table_fz" : "mahjong_tiles");
            const int function = input_.takeByte() % 3;
            sceneHook(kScenes[board].name, ("fun fz_" + std::to_string(function)).c_str());
            functions_.push_back({board, function});
            break;
        }
        case 11: {
            // The hall's glint loops every tenth of a second, its spark
            // more often; so do the copies the caller starts, free-standing
            // or given to a lantern of the hall or of the HUD, whose loops
            // call the hall's hook from that lantern's tick.
            sceneHook("hall", "fun e_emit_started");
            maker.setScene(caller.c_str());
            const int where = input_.takeByte() % 5;
            // 1: attached to an element of the caller's scene or of its
            // pair; 0: placed by one of the HUD or another location.
            const int start = input_.takeByte() % 4;
            std::string shape;
            if (start < 2)
                shape = "emit hall::$fz_glint " + maker.fill(start % 2 ? "{l}" : "{o}") +
                        (start % 2 ? " 0 0 1 1\n" : " 0 0 0 1\n");
            else
                shape = start == 2 ? "particles hud::$fz_lantern hall::$fz_glint\n"
                                   : "particles hall::$fz_lantern hall::$fz_glint\n";
            place(texts, scene, where, "  " + shape);
            break;
        }
        case 12: {
            // A comparator or a map's function.
            const std::string function = "fz_cmp_" + suffix;
            const std::string opening = maker.callOutOpening(caller);
            texts[scene] += "fun " + function + " %a %b {\n" + opening + maker.block(0) + "}\n";
            const int where = input_.takeByte() % 5;
            const std::string list = "  " + maker.fill("set #sl[0] 3\nset #sl[1] {l}\nset #sl[2] 1\n");
            place(texts, scene, where,
                  list + (input_.takeByte() % 2 ? "  sort_array #sl &" + function + "\n"
                                                : "  map_array #ml #sl &" + function + "\n"));
            break;
        }
        case 13: {
            // A loop's body.
            static const char* const loops[] = {"for #i 0 3 1 {\n", "set #w 0\nwhile #w < 3 {\n  add #w 1\n",
                                                "for_each #e {Q} {\n", "for_each #e lights {\n"};
            const std::string head = "  " + maker.fill(loops[input_.takeByte() % 4]);
            const std::string body = maker.callOutOpening(caller) + maker.block(1);
            const int where = input_.takeByte() % 5;
            place(texts, scene, where, head + body + "  }\n");
            break;
        }
        case 14: {
            // Effects on a scene's main group and on the copies they make.
            static const char* const shapes[] = {
                "for #i 0 40 1 {\n  clone_element {L} fz_copy\n}\nget_scene #s {S}\neffect_ghostout #s.main_group 1 {\n}\n",
                "get_scene #s {S}\neffect_ghostin #s.main_group 1 {F}\neffect_shine #s.main_group 1 0.2\n",
                "get_scene #s {U}\neffect_ghostout #s.main_group 0.2 {\n  goto_clean {S}\n}\n",
                "effect_shine $mj_normal_00 1 0.25\ncall e_mahjong_reset 2\nafter 0.2 {\n  effect_shine $mj_normal_00 1 0\n}\n",
            };
            const int shape = input_.takeByte() % 4;
            const int at = shape == 3 ? indexOfScene("mahjong_tiles") : scene;
            maker.setScene(kScenes[at].name);
            const int where = input_.takeByte() % 5;
            const std::string effects = "  " + maker.fill(shapes[shape]);
            place(texts, at, where, effects + maker.block(0));
            break;
        }
        case 16: {
            // The box's frame: the emitter behind it loops while the bar lays
            // the box out, and its hook uses the box, whose figures the bar
            // is ticking. The caller takes the box into the bar.
            maker.setScene("inventory_plus");
            const std::string opening = maker.callOutOpening(caller);
            plusFrameScript_ += "fun e_emit_started {\n  use ^box\n" + opening + maker.block(0) + "}\n";
            maker.setScene(caller.c_str());
            const int where = input_.takeByte() % 5;
            place(texts, scene, where, "  pick ^box\n" + maker.block(0));
            break;
        }
        case 17: {
            // A `goto` through a door of the hall while its drawer is open
            // (the drawer's own timer: the hall's wait under it): the goto
            // closes the drawer first, whose `on close` rebuilds the hall,
            // door and all.
            static const char* const doors[] = {"hall::$portal_attic", "hall::$portal_ho_study",
                                                "hall::$portal_iho_shed", "hall::$portal_mahjong_tiles",
                                                "hall::$portal_table_fz"};
            const int drawer = indexOfScene("hall_zz_drawer");
            maker.setScene("hall_zz_drawer");
            const std::string door = doors[input_.takeByte() % 5];
            const std::string body = maker.block(0);
            texts[drawer] += "on close {\n  goto_clean hall\n" + body + "}\non opened {\n  after 0.2 {\n    goto " + door +
                             "\n  }\n}\n";
            maker.setScene("hall");
            const int where = input_.takeByte() % 5;
            place(texts, indexOfScene("hall"), where, "  open hall_zz_drawer\n" + maker.block(0));
            break;
        }
        case 18: {
            // A timer that arms itself again, and a save: the save runs what
            // is pending in the active scene first, so the timer's body runs
            // inside the save, and arms itself once more.
            const std::string function = "fz_again_" + suffix;
            const std::string opening = maker.callOutOpening(caller);
            const std::string body = opening + maker.block(0);
            texts[scene] += "fun " + function + " {\n  after 0.2 {\n    call " + function + "\n  }\n" + body + "}\n";
            const int where = input_.takeByte() % 5;
            place(texts, scene, where,
                  "  after 0.2 {\n    call " + function + "\n  }\n  call &&save_profile\n" + maker.block(0));
            break;
        }
        case 19: {
            // A kind of the pond's board wears the glint, which the layout
            // pre-emits at each figure of it; the hook rebuilds the pond or
            // resets its board under the layout. The caller lays the board
            // out again, or goes where its first tick does.
            static const char* const kinds[] = {"gem_red", "gem_blue", "pebble", "hand1", "gem_red_locked"};
            static const char* const takings[] = {"goto_clean match3_pond\n", "call match3_reset &props\n",
                                                   "call match3_reset\n"};
            const int pond = indexOfScene("match3_pond");
            maker.setScene("match3_pond");
            const std::string kind = kinds[input_.takeByte() % 5];
            const std::string taking = takings[input_.takeByte() % 3];
            texts[pond] += "init {\n  hide $fz_gem_glint\n  set &" + kind + ".background e'fz_gem_glint\n}\n" +
                           "fun e_emit_started {\n  " + taking + maker.block(0) + "}\n";
            maker.setScene(caller.c_str());
            const int where = input_.takeByte() % 5;
            place(texts, scene, where,
                  input_.takeByte() % 2 ? "  call match3_pond:match3_reset &match3_pond:props\n" : "  goto match3_pond\n");
            break;
        }
        case 20: {
            // A function of the game script or the HUD declared here; a way
            // out unloads this scene (when scenes load lazily) while a timer
            // of the game script keeps calling the function.
            const std::string declared = (input_.takeByte() % 2 ? "&&fz_lent_" : "hud:fz_lent_") + suffix;
            texts[scene] += "fun " + declared + " {\n" + maker.block(0) + "}\n";
            place(texts, scene, input_.takeByte() % 5, "  " + maker.fill("goto {T}\n") + maker.block(0));
            const std::string timer = "fz_lent_call_" + suffix;
            texts[game] += "init {\n  call " + timer + "\n}\nfun " + timer + " {\n  after_fx 0.1 {\n    call " + timer +
                           "\n  }\n  call " + declared + "\n}\n";
            break;
        }
        case 21: {
            // A copy a timer makes and a command names, then a save: the
            // next start loads the game into a scene without the copy.
            const std::string copy = "fz_copy_" + suffix;
            const std::string element = maker.ownElement(kScenes[scene].taskElement);
            const int where = input_.takeByte() % 5;
            place(texts, scene, where,
                  "  after 0.05 {\n    clone_element " + element + " " + copy + "\n    show " + caller + "::" + copy +
                      "\n    call &&save_profile\n  }\n" + maker.block(0));
            break;
        }
        default: {
            // The shine's copy found by name, then kept, drawn or grouped;
            // the shine ended (its copy goes) or left looping, then the
            // holder used.
            const std::string element = maker.ownElement(kScenes[scene].taskElement);
            const std::string name = element.substr(element.find('$') + 1);
            // `*` is one holder drawn for the whole shape, a group or a value.
            static const struct {
                const char* holder;
                const char* keep;
                const char* later;
            } uses[] = {{"{Q}", "group_add #l[1] *\n", "after 0.3 {\n  show *\n}\n"},
                        {"{O}", "set_image #l[1] *\nrender #l[1] {L}\n", "after 0.3 {\n  show #l[1]\n}\n"},
                        {"{Y}", "set * #l[1]\n", "after 0.3 {\n  show *\n}\n"},
                        {"", "set #pts[0] 0\nset #pts[1] 0\nset #pts[2] 90\nset #pts[3] 90\nbeizer_animate #l[1] #pts 0.5 {\n}\n",
                         "after 0.3 {\n  print #l[1]\n}\n"}};
            const auto& use = uses[input_.takeByte() % 4];
            const bool ends = input_.takeByte() % 2 == 0;
            const int where = input_.takeByte() % 5;
            const std::string holder = maker.fill(use.holder);
            std::string shape = "effect_shine " + element + " 1 0.25\nelements_by_name #l " + name + " " +
                                std::to_string(name.size()) + "\n" + use.keep +
                                (ends ? "effect_shine " + element + " 1 0\n" : std::string()) + use.later;
            for (size_t at = shape.find('*'); at != std::string::npos; at = shape.find('*', at + holder.size()))
                shape.replace(at, 1, holder);
            const std::string effects = "  " + maker.fill(shape.c_str());
            place(texts, scene, where, effects + maker.block(0));
            break;
        }
        }
    }

    // A hook the engine calls, in the scene that has it, whose body may
    // take that scene or its search away under the engine's walk.
    void writeHook(LiveScriptMaker& maker, std::string* texts, int scene, int hook)
    {
        static const struct {
            const char* scene;  // null: the piece's own scene
            const char* head;
        } hooks[] = {
            {"ho_study", "fun init_"},  // an item's name follows
            {"ho_study", "fun e_on_enable_ho_item %item {\n"},
            {"ho_study", "fun e_on_remove_sil_ho_item %item {\n"},
            {"game", "fun on_picked_inventory_item %slot {\n"},
            {"game", "fun on_pick_inventory_item %slot {\n"},
            {"game", "fun e_on_pick %element {\n"},
            {"mg_untangle", "fun on_untangle_game_over {\n"},
            {nullptr, "action fz_drag "},  // a task with on_move follows
        };
        const auto& entry = hooks[hook % (sizeof hooks / sizeof hooks[0])];
        if (entry.scene != nullptr)
            scene = indexOfScene(entry.scene);
        maker.setScene(kScenes[scene].name);
        std::string& text = texts[scene];
        std::string head = entry.head;
        if (hook == 0)
            head += maker.studyItem() + " {\n";
        if (hook == 1 || hook == 2)
            text += "init {\n  set #ho_is_siluete 1\n}\n";  // the strip, not the list
        // One draw after another: the order of a chain of + is not fixed.
        if (hook == 7) {
            const std::string dragged = maker.ownElement(kScenes[scene].taskElement);
            const std::string target = maker.otherElement();
            const std::string mode = std::to_string(input_.takeByte() % 3);
            const std::string opening = maker.hookOpening();
            const std::string body = maker.block(0);
            text += head + dragged + " {\n  init {\n    enable\n  }\n  on_move " + target + " " + mode + " 0 {\n" +
                    opening + body + "  }\n}\n";
            return;
        }
        const std::string opening = maker.hookOpening();
        const std::string body = maker.block(0);
        text += head + opening + body + "}\n";
    }

    // A new game on the state folder, and its engine.
    void start()
    {
        game_ = std::make_unique<LiveGame>(window_);
        game_->setStatePath(std::filesystem::absolute("state").string());
        screenMetrics() = HoScreenMetrics{float(kWidth), float(kHeight), kWidth / 2.0f, kHeight / 2.0f,
                                          float(kWidth), 0, 0};
        createEngine();
    }

    // What HoGame::createEngine does.
    void createEngine()
    {
        engine_ = std::make_unique<Strova>(game_.get());
        engine_->setLowEnd(false);
        engine_->load();
        engine_->setReady(true);
        engine_->setRunning(true);
        if (engine_->currentContent() == nullptr)
            quit();
    }

    // What HoGame::shutdown does to the engine when the window closes.
    void quit()
    {
        if (engine_) {
            HoContent* content = engine_->currentContent();
            if (HoScene* global = content ? content->globalScene() : nullptr; global && global->script)
                global->script->getFunction("on_cleanup")->call(true, nullptr);
            if (content != nullptr)
                content->saveBeforeQuit();
            engine_->setShuttingDown();
            engine_.reset();
        }
        game_.reset();
        EArchiveResourceLoader::deleteInstance();
    }

    // One frame of one tick: drawn with a window, the tick alone without.
    void frame()
    {
        HoContent* content = engine_ ? engine_->currentContent() : nullptr;
        if (content == nullptr)
            return;
        content->forceTicks(1);
        // Every eighth frame is drawn: drawing costs the most (every fourth
        // took a third more processor time), and what a draw meets is there
        // for several frames.
        if (window_ != nullptr && frameCount_++ % 8 == 0) {
            engine_->frame();
            // Shown, as the game's loop does: the software GL driver bins
            // every draw until a swap, so without one a whole input's
            // drawing piled up in one scene (tens of MB) that was only
            // rasterized and freed in the next input.
            window_->flipBackBuffer(false);
        } else {
            engine_->input().poll();
            content->update(1);
            // As the engine's frame ends: the lifetime check, then the limbo.
            content->endFrame();
        }
        if (engine_->hasContentSwitchThread())
            engine_->waitForContentSwitch();
        if (HoContent* now = engine_->currentContent(); now != nullptr && now->activeScene() != nullptr &&
                                                       now->activeScene()->name != nullptr)
            visited_.insert(now->activeScene()->name);
        // Callbacks that start effects from effects may add more each tick
        // without end (every finish starting one more): past a bound the
        // input has shown what it can and the game quits.
        if (engine_ && HoEffect::peekNextId() - firstEffectId_ > kMaxEffects) {
            if (std::getenv("STROVA_FUZZ_SHOW") != nullptr)
                std::fprintf(stderr, "== more than %u effects started: the game quits\n", kMaxEffects);
            quit();
            return;
        }
        // A script's `restart` makes a new engine in the same game, as the
        // game's loop does; its `quit` closes the window. A script restarting
        // on every tick rebuilt the content each frame for most of a minute:
        // past a few restarts the game quits instead.
        if (engine_->quitRequested()) {
            if (engine_->restartRequested() && scriptRestarts_++ < kMaxScriptRestarts) {
                engine_.reset();
                createEngine();
            } else {
                quit();
            }
        }
    }

    void frames(int count)
    {
        for (int i = 0; i < count && engine_; ++i)
            frame();
    }

    // A point on the screen: an element's centre in the active scene, or
    // anywhere.
    void point(int& x, int& y)
    {
        HoContent* content = engine_ ? engine_->currentContent() : nullptr;
        HoScene* scene = content != nullptr ? content->activeScene() : nullptr;
        uint8_t choice = input_.takeByte();
        // Half the clicks go to the ways out (portals, zoom zones, back buttons)
        // and the pieces to find, which make scenes come and go.
        std::vector<ESceneElement*> waysOut;
        for (int i = 0; scene != nullptr && i < scene->elements().count; ++i) {
            const char* name = scene->elements()[i]->name;
            if (name != nullptr && (std::strncmp(name, "portal_", 7) == 0 || std::strncmp(name, "zz_", 3) == 0 ||
                                    std::strncmp(name, "ho_", 3) == 0 || std::strncmp(name, "iho_", 4) == 0 ||
                                    std::strncmp(name, "btn_", 4) == 0))
                waysOut.push_back(scene->elements()[i]);
        }
        ESceneElement* board = scene != nullptr ? scene->findElement(internName("match3")) : nullptr;
        onBoard_ = false;
        if (!waysOut.empty() && (choice < 128 || forceWayOut_)) {
            aim(waysOut[choice % waysOut.size()], x, y);
        } else if (board != nullptr && choice >= 200 && choice < 240) {
            // Anywhere on a match-3 board, so clicks and drags meet its cells.
            x = int(board->cx.numberOr(0) + board->width * (input_.takeByte() / 256.0f - 0.5f));
            y = int(board->cy.numberOr(0) + board->height * (input_.takeByte() / 256.0f - 0.5f));
            onBoard_ = true;
            boardCell_ = board->width / 9;
        } else if (scene != nullptr && scene->elements().count > 0 && choice < 200) {
            aim(scene->elements()[choice % scene->elements().count], x, y);
        } else {
            x = int(input_.takeByte()) * kWidth / 256;
            y = int(input_.takeByte()) * kHeight / 256;
        }
    }

    void aim(ESceneElement* element, int& x, int& y)
    {
        x = int(element->cx.numberOr(0));
        y = int(element->cy.numberOr(0));
        if (std::getenv("STROVA_FUZZ_SHOW") != nullptr)
            std::fprintf(stderr, "   at %s\n", element->name != nullptr ? element->name : "?");
    }

    // The pointer moved to a point in game units. The window is smaller
    // than the game and maps its pixels to game units: the point is sent in
    // the window's pixels, as the system would send it, or every click
    // landed four times too far out and missed what it aimed at.
    void movePointer(int x, int y)
    {
        if (window_ == nullptr) {
            KInput::injectMouseMove(x, y);
            return;
        }
        float originX = 0, originY = 0, unitX = 1, unitY = 1;
        window_->windowToLogical(originX, originY);
        window_->windowToLogical(unitX, unitY);
        unitX -= originX;
        unitY -= originY;
        if (unitX == 0 || unitY == 0) {
            KInput::injectMouseMove(x, y);
            return;
        }
        KInput::injectMouseMove(int(std::lround((x - originX) / unitX)), int(std::lround((y - originY) / unitY)));
    }

    void click(int button)
    {
        int x, y;
        point(x, y);
        movePointer(x, y);
        frame();
        KInput::injectMouseButton(button, true);
        frame();
        KInput::injectMouseButton(button, false);
        frames(1 + input_.takeByte() % 3);
    }

    // A left click on a way out of the active scene, then the frames its
    // transition takes (at most a few fades' worth).
    void travel()
    {
        forceWayOut_ = true;
        click(KInput::kButtonLeft);
        forceWayOut_ = false;
        for (int i = 0; i < 60 && engine_ && engine_->currentContent() != nullptr &&
                        (engine_->currentContent()->isBusy() ||
                         engine_->currentContent()->transitionState() != HoContent::kTransitionIdle);
             ++i)
            frame();
    }

    // Where a drag from (x, y) ends: on a board, a neighbouring cell (the
    // swap a player makes; the built-in level has nine columns), else
    // anywhere.
    void dragEnd(int x, int y, int& toX, int& toY)
    {
        if (!onBoard_) {
            point(toX, toY);
            return;
        }
        static const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        const int* step = steps[input_.takeByte() % 4];
        toX = x + int(step[0] * boardCell_);
        toY = y + int(step[1] * boardCell_);
    }

    void drag()
    {
        int x, y, toX, toY;
        point(x, y);
        dragEnd(x, y, toX, toY);
        movePointer(x, y);
        KInput::injectMouseButton(KInput::kButtonLeft, true);
        frame();
        for (int step = 1; step <= 4 && engine_; ++step) {
            movePointer(x + (toX - x) * step / 4, y + (toY - y) * step / 4);
            frame();
        }
        KInput::injectMouseButton(KInput::kButtonLeft, false);
        frames(2);
    }

    // Clicks, drags and keys arriving in one tick, as a fast player's do:
    // a key and a wheel turn, then the press with a move and its release,
    // all met by one input pass (input made after a click waits for the
    // click's tick, so the key and the wheel come first).
    void sameTick()
    {
        static const char* const keys[] = {"End", "Escape", "Space", "Return", "H"};
        const uint8_t shape = input_.takeByte();
        int x, y;
        point(x, y);
        int toX = x, toY = y;
        if (shape & 1)
            dragEnd(x, y, toX, toY);
        const char* key = keys[input_.takeByte() % (sizeof keys / sizeof keys[0])];
        movePointer(x, y);
        if (shape & 4)
            KInput::injectKey(key, true);
        if (shape & 8)
            KInput::injectWheel(shape & 16 ? 120 : -120);
        KInput::injectMouseButton(KInput::kButtonLeft, true);
        if (shape & 1)
            movePointer(toX, toY);
        if (shape & 2)
            KInput::injectMouseButton(KInput::kButtonLeft, false);
        frame();
        KInput::injectMouseButton(KInput::kButtonLeft, false);
        if (shape & 4)
            KInput::injectKey(key, false);
        frames(1 + (shape >> 5) % 3);
    }

    void key()
    {
        static const char* const keys[] = {"Escape", "End", "Left", "Right", "Up", "Down", "A",
                                           "S",      "Z",   "Space", "Return", "Backspace", "H", "1"};
        const char* name = keys[input_.takeByte() % (sizeof keys / sizeof keys[0])];
        KInput::injectKey(name, true);
        frame();
        KInput::injectKey(name, false);
        frame();
    }

    // End (skip, hurry) held down over several ticks and draws: the skip
    // paths run on every frame it is down, not only on its press.
    void holdEnd()
    {
        KInput::injectKey("End", true);
        frames(2 + input_.takeByte() % 32);
        KInput::injectKey("End", false);
        frame();
    }

    void callFunction()
    {
        HoContent* content = engine_->currentContent();
        // One of the functions the input wrote, or any.
        uint8_t choice = input_.takeByte();
        int sceneIndex = choice % writableScenes(), functionIndex = input_.takeByte() % 3;
        if (!functions_.empty() && choice < 224) {
            sceneIndex = functions_[choice % functions_.size()].first;
            functionIndex = functions_[choice % functions_.size()].second;
        }
        const char* sceneName = kScenes[sceneIndex].name;
        std::string function = "fz_" + std::to_string(functionIndex);
        HoScene* scene = content != nullptr ? content->findScene(sceneName) : nullptr;
        // As the engine's own calls of script hooks: only into a loaded scene
        // (`loaded` tells only of the scenes lazy_load builds on demand).
        bool live = scene != nullptr && (!scene->lazy || scene->loaded);
        if (std::getenv("STROVA_FUZZ_SHOW") != nullptr)
            std::fprintf(stderr, "   %s::%s%s\n", sceneName, function.c_str(),
                         live ? "" : " (not loaded)");
        if (live && scene->script != nullptr)
            scene->script->getFunction(function.c_str())->call(true, nullptr);
        frame();
    }

    // The player closes the game and starts it again.
    void restart()
    {
        quit();
        start();
        frame();
    }

    void act()
    {
        // Of 32: quitting and restarting one each, so an input plays long
        // enough to go places; clicks most, a third of them straight at a
        // way out and held until its transition is over; End held down one in
        // 32.
        uint8_t action = input_.takeByte() % (callOuts_ ? 40 : 32);
        if (std::getenv("STROVA_FUZZ_SHOW") != nullptr) {
            HoContent* content = engine_->currentContent();
            HoScene* scene = content != nullptr ? content->activeScene() : nullptr;
            std::fprintf(stderr, "== action %d in %s\n", action, scene != nullptr ? scene->name : "no scene");
        }
        if (action < 6) {
            frames(1 + input_.takeByte() % 24);
        } else if (action < 10) {
            callFunction();
        } else if (action < 18) {
            click(input_.takeByte() & 1 ? KInput::kButtonRight : KInput::kButtonLeft);
        } else if (action < 24) {
            travel();
        } else if (action < 26) {
            drag();
        } else if (action < 27) {
            key();
        } else if (action < 28) {
            holdEnd();
        } else if (action < 30) {
            KInput::injectWheel(input_.takeByte() & 1 ? 120 : -120);
            frame();
        } else if (action == 30) {
            restart();
        } else if (action == 31) {
            quit();
        } else {
            sameTick();
        }
    }

    FuzzInput& input_;
    KWindow* window_;
    std::unique_ptr<LiveGame> game_;
    std::unique_ptr<Strova> engine_;
    int frameCount_ = 0;
    std::vector<std::pair<int, int>> functions_;  // (scene, n) of each fz_n written
    bool forceWayOut_ = false;  // the next point is a way out when there is one
    static constexpr int kMaxScriptRestarts = 4;
    static constexpr uint32_t kMaxEffects = 5000;
    const uint32_t firstEffectId_ = HoEffect::peekNextId();
    int scriptRestarts_ = 0;
    bool onBoard_ = false;      // the last point fell on a match-3 board
    float boardCell_ = 0;       // that board's cell size, about
    std::string startup_;  // the startup scene of data/game.cfg
    bool enterSe_ = false;  // play moves from main into se at the start
    bool borrows_ = false;  // scenes lend to each other
    bool callOuts_ = false;  // bodies the engine calls take the world away
    std::set<std::string> visited_;                // the active scenes seen, for STROVA_FUZZ_SHOW
    std::string plusFrameScript_;  // what the input writes in the plus items' frame scene
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    setenv("ALSOFT_DRIVERS", "null", 0);
    // Mesa's software rasterizer draws on the calling thread: with its own
    // worker threads LeakSanitizer's tracer, stopping every thread for a leak
    // scan, often dies (a fatal error that leaves an empty crash file).
    setenv("LP_NUM_THREADS", "0", 0);
    registerMainCommandTable();
    // The match-3 commands join the table when the first board is made; the
    // script maker must see the same rows from the first input on.
    registerMatch3Script();
    // The game's setup builds these; without them every element's hit test
    // took the whole screen and the first one under any click won.
    static const bool tablesBuilt = (buildSinCosTables(), true);
    (void)tablesBuilt;
    KWindow* window = sharedWindow();
    ScratchFolder scratch;
    // Screenshots and any other file the engine writes by the user's folders
    // land in the scratch folder, not in the user's home.
    const std::string home = std::filesystem::absolute("home").string();
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (home + "/Documents").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    layOutGame();
    std::error_code ignored;
    std::filesystem::remove_all("state", ignored);
    std::filesystem::remove_all("home", ignored);
    HoMessageHookScope hook(&showMessage, nullptr);
    LiveRun(input, window).play();
    // The GL driver frees a frame's binned drawing when it reuses that
    // frame's scene, a few swaps later. A few empty frames at the end free
    // the input's own drawing within it, and what stays over for the next
    // input is the same after every input: without them an input ended with
    // more allocations than frees, and libFuzzer ran it again under a leak
    // scan.
    if (window != nullptr) {
        for (int i = 0; i < kEmptyFramesAtEnd; ++i) {
            window->setWorldView(0, 0, 0, 1, true);
            window->flipBackBuffer(false);
        }
    }
    std::filesystem::remove_all("state", ignored);
    std::filesystem::remove_all("home", ignored);
    return 0;
}
