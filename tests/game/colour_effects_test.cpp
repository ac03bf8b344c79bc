// The colour effects of bank $84: the centred window ($EB9D/$EBA7), the
// darkening ($EE3F, $EE51, $EE5A, $EEBC), the window stages ($ED40, $ED91,
// $EDB3, $EDC7), the fixed-colour steps ($F037-$F107) and the player
// drivers ($EEBD, $EF5C, $EF8C): against the listings (with a yield at
// every deadline test) and by the shadow bytes and HDMA entries they leave.
#include <gtest/gtest.h>

#include "tests/game/colour_fixture.h"

namespace gamekit {
namespace {

using Resumes = std::vector<uint16_t>;

// Puts the bank byte in front of a list of 16-bit offsets, so the tables below can name blocks as
// the listing does and still be compared with the 24-bit resume addresses.
std::vector<uint32_t> bank84(const Resumes &r) { return in_bank(0x84, r); }

// ---- Centred window ----

class WindowTest : public ColourTest {
 protected:
  // The switch word goes to $0E52 and the timer word to $0E54 when the case is set up. The caller
  // has to pair h with g itself: h = 1 goes with g = $0C and h = 0 with g = 0, as nothing here
  // derives one from the other.
  static Case window(uint16_t entry, uint16_t bits, uint16_t t, uint16_t h = 0, uint16_t g = 0) {
    return call(entry, h, g, [=](CpuState *) {
      put16(0x0E52, bits);
      put16(0x0E54, t);
    });
  }
};

TEST_F(WindowTest, AgreesWithItsListing) {
  struct Row {
    uint16_t entry, bits, t;
    Resumes resumes;
  };
  // Bit 1 of the switch has opposite senses at the two entries: $EB9D takes the window path when
  // it is set, $EBA7 when it is clear. The first three rows take the plain path, where a timer
  // other than 0 adds the blocks $EBC2 and $EBC6. The others walk the window path with timers that
  // land in its different ranges.
  const Row rows[] = {
      {0xEB9D, 0x0000, 0, {0xEB9D, 0xEB9D, 0xEBA5, 0xEBAF, 0xEBC8}},
      {0xEB9D, 0x0001, 5, {0xEB9D, 0xEB9D, 0xEBA5, 0xEBAF, 0xEBC2, 0xEBC6, 0xEBC8}},
      {0xEBA7, 0x0002, 7, {0xEBA7, 0xEBA7, 0xEBAF, 0xEBC2, 0xEBC6, 0xEBC8}},
      {0xEB9D, 0x0002, 0x0100,
       {0xEB9D, 0xEB9D, 0xEBCE, 0xEBE2, 0xEBE7, 0xEC02, 0xEC1C, 0xEC29, 0xEC2B, 0xEC6C, 0xEC71, 0xEC74}},
      {0xEBA7, 0x0000, 0x0010,
       {0xEBA7, 0xEBA7, 0xEBCE, 0xEBE2, 0xEBEC, 0xEC02, 0xEC1C, 0xEC2B, 0xEC6C, 0xEC71, 0xEC74}},
      {0xEBA7, 0x0000, 0x0000,
       {0xEBA7, 0xEBA7, 0xEBCE, 0xEBE2, 0xEBEC, 0xEC02, 0xEC15, 0xEC1C, 0xEC2B, 0xEC74}},
      {0xEB9D, 0x0002, 0x0FCD,
       {0xEB9D, 0xEB9D, 0xEBCE, 0xEBF6, 0xEBFE, 0xEC02, 0xEC1C, 0xEC2B, 0xEC6C, 0xEC71, 0xEC74}},
      {0xEB9D, 0x0002, 0xFFFF,
       {0xEB9D, 0xEB9D, 0xEBCE, 0xEBF6, 0xEBFB, 0xEBFE, 0xEC02, 0xEC15, 0xEC1C, 0xEC2B, 0xEC6C, 0xEC74}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << r.entry << " bits " << r.bits << " t " << r.t);
    // The comparison covers the order and the repeats of the resume points as well as the set of
    // them, so a translated block that yields once too often fails here even when the memory it
    // leaves is right.
    EXPECT_EQ(check(window(r.entry, r.bits, r.t, 1, 0x0C)), bank84(r.resumes));
  }
}

TEST_F(WindowTest, BitOneOfTheSwitchPicksThePath) {
  struct Row {
    uint16_t entry, bits;
    bool window;
  };
  // $FFFD has all bits but bit 1 set and still gives the plain path at $EB9D, which shows that the
  // other bits of the switch play no part.
  const Row rows[] = {{0xEB9D, 0x0002, true}, {0xEBA7, 0x0002, false}, {0xEB9D, 0xFFFD, false}, {0xEBA7, 0x0000, true}};
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << r.entry << " " << r.bits);
    // The byte at $016A tells the paths apart: the window path leaves $BF there, the plain one
    // $AF.
    EXPECT_EQ(run(window(r.entry, r.bits, 0x0100), Path::kTranslated).ram[0x016A], r.window ? 0xBF : 0xAF);
  }
}

TEST_F(WindowTest, PlainSetting) {
  struct Row {
    uint16_t t;
    uint8_t wobjsel;
    uint16_t a;
  };
  // Timer 0 leaves $AF in the $0109 shadow and timer 5 leaves $A0. A ends with the same value and
  // a zero high byte.
  for (const Row &r : {Row{0, 0xAF, 0x00AF}, Row{5, 0xA0, 0x00A0}}) {
    // Both incoming carries are tried because timer 0 has to hand the carry back unchanged. With a
    // single value, a routine that always cleared or always set it could pass.
    for (uint8_t carry : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "t " << r.t << " carry " << (int)carry);
      Case c = window(0xEBA7, 0x0002, r.t, 1, 0x0C);
      // The old setup is copied before c.setup is replaced, and the new one calls it first.
      // Without that call the switch and timer words would never be written.
      const auto base = c.setup;
      c.setup = [=](CpuState *cpu) {
        base(cpu);
        cpu->c = carry;
      };
      const Outcome o = run(c, Path::kTranslated);
      EXPECT_EQ(o.ram[0x016B], 0xAF);
      EXPECT_EQ(o.ram[0x017B], 0x00);
      EXPECT_EQ(o.ram[0x0109], r.wobjsel);
      EXPECT_EQ(o.ram[0x016A], 0x5A) << "half 0 untouched";
      EXPECT_EQ(o.cpu.a, r.a);
      EXPECT_EQ(o.cpu.x, r.t);
      EXPECT_EQ(o.cpu.y, 1);
      EXPECT_EQ(o.cpu.c, r.t ? 0 : carry) << "CMP #$FF clears it only when t is not 0";
      // $A5 is what these bytes hold before the run, so finding it in the whole range shows that
      // the plain path leaves the HDMA area alone.
      for (uint32_t a = 0x7FE500; a < 0x7FE570; a++) ASSERT_EQ(hdma(o, a), 0xA5) << "no HDMA byte";
    }
  }
}

TEST_F(WindowTest, TimerGivesTheWindowStep) {
  // The timers sit on both sides of each border: $3E/$3F where the opening ends, $FBF/$FC0 where
  // the closing begins and $FFF/$1000 where it is over. $FCD and $FCE give steps 13 and 14, the
  // point where vp leaves 0.
  for (uint32_t t : {0u, 1u, 2u, 0x3Eu, 0x3Fu, 0x40u, 0x100u, 0xFBFu, 0xFC0u, 0xFCDu, 0xFCEu, 0xFFFu, 0x1000u,
                     0x8000u, 0xFFFFu}) {
    for (uint16_t h : {0, 1}) {
      SCOPED_TRACE(testing::Message() << std::hex << "t " << t << " h " << h);
      // The step falls from 65 to 0 while the timer runs from 0 to $3F, stays 0 up to $FBF, then
      // climbs again: $FC0 gives 0 and $FFF gives 63. From $1000 on it is $41. A larger step means
      // a narrower window.
      int v = t >= 0x1000 ? 0x41 : t >= 0xFC0 ? (int)t - 0xFC0 : t >= 0x3F ? 0 : 65 - (int)t;
      // This has to be worked out before the step is capped. Timer 1 gives step 64 and so $00,
      // timer 2 gives 63 and so $20, yet after the cap both steps are $3F.
      const uint8_t cgwsel = v >= 0x40 ? 0x00 : 0x20;
      if (v >= 0x40) v = 0x3F;
      // The outer runs each grow by vp and the middle one shrinks by twice that, so their sum
      // stays the same. Step 63 gives vp = 50: the run above is 51 lines and the middle $66 - 100
      // = 2 lines.
      const int vp = v > 13 ? v - 13 : 0;
      // The edges are mirrored around the middle of the 256-pixel line. Step 0 gives 2 and 254,
      // nearly the full width; step 63 gives 128 and 128, where the two edges meet.
      const uint8_t left = (uint8_t)(2 * (v + 1)), right = (uint8_t)(256 - left);
      // The middle run points at the edge pairs at $E558 just for timers 2 to $FFF, the same
      // timers for which cgwsel is $20. Outside them it uses the $E524 block like its neighbours,
      // although the edge pairs are still written.
      const uint16_t third = t >= 2 && t < 0x1000 ? 0xE558 : 0xE524;
      const uint16_t g = h ? 0x0C : 0x00;
      const Outcome o = run(window(0xEB9D, 0x0002, (uint16_t)t, h, g), Path::kTranslated);
      EXPECT_EQ(hdma16(o, 0x7FE560), v);
      EXPECT_EQ(o.ram[0x0A], vp);
      // The group reads as four pairs of line count and data address. The last count is cast to a
      // byte because it is stored as one, so a sum above 255 has to wrap here too.
      EXPECT_EQ(group(o, g), std::vector<uint32_t>({kFirstRun[h], 0xE524, (uint32_t)vp + 1, 0xE524,
                                                     (uint32_t)(0x66 - 2 * vp), third,
                                                     (uint32_t)(uint8_t)(vp + kLastRunAdd[h]), 0xE524}));
      EXPECT_EQ(o.ram[0x016A + h], 0xBF);
      EXPECT_EQ(o.ram[0x0108 + h], 0xAF);
      EXPECT_EQ(o.ram[0x017A + h], cgwsel);
      for (int i = 0; i < 4; i++) EXPECT_EQ(hdma(o, 0x7FE558 + i), i & 1 ? right : left);
      EXPECT_EQ(o.cpu.a, 0xE500 + right);
      EXPECT_EQ(o.cpu.x, g);
      EXPECT_EQ(o.cpu.y, t);
      EXPECT_EQ(o.cpu.m, 0);
    }
  }
}

TEST_F(WindowTest, WordStoresSpillIntoTheNextByte) {
  // The window path's 16-bit stores of $00BF and $00AF.
  const Outcome upper = run(window(0xEB9D, 0x0002, 0x0100, 0), Path::kTranslated);
  // For half 0 the zero high byte lands on half 1's copy of the same shadow. Running half 0 after
  // half 1 would therefore wipe out what half 1 had set there.
  EXPECT_EQ(upper.ram[0x016B], 0x00);
  EXPECT_EQ(upper.ram[0x0109], 0x00);
  const Outcome lower = run(window(0xEB9D, 0x0002, 0x0100, 1), Path::kTranslated);
  // For half 1 the store starts at $016B, so the spill leaves the pair altogether and clears the
  // first byte of the next shadow.
  EXPECT_EQ(lower.ram[0x016C], 0x00) << "the red COLDATA shadow of half 0";
  EXPECT_EQ(lower.ram[0x010A], 0x00);
}

// ---- Darkening ----

TEST_F(ColourTest, GradualDarkening) {
  struct Row {
    uint8_t before, after, coldata;
    uint16_t block;
    Resumes resumes;
  };
  // The counter goes up by one until it reaches 72; values from 72 up stay as they are. The colour
  // byte is $E0 with a quarter of the new counter or-ed in: 72 / 4 = $12 gives $F2. For $80 the
  // quarter is $20, a bit that $E0 already has, so the intensity comes out as 0. The step from 0
  // to 1 is the one row that uses the $E524 block.
  const Row rows[] = {
      {0, 1, 0xE0, 0xE524, {0xEE5A, 0xEE5A, 0xEE6E, 0xEE75, 0xEE79, 0xEE7E, 0xEE80}},
      {3, 4, 0xE1, 0xE528, {0xEE5A, 0xEE5A, 0xEE75, 0xEE79, 0xEE7E, 0xEE80}},
      {71, 72, 0xF2, 0xE528, {0xEE5A, 0xEE5A, 0xEE75, 0xEE79, 0xEE7E, 0xEE80}},
      {72, 72, 0xF2, 0xE528, {0xEE5A, 0xEE5A, 0xEE75, 0xEE7E, 0xEE80}},
      {0x80, 0x80, 0xE0, 0xE528, {0xEE5A, 0xEE5A, 0xEE75, 0xEE7E, 0xEE80}},
      {255, 255, 0xFF, 0xE528, {0xEE5A, 0xEE5A, 0xEE75, 0xEE7E, 0xEE80}},
  };
  for (const Row &r : rows) {
    for (uint16_t h : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "counter " << (int)r.before << " h " << h);
      const uint16_t g = h ? 0x0C : 0;
      // Offset $1E530 in work RAM is the same byte as $7F:E530, the address the result is read
      // from below. Adding g gives each half its own counter.
      const Case c = call(0xEE5A, h, g, [=](CpuState *) { put8(0x1E530 + g, r.before); });
      EXPECT_EQ(check(c), bank84(r.resumes));
      const Outcome o = run(c, Path::kTranslated);
      EXPECT_EQ(hdma(o, 0x7FE530 + g), r.after);
      // The top three bits of the byte select red, green and blue together, and the same byte goes
      // into all three shadows of this half.
      for (uint16_t s : {0x016C, 0x016E, 0x0170}) EXPECT_EQ(o.ram[s + h], r.coldata);
      EXPECT_EQ(o.ram[0x016A + h], 0xAD);
      // With h = 0 this also shows that $AD is stored as a single byte: a word store would have
      // reached $016B.
      EXPECT_EQ(o.ram[0x016A + (h ^ 1)], 0x5A);
      std::vector<uint32_t> want;
      // The line counts have to stay those of the template while all four addresses move to the
      // one block.
      for (int k = 0; k < 4; k++) want.push_back(template_count(g, k)), want.push_back(r.block);
      EXPECT_EQ(group(o, g), want);
      EXPECT_EQ(o.word(0x0000), r.block);
      EXPECT_EQ(o.cpu.a, r.block);
      EXPECT_EQ(o.cpu.x, g);
      EXPECT_EQ(o.cpu.y, h);
    }
  }
}

TEST_F(ColourTest, FullDarkeningOffAndNothing) {
  // The counter of this half is preset to 9 so that a step would show. Full darkening skips the
  // counter and sets the colour bytes to $FF, the highest intensity for all three colours.
  const Case full = call(0xEE3F, 1, 0x0C, [](CpuState *) { put8(0x1E53C, 9); });
  EXPECT_EQ(check(full), bank84({0xEE3F, 0xEE3F, 0xEE80}));
  const Outcome f = run(full, Path::kTranslated);
  for (uint16_t s : {0x016D, 0x016F, 0x0171}) EXPECT_EQ(f.ram[s], 0xFF);
  EXPECT_EQ(f.ram[0x016B], 0xAD);
  EXPECT_EQ(hdma(f, 0x7FE53C), 9) << "the counter is not touched";
  EXPECT_EQ(group(f, 0x0C)[1], 0xE528u);
  EXPECT_EQ(group(f, 0x0C)[7], 0xE528u);
  EXPECT_EQ(f.cpu.a, 0xE528);

  const Case off = call(0xEE51, 1, 0x0C);
  EXPECT_EQ(check(off), bank84({0xEE51, 0xEE51}));
  const Outcome o = run(off, Path::kTranslated);
  // Switching off clears the one shadow byte of this half. The colour shadows keep their values,
  // and A comes back as it went in.
  EXPECT_EQ(o.ram[0x016B], 0x00);
  EXPECT_EQ(o.ram[0x016A], 0x5A);
  EXPECT_EQ(o.ram[0x016C], 0x5A);
  EXPECT_EQ(o.cpu.x, 1);
  EXPECT_EQ(o.cpu.a, 0x8765);

  const Case none = call(0xEEBC, 1, 0x0C);
  EXPECT_EQ(differential(none), bank84({0xEEBC, 0xEEBC}));
  const Outcome n = run(none, Path::kTranslated);
  // The routine does nothing, so any write has to be on the stack, which for these runs lies at
  // $01E0 and above.
  for (const Event &e : n.writes()) EXPECT_GE(e.addr & 0xFFFF, 0x01E0u) << "only the driver's return frame";
  EXPECT_EQ(n.cpu.a, 0x8765);
  EXPECT_EQ(n.cpu.x, 0x4321);
  EXPECT_EQ(n.cpu.y, 1);
}

// ---- Window stages ----

class StageTest : public ColourTest {
 protected:
  // $1E88 + p starts as $7777, so a test can tell a started effect from an untouched word. With
  // the default p = 2 that word is at $1E8A.
  static Case stage(uint16_t routine, uint16_t word0174, uint16_t n50, uint8_t m52, uint8_t fd0 = 0,
                    uint16_t h = 1, uint16_t g = 0x0C, uint16_t p = 2) {
    return call(routine, h, g,
                [=](CpuState *) {
                  put16(0x0174, word0174);
                  put16(0x0D50, n50);
                  // The high byte $33 is a marker: $ED40 clears the whole word at $0D52, while
                  // $EDC7 changes its low byte and has to leave $33 in place.
                  put16(0x0D52, (uint16_t)(m52 | 0x3300));
                  put8(0x0FD0, fd0);
                  put16(0x1E88 + p, 0x7777);
                },
                p);
  }
};

TEST_F(StageTest, BaseSetting) {
  const Case c = call(0xEDB3, 1, 0x0C);
  EXPECT_EQ(check(c), bank84({0xEDB3, 0xEDB3}));
  const Outcome o = run(c, Path::kTranslated);
  EXPECT_EQ(o.ram[0x0109], 0xA0);
  EXPECT_EQ(o.ram[0x014F], 0x10);
  EXPECT_EQ(o.ram[0x017B], 0x30);
  int changed = 0;
  // Counting the bytes that differ from the $5A fill catches stray stores. The three allowed ones
  // are those checked just above.
  for (uint16_t a = 0x0100; a < 0x0180; a++) changed += o.ram[a] != 0x5A;
  EXPECT_EQ(changed, 3);
  // A started as $8765. An 8-bit load replaces its low byte, so $87 stays on top of the $30 stored
  // last.
  EXPECT_EQ(o.cpu.a, 0x8730);
  EXPECT_EQ(o.cpu.x, 0x4321);
  EXPECT_EQ(o.cpu.y, 1);

  const Case b = call(0xED91, 1, 0x0C);
  // $ED91 runs the base setting at $EDB3 as a subroutine and resumes at $ED94. What it does after
  // that overrides part of the base, so $017B ends as $10 and not $30.
  EXPECT_EQ(check(b), bank84({0xED91, 0xED91, 0xEDB3, 0xEDB3, 0xED94}));
  const Outcome ob = run(b, Path::kTranslated);
  // An entry is one count byte followed by an address word. The group of half 1 starts at $7FE50C,
  // which puts its address words at $0D, $10, $13 and $16.
  for (uint32_t w : {0x7FE50D, 0x7FE510, 0x7FE513, 0x7FE516}) EXPECT_EQ(hdma16(ob, w), 0xE524);
  for (uint32_t c8 : {0x7FE50C, 0x7FE50F, 0x7FE512, 0x7FE515}) EXPECT_EQ(hdma(ob, c8), 0xA5) << "counts kept";
  EXPECT_EQ(ob.ram[0x017B], 0x10);
  EXPECT_EQ(ob.ram[0x0109], 0xA0);
  EXPECT_EQ(ob.cpu.a, 0xE510);
  EXPECT_EQ(ob.cpu.x, 0x0C);
}

TEST_F(StageTest, StageCountedByD50) {
  struct Row {
    const char *what;
    uint16_t w174, n;
    Resumes resumes;
    uint16_t n_after;
    uint8_t wobjsel, tmw, cgwsel;
    bool addresses, effect;
    uint16_t a, x;
  };
  // With $0174 = 0 the word at $0D50 counts up to 8 and then stops, and from there on the base
  // setting runs. Stage 7 is the step that also moves the HDMA addresses. $8000 acts like stage 8,
  // so the comparison is unsigned; a signed one would see a negative number and go on counting.
  // $0174 = 2 counts on regardless and starts effect $0010.
  const Row rows[] = {
      {"$0174 = 2", 2, 20, {0xED40, 0xED40, 0xED4D, 0xED84, 0xED86}, 21, 0xFB, 0x5A, 0x5A, false, true, 0x00FB, 2},
      {"stage 0", 0, 0, {0xED40, 0xED40, 0xED55, 0xED84, 0xED86}, 1, 0xFB, 0x5A, 0x5A, false, false, 0x00FB, 0x0C},
      {"stage 7", 0, 7, {0xED40, 0xED40, 0xED55, 0xED5C, 0xED65, 0xED84, 0xED86}, 8, 0xFB, 0x10, 0x30, true, false,
       0xE5FB, 0x0C},
      {"stage 8", 0, 8, {0xED40, 0xED40, 0xED55, 0xED5C, 0xED61, 0xEDB3, 0xEDB3, 0xED64}, 8, 0xA0, 0x10, 0x30, false,
       false, 0x0030, 0x0C},
      {"stage $8000", 0, 0x8000, {0xED40, 0xED40, 0xED55, 0xED5C, 0xED61, 0xEDB3, 0xEDB3, 0xED64}, 0x8000, 0xA0,
       0x10, 0x30, false, false, 0x8030, 0x0C},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    const Case c = stage(0xED40, r.w174, r.n, 5);
    EXPECT_EQ(check(c), bank84(r.resumes));
    const Outcome o = run(c, Path::kTranslated);
    EXPECT_EQ(o.word(0x0D52), 0x0000);
    EXPECT_EQ(o.word(0x0D50), r.n_after);
    EXPECT_EQ(o.ram[0x0109], r.wobjsel);
    // An expected $5A here or in $017B means that the stage leaves that shadow alone.
    EXPECT_EQ(o.ram[0x014F], r.tmw);
    EXPECT_EQ(o.ram[0x017B], r.cgwsel);
    EXPECT_EQ(o.word(0x1E8A), r.effect ? 0x0010 : 0x7777);
    for (uint32_t w : {0x7FE50D, 0x7FE510, 0x7FE513, 0x7FE516})
      EXPECT_EQ(hdma16(o, w), r.addresses ? 0xE528 : 0xA5A5) << std::hex << w;
    EXPECT_EQ(o.cpu.a, r.a);
    EXPECT_EQ(o.cpu.x, r.x);
    EXPECT_EQ(o.cpu.y, 1);
  }
}

TEST_F(StageTest, StageCountedByD52) {
  struct Row {
    const char *what;
    uint16_t w174;
    uint8_t m, fd0;
    Resumes resumes;
    uint8_t m_after, wobjsel;
    bool effect, carry;
  };
  // The byte counter stops at 8, where the $0108 shadow becomes $FF in place of $FB. Of these
  // rows, the one with $0174 = 6 starts effect $0012; the one with 2 does not. The values $93, $94
  // and $FF at $0FD0 come with a clear, a set and a set carry on return.
  const Row rows[] = {
      {"$0174 = 6, stage 7", 6, 7, 0x93, {0xEDC7, 0xEDC7, 0xEDD1, 0xEDD7, 0xEE0E, 0xEE18, 0xEE2C}, 8, 0xFB, true,
       false},
      {"stage 8", 2, 8, 0x94, {0xEDC7, 0xEDC7, 0xEDD7, 0xEE16, 0xEE18, 0xEE2C}, 8, 0xFF, false, true},
      {"stage 0", 0, 0, 0xFF, {0xEDC7, 0xEDC7, 0xEDD7, 0xEE0E, 0xEE18, 0xEE2C}, 1, 0xFB, false, true},
  };
  for (const Row &r : rows) {
    for (uint16_t h : {0, 1}) {
      SCOPED_TRACE(testing::Message() << r.what << " h " << h);
      const uint16_t g = h ? 0x0C : 0;
      const Case c = stage(0xEDC7, r.w174, 3, r.m, r.fd0, h, g);
      EXPECT_EQ(check(c), bank84(r.resumes));
      const Outcome o = run(c, Path::kTranslated);
      // Each of the two stage routines resets the other's counter: this one clears $0D50, and
      // $ED40 clears $0D52. Switching between them therefore starts the count again.
      EXPECT_EQ(o.word(0x0D50), 0);
      EXPECT_EQ(o.ram[0x0D52], r.m_after);
      EXPECT_EQ(o.ram[0x0D53], 0x33);
      EXPECT_EQ(o.word(0x1E8A), r.effect ? 0x0012 : 0x7777);
      EXPECT_EQ(o.ram[0x0108 + h], r.wobjsel);
      EXPECT_EQ(o.ram[0x014E + h], 0x1E);
      EXPECT_EQ(o.ram[0x017A + h], 0x10);
      EXPECT_EQ(o.ram[0x016A + h], 0xAD);
      for (uint16_t s : {0x016C, 0x016E, 0x0170}) EXPECT_EQ(o.ram[s + h], 0xFF);
      const std::vector<uint32_t> grp = group(o, g);
      // The cast keeps the arithmetic in a byte. Without it $0C - $10 would be -4 and could not
      // match the count read back.
      EXPECT_EQ(grp[0], (uint8_t)(kStageRun[h] - 0x10)) << "$0C wraps to $FC";
      EXPECT_EQ(grp[1], 0xE524u);
      EXPECT_EQ(grp[2], 0x3Cu);
      EXPECT_EQ(grp[3], 0xE550u);
      // The counts of the last two entries keep their $A5 fill although their addresses are set.
      EXPECT_EQ(grp[4], 0xA5u);
      EXPECT_EQ(grp[5], 0xE524u);
      EXPECT_EQ(grp[6], 0xA5u);
      EXPECT_EQ(grp[7], 0xE524u);
      EXPECT_EQ(o.cpu.c, r.carry);
      EXPECT_EQ(o.cpu.a, 0xE5FF);
      EXPECT_EQ(o.cpu.x, g);
    }
  }
}

// ---- Fixed-colour steps ----

class StepTest : public ColourTest {
 protected:
  // The colour bytes go to the half 1 shadows, matching the h = 1 passed to call. Variant, mode
  // and phase default to 0, so a test names just the ones its routine reads.
  static Case step(uint16_t routine, uint8_t red, uint8_t green, uint8_t blue, uint16_t variant = 0,
                   uint16_t mode = 0, uint8_t phase = 0) {
    return call(routine, 1, 0x0C, [=](CpuState *cpu) {
      put8(0x016D, red);
      put8(0x016F, green);
      put8(0x0171, blue);
      put16(0x0D6E, variant);
      put16(0x002C, mode);
      put8(0x0FC4, phase);
      cpu->y = 0x2468;  // the drivers keep a record address in Y
    });
  }
  static std::vector<uint8_t> rgb(const Outcome &o) { return {o.ram[0x016D], o.ram[0x016F], o.ram[0x0171]}; }
};

TEST_F(StepTest, Pulses) {
  struct Row {
    const char *what;
    uint16_t routine;
    uint8_t r, g, b;
    std::vector<uint8_t> want;
    uint8_t cgadsub;
    Resumes resumes;
  };
  // A pulse adds 2 to the low five bits of its leading colour and keeps the selection bits: green
  // $5F has intensity $1F, $1F + 2 wraps to 1, and the result is $41. In the $F06F and $F0CE rows
  // a second colour follows with bit 0 dropped, so green $41 goes with blue $80 and green $47 with
  // red $26. $F0F1 ignores its input and sets intensity 14 three times.
  const Row rows[] = {
      {"F06F green $5F", 0xF06F, 0x11, 0x5F, 0x11, {0x20, 0x41, 0x80}, 0x5A, {0xF06F, 0xF06F}},
      {"F06F green $4C", 0xF06F, 0x11, 0x4C, 0x11, {0x20, 0x4E, 0x8E}, 0x5A, {0xF06F, 0xF06F}},
      {"F043 red $3E wraps", 0xF043, 0x3E, 0x11, 0x11, {0x20, 0x40, 0x80}, 0x5A, {0xF043, 0xF043}},
      {"F043 red $E5 keeps its selection", 0xF043, 0xE5, 0x11, 0x11, {0xE7, 0x40, 0x80}, 0x5A, {0xF043, 0xF043}},
      {"F064", 0xF064, 0x11, 0x5F, 0x11, {0x20, 0x41, 0x80}, 0xB7, {0xF064, 0xF064, 0xF073}},
      {"F0A2", 0xF0A2, 0x11, 0x5D, 0x11, {0x20, 0x5F, 0x9F}, 0x5A, {0xF0A2, 0xF0A2}},
      {"F0CE", 0xF0CE, 0x11, 0x45, 0x11, {0x26, 0x47, 0x80}, 0x5A, {0xF0CE, 0xF0CE}},
      {"F0C3", 0xF0C3, 0x11, 0x45, 0x11, {0x26, 0x47, 0x80}, 0xB7, {0xF0C3, 0xF0C3, 0xF0D2}},
      {"F0F1", 0xF0F1, 0xFF, 0x00, 0x12, {0x2E, 0x4E, 0x8E}, 0x5A, {0xF0F1, 0xF0F1}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    const Case c = step(r.routine, r.r, r.g, r.b);
    EXPECT_EQ(check(c), bank84(r.resumes));
    const Outcome o = run(c, Path::kTranslated);
    EXPECT_EQ(rgb(o), r.want);
    // $F064 and $F0C3 store $B7 here and then join the code of $F06F and $F0CE, so their colours
    // equal those of the plain entries. The $5A in the other rows means no store.
    EXPECT_EQ(o.ram[0x016B], r.cgadsub);
    EXPECT_EQ(o.ram[0x016C], 0x5A) << "half 0 untouched";
    EXPECT_EQ(o.cpu.x, 1);
    EXPECT_EQ(o.cpu.y, 0x2468);
    EXPECT_EQ(o.cpu.m, 0);
  }
}

TEST_F(StepTest, ColourCycle) {
  struct Row {
    uint8_t phase, after;
    Resumes resumes;
  };
  // The phase runs from 0 to 23. 23 and 40 step past the end and are reset through the block
  // $F117; 255 reaches 0 by the byte wrap alone, so that block is not in its list.
  const Row rows[] = {{22, 23, {0xF107, 0xF107, 0xF119}},
                      {23, 0, {0xF107, 0xF107, 0xF117, 0xF119}},
                      {255, 0, {0xF107, 0xF107, 0xF119}},
                      {40, 0, {0xF107, 0xF107, 0xF117, 0xF119}},
                      {3, 4, {0xF107, 0xF107, 0xF119}}};
  for (const Row &r : rows) {
    SCOPED_TRACE((int)r.phase);
    const Case c = step(0xF107, 0, 0, 0, 0, 0, r.phase);
    EXPECT_EQ(check(c), bank84(r.resumes));
    const Outcome o = run(c, Path::kTranslated);
    // A colour lasts four phases, so 24 phases cover six colours. Going from phase 3 to 4 is the
    // step to colour 1.
    const int k = r.after >> 2;
    EXPECT_EQ(o.ram[0x0FC4], r.after);
    EXPECT_EQ(rgb(o), std::vector<uint8_t>({kCycleRed[k], kCycleGreen[k], kCycleBlue[k]}));
    EXPECT_EQ(o.cpu.y, 0x2468);
    EXPECT_EQ(o.cpu.x, 1);
  }
}

TEST_F(StepTest, Selectors) {
  struct Row {
    const char *what;
    uint16_t routine, variant, mode;
    uint16_t as;  // the setter whose step results
    Resumes resumes;
  };
  // The variant is a byte offset into a table of three words, hence 0, 2 and 4. $F092 looks at the
  // mode word first: a value other than 0 leads to $F037, 0 to $F096.
  const Row rows[] = {
      {"F037 0", 0xF037, 0, 0, 0xF043, {0xF037, 0xF037, 0xF043, 0xF043}},
      {"F037 2", 0xF037, 2, 0, 0xF06F, {0xF037, 0xF037, 0xF06F, 0xF06F}},
      {"F037 4", 0xF037, 4, 0, 0xF064, {0xF037, 0xF037, 0xF064, 0xF064, 0xF073}},
      {"F096 0", 0xF096, 0, 0, 0xF0A2, {0xF096, 0xF096, 0xF0A2, 0xF0A2}},
      {"F096 2", 0xF096, 2, 0, 0xF0CE, {0xF096, 0xF096, 0xF0CE, 0xF0CE}},
      {"F096 4", 0xF096, 4, 0, 0xF0C3, {0xF096, 0xF096, 0xF0C3, 0xF0C3, 0xF0D2}},
      {"F092 with a mode word", 0xF092, 2, 1, 0xF06F, {0xF092, 0xF092, 0xF037, 0xF037, 0xF06F, 0xF06F}},
      {"F092 without", 0xF092, 2, 0, 0xF0CE, {0xF092, 0xF092, 0xF096, 0xF0CE, 0xF0CE}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    const Case c = step(r.routine, 0x2A, 0x4B, 0x8C, r.variant, r.mode);
    EXPECT_EQ(check(c), bank84(r.resumes));
    const Outcome o = run(c, Path::kTranslated);
    // The setter is run directly on the same colours, so the selector is judged by reaching the
    // right code and the colour arithmetic stays with the Pulses test.
    const Outcome direct = run(step(r.as, 0x2A, 0x4B, 0x8C), Path::kTranslated);
    EXPECT_EQ(rgb(o), rgb(direct));
    EXPECT_EQ(o.ram[0x016B], direct.ram[0x016B]);
    EXPECT_TRUE(o.of(Ev::kTail).empty());
  }
  // Odd variants take the entry below; 6 and above go to the interpreter
  // with the table's word.
  for (uint16_t routine : {0xF037, 0xF096}) {
    SCOPED_TRACE(routine);
    const uint16_t table = routine == 0xF037 ? 0xF03D : 0xF09C;
    for (uint16_t variant : {1, 3, 5}) {
      const Outcome odd = run(step(routine, 0x2A, 0x4B, 0x8C, variant), Path::kTranslated);
      const Outcome even = run(step(routine, 0x2A, 0x4B, 0x8C, (uint16_t)(variant - 1)), Path::kTranslated);
      EXPECT_EQ(rgb(odd), rgb(even)) << variant;
      EXPECT_TRUE(odd.of(Ev::kTail).empty());
    }
    (void)table;
    // Both tables end right where their first setter begins: $F03D + 6 is $F043 and $F09C + 6 is
    // $F0A2. The bytes A6 08 found there, read as a little-endian word, give $08A6.
    const uint16_t word6 = 0x08A6;  // the word at table + 6: the setter's LDX $08
    stops = {0x840000u | word6};
    const Outcome far = run(step(routine, 0x2A, 0x4B, 0x8C, 6), Path::kTranslated);
    stops.clear();
    const std::vector<Event> tails = far.of(Ev::kTail);
    ASSERT_EQ(tails.size(), 1u);
    EXPECT_EQ(tails[0].addr, 0x840000u | word6);
    // The jump follows the three-byte load of the variant, so it sits at the routine's start plus
    // 3.
    EXPECT_EQ(tails[0].site, 0x840000u | (uint16_t)(routine + 3));
  }
}

// ---- Player drivers ----

class DriverTest : public ColourTest {
 protected:
  static constexpr uint16_t kSlot = 0x1300;
  // The extra setup runs last, so it can override any of the defaults, such as the slot pointer at
  // $00CA. An empty function is allowed and skipped. Phase 6 is chosen so that one step gives 7,
  // which is still colour 1.
  static Case driver(uint16_t routine, std::function<void(CpuState *)> more, uint16_t p = 2) {
    return call(routine, 1, 0x0C,
                [=](CpuState *cpu) {
                  put16(0x00C8 + p, kSlot);
                  put16(0x1E88 + p, 0x7777);
                  put8(0x0FC4, 6);
                  put16(0x0D6E, 0);
                  put16(0x002C, 0);
                  put8(0x016D, 0x2A), put8(0x016F, 0x4B), put8(0x0171, 0x8C);
                  if (more) more(cpu);
                },
                p);
  }
  // The word at $EFF7 + t: the order table, then the jump table behind it.
  static uint32_t table_word(uint16_t t) {
    static const uint16_t f017[16] = {0xF107, 0xF096, 0xF096, 0xF096, 0xF0F1, 0xF0F1, 0xF0F1, 0xF0F1,
                                      0xF096, 0xF092, 0xF096, 0xF096, 0xF037, 0xF037, 0xF037, 0xF037};
    // The order table is 16 words long, so offset 32 is $EFF7 + $20 = $F017, the start of the jump
    // table. Index 24 needs this: its offsets 48 and 50 read $F096 and $F092 as if they were data
    // addresses.
    return t < 32 ? order_word(t) : f017[(t - 32) / 2];
  }
  // The two middle entries take the neighbouring table words at t and t + 2. The outer two get new
  // counts but keep their addresses.
  static void expect_update(const Outcome &o, uint16_t t, uint16_t p = 2) {
    const std::vector<uint32_t> grp = group(o, 0x0C);
    EXPECT_EQ(grp[0], kPlayerRun[p]);
    EXPECT_EQ(grp[1], 0xA5A5u) << "entry 0's address stays";
    EXPECT_EQ(grp[2], 0xACu);
    EXPECT_EQ(grp[3], table_word(t));
    EXPECT_EQ(grp[4], 0x94u);
    EXPECT_EQ(grp[5], table_word((uint16_t)(t + 2)));
    EXPECT_EQ(grp[6], 0x09u);
    EXPECT_EQ(grp[7], 0xA5A5u);
  }
};

TEST_F(DriverTest, TimedColourCycle) {
  // Countdown 1: the effect ends on grey 14 inside the window.
  const Case last = driver(0xEEBD, [](CpuState *) { put16(0x0F8C + 2, 1); });
  EXPECT_EQ(check(last), bank84({0xEEBD, 0xEEBD, 0xEEC6, 0xEECC, 0xF0F1, 0xF0F1}));
  const Outcome l = run(last, Path::kTranslated);
  EXPECT_EQ(l.word(0x0F8E), 0);
  // The end of the countdown also clears the effect word, which started as $7777. The next case,
  // with time left, has to leave it alone.
  EXPECT_EQ(l.word(0x1E8A), 0);
  EXPECT_EQ(l.ram[0x017B], 0x10);
  EXPECT_EQ(l.ram[0x016D], 0x2E);
  EXPECT_EQ(l.ram[0x016F], 0x4E);
  EXPECT_EQ(l.ram[0x0171], 0x8E);
  EXPECT_EQ(l.ram[0x0FC4], 6) << "the cycle phase does not advance";
  // The drivers leave the half index in direct page $08, where the colour setters pick it up with
  // LDX $08.
  EXPECT_EQ(l.word(0x0008), 1);

  // Countdown 2: one cycle step, colour math not limited by the window.
  const Case more = driver(0xEEBD, [](CpuState *) { put16(0x0F8C + 2, 2); });
  EXPECT_EQ(check(more), bank84({0xEEBD, 0xEEBD, 0xEEC6, 0xEEDE, 0xF107, 0xF107, 0xF119, 0xEEE1, 0xEEEA}));
  const Outcome m = run(more, Path::kTranslated);
  EXPECT_EQ(m.word(0x0F8E), 1);
  EXPECT_EQ(m.ram[0x0FC4], 7);
  EXPECT_EQ(m.ram[0x016D], kCycleRed[1]);
  EXPECT_EQ(m.ram[0x017B], 0x00);
  EXPECT_EQ(m.word(0x1E8A), 0x7777);

  // Countdown 0: only dp $08.
  const Case idle = driver(0xEEBD, [](CpuState *) { put16(0x0F8C + 2, 0); });
  EXPECT_EQ(check(idle), bank84({0xEEBD, 0xEEBD, 0xEEEA}));
  const Outcome i = run(idle, Path::kTranslated);
  for (const Event &e : i.writes())
    EXPECT_TRUE((e.addr & 0xFFFF) == 0x0008 || (e.addr & 0xFFFF) >= 0x01E0) << std::hex << e.addr;
}

TEST_F(DriverTest, ColourByRaceOrder) {
  struct Row {
    const char *what;
    uint16_t mode, order;
    Resumes resumes;
    uint16_t t;
    std::vector<uint8_t> rgb;
  };
  // The order is a byte offset into the jump table and is doubled for the order table, where each
  // order has two words: order 8 calls the fifth routine and gives t = 16. A mode word that is set
  // forces the cycle and t = 0, whatever the order.
  const Row rows[] = {
      {"mode word set", 1, 8, {0xEF8C, 0xEF8C, 0xEF94, 0xEF98, 0xF107, 0xF107, 0xF119, 0xEF9E, 0xEFAC, 0xEFE6}, 0,
       {kCycleRed[1], kCycleGreen[1], kCycleBlue[1]}},
      {"order 8: grey", 0, 8, {0xEF8C, 0xEF8C, 0xEF94, 0xEFA3, 0xF0F1, 0xF0F1, 0xEFA8, 0xEFAC, 0xEFE6}, 16,
       {0x2E, 0x4E, 0x8E}},
      {"order 2: pulse by $0D6E", 0, 2,
       {0xEF8C, 0xEF8C, 0xEF94, 0xEFA3, 0xF096, 0xF096, 0xF0A2, 0xF0A2, 0xEFA8, 0xEFAC, 0xEFE6}, 4,
       {0x20, 0x4D, 0x9F}},
      {"order 0: cycle", 0, 0, {0xEF8C, 0xEF8C, 0xEF94, 0xEFA3, 0xF107, 0xF107, 0xF119, 0xEFA8, 0xEFAC, 0xEFE6}, 0,
       {kCycleRed[1], kCycleGreen[1], kCycleBlue[1]}},
      {"order 14: grey", 0, 14, {0xEF8C, 0xEF8C, 0xEF94, 0xEFA3, 0xF0F1, 0xF0F1, 0xEFA8, 0xEFAC, 0xEFE6}, 28,
       {0x2E, 0x4E, 0x8E}},
      {"index 24: pulse by $0D6E through $F037", 0, 24,
       {0xEF8C, 0xEF8C, 0xEF94, 0xEFA3, 0xF037, 0xF037, 0xF043, 0xF043, 0xEFA8, 0xEFAC, 0xEFE6}, 48,
       {0x2C, 0x40, 0x80}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    const Case c = driver(0xEF8C, [=](CpuState *) {
      put16(0x002C, r.mode);
      put16(kSlot + 0xE6, r.order);
    });
    EXPECT_EQ(check(c), bank84(r.resumes));
    const Outcome o = run(c, Path::kTranslated);
    expect_update(o, r.t);
    EXPECT_EQ(std::vector<uint8_t>({o.ram[0x016D], o.ram[0x016F], o.ram[0x0171]}), r.rgb);
    EXPECT_EQ(o.word(0x0008), 1);
    EXPECT_EQ(o.cpu.m, 0);
  }
  // Order indexes 18 and 19 call $F092, which without a mode word acts as
  // $F096; odd indexes take the entry below (no listing: the ROM's JSR would
  // read a misaligned word).
  for (uint16_t order : {18, 19, 9}) {
    SCOPED_TRACE(order);
    const Outcome o = run(driver(0xEF8C, [=](CpuState *) { put16(kSlot + 0xE6, order); }), Path::kTranslated);
    // The pulse turns the preset green $4B into $4D, one less than the grey's $4E, so this one
    // byte tells which routine ran.
    const uint8_t green = order == 9 ? 0x4E : 0x4D;  // 9 takes entry 4, the grey
    EXPECT_EQ(o.ram[0x016F], green);
    EXPECT_TRUE(o.of(Ev::kCall).empty());
  }
  // A slot address with bit 15 set: only dp $08.
  const Case none = driver(0xEF8C, [](CpuState *) { put16(0x00CA, 0xFFFF); });
  EXPECT_EQ(check(none), bank84({0xEF8C, 0xEF8C, 0xEFE6}));
  const Outcome n = run(none, Path::kTranslated);
  for (const Event &e : n.writes())
    EXPECT_TRUE((e.addr & 0xFFFF) == 0x0008 || (e.addr & 0xFFFF) >= 0x01E0) << std::hex << e.addr;
  // An order index beyond the table runs the ROM word in the interpreter.
  const uint16_t word = 0x6EAE;  // the word at $F017 + $20: LDX $0D6E of $F037
  // The jump table has 16 words, so offset $20 reads the code behind it at $F037. Its first bytes
  // AE 6E give the word $6EAE. The stop list outlives the run and is emptied right after it.
  stops = {0x840000u | word};
  const Outcome far = run(driver(0xEF8C, [](CpuState *) { put16(kSlot + 0xE6, 0x20); }), Path::kTranslated);
  stops.clear();
  const std::vector<Event> calls = far.of(Ev::kCall);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].addr, 0x840000u | word);
  // The call at $EFA5 is three bytes long, which agrees with the resume point $EFA8 in the rows
  // above.
  EXPECT_EQ(calls[0].site, 0x84EFA5u);
}

TEST_F(DriverTest, Darkening) {
  struct Row {
    uint8_t before, after, coldata;
    Resumes resumes;
  };
  // The counter follows the same rule as $EE5A, with the block $EF68 showing up when it rises. The
  // HDMA addresses differ: they come from the order table, so the step from 0 to 1 needs no row
  // with a block of its own.
  const Row rows[] = {
      {71, 72, 0xF2, {0xEF5C, 0xEF5C, 0xEF68, 0xEF6D, 0xEFA8, 0xEFAC, 0xEFE6}},
      {0, 1, 0xE0, {0xEF5C, 0xEF5C, 0xEF68, 0xEF6D, 0xEFA8, 0xEFAC, 0xEFE6}},
      {72, 72, 0xF2, {0xEF5C, 0xEF5C, 0xEF6D, 0xEFA8, 0xEFAC, 0xEFE6}},
      {255, 255, 0xFF, {0xEF5C, 0xEF5C, 0xEF6D, 0xEFA8, 0xEFAC, 0xEFE6}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE((int)r.before);
    const Case c = driver(0xEF5C, [=](CpuState *) {
      put8(0x1E53C, r.before);
      // Order 6 is doubled to t = 12, the offset that the update check below expects.
      put16(kSlot + 0xE6, 6);
    });
    EXPECT_EQ(check(c), bank84(r.resumes));
    const Outcome o = run(c, Path::kTranslated);
    EXPECT_EQ(hdma(o, 0x7FE53C), r.after);
    for (uint16_t s : {0x016D, 0x016F, 0x0171}) EXPECT_EQ(o.ram[s], r.coldata);
    EXPECT_EQ(o.ram[0x016B], 0xAD);
    EXPECT_EQ(o.ram[0x017B], 0x20);
    expect_update(o, 12);
    EXPECT_EQ(o.cpu.y, 2) << "the player index";
  }
}

}  // namespace
}  // namespace gamekit
