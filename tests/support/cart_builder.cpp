/*
 * Builds cartridge images in memory and provides the scoped files, directories and environment
 * that tests run in. The constructor fills a header and vectors, the setters and place calls then
 * overwrite bytes of the same buffer, and build copies that buffer and computes the checksum on
 * the copy, so one builder can be changed and built again. The scoped classes save process-wide
 * state when constructed and put it back when destroyed, so nested ones must end in reverse order.
 */
#include "support/cart_builder.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace testkit {

namespace {

// Smallest b for which 1024 << b holds the size: 512 KiB gives 9, and a size between powers rounds
// up, so 3 MiB gives 12.
uint8_t size_byte(size_t bytes) {
  uint8_t b = 0;
  while ((size_t)1024 << b < bytes) b++;
  return b;
}

}  // namespace

// The image must be at least 0x8000 bytes for LoROM and 0x10000 for the other boards, because the
// header and vectors are written by plain index.
CartBuilder::CartBuilder(CartMap map, size_t rom_bytes) : map_(map), rom_(rom_bytes, 0) {
  size_t h = header_offset();
  title("BRINDLEWICK");
  rom_[h + 0x15] = map == CartMap::LoRom ? 0x20 : map == CartMap::HiRom ? 0x21 : 0x31;
  rom_[h + 0x16] = map == CartMap::DspHiRom ? 0x05 : 0x00;
  rom_[h + 0x17] = size_byte(rom_bytes);
  rom_[h + 0x18] = map == CartMap::DspHiRom ? 0x01 : 0x00;
  rom_[h + 0x19] = 0x01;
  rom_[h + 0x1A] = 0x01;
  rom_[h + 0x1B] = 0x00;
  reset_vector(0x8000);
  nmi_vector(0x8000);
  irq_vector(0x8000);
  emu_nmi_vector(0x8000);
  emu_irq_vector(0x8000);
  // A plausible first instruction (SEI; STP) until a test places its own code.
  place(0x008000, {0x78, 0xDB});
}

CartBuilder CartBuilder::dsp_hirom(size_t rom_bytes) { return CartBuilder(CartMap::DspHiRom, rom_bytes); }
CartBuilder CartBuilder::lorom(size_t rom_bytes) { return CartBuilder(CartMap::LoRom, rom_bytes); }
CartBuilder CartBuilder::hirom(size_t rom_bytes) { return CartBuilder(CartMap::HiRom, rom_bytes); }

size_t CartBuilder::header_offset() const { return map_ == CartMap::LoRom ? 0x7FC0 : 0xFFC0; }

CartBuilder &CartBuilder::title(const std::string &t) {
  std::string s = t;
  s.resize(21, ' ');
  for (int i = 0; i < 21; i++) rom_[header_offset() + i] = (uint8_t)s[i];
  return *this;
}

#define BWK_HEADER_BYTE(name, off)               \
  CartBuilder &CartBuilder::name(uint8_t b) {    \
    rom_[header_offset() + (off)] = b;           \
    return *this;                                \
  }
BWK_HEADER_BYTE(map_mode, 0x15)
BWK_HEADER_BYTE(cart_type, 0x16)
BWK_HEADER_BYTE(rom_size_byte, 0x17)
BWK_HEADER_BYTE(ram_size_byte, 0x18)
BWK_HEADER_BYTE(region, 0x19)
BWK_HEADER_BYTE(maker, 0x1A)
BWK_HEADER_BYTE(version, 0x1B)
#undef BWK_HEADER_BYTE

CartBuilder &CartBuilder::vector(uint16_t addr, uint16_t v) {
  assert(addr >= 0xFFE0 && addr <= 0xFFFE);
  // The vectors follow the header in the same 64-byte block: on LoROM, 0xFFFC lands at 0x7FC0 +
  // 0x3C = 0x7FFC. The low byte goes first.
  size_t off = header_offset() + (addr - 0xFFC0);
  rom_[off] = (uint8_t)v;
  rom_[off + 1] = (uint8_t)(v >> 8);
  return *this;
}

CartBuilder &CartBuilder::reset_vector(uint16_t v) { return vector(0xFFFC, v); }
CartBuilder &CartBuilder::nmi_vector(uint16_t v) { return vector(0xFFEA, v); }
CartBuilder &CartBuilder::irq_vector(uint16_t v) { return vector(0xFFEE, v); }
CartBuilder &CartBuilder::emu_nmi_vector(uint16_t v) { return vector(0xFFFA, v); }
CartBuilder &CartBuilder::emu_irq_vector(uint16_t v) { return vector(0xFFFE, v); }

CartBuilder &CartBuilder::keep_checksum(bool keep) {
  keep_checksum_ = keep;
  return *this;
}

// LoROM packs 32 KiB per bank, so $018000 becomes 0x8000; HiROM takes 64 KiB per bank, so $C10000
// becomes 0x10000. Masking the bank makes $808000 and $008000 the same byte, and the final modulo
// repeats a small image across the address space.
size_t CartBuilder::rom_offset(uint32_t snes_addr) const {
  uint32_t bank = snes_addr >> 16 & 0xFF;
  uint32_t addr = snes_addr & 0xFFFF;
  size_t off;
  if (map_ == CartMap::LoRom) {
    if (addr < 0x8000 && !(bank >= 0x40 && bank < 0x7E) && !(bank >= 0xC0))
      throw std::out_of_range("not a ROM address on a LoROM board");
    off = (size_t)(bank & 0x7F) * 0x8000 + (addr & 0x7FFF);
  } else {
    if (addr < 0x8000 && (bank & 0x40) == 0) throw std::out_of_range("not a ROM address on a HiROM board");
    off = (size_t)(bank & 0x3F) << 16 | addr;
  }
  return off % rom_.size();
}

// Running past the end throws std::out_of_range, with the bytes before that point already written.
CartBuilder &CartBuilder::place_rom(size_t offset, const std::vector<uint8_t> &bytes) {
  for (size_t i = 0; i < bytes.size(); i++) rom_.at(offset + i) = bytes[i];
  return *this;
}

CartBuilder &CartBuilder::place(uint32_t snes_addr, const std::vector<uint8_t> &bytes) {
  // Each byte is mapped by itself, so a run may cross banks: on HiROM $C0FFFF continues at
  // $C10000, while on LoROM the step from $00FFFF to $010000 throws.
  for (size_t i = 0; i < bytes.size(); i++) rom_.at(rom_offset(snes_addr + (uint32_t)i)) = bytes[i];
  return *this;
}

CartBuilder &CartBuilder::place(uint32_t snes_addr, std::initializer_list<uint8_t> bytes) {
  return place(snes_addr, std::vector<uint8_t>(bytes));
}

std::vector<uint8_t> CartBuilder::build(bool copier_header) const {
  std::vector<uint8_t> rom;
  build_into(rom, copier_header);
  return rom;
}

void CartBuilder::build_into(std::vector<uint8_t> &rom, bool copier_header) const {
  rom.assign(rom_.begin(), rom_.end());
  if (!keep_checksum_) {
    size_t h = header_offset();
    // These placeholders add up to 0x1FE, exactly what the final four bytes will add, since a byte
    // and its complement make 0xFF. The sum therefore stays correct once the real values replace
    // them.
    rom[h + 0x1C] = 0xFF;
    rom[h + 0x1D] = 0xFF;
    rom[h + 0x1E] = 0x00;
    rom[h + 0x1F] = 0x00;
    // Summed eight bytes a load, through a plain pointer: this runs over
    // every byte of every boot, and the sanitized build checks each load
    // (and does not inline the vector's iterators).
    uint32_t sum = 0;
    const uint8_t *p = rom.data();
    size_t i = 0;
    const size_t n = rom.size();
    for (; i + 8 <= n; i += 8) {
      uint64_t w;
      memcpy(&w, p + i, 8);
      // Byte pairs into four 16-bit lanes, then the lanes into the top one.
      w = (w & 0x00FF00FF00FF00FFull) + ((w >> 8) & 0x00FF00FF00FF00FFull);
      // A lane holds at most 510 and the four together at most 2040, so nothing overflows 16 bits.
      // Byte order of the host does not matter to a plain sum.
      sum += (uint32_t)((w * 0x0001000100010001ull) >> 48);
    }
    for (; i < n; i++) sum += p[i];
    uint16_t cs = (uint16_t)sum;
    uint16_t cc = (uint16_t)~cs;
    rom[h + 0x1C] = (uint8_t)cc;
    rom[h + 0x1D] = (uint8_t)(cc >> 8);
    rom[h + 0x1E] = (uint8_t)cs;
    rom[h + 0x1F] = (uint8_t)(cs >> 8);
  }
  // Inserted last, so the checksum excludes it and every ROM offset moves up by 512.
  if (copier_header) rom.insert(rom.begin(), 512, 0);
}

bool write_file(const std::string &path, const std::vector<uint8_t> &bytes) {
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // The file is closed even after a short write, and a failure that only shows when buffered data
  // is flushed also counts.
  return fclose(f) == 0 && ok;
}

bool write_text(const std::string &path, const std::string &text) {
  return write_file(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string read_text(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string read_text_mode(const std::string &path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "bwk-test-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated copy.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back(0);
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  path_ = buf.data();
}

TempDir::~TempDir() {
  std::error_code ec;
  // Owner rights come back first so that a directory a test made read-only can still be emptied.
  // Errors go to ec because a destructor must not throw.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

ScopedCwd::ScopedCwd(const std::string &dir) {
  old_ = std::filesystem::current_path().string();
  std::filesystem::current_path(dir);
}

ScopedCwd::~ScopedCwd() {
  std::error_code ec;
  std::filesystem::current_path(old_, ec);
}

ScopedEnv::ScopedEnv(const char *name, const char *value) : name_(name) {
  const char *old = getenv(name);
  had_old_ = old != nullptr;
  // Copied because changing the environment may invalidate getenv's pointer. had_old_ tells a
  // variable that was unset from one set to an empty value.
  if (old) old_ = old;
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
  if (had_old_)
    setenv(name_.c_str(), old_.c_str(), 1);
  else
    unsetenv(name_.c_str());
}

}  // namespace testkit
