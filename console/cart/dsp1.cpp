// DSP-1 coprocessor: record life cycle, firmware search and loading, clock
// synchronisation, the signal-processor interpreter that runs a player's
// firmware image, and the host protocol of the firmware-free engine.
#include "console/cart/dsp1.h"

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/saveload.h"
#include "platform/platform.h"

// dsp1_saveload hands whole structs to the stream by address, so the host's byte order is the
// stored one.
static_assert(std::endian::native == std::endian::little,
              "snapshot blocks are moved in place and are little-endian");

namespace {

// Roughly 2.83 master clocks pass per DSP cycle; dsp1_sync converts between these two rates and
// carries the remainder.
constexpr uint64_t kMasterHz = 21477272;
constexpr uint64_t kDspHz = 7600000;
// Largest delay any command sets after its parameters.
constexpr uint32_t kMaxBusy = 529;

bool s_guard_reported = false;
// -1 until the environment has been looked at; after that the answer stays fixed for the process.
int s_timing_trace = -1;

bool timing_trace_on() {
  if (s_timing_trace < 0) {
    const char *v = getenv("QUELLFORGE_DSP1_TIMING_TRACE");
    s_timing_trace = (v && v[0] == '1') ? 1 : 0;
  }
  return s_timing_trace == 1;
}

// Clears the register block, both flag sets and the clock state.
void clear_processor(Dsp1 *d) {
  // Data RAM, the firmware image and the engine block are left alone. With synced_master at 0, the
  // next dsp1_sync measures its gap from master time 0.
  memset(&d->regs, 0, sizeof(d->regs));
  memset(&d->flags_a, 0, sizeof(d->flags_a));
  memset(&d->flags_b, 0, sizeof(d->flags_b));
  d->owed_cycles = 0;
  d->clock_remainder = 0;
  d->synced_master = 0;
}

// Engine reset: everything in the engine block zeroed, the host sees an idle
// chip with 8-bit transfers ($84).
void hle_reset(Dsp1 *d) {
  // Must come after clear_processor where both are called, since that would clear drc and rqm
  // again.
  memset(&d->hle, 0, sizeof(d->hle));
  d->regs.drc = 1;
  d->regs.drs = 0;
  d->regs.rqm = 1;
}

// The host sees only the upper half of the 16-bit status, which holds rqm, the user flags, drs,
// dma_mode, drc and the serial controls.
uint8_t status_byte(const Dsp1 *d) { return static_cast<uint8_t>(status_pack(&d->regs) >> 8); }

// ---------------------------------------------------------------------------
// Signal-processor interpreter

uint16_t read_source(Dsp1 *d, unsigned src) {
  Dsp1Regs &r = d->regs;
  switch (src) {
    case 0: return r.trb;
    case 1: return r.a;
    case 2: return r.b;
    case 3: return r.tr;
    case 4: return r.dp;
    case 5: return r.rp;
    case 6: return d->data_rom[r.rp & 0x3FF];
    // Saturation value for accumulator a: s1 holds the sign left by the first overflow. $7FFF + 1
    // wraps to $8000 and sets s1, which picks $7FFF here.
    case 7: return d->flags_a.s1 ? 0x7FFF : 0x8000;
    // Taking dr this way also raises rqm to ask the host for the next transfer; source 9 reads it
    // without that.
    case 8: r.rqm = 1; return r.dr;
    case 9: return r.dr;
    case 10: return status_pack(&r);
    case 11:
    case 12: return r.si;
    case 13: return r.k;
    case 14: return r.l;
    default: return d->data_ram[r.dp & 0xFF];
  }
}

// Pointers are cut to their range on the way in, so dp stays below 256 and rp below 1024. Writing
// dr raises rqm, which tells the host that a word is waiting.
void write_dest(Dsp1 *d, unsigned dst, uint16_t v) {
  Dsp1Regs &r = d->regs;
  switch (dst) {
    case 0: break;
    case 1: r.a = v; break;
    case 2: r.b = v; break;
    case 3: r.tr = v; break;
    case 4: r.dp = v & 0xFF; break;
    case 5: r.rp = v & 0x3FF; break;
    case 6: r.dr = v; r.rqm = 1; break;
    case 7: {
      // A status write cannot change rqm or drs. drs is sampled before drc changes, through
      // status_pack, which reports it as 0 in 8-bit mode; a switch to 16-bit transfers therefore
      // begins with the low byte.
      uint8_t drs_seen = (status_pack(&r) >> 12) & 1;
      r.p0 = v & 1;
      r.p1 = (v >> 1) & 1;
      r.ei = (v >> 7) & 1;
      r.serial_in_ctl = (v >> 8) & 1;
      r.serial_out_ctl = (v >> 9) & 1;
      r.drc = (v >> 10) & 1;
      r.dma_mode = (v >> 11) & 1;
      r.usf0 = (v >> 13) & 1;
      r.usf1 = (v >> 14) & 1;
      r.drs = drs_seen;
      break;
    }
    case 8:
    case 9: r.so = v; break;
    case 10: r.k = v; break;
    // Both factors load in one move, so the product that dsp1_step forms right afterwards is of a
    // fresh pair. Here l comes from the data ROM; in the next case k comes from data RAM with bit
    // 6 of dp forced on, so dp $05 reads word $45.
    case 11: r.k = v; r.l = d->data_rom[r.rp & 0x3FF]; break;
    case 12: r.k = d->data_ram[(r.dp | 0x40) & 0xFF]; r.l = v; break;
    case 13: r.l = v; break;
    case 14: r.trb = v; break;
    default: d->data_ram[r.dp & 0xFF] = v; break;
  }
}

// Sets z, s0 and s1 for any ALU operation but 0.
void common_flags(Dsp1Flags &f, const Dsp1Flags &old, uint16_t result) {
  f.z = result == 0;
  f.s0 = (result >> 15) & 1;
  // While ov1 is set, s1 is frozen and remembers which way the first overflow went.
  f.s1 = old.ov1 ? old.s1 : f.s0;
}

void logical_flags(Dsp1Flags &f) { f.c = f.ov0 = f.ov1 = 0; }

void arith_flags(Dsp1Flags &f, const Dsp1Flags &old, uint16_t q, uint16_t p, uint16_t r,
                 bool subtract) {
  // An addition overflows when the result's sign differs from both operands, a subtraction when
  // the operands' signs differ and the result's sign differs from q.
  uint16_t ov = subtract ? ((q ^ r) & (q ^ p)) : ((q ^ r) & (p ^ r));
  f.ov0 = (ov >> 15) & 1;
  // Bit 15 of q ^ p ^ r is the carry into that bit; combined with the overflow it gives the carry
  // or borrow out. For $FFFF + 1 the carry in is 1 and there is no overflow, so c is 1.
  f.c = f.ov0 ^ (((q ^ p ^ r) >> 15) & 1);
  // A second overflow in the opposite direction cancels the first. $7FFF + 1 = $8000 sets ov1 and
  // s1; $8000 - 1 = $7FFF then overflows back with s0 = 0, so ov1 clears.
  if (f.ov0 && old.ov1)
    f.ov1 = old.s1 == f.s0;
  else
    f.ov1 = old.ov1 | f.ov0;
}

// Works on the accumulator that acc picks, with its own flag set. The carry in comes from the
// other accumulator's flags, so a 32-bit sum can add the low words in one and the high words in
// the other. Operation 0 is filtered out by dsp1_op.
void run_alu(Dsp1 *d, unsigned op, unsigned acc, uint16_t p) {
  uint16_t &q = acc ? d->regs.b : d->regs.a;
  Dsp1Flags &f = acc ? d->flags_b : d->flags_a;
  const uint8_t other_c = acc ? d->flags_a.c : d->flags_b.c;
  // A copy, because f is updated in steps below while the flag rules still need the old values.
  const Dsp1Flags old = f;
  const uint16_t qv = q;
  uint16_t r = 0;
  switch (op) {
    case 1: r = p | qv; break;
    case 2: r = p & qv; break;
    case 3: r = p ^ qv; break;
    case 4: r = static_cast<uint16_t>(qv - p); break;
    case 5: r = static_cast<uint16_t>(qv + p); break;
    case 6: r = static_cast<uint16_t>(qv - p - other_c); break;
    case 7: r = static_cast<uint16_t>(qv + p + other_c); break;
    // p becomes the 1 actually used, so the overflow and carry rules below see the true operand.
    case 8: p = 1; r = static_cast<uint16_t>(qv - 1); break;
    case 9: p = 1; r = static_cast<uint16_t>(qv + 1); break;
    case 10: r = static_cast<uint16_t>(~qv); break;
    case 11: r = static_cast<uint16_t>((qv >> 1) | (qv & 0x8000)); break;
    case 12: r = static_cast<uint16_t>((qv << 1) | other_c); break;
    case 13: r = static_cast<uint16_t>((qv << 2) | 3); break;
    case 14: r = static_cast<uint16_t>((qv << 4) | 15); break;
    // Operation 15 swaps the bytes: $1234 becomes $3412.
    default: r = static_cast<uint16_t>((qv >> 8) | (qv << 8)); break;
  }
  // Has to run before arith_flags, which reads the new s0.
  common_flags(f, old, r);
  switch (op) {
    case 4: case 6: case 8: arith_flags(f, old, qv, p, r, true); break;
    case 5: case 7: case 9: arith_flags(f, old, qv, p, r, false); break;
    case 11: f.c = qv & 1; f.ov0 = f.ov1 = 0; break;
    case 12: f.c = (qv >> 15) & 1; f.ov0 = f.ov1 = 0; break;
    case 13: case 14: logical_flags(f); f.z = 0; break;
    default: logical_flags(f); break;
  }
  q = r;
}

// From $080 to $0AE the codes are regular: adding 2 to a "clear" test makes it a "set" test, and
// adding 4 turns from a's flags to b's. $0B0-$0B3 test the low nibble of dp, which dsp1_op can
// step as a loop counter. An unlisted code does not jump.
bool jump_condition(const Dsp1 *d, unsigned cond) {
  const Dsp1Flags &fa = d->flags_a, &fb = d->flags_b;
  const Dsp1Regs &r = d->regs;
  switch (cond) {
    case 0x080: return !fa.c;
    case 0x082: return fa.c;
    case 0x084: return !fb.c;
    case 0x086: return fb.c;
    case 0x088: return !fa.z;
    case 0x08A: return fa.z;
    case 0x08C: return !fb.z;
    case 0x08E: return fb.z;
    case 0x090: return !fa.ov0;
    case 0x092: return fa.ov0;
    case 0x094: return !fb.ov0;
    case 0x096: return fb.ov0;
    case 0x098: return !fa.ov1;
    case 0x09A: return fa.ov1;
    case 0x09C: return !fb.ov1;
    case 0x09E: return fb.ov1;
    case 0x0A0: return !fa.s0;
    case 0x0A2: return fa.s0;
    case 0x0A4: return !fb.s0;
    case 0x0A6: return fb.s0;
    case 0x0A8: return !fa.s1;
    case 0x0AA: return fa.s1;
    case 0x0AC: return !fb.s1;
    case 0x0AE: return fb.s1;
    case 0x0B0: return (r.dp & 0x0F) == 0;
    case 0x0B1: return (r.dp & 0x0F) != 0;
    case 0x0B2: return (r.dp & 0x0F) == 0x0F;
    case 0x0B3: return (r.dp & 0x0F) != 0x0F;
    case 0x0B4: return !r.siack;
    case 0x0B6: return r.siack;
    case 0x0B8: return !r.soack;
    case 0x0BA: return r.soack;
    case 0x0BC: return !r.rqm;
    case 0x0BE: return r.rqm;
    default: return false;
  }
}

// Nine condition bits choose between jump, call and conditional jump, and the 11-bit target covers
// the 2048 program words. Code 0 is different: it goes to the address held in so and ignores the
// target field.
void run_jump(Dsp1 *d, uint32_t w) {
  Dsp1Regs &r = d->regs;
  unsigned cond = (w >> 13) & 0x1FF;
  uint16_t target = (w >> 2) & 0x7FF;
  switch (cond) {
    case 0x000: r.pc = r.so & 0x7FF; return;
    case 0x100:
    case 0x101: r.pc = target; return;
    case 0x140:
    case 0x141:
      // dsp1_step has already moved pc past this word, so it is the return address. The stack
      // wraps at 16 entries: a seventeenth nested call overwrites the oldest.
      r.stack[r.sp & 15] = r.pc;
      r.sp = (r.sp + 1) & 15;
      r.pc = target;
      return;
    default:
      if (jump_condition(d, cond)) r.pc = target;
      return;
  }
}

// One instruction counts as one cycle, so the difference is the time since the last finished
// transfer.
void trace_rqm_rise(Dsp1 *d) {
  unsigned long long cycles = d->instructions - d->trace_stage_start;
  fprintf(stderr, "[dsp1-timing] command=%02x stage=%u dsp_cycles=%llu\n", d->trace_command,
          d->trace_stage, cycles);
  int params;
  // Stage 1 follows the command byte and each parameter word adds one, so a command with 2
  // parameters computes in stage 3. The rise of rqm that ends this stage marks the computing time.
  if (dsp1_hle_command_shape(d->trace_command, &params, nullptr) && d->trace_stage == params + 1) {
    fprintf(stderr, "[dsp1-compute] command=%02x input=", d->trace_command);
    for (unsigned i = 0; i < d->trace_param_count && i < 7; ++i)
      fprintf(stderr, i ? ",%04x" : "%04x", d->trace_params[i]);
    fprintf(stderr, " dsp_cycles=%llu\n", cycles);
  }
}

void trace_transfer_done(Dsp1 *d) {
  if (!timing_trace_on()) return;
  d->trace_stage++;
  d->trace_stage_start = d->instructions;
}

// Host side of the data register while the firmware runs.
uint8_t firmware_read_dr(Dsp1 *d) {
  // In 8-bit mode each read clears rqm. In 16-bit mode the low byte goes first and drs marks that
  // the high byte is due; rqm falls only after the second read, so the firmware does not take half
  // a transfer for a whole one.
  Dsp1Regs &r = d->regs;
  if (r.drc) {
    r.rqm = 0;
    return static_cast<uint8_t>(r.dr);
  }
  if (!r.drs) {
    r.drs = 1;
    return static_cast<uint8_t>(r.dr);
  }
  r.drs = 0;
  r.rqm = 0;
  trace_transfer_done(d);
  return static_cast<uint8_t>(r.dr >> 8);
}

void firmware_write_dr(Dsp1 *d, uint8_t v) {
  Dsp1Regs &r = d->regs;
  if (r.drc) {
    // Sampled before rqm is cleared: only an 8-bit write made while rqm is high counts as a
    // command and restarts the trace.
    const bool command_byte = r.rqm;
    r.dr = static_cast<uint16_t>((r.dr & 0xFF00) | v);
    r.rqm = 0;
    if (command_byte) {
      d->command_counts[v]++;
      d->trace_command = v;
      d->trace_stage = 0;
      d->trace_param_count = 0;
    }
    trace_transfer_done(d);
    return;
  }
  if (!r.drs) {
    r.dr = static_cast<uint16_t>((r.dr & 0xFF00) | v);
    r.drs = 1;
    return;
  }
  r.dr = static_cast<uint16_t>((r.dr & 0x00FF) | (v << 8));
  r.drs = 0;
  r.rqm = 0;
  // Words past the seventh still reach the firmware through dr but are not kept for the trace.
  if (d->trace_param_count < 7) d->trace_params[d->trace_param_count++] = r.dr;
  trace_transfer_done(d);
}

// ---------------------------------------------------------------------------
// Host protocol of the firmware-free engine

// A data-register access at the same synced time as the previous one means
// the CPU polled without time passing; it still moves the chip on.
// Returns true when it brought busy to 0.
bool same_time_rule(Dsp1 *d) {
  // Without this, a CPU loop polling at one synced time would never see busy run out. From 14,
  // three such accesses leave 8, 2 and then 0, and the last one raises rqm.
  Dsp1Hle &h = d->hle;
  if (!h.access_seen || d->synced_master != h.last_access_master || h.busy == 0) return false;
  if (h.busy > 6) {
    h.busy -= 6;
    return false;
  }
  h.busy = 0;
  d->regs.rqm = 1;
  return true;
}

// Keeps the newest 32 accesses for the report in dsp1_hle_fail. The engine records a write before
// it takes effect and a read after, so the stored phase and positions are those before a write but
// after a read.
void record_access(Dsp1 *d, uint8_t data, bool is_write) {
  Dsp1HostAccess &a = d->access_ring[d->access_count % 32];
  a.master = d->synced_master;
  a.data = data;
  a.is_write = is_write ? 1 : 0;
  a.sr = status_byte(d);
  a.phase = d->hle.phase;
  a.command = d->hle.command;
  a.input_pos = d->hle.input_pos;
  a.output_pos = d->hle.output_pos;
  a.pad = 0;
  d->access_count++;
}

// The command is over: back to waiting for a command byte.
void end_command(Dsp1 *d) {
  Dsp1Hle &h = d->hle;
  h.wrote_during_output = 0;
  h.phase = kDsp1HleIdle;
  h.command = 0;
  h.input_count = h.output_count = 0;
  h.input_pos = h.output_pos = 0;
  // Command bytes travel in 8-bit mode. rqm stays low for three cycles, until dsp1_sync or
  // same_time_rule brings busy to 0 and raises it.
  d->regs.drc = 1;
  h.busy = 3;
  d->regs.rqm = 0;
}

// The phase decides what a byte means: idle takes it as a command, the parameter phase stores it
// in an input word, the result phase only counts it. rqm is not checked, so a byte written early
// is still taken.
void hle_write_dr(Dsp1 *d, uint8_t v) {
  Dsp1Hle &h = d->hle;
  Dsp1Regs &r = d->regs;
  same_time_rule(d);
  record_access(d, v, true);
  h.last_access_master = d->synced_master;
  h.access_seen = 1;

  switch (h.phase) {
    case kDsp1HleIdle: {
      d->command_counts[v]++;
      h.command = v;
      int params, results;
      // Without a known parameter count the bytes that follow could not be assigned, so the engine
      // stops.
      if (!dsp1_hle_command_shape(v, &params, &results)) {
        dsp1_hle_fail(d, v);
        return;
      }
      memset(h.inputs, 0, sizeof(h.inputs));
      h.input_pos = h.output_pos = 0;
      h.wrote_during_output = 0;
      h.input_count = static_cast<uint8_t>(params);
      h.output_count = static_cast<uint8_t>(results);
      // With parameters, 16-bit transfers begin at the low byte; without any, the command runs at
      // once.
      if (params > 0) {
        h.phase = kDsp1HleParams;
        r.drc = 0;
        r.drs = 0;
      } else if (!dsp1_hle_run_command(d)) {
        return;
      }
      // Lowers the rqm that dsp1_hle_run_command raised, so the host sees the chip busy for two
      // cycles.
      h.busy = 2;
      r.rqm = 0;
      return;
    }
    case kDsp1HleParams: {
      if (h.input_pos >= 2 * h.input_count || h.input_pos >= 2 * 7) return;  // cannot happen
      const unsigned pos = h.input_pos++;
      // Words arrive low byte first: $34 and then $12 give $1234.
      uint16_t &word = reinterpret_cast<uint16_t &>(h.inputs[pos / 2]);
      if ((pos & 1) == 0) {
        word = static_cast<uint16_t>((word & 0xFF00) | v);
        r.drs = 1;
        return;
      }
      word = static_cast<uint16_t>((word & 0x00FF) | (v << 8));
      r.drs = 0;
      // The last byte runs the command on the spot, but the results stay hidden behind a low rqm
      // until the delay has gone by.
      if (h.input_pos == 2 * h.input_count) {
        if (!dsp1_hle_run_command(d)) return;
        h.busy = dsp1_hle_busy_after_params(&h);
      } else {
        h.busy = 2;
      }
      r.rqm = 0;
      return;
    }
    case kDsp1HleResults: {
      // A write here uses up a result byte just as a read would, and the mark stops command $0A
      // from going on to another line.
      h.wrote_during_output = 1;
      const unsigned pos = h.output_pos++;
      if ((pos & 1) == 0) {
        r.drs = 1;
        return;
      }
      r.drs = 0;
      if (h.output_pos >= 2 * h.output_count) {
        end_command(d);
      } else {
        h.busy = 2;
        r.rqm = 0;
      }
      return;
    }
    default:
      return;  // stopped
  }
}

uint8_t hle_deliver(Dsp1 *d) {
  Dsp1Hle &h = d->hle;
  Dsp1Regs &r = d->regs;
  if (h.output_pos >= 2 * h.output_count || h.output_pos >= 2 * 4) return 0;  // cannot happen
  const unsigned pos = h.output_pos++;
  // Copied before dsp1_hle_run_command can overwrite the outputs: the high byte returned at the
  // end still belongs to the old results.
  const uint16_t word = static_cast<uint16_t>(h.outputs[pos / 2]);
  if ((pos & 1) == 0) {
    r.drs = 1;
    return static_cast<uint8_t>(word);
  }
  r.drs = 0;
  if (h.output_pos < 2 * h.output_count) {
    r.rqm = 0;
    h.busy = 2;
  } else if (h.command == 0x0A && !h.wrote_during_output) {
    // The raster goes on with the next line until the host writes.
    h.inputs[0] = static_cast<int16_t>(static_cast<uint16_t>(h.inputs[0]) + 1);
    if (dsp1_hle_run_command(d)) {
      h.busy = 121;
      r.rqm = 0;
    }
  } else {
    end_command(d);
  }
  return static_cast<uint8_t>(word >> 8);
}

// Gives 0 and consumes nothing unless results are due and rqm is high. A poll that itself brings
// busy to 0 gets its byte at once.
uint8_t hle_read_dr(Dsp1 *d) {
  Dsp1Hle &h = d->hle;
  uint8_t v = 0;
  if (same_time_rule(d)) {
    if (h.phase == kDsp1HleResults) v = hle_deliver(d);
  } else {
    h.last_access_master = d->synced_master;
    h.access_seen = 1;
    if (h.phase == kDsp1HleResults && d->regs.rqm) v = hle_deliver(d);
  }
  record_access(d, v, false);
  return v;
}

// Brings a restored engine block back into a state the protocol can serve:
// a command in progress must match the command table and its positions must
// lie inside it; anything else returns the engine to waiting for a command.
void bound_hle(Dsp1 *d) {
  Dsp1Hle &h = d->hle;
  h.math.valid = h.math.valid ? 1 : 0;
  h.wrote_during_output = h.wrote_during_output ? 1 : 0;
  h.access_seen = h.access_seen ? 1 : 0;
  if (h.busy > kMaxBusy) h.busy = kMaxBusy;
  // A stopped engine must keep busy at 0, or the countdown in dsp1_sync would raise rqm again.
  if (h.phase == kDsp1HleStopped) h.busy = 0;
  bool sound = h.phase <= kDsp1HleStopped;
  if (sound && (h.phase == kDsp1HleParams || h.phase == kDsp1HleResults)) {
    int params = 0, results = 0;
    sound = dsp1_hle_command_shape(h.command, &params, &results) && h.input_count == params &&
            h.output_count == results;
    // A complete set of parameters would have run already, so input_pos must lie short of the end;
    // the same holds for results, where the last byte ends the command or starts a new line.
    if (sound && h.phase == kDsp1HleParams) sound = params > 0 && h.input_pos < 2 * params;
    if (sound && h.phase == kDsp1HleResults) sound = results > 0 && h.output_pos < 2 * results;
  }
  if (!sound) {
    h.phase = kDsp1HleIdle;
    h.command = 0;
    h.input_count = h.output_count = 0;
    h.input_pos = h.output_pos = 0;
    h.wrote_during_output = 0;
    h.busy = 0;
    // With firmware in charge these bits belong to the running program and are left as restored.
    if (d->hle_active) {
      d->regs.drc = 1;
      d->regs.drs = 0;
      d->regs.rqm = 1;
    }
  }
  // An idle block may carry leftover counts; they are held within the 7 input and 4 output words.
  if (h.phase == kDsp1HleIdle) {
    if (h.input_count > 7) h.input_count = 7;
    if (h.output_count > 4) h.output_count = 4;
    if (h.input_pos > 2 * h.input_count) h.input_pos = 2 * h.input_count;
    if (h.output_pos > 2 * h.output_count) h.output_pos = 2 * h.output_count;
  }
}

void bound_regs(Dsp1 *d) {
  Dsp1Regs &r = d->regs;
  // Each mask matches its array: 2048 program words, 1024 data ROM words, 256 data RAM words and
  // 16 stack entries.
  r.pc &= 0x7FF;
  r.rp &= 0x3FF;
  r.dp &= 0xFF;
  r.sp &= 0xF;
  uint8_t *bits[] = {&r.p0,  &r.p1,  &r.ei,   &r.serial_in_ctl, &r.serial_out_ctl, &r.drc,
                     &r.dma_mode, &r.drs, &r.usf0, &r.usf1, &r.rqm, &r.siack, &r.soack};
  // The code adds, xors and compares flags as plain 0 or 1, so stray upper bits would spoil its
  // results.
  for (uint8_t *b : bits) *b &= 1;
  for (Dsp1Flags *f : {&d->flags_a, &d->flags_b}) {
    f->ov0 &= 1;
    f->ov1 &= 1;
    f->z &= 1;
    f->c &= 1;
    f->s0 &= 1;
    f->s1 &= 1;
  }
  // At rest the debt is settled; a restored one is limited to a second.
  const int64_t limit = static_cast<int64_t>(kDspHz);
  if (d->owed_cycles > limit) d->owed_cycles = limit;
  if (d->owed_cycles < -limit) d->owed_cycles = -limit;
  // A sync leaves a remainder below the master rate; restoring that bound keeps the next sync from
  // counting extra cycles.
  d->clock_remainder %= static_cast<uint32_t>(kMasterHz);
}

bool try_firmware(Dsp1 *d, const std::string &path) {
  return !path.empty() && dsp1_load_firmware_file(d, path.c_str()) == 1;
}

}  // namespace

// ---------------------------------------------------------------------------

uint16_t status_pack(const Dsp1Regs *r) {
  uint16_t s = 0;
  s |= static_cast<uint16_t>(r->rqm & 1) << 15;
  s |= static_cast<uint16_t>(r->usf1 & 1) << 14;
  s |= static_cast<uint16_t>(r->usf0 & 1) << 13;
  // drs only tells the two bytes of a word apart, so 8-bit mode shows it as 0.
  if (!r->drc) s |= static_cast<uint16_t>(r->drs & 1) << 12;
  s |= static_cast<uint16_t>(r->dma_mode & 1) << 11;
  s |= static_cast<uint16_t>(r->drc & 1) << 10;
  s |= static_cast<uint16_t>(r->serial_out_ctl & 1) << 9;
  s |= static_cast<uint16_t>(r->serial_in_ctl & 1) << 8;
  s |= static_cast<uint16_t>(r->ei & 1) << 7;
  s |= static_cast<uint16_t>(r->p1 & 1) << 1;
  s |= static_cast<uint16_t>(r->p0 & 1);
  return s;
}

// One word does several things, and their order matters: sources are read, the ALU runs, the move
// is written, then the pointers step. Moving a out while adding to it therefore sends the old a,
// and a move into the accumulator being computed replaces the sum but not its flags.
void dsp1_op(Dsp1 *d, uint32_t w) {
  if (!d) return;
  Dsp1Regs &r = d->regs;
  const unsigned psel = (w >> 20) & 3;
  const unsigned alu = (w >> 16) & 15;
  const unsigned acc = (w >> 15) & 1;
  const unsigned dpl = (w >> 13) & 3;
  const unsigned dphm = (w >> 9) & 15;
  const unsigned rpdcr = (w >> 8) & 1;
  const unsigned src = (w >> 4) & 15;
  const unsigned dst = w & 15;

  const uint16_t ram_before = d->data_ram[r.dp & 0xFF];
  const uint16_t value = read_source(d, src);
  if (alu != 0) {
    uint16_t p;
    switch (psel) {
      case 0: p = ram_before; break;
      case 1: p = value; break;
      case 2: p = r.m; break;
      default: p = r.n; break;
    }
    run_alu(d, alu, acc, p);
  }
  write_dest(d, dst, value);
  // A move that loads dp wins over stepping it. Otherwise the low nibble steps without a carry and
  // dphm is xored into the high one: dp $35 with dphm 1 and a step up becomes $26, and $3F with
  // dphm 0 steps up to $30.
  if (dst != 4) {
    uint16_t lo = r.dp & 0x0F;
    switch (dpl) {
      case 1: lo = (lo + 1) & 0x0F; break;
      case 2: lo = (lo - 1) & 0x0F; break;
      case 3: lo = 0; break;
      default: break;
    }
    r.dp = static_cast<uint16_t>(((r.dp & 0xF0) ^ (dphm << 4)) | lo);
  }
  // The same priority holds for rp, which counts down and wraps from 0 to $3FF.
  if (dst != 5 && rpdcr) r.rp = (r.rp - 1) & 0x3FF;
}

void dsp1_step(Dsp1 *d) {
  if (!d) return;
  Dsp1Regs &r = d->regs;
  const uint32_t w = d->program_rom[r.pc & 0x7FF] & 0xFFFFFF;
  // Stepped before the word is executed, so a jump simply overwrites it and a call pushes the
  // address that follows.
  r.pc = (r.pc + 1) & 0x7FF;
  // The top two bits choose the form: an operation, an operation with return, a jump, or the load
  // of a 16-bit constant.
  switch (w >> 22) {
    case 0:
      dsp1_op(d, w);
      break;
    case 1:
      dsp1_op(d, w);
      r.sp = (r.sp - 1) & 15;
      r.pc = r.stack[r.sp] & 0x7FF;
      break;
    case 2:
      run_jump(d, w);
      break;
    default:
      write_dest(d, w & 15, static_cast<uint16_t>((w >> 6) & 0xFFFF));
      break;
  }
  d->instructions++;
  // The signed product is refreshed after each instruction, so a new k or l shows in m and n from
  // the next word on. m holds the upper part: $4000 * $4000 = $10000000 gives m = $2000. n takes
  // the low bits, moved up by one.
  const int32_t p = static_cast<int32_t>(static_cast<int16_t>(r.k)) *
                    static_cast<int32_t>(static_cast<int16_t>(r.l));
  r.m = static_cast<uint16_t>(p >> 15);
  r.n = static_cast<uint16_t>(static_cast<uint32_t>(p) << 1);
}

// Zeroed memory means neither firmware nor engine is active; dsp1_load_firmware has to select one.
// The result is null when memory runs out, which the other dsp1_ functions here accept.
Dsp1 *dsp1_create() { return static_cast<Dsp1 *>(calloc(1, sizeof(Dsp1))); }

void dsp1_destroy(Dsp1 *dsp) { free(dsp); }

// The first usable image wins: the environment variable, then names in the working directory and
// its firmware folder, then the folder of path. A bad candidate only moves the search on. Returns
// 1 with an image loaded; otherwise 0, with the built-in engine switched on for any record.
int dsp1_load_firmware(Dsp1 *dsp, const char *path) {
  if (!dsp) return 0;
  dsp->firmware_loaded = 0;
  const char *env = getenv("QUELLFORGE_DSP1_ROM");
  if (env && env[0] && try_firmware(dsp, env)) return 1;
  static const char *const kLocal[] = {"dsp1b.rom",          "dsp1.rom",          "dsp1.bin",
                                       "firmware/dsp1b.rom", "firmware/dsp1.rom", "firmware/dsp1.bin"};
  for (const char *name : kLocal)
    if (try_firmware(dsp, name)) return 1;
  if (path && path[0] && strlen(path) < 1004) {
    std::string p(path);
    size_t cut = p.find_last_of("/\\");
    // The separator is kept so that a name can be appended directly; without one, dir is empty and
    // the working directory is searched again.
    std::string dir = cut == std::string::npos ? std::string() : p.substr(0, cut + 1);
    for (const char *name : {"dsp1b.rom", "dsp1.rom", "dsp1.bin"})
      if (try_firmware(dsp, dir + name)) return 1;
  }
  dsp->hle_active = 1;
  clear_processor(dsp);
  hle_reset(dsp);
  fprintf(stderr,
          "[dsp1] no firmware found; using firmware-free HLE. Unverified commands stop execution "
          "and request firmware.\n");
  return 0;
}

int dsp1_load_firmware_file(Dsp1 *dsp, const char *path) {
  if (!dsp || !path) return 0;
  // Only a regular file is read (a FIFO would hold start-up, a device
  // would never end), and only once its size is known to be right.
  bool not_regular = false;
  FILE *f = plat_open_regular_file(path, &not_regular);
  if (!f) {
    if (not_regular) fprintf(stderr, "[dsp1] %s is not a regular file - ignoring\n", path);
    return 0;
  }
  uint8_t buf[8192];
  // -1 stands for a size that could not be found, and fails the test below like any wrong size.
  const int64_t size = plat_fseek64(f, 0, SEEK_END) == 0 ? plat_ftell64(f) : -1;
  const bool whole = size == (int64_t)sizeof(buf) && plat_fseek64(f, 0, SEEK_SET) == 0 &&
                     fread(buf, 1, sizeof(buf), f) == sizeof(buf);
  fclose(f);
  // Nothing in the record has been touched yet, so a rejected file leaves the program and data
  // already held intact.
  if (!whole) {
    fprintf(stderr, "[dsp1] %s is %lld bytes, expected 8192 - ignoring\n", path, (long long)size);
    return 0;
  }
  // Images come in two byte orders. The first program word is read both ways and compared with a
  // known value; if neither matches, its outer bytes decide.
  const uint32_t le = buf[2] << 16 | buf[1] << 8 | buf[0];
  const uint32_t be = buf[0] << 16 | buf[1] << 8 | buf[2];
  bool little;
  if (le == 0x97C000)
    little = true;
  else if (be == 0x97C000)
    little = false;
  else
    little = buf[2] >= 0xC0 || buf[0] < 0xC0;
  // 2048 program words of 3 bytes fill the first 6144 bytes of the image; 1024 data words of 2
  // bytes fill the remaining 2048.
  for (int i = 0; i < 2048; ++i) {
    const uint8_t *b = buf + 3 * i;
    dsp->program_rom[i] = little ? (b[2] << 16 | b[1] << 8 | b[0]) : (b[0] << 16 | b[1] << 8 | b[2]);
  }
  for (int j = 0; j < 1024; ++j) {
    const uint8_t *b = buf + 6144 + 2 * j;
    dsp->data_rom[j] = static_cast<uint16_t>(little ? (b[1] << 8 | b[0]) : (b[0] << 8 | b[1]));
  }
  dsp->firmware_loaded = 1;
  clear_processor(dsp);
  if (dsp->hle_active) hle_reset(dsp);
  fprintf(stderr, "[dsp1] loaded %s (%s firmware byte order)\n", path,
          little ? "ares" : "reversed");
  return 1;
}

// The loaded image, data RAM and counters survive. Firmware starts again at word 0, the engine in
// its idle phase.
void dsp1_reset(Dsp1 *dsp) {
  if (!dsp) return;
  clear_processor(dsp);
  if (dsp->hle_active) hle_reset(dsp);
}

namespace {

// The firmware's share of a sync: its owed cycles, run.
[[gnu::noinline]] void run_firmware_cycles(Dsp1 *dsp, uint64_t cycles) {
  dsp->owed_cycles += static_cast<int64_t>(cycles);
  if (dsp->owed_cycles <= 0) return;
  if (!dsp->firmware_loaded) {
    if (dsp->firmware_missing_reports++ == 0)
      fprintf(stderr,
              "[dsp1] firmware missing; DSP-1 will not execute. Set QUELLFORGE_DSP1_ROM or place "
              "dsp1b.rom/dsp1.rom nearby.\n");
    // Dropped, so that time does not pile up while nothing can run.
    dsp->owed_cycles = 0;
    return;
  }
  // dsp1_sync returns at once while this is set, so a nested call cannot run the processor a
  // second time.
  dsp->in_sync = 1;
  const bool trace = timing_trace_on();
  uint64_t budget = static_cast<uint64_t>(dsp->owed_cycles) + 4096;
  do {
    const uint8_t rqm_before = dsp->regs.rqm;
    dsp1_step(dsp);
    if (trace && !rqm_before && dsp->regs.rqm) trace_rqm_rise(dsp);
    dsp->owed_cycles -= 1;
    budget--;
  } while (dsp->owed_cycles >= 1 && budget > 0);
  dsp->in_sync = 0;
  if (dsp->owed_cycles >= 1) {
    if (!s_guard_reported) {
      s_guard_reported = true;
      fprintf(stderr, "[dsp1] sync guard tripped; DSP is not converging\n");
    }
    dsp->owed_cycles = 0;
  }
}

}  // namespace

void dsp1_sync(Dsp1 *dsp, uint64_t master) {
  if (!dsp || dsp->in_sync) return;
  // Time that stands still or goes back runs nothing; the next gap is measured from the new point.
  if (master <= dsp->synced_master) {
    dsp->synced_master = master;
    return;
  }
  // (elapsed * 7.6 MHz + remainder) / 21.477272 MHz, split so that no
  // product can overflow however long the gap.
  const uint64_t elapsed = master - dsp->synced_master;
  uint64_t cycles;
  if (elapsed < kMasterHz) {  // (the usual gap, well under a second)
    // 100 master clocks give 760,000,000, which is 35 cycles with 8,295,480 left over. Keeping the
    // remainder makes many short syncs add up to the same cycles as one long one.
    const uint64_t part = elapsed * kDspHz + dsp->clock_remainder;
    cycles = part / kMasterHz;
    dsp->clock_remainder = static_cast<uint32_t>(part - cycles * kMasterHz);
  } else {
    // Each whole second is worth exactly 7,600,000 cycles, so only the rest goes through the
    // product.
    const uint64_t whole = elapsed / kMasterHz;
    const uint64_t part = (elapsed % kMasterHz) * kDspHz + dsp->clock_remainder;
    cycles = whole * kDspHz + part / kMasterHz;
    dsp->clock_remainder = static_cast<uint32_t>(part % kMasterHz);
  }
  dsp->synced_master = master;

  if (dsp->hle_active) {
    // The engine computes its results at once, so passing time only counts busy down. When busy is
    // already 0, rqm is left as it is, which keeps a stopped engine silent.
    Dsp1Hle &h = dsp->hle;
    if (h.busy == 0) return;
    if (cycles < h.busy) {
      h.busy -= static_cast<uint32_t>(cycles);
    } else {
      h.busy = 0;
      dsp->regs.rqm = 1;
    }
    return;
  }
  run_firmware_cycles(dsp, cycles);
}

uint8_t dsp1_read(Dsp1 *dsp, uint8_t reg) {
  if (!dsp) return 0;
  dsp->host_reads++;
  // Bit 0 of the register number picks status or data. Time is not moved here, so the host sees
  // the chip as of the last dsp1_sync. A status read changes only the counter, while a data read
  // can consume a byte.
  if (reg & 1) return status_byte(dsp);
  return dsp->hle_active ? hle_read_dr(dsp) : firmware_read_dr(dsp);
}

void dsp1_write(Dsp1 *dsp, uint8_t reg, uint8_t val) {
  // The host cannot write the status; such writes are dropped and not counted.
  if (!dsp || (reg & 1)) return;
  dsp->host_writes++;
  if (dsp->hle_active)
    hle_write_dr(dsp, val);
  else
    firmware_write_dr(dsp, val);
}

void dsp1_saveload(Dsp1 *dsp, SaveLoadStream *s) {
  if (!dsp || !s) return;
  // The order and sizes of these blocks are the snapshot format. The firmware image and
  // synced_master are not part of it and keep their current values on a restore.
  sl_transfer(s, dsp->data_ram, sizeof(dsp->data_ram));
  sl_transfer(s, &dsp->regs, sizeof(dsp->regs));
  sl_transfer(s, &dsp->flags_a, sizeof(dsp->flags_a));
  sl_transfer(s, &dsp->flags_b, sizeof(dsp->flags_b));
  sl_transfer(s, &dsp->owed_cycles, sizeof(dsp->owed_cycles));
  sl_transfer(s, &dsp->clock_remainder, sizeof(dsp->clock_remainder));
  sl_transfer(s, &dsp->hle, sizeof(dsp->hle));
  // A restored block may come from anywhere: keep every index inside its
  // array and the engine in a state it can serve. Saved state already is.
  bound_regs(dsp);
  bound_hle(dsp);
}

// Runs the command on the collected inputs and sets the next phase. On success rqm is left high
// and the caller lowers it again for the delay. After false the caller must leave busy and rqm
// alone, as they are already settled here.
bool dsp1_hle_run_command(Dsp1 *dsp) {
  if (!dsp) return false;
  Dsp1Hle &h = dsp->hle;
  Dsp1Regs &r = dsp->regs;
  if (h.command == 0x02) memcpy(h.projection_params, h.inputs, sizeof(h.inputs));
  // Sampled before the call, which is handed the same state to work on. These two commands need it
  // to be valid already; if it is not, a failure leaves the engine stopped instead of recovering.
  const bool view_missing = (h.command == 0x06 || h.command == 0x0A) && !h.math.valid;
  int results = 0;
  if (!dsp1_hle_execute_state(&h.math, h.command, h.inputs, h.input_count, h.outputs, 4,
                              &results)) {
    const uint8_t command = h.command;
    dsp1_hle_fail(dsp, command);
    if (!view_missing) {
      // Parameter words the chip rejects (a tilt out of range, a sum with no
      // square root) are what a command cut off by the game's resync of
      // 128 x $80 looks like. Report it, then wait for the next command as
      // the resync expects instead of hanging the game on RQM.
      end_command(dsp);
      // end_command has just set a three-cycle pause; it is cancelled so that the host sees a
      // ready chip at once.
      h.busy = 0;
      r.drs = 0;
      r.rqm = 1;
    }
    return false;
  }
  h.output_pos = 0;
  h.wrote_during_output = 0;
  h.output_count = static_cast<uint8_t>(results);
  // Results are words, so the host side switches to 16-bit mode; a command without results goes
  // straight back to idle and single bytes.
  if (results > 0) {
    h.phase = kDsp1HleResults;
    r.drc = 0;
  } else {
    h.phase = kDsp1HleIdle;
    h.command = 0;
    h.input_count = 0;
    h.output_count = 0;
    h.input_pos = 0;
    r.drc = 1;
  }
  r.drs = 0;
  r.rqm = 1;
  return true;
}

void dsp1_hle_fail(Dsp1 *dsp, uint8_t command) {
  if (!dsp) return;
  Dsp1Hle &h = dsp->hle;
  h.phase = kDsp1HleStopped;
  h.failed_command = command;
  h.busy = 0;  // nothing may raise RQM again until reset
  dsp->regs.drc = 1;
  dsp->regs.drs = 0;
  dsp->regs.rqm = 0;
  // The ring is printed oldest first: after 40 accesses these are numbers 8 to 39.
  const uint64_t n = dsp->access_count < 32 ? dsp->access_count : 32;
  for (uint64_t i = dsp->access_count - n; i < dsp->access_count; ++i) {
    const Dsp1HostAccess &a = dsp->access_ring[i % 32];
    fprintf(stderr,
            "[dsp1-host] master=%llu %c=%02x sr=%02x phase=%u command=%02x input_byte=%u "
            "output_byte=%u\n",
            static_cast<unsigned long long>(a.master), a.is_write ? 'W' : 'R', a.data, a.sr,
            a.phase, a.command, a.input_pos, a.output_pos);
  }
  fprintf(stderr,
          "[dsp1] HLE stopped on unsupported or invalid command %02x; provide DSP-1 firmware to "
          "continue\n",
          command);
}

int dsp1_firmware_loaded(Dsp1 *dsp) { return dsp ? (dsp->firmware_loaded != 0) : 0; }
int dsp1_hle_active(Dsp1 *dsp) { return dsp ? (dsp->hle_active != 0) : 0; }
// Shows only a lasting stop. After rejected parameters the engine recovers and this gives 0, while
// failed_command still names the command until the engine block is reset or restored.
int dsp1_hle_failed(Dsp1 *dsp) { return dsp ? dsp->hle.phase == kDsp1HleStopped : 0; }
int dsp1_hle_failed_command(Dsp1 *dsp) { return dsp ? dsp->hle.failed_command : 0; }
uint64_t dsp1_host_reads(Dsp1 *dsp) { return dsp ? dsp->host_reads : 0; }
uint64_t dsp1_host_writes(Dsp1 *dsp) { return dsp ? dsp->host_writes : 0; }
uint64_t dsp1_instructions_executed(Dsp1 *dsp) { return dsp ? dsp->instructions : 0; }
uint64_t dsp1_command_count(Dsp1 *dsp, uint8_t command) {
  return dsp ? dsp->command_counts[command] : 0;
}

// Even addresses are low bytes. The word index wraps after 512 bytes, so $203 is the high byte of
// word 1.
uint8_t dsp1_read_data_ram(Dsp1 *dsp, uint16_t byte_addr) {
  if (!dsp) return 0;
  const uint16_t w = dsp->data_ram[(byte_addr >> 1) & 0xFF];
  return static_cast<uint8_t>((byte_addr & 1) ? w >> 8 : w);
}

void dsp1_write_data_ram(Dsp1 *dsp, uint16_t byte_addr, uint8_t value) {
  if (!dsp) return;
  // A reference, so that one half is replaced in place while the other keeps its value.
  uint16_t &w = dsp->data_ram[(byte_addr >> 1) & 0xFF];
  if (byte_addr & 1)
    w = static_cast<uint16_t>((w & 0x00FF) | (value << 8));
  else
    w = static_cast<uint16_t>((w & 0xFF00) | value);
}
