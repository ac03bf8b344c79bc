// The game's input word and its sources: keyboard bindings, up to two game
// controllers in fixed slots, and the scripted input of diagnostic runs.
//
// Input word (PadWord): bits 0-11 player 1, bits 12-23 player 2; within a
// player from the lowest bit B, Y, Select, Start, Up, Down, Left, Right, A,
// X, L, R. A set bit means pressed.
#pragma once
#include <SDL.h>

#include <cstdint>

struct DiagScript;

enum : uint32_t {
  kPadB = 1u << 0,
  kPadY = 1u << 1,
  kPadSelect = 1u << 2,
  kPadStart = 1u << 3,
  kPadUp = 1u << 4,
  kPadDown = 1u << 5,
  kPadLeft = 1u << 6,
  kPadRight = 1u << 7,
  kPadA = 1u << 8,
  kPadX = 1u << 9,
  kPadL = 1u << 10,
  kPadR = 1u << 11,
};

// One reading of a game controller in SDL's standard layout.
struct PadControllerState {
  bool dpad_up, dpad_down, dpad_left, dpad_right;
  bool south, east, west, north;  // SDL's A, B, X, Y
  bool left_shoulder, right_shoulder;
  bool start, back;
  int16_t left_x, left_y;  // stick axes, -32768..32767 (y grows downwards)
  int16_t trigger_left, trigger_right;  // 0..32767
};

// Stick threshold for a dead zone in percent: deadzone × 32767 / 100 for
// 1-100, else 3276 (10 %).
int input_deadzone_threshold(int deadzone);

// A player's 12-bit layout from a controller reading: d-pad and left stick
// (beyond the threshold) give the directions; south → B, east → A,
// west → Y, north → X; shoulders and triggers above 16000 → L and R;
// Start → Start, Back → Select.
uint32_t input_pad_from_controller(const PadControllerState &state, int deadzone);
PadControllerState input_read_controller(SDL_GameController *controller);
uint32_t poll_controller_with_deadzone(SDL_GameController *controller, int deadzone);

// A player's 12-bit layout from SDL's keyboard state (SDL_NUM_SCANCODES
// entries): the bindings of keybinds.ini plus the extra keys that go with
// the default bindings (player 1: space for B on J, W/S/A/D for the arrow
// directions, right Shift for Select on Tab; player 2: keypad 0 for B on
// keypad 1, keypad 5 for Down on keypad 2).
uint32_t input_keyboard_player(const uint8_t *keys, int player);

// A player's layout by input source: 0 nothing, 1 keyboard, 2 the
// controller when there is one, else the keyboard; any other value both
// (the controller part 0 without a controller).
uint32_t input_player_word(int source, uint32_t keyboard, bool has_controller, uint32_t controller);

// Controller slots: slot 0 serves player 1, slot 1 player 2.
SDL_GameController *input_controller_slot(int slot);
// Fills empty slots from the connected game controllers: first by GUID for
// a player whose source is 2, then in device order.
void refresh_controller_bindings();
// A controller went away: empties its slot, then refreshes the slots.
void input_controller_removed(SDL_JoystickID instance_id);
void input_close_controllers();

// The whole input word of one frame. With a script in use (count not 0) the
// script's mask for the frame; otherwise player 1 | player 2 << 12 from the
// settings' sources and dead zones. The devices are read either way.
uint32_t input_build_word(const uint8_t *keys, const DiagScript *script, int64_t frame);
