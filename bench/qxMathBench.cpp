// The graphics library's hot math against plain scalar loops written here:
// the library must not be slower. Inputs are fixed pseudo-random values.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "graphics/qxMath.h"

namespace {

// Times three operations, matrix product, quaternion slerp and point transform, once through the
// library and again through loops written out here. Both sides of a comparison build their inputs
// from the same seeds, so they work on identical values, and they report items per second. Each
// iteration handles a whole batch, then DoNotOptimize and ClobberMemory make the compiler treat
// the results as used, so the work can't be dropped. A new variant must keep the seeds and batch
// size of its group to stay comparable.
constexpr int kBatch = 1024;      // matrices or quaternion pairs per iteration
constexpr int kVectors = 10000;   // vectors per transform iteration

// Steps a linear congruential generator that wraps at 32 bits and maps its top 24 bits, which a
// float holds exactly, to the range from -1 up to but not including 1. The caller's seed advances
// with each call: a seed of 1 becomes 1015568748 and yields about -0.527.
float pseudo(uint32_t& s) {
  s = s * 1664525u + 1013904223u;
  return static_cast<float>(s >> 8) / 16777216.0f * 2.0f - 1.0f;
}

// The seed is a copy, so the same arguments give the same list on every call. Each matrix is a
// rotation followed by an offset of at most 10 per axis.
std::vector<QX_MATRIX> matrices(int n, uint32_t seed) {
  std::vector<QX_MATRIX> out(n);
  for (QX_MATRIX& m : out) {
    qxMatrixRotationXYZ(&m, static_cast<QX_ANGLE>(pseudo(seed) * 30000),
                        static_cast<QX_ANGLE>(pseudo(seed) * 30000),
                        static_cast<QX_ANGLE>(pseudo(seed) * 30000));
    qxMatrixTranslate(&m, &m, pseudo(seed) * 10, pseudo(seed) * 10, pseudo(seed) * 10);
  }
  return out;
}

std::vector<QX_QUATERNION> quats(int n, uint32_t seed) {
  std::vector<QX_QUATERNION> out(n);
  for (QX_QUATERNION& q : out)
    qxQuatRotationXYZ(&q, static_cast<QX_ANGLE>(pseudo(seed) * 30000),
                      static_cast<QX_ANGLE>(pseudo(seed) * 30000),
                      static_cast<QX_ANGLE>(pseudo(seed) * 30000));
  return out;
}

// ---- Matrix multiply ------------------------------------------------------

void BM_MatrixMultiply_Library(benchmark::State& state) {
  auto a = matrices(kBatch, 1), b = matrices(kBatch, 2);
  std::vector<QX_MATRIX> d(kBatch);
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) qxMatrixMultiply(&d[i], &a[i], &b[i]);
    benchmark::DoNotOptimize(d.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_MatrixMultiply_Library);

void BM_MatrixMultiply_PlainLoop(benchmark::State& state) {
  auto a = matrices(kBatch, 1), b = matrices(kBatch, 2);
  std::vector<QX_MATRIX> d(kBatch);
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) {
      const float* x = a[i].m;
      const float* y = b[i].m;
      float* out = d[i].m;
      // Matrices are stored by column, with row r of column c at 4 * c + r. So out[13] is x[1] *
      // y[12] + x[5] * y[13] + x[9] * y[14] + x[13] * y[15].
      for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
          float s = 0.0f;
          for (int k = 0; k < 4; ++k) s += x[4 * k + r] * y[4 * c + k];
          out[4 * c + r] = s;
        }
    }
    benchmark::DoNotOptimize(d.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_MatrixMultiply_PlainLoop);

// ---- Quaternion slerp -----------------------------------------------------

void BM_QuatSlerp_Library(benchmark::State& state) {
  auto a = quats(kBatch, 3), b = quats(kBatch, 4);
  std::vector<QX_QUATERNION> d(kBatch);
  float t = 0.37f;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) qxQuatSlerp(&d[i], &a[i], &b[i], t);
    benchmark::DoNotOptimize(d.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_QuatSlerp_Library);

// The same corrected blend written out inline.
void BM_QuatSlerp_PlainLoop(benchmark::State& state) {
  auto a = quats(kBatch, 3), b = quats(kBatch, 4);
  std::vector<QX_QUATERNION> d(kBatch);
  float t = 0.37f;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) {
      const QX_QUATERNION& p = a[i];
      const QX_QUATERNION& q = b[i];
      float dot = p.x * q.x + p.y * q.y + p.z * q.z + p.w * q.w;
      float sign = 1.0f;
      // q and -q are the same rotation; using the one with a positive dot product blends along the
      // shorter arc.
      if (dot < 0) {
        dot = -dot;
        sign = -1.0f;
      }
      float wa = 1.0f - t, wb = sign * t;
      // Nearly equal inputs keep the plain linear weights.
      if (dot < 0.99999f) {
        // The correction bends the linear weights towards a true slerp without trigonometry. It
        // fades to 0 as dot nears 1 and is about -0.828 at dot 0.
        float k = 2.0f - 2.828427f * (1.0f / std::sqrt(dot + 1.0f));
        float tk = k * t;
        wa = (1.0f - tk) * (1.0f - t);
        wb = t - tk * (1.0f - t);
        // For unit inputs the root is the length of the blend, so n brings it back to 1. The sign
        // joins wb only afterwards, because dot is already the absolute value here. With dot 0 and
        // t 0.37 the weights end near 0.825 and 0.565, where the exact slerp has 0.836 and 0.549.
        float n = 1.0f / std::sqrt(wa * wa + wb * wb + 2.0f * wa * wb * dot);
        wb = n * sign * wb;
        wa = n * wa;
      }
      d[i] = {p.x * wa + q.x * wb, p.y * wa + q.y * wb, p.z * wa + q.z * wb, p.w * wa + q.w * wb};
    }
    benchmark::DoNotOptimize(d.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_QuatSlerp_PlainLoop);

// The textbook great-circle slerp with acos and sin per call.
void BM_QuatSlerp_TrigLoop(benchmark::State& state) {
  auto a = quats(kBatch, 3), b = quats(kBatch, 4);
  std::vector<QX_QUATERNION> d(kBatch);
  float t = 0.37f;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) {
      const QX_QUATERNION& p = a[i];
      // A copy, unlike p, because it may be negated below.
      QX_QUATERNION q = b[i];
      float dot = p.x * q.x + p.y * q.y + p.z * q.z + p.w * q.w;
      if (dot < 0) {
        dot = -dot;
        q = {-q.x, -q.y, -q.z, -q.w};
      }
      float wa = 1.0f - t, wb = t;
      // Close to 1 the sine of the angle nears zero and the division would blow up; rounding could
      // also push dot above 1, where acos gives NaN.
      if (dot < 0.99999f) {
        float omega = std::acos(dot);
        float s = 1.0f / std::sin(omega);
        wa = std::sin((1.0f - t) * omega) * s;
        wb = std::sin(t * omega) * s;
      }
      d[i] = {p.x * wa + q.x * wb, p.y * wa + q.y * wb, p.z * wa + q.z * wb, p.w * wa + q.w * wb};
    }
    benchmark::DoNotOptimize(d.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_QuatSlerp_TrigLoop);

// ---- 4x4 transform of 10,000 vectors ----------------------------------------

void BM_TransformVectors_Library(benchmark::State& state) {
  // One matrix serves all the vectors, so the loop measures the transform and not the loading of
  // new matrices.
  QX_MATRIX m = matrices(1, 5)[0];
  uint32_t seed = 6;
  std::vector<QX_VECTOR> in(kVectors), out(kVectors);
  for (QX_VECTOR& v : in) v = {pseudo(seed), pseudo(seed), pseudo(seed)};
  for (auto _ : state) {
    for (int i = 0; i < kVectors; ++i) qxVecTransform(&out[i], &m, &in[i]);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kVectors);
}
BENCHMARK(BM_TransformVectors_Library);

void BM_TransformVectors_PlainLoop(benchmark::State& state) {
  QX_MATRIX m = matrices(1, 5)[0];
  uint32_t seed = 6;
  std::vector<QX_VECTOR> in(kVectors), out(kVectors);
  for (QX_VECTOR& v : in) v = {pseudo(seed), pseudo(seed), pseudo(seed)};
  for (auto _ : state) {
    const float* e = m.m;
    for (int i = 0; i < kVectors; ++i) {
      const QX_VECTOR& v = in[i];
      // The vector counts as a point with w = 1, so the offset in e[12] to e[14] is added in full.
      // The bottom row is not read and there is no divide by w.
      out[i].x = e[0] * v.x + e[4] * v.y + e[8] * v.z + e[12];
      out[i].y = e[1] * v.x + e[5] * v.y + e[9] * v.z + e[13];
      out[i].z = e[2] * v.x + e[6] * v.y + e[10] * v.z + e[14];
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kVectors);
}
BENCHMARK(BM_TransformVectors_PlainLoop);

}  // namespace
