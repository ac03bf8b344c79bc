// The joypad input recorder and player: against their listings (with a
// yield at every block) and by what a recording plays back.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/frame_core/input.h"
#include "tests/game/input_listings.h"

namespace gamekit {
namespace {

constexpr uint32_t kStream1 = 0x7F6018;
uint16_t mode(int slot) { return get16(0x7FFF00 + slot); }
uint16_t position(int slot) { return get16(0x7FFF04 + slot); }
uint16_t count(int slot) { return get16(0x7FFF08 + slot); }

struct Pad {
  uint16_t mode = 0, pos = 0, count = 0, last = 0;  // replay words
  uint16_t held = 0, pressed = 0;                   // pad words
};

void setup_pad(int slot, const Pad &p) {
  put16(0x7FFF00 + slot, p.mode);
  put16(0x7FFF04 + slot, p.pos);
  put16(0x7FFF08 + slot, p.count);
  put16(0x7FFF0C + slot, p.last);
  put16(0x0020 + slot, p.held);
  put16(0x0028 + slot, p.pressed);
}

class RecorderTest : public GameKitTest {
 protected:
  void SetUp() override { place_recorder(*this); }

  static Case step_case(int slot, const Pad &p, std::function<void()> more = nullptr) {
    return Case{0x84E6BA, 3, [=](CpuState *cpu) {
                  put16(0x1F20, 1);
                  setup_pad(slot, p);
                  if (more) more();
                  cpu->x = (uint16_t)slot;
                }};
  }
  std::vector<uint32_t> check(const Case &c) { return differential(c, {.wide_index = {.documented = true}}); }

  // One step of the pad in one console run (JSL from $84:E000).
  void step(int slot) {
    push24_frame(0x84, 0xE000);
    g_cpu.host_return_valid = 3;
    g_cpu.pb = 0x84;
    g_cpu.x = (uint16_t)slot;
    ASSERT_EQ(bank_84_E6BA_M0X0(&g_cpu), 0u);
    ASSERT_EQ(g_cpu.x, slot);
    ASSERT_EQ(g_cpu.db, 0x00);
  }
};

// Record words: repeat count in bits 0-8, button byte above.
void put_records(uint32_t at, std::initializer_list<uint16_t> words) {
  for (uint16_t w : words) {
    put16(at, w);
    at += 2;
  }
}

TEST_F(RecorderTest, StepsAgreeWithTheirListingsAndYieldAtEveryBlock) {
  const auto records = [] {
    put_records(kStream1 - 2, {0x0000, 0x0000, 0xD401, 0x2A00, 0xFFFF});  // new presses, then held
  };
  Pad play{2, 2, 0};
  Pad play_repeat{2, 4, 3};
  Pad play_end{2, 6, 0, 0, 0x00FF, 0xFFFF};
  // A new record, one on a previous record with a count, and a stream that
  // crosses a page.
  Pad rec_same{1, 4, 7, 0x80, kL};
  Pad rec_new{1, 4, 7, 0x00, kB | kLeft | kR, kA};
  Pad rec_full{1, 0x05E4, 2, 0, kL};
  Pad rec_511{1, 0x00E6, 511, 0x02, kR};
  const auto stop = [] { put16(0x1F24, 0x0002); };
  // Playback reads whose (dp),Y address leaves the stream base's page
  // ($7F:6018 + $E8 = $7F:6100): the blocks count no page-crossing cycle.
  Pad play_cross{2, 0x00E8, 0};
  check(step_case(0, play_cross, [] { put_records(kStream1 + 0xE4, {0x2A00, 0x0000, 0xD401, 0xFFFF}); }));
  for (const Pad &p : {play, play_repeat, play_end}) {
    check(step_case(0, p, records));
    check(step_case(2, p, [] { put_records(0x7F6618, {0x8005, 0xFFFF}); }));
  }
  for (const Pad &p : {rec_same, rec_new, rec_full, rec_511}) check(step_case(0, p, records));
  // A changed button byte goes from the compare straight to the new record
  // at $E858; only a full count passes the SEP at $E856 first.
  const std::vector<uint32_t> changed = check(step_case(0, rec_new, records));
  const auto compare = std::find(changed.begin(), changed.end(), 0x84E83Bu);
  ASSERT_NE(compare, changed.end());
  ASSERT_NE(compare + 1, changed.end());
  EXPECT_EQ(compare[1], 0x84E858u);
  const std::vector<uint32_t> full = check(step_case(0, rec_511, records));
  EXPECT_NE(std::find(full.begin(), full.end(), 0x84E856u), full.end());
  check(step_case(2, rec_new, stop));
  check(step_case(0, Pad{1, 4, 0}, stop));
  // Idle, disabled and paused steps.
  EXPECT_EQ(check(step_case(0, Pad{})), in_bank(0x84, {0xE6BA, 0xE6BA, 0xE6BF, 0xE6C4, 0xE6E2, 0xE6E2, 0xE6D5,
                                                        0xE6D7}));
  EXPECT_EQ(check(step_case(0, play, [] { put16(0x0162, 0x8000); })), in_bank(0x84, {0xE6BA, 0xE6BA, 0xE6BF, 0xE6D7}));
  EXPECT_EQ(check(step_case(0, play, [] { put16(0x1F20, 0); })), in_bank(0x84, {0xE6BA, 0xE6BA, 0xE6D7}));
  EXPECT_EQ(check(step_case(0, play_repeat, records)),
            in_bank(0x84, {0xE6BA, 0xE6BA, 0xE6BF, 0xE6C4, 0xE6E3, 0xE6E3, 0xE6FF, 0xE791, 0xE799, 0xE79D, 0xE7A9, 0xE7B6,
                           0xE7BD, 0xE6D5, 0xE6D7}));
}

TEST_F(RecorderTest, UnknownModeTakesItsHandlerFromTheRom) {
  stops = {0x84E6DE};  // the word after the table: pad 1's stream offset
  const Outcome o = run(step_case(0, Pad{3}), Path::kTranslated);
  const std::vector<Event> c = o.of(Ev::kCall);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].addr, 0x840000u);
  EXPECT_EQ(c[0].site, 0x84E6D2u);
  EXPECT_EQ(c[0].value, 2u);
}

TEST_F(RecorderTest, BlockPreparationAgreesWithItsListing) {
  const auto fill = [](uint16_t request) {
    return [=](CpuState *) {
      put16(0x002C, 4);
      put16(0x1F2A, request);
      for (int i = 0; i < 0x0C00; i++) put8(0x7F8000 + i, (uint8_t)(i * 13 + 5));
      put8(0x7F600D, 0x42);
    };
  };
  // Without the copy every block; with it, yields at the first blocks only.
  for (uint16_t request : {0x0000, 0x4000, 0x6000}) check(Case{0x84E536, 3, fill(request)});
  EXPECT_EQ(check(Case{0x84E536, 3, [](CpuState *) { put16(0x002C, 3); }}), in_bank(0x84, {0xE536, 0xE536, 0xE57E}));
  const Case copy{0x84E536, 3, fill(0x5000)};
  const Outcome ref = documented_run(*this, copy);
  const Outcome tr = run(copy, Path::kTranslated);
  expect_same(ref, tr, "translated copy");
  for (int k : {2, 3, 4, 1000}) {
    SCOPED_TRACE(k);
    Outcome y = run(copy, Path::kTranslated, k);
    EXPECT_EQ(y.yields(), std::vector<uint32_t>{k == 2 ? 0x84E53Du : k == 3 ? 0x84E542u : k == 4 ? 0x84E54Au : 0x84E554u});
    y.cpu.cycles = ref.cpu.cycles;
    y.cpu.master = ref.cpu.master;
    expect_same(ref, y, "yield in the copy");
  }
  for (int i = 0; i < 0x0C00; i += 0x1FF) EXPECT_EQ(tr.ram[0x16000 + i], (uint8_t)(i * 13 + 5));
  EXPECT_EQ(tr.ram[0x16C00], 0);
  EXPECT_EQ(tr.word(0x1F2A), 0x4000);
  EXPECT_EQ(tr.word(0x0E64), (uint8_t)(0x0D * 13 + 5));  // the character byte came along
  EXPECT_EQ(tr.word(0x1112), (uint8_t)(0x0D * 13 + 5));
  EXPECT_EQ(tr.word(0x0E60), 0xFFFF);
}

TEST_F(RecorderTest, BlockPreparationGates) {
  struct Row {
    const char *what;
    uint16_t mode, settings, request;
    bool copies, character;
  };
  const Row rows[] = {
      {"copy and character", 4, 0, 0x5000, true, true},
      {"character only", 4, 0, 0x4000, false, true},
      {"nothing asked", 4, 0, 0x0000, false, false},
      {"other mode", 3, 0, 0x5000, false, false},
      {"blocked", 4, 0x8000, 0x5000, false, false},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    const Outcome o = run(Case{0x84E536, 3, [=](CpuState *) {
                                 put16(0x002C, r.mode);
                                 put16(0x1F24, r.settings);
                                 put16(0x1F2A, r.request);
                                 put8(0x7F800D, 0x37);
                                 put8(0x7F600D, 0x21);
                               }},
                          Path::kTranslated);
    EXPECT_EQ(o.ram[0x1600D], r.copies ? 0x37 : 0x21);
    EXPECT_EQ(o.word(0x0E64), r.character ? (r.copies ? 0x37 : 0x21) : 0);
    EXPECT_EQ(o.word(0x0E60), r.character ? 0xFFFF : 0);
    EXPECT_EQ(o.word(0x1F2A), r.mode == 4 && !r.settings ? (r.request & ~0x1000) : r.request);
  }
}

// Pads recorded step by step and played back: the held buttons the
// recorder keeps come back on every step, new presses on the first step of
// their record.
TEST_F(RecorderTest, RecordingPlaysBack) {
  const uint16_t held[] = {0, kL, kL, kL | kLeft, kB | kY | kLeft, kB | kY | kLeft, kA | kR, kA | kR, kRight, 0, 0};
  const uint16_t fresh[] = {0, kL, 0, kLeft, kB | kY, 0, kA | kR, 0, kRight, 0, 0};
  boot(0x84);
  put16(0x1F20, 1);
  setup_pad(2, Pad{1, 0, 0, 0x01});  // a byte no step records: the first step starts a record
  for (size_t i = 0; i < std::size(held); i++) {
    put16(0x0022, held[i]);
    put16(0x002A, fresh[i]);
    step(2);
    ASSERT_FALSE(HasFatalFailure());
  }
  put16(0x1F24, 0x0002);  // stop request
  step(2);
  EXPECT_EQ(mode(2), 0);
  EXPECT_EQ(get16(0x1F24), 0);
  // Play it back from the start.
  setup_pad(2, Pad{2, 0, 0});
  for (size_t i = 0; i < std::size(held); i++) {
    SCOPED_TRACE(testing::Message() << "step " << i);
    put16(0x002A, kStart | kX);  // the real pad: only its Start survives
    step(2);
    const uint16_t recordable = kL | kR | kB | kY | kLeft | kRight;
    EXPECT_EQ(get16(0x0022), held[i] & recordable);
    const uint16_t prev = i ? held[i - 1] : 0;
    const uint16_t first_of_record = (i == 0 || held[i] != held[i - 1] || (fresh[i] & kA) != (fresh[i - 1] & kA));
    const uint16_t news = first_of_record ? (uint16_t)(held[i] & ~prev & (kL | kR | kLeft | kRight)) : 0;
    EXPECT_EQ(get16(0x002A), (uint16_t)(kStart | news | (first_of_record ? fresh[i] & kA : 0)));
  }
  step(2);  // the end marker
  EXPECT_EQ(mode(2), 0);
  EXPECT_EQ(get16(0x0022), 0);
  EXPECT_EQ(get16(0x002A), kStart);
}

TEST_F(RecorderTest, UnchangingButtonsFillRecordsOf512Steps) {
  boot(0x84);
  put16(0x1F20, 1);
  setup_pad(0, Pad{1, 2, 0, 0x80, kL});
  put16(kStream1, 0x8000);
  for (int i = 0; i < 1100; i++) step(0);
  // The steps up to the first record counted on the initial byte: their
  // count went into the word below the starting position. Then records of
  // 512 steps.
  EXPECT_EQ(get16(kStream1), 0x8000 | 511);
  EXPECT_EQ(get16(kStream1 + 2), 0x8000 | 511);
  EXPECT_EQ(get16(kStream1 + 4), 0x8000);  // its count still pending
  EXPECT_EQ(position(0), 6);
  EXPECT_EQ(count(0), 1100 - 1024);
}

TEST_F(RecorderTest, StopAndFullStream) {
  struct Row {
    const char *what;
    Pad pad;
    uint16_t settings;
    uint16_t last_record, marker_at, settings_after;
  };
  const Row rows[] = {
      {"stop with a count", Pad{1, 4, 9}, 0x0003, 0x8009, 4, 0x0001},
      {"stop without a count", Pad{1, 4, 0}, 0x0002, 0x8000, 4, 0x0000},
      {"full stream", Pad{1, 0x05E4, 9, 0, kL}, 0x0101, 0x8000, 0x05E4, 0x0000},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    const Outcome o = run(step_case(0, r.pad, [=] {
                            put16(kStream1 + r.pad.pos - 2, 0x8000);
                            put16(0x1F24, r.settings);
                          }),
                          Path::kTranslated);
    EXPECT_EQ(o.word(0x1F24), r.settings_after);
    const uint32_t base = 0x16018;
    EXPECT_EQ((uint16_t)(o.ram[base + r.pad.pos - 2] | o.ram[base + r.pad.pos - 1] << 8), r.last_record);
    EXPECT_EQ((uint16_t)(o.ram[base + r.marker_at] | o.ram[base + r.marker_at + 1] << 8), 0xFFFF);
    EXPECT_EQ((uint16_t)(o.ram[0x1FF00] | o.ram[0x1FF01] << 8), 0);  // idle
  }
}

TEST_F(RecorderTest, OneStepPressOfAGetsItsOwnRecord) {
  boot(0x84);
  put16(0x1F20, 1);
  setup_pad(0, Pad{1, 0, 0, 0});
  for (uint16_t pressed : {kA, uint16_t{0}, uint16_t{0}}) {
    put16(0x0020, kA);
    put16(0x0028, pressed);
    step(0);
  }
  put16(0x1F24, 0x0002);
  step(0);
  // A held and new: byte $04, one step; A held only records nothing of A.
  EXPECT_EQ(get16(kStream1), 0x0400);
  EXPECT_EQ(get16(kStream1 + 2), 0x0001);
  EXPECT_EQ(get16(kStream1 + 4), 0xFFFF);
}

}  // namespace
}  // namespace gamekit
