// The Nintendo 64 bindings of input.cfg: for the keyboard (device 0, "kb")
// and for the controller shared by all gamepads (device 1, "pad"), two
// bindings per console input, each a typed source. The file is loaded once
// per process and rewritten whole after every change. A null or empty path
// means "input.cfg".
#pragma once
#include <cstddef>

inline constexpr int kN64Inputs = 18;

// Binding types.
enum : int {
  kN64None = 0,        // code -1
  kN64Key = 1,         // SDL scancode
  kN64Button = 2,      // SDL game-controller button
  kN64AxisPlus = 3,    // SDL game-controller axis, positive side
  kN64AxisMinus = 4,   // negative side
  kN64JoyButton = 5,   // raw joystick button
  kN64JoyAxisPlus = 6,
  kN64JoyAxisMinus = 7,
};

void kui_n64_binds_init(const char *path);
// Forgets the store (no file read, nothing bound): the state the process
// starts with.
void kui_n64_binds_state_reset();
void kui_n64_binds_get(const char *path, int device, int input, int slot, int *type, int *code);
void kui_n64_binds_set(const char *path, int device, int input, int slot, int type, int code);
void kui_n64_binds_reset_device(const char *path, int device);
void kui_n64_binds_label(int type, int code, char *out, size_t size);
