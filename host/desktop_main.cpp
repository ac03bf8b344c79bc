// Program entry (the Windows GUI entry is host/desktop_winmain_windows.cpp).
#include "host/desktop.h"

int main(int argc, char **argv) { return desktop_main(argc, argv); }
