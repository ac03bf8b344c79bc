// System facts for crash reports, Windows side: the release from
// RtlGetVersion (GetVersionEx reports what the manifest allows, not the
// running system), the processor numbering of GetNativeSystemInfo (which
// is the one crash reports use), the module list from a Tool Help
// snapshot, the image stamp from the executable's own header, process
// dumps through dbghelp.dll looked up at run time, and a critical section
// as the lock.
#include <windows.h>
// windows.h first: the two below need its types.
#include <dbghelp.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "platform/platform_windows_text.h"

namespace {

// The queries fill the non-null outputs with zeros when a call that can fail does so, while the
// module walk hands each entry to the caller's function as it is read. Entry points that are not
// linked directly come from system_call, and the dump writer's pointer is shared by the
// availability check and the dump itself. The lock functions build a critical section in
// PlatLock's own bytes, so plat_lock_init has to come before enter or leave.
std::wstring wide(const char *utf8) { return plat_windows_wide(utf8); }

template <typename Fn>
Fn system_call(const wchar_t *library, const char *name) {
  // A library already in the process is used as it is. One loaded here is never freed, which keeps
  // the returned pointer valid; a missing library or entry point gives null.
  HMODULE m = GetModuleHandleW(library);
  if (!m) m = LoadLibraryW(library);
  if (!m) return nullptr;
  return reinterpret_cast<Fn>(reinterpret_cast<void *>(GetProcAddress(m, name)));
}

using RtlGetVersionFn = LONG(WINAPI *)(OSVERSIONINFOW *);
using MiniDumpWriteDumpFn = BOOL(WINAPI *)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE, PMINIDUMP_EXCEPTION_INFORMATION,
                                           PMINIDUMP_USER_STREAM_INFORMATION, PMINIDUMP_CALLBACK_INFORMATION);

MiniDumpWriteDumpFn minidump_call() {
  // The lookup runs once, on first use, and a null result is remembered too.
  static const MiniDumpWriteDumpFn fn = system_call<MiniDumpWriteDumpFn>(L"dbghelp.dll", "MiniDumpWriteDump");
  return fn;
}

}  // namespace

const char *plat_os_name() { return "windows"; }

bool plat_os_version(uint32_t *major, uint32_t *minor, uint32_t *build) {
  OSVERSIONINFOW v;
  memset(&v, 0, sizeof v);
  // The size tells the system which layout the structure has, so it is set before the call.
  v.dwOSVersionInfoSize = sizeof v;
  const RtlGetVersionFn fn = system_call<RtlGetVersionFn>(L"ntdll.dll", "RtlGetVersion");
  // RtlGetVersion returns a status code in which 0 means success, unlike the BOOL calls below.
  const bool ok = fn && fn(&v) == 0;
  if (major) *major = ok ? v.dwMajorVersion : 0;
  if (minor) *minor = ok ? v.dwMinorVersion : 0;
  if (build) *build = ok ? v.dwBuildNumber : 0;
  return ok;
}

void plat_system_info(uint32_t *arch, uint32_t *cpus) {
  SYSTEM_INFO si;
  // The native variant gives the real processor type even to a 32-bit program on 64-bit Windows.
  GetNativeSystemInfo(&si);
  if (arch) *arch = si.wProcessorArchitecture;
  if (cpus) *cpus = si.dwNumberOfProcessors;
}

bool plat_memory_status(uint64_t *total, uint64_t *available) {
  MEMORYSTATUSEX m;
  m.dwLength = sizeof m;
  const bool ok = GlobalMemoryStatusEx(&m) != 0;
  if (total) *total = ok ? m.ullTotalPhys : 0;
  if (available) *available = ok ? m.ullAvailPhys : 0;
  return ok;
}

bool plat_for_each_module(int max, void (*fn)(void *ctx, uint64_t base, uint64_t size, const char *path),
                          void *ctx) {
  if (!fn) return false;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, GetCurrentProcessId());
  if (snap == INVALID_HANDLE_VALUE) return false;
  MODULEENTRY32W e;
  e.dwSize = sizeof e;
  // The executable comes first in the snapshot.
  for (BOOL more = Module32FirstW(snap, &e); more && max > 0; more = Module32NextW(snap, &e), max--) {
    // A UTF-16 unit takes at most 3 bytes in UTF-8, so 260 units need up to 780 of these 1040
    // bytes.
    char path[MAX_PATH * 4] = "";
    // A path that can't be converted becomes empty, and the module is still reported.
    if (WideCharToMultiByte(CP_UTF8, 0, e.szExePath, -1, path, sizeof path, nullptr, nullptr) <= 0) path[0] = 0;
    fn(ctx, (uint64_t)(uintptr_t)e.modBaseAddr, e.modBaseSize, path);
  }
  CloseHandle(snap);
  // True means the snapshot was taken, even if max let no module through.
  return true;
}

uint32_t plat_exe_image_stamp() {
  // The handle of the running program is the address where its image is mapped, so the headers are
  // read from memory, not from disk.
  const unsigned char *base = reinterpret_cast<const unsigned char *>(GetModuleHandleW(nullptr));
  if (!base) return 0;
  const IMAGE_DOS_HEADER *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
  if (dos->e_magic != IMAGE_DOS_SIGNATURE) return 0;
  const IMAGE_NT_HEADERS *nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
  if (nt->Signature != IMAGE_NT_SIGNATURE) return 0;
  return nt->FileHeader.TimeDateStamp;
}

bool plat_minidump_available() { return minidump_call() != nullptr; }

bool plat_write_minidump(const char *path, void *exception_pointers) {
  const MiniDumpWriteDumpFn write = minidump_call();
  if (!write || !path || !*path) return false;
  const std::wstring w = wide(path);
  // CREATE_NEW makes the dump fail rather than overwrite an existing file.
  HANDLE f = CreateFileW(w.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  MINIDUMP_EXCEPTION_INFORMATION info;
  // The exception is tied to the calling thread, so exception_pointers must belong to the thread
  // that makes this call.
  info.ThreadId = GetCurrentThreadId();
  info.ExceptionPointers = static_cast<EXCEPTION_POINTERS *>(exception_pointers);
  // FALSE says that the pointers are addresses in this process.
  info.ClientPointers = FALSE;
  const BOOL ok = write(GetCurrentProcess(), GetCurrentProcessId(), f, MiniDumpNormal,
                        exception_pointers ? &info : nullptr, nullptr, nullptr);
  CloseHandle(f);
  // The file was opened without sharing, so it can be deleted only after its handle is closed.
  if (!ok) DeleteFileW(w.c_str());
  return ok != 0;
}

static_assert(sizeof(CRITICAL_SECTION) <= sizeof(PlatLock::opaque), "a critical section fits the lock's storage");
static_assert(alignof(CRITICAL_SECTION) <= alignof(PlatLock), "and its alignment");

void plat_lock_init(PlatLock *lock) { InitializeCriticalSection(reinterpret_cast<CRITICAL_SECTION *>(lock->opaque)); }

// The owning thread may enter again without blocking, but must leave once for each entry.
void plat_lock_enter(PlatLock *lock) { EnterCriticalSection(reinterpret_cast<CRITICAL_SECTION *>(lock->opaque)); }

void plat_lock_leave(PlatLock *lock) { LeaveCriticalSection(reinterpret_cast<CRITICAL_SECTION *>(lock->opaque)); }
