// Boss4's body: its motion rows (body and arm together), creation with three
// hit boxes, its frame around the state machine, the hits it takes and the
// effects it serves.
#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "framework/kyMalloc.h"
#include "game/bosses/common/gmBossObj.h"
#include "game/bosses/boss4/gmBoss4.h"
#include "game/bosses/common/gmBossMotion.h"
#include "game/bosses/common/gmBossNodePlace.h"
#include "game/bosses/common/gmBossRowLoad.h"
#include "game/bosses/common/gmBossUpCalls.h"
#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/manager/scenery/gmDeco.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/manager/play/gmSound.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmResTable.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

namespace {

// Builds the body and runs its frame around the state machine. After the stage object's spawned
// event, b4bStart sets up the nodes and enters the first state; from then on b4bMain steps the box
// lockout, runs the state's step and serves the bits raised in the status word. A player's hit
// goes from gmBoss4BodyOnHit to gmBoss4BodyDamage, which lowers the stage object's hit points and
// only raises a flash or defeat bit; b4bMain acts on it later. Hurt and taunt bits are left in the
// same word for the arm to clear.
constexpr uint16_t kB4bPriority = 0x1500;
constexpr uint32_t kB4bDisp = 0x400005;
constexpr int32_t kB4bMotionTable = 0x40;
constexpr int32_t kB4bMatTable = 0x10;
// The nodes the effects and the arm look up: 2 for the arm, the dust and the hop smoke, 7 and 6
// for the smoke, 5 and 10 for the jets.
constexpr int32_t kB4bNodes[5] = {2, 7, 6, 5, 10};
constexpr int32_t kB4bSnmEntries = 6;
constexpr float kB4bFlashStrength = 32.0f;
constexpr uint16_t kB4bHitRumble = 0x2000;
constexpr float kB4bHitRumbleFrames = 30.0f;
constexpr int32_t kB4bHitLock = 10;


// The hit boxes: 0 hurt, 1 touch, 2 push.
void b4bBox(GM_HIT_BOX& b, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  // Only x and y are set here; the box keeps the z range it already has.
  gmHitBoxSet(&b, x1, y1, x2, y2, b.zMin, b.zMax);
  b.flags |= kGmHitActive;
}

void b4bDraw(GM_OBJ_WORK* obj) {
  gmBossNodeTableToModel(&gmBoss4Body(obj)->own, obj);
  gmObjDraw(obj);
}

void b4bRelease(GS_TASK_HEAD* head) {
  auto* obj = static_cast<GM_OBJ_WORK*>(head->extra);
  if (obj) {
    GM_BOSS4_BODY_WORK* b = gmBoss4Body(obj);
    gmSnmRelease(&b->snm);
    gmBossNodeHookRelease(obj, &b->own);
  }
  gmBossChildRelease(head);
}

void b4bMain(GM_OBJ_WORK* obj);

void b4bStart(GM_OBJ_WORK* obj) {
  GM_BOSS4_BODY_WORK* b = gmBoss4Body(obj);
  GM_OBJ_WORK* stage = gmObjGet(b->stage);
  if (!stage || !(gmBossEvents(stage) & kGmBoss4Spawned)) return;
  gmBoss4SnmInit(&b->snm, obj, kB4bSnmEntries);
  for (int32_t n : kB4bNodes) gmSnmNode(&b->snm, n);
  gmBossNodeOverrideInit(&b->own, 1);
  gmBossNodeHookInstall(obj);
  if (b->own.capacity) b->own.count = 1;
  obj->main2 = b4bMain;
  b->damageTimer = 0;
  // Zero frames still switch the touch box off at once; the first b4bLockStep switches it on
  // again.
  gmBoss4BodyLockBox(obj, obj, 0);
  gmBoss4BodySetState(obj, gmBoss4IsFinalZone() ? 5 : 1);
}

void b4bLockStep(GM_BOSS4_BODY_WORK* b) {
  GM_OBJ_WORK* o = gmObjGet(b->lockObj);
  GM_HIT_BOX* touch = o ? &gmStageObj(o)->box[1] : nullptr;
  // With a lock of 10, ten calls count 10 down to 0 with the touch box off, and the eleventh turns
  // it on. While the count stays at 0 the box is enabled again every frame.
  if (b->lockFrames <= 0) {
    if (touch) touch->flags &= ~kGmHitDisabled;
    return;
  }
  --b->lockFrames;
  if (touch) touch->flags |= kGmHitDisabled;
}

void b4bMain(GM_OBJ_WORK* obj) {
  GM_BOSS4_BODY_WORK* b = gmBoss4Body(obj);
  uint32_t& st = gmBossStatus(obj);
  b4bLockStep(b);
  // The step runs before the requests, so a bit it raises is served in the same frame.
  if (b->step) b->step(obj);
  // Jets and dust exclude each other: when both are asked for, the jets are served and the dust
  // request is dropped. The live bit goes up before the spawn because b4bRideNode stops an effect
  // whose bit is clear.
  if (st & kGmBoss4StReqJets) {
    st = (st & ~(kGmBoss4StReqJets | kGmBoss4StReqDust)) | kGmBoss4StJetsOn;
    gmBoss4SpawnJets(obj);
  }
  if (st & kGmBoss4StReqDust) {
    st = (st & ~(kGmBoss4StReqDust | kGmBoss4StReqJets)) | kGmBoss4StDustOn;
    gmBoss4SpawnDust(obj);
  }
  if (st & kGmBoss4StReqSmoke) {
    st &= ~kGmBoss4StReqSmoke;
    gmBoss4SpawnSmoke(obj);
  }
  // Defeat overrides a pending flash and ends the frame here, so the hurt bit is not raised for
  // the arm.
  if (st & kGmBoss4StReqDefeat) {
    st &= ~(kGmBoss4StReqDefeat | kGmBoss4StReqFlash);
    gmBoss4BodyDefeat(obj);
    return;
  }
  if (b->damageTimer > 0) --b->damageTimer;
  if (st & kGmBoss4StReqFlash) {
    // The hurt bit passes the hit on to the arm, whose main clears it and plays the reaction and
    // the spark.
    st = (st & ~kGmBoss4StReqFlash) | kGmBoss4StHurt;
    gmObjFlashStart(&b->flash, obj, kB4bFlashStrength);
  }
  gmObjFlashUpdate(&b->flash, obj);
  obj->dispFlags = b->turn.side ? (obj->dispFlags | kGmDispMirrorX) : (obj->dispFlags & ~kGmDispMirrorX);
  obj->angle[1] = b->turn.yaw;
  const GM_PLY_WORK* p1 = gmPlyOfSlot(0);
  GM_HIT_BOX& push = b->so.box[2];
  // The push box is off while player 1 is in state 17 (a jump) or 19, so the body does not shove
  // the player aside then. Without a player 1 it stays on.
  const bool through = p1 && (p1->state == 17 || p1->state == 19);
  push.flags = through ? (push.flags & ~kGmHitActive) : (push.flags | kGmHitActive);
}

GM_OBJ_WORK* b4bStageOf(GM_OBJ_WORK* body) { return gmObjGet(gmBoss4Body(body)->stage); }

// The jets and the dust ride body nodes: x relative to node 2 and the body.
void b4bPlaceAtNode(GM_OBJ_WORK* eff, GM_OBJ_WORK* body, int32_t node) {
  GM_BOSS4_BODY_WORK* b = gmBoss4Body(body);
  const int32_t i = gmBoss4NodeEntry(&b->snm, node);
  GM_VEC3 at{}, n2{};
  // If a node can't be found the effect keeps its last position.
  if (i < 0 || !gmBoss4NodePos(&b->snm, node, &at) || !gmBoss4NodePos(&b->snm, 2, &n2)) return;
  gmBossPlaceAtNodeEffect(eff, &b->snm.table, i, 1, nullptr);
  // Node 2 counts as standing at the body's x, so only the distance from it is added: with the
  // node at 130, node 2 at 100 and the body at 500, the effect goes to 530. Set after the placing
  // call so that this position is the one that stays.
  eff->pos = GM_VEC3{at.x - n2.x + body->pos.x, at.y, at.z};
}

// The main of an effect riding a body node while the body's `live` bit is
// set: held while paused, gone at its motion's end, stopped once the bit
// clears.
void b4bRideNode(GM_OBJ_WORK* eff, uint32_t live, int32_t node) {
  GM_OBJ_WORK* body = gmObjGet(eff->parent);
  if (!gmBoss4RideScroll(eff)) return;
  if (eff->dispFlags & kGmDispEnded) eff->flags |= kGmObjKill;
  // A body that is gone counts as a cleared bit.
  if (!body || !(gmBossStatus(body) & live)) {
    gmObjEffectStop(eff);
    return;
  }
  b4bPlaceAtNode(eff, body, node);
}
void b4bJetMain(GM_OBJ_WORK* eff) {
  // user holds the node number, 5 or 10, that gmBoss4SpawnJets stored; the cast needs an effect
  // made as a GM_BOSS4_EFF_WORK.
  b4bRideNode(eff, kGmBoss4StJetsOn, reinterpret_cast<GM_BOSS4_EFF_WORK*>(eff)->user);
}
// For node 2 the two node terms cancel, so the dust takes the body's own x.
void b4bDustMain(GM_OBJ_WORK* eff) { b4bRideNode(eff, kGmBoss4StDustOn, 2); }

}  // namespace

// Body half, arm half.
const GM_BOSS_MOTION_ROW gmBoss4Rows[kGmBoss4Rows] = {
    {{{0, 0, 1, 1.0f, 0, 0.125f}, {0, 0, 1, 1.0f, 0, 0.125f}}},
    {{{0, 0, 0, 1.0f, 0, 0.125f}, {0, 0, 0, 1.0f, 0, 0.125f}}},
    {{{0, 0, 1, 1.0f, 0, 0.125f}, {0, 0, 1, 1.0f, 1, 0.125f}}},
    {{{0, 0, 1, 1.0f, 0, 0.125f}, {0, 0, 1, 1.0f, 1, 0.125f}}},
    {{{5, 0, 0, 1.0f, 0, 1.0f}, {11, 0, 0, 1.0f, 0, 1.0f}}},
    {{{6, 0, 1, 1.0f, 0, 1.0f}, {1, 0, 1, 1.0f, 1, 1.0f}}},
    {{{9, 1, 0, 1.0f, 0, 0.125f}, {4, 0, 0, 1.0f, 0, 0.125f}}},
    {{{10, 0, 1, 1.0f, 1, 0.125f}, {5, 0, 1, 1.0f, 1, 0.125f}}},
    {{{2, 0, 0, 1.0f, 1, 0.125f}, {6, 0, 0, 1.0f, 1, 0.125f}}},
    {{{3, 0, 0, 1.0f, 1, 0.125f}, {7, 0, 0, 1.0f, 1, 0.125f}}},
    {{{4, 0, 1, 1.0f, 1, 0.125f}, {8, 0, 1, 1.0f, 1, 0.125f}}},
};

GM_OBJ_WORK* gmBoss4BodyCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(rec, x, y, sizeof(GM_BOSS4_BODY_WORK), kB4bPriority);
  if (!so) return nullptr;
  GM_OBJ_WORK* obj = &so->obj;
  GM_BOSS4_BODY_WORK* b = gmBoss4Body(obj);
  const bool finalZone = gmBoss4IsFinalZone() != 0;
  // The caller's y is replaced. Either way the body starts 400 units from its floor value: 1880 -
  // 1480 in the final zone, 280 - (-120) elsewhere.
  obj->pos.y = finalZone ? 1480.0f : -120.0f;
  obj->pos.z = gmBoss4BackPlane() - (gmBossFinalZone() ? 0.0f : 32.0f);
  so->initY = obj->pos.y;
  b->floor = finalZone ? 1880.0f : 280.0f;
  obj->flags |= kGmObjNoCull;
  obj->dispFlags |= kB4bDisp;
  // The body sets its own height: no gravity and no map collision.
  obj->moveFlags = (obj->moveFlags & ~kGmMoveGravity) | 0x1000u | kGmMoveNoMap;
  // gmBoss4BodyDamage counts down the stage object's hit points, not this field.
  so->hitPoints = 1;
  // Box 0 answers as the defending side, when something hits the body; boxes 1 and 2 answer as the
  // attacking side.
  b4bBox(so->box[0], -40, -16, 40, 2);
  so->box[0].onDefence = gmBoss4BodyOnHit;
  b4bBox(so->box[1], -32, -8, 32, 40);
  so->box[1].onAttack = gmBoss4BodyOnTouch;
  b4bBox(so->box[2], -30, -18, 30, 40);
  so->box[2].onAttack = gmBoss4BodyPushOut;
  so->box[2].group = 2;
  so->box[2].hitGroups = 1;
  so->box[2].flags &= ~kGmHitDisabled;
  if (gmBoss4Sys.models) {
    gmObjAttachModel(&b->modelBuf, obj, &gmBoss4Sys.models[0]);
    gmModelLoadMotion(nullptr, obj->model, 0, 1, gmResSlot(kGmBoss4BodyMotionSlot), nullptr, 0, kB4bMotionTable,
                      kB4bMatTable);
  }
  obj->dispFlags |= kGmDispRenderState;
  b->state = b->prevState = 0;
  // No row has this number, so the first gmBoss4BodySetMotionRow is not skipped as a repeat.
  b->row = -1;
  obj->main2 = b4bStart;
  obj->draw = b4bDraw;
  obj->task->destroy = b4bRelease;
  return obj;
}

void gmBoss4BodySetState(GM_OBJ_WORK* body, int32_t n) {
  if (!body) return;
  GM_BOSS4_BODY_WORK* b = gmBoss4Body(body);
  gmBossStateSwitch(body, &b->state, &b->prevState, n, {"boss 4", kGmBoss4States, gmBoss4EnterTable, gmBoss4LeaveTable});
}

void gmBoss4BodySetMotionRow(GM_OBJ_WORK* body, int32_t row, int force) {
  if (!body || row < 0 || row >= kGmBoss4Rows) return;
  GM_BOSS4_BODY_WORK* b = gmBoss4Body(body);
  if (row == b->row && !force) return;
  b->row = row;
  const GM_BOSS_MOTION_ROW& r = gmBoss4Rows[row];
  for (int i = 0; i < 2; ++i) {
    GM_OBJ_WORK* t = gmObjGet(b->targets[i]);
    if (i == 1) {
      // Row 6, the damage row, is the one whose arm half plays motion 4. It is not a row to go
      // back to, so the arm is sent to row 5 in the chase and row 3 otherwise. armRow is set
      // before the reaction test so that a reacting arm, which is not interrupted, still finds the
      // right row when it resumes.
      b->armRow = r.half[1].motion == 4 ? (gmBoss4Sys.chase ? 5 : 3) : row;
      if (t && (gmBoss4Arm(t)->status & kGmBoss4ArmReacting)) continue;
    }
    if (t) gmBossPlayRowHalf(&r.half[i], t);
  }
}

void gmBoss4BodyLockBox(GM_OBJ_WORK* body, GM_OBJ_WORK* lockObj, int32_t frames) {
  GM_BOSS4_BODY_WORK* b = gmBoss4Body(body);
  b->lockFrames = frames;
  b->lockObj = gmObjHandle(lockObj);
  // Takes effect at once instead of waiting for the next b4bLockStep.
  if (lockObj) gmStageObj(lockObj)->box[1].flags |= kGmHitDisabled;
}

void gmBoss4BodyDamage(GM_OBJ_WORK* body) {
  GM_BOSS4_BODY_WORK* b = gmBoss4Body(body);
  GM_OBJ_WORK* stage = b4bStageOf(body);
  // After a counted hit the body takes no more damage until b4bMain has run the 60 frames down.
  if (!stage || b->damageTimer > 0) return;
  int32_t& hp = gmBoss4Stage(stage)->hitPoints;
  if (hp > 0) --hp;
  // From 2 points a hit leaves 1: a flash is asked for and, below 2, the counter mode is set. The
  // next hit leaves 0 and asks for the defeat instead of the flash.
  if (hp <= 0) {
    gmBossTrophyEvent(kGmBossTrophyBeaten);
    gmBossStatus(body) |= kGmBoss4StReqDefeat;
  } else {
    gmBossStatus(body) |= kGmBoss4StReqFlash;
    if (hp < 2 && gmDecoPost.task) gmDecoPost.counterMode = 1;
  }
  b->damageTimer = 60;
  gmBoss4Sys.contactLockout = 30;
  gmBoss4Sys.orbitTouch = 1;
  // Forced, so the damage motion starts again even if row 6 is already set.
  gmBoss4BodySetMotionRow(body, 6, 1);
}

int gmBoss4IsLastPhase(GM_OBJ_WORK* body) {
  GM_OBJ_WORK* stage = body ? b4bStageOf(body) : nullptr;
  const int32_t hp = stage ? gmBoss4Stage(stage)->hitPoints : 0;
  // The final zone starts with 4 points, so this holds from the start there; elsewhere it holds
  // from the fifth of the 8 hits on, when 3 are left. Without a stage object the points count as 0
  // and the answer is 1.
  return hp <= (gmBoss4IsFinalZone() ? 4 : 3) ? 1 : 0;
}

void gmBoss4BodyOnHit(GM_HIT_BOX* box, GM_HIT_BOX* other) {
  GM_OBJ_WORK* body = box ? box->owner : nullptr;
  GM_OBJ_WORK* hitter = other ? other->owner : nullptr;
  if (!body || !hitter || hitter->kind != kGmObjKindPlayer) return;
  GM_BOSS4_BODY_WORK* b = gmBoss4Body(body);
  const bool chase = gmBoss4Sys.chase != 0;
  // In the chase the player bounces on every contact, even during the lockout; outside it only
  // when the lockout has run out.
  if (chase) gmBoss4PlayerBounce(hitter);
  if (b->lockFrames == 0) {
    if (!chase) {
      gmBoss4PlayerBounce(hitter);
      // Outside the chase the last phase takes no damage: the player has bounced, but no cue,
      // effect or new lockout follows.
      if (gmBoss4IsLastPhase(body)) return;
    }
    gsSndPlayCue(nullptr, "Boss0_01", 0);
    if (GM_EFF_WORK* e = gmEffSpawnBoss(0, body)) e->obj.pos.z = body->pos.z + 32.0f;
    // The box lockout is 10 frames and the damage timer 60, so a hit between the two still plays
    // its cue and effect but costs no hit point.
    gmBoss4BodyDamage(body);
    if (chase) {
      gmBoss4Sys.dropClear = 1;
      b->timer = 60;
      gmBoss4BodyThrowWait(body);
    }
    gmGmkRumble(gmPlyWork(hitter)->slot, kB4bHitRumble, kB4bHitRumbleFrames);
  }
  // Contacts during the lockout start it again too, so the next hit counts only after 10 frames
  // without one.
  gmBoss4BodyLockBox(body, body, kB4bHitLock);
}

void gmBoss4BodyOnTouch(GM_HIT_BOX* box, GM_HIT_BOX*) {
  // Only a request; the arm's idle hook clears it and picks the taunt by the body's side.
  if (box && box->owner) gmBossStatus(box->owner) |= kGmBoss4StTaunt;
}

void gmBoss4BodyPushOut(GM_HIT_BOX* box, GM_HIT_BOX* other) {
  GM_OBJ_WORK* body = box ? box->owner : nullptr;
  GM_OBJ_WORK* o = other ? other->owner : nullptr;
  if (!body || !o) return;
  // This puts x back to where it was before the move, and the step below then goes 2 units away
  // from the body. With the body at 500, an object that moved from 460 to 468 at speed 8 ends at
  // 458 with speed -8. At exactly the body's x only the move is undone.
  o->pos.x -= o->pos.x - o->prevPos.x;
  auto mag = [](float v) { return v < 0.0f ? -v : v; };
  if (o->pos.x < body->pos.x) {
    o->pos.x -= 2.0f;
    o->speed.x = -mag(o->speed.x);
    o->groundSpeed = -mag(o->groundSpeed);
  } else if (o->pos.x > body->pos.x) {
    o->pos.x += 2.0f;
    o->speed.x = mag(o->speed.x);
    o->groundSpeed = mag(o->groundSpeed);
  }
}

void gmBoss4BodyDefeat(GM_OBJ_WORK* body) {
  gmBoss4BodySetState(body, 7);
  // In the final zone the music is left as it is.
  if (!gmBossFinalZone()) gmSoundReturnToStageMusic();
}

void gmBoss4SpawnJets(GM_OBJ_WORK* body) {
  constexpr int32_t kNodes[2] = {5, 10};
  for (int32_t node : kNodes) {
    GM_BOSS4_EFF_WORK* e = gmBoss4EffSpawnRes(body, 1850, nullptr, 1, nullptr, -1, nullptr, nullptr, 0);
    // A failed spawn drops only that jet; the other node still gets its own.
    if (!e) continue;
    e->eff.inst.angle[0] = 0x3FFF;
    gmEffSetMode(&e->eff, 2, 2);
    e->user = node;
    // Replaces the effect's main, so the jet lives only as long as the body's jets bit.
    e->eff.obj.main2 = b4bJetMain;
  }
}

void gmBoss4SpawnDust(GM_OBJ_WORK* body) {
  constexpr float kOffsetY[2] = {-15.0f, 5.0f};
  for (float y : kOffsetY) {
    GM_EFF_WORK* e = gmEffSpawnBoss(4, body);
    if (!e) continue;
    gmEffSetOffset(e, 0.0f, y, -45.0f);
    e->obj.main2 = b4bDustMain;
  }
}

void gmBoss4SpawnSmoke(GM_OBJ_WORK* body) {
  GM_BOSS4_BODY_WORK* b = gmBoss4Body(body);
  // Unlike the jets and the dust, no main is set here; the spawn call is given the body's status
  // word and the bit that goes with the smoke.
  for (int32_t node : {7, 6})
    gmBoss4EffSpawnRes(body, 1853, nullptr, 2, &b->snm, node, nullptr, &gmBossStatus(body), kGmBoss4StSmokeAlive);
}

void gmBoss4SpawnHopSmoke(GM_OBJ_WORK* body) {
  GM_BOSS4_BODY_WORK* b = gmBoss4Body(body);
  const GM_VEC3 off{0.0f, -30.0f, 0.0f};
  const float angles[3] = {180.0f, 0.0f, 0.0f};
  // b4bMain has no request bit for this smoke, so it has to be called directly. It is tied to node
  // 2, offset by -30 in y, with its own status bit.
  gmBoss4EffSpawnRes(body, 1851, &off, 2, &b->snm, 2, angles, &gmBossStatus(body), kGmBoss4StHopSmoke);
}
