// The per-frame sound dispatch $9632 and the one-request send $961B (both
// mirror banks): every path against the listing with a yield at every
// block, and the port writes each source produces.
#include <gtest/gtest.h>

#include "game/sound/sound.h"
#include "tests/game/listings_g10.h"

namespace gamekit {
namespace {

// Work-RAM state of one dispatch.
struct State {
  // The three port defaults are distinct and not zero, so an expected write of $3F, $11 or $22
  // shows which byte it came from.
  uint8_t dp34 = 0, dp40 = 0, dp41 = 0x3F, dp42 = 0x11, dp43 = 0x22, game_type = 0;
  uint8_t racer0 = 0, racer1 = 0, d2 = 0, d3 = 0;
  std::vector<uint8_t> list1, list2;
  std::vector<std::pair<uint16_t, uint16_t>> queue;  // (code, parameter)
  uint8_t cur = 0, last = 0, lock = 0, alt = 0;
};

// Writes every field, zeros included, so nothing of an earlier case remains in these bytes. The
// addresses bound the lists: `list2` has room for 8 entries before $0E50, and the queue for 4
// codes before the parameters at $0E74.
void apply(const State &s) {
  put8(0x34, s.dp34);
  put8(0x40, s.dp40);
  put8(0x41, s.dp41);
  put8(0x42, s.dp42);
  put8(0x43, s.dp43);
  put8(0x2E, s.game_type);
  put8(0x1010, s.racer0);
  put8(0x1110, s.racer1);
  put8(0x00D2, s.d2);
  put8(0x00D3, s.d3);
  put8(0x0E0C, (uint8_t)s.list1.size());
  for (size_t i = 0; i < s.list1.size(); i++) put8(0x0E18 + i, s.list1[i]);
  put8(0x0E46, (uint8_t)s.list2.size());
  for (size_t i = 0; i < s.list2.size(); i++) put8(0x0E48 + i, s.list2[i]);
  // The queue counter is a byte offset, two for each request, so three requests are stored as 6.
  put16(0x0E6A, (uint16_t)(2 * s.queue.size()));
  for (size_t i = 0; i < s.queue.size(); i++) {
    put16(0x0E6C + 2 * i, s.queue[i].first);
    put16(0x0E74 + 2 * i, s.queue[i].second);
  }
  put8(0x0E14, s.cur);
  put8(0x0E16, s.last);
  put8(0x0E32, s.lock);
  put8(0x0E50, s.alt);
}

class SoundDispatchTest : public GameKitTest {
 protected:
  // Both mirror banks get the listing, because the tests run each of them.
  void SetUp() override {
    snd::place_dispatch(*this, 0x00);
    snd::place_dispatch(*this, 0x80);
  }
  // The state is captured by value and applied inside the setup, so one case can be run several
  // times from the same memory. `entry` selects the full dispatch or the short send at $961B.
  static Case dispatch(uint8_t bank, const State &s, uint16_t entry = 0x9632, uint16_t a = 0) {
    return Case{(uint32_t)bank << 16 | entry, 2, [s, a](CpuState *cpu) {
                  apply(s);
                  cpu->a = a;
                }};
  }
  // Audio-port writes of a run as (port, value).
  static std::vector<std::pair<int, int>> ports(const Outcome &o) {
    std::vector<std::pair<int, int>> v;
    // The mask drops the bank and the low two bits, which leaves $2140 to $2143; the order of the
    // writes is kept.
    for (const Event &e : o.writes())
      if ((e.addr & 0xFFFC) == 0x2140) v.emplace_back((int)(e.addr & 3), (int)e.value);
    return v;
  }
};

using P = std::vector<std::pair<int, int>>;

struct Row {
  const char *what;
  State s;
  P ports;
};

// Several rows build on the state left by the row before, so moving one or dropping a reset
// changes what the later ones test.
std::vector<Row> rows() {
  std::vector<Row> r;
  State s;
  r.push_back({"control bit 0: nothing", [] { State t; t.dp34 = 1; t.list1 = {5}; return t; }(), {}});
  s = State{};
  s.dp40 = 0x80;
  r.push_back({"all empty: mask alone", s, {{2, 0x11}, {3, 0x22}, {1, 0x3F}, {0, 0x80}}});
  // The mask from $40 is merged into the code: $27 | $80 = $A7.
  s.cur = 0x27;
  r.push_back({"change of $0E14", s, {{2, 0x11}, {3, 0x22}, {1, 0x3F}, {0, 0xA7}}});
  s.cur = 0x14;
  r.push_back({"code $14 without mask", s, {{2, 0x11}, {3, 0x22}, {1, 0x3F}, {0, 0x14}}});
  s = State{};
  // Both lists hold entries here, which shows that the first list goes before the second and that
  // its last entry is the one sent.
  s.list1 = {0x07, 0x09};
  s.list2 = {0x33};
  r.push_back({"first list, last entry", s, {{2, 0x11}, {3, 0x22}, {1, 0x3F}, {0, 0x09}}});
  s.list1.clear();
  r.push_back({"second list", s, {{2, 0x11}, {3, 0x22}, {1, 0x3F}, {0, 0x33}}});
  s = State{};
  s.dp40 = 0x40;
  // The last request wins: code $02 | $40 = $42. Its parameter has bit 7 set, so port 2 is written
  // again with $11 | $80 = $91.
  s.queue = {{0x0101, 0x0000}, {0x0202, 0x0080}};
  r.push_back({"newest request, parameter bit 7", s, {{2, 0x11}, {3, 0x22}, {1, 0x3F}, {2, 0x91}, {0, 0x42}}});
  s.queue = {{0x0101, 0x0000}};
  s.dp42 = 0x91;
  r.push_back({"request, parameter bit 7 clear", s, {{2, 0x91}, {3, 0x22}, {1, 0x3F}, {2, 0x11}, {0, 0x41}}});
  // Flag commands, $00D2 then $00D3.
  const struct {
    // The highest set bit decides: $C0 sends $63 for bit 7 and leaves bit 6 waiting. Paired flags
    // share a code and differ in bit 7 of the second port-2 write, as with $40 and $20 for $5E.
    uint8_t d2, d3, code;
    int port2;  // -1: not written
  } flags[] = {{0xC0, 0, 0x63, -1}, {0x40, 0, 0x5E, 0x11}, {0x20, 0, 0x5E, 0x91}, {0x10, 0, 0x60, 0x11},
               {0x05, 0, 0x60, 0x91}, {0, 0x80, 0x5D, 0x11}, {0, 0x40, 0x5D, 0x91}, {0, 0x20, 0x5F, 0x11},
               {0, 0x10, 0x5F, 0x91}, {0, 0x08, 0x61, -1}, {0, 0x03, 0x62, -1}};
  for (const auto &f : flags) {
    s = State{};
    s.d2 = f.d2;
    s.d3 = f.d3;
    s.dp40 = 0x80;  // not applied to flag codes
    P p = {{2, 0x11}, {3, 0x22}};
    // A flag code skips the port-1 write that the list and request paths make.
    if (f.port2 >= 0) p.push_back({2, f.port2});
    p.push_back({0, f.code});
    r.push_back({"flag", s, p});
  }
  s = State{};
  s.d2 = 0x40;
  // Bit 1 of $34 holds the flags back: port 0 gets 0 and the flag stays pending.
  s.dp34 = 2;
  r.push_back({"flag held back", s, {{2, 0x11}, {3, 0x22}, {0, 0x00}}});
  s.d2 = 0;
  s.d3 = 0x40;
  r.push_back({"flag $00D3 held back", s, {{2, 0x11}, {3, 0x22}, {0, 0x00}}});
  // Racer gate.
  for (uint8_t type : {0, 1, 2, 3}) {
    s = State{};
    s.game_type = type;
    s.d2 = 0x80;
    s.racer0 = 0x20;
    s.racer1 = 0x20;
    r.push_back({"gate drops the flags", s, {{2, 0x11}, {3, 0x22}, {1, 0x3F}, {0, 0x00}}});
    // Only one racer has $20 now. Types 0 and 1 still send, as racer 0 is clear; type 2 drops the
    // flag on racer 0 alone; type 3 sends, since it needs both racers at $20 to drop it.
    s.racer0 = type >= 2 ? 0x20 : 0x00;
    s.racer1 = type >= 2 ? 0x00 : 0x20;
    P p = type == 2 ? P{{2, 0x11}, {3, 0x22}, {1, 0x3F}, {0, 0x00}} : P{{2, 0x11}, {3, 0x22}, {0, 0x63}};
    r.push_back({"gate by game type", s, p});
  }
  // Restricted and alternative modes.
  s = State{};
  // In this mode only port 0 is ever written, and of the two codes tried only $1E gets through.
  s.lock = 1;
  r.push_back({"restricted, empty list", s, {{0, 0x00}}});
  s.list1 = {0x1E};
  r.push_back({"restricted, $1E", s, {{0, 0x1E}}});
  s.list1 = {0x05};
  r.push_back({"restricted, other code consumed", s, {}});
  s = State{};
  // A filled list sends $16 and is emptied while the request waits. Once the list is empty the
  // request goes out as a bare $21, with neither the mask nor its parameter applied.
  s.alt = 1;
  s.list1 = {1, 2, 3};
  s.queue = {{0x21, 0x80}};
  r.push_back({"alternative, list flushed", s, {{0, 0x16}}});
  s.list1.clear();
  s.dp40 = 0x80;
  r.push_back({"alternative, request without parameter", s, {{0, 0x21}}});
  s.queue.clear();
  r.push_back({"alternative, nothing", s, {{0, 0x00}}});
  return r;
}

TEST_F(SoundDispatchTest, EveryPathAgreesWithTheListing) {
  for (uint8_t bank : {0x00, 0x80}) {
    for (const Row &r : rows()) {
      SCOPED_TRACE(testing::Message() << r.what << " bank $" << std::hex << (int)bank);
      // Compares the translation with the listing; the separate run after it checks the port
      // values themselves, which a mistake shared by both would otherwise hide.
      differential(dispatch(bank, r.s));
      const Outcome o = run(dispatch(bank, r.s), Path::kTranslated);
      EXPECT_EQ(ports(o), r.ports);
      EXPECT_EQ(o.cpu.m, 0);
      EXPECT_EQ(o.cpu.xflag, 0);
    }
  }
}

TEST_F(SoundDispatchTest, PathsLeaveTheStateAsStated) {
  State s;
  s.d2 = 0xC0;
  Outcome o = run(dispatch(0x80, s), Path::kTranslated);
  EXPECT_EQ(o.ram[0x00D2], 0x40);  // bit 7 sent, bit 6 next frame
  s.d2 = 0x40;
  s.dp34 = 2;
  o = run(dispatch(0x80, s), Path::kTranslated);
  EXPECT_EQ(o.ram[0x00D2], 0x40);  // held back, still pending
  s = State{};
  // When the gate closes, both flag bytes are cleared whole, so those flags are lost and not
  // postponed.
  s.d2 = 0x55;
  s.d3 = 0x66;
  s.game_type = 2;
  s.racer0 = 0x20;
  o = run(dispatch(0x00, s), Path::kTranslated);
  EXPECT_EQ(o.ram[0x00D2], 0);
  EXPECT_EQ(o.ram[0x00D3], 0);
  s = State{};
  // $0E16 takes over the value sent from $0E14.
  s.cur = 0x30;
  o = run(dispatch(0x00, s), Path::kTranslated);
  EXPECT_EQ(o.ram[0x0E16], 0x30);
  s = State{};
  s.queue = {{1, 0}, {2, 0}, {3, 0x80}};
  o = run(dispatch(0x00, s), Path::kTranslated);
  // One request of three was taken, so the offset falls from 6 to 4. The new port-2 value is also
  // kept in $42.
  EXPECT_EQ(o.word(0x0E6A), 4);
  EXPECT_EQ(o.ram[0x42], 0x91);
  s = State{};
  s.alt = 1;
  s.list1 = {1, 2, 3};
  o = run(dispatch(0x00, s), Path::kTranslated);
  EXPECT_EQ(o.ram[0x0E0C], 0);
  s = State{};
  s.lock = 1;
  s.list1 = {0x1E, 0x05};
  o = run(dispatch(0x00, s), Path::kTranslated);
  // One entry is consumed for each call, from the end: the $05 goes and $1E remains.
  EXPECT_EQ(o.ram[0x0E0C], 1);
}

TEST_F(SoundDispatchTest, ShortSendTakesOneRequest) {
  for (uint8_t bank : {0x00, 0x80}) {
    SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank);
    State s;
    // The short send ignores this mask, so port 0 gets $32 and not $B2.
    s.dp40 = 0x80;
    s.lock = 1;  // not consulted
    s.queue = {{0x31, 0x80}, {0x32, 0}};
    EXPECT_EQ(differential(dispatch(bank, s, 0x961B)), in_bank(bank, {0x961B, 0x961B, 0x9622, 0x9627, 0x9615, 0x9618}));
    Outcome o = run(dispatch(bank, s, 0x961B), Path::kTranslated);
    EXPECT_EQ(ports(o), (P{{0, 0x32}}));
    EXPECT_EQ(o.word(0x0E6A), 2);
    // TAX with 16-bit index registers takes the caller's high byte along.
    differential(dispatch(bank, s, 0x961B, 0xC300));
    // Two requests make the offset 4; less 2 it is $02, and the caller's $C3 above it gives $C302.
    EXPECT_EQ(run(dispatch(bank, s, 0x961B, 0xC300), Path::kTranslated).cpu.x, 0xC302);
    s.queue.clear();
    differential(dispatch(bank, s, 0x961B));
    o = run(dispatch(bank, s, 0x961B), Path::kTranslated);
    EXPECT_EQ(ports(o), (P{{0, 0x00}}));
    s.dp34 = 1;
    o = run(dispatch(bank, s, 0x961B), Path::kTranslated);
    EXPECT_EQ(ports(o), P{});
  }
}

TEST_F(SoundDispatchTest, BankEightyChargesByMemsel) {
  State s;
  const Case slow = dispatch(0x80, s);
  Case fast = slow;
  // Replacing the setup discards the one that applied the state, so it has to be applied again
  // here.
  fast.setup = [s](CpuState *cpu) {
    apply(s);
    g_memsel = 1;
    (void)cpu;
  };
  const Outcome a = run(slow, Path::kTranslated), b = run(fast, Path::kTranslated);
  const Outcome c = run(dispatch(0x00, s), Path::kTranslated);
  // The cycle count is the same, but with `g_memsel` set ROM accesses in bank $80 take fewer
  // master clocks. Bank $00 stays at the slow rate and so matches the first run.
  EXPECT_EQ(a.cpu.cycles, b.cpu.cycles);
  EXPECT_LT(b.cpu.master, a.cpu.master);
  EXPECT_EQ(c.cpu.master - kStartMaster, a.cpu.master - kStartMaster);
}

}  // namespace
}  // namespace gamekit
