// Header scoring and cartridge loading: which candidate wins, copier
// headers, board kinds and their messages, ROM padding, battery-RAM size.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "console/cart/cart.h"
#include "console/cart/dsp1.h"
#include "console/snes/snes.h"
#include "support/captured_output.h"
#include "support/cart_builder.h"
#include "support/cart_fixture.h"

using testkit::CartBuilder;
using testkit::CartFixture;

namespace {

// Scores and decodes one candidate alone, without the loader's choice between several. location is
// the image offset of the title, $7FC0 for LoROM and $FFC0 for HiROM.
CartHeader header_of(const std::vector<uint8_t> &image, int32_t location) {
  CartHeader h;
  readHeader(image.data(), (int32_t)image.size(), location, &h);
  return h;
}

// ---------------------------------------------------------------------------
// Scoring of one candidate. The base is a LoROM header that earns every
// bonus: 10 (map) + 5 + 5 + 5 + 8 (checksum) + 8 (vector) + 6 (SEI) = 47.

struct ScoreCase {
  const char *what;
  std::function<void(CartBuilder &)> change;
  int score;
};

TEST(CartHeaderScore, EachTermAddsItsShare) {
  // The rows differ from the base by one term, so the gap to 47 is that term's swing. An odd map
  // type costs 7 and an unknown speed 9, and both together 16, which gives 31. A bad coprocessor,
  // chips or region value costs 7 each, a bad checksum pair 14. The first instruction is worth 6
  // for SEI or CLC, 3 for the jumps and STZ, 0 for LDA and -6 for BRK, STP and $FF.
  const ScoreCase cases[] = {
      {"every bonus", [](CartBuilder &) {}, 47},
      {"type 5 counts as a plain map", [](CartBuilder &b) { b.map_mode(0x25); }, 47},
      {"type 3, speed 3", [](CartBuilder &b) { b.map_mode(0x33); }, 47},
      {"odd type, known speed", [](CartBuilder &b) { b.map_mode(0x2A); }, 40},
      {"plain type, unknown speed", [](CartBuilder &b) { b.map_mode(0x05); }, 38},
      {"odd type, unknown speed", [](CartBuilder &b) { b.map_mode(0x0A); }, 31},
      {"coprocessor 5", [](CartBuilder &b) { b.cart_type(0x50); }, 47},
      {"coprocessor 6", [](CartBuilder &b) { b.cart_type(0x60); }, 40},
      {"coprocessor 13", [](CartBuilder &b) { b.cart_type(0xD0); }, 40},
      {"coprocessor 14", [](CartBuilder &b) { b.cart_type(0xE0); }, 47},
      {"chips 6", [](CartBuilder &b) { b.cart_type(0x06); }, 47},
      {"chips 7", [](CartBuilder &b) { b.cart_type(0x07); }, 40},
      {"chips 10", [](CartBuilder &b) { b.cart_type(0x0A); }, 47},
      {"chips 11", [](CartBuilder &b) { b.cart_type(0x0B); }, 40},
      {"region 20", [](CartBuilder &b) { b.region(20); }, 47},
      {"region 21", [](CartBuilder &b) { b.region(21); }, 40},
      {"checksum pair not adding up", [](CartBuilder &b) { b.keep_checksum(true); }, 33},
      {"JMP first", [](CartBuilder &b) { b.place(0x008000, {0x4C}); }, 44},
      {"JML first", [](CartBuilder &b) { b.place(0x008000, {0x5C}); }, 44},
      {"STZ first", [](CartBuilder &b) { b.place(0x008000, {0x9C}); }, 44},
      {"CLC first", [](CartBuilder &b) { b.place(0x008000, {0x18}); }, 47},
      {"BRK first", [](CartBuilder &b) { b.place(0x008000, {0x00}); }, 35},
      {"STP first", [](CartBuilder &b) { b.place(0x008000, {0xDB}); }, 35},
      {"$FF first", [](CartBuilder &b) { b.place(0x008000, {0xFF}); }, 35},
      {"LDA first", [](CartBuilder &b) { b.place(0x008000, {0xA9}); }, 41},
      // Bit 15 clear: -20 instead of +8; the instruction is still found at
      // vector & $7FFF, where the builder's SEI sits.
      {"reset vector below $8000", [](CartBuilder &b) { b.reset_vector(0x0000); }, 19},
  };
  for (const ScoreCase &c : cases) {
    CartBuilder b = CartBuilder::lorom();
    c.change(b);
    // Building comes after the change, so the checksum fits the altered header and only the row
    // that asks to keep the old one loses those points.
    std::vector<uint8_t> image = b.build();
    EXPECT_EQ(header_of(image, 0x7FC0).score, c.score) << c.what;
  }
}

TEST(CartHeaderFields, DecodesTheHeaderBytes) {
  CartBuilder b = CartBuilder::hirom();
  // The title literal is split because \x01 followed by CD would be read as one long hex escape.
  // The unprintable byte must come out as a dot, and the title is padded to 21 characters. Map $31
  // splits into speed 3 and type 1, cartridge type $35 into coprocessor 3 and chips 5.
  b.title("AB\x01" "CD").map_mode(0x31).cart_type(0x35).rom_size_byte(9).ram_size_byte(1).region(2).maker(0x33).version(
      7);
  b.place_rom(0xFFB0, {'Z', 'Q', 'G', 'A', 'M', 0x7F});  // maker code, game code
  // Sizes are stored as powers of two in KiB: 5 gives 1024 << 5 = 32 KiB and 3 gives 8 KiB. The
  // ROM and RAM size bytes follow the same rule, so 9 means 512 KiB and 1 means 2 KiB.
  b.place_rom(0xFFBC, {5, 3, 9, 0x10});                  // flash, expansion RAM, special version, subtype
  std::vector<uint8_t> image = b.build();
  CartHeader h = header_of(image, 0xFFC0);
  EXPECT_STREQ(h.title, "AB.CD                ");
  EXPECT_EQ(h.header_kind, 3);
  EXPECT_EQ(h.speed, 3);
  EXPECT_EQ(h.map_type, 1);
  EXPECT_EQ(h.coprocessor, 3);
  EXPECT_EQ(h.chips, 5);
  EXPECT_EQ(h.rom_size, 512u * 1024);
  EXPECT_EQ(h.ram_size, 2048u);
  EXPECT_EQ(h.region, 2);
  EXPECT_TRUE(h.pal);
  EXPECT_EQ(h.version, 7);
  EXPECT_EQ(h.checksum_complement ^ h.checksum, 0xFFFF);
  EXPECT_STREQ(h.maker_code, "ZQ");
  EXPECT_STREQ(h.game_code, "GAM.");
  EXPECT_EQ(h.flash_size, 32u * 1024);
  EXPECT_EQ(h.expansion_ram_size, 8u * 1024);
  EXPECT_EQ(h.special_version, 9);
  EXPECT_EQ(h.chipset_subtype, 0x10);
  EXPECT_EQ(h.kind, kCartHiRom);  // candidate at $FFC0
}

// The builder's checksum is the 16-bit sum of the image's bytes (the
// checksum and its complement add the same to it whatever their value),
// with bytes of every value at every place of an 8-byte word.
TEST(CartHeaderFields, BuiltChecksumIsTheSumOfTheImage) {
  struct Case {
    const char *what;
    CartBuilder builder;
    int32_t location;
  };
  Case cases[] = {{"LoROM 256 KiB", CartBuilder::lorom(), 0x7FC0},
                  {"HiROM 512 KiB", CartBuilder::hirom(), 0xFFC0},
                  {"DSP HiROM 128 KiB", CartBuilder::dsp_hirom(128 * 1024), 0xFFC0}};
  for (Case &c : cases) {
    // A fixed seed keeps the noise the same on every run.
    uint32_t x = 0x9E3779B9u;
    std::vector<uint8_t> noise(4099);
    for (uint8_t &v : noise) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      v = (uint8_t)x;
    }
    // Indexes 0, 8 and so on up to 2040 share one place in an 8-byte word, so 256 bytes of $FF
    // pile up there, the heaviest load for a sum that adds whole words at a time.
    for (int i = 0; i < 256; i++) noise[(size_t)i * 8 % noise.size()] = 0xFF;
    // The odd start address keeps the noise out of step with word boundaries in the image.
    c.builder.place_rom(0x1003, noise);
    const std::vector<uint8_t> image = c.builder.build();
    uint32_t sum = 0;
    // The finished checksum fields can be included: a byte and its complement make 255, so the
    // four bytes always add 510.
    for (uint8_t v : image) sum += v;
    const CartHeader h = header_of(image, c.location);
    EXPECT_EQ(h.checksum, (uint16_t)sum) << c.what;
    EXPECT_EQ(h.checksum_complement, (uint16_t)~sum) << c.what;
  }
}

TEST(CartHeaderFields, HeaderKindRegionAndPositionalKind) {
  // The maker byte is looked at first: $33 gives kind 3 even when the title ends in zero, as the
  // third row shows. Otherwise a zero last title byte gives kind 2, and anything else kind 1. The
  // region rows probe the edges of the PAL set: 12 and 17 are in it, 13, 1 and 0 are not.
  struct Case {
    uint8_t maker, title_last, region;
    int header_kind;
    bool pal;
  } cases[] = {
      {0x01, 'X', 1, 1, false},  {0x01, 0x00, 1, 2, false}, {0x33, 0x00, 17, 3, true},
      {0x01, 'X', 12, 1, true},  {0x01, 'X', 13, 1, false}, {0x01, 'X', 0, 1, false},
  };
  for (const Case &c : cases) {
    CartBuilder b = CartBuilder::lorom();
    b.maker(c.maker).region(c.region);
    b.place_rom(0x7FC0 + 20, {c.title_last});
    // The sub-type byte lies just before the title. It is present in every case, but a kind 1
    // header must report 0, since it has no extended fields.
    b.place_rom(0x7FBF, {0x10});
    std::vector<uint8_t> image = b.build();
    CartHeader h = header_of(image, 0x7FC0);
    EXPECT_EQ(h.header_kind, c.header_kind) << "maker " << (int)c.maker;
    EXPECT_EQ(h.pal, c.pal) << "region " << (int)c.region;
    EXPECT_EQ(h.chipset_subtype, c.header_kind >= 2 ? 0x10 : 0);
    EXPECT_EQ(h.kind, kCartLoRom);
  }
}

// ---------------------------------------------------------------------------
// Loading.

TEST(CartLoad, ImageUnder32KiBIsRefused) {
  CartFixture f;
  // 32767 bytes, one short of what the smallest accepted image needs.
  std::vector<uint8_t> image(0x7FFF, 0x78);
  EXPECT_FALSE(f.load(image));
  EXPECT_EQ(f.out, "Failed to load rom: rom to small (32767 bytes)\n");
  EXPECT_EQ(f.cart->rom, nullptr);
  EXPECT_EQ(f.cart->kind, kCartNone);
  // The query that only looks at the header keeps the same lower limit, and it also takes a null
  // image.
  EXPECT_EQ(snes_rom_board_kind(image.data(), (int32_t)image.size()), kCartNone);
  EXPECT_EQ(snes_rom_board_kind(nullptr, 0x10000), kCartNone);
}

TEST(CartLoad, A32KiBImageLoadsWhateverItsHeader) {
  CartFixture f;
  // Only the candidate at $7FC0 fits, as its 64 bytes end exactly at $8000. It therefore wins with
  // any score, however low.
  std::vector<uint8_t> image(0x8000, 0xFF);  // every term at its worst
  ASSERT_TRUE(f.load(image));
  EXPECT_EQ(f.cart->kind, kCartLoRom);
  EXPECT_EQ(f.cart->rom_size, 0x8000u);
  // Chips nibble 15 asks for battery RAM of 1024 << 31 bytes: capped.
  EXPECT_EQ(f.cart->sram_size, kCartMaxSramSize);
  // The sub-type prints as 00 although the image holds $FF there: a maker byte of $FF and a
  // non-zero last title byte make this a kind 1 header.
  EXPECT_NE(f.out.find("Warning! Unmodelled custom coprocessor ($FFBF sub-type 00)"), std::string::npos);
}

TEST(CartLoad, CopierHeaderIsDroppedWhenTheShiftedCandidateWins) {
  struct Case {
    const char *what;
    CartBuilder builder;
    int kind;
  };
  // Both offsets are the usual ones moved up by the 512 ($200) copier bytes: $FFC0 + $200 = $101C0
  // and $7FC0 + $200 = $81C0.
  Case cases[] = {
      {"1 MiB HiROM, header at $101C0", CartBuilder::hirom(1 << 20), kCartHiRom},
      {"256 KiB LoROM, header at $81C0", CartBuilder::lorom(256 << 10), kCartLoRom},
  };
  for (Case &c : cases) {
    testkit::fill_pattern(c.builder);
    std::vector<uint8_t> plain = c.builder.build(false);
    std::vector<uint8_t> image = c.builder.build(true);
    // Recognisable filler: if any copier byte were kept, or the cut were off by one, the
    // comparison with the plain image would fail.
    for (size_t i = 0; i < 512; i++) image[i] = (uint8_t)(0xA5 ^ i);
    CartFixture f;
    ASSERT_TRUE(f.load(image)) << c.what;
    EXPECT_EQ(f.cart->kind, c.kind) << c.what;
    ASSERT_EQ(f.cart->rom_size, plain.size()) << c.what;
    EXPECT_EQ(memcmp(f.cart->rom, plain.data(), plain.size()), 0) << c.what;
  }
}

// A candidate is read only when its whole header lies inside the image: one
// byte less and the shifted header is not seen at all.
TEST(CartLoad, CandidatesNeedTheirWholeHeaderInsideTheImage) {
  // A header takes $40 bytes, so $81C0 needs $8200 bytes and $101C0 needs $10200. One byte less
  // and the copier bytes stay in the ROM, which is then padded to the next power of two: $81FF
  // becomes $10000 and $101FF becomes $20000. The kind falls back to LoROM even for the HiROM
  // image.
  struct Case {
    const char *what;
    std::vector<uint8_t> image;
    size_t keep;
    int kind;
    uint32_t rom_size;
  } cases[] = {
      {"$81C0 read at $8200 bytes", CartBuilder::lorom(0x8000).build(true), 0x8200, kCartLoRom, 0x8000},
      {"$81C0 unread at $81FF bytes", CartBuilder::lorom(0x8000).build(true), 0x81FF, kCartLoRom, 0x10000},
      {"$101C0 read at $10200 bytes", CartBuilder::hirom(0x10000).build(true), 0x10200, kCartHiRom, 0x10000},
      {"$101C0 unread at $101FF bytes", CartBuilder::hirom(0x10000).build(true), 0x101FF, kCartLoRom, 0x20000},
  };
  for (Case &c : cases) {
    c.image.resize(c.keep);
    CartFixture f;
    ASSERT_TRUE(f.load(c.image)) << c.what;
    EXPECT_EQ(f.cart->kind, c.kind) << c.what;
    EXPECT_EQ(f.cart->rom_size, c.rom_size) << c.what;
  }
}

TEST(CartLoad, EqualScoresGoToTheLowerCandidate) {
  // The same header at $7FC0 and $FFC0 of a 64 KiB image: LoROM wins.
  CartBuilder b = CartBuilder::lorom(64 << 10);
  std::vector<uint8_t> image = b.build();
  std::copy(image.begin() + 0x7FC0, image.begin() + 0x8000, image.begin() + 0xFFC0);
  // Reset vector $8000 means image offset 0 for the LoROM candidate but offset $8000 for the one
  // at $FFC0. Without SEI there the copy would score differently and there would be no tie.
  image[0x8000] = 0x78;  // the copy's reset code lands at $8000
  CartFixture f;
  // Proves the tie first; otherwise the LoROM result could come from a better score.
  ASSERT_EQ(header_of(image, 0x7FC0).score, header_of(image, 0xFFC0).score);
  ASSERT_TRUE(f.load(image));
  EXPECT_EQ(f.cart->kind, kCartLoRom);
}

// make is a factory because each case builds its image twice, once for the query and once for the
// loader. kind has no meaning when ok is false, as kCartNone is expected then.
struct KindCase {
  const char *what;
  std::function<CartBuilder()> make;
  bool ok;
  int kind;
  const char *message;  // the loader's output must contain it
};

TEST(CartLoad, BoardKindFromHeader) {
  // Coprocessor 0 with chips 3 or 5 asks for a DSP. The rows accept map $20 with chips 3 under any
  // title, and map $31 with chips 5 only under this game's title. The whole map byte counts, speed
  // included: $30 with chips 3 is refused where $20 is taken. For custom chips and coprocessor 4
  // the extended header decides: cartridge type $43 is S-DD1 with maker $33, but without it stays
  // plain LoROM.
  const KindCase cases[] = {
      {"this game's DSP HiROM board", [] { return CartBuilder::dsp_hirom(); }, true, kCartDspHiRom,
       "[snes_load] name=BRINDLEWICK           coproc=0 chips=5 maker=01 -> cartType=6\n"},
      {"DSP HiROM board of another title", [] { return CartBuilder::dsp_hirom().title("OTHER GAME"); }, false, 0,
       "Failed to load rom: unsupported NEC DSP board (map=31, cartridge type=05)\n"},
      {"DSP LoROM board, any title",
       [] { return CartBuilder::lorom().title("SOMETHING").cart_type(0x03).ram_size_byte(1); }, true,
       kCartDspLoRom, "cartType=5\n"},
      {"map $20 with chips 5", [] { return CartBuilder::lorom().cart_type(0x05); }, false, 0,
       "Failed to load rom: unsupported NEC DSP board (map=20, cartridge type=05)\n"},
      {"map $21 with chips 3", [] { return CartBuilder::hirom().cart_type(0x03); }, false, 0,
       "Failed to load rom: unsupported NEC DSP board (map=21, cartridge type=03)\n"},
      {"map $30 with chips 3", [] { return CartBuilder::lorom().map_mode(0x30).cart_type(0x03); }, false, 0,
       "(map=30, cartridge type=03)"},
      {"plain LoROM", [] { return CartBuilder::lorom(); }, true, kCartLoRom, "cartType=1\n"},
      {"plain HiROM", [] { return CartBuilder::hirom(); }, true, kCartHiRom, "cartType=2\n"},
      {"SuperFX", [] { return CartBuilder::lorom().cart_type(0x15); }, true, kCartSuperFx, "coproc=1 chips=5"},
      {"SA-1", [] { return CartBuilder::hirom().cart_type(0x35); }, true, kCartSa1, "cartType=7\n"},
      {"CX4 (custom chip, subtype $10)",
       [] { return CartBuilder::lorom().cart_type(0xF3).maker(0x33).place_rom(0x7FBF, {0x10}); }, true, kCartCx4,
       "cartType=4\n"},
      {"other custom chip keeps the positional kind",
       [] { return CartBuilder::lorom().cart_type(0xF3).maker(0x33).place_rom(0x7FBF, {0x07}); }, true, kCartLoRom,
       "Warning! Unmodelled custom coprocessor ($FFBF sub-type 07) — its register window is unbacked; expect "
       "off-rails reads.\n"},
      {"S-DD1 by chipset", [] { return CartBuilder::lorom().cart_type(0x43).maker(0x33); }, true, kCartSdd1,
       "cartType=8\n"},
      {"coprocessor 4 without the extended header", [] { return CartBuilder::lorom().cart_type(0x43); }, true,
       kCartLoRom, "cartType=1\n"},
  };
  for (const KindCase &c : cases) {
    // The header-only query gives the kind the loader takes, quietly.
    const std::vector<uint8_t> image = c.make().build();
    testkit::CapturedOutput captured(testkit::kStdout);
    EXPECT_EQ(snes_rom_board_kind(image.data(), (int32_t)image.size()), c.ok ? c.kind : (int)kCartNone)
        << c.what;
    EXPECT_EQ(captured.out(), "") << c.what;
    CartFixture f;
    EXPECT_EQ(f.load(c.make().build()), c.ok) << c.what;
    // A substring search, so a row may give just the telling part of the line.
    EXPECT_NE(f.out.find(c.message), std::string::npos) << c.what << "\n" << f.out;
    if (c.ok) {
      EXPECT_EQ(f.cart->kind, c.kind) << c.what;
      EXPECT_NE(f.cart->rom, nullptr) << c.what;
    } else {
      // A refused board must leave the cartridge empty, not half filled.
      EXPECT_EQ(f.cart->rom, nullptr) << c.what << ": nothing is loaded";
      EXPECT_EQ(f.cart->kind, kCartNone) << c.what;
    }
  }
}

TEST(CartLoad, OnlyDspBoardsGetTheDsp1) {
  CartFixture dsp, plain;
  ASSERT_TRUE(dsp.load(CartBuilder::dsp_hirom().build()));
  ASSERT_TRUE(plain.load(CartBuilder::hirom().build()));
  EXPECT_NE(dsp.cart->dsp1, nullptr);
  EXPECT_EQ(plain.cart->dsp1, nullptr);
  // Loading another board replaces the coprocessor and the memories.
  ASSERT_TRUE(dsp.load(CartBuilder::lorom().build()));
  EXPECT_EQ(dsp.cart->dsp1, nullptr);
  // The DSP board brought 2 KiB of battery RAM and the plain one has none, so a null pointer shows
  // that the old block is gone.
  EXPECT_EQ(dsp.cart->sram, nullptr);
  EXPECT_EQ(dsp.cart->kind, kCartLoRom);
}

TEST(CartLoad, RomIsPaddedByMirroringItsTail) {
  // Whatever lies beyond the largest power of two is repeated until the next one is reached. 384
  // KiB is 256 + 128, so the last 128 KiB appear once more at 384. 320 KiB is 256 + 64, so the
  // last 64 KiB are copied three times, at 320, 384 and 448. A size that is already a power of
  // two, such as 512 KiB, stays as it is.
  struct Case {
    size_t image_kib, padded_kib;
    // Ranges of the padded ROM, in KiB: [from, to) holds the image bytes
    // starting at source.
    std::vector<std::array<size_t, 3>> ranges;
  } cases[] = {
      {384, 512, {{0, 384, 0}, {384, 512, 256}}},
      {320, 512, {{0, 320, 0}, {320, 384, 256}, {384, 448, 256}, {448, 512, 256}}},
      {3072, 4096, {{0, 3072, 0}, {3072, 4096, 2048}}},
      {512, 512, {{0, 512, 0}}},
  };
  for (const Case &c : cases) {
    CartBuilder b = CartBuilder::dsp_hirom(c.image_kib << 10);
    // Gives the blocks different contents; in a uniform image a copy from the wrong place would go
    // unnoticed.
    testkit::fill_pattern(b);
    std::vector<uint8_t> image = b.build();
    CartFixture f;
    ASSERT_TRUE(f.load(image)) << c.image_kib;
    // Must hold before the comparisons below, which read up to the padded size.
    ASSERT_EQ(f.cart->rom_size, c.padded_kib << 10) << c.image_kib;
    for (const auto &r : c.ranges) {
      size_t from = r[0] << 10, len = (r[1] - r[0]) << 10, src = r[2] << 10;
      EXPECT_EQ(memcmp(f.cart->rom + from, image.data() + src, len), 0)
          << c.image_kib << " KiB image, padded range " << r[0] << "-" << r[1] << " KiB";
    }
  }
}

TEST(CartLoad, BatteryRamSizeByKind) {
  // The header's size is 1024 << byte, so 3 means 8192 and 5 means 32768, but the kind has the
  // last word. DSP and SA-1 boards treat byte 0, nominally 1 KiB, as no RAM, while LoROM with
  // chips 2 really gets 1024 bytes. SuperFX turns byte 0 into 64 KiB. Plain LoROM with chips 0 and
  // CX4 get none even when the byte asks for 8 KiB.
  struct Case {
    const char *what;
    std::function<CartBuilder()> make;
    uint32_t sram;
  } cases[] = {
      {"DSP HiROM, RAM byte 1", [] { return CartBuilder::dsp_hirom(); }, 2048},
      {"DSP HiROM, RAM byte 0 (1 KiB) gives none", [] { return CartBuilder::dsp_hirom().ram_size_byte(0); }, 0},
      {"DSP HiROM, RAM byte 3", [] { return CartBuilder::dsp_hirom().ram_size_byte(3); }, 8192},
      {"DSP LoROM, RAM byte 0", [] { return CartBuilder::lorom().cart_type(0x03).ram_size_byte(0); }, 0},
      {"LoROM with chips 0 has none", [] { return CartBuilder::lorom().ram_size_byte(3); }, 0},
      {"LoROM with chips 2", [] { return CartBuilder::lorom().cart_type(0x02).ram_size_byte(3); }, 8192},
      {"LoROM with chips 2 and RAM byte 0", [] { return CartBuilder::lorom().cart_type(0x02).ram_size_byte(0); }, 1024},
      {"HiROM with chips 2", [] { return CartBuilder::hirom().cart_type(0x02).ram_size_byte(5); }, 32768},
      {"SuperFX without a size", [] { return CartBuilder::lorom().cart_type(0x13).ram_size_byte(0); }, 65536},
      {"SuperFX with 32 KiB", [] { return CartBuilder::lorom().cart_type(0x13).ram_size_byte(5); }, 32768},
      {"SA-1 with 1 KiB gives none", [] { return CartBuilder::hirom().cart_type(0x35).ram_size_byte(0); }, 0},
      {"CX4 never", [] { return CartBuilder::lorom().cart_type(0xF3).maker(0x33).place_rom(0x7FBF, {0x10}).ram_size_byte(3); }, 0},
      // The header can claim up to 2^41 bytes; no board maps more than 1 MiB.
      {"absurd claim is capped", [] { return CartBuilder::lorom().cart_type(0x02).ram_size_byte(0x1F); },
       kCartMaxSramSize},
  };
  for (const auto &c : cases) {
    CartFixture f;
    ASSERT_TRUE(f.load(c.make().build())) << c.what;
    EXPECT_EQ(f.cart->sram_size, c.sram) << c.what;
    // The pointer is null exactly when the size is 0, so either can be tested for battery RAM.
    EXPECT_EQ(f.cart->sram != nullptr, c.sram != 0) << c.what;
    if (f.cart->sram) {
      std::vector<uint8_t> zero(f.cart->sram_size, 0);
      EXPECT_EQ(memcmp(f.cart->sram, zero.data(), zero.size()), 0) << c.what << ": battery RAM starts cleared";
    }
  }
}

}  // namespace
