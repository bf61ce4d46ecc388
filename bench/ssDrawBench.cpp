// The special stage's main render step over one recorded frame on the
// headless device with recording off: both characters with their four
// passes, 8 course sections, 256 rings drawn as one instanced model and 20
// blended primitives that go through the sorted list, with their lights and
// camera. The render pass's goal for this step is 0.5 ms.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "framework/kyArchive.h"
#include "framework/kyDevice.h"
#include "framework/kyDraw.h"
#include "framework/kyMalloc.h"
#include "framework/kyMatrixStack.h"
#include "framework/kyModel.h"
#include "framework/kyRender.h"
#include "framework/kyRenderRequest.h"
#include "framework/kyRenderState.h"
#include "framework/kyRenderTarget.h"
#include "framework/kyShaderRequest.h"
#include "framework/kyTask.h"
#include "framework/kyTexList.h"
#include "graphics/qxDevice.h"
#include "graphics/qxModelLink.h"
#include "graphics/qxPrim.h"
#include "graphics/qxRenderBackend.h"
#include "graphics/qxVertexFormat.h"
#include "platform/plClock.h"
#include "platform/plDeviceRecord.h"
#include "platform/plRegion.h"
#include "special_stage/draw/ssChar.h"
#include "special_stage/draw/ssDraw.h"
#include "special_stage/draw/ssDrawExec.h"
#include "special_stage/base/ssFileSet.h"
#include "special_stage/draw/ssLightEnv.h"
#include "special_stage/base/ssMode.h"
#include "bench/benchFramework.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/graphics/modelWriter.h"
#include "tests/support/writers/common/regionBytes.h"
#include "tests/support/writers/special_stage/ssCharKitWriter.h"

namespace {

// Prepares characters, a shared model and a draw list, then times only the replay of that list.
// SsFrameSetUp brings up the framework, loads generated archives and pumps requests until the
// models are ready, with ok reporting the outcome. record() queues one frame and swaps the lists,
// and BM_MainStep acquires the result and runs ssDrawMainStep on it again and again. Recording
// therefore happens once, outside the measured time.
constexpr int kSections = 8;
constexpr int kRings = 256;
constexpr int kSorted = 20;

struct SsFrameSetUp {
  // Declared first and so destroyed last, after the destructor body has released what was created
  // on top of it and after the archive blocks are freed.
  BenchFramework framework;
  // ssFileSlot holds raw pointers into these blocks, so they must outlive the characters. The
  // unique_ptr elements keep each RegionBytes at its address when the vector grows.
  std::vector<std::unique_ptr<RegionBytes>> blocks;
  AO_MODEL_CTRL section{};
  std::vector<QX_MATRIX> rings = std::vector<QX_MATRIX>(kRings);
  std::vector<const QX_MATRIX*> ringLists = std::vector<const QX_MATRIX*>(kRings);
  std::vector<QX_PRIM3D_COLOR_VERTEX> triangle;
  bool ok = false;

  SsFrameSetUp() {
    plClockSetManual(true);
    if (!framework.start() || !framework.startDisplay() || !framework.startGraphics()) return;
    ssStageIndex = 0;

    SsKitOptions options;
    ssCharKitMembers(&options);
    for (const auto& [slot, members] : options.members) {
      blocks.push_back(std::make_unique<RegionBytes>(kybWrite({.members = members})));
      // Relocation is done on the block itself, so it must succeed before the block's address is
      // published in ssFileSlot.
      if (kyArchiveRelocateAll(blocks.back()->data(), blocks.back()->size()) != 1) return;
      ssFileSlot[slot] = blocks.back()->data();
    }
    ssCharCreate();
    ssCharLoadAll();
    // Loading completes through requests, so passes are run until everything is ready. The limit
    // of ten stops a load that never finishes from hanging the benchmark; the check at the end
    // then leaves ok false.
    for (int i = 0; i < 10 && !ssCharReadyAll(); ++i) benchPassRequests();
    // The section and ring model: the sample model from the lead's archive.
    KY_ARCHIVE_ENTRY* e = nullptr;
    void* model = kyArchiveEntry(static_cast<const KY_ARCHIVE*>(ssFileSlot[0]), 0, &e);
    // e starts as null, so an entry that was not filled in gives a size of 0 instead of a null
    // dereference.
    aoModelCtrlInit(&section, model, e ? e->size : 0, nullptr, 0x20000, 14);
    aoModelCtrlLoad(&section, nullptr, 0);
    for (int i = 0; i < 10 && !aoModelCtrlIsLoaded(&section); ++i) benchPassRequests();
    for (int i = 0; i < kRings; ++i) {
      // Lays the rings out as 16 by 16, four units apart, with x and y from -32 to 28. For i = 17
      // the column and row are both 1, giving (-28, -28, -80).
      qxMatrixTranslation(&rings[size_t(i)], float(i % 16) * 4.0f - 32.0f, float(i / 16) * 4.0f - 32.0f, -80.0f);
      // These pointers stay valid because rings gets its full size at construction and is not
      // resized afterwards.
      ringLists[size_t(i)] = &rings[size_t(i)];
    }
    // The three vertices are (0, 0), (1, 1) and (2, 0) at z = -20. The queued primitives refer to
    // this one array and differ in their world matrix and sort depth.
    for (int i = 0; i < 3; ++i) triangle.push_back({{float(i), float(i % 2), -20.0f}, 0xFFFFFF80u});
    ssDrawHooksInstall();
    ok = ssCharReadyAll() && section.record && ssChars[0]->parts[0].record;
  }
  // Teardown mirrors loading: releases are requested first, then passes run until the characters
  // report that they are gone. The file slots are cleared before the member blocks they point into
  // are destroyed.
  ~SsFrameSetUp() {
    ssDrawHooksRemove();
    ssCharReleaseAll();
    aoModelCtrlUnload(&section);
    for (int i = 0; i < 10 && !ssCharReleasedAll(); ++i) benchPassRequests();
    // The loop above may end without running a pass, so this one guarantees at least one between
    // unloading the section model and releasing it.
    benchPassRequests();
    aoModelCtrlRelease(&section);
    ssCharDestroy();
    for (void*& slot : ssFileSlot) slot = nullptr;
  }

  void record() {
    QX_CAMERA camera{};
    camera.fov = 0x2000;
    camera.aspect = 16.0f / 9.0f;
    camera.nearZ = 1.0f;
    camera.farZ = 3000.0f;
    camera.position = {0, 10, 40};
    camera.up = {0, 1, 0};
    ss::CLightEnv env;
    // Each key gets its own camera and light environment. The sections are pushed under key 5 and
    // the rings under key 9, so those keys must stay in step with the kyDrawPush calls below.
    for (uint32_t key : {1u, 5u, 9u}) {
      ssDrawPushCamera(&camera, key);
      ssLightEnvPush(key, &env);
    }
    const QX_VECTOR at{0, 0, 0};
    for (int p = 0; p < 2; ++p) {
      ss::CChar* c = ssChars[p];
      const float dir[2] = {0, 0};
      // The action is set before the four passes are queued, and ssCharSubmit closes the sequence
      // for this character.
      ssCharAction(c, kSsActRun, 1.0f, dir);
      ssCharPassMain(c, 10.0f, &at, 1.0f, &env);
      ssCharPassSecond(c, 10.0f, &at, 1.0f, 0.5f, &env);
      ssCharPassShadow(c);
      ssCharPassReflect(c, &at, &at, &env);
      ssCharSubmit(c);
    }
    for (int i = 0; i < kSections; ++i) {
      // The matrix and its record come from draw memory because the list is executed after this
      // function returns, when locals would be gone.
      auto* base = static_cast<QX_MATRIX*>(kyDrawAlloc(sizeof(QX_MATRIX)));
      auto* r = static_cast<SS_DRAW_MODEL*>(kyDrawAlloc(sizeof(SS_DRAW_MODEL)));
      qxMatrixTranslation(base, 0, 0, -20.0f * float(i));
      *r = SS_DRAW_MODEL{section.record, section.texList, base, nullptr, nullptr, nullptr, 0};
      kyDrawPush(5, kSsDrawModel, r);
    }
    // Only the record itself is in draw memory; the 256 matrices and their pointer list belong to
    // the set-up object, which must live as long as the list is drawn.
    auto* inst = static_cast<SS_DRAW_INSTANCES*>(kyDrawAlloc(sizeof(SS_DRAW_INSTANCES)));
    *inst = SS_DRAW_INSTANCES{section.record, section.texList, kRings, rings.data(), ringLists.data(),
                              nullptr, nullptr, kSsDrawNoDeferred};
    kyDrawPush(9, kSsDrawModelInstances, inst);
    for (int i = 0; i < kSorted; ++i) {
      auto* p = static_cast<SS_DRAW_PRIM*>(kyDrawAlloc(sizeof(SS_DRAW_PRIM)));
      *p = SS_DRAW_PRIM{};
      qxMatrixTranslation(&p->world, float(i), 0, 0);
      p->vertices = triangle.data();
      p->vertexKind = QX_PRIM3D_COLOR;
      p->vertexCount = 3;
      p->texEntry = -1;
      p->blend = 1;
      // Depths rise from 0 to 19 in push order, giving every primitive a distinct sort value.
      p->sortDepth = float(i);
      p->blendSrc = KY_GL_SRC_ALPHA;
      p->blendDst = KY_GL_ONE_MINUS_SRC_ALPHA;
      p->blendOp = KY_GL_FUNC_ADD;
      kyDrawPush(10, kSsDrawPrim, p);
    }
    kyDrawListSwap();
  }
};

void BM_MainStep(benchmark::State& state) {
  SsFrameSetUp s;
  if (!s.ok) {
    state.SkipWithError("set-up failed");
    return;
  }
  s.record();
  // Comes after record(), whose final swap ends the frame's recording; the timed loop then replays
  // this one acquired list.
  kyDrawListAcquire();
  // Taken after set-up and recording, so draws made before the loop are not counted in the
  // per-iteration average below.
  const uint64_t drawsBefore = plDeviceRecord(kyDevice()).unrecordedDraws;
  for (auto _ : state) {
    // Resetting the frame and render state makes each iteration start alike, instead of inheriting
    // the state left by the previous replay; the resets are part of the measured time.
    kyRenderFrameReset();
    kyRenderStateNewPass();
    kyRenderStateReset();
    ssDrawMainStep();
  }
  state.counters["deviceDraws"] =
      double(plDeviceRecord(kyDevice()).unrecordedDraws - drawsBefore) / double(state.iterations());
}
BENCHMARK(BM_MainStep)->Unit(benchmark::kMicrosecond);

}  // namespace
