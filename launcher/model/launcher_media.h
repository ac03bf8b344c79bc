// Game media selection and verification: the one place a new ROM or disc
// choice is taken into the model (display name, size label, header strip,
// CRC-32 / SHA-256 / SHA-1 checks, disc slots, disc identification, the
// MSU-1 patch offer), and the read side the pages use.
#pragma once
#include "launcher/model/launcher_model_state.h"

bool launcher_model_set_rom(LauncherModel *m, const char *path);
const char *launcher_model_rom_path(const LauncherModel *m);
bool launcher_model_rom_verified(const LauncherModel *m);
// Whether the host lists any digest (CRC-32, SHA-256 or SHA-1) to verify
// the media against.
bool launcher_model_digests_listed(const LauncherModel *m);
const char *launcher_model_effective_rom_path(const LauncherModel *m);

int launcher_model_disc_count(const LauncherModel *m);
int launcher_model_disc_number(const LauncherModel *m, int i);
const char *launcher_model_disc_label(LauncherModel *m, int i);
const char *launcher_model_disc_path(const LauncherModel *m, int i);
const char *launcher_model_disc_suggested_name(const LauncherModel *m, int i);
bool launcher_model_disc_ready(const LauncherModel *m, int i);
int launcher_model_discs_ready_count(const LauncherModel *m);
int launcher_model_disc_selected(const LauncherModel *m);
void launcher_model_select_disc(LauncherModel *m, int i);
void launcher_model_set_disc_path(LauncherModel *m, int i, const char *path);
int launcher_model_autofill_sibling_discs(LauncherModel *m);
bool launcher_model_netplay_disc_ok(const LauncherModel *m);

// The file-name part without its last extension, lower-cased (at most 127
// characters); a leading dot does not start an extension.
void lm_path_stem(const char *path, char *out, size_t size);
// The "Size MB (N Mbit)" label of a file size in bytes.
void lm_size_label(int64_t size, char *out, size_t out_size);
