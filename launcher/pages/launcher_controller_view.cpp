// The controller configuration view: one player's source card (input
// source, saved controller profile, dead zone), the mouse, motion,
// button-binding, light-gun and shortcut cards, and the Auto Map All
// sequence of the binding card.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "launcher/binds/launcher_binds.h"
#include "launcher/binds/launcher_capture.h"
#include "launcher/binds/launcher_controller_options.h"
#include "launcher/binds/launcher_pad_names.h"
#include "launcher/binds/launcher_pad_profiles.h"
#include "launcher/binds/snes_pad_binds.h"
#include "launcher/model/launcher_mod_host.h"
#include "launcher/model/launcher_profiles.h"
#include "launcher/model/launcher_save_data.h"
#include "launcher/pages/launcher_save_panels.h"
#include "launcher/pages/launcher_ui_pages.h"
#include "launcher/window/launcher_input.h"
#include "launcher/window/launcher_page_kit.h"

namespace {

using namespace page_kit;

// The view's state for the whole launcher call, by the names the design
// gives it (each rename dialog's open flag and buffer as one), put back by
// launcher_controller_view_reset. A snapshot holds none of it: host-side.
struct RenameDialog {
  // Also handed to ImGui as the popup's open flag, so the title bar's close button clears it and
  // the dialog ends without renaming.
  bool open = false;
  // Holds up to 63 bytes of name plus the terminator; start_rename cuts longer names to fit.
  char buf[64] = "";
};
// One dialog state per console, in the order SNES, N64 and PlayStation, so a half-typed name in
// one never shows up in another.
RenameDialog s_snes_rename, s_n64_rename, s_rename;
// Times on ImGui's clock, in seconds, until which a "saved" notice stays visible. Zero lies in the
// past and so shows nothing.
double s_n64_saved_until = 0, s_profile_saved_until = 0, s_kb_profile_saved_until = 0;
// -1 while no Auto Map All sequence runs. Otherwise it counts the buttons whose capture has been
// started, which makes it the position of the next one, from 0 up to the cell count.
int s_automap_i = -1;
// Zero-based player the sequence was started for. binds_card compares it with the player on view,
// so another player's page never advances the sequence.
int s_automap_player = -1;

// False for any id while no profile is set, so callers need no null check of their own.
bool profile_is(const LauncherModel *m, const char *id) { return m->profile && strcmp(m->profile->id, id) == 0; }

// Aligns the label with the framed widget that follows, and ends on SameLine so that the caller's
// next widget lands in the same row.
void row_label(const LauncherTheme &t, const char *label) {
  ImGui::AlignTextToFramePadding();
  text_in(t.text_muted, tr(label));
  ImGui::SameLine(0, t.gap);
}

void rename_dialog(LauncherModel *m, int player, RenameDialog &d, const char *title, const char *prompt,
                   const char *field, void (*rename)(LauncherModel *, int, const char *)) {
  // Reached just on the frame that opens the popup, which is why the position can be set
  // unconditionally: later frames skip this block and leave the window where the user has moved
  // it.
  if (d.open && !ImGui::IsPopupOpen(title)) {
    const ImGuiViewport *vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x * 0.5f, vp->Pos.y + vp->Size.y * 0.5f), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    ImGui::OpenPopup(title);
  }
  // Must be called on each frame, open or not. While the dialog is closed this returns false and
  // nothing below runs.
  if (!ImGui::BeginPopupModal(title, &d.open, ImGuiWindowFlags_AlwaysAutoResize)) return;
  ImGui::TextUnformatted(tr(prompt));
  ImGui::SetNextItemWidth(320);
  // With EnterReturnsTrue the result is true only on the frame Enter is pressed, while the typed
  // text goes straight into the dialog's buffer.
  const bool enter = ImGui::InputText(field, d.buf, sizeof(d.buf), ImGuiInputTextFlags_EnterReturnsTrue);
  if (ImGui::Button(tr("Cancel"), ImVec2(120, 0)) || launcher_escape_take_for_modal()) {
    d.open = false;
    ImGui::CloseCurrentPopup();
  }
  ImGui::SameLine();
  // Read after the input field, so it reflects this frame's typing. Disabling OK stops a click but
  // not Enter, hence the second test of `empty` below.
  const bool empty = d.buf[0] == 0;
  ImGui::BeginDisabled(empty);
  const bool ok = ImGui::Button(tr("OK"), ImVec2(120, 0));
  ImGui::EndDisabled();
  if ((ok || enter) && !empty) {
    // `player` counts from zero, but the rename callbacks take player numbers from one.
    rename(m, player + 1, d.buf);
    d.open = false;
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

void start_rename(RenameDialog &d, const char *name) {
  // Copies the current name as the starting text. The name goes through "%s", so a percent sign in
  // it stays literal.
  snprintf(d.buf, sizeof(d.buf), "%s", name);
  d.open = true;
}

// Right-aligned on the current line, at least w wide.
bool right_button(const char *label, float w) {
  w = fit_button_w(label, w);
  // The button's right edge meets the content region's: with the region ending at 600 and a width
  // of 130 it starts at 470. The width must be final before this line, or a long translation would
  // overrun the edge.
  ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - w);
  return ImGui::Button(label, ImVec2(w, 0));
}

void source_card(LauncherModel *m, const LauncherTheme &t) {
  const int p = m->config_player;
  HostSettings &s = m->settings;
  // Source 2 is a gamepad. The names are fetched only while the selected pad has a GUID but no
  // name, so the call stops repeating once a name has been filled in.
  if (profile_is(m, "psx") && s.source[p] == 2 && s.pad_guid[p][0] && !m->pad_names[p][0])
    launcher_binds_hydrate_psx_pad_names(m);
  ImGui::BeginChild("cfg_src", ImVec2(0, 0), kShimChildBorders | ImGuiChildFlags_AutoResizeY);
  char head[64];
  snprintf(head, sizeof(head), "%s %d", tr("CONTROLLER - PLAYER"), p + 1);
  text_in(t.heading, head);
  ImGui::Spacing();
  row_label(t, "Input source");
  ImGui::SetNextItemWidth(200);
  if (ImGui::BeginCombo("##csrc", launcher_model_player_src_label(m, p))) {
    draw_source_selectables(m, p);
    ImGui::EndCombo();
  }
  // Means a gamepad with a known GUID is selected, not that a profile is already stored for it.
  // The profile buttons need that GUID to have a controller to act on.
  const bool saved = s.source[p] == 2 && s.pad_guid[p][0];
  if (profile_is(m, "snes")) {
    ImGui::SameLine(0, t.gap);
    ImGui::BeginDisabled(!saved);
    if (ImGui::Button(tr("Save Profile"))) launcher_binds_save_snes_gamepad(m, p + 1);
    if (saved && ImGui::IsItemHovered())
      ImGui::SetTooltip("%s", tr("Store this controller's mapping, name and deadzone so it comes back next time it is "
                                 "selected"));
    ImGui::SameLine(0, t.gap_small);
    // Sets the open flag and buffer only; the rename_dialog call further down opens the popup
    // within the same frame.
    if (ImGui::Button(tr("Rename"))) start_rename(s_snes_rename, m->pad_names[p]);
    if (right_button(tr("Delete Profile"), 130)) launcher_binds_delete_snes_gamepad(m, p + 1);
    if (saved && ImGui::IsItemHovered())
      ImGui::SetTooltip("%s", tr("Forget this controller's saved profile. The mapping in use is not changed."));
    ImGui::EndDisabled();
    // Drawn after EndDisabled and outside any test of `saved`, so a dialog already open keeps
    // working if the controller selection changes.
    rename_dialog(m, p, s_snes_rename, "Rename Controller", "Display name for this controller:", "##snes_rename_pad",
                  launcher_binds_rename_snes_gamepad);
  } else if (profile_is(m, "n64")) {
    ImGui::SameLine(0, t.gap);
    ImGui::BeginDisabled(!saved);
    if (ImGui::Button(tr("Save Profile"))) {
      launcher_binds_save_n64_gamepad(m, p + 1);
      // Keeps the notice up for 2.5 seconds: a click at 10.0 shows it until 12.5.
      s_n64_saved_until = ImGui::GetTime() + 2.5;
    }
    if (saved && ImGui::IsItemHovered())
      ImGui::SetTooltip("%s", tr("Store this controller's mapping, name and deadzone so it comes back next time it is "
                                 "selected"));
    ImGui::SameLine(0, t.gap_small);
    if (ImGui::Button(tr("Rename Gamepad"))) start_rename(s_n64_rename, m->pad_names[p]);
    if (right_button(tr("Delete Gamepad"), 130)) launcher_binds_delete_n64_gamepad(m, p + 1);
    if (saved && ImGui::IsItemHovered())
      ImGui::SetTooltip("%s", tr("Forget this controller's saved mapping, name and deadzone."));
    ImGui::EndDisabled();
    if (ImGui::GetTime() < s_n64_saved_until) text_in(t.heading, tr("Input Profile Saved!"));
    rename_dialog(m, p, s_n64_rename, "Rename Gamepad", "Display name for this gamepad:", "##n64_rename_pad",
                  launcher_binds_rename_n64_gamepad);
  } else if (profile_is(m, "psx")) {
    ImGui::SameLine(0, t.gap);
    ImGui::BeginDisabled(!saved);
    // The PlayStation branch has no Save Profile button here, because psx_binds_card offers
    // separate ones for gamepad and keyboard.
    if (ImGui::Button(tr("Rename Gamepad"))) start_rename(s_rename, m->pad_names[p]);
    if (right_button(tr("Delete Gamepad"), 130)) launcher_binds_delete_psx_gamepad(m, p + 1);
    ImGui::EndDisabled();
    rename_dialog(m, p, s_rename, "Rename Gamepad", "Display name for this gamepad:", "##rename_pad",
                  launcher_binds_rename_psx_gamepad);
  }
  row_label(t, "Deadzone");
  int dz = s.deadzone[p];
  // The slider normally ends at 50 for finer control, but a stored value above that needs the full
  // range: 30 gives 0 to 50, while 70 gives 0 to 100. Dragging 70 down to 50 or less shrinks the
  // range on the next frame.
  const int hi = dz <= 50 ? 50 : 100;
  ImGui::SetNextItemWidth(240);
  if (ImGui::SliderInt("##dz", &dz, 0, hi, "%d%%", ImGuiSliderFlags_AlwaysClamp)) launcher_model_set_deadzone(m, p, dz);
  ImGui::EndChild();
}

void mouse_card(LauncherModel *m, const LauncherTheme &t) {
  static const char *const kMouseRows[] = {"Left click", "Right click", "Middle click"};
  HostSettings &s = m->settings;
  ImGui::BeginChild("cfg_mouse", ImVec2(0, 0), kShimChildBorders | ImGuiChildFlags_AutoResizeY);
  eyebrow_tracked("MOUSE");
  row_label(t, "Sensitivity");
  float sens = s.mouse_sensitivity;
  ImGui::SetNextItemWidth(200);
  if (ImGui::SliderFloat("##msens", &sens, 0.01f, 0.5f, "%.2f")) launcher_model_set_mouse_sensitivity(m, sens);
  // Throwaway copies for ImGui to flip. The setting itself changes through the model's toggle
  // call, so it has one place of change.
  bool ix = s.mouse_invert_x != 0, iy = s.mouse_invert_y != 0;
  if (ImGui::Checkbox(tr("Invert X"), &ix)) launcher_model_toggle_mouse_invert_x(m);
  if (ImGui::Checkbox(tr("Invert Y"), &iy)) launcher_model_toggle_mouse_invert_y(m);
  // Zero without a profile, which leaves "None" as the only entry and keeps `buttons` from being
  // read through a null profile.
  const int count = m->profile ? m->profile->button_count : 0;
  for (int r = 0; r < 3; r++) {
    // The three combos share the label "##mbtn"; the row number on the ID stack keeps them apart.
    ImGui::PushID(r);
    row_label(t, kMouseRows[r]);
    const int v = s.mouse_binds[r];
    // The range test guards the array access: with 12 buttons, both -1 and 12 show "None". A
    // binding can fall out of range when the profile has fewer buttons than the stored index.
    const char *preview = v < 0 || v >= count ? tr("None") : m->profile->buttons[v].name;
    ImGui::SetNextItemWidth(200);
    if (ImGui::BeginCombo("##mbtn", preview)) {
      if (ImGui::Selectable(tr("None"), v < 0)) launcher_model_set_mouse_bind(m, r, -1);
      for (int b = 0; b < count; b++) {
        ImGui::PushID(b);
        if (ImGui::Selectable(m->profile->buttons[b].name, v == b)) launcher_model_set_mouse_bind(m, r, b);
        ImGui::PopID();
      }
      ImGui::EndCombo();
    }
    ImGui::PopID();
  }
  ImGui::EndChild();
}

const LauncherPadInfo *player1_pad(const LauncherModel *m) {
  // Gives null unless player 1 uses a gamepad and at least one pad is listed; motion_card treats
  // null as no controller.
  if (m->settings.source[0] != 2 || g_pad_count <= 0) return nullptr;
  const char *guid = m->settings.pad_guid[0];
  for (int i = 0; i < g_pad_count; i++) {
    const LauncherPadInfo &p = g_pads[i];
    // With an instance id known, either that id or an equal GUID is enough; without one, the GUID
    // alone decides. Empty GUIDs never match, so two pads lacking one are not confused. The first
    // entry that fits is returned.
    if (m->pad_instance[0] != 0) {
      if (p.instance_id == m->pad_instance[0] || (guid[0] && p.guid[0] && strcmp(p.guid, guid) == 0)) return &p;
    } else if (guid[0] && p.guid[0] && strcmp(p.guid, guid) == 0) {
      return &p;
    }
  }
  return nullptr;
}

void motion_card(LauncherModel *m, const LauncherTheme &t) {
  HostSettings &s = m->settings;
  ImGui::BeginChild("cfg_motion", ImVec2(0, 0), kShimChildBorders | ImGuiChildFlags_AutoResizeY);
  eyebrow_tracked("MOTION");
  row_label(t, "Gyro sensitivity");
  float g = s.gyro_sensitivity;
  ImGui::SetNextItemWidth(200);
  if (ImGui::SliderFloat("##gyrosens", &g, 0.25f, 4.0f, "%.2fx")) launcher_model_set_gyro_sensitivity(m, g);
  const LauncherPadInfo *pad = player1_pad(m);
  const char *caption = pad ? (pad->has_gyro ? pad->name : tr("Selected controller has no gyro sensor"))
                            : tr("No gyro controller detected");
  // Without a gyro the rate is zero, so the meter below still draws, with its needle at rest in
  // the centre.
  const float rate = pad && pad->has_gyro ? pad->gyro_rate : 0.0f;
  // The preview uses 128 counts per rad/s, negated and limited to 1536 either way. A rate of 2 at
  // sensitivity 1.5 gives -384, and at sensitivity 1 the limit is reached at 12 rad/s.
  const float out = std::clamp(-128.0f * rate * s.gyro_sensitivity, -1536.0f, 1536.0f);
  const float x = out / 1536.0f;
  ImGui::Spacing();
  ImGui::TextUnformatted(caption);
  const float w = std::min(ImGui::GetContentRegionAvail().x, 360.0f), h = 26;
  const ImVec2 a = ImGui::GetCursorScreenPos();
  // Reserves the meter's area in the layout. The draw list calls below paint at absolute screen
  // positions and do not move the cursor, so without this the text would land on top of the meter.
  ImGui::InvisibleButton("##gyro_meter", ImVec2(w, h));
  ImDrawList *dl = ImGui::GetWindowDrawList();
  const ImVec2 b(a.x + w, a.y + h);
  dl->AddRectFilled(a, b, th_u32(t.field), t.rounding);
  dl->AddRect(a, b, th_u32(t.border), t.rounding);
  const float cx = a.x + w * 0.5f;
  // Five ticks a fifth of the width apart. At width 360 they sit at -144, -72, 0, 72 and 144 from
  // the centre, which is 40% and 80% of full deflection on each side.
  for (int i = -2; i <= 2; i++) {
    const float tx = cx + (float)i * w * 0.2f;
    dl->AddLine(ImVec2(tx, a.y + 7), ImVec2(tx, b.y - 7), th_u32(i == 0 ? t.text_muted : t.border), i == 0 ? 2.0f : 1.0f);
  }
  // Maps -1 to 1 onto the full width: -384 gives x = -0.25, so at width 360 the needle stands 45
  // left of the centre.
  const float nx = cx + w * x * 0.5f;
  // The bar runs from the centre to the needle on either side, so the corners are sorted to keep
  // the left one first. At zero there is no bar.
  if (x != 0) dl->AddRectFilled(ImVec2(std::min(cx, nx), a.y + 9), ImVec2(std::max(cx, nx), b.y - 9), th_u32(t.accent), 3);
  dl->AddLine(ImVec2(nx, a.y + 3), ImVec2(nx, b.y - 3), th_u32(pad && pad->has_gyro ? t.ok : t.warn), 3);
  ImGui::Text("Output %+.0f / 1536   Sensor %+.2f rad/s", out, rate);
  wrapped_in(t.text_muted, tr("A compatible controller motion sensor is used automatically. Mouse drag remains "
                              "available as a fallback."));
  ImGui::EndChild();
}

bool camera_feature_enabled(const LauncherModel *m) {
  const KorvexLauncherCModHost *h = m->mod_host;
  // The host and both callbacks are optional; if any is absent, there are no camera features to
  // offer.
  if (!h || !h->feature_count || !h->get_feature) return false;
  const int32_t n = h->feature_count(h->user_data);
  for (int32_t i = 0; i < n; i++) {
    KorvexLauncherCModFeature f;
    // Cleared before each query, so a field the host does not fill reads as off and nothing
    // carries over from the previous feature.
    memset(&f, 0, sizeof(f));
    if (h->get_feature(h->user_data, i, &f) && f.enabled && f.has_camera_controls) return true;
  }
  return false;
}

void camera_card(LauncherModel *m, const LauncherTheme &t) {
  // Labels, default texts, camera_labels and the capture index all share one action numbering, so
  // a new action must take the same position in each.
  static const char *const kActionLabels[kLauncherCameraKeys] = {
      "Look up",   "Look down", "Look left",       "Look right",     "Roll left",  "Roll right",
      "Zoom in",   "Zoom out",  "Sprites smaller", "Sprites larger", "Reset view", "Toggle Voxel 3D"};
  static const char *const kPadDefaults[kLauncherCameraKeys] = {
      "Right stick up", "Right stick down", "Right stick left", "Right stick right", "-", "-", "-", "-", "-", "-", "-",
      "-"};
  // Called ahead of the table, which reads its key texts from the model's camera_labels.
  launcher_binds_refresh_camera(m);
  ImGui::BeginChild("cfg_camera", ImVec2(0, 0), kShimChildBorders | ImGuiChildFlags_AutoResizeY);
  eyebrow_tracked("3D CAMERA");
  wrapped_in(t.text_muted, tr("Active while the enabled Voxel mod is running. Right-stick look is the gamepad default; "
                              "keyboard actions use the numpad."));
  ImGui::Spacing();
  if (ImGui::BeginTable("camera_binds", 3, ImGuiTableFlags_SizingStretchProp | ImGuiTableFlags_RowBg)) {
    ImGui::TableSetupColumn(tr("Action"), ImGuiTableColumnFlags_WidthStretch, 1.2f);
    ImGui::TableSetupColumn(tr("Keyboard"), ImGuiTableColumnFlags_WidthStretch, 1.0f);
    ImGui::TableSetupColumn(tr("Gamepad default"), ImGuiTableColumnFlags_WidthStretch, 1.0f);
    ImGui::TableHeadersRow();
    for (int a = 0; a < kLauncherCameraKeys; a++) {
      ImGui::PushID(a);
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      ImGui::AlignTextToFramePadding();
      ImGui::TextUnformatted(tr(kActionLabels[a]));
      ImGui::TableNextColumn();
      const bool waiting = m->camera_capture_active && m->camera_capture_index == a;
      char text[64];
      // ImGui derives the ID from "###" onwards, so the button keeps its identity while its text
      // changes between key name and prompt.
      snprintf(text, sizeof(text), "%s###cam", waiting ? tr("[ press a key... ]") : m->camera_labels[a]);
      if (prompt_button(t, waiting, text, ImVec2(-1, 0))) launcher_model_begin_camera_capture(m, a);
      ImGui::TableNextColumn();
      // Plain text and not a button: the gamepad column shows fixed defaults, and only the
      // keyboard column can be rebound here.
      text_in(t.text_muted, tr(kPadDefaults[a]));
      ImGui::PopID();
    }
    ImGui::EndTable();
  }
  if (ImGui::Button(tr("Reset Camera Bindings"))) launcher_binds_reset_camera(m);
  if (m->camera_capture_active) text_in(t.warn, tr("Listening... (Esc cancels, Backspace unbinds)"));
  ImGui::EndChild();
}

// Index of the button shown in grid cell k (the grid lists buttons column
// by column, the table fills row by row).
int grid_button(const SystemProfile *p, int k) {
  // Turns a row-by-row cell into a column-by-column index. With 3 columns and 4 rows, k = 5 is row
  // 1, column 2, so the layout entry read is 1 + 2 * 4 = 9.
  return p->grid_layout[k / p->grid_columns + (k % p->grid_columns) * p->grid_rows];
}

// The PlayStation grid, listed column by column.
constexpr int kPsxGrid[24] = {0, 1, 2, 3, 16, 17, 18, 19, 6, 5, 7, 4, 20, 21, 22, 23, 8, 9, 10, 11, 14, 15, 12, 13};

const char *psx_name(const LauncherModel *m, int b) {
  // Covers a missing profile and any index outside the profile or the 24 grid entries, so callers
  // can pass indices unchecked.
  return m->profile && b >= 0 && b < m->profile->button_count && b < 24 ? m->profile->buttons[b].name : "?";
}

// Capture of a pad button that must first wait until the controller is let go.
void psx_pad_capture(LauncherModel *m, int p, bool all) {
  // Both flags are cleared before the start call, so that anything the call sets itself is kept.
  m->capture_map_all = false;
  m->capture_wait_release = false;
  if (all)
    launcher_model_begin_map_all(m);
  else
    launcher_model_begin_pad_capture(m, m->capture_index);
  // Tested after the start call, because a capture may not have become active. The wait flag also
  // switches the prompts to their "release" wording.
  if (m->capture_active && !launcher_input_gamepad_at_rest(m->pad_instance[p])) m->capture_wait_release = true;
}

void psx_binds_card(LauncherModel *m, const LauncherTheme &t) {
  const int p = m->config_player;
  HostSettings &s = m->settings;
  launcher_binds_refresh(m);
  float L = 90;
  // Sizes the name column to the widest button name plus 20, and to at least 90, so a 100-wide
  // name makes it 120.
  for (int b = 0; b < 24; b++) L = std::max(L, ImGui::CalcTextSize(psx_name(m, b)).x + 20);
  // A gamepad source without a GUID fails this test and gets the keyboard table below.
  const bool pad = s.source[p] == 2 && s.pad_guid[p][0];
  char head[64];
  if (pad) {
    snprintf(head, sizeof(head), tr("GAMEPAD BINDINGS - PLAYER %d"), p + 1);
    text_in(t.heading, head);
    if (ImGui::BeginTable("psx_pad_binds", 3, ImGuiTableFlags_SizingFixedFit)) {
      for (int c = 0; c < 3; c++) ImGui::TableSetupColumn(nullptr, ImGuiTableColumnFlags_WidthFixed, 140 + L + 16);
      for (int k = 0; k < 24; k++) {
        // Three columns of eight entries: k = 4 is row 1, column 1, so entry 1 + 8 = 9 is read,
        // which is button 5.
        const int b = kPsxGrid[k / 3 + (k % 3) * 8];
        ImGui::TableNextColumn();
        ImGui::PushID(b);
        const char *name = psx_name(m, b);
        ImGui::AlignTextToFramePadding();
        text_in(t.text_muted, name);
        // Fills the gap up to the name column's width so the buttons line up: with L = 120 and a
        // 50-wide name the spacing is 70. It never falls below 6.
        ImGui::SameLine(0, std::max(6.0f, L - ImGui::CalcTextSize(name).x));
        // capture_index is shared with the shortcut rows, so without the capture_assist test,
        // listening for shortcut 3 would also light up button 3.
        const bool waiting = m->capture_active && m->capture_pad && !m->capture_assist && m->capture_index == b;
        char text[96];
        snprintf(text, sizeof(text), "%s###pad",
                 waiting ? tr(m->capture_wait_release ? "[ release button... ]" : "[ press a button... ]")
                         : (m->pad_labels[p][b][0] ? m->pad_labels[p][b] : tr("(unbound)")));
        if (prompt_button(t, waiting, text, ImVec2(140, 0))) {
          // Must be set first, since psx_pad_capture reads the button to map from capture_index.
          m->capture_index = b;
          psx_pad_capture(m, p, false);
        }
        ImGui::PopID();
      }
      ImGui::EndTable();
    }
    if (ImGui::Button(tr("Map All Bindings"))) psx_pad_capture(m, p, true);
    ImGui::SameLine();
    if (ImGui::Button(tr("Reset to Defaults"))) launcher_binds_reset_player(m, p + 1);
    if (right_button(tr("Save Profile"), 120)) {
      launcher_binds_save_psx_gamepad(m, p + 1);
      s_profile_saved_until = ImGui::GetTime() + 2.5;
    }
    if (m->capture_active && m->capture_pad && !m->capture_assist) {
      char line[192];
      const char *all = m->capture_map_all ? " \xE2\x80\x94 Map All" : "";
      // The translated text is itself the format string, so a translation must keep the
      // placeholders: one %s here, two in the other message.
      if (m->capture_wait_release)
        snprintf(line, sizeof(line), tr("Release Button (Esc cancels, Backspace unbinds)%s"), all);
      else
        snprintf(line, sizeof(line), tr("Map an input to %s (Esc cancels, Backspace unbinds)%s"),
                 m->capture_index > 23 ? "?" : psx_name(m, m->capture_index), all);
      text_in(t.warn, line);
    }
    if (ImGui::GetTime() < s_profile_saved_until) text_in(t.heading, tr("Input Profile Saved!"));
    // A gamepad player sees the pad table alone; everything below is the keyboard version.
    return;
  }
  snprintf(head, sizeof(head), tr("KEYBOARD BINDINGS - PLAYER %d"), p + 1);
  text_in(t.heading, head);
  ImGui::SameLine();
  text_in(t.text_muted, tr("  (click to rebind, right-click to clear; yellow = bound more than once)"));
  // Returns the untranslated "(unbound)" on purpose, because the loop below recognises an empty
  // slot by comparing with that exact text. Translation happens only when the button text is
  // built.
  const auto text_of = [&](int b, int slot) -> const char * {
    const char *v = slot ? m->alt_key_labels[p][b] : m->key_labels[p][b];
    return v[0] ? v : "(unbound)";
  };
  if (ImGui::BeginTable("psx_key_binds", 3, ImGuiTableFlags_SizingFixedFit)) {
    for (int c = 0; c < 3; c++) ImGui::TableSetupColumn(nullptr, ImGuiTableColumnFlags_WidthFixed, L + 224 + 6 + 16);
    for (int k = 0; k < 24; k++) {
      const int b = kPsxGrid[k / 3 + (k % 3) * 8];
      ImGui::TableNextColumn();
      ImGui::PushID(b);
      const char *name = psx_name(m, b);
      ImGui::AlignTextToFramePadding();
      text_in(t.text_muted, name);
      ImGui::SameLine(0, std::max(6.0f, L - ImGui::CalcTextSize(name).x));
      for (int slot = 0; slot < 2; slot++) {
        if (slot) ImGui::SameLine(0, 6);
        ImGui::PushID(slot);
        const char *T = text_of(b, slot);
        const bool unbound = strcmp(T, "(unbound)") == 0;
        const bool waiting = m->capture_active && !m->capture_pad && !m->capture_assist && m->capture_index == b &&
                             m->capture_slot == slot;
        // Counts the slots, out of all 48, that show the same text, this one included. A key used
        // once therefore gives 1, and 2 is the first value that means a shared key.
        int uses = 0;
        if (!unbound)
          for (int j = 0; j < 24; j++) uses += (strcmp(text_of(j, 0), T) == 0) + (strcmp(text_of(j, 1), T) == 0);
        const bool dup = !waiting && !unbound && uses >= 2;
        // An empty alternate is shown as a muted dash to keep the table quiet, while an empty
        // primary is spelled out.
        const bool dash = !waiting && slot == 1 && unbound;
        char text[96];
        snprintf(text, sizeof(text), "%s###b", waiting ? tr("[ press... ]") : (dash ? "-" : (unbound ? tr(T) : T)));
        // `dash` needs an unbound slot and `dup` a bound one, so at most one colour is pushed and
        // the single PopStyleColor below balances it.
        if (dash) ImGui::PushStyleColor(ImGuiCol_Text, th_vec(t.text_muted));
        if (dup) ImGui::PushStyleColor(ImGuiCol_Text, th_vec(t.warn));
        if (prompt_button(t, waiting, text, ImVec2(112, 0))) {
          // Makes this a rebind of one button rather than a step of a Map All run.
          m->capture_map_all = false;
          launcher_model_begin_capture_slot(m, b, slot);
        }
        if (dash || dup) ImGui::PopStyleColor();
        // Ignored during a capture, when a mouse button may itself be the input being bound. Code
        // 0 empties the slot.
        if (!m->capture_active && !unbound && ImGui::IsItemHovered() && ImGui::IsMouseReleased(ImGuiMouseButton_Right))
          launcher_binds_set_button_slot(m, p + 1, b, slot, 0);
        if (!waiting && ImGui::IsItemHovered()) {
          char others[160] = "";
          if (dup) {
            for (int j = 0; j < 24; j++) {
              // Leaves out just the slot under the mouse. A button with the same key in both of
              // its slots is therefore listed as its own duplicate.
              const bool hit = slot == 0 ? ((j != b && strcmp(text_of(j, 0), T) == 0) || strcmp(text_of(j, 1), T) == 0)
                                         : (strcmp(text_of(j, 0), T) == 0 || (j != b && strcmp(text_of(j, 1), T) == 0));
              if (!hit) continue;
              const char *n = psx_name(m, j);
              // Counts the ", " separator and stops before a name would be cut: at length 150 a
              // need of 10 reaches 160 and is refused, which leaves room for the terminator.
              const size_t len = strlen(others), need = strlen(n) + (len ? 2 : 0);
              if (len + need >= sizeof(others)) break;
              snprintf(others + len, sizeof(others) - len, "%s%s", len ? ", " : "", n);
            }
          }
          const char *which = tr(slot ? "Alternate" : "Primary");
          if (others[0])
            ImGui::SetTooltip(tr("%s bind: %s\nAlso bound to: %s\nClick to rebind (key or mouse button), right-click to "
                                 "clear"),
                              which, T, others);
          else
            ImGui::SetTooltip(tr("%s bind: %s\nClick to rebind (key or mouse button), right-click to clear"), which, T);
        }
        ImGui::PopID();
      }
      ImGui::PopID();
    }
    ImGui::EndTable();
  }
  // Starts directly, without the wait for release that psx_pad_capture adds for controllers.
  if (ImGui::Button(tr("Map All Bindings"))) launcher_model_begin_map_all(m);
  ImGui::SameLine();
  if (ImGui::Button(tr("Reset to Defaults"))) launcher_binds_reset_player(m, p + 1);
  if (right_button(tr("Save Profile"), 120)) {
    launcher_binds_save_psx_keyboard(m, p + 1);
    s_kb_profile_saved_until = ImGui::GetTime() + 2.5;
  }
  if (m->capture_active && !m->capture_pad && !m->capture_assist) {
    char line[192];
    // A translation must keep the three %s in this order: kind of input, button name, Map All
    // suffix.
    snprintf(line, sizeof(line), tr("Map %s to %s (Esc cancels, Backspace unbinds)%s"),
             tr(m->capture_slot == 1 ? "an alternate key / mouse button" : "a key"),
             m->capture_index > 23 ? "?" : psx_name(m, m->capture_index),
             m->capture_map_all ? " \xE2\x80\x94 Map All" : "");
    text_in(t.warn, line);
  }
  if (ImGui::GetTime() < s_kb_profile_saved_until) text_in(t.heading, tr("Input Profile Saved!"));
}

void binds_card(LauncherModel *m, const LauncherTheme &t) {
  // The PlayStation card has its own table and capture prompts; none of the Auto Map code below
  // applies to it.
  if (profile_is(m, "psx")) {
    ImGui::BeginChild("cfg_binds", ImVec2(0, 0), kShimChildBorders | ImGuiChildFlags_AutoResizeY);
    psx_binds_card(m, t);
    ImGui::EndChild();
    return;
  }
  const int p = m->config_player;
  const SystemProfile *prof = m->profile;
  HostSettings &s = m->settings;
  ImGui::BeginChild("cfg_binds", ImVec2(0, 0), kShimChildBorders | ImGuiChildFlags_AutoResizeY);
  const bool host = m->host_key_bindings;
  // Host-managed bindings have one slot per button. Otherwise the profile decides, limited to the
  // two slots the table can draw.
  int slots = host ? 1 : (prof && prof->binding_slots > 1 ? prof->binding_slots : 1);
  if (slots > 2) slots = 2;
  const bool pad_kind = host || (prof && prof->gamepad_bindings);
  // Needs only the gamepad source and not a GUID, so the pad column also shows for a controller
  // that is not connected.
  const bool pad_style = pad_kind && s.source[p] == 2;
  launcher_binds_refresh(m);
  char head[64];
  snprintf(head, sizeof(head), tr(pad_kind ? "INPUT BINDINGS - PLAYER %d" : "KEYBOARD BINDINGS - PLAYER %d"), p + 1);
  text_in(t.heading, head);
  ImGui::Spacing();
  // Limited to the number of binding rows the settings hold, so the indices used below stay within
  // them.
  const int N = std::min(launcher_model_active_button_count(m, p), kHostSettingsBindRows);
  const auto name_of = [&](int b) -> const char * {
    return prof && b >= 0 && b < prof->button_count ? prof->buttons[b].name : "?";
  };
  float L = 70;
  for (int b = 0; b < N; b++) L = std::max(L, ImGui::CalcTextSize(name_of(b)).x + 20);
  // Name, buttons and margin of one cell: with L = 70 this is 246 for a single button and 328 for
  // two.
  const float W = slots == 1 ? L + 160 + 16 : L + 118 + 6 + 118 + 16;
  // The profile's grid is used only if its cells match the button count exactly; otherwise buttons
  // are listed in index order.
  const bool grid = prof && prof->grid_layout && prof->grid_columns > 0 && prof->grid_rows > 0 &&
                    prof->grid_columns * prof->grid_rows == N;
  // Without a grid, as many columns as fit, from 1 to 4: a width of 800 with 246-wide cells gives
  // 3.
  const int columns = grid ? prof->grid_columns : std::clamp((int)(ImGui::GetContentRegionAvail().x / W), 1, 4);
  const int cells = grid ? prof->grid_columns * prof->grid_rows : N;
  if (N > 0 && ImGui::BeginTable("binds", columns, ImGuiTableFlags_SizingFixedFit)) {
    for (int c = 0; c < columns; c++) ImGui::TableSetupColumn(nullptr, ImGuiTableColumnFlags_WidthFixed, W);
    for (int k = 0; k < cells; k++) {
      const int b = grid ? grid_button(prof, k) : k;
      ImGui::TableNextColumn();
      ImGui::PushID(b);
      const char *name = name_of(b);
      ImGui::AlignTextToFramePadding();
      text_in(t.text_muted, name);
      ImGui::SameLine(0, std::max(6.0f, L - ImGui::CalcTextSize(name).x));
      char text[96];
      if (slots == 1 && pad_style) {
        const bool waiting = m->capture_active && m->capture_pad && !m->capture_assist && m->capture_index == b;
        char label[64];
        if (waiting)
          snprintf(label, sizeof(label), "%s", tr("[ press a button... ]"));
        else if (host)
          settings_pad_label(s.host_pad_codes[p][b], label, sizeof(label));
        else
          snprintf(label, sizeof(label), "%s", m->pad_labels[p][b][0] ? m->pad_labels[p][b] : tr("(unbound)"));
        snprintf(text, sizeof(text), "%s###pad", label);
        if (prompt_button(t, waiting, text, ImVec2(160, 0))) launcher_model_begin_pad_capture(m, b);
      } else if (slots == 1) {
        const bool waiting = m->capture_active && !m->capture_pad && !m->capture_assist && m->capture_index == b;
        char label[64];
        if (waiting) {
          snprintf(label, sizeof(label), "%s", tr("[ press a key... ]"));
        } else if (host) {
          // Codes of zero or below mean no key. SDL returns an empty name for a scancode it does
          // not know, and that is shown as unbound too.
          const int code = s.host_key_codes[p][b];
          const char *kn = code > 0 ? SDL_GetScancodeName((SDL_Scancode)code) : "";
          snprintf(label, sizeof(label), "%s", kn && *kn ? kn : tr("(unbound)"));
        } else {
          snprintf(label, sizeof(label), "%s", m->key_labels[p][b]);
        }
        snprintf(text, sizeof(text), "%s###key", label);
        if (prompt_button(t, waiting, text, ImVec2(160, 0))) launcher_model_begin_capture(m, b);
      } else {
        for (int slot = 0; slot < 2; slot++) {
          if (slot) ImGui::SameLine(0, 6);
          const bool waiting =
              m->capture_active && !m->capture_assist && m->capture_index == b && m->capture_slot == slot;
          const char *label =
              waiting ? tr("[ press a key... ]") : (slot ? m->alt_key_labels[p][b] : m->key_labels[p][b]);
          // The slot number serves as the ID, so the two buttons of one cell stay distinct even
          // when their labels are equal.
          snprintf(text, sizeof(text), "%s###%d", label, slot);
          if (prompt_button(t, waiting, text, ImVec2(118, 0))) launcher_model_begin_capture_slot(m, b, slot);
        }
      }
      ImGui::PopID();
    }
    ImGui::EndTable();
  }
  ImGui::Spacing();
  // Shared by the idle and the running state. The two reset calls count players differently, from
  // zero for host bindings and from one for the launcher's own.
  const auto reset = [&] {
    if (ImGui::Button(tr("Reset to Defaults"))) {
      if (host)
        launcher_model_reset_player_bindings(m, p);
      else
        launcher_binds_reset_player(m, p + 1);
    }
  };
  const bool bound_pad = pad_style && m->pad_instance[p] != 0;
  // A sequence belonging to another player counts as idle here, and pressing the button takes it
  // over from the first position.
  if (s_automap_i < 0 || s_automap_player != p) {
    if (ImGui::Button(tr("Auto Map All"))) {
      // Only arms the sequence; the first capture starts on a later frame, in the branch below.
      s_automap_i = 0;
      s_automap_player = p;
    }
    ImGui::SameLine();
    reset();
    if (m->capture_active) text_in(t.warn, tr("Listening... (Esc cancels, Backspace unbinds)"));
  } else {
    const int M = cells;
    if (launcher_escape_take_for_page()) {
      // Between two buttons (the key capture's own Escape ends it as well).
      s_automap_i = s_automap_player = -1;
    } else if (!m->capture_active && (!bound_pad || launcher_input_gamepad_at_rest(m->pad_instance[p]))) {
      if (s_automap_i < M) {
        // Follows the layout list itself, which runs down each column, and not the row-by-row
        // order of the table cells.
        const int b = grid ? prof->grid_layout[s_automap_i] : s_automap_i;
        // Advanced before the capture starts. The active capture then blocks this branch until it
        // ends, so one button is asked for at a time.
        s_automap_i++;
        if (pad_style)
          launcher_model_begin_pad_capture(m, b);
        else
          launcher_model_begin_capture(m, b);
      } else {
        // Reached once the last button's capture has ended and, with a bound pad, the controller
        // is at rest.
        s_automap_i = s_automap_player = -1;
      }
    }
    if (ImGui::Button(tr("Cancel Auto Map"))) {
      // The button that was listening binds nothing more either.
      s_automap_i = s_automap_player = -1;
      launcher_model_cancel_capture(m);
    }
    ImGui::SameLine();
    reset();
    // Checked again, because Escape, the end of the list or the Cancel button may have ended the
    // sequence earlier in this frame.
    if (s_automap_i >= 0) {
      // The button being asked for is one behind the counter: at 3 the third entry, index 2, is
      // named next to "3/12". Before the first capture the counter is 0, and the first entry is
      // used.
      const int at = s_automap_i - 1 >= 0 && s_automap_i - 1 < M ? s_automap_i - 1 : 0;
      const int b = grid ? prof->grid_layout[at] : at;
      // Between two captures the next one waits for the controller to be let go, so a button still
      // held is not taken as the next answer.
      if (bound_pad && !m->capture_active && !launcher_input_gamepad_at_rest(m->pad_instance[p])) {
        text_in(t.warn, tr("Auto Map - release the controller to continue"));
      } else {
        char line[128];
        snprintf(line, sizeof(line), tr("Auto Map %d/%d - press %s%s"), s_automap_i, M, name_of(b),
                 pad_style ? tr(" on the controller") : "");
        text_in(t.accent, line);
      }
    }
  }
  ImGui::EndChild();
}

void zapper_card(LauncherModel *m, const LauncherTheme &t) {
  ImGui::BeginChild("cfg_zapper", ImVec2(0, 0), kShimChildBorders | ImGuiChildFlags_AutoResizeY);
  text_in(t.accent, tr("ZAPPER (LIGHT GUN)"));
  ImGui::Spacing();
  text_in(t.text_muted, tr("The mouse is the Zapper: move to aim, left-click to fire."));
  vgap(4);
  // Copies for the checkboxes; the model's toggle calls change the real flags.
  bool mouse = m->zapper_mouse, cross = m->zapper_crosshair;
  if (ImGui::Checkbox(tr("Mouse acts as the Zapper"), &mouse)) launcher_model_toggle_zapper_mouse(m);
  if (ImGui::Checkbox(tr("Show crosshair (hides the OS cursor)"), &cross)) launcher_model_toggle_zapper_crosshair(m);
  ImGui::EndChild();
}

void assist_card(LauncherModel *m, const LauncherTheme &t) {
  HostSettings &s = m->settings;
  ImGui::BeginChild("cfg_assist_binds", ImVec2(0, 0), kShimChildBorders | ImGuiChildFlags_AutoResizeY);
  const bool assist = m->assist_tools_host;
  text_in(t.heading, tr(assist ? "ASSIST SHORTCUTS" : "HOST SHORTCUTS"));
  ImGui::SameLine();
  text_in(t.text_muted, tr(assist ? "(global; requires Assist Tools)" : "(keyboard and controller)"));
  // Decided once per frame, so the column count, the header, the rows and the hint below agree.
  const bool pad_col = assist_pad_column_available(m);
  if (ImGui::BeginTable("controller_assist_binds", pad_col ? 3 : 2,
                        ImGuiTableFlags_SizingStretchProp | ImGuiTableFlags_RowBg)) {
    ImGui::TableSetupColumn(tr("Action"), ImGuiTableColumnFlags_WidthStretch, 1.1f);
    ImGui::TableSetupColumn(tr("Keyboard"), ImGuiTableColumnFlags_WidthStretch, 1.0f);
    if (pad_col) ImGui::TableSetupColumn(tr("Controller"), ImGuiTableColumnFlags_WidthStretch, 1.0f);
    ImGui::TableHeadersRow();
    // Draws at most eight shortcuts, even if the model reports more.
    for (int r = 0; r < m->shortcut_count && r < 8; r++) {
      ImGui::PushID(r);
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      ImGui::AlignTextToFramePadding();
      ImGui::TextUnformatted(m->shortcut_names[r] ? m->shortcut_names[r] : "");
      ImGui::TableNextColumn();
      // capture_assist marks the index as a shortcut row and not a console button; capture_pad
      // then tells which of the two columns is listening.
      const bool listening = m->capture_active && m->capture_assist && m->capture_index == r;
      char text[128];
      if (listening && !m->capture_pad) {
        snprintf(text, sizeof(text), "%s###key", tr("[ key... ]"));
      } else {
        char name[64];
        assist_key_label(s.assist_key_codes[r], name, sizeof(name));
        snprintf(text, sizeof(text), "%s###key", name);
      }
      if (prompt_button(t, listening && !m->capture_pad, text, ImVec2(-1, 0)))
        launcher_model_begin_assist_capture(m, r, false);
      if (pad_col) {
        ImGui::TableNextColumn();
        char label[112];
        if (listening && m->capture_pad) {
          snprintf(label, sizeof(label), "%s", tr("[ button... ]"));
        } else {
          assist_pad_label(m, s.assist_pad_codes[r], label, sizeof(label));
        }
        snprintf(text, sizeof(text), "%s###pad", label);
        if (prompt_button(t, listening && m->capture_pad, text, ImVec2(-1, 0)))
          launcher_model_begin_assist_capture(m, r, true);
      }
      ImGui::PopID();
    }
    ImGui::EndTable();
  }
  // With no controller column, the text says why: either player 1's gamepad is not connected or
  // the source is not a gamepad.
  if (pad_col)
    draw_assist_pad_chord_hint(m, &t);
  else
    text_in(t.text_muted, tr(s.source[0] == 2 ? "Controller shortcuts hidden: Player 1's gamepad is not connected."
                                              : "Controller shortcuts hidden: set Player 1's input source to a gamepad."));
  if (m->capture_active && m->capture_assist) text_in(t.warn, tr("Listening... (Esc cancels, Backspace unbinds)"));
  ImGui::EndChild();
}

}  // namespace

// True for a sequence of any player, including one whose page is not on view.
bool launcher_automap_running() { return s_automap_i >= 0; }

// Forgets the sequence only. A capture that is already listening goes on, which is why the Cancel
// Auto Map button also cancels the capture.
void launcher_automap_stop() { s_automap_i = s_automap_player = -1; }

void launcher_controller_view_reset() {
  // Closes all three dialogs and empties their buffers by assigning a fresh default value.
  s_snes_rename = s_n64_rename = s_rename = RenameDialog{};
  s_n64_saved_until = s_profile_saved_until = s_kb_profile_saved_until = 0;
  launcher_automap_stop();
}

namespace {

void pak_card(LauncherModel *m, const LauncherTheme &t) {
  const int p = m->config_player;
  ImGui::BeginChild("cfg_pak", ImVec2(0, 0), kShimChildBorders | ImGuiChildFlags_AutoResizeY);
  eyebrow_tracked("CONTROLLER PAK");
  // Gives each player's pak widgets their own IDs, so ImGui state does not carry over when the
  // configured player changes.
  ImGui::PushID(p);
  pak_kind_picker(m, p, ImGui::GetContentRegionAvail().x);
  // Kind 1 is chosen while the model reports tpak as enabled for this player, else kind 0. A null
  // body function leaves just the picker.
  if (PakBodyFn body = pak_kind_body(launcher_model_tpak_enabled(m, p) ? 1 : 0)) {
    vgap(8);
    body(m, &t, p);
  }
  ImGui::PopID();
  ImGui::EndChild();
}

}  // namespace

void draw_controller_config_view(LauncherModel *m, const LauncherTheme &t) {
  const int p = m->config_player;
  const float g = t.gap;
  source_card(m, t);
  // Players at or beyond the number of pak ports get no pak card: with 2 ports, players 0 and 1
  // have one.
  if (p < launcher_model_pak_ports(m)) {
    vgap(g);
    pak_card(m, t);
  }
  if (m->has_mouse && m->settings.source[p] == 1) {
    vgap(g);
    mouse_card(m, t);
  }
  // Limited to player 1, as player1_pad reads the first player's source and pad.
  if (m->has_motion && p == 0) {
    vgap(g);
    motion_card(m, t);
  }
  if (p == 0 && camera_feature_enabled(m)) {
    vgap(g);
    camera_card(m, t);
  }
  // Ends the view here, so hiding the bindings also hides the light-gun and shortcut cards.
  if (m->hide_bindings) return;
  vgap(g);
  binds_card(m, t);
  if (m->has_zapper) {
    vgap(g);
    zapper_card(m, t);
  }
  // The name array must exist as well, because assist_card indexes it without a check of its own.
  if (m->shortcut_count > 0 && m->shortcut_names) {
    vgap(g);
    assist_card(m, t);
  }
}

// Dereferences the theme pointer at once, so callers must pass a valid one.
void panel_controller_config_draw(LauncherModel *m, const LauncherTheme *t) { draw_controller_config_view(m, *t); }
