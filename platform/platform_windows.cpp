// The platform layer's Windows side. Paths arrive as UTF-8 and go to the
// system as wide strings; the multimedia timer functions are looked up in
// winmm.dll at run time, so the program starts where that library is
// missing.
#include "platform/platform.h"

#include <winsock2.h>
// winsock2.h before windows.h.
#include <windows.h>
// shellapi.h after windows.h.
#include <shellapi.h>
#include <shlobj.h>
#include <knownfolders.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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

char plat_path_separator() { return '\\'; }

bool plat_user_data_dir(char *dst, size_t size) {
  if (!dst || size == 0) return false;
  dst[0] = 0;
  PWSTR folder = nullptr;
  bool ok = false;
  if (SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DONT_VERIFY, nullptr, &folder) == S_OK && folder &&
      folder[0]) {
    std::wstring w(folder);
    while (w.size() > 3 && (w.back() == L'\\' || w.back() == L'/')) w.pop_back();
    ok = narrow(w.c_str(), dst, size);
  }
  CoTaskMemFree(folder);
  if (!ok) dst[0] = 0;
  return ok;
}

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
  if (h == INVALID_HANDLE_VALUE) {
    // Callers tell a missing file from another failure by errno, as on
    // POSIX systems.
    const DWORD error = GetLastError();
    errno = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ENOENT
            : error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ? EACCES
                                                                              : EIO;
    return nullptr;
  }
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

PlatFileKind plat_file_kind(const char *path) {
  if (!path || !*path) return PlatFileKind::kMissing;
  const std::wstring w = wide(path);
  const DWORD attr = GetFileAttributesW(w.c_str());
  if (attr == INVALID_FILE_ATTRIBUTES) return PlatFileKind::kMissing;
  if (attr & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) return PlatFileKind::kOther;
  // No access rights asked for: only what the handle leads to (a link's
  // target, a device name such as NUL) is wanted.
  HANDLE h = CreateFileW(w.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return PlatFileKind::kOther;
  BY_HANDLE_FILE_INFORMATION info;
  const bool regular = GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info) &&
                       !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  CloseHandle(h);
  return regular ? PlatFileKind::kRegular : PlatFileKind::kOther;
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

bool plat_create_new_file(const char *stem, char *made, size_t made_size) {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  if (!stem || !made) {
    errno = EINVAL;
    return false;
  }
  const size_t n = strlen(stem);
  if (n + 8 > made_size) {
    errno = ENAMETOOLONG;
    return false;
  }
  memcpy(made, stem, n);
  made[n] = '-';
  LARGE_INTEGER seed;
  QueryPerformanceCounter(&seed);
  uint64_t state = (uint64_t)seed.QuadPart ^ ((uint64_t)GetCurrentProcessId() << 32);
  for (int attempt = 0; attempt < 100; attempt++) {
    for (size_t i = 0; i < 6; i++) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      made[n + 1 + i] = kLetters[(state >> 33) % 62];
    }
    made[n + 7] = 0;
    // CREATE_NEW fails on any name already taken, a link included, and
    // never opens what is there.
    HANDLE h = CreateFileW(wide(made).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      return true;
    }
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  set_errno_from_last_error();
  return false;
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

namespace {

// One argument as the C runtime's parser (and CommandLineToArgvW) reads it
// back: quoted when it is empty or holds white space or a quote; inside the
// quotes a quote is escaped by a backslash, and the backslashes before a
// quote or before the closing quote are doubled.
void append_quoted(std::wstring *line, const std::wstring &arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    *line += arg;
    return;
  }
  *line += L'"';
  for (size_t i = 0;; i++) {
    size_t backslashes = 0;
    while (i < arg.size() && arg[i] == L'\\') {
      i++;
      backslashes++;
    }
    if (i == arg.size()) {
      line->append(backslashes * 2, L'\\');
      break;
    }
    if (arg[i] == L'"') {
      line->append(backslashes * 2 + 1, L'\\');
    } else {
      line->append(backslashes, L'\\');
    }
    *line += arg[i];
  }
  *line += L'"';
}

// The command line of args. The first word is read by other rules (it runs
// to the next quote, with no escapes): it is always quoted, and a quote in
// it, which no file name holds, refuses the whole line.
bool command_line_of(const char *const *args, std::wstring *line) {
  const std::wstring first = wide(args[0]);
  if (first.find(L'"') != std::wstring::npos) return false;
  *line = L"\"" + first + L"\"";
  for (const char *const *a = args + 1; *a; a++) {
    *line += L' ';
    append_quoted(line, wide(*a));
  }
  return true;
}

// An inheritable handle of the null device.
HANDLE open_null_device(DWORD access) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  return CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr);
}

struct OwnedHandle {
  HANDLE h = INVALID_HANDLE_VALUE;
  ~OwnedHandle() { close(); }
  void close() {
    if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
    h = INVALID_HANDLE_VALUE;
  }
  bool valid() const { return h && h != INVALID_HANDLE_VALUE; }
};

}  // namespace

bool plat_run_capture(const char *program, const char *const *args, void (*sink)(void *ctx, const char *data, size_t n),
                      void *ctx, int *status) {
  if (!program || !*program || !args || !args[0] || !sink) return false;
  std::wstring line;
  if (!command_line_of(args, &line)) return false;
  const std::wstring app = wide(program);

  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  OwnedHandle out_read, out_write, in_null, err_null;
  if (!CreatePipe(&out_read.h, &out_write.h, &sa, 0)) return false;
  SetHandleInformation(out_read.h, HANDLE_FLAG_INHERIT, 0);
  in_null.h = open_null_device(GENERIC_READ);
  err_null.h = open_null_device(GENERIC_WRITE);
  if (!in_null.valid() || !err_null.valid()) return false;

  // Only these three handles go to the child: another thread's inheritable
  // handles stay out of it, and no other child keeps the pipe open.
  HANDLE inherited[3] = {in_null.h, out_write.h, err_null.h};
  SIZE_T list_size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
  std::vector<unsigned char> list_block(list_size);
  auto *list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_block.data());
  const bool have_list = list_size > 0 && InitializeProcThreadAttributeList(list, 1, 0, &list_size) &&
                         UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                                   sizeof inherited, nullptr, nullptr);
  STARTUPINFOEXW si{};
  si.StartupInfo.cb = have_list ? sizeof si : sizeof si.StartupInfo;
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  si.StartupInfo.hStdInput = in_null.h;
  si.StartupInfo.hStdOutput = out_write.h;
  si.StartupInfo.hStdError = err_null.h;
  si.lpAttributeList = have_list ? list : nullptr;
  PROCESS_INFORMATION pi{};
  const DWORD flags = CREATE_NO_WINDOW | (have_list ? EXTENDED_STARTUPINFO_PRESENT : 0);
  const BOOL started = CreateProcessW(app.c_str(), line.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                                      &si.StartupInfo, &pi);
  if (have_list) DeleteProcThreadAttributeList(list);
  // The child holds its own copies now; the pipe ends when the child's does.
  out_write.close();
  in_null.close();
  err_null.close();
  if (!started) return false;
  CloseHandle(pi.hThread);
  OwnedHandle process;
  process.h = pi.hProcess;

  char buf[4096];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(out_read.h, buf, sizeof buf, &n, nullptr) || n == 0) break;  // ERROR_BROKEN_PIPE at the end
    sink(ctx, buf, n);
  }
  if (WaitForSingleObject(process.h, INFINITE) != WAIT_OBJECT_0) return false;
  DWORD code = 0;
  if (!GetExitCodeProcess(process.h, &code)) return false;
  if (code >= 0xC0000000u) return false;  // an access violation and the like
  if (status) *status = (int)code;
  return true;
}

void plat_utf8_arguments(int *argc, char ***argv) {
  if (!argc || !argv) return;
  static std::vector<std::string> s_args;
  static std::vector<char *> s_pointers;
  int n = 0;
  LPWSTR *w = CommandLineToArgvW(GetCommandLineW(), &n);
  if (!w) return;
  std::vector<std::string> args;
  bool ok = true;
  for (int i = 0; i < n && ok; i++) {
    const int len = WideCharToMultiByte(CP_UTF8, 0, w[i], -1, nullptr, 0, nullptr, nullptr);
    if (len <= 0) {
      ok = false;
      break;
    }
    std::string a((size_t)len, '\0');
    WideCharToMultiByte(CP_UTF8, 0, w[i], -1, a.data(), len, nullptr, nullptr);
    a.resize((size_t)len - 1);
    args.push_back(std::move(a));
  }
  LocalFree(w);
  if (!ok) return;  // main keeps what the C runtime gave it
  s_args = std::move(args);
  s_pointers.clear();
  for (std::string &a : s_args) s_pointers.push_back(a.data());
  s_pointers.push_back(nullptr);
  *argc = (int)s_args.size();
  *argv = s_pointers.data();
}

namespace {

bool std_handle_connected(DWORD which) {
  HANDLE h = GetStdHandle(which);
  return h && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN;
}

// The log of plat_log_when_detached: its name and where it is.
std::wstring s_log_name, s_log_path;

// The output onto a log file just opened as fd (which this takes).
bool log_to(int fd) {
  // Descriptors 1 and 2 become the file (one offset: the lines of both
  // streams interleave in the order they were written). The runtime marks
  // a stream that had no handle at start with a negative descriptor, which
  // freopen refuses; such a stream is pointed at its descriptor again.
  const bool ok = _dup2(fd, 1) == 0 && _dup2(fd, 2) == 0;
  _close(fd);
  if (!ok) return false;
  if (_fileno(stdout) < 0) stdout->_file = 1;
  if (_fileno(stderr) < 0) stderr->_file = 2;
  SetStdHandle(STD_OUTPUT_HANDLE, (HANDLE)_get_osfhandle(1));
  SetStdHandle(STD_ERROR_HANDLE, (HANDLE)_get_osfhandle(2));
  // Unbuffered, so that the last lines before a crash are in the file too.
  setvbuf(stdout, nullptr, _IONBF, 0);
  setvbuf(stderr, nullptr, _IONBF, 0);
  return true;
}

int open_log_file(const std::wstring &path) {
  return _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
}

bool open_log_in(const std::wstring &dir, const std::wstring &name) {
  const std::wstring path = dir + name;
  const int fd = open_log_file(path);
  if (fd < 0 || !log_to(fd)) return false;
  s_log_name = name;
  s_log_path = path;
  return true;
}

// The full form of a path, for comparing two (the system compares names
// without regard to case).
std::wstring full_path(const std::wstring &path) {
  std::wstring out(32768, L'\0');
  const DWORD n = GetFullPathNameW(path.c_str(), (DWORD)out.size(), out.data(), nullptr);
  if (n == 0 || n >= out.size()) return path;
  out.resize(n);
  return out;
}

bool s_detached = false;

}  // namespace

bool plat_output_detached() { return s_detached; }

bool plat_log_move_to(const char *dir) {
  if (!dir || !*dir || s_log_path.empty()) return false;
  const std::wstring to = wide(dir) + s_log_name;
  if (_wcsicmp(full_path(to).c_str(), full_path(s_log_path).c_str()) == 0) return true;
  const int fd = open_log_file(to);
  if (fd < 0) return false;
  // What the log holds so far, then the output from here on.
  if (FILE *old = _wfopen(s_log_path.c_str(), L"rb")) {
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, old)) > 0) _write(fd, buf, (unsigned)n);
    fclose(old);
  }
  if (!log_to(fd)) {
    _wremove(to.c_str());
    return false;
  }
  _wremove(s_log_path.c_str());
  s_log_path = to;
  return true;
}

bool plat_no_error_text(char *dst, size_t size) {
  wchar_t text[1024];
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, 0, 0, text,
                                 (DWORD)(sizeof text / sizeof text[0]), nullptr);
  if (n == 0) return false;
  text[n < 1024 ? n : 1023] = 0;
  for (wchar_t *p = text; *p; p++)
    if (*p == L'\r' || *p == L'\n') {
      *p = 0;
      break;
    }
  return text[0] && narrow(text, dst, size);
}

bool plat_log_when_detached(const char *file_name) {
  if (!file_name || !*file_name) return false;
  if (std_handle_connected(STD_OUTPUT_HANDLE) || std_handle_connected(STD_ERROR_HANDLE)) return false;
  s_detached = true;
  const std::wstring name = wide(file_name);
  std::wstring exe(32768, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, exe.data(), (DWORD)exe.size());
  if (n > 0 && n < exe.size()) {
    exe.resize(n);
    const size_t slash = exe.find_last_of(L"\\/");
    if (slash != std::wstring::npos && open_log_in(exe.substr(0, slash + 1), name)) return true;
  }
  wchar_t tmp[MAX_PATH + 1];
  const DWORD t = GetTempPathW(MAX_PATH + 1, tmp);
  return t > 0 && t <= MAX_PATH && open_log_in(tmp, name);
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

namespace {

void (*volatile s_on_stop)();
volatile LONG s_stop_asked;

BOOL WINAPI on_console_stop(DWORD kind) {
  if (kind != CTRL_C_EVENT && kind != CTRL_BREAK_EVENT) return FALSE;
  // Asked again: the system's own way (the next handler ends the process).
  if (InterlockedExchange(&s_stop_asked, 1) != 0) return FALSE;
  if (void (*fn)() = s_on_stop) fn();
  return TRUE;
}

}  // namespace

bool plat_catch_stop_requests(void (*on_stop)()) {
  s_on_stop = on_stop;
  InterlockedExchange(&s_stop_asked, 0);
  return SetConsoleCtrlHandler(on_console_stop, TRUE) != 0;
}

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
