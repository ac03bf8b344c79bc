/*
 * Compresses bytes by running the decompressor's adaptive model forward. sdd1_encode feeds single
 * bits in output order to Encoder::bit, which picks a context from the plane's history, counts
 * runs of predicted bits and adapts the context's state; finish then joins the codewords. A
 * codeword is read when its run begins but known only when the run ends, so each run reserves its
 * place in slots_ at its first bit.
 */
#include "support/sdd1_encoder.h"

#include <cstddef>

namespace testkit {

namespace {

// {code_num, next after a most-probable run, next after a least-probable bit}
constexpr uint8_t kEvolution[33][3] = {
    {0, 25, 25}, {0, 2, 1},   {0, 3, 1},   {0, 4, 2},   {0, 5, 3},   {1, 6, 4},   {1, 7, 5},   {1, 8, 6},
    {1, 9, 7},   {2, 10, 8},  {2, 11, 9},  {2, 12, 10}, {2, 13, 11}, {3, 14, 12}, {3, 15, 13}, {3, 16, 14},
    {3, 17, 15}, {4, 18, 16}, {4, 19, 17}, {5, 20, 18}, {5, 21, 19}, {6, 22, 20}, {6, 23, 21}, {7, 24, 22},
    {7, 24, 23}, {0, 26, 1},  {1, 27, 2},  {2, 28, 4},  {3, 29, 8},  {4, 30, 12}, {5, 31, 16}, {6, 32, 18},
    {7, 24, 22},
};

class Encoder {
 public:
  // The start plane makes the first step land on plane 0: for type $40, 7 ^ 1 = 6, then + 2 wraps
  // to 0.
  explicit Encoder(uint8_t header) : type_(header & 0xC0), ctx_bits_(header & 0x30) {
    static const uint8_t kFirst[4] = {1, 7, 3, 0};
    plane_ = kFirst[type_ >> 6];
    for (int b = 7; b >= 4; b--) head_.push_back((header >> b) & 1);
  }

  // One bit of output, in the order the decompressor produces them.
  void bit(int b) {
    switch (type_) {
      case 0x00: plane_ ^= 1; break;
      case 0x40:
        plane_ ^= 1;
        if ((bit_number_ & 0x7F) == 0) plane_ = (plane_ + 2) & 7;
        break;
      case 0x80:
        plane_ ^= 1;
        if ((bit_number_ & 0x7F) == 0) plane_ ^= 2;
        break;
      default: plane_ = bit_number_ & 7; break;
    }
    unsigned h = history_[plane_];
    // Bit 4 is the plane's parity and the history fills bits 0-3, so the index stays below 32.
    int ctx = (plane_ & 1) << 4;
    switch (ctx_bits_) {
      case 0x00: ctx |= ((h & 0x1C0) >> 5) | (h & 1); break;
      case 0x10: ctx |= ((h & 0x180) >> 5) | (h & 1); break;
      case 0x20: ctx |= ((h & 0xC0) >> 5) | (h & 1); break;
      default: ctx |= ((h & 0x180) >> 5) | (h & 3); break;
    }
    const int s = status_[ctx];
    const int k = kEvolution[s][0];
    const int g = b ^ mps_[ctx];  // 1: the least probable symbol
    // Contexts whose states share a code number also share one run; only the context that ends the
    // run changes state.
    Run &run = runs_[k];
    if (run.slot < 0) {
      run.slot = (int)slots_.size();
      slots_.emplace_back();
      run.count = 0;
    }
    bool ended = false;
    if (g == 0) {
      if (++run.count == (1 << k)) {
        slots_[run.slot] = {0};
        run.slot = -1;
        ended = true;
      }
    } else {
      // "1" then k bits b with reverse(NOT b) = the number of most probable
      // symbols before this one.
      std::vector<uint8_t> &w = slots_[run.slot];
      // With k = 3 after 3 probable symbols, 011 reversed is 110, inverted 001, so the codeword is
      // 1001.
      w = {1};
      unsigned reversed = 0;
      for (int i = 0; i < k; i++) reversed |= ((run.count >> i) & 1u) << (k - 1 - i);
      const unsigned field = ~reversed & ((1u << k) - 1);
      for (int i = k - 1; i >= 0; i--) w.push_back((field >> i) & 1);
      run.slot = -1;
      ended = true;
    }
    if (ended) {
      if (g) {
        // In states 0 and 1 a miss also swaps which bit value counts as the most probable.
        if (s <= 1) mps_[ctx] ^= 1;
        status_[ctx] = kEvolution[s][2];
      } else {
        status_[ctx] = kEvolution[s][1];
      }
    }
    history_[plane_] = (uint16_t)(h << 1 | (unsigned)b);
    bit_number_++;
  }

  Sdd1Stream finish() {
    // Runs still open were read by the decompressor as full runs.
    for (Run &r : runs_)
      if (r.slot >= 0) slots_[r.slot] = {0};
    std::vector<uint8_t> bits = head_;
    for (const auto &w : slots_) bits.insert(bits.end(), w.begin(), w.end());
    Sdd1Stream out;
    out.consumed = (uint32_t)(bits.size() / 8);
    // 17 bits give consumed = 2 and 5 bytes: the last, partial byte takes the first of the three
    // extra ones.
    out.bytes.assign(bits.size() / 8 + 3, 0);
    for (size_t i = 0; i < bits.size(); i++)
      if (bits[i]) out.bytes[i / 8] |= (uint8_t)(0x80 >> (i % 8));
    return out;
  }

  uint8_t type() const { return type_; }

 private:
  struct Run {
    int slot = -1;
    int count = 0;
  };
  uint8_t type_, ctx_bits_;
  int plane_;
  uint16_t history_[8] = {};
  uint16_t bit_number_ = 0;
  uint8_t status_[32] = {};
  uint8_t mps_[32] = {};
  Run runs_[8];
  std::vector<uint8_t> head_;
  std::vector<std::vector<uint8_t>> slots_;  // codewords in the order they are read
};

}  // namespace

// Type $C0 steps through the eight planes bit by bit, so each byte goes in lowest bit first. The
// other types alternate between two planes, so byte pairs are interleaved from the highest bit
// down.
Sdd1Stream sdd1_encode(const std::vector<uint8_t> &data, uint8_t header) {
  Encoder e(header);
  if (e.type() == 0xC0) {
    for (uint8_t byte : data)
      for (int b = 0; b < 8; b++) e.bit((byte >> b) & 1);
  } else {
    for (size_t i = 0; i < data.size(); i += 2) {
      const uint8_t first = data[i];
      const uint8_t second = i + 1 < data.size() ? data[i + 1] : 0;  // decoded, not stored
      for (int b = 7; b >= 0; b--) {
        e.bit((first >> b) & 1);
        e.bit((second >> b) & 1);
      }
    }
  }
  return e.finish();
}

std::vector<uint8_t> sdd1_tile_data(size_t size, uint32_t seed) {
  std::vector<uint8_t> out;
  out.reserve(size);
  // The + 1 gives seed 0 a starting state of 1; a xorshift state of 0 would stay 0.
  uint32_t x = seed * 2654435761u + 1;
  auto next = [&x]() {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  };
  while (out.size() < size) {
    // One tile row pair per step: mostly repeats of the previous row, some
    // fresh rows, some solid rows.
    const uint32_t r = next();
    uint8_t a, b;
    if (out.size() >= 2 && (r & 3) != 0) {
      a = out[out.size() - 2];
      b = out[out.size() - 1];
      if ((r & 0x30) == 0) a ^= (uint8_t)(1u << ((r >> 8) & 7));
    } else if ((r & 0xC) == 0) {
      a = b = (r & 0x100) ? 0xFF : 0x00;
    } else {
      a = (uint8_t)(r >> 16);
      // Masking with a leaves colours 0, 1 and 3 in these two planes, never 2.
      b = (uint8_t)(r >> 24) & a;
    }
    out.push_back(a);
    if (out.size() < size) out.push_back(b);
  }
  return out;
}

}  // namespace testkit
