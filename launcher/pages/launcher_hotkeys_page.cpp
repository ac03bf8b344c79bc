// The HOTKEYS panel (one capture button per hotkey the profile shows) and
// the assist tools view (the assist switch, its note, the fast-forward
// speed and the host's shortcut table), with the two rules both shortcut
// tables share for their Controller column.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "launcher/binds/launcher_capture.h"
#include "launcher/binds/launcher_hotkeys.h"
#include "launcher/pages/launcher_ui_pages.h"
#include "launcher/window/launcher_input.h"
#include "launcher/window/launcher_page_kit.h"

namespace {

using namespace page_kit;

uint32_t shown_hotkeys(const LauncherModel *m) {
  uint32_t mask = m->profile ? m->profile->hotkey_mask : 0x7FFu;
  if (m->has_solar) mask |= 0x3800u;
  if (m->has_launcher_hotkey) mask |= 1u << 16;
  return mask;
}

bool is_psx(const LauncherModel *m) { return m->profile && strcmp(m->profile->id, "psx") == 0; }

}  // namespace

void assist_key_label(int scancode, char *out, size_t size) {
  const char *name = scancode > 0 ? SDL_GetScancodeName((SDL_Scancode)scancode) : "";
  snprintf(out, size, "%s", name && *name ? name : tr("(unbound)"));
}

void assist_pad_label(const LauncherModel *m, int code, char *out, size_t size) {
  char label[96];
  settings_pad_label(code, label, sizeof(label));
  if (is_psx(m) && code >= 1 && code <= 999)
    snprintf(out, size, "select + %s", label);
  else
    snprintf(out, size, "%s", label);
}

void panel_hotkeys_draw(LauncherModel *m, const LauncherTheme *theme) {
  const LauncherTheme &t = *theme;
  ImGui::BeginChild("hotkeys", ImVec2(0, 0), kShimChildBorders | ImGuiChildFlags_AutoResizeY);
  eyebrow_tracked("HOTKEYS");
  const uint32_t mask = shown_hotkeys(m);
  float widest = 0;
  for (int i = 0; i < kLauncherHotkeys; i++)
    if (mask & (1u << i)) widest = std::max(widest, ImGui::CalcTextSize(tr(launcher_hotkey_name(i))).x);
  const int columns = std::clamp((int)(ImGui::GetContentRegionAvail().x / 280.0f), 1, 3);
  if (mask && ImGui::BeginTable("hk", columns)) {
    for (int i = 0; i < kLauncherHotkeys; i++) {
      if (!(mask & (1u << i))) continue;
      ImGui::TableNextColumn();
      ImGui::PushID(i);
      const char *name = tr(launcher_hotkey_name(i));
      ImGui::AlignTextToFramePadding();
      text_in(t.text_muted, name);
      ImGui::SameLine(0, widest + 16 - ImGui::CalcTextSize(name).x);
      const bool waiting = m->hk_capture_active && m->hk_capture_index == i;
      const char *label = waiting ? tr("[ press... ]") : (m->hotkey_labels[i][0] ? m->hotkey_labels[i] : tr("(unbound)"));
      if (prompt_button(t, waiting, label, ImVec2(130, 0))) launcher_model_begin_hk_capture(m, i);
      ImGui::PopID();
    }
    ImGui::EndTable();
  }
  ImGui::EndChild();
}

bool assist_pad_column_available(const LauncherModel *m) {
  if (!m || !m->profile || !is_psx(m)) return true;
  if (m->settings.source[0] != 2) return false;
  const char *guid = m->settings.pad_guid[0];
  for (int i = 0; i < g_pad_count; i++) {
    const LauncherPadInfo &p = g_pads[i];
    if (p.instance_id != 0 && p.instance_id == m->pad_instance[0]) return true;
    if (guid[0] && p.guid[0] && strcmp(p.guid, guid) == 0) return true;
  }
  return false;
}

void draw_assist_pad_chord_hint(const LauncherModel *m, const LauncherTheme *t) {
  if (!m || m->shortcut_count <= 0 || !m->profile || !is_psx(m)) return;
  for (int r = 0; r < m->shortcut_count && r < 8; r++) {
    const int code = m->settings.assist_pad_codes[r];
    if (code >= 1 && code <= 999) {
      wrapped_in(t->text_muted, tr("Single-button shortcuts fire with Select held; capture two buttons together for a "
                                   "chord without Select."));
      return;
    }
  }
}

void draw_assist_tools(LauncherModel *m, const LauncherTheme *theme) {
  const LauncherTheme &t = *theme;
  HostSettings &s = m->settings;
  ImGui::BeginChild("assist_tools_page", ImVec2(0, 0), kShimChildBorders | ImGuiChildFlags_AutoResizeY);
  eyebrow_tracked("ASSIST TOOLS / CHEATS");
  bool on = s.assist_enabled != 0;
  if (ImGui::Checkbox(tr("Enable Assist Tools / Cheats"), &on)) s.assist_enabled = on ? 1 : 0;
  vgap(6);
  wrapped_in(t.text_muted, m->assist_note && *m->assist_note
                               ? m->assist_note
                               : tr("This optional host mode enables game-specific convenience features. The game "
                                    "window should disclose when it is active."));
  if (m->ff_speed_min < m->ff_speed_max) {
    vgap(8);
    text_in(t.heading, tr("FAST-FORWARD SPEED"));
    text_in(t.text_muted, tr("Target emulation speed while Fast-forward is held or latched."));
    int speed = s.fast_forward_speed;
    ImGui::SetNextItemWidth(360);
    if (ImGui::SliderInt("##assist_fast_forward_speed", &speed, m->ff_speed_min, m->ff_speed_max, "%dx"))
      s.fast_forward_speed = speed;
  }
  if (m->host_key_bindings) {
    vgap(8);
    if (m->shortcut_count > 0 && m->shortcut_names) {
      const bool assist = m->assist_tools_host;
      text_in(t.heading, tr(assist ? "ASSIST CONTROLS" : "HOST SHORTCUTS"));
      text_in(t.text_muted, tr(assist ? "Global controls; they only operate while Assist Tools is enabled."
                                      : "Press a controller button or chord."));
      const bool pad_col = assist_pad_column_available(m);
      if (ImGui::BeginTable("assist_binds", pad_col ? 3 : 2,
                            ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_RowBg)) {
        ImGui::TableSetupColumn(tr("Action"), ImGuiTableColumnFlags_WidthFixed, 150);
        ImGui::TableSetupColumn(tr("Keyboard"), ImGuiTableColumnFlags_WidthFixed, 180);
        if (pad_col) ImGui::TableSetupColumn(tr("Controller"), ImGuiTableColumnFlags_WidthFixed, 180);
        ImGui::TableHeadersRow();
        for (int r = 0; r < m->shortcut_count && r < 8; r++) {
          ImGui::PushID(r);
          ImGui::TableNextRow();
          ImGui::TableNextColumn();
          ImGui::AlignTextToFramePadding();
          ImGui::TextUnformatted(m->shortcut_names[r] ? m->shortcut_names[r] : "");
          ImGui::TableNextColumn();
          const bool listening = m->capture_active && m->capture_assist && m->capture_index == r;
          char text[128];
          const bool key_wait = listening && !m->capture_pad;
          if (key_wait)
            snprintf(text, sizeof(text), "%s###key", tr("[ press a key... ]"));
          else {
            char name[64];
            assist_key_label(s.assist_key_codes[r], name, sizeof(name));
            snprintf(text, sizeof(text), "%s###key", name);
          }
          if (prompt_button(t, key_wait, text, ImVec2(170, 0))) launcher_model_begin_assist_capture(m, r, false);
          if (pad_col) {
            ImGui::TableNextColumn();
            const bool pad_wait = listening && m->capture_pad;
            char label[112];
            if (pad_wait)
              snprintf(label, sizeof(label), "%s", tr("[ press a button... ]"));
            else
              assist_pad_label(m, s.assist_pad_codes[r], label, sizeof(label));
            snprintf(text, sizeof(text), "%s###pad", label);
            if (prompt_button(t, pad_wait, text, ImVec2(170, 0))) launcher_model_begin_assist_capture(m, r, true);
          }
          ImGui::PopID();
        }
        ImGui::EndTable();
      }
      if (pad_col)
        draw_assist_pad_chord_hint(m, theme);
      else
        wrapped_in(t.text_muted, tr(s.source[0] == 2
                                        ? "Controller shortcuts hidden: Player 1's gamepad is not connected."
                                        : "Controller shortcuts hidden: set Player 1's input source to a gamepad."));
      if (ImGui::Button(tr(assist ? "Reset Assist Controls" : "Reset Host Shortcuts")))
        launcher_model_reset_assist_bindings(m);
      if (m->capture_active && m->capture_assist)
        text_in(t.warn, tr("Listening... (Esc cancels, Backspace unbinds)"));
    }
  }
  ImGui::EndChild();
}
