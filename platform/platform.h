// Thin layer over the operating-system services the host uses: the
// executable's own path, full paths, directories, files that are replaced
// in one step, the high-resolution counter, sleeping, the millisecond tick,
// the process id and the system timer resolution, and the system facts a
// crash report gathers. Everything else talks to the system only through
// here. platform/platform.cpp holds what both sides share, platform_posix.cpp
// and platform_report_posix.cpp the POSIX side, platform_windows.cpp and
// platform_report_windows.cpp the Windows side (chosen by the build).
// Paths are UTF-8 text on every system.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>

// ---- Paths, folders and files ----
// Defined in platform_posix.cpp and platform_windows.cpp, but for the
// shared ones in platform.cpp: the full path, the folding, the folder probe.

// Full path of the running executable. False when it cannot be determined
// or does not fit (including its terminator).
bool plat_exe_path(char *dst, size_t size);

// Absolute, normalised form of a path (the file need not exist): relative
// paths are taken from the working directory, "." and ".." components are
// folded. False for an empty path or when the result does not fit. Shared
// (platform.cpp).
bool plat_full_path(const char *path, char *dst, size_t size);

// The folding of plat_full_path, without asking the system: path taken
// from cwd (itself absolute) under the rules of either system. POSIX rules:
// "/" separates, a path starting with "/" is absolute. Windows rules: "/"
// and "\" both separate and the result uses "\"; "C:\x" is absolute,
// "\x" is on the working directory's drive, "C:x" is relative to the
// working directory when it is on drive C (else to C's root), and a UNC
// prefix "\\server\share" is kept whole. ".." never climbs above the
// root. A trailing separator is kept. Shared (platform.cpp).
enum class PlatPathRules { kPosix, kWindows };
bool plat_fold_path(const char *cwd, const char *path, PlatPathRules rules, char *dst, size_t size);
// The rules of the system the program runs on.
PlatPathRules plat_path_rules();

bool plat_chdir(const char *dir);
bool plat_mkdir(const char *dir);  // true also when it already exists as a directory
int plat_mkdir_status(const char *dir);  // 0 when made now; non-zero when it exists already or cannot be made
bool plat_getcwd(char *dst, size_t size);
// The folder where this user's programs keep their own data, without a
// trailing separator: %APPDATA% on Windows (the roaming application-data
// folder), elsewhere $XDG_DATA_HOME when it is an absolute path, else
// $HOME/.local/share. False when it cannot be told or does not fit.
bool plat_user_data_dir(char *dst, size_t size);
// The separator the system's own paths use ('\\' on Windows, '/' elsewhere).
char plat_path_separator();

// Whether new files can be made in a folder (given with its trailing
// separator): a probe file of a name of its own, the folder followed by
// ".quellforge_write_probe-" and six letters or digits, is created (never
// opening anything already there), closed and removed again. Nothing else
// in the folder is opened or removed: a link, a FIFO or a file planted under
// any name stays as it is. Rights the process holds (root writes into
// read-only folders) count as the system gives them. Shared (platform.cpp).
bool plat_dir_writable(const char *dir);
// Creates a new empty file named stem followed by "-" and six letters or
// digits, only where nothing (not even a link) has that name yet, and
// closes it; its name into made. False, with errno set and no file made,
// when it cannot.
bool plat_create_new_file(const char *stem, char *made, size_t made_size);

// Opens a file for reading as raw bytes only when it is a regular file: the
// open itself never waits (a FIFO without a writer, a device), and anything
// that is not a regular file is closed again at once. Null when the file
// cannot be opened or is not a regular file; *not_regular (when given) tells
// the two apart.
FILE *plat_open_regular_file(const char *path, bool *not_regular);

// What is at path, links followed: nothing (kMissing), a regular file, or
// anything else (a folder, a device, a FIFO, a socket, a symbolic link that
// leads nowhere).
enum class PlatFileKind { kMissing, kRegular, kOther };
PlatFileKind plat_file_kind(const char *path);

// fopen for a path in UTF-8 (converted to the system's wide form on
// Windows).
FILE *plat_fopen(const char *path, const char *mode);
// fseek and ftell with 64-bit offsets on every system (the C runtime's
// off_t and long are 32 bits on Windows). Seek returns 0 on success; tell
// returns -1 on failure.
int plat_fseek64(FILE *f, int64_t offset, int whence);
int64_t plat_ftell64(FILE *f);
// Whether anything is at path (a symbolic link counts as itself, even when
// it leads nowhere).
bool plat_path_exists(const char *path);
bool plat_remove_file(const char *path);
// The file a symbolic link leads to, as a full path; false when path is
// not a link or its target cannot be resolved.
bool plat_link_target(const char *path, char *dst, size_t size);
// Writes data into a new file named target followed by ".tmp-" and six
// letters or digits (its name into tmp), created only if no such file
// exists, with the permission bits of target where target exists and the
// system has them, flushed to the disk and closed. False, with errno set
// and no file left behind, when any step fails.
bool plat_write_temp_file(const char *target, const void *data, size_t size, char *tmp, size_t tmp_size);
// Puts the file from in the place of to in one step, replacing a file
// already there, and (where the system offers it) written through to the
// disk before returning. False with errno set; nothing changed then.
bool plat_replace_path(const char *from, const char *to);
// Makes the renames inside the folder holding path last across a power
// cut, where the system needs a separate step for that.
void plat_sync_folder_of(const char *path);
// Calls fn with the name of each regular file of dir (not following
// links); false when the folder cannot be read.
bool plat_for_each_file(const char *dir, void (*fn)(void *ctx, const char *name), void *ctx);

// Whether path is a regular file this process may run.
bool plat_is_executable_file(const char *path);
// Runs program (a full path) with the argument vector args (args[0] the
// program's own name, null-terminated; no shell), hands what it prints on
// standard output to sink piece by piece and waits for its end. False when
// it cannot be started or does not end normally; else its exit status in
// *status.
// On Windows the arguments reach the program through one command line,
// quoted so that the C runtime's and the system's parsers both give back
// args[1...] exactly; standard input and error are the null device there.
// A program that ends by a fault (a status of the system's error class,
// 0xC0000000 and up) counts as not having ended normally.
bool plat_run_capture(const char *program, const char *const *args, void (*sink)(void *ctx, const char *data, size_t n),
                      void *ctx, int *status);

// The program's arguments as UTF-8. POSIX systems hand main the bytes as
// they are, and nothing changes; on Windows the C runtime hands main the
// arguments in the ANSI code page, which loses every character outside it,
// so the system's wide command line is split again and converted. The
// vector lives as long as the process.
void plat_utf8_arguments(int *argc, char ***argv);

// A program started without standard output and error (a Windows GUI
// program started from the desktop has neither): both then go to a file
// named file_name beside the executable, or in the temporary folder when
// that one cannot be written, replaced at every start and written
// unbuffered. Output that is connected somewhere (a console, a pipe, a
// file) stays where it is. True when the log file took over.
bool plat_log_when_detached(const char *file_name);
// Whether plat_log_when_detached took over: the program has no console or
// other place where the player would read what it prints, and a message
// the player must see goes into a message box as well.
bool plat_output_detached();
// Once the program knows where its settings go: a log of
// plat_log_when_detached that lies in another folder than dir (given with
// its trailing separator) moves there, what it holds so far copied into a
// file of the same name in dir, where the output goes on; the old file is
// removed. It stays where it is when dir cannot take it. True when the log
// is in dir now; false as well when there is no such log.
bool plat_log_move_to(const char *dir);

// The system's text for "no error": what a library that appends the
// system's last error to its message adds when nothing had failed (the
// message of error 0 on Windows, cut at its line end; strerror(0)
// elsewhere). False when there is none.
bool plat_no_error_text(char *dst, size_t size);

// ---- The system's own dialogs ----
// Defined in platform_posix.cpp and platform_dialogs_windows.cpp.

// A file type of a file dialog: the patterns ("*.sfc", "*.*"), with a
// description shown in place of them when it is not empty.
struct PlatDialogFilter {
  const char *description;
  const char *const *patterns;
  int count;
};
enum class PlatDialogMode { kOpen, kSave, kFolder };
enum : int {
  kPlatDialogUnavailable = -1,  // the system has no dialog of its own, or it could not be shown
  kPlatDialogCancelled = 0,
  kPlatDialogChosen = 1,  // the full path is in buf: at most size - 1 bytes, never cut inside a character
};
// Whether the system has file and folder dialogs of its own (Windows: the
// common item dialog). POSIX desktops offer theirs through separate
// programs instead, which the launcher runs itself.
bool plat_file_dialog_available();
// Shows the dialog and waits for it: an existing file (kOpen), a file name
// to save as, asking before an existing file is replaced (kSave), or an
// existing folder (kFolder; no filters). It opens at the system's default
// place, never changes the working directory and belongs to the active
// window of the calling thread. A null or empty title leaves the system's
// own. buf is emptied first; a null buf or a size of 0 gives
// kPlatDialogUnavailable.
int plat_file_dialog(PlatDialogMode mode, const char *title, const PlatDialogFilter *filters, int filter_count,
                     char *buf, size_t size);
// The same, opening in folder (when not null or empty and the folder is
// there) in place of the system's default place.
int plat_file_dialog_in(PlatDialogMode mode, const char *title, const char *folder, const PlatDialogFilter *filters,
                        int filter_count, char *buf, size_t size);
// A warning with one OK button, waited for; false when the system has no
// message box of its own or it could not be shown.
bool plat_warning_box(const char *title, const char *text);

// ---- Standard error, sockets, time and the process ----
// Defined in platform_posix.cpp and platform_windows.cpp.

// Sends standard error to the null device until plat_stderr_unmute, for a
// probe whose libraries print complaints of their own. Returns the token
// unmute takes, or -1 (nothing changed) when it cannot.
int plat_stderr_mute();
void plat_stderr_unmute(int token);

// The socket layer, started once for the process (a no-op where sockets
// need no start-up): true on the first call that started it.
bool plat_net_startup();
// Whether a UDP socket binds to port, on the loopback address or on all
// interfaces; -1 when no socket can be made, 0 when the bind fails, 1 when
// it binds (the socket is closed again at once).
int plat_udp_bind_probe(int port, bool loopback_only);

// High-resolution monotonic counter and its ticks per second.
bool plat_perf_counter(int64_t *out);
bool plat_perf_frequency(int64_t *out);

// The calendar time t in UTC; false when it cannot be given.
bool plat_utc_time(time_t t, struct tm *out);

// Calls on_stop when the process is asked from outside to end: SIGTERM or
// SIGINT on POSIX systems, Ctrl+C or Ctrl+Break on Windows. on_stop runs
// in a signal handler (or, on Windows, on a thread of the system's), so it
// only sets a flag. A second request ends the process at once, as it would
// have ended without the handler. False when the handlers cannot be set.
bool plat_catch_stop_requests(void (*on_stop)());

void plat_sleep_ms(uint32_t ms);
uint32_t plat_tick_ms();       // milliseconds since an arbitrary start, wraps
uint32_t plat_process_id();

// System timer resolution (a 1 ms period while the game runs). The service
// is looked up at run time; where the system has none both calls report
// false and change nothing.
bool plat_timer_period_begin(uint32_t ms);
bool plat_timer_period_end(uint32_t ms);

// Processor time in milliseconds used by this process (for the watchdog).
double plat_process_time_ms();

// ---- System facts for crash reports ----
// Defined in platform_report_posix.cpp and platform_report_windows.cpp, but
// for the brand string in platform.cpp.

// Name of the operating system as a crash report gives it ("linux",
// "windows").
const char *plat_os_name();
// Release of the running system as three numbers; false (and 0.0.0) when it
// cannot be read.
bool plat_os_version(uint32_t *major, uint32_t *minor, uint32_t *build);
// Processor architecture in the numbering crash reports use (0 x86, 5 ARM,
// 9 x86-64, 12 ARM64, 0xFFFF unknown) and the number of processors online.
void plat_system_info(uint32_t *arch, uint32_t *cpus);
// Physical memory in bytes, in all and available now; false (and zeros)
// when it cannot be read.
bool plat_memory_status(uint64_t *total, uint64_t *available);
// The processor's brand string (empty when it has none or cannot say).
// Shared (platform.cpp).
void plat_cpu_brand(char *dst, size_t size);
// Calls fn for each module of this process (at most max of them): its base
// address, its image size and its file path (empty when unknown). False
// when the system offers no module list.
bool plat_for_each_module(int max, void (*fn)(void *ctx, uint64_t base, uint64_t size, const char *path),
                          void *ctx);
// Time-date stamp of the running executable's image header; 0 where the
// image carries none.
uint32_t plat_exe_image_stamp();
// Process dumps for crash analysis: whether the system can write them, and
// a dump of this process into path, a new file (nothing already there is
// opened) (exception_pointers: the system's record of the fault, or null).
// Where dumps cannot be written both answer false and no file is made.
bool plat_minidump_available();
bool plat_write_minidump(const char *path, void *exception_pointers);

// A lock that any thread may take, in caller-owned storage: plat_lock_init
// once before the first plat_lock_enter.
struct PlatLock {
  alignas(8) unsigned char opaque[64];
};
void plat_lock_init(PlatLock *lock);
void plat_lock_enter(PlatLock *lock);
void plat_lock_leave(PlatLock *lock);
