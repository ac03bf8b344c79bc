// External check: the per-opcode single-step vectors in the shared test data,
// each run through the byte callbacks on a flat 16 MiB memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "console/cpu/interp816.h"
#include "support/flat_bus.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Departures of this interpreter from the hardware the vectors were taken
// from. A rule applies to one opcode in one mode, optionally only to cases
// whose initial state matches; every case it excludes must really differ.
struct Exclusion {
  uint8_t opcode;
  bool emulation;
  std::function<bool(const json &initial)> applies;  // null: every case
  const char *reason;
};

// The byte at a 24-bit address in a case's initial RAM list (0 when absent).
uint8_t initial_byte(const json &in, uint32_t adr) {
  for (auto &pair : in["ram"])
    if (pair[0].get<uint32_t>() == adr) return (uint8_t)pair[1].get<int>();
  return 0;
}

// 8-bit decimal SBC #imm (emulation mode) where the low digit's sum is 5 or
// less, or the final sum is below $60: only non-BCD digits get there.
bool decimal_sbc_goes_below_zero(const json &in) {
  const int p = in["p"].get<int>();
  if (!(p & 0x08)) return false;
  const uint32_t pc = (uint32_t)in["pbr"].get<int>() << 16 | (uint16_t)(in["pc"].get<int>() + 1);
  const int a = in["a"].get<int>() & 0xFF, v = ~initial_byte(in, pc) & 0xFF, c = p & 1;
  int low = (a & 0xF) + (v & 0xF) + c;
  if (low <= 5) return true;
  if (low <= 0xF) low -= 6;
  return (a & 0xF0) + (v & 0xF0) + low < 0x60;
}

const std::vector<Exclusion> &exclusions() {
  static const std::vector<Exclusion> rules = {
      {0x1B, true, [](const json &in) { return (in["a"].get<int>() >> 8) != 0x01; },
       "TCS copies all 16 bits of A into S in emulation mode too (no forced page $01)"},
      {0x9A, true, nullptr, "TXS copies all 16 bits of X into S in emulation mode too (no forced page $01)"},
      {0xE9, true, decimal_sbc_goes_below_zero,
       "decimal SBC whose digit sum falls below zero (non-BCD digits) follows the processor: no borrow bit "
       "from the low digit, C = 0 when the final sum goes below zero (the vectors come from an emulator that "
       "keeps them)"},
  };
  return rules;
}

struct Outcome {
  bool state_ok = true;   // registers, P, E and RAM
  bool cycles_ok = true;  // step cycles against the number of bus cycles
  std::string detail;
};

class VectorRunner {
 public:
  VectorRunner() { bus_.logging = false; }

  Outcome run(const json &t) {
    const json &in = t["initial"];
    const json &out = t["final"];
    InterpCpu cpu{};
    bus_.attach(&cpu);
    cpu.brk_hook_enabled = 1;
    cpu.e = (uint8_t)in["e"].get<int>();
    cpu.a = (uint16_t)in["a"].get<int>();
    cpu.x = (uint16_t)in["x"].get<int>();
    cpu.y = (uint16_t)in["y"].get<int>();
    cpu.s = (uint16_t)in["s"].get<int>();
    cpu.d = (uint16_t)in["d"].get<int>();
    cpu.pc = (uint16_t)in["pc"].get<int>();
    cpu.pb = (uint8_t)in["pbr"].get<int>();
    cpu.db = (uint8_t)in["dbr"].get<int>();
    interp816_setFlags(&cpu, (uint8_t)in["p"].get<int>());
    for (auto &pair : in["ram"]) set(pair[0].get<uint32_t>(), (uint8_t)pair[1].get<int>());

    int cycles = interp816_runOpcode(&cpu);

    Outcome o;
    auto expect = [&](const char *name, int got, int want) {
      if (got == want) return;
      o.state_ok = false;
      char buf[96];
      snprintf(buf, sizeof buf, " %s=%X (want %X)", name, got, want);
      o.detail += buf;
    };
    bool emu = out["e"].get<int>() != 0;
    expect("pc", cpu.pc, out["pc"].get<int>());
    expect("pbr", cpu.pb, out["pbr"].get<int>());
    expect("s", cpu.s, out["s"].get<int>());
    expect("a", cpu.a, out["a"].get<int>());
    expect("x", cpu.x, out["x"].get<int>());
    expect("y", cpu.y, out["y"].get<int>());
    expect("d", cpu.d, out["d"].get<int>());
    expect("dbr", cpu.db, out["dbr"].get<int>());
    expect("e", cpu.e, out["e"].get<int>());
    // The vectors store emulation-mode P with bit 4 clear; here that bit is
    // the X flag, which emulation mode holds at 1.
    expect("p", interp816_getFlags(&cpu), out["p"].get<int>() | (emu ? 0x10 : 0));
    for (auto &pair : out["ram"]) {
      uint32_t adr = pair[0].get<uint32_t>();
      char name[32];
      snprintf(name, sizeof name, "[%06X]", adr);
      expect(name, bus_.at(adr), pair[1].get<int>());
    }
    int bus_cycles = (int)t["cycles"].size();
    if (cycles != bus_cycles) {
      o.cycles_ok = false;
      char buf[64];
      snprintf(buf, sizeof buf, " cycles=%d (want %d)", cycles, bus_cycles);
      o.detail += buf;
    }
    if (bus_.out_of_range) {
      o.state_ok = false;
      o.detail += " address above 24 bits";
    }
    clear();
    return o;
  }

 private:
  void set(uint32_t adr, uint8_t v) {
    bus_.at(adr) = v;
    touched_.push_back(adr);
  }
  // Undo every byte the case placed, so the next case starts clean.
  void clear() {
    for (uint32_t adr : touched_) bus_.at(adr) = 0;
    touched_.clear();
  }

 public:
  // Undo the bytes the case wrote (every written byte is in its final list).
  void forget(const json &t) {
    for (auto &pair : t["final"]["ram"]) bus_.at(pair[0].get<uint32_t>()) = 0;
  }

 private:
  testkit::FlatBus bus_;
  std::vector<uint32_t> touched_;
};

const Exclusion *find_rule(uint8_t opcode, bool emulation, const json &initial) {
  for (const Exclusion &r : exclusions())
    if (r.opcode == opcode && r.emulation == emulation && (!r.applies || r.applies(initial))) return &r;
  return nullptr;
}

TEST(Interp816Vectors, EveryListedCaseMatchesOrIsAnExplainedDeparture) {
  const fs::path dir = fs::path(BWK_TESTDATA_DIR) / "cpu65816";
  ASSERT_TRUE(fs::is_directory(dir)) << dir;
  std::vector<fs::path> files;
  for (auto &entry : fs::directory_iterator(dir))
    if (entry.path().extension() == ".json") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());

  VectorRunner runner;
  int run = 0, passed = 0, excluded = 0, failed = 0;
  std::vector<int> rule_hits(exclusions().size(), 0);
  for (const fs::path &file : files) {
    SCOPED_TRACE(file.filename().string());
    std::ifstream in(file);
    json cases = json::parse(in);
    const std::string stem = file.stem().string();  // "1b.e"
    uint8_t opcode = (uint8_t)std::stoi(stem.substr(0, 2), nullptr, 16);
    bool emulation = stem.substr(3) == "e";
    for (const json &t : cases) {
      run++;
      Outcome o = runner.run(t);
      runner.forget(t);
      const Exclusion *rule = find_rule(opcode, emulation, t["initial"]);
      if (rule) {
        excluded++;
        rule_hits[rule - exclusions().data()]++;
        // An exclusion must cover a real difference, not hide a passing case.
        EXPECT_FALSE(o.state_ok && o.cycles_ok)
            << t["name"].get<std::string>() << " is excluded (" << rule->reason << ") but matches";
        continue;
      }
      if (o.state_ok && o.cycles_ok) {
        passed++;
      } else {
        failed++;
        ADD_FAILURE() << t["name"].get<std::string>() << ":" << o.detail;
      }
    }
  }
  for (size_t i = 0; i < exclusions().size(); i++) {
    EXPECT_GT(rule_hits[i], 0) << "exclusion rule never applied: " << exclusions()[i].reason;
    printf("[cpu65816 vectors] excluded %d: %02x.%s %s\n", rule_hits[i], exclusions()[i].opcode,
           exclusions()[i].emulation ? "e" : "n", exclusions()[i].reason);
  }
  printf("[cpu65816 vectors] files=%zu run=%d passed=%d excluded=%d failed=%d\n", files.size(), run, passed,
         excluded, failed);
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(passed + excluded, run);
}

}  // namespace
