/*
 * Draws one launcher frame in a window covering the whole viewport: background, header, body,
 * footer, then the modal dialogs. The model's view number acts as the router: draw_body switches
 * on it, while the header buttons and Escape request a new one. Dashboard panels come from a
 * registry table, and one is drawn when the console profile lists its id and its availability test
 * passes. Sizing hints travel to the panels through the globals g_game_fill_h and g_save_fill_h,
 * which the dashboard sets just before drawing. Escape is handled last, so that dialogs and page
 * parts get it first.
 */
#include "launcher/pages/launcher_ui.h"

#include <cfloat>
#include <cstring>

#include "launcher/pages/launcher_setup_wizard.h"

#include "launcher/binds/launcher_controller_options.h"
#include "launcher/model/launcher_save_data.h"
#include "launcher/mods/launcher_mods_view.h"
#include "launcher/netplay/launcher_netplay.h"
#include "launcher/pages/launcher_footer.h"
#include "launcher/pages/launcher_game_panel.h"
#include "launcher/pages/launcher_save_panels.h"
#include "launcher/pages/launcher_ui_pages.h"
#include "launcher/window/launcher_i18n.h"
#include "launcher/window/launcher_imgui_shim.h"
#include "launcher/window/launcher_pick.h"
#include "launcher/window/launcher_textures.h"
#include "launcher/window/launcher_widgets.h"

// The dashboard's layout flag, by the name the design gives it, put back by
// launcher_ui_reset. Host-side.
bool g_game_fill_h = false;

void launcher_ui_reset() { g_game_fill_h = false; }

namespace {

bool avail_identity(const LauncherModel *m) { return m->identity_offered; }
// Save kind 2 is enough by itself; kind 1 also needs the host to offer SRAM. Other kinds, or no
// profile, give no save panel.
bool avail_save(const LauncherModel *m) {
  return m->profile && (m->profile->save_kind == 2 || (m->profile->save_kind == 1 && m->sram_offered));
}
// Some pak port holds a pak kind that has a body to draw (the Transfer
// Pak); a port exists where the profile gives every player a pak slot (the
// Nintendo 64's) or the host lists pak ports.
bool avail_tpak(const LauncherModel *m) {
  const int ports = launcher_model_pak_ports(m);
  for (int p = 0; p < ports; p++)
    if (pak_kind_body(launcher_model_tpak_enabled(m, p) ? 1 : 0)) return true;
  return false;
}
bool avail_input(const LauncherModel *m) {
  return launcher_model_multitap_available(m) || launcher_model_multitap_analog_available(m) ||
         launcher_model_virtual_stylus_available(m);
}
bool avail_system(const LauncherModel *m) { return m->bios_offered; }
bool avail_solar(const LauncherModel *m) { return m->has_solar; }

// Lookups walk this table until a row with a null id, so that row has to stay last. Row order does
// not set the drawing order, which draw_dashboard fixes itself.
const PanelSpec kPanelRegistry[] = {
    {"game", 0, 0, nullptr, panel_game_draw},
    {"controller", 0, 1, nullptr, panel_controller_draw},
    {"identity", 0, 1, avail_identity, panel_identity_draw},
    {"save", 0, 2, avail_save, panel_save_draw},
    {"tpak", 0, 1, avail_tpak, panel_tpak_draw},
    {"video", 1, 0, nullptr, panel_video_draw},
    {"audio", 1, 1, nullptr, panel_audio_draw},
    {"input", 1, 1, avail_input, panel_input_draw},
    {"system", 1, 1, avail_system, panel_system_draw},
    {"solar", 1, 1, avail_solar, panel_solar_draw},
    {"hotkeys", 1, 2, nullptr, panel_hotkeys_draw},
    {"controller_config", 2, 2, nullptr, panel_controller_config_draw},
    {nullptr, 0, 0, nullptr, nullptr},
};

// Vertical gap of g units between the last item and the next one.
void vgap(float g) { ImGui::SetCursorPosY(ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y + g); }

void draw_background(const LauncherTheme &t) {
  const ImGuiViewport *vp = ImGui::GetMainViewport();
  const ImVec2 P = vp->Pos, V = vp->Size;
  ImDrawList *bg = ImGui::GetBackgroundDrawList();
  // Two gradients meet at 42% of the height, so the colour runs from bg to bg_mid and back to bg.
  // On a viewport 1000 high they meet at 420.
  const float y1 = P.y + 0.42f * V.y;
  const ImU32 c0 = th_u32(t.bg), c1 = th_u32(t.bg_mid);
  bg->AddRectFilledMultiColor(P, ImVec2(P.x + V.x, y1), c0, c0, c1, c1);
  bg->AddRectFilledMultiColor(ImVec2(P.x, y1), ImVec2(P.x + V.x, P.y + V.y), c1, c1, c0, c0);
  // The same accent colour at zero alpha makes the band fade out over the top 90 units without
  // shifting its hue.
  const ImU32 band = th_u32(t.accent, 0.1f), clear = th_u32(t.accent, 0.0f);
  bg->AddRectFilledMultiColor(P, ImVec2(P.x + V.x, P.y + 90.0f), band, band, clear, clear);
  if (t.crt_look) {
    // Scanlines go to the foreground list so that they cover windows and dialogs too: one unit of
    // line in every three.
    ImDrawList *fg = ImGui::GetForegroundDrawList();
    const ImU32 line = th_u32(t.scanline);
    for (float y = P.y; y < P.y + V.y; y += 3.0f) fg->AddRectFilled(ImVec2(P.x, y), ImVec2(P.x + V.x, y + 1.0f), line);
  }
}

struct NavButton {
  const char *label;
  int view;
};

// The page "< Back" goes to, or -1 where there is none (the dashboard, the
// lobby).
int back_view(const LauncherModel *m) {
  if (m->view == kViewDashboard || m->view == kViewLobby) return -1;
  // The netplay and sign-in pages sit one level below the mode page, so they return there. The
  // header's back button and Escape both use this answer.
  return (m->view == kViewNetplay || m->view == kViewSignIn) ? kViewNetplayMode : kViewDashboard;
}

void draw_header(LauncherModel *m, const LauncherTheme &t) {
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const float x = origin.x, y = origin.y;
  const float width = ImGui::GetContentRegionAvail().x;
  const float lh = ImGui::GetTextLineHeight();
  // One title line at 1.55 times the text height, the item spacing and one normal line. With a
  // line height of 20 and a spacing of 8 that is 59; the brand image is centred in it and the
  // divider placed below it.
  const float block_h = lh * 1.55f + ImGui::GetStyle().ItemSpacing.y + lh;
  float title_x = x;
  if (launcher_texture_usable(g_brand)) {
    const bool own = m->profile && m->profile->brand_image && *m->profile->brand_image;
    float bw = 44, bh = 33;
    // A brand image from the profile is 32 high with its width following its proportions up to
    // 130: 256x64 gives 128, while 512x64 would give 256 and is capped. Another image gets the
    // fixed 44x33 box.
    if (own) {
      bh = 32;
      bw = 32.0f * (float)g_brand.width / (float)g_brand.height;
      if (bw > 130) bw = 130;
    }
    ImGui::SetCursorScreenPos(ImVec2(x, y + (block_h - bh) * 0.5f));
    image_fit(g_brand, bw, bh);
    title_x = x + bw + 12.0f;
  }
  ImGui::SetCursorScreenPos(ImVec2(title_x, y));
  ImGui::BeginGroup();
  const char *title = m->game_title ? m->game_title : "(null)";
  const float big = ImGui::GetFontSize() * 1.55f;
  ImFont *font = ImGui::GetFont();
  const ImVec2 ts = font->CalcTextSizeA(big, FLT_MAX, 0.0f, title);
  ImGui::GetWindowDrawList()->AddText(font, big, ImGui::GetCursorScreenPos(), th_u32(t.text), title);
  // Text added to the draw list takes no layout space; the dummy item reserves its size so that
  // the line below does not overlap the title.
  ImGui::Dummy(ts);
  if (launcher_texture_usable(g_wordmark)) {
    vgap(2);
    image_fit(g_wordmark, 240, 20);
  } else if (m->console_name && *m->console_name) {
    ImGui::PushStyleColor(ImGuiCol_Text, th_vec(t.text_muted));
    ImGui::TextUnformatted(launcher_i18n_text(m->console_name));
    ImGui::PopStyleColor();
  }
  ImGui::EndGroup();

  // The dashboard can fill all four slots, so a further button needs a larger array.
  NavButton buttons[4];
  int n = 0;
  if (m->view == kViewDashboard) {
    buttons[n++] = {"Settings", kViewSettings};
    if (m->mod_host) buttons[n++] = {"Mods", kViewMods};
    if (m->assist_tools_host) buttons[n++] = {"Assist Tools", kViewAssistTools};
    if (m->credits_text && *m->credits_text) buttons[n++] = {"Credits", kViewCredits};
  } else if (back_view(m) >= 0) {
    buttons[n++] = {"< Back", back_view(m)};
  }
  // Buttons are 110 wide with gaps of 6, hence the step of 116 below. Three of them take 342 and
  // end at the right edge.
  const float total = (float)n * 110.0f + (float)(n > 0 ? n - 1 : 0) * 6.0f;
  for (int i = 0; i < n; i++) {
    ImGui::SetCursorScreenPos(ImVec2(x + width - total + (float)i * 116.0f, y + 6.0f));
    if (ImGui::Button(launcher_i18n_text(buttons[i].label), ImVec2(110, 34))) launcher_model_set_view(m, buttons[i].view);
    // This gives the window its starting focus, which draw_ui waits for before it shows the
    // navigation cursor.
    if (i == 0) ImGui::SetItemDefaultFocus();
  }
  // Both views have just the back button, so total is 110 and the name button lands to its left.
  if (m->netplay_enabled && (m->view == kViewNetplay || m->view == kViewNetplayMode))
    np_header_name_button(m, &t, x + width - total - 6.0f - kNpNameButtonWidth, y + 6.0f);
  if (m->netplay_enabled && m->view == kViewLobby) {
    const char *lobby = launcher_i18n_text("LOBBY");
    ImGui::SetCursorScreenPos(ImVec2(x + width - ImGui::CalcTextSize(lobby).x, y + 6.0f));
    np_text_colored(t.heading, lobby);
  }

  // Divider with a glow over its left half.
  const float yd = y + block_h + 8.0f;
  ImDrawList *dl = ImGui::GetWindowDrawList();
  // Drawn from the widest and faintest layer inwards: radii 6, 4 and 2 with alpha of about 0.017,
  // 0.033 and 0.05. The overlap makes the glow strongest next to the line.
  for (int i = 3; i >= 1; i--) {
    const float r = 2.0f * (float)i;
    dl->AddRectFilled(ImVec2(x, yd - r), ImVec2(x + width * 0.5f, yd + 2.0f + r),
                      th_u32(t.heading, (float)(4 - i) * 0.05f / 3.0f), r);
  }
  const ImU32 l = th_u32(t.heading, 0.9f), rcol = th_u32(t.heading, 0.15f);
  dl->AddRectFilledMultiColor(ImVec2(x, yd), ImVec2(x + width, yd + 2.0f), l, rcol, rcol, l);
  // The header was placed by absolute positions, so the cursor has to be set by hand for the body
  // to start 12 units below the divider.
  ImGui::SetCursorScreenPos(ImVec2(x, yd + 2.0f + 12.0f));
}

void draw_body(LauncherModel *m, const LauncherTheme *t, float ui_width) {
  switch (m->view) {
    case kViewDashboard:
      draw_dashboard(m, t, ui_width);
      break;
    case kViewSettings:
      draw_settings(m, t, ui_width);
      break;
    case kViewController: {
      const char *const *list = m->profile ? m->profile->controller_panels : nullptr;
      // The configuration view has a body only if the profile's controller_panels lists this id;
      // otherwise the page stays empty.
      if (const PanelSpec *row = find_composed(list, "controller_config", m)) row->draw(m, t);
      break;
    }
    case kViewMods:
      draw_mods_view(m, t);
      break;
    case kViewAssistTools:
      draw_assist_tools(m, t);
      break;
    case kViewCredits:
      draw_credits(m, t);
      break;
    case kViewNetplay:
      draw_netplay(m, t);
      break;
    case kViewLobby:
      draw_lobby(m, t);
      break;
    case kViewNetplayMode:
      draw_netplay_mode_page(m, t);
      break;
    case kViewSignIn:
      draw_netplay_signin_page(m, t);
      break;
    default:
      break;
  }
}

void draw_builtin_picker_host(LauncherModel *m, const LauncherTheme *t) {
  // A picker that belongs to the setup is not hosted here, which keeps it from being opened a
  // second time in this dialog.
  if (!g_picker.open || g_picker.in_setup) return;
  const char *id = "##builtin_picker_modal";
  // g_picker.open is the request and the popup follows it: it is opened in a frame that finds the
  // flag set but the popup closed.
  if (!ImGui::IsPopupOpen(id)) ImGui::OpenPopup(id);
  const ImGuiViewport *vp = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x * 0.5f, vp->Pos.y + vp->Size.y * 0.5f), ImGuiCond_Always,
                          ImVec2(0.5f, 0.5f));
  // A height of 0 lets the dialog fit its contents; the pivot of 0.5 above keeps it centred
  // whatever height results.
  ImGui::SetNextWindowSize(ImVec2(720, 0));
  if (ImGui::BeginPopupModal(id, nullptr, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoTitleBar)) {
    draw_builtin_rom_picker_contents(m, t, true);
    ImGui::EndPopup();
  }
}

// A child window that only lays cards out (see shim_layout_region_before).
bool begin_layout_region(const char *id, ImVec2 size, ImGuiChildFlags child_flags,
                         ImGuiWindowFlags window_flags) {
  // The two shim calls have to bracket BeginChild in this order. As ImGui requires, the caller
  // ends the child with EndChild even when the result is false.
  shim_layout_region_before(id);
  const bool visible = ImGui::BeginChild(id, size, child_flags, window_flags);
  shim_layout_region_inside();
  return visible;
}

}  // namespace

const PanelSpec *launcher_panels_all() { return kPanelRegistry; }

// Looks an id up whether or not its panel is available; find_composed adds that test and the
// profile's list.
const PanelSpec *launcher_panel_find(const char *id) {
  if (!id) return nullptr;
  for (const PanelSpec *row = kPanelRegistry; row->id; row++)
    if (strcmp(row->id, id) == 0) return row;
  return nullptr;
}

int launcher_panel_available(const PanelSpec *row, const LauncherModel *m) {
  if (!row) return 0;
  // A row without a test counts as available.
  return !row->available || row->available(m);
}

const PanelSpec *find_composed(const char *const *list, const char *id, const LauncherModel *m) {
  if (!list || !id) return nullptr;
  bool listed = false;
  // Being listed comes first: an id missing from the profile's list is refused even if its panel
  // is available.
  for (const char *const *p = list; *p && !listed; p++) listed = strcmp(*p, id) == 0;
  if (!listed) return nullptr;
  for (const PanelSpec *row = kPanelRegistry; row->id; row++) {
    // The search goes on past an unavailable row, so if rows shared an id the first available one
    // would win.
    if (strcmp(row->id, id) != 0) continue;
    if (!row->available || row->available(m)) return row;
  }
  return nullptr;
}

void panel_game_draw(LauncherModel *m, const LauncherTheme *t) { draw_game_panel(m, t, g_game_fill_h); }

// Picks one of three arrangements: a single column when narrow, two full-height columns without a
// save panel, or two columns with the save panel on the right. The profile's list decides which
// panels appear, not their order.
void draw_dashboard(LauncherModel *m, const LauncherTheme *t, float width) {
  const char *const *list = m->profile ? m->profile->dashboard_panels : nullptr;
  if (!list) return;
  const PanelSpec *game = find_composed(list, "game", m);
  const PanelSpec *ctrl = find_composed(list, "controller", m);
  const PanelSpec *save = find_composed(list, "save", m);
  const PanelSpec *tpak = find_composed(list, "tpak", m);
  const PanelSpec *ident = find_composed(list, "identity", m);
  const float gap = t->gap;
  const ImGuiWindowFlags clear = ImGuiWindowFlags_NoBackground;
  // Puts a gap above each panel it draws, so it has to follow another panel. Absent panels leave
  // no gap behind.
  const auto extras = [&](bool with_save) {
    for (const PanelSpec *p : {tpak, ident}) {
      if (!p) continue;
      vgap(gap);
      p->draw(m, t);
    }
    if (with_save && save) {
      vgap(gap);
      save->draw(m, t);
    }
  };

  // A width of 819 stacks the panels and 820 gives two columns. The fill flag is cleared because
  // it may still be set from a frame with the wide layout.
  if (width < 820.0f) {
    g_game_fill_h = false;
    bool first = true;
    for (const PanelSpec *p : {game, ctrl, tpak, ident, save}) {
      if (!p) continue;
      if (!first) vgap(gap);
      // Gaps go between drawn panels only: if the game panel is absent, the next one starts at the
      // top without a gap.
      first = false;
      p->draw(m, t);
    }
    return;
  }
  if (!save) {
    if (game) {
      // A height of 0 takes all that is left, which gives the game panel a definite height to
      // fill.
      begin_layout_region("dash_l", ImVec2(400, 0), 0, clear);
      g_game_fill_h = true;
      game->draw(m, t);
      ImGui::EndChild();
    }
    if (ctrl) {
      if (game) ImGui::SameLine(0, gap);
      begin_layout_region("dash_r", ImVec2(0, 0), 0, clear);
      ctrl->draw(m, t);
      extras(false);
      ImGui::EndChild();
    }
    return;
  }
  if (game) {
    // Here the column's height follows its contents, so the panel is told not to fill: there is no
    // fixed height to fill.
    begin_layout_region("dash_l", ImVec2(400, 0), ImGuiChildFlags_AutoResizeY, clear);
    g_game_fill_h = false;
    game->draw(m, t);
    ImGui::EndChild();
  }
  if (!ctrl) return;
  if (game) ImGui::SameLine(0, gap);
  // With more than two players the controller list can outgrow the page, so it scrolls in its own
  // region while the save panel stays in view below.
  if (launcher_model_visible_player_count(m) > 2) {
    const float avail = ImGui::GetContentRegionAvail().y;
    begin_layout_region("dash_r", ImVec2(0, avail > 80 ? avail : 80), 0, clear | ImGuiWindowFlags_NoScrollbar);
    // Keeps 300 units and a gap for the save panel, with at least 100 for the controllers. With
    // 700 available and a gap of 12 they get 388; with 380 the result of 68 is raised to 100.
    const float inner = ImGui::GetContentRegionAvail().y - 300.0f - gap;
    begin_layout_region("dash_ctrl", ImVec2(0, inner > 100 ? inner : 100), 0, clear);
    ctrl->draw(m, t);
    extras(false);
    ImGui::EndChild();
    vgap(gap);
    // Set for this one call and cleared straight after, so the save panel does not fill in the
    // other arrangements.
    g_save_fill_h = true;
    save->draw(m, t);
    g_save_fill_h = false;
    ImGui::EndChild();
  } else {
    begin_layout_region("dash_r", ImVec2(0, 0), ImGuiChildFlags_AutoResizeY, clear);
    ctrl->draw(m, t);
    extras(true);
    ImGui::EndChild();
  }
}

void draw_ui(LauncherModel *m, const LauncherTheme *theme, float ui_width) {
  const LauncherTheme &t = *theme;
  draw_background(t);
  const ImGuiViewport *vp = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(vp->Pos);
  ImGui::SetNextWindowSize(vp->Size);
  // NoBringToFrontOnFocus keeps this full-size window from rising over others when clicked, and
  // NoBackground lets the gradients behind it show.
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                 ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings;
  ImGui::Begin("##launcher", nullptr, flags);
  // Has to run before the page and the dialogs, which may take Escape; the check at the end of the
  // frame acts on what they left.
  launcher_escape_frame_begin();
  // The focus the window starts with (the header's first button) is shown
  // once it is set, so that the first key press acts on what the player
  // can see.
  ImGuiStorage *storage = ImGui::GetStateStorage();
  // The flag lives in the window's storage and so lasts between frames, which makes the branch
  // below run once.
  const ImGuiID first_focus = ImGui::GetID("##first_focus_shown");
  if (!storage->GetBool(first_focus) && shim_nav_has_focus()) {
    shim_nav_cursor_always_visible();
    storage->SetBool(first_focus, true);
  }
  // Comes before the header and the body, which both read the view, so a change made here would
  // reach both in the same frame.
  np_router_lobby_switch(m);
  draw_header(m, t);
  const float avail = ImGui::GetContentRegionAvail().y;
  // Leaves 92 units for the footer but keeps the body at least 80 high: 700 available gives 608,
  // and 150 gives 80.
  begin_layout_region("body", ImVec2(0, avail - 92.0f > 80.0f ? avail - 92.0f : 80.0f), 0,
                      ImGuiWindowFlags_NoBackground);
  draw_body(m, theme, ui_width);
  ImGui::EndChild();
  draw_footer(m, theme);
  // The dialogs are drawn at window level, outside the body's child and its switch, so they can
  // appear over whichever view is current.
  draw_setup_wizard_modal(m, theme);
  draw_builtin_picker_host(m, theme);
  draw_bios_confirm_modal(m, theme);
  draw_bios_play_prompt_modal(m, theme);
  draw_pgo_confirm_modal(m, theme);
  draw_fmv_timing_confirm_modal(m, theme);
  draw_skip_confirm_modal(m, theme);
  np_draw_modals(m, theme);
  draw_restore_confirm_modal(m, theme);
  // An Escape no modal and no part of the page took goes back one page.
  if (launcher_escape_take_for_page() && back_view(m) >= 0) launcher_model_set_view(m, back_view(m));
  ImGui::End();
}
