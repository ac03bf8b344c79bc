// The launcher's pictures: asset names resolved beside the executable,
// image files decoded to RGBA with stb_image, OpenGL textures (optionally
// with a colour key that turns a flat background transparent), and a
// texture drawn fitted into a box. Textures exist only while the launcher
// window's GL context does.
#pragma once
#include <string>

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

// RGBA pixels (rows top to bottom) or null; free with launcher_image_free.
unsigned char *launcher_image_load_rgba(const char *path, int *width, int *height);
void launcher_image_free(unsigned char *pixels);

// Alpha 0 for every pixel whose R, G and B each lie within tolerance of the
// top-left pixel's.
void launcher_colorkey_apply(unsigned char *rgba, int width, int height, int tolerance);
// The controller picture is keyed unless the file is a 32-bit TGA (byte 16);
// files that cannot be read or are shorter than 18 bytes are keyed too.
bool launcher_pad_image_wants_colorkey(const char *path);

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
void launcher_pictures_free();
