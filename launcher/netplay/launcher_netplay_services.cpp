// The service functions the netplay screens share: connecting and listing,
// joining the selected lobby, the player's effective name, the back end's
// error codes, the announced local addresses and the network settings file.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "launcher/netplay/launcher_netplay.h"
#include "launcher/netplay/launcher_udp_port.h"
#include "platform/atomic_file.h"
#include "platform/platform.h"

// Turns screen actions into calls on the back end's callback table and leaves the results in
// LauncherModel, where the screens read them. np_table yields the table or null, and a callback is
// checked before it is called because a back end may leave it out. Failures end up in
// netplay_status or in a dialog's error field. The saved settings are loaded once, before
// np_refresh_host_ip matches the preferred address against those the machine has now.
const char *const kNpNetworkSettingsPath = "saves/netplay/network settings";

namespace {

// Raised before the file is opened, so a missing file is not looked for again until
// np_reset_process_state.
bool s_network_settings_loaded = false;  // network_settings_loaded

void copy_cut(char *dst, size_t size, const char *src) { lm_copy_text(dst, size, src); }

// Takes the size from the array type, so the bound cannot disagree with the buffer; a plain
// pointer does not compile.
template <size_t N>
void set_text(char (&dst)[N], const char *src) {
  copy_cut(dst, N, src);
}

// Pairs a back-end error code with the sentence shown for it. A code without an entry still
// reaches the user, as "Lobby error:" and the raw code.
struct ErrorText {
  const char *code;
  const char *text;
};

const ErrorText kErrorTexts[] = {
    {"password_invalid", "That password can't be used. Use a shorter one without control characters."},
    {"need_players", "Need two players before starting."},
    {"missing_endpoints", "Peer connection info missing — have guests rejoin, then retry Play."},
    {"relay_unavailable",
     "Lobby UDP SFU is unavailable. Fix INPUT_RELAY_* on the lobby server (online matches require it)."},
    {"host_slot_fixed", "Host stays in seat 1. Rearrange guests among the other seats."},
    {"not_host", "Only the host can start the match."},
    {"not_all_ready", "Lobby server is outdated (ready gate). Retry Play, or redeploy korvex-net-server main."},
    {"connect_timeout_ice", "Online connection timed out. Allow the game through your firewall, then rejoin and retry."},
    {"connect_timeout_lan",
     "LAN connection timed out. Check the address, firewall, and that both players are still in the lobby."},
    {"peer_disconnected", "The other player stopped responding. Rejoin to retry."},
    {"transport_unavailable", "Online transport could not start. This build must include ICE/NAT traversal."},
    {"netplay_start_failed", "Netplay could not start. Check the log and retry."},
    {"disc_mismatch", "Disc dump does not match the host (TOC / tracks). Mount the same supported .cue dump."},
    {"version_mismatch", "Game version does not match the lobby."},
    {"game_mismatch", "This lobby is for a different game."},
    {"peer_needs_mods",
     "Cannot start yet: a player is missing mods this lobby uses. Open Mods to see who, or turn the mod off."},
    {"need_mods", "This lobby needs mods you do not have. Open Mods to see which, install them, then join again."},
    {"mod_offer_too_large", "Too many mods installed to announce to the lobby. Remove some and try again."},
};

int clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

// Gives null when netplay is disabled even if a table is set, so one null check covers both cases.
const KorvexLauncherCNetplayCallbacks *np_table(const LauncherModel *m) {
  return (m && m->netplay_enabled) ? m->netplay : nullptr;
}

// Text that is too long is cut to the field. Pass outside text as an argument to "%s", not as the
// format.
void np_set_status(LauncherModel *m, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  vsnprintf(m->netplay_status, sizeof(m->netplay_status), format, ap);
  va_end(ap);
}

// May be called in any connection state: when connected it only refreshes the list, while
// connecting it does not start a second attempt, and otherwise it connects. The player name is
// handed over before any of this, unless it is empty.
void np_connect_and_list(LauncherModel *m) {
  const KorvexLauncherCNetplayCallbacks *np = np_table(m);
  if (!np) return;
  void *ud = np->user_data;
  if (np->set_player_name && m->settings.player_name[0]) np->set_player_name(ud, m->settings.player_name);
  const bool connected = np->is_connected && np->is_connected(ud);
  const bool connecting = np->is_connecting && np->is_connecting(ud);
  if (connected) {
    if (np->request_lobby_list) np->request_lobby_list(ud);
    m->lobby_list_started = true;
    return;
  }
  if (!connecting && np->connect) np->connect(ud);
  // Requested without waiting for the connection to come up.
  if (np->request_lobby_list) np->request_lobby_list(ud);
  m->lobby_list_started = true;
  np_set_status(m, "%s", "Connecting to lobby server…");
}

// A lobby maximum of 0 or 1 counts as not given, and the game's own player count is used within 2
// to 8: a maximum of 4 gives 4, while 0 with a player_count of 12 gives 8.
int np_join_seat_count(const LauncherModel *m, int lobby_max_players) {
  return lobby_max_players > 1 ? lobby_max_players : clamp(m->player_count, 2, 8);
}

// The lobby is fetched anew by its index, since the list may have changed since it was selected.
// The model's lobby fields change only after join_lobby has returned 0, so a failed join leaves
// them as they were.
void np_join_selected(LauncherModel *m) {
  const KorvexLauncherCNetplayCallbacks *np = np_table(m);
  if (!np) return;
  if (m->selected_lobby < 0) {
    np_set_status(m, "%s", "Select a lobby from the server list.");
    return;
  }
  KorvexLauncherCNetplayLobby lobby{};
  if (!np->get_lobby || !np->get_lobby(np->user_data, m->selected_lobby, &lobby)) {
    np_set_status(m, "%s", "Selected lobby is no longer available.");
    return;
  }
  // A locked lobby stops here, before any port is probed, and only asks for the password dialog.
  if (lobby.password_required) {
    m->join_password[0] = 0;
    m->join_password_open = true;
    return;
  }
  if (!np->join_lobby) return;
  char bind[32];
  if (launcher_udp_prepare_guest_bind(bind, sizeof(bind)) != 0) {
    np_set_status(m, "%s", "No free UDP port near 7778. Try again.");
    return;
  }
  // The back end filled this field, so it is terminated here before being read as a string.
  lobby.endpoint[sizeof(lobby.endpoint) - 1] = 0;
  const int r = np->join_lobby(np->user_data, &lobby, lobby.endpoint, "", bind);
  if (r == -3) {
    np_set_status(m, "%s", "No LAN/Direct IP lobby at that address. If the host is online, join from the server list.");
    return;
  }
  if (r != 0) {
    np_set_status(m, "%s", "Could not join lobby.");
    return;
  }
  // A "lan:" prefix marks a LAN lobby; the four characters are dropped, so "lan:host:7777" is
  // stored as "host:7777".
  if (strncmp(lobby.endpoint, "lan:", 4) == 0) {
    m->in_lan_lobby = true;
    set_text(m->lan_endpoint, lobby.endpoint + 4);
  } else {
    m->in_lan_lobby = false;
    m->lan_endpoint[0] = 0;
  }
  m->lobby_seat_count = np_join_seat_count(m, lobby.max_players);
}

// A non-empty account name wins while signed in; otherwise the typed name is used, which may be
// empty. The pointer belongs to the back end or the model, so copy the text to keep it.
const char *np_effective_name(const LauncherModel *m) {
  if (!m) return "";
  const KorvexLauncherCNetplayCallbacks *np = np_table(m);
  if (np && np->account_state && np->account_name && np->account_state(np->user_data) == kNpAccountSignedIn) {
    const char *name = np->account_name(np->user_data);
    if (name && *name) return name;
  }
  return m->settings.player_name;
}

void np_open_name_modal(LauncherModel *m) {
  set_text(m->name_edit, np_effective_name(m));
  m->name_modal_error[0] = 0;
  m->name_modal_open = true;
}

// Takes one pending error, shows it and then clears it. Rejected names reopen the dialog where
// they can be corrected; other codes go to the status line.
void np_ingest_last_error(LauncherModel *m, const KorvexLauncherCNetplayCallbacks *np) {
  if (!m || !m->netplay_enabled || !np || !np->last_error) return;
  const char *code = np->last_error(np->user_data);
  if (!code || !*code) return;
  const std::string c = code;  // the back end may reuse its buffer
  if (c == "name_rejected") {
    // Emptied first, so that the dialog is not filled with the rejected name and
    // np_connect_and_list does not send it again.
    m->settings.player_name[0] = 0;
    np_open_name_modal(m);
    // Must follow np_open_name_modal, which clears this field.
    set_text(m->name_modal_error, "That name can't be used. Please pick another one.");
    m->name_modal_auto_opened = true;
  } else if (c == "lobby_name_rejected") {
    set_text(m->host_modal_error, "That lobby name can't be used. Please rename the lobby.");
    m->host_modal_open = true;
  } else if (c == "cooldown") {
    const char *e = np->automatch_error ? np->automatch_error(np->user_data) : nullptr;
    np_set_status(m, "Matchmaking: %s", (e && *e) ? e : "Cooldown For Declining");
  } else {
    const char *text = nullptr;
    for (const ErrorText &e : kErrorTexts)
      if (c == e.code) text = e.text;
    if (text)
      np_set_status(m, "%s", text);
    else
      np_set_status(m, "Lobby error: %s", c.c_str());
  }
  // Without this the next call would find the same error and reopen the dialog or overwrite the
  // status.
  if (np->clear_last_error) np->clear_last_error(np->user_data);
}

// Rebuilds the address list and then picks the one to announce: the preferred address if it is
// still present, otherwise the first.
void np_refresh_host_ip(LauncherModel *m) {
  const KorvexLauncherCNetplayCallbacks *np = np_table(m);
  if (!np) return;
  m->host_address_count = 0;
  memset(m->host_addresses, 0, sizeof(m->host_addresses));
  // Drops empty addresses, repeats and anything past eight entries. For a repeated address the
  // first label stays.
  const auto add = [&](const char *address, const char *label) {
    if (!address[0] || m->host_address_count >= 8) return;
    for (int i = 0; i < m->host_address_count; i++)
      if (strcmp(m->host_addresses[i].address, address) == 0) return;
    NetplayLocalAddress &a = m->host_addresses[m->host_address_count++];
    set_text(a.address, address);
    set_text(a.label, label);
  };
  if (np->local_address) {
    for (int i = 0; i < 8; i++) {
      NetplayLocalAddress rec{};
      if (!np->local_address(np->user_data, i, &rec)) break;
      rec.address[63] = rec.label[63] = 0;
      add(rec.address, rec.label);
    }
  }
  if (m->host_address_count == 0 && np->primary_lan_address) {
    char primary[64] = {};
    np->primary_lan_address(np->user_data, primary, (int)sizeof(primary));
    primary[63] = 0;
    add(primary, "Local network");
  }
  // preferred_ip is left alone here, so the choice survives a time without any address.
  if (m->host_address_count == 0) {
    set_text(m->host_ip, "Unavailable");
    return;
  }
  // Points into one of the two fields written at the end, so the search has to finish before they
  // change.
  const char *want = m->preferred_ip[0] ? m->preferred_ip : m->host_ip;
  int chosen = 0;
  for (int i = 0; i < m->host_address_count; i++) {
    if (strcmp(m->host_addresses[i].address, want) == 0) {
      chosen = i;
      break;
    }
  }
  set_text(m->host_ip, m->host_addresses[chosen].address);
  // A preference that was not found is replaced by the address chosen instead, and the next save
  // writes that one.
  set_text(m->preferred_ip, m->host_addresses[chosen].address);
}

// The callback returns 0 on success, which also clears an old status text. On failure the back
// end's own reason is preferred to the general one.
void np_automatch_queue(LauncherModel *m, const char *queue_id) {
  const KorvexLauncherCNetplayCallbacks *np = np_table(m);
  if (!np || !np->automatch_join) return;
  if (np->automatch_join(np->user_data, queue_id ? queue_id : "") == 0) {
    m->netplay_status[0] = 0;
    return;
  }
  const char *e = np->automatch_error ? np->automatch_error(np->user_data) : nullptr;
  np_set_status(m, "%s", (e && *e) ? e : "Could not join the automatch queue.");
}

// Writes the three keys np_load_network_settings_once reads, one per line, replacing the whole
// file. The parent directory is made before the one inside it.
void np_save_network_settings(const LauncherModel *m) {
  plat_mkdir("saves");
  plat_mkdir("saves/netplay");
  const std::string text = std::string("lobby_url=") + m->lobby_url_edit + "\npreferred_ip=" +
                           (m->preferred_ip[0] ? m->preferred_ip : m->host_ip) + "\npreferred_port=" + m->host_port +
                           "\n";
  quellforge_replace_file(kNpNetworkSettingsPath, text.data(), text.size());
}

void np_load_network_settings_once(LauncherModel *m) {
  if (s_network_settings_loaded) return;
  s_network_settings_loaded = true;
  FILE *f = fopen(kNpNetworkSettingsPath, "rb");
  if (f) {
    char line[320];
    while (fgets(line, sizeof(line), f)) {
      line[strcspn(line, "\r\n")] = 0;
      // Splits at the first equals sign, so a URL that contains one stays whole: "lobby_url=x?a=b"
      // gives "x?a=b".
      char *eq = strchr(line, '=');
      if (!eq) continue;
      *eq = 0;
      const char *value = eq + 1;
      // An empty value leaves the model's current one in place.
      if (!*value) continue;
      if (strcmp(line, "lobby_url") == 0) {
        set_text(m->lobby_url_edit, value);
      } else if (strcmp(line, "preferred_ip") == 0) {
        set_text(m->host_ip, value);
        set_text(m->preferred_ip, value);
      } else if (strcmp(line, "preferred_port") == 0) {
        set_text(m->host_port, value);
      }
    }
    fclose(f);
    const KorvexLauncherCNetplayCallbacks *np = np_table(m);
    if (np && np->set_lobby_url && m->lobby_url_edit[0]) np->set_lobby_url(np->user_data, m->lobby_url_edit);
  }
  // Runs even without a file, and after the parsing so that the saved address can be matched.
  np_refresh_host_ip(m);
}

// Rollback uses fixed steps, from 3 below 50 to 10 from 260 up. Otherwise it is the latency
// divided by 33, rounded up, plus 3: 100 gives 132 / 33 + 3 = 7. That result stops at 20, and a
// latency of 0 or less gives 4.
int np_auto_input_delay(int latency, bool rollback) {
  if (rollback) {
    if (latency < 50) return 3;
    if (latency < 80) return 4;
    if (latency < 120) return 6;
    if (latency < 160) return 7;
    if (latency < 200) return 8;
    if (latency < 260) return 9;
    return 10;
  }
  if (latency <= 0) return 4;
  const int d = (latency + 32) / 33 + 3;
  return d > 20 ? 20 : d;
}

// Four more than the delay, with delays below 2 counted as 2, and at most 16: 0 gives 6, 7 gives
// 11, and 12 or more gives 16.
int np_auto_input_prediction(int input_delay) {
  const int p = (input_delay > 2 ? input_delay : 2) + 4;
  return p > 16 ? 16 : p;
}

// Accepts digits only, so signs and spaces fail, while leading zeros pass: "0080" counts as 80.
bool np_port_text_valid(const char *text) {
  if (!text || !*text) return false;
  long v = 0;
  for (const char *p = text; *p; p++) {
    if (*p < '0' || *p > '9') return false;
    v = v * 10 + (*p - '0');
    // Tested after each digit, so v stays far too small to overflow however long the text is.
    if (v > 65535) return false;
  }
  return v >= 1;
}

void np_pages_reset_for_tests();
void np_lobby_reset_for_tests();
void np_people_reset_for_tests();
void np_modals_reset_for_tests();

// Lowers the load flag so that the next load reads the file again, and clears the statics of the
// other screens. No model is touched.
void np_reset_process_state() {
  s_network_settings_loaded = false;
  np_pages_reset_for_tests();
  np_lobby_reset_for_tests();
  np_people_reset_for_tests();
  np_modals_reset_for_tests();
}
