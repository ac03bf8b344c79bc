// The lobby room (view 7): the seat tables with drag-and-drop seat changes,
// kicking and seat-swap requests, the disc console's memory-card and BIOS
// notices, the lobby chat, the Lobby Settings dialog and the footer that
// leaves the room or starts the match.
#include <cstdio>
#include <cstring>

#include "launcher/binds/launcher_controller_options.h"
#include "launcher/emoji/launcher_emoji_text.h"
#include "launcher/model/launcher_media.h"
#include "launcher/model/launcher_mod_host.h"
#include "launcher/netplay/launcher_netplay.h"
#include "launcher/window/launcher_i18n.h"
#include "launcher/window/launcher_widgets.h"

namespace {

// Set once the dialog has copied the back end's match settings into the model. It holds back only
// the host's later reads; a guest's copy is refreshed on every draw of the dialog.
bool g_lobby_settings_synced = false;
// ImGui time in seconds until which incoming swap requests are refused without asking; 0 means no
// cool-down.
double s_swap_decline_until = 0;

const char *tr(const char *text) { return launcher_i18n_text(text); }
double now() { return ImGui::GetTime(); }
int clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// A null table or slot answers 0, so callers read a function the host does not offer as "no" or
// "none".
int ask(const KorvexLauncherCNetplayCallbacks *np, int (*const fn)(void *)) {
  return (np && fn) ? fn(np->user_data) : 0;
}

bool is_psx(const LauncherModel *m) { return launcher_profile_is(m->profile, "psx"); }

// The disc console's local memory-card state: 1 when slot 1's card is on and
// usable (no path yet, unknown, or formatted).
int local_card_state(const LauncherModel *m) {
  // An enabled card gives 0 only when it has a path, its information could be read and it turned
  // out to be unformatted.
  return (m->settings.memcard_enabled[0] &&
          (!m->settings.memcard_path[0][0] || !m->memcard_info_ok[0] || m->memcard_formatted[0]))
             ? 1
             : 0;
}

// Player rows are numbered by their absolute slot, across tables: row 1 of the table that starts
// at slot 2 is P4. Spectator rows restart at 1, so with a first slot of 8, row 1 is S2.
int row_number(const LobbySeatView &v, int row) { return v.spectators ? row + 1 : v.first_slot + row + 1; }

// Turns an absolute slot into a table and a row in it. With tables at slots 0 to 1 and 2 to 3,
// slot 3 gives the second table, row 1. On false the two outputs are left untouched.
bool find_row(const LobbySeatView *views, int count, int slot, const LobbySeatView **view, int *row) {
  for (int i = 0; i < count; i++) {
    const int r = slot - views[i].first_slot;
    if (r >= 0 && r < views[i].count) {
      *view = &views[i];
      *row = r;
      return true;
    }
  }
  return false;
}

const char kPortForwardHelp[] =
    "Direct IP over the internet needs UDP port forwarding on your router.\n\n1. On your router, forward the Port "
    "shown above (UDP) from the Public IP Address to this PC's LAN IP Address.\n2. Remote friends Join Direct with "
    "your Public IP and that Port.\n3. Players on your local network can keep using the LAN IP Address.\n\nRouter "
    "menus differ (Port Forwarding, Virtual Server, or NAT). Leave the lobby open while they connect.";
const char kDelayHelp[] =
    "Committed input delay D (send lead / buffer).\n\nWith rollback (Disable Rollback off), auto D from max peer RTT "
    "(§59/§60 WAN-aware):\n  0–50 ms → 3, 50–80 → 4, 80–120 → 6,\n  120–160 → 7, then steps up (floor 3).\nForced "
    "TURN floors at 6 (lobby RTT underestimates the relay path).\n\nWith delay-sync (Disable Rollback on), auto D "
    "covers one-way RTT at 60 Hz plus a 3-frame jitter pad:\n  D = ceil(RTT_ms / 33.3) + 3  (min 3, max 20)\n\nToo "
    "low stalls when packets arrive late. Too high adds input lag for everyone.";
const char kPredictionHelp[] =
    "How far ahead of the remote tip a peer may invent hold-last inputs before stalling (phase_lock).\n\nTip: "
    "prediction should be 4 + delay.\n\nAuto (checkbox off): P = 4 + D (clamped 6..16).\nManual: keep the same "
    "relationship unless you are deliberately tuning.\n\nOutside this window the fast peer freezes until the "
    "buffer refills; sustained freezes raise delay.";

void wrapped_tooltip(const char *text) {
  ImGui::BeginTooltip();
  ImGui::PushTextWrapPos(360.0f);
  ImGui::TextUnformatted(tr(text));
  ImGui::PopTextWrapPos();
  ImGui::EndTooltip();
}

// The button has no click action; it is a square to hover for the text. ImGui hides what follows
// "##" in the id, so several buttons can show a plain "?" and stay distinct.
void help_button(const char *id, const char *text) {
  const float h = ImGui::GetFrameHeight();
  ImGui::Button(id, ImVec2(h, h));
  if (ImGui::IsItemHovered()) wrapped_tooltip(text);
}

// A guest rereads the values each time, so changes by the host show up. The host reads them once
// per opening of the dialog; rereading would compete with the edits being made there. Delay and
// prediction are forced into the ranges the fields accept, so a reported 0 becomes 2.
void sync_settings(LauncherModel *m, const KorvexLauncherCNetplayCallbacks *np, bool is_host) {
  if (is_host && g_lobby_settings_synced) return;
  void *ud = np->user_data;
  if (np->get_input_delay) m->input_delay = clamp(np->get_input_delay(ud), 2, 20);
  if (np->get_input_prediction) m->input_prediction = clamp(np->get_input_prediction(ud), 2, 16);
  if (np->get_rollback) m->rollback_enabled = np->get_rollback(ud) != 0;
  g_lobby_settings_synced = true;
}

void draw_lobby_settings(LauncherModel *m, const LauncherTheme &t, const KorvexLauncherCNetplayCallbacks *np,
                         bool is_host) {
  bool open = m->lobby_settings_open;
  const bool drawn = np_begin_modal("Lobby Settings", m->lobby_settings_open, 520, &open);
  // Handled before the early return, so a click on the title bar's close button counts even when
  // the contents are not drawn.
  if (!open) m->lobby_settings_open = false;
  if (!drawn) return;
  void *ud = np->user_data;
  np_text_colored(t.heading, "ROOM");
  if (m->in_lan_lobby) {
    char ip[96], port[16];
    snprintf(ip, sizeof(ip), "%s", m->lan_endpoint);
    // Splits at the last colon, so "host:7000" gives "host" and "7000". An endpoint without a
    // colon is shown whole, with 7777 as its port.
    char *colon = strrchr(ip, ':');
    if (colon) {
      snprintf(port, sizeof(port), "%s", colon + 1);
      *colon = 0;
    } else {
      snprintf(port, sizeof(port), "7777");
    }
    if (!m->public_ip_queried) {
      // Set before the query, so a failed lookup is not repeated on every frame while the dialog
      // is open; the failure is kept as "Unavailable".
      m->public_ip_queried = true;
      char buf[64] = {};
      if (!np->public_address || !np->public_address(ud, buf, (int)sizeof(buf)) || !buf[0])
        snprintf(buf, sizeof(buf), "Unavailable");
      buf[63] = 0;
      snprintf(m->public_ip, sizeof(m->public_ip), "%s", buf);
    }
    const float w = ImGui::GetContentRegionAvail().x;
    np_text_colored(t.text_muted, "LAN IP Address");
    // SameLine counts from the window's edge while w excludes the padding, hence the addition.
    // With w at 480 and 8 pixels of padding the label starts at 392, above the 96-pixel port
    // field.
    ImGui::SameLine(w - 96.0f + ImGui::GetStyle().WindowPadding.x);
    np_text_colored(t.text_muted, "Port");
    ImGui::SetNextItemWidth(w - 104.0f);
    np_copyable_readonly_input("##lobby_ip", ip, sizeof(ip), &t);
    ImGui::SameLine();
    ImGui::SetNextItemWidth(96.0f);
    np_copyable_readonly_input("##lobby_port", port, sizeof(port), &t);
    np_text_colored(t.text_muted, "Public IP Address");
    ImGui::SetNextItemWidth(w - ImGui::GetFrameHeight() - ImGui::GetStyle().ItemSpacing.x);
    np_copyable_readonly_input("##lobby_public_ip", m->public_ip, sizeof(m->public_ip), &t);
    ImGui::SameLine();
    help_button("?", kPortForwardHelp);
  } else {
    np_text_colored(t.text_muted, "Lobby Server");
    const char *url = np->get_lobby_url ? np->get_lobby_url(ud) : nullptr;
    char text[256];
    // Prefers the address the back end reports, then the one in the settings field, then a plain
    // label, so the field is not blank.
    snprintf(text, sizeof(text), "%s",
             (url && *url) ? url : (m->lobby_url_edit[0] ? m->lobby_url_edit : "lobby server"));
    ImGui::SetNextItemWidth(-1);
    np_copyable_readonly_input("##lobby_server", text, sizeof(text), &t);
  }
  ImGui::Dummy(ImVec2(0, 14));
  np_text_colored(t.heading, "MATCH SETTINGS");
  if (!is_host) {
    ImGui::SameLine(0, 0);
    np_text_colored(t.text_muted, " (set by the host)");
  }
  // Has to come before the widgets, which edit the model's values directly or through copies taken
  // from it.
  sync_settings(m, np, is_host);

  // Guests see the same controls greyed out. Nested BeginDisabled calls add up: an inner one with
  // false does not re-enable anything for a guest. Each still needs its own EndDisabled.
  ImGui::BeginDisabled(!is_host);
  ImGui::TextUnformatted(tr("Manual Input Delay"));
  ImGui::SameLine();
  np_text_colored(t.text_muted, "(frames)");
  ImGui::Checkbox("##manual_input_delay", &m->manual_input_delay);
  // The flag keeps the explanation readable for guests, for whom the checkbox is disabled.
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
    ImGui::SetTooltip("%s", tr("Off (default): at match start the host sets input delay from the highest peer "
                               "latency in the lobby.\n\nOn: use the frame value to the right for every player."));
  ImGui::SameLine();
  ImGui::BeginDisabled(!m->manual_input_delay);
  ImGui::SetNextItemWidth(140);
  int delay = m->input_delay;
  const bool delay_changed = ImGui::InputInt("##lobby_input_delay", &delay, 1);
  // The field edits a local copy, so a number out of range does not reach the model or the back
  // end: typing 25 stores and sends 20, and 1 becomes 2. A finished edit sends the value again
  // even if it did not change.
  if (delay_changed || ImGui::IsItemDeactivatedAfterEdit()) {
    m->input_delay = clamp(delay, 2, 20);
    if (np->set_input_delay) np->set_input_delay(ud, m->input_delay);
  }
  ImGui::EndDisabled();
  ImGui::SameLine();
  help_button("?##input_delay_help", kDelayHelp);

  // Prediction applies only to rollback, so the whole group locks without it, and the number field
  // also needs its own checkbox. The two EndDisabled calls below close these in reverse order.
  ImGui::BeginDisabled(!m->rollback_enabled);
  ImGui::TextUnformatted(tr("Manual Input Prediction"));
  ImGui::SameLine();
  np_text_colored(t.text_muted, "(frames)");
  ImGui::Checkbox("##manual_input_prediction", &m->manual_input_prediction);
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
    ImGui::SetTooltip("%s", tr("Rollback invent runway P. Off (default): host sets P from peer RTT at match start. "
                               "On: use the frame value to the right.\n\nLocked when Disable Rollback is on "
                               "(delay-sync)."));
  ImGui::SameLine();
  ImGui::BeginDisabled(!m->manual_input_prediction);
  ImGui::SetNextItemWidth(140);
  int prediction = m->input_prediction;
  const bool prediction_changed = ImGui::InputInt("##lobby_input_prediction", &prediction, 1);
  if (prediction_changed || ImGui::IsItemDeactivatedAfterEdit()) {
    m->input_prediction = clamp(prediction, 2, 16);
    if (np->set_input_prediction) np->set_input_prediction(ud, m->input_prediction);
  }
  ImGui::EndDisabled();
  ImGui::SameLine();
  help_button("?##input_prediction_help", kPredictionHelp);
  ImGui::EndDisabled();

  if (launcher_model_multitap_analog_available(m)) {
    // The back end's value wins over the local setting when it can be read. A change is written to
    // both, so they agree afterwards.
    bool analog = np->get_multitap_analog ? np->get_multitap_analog(ud) != 0 : m->settings.multitap_analog != 0;
    if (ImGui::Checkbox(tr("Multitap analog (hack)"), &analog)) {
      m->settings.multitap_analog = analog ? 1 : 0;
      if (np->set_multitap_analog) np->set_multitap_analog(ud, m->settings.multitap_analog);
    }
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
      ImGui::SetTooltip("%s", tr("Host-enforced DualShock sticks on multitap tap seats for this match "
                                 "(match_caps.multitap_analog). Off = faithful digital taps. Peers apply the host "
                                 "setting at launch."));
  }
  ImGui::EndDisabled();
  // Placed after the outer EndDisabled, so guests can close the dialog too.
  if (ImGui::Button(tr("Close"), ImVec2(120, 0))) m->lobby_settings_open = false;
  ImGui::EndPopup();
}

// Asks the local player about another player's wish to swap. Accepting answers 1. Keeping the seat
// answers 0 and starts a 30-second cool-down in which further requests are turned down without
// showing the popup.
void draw_swap_request(const LauncherTheme &t, const KorvexLauncherCNetplayCallbacks *np,
                       const LobbySnapshot &snap) {
  if (!np->incoming_swap) return;
  char name[64] = {};
  // Stays at -1 when the back end gives no slot; the line about where the player would move is
  // then left out.
  int slot = -1;
  const bool pending = np->incoming_swap(np->user_data, name, (int)sizeof(name), &slot) != 0;
  name[63] = 0;
  if (pending && now() < s_swap_decline_until) {
    if (np->answer_swap) np->answer_swap(np->user_data, 0);
    return;
  }
  // Also called while nothing is pending, because that is how an open popup closes once the
  // request is gone.
  if (!np_begin_modal("Swap seats?", pending, 0)) return;
  char line[160];
  snprintf(line, sizeof(line), tr("%s wants to swap seats with you."), name[0] ? name : "Another player");
  np_text(line, sizeof(line), nullptr);
  if (slot >= 0) {
    // Slots are absolute, and spectators start at first_spectator_seat. With that at 8, slot 2
    // reads as P3 and slot 9 as S2.
    if (snap.spectator_slots == 0 || slot < snap.first_spectator_seat)
      snprintf(line, sizeof(line), tr("They are in P%d; you would move there."), slot + 1);
    else
      snprintf(line, sizeof(line), tr("They are watching from S%d; you would move there and they would take your seat."),
               slot - snap.first_spectator_seat + 1);
    np_text_colored(t.text_muted, line);
  }
  if (ImGui::Button(tr("Swap"), ImVec2(120, 0)) && np->answer_swap) np->answer_swap(np->user_data, 1);
  ImGui::SameLine();
  if (ImGui::Button(tr("Keep my seat"), ImVec2(140, 0))) {
    if (np->answer_swap) np->answer_swap(np->user_data, 0);
    s_swap_decline_until = now() + 30.0;
  }
  ImGui::EndPopup();
}

// Draws one table from its own view, but hands every view on to the rows: a drop can start in
// another table, and its source slot has to be looked up there.
void seat_table(LauncherModel *m, const LauncherTheme &t, const KorvexLauncherCNetplayCallbacks *np, const char *id,
                const LobbySeatView &view, const LobbySeatView *views, int view_count, bool is_host) {
  if (view.count <= 0) return;
  if (!ImGui::BeginTable(id, 6, ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH)) return;
  ImGui::TableSetupColumn("##move", ImGuiTableColumnFlags_WidthFixed, 32);
  ImGui::TableSetupColumn(tr("Slot"), ImGuiTableColumnFlags_WidthFixed, 40);
  ImGui::TableSetupColumn(tr(view.spectators ? "Spectator" : "Player"), ImGuiTableColumnFlags_WidthStretch);
  ImGui::TableSetupColumn(tr("Status"), ImGuiTableColumnFlags_WidthFixed, 100);
  ImGui::TableSetupColumn(tr("Latency"), ImGuiTableColumnFlags_WidthFixed, 72);
  ImGui::TableSetupColumn(tr("Kick"), ImGuiTableColumnFlags_WidthFixed, 56);
  ImGui::TableHeadersRow();
  for (int r = 0; r < view.count; r++)
    draw_lobby_seat_row(m, &t, np, &view, r, views, view_count, is_host, ImGui::GetTextLineHeight());
  ImGui::EndTable();
}

// Works out which BIOS the session will use from the occupied player seats. The host's choice of
// OpenBIOS decides first; otherwise every seated player needs the dump, or the session falls back
// to OpenBIOS. Nothing is shown when the host is not in a player seat.
void draw_bios_notice(const LauncherTheme &t, const LobbySnapshot &snap) {
  bool host_seen = false, host_openbios = false, all_dump = true;
  for (int i = 0; i < snap.seat_count; i++) {
    if (!snap.seat_used[i]) continue;
    const KorvexLauncherCNetplayMember &mem = snap.seats[i];
    // A member who has not reported counts as using OpenBIOS and as having no dump. One such guest
    // beside a host with the dump is enough for the fallback warning.
    const bool openbios = !mem.bios_reported || mem.uses_openbios;
    const bool dump = mem.bios_reported && mem.has_bios_dump;
    if (mem.host) {
      host_seen = true;
      host_openbios = openbios;
    }
    all_dump = all_dump && mem.bios_reported && dump;
  }
  if (!host_seen) return;
  ImGui::Spacing();
  if (host_openbios)
    np_text_colored(t.ok,
                    "Host has selected OpenBIOS for this session.\nNote: Save states are not cross compatible with "
                    "SCPH1001 and OpenBIOS sessions",
                    true);
  else if (all_dump)
    np_text_colored(t.ok,
                    "All users agree on proprietary BIOS SCPH1001.bin for this session.\nNote: Save states are not "
                    "cross compatible with SCPH1001 and OpenBIOS sessions",
                    true);
  else
    np_text_colored(t.warn,
                    "1 or more users lacks proprietary BIOS, using OpenBIOS for this session instead.\nNote: Save "
                    "states are not cross compatible with SCPH1001 and OpenBIOS sessions",
                    true);
}

// Builds the seat views over the snapshot's arrays, then draws the tables and the notices that
// depend on who sits where. The views only point into the snapshot, so they are valid for this
// call alone.
void draw_seat_panel(LauncherModel *m, const LauncherTheme &t, const KorvexLauncherCNetplayCallbacks *np,
                     const LobbySnapshot &snap) {
  void *ud = np->user_data;
  np_text_colored(t.heading, "PLAYERS");
  ImGui::SameLine(0, 0);
  char line[96];
  snprintf(line, sizeof(line), "  %d / %d seated", snap.seated, snap.seat_count);
  np_text_colored(t.text_muted, line);
  if (m->netplay_status[0]) np_text_colored(t.warn, m->netplay_status, true);

  // Three is the most that can be filled: two consoles and the spectators.
  LobbySeatView views[3];
  int count = 0;
  if (snap.link_lobby) {
    views[count++] = {snap.seats, snap.seat_used, 2, 0, false, "P"};
    // Console B shows seats 2 and 3 at most. A lobby of 4 or more seats gives 4 - 2 = 2 rows.
    const int b = (snap.seat_count < 4 ? snap.seat_count : 4) - 2;
    views[count++] = {snap.seats + 2, snap.seat_used + 2, b, 2, false, "P"};
  } else {
    views[count++] = {snap.seats, snap.seat_used, snap.seat_count, 0, false, "P"};
  }
  // The spectator view, when there is one, is added right after the player views, so this count is
  // also its index: 2 in a link lobby, otherwise 1.
  const int players = count;
  if (snap.spectator_slots > 0)
    views[count++] = {snap.spectators, snap.spectator_used, snap.spectator_slots, snap.first_spectator_seat, true, "S"};

  if (snap.link_lobby) {
    np_text_colored(t.accent, "PSX-Link lobby");
    ImGui::SameLine(0, 0);
    np_text_colored(t.text_muted, " — two linked consoles, 2 players each");
    np_text_colored(t.text_muted, "Console A — Players 1 & 2");
    seat_table(m, t, np, "lobby_players_a", views[0], views, count, snap.is_host);
    np_text_colored(t.text_muted, "Console B — Players 3 & 4");
    seat_table(m, t, np, "lobby_players_b", views[1], views, count, snap.is_host);
    // True when nobody sits in seat 2 or 3; seat 3 is looked at only if the lobby has it.
    if (snap.seat_count < 3 || (!snap.seat_used[2] && (snap.seat_count == 3 || !snap.seat_used[3])))
      np_text_colored(t.text_muted, "Console B is empty — the match will start as a standard 2-player race.", true);
  } else {
    if (snap.spectator_slots > 0) np_text_colored(t.text_muted, "Players");
    seat_table(m, t, np, "lobby_players", views[0], views, count, snap.is_host);
  }
  const bool psx = is_psx(m);
  // Only the player in seat index 1 can bring a card, and the offer function being there shows
  // that the back end supports it.
  if (psx && snap.seat_count > 1 && snap.seat_used[1] && np->set_memcard_offer) {
    // A back end without this question counts as allowing guest cards.
    const bool sharing = !np->memcard_sharing_enabled || np->memcard_sharing_enabled(ud);
    const KorvexLauncherCNetplayMember &p2 = snap.seats[1];
    if (p2.card_capable && p2.has_card && p2.card_offered && sharing) {
      snprintf(line, sizeof(line), tr("P2 (%s) brings their memory card — it is slot 2 for everyone this match."),
               p2.name);
      np_text_colored(t.text_muted, line, true);
    }
  }
  if (snap.spectator_slots > 0) {
    np_text_colored(t.text_muted, "Spectators");
    seat_table(m, t, np, "lobby_spectators", views[players], views, count, snap.is_host);
    // The host may sit among the spectators, so the note has one wording for the host and another
    // for everyone else.
    bool host_watching = false;
    for (int i = 0; i < snap.spectator_slots; i++) host_watching = host_watching || (snap.spectator_used[i] && snap.spectators[i].host);
    if (host_watching)
      np_text_colored(t.text_muted,
                      snap.is_host ? "You are hosting from the spectator table: you keep save states and the host "
                                     "controls; your controller is not in the game."
                                   : "The host is spectating and still runs the match.",
                      true);
  }
  if (psx && snap.seat_count > 0) draw_bios_notice(t, snap);
  // Status 1 is a request still waiting. A refusal, -1, stays on screen until the player clicks
  // OK, while 2 is cleared at once without a message.
  const int swap = ask(np, np->swap_status);
  if (swap == 1) {
    np_text_colored(t.text_muted, "Waiting for the other player to accept the seat swap…");
  } else if (swap == -1) {
    np_text_colored(t.warn, "That player kept their seat.");
    ImGui::SameLine();
    if (ImGui::SmallButton(tr("OK##swapres")) && np->clear_swap_status) np->clear_swap_status(ud);
  } else if (swap == 2 && np->clear_swap_status) {
    np->clear_swap_status(ud);
  }
  if (now() < s_swap_decline_until) {
    // Rounds the rest up, so 29.4 seconds shows as 30 and the last fraction of a second as 1
    // instead of 0.
    snprintf(line, sizeof(line), tr("Declining seat requests for another %d s."), (int)(s_swap_decline_until - now()) + 1);
    np_text_colored(t.text_muted, line);
  }
  if (snap.is_host && (np->move_member || np->kick))
    np_text_colored(t.text_muted,
                    snap.spectator_slots > 0
                        ? "Drag a row to move a player; drag between the tables to move somebody in or out of play."
                        : "Drag a row to move a player to another seat.",
                    true);
}

// Draws the small card marker beside P2's name. It shows whether the card takes part and, for P2
// or the host, switches it. The caller must have checked set_memcard_offer, which is called here
// without a test.
void draw_memcard_chip(LauncherModel *m, const LauncherTheme &t, const KorvexLauncherCNetplayCallbacks *np,
                       const KorvexLauncherCNetplayMember &mem, bool local_is_host) {
  void *ud = np->user_data;
  const bool sharing = !np->memcard_sharing_enabled || np->memcard_sharing_enabled(ud);
  // All four must hold: P2's launcher supports it, there is a card, P2 offered it and the host
  // allows guest cards.
  const bool in_play = mem.card_capable && mem.has_card && mem.card_offered && sharing;
  const bool own = mem.self != 0;
  // P2 can switch only a card that exists. The host can switch guest cards back on while they are
  // off, or off once P2 has offered; an unoffered card is P2's own decision. Other players only
  // get the tooltip.
  const bool clickable = own ? (mem.card_capable && mem.has_card) : (local_is_host && (!sharing || mem.card_offered));
  ImGui::SameLine(0, 10);
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const bool clicked = ImGui::InvisibleButton("##p2_memcard", ImVec2(26, 18));
  const bool hovered = ImGui::IsItemHovered();
  ImDrawList *dl = ImGui::GetWindowDrawList();
  const ImVec2 q(p.x + 26, p.y + 18);
  if (in_play) dl->AddRectFilled(p, q, th_u32(t.accent, hovered ? 0.55f : 0.35f), 18.0f * 0.18f);
  dl->AddRect(p, q, th_u32(t.text_muted), 18.0f * 0.18f, 0, 1.5f);
  if (hovered && clickable) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  if (clicked && clickable) {
    // P2's click flips the offer for that card, while the host's click flips whether guest cards
    // are allowed at all. A host clicking a card that is in play sends 0.
    if (own)
      np->set_memcard_offer(ud, local_card_state(m), mem.card_offered ? 0 : 1);
    else if (np->set_guest_memcards)
      np->set_guest_memcards(ud, in_play ? 0 : 1);
  }
  if (!hovered) return;
  char tip[320];
  const char *hint_off = clickable ? "\nClick to turn it off." : "";
  // The first reason that fits is shown, so the order matters: a launcher that cannot bring a card
  // is named as the cause even when the host has also turned guest cards off.
  if (in_play) {
    snprintf(tip, sizeof(tip),
             tr("P2's memory card is in: %s brings their slot-1 card and it becomes\nslot 2 for everyone this match. "
                "The host's slot-2 card is not used.%s"),
             mem.name, hint_off);
  } else if (!mem.card_capable) {
    snprintf(tip, sizeof(tip), tr("%s's launcher cannot bring a memory card (older build)."), mem.name);
  } else if (sharing && mem.has_card) {
    if (own)
      snprintf(tip, sizeof(tip), "%s",
               tr("Bring your memory card to this match: your slot-1 card becomes slot 2\nfor everyone (card-duel "
                  "games need it). Click to turn it on."));
    else
      snprintf(tip, sizeof(tip), tr("%s has a memory card but has not offered it. Only %s can turn\nthat on."),
               mem.name, mem.name);
  } else if (sharing) {
    if (own)
      snprintf(tip, sizeof(tip), "%s",
               tr("No memory card enabled in your slot 1. Enable one on the\ndashboard to bring it to the match."));
    else
      snprintf(tip, sizeof(tip), tr("%s has no slot-1 memory card to bring."), mem.name);
  } else {
    snprintf(tip, sizeof(tip),
             tr("Guest memory cards are turned off by the host — the match uses the\nhost's slot choices only.%s"),
             local_is_host && clickable ? "\nClick to allow P2's card." : "");
  }
  ImGui::SetTooltip("%s", tip);
}

// Shows a working kick button only to the host and only for somebody else's occupied seat. In
// every other case an outlined, greyed boot of the same size keeps the column even and explains
// itself on hover.
void draw_kick_cell(const LauncherTheme &t, const KorvexLauncherCNetplayCallbacks *np, const LobbySeatView &view,
                    int row, bool used, const KorvexLauncherCNetplayMember &mem, bool local_is_host, float row_top) {
  const float cell_x = ImGui::GetCursorScreenPos().x;
  const float cell_w = ImGui::GetContentRegionAvail().x;
  // Centres the 34-pixel square: across by the cell's width, and down by 4 pixels above and 4
  // below in the 42-pixel row.
  const ImVec2 p(cell_x + (cell_w - 34.0f) * 0.5f, row_top + 4.0f);
  char boot[16];
  emoji_display("🥾", boot, sizeof(boot));
  const ImVec2 ts = ImGui::CalcTextSize(boot);
  ImGui::SetCursorScreenPos(p);
  if (used && !mem.host && local_is_host && np->kick) {
    // The label is empty, so the boot can be drawn over the button and centred by its measured
    // size. The back end takes the absolute slot, not the row.
    if (ImGui::Button("##kick", ImVec2(34, 34))) np->kick(np->user_data, view.first_slot + row);
    const bool hovered = ImGui::IsItemHovered();
    ImGui::GetWindowDrawList()->AddText(ImVec2(p.x + (34 - ts.x) * 0.5f, p.y + (34 - ts.y) * 0.5f),
                                        ImGui::GetColorU32(ImGuiCol_Text), boot);
    if (hovered) ImGui::SetTooltip("%s", tr("Kick player"));
    return;
  }
  // Takes up the button's space without reacting to clicks, yet can still be hovered for the
  // tooltip.
  ImGui::Dummy(ImVec2(34, 34));
  const bool hovered = ImGui::IsItemHovered();
  ImDrawList *dl = ImGui::GetWindowDrawList();
  dl->AddRect(p, ImVec2(p.x + 34, p.y + 34), th_u32(t.border), t.rounding);
  dl->AddText(ImVec2(p.x + (34 - ts.x) * 0.5f, p.y + (34 - ts.y) * 0.5f), ImGui::GetColorU32(ImGuiCol_TextDisabled),
              boot);
  if (!hovered) return;
  // Tested from the most basic reason on: an empty seat first, then a local player who is not the
  // host, then the host's own row. What is left is a back end without a kick function.
  const char *tip = !used             ? (view.spectators ? "Open seat" : "Open slot")
                    : !local_is_host ? "Only the host can kick"
                    : mem.host       ? "Cannot kick the host"
                                     : "Kick unavailable";
  ImGui::SetTooltip("%s", tr(tip));
}

}  // namespace

// Makes the host's next draw of the settings dialog read the back end's values again.
void np_lobby_reset_sync() { g_lobby_settings_synced = false; }
void np_close_lobby_settings(LauncherModel *m) { m->lobby_settings_open = false; }
void np_lobby_reset_for_tests() {
  g_lobby_settings_synced = false;
  s_swap_decline_until = 0;
}

// Collects the room's state in one pass, so that tables, notices and footer work from the same
// picture. A null table leaves everything at zero. As a side effect it stores the reported maximum
// in the model, for later calls in which the back end gives none.
void np_lobby_snapshot(LauncherModel *m, const KorvexLauncherCNetplayCallbacks *np, LobbySnapshot *out) {
  *out = LobbySnapshot{};
  if (!np) return;
  void *ud = np->user_data;
  out->is_host = ask(np, np->is_host) != 0;
  const int members = ask(np, np->member_count);
  const int max_players = ask(np, np->lobby_max_players);
  // The model keeps the reported number, while the snapshot stops at the 8 seats its arrays hold:
  // a maximum of 10 is remembered as 10 and shown as 8.
  if (max_players > 1) {
    m->lobby_seat_count = max_players;
    out->seat_count = max_players < 8 ? max_players : 8;
  } else {
    // Without a usable maximum the remembered count is used: 1 is raised to 2 and 10 is cut to 8.
    // Zero or less means nothing is remembered, and the player count limited to 2..8 stands in.
    // The result is not written back to the model.
    int seats = m->lobby_seat_count;
    if (seats == 1) seats = 2;
    if (seats > 8) seats = 8;
    if (seats < 1) seats = clamp(m->player_count, 2, 8);
    out->seat_count = seats;
  }
  if (ask(np, np->spectators_enabled)) {
    out->spectator_slots = clamp(ask(np, np->spectator_slots), 0, 4);
    out->first_spectator_seat = np->spectator_seat_base ? np->spectator_seat_base(ud, 0) : 0;
    // Spectator rows are found by subtracting this base, so without a base of at least 1 they
    // could not be told from the player seats. The spectator table is then dropped.
    if (out->first_spectator_seat < 1) out->spectator_slots = 0;
  }
  for (int i = 0; i < members && np->get_member; i++) {
    KorvexLauncherCNetplayMember mem{};
    if (!np->get_member(ud, i, &mem)) continue;
    // Terminates the strings the back end filled in before they are tested and drawn.
    mem.name[63] = mem.account_id[39] = mem.country[3] = 0;
    if (mem.spectator) {
      // Spectators also report absolute seats: with a base of 8, seat 9 is row 1. Rows outside the
      // table are skipped, which keeps the index inside the array.
      const int row = mem.seat - out->first_spectator_seat;
      if (row < 0 || row >= out->spectator_slots) continue;
      out->spectators[row] = mem;
      // A member without a name is stored but its seat counts as free, here and for the player
      // seats.
      out->spectator_used[row] = mem.name[0] != 0;
    } else if (mem.seat >= 0 && mem.seat < 8) {
      out->seats[mem.seat] = mem;
      out->seat_used[mem.seat] = mem.name[0] != 0;
    }
  }
  // Counts only the seats on show. Spectators add nothing to either number, and the host is not
  // counted as missing mods.
  for (int i = 0; i < out->seat_count; i++) {
    if (!out->seat_used[i]) continue;
    out->seated++;
    if (!out->seats[i].host && !out->seats[i].mods_ready) out->missing_mods++;
  }
  // A link lobby needs at least 4 seats; then either lobby type 1 or the back end's link support
  // is enough.
  if (out->seat_count > 3)
    out->link_lobby = np->lobby_type && np->lobby_type(ud) == 1 ? true : ask(np, np->link_supported) != 0;
}

// Decides what a dropped row means. Somebody else's row is moved by the host or not at all. The
// player's own row becomes a direct move for a host crossing the spectator table, a swap request
// when the target is taken, or a seat request when it is free.
void np_lobby_drop(LauncherModel *m, const LobbySeatView *views, int view_count, int source_slot, int target_slot,
                   bool local_is_host) {
  const KorvexLauncherCNetplayCallbacks *np = np_table(m);
  if (!np || source_slot == target_slot) return;
  const LobbySeatView *sv = nullptr, *tv = nullptr;
  int sr = 0, trow = 0;
  // Both slots must belong to a table on show; a drop from or to any other slot is ignored.
  if (!find_row(views, view_count, source_slot, &sv, &sr) || !find_row(views, view_count, target_slot, &tv, &trow))
    return;
  void *ud = np->user_data;
  const KorvexLauncherCNetplayMember &src = sv->members[sr];
  const KorvexLauncherCNetplayMember &dst = tv->members[trow];
  const bool target_used = tv->used[trow];
  const int tnum = row_number(*tv, trow);
  // Does nothing when the back end has no move function; a result other than 0 is a refusal and is
  // put in the status line.
  const auto move = [&] {
    if (np->move_member && np->move_member(ud, source_slot, target_slot) != 0)
      np_set_status(m, "Could not move %s to %s%d.", src.name, tv->label, tnum);
  };
  if (!src.self) {
    if (local_is_host) move();
    return;
  }
  const bool spectators = sv->spectators || tv->spectators;
  const bool host_can_spectate = ask(np, np->host_can_spectate) != 0;
  const char *kNoHostWatching = "This room cannot run the match with the host in the spectator table.";
  // The host's own change to or from the spectator table goes through a direct move when the room
  // allows a watching host. If it does not, entering that table is refused, but leaving it carries
  // on to the ordinary seat rules below.
  if (local_is_host && spectators) {
    if (host_can_spectate && np->move_member) {
      move();
      return;
    }
    if (tv->spectators && !host_can_spectate) {
      np_set_status(m, "%s", kNoHostWatching);
      return;
    }
  } else if (sv->spectators && !local_is_host && target_used && dst.host) {
    // Swapping a watching guest with the host would put the host in the spectator table, so the
    // same condition applies.
    if (!host_can_spectate) {
      np_set_status(m, "%s", kNoHostWatching);
      return;
    }
  }
  // A taken seat is not simply claimed: its holder has to agree, so the drop ends here whether or
  // not the request could be sent.
  if (target_used) {
    if (np->request_swap) {
      if (np->request_swap(ud, target_slot) != 0) np_set_status(m, "Could not ask %s to swap seats.", dst.name);
    } else if (spectators) {
      np_set_status(m, "%s%d is taken.", tv->label, tnum);
    }
    return;
  }
  // A missing request function is reported like a refusal; 0 is success.
  if (!np->request_seat || np->request_seat(ud, target_slot) != 0)
    np_set_status(m, "Could not move to %s%d (seat refused by the host).", tv->label, tnum);
}

// Lays a selectable over the whole row as the drop target, then goes back to put the drag handle
// and the cells on top. Empty rows accept drops too, but only an occupied row can be dragged.
void draw_lobby_seat_row(LauncherModel *m, const LauncherTheme *theme, const KorvexLauncherCNetplayCallbacks *np,
                         const LobbySeatView *view, int row, const LobbySeatView *views, int view_count,
                         bool local_is_host, float line_height) {
  const LauncherTheme &t = *theme;
  const LobbySeatView &v = *view;
  const int slot = v.first_slot + row;
  const bool used = v.used[row];
  const KorvexLauncherCNetplayMember &mem = v.members[row];
  // The absolute slot is unique across the tables, so widgets with the same names in other rows do
  // not clash.
  ImGui::PushID(slot);
  ImGui::TableNextRow(0, 42);
  ImGui::TableNextColumn();
  const ImVec2 cell = ImGui::GetCursorScreenPos();
  const float row_top = cell.y;
  // AllowOverlap lets the handle, the card marker and the kick button, placed over this item
  // later, receive the mouse.
  ImGui::Selectable("##member_row_drop", false, ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowOverlap,
                    ImVec2(0, 42));
  if (ImGui::BeginDragDropTarget()) {
    if (const ImGuiPayload *payload = ImGui::AcceptDragDropPayload("NETPLAY_MEMBER_SLOT")) {
      int source = 0;
      if (payload->DataSize == (int)sizeof(int)) memcpy(&source, payload->Data, sizeof(int));
      np_lobby_drop(m, views, view_count, source, slot, local_is_host);
    }
    ImGui::EndDragDropTarget();
  }
  // Another player's row needs the host and a move function. The player's own row needs any way to
  // change seats: a move as host, a seat request or a swap request.
  const bool draggable =
      used && ((!mem.self && local_is_host && np->move_member) ||
               (mem.self && ((local_is_host && np->move_member) || np->request_seat || np->request_swap)));
  ImGui::SetCursorScreenPos(cell);
  ImGui::InvisibleButton("##member_drag_handle", ImVec2(32, 42));
  if (draggable && ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  char number[16];
  snprintf(number, sizeof(number), "%s%d", v.label, row_number(v, row));
  const char *state = mem.host ? "Host" : v.spectators ? "Watching" : "Connected";
  // Refers to the last item, so no other widget may come between the drag handle and this call.
  if (draggable && ImGui::BeginDragDropSource()) {
    // ImGui copies the bytes, so passing the address of a local is fine. The drop side reads them
    // back as one int.
    ImGui::SetDragDropPayload("NETPLAY_MEMBER_SLOT", &slot, sizeof(int));
    ImGui::TextUnformatted(number);
    ImGui::SameLine();
    np_text(mem.name, 128, nullptr);
    ImGui::SameLine();
    np_text_colored(t.ok, state);
    ImGui::EndDragDropSource();
  }
  ImDrawList *dl = ImGui::GetWindowDrawList();
  const ImU32 grip = th_u32(draggable ? t.text_muted : t.border);
  for (int i = -1; i <= 1; i++) {
    // Three grip lines, 17, 21 and 25 pixels below the row's top, centred in its 42 pixels.
    const float y = row_top + 21.0f + 4.0f * (float)i;
    dl->AddLine(ImVec2(cell.x + 9, y), ImVec2(cell.x + 23, y), grip, 1.5f);
  }
  const float text_y = row_top + (42.0f - line_height) * 0.5f;

  ImGui::TableNextColumn();
  // Keeps the column's own x and replaces only the height: with an 18-pixel line the text starts
  // 12 pixels down. The same is done in the next three columns.
  ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, text_y));
  ImGui::TextUnformatted(number);

  ImGui::TableNextColumn();
  ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, text_y));
  if (used) {
    np_draw_country_flag(theme, mem.country);
    np_text(mem.name, 128, nullptr);
    if (!mem.self) np_player_menu(m, theme, mem.account_id, mem.name, nullptr);
    // Only P2's seat gets the card marker, and this test is what guarantees the function that
    // draw_memcard_chip calls.
    if (slot == 1 && !v.spectators && np->set_memcard_offer && is_psx(m))
      draw_memcard_chip(m, t, np, mem, local_is_host);
  } else {
    np_text_colored(t.text_muted, v.spectators ? "Open seat" : "Open slot");
  }

  ImGui::TableNextColumn();
  ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, text_y));
  if (used) {
    np_text_colored(mem.host ? t.ok : v.spectators ? t.text_muted : t.ok, state);
    if (ImGui::IsItemHovered()) {
      if (mem.bios_reported)
        ImGui::SetTooltip("BIOS: %s%s", mem.uses_openbios ? "OpenBIOS" : "SCPH-1001",
                          mem.has_bios_dump ? "" : " (no SCPH dump)");
      else if (v.spectators && !mem.host)
        ImGui::SetTooltip("%s", tr("Runs the match in sync. Its controllers do not reach the game."));
    }
  } else {
    np_text_colored(t.text_muted, "Waiting");
  }

  ImGui::TableNextColumn();
  ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, text_y));
  // A negative latency shows as a dash, while 0 is a real value and shows as "0 ms".
  if (!used || mem.self || mem.latency_ms < 0)
    np_text_colored(t.text_muted, "—");
  else
    ImGui::Text("%d ms", mem.latency_ms);

  ImGui::TableNextColumn();
  draw_kick_cell(t, np, v, row, used, mem, local_is_host, row_top);
  ImGui::PopID();
}

// Pushes the final settings to the back end and asks it to start. The order matters: the automatic
// delay depends on the rollback choice and the automatic prediction on the delay, and all of them
// must be set before start_match. Values set by hand are not sent again here.
void np_match_start(LauncherModel *m, const LobbySnapshot *snap) {
  const KorvexLauncherCNetplayCallbacks *np = np_table(m);
  if (!np) return;
  void *ud = np->user_data;
  (void)snap;
  if (np->set_rollback) np->set_rollback(ud, m->rollback_enabled ? 1 : 0);
  // Starting from 0 keeps negative latencies from counting: 40, 95 and -1 give 95. Spectators are
  // included, the local player is not.
  int highest = 0;
  const int members = ask(np, np->member_count);
  for (int i = 0; i < members && np->get_member; i++) {
    KorvexLauncherCNetplayMember mem{};
    if (!np->get_member(ud, i, &mem) || mem.self) continue;
    if (mem.latency_ms > highest) highest = mem.latency_ms;
  }
  if (!m->manual_input_delay && np->set_input_delay) {
    m->input_delay = np_auto_input_delay(highest, m->rollback_enabled);
    np->set_input_delay(ud, m->input_delay);
  }
  if (m->rollback_enabled && !m->manual_input_prediction && np->set_input_prediction) {
    // Uses the delay as it stands now, whether it was just computed or set by hand.
    m->input_prediction = np_auto_input_prediction(m->input_delay);
    np->set_input_prediction(ud, m->input_prediction);
  }
  // Sends the opposite of what the query answers for 1, or 1 when there is no query.
  if (np->set_match_flag) np->set_match_flag(ud, np->match_flag_query ? !np->match_flag_query(ud, 1) : 1);
  if (!np->start_match || np->start_match(ud, &m->settings) != 0) {
    np_set_status(m, "%s", "Could not start lobby (need at least two players, or server rejected start).");
    return;
  }
  // Cleared before the launch attempt, so a message from a failed launch stays visible. If the
  // start is not ready yet, draw_lobby picks it up on a later frame.
  m->netplay_status[0] = 0;
  if (ask(np, np->match_start_pending))
    np_try_launch(m);
  else
    np_set_status(m, "%s", "Starting match…");
}

// Takes a pending match start and turns it into the launcher's play action. Both host and guests
// come through here, from the room's frame or straight after the host's start. With nothing to
// take, or an inactive session, the model stays unchanged.
void np_try_launch(LauncherModel *m) {
  const KorvexLauncherCNetplayCallbacks *np = np_table(m);
  if (!np || !np->take_match_start) return;
  KorvexLauncherCNetplaySession session{};
  if (!np->take_match_start(np->user_data, &session) || session.active == 0) return;
  // Comes before the session is stored and acknowledged, so a failure leaves only a status
  // message, with no acknowledgement and no play action.
  if (!launcher_mod_prepare_netplay_launch(m)) {
    np_set_status(m, "Cannot start: %s",
                  m->mod_status[0] ? m->mod_status : "this lobby's mods could not be applied on this machine.");
    return;
  }
  // The session is copied byte for byte into the settings, so the build stops if the two sizes
  // drift apart.
  static_assert(sizeof(session) == sizeof(m->settings.netplay_match_start));
  memcpy(m->settings.netplay_match_start, &session, sizeof(session));
  if (np->ack_match_start) np->ack_match_start(np->user_data);
  m->action = kActionPlay;
}

// Polls the back end first, then handles errors and a pending start, and only then draws from a
// fresh snapshot. A start is looked for before the room check, so it does not depend on the room
// still being reported.
void draw_lobby(LauncherModel *m, const LauncherTheme *theme) {
  const KorvexLauncherCNetplayCallbacks *np = np_table(m);
  if (!np) return;
  const LauncherTheme &t = *theme;
  void *ud = np->user_data;
  np_display_choice(m);
  if (np->poll) np->poll(ud);
  np_ingest_last_error(m, np);
  // Reports the local card's state on every frame. The last argument is -1 here, where a click on
  // the card marker passes 1 or 0.
  if (is_psx(m) && np->set_memcard_offer) np->set_memcard_offer(ud, local_card_state(m), -1);
  if (ask(np, np->match_start_pending)) np_try_launch(m);
  // The model's own flag counts only when the back end cannot say whether it is in a room.
  const bool in = np->in_lobby ? np->in_lobby(ud) != 0 : m->in_lan_lobby;
  if (!in) {
    np_text_colored(t.text_muted, "Leaving lobby…");
    return;
  }
  LobbySnapshot snap;
  np_lobby_snapshot(m, np, &snap);
  const ImVec2 avail = ImGui::GetContentRegionAvail();
  // Side by side from 920 pixels: at 1000 the seats get 600, the gap 20 and the chat 380. Below
  // that the two are stacked.
  const bool wide = avail.x >= 920.0f;
  float seat_h = 0.0f;
  // Keeps 332 pixels for the 320-pixel chat and a 12-pixel gap, so a height of 700 leaves 368 for
  // the seats, and at least 160 remain. The spacer further down subtracts ImGui's spacing on both
  // its sides, so the gap comes to 12.
  if (!wide) seat_h = avail.y - 332.0f > 160.0f ? avail.y - 332.0f : 160.0f;
  ImGui::BeginChild("lobby_seats", ImVec2(wide ? avail.x - 400.0f : 0.0f, seat_h), true);
  draw_seat_panel(m, t, np, snap);
  ImGui::EndChild();
  if (wide)
    ImGui::SameLine(0, 20);
  else
    ImGui::Dummy(ImVec2(0, 12.0f - ImGui::GetStyle().ItemSpacing.y * 2.0f));
  ImGui::BeginChild("lobby_side", ImVec2(wide ? 380.0f : 0.0f, wide ? 0.0f : 320.0f), true);
  // The panel needs sending, counting and reading together; if one is missing, a note takes its
  // place.
  if (np->lobby_chat_send && np->lobby_chat_count && np->lobby_chat_get) {
    const ChatPanelIo io{ud, np->lobby_chat_send, np->lobby_chat_count, np->lobby_chat_get};
    draw_chat_panel(m, theme, &io, "lobby_chat", "CHAT", "Say hello — everyone in the room sees this.",
                    "Message the lobby…", "Chat is not available in this room.", m->lobby_chat_input,
                    sizeof(m->lobby_chat_input), &m->lobby_chat_seq, &m->lobby_chat_focus);
  } else {
    np_text_colored(t.heading, "CHAT");
    np_text_colored(t.text_muted, "This build does not have lobby chat.", true);
  }
  ImGui::EndChild();
  // Both dialogs are drawn after the child windows have ended, from the same snapshot as the
  // tables.
  draw_lobby_settings(m, t, np, snap.is_host);
  draw_swap_request(t, np, snap);
}

// Draws the leave button, the settings button and, on the right, either the host's PLAY button or
// a waiting note. It takes its own snapshot, because the footer is drawn separately from the
// room's body.
void draw_lobby_footer(LauncherModel *m, const LauncherTheme *theme, float x0, float row_top, float width) {
  const KorvexLauncherCNetplayCallbacks *np = np_table(m);
  if (!np) return;
  const LauncherTheme &t = *theme;
  ImGui::SetCursorScreenPos(ImVec2(x0, row_top));
  ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.72f, 0.20f, 0.24f, 1));
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0.84f, 0.28f, 0.32f, 1));
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImVec4(0.58f, 0.14f, 0.18f, 1));
  ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1, 1, 1, 1));
  const bool leave = ImGui::Button(tr("Leave Lobby"), ImVec2(150, 46));
  // Must match the four colours pushed above, or the red style would spread to later widgets.
  ImGui::PopStyleColor(4);
  if (leave) {
    // Resets the local room state before telling the back end. Clearing the seat count keeps the
    // next room from inheriting this one's size, and the early return avoids drawing buttons for a
    // room just left.
    m->in_lan_lobby = false;
    np_close_lobby_settings(m);
    m->lobby_seat_count = 0;
    if (np->leave_lobby) np->leave_lobby(np->user_data);
    launcher_model_set_view(m, kViewNetplay);
    m->lobby_list_started = false;
    return;
  }
  LobbySnapshot snap;
  np_lobby_snapshot(m, np, &snap);
  ImGui::SetCursorScreenPos(ImVec2(x0 + 160, row_top));
  if (ImGui::Button(tr(snap.is_host ? "Settings" : "Room Info"), ImVec2(130, 46))) {
    // Forces a fresh read, so the host's dialog opens with the back end's current values and not
    // those of an earlier opening.
    g_lobby_settings_synced = false;
    m->lobby_settings_open = true;
  }
  if (ImGui::IsItemHovered())
    ImGui::SetTooltip("%s", tr(snap.is_host ? "Room address, match settings, and the mod plan"
                                            : "Room address and the settings the host chose"));
  const float right = x0 + width - 210.0f;
  if (!snap.is_host) {
    const float th = ImGui::GetTextLineHeight();
    ImGui::SetCursorScreenPos(ImVec2(right, row_top + (46.0f - th) * 0.5f));
    np_text_colored(t.text_muted, "Waiting for the host to start…");
    return;
  }
  // Spectators do not count as seated, so a host with one player and nobody else in the seats can
  // start only if that player has the mods, and a host with only a spectator cannot start.
  const bool can_play = snap.seated >= 2 && snap.missing_mods == 0;
  ImGui::SetCursorScreenPos(ImVec2(right, row_top));
  // The button stays visible while disabled, and the tooltip names the missing player before it
  // mentions missing mods.
  if (neon_cta("##lobby_play", "PLAY", ImVec2(210, 46), can_play, true)) np_match_start(m, &snap);
  if (!can_play && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
    ImGui::SetTooltip("%s", tr(snap.seated < 2 ? "Waiting for another player to join"
                                               : "Waiting for every player to install this lobby's mods"));
}
