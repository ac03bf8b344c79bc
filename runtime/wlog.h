// Bus write logs: a scoped log of the writes made while a chosen routine
// runs, and a watch over a 16-bit address range. Both stay off unless
// their environment switches are set.
#pragma once
#include <cstdint>

// Call-name stack slot that opened the current scope, -1 when none.
extern int g_wlog_aot_slot;

// True while the scoped log's file is open and more scopes may be written.
bool wlog_scope_available();
void wlog_scope_enter(const char *name);
void wlog_scope_exit();

// One store made by the memory bus of translated code: width is the number
// of hex digits to print (2 for a byte, 4 for a word), size the bytes.
void wlog_bus_write(uint8_t bank, uint16_t addr, uint16_t value, int width, int size);
