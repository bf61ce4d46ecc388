// A full draw list of 8189 textured 2D quads (one device draw each, as the
// frame's draw commands reach the primitive drawer) at 1280x720: clear, the
// quads, present. On the OpenGL device under a private Xvfb server (Mesa's
// software rasteriser) and on the recording device, with recording on and
// off. Reported: frames per second (wall time) and the drawing thread's CPU
// time per frame; the OpenGL case is skipped when no context can be had.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "graphics/qxCamera.h"
#include "graphics/qxDevice.h"
#include "graphics/qxPrim.h"
#include "graphics/qxTexture.h"
#include "platform/plDeviceGl.h"
#include "platform/plDeviceRecord.h"
#include "platform/plWindow.h"
#include "tests/support/writers/media/ddsWriter.h"
#include "tests/support/harness/glDisplay.h"
#include "bench/glFrameBench.h"

namespace {

constexpr int kCommands = 8189;
constexpr uint32_t kW = 1280, kH = 720;

struct Scene {
  BenchDevice bench;
  PlDevice* device = nullptr;
  PlVertexBuffer* ring = nullptr;
  PlBaseTexture* texture = nullptr;
  std::vector<uint64_t> listBytes;
  QX_TEXLIST* list = nullptr;
  std::vector<QX_PRIM2D_TEX_VERTEX> quads;

  bool start(bool gl, bool recording) {
    if (!bench.open(gl, recording, kW, kH)) return false;
    device = bench.device;
    qxInit(device, &bench.params, 4, 4);
    QX_MATRIX proj;
    qxMatrixPerspective(&proj, 8191, 16.0f / 9.0f, 0.5f, 10000.0f);
    qxSetProjection(&proj, QX_PROJ_PERSPECTIVE);
    qxPrimResourcesCreate();
    plDeviceCreateVertexBuffer(device, 0x100000, PL_USAGE_DYNAMIC | PL_USAGE_WRITEONLY, 0, PL_POOL_DEFAULT, &ring);
    qxVertexRingSet(ring, 0x100000);
    DdsFixture f;
    f.width = f.height = 64;
    std::vector<uint8_t> dds = ddsWrite(f);
    qxTextureCreateFromMemoryDefault(dds.data(), dds.size(), &texture);
    listBytes.assign((qxTexListSize(1) + 7) / 8, 0);
    qxTexListInit(&list, 1, listBytes.data());
    qxTexInfoReadSize(&list->entries[0], texture);
    qxPrimSetTexture(list, 0);
    uint32_t seed = 1;
    for (int i = 0; i < kCommands; ++i) {
      seed = seed * 1103515245u + 12345u;
      float x = float(seed % (kW - 32)), y = float((seed >> 12) % (kH - 32));
      uint32_t c = 0xFFFFFF80u | (seed & 0xFF00u);
      quads.push_back({x, y, c, 0, 0});
      quads.push_back({x + 32, y, c, 1, 0});
      quads.push_back({x, y + 32, c, 0, 1});
      quads.push_back({x + 32, y + 32, c, 1, 1});
    }
    return true;
  }

  void frame() {
    plDeviceClear(device, 0, nullptr, PL_CLEAR_TARGET | PL_CLEAR_ZBUFFER, 0xFF202040, 1.0f, 0);
    plDeviceBeginScene(device);
    qxPrim2DBegin(QX_PRIM2D_TEXTURED, 1);
    for (int i = 0; i < kCommands; ++i) qxPrim2DDraw(QX_PRIM_MODE_STRIP, &quads[size_t(i) * 4], 4, 1.0f);
    qxPrimEnd();
    plDeviceEndScene(device);
    // On OpenGL the swap under Xvfb copies the finished picture out, so the
    // frame's time includes the rasteriser's work.
    plDevicePresent(device);
    plDeviceRecordClear(device);
  }

  ~Scene() {
    qxVertexRingSet(nullptr, 0);
    if (ring) plRelease(ring);
    if (texture) plRelease(texture);
    if (device) qxPrimResourcesRelease();
  }
};

void BM_OpenGl(benchmark::State& s) { benchRunFrames<Scene>(s, true, false); }
void BM_Recording(benchmark::State& s) { benchRunFrames<Scene>(s, false, true); }
void BM_RecordingOff(benchmark::State& s) { benchRunFrames<Scene>(s, false, false); }

}  // namespace

BENCHMARK(BM_OpenGl)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_Recording)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_RecordingOff)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
