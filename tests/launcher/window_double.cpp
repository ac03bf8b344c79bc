// The wrapped window and OpenGL calls (see window_double.h). The names are
// the functions' symbol names: a signature change in the launcher shows here
// as an unresolved __real_ symbol at link time.
#include "tests/launcher/window_double.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "launcher/window/launcher_platform.h"

namespace windowdouble {
// The one record the wrappers below share with the tests. reset() assigns a fresh State, which
// turns all three switches (active, gl_active, picker_active) off, so calls go to the real
// functions again.
State g;
}  // namespace windowdouble

using windowdouble::g;

extern "C" {

// With the linker's --wrap, a call to the symbol from another object file lands in __wrap_, and
// __real_ reaches the original definition. The mangled name spells out the parameter types but not
// the return type, so a changed return type still links and has to be matched here by hand.
int __real__Z22launcher_platform_openP16LauncherPlatformPKcii(LauncherPlatform *, const char *, int, int);
int __wrap__Z22launcher_platform_openP16LauncherPlatformPKcii(LauncherPlatform *p, const char *title, int w, int h) {
  if (!g.active) return __real__Z22launcher_platform_openP16LauncherPlatformPKcii(p, title, w, h);
  g.calls.push_back("open");
  g.title = title ? title : "(null)";
  g.width = w;
  g.height = h;
  // Pointers such as p->window end up null and only the drawable size is filled in. This happens
  // before open_result is looked at, so a test that answers 0 gets the same contents.
  memset(p, 0, sizeof(*p));
  p->drawable_width = g.drawable_width;
  p->drawable_height = g.drawable_height;
  return g.open_result;
}

void __real__Z23launcher_platform_closeP16LauncherPlatform(LauncherPlatform *);
void __wrap__Z23launcher_platform_closeP16LauncherPlatform(LauncherPlatform *p) {
  if (!g.active) return __real__Z23launcher_platform_closeP16LauncherPlatform(p);
  g.calls.push_back("close");
}

void __real__Z26launcher_platform_set_iconP16LauncherPlatformPKc(LauncherPlatform *, const char *);
void __wrap__Z26launcher_platform_set_iconP16LauncherPlatformPKc(LauncherPlatform *p, const char *path) {
  if (!g.active) return __real__Z26launcher_platform_set_iconP16LauncherPlatformPKc(p, path);
  g.calls.push_back("icon");
  g.icon = path ? path : "(null)";
}

void __real__Z30launcher_platform_set_quit_sdli(int);
void __wrap__Z30launcher_platform_set_quit_sdli(int quit) {
  if (!g.active) return __real__Z30launcher_platform_set_quit_sdli(quit);
  // The log keeps the order among the other calls, as in "quit_sdl=1", while quit_sdl holds only
  // the latest value.
  g.calls.push_back("quit_sdl=" + std::to_string(quit));
  g.quit_sdl = quit;
}

void __real__Z33launcher_platform_refresh_metricsP16LauncherPlatform(LauncherPlatform *);
void __wrap__Z33launcher_platform_refresh_metricsP16LauncherPlatform(LauncherPlatform *p) {
  if (!g.active) return __real__Z33launcher_platform_refresh_metricsP16LauncherPlatform(p);
  // Only the call is noted: the sizes in p stay as they were, unless the test changes them itself.
  g.calls.push_back("metrics");
}

int __real__Z20launcher_backend_runP16LauncherPlatformP13LauncherModelPK13LauncherTheme(LauncherPlatform *,
                                                                                         LauncherModel *,
                                                                                         const LauncherTheme *);
int __wrap__Z20launcher_backend_runP16LauncherPlatformP13LauncherModelPK13LauncherTheme(LauncherPlatform *p,
                                                                                         LauncherModel *m,
                                                                                         const LauncherTheme *t) {
  if (!g.active) return __real__Z20launcher_backend_runP16LauncherPlatformP13LauncherModelPK13LauncherTheme(p, m, t);
  g.calls.push_back("run");
  // "run" is logged first, so wrapped calls made by the hook follow it in the log. The hook may
  // also set backend_result, as that is read after it returns. An empty std::function would throw
  // when called, hence the check.
  if (g.on_run) g.on_run(p, m, t);
  return g.backend_result;
}

void __real_glPixelStorei(GLenum, GLint);
void __wrap_glPixelStorei(GLenum name, GLint value) {
  if (!g.gl_active) return __real_glPixelStorei(name, value);
  if (name == GL_PACK_ALIGNMENT) g.pack_alignment = value;
}

void __real_glReadPixels(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void *);
void __wrap_glReadPixels(GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, void *data) {
  if (!g.gl_active) return __real_glReadPixels(x, y, w, h, format, type, data);
  // Only a read of the whole framebuffer as RGBA bytes is answered; any other request returns with
  // data untouched, so a test sees its buffer unchanged.
  if (x != 0 || y != 0 || w != g.gl_width || h != g.gl_height || format != GL_RGBA || type != GL_UNSIGNED_BYTE) return;
  // The size of gl_rgba sets the count, so it has to be gl_width x gl_height x 4: a 2 x 2 frame
  // needs 16 bytes. RGBA rows are multiples of four bytes, so a pack alignment of 4 would add no
  // padding.
  memcpy(data, g.gl_rgba.data(), g.gl_rgba.size());
}

void __real_glGenTextures(GLsizei, GLuint *);
void __wrap_glGenTextures(GLsizei n, GLuint *ids) {
  if (!g.gl_active) return __real_glGenTextures(n, ids);
  // Counting starts at 1 after a reset because OpenGL keeps 0 for "no texture". Deleted ids are
  // not handed out again, so each entry in deleted_textures points to one texture.
  for (GLsizei i = 0; i < n; i++) ids[i] = g.next_texture++;
}

void __real_glDeleteTextures(GLsizei, const GLuint *);
void __wrap_glDeleteTextures(GLsizei n, const GLuint *ids) {
  if (!g.gl_active) return __real_glDeleteTextures(n, ids);
  for (GLsizei i = 0; i < n; i++) g.deleted_textures.push_back(ids[i]);
}

void __real_glBindTexture(GLenum, GLuint);
void __wrap_glBindTexture(GLenum target, GLuint id) {
  // While gl_active is set the call is dropped, so no OpenGL context is needed.
  if (!g.gl_active) __real_glBindTexture(target, id);
}

void __real_glTexParameteri(GLenum, GLenum, GLint);
void __wrap_glTexParameteri(GLenum target, GLenum name, GLint value) {
  if (!g.gl_active) __real_glTexParameteri(target, name, value);
}

void __real_glTexImage2D(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void *);
void __wrap_glTexImage2D(GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLint border,
                         GLenum format, GLenum type, const void *data) {
  if (!g.gl_active) return __real_glTexImage2D(target, level, internal, w, h, border, format, type, data);
  g.upload_width = w;
  g.upload_height = h;
  const unsigned char *p = static_cast<const unsigned char *>(data);
  // Four bytes per pixel are copied whatever format and type say: 3 x 2 pixels take 24 bytes,
  // which data has to supply. Each upload replaces the one before.
  g.upload_rgba.assign(p, p + (size_t)w * (size_t)h * 4);
}

bool __real__Z37launcher_native_file_picker_availablev();
bool __wrap__Z37launcher_native_file_picker_availablev() {
  // The dialogs have a switch of their own, so a test can fake them with or without the fake
  // window.
  if (!g.picker_active) return __real__Z37launcher_native_file_picker_availablev();
  return g.picker_available;
}

}  // extern "C"

namespace {

// Shared by the three pickers, which differ only in kind. The arguments are copied into strings,
// so the record doesn't depend on the caller's pointers after the call.
int answer_pick(const char *kind, const char *title, const char *const *patterns, int count, const char *filter,
                char *buf, size_t size) {
  windowdouble::PickCall call{kind, title ? title : "(null)", {}, filter ? filter : "(null)"};
  // A null pattern list is recorded as empty whatever count says; a null entry inside a list
  // becomes "(null)".
  for (int i = 0; patterns && i < count; i++) call.patterns.push_back(patterns[i] ? patterns[i] : "(null)");
  g.pick_calls.push_back(call);
  // Results other than 1 leave an empty string in buf. A long answer is cut to fit with its
  // terminator: "abcdef" in 4 bytes gives "abc", and the result is still 1.
  if (buf && size) snprintf(buf, size, "%s", g.pick_result == 1 ? g.pick_answer.c_str() : "");
  return g.pick_result;
}

}  // namespace

extern "C" {

// In this name S0_ repeats the earlier const char * and the final m is unsigned long, which is
// size_t on 64-bit Linux; a platform with another size_t needs another name.
int __real__Z22launcher_try_pick_filePKcPKS0_iS0_Pcm(const char *, const char *const *, int, const char *, char *,
                                                     size_t);
int __wrap__Z22launcher_try_pick_filePKcPKS0_iS0_Pcm(const char *title, const char *const *patterns, int count,
                                                     const char *filter, char *buf, size_t size) {
  if (!g.picker_active) return __real__Z22launcher_try_pick_filePKcPKS0_iS0_Pcm(title, patterns, count, filter, buf, size);
  return answer_pick("file", title, patterns, count, filter, buf, size);
}

int __real__Z27launcher_try_pick_save_filePKcPKS0_iS0_Pcm(const char *, const char *const *, int, const char *,
                                                          char *, size_t);
int __wrap__Z27launcher_try_pick_save_filePKcPKS0_iS0_Pcm(const char *title, const char *const *patterns, int count,
                                                          const char *filter, char *buf, size_t size) {
  if (!g.picker_active)
    return __real__Z27launcher_try_pick_save_filePKcPKS0_iS0_Pcm(title, patterns, count, filter, buf, size);
  return answer_pick("save", title, patterns, count, filter, buf, size);
}

int __real__Z24launcher_try_pick_folderPKcPcm(const char *, char *, size_t);
int __wrap__Z24launcher_try_pick_folderPKcPcm(const char *title, char *buf, size_t size) {
  if (!g.picker_active) return __real__Z24launcher_try_pick_folderPKcPcm(title, buf, size);
  // A folder dialog takes no patterns or filter, so its record has an empty list and "(null)".
  return answer_pick("folder", title, nullptr, 0, nullptr, buf, size);
}

}  // extern "C"

// Every launcher test runs in a scratch folder of its own, with the
// executable's path pointing into it: the launcher reads and writes
// config.ini, keybinds.ini and the sidecar files beside both, and none of
// that may reach the build tree.
#include <gtest/gtest.h>

#include "services/host_paths.h"
#include "support/cart_builder.h"

namespace launchertest {
std::string g_scratch_exe;
}  // namespace launchertest

namespace {

// googletest calls SetUp once before the first test and TearDown after the last, so the tests of
// one run share this folder and can see files left by earlier ones.
class ScratchFolder : public ::testing::Environment {
 public:
  void SetUp() override {
    dir_ = std::make_unique<testkit::TempDir>();
    cwd_ = std::make_unique<testkit::ScopedCwd>(dir_->path());
    launchertest::g_scratch_exe = dir_->file("tests_launcher");
    quellforge_paths_override_exe(launchertest::g_scratch_exe.c_str());
  }
  void TearDown() override {
    // Undone in reverse order: the path override goes first, then the working directory moves out
    // of the folder, and only then is the folder let go.
    quellforge_paths_override_exe(nullptr);
    cwd_.reset();
    dir_.reset();
  }

 private:
  std::unique_ptr<testkit::TempDir> dir_;
  std::unique_ptr<testkit::ScopedCwd> cwd_;
};

// The initialiser registers the environment before main runs, ahead of RUN_ALL_TESTS. googletest
// owns the object from then on, so nothing here may delete it.
const ::testing::Environment *const s_scratch = ::testing::AddGlobalTestEnvironment(new ScratchFolder);

}  // namespace
