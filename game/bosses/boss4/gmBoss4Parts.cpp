// Boss4's small objects: the ring of orbiting parts (345) and the shared
// orbit animation, the thrown parts (346) and the drops (347 to 351) that a
// knocked-off or landed part leaves.
#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "framework/kyRand.h"
#include "game/bosses/boss4/gmBoss4.h"
#include "game/bosses/common/gmBossMotion.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmResTable.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"
#include "graphics/qxMath.h"
#include "shell/gmMathUtil.h"

namespace {

// Runs the ring parts, thrown parts and drops, small state machines that move on by replacing
// main2. A start routine waits for the stage's spawned bit, then a main runs until a burst main
// hides and kills the object. Contact callbacks mark status bits that the mains act on later: a
// knocked ring part flashes, bursts and leaves a drop, a landed thrown part leaves one at once,
// and drops hop until touched, timed out or cleared. gmBoss4OrbitStep, run by the stage main,
// moves the ring values in gmBoss4Sys that the ring parts read.
constexpr uint16_t kB4pPriority = 0x1500;
constexpr uint32_t kB4pDisp = 0x400000 | kGmDispRenderState;
constexpr uint32_t kB4pGroundSpeedOff = 0x80000;  // second flag word bit the thrown and drops clear
constexpr uint32_t kB4pDropTouchFlag = 0x2000000;
constexpr float kB4pWhite[3] = {1.0f, 1.0f, 1.0f};
constexpr float kB4pRed[3] = {1.0f, 0.0f, 0.0f};

GM_BOSS4_PART_WORK* b4pP(GM_OBJ_WORK* o) { return gmBoss4Part(o); }
GM_BOSS4_DROP_WORK* b4pD(GM_OBJ_WORK* o) { return gmBoss4Drop(o); }
// False while the stage is gone as well, so an object without a live owner stays in its start
// routine.
bool b4pSpawned(GM_OBJ_WORK* o) {
  GM_OBJ_WORK* stage = gmObjGet(o->owner);
  return stage && (gmBossEvents(stage) & kGmBoss4Spawned);
}
void b4pBox(GM_HIT_BOX& b, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  gmHitBoxSet(&b, x1, y1, x2, y2, b.zMin, b.zMax);
  b.flags |= kGmHitActive;
}
void b4pModel(GM_OBJ_WORK* o, GM_MODEL* buf, int32_t i) {
  if (gmBoss4Sys.models && i < gmBoss4Sys.modelCount) gmObjAttachModel(buf, o, &gmBoss4Sys.models[i]);
}
void b4pBurstEffect(GM_OBJ_WORK* o, int32_t slot, float dy) {
  const GM_VEC3 at{o->pos.x, o->pos.y + dy, gmBoss4FrontPlane() + 1.0f};
  gmBoss4EffSpawnRes(nullptr, slot, &at, 1, nullptr, -1, nullptr, nullptr, 0);
}
bool b4pIsDrop(GM_OBJ_WORK* o) {
  const GM_EVT_REC* r = o ? gmStageObj(o)->rec : nullptr;
  return r && r->type >= kGmBoss4DropType && r->type <= kGmBoss4DropType + 4 && o->main2 != nullptr;
}

// --- orbiting and thrown parts ---
void b4pBurstMain(GM_OBJ_WORK* o) {
  GM_BOSS4_PART_WORK* p = b4pP(o);
  o->dispFlags |= kGmDispHidden;
  if (p->timer <= 0) {
    o->flags |= kGmObjKillNext;
    return;
  }
  // A knocked part arrives with timer 60 and leaves its drop on the thirtieth run, when the timer
  // is 31; it is killed after reaching 0. A group burst starts at 30, so it gets past this without
  // a drop.
  if (p->timer-- == 31 && !gmBoss4Sys.burstAll) gmBoss4SpawnDrop(0, o->pos.x, o->pos.y, gmObjGet(o->parent));
}

void b4pRingPlace(GM_OBJ_WORK* o, GM_OBJ_WORK* body) {
  GM_BOSS4_BODY_WORK* b = gmBoss4Body(body);
  const int32_t i = gmBoss4NodeEntry(&b->snm, 2);
  if (i < 0) return;
  const KY_MATRIX& n = b->snm.table.entries[i].world;
  o->pos = GM_VEC3{n.m[12], -n.m[13], n.m[14]};
  if (o->model) {
    o->dispFlags |= kGmDispPostMatrix;
    gmMatRotationOnly(&n, &o->model->postMatrix);
  }
  o->pos.y += 20.0f;
  const GM_BOSS4_SYS& s = gmBoss4Sys;
  QX_MATRIX r, t, m;
  qxMatrixRotationX(&r, s.tiltB);
  qxMatrixRotateZ(&r, &r, s.tiltA);
  // 0x1C71 is 40 degrees, so slot 2 sits 80 degrees past slot 0 and nine slots fill the circle. An
  // arm of length radius is turned by the spin and both tilts; with the tilts at 0 it has no
  // height.
  qxMatrixRotateY(&r, &r, (b4pP(o)->slot * 0x1C71 + s.spin) % 0xFFFF);
  qxMatrixTranslation(&t, s.radius, 0.0f, 0.0f);
  qxMatrixMultiply(&m, &r, &t);
  o->pos.x += m.m[12];
  o->pos.y += -m.m[13];
  o->pos.z += m.m[14];
}

void b4pOrbitMain(GM_OBJ_WORK* o) {
  GM_BOSS4_PART_WORK* p = b4pP(o);
  GM_BOSS4_SYS& s = gmBoss4Sys;
  // A timer of 0 means the part is on the ring. After a knock it is 60 and isn't counted here, so
  // the part is no longer placed on the ring and flashes on the front plane until burstDelay has
  // run out.
  if (p->timer < 1) {
    if (GM_OBJ_WORK* body = gmObjGet(o->parent)) b4pRingPlace(o, body);
  } else {
    o->pos.z = gmBoss4FrontPlane();
    gmBoss4PulseStep(&p->pulse, o);
    if (p->burstPending) {
      if (p->burstDelay == 0) {
        p->burstPending = 0;
        b4pBurstEffect(o, 1844, 0.0f);
        o->main2 = b4pBurstMain;
      } else {
        --p->burstDelay;
      }
    }
  }
  if (s.burstAll) {
    b4pBurstEffect(o, 1844, 0.0f);
    p->timer = 30;
    o->main2 = b4pBurstMain;
    return;
  }
  GM_STAGE_OBJ_WORK* so = gmStageObj(o);
  GM_HIT_BOX& bodyBox = so->box[0];
  GM_HIT_BOX& touch = so->box[1];
  // During the lockout the touch box is off, while box 0 goes off just when orbitTouch is 0, as
  // after a player's contact. When it ends both come back. A knocked part isn't woken by this: the
  // lockout of 120 frames outlasts the 21 runs before it bursts.
  if (s.contactLockout <= 0) {
    touch.flags &= ~kGmHitDisabled;
    bodyBox.flags = (bodyBox.flags | kGmHitActive) & ~kGmHitDisabled;
  } else {
    touch.flags |= kGmHitDisabled;
    if (s.orbitTouch == 0) bodyBox.flags = (bodyBox.flags & ~kGmHitActive) | kGmHitDisabled;
  }
  // The bit is cleared at once so the part leaves liveOrbit a single time. Three pulses of 5
  // frames fit into the 20-frame delay, and the timer of 60 both takes the part off the ring and
  // times b4pBurstMain.
  if (!(p->status & kGmBoss4PartKnocked)) return;
  for (GM_HIT_BOX& b : so->box) b.flags &= ~kGmHitActive;
  --s.liveOrbit;
  p->status &= ~kGmBoss4PartKnocked;
  gmBoss4PulseStart(3, 0, &p->pulse, kB4pWhite, o, 4, 0);
  p->burstDelay = 20;
  p->burstPending = 1;
  p->timer = 60;
}

void b4pThrownBurstMain(GM_OBJ_WORK* o) {
  gmBoss4RideScroll(o);
  GM_BOSS4_PART_WORK* p = b4pP(o);
  if (p->timer <= 0) {
    o->flags |= kGmObjKillNext;
    return;
  }
  --p->timer;
  o->dispFlags |= kGmDispHidden;
}

void b4pThrownMain(GM_OBJ_WORK* o) {
  GM_BOSS4_PART_WORK* p = b4pP(o);
  const bool landed = (o->moveFlags & kGmMoveGround) != 0;
  o->gravity = 0.2f;
  o->moveFlags = (o->moveFlags & ~kB4pGroundSpeedOff) | kGmMoveGravity;
  o->pos.x += float(gmBoss4Sys.frameShift);
  if (p->dropKind == 1) o->angle[1] = uint16_t(o->angle[1] + 0x222);
  if (p->dropKind == 2) o->angle[1] = uint16_t(o->angle[1] - 0x222);
  if (!landed) return;
  b4pBurstEffect(o, 1844, 0.0f);
  o->speed = GM_VEC3{0.0f, -1.0f, 0.0f};
  p->timer = 30;
  o->moveFlags = (o->moveFlags & ~kGmMoveGround) | kGmMoveNoMap;
  // Drop kinds outside 2 to 4 become 1. b4pDropStart later sets speed.y itself, so of the two
  // speeds given here the sideways one lasts.
  if (GM_OBJ_WORK* d = gmBoss4SpawnDrop(p->dropKind >= 2 && p->dropKind <= 4 ? p->dropKind : 1, o->pos.x, o->pos.y,
                                        gmObjGet(o->parent))) {
    d->speed.y = -4.0f;
    d->speed.x = -1.0f;
  }
  o->main2 = b4pThrownBurstMain;
}

void b4pPartStart(GM_OBJ_WORK* o) {
  if (!b4pSpawned(o)) return;
  GM_BOSS4_PART_WORK* p = b4pP(o);
  GM_BOSS4_SYS& s = gmBoss4Sys;
  if (p->kind == 0) {
    ++s.liveOrbit;
    p->timer = 0;
    o->main2 = b4pOrbitMain;
    return;
  }
  o->mapBox[0] = -20;
  o->mapBox[1] = -40;
  o->mapBox[2] = 20;
  o->mapBox[3] = 0;
  o->moveFlags = (o->moveFlags & ~(kGmMoveNoMap | 0x1000u)) | kGmMoveGravity;
  o->angle[1] = kGmBoss4YawLeft;
  p->dropKind = gmBoss4DropKindPick();
  o->main2 = b4pThrownMain;
  // Kind 4 isn't left to fall and land: its drop is made now and the part is marked to die.
  if (p->dropKind == 4) {
    if (GM_OBJ_WORK* d = gmBoss4SpawnDrop(4, o->pos.x, o->pos.y, gmObjGet(o->parent))) {
      d->speed.x = 2.0f;
      d->speed.y = -3.0f;
    }
    o->flags |= kGmObjKillNext;
  }
  ++s.liveOrbit;
  p->timer = 0;
}

GM_OBJ_WORK* b4pPartCreate(GM_EVT_REC* rec, float x, float y, int32_t kind) {
  GM_BOSS4_SYS& s = gmBoss4Sys;
  // Making a part calls off a group burst, or the new one would burst in its first orbit run.
  s.burstAll = 0;
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(rec, x, y, sizeof(GM_BOSS4_PART_WORK), kB4pPriority);
  if (!so) return nullptr;
  GM_OBJ_WORK* o = &so->obj;
  GM_BOSS4_PART_WORK* p = b4pP(o);
  o->moveFlags = (o->moveFlags & ~kGmMoveGravity) | kGmMoveNoMap;
  p->slot = s.partCounter % kGmBoss4OrbitParts;
  ++s.partCounter;
  p->kind = kind;
  b4pModel(o, &p->modelBuf, 2);
  o->flags |= kGmObjNoCull;
  o->dispFlags |= kB4pDisp;
  so->stageFlags |= kGmBoss4NoTarget;
  b4pBox(so->box[0], -14, -30, 14, -2);
  so->box[0].onDefence = gmBoss4PartOnContact;
  b4pBox(so->box[1], -1, -9, 1, -7);
  so->box[1].onAttack = gmBossPartOnTouch;
  so->box[2].flags &= ~kGmHitActive;
  o->main2 = b4pPartStart;
  o->task->destroy = gmBossChildRelease;
  return o;
}

// --- drops ---
void b4pDropRelease(GS_TASK_HEAD* head) {
  if (auto* o = static_cast<GM_OBJ_WORK*>(head->extra)) gmSnmRelease(&b4pD(o)->snm);
  gmBossChildRelease(head);
}

void b4pDropBurstMain(GM_OBJ_WORK* o) {
  GM_BOSS4_DROP_WORK* d = b4pD(o);
  ++d->timer;
  o->pos.x += float(gmBoss4Sys.frameShift);
  if (d->timer >= 2) o->dispFlags |= kGmDispHidden;
  if (d->timer >= 60) o->flags |= kGmObjKillNext;
}

void b4pDropBoxes(GM_OBJ_WORK* o, int32_t kind) {
  GM_STAGE_OBJ_WORK* so = gmStageObj(o);
  GM_HIT_BOX& touch = so->box[1];
  GM_HIT_BOX& spacing = so->box[2];
  if (kind == 3) {
    b4pBox(touch, -30, -60, 30, 0);
    b4pBox(spacing, -44, -64, 44, 4);
  } else {
    b4pBox(touch, -10, -22, 10, -2);
    b4pBox(spacing, -14, -26, 18, 2);
  }
  touch.flags |= kB4pDropTouchFlag;
  touch.onAttack = gmBoss4DropOnTouch;
  spacing.onAttack = gmBoss4DropOnDrop;
  spacing.group = 2;
  spacing.hitGroups = 4;
  spacing.flags &= ~kGmHitDisabled;
}

void b4pDropHop(GM_OBJ_WORK* o, GM_BOSS4_DROP_WORK* d) {
  o->moveFlags = (o->moveFlags & ~(kGmMoveGround | kGmMoveNoMap)) | kGmMoveGravity;
  // Lifted off the ground first, with map collision and gravity back on, so that the drop can fall
  // and land again.
  o->pos.y -= 4.0f;
  switch (d->kind) {
    case 1: o->speed = GM_VEC3{-1.2f, -4.5f, 0.0f}; break;
    case 2: o->speed = GM_VEC3{-2.5f, -4.5f, 0.0f}; break;
    case 3: o->speed = GM_VEC3{-2.0f, -3.5f, 0.0f}; break;
    case 4: o->speed = GM_VEC3{}; break;
    default: {
      const GM_PLY_WORK* p1 = gmPlyOfSlot(0);
      const bool right = p1 && o->pos.x > p1->obj.pos.x;
      // Keeps 0.8 of the speed it landed with and adds 1.5 toward player 1: landing at 2 with the
      // player to the right gives 3.1, held to 2. Without a player it heads right.
      float vx = 0.8f * d->savedSpeedX + (right ? -1.5f : 1.5f);
      if (vx > 2.0f) vx = 2.0f;
      if (vx < -2.0f) vx = -2.0f;
      o->speed = GM_VEC3{vx, -4.5f, 0.0f};
    }
  }
}

void b4pDropMain(GM_OBJ_WORK* o) {
  GM_BOSS4_DROP_WORK* d = b4pD(o);
  GM_BOSS4_SYS& s = gmBoss4Sys;
  GM_STAGE_OBJ_WORK* so = gmStageObj(o);
  // The boxes are off from creation and come on when the motion has ended, so a drop can't be
  // touched while its opening motion plays.
  if (o->dispFlags & kGmDispEnded) b4pDropBoxes(o, d->kind);
  switch (d->kind) {
    case 2:
      o->moveFlags &= ~kB4pGroundSpeedOff;
      o->gravity = 0.2f;
      o->pos.x += float(s.frameShift);
      if (d->hopCountdown <= 0) o->pos.y += o->speed.y;
      break;
    case 4:
      o->moveFlags &= ~kB4pGroundSpeedOff;
      o->gravity = 0.18f;
      o->pos.x += float(s.frameShift - 4);
      break;
    case 1:
    case 3:
      o->moveFlags &= ~kB4pGroundSpeedOff;
      o->gravity = 0.1f;
      o->pos.x += float(s.frameShift);
      break;
    default: o->gravity = 0.1f;
  }
  if (o->scale.y < 1.0f) o->scale.y = o->scale.y * 1.04f > 1.0f ? 1.0f : o->scale.y * 1.04f;
  if (o->scale.x > 1.0f) o->scale.x = o->scale.x * 0.95f < 1.0f ? 1.0f : o->scale.x * 0.95f;
  if (s.dropClear) d->status |= kGmBoss4DropBurst;
  GM_HIT_BOX& touch = so->box[1];
  touch.flags = s.dropBoxOff ? (touch.flags | kGmHitDisabled) : (touch.flags & ~kGmHitDisabled);
  // Map collision goes off for the wait so that the landing isn't found again; the speed is saved
  // before it is zeroed because b4pDropHop uses it. The count of 10 already drops by one in this
  // call. Kind 4 gets 1000, longer than its life of 300, so it stays down until it bursts.
  if (o->moveFlags & kGmMoveGround) {
    d->status |= kGmBoss4DropSpacing;
    d->savedSpeedX = o->speed.x;
    o->speed = GM_VEC3{};
    o->gravity = 0.0f;
    o->moveFlags = (o->moveFlags & ~(kGmMoveGround | kGmMoveGravity)) | kGmMoveNoMap;
    d->hopCountdown = d->kind == 4 ? 1000 : 10;
    gsSndPlayCue(nullptr, d->kind == 3 ? "Boss4_03" : "Boss4_02", 0);
  }
  if (d->hopCountdown > 0) {
    if (--d->hopCountdown == 0) {
      b4pDropHop(o, d);
    } else if (d->kind != 4) {
      o->scale.y = o->scale.y * 0.9f < 0.6f ? 0.6f : o->scale.y * 0.9f;
      o->scale.x = o->scale.x * 1.15f > 1.5f ? 1.5f : o->scale.x * 1.15f;
      o->gravity = 0.0f;
    }
  }
  if (d->kind != 4) gmBoss4TurnToPlayer(&d->turn, o, 5);
  if (d->lifeRunning && --d->life <= 0) {
    d->lifeRunning = 0;
    d->status |= kGmBoss4DropBurst;
  }
  // A finished pulse starts the next for kind 0, and the wait shrinks with its life: 15 frames at
  // life 100, 3 at life 20, so it blinks faster toward the end. Other kinds blink once.
  if (gmBoss4PulseStep(&d->pulse, o) && d->kind == 0)
    gmBoss4PulseStart(1, d->life * 3 / 20, &d->pulse, kB4pRed, o, 2, 0);
  // Touch, timeout and dropClear all meet here by setting one bit; the change of main2 makes the
  // burst and its sound happen once.
  if (d->status & kGmBoss4DropBurst) {
    d->status &= ~kGmBoss4DropBurst;
    b4pBurstEffect(o, d->kind == 2 ? 1846 : d->kind == 3 ? 1847 : 1845, -16.0f);
    o->speed = GM_VEC3{};
    o->gravity = 0.0f;
    touch.flags &= ~kGmHitActive;
    so->box[2].flags &= ~kGmHitActive;
    o->moveFlags = (o->moveFlags & ~(kGmMoveGround | kGmMoveGravity)) | kGmMoveNoMap;
    d->timer = 0;
    o->main2 = b4pDropBurstMain;
    gsSndPlayCue(nullptr, "Boss4_04", 0);
  }
  o->dispFlags = d->turn.side ? (o->dispFlags | kGmDispMirrorX) : (o->dispFlags & ~kGmDispMirrorX);
  o->angle[1] = d->turn.yaw;
}

void b4pDropStart(GM_OBJ_WORK* o) {
  if (!b4pSpawned(o)) return;
  GM_BOSS4_DROP_WORK* d = b4pD(o);
  o->main2 = b4pDropMain;
  d->life = 300;
  d->lifeRunning = 1;
  gmBoss4PulseStart(1, 180, &d->pulse, kB4pRed, o, 4, 45);
  gmBossSetMotion(0, o, 0, 0);
  // Overwrites the upward speed the spawner may have given; speed.x is left alone.
  o->speed.y = d->kind == 3 ? -3.5f : d->kind == 4 ? -2.0f : -4.5f;
  o->gravity = 0.1f;
  o->pos.z = gmBoss4FrontPlane();
  gmBoss4SnmInit(&d->snm, o, 1);
  gmSnmNode(&d->snm, 0);
  gsSndPlayCue(nullptr, "Boss4_01", 0);
}

}  // namespace

// Rows are chosen by zone and hit points in gmBoss4DropKindPick, columns by a running index.
// Values 0 to 3 stand for drop kinds 1 to 4.
const int8_t gmBoss4DropPatterns[5][20] = {
    {0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0},
    {0, 1, 0, 1, 0, 2, 1, 2, 1, 2, 0, 1, 2, 1, 0, 2, 1, 0, 1, 2},
    {0, 0, 3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 3, 0, 0},
    {0, 0, 3, 0, 1, 0, 0, 3, 0, 1, 0, 0, 3, 0, 1, 0, 1, 3, 0, 0},
    {0, 1, 3, 1, 0, 2, 1, 0, 1, 2, 3, 1, 0, 1, 3, 2, 1, 3, 1, 2},
};

GM_OBJ_WORK* gmBoss4OrbitCreate(GM_EVT_REC* rec, float x, float y, int32_t) { return b4pPartCreate(rec, x, y, 0); }
GM_OBJ_WORK* gmBoss4ThrownCreate(GM_EVT_REC* rec, float x, float y, int32_t) { return b4pPartCreate(rec, x, y, 1); }

void gmBoss4OrbitStep(float rate) {
  GM_BOSS4_SYS& s = gmBoss4Sys;
  s.spin = (s.spin + int32_t(rate * kGmBossDegree)) % 0xFFFF;
  // The sway alternates: a wait of about 180 frames, then both tilts swing, and after another such
  // time tiltB stops once it is back near 0. tiltA goes on until it too is level, during the next
  // wait. A window of 5 units is enough because a tilt moves by a fixed step, 364 for 2 degrees,
  // and so returns through 0.
  if (s.swayTimer >= 0.0f) {
    if (!(s.speedB > 0.0f) && (s.tiltA < 5 && s.tiltA > -5)) s.speedA = 0.0f;
    s.swayTimer -= 1.0f;
  } else if (!(s.speedB > 0.0f)) {
    s.swayTimer = 180.0f;
    s.speedB = 2.0f;
    s.speedA = 0.5f;
  } else if (s.tiltB < 5 && s.tiltB > -5) {
    s.swayTimer = 180.0f;
    s.speedB = 0.0f;
  }
  auto tilt = [](int32_t& t, int32_t& dir, float speed, int32_t limit) {
    const int32_t d = int32_t(speed * kGmBossDegree);
    if (dir == 0) {
      t -= d;
      if (t < -limit) dir = 1;
    } else {
      t += d;
      if (t > limit) dir = 0;
    }
  };
  tilt(s.tiltA, s.dirA, s.speedA, 9101);
  tilt(s.tiltB, s.dirB, s.speedB, 10921);
  if (s.radiusPause > 0.0f) {
    s.radiusPause -= 1.0f;
  } else if (s.radiusGrowing == 0.0f) {
    s.radius -= 2.0f;
    // The ring rests at the narrow end alone, for 270 to just under 330 frames; a remainder of 128
    // gives 300. At 100 it turns back at once.
    if (s.radius <= 65.0f) {
      s.radiusGrowing = 1.0f;
      s.radiusPause = float(kyRand() % 256) / 256.0f * 60.0f + 270.0f;
    }
  } else {
    s.radius += 2.0f;
    if (s.radius >= 100.0f) s.radiusGrowing = 0.0f;
  }
  if (s.contactLockout >= 1 && s.contactLockout <= 900) {
    --s.contactLockout;
  } else {
    s.contactLockout = 0;
  }
}

int32_t gmBoss4DropKindPick() {
  GM_BOSS4_SYS& s = gmBoss4Sys;
  const int32_t h = gmBoss4HitPoints();
  // Adding 20 keeps a negative pattern in range: -3 gives 17.
  const int32_t i = ((s.dropPattern % 20) + 20) % 20;
  const bool finalZone = gmBoss4IsFinalZone() != 0;
  // This early return leaves the pattern where it was. Past it, for example, the final zone with 3
  // hit points and index 4 reads a 1 from row 3, which makes kind 2.
  if (!finalZone && h >= 3) return 1;
  const int32_t table = finalZone ? (h >= 4 ? 2 : h == 3 ? 3 : 4) : (h == 2 ? 0 : 1);
  const int8_t v = gmBoss4DropPatterns[table][i];
  s.dropPattern = i + 1;
  return v == 1 ? 2 : v == 2 ? 3 : v == 3 ? 4 : 1;
}

void gmBoss4PartOnContact(GM_HIT_BOX* box, GM_HIT_BOX* other) {
  GM_OBJ_WORK* part = box ? box->owner : nullptr;
  GM_OBJ_WORK* hitter = other ? other->owner : nullptr;
  GM_BOSS4_SYS& s = gmBoss4Sys;
  // The lockout makes one contact count for the whole ring: a second part touched within the next
  // 120 frames does nothing.
  if (!part || !hitter || hitter->kind != kGmObjKindPlayer || s.contactLockout > 0) return;
  gmBoss4PlayerBounce(hitter);
  gsSndPlayCue(nullptr, "Enemy", 0);
  GM_OBJ_WORK* body = gmObjGet(part->parent);
  if (body) gmBoss4BodyLockBox(body, body, 25);
  s.contactLockout = 120;
  s.orbitTouch = 0;
  b4pP(part)->status |= kGmBoss4PartKnocked;
  if (body && !(gmBossStatus(body) & kGmBoss4StFalling)) {
    gmBossStatus(body) |= kGmBoss4StHop;
    gmBoss4Body(body)->hopCount = 90;
  }
}

GM_OBJ_WORK* gmBoss4DropCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  const int32_t kind = rec && rec->type >= kGmBoss4DropType && rec->type <= kGmBoss4DropType + 4
                           ? int32_t(rec->type - kGmBoss4DropType)
                           : 0;
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(rec, x, y + 16.0f, sizeof(GM_BOSS4_DROP_WORK), kB4pPriority);
  if (!so) return nullptr;
  GM_OBJ_WORK* o = &so->obj;
  GM_BOSS4_DROP_WORK* d = b4pD(o);
  d->kind = kind;
  b4pModel(o, &d->modelBuf, kind == 2 ? 4 : kind == 3 ? 5 : kind == 4 ? 6 : 3);
  if (o->model)
    gmModelLoadMotion(nullptr, o->model, 0, 1, gmResSlot(kGmBoss4DropMotionSlot), nullptr, 0, 0x40, 0x10);
  d->status &= ~kGmBoss4DropSpacing;
  o->flags |= kGmObjNoCull;
  o->dispFlags |= kB4pDisp;
  so->stageFlags |= kGmBoss4NoTarget;
  for (GM_HIT_BOX& b : so->box) b.flags &= ~kGmHitActive;
  o->mapBox[0] = -20;
  o->mapBox[1] = -44;
  o->mapBox[2] = 20;
  o->mapBox[3] = -4;
  o->moveFlags = (o->moveFlags & ~(kGmMoveNoMap | 0x1000u)) | kGmMoveGravity;
  o->main2 = b4pDropStart;
  // A drop made now ends a pending clear, which would otherwise burst it on its first main run.
  gmBoss4Sys.dropClear = 0;
  // Kind 0 gets this bit at its first landing, so fresh ones aren't pushed apart; the other kinds
  // have it from the start.
  if (kind >= 1) d->status |= kGmBoss4DropSpacing;
  o->task->destroy = b4pDropRelease;
  return o;
}

GM_OBJ_WORK* gmBoss4SpawnDrop(int32_t kind, float x, float y, GM_OBJ_WORK* parent) {
  GM_OBJ_WORK* stage = gmBoss4StageObj();
  GM_OBJ_WORK* d = gmEvtSpawnObj(uint32_t(kGmBoss4DropType + kind), x, y, 0, nullptr, 0);
  if (!d) return nullptr;
  d->parent = gmObjHandle(parent);
  // b4pDropStart waits on this owner; without a stage the drop would never start.
  d->owner = gmObjHandle(stage);
  if (stage) ++gmBossChildCount(stage);
  return d;
}

void gmBoss4DropOnTouch(GM_HIT_BOX* box, GM_HIT_BOX*) {
  GM_OBJ_WORK* o = box ? box->owner : nullptr;
  if (!o) return;
  GM_BOSS4_DROP_WORK* d = b4pD(o);
  // The parent is the body, passed on from the part that left the drop, and its status word is
  // marked here; the drop itself bursts in its next main run.
  if (GM_OBJ_WORK* parent = gmObjGet(o->parent)) gmBossStatus(parent) |= kGmBoss4StTaunt;
  GM_PLY_WORK* p1 = gmPlyOfSlot(0);
  if (d->kind >= 1 && p1) {
    const bool held = (p1->raw.dirBits & 0x4) != 0;
    const bool cartBack = (p1->status & kGmPlyStCart) && p1->raw.stickX < 0;
    if (held || cartBack) gmPlyFlipFacing(p1);
  }
  d->status |= kGmBoss4DropBurst;
}

void gmBoss4DropOnDrop(GM_HIT_BOX* box, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = box ? box->owner : nullptr;
  GM_OBJ_WORK* q = other ? other->owner : nullptr;
  if (!o || !q || !b4pIsDrop(q)) return;
  if (!(b4pD(o)->status & kGmBoss4DropSpacing) || !(b4pD(q)->status & kGmBoss4DropSpacing)) return;
  // Moves o alone and leaves the other drop to its own call. From 97 beside one at 100, o goes to
  // 93 and its speed falls by 1. At equal x, o steps left, and the other then finds it on its left
  // and moves right.
  if (q->pos.x < o->pos.x) {
    o->pos.x += 4.0f;
    o->speed.x += 1.0f;
  }
  if (o->pos.x < q->pos.x) {
    o->pos.x -= 4.0f;
    o->speed.x -= 1.0f;
  }
  if (o->pos.x == q->pos.x) {
    o->pos.x -= 4.0f;
    o->speed.x -= 1.0f;
  }
  if (o->speed.x > 2.0f) o->speed.x = 2.0f;
  if (o->speed.x < -2.0f) o->speed.x = -2.0f;
}
