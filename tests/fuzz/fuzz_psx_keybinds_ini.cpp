// The PlayStation edition's keybinds.ini as its key store reads it. The
// input is the file.
//
// Invariants: no crash, no read or write outside the buffers; every code is
// 0, a named SDL scancode or a mouse button 513-517; no player is left with
// every primary unbound; the file the store writes reads back to the same
// codes (except the inputs holding a key whose name has a comma, which the
// value format cannot carry).
#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "launcher/binds/psx_binds.h"

namespace {

int s_codes[2][kPsxKbPlayers][kPsxKbInputs][2];

void read_store(const char *path, int out[kPsxKbPlayers][kPsxKbInputs][2]) {
  for (int p = 0; p < kPsxKbPlayers; p++)
    for (int i = 0; i < kPsxKbInputs; i++)
      for (int s = 0; s < 2; s++) out[p][i][s] = kui_psx_binds_get_slot(path, p, i, s);
}

bool named_with_comma(int code) {
  if (code <= 0 || code >= SDL_NUM_SCANCODES) return false;
  return strchr(SDL_GetScancodeName((SDL_Scancode)code), ',') != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzzkit::keep_report_channel();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzkit::ScratchDir &dir = fuzzkit::scratch();
  const std::string path = dir.file("keybinds.ini");
  fuzzkit::write_bytes(path, data, size);
  kui_psx_binds_init(path.c_str());
  read_store(path.c_str(), s_codes[0]);
  for (int p = 0; p < kPsxKbPlayers; p++) {
    bool any = false;
    for (int i = 0; i < kPsxKbInputs; i++) {
      any = any || s_codes[0][p][i][0] != 0;
      for (int s = 0; s < 2; s++) {
        const int c = s_codes[0][p][i][s];
        const bool named = c > 0 && c < SDL_NUM_SCANCODES && SDL_GetScancodeName((SDL_Scancode)c)[0];
        FUZZ_CHECK_MSG(c == 0 || named || (c >= 513 && c <= 517), std::to_string(c));
      }
    }
    FUZZ_CHECK_MSG(any, "player " + std::to_string(p + 1) + " has no key at all");
  }
  FUZZ_CHECK(kui_psx_binds_get(path.c_str(), kPsxKbPlayers, 0) == 0 && kui_psx_binds_get(path.c_str(), 0, -1) == 0);

  kui_psx_binds_save(path.c_str());
  kui_psx_binds_init(path.c_str());
  read_store(path.c_str(), s_codes[1]);
  for (int p = 0; p < kPsxKbPlayers; p++) {
    bool comma = false;
    for (int i = 0; i < kPsxKbInputs; i++)
      comma = comma || named_with_comma(s_codes[0][p][i][0]) || named_with_comma(s_codes[0][p][i][1]);
    if (comma) continue;
    for (int i = 0; i < kPsxKbInputs; i++)
      for (int s = 0; s < 2; s++)
        FUZZ_CHECK_MSG(s_codes[1][p][i][s] == s_codes[0][p][i][s],
                       "player " + std::to_string(p + 1) + " input " + std::to_string(i) + " slot " +
                           std::to_string(s) + ": " + std::to_string(s_codes[0][p][i][s]) + " -> " +
                           std::to_string(s_codes[1][p][i][s]));
  }
  fuzzkit::remove_file(path);
  return 0;
}
