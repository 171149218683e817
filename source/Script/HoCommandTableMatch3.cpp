// The command table of the match-3 boards, appended after the main table
// when the first match-3 scene is made.
#include "Core/HoNameTable.h"
#include "Script/HoCommandTable.h"
#include "Script/HoScriptCommandHandlers.h"

#include <mutex>

namespace {

// The names are plain texts here; registration replaces them with their
// interned pointers.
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

}  // namespace

HoScriptCommandDescription* match3CommandTable() { return g_match3Commands; }

void registerMatch3Script()
{
    static std::once_flag once;
    std::call_once(once, [] {
        HoScriptCommandDescription* table = match3CommandTable();
        int rows = measureCommandSignatures(table);
        for (int i = 0; i < rows; ++i)
            table[i].name = internName(table[i].name);
        commandTableList().appendTable(table);
    });
}
