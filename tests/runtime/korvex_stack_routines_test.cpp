// The return contract driven by small hand-written translated routines over
// a synthetic program: ordinary calls and returns, returns that leave
// ancestor frames, tail calls, far calls, yields, every branch of the
// RTS/RTL glue, and call chains past the call-name stack's full depth.
#include <gtest/gtest.h>

#include "runtime/interp_bridge.h"
#include "support/korvex_program.h"

namespace {

using namespace testkit;

// The bridge's answers the return glue asks for; the tests set them.
bool s_owner, s_paired;
// Both fakes ignore the real bridge state, which lets a test steer the return glue into a branch
// by setting a flag.
bool fake_owner(uint16_t, uint16_t) { return s_owner; }
bool fake_paired() { return s_paired; }
const KorvexBounceQueries kBridge = {fake_owner, fake_paired};

// The 2 is the number of bytes an RTS pulls. The far variant below passes 3, because RTL pulls the
// bank as well. The glue compares this size with the kind of frame the routine was entered with.
uint32_t rts(CpuState *cpu, const KorvexFrame &f, uint32_t site) {
  return cpu_return_epilogue_with(cpu, &f, site, 2, &kBridge);
}
uint32_t rtl(CpuState *cpu, const KorvexFrame &f, uint32_t site) {
  return cpu_return_epilogue_with(cpu, &f, site, 3, &kBridge);
}

// Reads a little-endian word straight from RAM, bypassing the CPU bus. It does not add the
// direct-page register while inc() writes through cpu->d, so the two agree only while D is zero.
uint16_t peek(uint16_t dp) { return (uint16_t)(g_ram[dp] | g_ram[dp + 1] << 8); }
void inc(CpuState *cpu, uint16_t dp) { cpu_write16(cpu, 0, (uint16_t)(cpu->d + dp), (uint16_t)(peek(dp) + 1)); }

// Direct-page words the routines count in.
constexpr uint16_t kLeafRuns = 0x10, kCallerRuns = 0x12, kFarRuns = 0x1C, kAfterFar = 0x1E;
// Chain routine K marks $14 + 2 * K, so the three callers use $16 and $18 besides $14 itself. The
// innermost routine has no mark.
constexpr uint16_t kChainMark = 0x14;  // + 2 per chain routine
constexpr uint16_t kChainDiscard = 0x20;
constexpr uint16_t kAdjBytes = 0x40, kAdjRewrite = 0x42, kAdjRewriteWord = 0x44, kAdjPushed = 0x50;
constexpr uint16_t kMendMark = 0x60;

// Builds a routine's entry point around its body. A non-zero answer from cpu_routine_enter goes
// back to the caller before the body has touched the stack or memory. The function name doubles as
// the name on the call-name stack.
#define ENTRY(fn, addr, body)                                               \
  uint32_t fn(CpuState *cpu) {                                             \
    if (uint32_t yield = cpu_routine_enter(cpu, #fn, addr)) return yield; \
    return body(cpu);                                                      \
  }

// $00:9000  INC $10 / RTS
uint32_t leaf_body(CpuState *cpu) {
  KorvexFrame f;
  cpu_body_prologue(cpu, &f);
  // The cycles of a whole block are charged at its start, here 7 for INC and 6 for RTS. A non-zero
  // answer means the block must not run, so it is returned before the increment.
  if (uint32_t y = cpu_block_begin(cpu, 0x009000, 7 + 6)) return y;
  inc(cpu, kLeafRuns);
  return rts(cpu, f, 0x009002);
}
ENTRY(bank_00_9000_M0X0, 0x009000, leaf_body)

// $00:9100  JSR $9000 / INC $12 / RTS
uint32_t caller_body(CpuState *cpu) {
  KorvexFrame f;
  cpu_body_prologue(cpu, &f);
  if (uint32_t y = cpu_block_begin(cpu, 0x009100, 6)) return y;
  push_jsr_frame(cpu, 0x009100);
  // The protocol each calling routine here follows: zero means the callee came back to this call
  // and the next block runs. Non-zero counts the frames still to leave, this one included, so the
  // routine drops its own name and passes on one less. The pop is needed because this path never
  // reaches the return glue, which removes the name on an ordinary return.
  if (uint32_t r = call_variant(cpu, bank_00_9000_M0X0, 0, 0x009000, 0x009100, 2)) {
    KorvexStackPop();
    return r - 1;
  }
  if (uint32_t y = cpu_block_begin(cpu, 0x009103, 7 + 6)) return y;
  inc(cpu, kCallerRuns);
  return rts(cpu, f, 0x009105);
}
ENTRY(bank_00_9100_M0X0, 0x009100, caller_body)

// $00:9A00, $9B00, $9C00: JSR to the next one / INC mark / RTS.
// $00:9D00: PLA as many times as $20 says / RTS.
constexpr uint32_t kChainAddr[4] = {0x009A00, 0x009B00, 0x009C00, 0x009D00};
// Spelled out by hand because ENTRY turns a function's name into a string, which it cannot do for
// a template instance.
const char *const kChainName[4] = {"bank_00_9A00_M0X0", "bank_00_9B00_M0X0", "bank_00_9C00_M0X0",
                                   "bank_00_9D00_M0X0"};
// Declared ahead because the two templates need each other: a body calls the next entry, and an
// entry calls its own body.
template <int K>
uint32_t chain_entry(CpuState *cpu);
template <int K>
uint32_t chain_body(CpuState *cpu) {
  KorvexFrame f;
  cpu_body_prologue(cpu, &f);
  const uint32_t base = kChainAddr[K];
  // The compile-time branch ends the recursion. With a plain if, the last routine would still
  // instantiate chain_entry<4> and index past the address table.
  if constexpr (K < 3) {
    if (uint32_t y = cpu_block_begin(cpu, base, 6)) return y;
    push_jsr_frame(cpu, base);
    // With $20 = 2, $9D00 throws away the return addresses into $9C00 and $9B00. $9C00 then gets 2
    // and returns 1, $9B00 gets 1 and returns 0, and $9A00 carries on and sets its mark.
    if (uint32_t r = call_variant(cpu, chain_entry<K + 1>, 0, kChainAddr[K + 1], base, 2)) {
      KorvexStackPop();
      return r - 1;
    }
    if (uint32_t y = cpu_block_begin(cpu, base + 3, 7 + 6)) return y;
    inc(cpu, (uint16_t)(kChainMark + 2 * K));
    return rts(cpu, f, base + 5);
  } else {
    if (uint32_t y = cpu_block_begin(cpu, base, 5)) return y;
    // Each 16-bit pull removes one return address. The first one belongs to $9C00, so n pulls make
    // the RTS skip n callers. Three is the useful limit, since a fourth would eat the word pushed
    // by the bounce itself.
    for (uint16_t n = peek(kChainDiscard); n; n--) {
      if (uint32_t y = cpu_block_begin(cpu, base + 2, 5)) return y;
      pull16(cpu);
    }
    return rts(cpu, f, base + 3);
  }
}
template <int K>
uint32_t chain_entry(CpuState *cpu) {
  if (uint32_t y = cpu_routine_enter(cpu, kChainName[K], kChainAddr[K])) return y;
  return chain_body<K>(cpu);
}

// $00:9500  JSR $9600 / INC $22 / RTS
// $00:9600  JMP $9700 (tail call)
// $00:9700  JSR $9800 / INC $24 / RTS
// $00:9800  PLA / PLA / RTS: returns at $9500's entry S.
uint32_t bank_00_9600_M0X0(CpuState *cpu);
uint32_t bank_00_9700_M0X0(CpuState *cpu);
uint32_t bank_00_9800_M0X0(CpuState *cpu);
uint32_t tail_a_body(CpuState *cpu) {
  KorvexFrame f;
  cpu_body_prologue(cpu, &f);
  if (uint32_t y = cpu_block_begin(cpu, 0x009500, 6)) return y;
  push_jsr_frame(cpu, 0x009500);
  if (uint32_t r = call_variant(cpu, bank_00_9600_M0X0, 0, 0x009600, 0x009500, 2)) {
    KorvexStackPop();
    return r - 1;
  }
  if (uint32_t y = cpu_block_begin(cpu, 0x009503, 13)) return y;
  inc(cpu, 0x22);
  return rts(cpu, f, 0x009505);
}
uint32_t tail_b_body(CpuState *cpu) {
  KorvexFrame f;
  cpu_body_prologue(cpu, &f);
  if (uint32_t y = cpu_block_begin(cpu, 0x009600, 3)) return y;
  // Must come right before the jump: the next routine's prologue takes over this entry S and frame
  // kind instead of recording a new call. No return address is pushed, as JMP pushes none.
  cpu_tailcall_inherit_return_context(f.entry_s, f.kind);
  uint32_t r = bank_00_9700_M0X0(cpu);
  KorvexStackPop();
  // Handed on without subtracting one, because $9600 and $9700 share a single frame. $9800 leaves
  // two frames: $9700 gets 2 and returns 1, $9500 gets that 1 and returns 0. Subtracting here as
  // well would make $9500 see 0 and wrongly run its second block.
  return r;
}
uint32_t tail_c_body(CpuState *cpu) {
  KorvexFrame f;
  cpu_body_prologue(cpu, &f);
  if (uint32_t y = cpu_block_begin(cpu, 0x009700, 6)) return y;
  push_jsr_frame(cpu, 0x009700);
  if (uint32_t r = call_variant(cpu, bank_00_9800_M0X0, 0, 0x009800, 0x009700, 2)) {
    KorvexStackPop();
    return r - 1;
  }
  if (uint32_t y = cpu_block_begin(cpu, 0x009703, 13)) return y;
  inc(cpu, 0x24);
  return rts(cpu, f, 0x009705);
}
uint32_t tail_d_body(CpuState *cpu) {
  KorvexFrame f;
  cpu_body_prologue(cpu, &f);
  if (uint32_t y = cpu_block_begin(cpu, 0x009800, 5 + 5 + 6)) return y;
  pull16(cpu);
  pull16(cpu);
  return rts(cpu, f, 0x009802);
}
ENTRY(bank_00_9500_M0X0, 0x009500, tail_a_body)
ENTRY(bank_00_9600_M0X0, 0x009600, tail_b_body)
ENTRY(bank_00_9700_M0X0, 0x009700, tail_c_body)
ENTRY(bank_00_9800_M0X0, 0x009800, tail_d_body)

// $01:8000  INC $1C / RTL
// $00:A600  JSL $01:8000 / INC $1E / RTS
uint32_t far_body(CpuState *cpu) {
  KorvexFrame f;
  cpu_body_prologue(cpu, &f);
  if (uint32_t y = cpu_block_begin(cpu, 0x018000, 7 + 6)) return y;
  inc(cpu, kFarRuns);
  return rtl(cpu, f, 0x018002);
}
ENTRY(bank_01_8000_M0X0, 0x018000, far_body)
uint32_t call_far_body(CpuState *cpu) {
  KorvexFrame f;
  cpu_body_prologue(cpu, &f);
  if (uint32_t y = cpu_block_begin(cpu, 0x00A600, 8)) return y;
  push_jsl_frame(cpu, 0x00A600);
  // JSL changes the program bank and RTL brings it back. The bank is restored before the result is
  // looked at, so the early exit leaves with the caller's bank too.
  const uint8_t kept_pb = cpu->pb;
  cpu->pb = 0x01;
  uint32_t r = call_variant(cpu, bank_01_8000_M0X0, 0, 0x018000, 0x00A600, 3);
  cpu->pb = kept_pb;
  if (r) {
    KorvexStackPop();
    return r - 1;
  }
  if (uint32_t y = cpu_block_begin(cpu, 0x00A604, 13)) return y;
  inc(cpu, kAfterFar);
  return rts(cpu, f, 0x00A606);
}
ENTRY(bank_00_A600_M0X0, 0x00A600, call_far_body)

// $00:A700  LDA $10 / (yield at the next block)
// $00:A800  JSR $A700 / RTS
uint32_t yielder_body(CpuState *cpu) {
  KorvexFrame f;
  cpu_body_prologue(cpu, &f);
  if (uint32_t y = cpu_block_begin(cpu, 0x00A700, 4)) return y;
  cpu->a = peek(0x10);
  // The slice ends at the next block start.
  KorvexStackPopYield();
  // The yield result is non-zero, so callers leave through the same path as for a skipped frame
  // and no later block runs. The address is where execution is to resume.
  return interp_bridge_lle_yield_unwind(cpu, 0x00A702);
}
ENTRY(bank_00_A700_M0X0, 0x00A700, yielder_body)
uint32_t yield_caller_body(CpuState *cpu) {
  KorvexFrame f;
  cpu_body_prologue(cpu, &f);
  if (uint32_t y = cpu_block_begin(cpu, 0x00A800, 6)) return y;
  push_jsr_frame(cpu, 0x00A800);
  if (uint32_t r = call_variant(cpu, bank_00_A700_M0X0, 0, 0x00A700, 0x00A800, 2)) {
    KorvexStackPop();
    return r - 1;
  }
  if (uint32_t y = cpu_block_begin(cpu, 0x00A803, 6)) return y;
  return rts(cpu, f, 0x00A803);
}
ENTRY(bank_00_A800_M0X0, 0x00A800, yield_caller_body)

// $00:B000  a routine that reshapes its stack before RTS: it may rewrite
// its own return address (flag $42, word $44), then pulls ($40 > 0) or
// pushes ($40 < 0, bytes from $50 in order) that many bytes.
uint32_t adjust_body(CpuState *cpu) {
  KorvexFrame f;
  cpu_body_prologue(cpu, &f);
  if (uint32_t y = cpu_block_begin(cpu, 0x00B000, 10)) return y;
  // S points at the next free byte, so the return address of this call starts at S + 1. It has to
  // be rewritten before the loops below move S.
  if (peek(kAdjRewrite)) cpu_write16(cpu, 0, (uint16_t)(cpu->s + 1), peek(kAdjRewriteWord));
  // Read as a signed word, so at most one of the two loops runs: $FFFE is -2 and pushes two bytes,
  // while zero leaves the stack as it was.
  int n = (int16_t)peek(kAdjBytes);
  for (int i = 0; i < n; i++) pull8(cpu);
  for (int i = 0; i < -n; i++) push8(cpu, g_ram[kAdjPushed + i]);
  return rts(cpu, f, 0x00B010);
}
ENTRY(bank_00_B000_M0X0, 0x00B000, adjust_body)

// $00:B100  JSR $B200 / INC $60 / RTS
// $00:B200  JSR $9000 / PLA, as $20 says / RTS
uint32_t bank_00_B200_M0X0(CpuState *cpu);
uint32_t mend_a_body(CpuState *cpu) {
  KorvexFrame f;
  cpu_body_prologue(cpu, &f);
  if (uint32_t y = cpu_block_begin(cpu, 0x00B100, 6)) return y;
  push_jsr_frame(cpu, 0x00B100);
  if (uint32_t r = call_variant(cpu, bank_00_B200_M0X0, 0, 0x00B200, 0x00B100, 2)) {
    KorvexStackPop();
    return r - 1;
  }
  if (uint32_t y = cpu_block_begin(cpu, 0x00B103, 13)) return y;
  inc(cpu, kMendMark);
  return rts(cpu, f, 0x00B105);
}
uint32_t mend_b_body(CpuState *cpu) {
  KorvexFrame f;
  cpu_body_prologue(cpu, &f);
  if (uint32_t y = cpu_block_begin(cpu, 0x00B200, 6)) return y;
  push_jsr_frame(cpu, 0x00B200);
  if (uint32_t r = call_variant(cpu, bank_00_9000_M0X0, 0, 0x009000, 0x00B200, 2)) {
    KorvexStackPop();
    return r - 1;
  }
  if (uint32_t y = cpu_block_begin(cpu, 0x00B203, 6)) return y;
  // Here $20 is only a yes or no, not a count as in the chain. The pull drops the return address
  // into $B100, so the RTS leaves through $B100's own caller. It happens after the nested call, so
  // the glue must still know $B200's entry S by then.
  if (peek(kChainDiscard)) pull16(cpu);
  return rts(cpu, f, 0x00B205);
}
ENTRY(bank_00_B100_M0X0, 0x00B100, mend_a_body)
ENTRY(bank_00_B200_M0X0, 0x00B200, mend_b_body)

class ReturnContractTest : public KorvexProgramTest {
 protected:
  void SetUp() override {
    KorvexProgramTest::SetUp();
    // These flags are file-wide and outlive a test, so each one starts with both answers at no.
    s_owner = s_paired = false;
    install({
        row(0x009000, bank_00_9000_M0X0),
        row(0x009100, bank_00_9100_M0X0),
        row(0x009500, bank_00_9500_M0X0),
        row(0x009600, bank_00_9600_M0X0),
        row(0x009700, bank_00_9700_M0X0),
        row(0x009800, bank_00_9800_M0X0),
        row(0x009A00, chain_entry<0>),
        row(0x009B00, chain_entry<1>),
        row(0x009C00, chain_entry<2>),
        row(0x009D00, chain_entry<3>),
        row(0x00A600, bank_00_A600_M0X0),
        row(0x00A700, bank_00_A700_M0X0),
        row(0x00A800, bank_00_A800_M0X0),
        row(0x00B000, bank_00_B000_M0X0),
        row(0x00B100, bank_00_B100_M0X0),
        row(0x00B200, bank_00_B200_M0X0),
        row(0x018000, bank_01_8000_M0X0),
    });
  }

  // As the interpreter bounces a JSR at $00:8010 into a translated routine:
  // a continuation word below the call frame, S = $01ED at entry.
  uint32_t bounce(KorvexRoutine fn, uint8_t kind = 2, uint16_t outer = 0xBFFF) {
    // Two pushed words take S from $01F1 to $01ED. The return address $8012 is the last byte of
    // the JSR at $8010, and RTS adds one to reach $8013. An ordinary return therefore ends at
    // $01EF, which is kEntryS + 2.
    cpu->s = 0x01F1;
    push16(cpu, outer);
    push16(cpu, 0x8012);
    cpu->pb = 0x00;
    cpu->host_return_valid = kind;
    return fn(cpu);
  }
  static constexpr uint16_t kEntryS = 0x01ED;
};

TEST_F(ReturnContractTest, OrdinaryNestedCall) {
  EXPECT_EQ(bounce(bank_00_9100_M0X0), 0u);
  EXPECT_EQ(peek(kLeafRuns), 1);
  EXPECT_EQ(peek(kCallerRuns), 1);
  EXPECT_EQ(cpu->s, kEntryS + 2);
  EXPECT_EQ(g_korvex_stack_top, 0);
  EXPECT_STREQ(g_last_korvex_func, "(none)");
  // Plain calls and returns are settled between the host functions alone: no table look-up and no
  // interpreter run.
  EXPECT_EQ(hits() + misses() + tier_runs(), 0u);
  // The caller's JSR block costs 6, the leaf 13 and the caller's second block 13, which makes 32
  // cycles, or 256 master clocks at 8 each.
  EXPECT_EQ(cpu->cycles, 6u + 13 + 13);
  EXPECT_EQ(cpu->master, (6u + 13 + 13) * 8);
}

TEST_F(ReturnContractTest, ReturnThatLeavesAncestorFrames) {
  // The innermost routine throws away n return addresses before its RTS;
  // execution goes on in the frame that address belongs to.
  struct Case {
    uint16_t discarded;
    bool mark0, mark1, mark2;
  } cases[] = {
      {0, true, true, true},
      {1, true, true, false},
      {2, true, false, false},
      {3, false, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "discarded " << c.discarded);
    // Clears the direct page, where marks from the previous case would otherwise count as set. The
    // stack lies above it and is rebuilt by bounce().
    memset(g_ram, 0, 0x100);
    g_ram[kChainDiscard] = (uint8_t)c.discarded;
    EXPECT_EQ(bounce(chain_entry<0>), 0u);
    EXPECT_EQ(peek(kChainMark) != 0, c.mark0);
    EXPECT_EQ(peek(kChainMark + 2) != 0, c.mark1);
    EXPECT_EQ(peek(kChainMark + 4) != 0, c.mark2);
    // S ends at the same place in all four cases, because each routine that is not skipped pulls
    // its own return address and the innermost one pulls the rest.
    EXPECT_EQ(cpu->s, kEntryS + 2);
    EXPECT_EQ(g_korvex_stack_top, 0);
    EXPECT_EQ(tier_runs(), 0u);
  }
}

TEST_F(ReturnContractTest, TailCalledFrameIsNotCountedTwice) {
  EXPECT_EQ(bounce(bank_00_9500_M0X0), 0u);
  EXPECT_EQ(peek(0x22), 0);  // the return went past $9500's own frame
  EXPECT_EQ(peek(0x24), 0);
  EXPECT_EQ(cpu->s, kEntryS + 2);
  EXPECT_EQ(g_korvex_stack_top, 0);
  // Slots can still be read after the routines have returned, since popping lowers the top without
  // erasing them. $9500 had slot 0, $9600 slot 1 and $9700 slot 2.
  EXPECT_EQ(g_cpu_entry_tailcall[2], 1);  // $9700 took over $9600's frame
  EXPECT_EQ(g_cpu_entry_s[2], g_cpu_entry_s[1]);
  EXPECT_EQ(g_tailcall_context_valid, 0);
}

TEST_F(ReturnContractTest, FarCallReturnsWithRtlAndRestoresTheBank) {
  EXPECT_EQ(bounce(bank_00_A600_M0X0), 0u);
  EXPECT_EQ(peek(kFarRuns), 1);
  EXPECT_EQ(peek(kAfterFar), 1);
  EXPECT_EQ(cpu->pb, 0x00);
  EXPECT_EQ(cpu->s, kEntryS + 2);
  // Slot 1 belonged to $01:8000, which was entered with a three-byte far frame.
  EXPECT_EQ(g_cpu_entry_return_frame[1], 3);
}

TEST_F(ReturnContractTest, YieldUnwindsEveryFrame) {
  uint32_t r = bounce(bank_00_A800_M0X0);
  EXPECT_EQ(r, kKorvexYieldResult - 1);  // the caller returned the yield less one
  EXPECT_EQ(g_korvex_stack_top, 0);
  EXPECT_EQ(g_cpu_entry_s_valid[0], 0);  // the caller's slot was marked at the yield
  EXPECT_EQ(peek(kLeafRuns), 0);
}

TEST_F(ReturnContractTest, EveryBranchOfTheReturnGlue) {
  // Stack words are one less than the address an RTS reaches: $8FFF leads to $9000, which has a
  // row, while $A0FF and $BFFF lead to $A100 and $C000, which have none.
  enum : uint16_t { kNoRow = 0xBFFF, kLeaf = 0x8FFF, kUntranslated = 0xA0FF };
  struct Case {
    const char *what;
    uint8_t kind;
    int16_t bytes;          // > 0 pulled, < 0 pushed before the RTS
    // The high byte goes first, as JSR pushes it: {0x8F, 0xFF} is pulled back as the word $8FFF. A
    // single pushed $12 pairs with the low byte of $8012, so the RTS pulls $1212 and S ends one
    // above its entry value.
    uint8_t pushed[4];      // the pushed bytes, in push order
    // Rewritten to kLeaf, the RTS pulls $8FFF and $9000 runs, which is the hit. The leaf's own RTS
    // then pulls the outer word and finds no row at $C000, which is the miss. Two words are gone,
    // so S is kEntryS + 4.
    uint16_t rewrite;       // 0 = keep the return address, else write this word over it
    uint16_t outer;         // continuation word below the call frame
    bool owner, paired;
    // Non-zero only where the return belongs to the bounce owner. The routine then unwinds with
    // the yield result and leaves S just past the pulled address.
    uint32_t result;
    uint16_t s;             // S afterwards
    uint32_t tier, hit, miss, leaf;
  } cases[] = {
      {"ordinary return", 2, 0, {}, 0, kNoRow, false, false, 0, kEntryS + 2, 0, 0, 0, 0},
      {"frame kind is not the return's size", 0, 0, {}, 0, kNoRow, false, false, 0, kEntryS + 2, 0, 0, 1, 0},
      {"far frame left with RTS", 3, 0, {}, 0, kNoRow, false, false, 0, kEntryS + 2, 0, 0, 1, 0},
      {"kind mismatch, translated target", 0, 0, {}, kLeaf, kNoRow, false, false, 0, kEntryS + 4, 0, 1, 1, 1},
      {"rewritten to a translated target", 2, 0, {}, kLeaf, kNoRow, false, false, 0, kEntryS + 4, 0, 1, 1, 1},
      {"rewritten to untranslated code", 2, 0, {}, kUntranslated, kNoRow, false, false, 0, kEntryS + 2, 1, 0, 0,
       0},
      {"dropped bytes", 2, 2, {}, 0, kNoRow, false, false, 0, kEntryS + 2, 0, 0, 1, 0},
      {"dropped bytes, paired bounce", 2, 2, {}, 0, kNoRow, false, true, 0, kEntryS + 4, 1, 0, 0, 0},
      {"dropped bytes, return of the bounce owner", 2, 2, {}, 0, kNoRow, true, false, kKorvexYieldResult,
       kEntryS + 4, 0, 0, 0, 0},
      {"pushed a translated return target", 2, -2, {0x8F, 0xFF}, 0, kNoRow, false, false, 0, kEntryS + 2, 0, 1, 1,
       1},
      {"pushed an untranslated return target", 2, -2, {0xA0, 0xFF}, 0, kNoRow, false, false, 0, kEntryS + 2, 1, 0,
       0, 0},
      {"pushed a return target, paired bounce", 2, -2, {0x8F, 0xFF}, 0, kNoRow, false, true, 0, kEntryS, 1, 0, 0,
       0},
      {"pushed a return target, owner's return", 2, -2, {0x8F, 0xFF}, 0, kNoRow, true, false, kKorvexYieldResult,
       kEntryS, 0, 0, 0, 0},
      {"pushed one byte", 2, -1, {0x12}, 0, kNoRow, false, false, 0, kEntryS + 1, 1, 0, 0, 0},
      {"left bytes, translated target", 2, -4, {0xBF, 0xFF, 0x8F, 0xFF}, 0, kNoRow, false, false, 0, kEntryS, 0, 1,
       1, 1},
      {"left bytes, untranslated target", 2, -4, {0xBF, 0xFF, 0xA0, 0xFF}, 0, kNoRow, false, false, 0,
       kEntryS + 2, 1, 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    memset(g_ram, 0, 0x100);
    // The count is stored as a little-endian two's complement word, the form adjust_body reads
    // back. Casting to unsigned before the shift keeps the high byte of a negative count well
    // defined.
    g_ram[kAdjBytes] = (uint8_t)c.bytes;
    g_ram[kAdjBytes + 1] = (uint8_t)((uint16_t)c.bytes >> 8);
    g_ram[kAdjRewrite] = c.rewrite ? 1 : 0;
    g_ram[kAdjRewriteWord] = (uint8_t)c.rewrite;
    g_ram[kAdjRewriteWord + 1] = (uint8_t)(c.rewrite >> 8);
    for (int i = 0; i < 4; i++) g_ram[kAdjPushed + i] = c.pushed[i];
    s_owner = c.owner;
    s_paired = c.paired;
    // The counters run on from case to case, so each case is judged by the difference.
    uint64_t h = hits(), m = misses();
    uint32_t t = tier_runs();
    EXPECT_EQ(bounce(bank_00_B000_M0X0, c.kind, c.outer), c.result);
    EXPECT_EQ(cpu->s, c.s);
    EXPECT_EQ(tier_runs() - t, c.tier);
    EXPECT_EQ(hits() - h, c.hit);
    EXPECT_EQ(misses() - m, c.miss);
    EXPECT_EQ(peek(kLeafRuns), c.leaf);
    EXPECT_EQ(g_korvex_stack_top, 0);
  }
}

// ---- Call chains past full depth ----

class FullDepthTest : public ReturnContractTest {
 protected:
  void fill(int slots) {
    for (int i = 0; i < slots; i++) {
      // With up to 63 fillers these values stay between $0400 and $047C, far from the routines'
      // stack near $01ED, so a return that looks for its frame by entry S cannot match a filler.
      cpu->s = (uint16_t)(0x0400 + 2 * i);  // never an entry S of the routines
      cpu->host_return_valid = 2;
      KorvexStackPush("filler");
    }
  }
};

TEST_F(FullDepthTest, AncestorReturnFromTheSixtyFourthSlotPastARefusedCallee) {
  // The fillers take slots 0 to 61, $B100 takes 62 and $B200 takes 63, the last one. The leaf it
  // calls finds no slot left.
  fill(62);
  g_ram[kChainDiscard] = 1;  // $B200 returns at $B100's entry S
  EXPECT_EQ(bounce(bank_00_B100_M0X0), 0u);
  EXPECT_EQ(peek(kLeafRuns), 1);  // ran without a slot (the 65th push)
  EXPECT_EQ(peek(kMendMark), 0);  // $B200's return left $B100's frame too
  EXPECT_EQ(cpu->s, kEntryS + 2);
  EXPECT_EQ(g_korvex_stack_top, 62);
  // Back at zero, so the push that found no room was balanced by its own pop and did not remove a
  // live name.
  EXPECT_EQ(g_korvex_stack_state.refused, 0);
  EXPECT_STREQ(g_korvex_stack[61], "filler");
  EXPECT_EQ(g_cpu_entry_s[63], kEntryS - 2);  // $B200's own entry S, untouched by $9000
}

TEST_F(FullDepthTest, CallsPastFullDepthLeaveTheLiveSlotsIntact) {
  fill(63);
  g_ram[kChainDiscard] = 0;
  EXPECT_EQ(bounce(bank_00_B100_M0X0), 0u);  // $B100 takes slot 63; $B200 and $9000 run without slots
  EXPECT_EQ(peek(kLeafRuns), 1);
  // Without the extra pull, $B200 returns normally even though it has no slot of its own, and
  // $B100 goes on to its second block.
  EXPECT_EQ(peek(kMendMark), 1);
  EXPECT_EQ(cpu->s, kEntryS + 2);
  EXPECT_EQ(g_korvex_stack_top, 63);
  EXPECT_EQ(g_korvex_stack_state.refused, 0);
  EXPECT_STREQ(g_korvex_stack[62], "filler");
  EXPECT_STREQ(g_korvex_stack[63], "bank_00_B100_M0X0");
  // Slot 63 still holds $B100's entry S. Had a routine without a slot recorded its own, this would
  // be a lower value such as $01EB.
  EXPECT_EQ(g_cpu_entry_s[63], kEntryS);
  EXPECT_STREQ(g_last_korvex_func, "filler");
}

}  // namespace
