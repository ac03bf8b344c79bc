// System facts for crash reports, POSIX side: the release from uname, the
// memory figures from sysinfo, the module list from the dynamic linker, and
// a pthread mutex as the lock. Executables here carry no image time stamp
// and the system writes no process dumps.
#include <link.h>
#include <pthread.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/platform.h"


// The version, processor and memory queries ask the system afresh on every call, accept null
// output pointers and still fill the others with a fallback when the system call fails. The module
// list runs through a linker callback that finds its state in a ModuleWalk on the caller's stack.
// The lock functions use PlatLock's raw bytes as the mutex itself, so plat_lock_init must run
// before enter or leave.
const char *plat_os_name() { return "linux"; }

bool plat_os_version(uint32_t *major, uint32_t *minor, uint32_t *build) {
  unsigned v[3] = {0, 0, 0};
  struct utsname u;
  // One parsed number is enough, and parts not found keep their zero: "6.9-rc1" gives 6, 9, 0.
  const bool ok = uname(&u) == 0 && sscanf(u.release, "%u.%u.%u", &v[0], &v[1], &v[2]) >= 1;
  if (!ok) v[0] = v[1] = v[2] = 0;
  if (major) *major = v[0];
  if (minor) *minor = v[1];
  if (build) *build = v[2];
  return ok;
}

void plat_system_info(uint32_t *arch, uint32_t *cpus) {
  uint32_t a = 0xFFFF;
  struct utsname u;
  if (uname(&u) == 0) {
    const char *m = u.machine;
    // The exact "arm64" test has to precede the "arm" prefix test, or that name would yield 5
    // instead of 12. "i386" and "i686" give 0; an unmatched name keeps 0xFFFF.
    if (strcmp(m, "x86_64") == 0 || strcmp(m, "amd64") == 0)
      a = 9;
    else if (strcmp(m, "aarch64") == 0 || strcmp(m, "arm64") == 0)
      a = 12;
    else if (strncmp(m, "arm", 3) == 0)
      a = 5;
    else if (strlen(m) == 4 && m[0] == 'i' && strcmp(m + 2, "86") == 0)
      a = 0;
  }
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  if (arch) *arch = a;
  if (cpus) *cpus = n > 0 ? (uint32_t)n : 0;
}

bool plat_memory_status(uint64_t *total, uint64_t *available) {
  struct sysinfo si;
  const bool ok = sysinfo(&si) == 0;
  // The counts are in units of mem_unit bytes: 1000 units of 4096 make 4096000 bytes.
  const uint64_t unit = ok && si.mem_unit ? si.mem_unit : 1;
  if (total) *total = ok ? (uint64_t)si.totalram * unit : 0;
  if (available) *available = ok ? ((uint64_t)si.freeram + si.bufferram) * unit : 0;
  return ok;
}

namespace {

struct ModuleWalk {
  int left;
  void (*fn)(void *, uint64_t, uint64_t, const char *);
  void *ctx;
  bool first;
};

int on_module(struct dl_phdr_info *info, size_t, void *data) {
  ModuleWalk *w = static_cast<ModuleWalk *>(data);
  // A non-zero return ends the walk, so a max of zero or less reports nothing.
  if (w->left <= 0) return 1;
  // Segments at 0x0 for 0x1000 bytes and at 0x2000 for 0x500 give lo 0 and hi 0x2500, a size of
  // 0x2500.
  uint64_t lo = UINT64_MAX, hi = 0;
  for (int i = 0; i < info->dlpi_phnum; i++) {
    const ElfW(Phdr) &ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD) continue;
    if (ph.p_vaddr < lo) lo = ph.p_vaddr;
    if (ph.p_vaddr + ph.p_memsz > hi) hi = ph.p_vaddr + ph.p_memsz;
  }
  if (lo == UINT64_MAX) lo = hi = 0;
  // The program itself comes first, without a name.
  char exe[512] = "";
  const char *path = info->dlpi_name ? info->dlpi_name : "";
  // exe lives in this stack frame, so fn must copy the path to keep it.
  if (!*path && w->first && plat_exe_path(exe, sizeof exe)) path = exe;
  w->first = false;
  w->fn(w->ctx, (uint64_t)info->dlpi_addr + lo, hi - lo, path);
  w->left--;
  return 0;
}

}  // namespace

bool plat_for_each_module(int max, void (*fn)(void *ctx, uint64_t base, uint64_t size, const char *path),
                          void *ctx) {
  if (!fn) return false;
  ModuleWalk w{max, fn, ctx, true};
  dl_iterate_phdr(on_module, &w);
  return true;
}

uint32_t plat_exe_image_stamp() { return 0; }

bool plat_minidump_available() { return false; }

bool plat_write_minidump(const char *, void *) { return false; }

static_assert(sizeof(pthread_mutex_t) <= sizeof(PlatLock::opaque), "a mutex fits the lock's storage");
static_assert(alignof(pthread_mutex_t) <= alignof(PlatLock), "and its alignment");

// Default attributes give no promise of recursion: a thread must leave before it enters again.
void plat_lock_init(PlatLock *lock) { pthread_mutex_init(reinterpret_cast<pthread_mutex_t *>(lock->opaque), nullptr); }

void plat_lock_enter(PlatLock *lock) { pthread_mutex_lock(reinterpret_cast<pthread_mutex_t *>(lock->opaque)); }

void plat_lock_leave(PlatLock *lock) { pthread_mutex_unlock(reinterpret_cast<pthread_mutex_t *>(lock->opaque)); }
