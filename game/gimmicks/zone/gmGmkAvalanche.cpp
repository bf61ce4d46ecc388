/*
 * Runs the avalanche chase from trigger to exit. A touched trigger waits until the view has moved
 * past it, then spawns the avalanche, which falls in, slides after the lead player and drops away,
 * each phase being a function held in its state pointer. Slabs work separately: standing on one
 * starts the player's ride and creates a board that copies the rider's position until the ride
 * state ends. The file-level variables tie the objects together: the live avalanche blocks a
 * second one, and the slab count keeps one shared rumble sound going. The build must run before
 * objects are created, or they get no solid.
 */
#include "game/gimmicks/zone/gmGmkAvalanche.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "framework/kyMotion.h"
#include "game/gimmicks/common/gmGmkPly.h"
#include "game/gimmicks/common/gmGmkSlotAnims.h"
#include "game/gimmicks/common/gmGmkSolidProfile.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmSolid.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

namespace {

using AVAL = GM_GMK_AVALANCHE;
using SLAB = GM_GMK_AVALANCHE_SLAB;
using TRIG = GM_GMK_AVALANCHE_TRIGGER;

constexpr int32_t kAvSnowRow = 1;
constexpr uint32_t kAvSolidFlags = 0x18000000;
constexpr uint32_t kAvSolidTurned = 0x4;
constexpr int32_t kAvBoardState = 158;
constexpr int32_t kAvCrashState = 159;
constexpr uint32_t kAvCoopCarry = 0x400;
constexpr uint32_t kAvCoopTouched = 0x40000;
// Angle units per degree, with 65536 to a full turn: 30 degrees come to 5461 units.
constexpr float kAvDegree = 182.04443f;

// The collision shapes: the avalanche's body and the slabs' three pairs.
GM_GMK_PROFILE gAvBody{};
GM_GMK_PROFILE gAvPairs[3]{};
GM_GMK_ONE<AVAL> gAvLive;
// Handle of the one rumble object shared by the slabs; rumbleCreate does nothing while it still
// resolves.
GM_OBJ_HANDLE gAvRumble{};
int32_t gAvSlabs = 0;

struct SLAB_ROW {
  // Entry 0 is the slab's main model and motion; entries 1 and 2 go to the two extra models.
  int32_t model[3], motion[3];
  int16_t box[4];  // x from, y from, x to, y to
  uint16_t solid[2];
  int16_t solidLeft, solidTop;
  int32_t pair;  // -1 none
};
constexpr SLAB_ROW kSlabRows[4] = {
    {{7, 5, 6}, {6, 4, 5}, {-64, -160, 64, 0}, {64, 112}, -64, -112, 2},
    {{4, 2, 3}, {3, 1, 2}, {-64, -160, 112, 0}, {128, 144}, -64, -108, 1},
    {{10, 8, 9}, {9, 7, 8}, {0, -128, 128, 32}, {96, 176}, 0, -80, 0},
    {{13, 11, 12}, {12, 10, 11}, {0, 0, 0, 0}, {0, 0}, 0, 0, -1},
};
constexpr uint16_t kAvBodySize[1][2] = {{576, 320}};
// Indexed by the pair field of kSlabRows, and each size must equal the solid size of the row that
// uses it: row 0 names pair 2, 64 by 112.
constexpr uint16_t kAvPairSizes[3][2] = {{96, 176}, {128, 144}, {64, 112}};

const GM_MODEL* avSet(int32_t* count) { return gmModelSetKept(kGmGmkAvalancheModelSlot, count); }

// The current game camera, or none: without one the trigger, the chase and
// the slab draw do nothing that frame.
const GM_CAMERA* avCamera() { return gmCameraGet(gmObjSys.camIndex); }
float avHalfView() { return gmCameraViewWidth() / 2.0f; }

void avBindAnims(GM_MODEL* m, int32_t motion, int32_t matAnim) {
  if (!m) return;
  gmGmkBindSlotMotions(m, kGmGmkAvalancheMotionSlot);
  // Binding can leave the model without a motion, so the pointer is tested again; the id and frame
  // are set either way.
  if (m->motion) kyMotionSet(m->motion, 0, motion);
  m->motionId[0] = uint32_t(motion);
  m->motionFrame[0] = 0.0f;
  gmGmkBindSlotMatAnims(m, kGmGmkAvalancheMatSlot);
  gmGmkSelectMatAnim(m, matAnim);
}

// ---- pulses and shake ----

void avRumble(AVAL* w) {
  // A shake starts when the timer is 0, and 30 calls then count it down, so shakes come 31 calls
  // apart.
  if (w->shakeTimer == 0) {
    gmCameraShake(0.0f, 8.0f, 0.0f, 30);
    w->shakeTimer = 30;
  } else {
    --w->shakeTimer;
  }
  if (w->pulseCounter != w->pulsePeriod) ++w->pulseCounter;
  if (w->pulseCounter == w->pulsePeriod) {
    // The strength is chosen from the period that has just run out, before it is shortened. From
    // 90 the periods go 80, 70 and so on to 20, then stay at 15; the pulse ending the period of 30
    // is still weak, those of 20 and 15 are strong.
    const uint16_t strength = w->pulsePeriod < 30 ? 0x4000 : 0x2000;
    gmGmkRumble(0, strength, 30.0f);
    gmGmkRumble(1, strength, 30.0f);
    w->pulsePeriod = std::max(w->pulsePeriod - 10, 15);
    w->pulseCounter = 0;
  }
}

// ---- the avalanche ----

void avChase(AVAL* w);
void avLeave(AVAL* w);

void avFallIn(AVAL* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  // World y grows downwards, so this waits until the mass is 128 below the top limit of the camera
  // bounds. Until then it passes through the map and cannot land on anything above the view.
  if (o->pos.y > float(gmCameraBounds().top) + 128.0f) o->moveFlags &= ~kGmMoveNoMap;
  if (o->moveFlags & kGmMoveGround) {
    o->groundSpeed = 10.0f;
    // The cleared bits include the 0x90 that gmGmkAvalancheCreate set for the fall; from here
    // ground speed drives the movement.
    o->moveFlags = (o->moveFlags & ~0x8090u) | kGmMoveGroundSpeed;
    w->state = avChase;
  }
}

void avChase(AVAL* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  const GM_CAMERA* cam = avCamera();
  const GM_PLY_WORK* lead = gmPlyOfSlot(0);
  if (!cam || !lead) return;
  o->groundSpeed = gmGmkAvalancheChaseSpeed(o->pos.x, cam->eye.x - avHalfView(), lead->obj.groundSpeed);
  // Losing the ground is not enough to end the chase: the lead must also be higher than the
  // avalanche, or the avalanche more than 540 to the right of the lead. Otherwise it goes on
  // chasing through short gaps.
  if (!(o->moveFlags & kGmMoveGround) && (lead->obj.pos.y < o->pos.y || o->pos.x > lead->obj.pos.x + 540.0f)) {
    o->moveFlags |= 0x190u;
    const QX_ANGLE a = QX_ANGLE(o->angle[2]);
    // The ground speed is split along the current slope angle, so the mass leaves the edge at the
    // speed and direction it had.
    o->speed.x = o->groundSpeed * qxCosAngle(a);
    o->speed.y = o->groundSpeed * qxSinAngle(a);
    w->state = avLeave;
  }
}

void avLeave(AVAL* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  const GM_CAMERA* cam = avCamera();
  // Camera y has the opposite sign to object y, hence the negation. The avalanche is removed once
  // it is more than 1500 below the camera, or below 0 if there is no camera.
  const float camY = cam ? -cam->eye.y : 0.0f;
  if (o->pos.y - camY > 1500.0f) {
    if (o->cue) gsSndStopCue(o->cue, 0);
    o->flags |= kGmObjKill;
  }
}

void avMain(GM_OBJ_WORK* o) {
  AVAL* w = gmGmkWork<AVAL>(o);
  // The solid gets the fixed draw angle, not the object's own angle, so that the collision shape
  // agrees with the picture avDraw shows. The pulses below run in every state, the exit included.
  w->so.solid.baseAngle = kGmGmkAvalancheDrawAngle;
  avRumble(w);
  if (w->state) w->state(w);
}

void avHit(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = own->owner;
  GM_OBJ_WORK* po = other->owner;
  if (!o || !po || po->kind != kGmObjKindPlayer) return;
  // Overlapping the box does not kill by itself; the player must also be riding this object's
  // solid by one of the two handles.
  if (po->rideOn == o->handle || po->rideX == o->handle) gmGmkPly().kill(gmPlyWork(po));
}

void avDraw(GM_OBJ_WORK* o) {
  // The fixed angle is in place only during the draw. The real slope angle must be restored, since
  // avChase reads it to split the speed.
  const uint16_t kept = o->angle[2];
  o->angle[2] = kGmGmkAvalancheDrawAngle;
  gmObjDraw(o);
  o->angle[2] = kept;
}

void avDestroy(GS_TASK_HEAD* head) {
  // The pointer is dropped before the work is released; after that trigHit can arm a trigger
  // again.
  gAvLive.forget(static_cast<GM_OBJ_WORK*>(head->extra));
  gmStageObjRelease(head);
}

// ---- the trigger ----

void trigWatch(TRIG* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  const GM_CAMERA* cam = avCamera();
  if (!cam) return;
  const float half = avHalfView();
  // Waits until the left edge of the view is 128 past the trigger, so the avalanche appears out of
  // sight behind the players. With a half width of 240 and the trigger at 1000, that is camera x
  // 1368.
  if (cam->eye.x - half - 128.0f >= o->pos.x) {
    const GM_EVT_REC* rec = w->so.rec;
    const uint8_t none[4] = {};
    GM_OBJ_WORK* av = gmEvtSpawnObj(kGmGmkAvalancheType, o->pos.x, o->pos.y - 2.0f, rec ? rec->flags : 0,
                                    rec ? rec->param : none, 0);
    if (av) gAvLive.set(gmGmkWork<AVAL>(av));
    w->so.stageFlags |= kGmStageObjGone;
    o->flags |= kGmObjKill;
  }
  // If the view moves back until its right edge is at or left of the trigger, the trigger goes
  // away without an avalanche and without the gone flag.
  if (cam->eye.x + half <= o->pos.x) o->flags |= kGmObjKill;
}

void trigHit(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = own->owner;
  GM_OBJ_WORK* po = other->owner;
  if (!o || !po || po->kind != kGmObjKindPlayer) return;
  o->word[0].u |= gmPlyWork(po)->kind == 0 ? 0x1u : 0x2u;
  TRIG* w = gmGmkWork<TRIG>(o);
  // Arms once: a set state or a live avalanche blocks it, though the touch is still recorded in
  // word 0.
  if ((o->word[0].u & 0x3u) && !gAvLive.get() && !w->state) {
    o->flags |= 0x12u;
    w->state = trigWatch;
  }
}

// ---- the rumble sound of the slabs ----

void rumbleMain(GM_OBJ_WORK* o) {
  if (gAvSlabs > 0) return;
  if (o->cue) gsSndStopCue(o->cue, 0);
  o->flags |= kGmObjKill;
}

void rumbleDestroy(GS_TASK_HEAD* head) {
  auto* o = static_cast<GM_OBJ_WORK*>(head->extra);
  if (o && o->cue) gsSndStopCue(o->cue, 0);
  // The shared handle is cleared only if it still names this object, so a newer rumble object is
  // not forgotten.
  if (o && gAvRumble == o->handle) gAvRumble = {};
  gmGmkEffectDestroy(head);
}

void rumbleCreate(const GM_OBJ_WORK* slab) {
  if (gmObjGet(gAvRumble)) return;
  GM_EFF_WORK* e = gmEffCreate(sizeof(GM_EFF_WORK), nullptr);
  if (!e) return;
  GM_OBJ_WORK* o = &e->obj;
  o->task->destroy = rumbleDestroy;
  // The sound stays where the first slab was; later slabs neither move it nor start another.
  o->pos = slab->pos;
  o->flags |= 0x12u;
  o->moveFlags |= kGmMoveNoMap;
  o->dispFlags = (o->dispFlags | 0x400020u) & ~0x100u;
  o->draw = nullptr;
  o->main2 = rumbleMain;
  gmGmkCuePlay(o, "Avalanche02");
  gAvRumble = o->handle;
}

// ---- the board ----

struct AV_BOARD {
  // Must stay the first member: the board is allocated as an effect, and boardMain casts the
  // object pointer straight back to AV_BOARD.
  GM_EFF_WORK eff;
  GM_MODEL model;
  void (*state)(AV_BOARD* b);
  GM_OBJ_HANDLE rider;
  int32_t frames;
  float rock;  // the rocking step in degrees
};

// Moves an angle towards 0 without crossing it: with step 728, 500 gives 0 and -1000 gives -272.
int16_t avTowardZero(int16_t a, int32_t step) {
  if (a > 0) return int16_t(std::max<int32_t>(a - step, 0));
  return int16_t(std::min<int32_t>(a + step, 0));
}

void boardFly(AV_BOARD* b) {
  GM_OBJ_WORK* o = &b->eff.obj;
  // The x tilt levels out by 4 degrees a call while the other two angles keep turning and wrap at
  // 16 bits. The board is removed after 151 calls.
  o->angle[0] = uint16_t(avTowardZero(int16_t(o->angle[0]), 728));
  o->angle[1] = uint16_t(o->angle[1] + 512);
  o->angle[2] = uint16_t(o->angle[2] + 768);
  if (++b->frames >= 151) o->flags |= kGmObjKillNext;
}

void boardRide(AV_BOARD* b) {
  GM_OBJ_WORK* o = &b->eff.obj;
  GM_PLY_WORK* p = gmGmkPlayerOf(b->rider);
  // The ride ends when the rider is gone or has left the board state. The board is then thrown
  // right and up and moves by its own speed and gravity, instead of having its position written
  // for it.
  if (!p || p->state != kAvBoardState) {
    o->speed = GM_VEC3{6.0f, -3.0f, 2.0f};
    o->moveFlags = (o->moveFlags & ~kGmMoveNoMoveCb) | kGmMoveGravity;
    b->frames = 0;
    b->state = boardFly;
    return;
  }
  int32_t x = int16_t(o->angle[0]);
  // These two motions rock the board by 2 degrees, 364 units, a call. From level, 15 steps reach
  // 5460; the 16th passes the limit, is clamped to 5461 and reverses the direction. Motion 56
  // levels the board instead, and any other motion holds the tilt.
  if (p->motion == 33 || p->motion == 34) {
    x += int32_t(b->rock * kAvDegree);
    if (x >= 5461 || x <= -5461) {
      x = std::clamp(x, -5461, 5461);
      b->rock = -b->rock;
    }
  } else if (p->motion == 56) {
    x = avTowardZero(int16_t(x), 728);
  }
  o->angle[0] = uint16_t(int16_t(x));
  const GM_VEC3 before = o->pos;
  o->pos = GM_VEC3{p->obj.pos.x, p->obj.pos.y + 14.0f, p->obj.pos.z};
  // The position is written directly, so the displacement for this frame has to be worked out by
  // hand.
  o->moveDisp = GM_VEC3{o->pos.x - before.x, o->pos.y - before.y, o->pos.z - before.z};
  // Half of the rider's word 1, taken as degrees, is added to the fixed angle: a value of 10 adds
  // 5 degrees, so 4864 becomes 5774.
  o->angle[2] = uint16_t(kGmGmkAvalancheDrawAngle + int32_t(std::trunc(p->obj.word[1].f * 0.5f * kAvDegree)));
}

void boardMain(GM_OBJ_WORK* o) {
  AV_BOARD* b = reinterpret_cast<AV_BOARD*>(o);
  if (b->state) b->state(b);
}

void boardCreate(GM_PLY_WORK* p) {
  GM_EFF_WORK* e = gmEffCreate(sizeof(AV_BOARD), &p->obj);
  // A full task pool leaves the board out; the ride goes on without it.
  if (!e) return;
  AV_BOARD* b = reinterpret_cast<AV_BOARD*>(e);
  GM_OBJ_WORK* o = &e->obj;
  int32_t count = 0;
  const GM_MODEL* set = avSet(&count);
  gmGmkAttachModel(o, &b->model, set, count, 1, -1);
  o->moveFlags |= kGmMoveNoMap | kGmMoveNoMoveCb;
  o->flags |= kGmObjDefeated;
  o->dispFlags |= 0x400000u;
  o->angle[2] = kGmGmkAvalancheDrawAngle;
  o->draw = gmGmkDefaultDraw;
  o->pos = GM_VEC3{p->obj.pos.x, p->obj.pos.y + 14.0f, p->obj.pos.z};
  // A handle is kept rather than a pointer, so boardRide can notice that the player has gone.
  b->rider = p->obj.handle;
  b->rock = 2.0f;
  b->state = boardRide;
  o->main2 = boardMain;
}

// The snow the board throws up, following the rider until it ends.
void boardSnowFollow(GM_OBJ_WORK* o) {
  GM_OBJ_WORK* p = gmObjGet(o->parent);
  // Ends with its own animation or with the player, whichever comes first.
  if (!p || (o->dispFlags & kGmDispEnded)) {
    o->flags |= kGmObjKill;
    return;
  }
  o->pos = p->pos;
}

void boardSnow(GM_PLY_WORK* p) {
  GM_EFF_WORK* e = gmEffSpawnZone(8, &p->obj, kAvSnowRow);
  if (!e) return;
  if (e->obj.dispFlags & 0x400000u)
    gmEffSetOffset(e, 0.0f, 0.0f, 16.0f);
  else
    gmEffSetOffset(e, -16.0f, 0.0f, 0.0f);
  e->obj.main2 = boardSnowFollow;
}

// ---- the slabs ----

int avSlabAccept(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  if (!own->owner || !other->owner || other->owner->kind != kGmObjKindPlayer) return 0;
  const SLAB* w = gmGmkWork<SLAB>(own->owner);
  // A player already on a board passes through the hit boxes of the other slabs; only index 2
  // takes them, because it has to throw them off.
  return gmPlyWork(other->owner)->state != kAvBoardState || w->index == 2;
}

void avSlabHit(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = own->owner;
  GM_OBJ_WORK* po = other->owner;
  if (!o || !po || po->kind != kGmObjKindPlayer) return;
  const SLAB* w = gmGmkWork<SLAB>(o);
  GM_PLY_WORK* p = gmPlyWork(po);
  if (w->index == 2) {
    // Throws the rider once past 72 from the slab's origin. Map collision comes back on with
    // gravity, and the return keeps the boarding code below from running in the same hit.
    if (p->state == kAvBoardState && po->pos.x > o->pos.x + 72.0f) {
      gmGmkPly().changeState(p, 16);
      po->moveFlags = (po->moveFlags & ~kGmMoveNoMap) | kGmMoveGravity;
      return;
    }
    if (p->state == kAvCrashState) {
      // A crashing player slides until 96 past the origin, then loses all sideways speed and drops
      // at 4. Before that, x speed falls by 0.4 a hit but not below 2, and y speed rises by 0.4 up
      // to 2.
      if (po->pos.x > o->pos.x + 96.0f) {
        po->moveFlags |= kGmMoveGravity;
        po->groundSpeed = 0.0f;
        p->reaction[0] = 1.0f;
        po->speed.x = 0.0f;
        po->speed.y = 4.0f;
      } else {
        po->speed.x = std::max(po->speed.x - 0.4f, 2.0f);
        po->speed.y = std::min(po->speed.y + 0.4f, 2.0f);
      }
    }
  }
  // A rider already on a board is not boarded again.
  if (po->rideOn != o->handle || p->state == kAvCrashState || p->state == kAvBoardState) return;
  // Close to the throwing point of the last slab no new ride is started, as it would end almost at
  // once.
  if (w->index == 2 && po->pos.x > o->pos.x + 64.0f) return;
  // While this mode bit is set no ride starts. The touch is only noted on a player: for kind 0 on
  // the other player, if there is one, otherwise on this player.
  if (p->mode & kAvCoopCarry) {
    GM_PLY_WORK* lead = p->kind == 0 ? gmPlyOtherPlayer(p) : p;
    if (lead) lead->mode |= kAvCoopTouched;
    return;
  }
  // The ride starts before the board is made, because boardRide throws the board away on any call
  // that finds the player outside the board state.
  gmGmkPly().avalancheRide(p);
  boardSnow(p);
  boardCreate(p);
}

float avAnimFrames(const GM_MODEL* m) {
  if (!m || !m->motion) return 0.0f;
  return kyMatAnimLastFrame(m->motion) - kyMatAnimFirstFrame(m->motion);
}

float avMotionFrames(const GM_MODEL* m) {
  if (!m || !m->motion) return 0.0f;
  const int32_t id = int32_t(m->motionId[0]);
  return kyMotionLastFrame(m->motion, id) - kyMotionFirstFrame(m->motion, id);
}

// The slab's animations follow the stage frame counter.
void avSlabFrames(GM_MODEL* m, float counter) {
  if (!m) return;
  gmGmkMatAnimAt(m, counter);
  const float n = avMotionFrames(m);
  // Taking the frame from the shared stage counter keeps all slabs in step, whenever they were
  // spawned: a 40-frame motion at counter 130 shows frame 10. A length of 0 must not reach fmod.
  m->motionFrame[0] = n != 0.0f ? std::fmod(counter, n) : 0.0f;
}

void avSlabDraw(GM_OBJ_WORK* o) {
  SLAB* w = gmGmkWork<SLAB>(o);
  const GM_CAMERA* cam = avCamera();
  if (!cam) return;
  const float counter = float(uint32_t(gmStageFrame));
  avSlabFrames(o->model, counter);
  for (GM_MODEL& m : w->extra) avSlabFrames(&m, counter);
  const float d = std::fabs(cam->eye.x - o->pos.x);
  // Sorts slabs by distance from the camera centre in steps of 64, up to 6. At a distance of 200,
  // n stops at 3, giving a z offset of -0.3 and a sort bias of 300, so that overlapping slabs get
  // different depths.
  int32_t n = 6;
  while (n > 0 && float(n * 64) > d) --n;
  o->drawOffset.z = -0.1f * float(n);
  if (o->model) o->model->sortBias = 100 * n;
  for (GM_MODEL& m : w->extra) m.sortBias = 100 * n;
  const float dz[2] = {32.0f, 20.0f};
  // The extra models are drawn by hand before the main one, at their own z distances. Entries
  // avSlabMake left unbuilt are skipped.
  for (int i = 1; i >= 0; --i) {
    GM_MODEL& m = w->extra[i];
    if (!(m.flags & kGmModelBuilt)) continue;
    const GM_VEC3 at{o->pos.x, o->pos.y, o->pos.z + o->drawOffset.z + dz[i]};
    gmModelDraw(&at, &m, o->angle, &o->scale, &o->dispFlags);
  }
  gmObjDraw(o);
}

void avSlabDestroy(GS_TASK_HEAD* head) {
  if (auto* o = static_cast<GM_OBJ_WORK*>(head->extra)) {
    SLAB* w = gmGmkWork<SLAB>(o);
    for (GM_MODEL& m : w->extra)
      if (m.flags & kGmModelBuilt) gmModelReleaseAnims(&m);
  }
  // Build and release reset the count even if slabs are still alive, so a slab destroyed
  // afterwards must not take it below 0.
  gAvSlabs = std::max(gAvSlabs - 1, 0);
  gmStageObjRelease(head);
}

GM_OBJ_WORK* avSlabMake(GM_EVT_REC* rec, float x, float y, int32_t index) {
  SLAB* w = gmGmkCreate<SLAB>(rec, x, y, GM_GMK_CREATE{.moveSet = 0x2100, .moveClear = 0, .dispSet = 0x400014});
  if (!w) return nullptr;
  GM_OBJ_WORK* o = &w->so.obj;
  const SLAB_ROW& row = kSlabRows[index];
  w->index = index;
  int32_t count = 0;
  const GM_MODEL* set = avSet(&count);
  GM_MODEL* m = gmGmkAttachModel(o, &w->model, set, count, row.model[0], 4);
  avBindAnims(m, row.motion[0], 3);
  o->word[1].i = int32_t(avAnimFrames(m));
  o->word[2].i = int32_t(avMotionFrames(m));
  o->draw = avSlabDraw;
  for (int i = 0; i < 2; ++i) {
    const int32_t k = row.model[i + 1];
    // A missing model leaves its extra entry unbuilt, which the draw and destroy routines test
    // for.
    if (!set || k >= count || !(set[k].flags & kGmModelBuilt)) continue;
    GM_MODEL& e = w->extra[i];
    // Each slab animates its own copy, so the shared set stays unchanged.
    gmModelCopy(&set[k], &e);
    avBindAnims(&e, row.motion[i + 1], i + 1);
    e.flags |= 0x2000000u;
  }
  // Row 3 has no pair, so that slab gets neither hit box nor solid and can never start a ride.
  if (row.pair >= 0) {
    GM_HIT_BOX& b = w->so.box[2];
    gmHitBoxSet(&b, row.box[0], row.box[1], row.box[2], row.box[3], -64, 64);
    b.guardMask = 0xFFFE;
    b.resistance = 0;
    b.onDefence = avSlabHit;
    b.accept = avSlabAccept;
    b.flags |= kGmHitActive;
    GM_SOLID& s = w->so.solid;
    s.owner = o;
    s.width = row.solid[0];
    s.height = row.solid[1];
    s.boxLeft = row.solidLeft;
    s.boxTop = row.solidTop;
    s.heights = gAvPairs[row.pair].heights;
    s.angles = gAvPairs[row.pair].angles;
    // A slab without its shapes (no build, or an archive refused) has no
    // solid.
    if (!s.heights) s.owner = nullptr;
    s.flags = (s.flags | kAvSolidFlags) & ~kAvSolidTurned;
    w->so.stageFlags |= 0x4000;
  }
  // The sound object comes first and the count right after it; the count must be above 0 when
  // rumbleMain next runs, or the sound ends.
  rumbleCreate(o);
  ++gAvSlabs;
  o->main2 = gmGmkRunState<SLAB>;
  o->task->destroy = avSlabDestroy;
  return o;
}

}  // namespace

void gmGmkAvalancheBuild() {
  gmModelSetRegisterSlot(kGmGmkAvalancheModelSlot, 3);
  gmGmkProfilesFromSlotAt(kGmGmkAvalancheColSlot, 0, &gAvBody, kAvBodySize, 1, 0);
  gmGmkProfilesFromSlotAt(kGmGmkAvalancheColSlot, 1, gAvPairs, kAvPairSizes, 3, 1);
  gAvSlabs = 0;
}

void gmGmkAvalancheRelease() {
  gmModelSetReleaseSlot(kGmGmkAvalancheModelSlot);
  // Empty profiles have null heights, so an object created after this goes without a solid instead
  // of using old shapes.
  gAvBody = GM_GMK_PROFILE{};
  for (GM_GMK_PROFILE& p : gAvPairs) p = GM_GMK_PROFILE{};
  gAvSlabs = 0;
}

GM_GMK_AVALANCHE* gmGmkAvalancheLive() { return gAvLive.get(); }
int32_t gmGmkAvalancheSlabCount() { return gAvSlabs; }

float gmGmkAvalancheChaseSpeed(float x, float r, float s) {
  // The further the avalanche is behind the view, the more it gains on the lead. With r 1000 and s
  // 8, x 700 gives 40, x 800 gives 10 and x 950 gives 9. A lead standing still gives 32, 10 or 6,
  // so it never stops.
  if (x < r - 220.0f) return s > 0.0f ? s + 32.0f : 32.0f;
  if (x < r - 96.0f) return s > 10.0f ? s + 4.0f : 10.0f;
  return s > 6.0f ? s + 1.0f : 6.0f;
}

GM_OBJ_WORK* gmGmkAvalancheTriggerCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  TRIG* w = gmGmkCreate<TRIG>(rec, x, y, GM_GMK_CREATE{.dispSet = kGmDispHidden});
  if (!w) return nullptr;
  GM_OBJ_WORK* o = &w->so.obj;
  gmGmkBoxOff(o, 0);
  gmGmkBoxOff(o, 1);
  GM_HIT_BOX& b = w->so.box[2];
  // The first two parameters are signed offsets, the last two unsigned sizes: bytes 0xF0, 0xE0,
  // 32, 64 make a box from -16, -32 to 16, 32. Without a record the box has no area.
  const int8_t b6 = rec ? int8_t(rec->param[0]) : 0, b7 = rec ? int8_t(rec->param[1]) : 0;
  const uint8_t b8 = rec ? rec->param[2] : 0, b9 = rec ? rec->param[3] : 0;
  gmHitBoxSet(&b, b6, b7, int16_t(b6 + b8), int16_t(b7 + b9), -16, 16);
  b.attackMask = 0;
  b.guardMask = 0xFFFE;
  b.strength = 2;
  b.resistance = 0;
  b.group = 2;
  b.hitGroups = 1;
  b.onDefence = trigHit;
  b.flags |= kGmHitActive;
  o->main2 = gmGmkRunState<TRIG>;
  return o;
}

GM_OBJ_WORK* gmGmkAvalancheCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  // It falls in without map collision until it is well below the top of
  // the view (the fall-in switches it on).
  AVAL* w = gmGmkCreate<AVAL>(
      rec, x, y, GM_GMK_CREATE{.objSet = kGmObjNoCull, .moveSet = kGmMoveNoMap, .moveClear = kGmMoveNoMoveCb});
  if (!w) return nullptr;
  GM_OBJ_WORK* o = &w->so.obj;
  int32_t count = 0;
  const GM_MODEL* set = avSet(&count);
  GM_MODEL* m = gmGmkAttachModel(o, &w->model, set, count, 0, 4);
  avBindAnims(m, 0, 0);
  if (m) m->flags |= 0x2000000u;
  gmGmkBoxOff(o, 0);
  gmGmkBoxOff(o, 1);
  GM_HIT_BOX& b = w->so.box[2];
  gmHitBoxSet(&b, -259, -162, 259, 162, -32, 32);
  b.guardMask = 0xFFFE;
  b.resistance = 0;
  b.onDefence = avHit;
  b.accept = gmGmkAcceptPlayer;
  b.flags |= kGmHitActive;
  GM_SOLID& s = w->so.solid;
  s.owner = o;
  s.width = 576;
  s.height = 320;
  s.boxLeft = -320;
  s.boxTop = -192;
  // Only heights are taken from the profile; the slope comes from the base angle that avMain sets.
  s.heights = gAvBody.heights;
  s.flags |= kAvSolidFlags;
  // Without its shape (no build, or an archive refused) it has no solid.
  if (!s.heights) s.owner = nullptr;
  o->dispFlags |= 0x400004u;
  o->mapBox[0] = -32;
  o->mapBox[1] = -32;
  o->mapBox[2] = 32;
  o->mapBox[3] = 0;
  o->moveFlags |= 0x90u;
  o->draw = avDraw;
  gmGmkCuePlay(o, "Avalanche01");
  // First pulse period; avRumble shortens it from here.
  w->pulsePeriod = 90;
  w->state = avFallIn;
  o->main2 = avMain;
  o->task->destroy = avDestroy;
  return o;
}

GM_OBJ_WORK* gmGmkAvalancheSlabCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  // Types 608 to 610 become rows 0 to 2, and a type outside that range takes the nearest row.
  // Without a record it is row 0.
  const int32_t index = rec ? std::clamp<int32_t>(int32_t(rec->type) - int32_t(kGmGmkAvalancheSlabType), 0, 2) : 0;
  return avSlabMake(rec, x, y, index);
}

GM_OBJ_WORK* gmGmkAvalancheSlabCreate2(GM_EVT_REC* rec, float x, float y, int32_t) {
  return avSlabMake(rec, x, y, 3);
}
