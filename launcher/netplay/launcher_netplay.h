// The netplay screens: the mode chooser (view 8), the sign-in page (view 9),
// the online page (view 3), the lobby room (view 7), their dialogs, the chat
// panel, the player menu and the shared service functions. Everything goes
// through the host's netplay table (launcher_netplay_host.h); every
// function returns at once while netplay is not enabled or there is no
// table, and a null slot is never called.
#pragma once
#include <cstddef>

#include "launcher/model/launcher_model.h"
#include "launcher/window/launcher_imgui_shim.h"
#include "services/launcher_theme.h"

// ---- Services shared by the screens (launcher_netplay_services.cpp) ----

// The netplay settings file (lobby server, advertised address and port).
extern const char *const kNpNetworkSettingsPath;

// The table when netplay is enabled, else null.
const KorvexLauncherCNetplayCallbacks *np_table(const LauncherModel *model);
// Writes the status line (cut to 159 characters).
void np_set_status(LauncherModel *model, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Services shared by the screens.
void np_connect_and_list(LauncherModel *model);
void np_join_selected(LauncherModel *model);
const char *np_effective_name(const LauncherModel *model);  // never null
void np_ingest_last_error(LauncherModel *model, const KorvexLauncherCNetplayCallbacks *table);
void np_refresh_host_ip(LauncherModel *model);
void np_open_name_modal(LauncherModel *model);
void np_automatch_queue(LauncherModel *model, const char *queue_id);
// The network settings file: written through a temporary file; read once
// per process by the online page (np_load_network_settings_once).
void np_save_network_settings(const LauncherModel *model);
void np_load_network_settings_once(LauncherModel *model);
// Lobby seats for a join: the lobby's maximum above 1, else the player count
// clamped to 2..8.
int np_join_seat_count(const LauncherModel *model, int lobby_max_players);
// The automatic input delay for the highest peer latency (rollback or
// delay-sync) and the automatic prediction for a delay.
int np_auto_input_delay(int highest_latency_ms, bool rollback);
int np_auto_input_prediction(int input_delay);
// 1 when the text is a decimal port number 1..65535.
bool np_port_text_valid(const char *text);
// Forgets the process-wide state of the netplay screens (the network
// settings read, the sign-in clocks, the room's settings sync, the seat
// swap cool-down, the last block list sent); tests start each case so.
void np_reset_process_state();

// ---- Pages and their parts (launcher_netplay_pages.cpp) ----

void draw_netplay_mode_page(LauncherModel *model, const LauncherTheme *theme);
void draw_netplay_signin_page(LauncherModel *model, const LauncherTheme *theme);
void draw_netplay(LauncherModel *model, const LauncherTheme *theme);
// The router's part: every frame before the body, the room view follows the
// back end's lobby state.
void np_router_lobby_switch(LauncherModel *model);
// The header's player-name button (views 3 and 8) at pos; its width.
inline constexpr float kNpNameButtonWidth = 170.0f;
void np_header_name_button(LauncherModel *model, const LauncherTheme *theme, float x, float y);
// The footer of view 3 in the footer row (x0, row top R, width W).
void draw_netplay_footer(LauncherModel *model, const LauncherTheme *theme, float x0, float row_top, float width);
// The display-choice combo of views 3, 7 and 8.
void np_display_choice(LauncherModel *model);

// ---- The lobby room (launcher_netplay_lobby.cpp) ----

void draw_lobby(LauncherModel *model, const LauncherTheme *theme);
// The footer of view 7, as draw_netplay_footer's of view 3.
void draw_lobby_footer(LauncherModel *model, const LauncherTheme *theme, float x0, float row_top, float width);
// The drag-and-drop drop rules of the seat tables (row slots are absolute).
struct LobbySnapshot {
  KorvexLauncherCNetplayMember seats[8];
  bool seat_used[8];
  KorvexLauncherCNetplayMember spectators[4];
  bool spectator_used[4];
  int seat_count;       // 2..8
  int spectator_slots;  // 0..4
  int first_spectator_seat;
  int seated;
  int missing_mods;
  bool is_host;
  bool link_lobby;
};
void np_lobby_snapshot(LauncherModel *model, const KorvexLauncherCNetplayCallbacks *table, LobbySnapshot *out);
struct LobbySeatView {
  const KorvexLauncherCNetplayMember *members;
  const bool *used;
  int count;
  int first_slot;
  bool spectators;
  const char *label;  // "P" or "S"
};
void np_lobby_drop(LauncherModel *model, const LobbySeatView *views, int view_count, int source_slot,
                   int target_slot, bool local_is_host);
void draw_lobby_seat_row(LauncherModel *model, const LauncherTheme *theme, const KorvexLauncherCNetplayCallbacks *table,
                         const LobbySeatView *view, int row, const LobbySeatView *views, int view_count,
                         bool local_is_host, float line_height);
void np_match_start(LauncherModel *model, const LobbySnapshot *snapshot);
void np_try_launch(LauncherModel *model);

// ---- Dialogs (launcher_netplay_modals.cpp, but for the two marked) ----

// Dialogs, drawn by the router every frame in its order: Player Name,
// Network Settings, Host Lobby, Join Lobby, Join Direct, Automatch (with
// Match found), Ignored & Blocked, Report Message (np_draw_modals).
void np_draw_modals(LauncherModel *model, const LauncherTheme *theme);
void draw_netplay_player_modal(LauncherModel *model, const LauncherTheme *theme);
void draw_netplay_network_settings_modal(LauncherModel *model, const LauncherTheme *theme);  // launcher_netplay_pages.cpp
void draw_netplay_host_modal(LauncherModel *model, const LauncherTheme *theme);
void draw_netplay_join_lobby_modal(LauncherModel *model, const LauncherTheme *theme);
void draw_netplay_join_direct_modal(LauncherModel *model, const LauncherTheme *theme);
void draw_netplay_automatch_modal(LauncherModel *model, const LauncherTheme *theme);
void draw_moderation_list_modal(LauncherModel *model, const LauncherTheme *theme);  // launcher_netplay_people.cpp
void draw_netplay_report_modal(LauncherModel *model, const LauncherTheme *theme);
// The dialog actions the modals run (also reached by Enter).
void np_host_create(LauncherModel *model, char *create_status, size_t size);
void np_join_direct(LauncherModel *model);
void np_join_password(LauncherModel *model);
void np_save_player_name(LauncherModel *model);
void np_send_report(LauncherModel *model);
// A read-only field whose text can be selected and copied.
void np_copyable_readonly_input(const char *id, char *text, size_t size, const LauncherTheme *theme);

// ---- Chat (launcher_netplay_chat.cpp) ----

struct ChatPanelIo {
  void *user_data;
  int (*send)(void *user_data, const char *text);
  int (*count)(void *user_data);
  int (*get)(void *user_data, int index, ChatLine *out);
};
void draw_chat_panel(LauncherModel *model, const LauncherTheme *theme, const ChatPanelIo *io, const char *id,
                     const char *title, const char *empty_note, const char *hint, const char *failure_text,
                     char *input, size_t input_size, int *last_sequence, bool *focus_request);
// Trims the input and sends it (restored from display form); empties it on
// success, writes the failure text to the status otherwise. False when
// nothing was sent.
bool np_chat_send(LauncherModel *model, const ChatPanelIo *io, char *input, const char *failure_text);

// ---- Players, and text and popups of every screen (launcher_netplay_people.cpp) ----

void np_player_menu(LauncherModel *model, const LauncherTheme *theme, const char *account_id, const char *name,
                    const char *line_id);
void np_draw_country_flag(const LauncherTheme *theme, const char *code);
void np_push_blocks(LauncherModel *model);
// Text in display form (emoji as glyphs), at most max_bytes of it.
void np_text(const char *text, size_t max_bytes, const ImVec4 *color = nullptr, bool wrapped = false);
void np_text_colored(const LauncherColor &color, const char *text, bool wrapped = false, float wrap_width = 0);
// A centred modal popup shown while `want` holds (opened when it turns on,
// closed when it turns off); true while its contents are to be drawn, then
// end it with ImGui::EndPopup. With close_box, the title bar's close button
// clears *close_box.
bool np_begin_modal(const char *name, bool want, float width, bool *close_box = nullptr);
