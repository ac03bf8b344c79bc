// The Windows GUI entry: the same main, with the process's own arguments
// (main takes them as UTF-8 itself). A GUI program started from Explorer
// has no standard output or error; its messages then go to
// "brindlewick.log" beside the executable (plat_log_when_detached).
// mingw-w64's start-up code calls main itself, GUI program or not, so the
// log is attached by a static initialiser, which runs before either entry.
#include <windows.h>  // WinMain's own types

#include <stdlib.h>

#include "platform/platform.h"

int main(int argc, char **argv);

namespace {

struct LogAttach {
  LogAttach() { plat_log_when_detached("brindlewick.log"); }
} s_log_attach;

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return main(__argc, __argv); }
