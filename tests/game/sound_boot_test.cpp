// The boot upload, its fetch and the delay: against their listings, and
// end to end through the console's audio unit (its boot program answers the
// handshake), checking the audio RAM and the ports afterwards.
#include <gtest/gtest.h>

#include "console/audio/apu.h"
#include "console/snes/snes.h"
#include "game/sound/sound.h"
#include "tests/game/listings_g10.h"

namespace gamekit {
namespace {

using snd::Block;
using snd::block_stream;

class SoundBootTest : public GameKitTest {
 protected:
  void SetUp() override { snd::place_boot(*this); }

  // The upload of a stream placed at $C2:1000, called with JSL.
  Case upload_case(const std::vector<uint8_t> &stream, bool m8 = false) {
    cart.place(0xC21000, stream);
    return Case{0x81F504, 3, [m8](CpuState *cpu) {
                  cpu->a = 0x00C2;
                  cpu->y = 0x1000;
                  cpu->m = m8;
                  cpu_mirrors_to_p(cpu);
                }};
  }

  // The differential check with forced yields at the first `head` deadline
  // tests and at every `step`-th one after them (waiting loops make many).
  void check(const Case &c, int head, int step) { differential(c, {.yields = {head, step, 0}}); }
};

const uint8_t kSpin[] = {0x2F, 0xFE};  // SPC700: BRA $-2

TEST_F(SoundBootTest, UploadAgreesWithItsListing) {
  const std::vector<uint8_t> one = block_stream({{0x0200, {kSpin[0], kSpin[1]}}, {0x0300, {0x5A}}}, 0x0200);
  check(upload_case(one), 40, 7);
  check(upload_case(one, true), 0, 1000);  // entered with M = 1
}

TEST_F(SoundBootTest, FetchStepsIntoTheNextBankAtOffset8000) {
  cart.place(0x82FFFF, {0x11});
  cart.place(0x838000, {0x22});
  struct Row {
    uint16_t y;
    uint8_t a, bank;
    uint16_t y_after;
  };
  for (const Row r : {Row{0x7FFF, 0x11, 0x83, 0x0000}, Row{0x7FFE, 0x00, 0x82, 0x7FFF}}) {
    const Case c{0x81F56C, 2, [r](CpuState *cpu) {
                   put16(0x0010, 0x8000);
                   put8(0x0012, 0x82);
                   cpu->y = r.y;
                   cpu->a = 0xAB00;
                   cpu->m = 1;
                   cpu_mirrors_to_p(cpu);
                 }};
    EXPECT_EQ(differential(c), r.y == 0x7FFF ? in_bank(0x81, {0xF56C, 0xF56C, 0xF574, 0xF579})
                                              : in_bank(0x81, {0xF56C, 0xF56C, 0xF579}));
    const Outcome o = run(c, Path::kTranslated);
    EXPECT_EQ(o.cpu.a >> 8, 0xABu) << "high byte kept";
    if (r.y == 0x7FFF) {
      EXPECT_EQ(o.cpu.a & 0xFF, r.a);
    }
    EXPECT_EQ(o.ram[0x12], r.bank);
    EXPECT_EQ(o.cpu.y, r.y_after);
  }
}

TEST_F(SoundBootTest, DelayRuns16384PassesAndKeepsAAndY) {
  for (bool m8 : {false, true}) {
    const Case c{0x81F4FD, 3, [m8](CpuState *cpu) {
                   cpu->a = 0x1234;
                   cpu->y = 0x5678;
                   cpu->m = m8;
                   cpu_mirrors_to_p(cpu);
                 }};
    const Outcome ref = run(c, Path::kInterpreter);
    const Outcome tr = run(c, Path::kTranslated);
    expect_same(ref, tr, "translated");
    EXPECT_EQ(tr.queries, 2 + 16384 + 1);
    for (int k : {0, 1, 2, 3, 9000, 16385, 16386}) expect_same(ref, run(c, Path::kTranslated, k), "yield");
    EXPECT_EQ(tr.cpu.x, 0);
    EXPECT_EQ(tr.cpu.z, 1);
    EXPECT_EQ(tr.cpu.a, 0x1234);
    EXPECT_EQ(tr.cpu.y, 0x5678);
    // 3 + 16384 passes of 4 (+1 taken, but not the last) + 6.
    EXPECT_EQ(tr.cpu.cycles, 3u + 16384u * 4u + 16383u + 6u + 8u /*driver JSL*/);
  }
}

// End to end: the stream lands in audio RAM, the last kick is echoed, and
// the ports hold the final header's values.
TEST_F(SoundBootTest, StreamsReachAudioRam) {
  struct Row {
    const char *what;
    size_t len;
    uint8_t kick_after;  // kick of the header that follows the block
  };
  for (const Row r : {Row{"one byte", 1, 4}, Row{"300 bytes", 300, 47}, Row{"last counter $FC", 253, 4}}) {
    SCOPED_TRACE(r.what);
    std::vector<uint8_t> data(r.len);
    for (size_t i = 0; i < r.len; i++) data[i] = (uint8_t)(i * 7 + 3);
    const Outcome o = run(upload_case(block_stream({{0x0400, data}, {0x0200, {kSpin[0], kSpin[1]}}}, 0x0200)),
                          Path::kTranslated);
    ASSERT_EQ(o.end, RunEnd::kAddress);
    for (size_t i = 0; i < r.len; i++) ASSERT_EQ(g_snes->apu->ram[0x0400 + i], data[i]) << i;
    EXPECT_EQ(g_snes->apu->ram[0x0200], kSpin[0]);
    // Port-0 writes: counters of block 1, the kick of block 2, its counters,
    // the final kick.
    std::vector<uint8_t> kicks;
    for (const Event &e : o.writes())
      if ((e.addr & 0xFFFF) == 0x2140 && e.kind == Ev::kWrite8) kicks.push_back((uint8_t)e.value);
    ASSERT_EQ(kicks.size(), 3u);
    EXPECT_EQ(kicks[0], 0xCC);
    EXPECT_EQ(kicks[1], r.kick_after);
    EXPECT_EQ(kicks[2], 5);  // block 2 ends with counter 1
    apu_runUntilPortQueueEmpty(g_snes->apu, 1 << 20);
    EXPECT_EQ(g_snes->apu->in_ports[0], kicks[2]);
    EXPECT_EQ(g_snes->apu->in_ports[1], 0);  // ending header
    EXPECT_EQ(g_snes->apu->in_ports[2], 0x00);
    EXPECT_EQ(g_snes->apu->in_ports[3], 0x02);
    EXPECT_EQ(o.cpu.m, 1);
    EXPECT_EQ(o.cpu.x, 0);
    EXPECT_EQ(o.ram[0x10] | o.ram[0x11] << 8, 0x1000);
  }
}

TEST_F(SoundBootTest, EmptyStreamSendsOnlyTheStartCommand) {
  const Outcome o = run(upload_case(block_stream({}, 0x1234)), Path::kTranslated);
  ASSERT_EQ(o.end, RunEnd::kAddress);
  std::vector<std::pair<uint16_t, uint8_t>> ports;
  for (const Event &e : o.writes())
    if ((e.addr & 0xFFFC) == 0x2140) ports.emplace_back((uint16_t)e.addr, (uint8_t)e.value);
  const std::vector<std::pair<uint16_t, uint8_t>> want = {{0x2142, 0x34}, {0x2143, 0x12}, {0x2141, 0x00},
                                                          {0x2140, 0xCC}};
  EXPECT_EQ(ports, want);
  EXPECT_EQ(o.cpu.y, 4);
}

TEST_F(SoundBootTest, DeadlineAtEntryTouchesNoPort) {
  const Case c = upload_case(block_stream({}, 0x0200));
  const Outcome o = run(c, Path::kTranslated, 0);
  ASSERT_EQ(o.yields().size(), 1u);
  EXPECT_EQ(o.yields()[0], 0x81F504u);
}

}  // namespace
}  // namespace gamekit
