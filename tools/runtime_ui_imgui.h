// GUI renderer of the in-game settings menu: a Dear ImGui window in the
// launcher's colours over a dimmed game, with pointer interaction. Keyboard
// and gamepad navigation stay with the host (korvex_runtime_ui_handle_input).
#pragma once
#include <cstddef>

#include "tools/korvex_runtime_ui.h"

struct LauncherTheme;

// Draws the open menu; nothing unless a GUI context exists and the display
// size is positive. Call once per frame between the host's ImGui::NewFrame
// and ImGui::Render.
void korvex_runtime_ui_render_imgui(KorvexRuntimeUi *menu);

// The item list of the selected section, shared by both layouts; call inside
// the pane that holds it.
void draw_items(KorvexRuntimeUi *menu, const LauncherTheme &theme, bool touch);

// The value column of an item row as the GUI shows it (at most 127
// characters).
void korvex_runtime_ui_imgui_value_text(const KorvexRuntimeUi *menu, const KorvexRuntimeUiItem *item, char *out,
                                        size_t capacity);
