// The object list of the two-kart and statistics screens: its set-up
// ($81:CB98) and object reset ($81:CBFF), the per-frame run ($01/$81:CB44),
// the vertical-blank tick ($81:CB35) and the trampoline ($01/$81:CC26):
// against their listings (with a yield at every block, sampled for the long
// runs) and by the list, the slots, the uploads and the handler calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "game/mode_setup/views_objects.h"
#include "tests/game/asset_listings_g5.h"
#include "tests/game/racer_graphics_listings.h"
#include "tests/game/screens_listings.h"
#include "tests/game/views_objects_listings.h"

namespace gamekit {
namespace {

// Frame handlers in bank $80 (interpreted): each appends the node (Y) to
// the log at $1F02 (count of bytes at $1F00); the second also unlinks the
// rest of the list, the third fills the queue.
constexpr uint16_t kLog = 0x1F00;
constexpr uint16_t kHandlerBlock = 0xCEFF;   // handler $C400
constexpr uint16_t kUnlinkBlock = 0xCF10;    // handler $C440
constexpr uint16_t kFillBlock = 0xCF20;      // handler $C480
// A routine of bank $81 for the trampoline: records X, $1F28 and DB.
constexpr uint16_t kProbe81 = 0xC500;

class ObjectListsTest : public GameKitTest {
 protected:
  void SetUp() override {
    place_thunks(*this);
    place_row_copies(*this);
    place_vram_queue_flush(*this);
    rg::place_per_slot(*this);
    vo::place_object_lists(*this);
    vo::place_view_params(*this);
    auto logger = [this](uint16_t at) {
      vl::Ops o(*this, 0x800000u | at);
      o.ldx_a(kLog).tya().sta_ax(kLog + 2).inx().inx().stx_a(kLog);
      return o;
    };
    logger(0xC400).rts();
    logger(0xC440).lda_i(0x00B0).sta_ay(0x0002).rts();
    logger(0xC480).lda_i(0x00FF).sta_d(0x4A).rts();
    const std::pair<uint16_t, uint16_t> blocks[] = {
        {kHandlerBlock, 0xC400}, {kUnlinkBlock, 0xC440}, {kFillBlock, 0xC480}};
    for (auto [block, handler] : blocks) rom16(0x800000u | (uint16_t)(block + 2), handler);
    vl::Ops(*this, 0x810000u | kProbe81).stx_a(0x0F10).lda_a(0x1F28).sta_a(0x0F12).phb().phb().pla().sta_a(0x0F14).rts();
    // The parameter set at $81A8: view 0.
    for (int i = 0; i < 7; i++) rom16(0x8181A8 + 2 * i, i == 0 ? 0 : (uint16_t)(0x1110 * i));
    // Racer graphics: slot addresses by index, image 5 as one 16-byte row,
    // character 2's word with bit 15 set (a row list).
    for (uint16_t h = 0; h < 16; h += 2) {
      rom16(0x809070 + h, (uint16_t)(0x1000 + 0x80 * h));
      rom16(0x80846E + h, (uint16_t)(0x4000 | h));
      rom16(0x80848E + h, (uint16_t)(0x0C00 | h));
    }
    rom16(0x809090 + 5, 0x1110);
    rom16(0x809292 + 5, 0x8000);
  }
  void rom16(uint32_t at, uint16_t v) { cart.place(at, {(uint8_t)v, (uint8_t)(v >> 8)}); }

  // The list as given, first node first, each with its handler block and
  // a changed image word.
  static void link(const std::vector<std::pair<uint16_t, uint16_t>> &nodes) {
    uint16_t prev = 0x00B0;
    put16(0x00B2, nodes.empty() ? 0x00B0 : nodes[0].first);
    for (size_t i = 0; i < nodes.size(); i++) {
      const uint16_t n = nodes[i].first;
      put16(n + 0x00, prev);
      put16(n + 0x02, i + 1 < nodes.size() ? nodes[i + 1].first : 0x00B0);
      put16(n + 0x04, nodes[i].second);
      put16(n + 0x30, 0x0005);
      put16(n + 0xBA, 0x0140);
      prev = n;
    }
    put16(0x00B0, prev);
  }
  static Case frame(uint32_t routine, uint16_t frame_count, const std::vector<std::pair<uint16_t, uint16_t>> &nodes) {
    return Case{routine, 3, [=](CpuState *cpu) {
                  link(nodes);
                  put16(0x0D1A, frame_count);
                  put16(0x0D1C, 0x3333);
                  put16(0x004A, 0x0042);
                  put16(0x0094, 0x9494);
                  put16(0x003C, 0x0220);
                  put16(0x1EF0, 0x0240);
                  cpu->db = 0x7E;
                }};
  }
  std::vector<uint16_t> log(const Outcome &o) const {
    std::vector<uint16_t> v;
    for (uint16_t i = 0; i < o.word(kLog); i += 2) v.push_back(o.word((uint16_t)(kLog + 2 + i)));
    return v;
  }
  // The differential check with the indexed-store allowance. A yield at
  // $00:B91B (the bank-$00 translation also serves the call at $80:B91B)
  // resumes the interpreter in bank $00, so the far call made there pushes
  // bank $00 where the listing's run pushed $80: that one stack byte, left
  // below S, may differ.
  std::vector<uint32_t> check(const Case &c) {
    const WritePredicate indexed = [](const Event &e) {
      const uint16_t a = (uint16_t)e.addr;
      if (!e.name) return false;
      if (!strcmp(e.name, "bank_00_8EC5_M0X0")) return a >= 0x0EA0 && a < 0x0FC0;
      return (strstr(e.name, "_8179_") || strstr(e.name, "_81C4_")) && a >= 0x1EF0 && a < 0x1F00;
    };
    auto bank_push = [](const Outcome &ref, Outcome &y) {
      const std::vector<uint32_t> ys = y.yields();
      if (ys.size() == 1 && ys[0] == 0x00B91B) mirror_bank_push(ref, y);
      return true;
    };
    return differential(
        c, {.wide_index = {.writes = indexed, .bank = (uint8_t)(c.routine >> 16)}, .after_yield = bank_push});
  }
  static void mirror_bank_push(const Outcome &ref, Outcome &got) {
    std::vector<const Event *> rw;
    for (const Event &e : ref.events)
      if (e.kind == Ev::kWrite8 || e.kind == Ev::kWrite16) rw.push_back(&e);
    size_t i = 0;
    for (Event &e : got.events) {
      if (e.kind != Ev::kWrite8 && e.kind != Ev::kWrite16) continue;
      if (i < rw.size() && e.addr == rw[i]->addr && e.addr < ref.cpu.s && e.addr >= 0x0100 && e.value == 0x00 &&
          rw[i]->value == 0x80) {
        e.value = 0x80;
        if (got.ram[e.addr] == 0x00 && ref.ram[e.addr] == 0x80) got.ram[e.addr] = 0x80;
      }
      i++;
    }
  }
};

const std::pair<uint16_t, uint16_t> kNode0{0x1000, kHandlerBlock};
const std::pair<uint16_t, uint16_t> kNode1{0x1100, kHandlerBlock};
const std::pair<uint16_t, uint16_t> kNode3{0x1300, kHandlerBlock};

TEST_F(ObjectListsTest, PerFrameRunAgreesWithItsListing) {
  for (uint32_t routine : {0x01CB44u, 0x81CB44u}) {
    SCOPED_TRACE(testing::Message() << std::hex << routine);
    // Empty list: only the resets, the parameter set and the hiding.
    const std::vector<uint32_t> empty = check(frame(routine, 0, {}));
    for (uint16_t a : {0xCB44, 0xCB4B, 0xCB4E, 0xCB8A, 0xCB8F, 0xCB96})
      EXPECT_NE(std::find(empty.begin(), empty.end(), (routine & 0xFF0000) | a), empty.end()) << std::hex << a;
    // Two nodes on an even and an odd frame; three with a full queue.
    check(frame(routine, 4, {kNode0, kNode1}));
    check(frame(routine, 7, {kNode0, kNode1}));
    check(frame(routine, 2, {{0x1000, kFillBlock}, kNode1, kNode3}));
  }
}

TEST_F(ObjectListsTest, EveryOtherNodeIsUploadedAndEveryHandlerCalled) {
  struct Row {
    uint16_t frame_count;
    bool first_uploaded, second_uploaded;
  };
  for (const Row r : {Row{4, true, false}, Row{5, false, true}}) {
    SCOPED_TRACE(r.frame_count);
    const Outcome o = run(frame(0x81CB44, r.frame_count, {kNode0, kNode1}), Path::kTranslated);
    EXPECT_EQ(log(o), (std::vector<uint16_t>{0x1000, 0x1100}));
    EXPECT_EQ(o.word(0x10BA), r.first_uploaded ? 0x0005 : 0x0140);
    EXPECT_EQ(o.word(0x11BA), r.second_uploaded ? 0x0005 : 0x0140);
    EXPECT_EQ(o.word(0x004A), 6) << "one 16-byte row queued on top of an emptied queue";
    EXPECT_EQ(o.word(0x0D1C), 2);
    EXPECT_EQ(o.word(0x0094), 0);
    EXPECT_EQ(o.word(0x00B4), 0x1100) << "the last node visited";
    EXPECT_EQ(o.cpu.db, 0x7E);
    // The table index is the slot number (address bits 8-10) x 2.
    EXPECT_EQ(o.word(0x1014), r.first_uploaded ? 0x0C00 : 0);
    EXPECT_EQ(o.word(0x1114), r.second_uploaded ? 0x0C02 : 0);
    EXPECT_EQ(o.word(0x0EA0), r.first_uploaded ? 0x4000 : 0x4002);
  }
}

TEST_F(ObjectListsTest, AFullQueueStopsTheUploadsButNotTheHandlers) {
  // The first node's handler fills the queue: the third node (even
  // position) is not uploaded.
  const Outcome o = run(frame(0x01CB44, 0, {{0x1000, kFillBlock}, kNode1, kNode3}), Path::kTranslated);
  EXPECT_EQ(log(o), (std::vector<uint16_t>{0x1000, 0x1100, 0x1300}));
  EXPECT_EQ(o.word(0x10BA), 0x0005);
  EXPECT_EQ(o.word(0x13BA), 0x0140);
  EXPECT_EQ(o.word(0x004A), 0x00FF);
  EXPECT_EQ(o.word(0x0D1C), 3);
}

TEST_F(ObjectListsTest, TheWalkFollowsTheLinksAsTheHandlersLeaveThem) {
  const Outcome o = run(frame(0x01CB44, 1, {{0x1000, kUnlinkBlock}, kNode1, kNode3}), Path::kTranslated);
  EXPECT_EQ(log(o), (std::vector<uint16_t>{0x1000}));
  EXPECT_EQ(o.word(0x0D1C), 1);
}

TEST_F(ObjectListsTest, AnEmptyListStillLoadsTheSetAndHidesLeftovers) {
  const Outcome o = run(frame(0x01CB44, 0, {}), Path::kTranslated);
  EXPECT_TRUE(log(o).empty());
  EXPECT_EQ(o.word(0x004A), 0);
  EXPECT_EQ(o.word(0x0094), 0);
  EXPECT_EQ(o.word(0x0D1C), 0);
  EXPECT_EQ(o.word(0x00CE), 0x1110) << "the parameter set";
  EXPECT_EQ(o.word(0x1EF0), 0x0220) << "the view's new end";
  EXPECT_EQ(o.word(0x0220), 0xE0E0);
  EXPECT_EQ(o.word(0x023C), 0xE0E0);
  EXPECT_EQ(o.word(0x1F28), 0x8179) << "the hider through the trampoline";
}

TEST_F(ObjectListsTest, TickCountsTheFrameAndSendsTheQueue) {
  const Case c{0x81CB35, 3, [](CpuState *cpu) {
                 put16(0x0D1A, 0xFFFF);
                 put16(0x004A, 6);
                 put16(0x0EA0, 0x5000);
                 put16(0x0EA2, 0x8000);
                 put16(0x0EA4, 0x107E);
                 cpu->db = 0x7E;
               }};
  EXPECT_EQ(differential(c), (std::vector<uint32_t>{0x81CB35, 0x81CB35, 0x80BA28, 0x80BA28, 0x808E01, 0x808E01,
                                                    0x808E19, 0x808E4B, 0x80BA34, 0x81CB42}));
  const Outcome o = run(c, Path::kTranslated);
  EXPECT_EQ(o.word(0x0D1A), 0);
  EXPECT_EQ(o.word(0x004A), 0);
  EXPECT_EQ(o.cpu.db, 0x7E);
}

TEST_F(ObjectListsTest, TrampolineCallsTheRoutineOfItsBank) {
  for (uint32_t routine : {0x01CC26u, 0x81CC26u}) {
    SCOPED_TRACE(testing::Message() << std::hex << routine);
    const Case c{routine, 3, [](CpuState *cpu) {
                   cpu->x = kProbe81;
                   cpu->db = 0x7E;
                 }};
    const uint8_t bank = (uint8_t)(routine >> 16);
    EXPECT_EQ(differential(c), in_bank(bank, {0xCC26, 0xCC26, 0xCC32}));
    const Outcome o = run(c, Path::kTranslated);
    EXPECT_EQ(o.word(0x0F10), 0x1F28);
    EXPECT_EQ(o.word(0x0F12), kProbe81);
    EXPECT_EQ(o.ram[0x0F14], bank) << "the routine runs with data bank = this bank";
    EXPECT_EQ(o.cpu.db, 0x7E);
  }
}

// ---- Set-up ----

// Entry lists at $85:BE72 (data bank $85).
constexpr uint32_t kEntries = 0x85BE72;

class ObjectListSetupTest : public ObjectListsTest {
 protected:
  void entries(const std::vector<std::array<uint16_t, 4>> &list) {
    std::vector<uint8_t> b;
    for (const auto &e : list)
      for (uint16_t w : e) {
        b.push_back((uint8_t)w);
        b.push_back((uint8_t)(w >> 8));
      }
    b.push_back(0);
    b.push_back(0);
    cart.place(kEntries, b);
  }
  // Slots $1000 and $1100 filled with a pattern, then the set-up.
  static Case setup() {
    return Case{0x81CB98, 3, [](CpuState *cpu) {
                  for (uint16_t s : {0x1000, 0x1100})
                    for (uint16_t i = 0; i < 0x100; i += 2) put16(s + i, (uint16_t)(0xF000 | s >> 4 | i));
                  put16(0x1EF0, 0x1234);
                  put16(0x1E92, 0x5678);
                  put16(0x004A, 0x0030);
                  cpu->y = (uint16_t)kEntries;
                  cpu->db = 0x85;
                }};
  }
};

TEST_F(ObjectListSetupTest, AgreesWithItsListing) {
  entries({{0x1000, 0x0A01, 0x0A02, 0x0A03}, {0x1100, 0x0B01, 0x0B02, 0x0B03}});
  const std::vector<uint32_t> resumes = differential(setup(), {.yields = {40, 9, 1}});
  EXPECT_GT(std::count(resumes.begin(), resumes.end(), 0x81CC13u), 0);
  entries({});
  EXPECT_EQ(differential(setup(), {.yields = {1 << 30, 1, 1}}).front(), 0x81CB98u);
  // The object reset alone keeps X and Y and returns the new +$14.
  const Outcome r = run(Case{0x81CBFF, 2,
                             [](CpuState *cpu) {
                               put16(0x1114, 0xFEDC);
                               cpu->x = 0x1100;
                               cpu->y = 0x4242;
                             }},
                        Path::kTranslated);
  EXPECT_EQ(r.cpu.x, 0x1100);
  EXPECT_EQ(r.cpu.y, 0x4242);
  EXPECT_EQ(r.cpu.a, 0x3EDC);
}

TEST_F(ObjectListSetupTest, ObjectsAreResetFilledAndLinkedFirst) {
  entries({{0x1000, 0x0A01, 0x0A02, 0x0A03}, {0x1100, 0x0B01, 0x0B02, 0x0B03}});
  const Outcome o = run(setup(), Path::kTranslated);
  EXPECT_EQ(o.word(0x00B2), 0x1100);
  EXPECT_EQ(o.word(0x1102), 0x1000);
  EXPECT_EQ(o.word(0x1002), 0x00B0);
  EXPECT_EQ(o.word(0x00B0), 0x1000);
  EXPECT_EQ(o.word(0x1100), 0x00B0);
  EXPECT_EQ(o.word(0x1000), 0x1100);
  EXPECT_EQ(o.word(0x00C8), 0x1000);
  EXPECT_EQ(o.word(0x004A), 0);
  EXPECT_EQ(o.word(0x1E92), 0);
  EXPECT_EQ(o.word(0x1EF0), 0);
  for (uint16_t s : {0x1000, 0x1100}) {
    SCOPED_TRACE(testing::Message() << std::hex << s);
    const uint16_t k = s == 0x1000 ? 0x0A00 : 0x0B00;
    auto before = [s](uint16_t i) { return (uint16_t)(0xF000 | s >> 4 | i); };
    EXPECT_EQ(o.word(s + 0x04), 0xCEFF);
    EXPECT_EQ(o.word(s + 0x12), before(0x12));
    EXPECT_EQ(o.word(s + 0x14), before(0x14) & 0x3FFF);
    EXPECT_EQ(o.word(s + 0xE2), before(0xE2) & 0x4000);
    EXPECT_EQ(o.word(s + 0x18), k | 1);
    EXPECT_EQ(o.word(s + 0x1C), k | 2);
    EXPECT_EQ(o.word(s + 0x2A), k | 3);
    EXPECT_EQ(o.word(s + 0x30), 0x0120);
    EXPECT_EQ(o.word(s + 0xBA), 0x0140);
    for (uint16_t i = 0x06; i < 0xA2; i += 2) {
      if (i == 0x12 || i == 0x14 || i == 0x18 || i == 0x1C || i == 0x2A || i == 0x30) continue;
      EXPECT_EQ(o.word(s + i), 0) << std::hex << i;
    }
    for (uint16_t i = 0xA2; i < 0x100; i += 2) {
      if (i == 0xBA || i == 0xE2) continue;
      EXPECT_EQ(o.word(s + i), before(i)) << std::hex << i;
    }
  }
}

TEST_F(ObjectListSetupTest, AnEmptyEntryListStillRunsTheTilemapRowsAndTheDmaList) {
  entries({});
  const Outcome o = run(setup(), Path::kTranslated);
  EXPECT_EQ(o.word(0x00B0), 0x00B0);
  EXPECT_EQ(o.word(0x00B2), 0x00B0);
  bool rows = false, dma_list = false;
  for (const Event &e : o.writes()) {
    rows |= e.name && !strcmp(e.name, "bank_81_93FA_M0X0") && (e.addr & 0xFFFF) == 0x2116;
    dma_list |= e.name && !strcmp(e.name, "bank_81_94C2_M0X0");
  }
  EXPECT_TRUE(rows);
  EXPECT_TRUE(dma_list);
  EXPECT_EQ(o.word(0x1000), 0xF100) << "no object touched";
}

}  // namespace
}  // namespace gamekit
