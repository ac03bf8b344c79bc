// Interpreter bridge: the state shared by every interpreter run, the entry
// calls, the bus callbacks that time the interpreter's accesses and watch
// for progress, the audio flush, the bounce policy and exclusions, and the
// questions translated code asks (deadline, yield, return ownership).
#include "runtime/interp_bridge.h"

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "console/audio/apu.h"
#include "console/audio/apu_sync.h"
#include "console/audio_lock.h"
#include "console/cart/cart.h"
#include "console/cpu/interp816.h"
#include "console/snes/snes.h"
#include "platform/platform.h"
#include "runtime/cpu_bus.h"
#include "runtime/cpu_state.h"
#include "runtime/interp_bridge_internal.h"
#include "runtime/korvex_stack.h"
#include "runtime/scheduler.h"
#include "runtime/wlog.h"

uint32_t g_interp_wlog_pc24;
int g_interp_bridge_pre_opcode_hook_count;
uint64_t g_interp_bridge_write_epoch;
InterpBridgeState g_interp_bridge = [] {
  InterpBridgeState s{};
  s.bounce_korvex_base = -1;
  s.bounce_cont24 = kNoBounceCont;
  return s;
}();

uint64_t g_interp_bridge_deadline;
uint64_t g_interp_bridge_quick_deadline;
const uint8_t &g_interp_bridge_console_owed = g_interp_bridge.sync_owed;

namespace {

InterpBridgeState &B = g_interp_bridge;


// ---- Value slots of volatile locations ----
// A slot's address, value and validity in one word, so that a read that
// finds its slot unchanged costs one comparison: bit 40 valid, bits 8-39
// the address, bits 0-7 the value.
// The interpreter keeps the slots of the reads it makes itself, off the
// watched pages of its map (the low mirror), the same way.
struct ValueSlot {
  static uint64_t of(bool valid, uint32_t addr, uint8_t value) {
    return (uint64_t)valid << 40 | (uint64_t)addr << 8 | value;
  }
  static uint32_t addr(uint64_t tag) { return (uint32_t)(tag >> 8); }
  static uint8_t value(uint64_t tag) { return (uint8_t)tag; }
  static bool valid(uint64_t tag) { return (tag >> 40 & 1) != 0; }
};
uint64_t s_bridge_dynamic_values[64];

// ---- Scope names ----
constexpr int kScopeSlots = 4096;
// The slots' addresses apart from their names, so that a look-up probes a
// dense table (it runs at every bridge entry, each scheduler slice's start
// address a new key more often than not): bit 31 marks a used slot.
constexpr uint32_t kScopeUsed = 0x80000000u;
uint32_t s_scope_keys[kScopeSlots];
char s_scope_names[kScopeSlots][20];
const char *const kScopeTableFull = "interp@(table full)";

// ---- Bounce exclusions, file targets, hooks ----
constexpr int kMaxExclusions = 16;
uint32_t s_lle_bounce_exclusions[kMaxExclusions];
int s_lle_bounce_exclusion_count;

uint32_t *s_interp_file_targets;
int s_interp_file_count;

constexpr int kMaxHooks = 192;
struct PreOpcodeHook {
  uint32_t addr;  // 23 bits
  InterpPreOpcodeHook fn;
};
PreOpcodeHook s_pre_opcode_hooks[kMaxHooks];
int &s_pre_opcode_hook_count = g_interp_bridge_pre_opcode_hook_count;

int s_scheduler_aot_policy = -1;

// ---- Cached switches ----
// The bridge's own host-side state: switches read once from the
// environment and what the diagnostics counted. No snapshot holds any of
// it and the session reset leaves it; interp_bridge_reload_switches puts it
// back as a fresh process has it.
struct BridgeSwitches {
  int env_bounce = -1;  // -1 = not read
  int interp_target_read;  // 0 = not read
  bool interp_target_valid;
  uint32_t interp_target;
  int apu_port_diag = -1;  // -1 = not read
  uint32_t apu_port_diag_writes;
  int trap_yield_read;  // 0 = not read
  bool trap_yield_valid;
  uint32_t trap_yield_lo, trap_yield_hi;
  // QUELLFORGE_LLE_INTERP_TARGET_FILE read (into s_interp_file_targets).
  bool file_targets_loaded;
  // The full hook table reported (once).
  bool hook_table_full_said;
};
BridgeSwitches s_switches;

bool apu_port_diag() {
  if (s_switches.apu_port_diag < 0) s_switches.apu_port_diag = getenv("QUELLFORGE_APU_PORT_DIAG") ? 1 : 0;
  return s_switches.apu_port_diag == 1;
}

// ---- Bus helpers ----

// A console register access (not the audio ports, which keep the
// instruction's start): the window of the CPU's registers and the B bus.
inline bool timed_register(uint8_t bank, uint16_t a) {
  return !(bank & 0x40) && a >= 0x2000 && a < 0x6000 && !(a >= 0x2140 && a <= 0x217F);
}

// The clock of the access the instruction in progress is making: its
// start and the clocks of its accesses up to this one's end, less `less`
// (a read takes its value 4 clocks before its end; a word's clock is its
// first byte's), and the refresh, when the access comes at its point or
// later, ahead of it.
inline uint64_t access_clock(const CpuState *cpu, uint32_t less) {
  uint64_t at = cpu->master + B.bus_master;
  if (B.step_cpu) at += B.step_cpu->direct_tally & 0xFFFF;
  at = at > less ? at - less : 0;
  if (g_refresh_charged_upto != 0 && at >= g_snes_unit.refresh_due) at += kRefreshClocks;
  return at;
}

// How long before its end a read takes its value.
constexpr uint32_t kReadSample = 4;

// Runs a register access with the CPU's clock at the access's own time, so
// that the beam, the interrupts and the timers see it there; the clock goes
// back to the instruction's start with what the access added (a DMA's
// time) kept. `clocks`: the access's own (a word's second byte's), `less`:
// clocks counted already that come after the access (a word's second
// byte).
template <class Access>
inline auto at_access_clock(CpuState *cpu, Access access, uint32_t clocks, uint32_t less = 0) {
  // (Outside an instruction's timing: at the CPU's clock.)
  if (!B.bus_timing_active) return access();
  const uint64_t start = cpu->master;
  B.reg_access_clocks = clocks;
  if constexpr (std::is_void_v<decltype(access())>) {
    const uint64_t at = access_clock(cpu, less);
    B.reg_access_end = at + less;
    cpu->master = at;
    access();
    cpu->master = start + (cpu->master - at);
  } else {
    const uint64_t at = access_clock(cpu, less + kReadSample);
    B.reg_access_end = at + less + kReadSample;
    cpu->master = at;
    const auto v = access();
    cpu->master = start + (cpu->master - at);
    return v;
  }
}

inline void count_access(uint32_t adr) {
  if (B.bus_timing_active) {
    B.bus_cycles++;
    B.bus_master += cpu_region_speed(adr);
  }
}

inline bool volatile_low(uint16_t a) {
  return a < 0x2000 || (a >= 0x3000 && a < 0x3300) || a == 0x4016 || a == 0x4017 || a == 0x4212;
}

inline bool is_audio_port(uint8_t bank, uint16_t a) { return !(bank & 0x40) && a >= 0x2140 && a <= 0x217F; }

inline bool is_wram(uint8_t bank, uint16_t a) { return bank == 0x7E || bank == 0x7F || (!(bank & 0x40) && a < 0x2000); }

// An access that leaves work RAM reaches the console: it first gets the
// time a lean run owes, and the instruction's end brings the console along.
inline void note_console_access(uint8_t bank, uint16_t a) {
  if (is_wram(bank, a)) return;
  bridge_settle_console();
  B.console_touched = true;
}

// A volatile location read `value`: bumps the progress epoch when its slot
// does not hold this address and value.
inline void note_value(uint8_t bank, uint16_t a, uint8_t value) {
  const uint32_t adr = (uint32_t)bank << 16 | a;
  uint64_t &slot = s_bridge_dynamic_values[((a >> 8) ^ bank ^ a) & 0x3F];
  const uint64_t tag = ValueSlot::of(true, adr, value);
  if (slot != tag) {
    B.dynamic_progress_epoch++;
    slot = tag;
  }
}

bool sa1_board() { return g_snes && g_snes->cart && g_snes->cart->kind == kCartSa1; }
bool sdd1_board() { return g_snes && g_snes->cart && g_snes->cart->kind == kCartSdd1; }

// The read-side rules of one byte already read (epochs only).
inline void after_read(uint8_t bank, uint16_t a, uint8_t value) {
  if (!(bank & 0x40)) {
    if (volatile_low(a)) {
      B.continuous_read_epoch++;
      note_value(bank, a, value);
    } else if (a >= 0x2134 && a <= 0x217F) {
      B.continuous_read_epoch++;
    }
  } else if (sdd1_board()) {
    B.continuous_read_epoch++;
  }
}

void sync_apu_after_port_write() {
  RtlApuLock();
  rtl_sync_apu_to_cpu_locked();
  RtlApuUnlock();
}

bool trap_yield_range(uint32_t pc24) {
  if (!s_switches.trap_yield_read) {
    s_switches.trap_yield_read = 1;
    const char *v = getenv("QUELLFORGE_TRAP_YIELD");
    unsigned long lo, hi;
    if (v && sscanf(v, "%lx-%lx", &lo, &hi) == 2) {
      s_switches.trap_yield_valid = true;
      s_switches.trap_yield_lo = (uint32_t)lo;
      s_switches.trap_yield_hi = (uint32_t)hi;
    }
  }
  return s_switches.trap_yield_valid && pc24 >= s_switches.trap_yield_lo && pc24 <= s_switches.trap_yield_hi;
}

void ensure_interp_file_targets_loaded() {
  if (s_switches.file_targets_loaded) return;
  s_switches.file_targets_loaded = true;
  const char *path = getenv("QUELLFORGE_LLE_INTERP_TARGET_FILE");
  if (!path || !*path) return;
  FILE *f = plat_open_regular_file(path, nullptr);
  if (!f) return;
  int cap = 256;
  uint32_t *list = static_cast<uint32_t *>(malloc(sizeof(uint32_t) * (size_t)cap));
  int n = 0;
  char line[64];
  bool at_line_start = true;
  while (list && fgets(line, sizeof line, f)) {
    const bool starts_line = at_line_start;
    at_line_start = strchr(line, '\n') != nullptr;
    if (!starts_line) continue;
    char *end = nullptr;
    unsigned long v = strtoul(line, &end, 16);
    if (end == line) continue;
    if (n == cap) {
      uint32_t *grown = static_cast<uint32_t *>(realloc(list, sizeof(uint32_t) * (size_t)cap * 2));
      if (!grown) break;
      list = grown;
      cap *= 2;
    }
    list[n++] = (uint32_t)v & 0xFFFFFF;
  }
  fclose(f);
  qsort(list, (size_t)n, sizeof(uint32_t), [](const void *a, const void *b) {
    uint32_t x = *static_cast<const uint32_t *>(a), y = *static_cast<const uint32_t *>(b);
    return x < y ? -1 : x > y ? 1 : 0;
  });
  s_interp_file_targets = list;
  s_interp_file_count = list ? n : 0;
}

bool in_file_targets(uint32_t pc24) {
  ensure_interp_file_targets_loaded();
  int lo = 0, hi = s_interp_file_count;
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (s_interp_file_targets[mid] == pc24) return true;
    if (s_interp_file_targets[mid] < pc24)
      lo = mid + 1;
    else
      hi = mid;
  }
  return false;
}

// A yield record still active when no bridge run is in progress has no
// level left that could take it over; the outermost run starts without it.
void drop_orphaned_yield() {
  if (B.interp_bridge_depth > 0 || !B.unwind_active) return;
  fprintf(stderr, "[interp_bridge] stale LLE yield unwind cleared at bridge entry (pc=$%06X)\n", B.unwind_pc24);
  B.unwind_active = false;
  B.unwind_owner_depth = 0;
  B.unwind_is_deadline = false;
  B.next_unwind_is_deadline = false;
}

}  // namespace

// ---- Bus callbacks ----

namespace {

// Battery RAM: plain memory of the cartridge, which the beam and the
// coprocessors do not see, so that its accesses owe the console nothing
// and do not bring it along (in lean runs they leave the owed time owed,
// as work RAM does). Its offset in g_sram, or -1: the windows of every
// board lie below $8000, at $6000-$7FFF or in banks $70-$7F/$F0-$FF.
// Only with the shortcuts on; else the accesses take the plain path.
inline int32_t battery_offset(uint8_t bank, uint16_t a) {
  if (a >= 0x8000 || (a < 0x6000 && (bank & 0x70) != 0x70) || !cpu_bus_shortcuts()) return -1;
  // The DSP boards' window, $6000-$7FFF of the banks with bank & $60 = $20,
  // as cpu_sram_offset reckons it, inline; the other boards through it.
  const Cart *cart = g_snes ? g_snes->cart : nullptr;
  if (cart && (cart->kind == kCartDspHiRom || cart->kind == kCartDspLoRom) && g_sram && g_sram_size > 0) {
    if (a < 0x6000 || (bank & 0x60) != 0x20) return -1;
    return (int32_t)((a & 0x1FFFu) & ((uint32_t)g_sram_size - 1));
  }
  return cpu_sram_offset(bank, a);
}

// A byte of it, read or stored as cpu_read8 / cpu_write8 reach it.
inline uint8_t battery_read(CpuState *cpu, uint8_t bank, uint16_t a, int32_t off) {
  cpu_bus_note_cart(bank, a);
  const uint8_t v = g_sram[off];
  cpu->open_bus = v;
  after_read(bank, a, v);
  return v;
}
inline void battery_write(CpuState *cpu, uint8_t bank, uint16_t a, int32_t off, uint8_t v) {
  cpu_bus_note_cart(bank, a);
  cpu->open_bus = v;
  if (wlog_may_record()) wlog_bus_write(bank, a, v, 2, 1);
  g_sram[off] = v;
}

// Every read but those of the low work-RAM mirror; apart, so that the
// mirror's reads, most of the callback's calls, pay for nothing more.
__attribute__((noinline)) uint8_t bus_read_elsewhere(CpuState *cpu, uint8_t bank, uint16_t a) {
  if (const int32_t off = battery_offset(bank, a); off >= 0) return battery_read(cpu, bank, a, off);
  note_console_access(bank, a);
  if (is_audio_port(bank, a)) bridge_apu_flush();
  const uint8_t v =
      timed_register(bank, a) ? at_access_clock(cpu, [&] { return cpu_read8(cpu, bank, a); }, cpu_region_speed((uint32_t)bank << 16 | a))
                              : cpu_read8(cpu, bank, a);
  after_read(bank, a, v);
  return v;
}

// Reads of the low work-RAM mirror (direct-page variables, mostly) that
// the callbacks answer themselves, without cpu_read8.
inline bool fast_mirror(const CpuState *cpu, uint8_t bank, uint16_t a) {
  return !(bank & 0x40) && a < 0x2000 && cpu->ram == g_ram && cpu_bus_shortcuts();
}

// One such read: what cpu_read8 does there, and the volatile read.
inline uint8_t mirror_read(CpuState *cpu, uint8_t bank, uint16_t a) {
  count_access(0);  // the mirror's speed, as at $00:0000
  if (g_snes && g_snes->cart) cart_note_cpu_bus(g_snes->cart, bank, a);
  const uint8_t v = g_ram[a];
  cpu->open_bus = v;
  B.continuous_read_epoch++;
  note_value(bank, a, v);
  return v;
}

// A word there, a (below $1FFF): the two byte reads above, low byte first,
// with what the low byte's read leaves that the high byte's overwrites (the
// cartridge's bus address, open bus) stored once.
inline uint16_t mirror_read_word(CpuState *cpu, uint8_t bank, uint16_t a) {
  count_access(0);
  count_access(0);
  if (g_snes && g_snes->cart) cart_note_cpu_bus(g_snes->cart, bank, (uint16_t)(a + 1));
  // Both bytes in one load (the compiler does not merge the two byte
  // loads here), then apart.
  uint16_t w;
  if constexpr (std::endian::native == std::endian::little)
    memcpy(&w, g_ram + a, sizeof w);
  else
    w = (uint16_t)(g_ram[a] | g_ram[a + 1] << 8);
  const uint8_t lo = (uint8_t)w, hi = (uint8_t)(w >> 8);
  cpu->open_bus = hi;
  B.continuous_read_epoch += 2;
  note_value(bank, a, lo);
  note_value(bank, (uint16_t)(a + 1), hi);
  return (uint16_t)(lo | hi << 8);
}

}  // namespace

uint8_t bridge_bus_read(void *owner, uint32_t adr) {
  CpuState *cpu = static_cast<CpuState *>(owner);
  adr &= 0xFFFFFF;
  const uint8_t bank = (uint8_t)(adr >> 16);
  const uint16_t a = (uint16_t)adr;
  if (fast_mirror(cpu, bank, a)) return mirror_read(cpu, bank, a);
  count_access(adr);
  return bus_read_elsewhere(cpu, bank, a);
}

void bridge_bus_write(void *owner, uint32_t adr, uint8_t val) {
  CpuState *cpu = static_cast<CpuState *>(owner);
  adr &= 0xFFFFFF;
  count_access(adr);
  g_interp_bridge_write_epoch++;
  const uint8_t bank = (uint8_t)(adr >> 16);
  const uint16_t a = (uint16_t)adr;
  if (const int32_t off = battery_offset(bank, a); off >= 0) {
    battery_write(cpu, bank, a, off, val);
    return;
  }
  note_console_access(bank, a);
  if (!is_audio_port(bank, a)) {
    if (timed_register(bank, a))
      at_access_clock(cpu, [&] { cpu_write8(cpu, bank, a, val); }, cpu_region_speed(adr));
    else
      cpu_write8(cpu, bank, a, val);
    return;
  }
  if (apu_port_diag() && s_switches.apu_port_diag_writes < 131072) {
    s_switches.apu_port_diag_writes++;
    fprintf(stderr, "[apu_port] write $%04X=%02X master=%llu\n", a, val, (unsigned long long)cpu->master);
  }
  bridge_apu_flush();
  cpu_write8(cpu, bank, a, val);
  sync_apu_after_port_write();
}

namespace {

// The word callback's other words; apart, like bus_read_elsewhere, so that
// the mirror's words need no more registers than they use.
__attribute__((noinline)) bool bus_read_word_elsewhere(CpuState *cpu, uint32_t adr_lo, uint32_t adr_hi,
                                                       uint16_t *out) {
  const uint8_t bank = (uint8_t)(adr_lo >> 16);
  const uint16_t a = (uint16_t)adr_lo;
  // A word of battery RAM: its two byte reads, low byte first.
  if (const int32_t lo = battery_offset(bank, a); lo >= 0 && adr_hi == adr_lo + 1) {
    if (const int32_t hi = battery_offset(bank, (uint16_t)(a + 1)); hi >= 0) {
      count_access(adr_lo);
      const uint8_t l = battery_read(cpu, bank, a, lo);
      count_access(adr_hi);
      *out = (uint16_t)(l | battery_read(cpu, bank, (uint16_t)(a + 1), hi) << 8);
      return true;
    }
  }
  if ((bank & 0x40) || a < 0x2000 || a > 0x5FFE || adr_hi != adr_lo + 1) return false;
  count_access(adr_lo);
  count_access(adr_hi);
  note_console_access(bank, a);
  const bool port = is_audio_port(bank, a) || is_audio_port(bank, (uint16_t)(a + 1));
  if (port) bridge_apu_flush();
  uint16_t v;
  if (port) {
    v = cpu_read16(cpu, bank, a);
  } else {
    // Each byte at its own access's clock.
    const uint32_t second = cpu_region_speed(adr_hi);
    const uint8_t lo = at_access_clock(cpu, [&] { return cpu_read8(cpu, bank, a); }, cpu_region_speed(adr_lo), second);
    v = (uint16_t)(lo | at_access_clock(cpu, [&] { return cpu_read8(cpu, bank, (uint16_t)(a + 1)); }, second) << 8);
  }
  after_read(bank, a, (uint8_t)v);
  after_read(bank, (uint16_t)(a + 1), (uint8_t)(v >> 8));
  if (port && a == 0x2140 && apu_port_diag())
    fprintf(stderr, "[apu_port] read $2140=%04X pc-master=%llu pending=%llu\n", v, (unsigned long long)cpu->master,
            (unsigned long long)B.apu_pending_master);
  *out = v;
  return true;
}

}  // namespace

bool bridge_bus_read_word(void *owner, uint32_t adr_lo, uint32_t adr_hi, uint16_t *out) {
  CpuState *cpu = static_cast<CpuState *>(owner);
  adr_lo &= 0xFFFFFF;
  adr_hi &= 0xFFFFFF;
  const uint8_t bank = (uint8_t)(adr_lo >> 16);
  const uint16_t a = (uint16_t)adr_lo;
  // A word on the mirror: its two byte reads in one call, low byte first.
  if (a < 0x1FFF && adr_hi == adr_lo + 1 && fast_mirror(cpu, bank, a)) {
    *out = mirror_read_word(cpu, bank, a);
    return true;
  }
  return bus_read_word_elsewhere(cpu, adr_lo, adr_hi, out);
}

bool bridge_bus_write_word(void *owner, uint32_t adr_lo, uint32_t adr_hi, uint16_t val, int high_first) {
  CpuState *cpu = static_cast<CpuState *>(owner);
  adr_lo &= 0xFFFFFF;
  adr_hi &= 0xFFFFFF;
  const uint8_t bank = (uint8_t)(adr_lo >> 16);
  const uint16_t a = (uint16_t)adr_lo;
  // A word of battery RAM: its two byte stores in their order.
  if (const int32_t lo = battery_offset(bank, a); lo >= 0 && adr_hi == adr_lo + 1) {
    if (const int32_t hi = battery_offset(bank, (uint16_t)(a + 1)); hi >= 0) {
      count_access(adr_lo);
      count_access(adr_hi);
      g_interp_bridge_write_epoch += 2;
      if (high_first) {
        battery_write(cpu, bank, (uint16_t)(a + 1), hi, (uint8_t)(val >> 8));
        battery_write(cpu, bank, a, lo, (uint8_t)val);
      } else {
        battery_write(cpu, bank, a, lo, (uint8_t)val);
        battery_write(cpu, bank, (uint16_t)(a + 1), hi, (uint8_t)(val >> 8));
      }
      return true;
    }
  }
  if (high_first || (bank & 0x40) || a < 0x2000 || a > 0x5FFE || adr_hi != adr_lo + 1) return false;
  count_access(adr_lo);
  count_access(adr_hi);
  g_interp_bridge_write_epoch++;
  note_console_access(bank, a);
  const bool port = is_audio_port(bank, a) || is_audio_port(bank, (uint16_t)(a + 1));
  if (!port) {
    const uint32_t second = cpu_region_speed(adr_hi);
    if (a == 0x2118) {
      // (VRAM's word port takes the word at once, at its low byte's clock.)
      at_access_clock(cpu, [&] { cpu_write16(cpu, bank, a, val); }, second, second);
    } else {
      // Each byte at its own access's clock.
      at_access_clock(cpu, [&] { cpu_write8(cpu, bank, a, (uint8_t)val); }, cpu_region_speed(adr_lo), second);
      at_access_clock(cpu, [&] { cpu_write8(cpu, bank, (uint16_t)(a + 1), (uint8_t)(val >> 8)); }, second);
    }
    return true;
  }
  if (apu_port_diag() && s_switches.apu_port_diag_writes < 131072) {
    s_switches.apu_port_diag_writes++;
    fprintf(stderr, "[apu_port] writew $%04X=%04X master=%llu\n", a, val, (unsigned long long)cpu->master);
  }
  bridge_apu_flush();
  cpu_write16(cpu, bank, a, val);
  sync_apu_after_port_write();
  return true;
}

// ---- Console time owed by lean runs ----

namespace {

// The console brought up to `to` as it would have come up at the end of
// the instruction that left the time owed, with the CPU's clock (and its
// block's, which the console reads through the link) where they stood
// then: a routine handed a call since may have run on.
[[gnu::noinline]] void settle_console_behind(uint64_t to) {
  uint64_t &master = *g_snes_cpu_link.master, &at_block = *g_snes_cpu_link.master_at_block;
  const uint64_t now = master, now_block = at_block;
  master = at_block = to;
  snes_sync_master_clock(g_snes, to);
  if (g_snes->cart) cart_sync_coprocessors(g_snes->cart, to);
  master = now;
  at_block = now_block;
}

// Whether bringing the console up to `to` would do nothing: the beam is
// past it already (the frame driver brings it up to the line's end before
// the line's slices), no interrupt waits for the CPU's clock to show, and
// the board has no coprocessor to bring along. (Asked where a routine a
// lean run handed a call to has run: the console is then ahead of the
// time owed nearly always.)
inline bool console_past(const Snes *snes, uint64_t to) {
  const Cart *cart = snes->cart;
  return snes->master_clock >= to && !snes->irq_deferred &&
         (!cart || !(cart->superfx || cart->cx4 || cart->dsp1 || cart->sdd1 || cart->sa1));
}

}  // namespace

void bridge_settle_console() {
  const uint8_t owed = B.sync_owed;
  if (!owed) return;
  B.sync_owed = 0;
  if (!g_snes) return;
  if (owed == kConsoleOwedBehind) {
    if (!console_past(g_snes, B.sync_owed_to)) settle_console_behind(B.sync_owed_to);
    return;
  }
  snes_sync_master_clock(g_snes, B.sync_owed_to);
  if (g_snes->cart) cart_sync_coprocessors(g_snes->cart, B.sync_owed_to);
}

// ---- Direct pages ----
//
// The bus's page map less what the callbacks must see: reads of the low
// work-RAM mirror are volatile (they feed the progress epochs), so its
// pages are watched ones, which the interpreter counts and slots itself;
// every read of banks $40-$7F/$C0-$FF on an S-DD1 board is volatile as
// well and goes through the callbacks; on an SA-1 board
// the coprocessor follows every bus address, so nothing is direct there.
// Stores are direct only while no hook or write log watches them.

namespace {

Interp816Map s_direct_map;
// The reads of the low mirror that the interpreter makes itself: counted
// and slotted as the callbacks would (after_read, note_value).
Interp816Watch s_direct_watch = {&B.continuous_read_epoch, &B.dynamic_progress_epoch, s_bridge_dynamic_values};
struct DirectKey {
  uint32_t bus_generation;
  uint8_t memsel;
  uint8_t kind;
  bool stores;
  bool built;
  const uint8_t *sram;
  int32_t sram_size;
};
DirectKey s_direct_key;
[[gnu::noinline]] const Interp816Map *build_direct_map(const CpuBusMap &bus, const DirectKey &key);

bool low_mirror_page(uint32_t page) { return !(page & (0x40 << 3)) && (page & 7) == 0; }

}  // namespace

const Interp816Map *g_bridge_direct_map_built;
uint8_t g_bridge_direct_map_memsel;
bool g_bridge_direct_map_stores;

const Interp816Map *bridge_direct_map(const CpuState *cpu) {
  const Cart *cart = g_snes ? g_snes->cart : nullptr;
  if (!cpu_bus_shortcuts() || cpu->ram != g_ram || (cart && cart->kind == kCartSa1)) return &kInterp816NoDirectPages;
  // (The page map itself while it is the present cartridge's, else as the
  // bus has it, rebuilt if need be.)
  const CpuBusPagesKey &pk = g_cpu_bus.pages_key;
  const CpuBusMap &bus = cart && cart == pk.cart && cart->rom == pk.rom && cart->rom_size == pk.rom_size &&
                                 cart->kind == pk.kind
                             ? g_cpu_bus.pages
                             : cpu_bus_map();
  if (g_wlog_addr_enabled < 0) wlog_addr_lazy();
  // (The key's fields compared one by one as they are read: a key built on
  // the stack first and compared whole would be read back before its byte
  // stores have landed, at every run's start.)
  const uint8_t kind = cart ? cart->kind : (uint8_t)kCartNone;
  const bool stores = !g_stage_window_store_hook && !wlog_may_record();
  const DirectKey &k = s_direct_key;
  if (k.built && k.bus_generation == bus.generation && k.memsel == g_memsel && k.kind == kind && k.stores == stores &&
      k.sram == g_sram && k.sram_size == g_sram_size)
    return &s_direct_map;
  return build_direct_map(bus, DirectKey{bus.generation, g_memsel, kind, stores, true, g_sram, g_sram_size});
}

namespace {

// The direct map for `key` from the bus's page map (apart from the check
// above, which nearly every run ends at).
[[gnu::noinline]] const Interp816Map *build_direct_map(const CpuBusMap &bus, const DirectKey &key) {
  const bool sdd1 = key.kind == kCartSdd1;
  // The DSP boards' battery RAM, $6000-$7FFF of the banks with bank & $60
  // = $20, its few KiB repeated across the window (battery_offset): small
  // pages. Its bytes are plain memory that owes the console nothing; the
  // callbacks would only note the bus address, which nothing on these
  // boards follows.
  const bool battery = (key.kind == kCartDspHiRom || key.kind == kCartDspLoRom) && g_sram && g_sram_size > 0;
  s_direct_map.small_mask = battery ? (uint16_t)((uint32_t)(g_sram_size - 1) & 0x1FFF) : 0;
  for (uint32_t page = 0; page < kCpuBusPages; page++) {
    const bool high = (page >> 3) & 0x40;
    const bool volatile_reads = low_mirror_page(page) || (sdd1 && high);
    s_direct_map.read[page] = volatile_reads ? nullptr : bus.read[page];
    s_direct_map.watched[page] = low_mirror_page(page) ? bus.read[page] : nullptr;
    s_direct_map.write[page] = key.stores ? bus.write[page] : nullptr;
    s_direct_map.clocks[page] = (uint8_t)cpu_region_speed(page << kCpuBusPageShift);
    const bool battery_page = battery && (page & 7) == (0x6000 >> kCpuBusPageShift) && ((page >> 3) & 0x60) == 0x20;
    s_direct_map.small_read[page] = battery_page && !bus.read[page] ? g_sram : nullptr;
    s_direct_map.small_write[page] = battery_page && key.stores && !bus.write[page] ? g_sram : nullptr;
  }
  s_direct_map.watch = &s_direct_watch;
  s_direct_key = key;
  g_bridge_direct_map_built = &s_direct_map;
  g_bridge_direct_map_memsel = key.memsel;
  g_bridge_direct_map_stores = key.stores;
  return &s_direct_map;
}

}  // namespace

// ---- Audio ----

// Once the unit's clock is anchored to the frame timeline, the sync alone
// brings it to the CPU's present through the guest-clock mapping; running
// the catch-up as well would give it the same time twice and put it ahead
// of that mapping, a lead that every port write's re-anchoring then keeps.
// Until the first write anchors it, the sync cannot run the unit and the
// catch-up keeps it going (the boot loader must answer before any write).
namespace {

void apu_flush(bool defer) {
  Snes *const snes = g_snes;
  if (defer && snes && bridge_apu_owe_catchup(snes)) return;
  Apu *const apu = snes ? snes->apu : nullptr;
  const bool timeline = g_apu_frame_time_valid;
  // Running the unit never anchors it: only a port write does.
  const bool anchored = timeline && apu && apu->anchor_valid;
  // Owing takes no lock: the audio thread never looks at what it changes,
  // and running what is owed locks for itself.
  if (!defer) RtlApuLock();
  if (!anchored && !(timeline && (g_extended_frame_timing || sa1_board()))) {
    g_apu_last_sync_master = g_cpu.master;
    if (snes) {
      snes->apu_catchup += (double)B.apu_pending_master * kApuCyclesPerMaster;
      if (apu) {
        if (defer)
          snes_oweApu(snes, kApuDeferBatch);
        else
          snes_catchupApu(snes);
      }
    }
  }
  if (defer) {
    // On the timeline an unanchored unit has no sync to owe.
    if (apu && (anchored || !timeline)) rtl_apu_defer_sync(kApuDeferBatch);
  } else {
    rtl_sync_apu_to_cpu_locked();
    RtlApuUnlock();
  }
  B.apu_pending_master = 0;
}

}  // namespace

void bridge_apu_flush() { apu_flush(false); }

// The fast paths' flushes may owe the work: the plain paths run it at once,
// so that the shortcuts test compares the two.
void bridge_apu_flush_deferred() {
  // The usual case inline: a unit anchored on the frame timeline is owed
  // the sync to the present (what apu_flush and rtl_apu_defer_sync come to
  // there).
  if (cpu_bus_shortcuts() && bridge_apu_owe_sync_anchored(g_snes, *g_snes_cpu_link.master)) return;
  apu_flush(cpu_bus_shortcuts());
}

void bridge_apu_settle() {
  if (g_snes && g_snes->apu) apu_settle(g_snes->apu);
}

uint64_t interp_bridge_continuous_read_epoch() { return B.continuous_read_epoch; }
uint64_t interp_bridge_dynamic_progress_epoch() { return B.dynamic_progress_epoch; }

// ---- Entry calls ----

uint32_t interp_bridge_run_ex2(CpuState *cpu, uint32_t pc24, uint16_t exit_s, int32_t sched_mode,
                               uint16_t flag_addr, uint8_t flag_value, bool interrupt_run, InterpRunOutcome *out) {
  drop_orphaned_yield();
  // 1. What the run changes and gives back.
  const uint16_t saved_exit_s = B.owner_exit_s;
  const bool saved_exit_valid = B.owner_exit_valid;
  const bool saved_is_scheduler = B.owner_is_scheduler;
  const uint32_t saved_yield_pc = B.sched_yield_pc;
  const uint16_t saved_flag_addr = B.sched_yield_flag_addr;
  const uint8_t saved_flag_value = B.sched_yield_flag_value;
  const char *const saved_last = g_last_korvex_func;
  const uint8_t saved_driving = g_interp_apu_driving;
  g_interp_apu_driving = 1;
  B.owner_exit_s = exit_s;
  B.owner_is_scheduler = false;

  // 2. Scheduler runs.
  const bool scheduler = sched_mode != kInterpRunPlain;
  if (scheduler) {
    B.lle_sched_depth++;
    if (sched_mode != kInterpRunUntilQuiescent) {
      B.sched_yield_pc = (uint32_t)sched_mode & 0xFFFFFF;
      B.sched_yield_flag_addr = flag_addr;
      B.sched_yield_flag_value = flag_value;
    }
    B.owner_is_scheduler = true;
  }

  // 3. The run's scope on the call-name stack.
  B.owner_exit_valid = true;
  B.interp_bridge_depth++;
  const char *name = interp_bridge_scope_name(pc24 & 0xFFFFFF);
  g_last_korvex_func = name;
  korvex_stack_push_usual(name);

  // 4.
  InterpRunArgs args{};
  args.start_pc24 = pc24 & 0xFFFFFF;
  args.exit_s = exit_s;
  args.sched_mode = sched_mode;
  args.yield_flag_addr = flag_addr;
  args.yield_flag_value = flag_value;
  args.interrupt_run = interrupt_run;
  InterpRunOutcome local{};
  const uint32_t r = _interp_run_core(cpu, args, out ? out : &local);
  // What the run's flushes left owed is not left to whoever looks next.
  bridge_apu_settle();

  // 5.
  korvex_stack_pop_returned();
  B.interp_bridge_depth--;
  B.owner_exit_s = saved_exit_s;
  B.owner_exit_valid = saved_exit_valid;
  B.owner_is_scheduler = saved_is_scheduler;
  B.sched_yield_pc = saved_yield_pc;
  B.sched_yield_flag_addr = saved_flag_addr;
  B.sched_yield_flag_value = saved_flag_value;
  g_last_korvex_func = saved_last;
  g_interp_apu_driving = saved_driving;

  // 6.
  if (scheduler) {
    B.lle_sched_depth--;
    if (B.unwind_active) {
      fprintf(stderr, "[interp_bridge] stale LLE yield unwind cleared at scheduler exit (pc=$%06X)\n", B.unwind_pc24);
      B.unwind_active = false;
      B.unwind_owner_depth = 0;
      B.unwind_is_deadline = false;
      B.next_unwind_is_deadline = false;
    }
  }
  return r;
}

uint32_t interp_bridge_run(CpuState *cpu, uint32_t pc24) {
  return interp_bridge_run_ex2(cpu, pc24, cpu->s, kInterpRunPlain, 0, 0, false, nullptr);
}

uint32_t interp_bridge_run_interrupt(CpuState *cpu, uint32_t pc24) {
  return interp_bridge_run_ex2(cpu, pc24, cpu->s, kInterpRunPlain, 0, 0, true, nullptr);
}

uint32_t interp_bridge_run_until_quiescent(CpuState *cpu, uint32_t pc24) {
  return interp_bridge_run_ex2(cpu, pc24, cpu->s, kInterpRunUntilQuiescent, 0, 0, false, nullptr);
}

uint32_t interp_bridge_run_loop(CpuState *cpu, uint32_t pc24, uint32_t yield_pc24, uint16_t flag_addr,
                                uint8_t flag_value) {
  return interp_bridge_run_ex2(cpu, pc24, cpu->s, (int32_t)(yield_pc24 & 0xFFFFFF), flag_addr, flag_value, false,
                               nullptr);
}

uint32_t interp_bridge_run_scheduler(CpuState *cpu, uint32_t pc24, uint32_t yield_pc24, uint16_t flag_addr) {
  return interp_bridge_run_loop(cpu, pc24, yield_pc24, flag_addr, 0);
}

uint32_t interp_bridge_resume_task(CpuState *cpu, uint32_t pc24, uint16_t exit_s, const uint32_t *stops,
                                   int stop_count) {
  drop_orphaned_yield();
  const uint16_t saved_exit_s = B.owner_exit_s;
  const bool saved_exit_valid = B.owner_exit_valid;
  const bool saved_is_scheduler = B.owner_is_scheduler;
  const char *const saved_last = g_last_korvex_func;
  const uint8_t saved_driving = g_interp_apu_driving;
  g_interp_apu_driving = 1;
  B.owner_exit_s = exit_s;
  B.owner_is_scheduler = false;
  B.owner_exit_valid = true;
  B.interp_bridge_depth++;
  const char *name = interp_bridge_scope_name(pc24 & 0xFFFFFF);
  g_last_korvex_func = name;
  KorvexStackPush(name);

  InterpRunArgs args{};
  args.start_pc24 = pc24 & 0xFFFFFF;
  args.exit_s = exit_s;
  args.sched_mode = kInterpRunPlain;
  args.stops = stops;
  args.stop_count = stops ? stop_count : 0;
  args.step_seed = 0;
  InterpRunOutcome out{};
  const uint32_t r = _interp_run_core(cpu, args, &out);
  bridge_apu_settle();

  KorvexStackPop();
  B.interp_bridge_depth--;
  B.owner_exit_s = saved_exit_s;
  B.owner_exit_valid = saved_exit_valid;
  B.owner_is_scheduler = saved_is_scheduler;
  g_last_korvex_func = saved_last;
  g_interp_apu_driving = saved_driving;
  return r;
}

// ---- Slice control ----

uint64_t interp_bridge_master_deadline() { return g_interp_bridge_deadline; }
uint32_t interp_bridge_lle_resume_pc() { return B.lle_resume_pc24; }
void interp_bridge_set_lle_resume_pc(uint32_t pc24) { B.lle_resume_pc24 = pc24 & 0xFFFFFF; }

int interp_bridge_lle_took_wai() {
  const int v = B.lle_wai_yield ? 1 : 0;
  B.lle_wai_yield = false;
  return v;
}

int interp_bridge_lle_took_quiescent() {
  const int v = B.lle_quiescent_yield ? 1 : 0;
  B.lle_quiescent_yield = false;
  return v;
}

int interp_bridge_in_lle_scheduler() { return B.lle_sched_depth > 0 ? 1 : 0; }

bool interp_bridge_scheduler_aot_enabled() {
  if (s_scheduler_aot_policy >= 0) return s_scheduler_aot_policy != 0;
  if (s_switches.env_bounce < 0) {
    const char *v = getenv("QUELLFORGE_LLE_BOUNCE");
    s_switches.env_bounce = !v || v[0] != '0' ? 1 : 0;
  }
  return s_switches.env_bounce != 0;
}

void interp_bridge_reset_between_frames() {
  interp_bridge_set_master_deadline(0);
  B.lle_sched_depth = 0;
  B.interp_bridge_depth = 0;
  B.owner_exit_s = 0;
  B.owner_exit_valid = false;
  B.owner_is_scheduler = false;
  B.bounce_owner_depth = 0;
  B.bounce_korvex_base = -1;
  B.bounce_cont24 = kNoBounceCont;
  B.resume_offered = false;
  B.unwind_active = false;
  B.unwind_pc24 = 0;
  B.unwind_owner_depth = 0;
  B.unwind_is_deadline = false;
  B.next_unwind_is_deadline = false;
  B.lle_wai_yield = false;
  B.lle_quiescent_yield = false;
  B.sched_yield_pc = 0;
  B.sched_yield_flag_addr = 0;
  B.sched_yield_flag_value = 0;
  B.bus_timing_active = false;
  B.bus_cycles = 0;
  B.bus_master = 0;
  // (A run left by a long jump leaves no record of its own behind.)
  B.step_cpu = nullptr;
  B.poll_op = B.poll_i = B.poll_cycles = B.poll_i_flipped = 0;
  B.poll_end = B.reg_access_end = 0;
  B.reg_access_clocks = 0;
  B.pre_opcode_redirect_valid = false;
  B.entry_bounce_pending = false;
  // A run left by a long jump still owes the console its last instructions.
  bridge_settle_console();
  B.console_touched = false;
  g_interp_apu_driving = 0;
}

void interp_bridge_enter_start_natively() { B.entry_bounce_pending = true; }

// ---- Used by translated code ----

bool interp_bridge_lle_master_deadline_reached(CpuState *cpu) {
  // (The clock first: inside a slice it nearly always answers.)
  if (cpu->master < g_interp_bridge_deadline) return false;
  if (B.lle_sched_depth <= 0 || B.bounce_owner_depth <= 0 || g_interp_bridge_deadline == 0) return false;
  B.next_unwind_is_deadline = true;
  return true;
}

uint32_t interp_bridge_lle_yield_unwind(CpuState *cpu, uint32_t pc24) {
  pc24 &= 0xFFFFFF;
  if (trap_yield_range(pc24)) {
    fprintf(stderr, "[trap-yield] f%d resume=$%06X S=$%04X func=%s deadline=%d depth=%d\n", snes_frame_counter, pc24,
            cpu->s, g_last_korvex_func ? g_last_korvex_func : "?", B.next_unwind_is_deadline ? 1 : 0,
            B.bounce_owner_depth);
    fflush(stderr);
  }
  cpu_take_tailcall_return_context(nullptr, nullptr);
  B.unwind_is_deadline = B.next_unwind_is_deadline;
  B.unwind_active = true;
  B.unwind_pc24 = pc24;
  B.unwind_owner_depth = B.bounce_owner_depth;
  B.next_unwind_is_deadline = false;
  return kKorvexYieldResult;
}

bool interp_bridge_has_direct_paired_bounce() {
  if (B.bounce_owner_depth <= 0) return false;
  const int base = B.bounce_korvex_base;
  if (base < 0) return true;
  if (base >= g_korvex_stack_top || base >= kKorvexStackSlots) return true;
  const uint16_t s = g_cpu_entry_s[base];
  for (int i = base + 1; i < g_korvex_stack_top && i < kKorvexStackSlots; i++)
    if (g_cpu_entry_s[i] != s) return false;
  return true;
}

bool interp_bridge_return_targets_owner(uint16_t s_before, uint16_t s_after) {
  if (B.bounce_owner_depth <= 0) return false;
  const int base = B.bounce_korvex_base;
  if (base < 0 || !B.owner_exit_valid) return false;
  if (base >= g_korvex_stack_top || base >= kKorvexStackSlots) return false;
  if ((int16_t)(uint16_t)(s_before - g_cpu_entry_s[base]) <= 0) return false;
  return B.owner_is_scheduler || (int16_t)(uint16_t)(s_after - B.owner_exit_s) <= 0;
}

void interp_bridge_offer_resume(CpuState *cpu, uint32_t (*fn)(CpuState *), uint32_t addr24, const KorvexFrame *frame) {
  // Only a routine the outermost slice handed over by a call, in its own
  // slot right above the hand-over's base: nothing native lies between it
  // and the slice, so entering it again leaves the slice as the hand-over
  // would have.
  const int base = B.bounce_korvex_base;
  if (B.lle_sched_depth != 1 || B.interp_bridge_depth != 1 || B.bounce_owner_depth != 1) return;
  if (B.bounce_cont24 == kNoBounceCont || base < 1 || base != g_korvex_stack_top - 1 || base >= kKorvexStackSlots)
    return;
  if (g_korvex_stack_state.refused != 0 || g_tailcall_context_valid) return;
  KorvexFrame entry{};
  if (!frame) {
    // Stopped at its entry: the body has not begun, its frame is the call's.
    entry.entry_s = cpu->s;
    entry.kind = cpu->host_return_valid;
    entry.expected = -1;
    const uint16_t at = cpu->s;
    if ((entry.kind == 2 || entry.kind == 3) && at < 0x2000 - 3 && cpu->ram) {
      const uint8_t bank = entry.kind == 3 ? cpu->ram[at + 3] : cpu->pb;
      entry.expected = (int32_t)((uint32_t)bank << 16 | (uint16_t)((cpu->ram[at + 2] << 8 | cpu->ram[at + 1]) + 1));
    }
    frame = &entry;
  }
  if ((frame->kind != 2 && frame->kind != 3) || frame->expected < 0) return;
  KorvexResume &r = B.resume;
  r.fn = fn;
  r.pc24 = addr24 & 0xFFFFFF;
  r.at_entry = frame == &entry;
  r.frame = *frame;
  r.s = cpu->s;
  r.m = cpu->m;
  r.xflag = cpu->xflag;
  r.e = cpu->e;
  r.cont24 = B.bounce_cont24;
  r.base = base;
  r.below_entry_s = g_cpu_entry_s[base - 1];
  r.below_valid = g_cpu_entry_s_valid[base - 1];
  r.below_return_frame = g_cpu_entry_return_frame[base - 1];
  r.below_tailcall = g_cpu_entry_tailcall[base - 1];
  B.resume_offered = true;
}

void interp_bridge_drop_resume() { B.resume_offered = false; }

bool interp_bridge_take_resume(KorvexResume *out) {
  if (!B.resume_offered) return false;
  B.resume_offered = false;
  *out = B.resume;
  return true;
}

bool interp_bridge_resume_fits(const KorvexResume &r, const CpuState *cpu, uint32_t pc24) {
  if (pc24 != r.pc24 || cpu->s != r.s || cpu->m != r.m || cpu->xflag != r.xflag || cpu->e != r.e) return false;
  // The return address the routine's frame expects, still where it was
  // (read off work RAM: the stack of the game lies in its low mirror).
  const uint16_t at = r.frame.entry_s;
  if (at >= 0x2000 - 3 || !cpu->ram) return false;
  const uint8_t lo = cpu->ram[at + 1], hi = cpu->ram[at + 2];
  const uint8_t bank = r.frame.kind == 3 ? cpu->ram[at + 3] : (uint8_t)((uint32_t)r.frame.expected >> 16);
  return (uint32_t)r.frame.expected == ((uint32_t)bank << 16 | (uint16_t)((hi << 8 | lo) + 1));
}

bool interp_bridge_has_bounce_owner() { return B.bounce_owner_depth > 0; }
int interp_bridge_bounce_korvex_base() { return B.bounce_korvex_base; }

bool interp_bridge_owner_exit(uint16_t *exit_s, bool *is_scheduler) {
  if (exit_s) *exit_s = B.owner_exit_s;
  if (is_scheduler) *is_scheduler = B.owner_is_scheduler;
  return B.owner_exit_valid;
}

bool interp_bridge_yield_pending() { return B.unwind_active; }

// ---- Configuration ----

void interp_bridge_set_lle_bounce_exclusions(const uint32_t *addrs, int count) {
  cpu_dispatch_changed();
  s_lle_bounce_exclusion_count = 0;
  if (!addrs || count <= 0) return;
  for (int i = 0; i < count && i < kMaxExclusions; i++) s_lle_bounce_exclusions[i] = addrs[i] & 0xFFFFFF;
  s_lle_bounce_exclusion_count = count < kMaxExclusions ? count : kMaxExclusions;
}

void interp_bridge_set_pre_opcode_hook(uint32_t pc24, InterpPreOpcodeHook fn) {
  if (!fn) {
    s_pre_opcode_hook_count = 0;
    return;
  }
  const uint32_t key = pc24 & 0x7FFFFF;
  for (int i = 0; i < s_pre_opcode_hook_count; i++) {
    if (s_pre_opcode_hooks[i].addr == key) {
      s_pre_opcode_hooks[i].fn = fn;
      return;
    }
  }
  if (s_pre_opcode_hook_count >= kMaxHooks) {
    if (!s_switches.hook_table_full_said) {
      s_switches.hook_table_full_said = true;
      fprintf(stderr, "[interp_bridge] pre-opcode hook table full (%d); pc=$%06X ignored\n", kMaxHooks,
              pc24 & 0xFFFFFF);
    }
    return;
  }
  s_pre_opcode_hooks[s_pre_opcode_hook_count++] = PreOpcodeHook{key, fn};
}

void interp_bridge_pre_opcode_redirect(uint32_t pc24) {
  B.pre_opcode_redirect_valid = true;
  B.pre_opcode_redirect_pc24 = pc24 & 0xFFFFFF;
}

void interp_bridge_set_scheduler_aot_policy(int policy) { s_scheduler_aot_policy = policy < 0 ? -1 : policy ? 1 : 0; }

void interp_bridge_reset_dynamic_cache() {
  memset(s_bridge_dynamic_values, 0, sizeof s_bridge_dynamic_values);
  g_interp_bridge_write_epoch = 0;
  B.continuous_read_epoch = 0;
  B.dynamic_progress_epoch = 0;
}

namespace {

void put_u64(uint8_t *p, uint64_t v) {
  for (int k = 0; k < 8; k++) p[k] = (uint8_t)(v >> (8 * k));
}
void put_u32(uint8_t *p, uint32_t v) {
  for (int k = 0; k < 4; k++) p[k] = (uint8_t)(v >> (8 * k));
}
uint64_t get_u64(const uint8_t *p) {
  uint64_t v = 0;
  for (int k = 0; k < 8; k++) v |= (uint64_t)p[k] << (8 * k);
  return v;
}
uint32_t get_u32(const uint8_t *p) { return (uint32_t)(p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24); }

}  // namespace

uint32_t interp_bridge_rb_state_size() { return kInterpBridgeRbStateSize; }

void interp_bridge_rb_state_save(uint8_t *dst) {
  if (!dst) return;
  memset(dst, 0, kInterpBridgeRbStateSize);
  memcpy(dst, "SRBI", 4);
  put_u64(dst + 8, B.apu_pending_master);
  put_u64(dst + 16, g_interp_bridge_write_epoch);
  put_u64(dst + 24, B.continuous_read_epoch);
  put_u64(dst + 32, B.dynamic_progress_epoch);
  put_u64(dst + 40, B.bus_master);
  put_u32(dst + 48, B.bus_cycles);
  put_u32(dst + 52, B.bus_timing_active ? 1 : 0);
  put_u32(dst + 56, B.lle_resume_pc24);
  put_u32(dst + 60, B.lle_wai_yield ? 1 : 0);
  put_u64(dst + 64, g_interp_bridge_deadline);
  for (int i = 0; i < 64; i++) {
    uint8_t *e = dst + 72 + 8 * i;
    put_u32(e, ValueSlot::addr(s_bridge_dynamic_values[i]));
    e[4] = ValueSlot::value(s_bridge_dynamic_values[i]);
    e[5] = ValueSlot::valid(s_bridge_dynamic_values[i]) ? 1 : 0;
  }
}

void interp_bridge_rb_state_load(const uint8_t *src) {
  if (!src || memcmp(src, "SRBI", 4) != 0) return;
  B.resume_offered = false;  // a stop of the state left behind
  B.apu_pending_master = get_u64(src + 8);
  g_interp_bridge_write_epoch = get_u64(src + 16);
  B.continuous_read_epoch = get_u64(src + 24);
  B.dynamic_progress_epoch = get_u64(src + 32);
  B.bus_master = get_u64(src + 40);
  B.bus_cycles = get_u32(src + 48);
  B.bus_timing_active = get_u32(src + 52) != 0;
  B.lle_resume_pc24 = get_u32(src + 56) & 0xFFFFFF;
  B.lle_wai_yield = get_u32(src + 60) != 0;
  interp_bridge_set_master_deadline(get_u64(src + 64));
  for (int i = 0; i < 64; i++) {
    const uint8_t *e = src + 72 + 8 * i;
    s_bridge_dynamic_values[i] = ValueSlot::of(e[5] != 0, get_u32(e), e[4]);
  }
}

void interp_bridge_session_reset() {
  // Time owed to a console of the session before is dropped, not settled.
  B.sync_owed = 0;
  B.sync_owed_to = 0;
  interp_bridge_reset_between_frames();
  interp_bridge_reset_dynamic_cache();
  uint8_t fresh[kInterpBridgeRbStateSize] = {'S', 'R', 'B', 'I'};
  interp_bridge_rb_state_load(fresh);
}

int interp816_opcode_hook() { return 0; }

bool rtl_aot_node_denied(uint32_t pc24) { return in_file_targets(pc24 & 0xFFFFFF); }

void interp_bridge_reload_switches() {
  cpu_dispatch_changed();
  s_switches.env_bounce = -1;
  s_switches.interp_target_read = 0;
  s_switches.interp_target_valid = false;
  s_switches.apu_port_diag = -1;
  s_switches.apu_port_diag_writes = 0;
  s_switches.trap_yield_read = 0;
  s_switches.trap_yield_valid = false;
  free(s_interp_file_targets);
  s_interp_file_targets = nullptr;
  s_interp_file_count = 0;
  s_switches.file_targets_loaded = false;
  s_switches.hook_table_full_said = false;
  interp_run_core_reload_switches();
}

// ---- Services of the run core ----

bool interp_bridge_bounce_excluded(uint32_t target24) {
  target24 &= 0xFFFFFF;
  if (!s_switches.interp_target_read) {
    s_switches.interp_target_read = 1;
    const char *v = getenv("QUELLFORGE_LLE_INTERP_TARGET");
    char *end = nullptr;
    if (v && *v) {
      unsigned long t = strtoul(v, &end, 16);
      if (end != v) {
        s_switches.interp_target_valid = true;
        s_switches.interp_target = (uint32_t)t & 0xFFFFFF;
      }
    }
  }
  if (!s_switches.interp_target_valid && s_lle_bounce_exclusion_count == 0 && s_switches.file_targets_loaded && s_interp_file_count == 0)
    return false;
  const uint32_t low23 = target24 & 0x7FFFFF;
  if (s_switches.interp_target_valid && (s_switches.interp_target & 0x7FFFFF) == low23) return true;
  for (int i = 0; i < s_lle_bounce_exclusion_count; i++)
    if ((s_lle_bounce_exclusions[i] & 0x7FFFFF) == low23) return true;
  return in_file_targets(target24);
}

const char *interp_bridge_scope_name(uint32_t pc24) {
  pc24 &= 0xFFFFFF;
  uint32_t slot = (uint32_t)(pc24 * 0x9E3779B1u) >> 20;
  for (int probe = 0; probe < kScopeSlots; probe++) {
    const uint32_t at = (slot + (uint32_t)probe) & (kScopeSlots - 1);
    uint32_t &key = s_scope_keys[at];
    if (!(key & kScopeUsed)) {
      key = kScopeUsed | pc24;
      snprintf(s_scope_names[at], sizeof s_scope_names[at], "interp@$%06X", pc24);
      return s_scope_names[at];
    }
    if (key == (kScopeUsed | pc24)) return s_scope_names[at];
  }
  return kScopeTableFull;
}


bool interp_bridge_run_pre_opcode_hooks(CpuState *cpu, uint32_t *pc24) {
  bool ran = false;
  const uint32_t key = *pc24 & 0x7FFFFF;
  for (int i = 0; i < s_pre_opcode_hook_count; i++) {
    if (s_pre_opcode_hooks[i].addr != key) continue;
    s_pre_opcode_hooks[i].fn(cpu, *pc24);
    ran = true;
    if (B.pre_opcode_redirect_valid) {
      B.pre_opcode_redirect_valid = false;
      *pc24 = B.pre_opcode_redirect_pc24;
      break;
    }
  }
  return ran;
}
