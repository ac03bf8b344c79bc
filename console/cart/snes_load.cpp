// Cartridge image loading: find the internal header among the candidate
// positions, drop a copier header, decide the board kind, pad the ROM to a
// power of two and hand it to the cartridge.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/cart/cart.h"
#include "console/snes/snes.h"

namespace {

// The one DSP HiROM title this edition accepts (21 characters).
constexpr char kDspHiRomTitle[] = "BRINDLEWICK          ";

// Title prefixes of the S-DD1 cartridges recognised by name, each compared
// over its own length. None are listed: the chipset rule finds those boards.
struct TitlePrefix {
  const char *text;
  size_t length;
};
// An empty entry keeps the array valid. The lookup tests the length first, because strncmp over
// zero characters would match every title.
constexpr TitlePrefix kSdd1Titles[] = {{"", 0}};

uint16_t le16(const uint8_t *p) { return (uint16_t)(p[0] | p[1] << 8); }

// Masking the shift to 31 keeps the largest result at 2^41, within 64 bits. A byte of 9 gives 512
// KiB, and a byte of 0 still gives 1024, so the result is never zero.
uint64_t size_from_byte(uint8_t b) { return (uint64_t)1024 << (b & 31); }

// Needs room for n + 1 characters in dst. Unprintable bytes turn into dots, so a zero inside the
// source doesn't end the string early.
void filter_text(const uint8_t *src, int n, char *dst) {
  for (int i = 0; i < n; i++) dst[i] = src[i] >= 0x20 && src[i] <= 0x7E ? (char)src[i] : '.';
  dst[n] = 0;
}

// Adds up plausibility points, so one bad field lowers a candidate without ruling it out. Map type
// 0, speed 3, known chips and region, a matching checksum, a reset vector in the upper half and a
// first opcode of 0x78 give 10+5+5+5+8+8+6 = 47.
int16_t score_header(const uint8_t *data, int32_t size, int32_t location, const CartHeader &h) {
  int score = 0;
  bool fast_or_slow = h.speed == 2 || h.speed == 3;
  if ((h.map_type & 0xC) == 0 || h.map_type == 5)
    score += fast_or_slow ? 10 : 1;
  else
    score += fast_or_slow ? 3 : -6;
  score += h.coprocessor >= 6 && h.coprocessor <= 13 ? -2 : 5;
  switch (h.chips) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 9: case 10:
      score += 5;
      break;
    default:
      score -= 2;
  }
  score += h.region < 21 ? 5 : -2;
  score += (uint32_t)h.checksum + h.checksum_complement == 0xFFFF ? 8 : -6;
  uint16_t reset = le16(data + location + 0x3C);
  score += (reset & 0x8000) ? 8 : -20;
  // Location minus 0x7FC0 is the start of the 32 KiB that ends with this header, and the reset
  // vector's low 15 bits index into it. For location 0x81C0 and vector 0x8000 the result is 0x200,
  // just past a copier header.
  int64_t first = (int64_t)location - 0x7FC0 + (reset & 0x7FFF);
  if (first < 0 || first >= size) {
    score -= 20;
  } else {
    // Judges the first 65816 opcode: SEI or CLC is a typical start and jumps or STZ are plausible,
    // while BRK, STP and 0xFF suggest filler or data.
    switch (data[first]) {
      case 0x78: case 0x18:
        score += 6;
        break;
      case 0x4C: case 0x5C: case 0x9C:
        score += 3;
        break;
      case 0x00: case 0xFF: case 0xDB:
        score -= 6;
        break;
      default:
        break;
    }
  }
  return (int16_t)score;
}

bool is_known_sdd1_title(const char *title) {
  for (const TitlePrefix &t : kSdd1Titles)
    if (t.length && strncmp(title, t.text, t.length) == 0) return true;
  return false;
}

// Mirrors the data up to a power of two: each set bit of the length, lowest
// first, appends a copy of that many trailing bytes.
uint8_t *pad_rom(const uint8_t *data, uint32_t length, uint32_t *padded) {
  // The sizes are 64-bit so that the doubling cannot wrap. The caller passes at least 0x8000
  // bytes, so the copy loop below has a set bit to find.
  uint64_t size = 0x8000;
  while (size < length) size <<= 1;
  uint8_t *buf = cart_rom_block((uint32_t)size);
  if (!buf) return nullptr;
  memcpy(buf, data, length);
  uint64_t used = length;
  for (uint64_t bit = 1; used < size; bit <<= 1) {
    if (used & bit) {
      // Adding the bit carries into the next one, which the loop then meets. A length of 0x140000
      // first repeats its last 0x40000 bytes to reach 0x180000, then the last 0x80000 to reach
      // 0x200000.
      memcpy(buf + used, buf + used - bit, bit);
      used += bit;
    }
  }
  *padded = (uint32_t)size;
  return buf;
}

}  // namespace

// The caller must make sure that location + 0x40 lies inside the data. Extended headers also read
// the 16 bytes before location, which exist at each candidate position.
void readHeader(const uint8_t *data, int32_t size, int32_t location, CartHeader *h) {
  memset(h, 0, sizeof(*h));
  const uint8_t *p = data + location;
  filter_text(p, 21, h->title);
  h->speed = p[0x15] >> 4;
  h->map_type = p[0x15] & 0xF;
  h->coprocessor = p[0x16] >> 4;
  h->chips = p[0x16] & 0xF;
  h->rom_size = size_from_byte(p[0x17]);
  h->ram_size = size_from_byte(p[0x18]);
  h->region = p[0x19];
  h->maker = p[0x1A];
  h->version = p[0x1B];
  h->checksum_complement = le16(p + 0x1C);
  h->checksum = le16(p + 0x1E);
  // Tests the raw last title byte, since the filtered title already shows a dot there. Maker 0x33
  // takes precedence over that test.
  h->header_kind = h->maker == 0x33 ? 3 : p[0x14] == 0 ? 2 : 1;
  if (h->header_kind == 3) {
    filter_text(p - 0x10, 2, h->maker_code);
    filter_text(p - 0x0E, 4, h->game_code);
    h->flash_size = size_from_byte(p[-0x04]);
    h->expansion_ram_size = size_from_byte(p[-0x03]);
    h->special_version = p[-0x02];
  }
  if (h->header_kind >= 2) h->chipset_subtype = p[-0x01];
  h->pal = (h->region >= 2 && h->region <= 12) || h->region == 17;
  // The kind comes from where the header was found, not from its map byte: 0x7FC0 and 0x81C0 lie
  // below 0x9000.
  h->kind = location < 0x9000 ? kCartLoRom : kCartHiRom;
  // Scoring comes last because it reads the fields filled in above.
  h->score = score_header(data, size, location, *h);
}

namespace {

// Why the loader refuses an image.
enum BoardRefusal { kBoardAccepted, kBoardTooSmall, kBoardUnsupportedDsp, kBoardUnsupportedType };

// The loader's reading of an image: the winning header, the board kind and
// where the image starts once a copier header is dropped.
struct BoardChoice {
  CartHeader header;
  // Also filled in for an unsupported type, so that the loader can print the number. The other
  // refusals leave it zero.
  int kind;
  int32_t skip;  // 512 when the winning header sits behind a copier header
  BoardRefusal refusal;
};

// Both public entry points go through here, so the board kind reported for an image is the one the
// loader uses.
BoardChoice choose_board(const uint8_t *data, int32_t size) {
  BoardChoice c{};
  // 0x8000 bytes is exactly what the first candidate needs (0x7FC0 + 0x40), so at least one header
  // can be read.
  if (!data || size < 0x8000) {
    c.refusal = kBoardTooSmall;
    return c;
  }
  // The second and fourth positions are the first and third moved by the 512 bytes of a copier
  // header.
  static const int32_t kCandidates[4] = {0x7FC0, 0x81C0, 0xFFC0, 0x101C0};
  CartHeader headers[4];
  int winner = 0;
  for (int i = 0; i < 4; i++) {
    if (kCandidates[i] + 0x40 <= size) {
      readHeader(data, size, kCandidates[i], &headers[i]);
    } else {
      memset(&headers[i], 0, sizeof(headers[i]));
      headers[i].score = -50;
    }
    // Raising the first score to zero makes it the fallback: another candidate must score above
    // zero to win, and ties stay with the earlier position.
    if (i == 0 && headers[0].score < 0) headers[0].score = 0;
    if (headers[i].score > headers[winner].score) winner = i;
  }
  const CartHeader &h = headers[winner];
  c.header = h;
  c.skip = (winner == 1 || winner == 3) ? 512 : 0;

  int kind = h.kind;
  bool sdd1_board = false;
  const uint8_t map_byte = (uint8_t)(h.speed << 4 | h.map_type);
  if (h.coprocessor == 1) {
    kind = kCartSuperFx;
  } else if (h.coprocessor == 3) {
    kind = kCartSa1;
  } else if (h.coprocessor == 15) {
    if (h.chipset_subtype == 0x10) kind = kCartCx4;
  } else if (h.coprocessor == 0 && (h.chips == 3 || h.chips == 5)) {
    // Two DSP layouts are accepted: map byte 0x20 with chips 3, or 0x31 with chips 5 and the exact
    // title, trailing spaces included.
    if (map_byte == 0x20 && h.chips == 3) {
      kind = kCartDspLoRom;
    } else if (map_byte == 0x31 && h.chips == 5 && strcmp(h.title, kDspHiRomTitle) == 0) {
      kind = kCartDspHiRom;
    } else {
      c.refusal = kBoardUnsupportedDsp;
      return c;
    }
  } else if (h.coprocessor == 4 && (h.chips == 3 || h.chips == 5) && h.maker == 0x33) {
    sdd1_board = true;
  }
  c.kind = kind;
  if (kind > 7) {
    c.refusal = kBoardUnsupportedType;
    return c;
  }
  if (sdd1_board || is_known_sdd1_title(h.title)) c.kind = kCartSdd1;
  return c;
}

}  // namespace

// Answers without allocating or printing. Each refusal becomes kCartNone.
int snes_rom_board_kind(const uint8_t *data, int32_t size) {
  const BoardChoice c = choose_board(data, size);
  return c.refusal == kBoardAccepted ? c.kind : kCartNone;
}

// Refusals and a failed ROM allocation return false before the cartridge is touched.
bool snes_loadRom(Snes *snes, const uint8_t *data, int32_t size) {
  const BoardChoice c = choose_board(data, size);
  const CartHeader &h = c.header;
  switch (c.refusal) {
    case kBoardTooSmall:
      printf("Failed to load rom: rom to small (%d bytes)\n", data ? size : 0);
      return false;
    case kBoardUnsupportedDsp:
      printf("Failed to load rom: unsupported NEC DSP board (map=%x, cartridge type=%02x)\n",
             (unsigned)(h.speed << 4 | h.map_type), h.chips);
      return false;
    case kBoardUnsupportedType:
      printf("Failed to load rom: unsupported type (%d)\n", c.kind);
      return false;
    case kBoardAccepted:
      break;
  }
  if (h.coprocessor == 15 && h.chipset_subtype != 0x10)
    printf("Warning! Unmodelled custom coprocessor ($FFBF sub-type %02x) — its register window is unbacked; "
           "expect off-rails reads.\n",
           h.chipset_subtype);
  const int kind = c.kind;
  // Pointer and size move together, so the padding sees the bare ROM: a 0x80200-byte file becomes
  // 0x80000 bytes.
  data += c.skip;
  size -= c.skip;

  printf("[snes_load] name=%s coproc=%d chips=%d maker=%02x -> cartType=%d\n", h.title, h.coprocessor, h.chips,
         h.maker, kind);

  uint32_t padded = 0;
  uint8_t *rom = pad_rom(data, (uint32_t)size, &padded);
  if (!rom) return false;

  uint64_t header_ram = h.ram_size;
  uint64_t ram = 0;
  switch (kind) {
    case kCartSuperFx:
      // A header byte of 0 decodes to 1024, so 1024 counts as no size given and 64 KiB is used
      // instead.
      ram = header_ram > 1024 ? header_ram : 0x10000;
      break;
    case kCartCx4:
      ram = 0;
      break;
    case kCartDspLoRom:
    case kCartDspHiRom:
    case kCartSa1:
    case kCartSdd1:
      ram = header_ram > 1024 ? header_ram : 0;
      break;
    default:
      ram = h.chips != 0 ? header_ram : 0;
      break;
  }
  // Clamped while still 64-bit, since a large header byte gives a size that the cast to 32 bits
  // would cut off.
  if (ram > kCartMaxSramSize) ram = kCartMaxSramSize;

  // The padded block becomes the cartridge's ROM.
  cart_load_taking_rom(snes ? snes->cart : nullptr, kind, rom, padded, (uint32_t)ram);
  return true;
}
