// The sound request queue: requests through $81:F5A7 with either index
// width, the append $81:F5E2, the lock word $0E32 and a full queue.
#include <gtest/gtest.h>

#include "game/sound/sound.h"
#include "tests/game/kit/game_kit.h"
#include "tests/game/listings_g10.h"

namespace gamekit {
namespace {

class SoundQueueTest : public GameKitTest {
 protected:
  void SetUp() override { snd::place_queue(*this); }

  static Case request(uint16_t code, uint16_t index, uint16_t lock, uint8_t xflag) {
    return Case{0x81F5A7, 3, [=](CpuState *cpu) {
                  put16(0x0E6A, index);
                  put16(0x0E32, lock);
                  for (uint16_t a = 0x0E6C; a < 0x0E7A; a += 2) put16(a, 0xEEEE);
                  cpu->a = code;
                  cpu->x = xflag ? 0x0077 : 0x1177;
                  cpu->y = xflag ? 0x0088 : 0x2288;
                  cpu->xflag = xflag;
                  cpu->c = 1;
                  cpu->v = 1;
                  cpu_mirrors_to_p(cpu);
                }};
  }
};

// The append's two stores STA $0E6C,X and STA $0E74,X count 6 cycles each
// (16-bit index); the kit's interpreter charges 7.
const WritePredicate kAppendStores = writes_by("bank_81_F5E2_M0X0", 0x000E6C, 0x000E7A);

TEST_F(SoundQueueTest, RequestAgreesWithItsListing) {
  for (uint8_t xflag : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "X=" << (int)xflag);
    EXPECT_EQ(differential(request(0x1234, 2, 0, xflag), {.wide_index = {.writes = kAppendStores}}),
              in_bank(0x81, {0xF5A7, 0xF5A7, 0xF5B1, 0xF5E2, 0xF5E2, 0xF5EA, 0xF5F6, 0xF5B7}));
    EXPECT_EQ(differential(request(0x1234, 6, 0, xflag)),
              in_bank(0x81, {0xF5A7, 0xF5A7, 0xF5B1, 0xF5E2, 0xF5E2, 0xF5F6, 0xF5B7}));
    EXPECT_EQ(differential(request(0x1234, 4, 0x0100, xflag)), in_bank(0x81, {0xF5A7, 0xF5A7, 0xF5BB}));
  }
}

TEST_F(SoundQueueTest, BlocksChargeTheirDocumentedCycles) {
  // Request with 16-bit index registers appended at entry 1: $F5A7 21,
  // $F5B1 9, $F5E2 10, $F5EA 23, $F5F6 6, $F5B7 20, with the lock word set
  // $F5A7 21 + 1 (taken BNE) and $F5BB 25; 8-bit index registers 2 and 4
  // fewer (the pushes and pulls of X and Y).
  struct Row {
    uint16_t index, lock;
    uint8_t xflag;
    uint64_t cycles;
  };
  const Row rows[] = {
      {2, 0, 0, 21 + 9 + 10 + 23 + 6 + 20}, {2, 0, 1, 19 + 9 + 10 + 23 + 6 + 18},
      {6, 0, 0, 21 + 9 + 10 + 1 + 6 + 20},  {4, 0x0100, 0, 21 + 1 + 25},
      {4, 0x0100, 1, 19 + 1 + 23},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << "index " << r.index << " lock " << r.lock << " X=" << (int)r.xflag);
    const Outcome o = run(request(0x0031, r.index, r.lock, r.xflag), Path::kTranslated);
    EXPECT_EQ(o.cpu.cycles, 8 + r.cycles);  // the driver's JSL
  }
}

TEST_F(SoundQueueTest, RequestResults) {
  struct Row {
    const char *what;
    uint16_t index, lock;
    uint16_t index_after, a_after;
    bool stored;
  };
  const Row rows[] = {
      {"append at entry 1", 2, 0, 4, 0x0000, true},
      {"full queue drops the request", 6, 0, 6, 0xA1B2, false},
      {"lock empties the queue", 4, 0x8000, 0, 0xA1B2, false},
  };
  for (const Row &r : rows) {
    for (uint8_t xflag : {0, 1}) {
      SCOPED_TRACE(testing::Message() << r.what << " X=" << (int)xflag);
      const Outcome o = run(request(0xA1B2, r.index, r.lock, xflag), Path::kTranslated);
      EXPECT_EQ(o.word(0x0E6A), r.index_after);
      EXPECT_EQ(o.cpu.a, r.a_after);
      if (r.stored) {
        EXPECT_EQ(o.word(0x0E6C + r.index), 0xA1B2);  // the whole word
        EXPECT_EQ(o.word(0x0E74 + r.index), 0x0000);
      } else {
        for (uint16_t a = 0x0E6C; a < 0x0E7A; a += 2) EXPECT_EQ(o.word(a), 0xEEEE);
      }
      // Caller's registers and flags as before the call.
      EXPECT_EQ(o.cpu.x, xflag ? 0x0077 : 0x1177);
      EXPECT_EQ(o.cpu.y, xflag ? 0x0088 : 0x2288);
      EXPECT_EQ(o.cpu.xflag, xflag);
      EXPECT_EQ(o.cpu.m, 0);
      EXPECT_EQ(o.cpu.c, 1);
      EXPECT_EQ(o.cpu.v, 1);
    }
  }
}

TEST_F(SoundQueueTest, FourRequestsKeepTheFirstThreeInOrder) {
  cart.place(0x81D000, {});
  Asm d = code(0x81D000);
  for (uint16_t c : {0x11, 0x22, 0x33, 0x44}) d.lda_i16(c).jsl(0x81F5A7);
  d.rts();
  const Case c{0x81D000, 2, [](CpuState *) {}};
  const Outcome ref = run(c, Path::kInterpreter);
  Outcome o = run(c, Path::kTranslated);
  allow_picked_writes(ref, o, {.writes = kAppendStores});
  expect_same(ref, o, "translated");
  EXPECT_EQ(o.word(0x0E6A), 6);
  EXPECT_EQ(o.word(0x0E6C), 0x11);
  EXPECT_EQ(o.word(0x0E6E), 0x22);
  EXPECT_EQ(o.word(0x0E70), 0x33);
}

TEST_F(SoundQueueTest, AppendStoresTheCallersParameter) {
  const Case c{0x81F5E2, 2, [](CpuState *cpu) {
                 put16(0x0E6A, 4);
                 cpu->a = 0x0031;
                 cpu->y = 0x0080;
               }};
  EXPECT_EQ(differential(c, {.wide_index = {.writes = kAppendStores}}),
            in_bank(0x81, {0xF5E2, 0xF5E2, 0xF5EA, 0xF5F6}));
  const Outcome o = run(c, Path::kTranslated);
  EXPECT_EQ(o.word(0x0E70), 0x0031);
  EXPECT_EQ(o.word(0x0E78), 0x0080);
  EXPECT_EQ(o.cpu.x, 6);
  EXPECT_EQ(o.cpu.a, 0x0080);
}

}  // namespace
}  // namespace gamekit
