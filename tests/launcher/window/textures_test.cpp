// Launcher pictures: asset paths, decoding, the controller picture's colour
// key, texture uploads and frees (through the recording OpenGL double of
// window_double.cpp), fitting a texture into a box, and the checks a font
// file passes before the GUI library sees it.
#include <gtest/gtest.h>

#include <SDL.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "launcher/window/launcher_imgui_shim.h"
#include "launcher/window/launcher_textures.h"
#include "support/captured_output.h"
#include "support/font_builder.h"
#include "tests/launcher/launcher_fixtures.h"
#include "tests/launcher/window_double.h"

namespace {

using namespace launchertest;

// An uncompressed true-colour TGA, top row first; pixels are RGBA, written
// as BGR or BGRA.
std::vector<uint8_t> tga(int w, int h, int bpp, const std::vector<uint32_t> &rgba) {
  // The header is 18 bytes, and fields not set below stay 0: no identification text, no colour
  // map, origin 0. The two sides are little-endian 16-bit values, so a width of 9000 (0x2328) is
  // stored as 0x28, 0x23. Nothing compares the pixel count with w * h, which callers rely on to
  // get a bare header by passing an empty list.
  std::vector<uint8_t> out(18, 0);
  // Type 2 is uncompressed true colour; tga_rle and the oversized run-length case below overwrite
  // this byte with 10, the run-length form.
  out[2] = 2;
  out[12] = (uint8_t)w;
  out[13] = (uint8_t)(w >> 8);
  out[14] = (uint8_t)h;
  out[15] = (uint8_t)(h >> 8);
  out[16] = (uint8_t)bpp;
  // The descriptor is 0x28 for 32 bits and 0x20 for 24. Bit 0x20 says that the first stored row is
  // the top one, and the low four bits count the alpha bits per pixel.
  out[17] = (uint8_t)(0x20 | (bpp == 32 ? 8 : 0));  // top-left origin, alpha bits
  // A pixel is written in the source as 0xRRGGBBAA. So 0x10203040 becomes the bytes 30 20 10 40 at
  // 32 bits and 30 20 10 at 24, where its alpha is lost.
  for (uint32_t p : rgba) {
    out.push_back((uint8_t)(p >> 8));   // B
    out.push_back((uint8_t)(p >> 16));  // G
    out.push_back((uint8_t)(p >> 24));  // R
    if (bpp == 32) out.push_back((uint8_t)p);
  }
  return out;
}

// A run-length TGA of the same pixels: a run of the first pixel as long as
// it repeats, then the rest as raw packets.
std::vector<uint8_t> tga_rle(int w, int h, int bpp, const std::vector<uint32_t> &rgba) {
  // An empty pixel list makes tga() return just the 18-byte header, to which the packets are then
  // added.
  std::vector<uint8_t> out = tga(w, h, bpp, {});
  out[2] = 10;
  auto pixel = [&](uint32_t p) {
    out.push_back((uint8_t)(p >> 8));
    out.push_back((uint8_t)(p >> 16));
    out.push_back((uint8_t)(p >> 24));
    if (bpp == 32) out.push_back((uint8_t)p);
  };
  // At least one pixel is needed, since rgba[0] is read without a check. A packet's count has
  // seven bits, so neither the run nor the rest may be longer than 128 pixels.
  size_t run = 1;
  while (run < rgba.size() && rgba[run] == rgba[0]) run++;
  // The high bit marks a run and the low bits hold its length less one. Three equal pixels
  // followed by three others give 0x82 and one pixel, then 0x02 and three pixels: 36 bytes in all
  // at 32 bits, header included.
  out.push_back((uint8_t)(0x80 | (run - 1)));
  pixel(rgba[0]);
  if (run < rgba.size()) {
    // A raw packet has the high bit clear and again stores the count less one. It is left out when
    // the run covered the whole picture, because a count of zero can't be expressed.
    out.push_back((uint8_t)(rgba.size() - run - 1));
    for (size_t i = run; i < rgba.size(); i++) pixel(rgba[i]);
  }
  return out;
}

// An RGBA PNG written by libpng.
std::vector<uint8_t> png(int w, int h, const std::vector<uint32_t> &rgba) {
  // libpng's simplified interface needs the structure cleared and its version set before use; a
  // null `opaque` field is part of that.
  png_image image;
  memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  image.width = (png_uint_32)w;
  image.height = (png_uint_32)h;
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> px;
  // PNG_FORMAT_RGBA wants the bytes in memory order R, G, B, A, so each value is taken apart from
  // its top byte down, whatever the byte order of the machine.
  for (uint32_t p : rgba)
    for (int shift : {24, 16, 8, 0}) px.push_back((uint8_t)(p >> shift));
  png_alloc_size_t size = 0;
  // With no buffer given, this call works out the size needed; the second call does the writing. A
  // row stride of 0 means that rows are packed without gaps.
  EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, px.data(), 0, nullptr));
  std::vector<uint8_t> out(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, px.data(), 0, nullptr));
  // The second call stores the length really written in `size`, so the vector is cut to it and
  // ends with the file's last byte.
  out.resize(size);
  return out;
}

// The RGBA of a decoded picture, or nothing.
std::vector<uint32_t> decode(const char *name, const std::vector<uint8_t> &bytes, int *w = nullptr, int *h = nullptr) {
  // These start at 0 and are copied out before the result is checked, so a refusal that leaves
  // them alone gives the caller 0 x 0 and an empty vector.
  int dw = 0, dh = 0;
  unsigned char *px = launcher_image_decode(name, bytes.data(), bytes.size(), &dw, &dh);
  if (w) *w = dw;
  if (h) *h = dh;
  std::vector<uint32_t> out;
  if (!px) return out;
  // Four bytes per pixel are put back together as 0xRRGGBBAA, the notation tga() and png() take,
  // so a test can compare the result directly with the list it encoded.
  for (int i = 0; i < dw * dh; i++)
    out.push_back((uint32_t)px[i * 4] << 24 | (uint32_t)px[i * 4 + 1] << 16 | (uint32_t)px[i * 4 + 2] << 8 | px[i * 4 + 3]);
  launcher_image_free(px);
  return out;
}

// Each test starts from a cleared OpenGL double with its GL flag set, so texture ids and recorded
// uploads count from the start of that test. Clearing it again afterwards keeps the records from
// reaching tests that don't use this fixture.
class TexturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    windowdouble::reset();
    windowdouble::g.gl_active = true;
  }
  void TearDown() override { windowdouble::reset(); }
  // The file goes into the test's own temporary folder. A failed write is reported but doesn't
  // stop the test, and the path is returned either way.
  std::string put(const std::string &name, const std::vector<uint8_t> &bytes) {
    const std::string p = dir_.file(name);
    EXPECT_TRUE(testkit::write_file(p, bytes));
    return p;
  }
  testkit::TempDir dir_;
};

// A name counts as absolute when it starts with a slash of either kind, or with a drive letter,
// colon and slash; it then replaces the folder. Anything else is appended, with a slash added if
// the folder lacks one. Backslashes become slashes in both parts.
TEST(Asset, NamesAreJoinedToTheExecutableFolderWithSlashes) {
  struct Case {
    const char *folder, *name, *expected;
  } cases[] = {
      {"/opt/game/", "assets\\img\\pad.tga", "/opt/game/assets/img/pad.tga"},
      {"/opt/game", "assets/fonts/a.ttf", "/opt/game/assets/fonts/a.ttf"},
      {"C:\\Games\\bw", "x.tga", "C:/Games/bw/x.tga"},
      {"/opt/game/", "C:\\a\\b.tga", "C:/a/b.tga"},      // drive letter: absolute
      {"/opt/game/", "/abs/b.tga", "/abs/b.tga"},
      {"/opt/game/", "\\\\server\\b.tga", "//server/b.tga"},
      {"/opt/game/", "C:", "/opt/game/C:"},              // two characters: relative
      {"/opt/game/", "C:x", "/opt/game/C:x"},
      {"/opt/game/", "", "/opt/game/"},                  // the folder itself
      {"/opt/game/", nullptr, "/opt/game/"},
      {"", "a.tga", "a.tga"},
      {nullptr, "a\\b.tga", "a/b.tga"},                  // no folder known: the name alone
  };
  for (const Case &c : cases)
    EXPECT_EQ(launcher_asset_join(c.folder, c.name), c.expected) << (c.name ? c.name : "(null)");

  // asset() follows the same rules with the running program's folder. SDL's base path ends with a
  // separator, so the expected strings are made by plain concatenation.
  EXPECT_EQ(asset("C:\\a\\b.tga"), "C:/a/b.tga");
  char *base = SDL_GetBasePath();
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(asset("assets\\img\\x.tga"), std::string(base) + "assets/img/x.tga");
  EXPECT_EQ(asset(""), std::string(base));
  // SDL_GetBasePath hands over a string that the caller must free.
  SDL_free(base);
}

// Only the loaders' results are examined here, and the one good picture is decoded without being
// made into a texture. That is why the upload record can still be expected empty at the end.
TEST_F(TexturesTest, ImagesDecodeToRgbaOrNothing) {
  // Both pixels have alpha 0 in the list, but 24-bit data doesn't store it, so the opaque alpha
  // checked below must come from the decoder.
  const std::string good = put("good.tga", tga(2, 1, 24, {0xFF000000u, 0x00FF0000u}));
  int w = 0, h = 0;
  unsigned char *px = launcher_image_load_rgba(good.c_str(), &w, &h);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 1);
  EXPECT_EQ(px[0], 0xFF);  // R of the first pixel
  EXPECT_EQ(px[3], 0xFF);  // opaque without an alpha channel
  EXPECT_EQ(px[5], 0xFF);  // G of the second
  launcher_image_free(px);
  launcher_image_free(nullptr);

  const std::string bad = put("bad.tga", std::vector<uint8_t>(40, 0x5A));
  // Three ways to fail go through the same checks: contents that are no picture, a file that
  // doesn't exist and an empty path.
  for (const std::string &path : {bad, dir_.file("missing.tga"), std::string()}) {
    // 7 is a marker: had the loader written a size before failing, the check after the call would
    // see another number.
    w = h = 7;
    EXPECT_EQ(launcher_image_load_rgba(path.c_str(), &w, &h), nullptr) << path;
    EXPECT_EQ(w, 7) << "sizes untouched on failure";
    // The texture starts with nonzero values, so finding zeros afterwards shows that a failed load
    // clears the structure instead of leaving an old id in it.
    LauncherTexture t{99, 5, 5};
    launcher_texture_load(&t, path.c_str());
    EXPECT_EQ(t.id, 0u) << path;
    EXPECT_EQ(t.width, 0);
    EXPECT_EQ(t.height, 0);
    EXPECT_FALSE(launcher_texture_usable(t));
  }
  EXPECT_EQ(launcher_image_load_rgba(nullptr, &w, &h), nullptr);
  // A named pipe without a writer is no picture: refused at once, never
  // waited on; and neither is a picture of absurd size.
  const std::string pipe = dir_.file("pipe.tga");
  // Opening a pipe for reading normally blocks until a writer appears, so a loader that simply
  // opened the path would hang the test here rather than fail it.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_EQ(launcher_image_load_rgba(pipe.c_str(), &w, &h), nullptr);
  // The file is complete, with all 9000 pixels present, so it is the size and not missing data
  // that gets it refused.
  EXPECT_EQ(launcher_image_load_rgba(put("huge.tga", tga(9000, 1, 24, std::vector<uint32_t>(9000, 0))).c_str(), &w, &h),
            nullptr);
  EXPECT_TRUE(windowdouble::g.upload_rgba.empty()) << "nothing reaches OpenGL for a bad image";
}

// Each format is read only under its own name; a picture of another kind
// is named in one line, damage passes without a word.
TEST(PictureDecode, EachFormatOnlyUnderItsOwnName) {
  // The first three pixels differ in colour and alpha and the last three are equal. `opaque` is
  // the same list with alpha 0xFF, as 24-bit data must decode. `same` puts the equal pixels first,
  // because tga_rle makes a run only from the start of the list.
  const std::vector<uint32_t> px = {0xFF000080u, 0x00FF00FFu, 0x0000FF00u, 0x10203040u, 0x10203040u, 0x10203040u};
  const std::vector<uint32_t> opaque = {0xFF0000FFu, 0x00FF00FFu, 0x0000FFFFu, 0x102030FFu, 0x102030FFu, 0x102030FFu};
  const std::vector<uint32_t> same = {0x10203040u, 0x10203040u, 0x10203040u, 0xFF000080u, 0x00FF00FFu, 0x0000FF00u};
  const std::vector<uint8_t> png_file = png(3, 2, px), tga32 = tga(3, 2, 32, px);
  int w = 0, h = 0;
  EXPECT_EQ(decode("x.png", png_file, &w, &h), px);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(decode("DIR.TGA/X.PNG", png_file), px) << "the extension in any case";
  EXPECT_EQ(decode("x.tga", tga32), px);
  EXPECT_EQ(decode("x.tga", tga(3, 2, 24, px)), opaque) << "24 bits: opaque";
  EXPECT_EQ(decode("x.tga", tga_rle(3, 2, 32, same)), same);
  // Just the count is checked: a packet read with the wrong pixel width would go out of step with
  // the data.
  EXPECT_EQ(decode("x.tga", tga_rle(3, 2, 24, same)).size(), 6u);
  // Clearing bit 0x20 declares the first stored row to be the bottom one. The bytes stay as they
  // were, so px[3] to px[5] must come out as the top row.
  std::vector<uint8_t> bottom_up = tga32;
  bottom_up[17] &= (uint8_t)~0x20;
  EXPECT_EQ(decode("x.tga", bottom_up), (std::vector<uint32_t>{px[3], px[4], px[5], px[0], px[1], px[2]}))
      << "rows stored bottom row first";

  // Damage is refused without a word; a picture of another kind than its
  // name says, with one line.
  const std::vector<uint8_t> pnm = {'P', '6', '\n', '8', '0', '0', '0', ' ', '8', '0',
                                    '0', '0', '\n', '6', '5', '5', '3', '5', '\n'};
  // `line` is the exact text expected on stderr. Cases that leave it out expect silence, which
  // applies to damage, unknown extensions and contents of no recognised kind.
  struct Case {
    const char *what, *name;
    std::vector<uint8_t> bytes;
    const char *line = "";
  } refused[] = {
      {"a PNG named .tga", "x.tga", png_file, "[kui] picture x.tga skipped: it holds a PNG picture, not TGA\n"},
      {"a TGA named .png", "x.png", tga32, "[kui] picture x.png skipped: it holds a TGA picture, not PNG\n"},
      {"another extension", "x.bmp", png_file},
      {"no extension", "png", png_file},
      {"a portable pixmap of 16-bit samples named .tga", "boxart.tga", pnm,
       "[kui] picture boxart.tga skipped: it holds a PNM picture, not TGA\n"},
      {"the same named .png", "flags.png", pnm, "[kui] picture flags.png skipped: it holds a PNM picture, not PNG\n"},
      {"a JPEG named .tga", "x.tga", {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F'},
       "[kui] picture x.tga skipped: it holds a JPEG picture, not TGA\n"},
      {"a GIF named .png", "x.png", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0},
       "[kui] picture x.png skipped: it holds a GIF picture, not PNG\n"},
      {"a BMP named .tga", "x.tga", {'B', 'M', 0x3A, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0},
       "[kui] picture x.tga skipped: it holds a BMP picture, not TGA\n"},
      {"text named .png", "x.png", {'h', 'e', 'l', 'l', 'o', '\n'}},
      {"a PNG cut short", "x.png", std::vector<uint8_t>(png_file.begin(), png_file.end() - 20)},
      {"a plain TGA cut short", "x.tga", std::vector<uint8_t>(tga32.begin(), tga32.end() - 1)},
      {"a run-length TGA cut short", "x.tga",
       [&] {
         // The byte removed is the alpha of the last raw pixel, so all packet headers are intact
         // and the data runs out one byte early.
         std::vector<uint8_t> t = tga_rle(3, 2, 32, same);
         t.resize(t.size() - 1);
         return t;
       }()},
      {"a colour-mapped TGA", "x.tga",
       [&] {
         // Byte 1 announces a colour map and byte 2 set to 1 is the colour-mapped type; the pixel
         // data is left in place.
         std::vector<uint8_t> t = tga32;
         t[1] = 1;
         t[2] = 1;
         return t;
       }()},
      {"a 16-bit TGA", "x.tga",
       [&] {
         // The 32-bit pixels are still there, more than 16-bit ones would need, so the file can't
         // be refused for being short.
         std::vector<uint8_t> t = tga32;
         t[16] = 16;
         return t;
       }()},
      {"a TGA header alone", "x.tga", std::vector<uint8_t>(tga32.begin(), tga32.begin() + 18)},
      {"a TGA of width 0", "x.tga", tga(0, 2, 32, {})},
  };
  // A new capture for each case keeps one case's message out of the next comparison.
  for (const Case &c : refused) {
    testkit::CapturedOutput captured(testkit::kStderr);
    w = h = 7;
    EXPECT_TRUE(decode(c.name, c.bytes, &w, &h).empty()) << c.what;
    EXPECT_EQ(captured.err(), c.line) << c.what;
  }
}

// The limit applies to each side and includes 2048 itself: 2048 x 1 decodes, 2049 x 1 is refused.
// The refused PNG and run-length TGA carry far less data than their headers promise, yet the
// message expected is the one about size, so the sides must be judged before the pixels are
// unpacked.
TEST(PictureDecode, SidesAbove2048AreRefusedWithOneLine) {
  EXPECT_EQ(decode("wide.tga", tga(2048, 1, 24, std::vector<uint32_t>(2048, 0x123456FFu))).size(), 2048u);
  std::vector<uint8_t> tall = png(1, 1, {0xFFu});
  // The header's height raised to 8000 (and its CRC made good again).
  tall[20] = 0, tall[21] = 0, tall[22] = 0x1F, tall[23] = 0x40;
  // Without a matching CRC the PNG would count as damaged and be refused in silence. The sum
  // covers the IHDR chunk's type and data, bytes 12 to 28: the chunk follows the 8-byte signature
  // and a 4-byte length, and its height lies at bytes 20 to 23, where 0x1F40 is 8000.
  uint32_t crc = 0xFFFFFFFFu;
  for (int i = 12; i < 29; i++) {
    crc ^= tall[i];
    // One step of the reflected CRC-32: 0u - (crc & 1) is all ones when the low bit is set and
    // zero otherwise, so the polynomial is applied just for a set bit.
    for (int k = 0; k < 8; k++) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  crc = ~crc;
  // PNG stores numbers with the high byte first, so the CRC goes to bytes 29 to 32 from its top
  // byte down.
  for (int i = 0; i < 4; i++) tall[29 + i] = (uint8_t)(crc >> (24 - 8 * i));
  // A run-length TGA of 77 bytes that would unpack to 16 GiB.
  std::vector<uint8_t> huge = tga(0xFFFF, 0xFFFF, 32, {});
  huge[2] = 10;
  // The 59 bytes after the header are all 0xFF, which reads as run packets of 128 pixels each.
  huge.resize(77, 0xFF);
  struct Case {
    const char *name;
    std::vector<uint8_t> bytes;
    const char *line;
  } cases[] = {
      {"wide.tga", tga(2049, 1, 24, std::vector<uint32_t>(2049, 0)),
       "[kui] picture wide.tga skipped: 2049 x 1 pixels, larger than 2048 x 2048\n"},
      {"tall.png", tall, "[kui] picture tall.png skipped: 1 x 8000 pixels, larger than 2048 x 2048\n"},
      {"huge.tga", huge, "[kui] picture huge.tga skipped: 65535 x 65535 pixels, larger than 2048 x 2048\n"},
  };
  for (const Case &c : cases) {
    testkit::CapturedOutput captured(testkit::kStderr);
    EXPECT_TRUE(decode(c.name, c.bytes).empty()) << c.name;
    EXPECT_EQ(captured.err(), c.line);
  }
}

// The key colour is that of the top-left pixel, and a pixel is made transparent when every channel
// is within the tolerance. With 24, E7 18 E7 is exactly 24 from FF 00 FF on each channel and goes;
// DA 00 FF is 37 away in red and stays.
TEST_F(TexturesTest, ControllerPictureKeysItsFlatBackgroundUnlessItHasAlpha) {
  // Magenta corners; one pixel 24 away on every channel (keyed), one 37 away
  // on one channel (kept).
  const std::vector<uint32_t> px = {0xFF00FFFFu, 0xE718E7FFu, 0xFF00FFFFu, 0xDA00FFFFu, 0x20408000u, 0xFF00FFFFu};
  const std::string rgb = put("pad24.tga", tga(3, 2, 24, px));
  const std::string rgba = put("pad32.tga", tga(3, 2, 32, px));
  // A picture with its own alpha needs no key. A file too short for the 18-byte header and one
  // that doesn't exist both answer true, so the key is the default when the depth can't be read.
  EXPECT_TRUE(launcher_pad_image_wants_colorkey(rgb.c_str()));
  EXPECT_FALSE(launcher_pad_image_wants_colorkey(rgba.c_str()));
  EXPECT_TRUE(launcher_pad_image_wants_colorkey(put("short.tga", std::vector<uint8_t>(17, 0)).c_str()));
  EXPECT_TRUE(launcher_pad_image_wants_colorkey(dir_.file("none.tga").c_str()));

  LauncherTexture t{};
  launcher_texture_load_colorkey(&t, rgb.c_str(), 24);
  EXPECT_EQ(t.id, 1u);
  EXPECT_EQ(t.width, 3);
  EXPECT_EQ(t.height, 2);
  // This is a reference to the double's record, not a copy, so after each later load it shows that
  // load's pixels.
  const std::vector<unsigned char> &up = windowdouble::g.upload_rgba;
  ASSERT_EQ(up.size(), 24u);
  // Pixel 4 has alpha 0 in the list, but the 24-bit file dropped it, so it is uploaded opaque; the
  // zeros here come from the key.
  const int alpha[6] = {0, 0, 0, 255, 255, 0};
  for (int i = 0; i < 6; i++) EXPECT_EQ(up[i * 4 + 3], alpha[i]) << "pixel " << i;
  EXPECT_EQ(up[1 * 4 + 0], 0xE7) << "keyed pixels keep their colour";

  // A 32-bit picture keeps its own alpha, even with an opaque top-left pixel.
  launcher_texture_load(&t, rgba.c_str());
  EXPECT_EQ(t.id, 2u);
  // The cast keeps the low byte, which is the pixel's alpha. Pixel 4 is now transparent and the
  // magenta ones are opaque, the reverse of the keyed result.
  for (int i = 0; i < 6; i++) EXPECT_EQ(up[i * 4 + 3], (unsigned char)px[i]) << "pixel " << i;
  // A negative tolerance counts as 0: only the exact key colour goes.
  launcher_texture_load_colorkey(&t, rgb.c_str(), -5);
  EXPECT_EQ(up[0 * 4 + 3], 0);
  EXPECT_EQ(up[1 * 4 + 3], 255);
}

// Freeing sets the id to 0, and an id of 0 is not deleted again, so calling it twice or with null
// is harmless and a single deletion is recorded.
TEST_F(TexturesTest, FreeingDeletesATextureOnce) {
  const std::string good = put("good.tga", tga(1, 1, 24, {0x10203000u}));
  LauncherTexture t{};
  launcher_texture_load(&t, good.c_str());
  ASSERT_NE(t.id, 0u);
  const unsigned id = t.id;
  launcher_texture_free(&t);
  launcher_texture_free(&t);
  launcher_texture_free(nullptr);
  EXPECT_EQ(windowdouble::g.deleted_textures, std::vector<unsigned>{id});
  EXPECT_EQ(t.id, 0u);
  EXPECT_EQ(t.width, 1) << "the sizes stay";
}

// The smaller of the two ratios scales both sides. For 100 x 50 in 130 x 32 they are 1.3 and 0.64,
// giving 64 x 32; in 50 x 100 they are 0.5 and 2, giving 50 x 25. A ratio above 1 is used as it
// is, so 10 x 10 in 40 x 30 grows by 3.
TEST(ImageFit, KeepsTheAspectAndMayGrow) {
  struct Case {
    int tw, th;
    float bw, bh, w, h;
  } cases[] = {
      {100, 50, 130, 32, 64, 32},
      {100, 50, 50, 100, 50, 25},
      {10, 10, 40, 30, 30, 30},  // grows
  };
  for (const Case &c : cases) {
    float w = 0, h = 0;
    image_fit_size(LauncherTexture{5, c.tw, c.th}, c.bw, c.bh, &w, &h);
    EXPECT_FLOAT_EQ(w, c.w) << c.tw << "x" << c.th;
    EXPECT_FLOAT_EQ(h, c.h) << c.tw << "x" << c.th;
  }
  float w = 0, h = 0;
  // Id 0 marks the texture as unusable although its sizes are valid, so the box is returned
  // without regard to the aspect.
  image_fit_size(LauncherTexture{0, 100, 50}, 130, 32, &w, &h);
  EXPECT_FLOAT_EQ(w, 130) << "an unusable texture reserves the whole box";
  EXPECT_FLOAT_EQ(h, 32);
}

// ---- Font files ----

using testkit::build_test_font;
using testkit::put16;
using testkit::put32;
using Font = testkit::TestFont;

// Null means the font passed; otherwise the result is the reason for refusal. The default range
// asks for a glyph among the capitals A to Z.
const char *check(const Font &f, uint32_t first = 'A', uint32_t last = 'Z') {
  return launcher_font_check(f.bytes.data(), f.bytes.size(), first, last);
}

// The GUI library builds its atlas from the font and finds a letter in it.
bool atlas_builds(const std::vector<unsigned char> &data) {
  // The atlas belongs to a context made for this check alone. The current context is remembered
  // and put back, so other tests keep theirs, or none.
  ImGuiContext *before = ImGui::GetCurrentContext();
  ImGuiContext *ctx = ImGui::CreateContext();
  ImGui::SetCurrentContext(ctx);
  ImFontAtlas *atlas = ImGui::GetIO().Fonts;
  // The atlas keeps a pointer to the ranges rather than a copy, so the array must outlive the call
  // that adds the font. The list ends with 0.
  static const ImWchar ranges[] = {0x0020, 0x00FF, 0};
  ImFont *font = launcher_font_add(atlas, data, 18, ImFontConfig(), ranges);
  // The look-up without fallback returns null for a missing glyph, whereas the ordinary one could
  // return a substitute and hide the failure. The answer is taken before the context is destroyed,
  // as the font goes with it.
  const bool ok = font && atlas->Build() && font->FindGlyphNoFallback('Q') != nullptr;
  ImGui::DestroyContext(ctx);
  ImGui::SetCurrentContext(before);
  return ok;
}

TEST(FontCheck, TheTestFontPassesAndBuilds) {
  const Font f = build_test_font();
  EXPECT_EQ(check(f), nullptr);
  EXPECT_TRUE(atlas_builds(std::vector<unsigned char>(f.bytes.begin(), f.bytes.end())));
}

// Every case spoils one thing in a sound font and expects the reason for that very fault.
// Directory fields are reached as 12 + 16 * i, the entry of table i, with its offset field 8 bytes
// in; fields inside a table are reached through f->offset. A change to the test font's table order
// would make the fixed entry numbers hit other tables.
TEST(FontCheck, DamagedFontsAreRefusedWithTheirReason) {
  struct Case {
    const char *what;
    void (*damage)(Font *f);
    const char *reason;
  } cases[] = {
      {"empty", [](Font *f) { f->bytes.clear(); }, "too short"},
      {"random bytes",
       [](Font *f) {
         // A fixed formula gives bytes that look random but are the same on each run, starting 7,
         // 138, 13.
         for (size_t i = 0; i < f->bytes.size(); i++) f->bytes[i] = (uint8_t)(i * 131 + 7);
       },
       "not a TrueType font"},
      {"CFF outlines", [](Font *f) { put32(&f->bytes, 0, 0x4F54544F); }, "CFF outlines, which are not read"},
      {"cut short", [](Font *f) { f->bytes.resize(f->offset["maxp"]); }, "a table past the end of the file"},
      {"table directory past the end", [](Font *f) { put16(&f->bytes, 4, 0x0FFF); },
       "a table directory past the end of the file"},
      {"no glyf table", [](Font *f) { f->bytes[12 + 16 * 1] = 'x'; },
       "missing one of the tables cmap, head, hhea, hmtx, maxp, loca and glyf"},
      // The GUI library's reader takes a table at offset 0 for a missing one
      // and stops.
      {"hmtx at offset 0", [](Font *f) { put32(&f->bytes, 12 + 16 * 4 + 8, 0); }, "a table at offset 0"},
      {"maxp at offset 0", [](Font *f) { put32(&f->bytes, 12 + 16 * 6 + 8, 0); }, "a table at offset 0"},
      {"a collection of \"fewer than no\" fonts",
       [](Font *f) {
         // The count 0xFFFFFFFF is -1 when read as a signed number. The offset that follows is 16,
         // the length of this header, which is where the font now starts.
         const std::vector<uint8_t> head = {'t', 't', 'c', 'f', 0, 1, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 16};
         f->bytes.insert(f->bytes.begin(), head.begin(), head.end());
       },
       "a damaged font collection"},
      {"head without its magic", [](Font *f) { put32(&f->bytes, f->offset["head"] + 12, 0); }, "a damaged head table"},
      {"loca format 2", [](Font *f) { put16(&f->bytes, f->offset["head"] + 50, 2); }, "a damaged head table"},
      {"ascent below descent", [](Font *f) { put16(&f->bytes, f->offset["hhea"] + 4, (uint16_t)-300); },
       "a damaged hhea table"},
      {"more glyphs than metrics", [](Font *f) { put16(&f->bytes, f->offset["maxp"] + 4, 60); },
       "a damaged hmtx table"},
      {"glyph past glyf", [](Font *f) { put16(&f->bytes, f->offset["loca"] + 2 * 27, 0x7FFF); },
       "a glyph outside the glyf table"},
      {"glyph box inside out", [](Font *f) { put16(&f->bytes, f->offset["glyf"] + 6, 0); }, "a damaged glyph"},
      {"glyph box a hundred lines tall", [](Font *f) { put16(&f->bytes, f->offset["glyf"] + 8, 32000); },
       "a damaged glyph"},
      {"glyph with more points than bytes", [](Font *f) { put16(&f->bytes, f->offset["glyf"] + 10, 300); },
       "a damaged glyph"},
      {"composite that includes itself", [](Font *f) { put16(&f->bytes, f->offset["glyf"] + 34 + 12, 2); },
       "a composite glyph that includes itself"},
      {"composite placed by points", [](Font *f) { put16(&f->bytes, f->offset["glyf"] + 34 + 10, 0); },
       "a damaged glyph"},
      {"composite of a glyph the font lacks", [](Font *f) { put16(&f->bytes, f->offset["glyf"] + 34 + 12, 999); },
       "a damaged glyph"},
      {"no Unicode map", [](Font *f) { put16(&f->bytes, f->offset["cmap"] + 4, 1); }, "no Unicode character map"},
      {"a map kind the reader stops at", [](Font *f) { put16(&f->bytes, f->offset["cmap"] + 12, 8); },
       "a character map of a kind that is not read"},
      {"a search range the reader would run off", [](Font *f) { put16(&f->bytes, f->offset["cmap"] + 12 + 8, 0x7FFE); },
       "a damaged character map"},
      {"characters onto glyphs the font lacks",
       [](Font *f) { put16(&f->bytes, f->offset["cmap"] + 12 + 24, (uint16_t)(100 - 'A')); },
       "a character map naming glyphs the font lacks"},
  };
  // The font is built anew each time because the damage is done in place and would otherwise add
  // up from case to case.
  for (const Case &c : cases) {
    Font f = build_test_font();
    c.damage(&f);
    const char *why = check(f);
    EXPECT_STREQ(why ? why : "(passes)", c.reason) << c.what;
  }
  // A font with no glyph for the characters the main font must give.
  EXPECT_STREQ(check(build_test_font(), 0x30, 0x39), "no glyph for any of its characters");
  // A first character above the last makes an empty range, so the glyph requirement falls away
  // while the checks of the tables remain.
  EXPECT_EQ(check(build_test_font(), 1, 0), nullptr) << "nothing asked for";
  // A high-byte character map stops the reader at its first look-up, also
  // in a font merged into the main one, of which no glyph is asked for.
  Font high_byte = build_test_font();
  // Offset 12 skips the cmap header of 4 bytes and one 8-byte encoding record, and lands on the
  // format number of the first map; format 2 is the high-byte kind.
  put16(&high_byte.bytes, high_byte.offset["cmap"] + 12, 2);
  EXPECT_STREQ(check(high_byte, 1, 0), "a character map of a kind that is not read");
}

// The missing file is tried after a successful read on purpose: `data` still holds the good font
// then, so finding it empty shows that a failed read clears it.
TEST_F(TexturesTest, FontFilesAreReadWithinBoundsOrSkippedWithOneLine) {
  const Font f = build_test_font();
  const std::string good = put("good.ttf", f.bytes);
  std::vector<unsigned char> data;
  testkit::CapturedOutput captured(testkit::kStderr);
  EXPECT_TRUE(launcher_font_read(good.c_str(), 0x20, 0xFF, &data));
  EXPECT_EQ(data, std::vector<unsigned char>(f.bytes.begin(), f.bytes.end()));
  EXPECT_FALSE(launcher_font_read(dir_.file("missing.ttf").c_str(), 0x20, 0xFF, &data));
  EXPECT_TRUE(data.empty());
  EXPECT_EQ(captured.err(), "") << "a missing font is skipped without a word";

  const std::string empty = put("empty.ttf", {});
  const std::string pipe = dir_.file("pipe.ttf");
  // As with pictures, a read that opened the pipe without looking at its type would wait for a
  // writer and hang here.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const std::string huge = dir_.file("huge.ttf");
  ASSERT_TRUE(testkit::write_file(huge, f.bytes));
  // Truncating to a greater length extends the file with zeros, one byte over the bound, without
  // writing 32 MiB. The start is still a sound font, so the size alone is the ground for refusal.
  ASSERT_EQ(truncate(huge.c_str(), (off_t)kLauncherFontFileMax + 1), 0);
  struct Case {
    std::string path;
    const char *reason;
  } cases[] = {
      {empty, "too short"},
      {pipe, "not a regular file"},
      {huge, "larger than 32 MiB"},
  };
  for (const Case &c : cases) {
    // Capturing starts afresh for each case, so the comparison sees that case's one line, with the
    // full path in it.
    captured.start(testkit::kStderr);
    EXPECT_FALSE(launcher_font_read(c.path.c_str(), 0x20, 0xFF, &data)) << c.path;
    EXPECT_EQ(captured.err(), "[kui] font " + c.path + " skipped: " + c.reason + "\n");
    EXPECT_TRUE(data.empty());
  }
}

}  // namespace
