// What the tests reach inside the launcher's glyph set
// (launcher/window/launcher_glyphs.h).
#pragma once
#include <cstddef>

// How many characters have been noted.
size_t launcher_glyphs_count();
