/*
 * Gives the enemy kinds a common base: it builds the work object with its model and motions, then
 * offers small routines for their states to call. gmEneCreateKind picks the source model and hands
 * it to gmEneCreate; boxes, limits and node tracking are added afterwards to the object it
 * returns. Facing is one display flag, which the motion, limit and swim routines read. The patrol
 * limits lie in two free words of the object, so gmEneSetLimits has to run before gmEneSwimStep.
 * The list of state names is shared by the kinds that register into it.
 */
#include "game/enemies/gmEne.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/gsTask.h"
#include "framework/kyMotion.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmResTable.h"
#include "game/objects/gmSnm.h"
#include "game/objects/gmStageEnv.h"
#include "game/player/base/gmPlyWork.h"

namespace {

// The kind's model archive lies two slots below its motion archive in every
// stage's load list.
constexpr int32_t kEneModelSlotBelowMotion = 2;
// The same bit gmEneFacesLeft tests as a literal 0x1 in the header; the two have to stay equal.
constexpr uint32_t kEneDispFacesLeft = 0x1;
// The largest int32_t, so a test for "nearer than" some range fails by itself when there is no
// player to measure.
constexpr int32_t kEneDistFar = 0x7FFFFFFF;

// A local static is built on first use, so names can be added without depending on the order in
// which globals are initialised.
std::vector<GM_ENE_STATE_NAME>& eneStateNames() {
  static std::vector<GM_ENE_STATE_NAME> names;
  return names;
}

}  // namespace

// The count comes from the registry's last row, so it has to be read straight after the
// registration, before another set adds a row. A refused set gets count 0, which makes First
// return null.
void GM_ENE_MODEL_SETS::Register(int n, KY_ARCHIVE* models, KY_ARCHIVE* textures, void* texBundle) {
  set[n] = gmModelSetRegister(0, models, textures, 0, 0, texBundle);
  count[n] = set[n] ? gmModelSetRow(gmModelSetRows() - 1)->count : 0;
}

// Resetting the whole struct afterwards leaves both sets null, so a second call queues nothing.
void GM_ENE_MODEL_SETS::Release() {
  for (int n = 0; n < 2; ++n)
    if (set[n]) gmModelSetQueueRelease(set[n], count[n]);
  *this = GM_ENE_MODEL_SETS{};
}

GM_MODEL* GM_ENE_MODEL_SETS::Models(int n, int32_t* outCount) const {
  if (outCount) *outCount = count[n];
  return set[n];
}

GM_MODEL* gmEneKindModels(int32_t motionSlot, int32_t* count) {
  return gmModelSetKept(motionSlot - kEneModelSlotBelowMotion, count);
}

GM_ENE_WORK* gmEneCreate(GM_EVT_REC* rec, float x, float y, uint32_t size, const GM_MODEL* src, int32_t motionSlot,
                         int32_t matSlot) {
  // The size is raised to at least a GM_ENE_WORK because the model and snm fields are used through
  // that type, even if a kind asks for less.
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(rec, x, y, size < sizeof(GM_ENE_WORK) ? sizeof(GM_ENE_WORK) : size,
                                           kGmEnePriority);
  if (!so) return nullptr;
  GM_ENE_WORK* e = reinterpret_cast<GM_ENE_WORK*>(so);
  GM_OBJ_WORK* o = &so->obj;
  if (src) {
    gmObjAttachModel(&e->model, o, src);
    // The motion archive is bound only where the stage's table reaches the
    // kind's slot: a stage that never loaded the motions shows the model
    // still rather than reading past the table.
    if (GM_RES_SLOT* slot = gmResSlot(motionSlot)) {
      gmModelLoadMotion(nullptr, o->model, 0, 1, slot, nullptr, 0, 64, 16);
    }
    GM_RES_SLOT* mats = matSlot > 0 ? gmResSlot(matSlot) : nullptr;
    if (mats) gmModelLoadTexAnim(nullptr, o->model, 0, mats, nullptr, 0, 64, 16);
  }
  gmEnvApplyEnemy(o);
  o->pos.z = gmDepthStandard();
  // Flying is the default left here. gmEneWalker reverses both bits, so a walking kind has to call
  // it after the create.
  o->moveFlags = (o->moveFlags & ~kGmMoveGravity) | kGmMoveNoMap;
  return e;
}

GM_ENE_WORK* gmEneCreateKind(GM_EVT_REC* rec, float x, float y, uint32_t size, const GM_ENE_KIND& kind) {
  int32_t count = 0;
  GM_MODEL* set = gmEneKindModels(kind.motionSlot, &count);
  // An index outside the set gives a null source instead of a read past the array; the object is
  // still made, only without a model.
  const GM_MODEL* src = set && kind.modelIndex >= 0 && kind.modelIndex < count ? &set[kind.modelIndex] : nullptr;
  return gmEneCreate(rec, x, y, size, src, kind.motionSlot, kind.matSlot);
}

namespace {
// Runs as the task's destroy callback. The tracking record lies inside the object's work, so it is
// released first, while that work still exists.
void eneSnmRelease(GS_TASK_HEAD* head) {
  if (auto* o = static_cast<GM_OBJ_WORK*>(head->extra)) {
    if (GM_SNM_SYS* rec = gmEne(o)->snm) gmSnmRelease(rec);
  }
  gmStageObjRelease(head);
}
}  // namespace

void gmEneSnmInit(GM_OBJ_WORK* obj, GM_SNM_SYS* rec, int32_t capacity) {
  gmSnmInit(rec, obj, capacity);
  gmEne(obj)->snm = rec;
  // This replaces the task's destroy callback, so a kind that installs another one later has to
  // release the tracking record itself.
  obj->task->destroy = eneSnmRelease;
}

int gmEneNodeKnown(GM_OBJ_WORK* obj, int32_t node) {
  GM_SNM_SYS* rec = gmEne(obj)->snm;
  if (!rec) return 0;
  // A node the model lacks, or one not posed yet, reads as a zero matrix.
  const KY_MATRIX* m = gmSnmNode(rec, node);
  // The last row of a posed affine matrix ends in 1, so a node standing exactly at the origin
  // still counts as known; only four zeros read as unknown.
  return m->m[12] != 0.0f || m->m[13] != 0.0f || m->m[14] != 0.0f || m->m[15] != 0.0f;
}

GM_VEC3 gmEneNodePos(GM_OBJ_WORK* obj, int32_t node) {
  // What an unknown node carries stays at the object, not the world origin.
  if (!gmEneNodeKnown(obj, node)) return obj->pos;
  const KY_MATRIX* m = gmSnmNode(gmEne(obj)->snm, node);
  // The translation is in the last row. Model y points the other way from game y, hence the sign
  // change.
  return GM_VEC3{m->m[12], -m->m[13], m->m[14]};
}

void gmEneBoxOn(GM_OBJ_WORK* obj, int box, int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
  GM_HIT_BOX* b = &gmStageObj(obj)->box[box];
  gmHitBoxInit(b, x0, y0, x1, y1);
  b->flags |= kGmHitActive;
}

// The first two bytes are reinterpreted as signed: 0xF0 reads as -16 in p0 but would read as 240
// in p2.
GM_ENE_PARAMS gmEneParams(const GM_EVT_REC* rec) {
  if (!rec) return GM_ENE_PARAMS{};
  return GM_ENE_PARAMS{rec->flags, int8_t(rec->param[0]), int8_t(rec->param[1]), rec->param[2], rec->param[3]};
}

void gmEneBoxesStd(GM_OBJ_WORK* obj, int16_t ax, int16_t ay0, int16_t ay1, int16_t bx, int16_t by0, int16_t by1) {
  gmEneBoxOn(obj, kGmEneBoxAttack, int16_t(-ax), ay0, ax, ay1);
  gmEneBoxOn(obj, kGmEneBoxBody, int16_t(-bx), by0, bx, by1);
  gmHitBoxInit(&gmStageObj(obj)->box[kGmEneBoxSearch], int16_t(-bx), by0, bx, by1);
}

void gmEneWalker(GM_OBJ_WORK* obj, int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
  obj->mapBox[0] = x0;
  obj->mapBox[1] = y0;
  obj->mapBox[2] = x1;
  obj->mapBox[3] = y1;
  obj->moveFlags = (obj->moveFlags | kGmMoveGravity) & ~kGmMoveNoMap;
}

// With x = 1000, p0 = -64 and p2 = 128 the limits are 936 and 1064. p2 is unsigned, so the high
// limit cannot fall below the low one.
void gmEneFacingAndLimits(GM_OBJ_WORK* obj, const GM_ENE_PARAMS& p, float x) {
  gmEneSetFacesLeft(obj, !(p.flags & 0x1));
  gmEneSetLimits(obj, x + float(p.p0), x + float(p.p0) + float(p.p2));
}

void gmEneBoxActive(GM_OBJ_WORK* obj, int box, bool on) {
  GM_HIT_BOX* b = &gmStageObj(obj)->box[box];
  b->flags = on ? (b->flags | kGmHitActive) : (b->flags & ~kGmHitActive);
}

void gmEneSetFacesLeft(GM_OBJ_WORK* obj, bool left) {
  obj->dispFlags = left ? (obj->dispFlags | kEneDispFacesLeft) : (obj->dispFlags & ~kEneDispFacesLeft);
}

int32_t gmEneMotion(const GM_OBJ_WORK* obj) {
  return obj->model ? int32_t(obj->model->motionId[0]) : -1;
}

float gmEneMotionFrame(const GM_OBJ_WORK* obj) {
  return obj->model ? obj->model->motionFrame[0] : 0.0f;
}

bool gmEneMotionEnded(const GM_OBJ_WORK* obj) { return (obj->dispFlags & kGmDispEnded) != 0; }

void gmEneSetMotionByFacing(uint32_t left, uint32_t right, GM_OBJ_WORK* obj) {
  gmObjSetMotion(obj, gmEneFacesLeft(obj) ? left : right);
}

void gmEneSetMotionLoop(GM_OBJ_WORK* obj, uint32_t motion) {
  gmObjSetMotion(obj, motion);
  obj->dispFlags |= kGmDispLoop;
}

void gmEneBlendMotion(GM_OBJ_WORK* obj, uint32_t motion, bool loop) {
  // Both flags are dropped first, so an ended flag left by the previous motion cannot make
  // gmEneMotionEnded true for the new one.
  obj->dispFlags &= ~(kGmDispLoop | kGmDispEnded);
  if (obj->model && obj->model->motion) {
    gmModelBlendMotion(obj->model, motion);
  } else {
    gmObjSetMotion(obj, motion);  // nothing to blend: what a missing motion does
  }
  // Set last because the gmObjSetMotion fallback clears the loop flag when it starts a motion.
  if (loop) obj->dispFlags |= kGmDispLoop;
}

void gmEneSetMatAnim(GM_OBJ_WORK* obj, int32_t index) {
  GM_MODEL* m = obj->model;
  // The index and frame change only after the selection has succeeded, so a refused index leaves
  // the running animation untouched.
  if (!m || !m->motion || !kyMatAnimSelect(m->motion, index)) return;
  m->texAnimIndex = index;
  m->texAnimFrame = 0.0f;
}

void gmEneSetMatAnimByFacing(int32_t left, int32_t right, GM_OBJ_WORK* obj) {
  gmEneSetMatAnim(obj, gmEneFacesLeft(obj) ? left : right);
}

int gmEneInsideLimits(const GM_OBJ_WORK* obj, float low, float high) {
  return gmEneFacesLeft(obj) ? (obj->pos.x > low ? 1 : 0) : (obj->pos.x < high ? 1 : 0);
}

GM_OBJ_WORK* gmEnePlayer() { return gmPlayerObjects[0]; }

// An offset of 300 by 400 gives 250000, so callers compare with a squared range. The size test is
// written as a negation, which makes a NaN distance read as far too.
int32_t gmEneDistSqToPlayer(const GM_OBJ_WORK* obj) {
  GM_OBJ_WORK* p = gmEnePlayer();
  if (!p || (gmPlyWork(p)->status & kGmPlyStCarried)) return kEneDistFar;
  const float dx = p->pos.x - obj->pos.x;
  const float dy = p->pos.y - obj->pos.y;
  const float d = dx * dx + dy * dy;
  // Beyond about 46341 units the square no longer fits: it reads as far.
  if (!(d < 2147483648.0f)) return kEneDistFar;
  return int32_t(d);
}

// Off the limit, the speed builds up towards the side faced. Within `brake` of it, the speed falls
// to zero and 1 is returned on each such frame, so a caller may see 1 several times before its
// turn motion starts.
int gmEneSwimStepBy(GM_OBJ_WORK* obj, const GM_ENE_SWIM& v, float accel, float brake, float low, float high) {
  float& sp = obj->speed.x;
  const float x = obj->pos.x;
  const int32_t motion = gmEneMotion(obj);
  const bool lateInTurn = gmEneMotionFrame(obj) >= 20.0f;
  if (gmEneFacesLeft(obj)) {
    // From frame 20 of the turn motion the speed already builds towards the opposite side, though
    // the facing flag has not changed yet. Returning 0 keeps the caller from starting the turn
    // again.
    if (motion == v.turnLeft && lateInTurn) {
      sp = gmAccelLimit(sp, accel, v.limit);
      return 0;
    }
    if (x > low + brake) {
      if (sp > -v.limit) sp = gmAccelLimit(sp, -accel, v.limit);
      return 0;
    }
    sp = gmDecelZero(sp, accel);
    // Stopped short of the limit: creep the rest of the way.
    if (sp == 0.0f && x > low) sp = std::max(low - x, -accel);
    return 1;
  }
  if (motion == v.turnRight && lateInTurn) {
    sp = gmAccelLimit(sp, -accel, v.limit);
    return 0;
  }
  if (x < high - brake) {
    if (sp < v.limit) sp = gmAccelLimit(sp, accel, v.limit);
    return 0;
  }
  sp = gmDecelZero(sp, accel);
  if (sp == 0.0f && x < high) sp = std::min(high - x, accel);
  return 1;
}

// The words used are those of the second timer and the kind flags, so a kind that stores its
// limits here cannot keep a timer or signal flags in them as well.
void gmEneSetLimits(GM_OBJ_WORK* obj, float low, float high) {
  obj->word[kGmEneSecondTimer].i = int32_t(low);
  obj->word[kGmEneKindFlags].i = int32_t(high);
}

// The limits are read back as unsigned words, as the patrol always did: a
// negative limit reads as a very large one.
float gmEneLimitLow(const GM_OBJ_WORK* obj) { return float(obj->word[kGmEneSecondTimer].u); }
float gmEneLimitHigh(const GM_OBJ_WORK* obj) { return float(obj->word[kGmEneKindFlags].u); }

int gmEneSwimStep(GM_OBJ_WORK* obj, const GM_ENE_SWIM& v, float accel, float brake) {
  return gmEneSwimStepBy(obj, v, accel, brake, gmEneLimitLow(obj), gmEneLimitHigh(obj));
}

// Entries are matched by function, so a kind may call this at each create without the list
// growing. The records are copied but their name pointers are not duplicated, so the strings have
// to outlive the list.
void gmEneStateNamesAdd(const GM_ENE_STATE_NAME* names, int32_t count) {
  auto& all = eneStateNames();
  for (int32_t i = 0; i < count; ++i) {
    bool known = false;
    for (const GM_ENE_STATE_NAME& n : all) known = known || n.fn == names[i].fn;
    if (!known) all.push_back(names[i]);
  }
}

const char* gmEneStateName(const GM_OBJ_WORK* obj) {
  for (const GM_ENE_STATE_NAME& n : eneStateNames()) {
    if (n.fn == obj->main2) return n.name;
  }
  return "";
}

float gmEneMotionLength(const GM_OBJ_WORK* obj, int32_t motion) {
  if (!obj->model || !obj->model->motion || motion < 0) return 0.0f;
  const KY_MOTION* m = obj->model->motion;
  // The clip is looked up before its frames are asked for, so a number the file does not fill
  // gives 0.
  if (!kyMotionRecord(m, motion)) return 0.0f;
  return kyMotionLastFrame(m, motion) - kyMotionFirstFrame(m, motion);
}

void gmEneShotBoxes(GM_OBJ_WORK* shot, uint16_t attack, uint8_t hitGroups, int16_t x0, int16_t y0, int16_t x1,
                    int16_t y1) {
  // Index 0 is the body box and index 1 the attack box: only the second one carries the attack
  // mask.
  const uint16_t masks[2] = {0, attack};
  const uint16_t guard[2] = {0xFFFB, 0xFFFB};
  gmObjSetHitMasks(shot, masks, guard, hitGroups);
  if (!shot->boxes || shot->boxCount < 2) return;
  gmHitBoxInit(&shot->boxes[1], x0, y0, x1, y1);
  shot->boxes[1].flags |= kGmHitActive;
}
