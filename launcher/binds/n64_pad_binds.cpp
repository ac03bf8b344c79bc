/*
 * Forwards each call to the shared gamepad binding store with one fixed spec, so the N64 layouts
 * live in the store slot claimed for kN64PadSpec. The spec ties together two parallel tables, the
 * key names written to the file and the default sources, and the text that heads a new file. No
 * state is kept here; loading, repair and saving happen in the kui_pad_binds functions.
 */
#include "launcher/binds/n64_pad_binds.h"

namespace {

constexpr const char *kN64PadKeyName[18] = {
    "a",       "b",      "z",       "start",    "dpad_up",  "dpad_down",  "dpad_left",  "dpad_right",  "l",
    "r",       "c_up",   "c_down",  "c_left",   "c_right",  "stick_up",   "stick_down", "stick_left",  "stick_right",
};

// Runs parallel to kN64PadKeyName: index 2 pairs "z" with "lefttrigger+". The trailing + or - is
// the axis direction, in the form kui_pad_binds_set stores.
constexpr const char *kN64PadDefaults[18] = {
    "a",       "b",       "lefttrigger+", "start",   "dpup",    "dpdown",  "dpleft", "dpright", "leftshoulder",
    "rightshoulder", "righty-", "righty+", "rightx-", "rightx+", "lefty-", "lefty+", "leftx-", "leftx+",
};

// Goes out only when the old file has no lines to keep. Later saves carry these comment lines
// over, as they stand before the first section.
constexpr const char kN64Seed[] =
    "; tallowmere input mapping. An N64 input is active when its listed source is\n"
    "; pressed. Per-device overrides live in [mapping.<guid>], keyed by SDL\n"
    "; joystick GUID so each controller keeps its own layout.\n"
    "; [gamepads] lists previously used pads (guid = display name).\n"
    "; Keyboard binds are NOT here \xE2\x80\x94 they stay in the runners' own input.cfg.\n"
    "\n";

}  // namespace

// The repaired direction group is the D-pad (buttons 4 to 7).
const PadBindSpec kN64PadSpec = {kN64PadKeyName, kN64PadDefaults, 18, 4, 15, 0, kN64Seed, nullptr, 4};

void kui_n64_pad_binds_init(const char *path) { kui_pad_binds_init(&kN64PadSpec, path); }

int kui_n64_pad_binds_name_is_custom(const char *path, const char *guid) { return kui_pad_binds_name_is_custom(&kN64PadSpec, path, guid); }

void kui_n64_pad_binds_source(const char *path, const char *guid, int button, char *out, size_t size) { kui_pad_binds_label(&kN64PadSpec, path, guid, button, out, size); }

void kui_n64_pad_binds_remember(const char *path, const char *guid, const char *name, int deadzone) { kui_pad_binds_remember(&kN64PadSpec, path, guid, name, deadzone); }

void kui_n64_pad_binds_rename(const char *path, const char *guid, const char *name) { kui_pad_binds_rename(&kN64PadSpec, path, guid, name); }

void kui_n64_pad_binds_save_profile(const char *path, const char *guid, const char *name, int custom, int deadzone) { kui_pad_binds_save_profile(&kN64PadSpec, path, guid, name, custom, deadzone); }

void kui_n64_pad_binds_reset(const char *path, const char *guid) { kui_pad_binds_reset(&kN64PadSpec, path, guid); }

void kui_n64_pad_binds_set(const char *path, const char *guid, int button, int kind, int code, int sign) { kui_pad_binds_set(&kN64PadSpec, path, guid, button, kind, code, sign); }

void kui_n64_pad_binds_delete(const char *path, const char *guid) { kui_pad_binds_delete(&kN64PadSpec, path, guid); }

// "saves/input.cfg" gives "saves/input.ini"; a path without a folder gives plain "input.ini".
void kui_n64_pad_binds_path(const char *binding_path, char *out, size_t size) {
  kui_pad_binds_sibling_path(binding_path, "input.ini", out, size);
}
