/*
 * Answers the launcher's netplay callbacks from a single in-memory State, with no server or
 * network behind it. A test sets fields in state(), hands the launcher a table(), and later checks
 * calls() and last_args(). Callbacks log their slot name and arguments before doing anything else,
 * then return what the test chose; some also make the small state change a real call would lead
 * to. Nothing happens by itself, so events such as a pending match or a swap request appear only
 * when the test sets them. Call reset() between tests, since everything shares that one State.
 */
#include "tests/launcher/fake_netplay.h"

#include <cstdio>
#include <cstring>
#include <set>

namespace fakenp {
namespace {

// Tables hold this object's address. reset() assigns into it instead of replacing it, so tables
// handed out earlier keep working.
State s_state;
// Kept outside State so that reset() doesn't empty it: each slot name is printed at most once per
// process, not once per test.
std::set<std::string> s_seen;

State &S(void *ud) { return *static_cast<State *>(ud); }

// Quotes strings so the log tells a null pointer (null) from an empty string ("").
std::string text(const char *s) { return s ? std::string("\"") + s + "\"" : "null"; }
std::string num(long v) { return std::to_string(v); }

void note(State &st, const char *slot, std::string args = "") {
  st.log.push_back({slot, args});
  // The flag is tested first, so names are remembered only while printing is on. insert().second
  // is true just for a name not yet in the set.
  if (st.print_first_calls && s_seen.insert(slot).second) {
    printf("[fake-netplay] first call: %s\n", slot);
    // Flushed at once so the line isn't lost in the buffer if the test crashes next.
    fflush(stdout);
  }
}

// snprintf cuts to N - 1 characters and always terminates: "abcdef" into char[4] becomes "abc".
// Since src is a std::string, a null pointer must be replaced before the call, as chat_send does.
template <size_t N>
void put(char (&dst)[N], const std::string &src) {
  snprintf(dst, N, "%s", src.c_str());
}

// With join_enters_lobby off, creating or joining reports success while in_lobby stays as it was,
// so a test can hold the launcher between the two.
void enter_lobby(State &st) {
  if (st.join_enters_lobby) st.in_lobby = true;
}

// Server.
const char *get_lobby_url(void *ud) {
  note(S(ud), "get_lobby_url");
  // Points into State's own string, so it is good only until set_lobby_url or reset() changes that
  // string.
  return S(ud).lobby_url.c_str();
}
int set_lobby_url(void *ud, const char *url) {
  note(S(ud), "set_lobby_url", text(url));
  S(ud).lobby_url = url ? url : "";
  return 0;
}
int connect(void *ud) {
  note(S(ud), "connect");
  // The call returns 0 either way; failure shows only through is_connected. The connecting flag
  // isn't touched here, so a test sets it by hand.
  if (S(ud).connect_succeeds) S(ud).connected = true;
  return 0;
}
int is_connected(void *ud) {
  note(S(ud), "is_connected");
  return S(ud).connected;
}
int is_connecting(void *ud) {
  note(S(ud), "is_connecting");
  return S(ud).connecting;
}
// Only logs. State never advances on a poll, so a test makes the change itself between frames.
void poll(void *ud) { note(S(ud), "poll"); }
int set_player_name(void *ud, const char *name) {
  note(S(ud), "set_player_name", text(name));
  S(ud).player_name = name ? name : "";
  return 0;
}
const char *default_player_name(void *ud) {
  note(S(ud), "default_player_name");
  return S(ud).default_name.c_str();
}
int request_lobby_list(void *ud) {
  note(S(ud), "request_lobby_list");
  // Joins once as a side effect of a list request. Clearing the flag stops a later request from
  // joining again after the player leaves; if already in a lobby, the flag stays set for a later
  // request.
  if (S(ud).list_request_joins && !S(ud).in_lobby) {
    S(ud).in_lobby = true;
    S(ud).list_request_joins = false;
  }
  return 0;
}
// Reading doesn't clear the text; it stays until clear_last_error or the test empties it.
const char *last_error(void *ud) {
  note(S(ud), "last_error");
  return S(ud).last_error.c_str();
}
void clear_last_error(void *ud) {
  note(S(ud), "clear_last_error");
  S(ud).last_error.clear();
}

// Lobbies.
int lobby_count(void *ud) {
  note(S(ud), "lobby_count");
  return (int)S(ud).lobbies.size();
}
int get_lobby(void *ud, int index, KorvexLauncherCNetplayLobby *out) {
  note(S(ud), "get_lobby", num(index));
  // The index getters in this file share this rule: out of range returns 0 and leaves out
  // untouched.
  if (index < 0 || index >= (int)S(ud).lobbies.size()) return 0;
  *out = S(ud).lobbies[(size_t)index];
  return 1;
}
int create_lobby(void *ud, const char *name, const char *endpoint, const char *password, const HostSettings *,
                 int lan_only, int max_players) {
  // The arguments become one string in parameter order, for example "Room", "", null, 0, 4 for an
  // empty endpoint and no password. The host settings aren't logged.
  note(S(ud), "create_lobby",
       text(name) + ", " + text(endpoint) + ", " + text(password) + ", " + num(lan_only) + ", " + num(max_players));
  // 0 means success. The host flag is set even when join_enters_lobby keeps the player outside the
  // lobby.
  if (S(ud).create_result == 0) {
    enter_lobby(S(ud));
    S(ud).is_host = true;
  }
  return S(ud).create_result;
}
int join_lobby(void *ud, const KorvexLauncherCNetplayLobby *lobby, const char *endpoint, const char *password,
               const char *bind) {
  note(S(ud), "join_lobby",
       std::string(lobby ? "lobby" : "address") + ", " + text(endpoint) + ", " + text(password) + ", " + text(bind));
  if (S(ud).join_result == 0) enter_lobby(S(ud));
  return S(ud).join_result;
}
void set_list_scope(void *ud, int scope) { note(S(ud), "set_list_scope", num(scope)); }
int check_name(void *ud, const char *name) {
  note(S(ud), "check_name", text(name));
  return S(ud).name_ok;
}
int link_supported(void *ud) {
  note(S(ud), "link_supported");
  return S(ud).link_supported;
}
int lobby_type(void *ud) {
  note(S(ud), "lobby_type");
  return S(ud).lobby_type;
}
void set_lobby_type(void *ud, int type) {
  note(S(ud), "set_lobby_type", num(type));
  S(ud).lobby_type = type;
}
int allow_spectators(void *ud) {
  note(S(ud), "allow_spectators");
  return S(ud).allow_spectators;
}
void set_allow_spectators(void *ud, int on) {
  note(S(ud), "set_allow_spectators", num(on));
  // The log keeps the number as passed, while State keeps only on or off: 5 is logged as 5 and
  // stored as 1.
  S(ud).allow_spectators = on != 0;
}

// Addresses.
int primary_lan_address(void *ud, char *buffer, int size) {
  note(S(ud), "primary_lan_address");
  // An empty string in State stands for an unknown address: the call returns 0 and leaves the
  // buffer alone. Otherwise snprintf cuts the text to size.
  if (S(ud).primary_lan.empty()) return 0;
  snprintf(buffer, (size_t)size, "%s", S(ud).primary_lan.c_str());
  return 1;
}
int public_address(void *ud, char *buffer, int size) {
  note(S(ud), "public_address");
  if (S(ud).public_ip.empty()) return 0;
  snprintf(buffer, (size_t)size, "%s", S(ud).public_ip.c_str());
  return 1;
}
int local_address(void *ud, int index, NetplayLocalAddress *out) {
  note(S(ud), "local_address", num(index));
  if (index < 0 || index >= (int)S(ud).addresses.size()) return 0;
  *out = S(ud).addresses[(size_t)index];
  return 1;
}

// Room.
int leave_lobby(void *ud) {
  note(S(ud), "leave_lobby");
  S(ud).in_lobby = false;
  return 0;
}
int in_lobby(void *ud) {
  note(S(ud), "in_lobby");
  return S(ud).in_lobby;
}
int is_host(void *ud) {
  note(S(ud), "is_host");
  return S(ud).is_host;
}
int member_count(void *ud) {
  note(S(ud), "member_count");
  return (int)S(ud).members.size();
}
int get_member(void *ud, int index, KorvexLauncherCNetplayMember *out) {
  note(S(ud), "get_member", num(index));
  if (index < 0 || index >= (int)S(ud).members.size()) return 0;
  *out = S(ud).members[(size_t)index];
  return 1;
}
// The member list isn't reordered, whatever the result. A test that wants to see the new order
// edits members itself.
int move_member(void *ud, int from, int to) {
  note(S(ud), "move_member", num(from) + ", " + num(to));
  return S(ud).move_result;
}
// The member stays in the list; only the log shows the kick.
int kick(void *ud, int slot) {
  note(S(ud), "kick", num(slot));
  return 0;
}
int lobby_max_players(void *ud) {
  note(S(ud), "lobby_max_players");
  return S(ud).max_players;
}
int request_seat(void *ud, int slot) {
  note(S(ud), "request_seat", num(slot));
  return S(ud).seat_result;
}
int request_swap(void *ud, int slot) {
  note(S(ud), "request_swap", num(slot));
  return S(ud).swap_result;
}
// The request stays pending however often it is read, until answer_swap clears it.
int incoming_swap(void *ud, char *name, int size, int *slot) {
  note(S(ud), "incoming_swap");
  if (!S(ud).swap_pending) return 0;
  snprintf(name, (size_t)size, "%s", S(ud).swap_from.c_str());
  *slot = S(ud).swap_slot;
  return 1;
}
void answer_swap(void *ud, int accept) {
  note(S(ud), "answer_swap", num(accept));
  // Accepting and refusing both end the request; the answer itself is found only in the log.
  S(ud).swap_pending = false;
}
int swap_status(void *ud) {
  note(S(ud), "swap_status");
  return S(ud).swap_status;
}
void clear_swap_status(void *ud) {
  note(S(ud), "clear_swap_status");
  S(ud).swap_status = 0;
}
int spectators_enabled(void *ud) {
  note(S(ud), "spectators_enabled");
  return S(ud).spectators_enabled;
}
int spectator_slots(void *ud) {
  note(S(ud), "spectator_slots");
  return S(ud).spectator_slots;
}
// The index is logged but doesn't change the answer, so every index gets the same base.
int spectator_seat_base(void *ud, int index) {
  note(S(ud), "spectator_seat_base", num(index));
  return S(ud).spectator_base;
}
int host_can_spectate(void *ud) {
  note(S(ud), "host_can_spectate");
  return S(ud).host_can_spectate;
}
void set_memcard_offer(void *ud, int state, int offer) {
  note(S(ud), "set_memcard_offer", num(state) + ", " + num(offer));
}
int memcard_sharing_enabled(void *ud) {
  note(S(ud), "memcard_sharing_enabled");
  return 1;
}
void set_guest_memcards(void *ud, int on) { note(S(ud), "set_guest_memcards", num(on)); }

// Match.
void set_match_flag(void *ud, int on) {
  note(S(ud), "set_match_flag", num(on));
  S(ud).match_flag = on;
}
// One flag answers every value of which; the log shows which one was asked for.
int match_flag_query(void *ud, int which) {
  note(S(ud), "match_flag_query", num(which));
  return S(ud).match_flag;
}
// Success here doesn't make a match pending. The test sets match_pending and session to move on to
// take_match_start.
int start_match(void *ud, const HostSettings *) {
  note(S(ud), "start_match");
  return S(ud).start_result;
}
int match_start_pending(void *ud) {
  note(S(ud), "match_start_pending");
  return S(ud).match_pending;
}
int take_match_start(void *ud, KorvexLauncherCNetplaySession *out) {
  note(S(ud), "take_match_start");
  // Taking the session doesn't consume it. Each call returns the same one until ack_match_start
  // clears match_pending, so a launcher that never acknowledges sees the start again.
  if (!S(ud).match_pending) return 0;
  *out = S(ud).session;
  return 1;
}
void ack_match_start(void *ud) {
  note(S(ud), "ack_match_start");
  S(ud).match_pending = false;
}
int get_input_delay(void *ud) {
  note(S(ud), "get_input_delay");
  return S(ud).input_delay;
}
void set_input_delay(void *ud, int frames) {
  note(S(ud), "set_input_delay", num(frames));
  S(ud).input_delay = frames;
}
int get_rollback(void *ud) {
  note(S(ud), "get_rollback");
  return S(ud).rollback;
}
void set_rollback(void *ud, int on) {
  note(S(ud), "set_rollback", num(on));
  S(ud).rollback = on;
}
int get_input_prediction(void *ud) {
  note(S(ud), "get_input_prediction");
  return S(ud).input_prediction;
}
void set_input_prediction(void *ud, int frames) {
  note(S(ud), "set_input_prediction", num(frames));
  S(ud).input_prediction = frames;
}
int get_multitap_analog(void *ud) {
  note(S(ud), "get_multitap_analog");
  return S(ud).multitap_analog;
}
void set_multitap_analog(void *ud, int on) {
  note(S(ud), "set_multitap_analog", num(on));
  S(ud).multitap_analog = on;
}

// Chat.
int chat_send(void *ud, const char *slot, std::vector<ChatLine> &lines, const char *msg) {
  note(S(ud), slot, text(msg));
  if (S(ud).chat_send_result == 0) {
    ChatLine line{};
    put(line.sender, S(ud).player_name.empty() ? "me" : S(ud).player_name);
    put(line.text, msg ? msg : "");
    line.self = 1;
    // Numbering continues from the last line, including lines the test added: after sequence 7
    // comes 8, and an empty list starts at 1.
    line.sequence = lines.empty() ? 1 : lines.back().sequence + 1;
    lines.push_back(line);
  }
  return S(ud).chat_send_result;
}
int lobby_chat_send(void *ud, const char *msg) { return chat_send(ud, "lobby_chat_send", S(ud).lobby_chat, msg); }
int lobby_chat_count(void *ud) {
  note(S(ud), "lobby_chat_count");
  return (int)S(ud).lobby_chat.size();
}
int lobby_chat_get(void *ud, int index, ChatLine *out) {
  note(S(ud), "lobby_chat_get", num(index));
  if (index < 0 || index >= (int)S(ud).lobby_chat.size()) return 0;
  *out = S(ud).lobby_chat[(size_t)index];
  return 1;
}
int server_chat_send(void *ud, const char *msg) { return chat_send(ud, "server_chat_send", S(ud).server_chat, msg); }
int server_chat_count(void *ud) {
  note(S(ud), "server_chat_count");
  return (int)S(ud).server_chat.size();
}
int server_chat_get(void *ud, int index, ChatLine *out) {
  note(S(ud), "server_chat_get", num(index));
  if (index < 0 || index >= (int)S(ud).server_chat.size()) return 0;
  *out = S(ud).server_chat[(size_t)index];
  return 1;
}
int online_count(void *ud) {
  note(S(ud), "online_count");
  return (int)S(ud).online.size();
}
int get_online_player(void *ud, int index, NetplayOnlinePlayer *out) {
  note(S(ud), "get_online_player", num(index));
  if (index < 0 || index >= (int)S(ud).online.size()) return 0;
  *out = S(ud).online[(size_t)index];
  return 1;
}

// Sign-in.
int signin_offered(void *ud) {
  note(S(ud), "signin_offered");
  return S(ud).signin_offered;
}
// Returns the chosen result without touching account_state, so the test moves the sign-in forward
// by setting that field.
int begin_signin(void *ud) {
  note(S(ud), "begin_signin");
  return S(ud).begin_signin_result;
}
int account_state(void *ud) {
  note(S(ud), "account_state");
  return S(ud).account_state;
}
const char *account_name(void *ud) {
  note(S(ud), "account_name");
  return S(ud).account_name.c_str();
}
const char *account_handle(void *ud) {
  note(S(ud), "account_handle");
  return S(ud).account_handle.c_str();
}
const char *signin_error(void *ud) {
  note(S(ud), "signin_error");
  return S(ud).signin_error.c_str();
}
void sign_out(void *ud) {
  note(S(ud), "sign_out");
  // Only the state goes back to 0; account_name and account_handle keep their text.
  S(ud).account_state = 0;
}
int set_account_display_name(void *ud, const char *name) {
  note(S(ud), "set_account_display_name", text(name));
  return S(ud).display_name_result;
}

// Moderation.
int report_message(void *ud, const char *const *ids, int count, const char *reason, const char *note_text) {
  // Logs just the first id and the count: two ids starting with "line-4", reason "spam" and no
  // note give "line-4", 2, "spam", null. With a count of 0 the ids array isn't read.
  note(S(ud), "report_message",
       text(count > 0 ? ids[0] : nullptr) + ", " + num(count) + ", " + text(reason) + ", " + text(note_text));
  return S(ud).report_result;
}
void set_blocked_accounts(void *ud, const char *ids) {
  note(S(ud), "set_blocked_accounts", text(ids));
  S(ud).blocked = ids ? ids : "";
}

// Automatch.
int automatch_offered(void *ud) {
  note(S(ud), "automatch_offered");
  return S(ud).automatch_offered;
}
int automatch_queue_count(void *ud) {
  note(S(ud), "automatch_queue_count");
  return (int)S(ud).queues.size();
}
int get_automatch_queue(void *ud, int index, NetplayAutomatchQueue *out) {
  note(S(ud), "get_automatch_queue", num(index));
  if (index < 0 || index >= (int)S(ud).queues.size()) return 0;
  *out = S(ud).queues[(size_t)index];
  return 1;
}
int automatch_join(void *ud, const char *queue) {
  note(S(ud), "automatch_join", text(queue));
  // A refused join leaves the previous state in place.
  if (S(ud).automatch_join_result == 0) S(ud).automatch_state = kNpAutomatchQueued;
  return S(ud).automatch_join_result;
}
void automatch_leave(void *ud) {
  note(S(ud), "automatch_leave");
  S(ud).automatch_state = kNpAutomatchIdle;
}
int automatch_state(void *ud) {
  note(S(ud), "automatch_state");
  return S(ud).automatch_state;
}
int automatch_seconds(void *ud) {
  note(S(ud), "automatch_seconds");
  return S(ud).automatch_seconds;
}
int automatch_waiting(void *ud) {
  note(S(ud), "automatch_waiting");
  return S(ud).automatch_waiting;
}
int get_match_offer(void *ud, NetplayMatchOffer *out) {
  note(S(ud), "get_match_offer");
  // The offer stays available until the test clears has_offer; answer_match_offer only logs the
  // answer.
  if (!S(ud).has_offer) return 0;
  *out = S(ud).offer;
  return 1;
}
void answer_match_offer(void *ud, int accept) { note(S(ud), "answer_match_offer", num(accept)); }
const char *automatch_error(void *ud) {
  note(S(ud), "automatch_error");
  return S(ud).automatch_error.c_str();
}

}  // namespace

State &state() { return s_state; }

void reset() {
  // The print flag is a setting for the whole run, so it is carried over while the log and all
  // other fields return to their defaults.
  const bool print = s_state.print_first_calls;
  s_state = State{};
  s_state.print_first_calls = print;
}

KorvexLauncherCNetplayCallbacks table() {
  KorvexLauncherCNetplayCallbacks t{};
  t.user_data = &s_state;
// Pairs each slot in the list with the function of the same name above. A slot added to the list
// without a function here therefore fails to compile instead of staying null.
#define FAKENP_FILL(result, name, params) t.name = name;
  KORVEX_NETPLAY_SLOTS(FAKENP_FILL)
#undef FAKENP_FILL
  return t;
}

// Built once from the same slot list as table(), so a test can loop over every slot by name and
// offset without keeping its own list.
const std::vector<Slot> &slots() {
  static const std::vector<Slot> list = {
#define FAKENP_SLOT(result, name, params) {#name, offsetof(KorvexLauncherCNetplayCallbacks, name)},
      KORVEX_NETPLAY_SLOTS(FAKENP_SLOT)
#undef FAKENP_SLOT
  };
  return list;
}

// Clears one slot in the caller's table to stand for a callback that isn't offered. The slots have
// different function types, so a null pointer's bytes are copied in at the offset; the assert
// checks that a plain function pointer is the same size as a slot.
void null_slot(KorvexLauncherCNetplayCallbacks *t, const Slot &slot) {
  void (*none)() = nullptr;
  static_assert(sizeof(none) == sizeof(t->poll));
  memcpy(reinterpret_cast<char *>(t) + slot.offset, &none, sizeof(none));
}

int calls(const std::string &slot) {
  int n = 0;
  // The comparison adds 1 for each match, so the total counts calls since the log was last
  // cleared.
  for (const Call &c : s_state.log) n += c.slot == slot;
  return n;
}

// Searches from the newest call backwards. An empty result means either no call or a call without
// arguments; calls() tells the two apart.
std::string last_args(const std::string &slot) {
  for (auto it = s_state.log.rbegin(); it != s_state.log.rend(); ++it)
    if (it->slot == slot) return it->args;
  return "";
}

KorvexLauncherCNetplayLobby lobby(const char *endpoint, const char *name, int players, int max_players) {
  KorvexLauncherCNetplayLobby l{};
  put(l.endpoint, endpoint);
  put(l.name, name);
  l.players = players;
  l.max_players = max_players;
  // A fixed latency, so tests that compare it get the same number each time; change the returned
  // value if another is needed.
  l.latency_ms = 30;
  return l;
}

KorvexLauncherCNetplayMember member(int seat, const char *name, bool self, bool host, int latency) {
  KorvexLauncherCNetplayMember m{};
  m.seat = seat;
  put(m.name, name);
  // The account id follows from the name, so "P1" always gets "acct-P1" and two members with one
  // name share an account.
  put(m.account_id, std::string("acct-") + name);
  m.self = self;
  m.host = host;
  m.latency_ms = latency;
  m.mods_ready = 1;
  return m;
}

ChatLine chat(int sequence, const char *sender, const char *body, const char *account, bool self, bool system) {
  ChatLine c{};
  put(c.sender, sender);
  put(c.text, body);
  put(c.account_id, account);
  // The line id follows from the sequence: 7 gives "line-7", which is the form to expect in
  // report_message's log.
  put(c.line_id, std::string("line-") + std::to_string(sequence));
  c.sequence = sequence;
  c.self = self;
  c.system = system;
  return c;
}

NetplayOnlinePlayer online_player(const char *name, const char *account, bool self) {
  NetplayOnlinePlayer p{};
  put(p.name, name);
  put(p.account_id, account);
  p.is_self = self;
  return p;
}

}  // namespace fakenp
