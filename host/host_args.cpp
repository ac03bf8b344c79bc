/*
 * Takes the options it knows out of a command line and leaves the rest for others.
 * quellforge_host_args_parse fills HostArgs and closes the gaps in argv, so that a program can
 * read its own options next; quellforge_host_args_reject_unknown, run on what then remains,
 * refuses leftover options. Both return 1 on success; a bad command line gives 0 after an error
 * and the usage text.
 */
#include "host/host_args.h"

#include <cstdio>
#include <cstring>

#include "services/host_paths.h"

void quellforge_host_args_usage(const char *prog, const char *extra) {
  fprintf(stderr, "usage: %s [options] [<rom>]\n\n", prog ? prog : "<game>");
  fputs(
      "  <rom>                 ROM to run. Optional: the launcher or a\n"
      "                        cached rom.cfg supplies one otherwise.\n"
      "  --rom <path>          the same thing under a flag, for callers\n"
      "                        that build a command line programmatically.\n"
      "  --no-launcher         boot straight into the game.\n"
      "  --launcher            force the launcher even with a ROM given.\n"
      "  --config <path>       use this config.ini instead of anchoring to\n"
      "                        the executable's directory.\n"
      "  --paused              start paused.\n"
      "  --script <path>       run an input script.\n"
      "  --framedump <dir>     write frames to this directory.\n"
      "  --help, -h            this message.\n",
      stderr);
  if (extra && *extra) fputs(extra, stderr);
}

namespace {

// Null stays null, so an absent option can be told apart, and a path that cannot be resolved is
// passed on as given. buf must hold 1024 bytes.
const char *absolute_into(const char *path, char *buf) {
  if (!path) return nullptr;
  return quellforge_abspath(path, buf, 1024) ? buf : path;
}

}  // namespace

int quellforge_host_args_parse(int *argc, char ***argv, HostArgs *out) {
  if (!argc || !argv || !out) return 0;
  memset(out, 0, sizeof(*out));
  int n = *argc;
  char **v = *argv;
  const char *prog = (n > 0 && v && v[0]) ? v[0] : "<game>";
  const char *rom_flag = nullptr;
  const char *positional = nullptr;
  int kept = n > 0 ? 1 : 0;
  for (int i = 1; i < n; i++) {
    const char *a = v[i];
    const char **path_slot = nullptr;
    if (!strcmp(a, "--help") || !strcmp(a, "-h")) {
      out->help = 1;
    } else if (!strcmp(a, "--no-launcher")) {
      out->no_launcher = 1;
    } else if (!strcmp(a, "--launcher")) {
      out->launcher = 1;
    } else if (!strcmp(a, "--paused")) {
      out->paused = 1;
    } else if (!strcmp(a, "--rom")) {
      path_slot = &rom_flag;
    } else if (!strcmp(a, "--config")) {
      path_slot = &out->config;
    } else if (!strcmp(a, "--script")) {
      path_slot = &out->script;
    } else if (!strcmp(a, "--framedump")) {
      path_slot = &out->framedump;
    } else if (!positional && a[0] && a[0] != '-') {
      positional = a;
    } else {
      // Moves unclaimed arguments down in place; kept cannot pass i, so nothing unread is
      // overwritten. "game --paused a.sfc --x" becomes "game --x" with an argc of 2.
      v[kept++] = v[i];
      continue;
    }
    if (path_slot) {
      // The next argument is taken as the path even when it starts with a dash.
      if (i + 1 >= n) {
        fprintf(stderr, "%s requires a path\n\n", a);
        quellforge_host_args_usage(prog, nullptr);
        return 0;
      }
      *path_slot = v[++i];
    }
  }
  if (kept < n || n > 0) v[kept] = nullptr;
  *argc = kept;
  // Help returns before the checks and path work below, so rom is still null and the other paths
  // are as typed.
  if (out->help) return 1;
  if (out->launcher && out->no_launcher) {
    fprintf(stderr, "--launcher and --no-launcher are mutually exclusive\n\n");
    quellforge_host_args_usage(prog, nullptr);
    return 0;
  }
  if (rom_flag && positional && strcmp(rom_flag, positional) != 0)
    printf("note: --rom %s overrides the positional ROM %s\n", rom_flag, positional);
  // From here the pointers may lead into out's own buffers, so a copied HostArgs still depends on
  // the original.
  out->rom = absolute_into(rom_flag ? rom_flag : positional, out->rom_buf);
  out->config = absolute_into(out->config, out->config_buf);
  out->script = absolute_into(out->script, out->script_buf);
  out->framedump = absolute_into(out->framedump, out->framedump_buf);
  return 1;
}

int quellforge_host_args_reject_unknown(int argc, char **argv, const char *prog, const char *extra) {
  for (int i = 1; i < argc && argv && argv[i]; i++) {
    // A lone "-" and plain words pass; a dash with something after it is refused.
    if (argv[i][0] == '-' && argv[i][1]) {
      fprintf(stderr, "unknown option: %s\n\n", argv[i]);
      quellforge_host_args_usage(prog ? prog : (argv[0] ? argv[0] : "<game>"), extra);
      return 0;
    }
  }
  return 1;
}
