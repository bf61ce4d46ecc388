/*
 * Gives the harnesses their guarded input copies, a per-input scope and the start-up of the engine
 * parts they use. The starts build on one another: the device start runs the draw start, which
 * runs the heap start, so a harness calls just the highest one it needs. Each keeps its state in
 * function statics for the whole process, and a failed step aborts, so no later input meets a
 * half-started engine.
 */
#include "fuzz/fuzzSupport.h"

#include <sanitizer/asan_interface.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "framework/kyArchive.h"
#include "framework/kyDataSeal.h"
#include "framework/kyDevice.h"
#include "framework/kyDraw.h"
#include "framework/kyMalloc.h"
#include "framework/kyMatrixStack.h"
#include "framework/kyModel.h"
#include "framework/kyRender.h"
#include "framework/kyRenderRequest.h"
#include "framework/kyRenderState.h"
#include "framework/kyTask.h"
#include "framework/kyTexList.h"
#include "graphics/qxDevice.h"
#include "graphics/qxModelLink.h"
#include "graphics/qxPrim.h"
#include "graphics/qxRenderBackend.h"
#include "graphics/qxVertexFormat.h"
#include "platform/plClock.h"
#include "platform/plDebug.h"
#include "platform/plDeviceRecord.h"
#include "platform/plRegion.h"

namespace {

// Unreadable bytes behind every copy (more than any reader's longest field).
constexpr size_t kGuard = 256;

[[noreturn]] void fail(const char* what) {
  // A capture may be open here, as some harnesses construct FuzzInput before calling a start.
  plDebugCaptureEnd();
  std::fprintf(stderr, "fuzz set-up failed: %s\n", what);
  std::abort();
}

}  // namespace

FuzzRegionCopy::FuzzRegionCopy(const uint8_t* data, size_t size)
    : RegionBytes(std::vector<uint8_t>(data, data + size), kGuard) {
  // Poisoning starts at the first byte past the input, even off an 8-byte boundary: for 13 bytes,
  // offsets 0 to 12 stay readable and 13 faults.
  ASAN_POISON_MEMORY_REGION(this->data() + size, kGuard + 1);
}

// This body runs before the base destructor, so the bytes are readable again before the block is
// given up; leftover poison would fault a later user of the same addresses.
FuzzRegionCopy::~FuzzRegionCopy() { ASAN_UNPOISON_MEMORY_REGION(data() + size(), kGuard + 1); }

std::unique_ptr<RegionBytes> fuzzRelocated(const std::vector<uint8_t>& bytes) {
  // No guard is asked for here, and the relocation result is dropped, so a caller must check that
  // its fixture loads.
  auto copy = std::make_unique<RegionBytes>(bytes);
  kyDataRelocate(copy->data(), copy->size());
  return copy;
}

FuzzInput::FuzzInput() {
  static const bool verbose = std::getenv("KY_FUZZ_VERBOSE") != nullptr;
  if (!verbose) plDebugCaptureBegin();
  kyDataSealRekey();
}
FuzzInput::~FuzzInput() { plDebugCaptureEnd(); }

void fuzzHeapStart() {
  static bool done = false;
  if (done) return;
  done = true;
  if (!plRegionInit()) fail("no data region");
  plClockSetManual(true);
  if (kyHeapInit(64u << 20) != 1) fail("no framework heap");
}

void fuzzDrawStart() {
  static bool done = false;
  if (done) return;
  done = true;
  fuzzHeapStart();
  if (kyMatrixStacksInit() != 1) fail("no matrix stacks");
  if (kyDrawMemInit(0x20000, 0x100000, 0x300000) != 1) fail("no draw memory");
  if (kyRenderInit(0) != 1) fail("no render module");
  if (!kyTaskManagerCreate(64, 64)) fail("no task pool");
  kyRenderExecutorsInstall();
}

PlDevice* fuzzDeviceStart() {
  static PlDevice* device = nullptr;
  if (device) return device;
  // Set before the display is created; the last argument replaces a value already in the
  // environment.
  setenv("KY_HEADLESS", "1", 1);
  fuzzDrawStart();
  if (kyDisplayInitConfig(KY_DISPLAY_CONFIG{}) != 1) fail("no display device");
  if (kyDeviceResourcesInit(0) != 1) fail("no vertex ring");
  qxSetInitHooks(QX_INIT_HOOKS{});
  qxRenderBackendInstall();
  if (qxInit(kyDevice(), &kyPresentParams(), 4, 4) != 0) fail("graphics library did not start");
  qxPrimStateReset();
  qxVertexDeclInvalidate();
  if (qxPrimResourcesCreate() != 0) fail("no primitive resources");
  qxVertexRingSet(kyVertexRing(), kKyVertexRingBytes);
  kyRenderExecutorsInstall();
  kyTexListRequestsInstall();
  kyModelRequestsInstall();
  qxModelLinkInstall();
  // Stored only once every step above has succeeded; a non-null pointer is what makes later calls
  // return early.
  device = kyDevice();
  // Draws are only counted: a record of every draw would grow without end.
  plHeadlessSetRecording(device, false);
  return device;
}

void fuzzRenderPass() {
  kyDrawListSwap();
  if (kyDrawListAcquire() < 0) return;
  kyRenderFrameReset();
  kyRenderStateNewPass();
  kyRenderStateReset();
  kyDrawExecute(kKyDrawKeyFirst, 0, 0);
  kyDrawTasksRun();
  // Texture list loads and releases depend on this pass, so a harness runs it after loading and
  // before reading the texture back.
  kyRenderRequestsRun();
  if (PlDevice* d = kyDevice()) plDeviceRecordClear(d);
  plHeadlessClearCompiles();
}
