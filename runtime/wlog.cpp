// Bus write logs: the scoped log (QUELLFORGE_WLOG) and the address watch
// (QUELLFORGE_WLOG_ADDR). Switches are read on first use and kept; the
// files stay open until the process ends or wlog_reset closes them.
#include "runtime/wlog.h"

#include <cstdlib>
#include <cstring>

#include "console/audio/apu_sync.h"
#include "platform/platform.h"
#include "runtime/cpu_bus.h"
#include "runtime/cpu_state.h"
#include "runtime/interp_bridge.h"
#include "runtime/korvex_stack.h"

FILE *g_wlog_fp;
bool g_wlog_inited;
int g_wlog_configured = -1;
int g_wlog_max_calls = 3;
int g_wlog_calls;
bool g_wlog_active;
bool g_wlog_scope_open;
bool g_wlog_scope_wrote;
char g_wlog_tag[80];
uint16_t g_wlog_eA, g_wlog_eX, g_wlog_eY;
uint8_t g_wlog_eM, g_wlog_eXf, g_wlog_eDB, g_wlog_ePB;
int g_wlog_aot_slot = -1;

int g_wlog_addr_enabled = -1;
uint16_t g_wlog_addr_lo, g_wlog_addr_hi;
FILE *g_wlog_addr_fp;
uint64_t g_wlog_addr_cap = 2000000;
uint64_t g_wlog_addr_n;
bool g_wlog_addr_state;

namespace {

// These repeat the initial values of the two limits above, so that wlog_reset brings back the
// state at start; change them together.
constexpr int kDefaultMaxCalls = 3;
constexpr uint64_t kDefaultAddrCap = 2000000;

const char *nonempty_env(const char *name) {
  const char *v = getenv(name);
  return v && v[0] ? v : nullptr;
}

void scope_lazy() {
  if (g_wlog_inited) return;
  // Set before the open is tried, so a file that cannot be opened is not tried again at every
  // scope.
  g_wlog_inited = true;
  g_wlog_configured = 0;
  if (const char *path = nonempty_env("QUELLFORGE_WLOG")) {
    g_wlog_fp = plat_fopen(path, "w");
    if (g_wlog_fp) g_wlog_configured = 1;
  }
  // Text without leading digits parses as 0, which leaves the file open but allows no scope.
  if (const char *max = nonempty_env("QUELLFORGE_WLOG_MAXCALLS")) g_wlog_max_calls = (int)strtol(max, nullptr, 10);
}

// Direct-page variables of the watch's register tail, read through the bus
// in bank $00. The reads must not leave their byte on the open bus: the
// store being logged has already set it.
uint8_t dp8(uint16_t off) { return cpu_read8(&g_cpu, 0, (uint16_t)(g_cpu.d + off)); }
// The sum is cut to 16 bits, so the address wraps inside bank $00: with D=FFF0, offset 34 reads
// 0024.
uint16_t dp16(uint16_t off) { return cpu_read16(&g_cpu, 0, (uint16_t)(g_cpu.d + off)); }

// Does all its bus reads first and puts the open-bus byte back before printing. p34 is printed as
// a 24-bit pointer, with the byte at 36 as its bank: 7E and 2000 give p34=7E2000.
void print_state_tail(FILE *fp) {
  const uint8_t open_bus = g_cpu.open_bus;
  const uint8_t p36 = dp8(0x36);
  const uint16_t p34 = dp16(0x34), p38 = dp16(0x38), p3C = dp16(0x3C), p3E = dp16(0x3E);
  const uint8_t p42 = dp8(0x42), p46 = dp8(0x46), p4A = dp8(0x4A), p4E = dp8(0x4E), p52 = dp8(0x52),
                p53 = dp8(0x53);
  const uint16_t p54 = dp16(0x54);
  const uint8_t p56 = dp8(0x56), p57 = dp8(0x57);
  g_cpu.open_bus = open_bus;
  fprintf(fp,
          " A=%04X X=%04X Y=%04X S=%04X D=%04X DB=%02X M=%u Xf=%u IPC=%06X p34=%02X%04X p38=%04X p3C=%04X"
          " p3E=%04X p42=%02X p46=%02X p4A=%02X p4E=%02X p52=%02X p53=%02X p54=%04X p56=%02X p57=%02X",
          g_cpu.a, g_cpu.x, g_cpu.y, g_cpu.s, g_cpu.d, g_cpu.db, (unsigned)g_cpu.m, (unsigned)g_cpu.xflag,
          g_interp_wlog_pc24 & 0xFFFFFF, p36, p34, p38, p3C, p3E, p42, p46, p4A, p4E, p52, p53, p54, p56, p57);
}

}  // namespace

bool wlog_scope_available() {
  scope_lazy();
  return g_wlog_fp && g_wlog_calls < g_wlog_max_calls;
}

void wlog_scope_enter(const char *name) {
  scope_lazy();
  if (!g_wlog_fp) return;
  if (g_wlog_calls >= g_wlog_max_calls) {
    g_wlog_active = false;
    return;
  }
  // The entry registers are copied now because the CALL line is printed only at the scope's first
  // write, when the routine may already have changed them.
  g_wlog_eA = g_cpu.a;
  g_wlog_eX = g_cpu.x;
  g_wlog_eY = g_cpu.y;
  g_wlog_eM = g_cpu.m & 1;
  g_wlog_eXf = g_cpu.xflag & 1;
  g_wlog_eDB = g_cpu.db;
  g_wlog_ePB = g_cpu.pb;
  snprintf(g_wlog_tag, sizeof(g_wlog_tag), "%s", name ? name : "");
  g_wlog_scope_open = true;
  g_wlog_scope_wrote = false;
  g_wlog_active = true;
}

void wlog_scope_exit() {
  if (!g_wlog_scope_open) return;
  g_wlog_scope_open = false;
  g_wlog_active = false;
  // A scope without writes leaves no lines and does not use up the call limit.
  if (!g_wlog_scope_wrote || !g_wlog_fp) return;
  g_wlog_scope_wrote = false;
  fprintf(g_wlog_fp, "# EXIT %d A=%04X X=%04X Y=%04X M=%d Xf=%d DB=%02X\n", g_wlog_calls, g_cpu.a, g_cpu.x, g_cpu.y,
          g_cpu.m & 1, g_cpu.xflag & 1, g_cpu.db);
  // Raised only after the EXIT line, so that CALL and EXIT of one scope carry the same number.
  g_wlog_calls++;
  fflush(g_wlog_fp);
}

void wlog_addr_lazy() {
  if (g_wlog_addr_enabled >= 0) return;
  g_wlog_addr_enabled = 0;
  if (const char *setting = getenv("QUELLFORGE_WLOG_ADDR")) {
    unsigned lo = 0, hi = 0;
    char path[512] = {0};
    // For example, 2100:213F:out.txt watches 2100 to 213F, both included. The path runs to the end
    // of the line, so it may contain spaces and colons; 511 characters leave room for the
    // terminator. A setting that lacks one of the three parts leaves the watch off.
    if (sscanf(setting, "%x:%x:%511[^\n]", &lo, &hi, path) == 3 && path[0]) {
      g_wlog_addr_lo = (uint16_t)lo;
      g_wlog_addr_hi = (uint16_t)hi;
      g_wlog_addr_fp = plat_fopen(path, "w");
      // Unbuffered, so the lines already written are in the file even if the process dies; setvbuf
      // has to come before any other use of the stream.
      if (g_wlog_addr_fp) setvbuf(g_wlog_addr_fp, nullptr, _IONBF, 0);
    }
  }
  // Base 0 takes decimal as well as 0x-prefixed hex.
  if (const char *cap = nonempty_env("QUELLFORGE_WLOG_ADDR_CAP")) g_wlog_addr_cap = strtoull(cap, nullptr, 0);
  g_wlog_addr_state = getenv("QUELLFORGE_WLOG_STATE") != nullptr;
  g_wlog_addr_enabled = g_wlog_addr_fp ? 1 : 0;
}

// Feeds one store to both logs, which work independently. The first store of a scope also prints
// its CALL line. A byte 5 written to 7E:0100 appears as 7E:0100=05 w1.
void wlog_bus_write(uint8_t bank, uint16_t addr, uint16_t value, int width, int size) {
  if (g_wlog_active && g_wlog_fp) {
    if (!g_wlog_scope_wrote) {
      fprintf(g_wlog_fp, "# CALL %d %s A=%04X X=%04X Y=%04X M=%d Xf=%d DB=%02X PB=%02X\n", g_wlog_calls, g_wlog_tag,
              g_wlog_eA, g_wlog_eX, g_wlog_eY, g_wlog_eM, g_wlog_eXf, g_wlog_eDB, g_wlog_ePB);
      g_wlog_scope_wrote = true;
    }
    fprintf(g_wlog_fp, "%02X:%04X=%0*X w%d\n", bank, addr, width, value, size);
  }
  if (g_wlog_addr_enabled < 0) wlog_addr_lazy();
  // The bank is not compared, so a range of 2118 to 2118 matches both 00:2118 and 80:2118.
  if (g_wlog_addr_enabled == 1 && addr >= g_wlog_addr_lo && addr <= g_wlog_addr_hi) {
    // Counting goes on past the cap: with a cap of 2, the stores numbered 0 and 1 are printed and
    // later ones only raise the total.
    const uint64_t before = g_wlog_addr_n++;
    if (before < g_wlog_addr_cap) {
      fprintf(g_wlog_addr_fp, "f%-6d %02X:%04X=%0*X w%d %s", snes_frame_counter, bank, addr, width, value, size,
              g_last_korvex_func ? g_last_korvex_func : "?");
      if (g_wlog_addr_state) print_state_tail(g_wlog_addr_fp);
      fputc('\n', g_wlog_addr_fp);
    }
  }
}

void wlog_reset() {
  if (g_wlog_fp) fclose(g_wlog_fp);
  if (g_wlog_addr_fp) fclose(g_wlog_addr_fp);
  g_wlog_fp = nullptr;
  g_wlog_inited = false;
  g_wlog_configured = -1;
  g_wlog_max_calls = kDefaultMaxCalls;
  g_wlog_calls = 0;
  g_wlog_active = false;
  g_wlog_scope_open = false;
  g_wlog_scope_wrote = false;
  g_wlog_tag[0] = 0;
  g_wlog_eA = g_wlog_eX = g_wlog_eY = 0;
  g_wlog_eM = g_wlog_eXf = g_wlog_eDB = g_wlog_ePB = 0;
  g_wlog_aot_slot = -1;
  // Must be -1 and not 0: wlog_may_record then lets the next store through to wlog_bus_write,
  // which reads the switches again. With 0 the watch would stay off.
  g_wlog_addr_enabled = -1;
  g_wlog_addr_lo = g_wlog_addr_hi = 0;
  g_wlog_addr_fp = nullptr;
  g_wlog_addr_cap = kDefaultAddrCap;
  g_wlog_addr_n = 0;
  g_wlog_addr_state = false;
}
