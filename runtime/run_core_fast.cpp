// Fast paths, gates and traces of the instruction loop (see run_core_fast.h).
#include "runtime/run_core_fast.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/audio/apu_sync.h"
#include "console/cart/cart.h"
#include "console/cart/sdd1.h"
#include "console/cpu/interp816.h"
#include "console/snes/snes.h"
#include "runtime/cpu_bus.h"
#include "runtime/cpu_state.h"
#include "runtime/interp_bridge.h"
#include "runtime/scheduler.h"
#include "runtime/tier2_capture.h"

namespace {

InterpBridgeState &B = g_interp_bridge;

constexpr uint64_t kFrameMaster = 357368;
constexpr uint64_t kLineMaster = 1364;
constexpr uint64_t kVffChunk = 188220;
constexpr int kVffMaxChunks = 64;

// The fast paths' own state, all of it host-side (no snapshot holds it and
// the session reset leaves it): the switches read once from the
// environment (-1: not read), the check of the game's code the D9FF path
// relies on, made once, and the diagnostics' switches and reports.
// run_core_fast_reload_switches puts it back as a fresh process has it.
struct RunCoreFastState {
  int no_d9ff = -1;
  int no_pollgate = -1;
  int no_vff = -1;
  int vff_log = -1;
  int d9ff_bytes = -1;  // -1 unchecked, else 0 or 1

  // Diagnostic switches.
  bool diag_read;
  bool ibr_valid;
  uint32_t ibr_lo, ibr_hi;
  long ibr_frame = -1;
  bool interp_trace, dtrace, xce, c2watch, yield_diag;
  bool cyc_valid;
  uint32_t cyc_lo, cyc_hi;
  int low_exec_reports, cop_reports, yield_diag_reports;
  uint32_t c2watch_steps;
};
RunCoreFastState s_fast;

bool flag_on(const char *v) { return v && *v && v[0] != '0'; }

bool switch_on(const char *name, int *cache) {
  if (*cache < 0) *cache = flag_on(getenv(name)) ? 1 : 0;
  return *cache == 1;
}

bool parse_range(const char *v, uint32_t *lo, uint32_t *hi) {
  unsigned long a, b;
  if (!v || sscanf(v, "%lx-%lx", &a, &b) != 2) return false;
  *lo = (uint32_t)a;
  *hi = (uint32_t)b;
  return true;
}

void read_diag_switches() {
  if (s_fast.diag_read) return;
  s_fast.diag_read = true;
  s_fast.ibr_valid = parse_range(getenv("QUELLFORGE_IBRWATCH"), &s_fast.ibr_lo, &s_fast.ibr_hi);
  const char *f = getenv("QUELLFORGE_IBRWATCH_FRAME");
  s_fast.ibr_frame = f && *f ? strtol(f, nullptr, 0) : -1;
  s_fast.interp_trace = getenv("QUELLFORGE_INTERP_TRACE") != nullptr;
  s_fast.dtrace = getenv("QUELLFORGE_INTERP_DTRACE") != nullptr;
  s_fast.xce = getenv("QUELLFORGE_XCE_TRACE") != nullptr;
  s_fast.c2watch = getenv("QUELLFORGE_C2WATCH") != nullptr;
  s_fast.yield_diag = getenv("QUELLFORGE_YIELD_DIAG") != nullptr;
  s_fast.cyc_valid = parse_range(getenv("QUELLFORGE_CYC_WATCH"), &s_fast.cyc_lo, &s_fast.cyc_hi);
  g_run_core_diag_quiet =
      !(s_fast.ibr_valid || s_fast.interp_trace || s_fast.dtrace || s_fast.xce || s_fast.c2watch || s_fast.cyc_valid || s_fast.yield_diag);
}

inline uint8_t code8(CpuState *cpu, uint32_t pc24, uint32_t k) {
  return cpu_read8(cpu, (uint8_t)(pc24 >> 16), (uint16_t)(pc24 + k));
}

inline uint32_t pc_of(const InterpCpu *ic) { return (uint32_t)ic->pb << 16 | ic->pc; }

// Charges one fast-path instruction and brings the console up to it.
void charge(CpuState *cpu, uint32_t cycles, uint64_t clocks) {
  const uint64_t before = cpu->master;
  cpu->cycles += cycles;
  cpu->master += clocks;
  snes_refresh_charge();
  cpu->master_at_block = cpu->master;
  if (g_snes) {
    snes_sync_master_clock(g_snes, cpu->master);
    if (g_snes->cart) cart_sync_coprocessors(g_snes->cart, cpu->master);
  }
  B.apu_pending_master += cpu->master - before;
  if (B.apu_pending_master >= interp_apu_flush_thresh()) bridge_apu_flush_deferred();
}

bool d9ff_bytes_ok(CpuState *cpu) {
  if (s_fast.d9ff_bytes < 0) {
    static const uint8_t kWant[4] = {0xA5, 0xD9, 0xF0, 0xFC};
    s_fast.d9ff_bytes = 1;
    for (uint32_t k = 0; k < 4; k++)
      if (code8(cpu, 0xC084B2, k) != kWant[k]) s_fast.d9ff_bytes = 0;
  }
  return s_fast.d9ff_bytes == 1;
}

constexpr uint32_t kVffAddrs[] = {0xC0849E, 0xC084A1, 0xC084A3, 0xC084A6, 0xC20B51, 0xC20B57, 0xC20B82, 0xC20B87,
                                  0xC2DB39, 0xC2DB3E, 0xC618D1, 0xC618D6, 0xC8F40F, 0xC8F414, 0xC8F425, 0xC8F42A,
                                  0xCA6D13, 0xCA6D18, 0xCC0538, 0xCC053D, 0xCC054E, 0xCC0553};

bool vff_listed(uint32_t pc24) {
  if (pc24 < 0xC00000 || pc24 > 0xCCFFFF) return false;
  for (uint32_t a : kVffAddrs)
    if (a == pc24) return true;
  return false;
}

constexpr uint16_t kPollGateAddrs[] = {0xE02C, 0xE06B, 0xE50D, 0xE526, 0xE609};

}  // namespace

bool run_core_d9ff_enabled() { return !switch_on("QUELLFORGE_NO_D9FF", &s_fast.no_d9ff); }
bool run_core_pollgate_enabled() { return !switch_on("QUELLFORGE_NO_POLLGATE", &s_fast.no_pollgate); }
bool run_core_vblank_ff_enabled() { return !switch_on("QUELLFORGE_NO_VBLANK_FF", &s_fast.no_vff); }
bool run_core_vff_log() { return switch_on("QUELLFORGE_VFF_LOG", &s_fast.vff_log); }

void run_core_fast_reload_switches() {
  s_fast.no_d9ff = s_fast.no_pollgate = s_fast.no_vff = s_fast.vff_log = -1;
  s_fast.d9ff_bytes = -1;
  s_fast.diag_read = false;
  g_run_core_diag_quiet = false;
  s_fast.low_exec_reports = s_fast.cop_reports = s_fast.yield_diag_reports = 0;
  s_fast.c2watch_steps = 0;
}

// ---- D9FF ----

D9ffResult run_core_d9ff(CpuState *cpu, InterpCpu *ic, uint64_t deadline, bool first_step) {
  uint32_t pc24 = pc_of(ic);
  if (!run_core_d9ff_at(pc24)) return D9ffResult::kNotTaken;
  // The loop reads $00D9 through the direct page, so it only stands for
  // LDA $D9 while D is 0.
  if (ic->e || ic->i || !ic->m || ic->d != 0 || B.bus_timing_active) return D9ffResult::kNotTaken;
  if (!g_snes || !g_snes->v_irq_enabled || g_snes->v_timer != 216) return D9ffResult::kNotTaken;
  if (!run_core_d9ff_enabled() || !d9ff_bytes_ok(cpu)) return D9ffResult::kNotTaken;

  bool ran = !first_step;
  // The interrupt poll after each instruction as the interpreter has it
  // (after the one before the loop too).
  B.poll_end = cpu->master;
  auto step = [&](uint8_t op) {
    charge(cpu, 3, 18);
    B.poll_op = op;
    B.poll_i = ic->i;
    B.poll_cycles = 3;
    B.poll_end = cpu->master;
  };
  for (;;) {
    if ((ran && g_snes->irq_flag && interp_bridge_interrupt_polled(cpu, snes_irq_signal(g_snes), true)) ||
        (deadline && cpu->master >= deadline))
      return D9ffResult::kStopped;
    ran = true;
    if (pc24 == 0xC084B2) {
      const uint8_t v = g_ram[0x00D9];
      ic->a = (uint16_t)((ic->a & 0xFF00) | v);
      ic->z = v == 0;
      ic->n = (v & 0x80) != 0;
      pc24 = 0xC084B4;
      ic->pc = 0x84B4;
      step(0xA5);
    } else if (ic->z) {
      pc24 = 0xC084B2;
      ic->pc = 0x84B2;
      step(0xF0);
    } else {
      ic->pc = 0x84B6;
      charge(cpu, 2, 12);
      B.poll_op = 0xF0;
      B.poll_i = ic->i;
      B.poll_cycles = 2;
      return D9ffResult::kLeft;
    }
  }
}

// ---- Vertical-blank fast-forward ----

bool run_core_vblank_ff(CpuState *cpu, const InterpCpu *ic) {
  const uint32_t pc24 = pc_of(ic);
  if (!vff_listed(pc24) || !g_snes || !run_core_vblank_ff_enabled()) return false;
  Snes *snes = g_snes;
  const uint64_t intra = cpu->master % kFrameMaster;
  const unsigned v = snes->v_pos, h = snes->h_pos;
  if (run_core_vff_log())
    fprintf(stderr, "[VFF] entry f=%d pc=%06X m=%llu intra=%llu v=%u h=%u beamML=%llu apu_pend=%llu\n",
            snes_frame_counter, pc24, (unsigned long long)cpu->master, (unsigned long long)intra, v, h,
            (unsigned long long)snes->master_clock, (unsigned long long)B.apu_pending_master);
  if (snes_frame_counter <= 10 || snes->h_irq_enabled) return false;

  // LDA $4212 / Bxx back, or LDA $xx:4212 / Bxx back.
  uint64_t period;
  uint8_t branch;
  if (code8(cpu, pc24, 0) == 0xAD && code8(cpu, pc24, 1) == 0x12 && code8(cpu, pc24, 2) == 0x42 &&
      code8(cpu, pc24, 4) == 0xFB) {
    period = 42;
    branch = code8(cpu, pc24, 3);
  } else if (code8(cpu, pc24, 0) == 0xAF && code8(cpu, pc24, 1) == 0x12 && code8(cpu, pc24, 2) == 0x42 &&
             code8(cpu, pc24, 5) == 0xFA) {
    period = 48;
    branch = code8(cpu, pc24, 4);
  } else {
    return false;
  }

  const unsigned vt = snes->v_timer;
  int64_t ahead;  // clocks to the moment the loop can end
  if (branch == 0x10 && v >= 1 && v <= 224) {
    if (snes->v_irq_enabled && v < vt && vt <= 224)
      ahead = (int64_t)(vt * kLineMaster) - (int64_t)intra - 1;
    else if ((int64_t)306900 - (int64_t)intra >= (int64_t)period)
      ahead = (int64_t)306899 - (int64_t)intra + (int64_t)period;
    else
      return false;
  } else if (branch == 0x30 && v >= 225 && v <= 261) {
    if (snes->v_irq_enabled && vt > v && vt <= 261) return false;
    ahead = (int64_t)kFrameMaster - (int64_t)intra;
  } else {
    return false;
  }
  if (ahead < (int64_t)period) return false;
  const uint64_t skip = (uint64_t)ahead / period * period;
  const uint64_t target = cpu->master + skip;
  if (run_core_vff_log())
    fprintf(stderr, "[VFF] fire f=%d pc=%06X m=%llu v=%u h=%u d=%llu target=%llu skip=%llu\n", snes_frame_counter,
            pc24, (unsigned long long)cpu->master, v, h, (unsigned long long)ahead, (unsigned long long)target,
            (unsigned long long)skip);

  uint64_t rest = skip;
  for (int k = 0; k < kVffMaxChunks && rest > 0; k++) {
    const uint64_t chunk = rest < kVffChunk ? rest : kVffChunk;
    B.apu_pending_master += chunk;
    rest -= chunk;
    bridge_apu_flush();
  }
  cpu->master = target;
  // The loop periods already stand for the refresh time of the skipped span.
  snes_refresh_exempt();
  cpu->master_at_block = cpu->master;
  snes_sync_master_clock(snes, cpu->master);
  if (snes->cart) cart_sync_coprocessors(snes->cart, cpu->master);
  return true;
}

// ---- Quiescence ring ----

bool run_core_quiescence_check(QuiescenceRing *ring, const InterpCpu *ic) {
  if (!ring->cleared) {
    memset(ring->e, 0, sizeof ring->e);
    ring->cleared = true;
    ring->step = 0;
  }
  QuiescenceEntry now{};
  now.pc24 = pc_of(ic);
  now.a = ic->a;
  now.x = ic->x;
  now.y = ic->y;
  now.s = ic->s;
  now.d = ic->d;
  now.db = ic->db;
  now.pb = ic->pb;
  const uint8_t flags[9] = {ic->c, ic->z, ic->v, ic->n, ic->i, ic->dflag, ic->xflag, ic->m, ic->e};
  memcpy(now.flags, flags, sizeof flags);
  now.write_epoch = g_interp_bridge_write_epoch;
  now.read_epoch = interp_bridge_continuous_read_epoch();
  now.step = ring->step;
  now.valid = true;

  const QuiescenceEntry *match = nullptr;
  for (const QuiescenceEntry &e : ring->e) {
    if (!e.valid || now.step - e.step > 256) continue;
    if (e.pc24 != now.pc24 || e.a != now.a || e.x != now.x || e.y != now.y || e.s != now.s || e.d != now.d ||
        e.db != now.db || e.pb != now.pb || memcmp(e.flags, now.flags, sizeof now.flags) != 0 ||
        e.write_epoch != now.write_epoch || e.read_epoch != now.read_epoch)
      continue;
    if (e.count >= 1) return true;
    match = &e;
  }
  now.count = match ? match->count + 1 : 0;
  ring->e[ring->step % 64] = now;
  ring->step++;
  return false;
}

// ---- Gates ----

bool run_core_gate(CpuState *cpu, const InterpCpu *ic, uint32_t *resume_pc24) {
  const uint32_t pc24 = pc_of(ic);
  const uint8_t op = code8(cpu, pc24, 0);

  // Poll loops: LDA/BIT abs / BPL|BMI back.
  if ((op == 0xAD || op == 0x2C) && run_core_pollgate_enabled()) {
    const uint16_t lo16 = (uint16_t)pc24;
    bool listed = false;
    for (uint16_t a : kPollGateAddrs) listed |= a == lo16;
    const uint8_t br = code8(cpu, pc24, 3);
    if (listed && (br == 0x10 || br == 0x30) && code8(cpu, pc24, 4) == 0xFB) {
      const uint16_t abs = (uint16_t)(code8(cpu, pc24, 1) | code8(cpu, pc24, 2) << 8);
      const uint16_t w = cpu_read16(cpu, ic->db, abs);
      const bool negative = (w & 0x8000) != 0;
      if ((br == 0x10 && !negative) || (br == 0x30 && negative)) {
        *resume_pc24 = pc24;
        return true;
      }
    }
  }

  // CMP abs / BEQ back while the memory already equals A.
  if (op == 0xCD && code8(cpu, pc24, 3) == 0xF0 && code8(cpu, pc24, 4) == 0xFB) {
    const uint16_t abs = (uint16_t)(code8(cpu, pc24, 1) | code8(cpu, pc24, 2) << 8);
    const bool equal = ic->m ? cpu_read8(cpu, ic->db, abs) == (uint8_t)ic->a : cpu_read16(cpu, ic->db, abs) == ic->a;
    if (equal) {
      *resume_pc24 = pc24;
      return true;
    }
  }

  // LDA $4218 / BNE +5 / LDA $4219 / BEQ back: stop at the branch while Z is set.
  if (op == 0xF0 && (code8(cpu, pc24, 1) & 0x80) && ic->z) {
    static const uint8_t kBefore[8] = {0xAD, 0x18, 0x42, 0xD0, 0x05, 0xAD, 0x19, 0x42};
    const uint32_t from = (pc24 & 0xFF0000) | (uint16_t)(pc24 - 8);
    bool same = true;
    for (uint32_t k = 0; k < 8 && same; k++) same = code8(cpu, from, k) == kBefore[k];
    if (same) {
      const int8_t off = (int8_t)code8(cpu, pc24, 1);
      *resume_pc24 = (pc24 & 0xFF0000) | (uint16_t)(pc24 + 2 + off);
      return true;
    }
  }
  return false;
}

// ---- Yield-address hand-off ----

bool run_core_yield_handoff(CpuState *cpu, const InterpCpu *ic, uint32_t steps) {
  if (B.interp_bridge_depth <= 1 || B.sched_yield_pc == 0 || B.bounce_owner_depth <= 0) return false;
  const uint32_t pc24 = pc_of(ic);
  const uint16_t flag_addr = B.sched_yield_flag_addr;
  bool here = pc24 == B.sched_yield_pc;
  if (!here && steps >= 16 && code8(cpu, pc24, 0) == 0xAD && code8(cpu, pc24, 3) == 0xD0 &&
      code8(cpu, pc24, 4) == 0xFB)
    here = (uint16_t)(code8(cpu, pc24, 1) | code8(cpu, pc24, 2) << 8) == flag_addr;
  if (!here) return false;
  const uint8_t flag = cpu_read8(cpu, 0, flag_addr);
  read_diag_switches();
  if (s_fast.yield_diag && pc24 == B.sched_yield_pc && s_fast.yield_diag_reports < 64) {
    s_fast.yield_diag_reports++;
    fprintf(stderr, "[yield_diag] pc=$%06X flag=$%02X want=$%02X m=%u x=%u db=$%02X sp=$%04X a=$%04X z=%u\n", pc24,
            flag, B.sched_yield_flag_value, ic->m, ic->xflag, ic->db, ic->s, ic->a, ic->z);
  }
  if (flag != B.sched_yield_flag_value) return false;
  if (s_fast.ibr_valid)
    fprintf(stderr, "[ibr] nested yield hand-off -> $%06X sp=$%04X flag=$%02X owner_depth=%d\n", pc24, ic->s, flag,
            B.bounce_owner_depth);
  B.unwind_active = true;
  B.unwind_pc24 = pc24;
  B.unwind_owner_depth = B.bounce_owner_depth;
  B.unwind_is_deadline = false;
  B.next_unwind_is_deadline = false;
  return true;
}

// ---- Diagnostic traces ----

bool g_run_core_diag_quiet;

void run_core_diag_begin_full(RunCoreDiag *diag, const CpuState *cpu, uint32_t start_pc24) {
  read_diag_switches();
  *diag = RunCoreDiag{};
  if (g_run_core_diag_quiet) return;
  diag->ibr = s_fast.ibr_valid && start_pc24 >= s_fast.ibr_lo && start_pc24 <= s_fast.ibr_hi &&
              (s_fast.ibr_frame < 0 || s_fast.ibr_frame == snes_frame_counter);
  diag->interp_trace = s_fast.interp_trace;
  diag->dtrace = s_fast.dtrace;
  diag->xce = s_fast.xce;
  diag->c2watch = s_fast.c2watch;
  diag->cyc = s_fast.cyc_valid;
  diag->yield_diag = s_fast.yield_diag;
  diag->any = diag->ibr || diag->interp_trace || diag->dtrace || diag->xce || diag->c2watch || diag->cyc;
  if (diag->ibr)
    fprintf(stderr, "[ibr] ENTER frame=%d pc=$%06X s_exit=$%04X cpu->S=$%04X\n", snes_frame_counter, start_pc24,
            B.owner_exit_s, cpu->s);
}

namespace {

void print_prior(const InterpTraceStep *ring, long total) {
  const long n = total < 8 ? total : 8;
  for (long k = total - n; k < total; k++) {
    const InterpTraceStep &t = ring[k % kInterpTraceRing];
    fprintf(stderr, " $%06X/%02X", t.pc24, t.op);
  }
  fprintf(stderr, "\n");
}

}  // namespace

void run_core_diag_before(const RunCoreDiag &diag, CpuState *cpu, const InterpCpu *ic, uint32_t pc24, uint8_t op,
                          const InterpTraceStep *ring, long total) {
  if (diag.interp_trace) {
    // The ring already holds this step; the one before it is total - 2.
    if (total >= 2 && s_fast.low_exec_reports < 8) {
      const InterpTraceStep &prev = ring[(total - 2) % kInterpTraceRing];
      if ((prev.pc24 & 0x8000) && !(pc24 & 0x8000)) {
        s_fast.low_exec_reports++;
        fprintf(stderr, "[interp_low_exec] from=$%06X/%02X to=$%06X m=%u x=%u db=$%02X sp=$%04X a=$%04X prior:",
                prev.pc24, prev.op, pc24, ic->m, ic->xflag, ic->db, ic->s, ic->a);
        print_prior(ring, total - 1);
      }
    }
    if (op == 0x02 && s_fast.cop_reports < 8) {
      s_fast.cop_reports++;
      fprintf(stderr, "[interp_cop] pc=$%06X m=%u x=%u db=$%02X sp=$%04X a=$%04X prior:", pc24, ic->m, ic->xflag,
              ic->db, ic->s, ic->a);
      print_prior(ring, total - 1);
    }
  }
  if (diag.c2watch && pc24 >= 0xC2FC40 && pc24 <= 0xC2FF00 && s_fast.c2watch_steps < 3000) {
    s_fast.c2watch_steps++;
    Sdd1 *sdd1 = g_snes && g_snes->cart ? g_snes->cart->sdd1 : nullptr;
    uint8_t r[4];
    for (int k = 0; k < 4; k++) r[k] = sdd1 ? sdd1_read(sdd1, (uint16_t)(0x4804 + k)) : 0xFF;
    fprintf(stderr,
            "[c2w] f=%d pc=$%06X m=%u x=%u e=%u db=$%02X sp=$%04X a=$%04X b=%02X %02X %02X %02X r4804=%02X "
            "r4805=%02X r4806=%02X r4807=%02X\n",
            snes_frame_counter, pc24, ic->m, ic->xflag, ic->e, ic->db, ic->s, ic->a, op, code8(cpu, pc24, 1),
            code8(cpu, pc24, 2), code8(cpu, pc24, 3), r[0], r[1], r[2], r[3]);
  }
}

void run_core_diag_after(const RunCoreDiag &diag, const InterpCpu *ic, uint32_t pc24, uint8_t op, uint16_t d_before,
                         uint16_t s_before, uint8_t e_before, uint32_t cycles, uint32_t bus_xfers, uint64_t bus_master,
                         uint32_t internal, uint64_t master_delta) {
  if (diag.dtrace && ic->d != d_before)
    fprintf(stderr, "[interp_d] f=%d pc=$%06X op=$%02X D=$%04X->$%04X S=$%04X->$%04X\n", snes_frame_counter, pc24,
            op, d_before, ic->d, s_before, ic->s);
  if (diag.xce && op == 0xFB)
    fprintf(stderr, "[xce] f=%d pc=$%06X e=%d->%d sp=$%04X\n", snes_frame_counter, pc24, e_before, ic->e, ic->s);
  if (diag.cyc && pc24 >= s_fast.cyc_lo && pc24 <= s_fast.cyc_hi)
    fprintf(stderr, "[cyc] f=%d pc=$%06X op=$%02X cyc=%d bus_xfers=%u bus_master=%llu internal=%u master_delta=%llu\n",
            snes_frame_counter, pc24, op, (int)cycles, bus_xfers, (unsigned long long)bus_master, internal,
            (unsigned long long)master_delta);
}
