// Bus write logs: a scoped log of the writes made while a chosen routine
// runs, and a watch over a 16-bit address range. Both stay off unless
// their environment switches are set, and neither changes what the bus
// does.
//
//   QUELLFORGE_WLOG            file of the scoped log
//   QUELLFORGE_WLOG_MAXCALLS   scopes written at most (default 3)
//   QUELLFORGE_WLOG_ADDR       lo:hi:path (hex range, any bank) of the watch
//   QUELLFORGE_WLOG_ADDR_CAP   watch lines printed at most (default 2000000)
//   QUELLFORGE_WLOG_STATE      (present) registers and direct-page variables
//                              on every watch line
#pragma once
#include <cstdint>
#include <cstdio>

// ---- Scoped log ----
extern FILE *g_wlog_fp;
extern bool g_wlog_inited;
extern int g_wlog_configured;  // -1 until first use, then 1 when the file is open, else 0
extern int g_wlog_max_calls;
extern int g_wlog_calls;  // scopes written so far
extern bool g_wlog_active;
extern bool g_wlog_scope_open;
extern bool g_wlog_scope_wrote;
extern char g_wlog_tag[80];
extern uint16_t g_wlog_eA, g_wlog_eX, g_wlog_eY;
extern uint8_t g_wlog_eM, g_wlog_eXf, g_wlog_eDB, g_wlog_ePB;
// Call-name stack slot that opened the current scope, -1 when none.
extern int g_wlog_aot_slot;

// ---- Address watch ----
extern int g_wlog_addr_enabled;  // -1 until first write, then 0 or 1
extern uint16_t g_wlog_addr_lo, g_wlog_addr_hi;
extern FILE *g_wlog_addr_fp;
extern uint64_t g_wlog_addr_cap;
extern uint64_t g_wlog_addr_n;  // matching writes so far, printed or not
extern bool g_wlog_addr_state;

// True while the scoped log's file is open and more scopes may be written.
bool wlog_scope_available();
// Opens a scope: records the entry registers and logs writes until exit.
void wlog_scope_enter(const char *name);
// Closes the open scope; one that wrote something is counted and flushed.
void wlog_scope_exit();
// Reads the address-watch switches (the bus does so on its first write).
void wlog_addr_lazy();

// Whether a store may have to reach wlog_bus_write: the scoped log is open,
// or the address watch is on or its switches not read yet. The bus keeps
// its direct stores for when neither log can record anything.
inline bool wlog_may_record() { return g_wlog_active || g_wlog_addr_enabled != 0; }

// One store made by the memory bus of translated code: width is the number
// of hex digits to print (2 for a byte, 4 for a word), size the bytes.
void wlog_bus_write(uint8_t bank, uint16_t addr, uint16_t value, int width, int size);

// Closes both files and forgets every switch and scope, as at start: the
// reset of the globals above, which are all host-side (traces and the
// switches that drive them; no snapshot holds any of it).
void wlog_reset();
