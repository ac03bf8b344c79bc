// The system's own dialogs on Windows, driven the way a player would: a
// second thread waits for the dialog's window (by its title), types into
// its file-name box or reads its text, and presses a button. They need a
// display: the Windows check runs them under Xvfb (tests/platform/extra.cmake).
#include <gtest/gtest.h>
#include <windows.h>
// COM after windows.h.
#include <objbase.h>

#include <string>
#include <thread>
#include <vector>

#include "launcher/model/launcher_files.h"
#include "platform/platform.h"
#include "platform/platform_windows_text.h"
#include "support/cart_builder.h"

namespace {

using testkit::TempDir;

// Files and folders of the test, made through the platform layer (the
// names hold text outside any code page).
std::string in_dir(const TempDir &dir, const std::string &name) { return dir.path() + "\\" + name; }

bool write_text(const std::string &path, const char *text) {
  FILE *f = plat_fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = fputs(text, f) >= 0;
  return fclose(f) == 0 && ok;
}

// The top-level window with this title, waited for until it shows (its
// controls are made and filled by then); null when none came within a
// minute.
HWND wait_for_window(const std::wstring &title) {
  for (int i = 0; i < 3000; i++) {
    HWND h = FindWindowW(nullptr, title.c_str());
    if (h && IsWindowVisible(h)) return h;
    Sleep(20);
  }
  return nullptr;
}

// Waits for the window to go; true when it went within a minute.
bool wait_gone(HWND h) {
  for (int i = 0; i < 3000; i++) {
    if (!IsWindow(h)) return true;
    Sleep(20);
  }
  return false;
}

struct ChildSearch {
  const wchar_t *cls;
  HWND found = nullptr;
};

// The first visible child window of that class.
HWND child_of_class(HWND parent, const wchar_t *cls) {
  ChildSearch search{cls};
  EnumChildWindows(
      parent,
      [](HWND h, LPARAM p) -> BOOL {
        auto *s = reinterpret_cast<ChildSearch *>(p);
        wchar_t name[64];
        if (!GetClassNameW(h, name, 64) || lstrcmpiW(name, s->cls) != 0 || !IsWindowVisible(h)) return TRUE;
        s->found = h;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::string window_text(HWND h) {
  wchar_t buf[1024] = {};
  GetWindowTextW(h, buf, 1024);
  return plat_windows_utf8(buf);
}

// What the driver thread saw of the dialog.
struct Seen {
  bool opened = false;
  std::string first_type;  // the first entry of the file-type list
  std::string text;        // a message box's text
  bool stuck = false;      // the dialog did not take the answer
};

// Reads a message box's text and presses its OK button.
void handle_box(const std::string &title, Seen *seen) {
  HWND box = wait_for_window(plat_windows_wide(title.c_str()));
  if (!box) return;
  seen->opened = true;
  ChildSearch search{L"Static"};
  EnumChildWindows(
      box,
      [](HWND h, LPARAM p) -> BOOL {
        auto *s = reinterpret_cast<ChildSearch *>(p);
        wchar_t name[64];
        if (GetClassNameW(h, name, 64) && lstrcmpiW(name, L"Static") == 0 && GetWindowTextLengthW(h) > 0) {
          s->found = h;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  if (search.found) seen->text = window_text(search.found);
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

std::thread answer_box(const std::string &title, Seen *seen) {
  return std::thread([=] { handle_box(title, seen); });
}

// Types answer into the dialog's file-name box and presses the default
// button; an empty answer presses Cancel. With box given, a message box
// of the same title is then answered too, once the dialog has gone.
std::thread answer_dialog(const std::string &title, const std::string &answer, Seen *seen, Seen *box = nullptr) {
  return std::thread([=] {
    HWND dialog = wait_for_window(plat_windows_wide(title.c_str()));
    if (!dialog) return;
    seen->opened = true;
    if (HWND types = child_of_class(dialog, L"ComboBox")) {
      wchar_t first[256] = {};
      if (SendMessageW(types, CB_GETLBTEXTLEN, 0, 0) < 256 && SendMessageW(types, CB_GETLBTEXT, 0, (LPARAM)first) > 0)
        seen->first_type = plat_windows_utf8(first);
    }
    if (answer.empty()) {
      PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      return;
    }
    if (HWND name = child_of_class(dialog, L"Edit"))
      SendMessageW(name, WM_SETTEXT, 0, (LPARAM)plat_windows_wide(answer.c_str()).c_str());
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    if (!wait_gone(dialog)) {
      // The answer was not taken: cancelled, so that the case fails
      // rather than waits.
      seen->stuck = true;
      PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      return;
    }
    if (box) handle_box(title, box);
  });
}

std::string cwd() {
  char buf[4096];
  return plat_getcwd(buf, sizeof buf) ? buf : "";
}

class PlatformDialogs : public ::testing::Test {
 protected:
  TempDir dir_;
  char buf_[1024];
};

// A file in a folder whose names hold text outside any code page comes back
// as UTF-8; the title shows as given, the file type by its description, and
// the working directory stays where it was.
TEST_F(PlatformDialogs, OpenFileGivesItsPathInUtf8) {
  const std::string folder = in_dir(dir_, "Spi\xC3\xA9le \xE6\x97\xA5\xE6\x9C\xAC");
  ASSERT_TRUE(plat_mkdir(folder.c_str()));
  const std::string file = folder + "\\Brindlewick \xE2\x98\x85.sfc";
  ASSERT_TRUE(write_text(file, "rom"));
  const std::string before = cwd();
  const char *patterns[] = {"*.sfc", "*.smc"};
  const PlatDialogFilter types[] = {{"SNES ROM (.sfc .smc)", patterns, 2}};
  const std::string title = "W\xC3\xA4hle ein Spiel";
  Seen seen;
  std::thread driver = answer_dialog(title, file, &seen);
  const int r = plat_file_dialog(PlatDialogMode::kOpen, title.c_str(), types, 1, buf_, sizeof buf_);
  driver.join();
  ASSERT_TRUE(seen.opened) << "no window titled " << title;
  EXPECT_FALSE(seen.stuck);
  EXPECT_EQ(r, kPlatDialogChosen);
  EXPECT_EQ(std::string(buf_), file);
  EXPECT_EQ(seen.first_type, "SNES ROM (.sfc .smc)");
  EXPECT_EQ(cwd(), before);
}

TEST_F(PlatformDialogs, CancelEmptiesTheBuffer) {
  snprintf(buf_, sizeof buf_, "old");
  const char *patterns[] = {"*.cue", "*.bin"};
  const PlatDialogFilter types[] = {{nullptr, patterns, 2}};
  Seen seen;
  std::thread driver = answer_dialog("Cancel me", "", &seen);
  const int r = plat_file_dialog(PlatDialogMode::kOpen, "Cancel me", types, 1, buf_, sizeof buf_);
  driver.join();
  ASSERT_TRUE(seen.opened);
  EXPECT_EQ(r, kPlatDialogCancelled);
  EXPECT_STREQ(buf_, "");
  // Without a description the patterns name the type.
  EXPECT_EQ(seen.first_type, "*.cue *.bin");
}

// A file that does not exist yet may be named in the save dialog.
TEST_F(PlatformDialogs, SaveNamesANewFile) {
  const std::string target = in_dir(dir_, "card \xC3\xA9.mcd");
  const char *patterns[] = {"*.mcd"};
  const PlatDialogFilter types[] = {{"Memory card (.mcd)", patterns, 1}};
  Seen seen;
  std::thread driver = answer_dialog("Export card", target, &seen);
  const int r = plat_file_dialog(PlatDialogMode::kSave, "Export card", types, 1, buf_, sizeof buf_);
  driver.join();
  ASSERT_TRUE(seen.opened);
  EXPECT_EQ(r, kPlatDialogChosen);
  EXPECT_EQ(std::string(buf_), target);
  EXPECT_FALSE(plat_path_exists(target.c_str()));  // the dialog only names it
}

TEST_F(PlatformDialogs, FolderModeGivesTheFolder) {
  const std::string folder = in_dir(dir_, "Sp\xC3\xA4ter");
  ASSERT_TRUE(plat_mkdir(folder.c_str()));
  Seen seen;
  std::thread driver = answer_dialog("Pick a folder", folder, &seen);
  const int r = plat_file_dialog(PlatDialogMode::kFolder, "Pick a folder", nullptr, 0, buf_, sizeof buf_);
  driver.join();
  ASSERT_TRUE(seen.opened);
  EXPECT_FALSE(seen.stuck);
  EXPECT_EQ(r, kPlatDialogChosen);
  EXPECT_EQ(std::string(buf_), folder);
}

// A thread already in the multithreaded COM apartment (where the emoji
// renderer puts the launcher's) still gets its dialog, on a thread of its
// own; the path is cut to the buffer without splitting a character.
TEST_F(PlatformDialogs, FromTheMultithreadedApartmentAndIntoASmallBuffer) {
  std::thread caller([this] {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    const std::string file = in_dir(dir_, "\xC3\xA9\xC3\xA9\xC3\xA9.bin");
    ASSERT_TRUE(write_text(file, "x"));
    Seen seen;
    std::thread driver = answer_dialog("From MTA", file, &seen);
    const size_t cut = file.size() - 5;  // room ends inside the second "é"
    std::vector<char> small(cut + 1);
    const int r = plat_file_dialog(PlatDialogMode::kOpen, "From MTA", nullptr, 0, small.data(), small.size());
    driver.join();
    CoUninitialize();
    ASSERT_TRUE(seen.opened);
    EXPECT_EQ(r, kPlatDialogChosen);
    EXPECT_EQ(std::string(small.data()), file.substr(0, file.size() - 6));
  });
  caller.join();
}

TEST_F(PlatformDialogs, WarningBoxShowsItsText) {
  Seen seen;
  std::thread driver = answer_box("Careful \xE2\x98\x85", &seen);
  EXPECT_TRUE(plat_warning_box("Careful \xE2\x98\x85", "Line one\nLine two \xC3\xA9"));
  driver.join();
  ASSERT_TRUE(seen.opened);
  EXPECT_EQ(seen.text, "Line one\nLine two \xC3\xA9");
}

// The launcher's picker on Windows: the system's dialog, then the check of
// the chosen file against the patterns, which warns in a box of its own.
TEST_F(PlatformDialogs, LauncherPickerChecksThePatterns) {
  EXPECT_TRUE(launcher_native_file_picker_available());
  const std::string cue = in_dir(dir_, "Disc.CUE");
  const std::string bin = in_dir(dir_, "Disc.bin");
  ASSERT_TRUE(write_text(cue, "FILE"));
  ASSERT_TRUE(write_text(bin, "data"));
  const char *patterns[] = {"*.cue"};

  Seen seen;
  std::thread driver = answer_dialog("Select disc", cue, &seen);
  EXPECT_EQ(launcher_try_pick_file("Select disc", patterns, 1, "Cue sheet", buf_, sizeof buf_), kPickChosen);
  driver.join();
  EXPECT_EQ(std::string(buf_), cue);
  EXPECT_EQ(seen.first_type, "Cue sheet");

  Seen dialog, box;
  std::thread chooser = answer_dialog("Select disc", bin, &dialog, &box);
  EXPECT_EQ(launcher_try_pick_file("Select disc", patterns, 1, "Cue sheet", buf_, sizeof buf_), kPickCancelled);
  chooser.join();
  EXPECT_STREQ(buf_, "");
  ASSERT_TRUE(box.opened) << "no warning box";
  EXPECT_EQ(box.text,
            "That file type is not allowed for this picker.\nPlease choose a file matching the filter (for "
            "PlayStation discs, select the .cue sheet).");
}

// The launcher's picker opens in the folder of the file it starts from (the
// current ROM), so a bare name typed there is a file of that folder; a
// folder given itself, too. Without a start the system chooses.
TEST_F(PlatformDialogs, LauncherPickerOpensWhereItsRequestStarts) {
  const std::string folder = in_dir(dir_, "Roms \xE2\x98\x85");
  ASSERT_TRUE(plat_mkdir(folder.c_str()));
  const std::string current = folder + "\\Brindlewick (USA).sfc";
  const std::string other = folder + "\\Other.sfc";
  ASSERT_TRUE(write_text(current, "rom"));
  ASSERT_TRUE(write_text(other, "rom"));
  ASSERT_NE(cwd(), folder);
  const char *patterns[] = {"*.sfc"};
  for (const std::string &start : {current, folder + "\\"}) {
    SCOPED_TRACE(start);
    launcher_files_set_dialog_start(start.c_str());
    Seen seen;
    std::thread driver = answer_dialog("Select game file", "Other.sfc", &seen);
    const int r = launcher_try_pick_file("Select game file", patterns, 1, "SNES ROM", buf_, sizeof buf_);
    driver.join();
    ASSERT_TRUE(seen.opened);
    EXPECT_FALSE(seen.stuck);
    EXPECT_EQ(r, kPickChosen);
    EXPECT_EQ(std::string(buf_), other);
  }
  launcher_files_set_dialog_start(nullptr);
}

}  // namespace
