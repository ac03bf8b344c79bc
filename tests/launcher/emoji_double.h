// A colour-emoji renderer for the tests, in place of the platform one
// (linker wrapping of korvex_emoji_render_win32, extra.cmake): it draws a
// square of the requested height in a colour taken from the sequence, and
// fails for the sequences a test names. Every call is counted.
#pragma once
#include <set>
#include <string>

namespace emojidouble {

struct State {
  bool works = true;              // false: every call fails
  std::set<std::string> failing;  // sequences that fail
  int width = 0;                  // 0: as wide as high
  int calls = 0;                  // renders asked for, the probe included
};

State &state();

}  // namespace emojidouble
