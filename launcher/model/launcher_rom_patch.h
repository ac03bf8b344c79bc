// The player's ROM patch: the patch file chosen on the mods view and whether
// it is applied at launch. The patch path and the switch live in the
// settings copy; a new choice or a flip drops the prepared patched copy, so
// the effective ROM path falls back to the plain ROM until the patch is
// prepared again. Without the host's ROM-patch offer nothing changes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "launcher/model/launcher_model_state.h"

void launcher_model_set_rom_patch(LauncherModel *m, const char *path);
void launcher_model_toggle_rom_patch(LauncherModel *m);
void launcher_model_clear_rom_patch(LauncherModel *m);

// Prepares the patched file for launch: true when it is ready or no patch
// is in use; false with the reason in rom_patch_status. The file goes to
// "<cache>/<rom sha1>-<patch sha1><ext>" through a ".tmp" file and a rename.
bool launcher_model_prepare_rom_patch(LauncherModel *m);

// The MSU-1 patch: applied to a copy beside the ROM ("Game.sfc" gives
// "Game.msu1.sfc"), written through a temporary file and a rename, which
// then becomes the chosen ROM. A name longer than the model's 511
// characters is refused rather than cut. Reports on standard error only.
void launcher_model_apply_msu1_patch(LauncherModel *m);
void launcher_model_skip_msu1_patch(LauncherModel *m);
void launcher_model_toggle_msu1(LauncherModel *m);
void launcher_model_set_msu1_dir(LauncherModel *m, const char *dir);
// The MSU-1 output name for a ROM path; false when it exceeds 599 characters.
bool lm_msu1_output_path(const char *rom_path, char *out, size_t size);

// Reads a whole file into a new buffer (free() it); one byte is allocated
// for an empty file.
bool lm_read_whole_file(const char *path, uint8_t **data, uint64_t *size);
