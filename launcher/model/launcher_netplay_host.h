// The netplay back end an embedding host may supply: a table of operations
// (user data first to every one) and the records they fill. A null slot
// means the operation is not offered; the launcher then takes false, 0 or an
// empty text. Out-records are zero-filled by the launcher before each call;
// fetch operations answer non-zero when they wrote one, action operations 0
// on success. Only the launcher's main thread calls them. This desktop's
// start-up supplies no table.
#pragma once
#include <cstddef>
#include <cstdint>

// Only pointers to it pass through the table, in create_lobby and start_match, so the incomplete
// type is enough here. A back end that reads the settings needs the full definition.
struct HostSettings;

// One listed lobby, written by get_lobby for an index and accepted by join_lobby as the lobby to
// enter. Because the launcher zero-fills it first, a field the back end leaves alone reads as 0 or
// as an empty text.
struct KorvexLauncherCNetplayLobby {
  char endpoint[40];  // LAN lobbies: "lan:" and host:port
  // Holds up to 159 bytes and the terminator. A back end that stops there keeps the closing zero
  // left by the launcher's fill.
  char name[160];
  int32_t players;
  int32_t max_players;
  int32_t password_required;
  // Zero counts as a measured 0 ms, so a back end without a measurement has to write a negative
  // value; the zero fill alone does not express it.
  int32_t latency_ms;  // negative: not measured
  // The 0 of an untouched record falls under standard.
  int32_t lobby_type;  // 1 linked consoles, else standard
  // Three characters and a terminator. Its four bytes, offsets 220 to 223, keep the integers after
  // it aligned without padding.
  char country[4];
  int32_t spectators_allowed;
  int32_t max_spectators;
  int32_t spectators;
};
// The texts take 40 + 160 + 4 bytes and the eight integers 32, which makes 236 with no padding. A
// field added or resized on its own stops the build here, before a host and the launcher can
// disagree about the layout. Swapping two integers keeps the total and is not caught.
static_assert(sizeof(KorvexLauncherCNetplayLobby) == 236);

// One player known to the server, written by get_online_player. The yes-or-no fields are int32_t,
// as in the other records, so their width is fixed and they need no padding between them.
struct NetplayOnlinePlayer {
  char name[64];
  char account_id[40];
  char country[4];
  char lobby_name[64];
  int32_t in_lobby;
  int32_t hosting;
  int32_t is_self;
};
// 64 + 40 + 4 + 64 bytes of text come to 172, and three integers bring it to 184.
static_assert(sizeof(NetplayOnlinePlayer) == 184);

// One address of this machine, written by local_address for an index. The launcher model keeps up
// to eight of them in host_addresses, and its preferred_ip field is also 64 bytes, so a chosen
// address fits there uncut.
struct NetplayLocalAddress {
  char address[64];
  char label[64];
};
// Two character arrays of 64 bytes; with no integer in it the record has an alignment of one.
static_assert(sizeof(NetplayLocalAddress) == 128);

// One seat of the room, written by get_member for an index. Free seats can be reported too, so a
// member record does not by itself mean that a player is present: the name has to be checked
// first.
struct KorvexLauncherCNetplayMember {
  // Not the index given to get_member. The room operations move_member, kick, request_seat and
  // request_swap take slot numbers, so this is the value to pass on, even where the list order
  // differs from the seat order.
  int32_t seat;  // absolute slot number
  char name[64];  // empty: the seat is free
  char account_id[40];
  int32_t mods_ready;
  int32_t host;
  // As with a lobby, an unmeasured connection needs an explicit negative value, since the zero
  // fill reads as 0 ms.
  int32_t latency_ms;  // negative: not measured
  int32_t self;
  // The disc console's fields.
  int32_t bios_reported;
  int32_t has_bios_dump;
  int32_t uses_openbios;
  int32_t spectator;
  int32_t card_capable;
  int32_t has_card;
  int32_t card_offered;
  char country[4];
};
// Texts take 64 + 40 + 4 = 108 bytes and the twelve integers 48, together 156. The country code
// comes last, at offset 152, and still ends the record on a four-byte boundary.
static_assert(sizeof(KorvexLauncherCNetplayMember) == 156);

// A started match as the game receives it (HostSettings::netplay_match_start).
struct KorvexLauncherCNetplaySession {
  // A zero-filled record therefore stands for no match.
  int32_t active;      // non-zero: a match was started
  // Zero is the first seat, not a missing one, so a back end that cannot tell the seat must write
  // a negative value over the launcher's zero fill.
  int32_t local_seat;  // 0-based, negative when unknown
  // Opaque to the launcher's own types. It starts at offset 8 in a record aligned to four bytes
  // only, so a back end should copy its structure in and out with memcpy; a pointer cast could
  // give a misaligned object.
  uint8_t data[228];   // the back end's own part
};
// 4 + 4 + 228 = 236. If a field is added before the data, the array has to shrink by the same
// amount to keep this size.
static_assert(sizeof(KorvexLauncherCNetplaySession) == 236);

// One automatch queue on offer, written by get_automatch_queue. The id is what automatch_join
// takes, so it must be filled even when a label is given for display.
struct NetplayAutomatchQueue {
  char id[48];
  char label[64];  // the id is shown when empty
  char description[128];
  char release[52];
};
// 48 + 64 + 128 + 52 = 292, all of it text.
static_assert(sizeof(NetplayAutomatchQueue) == 292);

// A proposed opponent, written by get_match_offer and accepted or declined through
// answer_match_offer. The answer carries no identifier of the offer, only yes or no, so it can
// refer only to the offer the back end currently holds.
struct NetplayMatchOffer {
  char opponent[64];
  char handle[64];
  char country[4];
  char queue[64];
  int32_t latency_ms;  // negative: not measured
  int32_t seconds_left;
};
// Four texts of 64 + 64 + 4 + 64 = 196 bytes and two integers make 204.
static_assert(sizeof(NetplayMatchOffer) == 204);

// One chat line, shared by lobby_chat_get and server_chat_get. The record does not say which chat
// it came from, so the caller has to keep the two apart, as the launcher model does with its
// separate lobby_chat_seq and server_chat_seq.
struct ChatLine {
  char sender[64];
  // report_message takes an array of these ids, so one report can cover several lines. The model's
  // report_line_id has the same 40 bytes and holds an id uncut.
  char line_id[40];  // what a report names
  char account_id[40];
  // The same capacity as the model's two chat input fields, so a typed line of up to 255 bytes
  // fits with its terminator.
  char text[256];
  int32_t self;
  int32_t system;  // a notice of the room
  int32_t sequence;
};
// 64 + 40 + 40 + 256 = 400 bytes of text and three integers make 412.
static_assert(sizeof(ChatLine) == 412);

// Account states.
inline constexpr int kNpAccountNone = 0;
// The launcher takes 0 for a null slot, so a table without account_state reads as kNpAccountNone
// and never as one of the states from here on.
inline constexpr int kNpAccountSigningIn = 1;
inline constexpr int kNpAccountSignedIn = 2;
inline constexpr int kNpAccountFailed = 3;
// Automatch states.
inline constexpr int kNpAutomatchIdle = 0;
// Likewise a null automatch_state slot reads as idle, because that state is 0.
inline constexpr int kNpAutomatchQueued = 1;
inline constexpr int kNpAutomatchOffer = 2;
inline constexpr int kNpAutomatchWaiting = 3;

// Every slot of the table: X(result, name, parameters after the user data).
#define KORVEX_NETPLAY_SLOTS(X)                                                                              \
  /* Server */                                                                                               \
  X(const char *, get_lobby_url, ())                                                                         \
  X(int, set_lobby_url, (const char *url))                                                                   \
  X(int, connect, ())                                                                                        \
  X(int, is_connected, ())                                                                                   \
  X(int, is_connecting, ())                                                                                  \
  X(void, poll, ())                                                                                          \
  X(int, set_player_name, (const char *name))                                                                \
  X(const char *, default_player_name, ())                                                                   \
  X(int, request_lobby_list, ())                                                                             \
  X(const char *, last_error, ())                                                                            \
  X(void, clear_last_error, ())                                                                              \
  /* Lobbies */                                                                                              \
  X(int, lobby_count, ())                                                                                    \
  X(int, get_lobby, (int index, KorvexLauncherCNetplayLobby *out))                                           \
  X(int, create_lobby,                                                                                       \
    (const char *name, const char *endpoint, const char *password, const HostSettings *settings, int lan_only, \
     int max_players))                                                                                       \
  /* lobby: a listed lobby, or null for an address typed by the player (endpoint "lan:host:port") */         \
  X(int, join_lobby,                                                                                         \
    (const KorvexLauncherCNetplayLobby *lobby, const char *endpoint, const char *password, const char *bind))  \
  X(void, set_list_scope, (int scope))                                                                       \
  X(int, check_name, (const char *name)) /* non-zero: the name may be used */                               \
  X(int, link_supported, ())                                                                                 \
  X(int, lobby_type, ())                                                                                     \
  X(void, set_lobby_type, (int type))                                                                        \
  X(int, allow_spectators, ())                                                                               \
  X(void, set_allow_spectators, (int on))                                                                    \
  /* Addresses */                                                                                            \
  X(int, primary_lan_address, (char *buffer, int size))                                                      \
  X(int, public_address, (char *buffer, int size))                                                           \
  X(int, local_address, (int index, NetplayLocalAddress *out))                                               \
  /* Room */                                                                                                 \
  X(int, leave_lobby, ())                                                                                    \
  X(int, in_lobby, ())                                                                                       \
  X(int, is_host, ())                                                                                        \
  X(int, member_count, ())                                                                                   \
  X(int, get_member, (int index, KorvexLauncherCNetplayMember *out))                                         \
  X(int, move_member, (int from_slot, int to_slot))                                                          \
  X(int, kick, (int slot))                                                                                   \
  X(int, lobby_max_players, ())                                                                              \
  X(int, request_seat, (int slot))                                                                           \
  X(int, request_swap, (int slot))                                                                           \
  X(int, incoming_swap, (char *name, int size, int *slot))                                                   \
  X(void, answer_swap, (int accept))                                                                         \
  X(int, swap_status, ())                                                                                    \
  X(void, clear_swap_status, ())                                                                             \
  X(int, spectators_enabled, ())                                                                             \
  X(int, spectator_slots, ())                                                                                \
  X(int, spectator_seat_base, (int index))                                                                   \
  X(int, host_can_spectate, ())                                                                              \
  X(void, set_memcard_offer, (int card_state, int offer))                                                    \
  X(int, memcard_sharing_enabled, ())                                                                        \
  X(void, set_guest_memcards, (int on))                                                                      \
  /* Match */                                                                                                \
  X(void, set_match_flag, (int on))                                                                          \
  X(int, match_flag_query, (int which))                                                                      \
  X(int, start_match, (const HostSettings *settings))                                                        \
  X(int, match_start_pending, ())                                                                            \
  X(int, take_match_start, (KorvexLauncherCNetplaySession *out))                                             \
  X(void, ack_match_start, ())                                                                               \
  X(int, get_input_delay, ())                                                                                \
  X(void, set_input_delay, (int frames))                                                                     \
  X(int, get_rollback, ())                                                                                   \
  X(void, set_rollback, (int on))                                                                            \
  X(int, get_input_prediction, ())                                                                           \
  X(void, set_input_prediction, (int frames))                                                                \
  X(int, get_multitap_analog, ())                                                                            \
  X(void, set_multitap_analog, (int on))                                                                     \
  /* Chat */                                                                                                 \
  X(int, lobby_chat_send, (const char *text))                                                                \
  X(int, lobby_chat_count, ())                                                                               \
  X(int, lobby_chat_get, (int index, ChatLine *out))                                                         \
  X(int, server_chat_send, (const char *text))                                                               \
  X(int, server_chat_count, ())                                                                              \
  X(int, server_chat_get, (int index, ChatLine *out))                                                        \
  X(int, online_count, ())                                                                                   \
  X(int, get_online_player, (int index, NetplayOnlinePlayer *out))                                           \
  /* Sign-in */                                                                                              \
  X(int, signin_offered, ())                                                                                 \
  X(int, begin_signin, ())                                                                                   \
  X(int, account_state, ())                                                                                  \
  X(const char *, account_name, ())                                                                          \
  X(const char *, account_handle, ())                                                                        \
  X(const char *, signin_error, ())                                                                          \
  X(void, sign_out, ())                                                                                      \
  X(int, set_account_display_name, (const char *name))                                                       \
  /* Moderation */                                                                                           \
  X(int, report_message, (const char *const *line_ids, int count, const char *reason, const char *note))     \
  X(void, set_blocked_accounts, (const char *ids))                                                           \
  /* Automatch */                                                                                            \
  X(int, automatch_offered, ())                                                                              \
  X(int, automatch_queue_count, ())                                                                          \
  X(int, get_automatch_queue, (int index, NetplayAutomatchQueue *out))                                       \
  X(int, automatch_join, (const char *queue_id))                                                             \
  X(void, automatch_leave, ())                                                                               \
  X(int, automatch_state, ())                                                                                \
  X(int, automatch_seconds, ())                                                                              \
  X(int, automatch_waiting, ())                                                                              \
  X(int, get_match_offer, (NetplayMatchOffer *out))                                                          \
  X(void, answer_match_offer, (int accept))                                                                  \
  X(const char *, automatch_error, ())

// Puts the user data in front of a slot's own parameters. __VA_OPT__ adds the comma only when
// there are some: () becomes (void *user_data), and (int slot) becomes (void *user_data, int
// slot). Without it an empty list would leave a trailing comma, which does not compile.
#define KORVEX_NETPLAY_ADD_USER_DATA(...) (void *user_data __VA_OPT__(, ) __VA_ARGS__)
// Turns one list entry into a function pointer field. params arrives with its parentheses, so
// writing it after the macro name forms the macro's call; the parentheses also keep commas between
// parameters from splitting the entry. X(int, kick, (int slot)) gives int (*kick)(void *user_data,
// int slot); and the semicolon belongs to the macro, so entries in the list need no separator.
#define KORVEX_NETPLAY_SLOT_FIELD(result, name, params) \
  result(*name) KORVEX_NETPLAY_ADD_USER_DATA params;

// The fields have no initial values, so a host should value-initialise the table with {} before
// setting the slots it supports; otherwise an unset slot in a local variable holds an
// indeterminate pointer instead of the null that marks it as not offered.
struct KorvexLauncherCNetplayCallbacks {
  // Passed as the first argument of the slots, which lets plain functions reach the back end's own
  // object without a global.
  void *user_data;
  // Fields follow the order of the list, so inserting, removing or reordering an entry moves the
  // slots after it. A host and the launcher have to be built against the same list.
  KORVEX_NETPLAY_SLOTS(KORVEX_NETPLAY_SLOT_FIELD)
};
