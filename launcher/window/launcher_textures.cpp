/*
 * Finds, decodes and draws the launcher's pictures, and reads and checks font files for the GUI
 * library. A picture name becomes a path beside the program, the file is read whole, a PNG or TGA
 * decoder turns it into RGBA pixels, an optional colour key clears the background, and the result
 * is uploaded as an OpenGL texture into one of the global picture records. Loading and freeing
 * these textures both need the window's OpenGL context to be current. Font bytes are walked table
 * by table before they are handed on, except for installed fonts, which are read without that
 * walk.
 */
#include "launcher/window/launcher_textures.h"

#include <GL/gl.h>
#include <SDL.h>
#include <png.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "launcher/model/launcher_model.h"
#include "launcher/model/launcher_save_data.h"
#include "launcher/window/launcher_imgui_shim.h"
#include "platform/atomic_file.h"
#include "platform/platform.h"

// OpenGL 1.2; the Windows GL/gl.h stops at 1.1.
#ifndef GL_CLAMP_TO_EDGE
#define GL_CLAMP_TO_EDGE 0x812F
#endif

// The pictures, by the names the design gives them, put back by
// launcher_pictures_free. Host-side.
LauncherTexture g_boxart, g_pad, g_pad_digital, g_pad_analog, g_brand, g_wordmark, g_cart[5], g_tpak, g_verdict_ok,
    g_verdict_warn, g_verdict_bad, g_verdict_none, g_memcard;

namespace {

// The largest picture file read.
constexpr uint64_t kImageFileMax = 64u << 20;

// launcher_pictures_load fills g_cart from this list index by index, so the order here decides
// which picture each g_cart slot holds.
const char *const kCartFiles[5] = {"cart_empty.tga", "cart_red.tga", "cart_blue.tga", "cart_yellow.tga",
                                   "cart_green.tga"};

// Rewrites backslashes on every platform, not just Windows, so that joined paths use one
// separator.
void slashes(std::string *s) {
  for (char &c : *s)
    if (c == '\\') c = '/';
}

// A leading slash of either kind counts, and so does a drive letter, but only with a separator
// after the colon: "C:/x" is absolute, while "C:x" and "C:" are not. An empty name fails each test
// and is relative.
bool is_absolute(const char *n) {
  if (n[0] == '/' || n[0] == '\\') return true;
  const bool letter = (n[0] >= 'A' && n[0] <= 'Z') || (n[0] >= 'a' && n[0] <= 'z');
  return strlen(n) > 2 && letter && n[1] == ':' && (n[2] == '/' || n[2] == '\\');
}

// SDL is asked once and the answer kept, a failure included, so later calls give the same result.
// The pointer refers to the static string and stays valid for the rest of the run; null means SDL
// could not name the folder.
const char *exe_folder() {
  static std::string folder;
  static bool known = false, asked = false;
  if (!asked) {
    asked = true;
    if (char *base = SDL_GetBasePath()) {
      folder = base;
      SDL_free(base);
      slashes(&folder);
      known = true;
    }
  }
  return known ? folder.c_str() : nullptr;
}

// Shared loader behind both public load calls: a negative tolerance means no colour key, zero or
// more applies one. The record is reset first, so a picture that cannot be read leaves id 0 and
// sizes of 0. A texture already held in the record is not deleted here; free it before loading
// into the same record again.
LauncherTexture *load_impl(LauncherTexture *t, const char *path, int tolerance) {
  *t = LauncherTexture{0, 0, 0};
  int w = 0, h = 0;
  unsigned char *px = launcher_image_load_rgba(path, &w, &h);
  if (!px) return t;
  // The key must be applied before the upload, since it works on the pixels in memory and not on
  // the texture.
  if (tolerance >= 0) launcher_colorkey_apply(px, w, h, tolerance);
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Without clamping, linear filtering at the border would blend in texels from the opposite edge
  // and draw a faint line there.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
  glBindTexture(GL_TEXTURE_2D, 0);
  // glTexImage2D has taken its own copy by now, so the decoded pixels can go.
  launcher_image_free(px);
  *t = LauncherTexture{id, w, h};
  return t;
}

// The name always ends up below assets/img, because the prefix makes it relative whatever the file
// part looks like. A picture that may lie elsewhere has to go through asset directly, as the box
// art does.
std::string img(const char *file) { return asset((std::string("assets/img/") + file).c_str()); }

}  // namespace

// An absolute name wins over the folder: "C:\art\a.tga" comes back as "C:/art/a.tga". Otherwise
// the two are joined with exactly one slash added where the folder lacks it, so "/opt/app" and
// "assets/img/pad.tga" give "/opt/app/assets/img/pad.tga".
std::string launcher_asset_join(const char *folder, const char *name) {
  std::string n = name ? name : "";
  if (!n.empty() && is_absolute(n.c_str())) {
    slashes(&n);
    return n;
  }
  slashes(&n);
  // With no folder known the name stays relative and is looked up from the current directory.
  if (!folder) return n;
  std::string out = folder;
  slashes(&out);
  // An empty folder gets no slash, which would otherwise turn a relative name into one at the
  // root.
  if (!out.empty() && !n.empty() && out.back() != '/') out += '/';
  return out + n;
}

std::string asset(const char *name) { return launcher_asset_join(exe_folder(), name); }

LauncherTexture *launcher_texture_load(LauncherTexture *t, const char *path) { return load_impl(t, path, -1); }

// Negative tolerances are raised to 0, because load_impl would take them to mean that no key is
// wanted at all.
LauncherTexture *launcher_texture_load_colorkey(LauncherTexture *t, const char *path, int tolerance) {
  return load_impl(t, path, tolerance < 0 ? 0 : tolerance);
}

// Clearing the id makes a second call on the same record do nothing. Width and height keep their
// old values.
void launcher_texture_free(LauncherTexture *t) {
  if (!t || t->id == 0) return;
  const GLuint id = t->id;
  glDeleteTextures(1, &id);
  t->id = 0;
}

namespace {

// What a file name says a picture is.
enum class PictureKind { kNone, kPng, kTga };

// Looks only at the last four characters, with ASCII letter case folded by hand so that the locale
// plays no part: "PAD.TGA" is a TGA, while "a.jpeg" has no dot in the fourth place from the end
// and is kNone.
PictureKind kind_of(const char *name) {
  const size_t n = name ? strlen(name) : 0;
  if (n < 4 || name[n - 4] != '.') return PictureKind::kNone;
  char ext[4] = {0, 0, 0, 0};
  for (int i = 0; i < 3; i++) {
    const char c = name[n - 3 + i];
    ext[i] = (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
  }
  if (strcmp(ext, "png") == 0) return PictureKind::kPng;
  if (strcmp(ext, "tga") == 0) return PictureKind::kTga;
  return PictureKind::kNone;
}

void say_too_large(const char *name, uint32_t w, uint32_t h) {
  fprintf(stderr, "[kui] picture %s skipped: %u x %u pixels, larger than %d x %d\n", name, (unsigned)w, (unsigned)h,
          kLauncherImageSideMax, kLauncherImageSideMax);
}

// Compares unsigned, so a huge size from a header cannot turn negative and pass. Both decoders ask
// this before they compute a buffer size from width times height.
bool side_ok(uint32_t side) { return side >= 1 && side <= (uint32_t)kLauncherImageSideMax; }

// The kind of picture the bytes hold, by their first bytes, where they say:
// PNG by its signature, a portable anymap (P1 to P7 and a blank), JPEG,
// GIF, BMP, and TGA (which has no signature) when its header is one the
// TGA reader takes; null for anything else.
const char *content_kind(const unsigned char *data, size_t size) {
  static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (size >= 8 && memcmp(data, kPng, 8) == 0) return "PNG";
  if (size >= 3 && data[0] == 'P' && data[1] >= '1' && data[1] <= '7' &&
      (data[2] == ' ' || data[2] == '\t' || data[2] == '\n' || data[2] == '\r'))
    return "PNM";
  if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return "JPEG";
  if (size >= 6 && (memcmp(data, "GIF87a", 6) == 0 || memcmp(data, "GIF89a", 6) == 0)) return "GIF";
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') return "BMP";
  if (size >= 18 && data[1] == 0 && (data[2] == 2 || data[2] == 10) && (data[16] == 24 || data[16] == 32))
    return "TGA";
  return nullptr;
}

// PNG through libpng's simplified reader, which checks every chunk, and
// only after the header's sizes have been looked at.
unsigned char *decode_png(const char *name, const unsigned char *data, size_t size, int *w, int *h) {
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The signature is compared first so that a file of another kind is turned away before libpng is
  // involved.
  if (size < sizeof(kSignature) || memcmp(data, kSignature, sizeof(kSignature)) != 0) return nullptr;
  png_image image;
  memset(&image, 0, sizeof(image));
  // libpng's simplified reader refuses an image record whose version is not set, and expects the
  // rest to be zero.
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) {
    png_image_free(&image);
    return nullptr;
  }
  if (!side_ok(image.width) || !side_ok(image.height)) {
    // A zero side is refused without a message, since "larger than" would be untrue of it.
    if (image.width && image.height) say_too_large(name, image.width, image.height);
    png_image_free(&image);
    return nullptr;
  }
  // Set after the header has been read, because that step stores the file's own format here.
  // Asking for RGBA makes libpng convert grey, palette and opaque pictures to four bytes a pixel,
  // which the buffer size below relies on.
  image.format = PNG_FORMAT_RGBA;
  const size_t bytes = (size_t)image.width * image.height * 4;
  unsigned char *px = static_cast<unsigned char *>(malloc(bytes));
  if (!px) {
    png_image_free(&image);
    return nullptr;
  }
  // A positive row stride gives rows top to bottom. After a successful read libpng has already
  // released its own state, so only the failure paths call png_image_free.
  if (!png_image_finish_read(&image, nullptr, px, (png_int_32)(image.width * 4), nullptr)) {
    png_image_free(&image);
    free(px);
    return nullptr;
  }
  *w = (int)image.width;
  *h = (int)image.height;
  return px;
}

// TGA of the two kinds the launcher's pictures come in: true colour of 24
// or 32 bits, stored plain (image type 2) or run-length coded (type 10),
// without a colour map; rows bottom to top unless the descriptor's bit 5
// says top to bottom.
unsigned char *decode_tga(const char *name, const unsigned char *data, size_t size, int *w, int *h) {
  if (size < 18) return nullptr;
  const unsigned id_length = data[0], map_type = data[1], type = data[2], depth = data[16];
  const unsigned descriptor = data[17];
  if (map_type != 0 || (type != 2 && type != 10) || (depth != 24 && depth != 32)) return nullptr;
  // Sizes are stored low byte first: bytes 0x40 and 0x01 make 0x0140, a width of 320.
  const uint32_t width = (uint32_t)(data[12] | data[13] << 8), height = (uint32_t)(data[14] | data[15] << 8);
  if (!side_ok(width) || !side_ok(height)) {
    if (width && height) say_too_large(name, width, height);
    return nullptr;
  }
  const size_t bpp = depth / 8, count = (size_t)width * height;
  size_t at = 18 + id_length;
  // Later tests subtract at from size; as both are unsigned, at must not exceed size or the
  // difference would wrap to a huge number.
  if (at > size) return nullptr;
  // A plain picture must hold every pixel; a coded one at least a packet
  // header and a pixel per 128 of them.
  if (type == 2 && (size - at) / bpp < count) return nullptr;
  // Rejects hopeless files before memory is taken for them. For 300 pixels of 24 bits, (300 + 127)
  // / 128 is 3 packets, each at least 4 bytes, so fewer than 12 bytes after the header cannot be
  // enough.
  if (type == 10 && (size - at) / (bpp + 1) < (count + 127) / 128) return nullptr;
  unsigned char *px = static_cast<unsigned char *>(malloc(count * 4));
  if (!px) return nullptr;
  const bool top_down = (descriptor & 0x20) != 0;
  size_t done = 0;
  // Writes one source pixel the given number of times and moves done along. done counts pixels in
  // file order, from which row and column follow, so a run may cross the end of a row. In a
  // bottom-up picture 4 rows high, the first stored row lands in row 3.
  auto store = [&](const unsigned char *src, size_t times) {
    for (size_t i = 0; i < times; i++, done++) {
      const size_t row = done / width, col = done % width;
      unsigned char *p = px + ((top_down ? row : height - 1 - row) * width + col) * 4;
      // TGA keeps blue first, so red and blue change places. A 24-bit pixel has no alpha and
      // becomes opaque.
      p[0] = src[2];
      p[1] = src[1];
      p[2] = src[0];
      p[3] = bpp == 4 ? src[3] : 255;
    }
  };
  if (type == 2) {
    for (size_t i = 0; i < count; i++) store(data + at + i * bpp, 1);
  } else {
    while (done < count) {
      if (at >= size) break;
      const unsigned head = data[at++];
      // The low seven bits hold the pixel count less one, and the top bit marks a run: 0x83
      // repeats the next pixel 4 times, 0x03 is followed by 4 separate pixels.
      size_t times = (head & 0x7F) + 1u;
      // A last packet that reaches beyond the picture is cut to what is left, which keeps store
      // inside the buffer: with 5 pixels to go, a packet of 8 writes 5.
      if (times > count - done) times = count - done;
      if (head & 0x80) {
        if (size - at < bpp) break;
        store(data + at, times);
        at += bpp;
      } else {
        if ((size - at) / bpp < times) break;
        for (size_t i = 0; i < times; i++) store(data + at + i * bpp, 1);
        at += times * bpp;
      }
    }
    // The loop also ends when the data runs out. A partly filled buffer is never returned, since
    // its remaining pixels were never set.
    if (done < count) {  // cut short
      free(px);
      return nullptr;
    }
  }
  *w = (int)width;
  *h = (int)height;
  return px;
}

}  // namespace

// The file name alone chooses the decoder; the bytes are examined for their kind only after a
// failure, to word the message. A PNG saved as "pad.tga" thus fails and is reported, while a
// damaged file of the right kind, or a name with another ending, returns null without that
// message. width and height are written on success only, and either may be null. The caller
// releases the pixels with launcher_image_free.
unsigned char *launcher_image_decode(const char *name, const unsigned char *data, size_t size, int *width,
                                     int *height) {
  if (!data) return nullptr;
  int w = 0, h = 0;
  unsigned char *px = nullptr;
  switch (kind_of(name)) {
    case PictureKind::kPng: px = decode_png(name, data, size, &w, &h); break;
    case PictureKind::kTga: px = decode_tga(name, data, size, &w, &h); break;
    case PictureKind::kNone: break;
  }
  if (!px) {
    // A picture of another kind than its name says is no damage to stay
    // quiet about.
    const PictureKind kind = kind_of(name);
    const char *named = kind == PictureKind::kPng ? "PNG" : kind == PictureKind::kTga ? "TGA" : nullptr;
    const char *held = content_kind(data, size);
    if (named && held && strcmp(named, held) != 0)
      fprintf(stderr, "[kui] picture %s skipped: it holds a %s picture, not %s\n", name, held, named);
    return nullptr;
  }
  if (width) *width = w;
  if (height) *height = h;
  return px;
}

unsigned char *launcher_image_load_rgba(const char *path, int *width, int *height) {
  // The ending is tested before the file is opened, so a file that no decoder would take is not
  // read at all.
  if (!path || !*path || kind_of(path) == PictureKind::kNone) return nullptr;
  // Never a FIFO or a device, never more than a picture can hold.
  std::string bytes;
  if (quellforge_read_file(path, kImageFileMax, &bytes) != FileRead::kRead) return nullptr;
  return launcher_image_decode(path, reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), width,
                               height);
}

// Matches the malloc in both decoders; a decoder that allocates differently would need a change
// here too.
void launcher_image_free(unsigned char *pixels) { free(pixels); }

// Takes the top left pixel as the background colour and makes every pixel near it transparent,
// wherever it lies in the picture. Nearness is the largest difference in a single channel: with
// key (255, 0, 255) and tolerance 24, the pixel (240, 10, 250) differs by 15, 10 and 5, so 15
// counts and it goes. Colour bytes stay as they are and other pixels keep their alpha.
void launcher_colorkey_apply(unsigned char *px, int w, int h, int tolerance) {
  if (!px || w <= 0 || h <= 0) return;
  const int kr = px[0], kg = px[1], kb = px[2];
  const size_t n = (size_t)w * (size_t)h;
  for (size_t i = 0; i < n; i++) {
    unsigned char *p = px + i * 4;
    int d = p[0] > kr ? p[0] - kr : kr - p[0];
    const int dg = p[1] > kg ? p[1] - kg : kg - p[1];
    const int db = p[2] > kb ? p[2] - kb : kb - p[2];
    if (dg > d) d = dg;
    if (db > d) d = db;
    if (d <= tolerance) p[3] = 0;
  }
}

// Tells whether the pad picture needs its background keyed out. Byte 16 of the 18-byte TGA header
// is the pixel depth, and a 32-bit picture brings its own alpha. A file that cannot be opened or
// is too short answers true.
bool launcher_pad_image_wants_colorkey(const char *path) {
  FILE *f = path ? plat_open_regular_file(path, nullptr) : nullptr;
  if (!f) return true;
  unsigned char head[18];
  const size_t got = fread(head, 1, sizeof(head), f);
  fclose(f);
  return got < sizeof(head) || head[16] != 32;
}

// Scales by the smaller of the two ratios, so the picture keeps its proportions and fits the box:
// 200 x 100 in a box of 100 x 100 gives ratios 0.5 and 1, hence 100 x 50. Small pictures are
// enlarged in the same way. An unusable texture takes the whole box.
void image_fit_size(const LauncherTexture &t, float box_w, float box_h, float *w, float *h) {
  if (!launcher_texture_usable(t)) {
    *w = box_w;
    *h = box_h;
    return;
  }
  const float sx = box_w / (float)t.width, sy = box_h / (float)t.height;
  const float s = sx < sy ? sx : sy;
  *w = (float)t.width * s;
  *h = (float)t.height * s;
}

// Without a usable texture an empty item of the full box size is laid out, so that the items after
// it still have their place reserved.
void image_fit(const LauncherTexture &t, float box_w, float box_h) {
  float w, h;
  image_fit_size(t, box_w, box_h, &w, &h);
  if (launcher_texture_usable(t))
    ImGui::Image((ImTextureID)(intptr_t)t.id, ImVec2(w, h), ImVec2(0, 0), ImVec2(1, 1));
  else
    ImGui::Dummy(ImVec2(box_w, box_h));
}

// Fills the global records, using the profile's picture names where they are given and defaults
// otherwise. Records whose picture is not wanted are left untouched, and those loaded are
// overwritten without deleting an earlier texture, so call launcher_pictures_free before loading
// again.
void launcher_pictures_load(const LauncherModel *m) {
  const SystemProfile *p = m ? m->profile : nullptr;
  const std::string boxart = (m && m->boxart_path && *m->boxart_path) ? asset(m->boxart_path)
                                                                      : img("boxart.tga");
  launcher_texture_load(&g_boxart, boxart.c_str());
  const std::string pad = img((p && p->pad_image && *p->pad_image) ? p->pad_image : "pad.tga");
  // The depth is looked at first because keying a picture with its own alpha could also clear
  // parts that merely resemble its corner pixel.
  if (launcher_pad_image_wants_colorkey(pad.c_str()))
    launcher_texture_load_colorkey(&g_pad, pad.c_str(), 24);
  else
    launcher_texture_load(&g_pad, pad.c_str());
  if (p && p->pad_image_digital && *p->pad_image_digital)
    launcher_texture_load(&g_pad_digital, img(p->pad_image_digital).c_str());
  if (p && p->pad_image_analog && *p->pad_image_analog)
    launcher_texture_load(&g_pad_analog, img(p->pad_image_analog).c_str());
  // Null and empty differ here: no name at all gives the default mark, an empty name means that no
  // mark is loaded.
  if (!p || !p->brand_image)
    launcher_texture_load(&g_brand, img("brand_mark.tga").c_str());
  else if (*p->brand_image)
    launcher_texture_load(&g_brand, img(p->brand_image).c_str());
  if (p && p->wordmark_image && *p->wordmark_image) launcher_texture_load(&g_wordmark, img(p->wordmark_image).c_str());
  if (launcher_model_pak_ports(m) > 0) {
    for (int i = 0; i < 5; i++) launcher_texture_load(&g_cart[i], img(kCartFiles[i]).c_str());
    launcher_texture_load(&g_tpak, img("tpak_empty.tga").c_str());
  }
  launcher_texture_load(&g_verdict_ok, img("verdict_ok.tga").c_str());
  launcher_texture_load(&g_verdict_warn, img("verdict_warn.tga").c_str());
  launcher_texture_load(&g_verdict_bad, img("verdict_bad.tga").c_str());
  launcher_texture_load(&g_verdict_none, img("verdict_none.tga").c_str());
  launcher_texture_load(&g_memcard, img("memcard.tga").c_str());
}

// Must run while the OpenGL context still exists, as it deletes textures. Records that were never
// loaded have id 0 and are passed over. A picture added to the globals has to be added here as
// well.
void launcher_pictures_free() {
  for (LauncherTexture *t : {&g_boxart, &g_pad, &g_pad_digital, &g_pad_analog, &g_brand, &g_wordmark, &g_tpak,
                             &g_verdict_ok, &g_verdict_warn, &g_verdict_bad, &g_verdict_none, &g_memcard})
    launcher_texture_free(t);
  for (LauncherTexture &t : g_cart) launcher_texture_free(&t);
}

// ---- Font files ----
//
// The GUI library's TrueType reader trusts the file it is given: a table
// offset, a glyph or a character map entry that points past the data is
// read all the same, and a few malformed tables end in an assertion. Every
// font is therefore checked here, the way that reader walks it, before the
// library sees it.

namespace {

// Font files store numbers high byte first and not always aligned, so they are put together byte
// by byte. None of these helpers knows the file's size; callers test the range beforehand.
uint16_t be16(const uint8_t *p) { return (uint16_t)(p[0] << 8 | p[1]); }
int16_t be16s(const uint8_t *p) { return (int16_t)be16(p); }
uint32_t be32(const uint8_t *p) { return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3]; }
// Being constexpr, it lets a four-letter table name serve as a case label: "head" becomes
// 0x68656164, the value be32 reads from the file.
constexpr uint32_t tag(const char (&t)[5]) {
  return (uint32_t)(uint8_t)t[0] << 24 | (uint32_t)(uint8_t)t[1] << 16 | (uint32_t)(uint8_t)t[2] << 8 | (uint8_t)t[3];
}

struct FontTable {
  uint64_t offset = 0, length = 0;
  bool present = false;
};

// Walks one font held in memory that it does not copy, so the bytes must outlive it. Each step
// returns null when it finds nothing wrong, or a fixed text with the reason, and the first reason
// ends the walk. Later steps read through offsets and counts that earlier ones have validated.
class FontChecker {
 public:
  FontChecker(const uint8_t *data, size_t size) : d_(data), n_(size) {}

  // Runs the structural walk, then asks for at least one glyph in first to last. One hit is
  // enough, so a font covering part of the range passes. With first above last the glyph question
  // is skipped.
  const char *check(uint32_t first, uint32_t last) {
    if (const char *why = check()) return why;
    if (first > last) return nullptr;
    for (uint32_t c = first; c <= last; c++)
      if (glyph_of(c)) return nullptr;
    return "no glyph for any of its characters";  // a font of nothing stops the GUI library
  }

 private:
  const char *check() {
    if (n_ < 12) return "too short";
    uint64_t start = 0;
    if (be32(d_) == tag("ttcf")) {
      // A collection: the reader takes its first font.
      // The reader takes the count as signed: none, or "fewer than none",
      // gives it no font at all.
      if (n_ < 16 || (be32(d_ + 4) != 0x00010000 && be32(d_ + 4) != 0x00020000) || (int32_t)be32(d_ + 8) <= 0)
        return "a damaged font collection";
      start = be32(d_ + 12);
      if (!fits(start, 12)) return "a damaged font collection";
    }
    const uint32_t version = be32(d_ + start);
    if (version == tag("OTTO")) return "CFF outlines, which are not read";
    if (version != 0x00010000 && version != tag("true")) return "not a TrueType font";
    // The order matters: tables finds the seven tables, metrics sets the glyph count, the loca
    // format and the line height from them, and the last two steps depend on those values.
    if (const char *why = tables(start)) return why;
    if (const char *why = metrics()) return why;
    if (const char *why = glyphs()) return why;
    return character_map();
  }

  // Written as a subtraction so that offset plus length cannot overflow; the first test keeps the
  // subtraction from wrapping.
  bool fits(uint64_t offset, uint64_t length) const { return offset <= n_ && length <= n_ - offset; }

  const char *tables(uint64_t start) {
    const uint32_t count = be16(d_ + start + 4);
    if (!fits(start + 12, 16ull * count)) return "a table directory past the end of the file";
    // Each 16-byte entry holds a tag, a checksum that is not looked at, an offset and a length.
    // Every entry must lie within the file, even for tables that are not used here.
    for (uint32_t i = 0; i < count; i++) {
      const uint8_t *e = d_ + start + 12 + 16ull * i;
      FontTable t;
      t.offset = be32(e + 8);
      t.length = be32(e + 12);
      t.present = true;
      if (!fits(t.offset, t.length)) return "a table past the end of the file";
      FontTable *slot = nullptr;
      switch (be32(e)) {
        case tag("cmap"): slot = &cmap_; break;
        case tag("head"): slot = &head_; break;
        case tag("hhea"): slot = &hhea_; break;
        case tag("hmtx"): slot = &hmtx_; break;
        case tag("maxp"): slot = &maxp_; break;
        case tag("loca"): slot = &loca_; break;
        case tag("glyf"): slot = &glyf_; break;
        default: break;
      }
      if (slot && !slot->present) *slot = t;  // the first of a name counts, as for the reader
    }
    for (const FontTable *t : {&cmap_, &head_, &hhea_, &hmtx_, &maxp_, &loca_, &glyf_})
      if (!t->present) return "missing one of the tables cmap, head, hhea, hmtx, maxp, loca and glyf";
    // The reader takes offset 0 for a table that is not there (and a
    // missing maxp for 65,535 glyphs).
    for (const FontTable *t : {&cmap_, &head_, &hhea_, &hmtx_, &maxp_, &loca_, &glyf_})
      if (t->offset == 0) return "a table at offset 0";
    return nullptr;
  }

  const char *metrics() {
    if (head_.length < 54 || be32(d_ + head_.offset + 12) != 0x5F0F3CF5) return "a damaged head table";
    const uint16_t units = be16(d_ + head_.offset + 18);
    if (units < 16 || units > 16384) return "a damaged head table";
    // 0 means 16-bit entries in loca, 1 means 32-bit ones; glyph_range and the loca length test
    // both go by it.
    long_loca_ = be16s(d_ + head_.offset + 50);
    if (long_loca_ != 0 && long_loca_ != 1) return "a damaged head table";
    if (maxp_.length < 6) return "a damaged maxp table";
    glyph_count_ = be16(d_ + maxp_.offset + 4);
    if (glyph_count_ == 0) return "no glyphs";
    if (hhea_.length < 36) return "a damaged hhea table";
    // Descent is normally negative, so an ascent of 1900 and a descent of -500 make 2400. It has
    // to be positive because glyph_ok uses it as the measure for glyph boxes.
    line_height_ = be16s(d_ + hhea_.offset + 4) - be16s(d_ + hhea_.offset + 6);
    if (line_height_ <= 0) return "a damaged hhea table";
    const uint32_t long_metrics = be16(d_ + hhea_.offset + 34);
    if (long_metrics == 0) return "a damaged hhea table";
    // Glyphs beyond the long records have only a 2-byte entry. With 500 glyphs and 3 long records,
    // hmtx needs 4 * 3 + 2 * 497 = 1006 bytes.
    const uint64_t short_metrics = glyph_count_ > long_metrics ? glyph_count_ - long_metrics : 0;
    if (hmtx_.length < 4ull * long_metrics + 2 * short_metrics) return "a damaged hmtx table";
    return nullptr;
  }

  // Where glyph i lies in glyf, as the reader finds it.
  bool glyph_range(uint32_t i, uint64_t *start, uint64_t *end) const {
    const uint8_t *loca = d_ + loca_.offset;
    // Short entries are stored halved, so the value 150 stands for byte 300. A glyph ends where
    // the next one starts, which is why entry i + 1 is read too.
    if (long_loca_) {
      *start = be32(loca + 4ull * i);
      *end = be32(loca + 4ull * i + 4);
    } else {
      *start = 2ull * be16(loca + 2ull * i);
      *end = 2ull * be16(loca + 2ull * i + 2);
    }
    return *start <= *end && *end <= glyf_.length;
  }

  const char *glyphs() {
    // One entry more than there are glyphs, since the last glyph needs an end: 500 glyphs take
    // 2004 bytes in the long form. glyph_range reads without a test of its own and relies on this
    // one.
    if (loca_.length < (uint64_t)(glyph_count_ + 1) * (long_loca_ ? 4 : 2)) return "a damaged loca table";
    for (uint32_t i = 0; i < glyph_count_; i++) {
      uint64_t start, end;
      if (!glyph_range(i, &start, &end)) return "a glyph outside the glyf table";
      if (end > start && !glyph_ok(glyf_.offset + start, glyf_.offset + end)) return "a damaged glyph";
    }
    // Composite glyphs are drawn by drawing their parts: no part may lead
    // back to the glyph itself, and the chains stay short.
    state_.assign(glyph_count_, 0);
    for (uint32_t i = 0; i < glyph_count_; i++)
      if (!parts_acyclic(i, 0)) return "a composite glyph that includes itself";
    return nullptr;
  }

  // The outline of one glyph, read as the reader reads it, inside [g, end).
  bool glyph_ok(uint64_t g, uint64_t end) const {
    if (end - g < 10) return false;
    // The library sizes the glyph's picture from this box: it must not be
    // inside out, nor many lines tall or wide.
    const int x0 = be16s(d_ + g + 2), y0 = be16s(d_ + g + 4), x1 = be16s(d_ + g + 6), y1 = be16s(d_ + g + 8);
    if (x1 < x0 || y1 < y0 || x1 - x0 > 16 * line_height_ || y1 - y0 > 16 * line_height_) return false;
    const int contours = be16s(d_ + g);
    // No contours means nothing to draw, so the rest of the glyph is not examined; a negative
    // number marks a composite glyph.
    if (contours == 0) return true;
    if (contours < 0) return parts_ok(g + 10, end, nullptr);
    uint64_t p = g + 10 + 2ull * contours;
    if (p + 2 > end) return false;
    // The last contour's entry is the index of the final point, so one more is the number of
    // points. p then skips the instruction length and the instructions, and may pass end, which
    // the flag loop notices before reading.
    const uint32_t points = 1u + be16(d_ + p - 2);
    p += 2 + be16(d_ + p);
    uint64_t xs = 0, ys = 0;
    for (uint32_t i = 0; i < points;) {
      if (p >= end) return false;
      const uint8_t flags = d_[p++];
      uint32_t times = 1;
      if (flags & 8) {
        if (p >= end) return false;
        times += d_[p++];
      }
      if (times > points - i) times = points - i;
      // Adds up the coordinate bytes that the flags announce: one for a short coordinate, none for
      // a repeated one, two otherwise. Flag 0x0A followed by 3 covers 4 points, adding 4 bytes for
      // x and 8 for y. The coordinates themselves are not read, only their total is compared with
      // end.
      xs += times * ((flags & 2) ? 1u : (flags & 16) ? 0u : 2u);
      ys += times * ((flags & 4) ? 1u : (flags & 32) ? 0u : 2u);
      i += times;
    }
    return p + xs + ys <= end;
  }

  // The component records of a composite glyph from p; each part's glyph
  // index goes to parts when given.
  bool parts_ok(uint64_t p, uint64_t end, std::vector<uint16_t> *parts) const {
    for (bool more = true; more;) {
      if (p + 4 > end) return false;
      const uint16_t flags = be16(d_ + p);
      const uint16_t part = be16(d_ + p + 2);
      p += 4;
      // Parts placed by matching points (no x/y offsets) stop the reader.
      if (!(flags & 2) || part >= glyph_count_) return false;
      // Step over the offsets, two words or two bytes, and then over one scale, two scales or a 2
      // x 2 matrix, if there is one.
      p += (flags & 1) ? 4 : 2;
      p += (flags & 8) ? 2 : (flags & 0x40) ? 4 : (flags & 0x80) ? 8 : 0;
      if (p > end) return false;
      if (parts) parts->push_back(part);
      more = (flags & 0x20) != 0;
    }
    return true;
  }

  // Depth-first walk with the marks of state_. A glyph marked 2 is finished and not walked again,
  // which keeps shared parts cheap; meeting one marked 1 means the walk has come back to a glyph
  // it is still inside.
  bool parts_acyclic(uint32_t i, int depth) {
    if (state_[i] == 2) return true;
    if (state_[i] == 1 || depth > 32) return false;
    uint64_t start, end;
    // The results of glyph_range here and parts_ok below can be ignored, because glyphs has
    // already put every glyph through both before this walk begins.
    glyph_range(i, &start, &end);
    // Empty and simple glyphs have no parts, so they are done at once.
    if (end - start < 10 || be16s(d_ + glyf_.offset + start) >= 0) {
      state_[i] = 2;
      return true;
    }
    state_[i] = 1;
    std::vector<uint16_t> parts;
    parts_ok(glyf_.offset + start + 10, glyf_.offset + end, &parts);
    for (uint16_t part : parts)
      if (!parts_acyclic(part, depth + 1)) return false;
    state_[i] = 2;
    return true;
  }

  // The character map the reader picks (the last Unicode one listed), and
  // every glyph it can give must be one of the font's.
  const char *character_map() {
    if (cmap_.length < 4) return "a damaged cmap table";
    const uint32_t count = be16(d_ + cmap_.offset + 2);
    if (cmap_.length < 4 + 8ull * count) return "a damaged cmap table";
    uint64_t map = 0;
    for (uint32_t i = 0; i < count; i++) {
      const uint8_t *r = d_ + cmap_.offset + 4 + 8ull * i;
      const uint16_t platform = be16(r), encoding = be16(r + 2);
      // Later entries overwrite earlier ones, so the last match stays. Since tables refused offset
      // 0 for cmap, a map of 0 can stand for none found.
      if (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10))) map = cmap_.offset + be32(r + 4);
    }
    if (map == 0) return "no Unicode character map";
    if (!fits(map, 4)) return "a character map past the end of the file";
    map_ = map;
    const uint8_t *m = d_ + map;
    // Kinds 0, 4, 6, 12 and 13 are read; any other stops the reader at its
    // first look-up (kind 2, the high-byte map, included).
    switch (be16(m)) {
      case 0: {
        const uint16_t bytes = be16(m + 2);
        if (bytes < 6 || !fits(map, bytes)) return "a damaged character map";
        for (uint32_t i = 6; i < bytes; i++)
          if (m[i] >= glyph_count_) return "a character map naming glyphs the font lacks";
        return nullptr;
      }
      case 4:
        return segment_map(map);
      case 6: {
        if (!fits(map, 10)) return "a damaged character map";
        const uint32_t entries = be16(m + 8);
        if (!fits(map + 10, 2ull * entries)) return "a damaged character map";
        for (uint32_t i = 0; i < entries; i++)
          if (be16(m + 10 + 2 * i) >= glyph_count_) return "a character map naming glyphs the font lacks";
        return nullptr;
      }
      case 12:
      case 13: {
        if (!fits(map, 16)) return "a damaged character map";
        const uint64_t groups = be32(m + 12);
        if (!fits(map + 16, 12 * groups)) return "a damaged character map";
        const bool constant = be16(m) == 13;
        for (uint64_t i = 0; i < groups; i++) {
          const uint8_t *g = m + 16 + 12 * i;
          const uint64_t first = be32(g), last = be32(g + 4), glyph = be32(g + 8);
          if (last < first) continue;
          // Kind 13 gives one glyph to the whole group, kind 12 counts upwards: characters 65 to
          // 90 starting at glyph 10 reach glyph 35, the highest to compare. The 64-bit sum cannot
          // wrap.
          if ((constant ? glyph : glyph + (last - first)) >= glyph_count_)
            return "a character map naming glyphs the font lacks";
        }
        return nullptr;
      }
      default:
        return "a character map of a kind that is not read";
    }
  }

  const char *segment_map(uint64_t map) {
    if (!fits(map, 14)) return "a damaged character map";
    const uint8_t *m = d_ + map;
    const uint32_t segments = be16(m + 6) / 2;
    if (segments == 0 || be16(m + 6) % 2) return "a damaged character map";
    // The reader's binary search trusts these three numbers.
    uint32_t range = 1;
    int selector = 0;
    // Finds the largest power of two not above the segment count. For 39 segments range is 32 and
    // selector 5, so the file must hold 64, 5 and 2 * (39 - 32) = 14.
    while (range * 2 <= segments) {
      range *= 2;
      selector++;
    }
    if (be16(m + 8) != 2 * range || be16(m + 10) != selector || be16(m + 12) != 2 * (segments - range))
      return "a damaged character map";
    if (!fits(map, 16 + 8ull * segments)) return "a damaged character map";
    // Four parallel arrays of one word per segment, with a spare word after the first. Together
    // with the 14 header bytes they make the 16 + 8 * segments just tested.
    const uint8_t *ends = m + 14, *starts = ends + 2 * segments + 2, *deltas = starts + 2 * segments,
                  *offsets = deltas + 2 * segments;
    uint32_t next = 0;  // segments come in order and do not overlap
    for (uint32_t s = 0; s < segments; s++) {
      const uint32_t first = be16(starts + 2 * s), last = be16(ends + 2 * s);
      if (last < first || first < next) return "a damaged character map";
      next = last + 1;
      const uint16_t offset = be16(offsets + 2 * s);
      // c is wider than 16 bits so that the loop ends when last is 0xFFFF.
      for (uint32_t c = first; c <= last; c++) {
        uint32_t glyph;
        if (offset == 0) {
          // The sum is meant to wrap at 16 bits: character 0xFFFF with delta 1 gives glyph 0.
          glyph = (uint16_t)(c + be16(deltas + 2 * s));
        } else {
          // The offset counts from the position of its own entry: offset 4 and the fourth
          // character of the segment give 4 + 2 * 3 = 10 bytes past that entry.
          const uint64_t at = (uint64_t)(offsets + 2 * s - d_) + offset + 2ull * (c - first);
          if (!fits(at, 2)) return "a character map past the end of the file";
          glyph = be16(d_ + at);
        }
        if (glyph >= glyph_count_) return "a character map naming glyphs the font lacks";
      }
    }
    return nullptr;
  }

  // The glyph of a character in the checked character map (0: none).
  uint32_t glyph_of(uint32_t c) const {
    const uint8_t *m = d_ + map_;
    switch (be16(m)) {
      case 0:
        return c + 6 < be16(m + 2) ? m[6 + c] : 0;
      case 4: {
        const uint32_t segments = be16(m + 6) / 2;
        const uint8_t *ends = m + 14, *starts = ends + 2 * segments + 2, *deltas = starts + 2 * segments,
                      *offsets = deltas + 2 * segments;
        for (uint32_t s = 0; s < segments; s++) {
          const uint32_t lo = be16(starts + 2 * s), hi = be16(ends + 2 * s);
          if (c < lo || c > hi) continue;
          const uint16_t offset = be16(offsets + 2 * s);
          if (offset == 0) return (uint16_t)(c + be16(deltas + 2 * s));
          return be16(offsets + 2 * s + offset + 2 * (c - lo));
        }
        return 0;
      }
      case 6: {
        const uint32_t lo = be16(m + 6), count = be16(m + 8);
        return c >= lo && c - lo < count ? be16(m + 10 + 2 * (c - lo)) : 0;
      }
      case 12:
      case 13: {
        const uint32_t groups = be32(m + 12);
        for (uint32_t i = 0; i < groups; i++) {
          const uint8_t *g = m + 16 + 12ull * i;
          if (c < be32(g) || c > be32(g + 4)) continue;
          return be16(m) == 13 ? be32(g + 8) : be32(g + 8) + (c - be32(g));
        }
        return 0;
      }
      default:
        return 0;
    }
  }

  const uint8_t *d_;
  size_t n_;
  // Offset of the chosen character map from the start of the file, not from the cmap table.
  uint64_t map_ = 0;
  FontTable cmap_, head_, hhea_, hmtx_, maxp_, loca_, glyf_;
  int long_loca_ = 0;
  int line_height_ = 0;  // ascent less descent, in font units
  uint32_t glyph_count_ = 0;
  std::vector<uint8_t> state_;  // per glyph: 0 unseen, 1 being walked, 2 done
};

}  // namespace

// Returns null when the font passes, otherwise a constant text that the caller must not free.
// Running out of memory for the glyph marks or part lists also becomes a reason, so that exception
// does not leave this call.
const char *launcher_font_check(const unsigned char *data, size_t size, uint32_t first, uint32_t last) {
  if (!data) return "empty";
  try {
    return FontChecker(data, size).check(first, last);
  } catch (const std::bad_alloc &) {
    return "too large to check";
  }
}

namespace {

// Empties data first, so it holds bytes only when the result is true. A missing file is passed
// over in silence, while any other failure is printed with its reason.
bool font_read(const char *path, bool check, uint32_t first, uint32_t last, std::vector<unsigned char> *data) {
  data->clear();
  if (!path || !*path) return false;
  std::string bytes;
  const FileRead read = quellforge_read_file(path, kLauncherFontFileMax, &bytes);
  if (read == FileRead::kMissing) return false;
  // The order counts: the contents are judged only once the read is known to have succeeded, and
  // an empty file never reaches the check. The size in the message is plain text and has to follow
  // kLauncherFontFileMax if that changes.
  const char *why = read == FileRead::kTooLarge   ? "larger than 32 MiB"
                    : read == FileRead::kNotRegular ? "not a regular file"
                    : read != FileRead::kRead      ? "it cannot be read"
                    : bytes.empty()                ? "too short"
                    : check ? launcher_font_check((const unsigned char *)bytes.data(), bytes.size(), first, last)
                            : nullptr;
  if (why) {
    fprintf(stderr, "[kui] font %s skipped: %s\n", path, why);
    return false;
  }
  data->assign(bytes.begin(), bytes.end());
  return true;
}

}  // namespace

bool launcher_font_read(const char *path, uint32_t first, uint32_t last, std::vector<unsigned char> *data) {
  return font_read(path, true, first, last, data);
}

// Applies only the limits of reading, without launcher_font_check, so a font with CFF outlines,
// which the check turns down, is handed on. The range 1 to 0 is a filler that goes unused when
// check is false.
bool launcher_installed_font_read(const char *path, std::vector<unsigned char> *data) {
  return font_read(path, false, 1, 0, data);
}
