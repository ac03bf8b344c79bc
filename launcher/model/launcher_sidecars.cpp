/*
 * Reads and writes the small text files that remember chosen media. Reading tries a name as given,
 * then beside the executable, and succeeds only when the path on the file's first line still
 * opens. Writing goes through write_or_remove, where empty content deletes the file, so a cleared
 * choice is forgotten too. lm_persist_cart_rom stores one ROM path after its checks;
 * lm_persist_setup_sidecars writes the same three contents to up to three directories and then
 * calls at most one host callback. A composed path that does not fit its buffer is skipped, not
 * cut.
 */
#include "launcher/model/launcher_sidecars.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/model/launcher_media.h"
#include "platform/atomic_file.h"
#include "platform/line_reader.h"
#include "platform/platform.h"
#include "services/host_paths.h"

namespace {

bool has_separator(const char *s) { return strchr(s, '/') || strchr(s, '\\'); }

const char *file_part(const char *path) {
  const char *slash = strrchr(path, '/');
  const char *back = strrchr(path, '\\');
  // The later separator wins, so mixed paths work: "a/b\c.sfc" gives "c.sfc".
  const char *sep = slash > back ? slash : back;
  return sep ? sep + 1 : path;
}

// The executable's directory without its trailing separator.
bool exe_dir(char *out, size_t size) {
  char dir[1024];
  if (!quellforge_exe_dir_path("", dir, sizeof(dir))) return false;
  // The trimming stops at one character, so a root "/" survives while "/opt/app/" becomes
  // "/opt/app".
  size_t n = strlen(dir);
  while (n > 1 && (dir[n - 1] == '/' || dir[n - 1] == '\\')) dir[--n] = 0;
  if (n == 0 || n >= size) return false;
  memcpy(out, dir, n + 1);
  return true;
}

// The first line of a sidecar file, without its line end.
bool first_line(const char *path, char *out, size_t size) {
  std::string text;
  if (quellforge_read_file(path, kTextFileMaxBytes, &text) != FileRead::kRead) return false;
  const std::string line = first_text_line(text);
  // Measured with strlen, so a NUL byte inside the line ends it. An empty line, or one that does
  // not fit with its terminator, is refused.
  const size_t n = strlen(line.c_str());
  if (n == 0 || n >= size) return false;
  memcpy(out, line.c_str(), n + 1);
  return true;
}

bool try_candidate(const char *dir, const char *name, char *out, size_t size) {
  char path[1100];
  if (!lm_cache_candidate_path(dir, name, path, sizeof(path))) return false;
  char line[1024];
  if (!first_line(path, line, sizeof(line)) || !lm_file_opens(line)) return false;
  lm_copy_text(out, size, line);
  return true;
}

// Content written with a line break, or the file removed when the content
// is empty. The write replaces the file in one step.
void write_or_remove(const char *path, const char *content) {
  if (!content || !*content) {
    plat_remove_file(path);
    return;
  }
  std::string text(content);
  text += '\n';
  quellforge_replace_file(path, text.data(), text.size());
}

const char *slot_path(const LauncherModel *m, int i) {
  if (!m->discs) return "";
  if (m->disc_paths[i][0]) return m->disc_paths[i];
  const char *def = m->discs[i].default_path;
  return def ? def : "";
}

void write_three(const char *dir, const char *rom, const char *discs, const char *bios) {
  lm_write_sidecar_in_dir(dir, "rom.cfg", rom);
  lm_write_sidecar_in_dir(dir, "disc.cfg", discs);
  lm_write_sidecar_in_dir(dir, "bios.cfg", bios);
}

}  // namespace

bool lm_cache_candidate_path(const char *dir, const char *name, char *buf, size_t size) {
  if (!name || !*name || !buf || size == 0) return false;
  // Any separator counts as absolute, so "sub/rom.cfg" is not joined to dir either; "C:x" passes
  // by its colon.
  const bool absolute = has_separator(name) || (strlen(name) >= 3 && name[1] == ':');
  int n;
  if (absolute || !dir || !*dir)
    n = snprintf(buf, size, "%s", name);
  else
    n = snprintf(buf, size, "%s/%s", dir, name);
  // snprintf returns the length it wanted, so n >= size means the path was cut and buf must not be
  // used.
  return n > 0 && (size_t)n < size;
}

bool lm_try_cached_rom_name(const char *name, char *out, size_t out_size) {
  if (!out || out_size == 0) return false;
  if (try_candidate(nullptr, name, out, out_size)) return true;
  char dir[1024];
  return exe_dir(dir, sizeof(dir)) && try_candidate(dir, name, out, out_size);
}

bool lm_same_cache_name(const char *a, const char *b) {
  // Null or empty names match nothing, not even each other.
  if (!a || !*a || !b || !*b) return false;
  return lps_streq_ci(file_part(a), file_part(b)) != 0;
}

void lm_write_sidecar_in_dir(const char *dir, const char *name, const char *content) {
  if (!name || !*name) return;
  char path[1100];
  int n;
  if (!dir || !*dir) {
    n = snprintf(path, sizeof(path), "%s", name);
  } else {
    const size_t len = strlen(dir);
    const bool ends_sep = dir[len - 1] == '/' || dir[len - 1] == '\\';
    n = snprintf(path, sizeof(path), "%s%s%s", dir, ends_sep ? "" : "/", name);
  }
  if (n <= 0 || (size_t)n >= sizeof(path)) return;
  write_or_remove(path, content);
}

void lm_persist_cart_rom(const LauncherModel *m) {
  if (!m || m->build_tooling || m->disc_count > 1) return;
  if (m->profile && m->profile->disc_media == 1) return;
  if (!lm_file_opens(m->rom_path) || m->media_rejected) return;
  // Without a known digest a ROM that opens is enough; with one, only a verified ROM is
  // remembered.
  const bool any_digest = m->has_crc32 || m->has_crc32_alt || m->sha256_count || m->sha1_count;
  if (any_digest && !launcher_model_rom_verified(m)) return;

  char absolute[1024];
  if (!quellforge_abspath(m->rom_path, absolute, sizeof(absolute))) return;
  const char *name = (m->rom_cache_name && *m->rom_cache_name) ? m->rom_cache_name : "rom.cfg";
  char path[1100];
  if (lm_cache_candidate_path(nullptr, name, path, sizeof(path))) write_or_remove(path, absolute);
  char dir[1024];
  // A cache name with a separator yields the same path both times, and the file is simply written
  // twice with the same content.
  if (exe_dir(dir, sizeof(dir)) && lm_cache_candidate_path(dir, name, path, sizeof(path)))
    write_or_remove(path, absolute);
}

int lm_persist_setup_sidecars(const LauncherModel *m) {
  // Without a model there is nothing to remember; files are left as they are.
  if (!m) return 0;
  // Null content makes write_three remove the matching sidecar.
  const char *rom = m->rom_path[0] ? m->rom_path : nullptr;
  const char *bios = (m->bios_offered && m->settings.bios_path[0]) ? m->settings.bios_path : nullptr;

  std::string discs;
  const char *disc_content = rom;
  if (m->disc_count >= 2) {
    bool fits = true, any_ready = false;
    for (int i = 0; i < m->disc_count; i++) {
      const char *p = slot_path(m, i);
      // The two extra bytes leave room for a line break and a terminator. A set that is too long
      // is dropped whole, and disc.cfg falls back to the ROM path.
      if (discs.size() + strlen(p) + 2 > 4159) {
        fits = false;
        break;
      }
      // An empty slot keeps its line, so line numbers stay slot numbers: a, nothing, c gives
      // "a\n\nc".
      if (i) discs += '\n';
      discs += p;
      any_ready = any_ready || lm_file_opens(p);
    }
    if (fits && any_ready) disc_content = discs.c_str();
  }

  write_three(nullptr, rom, disc_content, bios);
  char dir[1024];
  if (exe_dir(dir, sizeof(dir))) write_three(dir, rom, disc_content, bios);
  const char *slash = strrchr(m->relaunch_exe, '/');
  const char *back = strrchr(m->relaunch_exe, '\\');
  const char *sep = slash > back ? slash : back;
  if (sep) {
    const size_t len = (size_t)(sep - m->relaunch_exe);
    // An executable directly under the root has length 0 here and gets no third set.
    if (len >= 1 && len <= 1023) {
      char rdir[1024];
      memcpy(rdir, m->relaunch_exe, len);
      rdir[len] = 0;
      write_three(rdir, rom, disc_content, bios);
    }
  }

  // The disc set callback takes precedence; when it runs, persist_media is not called, and its
  // result becomes the return value.
  if (m->disc_count >= 2 && m->persist_disc_set) {
    const char *paths[kLauncherMaxDiscs];
    const int count = m->disc_count > kLauncherMaxDiscs ? kLauncherMaxDiscs : m->disc_count;
    for (int i = 0; i < count; i++) paths[i] = slot_path(m, i);
    return m->persist_disc_set(m->host_user_data, paths, count, bios ? bios : "");
  }
  if (m->persist_media) return m->persist_media(m->host_user_data, rom ? rom : "", bios ? bios : "");
  return 0;
}
