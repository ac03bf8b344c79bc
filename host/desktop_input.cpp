#include "host/desktop_input.h"

#include <cstdio>
#include <cstring>

#include "host/desktop_settings.h"
#include "host/diag_script.h"
#include "host/keybinds.h"

namespace {

SDL_GameController *s_controllers[2];

// Key binding rows (keybinds.h order).
enum { kRowB = 1, kRowSelect = 7, kRowUp = 8, kRowDown = 9, kRowLeft = 10, kRowRight = 11 };

bool pressed(const uint8_t *keys, SDL_Scancode code) { return keys[code] != 0; }

bool bound(int player, int row, SDL_Scancode code) { return keybinds_get_button(player, row) == (int)code; }

SDL_JoystickID slot_instance(int slot) {
  SDL_GameController *c = s_controllers[slot];
  if (!c) return -1;
  return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
}

void open_into(int slot, int device, const char *format) {
  SDL_GameController *c = SDL_GameControllerOpen(device);
  if (!c) return;
  s_controllers[slot] = c;
  const char *name = SDL_GameControllerName(c);
  printf(format, name ? name : "");
}

}  // namespace

int input_deadzone_threshold(int deadzone) {
  if (deadzone >= 1 && deadzone <= 100) return deadzone * 32767 / 100;
  return 3276;
}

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
      if (g_settings.source[p] == 2 && want[0] && strcmp(want, guid) == 0 && !s_controllers[p])
        open_into(p, i, kBound[p]);
    }
  }
  for (int i = 0; i < n; i++) {
    if (!SDL_IsGameController(i)) continue;
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
    if (id == slot_instance(0) || id == slot_instance(1)) continue;
    if (!s_controllers[0]) open_into(0, i, "[Input] Gamepad 1 connected: %s\n");
    else if (!s_controllers[1]) open_into(1, i, "[Input] Gamepad 2 connected: %s\n");
  }
}

void input_controller_removed(SDL_JoystickID instance_id) {
  // A controller bound by GUID for both players sits in both slots: empty
  // every slot that holds it, so no slot keeps a device that is gone.
  for (int slot = 0; slot < 2; slot++) {
    if (s_controllers[slot] && slot_instance(slot) == instance_id) {
      printf("[Input] Gamepad %d disconnected\n", slot + 1);
      SDL_GameControllerClose(s_controllers[slot]);
      s_controllers[slot] = nullptr;
    }
  }
  refresh_controller_bindings();
}

void input_close_controllers() {
  for (SDL_GameController *&c : s_controllers) {
    if (c) SDL_GameControllerClose(c);
    c = nullptr;
  }
}

uint32_t input_build_word(const uint8_t *keys, const DiagScript *script, int64_t frame) {
  uint32_t players[2];
  for (int p = 0; p < 2; p++) {
    SDL_GameController *c = s_controllers[p];
    uint32_t pad = c ? poll_controller_with_deadzone(c, g_settings.deadzone[p]) : 0;
    players[p] = input_player_word(g_settings.source[p], input_keyboard_player(keys, p + 1), c != nullptr, pad);
  }
  if (script && script->count) return diag_script_mask(script, frame);
  return players[0] | players[1] << 12;
}
