// Boss1's body: creation, its frame around the state machine, the motion
// sets of the three pieces and the hits it takes.
#include "game/bosses/boss1/gmBoss1.h"

#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "framework/kyMalloc.h"
#include "game/bosses/common/gmBossMotion.h"
#include "game/bosses/common/gmBossObj.h"
#include "game/bosses/common/gmBossUpCalls.h"
#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmResTable.h"
#include "game/player/moves/gmPlyAirStates.h"
#include "game/player/moves/gmPlyMove.h"
#include "game/player/base/gmPlyWork.h"

namespace {

// Runs the boss's body, one piece of the three whose handles it keeps in its work. A created body
// idles in b1bBodyStart until the stage object reports the pieces linked, then enters state 1 and
// is driven by b1bBodyMain. Player hits arrive through gmBoss1BodyOnHit, which takes points from
// the stage object and leaves request bits in the body's status word. The main routine answers
// those bits on its next run, with a flash or with the switch to state 7. Motion changes go
// through gmBoss1SetMotionSet, which sets all three pieces from one table row.
constexpr uint16_t kB1bBodyPriority = 0x1500;
constexpr uint32_t kB1bBodyDisp = 0x400005;
constexpr uint32_t kB1bNoTarget = 0x8000;  // stage flag: homing and target search skip it
constexpr int32_t kB1bHurtLock = 10;
constexpr float kB1bKnockFrames = 25.0f;
constexpr uint16_t kB1bHitRumble = 8192;
constexpr float kB1bHitRumbleFrames = 30.0f;
constexpr float kB1bFlashStrength = 32.0f;
constexpr int32_t kB1bMotionTable = 64;
constexpr int32_t kB1bMatTable = 16;
// The order is fixed: the parts read entry 0 (node 13) and entry 1 (node 11) by index, and
// b1bNode9Override reads entry 3 (node 9).
constexpr int32_t kB1bNodes[4] = {13, 11, 2, 9};
constexpr int32_t kB1bNode9 = 9;

GM_OBJ_WORK* b1bPiece(GM_BOSS1_BODY_WORK* b, int i) { return gmObjGet(b->pieces[i]); }

void b1bBodyDraw(GM_OBJ_WORK* obj) {
  gmBossNodeTableToModel(&gmBoss1Body(obj)->overrides, obj);
  gmObjDraw(obj);
}

// The node table and overrides are released while the body's work is still there;
// gmBossChildRelease comes last.
void b1bBodyDestroy(GS_TASK_HEAD* head) {
  auto* obj = static_cast<GM_OBJ_WORK*>(head->extra);
  if (obj) {
    GM_BOSS1_BODY_WORK* b = gmBoss1Body(obj);
    gmBossNodesRelease(obj, &b->nodeTable, &b->overrides);
  }
  gmBossChildRelease(head);
}

void b1bBodyMain(GM_OBJ_WORK* obj);

// Retries every frame until the stage object has set the linked bit, because the handles in
// pieces[] are not all known to resolve before that.
void b1bBodyStart(GM_OBJ_WORK* obj) {
  GM_BOSS1_BODY_WORK* b = gmBoss1Body(obj);
  GM_OBJ_WORK* ctrl = gmObjGet(b->controller);
  if (!ctrl || !(gmBossEvents(ctrl) & kGmBoss1Linked)) return;
  gmBossNodeListInit(&b->nodeList, obj);
  gmBossNodeTableInit(&b->nodeTable, 4);
  gmBossNodeListAdd(&b->nodeList, &b->nodeTable);
  // count grows with each filled entry and stops at the table's capacity, so readers that test
  // count never reach an unfilled entry.
  for (int i = 0; i < 4 && i < b->nodeTable.capacity; ++i) {
    b->nodeTable.entries[i].node = kB1bNodes[i];
    b->nodeTable.count = uint16_t(i + 1);
    b->nodeEntry[i] = i;
  }
  gmBossNodeOverrideInit(&b->overrides, 1);
  if (b->overrides.capacity) {
    b->overrides.count = 1;
    b->overrides.entries[0].node = kB1bNode9;
  }
  b->node9Override = 0;
  gmBossNodeHookInstall(obj);
  obj->main2 = b1bBodyMain;
  // State 1 comes last, so its enter function finds the node tables ready and main2 already
  // changed.
  gmBoss1ChangeState(obj, 1);
}

// Turns node 9 about Y by 0x3FFF minus the body's yaw, starting from the node's world matrix. A
// yaw of 0x2AAA gives 0x1555, about 30 degrees. While the striker rotates, the override is
// switched off and the node keeps its animated pose.
void b1bNode9Override(GM_OBJ_WORK* obj) {
  GM_BOSS1_BODY_WORK* b = gmBoss1Body(obj);
  if (!b->overrides.capacity) return;
  GM_BOSS_NODE_OVERRIDE_ENTRY& e = b->overrides.entries[b->node9Override];
  if (gmBossStatus(obj) & kGmBoss1StrikerRotates) {
    e.enabled = 0;
    return;
  }
  const KY_MATRIX* node = b->nodeTable.count > 3 ? &b->nodeTable.entries[3].world : nullptr;
  if (!node) return;
  qxMatrixRotateY(&e.matrix, node, QX_ANGLE(0x3FFF - b->yaw));
  e.enabled = 1;
  e.mode = kGmBossOverrideReplace;
  e.flags = 0;
}

void b1bBodyMain(GM_OBJ_WORK* obj) {
  GM_BOSS1_BODY_WORK* b = gmBoss1Body(obj);
  uint32_t& st = gmBossStatus(obj);
  // The hurt box comes back on the run that brings the lock from 1 to 0, the tenth after a hit.
  if (b->hurtLock > 0 && --b->hurtLock == 0) b->so.box[0].flags &= ~kGmHitDisabled;
  // A defeat takes the place of the state's step for this frame and drops a pending flash, so the
  // beaten body does not start one.
  if (st & kGmBoss1ReqDefeat) {
    st &= ~(kGmBoss1ReqDefeat | kGmBoss1ReqFlash);
    gmBoss1Defeat(obj);
  } else if (b->step) {
    b->step(obj);
  }
  gmBoss1SpeedRestore(obj);
  // Requests are served after the step, so one raised by the step is answered in the same frame.
  // Each request bit is cleared as it is taken and leaves a second bit behind; the reactor reads
  // the one for the flash.
  if (st & kGmBoss1ReqDust) {
    st = (st & ~kGmBoss1ReqDust) | kGmBoss1DustKeep;
    gmBoss1SpawnDust(obj);
  }
  if (st & kGmBoss1ReqFlash) {
    st = (st & ~kGmBoss1ReqFlash) | kGmBoss1Flashed;
    gmObjFlashStart(&b->flash, obj, kB1bFlashStrength);
  }
  gmObjFlashUpdate(&b->flash, obj);
  // The yaw is copied after the step has had its chance to change it, and the node 9 override then
  // uses the same value.
  obj->angle[1] = b->yaw;
  b1bNode9Override(obj);
}

// The player side of a hit: a rebound into the fall, then the push.
void b1bPushPlayer(GM_OBJ_WORK* body, GM_PLY_WORK* p) {
  gmBossKnockBackStart(p);
  // The state is read after gmBossKnockBackStart, so the state that call leaves the player in
  // decides between the stronger and the weaker push.
  const bool rebounding = p->state == 20;
  gmBossKnockBackPush(body, p, rebounding ? 5.0f : 4.0f, rebounding ? 4.0f : 3.0f, kB1bKnockFrames);
}

}  // namespace

GM_OBJ_WORK* gmBoss1Controller(GM_OBJ_WORK* body) { return body ? gmObjGet(gmBoss1Body(body)->controller) : nullptr; }

GM_OBJ_WORK* gmBoss1BodyCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(rec, x, y, sizeof(GM_BOSS1_BODY_WORK), kB1bBodyPriority);
  if (!so) return nullptr;
  GM_OBJ_WORK* obj = &so->obj;
  GM_BOSS1_BODY_WORK* b = gmBoss1Body(obj);
  const float base = gmBoss1Base();
  // The placed y is replaced: the body starts at -60 with its floor at 174, or at 3396 and 3630 in
  // the final zone.
  obj->pos.y = base - 60.0f;
  obj->pos.z = 0.0f;
  b->floorY = base + 174.0f;
  obj->flags |= kGmObjNoCull;
  obj->dispFlags |= kB1bBodyDisp;
  so->stageFlags |= kB1bNoTarget;
  // The body sets its own height: no map collision (as every placed object
  // of the original starts).
  obj->moveFlags = (obj->moveFlags & ~kGmMoveGravity) | 0x1000u | kGmMoveNoMap;
  // Not the fight's hit points; gmBoss1TakeHit counts those in the stage object.
  so->hitPoints = 1;
  GM_HIT_BOX& hurt = so->box[0];
  gmHitBoxSet(&hurt, -24, -24, 24, 24, hurt.zMin, hurt.zMax);
  hurt.flags |= kGmHitActive;
  hurt.onDefence = gmBoss1BodyOnHit;
  so->box[1].flags |= kGmHitDisabled;
  if (gmBoss1ModelSet) {
    gmObjAttachModel(&b->modelBuf, obj, &gmBoss1ModelSet[0]);
    gmModelLoadMotion(nullptr, obj->model, 0, 1, gmResSlot(kGmBoss1BodyMotionSlot), nullptr, 0, kB1bMotionTable,
                      kB1bMatTable);
    obj->model->blendStep = 0.125f;
  }
  obj->dispFlags |= kGmDispRenderState;
  b->state = b->prevState = 0;
  // No set is current yet. With 0 here, a first unforced request for set 0 would be skipped as
  // already running.
  b->motionSet = -1;
  obj->main2 = b1bBodyStart;
  obj->draw = b1bBodyDraw;
  obj->task->destroy = b1bBodyDestroy;
  return obj;
}

void gmBoss1SetMotionSet(int32_t n, GM_OBJ_WORK* body, int force) {
  if (!body || n < 0 || n >= kGmBoss1MotionSets) return;
  GM_BOSS1_BODY_WORK* b = gmBoss1Body(body);
  if (!force && n == b->motionSet) return;
  b->motionSet = n;
  for (int i = 0; i < 3; ++i) {
    GM_OBJ_WORK* piece = b1bPiece(b, i);
    if (!piece) continue;
    const GM_BOSS1_MOTION_REC& r = gmBoss1MotionSets[n][i];
    if (i == 2) {
      // Noted even while the reactor plays its own reaction, since gmBoss1ReactorBack returns to
      // this motion afterwards.
      b->reactorMotion = r.motion;
      if (gmBossEvents(piece) & kGmBoss1ReactorOwn) continue;
    }
    if (!r.keep) {
      gmBossSetMotion(r.motion, piece, r.loop, r.blend);
    } else if (r.loop) {
      piece->dispFlags |= kGmDispLoop;
    }
    // Sets 4 and 6 reach this. The hold makes b1pStrikerMain lower the blend by blendStep itself,
    // and the loop flag is set for the time of the fade.
    if (i == 1 && r.blend && r.hold) {
      reinterpret_cast<GM_BOSS1_STRIKER_WORK*>(piece)->flags |= kGmBoss1StrikerHold;
      piece->dispFlags |= kGmDispLoop;
    }
    // Speed and blend step are written even when the motion is kept, so set 5 can leave the
    // motions alone and still set the striker to 1.25.
    if (GM_MODEL* m = piece->model) {
      m->motionSpeed[0] = r.speed;
      m->blendStep = r.blendStep;
    }
  }
}

// Counts down each piece's speed hold and then restores the speed of the set that is current at
// that moment, not of the one the hold began in. With frames at 3, three calls count and the
// fourth restores.
void gmBoss1SpeedRestore(GM_OBJ_WORK* body) {
  GM_BOSS1_BODY_WORK* b = gmBoss1Body(body);
  for (int i = 0; i < 3; ++i) {
    GM_BOSS1_SPEED_HOLD& h = b->speedHold[i];
    if (!h.on) continue;
    if (h.frames > 0) {
      --h.frames;
      continue;
    }
    GM_OBJ_WORK* piece = b1bPiece(b, i);
    if (piece && piece->model && b->motionSet >= 0) piece->model->motionSpeed[0] = gmBoss1MotionSets[b->motionSet][i].speed;
    h.on = 0;
  }
}

void gmBoss1ChangeState(GM_OBJ_WORK* body, int32_t n) {
  if (!body) return;
  GM_BOSS1_BODY_WORK* b = gmBoss1Body(body);
  gmBossStateSwitch(body, &b->state, &b->prevState, n, {"boss 1", kGmBoss1States, gmBoss1EnterTable, gmBoss1LeaveTable});
}

void gmBoss1Defeat(GM_OBJ_WORK* body) {
  // The bit decides how the striker is placed on the body's node. It is saved and put back around
  // the switch, so the leave and enter functions cannot flip it.
  const uint32_t keep = gmBossStatus(body) & kGmBoss1StrikerRotates;
  gmBoss1ChangeState(body, 7);
  gmBossStatus(body) = (gmBossStatus(body) & ~kGmBoss1StrikerRotates) | keep;
}

// box is the body's own and other the attacker's; anything but a player is ignored. The push,
// sound, rumble and effect come with every accepted hit, while kGmBoss1NoHurt withholds only the
// damage.
void gmBoss1BodyOnHit(GM_HIT_BOX* box, GM_HIT_BOX* other) {
  GM_OBJ_WORK* body = box ? box->owner : nullptr;
  GM_OBJ_WORK* hitter = other ? other->owner : nullptr;
  if (!body || !hitter || hitter->kind != kGmObjKindPlayer) return;
  GM_BOSS1_BODY_WORK* b = gmBoss1Body(body);
  GM_PLY_WORK* p = gmPlyWork(hitter);
  b1bPushPlayer(body, p);
  b->so.box[0].flags |= kGmHitDisabled;
  b->hurtLock = kB1bHurtLock;
  gsSndPlayCue(nullptr, "Boss0_01", 0);
  gmGmkRumble(p->slot, kB1bHitRumble, kB1bHitRumbleFrames);
  if (GM_EFF_WORK* e = gmEffSpawnBoss(0, body)) e->obj.pos.z = body->pos.z + 32.0f;
  if (!(gmBossStatus(body) & kGmBoss1NoHurt)) gmBoss1TakeHit(body);
}

// With 8 points, hits one to seven request a flash and the eighth requests the defeat. Nothing is
// counted when the stage object is gone. The request bits are only set here, so the state does not
// change inside the hit callback.
void gmBoss1TakeHit(GM_OBJ_WORK* body) {
  GM_OBJ_WORK* ctrl = gmBoss1Controller(body);
  if (!ctrl) return;
  int32_t& hp = gmBoss1Stage(ctrl)->hitPoints;
  if (hp > 0) --hp;
  if (hp == 0) {
    gmBossTrophyEvent(kGmBossTrophyBeaten);
    gmBossStatus(body) |= kGmBoss1ReqDefeat;
    body->flags |= kGmObjDefeated;
  } else {
    gmBossStatus(body) |= kGmBoss1ReqFlash;
  }
}
