// Mode 7 tile conversion and the stepped Mode 7 upload: against their
// listings (with a yield at every block), against an independent decode of
// four-bitplane tiles, and by what reaches VRAM step by step.
#include <gtest/gtest.h>

#include "console/ppu/ppu.h"
#include "game/asset_loading/vram_jobs.h"
#include "tests/game/asset_listings_g4.h"

namespace gamekit {
namespace {

// Runs the routines at $81:9638 and $81:C35B on prepared bank $7F data and compares resume
// addresses, work RAM, registers and VRAM with values worked out here. tiles_case and step_case
// supply the set-ups; run executes one path and returns its Outcome, while differential yields the
// resume addresses that tile_resumes and kStepRows predict. Expected pixels come from colour and
// expected VRAM bytes from source_byte, so neither is taken from the routine's own results. VRAM
// is read through the global g_ppu, so it has to be checked before the next run.
constexpr uint16_t kStepCalls = 0x0F12;  // the driver loop's count

// The upload needs more than its own listing in the cart: steps 16 and 17 go through $94F4, and
// step 18 through $E7F6 and $E836.
class Mode7Test : public GameKitTest {
 protected:
  void SetUp() override {
    place_dma_descriptor(*this);
    place_mode7_tiles(*this);
    place_mode7_upload(*this);
    place_tile_map_pieces(*this);
    // Step 16: VMAIN $80, VRAM $4000, 64 bytes from $7F:8000. Step 17: VRAM
    // $5000, 32 bytes from $7F:9000.
    cart.place(0x81C3E0, {0x80, 0x00, 0x40, 0x01, 0x18, 0x00, 0x80, 0x7F, 0x40, 0x00});
    cart.place(0x81C3EA, {0x80, 0x00, 0x50, 0x01, 0x18, 0x00, 0x90, 0x7F, 0x20, 0x00});
  }
};

// ---- Tile conversion ----

// Tile t's plane bytes: a mix of full, empty and patterned rows.
uint8_t plane_byte(int t, int i) { return (uint8_t)((t * 37 + i * 11) ^ (i & 4 ? 0xFF : 0x00) ^ (t & 1 ? i : 0)); }
void put_tiles(uint32_t at, int tiles) {
  for (int t = 0; t < tiles; t++)
    for (int i = 0; i < 32; i++) put8(at + 32 * t + i, plane_byte(t, i));
}

// Colour index of pixel (row r, column c) of a tile at `tile`.
int colour(const uint8_t *tile, int r, int c) {
  // Bit 7 is the leftmost pixel. Planes 0 and 1 alternate in bytes 0-15, planes 2 and 3 in bytes
  // 16-31, so row 1, column 0 takes bit 7 of bytes 2, 3, 18 and 19.
  const int bit = 7 - c;
  return (tile[2 * r] >> bit & 1) | (tile[2 * r + 1] >> bit & 1) << 1 | (tile[16 + 2 * r] >> bit & 1) << 2 |
         (tile[17 + 2 * r] >> bit & 1) << 3;
}

// The low byte of A is the tile count and the low nibble of its high byte the palette: $A503 means
// three tiles with palette 5. X and Y are offsets in bank $7F.
Case tiles_case(uint16_t a, uint16_t source, uint16_t result, int tiles) {
  return Case{0x819638, 3, [=](CpuState *cpu) {
                put_tiles(0x7F0000 + source, tiles);
                cpu->a = a;
                cpu->x = source;
                cpu->y = result;
                cpu->db = 0x80;
              }};
}

// Resume points of a conversion: a block per tile, row and pixel, and one
// more for each pixel of colour 0.
std::vector<uint32_t> tile_resumes(uint16_t source, int tiles, const std::vector<uint8_t> &ram) {
  std::vector<uint16_t> v = {0x9638, 0x9638};
  for (int t = 0; t < tiles; t++) {
    v.push_back(0x9649);
    // Bank $7F starts at $10000 in the RAM image. The source must not overlap the result, because
    // the tile is read back after the conversion has run.
    const uint8_t *tile = &ram[0x10000 + source + 32 * t];
    for (int r = 0; r < 8; r++) {
      v.push_back(0x964D);
      for (int c = 0; c < 8; c++) {
        v.push_back(0x9665);
        // The path depends on the data here: two tiles give 295 resume points plus one for each
        // zero pixel.
        if (colour(tile, r, c) == 0) v.push_back(0x9677);
        v.push_back(0x9679);
      }
      v.push_back(0x9682);
    }
    v.push_back(0x9688);
  }
  v.push_back(0x9695);
  return in_bank(0x81, v);
}

TEST_F(Mode7Test, TileConversionAgreesWithItsListing) {
  const Case c = tiles_case(0x0A02, 0x00F0, 0x2000, 2);  // source rows cross a page
  // The interpreter's RAM supplies the tiles for the expected path, so the prediction does not
  // rest on the translation.
  const Outcome ref = run(c, Path::kInterpreter);
  EXPECT_EQ(differential(c), tile_resumes(0x00F0, 2, ref.ram));
}

TEST_F(Mode7Test, TileConversionMatchesAPlanarDecode) {
  const Outcome o = run(tiles_case(0xA503, 0x1000, 0x4000, 3), Path::kTranslated);
  int zeros = 0;
  for (int t = 0; t < 3; t++) {
    const uint8_t *tile = &o.ram[0x11000 + 32 * t];
    for (int r = 0; r < 8; r++) {
      for (int c = 0; c < 8; c++) {
        const int idx = colour(tile, r, c);
        zeros += idx == 0;
        // The result is one byte per pixel, row by row, 64 to a tile. Colour 3 with palette 5
        // becomes $53, but colour 0 stays $00 without the palette.
        ASSERT_EQ(o.ram[0x14000 + 64 * t + 8 * r + c], idx ? 0x50 | idx : 0x00) << t << " " << r << " " << c;
      }
    }
  }
  EXPECT_GT(zeros, 0);  // both kinds of pixel were seen
  // The byte after the third tile, at $7F:40C0, shows that the conversion stopped in time.
  EXPECT_EQ(o.ram[0x14000 + 3 * 64], 0x00);
  // The pointers come back exchanged: X went in as the source and ends past the result ($40C0),
  // while Y ends past the source ($1060).
  EXPECT_EQ(o.cpu.x, 0x4000 + 3 * 64);
  EXPECT_EQ(o.cpu.y, 0x1000 + 3 * 32);
  EXPECT_EQ(o.cpu.a, 0x1000 + 3 * 32);
  EXPECT_EQ(o.cpu.m, 0);
  EXPECT_EQ(o.cpu.db, 0x80);
  for (uint16_t dp : {0x0C, 0x0E, 0x10}) EXPECT_EQ(o.ram[dp], 0) << dp;
}

TEST_F(Mode7Test, SolidPlaneZeroTileTakesThePaletteRow) {
  const Outcome o = run(Case{0x819638, 3,
                             [](CpuState *cpu) {
                               // Even bytes below 16 are plane 0 of the eight rows, so all 64
                               // pixels have colour 1 and become $31 with palette 3.
                               for (int i = 0; i < 32; i++) put8(0x7F0000 + i, (i < 16 && !(i & 1)) ? 0xFF : 0x00);
                               cpu->a = 0x0301;
                               cpu->x = 0x0000;
                               cpu->y = 0x0100;
                             }},
                        Path::kTranslated);
  for (int i = 0; i < 64; i++) ASSERT_EQ(o.ram[0x10100 + i], 0x31) << i;
  // Colour 0 stays 0 whatever the palette nibble.
  const Outcome blank = run(Case{0x819638, 3,
                                 [](CpuState *cpu) {
                                   cpu->a = 0x0F01;
                                   cpu->x = 0x0000;
                                   cpu->y = 0x0100;
                                   // The result area is filled with $EE first, so the zeros
                                   // checked below must have been written by the conversion.
                                   for (int i = 0; i < 64; i++) put8(0x7F0100 + i, 0xEE);
                                 }},
                            Path::kTranslated);
  for (int i = 0; i < 64; i++) ASSERT_EQ(blank.ram[0x10100 + i], 0x00) << i;
}

TEST_F(Mode7Test, TileCountZeroConvertsTwoHundredFiftySixTiles) {
  // One tile more than the 256 expected is laid down, which makes an overrun visible.
  const Outcome o = run(tiles_case(0x0200, 0x0000, 0x4000, 257), Path::kTranslated);
  for (int t : {0, 128, 255}) {
    const uint8_t *tile = &o.ram[0x10000 + 32 * t];
    for (int p = 0; p < 64; p++) {
      const int idx = colour(tile, p / 8, p % 8);
      ASSERT_EQ(o.ram[0x14000 + 64 * t + p], idx ? 0x20 | idx : 0) << t << " " << p;
    }
  }
  // Tile 256 (source $2000) was not converted: the result stops at $8000.
  EXPECT_EQ(o.cpu.x, 0x8000);
  EXPECT_EQ(o.cpu.y, 0x2000);
  // Tile 256 begins with a pixel of colour 12, so converting it would have left $2C here.
  EXPECT_EQ(o.ram[0x18000], 0x00);
}

// ---- Stepped upload ----

// Distinct bytes in bank $7F.
uint8_t source_byte(uint32_t offset) { return (uint8_t)(offset * 7 + (offset >> 8) * 3 + 1); }
// The page term in source_byte tells pages apart: offset $0000 gives 1 and $0100 gives 4. The
// unused parameter lets this function serve directly as a Case set-up.
void fill_bank_7f(CpuState *) {
  for (uint32_t i = 0; i < 0x10000; i++) put8(0x7F0000 + i, source_byte(i));
}

// The low 15 bits of $1D0C select the step. Bit 15 marks a running sequence: with it step 18
// resets the word to 0, without it the word just advances to $0013.
Case step_case(uint16_t step) {
  return Case{0x81C35B, 3, [=](CpuState *cpu) {
                fill_bank_7f(cpu);
                put16(0x1D0C, step);
              }};
}

struct StepRow {
  uint16_t in, out;
  std::vector<uint16_t> resumes;
};
// The tile-map pieces' own resume points.
std::vector<uint16_t> tile_map_step(bool finished) {
  // $E836 is entered four times from $E7F6, each entry giving two resume points, and control comes
  // back at $E811, $E81D, $E829 and $E835.
  std::vector<uint16_t> v = {0xC35B, 0xC35B, 0xC360, 0xC3AB, 0xC3BE, 0xC3CC, 0xE7F6, 0xE7F6, 0xE836, 0xE836,
                             0xE811, 0xE836, 0xE836, 0xE81D, 0xE836, 0xE836, 0xE829, 0xE836, 0xE836, 0xE835,
                             0xC3CF};
  if (finished) v.push_back(0xC3D8);
  v.push_back(0xC3DB);
  return v;
}
// Steps 0-15 share this path. It has to be defined before kStepRows, which copies it during
// initialisation in order of definition.
const std::vector<uint16_t> kDmaStep = {0xC35B, 0xC35B, 0xC360, 0xC369, 0xC3AA};
const std::vector<StepRow> kStepRows = {
    {0x0000, 0x0000, {0xC35B, 0xC35B, 0xC3AA}},
    {0x8000, 0x8001, kDmaStep},
    {0x8008, 0x8009, kDmaStep},
    {0x800F, 0x8010, kDmaStep},
    {0x0005, 0x0006, kDmaStep},
    {0x8010, 0x8011, {0xC35B, 0xC35B, 0xC360, 0xC3AB, 0xC3B5, 0x94F4, 0x94F4, 0xC3BC, 0xC3CF, 0xC3DB}},
    {0x8011, 0x8012, {0xC35B, 0xC35B, 0xC360, 0xC3AB, 0xC3BE, 0xC3C3, 0x94F4, 0x94F4, 0xC3CA, 0xC3CF, 0xC3DB}},
    {0x8012, 0x0000, tile_map_step(true)},
    {0x0012, 0x0013, tile_map_step(false)},
};

TEST_F(Mode7Test, UploadStepAgreesWithItsListing) {
  for (const StepRow &r : kStepRows) {
    SCOPED_TRACE(testing::Message() << "step word $" << std::hex << r.in);
    EXPECT_EQ(differential(step_case(r.in)), in_bank(0x81, r.resumes));
  }
}

TEST_F(Mode7Test, UploadStepAdvancesTheStepWord) {
  for (const StepRow &r : kStepRows) {
    SCOPED_TRACE(testing::Message() << "step word $" << std::hex << r.in);
    const Outcome o = run(step_case(r.in), Path::kTranslated);
    EXPECT_EQ(o.word(0x1D0C), r.out);
    // From step 18 on the tile-map pieces reach VRAM $7C00-$7EFF.
    const bool pieces = (r.in & 0x7FFF) >= 18;
    // VRAM words take the even source byte low and the odd one high. For the earlier steps the
    // same words must still be zero.
    EXPECT_EQ(g_ppu->vram[0x7C00], pieces ? (source_byte(0xC100) | source_byte(0xC101) << 8) : 0);
    EXPECT_EQ(g_ppu->vram[0x7EFF], pieces ? (source_byte(0xC4FE) | source_byte(0xC4FF) << 8) : 0);
    EXPECT_EQ(o.cpu.m, 0);
    EXPECT_EQ(o.cpu.db, 0x00);
  }
  // Idle: the word is read and nothing is written but the driver's frame.
  const Outcome idle = run(step_case(0x0000), Path::kTranslated);
  for (const Event &e : idle.writes()) EXPECT_EQ(e.addr & 0xFF00, 0x0100u) << describe(e);
}

TEST_F(Mode7Test, UploadStepSendsItsSliceOfTheMapOrCharacters) {
  struct Row {
    uint16_t step;
    uint32_t source;
    uint16_t vram;
    bool high;
  };
  // Each step moves $800 bytes. Step 15 reads from 15 * $800 = $7800, but the VRAM address
  // restarts at step 8, giving 7 * $800 = $3800.
  for (const Row &r : {Row{0x8000, 0x0000, 0x0000, false}, Row{0x8003, 0x1800, 0x1800, false},
                       Row{0x8008, 0x4000, 0x0000, true}, Row{0x800F, 0x7800, 0x3800, true}}) {
    SCOPED_TRACE(testing::Message() << "step word $" << std::hex << r.step);
    run(step_case(r.step), Path::kTranslated);
    for (uint32_t i = 0; i < 0x800; i++) {
      const uint16_t w = g_ppu->vram[r.vram + i];
      ASSERT_EQ(r.high ? w >> 8 : w & 0xFF, source_byte(r.source + i)) << std::hex << i;
      // The other half of the word must stay untouched, since map and characters share the same
      // VRAM words and are sent in separate steps.
      ASSERT_EQ(r.high ? w & 0xFF : w >> 8, 0) << std::hex << i;
    }
    EXPECT_EQ(g_ppu->vram[(uint16_t)(r.vram + 0x800) & 0x7FFF], 0);
    // The address must advance on the byte that is sent, or the slice would not land in
    // consecutive words.
    EXPECT_EQ(g_ppu->vram_inc_on_high, r.high ? 1 : 0);
  }
}

TEST_F(Mode7Test, NineteenCallsDeliverTheWholeScreen) {
  // The two opening instructions take six bytes, which puts the loop at $E106. It calls the upload
  // and counts until the step word reads 0: sixteen slices, two descriptor transfers and the tile
  // map make 19.
  L(*this, 0x81E100)
      .lda_i16(0x8000).sta_abs(0x1D0C)
      .at(0xE106).jsl(0x81C35B).op16(0xEE, kStepCalls).lda_abs(0x1D0C).bne(0xE106)
      .rts();
  const Outcome o = run(Case{0x81E100, 2, fill_bank_7f}, Path::kTranslated);
  EXPECT_EQ(o.word(kStepCalls), 19);
  EXPECT_EQ(o.word(0x1D0C), 0);
  // Low halves come from steps 0-7 and high halves from steps 8-15, so this also shows that the
  // second pass preserved the first.
  for (uint32_t w = 0; w < 0x4000; w++)
    ASSERT_EQ(g_ppu->vram[w], source_byte(w) | source_byte(0x4000 + w) << 8) << std::hex << w;
  for (uint32_t i = 0; i < 0x20; i++)
    ASSERT_EQ(g_ppu->vram[0x4000 + i], source_byte(0x8000 + 2 * i) | source_byte(0x8001 + 2 * i) << 8) << i;
  for (uint32_t i = 0; i < 0x10; i++)
    ASSERT_EQ(g_ppu->vram[0x5000 + i], source_byte(0x9000 + 2 * i) | source_byte(0x9001 + 2 * i) << 8) << i;
  // The first word after each descriptor transfer is still zero: 64 bytes fill $4000-$401F and 32
  // bytes fill $5000-$500F.
  EXPECT_EQ(g_ppu->vram[0x4020], 0);
  EXPECT_EQ(g_ppu->vram[0x5010], 0);
  for (uint32_t i = 0; i < 0x80; i++)
    ASSERT_EQ(g_ppu->vram[0x7D80 + i], source_byte(0xC000 + 2 * i) | source_byte(0xC001 + 2 * i) << 8) << i;
}

}  // namespace
}  // namespace gamekit
