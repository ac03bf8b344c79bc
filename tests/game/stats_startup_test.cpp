// Statistics-screen start-up: the translation in both mirror banks against
// its listing (with a yield at every block, the real PPU start-up, unpacker
// and fixed unpack underneath, the screen set-up of bank $85 with its own
// listings), the DMA set-up it writes, what reaches VRAM and bank $7F, and
// what the screen set-up leaves.
#include <gtest/gtest.h>

#include "console/ppu/ppu.h"
#include "game/mode_setup/screens_records.h"
#include "tests/game/asset_listings_g3.h"
#include "tests/game/asset_listings_g5.h"
#include "tests/game/listings_g7.h"
#include "tests/game/mode_screens_listings.h"
#include "tests/game/native_calls.h"
#include "tests/game/screens_records_listings.h"
#include "tests/game/stats_screen_data.h"

namespace gamekit {
namespace {

uint8_t first_byte(int i) { return (uint8_t)(0x40 + i * 3); }
uint8_t staging_byte(uint32_t i) { return (uint8_t)(i * 7 ^ (i >> 8)); }

std::vector<uint8_t> run_of(int n, uint8_t (*f)(int)) {
  std::vector<uint8_t> v;
  for (int i = 0; i < n; i++) v.push_back(f(i));
  return v;
}
const std::vector<uint8_t> kSecond = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA};
const std::vector<uint8_t> kThird = {0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6};
const std::vector<uint8_t> kFourth = {0xD7, 0xD8, 0xD9};

class StatisticsStartupTest : public GameKitTest {
 protected:
  void SetUp() override {
    sr::place_statistics_startup(*this);
    g7::place_ppu_startup(*this, std::vector<uint8_t>(48, 0));
    place_unpackers(*this);
    place_fixed_unpacks(*this, 0x01);
    ms::place_mode_screens(*this);
    stats_data::place_screen_data(*this);  // the screen set-up's ROM data
    cart.place(0xC00BB7, packed(run_of(40, first_byte)));
    cart.place(0xC71996, packed(kSecond));
    cart.place(0xC70B29, packed(kThird));
    cart.place(0xC70000, packed(kFourth));
  }

  // $7F:0000-$07FF holds a pattern the first block only starts to replace,
  // so that the whole 2 KiB sent is known. The stack lies out of the row
  // buffer the screen set-up fills ($0180-$01FF); the text selectors hold
  // what the statistics screen's own test gives them.
  static Case startup(uint8_t bank, uint8_t db, bool fast) {
    return Case{(uint32_t)bank << 16 | 0xE2F3, 2, [=](CpuState *cpu) {
                  cpu->s = 0x1FF0;
                  put16(0x0150, 0x0002);
                  put16(0x0152, 0x0003);
                  put16(0x0030, 0x0002);
                  cpu->db = db;
                  g_memsel = fast;
                  for (uint32_t i = 0; i < 0x800; i++) put8(0x7F0000 + i, staging_byte(i));
                }};
  }
  // Every deadline test before the screen set-up's first and after its
  // last, and every `stride`-th between (the screen set-up's own test
  // yields at its blocks).
  YieldPick outside_screen_setup(const Case &c, int stride) {
    const std::vector<Event> q = run(c, Path::kTranslated).of(Ev::kQuery);
    int first = (int)q.size(), last = -1;
    for (int i = 0; i < (int)q.size(); i++) {
      const std::string name = q[i].name;
      if (name == "bank_85_BB35_M0X0" && first == (int)q.size()) first = i;
      if (name.rfind("bank_85_", 0) == 0) last = i;
    }
    return [=](int i, const std::string &) { return i < first || i > last || i % stride == 0; };
  }
  // The screen set-up's stores through a 16-bit index: the screen reset's
  // and the picture build's.
  static WritePredicate screen_setup_stores() {
    std::vector<ms::IndexedStores> stores = ms::screen_reset_stores();
    for (const ms::IndexedStores &s : std::vector<ms::IndexedStores>{{"bank_85_C42B_M0X0", 0x850180, 0x850200},
                                                                     {"bank_85_BC55_M1X1", 0x850300, 0x850400},
                                                                     {"bank_85_BD72_M0X0", 0x850300, 0x850400},
                                                                     {"bank_85_BDD8_M0X0", 0x850320, 0x850340}})
      stores.push_back(s);
    return ms::indexed_stores(stores);
  }

  // The bytes at $7F:0000 once the first block is in place.
  static uint8_t sent_byte(uint32_t i) { return i < 40 ? first_byte((int)i) : staging_byte(i); }
};

TEST_F(StatisticsStartupTest, BothBanksAgreeWithTheListingAndYieldAtTheirBlocks) {
  for (uint8_t bank : {0x01, 0x81}) {
    SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank);
    const Case c = startup(bank, bank, bank == 0x81);
    const std::vector<uint32_t> resumes =
        differential(c, {.pick = outside_screen_setup(c, 37), .wide_index = {.writes = screen_setup_stores()}});
    std::vector<uint32_t> own;
    for (uint32_t r : resumes)
      if (r >> 16 == bank && (r & 0xFFFF) >= 0xE2F3 && (r & 0xFFFF) <= 0xE34E) own.push_back(r);
    EXPECT_EQ(own, in_bank(bank, {0xE2F3, 0xE2F3, 0xE2F6, 0xE303, 0xE33A, 0xE347, 0xE34A, 0xE34E}));
  }
}

TEST_F(StatisticsStartupTest, FirstBlockGoesToVramBeforeTheSecondReplacesIt) {
  const Outcome o = run(startup(0x81, 0x00, true), Path::kTranslated);
  ASSERT_EQ(o.end, RunEnd::kAddress);
  for (uint32_t w = 0; w < 0x400; w++)
    ASSERT_EQ(g_ppu->vram[0x4000 + w], (uint16_t)(sent_byte(2 * w) | sent_byte(2 * w + 1) << 8))
        << std::hex << "VRAM $" << 0x4000 + w;
  EXPECT_EQ(g_ppu->vram[0x4400], 0) << "no more than 2 KiB";
  EXPECT_EQ(g_ppu->vram[0x3FFF], 0);
  for (size_t i = 0; i < kSecond.size(); i++) EXPECT_EQ(o.ram[0x10000 + i], kSecond[i]);
  EXPECT_EQ(o.ram[0x10000 + kSecond.size()], first_byte((int)kSecond.size()));
  for (size_t i = 0; i < kThird.size(); i++) EXPECT_EQ(o.ram[0x1C000 + i], kThird[i]);
  for (size_t i = 0; i < kFourth.size(); i++) EXPECT_EQ(o.ram[0x14400 + i], kFourth[i]);
  // The screen set-up ran last: its object record at $1200, its row
  // buffer, the screen still blanked.
  EXPECT_EQ(o.word(0x1218), 0x1111);
  EXPECT_EQ(o.word(0x0180), 0x202F);
  EXPECT_EQ(o.word(0x0064), 0x1D23);
  EXPECT_EQ(g_ppu->inidisp, 0x80);
}

TEST_F(StatisticsStartupTest, ChannelZeroIsSetWordByWordAndStartedByAWordStore) {
  const Outcome o = run(startup(0x01, 0x01, false), Path::kTranslated);
  struct W {
    uint32_t addr;
    uint16_t value;
  };
  const std::vector<W> want = {{0x012116, 0x4000}, {0x012115, 0x0080}, {0x014300, 0x0001}, {0x014301, 0x0018},
                               {0x014303, 0x7F00}, {0x014305, 0x0800}, {0x01420B, 0x0001}};
  std::vector<W> got;
  bool after_ppu_startup = false;
  for (const Event &e : o.writes()) {
    if (e.kind != Ev::kWrite16 || e.addr >> 16 != 0x01) continue;
    if (e.addr == 0x012116) after_ppu_startup = true;
    if (after_ppu_startup && got.size() < want.size()) got.push_back({e.addr, (uint16_t)e.value});
  }
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); i++) {
    EXPECT_EQ(got[i].addr, want[i].addr) << i;
    EXPECT_EQ(got[i].value, want[i].value) << i;
  }
  EXPECT_EQ(o.cpu.db, 0x01);
  EXPECT_EQ(o.cpu.m, 0);
  EXPECT_EQ(o.cpu.xflag, 0);
}

TEST_F(StatisticsStartupTest, ScreenSetupRunsLastThroughItsTranslation) {
  for (uint8_t bank : {0x01, 0x81}) {
    SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank);
    const Outcome o = run(startup(bank, bank, false), Path::kTranslated);
    expect_native(o, "bank_85_BB35_M0X0", 0x85BB35);
    // Its first deadline test follows the start-up's last unpack; the
    // start-up's last block follows its last.
    const std::vector<Event> tests = o.of(Ev::kQuery);
    int first = -1, last = -1;
    for (int i = 0; i < (int)tests.size(); i++) {
      const std::string name = tests[i].name;
      if (name == "bank_85_BB35_M0X0" && first < 0) first = i;
      if (name.rfind("bank_" + std::string(bank == 0x01 ? "01" : "81") + "_E592", 0) == 0) {
        EXPECT_LT(first, 0);
      }
      if (name.rfind("bank_85_", 0) == 0) last = i;
    }
    ASSERT_GE(first, 0);
    ASSERT_LT(last + 1, (int)tests.size());
    EXPECT_EQ(std::string(tests[last + 1].name), std::string(bank == 0x01 ? "bank_01" : "bank_81") + "_E2F3_M0X0");
  }
}

}  // namespace
}  // namespace gamekit
