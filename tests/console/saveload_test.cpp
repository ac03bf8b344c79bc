/*
 * Exercises one transfer routine in both directions, over memory and over a file, then the CPU's
 * reset state, flag rules and saved block. The direction is fixed when a stream is initialised, so
 * the same field calls size, write or read a record. The stream tests then inspect the stream's
 * error and position instead of a result from the transfers. The CPU tests reuse the memory stream
 * to pin byte offsets in the saved block.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "console/cpu/snes_cpu.h"
#include "console/saveload.h"
#include "support/cart_builder.h"

namespace {

// A small unit with three field groups, written the way every unit writes
// its _saveload: one transfer per group, no direction checks.
struct Unit {
  uint32_t a;
  uint8_t b[5];
  uint16_t c;
};

// The call order is the stream layout: a at offset 0, b at 4, c at 9, 11 bytes in all. Going field
// by field keeps struct padding out of the stream.
void unit_saveload(Unit *u, SaveLoadStream *s) {
  sl_transfer(s, &u->a, 4);
  sl_transfer(s, u->b, 5);
  sl_transfer(s, &u->c, 2);
}

TEST(SaveLoadStream, NullBaseCountsExactSizeWhileSaving) {
  Unit u = {1, {2, 3, 4, 5, 6}, 7};
  MemorySaveLoadStream ms;
  memory_sli_init(&ms, nullptr, 0, true);
  unit_saveload(&u, &ms.s);
  EXPECT_EQ(ms.error, 0);
  EXPECT_EQ(ms.position, 11u);
}

TEST(SaveLoadStream, NullBaseFailsAtFirstTransferWhileLoading) {
  Unit u = {1, {2, 3, 4, 5, 6}, 7};
  MemorySaveLoadStream ms;
  // The capacity of 100 would hold the record, so the failure can only come from the null base.
  memory_sli_init(&ms, nullptr, 100, false);
  unit_saveload(&u, &ms.s);
  EXPECT_EQ(ms.error, 1);
  EXPECT_EQ(ms.position, 0u);
  EXPECT_EQ(u.a, 1u);
}

TEST(SaveLoadStream, MemoryRoundTrip) {
  Unit u = {0xDEADBEEF, {9, 8, 7, 6, 5}, 0x1234};
  std::vector<uint8_t> buf(11);
  MemorySaveLoadStream ms;
  memory_sli_init(&ms, buf.data(), buf.size(), true);
  unit_saveload(&u, &ms.s);
  ASSERT_EQ(ms.error, 0);
  Unit v = {};
  // Initialising again returns the position to 0; the buffer holds exactly 11 bytes, so a read
  // continuing from the old position would overrun.
  memory_sli_init(&ms, buf.data(), buf.size(), false);
  unit_saveload(&v, &ms.s);
  ASSERT_EQ(ms.error, 0);
  EXPECT_EQ(memcmp(&u.a, &v.a, 4), 0);
  EXPECT_EQ(memcmp(u.b, v.b, 5), 0);
  EXPECT_EQ(v.c, 0x1234);
}

TEST(SaveLoadStream, OverrunIsStickyAndLeavesRecordAndStreamUntouched) {
  std::vector<uint8_t> buf = {1, 2, 3, 4, 5, 6, 7};  // room for a and part of b
  Unit u;
  // The fill pattern makes a partial write to b or c visible.
  memset(&u, 0xAA, sizeof(u));
  MemorySaveLoadStream ms;
  memory_sli_init(&ms, buf.data(), buf.size(), false);
  unit_saveload(&u, &ms.s);
  EXPECT_EQ(ms.error, 1);
  // After a, 3 bytes remain: b needs 5 and is refused whole. The 2 bytes of c would fit, but the
  // error already set stops them.
  EXPECT_EQ(ms.position, 4u);  // the first group moved, nothing after
  EXPECT_EQ(u.a, 0x04030201u);
  for (uint8_t x : u.b) EXPECT_EQ(x, 0xAA);
  EXPECT_EQ(u.c, 0xAAAA);
  // A later transfer that would fit still does nothing.
  uint8_t one = 0x55;
  ms.s.transfer(&ms.s, &one, 1);
  EXPECT_EQ(one, 0x55);
  EXPECT_EQ(ms.position, 4u);
}

TEST(SaveLoadStream, PeekReadsAheadWithoutConsuming) {
  std::vector<uint8_t> buf = {10, 11, 12, 13, 14};
  MemorySaveLoadStream ms;
  memory_sli_init(&ms, buf.data(), buf.size(), false);
  uint8_t x = 0;
  ms.s.transfer(&ms.s, &x, 1);
  uint8_t ahead[2] = {};
  // The offset counts from the current position: 1 + 1 gives index 2, which holds 12.
  EXPECT_TRUE(sl_peek(&ms.s, 1, ahead, 2));
  EXPECT_EQ(ahead[0], 12);
  EXPECT_EQ(ahead[1], 13);
  // Position 1 + offset 3 + 2 bytes ends at 6, past the 5 available.
  EXPECT_FALSE(sl_peek(&ms.s, 3, ahead, 2));  // would pass capacity
  EXPECT_EQ(ms.position, 1u);

  MemorySaveLoadStream w;
  memory_sli_init(&w, buf.data(), buf.size(), true);
  EXPECT_EQ(w.s.peek, nullptr);
  EXPECT_FALSE(memory_sli_peek(&w.s, 0, ahead, 1));
}

TEST(SaveLoadStream, FileStreamRoundTripShortReadAndPeek) {
  testkit::TempDir dir;
  std::string path = dir.file("block.bin");
  Unit u = {0x01020304, {1, 2, 3, 4, 5}, 0xBEEF};
  FILE *f = fopen(path.c_str(), "wb");
  ASSERT_TRUE(f);
  FileSaveLoadStream fs;
  file_sli_init(&fs, f, true);
  unit_saveload(&u, &fs.s);
  EXPECT_FALSE(file_sli_peek(&fs.s, 0, &u, 1));
  fclose(f);
  ASSERT_EQ(fs.error, 0);

  f = fopen(path.c_str(), "rb");
  file_sli_init(&fs, f, false);
  uint8_t first = 0;
  ASSERT_TRUE(sl_peek(&fs.s, 0, &first, 1));
  EXPECT_EQ(first, 0x04);
  Unit v = {};
  // The full record still loads from its first byte, so the peek must have put the file position
  // back.
  unit_saveload(&v, &fs.s);
  EXPECT_EQ(fs.error, 0);
  EXPECT_EQ(v.a, u.a);
  EXPECT_EQ(v.c, 0xBEEF);
  uint8_t extra = 0x77;
  fs.s.transfer(&fs.s, &extra, 1);  // past the end: short read
  EXPECT_EQ(fs.error, 1);
  EXPECT_FALSE(sl_peek(&fs.s, 0, &extra, 1));
  fclose(f);
}

TEST(ConsoleCpu, ResetAndNativeModeState) {
  Cpu *cpu = cpu_init();
  ASSERT_TRUE(cpu);
  EXPECT_EQ(cpu->e, 0);
  cpu_reset(cpu);
  // 0x34 is m (0x20), x (0x10) and i (0x04).
  EXPECT_EQ(cpu_getFlags(cpu), 0x34);
  EXPECT_EQ(cpu->s, 0x0100);
  EXPECT_EQ(cpu->e, 1);
  // The native state start-up leaves behind.
  cpu->e = 0;
  cpu->s = 0x01FF;
  cpu->d = 0;
  cpu->i = 1;
  cpu->dflag = 0;
  cpu->xflag = 0;
  cpu->m = 0;
  EXPECT_EQ(cpu_getFlags(cpu), 0x04);

  std::vector<uint8_t> buf(24, 0xEE);
  MemorySaveLoadStream ms;
  memory_sli_init(&ms, buf.data(), buf.size(), true);
  cpu_saveload(cpu, &ms.s);
  ASSERT_EQ(ms.error, 0);
  // The stack pointer 0x01FF sits at offset 6, low byte first.
  EXPECT_EQ(buf[6], 0xFF);
  EXPECT_EQ(buf[7], 0x01);
  EXPECT_EQ(buf[18], 1);  // i
  EXPECT_EQ(buf[22], 0);  // e
  EXPECT_EQ(buf[23], 0);  // reserved

  // A block whose reserved byte is set loads it unchanged.
  buf[23] = 0x5A;
  buf[0] = 0x34;
  buf[1] = 0x12;
  memory_sli_init(&ms, buf.data(), buf.size(), false);
  Cpu other = {};
  cpu_saveload(&other, &ms.s);
  EXPECT_EQ(other.reserved, 0x5A);
  EXPECT_EQ(other.a, 0x1234);
  EXPECT_EQ(other.s, 0x01FF);
  cpu_free(cpu);
}

TEST(ConsoleCpu, SetFlagsInEmulationForcesPageOneAndNarrowIndexes) {
  Cpu cpu = {};
  cpu.e = 1;
  cpu.s = 0x02AB;
  cpu.x = 0x1234;
  cpu.y = 0xABCD;
  // Zero asks for wide registers, but emulation mode overrides it: m and x stay 1, the indexes
  // lose their high bytes and the stack's high byte becomes 1.
  cpu_setFlags(&cpu, 0x00);
  EXPECT_EQ(cpu.s, 0x01AB);
  EXPECT_EQ(cpu.m, 1);
  EXPECT_EQ(cpu.xflag, 1);
  EXPECT_EQ(cpu.x, 0x34);
  EXPECT_EQ(cpu.y, 0xCD);

  Cpu native = {};
  native.x = 0x1234;
  native.s = 0x02AB;
  cpu_setFlags(&native, 0xC3);
  EXPECT_EQ(native.x, 0x1234);
  EXPECT_EQ(native.n, 1);
  EXPECT_EQ(native.v, 1);
  EXPECT_EQ(native.z, 1);
  EXPECT_EQ(native.c, 1);
  // Only the x bit is set, so in native mode the index narrows while the stack pointer keeps its
  // page.
  cpu_setFlags(&native, 0x10);
  EXPECT_EQ(native.x, 0x34);
  EXPECT_EQ(native.s, 0x02AB);
}

TEST(ConsoleCpu, HostClockNeverDecreases) {
  uint64_t a = quellforge_host_now_ns();
  uint64_t b = quellforge_host_now_ns();
  EXPECT_GT(a, 0u);
  // Equality is allowed because two quick reads may return the same tick.
  EXPECT_GE(b, a);
  EXPECT_GT(quellforge_host_ns_scale(), 0.0);
}

}  // namespace
