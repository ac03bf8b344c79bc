// A scripted stand-in for the cartridge's DSP-1 in the game tests: while a
// script is active, every access to the data and status registers is
// logged in order and answered from the script instead of by the DSP-1
// engine. Data reads hand out the script's result words, low byte first
// (0 once they run out); a status byte read answers 0 (busy) for the first
// `busy_reads` status bytes after each data access, then `ready`. Without
// an active script the engine answers as always (scripted_dsp1.cpp routes
// the bus handlers here through the linker's symbol wrapping).
#pragma once
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "tests/game/kit/game_kit.h"

namespace gamekit::sdsp {

enum class Acc : char {
  kWrite = 'w',   // byte written to the data register
  kRead = 'r',    // byte read from the data register
  kStatus = 's',  // byte read from the status register
};

struct Access {
  Acc kind;
  uint8_t value;
  size_t event;  // the kit's bus-write event behind a write (its index)
};

struct Script {
  bool active = false;
  std::vector<uint16_t> results;
  uint8_t ready = 0x80;
  int busy_reads = 0;
  size_t next_byte = 0;
  int busy_left = 0;
  std::vector<Access> log;
};

extern Script g_script;

inline void start(std::vector<uint16_t> results, uint8_t ready = 0x84, int busy_reads = 0) {
  g_script = Script{};
  g_script.active = true;
  g_script.results = std::move(results);
  g_script.ready = ready;
  g_script.busy_reads = busy_reads;
  g_script.busy_left = busy_reads;
}
inline void stop() { g_script = Script{}; }

// One transfer as the program makes it: a command byte (an 8-bit store), a
// parameter word (a 16-bit store), a result word or a status poll (16-bit
// loads).
struct Transfer {
  char kind;  // 'c' command, 'p' parameter, 'r' result, 's' poll
  uint16_t value;
  bool operator==(const Transfer &o) const { return kind == o.kind && value == o.value; }
};

inline std::ostream &operator<<(std::ostream &o, const Transfer &t) {
  return o << t.kind << std::hex << t.value << std::dec;
}

// The log of a run (the kit's events of that run tell 8-bit from 16-bit
// stores) as transfers.
inline std::vector<Transfer> transfers(const std::vector<Access> &log, const std::vector<Event> &events) {
  std::vector<Transfer> t;
  for (size_t i = 0; i < log.size(); i++) {
    const Access &a = log[i];
    const bool pair = i + 1 < log.size() && log[i + 1].kind == a.kind &&
                      (a.kind != Acc::kWrite || log[i + 1].event == a.event);
    if (a.kind == Acc::kWrite && a.event < events.size() && events[a.event].kind == Ev::kWrite8) {
      t.push_back({'c', a.value});
    } else if (pair) {
      const char k = a.kind == Acc::kWrite ? 'p' : a.kind == Acc::kRead ? 'r' : 's';
      t.push_back({k, (uint16_t)(a.value | log[i + 1].value << 8)});
      i++;
    } else {
      t.push_back({'?', a.value});
    }
  }
  return t;
}

// The transfers of one kind, in order.
inline std::vector<uint16_t> values(const std::vector<Transfer> &t, char kind) {
  std::vector<uint16_t> v;
  for (const Transfer &x : t)
    if (x.kind == kind) v.push_back(x.value);
  return v;
}

// The transfers as one line of text ("c02 p88 ... s8484 r1 ..."), for
// comparing whole exchanges.
inline std::string text(const std::vector<Transfer> &t) {
  std::string s;
  char buf[16];
  for (const Transfer &x : t) {
    snprintf(buf, sizeof buf, "%s%c%X", s.empty() ? "" : " ", x.kind, x.value);
    s += buf;
  }
  return s;
}

}  // namespace gamekit::sdsp
