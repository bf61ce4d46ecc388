// Draws of posed models: the draw data of executors -11 and -12, recorded
// with copies of the pose and the matrix, or built in the render scratch
// memory and run at once.
#include <cstring>

#include "framework/kyMatrixStack.h"
#include "framework/kyMotion.h"
#include "framework/kyRenderState.h"
#include "framework/kyThread.h"

namespace {

// The block size is rounded up to a multiple of 16, so the matrix placed right behind it starts at
// a multiple of 16 from the allocation's start; a size of 100 would become 112.
constexpr uint32_t kBlockBytes = (sizeof(KY_MODEL_DRAW) + 15) & ~uint32_t(15);
// The pose follows the matrix directly, so this keeps the pose's offset a multiple of 16 as well.
static_assert(sizeof(KY_MATRIX) % 16 == 0);

// The block's fields from the motion object; the material fields only when
// the draw is a material draw (executor -12).
void fillBlock(KY_MODEL_DRAW* b, const KY_MOTION* m, QX_TEXLIST* texList, uint32_t flagsA, uint32_t flagsB,
               KY_MATERIAL_CALLBACK callback, bool material) {
  // A plain posed draw leaves the material fields unwritten below, so they must already be null
  // and 0 here.
  std::memset(b, 0, sizeof *b);
  b->object = m->model;
  b->texList = texList;
  b->drawFlags = 0;
  b->flagsA = flagsA;
  b->flagsB = flagsB;
  b->callback = callback;
  // A slot id that names no bound motion, such as the initial -1, gives a null record, and the
  // frame is then 0 instead of the slot's stale value.
  b->pose.motion = kyMotionRecord(m, m->slots[0].id);
  b->pose.frame = b->pose.motion ? m->slots[0].frame : 0.0f;
  if (material) {
    b->pose.materialMotion = kyMatAnimRecord(m);
    b->pose.materialFrame = m->materialFrame;
  }
}

// Both the copy and a selected record are needed; with either missing the caller falls back to the
// plain posed draw. The motion must not be null.
bool isMaterialDraw(const KY_MOTION* m) { return m->materialCopy && kyMatAnimRecord(m); }

KY_DRAW_CMD* record(uint32_t key, const KY_MOTION* m, QX_TEXLIST* texList, uint32_t flagsA, uint32_t flagsB,
                    KY_MATERIAL_CALLBACK callback, bool material) {
  if (!m) return nullptr;
  // A model of 20 nodes needs 20 × 48 = 960 bytes.
  const uint32_t poseBytes = uint32_t(m->nodeCount) * kKyNodePoseBytes;
  // Block, matrix and pose share one allocation in that order, so a single check covers all three
  // and a full buffer leaves nothing half recorded.
  auto* base = static_cast<uint8_t*>(kyDrawAlloc(kBlockBytes + sizeof(KY_MATRIX) + poseBytes));
  if (!base) return nullptr;
  auto* block = reinterpret_cast<KY_MODEL_DRAW*>(base);
  auto* matrix = reinterpret_cast<KY_MATRIX*>(base + kBlockBytes);
  auto* pose = base + kBlockBytes + sizeof(KY_MATRIX);
  fillBlock(block, m, texList, flagsA, flagsB, callback, material);
  *matrix = *kyMatrixCurrent();
  std::memcpy(pose, m->finalPose, poseBytes);
  block->extraMatrix = matrix;
  block->pose.pose = reinterpret_cast<const QX_NODE_TRS*>(pose);
  // The sign marks these built-in executors in the command, while the lookup in drawNow takes the
  // positive number.
  return kyDrawPush(key, material ? -KY_EXEC_MODEL_POSE_MAT : -KY_EXEC_MODEL_POSE, block);
}

void drawNow(const KY_MOTION* m, QX_TEXLIST* texList, uint32_t flagsA, uint32_t flagsB,
             KY_MATERIAL_CALLBACK callback, bool material) {
  if (!m || !kyIsRenderThread(0)) return;
  const int executor = material ? KY_EXEC_MODEL_POSE_MAT : KY_EXEC_MODEL_POSE;
  KY_DRAW_EXECUTOR run = kyDrawExecutorGet(executor);
  auto* block = static_cast<KY_MODEL_DRAW*>(kyRenderScratchAlloc(sizeof(KY_MODEL_DRAW)));
  // The command too: a translucent draw's sort entry keeps pointing at it.
  auto* cmd = static_cast<KY_DRAW_CMD*>(kyRenderScratchAlloc(sizeof(KY_DRAW_CMD)));
  // The executor and both scratch allocations are checked together, before the first write through
  // either pointer.
  if (!run || !block || !cmd) return;
  fillBlock(block, m, texList, flagsA, flagsB, callback, material);
  block->extraMatrix = nullptr;  // the render thread's current matrix as it is
  // Nothing is copied here: the block points at the object's own buffer, which must stay alive and
  // unchanged until the draw has used it.
  block->pose.pose = m->finalPose;
  *cmd = {0, -executor, block};
  run(cmd, 0, 0);
}

}  // namespace

KY_DRAW_CMD* kyDrawMotionModel(uint32_t key, const KY_MOTION* motion, QX_TEXLIST* texList, uint32_t flagsA,
                               uint32_t flagsB, KY_MATERIAL_CALLBACK callback) {
  return record(key, motion, texList, flagsA, flagsB, callback, false);
}

KY_DRAW_CMD* kyDrawMotionModelMat(uint32_t key, const KY_MOTION* motion, QX_TEXLIST* texList, uint32_t flagsA,
                                  uint32_t flagsB, KY_MATERIAL_CALLBACK callback) {
  // The null test comes first because isMaterialDraw dereferences the motion; record then turns
  // the null motion into a null result.
  return record(key, motion, texList, flagsA, flagsB, callback, motion && isMaterialDraw(motion));
}

void kyDrawMotionModelNow(const KY_MOTION* motion, QX_TEXLIST* texList, uint32_t flagsA, uint32_t flagsB,
                          KY_MATERIAL_CALLBACK callback) {
  drawNow(motion, texList, flagsA, flagsB, callback, false);
}

void kyDrawMotionModelMatNow(const KY_MOTION* motion, QX_TEXLIST* texList, uint32_t flagsA, uint32_t flagsB,
                             KY_MATERIAL_CALLBACK callback) {
  drawNow(motion, texList, flagsA, flagsB, callback, motion && isMaterialDraw(motion));
}
