// The dispatch rows of the two-kart, BG1-only, Mode 7 and statistics
// screens (bank $85, with bank-$05 twins where they exist): each routine's
// functions in the mode slots of its widths only, the three rows without
// functions, no other rows in the screens' address ranges; and the aliases
// of the two-kart routines hand other widths to the interpreter.
#include <gtest/gtest.h>

#include <set>

#include "game/korvex_dispatch.h"
#include "game/screens/two_kart.h"
#include "tests/game/kit/game_kit.h"

namespace gamekit {
namespace {

// Each value is a bit mask over mode slots numbered M * 2 + X: k2 is 1 << 2, for M1X0, and k03 is
// 1 + 8, for M0X0 and M1X1 together.
enum Slots : uint8_t { k0 = 1, k2 = 4, k3 = 8, k03 = 9 };

struct Routine {
  uint16_t addr;
  uint8_t slots;  // bit n: a function in mode slot n
  bool bank05;    // also translated for bank $05
  bool two_kart;  // built with the two-kart screen; the others come with
                  // the BG1-only, Mode 7 and statistics screens
};

// The order of the lines carries no meaning, because the tests look rows up by address or through
// a set. A function added for these screens has to be entered here and in the total checked below.
const Routine kScreens[] = {
    {0x909B, k0, false, true},  {0x90B1, k0, true, true},   {0x90D7, k0, false, true},  {0x915F, k3, false, true},
    {0x91B4, k0, false, true},  {0x91BB, k0, true, true},   {0x91C2, k0, true, true},   {0x91DE, k3, false, true},
    {0x9239, k0, false, true},  {0x92F9, k0, true, true},   {0x9336, k0, true, true},   {0x9348, k0, true, true},
    {0x935B, k0, true, true},   {0x9397, k0, false, true},  {0x939F, k0, true, true},   {0x93A9, k0, true, true},
    {0x947D, k0, true, true},   {0x9487, k0, true, true},   {0x9561, k0, true, true},   {0x956E, k0, true, true},
    {0x958A, k0, true, true},   {0x95A2, k0, true, true},   {0x95AD, k0, true, true},   {0x962F, k0, true, true},
    {0x965B, k0, true, true},   {0x96D6, k0, true, true},   {0x96DC, k0, false, true},  {0x96E2, k0, true, true},
    {0x96EC, k0, false, true},  {0x96F6, k0, false, true},  {0x96FC, k0, false, true},  {0x9717, k0, false, true},
    {0x971F, k0, false, true},  {0x978F, k0, false, true},  {0x9799, k0, false, false}, {0x97C0, k0, false, false},
    {0x97DD, k3, false, false}, {0x97E7, k3, false, false}, {0x989F, k0, false, false}, {0x994E, k03, false, false},
    {0xAAA6, k0, false, false}, {0xB9F1, k0, false, false}, {0xBA16, k0, false, false}, {0xBA81, k0, false, false},
    {0xBA92, k2, false, false}, {0xBB35, k0, false, false}, {0xBBAE, k0, false, false}, {0xBBDE, k0, false, false},
    {0xBBE4, k0, false, false}, {0xBBED, k0, false, false}, {0xBBF3, k0, false, false}, {0xBC14, k3, false, false},
    {0xBC55, k3, false, false}, {0xBD72, k0, false, false}, {0xBD8D, k0, false, false}, {0xBD9D, k0, false, false},
    {0xBDAA, k0, false, false}, {0xBDB8, k0, false, false}, {0xBDC4, k0, false, false}, {0xBDD8, k0, false, false},
    {0xC42B, k0, false, false}, {0xC726, k0, false, false}, {0xC741, k0, false, false}, {0xC78F, k0, false, false},
};
const uint16_t kWithoutFunctions[] = {0x9920, 0xBD63, 0xC33E};

// Null is an ordinary result here: for a routine without a bank-$05 twin the test expects it.
const DispatchEntry *row(uint32_t pc) {
  for (uint32_t i = 0; i < g_dispatch_table_count; i++)
    if (g_dispatch_table[i].pc == pc) return &g_dispatch_table[i];
  return nullptr;
}

// Bit m is set when body[m] holds a function. This is the layout of Routine::slots, so the two
// compare directly: functions in slots 0 and 3 give 1 | 8 = 9.
uint8_t slots(const DispatchEntry &e) {
  uint8_t s = 0;
  for (int m = 0; m < 4; m++) s |= (uint8_t)((e.body[m] != nullptr) << m);
  return s;
}

TEST(ScreenTable, EachRoutineHasFunctionsInTheSlotsOfItsWidthsOnly) {
  int functions = 0;
  for (const Routine &r : kScreens) functions += __builtin_popcount(r.slots);
  // The table lists 64 routines, and $994E counts twice for its two variants. The sum checks
  // kScreens itself and not the dispatch table, so a dropped or doubled line is noticed before the
  // comparison starts.
  ASSERT_EQ(functions, 65) << "the table's entry functions";
  for (const Routine &r : kScreens) {
    SCOPED_TRACE(testing::Message() << std::hex << "$85:" << r.addr);
    const DispatchEntry *e85 = row(0x850000u | r.addr);
    const DispatchEntry *e05 = row(0x050000u | r.addr);
    // A missing row is accepted for the other screens, but a missing two-kart row goes on to the
    // assertion and fails.
    if (!r.two_kart && !e85) continue;  // not translated yet
    ASSERT_NE(e85, nullptr);
    EXPECT_EQ(slots(*e85), r.slots);
    if (r.bank05) {
      ASSERT_NE(e05, nullptr);
      EXPECT_EQ(slots(*e05), r.slots);
      for (int m = 0; m < 4; m++) {
        // Two empty slots would compare equal, so the check is limited to slots that are filled.
        if (e05->body[m]) {
          EXPECT_NE(e05->body[m], e85->body[m]) << "each bank has its own function";
        }
      }
    } else {
      EXPECT_EQ(e05, nullptr);
    }
  }
}

TEST(ScreenTable, RowsWithoutFunctionsAndNoOthersInTheScreensRanges) {
  // The set holds full 24-bit addresses, of routines with and without functions alike, so a row's
  // pc can be looked up in it unchanged.
  std::set<uint32_t> expected;
  for (const Routine &r : kScreens) expected.insert(0x850000u | r.addr);
  for (uint16_t a : kWithoutFunctions) {
    const DispatchEntry *e = row(0x850000u | a);
    ASSERT_NE(e, nullptr) << std::hex << a;
    EXPECT_EQ(slots(*e), 0) << std::hex << a;
    expected.insert(0x850000u | a);
  }
  // Both ends are included; $AAA6 lies in none of the ranges.
  const std::pair<uint16_t, uint16_t> ranges[] = {{0x909B, 0x97E7}, {0x989F, 0x994E}, {0xB9F1, 0xBA92}, {0xBB35, 0xC78F}};
  for (uint32_t i = 0; i < g_dispatch_table_count; i++) {
    const uint32_t pc = g_dispatch_table[i].pc;
    if ((pc >> 16) != 0x85) continue;
    for (auto [lo, hi] : ranges) {
      if ((pc & 0xFFFF) >= lo && (pc & 0xFFFF) <= hi) {
        // The check works one way: a row in these ranges must be known, while a known routine
        // without a row does not fail here.
        EXPECT_TRUE(expected.count(pc)) << std::hex << "row $" << pc;
      }
    }
  }
}

// Each alias with widths other than its variant's goes to the interpreter
// at its own address.
class TwoKartAliasTest : public GameKitTest {};

struct Alias {
  KorvexRoutine fn;
  uint32_t pc;
  int mode;  // the variant's mode index
};

TEST_F(TwoKartAliasTest, OtherWidthsRunInTheInterpreter) {
  // Bank-$05 aliases carry their own addresses, so one that asked for its bank-$85 twin would
  // fail: bank_05_91BB must dispatch to $0591BB, not $8591BB.
  const Alias aliases[] = {
      {bank_85_909B, 0x85909B, 0}, {bank_85_91DE, 0x8591DE, 3}, {bank_85_915F, 0x85915F, 3},
      {bank_85_91B4, 0x8591B4, 0}, {bank_05_91BB, 0x0591BB, 0}, {bank_85_91BB, 0x8591BB, 0},
      {bank_05_91C2, 0x0591C2, 0}, {bank_85_91C2, 0x8591C2, 0}, {bank_85_9239, 0x859239, 0},
      {bank_85_90D7, 0x8590D7, 0}, {bank_05_96D6, 0x0596D6, 0}, {bank_85_96D6, 0x8596D6, 0},
      {bank_85_96DC, 0x8596DC, 0}, {bank_05_96E2, 0x0596E2, 0}, {bank_85_96E2, 0x8596E2, 0},
      {bank_85_96EC, 0x8596EC, 0}, {bank_85_96F6, 0x8596F6, 0}, {bank_85_96FC, 0x8596FC, 0},
      {bank_85_9717, 0x859717, 0}, {bank_85_971F, 0x85971F, 0}, {bank_85_978F, 0x85978F, 0},
      {bank_05_90B1, 0x0590B1, 0}, {bank_85_90B1, 0x8590B1, 0}, {bank_05_92F9, 0x0592F9, 0},
      {bank_85_92F9, 0x8592F9, 0}, {bank_05_9336, 0x059336, 0}, {bank_85_9336, 0x859336, 0},
      {bank_05_9348, 0x059348, 0}, {bank_85_9348, 0x859348, 0}, {bank_05_935B, 0x05935B, 0},
      {bank_85_935B, 0x85935B, 0}, {bank_85_9397, 0x859397, 0}, {bank_05_9487, 0x059487, 0},
      {bank_85_9487, 0x859487, 0}, {bank_05_965B, 0x05965B, 0}, {bank_85_965B, 0x85965B, 0},
      {bank_05_939F, 0x05939F, 0}, {bank_85_939F, 0x85939F, 0}, {bank_05_93A9, 0x0593A9, 0},
      {bank_85_93A9, 0x8593A9, 0}, {bank_05_947D, 0x05947D, 0}, {bank_85_947D, 0x85947D, 0},
      {bank_05_9561, 0x059561, 0}, {bank_85_9561, 0x859561, 0}, {bank_05_956E, 0x05956E, 0},
      {bank_85_956E, 0x85956E, 0}, {bank_05_958A, 0x05958A, 0}, {bank_85_958A, 0x85958A, 0},
      {bank_05_95A2, 0x0595A2, 0}, {bank_85_95A2, 0x8595A2, 0}, {bank_05_95AD, 0x0595AD, 0},
      {bank_85_95AD, 0x8595AD, 0}, {bank_05_962F, 0x05962F, 0}, {bank_85_962F, 0x85962F, 0},
  };
  boot(0x85);
  for (const Alias &a : aliases) {
    for (int mode = 0; mode < 4; mode++) {
      // In its own mode an alias would run its variant, so three of the four modes are left to
      // try: for bank_85_91DE those are 0, 1 and 2.
      if (mode == a.mode) continue;
      SCOPED_TRACE(testing::Message() << std::hex << "$" << a.pc << " mode " << mode);
      // Without a reset in each pass, events of earlier calls would pile up and break the count of
      // one below.
      kit_reset();
      g_kit.log = true;
      // The stop at the alias's own address lets the request be logged without the interpreter
      // running the routine.
      g_kit.stops = {a.pc};
      g_cpu.m = (uint8_t)(mode >> 1);
      g_cpu.xflag = (uint8_t)(mode & 1);
      EXPECT_EQ(a.fn(&g_cpu), 0u);
      const std::vector<Event> &ev = g_kit.events;
      // A single event means that the alias hands over before it does anything else that is
      // logged. Stopping here on a wrong count also keeps ev[0] from being read when the list is
      // empty.
      ASSERT_EQ(ev.size(), 1u);
      EXPECT_EQ(ev[0].kind, Ev::kDispatch);
      EXPECT_EQ(ev[0].addr, a.pc);
    }
  }
}

}  // namespace
}  // namespace gamekit
