// The Nintendo 64 bindings of input.cfg.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "launcher/binds/n64_binds.h"
#include "tests/launcher/isolated.h"

namespace {

using namespace launchertest;
using testkit::write_text;

// Checks the two-slot bindings of the keyboard (device 0) and the shared pad (device 1) as they go
// to input.cfg and back. get() packs one binding into a Bind, so type and code are compared
// together. Tests load or change the store, read it through get(), and check the text with
// slurp(). Loading writes nothing, while one change saves the bindings of both devices.
struct Bind {
  int type, code;
  bool operator==(const Bind &o) const { return type == o.type && code == o.code; }
};

// The 99s are values no test expects, so a getter that leaves its outputs alone cannot pass. Bad
// devices, inputs and slots have to come back as kUnbound.
Bind get(int device, int input, int slot) {
  Bind b{99, 99};
  kui_n64_binds_get("input.cfg", device, input, slot, &b.type, &b.code);
  return b;
}

// An unbound slot carries code -1, because 0 is a real button and axis number.
constexpr Bind kUnbound = {kN64None, -1};

STORE_TEST(N64Binds, TheFirstChangeWritesEveryBoundDefault) {
  EXPECT_EQ(get(0, 2, 0), (Bind{kN64Key, SDL_SCANCODE_LSHIFT}));
  EXPECT_EQ(get(1, 2, 1), (Bind{kN64AxisPlus, 5}));
  EXPECT_EQ(get(0, 0, 1), kUnbound);
  // Devices end at 1, inputs at 17 and slots at 1; the values one past each end are tried here.
  EXPECT_EQ(get(2, 0, 0), kUnbound);
  EXPECT_EQ(get(0, 18, 0), kUnbound);
  EXPECT_EQ(get(0, 0, 2), kUnbound);
  EXPECT_FALSE(testkit::read_text("input.cfg").size()) << "loading writes nothing";

  // Even with a null path the change is saved to input.cfg.
  kui_n64_binds_set(nullptr, 0, 0, 0, kN64Key, SDL_SCANCODE_C);
  const std::string text = slurp("input.cfg");
  // rfind with position 0 tests that the text starts with this. A has no slot 1 line because
  // unbound slots are left out, and its slot 0 shows key 6, the C just set.
  EXPECT_EQ(text.rfind("# Fernhollow input bindings - managed by the launcher's\n"
                       "# per-controller rebinding menu. Format: <dev>.<input>.<idx>=<field>\n"
                       "#   dev:   kb (keyboard) | pad (controller, shared by all gamepads)\n"
                       "#   field: key:<scancode> | button:<n> | axis+:<n> | axis-:<n> | none\n"
                       "kb.A.0=key:6\n"
                       "kb.B.0=key:29\n"
                       "kb.Z.0=key:225\n"
                       "kb.Z.1=key:44\n"
                       "kb.START.0=key:40\n"
                       "kb.START.1=key:88\n",
                       0),
            0u)
      << text;
  EXPECT_NE(text.find("\npad.A.0=button:0\n"), std::string::npos);
  EXPECT_NE(text.find("\npad.Z.0=axis+:4\npad.Z.1=axis+:5\n"), std::string::npos);
  EXPECT_NE(text.find("\npad.C_UP.0=axis-:3\n"), std::string::npos);
  const std::string last = "pad.STICK_RIGHT.0=axis+:0\n";
  EXPECT_EQ(text.substr(text.size() - last.size()), last);
}

STORE_TEST(N64Binds, ReadingTakesExactLinesOnly) {
  write_text("input.cfg",
             "# comment\n"
             "pad.Z.0=axis+:4\n"
             "kb.a.0=key:4\n"
             "KB.A.0=key:4\n"
             " kb.A.0=key:4\n"
             "kb.A.2=key:4\n"
             "kb.A.0 =key:4\n"
             "kb.B.0=key:12x\n"
             "kb.L.0=wheel:3\n"
             "kb.R.0=key\n"
             "kb.START.1=key:7\n"
             "kb.START.0=none\n"
             "pad.L.1=joyaxis-:2\r\n"
             "kbA.0=key:4\n"
             "kb.DPAD_UP.1=joybtn:3\n"
             "kb.DPAD_UP.0=key:9\n");
  // Lines count in file order: a slot 0 line also clears slot 1, so a slot 1 line has to follow
  // its slot 0 line to last. DPAD_UP therefore loses its joybtn:3 to the key:9 line below it.
  kui_n64_binds_init("input.cfg");
  EXPECT_EQ(get(1, 2, 0), (Bind{kN64AxisPlus, 4}));
  EXPECT_EQ(get(1, 2, 1), kUnbound) << "a slot-0 line unbinds slot 1";
  EXPECT_EQ(get(0, 0, 0), (Bind{kN64Key, SDL_SCANCODE_X})) << "none of the A lines is exact";
  // "key:12x", "wheel:3" and a bare "key" are skipped whole, so B, L and R keep their defaults.
  EXPECT_EQ(get(0, 1, 0), (Bind{kN64Key, SDL_SCANCODE_Z}));
  EXPECT_EQ(get(0, 8, 0), (Bind{kN64Key, SDL_SCANCODE_Q}));
  EXPECT_EQ(get(0, 9, 0), (Bind{kN64Key, SDL_SCANCODE_E}));
  EXPECT_EQ(get(0, 3, 0), kUnbound);
  EXPECT_EQ(get(0, 3, 1), kUnbound) << "the slot-1 line came before the slot-0 line";
  // The carriage return at the end of that line does no harm, and a slot 1 line without a slot 0
  // line is taken.
  EXPECT_EQ(get(1, 8, 1), (Bind{kN64JoyAxisMinus, 2}));
  EXPECT_EQ(get(0, 4, 1), kUnbound);

  // An unbound slot 0 is not written, so the next load gives its default.
  kui_n64_binds_set("input.cfg", 0, 5, 1, 9, 3);
  std::string text = slurp("input.cfg");
  // Both START slots are unbound, so neither has a line.
  EXPECT_EQ(text.find("kb.START.0"), std::string::npos);
  // Type 9 is not kN64None, so the slot is not left out as an unbound one is, and its line says
  // "none".
  EXPECT_NE(text.find("kb.DPAD_DOWN.1=none\n"), std::string::npos) << "an unknown type is written as none";
  kui_n64_binds_init("input.cfg");
  EXPECT_EQ(get(0, 3, 0), (Bind{kN64Key, SDL_SCANCODE_RETURN}));
  EXPECT_EQ(get(0, 3, 1), (Bind{kN64Key, SDL_SCANCODE_KP_ENTER})) << "with no slot-0 line both get their defaults";
  EXPECT_EQ(get(0, 5, 1), kUnbound);

  // Pad Z had lost slot 1 when the file was read, and the reset brings its default axis 5 back.
  kui_n64_binds_reset_device("input.cfg", 1);
  EXPECT_EQ(get(1, 2, 1), (Bind{kN64AxisPlus, 5}));
  EXPECT_EQ(get(0, 4, 0), (Bind{kN64Key, 9})) << "the keyboard device is left alone";
  kui_n64_binds_reset_device("input.cfg", 2);
}

TEST(N64Binds, Labels) {
  // An axis label depends on the direction as well as the number. Codes without a name get a
  // general word, the Joy types show their number, and unbound or unknown types give a long dash,
  // written here as UTF-8 bytes.
  struct {
    int type, code;
    const char *label;
  } cases[] = {
      {kN64AxisPlus, 4, "LT"},           {kN64AxisMinus, 1, "L-Stick Up"}, {kN64Button, 20, "Button"},
      {kN64None, 0, "\xE2\x80\x94"},     {9, 1, "\xE2\x80\x94"},           {kN64Key, SDL_SCANCODE_Z, "Z"},
      {kN64Key, 3, "Key 3"},             {kN64Button, 14, "D-Pad Right"}, {kN64AxisPlus, 0, "L-Stick Right"},
      {kN64AxisMinus, 9, "Axis-"},       {kN64JoyButton, 7, "Btn 7"},     {kN64JoyAxisPlus, 2, "Axis 2+"},
      {kN64JoyAxisMinus, 3, "Axis 3-"},
  };
  for (const auto &c : cases) {
    char out[32];
    kui_n64_binds_label(c.type, c.code, out, sizeof(out));
    EXPECT_STREQ(out, c.label) << c.type << ":" << c.code;
  }
  // A null buffer has to be left alone even when the size given is not 0.
  kui_n64_binds_label(kN64Key, 4, nullptr, 8);
}

}  // namespace
