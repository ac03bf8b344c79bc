// The PlayStation gamepad layouts: the gamepad binding store bound to the
// PlayStation's 24 inputs (D-pad, face buttons, shoulders, stick clicks,
// Start, Select and both sticks' four directions). The launcher keeps the
// file beside the keyboard file, normally input.ini next to keybinds.ini.
#pragma once
#include <cstddef>

#include "launcher/binds/pad_binds.h"

extern const PadBindSpec kPsxPadSpec;

void kui_psx_pad_binds_init(const char *path);
int kui_psx_pad_binds_known_count(const char *path);
int kui_psx_pad_binds_known_at(const char *path, int index, char *guid, size_t guid_size, char *label, size_t label_size);
void kui_psx_pad_binds_name(const char *path, const char *guid, char *out, size_t size);
int kui_psx_pad_binds_name_is_custom(const char *path, const char *guid);
int kui_psx_pad_binds_deadzone(const char *path, const char *guid);
void kui_psx_pad_binds_label(const char *path, const char *guid, int button, char *out, size_t size);
void kui_psx_pad_binds_remember(const char *path, const char *guid, const char *name, int deadzone);
void kui_psx_pad_binds_rename(const char *path, const char *guid, const char *name);
void kui_psx_pad_binds_save_profile(const char *path, const char *guid, const char *name, int custom, int deadzone);
void kui_psx_pad_binds_reset(const char *path, const char *guid);
void kui_psx_pad_binds_set(const char *path, const char *guid, int button, int kind, int code, int sign);
void kui_psx_pad_binds_delete(const char *path, const char *guid);
