// Small drawing helpers shared by the settings, controller and hotkey
// pages: translated text, vertical gaps, coloured text and the settings
// row (a muted label with its control right-aligned after it).
#pragma once
#include "launcher/window/launcher_i18n.h"
#include "launcher/window/launcher_imgui_shim.h"
#include "launcher/window/launcher_widgets.h"
#include "services/launcher_theme.h"

namespace page_kit {

inline const char *tr(const char *text) { return launcher_i18n_text(text); }

// Vertical gap of g units between the last item and the next one.
inline void vgap(float g) { ImGui::SetCursorPosY(ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y + g); }

inline void text_in(const LauncherColor &c, const char *text) {
  ImGui::PushStyleColor(ImGuiCol_Text, th_vec(c));
  ImGui::TextUnformatted(text);
  ImGui::PopStyleColor();
}

inline void wrapped_in(const LauncherColor &c, const char *text) {
  ImGui::PushStyleColor(ImGuiCol_Text, th_vec(c));
  ImGui::TextWrapped("%s", text);
  ImGui::PopStyleColor();
}

// The label in text_muted, then the cursor on the same line where a
// control `control_w` wide ends at the right edge, at least `gap` after
// the label.
inline void settings_row(const LauncherTheme &t, const char *label, float control_w) {
  const char *text = tr(label);
  const float avail = ImGui::GetContentRegionAvail().x;
  ImGui::AlignTextToFramePadding();
  text_in(t.text_muted, text);
  const float rest = avail - ImGui::CalcTextSize(text).x;
  ImGui::SameLine(0, rest - control_w > t.gap ? rest - control_w : t.gap);
}

inline float frame_h() { return ImGui::GetFrameHeight(); }

// A button width of at least w that holds the whole label with its padding.
inline float fit_button_w(const char *label, float w) {
  const float need = ImGui::CalcTextSize(label, nullptr, true).x + 2.0f * ImGui::GetStyle().FramePadding.x;
  return need > w ? need : w;
}

// A button drawn with the accent colour while it waits for input.
inline bool prompt_button(const LauncherTheme &t, bool waiting, const char *label, ImVec2 size) {
  if (waiting) ImGui::PushStyleColor(ImGuiCol_Button, th_vec(t.accent));
  const bool clicked = ImGui::Button(label, size);
  if (waiting) ImGui::PopStyleColor();
  return clicked;
}

}  // namespace page_kit
