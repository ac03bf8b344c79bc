/*
 * Collects what a crash report needs while the program runs and writes it out on request.
 * Breadcrumbs go into a ring under one lock, which also covers the fatal message; the dump
 * functions read both back under that lock and print JSON members to the caller's file. Dump and
 * copy paths are built from the output directory and a UTC stamp in static buffers, so a returned
 * path lasts until the next call of the same function. A tick counter can end the program on
 * purpose to exercise this.
 */
#include "platform/host_report.h"

#include <SDL.h>

#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include "platform/host_report_internal.h"
#include "platform/platform.h"
#include "platform/util.h"

namespace {

char g_game_name[64] = "unknown";
char g_build_version[64] = "dev";
char g_output_directory[512] = ".";

HostBreadcrumb g_bc_ring[kHostBreadcrumbs];
uint32_t g_bc_write_idx;  // breadcrumbs ever written
uint64_t s_time_base;     // clock at the first breadcrumb; 0 = not taken yet

char g_fatal_msg[512];
int g_has_fatal;

// The lock is made by whoever first moves the flag from 0 to 1; everyone
// else waits for 2 (made) before entering it.
PlatLock g_hr_mutex;
std::atomic<int> g_hr_mutex_init{0};

char s_copy_path[768];
char s_dump_path[768];

int s_crash_armed = -1;  // -1 undecided until the first tick
char s_crash_value[64];
int s_crash_ticks;

int64_t platform_counter() {
  int64_t v = 0;
  plat_perf_counter(&v);
  return v;
}
int64_t platform_frequency() {
  int64_t v = 0;
  plat_perf_frequency(&v);
  return v;
}
int64_t (*s_counter)() = platform_counter;
int64_t (*s_frequency)() = platform_frequency;

uint64_t clock_ms() {
  const int64_t counter = s_counter(), freq = s_frequency();
  if (freq <= 0 || counter < 0) return 0;
  // Dividing the frequency first keeps the counter from overflowing in a multiplication by 1000.
  // At 10,000,000 counts per second per_ms is 10,000, so a counter of 25,000,000 gives 2500 ms. A
  // clock slower than 1000 counts per second would make per_ms 0 and takes the other formula.
  const int64_t per_ms = freq / 1000;
  return per_ms > 0 ? (uint64_t)(counter / per_ms) : (uint64_t)(counter * 1000 / freq);
}

void hr_enter() {
  // The acquire load pairs with the release store of 2, so a thread that sees 2 also sees the
  // finished lock.
  if (g_hr_mutex_init.load(std::memory_order_acquire) != 2) {
    int expected = 0;
    if (g_hr_mutex_init.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
      plat_lock_init(&g_hr_mutex);
      g_hr_mutex_init.store(2, std::memory_order_release);
    } else {
      while (g_hr_mutex_init.load(std::memory_order_acquire) != 2) std::this_thread::yield();
    }
  }
  plat_lock_enter(&g_hr_mutex);
}

void hr_leave() { plat_lock_leave(&g_hr_mutex); }

// Copies at most size - 1 bytes of src and terminates.
void copy_cut(char *dst, size_t size, const char *src) {
  // The size must be at least 1, since size - 1 would wrap around for 0. Reading stops at the cut,
  // so a longer src is not scanned to its end.
  const size_t n = strnlen(src, size - 1);
  memcpy(dst, src, n);
  dst[n] = 0;
}

// The UTC time as "%Y%m%d_%H%M%S", or "unknown".
void utc_stamp(char *out, size_t size) {
  const time_t now = time(nullptr);
  const struct tm *t = gmtime(&now);
  // When strftime returns 0 the buffer's contents are unspecified, so the fallback overwrites
  // them.
  if (!t || strftime(out, size, "%Y%m%d_%H%M%S", t) == 0) copy_cut(out, size, "unknown");
}

// A list entry: a comma before every entry but the first, then a line feed
// and four spaces.
void list_entry_start(FILE *f, bool first) { fputs(first ? "\n    " : ",\n    ", f); }

void dump_os_json(FILE *f) {
  uint32_t major = 0, minor = 0, build = 0, arch = 0, cpus = 0;
  plat_os_version(&major, &minor, &build);
  plat_system_info(&arch, &cpus);
  char raw[128], brand[64], brand_json[128];
  plat_cpu_brand(raw, sizeof raw);
  copy_cut(brand, sizeof brand, raw);
  hr_json_escape(brand, brand_json, sizeof brand_json);
  uint64_t total = 0, avail = 0;
  plat_memory_status(&total, &avail);
  fprintf(f,
          "  \"os\": {\"platform\": \"%s\", \"version\": \"%u.%u.%u\", \"arch\": %u, \"cpus\": %u, "
          "\"cpu_brand\": \"%s\", \"ram_total_mb\": %llu, \"ram_avail_mb\": %llu},\n",
          plat_os_name(), major, minor, build, arch, cpus, brand_json, (unsigned long long)(total >> 20),
          (unsigned long long)(avail >> 20));
}

struct ModuleList {
  FILE *f;
  int written;
};

void module_entry(void *ctx, uint64_t base, uint64_t size, const char *path) {
  ModuleList *list = static_cast<ModuleList *>(ctx);
  char name[512], json[1024];
  copy_cut(name, sizeof name, path ? path : "");
  hr_json_escape(name, json, sizeof json);
  list_entry_start(list->f, list->written == 0);
  fprintf(list->f, "{\"base\": %llu, \"size\": %llu, \"path\": \"%s\"}", (unsigned long long)base,
          (unsigned long long)size, json);
  // The count only tells the next call whether a comma is due.
  list->written++;
}

void dump_modules_json(FILE *f) {
  fputs("  \"modules\": [", f);
  ModuleList list{f, 0};
  // The walk's return value, not list.written, decides whether the closing bracket gets its own
  // line.
  if (plat_for_each_module(256, module_entry, &list))
    fputs("\n  ],\n", f);
  else
    fputs("],\n", f);
}

void dump_breadcrumbs_json(FILE *f) {
  // The lock is held until the array is closed, so the ring cannot move under the loop; other
  // threads' breadcrumbs wait meanwhile. Nothing in between may leave a breadcrumb, as that enters
  // the lock again.
  hr_enter();
  const uint32_t written = g_bc_write_idx;
  fprintf(f, "  \"breadcrumbs\": {\"write_idx\": %u, \"events\": [", written);
  const uint32_t kept = written < (uint32_t)kHostBreadcrumbs ? written : (uint32_t)kHostBreadcrumbs;
  char json[384];
  for (uint32_t k = 0; k < kept; k++) {
    // Runs from oldest to newest. With 200 written, 160 are kept: k = 0 reads slot 40 and k = 159
    // reads breadcrumb 199 in slot 39.
    const HostBreadcrumb &e = g_bc_ring[(written - kept + k) % kHostBreadcrumbs];
    hr_json_escape(e.text, json, sizeof json);
    list_entry_start(f, k == 0);
    fprintf(f, "{\"t_ms\": %u, \"msg\": \"%s\"}", e.ms, json);
  }
  fputs("\n  ]},\n", f);
  hr_leave();
}

}  // namespace

size_t hr_json_escape(const char *src, char *dst, size_t capacity) {
  if (!dst || capacity == 0) return 0;
  size_t n = 0;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(src ? src : ""); *p; p++) {
    // Seven bytes are the longest escape, six characters, plus the terminator. The test is the
    // same for plain characters, so a capacity of 10 holds at most four of them, and one below 7
    // gives an empty string.
    if (capacity - n < 7) break;
    const unsigned char c = *p;
    if (c == '\\' || c == '"') {
      dst[n++] = '\\';
      dst[n++] = (char)c;
    } else if (c == '\n') {
      dst[n++] = '\\';
      dst[n++] = 'n';
    } else if (c == '\r') {
      dst[n++] = '\\';
      dst[n++] = 'r';
    } else if (c == '\t') {
      dst[n++] = '\\';
      dst[n++] = 't';
    } else if (c < 0x20) {
      // Bytes from 0x80 up do not come here because c is unsigned; they are copied unchanged,
      // which keeps UTF-8 text intact.
      n += (size_t)snprintf(dst + n, capacity - n, "\\u%04x", c);
    } else {
      dst[n++] = (char)c;
    }
  }
  dst[n] = 0;
  return n;
}

// Null restores the platform's function, separately for each argument. The time base is kept, so a
// clock changed after the first breadcrumb is still measured from the old clock's reading.
void host_report_set_clock(int64_t (*counter)(), int64_t (*frequency)()) {
  s_counter = counter ? counter : platform_counter;
  s_frequency = frequency ? frequency : platform_frequency;
}

void host_report_init(const char *game, const char *version) {
  if (game) copy_cut(g_game_name, sizeof g_game_name, game);
  if (version) copy_cut(g_build_version, sizeof g_build_version, version);
  host_report_breadcrumb("host_report: %s %s", g_game_name, g_build_version);
}

void host_report_set_output_directory(const char *dir) {
  if (dir && *dir) copy_cut(g_output_directory, sizeof g_output_directory, dir);
}

void host_report_breadcrumb(const char *format, ...) {
  char text[kHostBreadcrumbText];
  int n = -1;
  if (format) {
    va_list args;
    va_start(args, format);
    n = vsnprintf(text, sizeof text, format, args);
    va_end(args);
  }
  // A null format or a formatting error still stores a breadcrumb, with empty text.
  if (n < 0) text[0] = 0;

  hr_enter();
  // Read inside the lock so that slots are stamped in the order they are filled.
  const uint64_t now = clock_ms();
  uint32_t ms = 0;
  // A clock that reads 0 leaves the base untaken: this breadcrumb gets 0 ms and the next one tries
  // again.
  if (s_time_base == 0)
    s_time_base = now;
  else
    ms = (uint32_t)(now - s_time_base);
  HostBreadcrumb &slot = g_bc_ring[g_bc_write_idx % kHostBreadcrumbs];
  slot.ms = ms;
  memcpy(slot.text, text, sizeof text);
  g_bc_write_idx++;
  hr_leave();

  // Printed after the lock is released, so a slow standard error does not block the ring; lines
  // from different threads may therefore appear in another order than in the ring. 2345 ms prints
  // as +2.345s.
  fprintf(stderr, "[host +%u.%03us] %s\n", ms / 1000, ms % 1000, text);
}

int host_report_breadcrumbs(HostBreadcrumb *out, int max) {
  if (!out || max <= 0) return 0;
  hr_enter();
  const uint32_t kept = g_bc_write_idx < (uint32_t)kHostBreadcrumbs ? g_bc_write_idx : (uint32_t)kHostBreadcrumbs;
  int copied = 0;
  // When max is smaller than the number kept, the caller gets the oldest ones, not the latest.
  for (uint32_t k = 0; k < kept && copied < max; k++)
    out[copied++] = g_bc_ring[(g_bc_write_idx - kept + k) % kHostBreadcrumbs];
  hr_leave();
  return copied;
}

void host_report_fatal(const char *message) {
  const char *text = message ? message : "(null)";
  hr_enter();
  copy_cut(g_fatal_msg, sizeof g_fatal_msg, text);
  g_has_fatal = 1;
  // The lock is left first because the breadcrumb enters it itself. The stored message keeps up to
  // 511 characters, while the breadcrumb has room for 184 after its prefix.
  hr_leave();
  host_report_breadcrumb("FATAL: %s", text);
}

int host_report_has_fatal() {
  hr_enter();
  const int has = g_has_fatal;
  hr_leave();
  return has;
}

void host_report_dump_json(FILE *f) {
  if (!f) return;
  char game[128], version[128];
  hr_json_escape(g_game_name, game, sizeof game);
  hr_json_escape(g_build_version, version, sizeof version);
  fprintf(f, "  \"build\": {\"game\": \"%s\", \"version\": \"%s\", \"pe_timestamp\": %u},\n", game, version,
          plat_exe_image_stamp());

  dump_os_json(f);

  SDL_version compiled, linked;
  // The macro gives the version of the headers built against, SDL_GetVersion that of the library
  // in use; the two can differ.
  SDL_VERSION(&compiled);
  SDL_GetVersion(&linked);
  // Both are null while the matching SDL subsystem is not initialized.
  const char *video = SDL_GetCurrentVideoDriver(), *audio = SDL_GetCurrentAudioDriver();
  char video_json[64], audio_json[64];
  hr_json_escape(video ? video : "(none)", video_json, sizeof video_json);
  hr_json_escape(audio ? audio : "(none)", audio_json, sizeof audio_json);
  fprintf(f,
          "  \"sdl\": {\"compiled\": \"%u.%u.%u\", \"linked\": \"%u.%u.%u\", \"video_driver\": \"%s\", "
          "\"audio_driver\": \"%s\"},\n",
          compiled.major, compiled.minor, compiled.patch, linked.major, linked.minor, linked.patch, video_json,
          audio_json);

  dump_modules_json(f);
  dump_breadcrumbs_json(f);

  hr_enter();
  const int has_fatal = g_has_fatal;
  char fatal[1024];
  // Escaped into a local buffer under the lock, so the printing can happen outside it.
  hr_json_escape(g_fatal_msg, fatal, sizeof fatal);
  hr_leave();
  if (has_fatal) fprintf(f, "  \"fatal\": \"%s\",\n", fatal);
}

const char *host_report_write_minidump(void *exception_pointers) {
  if (!plat_minidump_available()) return nullptr;
  char stamp[32];
  utc_stamp(stamp, sizeof stamp);
  snprintf(s_dump_path, sizeof s_dump_path, "%s/crash_minidump_%s.dmp", g_output_directory, stamp);
  if (!plat_write_minidump(s_dump_path, exception_pointers)) return nullptr;
  host_report_breadcrumb("minidump written: %s", s_dump_path);
  return s_dump_path;
}

// A copy cut short by a full disk or a failed close is no copy: it is
// removed and the caller told so.
const char *host_report_preserve_crash_copy(const char *source_path) {
  if (!source_path) return nullptr;
  char stamp[32];
  utc_stamp(stamp, sizeof stamp);
  // The stamp counts whole seconds, so a second copy within the same second meets the first one's
  // name and is refused.
  snprintf(s_copy_path, sizeof s_copy_path, "%s/crash_report_%s.json", g_output_directory, stamp);
  // A name already taken is not this copy's: whatever is there (a link
  // planted under the next name) is never opened for writing.
  if (plat_path_exists(s_copy_path)) return nullptr;
  // The source is opened before the copy, so an unreadable source leaves no empty file behind.
  FILE *src = plat_open_regular_file(source_path, nullptr);
  if (!src) return nullptr;
  FILE *dst = plat_fopen(s_copy_path, "wb");
  if (!dst) {
    fclose(src);
    return nullptr;
  }
  char block[4096];
  bool ok = true;
  size_t n;
  while ((n = fread(block, 1, sizeof block, src)) > 0) {
    if (fwrite(block, 1, n, dst) != n) {
      ok = false;
      break;
    }
  }
  // fread returns 0 both at the end and on an error; only ferror tells them apart.
  if (ferror(src)) ok = false;
  fclose(src);
  // Buffered bytes may reach the disk only at the close, so a full disk can first show here.
  if (fclose(dst) != 0) ok = false;
  if (!ok) {
    plat_remove_file(s_copy_path);
    return nullptr;
  }
  return s_copy_path;
}

int host_report_crash_test_tick() {
  if (s_crash_armed < 0) {
    const char *v = getenv("QUELLFORGE_CRASH_TEST");
    // A variable that is set but empty counts as off. The decision is made once; later changes to
    // the environment have no effect.
    s_crash_armed = v && *v ? 1 : 0;
    if (s_crash_armed) copy_cut(s_crash_value, sizeof s_crash_value, v);
  }
  if (!s_crash_armed) return 0;
  if (++s_crash_ticks == 120) {
    host_report_breadcrumb("QUELLFORGE_CRASH_TEST firing (mode=%s)", s_crash_value);
    if (strcmp(s_crash_value, "die") == 0) Die("QUELLFORGE_CRASH_TEST=die drill");
    // A write through a null pointer the compiler cannot see through, so
    // the host's crash handling runs.
    static int *volatile s_nowhere = nullptr;
    *s_nowhere = 1;
  }
  return s_crash_ticks;
}
