// The input word from synthetic keyboard and controller states, the dead
// zone, the input sources and the scripted input that replaces them.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/desktop_input.h"
#include "host/desktop_settings.h"
#include "host/diag_script.h"
#include "host/keybinds.h"

namespace {

// Stands in for SDL's keyboard state: one byte per scancode, 1 while the key is held. down()
// returns the object itself so that several keys can be chained.
struct Keys {
  std::vector<uint8_t> state = std::vector<uint8_t>(SDL_NUM_SCANCODES, 0);
  Keys &down(SDL_Scancode c) {
    state[c] = 1;
    return *this;
  }
  const uint8_t *data() const { return state.data(); }
};

// The bindings and g_settings are global, so the bindings are reset before and after each test and
// the settings are put back. Otherwise one test's rebinding would reach the next.
class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_settings;
    keybinds_reset_player(1);
    keybinds_reset_player(2);
  }
  void TearDown() override {
    g_settings = saved_;
    keybinds_reset_player(1);
    keybinds_reset_player(2);
  }
  HostSettings saved_;
};

}  // namespace

TEST(InputController, EachControlGivesItsButton) {
  struct Case {
    const char *name;
    void (*press)(PadControllerState &);
    uint32_t bit;
  };
  // Face buttons go by position, not by letter: south is B and east is A. Negative y is up.
  // Triggers count from 16001, as the last row shows for exactly 16000. Stick left uses -32768,
  // which has no positive counterpart in 16 bits, so code that negated it in that type would go
  // wrong.
  const Case cases[] = {
      {"dpad up", [](PadControllerState &s) { s.dpad_up = true; }, kPadUp},
      {"dpad down", [](PadControllerState &s) { s.dpad_down = true; }, kPadDown},
      {"dpad left", [](PadControllerState &s) { s.dpad_left = true; }, kPadLeft},
      {"dpad right", [](PadControllerState &s) { s.dpad_right = true; }, kPadRight},
      {"south", [](PadControllerState &s) { s.south = true; }, kPadB},
      {"east", [](PadControllerState &s) { s.east = true; }, kPadA},
      {"west", [](PadControllerState &s) { s.west = true; }, kPadY},
      {"north", [](PadControllerState &s) { s.north = true; }, kPadX},
      {"left shoulder", [](PadControllerState &s) { s.left_shoulder = true; }, kPadL},
      {"right shoulder", [](PadControllerState &s) { s.right_shoulder = true; }, kPadR},
      {"left trigger", [](PadControllerState &s) { s.trigger_left = 16001; }, kPadL},
      {"right trigger", [](PadControllerState &s) { s.trigger_right = 32767; }, kPadR},
      {"start", [](PadControllerState &s) { s.start = true; }, kPadStart},
      {"back", [](PadControllerState &s) { s.back = true; }, kPadSelect},
      {"stick up", [](PadControllerState &s) { s.left_y = -20000; }, kPadUp},
      {"stick down", [](PadControllerState &s) { s.left_y = 20000; }, kPadDown},
      {"stick left", [](PadControllerState &s) { s.left_x = -32768; }, kPadLeft},
      {"stick right", [](PadControllerState &s) { s.left_x = 32767; }, kPadRight},
      {"trigger at 16000", [](PadControllerState &s) { s.trigger_left = s.trigger_right = 16000; }, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PadControllerState st{};
    c.press(st);
    // The state starts zeroed with one control pressed, so comparing the whole word also shows
    // that no other button comes along.
    EXPECT_EQ(input_pad_from_controller(st, 10), c.bit);
  }
}

TEST(InputController, DeadZoneThresholdIsStrict) {
  struct Case {
    int deadzone;
    int16_t value;
    bool direction;
  };
  // The dead zone is a percentage of 32767, and the stick must go beyond it. 50 % is 16383.5, so
  // 16383 is inside and 16384 outside; 1 % is 327.67, so 327 is inside and 328 outside. Values
  // outside the range, such as 101 and -5, act as 10 %, where the limit lies between 3276 and
  // 3277.
  const Case cases[] = {
      {50, 16383, false}, {50, 16384, true},  {50, -16383, false}, {50, -16384, true},
      {10, 3276, false},  {10, 3277, true},   {0, 3276, false},    {0, 3277, true},  // 0 means 10 %
      {101, 3277, true},  {-5, 3276, false},  {1, 328, true},      {1, 327, false},
      {100, 32767, false},  // a full dead zone: the stick never counts
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "dead zone " << c.deadzone << " value " << c.value);
    PadControllerState st{};
    // Both axes get the same value, so one case checks the limit for x and y together: 16384 at 50
    // % must give right and down, -16384 left and up.
    st.left_x = c.value;
    st.left_y = c.value;
    const uint32_t expect = !c.direction ? 0 : c.value > 0 ? (kPadRight | kPadDown) : (kPadLeft | kPadUp);
    EXPECT_EQ(input_pad_from_controller(st, c.deadzone), expect);
  }
}

TEST(InputController, StickAndDpadCombine) {
  PadControllerState st{};
  st.dpad_left = true;
  st.left_x = 30000;  // right on the stick at the same time
  st.south = true;
  // Stick and d-pad bits are merged and opposite directions do not cancel out, so left and right
  // can both be set in one word.
  EXPECT_EQ(input_pad_from_controller(st, 10), kPadLeft | kPadRight | kPadB);
}

TEST_F(InputTest, KeyboardReadsTheBindingsOfEachPlayer) {
  keybinds_set_button(2, 0, SDL_SCANCODE_K);  // player 2's A on K
  Keys k;
  // All three keys are held for both players. K has no binding for player 1, and Up reaches player
  // 2 through the default bindings, which are the same for both.
  k.down(SDL_SCANCODE_X).down(SDL_SCANCODE_UP).down(SDL_SCANCODE_K);
  EXPECT_EQ(input_keyboard_player(k.data(), 1), kPadA | kPadUp);
  EXPECT_EQ(input_keyboard_player(k.data(), 2), kPadA | kPadUp);  // X is not player 2's A any more, K is
  Keys only_x;
  only_x.down(SDL_SCANCODE_X);
  EXPECT_EQ(input_keyboard_player(only_x.data(), 2), 0u);
}

TEST_F(InputTest, ExtraKeysFollowOnlyTheirBindings) {
  struct Case {
    int player;
    int row;          // bound first (-1: keep the defaults)
    SDL_Scancode bind;
    SDL_Scancode press;
    uint32_t expect;
  };
  // An extra key depends on the binding of its own row. Space gives B after row 1 moves from Z to
  // J, whereas W gives up only while row 8 is still on the arrow key. A key can also act twice: S
  // is the extra key for down and the default key of X, so it sets both bits.
  const Case cases[] = {
      {1, -1, SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_W, kPadUp},  // defaults bind the arrows
      {1, -1, SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_S, kPadDown | kPadX},  // S is also X's own key
      {1, -1, SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_A, kPadLeft | kPadY},  // and A is Y's
      {1, -1, SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_D, kPadRight},
      {1, -1, SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_SPACE, 0},  // B is on Z by default
      {1, 1, SDL_SCANCODE_J, SDL_SCANCODE_SPACE, kPadB},
      {1, 8, SDL_SCANCODE_I, SDL_SCANCODE_W, 0},  // up moved off the arrow: W is plain
      {1, 8, SDL_SCANCODE_I, SDL_SCANCODE_D, kPadRight},  // each direction on its own
      {1, 7, SDL_SCANCODE_TAB, SDL_SCANCODE_RSHIFT, kPadSelect},
      {1, -1, SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_RSHIFT, kPadSelect},  // the default Select key itself
      {2, 1, SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_0, kPadB},
      {2, 9, SDL_SCANCODE_KP_2, SDL_SCANCODE_KP_5, kPadDown},
      {2, -1, SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_KP_0, 0},
      {2, -1, SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_W, 0},  // W/S/A/D are player 1's only
      {1, 1, SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_0, 0},   // keypad 0 is player 2's only
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "player " << c.player << " row " << c.row << " press " << c.press);
    // Bindings outlive a case, so each one starts from the defaults. Without this, the default
    // Select case would run with row 7 still on Tab from the case before it.
    keybinds_reset_player(c.player);
    if (c.row >= 0) keybinds_set_button(c.player, c.row, c.bind);
    Keys k;
    k.down(c.press);
    EXPECT_EQ(input_keyboard_player(k.data(), c.player), c.expect);
  }
}

TEST(InputSource, SourceChoosesKeyboardControllerOrBoth) {
  // The two words share no bit, so the result shows which source it came from.
  const uint32_t kb = kPadA, pad = kPadB;
  struct Case {
    int source;
    bool has_controller;
    uint32_t expect;
  };
  // Source 0 reads nothing, 1 the keyboard, 2 the controller with the keyboard as fallback, 3
  // both. An unknown value such as -1 acts as 3.
  const Case cases[] = {
      {0, true, 0},        {0, false, 0},          {1, true, kb},         {1, false, kb},
      {2, true, pad},      {2, false, kb},         {3, true, kb | pad},   {3, false, kb},
      {-1, true, kb | pad},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "source " << c.source << " controller " << c.has_controller);
    // The controller word is passed even when has_controller is false, so these cases also check
    // that it is then left out.
    EXPECT_EQ(input_player_word(c.source, kb, c.has_controller, pad), c.expect);
  }
}

TEST_F(InputTest, WordPutsPlayerTwoAboveBitTwelveAndScriptReplacesBoth) {
  g_settings.source[0] = 1;
  g_settings.source[1] = 1;
  // Both players have Start on Return by default. Moving player 2's to the keypad lets each held
  // key press Start for one player only.
  keybinds_set_button(2, 6, SDL_SCANCODE_KP_ENTER);  // player 2's Start
  Keys k;
  k.down(SDL_SCANCODE_RETURN).down(SDL_SCANCODE_KP_ENTER);
  DiagScript none{};
  // The shift binds tighter than the or, so only the second kPadStart moves up to player 2's bits.
  EXPECT_EQ(input_build_word(k.data(), &none, 0), kPadStart | kPadStart << 12);
  // Sources are read each time a word is built: player 2's Start disappears although its key is
  // still held.
  g_settings.source[1] = 0;
  EXPECT_EQ(input_build_word(k.data(), &none, 0), kPadStart);

  DiagScript script{};
  // A null result means the text was parsed; otherwise the assertion shows what came back.
  ASSERT_EQ(diag_script_parse("2:P2_L", &script), nullptr);
  // A script with any entry takes over both players even where it presses nothing: step 0 gives an
  // empty word despite the held keys, and step 2 gives player 2's L.
  EXPECT_EQ(input_build_word(k.data(), &script, 0), 0u);  // the keyboard is ignored
  EXPECT_EQ(input_build_word(k.data(), &script, 2), kPadL << 12);
}
