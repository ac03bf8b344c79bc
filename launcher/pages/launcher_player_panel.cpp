// The dashboard's controller panel (one card per player: picture, pad
// modes, input source, Configure and status), the INPUT and ONLINE
// panels, the input-source list every source combo uses and the text of a
// stored controller binding code.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "launcher/binds/launcher_binds.h"
#include "launcher/binds/launcher_controller_options.h"
#include "launcher/binds/launcher_pad_profiles.h"
#include "launcher/binds/snes_pad_binds.h"
#include "launcher/model/launcher_netplay_host.h"
#include "launcher/model/launcher_profiles.h"
#include "launcher/model/launcher_save_data.h"
#include "launcher/pages/launcher_save_panels.h"
#include "launcher/pages/launcher_ui_pages.h"
#include "launcher/window/launcher_glyphs.h"
#include "launcher/window/launcher_input.h"
#include "launcher/window/launcher_page_kit.h"
#include "launcher/window/launcher_textures.h"

namespace {

using namespace page_kit;

bool profile_is(const LauncherModel *m, const char *id) { return m->profile && strcmp(m->profile->id, id) == 0; }

// The seat comes from the first source that knows it: a match that has started, then the member
// whose name is the player's own, then 1. The result counts from 1, while the callbacks count from
// 0.
int netplay_seat(const LauncherModel *m) {
  const KorvexLauncherCNetplayCallbacks *np = m->netplay;
  if (!np) return 1;
  if (np->user_data && np->take_match_start) {
    KorvexLauncherCNetplaySession s;
    // Cleared first, so a field the callback doesn't fill in reads as zero.
    memset(&s, 0, sizeof(s));
    if (np->take_match_start(np->user_data, &s) && s.active && s.local_seat >= 0) return s.local_seat + 1;
  }
  // The name in the settings goes first, and the host's default name is asked for only when that
  // is empty. With neither, the member list is not searched.
  const char *own = m->settings.player_name;
  if (!own[0] && np->default_player_name) own = np->default_player_name(np->user_data);
  if (own && own[0] && np->member_count && np->get_member) {
    const int n = np->member_count(np->user_data);
    for (int i = 0; i < n; i++) {
      KorvexLauncherCNetplayMember mem;
      memset(&mem, 0, sizeof(mem));
      if (!np->get_member(np->user_data, i, &mem)) continue;
      // A member without a seat (negative) counts by list position: index 2 with seat -1 gives 3.
      // The first member with the name wins if two share it.
      if (strcmp(mem.name, own) == 0) return (mem.seat >= 0 ? mem.seat : i) + 1;
    }
  }
  return 1;
}

// One selectable pad in the source list. The strings are copied in, so an entry doesn't depend on
// the buffers it was made from. instance is 0 for a pad that isn't connected.
struct Candidate {
  char guid[40];
  char label[64];
  int instance;
  bool connected;
};

// Pads with an empty GUID never match. If several connected pads share a GUID, the first in g_pads
// is returned. The pointer leads into g_pads itself and is meant for use at once, not for keeping.
const LauncherPadInfo *connected_with_guid(const char *guid) {
  for (int i = 0; i < g_pad_count; i++)
    if (g_pads[i].guid[0] && strcmp(g_pads[i].guid, guid) == 0) return &g_pads[i];
  return nullptr;
}

// Call this after launcher_model_set_source, once the player's new pad is stored. player counts
// from 0, but the snes call takes it from 1. The refresh comes last so that it follows the profile
// change. Profiles not named here need no extra step.
void after_pick(LauncherModel *m, int player) {
  if (profile_is(m, "psx")) {
    launcher_binds_apply_psx_pad_profile(m, player);
    launcher_binds_refresh(m);
  } else if (profile_is(m, "n64")) {
    launcher_binds_refresh(m);
  } else if (profile_is(m, "snes")) {
    launcher_binds_apply_snes_pad_profile(m, player + 1);
    launcher_binds_refresh(m);
  }
}

// Draws one equal button per pad mode, side by side over the given width. The modes come from the
// profile's own list, or from the Analog and D-Pad pair when it has none.
void mode_buttons(LauncherModel *m, const LauncherTheme &t, int player, float width) {
  static const PadModeRow kDefaultModes[] = {{1, "Analog", 0}, {2, "D-Pad", 0}};
  const SystemProfile *p = m->profile;
  const bool own = p && p->pad_mode_list && p->pad_mode_count > 0;
  const PadModeRow *modes = own ? p->pad_mode_list : kDefaultModes;
  const int k = own ? std::min(p->pad_mode_count, 8) : 2;
  // The gaps of 4 come off before the division: a width of 300 with two modes gives (300 - 4) / 2
  // = 148 each. k is at least 1, since an empty profile list falls back to the default pair.
  const float w = (width - (float)(k - 1) * 4) / (float)k;
  for (int i = 0; i < k; i++) {
    if (i) ImGui::SameLine(0, 4);
    ImGui::PushID(i);
    // With the default pair, mode 1 can't be picked while the player uses the keyboard. A profile
    // with its own list decides for itself what its ids mean, so nothing is blocked there.
    const bool off = modes[i].id == 1 && m->settings.source[player] == 1 && !own;
    const bool current = modes[i].id == m->settings.pad_mode[player];
    // Each of the three branches pushes exactly four colours, which the single PopStyleColor(4)
    // relies on. The blocked look is tested first, so it wins even if that mode is the current
    // one.
    if (off) {
      ImGui::PushStyleColor(ImGuiCol_Button, th_vec(t.field));
      ImGui::PushStyleColor(ImGuiCol_ButtonHovered, th_vec(t.field));
      ImGui::PushStyleColor(ImGuiCol_ButtonActive, th_vec(t.field));
      ImGui::PushStyleColor(ImGuiCol_Text, th_vec(t.text_muted));
    } else if (current) {
      ImGui::PushStyleColor(ImGuiCol_Button, th_vec(t.accent));
      ImGui::PushStyleColor(ImGuiCol_ButtonHovered, th_vec(t.accent));
      ImGui::PushStyleColor(ImGuiCol_ButtonActive, th_vec(t.accent));
      ImGui::PushStyleColor(ImGuiCol_Text, th_vec(t.on_accent));
    } else {
      ImGui::PushStyleColor(ImGuiCol_Button, th_vec(t.field));
      ImGui::PushStyleColor(ImGuiCol_ButtonHovered, th_vec(t.field_hover));
      ImGui::PushStyleColor(ImGuiCol_ButtonActive, th_vec(t.accent));
      ImGui::PushStyleColor(ImGuiCol_Text, th_vec(t.text));
    }
    ImGui::BeginDisabled(off);
    if (ImGui::Button(tr(modes[i].label), ImVec2(w, 28))) launcher_model_set_pad_mode(m, player, modes[i].id);
    ImGui::EndDisabled();
    ImGui::PopStyleColor(4);
    ImGui::PopID();
  }
}

}  // namespace

// Renames some of SDL's button names to the PlayStation style and passes the others through. A
// number SDL doesn't know gives "button". The pointer is to a constant or to SDL's own string, so
// callers must not free it.
const char *settings_pad_button_label(int button) {
  const char *s = SDL_GameControllerGetStringForButton((SDL_GameControllerButton)button);
  if (!s || !*s) return "button";
  if (strcmp(s, "back") == 0) return "select";
  if (strcmp(s, "leftstick") == 0) return "l3";
  if (strcmp(s, "rightstick") == 0) return "r3";
  if (strcmp(s, "leftshoulder") == 0) return "l1";
  if (strcmp(s, "rightshoulder") == 0) return "r1";
  return s;
}

// A code has three ranges: 1 to 99 is button code - 1, 100 to 999 is an axis with a direction, and
// 1000 upwards is a chord of buttons. The rest is unbound. The return value is snprintf's, the
// full length even when the buffer cut the text.
int settings_pad_label(int code, char *buffer, size_t size) {
  if (code >= 1 && code <= 99) return snprintf(buffer, size, "%s", settings_pad_button_label(code - 1));
  if (code >= 100 && code <= 999) {
    // Each axis takes two codes, even for minus and odd for plus. Code 103 gives 103 / 2 - 50 = 1,
    // which is lefty, and being odd it reads "lefty+". Code 102 is "lefty-".
    const char *axis = SDL_GameControllerGetStringForAxis((SDL_GameControllerAxis)(code / 2 - 50));
    return snprintf(buffer, size, "%s%c", axis && *axis ? axis : "axis", (code & 1) ? '+' : '-');
  }
  if (code >= 1000) {
    char text[96] = "";
    // What remains after taking off 1000 is a mask with one bit per button. Code 1017 leaves 17,
    // bits 0 and 4, and reads "a + select". Names appear from the lowest bit up, not in the order
    // pressed.
    const unsigned bits = (unsigned)(code - 1000);
    for (int i = 0; i < 32; i++) {
      if (!(bits & (1u << i))) continue;
      // Each name is written over the previous terminator and limited to the space left, so a long
      // chord is cut short instead of running past text.
      const size_t len = strlen(text);
      snprintf(text + len, sizeof(text) - len, "%s%s", len ? " + " : "", settings_pad_button_label(i));
    }
    // A code of exactly 1000 has no button bits and is shown as unbound.
    return snprintf(buffer, size, "%s", text[0] ? text : "(unbound)");
  }
  return snprintf(buffer, size, "%s", "(unbound)");
}

// Fills an open combo with the sources a player can take. In source, 0 is none, 1 the keyboard and
// 2 a gamepad. The nes profile lists each connected device, while the others list each GUID once
// and can block pads that another player holds.
void draw_source_selectables(LauncherModel *m, int player) {
  HostSettings &s = m->settings;
  const bool psx = profile_is(m, "psx");
  if (ImGui::Selectable(tr("None"), s.source[player] == 0)) {
    launcher_model_set_source(m, player, 0, 0, nullptr, nullptr);
    if (psx) launcher_binds_refresh(m);
  }
  // Both entries are source 1 and differ only in mouse_source, so each has to test both values to
  // be marked correctly. Only the first player is offered the mouse.
  if (m->has_mouse && player == 0) {
    if (ImGui::Selectable(tr("Keyboard + Mouse"), s.source[0] == 1 && s.mouse_source))
      launcher_model_set_mouse_source(m, 1);
    if (ImGui::Selectable(tr("Keyboard"), s.source[0] == 1 && !s.mouse_source)) launcher_model_set_mouse_source(m, 0);
  } else if (ImGui::Selectable(tr("Keyboard"), s.source[player] == 1)) {
    launcher_model_set_source(m, player, 1, 0, nullptr, nullptr);
    if (psx) launcher_binds_refresh(m);
  }
  const char *guid = s.pad_guid[player];
  if (profile_is(m, "nes")) {
    if (g_pad_count <= 0) {
      ImGui::BeginDisabled();
      ImGui::Selectable(tr("(no gamepad connected)"));
      ImGui::EndDisabled();
      return;
    }
    for (int i = 0; i < g_pad_count; i++) {
      const LauncherPadInfo &p = g_pads[i];
      const int bound = s.bound_instance[player];
      // bound_instance holds the instance plus one, which leaves 0 free for "no device bound": the
      // pad with instance 0 is stored as 1. Only when nothing is bound does the GUID decide, so
      // two pads of the same model can be told apart once one is bound.
      const bool sel = s.source[player] == 2 && ((bound != 0 && bound == p.instance_id + 1) ||
                                                 (bound == 0 && guid[0] && p.guid[0] && strcmp(guid, p.guid) == 0));
      // The index keeps pads with the same name from sharing an ImGui ID.
      ImGui::PushID(i);
      launcher_glyphs_note(p.name);
      if (ImGui::Selectable(p.name, sel)) launcher_model_set_source(m, player, 2, p.instance_id, p.name, p.guid);
      ImGui::PopID();
    }
    return;
  }
  Candidate list[32];
  int n = 0;
  // The first entry for a GUID stays and later ones are refused, so the order of the calls decides
  // which label is shown. Entries without a GUID, or beyond the 32nd, are left out.
  const auto add = [&](const char *g, const char *label, int instance, bool connected) -> Candidate * {
    if (!g || !g[0] || n >= 32) return nullptr;
    for (int i = 0; i < n; i++)
      if (strcmp(list[i].guid, g) == 0) return nullptr;
    Candidate &c = list[n++];
    snprintf(c.guid, sizeof(c.guid), "%s", g);
    snprintf(c.label, sizeof(c.label), "%s", label ? label : "");
    c.instance = instance;
    c.connected = connected;
    return &c;
  };
  // On psx, remembered pads come first, then the player's stored pad, then whatever is plugged in.
  // That keeps an unplugged pad selectable, and add drops the repeats.
  if (psx) {
    const int known = launcher_binds_psx_known_count();
    for (int i = 0; i < known; i++) {
      char g[40] = "", name[64] = "";
      if (!launcher_binds_psx_known_at(i, g, sizeof(g), name, sizeof(name)) || !g[0]) continue;
      const LauncherPadInfo *c = connected_with_guid(g);
      const char *label = name;
      // The device's own name replaces the remembered one only if the user gave no custom name and
      // the device reports something better than "Gamepad".
      if (c && !launcher_binds_psx_name_is_custom(g) && c->name[0] && strcmp(c->name, "Gamepad") != 0) label = c->name;
      add(g, label, c ? c->instance_id : 0, c != nullptr);
    }
    // The player's current pad is added even if it is neither remembered nor plugged in, otherwise
    // the list would have no entry to mark as selected.
    if (s.source[player] == 2 && guid[0]) {
      const LauncherPadInfo *c = connected_with_guid(guid);
      add(guid, m->pad_names[player], c ? c->instance_id : 0, c != nullptr);
    }
  }
  for (int i = 0; i < g_pad_count; i++) add(g_pads[i].guid, g_pads[i].name, g_pads[i].instance_id, true);
  if (n == 0) {
    ImGui::BeginDisabled();
    ImGui::Selectable(tr("(no gamepad connected)"));
    ImGui::EndDisabled();
    return;
  }
  const int visible = launcher_model_visible_player_count(m);
  for (int i = 0; i < n; i++) {
    Candidate &c = list[i];
    const char *label = (!c.label[0] || strcmp(c.label, "Gamepad") == 0) ? tr("Controller") : c.label;
    char text[128];
    if (c.connected)
      snprintf(text, sizeof(text), "%s", label);
    else
      snprintf(text, sizeof(text), "%s %s", label, tr("(disconnected)"));
    launcher_glyphs_note(text);
    const bool sel = s.source[player] == 2 && guid[0] && strcmp(guid, c.guid) == 0;
    bool taken = false;
    // A pad is taken when another visible player has it as source. Seats that aren't shown don't
    // block it, since the user couldn't see what holds it. The second limit keeps o inside the
    // settings arrays.
    for (int o = 0; o < visible && o < kHostSettingsPlayers; o++)
      if (o != player && s.source[o] == 2 && s.pad_guid[o][0] && strcmp(s.pad_guid[o], c.guid) == 0) taken = true;
    ImGui::PushID(i);
    ImGui::BeginDisabled(taken);
    if (ImGui::Selectable(text, sel)) {
      // label is passed instead of text, so "(disconnected)" doesn't become part of the pad's
      // name. label and c.guid can point into list, which lasts only for this call. after_pick
      // must follow, because it works on the new source.
      launcher_model_set_source(m, player, 2, c.instance, label, c.guid);
      after_pick(m, player);
    }
    ImGui::EndDisabled();
    ImGui::PopID();
  }
}

// Draws one player's card from top to bottom. It keeps no state of its own: everything shown is
// read from the model in each frame, so a change made by one control shows up at the next draw.
void draw_player_panel(LauncherModel *m, const LauncherTheme *theme, int player, float width) {
  const LauncherTheme &t = *theme;
  HostSettings &s = m->settings;
  char title[64];
  // In netplay the first card stands for the local player, whose seat may not be 1. The other
  // cards keep their own number.
  if (player == 0 && m->netplay_enabled)
    snprintf(title, sizeof(title), "%s %d / %s", tr("PLAYER"), netplay_seat(m), tr("NETPLAY"));
  else
    snprintf(title, sizeof(title), "%s %d", tr("PLAYER"), player + 1);
  char id[16];
  snprintf(id, sizeof(id), "player%d", player);
  ImGui::BeginChild(id, ImVec2(width, 0), kShimChildBorders | ImGuiChildFlags_AutoResizeY);
  ImGui::PushID(player);
  eyebrow_tracked(title);
  const float inner = ImGui::GetContentRegionAvail().x;
  const SystemProfile *p = m->profile;
  const LauncherTexture *pic = &g_pad;
  if (p && p->pad_image_analog) {
    // The digital picture goes with mode 2. It also goes with the keyboard when the profile has no
    // mode list of its own, the same case in which mode_buttons blocks mode 1.
    const bool digital = s.pad_mode[player] == 2 || (s.source[player] == 1 && !p->pad_mode_list);
    pic = digital ? &g_pad_digital : &g_pad_analog;
  }
  float pw = 120, ph = 78;
  if (launcher_texture_usable(*pic)) image_fit_size(*pic, 120, 78, &pw, &ph);
  // Centres the picture by its fitted width: with 260 inside and a picture 120 wide, it moves 70
  // to the right. Without a usable texture the full 120 by 78 box is kept, so the controls below
  // stay in place.
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (inner - pw) * 0.5f);
  if (launcher_texture_usable(*pic))
    image_fit(*pic, 120, 78);
  else
    ImGui::Dummy(ImVec2(120, 78));
  vgap(6);
  if (m->pad_modes_supported && m->pad_modes_selectable) {
    mode_buttons(m, t, player, inner);
    vgap(6);
  }
  ImGui::SetNextItemWidth(inner);
  launcher_glyphs_note(launcher_model_player_src_label(m, player));
  if (ImGui::BeginCombo("##src", launcher_model_player_src_label(m, player))) {
    draw_source_selectables(m, player);
    ImGui::EndCombo();
  }
  vgap(4);
  const float half = (inner - t.gap_small) * 0.5f;
  if (ImGui::Button(tr("Configure"), ImVec2(half, 32))) launcher_model_open_config(m, player);
  ImGui::SameLine(0, t.gap_small);
  // The status follows the source alone, so any value but 0 counts as assigned, the keyboard
  // included.
  const bool assigned = s.source[player] != 0;
  const char *status = tr(assigned ? "connected" : "not assigned");
  const float lh = ImGui::GetTextLineHeight();
  const ImVec2 c0 = ImGui::GetCursorPos();
  // Centres dot and text together in the right half. The 18 is the dot's 10 plus the gap of 8: in
  // a half of 140 with text 62 wide, (140 - 80) / 2 = 30 is left on either side.
  ImGui::SetCursorPos(ImVec2(c0.x + (half - (ImGui::CalcTextSize(status).x + 18)) * 0.5f, c0.y + (32 - lh) * 0.5f));
  // Read after the move, because the draw list works in screen coordinates. Drawing there doesn't
  // advance the cursor, so the Dummy further down reserves the dot's space.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImDrawList *dl = ImGui::GetWindowDrawList();
  const LauncherColor &col = assigned ? t.ok : t.text_muted;
  if (assigned)
    dl->AddCircleFilled(ImVec2(at.x + 5, at.y + lh * 0.5f), 5, th_u32(col));
  else
    dl->AddCircle(ImVec2(at.x + 5, at.y + lh * 0.5f), 5, th_u32(col), 0, 1.5f);
  ImGui::Dummy(ImVec2(10, lh));
  ImGui::SameLine(0, 8);
  text_in(col, status);
  if (player < launcher_model_pak_ports(m)) {
    vgap(6);
    pak_kind_picker(m, player, inner);
  }
  ImGui::PopID();
  ImGui::EndChild();
}

void panel_controller_draw(LauncherModel *m, const LauncherTheme *theme) {
  if (m->hide_player_cards) return;
  const int n = std::clamp(launcher_model_visible_player_count(m), 1, 8);
  const float g = theme->gap, A = ImGui::GetContentRegionAvail().x;
  // Counts how many cards of at least 300 fit. n cards have only n - 1 gaps, so one gap is added
  // to the width: with 940 and a gap of 20, 960 / 320 = 3. The result is 0 when not even one fits.
  const int c = (int)((A + g) / (300 + g));
  const int per_row = std::max(1, std::min(c, n));
  float w = A;
  // The cards share the whole row. Two players in 940 get (940 - 20) / 2 = 460 each, though three
  // would fit. If no card fits at 300, w stays at the full width.
  if (c > 0) w = (A - (float)(per_row - 1) * g) / (float)per_row;
  if (w < 1) w = A;
  for (int i = 0; i < n; i++) {
    if (i > 0) {
      // A card goes beside the previous one until the row is full. A multiple of per_row starts a
      // new row with a vertical gap instead.
      if (i % per_row != 0)
        ImGui::SameLine(0, g);
      else
        vgap(g);
    }
    char id[8];
    snprintf(id, sizeof(id), "pc%d", i);
    // The outer child only holds the card's place in the row. It is transparent because
    // draw_player_panel draws the visible panel inside it.
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
    ImGui::BeginChild(id, ImVec2(w, 0), ImGuiChildFlags_AutoResizeY);
    draw_player_panel(m, theme, i, w);
    ImGui::EndChild();
    ImGui::PopStyleColor();
  }
}

void panel_input_draw(LauncherModel *m, const LauncherTheme *theme) {
  ImGui::BeginChild("input", ImVec2(0, 0), kShimChildBorders | ImGuiChildFlags_AutoResizeY);
  eyebrow_tracked("INPUT");
  bool first = true;
  // Rows are optional, so the gap goes before each row except the first one drawn, whichever that
  // is. The model is changed through toggle, which flips a state, so it must run only when the box
  // really changed.
  const auto row = [&](const char *label, bool on, void (*toggle)(LauncherModel *), const char *tip) {
    if (!first) vgap(theme->gap_small);
    first = false;
    bool v = on;
    if (ImGui::Checkbox(tr(label), &v) && v != on) toggle(m);
    if (tip && ImGui::IsItemHovered(ImGuiHoveredFlags_DelayNormal)) {
      ImGui::BeginTooltip();
      ImGui::PushTextWrapPos(320);
      ImGui::TextUnformatted(tr(tip));
      ImGui::PopTextWrapPos();
      ImGui::EndTooltip();
    }
  };
  // Each row asks whether its option applies before it is drawn. If none does, only the heading
  // remains.
  if (launcher_model_multitap_available(m))
    row("Multitap", launcher_model_multitap_enabled(m), launcher_model_toggle_multitap,
        "Enable SCPH-1070 multitap for 3+ player seats. Off limits Play Local to two native controller ports. Netplay "
        "lobbies with 3 or more players always use multitap.");
  if (launcher_model_multitap_analog_available(m))
    row("Multitap analog (hack)", launcher_model_multitap_analog_enabled(m), launcher_model_toggle_multitap_analog,
        "Allow DualShock sticks on multitap tap seats (not faithful \xE2\x80\x94 many titles expect digital taps). "
        "Saved to game.toml / settings. Netplay hosts can enforce this for the lobby.");
  if (launcher_model_virtual_stylus_available(m))
    row("Virtual Stylus", launcher_model_virtual_stylus_enabled(m), launcher_model_toggle_virtual_stylus, nullptr);
  ImGui::EndChild();
}

// The name is edited directly in the settings buffer, whose size limits the input. An empty name
// is valid and shows the hint text. This is online_name, not the player_name that netplay_seat
// looks up.
void panel_identity_draw(LauncherModel *m, const LauncherTheme *theme) {
  ImGui::BeginChild("identity", ImVec2(0, 0), kShimChildBorders | ImGuiChildFlags_AutoResizeY);
  eyebrow_tracked("ONLINE");
  ImGui::TextUnformatted(tr("Player name"));
  ImGui::SetNextItemWidth(-1);
  ImGui::InputTextWithHint("##identity_name", tr("console default"), m->settings.online_name,
                           sizeof(m->settings.online_name));
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_DelayNormal))
    ImGui::SetTooltip("%s", tr("The name other players see online (the console nickname). Leave empty for the "
                               "default."));
  if (m->identity_note && *m->identity_note) {
    vgap(4);
    wrapped_in(theme->text_muted, m->identity_note);
  }
  ImGui::EndChild();
}
