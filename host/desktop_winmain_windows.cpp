// The Windows GUI entry: the same main, with the process's own arguments.
// A GUI program started from Explorer has no standard output or error; its
// messages then go to "brindlewick.log" beside the executable (or in the
// temporary folder when that one cannot be written), replaced at every
// start. Output that is already connected somewhere (a console, a pipe, a
// file) stays where it is. mingw-w64's start-up code calls main itself,
// GUI program or not, so the log is attached by a static initialiser,
// which runs before either entry.
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <wchar.h>
#include <windows.h>

int main(int argc, char **argv);

namespace {

bool connected(DWORD which) {
  HANDLE h = GetStdHandle(which);
  return h && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN;
}

bool open_log(const wchar_t *dir) {
  wchar_t path[MAX_PATH + 32];
  if (_snwprintf(path, MAX_PATH + 32, L"%lsbrindlewick.log", dir) < 0) return false;
  path[MAX_PATH + 31] = 0;
  const int fd = _wopen(path, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (fd < 0) return false;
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

void log_when_unconnected() {
  if (connected(STD_OUTPUT_HANDLE) || connected(STD_ERROR_HANDLE)) return;
  wchar_t dir[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, dir, MAX_PATH);
  if (n > 0 && n < MAX_PATH) {
    wchar_t *slash = wcsrchr(dir, L'\\');
    if (slash) {
      slash[1] = 0;
      if (open_log(dir)) return;
    }
  }
  const DWORD t = GetTempPathW(MAX_PATH, dir);
  if (t > 0 && t < MAX_PATH) open_log(dir);
}

struct LogAttach {
  LogAttach() { log_when_unconnected(); }
} s_log_attach;

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return main(__argc, __argv); }
