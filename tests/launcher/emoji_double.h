// A colour-emoji renderer for the tests, in place of the platform one
// (linker wrapping of korvex_emoji_platform_render, extra.cmake): it draws a
// square of the requested height in a colour taken from the sequence, and
// fails for the sequences a test names. Every call is counted. A test may
// hand the calls on to the product's own renderer outside Windows
// (korvex_emoji_render_fontconfig) instead, and may name the platform
// (korvex_emoji_platform_name, wrapped too).
#pragma once
#include <set>
#include <string>

namespace emojidouble {

struct State {
  bool works = true;              // false: every call fails
  std::set<std::string> failing;  // sequences that fail
  int width = 0;                  // 0: as wide as high
  int calls = 0;                  // renders asked for, the probe included
  bool real = false;              // hand every call to the system-font renderer
  std::string name = "freetype";  // the platform's name while its renderer works
};

State &state();

}  // namespace emojidouble
