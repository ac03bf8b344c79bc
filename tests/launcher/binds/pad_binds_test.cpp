// The gamepad binding store (input.ini) and its SNES, PlayStation and
// Nintendo 64 families.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "launcher/binds/n64_pad_binds.h"
#include "launcher/binds/pad_binds.h"
#include "launcher/binds/psx_pad_binds.h"
#include "launcher/binds/snes_pad_binds.h"
#include "support/captured_output.h"
#include "tests/launcher/isolated.h"
#include "tests/launcher/launcher_fixtures.h"

namespace {

using namespace launchertest;
using testkit::write_text;

// A small console: three buttons, the third without a default.
constexpr const char *kTinyKeys[3] = {"up", "down", "fire"};
constexpr const char *kTinyDefaults[3] = {"dpup", "dpdown", nullptr};
// The 25 is the dead zone reported for a pad that has none of its own, and "; tiny" is the header
// for a file in which nothing else is kept.
const PadBindSpec kTiny = {kTinyKeys, kTinyDefaults, 3, 2, 25, 0, "; tiny\n", nullptr, 0};

// An empty guid asks for the shared [mapping] section; any other one names a pad.
std::string label(const PadBindSpec &spec, const char *guid, int button, const char *path = "input.ini") {
  char out[48];
  kui_pad_binds_label(&spec, path, guid, button, out, sizeof(out));
  return out;
}

// A rewrite that puts a new file in place of the old one shows as a changed inode, even when the
// text is the same. A missing file gives 0.
ino_t inode_of(const char *path) {
  struct stat st;
  return stat(path, &st) == 0 ? st.st_ino : 0;
}

// The face buttons look crossed because SDL names them by position on an Xbox pad, where a is at
// the bottom; a SNES pad has b there. Names are padded to twelve characters so that the "=" signs
// line up.
const char kSnesNewFile[] =
    "; quellforge input mapping. A SNES button is active when any listed\n"
    "; source is pressed. Per-device overrides live in [mapping.<guid>],\n"
    "; keyed by SDL joystick GUID so each controller keeps its own layout.\n"
    "; [gamepads] lists previously used pads (guid = display name).\n"
    "\n"
    "[mapping]\n"
    "up          = dpup\n"
    "down        = dpdown\n"
    "left        = dpleft\n"
    "right       = dpright\n"
    "select      = back\n"
    "start       = start\n"
    "a           = b\n"
    "b           = a\n"
    "x           = y\n"
    "y           = x\n"
    "l           = leftshoulder\n"
    "r           = rightshoulder\n"
    "\n";

STORE_TEST(PadBinds, AMissingFileIsCreatedWithTheHeaderAndTheDefaults) {
  // Loading alone writes the file; no binding has to change first.
  kui_pad_binds_init(&kSnesPadSpec, "input.ini");
  EXPECT_EQ(slurp("input.ini"), kSnesNewFile);

  // The PlayStation file opens with its [controller] block and pads its keys
  // to nine; "name_custom" is written whole.
  kui_psx_pad_binds_init("psx.ini");
  const std::string fresh = slurp("psx.ini");
  EXPECT_EQ(fresh.rfind("; Marrowlite input mapping.", 0), 0u) << fresh;
  EXPECT_NE(fresh.find("(guid = display name).\n\n[controller]\nenabled = true\ndevice = 0\ndeadzone = 3277\n\n"
                       "[mapping]\nup        = dpup\n"),
            std::string::npos)
      << fresh;
  EXPECT_NE(fresh.find("triangle  = y\n"), std::string::npos);
  EXPECT_NE(fresh.find("rs_right  = rightx+\n\n"), std::string::npos);
  // Remembering a pad gives it a full copy of [mapping], plus its dead zone and a mark that tells
  // whether the user chose the name.
  kui_psx_pad_binds_remember("psx.ini", "0300aaaa", "Pad", 40);
  const std::string psx = slurp("psx.ini");
  EXPECT_NE(psx.find("[mapping.0300aaaa]\ndeadzone  = 40\nname_custom = 0\nup        = dpup\n"), std::string::npos);
  // Later changes leave the [controller] block alone (its empty lines go).
  EXPECT_NE(psx.find("[controller]\nenabled = true\ndevice = 0\ndeadzone = 3277\n[gamepads]\n0300aaaa = Pad\n\n"),
            std::string::npos)
      << psx;
}

STORE_TEST(PadBinds, ValuesAndSectionNamesAsTheReaderTakesThem) {
  write_text("input.ini",
             "[MAPPING]\n"
             "UP = A, B\n"
             "down = None\n"
             "fire =   LeftX-  \n"
             "[MAPPING.03ABC]\n"
             "Down = NONE\n"
             "up = disabled\n"
             "DeadZone = 150\n"
             "name = First\n"
             "name = Second\n"
             "[mapping.07]\n"
             "deadzone = -5\n"
             "name_custom = 7\n"
             "[Gamepads]\n"
             "07 = Seven\n");
  // Section names, keys and values are read without regard to case, and spaces around a value are
  // dropped, so "LeftX-" becomes "leftx-".
  kui_pad_binds_init(&kTiny, "input.ini");
  EXPECT_EQ(label(kTiny, "", 0), "a") << "the first of a list";
  EXPECT_EQ(label(kTiny, "", 2), "leftx-");
  EXPECT_EQ(label(kTiny, "", 1), "dpdown") << "[mapping] unbound: the spec default";
  // An unbound entry of a pad falls back to [mapping], then to the default,
  // then to "(unbound)".
  write_text("input.ini", "[mapping]\nup = x\nfire = none\n[mapping.0a]\nup = none\ndown = none\nfire = none\n");
  // kui_pad_binds_init reads the file again even though the path has not changed, which the new
  // text above depends on.
  kui_pad_binds_init(&kTiny, "input.ini");
  EXPECT_EQ(label(kTiny, "0a", 0), "x");
  // [mapping] has no line for down, so the answer comes from the spec.
  EXPECT_EQ(label(kTiny, "0a", 1), "dpdown");
  // fire is "none" in both sections and has no default, so nothing is left to show. Indexes 3 and
  // -1, outside the three buttons, give the same text.
  EXPECT_EQ(label(kTiny, "0a", 2), "(unbound)");
  EXPECT_EQ(label(kTiny, "0a", 3), "(unbound)");
  EXPECT_EQ(label(kTiny, "0a", -1), "(unbound)");

  write_text("input.ini",
             "[MAPPING]\nUP = A, B\n[MAPPING.03ABC]\nDown = NONE\nDeadZone = 150\nname = First\nname = Second\n"
             "[mapping.07]\ndeadzone = -5\nname_custom = 7\n[Gamepads]\n07 = Seven\n");
  kui_pad_binds_init(&kTiny, "input.ini");
  // Two pads, not three: the 07 line under [Gamepads] names the pad that [mapping.07] has already
  // added.
  ASSERT_EQ(kui_pad_binds_known_count(&kTiny, "input.ini"), 2);
  char guid[40], name[64];
  ASSERT_EQ(kui_pad_binds_known_at(&kTiny, "input.ini", 0, guid, sizeof(guid), name, sizeof(name)), 1);
  // The guid of a section header is stored in lower case, but lookups compare it as given, so
  // callers must pass the stored form.
  EXPECT_STREQ(guid, "03abc");
  // Dead zones are percentages kept within 0 to 100, so 150 reads as 100, and the -5 of pad 07
  // reads as 0.
  EXPECT_EQ(kui_pad_binds_deadzone(&kTiny, "input.ini", "03abc"), 100);
  EXPECT_EQ(kui_pad_binds_deadzone(&kTiny, "input.ini", "03ABC"), 25) << "GUIDs match exactly";
  kui_pad_binds_name(&kTiny, "input.ini", "03abc", name, sizeof(name));
  EXPECT_STREQ(name, "First") << "a profile's own name line does not replace a name";
  kui_pad_binds_name(&kTiny, "input.ini", "03ABC", name, sizeof(name));
  EXPECT_STREQ(name, "");
  EXPECT_EQ(label(kTiny, "03abc", 1), "dpdown") << "the pad's unbound entry shows what [mapping] gives";
  EXPECT_EQ(label(kTiny, "03abc", 0), "a") << "inherited from [mapping] when the pad was made";
  EXPECT_EQ(kui_pad_binds_deadzone(&kTiny, "input.ini", "07"), 0);
  // The mark is stored as yes or no, so a 7 in the file comes back as 1.
  EXPECT_EQ(kui_pad_binds_name_is_custom(&kTiny, "input.ini", "07"), 1);
  kui_pad_binds_name(&kTiny, "input.ini", "07", name, sizeof(name));
  EXPECT_STREQ(name, "Seven") << "[gamepads] replaces a name";

  // Unbound entries are written back as "none".
  kui_pad_binds_remember(&kTiny, "input.ini", "07", "", -1);
  // The file keeps "down = none" although the label shows dpdown: the fallback is worked out when
  // asked for and never stored. The clamped 100 is stored.
  EXPECT_NE(slurp("input.ini").find("[mapping.03abc]\ndeadzone    = 100\nname_custom = 0\nup          = a\n"
                                    "down        = none\nfire        = none\n"),
            std::string::npos)
      << slurp("input.ini");
}

STORE_TEST(PadBinds, DoubledDirectionsAreRepairedAtLoading) {
  // Up moved onto down's input while down keeps it: up goes back.
  write_text("input.ini", "[mapping]\nup = dpdown\ndown = dpdown\n");
  kui_pad_binds_init(&kSnesPadSpec, "input.ini");
  char out[48];
  kui_pad_binds_label(&kSnesPadSpec, "input.ini", "", 0, out, sizeof(out));
  // Of two directions on one input, the one whose default it is keeps it. That is down for dpdown,
  // so up returns to dpup.
  EXPECT_STREQ(out, "dpup");
  EXPECT_NE(slurp("input.ini").find("up          = dpup\ndown        = dpdown\n"), std::string::npos)
      << "the repair is written back";

  // Swapped directions are a choice, not a fault.
  write_text("input.ini", "[mapping]\nup = dpdown\ndown = dpup\n");
  // Each input has one holder here, so there is nothing to repair. The keys this file lacks do not
  // cause a rewrite either.
  kui_pad_binds_init(&kSnesPadSpec, "input.ini");
  EXPECT_EQ(slurp("input.ini"), "[mapping]\nup = dpdown\ndown = dpup\n") << "nothing repaired, nothing written";

  // A repair that uncovers another: down goes back to dpdown, which up also
  // holds, so up goes back too; a second load then has nothing to do.
  write_text("input.ini", "[mapping]\nup = dpdown\ndown = dpleft\nleft = dpleft\n");
  kui_pad_binds_init(&kSnesPadSpec, "input.ini");
  kui_pad_binds_label(&kSnesPadSpec, "input.ini", "", 0, out, sizeof(out));
  EXPECT_STREQ(out, "dpup");
  const ino_t written = inode_of("input.ini");
  kui_pad_binds_init(&kSnesPadSpec, "input.ini");
  EXPECT_EQ(inode_of("input.ini"), written) << "a repaired file is not rewritten again";

  // The Nintendo 64 repairs its D-pad keys only.
  write_text("n64.ini", "[mapping]\ndpad_up = dpdown\nstick_up = lefty-\nstick_down = lefty-\n[mapping.0b]\n"
                        "dpad_left = dpright\n");
  // The file has no dpad_down line, so its default dpdown collides with dpad_up. stick_up and
  // stick_down share lefty- as well, and may keep it.
  kui_n64_pad_binds_init("n64.ini");
  kui_n64_pad_binds_source("n64.ini", "", 4, out, sizeof(out));
  EXPECT_STREQ(out, "dpup");
  kui_n64_pad_binds_source("n64.ini", "", 15, out, sizeof(out));
  EXPECT_STREQ(out, "lefty-");
  // dpad_left holds dpright, which is also what dpad_right has, so it returns to its own default.
  kui_n64_pad_binds_source("n64.ini", "0b", 6, out, sizeof(out));
  EXPECT_STREQ(out, "dpleft") << "each remembered pad is repaired too";
}

STORE_TEST(PadBinds, ProfilesNamesAndDeadZones) {
  const char *p = "input.ini";
  // The first call for an unknown guid adds the pad, and 150 is cut to 100 here just as it is when
  // a file is read.
  kui_pad_binds_remember(&kTiny, p, "0300aaaa", "Gamepad", 150);
  EXPECT_EQ(kui_pad_binds_deadzone(&kTiny, p, "0300aaaa"), 100);
  char name[64];
  kui_pad_binds_name(&kTiny, p, "0300aaaa", name, sizeof(name));
  EXPECT_STREQ(name, "") << "\"Gamepad\" is no name";
  kui_pad_binds_remember(&kTiny, p, "0300aaaa", "Pad Pro", -1);
  EXPECT_EQ(kui_pad_binds_deadzone(&kTiny, p, "0300aaaa"), 100) << "-1 keeps the dead zone";
  // Renaming also marks the name as chosen, which is why the later "Pad Pro" cannot replace it
  // while the dead zone still follows the call.
  kui_pad_binds_rename(&kTiny, p, "0300aaaa", "Couch");
  kui_pad_binds_remember(&kTiny, p, "0300aaaa", "Pad Pro", 3);
  kui_pad_binds_name(&kTiny, p, "0300aaaa", name, sizeof(name));
  EXPECT_STREQ(name, "Couch") << "a chosen name stays";
  EXPECT_EQ(kui_pad_binds_deadzone(&kTiny, p, "0300aaaa"), 3);
  // This call sets name, mark and dead zone together. The 0 clears the mark even though the empty
  // name leaves "Couch" in place.
  kui_pad_binds_save_profile(&kTiny, p, "0300aaaa", "", 0, -4);
  EXPECT_EQ(kui_pad_binds_name_is_custom(&kTiny, p, "0300aaaa"), 0);
  EXPECT_EQ(kui_pad_binds_deadzone(&kTiny, p, "0300aaaa"), 25) << "a negative dead zone takes the spec's";
  kui_pad_binds_name(&kTiny, p, "0300aaaa", name, sizeof(name));
  EXPECT_STREQ(name, "Couch") << "an empty name keeps the old one";

  // Bindings of one pad.
  kui_pad_binds_set(&kTiny, p, "0300aaaa", 2, 1, SDL_CONTROLLER_BUTTON_A, 0);
  EXPECT_EQ(label(kTiny, "0300aaaa", 2), "a");
  kui_pad_binds_set(&kTiny, p, "0300aaaa", 0, 2, SDL_CONTROLLER_AXIS_LEFTY, -1);
  EXPECT_EQ(label(kTiny, "0300aaaa", 0), "lefty-");
  // Axis 99 has no SDL name, so the label falls back to the word "axis" and the sign.
  kui_pad_binds_set(&kTiny, p, "0300aaaa", 1, 2, 99, 1);
  EXPECT_EQ(label(kTiny, "0300aaaa", 1), "axis+");
  kui_pad_binds_set(&kTiny, p, "0300aaaa", 3, 1, 0, 0);
  // fire has no entry in [mapping] and no default, so unbinding it really shows as unbound; up or
  // down would fall back.
  kui_pad_binds_set(&kTiny, p, "0300aaaa", 2, 0, 0, 0);
  EXPECT_EQ(label(kTiny, "0300aaaa", 2), "(unbound)");
  kui_pad_binds_reset(&kTiny, p, "0300aaaa");
  EXPECT_EQ(label(kTiny, "0300aaaa", 0), "dpup");
  kui_pad_binds_name(&kTiny, p, "0300aaaa", name, sizeof(name));
  EXPECT_STREQ(name, "Couch") << "a reset keeps the name";

  // Labels of the known list.
  kui_pad_binds_remember(&kTiny, p, "0300bbbbccccdddd", "Gamepad", -1);
  kui_pad_binds_remember(&kTiny, p, "12345678", "", -1);
  kui_pad_binds_remember(&kTiny, p, "1234567", "", -1);
  // A pad without a name is listed by the last eight characters of its guid, or as plain
  // "Controller" when the guid is shorter than that. The literals are split after \xA6 because a
  // hex escape would take the hex digits that follow as part of itself.
  struct {
    int index;
    const char *guid, *label;
  } known[] = {{0, "0300aaaa", "Couch"},
               {1, "0300bbbbccccdddd", "Controller \xE2\x80\xA6" "ccccdddd"},
               {2, "12345678", "Controller \xE2\x80\xA6" "12345678"},
               {3, "1234567", "Controller"}};
  for (const auto &k : known) {
    char guid[40], text[64];
    ASSERT_EQ(kui_pad_binds_known_at(&kTiny, p, k.index, guid, sizeof(guid), text, sizeof(text)), 1);
    EXPECT_STREQ(guid, k.guid);
    EXPECT_STREQ(text, k.label);
  }
  // Index 4 equals the count and is refused, as -1 is, and null buffers of size 0 are accepted.
  EXPECT_EQ(kui_pad_binds_known_at(&kTiny, p, 4, nullptr, 0, nullptr, 0), 0);
  EXPECT_EQ(kui_pad_binds_known_at(&kTiny, p, -1, nullptr, 0, nullptr, 0), 0);

  // Sixteen pads at most; deleting one frees its slot.
  for (int i = 4; i < 16; i++) kui_pad_binds_remember(&kTiny, p, ("pad" + std::to_string(i)).c_str(), "x", -1);
  EXPECT_EQ(kui_pad_binds_known_count(&kTiny, p), 16);
  const std::string full = slurp(p);
  kui_pad_binds_remember(&kTiny, p, "pad16", "Late", -1);
  // Renaming an unknown guid would add it, so this has to respect the limit too.
  kui_pad_binds_rename(&kTiny, p, "pad16", "Late");
  EXPECT_EQ(kui_pad_binds_known_count(&kTiny, p), 16);
  EXPECT_EQ(slurp(p), full) << "no write for a pad that does not fit";
  // Deleting a guid that is not in the list leaves the file untouched.
  kui_pad_binds_delete(&kTiny, p, "nosuchpad");
  EXPECT_EQ(slurp(p), full);
  kui_pad_binds_delete(&kTiny, p, "12345678");
  kui_pad_binds_remember(&kTiny, p, "pad16", "Late", -1);
  char guid[40];
  // The new pad takes index 2, where 12345678 was, so an index names a pad only until the list
  // changes.
  ASSERT_EQ(kui_pad_binds_known_at(&kTiny, p, 2, guid, sizeof(guid), nullptr, 0), 1);
  EXPECT_STREQ(guid, "pad16") << "the freed slot is taken";
  // Loading again proves that the sixteen pads are in the file and not just in memory.
  kui_pad_binds_init(&kTiny, p);
  EXPECT_EQ(kui_pad_binds_known_count(&kTiny, p), 16) << "all of it was written";
}

STORE_TEST(PadBinds, LinesOfOthersSurviveARewrite) {
  write_text("input.ini",
             "; my notes\n"
             "\n"
             "[mapping]\n"
             "up = x\n"
             "[extra]\n"
             "keep = 1\n"
             "\n"
             "[gamepads]\n"
             "0a = Old\n"
             "[mapping.0a]\n"
             "deadzone = 5\n"
             "[tail]\r\n"
             "also = kept\r\n");
  kui_pad_binds_init(&kTiny, "input.ini");
  EXPECT_EQ(slurp("input.ini").substr(0, 12), "; my notes\n\n") << "a valid file is not rewritten at loading";
  // The first change rewrites the sections this store owns. The lines of others come first in
  // their old order, without their empty lines but with their line ends as they were.
  kui_pad_binds_rename(&kTiny, "input.ini", "0a", "New");
  // The "; tiny" header is missing because foreign lines were kept. Pad 0a had no up line and
  // takes x from [mapping], and name_custom is 1 because the name was just chosen.
  EXPECT_EQ(slurp("input.ini"),
            "; my notes\n"
            "[extra]\n"
            "keep = 1\n"
            "[tail]\r\n"
            "also = kept\r\n"
            "[gamepads]\n"
            "0a = New\n"
            "\n"
            "[mapping]\n"
            "up          = x\n"
            "down        = dpdown\n"
            "fire        = none\n"
            "\n"
            "[mapping.0a]\n"
            "deadzone    = 5\n"
            "name_custom = 1\n"
            "up          = x\n"
            "down        = dpdown\n"
            "fire        = none\n"
            "\n");
}

STORE_TEST(PadBinds, AnOlderPlayStationFileIsRewrittenOnce) {
  write_text("input.ini", "[mapping]\ncross = b\n[mapping.0a]\nsquare = y\n");
  // This file lacks the stick keys, so loading fills them in and saves. Other missing keys alone
  // do not cause this, as the SNES files above show.
  kui_psx_pad_binds_init("input.ini");
  const std::string text = slurp("input.ini");
  EXPECT_NE(text.find("[mapping]\nup        = dpup\n"), std::string::npos) << text;
  EXPECT_NE(text.find("cross     = b\n"), std::string::npos);
  EXPECT_NE(text.find("ls_up     = lefty-\n"), std::string::npos);
  // The pad had no dead zone line and gets the spec's 10, while its own square binding is kept.
  EXPECT_NE(text.find("[mapping.0a]\ndeadzone  = 10\nname_custom = 0\nup        = dpup\n"), std::string::npos);
  EXPECT_NE(text.find("square    = y\n"), std::string::npos);
  const size_t pad = text.find("[mapping.0a]");
  // The search starts at the pad's header, since the rs_left line of [mapping] would match
  // otherwise.
  EXPECT_NE(text.find("rs_left   = rightx-\n", pad), std::string::npos) << "each pad gets the stick keys";
  EXPECT_NE(text.find("[controller]"), std::string::npos) << "nothing was kept: the header is written";
  const ino_t once = inode_of("input.ini");
  kui_psx_pad_binds_init("input.ini");
  // The stick keys are there now, so a second load leaves the file alone.
  EXPECT_EQ(inode_of("input.ini"), once);
}

STORE_TEST(PadBinds, AFifthSpecFindsNoStoreUntilTheStoresAreReset) {
  // Both specs share these arrays and differ only in the dead zone, so 40 or 50 tells which one
  // answered. A store belongs to the address of its spec, which is also what the message prints.
  constexpr const char *kKeys[1] = {"go"};
  constexpr const char *kDefaults[1] = {"a"};
  const PadBindSpec four = {kKeys, kDefaults, 1, 0, 40, 0, "", nullptr, 0};
  const PadBindSpec five = {kKeys, kDefaults, 1, 0, 50, 0, "", nullptr, 0};
  kui_pad_binds_init(&kSnesPadSpec, "a.ini");
  kui_psx_pad_binds_init("b.ini");
  kui_n64_pad_binds_init("c.ini");
  // This takes the fourth and last store, after SNES, PlayStation and Nintendo 64.
  kui_pad_binds_init(&four, "d.ini");
  testkit::CapturedOutput captured(testkit::kStderr);
  // Four calls follow for the spec without a store: remember, label, deadzone and known count.
  // Each one prints the message and then falls back to what the spec alone can tell, or to an
  // empty result.
  kui_pad_binds_remember(&five, "e.ini", "0a", "Pad", 5);
  char out[32];
  kui_pad_binds_label(&five, "e.ini", "0a", 0, out, sizeof(out));
  const int dz = kui_pad_binds_deadzone(&five, "e.ini", "0a");
  const int known = kui_pad_binds_known_count(&five, "e.ini");
  const std::string err = captured.err();
  char line[160];
  snprintf(line, sizeof(line), "[pad_binds] no free store for spec %p \xE2\x80\x94 raise KUI_PAD_MAX_STORES\n",
           (const void *)&five);
  EXPECT_EQ(err, std::string(line) + line + line + line) << "one line per call";
  EXPECT_STREQ(out, "(unbound)");
  EXPECT_EQ(dz, 50);
  EXPECT_EQ(known, 0);
  EXPECT_FALSE(file_exists("e.ini")) << "the change is dropped";
  EXPECT_EQ(kui_pad_binds_deadzone(&four, "d.ini", "0a"), 40) << "the four stores keep working";
  // The reset gives up the four stores in memory, so the next call can claim one for the fifth
  // spec.
  kui_pad_binds_state_reset();
  kui_pad_binds_remember(&five, "e.ini", "0a", "Pad", 5);
  EXPECT_NE(slurp("e.ini").find("0a = Pad"), std::string::npos) << "after the reset the stores are free again";
  EXPECT_EQ(kui_pad_binds_deadzone(&five, "e.ini", "0a"), 5);
}

STORE_TEST(PadBinds, APathlessStoreUsesInputIniAndReadsItEveryTime) {
  // A null path means input.ini in the current directory.
  kui_pad_binds_remember(&kTiny, nullptr, "0a", "Pad", 7);
  EXPECT_NE(slurp("input.ini").find("0a = Pad"), std::string::npos);
  write_text("input.ini", "[mapping.0a]\ndeadzone = 9\n");
  // With a null path the file is read at each call, so the 9 written behind the store's back is
  // seen.
  EXPECT_EQ(kui_pad_binds_deadzone(&kTiny, nullptr, "0a"), 9);
  EXPECT_EQ(kui_pad_binds_deadzone(&kTiny, "input.ini", "0a"), 9);
  write_text("input.ini", "[mapping.0a]\ndeadzone = 11\n");
  EXPECT_EQ(kui_pad_binds_deadzone(&kTiny, "input.ini", "0a"), 9) << "the same path is not read again";
  // Paths are compared as text, so "./input.ini" counts as new although it is the same file, and
  // the 11 is read.
  EXPECT_EQ(kui_pad_binds_deadzone(&kTiny, "./input.ini", "0a"), 11) << "another path is";
}

STORE_TEST(PadBinds, NamesAndGuidsCannotAddLines) {
  // Written as it is, this name would end its own line and open a section for a pad called "evil".
  // Line breaks become spaces, so it stays one value. The rename also adds 0a, which was not
  // known.
  kui_pad_binds_rename(&kTiny, "input.ini", "0a", "Pad\n[mapping.evil]\ndeadzone = 0");
  char name[64];
  kui_pad_binds_name(&kTiny, "input.ini", "0a", name, sizeof(name));
  EXPECT_STREQ(name, "Pad [mapping.evil] deadzone = 0");
  // Each of these would break the file's own syntax, by ending a line, a header or a key, starting
  // a comment, or losing spaces when read back. Both remember and set drop them.
  for (const char *guid : {"0a\nfire = a", "a]b", "a=b", " ab", "#ab", "a b"}) {
    kui_pad_binds_remember(&kTiny, "input.ini", guid, "X", 1);
    kui_pad_binds_set(&kTiny, "input.ini", guid, 0, 1, 0, 0);
  }
  // Loading again judges what reached the disk: only 0a is there.
  kui_pad_binds_init(&kTiny, "input.ini");
  EXPECT_EQ(kui_pad_binds_known_count(&kTiny, "input.ini"), 1) << slurp("input.ini");
  // An unknown pad answers with the spec's 25; a 0 would mean that the injected section had been
  // read.
  EXPECT_EQ(kui_pad_binds_deadzone(&kTiny, "input.ini", "evil"), 25);
}

TEST(PadBinds, SiblingPaths) {
  // The directory is cut after the last separator of either kind, so mixed paths keep theirs:
  // "a/b\c.cfg" becomes "a/b\input.ini". A path that ends in a separator is all directory, and
  // without a file name the result is empty.
  struct {
    const char *a, *b, *want;
  } cases[] = {
      {"games/keybinds.ini", "input.ini", "games/input.ini"},
      {"keybinds.ini", "input.ini", "input.ini"},
      {nullptr, "input.ini", "input.ini"},
      {"a/b\\c.cfg", "input.ini", "a/b\\input.ini"},
      {"a\\b/c.cfg", "input.ini", "a\\b/input.ini"},
      {"/abs/dir/", "input.ini", "/abs/dir/input.ini"},
      {"games/keybinds.ini", "", ""},
      {"games/keybinds.ini", nullptr, ""},
  };
  for (const auto &c : cases) {
    // The buffer starts with "junk" so that the empty results have to be written, not left over.
    char out[64] = "junk";
    kui_pad_binds_sibling_path(c.a, c.b, out, sizeof(out));
    EXPECT_STREQ(out, c.want) << (c.a ? c.a : "(null)");
  }
  char small[8];
  kui_pad_binds_sibling_path("games/keybinds.ini", "input.ini", small, sizeof(small));
  // A result that does not fit is cut to the buffer: seven characters and the closing zero.
  EXPECT_STREQ(small, "games/i");
  char n64[32];
  // The Nintendo 64 pad file is found from the path of its key file, in the same directory.
  kui_n64_pad_binds_path("roms/input.cfg", n64, sizeof(n64));
  EXPECT_STREQ(n64, "roms/input.ini");
}

TEST(PadBinds, SnesTranslations) {
  // The caller's button order differs from the order in the file: its 4 is a, the seventh key
  // there, and its 10 and 11 are start and select.
  EXPECT_EQ(kui_snes_pad_binds_index_from_ui(4), 6);
  EXPECT_EQ(kui_snes_pad_binds_index_from_ui(11), 4);
  EXPECT_EQ(kui_snes_pad_binds_index_from_ui(10), 5);
  EXPECT_EQ(kui_snes_pad_binds_index_from_ui(12), -1);
  // -1 as an unsigned value is the largest one, so the upper limit refuses it too.
  EXPECT_EQ(kui_snes_pad_binds_index_from_ui((unsigned)-1), -1);
  struct {
    const char *token, *name;
  } tokens[] = {{"DpadUp", "dpup"},     {"DPADUP", "dpup"},      {"dpadup", "dpup"}, {"Lb", "leftshoulder"},
                {"L1", "leftshoulder"}, {"r3", "rightstick"},   {"Misc1", nullptr}, {"", nullptr},
                {nullptr, nullptr},     {"abcdefghijklmnopqrstuvwx", nullptr}};
  for (const auto &t : tokens) {
    // Old names match without regard to case, and several may mean one button, as "Lb" and "L1"
    // do. Unknown, empty, null and overlong tokens give a null pointer, so callers must test for
    // it before using the result.
    const char *got = kui_snes_pad_binds_legacy_token(t.token);
    if (t.name)
      EXPECT_STREQ(got, t.name) << t.token;
    else
      EXPECT_EQ(got, nullptr) << (t.token ? t.token : "(null)");
  }
}

}  // namespace
