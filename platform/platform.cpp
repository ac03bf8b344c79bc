// The parts of the platform layer both systems share: path folding, the
// folder write probe and the processor's brand string.
#include "platform/platform.h"
#include "platform/platform_internal.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace {

bool is_sep(char c, PlatPathRules rules) { return c == '/' || (rules == PlatPathRules::kWindows && c == '\\'); }

bool is_drive(const char *p) {
  return ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && p[1] == ':';
}

// Splits an absolute path into its root ("/", "C:\", "\\server\share\")
// and the rest. False when the path is not absolute under the rules.
bool split_root(const std::string &path, PlatPathRules rules, std::string *root, std::string *rest) {
  if (rules == PlatPathRules::kPosix) {
    if (path.empty() || path[0] != '/') return false;
    root->assign(1, '/');
    *rest = path.substr(1);
    return true;
  }
  const char *p = path.c_str();
  if (is_drive(p) && is_sep(p[2], rules)) {
    *root = std::string(p, 2) + "\\";
    *rest = path.substr(3);
    return true;
  }
  if (is_sep(p[0], rules) && is_sep(p[1], rules) && p[2] && !is_sep(p[2], rules)) {
    // \\server\share: both names belong to the root.
    size_t i = 2;
    while (i < path.size() && !is_sep(path[i], rules)) i++;
    if (i >= path.size()) return false;
    size_t j = i + 1;
    while (j < path.size() && !is_sep(path[j], rules)) j++;
    if (j == i + 1) return false;
    *root = "\\\\" + path.substr(2, i - 2) + "\\" + path.substr(i + 1, j - i - 1) + "\\";
    *rest = j < path.size() ? path.substr(j + 1) : std::string();
    return true;
  }
  return false;
}

}  // namespace

bool plat_fold_path(const char *cwd, const char *path, PlatPathRules rules, char *dst, size_t size) {
  if (!path || !*path || !dst || size == 0) return false;
  const bool win = rules == PlatPathRules::kWindows;
  const char sep = win ? '\\' : '/';
  std::string root, rest;
  if (!split_root(path, rules, &root, &rest)) {
    // Relative in some way: the working directory supplies what is missing.
    std::string cwd_root, cwd_rest;
    if (!cwd || !split_root(cwd, rules, &cwd_root, &cwd_rest)) return false;
    if (win && is_sep(path[0], rules)) {
      root = cwd_root;  // "\x": the root of the working directory's drive
      rest = path + 1;
    } else if (win && is_drive(path)) {
      const bool same_drive = is_drive(cwd_root.c_str()) && (cwd_root[0] | 0x20) == (path[0] | 0x20);
      if (same_drive) {
        root = cwd_root;
        rest = cwd_rest + sep + (path + 2);
      } else {
        root = std::string(path, 2) + "\\";
        rest = path + 2;
      }
    } else {
      root = cwd_root;
      rest = cwd_rest + sep + path;
    }
  }
  // Fold "." and ".." and repeated separators.
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= rest.size()) {
    size_t j = i;
    while (j < rest.size() && !is_sep(rest[j], rules)) j++;
    const std::string comp = rest.substr(i, j - i);
    if (comp == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!comp.empty() && comp != ".") {
      parts.push_back(comp);
    }
    i = j + 1;
  }
  std::string out = root;
  for (size_t k = 0; k < parts.size(); k++) {
    if (k) out += sep;
    out += parts[k];
  }
  // A trailing separator on the input names a directory; keep it.
  const size_t len = strlen(path);
  if (!parts.empty() && is_sep(path[len - 1], rules)) out += sep;
  if (out.size() + 1 > size) return false;
  memcpy(dst, out.c_str(), out.size() + 1);
  return true;
}

bool plat_full_path(const char *path, char *dst, size_t size) {
  if (!path || !*path || !dst || size == 0) return false;
  char cwd[4096];
  if (!plat_getcwd(cwd, sizeof cwd)) return false;
  return plat_fold_path(cwd, path, plat_path_rules(), dst, size);
}

namespace {

bool (*s_dir_writable_answer)(const char *dir) = nullptr;

}  // namespace

bool plat_dir_writable(const char *dir) {
  if (!dir) return false;
  if (s_dir_writable_answer) return s_dir_writable_answer(dir);
  // A fixed name would open whatever someone left under it: a link's
  // target would be emptied, a FIFO would wait for a reader. Only the file
  // made here is removed.
  const std::string stem = std::string(dir) + ".quellforge_write_probe";
  char made[1100];
  if (stem.size() > 1023 || !plat_create_new_file(stem.c_str(), made, sizeof made)) return false;
  plat_remove_file(made);
  return true;
}

void plat_set_dir_writable_answer(bool (*answer)(const char *dir)) { s_dir_writable_answer = answer; }

void plat_cpu_brand(char *dst, size_t size) {
  if (!dst || size == 0) return;
  dst[0] = 0;
#if defined(__x86_64__) || defined(__i386__)
  unsigned a, b, c, d;
  if (!__get_cpuid(0x80000000u, &a, &b, &c, &d) || a < 0x80000004u) return;
  char brand[49] = {};
  for (unsigned leaf = 0; leaf < 3; leaf++) {
    __get_cpuid(0x80000002u + leaf, &a, &b, &c, &d);
    const unsigned regs[4] = {a, b, c, d};
    memcpy(brand + 16 * leaf, regs, 16);
  }
  snprintf(dst, size, "%s", brand);
#endif
}
