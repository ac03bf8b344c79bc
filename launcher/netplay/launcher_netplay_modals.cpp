// The netplay dialogs: Host Lobby, Player Name (with the browser sign-in),
// Join Lobby (password), Join Direct, Report Message, Automatch and Match
// found, and the read-only copyable field several of them use.
#include <cstdio>
#include <cstring>

#include "launcher/emoji/launcher_emoji_text.h"
#include "launcher/model/launcher_media.h"
#include "launcher/netplay/launcher_netplay.h"
#include "launcher/netplay/launcher_udp_port.h"
#include "launcher/window/launcher_i18n.h"
#include "launcher/window/launcher_widgets.h"

namespace {

// Keeps the last failure text from np_host_create between frames, because the dialog is redrawn
// from scratch each time. A rejected lobby name goes to m->host_modal_error instead, which is
// drawn beside the name field.
char s_host_create_status[160];  // host_create_status

const char *tr(const char *text) { return launcher_i18n_text(text); }
int clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// code is the string handed to report_message, while label is passed through tr() for display.
// Translating or rewording a label therefore does not alter what is reported.
struct Reason {
  const char *code;
  const char *label;
};
// m->report_reason indexes this table. Its length is repeated as the range check 0..6 in
// np_send_report and draw_netplay_report_modal and as the loop bound 7 in the latter, so a new
// entry means changing those too.
const Reason kReasons[7] = {
    {"harassment", "Harassment"},        {"hate_speech", "Hate speech"}, {"threats", "Threats"},
    {"sexual_content", "Sexual content"}, {"spam", "Spam"},               {"cheating_claim", "Cheating claim"},
    {"other", "Something else"},
};

// N is deduced from the array, so the copy limit follows the field's declared size. Passing a
// plain pointer does not compile, which prevents the size of a pointer being used as the limit.
template <size_t N>
void set_text(char (&dst)[N], const char *src) {
  lm_copy_text(dst, N, src);
}

// Keeps the seat limit within 2..8 whatever the game reports: a player_count of 0 or 1 gives 2, 4
// stays 4, and 12 gives 8.
int host_player_limit(const LauncherModel *m) { return m->player_count < 2 ? 2 : (m->player_count > 8 ? 8 : m->player_count); }

// host_ip can hold a placeholder instead of an address. The comparison is exact and untranslated,
// so the code that stores these two words must keep the same spelling or Create Lobby becomes
// available with no real address.
bool host_ip_usable(const LauncherModel *m) {
  return m->host_ip[0] && strcmp(m->host_ip, "Unavailable") != 0 && strcmp(m->host_ip, "Detecting...") != 0;
}

// A null hint and an empty hint both select the fallback, so callers can print the result
// directly.
const char *disc_hint(const LauncherModel *m, const char *fallback) {
  return (m->netplay_disc_hint && *m->netplay_disc_hint) ? m->netplay_disc_hint : fallback;
}

void caption(const LauncherTheme &t, const char *text) { np_text_colored(t.text_muted, text); }

// Draws the account part above the name field. It writes *field_caption only in the signed-in
// case, so the caller must set a default first. The state is read once by the caller, so a click
// on a button here changes the layout on the next frame at the earliest.
void signin_block(LauncherModel *m, const LauncherTheme &t, const KorvexLauncherCNetplayCallbacks *np, int state,
                  const char **field_caption) {
  void *ud = np->user_data;
  if (state == kNpAccountSignedIn) {
    caption(t, "Signed in as");
    ImGui::SameLine(0, 6);
    const char *name = np->account_name ? np->account_name(ud) : nullptr;
    const ImVec4 ok = th_vec(t.ok);
    np_text((name && *name) ? name : "Signed in", 128, &ok);
    const char *handle = np->account_handle ? np->account_handle(ud) : nullptr;
    if (handle && *handle) {
      ImGui::SameLine();
      char line[96];
      snprintf(line, sizeof(line), "@%s", handle);
      np_text_colored(t.text_muted, line);
    }
    if (ImGui::Button(tr("Sign out"), ImVec2(120, 0))) {
      if (np->sign_out) np->sign_out(ud);
      m->name_modal_error[0] = 0;
    }
    ImGui::Separator();
    *field_caption = "Display name (other players see this)";
    return;
  }
  if (state == kNpAccountSigningIn) {
    np_text_colored(t.heading, "Waiting for Discord…");
    np_text_colored(t.text_muted, "Finish signing in on the page that opened in your browser, then come back here.",
                    true, 360);
  } else {
    np_text_colored(t.text_muted,
                    "Sign in with Discord so your name is yours across sessions. Optional — you can play as a guest.",
                    true, 360);
    // The button comes first in the condition so that it is drawn even when begin_signin is null;
    // in that case a click does nothing.
    if (ImGui::Button(tr("Sign in with Discord"), ImVec2(200, 0)) && np->begin_signin) {
      // A non-zero result means the sign-in did not start. The message is stored in
      // name_modal_error, which draw_netplay_player_modal shows under the name field until the
      // name is edited or the error is cleared.
      if (np->begin_signin(ud) != 0) {
        const char *e = np->signin_error ? np->signin_error(ud) : nullptr;
        set_text(m->name_modal_error, (e && *e) ? e : "Could not start the sign-in.");
      } else {
        m->name_modal_error[0] = 0;
      }
    }
    // A sign-in that started and failed later is reported through the state. Its text is fetched
    // again on each frame and not stored, so it disappears once the state changes.
    if (state == kNpAccountFailed) {
      const char *e = np->signin_error ? np->signin_error(ud) : nullptr;
      if (e && *e) np_text_colored(t.warn, e, true, 360);
    }
  }
  ImGui::Separator();
}

// Shows the offer and the wait for the other player. Visibility follows the automatch state alone:
// the buttons only send an answer, and the dialog closes when the reported state is no longer
// Offer or Waiting.
void draw_match_found(LauncherModel *m, const LauncherTheme &t, const KorvexLauncherCNetplayCallbacks *np) {
  const int state = np->automatch_state ? np->automatch_state(np->user_data) : 0;
  const bool offer_state = state == kNpAutomatchOffer || state == kNpAutomatchWaiting;
  // Opened once per offer; closed when the state leaves the offer.
  m->match_offer_shown = offer_state;
  // Nothing may be drawn, and EndPopup must not be called, when the dialog is not open. The other
  // dialogs follow the same pattern.
  if (!np_begin_modal("Match found", offer_state, 0)) return;
  NetplayMatchOffer offer{};
  const bool have = np->get_match_offer && np->get_match_offer(np->user_data, &offer);
  // The callback filled these buffers, so each text is cut at a fixed index before it is read as a
  // string. These indexes must follow the field sizes in NetplayMatchOffer; country, for example,
  // keeps at most three characters.
  offer.opponent[63] = offer.handle[63] = offer.country[3] = offer.queue[63] = 0;
  if (have) {
    np_draw_country_flag(&t, offer.country);
    np_text(offer.opponent[0] ? offer.opponent : "Opponent", 128, nullptr);
    char line[128];
    if (offer.handle[0]) {
      snprintf(line, sizeof(line), "@%s", offer.handle);
      np_text_colored(t.text_muted, line);
    }
    if (offer.queue[0]) {
      snprintf(line, sizeof(line), tr("Queue: %s"), offer.queue);
      np_text_colored(t.text_muted, line);
    }
    // A negative latency means unknown. Zero counts as a measurement and prints as ~0 ms.
    if (offer.latency_ms >= 0)
      snprintf(line, sizeof(line), tr("Estimated latency: ~%d ms"), offer.latency_ms);
    else
      snprintf(line, sizeof(line), "%s", tr("Estimated latency: unknown"));
    np_text_colored(t.text_muted, line);
  } else {
    ImGui::TextUnformatted(tr("An opponent is ready."));
  }
  // Accept and Decline are left out while waiting, so an answer cannot be sent again from here.
  // The name falls back to a general phrase because the offer may not have been readable.
  if (state == kNpAutomatchWaiting) {
    char line[160];
    snprintf(line, sizeof(line), tr("Waiting for %s to accept..."),
             (have && offer.opponent[0]) ? offer.opponent : "the other player");
    np_text_colored(t.heading, line);
    np_text_colored(t.text_muted, "If they decline you go back to the front of the queue, not the back.", true);
  } else if (have) {
    char line[64];
    snprintf(line, sizeof(line), tr("Auto-declines in %ds"), offer.seconds_left);
    // The countdown changes to the warning colour for the last five seconds: 6 is still drawn
    // normally, 5 is not.
    np_text_colored(offer.seconds_left > 5 ? t.text : t.warn, line);
    // The second argument is the answer, 1 to accept and 0 to decline. No model field changes
    // here, so the dialog stays up until automatch_state reports something else.
    if (ImGui::Button(tr("Accept"), ImVec2(140, 34)) && np->answer_match_offer) np->answer_match_offer(np->user_data, 1);
    ImGui::SameLine();
    if (ImGui::Button(tr("Decline"), ImVec2(140, 34)) && np->answer_match_offer)
      np->answer_match_offer(np->user_data, 0);
    np_text_colored(t.text_muted, "Declining or letting this lapse puts you on a short queue cooldown.", true);
  }
  ImGui::EndPopup();
}

}  // namespace

// The host status is static and outlives any one LauncherModel, so without this reset a message
// from one test could show up in the next.
void np_modals_reset_for_tests() { s_host_create_status[0] = 0; }

// Uses a real input field so that the text can be selected and copied. ReadOnly blocks typing, and
// AutoSelectAll selects the whole text when the field is clicked. The buffer is non-const because
// InputText takes a writable pointer.
void np_copyable_readonly_input(const char *id, char *text, size_t size, const LauncherTheme *theme) {
  const LauncherColor &f = theme->field;
  // Darkens the theme's field colour to 65% and keeps its alpha: a channel of 0.40 becomes 0.26.
  const ImVec4 bg(f.r * 0.65f, f.g * 0.65f, f.b * 0.65f, f.a);
  ImGui::PushStyleColor(ImGuiCol_Text, th_vec(theme->text_muted));
  // Normal, hovered and active share one background, so the field does not light up like an
  // editable one.
  ImGui::PushStyleColor(ImGuiCol_FrameBg, bg);
  ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, bg);
  ImGui::PushStyleColor(ImGuiCol_FrameBgActive, bg);
  ImGui::InputText(id, text, size, ImGuiInputTextFlags_ReadOnly | ImGuiInputTextFlags_AutoSelectAll);
  // Must equal the number of PushStyleColor calls above, or the colours leak into later widgets.
  ImGui::PopStyleColor(4);
}

// Checks name, disc and port in that order, passes on the input settings, then creates the lobby.
// Every failure returns with the dialog still open. The model's lobby fields and the saved network
// settings are updated only after create_lobby has returned 0.
void np_host_create(LauncherModel *m, char *status, size_t size) {
  const KorvexLauncherCNetplayCallbacks *np = np_table(m);
  if (!np) return;
  void *ud = np->user_data;
  // An empty name skips the check because it is replaced by "Netplay Lobby" further down.
  if (m->host_lobby_name[0] && np->check_name && !np->check_name(ud, m->host_lobby_name)) {
    set_text(m->host_modal_error, "That lobby name can't be used. Please rename the lobby.");
    return;
  }
  if (!launcher_model_netplay_disc_ok(m)) {
    snprintf(status, size, "%s", disc_hint(m, "Disc TOC not valid for netplay."));
    return;
  }
  if (!np->create_lobby) return;
  const bool lan_only = m->host_lan_only;
  // A LAN-only lobby makes no connection attempt. For the other kind the outcome is not tested
  // here; is_connected is asked after creation and decides in_lan_lobby.
  if (!lan_only) np_connect_and_list(m);
  char endpoint[96];
  snprintf(endpoint, sizeof(endpoint), "%s:%s", m->host_ip[0] ? m->host_ip : "127.0.0.1",
           m->host_port[0] ? m->host_port : "7777");
  const int port = launcher_endpoint_port(endpoint);
  const char *port_text = m->host_port[0] ? m->host_port : "7777";
  // An online lobby may move to another port: if 7777 is typed and the search returns 7779, the
  // endpoint is rewritten to end in :7779. A LAN-only lobby keeps exactly the typed port and fails
  // when that port is busy.
  if (!lan_only) {
    const int free_port = launcher_udp_find_free_port(port, kUdpDefaultTries);
    if (free_port < 0 || (free_port != port && launcher_endpoint_set_port(endpoint, sizeof(endpoint), free_port) != 0)) {
      snprintf(status, size, tr("No free UDP port near %s. Try again."), port_text);
      return;
    }
  } else if (!launcher_udp_port_available(port)) {
    snprintf(status, size, tr("Port %s is already in use. Choose a different port for this LAN lobby."), port_text);
    return;
  }
  const char *name = m->host_lobby_name[0] ? m->host_lobby_name : "Netplay Lobby";
  // Repeats the dialog's clamp because this function can also be called without the dialog having
  // been drawn.
  m->host_max_players = clamp(m->host_max_players, 2, host_player_limit(m));
  // Rollback, prediction and delay are handed over before create_lobby so that they are already in
  // place when the lobby comes into being.
  if (np->set_rollback) np->set_rollback(ud, m->rollback_enabled ? 1 : 0);
  if (np->set_input_prediction) np->set_input_prediction(ud, m->input_prediction);
  if (np->set_input_delay) np->set_input_delay(ud, m->input_delay);
  const int r = np->create_lobby(ud, name, endpoint, m->host_password, &m->settings, lan_only ? 1 : 0,
                                 m->host_max_players);
  // A port that was free at the check above can be taken before create_lobby uses it, so -4 gets
  // the same messages as a failed check.
  if (r == -4) {
    if (lan_only)
      snprintf(status, size, tr("Port %s is already in use. Choose a different port for this LAN lobby."), port_text);
    else
      snprintf(status, size, tr("No free UDP port near %s. Try again."), port_text);
    return;
  }
  if (r != 0) {
    snprintf(status, size, "%s", tr("Could not create lobby."));
    return;
  }
  const char *colon = strrchr(endpoint, ':');
  set_text(m->host_port, colon ? colon + 1 : "");
  set_text(m->lan_endpoint, endpoint);
  set_text(m->preferred_ip, m->host_ip);
  np_save_network_settings(m);
  m->lobby_seat_count = m->host_max_players;
  status[0] = 0;
  // A lobby that was meant to be online is treated as a LAN lobby when there is no server
  // connection at this point, or no is_connected callback to ask.
  m->in_lan_lobby = lan_only ? true : !(np->is_connected && np->is_connected(ud));
  m->host_modal_open = false;
}

// The fields edit the model directly, so Cancel closes the dialog without undoing what was typed.
// The lobby itself is created only through np_host_create.
void draw_netplay_host_modal(LauncherModel *m, const LauncherTheme *theme) {
  const KorvexLauncherCNetplayCallbacks *np = np_table(m);
  if (!np) return;
  // Runs before the early return below, so an old failure is dropped however the dialog was closed
  // and does not reappear when it is opened again.
  if (!m->host_modal_open) s_host_create_status[0] = 0;
  if (!np_begin_modal("Host Lobby", m->host_modal_open, 520)) return;
  const LauncherTheme &t = *theme;
  void *ud = np->user_data;
  caption(t, "Lobby name");
  ImGui::SetNextItemWidth(430);
  // InputText returns true on the frame the text changes, so the first keystroke removes the
  // rejection message. Otherwise the message is drawn under the field.
  if (ImGui::InputText("##host_lobby_name", m->host_lobby_name, sizeof(m->host_lobby_name)))
    m->host_modal_error[0] = 0;
  else if (m->host_modal_error[0])
    np_text_colored(t.warn, m->host_modal_error, true, 430);

  const bool link = np->link_supported && np->link_supported(ud);
  const bool link_type = link && np->lobby_type && np->lobby_type(ud) == 1;
  if (link) {
    caption(t, "Lobby Type");
    // The index is also the value passed to set_lobby_type, and lobby_type returning 1 selects the
    // second entry, so the order must not change.
    static const char *const kKinds[2] = {"Standard — 1 console, 2 players", "PSX-Link — 2 consoles, 4 players"};
    ImGui::SetNextItemWidth(220);
    if (ImGui::BeginCombo("##host_lobby_kind", tr(kKinds[link_type ? 1 : 0]))) {
      for (int i = 0; i < 2; i++)
        if (ImGui::Selectable(tr(kKinds[i]), (link_type ? 1 : 0) == i) && np->set_lobby_type) np->set_lobby_type(ud, i);
      ImGui::EndCombo();
    }
    if (link_type) {
      ImGui::SameLine();
      caption(t, "P1/P2 on console A, P3/P4 on console B");
    }
    // For games with link support the lobby type dictates the player count, so any earlier choice
    // is overwritten on each frame.
    m->host_max_players = link_type ? 4 : 2;
  }
  const int limit = host_player_limit(m);
  // Pulls a stored count into range before it is shown: with a limit of 4, a remembered 6 becomes
  // 4.
  m->host_max_players = clamp(m->host_max_players, 2, limit);
  caption(t, "Max Players");
  const bool fixed = link || m->player_count <= 2;
  // The combo is greyed out when there is nothing to choose, but it still shows the number.
  // EndDisabled must be reached in both cases.
  ImGui::BeginDisabled(fixed);
  ImGui::SetNextItemWidth(140);
  char preview[8];
  snprintf(preview, sizeof(preview), "%d", m->host_max_players);
  if (ImGui::BeginCombo("##host_max_players", preview)) {
    for (int n = 2; n <= limit; n++) {
      char item[8];
      snprintf(item, sizeof(item), "%d", n);
      if (ImGui::Selectable(item, n == m->host_max_players)) m->host_max_players = n;
    }
    ImGui::EndCombo();
  }
  ImGui::EndDisabled();
  if (fixed) {
    ImGui::SameLine();
    caption(t, link ? (link_type ? "(set by lobby type)" : "(one console seats 2)") : "(this game is 2-player)");
  }
  // Needs both the getter and the setter, and is hidden for LAN-only lobbies. The setting lives
  // behind the callbacks; the local bool is only a copy for the checkbox, read again each frame.
  if (np->allow_spectators && np->set_allow_spectators && !m->host_lan_only) {
    bool spectators = np->allow_spectators(ud) != 0;
    if (ImGui::Checkbox(tr("Allow Spectators"), &spectators)) np->set_allow_spectators(ud, spectators ? 1 : 0);
    ImGui::SameLine();
    char line[64];
    snprintf(line, sizeof(line), tr("up to %d, on top of the players"), 4);
    caption(t, line);
  }
  if (ImGui::BeginTable("##host_lan_conn", 2)) {
    ImGui::TableSetupColumn("ip", ImGuiTableColumnFlags_WidthFixed, 300);
    ImGui::TableSetupColumn("port", ImGuiTableColumnFlags_WidthFixed, 120);
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    caption(t, "Advertised IP Address");
    ImGui::TableNextColumn();
    caption(t, "Port");
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::SetNextItemWidth(-1);
    // With no more than one address there is nothing to pick, so the address is shown as copyable
    // text instead of a list.
    if (m->host_address_count < 2) {
      np_copyable_readonly_input("##host_ip", m->host_ip, sizeof(m->host_ip), &t);
    } else {
      int current = 0;
      for (int i = 0; i < m->host_address_count; i++)
        if (strcmp(m->host_addresses[i].address, m->host_ip) == 0) current = i;
      const auto entry = [&](int i, char *out, size_t size) {
        const NetplayLocalAddress &a = m->host_addresses[i];
        if (a.label[0])
          snprintf(out, size, "%s (%s)", a.label, a.address);
        else
          snprintf(out, size, "%s", a.address);
      };
      char shown[160];
      entry(current, shown, sizeof(shown));
      if (ImGui::BeginCombo("##host_ip", shown)) {
        for (int i = 0; i < m->host_address_count; i++) {
          char item[160];
          entry(i, item, sizeof(item));
          // The index serves as the ImGui ID, so rows with identical text remain separate items.
          ImGui::PushID(i);
          if (ImGui::Selectable(item, i == current)) {
            set_text(m->host_ip, m->host_addresses[i].address);
            // The choice is also stored as the preferred address and saved at once, so it persists
            // even if the dialog is then cancelled.
            set_text(m->preferred_ip, m->host_addresses[i].address);
            np_save_network_settings(m);
          }
          ImGui::PopID();
        }
        ImGui::EndCombo();
      }
    }
    ImGui::TableNextColumn();
    ImGui::SetNextItemWidth(-1);
    // CharsDecimal still lets through characters such as '.', '+' and '-', so np_port_text_valid
    // has to check the text before a lobby can be created.
    ImGui::InputText("##host_port", m->host_port, sizeof(m->host_port), ImGuiInputTextFlags_CharsDecimal);
    // Saves once, when the field is left after a change, rather than on every keystroke.
    if (ImGui::IsItemDeactivatedAfterEdit()) np_save_network_settings(m);
    ImGui::EndTable();
  }
  caption(t, "Password (optional)");
  ImGui::SetNextItemWidth(430);
  ImGui::InputText("##host_password", m->host_password, sizeof(m->host_password), ImGuiInputTextFlags_Password);
  if (ImGui::Button(tr("Cancel"), ImVec2(120, 0))) {
    m->host_modal_open = false;
    s_host_create_status[0] = 0;
  }
  ImGui::SameLine();
  const bool disc_ok = launcher_model_netplay_disc_ok(m);
  // Worked out after the fields are drawn, so text typed in this frame already counts.
  const bool can_create = np_port_text_valid(m->host_port) && host_ip_usable(m) && disc_ok;
  ImGui::BeginDisabled(!can_create);
  const bool create = ImGui::Button(tr("Create Lobby"), ImVec2(150, 0));
  ImGui::EndDisabled();
  // Refers to the last item drawn, the Create button, so no widget may come between them. ImGui
  // reports a disabled item as not hovered unless AllowWhenDisabled is given, and the hint is
  // needed precisely when the button is disabled.
  if (!disc_ok && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
    ImGui::SetTooltip("%s", disc_hint(m, "Mount the supported .cue dump for netplay."));
  if (create && can_create) np_host_create(m, s_host_create_status, sizeof(s_host_create_status));
  if (s_host_create_status[0]) np_text_colored(t.warn, s_host_create_status, true);
  ImGui::EndPopup();
}

void np_save_player_name(LauncherModel *m) {
  const KorvexLauncherCNetplayCallbacks *np = np_table(m);
  if (np && np->check_name && !np->check_name(np->user_data, m->name_edit)) {
    set_text(m->name_modal_error, "That name can't be used. Please pick another one.");
    return;
  }
  // Same condition as in draw_netplay_player_modal, so the name is saved along the route the
  // dialog is showing. This local hides the function of the same name.
  const bool signin_block = np && np->account_state && np->signin_offered && np->signin_offered(np->user_data);
  const bool signed_in = signin_block && np->account_state(np->user_data) == kNpAccountSignedIn;
  if (signed_in) {
    // The account must accept the name before set_player_name is called, so a refusal leaves the
    // current player name in use.
    if (np->set_account_display_name && np->set_account_display_name(np->user_data, m->name_edit) != 0) {
      set_text(m->name_modal_error, "That name can't be used. Please pick another one.");
      return;
    }
    if (np->set_player_name) np->set_player_name(np->user_data, m->name_edit);
  } else {
    // Must be built before player_name is overwritten, as it is used to recognise an untouched
    // default. Going from Ann to Bo turns "Ann's Lobby" into "Bo's Lobby", while a custom "Friday
    // Duel" is kept. An empty lobby name is filled in as well.
    char old_default[96];
    snprintf(old_default, sizeof(old_default), "%s's Lobby", m->settings.player_name);
    const bool follow = !m->host_lobby_name[0] || strcmp(m->host_lobby_name, old_default) == 0;
    set_text(m->settings.player_name, m->name_edit);
    if (follow) snprintf(m->host_lobby_name, sizeof(m->host_lobby_name), "%s's Lobby", np_effective_name(m));
    if (np && np->set_player_name) np->set_player_name(np->user_data, m->settings.player_name);
  }
  m->name_modal_open = false;
  m->name_modal_error[0] = 0;
}

// Edits m->name_edit, a working copy, so the name in use does not change until np_save_player_name
// accepts it.
void draw_netplay_player_modal(LauncherModel *m, const LauncherTheme *theme) {
  if (!m->netplay_enabled) return;
  if (!np_begin_modal("Player Name", m->name_modal_open, 0)) return;
  const LauncherTheme &t = *theme;
  const KorvexLauncherCNetplayCallbacks *np = np_table(m);
  const char *field_caption = "Player name";
  if (np && np->account_state && np->signin_offered && np->signin_offered(np->user_data))
    signin_block(m, t, np, np->account_state(np->user_data), &field_caption);
  caption(t, field_caption);
  ImGui::SetNextItemWidth(320);
  bool enter = false;
  // With EnterReturnsTrue the call returns true for Enter, not for each edit. That is why typing
  // is detected separately with IsItemEdited, which must come straight after the field.
  if (ImGui::InputText("##player_name", m->name_edit, sizeof(m->name_edit), ImGuiInputTextFlags_EnterReturnsTrue)) {
    enter = true;
  }
  if (ImGui::IsItemEdited())
    m->name_modal_error[0] = 0;
  else if (m->name_modal_error[0])
    np_text_colored(t.warn, m->name_modal_error, true, 320);
  if (ImGui::Button(tr("Cancel"), ImVec2(120, 0))) {
    // Throws away the typed text so that the next opening starts from the name in use.
    set_text(m->name_edit, np_effective_name(m));
    m->name_modal_open = false;
    m->name_modal_error[0] = 0;
    // With no name to fall back on, cancelling also switches to the dashboard view.
    if (!np_effective_name(m)[0]) {
      m->name_modal_auto_opened = false;
      launcher_model_set_view(m, kViewDashboard);
    }
  }
  ImGui::SameLine();
  ImGui::BeginDisabled(!m->name_edit[0]);
  const bool save = ImGui::Button(tr("Save"), ImVec2(120, 0));
  ImGui::EndDisabled();
  // Enter works even while the Save button is disabled, so the empty name has to be ruled out
  // again here.
  if ((save || enter) && m->name_edit[0]) np_save_player_name(m);
  ImGui::EndPopup();
}

// Joins the lobby at m->selected_lobby with the typed password. The entry is fetched again at this
// moment, and if it cannot be read nothing happens. A failed join keeps the dialog and the
// password for another try.
void np_join_password(LauncherModel *m) {
  const KorvexLauncherCNetplayCallbacks *np = np_table(m);
  if (!np) return;
  KorvexLauncherCNetplayLobby lobby{};
  if (!np->get_lobby || !np->join_lobby || !np->get_lobby(np->user_data, m->selected_lobby, &lobby)) return;
  // Cuts the text at a fixed index before it is passed on and searched as a string; the index must
  // follow the size of the endpoint field.
  lobby.endpoint[39] = 0;
  char bind[32];
  // The local bind text must be ready before join_lobby, which takes it as its last argument. If
  // none can be prepared, no join is attempted.
  if (launcher_udp_prepare_guest_bind(bind, sizeof(bind)) != 0) {
    np_set_status(m, "%s", "No free UDP port near 7778. Try again.");
    return;
  }
  const int r = np->join_lobby(np->user_data, &lobby, lobby.endpoint, m->join_password, bind);
  if (r != 0) {
    np_set_status(m, "%s", r == -2 ? "Incorrect password." : r == -3 ? "No LAN/Direct IP lobby at that address." : "Could not join lobby.");
    return;
  }
  if (strncmp(lobby.endpoint, "lan:", 4) == 0) {
    m->in_lan_lobby = true;
    set_text(m->lan_endpoint, lobby.endpoint + 4);
  } else {
    m->in_lan_lobby = false;
    m->lan_endpoint[0] = 0;
  }
  m->lobby_seat_count = np_join_seat_count(m, lobby.max_players);
  m->join_password_open = false;
  m->netplay_status[0] = 0;
}

// Draws m->netplay_status as its error line; np_join_password empties it on success. Cancel leaves
// the password in the model.
void draw_netplay_join_lobby_modal(LauncherModel *m, const LauncherTheme *theme) {
  if (!np_table(m)) return;
  if (!np_begin_modal("Join Lobby", m->join_password_open, 0)) return;
  ImGui::TextUnformatted(tr("Password"));
  ImGui::SetNextItemWidth(320);
  ImGui::InputText("##join_password", m->join_password, sizeof(m->join_password), ImGuiInputTextFlags_Password);
  if (m->netplay_status[0]) np_text_colored(theme->warn, m->netplay_status, true);
  if (ImGui::Button(tr("Cancel"), ImVec2(120, 0))) m->join_password_open = false;
  ImGui::SameLine();
  if (ImGui::Button(tr("Join"), ImVec2(120, 0))) np_join_password(m);
  ImGui::EndPopup();
}

void np_join_direct(LauncherModel *m) {
  const KorvexLauncherCNetplayCallbacks *np = np_table(m);
  if (!np || !np->join_lobby) return;
  char endpoint[96];
  snprintf(endpoint, sizeof(endpoint), "lan:%s:%s", m->join_direct_host[0] ? m->join_direct_host : "127.0.0.1",
           m->join_direct_port[0] ? m->join_direct_port : "7777");
  char bind[32];
  if (launcher_udp_prepare_guest_bind(bind, sizeof(bind)) != 0) {
    np_set_status(m, "%s", "No free UDP port near 7778. Try again.");
    return;
  }
  // There is no lobby record to pass, so the first lobby argument is null and the endpoint text
  // alone identifies the host.
  const int r = np->join_lobby(np->user_data, nullptr, endpoint, m->join_password, bind);
  if (r == -2) {
    np_set_status(m, "%s", "Incorrect password.");
  } else if (r == -3) {
    np_set_status(m, "%s",
                  "No response from that IP:port. Check the host is in the LAN waiting room, UDP is forwarded, and "
                  "the firewall allows the game port.");
  } else if (r != 0) {
    np_set_status(m, "%s", "Could not join (lobby full, already started, or game/version mismatch).");
  } else {
    m->in_lan_lobby = true;
    // Skips the four characters of "lan:", giving the same form that np_join_password stores.
    set_text(m->lan_endpoint, endpoint + 4);
    // Without a lobby record the host's seat count is not known here, so the game's own player
    // count is used, held within 2..8.
    m->lobby_seat_count = clamp(m->player_count, 2, 8);
    m->netplay_status[0] = 0;
    m->join_direct_open = false;
  }
}

// The password field edits the same m->join_password as the Join Lobby dialog, so text typed in
// one appears in the other.
void draw_netplay_join_direct_modal(LauncherModel *m, const LauncherTheme *theme) {
  if (!np_table(m)) return;
  if (!np_begin_modal("Join Direct", m->join_direct_open, 0)) return;
  // The wrap position is measured from the window's left edge, so the cursor offset is added to
  // get a text width of 460.
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 460.0f);
  ImGui::TextUnformatted(
      tr("Join a LAN/Direct IP lobby by IP (or pick a LAN row from the lobby list after Refresh — hosts announce via "
         "UDP broadcast). The host must create with LAN/Direct IP Only checked and keep the waiting room open. Use "
         "their LAN IP on the same network, or their Public IP with UDP port-forwarded to the host PC. Online "
         "(Brovik) lobbies: join from the server list instead."));
  ImGui::PopTextWrapPos();
  ImGui::TextUnformatted(tr("Host IP"));
  ImGui::SetNextItemWidth(280);
  ImGui::InputText("##join_direct_host", m->join_direct_host, sizeof(m->join_direct_host));
  ImGui::TextUnformatted(tr("Port"));
  ImGui::SetNextItemWidth(160);
  ImGui::InputText("##join_direct_port", m->join_direct_port, sizeof(m->join_direct_port),
                   ImGuiInputTextFlags_CharsDecimal);
  ImGui::TextUnformatted(tr("Password (optional)"));
  ImGui::SetNextItemWidth(280);
  ImGui::InputText("##join_direct_password", m->join_password, sizeof(m->join_password), ImGuiInputTextFlags_Password);
  if (m->netplay_status[0]) np_text_colored(theme->warn, m->netplay_status, true);
  if (ImGui::Button(tr("Cancel"), ImVec2(120, 0))) m->join_direct_open = false;
  ImGui::SameLine();
  // Stricter than np_join_direct, which fills in defaults: here a host must be typed and the port
  // must be valid before the button works.
  const bool can_join = m->join_direct_host[0] && np_port_text_valid(m->join_direct_port);
  ImGui::BeginDisabled(!can_join);
  if (ImGui::Button(tr("Join Direct"), ImVec2(140, 0)) && can_join) np_join_direct(m);
  ImGui::EndDisabled();
  ImGui::EndPopup();
}

// Sends the message's id, the reason code and the note, not the message text. Without an id it
// returns silently.
void np_send_report(LauncherModel *m) {
  const KorvexLauncherCNetplayCallbacks *np = np_table(m);
  if (!np || !np->report_message || !m->report_line_id[0]) return;
  // Brings a stale index back to the first reason before it is used to read kReasons.
  if (m->report_reason < 0 || m->report_reason > 6) m->report_reason = 0;
  const char *ids[1] = {m->report_line_id};
  // report_message takes a list of ids and its length; one message is sent, hence the count of 1.
  // A non-zero result keeps the dialog open with the note intact.
  if (np->report_message(np->user_data, ids, 1, kReasons[m->report_reason].code, m->report_note) != 0) {
    set_text(m->report_error, "Could not send the report. Are you still connected?");
    return;
  }
  m->report_open = false;
  np_set_status(m, "%s", "Report sent to the moderation queue.");
}

void draw_netplay_report_modal(LauncherModel *m, const LauncherTheme *theme) {
  if (!m->netplay_enabled) return;
  if (!np_begin_modal("Report Message", m->report_open, 520)) return;
  const LauncherTheme &t = *theme;
  caption(t, "Reporting a message from");
  ImGui::SameLine(0, 5);
  np_text(m->report_target, 128, nullptr);
  // Needed before the combo below, which reads kReasons at this index for its preview.
  if (m->report_reason < 0 || m->report_reason > 6) m->report_reason = 0;
  ImGui::TextUnformatted(tr("Reason"));
  ImGui::SetNextItemWidth(260);
  if (ImGui::BeginCombo("##report_reason", tr(kReasons[m->report_reason].label))) {
    for (int i = 0; i < 7; i++)
      if (ImGui::Selectable(tr(kReasons[i].label), i == m->report_reason)) m->report_reason = i;
    ImGui::EndCombo();
  }
  ImGui::TextUnformatted(tr("Anything to add (optional)"));
  ImGui::SetNextItemWidth(460);
  ImGui::InputTextWithHint("##report_note", tr("What happened, in a sentence"), m->report_note, sizeof(m->report_note));
  np_text_colored(t.text_muted,
                  "The server already has the message and records its own copy, along with a little of the "
                  "conversation around it. Nothing is sent from here except the reason and your note.",
                  true, 460);
  if (m->report_error[0]) np_text_colored(t.warn, m->report_error, true);
  if (ImGui::Button(tr("Cancel"), ImVec2(120, 0))) m->report_open = false;
  ImGui::SameLine();
  const KorvexLauncherCNetplayCallbacks *np = np_table(m);
  // Repeats the conditions np_send_report returns on, so the button is greyed out instead of doing
  // nothing when clicked.
  const bool can_send = np && np->report_message && m->report_line_id[0];
  ImGui::BeginDisabled(!can_send);
  if (ImGui::Button(tr("Send Report"), ImVec2(150, 0)) && can_send) np_send_report(m);
  ImGui::EndDisabled();
  ImGui::EndPopup();
}

// Draws two independent dialogs: the queue list, opened by m->automatch_open, and the match offer.
// The second call stands outside the first block because an offer can arrive after the list has
// closed.
void draw_netplay_automatch_modal(LauncherModel *m, const LauncherTheme *theme) {
  const KorvexLauncherCNetplayCallbacks *np = np_table(m);
  if (!np) return;
  const LauncherTheme &t = *theme;
  if (np_begin_modal("Automatch", m->automatch_open, 0)) {
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 420.0f);
    ImGui::TextUnformatted(tr("Pick a queue. The server owns these settings for the whole match -- both players "
                              "agreed to them by queueing here, so neither side can change them once a pair is "
                              "found."));
    ImGui::PopTextWrapPos();
    const int count = np->automatch_queue_count ? np->automatch_queue_count(np->user_data) : 0;
    for (int i = 0; i < count; i++) {
      NetplayAutomatchQueue q{};
      // A queue that cannot be read is skipped and the rest are still listed. The continue comes
      // before PushID, which keeps the ImGui ID stack balanced.
      if (!np->get_automatch_queue || !np->get_automatch_queue(np->user_data, i, &q)) continue;
      // Cuts each text at a fixed index before use, as for the match offer; the indexes must
      // follow the field sizes in NetplayAutomatchQueue.
      q.id[47] = q.label[63] = q.description[127] = q.release[51] = 0;
      ImGui::PushID(i);
      if (ImGui::Button(q.label[0] ? q.label : q.id, ImVec2(280, 34))) {
        // q exists only for this pass of the loop, so the id pointer passed here is valid only
        // during the call.
        np_automatch_queue(m, q.id);
        m->automatch_open = false;
      }
      if (q.description[0]) np_text_colored(t.text_muted, q.description, true);
      if (q.release[0]) {
        char line[80];
        snprintf(line, sizeof(line), tr("Release %s"), q.release);
        np_text_colored(t.text_muted, line);
      }
      ImGui::PopID();
    }
    // Also shown when the server table has no automatch_queue_count callback, since the count is
    // then 0.
    if (count <= 0) np_text_colored(t.warn, "This server has no automatch queues.");
    if (ImGui::Button(tr("Cancel"), ImVec2(120, 0))) m->automatch_open = false;
    ImGui::EndPopup();
  }
  draw_match_found(m, t, np);
}

// Call this on each frame, even with nothing open: the host dialog clears its old status while
// closed, and the match offer appears from the automatch state without any click.
void np_draw_modals(LauncherModel *m, const LauncherTheme *theme) {
  draw_netplay_player_modal(m, theme);
  draw_netplay_network_settings_modal(m, theme);
  draw_netplay_host_modal(m, theme);
  draw_netplay_join_lobby_modal(m, theme);
  draw_netplay_join_direct_modal(m, theme);
  draw_netplay_automatch_modal(m, theme);
  draw_moderation_list_modal(m, theme);
  draw_netplay_report_modal(m, theme);
}
