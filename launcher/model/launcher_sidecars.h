// Media sidecar files: "rom.cfg" (the chosen ROM or disc), "disc.cfg" (the
// disc set) and "bios.cfg" (the BIOS), one path per line, written beside the
// working directory, the executable and a rebuilt executable, and read back
// by model initialisation (and start-up, for rom.cfg).
#pragma once
#include <cstddef>

#include "launcher/model/launcher_model_state.h"

bool lm_cache_candidate_path(const char *dir, const char *name, char *buf, size_t size);
bool lm_try_cached_rom_name(const char *name, char *out, size_t out_size);
bool lm_same_cache_name(const char *a, const char *b);
void lm_write_sidecar_in_dir(const char *dir, const char *name, const char *content);
void lm_persist_cart_rom(const LauncherModel *m);
int lm_persist_setup_sidecars(const LauncherModel *m);
