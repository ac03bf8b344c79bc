// GSU test programs: the byte forms of the instructions, and a SuperFX over
// a ROM and RAM of the test's own that the test starts as the S-CPU would.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "console/cart/superfx.h"

namespace testkit {
namespace gsu {

using Bytes = std::vector<uint8_t>;

inline Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

constexpr uint8_t kStop = 0x00, kNop = 0x01, kCache = 0x02, kLsr = 0x03, kRol = 0x04, kLoop = 0x3C;
constexpr uint8_t kAlt1 = 0x3D, kAlt2 = 0x3E, kAlt3 = 0x3F, kPlot = 0x4C, kSwap = 0x4D, kColor = 0x4E;
constexpr uint8_t kNot = 0x4F, kMerge = 0x70, kSbk = 0x90, kSex = 0x95, kAsr = 0x96, kRor = 0x97;
constexpr uint8_t kLob = 0x9E, kFmult = 0x9F, kHib = 0xC0, kGetc = 0xDF, kGetb = 0xEF;

inline uint8_t to(int n) { return (uint8_t)(0x10 | n); }
inline uint8_t with(int n) { return (uint8_t)(0x20 | n); }
inline uint8_t from(int n) { return (uint8_t)(0xB0 | n); }
inline uint8_t stw(int n) { return (uint8_t)(0x30 | n); }
inline uint8_t ldw(int n) { return (uint8_t)(0x40 | n); }
inline uint8_t add(int n) { return (uint8_t)(0x50 | n); }
inline uint8_t sub(int n) { return (uint8_t)(0x60 | n); }
inline uint8_t and_(int n) { return (uint8_t)(0x70 | n); }
inline uint8_t mult(int n) { return (uint8_t)(0x80 | n); }
inline uint8_t link(int n) { return (uint8_t)(0x90 | n); }
inline uint8_t jmp(int n) { return (uint8_t)(0x90 | n); }
inline uint8_t or_(int n) { return (uint8_t)(0xC0 | n); }
inline uint8_t inc(int n) { return (uint8_t)(0xD0 | n); }
inline uint8_t dec(int n) { return (uint8_t)(0xE0 | n); }
inline Bytes ibt(int n, int v) { return {(uint8_t)(0xA0 | n), (uint8_t)v}; }
inline Bytes iwt(int n, uint16_t v) { return {(uint8_t)(0xF0 | n), (uint8_t)v, (uint8_t)(v >> 8)}; }
inline Bytes lm(int n, uint16_t a) { return {kAlt1, (uint8_t)(0xF0 | n), (uint8_t)a, (uint8_t)(a >> 8)}; }
inline Bytes sm(int n, uint16_t a) { return {kAlt2, (uint8_t)(0xF0 | n), (uint8_t)a, (uint8_t)(a >> 8)}; }
inline Bytes branch(uint8_t op, int disp) { return {op, (uint8_t)disp}; }

}  // namespace gsu

// A SuperFX over its own ROM and RAM. Code goes into bank 0 at $8000-$FFFF
// (ROM offset = address & $7FFF).
class GsuRig {
 public:
  explicit GsuRig(size_t rom_size = 0x40000, size_t ram_size = 0x10000) : rom_(rom_size), ram_(ram_size) {
    sfx_ = superfx_create(rom_.data(), (uint32_t)rom_.size(), ram_.data(), (uint32_t)ram_.size());
  }
  ~GsuRig() { superfx_destroy(sfx_); }
  GsuRig(const GsuRig &) = delete;
  GsuRig &operator=(const GsuRig &) = delete;

  SuperFx *sfx() { return sfx_; }
  std::vector<uint8_t> &rom() { return rom_; }
  std::vector<uint8_t> &ram() { return ram_; }

  void place(uint16_t addr, const gsu::Bytes &code) {
    for (size_t i = 0; i < code.size(); i++) rom_[((addr & 0x7FFF) + i) % rom_.size()] = code[i];
  }
  void write(uint16_t addr, uint8_t v) { superfx_cpu_write_io(sfx_, addr, v); }
  uint8_t read(uint16_t addr) { return superfx_cpu_read_io(sfx_, addr); }
  // R0-R14 as the S-CPU loads them.
  void set_reg(int n, uint16_t v) {
    write((uint16_t)(0x3000 + 2 * n), (uint8_t)v);
    write((uint16_t)(0x3001 + 2 * n), (uint8_t)(v >> 8));
  }
  uint16_t reg(int n) const { return sfx_->r[n].value; }
  // Program bank and R15; writing R15's high byte starts the GSU.
  void start(uint16_t pc, uint8_t pbr = 0) {
    write(0x3034, pbr);
    write(0x301E, (uint8_t)pc);
    write(0x301F, (uint8_t)(pc >> 8));
  }
  bool running() const { return sfx_->sfr & kSfxG; }
  // Lets time pass in steps until the GSU stops; false when it never does.
  bool run(uint64_t budget = 50000000, uint64_t step = 10000) {
    for (uint64_t spent = 0; spent < budget && running(); spent += step) superfx_sync(sfx_, master_ += step);
    // A last write still in the RAM buffer completes while the chip idles.
    superfx_sync(sfx_, master_ += 64);
    return !running();
  }
  uint64_t master() const { return master_; }

 private:
  std::vector<uint8_t> rom_, ram_;
  SuperFx *sfx_ = nullptr;
  uint64_t master_ = 0;
};

}  // namespace testkit
