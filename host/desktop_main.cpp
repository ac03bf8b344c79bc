// Program entry.
#include "host/desktop.h"

int main(int argc, char **argv) { return desktop_main(argc, argv); }

#ifdef _WIN32
#include <stdlib.h>
#include <windows.h>
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return main(__argc, __argv); }
#endif
