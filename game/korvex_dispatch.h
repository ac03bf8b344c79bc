// The dispatch table: every translated routine by 24-bit SNES address, with
// one routine function per register-width mode. Rows are sorted ascending
// by address, without duplicates; a row without any function marks an
// entry point that stays with the interpreter.
#pragma once
#include <cstdint>

#include "runtime/dispatch.h"

extern const DispatchEntry g_dispatch_table[];
extern const uint32_t g_dispatch_table_count;

// The game hands its table to the runtime when the program starts: every
// program holding a translated routine (each includes this header through
// game/form.h) has it installed before main runs.
[[maybe_unused]] inline const bool g_dispatch_table_installed =
    (cpu_dispatch_set_game_table(g_dispatch_table, g_dispatch_table_count), true);
