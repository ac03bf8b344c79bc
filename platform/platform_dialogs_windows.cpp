// The Windows dialogs of the platform layer: the common item dialog (COM)
// for files and folders, and the system's message box.
//
// The item dialog needs a single-threaded COM apartment. A thread that has
// none yet gets one for the dialog's time; a thread already in the
// multithreaded apartment (the launcher's emoji renderer puts its thread
// there) cannot change, so the dialog then runs on a thread of its own
// while the caller keeps its windows' messages flowing until it closes.
#include "platform/platform.h"

#include <windows.h>
// COM and shell headers after windows.h.
#include <objbase.h>
#include <shobjidl.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/platform_windows_text.h"

namespace {

template <class T>
struct ComRef {
  T *p = nullptr;
  ComRef() = default;
  ComRef(const ComRef &) = delete;
  ComRef &operator=(const ComRef &) = delete;
  ~ComRef() {
    if (p) p->Release();
  }
  T *operator->() const { return p; }
};

struct DialogJob {
  PlatDialogMode mode = PlatDialogMode::kOpen;
  std::wstring title;
  std::vector<std::wstring> names, patterns;  // one pair per file type
  std::wstring folder;                        // where it opens; empty: the system's choice
  HWND owner = nullptr;
  int result = kPlatDialogUnavailable;
  std::wstring path;
};

// The dialog on a thread that is in a single-threaded apartment.
void show_in_apartment(DialogJob *job) {
  ComRef<IFileDialog> dialog;
  const CLSID &cls = job->mode == PlatDialogMode::kSave ? CLSID_FileSaveDialog : CLSID_FileOpenDialog;
  const IID &iid = job->mode == PlatDialogMode::kSave ? IID_IFileSaveDialog : IID_IFileOpenDialog;
  if (FAILED(CoCreateInstance(cls, nullptr, CLSCTX_INPROC_SERVER, iid, reinterpret_cast<void **>(&dialog.p))))
    return;
  FILEOPENDIALOGOPTIONS options = 0;
  if (FAILED(dialog->GetOptions(&options))) return;
  options |= FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR | FOS_PATHMUSTEXIST;
  if (job->mode == PlatDialogMode::kOpen) options |= FOS_FILEMUSTEXIST;
  if (job->mode == PlatDialogMode::kSave) options |= FOS_OVERWRITEPROMPT;
  if (job->mode == PlatDialogMode::kFolder) options |= FOS_PICKFOLDERS;
  options &= ~(FOS_ALLOWMULTISELECT);
  if (FAILED(dialog->SetOptions(options))) return;
  if (!job->title.empty()) dialog->SetTitle(job->title.c_str());
  if (!job->folder.empty()) {
    // In place of the folder the dialog remembers; a folder that has gone
    // leaves the system's choice.
    ComRef<IShellItem> start;
    if (SUCCEEDED(SHCreateItemFromParsingName(job->folder.c_str(), nullptr, IID_IShellItem,
                                              reinterpret_cast<void **>(&start.p))))
      dialog->SetFolder(start.p);
  }
  if (job->mode != PlatDialogMode::kFolder && !job->names.empty()) {
    std::vector<COMDLG_FILTERSPEC> types;
    for (size_t i = 0; i < job->names.size(); i++) types.push_back({job->names[i].c_str(), job->patterns[i].c_str()});
    if (FAILED(dialog->SetFileTypes((UINT)types.size(), types.data()))) return;
  }
  const HRESULT shown = dialog->Show(job->owner);
  if (shown == HRESULT_FROM_WIN32(ERROR_CANCELLED)) {
    job->result = kPlatDialogCancelled;
    return;
  }
  if (FAILED(shown)) return;
  ComRef<IShellItem> item;
  if (FAILED(dialog->GetResult(&item.p))) return;
  wchar_t *path = nullptr;
  if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) || !path) return;
  job->path = path;
  CoTaskMemFree(path);
  job->result = job->path.empty() ? kPlatDialogCancelled : kPlatDialogChosen;
}

DWORD WINAPI dialog_thread(void *arg) {
  auto *job = static_cast<DialogJob *>(arg);
  if (SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {
    show_in_apartment(job);
    CoUninitialize();
  }
  return 0;
}

// Waits for the thread while the calling thread's windows get their
// messages (so they still paint and answer the system).
void wait_pumping(HANDLE thread) {
  for (;;) {
    const DWORD r = MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_ALLINPUT);
    if (r != WAIT_OBJECT_0 + 1) return;  // the thread ended, or the wait failed
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        // Kept for the caller's own loop once the dialog is done.
        WaitForSingleObject(thread, INFINITE);
        PostQuitMessage((int)msg.wParam);
        return;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

std::wstring joined_patterns(const PlatDialogFilter &f, const wchar_t *between) {
  std::wstring out;
  for (int i = 0; i < f.count; i++) {
    if (!f.patterns[i] || !*f.patterns[i]) continue;
    if (!out.empty()) out += between;
    out += plat_windows_wide(f.patterns[i]);
  }
  return out;
}

}  // namespace

bool plat_file_dialog_available() { return true; }

int plat_file_dialog(PlatDialogMode mode, const char *title, const PlatDialogFilter *filters, int filter_count,
                     char *buf, size_t size) {
  return plat_file_dialog_in(mode, title, nullptr, filters, filter_count, buf, size);
}

int plat_file_dialog_in(PlatDialogMode mode, const char *title, const char *folder, const PlatDialogFilter *filters,
                        int filter_count, char *buf, size_t size) {
  if (!buf || size == 0) return kPlatDialogUnavailable;
  buf[0] = 0;
  DialogJob job;
  job.mode = mode;
  job.title = plat_windows_wide(title);
  if (folder && *folder) {
    // The system's parser takes only its own separator.
    job.folder = plat_windows_wide(folder);
    for (wchar_t &c : job.folder)
      if (c == L'/') c = L'\\';
  }
  for (int i = 0; filters && i < filter_count; i++) {
    if (!filters[i].patterns || filters[i].count <= 0) continue;
    std::wstring joined = joined_patterns(filters[i], L";");
    if (joined.empty()) continue;
    std::wstring name = plat_windows_wide(filters[i].description);
    if (name.empty()) name = joined_patterns(filters[i], L" ");
    job.names.push_back(name);
    job.patterns.push_back(joined);
  }
  job.owner = GetActiveWindow();

  const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  if (SUCCEEDED(init)) {
    show_in_apartment(&job);
    CoUninitialize();
  } else if (init == RPC_E_CHANGED_MODE) {
    HANDLE thread = CreateThread(nullptr, 0, dialog_thread, &job, 0, nullptr);
    if (!thread) return kPlatDialogUnavailable;
    wait_pumping(thread);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
  }
  if (job.result != kPlatDialogChosen) return job.result;
  const std::string path = plat_windows_utf8(job.path.c_str());
  if (path.empty()) return kPlatDialogCancelled;
  // Cut to the buffer, never inside a character.
  size_t n = path.size() < size - 1 ? path.size() : size - 1;
  if (n < path.size())
    while (n > 0 && ((unsigned char)path[n] & 0xC0) == 0x80) n--;
  memcpy(buf, path.data(), n);
  buf[n] = 0;
  return kPlatDialogChosen;
}

bool plat_warning_box(const char *title, const char *text) {
  const std::wstring t = plat_windows_wide(title);
  const std::wstring body = plat_windows_wide(text);
  return MessageBoxW(GetActiveWindow(), body.c_str(), t.c_str(), MB_OK | MB_ICONWARNING | MB_SETFOREGROUND) != 0;
}
