// Program entry (the Windows GUI entry is host/desktop_winmain_windows.cpp).
#include "host/desktop.h"
#include "platform/platform.h"

int main(int argc, char **argv) {
  // A ROM path outside the ANSI code page reaches the program whole.
  plat_utf8_arguments(&argc, &argv);
  return desktop_main(argc, argv);
}
