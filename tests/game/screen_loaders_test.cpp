// Screen asset loaders: against their listings (with a yield at every
// block; the bank-$83 screen runs over the character scene's listings) and
// by the work RAM they fill and the set-ups they call.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "tests/game/asset_listings_g5.h"
#include "tests/game/mode_screens_listings.h"
#include "tests/game/scene_support.h"
#include "tests/game/two_kart_listings.h"

namespace gamekit {
namespace {

class ScreenLoadersTest : public GameKitTest {
 protected:
  void SetUp() override {
    place_asset_loaders(*this);
    // The two-kart and BG1-only set-ups run natively: their listings, with
    // what their own tests give them, over the loaders' stubs.
    stand_ins.erase(std::remove_if(stand_ins.begin(), stand_ins.end(),
                                   [](uint32_t a) { return a == 0x85909B || a == 0x859799; }),
                    stand_ins.end());
    tk::place_two_kart(*this);
    ms::place_mode_screens(*this);
    bg1_listing::place_tables(*this, bg1_listing::Tables{});
    // The bank-$83 screen calls the character scene's translations: its
    // listings over the stubs.
    scn::place_scene_fixture(*this);
    rom_bytes(*this, 0xC71996, packed({0x11, 0x12, 0x13}));
    rom_bytes(*this, 0xC70B29, packed({0x21, 0x22, 0x23, 0x24}));
    rom_bytes(*this, 0xC31F7F, packed({0x31, 0x32}));
  }
  static Case loader(uint32_t routine) {
    return Case{routine, 2, [](CpuState *cpu) {
                  cpu->s = 0x1FF0;  // the set-ups' screen reset clears $0180-$01FF
                  put8(0x3B7F, 0x99);
                  put8(0x3B82, 0x99);
                  put16(0x0150, 0x0001);  // the BG1-only set-up copies it to $6E
                }};
  }
};

TEST_F(ScreenLoadersTest, AgreeWithTheirListings) {
  struct Row {
    uint16_t routine, call_block, rts_block;
    bool chained;
  };
  const Row rows[] = {{0xE10A, 0, 0xE117, false}, {0xE118, 0, 0xE125, false}, {0xE66C, 0, 0xE679, false},
                      {0xE126, 0xE129, 0xE12D, true}, {0xE12E, 0xE131, 0xE135, true}, {0xE136, 0xE139, 0xE13D, true}};
  for (uint8_t bank : {0x01, 0x81}) {
    for (const Row &r : rows) {
      SCOPED_TRACE(testing::Message() << std::hex << "$" << (int)bank << ":" << r.routine);
      // $E136's set-up of bank $83 makes some 1700 deadline tests besides
      // the scene's (which get none): yields are forced at the first 200
      // and then at every 61st. The two-kart set-up is checked with its own
      // test's allowances.
      const Case c = loader((uint32_t)bank << 16 | r.routine);
      const auto wide = any_of({sr::bank83_indexed_store, ms::indexed_stores(ms::screen_reset_stores()),
                                ms::bg1_page_stores()});
      std::vector<uint32_t> resumes;
      if (r.routine == 0xE126) {
        resumes = tk::agree(*this, c, 200, 61);
      } else if (r.routine == 0xE136) {
        resumes = differential(
            c, {.yields = {200, 61, 1},
                .pick = [](int, const std::string &name) {
                  return name.rfind("bank_85_", 0) != 0 && name.rfind("bank_84_F3", 0) != 0;
                },
                .wide_index = {.writes = any_of({sr::bank83_indexed_store, scn::SceneTest::sprite_buffer_stores,
                                                 scn::screen_reset_store})}});
      } else {
        resumes = differential(c, {.yields = {200, 61, 1}, .wide_index = {.writes = wide}});
      }
      ASSERT_GE(resumes.size(), 3u);
      EXPECT_EQ(resumes[0], (uint32_t)bank << 16 | r.routine);
      EXPECT_EQ(resumes[1], (uint32_t)bank << 16 | r.routine);
      EXPECT_EQ(resumes.back(), (uint32_t)bank << 16 | r.rts_block);
      if (r.chained) {
        const uint32_t setup = r.routine == 0xE126 ? 0x85909B : r.routine == 0xE12E ? 0x859799 : 0x83FB04;
        const auto call = std::find(resumes.begin(), resumes.end(), (uint32_t)bank << 16 | r.call_block);
        ASSERT_NE(call, resumes.end());
        ASSERT_NE(call + 1, resumes.end());
        EXPECT_EQ(call[1], setup) << "the set-up runs natively";
      }
    }
  }
}

TEST_F(ScreenLoadersTest, EachLoaderFillsItsAreaAndCallsItsSetUp) {
  struct Row {
    uint16_t routine;
    uint32_t area;
    std::vector<uint8_t> bytes;
    uint32_t setup;  // the set-up called natively, 0 for none
  };
  const Row rows[] = {
      {0xE10A, 0x10000, {0x11, 0x12, 0x13}, 0},
      {0xE118, 0x1C000, {0x21, 0x22, 0x23, 0x24}, 0},
      {0xE126, 0x1C000, {0x21, 0x22, 0x23, 0x24}, 0x85909B},
      {0xE12E, 0x1C000, {0x21, 0x22, 0x23, 0x24}, 0x859799},
      {0xE66C, 0x03B80, {0x31, 0x32}, 0},
      {0xE136, 0x03B80, {0x31, 0x32}, 0x83FB04},
  };
  struct SetUp {
    uint32_t pc;
    const char *fn;
  };
  const SetUp setups[] = {
      {0x85909B, "bank_85_909B_M0X0"}, {0x859799, "bank_85_9799_M0X0"}, {0x83FB04, "bank_83_FB04_M0X0"}};
  for (uint8_t bank : {0x01, 0x81}) {
    for (const Row &r : rows) {
      SCOPED_TRACE(testing::Message() << std::hex << "$" << (int)bank << ":" << r.routine);
      const Outcome o = run(loader((uint32_t)bank << 16 | r.routine), Path::kTranslated);
      for (size_t i = 0; i < r.bytes.size(); i++) EXPECT_EQ(o.ram[r.area + i], r.bytes[i]);
      EXPECT_EQ(o.ram[r.area + r.bytes.size()], r.area == 0x03B80 ? 0x99 : 0x00) << "the block's end";
      for (const SetUp &s : setups)
        EXPECT_EQ(ran_natively(o, s.fn, s.pc), s.pc == r.setup) << std::hex << "set-up $" << s.pc;
      // Their effects: the two-kart screen's player-2 indicator word, the
      // BG1-only screen's page byte from $0150.
      EXPECT_EQ(o.word(0x0084), r.setup == 0x85909B ? 0x0802 : 0);
      EXPECT_EQ(o.word(0x006E), r.setup == 0x859799 ? 0x0001 : 0);
      EXPECT_EQ(o.ram[0x3B7F], 0x99) << "below the palette half";
      EXPECT_EQ(o.word(0x0E8A), 0) << "no palette upload requested";
      if (r.routine == 0xE136) {
        // The scene's set-up ran: its window table at $0180.
        const std::vector<uint8_t> window = scn::window_table();
        for (size_t i = 0; i < window.size(); i++) EXPECT_EQ(o.ram[0x0180 + i], window[i]) << i;
      }
    }
  }
}

TEST_F(ScreenLoadersTest, FarCallsPushTheRoutinesOwnBank) {
  // The far call at $E139 pushes the loader's bank above its return
  // address: at $1FEE, below the driver's return frame at $1FEF-$1FF0.
  for (uint8_t bank : {0x01, 0x81}) {
    const Outcome o = run(loader((uint32_t)bank << 16 | 0xE136), Path::kTranslated);
    EXPECT_EQ(o.ram[0x1FEE], bank);
    EXPECT_EQ(o.word(0x1FEC), 0xE13C) << "the address of the call's last byte";
  }
}

TEST_F(ScreenLoadersTest, YieldBetweenTheCallsResumesAtTheFarCall) {
  for (uint8_t bank : {0x01, 0x81}) {
    const Case c = loader((uint32_t)bank << 16 | 0xE136);
    const Outcome full = run(c, Path::kTranslated);
    int k = 0;
    for (; k < full.queries; k++) {
      const Outcome y = run(c, Path::kTranslated, k);
      if (!y.yields().empty() && y.yields()[0] == ((uint32_t)bank << 16 | 0xE139)) {
        EXPECT_EQ(y.ram[0x0180], scn::window_table()[0]) << "the scene's set-up ran";
        EXPECT_EQ(y.ram[0x3B80], 0x31);
        break;
      }
    }
    EXPECT_LT(k, full.queries) << "no yield at $E139";
  }
}

}  // namespace
}  // namespace gamekit
