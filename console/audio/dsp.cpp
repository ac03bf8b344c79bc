#include "console/audio/dsp.h"

#include <bit>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "console/audio/audio_trace_dsp.h"
#include "console/audio/dsp_shadow.h"
#include "console/saveload.h"

static_assert(std::endian::native == std::endian::little, "echo frames are read as one word");

// Envelope and noise periods in samples, indexed by the 5-bit rate.
const uint16_t rateValues[32] = {
    0,   2048, 1536, 1280, 1024, 768, 640, 512, 384, 320, 256, 192, 160, 128, 96, 80,
    64,  48,   40,   32,   24,   20,  16,  12,  10,  8,   6,   5,   4,   3,   2,  1,
};

// The chip's Gaussian interpolation table. For a phase f the four taps are
// entries 255-f, 511-f, 256+f and f; they add up to 2047-2049.
constexpr int16_t gaussValues[512] = {
       0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
       1,    1,    1,    1,    1,    1,    1,    1,    1,    1,    1,    2,    2,    2,    2,    2,
       2,    2,    3,    3,    3,    3,    3,    4,    4,    4,    4,    4,    5,    5,    5,    5,
       6,    6,    6,    6,    7,    7,    7,    8,    8,    8,    9,    9,    9,   10,   10,   10,
      11,   11,   11,   12,   12,   13,   13,   14,   14,   15,   15,   15,   16,   16,   17,   17,
      18,   19,   19,   20,   20,   21,   21,   22,   23,   23,   24,   24,   25,   26,   27,   27,
      28,   29,   29,   30,   31,   32,   32,   33,   34,   35,   36,   36,   37,   38,   39,   40,
      41,   42,   43,   44,   45,   46,   47,   48,   49,   50,   51,   52,   53,   54,   55,   56,
      58,   59,   60,   61,   62,   64,   65,   66,   67,   69,   70,   71,   73,   74,   76,   77,
      78,   80,   81,   83,   84,   86,   87,   89,   90,   92,   94,   95,   97,   99,  100,  102,
     104,  106,  107,  109,  111,  113,  115,  117,  118,  120,  122,  124,  126,  128,  130,  132,
     134,  137,  139,  141,  143,  145,  147,  150,  152,  154,  156,  159,  161,  163,  166,  168,
     171,  173,  175,  178,  180,  183,  186,  188,  191,  193,  196,  199,  201,  204,  207,  210,
     212,  215,  218,  221,  224,  227,  230,  233,  236,  239,  242,  245,  248,  251,  254,  257,
     260,  263,  267,  270,  273,  276,  280,  283,  286,  290,  293,  297,  300,  304,  307,  311,
     314,  318,  321,  325,  328,  332,  336,  339,  343,  347,  351,  354,  358,  362,  366,  370,
     374,  378,  381,  385,  389,  393,  397,  401,  405,  410,  414,  418,  422,  426,  430,  434,
     439,  443,  447,  451,  456,  460,  464,  469,  473,  477,  482,  486,  491,  495,  499,  504,
     508,  513,  517,  522,  527,  531,  536,  540,  545,  550,  554,  559,  563,  568,  573,  577,
     582,  587,  592,  596,  601,  606,  611,  615,  620,  625,  630,  635,  640,  644,  649,  654,
     659,  664,  669,  674,  678,  683,  688,  693,  698,  703,  708,  713,  718,  723,  728,  732,
     737,  742,  747,  752,  757,  762,  767,  772,  777,  782,  787,  792,  797,  802,  806,  811,
     816,  821,  826,  831,  836,  841,  846,  851,  855,  860,  865,  870,  875,  880,  884,  889,
     894,  899,  904,  908,  913,  918,  923,  927,  932,  937,  941,  946,  951,  955,  960,  965,
     969,  974,  978,  983,  988,  992,  997, 1001, 1005, 1010, 1014, 1019, 1023, 1027, 1032, 1036,
    1040, 1045, 1049, 1053, 1057, 1061, 1066, 1070, 1074, 1078, 1082, 1086, 1090, 1094, 1098, 1102,
    1106, 1109, 1113, 1117, 1121, 1125, 1128, 1132, 1136, 1139, 1143, 1146, 1150, 1153, 1157, 1160,
    1164, 1167, 1170, 1174, 1177, 1180, 1183, 1186, 1190, 1193, 1196, 1199, 1202, 1205, 1207, 1210,
    1213, 1216, 1219, 1221, 1224, 1227, 1229, 1232, 1234, 1237, 1239, 1241, 1244, 1246, 1248, 1251,
    1253, 1255, 1257, 1259, 1261, 1263, 1265, 1267, 1269, 1270, 1272, 1274, 1275, 1277, 1279, 1280,
    1282, 1283, 1284, 1286, 1287, 1288, 1290, 1291, 1292, 1293, 1294, 1295, 1296, 1297, 1297, 1298,
    1299, 1300, 1300, 1301, 1302, 1302, 1303, 1303, 1303, 1304, 1304, 1304, 1304, 1304, 1305, 1305,
};

// The save block is the record from regs to the end, byte for byte.
static_assert(sizeof(DspVoice) == 86);
static_assert(offsetof(DspVoice, decode_buf) == 6 && offsetof(DspVoice, srcn) == 44);
static_assert(offsetof(DspVoice, brr_addr) == 46 && offsetof(DspVoice, brr_prev1) == 50);
static_assert(offsetof(DspVoice, rate_period) == 56 && offsetof(DspVoice, env_state) == 66);
static_assert(offsetof(DspVoice, sustain_level) == 68 && offsetof(DspVoice, direct_gain_value) == 74);
static_assert(offsetof(DspVoice, envelope) == 76 && offsetof(DspVoice, output) == 80);
static_assert(offsetof(DspVoice, echo_on) == 84);
static_assert(offsetof(Dsp, regs) == 16);
static_assert(offsetof(Dsp, dir_page) - 16 == 816 && offsetof(Dsp, noise_sample) - 16 == 824);
static_assert(offsetof(Dsp, echo_base) - 16 == 834 && offsetof(Dsp, fir_coeff) - 16 == 843);
static_assert(offsetof(Dsp, fir_buf_l) - 16 == 852 && offsetof(Dsp, ring) - 16 == 884);
static_assert(offsetof(Dsp, ring) + offsetof(DspOutputRing, write) - 16 == 33652);
static_assert(offsetof(Dsp, quiet_voices) - offsetof(Dsp, regs) == kDspSaveBlockBytes);
static_assert(sizeof(DspOutputRing) == kDspRingBlockBytes);

namespace {

constexpr uint32_t kRingMask = kDspRingFrames - 1;

// The value in range is the usual case (the mixes clamp at every voice):
// one unsigned compare for it.
inline int clamp16(int v) {
  if ((uint32_t)v + 32768u <= 0xFFFFu) [[likely]]
    return v;
  return v < 0 ? -32768 : 32767;
}

inline uint16_t ram_word(const uint8_t *ram, uint16_t adr) {
  return (uint16_t)(ram[adr] | (ram[(uint16_t)(adr + 1)] << 8));
}

// Directory entry of a voice: start address, then loop address.
inline uint16_t dir_entry(const Dsp *dsp, const DspVoice *v, int loop) {
  return ram_word(dsp->ram, (uint16_t)(dsp->dir_page + 4 * v->srcn + 2 * loop));
}

// The sixteen nibbles of a block's eight data bytes (byte i in bits 8i to
// 8i + 7), two from each byte, high one first, each sign-extended and
// scaled by the block's shift: (n << shift) >> 1 for shifts up to 12, and
// -2048 or 0 (n < 0 or not) above 12. Every value lies within 15 bits.
inline void brr_scaled(uint64_t bytes, int shift, int16_t out[16]) {
#if defined(__SSE2__)
  const __m128i b = _mm_cvtsi64_si128((long long)bytes);
  const __m128i v = _mm_unpacklo_epi8(b, b);  // lane k: byte k in both halves
  const __m128i hi = _mm_srai_epi16(v, 12), lo = _mm_srai_epi16(_mm_slli_epi16(v, 4), 12);
  __m128i n0 = _mm_unpacklo_epi16(hi, lo), n1 = _mm_unpackhi_epi16(hi, lo);
  if (shift <= 12) {
    // (n << shift) fits 16 bits for shifts up to 12.
    const __m128i count = _mm_cvtsi32_si128(shift);
    n0 = _mm_srai_epi16(_mm_sll_epi16(n0, count), 1);
    n1 = _mm_srai_epi16(_mm_sll_epi16(n1, count), 1);
  } else {
    const __m128i low = _mm_set1_epi16(-2048);
    n0 = _mm_and_si128(_mm_srai_epi16(n0, 15), low);
    n1 = _mm_and_si128(_mm_srai_epi16(n1, 15), low);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i *>(out), n0);
  _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 8), n1);
#else
  for (int i = 0; i < 16; i++) {
    const int b = (int)(bytes >> (8 * (i >> 1))) & 0xFF;
    const int n = (int8_t)((i & 1) ? b << 4 : b) >> 4;  // -8..7
    out[i] = (int16_t)(shift <= 12 ? (n << shift) >> 1 : n < 0 ? -2048 : 0);
  }
#endif
}

// Moves to the next 16-sample block of a voice, following the end and loop
// flags of the block just finished. (Not inline: a voice needs it every few
// samples at most, and the voice loop stays small without it.)
[[gnu::noinline]] void decode_next_block(Dsp *dsp, DspVoice *v, int ch) {
  const uint8_t *ram = dsp->ram;
  v->decode_buf[0] = v->decode_buf[16];
  v->decode_buf[1] = v->decode_buf[17];
  v->decode_buf[2] = v->decode_buf[18];
  if (v->brr_flags & 1) {
    v->brr_addr = dir_entry(dsp, v, 1);
    if (v->brr_flags == 1) {
      v->env_state = 4;
      v->envelope = 0;
    }
    dsp->regs[0x7C] |= (uint8_t)(1 << ch);
  }
  // The address and the samples in locals: the stores into the block
  // would otherwise be taken to change the voice's address.
  uint16_t adr = v->brr_addr;
  const uint8_t h = ram[adr++];
  v->brr_flags = h & 3;
  // The block's eight data bytes as one word, byte i in bits 8i-8i+7 (one
  // load unless the block wraps at the end of audio RAM).
  uint64_t bytes = 0;
  if (adr <= 0x10000 - 8) {
    uint8_t b[8];
    memcpy(b, ram + adr, 8);
    for (int i = 0; i < 8; i++) bytes |= (uint64_t)b[i] << (8 * i);
  } else {
    for (int i = 0; i < 8; i++) bytes |= (uint64_t)ram[(uint16_t)(adr + i)] << (8 * i);
  }
  v->brr_addr = (uint16_t)(adr + 8);
  int16_t *out = v->decode_buf + 3;
  const int filter = (h >> 2) & 3;
  if (filter == 0) {
    // Without a filter the scaled nibbles are the samples (within 15 bits).
    brr_scaled(bytes, h >> 4, out);
    v->brr_prev1 = out[15];
    v->brr_prev2 = out[14];
    return;
  }
  // The scaled nibbles in place, each read back as the filter reaches it.
  brr_scaled(bytes, h >> 4, out);
  int p1 = v->brr_prev1, p2 = v->brr_prev2;
  // One loop for each filter, so that the loop does not test it.
  auto run = [&](auto filter_of) __attribute__((always_inline)) {
    constexpr int kFilter = decltype(filter_of)::value;
#pragma GCC unroll 16
    for (int i = 0; i < 16; i++) {
      int s = out[i];
      if (kFilter == 1) s += p1 + ((-p1) >> 4);
      if (kFilter == 2) s += 2 * p1 + ((-3 * p1) >> 5) - p2 + (p2 >> 4);
      if (kFilter == 3) s += 2 * p1 + ((-13 * p1) >> 6) - p2 + ((3 * p2) >> 4);
      s = (int16_t)(clamp16(s) << 1) >> 1;  // 15 bits: bit 15 follows bit 14
      out[i] = (int16_t)s;
      p2 = p1;
      p1 = s;
    }
  };
  switch (filter) {
    case 1: run(std::integral_constant<int, 1>{}); break;
    case 2: run(std::integral_constant<int, 2>{}); break;
    default: run(std::integral_constant<int, 3>{}); break;
  }
  v->brr_prev1 = (int16_t)p1;
  v->brr_prev2 = (int16_t)p2;
}

// One count towards the next envelope step; true when the step is due.
inline bool rate_tick(DspVoice *v, uint16_t period) {
  uint16_t c = (uint16_t)(v->rate_counter + 1);
  if (c < period) {
    v->rate_counter = c;
    return false;
  }
  v->rate_counter = 0;
  return true;
}

inline uint16_t exp_decrease(uint16_t e) {
  if (e == 0) return 0;
  int d = e - 1;
  return (uint16_t)(d - (d >> 8));
}

// Key-off or key-on on an even sample.
[[gnu::noinline]] void key_event(Dsp *dsp, DspVoice *v) {
  if (v->key_off) {
    v->env_state = 4;
  } else if (v->key_on) {
    v->key_on = 0;
    v->brr_flags = 0;
    v->brr_addr = dir_entry(dsp, v, 0);
    memset(v->decode_buf, 0, sizeof v->decode_buf);
    v->envelope = 0;
    v->env_state = 0;
  }
}

// even_sample and reset: the record's, read once for the sample. True
// when the envelope is steady: the step changed nothing but what it sets
// again every later sample until a register write or a reset (a rate of 0
// or a direct GAIN, with no key-on or key-off waiting).
[[gnu::always_inline]] inline bool envelope_step(Dsp *dsp, DspVoice *v, bool even_sample, bool reset) {
  if (even_sample && (v->key_off | v->key_on)) key_event(dsp, v);
  if (reset) {
    v->env_state = 4;
    v->envelope = 0;
  }
  if (v->env_state == 4) {
    v->envelope = v->envelope >= 8 ? (uint16_t)(v->envelope - 8) : 0;
    return false;
  }
  if (!v->use_gain) {
    int st = v->env_state < 2 ? v->env_state : 2;
    uint16_t period = v->rate_period[st];
    if (period == 0) return !(v->key_off | v->key_on);
    if (!rate_tick(v, period)) return false;
    if (st == 0) {
      int e = v->envelope + (v->rate_period[0] == 1 ? 1024 : 32);
      if (e >= 0x800) e = 0x7FF;
      v->envelope = (uint16_t)e;
      if (e >= 0x7E0) v->env_state = 1;
    } else {
      v->envelope = exp_decrease(v->envelope);
      if (st == 1 && v->envelope < v->sustain_level) v->env_state = 2;
    }
    return false;
  }
  if (v->direct_gain) {
    v->envelope = v->direct_gain_value;
    return !(v->key_off | v->key_on);
  }
  uint16_t period = v->rate_period[3];
  if (period == 0) return !(v->key_off | v->key_on);
  if (!rate_tick(v, period)) return false;
  int e = v->envelope;
  switch (v->gain_mode & 3) {
    case 0: e = e >= 32 ? e - 32 : 0; break;
    case 1: e = exp_decrease((uint16_t)e); break;
    case 2: e = e + 32 > 0x7FF ? 0x7FF : e + 32; break;
    default:
      e += e < 0x600 ? 32 : 8;
      if (e > 0x7FF) e = 0x7FF;
      break;
  }
  v->envelope = (uint16_t)e;
  if (v->env_state == 0 && e >= 0x7E0)
    v->env_state = 1;
  else if (v->env_state == 1 && e < v->sustain_level)
    v->env_state = 2;
  return false;
}

}  // namespace

Dsp *dsp_init(uint8_t *apu_ram) {
  Dsp *dsp = (Dsp *)calloc(1, sizeof(Dsp));
  if (!dsp) return nullptr;
  dsp->ram = apu_ram;
  dsp->shadow = dsp_shadow_create();
  return dsp;
}

void dsp_free(Dsp *dsp) {
  if (!dsp) return;
  dsp_shadow_free(dsp->shadow);
  free(dsp);
}

void dsp_reset(Dsp *dsp) {
  if (!dsp) return;
  uint8_t *ram = dsp->ram;
  DspShadow *shadow = dsp->shadow;
  memset(dsp, 0, sizeof(Dsp));
  dsp->ram = ram;
  dsp->shadow = shadow;
  dsp->regs[0x7C] = 0xFF;
  // FLG reads back what is in force: reset, mute and echo writes off.
  dsp->regs[0x6C] = 0xE0;
  dsp->mute = 1;
  dsp->reset = 1;
  dsp->noise_sample = -16384;
  dsp->echo_delay = 1;
  dsp->echo_remaining = 1;
}

uint8_t dsp_read(Dsp *dsp, uint8_t reg) { return dsp->regs[reg & 0x7F]; }

void dsp_write(Dsp *dsp, uint8_t reg, uint8_t val) {
  audio_trace_on_reg_write(reg, val);
  if (reg >= 0x80) return;
  dsp->quiet_voices = 0;
  dsp->steady_envelopes = 0;
  if ((reg & 0xE) == 0 || reg == 0x2D || reg == 0x3D || reg == 0x4D) dsp->mix_vols_ready = 0;
  dsp->regs[reg] = reg == 0x7C ? 0 : val;
  int x = reg >> 4;
  DspVoice *v = &dsp->voice[x];
  switch (reg & 15) {
    case 0x0: v->vol_l = (int8_t)val; break;
    case 0x1: v->vol_r = (int8_t)val; break;
    case 0x2: v->pitch = (uint16_t)((v->pitch & 0x3F00) | val); break;
    case 0x3: v->pitch = (uint16_t)((v->pitch & 0x00FF) | ((val & 0x3F) << 8)); break;
    case 0x4: v->srcn = val; break;
    case 0x5:
      v->rate_period[0] = rateValues[2 * (val & 15) + 1];
      v->rate_period[1] = rateValues[2 * ((val >> 4) & 7) + 16];
      v->use_gain = !(val & 0x80);
      break;
    case 0x6:
      v->rate_period[2] = rateValues[val & 0x1F];
      v->sustain_level = (uint16_t)(((val >> 5) + 1) * 256);
      break;
    case 0x7:
      v->direct_gain = !(val & 0x80);
      if (val & 0x80) {
        v->gain_mode = (val >> 5) & 3;
        v->rate_period[3] = rateValues[val & 0x1F];
      } else {
        v->direct_gain_value = (uint16_t)(val * 16);
      }
      break;
    case 0xC:
      switch (x) {
        case 0: dsp->master_vol_l = (int8_t)val; break;
        case 1: dsp->master_vol_r = (int8_t)val; break;
        case 2: dsp->echo_vol_l = (int8_t)val; break;
        case 3: dsp->echo_vol_r = (int8_t)val; break;
        case 4:
          for (int i = 0; i < 8; i++) dsp->voice[i].key_on = (val >> i) & 1;
          break;
        case 5:
          for (int i = 0; i < 8; i++) dsp->voice[i].key_off = (val >> i) & 1;
          break;
        case 6:
          dsp->reset = (val >> 7) & 1;
          dsp->mute = (val >> 6) & 1;
          dsp->echo_writes = !(val & 0x20);
          dsp->noise_period = rateValues[val & 0x1F];
          break;
        default: break;  // ENDX: cleared above
      }
      break;
    case 0xD:
      switch (x) {
        case 0: dsp->echo_feedback = (int8_t)val; break;
        case 2:
          for (int i = 0; i < 8; i++) dsp->voice[i].pitch_mod = (val >> i) & 1;
          break;
        case 3:
          for (int i = 0; i < 8; i++) dsp->voice[i].use_noise = (val >> i) & 1;
          break;
        case 4:
          for (int i = 0; i < 8; i++) dsp->voice[i].echo_on = (val >> i) & 1;
          break;
        case 5: dsp->dir_page = (uint16_t)(val << 8); break;
        case 6: dsp->echo_base = (uint16_t)(val << 8); break;
        case 7: dsp->echo_delay = (val & 15) ? (uint16_t)((val & 15) * 512) : 1; break;
        default: break;
      }
      break;
    case 0xF: dsp->fir_coeff[x] = (int8_t)val; break;
    default: break;  // ENVX, OUTX and the unused slots are only stored
  }
}

// The seven older taps wrap at 16 bits as they are added; addition that
// wraps does not care about order, so the taps are read as one run, oldest
// first, from a doubled copy of the ring instead of slot by slot through a
// wrapped index, summed wide and wrapped once.
int dsp_echoFir(const int16_t *buf, const int8_t *coeff, int newest) {
  int16_t twice[16];
  memcpy(twice, buf, 8 * sizeof *buf);
  memcpy(twice + 8, buf, 8 * sizeof *buf);
  const int16_t *run = twice + (newest & 7) + 1;  // run[7] is the newest
#if defined(__SSE2__)
  // The eight products at once, each 32 bits wide and shifted on its own.
  __m128i x, c8 = _mm_setzero_si128();
  memcpy(&x, run, sizeof x);
  memcpy(&c8, coeff, 8);
  const __m128i c = _mm_srai_epi16(_mm_unpacklo_epi8(c8, c8), 8);
  const __m128i lo = _mm_mullo_epi16(x, c), hi = _mm_mulhi_epi16(x, c);
  const __m128i taps03 = _mm_srai_epi32(_mm_unpacklo_epi16(lo, hi), 6);
  const __m128i taps47 = _mm_srai_epi32(_mm_unpackhi_epi16(lo, hi), 6);
  __m128i sum = _mm_add_epi32(taps03, taps47);
  sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0x4E));
  sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0xB1));
  const int all = _mm_cvtsi128_si32(sum);
  const int last = _mm_cvtsi128_si32(_mm_shuffle_epi32(taps47, 0xFF));
#else
  int all = 0;
  for (int k = 0; k < 8; k++) all += (run[k] * coeff[k]) >> 6;
  const int last = (run[7] * coeff[7]) >> 6;
#endif
  return clamp16((int16_t)(all - last) + last) & ~1;
}

// dsp_echoFirPair, inline in dsp_cycle. With SSE2 the coefficients turn
// instead of the history: slot j takes the coefficient of its age, entry
// 7 - newest + j of the coefficients twice over, the newest's (7) left out
// and added after the wrap.
[[gnu::always_inline]] static inline void echo_fir_pair(const int16_t *buf_l, const int16_t *buf_r,
                                                        const int8_t *coeff, int newest, int *fir_l, int *fir_r) {
#if defined(__SSE2__)
  newest &= 7;
  const __m128i c8 = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(coeff));
  const __m128i older_taps = _mm_setr_epi16(-1, -1, -1, -1, -1, -1, -1, 0);
  const __m128i c = _mm_and_si128(_mm_srai_epi16(_mm_unpacklo_epi8(c8, c8), 8), older_taps);
  alignas(16) int16_t twice[16];
  _mm_store_si128(reinterpret_cast<__m128i *>(twice), c);
  _mm_store_si128(reinterpret_cast<__m128i *>(twice + 8), c);
  const __m128i cr = _mm_loadu_si128(reinterpret_cast<const __m128i *>(twice + 7 - newest));
  const __m128i xl = _mm_loadu_si128(reinterpret_cast<const __m128i *>(buf_l));
  const __m128i xr = _mm_loadu_si128(reinterpret_cast<const __m128i *>(buf_r));
  const __m128i lo_l = _mm_mullo_epi16(xl, cr), hi_l = _mm_mulhi_epi16(xl, cr);
  const __m128i lo_r = _mm_mullo_epi16(xr, cr), hi_r = _mm_mulhi_epi16(xr, cr);
  const __m128i sl = _mm_add_epi32(_mm_srai_epi32(_mm_unpacklo_epi16(lo_l, hi_l), 6),
                                   _mm_srai_epi32(_mm_unpackhi_epi16(lo_l, hi_l), 6));
  const __m128i sr = _mm_add_epi32(_mm_srai_epi32(_mm_unpacklo_epi16(lo_r, hi_r), 6),
                                   _mm_srai_epi32(_mm_unpackhi_epi16(lo_r, hi_r), 6));
  // Lanes 0 and 1: the seven older taps of left and right.
  const __m128i pairs = _mm_add_epi32(_mm_unpacklo_epi32(sl, sr), _mm_unpackhi_epi32(sl, sr));
  const uint64_t older = (uint64_t)_mm_cvtsi128_si64(_mm_add_epi32(pairs, _mm_srli_si128(pairs, 8)));
  const int c7 = coeff[7];
  *fir_l = clamp16((int16_t)older + ((buf_l[newest] * c7) >> 6)) & ~1;
  *fir_r = clamp16((int16_t)(older >> 32) + ((buf_r[newest] * c7) >> 6)) & ~1;
#else
  *fir_l = dsp_echoFir(buf_l, coeff, newest);
  *fir_r = dsp_echoFir(buf_r, coeff, newest);
#endif
}

void dsp_echoFirPair(const int16_t *buf_l, const int16_t *buf_r, const int8_t *coeff, int newest, int *fir_l,
                     int *fir_r) {
  echo_fir_pair(buf_l, buf_r, coeff, newest, fir_l, fir_r);
}

// The four taps of each phase f side by side, in the order of the samples
// they weigh, oldest first; with SSE2, 16 times over (at most 20,880).
constexpr auto kGaussTaps = [] {
  struct Table {
    int16_t of[256][4];
  } t{};
#if defined(__SSE2__)
  constexpr int kScale = 16;
#else
  constexpr int kScale = 1;
#endif
  for (int f = 0; f < 256; f++) {
    t.of[f][0] = (int16_t)(kScale * gaussValues[255 - f]);
    t.of[f][1] = (int16_t)(kScale * gaussValues[511 - f]);
    t.of[f][2] = (int16_t)(kScale * gaussValues[256 + f]);
    t.of[f][3] = (int16_t)(kScale * gaussValues[f]);
  }
  return t;
}();

#if defined(__SSE2__)
// Each (g x d) >> 10 of the taps g x 16 in g16 and the samples d, in 16
// bits: the high half of 16 g x d is (g x d) >> 12 and the top two bits of
// its low half the two bits below. Exact modulo 2^16 for any samples; the
// last tap (g at most 370) stays within 16 bits, and the first three wrap
// at 16 bits once added anyway.
[[gnu::always_inline]] static inline __m128i gauss_products(__m128i g16, __m128i d) {
  return _mm_or_si128(_mm_slli_epi16(_mm_mulhi_epi16(g16, d), 2), _mm_srli_epi16(_mm_mullo_epi16(g16, d), 14));
}

// The sample from the four taps in each 64-bit half, in its lowest 16
// bits: the first three added with wrap-around, the last added clamped,
// halved.
[[gnu::always_inline]] static inline __m128i gauss_sums(__m128i taps) {
  __m128i t = _mm_add_epi16(taps, _mm_srli_epi64(taps, 16));
  t = _mm_add_epi16(t, _mm_srli_epi64(taps, 32));
  return _mm_srai_epi16(_mm_adds_epi16(t, _mm_srli_epi64(taps, 48)), 1);
}
#endif

// dsp_getSample, inline in the voice loop: a call per voice and sample
// costs about as much as the four taps. Each product is shifted on its
// own; the first three wrap at 16 bits once added.
[[gnu::always_inline]] static inline int16_t interpolate(const DspVoice *v, int i, int f) {
  const int16_t *g = kGaussTaps.of[f & 0xFF];
  const int16_t *d = v->decode_buf + (i & 15);
#if defined(__SSE2__)
  const __m128i gv = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(g));
  const __m128i dv = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(d));
  return (int16_t)_mm_cvtsi128_si32(gauss_sums(gauss_products(gv, dv)));
#else
  int t = (g[0] * d[0]) >> 10;
  t += (g[1] * d[1]) >> 10;
  t += (g[2] * d[2]) >> 10;
  t = (int16_t)t;
  t += (g[3] * d[3]) >> 10;
  t = clamp16(t);
  return (int16_t)(t >> 1);
#endif
}

int16_t dsp_getSample(Dsp *dsp, int ch, int i, int f) { return interpolate(&dsp->voice[ch & 7], i, f); }

namespace {

[[gnu::noinline]] void make_mix_vols(Dsp *dsp) {
  for (int ch = 0; ch < 8; ch++) {
    const DspVoice &v = dsp->voice[ch];
    int16_t *m = dsp->mix_vols[ch];
    m[0] = m[2] = v.vol_l;
    m[1] = m[3] = v.vol_r;
    if (!v.echo_on) m[2] = m[3] = 0;
  }
  uint8_t pairs = 0;
  for (int j = 0; j < 4; j++) {
    const DspVoice &a = dsp->voice[2 * j], &b = dsp->voice[2 * j + 1];
    if (!dsp->one_by_one && !b.pitch_mod && !a.use_noise && !b.use_noise) pairs |= (uint8_t)(1u << j);
  }
  dsp->pairs_together = pairs;
  dsp->mix_vols_ready = 1;
}

}  // namespace

#if defined(__SSE2__)
// interpolate for two voices at once: voice a at block sample ia, phase fa,
// and voice b.
[[gnu::always_inline]] static inline void interpolate2(const DspVoice *a, int ia, int fa, const DspVoice *b, int ib,
                                                       int fb, int16_t *sa, int16_t *sb) {
  const __m128i g = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(kGaussTaps.of[fa & 0xFF])),
                                       _mm_loadl_epi64(reinterpret_cast<const __m128i *>(kGaussTaps.of[fb & 0xFF])));
  const __m128i d =
      _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(a->decode_buf + (ia & 15))),
                         _mm_loadl_epi64(reinterpret_cast<const __m128i *>(b->decode_buf + (ib & 15))));
  const __m128i both = gauss_sums(gauss_products(g, d));
  *sa = (int16_t)_mm_cvtsi128_si32(both);
  *sb = (int16_t)_mm_extract_epi16(both, 4);
}
#endif

void dsp_cycle(Dsp *dsp) {
  int prev_output = 0;
  if (!dsp->mix_vols_ready) make_mix_vols(dsp);
  // Read once: the byte stores below (registers) could otherwise be taken
  // to change them.
  const bool even_sample = dsp->even_sample, reset = dsp->reset;
  const unsigned quiet = dsp->quiet_voices;
  unsigned steady = dsp->steady_envelopes;
#if defined(__SSE2__)
  // The main mix and the echo input, left and right, as four 32-bit lanes,
  // each clamped to 16 bits after every voice.
  __m128i mixes = _mm_setzero_si128();
#else
  int mix_l = 0, mix_r = 0, echo_l = 0, echo_r = 0;
#endif
  // The voice's pitch, block and silence: false when the voice is silent
  // this sample (its output 0, nothing more to do), else its counter.
  // (kModulated: the voice may take the previous voice's output.)
  auto advance = [&](int ch, uint32_t *counter_out, auto modulated) __attribute__((always_inline)) -> bool {
    constexpr bool kModulated = decltype(modulated)::value;
    if (quiet & (1u << ch)) return false;
    DspVoice *v = &dsp->voice[ch];
    uint32_t p = v->pitch;
    if (kModulated && ch > 0 && v->pitch_mod) {
      int r = ((int16_t)((prev_output >> 4) + 0x400) * (int)v->pitch) >> 10;
      p = (uint16_t)r > 0x3FFF ? 0x3FFF : (uint16_t)r;
    }
    // Past the end of the block when the counter wraps (the step is below
    // $10000); the next block leaves the counter alone.
    const uint16_t before = v->pitch_counter, counter = (uint16_t)(before + p);
    v->pitch_counter = counter;
    if (counter < before) decode_next_block(dsp, v, ch);
    // A silent voice in release that no key-on wakes this sample stays
    // silent: its envelope step changes nothing and its output is 0
    // whatever the sample, and adding 0 to the clamped mixes keeps them.
    if (v->env_state == 4 && v->envelope == 0 && !(even_sample && v->key_on && !v->key_off)) {
      v->output = 0;
      dsp->regs[ch * 16 + 8] = 0;
      dsp->regs[ch * 16 + 9] = 0;
      // At pitch 0 (modulated too) the counter stays where it is, and with
      // no key-on waiting on the next even sample the voice takes this
      // path then as well, changing nothing more.
      if (v->pitch == 0 && !(v->key_on && !v->key_off)) dsp->quiet_voices |= (uint8_t)(1u << ch);
      return false;
    }
    *counter_out = counter;
    return true;
  };
  // The voice's envelope and output from its source sample s, and its
  // ENVX and OUTX. A steady envelope has left ENVX as it stays.
  auto voice_out = [&](int ch, int s) __attribute__((always_inline)) -> int16_t {
    DspVoice *v = &dsp->voice[ch];
    if (steady & (1u << ch)) {
      const int16_t out = (int16_t)((v->envelope * s) >> 11);
      v->output = out;
      dsp->regs[ch * 16 + 9] = (uint8_t)(out >> 7);
      return out;
    }
    if (envelope_step(dsp, v, even_sample, reset)) steady |= 1u << ch;
    const int16_t out = (int16_t)((v->envelope * s) >> 11);
    v->output = out;
    // ENVX and OUTX, side by side.
    const uint16_t envx_outx = (uint16_t)((uint8_t)(v->envelope >> 4) | (uint8_t)(out >> 7) << 8);
    memcpy(&dsp->regs[ch * 16 + 8], &envx_outx, 2);
    return out;
  };
#if defined(__SSE2__)
  // A 32-bit sum in each lane saturated to 16 bits and widened again.
  auto clamp_lanes = [](__m128i sum) __attribute__((always_inline)) {
    return _mm_srai_epi32(_mm_unpacklo_epi16(sum, _mm_packs_epi32(sum, sum)), 16);
  };
#endif
  // The voice's output into the mixes: (vol x output) >> 6 in each, added
  // and clamped.
  auto mix = [&](int ch, int16_t out) __attribute__((always_inline)) {
#if defined(__SSE2__)
    const __m128i vols = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(dsp->mix_vols[ch]));
    const __m128i o = _mm_set1_epi16(out);
    const __m128i part =
        _mm_srai_epi32(_mm_unpacklo_epi16(_mm_mullo_epi16(vols, o), _mm_mulhi_epi16(vols, o)), 6);
    mixes = clamp_lanes(_mm_add_epi32(mixes, part));
#else
    const DspVoice *v = &dsp->voice[ch];
    int ol = (v->vol_l * out) >> 6;
    int orr = (v->vol_r * out) >> 6;
    mix_l = clamp16(mix_l + ol);
    mix_r = clamp16(mix_r + orr);
    if (v->echo_on) {
      echo_l = clamp16(echo_l + ol);
      echo_r = clamp16(echo_r + orr);
    }
#endif
  };
#if defined(__SSE2__)
  // mix of voices ch (even) and ch + 1, in that order, the products of both
  // at once.
  auto mix2 = [&](int ch, int16_t out0, int16_t out1) __attribute__((always_inline)) {
    const __m128i vols = _mm_load_si128(reinterpret_cast<const __m128i *>(dsp->mix_vols[ch]));
    __m128i o = _mm_insert_epi16(_mm_cvtsi32_si128((uint16_t)out0), out1, 1);
    o = _mm_shuffle_epi32(_mm_unpacklo_epi16(o, o), 0x50);  // out0 in lanes 0-3, out1 in 4-7
    const __m128i lo = _mm_mullo_epi16(vols, o), hi = _mm_mulhi_epi16(vols, o);
    mixes = clamp_lanes(_mm_add_epi32(mixes, _mm_srai_epi32(_mm_unpacklo_epi16(lo, hi), 6)));
    mixes = clamp_lanes(_mm_add_epi32(mixes, _mm_srai_epi32(_mm_unpackhi_epi16(lo, hi), 6)));
  };
#endif
  auto finish = [&](int ch, int s) __attribute__((always_inline)) -> int {
    const int16_t out = voice_out(ch, s);
    mix(ch, out);
    return out;
  };
  auto source = [&](int ch, uint32_t counter) __attribute__((always_inline)) -> int {
    const DspVoice *v = &dsp->voice[ch];
    return v->use_noise ? dsp->noise_sample : interpolate(v, counter >> 12, (counter >> 4) & 0xFF);
  };
  // The voices in pairs, unrolled. The second voice of a pair needs nothing
  // of the first unless it takes the first's output for its pitch: the two
  // then advance and interpolate together before their envelopes and
  // outputs, each in its own order as before (a voice's work touches no
  // other voice).
#pragma GCC unroll 4
  for (int ch = 0; ch < 8; ch += 2) {
    uint32_t c0 = 0, c1 = 0;
    if (dsp->pairs_together & (1u << (ch >> 1))) {
      const bool on0 = advance(ch, &c0, std::true_type{}), on1 = advance(ch + 1, &c1, std::false_type{});
#if defined(__SSE2__)
      if (on0 && on1) {
        int16_t s0, s1;
        interpolate2(&dsp->voice[ch], c0 >> 12, (c0 >> 4) & 0xFF, &dsp->voice[ch + 1], c1 >> 12, (c1 >> 4) & 0xFF,
                     &s0, &s1);
        const int16_t out0 = voice_out(ch, s0), out1 = voice_out(ch + 1, s1);
        mix2(ch, out0, out1);
        prev_output = out1;
        continue;
      }
#endif
      if (on0) finish(ch, source(ch, c0));
      prev_output = on1 ? finish(ch + 1, source(ch + 1, c1)) : 0;
    } else {
      prev_output = advance(ch, &c0, std::true_type{}) ? finish(ch, source(ch, c0)) : 0;
      prev_output = advance(ch + 1, &c1, std::true_type{}) ? finish(ch + 1, source(ch + 1, c1)) : 0;
    }
  }
  dsp->steady_envelopes = (uint8_t)steady;
#if defined(__SSE2__)
  alignas(16) int32_t mixed[4];
  _mm_store_si128(reinterpret_cast<__m128i *>(mixed), mixes);
  const int mix_l = mixed[0], mix_r = mixed[1], echo_l = mixed[2], echo_r = mixed[3];
#endif

  int l = (dsp->master_vol_l * mix_l) >> 7;
  int r = (dsp->master_vol_r * mix_r) >> 7;
  if (l > 32767) l = 32767;
  if (r > 32767) r = 32767;
  // An unarmed shadow leaves the mix as it is.
  if (dsp->shadow && dsp->shadow->armed) dsp_shadow_process(dsp->shadow, dsp, l, r, &l, &r);

  // Echo: read this frame of the delay line into the FIR history, filter,
  // and write the new frame back.
  uint8_t *ram = dsp->ram;
  uint16_t a = (uint16_t)(dsp->echo_base + 4 * dsp->echo_index);
  int newest = dsp->fir_index & 7;
  // The frame's four bytes at once unless it wraps at the end of audio RAM.
  const bool whole = a <= 0x10000 - 4;
  uint32_t frame;
  if (whole) memcpy(&frame, ram + a, 4);
  else frame = ram_word(ram, a) | (uint32_t)ram_word(ram, (uint16_t)(a + 2)) << 16;
  dsp->fir_buf_l[newest] = (int16_t)((int16_t)frame >> 1);
  dsp->fir_buf_r[newest] = (int16_t)((int16_t)(frame >> 16) >> 1);
  // With every coefficient 0 (the state after reset) the filter gives 0
  // whatever its history.
  uint64_t coefficients;
  static_assert(sizeof coefficients == sizeof dsp->fir_coeff);
  memcpy(&coefficients, dsp->fir_coeff, sizeof coefficients);
  int fir_l = 0, fir_r = 0;
  if (coefficients) echo_fir_pair(dsp->fir_buf_l, dsp->fir_buf_r, dsp->fir_coeff, newest, &fir_l, &fir_r);
  if (dsp->echo_writes) {
    int wl = clamp16(echo_l + ((fir_l * dsp->echo_feedback) >> 7)) & ~1;
    int wr = clamp16(echo_r + ((fir_r * dsp->echo_feedback) >> 7)) & ~1;
    if (whole) {
      const uint32_t w = (uint16_t)wl | (uint32_t)(uint16_t)wr << 16;
      memcpy(ram + a, &w, 4);
    } else {
      ram[a] = (uint8_t)wl;
      ram[(uint16_t)(a + 1)] = (uint8_t)(wl >> 8);
      ram[(uint16_t)(a + 2)] = (uint8_t)wr;
      ram[(uint16_t)(a + 3)] = (uint8_t)(wr >> 8);
    }
  }
  dsp->echo_index++;
  dsp->fir_index = (uint8_t)((newest + 1) & 7);
  if (--dsp->echo_remaining == 0) {
    dsp->echo_index = 0;
    dsp->echo_remaining = dsp->echo_delay;
  }
  int16_t out_l = 0, out_r = 0;
  if (!dsp->mute) {
    out_l = (int16_t)clamp16(l + ((fir_l * dsp->echo_vol_l) >> 7));
    out_r = (int16_t)clamp16(r + ((fir_r * dsp->echo_vol_r) >> 7));
  }

  if (dsp->noise_period && ++dsp->noise_counter >= dsp->noise_period) {
    dsp->noise_counter = 0;
    int n = dsp->noise_sample;
    int bit = (n ^ (n >> 1)) & 1;
    int next = ((n >> 1) & 0x3FFF) | (bit << 14);
    dsp->noise_sample = (int16_t)((int16_t)(next << 1) >> 1);
  }

  DspOutputRing *ring = &dsp->ring;
  bool dropped = ring->write - ring->read >= (uint32_t)kDspRingFrames;
  if (!dropped) {
    ring->frames[ring->write & kRingMask][0] = out_l;
    ring->frames[ring->write & kRingMask][1] = out_r;
    ring->write++;
  }
  audio_trace_on_sample(out_l, out_r, dropped, ring->write - ring->read);
  dsp->even_sample ^= 1;
}

void dsp_saveload(Dsp *dsp, SaveLoadStream *s) {
  // A load that changes the registers or the voices wakes every voice; one
  // that changes them or the reset flag finds the steady envelopes again.
  uint8_t *const block = reinterpret_cast<uint8_t *>(dsp) + offsetof(Dsp, regs);
  constexpr size_t kVoiceBytes = offsetof(Dsp, dir_page) - offsetof(Dsp, regs);
  uint8_t before[kVoiceBytes];
  memcpy(before, block, kVoiceBytes);
  const uint8_t reset_before = dsp->reset;
  sl_transfer(s, block, kDspSaveBlockBytes);
  const bool voices_changed = memcmp(before, block, kVoiceBytes) != 0;
  if (voices_changed) dsp->quiet_voices = dsp->mix_vols_ready = 0;
  if (voices_changed || dsp->reset != reset_before) dsp->steady_envelopes = 0;
}

uint32_t dsp_available(Dsp *dsp) { return dsp ? dsp->ring.write - dsp->ring.read : 0; }

void dsp_peek(Dsp *dsp, uint32_t offset, int16_t *left, int16_t *right) {
  const int16_t *f = dsp->ring.frames[(dsp->ring.read + offset) & kRingMask];
  *left = f[0];
  *right = f[1];
}

void dsp_advance(Dsp *dsp, uint32_t n) {
  if (!dsp) return;
  uint32_t avail = dsp_available(dsp);
  uint32_t take = n < avail ? n : avail;
  if (!take) return;
  uint32_t start = dsp->ring.read;
  dsp->ring.read += take;
  audio_trace_on_consume(start, take, avail - take);
}

int dsp_getSamples(Dsp *dsp, int16_t *out, int count) {
  if (!dsp || !out || count <= 0) return 0;
  uint32_t avail = dsp_available(dsp);
  uint32_t take = (uint32_t)count < avail ? (uint32_t)count : avail;
  uint32_t start = dsp->ring.read;
  for (uint32_t i = 0; i < take; i++) {
    const int16_t *f = dsp->ring.frames[(start + i) & kRingMask];
    out[2 * i] = f[0];
    out[2 * i + 1] = f[1];
  }
  if (take) {
    dsp->ring.read += take;
    audio_trace_on_consume(start, take, avail - take);
  }
  return (int)take;
}

uint32_t dsp_trimSamples(Dsp *dsp, uint32_t keep) {
  if (!dsp) return 0;
  uint32_t avail = dsp_available(dsp);
  if (avail <= keep) return 0;
  uint32_t drop = avail - keep;
  dsp->ring.read += drop;
  return drop;
}

uint32_t dsp_output_ring_write(Dsp *dsp) { return dsp ? dsp->ring.write : 0; }

void dsp_output_ring_set_write(Dsp *dsp, uint32_t position) {
  if (!dsp) return;
  uint32_t held = position - dsp->ring.read;
  if ((int32_t)held < 0)
    dsp->ring.write = dsp->ring.read;  // never behind the consumer
  else if (held > (uint32_t)kDspRingFrames)
    dsp->ring.write = dsp->ring.read + kDspRingFrames;  // never more than the ring holds
  else
    dsp->ring.write = position;
}

void dsp_output_ring_save(Dsp *dsp, uint8_t *dst) {
  if (!dsp || !dst) return;
  memcpy(dst, &dsp->ring, kDspRingBlockBytes);
}

void dsp_output_ring_restore(Dsp *dsp, const uint8_t *src) {
  if (!dsp || !src) return;
  memcpy(&dsp->ring, src, kDspRingBlockBytes);
}
