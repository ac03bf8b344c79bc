// Model meshes: drawing a textured 10,000-triangle mesh that fills a
// 256 x 224 target, and loading its blob.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "mesh/host_mesh.h"
#include "support/mesh_fixture.h"

namespace {

// The draw benchmark loads one mesh and fills one parameter block before timing, so its loop holds
// only the draw call. The load benchmark times a load and a free together in each iteration. Both
// build the same grid of 100 x 50 cells, two triangles each.
constexpr int kWidth = 256, kHeight = 224, kCols = 100, kRows = 50;

// Depth is dropped: the root matrix already yields pixels, so the distance of 5 does not shrink
// the picture.
void ortho(void *, float x, float y, float, float *out_x, float *out_y) {
  *out_x = x;
  *out_y = y;
}

// Never returns null, so callers use the mesh unchecked; they own it and must free it.
HostMesh *load_or_die(const testkit::MeshBlob &blob) {
  const char *err = nullptr;
  HostMesh *m = host_mesh_load(blob.data(), blob.size(), &err);
  if (!m) {
    fprintf(stderr, "mesh bench: %s\n", err);
    abort();
  }
  return m;
}

// Args: supersample, bilinear (0 or 1).
void BM_MeshDrawTextured(benchmark::State &state) {
  const int ss = (int)state.range(0);
  const uint32_t filter = state.range(1) ? (uint32_t)kHostMeshBilinear : 0u;
  HostMesh *m = load_or_die(testkit::mesh_grid_blob(kCols, kRows, 1.0f, 64, filter));
  std::vector<uint32_t> target((size_t)kWidth * kHeight, 0xFF000000u);
  HostMeshDrawParams p;
  host_mesh_draw_params_init(&p);
  p.mesh = m;
  p.project = ortho;
  p.pixels = target.data();
  // Stride counts bytes: 256 pixels of 4 bytes make 1024 a row.
  p.stride = kWidth * 4;
  p.width = kWidth;
  p.height = kHeight;
  p.supersample = ss;
  // The 100 x 50 grid stretched over 250 x 220 pixels, 5 units ahead.
  const float scale[9] = {2.5f, 0, 0, 0, 4.4f, 0, 0, 0, 1}, at[3] = {3, 2, 5};
  // Grid x 0 to 100 lands on 3 to 253 and y 0 to 50 on 2 to 222, inside the target.
  host_mesh_matrix_compose(p.root_matrix, scale, 1.0f, at);
  int written = 0;
  for (auto _ : state) {
    // Nothing clears the target between iterations, so each draw starts from the previous picture.
    written = host_mesh_draw(&p);
    benchmark::ClobberMemory();
  }
  state.counters["triangles_per_s"] =
      benchmark::Counter((double)m->triangle_count * (double)state.iterations(), benchmark::Counter::kIsRate);
  state.counters["pixels"] = written;
  host_mesh_free(m);
}
BENCHMARK(BM_MeshDrawTextured)->Args({1, 0})->Args({1, 1})->Args({2, 1})->Args({4, 1})->Unit(benchmark::kMillisecond);

void BM_MeshLoad(benchmark::State &state) {
  const testkit::MeshBlob blob = testkit::mesh_grid_blob(kCols, kRows, 1.0f, 64, 0);
  for (auto _ : state) host_mesh_free(load_or_die(blob));
  state.SetBytesProcessed((int64_t)blob.size() * state.iterations());
}
BENCHMARK(BM_MeshLoad)->Unit(benchmark::kMicrosecond);

}  // namespace
