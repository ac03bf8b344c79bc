// The screens that lead into a lobby: the mode chooser (view 8), the
// sign-in page (view 9) and the online page (view 3) with its footer and
// the Network Settings dialog; also the router's lobby switch and the
// header's player-name button.
#include <cstdio>
#include <cstring>

#include "launcher/emoji/launcher_emoji_text.h"
#include "launcher/model/launcher_media.h"
#include "launcher/netplay/korvex_moderation.h"
#include "launcher/netplay/launcher_netplay.h"
#include "launcher/window/launcher_i18n.h"
#include "launcher/window/launcher_widgets.h"

// Draws the screens a player passes through before entering a lobby and moves between them by
// changing the model's view. Choosing LAN, or online play that needs no further sign-in, clears
// lobby_list_started, and the online page reads that as its cue to connect and list lobbies on its
// first frame. The pages are redrawn each frame: they poll the callback table, read its state,
// then draw, so lasting state sits in LauncherModel, apart from two sign-in timers held as file
// statics. Callbacks in the table may be null, and a null one hides or disables its feature or
// reads as zero.
void np_lobby_reset_sync();  // launcher_netplay_lobby.cpp
void np_close_lobby_settings(LauncherModel *m);

namespace {

// ImGui time at which the mode page first saw a sign-in in progress. Zero means the timer is not
// running.
double s_quiet_signin_since = 0;      // quiet_signin_since
// The same kind of timer for the sign-in page. It is separate because that page waits ten seconds
// before offering a retry, while the mode page waits five before letting the player go on.
double s_signin_waiting_since = 0;    // s_signin_waiting_since

const char *tr(const char *text) { return launcher_i18n_text(text); }

double now() { return ImGui::GetTime(); }

// Does nothing when the table or the callback is null, so callers can use optional callbacks
// without their own checks.
template <typename... A>
void call(const KorvexLauncherCNetplayCallbacks *np, void (*const fn)(void *, A...), A... args) {
  if (np && fn) fn(np->user_data, args...);
}

// A missing callback answers 0, so an absent count reads as an empty list and an absent flag as
// false.
int ask(const KorvexLauncherCNetplayCallbacks *np, int (*const fn)(void *)) {
  return (np && fn) ? fn(np->user_data) : 0;
}

// Clearing lobby_list_started makes draw_netplay connect on its next frame. The status must go on
// starting with "Connecting", because draw_netplay compares those ten characters to decide when to
// clear the message or replace it with a failure.
void start_online(LauncherModel *m) {
  m->lobby_list_started = false;
  np_set_status(m, "%s", "Connecting to lobby server…");
  m->netplay_mode = 2;
  launcher_model_set_view(m, kViewNetplay);
}

// A wrap of 0 means the text is not wrapped, which card titles use; descriptions pass a real
// width.
void draw_card_text(ImDrawList *dl, ImVec2 pos, ImU32 color, const char *text, float wrap) {
  ImFont *font = ImGui::GetFont();
  dl->AddText(font, ImGui::GetFontSize(), pos, color, text, nullptr, wrap);
}

// A mode card: an invisible button 150 high; true on the frame it is
// clicked. The cursor is left 14 units under it.
bool np_mode_card(const LauncherTheme &t, const char *id, const char *title, const char *description, float width,
                  bool accented) {
  const ImVec2 p = ImGui::GetCursorScreenPos();
  // The button is submitted before anything is painted because the hover and focus tests refer to
  // the last item, and the card's colours depend on them.
  const bool clicked = ImGui::InvisibleButton(id, ImVec2(width, 150));
  const bool hot = ImGui::IsItemHovered() || ImGui::IsItemFocused();
  ImDrawList *dl = ImGui::GetWindowDrawList();
  const ImVec2 q(p.x + width, p.y + 150);
  dl->AddRectFilled(p, q, th_u32(hot ? t.panel_raised : t.panel), 10.0f);
  if (hot)
    dl->AddRect(p, q, th_u32(accented ? t.accent : t.focus), 10.0f, 0, 2.0f);
  else
    dl->AddRect(p, q, th_u32(t.border), 10.0f, 0, 1.0f);
  draw_card_text(dl, ImVec2(p.x + 20, p.y + 18), th_u32(accented ? t.heading : t.text), tr(title), 0.0f);
  // The wrap width leaves 20 units on the left and 28 on the right, so a 420-wide card wraps its
  // description at 372.
  draw_card_text(dl, ImVec2(p.x + 20, p.y + 50), th_u32(t.text_muted), tr(description), width - 48.0f);
  ImGui::SetCursorScreenPos(ImVec2(p.x, q.y + 14.0f));
  // ImGui wants an item submitted after the cursor is moved by hand, so that the window's content
  // bounds take in the new position.
  ImGui::Dummy(ImVec2(0, 0));
  return clicked;
}

void wrapped_muted(const LauncherTheme &t, const char *text, float wrap) { np_text_colored(t.text_muted, text, true, wrap); }

// Reads np->lobby_count directly, so np must not be null. A double click on a row and the Join
// button both store the row in selected_lobby, clear the old status, then call np_join_selected,
// which is passed no index of its own.
void draw_lobby_table(LauncherModel *m, const LauncherTheme &t, const KorvexLauncherCNetplayCallbacks *np) {
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(14, 3));
  if (ImGui::BeginTable("netplay_lobby_table", 5, ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH)) {
    ImGui::TableSetupColumn(tr("Lobby"), ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn(tr("Players"), ImGuiTableColumnFlags_WidthFixed, 64);
    ImGui::TableSetupColumn(tr("Spectators"), ImGuiTableColumnFlags_WidthFixed, 82);
    ImGui::TableSetupColumn(tr("Latency"), ImGuiTableColumnFlags_WidthFixed, 64);
    ImGui::TableSetupColumn(tr("Join"), ImGuiTableColumnFlags_WidthFixed, 80);
    ImGui::TableHeadersRow();
    const int count = ask(np, np->lobby_count);
    if (!np->lobby_count || count < 1) {
      ImGui::TableNextRow(0, 32);
      ImGui::TableNextColumn();
      ImGui::TextUnformatted(tr("No lobbies yet - host one."));
      // Steps through the other four columns so the placeholder fills a whole row.
      for (int c = 1; c < 5; c++) ImGui::TableNextColumn();
    }
    for (int i = 0; np->lobby_count && i < count; i++) {
      KorvexLauncherCNetplayLobby lobby{};
      // A lobby that can't be fetched is skipped without renumbering the rest, so selected_lobby
      // is always the callback's own index and not the visible row number.
      if (!np->get_lobby || !np->get_lobby(np->user_data, i, &lobby)) continue;
      // Forces a terminator into each text field, since the callback filled them and they are used
      // as C strings below.
      lobby.endpoint[39] = lobby.name[159] = lobby.country[3] = 0;
      ImGui::PushID(i);
      ImGui::TableNextRow(0, 32);
      ImGui::TableNextColumn();
      // The selectable covers the whole row, so the cell position is kept and the cursor put back
      // to draw the flag and title on top of it. AllowOverlap lets the Join button in the last
      // column still receive its own clicks.
      const ImVec2 cell = ImGui::GetCursorPos();
      if (ImGui::Selectable("##lobby_row", i == m->selected_lobby,
                            ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowDoubleClick |
                                ImGuiSelectableFlags_AllowOverlap,
                            ImVec2(0, 32))) {
        m->selected_lobby = i;
        m->netplay_status[0] = 0;
        if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) np_join_selected(m);
      }
      ImGui::SetCursorPos(ImVec2(cell.x, cell.y + 6));
      np_draw_country_flag(&t, lobby.country);
      char title[200];
      const bool link = lobby.lobby_type == 1, locked = lobby.password_required != 0;
      // The name is at most 159 bytes and the longest suffix 21, so 180 bytes plus the terminator
      // fit in the 200.
      snprintf(title, sizeof(title), "%s%s", lobby.name[0] ? lobby.name : "Unnamed lobby",
               link && locked ? "  [PSX-Link] [locked]" : link ? "  [PSX-Link]" : locked ? "  [locked]" : "");
      np_text(title, 256, nullptr);
      ImGui::TableNextColumn();
      ImGui::Text("%d/%d", lobby.players, lobby.max_players);
      ImGui::TableNextColumn();
      // A lobby that allows spectators but has no places for them also shows "No".
      if (lobby.spectators_allowed && lobby.max_spectators > 0)
        ImGui::Text("%d/%d", lobby.spectators, lobby.max_spectators);
      else
        np_text_colored(t.text_muted, "No");
      ImGui::TableNextColumn();
      // A negative latency is shown as a dash and not as a number.
      if (lobby.latency_ms < 0)
        np_text_colored(t.text_muted, "—");
      else
        ImGui::Text("%d ms", lobby.latency_ms);
      ImGui::TableNextColumn();
      const bool disc_ok = launcher_model_netplay_disc_ok(m);
      // Centres the 64-wide button in what is left of the cell: with 80 units free it moves right
      // by 8.
      ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (ImGui::GetContentRegionAvail().x - 64.0f) * 0.5f);
      ImGui::BeginDisabled(!disc_ok);
      if (ImGui::Button(tr("Join"), ImVec2(64, 24))) {
        if (launcher_model_netplay_disc_ok(m)) {
          m->selected_lobby = i;
          m->netplay_status[0] = 0;
          np_join_selected(m);
        } else {
          np_set_status(m, "%s", (m->netplay_disc_hint && *m->netplay_disc_hint)
                                     ? m->netplay_disc_hint
                                     : "Mount the supported .cue dump before joining.");
        }
      }
      ImGui::EndDisabled();
      ImGui::PopID();
    }
    ImGui::EndTable();
  }
  ImGui::PopStyleVar();
}

// Calls get_online_player without a null check. draw_netplay draws this panel only when both
// online callbacks exist, and any new caller must check the same.
void draw_players_online(LauncherModel *m, const LauncherTheme &t, const KorvexLauncherCNetplayCallbacks *np) {
  np_text_colored(t.heading, "PLAYERS ONLINE");
  const int count = ask(np, np->online_count);
  ImGui::SameLine();
  ImGui::PushStyleColor(ImGuiCol_Text, th_vec(t.text_muted));
  ImGui::Text("%d", count);
  ImGui::PopStyleColor();
  // The tooltip belongs to the number, the last item drawn, and not to the heading beside it.
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tr("Players on the lobby server for this game."));
  if (count <= 0) {
    np_text_colored(t.text_muted, "Nobody else is online for this game.", true);
    return;
  }
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(8, 3));
  if (ImGui::BeginTable("netplay_online_table", 2, ImGuiTableFlags_RowBg)) {
    ImGui::TableSetupColumn(tr("Player"), ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn(tr("Where"), ImGuiTableColumnFlags_WidthFixed, 72);
    ImGui::TableHeadersRow();
    for (int i = 0; i < count; i++) {
      NetplayOnlinePlayer p{};
      if (!np->get_online_player(np->user_data, i, &p)) continue;
      p.name[63] = p.account_id[39] = p.country[3] = p.lobby_name[63] = 0;
      // Blocked players get no row, though the count by the heading still includes them. The
      // player's own entry is exempt from the test.
      if (!p.is_self && korvex_moderation_is_blocked(p.account_id)) continue;
      ImGui::PushID(i);
      ImGui::TableNextRow(0, 26);
      ImGui::TableNextColumn();
      np_draw_country_flag(&t, p.country);
      // The fallback is for display only; the player menu below is still given the name as
      // received, even when empty.
      const char *name = p.name[0] ? p.name : "Player";
      if (p.is_self) {
        const ImVec4 heading = th_vec(t.heading);
        np_text(name, 128, &heading);
        ImGui::SameLine(0, 4);
        np_text_colored(t.text_muted, "(you)");
      } else {
        np_text(name, 128, nullptr);
        np_player_menu(m, &t, p.account_id, p.name, nullptr);
        if (korvex_moderation_is_ignored(p.account_id)) {
          ImGui::SameLine(0, 4);
          np_text_colored(t.text_muted, "(ignored)");
        }
      }
      ImGui::TableNextColumn();
      if (p.in_lobby) {
        if (p.hosting)
          np_text_colored(t.ok, "Hosting");
        else
          np_text_colored(t.text, "In lobby");
        // The hover test applies to the item drawn last, so it has to stay directly after the
        // "Hosting" or "In lobby" text.
        if (p.lobby_name[0] && ImGui::IsItemHovered()) {
          char shown[256];
          emoji_display(p.lobby_name, shown, sizeof(shown));
          ImGui::SetTooltip("%s", shown);
        }
      } else {
        np_text_colored(t.text_muted, "Browsing");
      }
      ImGui::PopID();
    }
    ImGui::EndTable();
  }
  ImGui::PopStyleVar();
}

// Bundles the three chat callbacks for the shared chat panel. The typed text, sequence position
// and focus flag live in the model, so they survive between frames; draw_netplay checks the
// callbacks before calling.
void draw_server_chat(LauncherModel *m, const LauncherTheme *theme, const KorvexLauncherCNetplayCallbacks *np) {
  const ChatPanelIo io{np->user_data, np->server_chat_send, np->server_chat_count, np->server_chat_get};
  draw_chat_panel(m, theme, &io, "server_chat", "SERVER CHAT",
                  "Everyone online for this game sees this — no history, only what is said while you are here.",
                  "Message everyone playing this game…", "Server chat is not available right now.",
                  m->server_chat_input, sizeof(m->server_chat_input), &m->server_chat_seq, &m->server_chat_focus);
}

}  // namespace

// The timers are file statics, so a fresh LauncherModel does not clear them and one test's wait
// could carry into the next.
void np_pages_reset_for_tests() {
  s_quiet_signin_since = 0;
  s_signin_waiting_since = 0;
}

// Brings the view into line with lobby membership. Each branch acts only on a mismatch, so nothing
// is reset while the two agree.
void np_router_lobby_switch(LauncherModel *m) {
  const KorvexLauncherCNetplayCallbacks *np = np_table(m);
  if (!np) return;
  // The callback decides when there is one; the model's LAN flag counts only without it.
  const bool in = np->in_lobby ? np->in_lobby(np->user_data) != 0 : m->in_lan_lobby;
  if (in && m->view != kViewLobby) {
    launcher_model_set_view(m, kViewLobby);
    np_lobby_reset_sync();
  } else if (!in && m->view == kViewLobby) {
    // The flag may still be set when membership came from the callback, so it is cleared on
    // leaving either way.
    m->in_lan_lobby = false;
    np_close_lobby_settings(m);
    np_lobby_reset_sync();
    launcher_model_set_view(m, kViewNetplay);
    // Makes draw_netplay reconnect, fetch the list again and drop the old selection, whose index
    // may no longer fit.
    m->lobby_list_started = false;
  }
}

void np_header_name_button(LauncherModel *m, const LauncherTheme *, float x, float y) {
  char label[128];
  const char *name = np_effective_name(m);
  if (name && *name)
    emoji_display(name, label, 96);
  else
    snprintf(label, sizeof(label), "%s", tr("Set player name"));
  ImGui::SetCursorScreenPos(ImVec2(x, y));
  char id[160];
  snprintf(id, sizeof(id), "%s##np_name", label);
  if (ImGui::Button(id, ImVec2(kNpNameButtonWidth, 34))) np_open_name_modal(m);
}

// Draws nothing unless there are at least two displays to choose from. The choice is edited
// through a reference, so an out-of-range value is put back to 0 in the settings themselves,
// before it is used as an index.
void np_display_choice(LauncherModel *m) {
  if (!m->display_choice_labels || m->display_choice_count <= 1) return;
  int &choice = m->settings.display_choice;
  if (choice < 0 || choice >= m->display_choice_count) choice = 0;
  ImGui::SetNextItemWidth(200);
  const char *preview = m->display_choice_labels[choice] ? m->display_choice_labels[choice] : "";
  if (ImGui::BeginCombo(tr("Your display##netplay_view"), tr(preview))) {
    for (int i = 0; i < m->display_choice_count; i++) {
      const char *label = m->display_choice_labels[i] ? m->display_choice_labels[i] : "";
      // The index goes into the ID so that two displays with the same label, or with none, stay
      // separate entries.
      ImGui::PushID(i);
      if (ImGui::Selectable(tr(label), i == choice)) choice = i;
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  if (ImGui::IsItemHovered())
    ImGui::SetTooltip("%s", tr("Only changes your view. Other players can use a different size."));
  ImGui::Spacing();
}

// Chooses between LAN (netplay_mode 1) and online play (netplay_mode 2). A click on the online
// card goes straight to the lobby list if sign-in isn't offered or is already complete, and to the
// sign-in page otherwise.
void draw_netplay_mode_page(LauncherModel *m, const LauncherTheme *theme) {
  const KorvexLauncherCNetplayCallbacks *np = np_table(m);
  if (!np) return;
  const LauncherTheme &t = *theme;
  call(np, np->poll);
  np_display_choice(m);
  np_text_colored(t.heading, "NETPLAY");
  const float avail = ImGui::GetContentRegionAvail().x;
  wrapped_muted(t, "How do you want to play? You can change this any time by coming back here.",
                avail < 760 ? avail : 760);
  ImGui::Dummy(ImVec2(0, 18));

  // The online card follows the sign-in state.
  const bool signin = np->signin_offered && np->begin_signin && np->signin_offered(np->user_data);
  const char *online_desc =
      "Find players on the lobby server. This server does not offer sign-in, so you will play as a guest.";
  bool online_enabled = true;
  const char *under = nullptr;
  int state = 0;
  if (signin) {
    state = ask(np, np->account_state);
    online_desc = "Find players on the lobby server. Sign in with Discord so your name is yours across sessions.";
    if (state == kNpAccountSigningIn) {
      // Set only when zero, so later frames measure from the first one that saw the check running.
      if (s_quiet_signin_since == 0) s_quiet_signin_since = now();
      // Holds the online card back for up to five seconds while a saved sign-in is checked. If the
      // check starts at 12.0, the card is disabled through 17.0; after that it can be clicked, and
      // leads to the sign-in page while the check is still unfinished.
      if (now() - s_quiet_signin_since <= 5.0) {
        online_enabled = false;
        online_desc = "Checking your saved sign-in…";
        under = "Checking your saved sign-in…";
      } else {
        under = "Still checking your saved sign-in — you can continue as a guest.";
      }
    } else {
      // Any other state stops the timer, so a later check gets its full five seconds.
      s_quiet_signin_since = 0;
    }
  }

  // Two cards and the 24-unit gap must fit side by side. With 800 available each card is 385 wide
  // and the pair takes 794; above 900 the width stays at 420.
  const float w = avail > 900 ? 420.0f : (avail - 30.0f) * 0.5f;
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  if (np_mode_card(t, "lan", "LAN / Direct IP",
                   "Play with someone on your network, or connect straight to an address they give you. No account, "
                   "no lobby server.",
                   w, false)) {
    // Also clears any old status, since LAN play has no connecting message to put in its place.
    m->lobby_list_started = false;
    m->netplay_mode = 1;
    m->netplay_status[0] = 0;
    launcher_model_set_view(m, kViewNetplay);
  }
  // The first card left the cursor beneath itself, so it is moved back up to the same top edge for
  // the second.
  ImGui::SetCursorScreenPos(ImVec2(origin.x + w + 24.0f, origin.y));
  ImGui::BeginDisabled(!online_enabled);
  const bool online = np_mode_card(t, "online", "Online Netplay", online_desc, w, true);
  ImGui::EndDisabled();
  if (online && online_enabled) {
    if (!signin || (np->account_state && state == kNpAccountSignedIn))
      start_online(m);
    else
      launcher_model_set_view(m, kViewSignIn);
  }
  // 164 is the card height of 150 plus the 14-unit gap, which puts the account line under both
  // cards.
  ImGui::SetCursorScreenPos(ImVec2(origin.x, origin.y + 164.0f));
  if (under) np_text_colored(t.text_muted, under);
  if (signin && state == kNpAccountSignedIn) {
    np_text_colored(t.text_muted, "Signed in as");
    ImGui::SameLine(0, 6);
    const ImVec4 ok = th_vec(t.ok);
    np_text(np->account_name ? np->account_name(np->user_data) : "", 128, &ok);
  } else if (signin && state == kNpAccountFailed) {
    const char *e = np->signin_error ? np->signin_error(np->user_data) : nullptr;
    char line[320];
    // The translated text is itself the format string, so each translation must keep both %s. An
    // error of "timeout" gives "Not signed in — timeout"; with no error both parts are empty.
    snprintf(line, sizeof(line), tr("Not signed in%s%s"), (e && *e) ? " — " : "", (e && *e) ? e : "");
    np_text_colored(t.warn, line, true, 760);
  }
}

// Polls before reading the account state, so a sign-in finished in the browser moves the player on
// to the lobby list without a click. The other states draw either the waiting text or the sign-in
// button.
void draw_netplay_signin_page(LauncherModel *m, const LauncherTheme *theme) {
  const KorvexLauncherCNetplayCallbacks *np = np_table(m);
  if (!np) return;
  const LauncherTheme &t = *theme;
  call(np, np->poll);
  const int state = ask(np, np->account_state);
  if (state == kNpAccountSignedIn) {
    start_online(m);
    return;
  }
  np_text_colored(t.heading, "SIGN IN");
  np_text_colored(t.text,
                  "Signing in with Discord gives you a name that is yours across sessions and devices, on this server "
                  "and any other that uses it.",
                  true, 640);
  wrapped_muted(t,
                "Online play on this server needs an account. LAN and Direct IP do not — go back and pick those to "
                "play without signing in.",
                640);
  ImGui::Dummy(ImVec2(0, 16));
  if (state == kNpAccountSigningIn) {
    if (s_signin_waiting_since == 0) s_signin_waiting_since = now();
    np_text_colored(t.heading, "Waiting for Discord…");
    wrapped_muted(t, "Finish signing in on the page that opened in your browser. This screen will move on by itself.",
                  640);
    if (now() - s_signin_waiting_since > 10.0) {
      wrapped_muted(t, "Still waiting. If the browser never opened, or you closed the page, start again:", 640);
      if (ImGui::Button(tr("Retry Discord Sign In"), ImVec2(240, 36))) {
        // Restarting the timer hides the retry button for another ten seconds, giving the new
        // attempt time to finish.
        s_signin_waiting_since = now();
        if (np->begin_signin) np->begin_signin(np->user_data);
      }
    }
  } else {
    // Not waiting any more, so the next attempt starts its ten seconds from zero.
    s_signin_waiting_since = 0;
    if (ImGui::Button(tr("Sign in with Discord"), ImVec2(240, 40)) && np->begin_signin)
      np->begin_signin(np->user_data);
    if (state == kNpAccountFailed) {
      const char *e = np->signin_error ? np->signin_error(np->user_data) : nullptr;
      if (e && *e) np_text_colored(t.warn, e, true, 640);
    }
  }
  ImGui::Dummy(ImVec2(0, 20));
  if (ImGui::Button(tr("Back"), ImVec2(120, 34))) launcher_model_set_view(m, kViewNetplayMode);
}

// The order within a frame matters: connect if needed, poll, take in errors and a pending match
// start, correct the status text, and only then draw panels from that state.
void draw_netplay(LauncherModel *m, const LauncherTheme *theme) {
  const KorvexLauncherCNetplayCallbacks *np = np_table(m);
  if (!np) return;
  const LauncherTheme &t = *theme;
  void *ud = np->user_data;
  np_display_choice(m);
  np_load_network_settings_once(m);
  // The name dialog opens by itself only once, as the flag stays set; a player who closes it
  // without giving a name isn't asked again on every frame.
  if (!np_effective_name(m)[0] && !m->name_modal_open && !m->name_modal_auto_opened) {
    m->name_modal_auto_opened = true;
    np_open_name_modal(m);
  }
  if (!m->lobby_list_started) {
    // Runs on the first frame after another page or the router cleared the flag. The selection
    // goes too, because it is an index into the previous list.
    np_connect_and_list(m);
    m->selected_lobby = -1;
  }
  call(np, np->poll);
  np_ingest_last_error(m, np);
  if (ask(np, np->match_start_pending)) np_try_launch(m);

  const bool connected = ask(np, np->is_connected) != 0;
  const bool connecting = ask(np, np->is_connecting) != 0;
  // The status text doubles as state here: only a message starting with "Connecting" may be
  // cleared or replaced below, so other messages, such as a missing disc, stay visible.
  const bool connecting_status = strncmp(m->netplay_status, "Connecting", 10) == 0;
  if (connected) {
    if (connecting_status) m->netplay_status[0] = 0;
  } else if (!connecting && m->lobby_list_started && connecting_status) {
    np_set_status(m, "%s", "Could not reach lobby server.");
  }

  const bool lan = m->netplay_mode == 1;
  const ImVec2 avail = ImGui::GetContentRegionAvail();
  // Below 880 units the player list is dropped so the lobby table keeps a usable width.
  const bool players_panel = !lan && np->online_count && np->get_online_player && avail.x >= 880;
  const bool server_chat = !lan && np->server_chat_send && np->server_chat_count && np->server_chat_get && connected;
  // The 320 is the 300-wide player panel plus a 20-unit gap, so 1000 available leaves 680 for
  // lobbies. Zero tells BeginChild to use all the space left.
  const float lobby_w = players_panel ? avail.x - 320.0f : 0.0f;
  float lobby_h = 0.0f;
  if (server_chat) {
    const float spacing = ImGui::GetStyle().ItemSpacing.y;
    // Leaves room for the 230-high chat and the spacing between them: 600 available with a spacing
    // of 8 gives the lobbies 362. At 430 or less they get a fixed 200.
    lobby_h = avail.y > 430.0f ? avail.y - 230.0f - spacing : 200.0f;
  }
  const ImVec2 top = ImGui::GetCursorScreenPos();
  ImGui::BeginChild("netplay_lobbies", ImVec2(lobby_w, lobby_h), true);
  np_text_colored(t.heading, "LOBBIES");
  if (m->netplay_status[0]) np_text_colored(t.warn, m->netplay_status, true);
  ImGui::Spacing();
  np_push_blocks(m);
  // The scope is set before the table asks for its count, so the list is requested for the current
  // mode.
  if (np->set_list_scope) np->set_list_scope(ud, lan ? 1 : 2);
  draw_lobby_table(m, t, np);
  // EndChild must be called whatever BeginChild returned, so its result is ignored here.
  ImGui::EndChild();
  if (server_chat) {
    ImGui::BeginChild("netplay_server_chat", ImVec2(lobby_w, 230), true);
    draw_server_chat(m, theme, np);
    ImGui::EndChild();
  }
  if (players_panel) {
    // The player panel sits beside the lobbies but is drawn after them, so the cursor jumps to the
    // top right and then returns to where the left column ended.
    const ImVec2 after = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos(ImVec2(top.x + lobby_w + 20.0f, top.y));
    ImGui::BeginChild("netplay_online", ImVec2(300, avail.y), true);
    draw_players_online(m, t, np);
    ImGui::EndChild();
    ImGui::SetCursorScreenPos(after);
    ImGui::Dummy(ImVec2(0, 0));
  }
}

// Draws the same actions as a row of buttons or, when narrow, as a popup menu. Both layouts call
// the lambdas below, so a change to an action reaches both. Automatch is offered online only; LAN
// has Join Direct in its place.
void draw_netplay_footer(LauncherModel *m, const LauncherTheme *theme, float x0, float row_top, float width) {
  const KorvexLauncherCNetplayCallbacks *np = np_table(m);
  if (!np) return;
  const LauncherTheme &t = *theme;
  void *ud = np->user_data;
  const bool lan = m->netplay_mode == 1;

  // Automatch: the back end's capability, the server's offer, the queue.
  const bool capable = np->automatch_offered != nullptr;
  const bool offered = capable && np->automatch_offered(ud);
  const int state = ask(np, np->automatch_state);
  const int waiting = ask(np, np->automatch_waiting);
  // While a match offer is open the automatch button is disabled, so the queue can't be joined or
  // left from here until it is settled.
  const bool offer_pending = state == kNpAutomatchOffer || state == kNpAutomatchWaiting;
  char automatch_label[96];
  if (state == kNpAutomatchQueued) {
    const int secs = ask(np, np->automatch_seconds);
    // Minutes and two-digit seconds: 75 seconds shows as 1:15.
    snprintf(automatch_label, sizeof(automatch_label), "⚡ %s %d:%02d", tr("Queued"), secs / 60, secs % 60);
  } else {
    snprintf(automatch_label, sizeof(automatch_label), "⚡ %s", tr("Automatch"));
  }
  char automatch_shown[128];
  emoji_display(automatch_label, automatch_shown, sizeof(automatch_shown));
  // The first condition that holds picks the text, so a missing callback is reported before a
  // server without automatch, and that before any queue state.
  const char *automatch_tip = !capable                        ? "This build has no automatch support yet"
                              : !offered                      ? "This lobby server does not offer automatch"
                              : offer_pending                 ? "Answer the match offer to continue"
                              : state == kNpAutomatchQueued   ? (waiting > 0 ? "Others are waiting in this queue - click to leave"
                                                                             : "Nobody else is waiting yet - click to leave")
                                                              : "Queue for a match against anyone else waiting";
  const bool automatch_enabled = offered && !offer_pending;

  // The disc and the name are checked first, and either failure returns before any host setting
  // changes or the dialog opens.
  const auto host_lobby = [&] {
    if (!launcher_model_netplay_disc_ok(m)) {
      np_set_status(m, "%s", (m->netplay_disc_hint && *m->netplay_disc_hint)
                                 ? m->netplay_disc_hint
                                 : "Mount the supported .cue dump before hosting.");
      return;
    }
    if (!np_effective_name(m)[0]) {
      np_open_name_modal(m);
      return;
    }
    m->host_lan_only = lan;
    if (!lan) np_connect_and_list(m);
    np_refresh_host_ip(m);
    // Fills in a default only when the field is empty, so a name from an earlier hosting is kept.
    // The password, by contrast, is cleared each time.
    if (!m->host_lobby_name[0])
      snprintf(m->host_lobby_name, sizeof(m->host_lobby_name), "%s's Lobby", np_effective_name(m));
    m->host_password[0] = 0;
    m->host_modal_open = true;
  };
  const auto network_settings = [&] {
    const char *url = np->get_lobby_url ? np->get_lobby_url(ud) : nullptr;
    // The dialog edits a copy of the URL, so nothing changes until it is saved.
    snprintf(m->lobby_url_edit, sizeof(m->lobby_url_edit), "%s", url ? url : "");
    m->network_settings_open = true;
  };
  const auto refresh = [&] {
    np_connect_and_list(m);
    m->selected_lobby = -1;
  };
  // One button, three outcomes: leave the queue if already in it, open the chooser when there is
  // more than one queue, or queue at once.
  const auto automatch = [&] {
    if (state == kNpAutomatchQueued) {
      if (np->automatch_leave) np->automatch_leave(ud);
    } else if (ask(np, np->automatch_queue_count) > 1) {
      m->automatch_open = true;
    } else {
      np_automatch_queue(m, "");
    }
  };

  // The three left buttons end 500 units in and the right one is 190 wide, so at 708 a gap of 18
  // remains between them. Anything narrower uses the menu.
  if (width < 708.0f) {
    ImGui::SetCursorScreenPos(ImVec2(x0, row_top));
    if (ImGui::Button(tr("Actions##np_footer"), ImVec2(160, 46))) ImGui::OpenPopup("##netplay_footer_menu");
    if (ImGui::BeginPopup("##netplay_footer_menu")) {
      ImGui::BeginChild("##np_footer_scroll", ImVec2(220, 168));
      if (ImGui::Selectable(tr("Host Lobby"))) host_lobby();
      if (ImGui::Selectable(tr("Network Settings"))) network_settings();
      if (ImGui::Selectable(tr("Refresh"))) refresh();
      if (lan) {
        if (ImGui::Selectable(tr("Join Direct"))) m->join_direct_open = true;
      } else {
        char id[160];
        snprintf(id, sizeof(id), "%s##np_automatch", automatch_shown);
        if (ImGui::Selectable(id, false, automatch_enabled ? 0 : ImGuiSelectableFlags_Disabled)) automatch();
        if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ImGui::SetTooltip("%s", tr(automatch_tip));
      }
      ImGui::EndChild();
      ImGui::EndPopup();
    }
    return;
  }
  ImGui::SetCursorScreenPos(ImVec2(x0, row_top));
  if (ImGui::Button(tr("Host Lobby##np_host"), ImVec2(190, 46))) host_lobby();
  ImGui::SetCursorScreenPos(ImVec2(x0 + 200, row_top));
  if (ImGui::Button(tr("Network Settings"), ImVec2(170, 46))) network_settings();
  ImGui::SetCursorScreenPos(ImVec2(x0 + 380, row_top));
  if (ImGui::Button(tr("Refresh"), ImVec2(120, 46))) refresh();
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tr("Reload server lobbies and rescan LAN/Direct IP"));
  const float right = x0 + width - 190.0f;
  ImGui::SetCursorScreenPos(ImVec2(right, row_top));
  if (lan) {
    if (ImGui::Button(tr("Join Direct"), ImVec2(190, 46))) m->join_direct_open = true;
    return;
  }
  char id[160];
  snprintf(id, sizeof(id), "%s##np_automatch", automatch_shown);
  ImGui::BeginDisabled(!automatch_enabled);
  if (ImGui::Button(id, ImVec2(190, 46))) automatch();
  ImGui::EndDisabled();
  // A disabled item normally doesn't report hover; the flag lets the tooltip explain why the
  // button is greyed out.
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ImGui::SetTooltip("%s", tr(automatch_tip));
  if (state == kNpAutomatchQueued) {
    char line[32];
    snprintf(line, sizeof(line), "%d waiting", waiting);
    const float tw = ImGui::CalcTextSize(line).x;
    // Centres the text under the 190-wide button, two units below its 46 height: a text 60 wide
    // starts 65 units in.
    ImGui::SetCursorScreenPos(ImVec2(right + (190.0f - tw) * 0.5f, row_top + 48.0f));
    np_text_colored(t.text_muted, line);
  }
}

void draw_netplay_network_settings_modal(LauncherModel *m, const LauncherTheme *theme) {
  const KorvexLauncherCNetplayCallbacks *np = np_table(m);
  if (!np) return;
  // Nothing was opened when this returns false, so EndPopup must be reached only past this point.
  if (!np_begin_modal("Network Settings", m->network_settings_open, 520)) return;
  np_text_colored(theme->text_muted, "Lobby server URL");
  ImGui::SetNextItemWidth(440);
  const bool enter = ImGui::InputText("##lobby_server_url", m->lobby_url_edit, sizeof(m->lobby_url_edit),
                                      ImGuiInputTextFlags_EnterReturnsTrue);
  if (ImGui::Button(tr("Cancel"), ImVec2(120, 0))) {
    // Puts the URL in use back in the field, dropping whatever was typed.
    const char *url = np->get_lobby_url ? np->get_lobby_url(np->user_data) : nullptr;
    snprintf(m->lobby_url_edit, sizeof(m->lobby_url_edit), "%s", url ? url : "");
    m->network_settings_open = false;
  }
  ImGui::SameLine();
  // Read once, so the disabled state of Save and the test below agree.
  const bool empty = m->lobby_url_edit[0] == 0;
  ImGui::BeginDisabled(empty);
  const bool save = ImGui::Button(tr("Save"), ImVec2(120, 0));
  ImGui::EndDisabled();
  // Enter in the text field doesn't go through the Save button, so the empty check is needed here
  // as well. The URL is set before the settings are saved and the connection is made, because both
  // steps depend on the new value.
  if ((save || enter) && !empty) {
    if (np->set_lobby_url) np->set_lobby_url(np->user_data, m->lobby_url_edit);
    np_save_network_settings(m);
    np_connect_and_list(m);
    m->network_settings_open = false;
  }
  ImGui::EndPopup();
}
