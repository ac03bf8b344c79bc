// The sprite-only screen bring-up: against its listing (with a yield at
// every block) and by what reaches the picture unit.
#include <gtest/gtest.h>

#include <map>

#include "console/ppu/ppu.h"
#include "tests/game/screens_listings.h"

namespace gamekit {
namespace {

class BringUpTest : public GameKitTest {
 protected:
  void SetUp() override { place_screens(*this); }
};

// A palette image as the unpacker would leave it, a stale request, and a
// caller's data bank of $7E.
Case bring_up() {
  return Case{0x808BEA, 3, [](CpuState *cpu) {
                for (int c = 0; c < 256; c++) put16(0x7E3A80 + 2 * c, (uint16_t)(0x2000 + c * 5));
                for (int i = 0; i < 544; i++) put8(0x0200 + i, 0x5A);
                put16(0x0E8A, 0xFFFF);
                cpu->db = 0x7E;
              }};
}

TEST_F(BringUpTest, AgreesWithItsListing) {
  // The sprite copy makes 8 word stores with a 16-bit index; the unpacker,
  // palette upload, word-fill list and OAM upload run natively.
  const std::vector<uint32_t> resumes = differential(bring_up(), {.wide_index = {.count = 8}});
  ASSERT_GT(resumes.size(), 20u);
  const std::vector<uint32_t> first = {0x808BEA, 0x808BEA, 0x84DF38, 0x84DF38};
  EXPECT_EQ(std::vector<uint32_t>(resumes.begin(), resumes.begin() + 4), first);
  std::vector<uint32_t> last = in_bank(0x80, {0x8C53, 0x8413, 0x8413, 0x8C56, 0xB93E, 0xB93E});
  for (uint32_t a : {0x8194C2, 0x8194C2, 0x819578, 0x819578, 0x819579, 0x819586, 0x8194CC}) last.push_back(a);
  for (uint32_t a : in_bank(0x80, {0xB942, 0x8C59, 0x8C5C, 0x8C5C, 0x8C5C, 0x8C5C, 0x8C5C, 0x8C5C, 0x8C5C, 0x8C5C,
                                   0x8C69, 0x946E, 0x946E, 0x9486, 0x8C72}))
    last.push_back(a);
  ASSERT_GE(resumes.size(), last.size());
  EXPECT_EQ(std::vector<uint32_t>(resumes.end() - (long)last.size(), resumes.end()), last);
}

TEST_F(BringUpTest, SetsUpASpriteOnlyPicture) {
  const Outcome o = run(bring_up(), Path::kTranslated);
  // The last byte each register got.
  std::map<uint16_t, uint8_t> last;
  for (const Event &e : o.writes()) {
    const uint16_t a = (uint16_t)e.addr;
    if (a < 0x2100 || a >= 0x4400) continue;
    last[a] = (uint8_t)e.value;
    if (e.kind == Ev::kWrite16) last[(uint16_t)(a + 1)] = (uint8_t)(e.value >> 8);
  }
  const std::map<uint16_t, uint8_t> want = {
      {0x2100, 0x0F}, {0x2101, 0x02}, {0x212C, 0x10}, {0x212D, 0x10}, {0x212E, 0}, {0x212F, 0},
      {0x2130, 0},    {0x2131, 0},    {0x2132, 0},    {0x2106, 0},    {0x2133, 0}, {0x2123, 0},
      {0x2124, 0},    {0x2125, 0},    {0x2115, 0x80}, {0x420C, 0}};
  for (const auto &[reg, value] : want) {
    ASSERT_TRUE(last.count(reg)) << std::hex << "$" << reg << " not written";
    EXPECT_EQ(last[reg], value) << std::hex << "$" << reg;
  }
  EXPECT_EQ(o.cpu.db, 0x7E);
  EXPECT_EQ(o.cpu.m, 0);
  EXPECT_EQ(o.cpu.xflag, 0);
  EXPECT_EQ(o.cpu.x, 0x0010);

  // The palette block went to $7E:3A80 through the native unpacker.
  EXPECT_TRUE(o.of(Ev::kCall).empty());
  const uint16_t unpacked[4] = {0x2211, 0x4433, 0x6655, 0x0877};
  // Sprite tiles, palette, sprite table.
  for (int w = 0; w < 512; w++) {
    const uint16_t lo = (uint8_t)(2 * w * 13 + 7), hi = (uint8_t)((2 * w + 1) * 13 + 7);
    ASSERT_EQ(g_ppu->vram[0x4000 + w], (uint16_t)(lo | hi << 8)) << "VRAM word " << w;
  }
  for (int c = 0; c < 4; c++) EXPECT_EQ(g_ppu->cgram[c], unpacked[c]) << "colour " << c;
  for (int c = 4; c < 256; c++) ASSERT_EQ(g_ppu->cgram[c], (uint16_t)(0x2000 + c * 5)) << "colour " << c;
  EXPECT_EQ(o.word(0x0E8A), 0);
  const uint8_t entries[16] = {0x10, 0x20, 0x01, 0x30, 0x40, 0x50, 0x02, 0x31,
                               0x70, 0x80, 0x03, 0x32, 0xA0, 0xB0, 0x04, 0x33};
  for (int i = 0; i < 16; i++) EXPECT_EQ(o.ram[0x0200 + i], entries[i]) << "sprite byte " << i;
  for (int i = 16; i < 512; i++) ASSERT_EQ(o.ram[0x0200 + i], 0x5A) << "sprite byte " << i << " untouched";
  EXPECT_EQ(o.ram[0x0400], 0xAA);
  EXPECT_EQ(o.ram[0x0401], 0x55);
  for (int i = 2; i < 32; i++) ASSERT_EQ(o.ram[0x0400 + i], 0x5A);
  for (int i = 0; i < 256; i++) ASSERT_EQ(g_ppu->oam[i], o.word((uint16_t)(0x0200 + 2 * i))) << "OAM word " << i;
}

}  // namespace
}  // namespace gamekit
