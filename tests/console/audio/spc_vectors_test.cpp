// The SPC700 against the public single-step vectors: every case runs one
// instruction on a flat 64 KiB memory and must match registers, flags, the
// listed memory bytes and the cycle count.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "console/audio/spc.h"

using nlohmann::json;

namespace {

// Two lowercase hex digits name the file: opcode $9E reads spc700/9e.json under the test data
// folder.
std::string vector_path(int opcode) {
  char name[16];
  snprintf(name, sizeof name, "%02x.json", opcode);
  return std::string(BWK_TESTDATA_DIR) + "/spc700/" + name;
}

// Cases where this processor deliberately differs from the chip. Each rule
// names the opcode, why, and which initial states it covers.
struct Exclusion {
  int opcode;
  const char *reason;
  bool (*applies)(const json &initial);
};

// A quotient reaches 512 when YA >= 512 * X, and as Y is the high byte, that is Y >= 2X: with X =
// 10, Y = 20 gives at least 5120 / 10 = 512. X = 0 makes the rule hold for every Y.
const Exclusion kExclusions[] = {
    {0x9E, "DIV is a plain 16-by-8 division: quotients above 511 (Y >= 2X, including X = 0) differ from the chip",
     [](const json &in) { return in["y"].get<int>() >= 2 * in["x"].get<int>(); }},
};

// The result points into kExclusions; null means that the case must match.
const Exclusion *exclusion_for(int opcode, const json &initial) {
  for (const Exclusion &e : kExclusions)
    if (e.opcode == opcode && e.applies(initial)) return &e;
  return nullptr;
}

struct Totals {
  int files = 0, run = 0, passed = 0, excluded = 0;
};
// Shared by all 256 opcode tests, which add to it as they go. run includes the excluded cases.
Totals g_totals;

// Serves both as the comparison and as the message, so a register that is not printed here is not
// compared either.
std::string state_text(const Spc &s) {
  char buf[96];
  snprintf(buf, sizeof buf, "a=%02x x=%02x y=%02x sp=%02x pc=%04x psw=%02x", s.a, s.x, s.y, s.sp, s.pc,
           spc_getFlags(&s));
  return buf;
}

class SpcVectors : public ::testing::TestWithParam<int> {};

TEST_P(SpcVectors, MatchesEveryCase) {
  const int opcode = GetParam();
  std::ifstream in(vector_path(opcode));
  if (!in) GTEST_SKIP() << "no vectors for this opcode";
  json cases = json::parse(in);
  ASSERT_TRUE(cases.is_array());
  g_totals.files++;

  // One 64 KiB block serves the whole file; each case wipes it first, so no byte of the previous
  // case survives.
  auto mem = std::make_unique<uint8_t[]>(0x10000);
  int failures = 0;
  for (const json &tc : cases) {
    const json &ini = tc["initial"];
    const json &fin = tc["final"];
    g_totals.run++;
    if (exclusion_for(opcode, ini)) {
      g_totals.excluded++;
      continue;
    }
    std::fill(mem.get(), mem.get() + 0x10000, 0);
    for (const json &p : ini["ram"]) mem[p[0].get<int>()] = (uint8_t)p[1].get<int>();
    Spc s{};
    s.a = (uint8_t)ini["a"].get<int>();
    s.x = (uint8_t)ini["x"].get<int>();
    s.y = (uint8_t)ini["y"].get<int>();
    s.sp = (uint8_t)ini["sp"].get<int>();
    s.pc = (uint16_t)ini["pc"].get<int>();
    spc_setFlags(&s, (uint8_t)ini["psw"].get<int>());

    int cycles = spc_runOpcodeFlat(&s, mem.get());

    Spc want{};
    want.a = (uint8_t)fin["a"].get<int>();
    want.x = (uint8_t)fin["x"].get<int>();
    want.y = (uint8_t)fin["y"].get<int>();
    want.sp = (uint8_t)fin["sp"].get<int>();
    want.pc = (uint16_t)fin["pc"].get<int>();
    spc_setFlags(&want, (uint8_t)fin["psw"].get<int>());
    std::string diff;
    if (state_text(s) != state_text(want)) diff += " regs " + state_text(s) + " want " + state_text(want);
    // The vector lists one entry per cycle, so the length of the list is the expected count.
    if (cycles != (int)tc["cycles"].size())
      diff += " cycles " + std::to_string(cycles) + " want " + std::to_string(tc["cycles"].size());
    for (const json &p : fin["ram"]) {
      int adr = p[0].get<int>(), val = p[1].get<int>();
      if (mem[adr] != val) {
        char b[64];
        snprintf(b, sizeof b, " ram[%04x]=%02x want %02x", adr, mem[adr], val);
        diff += b;
      }
    }
    if (diff.empty()) {
      g_totals.passed++;
    } else if (++failures <= 5) {
      // Only the first five mismatches are spelled out; the counter runs on, and the check after
      // the loop gives the full number.
      ADD_FAILURE() << tc["name"].get<std::string>() << ":" << diff;
    }
  }
  EXPECT_EQ(failures, 0) << "cases failing for opcode " << opcode;
}

std::vector<int> all_opcodes() {
  std::vector<int> v;
  for (int k = 0; k < 256; k++) v.push_back(k);
  return v;
}

// The suffix makes a single opcode easy to pick with a filter, as in op9E. googletest wants it
// unique and free of punctuation.
INSTANTIATE_TEST_SUITE_P(AllOpcodes, SpcVectors, ::testing::ValuesIn(all_opcodes()),
                         [](const ::testing::TestParamInfo<int> &info) {
                           char b[8];
                           snprintf(b, sizeof b, "op%02X", info.param);
                           return std::string(b);
                         });

// Prints the totals once all vector files have run.
class TotalsReporter : public ::testing::Environment {
 public:
  void TearDown() override {
    // Stays silent when no vector file was opened, for instance when a filter left these tests
    // out.
    if (g_totals.files == 0) return;
    printf("[spc700 vectors] files %d, cases %d, passed %d, excluded by rule %d\n", g_totals.files, g_totals.run,
           g_totals.passed, g_totals.excluded);
  }
};
// The initialiser runs before main, so the reporter is registered before the tests start.
// googletest takes ownership and deletes it; it must not be freed here.
const auto *g_reporter = ::testing::AddGlobalTestEnvironment(new TotalsReporter);

}  // namespace
