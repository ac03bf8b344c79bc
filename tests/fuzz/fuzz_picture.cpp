// A launcher picture file (box art, controller picture, brand mark, verdict
// icons, the flag sheet) as the launcher decodes it. The input is the file,
// read once as a PNG and once as a TGA (the name gives the format).
//
// Invariants: no crash and no read outside the input; a decoded picture is
// 1 to 2048 pixels on each side and its pixel block is exactly width x
// height x 4 bytes; a refused one leaves the sizes untouched; a name of any
// other kind decodes nothing.
#include <sanitizer/allocator_interface.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "launcher/window/launcher_textures.h"

namespace {

volatile unsigned s_sink;

void check_one(const char *name, const uint8_t *data, size_t size) {
  int w = -1, h = -1;
  unsigned char *px = launcher_image_decode(name, data, size, &w, &h);
  if (!px) {
    FUZZ_CHECK_MSG(w == -1 && h == -1, std::string(name) + ": sizes written for a picture that was refused");
    return;
  }
  FUZZ_CHECK_MSG(w >= 1 && w <= kLauncherImageSideMax && h >= 1 && h <= kLauncherImageSideMax,
                 std::string(name) + ": " + std::to_string(w) + " x " + std::to_string(h));
  const size_t bytes = (size_t)w * (size_t)h * 4;
  FUZZ_CHECK_MSG(__sanitizer_get_allocated_size(px) == bytes,
                 std::string(name) + ": a pixel block of " + std::to_string(__sanitizer_get_allocated_size(px)) +
                     " bytes for " + std::to_string(w) + " x " + std::to_string(h));
  // The whole block is read, as the texture upload reads it.
  unsigned sum = 0;
  for (size_t i = 0; i < bytes; i++) sum += px[i];
  s_sink = s_sink + sum;
  launcher_image_free(px);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzzkit::keep_report_channel();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // An exact copy, so that a read past the end lands outside the block.
  uint8_t *copy = static_cast<uint8_t *>(malloc(size ? size : 1));
  if (size) memcpy(copy, data, size);
  check_one("boxart.tga", copy, size);
  check_one("flags.png", copy, size);
  int w = -1, h = -1;
  FUZZ_CHECK_MSG(launcher_image_decode("boxart.jpg", copy, size, &w, &h) == nullptr, "a .jpg name decoded");
  free(copy);
  return 0;
}
