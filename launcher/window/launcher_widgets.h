// Drawing helpers shared by the launcher's pages: theme colours, the
// call-to-action button, section captions, tick/cross marks, left elision.
#pragma once
#include <cstddef>

#include "launcher/window/launcher_imgui_shim.h"
#include "services/launcher_theme.h"


// The theme of the running launcher (set by the frame loop).
extern const LauncherTheme *g_th;

ImVec4 th_vec(const LauncherColor &c, float alpha_mul = 1.0f);
ImU32 th_u32(const LauncherColor &c, float alpha_mul = 1.0f);

// The glowing call-to-action button; true when it was clicked while enabled.
bool neon_cta(const char *id, const char *label, ImVec2 size, bool enabled, bool play_icon);
void eyebrow_tracked(const char *text);
void state_mark(bool ok, const LauncherTheme *theme);
// The text, or "…" and the longest tail of it that fits the width.
void elide_left(const char *text, float width, char *out, size_t out_size);

// Escape, once per press, for whichever layer of the window is on top: the
// frame notes the press when it begins (launcher_escape_frame_begin, called
// first thing by the router), an open modal or the file browser takes it
// with launcher_escape_take_for_modal (as its Cancel), and without an open
// popup the page takes it with launcher_escape_take_for_page (to stop what
// it runs, or to go back one page), unless a text field was being edited,
// which Escape leaves on its own.
void launcher_escape_frame_begin();
bool launcher_escape_take_for_modal();
bool launcher_escape_take_for_page();
// No theme and no press noted: the state the process starts with.
void launcher_widgets_reset();
