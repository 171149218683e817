// Script text for the live-content fuzz program, made from the fuzzer's
// bytes: every command is a row of the registered command tables, and every
// parameter a word of the kind its signature letter asks for, drawn from the
// names of the fuzz program's own game (elements, groups, signals, tasks,
// functions, scenes, inventory items) or a number at the edges. Bytes thus
// always give commands that parse, so mutations reach the handlers instead
// of the parser's errors.
#pragma once

#include "FuzzInput.h"

#include "Script/HoCommandTable.h"

#include <cstring>
#include <string>
#include <vector>

class LiveScriptMaker {
public:
    explicit LiveScriptMaker(FuzzInput& input) : input_(input) { collectRows(); }

    // A block's commands, one a line, each line indented by depth.
    std::string block(int depth)
    {
        std::string text;
        int count = input_.takeByte() % (depth == 0 ? 6 : 4);
        for (int i = 0; i < count && !input_.empty(); ++i)
            text += command(depth);
        return text;
    }

private:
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
            "detach_figure", "reset", "drop_side"};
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
                                                       "#scene.table", "#scene.disable_logic"};
        return pick(names);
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
            "$portal_table_fz", "table_fz::$match3", "#figure", "##figures[0]", "#line[0]"};
        return pick(names);
    }

    // Slots whose letter says too little: the content of `goto` and
    // `goto_clean`, and the item or element `pick` takes and the element it
    // may wait on instead of a signal.
    std::string slotWord(const char* command, size_t slot, char letter)
    {
        const bool isGoto = std::strcmp(command, "goto") == 0 || std::strcmp(command, "goto_clean") == 0;
        if (isGoto && slot == 1 && input_.takeByte() % 2 == 0)
            return pick({"se", "main", "fz_gen", "nowhere"});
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
            return pick({"lights", "floor", "g1", "#a"});
        case 'a':
            return pick({"s1", "s2", "enter", "waiting", "idle", "always", "hall::s1", "game::s1",
                         "table_fz::s1"});
        case 't':
            return pick({"take_key", "use_lens", "open_chest", "take_coin", "ship_oar", "hang_buoy", "leave",
                         "back", "open_menu", "fz_task", "#@"});
        case 'f':
            return pick({"fz_0", "fz_1", "fz_2", "leave_board", "ho_finished", "iho_finished", "on_escape",
                         "game::save_profile", "game::load_profile", "game::select_profile",
                         "game::reset_profile", "game::save_profiles", "game::delete_savegame",
                         "game::load_quicksave", "game::fz_0", "hall::fz_1", "hud::engine_request_hint",
                         "game::delete_profile", "game::check_profile_name", "hud::scroll_inventory",
                         "ho_do_init", "ho_reset", "ho_pick_next_item", "e_mahjong_reset", "#b", "##b",
                         "#t[0]", "table_fz::e_m3_on_match", "table_fz::e_m3_on_select", "e_m3_on_drop",
                         "e_m3_on_arrow_needed"});
        case 'c':
            return pick({"hall", "attic", "hall_zz_drawer", "ho_study", "iho_shed", "mahjong_tiles", "table_fz",
                         "menu", "hud", "game", "nowhere", "#a"});
        case 'i':
            return pick({"^key", "^lens", "^coin", "^oar", "^buoy", "key", "coin", "#a"});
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
        switch (input_.takeByte() % 4) {
        case 0:
        case 1:
            return number();
        case 2:
            return variable();
        default:
            return element();
        }
    }

    FuzzInput& input_;
    std::vector<const HoScriptCommandDescription*> rows_;
    std::vector<const HoScriptCommandDescription*> lifeRows_;
};
