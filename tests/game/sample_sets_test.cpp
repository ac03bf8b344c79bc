// Sample-set loading: the loaders unpack a set into $7F:C000 and send it to
// the audio unit through the boot protocol (end to end on the console), the
// dispatcher picks the loader by dp $32 while $0120 is armed, and the
// presets of $F346/$F352.
#include <gtest/gtest.h>

#include <algorithm>

#include "console/audio/apu.h"
#include "console/snes/snes.h"
#include "game/sound/sound.h"
#include "tests/game/asset_listings_g3.h"
#include "tests/game/listings_g10.h"

namespace gamekit {
namespace {

constexpr uint16_t kSetAddr = 0x0500;

class SampleSetTest : public GameKitTest {
 protected:
  void SetUp() override {
    place_unpacker(*this, 0x7F);
    snd::place_boot(*this);
    snd::place_sample_sets(*this, 0x01);
    snd::place_sample_sets(*this, 0x81);
    // Set table: entry at byte offset 3n packs set n at $C3:2000 + $40n,
    // one literal run of its block stream; course offsets $F46D.
    for (uint8_t n = 0; n < 13; n++) {
      const uint16_t src = (uint16_t)(0x2000 + 0x40 * n);
      cart.place(0x81F47E + 3 * n, {(uint8_t)src, (uint8_t)(src >> 8), 0xC3});
      const std::vector<uint8_t> stream = snd::block_stream({{kSetAddr, {0x2F, 0xFE, n}}}, kSetAddr);
      std::vector<uint8_t> packed = {(uint8_t)(stream.size() - 1)};
      packed.insert(packed.end(), stream.begin(), stream.end());
      packed.push_back(0xFF);
      cart.place(0xC30000 | src, packed);
    }
    cart.place(0x81F46D, {0x00, 0x06, 0x27});
  }

  static Case call(uint32_t routine, std::function<void()> words) {
    return Case{routine, 2, [words, routine](CpuState *cpu) {
                  cpu->db = (uint8_t)(routine >> 16);  // the bank of the tables
                  put16(0x0E6A, 4);
                  put16(0x0120, 0xFFFF);
                  if (words) words();
                }};
  }

  // The differential check with yields at the first deadline tests, at a
  // spread of the later ones (the delays make tens of thousands) and at the
  // last. A yield inside these routines resumes only at a routine's own
  // address: the blocks inside them are no resume points.
  void check(const Case &c) {
    static const uint16_t kEntries[] = {0xF346, 0xF352, 0xF3AA, 0xF3E8, 0xF3F0,
                                        0xF3F8, 0xF40A, 0xF412, 0xF413, 0xF418};
    for (uint32_t pc : differential(c, {.yields = {24, 4099, 1}})) {
      const uint16_t a = (uint16_t)pc;
      if ((pc >> 16 & 0x7F) != 0x01 || a < 0xF346 || a >= 0xF46D) continue;  // another routine's block
      EXPECT_NE(std::find(std::begin(kEntries), std::end(kEntries), a), std::end(kEntries))
          << "resumes at $" << std::hex << pc;
    }
  }

  static std::vector<std::pair<int, int>> ports(const Outcome &o) {
    std::vector<std::pair<int, int>> v;
    for (const Event &e : o.writes()) {
      if ((e.addr & 0xFFFC) != 0x2140) continue;
      if (e.kind == Ev::kWrite16) v.emplace_back((int)((e.addr + 1) & 3), (int)(e.value >> 8));  // high port first
      v.emplace_back((int)(e.addr & 3), (int)(e.value & 0xFF));
    }
    return v;
  }
};

TEST_F(SampleSetTest, LoadersSendTheirSet) {
  struct Row {
    uint16_t loader;
    uint16_t flag_190E, course;
    uint8_t set;  // entry offset / 3
    bool presets;
  };
  const Row rows[] = {{0xF3E8, 0, 0, 0, true},  {0xF40A, 0, 0, 1, true},  {0xF3F0, 0, 0, 12, true},
                      {0xF3F8, 0, 0, 10, true}, {0xF3F8, 1, 0, 11, true}, {0xF413, 0, 0, 9, false},
                      {0xF418, 0, 1, 2, false}, {0xF418, 0, 2, 13, false}};
  for (uint8_t bank : {0x01, 0x81}) {
    for (const Row &r : rows) {
      if (r.set == 13) continue;  // offset $27 lies past the placed sets
      SCOPED_TRACE(testing::Message() << std::hex << "bank $" << (int)bank << " loader $" << r.loader << " set "
                                      << (int)r.set);
      const Case c = call((uint32_t)bank << 16 | r.loader, [r] {
        put16(0x190E, r.flag_190E);
        put16(0x0126, r.course);
      });
      if (bank == 0x81) check(c);
      const Outcome o = run(c, Path::kTranslated);
      ASSERT_EQ(o.end, RunEnd::kAddress);
      EXPECT_EQ(g_snes->apu->ram[kSetAddr + 2], r.set) << "the set's own byte reached audio RAM";
      EXPECT_EQ(o.ram[0x1C000 + 6], r.set) << "unpacked at $7F:C000";
      EXPECT_EQ(o.word(0x0E0C), r.presets ? 1 : 0);
      EXPECT_EQ(o.word(0x0E46), r.presets ? 1 : 0);
      // The ports end at 0; a 16-bit register state.
      apu_runUntilPortQueueEmpty(g_snes->apu, 1 << 20);
      for (int p = 0; p < 4; p++) EXPECT_EQ(g_snes->apu->in_ports[p], 0) << p;
      EXPECT_EQ(o.cpu.m, 0);
      EXPECT_EQ(o.cpu.xflag, 0);
      const std::vector<std::pair<int, int>> w = ports(o);
      ASSERT_GE(w.size(), 6u);
      const std::vector<std::pair<int, int>> first = {{3, 0}, {2, 0}, {1, 0}, {0, 0}, {0, 0x1F}};
      const std::vector<std::pair<int, int>> head(w.begin(), w.begin() + 5);
      EXPECT_EQ(head, first);
    }
  }
}

TEST_F(SampleSetTest, LockedOrSwitchedOffLoadersTouchNoPort) {
  struct Row {
    uint16_t loader, lock, alt;
    bool presets;
  };
  for (const Row r : {Row{0xF3E8, 1, 0, true}, Row{0xF3F8, 1, 0, true}, Row{0xF413, 1, 0, false},
                      Row{0xF418, 1, 0, false}, Row{0xF418, 0, 1, false}}) {
    SCOPED_TRACE(testing::Message() << std::hex << "loader $" << r.loader);
    const Case c = call(0x810000 | r.loader, [r] {
      put16(0x0E32, r.lock);
      put16(0x0E50, r.alt);
    });
    differential(c);
    const Outcome o = run(c, Path::kTranslated);
    EXPECT_TRUE(ports(o).empty());
    EXPECT_EQ(o.word(0x0E0C), r.presets ? 1 : 0);
    EXPECT_EQ(o.ram[0x41], r.presets ? 0x7F : 0);
  }
}

TEST_F(SampleSetTest, DispatcherResetsThePortsWhenArmed) {
  for (uint8_t bank : {0x01, 0x81}) {
    for (uint16_t mode : {0, 10, 26}) {
      SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank << " dp $32 = " << std::dec << mode);
      const Case c = call((uint32_t)bank << 16 | 0xF3AA, [mode] {
        put16(0x0120, 0);
        put16(0x0032, mode);
        put16(0x0E0C, 3);
      });
      check(c);
      const Outcome o = run(c, Path::kTranslated);
      EXPECT_EQ(o.word(0x0120), 0xFFFF);
      EXPECT_EQ(o.word(0x0E6A), 0);
      EXPECT_EQ(o.word(0x0E0C), 0);
      EXPECT_EQ(o.word(0x0E46), mode == 10 ? 1 : 0);
      const std::vector<std::pair<int, int>> want = {{1, 0x3F}, {0, 0x00}, {3, 0}, {2, 0}};
      EXPECT_EQ(ports(o), want);
    }
  }
}

TEST_F(SampleSetTest, DispatcherLoadsTheModesSet) {
  const Outcome o = run(call(0x81F3AA, [] {
                          put16(0x0120, 0);
                          put16(0x0032, 4);
                        }),
                        Path::kTranslated);
  ASSERT_EQ(o.end, RunEnd::kAddress);
  EXPECT_EQ(o.word(0x0120), 0xFFFF);
  EXPECT_EQ(o.word(0x0E0C), 1);  // $F3E8's presets
  EXPECT_EQ(g_snes->apu->ram[kSetAddr + 2], 0);
  EXPECT_EQ(ports(o).size(), 4u + 5u + 14u + 4u);  // reset, prelude, upload, final zeros
}

TEST_F(SampleSetTest, DisarmedDispatcherOnlyAppliesTheModeTenPresets) {
  for (uint16_t mode : {4, 10}) {
    const Case c = call(0x01F3AA, [mode] {
      put16(0x0032, mode);
      put16(0x0E0C, 3);
    });
    differential(c);
    const Outcome o = run(c, Path::kTranslated);
    EXPECT_TRUE(ports(o).empty());
    EXPECT_EQ(o.word(0x0120), 0xFFFF);
    EXPECT_EQ(o.word(0x0E0C), 3);
    EXPECT_EQ(o.word(0x0E46), mode == 10 ? 1 : 0);
    EXPECT_EQ(o.word(0x0040), mode == 10 ? 0x7F00 : 0);
  }
}

TEST_F(SampleSetTest, DispatcherIndexOutsideTheCompiledEntries) {
  // An odd index takes the entry below it: 11 runs the mode-10 presets.
  Outcome o = run(call(0x81F3AA, [] {
                    put16(0x0120, 0);
                    put16(0x0032, 11);
                  }),
                  Path::kTranslated);
  EXPECT_EQ(o.word(0x0E46), 1);
  EXPECT_TRUE(o.of(Ev::kTail).empty());
  // 30 and above: the word at $F3CA + X, run through the interpreter.
  stops = {0x814620};
  o = run(call(0x81F3AA, [] {
            put16(0x0120, 0);
            put16(0x0032, 30);
          }),
          Path::kTranslated);
  const std::vector<Event> t = o.of(Ev::kTail);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].addr, 0x814620u);  // the bytes of $F3E8 (JSR $F346)
}

TEST_F(SampleSetTest, PresetsAndEmptyRoutine) {
  for (uint8_t bank : {0x01, 0x81}) {
    // $F346 runs on into the entry $F352, a resume point of its own.
    EXPECT_EQ(differential(call((uint32_t)bank << 16 | 0xF346, nullptr)), in_bank(bank, {0xF346, 0xF346, 0xF352}));
    const Outcome o = run(call((uint32_t)bank << 16 | 0xF346, nullptr), Path::kTranslated);
    EXPECT_EQ(o.word(0x0E0C), 1);
    EXPECT_EQ(o.word(0x0E18), 4);
    EXPECT_EQ(o.word(0x0040), 0x7F00);
    EXPECT_EQ(o.word(0x0042), 0);
    EXPECT_EQ(o.word(0x0E48), 0x007C);
    EXPECT_EQ(differential(call((uint32_t)bank << 16 | 0xF352, nullptr)), in_bank(bank, {0xF352, 0xF352}));
    EXPECT_EQ(differential(call((uint32_t)bank << 16 | 0xF412, nullptr)), in_bank(bank, {0xF412, 0xF412}));
  }
}

}  // namespace
}  // namespace gamekit
