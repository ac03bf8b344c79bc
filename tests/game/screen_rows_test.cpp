// The dispatch rows of the BG1-only, Mode 7 and statistics screens: the
// mode slot of every routine, the address ranges that hold no other rows,
// and the aliases' choice between the variants and the interpreter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/korvex_dispatch.h"
#include "game/screens/bg1_screen.h"
#include "game/screens/mode7_screen.h"
#include "game/screens/stats_screen.h"
#include "tests/game/mode_screens_listings.h"

namespace gamekit {
namespace {

// Scans the table from its start and returns the first row at that 24-bit address, or null when
// there is none, so a result must be checked before the row is read.
const DispatchEntry *row(uint32_t pc) {
  for (uint32_t i = 0; i < g_dispatch_table_count; i++)
    if (g_dispatch_table[i].pc == pc) return &g_dispatch_table[i];
  return nullptr;
}

struct Slots {
  uint16_t addr;
  // Indexed by M * 2 + X, so slot 0 is M0X0 and slot 3 is M1X1.
  KorvexRoutine body[4];
};

// The rows stand in ascending address order, which the range test relies on. Slots left out are
// null: {0x9920, {}} asks for a row without functions, and $BA92 has its function in slot 2, for
// M=1 and X=0.
const Slots kRows[] = {
    {0x9799, {bank_85_9799_M0X0}},
    {0x97C0, {bank_85_97C0_M0X0}},
    {0x97DD, {nullptr, nullptr, nullptr, bank_85_97DD_M1X1}},
    {0x97E7, {nullptr, nullptr, nullptr, bank_85_97E7_M1X1}},
    {0x989F, {bank_85_989F_M0X0}},
    {0x9920, {}},
    {0x994E, {bank_85_994E_M0X0, nullptr, nullptr, bank_85_994E_M1X1}},
    {0xAAA6, {bank_85_AAA6_M0X0}},
    {0xB9F1, {bank_85_B9F1_M0X0}},
    {0xBA16, {bank_85_BA16_M0X0}},
    {0xBA81, {bank_85_BA81_M0X0}},
    {0xBA92, {nullptr, nullptr, bank_85_BA92_M1X0, nullptr}},
    {0xBB35, {bank_85_BB35_M0X0}},
    {0xBBAE, {bank_85_BBAE_M0X0}},
    {0xBBDE, {bank_85_BBDE_M0X0}},
    {0xBBE4, {bank_85_BBE4_M0X0}},
    {0xBBED, {bank_85_BBED_M0X0}},
    {0xBBF3, {bank_85_BBF3_M0X0}},
    {0xBC14, {nullptr, nullptr, nullptr, bank_85_BC14_M1X1}},
    {0xBC55, {nullptr, nullptr, nullptr, bank_85_BC55_M1X1}},
    {0xBD63, {}},
    {0xBD72, {bank_85_BD72_M0X0}},
    {0xBD8D, {bank_85_BD8D_M0X0}},
    {0xBD9D, {bank_85_BD9D_M0X0}},
    {0xBDAA, {bank_85_BDAA_M0X0}},
    {0xBDB8, {bank_85_BDB8_M0X0}},
    {0xBDC4, {bank_85_BDC4_M0X0}},
    {0xBDD8, {bank_85_BDD8_M0X0}},
    {0xC33E, {}},
    {0xC42B, {bank_85_C42B_M0X0}},
    {0xC726, {bank_85_C726_M0X0}},
    {0xC741, {bank_85_C741_M0X0}},
    {0xC78F, {bank_85_C78F_M0X0}},
};

TEST(ScreenRows, EveryRoutineHasItsModeSlotsAndNoOthers) {
  for (const Slots &s : kRows) {
    SCOPED_TRACE(testing::Message() << "$85:" << std::hex << s.addr);
    const DispatchEntry *e = row(0x850000u | s.addr);
    ASSERT_NE(e, nullptr);
    // Null slots are compared too, so a function for widths that the routine does not have fails
    // here.
    for (int m = 0; m < 4; m++) EXPECT_EQ(e->body[m], s.body[m]) << "mode slot " << m;
    EXPECT_EQ(e->inline_arg_bytes, 0);
    EXPECT_EQ(row(0x050000u | s.addr), nullptr) << "bank $85 only";
  }
}

TEST(ScreenRows, TheirRangesHoldNoOtherRows) {
  // Both ends are included. The $97xx rows and $AAA6 lie outside these ranges and are covered by
  // the test above alone.
  const struct {
    uint16_t lo, hi;
  } ranges[] = {{0x989F, 0x994E}, {0xB9F1, 0xBA92}, {0xBB35, 0xC78F}};
  for (const auto &r : ranges) {
    // Both lists keep the order and the repeats of their tables, so a duplicate or misplaced
    // dispatch row fails just as a foreign one does. For $989F-$994E both must read $989F, $9920,
    // $994E.
    std::vector<uint16_t> got, want;
    for (uint32_t i = 0; i < g_dispatch_table_count; i++) {
      const uint32_t pc = g_dispatch_table[i].pc;
      if ((pc >> 16) == 0x85 && (uint16_t)pc >= r.lo && (uint16_t)pc <= r.hi) got.push_back((uint16_t)pc);
    }
    for (const Slots &s : kRows)
      if (s.addr >= r.lo && s.addr <= r.hi) want.push_back(s.addr);
    EXPECT_EQ(got, want) << std::hex << r.lo << "-" << r.hi;
  }
}

class ScreenAliasTest : public GameKitTest {
 protected:
  void SetUp() override { ms::place_mode_screens(*this); }

  // Calls the alias with the given widths; returns the events.
  std::vector<Event> call_alias(KorvexRoutine alias, uint8_t m, uint8_t x, std::function<void()> more = nullptr) {
    boot(0x85);
    kit_reset();
    g_kit.stops = stops;  // the interpreter is asked, not run
    g_cpu.db = 0x85;
    g_cpu.m = m;
    g_cpu.xflag = x;
    cpu_mirrors_to_p(&g_cpu);
    // The 65816 has zero high bytes in X and Y while the index registers are 8 bits wide.
    if (x) {
      g_cpu.x &= 0xFF;
      g_cpu.y &= 0xFF;
    }
    // The test's own set-up runs after the boot and before logging starts, so its writes stay out
    // of the returned events.
    if (more) more();
    // A two-byte return address goes on the stack and host_return_valid is set to the same size,
    // as for a near call.
    push16_frame(kDriverAddr);
    g_cpu.host_return_valid = 2;
    g_kit.log = true;
    EXPECT_EQ(alias(&g_cpu), 0u);
    g_kit.log = false;
    return g_kit.events;
  }
  static std::vector<std::string> query_names(const std::vector<Event> &ev) {
    std::vector<std::string> v;
    // Repeats in a row count once, so several queries under one name give one entry; a name that
    // comes back after a different one is kept again.
    for (const Event &e : ev)
      if (e.kind == Ev::kQuery && (v.empty() || v.back() != e.name)) v.push_back(e.name);
    return v;
  }
  static std::vector<uint32_t> dispatched(const std::vector<Event> &ev) {
    std::vector<uint32_t> v;
    for (const Event &e : ev)
      if (e.kind == Ev::kDispatch) v.push_back(e.addr);
    return v;
  }
};

TEST_F(ScreenAliasTest, OrderPositionAliasRunsItsTwoVariantsUnderTheirOwnNames) {
  auto table = [] {
    put16(0x002E, 0x0002);
    put16(0x0F70, 0x1000);
  };
  const std::vector<Event> wide = call_alias(bank_85_994E, 0, 0, table);
  EXPECT_EQ(query_names(wide), std::vector<std::string>{"bank_85_994E_M0X0"});
  EXPECT_TRUE(dispatched(wide).empty());
  const std::vector<Event> narrow = call_alias(bank_85_994E, 1, 1, table);
  EXPECT_EQ(query_names(narrow), std::vector<std::string>{"bank_85_994E_M1X1"});
  EXPECT_EQ(g_cpu.m, 0) << "the same code: 16-bit registers after";
  EXPECT_TRUE(dispatched(narrow).empty());
  // There is no variant for M1X0 or M0X1, so both must end at the interpreter; the stop at the
  // routine's address keeps that request from running the code.
  stops = {0x85994E};
  for (auto [m, x] : {std::pair<uint8_t, uint8_t>{1, 0}, {0, 1}}) {
    SCOPED_TRACE(testing::Message() << "M " << (int)m << " X " << (int)x);
    const std::vector<Event> mixed = call_alias(bank_85_994E, m, x, table);
    EXPECT_EQ(dispatched(mixed), std::vector<uint32_t>{0x85994E});
    EXPECT_TRUE(query_names(mixed).empty());
  }
}

TEST_F(ScreenAliasTest, AliasesWithOtherWidthsGoToTheInterpreter) {
  // The widths of each case lead to an empty slot in kRows, such as slot 0 for $BA92.
  const struct {
    KorvexRoutine alias;
    uint32_t pc;
    uint8_t m, x;
  } cases[] = {
      {bank_85_BA92, 0x85BA92, 0, 0},  // M1X0 only
      {bank_85_C78F, 0x85C78F, 1, 1},  // M0X0 only
      {bank_85_BC14, 0x85BC14, 0, 0},  // M1X1 only
      {bank_85_97C0, 0x8597C0, 0, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.pc);
    stops = {c.pc};
    const std::vector<Event> ev = call_alias(c.alias, c.m, c.x);
    EXPECT_EQ(dispatched(ev), std::vector<uint32_t>{c.pc});
  }
  // With their own widths they run translated.
  const std::vector<Event> own = call_alias(bank_85_BA81, 0, 0);
  EXPECT_EQ(query_names(own), std::vector<std::string>{"bank_85_BA81_M0X0"});
}

TEST_F(ScreenAliasTest, EntriesWithoutFunctionsStayWithTheInterpreter) {
  boot(0x85);
  // These three addresses do have table rows, so finding the row is not enough for an answer; it
  // has to come from the empty slot.
  for (uint32_t pc : {0x859920u, 0x85BD63u, 0x85C33Eu}) {
    for (int mode = 0; mode < 4; mode++) {
      // This reverses the slot index: mode 2 becomes M=1 and X=0.
      g_cpu.m = (uint8_t)(mode >> 1);
      g_cpu.xflag = (uint8_t)(mode & 1);
      EXPECT_FALSE(cpu_dispatch_has_entry(&g_cpu, pc)) << std::hex << pc << " mode " << mode;
    }
  }
}

}  // namespace
}  // namespace gamekit
