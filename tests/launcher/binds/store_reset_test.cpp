// A binding store's state reset: the store that sets itself up once per
// process does so again, from the next path it is given (the gamepad
// stores' reset: pad_binds_test.cpp).
#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "launcher/binds/gb_binds.h"
#include "launcher/binds/genesis_binds.h"
#include "launcher/binds/n64_binds.h"
#include "launcher/binds/nes_binds.h"
#include "launcher/binds/psx_binds.h"
#include "tests/launcher/isolated.h"

namespace {

// One test takes five binding stores through the same steps, with a table of callbacks hiding how
// their functions differ. A store reads its file at first use and then answers from memory,
// whatever path it is given, until its reset makes the next call load again.
struct ResetCase {
  const char *name;
  std::function<int(const char *path)> get;  // the first row's key
  std::function<void(const char *path, int code)> set;
  std::function<void()> reset;
};

std::vector<ResetCase> reset_cases() {
  return {
      {"gb", [](const char *p) { return kui_gb_binds_get_slot(p, 0, 0); },
       [](const char *p, int c) { kui_gb_binds_set_slot(p, 0, 0, c); }, kui_gb_binds_state_reset},
      {"genesis", [](const char *p) { return kui_genesis_binds_get_key(p, 0, 0); },
       [](const char *p, int c) { kui_genesis_binds_set_key(p, 0, 0, c); }, kui_genesis_binds_state_reset},
      {"n64",
       [](const char *p) {
         // This store returns a type and a code through pointers; the code alone is compared, as
         // the setter below always writes a key.
         int type = 0, code = 0;
         kui_n64_binds_get(p, 0, 0, 0, &type, &code);
         return code;
       },
       [](const char *p, int c) { kui_n64_binds_set(p, 0, 0, 0, kN64Key, c); }, kui_n64_binds_state_reset},
      {"nes", [](const char *p) { return kui_nes_binds_get(p, 0, 0); },
       [](const char *p, int c) { kui_nes_binds_set(p, 0, 0, c); }, kui_nes_binds_state_reset},
      {"psx", [](const char *p) { return kui_psx_binds_get(p, 0, 0); },
       [](const char *p, int c) { kui_psx_binds_set(p, 0, 0, c); }, kui_psx_binds_state_reset},
  };
}

// The order matters: the value is set through one path, looked up through the other before any
// reset, and looked for in the first file at the end.
STORE_TEST(StoreReset, AResetStoreSetsItselfUpAgainFromTheNextPath) {
  constexpr int kCode = SDL_SCANCODE_K;  // no store's default for its first row
  for (const ResetCase &c : reset_cases()) {
    SCOPED_TRACE(c.name);
    const std::string a = std::string(c.name) + "_a.ini", b = std::string(c.name) + "_b.ini";
    const int fresh = c.get(a.c_str());
    ASSERT_NE(fresh, kCode);
    c.set(a.c_str(), kCode);
    // Nothing has written the second file, so this value can come from memory alone.
    EXPECT_EQ(c.get(b.c_str()), kCode) << "set up once: another path is not read";
    c.reset();
    EXPECT_EQ(c.get(b.c_str()), fresh) << "set up again, from the new path";
    c.reset();
    // Holds only if the set wrote the file, since the reset dropped what was in memory.
    EXPECT_EQ(c.get(a.c_str()), kCode) << "set up again, from the file written before";
  }
}

}  // namespace
