// Tier-2 discovery records, RAM-routine records, the journal and manifest
// outputs, the interpreter bail trace and the disabled PPU/DMA trace hooks.
#include "runtime/tier2_capture.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>

#include "console/audio/apu_sync.h"
#include "platform/platform.h"
#include "runtime/cpu_bus.h"
#include "runtime/cpu_state.h"
#include "runtime/interp_tier.h"
#include "runtime/tier2_capture_internal.h"

namespace {

// ---- RAM routines ----
constexpr int kRamRoutines = 64;
constexpr int kRamRoutineBytes = 512;
// One routine, keyed by its entry address. The bytes and hash are those of the first sighting;
// later calls are only compared with them.
struct RamRoutine {
  uint32_t entry;
  uint32_t first_caller;
  uint8_t mode;
  uint16_t likely_len;  // 0 = no terminator found
  uint32_t hash;
  uint64_t hits;
  int32_t first_frame;
  bool nondeterministic;
  uint8_t bytes[kRamRoutineBytes];
};
// The RAM routines seen, by the names the design gives them.
RamRoutine g_ram_routines[kRamRoutines];
int g_ram_routine_count;
// Counts refused notes, not distinct routines: an unlisted routine adds one each time it is noted
// while the table is full.
uint64_t g_ram_routine_overflow;

// The capture's own state. All of it is host-side (what a run found, for
// its outputs; no snapshot holds any of it).
struct Tier2CaptureState {
  // Set by the game's registration (RtlRegisterGame); the reset keeps it.
  const char *(*title_source)();
  bool default_enabled;

  // The discovery records.
  Tier2Record *records;
  int record_count;
  int record_capacity;
  uint64_t overflowed_tuples;
  // Appends that returned 0, including those after the journal could not be opened.
  uint64_t journal_failures;
  int32_t index[1024];  // record index + 1, 0 = empty

  // Switches and paths, read when first needed, and the journal.
  int env_decision;    // -2 not read, -1 undecided by the capture switches, 0 off, 1 on
  int journal_switch;  // -1 not read
  int verbose;         // -1 not read
  bool paths_ready;
  char capture_id[160];
  char manifest_path[512];
  char journal_path[512];
  FILE *journal;
  bool journal_failed_open;
  bool journal_atexit;  // the journal's close is hooked to the process's exit (once; the reset keeps it)
};
// The unread markers have to be negative because 0 already means a decided "off".
// tier2_capture_reset puts the same markers back.
Tier2CaptureState s_cap = {.title_source = nullptr, .default_enabled = false, .records = nullptr,
                           .record_count = 0, .record_capacity = 0, .overflowed_tuples = 0,
                           .journal_failures = 0, .index = {}, .env_decision = -2, .journal_switch = -1,
                           .verbose = -1, .paths_ready = false, .capture_id = {}, .manifest_path = {},
                           .journal_path = {}, .journal = nullptr, .journal_failed_open = false,
                           .journal_atexit = false};

const char *game_title() { return s_cap.title_source ? s_cap.title_source() : "unknown"; }

// Folds banks $80-$BF onto $00-$3F, so a place reached through either half gets one record:
// $808123 becomes $008123, while $C08000 stays as it is.
uint32_t fold(uint32_t a) {
  a &= 0xFFFFFF;
  const uint8_t bank = (uint8_t)(a >> 16);
  return bank >= 0x80 && bank <= 0xBF ? a - 0x800000 : a;
}

// The mask matches the 1024 entries of the index. Only the low ten bits of the addresses count, so
// folded and unfolded addresses share a slot, and so do tuples that differ in bank alone. Site
// $008000 and target $000001 with mode and kind 0 give slot $1B1.
uint32_t slot_of(uint32_t site, uint32_t target, uint8_t mode, uint8_t kind) {
  return (site ^ (uint32_t)(mode << 8 | kind) ^ target * 433u) & 0x3FF;
}

// An empty string would match as well, since strchr also finds the terminator; the caller tests
// for that first.
bool starts_off(const char *v) { return strchr("0fFnNoO", v[0]) != nullptr; }

// Read once and kept until the reset. The same variable gives the journal's file name in
// init_paths.
bool journal_switch_on() {
  if (s_cap.journal_switch < 0) {
    const char *v = getenv("QUELLFORGE_TIER2_JOURNAL");
    s_cap.journal_switch = v && v[0] && v[0] != '0' ? 1 : 0;
  }
  return s_cap.journal_switch == 1;
}

// Only an empty value or exactly "0" leaves this off, unlike the journal switch, which looks at
// the first character alone.
bool verbose() {
  if (s_cap.verbose < 0) {
    const char *v = getenv("QUELLFORGE_TIER2_VERBOSE");
    s_cap.verbose = v && v[0] && strcmp(v, "0") != 0 ? 1 : 0;
  }
  return s_cap.verbose == 1;
}

// The title as JSON string text, from at most max_chars of its bytes: quote,
// backslash and control characters become "_", and a byte of $80 or above
// is written as the escape of the character of that code, so the file stays
// valid UTF-8 whatever the cartridge holds. `out` holds 6 * max_chars + 1.
void json_safe_title(const char *title, char *out, size_t max_chars) {
  static const char kHex[] = "0123456789ABCDEF";
  if (!title || !*title) title = "unknown";
  size_t o = 0;
  for (size_t n = 0; title[n] && n < max_chars; n++) {
    // Unsigned, because a signed char would make bytes from $80 up negative and they would miss
    // the escape branch.
    const unsigned char c = (unsigned char)title[n];
    if (c >= 0x80) {
      memcpy(out + o, "\\u00", 4);
      out[o + 4] = kHex[c >> 4];
      out[o + 5] = kHex[c & 15];
      o += 6;
    } else {
      out[o++] = c == '"' || c == '\\' || c < 0x20 || c == 0x7F ? '_' : (char)c;
    }
  }
  out[o] = 0;
}

// Fixes the capture id and both paths on the first call. Titles passed later have no effect until
// the reset clears paths_ready, so all outputs of one capture share the same id.
void init_paths(const char *title) {
  if (s_cap.paths_ready) return;
  s_cap.paths_ready = true;
  char id_title[64];
  if (!title || !*title) title = "unknown";
  size_t n = 0;
  for (; title[n] && n < 63; n++) {
    const unsigned char c = (unsigned char)title[n];
    // Keeps ASCII letters, in lower case, and digits; the rest becomes an underscore so the id can
    // stand in a file name. "Star 2!" gives "star_2_".
    id_title[n] = c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ? (char)c : '_';
  }
  id_title[n] = 0;
  char stamp[32];
  const time_t now = time(nullptr);
  struct tm utc;
  // Without a usable calendar time the stamp is the plain count of seconds.
  if (!plat_utc_time(now, &utc) || !strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc))
    snprintf(stamp, sizeof stamp, "%lld", (long long)now);
  // The process id keeps apart two runs that start within the same second.
  snprintf(s_cap.capture_id, sizeof s_cap.capture_id, "%s_%s_p%ld", id_title, stamp, (long)plat_process_id());

  const char *m = getenv("QUELLFORGE_TIER2_MANIFEST");
  if (m && *m)
    snprintf(s_cap.manifest_path, sizeof s_cap.manifest_path, "%s", m);
  else
    snprintf(s_cap.manifest_path, sizeof s_cap.manifest_path, "tier2_%s.json", s_cap.capture_id);

  const char *j = getenv("QUELLFORGE_TIER2_JOURNAL");
  if (j && *j) {
    snprintf(s_cap.journal_path, sizeof s_cap.journal_path, "%s", j);
  } else {
    size_t len = strlen(s_cap.manifest_path);
    // Replaces a .json ending instead of adding to it: "tier2_x.json" leads to "tier2_x.jsonl".
    if (len >= 5 && strcmp(s_cap.manifest_path + len - 5, ".json") == 0) len -= 5;
    // Six characters of suffix and a terminator have to fit in 512 bytes, so a stem of 505
    // characters is the longest accepted. The empty path set otherwise makes the journal's open
    // fail without touching a file.
    if (len + 6 > 511) {
      fprintf(stderr, "[tier2] manifest path is too long for journal suffix\n");
      s_cap.journal_path[0] = 0;
    } else {
      memcpy(s_cap.journal_path, s_cap.manifest_path, len);
      // Seven bytes, so the terminator is copied too.
      memcpy(s_cap.journal_path + len, ".jsonl", 7);
    }
  }
}

// Writes no separator after the object; the caller passes it as lead, which keeps a comma from
// following the last element.
void emit_record(FILE *f, const Tier2Record &r, const char *lead, const char *indent) {
  fprintf(f,
          "%s%s{\"site_pc24\": \"0x%06X\", \"target_pc24\": \"0x%06X\", \"entry_mx\": \"%s\", \"site_kind\": \"%s\", "
          "\"clean_hits\": %llu, \"bail_hits\": %llu, \"first_frame\": %d, \"last_frame\": %d}",
          lead, indent, r.site, r.target, tier2_mode_name(r.mode), tier2_kind_name(r.kind),
          (unsigned long long)r.clean_hits, (unsigned long long)r.bail_hits, r.first_frame, r.last_frame);
}

// Bytes of a work-RAM routine from entry (wrapping within its bank) up to
// and including the first RTI/RTS/RTL byte; returns that count, or 0 when
// none lies in the first 512 bytes (all 512 are copied then).
uint16_t read_ram_routine(uint32_t entry, uint8_t *bytes) {
  const uint8_t bank = (uint8_t)(entry >> 16);
  for (int i = 0; i < kRamRoutineBytes; i++) {
    const uint8_t b = cpu_read8(&g_cpu, bank, (uint16_t)(entry + (uint32_t)i));
    bytes[i] = b;
    // The bytes are not decoded as instructions, so an operand of $60 ends the scan as well. The
    // length is therefore only a likely one.
    if (b == 0x40 || b == 0x60 || b == 0x6B) return (uint16_t)(i + 1);
  }
  return 0;
}

// The 32-bit FNV-1a hash. Callers pass the full 512 bytes when no terminator was found, so a
// change anywhere in that window shows.
uint32_t fnv1a(const uint8_t *p, int n) {
  uint32_t h = 0x811C9DC5u;
  for (int i = 0; i < n; i++) h = (h ^ p[i]) * 0x01000193u;
  return h;
}

}  // namespace

const char *tier2_kind_name(uint8_t kind) {
  static const char *const kNames[] = {"indirect_dispatch", "indirect_goto", "bank_miss", "call_gap", "goto_gap"};
  return kind < 5 ? kNames[kind] : "unknown";
}

const char *tier2_mode_name(uint8_t mode) {
  static const char *const kNames[] = {"M0X0", "M0X1", "M1X0", "M1X1"};
  // Bit 1 of the mode is M and bit 0 is X, so mode 2 is M1X0. The mask keeps the lookup inside the
  // table for other values.
  return kNames[mode & 3];
}

// Finds or adds the record for a tuple and returns its index, or -1 when memory runs out. It
// counts no hit itself; that is left to tier2_record_outcome. Records are neither moved to another
// index nor removed before the reset, so a caller may keep the index until then.
int tier2_discover(uint32_t site, uint32_t target, uint8_t mode, uint8_t kind, int outcome) {
  site &= 0xFFFFFF;
  target &= 0xFFFFFF;
  const uint32_t fs = fold(site), ft = fold(target);
  const uint32_t slot = slot_of(site, target, mode, kind);
  auto same = [&](const Tier2Record &r) { return r.site == fs && r.target == ft && r.mode == mode && r.kind == kind; };
  // The slot is only a hint: different tuples can share it, so the record it names is compared in
  // full before it is used.
  if (s_cap.index[slot] > 0 && s_cap.index[slot] <= s_cap.record_count && same(s_cap.records[s_cap.index[slot] - 1]))
    return s_cap.index[slot] - 1;
  // A tuple whose slot was taken over by another is still in the list, so the search has to run
  // before adding, or duplicates would appear. A hit takes the slot back.
  for (int i = 0; i < s_cap.record_count; i++) {
    if (same(s_cap.records[i])) {
      s_cap.index[slot] = i + 1;
      return i;
    }
  }
  // Capacity goes 256, 512, 1024 and so on. Growing may move the array, which invalidates pointers
  // obtained from tier2_record_at.
  if (s_cap.record_count == s_cap.record_capacity) {
    const int cap = s_cap.record_capacity ? s_cap.record_capacity * 2 : 256;
    Tier2Record *grown = static_cast<Tier2Record *>(realloc(s_cap.records, sizeof(Tier2Record) * (size_t)cap));
    // A failed realloc leaves the old block valid, so the existing records stay usable and only
    // the new tuple is lost.
    if (!grown) {
      s_cap.overflowed_tuples++;
      return -1;
    }
    s_cap.records = grown;
    s_cap.record_capacity = cap;
  }
  const int idx = s_cap.record_count++;
  s_cap.records[idx] = Tier2Record{fs, ft, mode, kind, 0, 0, snes_frame_counter, snes_frame_counter};
  // The journal gets a line only when a tuple is first seen. A failed append is counted, but the
  // record is kept and still reaches the manifest.
  if (!tier2_capture_append_discovery(game_title(), fs, ft, tier2_mode_name(mode), tier2_kind_name(kind), outcome,
                                      snes_frame_counter))
    s_cap.journal_failures++;
  s_cap.index[slot] = idx + 1;
  return idx;
}

void tier2_record_outcome(int index, bool clean) {
  // The range check also absorbs the -1 of a failed tier2_discover, so callers can pass its result
  // on unchecked.
  if (index < 0 || index >= s_cap.record_count) return;
  Tier2Record &r = s_cap.records[index];
  if (clean)
    r.clean_hits++;
  else
    r.bail_hits++;
  r.last_frame = snes_frame_counter;
}

// The pointer holds only until the next added record or reset; keep the index for longer use.
const Tier2Record *tier2_record_at(int index) {
  return index >= 0 && index < s_cap.record_count ? &s_cap.records[index] : nullptr;
}

int tier2_record_count() { return s_cap.record_count; }

// Notes one call of a routine in banks $7E-$7F. Addresses in the low-memory mirror of other banks
// are ignored, and the caller and mode are kept from the first call only.
void ram_routine_note(uint32_t entry, uint32_t caller, uint8_t mode) {
  entry &= 0xFFFFFF;
  const uint8_t bank = (uint8_t)(entry >> 16);
  if (bank != 0x7E && bank != 0x7F) return;
  for (int i = 0; i < g_ram_routine_count; i++) {
    RamRoutine &r = g_ram_routines[i];
    if (r.entry != entry) continue;
    // Limits the cost of rereading: the first call stores the bytes, calls 2 to 64 compare against
    // them, and later ones only count. Once a difference is found there is nothing more to learn,
    // so rereading stops.
    if (r.hits < 64 && !r.nondeterministic) {
      uint8_t bytes[kRamRoutineBytes];
      const uint16_t len = read_ram_routine(entry, bytes);
      const uint32_t hash = fnv1a(bytes, len ? len : kRamRoutineBytes);
      // The length is compared too, so a terminator that moved or vanished is noticed even if the
      // hashes agree.
      if (hash != r.hash || len != r.likely_len) r.nondeterministic = true;
    }
    r.hits++;
    return;
  }
  // Reached only for routines not yet listed; those already in the table go on being counted when
  // it is full.
  if (g_ram_routine_count >= kRamRoutines) {
    g_ram_routine_overflow++;
    return;
  }
  RamRoutine &r = g_ram_routines[g_ram_routine_count++];
  r.entry = entry;
  r.first_caller = caller & 0xFFFFFF;
  r.mode = mode;
  r.first_frame = snes_frame_counter;
  r.nondeterministic = false;
  r.likely_len = read_ram_routine(entry, r.bytes);
  r.hash = fnv1a(r.bytes, r.likely_len ? r.likely_len : kRamRoutineBytes);
  r.hits = 1;
}

// Writes the elements without the brackets, so the manifest and the JSON dump can share it. An
// empty list writes nothing, which leaves a valid empty array.
void tier2_emit_discoveries(FILE *f, const char *indent) {
  if (!f) return;
  if (!indent) indent = "";
  for (int i = 0; i < s_cap.record_count; i++) emit_record(f, s_cap.records[i], i ? ",\n" : "\n", indent);
}

// Sums over all records at each call. Each output pointer may be null.
void interp_tier2_stats(int *records, uint64_t *clean, uint64_t *bail) {
  uint64_t c = 0, b = 0;
  for (int i = 0; i < s_cap.record_count; i++) {
    c += s_cap.records[i].clean_hits;
    b += s_cap.records[i].bail_hits;
  }
  if (records) *records = s_cap.record_count;
  if (clean) *clean = c;
  if (bail) *bail = b;
}

// The environment is read once: the first of the two variables that is not empty decides, and its
// answer overrides both the game's default and the journal switch.
bool tier2_capture_enabled() {
  if (s_cap.env_decision == -2) {
    s_cap.env_decision = -1;
    for (const char *name : {"QUELLFORGE_TIER2_CAPTURE", "QUELLFORGE_TIER2"}) {
      const char *v = getenv(name);
      if (v && *v) {
        s_cap.env_decision = starts_off(v) ? 0 : 1;
        break;
      }
    }
  }
  if (s_cap.env_decision >= 0) return s_cap.env_decision == 1;
  // The default is looked at on each call, so tier2_capture_set_default_enabled still takes effect
  // after the environment has been read.
  return s_cap.default_enabled || journal_switch_on();
}

void tier2_capture_set_default_enabled(bool on) { s_cap.default_enabled = on; }

// Appends one JSON line, opening the journal on first use. It returns 1 also when the capture or
// the journal is off, so that the caller does not count a failure.
int tier2_capture_append_discovery(const char *title, uint32_t site, uint32_t target, const char *mode_name,
                                   const char *kind_name, int outcome, int frame) {
  if (!tier2_capture_enabled() || !journal_switch_on()) return 1;
  if (!s_cap.journal) {
    // A failed open is not tried again before the reset, which keeps the message from repeating
    // for each discovery.
    if (s_cap.journal_failed_open) return 0;
    // This call also fills capture_id, which the line written below needs.
    const char *path = tier2_capture_journal_path(title);
    s_cap.journal = path[0] ? plat_fopen(path, "a") : nullptr;
    if (!s_cap.journal) {
      s_cap.journal_failed_open = true;
      fprintf(stderr, "[tier2] cannot append dispatch-miss journal: %s\n", path);
      return 0;
    }
    // The handler stays registered across resets and does nothing when no journal is open, so one
    // registration is enough.
    if (!s_cap.journal_atexit) {
      s_cap.journal_atexit = true;
      atexit(tier2_capture_close);
    }
    if (verbose()) fprintf(stderr, "[tier2] append-only dispatch-miss journal: %s\n", path);
  }
  char safe[6 * 127 + 1];
  json_safe_title(title, safe, 127);
  // Outcome 1 counts as one clean hit, 0 as one bail and a negative value as neither: -1 gives
  // zero for both counts and outcome_pending true.
  fprintf(s_cap.journal,
          "{\"schema\":\"quellforge tier2 discovery v1\",\"capture_id\":\"%s\",\"rom_title\":\"%s\","
          "\"site_pc24\":\"0x%06X\",\"target_pc24\":\"0x%06X\",\"entry_mx\":\"%s\",\"site_kind\":\"%s\","
          "\"clean_hits\":%d,\"bail_hits\":%d,\"outcome_pending\":%s,\"first_frame\":%d,\"last_frame\":%d}\n",
          s_cap.capture_id, safe, site & 0xFFFFFF, target & 0xFFFFFF, mode_name ? mode_name : "?",
          kind_name ? kind_name : "?", outcome == 1 ? 1 : 0, outcome == 0 ? 1 : 0, outcome < 0 ? "true" : "false",
          frame, frame);
  // Flushing after each line hands it to the system at once, so a later crash of the process does
  // not take it along.
  if (fflush(s_cap.journal) != 0 || ferror(s_cap.journal)) {
    fprintf(stderr, "[tier2] failed appending dispatch-miss journal: %s\n", s_cap.journal_path);
    // The error flag is sticky; left set, it would make the next append report failure even if it
    // succeeded.
    clearerr(s_cap.journal);
    return 0;
  }
  return 1;
}

// May be called repeatedly. An append after it opens the journal again in append mode, so earlier
// lines survive.
void tier2_capture_close() {
  if (!s_cap.journal) return;
  if (fclose(s_cap.journal) != 0) fprintf(stderr, "[tier2] failed to close dispatch-miss journal: %s\n", strerror(errno));
  s_cap.journal = nullptr;
}

const char *tier2_capture_journal_path(const char *title) {
  init_paths(title);
  return s_cap.journal_path;
}

const char *tier2_capture_manifest_path(const char *title) {
  init_paths(title);
  return s_cap.manifest_path;
}

// Writes the whole state as one JSON document and replaces an existing file. It does not ask
// whether the capture is enabled; Tier2CoverageWriteDefaultManifest does.
void Tier2CoverageWriteManifest(const char *path, const char *title) {
  FILE *f = path && *path ? plat_fopen(path, "w") : nullptr;
  if (!f) {
    fprintf(stderr, "[tier2] cannot write coverage manifest: %s\n", path ? path : "");
    return;
  }
  char safe[6 * 63 + 1];
  json_safe_title(title, safe, 63);
  fprintf(f,
          "{\n  \"schema\": \"quellforge tier2 coverage v1\",\n  \"rom_title\": \"%s\",\n  \"total_tier_hits\": %ld,\n"
          "  \"distinct_sites\": %d,\n  \"overflowed_tuples\": %llu,\n  \"journal_write_failures\": %llu,\n"
          "  \"discoveries\": [",
          safe, (long)interp_tier_hit_count(), s_cap.record_count, (unsigned long long)s_cap.overflowed_tuples,
          (unsigned long long)s_cap.journal_failures);
  tier2_emit_discoveries(f, "    ");
  fprintf(f, "\n  ],\n  \"ram_routines_overflow\": %llu,\n  \"ram_routines\": [",
          (unsigned long long)g_ram_routine_overflow);
  for (int i = 0; i < g_ram_routine_count; i++) {
    const RamRoutine &r = g_ram_routines[i];
    // A routine without a terminator is written with length 512 and terminated false, so the
    // length always matches the number of bytes that follow.
    const bool terminated = r.likely_len != 0;
    const int len = terminated ? r.likely_len : kRamRoutineBytes;
    fprintf(f,
            "%s%s{\"entry_pc24\":\"0x%06X\",\"likely_len\":%u,\"terminated\":%s,\"hash\":\"0x%08X\",\"hits\":%llu,"
            "\"first_frame\":%d,\"first_caller\":\"0x%06X\",\"entry_mx\":\"%s\",\"nondeterministic\":%s,\"bytes\":\"",
            i ? ",\n" : "\n", "    ", r.entry, (unsigned)len, terminated ? "true" : "false", r.hash,
            (unsigned long long)r.hits, r.first_frame, r.first_caller, tier2_mode_name(r.mode),
            r.nondeterministic ? "true" : "false");
    for (int k = 0; k < len; k++) fprintf(f, "%02X", r.bytes[k]);
    fputs("\"}", f);
  }
  fputs("\n  ]\n}\n", f);
  if (fclose(f) != 0) fprintf(stderr, "[tier2] failed closing coverage manifest: %s\n", path);
}

void Tier2CoverageWriteDefaultManifest(const char *title) {
  if (!tier2_capture_enabled()) return;
  const char *path = tier2_capture_manifest_path(title);
  Tier2CoverageWriteManifest(path, title);
  if (verbose()) fprintf(stderr, "[tier2] per-run coverage manifest: %s\n", path);
}

void tier2_capture_set_title_source(const char *(*title)()) { s_cap.title_source = title; }

void rtl_write_tier2_coverage_manifest() { Tier2CoverageWriteDefaultManifest(game_title()); }

// Writes one member of a larger object, ending in a comma, so the caller supplies the braces and
// has to write another member after it. The RAM routines appear only in the manifest.
void Tier2CoverageDumpJson(FILE *f) {
  if (!f) return;
  fprintf(f,
          "  \"tier2_coverage\": {\n    \"total_tier_hits\": %ld,\n    \"distinct_sites\": %d,\n"
          "    \"overflowed_tuples\": %llu,\n    \"journal_write_failures\": %llu,\n    \"discoveries\": [",
          (long)interp_tier_hit_count(), s_cap.record_count, (unsigned long long)s_cap.overflowed_tuples,
          (unsigned long long)s_cap.journal_failures);
  tier2_emit_discoveries(f, "      ");
  fputs("\n    ]\n  },\n", f);
}

// Goes up at each reset, after which record indexes handed out before no longer stand for their
// tuples.
uint32_t g_tier2_capture_resets;

// Returns the capture to its starting state, apart from the game's registration and the exit hook.
// The journal is closed first, while its handle and path still belong together.
void tier2_capture_reset() {
  tier2_capture_close();
  free(s_cap.records);
  s_cap.records = nullptr;
  s_cap.record_count = s_cap.record_capacity = 0;
  s_cap.overflowed_tuples = s_cap.journal_failures = 0;
  // The slots must be cleared with the records, or a stale one could point at an unrelated new
  // record.
  memset(s_cap.index, 0, sizeof s_cap.index);
  g_tier2_capture_resets++;
  memset(g_ram_routines, 0, sizeof g_ram_routines);
  g_ram_routine_count = 0;
  g_ram_routine_overflow = 0;
  // Marks the switches and paths unread, so their next use reads the environment again and builds
  // a new capture id.
  s_cap.env_decision = -2;
  s_cap.journal_switch = -1;
  s_cap.verbose = -1;
  s_cap.paths_ready = false;
  s_cap.capture_id[0] = s_cap.manifest_path[0] = s_cap.journal_path[0] = 0;
  s_cap.journal_failed_open = false;
}

// Prints the first steps from path and the latest from ring, in which step n lies at n %
// kInterpTraceRing. With 100 steps in all, the second list runs from step 52 to step 99.
void itrace_dump(uint32_t entry, const InterpTraceStep *path, int path_count, const InterpTraceStep *ring,
                 long total_steps) {
  fprintf(stderr, "[interp_trace] BAIL entry=$%06X total_steps=%ld\n", entry, total_steps);
  fprintf(stderr, "[interp_trace] entry path:\n");
  for (int i = 0; i < path_count; i++) fprintf(stderr, "    [%d] $%06X op=$%02X\n", i, path[i].pc24, path[i].op);
  // With fewer than 48 steps the list starts at step 0, so no unwritten ring entry is read.
  const long shown = total_steps < 48 ? total_steps : 48;
  fprintf(stderr, "[interp_trace] last %ld steps (the spin):\n", shown);
  for (long n = total_steps - shown; n < total_steps; n++) {
    const InterpTraceStep &s = ring[n % kInterpTraceRing];
    fprintf(stderr, "    $%06X op=$%02X\n", s.pc24, s.op);
  }
}

void ppudma_frame_snapshot(int) {}

// Keeps the three members present, marked as disabled, so a reader of the dump still finds the
// keys. Each ends in a comma, so the caller has to follow with another member.
void ppudma_dump_json(FILE *f) {
  if (!f) return;
  fputs("  \"ppu_frames\": {\"disabled\":true,\"snaps\":[]},\n", f);
  fputs("  \"wram_probes\": {\"disabled\":true},\n", f);
  fputs("  \"dma_events\": {\"disabled\":true,\"events\":[]},\n", f);
}
