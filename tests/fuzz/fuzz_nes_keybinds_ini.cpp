// The NES edition's keybinds.ini as its key store reads it. The input is
// the file.
//
// Invariants: no crash, no read or write outside the buffers; every key is
// 0 or a named SDL scancode; the Zapper switches are 0 or 1; the camera keys
// a first load adds make a second load change nothing, in memory or in the
// file.
#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "launcher/binds/nes_binds.h"

namespace {

std::vector<int> read_store(const char *path) {
  std::vector<int> s;
  for (int p = 0; p < kNesPlayers; p++)
    for (int b = 0; b < kNesButtons; b++) s.push_back(kui_nes_binds_get(path, p, b));
  for (int a = 0; a < kNesCameraActions; a++) s.push_back(kui_nes_camera_bind_get(path, a));
  int mouse = -1, crosshair = -1;
  kui_nes_zapper_get(path, &mouse, &crosshair);
  FUZZ_CHECK((mouse == 0 || mouse == 1) && (crosshair == 0 || crosshair == 1));
  s.push_back(mouse);
  s.push_back(crosshair);
  return s;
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
  kui_nes_binds_init(path.c_str());
  const std::vector<int> first = read_store(path.c_str());
  for (size_t i = 0; i + 2 < first.size(); i++) {
    const int c = first[i];
    FUZZ_CHECK_MSG(c == 0 || (c > 0 && c < SDL_NUM_SCANCODES && SDL_GetScancodeName((SDL_Scancode)c)[0]),
                   std::to_string(c));
  }
  std::string once;
  FUZZ_CHECK(fuzzkit::read_bytes(path, &once));
  kui_nes_binds_init(path.c_str());
  FUZZ_CHECK_MSG(read_store(path.c_str()) == first, "a second load reads other keys");
  std::string twice;
  FUZZ_CHECK(fuzzkit::read_bytes(path, &twice));
  FUZZ_CHECK_MSG(twice == once, "a second load changed the file");
  fuzzkit::remove_file(path);
  return 0;
}
