// Motion files as the loader hands them over, played on a fixed model as a
// motion object plays them: the file bound into a bank (container walk and
// validation), each of its motions set into both play slots at frames
// before, inside and past its range, evaluated and blended; the motion walk
// and the view test at those frames; and the file's material animations
// selected and stepped on the model's material copy; and the bytes taken as
// a bank's archive of motion files.
#include <algorithm>
#include <vector>

#include "framework/kyArchive.h"
#include "framework/kyMatrixStack.h"
#include "framework/kyModel.h"
#include "framework/kyMotion.h"
#include "fuzz/fuzzSupport.h"
#include "graphics/qxModelFormat.h"
#include "graphics/qxMotion.h"
#include "graphics/qxObject.h"
#include "tests/support/writers/graphics/modelWriter.h"

namespace {

const QX_OBJECT* sampleModel() {
  static RegionBytes block(modelWrite(modelSampleDesc()));
  static QX_OBJECT* object = [] {
    QX_OBJECT* o = nullptr;
    kyModelParse(block.data(), block.size(), &o, nullptr);
    return o;
  }();
  return object;
}

void walkAt(const QX_OBJECT* model, const QX_MOTION* m, float frame) {
  std::vector<QX_MATRIX> palette(size_t(std::max(model->matrixCount, 1)));
  std::vector<uint32_t> state(size_t(model->nodeCount));
  std::vector<QX_NODE_TRS> trs(size_t(model->nodeCount));
  qxObjectCalcMotionMatrices(palette.data(), state.data(), model, m, frame, nullptr, kyMatrixStackOf(0), 1);
  qxMotionCalcNodeHide(state.data(), model, m, frame);
  qxObjectMotionTRS(trs.data(), model, m, frame);
  qxObjectClipCheckAt(model, m, frame, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  fuzzDeviceStart();
  const QX_OBJECT* model = sampleModel();
  if (!model) __builtin_trap();  // the sample model must load
  FuzzInput input;
  FuzzRegionCopy block(data, size);
  KY_MOTION* motion = kyMotionCreate(model, 16, 8, kKyMotionTwoSlots);
  if (!motion) return 0;
  const int32_t bound = kyMotionBindFile(motion, 1, block.data(), block.size());
  for (int32_t i = 0; i < std::min(bound, 8); ++i) {
    const int32_t id = kyMotionId(1, i);
    const QX_MOTION* m = kyMotionRecord(motion, id);
    if (!m) continue;
    const float first = kyMotionFirstFrame(motion, id), last = kyMotionLastFrame(motion, id);
    const float frames[] = {first - 1.0f, first, (first + last) * 0.5f, last, last + 7.5f};
    kyMotionSet(motion, 0, id);
    kyMotionSet(motion, 1, kyMotionId(1, (i + 1) % bound));
    for (float f : frames) {
      kyMotionSetFrame(motion, 0, f);
      kyMotionSetFrame(motion, 1, f * 0.5f);
      kyMotionUpdate(motion, 0.25f, 1.0f);
      kyMotionBlend(motion, 0.75f, 0.5f);
      walkAt(model, m, f);
    }
  }
  if (kyMatAnimSet(motion, 0, block.data(), block.size()) > 0 && kyMatAnimSelect(motion, 0)) {
    const float first = kyMatAnimFirstFrame(motion), last = kyMatAnimLastFrame(motion);
    for (float f : {first, (first + last) * 0.5f, last, last + 3.0f}) {
      kyMatAnimSetFrame(motion, f);
      kyMatAnimEvaluate(motion);
    }
  }
  kyMotionDestroy(motion);
  // The same bytes as a bank's archive, as the special stage keeps a loaded
  // file: large enough to hold an archive's head, relocated by its tag, then
  // bound member by member (the binding refuses what is no archive).
  FuzzRegionCopy archive(data, size);
  if (archive.size() >= sizeof(KY_ARCHIVE) && kyDataRelocate(archive.data(), uint32_t(archive.size())) >= 0) {
    if (KY_MOTION* banked = kyMotionCreate(model, 16, 8, kKyMotionTwoSlots)) {
      kyMotionBindFiles(banked, 1, reinterpret_cast<const KY_ARCHIVE*>(archive.data()));
      kyMotionDestroy(banked);
    }
  }
  return 0;
}
