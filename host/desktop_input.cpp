/*
 * Turns the keyboard state, up to two SDL controllers and an optional diagnostic script into the
 * input word of one frame. refresh_controller_bindings opens devices into the two slots and
 * resolves each one's button map at that moment. For each frame input_build_word reads the slots,
 * takes the readings through the maps or the fixed layout, and lets each player's source setting
 * choose between pad and keyboard. g_settings must hold the sources and GUIDs before the slots are
 * filled, as the GUID matching and the choice of map read them. A slot and its map change
 * together, on filling, removal and closing.
 */
#include "host/desktop_input.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/desktop_input_internal.h"
#include "host/desktop_settings.h"
#include "host/diag_script.h"
#include "host/keybinds.h"
#include "launcher/binds/snes_pad_binds.h"

namespace {

// The controller slots, as the design names them, and the input's own
// state beside them, put back by input_close_controllers. A snapshot holds
// none of it: the slots are host-side, the maps derived (from the
// launcher's settings for the controller in each slot).
SDL_GameController *s_controllers[2];
// A map counts only while s_controllers holds a controller at the same index; an emptied slot gets
// a zeroed map.
struct InputState {
  GamepadMap maps[2];  // the launcher's map of each slot's controller
};
InputState s_input;

// The PadWord bit of each position of the launcher's list.
constexpr uint32_t kListBits[12] = {kPadUp,    kPadDown, kPadLeft, kPadRight, kPadSelect, kPadStart,
                                    kPadA,     kPadB,    kPadX,    kPadY,     kPadL,      kPadR};

// Folds ASCII letters only. The end of the text is compared like any other character, so "lB"
// equals "Lb", but "L" against "L3" fails at the terminator. Neither pointer may be null.
bool equal_ci(const char *a, const char *b) {
  for (;; a++, b++) {
    const char ca = (char)((*a >= 'A' && *a <= 'Z') ? *a - 'A' + 'a' : *a);
    const char cb = (char)((*b >= 'A' && *b <= 'Z') ? *b - 'A' + 'a' : *b);
    if (ca != cb) return false;
    if (!ca) return true;
  }
}

void guid_text(SDL_GameController *c, char out[64]) {
  out[0] = 0;
  if (c) SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(SDL_GameControllerGetJoystick(c)), out, 64);
}

// Runs once, when open_into has filled the slot, so no map is looked up per frame. Settings
// changed later reach this slot only when a controller is opened into it again.
void load_slot_map(int slot) {
  char guid[64];
  guid_text(s_controllers[slot], guid);
  s_input.maps[slot] = s_controllers[slot] ? input_resolve_map(slot, guid) : GamepadMap{};
  if (s_controllers[slot] && s_input.maps[slot].present)
    printf("[Input] Gamepad %d uses the launcher's map (%s)\n", slot + 1, s_input.maps[slot].from);
}

// Key binding rows (keybinds.h order).
enum { kRowB = 1, kRowSelect = 7, kRowUp = 8, kRowDown = 9, kRowLeft = 10, kRowRight = 11 };

bool pressed(const uint8_t *keys, SDL_Scancode code) { return keys[code] != 0; }

// Tells whether a row still has the given key; input_keyboard_player ties its extra keys to this.
// Players count from 1 here.
bool bound(int player, int row, SDL_Scancode code) { return keybinds_get_button(player, row) == (int)code; }

// An empty slot gives -1, which SDL uses for no valid instance, so it matches no connected device.
SDL_JoystickID slot_instance(int slot) {
  SDL_GameController *c = s_controllers[slot];
  if (!c) return -1;
  return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
}

// A device that fails to open leaves the slot empty for a later one. The slot must be set before
// load_slot_map, which reads the controller from it. format takes exactly one %s.
void open_into(int slot, int device, const char *format) {
  SDL_GameController *c = SDL_GameControllerOpen(device);
  if (!c) return;
  s_controllers[slot] = c;
  const char *name = SDL_GameControllerName(c);
  printf(format, name ? name : "");
  load_slot_map(slot);
}

}  // namespace

// Integer arithmetic rounds down: 25 gives 819175 / 100 = 8191. A setting of 0 does not switch the
// dead zone off; it gets the fallback, the same 3276 that 10 gives.
int input_deadzone_threshold(int deadzone) {
  if (deadzone >= 1 && deadzone <= 100) return deadzone * 32767 / 100;
  return 3276;
}

// The comparisons are strict: with a dead zone of 10, left_x 3276 gives nothing and 3277 gives
// Right. D-pad and stick are combined, so opposite directions can both be set when the two
// disagree.
uint32_t input_pad_from_controller(const PadControllerState &st, int deadzone) {
  const int t = input_deadzone_threshold(deadzone);
  uint32_t w = 0;
  if (st.dpad_up || st.left_y < -t) w |= kPadUp;
  if (st.dpad_down || st.left_y > t) w |= kPadDown;
  if (st.dpad_left || st.left_x < -t) w |= kPadLeft;
  if (st.dpad_right || st.left_x > t) w |= kPadRight;
  if (st.south) w |= kPadB;
  if (st.east) w |= kPadA;
  if (st.west) w |= kPadY;
  if (st.north) w |= kPadX;
  if (st.left_shoulder || st.trigger_left > 16000) w |= kPadL;
  if (st.right_shoulder || st.trigger_right > 16000) w |= kPadR;
  if (st.start) w |= kPadStart;
  if (st.back) w |= kPadSelect;
  return w;
}

PadControllerState input_read_controller(SDL_GameController *c) {
  auto button = [c](SDL_GameControllerButton b) { return SDL_GameControllerGetButton(c, b) != 0; };
  auto axis = [c](SDL_GameControllerAxis a) { return SDL_GameControllerGetAxis(c, a); };
  PadControllerState st{};
  st.dpad_up = button(SDL_CONTROLLER_BUTTON_DPAD_UP);
  st.dpad_down = button(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  st.dpad_left = button(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  st.dpad_right = button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  st.south = button(SDL_CONTROLLER_BUTTON_A);
  st.east = button(SDL_CONTROLLER_BUTTON_B);
  st.west = button(SDL_CONTROLLER_BUTTON_X);
  st.north = button(SDL_CONTROLLER_BUTTON_Y);
  st.left_shoulder = button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
  st.right_shoulder = button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
  st.start = button(SDL_CONTROLLER_BUTTON_START);
  st.back = button(SDL_CONTROLLER_BUTTON_BACK);
  st.left_x = axis(SDL_CONTROLLER_AXIS_LEFTX);
  st.left_y = axis(SDL_CONTROLLER_AXIS_LEFTY);
  st.trigger_left = axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT);
  st.trigger_right = axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
  return st;
}

uint32_t poll_controller_with_deadzone(SDL_GameController *controller, int deadzone) {
  if (!controller) return 0;
  return input_pad_from_controller(input_read_controller(controller), deadzone);
}

PadReading input_read_pad(SDL_GameController *c) {
  PadReading r{};
  if (!c) return r;
  for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; b++)
    r.button[b] = SDL_GameControllerGetButton(c, (SDL_GameControllerButton)b) != 0;
  for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; a++) r.axis[a] = SDL_GameControllerGetAxis(c, (SDL_GameControllerAxis)a);
  return r;
}

// Searches the table in order. Stick directions have no token, which is why input_pad_from_map
// adds the left stick by itself.
PadInput input_pad_input_from_token(const char *token) {
  static const struct {
    const char *token;
    PadInput input;
  } kTokens[] = {
      {"A", {1, SDL_CONTROLLER_BUTTON_A}},
      {"B", {1, SDL_CONTROLLER_BUTTON_B}},
      {"X", {1, SDL_CONTROLLER_BUTTON_X}},
      {"Y", {1, SDL_CONTROLLER_BUTTON_Y}},
      {"Back", {1, SDL_CONTROLLER_BUTTON_BACK}},
      {"Guide", {1, SDL_CONTROLLER_BUTTON_GUIDE}},
      {"Start", {1, SDL_CONTROLLER_BUTTON_START}},
      {"L3", {1, SDL_CONTROLLER_BUTTON_LEFTSTICK}},
      {"R3", {1, SDL_CONTROLLER_BUTTON_RIGHTSTICK}},
      {"Lb", {1, SDL_CONTROLLER_BUTTON_LEFTSHOULDER}},
      {"L1", {1, SDL_CONTROLLER_BUTTON_LEFTSHOULDER}},
      {"Rb", {1, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER}},
      {"R1", {1, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER}},
      {"DpadUp", {1, SDL_CONTROLLER_BUTTON_DPAD_UP}},
      {"DpadDown", {1, SDL_CONTROLLER_BUTTON_DPAD_DOWN}},
      {"DpadLeft", {1, SDL_CONTROLLER_BUTTON_DPAD_LEFT}},
      {"DpadRight", {1, SDL_CONTROLLER_BUTTON_DPAD_RIGHT}},
      {"L2", {2, SDL_CONTROLLER_AXIS_TRIGGERLEFT}},
      {"R2", {2, SDL_CONTROLLER_AXIS_TRIGGERRIGHT}},
  };
  if (token && *token)
    for (const auto &t : kTokens)
      if (equal_ci(token, t.token)) return t.input;
  // Code 0 is also SDL's A button, so only kind 0 marks the absence of an input; test kind before
  // code.
  return PadInput{0, 0};
}

// The map counts as present even when no token is known. Its twelve buttons then stay released
// instead of falling back to the fixed layout, and only the left stick still gives directions.
void input_map_from_tokens(const char tokens[12][48], GamepadMap *map) {
  map->present = true;
  for (int i = 0; i < 12; i++) map->input[i] = input_pad_input_from_token(tokens[i]);
}

uint32_t input_pad_from_map(const GamepadMap &map, const PadReading &r, int deadzone) {
  if (!map.present) {
    // Copying into the smaller struct keeps the fixed layout in one place,
    // input_pad_from_controller. The caller's dead zone applies here, not the map's.
    PadControllerState st{};
    st.dpad_up = r.button[SDL_CONTROLLER_BUTTON_DPAD_UP];
    st.dpad_down = r.button[SDL_CONTROLLER_BUTTON_DPAD_DOWN];
    st.dpad_left = r.button[SDL_CONTROLLER_BUTTON_DPAD_LEFT];
    st.dpad_right = r.button[SDL_CONTROLLER_BUTTON_DPAD_RIGHT];
    st.south = r.button[SDL_CONTROLLER_BUTTON_A];
    st.east = r.button[SDL_CONTROLLER_BUTTON_B];
    st.west = r.button[SDL_CONTROLLER_BUTTON_X];
    st.north = r.button[SDL_CONTROLLER_BUTTON_Y];
    st.left_shoulder = r.button[SDL_CONTROLLER_BUTTON_LEFTSHOULDER];
    st.right_shoulder = r.button[SDL_CONTROLLER_BUTTON_RIGHTSHOULDER];
    st.start = r.button[SDL_CONTROLLER_BUTTON_START];
    st.back = r.button[SDL_CONTROLLER_BUTTON_BACK];
    st.left_x = r.axis[SDL_CONTROLLER_AXIS_LEFTX];
    st.left_y = r.axis[SDL_CONTROLLER_AXIS_LEFTY];
    st.trigger_left = r.axis[SDL_CONTROLLER_AXIS_TRIGGERLEFT];
    st.trigger_right = r.axis[SDL_CONTROLLER_AXIS_TRIGGERRIGHT];
    return input_pad_from_controller(st, deadzone);
  }
  uint32_t w = 0;
  for (int i = 0; i < 12; i++) {
    const PadInput in = map.input[i];
    // The range checks keep a map entry from reading past the arrays. With "L2" at position 10, a
    // left trigger at 16001 sets kListBits[10], which is kPadL; 16000 does not.
    const bool on = (in.kind == 1 && in.code >= 0 && in.code < SDL_CONTROLLER_BUTTON_MAX && r.button[in.code]) ||
                    (in.kind == 2 && in.code >= 0 && in.code < SDL_CONTROLLER_AXIS_MAX && r.axis[in.code] > 16000);
    if (on) w |= kListBits[i];
  }
  // A profile's dead zone goes before the player's setting, and -1 leaves the choice to the
  // setting. A profile value of 0 still counts as its own, so it gives 3276 even when the setting
  // is 30.
  const int t = input_deadzone_threshold(map.deadzone >= 0 ? map.deadzone : deadzone);
  if (r.axis[SDL_CONTROLLER_AXIS_LEFTY] < -t) w |= kPadUp;
  if (r.axis[SDL_CONTROLLER_AXIS_LEFTY] > t) w |= kPadDown;
  if (r.axis[SDL_CONTROLLER_AXIS_LEFTX] < -t) w |= kPadLeft;
  if (r.axis[SDL_CONTROLLER_AXIS_LEFTX] > t) w |= kPadRight;
  return w;
}

GamepadMap input_resolve_map(int player, const char *guid) {
  GamepadMap map{};
  map.deadzone = -1;
  snprintf(map.from, sizeof map.from, "fixed");
  // Any other player would index past the two entries of g_settings.pad_guid.
  if (player != 0 && player != 1) return map;
  char tokens[12][48];
  const bool have_line = snes_gamepad_find_config_order(player, tokens);
  char line_tokens[12][48];
  memcpy(line_tokens, tokens, sizeof tokens);

  char profile[768] = "";
  const bool have_profile = guid && *guid && snes_profile_get(guid, "Controls", profile, sizeof profile);
  const char *own = g_settings.pad_guid[player];
  // With no GUID set, any controller is the player's own. With one set, a null or different guid
  // is another controller, which puts the profile ahead of the line.
  const bool own_controller = !own[0] || (guid && strcmp(own, guid) == 0);

  auto use_line = [&] {
    input_map_from_tokens(line_tokens, &map);
    snprintf(map.from, sizeof map.from, "GamepadMap");
  };
  auto use_profile = [&] {
    char list[12][48];
    // The defaults go in first, and the profile's text is then parsed over them.
    for (int i = 0; i < 12; i++) snprintf(list[i], sizeof list[i], "%s", kSnesGamepadDefaultControls[i]);
    snes_gamepad_parse_list(profile, list);
    input_map_from_tokens(list, &map);
    snprintf(map.from, sizeof map.from, "profile");
    char dz[16];
    if (snes_profile_get(guid, "Deadzone", dz, sizeof dz)) {
      const long v = strtol(dz, nullptr, 10);
      // Limits the value to 0-100: "250" gives 100 and "-5" gives 0. Text that does not start with
      // a number also gives 0, since strtol returns 0 for it.
      map.deadzone = v < 0 ? 0 : (v > 100 ? 100 : (int)v);
    }
  };
  if (own_controller) {
    if (have_line)
      use_line();
    else if (have_profile)
      use_profile();
  } else if (have_profile) {
    use_profile();
  } else if (have_line) {
    use_line();
  }
  return map;
}

// An extra key works only while its row keeps the default binding: once player 1's B moves off J,
// space no longer adds B here. Extra keys only add bits to what the bindings gave.
uint32_t input_keyboard_player(const uint8_t *keys, int player) {
  uint32_t w = keybinds_read_player_runner(keys, player);
  if (player == 2) {
    if (bound(2, kRowB, SDL_SCANCODE_KP_1) && pressed(keys, SDL_SCANCODE_KP_0)) w |= kPadB;
    if (bound(2, kRowDown, SDL_SCANCODE_KP_2) && pressed(keys, SDL_SCANCODE_KP_5)) w |= kPadDown;
    return w;
  }
  if (bound(1, kRowB, SDL_SCANCODE_J) && pressed(keys, SDL_SCANCODE_SPACE)) w |= kPadB;
  if (bound(1, kRowUp, SDL_SCANCODE_UP) && pressed(keys, SDL_SCANCODE_W)) w |= kPadUp;
  if (bound(1, kRowDown, SDL_SCANCODE_DOWN) && pressed(keys, SDL_SCANCODE_S)) w |= kPadDown;
  if (bound(1, kRowLeft, SDL_SCANCODE_LEFT) && pressed(keys, SDL_SCANCODE_A)) w |= kPadLeft;
  if (bound(1, kRowRight, SDL_SCANCODE_RIGHT) && pressed(keys, SDL_SCANCODE_D)) w |= kPadRight;
  if (bound(1, kRowSelect, SDL_SCANCODE_TAB) && pressed(keys, SDL_SCANCODE_RSHIFT)) w |= kPadSelect;
  return w;
}

uint32_t input_player_word(int source, uint32_t keyboard, bool has_controller, uint32_t controller) {
  switch (source) {
    case 0:
      return 0;
    case 1:
      return keyboard;
    case 2:
      return has_controller ? controller : keyboard;
    default:
      return keyboard | (has_controller ? controller : 0);
  }
}

SDL_GameController *input_controller_slot(int slot) {
  return (slot == 0 || slot == 1) ? s_controllers[slot] : nullptr;
}

// Filled slots are left alone, so this can run again after each device change. The GUID pass comes
// first, so that device order does not give a requested controller to the other slot.
void refresh_controller_bindings() {
  const int n = SDL_NumJoysticks();
  if (n <= 0) return;
  for (int i = 0; i < n; i++) {
    if (!SDL_IsGameController(i)) continue;
    char guid[64];
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(i), guid, sizeof(guid));
    static const char *const kBound[2] = {"[Input] Gamepad 1 bound by GUID: %s\n",
                                          "[Input] Gamepad 2 bound by GUID: %s\n"};
    for (int p = 0; p < 2; p++) {
      const char *want = g_settings.pad_guid[p];
      // One device can fill both slots if both players name its GUID. SDL counts the opens, so
      // each slot closes its own.
      if (g_settings.source[p] == 2 && want[0] && strcmp(want, guid) == 0 && !s_controllers[p])
        open_into(p, i, kBound[p]);
    }
  }
  for (int i = 0; i < n; i++) {
    if (!SDL_IsGameController(i)) continue;
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
    // Without this check a single controller, already in slot 0, would fill slot 1 as well.
    if (id == slot_instance(0) || id == slot_instance(1)) continue;
    if (!s_controllers[0]) open_into(0, i, "[Input] Gamepad 1 connected: %s\n");
    else if (!s_controllers[1]) open_into(1, i, "[Input] Gamepad 2 connected: %s\n");
  }
}

// Takes SDL's instance ID, which stays with a device while it is connected, and not the device
// index, which shifts as others come and go.
void input_controller_removed(SDL_JoystickID instance_id) {
  // A controller bound by GUID for both players sits in both slots: empty
  // every slot that holds it, so no slot keeps a device that is gone.
  for (int slot = 0; slot < 2; slot++) {
    if (s_controllers[slot] && slot_instance(slot) == instance_id) {
      printf("[Input] Gamepad %d disconnected\n", slot + 1);
      SDL_GameControllerClose(s_controllers[slot]);
      s_controllers[slot] = nullptr;
      s_input.maps[slot] = GamepadMap{};
    }
  }
  // Another connected controller that had no slot can take the freed one at once.
  refresh_controller_bindings();
}

void input_close_controllers() {
  // The reference is needed: through a copy, the array would keep pointers to closed controllers.
  for (SDL_GameController *&c : s_controllers) {
    if (c) SDL_GameControllerClose(c);
    c = nullptr;
  }
  s_input.maps[0] = s_input.maps[1] = GamepadMap{};
}

uint32_t input_build_word(const uint8_t *keys, const DiagScript *script, int64_t frame) {
  uint32_t players[2];
  for (int p = 0; p < 2; p++) {
    SDL_GameController *c = s_controllers[p];
    uint32_t pad = c ? input_pad_from_map(s_input.maps[p], input_read_pad(c), g_settings.deadzone[p]) : 0;
    players[p] = input_player_word(g_settings.source[p], input_keyboard_player(keys, p + 1), c != nullptr, pad);
  }
  // The script's mask replaces the whole word, so live input from both players is dropped.
  if (script && script->count) return diag_script_mask(script, frame);
  // Player 1's Start (8) and player 2's B (1) give 8 | 1 << 12 = 4104. A player's layout must stay
  // within 12 bits, or player 1's would spill into player 2's.
  return players[0] | players[1] << 12;
}

uint32_t input_build_word_without_keyboard(const DiagScript *script, int64_t frame) {
  static const uint8_t kNoKeys[SDL_NUM_SCANCODES] = {};
  return input_build_word(kNoKeys, script, frame);
}
