// The bus's page map, the interpreter's direct pages and the lean
// bookkeeping of its runs (runtime/cpu_bus.h, "shortcuts") against the plain
// paths they stand for: the same random programs run with the shortcuts on
// and off must leave the same machine after every frame and every slice,
// and the same random accesses through the bus of translated code must
// answer and store the same. A state saved from such a game loads and plays
// on the same whatever the units' state outside the snapshot holds, and a
// session reset starts a game as a fresh process does.
//
// The programs mix what the shortcuts touch: work RAM through the low
// mirror, banks $7E/$7F and the work-RAM port, ROM through every bank kind
// and a long pointer, battery RAM, the DSP-1, the beam's registers, the
// timer interrupt, NMI, the multiplier and divider, the audio ports, MEMSEL,
// block moves, calls and WAI, on three boards.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "console/audio/apu.h"
#include "console/audio/apu_sync.h"
#include "console/cart/cart.h"
#include "console/audio/dsp.h"
#include "console/cpu/interp816.h"
#include "console/cpu/snes_cpu.h"
#include "console/ppu/ppu.h"
#include "console/snes/snes.h"
#include "machine/frame_driver.h"
#include "machine/frame_driver_internal.h"
#include "machine/game_rtl.h"
#include "machine/snapshot.h"
#include "machine/snapshot_file.h"
#include "machine/session.h"
#include "runtime/cpu_bus.h"
#include "runtime/cpu_state.h"
#include "runtime/dispatch.h"
#include "runtime/interp_bridge.h"
#include "runtime/korvex_stack.h"
#include "runtime/tier2_capture.h"
#include "support/captured_output.h"
#include "support/cart_builder.h"
#include "support/written_text.h"

namespace {

using testkit::CartBuilder;

struct Rng {
  uint32_t s;
  uint32_t next() {
    s = s * 1664525u + 1013904223u;
    return s >> 8;
  }
  uint32_t below(uint32_t n) { return next() % n; }
};

enum class Board { kDspHiRom, kLoRom, kHiRom };

// ---- Random programs ----

// Straight-line blocks that each begin by setting the register widths, so
// that every immediate has the width the processor will use; branches only
// skip the next instruction, calls are followed by the block's widths again.
class ProgramWriter {
 public:
  ProgramWriter(Board board, uint32_t seed) : board_(board), rng_{seed} {}

  std::vector<uint8_t> main_line(int blocks) {
    code_.clear();
    for (int b = 0; b < blocks; b++) block(4 + (int)rng_.below(10));
    emit({0x4C, 0x00, 0x81});  // JMP $8100
    return code_;
  }

  // A subroutine of a few instructions: RTS (or RTL when `long_return`).
  std::vector<uint8_t> subroutine(bool long_return) {
    code_.clear();
    widths();
    for (int i = 0; i < 5; i++) instruction(false);
    emit({(uint8_t)(long_return ? 0x6B : 0x60)});
    return code_;
  }

 private:
  void emit(std::initializer_list<uint8_t> bytes) { code_.insert(code_.end(), bytes); }
  void imm(bool narrow) {
    const uint16_t v = (uint16_t)rng_.next();
    code_.push_back((uint8_t)v);
    if (!narrow) code_.push_back((uint8_t)(v >> 8));
  }
  void abs(uint16_t a) {
    code_.push_back((uint8_t)a);
    code_.push_back((uint8_t)(a >> 8));
  }
  void lng(uint32_t a) {
    abs((uint16_t)a);
    code_.push_back((uint8_t)(a >> 16));
  }
  void lda_imm8(uint8_t v) {  // with an 8-bit accumulator
    emit({0xA9, v});
  }

  void widths() {
    m8_ = rng_.below(2) == 0;
    x8_ = rng_.below(2) == 0;
    emit({0xC2, 0x30});
    const uint8_t set = (uint8_t)((m8_ ? 0x20 : 0) | (x8_ ? 0x10 : 0));
    if (set) emit({0xE2, set});
  }

  void block(int n) {
    widths();
    for (int i = 0; i < n; i++) instruction(true);
  }

  uint16_t wram_addr() { return (uint16_t)(0x0200 + rng_.below(0x1C00)); }
  uint32_t rom_bank() const { return board_ == Board::kLoRom ? 0x80 : 0xC0; }
  uint32_t sram_addr() {
    switch (board_) {
      case Board::kDspHiRom: return 0x306000 + rng_.below(0x800);
      case Board::kLoRom: return 0x700000 + rng_.below(0x800);
      default: return 0x206000 + rng_.below(0x800);
    }
  }

  void instruction(bool top_level) {
    static const uint8_t kDpOps[] = {0xA5, 0x65, 0xE5, 0x25, 0x05, 0x45, 0xC5, 0x85, 0x24, 0x64, 0xE6,
                                     0xC6, 0x06, 0x46, 0x26, 0x66, 0x04, 0x14, 0xA6, 0xA4, 0x86, 0x84};
    static const uint8_t kImmOps[] = {0xA9, 0x69, 0xE9, 0x29, 0x09, 0x49, 0xC9};
    static const uint8_t kImplied[] = {0xAA, 0xA8, 0x8A, 0x98, 0xE8, 0xCA, 0xC8, 0x88, 0x1A,
                                       0x3A, 0xEB, 0x18, 0x38, 0xB8, 0x0A, 0x2A, 0x4A, 0xEA};
    static const uint16_t kReadRegs[] = {0x2137, 0x213C, 0x213D, 0x213E, 0x213F, 0x4210, 0x4211,
                                         0x4212, 0x4214, 0x4215, 0x4216, 0x4217, 0x4218, 0x4016,
                                         0x2140, 0x2141, 0x2142, 0x2143, 0x2180, 0x2000, 0x4300};
    switch (rng_.below(26)) {
      case 0:
      case 1: {  // immediate arithmetic
        const uint8_t op = kImmOps[rng_.below(sizeof kImmOps)];
        emit({op});
        imm(m8_);
        if (op == 0xA9 && rng_.below(4) == 0) {
          emit({0xA2});
          imm(x8_);
        }
        break;
      }
      case 2:
      case 3:
      case 4: {  // direct page (the low work-RAM mirror)
        emit({kDpOps[rng_.below(sizeof kDpOps)], (uint8_t)rng_.below(0xF0)});
        break;
      }
      case 5:
      case 6: {  // absolute work RAM: the same operations
        const uint8_t op = kDpOps[rng_.below(sizeof kDpOps)];
        emit({(uint8_t)(op == 0x64 ? 0x9C : op | 0x08)});  // STZ abs is $9C
        abs(wram_addr());
        break;
      }
      case 7: {  // indexed reads: work RAM, ROM, the register window
        static const uint8_t kOps[] = {0xBD, 0x7D, 0xB9, 0x79, 0xDD};
        emit({kOps[rng_.below(sizeof kOps)]});
        const uint32_t r = rng_.below(3);
        abs(r == 0 ? wram_addr() : r == 1 ? (uint16_t)(0x8000 + rng_.below(0x7000)) : (uint16_t)0x2100);
        break;
      }
      case 8: {  // long: banks $7E/$7F, ROM, battery RAM
        const uint32_t r = rng_.below(4);
        uint32_t at;
        bool store = rng_.below(2) == 0;
        if (r == 0) {
          at = 0x7E2000 + rng_.below(0xDF00);
        } else if (r == 1) {
          at = 0x7F0000 + rng_.below(0xFF00);
        } else if (r == 2) {
          at = rom_bank() << 16 | (0x8000 + rng_.below(0x7F00));
          store = false;
        } else {
          at = sram_addr();
        }
        emit({(uint8_t)(store ? 0x8F : rng_.below(2) ? 0xAF : 0x6F)});
        lng(at);
        break;
      }
      case 9: {  // the long pointer at $F0 into ROM, through Y
        emit({0xA0});
        imm(x8_);
        emit({(uint8_t)(rng_.below(2) ? 0xB7 : 0x77), 0xF0});
        break;
      }
      case 10:
      case 11: {  // registers that show the beam, flags and results
        emit({(uint8_t)(rng_.below(3) ? 0xAD : 0x2C)});
        abs(kReadRegs[rng_.below(sizeof kReadRegs / sizeof kReadRegs[0])]);
        break;
      }
      case 24:
      case 25: {  // HVBJOY, which the beam alone updates, into work RAM
        emit({0x08, 0xE2, 0x20, 0xAD, 0x12, 0x42, 0x8D});
        abs(wram_addr());
        emit({0x28});
        break;
      }
      case 12:
      case 13: {  // register stores, with 8-bit data
        emit({0x08, 0xE2, 0x20});  // PHP; SEP #$20
        register_store();
        emit({0x28});  // PLP
        break;
      }
      case 14: {  // the DSP-1, or battery RAM on the other boards
        if (board_ == Board::kDspHiRom) {
          static const uint16_t kDsp[] = {0x6000, 0x7000, 0x6000};
          emit({(uint8_t)(rng_.below(3) ? 0xAD : 0x8D)});
          abs(kDsp[rng_.below(3)]);
        } else {
          emit({0x8F});
          lng(sram_addr());
        }
        break;
      }
      case 15:
        emit({kImplied[rng_.below(sizeof kImplied)]});
        break;
      case 16: {  // stack pairs
        static const uint8_t kPairs[][2] = {{0x48, 0x68}, {0xDA, 0xFA}, {0x5A, 0x7A}, {0x08, 0x28}, {0x8B, 0xAB}};
        const uint8_t *p = kPairs[rng_.below(5)];
        emit({p[0]});
        if (rng_.below(2)) emit({0xA5, (uint8_t)rng_.below(0xF0)});
        emit({p[1]});
        break;
      }
      case 17:  // decimal arithmetic
        emit({0xF8, 0x69});
        imm(m8_);
        emit({0xD8});
        break;
      case 18: {  // a branch over the next instruction
        static const uint8_t kBranches[] = {0x10, 0x30, 0x50, 0x70, 0x90, 0xB0, 0xD0, 0xF0, 0x80};
        emit({kBranches[rng_.below(sizeof kBranches)], 0});
        const size_t at = code_.size();
        instruction(false);
        code_[at - 1] = (uint8_t)(code_.size() - at);
        break;
      }
      case 19:
        if (top_level) {  // a call; the callee leaves its own widths
          if (rng_.below(2)) {
            emit({0x20, 0x00, 0xA0});  // JSR $A000
          } else {
            emit({0x22, 0x00, 0xA1, 0x00});  // JSL $00A100
          }
          emit({0xC2, 0x30});
          const uint8_t set = (uint8_t)((m8_ ? 0x20 : 0) | (x8_ ? 0x10 : 0));
          if (set) emit({0xE2, set});
        }
        break;
      case 20:
        if (top_level) {  // a block move within work RAM, 16-bit registers
          const uint16_t n = (uint16_t)(1 + rng_.below(32));
          emit({0x08, 0xC2, 0x30, 0xA9});
          abs((uint16_t)(n - 1));
          emit({0xA2});
          abs(wram_addr());
          emit({0xA0});
          abs((uint16_t)(0x0200 + rng_.below(0x1B00)));
          emit({0x54, 0x00, 0x00, 0x28});  // MVN $00,$00; PLP
        }
        break;
      case 21:
        emit({(uint8_t)(rng_.below(2) ? 0x58 : 0x78)});  // CLI / SEI
        break;
      case 22:
        if (top_level && rng_.below(64) == 0) emit({0xCB});  // WAI
        break;
      default:  // a 16-bit read of a register pair
        emit({0x08, 0xC2, 0x20, 0xAD});
        abs(rng_.below(2) ? 0x4216 : 0x2140);
        emit({0x28});
        break;
    }
  }

  // LDA #v / STA reg with a value the register takes without harm.
  void register_store() {
    uint16_t reg;
    uint8_t v = (uint8_t)rng_.next();
    switch (rng_.below(14)) {
      case 0: reg = 0x4200, v = (uint8_t)((v & 0x31) | 0x80); break;  // timer interrupt, joypad reading; NMI stays on
      case 1: reg = (uint16_t)(0x4207 + rng_.below(4)); break;  // timer position
      case 2: reg = 0x420D, v &= 1; break;                  // MEMSEL
      case 3: reg = 0x2100, v &= 0x8F; break;
      case 4: reg = (uint16_t)(0x4202 + rng_.below(5)); break;  // multiplier, divider
      case 5: reg = (uint16_t)(0x2140 + rng_.below(4)); break;  // audio ports
      case 6: reg = 0x2121; break;
      case 7: reg = 0x2122; break;
      case 8: reg = (uint16_t)(0x2116 + rng_.below(4)); break;  // VRAM
      case 9: reg = 0x210D; break;
      case 10: reg = 0x212C; break;
      case 11:  // the work-RAM port, away from the stack
        lda_imm8(0);
        emit({0x8D});
        abs(0x2183);
        lda_imm8((uint8_t)(0x02 + rng_.below(0x1A)));
        emit({0x8D});
        abs(0x2182);
        reg = 0x2181;
        break;
      case 12: reg = 0x2180; break;
      default: reg = 0x2132; break;
    }
    lda_imm8(v);
    emit({(uint8_t)(reg == 0x4200 || rng_.below(5) ? 0x8D : 0x9C)});  // STA / STZ
    abs(reg);
  }

  Board board_;
  Rng rng_;
  bool m8_ = true, x8_ = true;
  std::vector<uint8_t> code_;
};

// Reset at $00:8000: native mode, the stack below $1F00, direct page and
// data bank 0, the long pointer at $F0 to ROM, NMI on (so that a WAI always
// ends); the main line at $8100; NMI
// at $9000 and IRQ at $9100 count themselves at $0100/$0101 and acknowledge;
// subroutines at $A000 (RTS) and $A100 (RTL).
// `high_main`: the main line runs in bank $C0 (the HiROM boards' mirror of
// its ROM), its calls then reaching no translated routine.
// `nop_subs`: the subroutines are NOPs before their return instead, every
// byte an instruction's start, so that a routine standing in for one may
// stop at any block and leave the rest to the interpreter.
std::vector<uint8_t> program_image(Board board, uint32_t seed, bool high_main = false, bool nop_subs = false) {
  CartBuilder cart = board == Board::kDspHiRom ? CartBuilder::dsp_hirom()
                     : board == Board::kLoRom  ? CartBuilder::lorom().cart_type(0x02).ram_size_byte(0x01)
                                               : CartBuilder::hirom().cart_type(0x02).ram_size_byte(0x01);
  const uint8_t bank = board == Board::kLoRom ? 0x80 : 0xC0;
  std::vector<uint8_t> start = {0x78, 0x18, 0xFB, 0xC2, 0x30, 0xA2, 0xFF, 0x1E, 0x9A, 0xA9, 0x00, 0x00,
                                0x5B, 0xA9, 0x00, 0x80, 0x85, 0xF0, 0xE2, 0x20, 0xA9, bank, 0x85, 0xF2,
                                0xA9, 0x00, 0x48, 0xAB, 0xA9, 0x81, 0x8D, 0x00, 0x42, 0x4C, 0x00, 0x81};
  if (high_main) {  // JML $C08100 in place of JMP $8100
    start.resize(start.size() - 3);
    start.insert(start.end(), {0x5C, 0x00, 0x81, 0xC0});
  }
  cart.place(0x008000, start);
  ProgramWriter writer(board, seed);
  cart.place(0x008100, writer.main_line(60));
  cart.place(0x00A000, writer.subroutine(false));
  cart.place(0x00A100, writer.subroutine(true));
  if (nop_subs) {
    std::vector<uint8_t> nops(0x10, 0xEA);
    nops.push_back(0x60);  // RTS
    cart.place(0x00A000, nops);
    nops.back() = 0x6B;  // RTL
    cart.place(0x00A100, nops);
  }
  auto handler = [](uint16_t ack, uint8_t counter) {
    return std::vector<uint8_t>{0xC2, 0x30, 0x48, 0xDA, 0x5A, 0x8B, 0x0B, 0xE2, 0x20, 0xA9, 0x00,
                                0x48, 0xAB, 0xA9, 0x00, 0xEB, 0xA9, 0x00, 0x5B, 0xAD, (uint8_t)ack,
                                (uint8_t)(ack >> 8), 0xEE, counter, 0x01, 0xC2, 0x30, 0x2B, 0xAB,
                                0x7A, 0xFA, 0x68, 0x40};
  };
  cart.place(0x009000, handler(0x4210, 0x00)).place(0x009100, handler(0x4211, 0x01));
  cart.reset_vector(0x8000).nmi_vector(0x9000).irq_vector(0x9100);
  return cart.build();
}

// ---- The machine's state ----

// FNV-1a over 64-bit words (the memories are whole words long) and the
// remaining bytes.
struct Digest {
  uint64_t h = 0xCBF29CE484222325ull;
  void bytes(const void *p, size_t n) {
    const uint8_t *b = static_cast<const uint8_t *>(p);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      uint64_t w;
      memcpy(&w, b + i, 8);
      h = (h ^ w) * 0x100000001B3ull;
    }
    for (; i < n; i++) h = (h ^ b[i]) * 0x100000001B3ull;
  }
  template <typename T>
  void value(T v) {
    bytes(&v, sizeof v);
  }
};

// What the two runs are compared by; each part on its own, so a failure
// tells where the runs parted.
struct MachineState {
  uint64_t cpu, wram, video, audio, beam, cart, bridge, picture, gaps;
  bool operator==(const MachineState &o) const { return memcmp(this, &o, sizeof *this) == 0; }
};

void PrintTo(const MachineState &s, std::ostream *os) {
  *os << std::hex << "{cpu " << s.cpu << " wram " << s.wram << " video " << s.video << " audio " << s.audio
      << " beam " << s.beam << " cart " << s.cart << " bridge " << s.bridge << " picture " << s.picture << " gaps "
      << s.gaps << "}";
}

// The interpreter's totals when the run began.
uint64_t insns_at_boot, cycles_at_boot;
// The tier-2 records as last written out, and how many there were (-1:
// none written since the boot).
int gaps_told = -1;
std::string gaps_written;

// `bus_address`: the cartridge's record of the latest bus address, which
// only the SA-1 follows; the interpreter's own accesses to plain memory
// leave it.
MachineState capture(const std::vector<uint8_t> &frame, bool bus_address) {
  MachineState m{};
  Digest d;
  for (uint16_t r : {g_cpu.a, g_cpu.x, g_cpu.y, g_cpu.s, g_cpu.d}) d.value(r);
  for (uint8_t r : {g_cpu.db, g_cpu.pb, g_cpu.p, g_cpu.e, g_cpu.open_bus}) d.value(r);
  d.value(g_cpu.master);
  d.value(g_cpu.cycles);
  // Where the DRAM refresh line stands, as the next charge finds it.
  uint64_t refresh_phase = 0, refresh_charged = 0;
  snes_refresh_state_get(&refresh_phase, &refresh_charged);
  d.value(refresh_phase);
  d.value(refresh_charged);
  d.value(interp816_insns_total() - insns_at_boot);
  d.value(interp816_cycles_total() - cycles_at_boot);
  m.cpu = d.h;
  d = Digest{};
  d.bytes(g_ram, sizeof g_ram);
  m.wram = d.h;
  d = Digest{};
  d.bytes(g_ppu->vram, sizeof g_ppu->vram);
  d.bytes(g_ppu->cgram, sizeof g_ppu->cgram);
  d.bytes(g_ppu->oam, sizeof g_ppu->oam);
  d.bytes(g_ppu, kPpuRegBlockSize);
  m.video = d.h;
  d = Digest{};
  const Apu *apu = g_snes->apu;
  d.bytes(apu->ram, sizeof apu->ram);
  d.value(apu->total_cycles);
  d.bytes(apu->in_ports, sizeof apu->in_ports);
  d.bytes(apu->out_ports, sizeof apu->out_ports);
  d.value(g_snes->apu_catchup);
  m.audio = d.h;
  d = Digest{};
  const Snes *s = g_snes;
  d.value(s->master_clock);
  d.value(s->h_pos);
  d.value(s->v_pos);
  for (uint32_t v : {s->irq_count, s->irq_late_count, s->irq_late_position, s->irq_lateness, s->vtime_behind_count})
    d.value(v);
  d.value(s->irq_flag);
  d.value(s->nmi_flag);
  d.value(s->auto_joy_timer);
  d.value(s->multiply_result);
  d.value(s->quotient);
  d.value(s->wram_port_addr);
  m.beam = d.h;
  d = Digest{};
  const Cart *cart = g_snes->cart;
  if (cart->sram) d.bytes(cart->sram, cart->sram_size);
  if (bus_address) d.value(cart->cpu_bus_addr);
  m.cart = d.h;
  d = Digest{};
  uint8_t block[kInterpBridgeRbStateSize] = {};
  interp_bridge_rb_state_save(block);
  d.bytes(block, sizeof block);
  d.value(g_interp_bridge_write_epoch);
  m.bridge = d.h;
  d = Digest{};
  d.bytes(frame.data(), frame.size());
  m.picture = d.h;
  // The calls and jumps into code without a body the runs told the tier-2
  // records of, in the order told (written out again only when one was
  // added; the hits of all of them every time).
  int count = 0;
  uint64_t clean = 0, bail = 0;
  interp_tier2_stats(&count, &clean, &bail);
  if (count != gaps_told) {
    gaps_written = testkit::written_by([](FILE *f) { tier2_emit_discoveries(f, ""); });
    gaps_told = count;
  }
  d = Digest{};
  d.bytes(gaps_written.data(), gaps_written.size());
  d.value(clean);
  d.value(bail);
  m.gaps = d.h;
  return m;
}

uint64_t frozen_clock() { return 0; }

class Shortcuts : public ::testing::Test {
 protected:
  // The audio catch-up outside frames paces itself by the wall clock.
  void SetUp() override { rtl_apu_set_pacing_clock(frozen_clock); }
  void TearDown() override {
    rtl_apu_set_pacing_clock(nullptr);
    cpu_bus_set_shortcuts(true);
    frame_driver_set_line_renderer(nullptr);
    if (g_ppu) PpuBeginDrawing(g_ppu, nullptr, 0, 0);
    snes_free(g_snes);
    cpu_select_program(nullptr, 0, nullptr, 0);
    g_memsel = 0;
  }

  // Everything the run reaches as a fresh start has it.
  void boot(const std::vector<uint8_t> &image) {
    snes_free(g_snes);
    static const DispatchEntry kNone[1] = {};
    if (rows_.empty())
      cpu_select_program(kNone, 0, nullptr, 0);
    else
      cpu_select_program(rows_.data(), (uint32_t)rows_.size(), nullptr, 0);
    RtlRegisterGame(&kGameInfo);
    RtlSessionReset();
    testkit::CapturedOutput captured;
    ASSERT_NE(SnesInit(const_cast<uint8_t *>(image.data()), (int32_t)image.size()), nullptr);
    captured.err();
    captured.out();
    RtlSessionReset();
    frame_.assign(256 * 1024, 0);
    PpuBeginDrawing(g_ppu, frame_.data(), 1024, 0);
    insns_at_boot = interp816_insns_total();
    cycles_at_boot = interp816_cycles_total();
    gaps_told = -1;
  }

  // Whole frames through the frame driver.
  std::vector<MachineState> frames(const std::vector<uint8_t> &image, bool shortcuts, int n) {
    cpu_bus_set_shortcuts(shortcuts);
    boot(image);
    std::vector<MachineState> states;
    for (int f = 0; f < n; f++) {
      RtlRunFrame((uint32_t)f * 0x1111u);
      states.push_back(capture(frame_, false));
    }
    return states;
  }

  // Slices straight through the bridge, without the frame driver bringing
  // the beam to each line's end first: the beam follows the interpreter.
  std::vector<MachineState> slices(const std::vector<uint8_t> &image, bool shortcuts, Rng rng, int n) {
    cpu_bus_set_shortcuts(shortcuts);
    boot(image);
    g_cpu.master = 0;
    snes_refresh_state_set(0, 0);
    uint32_t pc = 0x008000;
    std::vector<MachineState> states;
    for (int i = 0; i < n; i++) {
      interp_bridge_set_master_deadline(g_cpu.master + 200 + rng.below(3000));
      interp_bridge_run_until_quiescent(&g_cpu, pc);
      interp_bridge_set_master_deadline(0);
      pc = interp_bridge_lle_resume_pc();
      interp_bridge_lle_took_wai();
      interp_bridge_lle_took_quiescent();
      // Nobody delivers interrupts here: a pending one is acknowledged, or
      // every following slice would stop before its first instruction.
      if (g_snes->irq_flag && !g_cpu.i) cpu_read8(&g_cpu, 0, 0x4211);
      states.push_back(capture(frame_, false));
    }
    return states;
  }

  std::vector<uint8_t> frame_;
  std::vector<DispatchEntry> rows_;  // the translated routines the runs may bounce into
};

const char *board_name(Board b) { return b == Board::kDspHiRom ? "DSP-1 HiROM" : b == Board::kLoRom ? "LoROM" : "HiROM"; }

TEST_F(Shortcuts, RandomProgramsLeaveTheSameMachineFrameByFrame) {
  for (Board board : {Board::kDspHiRom, Board::kLoRom, Board::kHiRom}) {
    for (uint32_t seed = 1; seed <= 4; seed++) {
      SCOPED_TRACE(std::string(board_name(board)) + ", seed " + std::to_string(seed));
      const std::vector<uint8_t> image = program_image(board, seed * 7919);
      const std::vector<MachineState> plain = frames(image, false, 6);
      const std::vector<MachineState> fast = frames(image, true, 6);
      for (size_t f = 0; f < plain.size(); f++) ASSERT_EQ(fast[f], plain[f]) << "frame " << f;
    }
  }
}

TEST_F(Shortcuts, RandomProgramsLeaveTheSameMachineSliceBySlice) {
  for (Board board : {Board::kDspHiRom, Board::kLoRom, Board::kHiRom}) {
    for (uint32_t seed = 1; seed <= 4; seed++) {
      SCOPED_TRACE(std::string(board_name(board)) + ", seed " + std::to_string(seed));
      const std::vector<uint8_t> image = program_image(board, seed * 104729);
      const std::vector<MachineState> plain = slices(image, false, Rng{seed}, 400);
      const std::vector<MachineState> fast = slices(image, true, Rng{seed}, 400);
      for (size_t i = 0; i < plain.size(); i++) ASSERT_EQ(fast[i], plain[i]) << "slice " << i;
    }
  }
}

// Code in the banks above $C0, which the lean bookkeeping runs like any
// other ROM but at the fixed-address fast paths.
TEST_F(Shortcuts, MainLinesInTheHighBanksLeaveTheSameMachine) {
  for (Board board : {Board::kDspHiRom, Board::kHiRom}) {
    for (uint32_t seed = 1; seed <= 3; seed++) {
      SCOPED_TRACE(std::string(board_name(board)) + ", seed " + std::to_string(seed));
      const std::vector<uint8_t> image = program_image(board, seed * 27644437, true);
      const std::vector<MachineState> plain = slices(image, false, Rng{seed}, 300);
      const std::vector<MachineState> fast = slices(image, true, Rng{seed}, 300);
      for (size_t i = 0; i < plain.size(); i++) ASSERT_EQ(fast[i], plain[i]) << "slice " << i;
      const std::vector<MachineState> plain_frames = frames(image, false, 4);
      const std::vector<MachineState> fast_frames = frames(image, true, 4);
      for (size_t f = 0; f < plain_frames.size(); f++) ASSERT_EQ(fast_frames[f], plain_frames[f]) << "frame " << f;
    }
  }
}

// Stand-ins for translated subroutines: they run the routine's own code
// through the bridge, as a routine that falls back to the interpreter does.
int s_sub_runs;
uint32_t interpreted_sub(CpuState *cpu) {
  s_sub_runs++;
  interp_bridge_run(cpu, 0x00A000);
  return 0;
}
uint32_t interpreted_long_sub(CpuState *cpu) {
  s_sub_runs++;
  interp_bridge_run(cpu, 0x00A100);
  return 0;
}

// Calls into code with a body: the subroutine at $A000 has one in every
// mode (every JSR to it bounces), the one at $A100 in 8-bit widths only
// (the other calls find a body, just not for their widths, and are
// interpreted), so that the runs leave their lean bookkeeping at calls
// that may bounce and come back to it after.
TEST_F(Shortcuts, CallsIntoTranslatedRoutinesLeaveTheSameMachine) {
  rows_ = {DispatchEntry{0x00A000, 0, {interpreted_sub, interpreted_sub, interpreted_sub, interpreted_sub}, 0, {}},
           DispatchEntry{0x00A100, 0, {nullptr, nullptr, nullptr, interpreted_long_sub}, 0, {}}};
  for (Board board : {Board::kDspHiRom, Board::kLoRom}) {
    for (uint32_t seed = 1; seed <= 3; seed++) {
      SCOPED_TRACE(std::string(board_name(board)) + ", seed " + std::to_string(seed));
      const std::vector<uint8_t> image = program_image(board, seed * 15485863);
      const std::vector<MachineState> plain = slices(image, false, Rng{seed}, 300);
      s_sub_runs = 0;
      const std::vector<MachineState> fast = slices(image, true, Rng{seed}, 300);
      EXPECT_GT(s_sub_runs, 0);
      for (size_t i = 0; i < plain.size(); i++) ASSERT_EQ(fast[i], plain[i]) << "slice " << i;
      const std::vector<MachineState> plain_frames = frames(image, false, 4);
      const std::vector<MachineState> fast_frames = frames(image, true, 4);
      for (size_t f = 0; f < plain_frames.size(); f++) ASSERT_EQ(fast_frames[f], plain_frames[f]) << "frame " << f;
    }
  }
  rows_.clear();
}

// Translated routines of their own, on the bus of translated code: a block
// of two cycles per NOP of the subroutine they stand for, with accesses to
// the timer flag (a horizontal timer the routine keeps set off at every
// line), the beam's latch and counters, the blank flags, an audio port, the
// coprocessor's status and work RAM between them, reads first; every third
// call touches work RAM alone. The near one ($A000) may stop at every block
// and be entered there again by the next slice; the far one ($A100) stops
// like any routine, the interpreter running the rest.
uint32_t bus_sub_body(CpuState *cpu) {
  constexpr uint32_t kFromStart = ~0u;
  KorvexFrame frame{};
  KorvexResumable self = g_korvex_glue.resumable_entry;
  g_korvex_glue.resumable_entry = nullptr;
  uint32_t at = kFromStart;
  if (!self || !cpu_resume_prologue(cpu, self, &frame, &at)) cpu_body_prologue(cpu, &frame);
  const bool console = cpu_read16(cpu, 0, 0x0182) % 3 != 0;
  switch (at) {
    default:
    case 0xA000:
      if (uint32_t r = cpu_block_begin_resumable(cpu, 0x00A000, 2, &frame, self)) return r;
      cpu_write8(cpu, 0, 0x0185, console ? cpu_read8(cpu, 0, 0x4211) : 0);
      [[fallthrough]];
    case 0xA002:
      if (uint32_t r = cpu_block_begin_resumable(cpu, 0x00A002, 2, &frame, self)) return r;
      if (console) cpu_read8(cpu, 0, 0x2137);
      cpu_write8(cpu, 0, 0x0180, console ? cpu_read8(cpu, 0, 0x213C) : 0);
      [[fallthrough]];
    case 0xA004:
      if (uint32_t r = cpu_block_begin_resumable(cpu, 0x00A004, 2, &frame, self)) return r;
      cpu_write8(cpu, 0, 0x0181, console ? cpu_read8(cpu, 0, 0x4212) : 0);
      [[fallthrough]];
    case 0xA006:
      if (uint32_t r = cpu_block_begin_resumable(cpu, 0x00A006, 2, &frame, self)) return r;
      cpu_write8(cpu, 0, 0x0184, console ? cpu_read8(cpu, 0, 0x7000) : 0);
      [[fallthrough]];
    case 0xA008:
      if (uint32_t r = cpu_block_begin_resumable(cpu, 0x00A008, 2, &frame, self)) return r;
      cpu_write16(cpu, 0, 0x0182, (uint16_t)(cpu_read16(cpu, 0, 0x0182) + 1));
      [[fallthrough]];
    case 0xA00A:
      if (uint32_t r = cpu_block_begin_resumable(cpu, 0x00A00A, 2, &frame, self)) return r;
      if (console) cpu_write8(cpu, 0, 0x2141, cpu_read8(cpu, 0, 0x0182));
      [[fallthrough]];
    case 0xA00C:
      if (uint32_t r = cpu_block_begin_resumable(cpu, 0x00A00C, 2, &frame, self)) return r;
      if (console) {
        cpu_write8(cpu, 0, 0x4207, (uint8_t)(cpu_read8(cpu, 0, 0x0182) * 37));
        cpu_write8(cpu, 0, 0x4208, 0);
        cpu_write8(cpu, 0, 0x4200, 0x91);  // NMI, the horizontal timer, the joypads
      }
      [[fallthrough]];
    case 0xA00E:
      if (uint32_t r = cpu_block_begin_resumable(cpu, 0x00A00E, 4, &frame, self)) return r;
      cpu->z = cpu_read8(cpu, 0, 0x0180) == 0;
      cpu->n = cpu_read8(cpu, 0, 0x0181) >> 7;
  }
  return cpu_return_epilogue(cpu, &frame, 0x00A010, 2);
}
uint32_t bus_sub(CpuState *cpu) {
  if (uint32_t r = cpu_routine_enter_resumable(cpu, "bus_sub", 0x00A000, bus_sub)) return r;
  g_korvex_glue.resumable_entry = bus_sub;
  return bus_sub_body(cpu);
}
uint32_t bus_long_sub(CpuState *cpu) {
  if (uint32_t r = cpu_routine_enter(cpu, "bus_long_sub", 0x00A100)) return r;
  KorvexFrame frame;
  cpu_body_prologue(cpu, &frame);
  const bool console = cpu_read16(cpu, 0, 0x0186) % 3 != 0;
  for (uint16_t pc = 0xA100; pc < 0xA110; pc += 4) {
    if (uint32_t r = cpu_block_begin(cpu, pc, 4)) return r;
    cpu_write16(cpu, 0, 0x0186, (uint16_t)(cpu_read16(cpu, 0, 0x0186) + 1));
    if (console) cpu_write8(cpu, 0, (uint16_t)(0x0188 + (pc >> 2 & 3)), cpu_read8(cpu, 0, 0x213D));
  }
  return cpu_return_epilogue(cpu, &frame, 0x00A110, 3);
}

// The lean runs hand calls to them over with the console still owed time
// and enter a stopped one again the same way: the machine after every slice
// and frame is the one the plain runs, which bring the console up first,
// leave.
TEST_F(Shortcuts, CallsIntoRoutinesOnTheBusLeaveTheSameMachine) {
  rows_ = {DispatchEntry{0x00A000, 0, {bus_sub, bus_sub, bus_sub, bus_sub}, 0, {}},
           DispatchEntry{0x00A100, 0, {bus_long_sub, bus_long_sub, bus_long_sub, bus_long_sub}, 0, {}}};
  for (Board board : {Board::kDspHiRom, Board::kLoRom}) {
    for (uint32_t seed = 1; seed <= 3; seed++) {
      SCOPED_TRACE(std::string(board_name(board)) + ", seed " + std::to_string(seed));
      const std::vector<uint8_t> image = program_image(board, seed * 2654435761u, false, true);
      const std::vector<MachineState> plain = slices(image, false, Rng{seed}, 400);
      const std::vector<MachineState> fast = slices(image, true, Rng{seed}, 400);
      for (size_t i = 0; i < plain.size(); i++) ASSERT_EQ(fast[i], plain[i]) << "slice " << i;
      EXPECT_GT(g_ram[0x0182] | g_ram[0x0183] << 8, 40) << "calls of the near routine";
      const std::vector<MachineState> plain_frames = frames(image, false, 4);
      const std::vector<MachineState> fast_frames = frames(image, true, 4);
      for (size_t f = 0; f < plain_frames.size(); f++) ASSERT_EQ(fast_frames[f], plain_frames[f]) << "frame " << f;
    }
  }
  rows_.clear();
}

// The bus of translated code: random byte and word accesses over the whole
// address space, the same answers, open-bus bytes and bus addresses, and
// in the end the same memories.
TEST_F(Shortcuts, TranslatedCodeBusAnswersAndStoresTheSame) {
  for (Board board : {Board::kDspHiRom, Board::kLoRom, Board::kHiRom}) {
    SCOPED_TRACE(board_name(board));
    const std::vector<uint8_t> image = program_image(board, 3);
    auto run = [&](bool shortcuts) {
      cpu_bus_set_shortcuts(shortcuts);
      boot(image);
      Rng rng{99};
      Digest d;
      for (int i = 0; i < 200000; i++) {
        // Mostly memory; now and then a register, the DSP-1, battery RAM.
        uint8_t bank = (uint8_t)rng.next();
        uint16_t addr = (uint16_t)rng.next();
        if (rng.below(4) == 0) bank = rng.below(2) ? 0x7E : 0x7F;
        if (rng.below(8) == 0) addr = (uint16_t)(0x1FF0 + rng.below(0x20));  // the mirror's end
        if (rng.below(16) == 0) addr |= 0x1FFF;                              // page ends
        if (!(bank & 0x40) && addr >= 0x2000 && addr < 0x6000 && rng.below(8) != 0) addr = 0x1000;
        if (!(bank & 0x40) && addr >= 0x1E00 && addr < 0x2000 && rng.below(2)) bank = 0x7F;
        const uint16_t value = (uint16_t)rng.next();
        switch (rng.below(4)) {
          case 0: d.value(cpu_read8(&g_cpu, bank, addr)); break;
          case 1: d.value(cpu_read16(&g_cpu, bank, addr)); break;
          case 2: cpu_write8(&g_cpu, bank, addr, (uint8_t)value); break;
          default: cpu_write16(&g_cpu, bank, addr, value); break;
        }
        d.value(g_cpu.open_bus);
        d.value(g_snes->cart->cpu_bus_addr);
      }
      const MachineState m = capture(frame_, true);
      return std::vector<uint64_t>{d.h, m.wram, m.video, m.audio, m.cart, m.beam};
    };
    const std::vector<uint64_t> plain = run(false);
    const std::vector<uint64_t> fast = run(true);
    EXPECT_EQ(fast, plain);
  }
}

// Translated code's reads take plain memory straight from the page map:
// random reads of everything but the low banks' registers and windows
// (whose reads have effects of their own) answer, leave the open-bus byte
// and note the bus address as the bus's own reads do, with the shortcuts
// switched off and on, and while the cartridge record takes another ROM in
// place now and then.
TEST_F(Shortcuts, TranslatedCodeReadsOffThePageMapAnswerAsTheBus) {
  for (Board board : {Board::kDspHiRom, Board::kLoRom, Board::kHiRom}) {
    SCOPED_TRACE(board_name(board));
    boot(program_image(board, 5));
    Cart *const cart = g_snes->cart;
    uint8_t *const own = cart->rom;
    std::vector<uint8_t> other(own, own + cart->rom_size);
    for (uint8_t &b : other) b ^= 0xA5;
    Rng rng{7};
    int paged = 0;
    for (int i = 0; i < 100000; i++) {
      if (rng.below(4000) == 0) cpu_bus_set_shortcuts(!cpu_bus_shortcuts());
      if (rng.below(4000) == 0) cart->rom = cart->rom == own ? other.data() : own;
      uint8_t bank = (uint8_t)rng.next();
      uint16_t addr = (uint16_t)rng.next();
      if (rng.below(4) == 0) bank = rng.below(2) ? 0x7E : 0x7F;
      if (rng.below(8) == 0) addr = (uint16_t)(0x1FF0 + rng.below(0x20));  // the mirror's end
      if (rng.below(16) == 0) addr |= 0x1FFF;                              // page ends
      if (!(bank & 0x40) && addr >= 0x2000 && addr < 0x8000) continue;
      const bool word = rng.below(2) != 0;
      const uint8_t open_bus = (uint8_t)rng.next();
      g_cpu.open_bus = open_bus;
      cart->cpu_bus_addr = ~0u;
      const uint16_t got = word ? cpu_read16_paged(&g_cpu, bank, addr) : cpu_read8_paged(&g_cpu, bank, addr);
      const uint8_t got_open_bus = g_cpu.open_bus;
      const uint32_t got_at = cart->cpu_bus_addr;
      g_cpu.open_bus = open_bus;
      cart->cpu_bus_addr = ~0u;
      const uint16_t want = word ? cpu_read16_bus(&g_cpu, bank, addr) : cpu_read8_bus(&g_cpu, bank, addr);
      const std::string at = std::to_string(bank) + ":" + std::to_string(addr) + (word ? " word" : " byte");
      ASSERT_EQ(got, want) << at;
      ASSERT_EQ(got_open_bus, g_cpu.open_bus) << at;
      ASSERT_EQ(got_at, cart->cpu_bus_addr) << at;
      paged += cpu_bus_shortcuts() && addr >= 0x8000;
    }
    EXPECT_GT(paged, 10000);
    cart->rom = own;
    cpu_bus_set_shortcuts(true);
  }
}

// ---- What stands outside the snapshot ----

// The machine as a snapshot file holds it, but for the S-DSP's output ring
// (which a load leaves to the host) and the checksum over it; then the
// picture.
std::vector<uint8_t> machine_and_picture(const std::vector<uint8_t> &picture) {
  size_t size = 0;
  uint8_t *bytes = snapshot_file_capture(&size);
  std::vector<uint8_t> b(bytes, bytes + size);
  free(bytes);
  const size_t ring = kSnapshotFileHeaderSize + kSnapshotHeaderSize + sizeof(Cpu) + kApuSaveBlockSize +
                      offsetof(Dsp, ring) - offsetof(Dsp, regs);
  if (b.size() > ring + kDspRingBlockBytes) memset(b.data() + ring, 0, kDspRingBlockBytes);
  memset(b.data() + 16, 0, 4);
  b.insert(b.end(), picture.begin(), picture.end());
  return b;
}

// Where two of them part, for the failure's message.
std::string first_difference(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b) {
  if (a.size() != b.size()) return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
  size_t at = 0;
  while (at < a.size() && a[at] == b[at]) at++;
  return at == a.size() ? "none" : "byte " + std::to_string(at) + " of " + std::to_string(a.size());
}

// A game with translated routines on the bus plays on from a loaded state
// as it did from the saved one, whatever every unit's state outside the
// snapshot holds at the load: each piece changed on its own (after two
// more frames, which move all of it), the whole session reset, and the
// console started afresh after another game ran.
TEST_F(Shortcuts, ALoadedStatePlaysOnWhateverStandsOutsideTheSnapshot) {
  rows_ = {DispatchEntry{0x00A000, 0, {bus_sub, bus_sub, bus_sub, bus_sub}, 0, {}},
           DispatchEntry{0x00A100, 0, {bus_long_sub, bus_long_sub, bus_long_sub, bus_long_sub}, 0, {}}};
  const std::vector<uint8_t> image = program_image(Board::kDspHiRom, 0x5EED, false, true);
  const std::vector<uint8_t> other = program_image(Board::kLoRom, 0x0BAD, false, true);
  constexpr uint32_t kSavedAt = 8, kAfter = 4;
  boot(image);
  for (uint32_t f = 0; f < kSavedAt; f++) RtlRunFrame(f * 0x1111u);
  size_t size = 0;
  uint8_t *bytes = snapshot_file_capture(&size);
  const std::vector<uint8_t> state(bytes, bytes + size);
  free(bytes);
  std::vector<std::vector<uint8_t>> played;
  for (uint32_t f = kSavedAt; f < kSavedAt + kAfter; f++) {
    RtlRunFrame(f * 0x1111u);
    played.push_back(machine_and_picture(frame_));
  }
  EXPECT_GT(g_ram[0x0182] | g_ram[0x0183] << 8, 0) << "calls of the near routine";

  uint8_t junk[kInterpBridgeRbStateSize];
  memset(junk, 0x5A, sizeof junk);
  struct Piece {
    const char *what;
    std::function<void()> change;
  };
  const Piece pieces[] = {
      {"nothing but two frames", [] {}},
      {"the frame driver's place",
       [] {
         frame_driver_set_place(FrameDriverPlace{0x008123, !frame_driver_parked(), frame_driver_base_clock() + 4321});
       }},
      {"the console's clock and the interrupt point",
       [] {
         g_snes->master_clock += 777;
         g_snes->irq_fire_clock = g_snes->master_clock + 100000;
       }},
      {"the DRAM refresh line", [] { snes_refresh_state_set(123, g_cpu.master + 99); }},
      {"the last HDMA enable", [] { g_quellforge_last_hdmaen ^= 0xFF; }},
      {"the audio timeline",
       [] {
         g_apu_frame_time_valid = !g_apu_frame_time_valid;
         g_apu_frame_start_master += 5000;
         for (uint64_t &c : g_apu_frame_clock) c += 3333;
         snes_frame_counter += 7;
       }},
      {"the audio estimates and last sync",
       [] {
         g_apu_pace_cycles_estimate += 50;
         g_main_cpu_cycles_estimate += 900;
         g_apu_last_sync_cycles += 40;
         g_apu_last_sync_master += 1000;
         g_interp_apu_driving ^= 1;
       }},
      {"audio time owed", [] { rtl_apu_defer_sync(500); }},
      {"the call-name stack and the contexts",
       [] {
         KorvexStackPush("left over");
         KorvexStackPush("left over too");
         cpu_interrupt_context_enter();
         cpu_tailcall_inherit_return_context(0x1E80, 1);
       }},
      {"the bridge's records", [&junk] { interp_bridge_rb_state_load(junk); }},
      {"the bridge's write epoch", [] { g_interp_bridge_write_epoch += 1000; }},
      {"the coprocessor's clock",
       [] { cart_set_coprocessor_clock(g_snes->cart, cart_coprocessor_clock(g_snes->cart) + 200000); }},
      {"MEMSEL", [] { g_memsel ^= 1; }},
      {"the whole session", [] { RtlSessionReset(); }},
  };
  for (const Piece &piece : pieces) {
    SCOPED_TRACE(piece.what);
    boot(image);
    for (uint32_t f = 0; f < kSavedAt + 2; f++) RtlRunFrame(f * 0x1111u);
    piece.change();
    const char *reason = nullptr;
    ASSERT_TRUE(snapshot_file_apply(state.data(), state.size(), &reason)) << reason;
    for (uint32_t k = 0; k < kAfter; k++) {
      RtlRunFrame((kSavedAt + k) * 0x1111u);
      const std::vector<uint8_t> now = machine_and_picture(frame_);
      ASSERT_TRUE(now == played[k]) << "frame " << k << " after the load: " << first_difference(now, played[k]);
    }
  }

  SCOPED_TRACE("the console started afresh after another game, without a session reset");
  boot(other);
  for (uint32_t f = 0; f < 5; f++) RtlRunFrame(f * 0x2222u);
  snes_free(g_snes);
  {
    testkit::CapturedOutput captured;
    ASSERT_NE(SnesInit(const_cast<uint8_t *>(image.data()), (int32_t)image.size()), nullptr);
  }
  PpuBeginDrawing(g_ppu, frame_.data(), 1024, 0);
  const char *reason = nullptr;
  ASSERT_TRUE(snapshot_file_apply(state.data(), state.size(), &reason)) << reason;
  for (uint32_t k = 0; k < kAfter; k++) {
    RtlRunFrame((kSavedAt + k) * 0x1111u);
    const std::vector<uint8_t> now = machine_and_picture(frame_);
    ASSERT_TRUE(now == played[k]) << "frame " << k << " after the load: " << first_difference(now, played[k]);
  }
  rows_.clear();
}

// A session reset makes the next game's first frames a fresh process's:
// a run after another game, once reset, is the first run again.
TEST_F(Shortcuts, ASessionResetStartsTheGameAsAFreshProcess) {
  const std::vector<uint8_t> image = program_image(Board::kDspHiRom, 0xF1257, false, true);
  const std::vector<MachineState> first = frames(image, true, 5);
  frames(program_image(Board::kHiRom, 0x5EC0, false, true), true, 7);
  const std::vector<MachineState> again = frames(image, true, 5);
  for (size_t f = 0; f < first.size(); f++) ASSERT_EQ(again[f], first[f]) << "frame " << f;
}

}  // namespace
