/*
 * Keeps the launcher's selected game medium and everything derived from it. launcher_model_set_rom
 * is the centre: it resets the old results, measures the file, checks a cartridge's digests,
 * matches the path to a disc slot, identifies a disc, and finally decides on the patch offer. Disc
 * slots hold a chosen path that overrides the slot's default, and changing the selected slot goes
 * back through launcher_model_set_rom. SBI files are not selected themselves; the host resolves
 * them to a path first.
 */
#include "launcher/model/launcher_media.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "platform/atomic_file.h"
#include "platform/crc32.h"
#include "platform/platform.h"
#include "platform/sha1.h"
#include "platform/sha256.h"

namespace {

constexpr const char kSbiMessage[] = "Select a supported disc first, then select its matching SBI file.";
// The serial a PlayStation disc gets when nothing identifies it.
constexpr const char kFallbackSerial[] = "SLUS-00000";

// A model without a profile is handled as cartridge media.
bool is_disc_profile(const LauncherModel *m) { return m->profile && m->profile->disc_media == 1; }

bool ends_with_sbi(const char *path) {
  if (!path) return false;
  const size_t n = strlen(path);
  if (n < 4 || path[n - 4] != '.') return false;
  const char *e = path + n - 3;
  // Setting bit 0x20 turns an ASCII capital into its small letter, so ".SBI" and ".sbi" both
  // match.
  return (e[0] | 0x20) == 's' && (e[1] | 0x20) == 'b' && (e[2] | 0x20) == 'i';
}

const char *after_last_separator(const char *path) {
  const char *slash = strrchr(path, '/');
  const char *back = strrchr(path, '\\');
  // Whichever separator comes later wins, so "C:\games/a.cue" gives "a.cue".
  const char *sep = slash > back ? slash : back;
  return sep ? sep + 1 : path;
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }

// The slot helpers below index without checks; outside callers go through this test first.
bool valid_slot(const LauncherModel *m, int i) { return m && m->discs && i >= 0 && i < m->disc_count; }

// Gives the chosen path, else the default, else an empty text, so the result is never null.
const char *slot_path_or_default(const LauncherModel *m, int i) {
  if (m->disc_paths[i][0]) return m->disc_paths[i];
  const char *def = m->discs[i].default_path;
  return def ? def : "";
}

int slot_number(const LauncherModel *m, int i) {
  const int n = m->discs[i].disc_number;
  // A slot without a positive number is counted by position: index 1 becomes disc 2.
  return n > 0 ? n : i + 1;
}

// Hashes the image (after any header) and sets the match flags.
void verify_image(LauncherModel *m, const uint8_t *data, int64_t size) {
  const uint8_t *p = data;
  int64_t n = size;
  if (size > 16) {
    // A file with this signature drops its 16-byte header. Otherwise a size 512 above a multiple
    // of 1024 means a 512-byte header: of 524800 bytes, the last 524288 are hashed. The digests
    // therefore describe the image alone.
    if (memcmp(data, "NES\x1A", 4) == 0) {
      p += 16;
      n -= 16;
    } else if (size % 1024 == 512) {
      p += 512;
      n -= 512;
    }
  }
  const uint32_t crc = korvexui_crc32_compute(p, (uint64_t)n);
  // Either of the two listed CRCs is enough.
  m->crc_match = (m->has_crc32 && crc == m->expected_crc32) || (m->has_crc32_alt && crc == m->expected_crc32_alt);
  if (m->sha256_count && m->expected_sha256) {
    uint8_t digest[32];
    korvexui_sha256_compute(p, (uint64_t)n, digest);
    // Stops at the first match and relies on launcher_model_set_rom having cleared the flag.
    for (uint64_t i = 0; i < m->sha256_count && !m->sha256_match; i++)
      m->sha256_match = memcmp(digest, m->expected_sha256[i], 32) == 0;
  }
  if (m->sha1_count && m->expected_sha1) {
    uint8_t digest[20];
    korvexui_sha1_compute(p, (uint64_t)n, digest);
    // Stored whether or not an entry matches, but only when the host lists SHA-1 values.
    korvexui_sha1_hex(digest, m->rom_sha1);
    for (uint64_t i = 0; i < m->sha1_count && !m->sha1_match; i++) {
      const char *e = m->expected_sha1[i];
      // An entry that is not exactly 40 characters long cannot match and is passed over.
      if (!e || strlen(e) != 40) continue;
      bool same = true;
      for (int k = 0; k < 40 && same; k++) same = lower(e[k]) == m->rom_sha1[k];
      m->sha1_match = same;
    }
  }
}

// Size label and, for cartridge media, the digest checks. Only a regular
// file is opened (a FIFO or a device never holds the launcher), and a
// cartridge image is read only when its size can be one of the console's.
void measure_and_verify(LauncherModel *m) {
  const bool disc = is_disc_profile(m);
  // Without a limit in the profile, the SNES profile's limit is used.
  const int64_t limit = m->profile && m->profile->max_media_size > 0 ? m->profile->max_media_size
                                                                      : kSystemProfileSnes.max_media_size;
  std::string image;
  int64_t size = -1;
  // A disc passes 0 as its limit because only its size is used; its contents are not hashed here.
  const FileRead read = quellforge_read_file(m->rom_path, disc ? 0 : (uint64_t)limit, &image, &size);
  if (size > 0) lm_size_label(size, m->media_size_label, sizeof(m->media_size_label));
  if (disc || size <= 0) return;
  if (read == FileRead::kTooLarge) {
    fprintf(stderr, "[Launcher] %s is %lld bytes, larger than any %s image; it is not verified\n", m->rom_path,
            (long long)size, m->profile && m->profile->name ? m->profile->name : "cartridge");
    return;
  }
  // The bytes read must agree with the measured size, since verify_image works out the header from
  // that size.
  if (read == FileRead::kRead && (int64_t)image.size() == size)
    verify_image(m, reinterpret_cast<const uint8_t *>(image.data()), size);
}

// Brings the slots in line with the selected medium. A positive disc_count requires discs to be
// set.
void follow_disc_slots(LauncherModel *m) {
  if (m->disc_count <= 0) {
    m->disc_selected = -1;
    return;
  }
  if (m->disc_selected < 0 || m->disc_selected >= m->disc_count) m->disc_selected = 0;
  bool matched = false;
  if (m->rom_path[0]) {
    char rom_stem[128];
    lm_path_stem(m->rom_path, rom_stem, sizeof(rom_stem));
    for (int i = 0; i < m->disc_count && !matched; i++) {
      const char *p = slot_path_or_default(m, i);
      if (!p[0]) continue;
      char stem[128];
      lm_path_stem(p, stem, sizeof(stem));
      // The stem comparison recognises a disc that was moved or converted: "D:/new/Game (Disc
      // 2).chd" matches a slot holding "game (disc 2).cue". The first matching slot is selected.
      if (strcmp(p, m->rom_path) == 0 || (rom_stem[0] && stem[0] && strcmp(stem, rom_stem) == 0)) {
        m->disc_selected = i;
        matched = true;
      }
    }
  }
  // A medium that belongs to no slot takes over the selected slot's path.
  if (!matched && m->media_selected)
    lm_copy_text(m->disc_paths[m->disc_selected], sizeof(m->disc_paths[0]), m->rom_path);
  m->disc_number = slot_number(m, m->disc_selected);
}

// Tries the host's identification, then the profile's probe, then a fallback. It reads m->profile
// unchecked, so it may be called only for a disc profile.
void identify(LauncherModel *m) {
  m->disc_serial[0] = m->disc_region[0] = m->disc_title[0] = m->disc_detail[0] = 0;
  m->disc_accepted = false;
  m->disc_verdict = m->disc_status2 = m->disc_netplay_word = m->disc_trailing = 0;
  DiscIdentity id;
  if (m->identify_disc && m->media_selected) {
    memset(&id, 0, sizeof(id));
    // A nonzero result ends the search even when the disc is not accepted; accepted and status
    // carry the verdict.
    if (m->identify_disc(m->rom_path, &id)) {
      lm_copy_text(m->disc_serial, sizeof(m->disc_serial), id.serial);
      lm_copy_text(m->disc_region, sizeof(m->disc_region), id.region);
      m->disc_accepted = id.accepted != 0;
      m->disc_verdict = id.status;
      m->disc_status2 = id.status2;
      m->disc_netplay_word = id.netplay_word;
      lm_copy_text(m->disc_title, sizeof(m->disc_title), id.title);
      lm_copy_text(m->disc_detail, sizeof(m->disc_detail), id.detail);
      m->disc_trailing = id.trailing;
      return;
    }
  }
  // Runs even with no medium selected. A nonzero result ends the search, and nothing is copied
  // from id; the probe receives the model as well.
  if (m->profile->disc_probe) {
    memset(&id, 0, sizeof(id));
    if (m->profile->disc_probe(m, &id)) return;
  }
  // The fallback accepts the disc but sets no title or netplay word, both of which
  // launcher_model_netplay_disc_ok requires.
  if (m->media_selected) {
    lm_copy_text(m->disc_serial, sizeof(m->disc_serial), kFallbackSerial);
    lm_copy_text(m->disc_region, sizeof(m->disc_region), (m->region && *m->region) ? m->region : "NTSC-U");
    m->disc_accepted = true;
    m->disc_verdict = 1;
  }
}

// Resolves an SBI file against a disc path through the host.
bool resolve_sbi(LauncherModel *m, const char *disc_path, const char *sbi_path, char out[512]) {
  m->media_message[0] = 0;
  if (!m->attach_sbi || !disc_path || !disc_path[0]) {
    lm_copy_text(m->media_message, sizeof(m->media_message), kSbiMessage);
    return false;
  }
  out[0] = 0;
  const int ok = m->attach_sbi(disc_path, sbi_path, out, m->media_message);
  // Both buffers are terminated here in case the callback filled them to the last byte.
  out[511] = 0;
  m->media_message[sizeof(m->media_message) - 1] = 0;
  return ok != 0;
}

}  // namespace

void lm_size_label(int64_t size, char *out, size_t out_size) {
  // A shift by 17 divides by 131072, the bytes in one Mbit: 524288 bytes give "0.50 MB (4 Mbit)".
  snprintf(out, out_size, "%.2f MB (%lld Mbit)", (double)size / 1048576.0, (long long)(size >> 17));
}

void lm_path_stem(const char *path, char *out, size_t size) {
  if (!out || size == 0) return;
  out[0] = 0;
  if (!path) return;
  const char *name = after_last_separator(path);
  const char *dot = strrchr(name, '.');
  // Only the last extension is dropped, and a leading dot is not taken for one: "Game.v2.CUE"
  // gives "game.v2", ".hidden" stays whole. The result is cut at 127 characters or at the buffer's
  // size.
  size_t n = (dot && dot != name) ? (size_t)(dot - name) : strlen(name);
  if (n > 127) n = 127;
  if (n >= size) n = size - 1;
  for (size_t i = 0; i < n; i++) out[i] = lower(name[i]);
  out[n] = 0;
}

bool launcher_model_set_rom(LauncherModel *m, const char *path) {
  if (!m) return false;
  if (ends_with_sbi(path)) {
    char out[512];
    // The SBI is resolved against the current medium, and the resulting path is then selected in
    // the normal way. On failure the old selection stays, and its last patch offer is returned.
    if (resolve_sbi(m, m->media_selected ? m->rom_path : nullptr, path, out)) return launcher_model_set_rom(m, out);
    return m->msu1_patch_offered;
  }
  m->media_message[0] = 0;
  m->media_selected = path && *path;
  lm_copy_text(m->rom_path, sizeof(m->rom_path), m->media_selected ? path : "");
  m->patched_rom_path[0] = 0;
  m->patched_sha1[0] = 0;
  m->rom_sha1[0] = 0;

  lm_copy_text(m->rom_file_name, sizeof(m->rom_file_name),
               m->media_selected ? after_last_separator(m->rom_path) : "(none)");
  m->media_size_label[0] = 0;
  // Must come before the digest checks, whose loops run only while their flag is still false.
  m->crc_match = m->sha256_match = m->sha1_match = false;
  m->media_checked = m->media_rejected = false;
  m->media_reject_reason[0] = 0;

  if (m->media_selected) measure_and_verify(m);
  if (!m->media_size_label[0]) lm_copy_text(m->media_size_label, sizeof(m->media_size_label), "--");
  // The host's own check is for cartridges; a result of 0 rejects the file. The selection remains,
  // with the rejection recorded beside it.
  if (m->media_selected && m->check_media && !is_disc_profile(m)) {
    char reason[256] = "";
    m->media_checked = true;
    m->media_rejected = m->check_media(m->rom_path, reason) == 0;
    if (m->media_rejected)
      lm_copy_text(m->media_reject_reason, sizeof(m->media_reject_reason), reason[0] ? reason : "Not a playable file.");
  }

  follow_disc_slots(m);
  if (is_disc_profile(m)) identify(m);

  // Decided last because it needs the fresh crc_match. An offer also requires a patch path and a
  // patch neither applied nor skipped.
  m->msu1_patch_offered = m->has_msu1 && m->msu1_patch_path && m->msu1_patch_path[0] && m->media_selected &&
                          m->crc_match && !m->msu1_patch_applied && !m->msu1_patch_skipped;
  return m->msu1_patch_offered;
}

const char *launcher_model_rom_path(const LauncherModel *m) { return m ? m->rom_path : ""; }

bool launcher_model_digests_listed(const LauncherModel *m) {
  return m && (m->has_crc32 || m->has_crc32_alt || m->sha256_count || m->sha1_count);
}

// Each kind of digest that is listed must match: with a CRC and SHA-1 values listed, a CRC match
// alone gives false. A host that lists none gets false too.
bool launcher_model_rom_verified(const LauncherModel *m) {
  if (!m || !m->media_selected) return false;
  const bool crc_listed = m->has_crc32 || m->has_crc32_alt;
  if (!launcher_model_digests_listed(m)) return false;
  if (crc_listed && !m->crc_match) return false;
  if (m->sha256_count && !m->sha256_match) return false;
  return m->sha1_count ? m->sha1_match : true;
}

const char *launcher_model_effective_rom_path(const LauncherModel *m) {
  if (!m) return "";
  // A patched copy takes precedence until the next selection clears its path.
  return m->patched_rom_path[0] ? m->patched_rom_path : m->rom_path;
}

int launcher_model_disc_count(const LauncherModel *m) { return (m && m->discs) ? m->disc_count : 0; }

int launcher_model_disc_number(const LauncherModel *m, int i) { return valid_slot(m, i) ? slot_number(m, i) : 0; }

const char *launcher_model_disc_label(LauncherModel *m, int i) {
  if (!valid_slot(m, i)) return "";
  const char *label = m->discs[i].label;
  if (label && *label) return label;
  // Each slot has its own buffer, so labels of different slots can be held at the same time.
  snprintf(m->disc_label_buf[i], sizeof(m->disc_label_buf[i]), "Disc %d", slot_number(m, i));
  return m->disc_label_buf[i];
}

const char *launcher_model_disc_path(const LauncherModel *m, int i) {
  return valid_slot(m, i) ? slot_path_or_default(m, i) : "";
}

// Uses the default path only, so the suggestion does not change with the file chosen for the slot.
const char *launcher_model_disc_suggested_name(const LauncherModel *m, int i) {
  if (!valid_slot(m, i)) return "";
  const char *def = m->discs[i].default_path;
  return def ? after_last_separator(def) : "";
}

bool launcher_model_disc_ready(const LauncherModel *m, int i) {
  // Tests the file on each call, so a disc added or removed meanwhile is noticed.
  return valid_slot(m, i) && lm_file_opens(slot_path_or_default(m, i));
}

int launcher_model_discs_ready_count(const LauncherModel *m) {
  if (!m || !m->discs) return 0;
  int n = 0;
  for (int i = 0; i < m->disc_count; i++) n += launcher_model_disc_ready(m, i) ? 1 : 0;
  return n;
}

int launcher_model_disc_selected(const LauncherModel *m) {
  if (!m || m->disc_count <= 0) return -1;
  // Clamps a stale index without changing the model: with 3 discs, 7 is returned as 2.
  return m->disc_selected < 0 ? 0 : (m->disc_selected >= m->disc_count ? m->disc_count - 1 : m->disc_selected);
}

void launcher_model_select_disc(LauncherModel *m, int i) {
  if (!valid_slot(m, i) || i == m->disc_selected) return;
  m->disc_selected = i;
  char path[512];
  // Copied first because the slot's text may lie in disc_paths, which follow_disc_slots can
  // overwrite during the selection.
  lm_copy_text(path, sizeof(path), slot_path_or_default(m, i));
  launcher_model_set_rom(m, path);
}

void launcher_model_set_disc_path(LauncherModel *m, int i, const char *path) {
  if (!valid_slot(m, i)) return;
  char resolved[512];
  if (ends_with_sbi(path)) {
    char current[512];
    // The SBI belongs to this slot's disc, which need not be the selected one. If it cannot be
    // resolved, the slot keeps its path.
    lm_copy_text(current, sizeof(current), slot_path_or_default(m, i));
    if (!resolve_sbi(m, current, path, resolved)) return;
    path = resolved;
  }
  lm_copy_text(m->disc_paths[i], sizeof(m->disc_paths[i]), path ? path : "");
  // Only the selected slot affects the current medium. Clearing its path selects the slot's
  // default instead.
  if (i == m->disc_selected) {
    char now[512];
    lm_copy_text(now, sizeof(now), slot_path_or_default(m, i));
    launcher_model_set_rom(m, now);
  }
}

// Fills slots whose files do not open by changing the disc number in the path of the first slot
// that does, and returns how many were filled.
int launcher_model_autofill_sibling_discs(LauncherModel *m) {
  if (!m || !m->discs || m->disc_count < 2) return 0;
  int anchor = -1;
  for (int i = 0; i < m->disc_count && anchor < 0; i++)
    if (lm_file_opens(slot_path_or_default(m, i))) anchor = i;
  if (anchor < 0) return 0;
  const int anchor_number = slot_number(m, anchor);
  char anchor_path[512];
  lm_copy_text(anchor_path, sizeof(anchor_path), slot_path_or_default(m, anchor));

  static const char *const kWords[] = {"disc", "cd"};
  static const char *const kSeparators[] = {" ", ""};
  int filled = 0;
  for (int j = 0; j < m->disc_count; j++) {
    // A slot with the anchor's own number is skipped, since replacing the number would give the
    // same path again.
    if (j == anchor || lm_file_opens(slot_path_or_default(m, j)) || slot_number(m, j) == anchor_number) continue;
    bool done = false;
    for (const char *word : kWords) {
      for (const char *sep : kSeparators) {
        // Leaves only the separator loop; for a remaining word the same test ends that loop at
        // once.
        if (done) break;
        char digits[16];
        snprintf(digits, sizeof(digits), "%d", anchor_number);
        const size_t wl = strlen(word), sl = strlen(sep), dl = strlen(digits);
        char candidate[512];
        size_t out = 0;
        int replaced = 0;
        bool too_long = false;
        // Replaces each match in the path, so "Game Disc 1/Game (Disc 1).cue" becomes "Game Disc
        // 2/Game (Disc 2).cue" and the folder follows the file.
        for (size_t pos = 0; anchor_path[pos] && !too_long;) {
          const char *at = anchor_path + pos;
          bool match = true;
          for (size_t k = 0; k < wl && match; k++) match = at[k] && lower(at[k]) == word[k];
          match = match && strncmp(at + wl, sep, sl) == 0 && strncmp(at + wl + sl, digits, dl) == 0;
          const char after = match ? at[wl + sl + dl] : 0;
          // A digit after the number means a longer one, so "disc 1" is not found inside "disc
          // 12".
          if (match && !(after >= '0' && after <= '9')) {
            char piece[64];
            // Takes the word and separator from the path itself, which preserves capitals such as
            // "Disc".
            const int n = snprintf(piece, sizeof(piece), "%.*s%d", (int)(wl + sl), at, slot_number(m, j));
            // At most 511 characters are built, leaving room for the terminator; a longer
            // candidate is given up.
            if (out + (size_t)n > 511) {
              too_long = true;
              break;
            }
            memcpy(candidate + out, piece, (size_t)n);
            out += (size_t)n;
            pos += wl + sl + dl;
            replaced++;
          } else {
            if (out + 1 > 511) {
              too_long = true;
              break;
            }
            candidate[out++] = *at;
            pos++;
          }
        }
        if (too_long || !replaced) continue;
        candidate[out] = 0;
        // A guess counts only if the file opens; otherwise the next spelling is tried, in the
        // order "disc 1", "disc1", "cd 1", "cd1".
        if (lm_file_opens(candidate)) {
          launcher_model_set_disc_path(m, j, candidate);
          filled++;
          done = true;
        }
      }
    }
  }
  return filled;
}

bool launcher_model_netplay_disc_ok(const LauncherModel *m) {
  if (!m || !m->netplay) return false;
  if (!is_disc_profile(m)) return true;
  // A disc needs verdict 1, a nonzero netplay word and a title; cartridges passed above without a
  // digest check.
  return m->media_selected && m->disc_verdict == 1 && m->disc_netplay_word != 0 && m->disc_title[0] != 0;
}
