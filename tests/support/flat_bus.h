// A flat 16 MiB memory behind the 65816 interpreter's callbacks, with a log
// of every access it sees (for bus-order and access-count checks).
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "console/cpu/interp816.h"

namespace testkit {

struct BusAccess {
  char kind;        // 'r' byte read, 'w' byte write, 'R' word read, 'W' word write
  uint32_t adr;     // low byte address (words) or the byte address
  uint32_t adr_hi;  // words only
  uint16_t value;
  int high_first;   // word writes only
  bool operator==(const BusAccess &o) const {
    return kind == o.kind && adr == o.adr && adr_hi == o.adr_hi && value == o.value && high_first == o.high_first;
  }
};

class FlatBus {
 public:
  static constexpr uint32_t kSize = 1u << 24;

  // calloc's block: zero pages the system gives on first touch, where a
  // zeroed new[] would write all 16 MiB for every bus a test makes. A plain
  // pointer: the callbacks run for every access of the interpreter's tests,
  // whose own code may be built without optimisation.
  FlatBus() : mem_(static_cast<uint8_t *>(calloc(kSize, 1))) {}
  ~FlatBus() { free(mem_); }
  FlatBus(const FlatBus &) = delete;
  FlatBus &operator=(const FlatBus &) = delete;

  uint8_t *mem() { return mem_; }
  uint8_t &at(uint32_t adr) { return mem_[adr & (kSize - 1)]; }
  void put(uint32_t adr, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) at(adr++) = b;
  }
  void put(uint32_t adr, const std::vector<uint8_t> &bytes) {
    for (uint8_t b : bytes) at(adr++) = b;
  }
  uint16_t word(uint32_t adr) { return (uint16_t)(at(adr) | at(adr + 1) << 8); }

  // Fills the processor's owner and callbacks; word callbacks only when asked.
  void attach(InterpCpu *cpu, bool word_callbacks = false) {
    cpu->owner = this;
    cpu->read = &FlatBus::Read;
    cpu->write = &FlatBus::Write;
    cpu->read_word = word_callbacks ? &FlatBus::ReadWord : nullptr;
    cpu->write_word = word_callbacks ? &FlatBus::WriteWord : nullptr;
  }

  std::vector<BusAccess> log;
  bool logging = true;
  bool accept_words = true;   // the word callbacks decline when false
  bool out_of_range = false;  // an address above 24 bits reached a callback

  size_t writes() const {
    size_t n = 0;
    for (auto &a : log) n += a.kind == 'w' || a.kind == 'W';
    return n;
  }

 private:
  static FlatBus *self(void *owner) { return static_cast<FlatBus *>(owner); }
  void check(uint32_t adr) {
    if (adr >= kSize) out_of_range = true;
  }
  static uint8_t Read(void *owner, uint32_t adr) {
    FlatBus *b = self(owner);
    b->check(adr);
    uint8_t v = b->at(adr);
    if (b->logging) b->log.push_back({'r', adr, 0, v, 0});
    return v;
  }
  static void Write(void *owner, uint32_t adr, uint8_t v) {
    FlatBus *b = self(owner);
    b->check(adr);
    b->at(adr) = v;
    if (b->logging) b->log.push_back({'w', adr, 0, v, 0});
  }
  static bool ReadWord(void *owner, uint32_t lo, uint32_t hi, uint16_t *out) {
    FlatBus *b = self(owner);
    if (!b->accept_words) return false;
    b->check(lo);
    b->check(hi);
    *out = (uint16_t)(b->at(lo) | b->at(hi) << 8);
    if (b->logging) b->log.push_back({'R', lo, hi, *out, 0});
    return true;
  }
  static bool WriteWord(void *owner, uint32_t lo, uint32_t hi, uint16_t v, int high_first) {
    FlatBus *b = self(owner);
    if (!b->accept_words) return false;
    b->check(lo);
    b->check(hi);
    b->at(lo) = (uint8_t)v;
    b->at(hi) = (uint8_t)(v >> 8);
    if (b->logging) b->log.push_back({'W', lo, hi, v, high_first});
    return true;
  }

  uint8_t *mem_;
};

}  // namespace testkit
