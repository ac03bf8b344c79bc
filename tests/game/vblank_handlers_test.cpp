// Vertical-blank handlers, the service chain, the handshake claim and the
// per-frame counter routine, against their listings and on their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "game/frame_core/frame_core.h"
#include "tests/game/frame_core_listings.h"
#include "tests/game/input_listings.h"
#include "tests/game/mode_screens_listings.h"
#include "tests/game/scene_support.h"
#include "tests/game/two_kart_listings.h"

namespace gamekit {
namespace {

struct Handler {
  uint16_t h;
  uint32_t screen;
  const char *fn;  // the screen routine's translation
};
const Handler kHandlers[] = {
    {0x8237, 0x85809B, "bank_85_809B_M0X0"}, {0x824D, 0x8590D7, "bank_85_90D7_M0X0"},
    {0x8263, 0x8597C0, "bank_85_97C0_M0X0"}, {0x8279, 0x85BBAE, "bank_85_BBAE_M0X0"},
    {0x82E4, 0x83FB76, "bank_83_FB76_M0X0"},
};

class VblankTest : public GameKitTest {
 protected:
  void SetUp() override {
    place_frame_core(*this);
    place_pause_quit(*this);  // the joypad reading and the quit check, over their stubs
    scn::place_scene_vblank(*this);  // the character scene's step, over its stub
    // The two-kart, BG1-only, statistics and Mode 7 screens' routines and
    // the two-kart per-frame logic, over their stubs, with what their own
    // tests give them.
    tk::place_two_kart(*this);
    ms::place_mode_screens(*this);
    bg1_listing::place_tables(*this, bg1_listing::Tables{});
    stand_ins.erase(std::remove_if(stand_ins.begin(), stand_ins.end(),
                                   [](uint32_t a) {
                                     return a == 0x8590D7 || a == 0x8597C0 || a == 0x85BBAE || a == 0x85989F ||
                                            a == 0x8590B1;
                                   }),
                    stand_ins.end());
  }

  static Case handler_case(uint32_t routine, uint16_t handshake) {
    return Case{routine, 2, [=](CpuState *) { put16(0x0044, handshake); }};
  }
  // The Mode 7 handler with its screen's order table: the player's racer
  // (slot $1000 in game type 0) fourth.
  static Case mode7_case(uint32_t routine, uint16_t handshake) {
    return Case{routine, 2, [=](CpuState *) {
                  put16(0x0044, handshake);
                  for (int i = 0; i < 8; i++) put16(0x0F70 + 2 * i, i == 3 ? 0x1000 : (uint16_t)(0x1200 + 0x100 * (i & 1)));
                }};
  }
  // The frame tick with the two-kart screen's words as its frame test
  // gives them: an empty object list.
  static Case tick_case(std::function<void(CpuState *)> more) {
    return Case{0x0080CA, 2, [=](CpuState *cpu) {
                  cpu->s = 0x1FF0;
                  put16(0x00B0, 0x00B0);
                  put16(0x00B2, 0x00B0);
                  more(cpu);
                }};
  }
};

// A run's resume addresses without those of a callee run natively: from
// the callee's entry right after `after` up to `next`.
std::vector<uint32_t> without_callee(std::vector<uint32_t> r, uint32_t after, uint32_t callee, uint32_t next) {
  for (size_t i = 0; i + 1 < r.size(); i++) {
    if (r[i] != after || r[i + 1] != callee) continue;
    r.erase(r.begin() + (long)i + 1, std::find(r.begin() + (long)i + 1, r.end(), next));
    return r;
  }
  ADD_FAILURE() << std::hex << "no native call of $" << callee << " after $" << after;
  return r;
}

// The first deadline test the routine `fn` made, or null.
const Event *first_test_of(const Outcome &o, const char *fn) {
  for (const Event &e : o.events)
    if (e.kind == Ev::kQuery && e.name && strcmp(e.name, fn) == 0) return &e;
  return nullptr;
}

// The fallbacks a run made, as (target, site) pairs.
std::vector<std::pair<uint32_t, uint32_t>> calls(const Outcome &o) {
  std::vector<std::pair<uint32_t, uint32_t>> v;
  for (const Event &e : o.of(Ev::kCall)) v.emplace_back(e.addr, e.site);
  return v;
}

TEST_F(VblankTest, HandlersAgreeWithTheirListingAndYieldAtEveryBlock) {
  for (uint8_t bank : {0x00, 0x80}) {
    for (const Handler &hc : kHandlers) {
      for (uint16_t handshake : {0x0000, 0x8001}) {
        SCOPED_TRACE(testing::Message() << std::hex << "handler $" << (int)bank << ":" << hc.h << " handshake $"
                                        << handshake);
        const uint16_t h = hc.h;
        const std::vector<uint32_t> expected =
            handshake == 0 ? in_bank(bank, {h, h, (uint16_t)(h + 0x06), 0x946E, 0x946E, 0x9486, (uint16_t)(h + 0x0E),
                                            (uint16_t)(h + 0x12), 0x81B5, 0x81B5, 0x9632, 0x9632, 0x9639, 0x963E, 0x9643, 0x9653, 0x9655, 0x9675, 0x96DA, 0x974A, 0x975D, 0x976B, 0x9790, 0x979B, 0x979D, 0x97A1, 0x97A3, 0x81B8, 0x843C, 0x843C, 0x8445,
                                            0x8445, 0x846A, 0x8442, 0x846A, 0x81BB, 0x9EB2, 0x9EB2, 0x9EC7, 0x81BE,
                                            (uint16_t)(h + 0x15)})
                           : in_bank(bank, {h, h, (uint16_t)(h + 0x15)});
        std::vector<uint32_t> want = expected;
        if (hc.screen == 0x83FB76 && handshake == 0) {
          // The brightness hook runs natively: its entry and its block.
          const auto at = std::find(want.begin(), want.end(), (uint32_t)bank << 16 | (uint16_t)(h + 0x0E));
          want.insert(at + 1, {0x83FB76, 0x83FB76});
        }
        if (hc.screen == 0x85809B && handshake == 0) {
          // So does the character scene's step, with the frame tick and an
          // empty VRAM queue under it.
          const auto at = std::find(want.begin(), want.end(), (uint32_t)bank << 16 | (uint16_t)(h + 0x0E));
          want.insert(at + 1, {0x85809B, 0x85809B, 0x81CB35, 0x81CB35, 0x80BA28, 0x80BA28, 0x808E01, 0x808E01,
                               0x808E4B, 0x80BA34, 0x81CB42, 0x8580B7});
        }
        std::vector<uint32_t> got = differential(handler_case((uint32_t)bank << 16 | h, handshake),
                                                 {.wide_index = {.writes = tk::indexed_store}});
        if (handshake == 0 && hc.screen != 0x83FB76 && hc.screen != 0x85809B) {
          // The screen routine's own blocks are its own test's.
          got = without_callee(got, (uint32_t)bank << 16 | (uint16_t)(h + 0x0E), hc.screen,
                               (uint32_t)bank << 16 | (uint16_t)(h + 0x12));
        }
        EXPECT_EQ(got, want);
      }
    }
  }
}

TEST_F(VblankTest, ModeSevenHandlerAgreesWithItsListingAndYieldsAtEveryBlock) {
  for (uint8_t bank : {0x00, 0x80}) {
    SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank);
    const uint32_t b = (uint32_t)bank << 16;
    // The screen routine runs natively; its own blocks are its own test's.
    // Yields at every block but those of the routines the screen calls.
    const DiffOptions o = {.pick = [](int, const std::string &fn) {
      return fn.rfind("bank_85_", 0) != 0 || fn.find("_989F_") != std::string::npos;
    }};
    EXPECT_EQ(without_callee(differential(mode7_case(b | 0x83A7, 0), o), b | 0x83B8, 0x85989F, b | 0x83BC),
              in_bank(bank, {0x83A7, 0x83A7, 0x83AD, 0x8E01, 0x8E01, 0x8E4B, 0x83B5, 0x946E, 0x946E, 0x9486, 0x83B8,
                             0x83BC, 0x81B5, 0x81B5, 0x9632, 0x9632, 0x9639, 0x963E, 0x9643, 0x9653, 0x9655, 0x9675, 0x96DA, 0x974A, 0x975D, 0x976B, 0x9790, 0x979B, 0x979D, 0x97A1, 0x97A3, 0x81B8, 0x843C, 0x843C, 0x8445, 0x8445, 0x846A, 0x8442, 0x846A,
                             0x81BB, 0x9EB2, 0x9EB2, 0x9EC7, 0x81BE, 0x83BF}));
    EXPECT_EQ(without_callee(differential(mode7_case(b | 0x83A7, 0x0001), o), b | 0x83C0, 0x85989F, b | 0x83C4),
              in_bank(bank, {0x83A7, 0x83A7, 0x83C0, 0x83C4}));
  }
}

TEST_F(VblankTest, ServiceChainAgreesWithItsListing) {
  for (uint8_t bank : {0x00, 0x80}) {
    SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank);
    const Case c{(uint32_t)bank << 16 | 0x81B5, 2, [](CpuState *) {
                   set_pad(0, kStart | kA);
                   set_pad(1, kB);
                 }};
    EXPECT_EQ(differential(c), in_bank(bank, {0x81B5, 0x81B5, 0x9632, 0x9632, 0x9639, 0x963E, 0x9643, 0x9653, 0x9655, 0x9675, 0x96DA, 0x974A, 0x975D, 0x976B, 0x9790, 0x979B, 0x979D, 0x97A1, 0x97A3, 0x81B8, 0x843C, 0x843C, 0x8445, 0x8445, 0x846A, 0x8442,
                                              0x846A, 0x81BB, 0x9EB2, 0x9EB2, 0x9EC7, 0x81BE}));
    const Outcome o = run(c, Path::kTranslated);
    EXPECT_EQ(sound_dispatches(o.events), 1);
    // Joypads read natively: held words of both pads.
    EXPECT_EQ(o.word(0x0020), kStart | kA);
    EXPECT_EQ(o.word(0x0022), kB);
  }
}

TEST_F(VblankTest, FreeHandshakeIsClaimedAndTheWorkRunsInOrder) {
  for (uint8_t bank : {0x00, 0x80}) {
    for (const Handler &hc : kHandlers) {
      SCOPED_TRACE(testing::Message() << std::hex << "handler $" << (int)bank << ":" << hc.h);
      const uint32_t h = (uint32_t)bank << 16 | hc.h;
      const Outcome o = run(handler_case(h, 0), Path::kTranslated);
      EXPECT_EQ(o.word(0x0044), 0xFFFF);
      // The sprite upload's DMA start comes before the screen routine, which
      // comes before sound, joypads and the quit check.
      const std::vector<Event> w = o.writes();
      ASSERT_FALSE(w.empty());
      size_t dma = 0;
      for (size_t i = 0; i < w.size(); i++)
        if (w[i].addr == 0x00420B || w[i].addr == 0x80420B) dma = i;
      ASSERT_NE(dma, 0u) << "no OAM transfer";
      EXPECT_EQ(sound_dispatches(o.events), 1);
      if (hc.screen == 0x83FB76) {
        // The brightness hook runs natively: INIDISP after the transfer.
        EXPECT_TRUE(o.of(Ev::kCall).empty());
        size_t inidisp = 0;
        for (size_t i = 0; i < w.size(); i++)
          if (w[i].addr == 0x832100) inidisp = i;
        EXPECT_GT(inidisp, dma);
        EXPECT_EQ(o.word(kScreenCalls), 0);
        continue;
      }
      if (hc.screen == 0x85809B) {
        // The character scene's step runs natively: HDMA channel 1 armed
        // after the transfer, the frame counted.
        EXPECT_TRUE(o.of(Ev::kCall).empty());
        size_t hdma = 0;
        for (size_t i = 0; i < w.size(); i++)
          if (w[i].addr == 0x85420C) hdma = i;
        EXPECT_GT(hdma, dma);
        EXPECT_EQ(o.word(0x0D1A), 1);
        EXPECT_EQ(o.word(kScreenCalls), 0);
        continue;
      }
      // The screen routine runs natively, after the transfer; sound,
      // joypads and the quit check too.
      EXPECT_TRUE(o.select([&](const Event &e) { return e.kind == Ev::kCall && e.addr == hc.screen; }).empty());
      const Event *screen = first_test_of(o, hc.fn);
      ASSERT_NE(screen, nullptr) << hc.fn;
      EXPECT_LT(w[dma].master, screen->master);
      size_t screen_write = 0;
      for (size_t i = 0; i < w.size() && !screen_write; i++)
        if (w[i].name && strcmp(w[i].name, hc.fn) == 0) screen_write = i;
      EXPECT_GT(screen_write, dma) << "the screen routine's own stores";
    }
  }
}

TEST_F(VblankTest, TakenHandshakeLeavesTheFrameAlone) {
  for (uint8_t bank : {0x00, 0x80}) {
    for (uint16_t handshake : {0x0001, 0x8000, 0xFFFF}) {
      for (const Handler &hc : kHandlers) {
        SCOPED_TRACE(testing::Message() << std::hex << "handler $" << hc.h << " handshake $" << handshake);
        const Outcome o = run(handler_case((uint32_t)bank << 16 | hc.h, handshake), Path::kTranslated);
        EXPECT_EQ(o.word(0x0044), handshake);
        EXPECT_EQ(o.cpu.a, handshake);
        EXPECT_TRUE(o.of(Ev::kCall).empty());
        for (const Event &e : o.writes()) EXPECT_EQ(e.addr >> 8, 0x0001u) << "only the driver's return address";
      }
      // The Mode 7 handler still runs its screen routine.
      const Outcome o = run(mode7_case((uint32_t)bank << 16 | 0x83A7, handshake), Path::kTranslated);
      EXPECT_EQ(o.word(0x0044), handshake);
      EXPECT_TRUE(calls(o).empty());
      EXPECT_NE(first_test_of(o, "bank_85_989F_M0X0"), nullptr) << "natively";
    }
  }
}

TEST_F(VblankTest, ClaimTakesAFreeHandshakeOnly) {
  struct Row {
    uint16_t before, after, a;
    uint8_t n, z;
  };
  const Row rows[] = {{0x0000, 0xFFFF, 0xFFFF, 1, 0}, {0x0001, 0x0001, 0x0001, 0, 0}, {0x8000, 0x8000, 0x8000, 1, 0}};
  for (uint8_t bank : {0x00, 0x80}) {
    for (const Row &r : rows) {
      SCOPED_TRACE(testing::Message() << std::hex << "bank $" << (int)bank << " handshake $" << r.before);
      const Case c = handler_case((uint32_t)bank << 16 | 0x81DD, r.before);
      const Outcome o = run(c, Path::kTranslated);
      EXPECT_EQ(o.word(0x0044), r.after);
      EXPECT_EQ(o.cpu.a, r.a);
      EXPECT_EQ(o.cpu.n, r.n);
      EXPECT_EQ(o.cpu.z, r.z);
      EXPECT_EQ(differential(c), r.before == 0 ? in_bank(bank, {0x81DD, 0x81DD, 0x81E3, 0x81E8})
                                               : in_bank(bank, {0x81DD, 0x81DD, 0x81E8}));
    }
  }
}

TEST_F(VblankTest, HandlerAfterTheClaimDoesNoWork) {
  boot(0x00);
  put16(0x0044, 0);
  g_kit.log = true;
  // Both entered as near calls from $00:E000.
  for (KorvexRoutine fn : {bank_00_81DD_M0X0, bank_00_8237_M0X0}) {
    push16_frame(0xE000);
    g_cpu.host_return_valid = 2;
    ASSERT_EQ(fn(&g_cpu), 0u);
  }
  EXPECT_EQ(get16(0x0044), 0xFFFF);
  for (const Event &e : g_kit.events) EXPECT_NE(e.kind, Ev::kCall) << describe(e);
  EXPECT_EQ(sound_dispatches(g_kit.events), 0);
}

TEST_F(VblankTest, FrameTickCountsAndRunsTheTwoKartLogic) {
  for (uint16_t before : {0x0000, 0x1233, 0xFFFF}) {
    SCOPED_TRACE(testing::Message() << std::hex << "counter $" << before);
    const Case c = tick_case([=](CpuState *) { put16(0x0038, before); });
    const Outcome o = run(c, Path::kTranslated);
    EXPECT_EQ(o.word(0x0038), (uint16_t)(before + 1));
    const std::vector<Event> fade = o.select([](const Event &e) {
      return is_write(e) && (e.addr & 0xFFFF) == 0x015E && e.name && !strcmp(e.name, "bank_00_80CA_M0X0");
    });
    ASSERT_EQ(fade.size(), 1u);
    EXPECT_EQ(fade[0].value, 0x0060u);
    // The two-kart logic runs natively: its scroll step moves $0060 on.
    EXPECT_TRUE(o.select([](const Event &e) { return e.kind == Ev::kCall && e.addr == 0x8590B1; }).empty());
    EXPECT_NE(first_test_of(o, "bank_85_90B1_M0X0"), nullptr);
    EXPECT_EQ(o.word(0x0060), 0x00B0);
    EXPECT_EQ(o.cpu.pb, 0x00);
    EXPECT_EQ(without_callee(tk::agree(*this, c), 0x0080CA, 0x8590B1, 0x0080D6), in_bank(0x00, {0x80CA, 0x80CA, 0x80D6}));
  }
}

// Master clock and cycles between the first block's deadline test and the
// far call that ends it (the block charges everything at its start).
TEST_F(VblankTest, FrameTickFirstBlockTiming) {
  struct Row {
    uint16_t d;
    uint64_t cycles, master;
  };
  for (const Row &r : {Row{0x0000, 23, 184}, Row{0x0100, 23, 184}, Row{0x0001, 24, 192}, Row{0x0F80, 24, 192}}) {
    SCOPED_TRACE(testing::Message() << std::hex << "D $" << r.d);
    // Up to the two-kart logic's entry, where a yield is forced and the
    // run ends.
    Case c = tick_case([=](CpuState *cpu) { cpu->d = r.d; });
    c.cap = 1;
    const Outcome o = run(c, Path::kTranslated, 2);
    const std::vector<Event> q = o.of(Ev::kQuery);
    ASSERT_EQ(q.size(), 3u);  // entry, $80CA, then the two-kart logic's entry
    ASSERT_NE(q[2].name, nullptr);
    EXPECT_STREQ(q[2].name, "bank_85_90B1_M0X0");
    EXPECT_EQ(q[2].cycles - q[1].cycles, r.cycles);
    EXPECT_EQ(q[2].master - q[1].master, r.master);
    EXPECT_EQ(o.word((uint16_t)(r.d + 0x38)), 1);
  }
}

// Clocks per cycle of the two banks by MEMSEL, on the claim routine with a
// taken handshake: its first block (8 cycles, 1 more for the taken branch)
// and the return block (6 cycles).
TEST_F(VblankTest, BankEightyTwinRunsFasterAfterMemsel) {
  struct Row {
    uint8_t bank, memsel;
    uint64_t rate;
  };
  for (const Row &r : {Row{0x80, 1, 6}, Row{0x80, 0, 8}, Row{0x00, 1, 8}, Row{0x00, 0, 8}}) {
    SCOPED_TRACE(testing::Message() << std::hex << "bank $" << (int)r.bank << " MEMSEL " << (int)r.memsel);
    const Case c{(uint32_t)r.bank << 16 | 0x81DD, 2, [=](CpuState *cpu) {
                   put16(0x0044, 0x0001);
                   cpu_write8(cpu, 0x00, 0x420D, 1);  // through the console, as the game does
                   cpu_write8(cpu, 0x00, 0x420D, r.memsel);
                 }};
    const Outcome o = run(c, Path::kTranslated);
    const std::vector<Event> q = o.of(Ev::kQuery);
    ASSERT_EQ(q.size(), 3u);  // entry, $81DD, $81E8
    EXPECT_EQ(q[2].cycles - q[1].cycles, 9u);
    EXPECT_EQ(q[2].master - q[1].master, 9 * r.rate);
    EXPECT_EQ(o.cpu.master_at_block, q[2].master);
  }
}

TEST_F(VblankTest, DeadlineBeforeTheServiceChainResumesThere) {
  const Case c = handler_case(0x808237, 0);
  const std::vector<uint32_t> resumes = differential(c);
  // Block $80:8249 (H + $12) comes after the screen routine's tests.
  const auto at = std::find(resumes.begin(), resumes.end(), 0x808249u);
  ASSERT_NE(at, resumes.end());
  const Outcome o = run(c, Path::kTranslated, (int)(at - resumes.begin()));
  // The interpreter went on at the JSR $81B5 and handed the call to the
  // translated chain again, which ran once.
  EXPECT_EQ(o.yields(), std::vector<uint32_t>{0x808249});
  EXPECT_EQ(sound_dispatches(o.events), 1);
  EXPECT_TRUE(calls(o).empty()) << "the screen routine ran natively";
  EXPECT_EQ(o.word(0x0D1A), 1);
}

TEST_F(VblankTest, HandlersHaveNoFunctionForOtherWidths) {
  boot(0x00);
  for (uint32_t pc : {0x008237u, 0x80824Du, 0x0083A7u, 0x8081B5u, 0x0081DDu, 0x0080CAu}) {
    for (int mode = 1; mode < 4; mode++) {
      g_cpu.m = mode >> 1;
      g_cpu.xflag = mode & 1;
      EXPECT_FALSE(cpu_dispatch_has_entry(&g_cpu, pc)) << std::hex << pc << " mode " << mode;
    }
    g_cpu.m = g_cpu.xflag = 0;
    EXPECT_TRUE(cpu_dispatch_has_entry(&g_cpu, pc)) << std::hex << pc;
  }
  // Reached with M = 1 from the game's code, the interpreter runs it.
  const Outcome o = run(Case{0x008237, 2, [](CpuState *cpu) {
                          cpu->m = 1;
                          put16(0x0044, 0x0001);
                        }},
                        Path::kTranslated);
  EXPECT_EQ(o.queries, 0);
  EXPECT_EQ(o.end, RunEnd::kAddress);
}

}  // namespace
}  // namespace gamekit
