// The binding stores set themselves up once per process (and the gamepad
// store hands out its four stores for good), so every case that uses them
// runs in a process of its own: run_isolated forks, runs the body in the
// child and fails the case when the child reports a failure. The child's
// failures are printed as usual; its working directory is the given folder.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "support/cart_builder.h"

namespace launchertest {

inline void run_isolated(const std::string &dir, const std::function<void()> &body) {
  fflush(nullptr);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0) << strerror(errno);
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) {
      ADD_FAILURE() << "cannot enter " << dir;
    } else {
      body();
    }
    fflush(nullptr);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the case failed in its own process (see above)";
}

// A test whose body runs in its own process, in a fresh temporary folder.
#define STORE_TEST(suite, name)                                                  \
  static void suite##_##name##_body();                                           \
  TEST(suite, name) {                                                            \
    testkit::TempDir dir;                                                        \
    ::launchertest::run_isolated(dir.path(), suite##_##name##_body);             \
  }                                                                              \
  static void suite##_##name##_body()

inline std::string slurp(const std::string &path) { return testkit::read_text(path); }

}  // namespace launchertest
