// The Nintendo 64 gamepad layouts: the gamepad binding store bound to the
// console's 18 inputs. The launcher keeps the file beside the N64 binding
// file, normally input.ini next to input.cfg (kui_n64_pad_binds_path).
#pragma once
#include <cstddef>

#include "launcher/binds/pad_binds.h"

extern const PadBindSpec kN64PadSpec;

void kui_n64_pad_binds_init(const char *path);
int kui_n64_pad_binds_name_is_custom(const char *path, const char *guid);
void kui_n64_pad_binds_source(const char *path, const char *guid, int button, char *out, size_t size);
void kui_n64_pad_binds_remember(const char *path, const char *guid, const char *name, int deadzone);
void kui_n64_pad_binds_rename(const char *path, const char *guid, const char *name);
void kui_n64_pad_binds_save_profile(const char *path, const char *guid, const char *name, int custom, int deadzone);
void kui_n64_pad_binds_reset(const char *path, const char *guid);
void kui_n64_pad_binds_set(const char *path, const char *guid, int button, int kind, int code, int sign);
void kui_n64_pad_binds_delete(const char *path, const char *guid);
// "input.ini" in the folder of the binding file.
void kui_n64_pad_binds_path(const char *binding_path, char *out, size_t size);
