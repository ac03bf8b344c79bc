// The HOTKEYS panel (one capture button per hotkey the profile shows) and
// the assist tools view (the assist switch, its note, the fast-forward
// speed and the host's shortcut table), with the two rules both shortcut
// tables share for their Controller column.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "launcher/binds/korvexui_keybinds.h"
#include "launcher/binds/launcher_capture.h"
#include "launcher/binds/launcher_hotkeys.h"
#include "launcher/pages/launcher_ui_pages.h"
#include "launcher/window/launcher_input.h"
#include "launcher/window/launcher_page_kit.h"

namespace {

using namespace page_kit;

// The result is a bit mask in which bit i stands for hotkey index i. panel_hotkeys_draw tests it
// with 1u << i, so the indexes must stay below 32.
uint32_t shown_hotkeys(const LauncherModel *m) {
  return launcher_hotkeys_shown(m->profile, m->has_solar, m->has_launcher_hotkey);
}

// The keys of the game's buttons in the keyboard bindings the launcher
// shows (the game reads the same file).
int game_keys(HotkeyGameKey *out, int capacity) {
  // Players are counted from 0 in this array but from 1 by the getter, hence p + 1 below. Each
  // player has 12 rows.
  int32_t binds[2][12];
  for (int p = 0; p < 2; p++)
    for (int row = 0; row < 12; row++) binds[p][row] = korvexui_keybinds_get_button(p + 1, row);
  return launcher_hotkey_game_keys(binds, out, capacity);
}

// Without a profile the answer is no, so callers get the plain behaviour instead of a null
// dereference.
bool is_psx(const LauncherModel *m) { return m->profile && strcmp(m->profile->id, "psx") == 0; }

}  // namespace

// A code of 0 or less means no key. SDL gives an empty name for a scancode it can't name, and that
// also ends up as "(unbound)", so the button never shows a blank label.
void assist_key_label(int scancode, char *out, size_t size) {
  const char *name = scancode > 0 ? SDL_GetScancodeName((SDL_Scancode)scancode) : "";
  snprintf(out, size, "%s", name && *name ? name : tr("(unbound)"));
}

// On the psx profile a single button or axis (codes 1 to 999) is shown with Select in front. Code
// 1 becomes "select + a", while the chord 1003 holds bits 0 and 1 and stays "a + b". Unbound codes
// get no prefix either.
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
  // shown turns a position on screen into a hotkey index. Below, k is the position, which decides
  // the column, and i is the index, which the labels and the capture use. Mixing them up would
  // bind the wrong hotkey as soon as one is hidden.
  int shown[kLauncherHotkeys];
  int count = 0;
  for (int i = 0; i < kLauncherHotkeys; i++)
    if (mask & (1u << i)) shown[count++] = i;
  // Each column lines its buttons up after its own widest name. Up to
  // three columns, one per 280 units, and no more than hold their names
  // and buttons whole (the longest names would push a third column's
  // buttons past the panel's edge at the default window size).
  constexpr float kButton = 130, kGap = 16;
  const float avail = ImGui::GetContentRegionAvail().x;
  const float pad = 2 * ImGui::GetStyle().CellPadding.x;
  float widest[3] = {0, 0, 0};
  // A width of 700 gives 700 / 280 = 2.5, so two columns to start with. The lower bound of 1 also
  // keeps k % columns from dividing by zero.
  int columns = std::clamp((int)(avail / 280.0f), 1, 3);
  // Dropping a column deals the names out anew, so the widest names are measured again on each
  // pass. With names of 150, 140 and 160 and a pad of 8, three columns need 450 + 3 * 154 = 912.
  // In 850 units that falls back to two. One column is accepted whatever it needs, which ends the
  // loop.
  for (;; columns--) {
    float need = 0;
    for (int c = 0; c < 3; c++) widest[c] = 0;
    for (int k = 0; k < count; k++)
      widest[k % columns] = std::max(widest[k % columns], ImGui::CalcTextSize(tr(launcher_hotkey_name(shown[k]))).x);
    for (int c = 0; c < columns; c++) need += widest[c] + kGap + kButton + pad;
    if (columns == 1 || need <= avail) break;
  }
  // One column narrower than a name and a whole button narrows the button.
  const float button = columns > 1 ? kButton : std::clamp(avail - pad - widest[0] - kGap, 40.0f, kButton);
  // Only the SNES game reads these keyboard bindings next to its hotkeys.
  HotkeyGameKey keys[40];
  // For other profiles keys stays unfilled, and the count of 0 says that it holds nothing to
  // compare.
  const int key_count = launcher_profile_is(m->profile, "snes") ? game_keys(keys, 40) : 0;
  if (count && ImGui::BeginTable("hk", columns)) {
    // The room left over goes to the columns in proportion to their need.
    for (int c = 0; c < columns; c++)
      ImGui::TableSetupColumn(nullptr, ImGuiTableColumnFlags_WidthStretch, widest[c] + kGap + kButton);
    // The table fills each row from left to right, so position k lands in column k % columns. That
    // is the same rule used to measure widest, and the two must stay alike for the buttons to line
    // up.
    for (int k = 0; k < count; k++) {
      const int i = shown[k];
      ImGui::TableNextColumn();
      // Several buttons can carry the same text, such as "(unbound)". The hotkey index keeps their
      // ImGui IDs apart.
      ImGui::PushID(i);
      const char *name = tr(launcher_hotkey_name(i));
      ImGui::AlignTextToFramePadding();
      text_in(t.text_muted, name);
      // The spacing makes up for a short name. With a widest name of 120 and a name of 80 it is
      // 120 + 16 - 80 = 56, so the button starts 136 from the left, as it does for the widest
      // name.
      ImGui::SameLine(0, widest[k % columns] + kGap - ImGui::CalcTextSize(name).x);
      const bool waiting = m->hk_capture_active && m->hk_capture_index == i;
      const char *label = waiting ? tr("[ press... ]") : (m->hotkey_labels[i][0] ? m->hotkey_labels[i] : tr("(unbound)"));
      if (prompt_button(t, waiting, label, ImVec2(button, 0))) launcher_model_begin_hk_capture(m, i);
      // During a capture the old key is not compared, so no warning hangs under a button that is
      // asking for a new one.
      const HotkeyGameKey *clash = waiting ? nullptr : launcher_hotkey_clash(m->hotkey_labels[i], keys, key_count);
      if (clash) {
        // Under the row, inside the cell: the game's button keeps the key.
        char note[64];
        // The translated text is used as the format, so a translation must keep %d before %s and
        // add no other placeholders.
        snprintf(note, sizeof note, tr("clash: P%d %s has this key"), clash->player, clash->button);
        text_in(t.warn, note);
        if (ImGui::IsItemHovered(ImGuiHoveredFlags_DelayNormal))
          ImGui::SetTooltip("%s", tr("The keyboard bindings give this key to a game button.\nIn the game the button "
                                     "wins and this hotkey does nothing."));
      }
      ImGui::PopID();
    }
    ImGui::EndTable();
  }
  ImGui::EndChild();
}

// Profiles other than psx keep the Controller column at all times. On psx player 1's source must
// be a gamepad (2), and that pad must be in the list of connected pads, matched by instance or by
// GUID.
bool assist_pad_column_available(const LauncherModel *m) {
  if (!m || !m->profile || !is_psx(m)) return true;
  if (m->settings.source[0] != 2) return false;
  const char *guid = m->settings.pad_guid[0];
  for (int i = 0; i < g_pad_count; i++) {
    const LauncherPadInfo &p = g_pads[i];
    // Instance 0 is not accepted as a match on its own. Such a pad is recognised by the GUID test
    // that follows.
    if (p.instance_id != 0 && p.instance_id == m->pad_instance[0]) return true;
    if (guid[0] && p.guid[0] && strcmp(p.guid, guid) == 0) return true;
  }
  return false;
}

void draw_assist_pad_chord_hint(const LauncherModel *m, const LauncherTheme *t) {
  if (!m || m->shortcut_count <= 0 || !m->profile || !is_psx(m)) return;
  // One bound single button is enough to show the hint, and the return keeps it from being
  // repeated for further rows. The limit of 8 is the one the table uses.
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
  // The checkbox needs a bool while the setting is an integer, so the value goes through a local
  // and is written back as 0 or 1 only when it was clicked.
  bool on = s.assist_enabled != 0;
  if (ImGui::Checkbox(tr("Enable Assist Tools / Cheats"), &on)) s.assist_enabled = on ? 1 : 0;
  vgap(6);
  wrapped_in(t.text_muted, m->assist_note && *m->assist_note
                               ? m->assist_note
                               : tr("This optional host mode enables game-specific convenience features. The game "
                                    "window should disclose when it is active."));
  // The slider appears only when there is a real range to choose from. Equal limits hide it.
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
      // This is asked once and the answer reused for the column count, the headers, the cells and
      // the text below the table. Those must agree within a frame, or cells would land under the
      // wrong header.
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
          // capture_active and capture_index alone don't identify this table's captures.
          // capture_assist does, and capture_pad then tells which of the row's two buttons is
          // waiting.
          const bool listening = m->capture_active && m->capture_assist && m->capture_index == r;
          char text[128];
          const bool key_wait = listening && !m->capture_pad;
          // ImGui takes the ID from the part after ###, so the button keeps its identity while its
          // text changes between a key name and the prompt. ###key and ###pad separate the two
          // buttons of a row, and PushID(r) separates the rows.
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
            // text can be used again here because the keyboard button of this row has already been
            // drawn from it.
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
      // The hotkeys panel keeps its own capture state, so its captures don't bring up this line.
      if (m->capture_active && m->capture_assist)
        text_in(t.warn, tr("Listening... (Esc cancels, Backspace unbinds)"));
    }
  }
  ImGui::EndChild();
}
