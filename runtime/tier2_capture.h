// Tier-2 discovery: every (site, target, register-width mode, kind) where
// the interpreter had to run code for translated code, or interpreted into
// a call or jump target without a translated body, with clean and failed
// run counts; routines that run from work RAM with their bytes; the
// optional append-only journal and the coverage manifest written at exit;
// and the interpreter bail trace.
#pragma once
#include <cstdint>
#include <cstdio>

// Kinds of gap.
enum Tier2Kind : uint8_t {
  kTier2IndirectDispatch = 0,
  kTier2IndirectGoto = 1,
  kTier2BankMiss = 2,
  kTier2CallGap = 3,
  kTier2GotoGap = 4,
};

// One discovery record. Addresses in banks $80-$BF are stored folded to
// $00-$3F.
struct Tier2Record {
  uint32_t site;
  uint32_t target;
  uint8_t mode;  // 0 M0X0, 1 M0X1, 2 M1X0, 3 M1X1
  uint8_t kind;
  uint64_t clean_hits;
  uint64_t bail_hits;
  int32_t first_frame;
  int32_t last_frame;
};

// Finds or creates the record (a new one is journalled with this outcome:
// -1 unknown, 0 bail, 1 clean). Returns its index, or -1 when it could not
// be stored.
int tier2_discover(uint32_t site, uint32_t target, uint8_t mode, uint8_t kind, int outcome);
// Counts one finished run on a record: clean or failed, last frame = now.
void tier2_record_outcome(int index, bool clean);

// Notes a routine entered in work RAM (banks $7E/$7F only).
void ram_routine_note(uint32_t entry, uint32_t caller, uint8_t mode);

// Writes every record, each on its own line after `indent`.
void tier2_emit_discoveries(FILE *f, const char *indent);
// Record count, sum of clean hits, sum of bail hits (each optional).
void interp_tier2_stats(int *records, uint64_t *clean, uint64_t *bail);

// Capture switch: QUELLFORGE_TIER2_CAPTURE, then QUELLFORGE_TIER2, else the
// game's default or a journal path.
bool tier2_capture_enabled();
void tier2_capture_set_default_enabled(bool on);
// One journal line; 0 on a write failure.
int tier2_capture_append_discovery(const char *title, uint32_t site, uint32_t target, const char *mode_name,
                                   const char *kind_name, int outcome, int frame);
void tier2_capture_close();
const char *tier2_capture_journal_path(const char *title);
const char *tier2_capture_manifest_path(const char *title);
void Tier2CoverageWriteManifest(const char *path, const char *title);
void Tier2CoverageWriteDefaultManifest(const char *title);
// The exit handler game registration installs while capture is enabled.
void rtl_write_tier2_coverage_manifest();
// Where the journal and the manifest get the game's title: the game
// registration installs it (rtl_game_title); without it the title is "unknown".
void tier2_capture_set_title_source(const char *(*title)());
void Tier2CoverageDumpJson(FILE *f);

// Names in the outputs.
const char *tier2_kind_name(uint8_t kind);
const char *tier2_mode_name(uint8_t mode);

// Forgets every record, RAM routine, counter, cached switch and path, and
// closes the journal; what the game's registration set (the title source,
// whether capture is on by default) stays.
void tier2_capture_reset();
// How many times the records were forgotten: a record found since the last
// reset is there until the next.
extern uint32_t g_tier2_capture_resets;

// ---- Interpreter bail trace ----

struct InterpTraceStep {
  uint32_t pc24;
  uint8_t op;
};
constexpr int kInterpTraceRing = 256;
// Prints the entry path and the last (at most 48) steps of the 256-entry
// ring, whose slot for step n is n % 256, to standard error.
void itrace_dump(uint32_t entry, const InterpTraceStep *path, int path_count, const InterpTraceStep *ring,
                 long total_steps);

// ---- PPU/DMA trace hooks (the trace is switched off in this edition) ----

void ppudma_frame_snapshot(int frame);
void ppudma_dump_json(FILE *f);
