// Host report: a ring of the last breadcrumbs (short notes of what the
// program did, also echoed to standard error), a remembered fatal message,
// and the pieces of a crash report: the report's JSON members, a process
// dump and a timestamped copy of a report file in the output directory.
// Breadcrumbs and the fatal message may come from any thread; the report
// pieces use static buffers, so one crash report is written at a time.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr int kHostBreadcrumbs = 160;
constexpr int kHostBreadcrumbText = 192;

struct HostBreadcrumb {
  uint32_t ms;  // since the first breadcrumb
  char text[kHostBreadcrumbText];
};

// Game name and build version for the report (each cut to 63 characters;
// null keeps the old one), then the breadcrumb "host_report: <game>
// <version>".
void host_report_init(const char *game, const char *version);
// Folder for dumps and report copies ("." at first); null or empty keeps
// the old one. Paths are formed as "<dir>/<name>".
void host_report_set_output_directory(const char *dir);

// Formats the text (at most 191 characters are kept), stores it with the
// milliseconds since the first breadcrumb in a ring of the last 160, and
// prints it to standard error as "[host +%u.%03us] %s\n".
void host_report_breadcrumb(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Remembers the message ("(null)" for none; each one replaces the last) and
// leaves the breadcrumb "FATAL: <message>".
void host_report_fatal(const char *message);
int host_report_has_fatal();

// The report's members, each ending with a comma and a line feed: build,
// os, sdl, modules, breadcrumbs and, once a fatal message was given, fatal.
// The caller writes the object around them.
void host_report_dump_json(FILE *f);
// Writes "crash_minidump_<UTC time>.dmp" in the output directory and
// returns its path, or null where no dump can be written.
const char *host_report_write_minidump(void *exception_pointers);
// Copies a report file to "crash_report_<UTC time>.json" in the output
// directory and returns the new path; null, with no copy left behind, when
// the source cannot be read, the copy cannot be written whole or something
// (a file, a link) already has that name, which is then left as it is.
const char *host_report_preserve_crash_copy(const char *source_path);

// Called once per tick by the host. With QUELLFORGE_CRASH_TEST set (read on
// the first call), counts ticks and on the 120th ends the program: through
// Die for "die", with an access violation for any other value. Returns the
// tick count (0 while the switch is off).
int host_report_crash_test_tick();

// JSON string escaping into dst (always terminated): backslash and quote
// get a backslash, line feed, carriage return and tab become \n, \r and \t,
// other bytes below 0x20 \u00XX; stops once fewer than 7 bytes of room are
// left. Returns the length written.
size_t hr_json_escape(const char *src, char *dst, size_t capacity);
