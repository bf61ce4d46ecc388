// Object drawing for one frame: 200 models of 60 nodes, each with its own
// motion controller playing a 60-node motion, posed and recorded as blended
// commands on the game thread (BM_RecordFrame), and the recorded list carried
// out by the frame's draw task and the object layer's executors on the
// headless device with recording off (BM_ExecuteFrame: lights, camera,
// palettes from the recorded poses, the draws).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "framework/kyArchive.h"
#include "framework/kyDevice.h"
#include "framework/kyDraw.h"
#include "framework/kyMalloc.h"
#include "framework/kyMatrixStack.h"
#include "framework/kyModel.h"
#include "framework/kyMotion.h"
#include "framework/kyRender.h"
#include "framework/kyRenderRequest.h"
#include "framework/kyRenderState.h"
#include "framework/kyRenderTarget.h"
#include "framework/kyShaderRequest.h"
#include "framework/kyTask.h"
#include "framework/kyTexList.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmDrawExec.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmResTable.h"
#include "graphics/qxDevice.h"
#include "graphics/qxModelLink.h"
#include "graphics/qxPrim.h"
#include "graphics/qxRenderBackend.h"
#include "graphics/qxVertexFormat.h"
#include "platform/plClock.h"
#include "platform/plDeviceRecord.h"
#include "platform/plRegion.h"
#include "bench/benchFramework.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/graphics/modelWriter.h"
#include "tests/support/writers/graphics/motionWriter.h"
#include "tests/support/writers/common/regionBytes.h"

namespace {

constexpr int kModels = 200;
constexpr int kNodes = 60;
// One key is used in three places: the order set in the constructor, each model's drawKey and the
// camera set in record(). Changing it here keeps the three equal.
constexpr uint32_t kKey = 3;

// The sample model with limbs of six nodes hanging from the root.
ModelFileDesc figure() {
  ModelFileDesc f = modelSampleDesc();
  std::vector<ModelNodeDesc>& nodes = f.object->nodes;
  // The loop starts after the nodes the sample already has and stops at kNodes, so the sample must
  // not bring more than 60 itself.
  for (int i = int(nodes.size()); i < kNodes; ++i) {
    ModelNodeDesc n;
    n.matrix = int16_t(i);
    // A node whose index leaves 3 when divided by 6 starts a new limb at the root, and the others
    // hang from the node before. Node 9 has parent 0, nodes 10 to 14 chain on from 9, and node 15
    // starts the next limb.
    n.parent = int16_t(i % 6 == 3 ? 0 : i - 1);
    n.translation[1] = 0.5f;
    nodes.push_back(n);
  }
  modelLinkTree(nodes);
  return f;
}

// The constructor leaves ok false when it returns early, so a benchmark must test ok before it
// calls record(). Members are destroyed in reverse order, so the framework outlives the archive
// bytes and the models.
struct DrawSetUp {
  BenchFramework framework;
  std::unique_ptr<RegionBytes> archiveBytes;
  std::vector<GM_MODEL> models = std::vector<GM_MODEL>(kModels);
  bool ok = false;

  DrawSetUp() {
    plClockSetManual(true);
    if (!framework.start() || !framework.startDisplay() || !framework.startGraphics()) return;
    gmObjSysCreate(960, 720, 4, 0xEFFB, 0.0f, 100.0f);
    gmDrawStateReset();
    gmDrawKeyOrderSet(0, kKey, 1);
    gmResTableCreate(4);

    // The motion is written for kNodes nodes to match figure(), so both follow the one constant.
    const std::vector<uint8_t> motion =
        modelWrite({.chunks = {motionChunk(motionSampleDesc(kNodes, 120))}});
    archiveBytes = std::make_unique<RegionBytes>(
        kybWrite({.members = {{.name = "FIG.QZ", .data = modelWrite(figure())}, {.name = "FIG.MOT", .data = motion}}}));
    auto* archive = archiveBytes->as<KY_ARCHIVE>();
    if (!gmKybPrepare(archive, archiveBytes->size())) return;
    GM_MODEL& first = models[0];
    gmModelInit(&first, nullptr, 0, archive, nullptr, 0, 0, 0);
    // Loading finishes over several request passes. The last turn of the loop ends with a pass, so
    // the poll after it is needed to see what that pass completed.
    for (int i = 0; i < 8 && !gmModelPoll(&first); ++i) benchPassRequests();
    if (!gmModelPoll(&first)) return;
    for (int i = 0; i < kModels; ++i) {
      GM_MODEL& m = models[size_t(i)];
      // Only the first model is built from the archive and the rest are copies of it. This is why
      // the destructor releases model data through models[0] alone.
      if (i > 0) gmModelCopy(&first, &m);
      gmModelLoadMotion(archive, &m, 0, 1, nullptr, nullptr, 1, 8, 4);
      if (!m.motion) return;
      kyMotionSet(m.motion, 0, 0);
      kyMotionSet(m.motion, 1, 0);
      // The start frames run from 0 to 59 and then repeat, so neighbouring models differ while
      // model 61 starts at frame 1 like model 1.
      m.motionFrame[1] = float(i % 60);
      m.flags |= kGmModelAlwaysBlend;
      m.blend = 0.5f;
      m.drawKey = kKey;
    }
    ok = true;
  }
  ~DrawSetUp() {
    // Each model loaded its own motion, so all 200 release theirs, and this comes before the
    // shared model data goes. That data is then polled with request passes in between, as in
    // loading.
    for (GM_MODEL& m : models) gmModelReleaseAnims(&m);
    GM_MODEL& first = models[0];
    gmModelReleaseStart(&first);
    for (int i = 0; i < 8 && !gmModelReleaseData(&first); ++i) benchPassRequests();
    kyDrawHandlerSet(nullptr);
    kyDrawSortedHandlerSet(nullptr);
    gmResTableEnd(false);
  }

  void record() {
    gmDrawSetCamera(0, nullptr, kKey);
    for (int i = 0; i < kModels; ++i) {
      // The models stand in a grid of 20 columns and 10 rows, 40 apart: model 0 is at (-400, -200)
      // and model 199 at (360, 160).
      const GM_VEC3 pos{float(i % 20) * 40.0f - 400.0f, float(i / 20) * 40.0f - 200.0f, -600.0f};
      // The flags are passed by address, so they are set afresh for each model and a change made
      // during one draw cannot reach the next.
      uint32_t disp = kGmDispLoop;
      gmModelDraw(&pos, &models[size_t(i)], nullptr, nullptr, &disp);
    }
    kyDrawListSwap();
  }
};

void BM_RecordFrame(benchmark::State& state) {
  DrawSetUp s;
  if (!s.ok) {
    state.SkipWithError("set-up failed");
    return;
  }
  for (auto _ : state) s.record();
  state.SetItemsProcessed(state.iterations() * kModels);
}
BENCHMARK(BM_RecordFrame)->Unit(benchmark::kMillisecond);

void BM_ExecuteFrame(benchmark::State& state) {
  DrawSetUp s;
  if (!s.ok) {
    state.SkipWithError("set-up failed");
    return;
  }
  // The list is recorded and acquired once, outside the timed loop. Each iteration then replays
  // that same list, with the resets run first.
  s.record();
  kyDrawListAcquire();
  // The count is taken after the set-up and the recording, so the difference below covers only the
  // timed frames.
  const uint64_t drawsBefore = plDeviceRecord(kyDevice()).unrecordedDraws;
  for (auto _ : state) {
    kyRenderFrameReset();
    kyRenderStateNewPass();
    kyRenderStateReset();
    gmDrawFrameTask();
  }
  state.SetItemsProcessed(state.iterations() * kModels);
  // Device draws per frame, to show the models really reach the device.
  state.counters["deviceDraws"] =
      double(plDeviceRecord(kyDevice()).unrecordedDraws - drawsBefore) / double(state.iterations());
}
BENCHMARK(BM_ExecuteFrame)->Unit(benchmark::kMillisecond);

}  // namespace
