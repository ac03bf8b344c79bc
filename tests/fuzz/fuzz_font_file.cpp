// A font file of assets/fonts as the launcher checks it before the GUI
// library's atlas takes it. The input is the file.
//
// Invariants: no crash, no read outside the buffer in the check; a font the
// check passes (with a glyph asked for among U+0020-U+00FF, as for the main
// font) builds into the GUI library's atlas without an assertion and
// without the library reading past the font's last byte (the font lies
// right before a page that cannot be read), and the atlas then holds a
// glyph of that range. A font that passes only with no glyph asked for (as
// the fonts merged into the main one are checked) builds just as well
// merged into a main font over every character of the first plane. (The
// library's copy of the font is made through its allocator, which puts it
// before such a page too.)
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "fuzz_support.h"
#include "launcher/window/launcher_imgui_shim.h"
#include "launcher/window/launcher_textures.h"
#include "support/font_builder.h"

namespace {

// Blocks that end where an unreadable page begins.
class GuardedBlock {
 public:
  explicit GuardedBlock(size_t size) {
    const size_t page = (size_t)sysconf(_SC_PAGESIZE);
    span_ = (size + page - 1) / page * page + page;
    base_ = static_cast<uint8_t *>(mmap(nullptr, span_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    FUZZ_CHECK(base_ != MAP_FAILED);
    FUZZ_CHECK(mprotect(base_ + span_ - page, page, PROT_NONE) == 0);
    data_ = base_ + span_ - page - size;
  }
  ~GuardedBlock() { munmap(base_, span_); }
  GuardedBlock(const GuardedBlock &) = delete;
  GuardedBlock &operator=(const GuardedBlock &) = delete;
  uint8_t *data() const { return data_; }

 private:
  uint8_t *base_ = nullptr, *data_ = nullptr;
  size_t span_ = 0;
};

// The GUI library copies the font into a block of its own: that block (of
// the font's size) is a guarded one, every other one comes from malloc.
size_t s_font_size = 0;
std::map<void *, std::unique_ptr<GuardedBlock>> s_guarded;

void *gui_alloc(size_t size, void *) {
  if (size != s_font_size || size == 0) return malloc(size);
  auto block = std::make_unique<GuardedBlock>(size);
  void *p = block->data();
  s_guarded[p] = std::move(block);
  return p;
}

void gui_free(void *p, void *) {
  if (s_guarded.erase(p) == 0) free(p);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzzkit::keep_report_channel();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  GuardedBlock copy(size);
  if (size) memcpy(copy.data(), data, size);
  const bool main_font = launcher_font_check(copy.data(), size, 0x20, 0xFF) == nullptr;
  if (!main_font && launcher_font_check(copy.data(), size, 1, 0) != nullptr) return 0;

  s_font_size = size;
  ImGui::SetAllocatorFunctions(gui_alloc, gui_free);
  ImGuiContext *ctx = ImGui::CreateContext();
  ImGui::SetCurrentContext(ctx);
  ImFontAtlas *atlas = ImGui::GetIO().Fonts;
  static const ImWchar latin[] = {0x0020, 0x00FF, 0};
  static const ImWchar plane[] = {0x0020, 0xFFFF, 0};
  ImFontConfig cfg;
  cfg.FontDataOwnedByAtlas = false;  // the library makes its own (guarded) copy
  if (main_font) {
    ImFont *font = atlas->AddFontFromMemoryTTF(copy.data(), (int)size, 18.0f, &cfg, latin);
    FUZZ_CHECK_MSG(font != nullptr, "a font that passed was not added");
    FUZZ_CHECK_MSG(atlas->Build(), "a font that passed does not build");
    bool any = false;
    for (ImWchar c = 0x20; c <= 0xFF && !any; c++) any = font->FindGlyphNoFallback(c) != nullptr;
    FUZZ_CHECK_MSG(any, "a font that passed gives no glyph");
  } else {
    // Under the main font, the test font of the unit tests ("A" to "Z").
    static const testkit::TestFont s_main = testkit::build_test_font();
    ImFontConfig main_cfg;
    main_cfg.FontDataOwnedByAtlas = false;
    FUZZ_CHECK(atlas->AddFontFromMemoryTTF(const_cast<uint8_t *>(s_main.bytes.data()), (int)s_main.bytes.size(),
                                           18.0f, &main_cfg, latin) != nullptr);
    cfg.MergeMode = true;
    FUZZ_CHECK_MSG(atlas->AddFontFromMemoryTTF(copy.data(), (int)size, 18.0f, &cfg, plane) != nullptr,
                   "a merged font that passed was not added");
    FUZZ_CHECK_MSG(atlas->Build(), "a merged font that passed does not build");
  }
  ImGui::DestroyContext(ctx);
  FUZZ_CHECK(s_guarded.empty());
  return 0;
}
