// Course graphics sequence: each routine against its listing (with yields
// forced at its blocks), and the whole sequence by what reaches VRAM, the
// palette image and work RAM, in both mirror banks.
#include <gtest/gtest.h>

#include "console/ppu/ppu.h"
#include "tests/game/asset_listings_g5.h"

namespace gamekit {
namespace {

// Three-byte pointer tables are read at 3 * 5 = 15 for this course, and its stamp list, at 128
// bytes per course, begins at $85:D280.
constexpr uint16_t kCourse = 5;
constexpr uint16_t kVariantWord = 6;  // variant 3: index 9 into the 3-byte tables

// Sources of the blocks in the cartridge.
constexpr uint32_t kVariantChars = 0xC50000;
constexpr uint32_t kBackground = 0xC60000;
constexpr uint32_t kPieces = 0xC61000;
constexpr uint32_t kTileMap = 0xC62000;  // its output is itself a packed block
constexpr uint32_t kPalette = 0xC63000;
constexpr uint32_t kFixedChars = 0xC40000;
constexpr uint32_t kFixedBackground = 0xC112F8;

// The first $100 bytes hold one value per character, kept to the high nibble so that it can be
// ORed onto a 4-bit pixel; characters 0-63 take $00 to $70 in turn. Pixel data follows from $100.
uint8_t fixed_char_byte(int i) { return (uint8_t)(i < 0x100 ? (i < 64 ? 0x10 * (i & 7) : 0) : i * 13 + 7); }
uint8_t variant_char_byte(int i) { return (uint8_t)(i < 0x100 ? (i < 192 ? 0x40 | (i & 0x30) : 0) : i * 29 + 3); }
uint8_t background_byte(int i) { return (uint8_t)(i * 3 + 1); }
uint8_t fixed_background_byte(int i) { return (uint8_t)(0xA5 ^ i); }
// Adding the page number keeps equal offsets in different pages apart. i * 7 alone repeats every
// 256 bytes, so a piece sent from $000 instead of $100 would go unnoticed; here those offsets
// begin with 0 and 1.
uint8_t piece_byte(int i) { return (uint8_t)(i * 7 + (i >> 8)); }
uint8_t palette_byte(int i) { return (uint8_t)(0x80 + i); }
uint8_t map_fill_start(int k) { return (uint8_t)(k * 17 + 1); }

std::vector<uint8_t> bytes_of(size_t n, uint8_t (*f)(int)) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; i++) v[i] = f((int)i);
  return v;
}

// The tile map's own packed form: increasing fills of 1024 bytes each
// (long form of command 3), `pieces` of them.
std::vector<uint8_t> tile_map_block(int pieces) {
  std::vector<uint8_t> v;
  // The low two bits of $EF and the $FF make $3FF, one less than the 1024 bytes produced. Steps of
  // 17 give sixteen pieces sixteen different starts: 1, 18 and so on, wrapping to 0 at k = 15.
  for (int k = 0; k < pieces; k++) v.insert(v.end(), {0xEF, 0xFF, map_fill_start(k)});
  v.push_back(0xFF);
  return v;
}
// The high bits pick the piece and the low ten count within it, wrapping at a byte: entry $401 is
// in piece 1, so it holds 18 + 1 = 19.
uint8_t map_entry(int i) { return (uint8_t)(map_fill_start(i >> 10) + (i & 0x3FF)); }

// The expansion of one character of a source laid out at `src` in RAM.
uint8_t expanded(const std::vector<uint8_t> &src, int c, int k) {
  // Each byte holds two pixels, low nibble first. In the fixed source, character 1 starts at $120
  // with $A7, so its pixels 0 and 1 are 7 and $A; ORed with the character's $10 they become $17
  // and $1A.
  const uint8_t b = src[0x100 + 32 * c + k / 2];
  const uint8_t n = (k & 1) ? b >> 4 : b & 0x0F;
  // A zero pixel stays 0 and does not take the character's high nibble.
  return n ? (uint8_t)(n | src[c]) : 0;
}

class CourseGraphicsTest : public GameKitTest {
 protected:
  // Only the listings go in here; each test calls place_data itself, because the block sizes
  // differ between tests.
  void SetUp() override { place_asset_loaders(*this); }

  // The cartridge's data: full sized (full) or a few bytes per block.
  void place_data(bool full) {
    // The variant word is twice the variant number, so adding its half gives three bytes per
    // entry: 6 + 3 = 9.
    const int index = kVariantWord + kVariantWord / 2;
    rom_pointer(*this, 0x81EBA3 + index, kVariantChars);
    rom_pointer(*this, 0x81EBEB + index, kBackground);
    rom_pointer(*this, 0x81EBBB + index, kPalette);
    // The tile-map data table's bank byte comes with a stray high byte.
    rom_bytes(*this, 0x81EC03 + index, {(uint8_t)kPieces, (uint8_t)(kPieces >> 8), (uint8_t)(kPieces >> 16), 0x9A});
    rom_pointer(*this, 0x81EB5B + 3 * kCourse, kTileMap);
    // The full sizes follow from the layout: $100 + 64 * 32 = $900 here and $100 + 192 * 32 =
    // $1900 below. The short form serves the comparisons with a listing, where both sides read the
    // same data.
    rom_bytes(*this, kFixedChars, packed(bytes_of(full ? 0x900 : 4, fixed_char_byte)));
    rom_bytes(*this, kVariantChars, packed(bytes_of(full ? 0x1900 : 4, variant_char_byte)));
    rom_bytes(*this, kBackground, packed(bytes_of(full ? 0x800 : 3, background_byte)));
    rom_bytes(*this, kFixedBackground, packed(bytes_of(full ? 0x800 : 3, fixed_background_byte)));
    rom_bytes(*this, kPieces, packed(bytes_of(full ? 0x600 : 5, piece_byte)));
    // Packed twice: one unpack yields the inner packed form, 49 bytes for sixteen pieces, and a
    // second yields the $4000 map entries.
    rom_bytes(*this, kTileMap, packed(tile_map_block(full ? 16 : 1)));
    rom_bytes(*this, kPalette, packed(bytes_of(full ? 0x200 : 6, palette_byte)));
    // One stamp for the course: pattern 1 (2 x 1) at map offset $0081.
    rom_bytes(*this, 0x84F23D + 2, {0x00, 0x90});
    // Tile $3C, then $FF, which leaves the map entry under it as it was.
    rom_bytes(*this, 0x849000, {0x3C, 0xFF});
    rom_bytes(*this, 0x84F384, {2, 1});
    rom_bytes(*this, 0x85D000 + 128 * kCourse, {0x01, 0x81, 0x00, 0x00, 0xFF, 0xFF});
  }

  static Case sequence(uint32_t routine) {
    return Case{routine, 2, [](CpuState *cpu) {
                  put16(0x0124, kCourse);
                  put16(0x0126, kVariantWord);
                  cpu->db = 0x80;
                }};
  }
};

// The stamp routine's buffer stores (see WideIndexCharge).
const WritePredicate kStampBufferStores = writes_by("bank_84_F147_M0X0", 0x841800, 0x841820);

// Mode 7 keeps pixels in the high byte of a VRAM word and the map in the low byte, so the same
// words are checked for two kinds of data.
uint8_t vram_high(uint16_t w) { return (uint8_t)(g_ppu->vram[w] >> 8); }
uint8_t vram_low(uint16_t w) { return (uint8_t)g_ppu->vram[w]; }

TEST_F(CourseGraphicsTest, TileMapPiecesAgreeWithTheirListing) {
  place_data(false);
  for (uint8_t bank : {0x01, 0x81}) {
    SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank);
    const auto in = [&](std::vector<uint16_t> a) { return in_bank(bank, a); };
    // $E836 takes the VRAM word address in A, the byte count in X and the source offset within
    // bank $7F in Y.
    const Case dma{(uint32_t)bank << 16 | 0xE836, 2, [](CpuState *cpu) {
                     cpu->a = 0x7C00;
                     cpu->x = 0x0300;
                     cpu->y = 0xC100;
                   }};
    EXPECT_EQ(differential(dma), in({0xE836, 0xE836}));
    EXPECT_EQ(differential(Case{(uint32_t)bank << 16 | 0xE7DA, 2, nullptr}), in({0xE7DA, 0xE7DA, 0xE836, 0xE836, 0xE7F5}));
    // Four transfers, one per piece: each call shows $E836 twice, for its entry test and its first
    // block, before the caller resumes.
    EXPECT_EQ(differential(Case{(uint32_t)bank << 16 | 0xE7F6, 2, nullptr}),
              in({0xE7F6, 0xE7F6, 0xE836, 0xE836, 0xE811, 0xE836, 0xE836, 0xE81D, 0xE836, 0xE836, 0xE829, 0xE836,
                  0xE836, 0xE835}));
    EXPECT_EQ(differential(Case{(uint32_t)bank << 16 | 0xE7B5, 2, nullptr}), in({0xE7B5, 0xE7B5}));
    std::vector<uint16_t> e769 = {0xE769, 0xE769, 0xE7DA, 0xE7DA, 0xE836, 0xE836, 0xE7F5, 0xE7B1, 0xE7F6, 0xE7F6,
                                  0xE836, 0xE836, 0xE811, 0xE836, 0xE836, 0xE81D, 0xE836, 0xE836, 0xE829, 0xE836,
                                  0xE836, 0xE835, 0xE7B4};
    EXPECT_EQ(differential(Case{(uint32_t)bank << 16 | 0xE769, 2, nullptr}), in(e769));
  }
}

TEST_F(CourseGraphicsTest, PiecesCalledAloneSendWhatTheWorkAreaHolds) {
  place_data(false);
  const Outcome o = run(Case{0x81E7F6, 2, [](CpuState *) {
                               for (int i = 0; i < 0x600; i++) put8(0x7FC000 + i, (uint8_t)(i ^ 0x5A));
                               put16(0x7FC600, 0xEEEE);
                             }},
                        Path::kTranslated);
  struct Piece {
    uint16_t vram, source, bytes;
  };
  // The destinations join up from $7C00 to $7EFF although the sources jump about: $300 bytes are
  // $180 words, so the second piece starts at $7D80.
  for (const Piece &p : {Piece{0x7C00, 0xC100, 0x300}, Piece{0x7D80, 0xC000, 0x100}, Piece{0x7E00, 0xC500, 0x100},
                         Piece{0x7E80, 0xC400, 0x100}}) {
    for (int i = 0; i < p.bytes / 2; i++) {
      const uint16_t want = (uint16_t)(o.ram[0x10000 + p.source + 2 * i] | o.ram[0x10000 + p.source + 2 * i + 1] << 8);
      ASSERT_EQ(g_ppu->vram[p.vram + i], want) << std::hex << "VRAM $" << p.vram + i;
    }
  }
  EXPECT_EQ(g_ppu->vram[0x7F00], 0) << "nothing past $7EFF";
  EXPECT_EQ(o.cpu.a, 0x0001);
}

TEST_F(CourseGraphicsTest, UnpackingStepsAgreeWithTheirListing) {
  place_data(false);
  for (uint8_t bank : {0x01, 0x81}) {
    SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank);
    for (uint16_t r : {0xE72E, 0xE745, 0xE63F}) {
      SCOPED_TRACE(testing::Message() << "$" << std::hex << r);
      const std::vector<uint32_t> resumes =
          differential(sequence((uint32_t)bank << 16 | r),
                       {.yields = {60, 97, 1}, .wide_index = {.writes = kStampBufferStores, .bank = 0x84}});
      ASSERT_GE(resumes.size(), 2u);
      EXPECT_EQ(resumes.front(), (uint32_t)bank << 16 | r);
      // The unpacking in between gives a long list of resumes, so only its two ends are pinned.
      EXPECT_EQ(resumes.back(), (uint32_t)bank << 16 | (r == 0xE72E ? 0xE744 : r == 0xE745 ? 0xE768 : 0xE649));
    }
  }
}

TEST_F(CourseGraphicsTest, CharacterStepsAgreeWithTheirListing) {
  place_data(false);
  for (uint8_t bank : {0x01, 0x81}) {
    SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank);
    for (uint16_t r : {0xE68E, 0xE6D4}) {
      SCOPED_TRACE(testing::Message() << "$" << std::hex << r);
      const std::vector<uint32_t> resumes = differential(sequence((uint32_t)bank << 16 | r), {.yields = {12, 4001, 1}});
      ASSERT_FALSE(resumes.empty());
      EXPECT_EQ(resumes.back(), (uint32_t)bank << 16 | (r == 0xE68E ? 0xE691 : 0xE72D));
    }
  }
}

TEST_F(CourseGraphicsTest, WholeSequenceAgreesWithItsListing) {
  place_data(false);
  const std::vector<uint32_t> resumes =
      differential(sequence(0x81E627), {.yields = {20, 6007, 1}, .wide_index = {.writes = kStampBufferStores, .bank = 0x84}});
  ASSERT_FALSE(resumes.empty());
  EXPECT_EQ(resumes.back(), 0x81E630u);
}

TEST_F(CourseGraphicsTest, WholeSequenceFillsVramAndThePaletteImage) {
  place_data(true);
  const std::vector<uint8_t> fixed = bytes_of(0x900, fixed_char_byte);
  const std::vector<uint8_t> var = bytes_of(0x1900, variant_char_byte);
  // Filled by the bank $01 pass and compared in the bank $81 pass, so the loop must keep this
  // order.
  std::vector<uint16_t> vram_bank01;
  for (uint8_t bank : {0x01, 0x81}) {
    SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank);
    const Outcome o = run(sequence((uint32_t)bank << 16 | 0xE627), Path::kTranslated);
    ASSERT_EQ(o.end, RunEnd::kAddress);
    // Characters 192-255 (the fixed block) and 0-191 (the variant block) in
    // the high bytes, the stamped tile map in the low bytes.
    for (int c = 0; c < 64; c++)
      for (int k = 0; k < 64; k++) ASSERT_EQ(vram_high((uint16_t)(0x3000 + 64 * c + k)), expanded(fixed, c, k));
    for (int c = 0; c < 192; c++)
      for (int k = 0; k < 64; k++) ASSERT_EQ(vram_high((uint16_t)(64 * c + k)), expanded(var, c, k));
    for (int i = 0; i < 0x4000; i++) {
      const uint8_t want = i == 0x81 ? 0x3C : map_entry(i);  // the stamp's $FF keeps entry $82
      ASSERT_EQ(vram_low((uint16_t)i), want) << std::hex << "map entry $" << i;
      ASSERT_EQ(o.ram[0x10000 + i], want);
    }
    // Background characters: $7F:C800 then $7F:D000, whole words.
    for (int i = 0; i < 0x800; i++) {
      // Byte offset of the word's low half. At i = $400 it reaches $800, where the fixed block
      // takes over, so VRAM $7400 holds $A4A5.
      const int b = 2 * i;
      const uint8_t lo = b < 0x800 ? background_byte(b) : fixed_background_byte(b - 0x800);
      const uint8_t hi = b + 1 < 0x800 ? background_byte(b + 1) : fixed_background_byte(b + 1 - 0x800);
      ASSERT_EQ(g_ppu->vram[0x7000 + i], (uint16_t)(lo | hi << 8)) << std::hex << "VRAM $" << 0x7000 + i;
    }
    // Tile-map pieces, as the tile-map data stood before the tile map was
    // unpacked over $7F:C000.
    struct Piece {
      uint16_t vram, offset, bytes;
    };
    for (const Piece &p : {Piece{0x7800, 0x000, 0x600}, Piece{0x7C00, 0x100, 0x300}, Piece{0x7D80, 0x000, 0x100},
                           Piece{0x7E00, 0x500, 0x100}, Piece{0x7E80, 0x400, 0x100}})
      for (int i = 0; i < p.bytes / 2; i++)
        ASSERT_EQ(g_ppu->vram[p.vram + i], (uint16_t)(piece_byte(p.offset + 2 * i) | piece_byte(p.offset + 2 * i + 1) << 8))
            << std::hex << "VRAM $" << p.vram + i;
    // The first piece ends at $7AFF and the second starts at $7C00; these words are the two ends
    // of that gap and the one after the last piece.
    for (uint16_t w : {0x7B00, 0x7BFF, 0x7F00}) EXPECT_EQ(g_ppu->vram[w], 0) << std::hex << "VRAM $" << w;
    // The palette image, with no upload requested.
    for (int i = 0; i < 0x200; i++) ASSERT_EQ(o.ram[0x3A80 + i], palette_byte(i));
    EXPECT_EQ(o.word(0x0E8A), 0);
    // Work RAM left behind: the expanded characters, the tile map's packed
    // form at $7F:C000.
    for (int i = 0; i < 64; i++) ASSERT_EQ(o.ram[0x17000 + i], expanded(fixed, 0, i));
    const std::vector<uint8_t> inner = tile_map_block(16);
    for (size_t i = 0; i < inner.size(); i++) ASSERT_EQ(o.ram[0x1C000 + i], inner[i]);
    EXPECT_EQ(o.word(0x0DD0), kVariantSetupMark);
    EXPECT_EQ(o.word(0x0DD2), 0);
    expect_course_block(o, kCourse, 0);
    EXPECT_EQ(o.cpu.db, 0x80);
    EXPECT_EQ(o.cpu.m, 0);
    EXPECT_EQ(o.cpu.xflag, 0);
    // The last DMA start leaves HDMAEN and VMAIN at 0.
    uint32_t last_hdmaen = 0xFFFF, last_vmain = 0xFFFF;
    // A 16-bit store covers two registers: at $420B its high byte lands in HDMAEN, at $2115 its
    // low byte is VMAIN. The $FFFF starting values make the checks fail if no such store happens.
    for (const Event &e : o.writes()) {
      if ((uint16_t)e.addr == 0x420B && e.kind == Ev::kWrite16) last_hdmaen = e.value >> 8;
      if ((uint16_t)e.addr == 0x2115 && e.kind == Ev::kWrite16) last_vmain = e.value & 0xFF;
    }
    EXPECT_EQ(last_hdmaen, 0u);
    EXPECT_EQ(last_vmain, 0u);
    if (bank == 0x01)
      vram_bank01.assign(g_ppu->vram, g_ppu->vram + 0x8000);
    else
      EXPECT_TRUE(std::equal(vram_bank01.begin(), vram_bank01.end(), g_ppu->vram)) << "the twins differ";
  }
}

TEST_F(CourseGraphicsTest, VariantIndexIsComputedForEveryTableRead) {
  place_data(false);
  // Variant word $000E: index $0015, entry 7 of every variant table.
  rom_pointer(*this, 0x81EBBB + 0x15, 0xC63100);
  // Entry 3's palette starts with $80, so reading $11 proves that entry 7 was used; the zero at
  // $3A83 shows that unpacking stopped after three bytes.
  rom_bytes(*this, 0xC63100, packed({0x11, 0x22, 0x33}));
  const Outcome o = run(Case{0x01E72E, 2, [](CpuState *) { put16(0x0126, 0x000E); }}, Path::kTranslated);
  EXPECT_EQ(o.ram[0x3A80], 0x11);
  EXPECT_EQ(o.ram[0x3A82], 0x33);
  EXPECT_EQ(o.ram[0x3A83], 0x00);
}

}  // namespace
}  // namespace gamekit
