// The platform layer's Windows side. Paths arrive as UTF-8 and go to the
// system as wide strings; the multimedia timer functions are looked up in
// winmm.dll at run time, so the program starts where that library is
// missing.
#include "platform/platform.h"

#include <winsock2.h>
// winsock2.h before windows.h.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/platform_windows_text.h"

namespace {

std::wstring wide(const char *utf8) { return plat_windows_wide(utf8); }

// UTF-8 of a wide text into dst; false when it does not fit.
bool narrow(const wchar_t *w, char *dst, size_t size) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0 || (size_t)n > size) return false;
  WideCharToMultiByte(CP_UTF8, 0, w, -1, dst, n, nullptr, nullptr);
  return true;
}

// errno for the system's last error, as the C runtime maps the common ones.
void set_errno_from_last_error() {
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
      errno = ENOENT;
      break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      errno = EACCES;
      break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      errno = EEXIST;
      break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      errno = ENOSPC;
      break;
    case ERROR_FILENAME_EXCED_RANGE:
      errno = ENAMETOOLONG;
      break;
    case ERROR_WRITE_PROTECT:
      errno = EROFS;
      break;
    default:
      errno = EIO;
      break;
  }
}

}  // namespace

bool plat_exe_path(char *dst, size_t size) {
  if (!dst || size == 0) return false;
  std::wstring buf(32768, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, buf.data(), (DWORD)buf.size());
  if (n == 0 || n >= buf.size()) return false;
  buf.resize(n);
  return narrow(buf.c_str(), dst, size);
}

bool plat_getcwd(char *dst, size_t size) {
  if (!dst || size == 0) return false;
  const DWORD n = GetCurrentDirectoryW(0, nullptr);
  if (n == 0) return false;
  std::wstring buf(n, L'\0');
  const DWORD got = GetCurrentDirectoryW(n, buf.data());
  if (got == 0 || got >= n) return false;
  buf.resize(got);
  return narrow(buf.c_str(), dst, size);
}

PlatPathRules plat_path_rules() { return PlatPathRules::kWindows; }

bool plat_chdir(const char *dir) { return dir && *dir && SetCurrentDirectoryW(wide(dir).c_str()); }

bool plat_mkdir(const char *dir) {
  if (!dir || !*dir) return false;
  const std::wstring w = wide(dir);
  if (CreateDirectoryW(w.c_str(), nullptr)) return true;
  if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
  const DWORD attr = GetFileAttributesW(w.c_str());
  return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY);
}

int plat_mkdir_status(const char *dir) {
  if (!dir || !*dir) return -1;
  return CreateDirectoryW(wide(dir).c_str(), nullptr) ? 0 : -1;
}

FILE *plat_open_regular_file(const char *path, bool *not_regular) {
  if (not_regular) *not_regular = false;
  if (!path || !*path) return nullptr;
  // Backup semantics let folders open too, so they can be told apart; an
  // open of a device or pipe never waits for the other end here.
  HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  BY_HANDLE_FILE_INFORMATION info;
  const bool regular = GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info) &&
                       !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  if (!regular) {
    if (not_regular) *not_regular = true;
    CloseHandle(h);
    return nullptr;
  }
  const int fd = _open_osfhandle((intptr_t)h, _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(h);
    return nullptr;
  }
  FILE *f = _fdopen(fd, "rb");
  if (!f) _close(fd);
  return f;
}

FILE *plat_fopen(const char *path, const char *mode) {
  if (!path || !mode) return nullptr;
  return _wfopen(wide(path).c_str(), wide(mode).c_str());
}

int plat_fseek64(FILE *f, int64_t offset, int whence) { return f ? _fseeki64(f, offset, whence) : -1; }

int64_t plat_ftell64(FILE *f) { return f ? _ftelli64(f) : -1; }

bool plat_path_exists(const char *path) {
  return path && *path && GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool plat_remove_file(const char *path) {
  if (!path || !*path) return false;
  if (DeleteFileW(wide(path).c_str())) return true;
  set_errno_from_last_error();
  return false;
}

bool plat_link_target(const char *path, char *dst, size_t size) {
  if (!path || !*path || !dst || size == 0) return false;
  const std::wstring w = wide(path);
  const DWORD attr = GetFileAttributesW(w.c_str());
  if (attr == INVALID_FILE_ATTRIBUTES || !(attr & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
  HANDLE h = CreateFileW(w.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  std::wstring buf(32768, L'\0');
  const DWORD n = GetFinalPathNameByHandleW(h, buf.data(), (DWORD)buf.size(), FILE_NAME_NORMALIZED);
  CloseHandle(h);
  if (n == 0 || n >= buf.size()) return false;
  buf.resize(n);
  // "\\?\C:\x" is the plain "C:\x".
  if (buf.compare(0, 4, L"\\\\?\\") == 0) buf.erase(0, 4);
  return narrow(buf.c_str(), dst, size);
}

bool plat_write_temp_file(const char *target, const void *data, size_t size, char *tmp, size_t tmp_size) {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  if (!target || !tmp || (!data && size > 0)) {
    errno = EINVAL;
    return false;
  }
  const size_t n = strlen(target);
  if (n + 12 > tmp_size) {
    errno = ENAMETOOLONG;
    return false;
  }
  memcpy(tmp, target, n);
  memcpy(tmp + n, ".tmp-", 5);
  LARGE_INTEGER seed;
  QueryPerformanceCounter(&seed);
  uint64_t state = (uint64_t)seed.QuadPart ^ ((uint64_t)GetCurrentProcessId() << 32);
  HANDLE h = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; attempt++) {
    for (size_t i = 0; i < 6; i++) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      tmp[n + 5 + i] = kLetters[(state >> 33) % 62];
    }
    tmp[n + 11] = 0;
    h = CreateFileW(wide(tmp).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (h == INVALID_HANDLE_VALUE) {
    set_errno_from_last_error();
    return false;
  }
  bool ok = true;
  const char *p = static_cast<const char *>(data);
  size_t left = size;
  while (ok && left > 0) {
    const DWORD chunk = left > (1u << 30) ? (1u << 30) : (DWORD)left;
    DWORD written = 0;
    ok = WriteFile(h, p, chunk, &written, nullptr) && written == chunk;
    p += chunk;
    left -= chunk;
  }
  ok = ok && FlushFileBuffers(h);
  int err = 0;
  if (!ok) {
    set_errno_from_last_error();
    err = errno;
  }
  if (!CloseHandle(h) && ok) {
    ok = false;
    set_errno_from_last_error();
    err = errno;
  }
  if (!ok) {
    DeleteFileW(wide(tmp).c_str());
    errno = err;
  }
  return ok;
}

bool plat_replace_path(const char *from, const char *to) {
  if (!from || !to) {
    errno = EINVAL;
    return false;
  }
  if (MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  set_errno_from_last_error();
  return false;
}

// MOVEFILE_WRITE_THROUGH already waits for the rename to reach the disk.
void plat_sync_folder_of(const char *) {}

bool plat_for_each_file(const char *dir, void (*fn)(void *ctx, const char *name), void *ctx) {
  if (!dir || !fn) return false;
  std::wstring pattern = wide(dir);
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW(pattern.c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    if (fd.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE))
      continue;
    char name[MAX_PATH * 4];
    if (narrow(fd.cFileName, name, sizeof name)) fn(ctx, name);
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  return true;
}

bool plat_is_executable_file(const char *path) {
  if (!path || !*path) return false;
  const DWORD attr = GetFileAttributesW(wide(path).c_str());
  return attr != INVALID_FILE_ATTRIBUTES && !(attr & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
}

// Nothing on Windows runs a helper program through here yet (the desktop
// dialog programs searched for are POSIX ones): a start always fails.
bool plat_run_capture(const char *, const char *const *, void (*)(void *, const char *, size_t), void *, int *) {
  return false;
}

bool plat_net_startup() {
  static bool started = false;
  if (started) return false;
  WSADATA data;
  started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  return started;
}

int plat_udp_bind_probe(int port, bool loopback_only) {
  plat_net_startup();
  const SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (s == INVALID_SOCKET) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons((u_short)port);
  addr.sin_addr.s_addr = htonl(loopback_only ? INADDR_LOOPBACK : INADDR_ANY);
  const int ok = bind(s, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) == 0 ? 1 : 0;
  closesocket(s);
  return ok;
}

bool plat_perf_counter(int64_t *out) {
  LARGE_INTEGER v;
  if (!out || !QueryPerformanceCounter(&v)) return false;
  *out = v.QuadPart;
  return true;
}

bool plat_perf_frequency(int64_t *out) {
  LARGE_INTEGER v;
  if (!out || !QueryPerformanceFrequency(&v) || v.QuadPart <= 0) return false;
  *out = v.QuadPart;
  return true;
}

bool plat_utc_time(time_t t, struct tm *out) { return out && gmtime_s(out, &t) == 0; }

void plat_sleep_ms(uint32_t ms) { Sleep(ms); }

uint32_t plat_tick_ms() { return (uint32_t)GetTickCount(); }

uint32_t plat_process_id() { return (uint32_t)GetCurrentProcessId(); }

namespace {

using TimerPeriodFn = UINT(WINAPI *)(UINT);

struct TimerPeriodCalls {
  TimerPeriodFn begin = nullptr;
  TimerPeriodFn end = nullptr;
};

// winmm.dll and its two entry points, looked up once and kept loaded.
const TimerPeriodCalls &timer_period_calls() {
  static const TimerPeriodCalls calls = [] {
    TimerPeriodCalls c;
    HMODULE winmm = LoadLibraryW(L"winmm.dll");
    if (winmm) {
      c.begin = reinterpret_cast<TimerPeriodFn>(reinterpret_cast<void *>(GetProcAddress(winmm, "timeBeginPeriod")));
      c.end = reinterpret_cast<TimerPeriodFn>(reinterpret_cast<void *>(GetProcAddress(winmm, "timeEndPeriod")));
    }
    return c;
  }();
  return calls;
}

}  // namespace

// TIMERR_NOERROR is 0.
bool plat_timer_period_begin(uint32_t ms) {
  const TimerPeriodCalls &c = timer_period_calls();
  return c.begin && c.begin(ms) == 0;
}

bool plat_timer_period_end(uint32_t ms) {
  const TimerPeriodCalls &c = timer_period_calls();
  return c.end && c.end(ms) == 0;
}

double plat_process_time_ms() {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0.0;
  const auto ticks = [](const FILETIME &t) { return ((uint64_t)t.dwHighDateTime << 32) | t.dwLowDateTime; };
  return (double)(ticks(kernel) + ticks(user)) / 10000.0;  // 100 ns units
}

int plat_stderr_mute() {
  fflush(stderr);
  const int saved = _dup(2);
  if (saved < 0) return -1;
  const int null_fd = _open("NUL", _O_WRONLY);
  if (null_fd < 0 || _dup2(null_fd, 2) != 0) {
    if (null_fd >= 0) _close(null_fd);
    _close(saved);
    return -1;
  }
  _close(null_fd);
  return saved;
}

void plat_stderr_unmute(int token) {
  if (token < 0) return;
  fflush(stderr);
  _dup2(token, 2);
  _close(token);
}
