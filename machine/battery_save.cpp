#include "machine/battery_save.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/cart/cart.h"
#include "console/snes/snes.h"
#include "machine/game_rtl.h"
#include "platform/atomic_file.h"
#include "platform/platform.h"

namespace {

constexpr size_t kRootSize = 96;
constexpr size_t kPathSize = 128;
// The folder of the saves, by the name the design gives it.
char s_save_root[kRootSize] = "saves";

// The battery RAM as last stored (or loaded), for the keeper.
struct SramKeeper {
  bool active;
  int frames;                   // calls since the last comparison
  bool failing;                 // the last write failed (its line was printed)
  std::vector<uint8_t> stored;  // what the file holds
};

// The saves' own state beside s_save_root. All of it is host-side (where
// the files go and what they hold; no snapshot holds any of it), set by the
// host for the process: the session reset leaves it, battery_save_reset
// puts it back.
struct BatterySaveState {
  // The payload whose records the battery save holds (its SHA-256 in
  // hexadecimal; empty: nobody is named) and the file name it keeps them
  // in below the root.
  char owner[65];
  char sram_name[32];
  SramKeeper keeper;
};
BatterySaveState s_saves = {.owner = "", .sram_name = "save.srm", .keeper = {}};

bool has_battery_ram() { return g_sram && g_sram_size > 0; }

// The size of a regular file, -1 when it cannot be opened as one.
long file_size(const char *path) {
  FILE *f = plat_open_regular_file(path, nullptr);
  if (!f) return -1;
  const long size = fseek(f, 0, SEEK_END) == 0 ? ftell(f) : -1;
  fclose(f);
  return size;
}

// "<root>/save.srm.sha256": the digest of the payload that wrote save.srm.
// Between the root and a file name: "\\" for a root written with that
// separator alone (a Windows folder), so that no path mixes the two.
const char *sep() { return strchr(s_save_root, '\\') && !strchr(s_save_root, '/') ? "\\" : "/"; }

void owner_file_path(char *buffer, size_t size) {
  snprintf(buffer, size, "%s%ssave.srm.sha256", s_save_root, sep());
}

// The first line of the owner file; empty when there is none.
std::string read_owner_file() {
  char path[kPathSize + 8];
  owner_file_path(path, sizeof path);
  FILE *f = plat_open_regular_file(path, nullptr);
  if (!f) return std::string();
  char line[80] = "";
  if (!fgets(line, sizeof line, f)) line[0] = 0;
  fclose(f);
  std::string text(line);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// Picks the file the named payload keeps its records in: save.srm unless
// the owner file names another payload.
void choose_sram_name() {
  snprintf(s_saves.sram_name, sizeof s_saves.sram_name, "%s", "save.srm");
  if (!s_saves.owner[0]) return;
  const std::string owner = read_owner_file();
  if (owner.empty() || owner == s_saves.owner) return;
  snprintf(s_saves.sram_name, sizeof s_saves.sram_name, "save-%.16s.srm", s_saves.owner);
  fprintf(stderr, "[saves] %s/save.srm holds the records of another cartridge image; this one keeps its own in %s/%s\n",
          s_save_root, s_save_root, s_saves.sram_name);
}

// Before save.srm is written for a named payload, the owner file names it.
bool claim_save_srm() {
  if (!s_saves.owner[0] || strcmp(s_saves.sram_name, "save.srm") != 0 || read_owner_file() == s_saves.owner) return true;
  char path[kPathSize + 8];
  owner_file_path(path, sizeof path);
  const std::string line = std::string(s_saves.owner) + "\n";
  return quellforge_replace_file(path, line.data(), line.size());
}

// Writes the battery RAM; the failure line is left to the caller. Only a
// whole file becomes the backup: one cut short (the backup was loaded in its
// place) is replaced and the backup kept.
bool write_sram_quietly(char *path, size_t size) {
  RtlEnsureSaveDir();
  RtlSramFilePath(path, size);
  if (!claim_save_srm()) return false;
  char backup[kPathSize + 12];
  snprintf(backup, sizeof backup, "%s.bak", path);
  if (file_size(path) < (long)g_sram_size && file_size(backup) >= (long)g_sram_size)
    return quellforge_replace_file(path, g_sram, (size_t)g_sram_size);
  return quellforge_replace_file_keeping_backup(path, backup, g_sram, (size_t)g_sram_size);
}

// Stores the RAM when it differs from what the file holds.
void store_when_changed() {
  if (!has_battery_ram()) return;
  if (s_saves.keeper.stored.size() == (size_t)g_sram_size && memcmp(s_saves.keeper.stored.data(), g_sram, (size_t)g_sram_size) == 0)
    return;
  char path[kPathSize];
  if (write_sram_quietly(path, sizeof path)) {
    s_saves.keeper.stored.assign(g_sram, g_sram + g_sram_size);
    s_saves.keeper.failing = false;
    return;
  }
  if (!s_saves.keeper.failing) fprintf(stderr, "Unable to write %s\n", path);
  s_saves.keeper.failing = true;
}

}  // namespace

void battery_save_reset() {
  snprintf(s_save_root, sizeof s_save_root, "%s", "saves");
  s_saves.owner[0] = 0;
  snprintf(s_saves.sram_name, sizeof s_saves.sram_name, "%s", "save.srm");
  s_saves.keeper = SramKeeper{};
}

const char *RtlSaveRoot() { return s_save_root; }

void RtlSetSaveRoot(const char *root) {
  if (!root || !*root) {
    snprintf(s_save_root, sizeof s_save_root, "%s", "saves");
  } else {
    snprintf(s_save_root, sizeof s_save_root, "%s", root);
    size_t n = strlen(s_save_root);
    while (n > 1 && (s_save_root[n - 1] == '/' || s_save_root[n - 1] == '\\')) s_save_root[--n] = 0;
  }
  if (s_saves.owner[0]) choose_sram_name();
}

int RtlEnsureSaveDir() {
  if (!strncmp(s_save_root, "saves/", 6) || !strncmp(s_save_root, "saves\\", 6)) plat_mkdir_status("saves");
  return plat_mkdir_status(s_save_root);
}

int RtlSaveSlotPath(int slot, char *buffer, size_t size) {
  const GameInfo *g = g_rtl_game_info;
  // The mark of a payload whose battery save has a name of its own.
  char mark[24] = "";
  if (s_saves.owner[0] && strcmp(s_saves.sram_name, "save.srm") != 0) snprintf(mark, sizeof mark, "-%.16s", s_saves.owner);
  if (g && g->save_prefix)
    return snprintf(buffer, size, "%s%s%s%d%s.sav", s_save_root, sep(), g->save_prefix, slot, mark);
  if (g && g->name) return snprintf(buffer, size, "%s%s%s_save%d%s.sav", s_save_root, sep(), g->name, slot, mark);
  return snprintf(buffer, size, "%s%ssave%d%s.sav", s_save_root, sep(), slot, mark);
}

int RtlSramFilePath(char *buffer, size_t size) {
  return snprintf(buffer, size, "%s%s%s", s_save_root, sep(), s_saves.sram_name);
}

void RtlSetSramOwner(const char *sha256_hex) {
  bool valid = sha256_hex && strlen(sha256_hex) == 64;
  for (int i = 0; valid && i < 64; i++) {
    const char c = sha256_hex[i];
    valid = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
  }
  snprintf(s_saves.owner, sizeof s_saves.owner, "%s", valid ? sha256_hex : "");
  choose_sram_name();
}

const char *RtlSaveOwner() { return s_saves.owner; }

bool RtlClaimSaveNames() { return claim_save_srm(); }

void RtlMigrateLegacySram(const char *game_name) {
  if (!game_name || !*game_name || strcmp(s_save_root, "saves") != 0) return;
  char path[kPathSize];
  snprintf(path, sizeof path, "%s/save.srm", s_save_root);
  // Whatever is at the new path already (a save, or something that is no
  // file at all) ends it: it is neither opened nor replaced.
  if (plat_path_exists(path)) return;
  char legacy[64];
  snprintf(legacy, sizeof legacy, "saves/%s.srm", game_name);
  if (!strcmp(legacy, path)) return;
  // The legacy file names no cartridge image. It becomes save.srm, whose
  // owner is this image once it is named (or nobody, as before owners were
  // kept); while save.srm belongs to another image, the legacy file may be
  // that one's, and it stays where it is.
  const bool plain = strcmp(s_saves.sram_name, "save.srm") == 0;
  if (!plain) {
    if (plat_path_exists(legacy))
      fprintf(stderr,
              "[saves] %s is not migrated: it names no cartridge image, and %s belongs to another one; this one "
              "keeps its own battery save in %s/%s\n",
              legacy, path, s_save_root, s_saves.sram_name);
    return;
  }
  // A battery save is the battery RAM and no more; the file is never waited
  // on and never read past that.
  std::string data;
  const FileRead read = quellforge_read_file(legacy, kCartMaxSramSize, &data);
  if (read == FileRead::kMissing) return;
  if (read != FileRead::kRead) {
    fprintf(stderr, "[saves] %s is not a battery save (%s); it is not migrated\n", legacy,
            read == FileRead::kTooLarge ? "larger than any battery RAM" : "not a regular file that can be read");
    return;
  }
  plat_mkdir_status(s_save_root);
  // The owner first: a copy without it would be taken over by whichever
  // image writes next. A partial copy would pass for the battery save from
  // now on; the legacy file stays, so the next start tries again.
  if (!claim_save_srm()) return;
  if (!quellforge_replace_file(path, data.data(), data.size())) return;
  if (s_saves.owner[0])
    fprintf(stderr, "[saves] migrated legacy %s -> %s (now the battery save of this cartridge image, %.16s)\n",
            legacy, path, s_saves.owner);
  else
    fprintf(stderr, "[saves] migrated legacy %s -> %s\n", legacy, path);
}

void RtlReadSram() {
  if (!has_battery_ram()) return;
  if (g_rtl_game_info && g_rtl_game_info->name) RtlMigrateLegacySram(g_rtl_game_info->name);
  char path[kPathSize];
  RtlSramFilePath(path, sizeof path);
  const long want = (long)g_sram_size;
  // A write cut between its two renames leaves only the backup; a file cut
  // short by a crash elsewhere is worth less than a whole backup.
  if (file_size(path) < want) {
    char backup[kPathSize + 12];
    snprintf(backup, sizeof backup, "%s.bak", path);
    if (file_size(backup) >= want) {
      if (FILE *b = plat_open_regular_file(backup, nullptr)) {
        const bool whole = fread(g_sram, 1, (size_t)g_sram_size, b) == (size_t)g_sram_size;
        fclose(b);
        if (whole) {
          fprintf(stderr, "[saves] %s is missing or short; loaded the backup %s\n", path, backup);
          return;
        }
      }
    }
  }
  FILE *f = plat_open_regular_file(path, nullptr);
  if (!f) return;
  if (fread(g_sram, 1, (size_t)g_sram_size, f) != (size_t)g_sram_size) fprintf(stderr, "Error reading %s\n", path);
  fclose(f);
}

bool RtlWriteSram() {
  if (!has_battery_ram()) return false;
  char path[kPathSize];
  if (write_sram_quietly(path, sizeof path)) return true;
  fprintf(stderr, "Unable to write %s\n", path);
  return false;
}

void RtlSramKeeperStart() {
  s_saves.keeper = SramKeeper{};
  RtlReadSram();
  if (has_battery_ram()) s_saves.keeper.stored.assign(g_sram, g_sram + g_sram_size);
  s_saves.keeper.active = true;
}

void RtlSramKeeperFrame() {
  if (!s_saves.keeper.active) return;
  if (++s_saves.keeper.frames < kSramCheckInterval) return;
  s_saves.keeper.frames = 0;
  store_when_changed();
}

void RtlSramKeeperStop() {
  if (!s_saves.keeper.active) return;
  store_when_changed();
  s_saves.keeper = SramKeeper{};
}
