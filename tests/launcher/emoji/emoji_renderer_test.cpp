// The platform's colour-emoji renderer: the conversion of the system's
// premultiplied pixels (every system), and on Windows the DirectWrite
// renderer itself with the one-time probe. Wine has no "Segoe UI Emoji";
// there the fixture names a font Wine does have as that family, for this
// process only, so that the whole drawing path runs (a font without colours
// of its own draws in the renderer's white).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/emoji/korvex_emoji.h"

#if defined(_WIN32)
#include <windows.h>
// DirectWrite after windows.h.
#include <dwrite.h>
#endif

namespace {

TEST(EmojiPixels, PremultipliedBgraBecomesStraightRgba) {
  struct Case {
    unsigned char in[4];   // B, G, R, A premultiplied
    unsigned char out[4];  // R, G, B, A straight
  } cases[] = {
      {{0, 0, 0, 0}, {0, 0, 0, 0}},                  // transparent
      {{10, 20, 30, 0}, {30, 20, 10, 0}},            // alpha 0: only the order changes
      {{10, 20, 30, 255}, {30, 20, 10, 255}},        // opaque: only the order changes
      {{64, 64, 64, 128}, {127, 127, 127, 128}},     // 64 * 255 / 128 = 127 (integer)
      {{128, 0, 255, 128}, {255, 0, 255, 128}},      // above the alpha: held at 255
      {{1, 2, 3, 4}, {191, 127, 63, 4}},
      {{255, 255, 255, 254}, {255, 255, 255, 254}},  // 255 * 255 / 254 = 256, held
  };
  std::vector<unsigned char> pixels;
  for (const Case &c : cases) pixels.insert(pixels.end(), c.in, c.in + 4);
  korvex_emoji_unpremultiply_bgra(pixels.data(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); i++) {
    const std::vector<unsigned char> got(pixels.begin() + i * 4, pixels.begin() + i * 4 + 4);
    EXPECT_EQ(got, std::vector<unsigned char>(cases[i].out, cases[i].out + 4)) << "case " << i;
  }
  korvex_emoji_unpremultiply_bgra(nullptr, 3);  // nothing to do
}

#if defined(_WIN32)

const char kGrinning[] = "\xF0\x9F\x98\x80";  // U+1F600

// The families of the system collection, seen through a factory of the
// test's own (the renderer's shared one must not see the collection before
// the fixture has set it up).
std::vector<std::wstring> system_families() {
  std::vector<std::wstring> names;
  IDWriteFactory *factory = nullptr;
  if (FAILED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_ISOLATED, __uuidof(IDWriteFactory),
                                 reinterpret_cast<IUnknown **>(&factory))))
    return names;
  IDWriteFontCollection *fonts = nullptr;
  if (SUCCEEDED(factory->GetSystemFontCollection(&fonts, FALSE))) {
    for (UINT32 i = 0; i < fonts->GetFontFamilyCount(); i++) {
      IDWriteFontFamily *family = nullptr;
      IDWriteLocalizedStrings *strings = nullptr;
      wchar_t name[256] = {};
      if (SUCCEEDED(fonts->GetFontFamily(i, &family)) && SUCCEEDED(family->GetFamilyNames(&strings)))
        strings->GetString(0, name, 256);
      if (strings) strings->Release();
      if (family) family->Release();
      if (name[0]) names.push_back(name);
    }
    fonts->Release();
  }
  factory->Release();
  return names;
}

class EmojiDirectWrite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::vector<std::wstring> families = system_families();
    for (const std::wstring &f : families)
      if (f == L"Segoe UI Emoji") s_family = f;
    if (!s_family.empty() || families.empty()) return;
    // Wine reads its font replacements from the current user's registry
    // hive; for this process that hive is a volatile key of the test's.
    s_family = families[0];
    for (const wchar_t *preferred : {L"DejaVu Sans", L"Liberation Sans", L"Noto Sans", L"Tahoma"})
      for (const std::wstring &f : families)
        if (f == preferred) s_family = f;
    s_substituted = true;
    const std::wstring root = L"Software\\BrindlewickTest-" + std::to_wstring(GetCurrentProcessId());
    HKEY user = nullptr, replacements = nullptr;
    DWORD how = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, root.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &user, &how),
              ERROR_SUCCESS);
    ASSERT_EQ(RegCreateKeyExW(user, L"Software\\Wine\\Fonts\\Replacements", 0, nullptr, REG_OPTION_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &replacements, &how),
              ERROR_SUCCESS);
    RegSetValueExW(replacements, L"Segoe UI Emoji", 0, REG_SZ, reinterpret_cast<const BYTE *>(s_family.c_str()),
                   (DWORD)((s_family.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(replacements);
    ASSERT_EQ(RegOverridePredefKey(HKEY_CURRENT_USER, user), ERROR_SUCCESS);
    // The renderer's factories are made now, while the override stands.
    EmojiBitmap first{};
    korvex_emoji_render_win32(kGrinning, 4, 16, &first);
    korvex_emoji_free(&first);
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    RegCloseKey(user);
  }
  void SetUp() override {
    if (s_family.empty()) GTEST_SKIP() << "the system has no fonts";
  }
  static std::wstring s_family;
  static bool s_substituted;
};
std::wstring EmojiDirectWrite::s_family;
bool EmojiDirectWrite::s_substituted = false;

// A picture within the bounds, of the line's height, with ink in it; the
// alpha is straight: where the font has no colours, every inked pixel is
// pure white whatever its coverage.
TEST_F(EmojiDirectWrite, DrawsAStraightAlphaPicture) {
  EmojiBitmap b{};
  ASSERT_EQ(korvex_emoji_render_win32(kGrinning, 4, 32, &b), 1);
  EXPECT_GE(b.width, 1);
  EXPECT_LE(b.width, 1024);
  EXPECT_GE(b.height, 24);  // a 32-pixel line, less the 1.33 of points to pixels
  EXPECT_LE(b.height, 64);
  ASSERT_NE(b.pixels, nullptr);
  int inked = 0, partial = 0, off_white = 0;
  for (int i = 0; i < b.width * b.height; i++) {
    const unsigned char *p = b.pixels + i * 4;
    if (p[3] == 0) continue;
    inked++;
    if (p[3] < 255) partial++;
    if (p[0] != 255 || p[1] != 255 || p[2] != 255) off_white++;
  }
  EXPECT_GT(inked, 0);
  if (s_substituted) {
    EXPECT_GT(partial, 0) << "grey-scale antialiasing leaves edge pixels";
    EXPECT_EQ(off_white, 0) << "premultiplied pixels left as they were";
  }
  korvex_emoji_free(&b);
  EXPECT_EQ(b.pixels, nullptr);

  EmojiBitmap big{};
  ASSERT_EQ(korvex_emoji_render_win32(kGrinning, 4, 96, &big), 1);
  EXPECT_GT(big.height, 2 * 24);
  korvex_emoji_free(&big);
}

TEST_F(EmojiDirectWrite, RefusalsAndTheSizeBound) {
  const EmojiBitmap marked{7, 7, nullptr};
  EmojiBitmap b = marked;
  // Bad arguments leave the out as it was.
  EXPECT_EQ(korvex_emoji_render_win32(nullptr, 4, 32, &b), 0);
  EXPECT_EQ(korvex_emoji_render_win32(kGrinning, 0, 32, &b), 0);
  EXPECT_EQ(korvex_emoji_render_win32(kGrinning, 4, 0, &b), 0);
  EXPECT_EQ(korvex_emoji_render_win32(kGrinning, 4, -5, &b), 0);
  EXPECT_EQ(b.width, 7);
  EXPECT_EQ(korvex_emoji_render_win32(kGrinning, 4, 32, nullptr), 0);
  // A layout wider than 1024 pixels gives no picture, and an empty out.
  std::string row;
  for (int i = 0; i < 60; i++) row += kGrinning;
  EXPECT_EQ(korvex_emoji_render_win32(row.data(), row.size(), 64, &b), 0);
  EXPECT_EQ(b.width, 0);
  EXPECT_EQ(b.height, 0);
  EXPECT_EQ(b.pixels, nullptr);
}

// The one-time probe finds the renderer working, and keeps that answer.
TEST_F(EmojiDirectWrite, ProbeReportsDirectWrite) {
  EXPECT_EQ(korvex_emoji_backend_available(), 1);
  EXPECT_STREQ(korvex_emoji_backend_name(), "directwrite");
  EmojiBitmap b{};
  ASSERT_EQ(korvex_emoji_render(kGrinning, 4, 20, &b), 1);
  EXPECT_GT(b.width, 0);
  korvex_emoji_free(&b);
}

#endif

}  // namespace
