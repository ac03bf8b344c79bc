// The gamepad binding store: per console, the game-controller layout of every
// pad the player has used, kept in an INI file (normally input.ini). Section
// [mapping] is the layout of any pad, [mapping.<guid>] the layout, dead zone
// and custom-name flag of one remembered pad (keyed by its SDL joystick
// GUID), [gamepads] the remembered pads' display names. Everything
// console-specific comes from the PadBindSpec passed first to every call; a
// null path means "input.ini" in the working directory. The stores live in
// static memory, one per spec, and the file is rewritten whole after every
// change.
#pragma once
#include <cstddef>
#include <cstdint>

inline constexpr int KUI_PAD_MAX_STORES = 4;
inline constexpr int KUI_PAD_MAX_PADS = 16;
inline constexpr int KUI_PAD_MAX_BUTTONS = 24;

inline constexpr int kPadGuidSize = 40;   // 39 characters
inline constexpr int kPadNameSize = 64;   // 63
inline constexpr int kPadEntrySize = 48;  // 47
inline constexpr int kPadPathSize = 1024;

struct PadBindSpec {
  const char *const *key_names;  // button keys in the file, lower case
  const char *const *defaults;   // SDL game-controller input names; null entries are unbound
  int32_t button_count;          // negative: every layout operation does nothing
  int32_t cardinal_count;        // buttons of the direction group
  int32_t default_deadzone;      // percent
  int32_t key_width;             // column width of written keys; below 1: automatic
  const char *header;            // comment block at the top of a new file
  const char *const *probe_prefixes;  // null-terminated; an existing file must hold one
  int32_t cardinal_first;        // first button of the direction group
};

struct PadMapping {
  char entry[KUI_PAD_MAX_BUTTONS][kPadEntrySize];  // empty: unbound
};

struct PadProfile {
  char guid[kPadGuidSize];
  char name[kPadNameSize];
  int32_t custom_name;
  int32_t deadzone;
  PadMapping layout;
  int32_t in_use;
};

struct PadBindStore {
  const PadBindSpec *spec;  // null: the store is free
  PadMapping defaults;      // [mapping]
  PadProfile pads[KUI_PAD_MAX_PADS];
  int32_t loaded;
  char path[kPadPathSize];
};

void kui_pad_binds_init(const PadBindSpec *spec, const char *path);
// Frees every store (none loaded): the state the process starts with.
void kui_pad_binds_state_reset();
int kui_pad_binds_known_count(const PadBindSpec *spec, const char *path);
int kui_pad_binds_known_at(const PadBindSpec *spec, const char *path, int index, char *guid, size_t guid_size,
                           char *label, size_t label_size);
void kui_pad_binds_name(const PadBindSpec *spec, const char *path, const char *guid, char *out, size_t size);
int kui_pad_binds_name_is_custom(const PadBindSpec *spec, const char *path, const char *guid);
int kui_pad_binds_deadzone(const PadBindSpec *spec, const char *path, const char *guid);
void kui_pad_binds_label(const PadBindSpec *spec, const char *path, const char *guid, int button, char *out,
                         size_t size);
void kui_pad_binds_remember(const PadBindSpec *spec, const char *path, const char *guid, const char *name,
                            int deadzone);
void kui_pad_binds_rename(const PadBindSpec *spec, const char *path, const char *guid, const char *name);
void kui_pad_binds_save_profile(const PadBindSpec *spec, const char *path, const char *guid, const char *name,
                                int custom, int deadzone);
void kui_pad_binds_reset(const PadBindSpec *spec, const char *path, const char *guid);
// kind 1: SDL game-controller button `code`; 2: axis `code`, negative side
// when sign < 0; anything else unbinds.
void kui_pad_binds_set(const PadBindSpec *spec, const char *path, const char *guid, int button, int kind, int code,
                       int sign);
void kui_pad_binds_delete(const PadBindSpec *spec, const char *path, const char *guid);
// The folder of path_a (up to its last "/" or "\") followed by name_b.
void kui_pad_binds_sibling_path(const char *path_a, const char *name_b, char *out, size_t size);
