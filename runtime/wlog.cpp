// Bus write logs. Neither log is built yet: nothing opens a scope and no
// write is recorded.
#include "runtime/wlog.h"

int g_wlog_aot_slot = -1;

// The full version reads QUELLFORGE_WLOG and QUELLFORGE_WLOG_MAXCALLS once
// and answers true while the log file is open and below its scope limit.
bool wlog_scope_available() { return false; }

// The full version records the entry registers and activates the log.
void wlog_scope_enter(const char *) {}

// The full version prints the scope's exit line and counts the scope.
void wlog_scope_exit() {}

// The full version prints the write to the scoped log and to the address
// watch (QUELLFORGE_WLOG_ADDR).
void wlog_bus_write(uint8_t, uint16_t, uint16_t, int, int) {}
