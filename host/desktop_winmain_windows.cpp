// The Windows GUI entry: the same main, with the process's own arguments.
#include <stdlib.h>
#include <windows.h>

int main(int argc, char **argv);

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return main(__argc, __argv); }
