// Facts, comparison and the stored reference facts of the differential
// cartridges (differential.h).
#include "differential.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "our_console.h"
#include "platform/crc32.h"
#include "reference_core.h"

#ifndef BWK_E2E_CART_DIR
#define BWK_E2E_CART_DIR ""
#endif
#ifndef BWK_REFERENCE_FACTS_FILE
#define BWK_REFERENCE_FACTS_FILE ""
#endif

namespace reference {
namespace {

// Dots of a line, for the distance between two beam positions.
constexpr int kDotsPerLine = 341;

// A file that cannot be opened gives an empty vector, which cart_image then rejects by its size.
std::vector<uint8_t> read_file(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Zero padding keeps the names in numeric order and lets a mark select a range by prefix: row 7 at
// width 3 is "row.007", which "row.0*" covers together with the rest of rows 0 to 99.
std::string number_name(const char *prefix, int n, int width) {
  char s[64];
  snprintf(s, sizeof s, "%s.%0*d", prefix, width, n);
  return s;
}

// A 15-bit colour of one picture pixel: 0x00RRGGBB cut to 5 bits a
// component, so that the two consoles' ways of widening them do not count.
uint16_t colour15(uint32_t rgb) {
  // Red lands in the low bits and blue in the high ones: 0xFF8040 gives 31, 16 and 8, packed as
  // 0x221F.
  return (uint16_t)(((rgb >> 19) & 31) | ((rgb >> 11) & 31) << 5 | ((rgb >> 3) & 31) << 10);
}

// One checksum for each row keeps the facts small and still tells which row differs. The CRC runs
// over the 16-bit colours as they lie in memory, so its value depends on the host's byte order.
void picture_facts(const DiffCart &cart, const RunOutput &out, Facts *facts) {
  const Picture pic = compared_picture(cart, out);
  if (pic.pixels.empty()) {
    facts->push_back({"picture.missing", {1}});
    return;
  }
  for (int row = 0; row < 224; row++) {
    uint16_t line[256];
    for (int x = 0; x < 256; x++) line[x] = colour15(pic.at(x, row));
    Fact f{number_name("row", row, 3), {(int64_t)crc32_compute(line, sizeof line)}};
    f.hex = true;
    facts->push_back(f);
  }
}

// High byte first, as PNG and the zlib checksum want it.
void put32(std::string *s, uint32_t v) {
  for (int i = 3; i >= 0; i--) *s += (char)(v >> (8 * i));
}

// The length counts the data alone, while the checksum covers the type and the data.
void png_chunk(std::string *png, const char *type, const std::string &data) {
  put32(png, (uint32_t)data.size());
  std::string body = type + data;
  *png += body;
  put32(png, crc32_compute(body.data(), body.size()));
}

// The audio is interleaved left and right samples. Everything is measured from an onset and not
// from the start of the run, so two consoles that start the sound at different times can still be
// compared sample by sample.
void audio_facts(const DiffCart &cart, const RunOutput &out, Facts *facts) {
  const std::vector<int16_t> &a = out.audio;
  const size_t frames = a.size() / 2;
  auto silent = [&](size_t i) { return a[2 * i] == 0 && a[2 * i + 1] == 0; };
  // The first sound, and each sound after a silence of 64 samples or more.
  std::vector<size_t> onsets;
  // Starting at the threshold lets a sound at sample 0 count as an onset.
  size_t quiet = 64;
  // At least one onset is looked for even if the cartridge asks for none, because the samples and
  // periods below start from it.
  for (size_t i = 0; i < frames && (int)onsets.size() < std::max(1, cart.audio_onsets); i++) {
    if (silent(i)) {
      quiet++;
      continue;
    }
    if (quiet >= 64) onsets.push_back(i);
    quiet = 0;
  }
  if (onsets.empty()) {
    facts->push_back({"audio.silent", {1}});
    return;
  }
  // This fact appears only when onsets are lacking, so a side that finds them all has no such
  // fact.
  if ((int)onsets.size() < cart.audio_onsets) facts->push_back({"audio.onsets", {(int64_t)onsets.size()}});
  for (size_t k = 0; k < onsets.size() && cart.audio_samples > 0; k++) {
    // The first onset's facts have no prefix and later ones do: "sample.0003", then
    // "onset1.sample.0003". Marks must name both forms to cover both.
    const std::string prefix = k == 0 ? "" : "onset" + std::to_string(k) + ".";
    int64_t peak_l = 0, peak_r = 0;
    for (int i = 0; i < cart.audio_samples && onsets[k] + i < frames; i++) {
      const int16_t l = a[2 * (onsets[k] + i)], r = a[2 * (onsets[k] + i) + 1];
      facts->push_back({prefix + number_name("sample", i, 4), {l, r}});
      // Widening to int first keeps the magnitude of -32768, which does not fit in 16 bits.
      peak_l = std::max<int64_t>(peak_l, std::abs((int)l));
      peak_r = std::max<int64_t>(peak_r, std::abs((int)r));
    }
    facts->push_back({prefix + "peak", {peak_l, peak_r}});
  }
  if (cart.audio_periods > 0) {
    size_t last = 0;
    int n = 0;
    for (size_t i = onsets[0] + 1; i < frames && n < cart.audio_periods; i++) {
      // A period runs between two upward zero crossings of the left channel. The first crossing
      // only sets the starting point, so 40 periods need 41 crossings. Zero can stand for "none
      // yet" because i is at least 1.
      if (a[2 * (i - 1)] < 0 && a[2 * i] >= 0) {
        if (last) facts->push_back({number_name("period", n++, 2), {(int64_t)(i - last)}});
        last = i;
      }
    }
  }
}

// A trailing star matches by prefix; otherwise the whole name must be equal, so "peak" does not
// cover "onset1.peak".
bool matches(const Mark &mark, const std::string &fact) {
  if (!mark.facts.empty() && mark.facts.back() == '*')
    return fact.compare(0, mark.facts.size() - 1, mark.facts, 0, mark.facts.size() - 1) == 0;
  return fact == mark.facts;
}

// The first matching mark wins, so the order of the list decides which reason is reported. The
// pointer refers into the caller's list.
const Mark *find_mark(const std::vector<Mark> &marks, const std::string &fact) {
  for (const Mark &m : marks)
    if (matches(m, fact)) return &m;
  return nullptr;
}

// Dots from the reference's position to ours (positive: ours is later).
int64_t beam_distance(const Fact &ours, const Fact &ref) {
  const int i = ours.beam;
  return (ours.values[i] - ref.values[i]) * kDotsPerLine + (ours.values[i + 1] - ref.values[i + 1]);
}

bool same(const DiffCart &cart, const Fact &ours, const Fact &ref) {
  // The counts are compared first because the loop and beam_distance index both facts with the
  // positions of ours.
  if (ours.values.size() != ref.values.size()) return false;
  for (size_t i = 0; i < ours.values.size(); i++) {
    if (ours.beam >= 0 && (int)i == ours.beam) {
      if (std::abs(beam_distance(ours, ref)) > cart.dots) return false;
      // The dot was already weighed together with the line, so it must not be compared exactly on
      // the next turn.
      i++;
      continue;
    }
    if (ours.values[i] != ref.values[i]) return false;
  }
  return true;
}

}  // namespace

// Brings either console's frame to 256 by 224 pixels so that rows and columns line up. An empty
// picture means that the frame was not captured or has an unexpected size; callers test pixels for
// that.
Picture compared_picture(const DiffCart &cart, const RunOutput &out) {
  const Picture *pic = nullptr;
  for (const Picture &p : out.pictures)
    if (p.frame == cart.picture_frame) pic = &p;
  Picture cut;
  if (!pic || pic->height < 224 || (pic->width != 256 && pic->width != 512)) return cut;
  // A frame with high resolution on any line comes 512 columns wide, main
  // screen in the odd columns; a frame of 448 or more rows is interlaced.
  const int step_x = pic->width == 512 ? 2 : 1, first_x = step_x - 1;
  // An interlaced frame gives its even rows 0, 2, ... 446; in other frames rows past 223 are
  // ignored.
  const int step_y = pic->height >= 448 ? 2 : 1;
  cut.frame = pic->frame;
  cut.width = 256;
  cut.height = 224;
  cut.pixels.resize(256 * 224);
  for (int y = 0; y < 224; y++)
    for (int x = 0; x < 256; x++) cut.pixels[(size_t)y * 256 + x] = pic->at(first_x + x * step_x, y * step_y);
  return cut;
}

// Lists at most the given number of rows, each with its first differing column. Pixels are
// compared in 15 bits but printed in full, so the printed colours can also differ in bits that did
// not count. Pictures that compared_picture did not fill give an empty text.
std::string picture_differences(const Picture &ours, const Picture &reference, int rows) {
  if (ours.pixels.size() != 256 * 224 || reference.pixels.size() != 256 * 224) return "";
  std::string s;
  char buf[160];
  for (int y = 0; y < 224 && rows > 0; y++) {
    for (int x = 0; x < 256; x++) {
      const uint32_t o = ours.at(x, y), r = reference.at(x, y);
      if (colour15(o) == colour15(r)) continue;
      snprintf(buf, sizeof buf, "  row %d from column %d: ours #%06X, reference #%06X\n", y, x, (unsigned)o,
               (unsigned)r);
      s += buf;
      rows--;
      break;
    }
  }
  return s;
}

bool write_png(const std::string &path, const Picture &picture) {
  // Uncompressed: zlib's stored blocks of at most 65,535 bytes.
  std::string raw;
  for (int y = 0; y < picture.height; y++) {
    // Each PNG row starts with a filter type; 0 means that the bytes are stored unfiltered.
    raw += '\0';
    for (int x = 0; x < picture.width; x++) {
      const uint32_t c = picture.at(x, y);
      raw += (char)(c >> 16);
      raw += (char)(c >> 8);
      raw += (char)c;
    }
  }
  std::string z = "\x78\x01";
  // A 256 by 224 picture has 224 * 769 = 172,256 raw bytes and so takes three blocks. The test for
  // 0 makes sure that even empty data gets one final block.
  for (size_t at = 0; at < raw.size() || at == 0; at += 65535) {
    const size_t n = std::min<size_t>(65535, raw.size() - at);
    // Bit 0 marks the last block and the zero type bits mean stored.
    z += (char)(at + n >= raw.size() ? 1 : 0);
    z += (char)(n & 0xFF);
    z += (char)(n >> 8);
    // The format wants the length again with its bits inverted, as a check.
    z += (char)(~n & 0xFF);
    z += (char)((~n >> 8) & 0xFF);
    z.append(raw, at, n);
    if (at + n >= raw.size()) break;
  }
  // Adler-32 over the raw bytes, without the block headers, closes the zlib stream.
  uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  put32(&z, b << 16 | a);
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string header;
  put32(&header, (uint32_t)picture.width);
  put32(&header, (uint32_t)picture.height);
  // The explicit length is needed because the string holds zero bytes. It sets 8 bits a channel,
  // RGB colour and no interlacing.
  header += std::string("\x08\x02\x00\x00\x00", 5);
  png_chunk(&png, "IHDR", header);
  png_chunk(&png, "IDAT", z);
  png_chunk(&png, "IEND", "");
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = fwrite(png.data(), 1, png.size(), f) == png.size();
  // fclose comes first in the condition so that the file is closed even after a short write, and
  // an error while flushing also counts as failure.
  return fclose(f) == 0 && ok;
}

Slot byte_slot(std::string name, uint32_t addr, uint8_t mask) { return {std::move(name), addr, SlotKind::Byte, mask}; }
Slot word_slot(std::string name, uint32_t addr) { return {std::move(name), addr, SlotKind::Word}; }
Slot count_slot(std::string name, uint32_t addr) { return {std::move(name), addr, SlotKind::Count}; }
Slot beam_slot(std::string name, uint32_t addr) { return {std::move(name), addr, SlotKind::Beam}; }
// Entries are 8 bytes apart, and length_at is the address of a 16-bit count of the bytes written.
// Index 3 has offset 24, so facts_of reports it only when that count is above 24.
Slot entry_slot(std::string name, uint32_t base, int index, uint32_t length_at) {
  Slot s{std::move(name), base + 8u * (uint32_t)index, SlotKind::Entry};
  s.length_at = length_at;
  s.offset = (uint16_t)(8 * index);
  return s;
}

// An image carried by the cartridge itself takes precedence and is returned without the size
// check. An empty result means failure, and for a file the error text names its path.
std::vector<uint8_t> cart_image(const DiffCart &cart, bool plain, std::string *error) {
  if (!cart.image.empty()) return plain ? cart.plain_image : cart.image;
  std::string path = BWK_E2E_CART_DIR;
  path += '/';
  path += cart.name;
  if (plain) path += "_plain";
  path += ".sfc";
  std::vector<uint8_t> image = read_file(path);
  if (image.size() != 512 * 1024) {
    if (error) *error = path + ": no 512 KiB image (assembled by the bwk_e2e_carts target with ca65 and ld65)";
    image.clear();
  }
  return image;
}

Facts facts_of(const DiffCart &cart, const RunOutput &out) {
  Facts facts;
  // Addresses past the captured memory read as 0 instead of running off the vector.
  auto byte = [&](uint32_t addr) -> int64_t { return addr < out.wram.size() ? out.wram[addr] : 0; };
  for (const Slot &s : cart.slots) {
    // A length_at of 0 means that the slot is always reported. An unwritten entry gives no fact at
    // all, so a differing number of entries shows up in compare as facts that one side lacks.
    if (s.length_at && (byte(s.length_at) | byte(s.length_at + 1) << 8) <= s.offset) continue;
    const int64_t word = byte(s.addr) | byte(s.addr + 1) << 8;
    switch (s.kind) {
      case SlotKind::Byte:
        facts.push_back({s.name, {byte(s.addr) & s.mask}, -1, true});
        break;
      case SlotKind::Word:
        facts.push_back({s.name, {word & s.mask}, -1, true});
        break;
      case SlotKind::Count:
        facts.push_back({s.name, {word & s.mask}});
        break;
      case SlotKind::Beam: {
        // Memory holds the dot first and the line second, but the fact puts the line first, as
        // beam_distance expects. Only the low nine bits of each are kept.
        const int64_t line = (byte(s.addr + 2) | byte(s.addr + 3) << 8) & 0x1FF;
        facts.push_back({s.name, {line, word & 0x1FF}, 0});
        break;
      }
      case SlotKind::Entry: {
        const int64_t count = byte(s.addr + 2) | byte(s.addr + 3) << 8;
        const int64_t dot = (byte(s.addr + 4) | byte(s.addr + 5) << 8) & 0x1FF;
        const int64_t line = (byte(s.addr + 6) | byte(s.addr + 7) << 8) & 0x1FF;
        // The 3 is the index of the line among these values; the two bytes and the count before it
        // must match exactly.
        facts.push_back({s.name, {byte(s.addr), byte(s.addr + 1), count, line, dot}, 3, true});
        break;
      }
    }
  }
  if (cart.picture_frame >= 0) picture_facts(cart, out, &facts);
  if (cart.audio_samples > 0 || cart.audio_periods > 0) audio_facts(cart, out, &facts);
  return facts;
}

// The reference runs the plain image and our console the other one. The facts are written only on
// success; a caller that passes out also keeps the pictures and audio they came from.
bool run_cart(const DiffCart &cart, Side side, Facts *facts, std::string *error, RunOutput *out) {
  const bool plain = side == Side::Reference;
  const std::vector<uint8_t> image = cart_image(cart, plain, error);
  if (image.empty()) return false;
  RunPlan plan;
  plan.frames = cart.frames;
  if (cart.picture_frame >= 0) plan.picture_frames.push_back(cart.picture_frame);
  RunOutput local;
  RunOutput &o = out ? *out : local;
  const bool ok = plain ? reference_run(image, plan, &o, error) : console_run(image, plan, &o, error);
  if (!ok) return false;
  *facts = facts_of(cart, o);
  return true;
}

std::string fact_text(const Fact &fact) {
  std::string s;
  char buf[64];
  for (size_t i = 0; i < fact.values.size(); i++) {
    if (!s.empty()) s += ' ';
    if (fact.beam >= 0 && (int)i == fact.beam && i + 1 < fact.values.size()) {
      snprintf(buf, sizeof buf, "line %lld dot %lld", (long long)fact.values[i], (long long)fact.values[i + 1]);
      i++;
    } else if (fact.hex) {
      snprintf(buf, sizeof buf, "$%llX", (unsigned long long)fact.values[i]);
    } else {
      snprintf(buf, sizeof buf, "%lld", (long long)fact.values[i]);
    }
    s += buf;
  }
  return s;
}

// Sorts the differences into unexpected and known ones and lists known marks that no longer apply.
// Facts are paired by name and not by position, so an extra fact on one side does not shift the
// rest.
Verdict compare(const DiffCart &cart, const Facts &ours, const Facts &expected) {
  Verdict v;
  // The maps point into the two arguments, and a repeated name keeps its last fact.
  std::map<std::string, const Fact *> ref_by_name, ours_by_name;
  for (const Fact &f : expected) ref_by_name[f.name] = &f;
  for (const Fact &f : ours) ours_by_name[f.name] = &f;
  std::vector<std::string> differing;  // fact names
  auto note = [&](const std::string &name, const std::string &text) {
    // The name is recorded for known differences too, because the check for mended marks below
    // relies on it.
    differing.push_back(name);
    if (const Mark *m = find_mark(cart.known, name))
      v.known.push_back(text + " [known: " + m->why + "]");
    else
      v.unexpected.push_back(text);
  };
  for (const Fact &o : ours) {
    if (find_mark(cart.chosen, o.name)) continue;
    auto it = ref_by_name.find(o.name);
    if (it == ref_by_name.end()) {
      note(o.name, o.name + ": ours " + fact_text(o) + ", the reference has no such fact");
      continue;
    }
    // Facts read from the stored book carry only a name and values, so the way to compare and
    // print them is taken from ours.
    Fact r = *it->second;
    r.beam = o.beam;
    r.hex = o.hex;
    if (same(cart, o, r)) continue;
    std::string text = o.name + ": ours " + fact_text(o) + ", reference " + fact_text(r);
    if (o.beam >= 0 && o.values.size() == r.values.size()) {
      const int64_t d = beam_distance(o, r);
      text += " (" + std::to_string(std::abs(d)) + (d > 0 ? " dots late)" : " dots early)");
    }
    note(o.name, text);
  }
  for (const Fact &r : expected) {
    // The first loop went through our facts only; this one finds those that just the reference
    // has.
    if (find_mark(cart.chosen, r.name) || ours_by_name.count(r.name)) continue;
    note(r.name, r.name + ": reference " + fact_text(r) + ", ours has no such fact");
  }
  // A known mark must still match at least one difference. Otherwise it is reported, so that it
  // cannot hide a later regression; the wording tells an agreeing fact from a name that matches
  // nothing.
  for (const Mark &m : cart.known) {
    bool named = false, differs = false;
    for (const Fact &o : ours) named = named || matches(m, o.name);
    for (const Fact &r : expected) named = named || matches(m, r.name);
    for (const std::string &d : differing) differs = differs || matches(m, d);
    if (!differs)
      v.mended.push_back(m.facts + (named ? " now agrees with the reference" : " names no fact") +
                         ": drop its known difference (" + m.why + ")");
  }
  return v;
}

// Only names and values are written, not beam or hex. Names must hold no blanks, because
// read_fact_book splits the line at them.
std::string write_fact_book(const std::vector<std::pair<std::string, Facts>> &carts) {
  std::string s =
      "# The reference console's facts of every differential cartridge (tests/reference/differential.h),\n"
      "# for the test passes that cannot run the reference (Windows). Written by the bwk_reference_facts\n"
      "# target; the Linux tests check it against the live reference. Lines: <cartridge> <fact> <values>.\n";
  for (const auto &[cart, facts] : carts) {
    for (const Fact &f : facts) {
      s += cart;
      s += ' ';
      s += f.name;
      for (int64_t v : f.values) s += ' ' + std::to_string(v);
      s += '\n';
    }
  }
  return s;
}

// The book is emptied first, and after a failure it holds the lines read up to the bad one.
bool read_fact_book(const std::string &text, FactBook *book, std::string *error) {
  book->clear();
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Comments and blank lines count too, so that the number in an error is the one an editor
    // shows.
    number++;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string cart;
    Fact f;
    if (!(fields >> cart >> f.name)) {
      if (error) *error = "line " + std::to_string(number) + ": no cartridge and fact";
      return false;
    }
    long long v;
    while (fields >> v) f.values.push_back(v);
    // Reading stops at the end of the line or at something that is not a number; only the first
    // sets eof, so "12 x" is refused.
    if (!fields.eof() || f.values.empty()) {
      if (error) *error = "line " + std::to_string(number) + ": not a list of numbers after the fact's name";
      return false;
    }
    (*book)[cart].push_back(std::move(f));
  }
  return true;
}

std::string stored_facts_path() { return BWK_REFERENCE_FACTS_FILE; }

std::vector<DiffCart> all_diff_carts() {
  // A copy, so the shared fixed list stays as it is while the random cartridges are added behind
  // it in seed order.
  std::vector<DiffCart> all = diff_carts();
  for (uint32_t seed : random_seeds()) all.push_back(random_cart(seed));
  return all;
}

}  // namespace reference
