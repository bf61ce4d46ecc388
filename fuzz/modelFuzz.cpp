// "QZIF" model files as the loader hands them over: the container parsed
// and relocated and the model object validated, then what a model object
// does with it: the rest pose, the node walks (matrix and pose paths, single
// nodes, the clip check), and the model load the game queues: the device copy
// prepared with its buffers and shader requests on the headless device and
// its texture list laid out, then everything released.
#include <algorithm>
#include <vector>

#include "framework/kyArchive.h"
#include "framework/kyMalloc.h"
#include "framework/kyMatrixStack.h"
#include "framework/kyModel.h"
#include "framework/kyRenderRequest.h"
#include "fuzz/fuzzSupport.h"
#include "graphics/qxModelFormat.h"
#include "graphics/qxMotion.h"
#include "graphics/qxObject.h"
#include "tests/support/writers/common/kybWriter.h"

namespace {

// Palettes the harness is willing to make; larger ones are skipped (the
// validator bounds every index by the object's own count).
constexpr int32_t kMaxPalette = 4096;

void walks(const QX_OBJECT* o) {
  if (o->nodeCount <= 0 || o->matrixCount > kMaxPalette || o->nodeCount > kMaxPalette) return;
  std::vector<QX_MATRIX> palette(size_t(std::max(o->matrixCount, 1)));
  std::vector<uint32_t> state(size_t(o->nodeCount));
  std::vector<QX_NODE_TRS> trs(size_t(o->nodeCount));
  QX_MATRIX base{};
  base.m[0] = base.m[5] = base.m[10] = base.m[15] = 1.0f;
  base.m[12] = 5.0f;
  QX_MATRIX_STACK* stack = kyMatrixStackOf(0);
  for (uint32_t clipMode = 0; clipMode < 2; ++clipMode)
    qxObjectCalcNodeMatrices(palette.data(), state.data(), o, &base, stack, clipMode);
  qxObjectRestTRS(trs.data(), o);
  qxObjectCalcNodeMatricesTRS(palette.data(), state.data(), o, trs.data(), &base, stack, 1);
  QX_MATRIX one{};
  for (int n = 0; n < std::min(o->nodeCount, 64); ++n) {
    qxObjectCalcNodeMatrix(&one, o, n, &base);
    qxObjectCalcNodeMatrixTRS(&one, o, n, trs.data(), &base);
  }
  qxObjectClipCheck(o, &base);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  fuzzDeviceStart();
  FuzzInput input;
  // No member matches: every texture slot stays empty, as for missing files.
  const auto textures = fuzzRelocated(kybWrite({.members = {{.name = "NONE.DDS", .data = {0}}}}));
  const auto* archive = textures->as<KY_ARCHIVE>();
  FuzzRegionCopy block(data, size);
  QX_OBJECT* object = nullptr;
  KY_TEX_NAMES* names = nullptr;
  if (kyModelParse(block.data(), block.size(), &object, &names) != 1 || !object) return 0;
  walks(object);

  QX_OBJECT* record = nullptr;
  QX_TEXLIST* texList = nullptr;
  void* texMemory = nullptr;
  const KY_REQUEST_TICKET t =
      kyModelLoad(&record, &texList, &texMemory, block.data(), block.size(), 0x3, 0, nullptr, archive);
  fuzzRenderPass();
  if (t >= 0 && record && kyRenderRequestDone(t) == 1) walks(record);
  if (record) {
    kyModelRelease(record, texList);
    fuzzRenderPass();
    kyHeapFree(record);
  }
  if (texMemory) kyHeapFree(texMemory);
  return 0;
}
