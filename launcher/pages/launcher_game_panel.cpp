/*
 * Draws the card for the chosen ROM or disc, rebuilt from LauncherModel on every frame.
 * draw_game_panel first fixes the height of the art, then calls the helpers from top to bottom;
 * each one draws at the ImGui cursor the one before it left, so the order of calls is the layout.
 * A disc profile gets draw_verdict_block with its checklist, other media the single line of
 * draw_status_line. Clicks change nothing here directly: they go to the launcher_model functions
 * or open a file picker, and later frames show what the model then holds.
 */
#include "launcher/pages/launcher_game_panel.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/model/launcher_files.h"
#include "launcher/model/launcher_media.h"
#include "launcher/model/launcher_rom_patch.h"
#include "launcher/pages/launcher_save_panels.h"
#include "launcher/window/launcher_glyphs.h"
#include "launcher/window/launcher_i18n.h"
#include "launcher/window/launcher_imgui_shim.h"
#include "launcher/window/launcher_pick.h"
#include "launcher/window/launcher_textures.h"
#include "launcher/window/launcher_widgets.h"

namespace {

// Fills a checklist value when nothing is selected or the disc gave no text for it.
constexpr const char *kDash = "\xE2\x80\x94";  // U+2014

// Makes the space above the next item exactly g pixels. ImGui has already moved the cursor down by
// ItemSpacing.y after the last item, so that is taken off first: with a spacing of 8, vgap(10)
// moves the cursor 2 further down and vgap(4) moves it 4 back up.
void vgap(float g) { ImGui::SetCursorPosY(ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y + g); }

// A null or empty label falls back to "ROM", so callers can pass the result straight to a %s or a
// std::string.
const char *media_word(const LauncherModel *m) { return (m->media_label && *m->media_label) ? m->media_label : "ROM"; }

// A missing profile counts as not a disc. The answer picks the height reserved under the art, the
// verdict block or status line, and whether draw_meta shows a region.
bool disc_profile(const LauncherModel *m) { return m->profile && m->profile->disc_media == 1; }

// Draws the box art, or a drawn placeholder without a usable texture, centred and at most art_h
// high. The colours come from the global g_th and not from a parameter, so g_th must be set before
// this runs.
void draw_art(LauncherModel *m, float art_h) {
  const LauncherTheme &t = *g_th;
  const float avail_w = ImGui::GetContentRegionAvail().x;
  const ImVec2 start = ImGui::GetCursorScreenPos();
  ImDrawList *dl = ImGui::GetWindowDrawList();
  if (launcher_texture_usable(g_boxart)) {
    float h = art_h;
    float w = art_h * (float)g_boxart.width / (float)g_boxart.height;
    // The height sets the width first; art too wide for the panel is then fitted by width instead,
    // keeping its proportions. A 600 x 400 texture at art_h 248 would be 372 wide; in a panel of
    // 300 it becomes 300 x 200.
    if (w > avail_w) {
      w = avail_w;
      h = w * (float)g_boxart.height / (float)g_boxart.width;
    }
    const ImVec2 a(start.x + (avail_w - w) * 0.5f, start.y), b(a.x + w, a.y + h);
    dl->AddImageRounded((ImTextureID)(intptr_t)g_boxart.id, a, b, ImVec2(0, 0), ImVec2(1, 1), IM_COL32_WHITE, 4.0f);
    dl->AddRect(a, b, th_u32(t.border), 4.0f, 0, 1.0f);
    // Draw list calls do not move the cursor, so the Dummy claims the space. It uses the fitted h,
    // not art_h, so the lines below follow closely under art that was shrunk.
    ImGui::Dummy(ImVec2(avail_w, h));
  } else {
    // The placeholder card is 0.72 as wide as it is high, or narrower when the panel is: art_h 248
    // gives about 179.
    const float W = avail_w < 0.72f * art_h ? avail_w : 0.72f * art_h;
    const ImVec2 a(start.x + (avail_w - W) * 0.5f, start.y), b(a.x + W, a.y + art_h);
    dl->AddRectFilled(a, b, th_u32(t.panel_raised), 6.0f);
    dl->AddRect(a, b, th_u32(t.border), 6.0f, 0, 1.0f);
    const float I = 0.52f * W, J = 1.04f * I;
    const ImVec2 la(a.x + (W - I) * 0.5f, a.y + (art_h - J) * 0.5f), lb(la.x + I, la.y + J);
    dl->AddRectFilled(la, lb, th_u32(t.accent_deep), 0.1f * I);
    for (int k = 0; k < 3; k++) {
      // The three bars start at 0.2, 0.44 and 0.68 of the width and are 0.12 wide. The last ends
      // at 0.8, which leaves the same margin on both sides.
      const float x = la.x + (0.2f + 0.24f * (float)k) * I;
      dl->AddRectFilled(ImVec2(x, la.y - 0.05f * J), ImVec2(x + 0.12f * I, la.y + 0.1f * J), th_u32(t.accent),
                        0.03f * I);
    }
    dl->AddRectFilled(ImVec2(la.x + 0.16f * I, la.y + 0.3f * J), ImVec2(lb.x - 0.16f * I, lb.y - 0.16f * J),
                      th_u32(t.panel), 0.04f * I);
    ImGui::Dummy(ImVec2(avail_w, art_h));
  }
  (void)m;
}

// One line centred across the panel, or wrapped from the left edge when it
// is wider than the panel.
void centred_line(const LauncherColor &c, const char *text, bool mark, bool ok, const LauncherTheme &t) {
  const float lh = ImGui::GetTextLineHeight();
  // The mark is counted as one line height plus the 6 pixels that SameLine puts after it, so mark
  // and text are centred as one piece.
  const float w = (mark ? lh + 6.0f : 0.0f) + ImGui::CalcTextSize(text).x;
  const float avail = ImGui::GetContentRegionAvail().x;
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (avail > w ? (avail - w) * 0.5f : 0.0f));
  if (mark) {
    state_mark(ok, &t);
    ImGui::SameLine(0, 6);
  }
  ImGui::PushStyleColor(ImGuiCol_Text, th_vec(c));
  // A wrap position of 0 means the right edge of the content region, so a line that was too long
  // to centre breaks there.
  ImGui::PushTextWrapPos(0.0f);
  // Unformatted, because the text can be a host's reason or a translation, in which a percent sign
  // must stay plain text.
  ImGui::TextUnformatted(text);
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
}

// Picks one line for media without a disc verdict. The order of the tests matters: a rejection
// wins over everything else, then a verified file, then a file that passed its checks in a build
// that lists no digests. A selected file that fits none of these is "not recognized".
void draw_status_line(LauncherModel *m, const LauncherTheme &t) {
  char text[320];
  const char *detail = nullptr;
  bool ok = false;
  if (m->media_selected && m->media_rejected) {
    // The host's own words, as it prints them when it refuses the file.
    snprintf(text, sizeof(text), "%s", m->media_reject_reason);
  } else if (m->media_selected && launcher_model_rom_verified(m)) {
    // The translation itself is the format string, so every translated text must keep its single
    // %s.
    snprintf(text, sizeof(text), launcher_i18n_text("%s verified"), media_word(m));
    ok = true;
  } else if (m->media_selected && m->media_checked && !launcher_model_digests_listed(m)) {
    // Without listed digests the file can't be verified, so the line claims only size and header,
    // and the muted second line says why.
    snprintf(text, sizeof(text), launcher_i18n_text("%s size and header OK"), media_word(m));
    detail = launcher_i18n_text("No digest configured in this build");
    ok = true;
  } else if (m->media_selected) {
    snprintf(text, sizeof(text), launcher_i18n_text("%s not recognized"), media_word(m));
  } else {
    snprintf(text, sizeof(text), launcher_i18n_text("No %s loaded"), media_word(m));
  }
  launcher_glyphs_note(text);
  centred_line(ok ? t.ok : t.warn, text, true, ok, t);
  if (detail) centred_line(t.text_muted, detail, false, false, t);
}

void draw_meta(LauncherModel *m, const LauncherTheme &t) {
  // EndTable may only be called when BeginTable returned true, hence the early return.
  if (!ImGui::BeginTable("meta", 2)) return;
  ImGui::TableSetupColumn("k", ImGuiTableColumnFlags_WidthFixed, 76);
  ImGui::TableSetupColumn("v", ImGuiTableColumnFlags_WidthStretch);
  const auto row = [&](const char *key, const char *value) {
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    ImGui::TextColored(th_vec(t.text_muted), "%s", launcher_i18n_text(key));
    ImGui::TableSetColumnIndex(1);
    ImGui::TextUnformatted(value);
  };
  launcher_glyphs_note(m->rom_file_name);
  // Disc profiles skip this row because the checklist of draw_verdict_block has its own Region
  // row.
  if (!disc_profile(m) && m->region && *m->region) row("Region", m->region);
  row("File", m->rom_file_name);
  ImGui::EndTable();
}

void draw_browse(LauncherModel *m) {
  const int discs = launcher_model_disc_count(m);
  // Zero means that no number is shown, which is the case for a single disc. With several discs
  // the button names the selected one, so the user sees which disc is being browsed for.
  const int number = discs > 1 ? launcher_model_disc_number(m, launcher_model_disc_selected(m)) : 0;
  const char *sbi = m->attach_sbi ? " / SBI" : "";
  std::string label = std::string(launcher_i18n_text("Browse For")) + " " + launcher_i18n_text(media_word(m));
  if (number > 0) {
    label += ' ';
    label += std::to_string(number);
  }
  label += sbi;
  if (label.size() > 47) label.resize(47);
  // A width of -FLT_MIN stretches the button to the right edge. Everything below runs only in the
  // frame of the click.
  if (!ImGui::Button(label.c_str(), ImVec2(-FLT_MIN, 34))) return;
  char title[96];
  if (number > 0)
    snprintf(title, sizeof(title), "Select %s %d", media_word(m), number);
  else
    snprintf(title, sizeof(title), "Select %s%s", media_word(m), sbi);
  const SystemProfile *p = m->profile;
  // Patterns, count and description are passed together or not at all, so the picker never gets a
  // count without a list.
  const bool has_patterns = p && p->file_patterns && p->file_pattern_count > 0;
  request_rom_picker(m, title, has_patterns ? p->file_patterns : nullptr, has_patterns ? p->file_pattern_count : 0,
                     has_patterns ? p->file_filter_desc : nullptr, false);
}

// Offers the built-in picker, but only after the native one failed or when none is available;
// otherwise it draws nothing.
void draw_builtin_fallback(LauncherModel *m, const LauncherTheme &t) {
  const char *note = nullptr;
  if (g_native_picker_failed)
    note = "The desktop file picker could not run.";
  else if (!launcher_native_file_picker_available())
    note = "No desktop file picker (zenity/kdialog) found.";
  if (!note) return;
  ImGui::PushStyleColor(ImGuiCol_Text, th_vec(t.text_muted));
  ImGui::TextWrapped("%s", launcher_i18n_text(note));
  ImGui::PopStyleColor();
  // The suffix also keeps this label apart from the one in draw_browse. ImGui derives a button's
  // ID from its label, and both buttons are in the same window.
  std::string label = std::string(launcher_i18n_text("Browse For")) + " " + launcher_i18n_text(media_word(m)) +
                      launcher_i18n_text(" (built-in)");
  if (label.size() > 63) label.resize(63);
  if (!ImGui::Button(label.c_str(), ImVec2(-FLT_MIN, 28))) return;
  char title[96];
  snprintf(title, sizeof(title), "Select %s", media_word(m));
  const SystemProfile *p = m->profile;
  const bool has_patterns = p && p->file_patterns && p->file_pattern_count > 0;
  PickRequest r = rom_pick_request(m, title, has_patterns ? p->file_patterns : nullptr,
                                   has_patterns ? p->file_pattern_count : 0,
                                   has_patterns ? p->file_filter_desc : nullptr, false);
  // Runs later, when the picker is done, so the model behind the captured pointer must still exist
  // then. A null path leaves the current ROM as it is.
  r.on_done = [m](const char *path) {
    if (path) launcher_model_set_rom(m, path);
  };
  open_builtin_picker(m, std::move(r));
}

// Maps the verdict to a shared texture; values other than 1, 2 and 3 get the neutral icon. The
// texture may have no id, which draw_verdict_block handles.
const LauncherTexture &verdict_icon(const LauncherModel *m) {
  if (!m->media_selected) return g_verdict_none;
  switch (m->disc_verdict) {
    case 1:
      return g_verdict_ok;
    case 2:
      return g_verdict_warn;
    case 3:
      return g_verdict_bad;
    default:
      return g_verdict_none;
  }
}

}  // namespace

// The offer to patch a copy of the ROM for MSU-1 audio (the host's patch).
static void draw_msu1_offer(LauncherModel *m, const LauncherTheme &t) {
  if (!m->msu1_patch_offered) return;
  vgap(10);
  ImGui::PushStyleColor(ImGuiCol_ChildBg, th_vec(t.panel_raised));
  ImGui::PushStyleColor(ImGuiCol_Border, th_vec(t.warn));
  // A height of 0 with AutoResizeY lets the box grow with its text, so a long help text from the
  // host still fits.
  ImGui::BeginChild("msu1_patch_block", ImVec2(0, 0), kShimChildBorders | ImGuiChildFlags_AutoResizeY, ImGuiWindowFlags_NoScrollbar);
  ImGui::PushStyleColor(ImGuiCol_Text, th_vec(t.warn));
  ImGui::TextUnformatted(launcher_i18n_text("MSU-1 patch available"));
  ImGui::PopStyleColor();
  ImGui::PushStyleColor(ImGuiCol_Text, th_vec(t.text_muted));
  ImGui::TextWrapped("%s", m->msu1_help && *m->msu1_help
                               ? m->msu1_help
                               : launcher_i18n_text("An MSU-1 patch exists for this game. Patch a copy beside your "
                                                    "ROM (the original is never modified)?"));
  ImGui::PopStyleColor();
  vgap(8);
  if (ImGui::Button(launcher_i18n_text("Patch ROM"), ImVec2(-1, 32))) launcher_model_apply_msu1_patch(m);
  vgap(t.gap_tiny);
  if (ImGui::Button(launcher_i18n_text("Skip (Play Unpatched)"), ImVec2(-1, 32))) launcher_model_skip_msu1_patch(m);
  ImGui::EndChild();
  // Pops the background and border colours pushed before BeginChild; the text colours inside were
  // popped as they were used.
  ImGui::PopStyleColor(2);
}

void draw_game_panel(LauncherModel *m, const LauncherTheme *theme, bool fill_height) {
  const LauncherTheme &t = *theme;
  const bool visible = fill_height ? ImGui::BeginChild("game", ImVec2(0, 0), true)
                                   : ImGui::BeginChild("game", ImVec2(0, 0), kShimChildBorders | ImGuiChildFlags_AutoResizeY);
  if (visible) {
    // Estimated height of everything under the art. Optional parts add their share, so that the
    // art gives up the space they need.
    float reserve = disc_profile(m) ? 318.0f : 198.0f;
    if (launcher_model_disc_count(m) > 1) reserve += 62;
    if (m->sram_offered) reserve += 96;
    if (m->password_text_path) reserve += 96;
    if (m->msu1_patch_offered) reserve += 198;
    // The art gives way first: on a low screen (1024 x 600) the verdict and
    // the browse button stay on the card's first screen, the art shrinking
    // below its usual 248 down to 96.
    float art_h = ImGui::GetContentRegionAvail().y - reserve;
    const float low = fill_height ? 96.0f : 248.0f;
    // Filling the height, the art ranges from 96 to 368, otherwise from 248 to 368. With 400
    // available and 198 reserved, 202 is left: a filling panel uses 202, the other one 248.
    art_h = art_h < 248 ? (art_h < low ? low : art_h) : (art_h > 368 ? 368 : art_h);
    draw_art(m, art_h);
    vgap(10);
    if (disc_profile(m))
      draw_verdict_block(m, theme, ImGui::GetContentRegionAvail().x);
    else
      draw_status_line(m, t);
    vgap(10);
    draw_meta(m, t);
    vgap(12);
    draw_browse(m);
    draw_builtin_fallback(m, t);
    if (m->media_message[0]) {
      launcher_glyphs_note(m->media_message);
      ImGui::PushStyleColor(ImGuiCol_Text, th_vec(t.warn));
      ImGui::TextWrapped("%s", m->media_message);
      ImGui::PopStyleColor();
    }
    draw_msu1_offer(m, t);
    if (m->sram_offered || m->password_text_path || m->password_save_path) {
      vgap(8);
      ImGui::PushStyleColor(ImGuiCol_Separator, th_vec(t.border));
      ImGui::Separator();
      ImGui::PopStyleColor();
      vgap(6);
      draw_save_row(m, theme);
    }
  }
  // ImGui wants EndChild even when BeginChild returned false, so this stays outside the visible
  // block.
  if (fill_height)
    ImGui::EndChild();
  else
    ImGui::EndChild();
}

// Draws the verdict line, the disc choice when there are several discs, and the checklist. The
// width is the caller's and is used to centre the line, size the combo and wrap the note.
void draw_verdict_block(LauncherModel *m, const LauncherTheme *theme, float width) {
  const LauncherTheme &t = *theme;
  const char *text;
  ImVec4 color;
  if (!m->media_selected) {
    text = "No disc selected";
    color = th_vec(t.text_muted);
  } else if (m->disc_verdict == 1) {
    text = "Disc verified";
    color = th_vec(t.ok);
  } else if (m->disc_verdict == 2) {
    text = "Disc verified (warnings)";
    color = th_vec(t.warn);
  } else if (m->disc_verdict == 3) {
    text = "Disc verification failed";
    color = ImVec4(0.945f, 0.322f, 0.322f, 1.0f);
  } else {
    text = "Disc not recognized";
    color = th_vec(t.warn);
  }
  text = launcher_i18n_text(text);
  const LauncherTexture &icon = verdict_icon(m);
  const float ih = 1.35f * ImGui::GetTextLineHeight();
  // Without a texture the icon counts as a square, which also avoids dividing by a zero height.
  const float iw = (icon.id && icon.height > 0) ? ih * (float)icon.width / (float)icon.height : ih;
  const float line_w = iw + 6.0f + ImGui::CalcTextSize(text).x;
  // A line wider than the block starts at the left edge. With width 300 and a line of 153, it
  // moves 73.5 to the right.
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (width > line_w ? (width - line_w) * 0.5f : 0.0f));
  if (icon.id) {
    ImGui::Image((ImTextureID)(intptr_t)icon.id, ImVec2(iw, ih));
  } else if (m->media_selected) {
    state_mark(m->disc_verdict == 1, theme);
  } else {
    // Nothing is selected, so there is nothing to mark, but the space is kept and the text stays
    // centred.
    ImGui::Dummy(ImVec2(iw, ih));
  }
  ImGui::SameLine(0, 6);
  ImGui::TextColored(color, "%s", text);
  vgap(8);

  const int discs = launcher_model_disc_count(m);
  if (discs > 1) {
    ImGui::TextColored(th_vec(t.text_muted), "%s", launcher_i18n_text("Disc Selection"));
    vgap(4);
    const int selected = launcher_model_disc_selected(m);
    ImGui::SetNextItemWidth(width);
    if (ImGui::BeginCombo("##disc_selection", launcher_model_disc_label(m, selected))) {
      for (int i = 0; i < discs; i++) {
        const bool is_selected = i == selected;
        // ImGui hides what follows ## but uses it for the ID, so two discs with the same label
        // remain separate entries.
        const std::string label = std::string(launcher_model_disc_label(m, i)) + "##disc" + std::to_string(i);
        if (ImGui::Selectable(label.c_str(), is_selected)) launcher_model_select_disc(m, i);
        if (is_selected) ImGui::SetItemDefaultFocus();
      }
      ImGui::EndCombo();
    }
    vgap(10);
  }

  if (ImGui::BeginTable("verdict_checklist", 3)) {
    const float kw = ImGui::CalcTextSize("ISO header").x + 18.0f;
    ImGui::TableSetupColumn("k", ImGuiTableColumnFlags_WidthFixed, kw > 96 ? kw : 96);
    ImGui::TableSetupColumn("v", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn("m", ImGuiTableColumnFlags_WidthFixed, 28);
    // mark: 1 tick, 0 cross, -1 none.
    const auto row = [&](const char *key, const char *value, int mark) {
      ImGui::TableNextRow();
      ImGui::TableSetColumnIndex(0);
      ImGui::TextColored(th_vec(t.text_muted), "%s", launcher_i18n_text(key));
      ImGui::TableSetColumnIndex(1);
      ImGui::TextUnformatted(value);
      ImGui::TableSetColumnIndex(2);
      if (mark >= 0) state_mark(mark == 1, theme);
    };
    const bool sel = m->media_selected;
    // Without a selection each row shows a dash and no mark; with one, an empty serial or region
    // shows the dash with a cross.
    row("Serial", sel && m->disc_serial[0] ? m->disc_serial : kDash, sel ? (m->disc_serial[0] ? 1 : 0) : -1);
    row("Region", sel && m->disc_region[0] ? m->disc_region : kDash, sel ? (m->disc_region[0] ? 1 : 0) : -1);
    row("ISO header", sel ? (m->disc_iso_header_ok ? "OK" : "Mismatch") : kDash,
        sel ? (m->disc_iso_header_ok ? 1 : 0) : -1);
    const char *sbi = m->sbi_state == 2 ? "OK" : (m->sbi_state == 1 ? "Missing" : "N/A");
    // State 2 gives a tick and 1 a cross. State 0 reads "N/A" without a mark, since it is no
    // failure.
    row("SBI File", sel ? sbi : kDash, sel ? (m->sbi_state == 2 ? 1 : (m->sbi_state != 0 ? 0 : -1)) : -1);
    if (m->netplay_enabled) {
      if (!sel) {
        row("Tracks", kDash, -1);
      } else if (m->disc_track_count > 0) {
        row("Tracks", std::to_string(m->disc_track_count).c_str(), m->disc_tracks_ok ? 1 : 0);
      } else if (m->disc_netplay_note[0]) {
        row("Tracks", kDash, m->disc_tracks_ok ? 1 : 0);
      }
    }
    ImGui::EndTable();
  }
  if (m->netplay_enabled && m->media_selected && m->disc_netplay_note[0] && !m->disc_tracks_ok) {
    vgap(4);
    // The wrap position is measured from the window's left edge, not from the cursor, so the
    // cursor's own offset is added to the width.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
    ImGui::PushStyleColor(ImGuiCol_Text, th_vec(t.warn));
    ImGui::TextWrapped("%s", m->disc_netplay_note);
    ImGui::PopStyleColor();
    ImGui::PopTextWrapPos();
  }
}
