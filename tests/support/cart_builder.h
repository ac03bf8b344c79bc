// Synthetic cartridge images for the tests. No test needs the player's ROM:
// images are built here with a plausible internal header, vectors, checksum
// and whatever code or tables a test places at SNES addresses.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace testkit {

enum class CartMap {
  DspHiRom,  // the board this game ships on: map $31, cartridge type $05
  LoRom,     // map $20
  HiRom,     // map $21
};

class CartBuilder {
 public:
  // A DSP-1 HiROM board with this game's title, 512 KiB and 2 KiB of RAM.
  static CartBuilder dsp_hirom(size_t rom_bytes = 512 * 1024);
  static CartBuilder lorom(size_t rom_bytes = 256 * 1024);
  static CartBuilder hirom(size_t rom_bytes = 512 * 1024);

  CartBuilder &title(const std::string &t);  // space padded/cut to 21 characters
  CartBuilder &map_mode(uint8_t b);
  CartBuilder &cart_type(uint8_t b);
  CartBuilder &rom_size_byte(uint8_t b);
  CartBuilder &ram_size_byte(uint8_t b);
  CartBuilder &region(uint8_t b);
  CartBuilder &maker(uint8_t b);
  CartBuilder &version(uint8_t b);
  // Native-mode vectors ($FFE4 COP, $FFE6 BRK, $FFEA NMI, $FFEE IRQ) and the
  // emulation-mode ones ($FFFA NMI, $FFFC RESET, $FFFE IRQ/BRK).
  CartBuilder &reset_vector(uint16_t v);
  CartBuilder &nmi_vector(uint16_t v);        // native
  CartBuilder &irq_vector(uint16_t v);        // native
  CartBuilder &emu_nmi_vector(uint16_t v);
  CartBuilder &emu_irq_vector(uint16_t v);
  CartBuilder &vector(uint16_t addr, uint16_t v);  // any vector slot $FFE0-$FFFF
  CartBuilder &keep_checksum(bool keep);      // leave checksum bytes as placed

  // Places bytes at a SNES address (ROM only), following the board's map.
  CartBuilder &place(uint32_t snes_addr, const std::vector<uint8_t> &bytes);
  CartBuilder &place(uint32_t snes_addr, std::initializer_list<uint8_t> bytes);
  CartBuilder &place_rom(size_t offset, const std::vector<uint8_t> &bytes);

  // ROM file offset of a SNES address on this board (asserts it is ROM).
  size_t rom_offset(uint32_t snes_addr) const;
  size_t header_offset() const;

  // The finished image, checksum fixed; with a 512-byte copier header in front
  // when asked.
  std::vector<uint8_t> build(bool copier_header = false) const;
  // The same image into `rom`, reusing its storage: the kit builds the
  // image again for every run of a case.
  void build_into(std::vector<uint8_t> &rom, bool copier_header = false) const;

  std::vector<uint8_t> &rom() { return rom_; }

 private:
  CartBuilder(CartMap map, size_t rom_bytes);
  CartMap map_;
  std::vector<uint8_t> rom_;
  bool keep_checksum_ = false;
};

// Writes bytes to a file; returns false on failure.
bool write_file(const std::string &path, const std::vector<uint8_t> &bytes);
bool write_text(const std::string &path, const std::string &text);
std::string read_text(const std::string &path);
// Reads back a file the program writes in text mode (logs, traces) the way
// it was written: on Windows the CRLF line ends come back as LF.
std::string read_text_mode(const std::string &path);

// A fresh directory under the system's temporary folder, removed with its
// contents when the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
  const std::string &path() const { return path_; }
  std::string file(const std::string &name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Runs f with the working directory changed to dir, restoring it after.
class ScopedCwd {
 public:
  explicit ScopedCwd(const std::string &dir);
  ~ScopedCwd();

 private:
  std::string old_;
};

// Sets or clears an environment variable for the lifetime of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char *name, const char *value);  // null value unsets
  ~ScopedEnv();

 private:
  std::string name_, old_;
  bool had_old_;
};

}  // namespace testkit
