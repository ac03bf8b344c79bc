// The packed-data unpacker: against its listing (with a yield at every
// block), and by the bytes it writes for streams composed by hand from the
// packed format.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "game/asset_loading/unpack.h"
#include "tests/game/asset_listings_g3.h"

namespace gamekit {
namespace {

constexpr uint32_t kEntryStub = 0x81D000;  // JSL entry; RTS
constexpr uint32_t kInnerStub = 0x81D010;  // JSL $84:C000; RTS
constexpr uint32_t kInnerFar = 0x84C000;   // JSR inner; RTL
constexpr uint32_t kSource = 0xC11000;     // where the streams are placed

class UnpackTest : public GameKitTest {
 protected:
  void SetUp() override { place_unpackers(*this); }

  // Callers for one copy: the far entry, and the inner routine through a
  // near call from bank $84.
  void place_callers(uint8_t out) {
    const uint16_t s = out == 0x7F ? 0x166 : 0;
    code(kEntryStub).jsl(0x84DF38 + s).rts();
    code(kInnerFar).jsr((uint16_t)(0xDF48 + s)).rtl();
    code(kInnerStub).jsl(kInnerFar).rts();
  }

  // The far entry with A = source bank, Y = source, X = destination.
  Case entry_case(uint8_t src_bank, uint16_t src, uint16_t dest, uint16_t a_high = 0x5A00,
                  std::function<void(CpuState *)> more = nullptr) {
    return Case{kEntryStub, 2, [=](CpuState *cpu) {
                  cpu->a = (uint16_t)(a_high | src_bank);
                  cpu->x = dest;
                  cpu->y = src;
                  cpu->db = 0x80;
                  if (more) more(cpu);
                }};
  }

  Outcome unpack(uint8_t out, const std::vector<uint8_t> &stream, uint16_t dest,
                 std::function<void(CpuState *)> more = nullptr) {
    place_callers(out);
    cart.place(kSource, stream);
    return run(entry_case(0xC1, (uint16_t)kSource, dest, 0x5A00, more), Path::kTranslated);
  }

  static std::vector<uint8_t> bytes_at(const Outcome &o, uint8_t bank, uint16_t addr, size_t n) {
    std::vector<uint8_t> v;
    for (size_t i = 0; i < n; i++) v.push_back(o.ram[(bank & 1) << 16 | (uint16_t)(addr + i)]);
    return v;
  }

  // Every block start of one copy.
  static std::set<uint32_t> blocks(uint8_t out) {
    const uint16_t s = out == 0x7F ? 0x166 : 0;
    std::set<uint32_t> b;
    for (uint16_t a : {0xDF38, 0xDF46, 0xDF48, 0xDF5A, 0xDF5C, 0xDF6C, 0xDF72, 0xDF97, 0xDF9A, 0xDFA4, 0xDFAD,
                       0xDFB0, 0xDFB4, 0xDFB8, 0xDFBC, 0xDFBE, 0xDFD2, 0xDFD5, 0xDFD8, 0xDFDB, 0xDFDE, 0xDFE2,
                       0xDFF3, 0xDFF7, 0xE004, 0xE00E, 0xE013, 0xE01F, 0xE022, 0xE025, 0xE02D, 0xE035, 0xE03A,
                       0xE048, 0xE056, 0xE064, 0xE067, 0xE06A, 0xE06D, 0xE075, 0xE07E, 0xE083})
      b.insert(0x840000u | (uint16_t)(a + s));
    return b;
  }
};

// Every command kind once, a long header among them; 22 bytes of output.
const std::vector<uint8_t> kAllCommands = {
    0x02, 0x41, 0x42, 0x43,  // literal 3
    0x21, 0x00,              // byte fill 2
    0xC1, 0x05,              // relative copy 2 from 5 back
    0x42, 0x30, 0x31,        // word fill 3
    0x62, 0xFE,              // increasing fill 3, wrapping
    0x81, 0x00, 0x00,        // absolute copy 2 from offset 0
    0xA1, 0x00, 0x00,        // inverted absolute copy 2 from offset 0
    0xFC, 0x01, 0x02,        // long: inverted relative copy 2 from 2 back
    0xE4, 0x02, 0x77,        // long: byte fill 3
    0xFF,
};
const std::vector<uint8_t> kAllCommandsOut = {0x41, 0x42, 0x43, 0x00, 0x00, 0x41, 0x42, 0x30, 0x31, 0x30, 0xFE,
                                              0xFF, 0x00, 0x41, 0x42, 0xBE, 0xBD, 0x41, 0x42, 0x77, 0x77, 0x77};

TEST_F(UnpackTest, EntryAgreesWithItsListingForEveryCommand) {
  cart.place(kSource, kAllCommands);
  for (uint8_t out : {0x7E, 0x7F}) {
    SCOPED_TRACE(testing::Message() << "output bank $" << std::hex << (int)out);
    place_callers(out);
    const std::vector<uint32_t> resumes = differential(entry_case(0xC1, (uint16_t)kSource, 0x2000));
    const std::set<uint32_t> known = blocks(out);
    for (uint32_t r : resumes) EXPECT_TRUE(known.count(r)) << "yield outside the blocks: $" << std::hex << r;
    // Entry steps, the entry's block, the inner routine's entry and block.
    const uint16_t s = out == 0x7F ? 0x166 : 0;
    ASSERT_GE(resumes.size(), 5u);
    EXPECT_EQ(std::vector<uint32_t>(resumes.begin(), resumes.begin() + 4),
              in_bank(0x84, {(uint16_t)(0xDF38 + s), (uint16_t)(0xDF38 + s), (uint16_t)(0xDF48 + s),
                             (uint16_t)(0xDF48 + s)}));
    EXPECT_EQ(resumes.back(), 0x840000u | (uint16_t)(0xDF46 + s));
  }
}

TEST_F(UnpackTest, InnerRoutineAgreesWithItsListing) {
  cart.place(0xC20200, kAllCommands);
  for (uint8_t out : {0x7E, 0x7F}) {
    SCOPED_TRACE(testing::Message() << "output bank $" << std::hex << (int)out);
    place_callers(out);
    const Case c{kInnerStub, 2, [](CpuState *cpu) {
                   put16(0x000E, 0x1234);
                   put16(0x0010, 0x0200);
                   cpu->db = 0xC2;
                 }};
    const std::vector<uint32_t> resumes = differential(c);
    const std::set<uint32_t> known = blocks(out);
    for (uint32_t r : resumes) EXPECT_TRUE(known.count(r)) << "yield outside the blocks: $" << std::hex << r;
  }
}

// Long runs, with their per-byte loops against the listing: a page-crossing
// source (the reads' extra cycles) and a long header of each fill.
TEST_F(UnpackTest, LongRunsAgreeWithTheListing) {
  std::vector<uint8_t> stream = {0xE0, 0x27};  // long literal of 40 bytes
  for (int i = 0; i < 40; i++) stream.push_back((uint8_t)(i * 3));
  for (uint8_t b : {0xE8, 0x09, 0x12, 0x34, 0xEC, 0x05, 0xF0, 0xF8, 0x07, 0x20, 0xFF}) stream.push_back(b);
  cart.place(0xC110F0, stream);  // the literal crosses from page $10 into page $11
  place_callers(0x7F);
  differential(entry_case(0xC1, 0x10F0, 0x3000));
}

struct Example {
  const char *what;
  std::vector<uint8_t> stream;
  std::vector<uint8_t> out;
};

std::vector<Example> examples() {
  std::vector<Example> v = {
      {"literal, fill, relative copy", {0x02, 0x41, 0x42, 0x43, 0x21, 0x00, 0xC1, 0x05, 0xFF},
       {0x41, 0x42, 0x43, 0x00, 0x00, 0x41, 0x42}},
      {"literal, inverted absolute copy, word fill, rising fill",
       {0x01, 0x0F, 0xF0, 0xA1, 0x00, 0x00, 0x43, 0x30, 0x31, 0x62, 0xFE, 0xFF},
       {0x0F, 0xF0, 0xF0, 0x0F, 0x30, 0x31, 0x30, 0x31, 0xFE, 0xFF, 0x00}},
      {"long inverted relative copy", {0x01, 0x0F, 0xF0, 0xFC, 0x03, 0x02, 0xFF},
       {0x0F, 0xF0, 0xF0, 0x0F, 0x0F, 0xF0}},
      {"relative copy of distance 1 repeats", {0x00, 0x55, 0xC4, 0x01, 0xFF}, {0x55, 0x55, 0x55, 0x55, 0x55, 0x55}},
      {"every command", kAllCommands, kAllCommandsOut},
      {"odd word fill ends with its first byte", {0x44, 0x12, 0x34, 0xFF}, {0x12, 0x34, 0x12, 0x34, 0x12}},
      {"largest short count", {0x3F, 0x09, 0xFF}, std::vector<uint8_t>(32, 0x09)},
      {"long fill of 512", {0xE5, 0xFF, 0x00, 0xFF}, std::vector<uint8_t>(512, 0x00)},
      {"largest long count", {0xE7, 0xFF, 0x6B, 0xFF}, std::vector<uint8_t>(1024, 0x6B)},
  };
  return v;
}

TEST_F(UnpackTest, ComposedStreamsUnpackAsTheFormatSays) {
  for (uint8_t out : {0x7E, 0x7F}) {
    for (const Example &e : examples()) {
      SCOPED_TRACE(testing::Message() << e.what << ", bank $" << std::hex << (int)out);
      const Outcome o = unpack(out, e.stream, 0x2000, [](CpuState *) {
        for (int i = 0; i < 0x600; i++) {
          put8(0x7E2000 + i, 0xAA);
          put8(0x7F2000 + i, 0xAA);
        }
      });
      EXPECT_EQ(bytes_at(o, out, 0x2000, e.out.size()), e.out);
      EXPECT_EQ(o.ram[(out & 1) << 16 | (0x2000 + e.out.size())], 0xAA) << "wrote past the end";
      EXPECT_EQ(o.ram[((out & 1) ^ 1) << 16 | 0x2000], 0xAA) << "wrote the other bank";
      EXPECT_EQ(o.cpu.x, (uint16_t)(kSource + e.stream.size()));
      EXPECT_EQ(o.word(0x000E), (uint16_t)(0x2000 + e.out.size()));
    }
  }
}

TEST_F(UnpackTest, ExitState) {
  struct Row {
    const char *what;
    std::vector<uint8_t> stream;
    uint16_t a, y;
  };
  const Row rows[] = {
      {"short fill last", {0x21, 0x07, 0xFF}, 0x00FF, 0},
      {"long fill last", {0xE6, 0x10, 0x07, 0xFF}, 0x02FF, 0},
      // Copy from the start + $1FF0: high byte of $2000 + $1FF0.
      {"absolute copy last", {0x81, 0xF0, 0x1F, 0xFF}, 0x3FFF, 0},
      {"only the end marker", {0xFF}, 0x5AFF, 0x2000},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    const Outcome o = unpack(0x7F, r.stream, 0x2000, [](CpuState *cpu) {
      cpu->v = 1;
      cpu->c = 0;
    });
    EXPECT_EQ(o.cpu.a, r.a);
    EXPECT_EQ(o.cpu.y, r.y);
    EXPECT_EQ(o.cpu.x, (uint16_t)(kSource + r.stream.size()));
    EXPECT_EQ(o.word(0x0010), o.cpu.x);
    EXPECT_EQ(o.word(0x0000), 0x2000);
    EXPECT_EQ(o.ram[0x0004], 0xFF);
    EXPECT_EQ(o.cpu.db, 0x80);
    EXPECT_EQ(o.cpu.m, 0);
    EXPECT_EQ(o.cpu.xflag, 0);
    EXPECT_EQ(o.cpu.c, 1);
    EXPECT_EQ(o.cpu.n, 1);  // from the restored data bank $80
    EXPECT_EQ(o.cpu.z, 0);
    EXPECT_EQ(o.cpu.s, 0x01F0);
  }
  // V is left by the copy's address arithmetic: $7FF0 + $2000 overflows.
  const Outcome o = unpack(0x7F, {0x80, 0xF0, 0x7F, 0xFF}, 0x2000, [](CpuState *cpu) { cpu->v = 0; });
  EXPECT_EQ(o.cpu.v, 1);
}

// Positions wrap inside the output bank, never into the other bank. (Bank
// $7F: $7E:0000 on is the unpacker's own direct page.)
TEST_F(UnpackTest, PositionsWrapInsideTheOutputBank) {
  auto mark = [](CpuState *) {
    for (uint32_t a : {0xFFFCu, 0xFFFDu, 0xFFFEu, 0xFFFFu, 0x0000u, 0x0001u, 0x0002u})
      put8(0x7F0000 | a, (uint8_t)(0xC0 + (a & 0x0F)));
    put8(0x7EFFFE, 0x99);
    put8(0x7EFFFF, 0x99);
  };
  // Output passes $FFFF.
  Outcome o = unpack(0x7F, {0x23, 0x11, 0xFF}, 0xFFFE, mark);
  EXPECT_EQ(bytes_at(o, 0x7F, 0xFFFE, 4), (std::vector<uint8_t>{0x11, 0x11, 0x11, 0x11}));
  EXPECT_EQ(o.word(0x000E), 0x0002);
  EXPECT_EQ(o.ram[0xFFFE], 0x99);
  EXPECT_EQ(o.ram[0xFFFF], 0x99);
  // A relative copy that reaches back past $0000 reads $FFFE and $FFFF.
  o = unpack(0x7F, {0xC1, 0x03, 0xFF}, 0x0001, mark);
  EXPECT_EQ(bytes_at(o, 0x7F, 0x0001, 2), (std::vector<uint8_t>{0xCE, 0xCF}));
  // An absolute offset whose sum with the start passes $FFFF.
  o = unpack(0x7F, {0x81, 0x02, 0x00, 0xFF}, 0xFFFE, mark);
  EXPECT_EQ(bytes_at(o, 0x7F, 0xFFFE, 2), (std::vector<uint8_t>{0xC0, 0xC1}));
  // Distance 0 reads the output position itself: the plain copy keeps what
  // the bank held, the inverted one flips it.
  o = unpack(0x7F, {0xC1, 0x00, 0xFC, 0x01, 0x00, 0xFF}, 0xFFFC, mark);
  EXPECT_EQ(bytes_at(o, 0x7F, 0xFFFC, 4), (std::vector<uint8_t>{0xCC, 0xCD, 0x31, 0x30}));
  // The $7E copy wraps the same way inside bank $7E.
  o = unpack(0x7E, {0x21, 0x11, 0xFF}, 0xFFFF, [](CpuState *) { put8(0x7F0000, 0x99); });
  EXPECT_EQ(o.ram[0xFFFF], 0x11);
  EXPECT_EQ(o.ram[0x10000], 0x99);
  EXPECT_EQ(o.word(0x000E), 0x0001);
}

// An absolute copy from ahead of the output copies what the bank holds
// there, and a copy overlapping its own output repeats it.
TEST_F(UnpackTest, CopiesReadTheBankAsItStands) {
  const Outcome o = unpack(0x7F, {0x00, 0x5E, 0x82, 0x10, 0x00, 0xC3, 0x02, 0xFF}, 0x4000, [](CpuState *) {
    for (int i = 0; i < 3; i++) put8(0x7F4010 + i, (uint8_t)(0x70 + i));
  });
  EXPECT_EQ(bytes_at(o, 0x7F, 0x4000, 8), (std::vector<uint8_t>{0x5E, 0x70, 0x71, 0x72, 0x71, 0x72, 0x71, 0x72}));
}

// One unpack's output, packed again in work RAM, unpacked from there.
TEST_F(UnpackTest, SourceInWorkRam) {
  const std::vector<uint8_t> inner = {0x02, 0xAB, 0xCD, 0xEF, 0xC2, 0x03, 0xFF};
  std::vector<uint8_t> outer = {(uint8_t)(inner.size() - 1)};
  outer.insert(outer.end(), inner.begin(), inner.end());
  outer.push_back(0xFF);
  place_callers(0x7F);
  cart.place(kSource, outer);
  const Outcome first = run(entry_case(0xC1, (uint16_t)kSource, 0xC000), Path::kTranslated);
  ASSERT_EQ(bytes_at(first, 0x7F, 0xC000, inner.size()), inner);
  const Outcome second = run(entry_case(0x7F, 0xC000, 0x0000, 0, [&](CpuState *) {
                               for (size_t i = 0; i < inner.size(); i++) put8(0x7FC000 + i, inner[i]);
                             }),
                             Path::kTranslated);
  EXPECT_EQ(bytes_at(second, 0x7F, 0x0000, 6), (std::vector<uint8_t>{0xAB, 0xCD, 0xEF, 0xAB, 0xCD, 0xEF}));
  EXPECT_EQ(second.cpu.x, 0xC000 + inner.size());
}

// Every output byte is a pass of a loop block: a deadline reached in the
// middle of a long run yields there and the interpreter finishes the run.
TEST_F(UnpackTest, DeadlineInsideALongRunYieldsInTheLoop) {
  place_callers(0x7F);
  cart.place(kSource, {0xE7, 0xFF, 0x3C, 0xFF});
  const Case c = entry_case(0xC1, (uint16_t)kSource, 0x1000);
  const Outcome ref = run(c, Path::kInterpreter);
  g_kit = KitState{};
  Outcome y;
  {
    // Half-way through the 1024-byte fill.
    const Outcome plain = run(c, Path::kTranslated);
    const uint64_t mid = kStartMaster + (plain.cpu.master - kStartMaster) / 2;
    const Case timed{c.routine, 2, [=](CpuState *cpu) {
                       c.setup(cpu);
                       g_kit.deadline_master = mid;
                     }};
    y = run(timed, Path::kTranslated);
  }
  ASSERT_FALSE(y.yields().empty());
  EXPECT_EQ(y.yields()[0], 0x84E02Du + 0x166);
  expect_same(ref, y, "deadline yield");
  EXPECT_EQ(bytes_at(y, 0x7F, 0x1000, 1024), std::vector<uint8_t>(1024, 0x3C));
}

}  // namespace
}  // namespace gamekit
