// Pause, quit and one-player request checks and the one-player set-up:
// against their listings (with a yield at every block) and by the game
// words they leave.
#include <gtest/gtest.h>

#include "game/frame_core/input.h"
#include "tests/game/input_listings.h"

namespace gamekit {
namespace {

// The words the checks read; defaults leave every pause gate open.
struct Game {
  uint16_t type = 0;                   // dp $2E
  uint16_t held[2] = {0, 0};           // dp $20 / $22
  uint16_t pressed[2] = {0, 0};        // dp $28 / $2A
  uint16_t setting[2] = {0, 0};        // dp $A4 / $A6
  uint16_t flags[2] = {0, 0};          // dp $AC / $AE
  uint16_t state[2] = {0, 0};          // racer state +$10 of the slot's record
  uint16_t pause = 0;                  // $0162
  uint16_t pause_cooldown = 0;         // $0E5E
  uint16_t request_cooldown = 0;       // $0172
  // $0142 opens its gate with bit 15 set, as in $8500, while $7FFF closes it; $0128 opens its gate
  // when zero.
  uint16_t gate_0142 = 0x8500, gate_0128 = 0, auto_request = 0;  // $0142, $0128, $0144
  uint16_t queue_off = 0, settings = 0;                         // $0E32, $1F24
  uint16_t quit_on = 0, next_mode = 0, screen = 0;              // $0E68, dp $32, dp $36
};

// Writes every field, defaults included, so a case does not depend on what memory held before. The
// words of slot s lie 2 bytes apart, and $A8 / $AA point to the records at $1000 and $1100,
// through which the racer state is reached.
void setup_game(const Game &g) {
  put16(0x002E, g.type);
  for (int s = 0; s < 2; s++) {
    put16(0x0020 + 2 * s, g.held[s]);
    put16(0x0028 + 2 * s, g.pressed[s]);
    put16(0x00A4 + 2 * s, g.setting[s]);
    put16(0x00AC + 2 * s, g.flags[s]);
    const uint16_t record = (uint16_t)(0x1000 + 0x100 * s);
    put16(0x00A8 + 2 * s, record);
    put16(record + 0x10, g.state[s]);
  }
  put16(0x0162, g.pause);
  put16(0x0E5E, g.pause_cooldown);
  put16(0x0172, g.request_cooldown);
  put16(0x0142, g.gate_0142);
  put16(0x0128, g.gate_0128);
  put16(0x0144, g.auto_request);
  put16(0x0E32, g.queue_off);
  put16(0x1F24, g.settings);
  put16(0x0E68, g.quit_on);
  put16(0x0032, g.next_mode);
  put16(0x0036, g.screen);
}

class PauseQuitTest : public GameKitTest {
 protected:
  void SetUp() override { place_pause_quit(*this); }

  static Case game_case(uint32_t routine, const Game &g, int call = 2, uint16_t x = 0) {
    // The capture copies g and x, so the case stays valid after the caller's Game has changed or
    // gone out of scope.
    return Case{routine, call, [=](CpuState *cpu) {
                  setup_game(g);
                  cpu->x = x;
                }};
  }
  std::vector<uint32_t> check(const Case &c) { return differential(c, {.wide_index = {.documented = true}}); }
};

// The three buttons to be held; a new press of Select completes the combination.
constexpr uint16_t kQuitCombo = kB | kY | kStart;

TEST_F(PauseQuitTest, RoutinesAgreeWithTheirListingsAndYieldAtEveryBlock) {
  Game start_both;
  start_both.pressed[0] = start_both.pressed[1] = kStart;
  Game cooling;
  cooling.pause_cooldown = 1;
  cooling.pressed[0] = kStart;
  // Type 2 plays slot 0. Flag $0020 marks a request as pending there, and setting 2 of the other
  // slot makes it request 6.
  Game pending;
  pending.type = 2;
  pending.flags[0] = 0x0020;
  pending.setting[1] = 2;
  Game by_button;
  by_button.type = 4;
  by_button.pressed[1] = kSelect;
  Game auto_req;
  auto_req.type = 2;
  auto_req.auto_request = 1;
  auto_req.setting[1] = 2;
  // Same request as auto_req, but the cooldown is still running, so the count-down branch is
  // taken.
  Game counting = auto_req;
  counting.request_cooldown = 3;
  // Flag $0040 bars the slot from raising requests, so the pressed button must have no effect.
  Game refused = by_button;
  refused.flags[1] = 0x0040;
  Game quit;
  quit.quit_on = 1;
  quit.held[0] = kQuitCombo | kSelect;
  quit.pressed[0] = kSelect;
  quit.screen = 0x0011;  // (the screens that unpack are checked on their own)
  Game quit_both = quit;
  quit_both.held[1] = kQuitCombo | kSelect;
  quit_both.pressed[1] = kSelect;
  quit_both.screen = 0x0011;
  // State bit $2000 of player 2's racer refuses the pause, although both players press Start.
  Game state_refuses = start_both;
  state_refuses.state[1] = 0x2000;

  for (uint8_t bank : {0x00, 0x80}) {
    SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank);
    const auto at = [=](uint16_t a) { return (uint32_t)bank << 16 | a; };
    for (const Game &g : {start_both, cooling, state_refuses}) check(game_case(at(0x9ED3), g));
    for (const Game &g : {pending, auto_req, counting}) check(game_case(at(0x9EE2), g));
    for (const Game &g : {by_button, refused}) check(game_case(at(0x9EF1), g));
    for (const Game &g : {start_both, pending, by_button}) check(game_case(at(0x9EC8), g));
    for (const Game &g : {Game{}, quit, quit_both}) check(game_case(at(0x9EB2), g));
    // Block lists of two paths.
    EXPECT_EQ(check(game_case(at(0x9EB2), Game{})), in_bank(bank, {0x9EB2, 0x9EB2, 0x9EC7}));
    // The pause check is reached at its bank $80 address from either bank, so the bank $00 list
    // runs from $00:9EE2 into $80:9F64 to $80:9FA5 and back to $00:9EE9.
    EXPECT_EQ(check(game_case(at(0x9EE2), pending)),
              std::vector<uint32_t>({at(0x9EE2), at(0x9EE2), 0x809F64, 0x809F64, 0x809F6D, 0x809F72, 0x809F77,
                                     0x809F7C, 0x809F80, 0x809FA5, at(0x9EE9), at(0x9EFE), at(0x9F03), at(0x9F08),
                                     at(0x9F1A), at(0x9F1F), at(0x9F24), at(0x9F2C), at(0x9F31), at(0x9F45),
                                     at(0x9F4C), at(0x9F54), at(0x9F5F)}));
  }
  for (const Game &g : {start_both, cooling}) {
    // X carries the slot as a byte offset: 0 for player 1, 2 for player 2.
    for (uint16_t x : {0, 2}) check(game_case(0x809F64, g, 3, x));
  }
  for (uint16_t index : {0, 6, 14}) {
    check(Case{0x809CAA, 3, [=](CpuState *) { put16(0x0E52, index); }});
  }
  // The set-up is one straight block, so its list is just the entry and that block, both at $9CAA.
  EXPECT_EQ(check(Case{0x809CAA, 3, nullptr}), in_bank(0x80, {0x9CAA, 0x9CAA}));
}

TEST_F(PauseQuitTest, PauseCheckGates) {
  struct Row {
    const char *what;
    Game g;
    // Expected $0162, $0164 and dp $40 after the call; slot goes in through X.
    uint16_t slot, pause, pausing, dp40;
  };
  Game open;
  open.pressed[1] = kStart;
  Game r[8];
  // Every case starts from the open one and closes a single gate, so a failing row names the gate
  // at fault.
  for (Game &g : r) g = open;
  r[0].pause_cooldown = 3;
  r[1].gate_0142 = 0x7FFF;
  r[2].gate_0128 = 1;
  r[3].pause = 0x8000;
  r[4].flags[1] = 0x0080;
  r[5].pressed[1] = kA | kSelect;
  r[6].request_cooldown = 1;
  // The slot number is stored in $0164 before the racer's state is tested. That is why this row
  // expects 2 there while $0162 stays 0.
  r[7].state[1] = 0x2000;
  const Row rows[] = {
      {"open", open, 2, 0xC000, 2, 0x80},  {"cooling down", r[0], 2, 0, 0, 0},
      {"$0142 clear", r[1], 2, 0, 0, 0},   {"$0128 set", r[2], 2, 0, 0, 0},
      {"already paused", r[3], 2, 0x8000, 0, 0}, {"slot may not pause", r[4], 2, 0, 0, 0},
      {"no Start", r[5], 2, 0, 0, 0},      {"request cooling down", r[6], 2, 0, 0, 0},
      {"racer refuses", r[7], 2, 0, 2, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    const Outcome o = run(game_case(0x809F64, row.g, 3, row.slot), Path::kTranslated);
    EXPECT_EQ(o.word(0x0162), row.pause);
    EXPECT_EQ(o.word(0x0164), row.pausing);
    EXPECT_EQ(o.word(0x0040), row.dp40);
  }
  // A refused call counts the cooldown down by one, here from 3 to 2.
  const Outcome o = run(game_case(0x809F64, r[0], 3, 2), Path::kTranslated);
  EXPECT_EQ(o.word(0x0E5E), 2);
}

TEST_F(PauseQuitTest, TwoPlayerPauseChecksPlayerTwoFirst) {
  struct Row {
    const char *what;
    uint16_t cooldown, press1, press2;
    uint16_t pause, pausing, cooldown_after;
  };
  // Each of the two checks lowers a running cooldown by one and then refuses. From 1, player 2's
  // check uses it up and player 1's, coming second, pauses with slot 0. From 2 it goes to 1 and
  // then 0 with no pause, and from 5 to 3. With no cooldown player 2 pauses first, and player 1's
  // check finds the game paused and leaves $0164 at 2.
  const Row rows[] = {
      {"both press Start", 0, kStart, kStart, 0xC000, 2, 0},
      {"cooldown 1, player 1 pauses", 1, kStart, kStart, 0xC000, 0, 0},
      {"cooldown 2 runs out in the call", 2, kStart, kStart, 0, 0, 0},
      {"cooldown 5 drops by two", 5, kStart, kStart, 0, 0, 3},
  };
  for (uint8_t bank : {0x00, 0x80}) {
    for (const Row &r : rows) {
      SCOPED_TRACE(testing::Message() << r.what << ", bank $" << std::hex << (int)bank);
      Game g;
      g.pause_cooldown = r.cooldown;
      g.pressed[0] = r.press1;
      g.pressed[1] = r.press2;
      const Outcome o = run(game_case((uint32_t)bank << 16 | 0x9EC8, g), Path::kTranslated);
      EXPECT_EQ(o.word(0x0162), r.pause);
      EXPECT_EQ(o.word(0x0164), r.pausing);
      EXPECT_EQ(o.word(0x0E5E), r.cooldown_after);
      // The run must come back to its return address with the stack level, whichever of the checks
      // refused.
      EXPECT_EQ(o.end, RunEnd::kAddress);
      EXPECT_EQ(o.cpu.s, 0x01F0);
    }
  }
}

TEST_F(PauseQuitTest, OnePlayerTypesPauseOnlyThePlayingSlot) {
  struct Row {
    uint16_t type, slot;
    bool pauses;
  };
  // Type 2 listens to slot 0 and type 4 to slot 2; Start on the other slot must change nothing.
  for (const Row &r : {Row{2, 0, true}, Row{2, 2, false}, Row{4, 2, true}, Row{4, 0, false}}) {
    SCOPED_TRACE(testing::Message() << "game type " << r.type << ", Start on slot " << r.slot);
    Game g;
    g.type = r.type;
    g.pressed[r.slot / 2] = kStart;
    const Outcome o = run(game_case(0x809EC8, g), Path::kTranslated);
    EXPECT_EQ(o.word(0x0162), r.pauses ? 0xC000 : 0);
    // Slot 0 leaves 0 here whether it pauses or not, so $0162 above is what tells the two apart.
    EXPECT_EQ(o.word(0x0164), r.pauses ? r.slot : 0);
  }
}

TEST_F(PauseQuitTest, OnePlayerRequest) {
  struct Row {
    const char *what;
    Game g;
    uint16_t request, cooldown, flags;  // $0174, $0172 and the playing slot's flags after
  };
  Game base;
  base.type = 2;
  Game rows_g[9];
  for (Game &g : rows_g) g = base;
  // $0020 is the pending bit and $0001 an unrelated one. Raising the request clears the first and
  // must keep the second, so $0001 is left.
  rows_g[0].flags[0] = 0x0021;                  // pending, no button
  rows_g[1] = rows_g[0];
  // The other slot's setting decides the number of the request: 6 when it is 2, otherwise 2 as in
  // the case above.
  rows_g[1].setting[1] = 2;                     // other slot's setting 2
  rows_g[2].pressed[0] = kX;                    // X pressed
  rows_g[3].pressed[0] = kStart;                // no request button
  rows_g[4].pressed[0] = kSelect;
  rows_g[4].flags[0] = 0x0040;                  // slot may not raise requests
  rows_g[5].pressed[0] = kSelect;
  // Select is pressed as well, yet the call just lowers the cooldown from 2 to 1 and raises
  // nothing.
  rows_g[5].request_cooldown = 2;               // counts down instead
  rows_g[6].auto_request = 1;
  rows_g[6].setting[1] = 2;
  rows_g[6].pause = 0x8000;                     // raised by itself, paused or not
  rows_g[7].auto_request = 1;                   // other setting not 2: nothing
  rows_g[8].pressed[0] = kSelect;
  rows_g[8].queue_off = 1;                      // queue off: nothing at all
  // A raised request reloads the cooldown with $001E, which is 30 calls; a row without a request
  // leaves 0 or the lowered count.
  const Row rows[] = {
      {"pending request", rows_g[0], 2, 0x001E, 0x0001},
      {"pending, other slot setting 2", rows_g[1], 6, 0x001E, 0x0001},
      {"X pressed", rows_g[2], 2, 0x001E, 0},
      {"Start only", rows_g[3], 0, 0, 0},
      {"slot refuses", rows_g[4], 0, 0, 0x0040},
      {"cooldown", rows_g[5], 0, 1, 0},
      {"automatic", rows_g[6], 6, 0x001E, 0},
      {"automatic, other setting 0", rows_g[7], 0, 0, 0},
      {"queue off", rows_g[8], 0, 0, 0},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    const Outcome o = run(game_case(0x809EE2, r.g), Path::kTranslated);
    EXPECT_EQ(o.word(0x0174), r.request);
    EXPECT_EQ(o.word(0x0172), r.cooldown);
    EXPECT_EQ(o.word(0x00AC), r.flags);
  }
  // Game type 4 plays slot 2 and reloads from the second table word.
  Game g4;
  // The reload is $002D, or 45, where type 2 gets 30.
  g4.type = 4;
  g4.pressed[1] = kSelect;
  const Outcome o = run(game_case(0x009EF1, g4), Path::kTranslated);
  EXPECT_EQ(o.word(0x0174), 2);
  EXPECT_EQ(o.word(0x0172), 0x002D);
}

TEST_F(PauseQuitTest, QuitCombination) {
  struct Row {
    const char *what;
    uint16_t held, pressed, screen;
    bool quits, fills;
  };
  // Quitting needs all four buttons held and Select among the new presses, so a Select already
  // down when the others arrive does not count. Of the screens tried, $10 and $12 also run the
  // block unpacks, while 0 and $11 do not.
  const Row rows[] = {
      {"Select after B, Y, Start", kQuitCombo | kSelect, kSelect, 0, true, false},
      {"all four at once", kQuitCombo | kSelect, kQuitCombo | kSelect, 0x0010, true, true},
      {"from screen $12", kQuitCombo | kSelect, kSelect, 0x0012, true, true},
      {"from screen $11", kQuitCombo | kSelect, kSelect, 0x0011, true, false},
      {"Select held before", kQuitCombo | kSelect, kQuitCombo, 0x0010, false, false},
      {"Y missing", kB | kStart | kSelect, kSelect, 0, false, false},
  };
  for (uint8_t bank : {0x00, 0x80}) {
    for (const Row &r : rows) {
      SCOPED_TRACE(testing::Message() << r.what << ", bank $" << std::hex << (int)bank);
      Game g;
      // The switch defaults to 0, which would keep the check idle in each row.
      g.quit_on = 1;
      // The buttons go to player 2, so a check that read player 1 alone would miss them.
      g.held[1] = r.held;
      g.pressed[1] = r.pressed;
      g.screen = r.screen;
      const Outcome o = run(game_case((uint32_t)bank << 16 | 0x9EB2, g), Path::kTranslated);
      // One exit resets the sound twice.
      EXPECT_EQ(sound_resets(o.events), r.quits ? 2 : 0);
      bool unpacked = false;  // the fixed block unpacks ran (natively)
      for (const Event &e : o.events) unpacked |= std::string(e.name) == "bank_81_E576_M0X0";
      EXPECT_EQ(unpacked, r.fills);
      // A refused combination must leave these four words at 0; an exit sets them together, with 4
      // in dp $32 as the next mode.
      EXPECT_EQ(o.word(0x0140), r.quits ? 0x4000 : 0);
      EXPECT_EQ(o.word(0x0032), r.quits ? 4 : 0);
      EXPECT_EQ(o.word(0x015E), r.quits ? 0x0060 : 0);
      EXPECT_EQ(o.word(0x0048), r.quits ? 0x8F00 : 0);
    }
  }
}

TEST_F(PauseQuitTest, QuitCheckIdlesWithoutItsSwitchOrWithAModePending) {
  Game g;
  g.held[0] = kQuitCombo | kSelect;
  g.pressed[0] = kSelect;
  for (uint16_t next : {0, 4}) {
    // Each pass leaves one obstacle: first the switch is off with no mode pending, then the switch
    // is on with mode 4 pending.
    g.quit_on = next ? 1 : 0;
    g.next_mode = next;
    const Outcome o = run(game_case(0x809EB2, g), Path::kTranslated);
    EXPECT_EQ(sound_resets(o.events), 0);
    EXPECT_EQ(o.word(0x0032), next);
  }
  // Both players in one frame: two exits, four sound resets.
  g.quit_on = 1;
  g.next_mode = 0;
  g.held[1] = kQuitCombo | kSelect;
  g.pressed[1] = kSelect;
  const Outcome o = run(game_case(0x809EB2, g), Path::kTranslated);
  // The first exit already sets dp $32 to 4, yet the second must still run, so the pending mode
  // may not be tested again between the players.
  EXPECT_EQ(sound_resets(o.events), 4);
}

TEST_F(PauseQuitTest, SetUpChoosesGameTypeAndCourseWords) {
  struct Row {
    uint16_t index, type;
  };
  // The index is a byte offset into word tables and therefore even. The course words count up by
  // one per entry: index 6 gives $0113 and $0223.
  for (const Row &r : {Row{0, 2}, Row{2, 4}, Row{6, 4}, Row{12, 2}}) {
    SCOPED_TRACE(testing::Message() << "index " << r.index);
    const Outcome o = run(Case{0x809CAA, 3, [=](CpuState *cpu) {
                                 put16(0x0E52, r.index);
                                 // Nonzero start values make the clearing of both words visible.
                                 put16(0x002C, 0x1234);
                                 put16(0x0030, 0x5678);
                                 // The data bank and the carry enter with values that a routine
                                 // failing to preserve them would be likely to change; both are
                                 // checked at the end.
                                 cpu->db = 0x7E;
                                 cpu->c = 1;
                               }},
                          Path::kTranslated);
    EXPECT_EQ(o.word(0x002E), r.type);
    EXPECT_EQ(o.word(0x002C), 0);
    EXPECT_EQ(o.word(0x0030), 0);
    EXPECT_EQ(o.word(0x0150), 0x0110 + r.index / 2);
    EXPECT_EQ(o.word(0x0152), 0x0220 + r.index / 2);
    EXPECT_EQ(o.cpu.db, 0x7E);
    EXPECT_EQ(o.cpu.c, 1);  // the game type sum keeps the carry
  }
}

// Game types 0-5 run the routine of type / 2, odd ones that of the even
// type below; above 5 the interpreter takes the ROM word at $9ECD + X.
TEST_F(PauseQuitTest, DispatcherPicksTheRoutineByHalfTheGameType) {
  struct Row {
    uint16_t type, slot;
    bool pauses;
  };
  // Type 1 acts as type 0, where either slot may pause; type 3 acts as type 2 with slot 0 alone,
  // and type 5 as type 4 with slot 2 alone.
  const Row rows[] = {{1, 0, true}, {1, 2, true},  {3, 0, true},
                      {3, 2, false}, {5, 2, true}, {5, 0, false}};
  for (uint8_t bank : {0x00, 0x80}) {
    for (const Row &r : rows) {
      SCOPED_TRACE(testing::Message() << "game type " << r.type << ", Start on slot " << r.slot << ", bank $"
                                      << std::hex << (int)bank);
      Game g;
      g.type = r.type;
      g.pressed[r.slot / 2] = kStart;
      const Outcome o = run(game_case((uint32_t)bank << 16 | 0x9EC8, g), Path::kTranslated);
      EXPECT_TRUE(o.of(Ev::kTail).empty()) << "no jump left to the interpreter";
      EXPECT_EQ(o.word(0x0162), r.pauses ? 0xC000 : 0);
      EXPECT_EQ(o.word(0x0164), r.pauses ? r.slot : 0);
      EXPECT_EQ(o.end, RunEnd::kAddress);
      EXPECT_EQ(o.cpu.s, 0x01F0);
    }
  }
  // The three table words end at $9ED2, so type 6 reads the first two bytes of the two-player
  // routine at $9ED3. These are $A2 $02, the start of an LDX immediate, and give the target $02A2,
  // where the run is stopped.
  stops = {0x8002A2};
  Game g;
  g.type = 6;
  const Outcome o = run(game_case(0x809EC8, g), Path::kTranslated);
  const std::vector<Event> t = o.of(Ev::kTail);
  // Fatal on failure, because the checks below index the first event.
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].addr, 0x8002A2u) << "the word at $9ECD + 6";
  // The three-byte indexed jump at $9ECA ends right where the table begins, at $9ECD.
  EXPECT_EQ(t[0].site, 0x809ECAu);
}

}  // namespace
}  // namespace gamekit
