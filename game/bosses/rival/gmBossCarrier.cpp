/*
 * Moves the carrier through its four part states and keeps its cue, pad rumble and node effects in
 * step with it. Each state function only sets things up and chooses the per-frame update; that
 * update works out speeds, not positions, from the view's left edge and the chase's top line.
 * Appear passes to hold by itself once the carrier is still, and leave passes to hidden the same
 * way, while the steps from hidden to appear and from hold to leave are not taken here. Targets
 * and rates come from gmBossChaseParam, which is read by index.
 */
#include "game/bosses/rival/gmBossCarrier.h"

#include <cmath>
#include <numbers>

#include "framework/gsSnd.h"
#include "framework/kyMatrix.h"
#include "game/bosses/common/gmBossNodePlace.h"
#include "game/bosses/common/gmBossRes.h"
#include "game/bosses/rival/gmBossChase.h"
#include "game/bosses/rival/gmBossChaseParam.h"
#include "game/bosses/rival/gmRivalCore.h"
#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/gimmicks/course/gmGmkScroll.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/play/gmRing.h"
#include "game/objects/gmBossFade.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageObj.h"
#include "graphics/qxMath.h"

namespace {

constexpr uint16_t kCarrierPriority = 0x10F6;
// Entry 0 is the seat and entries 1 to 8 carry the effects, so the order matters: kCarrierSeat and
// the i + 1 in crSpawnNodeEffects both rely on it.
constexpr int32_t kCarrierNodeIds[kGmBossCarrierNodes] = {10, 9, 8, 7, 6, 5, 4, 3, 2};
constexpr int32_t kCarrierSeat = 0;
constexpr int32_t kCarrierEffectIds[8] = {121, 121, 120, 120, 120, 120, 120, 120};
constexpr float kCarrierArrived = 0.1f;
constexpr uint16_t kCarrierPadStrength = 0x2000;
constexpr float kCarrierPadPulse = 15.0f;
// The cue's range around the view: full from 16 inside the left edge to
// 100 past the right one, fading over 80 to the left and 592 to the right.
constexpr float kCarrierCueLeftIn = 16.0f;
constexpr float kCarrierCueRightOut = 100.0f;
constexpr float kCarrierCueLeftFade = 80.0f;
constexpr float kCarrierCueRightFade = 592.0f;
// The node effects: pushed 2.5 along the node's z and spun with the rings.
constexpr float kCarrierEffectPush = -2.5f;
constexpr uint32_t kCarrierMoveAir = 0x8000 | 0x10;
constexpr uint32_t kCarrierMoveGrounded = kGmMoveGround | kGmMoveWasGround;
constexpr uint32_t kCarrierStageFlag = 0x8000;

float crF(int i) { return gmBossChaseParam.w[i].f; }
int32_t crI(int i) { return gmBossChaseParam.w[i].i; }

GM_BOSS_CARRIER_WORK* crWork(GM_OBJ_WORK* o) { return reinterpret_cast<GM_BOSS_CARRIER_WORK*>(o); }

// The heading in 16-bit angle units, with z negated: travel along +x gives 0, and travel along -z
// gives half of kQxAngleHalf. Negative results wrap round in the cast to uint16_t.
void crYaw(GM_OBJ_WORK* o) {
  o->angle[1] = uint16_t(int32_t(std::atan2(-o->speed.z, o->speed.x) * float(kQxAngleHalf) / std::numbers::pi_v<float>));
}

// Still means still against the view: the x speed of a carrier at rest on screen equals the scroll
// speed, so that is taken off before the test.
bool crStill(const GM_OBJ_WORK* o) {
  return std::fabs(o->speed.x - gmGmkScroll.speed) < kCarrierArrived && std::fabs(o->speed.y) < kCarrierArrived &&
         std::fabs(o->speed.z) < kCarrierArrived;
}

// Speeds that take the carrier from where it is to screen x, top-line y and
// z in one frame, the scroll included; the nose along the travel.
void crMoveTo(GM_OBJ_WORK* o, float sx, float ty, float z) {
  const float left = gmRivalViewLeft();
  const float top = gmBossChaseTopLine();
  // With the carrier at screen x 100, a wanted 110 and a scroll speed of 4, the speed is 14: 10 to
  // close the gap and 4 to keep up with the view.
  o->speed.x = sx - (o->pos.x - left) + gmGmkScroll.speed;
  o->speed.y = ty - (o->pos.y - top);
  o->speed.z = z - o->pos.z;
  crYaw(o);
}

void crMain(GM_OBJ_WORK* o) {
  gmBossPartUpdate(o);
  gmBossCarrierCueVolume(o);
}

// ---- the node effects ----

void crEffectMain(GM_OBJ_WORK* e) {
  // The carrier is looked up by handle each frame, and the effect goes as soon as the carrier is
  // missing or marked for killing.
  GM_OBJ_WORK* carrier = gmObjGet(e->parent);
  if (!carrier || (carrier->flags & (kGmObjKill | kGmObjKillNext))) {
    e->flags |= kGmObjKill;
    return;
  }
  // Only the hidden bit is copied, so the effects vanish and return with the carrier and keep
  // their other display flags.
  e->dispFlags = (e->dispFlags & ~kGmDispHidden) | (carrier->dispFlags & kGmDispHidden);
}

void crEffectDraw(GM_OBJ_WORK* e) {
  GM_OBJ_WORK* carrier = gmObjGet(e->parent);
  GM_BOSS_WORK* w = gmBossPartOf(carrier);
  if (!w) return;
  KY_MATRIX m;
  // The effect is placed while drawing, from the carrier's node table, with a local offset and the
  // ring spin. Without ring work the spin is 0.
  qxMatrixTranslation(&m, 0.0f, 0.0f, kCarrierEffectPush);
  const uint16_t spin = gmRingWork ? gmRingWork->spin : 0;
  qxMatrixRotateXYZ(&m, &m, kQxAngleQuarter, spin, kQxAngleQuarter);
  gmBossPlaceAtNodeEffect(e, &w->nodeTable, e->word[0].i, 1, &m);
  gmObjDraw(e);
}

void crSpawnNodeEffects(GM_OBJ_WORK* o) {
  GM_BOSS_CARRIER_WORK* c = crWork(o);
  for (int i = 0; i < 8; ++i) {
    GM_EFF_WORK* e = gmEffSpawnExt(kCarrierEffectIds[i], o);
    if (!e) continue;
    // Keeps the node table entry for crEffectDraw. The node table must therefore be added before
    // the effects are spawned, as gmBossCarrierCreate does.
    e->obj.word[0].i = c->nodeEntry[i + 1];
    e->obj.main2 = crEffectMain;
    e->obj.draw = crEffectDraw;
    e->obj.dispFlags |= o->dispFlags & kGmDispHidden;
  }
}

const GM_OBJ_FUNC kCarrierStates[kGmBossCarrierStates] = {gmBossCarrierHidden, gmBossCarrierAppear,
                                                           gmBossCarrierHold, gmBossCarrierLeave};

}  // namespace

GM_OBJ_WORK* gmBossCarrierCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(rec, x, y, sizeof(GM_BOSS_CARRIER_WORK), kCarrierPriority);
  if (!so) return nullptr;
  GM_OBJ_WORK* o = &so->obj;
  GM_BOSS_CARRIER_WORK* c = crWork(o);
  int32_t models = 0;
  GM_MODEL* set = gmBossModelSet(&models);
  if (set && models > 0) gmObjAttachModel(&c->boss.modelBuf, o, &set[0]);
  o->flags |= kGmObjDefeated | kGmObjNoCull;
  o->moveFlags = (o->moveFlags | kGmMoveNoMoveCb | kGmMoveNoMap) & ~kGmMoveGravity;
  so->stageFlags |= kCarrierStageFlag;
  gmBossPartInit(crMain, gmZoneBossPartDrawCb, o, gmBossPartDestroyCb);
  gmBossPartAddNodeTable(o, c->nodeEntry, kCarrierNodeIds, kGmBossCarrierNodes);
  c->boss.states = GM_BOSS_PART_STATES{kCarrierStates, nullptr, kGmBossCarrierStates, kGmBossCarrierHidden};
  crSpawnNodeEffects(o);
  return o;
}

// Turns off main2 as well as the picture, so only gmBossCarrierAppear, which clears both flags,
// brings the part back.
void gmBossCarrierHidden(GM_OBJ_WORK* o) {
  o->flags |= kGmObjNoMain2;
  o->dispFlags |= kGmDispHidden;
  gmBossWork(o)->update = nullptr;
}

void gmBossCarrierAppear(GM_OBJ_WORK* o) {
  o->flags = (o->flags & ~kGmObjNoMain2) | kGmObjDefeated;
  o->dispFlags &= ~kGmDispHidden;
  gmBossWork(o)->update = gmBossCarrierApproach;
  // The start point is relative to the view and the top line at this moment, so the carrier enters
  // at the same screen place however far the chase has scrolled.
  o->pos.x = gmRivalViewLeft() + crF(14);
  o->pos.y = gmBossChaseTopLine() + crF(15);
  o->pos.z = crF(16);
  o->speed = GM_VEC3{};
  o->groundSpeed = 0.0f;
  o->moveFlags = ((o->moveFlags & ~(kGmMoveNoMoveCb | kGmMoveGravity | kCarrierMoveGrounded)) | kCarrierMoveAir |
                  kGmMoveNoMap);
  gmObjSoundRenew(o);
  gsSndPlayCue(o->cue, "k2_Boss2_01", 0);
  // Sets the volume for the start position at once, before crMain does it on the following frames.
  gmBossCarrierCueVolume(o);
  for (int32_t slot = 0; slot < 2; ++slot)
    gmGmkRumblePulse(slot, kCarrierPadStrength, kCarrierPadPulse, kCarrierPadPulse, -1.0f);
}

void gmBossCarrierHold(GM_OBJ_WORK* o) { gmBossWork(o)->update = gmBossCarrierApproach; }

void gmBossCarrierLeave(GM_OBJ_WORK* o) { gmBossWork(o)->update = gmBossCarrierDepart; }

// Aims at the hold point in words 20 to 22, measured against the view. It goes on running in the
// hold state, since the view keeps moving and the speed has to be renewed each frame.
void gmBossCarrierApproach(GM_OBJ_WORK* o) {
  const float left = gmRivalViewLeft();
  const float top = gmBossChaseTopLine();
  const int32_t n = crI(19);
  const float sx = gmApproachDiv(n, o->pos.x - left, crF(20), crF(18), crF(17));
  const float ty = gmApproachDiv(n, o->pos.y - top, crF(21), crF(18), crF(17));
  const float z = gmApproachDiv(n, o->pos.z, crF(22), crF(18), crF(17));
  crMoveTo(o, sx, ty, z);
  GM_BOSS_WORK* w = gmBossWork(o);
  // Only appear moves on, so hold is not entered again on every still frame. The count test keeps
  // the switch inside the state table.
  if (w->states.current == kGmBossCarrierAppear && crStill(o) && w->states.count > kGmBossCarrierHold)
    gmBossPartSetState(o, kGmBossCarrierHold);
}

// Heads from the hold point in words 20 to 22 to the departure point in words 23 to 25. Once
// still, it frees the sound and stops the rumble on both pads that gmBossCarrierAppear started,
// then hides.
void gmBossCarrierDepart(GM_OBJ_WORK* o) {
  const float left = gmRivalViewLeft();
  const float top = gmBossChaseTopLine();
  const int32_t n = crI(28);
  const float sx = gmApproachFrom(n, o->pos.x - left, crF(23), crF(20), crF(27), crF(26));
  const float ty = gmApproachFrom(n, o->pos.y - top, crF(24), crF(21), crF(27), crF(26));
  const float z = gmApproachFrom(n, o->pos.z, crF(25), crF(22), crF(27), crF(26));
  crMoveTo(o, sx, ty, z);
  if (!crStill(o)) return;
  gmObjSoundFree(o);
  for (int32_t slot = 0; slot < 2; ++slot) gmGmkRumbleStop(slot);
  gmBossPartSetState(o, kGmBossCarrierHidden);
}

// With the view's left edge at 0 the cue is full from x 16; at x -24 it is 40 outside, so (80 -
// 40) / 80 gives 0.5. On the right, 296 past the bound also gives 0.5.
void gmBossCarrierCueVolume(GM_OBJ_WORK* o) {
  if (!o->cue) return;
  const float left = gmRivalViewLeft() + kCarrierCueLeftIn;
  const float right = gmRivalViewLeft() + gmCameraViewWidth() + kCarrierCueRightOut;
  float v = 1.0f;
  if (o->pos.x < left)
    v = (kCarrierCueLeftFade - (left - o->pos.x)) / kCarrierCueLeftFade;
  else if (o->pos.x > right)
    v = (kCarrierCueRightFade - (o->pos.x - right)) / kCarrierCueRightFade;
  gmBossSetFade(o->cue, v);
}

bool gmBossCarrierSeat(GM_OBJ_WORK* o, GM_VEC3* out) {
  GM_BOSS_WORK* w = gmBossPartOf(o);
  // The state count is compared before the cast, because nodeEntry exists only in the carrier's
  // larger work record.
  if (!w || w->states.count != kGmBossCarrierStates) return false;
  return gmBossNodePos(&w->nodeTable, crWork(o)->nodeEntry[kCarrierSeat], out);
}

int32_t gmBossCarrierState(GM_OBJ_WORK* o) {
  const GM_BOSS_WORK* w = gmBossPartOf(o);
  return w ? w->states.current : -1;
}
