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

// Every button and axis of a controller in SDL's standard layout, for the
// launcher's gamepad maps.
struct PadReading {
  bool button[SDL_CONTROLLER_BUTTON_MAX];
  int16_t axis[SDL_CONTROLLER_AXIS_MAX];
};
PadReading input_read_pad(SDL_GameController *controller);

// One controller input of a gamepad map: an SDL game-controller button, or
// a trigger axis pressed beyond 16000.
struct PadInput {
  int8_t kind;  // 0 none, 1 button, 2 trigger axis
  int8_t code;  // SDL_GameControllerButton or SDL_GameControllerAxis
};
// A launcher control token ("A", "B", "X", "Y", "Back", "Guide", "Start",
// "L3", "R3", "Lb" or "L1", "Rb" or "R1", "DpadUp", "DpadDown", "DpadLeft",
// "DpadRight", "L2", "R2", in any letter case). Empty or unknown: none.
PadInput input_pad_input_from_token(const char *token);

// A player's gamepad map as the launcher keeps it: the input for each SNES
// button, in the launcher's list order (Up, Down, Left, Right, Select,
// Start, A, B, X, Y, L, R). Without a map (present false) the fixed layout
// serves.
struct GamepadMap {
  bool present;
  int deadzone;  // the map's own dead zone (a controller profile's), or -1
  PadInput input[12];
  char from[16];  // where it came from: "GamepadMap", "profile" or "fixed"
};
void input_map_from_tokens(const char tokens[12][48], GamepadMap *map);
// A player's 12-bit layout from a reading through a map: each SNES button is
// pressed by its input; the left stick beyond the dead zone also gives the
// directions (the launcher binds no stick). Without a map, the fixed
// layout.
uint32_t input_pad_from_map(const GamepadMap &map, const PadReading &reading, int deadzone);
// The map for the controller in a player's slot (player 0 or 1), read from
// the settings file: for the player's own controller (the GUID the launcher
// set, or any controller when it set none) the player's [GamepadMap] line,
// else the controller's [Controller.<GUID>] profile; for another controller
// the profile first, then the line. Neither: the fixed layout.
GamepadMap input_resolve_map(int player, const char *controller_guid);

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

// Fills empty slots from the connected game controllers: first by GUID for
// a player whose source is 2, then in device order.
void refresh_controller_bindings();
// A controller went away: empties its slot, then refreshes the slots.
void input_controller_removed(SDL_JoystickID instance_id);
// Closes both slots' controllers and forgets their maps: the input's reset,
// back to the state the program starts with.
void input_close_controllers();

// The whole input word of one frame. With a script in use (count not 0) the
// script's mask for the frame; otherwise player 1 | player 2 << 12 from the
// settings' sources and dead zones. The devices are read either way.
uint32_t input_build_word(const uint8_t *keys, const DiagScript *script, int64_t frame);
// The same with no key down: the controllers' part (or the script's mask),
// for panels that take the keyboard through its key events.
uint32_t input_build_word_without_keyboard(const DiagScript *script, int64_t frame);
