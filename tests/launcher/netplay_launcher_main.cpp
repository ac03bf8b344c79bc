// The desktop launcher window as start-up opens it, with one difference: the
// host descriptor offers netplay and carries a scripted back end
// (fake_netplay.cpp). The back end prints the first call of each of its
// operations, so a test script can tell which netplay pages were drawn.
// The first lobby-list request puts the player into a lobby room.
#include <cstdio>

#include "host/desktop.h"
#include "host/desktop_settings.h"
#include "launcher/launcher_entry.h"
#include "services/host_settings.h"
#include "tests/launcher/fake_netplay.h"

int main() {
  fakenp::state().print_first_calls = true;
  fakenp::reset();
  fakenp::State &st = fakenp::state();
  st.connect_succeeds = true;
  st.list_request_joins = true;
  st.lobbies = {fakenp::lobby("lan:127.0.0.1:7777", "Test Lobby", 1, 2)};
  // The rival's name holds emoji: a grinning face and a chequered flag.
  st.members = {fakenp::member(0, "Guest", true, true, -1),
                fakenp::member(1, "Rival \xF0\x9F\x98\x80\xF0\x9F\x8F\x81", false, false, 42)};
  st.is_host = true;
  st.max_players = 2;
  st.lobby_chat = {fakenp::chat(1, "Rival", "hello")};
  static KorvexLauncherCNetplayCallbacks table = fakenp::table();

  static HostSettings settings;
  quellforge_settings_defaults(&settings);
  LauncherHostDescriptor descriptor;
  desktop_fill_descriptor(&descriptor, nullptr);
  descriptor.netplay_enabled = 1;
  descriptor.netplay = &table;
  char chosen[512] = "";
  const int result = korvex_launcher_run_window("Brindlewick \xE2\x80\x94 Launcher", &settings, &descriptor, ".", "",
                                                chosen, sizeof(chosen));
  printf("[netplay-launcher] result %d\n", result);
  return result == kLauncherQuit ? 0 : 1;
}
