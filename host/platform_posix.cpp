/*
 * Gives the host its paths, folders, file opening, clocks and sleep through POSIX calls, with the
 * executable's path taken from Linux's /proc. Failures come back as false, -1 or null, and nothing
 * is printed. The functions keep no state except one replaceable answer to whether a folder is
 * writable. The millisecond tick is derived from the same monotonic counter that the performance
 * functions expose.
 */
#include "host/platform.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool plat_exe_path(char *dst, size_t size) {
  if (!dst || size == 0) return false;
  char buf[4096];
  // readlink writes no terminator, so one byte is held back for it.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) return false;
  buf[n] = 0;
  // A path that does not fit is refused, not cut short.
  if ((size_t)n + 1 > size) return false;
  memcpy(dst, buf, (size_t)n + 1);
  return true;
}

bool plat_getcwd(char *dst, size_t size) {
  if (!dst || size == 0) return false;
  return getcwd(dst, size) != nullptr;
}

// Works on the text alone: the file need not exist and symbolic links are not followed. From
// /home/u, "../a//b/./" becomes "/home/a/b/".
bool plat_full_path(const char *path, char *dst, size_t size) {
  if (!path || !*path || !dst || size == 0) return false;
  std::string full;
  if (path[0] == '/') {
    full = path;
  } else {
    char cwd[4096];
    if (!getcwd(cwd, sizeof(cwd))) return false;
    full = cwd;
    full += '/';
    full += path;
  }
  // Fold "." and ".." and repeated separators.
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= full.size()) {
    size_t j = full.find('/', i);
    if (j == std::string::npos) j = full.size();
    std::string comp = full.substr(i, j - i);
    if (comp == "..") {
      // A ".." at the root has nothing to remove and is dropped, so "/../x" gives "/x".
      if (!parts.empty()) parts.pop_back();
    } else if (!comp.empty() && comp != ".") {
      parts.push_back(comp);
    }
    i = j + 1;
  }
  std::string out;
  for (const auto &p : parts) out += "/" + p;
  if (out.empty()) out = "/";
  // A trailing separator on the input names a directory; keep it.
  size_t len = strlen(path);
  if (len > 0 && path[len - 1] == '/' && out.size() > 1) out += '/';
  if (out.size() + 1 > size) return false;
  memcpy(dst, out.c_str(), out.size() + 1);
  return true;
}

bool plat_chdir(const char *dir) { return dir && chdir(dir) == 0; }

bool plat_mkdir(const char *dir) {
  if (!dir || !*dir) return false;
  if (mkdir(dir, 0777) == 0) return true;
  struct stat st;
  // errno is tested before stat runs, since stat may overwrite it. An existing folder counts as
  // success, an existing plain file does not.
  return errno == EEXIST && stat(dir, &st) == 0 && S_ISDIR(st.st_mode);
}

// Unlike plat_mkdir, reports a folder that already exists as -1.
int plat_mkdir_status(const char *dir) {
  if (!dir || !*dir) return -1;
  return mkdir(dir, 0777) == 0 ? 0 : -1;
}

namespace {

bool (*s_dir_writable_answer)(const char *dir) = nullptr;

}  // namespace

bool plat_dir_writable(const char *dir) {
  if (!dir) return false;
  if (s_dir_writable_answer) return s_dir_writable_answer(dir);
  // The name is appended without a separator, so dir must end in "/" for the probe to land inside
  // it.
  std::string probe = std::string(dir) + ".quellforge_write_probe";
  if (probe.size() > 1023) return false;
  FILE *f = fopen(probe.c_str(), "wb");
  if (!f) return false;
  fclose(f);
  remove(probe.c_str());
  return true;
}

// Null brings back the real probe.
void plat_set_dir_writable_answer(bool (*answer)(const char *dir)) { s_dir_writable_answer = answer; }

FILE *plat_open_regular_file(const char *path, bool *not_regular) {
  if (not_regular) *not_regular = false;
  if (!path || !*path) return nullptr;
  // O_NONBLOCK keeps the open from waiting on a FIFO without a writer. The type is then checked on
  // the descriptor, so the file tested is the file read.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (not_regular) *not_regular = true;
    close(fd);
    return nullptr;
  }
  // Plain blocking reads from here on.
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  FILE *f = fdopen(fd, "rb");
  // After a successful fdopen the stream owns the descriptor, and fclose closes both.
  if (!f) close(fd);
  return f;
}

bool plat_perf_counter(int64_t *out) {
  struct timespec ts;
  if (!out || clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return false;
  *out = (int64_t)ts.tv_sec * 1000000000LL + ts.tv_nsec;
  return true;
}

// Must match the unit of plat_perf_counter, which counts nanoseconds.
bool plat_perf_frequency(int64_t *out) {
  if (!out) return false;
  *out = 1000000000LL;
  return true;
}

void plat_sleep_ms(uint32_t ms) {
  struct timespec ts;
  ts.tv_sec = ms / 1000;
  ts.tv_nsec = (long)(ms % 1000) * 1000000L;
  // An interrupted nanosleep leaves the remaining time in ts, so the retry sleeps only the rest.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

uint32_t plat_tick_ms() {
  int64_t ns = 0;
  plat_perf_counter(&ns);
  // Wraps to 0 after about 49.7 days of clock time; compare ticks by unsigned difference.
  return (uint32_t)(ns / 1000000);
}

uint32_t plat_process_id() { return (uint32_t)getpid(); }

// POSIX timers already run at fine resolution; there is no period to set.
bool plat_timer_period_begin(uint32_t) { return false; }
bool plat_timer_period_end(uint32_t) { return false; }

// Processor time used by the process, not elapsed time: sleeping hardly advances it.
double plat_process_time_ms() {
  return (double)clock() * 1000.0 / (double)CLOCKS_PER_SEC;
}
