// Course-variant set-up: the set-up and every member against their
// listings (with a yield at every block), with the real block copy, tile
// expansion and unpacker underneath, and by the records, $0DD0 and $0DD2
// they leave.
#include <gtest/gtest.h>

#include "game/mode_setup/mode_entries.h"
#include "tests/game/asset_listings_g4.h"
#include "tests/game/asset_listings_g5.h"
#include "tests/game/listings_g11.h"

namespace gamekit {
namespace {

using g11::Placement;

constexpr uint16_t kStrayCalls = 0x0F40;
const std::vector<uint8_t> kPackedBytes = {0x21, 0x43, 0x65, 0x87, 0xA9, 0xCB, 0xED, 0x0F, 0x11};

uint8_t source_byte(int i) { return (uint8_t)(i * 7 + 3); }

class CourseVariantTest : public GameKitTest {
 protected:
  void SetUp() override {
    g11::place_course_variant(*this);
    place_run_lists(*this);
    place_unpackers(*this);
    // Lists: $F0BD is empty; $F0C1 has two entries whose words overlap.
    g11::place_list(*this, 0xF0BD, {}, 0x0BD0);
    g11::place_list(*this, 0xF0C1, {{0x0400, 0x0001, 0x0002, 0x0003, 0x0004}, {0x0402, 0x0005, 0x0006, 0x0007, 0x0008}},
                    0x0C10);
    g11::place_list(*this, 0xF0ED, {{0x0500, 0x5006, 0x5002, 0x5004, 0x5008}}, 0x0ED0);
    g11::place_list(*this, 0xF0FB, {{0x0520, 0x5206, 0x5202, 0x5204, 0x5208}}, 0x0FB0);
    g11::place_list(*this, 0xF117, {{0x0540, 0x5406, 0x5402, 0x5404, 0x5408}}, 0x1170);
    g11::place_list(*this, 0xF139, {{0x0560, 0x5606, 0x5602, 0x5604, 0x5608}}, 0x1390);
    // Block-copy descriptors: source $83:8000, destination in bank $7F,
    // entries {32-word units, 64-byte offset}.
    cart.place(0x83F071, {0x00, 0x80, 0x83, 0x00, 0x60, 0x7F, 1, 0, 0, 0});
    cart.place(0x83F085, {0x00, 0x80, 0x83, 0x00, 0x61, 0x7F, 1, 1, 0, 0});
    cart.place(0x83F09C, {0x00, 0x80, 0x83, 0x00, 0x62, 0x7F, 1, 2, 0, 0});
    cart.place(0x83F0A7, {0x00, 0x80, 0x83, 0x00, 0x63, 0x7F, 2, 0, 0, 0});
    // Tile list of $F057: source $83:8100, destination $7F:7000, one run of
    // two 16-byte units from unit 1.
    cart.place(0x83F07C, {0x00, 0x81, 0x83, 0x00, 0x70, 0x7F, 2, 1, 0});
    std::vector<uint8_t> src(0x200);
    for (int i = 0; i < 0x200; i++) src[i] = source_byte(i);
    cart.place(0x838000, src);
    cart.place(0xC20148, packed(kPackedBytes));
    // A course word past the table: the word at $F200 leads to a stub.
    cart.place(0x83F200, {0x00, 0xF3});
    stub(0x83F300, kStrayCalls, false);
  }

  static Case setup_case(uint16_t variant) {
    return Case{0x83F2C3, 3, [=](CpuState *cpu) {
                  put16(0x0126, variant);
                  put16(0x0DD0, 0xFFFF);
                  put16(0x0DD2, 0xFFFF);
                  cpu->db = 0x80;
                }};
  }
};

// The member of each course-variant word 0, 2, ..., 14.
constexpr uint16_t kMemberOf[8] = {0xF057, 0xF010, 0xF03D, 0xF010, 0xF030, 0xF04A, 0xF023, 0xF010};

uint16_t dd0_of(uint16_t member) {
  switch (member) {
    case 0xF010: return 0x0BD0;
    case 0xF023: return 0x0C10;
    case 0xF030: return 0x0ED0;
    case 0xF03D: return 0x0FB0;
    case 0xF04A: return 0x1390;
    default: return 0x1170;
  }
}

// The bank-$83 blocks a member passes, from its entry (two deadline tests:
// entry steps and first block) to the list applier's return.
std::vector<uint16_t> member_blocks(uint16_t member) {
  std::vector<uint16_t> b = {member, member};
  if (member == 0xF057)
    b.insert(b.end(), {0xF064, 0xF06B});
  else if (member != 0xF010)
    b.push_back((uint16_t)(member + 7));
  b.push_back(0xF2CE);
  const int entries = member == 0xF010 ? 0 : member == 0xF023 ? 2 : 1;
  for (int i = 0; i < entries; i++) b.insert(b.end(), {0xF2D3, 0xF2CE});
  b.insert(b.end(), {0xF2F0, 0xF2F9});
  return b;
}

std::vector<uint32_t> in_bank_83(const std::vector<uint32_t> &resumes) {
  std::vector<uint32_t> v;
  for (uint32_t r : resumes)
    if (r >> 16 == 0x83) v.push_back(r);
  return v;
}

TEST_F(CourseVariantTest, EveryMemberAgreesWithItsListingAndYieldsAtItsBlocks) {
  for (uint16_t v = 0; v < 16; v += 2) {
    const uint16_t member = kMemberOf[v / 2];
    SCOPED_TRACE(testing::Message() << "variant " << v << " member $" << std::hex << member);
    std::vector<uint16_t> blocks = {0xF2C3, 0xF2C3, 0xF2C9};
    const std::vector<uint16_t> inner = member_blocks(member);
    blocks.insert(blocks.end(), inner.begin(), inner.end());
    blocks.insert(blocks.end(), {0xF2CC, 0xF2CD});
    EXPECT_EQ(in_bank_83(differential(setup_case(v))), in_bank(0x83, blocks));
    const Outcome o = run(setup_case(v), Path::kTranslated);
    EXPECT_EQ(o.word(0x0DD0), dd0_of(member));
    EXPECT_EQ(o.word(0x0DD2), 0);
    EXPECT_EQ(o.cpu.db, 0x80);
    EXPECT_TRUE(o.of(Ev::kCall).empty()) << "a known member went to the interpreter";
  }
}

TEST_F(CourseVariantTest, EmptyListWritesOnlyTheTwoWords) {
  const Outcome o = run(setup_case(6), Path::kTranslated);
  std::vector<uint32_t> low_ram_writes;
  for (const Event &e : o.writes())
    if ((e.addr & 0xFFFF) < 0x2000) low_ram_writes.push_back(e.addr & 0xFFFF);
  // The data bank pushed on the stack, then $0DD0 and $0DD2.
  std::vector<uint32_t> outside_stack;
  for (uint32_t a : low_ram_writes)
    if (a < 0x0100 || a >= 0x0200) outside_stack.push_back(a);
  EXPECT_EQ(outside_stack, (std::vector<uint32_t>{0x0DD0, 0x0DD2}));
}

TEST_F(CourseVariantTest, EntriesApplyInListOrderAndWordOrder) {
  const Outcome o = run(setup_case(12), Path::kTranslated);
  // Entry $0400: +6 = 1, +2 = 2, +4 = 3, +8 = 4; entry $0402 then overlays
  // +6 = 5 at $0408, +2 = 6 at $0404, +4 = 7 at $0406, +8 = 8 at $040A.
  EXPECT_EQ(o.word(0x0402), 0x0002);
  EXPECT_EQ(o.word(0x0404), 0x0006);
  EXPECT_EQ(o.word(0x0406), 0x0007);
  EXPECT_EQ(o.word(0x0408), 0x0005);
  EXPECT_EQ(o.word(0x040A), 0x0008);
  EXPECT_EQ(o.word(0x0400), 0x0000);
  EXPECT_EQ(o.word(0x0DD0), 0x0C10);
  // The block copy of $F085: 32 words from $83:8040 to $7F:6100.
  for (int i = 0; i < 64; i++) ASSERT_EQ(o.ram[0x16100 + i], source_byte(0x40 + i)) << i;
  EXPECT_EQ(o.ram[0x16140], 0);
}

TEST_F(CourseVariantTest, UnpackingMemberLeavesBlockTilesAndRecord) {
  const Outcome o = run(setup_case(0), Path::kTranslated);
  for (size_t i = 0; i < kPackedBytes.size(); i++) EXPECT_EQ(o.ram[0x1D800 + i], kPackedBytes[i]);
  // The run: 32 bytes from $83:8110.
  for (int i = 0; i < 32; i++) ASSERT_EQ(o.ram[0x17000 + i], source_byte(0x110 + i)) << i;
  EXPECT_EQ(o.ram[0x17020], 0);
  EXPECT_EQ(o.word(0x0546), 0x5406);
  EXPECT_EQ(o.word(0x0542), 0x5402);
  EXPECT_EQ(o.word(0x0544), 0x5404);
  EXPECT_EQ(o.word(0x0548), 0x5408);
  EXPECT_EQ(o.word(0x0DD0), 0x1170);
}

TEST_F(CourseVariantTest, OddVariantRunsTheMemberOfTheEvenWordBelow) {
  for (uint16_t v : {1, 3, 13, 15}) {
    const uint16_t member = kMemberOf[v / 2];
    SCOPED_TRACE(testing::Message() << "variant " << v);
    const Outcome o = run(setup_case(v), Path::kTranslated);
    EXPECT_EQ(o.end, RunEnd::kAddress);
    EXPECT_EQ(o.word(0x0DD0), dd0_of(member));
    EXPECT_TRUE(o.of(Ev::kCall).empty());
    EXPECT_EQ(o.cpu.db, 0x80);
  }
}

TEST_F(CourseVariantTest, VariantPastTheTableRunsTheRomTargetInTheInterpreter) {
  differential(setup_case(0x0200));
  const Outcome o = run(setup_case(0x0200), Path::kTranslated);
  const std::vector<Event> calls = o.of(Ev::kCall);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].addr, 0x83F300u);
  EXPECT_EQ(calls[0].site, 0x83F2C9u);
  EXPECT_EQ(o.word(kStrayCalls), 1);
  EXPECT_EQ(o.word(0x0DD0), 0xFFFF);
  EXPECT_EQ(o.cpu.db, 0x80);
}

TEST_F(CourseVariantTest, MembersCalledDirectlyReadTheirListsThroughTheDataBank) {
  for (uint16_t member : {0xF010, 0xF023, 0xF030, 0xF03D, 0xF04A, 0xF057}) {
    SCOPED_TRACE(testing::Message() << "member $" << std::hex << member);
    const Case c{0x830000u | member, 2, [](CpuState *cpu) { cpu->db = 0x83; }};
    EXPECT_EQ(in_bank_83(differential(c)), in_bank(0x83, member_blocks(member)));
    EXPECT_EQ(run(c, Path::kTranslated).word(0x0DD0), dd0_of(member));
  }
}

}  // namespace
}  // namespace gamekit
