// The netplay screens' shared services over the scripted back end: error
// codes, connecting, joining, local addresses, the network settings file,
// the match start's automatic settings, the room's seats and seat moves,
// chat sending and the push of blocked accounts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "launcher/emoji/launcher_emoji_text.h"
#include "launcher/model/launcher_media.h"
#include "launcher/netplay/korvex_moderation.h"
#include "tests/launcher/fake_mod_host.h"
#include "tests/launcher/netplay_fixture.h"

namespace {

using launchertest::NetplayFixture;
using Netplay = NetplayFixture;

// The status line is blanked before each round so that a message left by the previous case can't
// satisfy the check. The last row shows the fallback: a code without a text of its own, such as
// "xyz", is appended to "Lobby error: " so the player still sees something.
TEST_F(Netplay, BackEndErrorCodesBecomeMessages) {
  struct Case {
    const char *code;
    const char *status;
  } cases[] = {
      {"password_invalid", "That password can't be used. Use a shorter one without control characters."},
      {"need_players", "Need two players before starting."},
      {"missing_endpoints", "Peer connection info missing — have guests rejoin, then retry Play."},
      {"relay_unavailable",
       "Lobby UDP SFU is unavailable. Fix INPUT_RELAY_* on the lobby server (online matches require it)."},
      {"host_slot_fixed", "Host stays in seat 1. Rearrange guests among the other seats."},
      {"not_host", "Only the host can start the match."},
      {"not_all_ready", "Lobby server is outdated (ready gate). Retry Play, or redeploy korvex-net-server main."},
      {"connect_timeout_ice",
       "Online connection timed out. Allow the game through your firewall, then rejoin and retry."},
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
      {"cooldown", "Matchmaking: Cooldown For Declining"},
      {"xyz", "Lobby error: xyz"},
  };
  for (const Case &c : cases) {
    st().last_error = c.code;
    m()->netplay_status[0] = 0;
    // The code is read through the callback table and cleared there in the same call, so an error
    // shows up once and doesn't overwrite later status texts on every poll.
    np_ingest_last_error(m(), &table_);
    EXPECT_STREQ(m()->netplay_status, c.status) << c.code;
    EXPECT_TRUE(st().last_error.empty()) << c.code << " is cleared at the back end";
  }
  // This code can carry its own wording. With automatch_error filled in, "Wait 30 s" takes the
  // place of "Cooldown For Declining" after the "Matchmaking: " prefix.
  st().last_error = "cooldown";
  st().automatch_error = "Wait 30 s";
  np_ingest_last_error(m(), &table_);
  EXPECT_STREQ(m()->netplay_status, "Matchmaking: Wait 30 s");

  // The two name codes go to their dialogs instead of the status line.
  m()->netplay_status[0] = 0;
  // A refused player name is also wiped from the settings, and the dialog is marked as opened by
  // the launcher and not by the player.
  st().last_error = "name_rejected";
  np_ingest_last_error(m(), &table_);
  EXPECT_STREQ(m()->settings.player_name, "");
  EXPECT_TRUE(m()->name_modal_open);
  EXPECT_TRUE(m()->name_modal_auto_opened);
  EXPECT_STREQ(m()->name_modal_error, "That name can't be used. Please pick another one.");
  // The status line isn't blanked between the two name codes, so the one check after them covers
  // both.
  st().last_error = "lobby_name_rejected";
  np_ingest_last_error(m(), &table_);
  EXPECT_TRUE(m()->host_modal_open);
  EXPECT_STREQ(m()->host_modal_error, "That lobby name can't be used. Please rename the lobby.");
  EXPECT_STREQ(m()->netplay_status, "");

  // Nothing to read: nothing happens.
  const int clears = fakenp::calls("clear_last_error");
  // The previous call already emptied last_error. The count of clear calls is compared with its
  // value just before, since the earlier codes in this test have added to it.
  np_ingest_last_error(m(), &table_);
  EXPECT_EQ(fakenp::calls("clear_last_error"), clears);
}

// SetUp empties the call log after building the model, so the call counts below start from zero
// and include nothing from the model's own start.
TEST_F(Netplay, ConnectingAndListingFollowTheConnectionState) {
  st().connected = true;
  // A marker text: np_connect_and_list would replace it if it wrote any status while already
  // connected.
  np_set_status(m(), "%s", "left alone");
  np_connect_and_list(m());
  EXPECT_STREQ(m()->netplay_status, "left alone") << "already connected";
  EXPECT_EQ(fakenp::calls("request_lobby_list"), 1);
  EXPECT_EQ(fakenp::calls("connect"), 0);
  // The test sets no player name, and "Guest" is what reaches the back end. The name is sent on
  // this path too, although no new connection is made.
  EXPECT_EQ(fakenp::last_args("set_player_name"), "\"Guest\"");
  EXPECT_TRUE(m()->lobby_list_started);

  st().connected = false;
  st().connecting = true;
  np_connect_and_list(m());
  EXPECT_EQ(fakenp::calls("connect"), 0) << "a connection under way is not started again";
  EXPECT_STREQ(m()->netplay_status, "Connecting to lobby server…");
  st().connecting = false;
  np_connect_and_list(m());
  EXPECT_EQ(fakenp::calls("connect"), 1);
  // One request from each of the three calls: the list is asked for when connected, while a
  // connection is under way, and right after one is started.
  EXPECT_EQ(fakenp::calls("request_lobby_list"), 3);
}

// The checks run in this order: is a lobby selected, does the index still exist, does the lobby
// want a password. Only then is join_lobby called, and its result decides the message: 0 is
// joined, and the negative codes tried here are failures.
TEST_F(Netplay, JoiningTheSelectedLobby) {
  // The "lan:" prefix of the id makes the first entry a LAN lobby, and the text after it becomes
  // the LAN endpoint. The last argument is the lobby's maximum of players, with 0 for none given.
  st().lobbies = {fakenp::lobby("lan:10.0.0.2:7777", "Den", 1, 0), fakenp::lobby("online-7", "Web", 1, 4)};
  // Without a password the first attempts on this lobby go straight to join_lobby; the flag is
  // turned on further down for the prompt.
  st().lobbies[1].password_required = 0;
  np_join_selected(m());
  EXPECT_STREQ(m()->netplay_status, "Select a lobby from the server list.");
  // Index 5 lies past the two entries, as can happen when the list shrinks after a selection. It
  // gets a message of its own and is not used to read the list.
  m()->selected_lobby = 5;
  np_join_selected(m());
  EXPECT_STREQ(m()->netplay_status, "Selected lobby is no longer available.");

  m()->selected_lobby = 0;
  // With no maximum in the lobby entry, this count is used and lifted from 1 to the lower bound of
  // 2.
  m()->player_count = 1;
  np_join_selected(m());
  EXPECT_TRUE(m()->in_lan_lobby);
  EXPECT_STREQ(m()->lan_endpoint, "10.0.0.2:7777");
  EXPECT_EQ(m()->lobby_seat_count, 2) << "no maximum: the player count clamped to 2..8";
  const std::string args = fakenp::last_args("join_lobby");
  EXPECT_EQ(args.rfind("lobby, \"lan:10.0.0.2:7777\", \"\", \"0.0.0.0:", 0), 0u) << args;

  m()->selected_lobby = 1;
  // The LAN flag and endpoint are still set from the join above. Joining an online lobby has to
  // reset both, or the room would still be treated as a LAN one.
  np_join_selected(m());
  EXPECT_FALSE(m()->in_lan_lobby);
  EXPECT_STREQ(m()->lan_endpoint, "");
  EXPECT_EQ(m()->lobby_seat_count, 4);

  // The scripted join_lobby returns this value. -3 has a text that points to the server list,
  // while -1 gets the general one.
  st().join_result = -3;
  np_join_selected(m());
  EXPECT_STREQ(m()->netplay_status,
               "No LAN/Direct IP lobby at that address. If the host is online, join from the server list.");
  st().join_result = -1;
  np_join_selected(m());
  EXPECT_STREQ(m()->netplay_status, "Could not join lobby.");

  // A password asks first.
  st().lobbies[1].password_required = 1;
  // A leftover from an earlier prompt, which has to be gone when the new prompt opens.
  strcpy(m()->join_password, "old");
  const int joins = fakenp::calls("join_lobby");
  // For a protected lobby np_join_selected only opens the prompt. The join itself is made by
  // np_join_password with the typed text, so the count of join_lobby calls must not move here.
  np_join_selected(m());
  EXPECT_TRUE(m()->join_password_open);
  EXPECT_STREQ(m()->join_password, "");
  EXPECT_EQ(fakenp::calls("join_lobby"), joins);
  st().join_result = -2;
  strcpy(m()->join_password, "pw");
  np_join_password(m());
  EXPECT_STREQ(m()->netplay_status, "Incorrect password.");
  // The position found equals the length of the text before it, which proves that the password is
  // the argument right after the lobby id.
  EXPECT_EQ(fakenp::last_args("join_lobby").find("\"pw\""), std::string("lobby, \"online-7\", ").size());
  st().join_result = 0;
  // Success closes the prompt and also removes "Incorrect password." from the status line, which
  // the failed attempt had left there.
  np_join_password(m());
  EXPECT_FALSE(m()->join_password_open);
  EXPECT_STREQ(m()->netplay_status, "");
}

TEST_F(Netplay, JoinDirectBuildsTheAddressEndpoint) {
  strcpy(m()->join_direct_host, "192.168.1.9");
  strcpy(m()->join_direct_port, "7790");
  // One above the upper bound, so the seat count is held at 8. The join of a listed lobby without
  // a maximum shows the lower end of the same range.
  m()->player_count = 9;
  // The typed host and port are joined and prefixed with "lan:" for the back end, and the request
  // is marked "address" instead of "lobby". The model keeps the endpoint without the prefix.
  np_join_direct(m());
  EXPECT_EQ(fakenp::last_args("join_lobby").rfind("address, \"lan:192.168.1.9:7790\", \"\", \"0.0.0.0:", 0), 0u);
  EXPECT_TRUE(m()->in_lan_lobby);
  EXPECT_STREQ(m()->lan_endpoint, "192.168.1.9:7790");
  EXPECT_EQ(m()->lobby_seat_count, 8);
  // The result codes have their own texts here: -3 gives advice about the address, forwarding and
  // firewall, unlike the -3 message for a lobby picked from the list.
  struct Case {
    int result;
    const char *status;
  } cases[] = {
      {-2, "Incorrect password."},
      {-3, "No response from that IP:port. Check the host is in the LAN waiting room, UDP is forwarded, and the "
           "firewall allows the game port."},
      {-9, "Could not join (lobby full, already started, or game/version mismatch)."},
  };
  for (const Case &c : cases) {
    st().join_result = c.result;
    np_join_direct(m());
    EXPECT_STREQ(m()->netplay_status, c.status);
  }
  // Port texts the dialogs accept.
  for (const char *bad : {"0", "65536", "77a7", "", "-1"}) EXPECT_FALSE(np_port_text_valid(bad)) << bad;
  // The ends of the range, 1 and 65535, are accepted, and the values just outside are refused
  // above. The whole text has to be a number: "77a7" is refused and not read as 77.
  for (const char *good : {"1", "7777", "65535"}) EXPECT_TRUE(np_port_text_valid(good)) << good;
}

TEST_F(Netplay, LocalAddressesAreCollectedWithoutDuplicates) {
  for (int i = 0; i < 10; i++) {
    NetplayLocalAddress a{};
    // The ten entries are .1 three times and then .3 to .9. The first eight indexes hold .1, .1,
    // .1, .3, .4, .5, .6 and .7, which leaves six different addresses. The entries .8 and .9 are
    // never reached, even though duplicates left room for them.
    snprintf(a.address, sizeof(a.address), "10.0.0.%d", i < 3 ? 1 : i);  // three alike first
    snprintf(a.label, sizeof(a.label), "nic%d", i);
    st().addresses.push_back(a);
  }
  strcpy(m()->preferred_ip, "10.0.0.5");
  np_refresh_host_ip(m());
  ASSERT_EQ(m()->host_address_count, 6) << "indexes 0..7 asked, duplicates skipped";
  // Of several entries with the same address the first one stays, with its label.
  EXPECT_STREQ(m()->host_addresses[0].label, "nic0");
  EXPECT_STREQ(m()->host_ip, "10.0.0.5") << "the preferred address";

  // More than eight distinct ones: the first eight.
  st().addresses.clear();
  for (int i = 0; i < 12; i++) {
    NetplayLocalAddress a{};
    snprintf(a.address, sizeof(a.address), "10.1.0.%d", i);
    st().addresses.push_back(a);
  }
  np_refresh_host_ip(m());
  EXPECT_EQ(m()->host_address_count, 8);
  EXPECT_STREQ(m()->host_ip, "10.1.0.0") << "the preferred address is gone: the first";
  EXPECT_STREQ(m()->preferred_ip, "10.1.0.0");

  st().addresses.clear();
  // The primary LAN address is the fallback for an empty list. It comes without a label, so the
  // launcher supplies one.
  st().primary_lan = "172.16.0.4";
  np_refresh_host_ip(m());
  ASSERT_EQ(m()->host_address_count, 1);
  EXPECT_STREQ(m()->host_addresses[0].label, "Local network");
  st().primary_lan.clear();
  // With neither source, host_ip holds a word and not an address. Code that uses the field as an
  // address has to reckon with this text.
  np_refresh_host_ip(m());
  EXPECT_EQ(m()->host_address_count, 0);
  EXPECT_STREQ(m()->host_ip, "Unavailable");
}

TEST_F(Netplay, NetworkSettingsFileIsWrittenExactlyAndReadOnce) {
  strcpy(m()->lobby_url_edit, "wss://lobby.example");
  strcpy(m()->host_ip, "10.0.0.2");
  // An empty preference next to a filled host_ip shows which of the two is written: the save falls
  // back to the address on screen.
  m()->preferred_ip[0] = 0;
  strcpy(m()->host_port, "7790");
  // The path checked below is relative, and the fixture's scratch working folder keeps it away
  // from real settings. The comparison covers the whole text, so the order of keys and the line
  // ends are part of the format.
  np_save_network_settings(m());
  EXPECT_EQ(testkit::read_text("saves/netplay/network settings"),
            "lobby_url=wss://lobby.example\npreferred_ip=10.0.0.2\npreferred_port=7790\n")
      << "an empty preferred address records the shown one";

  // One file with three irregular lines: a Windows line end, which must not end up in the URL, a
  // key with an empty value, and a line without "=", which is passed over while the lines after it
  // still count.
  ASSERT_TRUE(testkit::write_text("saves/netplay/network settings",
                                  "lobby_url=wss://other\r\npreferred_ip=\nnoise\npreferred_port=7801\n"));
  // A new model, so the URL and port checked below can't be left over from the edits made to the
  // first one.
  auto fresh = launchertest::init_model(&settings_, &d_);
  st().addresses = {NetplayLocalAddress{"10.0.0.2", "wired"}, NetplayLocalAddress{"10.0.0.3", "wifi"}};
  // Loading does more than fill the fields: the URL is passed on to the back end, and the host
  // address is chosen from the addresses the back end lists.
  np_load_network_settings_once(fresh.get());
  EXPECT_STREQ(fresh->lobby_url_edit, "wss://other");
  EXPECT_EQ(fakenp::last_args("set_lobby_url"), "\"wss://other\"");
  EXPECT_STREQ(fresh->host_port, "7801");
  EXPECT_STREQ(fresh->host_ip, "10.0.0.2") << "an empty value keeps the old one; then the first address";
  ASSERT_TRUE(testkit::write_text("saves/netplay/network settings", "preferred_port=9999\n"));
  // The flag for this outlasts a single load and belongs to the process. The fixture calls
  // np_reset_process_state before each test, so the first load above doesn't depend on what
  // another test has read.
  np_load_network_settings_once(fresh.get());
  EXPECT_STREQ(fresh->host_port, "7801") << "read once per process";
}

TEST_F(Netplay, MatchStartChoosesDelayAndPredictionFromLatency) {
  // The rows stand on both sides of each step. With rollback, 49 ms gives a delay of 3 and 50
  // gives 4, 79 and 80 give 4 and 6, 119 and 120 give 6 and 7, 199 and 200 give 8 and 9, and 259
  // and 260 give 9 and 10. A negative latency gives the same delay as the smallest values. Without
  // rollback the delay doesn't go below 4 and reaches 20 at 700 ms.
  struct DelayCase {
    int latency;
    bool rollback;
    int delay;
  } delays[] = {{-5, true, 3},  {49, true, 3},   {50, true, 4},   {79, true, 4},   {80, true, 6},
                {119, true, 6}, {120, true, 7},  {160, true, 8},  {199, true, 8},  {200, true, 9},
                {259, true, 9}, {260, true, 10}, {900, true, 10}, {0, false, 4},   {-3, false, 4},
                {1, false, 4},  {100, false, 7}, {700, false, 20}};
  for (const DelayCase &c : delays)
    EXPECT_EQ(np_auto_input_delay(c.latency, c.rollback), c.delay) << c.latency << (c.rollback ? " rollback" : "");
  // The checked values fit the delay plus 4, held within 6 to 16: 3 gives 7, 14 would give 18 and
  // is held at 16, and 0 would give 4 and is lifted to 6.
  EXPECT_EQ(np_auto_input_prediction(3), 7);
  EXPECT_EQ(np_auto_input_prediction(14), 16);
  EXPECT_EQ(np_auto_input_prediction(0), 6);

  // The host presses PLAY: the highest latency of the other members decides.
  st().members = {fakenp::member(0, "Me", true, true, 900), fakenp::member(1, "Far", false, false, 130),
                  fakenp::member(2, "Near", false, false, 20)};
  st().match_flag = 1;
  st().start_result = 0;
  // With a match already pending, the one np_match_start call below both asks for the start and
  // takes the match: it sets the action, copies the session and acknowledges it.
  st().match_pending = true;
  st().session.active = 1;
  st().session.local_seat = 0;
  // A marker byte, looked for below in the copy, shows that the session's data travels with its
  // flags.
  st().session.data[0] = 0xAB;
  np_match_start(m(), nullptr);
  EXPECT_EQ(fakenp::last_args("set_rollback"), "1");
  // The player's own entry with 900 ms is left out; counting it would give 10. Of 130 and 20 the
  // higher one counts, and 130 lies in the rollback step that starts at 120, so the delay is 7.
  // The prediction then becomes 7 + 4 = 11.
  EXPECT_EQ(m()->input_delay, 7);
  EXPECT_EQ(fakenp::last_args("set_input_delay"), "7");
  EXPECT_EQ(fakenp::last_args("set_input_prediction"), "11");
  EXPECT_EQ(fakenp::last_args("set_match_flag"), "0") << "the negation of the query";
  EXPECT_EQ(m()->action, kActionPlay);
  KorvexLauncherCNetplaySession carried;
  // The session travels to the game inside the settings, so it is copied out into a session object
  // before its fields are compared.
  memcpy(&carried, m()->settings.netplay_match_start, sizeof(carried));
  EXPECT_EQ(carried.active, 1);
  EXPECT_EQ(carried.data[0], 0xAB);
  EXPECT_EQ(fakenp::calls("ack_match_start"), 1);

  // Manual delay: not recomputed, but the prediction follows it.
  m()->action = 0;
  m()->manual_input_delay = true;
  m()->input_delay = 14;
  // Nothing is pending now, so the start is only requested: the status stays at "Starting match…"
  // and the launch waits for the back end.
  st().match_pending = false;
  np_match_start(m(), nullptr);
  // The hand-set delay is 14, so a second call would have logged "14". The remaining "7" comes
  // from the automatic start above.
  EXPECT_EQ(fakenp::last_args("set_input_delay"), "7") << "not called again";
  EXPECT_EQ(fakenp::last_args("set_input_prediction"), "16");
  EXPECT_STREQ(m()->netplay_status, "Starting match…");
  // Any nonzero result would do as a refusal for this check; the message names both likely causes,
  // as the result doesn't tell them apart.
  st().start_result = 1;
  np_match_start(m(), nullptr);
  EXPECT_STREQ(m()->netplay_status,
               "Could not start lobby (need at least two players, or server rejected start).");
  // A session the back end does not mark active is not taken.
  st().match_pending = true;
  st().session.active = 0;
  // A pending match alone is not enough. The session is checked before the action is set, so the
  // launcher stays open with the action at 0.
  np_try_launch(m());
  EXPECT_EQ(m()->action, 0);
}

// The snapshot is rebuilt from the back end's answers on each call. The same object is passed
// again and again here, so values of an earlier call must not survive in it.
TEST_F(Netplay, LobbySnapshotPlacesMembersInSeatsAndSpectatorRows) {
  LobbySnapshot snap;
  m()->player_count = 1;
  m()->lobby_seat_count = 0;
  np_lobby_snapshot(m(), &table_, &snap);
  EXPECT_EQ(snap.seat_count, 2) << "no maximum and one player: two seats";
  // A remembered count is held to the same lower bound as the player count.
  m()->lobby_seat_count = 1;
  np_lobby_snapshot(m(), &table_, &snap);
  EXPECT_EQ(snap.seat_count, 2);

  // The snapshot is cut to 8 seats, but the model keeps the back end's 12, so the two numbers can
  // differ.
  st().max_players = 12;
  np_lobby_snapshot(m(), &table_, &snap);
  EXPECT_EQ(snap.seat_count, 8);
  EXPECT_EQ(m()->lobby_seat_count, 12) << "the answer is remembered";

  st().max_players = 4;
  st().spectators_enabled = true;
  st().spectator_slots = 4;
  // Spectators are enabled and have four slots, so only the first seat number can be the reason
  // for the empty table.
  st().spectator_base = 0;
  np_lobby_snapshot(m(), &table_, &snap);
  EXPECT_EQ(snap.spectator_slots, 0) << "a first spectator seat below 1 hides the table";

  st().spectator_base = 8;
  // Nine slots are cut to four, which makes 8 to 11 the spectator seats. A member's row is the
  // seat minus 8: seat 9 goes to row 1, and seat 13 has no row.
  st().spectator_slots = 9;
  // Two members carry seat number 9. Only the one with the spectator flag gets a row in the
  // spectator table; "Nine", without the flag, lies beyond the four player seats and is left out.
  auto watcher = fakenp::member(9, "Watcher");
  watcher.spectator = 1;
  auto stray = fakenp::member(13, "Stray");
  stray.spectator = 1;
  auto unready = fakenp::member(2, "Slow");
  // Missing mods don't cost a member the seat: "Slow" counts both as seated and in missing_mods.
  unready.mods_ready = 0;
  st().members = {fakenp::member(0, "Host", false, true), unready, fakenp::member(9, "Nine"), watcher, stray,
                  fakenp::member(3, "")};
  np_lobby_snapshot(m(), &table_, &snap);
  EXPECT_EQ(snap.spectator_slots, 4);
  EXPECT_EQ(snap.first_spectator_seat, 8);
  EXPECT_TRUE(snap.spectator_used[1]);
  EXPECT_STREQ(snap.spectators[1].name, "Watcher");
  EXPECT_FALSE(snap.spectator_used[0] || snap.spectator_used[2] || snap.spectator_used[3]) << "13 is outside";
  // The two are "Host" on seat 0 and "Slow" on seat 2.
  EXPECT_EQ(snap.seated, 2) << "seat 9 is not shown; an empty name is a free seat";
  EXPECT_EQ(snap.missing_mods, 1);
  EXPECT_FALSE(snap.link_lobby);
  st().lobby_type = 1;
  np_lobby_snapshot(m(), &table_, &snap);
  EXPECT_TRUE(snap.link_lobby);
}

TEST_F(Netplay, DroppedRowsMoveOrAskByTheRules) {
  KorvexLauncherCNetplayMember seats[4] = {fakenp::member(0, "Me", true, false), fakenp::member(1, "Hosty", false, true),
                                           fakenp::member(2, ""), fakenp::member(3, "Bo")};
  bool used[4] = {true, true, false, true};
  KorvexLauncherCNetplayMember watchers[2] = {fakenp::member(8, ""), fakenp::member(9, "Vi")};
  bool watching[2] = {false, true};
  // The two views share one numbering: players have seats 0 to 3 and spectators start at 8. A
  // label is the view's letter with the position counted from 1, so seat 2 reads "P3" and seat 9
  // reads "S2". Seat 5 belongs to neither view, which is the "unknown slot" case.
  const LobbySeatView views[2] = {{seats, used, 4, 0, false, "P"}, {watchers, watching, 2, 8, true, "S"}};
  // A null call means that the drop must end without asking the back end. The result is what the
  // back end answers if it is asked: 0 accepts and 1 refuses.
  struct Case {
    const char *what;
    bool host;
    int from, to;
    bool swap_slot, seat_slot, can_spectate;
    int result;
    const char *call;
    const char *status;
  } cases[] = {
      {"guest asks for a free seat", false, 0, 2, true, true, false, 0, "request_seat", ""},
      {"the host refuses the seat", false, 0, 2, true, true, false, 1, "request_seat",
       "Could not move to P3 (seat refused by the host)."},
      {"no seat requests", false, 0, 2, true, false, false, 0, nullptr,
       "Could not move to P3 (seat refused by the host)."},
      {"guest asks to swap", false, 0, 3, true, true, false, 1, "request_swap", "Could not ask Bo to swap seats."},
      {"taken spectator seat without swaps", false, 0, 9, false, true, false, 0, nullptr, "S2 is taken."},
      {"host moves a guest", true, 3, 2, true, true, false, 1, "move_member", "Could not move Bo to P3."},
      {"host into the spectators", true, 0, 8, true, true, false, 0, nullptr,
       "This room cannot run the match with the host in the spectator table."},
      {"host who may spectate", true, 0, 8, true, true, true, 0, "move_member", ""},
      {"same slot", true, 3, 3, true, true, false, 0, nullptr, ""},
      {"unknown slot", true, 5, 2, true, true, false, 0, nullptr, ""},
  };
  for (const Case &c : cases) {
    // The table is filled again each round because a slot set to null would stay null for the next
    // cases. It is assigned in place since the descriptor holds its address, and a null slot
    // stands for an operation the back end doesn't offer.
    table_ = fakenp::table();
    if (!c.swap_slot) table_.request_swap = nullptr;
    if (!c.seat_slot) table_.request_seat = nullptr;
    st().host_can_spectate = c.can_spectate;
    st().seat_result = st().swap_result = st().move_result = c.result;
    st().log.clear();
    m()->netplay_status[0] = 0;
    // A guest has to ask: request_seat for a free seat, request_swap for a taken one. The host
    // moves members directly with move_member. Dropping a row on itself, on an unknown slot or
    // against the spectator rule ends before that.
    np_lobby_drop(m(), views, 2, c.from, c.to, c.host);
    // All three operations are counted, so calling a wrong one next to the right one fails as
    // well.
    for (const char *slot : {"request_seat", "request_swap", "move_member"})
      EXPECT_EQ(fakenp::calls(slot), c.call && strcmp(c.call, slot) == 0 ? 1 : 0) << c.what << ": " << slot;
    EXPECT_STREQ(m()->netplay_status, c.status) << c.what;
  }
  // A spectating guest may not take the host's seat unless the host can watch.
  seats[0].self = 0;
  // Seat 9 is now the local player's, and seat 1 is the host's. The swap would put the host among
  // the spectators, so a guest is stopped by the same rule as the host.
  watchers[1].self = 1;
  table_ = fakenp::table();
  st().host_can_spectate = false;
  np_lobby_drop(m(), views, 2, 9, 1, false);
  EXPECT_STREQ(m()->netplay_status, "This room cannot run the match with the host in the spectator table.");
}

TEST_F(Netplay, ChatSendsTrimmedPlainTextOnly) {
  // np_chat_send reaches the chat only through these callbacks, and the text for a failed send is
  // passed in by the caller.
  const ChatPanelIo io{table_.user_data, table_.lobby_chat_send, table_.lobby_chat_count, table_.lobby_chat_get};
  char input[256] = "    ";
  EXPECT_FALSE(np_chat_send(m(), &io, input, "Chat is not available in this room."));
  EXPECT_STREQ(input, "    ") << "spaces only: nothing sent, nothing changed";
  EXPECT_EQ(fakenp::calls("lobby_chat_send"), 0);

  const int px = g_emoji_px;
  // The size is a global that outlives the test, so it is set just for the emoji conversion and
  // the send, and then put back.
  g_emoji_px = 16;
  char shown[64];
  emoji_display("gg \xF0\x9F\x98\x80", shown, sizeof(shown));
  // The input holds the display form of the emoji between two spaces on each side. The outer
  // spaces go and the emoji becomes its UTF-8 bytes again, while the space inside "gg 😀" stays.
  snprintf(input, sizeof(input), "  %s  ", shown);
  EXPECT_TRUE(np_chat_send(m(), &io, input, "Chat is not available in this room."));
  EXPECT_EQ(fakenp::last_args("lobby_chat_send"), "\"gg \xF0\x9F\x98\x80\"") << "sent trimmed, emoji spelled out";
  g_emoji_px = px;
  EXPECT_STREQ(input, "");

  // A refused send leaves the typed text in place, so it can be sent again, and shows the caller's
  // message.
  st().chat_send_result = 1;
  snprintf(input, sizeof(input), "hello");
  np_chat_send(m(), &io, input, "Chat is not available in this room.");
  EXPECT_STREQ(input, "hello") << "a failed send keeps the text";
  EXPECT_STREQ(m()->netplay_status, "Chat is not available in this room.");
}

TEST_F(Netplay, BlockedAccountsArePushedOncePerConnection) {
  testkit::TempDir folder;
  // The moderation list is kept outside the model. Loading it from a new, empty folder keeps
  // entries from elsewhere out of the expected text.
  korvex_moderation_load(folder.path().c_str());
  korvex_moderation_set("acct-troll", "Troll", kModerationBlocked);
  // An ignored account is in the list as well but must not be sent; only blocked ones go to the
  // back end.
  korvex_moderation_set("acct-meh", "Meh", kModerationIgnored);
  np_push_blocks(m());
  EXPECT_EQ(fakenp::calls("set_blocked_accounts"), 0) << "not connected";
  st().connected = true;
  np_push_blocks(m());
  // Same list and same connection: the second call must not send, which makes it fit to be called
  // repeatedly.
  np_push_blocks(m());
  EXPECT_EQ(fakenp::calls("set_blocked_accounts"), 1);
  EXPECT_EQ(st().blocked, "acct-troll");
  // The account was known as ignored and only its level changes. That alone makes the list differ
  // from the one sent; ids are joined with ";".
  korvex_moderation_set("acct-meh", "Meh", kModerationBlocked);
  np_push_blocks(m());
  EXPECT_EQ(st().blocked, "acct-troll;acct-meh") << "a change is sent";
  st().connected = false;
  // This call sends nothing, as there is no connection. The sends add up to three: the first list,
  // the changed list, and the same list again on the new connection.
  np_push_blocks(m());
  st().connected = true;
  np_push_blocks(m());
  EXPECT_EQ(fakenp::calls("set_blocked_accounts"), 3) << "sent again after reconnecting, unchanged";
  korvex_moderation_load(folder.path().c_str());
}

TEST_F(Netplay, EffectiveNameIsTheAccountsOnlyWhenSignedIn) {
  strcpy(m()->settings.player_name, "Local");
  st().account_name = "Discordian";
  // The account name is already known here, but it doesn't count until the sign-in is complete.
  st().account_state = kNpAccountSigningIn;
  EXPECT_STREQ(np_effective_name(m()), "Local");
  st().account_state = kNpAccountSignedIn;
  EXPECT_STREQ(np_effective_name(m()), "Discordian");
  // Signed in without a name falls back to the local one, so the other players don't see an empty
  // name.
  st().account_name.clear();
  EXPECT_STREQ(np_effective_name(m()), "Local");
  // The account is still signed in and gets its name back below, so only the netplay switch can be
  // what brings the local name back.
  m()->netplay_enabled = false;
  st().account_name = "Discordian";
  EXPECT_STREQ(np_effective_name(m()), "Local");
}

}  // namespace

// np_try_launch asks the mod host to prepare before it takes the match. A failure leaves the match
// unacknowledged, and so still pending for a later attempt.
TEST_F(Netplay, ModHostThatCannotPrepareTheLobbyBlocksTheMatchStart) {
  modtest::FakeModHost mods;
  m()->mod_host = &mods.table;
  st().match_pending = true;
  st().session.active = 1;

  // An empty error text from the mod host is replaced by a general one, so the message never ends
  // after "Cannot start: ".
  struct Case {
    const char *host_error;
    const char *status;
  } cases[] = {
      {"Missing package: Tracks+", "Cannot start: Missing package: Tracks+"},
      {"", "Cannot start: The mod operation failed."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.host_error);
    mods.fail_changes = true;
    mods.last_error = c.host_error;
    // Cleared each round so that the size check below proves one preparation for each attempt.
    mods.log.clear();
    m()->action = 0;
    np_try_launch(m());
    EXPECT_STREQ(m()->netplay_status, c.status);
    EXPECT_EQ(m()->action, 0) << "the match is not taken";
    EXPECT_EQ(fakenp::calls("ack_match_start"), 0);
    ASSERT_EQ(mods.log.size(), 1u);
    // The mod host is told which ROM the match will use, by the path the model holds.
    EXPECT_EQ(mods.log[0], std::string("prepare netplay ") + launcher_model_rom_path(m()));
  }

  mods.fail_changes = false;
  // match_pending was set once, before the failures, so this success takes the same match that was
  // refused twice.
  np_try_launch(m());
  EXPECT_EQ(m()->action, kActionPlay);
  EXPECT_EQ(fakenp::calls("ack_match_start"), 1);

  // A host without the slot lets the match go ahead.
  mods.table.prepare_netplay_launch = nullptr;
  // The match above was acknowledged, so a new one has to be set pending. With the slot null there
  // is nothing to prepare, and the launch doesn't count that as a failure.
  st().match_pending = true;
  m()->action = 0;
  np_try_launch(m());
  EXPECT_EQ(m()->action, kActionPlay);
}
