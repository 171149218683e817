// The command table of the match-3 boards, appended after the main table
// when the first match-3 scene is made.
#include "Core/HoNameTable.h"
#include "Script/HoCommandTable.h"
#include "Script/HoScriptCommandHandlers.h"

#include <mutex>

namespace {

// The names are the table's own texts; registration makes them the interned
// names (or takes the interned name already there).
HoScriptCommandDescription g_match3Commands[] = {
    {kCommandPlain, "drop_side", "e*", cmdDropSide, 0},
    {kCommandPlain, "detach_figure", "fe*", cmdDetachFigure, 0},
    {kCommandPlain, "fire_light_surf", "f*", cmdFireLightSurf, 0},
    {kCommandPlain, "get_figures", "vf*", cmdGetFigures, 0},
    {kCommandPlain, "get_figure", "vf**", cmdGetFigure, 0},
    {kCommandPlain, "emit_pulse", "f****", cmdEmitPulse, 0},
    {kCommandPlain, "reset", "f", cmdReset, 0},
    {kCommandPlain, "effect_whirl", "***", cmdEffectWhirl, 0},
    {kCommandPlain, "effect_end", "**", cmdEffectEnd, 0},
    {kCommandPlain, "count_by_index", "vf*", cmdCountByIndex, 0},
    {kCommandPlain, "", "", nullptr, 0},
};

// The texts, kept apart from the rows whose names registration may replace.
const char* const kMatch3Words[] = {"drop_side", "detach_figure", "fire_light_surf", "get_figures", "get_figure",
                                    "emit_pulse", "reset", "effect_whirl", "effect_end", "count_by_index"};

// The names the match-3 scene asks for, interned in this order.
const char* const kMatch3Names[] = {
    "table", "figure", "drop_side", "drop_speed", "allow_drop", "allow_select", "allow_match", "detach_figure",
    "get_figures", "get_figure", "sleep_time", "effect_whirl", "effect_end", "count_by_index", "emit_pulse",
    "hint_time", "hint_duration", "hint_down_arrow_time", "disable_input", "disable_logic", "reset",
    "fire_light_surf", "row", "column", "rows_count", "required_distance", "columns_count", "isAllowedDrop",
    "isAllowedSelect", "isAllowedMatch"};

}  // namespace

HoScriptCommandDescription* match3CommandTable() { return g_match3Commands; }

void adoptMatch3CommandNames()
{
    HoNameTable* names = HoNameTable::current();
    if (names == nullptr)
        return;
    for (size_t i = 0; i < sizeof kMatch3Words / sizeof kMatch3Words[0]; ++i) {
        const char* canonical = lookupName(kMatch3Words[i]);
        // A word nobody interned yet takes the row's own text, which lives
        // as long as the process.
        g_match3Commands[i].name = canonical != nullptr ? canonical : names->addInternedName(kMatch3Words[i]);
    }
    for (const char* name : kMatch3Names)
        internName(name);
}

void registerMatch3Script()
{
    static std::once_flag once;
    std::call_once(once, [] {
        HoScriptCommandDescription* table = match3CommandTable();
        measureCommandSignatures(table);
        adoptMatch3CommandNames();
        commandTableList().appendTable(table);
    });
    // A name table installed since (a test's own) learns the words too; the
    // game keeps one table, so this writes nothing after the first time.
    if (lookupName(kMatch3Words[0]) != g_match3Commands[0].name)
        adoptMatch3CommandNames();
}
