/*
 * Builds patched copies of the chosen ROM in memory and writes them to new files, leaving the
 * source ROM as it was. The player's patch is a path and a switch in the settings; after either
 * changes, launcher_model_prepare_rom_patch has to run again before launch. It checks the ROM,
 * applies the patch, compares hashes and only then stores the new path and hash in the model. The
 * MSU-1 patch takes a shorter way: its output becomes the selected ROM at once.
 */
#include "launcher/model/launcher_rom_patch.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "launcher/model/launcher_media.h"
#include "platform/atomic_file.h"
#include "platform/platform.h"
#include "platform/sha1.h"
#include "services/rom_patch.h"

namespace {

// Forgets the prepared copy in the model only; the file stays in the cache directory.
void drop_prepared(LauncherModel *m) {
  m->patched_rom_path[0] = 0;
  m->patched_sha1[0] = 0;
}

// The switch is held twice, as 0 or 1 in the settings and as a bool in the model, and both must
// change together.
void set_enabled(LauncherModel *m, bool on) {
  m->settings.rom_patch_enabled = on ? 1 : 0;
  m->rom_patch_enabled = on;
}

}  // namespace

void launcher_model_set_rom_patch(LauncherModel *m, const char *path) {
  if (!m || !m->rom_patch_offered) return;
  lm_copy_text(m->settings.rom_patch_path, sizeof(m->settings.rom_patch_path), path ? path : "");
  drop_prepared(m);
  m->rom_patch_status[0] = 0;
  // Judged by the stored copy, so a null or empty path also switches the patch off.
  set_enabled(m, m->settings.rom_patch_path[0] != 0);
}

void launcher_model_toggle_rom_patch(LauncherModel *m) {
  if (!m || !m->rom_patch_offered) return;
  if (m->settings.rom_patch_path[0]) {
    drop_prepared(m);
    set_enabled(m, m->settings.rom_patch_enabled == 0);
  } else {
    set_enabled(m, false);
    lm_copy_text(m->rom_patch_status, sizeof(m->rom_patch_status), "Select a patch file first.");
  }
}

// Needs only a model: unlike the two functions above it also works without the host's offer.
void launcher_model_clear_rom_patch(LauncherModel *m) {
  if (!m) return;
  set_enabled(m, false);
  m->settings.rom_patch_path[0] = 0;
  drop_prepared(m);
  m->rom_patch_status[0] = 0;
}

// Preparation of the patched files.

bool lm_read_whole_file(const char *path, uint64_t max_size, uint8_t **data, uint64_t *size) {
  if (!path || !data || !size) return false;
  std::string text;
  const FileRead read = quellforge_read_file(path, max_size, &text);
  if (read == FileRead::kTooLarge) {
    fprintf(stderr, "[Launcher] %s is larger than %llu bytes; it is not read\n", path, (unsigned long long)max_size);
    return false;
  }
  if (read == FileRead::kNotRegular) {
    fprintf(stderr, "[Launcher] %s is not a regular file; it is not read\n", path);
    return false;
  }
  if (read != FileRead::kRead) return false;
  // malloc(0) may return null, which the next line would take for a lack of memory.
  uint8_t *buf = (uint8_t *)malloc(text.empty() ? 1 : text.size());
  if (!buf) return false;
  if (!text.empty()) memcpy(buf, text.data(), text.size());
  *data = buf;
  *size = (uint64_t)text.size();
  // The outputs are set only on success, so a caller that starts with null pointers can free them
  // after a failure.
  return true;
}

namespace {

// The largest image a ROM of the model's console can be.
uint64_t rom_limit(const LauncherModel *m) {
  return (uint64_t)(m->profile && m->profile->max_media_size > 0 ? m->profile->max_media_size
                                                                  : kSystemProfileSnes.max_media_size);
}

// Always returns false, so a caller can store the reason and leave in one statement.
bool fail(LauncherModel *m, const char *text) {
  lm_copy_text(m->rom_patch_status, sizeof(m->rom_patch_status), text);
  return false;
}

// The last "." after the last separator, or null.
const char *extension_of(const char *path) {
  // Starting the search at the file name keeps a dot in a folder from counting: "/roms.v1/game"
  // has no extension.
  const char *base = path;
  for (const char *p = path; *p; p++)
    if (*p == '/' || *p == '\\') base = p + 1;
  return strrchr(base, '.');
}

void sha1_text(const uint8_t *data, uint64_t size, char out[41]) {
  uint8_t digest[20];
  korvexui_sha1_compute(data, size, digest);
  korvexui_sha1_hex(digest, out);
}

}  // namespace

bool launcher_model_prepare_rom_patch(LauncherModel *m) {
  if (!m) return true;
  if (!m->rom_patch_offered || !m->settings.rom_patch_enabled) {
    drop_prepared(m);
    return true;
  }
  // The ROM's own hash becomes part of the cache name below, so it must be known as well as
  // verified.
  if (!m->media_selected || !m->rom_path[0] || !launcher_model_rom_verified(m) || !m->sha1_count ||
      !m->rom_sha1[0])
    return fail(m, "The source ROM must verify before applying a patch.");
  if (!m->settings.rom_patch_path[0] || !m->patch_cache_dir || !m->patch_cache_dir[0])
    return fail(m, "Patch file or cache directory is unavailable.");
  uint8_t *rom = nullptr, *patch = nullptr;
  uint64_t rom_len = 0, patch_len = 0;
  if (!lm_read_whole_file(m->rom_path, rom_limit(m), &rom, &rom_len) ||
      !lm_read_whole_file(m->settings.rom_patch_path, kLmPatchFileMax, &patch, &patch_len)) {
    free(rom);
    return fail(m, "Could not read the source ROM or patch file.");
  }
  uint8_t *image = nullptr;
  uint64_t image_len = 0;
  const int applied = rom_patch_apply(rom, rom_len, patch, patch_len, &image, &image_len);
  free(rom);
  if (!applied) {
    free(patch);
    return fail(m, "Patch rejected: wrong source, invalid data, or checksum failure.");
  }
  char patch_sha1[41], image_sha1[41];
  sha1_text(patch, patch_len, patch_sha1);
  sha1_text(image, image_len, image_sha1);
  free(patch);
  // A null or empty expectation accepts any patch. The comparison heeds letter case, so the
  // expected hash must use the case korvexui_sha1_hex writes.
  if (m->expected_patched_sha1 && m->expected_patched_sha1[0] && strcmp(m->expected_patched_sha1, image_sha1) != 0) {
    free(image);
    return fail(m, "This executable was built for a different patch release.");
  }
  const char *dir = m->patch_cache_dir;
  const size_t dlen = strlen(dir);
  const bool slash = dir[dlen - 1] == '/' || dir[dlen - 1] == '\\';
  const char *ext = extension_of(m->rom_path);
  if (!ext || strlen(ext) > 12) ext = ".rom";
  char name[512];
  // Both hashes are in the name, so another ROM or patch gets its own file and the same pair
  // replaces its old one. With the directory "cache" and the ROM "Game.sfc" the name is "cache/",
  // 40 digits, "-", 40 digits and ".sfc", 91 characters in all.
  const int n = snprintf(name, sizeof(name), "%s%s%s-%s%s", dir, slash ? "" : "/", m->rom_sha1, patch_sha1, ext);
  if (n < 0 || n > 511) {
    free(image);
    return fail(m, "The patched-ROM cache path is too long.");
  }
  const bool written = quellforge_replace_file(name, image, (size_t)image_len);
  free(image);
  if (!written) return fail(m, "Could not write the patched-ROM cache.");
  // Stored only after the write succeeded, so the model does not name a file that this call failed
  // to produce.
  lm_copy_text(m->patched_rom_path, sizeof(m->patched_rom_path), name);
  lm_copy_text(m->patched_sha1, sizeof(m->patched_sha1), image_sha1);
  lm_copy_text(m->rom_patch_status, sizeof(m->rom_patch_status), "Patch prepared and checksum-verified.");
  return true;
}

bool lm_msu1_output_path(const char *rom, char *out, size_t size) {
  const char *base = rom;
  for (const char *p = rom; *p; p++)
    if (*p == '/' || *p == '\\') base = p + 1;
  // For "/games/Game.sfc" dir_len is 7 and stem_len 4, which gives "/games/Game.msu1.sfc"; a name
  // without a dot just gains ".msu1" at its end.
  const char *dot = strrchr(base, '.');
  const int dir_len = (int)(base - rom);
  const int stem_len = dot ? (int)(dot - base) : (int)strlen(base);
  const int n = snprintf(out, size, "%.*s%.*s.msu1%s", dir_len, rom, stem_len, base, dot ? dot : "");
  // snprintf returns the length it needed, so comparing it with size catches a cut name.
  return n >= 0 && n <= 599 && (size_t)n < size;
}

void launcher_model_apply_msu1_patch(LauncherModel *m) {
  if (!m || !m->msu1_patch_offered || !m->media_selected || !m->rom_path[0] || !m->msu1_patch_path ||
      !m->msu1_patch_path[0])
    return;
  uint8_t *rom = nullptr, *patch = nullptr;
  uint64_t rom_len = 0, patch_len = 0;
  if (!lm_read_whole_file(m->rom_path, rom_limit(m), &rom, &rom_len)) return;
  if (!lm_read_whole_file(m->msu1_patch_path, kLmPatchFileMax, &patch, &patch_len)) {
    free(rom);
    return;
  }
  uint8_t *image = nullptr;
  uint64_t image_len = 0;
  const int applied = ips_apply(rom, rom_len, patch, patch_len, &image, &image_len);
  free(rom);
  free(patch);
  if (!applied) {
    fprintf(stderr, "launcher: IPS patch failed (%s)\n", m->msu1_patch_path);
    return;
  }
  char out[1024];
  // The model keeps 511 characters of a media path; a longer name would be
  // selected cut short, naming a file that does not exist.
  if (!lm_msu1_output_path(m->rom_path, out, sizeof(out)) || strlen(out) > 511) {
    fprintf(stderr, "launcher: MSU-1 patched ROM path is too long: %s\n", out);
    free(image);
    return;
  }
  const bool ok = quellforge_replace_file(out, image, (size_t)image_len);
  free(image);
  if (!ok) {
    fprintf(stderr, "launcher: cannot write %s\n", out);
    return;
  }
  fprintf(stderr, "launcher: wrote MSU-1 patched ROM: %s\n", out);
  m->msu1_patch_applied = true;
  launcher_model_set_rom(m, out);
}

// Withdrawing the offer makes a later launcher_model_apply_msu1_patch return at its first check.
void launcher_model_skip_msu1_patch(LauncherModel *m) {
  if (!m || !m->msu1_patch_offered) return;
  m->msu1_patch_offered = false;
  m->msu1_patch_applied = true;
}

void launcher_model_toggle_msu1(LauncherModel *m) {
  if (m && m->has_msu1) m->settings.msu1_enabled = m->settings.msu1_enabled == 0 ? 1 : 0;
}

void launcher_model_set_msu1_dir(LauncherModel *m, const char *dir) {
  if (m) lm_copy_text(m->settings.msu1_dir, sizeof(m->settings.msu1_dir), dir ? dir : "");
}
