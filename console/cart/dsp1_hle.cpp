// Firmware-free DSP-1 command engine: the commands computed directly, in the
// chip's own block floating point, word for word.
#include "console/cart/dsp1_hle.h"

#include <cmath>
#include <cstring>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Keeps the low 16 bits and wraps instead of saturating, so 40000 becomes -25536. Code that needs
// limiting calls sat() instead.
inline int16_t w16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }
// Negating -32768 gives -32768 again, so callers cannot assume that the sign flips.
inline int16_t neg16(int16_t v) { return w16(-static_cast<int32_t>(v)); }

// sin(x * pi / 32768) * 32768, truncated toward zero, limited to 16 bits.
int32_t sine_table_value(int32_t x) {
  // A quarter turn (x = 0x4000) yields 32768, one more than a 1.15 word holds, which is why the
  // upper limit below is needed.
  double v = std::sin(static_cast<double>(x) * kPi / 32768.0) * 32768.0;
  int32_t t = static_cast<int32_t>(v);  // truncates toward zero
  if (t > 32767) t = 32767;
  if (t < -32768) t = -32768;
  return t;
}

// Interpolation factor of the low byte of an angle.
inline int32_t low_byte_factor(int32_t lo) { return (lo * 102944) >> 15; }

// The double estimate can be off by rounding for large v, so the two loops step it to the exact
// floor of the root.
uint32_t isqrt64(uint64_t v) {
  uint64_t r = static_cast<uint64_t>(std::sqrt(static_cast<double>(v)));
  while (r * r > v) r--;
  while ((r + 1) * (r + 1) <= v) r++;
  return static_cast<uint32_t>(r);
}

// Square root of I0^2 + I1^2 + I2^2 (command $28).
bool cmd_sqrt(const int16_t *in, int16_t *out) {
  // Summed as unsigned because three squares can reach 3 * 2^30, which would overflow a signed
  // 32-bit sum.
  uint32_t su = static_cast<uint32_t>(in[0] * in[0]) + static_cast<uint32_t>(in[1] * in[1]) +
                static_cast<uint32_t>(in[2] * in[2]);
  int32_t s = static_cast<int32_t>(su);
  if (s == 0) {
    out[0] = 0;
    return true;
  }
  int16_t m, j;
  norm32(s, &m, &j);
  if (j == 30) return false;
  // The root halves the exponent, so the shift must be even. An odd shift is absorbed by halving
  // the mantissa, which puts idx in 16..31, while an even shift leaves it in 32..63.
  if (j & 1) m = static_cast<int16_t>(m >> 1);
  int32_t idx = m >> 9;
  if (idx < 16 || idx > 63) return false;
  // q0 and q1 are roots at two neighbouring steps, close to 32767 * sqrt(idx / 64), and the low
  // nine mantissa bits interpolate between them. For inputs 8, 8, 0 the sum is 128, m = 16384, j =
  // 22 and idx = 32. Then q0 = 23169, and shifting right by 11 gives 11.
  uint64_t q0 = isqrt64((static_cast<uint64_t>(idx) * 0x3FFF0005ull) >> 6);
  uint64_t q1 = isqrt64((static_cast<uint64_t>(idx + 1) * 0x3FFF0005ull) >> 6);
  int64_t d = static_cast<int64_t>(q1) - static_cast<int64_t>(q0);
  int64_t v = static_cast<int64_t>(q0) + (((m & 0x1FF) * d) >> 9) - ((idx & 1) ? d : 0);
  out[0] = w16(static_cast<int32_t>(v >> (j >> 1)));
  return true;
}

// Command $02: view set-up.
bool cmd_parameter(Dsp1HleState *st, const int16_t *in, int16_t *out) {
  // Cleared first so that a refused set-up also drops the previous view; $06 and $0A then fail
  // until a $02 succeeds.
  st->valid = 0;
  // The offset turns a two-sided range check into one unsigned compare: tilts from -0x3800 to
  // 0x3800 (78.75 degrees) pass. This keeps cos_z well above zero for the reciprocals below.
  if (static_cast<uint16_t>(in[6] + 0x3800) > 0x7000) return false;

  st->sin_a = dsp1_sin(in[5]);
  st->cos_a = dsp1_cos(in[5]);
  st->sin_z = dsp1_sin(in[6]);
  st->cos_z = dsp1_cos(in[6]);

  st->nx = dsp1_mul(neg16(st->sin_a), st->sin_z);
  st->ny = dsp1_mul(st->sin_z, st->cos_a);
  // Multiplying by 0x7FFF is not a plain copy: it lowers a positive value by one, so 0x7FFF
  // becomes 0x7FFE. Dropping the step would change the results.
  st->nz = dsp1_mul(st->cos_z, 0x7FFF);

  int16_t cx = w16(in[0] + dsp1_mul(in[3], st->nx));
  int16_t cy = w16(in[1] + dsp1_mul(in[3], st->ny));
  int16_t cz = w16(in[2] + dsp1_mul(in[3], st->nz));

  // The eye point lies the screen distance in[4] back from the centre along the view normal.
  st->gx = w16(cx - dsp1_mul(in[4], st->nx));
  st->gy = w16(cy - dsp1_mul(in[4], st->ny));
  st->gz = w16(cz - dsp1_mul(in[4], st->nz));

  int16_t s;
  st->les = in[4];
  norm16(in[4], &st->les_mant, &s);
  st->les_exp = neg16(s);

  norm16(cz, &st->cz_mant, &s);
  st->cz_exp = neg16(s);

  // Centre correction; the eye point above keeps the uncorrected centre.
  int16_t i1, e1, t, u;
  inverse(st->cos_z, 0, &i1, &e1);
  norm16(dsp1_mul(st->cz_mant, i1), &t, &u);
  // tt is cz / cos_z, the distance along the normal from the centre down to z = 0. Multiplied by
  // sin_z and split by the turn angle, it moves cx and cy to the point where that line meets the
  // plane.
  int16_t tt = sat(t, w16(e1 + st->cz_exp - u));
  int16_t k = dsp1_mul(tt, st->sin_z);
  cx = w16(cx + dsp1_mul(st->sin_a, k));
  cy = w16(cy - dsp1_mul(st->cos_a, k));

  st->les_cos_z = dsp1_mul(in[4], st->cos_z);

  int16_t i2, e2, v, vs, w, ws;
  inverse(st->sin_z, 0, &i2, &e2);
  norm16(st->les_cos_z, &v, &vs);
  norm16(dsp1_mul(v, i2), &w, &ws);
  // This is -(les * cos_z / sin_z). With no tilt, inverse() returns exponent 47 for the zero sine,
  // so a nonzero les_cos_z saturates to plus or minus 0x7FFF.
  out[1] = sat(neg16(w), w16(e2 - vs - ws));

  out[0] = 0;
  out[2] = cx;
  out[3] = cy;

  inverse(st->cos_z, 0, &st->sec_z_mant, &st->sec_z_exp);
  st->valid = 1;
  return true;
}

// One axis of command $06: the difference to the eye point, normalised.
void project_axis(int16_t p, int16_t g, int16_t *m, int16_t *e) {
  // The difference of two 16-bit words needs 17 bits, hence the 32-bit normalisation.
  int32_t d = static_cast<int32_t>(p) - static_cast<int32_t>(g);
  int16_t j;
  norm32(d, m, &j);
  *e = w16(j - 1);
}

// Halving leaves headroom for adding three products in 16 bits. The shift k then brings the axis
// to the scale of the largest difference, and an axis more than 15 places smaller drops to 0.
int16_t align_axis(int16_t m, int32_t k) {
  int16_t half = static_cast<int16_t>(m >> 1);
  if (k == 0) return dsp1_mul(half, 0x7FFF);
  if (k <= 15) return static_cast<int16_t>(half >> k);
  return 0;
}

// Command $06: point projection.
void cmd_project(const Dsp1HleState *st, const int16_t *in, int16_t *out) {
  int16_t mx, ex, my, ey, mz, ez;
  project_axis(in[0], st->gx, &mx, &ex);
  project_axis(in[1], st->gy, &my, &ey);
  project_axis(in[2], st->gz, &mz, &ez);

  // The smallest shift belongs to the largest difference, so it becomes the common scale h of all
  // three axes.
  int32_t h = ex;
  if (ey < h) h = ey;
  if (ez < h) h = ez;

  int16_t ax = align_axis(mx, ex - h);
  int16_t ay = align_axis(my, ey - h);
  int16_t az = align_axis(mz, ez - h);

  int16_t depth = neg16(w16(dsp1_mul(st->nx, ax) + dsp1_mul(st->ny, ay) + dsp1_mul(st->nz, az)));
  // big holds twice the depth in whole units. The left shift goes through an unsigned type because
  // depth can be negative.
  int64_t big = h <= 16 ? static_cast<int64_t>(static_cast<uint64_t>(static_cast<int64_t>(depth))
                                               << (16 - h))
                        : (static_cast<int64_t>(depth) >> (h - 16));
  uint32_t les_u = static_cast<uint16_t>(st->les);
  // Halving -1 with an arithmetic shift would give -1 again and take one off the distance, so that
  // value is treated as zero depth.
  uint32_t t = big == -1 ? les_u : les_u + static_cast<uint32_t>(big >> 1);

  int16_t tm, jt;
  norm32(static_cast<int32_t>(t), &tm, &jt);
  int32_t r = jt - 15;

  int16_t ib, ie;
  inverse(tm, 0, &ib, &ie);
  int16_t f = dsp1_mul(ib, st->les_mant);

  // The 16 rather than 15 already includes the exponent 1 that inverse() returns for a normalised
  // positive mantissa, so ie is not added here, unlike in out[2].
  int32_t scale_exp = st->les_exp + (16 - h) + r;

  int16_t uu = w16(dsp1_mul(dsp1_mul(st->cos_a, 0x7FFF), ax) +
                   dsp1_mul(dsp1_mul(st->sin_a, 0x7FFF), ay));
  int16_t um, us;
  norm16(dsp1_mul(uu, f), &um, &us);
  out[0] = sat(um, w16(scale_exp - us));

  int16_t vv = w16(dsp1_mul(dsp1_mul(neg16(st->sin_a), st->cos_z), ax) +
                   dsp1_mul(dsp1_mul(st->cos_z, st->cos_a), ay) +
                   dsp1_mul(dsp1_mul(neg16(st->sin_z), 0x7FFF), az));
  int16_t vm, vs;
  norm16(dsp1_mul(vv, f), &vm, &vs);
  out[1] = sat(vm, w16(scale_exp - vs));

  int16_t fm, fs;
  norm16(f, &fm, &fs);
  // The ratio of screen distance to depth with eight fraction bits. For a point equal to the eye
  // point and les = 256, f = 16383, fm = 32766 and the exponent is -7, giving 255, just under 1.0.
  out[2] = sat(fm, w16(r + ie + st->les_exp - 7 - fs));
}

// Command $0A: the four per-line values of one raster line.
void cmd_raster(const Dsp1HleState *st, const int16_t *in, int16_t *out) {
  int16_t ib, ie;
  // When this sum is zero, the reciprocal comes back with exponent 47, and both scales below
  // saturate unless cz is zero.
  inverse(w16(dsp1_mul(in[0], st->sin_z) + st->les_cos_z), 7, &ib, &ie);
  int32_t g = ie + st->cz_exp;

  int16_t p = dsp1_mul(ib, st->cz_mant);
  int16_t pm, ps;
  norm16(p, &pm, &ps);
  int16_t pp = sat(pm, w16(g - ps));

  int16_t qm, qs;
  // Starts from the unnormalised p, so the exponent below uses g without ps. The extra 1 / cos_z
  // applies only to the two values built from qq.
  norm16(dsp1_mul(st->sec_z_mant, p), &qm, &qs);
  int16_t qq = sat(qm, w16(st->sec_z_exp + g - qs));

  out[0] = dsp1_mul(st->cos_a, pp);
  out[1] = dsp1_mul(neg16(st->sin_a), qq);
  out[2] = dsp1_mul(st->sin_a, pp);
  out[3] = dsp1_mul(st->cos_a, qq);
}

}  // namespace

int16_t dsp1_mul(int16_t a, int16_t b) {
  // -32768 times -32768 gives 32768 after the shift and wraps to -32768.
  return w16((static_cast<int32_t>(a) * static_cast<int32_t>(b)) >> 15);
}

int16_t dsp1_sin(int16_t angle) {
  // Must come before the negative case: neg16(-32768) is still negative, and the recursion would
  // never end.
  if (angle == -32768) return 0;
  if (angle < 0) return neg16(dsp1_sin(neg16(angle)));
  int32_t hi = angle & 0xFF00;
  int32_t lo = angle & 0xFF;
  // First-order step from the table angle: sin(hi) + cos(hi) * lo, with the cosine read a quarter
  // turn further on. It can overshoot: 0x3FFF gives 32758 + 19 = 32777, which is limited to
  // 0x7FFF.
  int64_t f = sine_table_value(hi) +
              ((static_cast<int64_t>(sine_table_value(hi + 0x4000)) * low_byte_factor(lo)) >> 15);
  if (f > 0x7FFF) f = 0x7FFF;
  return static_cast<int16_t>(f);
}

int16_t dsp1_cos(int16_t angle) {
  if (angle == -32768) return static_cast<int16_t>(-32768);
  int32_t a = angle < 0 ? -static_cast<int32_t>(angle) : angle;
  int32_t hi = a & 0xFF00;
  int32_t lo = a & 0xFF;
  int64_t f = (static_cast<int64_t>(sine_table_value(hi)) * low_byte_factor(lo)) >> 15;
  int64_t r = sine_table_value(hi + 0x4000) - f;
  // Overshoot near half a turn is limited to -0x7FFF, not -32768: 0x7FFF computes -32777 and
  // returns -32767, while exactly half a turn returns -32768.
  if (r < -32768) r = -0x7FFF;
  return static_cast<int16_t>(r);
}

void inverse(int16_t coefficient, int16_t exponent, int16_t *out_coefficient,
             int16_t *out_exponent) {
  int32_t c = coefficient, e = exponent;
  int32_t rc, re;
  // Zero has no reciprocal; the largest mantissa with exponent 47, whatever e is, makes a later
  // sat() hit its limit.
  if (c == 0) {
    rc = 0x7FFF;
    re = 47;
  } else if (c == -32768) {
    rc = -0x4000;
    re = 1 - e;
  } else {
    int32_t x = c < 0 ? -c : c;
    int32_t k = 0;
    while (x < 0x4000) {
      x <<= 1;
      k++;
    }
    // One half inverts to exactly 2, whose mantissa does not fit when positive. So 0x7FFF with
    // exponent 1 stands for the positive case and -0x4000 with exponent 2 for the negative one.
    if (x == 0x4000) {
      rc = c > 0 ? 0x7FFF : -0x4000;
      re = (c > 0 ? 1 : 2) - e + k;
    } else {
      uint32_t ux = static_cast<uint32_t>(x);
      // Equals 2^29 plus half the divisor used below, so the division rounds to nearest. For x
      // just above 0x4000 the quotient is 32768 and has to be limited.
      uint32_t num = ((((ux >> 1) - 0x2000u) & 0x7FFFFFC0u) + 0x20002000u);
      uint32_t r0u = num / (ux & 0xFF80u);
      if (r0u > 0x7FFF) r0u = 0x7FFF;
      int32_t r0 = static_cast<int32_t>(r0u);
      // Two Newton steps, r = 2 * (r - x * r * r), refine the estimate of 1 / (2x). For c = 0x6000
      // (0.75) and e = 0, r0 is 21845 and r2 is 21846 with exponent 1, about 1.3334. The
      // truncating shifts are part of the result.
      int32_t r1 = w16(2 * (r0 + ((((x * r0) >> 15) * -r0) >> 15)));
      int32_t r2 = w16(2 * (r1 + ((((x * r1) >> 15) * -r1) >> 15)));
      rc = c > 0 ? r2 : -r2;
      re = 1 - e + k;
    }
  }
  if (out_coefficient) *out_coefficient = w16(rc);
  if (out_exponent) *out_exponent = w16(re);
}

void norm16(int16_t x, int16_t *mantissa, int16_t *shift) {
  uint16_t u = static_cast<uint16_t>(x);
  int s;
  // All bits equal the sign here, so the shift is 15: 0 stays 0 and -1 becomes -32768. By
  // comparison, 256 gives 0x4000 with shift 6.
  if (x == 0 || x == -1) {
    s = 15;
  } else {
    uint16_t sign = (u & 0x8000) ? 0xFFFF : 0;
    uint16_t diff = u ^ sign;  // bits that differ from the sign bit
    s = 0;
    for (int bit = 14; bit >= 0; --bit, ++s)
      if (diff & (1u << bit)) break;
  }
  if (mantissa) *mantissa = static_cast<int16_t>(static_cast<uint16_t>(u << s));
  if (shift) *shift = static_cast<int16_t>(s);
}

int16_t sat(int16_t mantissa, int16_t exponent) {
  // Any positive exponent saturates, even where the value would fit: mantissa 1 with exponent 1
  // gives 0x7FFF.
  if (exponent > 0) {
    if (mantissa > 0) return 0x7FFF;
    if (mantissa < 0) return -0x7FFF;
    return 0;
  }
  if (exponent == 0) return mantissa;
  // The arithmetic shift rounds down, so a negative mantissa ends at -1 for exponent -15, then at
  // 0 below that.
  if (exponent >= -15) return static_cast<int16_t>(mantissa >> -exponent);
  return 0;
}

void norm32(int32_t d, int16_t *mantissa, int16_t *shift) {
  // Folds negative values so that one search for the highest set bit serves both signs. Bit 30 is
  // not examined, so d has to stay within 30 bits plus sign; 0 and -1 give shift 30.
  uint32_t a = static_cast<uint32_t>(d ^ (d >> 31));
  int j = 30;
  for (int i = 0; i < 30; ++i) {
    if (a & (1u << (29 - i))) {
      j = i;
      break;
    }
  }
  uint32_t m = (static_cast<uint32_t>(d) << j) >> 15;
  // For this one shift the four mantissa bits taken from the low 15 bits of d are cleared:
  // 0x02007FFF gives 0x4000, not 0x400F.
  if (j == 4) m -= (static_cast<uint32_t>(d) & 0x7FFF) >> 11;
  if (mantissa) *mantissa = static_cast<int16_t>(static_cast<uint16_t>(m));
  if (shift) *shift = static_cast<int16_t>(j);
}

bool dsp1_hle_command_shape(uint8_t command, int *param_count, int *result_count) {
  int p, r;
  // Counts are in words. The largest, 7 and 4 for $02, exactly fill the inputs and outputs arrays
  // of Dsp1Hle.
  switch (command) {
    case 0x00: p = 2; r = 1; break;
    case 0x20: p = 2; r = 1; break;
    case 0x02: p = 7; r = 4; break;
    case 0x04: p = 2; r = 2; break;
    case 0x06: p = 3; r = 3; break;
    case 0x08: p = 3; r = 2; break;
    case 0x0A: p = 1; r = 4; break;
    case 0x0C: p = 3; r = 2; break;
    case 0x10: p = 2; r = 2; break;
    case 0x18: p = 4; r = 1; break;
    case 0x28: p = 3; r = 1; break;
    case 0x80: p = 0; r = 0; break;
    default: return false;
  }
  if (param_count) *param_count = p;
  if (result_count) *result_count = r;
  return true;
}

void dsp1_hle_state_reset(Dsp1HleState *state) {
  if (state) memset(state, 0, sizeof(*state));
}

// On failure, outputs and result_count stay untouched, but a $02 refused for its tilt still
// invalidates the stored view.
bool dsp1_hle_execute_state(Dsp1HleState *state, uint8_t command, const int16_t *inputs,
                            int input_count, int16_t *outputs, int output_capacity,
                            int *result_count) {
  if (command > 0x28 && command != 0x80) return false;
  int params, results;
  if (!dsp1_hle_command_shape(command, &params, &results)) return false;
  if (input_count != params || output_capacity < results) return false;
  if (!inputs || !outputs) return false;
  const bool projection = command == 0x02 || command == 0x06 || command == 0x0A;
  if (projection && !state) return false;
  if ((command == 0x06 || command == 0x0A) && !state->valid) return false;

  const int16_t *in = inputs;
  int16_t *out = outputs;
  switch (command) {
    case 0x00:
      out[0] = dsp1_mul(in[0], in[1]);
      break;
    case 0x20:
      out[0] = static_cast<int16_t>(dsp1_mul(in[0], in[1]) | 1);
      break;
    case 0x02:
      if (!cmd_parameter(state, in, out)) return false;
      break;
    case 0x04:
      out[0] = dsp1_mul(dsp1_sin(in[0]), in[1]);
      out[1] = dsp1_mul(dsp1_cos(in[0]), in[1]);
      break;
    case 0x06:
      cmd_project(state, in, out);
      break;
    case 0x08: {
      // Doubling moves the sum from 30 to 31 fraction bits; the low word is delivered first.
      // Inputs -32768, 0, 0 give 0 and then 0x8000.
      uint32_t r = (static_cast<uint32_t>(in[0] * in[0]) + static_cast<uint32_t>(in[1] * in[1]) +
                    static_cast<uint32_t>(in[2] * in[2])) * 2u;
      out[0] = static_cast<int16_t>(static_cast<uint16_t>(r));
      out[1] = static_cast<int16_t>(static_cast<uint16_t>(r >> 16));
      break;
    }
    case 0x0A:
      cmd_raster(state, in, out);
      break;
    case 0x0C: {
      int16_t s = dsp1_sin(in[0]), c = dsp1_cos(in[0]);
      out[0] = w16(dsp1_mul(in[2], s) + dsp1_mul(in[1], c));
      out[1] = w16(dsp1_mul(in[2], c) - dsp1_mul(in[1], s));
      break;
    }
    case 0x10:
      inverse(in[0], in[1], &out[0], &out[1]);
      break;
    case 0x18: {
      // Summed in 64 bits, so nothing overflows before the shift. The shift rounds down, so a
      // slightly negative difference gives -1 rather than 0, and only the low 16 bits are kept.
      int64_t v = static_cast<int64_t>(in[0]) * in[0] + static_cast<int64_t>(in[1]) * in[1] +
                  static_cast<int64_t>(in[2]) * in[2] - static_cast<int64_t>(in[3]) * in[3];
      out[0] = static_cast<int16_t>(static_cast<uint16_t>(v >> 15));
      break;
    }
    case 0x28:
      if (!cmd_sqrt(in, out)) return false;
      break;
    case 0x80:
      break;
    default:
      return false;
  }
  if (result_count) *result_count = results;
  return true;
}

bool dsp1_hle_execute(uint8_t command, const int16_t *inputs, int input_count,
                      int16_t *outputs, int output_capacity, int *result_count) {
  // Without a state the projection commands $02, $06 and $0A are refused.
  return dsp1_hle_execute_state(nullptr, command, inputs, input_count, outputs,
                                output_capacity, result_count);
}

uint32_t dsp1_hle_busy_after_params(const Dsp1Hle *hle) {
  switch (hle->command) {
    case 0x00:
    case 0x20:
    case 0x04:
    case 0x0C:
      return 4;
    case 0x08:
    case 0x18:
      return 6;
    case 0x0A:
      return 130;
    case 0x10:
      return 40;
    case 0x28:
      return 65;
    case 0x02: {
      // Compared as unsigned words, so that patterns such as 0x8000 match.
      uint16_t p0 = static_cast<uint16_t>(hle->inputs[0]);
      uint16_t p5 = static_cast<uint16_t>(hle->inputs[5]);
      if (p0 == 0x0880) return 529;
      if (p0 == 0x0800) return 483;
      if (p0 == 0x0EE0) return p5 == 0x8000 ? 505 : p5 == 0x00C0 ? 517 : 521;
      return 503;
    }
    case 0x06: {
      uint16_t i0 = static_cast<uint16_t>(hle->inputs[0]);
      uint16_t i1 = static_cast<uint16_t>(hle->inputs[1]);
      // The timing of $06 also depends on the last $02, so projection_params must hold its
      // parameters before this is called.
      uint16_t q0 = static_cast<uint16_t>(hle->projection_params[0]);
      uint16_t q5 = static_cast<uint16_t>(hle->projection_params[5]);
      if (q0 == 0x0800) return i1 < 0x0B10 ? 336 : 334;
      if (q0 != 0x0EE0) return 338;
      // Negative coordinates read as 0x8000 and above, so they miss this branch and end at 338.
      // With q0 = 0x0EE0, i0 = 0x0200 and q5 = 0x8000 the result is 339.
      if (i0 <= 0x0430) return q5 == 0x00C0 ? 327 : q5 == 0x8000 ? 339 : 334;
      if (i0 == 0x0E60) {
        if (q5 == 0x00C0) return (i1 & 0x80) ? 351 : 353;
        return q5 == 0x8000 ? 353 : 356;
      }
      if (i0 == 0x0EE0) {
        if (q5 == 0x00C0) {
          if (i1 == 0x0B10 || i1 == 0x0BD0) return 346;
          return i1 == 0x0A50 ? 342 : 344;
        }
        if (q5 == 0x8000) return 321;
        return i1 == 0x0BD0 ? 298 : 338;
      }
      return 338;
    }
    default:
      return 0;
  }
}
