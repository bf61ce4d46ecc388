/*
 * Keeps one model in a controller, loads and unloads it by render request, and draws it turned
 * about Y. ssRingModelBuild and ssRingModelRelease only start the work; the caller polls
 * ssRingModelIsBuilt or ssRingModelIsReleased until it returns 1. Without an instance the
 * operations do nothing and both polls report done.
 */
#include "special_stage/draw/ssRingModel.h"

#include <new>

#include "framework/kyArchive.h"
#include "framework/kyMalloc.h"
#include "framework/kyMatrixStack.h"
#include "special_stage/draw/ssDraw.h"
#include "special_stage/base/ssFileSet.h"
#include "special_stage/draw/ssModelCtrl.h"

SS_RING_MODEL* ssRingModelInst = nullptr;

namespace {

constexpr QX_ANGLE kRingModelTurn = 3640;  // 20 degrees

}  // namespace

void ssRingModelCreate() {
  if (ssRingModelInst) return;
  void* block = kyHeapAlloc(sizeof(SS_RING_MODEL), 0);
  if (!block) return;
  // Constructed in place on a heap block, which is why ssRingModelDelete frees it with kyHeapFree
  // and not with delete.
  ssRingModelInst = new (block) SS_RING_MODEL{};
  aoModelCtrlInit(&ssRingModelInst->ctrl, nullptr, 0, nullptr, 0, 0);
}

void ssRingModelDelete() {
  SS_RING_MODEL* r = ssRingModelInst;
  if (!r) return;
  aoModelCtrlRelease(&r->ctrl);
  ssRingModelInst = nullptr;
  kyHeapFree(r);
}

void ssRingModelBuild() {
  SS_RING_MODEL* r = ssRingModelInst;
  if (!r) return;
  const auto* file = static_cast<const KY_ARCHIVE*>(ssFileSlot[kSsFileRingModel]);
  KY_ARCHIVE_ENTRY* entry = nullptr;
  void* model = file ? kyArchiveEntry(file, 0, &entry) : nullptr;
  aoModelCtrlRelease(&r->ctrl);
  aoModelCtrlInit(&r->ctrl, model, model && entry ? entry->size : 0,
                  static_cast<const KY_ARCHIVE*>(ssFileSlot[kSsFileRingModelTex]), kSsStateOpaque, 0);
  aoModelCtrlLoad(&r->ctrl, nullptr, 0);
  r->built = 0;
}

int ssRingModelIsBuilt() {
  SS_RING_MODEL* r = ssRingModelInst;
  if (!r || r->built) return 1;
  if (!ssCtrlSettled(&r->ctrl)) return 0;
  // Latched, so later polls return at once until a new build or a release clears it.
  r->built = 1;
  return 1;
}

void ssRingModelRelease() {
  SS_RING_MODEL* r = ssRingModelInst;
  if (!r) return;
  if (r->ctrl.record) aoModelCtrlUnload(&r->ctrl);
  r->built = 0;
}

int ssRingModelIsReleased() {
  return !ssRingModelInst || ssCtrlSettled(&ssRingModelInst->ctrl) ? 1 : 0;
}

void ssRingModelDraw() {
  SS_RING_MODEL* r = ssRingModelInst;
  if (!r || !r->ctrl.record) return;
  kyMatrixPush(nullptr);
  QX_MATRIX* top = kyMatrixCurrent();
  // Turns the top matrix in place; the surrounding push and pop keep the turn from reaching later
  // draws.
  qxMatrixRotateY(top, top, kRingModelTurn);
  ssDrawPushPosed(kSsObjectDrawKey, r->ctrl.record, r->ctrl.texList, r->ctrl.wordA, r->ctrl.wordB, nullptr);
  kyMatrixPop();
}
