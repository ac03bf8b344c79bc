#include "launcher/window/launcher_textures.h"

#include <GL/gl.h>
#include <SDL.h>
#include <stb/stb_image.h>

#include <cstdio>
#include <cstring>

#include "launcher/model/launcher_model.h"
#include "launcher/window/launcher_imgui_shim.h"

// OpenGL 1.2; the Windows GL/gl.h stops at 1.1.
#ifndef GL_CLAMP_TO_EDGE
#define GL_CLAMP_TO_EDGE 0x812F
#endif

LauncherTexture g_boxart, g_pad, g_pad_digital, g_pad_analog, g_brand, g_wordmark, g_cart[5], g_tpak, g_verdict_ok,
    g_verdict_warn, g_verdict_bad, g_verdict_none, g_memcard;

namespace {

const char *const kCartFiles[5] = {"cart_empty.tga", "cart_red.tga", "cart_blue.tga", "cart_yellow.tga",
                                   "cart_green.tga"};

void slashes(std::string *s) {
  for (char &c : *s)
    if (c == '\\') c = '/';
}

bool is_absolute(const char *n) {
  if (n[0] == '/' || n[0] == '\\') return true;
  const bool letter = (n[0] >= 'A' && n[0] <= 'Z') || (n[0] >= 'a' && n[0] <= 'z');
  return strlen(n) > 2 && letter && n[1] == ':' && (n[2] == '/' || n[2] == '\\');
}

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

LauncherTexture *load_impl(LauncherTexture *t, const char *path, int tolerance) {
  *t = LauncherTexture{0, 0, 0};
  int w = 0, h = 0;
  unsigned char *px = launcher_image_load_rgba(path, &w, &h);
  if (!px) return t;
  if (tolerance >= 0) launcher_colorkey_apply(px, w, h, tolerance);
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
  glBindTexture(GL_TEXTURE_2D, 0);
  launcher_image_free(px);
  *t = LauncherTexture{id, w, h};
  return t;
}

std::string img(const char *file) { return asset((std::string("assets/img/") + file).c_str()); }

}  // namespace

std::string launcher_asset_join(const char *folder, const char *name) {
  std::string n = name ? name : "";
  if (!n.empty() && is_absolute(n.c_str())) {
    slashes(&n);
    return n;
  }
  slashes(&n);
  if (!folder) return n;
  std::string out = folder;
  slashes(&out);
  if (!out.empty() && !n.empty() && out.back() != '/') out += '/';
  return out + n;
}

std::string asset(const char *name) { return launcher_asset_join(exe_folder(), name); }

LauncherTexture *launcher_texture_load(LauncherTexture *t, const char *path) { return load_impl(t, path, -1); }

LauncherTexture *launcher_texture_load_colorkey(LauncherTexture *t, const char *path, int tolerance) {
  return load_impl(t, path, tolerance < 0 ? 0 : tolerance);
}

void launcher_texture_free(LauncherTexture *t) {
  if (!t || t->id == 0) return;
  const GLuint id = t->id;
  glDeleteTextures(1, &id);
  t->id = 0;
}

unsigned char *launcher_image_load_rgba(const char *path, int *width, int *height) {
  if (!path || !*path) return nullptr;
  FILE *f = fopen(path, "rb");
  if (!f) return nullptr;
  int w = 0, h = 0, n = 0;
  unsigned char *px = stbi_load_from_file(f, &w, &h, &n, 4);
  fclose(f);
  if (!px) return nullptr;
  if (w <= 0 || h <= 0) {
    stbi_image_free(px);
    return nullptr;
  }
  if (width) *width = w;
  if (height) *height = h;
  return px;
}

void launcher_image_free(unsigned char *pixels) {
  if (pixels) stbi_image_free(pixels);
}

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

bool launcher_pad_image_wants_colorkey(const char *path) {
  FILE *f = path ? fopen(path, "rb") : nullptr;
  if (!f) return true;
  unsigned char head[18];
  const size_t got = fread(head, 1, sizeof(head), f);
  fclose(f);
  return got < sizeof(head) || head[16] != 32;
}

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

void image_fit(const LauncherTexture &t, float box_w, float box_h) {
  float w, h;
  image_fit_size(t, box_w, box_h, &w, &h);
  if (launcher_texture_usable(t))
    ImGui::Image((ImTextureID)(intptr_t)t.id, ImVec2(w, h), ImVec2(0, 0), ImVec2(1, 1));
  else
    ImGui::Dummy(ImVec2(box_w, box_h));
}

void launcher_pictures_load(const LauncherModel *m) {
  const SystemProfile *p = m ? m->profile : nullptr;
  const std::string boxart = (m && m->boxart_path && *m->boxart_path) ? asset(m->boxart_path)
                                                                      : img("boxart.tga");
  launcher_texture_load(&g_boxart, boxart.c_str());
  const std::string pad = img((p && p->pad_image && *p->pad_image) ? p->pad_image : "pad.tga");
  if (launcher_pad_image_wants_colorkey(pad.c_str()))
    launcher_texture_load_colorkey(&g_pad, pad.c_str(), 24);
  else
    launcher_texture_load(&g_pad, pad.c_str());
  if (p && p->pad_image_digital && *p->pad_image_digital)
    launcher_texture_load(&g_pad_digital, img(p->pad_image_digital).c_str());
  if (p && p->pad_image_analog && *p->pad_image_analog)
    launcher_texture_load(&g_pad_analog, img(p->pad_image_analog).c_str());
  if (!p || !p->brand_image)
    launcher_texture_load(&g_brand, img("brand_mark.tga").c_str());
  else if (*p->brand_image)
    launcher_texture_load(&g_brand, img(p->brand_image).c_str());
  if (p && p->wordmark_image && *p->wordmark_image) launcher_texture_load(&g_wordmark, img(p->wordmark_image).c_str());
  if (m && m->pak_ports_host > 0) {
    for (int i = 0; i < 5; i++) launcher_texture_load(&g_cart[i], img(kCartFiles[i]).c_str());
    launcher_texture_load(&g_tpak, img("tpak_empty.tga").c_str());
  }
  launcher_texture_load(&g_verdict_ok, img("verdict_ok.tga").c_str());
  launcher_texture_load(&g_verdict_warn, img("verdict_warn.tga").c_str());
  launcher_texture_load(&g_verdict_bad, img("verdict_bad.tga").c_str());
  launcher_texture_load(&g_verdict_none, img("verdict_none.tga").c_str());
  launcher_texture_load(&g_memcard, img("memcard.tga").c_str());
}

void launcher_pictures_free() {
  for (LauncherTexture *t : {&g_boxart, &g_pad, &g_pad_digital, &g_pad_analog, &g_brand, &g_wordmark, &g_tpak,
                             &g_verdict_ok, &g_verdict_warn, &g_verdict_bad, &g_verdict_none, &g_memcard})
    launcher_texture_free(t);
  for (LauncherTexture &t : g_cart) launcher_texture_free(&t);
}
