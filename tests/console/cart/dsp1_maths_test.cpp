// Numeric primitives and the simple commands of the firmware-free DSP-1
// engine, called directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "console/cart/dsp1_hle.h"

namespace {

struct AngleCase {
  int16_t angle;
  int16_t sin, cos;
};

TEST(Dsp1Maths, SineAndCosineAtKnownAngles) {
  const AngleCase cases[] = {
      {0x0000, 0, 32767},
      {0x1000, 12539, 30273},
      {0x2000, 23170, 23170},
      {0x4000, 32767, 0},
      {static_cast<int16_t>(0x8000), 0, static_cast<int16_t>(0x8000)},
      // Negative angles mirror the sine and keep the cosine.
      {-0x1000, -12539, 30273},
      {-0x4000, -32767, 0},
  };
  for (const AngleCase &c : cases) {
    EXPECT_EQ(dsp1_sin(c.angle), c.sin) << "angle " << c.angle;
    EXPECT_EQ(dsp1_cos(c.angle), c.cos) << "angle " << c.angle;
  }
}

TEST(Dsp1Maths, SineInterpolatesWithinAStepAndStaysInRange) {
  // Between two table steps the low byte moves the value monotonically.
  int16_t prev = dsp1_sin(0x1000);
  for (int lo = 1; lo < 0x100; ++lo) {
    int16_t v = dsp1_sin(static_cast<int16_t>(0x1000 + lo));
    EXPECT_GE(v, prev) << lo;
    prev = v;
  }
  // Interpolation may run slightly past the next table entry, so the end of the step is allowed to
  // exceed it by 2.
  EXPECT_LE(prev, dsp1_sin(0x1100) + 2);
  // The odd stride of 97 keeps changing the low byte, so the sweep meets many positions between
  // table steps and not just the entries.
  for (int a = -32768; a < 32768; a += 97) {
    int16_t s = dsp1_sin(static_cast<int16_t>(a));
    int16_t c = dsp1_cos(static_cast<int16_t>(a));
    // The limits differ on purpose: the cosine reaches -32768 at the half turn, where this loop
    // starts, while the sine stops at -32767.
    EXPECT_GE(s, -32767);
    EXPECT_GE(c, -32768);
  }
}

// Input and output are both a 1.15 mantissa with a power of two. For 0x6000, which is 0.75, the
// result 21846 with exponent 1 is 0.6667 * 2 = 1.3333. Zero has no inverse and gives 0x7FFF with
// exponent 47, whatever e was.
struct InverseCase {
  int16_t c, e;
  int16_t mant, exp;
};

TEST(Dsp1Maths, InverseGivesMantissaAndExponent) {
  const InverseCase cases[] = {
      {0, 0, 0x7FFF, 47},
      {0, -9, 0x7FFF, 47},
      {0x6000, 0, 21846, 1},
      {100, 0, 20972, 9},
      {0x4000, 0, 0x7FFF, 1},
      {0x4000, 3, 0x7FFF, -2},
      {-0x4000, 0, -0x4000, 2},
      {static_cast<int16_t>(0x8000), 3, -0x4000, -2},
      {-0x6000, 0, -21846, 1},
      // Where the second refinement still moves the estimate.
      {16607, 0, 32328, 1},
      {-20983, 0, -25586, 1},
  };
  for (const InverseCase &c : cases) {
    int16_t m = 0, e = 0;
    inverse(c.c, c.e, &m, &e);
    EXPECT_EQ(m, c.mant) << "inverse(" << c.c << ", " << c.e << ")";
    EXPECT_EQ(e, c.exp) << "inverse(" << c.c << ", " << c.e << ")";
  }
}

TEST(Dsp1Maths, InverseTimesInputIsOne) {
  // m * 2^exp * c * 2^e should be close to 1 for every normalisable c.
  for (int c = 1; c < 32768; c += 37) {
    int16_t m, e;
    inverse(static_cast<int16_t>(c), 0, &m, &e);
    // c stays below 1.0, so its inverse is above 1 and the exponent is at least 1; the shift never
    // gets a negative count.
    double product = (m / 32768.0) * (c / 32768.0) * (1 << e);
    EXPECT_NEAR(product, 1.0, 0.002) << c;
  }
}

// The value is shifted left until bit 14 differs from the sign: 0x0123 moves 6 places to 0x48C0.
// Zero never gets there and reports 15, the same shift as -1.
struct Norm16Case {
  int16_t x, mant, shift;
};

TEST(Dsp1Maths, Norm16) {
  const Norm16Case cases[] = {
      {1, 0x4000, 14},
      {-1, static_cast<int16_t>(0x8000), 15},
      {0, 0, 15},
      {0x2000, 0x4000, 1},
      {0x4000, 0x4000, 0},
      {static_cast<int16_t>(0x8000), static_cast<int16_t>(0x8000), 0},
      {-2, static_cast<int16_t>(0x8000), 14},
      {0x0123, 0x48C0, 6},
  };
  for (const Norm16Case &c : cases) {
    int16_t m, s;
    norm16(c.x, &m, &s);
    EXPECT_EQ(m, c.mant) << c.x;
    EXPECT_EQ(s, c.shift) << c.x;
  }
}

// A positive exponent does not scale: any nonzero mantissa goes straight to the limit of its sign,
// so -5 with exponent 3 gives -32767 and not -40. Negative exponents shift right and round down,
// so -0x4000 at -15 is -1, but at -30 even a negative value becomes 0.
struct SatCase {
  int16_t m, e, want;
};

TEST(Dsp1Maths, Sat) {
  const SatCase cases[] = {
      {0x4000, 1, 0x7FFF},  {-5, 3, static_cast<int16_t>(0x8001)}, {0, 5, 0},
      {0x4000, 0, 0x4000},  {0x4000, -2, 0x1000}, {-0x4000, -2, -0x1000},
      {0x4000, -15, 0},     {-0x4000, -15, -1},   {0x4000, -16, 0},
      {-1, -30, 0},
  };
  for (const SatCase &c : cases) EXPECT_EQ(sat(c.m, c.e), c.want) << c.m << " e " << c.e;
}

struct Norm32Case {
  int32_t d;
  int16_t mant, shift;
};

TEST(Dsp1Maths, Norm32) {
  const Norm32Case cases[] = {
      // Highest bit 25: the low bits are taken back off the mantissa.
      {(1 << 25) + (1 << 11), 0x4000, 4},
      {1 << 29, 0x4000, 0},
      {1, 0x4000, 29},
      {-1, static_cast<int16_t>(0xFFFF), 30},
      {1 << 30, static_cast<int16_t>(0x0000), 30},
      {0, 0, 30},
      {-(1 << 20), static_cast<int16_t>(0x8000), 10},
  };
  for (const Norm32Case &c : cases) {
    int16_t m, j;
    norm32(c.d, &m, &j);
    EXPECT_EQ(j, c.shift) << c.d;
    // A shift of 30 means that no significant bit was found in positions 29 to 0, so the mantissa
    // carries no meaning and is not compared.
    if (j < 30) {
      EXPECT_EQ(m, c.mant) << c.d;
    }
  }
}

// The lengths of in and out also serve as the parameter and result counts, which must match the
// command's shape exactly.
struct CommandCase {
  const char *name;
  uint8_t command;
  std::vector<int16_t> in;
  std::vector<int16_t> out;
};

// Fractions multiply as 1.15, so 0x4000 * 0x4000 gives 0x2000. Command $08 returns twice the sum
// of squares with the low word first: 3 and 4 give 50, and two values of 0x4000 give 2^30, seen as
// 0 and 0x4000.
TEST(Dsp1Commands, SimpleCommands) {
  const CommandCase cases[] = {
      {"multiply", 0x00, {0x4000, 0x4000}, {0x2000}},
      {"multiply negative", 0x00, {-0x4000, 0x4000}, {-0x2000}},
      {"multiply or one", 0x20, {0x4000, 0x4000}, {0x2001}},
      {"rotate scale", 0x04, {0x4000, 0x4000}, {0x3FFF, 0}},
      {"rotate scale 45", 0x04, {0x2000, 0x7FFF}, {23169, 23169}},
      {"squared length", 0x08, {3, 4, 0}, {50, 0}},
      {"squared length carries", 0x08, {0x4000, 0x4000, 0}, {0, 0x4000}},
      {"rotate", 0x0C, {0x4000, 100, 200}, {199, -99}},
      {"rotate none", 0x0C, {0, 100, 200}, {99, 199}},
      {"inverse", 0x10, {0x6000, 0}, {21846, 1}},
      {"inverse of zero", 0x10, {0, 4}, {0x7FFF, 47}},
      {"distance", 0x18, {0x4000, 0, 0, 0}, {0x2000}},
      {"distance less", 0x18, {0x4000, 0x4000, 0, 0x4000}, {0x2000}},
      {"root 3 4 0", 0x28, {3, 4, 0}, {4}},
      {"root 100", 0x28, {100, 0, 0}, {98}},
      {"root 1000", 0x28, {1000, 0, 0}, {991}},
      {"root zero", 0x28, {0, 0, 0}, {0}},
      {"nothing", 0x80, {}, {}},
  };
  for (const CommandCase &c : cases) {
    int16_t in[7] = {};
    std::copy(c.in.begin(), c.in.end(), in);
    // Filled with a marker so that a result the command failed to write is not mistaken for a
    // correct zero.
    int16_t out[4] = {0x5555, 0x5555, 0x5555, 0x5555};
    int count = -1;
    ASSERT_TRUE(dsp1_hle_execute(c.command, in, static_cast<int>(c.in.size()), out, 4,
                                 &count))
        << c.name;
    ASSERT_EQ(count, static_cast<int>(c.out.size())) << c.name;
    for (size_t i = 0; i < c.out.size(); ++i) EXPECT_EQ(out[i], c.out[i]) << c.name << " O" << i;
  }
}

TEST(Dsp1Commands, SquareRootTracksTheTrueRoot) {
  // The chip's table root runs a few per cent low, never above the root.
  for (int x = 64; x < 29000; x += 123) {
    int16_t in[3] = {static_cast<int16_t>(x), static_cast<int16_t>(x / 3), 7};
    int16_t out[4];
    int n;
    ASSERT_TRUE(dsp1_hle_execute(0x28, in, 3, out, 4, &n)) << x;
    double want = std::sqrt(double(in[0]) * in[0] + double(in[1]) * in[1] + 49.0);
    EXPECT_LE(out[0], want + 1) << x;
    EXPECT_GE(out[0], want * 0.96 - 1) << x;
  }
}

TEST(Dsp1Commands, RefusedRequests) {
  int16_t in[7] = {};
  int16_t out[4];
  int n = 0;
  // A zeroed state holds no view, so the two commands that depend on one are refused even though
  // their counts are right.
  Dsp1HleState st = {};
  // Unsupported bytes, above and below $28.
  EXPECT_FALSE(dsp1_hle_execute(0x03, in, 0, out, 4, &n));
  EXPECT_FALSE(dsp1_hle_execute(0x30, in, 0, out, 4, &n));
  EXPECT_FALSE(dsp1_hle_execute(0xFF, in, 0, out, 4, &n));
  // Counts that do not match the table, too little room, absent arrays.
  EXPECT_FALSE(dsp1_hle_execute(0x00, in, 1, out, 4, &n));
  EXPECT_FALSE(dsp1_hle_execute(0x80, in, 1, out, 4, &n));
  EXPECT_FALSE(dsp1_hle_execute(0x04, in, 2, out, 1, &n));
  EXPECT_FALSE(dsp1_hle_execute(0x00, nullptr, 2, out, 4, &n));
  EXPECT_FALSE(dsp1_hle_execute(0x00, in, 2, nullptr, 4, &n));
  // The projection commands need a state, and $06/$0A a view in it.
  EXPECT_FALSE(dsp1_hle_execute(0x02, in, 7, out, 4, &n));
  EXPECT_FALSE(dsp1_hle_execute_state(&st, 0x06, in, 3, out, 4, &n));
  EXPECT_FALSE(dsp1_hle_execute_state(&st, 0x0A, in, 1, out, 4, &n));
  // $28 of a sum with no set bit in positions 29-0.
  int16_t big[3] = {static_cast<int16_t>(0x8000), 0, 0};
  // 0x8000 squared is exactly 2^30, whose only set bit is bit 30. This is the case where norm32
  // reports a shift of 30.
  EXPECT_FALSE(dsp1_hle_execute(0x28, big, 3, out, 4, &n));
}

TEST(Dsp1Commands, ShapeTable) {
  int unsupported = 0;
  for (int c = 0; c < 256; ++c) {
    int p = -1, r = -1;
    if (!dsp1_hle_command_shape(static_cast<uint8_t>(c), &p, &r)) {
      // The shape is not looked at after a refusal, since p and r mean nothing for an unsupported
      // byte.
      unsupported++;
      continue;
    }
    EXPECT_GE(p, 0);
    EXPECT_LE(p, 7);
    EXPECT_LE(r, 4);
  }
  // The twelve supported bytes are the nine in the simple command table plus $02, $06 and $0A.
  EXPECT_EQ(unsupported, 256 - 12);
  int p, r;
  // Either output pointer may be null when the caller wants only the other count.
  ASSERT_TRUE(dsp1_hle_command_shape(0x02, &p, nullptr));
  EXPECT_EQ(p, 7);
  ASSERT_TRUE(dsp1_hle_command_shape(0x06, nullptr, &r));
  EXPECT_EQ(r, 3);
}

}  // namespace
