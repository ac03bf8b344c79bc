// Firmware-free DSP-1 command engine: the maths state kept between commands,
// the engine block of the DSP-1 record, the command table and the numeric
// primitives (block floating point, sine, cosine, reciprocal).
#pragma once
#include <cstdint>

struct Dsp1;

// Maths state kept between commands: the view set up by command $02 and read
// by $06 and $0A. Snapshots store these 38 bytes as laid out here.
struct Dsp1HleState {
  int16_t sin_a, cos_a;    // turn angle
  int16_t sin_z, cos_z;    // tilt angle
  int16_t nx, ny, nz;      // view normal
  int16_t gx, gy, gz;      // eye point
  int16_t les_mant, les_exp, les;  // screen distance: mantissa, exponent, raw
  int16_t cz_mant, cz_exp;         // projection centre z, normalised
  int16_t les_cos_z;
  int16_t sec_z_mant, sec_z_exp;
  uint8_t valid;  // 1 after a successful $02
  uint8_t pad;
};
static_assert(sizeof(Dsp1HleState) == 38, "maths state block is 38 bytes");

enum Dsp1HlePhase : uint8_t {
  kDsp1HleIdle = 0,       // waiting for a command byte
  kDsp1HleParams = 1,     // receiving parameter words
  kDsp1HleResults = 2,    // delivering result words
  kDsp1HleStopped = 3,    // stopped on a command it cannot serve
};

// Engine block of the DSP-1 record; snapshots store these 104 bytes as laid
// out here (little-endian).
struct Dsp1Hle {
  Dsp1HleState math;
  int16_t inputs[7];
  int16_t outputs[4];
  uint8_t phase;
  uint8_t command;
  uint8_t input_count;
  uint8_t output_count;
  uint8_t input_pos;   // parameter bytes received
  uint8_t output_pos;  // result bytes delivered
  uint8_t wrote_during_output;
  uint8_t failed_command;
  uint32_t busy;  // DSP cycles until RQM rises again
  int16_t projection_params[7];  // parameters of the last $02
  uint8_t pad0[2];
  uint64_t last_access_master;
  uint8_t access_seen;
  uint8_t pad1[7];
};
static_assert(sizeof(Dsp1Hle) == 104, "engine block is 104 bytes");

// ---- The engine and its numeric primitives (dsp1_hle.cpp) ----

// Parameter and result word counts of a command byte; false when the engine
// does not serve it. Either out pointer may be null.
bool dsp1_hle_command_shape(uint8_t command, int *param_count, int *result_count);

// Runs one command on the given inputs. Fails for commands it does not
// serve, wrong input counts, too little output room, missing arrays, and for
// the projection commands without a state ($06 and $0A also without a view).
bool dsp1_hle_execute_state(Dsp1HleState *state, uint8_t command, const int16_t *inputs,
                            int input_count, int16_t *outputs, int output_capacity,
                            int *result_count);
bool dsp1_hle_execute(uint8_t command, const int16_t *inputs, int input_count,
                      int16_t *outputs, int output_capacity, int *result_count);
void dsp1_hle_state_reset(Dsp1HleState *state);

// DSP cycles before the first result of the command just run is readable.
uint32_t dsp1_hle_busy_after_params(const Dsp1Hle *hle);

// Numeric primitives. Angles are 16-bit turns ($8000 = half a turn); results
// are 1.15 fractions.
int16_t dsp1_sin(int16_t angle);
int16_t dsp1_cos(int16_t angle);
// Mantissa and exponent of 1 / (c * 2^e).
void inverse(int16_t coefficient, int16_t exponent, int16_t *out_coefficient,
             int16_t *out_exponent);
// Normalises a 16-bit word: mantissa and the left shift applied.
void norm16(int16_t x, int16_t *mantissa, int16_t *shift);
// Rescales a mantissa by 2^e, saturating for positive e.
int16_t sat(int16_t mantissa, int16_t exponent);
// Normalises a 32-bit value to a 16-bit mantissa and its shift.
void norm32(int32_t d, int16_t *mantissa, int16_t *shift);
// (a * b) >> 15, low 16 bits.
int16_t dsp1_mul(int16_t a, int16_t b);

// ---- Engine side of the DSP-1 record (dsp1.cpp) ----

bool dsp1_hle_run_command(Dsp1 *dsp);  // false when the command was refused
void dsp1_hle_fail(Dsp1 *dsp, uint8_t command);
