// Drawing helpers shared by the launcher's pages: theme colours, the
// call-to-action button, section captions, tick/cross marks, left elision.
#pragma once
#include <cstddef>

#include "launcher/window/launcher_imgui_shim.h"
#include "launcher/window/launcher_theme.h"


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
