// The launcher's pictures: asset names resolved beside the executable,
// PNG and TGA files decoded to RGBA, OpenGL textures (optionally
// with a colour key that turns a flat background transparent), and a
// texture drawn fitted into a box. Textures exist only while the launcher
// window's GL context does.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct LauncherTexture {
  unsigned id;  // GL texture name, 0 = none
  int width, height;
};

inline bool launcher_texture_usable(const LauncherTexture &t) { return t.id != 0 && t.width > 0 && t.height > 0; }

// A path for an asset name: absolute names (leading "/" or "\", or a drive
// letter, ":" and a slash) unchanged, others joined to the executable's
// folder; backslashes become slashes. An empty name gives the folder.
std::string asset(const char *name);
// The same join with a given executable folder (asset passes SDL's).
std::string launcher_asset_join(const char *folder, const char *name);

LauncherTexture *launcher_texture_load(LauncherTexture *texture, const char *path);
// tolerance < 0 counts as 0.
LauncherTexture *launcher_texture_load_colorkey(LauncherTexture *texture, const char *path, int tolerance);
void launcher_texture_free(LauncherTexture *texture);

// Pictures are read in the format their name gives (".png" or ".tga", in
// any case) and only when their first bytes are of that format; a side
// above this, and a picture of another kind than its name says (a PNM, a
// JPEG, a GIF, a BMP, or a PNG and a TGA under each other's names), are
// refused with one line, "[kui] picture <name> skipped: ...".
inline constexpr int kLauncherImageSideMax = 2048;
// RGBA pixels (rows top to bottom) or null; free with launcher_image_free.
// The sizes are written only on success.
unsigned char *launcher_image_load_rgba(const char *path, int *width, int *height);
// The same for a file's bytes already read; name gives the format.
unsigned char *launcher_image_decode(const char *name, const unsigned char *data, size_t size, int *width,
                                     int *height);
void launcher_image_free(unsigned char *pixels);

// Alpha 0 for every pixel whose R, G and B each lie within tolerance of the
// top-left pixel's.
void launcher_colorkey_apply(unsigned char *rgba, int width, int height, int tolerance);
// The controller picture is keyed unless the file is a 32-bit TGA (byte 16);
// files that cannot be read or are shorter than 18 bytes are keyed too.
bool launcher_pad_image_wants_colorkey(const char *path);

// Font files of the GUI library's atlas (assets/fonts). The library reads a
// font's tables as they claim to be, so each file is checked first: a
// TrueType font (glyph outlines, not CFF; a collection gives its first
// font) whose tables, glyphs and character map all lie inside the file, as
// the library walks them; with first <= last it must also have a glyph for
// one of those characters (a font that adds no glyph at all stops the
// library). launcher_font_check gives null for a font that passes, else the
// reason.
inline constexpr uint64_t kLauncherFontFileMax = 32u << 20;
const char *launcher_font_check(const unsigned char *data, size_t size, uint32_t first, uint32_t last);
// The whole font file (a regular file of at most kLauncherFontFileMax bytes
// that passes the check) into data. False, and silent, for a missing file;
// false with one line, "[kui] font <path> skipped: <reason>", for any other
// that cannot be used.
bool launcher_font_read(const char *path, uint32_t first, uint32_t last, std::vector<unsigned char> *data);
// An installed font of the system's font folders (found through
// fontconfig, put there by the package manager), read whole as it is: a
// regular file of at most kLauncherFontFileMax bytes. The check above knows
// TrueType outlines only, and the system's Japanese font has CFF outlines.
// The same lines as launcher_font_read.
bool launcher_installed_font_read(const char *path, std::vector<unsigned char> *data);

// Size of a texture drawn at its own aspect into a box (it may grow); the
// box itself for an unusable texture.
void image_fit_size(const LauncherTexture &texture, float box_w, float box_h, float *w, float *h);
// Draws the fitted texture as one GUI item, or reserves the empty box.
void image_fit(const LauncherTexture &texture, float box_w, float box_h);

// The launcher's picture set (loaded by the frame loop, one window at a
// time).
extern LauncherTexture g_boxart, g_pad, g_pad_digital, g_pad_analog, g_brand, g_wordmark, g_cart[5], g_tpak,
    g_verdict_ok, g_verdict_warn, g_verdict_bad, g_verdict_none, g_memcard;
struct LauncherModel;
// Loads the set in its fixed order for the model's profile and descriptor
// paths; frees every one of them.
void launcher_pictures_load(const LauncherModel *model);
// Frees them (with the window's context current, while any is held): the
// pictures' reset, none loaded as the process starts.
void launcher_pictures_free();
