// Mode set-up entries: $E0AC and $E2A8 against their listings with the
// real callees underneath (yields at every block); the course set-up lists
// $E2B9 and $E3A0 by the calls they make, in order, from their own call
// sites, with the callees run by the interpreter.
#include <gtest/gtest.h>

#include "game/mode_setup/mode_entries.h"
#include "tests/game/asset_listings_g5.h"
#include "tests/game/listings_g11.h"
#include "tests/game/listings_g7.h"

namespace gamekit {
namespace {

const std::vector<uint8_t> kFixedBlock = {0x10, 0x20, 0x30, 0x40, 0x50};

std::vector<uint8_t> channel_table() {
  std::vector<uint8_t> t(48);
  for (int i = 0; i < 48; i++) t[i] = (uint8_t)(i * 5 + 1);
  return t;
}

class ModeEntriesTest : public GameKitTest {
 protected:
  void SetUp() override {
    g11::place_mode_entries(*this);
    g7::place_ppu_startup(*this, channel_table());
    place_fixed_loaders(*this, 0x01);
    place_fixed_loaders(*this, 0x81);
    place_fixed_unpacks(*this, 0x01);
    place_unpackers(*this);
    cart.place(0xC10000, packed({0x01, 0x02, 0x03}));
    cart.place(0xC40594, packed(kFixedBlock));
  }

  static Case entry_case(uint32_t routine, uint16_t mode) {
    return Case{routine, 2, [=](CpuState *cpu) {
                  put16(0x002C, mode);
                  cpu->db = (uint8_t)(routine >> 16);
                }};
  }
};

TEST_F(ModeEntriesTest, FarReturnChangesNothingButTheStack) {
  for (uint8_t bank : {0x01, 0x81}) {
    SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank);
    const Case c{(uint32_t)bank << 16 | 0xE0AC, 3, [](CpuState *cpu) {
                   cpu->a = 0x1234;
                   cpu->x = 0x5678;
                   cpu->y = 0x9ABC;
                   cpu->db = 0x7E;
                   cpu->n = cpu->c = 1;
                 }};
    EXPECT_EQ(differential(c), in_bank(bank, {0xE0AC, 0xE0AC}));
    const Outcome o = run(c, Path::kTranslated);
    EXPECT_EQ(o.cpu.s, 0x01F0);
    EXPECT_EQ(o.cpu.a, 0x1234);
    EXPECT_EQ(o.cpu.x, 0x5678);
    EXPECT_EQ(o.cpu.y, 0x9ABC);
    EXPECT_EQ(o.cpu.db, 0x7E);
    EXPECT_EQ(o.cpu.n, 1);
    EXPECT_EQ(o.cpu.c, 1);
    EXPECT_TRUE(o.writes().size() == 3u) << "only the driver's return frame is written";
  }
}

TEST_F(ModeEntriesTest, ScreenSetupSkipsTheFixedBlockInModeFour) {
  for (uint8_t bank : {0x01, 0x81}) {
    for (uint16_t mode : {0, 2, 4, 6}) {
      SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank << " mode " << mode);
      const Case c = entry_case((uint32_t)bank << 16 | 0xE2A8, mode);
      const std::vector<uint32_t> own = g7::within(differential(c), (uint32_t)bank << 16 | 0xE2A8,
                                                   (uint32_t)bank << 16 | 0xE2B8);
      std::vector<uint16_t> blocks = {0xE2A8, 0xE2A8, 0xE2AB, 0xE2AE};
      if (mode != 4) blocks.push_back(0xE2B5);
      blocks.push_back(0xE2B8);
      EXPECT_EQ(own, in_bank(bank, blocks));
      const Outcome o = run(c, Path::kTranslated);
      for (size_t i = 0; i < kFixedBlock.size(); i++)
        EXPECT_EQ(o.ram[0x18000 + i], mode == 4 ? 0 : kFixedBlock[i]) << i;
      EXPECT_TRUE(o.of(Ev::kCall).empty()) << "a callee went to the interpreter";
    }
  }
}

// The course set-up lists, with every callee a counting stub run by the
// interpreter: the routines are entered with 8-bit index registers, so no
// callee's 16-bit translation matches.
class CourseSetupListTest : public GameKitTest {
 protected:
  static constexpr uint16_t kLog = 0x0F80;  // one call counter per stub
  void SetUp() override {
    g11::place_mode_entries(*this);
    const uint16_t callees[] = {0xE50D, 0xEC5E, 0xEB11, 0xE631, 0xE970, 0xFBB4, 0xE68E, 0xE627};
    for (size_t i = 0; i < sizeof(callees) / sizeof(callees[0]); i++)
      stub(0x010000u | callees[i], (uint16_t)(kLog + 2 * i), false);
  }

  // The same routine run by the interpreter from the kit's driver, and the
  // routine function entered as from that driver.
  void check(uint8_t bank, uint16_t routine, KorvexRoutine fn, const std::vector<uint16_t> &calls,
             const std::vector<uint16_t> &blocks) {
    SCOPED_TRACE(testing::Message() << "$" << std::hex << (int)bank << ":" << routine);
    auto setup = [](CpuState *cpu) {
      cpu->xflag = 1;
      cpu->db = 0x00;
    };
    const Outcome ref = run(Case{(uint32_t)bank << 16 | routine, 2, setup}, Path::kInterpreter);
    const Outcome tr = g11::direct_call(*this, bank, fn, setup);
    ASSERT_EQ(tr.end, RunEnd::kAddress);
    std::vector<uint32_t> targets, sites;
    for (const Event &e : tr.of(Ev::kCall)) {
      targets.push_back(e.addr);
      sites.push_back(e.site);
    }
    std::vector<uint32_t> want_targets, want_sites;
    for (size_t i = 0; i < calls.size(); i++) {
      want_targets.push_back((uint32_t)bank << 16 | calls[i]);
      want_sites.push_back((uint32_t)bank << 16 | blocks[i]);  // each block starts with its JSR
    }
    EXPECT_EQ(targets, want_targets);
    EXPECT_EQ(sites, want_sites);
    // The stubs' counters, and everything else the interpreter did.
    EXPECT_EQ(tr.cpu.s, ref.cpu.s);
    EXPECT_EQ(tr.cpu.cycles, ref.cpu.cycles - 6) << "the driver's JSR is 6 cycles";
    EXPECT_EQ(tr.ram, ref.ram);
    EXPECT_EQ(tr.stack_depth, 0);
    // A yield at each deadline test resumes at the routine's blocks and
    // ends as the uninterrupted run.
    std::vector<uint32_t> resumes;
    for (int k = 0; k < tr.queries; k++) {
      const Outcome y = g11::direct_call(*this, bank, fn, setup, k);
      EXPECT_EQ(y.ram, ref.ram) << "yield at deadline test " << k;
      EXPECT_EQ(y.cpu.cycles, ref.cpu.cycles - 6) << "yield at deadline test " << k;
      for (uint32_t r : y.yields()) resumes.push_back(r);
    }
    std::vector<uint16_t> entry_then_blocks = {routine};
    entry_then_blocks.insert(entry_then_blocks.end(), blocks.begin(), blocks.end());
    EXPECT_EQ(resumes, in_bank(bank, entry_then_blocks));
  }
};

TEST_F(CourseSetupListTest, CourseSetupCallsItsLoadersInOrderAndRegionGridLast) {
  check(0x01, 0xE2B9, bank_01_E2B9_M0X0, {0xE50D, 0xEC5E, 0xEB11, 0xE631, 0xE970, 0xFBB4},
        {0xE2B9, 0xE2BC, 0xE2BF, 0xE2C2, 0xE2C5, 0xE2C8, 0xE2CB});
  check(0x81, 0xE2B9, bank_81_E2B9_M0X0, {0xE50D, 0xEC5E, 0xEB11, 0xE631, 0xE970, 0xFBB4},
        {0xE2B9, 0xE2BC, 0xE2BF, 0xE2C2, 0xE2C5, 0xE2C8, 0xE2CB});
}

TEST_F(CourseSetupListTest, CourseGraphicsEntrySendsTheCharacterAreaFirst) {
  check(0x01, 0xE3A0, bank_01_E3A0_M0X0, {0xE68E, 0xEC5E, 0xE627}, {0xE3A0, 0xE3A3, 0xE3A6, 0xE3A9});
  check(0x81, 0xE3A0, bank_81_E3A0_M0X0, {0xE68E, 0xEC5E, 0xE627}, {0xE3A0, 0xE3A3, 0xE3A6, 0xE3A9});
}

}  // namespace
}  // namespace gamekit
