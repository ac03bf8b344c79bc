// The netplay screens drawn headless (gui_harness.h) over the scripted back
// end: the router's netplay views, the mode chooser's and sign-in page's
// clocks, the online page, the lobby room, the dialogs, the chat panel, the
// player menu and country flags, and every slot of the table taken away in
// turn. The GUI clock is the frames' time step, which the cases set.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "launcher/emoji/korvex_emoji.h"
#include "launcher/emoji/launcher_emoji_text.h"
#include "launcher/netplay/korvex_moderation.h"
#include "launcher/pages/launcher_ui.h"
#include "launcher/window/launcher_widgets.h"
#include "tests/launcher/gui_harness.h"
#include "tests/launcher/netplay_fixture.h"

namespace {

using guitest::Gui;

// Fixture for the whole netplay GUI. A test scripts the back end through st(), draws frames of the
// complete UI over the model m(), then compares the texts recorded in gui_, the model's fields and
// the fake's call log. Pages read the scripted state while they are drawn, so a change to st()
// shows only after another frame.
class NetplayGui : public launchertest::NetplayFixture {
 protected:
  void SetUp() override {
    NetplayFixture::SetUp();
    // The moderation list is held by free functions and not by the model, so it outlives a test.
    // Loading it from this test's own folder replaces entries left by an earlier one.
    korvex_moderation_load(dir_.path().c_str());
  }
  // The closure captures the fixture and asks for m() on each frame instead of keeping a pointer,
  // so it can be made before or after rebuild().
  std::function<void()> ui() {
    return [this] { draw_ui(m(), &gui_.theme, 1100); };
  }
  void frames(int n) {
    for (int i = 0; i < n; i++) gui_.frame(ui());
  }
  // A frame first, so that the text is where the click lands, and long
  // enough after the last click not to make a double click.
  void click(const std::string &text) {
    ImGuiIO &io = ImGui::GetIO();
    const float dt = io.DeltaTime;
    // Only a short step is raised: 1/60 becomes 0.5, while 1.0 or 3.0 stays. The two settling
    // frames therefore add at least one second to the GUI clock, which has to be counted in tests
    // that measure waits.
    io.DeltaTime = dt > 0.5f ? dt : 0.5f;
    frames(2);  // an auto-sized dialog settles one frame after it grew
    io.DeltaTime = dt;
    // The position is looked up after the settling frames, since a dialog that has just grown
    // would have moved the text.
    gui_.click(gui_.where(text), ui());
  }
  // The step stays in force for later frames until it is set again; click() puts it back after its
  // own change. Elapsed time in a test is thus the number of frames times this value.
  void step(float seconds) { ImGui::GetIO().DeltaTime = seconds; }
  // Draws two frames, so a view change also costs two steps of the GUI clock. The router runs in
  // those frames and may already have moved to another view on return.
  void view(int v) {
    launcher_model_set_view(m(), v);
    frames(2);
  }
  ImU32 color(const LauncherColor &c) { return th_u32(c); }

  Gui gui_;
};

TEST_F(NetplayGui, NetplayIsReachedOnlyWhenTheHostOffersIt) {
  // This edition's descriptor offers no netplay.
  d_ = launchertest::snes_descriptor();
  // Changes to the descriptor or the slot table are followed by rebuild() before the next frame
  // throughout these tests, so that the model is drawn with the new values.
  rebuild();
  frames(2);
  EXPECT_FALSE(gui_.drew("NETPLAY"));
  // Each netplay view is forced although the host offers none. The pages must then draw none of
  // their headings, leave the view number alone and, as the empty log shows afterwards, make no
  // back-end call.
  for (int v : {kViewNetplay, kViewLobby, kViewNetplayMode, kViewSignIn}) {
    view(v);
    EXPECT_FALSE(gui_.drew("NETPLAY") || gui_.drew("LOBBIES") || gui_.drew("PLAYERS") || gui_.drew("SIGN IN"))
        << "view " << v << "\n" << gui_.all();
    EXPECT_EQ(m()->view, v) << "the router does not move it";
  }
  EXPECT_TRUE(st().log.empty());

  // With a back end the footer offers it.
  d_.netplay_enabled = 1;
  d_.netplay = &table_;
  rebuild();
  frames(2);
  click("NETPLAY");
  EXPECT_EQ(m()->view, kViewNetplayMode);
  frames(1);
  EXPECT_TRUE(gui_.drew("Guest")) << "the header's player-name button";
  EXPECT_FALSE(gui_.drew("PLAY")) << "no Play on the mode chooser";
}

TEST_F(NetplayGui, ModeChooserWaitsFiveSecondsForASavedSignIn) {
  st().signin_offered = true;
  st().account_state = kNpAccountSigningIn;
  // With one-second frames, view() uses about two of the five seconds, so the first check still
  // falls inside the wait and the online button is inactive. Once the wait is over the button
  // works again, although the account state is still signing in.
  step(1.0f);
  view(kViewNetplayMode);
  EXPECT_TRUE(gui_.drew("Checking your saved sign-in…"));
  click("Online Netplay");
  EXPECT_EQ(m()->view, kViewNetplayMode) << "disabled while the check runs";
  frames(4);  // six seconds now
  EXPECT_TRUE(gui_.drew("Still checking your saved sign-in — you can continue as a guest.")) << gui_.all();
  click("Online Netplay");
  EXPECT_EQ(m()->view, kViewSignIn) << "not signed in: the sign-in page";

  st().account_state = kNpAccountFailed;
  st().signin_error = "denied";
  view(kViewNetplayMode);
  EXPECT_TRUE(gui_.drew("Not signed in — denied"));
  st().account_state = kNpAccountSignedIn;
  st().account_name = "Ada";
  frames(1);
  EXPECT_TRUE(gui_.drew("Signed in as"));
  click("Online Netplay");
  EXPECT_EQ(m()->view, kViewNetplay);
  // The chooser leaves its answer in netplay_mode: 2 for online, 1 for LAN or direct IP. Other
  // tests write the field themselves to skip the chooser.
  EXPECT_EQ(m()->netplay_mode, 2);
  EXPECT_FALSE(m()->lobby_list_started);

  view(kViewNetplayMode);
  click("LAN / Direct IP");
  EXPECT_EQ(m()->view, kViewNetplay);
  EXPECT_EQ(m()->netplay_mode, 1);
}

TEST_F(NetplayGui, SignInPageOffersARetryAfterTenSeconds) {
  st().signin_offered = true;
  st().account_state = kNpAccountSigningIn;
  // The wait counts from the page's first frame. Four frames of three seconds reach 0, 3, 6 and 9
  // seconds, just short of ten; the next two reach 12 and 15, and the retry button appears.
  step(3.0f);
  view(kViewSignIn);
  EXPECT_TRUE(gui_.drew("Waiting for Discord…"));
  frames(2);  // about nine seconds
  EXPECT_FALSE(gui_.drew("Retry Discord Sign In"));
  frames(2);
  ASSERT_TRUE(gui_.drew("Retry Discord Sign In"));
  click("Retry Discord Sign In");
  EXPECT_GE(fakenp::calls("begin_signin"), 1);
  frames(1);
  EXPECT_FALSE(gui_.drew("Retry Discord Sign In")) << "the wait starts again";
  // No click is needed here: the page reads the account state on each frame and leaves as soon as
  // it says signed in.
  st().account_state = kNpAccountSignedIn;
  frames(1);
  EXPECT_EQ(m()->view, kViewNetplay) << "signed in: on to the online page";
}

TEST_F(NetplayGui, OnlinePageListsLobbiesAndReportsTheConnection) {
  m()->netplay_mode = 2;
  st().connecting = true;
  view(kViewNetplay);
  EXPECT_STREQ(m()->netplay_status, "Connecting to lobby server…");
  // (Narrow headers are cut with an ellipsis in the tests' font.)
  for (const char *h : {"Lobby", "Players", "Spectators", "Latency", "Join"})
    EXPECT_TRUE(gui_.drew_part(std::string(h).substr(0, 4))) << h;
  EXPECT_TRUE(gui_.drew("No lobbies yet - host one."));
  // Neither connecting nor connected now, which the page takes as a failed attempt. It replaces
  // its own connecting text with the failure text, but not a status that came from elsewhere.
  st().connecting = false;
  frames(1);
  EXPECT_STREQ(m()->netplay_status, "Could not reach lobby server.");
  np_set_status(m(), "%s", "Something else");
  frames(1);
  EXPECT_STREQ(m()->netplay_status, "Something else") << "other texts are left alone";

  // The two lobbies cover the special cases of a row. Latency -1 is drawn as a dash, spectators
  // allowed with zero places as "No", and the type and password flags add tags to the name. The
  // second has an empty name, which gets a substitute, and one of four spectator places taken,
  // drawn as "1/4".
  auto quiet = fakenp::lobby("lan:10.0.0.2:7777", "Den", 1, 2);
  quiet.latency_ms = -1;
  quiet.spectators_allowed = 1;
  quiet.max_spectators = 0;
  quiet.lobby_type = 1;
  quiet.password_required = 1;
  auto busy = fakenp::lobby("srv-2", "", 3, 4);
  busy.latency_ms = 35;
  busy.spectators_allowed = 1;
  busy.max_spectators = 4;
  busy.spectators = 1;
  st().lobbies = {quiet, busy};
  st().connected = true;
  frames(2);
  EXPECT_STREQ(m()->netplay_status, "Something else");
  EXPECT_TRUE(gui_.drew("Den  [PSX-Link] [locked]"));
  EXPECT_TRUE(gui_.drew("Unnamed lobby"));
  EXPECT_TRUE(gui_.drew("—"));
  EXPECT_TRUE(gui_.drew("No"));
  EXPECT_TRUE(gui_.drew("1/4"));
  EXPECT_TRUE(gui_.drew("35 ms"));
  EXPECT_EQ(fakenp::last_args("set_list_scope"), "2");
  click("Unnamed lobby");
  // The selection is a row index and not a lobby id: the unnamed lobby is the second in the list,
  // hence 1.
  EXPECT_EQ(m()->selected_lobby, 1);
  EXPECT_STREQ(m()->netplay_status, "") << "a row click clears the status";
}

TEST_F(NetplayGui, RouterFollowsTheBackEndsLobbyState) {
  view(kViewNetplay);
  // The router asks the back end on each frame. Becoming a member moves the netplay page to the
  // room; losing membership moves back and also closes the room's settings dialog, which would
  // otherwise stay open without a room.
  st().in_lobby = true;
  frames(1);
  EXPECT_EQ(m()->view, kViewLobby);
  m()->lobby_settings_open = true;
  st().in_lobby = false;
  frames(1);
  EXPECT_EQ(m()->view, kViewNetplay);
  EXPECT_FALSE(m()->lobby_settings_open);

  // Without the slot, the LAN lobby flag answers.
  table_.in_lobby = nullptr;
  rebuild();
  view(kViewNetplay);
  m()->in_lan_lobby = true;
  frames(1);
  EXPECT_EQ(m()->view, kViewLobby);
}

TEST_F(NetplayGui, LobbyRoomSeatsKicksAndStarts) {
  st().in_lobby = true;
  st().is_host = true;
  // Three seats and two members give "2 / 3 seated" and leave one open slot to draw.
  st().max_players = 3;
  st().members = {fakenp::member(0, "Me", true, true), fakenp::member(1, "Bo", false, false, 42)};
  view(kViewLobby);
  EXPECT_TRUE(gui_.drew("  2 / 3 seated")) << gui_.all();
  EXPECT_TRUE(gui_.drew("Open slot"));
  EXPECT_TRUE(gui_.drew("42 ms"));
  EXPECT_TRUE(gui_.drew("LOBBY"));
  EXPECT_TRUE(gui_.drew("Drag a row to move a player to another seat."));

  // The boot on Bo's row kicks slot 1.
  char boot[16];
  // The search uses the text emoji_display() writes, because that is what the row draws and it
  // need not equal the source's UTF-8 bytes.
  emoji_display("🥾", boot, sizeof(boot));
  // A negative position means not found, and the assertion below then stops the test before it
  // clicks outside the window. Matching within 20 pixels of the name's height picks the boot on
  // Bo's row.
  ImVec2 kick(-1, -1);
  for (const guitest::DrawnText &t : gui_.texts)
    if (t.text == boot && std::abs(t.pos.y - gui_.where("Bo").y) < 20) kick = ImVec2(t.pos.x + 2, t.pos.y + 2);
  ASSERT_GT(kick.x, 0);
  gui_.click(kick, ui());
  EXPECT_EQ(fakenp::last_args("kick"), "1");

  click("PLAY");
  EXPECT_EQ(fakenp::calls("start_match"), 1);
  EXPECT_STREQ(m()->netplay_status, "Starting match…");

  st().is_host = false;
  frames(1);
  EXPECT_TRUE(gui_.drew("Waiting for the host to start…"));
  EXPECT_TRUE(gui_.drew("Room Info"));
  click("Leave Lobby");
  EXPECT_EQ(fakenp::calls("leave_lobby"), 1);
  EXPECT_EQ(m()->view, kViewNetplay);
  // A count left over from this room would matter in the next one: np_lobby_snapshot() falls back
  // to it when the back end has no lobby_max_players slot.
  EXPECT_EQ(m()->lobby_seat_count, 0);
}

TEST_F(NetplayGui, DiscConsoleRoomsShowTheBiosAgreementAndTheCardOffer) {
  m()->profile = &kSystemProfilePsx;
  st().in_lobby = true;
  st().is_host = true;
  auto host = fakenp::member(0, "Me", true, true);
  auto guest = fakenp::member(1, "Bo");
  // Having reported and having the dump are separate flags. Both members set both here, which
  // gives the agreement line; clearing only Bo's dump flag later turns it into the warning.
  host.bios_reported = guest.bios_reported = 1;
  host.has_bios_dump = guest.has_bios_dump = 1;
  // Bo sits in slot 1, counted from zero, so the page calls him P2 and his card goes to slot 2.
  guest.card_capable = guest.has_card = guest.card_offered = 1;
  st().members = {host, guest};
  m()->settings.memcard_enabled[0] = 0;
  view(kViewLobby);
  EXPECT_TRUE(gui_.drew_part("All users agree on proprietary BIOS SCPH1001.bin")) << gui_.all();
  EXPECT_TRUE(gui_.drew("P2 (Bo) brings their memory card — it is slot 2 for everyone this match."));
  EXPECT_EQ(fakenp::last_args("set_memcard_offer"), "0, -1") << "the local card state, every frame";
  m()->settings.memcard_enabled[0] = 1;
  // The offer follows the enabled switch and not the path: an enabled card with an empty path is
  // still announced as 1.
  m()->settings.memcard_path[0][0] = 0;
  frames(1);
  EXPECT_EQ(fakenp::last_args("set_memcard_offer"), "1, -1") << "a card without a file yet counts";
  st().members[1].has_bios_dump = 0;
  frames(1);
  EXPECT_TRUE(gui_.drew_part("1 or more users lacks proprietary BIOS"));
  for (const guitest::DrawnText &t : gui_.texts) {
    if (t.text.rfind("1 or more users", 0) == 0) {
      EXPECT_EQ(t.color, color(gui_.theme.warn));
    }
  }
  // Bo still has no dump at this point. With the host on OpenBIOS the page reports that choice,
  // whatever the members' dumps are.
  st().members[0].uses_openbios = 1;
  frames(1);
  EXPECT_TRUE(gui_.drew_part("Host has selected OpenBIOS for this session."));
}

TEST_F(NetplayGui, DecliningASwapDeclinesTheNextRequestsForThirtySeconds) {
  st().in_lobby = true;
  st().members = {fakenp::member(0, "Me", true, false), fakenp::member(2, "Bo", false, true)};
  st().swap_pending = true;
  st().swap_from = "Bo";
  // Slots count from zero while the dialog counts from one, so slot 2 is shown as P3.
  st().swap_slot = 2;
  step(1.0f);
  view(kViewLobby);
  frames(1);
  ASSERT_TRUE(gui_.drew("Bo wants to swap seats with you.")) << gui_.all();
  EXPECT_TRUE(gui_.drew("They are in P3; you would move there."));
  click("Keep my seat");
  EXPECT_EQ(fakenp::last_args("answer_swap"), "0");
  // A second request arrives inside the declined period. It must be answered by the launcher
  // itself, which is seen from the pending flag being cleared without the dialog having been
  // drawn.
  st().swap_pending = true;
  frames(2);
  EXPECT_FALSE(gui_.drew("Bo wants to swap seats with you.")) << "declined without asking";
  EXPECT_FALSE(st().swap_pending);
  EXPECT_TRUE(gui_.drew_part("Declining seat requests for another "));
  // One long frame runs the rest of the thirty seconds out while no request is pending. Only then
  // does the next one arrive, with the short step restored, and it must be asked about again.
  step(30.0f);
  frames(1);
  st().swap_pending = true;
  step(1.0f);
  frames(2);
  EXPECT_TRUE(gui_.drew("Bo wants to swap seats with you."));
  click("Swap");
  EXPECT_EQ(fakenp::last_args("answer_swap"), "1");
}

TEST_F(NetplayGui, GuestsSeeTheRoomsSettingsClamped) {
  st().in_lobby = true;
  // Both numbers lie outside what the guest's model accepts: a delay of 0 is raised to 2 and a
  // prediction of 40 is lowered to 16. Rollback 0 becomes false.
  st().input_delay = 0;
  st().input_prediction = 40;
  st().rollback = 0;
  m()->in_lan_lobby = true;
  // The dialog splits the endpoint at the colon and shows address and port as separate texts.
  strcpy(m()->lan_endpoint, "10.0.0.7:7790");
  st().public_ip = "";
  view(kViewLobby);
  m()->lobby_settings_open = true;
  frames(2);
  EXPECT_EQ(m()->input_delay, 2);
  EXPECT_EQ(m()->input_prediction, 16);
  EXPECT_FALSE(m()->rollback_enabled);
  EXPECT_TRUE(gui_.drew(" (set by the host)"));
  EXPECT_TRUE(gui_.drew("10.0.0.7")) << gui_.all();
  EXPECT_TRUE(gui_.drew("7790"));
  EXPECT_TRUE(gui_.drew("Unavailable")) << "no public address";
  EXPECT_EQ(fakenp::calls("public_address"), 1);
  frames(2);
  // The address came back empty, and that answer is remembered too. Otherwise the dialog would ask
  // the back end again on every frame it is open.
  EXPECT_EQ(fakenp::calls("public_address"), 1) << "asked once";
  click("Close");
  EXPECT_FALSE(m()->lobby_settings_open);
}

TEST_F(NetplayGui, HostLobbyDialogChecksItsFields) {
  view(kViewNetplay);
  strcpy(m()->host_ip, "10.0.0.2");
  m()->host_lan_only = true;
  m()->host_modal_open = true;
  // 0 and 65536 are the first values on either side of the valid range 1 to 65535. "77a7" starts
  // with digits, so a parser that stops at the first other character would accept it as 77.
  for (const char *port : {"0", "65536", "77a7"}) {
    strcpy(m()->host_port, port);
    frames(2);
    click("Create Lobby");
    EXPECT_EQ(fakenp::calls("create_lobby"), 0) << port;
  }
  strcpy(m()->host_port, "7790");
  // The port is valid now, so only the placeholder in the address field can stop the creation.
  strcpy(m()->host_ip, "Detecting...");
  frames(1);
  click("Create Lobby");
  EXPECT_EQ(fakenp::calls("create_lobby"), 0);

  // One player: still two, and the choice is not offered.
  m()->player_count = 1;
  strcpy(m()->host_ip, "10.0.0.2");
  frames(2);
  EXPECT_TRUE(gui_.drew("(this game is 2-player)"));
  EXPECT_EQ(m()->host_max_players, 2);
  click("Create Lobby");
  ASSERT_EQ(fakenp::calls("create_lobby"), 1);
  // The default lobby name comes from the player's name, address and port are joined with a colon,
  // the password is empty, and the last number is the two players forced above.
  EXPECT_EQ(fakenp::last_args("create_lobby"), "\"Guest's Lobby\", \"10.0.0.2:7790\", \"\", 1, 2");
  EXPECT_FALSE(m()->host_modal_open);
  EXPECT_TRUE(m()->in_lan_lobby);
  EXPECT_STREQ(m()->lan_endpoint, "10.0.0.2:7790");
  // Creating a lobby also saves its address and port as the preferred ones. The path is relative,
  // so this read depends on the working directory.
  EXPECT_EQ(testkit::read_text("saves/netplay/network settings"),
            std::string("lobby_url=lobby.test:7000\npreferred_ip=10.0.0.2\npreferred_port=7790\n"));

  // Linked consoles decide the player count.
  st().in_lobby = false;
  m()->in_lan_lobby = false;
  st().link_supported = true;
  // Type 1 takes the game's own player count, 4 here. Type 0 gives 2 although player_count is
  // still 4.
  st().lobby_type = 1;
  m()->player_count = 4;
  m()->host_modal_open = true;
  view(kViewNetplay);
  EXPECT_TRUE(gui_.drew("(set by lobby type)"));
  EXPECT_EQ(m()->host_max_players, 4);
  st().lobby_type = 0;
  frames(1);
  EXPECT_TRUE(gui_.drew("(one console seats 2)"));
  EXPECT_EQ(m()->host_max_players, 2);

  // A refused name stops at the name.
  st().name_ok = false;
  click("Create Lobby");
  EXPECT_STREQ(m()->host_modal_error, "That lobby name can't be used. Please rename the lobby.");
  // The count is still 1 from the creation above: the name check comes before the back-end call.
  EXPECT_EQ(fakenp::calls("create_lobby"), 1);
}

TEST_F(NetplayGui, JoinDirectDialogNeedsAHostAndAPort) {
  m()->netplay_mode = 1;
  view(kViewNetplay);
  click("Join Direct");
  ASSERT_TRUE(m()->join_direct_open);
  for (const char *port : {"0", "65536", "77a7"}) {
    strcpy(m()->join_direct_port, port);
    frames(2);
    gui_.click(gui_.where("Join Direct"), ui());
    EXPECT_EQ(fakenp::calls("join_lobby"), 0) << port;
  }
  strcpy(m()->join_direct_port, "7777");
  frames(1);
  // The dialog's button is drawn after the footer's: the last one.
  ImVec2 last(-1, -1);
  for (const guitest::DrawnText &t : gui_.texts)
    if (t.text == "Join Direct") last = ImVec2(t.pos.x + 4, t.pos.y + 4);
  gui_.click(last, ui());
  EXPECT_EQ(fakenp::calls("join_lobby"), 1);
  EXPECT_FALSE(m()->join_direct_open);
}

TEST_F(NetplayGui, PlayerNameDialogSavesOrReturnsToTheDashboard) {
  m()->settings.player_name[0] = 0;
  // Emptied so that saving a name has to fill it: "Zed" gives "Zed's Lobby".
  m()->host_lobby_name[0] = 0;
  view(kViewNetplay);
  EXPECT_TRUE(m()->name_modal_open) << "opened once when no name is known";
  click("Cancel");
  EXPECT_EQ(m()->view, kViewDashboard);
  EXPECT_FALSE(m()->name_modal_open);

  view(kViewNetplay);
  EXPECT_TRUE(m()->name_modal_open) << "the automatic opening was forgotten";
  strcpy(m()->name_edit, "Zed");
  // A refused name keeps the dialog open with its error, so the second Save below works on the
  // same text once the check passes.
  st().name_ok = false;
  click("Save");
  EXPECT_STREQ(m()->name_modal_error, "That name can't be used. Please pick another one.");
  st().name_ok = true;
  click("Save");
  EXPECT_FALSE(m()->name_modal_open);
  EXPECT_STREQ(m()->settings.player_name, "Zed");
  EXPECT_STREQ(m()->host_lobby_name, "Zed's Lobby");
  EXPECT_EQ(fakenp::last_args("set_player_name"), "\"Zed\"");
}

TEST_F(NetplayGui, ReportDialogSendsTheReasonCode) {
  view(kViewNetplay);
  strcpy(m()->report_line_id, "line-7");
  strcpy(m()->report_target, "Bo");
  // An out-of-range reason. The dialog falls back to harassment, seen both in the label it draws
  // and in the code it sends.
  m()->report_reason = 9;
  m()->report_open = true;
  frames(2);
  EXPECT_TRUE(gui_.drew("Harassment"));
  // A non-zero result counts as failure: the error is shown and the dialog stays open for another
  // try. Only 0 closes it and sets the page's status.
  st().report_result = 1;
  click("Send Report");
  EXPECT_STREQ(m()->report_error, "Could not send the report. Are you still connected?");
  EXPECT_TRUE(m()->report_open);
  st().report_result = 0;
  click("Send Report");
  EXPECT_EQ(fakenp::last_args("report_message"), "\"line-7\", 1, \"harassment\", \"\"");
  EXPECT_FALSE(m()->report_open);
  EXPECT_STREQ(m()->netplay_status, "Report sent to the moderation queue.");
}

TEST_F(NetplayGui, MatchOfferCountdownWarnsFromFiveSeconds) {
  st().automatch_state = kNpAutomatchOffer;
  st().has_offer = true;
  strcpy(st().offer.opponent, "Rival");
  st().offer.latency_ms = -1;
  // Six and five seconds are the two sides of the colour change: 6 is still drawn in the normal
  // text colour, 5 already in the warning colour.
  st().offer.seconds_left = 6;
  view(kViewNetplay);
  ASSERT_TRUE(gui_.drew("Auto-declines in 6s")) << gui_.all();
  EXPECT_EQ(gui_.color_of("Auto-declines in 6s"), color(gui_.theme.text));
  EXPECT_TRUE(gui_.drew("Estimated latency: unknown"));
  st().offer.seconds_left = 5;
  frames(1);
  EXPECT_EQ(gui_.color_of("Auto-declines in 5s"), color(gui_.theme.warn));
  click("Accept");
  EXPECT_EQ(fakenp::last_args("answer_match_offer"), "1");
  st().automatch_state = kNpAutomatchWaiting;
  frames(1);
  EXPECT_TRUE(gui_.drew("Waiting for Rival to accept..."));
  // Back to idle, the dialog must close and also clear match_offer_shown, or a later offer would
  // start from the old one's flag.
  st().automatch_state = kNpAutomatchIdle;
  frames(2);
  EXPECT_FALSE(gui_.drew_part("Rival"));
  EXPECT_FALSE(m()->match_offer_shown);
}

TEST_F(NetplayGui, ChatHidesIgnoredPlayersAndFollowsNewLines) {
  st().in_lobby = true;
  korvex_moderation_set("acct-pest", "Pest", kModerationIgnored);
  // All three lines are judged by account id. The second and third carry the same ignored id, but
  // the third is a room notice and stays visible.
  st().lobby_chat = {fakenp::chat(1, "Ann", "hi all", "acct-ann"), fakenp::chat(2, "Pest", "spam", "acct-pest"),
                     fakenp::chat(3, "", "Pest joined", "acct-pest", false, true)};
  view(kViewLobby);
  EXPECT_TRUE(gui_.drew("hi all"));
  EXPECT_FALSE(gui_.drew("spam")) << "an ignored account's line";
  EXPECT_TRUE(gui_.drew("Pest joined")) << "a room notice is always shown";
  EXPECT_EQ(m()->lobby_chat_seq, 3);
  st().lobby_chat.push_back(fakenp::chat(4, "Ann", "again", "acct-ann"));
  frames(1);
  EXPECT_EQ(m()->lobby_chat_seq, 4);
  // Level 0 removes the entry, so the process-wide list does not carry it past this test.
  korvex_moderation_set("acct-pest", "Pest", 0);
}

TEST_F(NetplayGui, PlayerMenuAndCountryFlags) {
  // A sheet with the US flag; Germany is not on it.
  std::vector<uint8_t> tga(18 + 26 * 26 * 4, 0);
  // An 18-byte TGA header for an uncompressed true-colour image of 26 by 26 pixels, 32 bits each,
  // with 8 bits of alpha. The sheet thus has one pixel per flag: the row is the first letter, the
  // column the second.
  tga[2] = 2;
  tga[12] = tga[14] = 26;
  tga[16] = 32;
  tga[17] = 8 | 0x20;  // top-down rows
  // For US the row is 20 and the column 18: (20 * 26 + 18) * 4 + 18 = 2170. TGA stores blue,
  // green, red, alpha, so the next two lines set red and full opacity. The other pixels stay
  // transparent, which is why DE counts as absent.
  const size_t us = ((size_t)('U' - 'A') * 26 + ('S' - 'A')) * 4 + 18;
  tga[us + 2] = 200;
  tga[us + 3] = 255;
  ASSERT_TRUE(testkit::write_file(dir_.file("flags.tga"), tga));
  ASSERT_EQ(korvex_emoji_flags_load(dir_.file("flags.tga").c_str()), 1);
  std::string drawn[5];
  // In order: a flag on the sheet, the same in lower case, a valid code without a flag, which
  // falls back to its letters in brackets, and two malformed codes that draw nothing.
  const char *codes[5] = {"US", "us", "DE", "U", "U1"};
  for (int i = 0; i < 5; i++) {
    gui_.frame([&] {
      ImGui::Begin("flags");
      np_draw_country_flag(&gui_.theme, codes[i]);
      ImGui::TextUnformatted("after");
      ImGui::End();
    });
    // Everything drawn except the marker text and the window titles belongs to the flag; "Debug"
    // is ImGui's own default window.
    for (const guitest::DrawnText &t : gui_.texts)
      if (t.text != "after" && t.text != "flags" && t.text != "Debug") drawn[i] += t.text;
  }
  EXPECT_FALSE(drawn[0].empty());
  EXPECT_NE(drawn[0], "[US]") << "the sheet's flag";
  EXPECT_EQ(drawn[1], drawn[0]) << "lower case is the same flag";
  EXPECT_EQ(drawn[2], "[DE]");
  EXPECT_EQ(drawn[3], "");
  EXPECT_EQ(drawn[4], "");

  // The right-click menu of a name in the players-online list.
  m()->netplay_mode = 2;
  st().connected = true;
  // Anon has no account id. Ignoring and blocking work by id, so the menu can only explain why it
  // offers neither.
  st().online = {fakenp::online_player("Ann", "acct-ann"), fakenp::online_player("Anon", "")};
  view(kViewNetplay);
  // Moving, pressing and releasing each get their own frame, because ImGui derives hover and click
  // from the difference between frames.
  const auto right_click = [&](const std::string &name) {
    frames(2);
    ImGuiIO &io = ImGui::GetIO();
    io.MousePos = gui_.where(name);
    gui_.frame(ui());
    io.MouseDown[1] = true;
    gui_.frame(ui());
    io.MouseDown[1] = false;
    gui_.frame(ui());
    gui_.frame(ui());  // a new menu shows from its second frame
  };
  right_click("Anon");
  EXPECT_TRUE(gui_.drew("Signed-out players cannot be ignored:"));
  EXPECT_FALSE(gui_.drew("Ignore Player"));
  ImGui::GetIO().MousePos = ImVec2(5, 5);
  gui_.click(ImVec2(5, 5), ui());  // closes the menu
  right_click("Ann");
  ASSERT_TRUE(gui_.drew("Ignore Player"));
  click("Block Player");
  EXPECT_TRUE(korvex_moderation_is_blocked("acct-ann"));
  frames(2);
  EXPECT_FALSE(gui_.drew("Ann")) << "blocked players leave the list";
  korvex_moderation_set("acct-ann", "Ann", 0);
}

// Every slot taken away in turn: every screen and dialog still draws, and
// every service still runs, without calling it.
TEST_F(NetplayGui, EverySlotMayBeMissing) {
  // Fills in enough state for every page and dialog to have something to draw, so that the code
  // reaches the places where a slot would be used. The reset first clears the call log, which the
  // final count of zero relies on.
  const auto rich_state = [] {
    fakenp::reset();
    fakenp::State &s = fakenp::state();
    s.connected = true;
    s.signin_offered = true;
    s.account_state = kNpAccountSignedIn;
    s.account_name = "Ada";
    s.last_error = "cooldown";
    s.lobbies = {fakenp::lobby("lan:10.0.0.2:7777", "Den", 1, 4)};
    s.members = {fakenp::member(0, "Ada", true, true), fakenp::member(1, "Bo")};
    // The spectator sits in slot 8, the same number as spectator_base below and well past the four
    // player seats.
    auto watcher = fakenp::member(8, "Vi");
    watcher.spectator = 1;
    s.members.push_back(watcher);
    s.in_lobby = true;
    s.is_host = true;
    s.max_players = 4;
    s.spectators_enabled = true;
    s.spectator_slots = 2;
    s.spectator_base = 8;
    s.link_supported = true;
    s.swap_pending = true;
    s.swap_from = "Bo";
    s.swap_slot = 1;
    s.swap_status = -1;
    s.lobby_chat = {fakenp::chat(1, "Bo", "hi", "acct-bo")};
    s.server_chat = {fakenp::chat(1, "Bo", "yo", "acct-bo")};
    s.online = {fakenp::online_player("Bo", "acct-bo")};
    s.addresses = {NetplayLocalAddress{"10.0.0.2", "wired"}, NetplayLocalAddress{"10.0.0.3", ""}};
    s.queues = {NetplayAutomatchQueue{"q1", "Quick", "", ""}, NetplayAutomatchQueue{"q2", "", "d", "r"}};
    s.automatch_state = kNpAutomatchOffer;
    s.has_offer = true;
    s.match_pending = false;
  };
  for (const fakenp::Slot &slot : fakenp::slots()) {
    SCOPED_TRACE(slot.name);
    rich_state();
    // The netplay code keeps some state outside the model, which rebuild() alone would carry from
    // one slot's round into the next.
    np_reset_process_state();
    // Starts from a full table each time, so exactly one slot is missing per round.
    table_ = fakenp::table();
    fakenp::null_slot(&table_, slot);
    rebuild();
    m()->netplay_mode = 2;
    for (int v : {kViewNetplayMode, kViewSignIn, kViewNetplay, kViewLobby}) {
      launcher_model_set_view(m(), v);
      // The dialog flags are set again for every view, since drawing or a change of view may have
      // closed some of them.
      m()->network_settings_open = m()->host_modal_open = m()->join_password_open = m()->join_direct_open = true;
      m()->automatch_open = m()->report_open = m()->moderation_list_open = m()->lobby_settings_open = true;
      m()->name_modal_open = true;
      strcpy(m()->report_line_id, "line-1");
      gui_.frame(ui());
      gui_.frame(ui());
    }
    m()->selected_lobby = 0;
    // The services are called directly, because no button is clicked in this test and the frames
    // alone would not run them all.
    np_connect_and_list(m());
    np_join_selected(m());
    np_join_password(m());
    np_join_direct(m());
    char status[160];
    strcpy(m()->host_ip, "10.0.0.2");
    np_host_create(m(), status, sizeof(status));
    np_save_player_name(m());
    np_send_report(m());
    np_match_start(m(), nullptr);
    np_refresh_host_ip(m());
    np_push_blocks(m());
    np_automatch_queue(m(), "q1");
    st().last_error = "name_rejected";
    np_ingest_last_error(m(), &table_);
    LobbySnapshot snap;
    np_lobby_snapshot(m(), &table_, &snap);
    // Reaching this line already shows that nothing called the null slot. The count also catches a
    // call through an older copy of the table.
    EXPECT_EQ(fakenp::calls(slot.name), 0);
  }
}

// What the launcher takes for a missing slot.
TEST_F(NetplayGui, MissingSlotsTakeTheirDefaults) {
  table_.lobby_count = nullptr;
  table_.get_lobby_url = nullptr;
  table_.lobby_max_players = nullptr;
  table_.account_state = nullptr;
  rebuild();
  // The back end does hold a lobby, but without lobby_count the page must treat the list as empty
  // and not draw it.
  st().lobbies = {fakenp::lobby("x", "Never", 1, 2)};
  view(kViewNetplay);
  EXPECT_TRUE(gui_.drew("No lobbies yet - host one."));
  EXPECT_FALSE(gui_.drew("Never"));
  m()->network_settings_open = true;
  frames(2);
  click("Cancel");
  EXPECT_STREQ(m()->lobby_url_edit, "") << "no lobby server text";
  LobbySnapshot snap;
  // With no lobby_max_players slot the snapshot takes the seat count from the model; 5 is a value
  // it could not get from the fake's two-player lobby.
  m()->lobby_seat_count = 5;
  np_lobby_snapshot(m(), &table_, &snap);
  EXPECT_EQ(snap.seat_count, 5);
  st().signin_offered = true;
  view(kViewNetplayMode);
  click("Online Netplay");
  EXPECT_EQ(m()->view, kViewSignIn) << "no account state: not signed in";
}

}  // namespace
