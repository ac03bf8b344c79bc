// The characters the launcher's GUI font gives. The atlas holds fixed
// ranges (Latin-1 and the typographic punctuation of the main font, the
// symbol and emoji-outline ranges of their merged fonts); every other
// character (Japanese and the rest of the large installed font) enters the
// atlas only once a text on screen holds it: the texts that come from
// outside the launcher (ROM, folder and controller names, typed text,
// messages that name a path) are noted here, and the frame loop builds the
// atlas again when something new was noted.
#pragma once
#include <cstdint>
#include <vector>

#include "launcher/window/launcher_imgui_shim.h"

// The fixed ranges (pairs, ending in 0).
extern const ImWchar kLauncherMainRanges[];
extern const ImWchar kLauncherSymbolRanges[];
extern const ImWchar kLauncherEmojiRanges[];

// Whether a character lies in the fixed ranges.
bool launcher_glyph_is_fixed(uint32_t codepoint);

// Notes the characters of a UTF-8 text (null or empty: nothing). A
// character outside the fixed ranges that was not noted before marks the
// atlas as wanting a rebuild.
void launcher_glyphs_note(const char *utf8);
// Something new was noted since the last launcher_glyphs_ranges.
bool launcher_glyphs_changed();
// Every character noted so far as glyph ranges (pairs, ending in 0; just
// the 0 when none), for the font merged to give them; clears the change.
std::vector<ImWchar> launcher_glyphs_ranges();
// Forgets every noted character (the window closed): the state the process
// starts with.
void launcher_glyphs_reset();
