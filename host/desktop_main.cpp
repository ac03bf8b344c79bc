// Program entry. Start-up proper (settings, ROM verification, the launcher
// decision and the game loop) is not built yet.
#include <cstdio>

int main(int, char **) {
  printf("Brindlewick: start-up is not built yet.\n");
  return 0;
}
