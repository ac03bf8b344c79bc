// S-DD1 decompression throughput on tile-like data, for each output form,
// through the ROM stream the DMA path reads.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "console/cart/sdd1.h"
#include "support/sdd1_encoder.h"

namespace {

void BM_Sdd1DmaDecompress(benchmark::State &state) {
  const uint8_t header = (uint8_t)state.range(0);
  const std::vector<uint8_t> data = testkit::sdd1_tile_data(16384, 3);
  const testkit::Sdd1Stream s = testkit::sdd1_encode(data, header);
  std::vector<uint8_t> rom(1u << 20);
  // The stream sits at the very start of the 1 MiB image, where the DMA source $C00000 used below
  // points; the remaining bytes stay zero.
  std::copy(s.bytes.begin(), s.bytes.end(), rom.begin());
  Sdd1 *chip = sdd1_create(rom.data(), (uint32_t)rom.size(), nullptr, 0);
  sdd1_reset(chip);
  sdd1_write(chip, 0x4800, 1);
  for (auto _ : state) {
    // Repeated before each transfer, while $4800 is set up only once outside the timed loop.
    sdd1_write(chip, 0x4801, 1);
    sdd1_dma_init(chip, 0, 0xC00000, (uint16_t)data.size());
    unsigned sum = 0;
    while (sdd1_dma_active(chip, 0)) sum += sdd1_dma_get_byte(chip, 0);
    benchmark::DoNotOptimize(sum);
  }
  // Throughput counts decompressed output, 16,384 bytes per iteration, whereas the ratio is input
  // over output: 8,192 bytes consumed would give 0.5.
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)data.size());
  state.counters["ratio"] = (double)s.consumed / (double)data.size();
  sdd1_destroy(chip);
}
BENCHMARK(BM_Sdd1DmaDecompress)->Arg(0x00)->Arg(0x40)->Arg(0x80)->Arg(0xC0)->Arg(0x30);

}  // namespace
