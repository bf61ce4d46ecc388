// A 60-node motion using every node key kind evaluated for 10,000 frames:
// the motion walk straight into the palette, and the pose path (motion pose
// into a pose array, then the TRS walk). Items are poses: items per second /
// 1000 is poses per millisecond.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "framework/kyModel.h"
#include "graphics/qxMotion.h"
#include "graphics/qxObject.h"
#include "tests/support/writers/graphics/modelRecordWriter.h"
#include "tests/support/writers/graphics/motionWriter.h"
#include "tests/support/writers/common/regionBytes.h"

namespace {

// Times two routes from a motion record to node matrices on the same skeleton. Setup writes a
// model file holding one motion chunk, parses a copy of it, and keeps a pointer to the motion
// record inside that copy, while the skeleton comes separately from figure(). Each benchmark
// builds its own Setup outside the timed loop, so only evaluation into the preallocated arrays is
// measured. Both routes step through the same frames, which keeps their figures comparable.
constexpr int kNodes = 60;
constexpr int kFrames = 10000;
constexpr float kMotionFrames = 120;

// Limbs of six nodes hanging from the root, numbered in walk order.
RecordObjectDesc figure() {
  RecordObjectDesc d;
  // Every parent has a lower index than its child. Nodes 1, 7, 13 and so on hang from node 0 and
  // the others from the node before: 7 has parent 0, 8 has parent 7, 12 has parent 11. The last
  // limb, 55 to 59, has five nodes.
  for (int i = 0; i < kNodes; ++i)
    d.nodes.push_back({.flags = static_cast<uint32_t>((i % 3) << 8), .matrix = static_cast<int16_t>(i),
                       .parent = static_cast<int16_t>(i == 0 ? -1 : i % 6 == 1 ? 0 : i - 1),
                       .t = {0.5f, 0.25f, 0}, .r = {i * 97, i * 131, i * 211}, .radius = 1});
  return d;
}

struct Setup {
  ModelRecordBlock model{figure()};
  std::unique_ptr<RegionBytes> file;
  const QX_MOTION* motion = nullptr;
  QX_MATRIX levels[32];
  QX_MATRIX_STACK stack;
  std::vector<QX_MATRIX> palette = std::vector<QX_MATRIX>(kNodes);
  std::vector<QX_NODE_TRS> trs = std::vector<QX_NODE_TRS>(kNodes);

  Setup() {
    ModelFileDesc f;
    f.chunks.push_back(motionChunk(motionSampleDesc(kNodes, kMotionFrames)));
    ModelLayout layout;
    const std::vector<uint8_t> bytes = modelWrite(f, &layout);
    file = std::make_unique<RegionBytes>(bytes);
    kyModelParse(file->data(), file->size(), nullptr, nullptr);
    // The offset is looked up in the written bytes but applied to the parsed copy, so motion
    // points into file and is valid only while file lives.
    motion = reinterpret_cast<const QX_MOTION*>(file->data() + motionRecordAt(bytes, layout, 0));
    // A null motion is the signal on which both benchmarks skip with an error.
    if (qxMotionValidate(motion, file->data(), file->size(), nullptr) != 0) motion = nullptr;
    qxMatrixStackInit(&stack, levels, 32);
  }
};

void BM_MotionWalk(benchmark::State& state) {
  Setup s;
  if (!s.motion) {
    state.SkipWithError("motion refused");
    return;
  }
  for (auto _ : state) {
    // Half-frame steps reach 4999.5, far past the 120-frame length.
    for (int f = 0; f < kFrames; ++f) {
      qxObjectCalcMotionMatrices(s.palette.data(), nullptr, s.model.object(), s.motion,
                                 static_cast<float>(f) * 0.5f, nullptr, &s.stack, 0);
      benchmark::DoNotOptimize(s.palette.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_MotionWalk)->Unit(benchmark::kMillisecond);

void BM_MotionPoseAndTRSWalk(benchmark::State& state) {
  Setup s;
  if (!s.motion) {
    state.SkipWithError("motion refused");
    return;
  }
  for (auto _ : state) {
    for (int f = 0; f < kFrames; ++f) {
      qxObjectMotionTRS(s.trs.data(), s.model.object(), s.motion, static_cast<float>(f) * 0.5f);
      qxObjectCalcNodeMatricesTRS(s.palette.data(), nullptr, s.model.object(), s.trs.data(), nullptr, &s.stack, 0);
      benchmark::DoNotOptimize(s.palette.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_MotionPoseAndTRSWalk)->Unit(benchmark::kMillisecond);

}  // namespace
