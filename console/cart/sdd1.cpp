// S-DD1 memory controller and decompressor.
#include "console/cart/sdd1.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/saveload.h"

// Maps ROM through four bank registers and expands compressed streams for DMA, for CPU reads and
// for standalone callers. Every decompression runs through decompress_at: decode asks context_bit
// for bits, which picks a bitplane and context, estimate_bit turns the context into a code number,
// and generator_bit spends runs that get_run_count reads from the input. Channels and CPU streams
// decode their full length on the first byte requested and then serve it from a heap buffer owned
// by the Sdd1 record. A channel must be enabled in both r4800 and r4801 before either path uses
// it, and finishing a stream clears its r4801 bit.
const Sdd1Evolution evolution_table[33] = {
    {0, 25, 25}, {0, 2, 1},   {0, 3, 1},   {0, 4, 2},   {0, 5, 3},   {1, 6, 4},   {1, 7, 5},   {1, 8, 6},
    {1, 9, 7},   {2, 10, 8},  {2, 11, 9},  {2, 12, 10}, {2, 13, 11}, {3, 14, 12}, {3, 15, 13}, {3, 16, 14},
    {3, 17, 15}, {4, 18, 16}, {4, 19, 17}, {5, 20, 18}, {5, 21, 19}, {6, 22, 20}, {6, 23, 21}, {7, 24, 22},
    {7, 24, 23}, {0, 26, 1},  {1, 27, 2},  {2, 28, 4},  {3, 29, 8},  {4, 30, 12}, {5, 31, 16}, {6, 32, 18},
    {7, 24, 22},
};

namespace {

// Entry i (highest set bit at k): the low k bits of i inverted, then
// written in reverse order. This is the length of the most-probable run a
// Golomb codeword announces.
constexpr uint8_t run_count(unsigned i) {
  // Zero has no set bit, so the search below would never find one.
  if (i == 0) return 0;
  int k = 7;
  while (!(i >> k)) k--;
  // For i = 12 (binary 1100) k is 3 and the low bits are 100. Inverted they are 011, reversed 110,
  // so the entry is 6.
  const unsigned inverted = ~i & ((1u << k) - 1);
  unsigned reversed = 0;
  for (int b = 0; b < k; b++) reversed |= ((inverted >> b) & 1) << (k - 1 - b);
  return (uint8_t)reversed;
}

constexpr std::array<uint8_t, 256> make_run_count_table() {
  std::array<uint8_t, 256> t{};
  for (unsigned i = 0; i < 256; i++) t[i] = run_count(i);
  return t;
}

}  // namespace

const std::array<uint8_t, 256> run_count_table = make_run_count_table();

namespace {

// The debug traces' state, host-side and kept for the process: the
// switches QUELLFORGE_SDD1_DEBUG (any value) and QUELLFORGE_MMC_MAP (set,
// not "0...") read once (-1 until then), and the lines each kind of trace
// has given, which stop at a few of each.
struct Sdd1Trace {
  int debug = -1;
  int mmc_map = -1;
  int cpu_read_lines = 0, cpu_decomp_lines = 0, dma_decomp_lines = 0, test_decomp_lines = 0, mmc_read_lines = 0;
  int write_lines = 0, channel_write_lines = 0;
};
Sdd1Trace s_trace;

bool debug_on() {
  if (s_trace.debug < 0) s_trace.debug = getenv("QUELLFORGE_SDD1_DEBUG") ? 1 : 0;
  return s_trace.debug == 1;
}

bool mmc_map_on() {
  if (s_trace.mmc_map < 0) {
    const char *v = getenv("QUELLFORGE_MMC_MAP");
    s_trace.mmc_map = v && v[0] != '0' ? 1 : 0;
  }
  return s_trace.mmc_map == 1;
}

void print_first16(const uint8_t *p, uint32_t n) {
  for (uint32_t i = 0; i < n && i < 16; i++) fprintf(stderr, "%02X ", p[i]);
  fprintf(stderr, "\n");
}

uint8_t bank_register(const Sdd1 *s, int window) {
  // Callers pass the address shifted right by 20. The low two bits of that tell $C, $D, $E and $F
  // apart as 0 to 3.
  switch (window & 3) {
    case 0: return s->r4804;
    case 1: return s->r4805;
    case 2: return s->r4806;
    default: return s->r4807;
  }
}

// ---------------------------------------------------------------------------
// Decompressor

void prepare(Sdd1Decoder *d, uint32_t start) {
  d->byte_ptr = start;
  // The top four bits of the first byte are the header, so the first codeword begins at bit
  // position 4 of that same byte.
  d->bit_count = 4;
  memset(d->mps_count, 0, sizeof(d->mps_count));
  memset(d->lps_ind, 0, sizeof(d->lps_ind));
  memset(d->curr_status, 0, sizeof(d->curr_status));
  memset(d->context_mps, 0, sizeof(d->context_mps));
  const uint8_t header = d->read(d, start);
  d->bitplane_type = header & 0xC0;
  d->context_bits_info = header & 0x30;
  // context_bit steps the plane before using it, so these are the values that make the first step
  // land on plane 0. For type 0x40, 7 ^ 1 is 6, and adding 2 modulo 8 gives 0.
  static const uint8_t kFirstBitplane[4] = {1, 7, 3, 0};
  d->curr_bitplane = kFirstBitplane[d->bitplane_type >> 6];
  memset(d->prev_bits, 0, sizeof(d->prev_bits));
  d->bit_number = 0;
}

// Golomb codeword of the generator code_num.
void get_run_count(Sdd1Decoder *d, uint8_t code_num) {
  const uint8_t byte0 = d->read(d, d->byte_ptr);
  // Shifting out the consumed bits puts the codeword's first bit in bit 7, where the test below
  // reads it.
  uint8_t codeword = (uint8_t)(byte0 << d->bit_count);
  const bool debug = debug_on();
  if (debug)
    fprintf(stderr, "[SDD1_GCR_DEBUG] byte_ptr=%u byte0=%02X bit_count=%u code_len=%u codeword_partial=%02X\n",
            d->byte_ptr, byte0, d->bit_count, code_num, codeword);
  d->bit_count++;
  // A leading 1 announces a run that ends in a least probable symbol, with code_num further bits
  // giving its length. A leading 0 is a codeword by itself.
  if (codeword & 0x80) {
    const uint8_t byte1 = d->read(d, d->byte_ptr + 1);
    // bit_count already includes the leading bit, so 9 - bit_count places the next byte's top bits
    // exactly in the positions the shift left empty. With nothing consumed before, the shift is 8
    // and adds nothing.
    codeword |= (uint8_t)(byte1 >> (9 - d->bit_count));
    d->bit_count = (uint8_t)(d->bit_count + code_num);
    d->lps_ind[code_num] = 1;
    // For code numbers 0 to 7, code_num ^ 7 equals 7 - code_num, which keeps the leading 1 and the
    // code_num bits after it. With code_num 2 and a codeword starting 110, the index is 6 and the
    // run is 2 probable symbols before the improbable one.
    const unsigned index = codeword >> (code_num ^ 7);
    d->mps_count[code_num] = run_count_table[index];
    if (debug) {
      fprintf(stderr, "[SDD1_GCR] byte0=%02X byte1=%02X bit_count=%u code_len=%u codeword=%02X ESCAPE\n", byte0,
              byte1, d->bit_count, code_num, codeword);
      fprintf(stderr, "[SDD1_GRC] code_num=%u codeword=%02X -> LPSind=1 MPScount=%u (table_idx=%u)\n", code_num,
              codeword, d->mps_count[code_num], index);
    }
  } else {
    // A full run holds 2 to the power code_num probable symbols and no improbable one; the
    // largest, 128, still fits the byte.
    d->mps_count[code_num] = (uint8_t)(1u << code_num);
    d->lps_ind[code_num] = 0;
    if (debug) {
      fprintf(stderr, "[SDD1_GCR] byte0=%02X bit_count=%u code_len=%u codeword=%02X\n", byte0, d->bit_count,
              code_num, codeword);
      fprintf(stderr, "[SDD1_GRC] code_num=%u codeword=%02X -> LPSind=0 MPScount=%u\n", code_num, codeword,
              d->mps_count[code_num]);
    }
  }
  // At most 7 + 1 + 7 = 15 bits are counted here, so one step of the byte pointer is enough.
  if (d->bit_count & 8) {
    d->byte_ptr++;
    d->bit_count &= 7;
  }
}

// Bit generator code_num: 0 is the most probable symbol.
uint8_t generator_bit(Sdd1Decoder *d, uint8_t code_num, bool *end_of_run) {
  uint8_t &mps = d->mps_count[code_num];
  uint8_t &lps = d->lps_ind[code_num];
  const bool debug = debug_on();
  // Run counters belong to the code number, not the context, so contexts sharing a code number
  // draw from the same run. A new codeword is read only when both counters are spent.
  const bool refill = mps == 0 && lps == 0;
  if (debug)
    fprintf(stderr, "[SDD1_BG_PRE] code_num=%u MPScount(BEFORE)=%u LPSind(BEFORE)=%u will_call_getRunCount=%u\n",
            code_num, mps, lps, refill ? 1 : 0);
  if (refill) get_run_count(d, code_num);
  if (debug) fprintf(stderr, "[SDD1_BG_MID] code_num=%u MPScount(AFTER)=%u LPSind(AFTER)=%u\n", code_num, mps, lps);
  uint8_t bit;
  // The probable symbols of a run come out first. Reaching the other branch means lps is pending,
  // since a refill leaves either a nonzero count or lps set.
  if (mps > 0) {
    bit = 0;
    mps--;
  } else {
    bit = 1;
    lps = 0;
  }
  *end_of_run = mps == 0 && lps == 0;
  if (debug) {
    fprintf(stderr, "[SDD1_BG_POST] code_num=%u MPScount=%u LPSind=%u -> bit=%u\n", code_num, mps, lps, bit);
    fprintf(stderr, "[SDD1_BG] code_num=%u MPScount=%u LPSind=%u -> bit=%u endOfRun=%u\n", code_num, mps, lps, bit,
            *end_of_run ? 1 : 0);
  }
  return bit;
}

uint8_t estimate_bit(Sdd1Decoder *d, uint8_t context) {
  const uint8_t s = d->curr_status[context];
  const uint8_t code_num = evolution_table[s].code_num;
  // Taken before the state update, because the flip below must affect later bits of this context
  // and not the one being returned.
  const uint8_t mps_before = d->context_mps[context];
  bool end_of_run = false;
  const uint8_t bit = generator_bit(d, code_num, &end_of_run);
  // The state moves once per finished run, not per bit. The last bit tells which way: 1 means the
  // run ended in an improbable symbol, 0 that it ran its full length.
  if (end_of_run) {
    if (bit) {
      // In the two starting states the guess is still weak, so an improbable symbol also swaps
      // which value counts as probable.
      if (s <= 1) d->context_mps[context] ^= 1;
      d->curr_status[context] = evolution_table[s].next_if_lps;
    } else {
      d->curr_status[context] = evolution_table[s].next_if_mps;
    }
  }
  const uint8_t result = bit ^ mps_before;
  if (debug_on())
    fprintf(stderr, "[SDD1_PEM] context=%u currStatus=%u code_num=%u currentMPS=%u bit=%u endOfRun=%u\n", context, s,
            code_num, mps_before, result, end_of_run ? 1 : 0);
  return result;
}

uint8_t context_bit(Sdd1Decoder *d) {
  uint8_t &plane = d->curr_bitplane;
  const uint16_t number = d->bit_number;
  // Each type visits the planes in the order the output bytes need. Type 0x00 alternates 0 and 1;
  // 0x40 moves on to the next pair after 128 bits, or 16 output bytes, through all four pairs;
  // 0x80 switches between pairs 0/1 and 2/3; the last type cycles through eight planes. Since
  // 65,536 is a multiple of 128, bit_number may wrap without disturbing this.
  switch (d->bitplane_type) {
    case 0x00:
      plane ^= 1;
      break;
    case 0x40:
      plane ^= 1;
      if (!(number & 0x7F)) plane = (uint8_t)((plane + 2) & 7);
      break;
    case 0x80:
      plane ^= 1;
      if (!(number & 0x7F)) plane ^= 2;
      break;
    default:
      plane = number & 7;
      break;
  }
  // Each plane has its own history, newest bit in bit 0. Bit 7 is therefore the bit eight places
  // back, which in tile data lies directly above the current pixel.
  uint16_t &h = d->prev_bits[plane & 7];
  uint8_t context = (uint8_t)((plane & 1) << 4);
  // The selected history bits are packed into four bits below the plane's parity, so a context
  // stays within 0 to 31. With mode 0x00, plane 1 and h = 0xC1, the parts are 16, 6 and 1, giving
  // context 23.
  switch (d->context_bits_info) {
    case 0x00: context |= (uint8_t)(((h & 0x1C0) >> 5) | (h & 1)); break;
    case 0x10: context |= (uint8_t)(((h & 0x180) >> 5) | (h & 1)); break;
    case 0x20: context |= (uint8_t)(((h & 0xC0) >> 5) | (h & 1)); break;
    default: context |= (uint8_t)(((h & 0x180) >> 5) | (h & 3)); break;
  }
  const uint8_t bit = estimate_bit(d, context);
  // The history grows only after the bit is decoded, since the context must come from earlier bits
  // alone.
  h = (uint16_t)(h << 1 | bit);
  d->bit_number++;
  if (debug_on())
    fprintf(stderr,
            "[SDD1_CM] bitplane_type=%02X contextBitsInfo=%02X bit_number=%u currBitplane=%u currContext=%u -> "
            "bit=%u\n",
            d->bitplane_type, d->context_bits_info, number, plane, context, bit);
  return bit;
}

// A decoder over the mapped ROM stream or over a buffer.
Sdd1Decoder stream_decoder(const Sdd1 *s) {
  Sdd1Decoder d{};
  d.read = sdd1_read_from_stream;
  d.context = s;
  return d;
}

Sdd1Decoder buffer_decoder(const uint8_t *buf, uint32_t size) {
  Sdd1Decoder d{};
  d.read = sdd1_read_from_buf;
  d.buf = buf;
  d.buf_size = size;
  d.context = buf;
  return d;
}

// Decompresses count bytes (1-65,536); returns the input position where it
// stopped.
uint32_t decode(Sdd1Decoder *d, uint8_t *out, uint32_t count) {
  if (d->bitplane_type == 0xC0) {
    for (uint32_t i = 0; i < count; i++) {
      uint8_t byte = 0;
      // Here the eight planes of one pixel arrive in a row, plane 0 first, so the byte fills from
      // bit 0 upward.
      for (int b = 0; b < 8; b++) byte |= (uint8_t)(context_bit(d) << b);
      out[i] = byte;
    }
  } else {
    // Consecutive bits alternate between the two planes of a pair, so two output bytes are built
    // together, leftmost pixel first. With an odd count the second byte of the last pair is
    // decoded but dropped.
    for (uint32_t i = 0; i < count; i += 2) {
      uint8_t first = 0, second = 0;
      for (int b = 7; b >= 0; b--) {
        first |= (uint8_t)(context_bit(d) << b);
        second |= (uint8_t)(context_bit(d) << b);
      }
      out[i] = first;
      if (i + 1 < count) out[i + 1] = second;
    }
  }
  return d->byte_ptr;
}

uint32_t decompress_at(Sdd1Decoder *d, uint32_t start, uint8_t *out, uint32_t count) {
  // All adaptive state is cleared on each call, so a stream cannot be continued by a second call;
  // the whole length must be asked for at once.
  prepare(d, start);
  d->length = (uint16_t)count;
  return decode(d, out, count);
}

void release(uint8_t **buffer) {
  free(*buffer);
  *buffer = nullptr;
}

}  // namespace

uint8_t sdd1_read_from_buf(const Sdd1Decoder *d, uint32_t pos) {
  return d && d->buf && pos < d->buf_size ? d->buf[pos] : 0;
}

uint8_t sdd1_read_from_stream(const Sdd1Decoder *d, uint32_t pos) {
  if (!d) return 0;
  // Each input byte goes through the bank registers, so a stream crossing a 1 MiB window continues
  // wherever the next register points.
  return sdd1_mmc_read(const_cast<Sdd1 *>(static_cast<const Sdd1 *>(d->context)), pos & 0xFFFFFF);
}

// ---------------------------------------------------------------------------
// Life cycle and registers

Sdd1 *sdd1_create(const uint8_t *rom, uint32_t rom_size, uint8_t *, uint32_t) {
  // Zeroed memory makes all buffers null and all bank registers 0; sdd1_reset is what sets up the
  // 0, 1, 2, 3 mapping. The ROM is borrowed and is not freed by sdd1_destroy.
  Sdd1 *s = static_cast<Sdd1 *>(calloc(1, sizeof(Sdd1)));
  if (!s) return nullptr;
  s->cart_rom = rom;
  s->cart_rom_size = rom ? rom_size : 0;
  return s;
}

void sdd1_destroy(Sdd1 *s) {
  if (!s) return;
  for (Sdd1Channel &ch : s->channel) free(ch.buffer);
  for (Sdd1CpuStream &st : s->stream) free(st.buffer);
  free(s);
}

void sdd1_reset(Sdd1 *s) {
  if (!s) return;
  s->r4800 = 0;
  s->r4801 = 0;
  s->r4804 = 0;
  s->r4805 = 1;
  s->r4806 = 2;
  s->r4807 = 3;
  for (Sdd1Channel &ch : s->channel) {
    // Free before the entry is overwritten, or the only pointer to the buffer is lost.
    free(ch.buffer);
    ch = Sdd1Channel{};
  }
  for (Sdd1CpuStream &st : s->stream) {
    free(st.buffer);
    st = Sdd1CpuStream{};
  }
}

void sdd1_sync(Sdd1 *, uint64_t) {}

uint8_t sdd1_read(Sdd1 *s, uint16_t adr) {
  if (!s) return 0;
  switch (adr) {
    case 0x4800: return s->r4800;
    case 0x4801: return s->r4801;
    case 0x4804: return s->r4804;
    case 0x4805: return s->r4805;
    case 0x4806: return s->r4806;
    case 0x4807: return s->r4807;
    default: return 0;
  }
}

void sdd1_write(Sdd1 *s, uint16_t adr, uint8_t v) {
  if (!s || (adr & 0x08)) return;
  if ((adr == 0x4800 || adr == 0x4801) && debug_on() && s_trace.write_lines < 30) {
    s_trace.write_lines++;
    fprintf(stderr, "[SDD1_WRITE] $480%d=$%02X (raw=$%04X)\n", adr & 0xF, v, adr);
  }
  switch (adr) {
    case 0x4800:
      s->r4800 = v;
      break;
    case 0x4801:
      s->r4801 = v;
      for (int i = 0; i < 8; i++) {
        Sdd1CpuStream &st = s->stream[i];
        // Streams are re-evaluated on writes to $4801, against both masks. A channel that was
        // armed and no longer is loses its partly read buffer, so its next use decodes from the
        // start.
        if ((s->r4800 & s->r4801) >> i & 1) {
          st.armed = 1;
        } else if (st.armed) {
          release(&st.buffer);
          st.length = 0;
          st.armed = 0;
        }
      }
      break;
    // Bits 0 to 3 select a 1 MiB ROM bank and bit 7 affects the LoROM window; the other bits are
    // not stored.
    case 0x4804: s->r4804 = v & 0x8F; break;
    case 0x4805: s->r4805 = v & 0x8F; break;
    case 0x4806: s->r4806 = v & 0x8F; break;
    case 0x4807: s->r4807 = v & 0x8F; break;
    default: break;  // $4802, $4803
  }
}

// ---------------------------------------------------------------------------
// Memory controller

int64_t sdd1_mmc_offset(Sdd1 *s, uint32_t addr24) {
  if (!s) return -1;
  // With r4806 = 5, address $E12345 selects window 2 and gives offset 0x512345.
  const uint32_t off = (uint32_t)(bank_register(s, (int)(addr24 >> 20)) & 0x0F) << 20 | (addr24 & 0xFFFFF);
  if (mmc_map_on()) {
    const uint32_t a = addr24 & 0xFFFFFF;
    if ((a >= 0xC20000 && a <= 0xC20FFF) || (a >= 0xC2D000 && a <= 0xC2DFFF) || (a >= 0xCA6000 && a <= 0xCA6FFF))
      fprintf(stderr, "[MMC_MAP] addr24=%06X off=%06X p4=%02X p5=%02X p6=%02X p7=%02X\n", a, off, s->r4804,
              s->r4805, s->r4806, s->r4807);
  }
  // An offset past the ROM is reported as unmapped rather than mirrored; sdd1_mmc_read turns that
  // into 0.
  if (!s->cart_rom || off >= s->cart_rom_size) return -1;
  return off;
}

uint8_t sdd1_mmc_read(Sdd1 *s, uint32_t addr24) {
  if (!s) return 0;
  const int64_t off = sdd1_mmc_offset(s, addr24);
  const uint8_t v = off >= 0 ? s->cart_rom[off] : 0;
  if (debug_on() && s_trace.mmc_read_lines < 50) {
    s_trace.mmc_read_lines++;
    const uint32_t linear = (uint32_t)(bank_register(s, (int)(addr24 >> 20)) & 0x0F) << 20 | (addr24 & 0xFFFFF);
    fprintf(stderr,
            "[SDD1_MMC_READ] addr24=%06X -> linear_off=%06X rom_size=%u byte=%02X (r4804=%02X r4805=%02X "
            "r4806=%02X r4807=%02X)\n",
            addr24 & 0xFFFFFF, linear, s->cart_rom_size, off >= 0 ? v : 0xFF, s->r4804, s->r4805, s->r4806,
            s->r4807);
  }
  return v;
}

int64_t sdd1_lorom_window_offset(Sdd1 *s, uint8_t bank, uint16_t adr) {
  if (!s || !s->cart_rom || (bank & 0x40) || adr < 0x8000) return -1;
  uint32_t c = bank & 0x7F;
  // Bit 7 of r4805 makes banks $20-$3F repeat $00-$1F, and bit 7 of r4807 does so for $A0-$BF.
  // Bank $21 at $8010 is offset 0x108010 normally and 0x008010 with the bit set.
  if ((bank >= 0x20 && bank <= 0x3F && (s->r4805 & 0x80)) || (bank >= 0xA0 && bank <= 0xBF && (s->r4807 & 0x80)))
    c = bank & 0x1F;
  const uint32_t off = c << 15 | (adr & 0x7FFF);
  return off < s->cart_rom_size ? (int64_t)off : -1;
}

// ---------------------------------------------------------------------------
// DMA and CPU streams

void sdd1_dma_init(Sdd1 *s, int channel, uint32_t src, uint16_t count) {
  if (!s || channel < 0 || channel > 7 || !s->cart_rom) return;
  // A channel not enabled in both masks is left as it was, so its DMA stays an ordinary one.
  if (!((s->r4800 & s->r4801) >> channel & 1)) return;
  Sdd1Channel &ch = s->channel[channel];
  release(&ch.buffer);
  ch.active = 1;
  ch.src_addr = src & 0xFFFFFF;
  ch.stream_addr = ch.src_addr;
  ch.remaining = count ? count : 65536;
  // Only the parameters are recorded here; decoding waits for the first sdd1_dma_get_byte, which
  // reads ROM through the mapping in force at that moment.
  ch.buffer_valid = 0;
  ch.buffer_len = 0;
  ch.buffer_pos = 0;
}

bool sdd1_dma_active(Sdd1 *s, int channel) {
  if (!s || channel < 0 || channel > 7) return false;
  return s->channel[channel].active && s->channel[channel].remaining != 0;
}

uint32_t sdd1_dma_src_addr(Sdd1 *s, int channel) {
  return s && channel >= 0 && channel <= 7 ? s->channel[channel].src_addr : 0;
}

uint8_t sdd1_dma_get_byte(Sdd1 *s, int channel) {
  if (!s || channel < 0 || channel > 7) return 0;
  Sdd1Channel &ch = s->channel[channel];
  if (!ch.active || ch.remaining == 0) return 0;
  if (!ch.buffer_valid) {
    // The whole remaining transfer is decoded in one go, as the decoder state is not kept between
    // calls.
    const uint32_t n = ch.remaining < 65536 ? ch.remaining : 65536;
    uint8_t *buf = static_cast<uint8_t *>(malloc(n));
    if (!buf) {
      ch.active = 0;
      // Without memory the transfer is abandoned the same way a finished one ends, with the
      // channel inactive and its enable bit cleared.
      s->r4801 &= (uint8_t)~(1u << channel);
      return 0;
    }
    Sdd1Decoder d = stream_decoder(s);
    const uint32_t start = ch.stream_addr;
    const uint32_t end = decompress_at(&d, start, buf, n);
    release(&ch.buffer);
    ch.buffer = buf;
    ch.buffer_len = n;
    ch.buffer_pos = 0;
    ch.buffer_valid = 1;
    ch.stream_addr = end & 0xFFFFFF;
    if (debug_on() && s_trace.dma_decomp_lines < 10) {
      s_trace.dma_decomp_lines++;
      fprintf(stderr, "[SDD1_DECOMP] ch%d src=%06X size=%u decomp=%u first16: ", channel, start, ch.remaining, n);
      print_first16(buf, n);
    }
  }
  const uint8_t v = ch.buffer && ch.buffer_pos < ch.buffer_len ? ch.buffer[ch.buffer_pos] : 0;
  ch.buffer_pos++;
  // The last byte switches decompression off for this channel, so a program must set the $4801 bit
  // again before the next compressed transfer.
  if (--ch.remaining == 0) {
    ch.active = 0;
    s->r4801 &= (uint8_t)~(1u << channel);
  }
  return v;
}

void sdd1_dma_channel_write(Sdd1 *s, uint16_t adr, uint8_t v) {
  if (!s || adr < 0x4300 || adr > 0x437F) return;
  const int channel = (adr >> 4) & 7;
  const int reg = adr & 0xF;
  // Only registers 2 to 6 matter: 2 to 4 are address bytes and 5 to 6 size bytes. A write to $4353
  // replaces the middle address byte of channel 5.
  if (reg < 2 || reg > 6) return;
  if (debug_on() && s_trace.channel_write_lines < 30) {
    s_trace.channel_write_lines++;
    fprintf(stderr, "[SDD1_CH_WRITE] ch%d $%04X=$%02X\n", channel, adr, v);
  }
  Sdd1CpuStream &st = s->stream[channel];
  if (reg <= 4) {
    const int sh = 8 * (reg - 2);
    st.addr = (st.addr & ~(0xFFu << sh)) | (uint32_t)v << sh;
  } else {
    const int sh = 8 * (reg - 5);
    st.size = (uint16_t)((st.size & ~(0xFFu << sh)) | (uint32_t)v << sh);
  }
}

bool sdd1_cpu_read(Sdd1 *s, uint32_t addr24, uint8_t *out) {
  if (!s) return false;
  addr24 &= 0xFFFFFF;
  const uint8_t enabled = s->r4800 & s->r4801;
  if (debug_on() && s_trace.cpu_read_lines < 20) {
    s_trace.cpu_read_lines++;
    fprintf(stderr, "[SDD1_CPU_READ] addr=%06X en=$%02X r4800=$%02X r4801=$%02X\n", addr24, enabled, s->r4800,
            s->r4801);
  }
  if (!enabled) return false;
  for (int i = 0; i < 8; i++) {
    Sdd1CpuStream &st = s->stream[i];
    // The match is on the exact address, and the lowest enabled channel wins. Repeated reads of
    // that one address deliver successive bytes, while its neighbours read as plain ROM.
    if (!(enabled >> i & 1) || (st.addr & 0xFFFFFF) != addr24) continue;
    if (!st.buffer) {
      const uint32_t n = st.size ? st.size : 65536;
      uint8_t *buf = static_cast<uint8_t *>(malloc(n));
      if (!buf) return false;
      Sdd1Decoder d = stream_decoder(s);
      decompress_at(&d, addr24, buf, n);
      st.buffer = buf;
      st.length = n;
      st.position = 0;
      if (debug_on() && s_trace.cpu_decomp_lines < 10) {
        s_trace.cpu_decomp_lines++;
        fprintf(stderr, "[SDD1_CPU_DECOMP] ch%d addr=%06X size=%u first16: ", i, addr24, n);
        print_first16(buf, n);
      }
    }
    uint8_t v = 0;
    if (st.position < st.length) {
      v = st.buffer[st.position++];
      // After the last byte the buffer goes and the channel is disabled, so a further read of the
      // address is no longer served from this stream.
      if (st.position == st.length) {
        release(&st.buffer);
        st.length = 0;
        st.position = 0;
        st.armed = 0;
        s->r4801 &= (uint8_t)~(1u << i);
      }
    }
    if (out) *out = v;
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Standalone decompression

void sdd1_decompress(uint8_t *out, const uint8_t *in, uint32_t in_size, uint16_t length) {
  if (!out || !in) return;
  const uint32_t n = length ? length : 65536;
  Sdd1Decoder d = buffer_decoder(in, in_size);
  decompress_at(&d, 0, out, n);
  if (debug_on() && s_trace.test_decomp_lines < 10) {
    s_trace.test_decomp_lines++;
    fprintf(stderr, "[SDD1_DECOMP_TEST] len=%d first16: ", (int)n);
    print_first16(out, n);
  }
}

uint32_t sdd1_decompress_to_buf(Sdd1 *s, uint32_t addr24, uint32_t maximum, uint8_t *out, uint32_t length) {
  if (!s || !out || !s->cart_rom) return 0;
  // The result never exceeds maximum, the room the caller has in out.
  const uint32_t n = length < maximum ? length : maximum;
  const uint32_t count = n < 65535 ? n : 65535;
  if (count) {
    Sdd1Decoder d = stream_decoder(s);
    decompress_at(&d, addr24 & 0xFFFFFF, out, count);
  }
  return n;
}

uint32_t sdd1_test_decompress(Sdd1 *s, uint32_t addr24, uint32_t maximum, uint8_t *out, uint32_t length) {
  if (!s || !out || !s->cart_rom) return 0;
  const int64_t off = sdd1_mmc_offset(s, addr24 & 0xFFFFFF);
  if (off < 0) return 0;
  const uint32_t n = length < maximum ? length : maximum;
  const uint32_t count = n < 65535 ? n : 65535;
  // The input copy gets 256 bytes more than the output size, and calloc leaves zeros wherever the
  // ROM ends earlier.
  const uint64_t in_size = (uint64_t)n + 256;
  uint8_t *in = static_cast<uint8_t *>(calloc(1, in_size));
  if (!in) return 0;
  const uint64_t avail = s->cart_rom_size - (uint64_t)off;
  // This copies the ROM image in a straight line from the mapped start, so unlike a mapped stream
  // it does not follow the bank registers across a window boundary.
  memcpy(in, s->cart_rom + off, avail < in_size ? avail : in_size);
  if (count) {
    Sdd1Decoder d = buffer_decoder(in, (uint32_t)in_size);
    decompress_at(&d, 0, out, count);
  }
  free(in);
  return n;
}

// ---------------------------------------------------------------------------
// Save block

void sdd1_saveload(Sdd1 *s, SaveLoadStream *st) {
  if (!s || !st) return;
  // The order and sizes of these transfers are the block's format; changing either makes existing
  // blocks unreadable.
  sl_transfer(st, &s->r4800, 1);
  sl_transfer(st, &s->r4801, 1);
  sl_transfer(st, &s->r4804, 1);
  sl_transfer(st, &s->r4805, 1);
  sl_transfer(st, &s->r4806, 1);
  sl_transfer(st, &s->r4807, 1);
  for (Sdd1Channel &ch : s->channel) {
    // A copy from before the transfer is the only way to tell below whether the fields were
    // replaced.
    const Sdd1Channel held = ch;
    sl_transfer(st, &ch.active, 1);
    sl_transfer(st, &ch.src_addr, 4);
    sl_transfer(st, &ch.stream_addr, 4);
    sl_transfer(st, &ch.remaining, 4);
    sl_transfer(st, &ch.buffer_valid, 1);
    // A restored block may come from anywhere: keep its fields in range.
    ch.active &= 1;
    ch.buffer_valid &= 1;
    ch.src_addr &= 0xFFFFFF;
    ch.stream_addr &= 0xFFFFFF;
    if (ch.remaining > 65536) ch.remaining = 65536;
    // The decompressed buffer is not part of the block. When the channel's
    // fields changed (a load) or it has no buffer, the buffer cannot belong
    // to the stream: the stream starts over from its source address.
    const bool same = held.active == ch.active && held.src_addr == ch.src_addr &&
                      held.stream_addr == ch.stream_addr && held.remaining == ch.remaining &&
                      held.buffer_valid == ch.buffer_valid;
    if (!same || !ch.buffer) {
      release(&ch.buffer);
      ch.buffer_len = 0;
      ch.buffer_pos = 0;
      // Clearing the flag makes the next sdd1_dma_get_byte decode again, and resetting stream_addr
      // keeps it from starting where the earlier decode had ended.
      if (ch.buffer_valid) {
        ch.buffer_valid = 0;
        ch.stream_addr = ch.src_addr;
      }
    }
  }
  // The same mask as in sdd1_write, so loaded bank registers obey the same rule as written ones.
  s->r4804 &= 0x8F;
  s->r4805 &= 0x8F;
  s->r4806 &= 0x8F;
  s->r4807 &= 0x8F;
}
