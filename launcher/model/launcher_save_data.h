// Save data the launcher manages without starting the game: the host's
// battery-save file (cleared or replaced, a verified ".bak" copy first),
// two PlayStation memory-card images, the game password (a text line or a
// record inside a save file) and up to four transfer paks. Each is switched
// on by a field of the host descriptor; this edition's host offers none.
#pragma once
#include <cstdint>

#include "launcher/model/launcher_model_state.h"

// The password record inside a save file (22 bytes).
struct PasswordRecord {
  char magic[8];  // "VKTPASS\0"
  uint8_t version;  // 1
  uint8_t digits[12];  // values 1-8
  uint8_t check;
};
static_assert(sizeof(PasswordRecord) == 22);
inline constexpr char kLmVktPassMagic[8] = {'V', 'K', 'T', 'P', 'A', 'S', 'S', 0};
uint8_t lm_password_check(const uint8_t digits[12]);

// Copies source to destination through a temporary file and a rename and
// reads the result back: true only when the destination now holds exactly
// the source's bytes.
bool lm_copy_file(const char *source, const char *destination);
// Both return true when the save file was changed.
bool launcher_model_clear_sram(LauncherModel *m);
bool launcher_model_import_sram(LauncherModel *m, const char *source);

void launcher_model_set_memcard_path(LauncherModel *m, int slot, const char *path);
void launcher_model_new_memcard(LauncherModel *m, int slot, const char *path);
void launcher_model_toggle_memcard(LauncherModel *m, int slot);
uint16_t launcher_model_memcard_blocks_used(const LauncherModel *m, int slot);

void launcher_model_password_commit(LauncherModel *m, const char *text);
void launcher_model_password_reload(LauncherModel *m);

int launcher_model_pak_ports(const LauncherModel *m);
bool launcher_model_tpak_enabled(const LauncherModel *m, int port);
void launcher_model_toggle_tpak(LauncherModel *m, int port);
void launcher_model_clear_tpak(LauncherModel *m, int port);
void launcher_model_set_tpak_rom(LauncherModel *m, int port, const char *path);
void launcher_model_set_tpak_save(LauncherModel *m, int port, const char *path);
void lm_inspect_tpak(LauncherModel *m, int port);
