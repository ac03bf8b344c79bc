// A helper program of the platform tests, run through plat_run_capture: it
// prints each of its arguments (taken as UTF-8 with plat_utf8_arguments) in
// hexadecimal on a line of its own, so that nothing in them can be
// mistaken for a separator. "--bulk=N" adds a last line of N letters x;
// "--exit=N" ends the program with status N.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

int main(int argc, char **argv) {
  plat_utf8_arguments(&argc, &argv);
  long bulk = 0;
  int status = 0;
  for (int i = 1; i < argc; i++) {
    if (strncmp(argv[i], "--exit=", 7) == 0) status = atoi(argv[i] + 7);
    if (strncmp(argv[i], "--bulk=", 7) == 0) bulk = atol(argv[i] + 7);
    for (const char *c = argv[i]; *c; c++) printf("%02x", (unsigned char)*c);
    printf("\n");
  }
  for (long i = 0; i < bulk; i++) putchar('x');
  if (bulk) putchar('\n');
  return status;
}
