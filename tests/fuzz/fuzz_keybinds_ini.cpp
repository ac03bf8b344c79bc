// keybinds.ini as both binding modules read it: the game's (12 rows) and
// the launcher's (16 rows). The input is the file.
//
// Invariants: no crash, no read or write outside the buffers; init of an
// existing file loads it; every binding is 0 or a valid scancode and is the
// one the reading rules give (a small model of them below); a second load
// reads the same and changes nothing; the game's
// module agrees with the launcher's on the twelve rows they share; a file
// the module saves reads back to the same bindings; the pad words hold
// exactly the bound buttons.
#include <SDL.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "host/keybinds.h"
#include "launcher/binds/korvexui_keybinds.h"
#include "services/keybinds_file.h"

namespace {

const char *const kRows[16] = {"a",  "b",    "x",    "y",     "l",  "r",  "start", "select",
                               "up", "down", "left", "right", "l2", "r2", "l3",    "r3"};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string trim(const std::string &s) {
  size_t a = 0, b = s.size();
  while (a < b && is_space(s[a])) a++;
  while (b > a && is_space(s[b - 1])) b--;
  return s.substr(a, b - a);
}

// The reading rules over `rows` rows, starting from `codes`.
void model_load(const std::string &file, int rows, int32_t codes[2][16]) {
  int player = -1;
  for (const std::string &raw : fuzzkit::text_lines(file)) {
    std::string line = trim(std::string(raw.c_str()));
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line[0] == '[') {
      std::string name = line.substr(1, line.find(']') == std::string::npos ? std::string::npos : line.find(']') - 1);
      player = name == "player1" ? 0 : name == "player2" ? 1 : -1;
      continue;
    }
    size_t eq = line.find('=');
    if (eq == std::string::npos || player < 0) continue;
    std::string key = trim(line.substr(0, eq));
    for (char &c : key) c = (char)tolower((unsigned char)c);
    const std::string value = trim(line.substr(eq + 1));
    for (int row = 0; row < rows; row++) {
      if (key == kRows[row]) {
        codes[player][row] = quellforge_keybinds_scancode_from_value(value.c_str());
        break;
      }
    }
  }
}

struct Module {
  const char *name;
  int rows;
  void (*reset)(int player);
  int (*init)(const char *path);
  int (*save)();
  int (*get)(int player, int row);
};

const Module kModules[2] = {
    {"game", kKeybindsButtons, keybinds_reset_player, keybinds_init, keybinds_save, keybinds_get_button},
    {"launcher", kKorvexuiKeybindsButtons, korvexui_keybinds_reset_player, korvexui_keybinds_init,
     korvexui_keybinds_save, korvexui_keybinds_get_button},
};

void read_all(const Module &m, int32_t codes[2][16]) {
  for (int p = 0; p < 2; p++)
    for (int row = 0; row < 16; row++) codes[p][row] = row < m.rows ? m.get(p + 1, row) : 0;
}

std::string describe(const Module &m, int p, int row, int32_t got, int32_t want) {
  return std::string(m.name) + " player " + std::to_string(p + 1) + " row " + kRows[row] + ": " +
         std::to_string(got) + ", expected " + std::to_string(want);
}

// Bits of the game's pad word, by row.
constexpr int kRunnerBit[12] = {8, 0, 9, 1, 10, 11, 3, 2, 4, 5, 6, 7};
constexpr int kShiftBit[12] = {3, 11, 2, 10, 1, 0, 8, 9, 7, 6, 5, 4};

uint8_t s_all_keys[SDL_NUM_SCANCODES];

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzzkit::keep_report_channel();
  memset(s_all_keys, 1, sizeof(s_all_keys));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string file((const char *)data, size);
  fuzzkit::ScratchDir &dir = fuzzkit::scratch();
  const std::string ini = dir.file("keybinds.ini");
  const std::string beside = dir.file("brindlewick");

  int32_t loaded[2][2][16];
  for (int mi = 0; mi < 2; mi++) {
    const Module &m = kModules[mi];
    fuzzkit::write_bytes(ini, file);
    m.reset(1);
    m.reset(2);
    int32_t want[2][16];
    read_all(m, want);
    model_load(file, m.rows, want);

    FUZZ_CHECK_MSG(m.init(beside.c_str()) == 1, m.name);
    read_all(m, loaded[mi]);
    const auto flat = [](int32_t c[2][16]) { return std::vector<int>(&c[0][0], &c[0][0] + 32); };
    fuzzkit::check_second_load(ini, flat(loaded[mi]), [&] {
      m.reset(1);
      m.reset(2);
      FUZZ_CHECK(m.init(beside.c_str()) == 1);
      int32_t now[2][16];
      read_all(m, now);
      return flat(now);
    });
    for (int p = 0; p < 2; p++) {
      for (int row = 0; row < m.rows; row++) {
        const int32_t code = loaded[mi][p][row];
        FUZZ_CHECK(code >= 0 && code < SDL_NUM_SCANCODES);
        FUZZ_CHECK_MSG(code == want[p][row], describe(m, p, row, code, want[p][row]));
      }
      FUZZ_CHECK(m.get(p + 1, -1) == 0 && m.get(p + 1, m.rows) == 0);
    }

    // What the module writes, it reads back the same.
    FUZZ_CHECK(m.save() == 1);
    m.reset(1);
    m.reset(2);
    FUZZ_CHECK(m.init(beside.c_str()) == 1);
    int32_t again[2][16];
    read_all(m, again);
    for (int p = 0; p < 2; p++)
      for (int row = 0; row < m.rows; row++)
        FUZZ_CHECK_MSG(again[p][row] == loaded[mi][p][row], describe(m, p, row, again[p][row], loaded[mi][p][row]));
  }

  for (int p = 0; p < 2; p++) {
    for (int row = 0; row < kKeybindsButtons; row++)
      FUZZ_CHECK_MSG(loaded[0][p][row] == loaded[1][p][row],
                     describe(kModules[0], p, row, loaded[0][p][row], loaded[1][p][row]));
    uint32_t runner = 0, shifted = 0;
    for (int row = 0; row < kKeybindsButtons; row++) {
      if (loaded[0][p][row] == 0) continue;
      runner |= 1u << kRunnerBit[row];
      shifted |= 1u << kShiftBit[row];
    }
    // The game's module still holds the bindings it read back above.
    FUZZ_CHECK(keybinds_read_player_runner(s_all_keys, p + 1) == runner);
    FUZZ_CHECK(keybinds_read_player(s_all_keys, p + 1) == shifted);
    FUZZ_CHECK(korvexui_keybinds_read_player(s_all_keys, p + 1) == shifted);
  }
  fuzzkit::remove_file(ini);
  return 0;
}
