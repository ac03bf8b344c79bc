// Short random programs of timers, NMI, WAI and register reads, built into
// cartridge images at test time (random_cart), one per seed.
//
// Each program starts as the assembled cartridges do (native mode, 8-bit
// A, 16-bit X and Y, interrupts masked), waits for a V-blank to end and then
// runs a random sequence of steps: set the H and V timers, write NMITIMEN,
// SEI or CLI, WAI (only where an interrupt is sure to end it), read RDNMI,
// TIMEUP or HVBJOY, latch the H/V counters, a delay loop of random length,
// a loop polling an HVBJOY edge or TIMEUP. Its steps, the NMI handler and
// the IRQ handler each keep a log in work RAM; an entry is eight bytes:
// tag, value (the register's defined bits only), count (word: a loop's
// polls), then the H/V counters latched right after (H dots, word; V line,
// word). The IRQ handler acknowledges the interrupt and switches the IRQ
// off (so that an H-IRQ does not fill its log); at the end the program
// switches every interrupt off and sets the ready byte, after which the
// handlers log nothing more.
//
// What the programs leave out keeps the comparison to what our console
// models: no emulation mode, no BRK or COP, no read-modify-write of a
// register, no DMA or HDMA, no multiply or divide, no automatic joypad
// reading.
#include <cstdint>
#include <string>
#include <vector>

#include "differential.h"
#include "support/cart_builder.h"

namespace reference {
namespace {

// Work RAM.
constexpr uint16_t kReady = 0x0012;
constexpr uint16_t kShadow = 0x0014;  // the last NMITIMEN value written
constexpr uint16_t kMainIdx = 0x0020, kNmiIdx = 0x0022, kIrqIdx = 0x0024;  // log offsets (words)
constexpr uint16_t kMainLog = 0x0200, kNmiLog = 0x0300, kIrqLog = 0x0400;
constexpr int kLogEntries = 32, kEntryBytes = 8;

// Registers.
constexpr uint16_t INIDISP = 0x2100, SLHV = 0x2137, OPHCT = 0x213C, OPVCT = 0x213D, STAT78 = 0x213F;
constexpr uint16_t NMITIMEN = 0x4200, HTIMEL = 0x4207, VTIMEL = 0x4209, HDMAEN = 0x420C, RDNMI = 0x4210,
                   TIMEUP = 0x4211, HVBJOY = 0x4212;

// The program's bank: $C1, as the assembled cartridges (no translated
// routine lives there). The bank $00 entry points sit at $00:FE00.
constexpr uint32_t kCodeBank = 0xC1;

struct Rng {
  uint32_t s;
  uint32_t next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
  int below(int n) { return (int)(next() % (uint32_t)n); }
};

// A small 65816 assembler: the instructions the programs use, with
// labels for branches.
class Asm {
 public:
  std::vector<uint8_t> code;

  uint16_t here() const { return (uint16_t)code.size(); }
  void op(uint8_t o) { code.push_back(o); }
  void op8(uint8_t o, uint8_t v) {
    op(o);
    op(v);
  }
  void op16(uint8_t o, uint16_t v) {
    op(o);
    op((uint8_t)v);
    op((uint8_t)(v >> 8));
  }
  // A branch back to `target`.
  void branch_to(uint8_t o, uint16_t target) {
    const int d = (int)target - (int)(here() + 2);
    op8(o, (uint8_t)(int8_t)d);
  }
  // A forward branch: returns the place to patch with land().
  uint16_t branch(uint8_t o) {
    op8(o, 0);
    return (uint16_t)(here() - 1);
  }
  void land(uint16_t at) { code[at] = (uint8_t)(here() - at - 1); }

  void lda_imm(uint8_t v) { op8(0xA9, v); }
  void lda(uint16_t a) { op16(0xAD, a); }
  void sta(uint16_t a) { op16(0x8D, a); }
  void stz(uint16_t a) { op16(0x9C, a); }
  void ldx_imm(uint16_t v) { op16(0xA2, v); }
  void ldx(uint16_t a) { op16(0xAE, a); }
  void stx(uint16_t a) { op16(0x8E, a); }
  void ldy_imm(uint16_t v) { op16(0xA0, v); }
  void sty(uint16_t a) { op16(0x8C, a); }
  void and_imm(uint8_t v) { op8(0x29, v); }
  // STA long,X into bank $00.
  void sta_long_x(uint16_t a) {
    op16(0x9F, a);
    op(0x00);
  }
  void stz_x(uint16_t a) { op16(0x9E, a); }
  void rep(uint8_t v) { op8(0xC2, v); }
  void sep(uint8_t v) { op8(0xE2, v); }
};

enum Tag : uint8_t {
  kTagWake = 'W',    // after a WAI
  kTagRead = 'R',    // a register read (value: its defined bits)
  kTagLatch = 'L',   // the counters alone
  kTagPoll = 'P',    // an HVBJOY edge seen (value: the bit and its level)
  kTagTimeup = 'Q',  // TIMEUP seen set by a loop
  kTagNmi = 'N',     // the NMI handler (value: RDNMI bit 7)
  kTagIrq = 'I',     // the IRQ handler (value: TIMEUP bit 7)
};

// A log entry: A holds the value, Y the count when `count` (else 0 is
// stored). The counters are latched first, so that the position does not
// depend on the time the stores take. An entry of the main line has its
// place in the log known when the program is built (`slot`): its stores
// are absolute; a handler's entry finds its place through the log's
// offset (indexed stores, X: long,X ones, which the interpreter counts as
// the console does, where it counts an absolute,X store with a 16-bit
// index a cycle longer). 8-bit A, 16-bit X and Y.
void log_entry(Asm &a, uint16_t idx, uint16_t base, uint8_t tag, bool count, int slot = -1) {
  a.op(0xEB);  // xba: the value aside
  a.lda(SLHV);
  a.op(0xEB);  // xba
  uint16_t full = 0;
  auto store = [&](int offset) {
    if (slot >= 0)
      a.sta((uint16_t)(base + kEntryBytes * slot + offset));
    else
      a.sta_long_x((uint16_t)(base + offset));
  };
  if (slot < 0) {
    a.ldx(idx);
    a.op16(0xE0, kLogEntries * kEntryBytes);  // cpx #
    full = a.branch(0xB0);                    // bcs
  }
  store(1);
  a.lda_imm(tag);
  store(0);
  if (count) {
    a.rep(0x20);
    a.op(0x98);  // tya: the whole count, its high byte in B
    a.sep(0x20);
    store(2);
    a.op(0xEB);  // xba
    store(3);
  } else {
    a.lda_imm(0);
    store(2);
    store(3);
  }
  a.lda(STAT78);
  a.lda(OPHCT);
  store(4);
  a.lda(OPHCT);
  a.and_imm(1);
  store(5);
  a.lda(OPVCT);
  store(6);
  a.lda(OPVCT);
  a.and_imm(1);
  store(7);
  if (slot >= 0) {
    a.ldx_imm((uint16_t)(kEntryBytes * (slot + 1)));
    a.stx(idx);
  } else {
    for (int i = 0; i < kEntryBytes; i++) a.op(0xE8);  // inx
    a.stx(idx);
    a.land(full);
  }
}

// A handler's frame: every register saved, 8-bit A inside.
void handler_enter(Asm &a) {
  a.rep(0x30);
  a.op(0x48);  // pha
  a.op(0xDA);  // phx
  a.op(0x5A);  // phy
  a.sep(0x20);
}

void handler_leave(Asm &a) {
  a.rep(0x30);
  a.op(0x7A);  // ply
  a.op(0xFA);  // plx
  a.op(0x68);  // pla
  a.op(0x40);  // rti
}

// Logs only while the program runs (ready byte still 0).
void handler_log(Asm &a, uint16_t reg, uint16_t idx, uint16_t base, uint8_t tag) {
  a.lda(kReady);
  const uint16_t done = a.branch(0xD0);  // bne
  a.lda(reg);
  a.and_imm(0x80);
  log_entry(a, idx, base, tag, false);
  a.land(done);
}

struct Program {
  Asm a;
  uint16_t nmi = 0, irq = 0;
};

Program generate(uint32_t seed) {
  Rng rng{seed * 2654435761u + 0x9E3779B9u};
  if (!rng.s) rng.s = 1;
  Program p;
  Asm &a = p.a;
  // Start: native mode, registers, stack, direct page 0, data bank 0.
  a.op(0x78);    // sei
  a.op(0x18);    // clc
  a.op(0xFB);    // xce
  a.rep(0x38);
  a.sep(0x20);
  a.ldx_imm(0x1FFF);
  a.op(0x9A);           // txs
  a.op16(0xF4, 0x0000);  // pea 0
  a.op(0x2B);           // pld
  a.lda_imm(0);
  a.op(0x48);  // pha
  a.op(0xAB);  // plb
  a.stz(NMITIMEN);
  a.stz(HDMAEN);
  a.lda_imm(0x80);
  a.sta(INIDISP);
  a.stz(kReady);
  a.stz(kShadow);
  a.ldx_imm(0);
  a.stx(kMainIdx);
  a.stx(kNmiIdx);
  a.stx(kIrqIdx);
  a.lda(RDNMI);
  a.lda(TIMEUP);
  // To the end of a V-blank.
  uint16_t loop = a.here();
  a.lda(HVBJOY);
  a.branch_to(0x10, loop);  // bpl: not in V-blank yet
  loop = a.here();
  a.lda(HVBJOY);
  a.branch_to(0x30, loop);  // bmi: still in it

  bool i_set = true, nmi_on = false, irq_on = false;
  int waits = 0, frame_polls = 0, entries = 0;
  auto main_entry = [&](uint8_t tag, bool count) { log_entry(a, kMainIdx, kMainLog, tag, count, entries++); };
  const int steps = 8 + rng.below(13);
  for (int step = 0; step < steps; step++) {
    switch (rng.below(10)) {
      case 0: {  // the timers
        a.ldx_imm((uint16_t)rng.below(340));
        a.stx(HTIMEL);
        a.ldx_imm((uint16_t)rng.below(262));
        a.stx(VTIMEL);
        break;
      }
      case 1: {  // NMITIMEN
        static const uint8_t kIrqBits[] = {0x00, 0x10, 0x20, 0x30, 0x20};
        const uint8_t v = (uint8_t)(kIrqBits[rng.below(5)] | (rng.below(3) ? 0x80 : 0x00));
        a.lda_imm(v);
        a.sta(kShadow);
        a.sta(NMITIMEN);
        nmi_on = v & 0x80;
        // With I clear the handler may take the IRQ (and switch it off) at
        // any time.
        irq_on = (v & 0x30) && i_set;
        break;
      }
      case 2:  // SEI or CLI
        if (i_set) {
          a.op(0x58);  // cli
          i_set = false;
          irq_on = false;
        } else {
          a.op(0x78);  // sei
          i_set = true;
        }
        break;
      case 3:  // WAI, where an interrupt is sure to end it
        if (waits < 4 && (nmi_on || (i_set && irq_on))) {
          a.op(0xCB);  // wai
          a.lda_imm(0);
          main_entry(kTagWake, false);
          waits++;
        }
        break;
      case 4: {  // a register read
        static const uint16_t kRegs[] = {RDNMI, TIMEUP, HVBJOY};
        static const uint8_t kBits[] = {0x80, 0x80, 0xC0};
        const int r = rng.below(3);
        a.lda(kRegs[r]);
        a.and_imm(kBits[r]);
        main_entry(kTagRead, false);
        break;
      }
      case 5:  // the counters
        a.lda_imm(0);
        main_entry(kTagLatch, false);
        break;
      case 6:
      case 7: {  // a delay
        a.ldy_imm((uint16_t)(1 + rng.below(1500)));
        loop = a.here();
        a.op(0x88);                // dey
        a.branch_to(0xD0, loop);  // bne
        break;
      }
      case 8: {  // an HVBJOY edge: bit 7 (V-blank) or 6 (H-blank), to set or clear
        const bool vblank = rng.below(3) == 0;
        if (vblank && frame_polls >= 2) break;
        frame_polls += vblank;
        const uint8_t bit = vblank ? 0x80 : 0x40;
        const bool to_set = rng.below(2);
        a.ldy_imm(0);
        loop = a.here();
        a.op(0xC8);  // iny
        a.lda(HVBJOY);
        a.and_imm(bit);
        a.branch_to(to_set ? 0xF0 : 0xD0, loop);  // beq / bne
        a.lda_imm((uint8_t)(bit | (to_set ? 1 : 0)));
        main_entry(kTagPoll, true);
        break;
      }
      case 9:  // TIMEUP by a loop, with the IRQ masked and on
        if (i_set && irq_on) {
          a.ldy_imm(0);
          loop = a.here();
          a.op(0xC8);  // iny
          a.lda(TIMEUP);
          a.branch_to(0x10, loop);  // bpl
          a.lda_imm(0x80);
          main_entry(kTagTimeup, true);
        }
        break;
    }
  }
  a.stz(NMITIMEN);
  a.lda_imm(0xA5);
  a.sta(kReady);
  loop = a.here();
  a.branch_to(0x80, loop);  // bra: idle

  p.nmi = a.here();
  handler_enter(a);
  handler_log(a, RDNMI, kNmiIdx, kNmiLog, kTagNmi);
  handler_leave(a);

  p.irq = a.here();
  handler_enter(a);
  handler_log(a, TIMEUP, kIrqIdx, kIrqLog, kTagIrq);
  a.lda(kShadow);
  a.and_imm(0x8F);
  a.sta(kShadow);
  a.sta(NMITIMEN);
  handler_leave(a);
  return p;
}

std::vector<uint8_t> build(const Program &p, bool plain) {
  testkit::CartBuilder b = testkit::CartBuilder::dsp_hirom();
  if (plain) b.cart_type(0x02);
  b.place(kCodeBank << 16, p.a.code);
  // Bank $00 entry points: reset (SEI, CLC, XCE, then the program), NMI,
  // IRQ; every other vector returns at once.
  auto jml = [](uint16_t target) {
    return std::vector<uint8_t>{0x5C, (uint8_t)target, (uint8_t)(target >> 8), (uint8_t)kCodeBank};
  };
  std::vector<uint8_t> stubs = {0x78, 0x18, 0xFB};
  for (uint8_t byte : jml(0)) stubs.push_back(byte);
  const uint16_t nmi = (uint16_t)(0xFE00 + stubs.size());
  for (uint8_t byte : jml(p.nmi)) stubs.push_back(byte);
  const uint16_t irq = (uint16_t)(0xFE00 + stubs.size());
  for (uint8_t byte : jml(p.irq)) stubs.push_back(byte);
  const uint16_t ignore = (uint16_t)(0xFE00 + stubs.size());
  stubs.push_back(0x40);  // rti
  b.place(0x00FE00, stubs);
  b.reset_vector(0xFE00).nmi_vector(nmi).irq_vector(irq);
  for (uint16_t v : {0xFFE4, 0xFFE6, 0xFFE8, 0xFFF4, 0xFFF8, 0xFFFA, 0xFFFE}) b.vector(v, ignore);
  return b.build();
}

// The entries of the seeds whose programs meet, after line 240, a
// difference chosen here: every line of ours is 1364 master clocks long,
// 357,368 a frame, where the reference's line 240 is 4 clocks short in
// every other frame (as the NTSC console's is); a polling loop there sees
// its edge a turn apart, and what the program logs next follows from it.
struct ChosenEntries {
  uint32_t seed;
  std::vector<const char *> entries;
};
constexpr const char *kEvenLines =
    "every line 1364 master clocks long as chosen here (357,368 a frame), where the reference's line 240 is 4 "
    "clocks short in every other frame: a polling loop after it sees its edge a turn apart";
const std::vector<ChosenEntries> &chosen_entries() {
  static const std::vector<ChosenEntries> seeds = {{15, {"main.04"}}, {28, {"main.07", "main.08"}}};
  return seeds;
}

}  // namespace

const std::vector<uint32_t> &random_seeds() {
  static const std::vector<uint32_t> seeds = [] {
    std::vector<uint32_t> s;
    for (uint32_t i = 1; i <= 32; i++) s.push_back(i);
    return s;
  }();
  return seeds;
}

DiffCart random_cart(uint32_t seed) {
  DiffCart c;
  c.name = "random." + std::to_string(seed);
  c.frames = 12;
  c.dots = 2;
  const Program p = generate(seed);
  c.image = build(p, false);
  c.plain_image = build(p, true);
  c.slots.push_back(byte_slot("ready", kReady));
  const struct {
    const char *name;
    uint16_t idx, base;
  } logs[] = {{"main", kMainIdx, kMainLog}, {"nmi", kNmiIdx, kNmiLog}, {"irq", kIrqIdx, kIrqLog}};
  for (const auto &log : logs) {
    c.slots.push_back(count_slot(std::string(log.name) + ".bytes", log.idx));
    for (int i = 0; i < kLogEntries; i++)
      c.slots.push_back(
          entry_slot(std::string(log.name) + "." + (i < 10 ? "0" : "") + std::to_string(i), log.base, i, log.idx));
  }
  for (const ChosenEntries &k : chosen_entries())
    if (k.seed == seed)
      for (const char *entry : k.entries) c.chosen.push_back({entry, kEvenLines});
  return c;
}

}  // namespace reference
