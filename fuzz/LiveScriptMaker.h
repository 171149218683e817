// Script text for the live-content fuzz program, made from the fuzzer's
// bytes: every command is a row of the registered command tables, and every
// parameter a word of the kind its signature letter asks for, drawn from the
// names of the fuzz program's own game (elements, groups, signals, tasks,
// functions, scenes, inventory items) or a number at the edges. Bytes thus
// always give commands that parse, so mutations reach the handlers instead
// of the parser's errors. Block slots take, besides a block, a function of
// this scene, another scene or the game script (`&fz_0`, `&hall:fz_0`,
// `&&fz_1`); values of every kind (elements, groups, functions, tasks,
// signals, variables, items, figures) go into holders of every kind
// (globals, array slots, object, function, task and signal properties,
// element values, block locals). idiom() writes one of a few fixed shapes
// of lives crossing scenes, with its words drawn the same way.
//
// With borrows on, the maker also lends what one scene owns to another:
// the commands that keep an element, picture, group member, emitter, array
// slot or function (set_image, msg_top, clone_element, group_add,
// particles, emit, link_element, on_move, new_untangle_string, map_array,
// `set` into `#&` profile words, global arrays, built-in values of elements
// and scenes' values) take a holder of a scene that stays (`hud:arrow`,
// `$hud:arrow`, `hud::$$shelf`, `##arr`, `#&kept`, `hud::$arrow.text`,
// `#s.fz_kept` after `get_scene #s hud`)
// and a lender of the scene the piece is written in or of another
// (`$lamp`, `hall::$rug`), and borrowIdiom() lends, makes the lender go
// (`goto_clean`, or a `goto` that unloads it) and uses the holder later.
// Inputs without borrows read exactly as before, so the corpus's older
// inputs replay what they were made for.
//
// With call-outs on, callOutOpening() writes what a body the engine calls
// mid-work does to the world under that work (its scene or its caller's
// rebuilt, a board reset, a save, `use`, `untake`).
#pragma once

#include "FuzzInput.h"

#include "Script/HoCommandTable.h"

#include <cstring>
#include <string>
#include <vector>

class LiveScriptMaker {
public:
    LiveScriptMaker(FuzzInput& input, bool borrows) : input_(input), borrows_(borrows) { collectRows(); }

    // The scene the next piece is written in, by its global name: its own
    // elements are the lenders of borrowIdiom() and the borrowing slots.
    void setScene(const char* name) { scene_ = name; }

    // A block's commands, one a line, each line indented by depth.
    std::string block(int depth)
    {
        std::string text;
        int count = input_.takeByte() % (depth == 0 ? 6 : 4);
        for (int i = 0; i < count && !input_.empty(); ++i)
            text += command(depth);
        return text;
    }

    // One of the idioms: fixed shapes that cross scenes' lives, each a few
    // commands whose words come from the lists below. The first word of a
    // list is its sharpest, so a seed of zero bytes makes the plainest case.
    std::string idiom()
    {
        static const char* const idioms[] = {
            // A location's per-tick and finish functions driving an element
            // of another scene, then the location goes.
            "effect_move {E} 600 400 0 30 {F} {F}\ngoto {C}\n",
            "effect_tick {W} 0 100 {F} {F}\ngoto_clean {C}\n",
            "effect_stretch {E} {E} {E}\ngoto {C}\n",
            "effect_changepage {E} {E} {E} 0.5 {F} {F}\ngoto_clean {C}\n",
            ("sp_attach_element attic:seal {E} ball\nsp_after_loop attic:seal {F}\n"
             "sp_after_event attic:seal clap {F}\nsp_after_animate attic:seal {F}\ngoto {C}\n"),
            // A value kept elsewhere, then its scene goes and it is used.
            "set {H} {K}\ngoto_clean {C}\nprint {H}\nshow {H}\ncall {H}\ncall &&save_profile\n",
            "set {H} {K}\nset {H} {K}\nafter 0.2 {\n  print {H}\n  set #a {H}\n  hide {H}\n}\n",
            "map_array {A} {A} {F}\nsort_array {A} {F}\ngoto_clean {C}\n",
            // Overlays opened and closed under effects, fades and callbacks.
            "open menu\nfadeout {E} 0.2 {F}\neffect_move {E} 10 10 0 20 {F} {F}\nclose menu\n",
            "open hall_zz_drawer\nafter_animate {E} {F}\nanimate {E} 0 1 0.2 {F}\nclose_all_scenes\n",
            // Contents coming and going with the profile.
            "change_content {N}\ncall &&select_profile 2\n",
            "push_content {N}\ncall &&select_profile 1\ngoto {C}\n",
            // Boards and minigames rebuilt and reset.
            "goto_clean {C}\ncall {R}\ngoto {C}\n",
            "call {R}\ncall {R}\ngoto_clean {C}\n",
            // A kept value used later, from a scene that stays.
            "print {H}\nshow {H}\nset #a {H}\ncall {H}\neffect_move {H} 10 10 0 5 {F} {F}\ncall &&save_profile\n",
            // A function with a block after it, and callbacks of fades and
            // animations.
            "effect_rotate {E} 90 0.3 {F} {\n  print {H}\n}\nafter_animate {E} {F}\n"
            "animate {E} 0 1 0.2 {F}\nfadeout {E} 0.2 {F}\nafter_fx 0.1 {F}\n",
            // An overlay closed while its elements' callbacks end the shine
            // and ghost effects of others.
            "open hall_zz_drawer\neffect_shine {E} 1 0.25\neffect_ghostin {E} 5 {F}\nanimate {E} 0 1 5 {\n"
            "  effect_shine {E} 1 0\n  effect_ghostout {E} 0.1 {F}\n}\nclose {C}\n",
        };
        constexpr size_t count = sizeof idioms / sizeof idioms[0];
        return "  " + expand(idioms[input_.takeByte() % count]);
    }

    // One of the shapes of a lending across scenes: a scene's element,
    // picture, group member, emitter, array slot or function kept by
    // another scene or a global, then the lender goes and the holder is
    // used. Only with borrows on.
    std::string borrowIdiom()
    {
        static const char* const idioms[] = {
            // Pictures shown by an element of another scene.
            "set_image {O} {L}\n{G}\n",
            "set_image {O} {P}\ngoto_clean {p}\nafter 0.1 {\n  set_image {O} {O}\n  set_image {O}\n}\n",
            "msg_top hello {o} {l} 6\n{G}\n",
            "msg_top hello {o} {v} 0.2\ngoto_clean {p}\nafter 0.3 {\n  msg_top bye {o} {o} 0.1\n}\n",
            // A copy of another scene's element, made here.
            "clone_element {P} fz_copy\ngoto_clean {p}\nafter 0.1 {\n  show $fz_copy\n  effect_move $fz_copy 10 10 0 5\n}\n",
            // Members of another scene's group.
            "group_add {L} {Q}\n{G}\n",
            "group_add {P} {Q}\ngoto_clean {p}\nafter 0.1 {\n  show {Q}\n  hide {Q}\n  group_remove {P} {Q}\n}\n",
            // Emitters on elements of two scenes.
            "particles {O} {L}\n{G}\n",
            "particles {O} {P}\ngoto_clean {p}\nafter 0.1 {\n  particles {O} {O} 0\n}\n",
            "emit {L} {L} 0 0 1 1\n{G}\n",
            "emit {P} {O} 0 0 1 1\ngoto_clean {p}\n",
            "emit {O} {P} 0 0 1 1\ngoto_clean {p}\n",
            // A parent in another scene.
            "link_element {O} {L}\n{G}\n",
            "link_element {O} {P}\ngoto_clean {p}\nafter 0.1 {\n  effect_move {O} 10 10 0 5\n  unlink_element {O}\n}\n",
            // Slots written here into a global array, read elsewhere later.
            "set ##arr[0] 1\nset #x ##arr\nset #x[7] {l}\nset #x[8] {K}\n{G}\n",
            "print ##arr[7]\nset #a ##arr[7]\nshow ##arr[7]\nset ##arr[7] 0\ncall &&save_profile\n",
            // The profile's words holding this scene's values.
            "set #&kept {l}\ncall &&save_profiles\n{G}\n",
            "set #list[0] {l}\nset #&list #list\ncall &&save_profiles\n{G}\n",
            "call &&save_profiles\ncall &&select_profile 1\nprint #&kept #&list\nshow #&kept\nshow #&list[0]\n",
            // A scene's array slots shared into a global.
            "set #list[0] {l}\nset #list[1] {K}\nmap_array {Y} #list &&fz_keep\n{G}\n",
            // Strings of the untangle puzzle tied to pins of another scene.
            "new_untangle_string {P} {L}\ngoto_clean {p}\ngoto mg_untangle\n",
            "new_untangle_string $untangle_pin_1 {P}\nnew_untangle_string {P} $untangle_pin_2\n{G}\n",
            // The holders used later, from a scene that stays.
            ("after 0.2 {\n  show {Q}\n  show {O}\n  print {Y}\n  set #a {Y}[0]\n  call &&save_profile\n"
             "  call &&save_profiles\n}\n{G}\n"),
            // The profile's words written, then the lender goes before they
            // are saved.
            "set #&kept[1] {K}\nset #&list[0] {l}\n{G}\ncall &&save_profiles\n",
            // Built-in values of another scene's element, and a scene's
            // values, holding an element, array or function of this one.
            "set #list[0] {l}\nset {B} {M}\n{G}\n",
            "set #list[0] {l}\nget_scene #s {U}\nset #s.{V} {M}\n{G}\n",
            "show {B}\nprint {B}\nset #a {B}\ncall #a\nget_scene #s {U}\nshow #s.{V}\nprint #s.{V}\n",
        };
        constexpr size_t count = sizeof idioms / sizeof idioms[0];
        return "  " + expand(idioms[input_.takeByte() % count]);
    }

    // The first line of a hook's body: what the sharpest hooks do to their
    // own scene or search.
    std::string hookOpening()
    {
        static const char* const openings[] = {"goto_clean {S}\n",     "call ho_reset\n",
                                               "call ho_do_init 0 3\n", "goto_clean ho_study\n",
                                               "pick ^key\n",           "pick {l}\n",
                                               "goto_clean {p}\n",      "{G}\n",
                                               "",                       "pick ^coin\n",
                                               "pick ^lens\n"};
        std::string opening = expand(openings[input_.takeByte() % (sizeof openings / sizeof openings[0])]);
        return opening.empty() ? opening : "  " + opening;
    }

    // With call-outs: the first lines of a body the engine calls in the
    // middle of its own work (a hook, a board's event, a comparator, a
    // loop's body), which take the world away under that work: `goto_clean`
    // of the body's own scene, of its caller's or of the active one, a
    // board reset, a save, `use` or `untake`. `caller` is the scene whose
    // command or player's input leads to the call.
    std::string callOutOpening(const std::string& caller)
    {
        caller_ = caller;
        static const char* const openings[] = {"goto_clean {S}\n",
                                               "goto_clean {Z}\n",
                                               "goto_clean ##active_scene\n",
                                               "call {R}\n",
                                               "call &&save_profile\n",
                                               "use {I}\n",
                                               "untake\n",
                                               "untake 1\n",
                                               "goto_clean {S}\ncall &&save_profile\n",
                                               "call {R}\ngoto_clean {Z}\n",
                                               "pick {I}\nuse {I}\n",
                                               "goto_clean {C}\n"};
        return "  " + expand(openings[input_.takeByte() % (sizeof openings / sizeof openings[0])]);
    }

    // A shape's words drawn as idiom() draws them, for the call-out forms
    // the fuzz program lays out itself.
    std::string fill(const char* shape) { return expand(shape); }

    // A name of a hidden-object item of the study, for its init hook.
    std::string studyItem() { return pick({"ho_cup", "ho_pen", "ho_coin", "ho_book"}); }

    // An element of another scene, that keeps or lends.
    std::string otherElement() { return input_.takeByte() % 2 == 0 ? pairElement() : holderElement(); }

    // A lender of the scene the piece is written in, else of another. The
    // variable form (`$lamp`, `$hall:lamp`, `hall::$rug`) is an element in
    // every slot; `hall:lamp` is one only where the slot asks for one.
    std::string lender(bool variableForm = false)
    {
        const std::vector<const char*>& own = ownElements();
        if (!own.empty() && input_.takeByte() % 3 != 0)
            return pick(own);
        return pairElement(variableForm);
    }

    // An element of the scene the piece is written in, else its task's.
    std::string ownElement(const char* fallback)
    {
        const std::vector<const char*>& own = ownElements();
        return own.empty() ? fallback : pick(own);
    }

private:
    // The shape's words drawn, its lines after the first indented by two.
    std::string expand(const char* shape)
    {
        std::string text;
        for (const char* c = shape; *c != 0; ++c) {
            if (*c == '\n') {
                text += c[1] != 0 ? "\n  " : "\n";
                continue;
            }
            if (*c != '{' || c[1] == 0 || c[2] != '}') {
                text += *c;
                continue;
            }
            text += placeholder(c[1]);
            c += 2;
        }
        return text;
    }

    std::string placeholder(char letter)
    {
        switch (letter) {
        case 'E':
            return pick({"hud:arrow", "game:arrow", "hall:lamp", "attic:seal", "hud::$arrow", "game::$arrow",
                         "attic::$fish", "hall_zz_drawer:coin_spot", "iho_shed_zz_locker:iho_buoy_02",
                         "zuma:gun", "table_fz::$match3", "hud:menu", "$lamp", "$seal", "$fish",
                         "hall_zz_drawer::$coin_spot", "hall_zz_drawer::$btn_close", "menu::$panel"});
        case 'F':
            return functionReference();
        case 'C':
            return pick({"hall", "attic", "table_fz", "mahjong_tiles", "iho_shed", "iho_shed_zz_locker",
                         "hall_zz_drawer", "ho_study", "zuma", "bubbleshooter", "match3_pond", "credits"});
        case 'W':
            return pick({"$hall:visits", "hall::#visits", "$attic:claps", "##keep", "#a", "$hud:hint_shown"});
        case 'H':
            return holder();
        case 'K':
            return keptValue();
        case 'A':
            return pick({"##keep", "#a", "##figures", "#t", "hall::#visits", "*obj.k"});
        case 'N':
            return pick({"se", "main", "fz_gen"});
        case 'R':
            return pick({"table_fz:fz_0", "match3_pond:match3_reset", "zuma:zuma_reset",
                         "bubbleshooter:bubbleshooter_reset", "mahjong_tiles:e_mahjong_reset", "ho_study:ho_reset",
                         "match3_pond:match3_skipTutorial", "zuma_reset", "bubbleshooter_reset",
                         "match3_reset &props", "e_mahjong_reset"});
        // The letters of the borrowing shapes.
        case 'S':
            return scene_;
        case 'L':
            return lender();
        case 'P':
            return pairElement();
        case 'v':
            return pairElement(true);
        case 'p':
            return pairScene_;
        case 'O':
            return holderElement();
        case 'o':
            return holderElement(true);
        case 'l':
            return lender(true);
        case 'Q':
            return borrowingGroup();
        case 'Y':
            return longHolder();
        case 'B':
            return pick({"hud::$arrow.x", "hud::$arrow.text", "hud::$menu.y", "hud::$arrow.abs_x",
                         "menu::$panel.text", "attic::$box.x", "hud::$hint_marker.text_key", "iho_shed::$post.a"});
        case 'M':
            return lent();
        case 'U':
            return pick({"hud", "menu", "game", "attic"});
        case 'V':
            return pick({"fz_kept", "z_index", "fz_other"});
        case 'G':
            // The lender goes: rebuilt, or unloaded by a way out when
            // scenes load lazily one at a time.
            return expand(pick({"goto_clean {S}", "goto_clean {p}", "goto {T}", "goto_clean {T}"}).c_str());
        case 'T':
            return pick({"hall", "attic", "mg_untangle", "ho_study", "iho_shed", "hall_zz_drawer", "table_fz",
                         "credits", "zuma"});
        // The letters of the call-out forms: the caller's scene, an item.
        case 'Z':
            return caller_;
        case 'I':
            return pick({"^coin", "^key", "^lens"});
        default:
            return std::string(1, letter);
        }
    }

    // The elements of each scene a piece may be written in, as its script
    // names them: what that scene lends.
    const std::vector<const char*>& ownElements() const
    {
        static const std::vector<const char*> none;
        static const struct {
            const char* scene;
            std::vector<const char*> elements;
        } scenes[] = {
            {"hud", {"$arrow", "$menu", "$hint_marker", "$msg_text"}},
            {"menu", {"$panel", "$btn_back"}},
            {"hall", {"$lamp", "$rug", "$zz_drawer", "$portal_attic"}},
            {"hall_zz_drawer", {"$coin_spot", "$btn_close"}},
            {"attic", {"$seal", "$fish", "$box", "$chest"}},
            {"ho_study", {"$ho_cup", "$ho_pen", "$ho_book", "$sil_cup"}},
            {"iho_shed", {"$post", "$dinghy", "$iho_oar", "$iho_buoy"}},
            {"mahjong_tiles", {"$table", "$mj_normal_00", "$selection"}},
            {"table_fz", {"$match3", "$figure_00", "$hint_figure"}},
            {"iho_shed_zz_locker", {"$iho_buoy_02", "$btn_close"}},
            {"zuma", {"$gun", "$pt_00", "$ball_red"}},
            {"bubbleshooter", {"$gun", "$table", "$bubble_00"}},
            {"match3_pond", {"$board", "$gem_red", "$hand1"}},
            {"credits", {"$btn_back", "$e_credits_title"}},
            {"mg_untangle", {"$untangle_pin_1", "$untangle_pin_2", "$untangle_string"}},
        };
        for (const auto& entry : scenes) {
            if (scene_ == entry.scene)
                return entry.elements;
        }
        return none;
    }

    // An element of a named scene; its scene is what {p} writes next.
    std::string pairElement(bool variableForm = false)
    {
        static const struct {
            const char* element;
            const char* scene;
        } pairs[] = {
            {"hall:lamp", "hall"},
            {"hall::$rug", "hall"},
            {"$hall:lamp", "hall"},
            {"attic:seal", "attic"},
            {"attic::$fish", "attic"},
            {"hall_zz_drawer:coin_spot", "hall_zz_drawer"},
            {"$hall_zz_drawer:coin_spot", "hall_zz_drawer"},
            {"iho_shed:iho_oar", "iho_shed"},
            {"iho_shed_zz_locker::$iho_buoy_02", "iho_shed_zz_locker"},
            {"ho_study:ho_cup", "ho_study"},
            {"ho_study::$ho_pen", "ho_study"},
            {"zuma:gun", "zuma"},
            {"zuma::$gun", "zuma"},
            {"table_fz:figure_00", "table_fz"},
            {"mahjong_tiles:table", "mahjong_tiles"},
            {"credits:btn_back", "credits"},
            {"$credits:btn_back", "credits"},
            {"mg_untangle:untangle_pin_1", "mg_untangle"},
            {"mg_untangle::$untangle_pin_2", "mg_untangle"},
            {"match3_pond:board", "match3_pond"},
        };
        constexpr size_t count = sizeof pairs / sizeof pairs[0];
        size_t choice = input_.takeByte() % count;
        // The variable form: the next entry that has one.
        while (variableForm && std::strchr(pairs[choice].element, '$') == nullptr)
            choice = (choice + 1) % count;
        const auto& pair = pairs[choice];
        pairScene_ = pair.scene;
        return pair.element;
    }

    // What a piece lends into a value: an element, an array or a function
    // of its scene.
    std::string lent()
    {
        switch (input_.takeByte() % 3) {
        case 0:
            return lender(true);
        case 1:
            return "#list";
        default:
            return pick({"&fz_0", "&fz_1", "&fz_2"});
        }
    }

    // An element that keeps what it is lent: of the HUD, the menu or a
    // location other than the lender's.
    std::string holderElement(bool variableForm = false)
    {
        if (variableForm)
            return pick({"$hud:arrow", "hud::$arrow", "hud::$menu", "$hud:hint_marker", "menu::$panel",
                         "attic::$box", "iho_shed::$post", "$mg_untangle:untangle_pin_3"});
        return pick({"hud:arrow", "$hud:arrow", "hud::$arrow", "hud:hint_marker", "hud::$menu", "menu:panel",
                     "attic:box", "hall:rug", "iho_shed::$post", "mg_untangle:untangle_pin_3",
                     "hall_zz_drawer:btn_close"});
    }

    // A group of another scene, compiled or named when the command runs.
    std::string borrowingGroup()
    {
        return pick({"$$hud:shelf", "hud::$$shelf", "$$hall:lights", "hall::$$floor", "$$lights", "$$shelf"});
    }

    // Holders that outlive every location: the game's variables and arrays,
    // the profile's words, the HUD's variables.
    std::string longHolder()
    {
        return pick({"##keep", "##arr", "#&kept", "#&list", "##kept", "hud::#kept", "#&kept[0]", "##arr[7]"});
    }

    // Words of the borrowing forms, drawn only with borrows on: the base
    // list alone keeps the draws of inputs without them as they were.
    std::string pickWith(const std::vector<const char*>& words, const std::vector<const char*>& borrowing)
    {
        if (!borrows_)
            return pick(words);
        size_t choice = input_.takeByte() % (words.size() + borrowing.size());
        return choice < words.size() ? words[choice] : borrowing[choice - words.size()];
    }

    // The slots of the commands that keep what another scene lends, with
    // borrows on: `o` a holder element of another scene, `l` a lender, `q`
    // a group of another scene, `n` a clone's name, `r` an array of this
    // scene, `y` a long-lived holder, `k` a filter that keeps every slot,
    // `1` one (attached, looping), `.` the slot's own letter.
    std::string borrowingSlot(const char* command, size_t slot, char letter, bool& given)
    {
        // Where the slot takes anything, `hall:lamp` would be text.
        const bool variableForm = letter != 'e';
        static const struct {
            const char* command;
            const char* slots;
        } rows[] = {
            {"set_image", "ol"},    {"msg_top", ".ol"},     {"clone_element", "ln"}, {"group_add", "lq"},
            {"group_remove", "lq"}, {"particles", "ol"},    {"emit", "ll..11"},      {"link_element", "ol"},
            {"on_move", "l"},       {"new_untangle_string", "ll"}, {"map_array", "yrk"}, {"set", "yl"},
            {"show", "q"},          {"hide", "q"},
        };
        given = false;
        for (const auto& row : rows) {
            if (std::strcmp(command, row.command) != 0 || slot >= std::strlen(row.slots))
                continue;
            if (row.slots[slot] == '.' || input_.takeByte() % 2 != 0)
                return "";
            given = true;
            switch (row.slots[slot]) {
            case 'o':
                return holderElement(variableForm);
            case 'l':
                return lender(variableForm);
            case 'q':
                return borrowingGroup();
            case 'n':
                return pick({"fz_copy", "arrow", "lamp"});
            case 'r':
                return pick({"#list", "$list", "#a", "#t", "##keep"});
            case 'y':
                return longHolder();
            case 'k':
                return pick({"&&fz_keep", "fz_keep", "&fz_0"});
            default:
                return "1";
            }
        }
        return "";
    }

    // Commands left out: each opens the player's browser or writes outside
    // the state folder (a picture or music folder) or stops under a
    // debugger. `while`
    // without end runs a million passes: its loops come from `for` with
    // small counts instead.
    static bool leftOut(const char* name)
    {
        static const char* const names[] = {"open_link", "survey", "breakpoint", "save_wallpapers",
                                            "save_soundtrack", "while", "include",
                                            "fun", "init", "task", "action", "qrn_app_open", "fb_share"};
        for (const char* leftOutName : names) {
            if (std::strcmp(name, leftOutName) == 0)
                return true;
        }
        return std::strncmp(name, "qrn_", 4) == 0 || std::strncmp(name, "fb_", 3) == 0 ||
               std::strncmp(name, "ios_", 4) == 0;
    }

    // The commands that make scenes, closures, items and contents come and
    // go, where the faults between them lie: a third of the commands.
    static bool shapesLives(const char* name)
    {
        static const char* const names[] = {
            "goto", "goto_clean", "open", "open_transparent", "close", "close_all_scenes", "after", "after_fx",
            "after_animate", "after_animate_fx", "event", "wait", "signal", "abort", "pick", "use", "untake",
            "call", "change_content", "push_content", "pop_content", "generate_content", "restart", "quit",
            "complete", "enable", "disable", "set_parent", "link_element", "unlink_element", "clone_element",
            "execute_immediately", "animate", "fadein", "fadeout", "effect_explode", "effect_sand", "task_add",
            "tmp_disable_all_tasks", "enable_tmp_disabled_tasks", "obj_to_store", "store_to_obj", "inventory_state",
            "skip_to", "get_element", "get_scene", "get_function", "check_location_tasks", "emit", "particles",
            "render", "set_image", "sp_load", "sp_unload", "new_object", "reset_obj", "get_figures", "get_figure",
            "detach_figure", "reset", "drop_side", "effect_move", "effect_tick", "effect_stretch",
            "effect_changepage", "sp_after_loop", "sp_after_event", "sp_after_animate", "sp_attach_element",
            "sp_animate", "map_array", "sort_array", "select_profile"};
        for (const char* lifeName : names) {
            if (std::strcmp(name, lifeName) == 0)
                return true;
        }
        return false;
    }

    void collectRows()
    {
        HoCommandTableList& list = commandTableList();
        for (int t = 0; t < list.count(); ++t) {
            const HoScriptCommandDescription* table = list.tableAt(t);
            for (int r = 0; table != nullptr && table[r].name != nullptr && table[r].name[0] != 0; ++r) {
                if (leftOut(table[r].name))
                    continue;
                rows_.push_back(&table[r]);
                if (shapesLives(table[r].name))
                    lifeRows_.push_back(&table[r]);
            }
        }
    }

    std::string command(int depth)
    {
        std::string indent(size_t(depth) * 2 + 2, ' ');
        if (rows_.empty())
            return "";
        uint16_t choice = uint16_t(input_.takeNumber(2));
        const HoScriptCommandDescription* row = choice % 3 == 0 && !lifeRows_.empty()
                                                    ? lifeRows_[(choice / 3) % lifeRows_.size()]
                                                    : rows_[choice % rows_.size()];
        bool isFor = std::strcmp(row->name, "for") == 0;
        std::string line = indent + row->name;
        const char* signature = row->signature != nullptr ? row->signature : "";
        size_t letters = std::strlen(signature);
        // Trailing optional slots are often left empty, as authors do.
        size_t given = letters == 0 ? 0 : input_.takeByte() % (letters + 1);
        if (given < letters && (std::strchr(signature, 'b') != nullptr || std::strchr(signature, 'B') != nullptr))
            given = letters;  // a block command without its block does little
        for (size_t i = 0; i < given; ++i) {
            char letter = signature[i];
            if (letter == 'b' || letter == 'B') {
                // A function in place of a block: one of two slots gives
                // `&a &b` (per tick and at the end) or `&a { … }`.
                if (input_.takeByte() % 3 == 0) {
                    line += " " + functionReference();
                    continue;
                }
                if (depth >= 3) {
                    line += " {\n" + indent + "}";
                    continue;
                }
                line += " {\n" + block(depth + 1) + indent + "}";
                continue;
            }
            line += ' ';
            line += isFor && i > 0 ? smallNumber() : slotWord(row->name, i, letter);
        }
        return line + "\n";
    }

    std::string pick(const std::vector<const char*>& words) { return words[input_.takeByte() % words.size()]; }

    std::string smallNumber() { return std::to_string(int(input_.takeByte() % 7) - 1); }

    std::string number()
    {
        // The number reader knows no exponents: huge values are written out
        // (forty digits overflow a float), and NaN and the infinities come
        // from the variables the game scene's init computes.
        static const std::vector<const char*> edges = {
            "0",    "-1",  "1",   "2",      "0.5", "3.75", "100", "1000000000", "-1000000000", "16777217",
            "-0",   "0.01", "999999", "5",  "10",
            "1000000000000000000000000000000000000000", "-1000000000000000000000000000000000000000",
            "0.000000000000000000000000000000000000000000001", "3.14159265358979323846264338327950288",
            "##nan", "##inf", "##ninf"};
        return pick(edges);
    }

    std::string variable()
    {
        static const std::vector<const char*> names = {"#a",    "#b",       "#c",   "##g",     "##profile_index",
                                                       "#a[0]", "#a[1]",    "#b.x", "*obj",    "*obj.f",
                                                       "#@",    "#$",       "##h",  "#a[#b]", "##keep",
                                                       "%p",    "#e_lives", "#hint_element",
                                                       "#b",    "##b",      "#t",   "#t[0]",   "#line",
                                                       "#line[0]", "##figures", "##figures[0]", "##other",
                                                       "#figure", "$figure_01.allow_select",
                                                       "#scene.table", "#scene.disable_logic",
                                                       "##keep[1]", "##keep.k", "&fz_0.k", "&&fz_1.k",
                                                       "@fz_task.k", "!s1.k", "$lamp.k", "hud::$menu.k",
                                                       "%l", "$hall:visits", "hall::#visits", "$attic:claps",
                                                       "game::#kept", "attic::#kept[0]", "#claps"};
        // The profile's words, a global array and its slots written from
        // scenes, a scene's arrays, the study's silhouette switch.
        static const std::vector<const char*> borrowing = {
            "#&kept", "#&list", "#&kept[0]", "#&list[1]", "##arr", "##arr[7]", "#x", "#x[7]", "#list",
            "#list[0]", "$list", "##kept", "##kept[0]", "#ho_is_siluete", "hall::#list"};
        return pickWith(names, borrowing);
    }

    std::string element()
    {
        static const std::vector<const char*> names = {
            "$menu",        "$hint_button",  "$hint_marker",   "$msg_text",     "$panel",     "$btn_back",
            "$BACKGROUND",  "$portal_attic", "$portal_ho_study", "$portal_iho_shed", "$zz_drawer", "$lamp",
            "$rug",         "$key",          "$coin_spot",     "$portal_hall",  "$chest",     "$box",
            "$ho_cup",      "$ho_pen",       "$ho_coin",       "$sil_oar",      "$dinghy",    "$post",
            "$iho_oar",     "$iho_buoy",     "$iho_buoy_01",   "$table",        "$mj_normal_00",
            "$selection",   "hud::$menu",    "hall::$lamp",    "hall::$rug",    "#$",         "#a",
            "iho_shed::$iho_oar", "mahjong_tiles::$table", "$portal_mahjong_tiles", "$btn_close",
            "$match3",      "$figure_00",    "$figure_04",     "$selected_figure", "$hint_figure",
            "$portal_table_fz", "table_fz::$match3", "#figure", "##figures[0]", "#line[0]",
            // Elements of the HUD, the game scene and other locations, named
            // when the script is compiled or when the command runs.
            "hud:arrow",    "game:arrow",    "hall:lamp",      "attic:seal",    "attic:fish", "hud::$arrow",
            "game::$arrow", "attic::$seal",  "hall_zz_drawer:coin_spot", "iho_shed_zz_locker:iho_buoy_02",
            "zuma:gun",     "match3_pond:board", "credits:btn_back", "$seal", "$fish", "$gun", "$board",
            "$render",      "$zz_locker",    "$iho_buoy_02",   "$portal_zuma",  "$portal_credits",
            "$portal_bubbleshooter", "$portal_match3_pond", "$arrow", "##keep", "##keep[0]", "*obj.k",
            "&fz_0.k",      "$lamp.k"};
        static const std::vector<const char*> borrowing = {
            "$hud:arrow", "$$hud:shelf", "hud::$hint_marker", "mg_untangle:untangle_pin_1", "$untangle_pin_1",
            "ho_study:sil_cup", "$sil_cup", "$fz_copy", "##arr[7]", "#&kept", "#list[0]", "##kept[0]",
            "menu:panel"};
        return pickWith(names, borrowing);
    }

    // A function for a block slot, a callback or a call: of this scene,
    // another scene, the game script, or kept in a value.
    std::string functionReference()
    {
        return pickWith({"&fz_0", "&fz_1", "&fz_2", "&hall:fz_0", "&attic:fz_1", "&hud:fz_2", "&&fz_0", "&&fz_1",
                     "&game:fz_2", "&attic:seal_clap", "&table_fz:fz_0", "&zuma:fz_1", "&mahjong_tiles:fz_2",
                     "&leave_board", "&nowhere", "#b", "##keep", "##keep[0]", "*obj.k", "&fz_0.k", "%l"},
                        {"&&fz_keep", "&ho_study:ho_reset", "&mg_untangle:fz_0", "#&kept", "##arr[7]"});
    }

    // Where a value is kept: globals, array slots, properties of objects,
    // functions, tasks and signals, element values, block locals, other
    // scenes' variables.
    std::string holder()
    {
        return pickWith({"##keep", "##keep[1]", "*obj.k", "&&fz_0.k", "&fz_1.k", "@fz_task.k", "!s1.k",
                     "$lamp.k", "hud::$menu.k", "%l", "#a[2]", "$hall:visits", "hall::#visits", "##keep.k",
                     "game::#kept", "attic::#kept[0]"},
                        {"#&kept", "#&list", "##arr[7]", "#&kept[0]", "hud::#kept", "##kept"});
    }

    // A value that lives in a scene: an element, a group, a function, a
    // task, a signal, a variable, an item, a figure or a board's list.
    std::string keptValue()
    {
        return pickWith({"hall:lamp", "hall::$$lights", "&hall:fz_0", "hall::@take_key", "hall::!s1",
                     "hall::#visits", "^key", "iho_shed::$iho_oar", "^buoy", "#figure", "##figures", "#t",
                     "attic:seal", "$lamp", "$$floor", "&fz_1", "@fz_task", "!s2", "hall_zz_drawer::$coin_spot",
                     "iho_shed_zz_locker:iho_buoy_02", "table_fz::#b", "mahjong_tiles::$table", "hud:arrow",
                     "&&fz_0", "zuma::$gun", "match3_pond::#kinds"},
                        {"#list", "hall::#list", "$$hud:shelf", "mg_untangle:untangle_pin_2", "ho_study::$sil_pen",
                         "#&list", "##arr"});
    }

    // Slots whose letter says too little: the content of `goto` and
    // `goto_clean`, and the item or element `pick` takes and the element it
    // may wait on instead of a signal.
    std::string slotWord(const char* command, size_t slot, char letter)
    {
        if (borrows_) {
            bool given = false;
            std::string borrowing = borrowingSlot(command, slot, letter, given);
            if (given)
                return borrowing;
        }
        const bool isGoto = std::strcmp(command, "goto") == 0 || std::strcmp(command, "goto_clean") == 0;
        if (isGoto && slot == 1 && input_.takeByte() % 2 == 0)
            return pick({"se", "main", "fz_gen", "nowhere"});
        // The skeleton's animations, events, slots and skins, and its
        // callbacks; the arrays map_array and sort_array walk.
        if (std::strncmp(command, "sp_", 3) == 0 && slot > 0) {
            const bool callback = (std::strcmp(command, "sp_after_loop") == 0 && slot == 1) ||
                                  (std::strcmp(command, "sp_after_event") == 0 && slot == 2);
            if (callback)
                return functionReference();
            if (slot == 1 && std::strcmp(command, "sp_attach_element") == 0)
                return element();
            if (input_.takeByte() % 2 == 0)
                return pick({"idle", "clap", "ball", "grey", "spotted", "nowhere", "1", "0.3"});
        }
        if ((std::strcmp(command, "map_array") == 0 && slot <= 1) || (std::strcmp(command, "sort_array") == 0 && slot == 0))
            return pick({"##keep", "#a", "##figures", "#t", "hall::#visits", "*obj.k", "#kinds"});
        if (std::strcmp(command, "pick") == 0 && slot <= 1) {
            switch (input_.takeByte() % 3) {
            case 0:
                return slot == 0 ? word('i') : element();
            case 1:
                return element();
            default:
                break;
            }
        }
        return word(letter);
    }

    std::string word(char letter)
    {
        switch (letter) {
        case 'v':
            return variable();
        case 'e':
            return element();
        case 'g':
            return pickWith({"lights", "floor", "g1", "#a", "hall::$$lights", "##keep"},
                            {"shelf", "hud:shelf", "hud::$$shelf", "hall:floor", "#&kept"});
        case 'a':
            return pick({"s1", "s2", "enter", "waiting", "idle", "always", "hall::s1", "game::s1",
                         "table_fz::s1", "hall:s1", "!!s1", "##keep"});
        case 't':
            return pick({"take_key", "use_lens", "open_chest", "take_coin", "ship_oar", "hang_buoy", "leave",
                         "back", "open_menu", "fz_task", "#@", "hall:take_key", "##keep", "seal_claps"});
        case 'f':
            return pickWith({"fz_0", "fz_1", "fz_2", "leave_board", "ho_finished", "iho_finished", "on_escape",
                         "game::save_profile", "game::load_profile", "game::select_profile",
                         "game::reset_profile", "game::save_profiles", "game::delete_savegame",
                         "game::load_quicksave", "game::fz_0", "hall::fz_1", "hud::engine_request_hint",
                         "game::delete_profile", "game::check_profile_name", "hud::scroll_inventory",
                         "ho_do_init", "ho_reset", "ho_pick_next_item", "e_mahjong_reset", "#b", "##b",
                         "#t[0]", "table_fz::e_m3_on_match", "table_fz::e_m3_on_select", "e_m3_on_drop",
                         "e_m3_on_arrow_needed", "hall:fz_0", "&&fz_1", "attic:seal_clap", "&fz_2",
                         "match3_pond:match3_reset", "zuma:zuma_reset", "bubbleshooter:bubbleshooter_reset",
                         "mahjong_tiles:e_mahjong_reset", "match3_reset", "zuma_reset", "bubbleshooter_reset",
                         "match3_skipTutorial", "seal_clap", "##keep", "*obj.k", "&fz_0.k", "%l"},
                            {"&&fz_keep", "ho_study:init_ho_cup", "mg_untangle:on_untangle_game_over",
                             "ho_study:ho_do_init", "#&kept"});
        case 'c':
            return pickWith({"hall", "attic", "hall_zz_drawer", "ho_study", "iho_shed", "mahjong_tiles", "table_fz",
                         "menu", "hud", "game", "nowhere", "#a", "iho_shed_zz_locker", "zuma", "bubbleshooter",
                         "match3_pond", "credits", "##keep"},
                            {"mg_untangle", "#&kept"});
        case 'i':
            return pick({"^key", "^lens", "^coin", "^oar", "^buoy", "key", "coin", "#a", "##keep", "iho_shed::^oar"});
        case 's':
            return pick({"click", "none"});
        case 'm':
            return pick({"theme", "none"});
        case 'o':
            return pick({"*obj", "obj", "*other"});
        case 'x':
        case 'X':
            return pick({"=", "<", ">", "!=", ">=", "else", "se", "main", "fz_gen", "hall", "text", "1",
                         "0", "-1", "key", "keep", "nan", "+", "*", "/"});
        default:
            break;
        }
        // '*': anything.
        switch (input_.takeByte() % 6) {
        case 0:
        case 1:
            return number();
        case 2:
            return variable();
        case 3:
            return keptValue();
        default:
            return element();
        }
    }

    FuzzInput& input_;
    const bool borrows_;             // the borrowing forms are drawn too
    std::string scene_ = "game";     // the scene the piece is written in
    std::string pairScene_ = "hall"; // the scene of the last pairElement()
    std::string caller_ = "hall";    // the caller of the last call-out body
    std::vector<const HoScriptCommandDescription*> rows_;
    std::vector<const HoScriptCommandDescription*> lifeRows_;
};
