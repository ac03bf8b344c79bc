// The wrapped window and OpenGL calls (see window_double.h). The names are
// the functions' symbol names: a signature change in the launcher shows here
// as an unresolved __real_ symbol at link time.
#include "tests/launcher/window_double.h"

#include <GL/gl.h>

#include <cstring>
#include <memory>

#include "launcher/launcher_platform.h"

namespace windowdouble {
State g;
}  // namespace windowdouble

using windowdouble::g;

extern "C" {

int __real__Z22launcher_platform_openP16LauncherPlatformPKcii(LauncherPlatform *, const char *, int, int);
int __wrap__Z22launcher_platform_openP16LauncherPlatformPKcii(LauncherPlatform *p, const char *title, int w, int h) {
  if (!g.active) return __real__Z22launcher_platform_openP16LauncherPlatformPKcii(p, title, w, h);
  g.calls.push_back("open");
  g.title = title ? title : "(null)";
  g.width = w;
  g.height = h;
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
  g.calls.push_back("quit_sdl=" + std::to_string(quit));
  g.quit_sdl = quit;
}

void __real__Z33launcher_platform_refresh_metricsP16LauncherPlatform(LauncherPlatform *);
void __wrap__Z33launcher_platform_refresh_metricsP16LauncherPlatform(LauncherPlatform *p) {
  if (!g.active) return __real__Z33launcher_platform_refresh_metricsP16LauncherPlatform(p);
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
  if (x != 0 || y != 0 || w != g.gl_width || h != g.gl_height || format != GL_RGBA || type != GL_UNSIGNED_BYTE) return;
  memcpy(data, g.gl_rgba.data(), g.gl_rgba.size());
}

}  // extern "C"

// Every launcher test runs in a scratch folder of its own, with the
// executable's path pointing into it: the launcher reads and writes
// config.ini, keybinds.ini and the sidecar files beside both, and none of
// that may reach the build tree.
#include <gtest/gtest.h>

#include "host/host_paths.h"
#include "support/cart_builder.h"

namespace launchertest {
std::string g_scratch_exe;
}  // namespace launchertest

namespace {

class ScratchFolder : public ::testing::Environment {
 public:
  void SetUp() override {
    dir_ = std::make_unique<testkit::TempDir>();
    cwd_ = std::make_unique<testkit::ScopedCwd>(dir_->path());
    launchertest::g_scratch_exe = dir_->file("tests_launcher");
    quellforge_paths_override_exe(launchertest::g_scratch_exe.c_str());
  }
  void TearDown() override {
    quellforge_paths_override_exe(nullptr);
    cwd_.reset();
    dir_.reset();
  }

 private:
  std::unique_ptr<testkit::TempDir> dir_;
  std::unique_ptr<testkit::ScopedCwd> cwd_;
};

const ::testing::Environment *const s_scratch = ::testing::AddGlobalTestEnvironment(new ScratchFolder);

}  // namespace
