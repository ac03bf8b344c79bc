// The platform layer's POSIX side.
#include "platform/platform.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>
#include <climits>
#include <cstdlib>
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Implements the platform layer's calls on POSIX system calls, reading the executable's path
// through /proc. Functions mostly stand alone: they check their arguments, make a few system calls
// and answer failure with false, null or -1. Replacing a file takes three calls in order:
// plat_write_temp_file makes a complete, flushed file beside the target, plat_replace_path renames
// it over the target, and plat_sync_folder_of flushes the folder entry. Stop requests share a
// callback and a flag with the signal handler. Dialogs, detached logs and timer periods report
// themselves as unavailable.
extern char **environ;

bool plat_exe_path(char *dst, size_t size) {
  if (!dst || size == 0) return false;
  char buf[4096];
  // readlink writes no terminating zero, so one byte of buf is held back for it.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) return false;
  buf[n] = 0;
  if ((size_t)n + 1 > size) return false;
  memcpy(dst, buf, (size_t)n + 1);
  return true;
}

bool plat_getcwd(char *dst, size_t size) {
  if (!dst || size == 0) return false;
  return getcwd(dst, size) != nullptr;
}

PlatPathRules plat_path_rules() { return PlatPathRules::kPosix; }

char plat_path_separator() { return '/'; }

bool plat_user_data_dir(char *dst, size_t size) {
  if (!dst || size == 0) return false;
  const char *xdg = getenv("XDG_DATA_HOME");
  int n = -1;
  if (xdg && xdg[0] == '/') {
    n = snprintf(dst, size, "%s", xdg);
  } else if (const char *home = getenv("HOME"); home && home[0] == '/') {
    // The check above makes home start with "/", so it has a last character to look at. "/home/u"
    // gives "/home/u/.local/share", and "/" gives "/.local/share" without a doubled separator.
    n = snprintf(dst, size, "%s%s.local/share", home, home[strlen(home) - 1] == '/' ? "" : "/");
  }
  // n is still -1 when neither variable holds an absolute path. Otherwise snprintf returns the
  // length it wanted, so n >= size means the text was cut, and dst is emptied rather than left
  // with part of a path.
  if (n <= 0 || (size_t)n >= size) {
    dst[0] = 0;
    return false;
  }
  // "/data/" and "/data" name the same folder.
  while (n > 1 && dst[n - 1] == '/') dst[--n] = 0;
  return true;
}

bool plat_chdir(const char *dir) { return dir && chdir(dir) == 0; }

bool plat_mkdir(const char *dir) {
  if (!dir || !*dir) return false;
  if (mkdir(dir, 0777) == 0) return true;
  struct stat st;
  // errno is tested before stat can overwrite it. stat follows links, so a link to a folder counts
  // as a folder, while a plain file of that name gives false.
  return errno == EEXIST && stat(dir, &st) == 0 && S_ISDIR(st.st_mode);
}

int plat_mkdir_status(const char *dir) {
  if (!dir || !*dir) return -1;
  return mkdir(dir, 0777) == 0 ? 0 : -1;
}

FILE *plat_open_regular_file(const char *path, bool *not_regular) {
  if (not_regular) *not_regular = false;
  if (!path || !*path) return nullptr;
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  // The type is read from the open descriptor, not from the path, so the file checked is the one
  // that will be read even if the name is changed meanwhile.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (not_regular) *not_regular = true;
    close(fd);
    return nullptr;
  }
  // Plain blocking reads from here on.
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  FILE *f = fdopen(fd, "rb");
  // fdopen takes over the descriptor only when it succeeds; on failure it still has to be closed
  // here.
  if (!f) close(fd);
  return f;
}

PlatFileKind plat_file_kind(const char *path) {
  struct stat st;
  if (!path || !*path || lstat(path, &st) != 0) return PlatFileKind::kMissing;
  // For a link this second call refills st with the target's data, so the last line judges the
  // target. Only a link that cannot be followed ends here.
  if (S_ISLNK(st.st_mode) && stat(path, &st) != 0) return PlatFileKind::kOther;
  return S_ISREG(st.st_mode) ? PlatFileKind::kRegular : PlatFileKind::kOther;
}

FILE *plat_fopen(const char *path, const char *mode) {
  if (!path || !mode) return nullptr;
  return fopen(path, mode);
}

int plat_fseek64(FILE *f, int64_t offset, int whence) {
  // Where off_t has 32 bits, an offset of 4294967296 would turn into 0 and seek to the wrong
  // place; the cast there and back detects the change.
  if (!f || (int64_t)(off_t)offset != offset) return -1;
  return fseeko(f, (off_t)offset, whence);
}

int64_t plat_ftell64(FILE *f) { return f ? (int64_t)ftello(f) : -1; }

bool plat_path_exists(const char *path) {
  struct stat st;
  return path && *path && lstat(path, &st) == 0;
}

bool plat_remove_file(const char *path) { return path && unlink(path) == 0; }

bool plat_link_target(const char *path, char *dst, size_t size) {
  struct stat st;
  if (!path || !dst || size == 0 || lstat(path, &st) != 0 || !S_ISLNK(st.st_mode)) return false;
  char resolved[PATH_MAX];
  // realpath follows the whole chain of links and fails when the final target does not exist.
  if (!realpath(path, resolved)) return false;
  const size_t n = strlen(resolved);
  if (n + 1 > size) return false;
  memcpy(dst, resolved, n + 1);
  return true;
}

namespace {

// Permission bits for the temporary file: those of the target if it exists, else what an ordinary
// new file would get. With a mask of 022 that is 0666 & ~022 = 0644.
mode_t mode_for(const char *target) {
  struct stat st;
  if (stat(target, &st) == 0) return st.st_mode & 07777;
  // umask can only be read by setting it, so it is set to 0 and put back at once.
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// write may take fewer bytes than asked. If 4 of 10 bytes go out, data moves on by 4 and the loop
// continues with the remaining 6.
bool write_all(int fd, const char *data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= (size_t)n;
  }
  return true;
}

// The folder part of a path ("." for none).
std::string folder_of(const char *path) {
  const std::string p = path;
  const size_t cut = p.find_last_of('/');
  if (cut == std::string::npos) return ".";
  return cut == 0 ? "/" : p.substr(0, cut);
}

}  // namespace

bool plat_write_temp_file(const char *target, const void *data, size_t size, char *tmp, size_t tmp_size) {
  static const char suffix[] = ".tmp-XXXXXX";
  if (!target || !tmp || (!data && size > 0)) {
    errno = EINVAL;
    return false;
  }
  const size_t n = strlen(target);
  // sizeof suffix is 12, its terminating zero included, so a target of 10 characters needs a tmp
  // of at least 22 bytes.
  if (n + sizeof suffix > tmp_size) {
    errno = ENAMETOOLONG;
    return false;
  }
  memcpy(tmp, target, n);
  memcpy(tmp + n, suffix, sizeof suffix);
  const mode_t mode = mode_for(target);
  const int fd = mkstemp(tmp);
  if (fd < 0) return false;
  // mkstemp creates the file for its owner alone. fchmod ignores the umask, which is why mode_for
  // has already taken it off.
  bool ok = fchmod(fd, mode) == 0;
  ok = ok && write_all(fd, static_cast<const char *>(data), size);
  // The data must reach the disk before the caller renames the file, or a power cut could leave
  // the target's name on incomplete contents.
  ok = ok && fsync(fd) == 0;
  // close and unlink below may change errno, so the first failure's value is kept. An error from
  // close counts only when all earlier steps succeeded.
  int saved = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (!ok) {
    unlink(tmp);
    errno = saved;
  }
  return ok;
}

bool plat_create_new_file(const char *stem, char *made, size_t made_size) {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  if (!stem || !made) {
    errno = EINVAL;
    return false;
  }
  const size_t n = strlen(stem);
  // The 8 extra bytes are the dash, six characters and the terminating zero.
  if (n + 8 > made_size) {
    errno = ENAMETOOLONG;
    return false;
  }
  memcpy(made, stem, n);
  made[n] = '-';
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Time, process id and buffer address make processes running at once start from different names.
  // Uniqueness does not rest on this but on O_EXCL below.
  uint64_t state = (uint64_t)now.tv_nsec ^ ((uint64_t)now.tv_sec << 30) ^ ((uint64_t)getpid() << 40) ^
                   (uint64_t)(uintptr_t)made;
  for (int attempt = 0; attempt < 100; attempt++) {
    for (size_t i = 0; i < 6; i++) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      // The high bits are used because the low bits of such a generator repeat after short cycles.
      made[n + 1 + i] = kLetters[(state >> 33) % 62];
    }
    made[n + 7] = 0;
    // O_EXCL: a name already taken (a link included, which is never
    // followed) fails instead of being opened.
    const int fd = open(made, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      if (close(fd) != 0) {
        const int saved = errno;
        unlink(made);
        errno = saved;
        return false;
      }
      return true;
    }
    // Only a taken name is worth another try; other errors would repeat. After 100 taken names
    // errno is still EEXIST for the caller.
    if (errno != EEXIST) return false;
  }
  return false;
}

// rename works only within one file system, which a temporary file made beside its target
// satisfies.
bool plat_replace_path(const char *from, const char *to) { return from && to && rename(from, to) == 0; }

void plat_sync_folder_of(const char *path) {
  if (!path) return;
  const int fd = open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

bool plat_for_each_file(const char *dir, void (*fn)(void *ctx, const char *name), void *ctx) {
  if (!dir || !fn) return false;
  DIR *d = opendir(dir);
  if (!d) return false;
  while (const dirent *e = readdir(d)) {
    const std::string path = std::string(dir) + "/" + e->d_name;
    struct stat st;
    // Testing for a regular file also drops "." and "..". The name belongs to the directory stream
    // and may be overwritten by the next readdir, so fn must copy it to keep it.
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) fn(ctx, e->d_name);
  }
  closedir(d);
  return true;
}

bool plat_is_executable_file(const char *path) {
  struct stat st;
  // Folders carry execute bits too, so access alone would accept them.
  return path && *path && stat(path, &st) == 0 && S_ISREG(st.st_mode) && access(path, X_OK) == 0;
}

bool plat_run_capture(const char *program, const char *const *args, void (*sink)(void *ctx, const char *data, size_t n),
                      void *ctx, int *status) {
  if (!program || !args || !args[0] || !sink) return false;
  int fds[2];
  if (pipe(fds) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program, &actions, nullptr, const_cast<char *const *>(args), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the write end must be closed before reading; while it is open, read would
  // never report the end of the output.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return false;
  }
  char buf[4096];
  for (;;) {
    const ssize_t n = read(fds[0], buf, sizeof(buf));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    sink(ctx, buf, (size_t)n);
  }
  close(fds[0]);
  int st = 0;
  // Waiting also releases the child's process entry, and a signal that interrupts the wait only
  // repeats it.
  while (waitpid(pid, &st, 0) < 0) {
    if (errno != EINTR) return false;
  }
  // A child killed by a signal gives false, although sink has already received whatever it
  // printed.
  if (!WIFEXITED(st)) return false;
  if (status) *status = WEXITSTATUS(st);
  return true;
}

// main's arguments are the bytes the program was started with, UTF-8 on
// every desktop this program runs on.
void plat_utf8_arguments(int *, char ***) {}

// A POSIX program always has its three descriptors (a closed one is the
// caller's choice), and its output goes where they lead.
bool plat_log_when_detached(const char *) { return false; }

bool plat_output_detached() { return false; }

bool plat_log_move_to(const char *) { return false; }

bool plat_no_error_text(char *dst, size_t size) {
  const char *text = strerror(0);
  if (!dst || !size || !text || !*text || strlen(text) >= size) return false;
  memcpy(dst, text, strlen(text) + 1);
  return true;
}

// The desktop's dialogs are programs of their own here (zenity, kdialog),
// which the launcher runs through plat_run_capture.
bool plat_file_dialog_available() { return false; }

int plat_file_dialog(PlatDialogMode, const char *, const PlatDialogFilter *, int, char *buf, size_t size) {
  if (buf && size) buf[0] = 0;
  return kPlatDialogUnavailable;
}

int plat_file_dialog_in(PlatDialogMode mode, const char *title, const char *, const PlatDialogFilter *filters,
                        int filter_count, char *buf, size_t size) {
  return plat_file_dialog(mode, title, filters, filter_count, buf, size);
}

bool plat_warning_box(const char *, const char *) { return false; }

// POSIX sockets need no start-up; the first call still reports itself.
bool plat_net_startup() {
  static bool started = false;
  if (started) return false;
  started = true;
  return true;
}

int plat_udp_bind_probe(int port, bool loopback_only) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons((uint16_t)port);
  addr.sin_addr.s_addr = htonl(loopback_only ? INADDR_LOOPBACK : INADDR_ANY);
  // No address reuse is requested, so a port already held by another socket makes bind fail.
  const int ok = bind(fd, (const sockaddr *)&addr, sizeof(addr)) == 0 ? 1 : 0;
  close(fd);
  return ok;
}

bool plat_perf_counter(int64_t *out) {
  struct timespec ts;
  if (!out || clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return false;
  *out = (int64_t)ts.tv_sec * 1000000000LL + ts.tv_nsec;
  return true;
}

bool plat_perf_frequency(int64_t *out) {
  if (!out) return false;
  *out = 1000000000LL;
  return true;
}

bool plat_utc_time(time_t t, struct tm *out) { return out && gmtime_r(&t, out) != nullptr; }

namespace {

void (*volatile s_on_stop)();
volatile sig_atomic_t s_stop_asked;

void on_stop_signal(int sig) {
  // The flag is shared by both signals, so SIGINT after SIGTERM also counts as the second request.
  if (s_stop_asked) {
    // Asked again: the system's own way, at once.
    signal(sig, SIG_DFL);
    // The signal is blocked while its own handler runs, so the default action takes effect once
    // this handler returns.
    raise(sig);
    return;
  }
  // Set before the callback runs, so the other signal arriving during it already counts as a
  // second request.
  s_stop_asked = 1;
  if (void (*fn)() = s_on_stop) fn();
}

}  // namespace

bool plat_catch_stop_requests(void (*on_stop)()) {
  // The callback is stored before the handlers are installed, so a signal arriving right
  // afterwards finds it.
  s_on_stop = on_stop;
  s_stop_asked = 0;
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  return sigaction(SIGTERM, &action, nullptr) == 0 && sigaction(SIGINT, &action, nullptr) == 0;
}

void plat_sleep_ms(uint32_t ms) {
  struct timespec ts;
  ts.tv_sec = ms / 1000;
  ts.tv_nsec = (long)(ms % 1000) * 1000000L;
  // An interrupted nanosleep writes the remaining time back into ts, so the loop sleeps only the
  // rest; SA_RESTART does not resume this call.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

uint32_t plat_tick_ms() {
  int64_t ns = 0;
  plat_perf_counter(&ns);
  // The cast keeps the low 32 bits, so the value wraps after about 49.7 days; unsigned subtraction
  // of two ticks still gives the right distance across one wrap.
  return (uint32_t)(ns / 1000000);
}

uint32_t plat_process_id() { return (uint32_t)getpid(); }

// POSIX timers already run at fine resolution; there is no period to set.
bool plat_timer_period_begin(uint32_t) { return false; }
bool plat_timer_period_end(uint32_t) { return false; }

double plat_process_time_ms() {
  return (double)clock() * 1000.0 / (double)CLOCKS_PER_SEC;
}

int plat_stderr_mute() {
  fflush(stderr);
  const int saved = dup(STDERR_FILENO);
  if (saved < 0) return -1;
  const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null_fd < 0 || dup2(null_fd, STDERR_FILENO) < 0) {
    if (null_fd >= 0) close(null_fd);
    close(saved);
    return -1;
  }
  close(null_fd);
  return saved;
}

void plat_stderr_unmute(int token) {
  if (token < 0) return;
  // Flushed while still muted, so text buffered by the probe goes to the null device and not to
  // the restored output.
  fflush(stderr);
  dup2(token, STDERR_FILENO);
  // The token is closed here, so it can be used only once.
  close(token);
}
