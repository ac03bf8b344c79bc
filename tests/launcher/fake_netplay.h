// A scripted netplay back end for the launcher's netplay screens: every slot
// of the host table answers from the State below and records its call.
// One back end per process (the launcher calls it from one thread).
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "launcher/model/launcher_netplay_host.h"

namespace fakenp {

struct Call {
  std::string slot;
  std::string args;  // the arguments as text, ", " between them
};

struct State {
  // Server.
  std::string lobby_url = "lobby.test:7000";
  bool connected = false;
  bool connecting = false;
  bool connect_succeeds = false;  // connect() makes connected true
  std::string default_name = "Guest";
  std::string last_error;
  // Lobbies and the room.
  std::vector<KorvexLauncherCNetplayLobby> lobbies;
  std::vector<KorvexLauncherCNetplayMember> members;
  bool in_lobby = false;
  bool join_enters_lobby = true;     // a successful join or create sets in_lobby
  bool list_request_joins = false;  // the first lobby-list request joins a lobby
  bool is_host = false;
  int max_players = 0;
  bool spectators_enabled = false;
  int spectator_slots = 0;
  int spectator_base = 0;
  bool host_can_spectate = false;
  int swap_status = 0;
  bool swap_pending = false;
  std::string swap_from;
  int swap_slot = -1;
  int lobby_type = 0;
  bool link_supported = false;
  bool allow_spectators = false;
  bool name_ok = true;  // check_name's answer
  // Results of actions (0 success).
  int join_result = 0;
  int create_result = 0;
  int move_result = 0;
  int seat_result = 0;
  int swap_result = 0;
  int start_result = 0;
  int report_result = 0;
  int chat_send_result = 0;
  int automatch_join_result = 0;
  int begin_signin_result = 0;
  int display_name_result = 0;
  // Addresses.
  std::vector<NetplayLocalAddress> addresses;
  std::string primary_lan;
  std::string public_ip;
  // Match.
  bool match_pending = false;
  KorvexLauncherCNetplaySession session{};
  int input_delay = 0;
  int input_prediction = 0;
  int rollback = 1;
  int multitap_analog = 0;
  int match_flag = 0;
  // Chat and players.
  std::vector<ChatLine> lobby_chat;
  std::vector<ChatLine> server_chat;
  std::vector<NetplayOnlinePlayer> online;
  // Sign-in.
  bool signin_offered = false;
  int account_state = 0;
  std::string account_name;
  std::string account_handle;
  std::string signin_error;
  // Automatch.
  bool automatch_offered = true;
  std::vector<NetplayAutomatchQueue> queues;
  int automatch_state = 0;
  int automatch_seconds = 0;
  int automatch_waiting = 0;
  bool has_offer = false;
  NetplayMatchOffer offer{};
  std::string automatch_error;
  // What the launcher told the back end.
  std::string blocked;
  std::string player_name;
  // Every call, in order; first calls are printed with print_first_calls.
  std::vector<Call> log;
  bool print_first_calls = false;
};

State &state();
// A fresh State (the log emptied).
void reset();
// The table with every slot filled; its user data is the State.
KorvexLauncherCNetplayCallbacks table();

// The slots by name and their place in the table, for the tests that take
// one slot away at a time.
struct Slot {
  const char *name;
  size_t offset;
};
const std::vector<Slot> &slots();
void null_slot(KorvexLauncherCNetplayCallbacks *table, const Slot &slot);

int calls(const std::string &slot);
std::string last_args(const std::string &slot);  // "" when never called

// Record helpers.
KorvexLauncherCNetplayLobby lobby(const char *endpoint, const char *name, int players, int max_players);
KorvexLauncherCNetplayMember member(int seat, const char *name, bool self = false, bool host = false,
                                    int latency = 20);
ChatLine chat(int sequence, const char *sender, const char *text, const char *account = "acct",
              bool self = false, bool system = false);
NetplayOnlinePlayer online_player(const char *name, const char *account, bool self = false);

}  // namespace fakenp
