// The two-kart routines translated for both mirror banks: the bank-$05
// function agrees with the listing and leaves the same memory and PPU
// writes as the bank-$85 one from the same fixture, charging 8 master
// clocks per cycle where bank $85 charges 6 with the fast-ROM setting on.
#include <gtest/gtest.h>

#include "game/screens/two_kart.h"
#include "tests/game/two_kart_listings.h"

namespace gamekit {
namespace {

struct Twin {
  uint16_t addr;
  int call;
  bool own_bank_only;  // no code of other banks runs
  std::function<void(CpuState *)> words;
  // The object pass's $80:B91B and $81:8179 run as their bank-$00 and
  // bank-$01 translations, at 8 clocks per cycle where the listing's run
  // takes 6 with the fast-ROM setting on: routines that reach it run with
  // the setting off.
  bool fast_rom = true;
};

void frame_words(CpuState *) {
  put8(0x0161, 0x0F);
  put16(0x0028, 0x0100);
  put16(0x0066, 12);
  put16(0x0068, 14);
  put16(0x00B2, 0x00B0);
  put16(0x00B0, 0x00B0);
}

const Twin kTwins[] = {
    {0x90B1, 3, false, frame_words, false},
    {0x91BB, 2, true, [](CpuState *) { put16(0x0068, 12); }},
    {0x91C2, 2, true, [](CpuState *cpu) {
       cpu->x = 0;
       put16(0x0066, 6);
     }},
    {0x92F9, 2, true, [](CpuState *) {
       put8(0x0161, 0x0F);
       put16(0x0028, 0x1111);
       put16(0x002A, 0x2222);
       put16(0x002E, 4);
     }},
    {0x9336, 2, true, [](CpuState *) { put16(0x002E, 7); }},
    {0x9348, 2, true, [](CpuState *) { put16(0x0060, 0xFF80); }},
    {0x935B, 2, true, [](CpuState *) {
       put16(0x002C, 4);
       put16(0x002E, 2);
       put16(0x006C, 0x0080);
       put16(0x0066, 14);
     }},
    {0x939F, 2, false, [](CpuState *) {
       put16(0x006A, 0x0100);
       put16(0x0066, 12);
       put16(0x0068, 14);
     }},
    {0x93A9, 2, true, [](CpuState *) {}},
    {0x947D, 2, true, [](CpuState *cpu) {
       cpu->a = 4;
       put16(0x0068, 4);
     }},
    {0x9487, 2, false, [](CpuState *) {
       put16(0x006A, 0x8000);
       put16(0x0066, 4);
     }},
    {0x9561, 2, false,
     [](CpuState *) {
       put16(0x00B2, 0x00B0);
       put16(0x00B0, 0x00B0);
       put16(0x0070, 1);
     },
     false},
    {0x956E, 2, true, [](CpuState *) {
       put16(0x0070, 1);
       put16(0x0072, 2);
       put16(0x0066, 2);
       put16(0x0068, 10);
       put16(0x006E, 4);
     }},
    {0x958A, 2, true, [](CpuState *cpu) {
       cpu->x = 0x1300;
       put16(0x132A, 0x8000);
     }},
    {0x95A2, 2, true, [](CpuState *cpu) {
       cpu->x = 0x1300;
       put16(0x132A, 0xFF00);
     }},
    {0x95AD, 2, true, [](CpuState *) {
       put16(0x0070, 2);
       put16(0x0066, 8);
       put16((uint16_t)(tk::record_of(8) + 0x2A), 0x7E00);
     }},
    {0x962F, 2, true, [](CpuState *cpu) {
       cpu->x = 6;
       put16((uint16_t)(tk::record_of(6) + 0x1C), 0xABCD);
     }},
    {0x965B, 2, true, [](CpuState *) {
       put16(0x0070, 2);
       put16(0x0072, 2);
       put16(0x0096, 0x3F);
       put16(0x0066, 4);
       put16(0x0068, 6);
     }},
    {0x96D6, 2, true, [](CpuState *cpu) {
       cpu->x = 2;
       put16(0x0076, 0x0540);
     }},
    {0x96E2, 2, true, [](CpuState *cpu) {
       cpu->x = 0;
       put16(0x0078, 0x2C40);
     }},
};

class TwoKartTwinsTest : public GameKitTest {
 protected:
  void SetUp() override { tk::place_two_kart(*this); }

  static Case twin_case(const Twin &t, uint8_t bank) {
    return Case{(uint32_t)bank << 16 | t.addr, t.call, [t](CpuState *cpu) {
                  g_memsel = t.fast_rom;
                  cpu->s = 0x1FF0;
                  cpu->db = t.call == 3 ? 0x7E : cpu->pb;
                  cpu_write8(cpu, 0x00, 0x2115, 0x80);
                  t.words(cpu);
                }};
  }
  // Bus writes outside the stack page, with the mirror bit of the address
  // dropped (the data bank is the routine's own).
  static std::vector<std::pair<uint32_t, uint32_t>> writes(const Outcome &o) {
    std::vector<std::pair<uint32_t, uint32_t>> v;
    for (const Event &e : o.writes())
      if ((e.addr & 0xFFFF) < 0x1F00 || (e.addr & 0xFFFF) >= 0x2000) v.push_back({e.addr & 0x7FFFFF, e.value});
    return v;
  }
};

TEST_F(TwoKartTwinsTest, BothBanksLeaveTheSameMemoryAtTheirOwnClockRates) {
  for (const Twin &t : kTwins) {
    SCOPED_TRACE(testing::Message() << std::hex << "$" << t.addr);
    const Case c05 = twin_case(t, 0x05), c85 = twin_case(t, 0x85);
    const std::vector<uint32_t> y05 = tk::agree(*this, c05), y85 = tk::agree(*this, c85);
    ASSERT_EQ(y05.size(), y85.size());
    for (size_t i = 0; i < y05.size(); i++) EXPECT_EQ(y05[i] & 0x7FFFFF, y85[i] & 0x7FFFFF) << "yield " << i;
    const Outcome o05 = run(c05, Path::kTranslated), o85 = run(c85, Path::kTranslated);
    for (uint32_t a = 0; a < o05.ram.size(); a++) {
      if (a >= 0x1F00 && a < 0x2000) continue;  // the stack holds pushed program banks
      ASSERT_EQ(o05.ram[a], o85.ram[a]) << "work RAM $" << a;
    }
    EXPECT_EQ(writes(o05), writes(o85));
    EXPECT_EQ(o05.cpu.cycles, o85.cpu.cycles);
    if (!t.own_bank_only) continue;
    // Driver and routine run in the routine's bank only: every cycle at
    // that bank's rate, besides the refresh of whole lines.
    const uint64_t m05 = o05.cpu.master - kStartMaster - o05.cpu.cycles * 8;
    const uint64_t m85 = o85.cpu.master - kStartMaster - o85.cpu.cycles * 6;
    EXPECT_EQ(m05 % 40, 0u);
    EXPECT_LE(m05, 40 * (o05.cpu.cycles * 8 / 1364 + 1));
    EXPECT_EQ(m85 % 40, 0u);
    EXPECT_LE(m85, 40 * (o85.cpu.cycles * 6 / 1364 + 1));
  }
}

}  // namespace
}  // namespace gamekit
