// A scene of 50 model draws at 1280x720: the lit two-quad model of the
// OpenGL picture test (two meshes, a permutation assembled from shader
// assembly, one parallel light) drawn through the object drawer 50 times on
// a grid, then present. On the OpenGL device under a private Xvfb server
// (Mesa's software rasteriser) and on the recording device, with recording
// on and off. Reported: frames per second (wall time) and the drawing
// thread's CPU time per frame; the OpenGL case is skipped when no context
// can be had.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "graphics/qxCamera.h"
#include "graphics/qxDevice.h"
#include "graphics/qxLight.h"
#include "graphics/qxMeshSetup.h"
#include "graphics/qxModelBuffers.h"
#include "graphics/qxObject.h"
#include "graphics/qxShaderMatrix.h"
#include "graphics/qxShaderMesh.h"
#include "graphics/qxShaderSelect.h"
#include "graphics/qxShaderTable.h"
#include "graphics/qxVertexFormat.h"
#include "platform/plDeviceGl.h"
#include "platform/plDeviceRecord.h"
#include "platform/plRegion.h"
#include "platform/plWindow.h"
#include "tests/support/writers/graphics/litModel.h"
#include "tests/support/harness/glDisplay.h"
#include "bench/glFrameBench.h"

namespace {

constexpr int kDraws = 50;
constexpr uint32_t kW = 1280, kH = 720;

struct Scene {
  BenchDevice bench;
  PlDevice* device = nullptr;
  std::vector<uint64_t> tableBytes;
  std::unique_ptr<ModelRecordBlock> model;
  void* block = nullptr;
  QX_OBJECT* object = nullptr;
  std::vector<QX_MATRIX> palettes;

  bool start(bool gl, bool recording) {
    if (!bench.open(gl, recording, kW, kH)) return false;
    device = bench.device;
    qxInit(device, &bench.params, 4, 4);
    qxVertexDeclInvalidate();
    QX_SHADER_CONFIG config{};
    config.MAX_PARALLEL_LIGHT = 1;
    tableBytes.assign(qxShaderCacheSize(64) / 8 + 1, 0);
    qxShaderInit(&config, tableBytes.data(), 64);
    qxShaderMatricesReset();
    qxShaderResetLastKey();
    qxMeshHooksInstall();

    model = std::make_unique<ModelRecordBlock>(litModel::objectDesc());
    const uint32_t size = qxObjectPrepareSize(model->object(), 0);
    block = plRegionAlloc(size, 64);
    if (qxObjectPrepare(block, model->object(), 0) != size) return false;
    object = static_cast<QX_OBJECT*>(block);
    if (qxObjectValidate(object, block, size, nullptr) != 0) return false;

    QX_DRAW_CONTEXT probe{};
    probe.materialEntry = qxObjectMaterial(object, 0);
    probe.vertexListEntry = qxObjectVertexList(object, 0);
    probe.subobjectRecord = object->subobjects.get();
    QX_SHADER_STATE state;
    if (qxShaderMeshState(&state, &probe, 0) != 0) return false;
    PlBuffer* vs = nullptr;
    PlBuffer* ps = nullptr;
    if (!litModel::assemble(&vs, &ps)) return false;
    QX_SHADER_PAIR pair{1, nullptr, nullptr, nullptr, nullptr};
    plDeviceCreateVertexShader(device, plBufferPointer(vs), plBufferSize(vs), &pair.vertexShader);
    plDeviceCreatePixelShader(device, plBufferPointer(ps), plBufferSize(ps), &pair.pixelShader);
    plShaderGetConstantTable(plBufferPointer(vs), plBufferSize(vs), &pair.vertexTable);
    plShaderGetConstantTable(plBufferPointer(ps), plBufferSize(ps), &pair.pixelTable);
    plBufferRelease(vs);
    plBufferRelease(ps);
    if (qxShaderRegister(&pair, &state) < 0) return false;

    qxLightsReset();
    qxSetAmbientLight(litModel::kAmbientLight[0], litModel::kAmbientLight[1], litModel::kAmbientLight[2]);
    QX_LIGHT light{};
    const QX_RGBA white{1, 1, 1, 1};
    const QX_VECTOR dir{litModel::kLightDirection[0], litModel::kLightDirection[1], litModel::kLightDirection[2]};
    qxLightParallelInit(&light, &white, 1.0f, &dir);
    qxLightSet(0, &light, QX_LIGHT_PARALLEL);
    qxLightEnable(0, 1);
    QX_MATRIX identity;
    qxMatrixIdentity(&identity);
    qxSetLightViewMatrix(&identity);
    qxLightsUpdate();
    QX_MATRIX proj;
    qxMatrixPerspective(&proj, 0x3000, float(kW) / float(kH), 1.0f, 1000.0f);
    qxSetProjection(&proj, QX_PROJ_PERSPECTIVE);
    // A 10 x 5 grid of models facing the camera.
    for (int i = 0; i < kDraws; ++i) {
      QX_MATRIX m;
      qxMatrixTranslation(&m, float(i % 10) * 5.0f - 22.5f, float(i / 10) * 4.0f - 8.0f, -30.0f);
      palettes.push_back(m);
    }
    return true;
  }

  void frame() {
    plDeviceClear(device, 0, nullptr, PL_CLEAR_TARGET | PL_CLEAR_ZBUFFER, 0xFF202040, 1.0f, 0);
    plDeviceBeginScene(device);
    for (int i = 0; i < kDraws; ++i) qxDrawObject(object, &palettes[size_t(i)], nullptr, 0x305, 0, 0);
    plDeviceEndScene(device);
    // On OpenGL the swap under Xvfb copies the finished picture out, so the
    // frame's time includes the rasteriser's work.
    plDevicePresent(device);
    plDeviceRecordClear(device);
  }

  ~Scene() {
    if (object) qxObjectReleaseBuffers(object);
    if (block) plRegionFree(block);
    qxMeshHooksSet(QX_MESH_HOOKS{});
    if (device) qxShaderReleaseAll();
  }
};

void BM_ModelsOpenGl(benchmark::State& s) { benchRunFrames<Scene>(s, true, false); }
void BM_ModelsRecording(benchmark::State& s) { benchRunFrames<Scene>(s, false, true); }
void BM_ModelsRecordingOff(benchmark::State& s) { benchRunFrames<Scene>(s, false, false); }

}  // namespace

BENCHMARK(BM_ModelsOpenGl)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_ModelsRecording)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ModelsRecordingOff)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
