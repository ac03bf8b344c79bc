/*
 * Describes the PlayStation pad to the shared gamepad binding store and forwards every call to it.
 * Two parallel tables and a file header are gathered into one PadBindSpec, and each wrapper passes
 * that same spec with its own arguments unchanged. No state, checks or file access live here, so
 * limits, null handling and rewriting are the store's business.
 */
#include "launcher/binds/psx_pad_binds.h"

namespace {

// The position in this table is the button number that callers pass, and kPsxPadDefaults is read
// by the same position. Entry 4 is "triangle" here and "y" there; entry 16 is "ls_up" and
// "lefty-". Inserting or moving a name in one table alone would shift the default of each later
// button.
constexpr const char *kPsxPadKeyName[24] = {
    "up", "down", "left", "right", "triangle", "circle", "cross", "square", "l1", "l2", "r1", "r2",
    "l3", "r3", "start", "select", "ls_up", "ls_down", "ls_left", "ls_right", "rs_up", "rs_down", "rs_left", "rs_right",
};

// A stick direction is half an axis, so its sign is part of the input name: "lefty-" is up and
// "lefty+" is down.
constexpr const char *kPsxPadDefaults[24] = {
    "dpup",         "dpdown",        "dpleft",     "dpright",    "y",       "b",       "a",       "x",
    "leftshoulder", "lefttrigger",   "rightshoulder", "righttrigger", "leftstick", "rightstick", "start", "back",
    "lefty-",       "lefty+",        "leftx-",     "leftx+",     "righty-", "righty+", "rightx-", "rightx+",
};

// Besides comments this holds a live [controller] section, so a new file starts with those three
// settings. Its deadzone is separate from the 10 percent in kPsxPadSpec.
constexpr const char kPsxSeed[] =
    "; Marrowlite input mapping. PSX buttons are active when any listed\n"
    "; source is pressed. Per-device overrides live in [mapping.<guid>].\n"
    "; [gamepads] lists previously used pads (guid = display name).\n"
    "\n"
    "[controller]\n"
    "enabled = true\n"
    "device = 0\n"
    "deadzone = 3277\n"
    "\n";

// Files of an older layout have no stick keys; they are rewritten once.
constexpr const char *kPsxLegacyProbe[] = {"ls_", "rs_", nullptr};

}  // namespace

// The initialisers are positional: 24 buttons, a direction group of 4, a 10 percent dead zone,
// keys padded to 9 columns (the longest names have 8 characters), and the group starting at button
// 0. A namespace-scope const is local to its file by default; the extern declaration in the header
// is what makes this one visible to others.
const PadBindSpec kPsxPadSpec = {kPsxPadKeyName, kPsxPadDefaults, 24, 4, 10, 9, kPsxSeed, kPsxLegacyProbe, 0};

void kui_psx_pad_binds_init(const char *path) { kui_pad_binds_init(&kPsxPadSpec, path); }

int kui_psx_pad_binds_known_count(const char *path) { return kui_pad_binds_known_count(&kPsxPadSpec, path); }

int kui_psx_pad_binds_known_at(const char *path, int index, char *guid, size_t guid_size, char *label, size_t label_size) { return kui_pad_binds_known_at(&kPsxPadSpec, path, index, guid, guid_size, label, label_size); }

void kui_psx_pad_binds_name(const char *path, const char *guid, char *out, size_t size) { kui_pad_binds_name(&kPsxPadSpec, path, guid, out, size); }

int kui_psx_pad_binds_name_is_custom(const char *path, const char *guid) { return kui_pad_binds_name_is_custom(&kPsxPadSpec, path, guid); }

int kui_psx_pad_binds_deadzone(const char *path, const char *guid) { return kui_pad_binds_deadzone(&kPsxPadSpec, path, guid); }

void kui_psx_pad_binds_label(const char *path, const char *guid, int button, char *out, size_t size) { kui_pad_binds_label(&kPsxPadSpec, path, guid, button, out, size); }

void kui_psx_pad_binds_remember(const char *path, const char *guid, const char *name, int deadzone) { kui_pad_binds_remember(&kPsxPadSpec, path, guid, name, deadzone); }

void kui_psx_pad_binds_rename(const char *path, const char *guid, const char *name) { kui_pad_binds_rename(&kPsxPadSpec, path, guid, name); }

void kui_psx_pad_binds_save_profile(const char *path, const char *guid, const char *name, int custom, int deadzone) { kui_pad_binds_save_profile(&kPsxPadSpec, path, guid, name, custom, deadzone); }

void kui_psx_pad_binds_reset(const char *path, const char *guid) { kui_pad_binds_reset(&kPsxPadSpec, path, guid); }

void kui_psx_pad_binds_set(const char *path, const char *guid, int button, int kind, int code, int sign) { kui_pad_binds_set(&kPsxPadSpec, path, guid, button, kind, code, sign); }

void kui_psx_pad_binds_delete(const char *path, const char *guid) { kui_pad_binds_delete(&kPsxPadSpec, path, guid); }
