// Writes the seed corpus of every fuzz target: valid inputs made by the
// test fixtures and by the program's own writers, and near-valid ones that
// sit on the edges the readers must get right.
//
// Usage: fuzz_make_seeds <output folder>; one subfolder per target.
#include <png.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cart_layout.h"
#include "host/desktop_settings.h"
#include "host/keybinds.h"
#include "launcher/binds/gb_binds.h"
#include "launcher/binds/genesis_binds.h"
#include "launcher/binds/korvexui_keybinds.h"
#include "launcher/binds/n64_binds.h"
#include "launcher/binds/n64_pad_binds.h"
#include "launcher/binds/nes_binds.h"
#include "launcher/binds/psx_binds.h"
#include "launcher/binds/psx_pad_binds.h"
#include "launcher/netplay/korvex_moderation.h"
#include "services/host_settings.h"
#include "support/cart_builder.h"
#include "support/font_builder.h"
#include "support/mesh_fixture.h"
#include "support/patch_builder.h"

using testkit::CartBuilder;

namespace {

// main sets this before it calls a seeder; seed() puts each target's subfolder directly below it,
// so a call made earlier would write below the root of the file system.
std::string s_root;
// Counts successful writes, not distinct files: two seeds with the same target and name leave one
// file but count as two.
int s_written = 0;

// Creates the target's subfolder on demand, so a new target needs no set-up elsewhere. A name used
// twice within one target silently replaces the earlier seed, so names must differ per target. An
// empty string is a valid seed and gives an empty file. A failure ends the whole program with
// status 1, so a partly written corpus is never reported as done.
void seed(const char *target, const std::string &name, const std::string &bytes) {
  const std::string dir = s_root + "/" + target;
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/" + name;
  FILE *f = fopen(path.c_str(), "wb");
  // The tests run left to right: nothing is written through a null handle, and fclose is checked
  // too, because buffered bytes may only fail to reach the disk when the file is closed.
  if (!f || fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || fclose(f) != 0) {
    fprintf(stderr, "cannot write %s\n", path.c_str());
    exit(1);
  }
  s_written++;
}

// A file that cannot be opened gives the same empty string as an empty one, so the callers that
// seed a store's output get an empty seed, not an error, if the store wrote nothing.
std::string read_all(const std::string &path) {
  std::string out;
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), f)) > 0) out.append(buf, n);
  fclose(f);
  return out;
}

// Puts a NUL after each part and then drops the last one, so n parts hold n - 1 separators:
// {"Sound", "Volume", text} becomes Sound, NUL, Volume, NUL, text. Empty parts keep their
// separator, so {"", "", text} starts with two NULs. The list must not be empty, since pop_back
// needs a character to remove.
std::string nul_joined(std::initializer_list<std::string> parts) {
  std::string out;
  for (const std::string &p : parts) {
    out += p;
    out += '\0';
  }
  out.pop_back();
  return out;
}

// ---------------------------------------------------------------------------
// Cartridge images, in the described form the image target reads.

using fuzzkit::kCartCandidates;
using fuzzkit::kCartSizeCount;
using fuzzkit::kCartSizes;

// Reduces an image to what the description carries: a size-class index, a signed distance from
// that size, and for each candidate header position 0x50 bytes around it plus the first opcode run
// after reset. That makes 2 + 81 bytes per candidate, however large the image. An image near no
// size class ends the program, so a new case needs a size listed in kCartSizes.
std::string describe_image(const std::vector<uint8_t> &image) {
  const int64_t size = (int64_t)image.size();
  int index = -1, tweak = 0;
  for (int i = 0; i < kCartSizeCount; i++) {
    const int64_t d = size - kCartSizes[i];
    // The distance must fit one signed byte. An image one byte short of a class gets -1, stored as
    // 0xFF. The first class in range wins, so the table's order decides if two ranges overlap.
    if (d >= -128 && d <= 127) {
      index = i;
      tweak = (int)d;
      break;
    }
  }
  if (index < 0) {
    fprintf(stderr, "image size %lld has no size class\n", (long long)size);
    exit(1);
  }
  std::string out;
  out += (char)index;
  out += (char)(int8_t)tweak;
  for (int32_t c : kCartCandidates) {
    // The window runs from 0x10 bytes before the candidate to 0x3F after it; bytes past the end of
    // the image are written as 0 to keep the record's length fixed. Candidates must be at least
    // 0x10, because only the upper end is tested.
    for (int64_t i = c - 0x10; i < c + 0x40; i++) out += (char)(i < size ? image[(size_t)i] : 0);
    uint8_t opcode = 0;
    if (c + 0x3D < size) {
      // The reset vector is little-endian at 0x3C in the header. Its low 15 bits are an offset
      // into the 32 KiB that ends with this header: for a candidate at 0x7FC0 a vector of 0x8000
      // gives file offset 0, at 0xFFC0 it gives 0x8000, and at 0x81C0, behind a 512-byte copier
      // header, 0x200. A result outside the image leaves the opcode 0.
      const uint16_t reset = (uint16_t)(image[(size_t)c + 0x3C] | image[(size_t)c + 0x3D] << 8);
      const int64_t first = (int64_t)c - 0x7FC0 + (reset & 0x7FFF);
      if (first >= 0 && first < size) opcode = image[(size_t)first];
    }
    out += (char)opcode;
  }
  return out;
}

void cart_seeds() {
  struct Case {
    const char *name;
    CartBuilder builder;
    bool copier;
  };
  // Takes the builder by value, so the case passes in a finished builder and gets a changed copy
  // back. Both positions count from header_offset(): the subtype goes into the byte just before
  // the header, and the zero into the last of the 21 title bytes, which marks that subtype byte as
  // present.
  auto with_subtype = [](CartBuilder b, uint8_t subtype) {
    b.place_rom(b.header_offset() - 1, {subtype});
    b.place_rom(b.header_offset() + 0x14, {0});  // early extended header
    return b;
  };
  const Case cases[] = {
      {"dsp_hirom", CartBuilder::dsp_hirom(), false},
      {"dsp_hirom_copier", CartBuilder::dsp_hirom(), true},
      {"dsp_hirom_other_title", CartBuilder::dsp_hirom().title("ANOTHER GAME"), false},
      {"dsp_hirom_no_ram", CartBuilder::dsp_hirom().ram_size_byte(0), false},
      {"dsp_lorom", CartBuilder::lorom().cart_type(0x03), false},
      {"dsp_lorom_wrong_map", CartBuilder::lorom().cart_type(0x05), false},
      {"dsp_hirom_256k", CartBuilder::dsp_hirom(0x40000), false},
      {"hirom_128k_copier", CartBuilder::hirom(0x20000), true},
      {"lorom_160k", CartBuilder::lorom(0x28000), false},
      {"lorom_32k", CartBuilder::lorom(0x8000), false},
      {"lorom_384k", CartBuilder::lorom(0x60000), false},
      {"lorom_battery", CartBuilder::lorom().cart_type(0x02).ram_size_byte(3), false},
      {"hirom_1m_copier", CartBuilder::hirom(0x100000), true},
      {"hirom_1536k", CartBuilder::hirom(0x180000), false},
      {"superfx", CartBuilder::lorom().cart_type(0x13).ram_size_byte(5), false},
      {"sa1", CartBuilder::lorom().cart_type(0x35).map_mode(0x23), false},
      {"cx4", with_subtype(CartBuilder::lorom().cart_type(0xF3), 0x10), false},
      {"custom_coprocessor", with_subtype(CartBuilder::lorom().cart_type(0xF5), 0x02), false},
      {"sdd1", CartBuilder::lorom().cart_type(0x43).maker(0x33).map_mode(0x32), false},
      {"bad_checksum", CartBuilder::hirom().keep_checksum(true), false},
      {"odd_speed", CartBuilder::lorom().map_mode(0x0A), false},
  };
  for (const Case &c : cases) seed("cart_image", c.name, describe_image(c.builder.build(c.copier)));
  // Losing one byte moves the size just below the smallest image used above. For a header at
  // 0x7FC0 the window's last byte, at 0x7FFF, is then past the end and becomes 0, while the reset
  // vector at 0x7FFC is still read from the image.
  std::vector<uint8_t> tiny = CartBuilder::lorom(0x8000).build();
  tiny.pop_back();
  seed("cart_image", "too_small", describe_image(tiny));
}

// ---------------------------------------------------------------------------
// ROM files: shape, expectation, error-buffer size, contents.

void rom_file_seeds() {
  // The fields are written in this order: shape and expect as one byte each, err_size as two with
  // the low byte first (512 becomes 00 02), then fill as the rest of the input. Changing a width
  // or the order shifts everything after it.
  struct Case {
    const char *name;
    uint8_t shape, expect;
    uint16_t err_size;
    std::string fill;
  };
  const std::string pattern = "BRINDLEWICK\x78\x18\xC2\x30";
  const Case cases[] = {
      {"payload_match", 0x80, 2, 256, pattern},
      {"copier_match", 0x81, 2, 512, pattern},
      {"payload_alt_crc", 0x80, 3, 256, pattern},
      {"payload_wrong_crc", 0x80, 4, 256, pattern},
      {"payload_wrong_sha", 0x80, 5, 256, pattern},
      {"payload_build_digest", 0x80, 0, 256, pattern},
      {"payload_no_expectation", 0x81, 1, 64, pattern},
      {"payload_switched_off", 0x80, 6, 256, pattern},
      {"one_short", 0x82, 2, 256, pattern},
      {"kib_too_long", 0x86, 2, 256, pattern},
      {"header_and_kib_too_long", 0x87, 2, 16, pattern},
      {"tiny_error_buffer", 0x83, 2, 1, pattern},
      {"no_error_buffer", 0x85, 2, 0, pattern},
      {"small_file", 0x00, 2, 256, std::string(300, 'x')},
      {"empty_file", 0x00, 2, 256, ""},
      {"empty_path", 0x10, 2, 256, pattern},
      {"missing_file", 0x20, 2, 20, pattern},
      {"folder", 0x30, 2, 256, pattern},
  };
  for (const Case &c : cases) {
    std::string s;
    s += (char)c.shape;
    s += (char)c.expect;
    s += (char)(c.err_size & 0xFF);
    s += (char)(c.err_size >> 8);
    seed("rom_file", c.name, s + c.fill);
  }
}

// ---------------------------------------------------------------------------
// config.ini: files the host writes, and hand-made edge cases.

std::vector<std::pair<std::string, std::string>> config_files(const std::string &tmp) {
  // Returns name and text pairs rather than writing seeds, because two targets use them:
  // config_seeds pairs each text with a key to look up, and ini_write_seeds uses it as the file to
  // be changed.
  std::vector<std::pair<std::string, std::string>> files;
  const std::string path = tmp + "/config.ini";
  // Must come before the first write-back: the settings writer is given no path, so this global is
  // what sends its output into the scratch folder. The setting stays in place after the function
  // returns.
  snprintf(g_config_path, sizeof(g_config_path), "%s", path.c_str());

  HostSettings s;
  quellforge_settings_defaults(&s);
  // Without an existing file the first seed holds only what the writer produces by itself from the
  // defaults.
  remove(path.c_str());
  quellforge_settings_write_back(&s);
  files.emplace_back("written_defaults", read_all(path));

  s.window_scale = 5;
  s.fullscreen = 2;
  s.display_aspect = 1;
  s.audio_freq = 48000;
  s.volume = 55;
  s.source[1] = 2;
  s.deadzone[0] = 0;
  snprintf(s.pad_guid[0], sizeof(s.pad_guid[0]), "%s", "030000005e0400008e02000014010000");
  // The file is not removed in between, so this write goes over the one the defaults left behind.
  quellforge_settings_write_back(&s);
  files.emplace_back("written_changed", read_all(path));

  files.emplace_back("before_any_section", "Volume=55\n[Graphics]\nWindowScale = 4\n");
  files.emplace_back("lower_case_section", "[sound]\nVolume = 20\n[Sound]\nVolume=30\n");
  files.emplace_back("comments_and_blanks",
                     "# comment\n; other\n\n   [Graphics]\n\t WindowScale\t=\t6 \r\n#Fullscreen=1\n");
  files.emplace_back("aspect_aliases", "[Graphics]\nDisplayAspect = squarepixels\nDisplayAspect=16:9\n");
  files.emplace_back("audio_edges", "[Sound]\nAudioFreq=7999\nAudioFreq=48000abc\n");
  files.emplace_back("long_guid", "[Controller]\nGuidP1 = " + std::string(60, 'a') + "\nDeadzoneP1=0\n");
  files.emplace_back("long_line", "[Graphics]\nWindowScale=" + std::string(300, '9') + "\nFullscreen=1\n");
  files.emplace_back("unclosed_header", "[Graphics\nWindowScale=2\n[" + std::string(80, 'G') + "]\nWindowScale=1\n");
  files.emplace_back("crlf", "[General]\r\nSkipLauncher=1\r\n[Controller]\r\nSourceP1=2\r\n");
  return files;
}

void config_seeds(const std::vector<std::pair<std::string, std::string>> &files) {
  const char *const keys[][2] = {{"Sound", "Volume"},         {"Graphics", "WindowScale"}, {"Controller", "GuidP1"},
                                 {"Graphics", "DisplayAspect"}, {"General", "SkipLauncher"}, {"", ""}};
  int k = 0;
  for (const auto &[name, text] : files) {
    // Keys are dealt out in turn, so a file's position decides its key: "crlf", the eleventh, gets
    // index 10 % 6 = 4, which is General/SkipLauncher, a key its text holds. A file inserted
    // earlier in the list changes the pairing of those after it. The last pair is empty and asks
    // for a key with no section and no name.
    const char *const *key = keys[k++ % (sizeof(keys) / sizeof(keys[0]))];
    seed("config_ini", name, nul_joined({key[0], key[1], text}));
  }
}

// ---------------------------------------------------------------------------
// keybinds.ini: both modules' own files, and edge cases.

void keybinds_seeds(const std::string &tmp) {
  // Both modules are handed a path inside the scratch folder, not the settings file itself; what
  // they write is then read back from keybinds.ini in that same folder.
  const std::string beside = tmp + "/brindlewick";
  const std::string path = tmp + "/keybinds.ini";
  remove(path.c_str());
  keybinds_init(beside.c_str());
  seed("keybinds_ini", "game_defaults", read_all(path));
  keybinds_set_button(1, 6, 44);   // start on Space
  keybinds_set_button(2, 0, 0);    // player 2's A unbound
  keybinds_set_button(2, 8, 96);   // up on keypad 8
  keybinds_save();
  seed("keybinds_ini", "game_changed", read_all(path));

  // The launcher's module uses the same file name as the game's. Were the file left in place,
  // "launcher_defaults" would start from the bindings changed just above.
  remove(path.c_str());
  korvexui_keybinds_init(beside.c_str());
  seed("keybinds_ini", "launcher_defaults", read_all(path));
  korvexui_keybinds_set_button(1, 15, 225);
  korvexui_keybinds_save();
  seed("keybinds_ini", "launcher_changed", read_all(path));
  remove(path.c_str());

  seed("keybinds_ini", "aliases", "[player1]\nstart = Enter\nselect=esc\na = None\nb=\nSTART = lshift\n");
  seed("keybinds_ini", "wrong_sections", "[Player1]\na = Q\n[player2 ]\nb = W\n[player2]junk\nx = Backslash\n");
  seed("keybinds_ini", "odd_lines",
       "  ; comment\n[player1]\n  up\t=\tUp  \r\nnoequals\n=value\nl2 = E\nr3 = Right Shift\n" +
           std::string(300, 'k') + "= A\n");
}

// ---------------------------------------------------------------------------
// The other consoles' binding files, as their own stores write them, and
// edge cases. The pad-profile target's first byte picks the console: 0
// PlayStation, 1 Nintendo 64, 2 a small console of the target's own.

void binding_store_seeds(const std::string &tmp) {
  // Each call names its file, and the seeds are taken between calls, so each one shows the file as
  // the calls up to that point left it. Moving a read past a later call changes what its seed
  // contains.
  const std::string pads = tmp + "/input.ini";
  remove(pads.c_str());
  kui_psx_pad_binds_init(pads.c_str());
  // The selector is built as a string of one character because a "\0" literal would be taken as an
  // empty C string and the byte would be lost.
  seed("pad_binds_ini", "psx_new", std::string(1, '\0') + read_all(pads));
  kui_psx_pad_binds_remember(pads.c_str(), "030000005e0400008e02000010010000", "Xbox Pad", 20);
  kui_psx_pad_binds_set(pads.c_str(), "030000005e0400008e02000010010000", 6, 1, 1, 0);
  kui_psx_pad_binds_set(pads.c_str(), "030000005e0400008e02000010010000", 16, 2, 1, -1);
  kui_psx_pad_binds_rename(pads.c_str(), "0300abcd", "Couch");
  seed("pad_binds_ini", "psx_two_pads", std::string(1, '\0') + read_all(pads));
  const std::string n64 = tmp + "/n64.ini";
  remove(n64.c_str());
  // No init call comes first here, so this file starts from a remembered pad, unlike the
  // PlayStation one above.
  kui_n64_pad_binds_remember(n64.c_str(), "0300beef", "Grey", 15);
  kui_n64_pad_binds_set(n64.c_str(), "0300beef", 2, 2, 5, 1);
  seed("pad_binds_ini", "n64_pad", std::string(1, '\1') + read_all(n64));
  seed("pad_binds_ini", "older_psx", std::string(1, '\0') + "; mine\n[mapping]\ncross = b\n[mapping.0a]\nup = dpleft\n");
  seed("pad_binds_ini", "doubled_directions",
       std::string(1, '\1') + "[mapping]\ndpad_up = dpdown\ndpad_down = dpleft\ndpad_left = dpleft\n"
                               "[MAPPING.03ABC]\nname = A\nname_custom = 2\ndeadzone = 150\n");
  seed("pad_binds_ini", "odd_lines",
       std::string(1, '\2') + "[gamepads]\n = nameless\n0a = Pad\nb]c = x\n[mapping.0a]\nup = a, b\nfire = none\n"
                               "[mapping.]\nup = x\n[other]\nkeep = 1\n[mapping\nup = y\n" +
           std::string(300, 'z') + "\n");

  const std::string psx = tmp + "/keybinds.ini";
  remove(psx.c_str());
  kui_psx_binds_init(psx.c_str());
  seed("psx_keybinds_ini", "defaults", read_all(psx));
  kui_psx_binds_set_slot(psx.c_str(), 0, 6, 1, 44);
  kui_psx_binds_set_slot(psx.c_str(), 1, 8, 0, 514);
  kui_psx_binds_set_slot(psx.c_str(), 4, 23, 1, 517);
  seed("psx_keybinds_ini", "changed", read_all(psx));
  seed("psx_keybinds_ini", "older_layout", "[player1]\nup = W\nsquare = J\n");
  seed("psx_keybinds_ini", "aliases", "[player2x]\ncross = , Space\nl1 = LMB, rmb\nstart = enter\n[player6]\nup = Q\n");

  const std::string nes = tmp + "/nes.ini";
  remove(nes.c_str());
  kui_nes_binds_init(nes.c_str());
  seed("nes_keybinds_ini", "new_file", read_all(nes));
  kui_nes_binds_set(nes.c_str(), 3, 2, 4);
  kui_nes_camera_bind_set(nes.c_str(), 5, 58);
  kui_nes_zapper_set(nes.c_str(), 0, 1);
  seed("nes_keybinds_ini", "changed", read_all(nes));
  seed("nes_keybinds_ini", "no_camera", "[Player1]\na = Q\n[player1]\nb = lshift\n[zapper]\nmouse = YES\n[CAMERA]\n");

  const std::string cfg = tmp + "/input.cfg";
  remove(cfg.c_str());
  kui_n64_binds_init(cfg.c_str());
  kui_n64_binds_set(cfg.c_str(), 1, 2, 1, kN64JoyAxisMinus, 3);
  kui_n64_binds_set(cfg.c_str(), 0, 17, 0, kN64None, -1);
  seed("n64_input_cfg", "written", read_all(cfg));
  seed("n64_input_cfg", "odd_lines", "pad.Z.0=axis+:4\nkb.a.0=key:4\nkb.A.2=key:4\nkb.B.0=key:12x\nkb.START.1=key:7\n"
                                     "kb.START.0=none\nkb..0=key:1\nkb.A.0\n");

  const std::string gen = tmp + "/settings.ini";
  // Starts from a hand-written file instead of none, so that the bindings are written in among
  // other sections. Its details matter: [audio] follows the input section, one blank line holds
  // only spaces, key lines differ in their spacing, and the last line has no line end.
  testkit::write_text(gen, "[video]\nscale = 3\n\n[input.p1]\n  key.Down=7\nkey.Up = 5\n\n   \n[audio]\nvolume = 4");
  kui_genesis_binds_init(gen.c_str());
  kui_genesis_binds_set_pad(gen.c_str(), 0, 4, 2, 1, -1);
  kui_genesis_binds_set_key(gen.c_str(), 1, 7, 44);
  seed("genesis_settings_ini", "written", read_all(gen));
  seed("genesis_settings_ini", "odd_lines", "[Input.P1]\nkey.Up = 1\n[input.p1]\npad.A = axis:1:-\npad.B = axis:1\n"
                                            "pad.C = trigger\nkey.up = 3\n[input.p3\nkey.Start = 9\n");

  const std::string gb = tmp + "/runtime_prefs.ini";
  // The same idea for a flat file: one binding stands between lines that belong to other settings,
  // and the final line is left open, so that text added at the end has to deal with the missing
  // line end.
  testkit::write_text(gb, "volume=7\n# comment\n   keyboard.up.0 = key:26\nscale=2");
  kui_gb_binds_init(gb.c_str());
  kui_gb_binds_set_slot(gb.c_str(), 5, 1, 29);
  seed("gb_prefs_ini", "written", read_all(gb));
  seed("gb_prefs_ini", "duplicates", "keyboard.up.0=key:82\nkeyboard.a.0=key:82\nkeyboard.up.1=key:30\n"
                                     "keyboard.a.1=key:30\nkeyboard.b.0=key:abc\nkeyboard.start.0=off\n");
}

// Lines every store must read as its writer writes them: carriage returns
// at a line's end (more than one too), and lines longer than any old line
// buffer, a header among them. The NES case is the file whose keys a second
// start used to read differently.
std::string padded(const std::string &text, size_t width) { return text + std::string(width - text.size(), ' '); }

// Repeats one key line in three difficult places. The first is padded to 255 characters, so that
// two carriage returns and the newline bring it to 258 bytes; the second is padded to 300; the
// third follows a header of 302 characters and ends in a carriage return with no newline. A reader
// that takes that header whole has left the section by then. key_line must not be longer than 255
// characters, or the padding width wraps and the string constructor throws.
std::string line_hazards(const std::string &section, const std::string &key_line) {
  return "[" + section + "]\r\n" + padded(key_line, 255) + "\r\r\n# " + std::string(300, 'c') + "\r\n" +
         padded(key_line, 300) + "\n[" + std::string(300, 'h') + "]\r\n" + key_line + "\r";
}

void line_hazard_seeds() {
  // zoom_out stands below a 300-letter header, so it belongs to [camera] only for a reader that
  // loses such a header. zoom_in just above it is the ordinary case for comparison.
  seed("nes_keybinds_ini", "long_lines_and_cr",
       "[player1]\n" + padded("a = Left Shift", 255) + "\r\r\n[camera]\nzoom_in = X\n[" + std::string(300, 'h') +
           "]\nzoom_out = Y\n" + line_hazards("player2", "b = Space"));
  seed("psx_keybinds_ini", "long_lines_and_cr", line_hazards("player1", "cross = Space, Q"));
  // The N64 seeds above have keys without sections, so here the header lines are foreign lines
  // that the reader meets between its keys. The Game Boy case below works the same way.
  seed("n64_input_cfg", "long_lines_and_cr", line_hazards("x", "kb.A.0=key:44"));
  seed("genesis_settings_ini", "long_lines_and_cr", line_hazards("input.p1", "key.a = 44"));
  seed("gb_prefs_ini", "long_lines_and_cr", line_hazards("x", "keyboard.a.0=key:44"));
  seed("keybinds_ini", "long_lines_and_cr", line_hazards("player1", "start = Space"));
  seed("pad_binds_ini", "long_lines_and_cr", std::string(1, '\0') + line_hazards("mapping", "cross = b"));
}

// ---------------------------------------------------------------------------
// Font files: the test font, whole and as the first font of a collection.

void font_seeds() {
  const testkit::TestFont font = testkit::build_test_font();
  const std::string bytes(font.bytes.begin(), font.bytes.end());
  seed("font_file", "test_font", bytes);
  // A collection of one: its header, then the font with every table offset
  // moved by the header's 16 bytes.
  std::vector<uint8_t> moved = font.bytes;
  // Fonts store numbers with the high byte first; the number of tables is at offset 4 of the
  // font's header.
  const uint16_t tables = (uint16_t)(moved[4] << 8 | moved[5]);
  for (uint16_t i = 0; i < tables; i++) {
    // Table records start at offset 12 and take 16 bytes each, with the table's offset 8 bytes in:
    // the first is at 20, the second at 36.
    const size_t at = 12 + 16u * i + 8;
    const uint32_t offset = (uint32_t)moved[at] << 24 | (uint32_t)moved[at + 1] << 16 | moved[at + 2] << 8 | moved[at + 3];
    // Offsets inside a collection count from the start of the file, not of the font, so each one
    // must grow by the 16 bytes put in front. The tables themselves are not changed.
    testkit::put32(&moved, at, offset + 16);
  }
  // The tag, version 1.0, a count of one font and that font's offset, 16, which is also this
  // header's own length. A second font would need four more bytes here and a larger shift above.
  std::vector<uint8_t> collection = {'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 16};
  collection.insert(collection.end(), moved.begin(), moved.end());
  seed("font_file", "collection", std::string(collection.begin(), collection.end()));
}

// ---------------------------------------------------------------------------
// Pictures: PNG files of each pixel layout libpng's writer makes, TGA files
// of both kinds (plain and run-length, 24 and 32 bits, both row orders),
// and the headers that claim more than the launcher draws.

uint32_t crc32_of(const std::string &bytes, size_t from, size_t to) {
  // The CRC that PNG chunks use, over the bytes from `from` up to but not including `to`. It
  // starts from all ones and is inverted at the end, so an empty range gives 0.
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = from; i < to; i++) {
    c ^= (uint8_t)bytes[i];
    // 0u - (c & 1) is all ones when the lowest bit is set and 0 otherwise, so the polynomial is
    // mixed in only for a set bit, without a branch. Both halves of the expression read c before
    // the shift is stored.
    for (int k = 0; k < 8; k++) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

// Fills the pixels with a repeating byte pattern and lets libpng encode them, so the output is the
// same on every run with the same library. If libpng fails, the result is an empty string, which
// png_resized passes through untouched.
std::string png_of(int w, int h, uint32_t format) {
  png_image image;
  // libpng requires the structure to be cleared, with only the version and the picture's
  // description set, before the first call.
  memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  image.width = (png_uint_32)w;
  image.height = (png_uint_32)h;
  image.format = format;
  std::vector<uint8_t> px(PNG_IMAGE_SIZE(image));
  for (size_t i = 0; i < px.size(); i++) px[i] = (uint8_t)(i * 37 + 11);
  png_alloc_size_t size = 0;
  // With no buffer this call only reports the size needed; the second call writes into a string of
  // that size and sets size to the bytes really used, to which the string is then trimmed.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, px.data(), 0, nullptr)) return std::string();
  std::string out(size, '\0');
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, px.data(), 0, nullptr)) return std::string();
  out.resize(size);
  return out;
}

// The same PNG with other sizes in its header (and the header's CRC made
// good again).
std::string png_resized(std::string png, uint32_t w, uint32_t h) {
  // 33 bytes are the 8-byte signature and the complete IHDR chunk: 4 of length, 4 of type, 13 of
  // data and 4 of CRC. Anything shorter has no header to change.
  if (png.size() < 33) return png;
  for (int i = 0; i < 4; i++) {
    png[16 + i] = (char)(w >> (24 - 8 * i));
    png[20 + i] = (char)(h >> (24 - 8 * i));
  }
  // The CRC covers the chunk's type and data, bytes 12 to 28, and is stored in bytes 29 to 32. It
  // has to be computed after the sizes are set, or a reader would stop at a bad checksum and never
  // come to judge the size. The pixel data remains that of the small picture.
  const uint32_t crc = crc32_of(png, 12, 29);
  for (int i = 0; i < 4; i++) png[29 + i] = (char)(crc >> (24 - 8 * i));
  return png;
}

// Bytes left at zero mean no identification text and no colour map. Sizes are two bytes, low byte
// first. In the last byte 0x20 says that the top row comes first, and the 8 counts the alpha bits
// of a 32-bit pixel. Type 2 is plain true colour, type 10 the same run-length coded.
std::string tga_header(int type, int w, int h, int depth, bool top_down) {
  std::string t(18, '\0');
  t[2] = (char)type;
  t[12] = (char)w;
  t[13] = (char)(w >> 8);
  t[14] = (char)h;
  t[15] = (char)(h >> 8);
  t[16] = (char)depth;
  t[17] = (char)((top_down ? 0x20 : 0) | (depth == 32 ? 8 : 0));
  return t;
}

void picture_seeds() {
  seed("picture", "rgba.png", png_of(4, 3, PNG_FORMAT_RGBA));
  seed("picture", "rgb.png", png_of(5, 2, PNG_FORMAT_RGB));
  seed("picture", "gray.png", png_of(3, 3, PNG_FORMAT_GRAY));
  seed("picture", "gray_alpha.png", png_of(2, 3, PNG_FORMAT_GA));
  seed("picture", "rgba16.png", png_of(2, 2, PNG_FORMAT_LINEAR_RGB_ALPHA));
  seed("picture", "claims_8000.png", png_resized(png_of(4, 3, PNG_FORMAT_RGBA), 8000, 8000));
  seed("picture", "claims_2048.png", png_resized(png_of(4, 3, PNG_FORMAT_RGBA), 2048, 2048));
  for (int depth : {24, 32}) {
    const std::string d = std::to_string(depth);
    std::string plain = tga_header(2, 3, 2, depth, false);
    // Six pixels, 3 by 2: 18 bytes at 24 bits and 24 bytes at 32, exactly what the header
    // promises.
    for (int i = 0; i < 6 * depth / 8; i++) plain += (char)(i * 29 + 3);
    seed("picture", "plain" + d + ".tga", plain);
    // Changes only the row order and keeps the pixel bytes, so the two files show the same picture
    // upside down to each other.
    plain[17] = (char)(plain[17] | 0x20);
    seed("picture", "plain" + d + "_top_down.tga", plain);
    // A run of 3, then 3 raw pixels.
    std::string rle = tga_header(10, 3, 2, depth, true);
    // The high bit marks a run and the low seven bits hold the count less one: 0x82 repeats the
    // one pixel after it 3 times, and 0x02 below announces 3 pixels stored in full. Together they
    // fill the 6 pixels of the header.
    rle += (char)0x82;
    rle += std::string((size_t)depth / 8, '\x40');
    rle += (char)0x02;
    for (int i = 0; i < 3 * depth / 8; i++) rle += (char)(i * 17 + 5);
    seed("picture", "rle" + d + ".tga", rle);
  }
  // One run over the whole of a picture far larger than the launcher draws.
  std::string huge = tga_header(10, 0xFFFF, 0xFFFF, 32, false) + std::string(59, '\xFF');
  // At 4 bytes a pixel the claimed size comes to 17,179,344,900 bytes, more than 32 bits can
  // count, while only 59 bytes follow the header.
  seed("picture", "claims_65535.tga", huge);
  // A largest value of 65535 means two bytes per sample, so this header claims 8000 * 8000 * 3 * 2
  // = 384,000,000 bytes with no pixel data behind it.
  seed("picture", "pnm_16_bit", std::string("P6\n8000 8000\n65535\n"));
}

// ---------------------------------------------------------------------------
// INI writer: files, and the key written into them.

void ini_write_seeds(const std::vector<std::pair<std::string, std::string>> &configs) {
  // An input is a flag byte followed by section, key, value and file text, joined with NULs. The
  // text comes last so that the three short fields can be cut off first.
  struct Case {
    const char *name;
    const char *section, *key, *value;
    std::string text;
  };
  const Case cases[] = {
      {"no_file", "Graphics", "WindowScale", "3", ""},
      {"lower_case_header", "Graphics", "WindowScale", "3", "# top\n[graphics]\nwindowscale=2\nFullscreen=0\n"},
      {"spaced_header", "Graphics", "WindowScale", "3", "[ Graphics ]\nWindowScale=2\n"},
      {"longer_key", "Graphics", "WindowScale", "3", "[Graphics]\nWindowScaleMax=8\nWindowScale  \t= 2\n"},
      {"hash_comment", "Graphics", "WindowScale", "3", "[Graphics]\n#WindowScale=2\n# WindowScale = 4\n"},
      {"semicolon_comment", "Graphics", "WindowScale", "3", "[Graphics]\n;WindowScale=2\n##WindowScale=1\n\n"},
      {"twice", "Graphics", "WindowScale", "3", "[Graphics]\nWindowScale=1\nWindowScale=2\n"},
      {"other_section", "Graphics", "WindowScale", "3", "[Sound]\nWindowScale=1\n[Graphics]\nFullscreen=0\n"},
      {"header_follows", "Graphics", "WindowScale", "3", "[Graphics]\n[Sound]\nVolume=1\n"},
      {"blank_tail", "Graphics", "WindowScale", "3", "[Graphics]\nFullscreen=1\n\n\n[Sound]\n"},
      {"no_final_newline", "Sound", "Volume", "50", "[Graphics]\nWindowScale=2"},
      {"ends_blank", "Sound", "Volume", "50", "[Graphics]\nWindowScale=2\n\n"},
      {"crlf", "Graphics", "Fullscreen", "1", "[Graphics]\r\nWindowScale=2\r\nFullscreen=0\r\n"},
      {"absent_value", "Controller", "GuidP1", "", "[Controller]\nGuidP1 = abc\n"},
      {"same_header_twice", "Graphics", "VSync", "1", "[Graphics]\nA=1\n[Graphics]\nVSync=0\n"},
      {"long_names", "SectionWithAVeryLongNameThatGoesOnAndOnAndOnAndOnAndOnAndOnAndOnAndOnAndOnAndOnAndOnAndOn",
       "K", "V", "[x]\n"},
  };
  for (const Case &c : cases) {
    // The flag separates a file that does not exist from one that is empty, which the text alone
    // cannot show. It is chosen by the case's name, so renaming "no_file" would change what the
    // seed means.
    const bool missing = std::string(c.name) == "no_file";
    std::string s(1, missing ? '\1' : '\0');
    seed("ini_write", c.name, s + nul_joined({c.section, c.key, c.value, c.text}));
  }
  for (const auto &[name, text] : configs) {
    // The prefix keeps names apart: both lists have a "crlf", and without it the second would
    // replace the first.
    seed("ini_write", "config_" + name, std::string(1, '\0') + nul_joined({"Controller", "GuidP2", "0300abcd", text}));
  }
}

// ---------------------------------------------------------------------------

void rom_cfg_seeds() {
  struct Case {
    const char *name;
    uint16_t size;
    std::string text;
  };
  // The sizes lie on both sides of the text's length: "/a/long/path/to/a/rom.sfc" against 8 bytes,
  // 1155 characters of path against 1099, and then 2, 1 and 0 for a buffer with room for one
  // character, for the terminator alone, and for nothing. "nul_inside" gives its length
  // explicitly, because the text would otherwise end at its own NUL.
  const Case cases[] = {
      {"path", 1024, "/home/player/roms/Brindlewick (USA).sfc\n"},
      {"crlf", 1024, "C:\\Games\\Brindlewick (USA).smc\r\n"},
      {"line_end_only", 1024, "\n"},
      {"no_line_end", 256, "roms/Brindlewick (USA).sfc"},
      {"two_lines", 512, "first.sfc\nsecond.sfc\n"},
      {"cut_by_buffer", 8, "/a/long/path/to/a/rom.sfc\n"},
      {"tiny_buffer", 2, "x\n"},
      {"one_byte_buffer", 1, "x\n"},
      {"no_buffer", 0, "x\n"},
      {"long_path", 1099, "/" + std::string(1150, 'p') + ".sfc\n"},
      {"nul_inside", 1024, std::string("abc\0def\n", 8)},
      {"carriage_returns", 64, "rom.sfc\r\r\r\n"},
  };
  for (const Case &c : cases) {
    std::string s;
    // Low byte first: 1099 is 0x044B and becomes 4B 04.
    s += (char)(c.size & 0xFF);
    s += (char)(c.size >> 8);
    seed("rom_cfg", c.name, s + c.text);
  }
}

void diag_script_seeds() {
  std::string many, too_many, too_long;
  // Builds 64 entries, 0:START to 630:START, with a comma before all but the first. One entry more
  // gives the next case, so the two differ only in the count.
  for (int i = 0; i < 64; i++) many += (i ? "," : "") + std::to_string(i * 10) + ":START";
  too_many = many + ",700:A";
  // One valid entry and 2100 spaces: 2103 characters. The 64-entry script has only 628, so this
  // case is about length alone and the other two about the count.
  too_long = "1:A" + std::string(2100, ' ');
  const std::pair<const char *, std::string> cases[] = {
      {"single", "100:START"},
      {"range", "10-20:P2_A"},
      {"mixed", "0-0:P1_SELECT,30:B,40-45:P2_RIGHT"},
      {"every_button", "1:B,2:Y,3:SELECT,4:START,5:UP,6:DOWN,7:LEFT,8:RIGHT,9:A,10:X,11:L,12:R"},
      {"sixty_four", many},
      {"sixty_five", too_many},
      {"negative", "-1:A"},
      {"end_before_start", "5-3:A"},
      {"unknown_button", "1:Q"},
      {"lower_case", "1:start"},
      {"not_a_number", "abc"},
      {"empty_entry", "1:A,,2:B"},
      {"largest_frame", "2147483647:A"},
      {"too_long", too_long},
  };
  for (const auto &[name, text] : cases) seed("diag_script", name, text);
}

// ---------------------------------------------------------------------------
// Packed meshes: the builder's blobs, and copies damaged where the loader's
// checks sit.

void mesh_seeds() {
  using namespace testkit;
  // Converts through iterators, since a blob contains zero bytes that would end a C string.
  auto put = [](const std::string &name, const MeshBlob &b) { seed("mesh_blob", name, std::string(b.begin(), b.end())); };
  const MeshBlob minimal = mesh_minimal_blob(), sample = mesh_sample_blob();
  put("minimal", minimal);
  put("sample", sample);
  put("grid_textured", mesh_grid_blob(4, 3, 0.5f, 4, kHostMeshBilinear | kHostMeshShade));
  put("grid_blended", mesh_grid_blob(3, 3, 1.0f, 0, kHostMeshBlend | kHostMeshLit | kHostMeshCullBack));
  MeshBlob b = sample;
  mesh_set_u32(b, mesh_u32(b, kMeshLimbsOffset) + 32, 2);  // limbs 1 and 2 each other's parent
  put("cycle", b);
  // Each case starts again from an intact blob. Without this the damages would add up, and a
  // loader that stops at the first would never reach the check the later case is meant for.
  b = sample;
  mesh_set_u32(b, mesh_u32(b, kMeshPosesOffset) + 44, 0xFFFFFFFFu);  // pose range wraps in 32 bits
  put("pose_wraps", b);
  b = sample;
  mesh_set_u32(b, mesh_u32(b, kMeshTexturesOffset) + 12 + 8, 0xFFFFFFFFu);  // texel range wraps
  put("texels_wrap", b);
  b = sample;
  // Overwrites the header's own field, not something inside the section: a start of 0xFFFFFFFC
  // plus a length of 4 is already 0 in 32 bits. The cases above instead read a section's start
  // from the header and damage a record inside it.
  mesh_set_u32(b, kMeshTrianglesOffset, 0xFFFFFFFCu);  // section end wraps
  put("section_wraps", b);
  b = sample;
  mesh_set_f32(b, mesh_u32(b, kMeshTrianglesOffset) + 4, 1000000.0f);  // largest coordinate
  put("far_vertex", b);
  b = minimal;
  b.resize(84);
  // The size the blob states has to agree with its new length, so that the loader's attention goes
  // to the sections that are gone and not to a plain size mismatch.
  mesh_set_u32(b, kMeshTotalSize, 84);
  put("header_only", b);
}

// ---------------------------------------------------------------------------
// A source cut from a fixture cartridge image, and patches of every kind for
// it: ordinary ones, damaged ones, and the two that ask for gigabytes.
void rom_patch_seeds() {
  const std::vector<uint8_t> image = CartBuilder::dsp_hirom().build();
  // Takes 0x200 bytes before the header and the 0x40 of the header itself, 576 bytes in all, so
  // the header starts at 0x200 in the source.
  const testkit::PatchBytes source(image.begin() + 0xFFC0 - 0x200, image.begin() + 0xFFC0 + 0x40);  // header
  // The source's length comes first, in two bytes with the low one first (576 is 40 02), and tells
  // the reader where the patch begins; the patch takes the rest. A source must therefore be
  // shorter than 65536 bytes.
  auto input = [&](const testkit::PatchBytes &src, const testkit::PatchBytes &patch) {
    std::string s;
    s += (char)(src.size() & 0xFF);
    s += (char)(src.size() >> 8);
    s.append(src.begin(), src.end());
    s.append(patch.begin(), patch.end());
    return s;
  };
  testkit::PatchBytes target = source;
  // One changed byte and six added ones make a target of 582 bytes, enough to need every BPS
  // action below.
  target[0x1C0] ^= 0xFF;
  target.insert(target.end(), {1, 2, 3, 3, 3, 3});
  testkit::Bps bps;
  // The actions must cover the target without a gap: 448 bytes kept, 1 new, then 576 - 449 = 127
  // copied from offset 449, which ends at the source's length. The next line adds 3 + 3 for the
  // tail: 582.
  bps.source_read(0x1C0).target_read({target[0x1C0]}).source_copy(source.size() - 0x1C1, 0x1C1);
  // Offset 578 holds the 3 written last, and the copy starts writing at 579, so it reads its own
  // output: a decoder must copy byte by byte, as a block copy of three bytes would take two that
  // are not written yet.
  bps.target_read({1, 2, 3}).target_copy(3, (int64_t)source.size() + 2);  // repeats the byte just written
  const testkit::PatchBytes good_bps = bps.build(source, target);
  // A BPS patch ends with three 4-byte checksums, so five bytes less cut into these and leave the
  // actions whole.
  testkit::PatchBytes cut_bps(good_bps.begin(), good_bps.end() - 5);
  testkit::PatchBytes bad_crc = good_bps;
  // The last byte belongs to the checksum over the patch itself, so one flipped bit spoils that
  // one and leaves the source's and target's checksums right.
  bad_crc.back() ^= 1;
  // Cases that go past the source or stop early are built on purpose: one record starts 16 bytes
  // beyond the end and leaves a gap, "ips_without_eof" takes the raw bytes instead of calling
  // done(), and an empty source gives a length of 00 00.
  const struct {
    const char *name;
    testkit::PatchBytes src, patch;
  } cases[] = {
      {"ips_records", source, testkit::Ips().record(0x10, {0xAA, 0xBB}).run(0x40, 8, 0x55).done()},
      {"ips_past_the_end", source, testkit::Ips().record((uint64_t)source.size() + 16, {0x01}).done()},
      {"ips_without_eof", source, testkit::Ips().record(0x20, {0x99}).bytes},
      {"ips_empty_source", {}, testkit::Ips().run(0, 64, 0x11).done()},
      {"ips32_records", source, testkit::Ips(true).record(0x100, {1, 2, 3}).run(0x300, 4, 7).done()},
      {"bps_all_actions", source, good_bps},
      {"bps_cut", source, cut_bps},
      {"bps_bad_crc", source, bad_crc},
      {"ips32_asks_4gib", source, testkit::ips32_asking_4gib()},
      {"bps_asks_4gib", source, testkit::bps_asking_4gib(source)},
  };
  for (const auto &c : cases) seed("rom_patch", c.name, input(c.src, c.patch));
}

}  // namespace

// ---------------------------------------------------------------------------
// moderation.ini: the module's own file and hand-edited ones.

void moderation_seeds(const std::string &tmp) {
  // The module is given a folder and keeps its file inside it, so the folder must exist before the
  // load. The three set calls then fill the file that is read back, one with characters outside
  // ASCII and one with an empty name.
  const std::string dir = tmp + "/moderation";
  std::filesystem::create_directories(dir);
  korvex_moderation_load(dir.c_str());
  korvex_moderation_set("acct-1", "Ann", kModerationIgnored);
  korvex_moderation_set("acct-2", "Bob \xF0\x9F\x98\x80", kModerationBlocked);
  korvex_moderation_set("acct-3", "", kModerationBlocked);
  seed("moderation_ini", "written", read_all(dir + "/moderation.ini"));
  const struct {
    const char *name;
    const char *text;
  } cases[] = {
      {"sections", "[ignored]\na = Ann\n\n[blocked]\nb=Bob\nc =\n"},
      {"wrong_headers", "[Ignored]\na = A\n[blocked] \nb = B\n[blocked]x\nc = C\n"},
      {"comments_and_blanks", "# [blocked]\n; x = y\n[blocked]\n  # z = w\n\t\n= nobody\nbare\n"},
      {"long_id", "[blocked]\naaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa = 39\naaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa = 40\n"},
      {"controls", "[ignored]\n\x01[blocked] = x\nid = a\x7F\x1B[b\r\n[blocked]\n\x02#c = d\n"},
      {"crlf", "[ignored]\r\na = b = c\r\n"},
  };
  for (const auto &c : cases) seed("moderation_ini", c.name, c.text);
  std::string many = "[blocked]\n";
  for (int i = 0; i < 514; i++) many += "id" + std::to_string(i) + " = n\n";
  seed("moderation_ini", "full", many);
  // The line after the long one is what matters: a reader must find its way back to "after = y"
  // instead of taking the rest of the long line for an entry.
  seed("moderation_ini", "long_line", "[ignored]\n" + std::string(600, 'q') + " = x\nafter = y\n");
}

// ---------------------------------------------------------------------------
// Endpoint texts: port (2 bytes), buffer size (1 byte), text.

void endpoint_seeds() {
  const struct {
    const char *name;
    int port;
    int size;
    const char *text;
  } cases[] = {
      {"plain", 7781, 32, "10.0.0.2:7777"},   {"no_host", 7781, 32, ":7777"},
      {"ipv6", 7790, 64, "fe80::1:7777"},     {"no_port", 7777, 32, "10.0.0.2"},
      {"trailing", 7777, 32, "10.0.0.2:7790x"}, {"cut", 65535, 12, "192.168.100.200:1"},
      {"zero_port", 0, 32, "h:0"},            {"tiny", 7777, 3, "h:1"},
      {"lan", 7777, 96, "lan:10.0.0.2:7777"},
  };
  for (const auto &c : cases) {
    std::string s;
    s += (char)(c.port & 0xFF);
    s += (char)(c.port >> 8);
    s += (char)c.size;
    s += c.text;
    seed("endpoint", c.name, s);
  }
  // Written by hand because its text is built at run time. The prefix is port 0x1E61 = 7777, low
  // byte first, and size 0x80 = 128, which has room for the 95 characters that follow.
  seed("endpoint", "long_host", std::string("\x61\x1e\x80", 3) + std::string(90, 'h') + ":7777");
}

// Snapshot-file descriptions (fuzz_savestate.cpp): the state whole, cut,
// with its checksum made right after changes to the header, the image's
// digest, the snapshot inside, work RAM and the place; the same for the
// older form (flag 8); and a few files given whole.
void savestate_seeds() {
  // Writes one flags byte, the cut as four bytes with the low one first (150000 becomes F0 49 02
  // 00), and then each change as a four-byte offset, a one-byte count and its bytes. A change can
  // thus hold at most 255 bytes. The seeds not meant to be cut pass 0xFFFFFFFF.
  auto desc = [](uint8_t flags, uint32_t cut, std::initializer_list<std::pair<uint32_t, std::string>> changes) {
    std::string s(1, (char)flags);
    for (int k = 0; k < 4; k++) s += (char)(cut >> (8 * k));
    for (const auto &[offset, bytes] : changes) {
      for (int k = 0; k < 4; k++) s += (char)(offset >> (8 * k));
      s += (char)bytes.size();
      s += bytes;
    }
    return s;
  };
  seed("savestate", "whole", desc(2, 0xFFFFFFFFu, {}));
  seed("savestate", "cut_half", desc(0, 150000, {}));
  seed("savestate", "cut_resealed", desc(6, 200000, {}));
  seed("savestate", "snapshot_version", desc(2, 0xFFFFFFFFu, {{76, std::string("\x08", 1)}}));
  seed("savestate", "work_ram", desc(2, 0xFFFFFFFFu, {{180000, "fuzzing"}}));
  seed("savestate", "header_version", desc(0, 0xFFFFFFFFu, {{4, std::string("\x09", 1)}}));
  seed("savestate", "other_image", desc(2, 0xFFFFFFFFu, {{24, "another"}}));
  seed("savestate", "place", desc(2, 0xFFFFFFFFu, {{56, std::string("\xFF\xFF\xFF\x01", 4)}}));
  seed("savestate", "frame_start", desc(2, 0xFFFFFFFFu, {{68, std::string("\x01", 1)}}));
  seed("savestate", "older_whole", desc(8 | 2, 0xFFFFFFFFu, {}));
  seed("savestate", "older_cut", desc(8 | 6, 100000, {}));
  seed("savestate", "older_work_ram", desc(8 | 2, 0xFFFFFFFFu, {{150000, "fuzzing"}}));
  seed("savestate", "older_place", desc(8 | 2, 0xFFFFFFFFu, {{20, std::string("\xFF\xFF\xFF\x01", 4)}}));
  // Flag byte 1 is followed by the file's content itself, not by a cut and changes. The explicit
  // lengths are needed in this group because several of the contents hold zero bytes, at which a
  // plain literal would end.
  seed("savestate", "raw_text", std::string("\x01not a save state", 17));
  seed("savestate", "raw_bare_snapshot", std::string("\x01SLTR\x09\x00\x00\x00", 9));
  seed("savestate", "raw_file_header", std::string("\x01SLTR\x0a\x00\x00\x00\x48\x00\x00\x00", 13));
  // The literal is split because a hex escape takes as many hex digits as follow: unsplit, the B
  // would be read as part of \x01.
  seed("savestate", "raw_header", std::string("\x01" "BWSS\x01\x00\x00\x00\x28\x00\x00\x00", 13));
}

// ---------------------------------------------------------------------------
// Snapshots, in the described form fuzz_snapshot reads: loading board,
// making board (0 DSP-1 HiROM, 1 CX4, 2 SA-1, 3 SuperFX, 4 S-DD1), version
// index (0: 9, 1: 8, 2: 7, 3: 6, 5: 5, 6: 10), flags (1 cut to the
// version's layout, 2 older layout, 4 through a file, 8 bad magic), a
// 32-bit change of length, MDMAEN, then patches (block, 16-bit offset,
// count, bytes; blocks: 0 header, 1 CPU, 2 audio, 3 DMA, 4 PPU, 5 cartridge,
// 6 console, 7 work RAM, 8 port, 9 serial latches, 10 joypads).

std::string snapshot_input(int loader, int maker, int version_index, int flags, int32_t delta,
                           const std::string &patches = "") {
  // The fixed part is always 9 bytes, so patches start at offset 9, and any number of them can
  // follow one after another. The change of length is sent as a 32-bit two's complement number,
  // low byte first: -1 becomes FF FF FF FF.
  std::string s;
  s += (char)loader;
  s += (char)maker;
  s += (char)version_index;
  s += (char)flags;
  for (int k = 0; k < 4; k++) s += (char)(uint8_t)((uint32_t)delta >> (8 * k));
  s += (char)0x01;  // MDMAEN
  return s + patches;
}

// The one-byte count tells the reader where the next patch starts, so at most 255 bytes fit in
// one. patch(3, 210, {...}) begins 03 D2 00 and then the count.
std::string patch(int block, int offset, std::initializer_list<uint8_t> bytes) {
  std::string p;
  p += (char)block;
  p += (char)(offset & 0xFF);
  p += (char)(offset >> 8);
  p += (char)bytes.size();
  for (uint8_t b : bytes) p += (char)b;
  return p;
}

void snapshot_seeds() {
  // The position in this array is the board number written into the input, so the order must stay
  // that of the format: 0 for dsp1 up to 4 for sdd1. Reordering it would give seeds names that do
  // not match their contents.
  const char *const boards[] = {"dsp1", "cx4", "sa1", "superfx", "sdd1"};
  for (int b = 0; b < 5; b++) {
    const std::string n = boards[b];
    seed("snapshot", n + "_v9", snapshot_input(b, b, 0, 0, 0));
    seed("snapshot", n + "_v8", snapshot_input(b, b, 1, 1, 0));
    seed("snapshot", n + "_v7", snapshot_input(b, b, 2, 1, 0));
    // Flags 3 are 1 and 2 together: cut to the version's layout, and in the older layout. Each
    // board gets five seeds of its own and four from the others, 45 in all.
    seed("snapshot", n + "_v6_older_layout", snapshot_input(b, b, 3, 3, 0));
    seed("snapshot", n + "_v9_file", snapshot_input(b, b, 0, 4, 0));
    // Every other board's snapshot into this board's console.
    for (int m = 0; m < 5; m++)
      if (m != b) seed("snapshot", std::string(boards[m]) + "_into_" + n, snapshot_input(b, m, 0, 0, 0));
  }
  seed("snapshot", "appended_1", snapshot_input(0, 0, 0, 0, 1));
  seed("snapshot", "appended_100", snapshot_input(0, 0, 0, 4, 100));
  seed("snapshot", "appended_65536", snapshot_input(0, 0, 0, 0, 65536));
  seed("snapshot", "short_1", snapshot_input(0, 0, 0, 0, -1));
  // Index 3 labels the snapshot as version 6, but without flag 1 it keeps the full layout, so the
  // label and the length disagree.
  seed("snapshot", "v9_relabelled_6", snapshot_input(0, 0, 3, 0, 0));
  seed("snapshot", "v9_relabelled_7_file", snapshot_input(0, 0, 2, 4, 0));
  seed("snapshot", "v7_older_layout", snapshot_input(0, 0, 2, 3, 0));
  seed("snapshot", "version_10", snapshot_input(0, 0, 6, 0, 0));
  seed("snapshot", "bad_magic", snapshot_input(0, 0, 0, 8, 0));
  // Counts and indexes out of the console's range.
  seed("snapshot", "dma_wait_huge", snapshot_input(0, 0, 0, 0, 0, patch(3, 210, {0xF8, 0xFF, 0xFF, 0x7F, 1})));
  // Low byte first these are 0x80000001, which as a signed 32-bit number is -2147483647. The case
  // before it has 0x7FFFFFF8, only 7 below the largest such number, so that a small addition
  // overflows.
  seed("snapshot", "dma_wait_negative", snapshot_input(0, 0, 0, 4, 0, patch(3, 210, {0x01, 0x00, 0x00, 0x80})));
  seed("snapshot", "dma_old_wait_huge",
       snapshot_input(0, 0, 2, 3, 0, patch(3, 210, {0xF0, 0xFF, 0xFF, 0x7F, 1})));
  seed("snapshot", "dma_modes_and_flags",
       snapshot_input(0, 0, 0, 0, 0, patch(3, 14, {0x40, 0x02, 0xFF, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0xFE})));
  seed("snapshot", "beam_off_grid", snapshot_input(0, 0, 0, 0, 0, patch(6, 0, {0xFF, 0xFF, 0xFF, 0xFF})));
  seed("snapshot", "wram_port_wide", snapshot_input(0, 0, 0, 0, 0, patch(8, 0, {0xFF, 0xFF, 0xFF, 0xFF})));
  seed("snapshot", "ppu_tag", snapshot_input(0, 0, 0, 0, 0, patch(4, 0, {'Q'})));
  seed("snapshot", "ppu_size", snapshot_input(0, 0, 0, 4, 0, patch(4, 4, {0x61})));
  seed("snapshot", "cart_block", snapshot_input(0, 0, 0, 0, 0, patch(5, 2048, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})));
  seed("snapshot", "sdd1_block", snapshot_input(4, 4, 0, 0, 0, patch(5, 8192, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})));
  seed("snapshot", "superfx_block", snapshot_input(3, 3, 0, 0, 0, patch(5, 65536, {0xFF, 0xFF, 0xFF, 0xFF})));
}

// ---------------------------------------------------------------------------
// DMA and HDMA set-ups, in the form fuzz_dma_frame reads: $4300-$437F,
// HDMAEN, two MDMAEN writes (value, line, dot / 8), MPYL, the work-RAM
// port address, then work RAM.

struct DmaSetup {
  // Eight channels of 16 registers each, in address order: channel c begins at 16 * c, which is
  // $4300 + 0x10 * c.
  uint8_t regs[0x80] = {};
  uint8_t hdmaen = 0;
  uint8_t mdmaen[2][3] = {};
  uint8_t mpyl = 0;
  // Low, middle and high byte: the port starts at work-RAM offset 0x1000 unless a set-up changes
  // it.
  uint8_t wram_port[3] = {0x00, 0x10, 0x00};
  std::string wram;

  // Writes the first eight registers of channel c (0 to 7) and leaves the other eight as they are.
  // The address is split low byte first, so 0x7E0100 becomes 00 01 7E. HDMA takes it as the start
  // of its table, and for an indirect table ind_bank is the bank of the data.
  void channel(int c, uint8_t dmap, uint8_t b_adr, uint32_t a, uint16_t size, uint8_t ind_bank = 0) {
    uint8_t *r = regs + 16 * c;
    r[0] = dmap;
    r[1] = b_adr;
    r[2] = (uint8_t)a;
    r[3] = (uint8_t)(a >> 8);
    r[4] = (uint8_t)(a >> 16);
    r[5] = (uint8_t)size;
    r[6] = (uint8_t)(size >> 8);
    r[7] = ind_bank;
  }
  // 128 + 1 + 6 + 1 + 3 bytes, so work RAM always begins at offset 139. The lengths are given
  // explicitly because registers left at 0 would end a C string.
  std::string bytes() const {
    std::string s((const char *)regs, sizeof regs);
    s += (char)hdmaen;
    for (const auto &w : mdmaen) s.append((const char *)w, 3);
    s += (char)mpyl;
    s.append((const char *)wram_port, 3);
    return s + wram;
  }
};

void dma_frame_seeds() {
  {
    DmaSetup d;  // B to A onto MDMAEN, reading MPYL = 1
    // One byte goes from $2134 (MPYL) to $420B (MDMAEN). Its value is 1, so the running channel 0
    // asks for itself again.
    d.channel(0, 0x80, 0x34, 0x00420B, 1);
    d.mdmaen[0][0] = 0x01;
    d.mpyl = 0x01;
    seed("dma_frame", "b_to_a_onto_mdmaen", d.bytes());
  }
  {
    DmaSetup d;  // fixed B to A onto its own count, reading MPYL = 2
    d.channel(0, 0x88, 0x34, 0x004305, 3);
    d.mdmaen[0][0] = 0x01;
    d.mpyl = 0x02;
    seed("dma_frame", "fixed_onto_own_count", d.bytes());
  }
  {
    DmaSetup d;  // B to A over all of channel 3's registers
    // The data come from $2180, the work-RAM port, and land on $4330 to $433F, the registers of
    // the channel that is moving them. The values 1 to 16 put there below replace its mode with 1,
    // its source address with 3, 4, 5 and its count with 6, 7 while it runs.
    d.channel(3, 0x80, 0x80, 0x804330, 16);
    d.mdmaen[0][0] = 0x08;
    d.mdmaen[0][1] = 100;
    d.wram_port[1] = 0x01;  // WMDATA reads $0100 on
    d.wram = std::string(0x100, '\x11');
    for (int k = 1; k <= 16; k++) d.wram += (char)k;
    seed("dma_frame", "b_to_a_onto_channel_registers", d.bytes());
  }
  {
    DmaSetup d;  // HDMA table on RDNMI..JOY4H
    d.channel(1, 0x00, 0x80, 0x004210, 0);
    d.hdmaen = 0x02;
    seed("dma_frame", "hdma_table_on_cpu_registers", d.bytes());
  }
  {
    DmaSetup d;  // HDMA indirect data from HVBJOY
    d.channel(2, 0x40, 0x80, 0x7E0100, 0, 0x00);
    d.hdmaen = 0x04;
    // The table lies at work-RAM offset 0x100, where the channel's address points. Each entry is a
    // line count of 0x81 (one line, repeat bit set) and a pointer with its low byte first, $4212
    // and then $4210; the final 0 ends the table. The length 7 keeps that last zero.
    d.wram = std::string(0x100, '\0') + std::string("\x81\x12\x42\x81\x10\x42\x00", 7);
    seed("dma_frame", "hdma_indirect_from_hvbjoy", d.bytes());
  }
  {
    DmaSetup d;  // what a game does: VRAM and CGRAM uploads, an HDMA gradient
    d.channel(0, 0x01, 0x18, 0x7E0200, 0x100);
    d.channel(1, 0x00, 0x22, 0x7E0300, 0x20);
    d.channel(2, 0x03, 0x21, 0x7E0000, 0);
    d.hdmaen = 0x04;
    d.mdmaen[0][0] = 0x03;
    d.mdmaen[0][1] = 230;
    d.mdmaen[1][0] = 0x01;
    d.mdmaen[1][1] = 240;
    // 28 entries of 8 lines cover 224 lines. Mode 3 writes two bytes to $2121 and two to $2122, so
    // each entry is the count, colour index 0 twice, and a colour with its low byte first: n = 9
    // gives 24 01, that is 0x0124.
    for (int n = 0; n < 28; n++) d.wram += std::string("\x08\0\0", 3) + (char)(n << 2) + (char)(n >> 3);
    // Ends the table at offset 140; without it HDMA would go on into the filler and read that as
    // further entries.
    d.wram += '\0';
    // Fills up to 0x400, which gives the two uploads something to read at 0x200 and 0x300. It must
    // come after the table is complete, as the table has to start at offset 0.
    d.wram.resize(0x400, '\x5A');
    seed("dma_frame", "uploads_and_gradient", d.bytes());
  }
  {
    DmaSetup d;  // every register as reset leaves it
    memset(d.regs, 0xFF, sizeof d.regs);
    d.hdmaen = 0xFF;
    d.mdmaen[0][0] = 0xFF;
    seed("dma_frame", "all_ones", d.bytes());
  }
}

// Returns 2 for a wrong call and 1, through exit, when a seed cannot be made. The file-system
// calls here use the forms that throw, so an error in one of them also stops the run.
int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  s_root = argv[1];
  // Deletes everything in the named folder, whatever put it there, so that seeds dropped or
  // renamed since an earlier run do not stay in the corpus.
  std::filesystem::remove_all(s_root);
  std::filesystem::create_directories(s_root);
  const std::string tmp = s_root + "/.work";
  std::filesystem::create_directories(tmp);

  cart_seeds();
  rom_file_seeds();
  // Kept in a variable because the INI writer's seeds need the same texts further down.
  const auto configs = config_files(tmp);
  config_seeds(configs);
  keybinds_seeds(tmp);
  binding_store_seeds(tmp);
  line_hazard_seeds();
  font_seeds();
  picture_seeds();
  ini_write_seeds(configs);
  rom_cfg_seeds();
  diag_script_seeds();
  mesh_seeds();
  rom_patch_seeds();
  moderation_seeds(tmp);
  endpoint_seeds();
  savestate_seeds();
  snapshot_seeds();
  dma_frame_seeds();

  // The stores' working files lie inside the output folder and are not seeds, so they have to go
  // before the run ends, but only after the last seeder that uses tmp.
  std::filesystem::remove_all(tmp);
  printf("fuzz seeds: %d files in %s\n", s_written, s_root.c_str());
  return 0;
}
