// General command-line parser with a usage text.
#pragma once
#include <cstdint>

// Carries the parsed command line: four texts, each a pointer beside a 1024-byte buffer, and four
// 32-bit integers; the parser takes argc and argv by pointer, so it can change both.
struct HostArgs {
  const char *rom;
  const char *config;
  const char *script;
  const char *framedump;
  int32_t paused;
  int32_t launcher;
  int32_t no_launcher;
  int32_t help;
  char rom_buf[1024];
  char config_buf[1024];
  char script_buf[1024];
  char framedump_buf[1024];
};

int quellforge_host_args_parse(int *argc, char ***argv, HostArgs *out);
int quellforge_host_args_reject_unknown(int argc, char **argv, const char *prog, const char *extra);
void quellforge_host_args_usage(const char *prog, const char *extra);
