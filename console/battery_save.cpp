/*
 * Builds save paths under one root directory and moves battery RAM between g_sram and its file
 * there. The path functions read the root on each call, so it must be set before the first load or
 * save. Loading first tries to bring over a file under the older per-game name, and saving first
 * sets the previous file aside.
 */
#include "console/battery_save.h"

#include <cstdio>
#include <cstring>

#include "console/game_rtl.h"
#include "console/snes.h"
#include "host/platform.h"

namespace {

constexpr size_t kRootSize = 96;
constexpr size_t kPathSize = 128;
char s_save_root[kRootSize] = "saves";

bool has_battery_ram() { return g_sram && g_sram_size > 0; }

}  // namespace

const char *RtlSaveRoot() { return s_save_root; }

void RtlSetSaveRoot(const char *root) {
  if (!root || !*root) {
    snprintf(s_save_root, sizeof s_save_root, "%s", "saves");
    return;
  }
  snprintf(s_save_root, sizeof s_save_root, "%s", root);
  // Stripping turns "saves//" into "saves", the exact text RtlMigrateLegacySram compares with
  // before it copies anything.
  size_t n = strlen(s_save_root);
  while (n > 1 && (s_save_root[n - 1] == '/' || s_save_root[n - 1] == '\\')) s_save_root[--n] = 0;
}

int RtlEnsureSaveDir() {
  // The compared prefix includes the separator, so a root such as "saves2" does not create
  // "saves".
  if (!strncmp(s_save_root, "saves/", 6) || !strncmp(s_save_root, "saves\\", 6)) plat_mkdir_status("saves");
  return plat_mkdir_status(s_save_root);
}

int RtlSaveSlotPath(int slot, char *buffer, size_t size) {
  const GameInfo *g = g_rtl_game_info;
  if (g && g->save_prefix) return snprintf(buffer, size, "%s/%s%d.sav", s_save_root, g->save_prefix, slot);
  if (g && g->name) return snprintf(buffer, size, "%s/%s_save%d.sav", s_save_root, g->name, slot);
  return snprintf(buffer, size, "%s/save%d.sav", s_save_root, slot);
}

int RtlSramFilePath(char *buffer, size_t size) { return snprintf(buffer, size, "%s/save.srm", s_save_root); }

void RtlMigrateLegacySram(const char *game_name) {
  if (!game_name || !*game_name || strcmp(s_save_root, "saves") != 0) return;
  char path[kPathSize];
  RtlSramFilePath(path, sizeof path);
  if (FILE *existing = fopen(path, "rb")) {
    fclose(existing);
    return;
  }
  char legacy[64];
  snprintf(legacy, sizeof legacy, "saves/%s.srm", game_name);
  // A game named "save" has the same legacy and current path, so there is nothing to copy.
  if (!strcmp(legacy, path)) return;
  FILE *in = fopen(legacy, "rb");
  if (!in) return;
  plat_mkdir_status(s_save_root);
  FILE *out = fopen(path, "wb");
  if (!out) {
    fclose(in);
    return;
  }
  uint8_t block[4096];
  bool ok = true;
  for (size_t n; ok && (n = fread(block, 1, sizeof block, in)) > 0;) ok = fwrite(block, 1, n, out) == n;
  // fread returns 0 both at the end of the file and on an error; ferror tells them apart.
  ok = ok && !ferror(in);
  fclose(in);
  // fclose stands first so that the file is closed even after a failed copy; it can also report
  // buffered data that did not reach the disk.
  ok = fclose(out) == 0 && ok;
  if (!ok) {
    // A partial copy would pass for the battery save from now on; the
    // legacy file stays, so the next start tries again.
    remove(path);
    return;
  }
  fprintf(stderr, "[saves] migrated legacy %s -> %s\n", legacy, path);
}

void RtlReadSram() {
  if (!has_battery_ram()) return;
  if (g_rtl_game_info && g_rtl_game_info->name) RtlMigrateLegacySram(g_rtl_game_info->name);
  char path[kPathSize];
  RtlSramFilePath(path, sizeof path);
  FILE *f = fopen(path, "rb");
  if (!f) return;
  // A short file still overwrites the start of battery RAM; the rest keeps its contents.
  if (fread(g_sram, 1, (size_t)g_sram_size, f) != (size_t)g_sram_size) fprintf(stderr, "Error reading %s\n", path);
  fclose(f);
}

void RtlWriteSram() {
  if (!has_battery_ram()) return;
  RtlEnsureSaveDir();
  char path[kPathSize];
  RtlSramFilePath(path, sizeof path);
  char backup[kPathSize + 12];
  snprintf(backup, sizeof backup, "%s.bak", path);
  // Must come before the open, since "wb" empties an existing file. On a first save there is
  // nothing to rename, so the result is ignored.
  rename(path, backup);
  FILE *f = fopen(path, "wb");
  if (!f) {
    fprintf(stderr, "Unable to write %s\n", path);
    return;
  }
  bool ok = fwrite(g_sram, 1, (size_t)g_sram_size, f) == (size_t)g_sram_size;
  ok = fclose(f) == 0 && ok;
  // The previous contents are still in the backup.
  if (!ok) fprintf(stderr, "Unable to write %s\n", path);
}
