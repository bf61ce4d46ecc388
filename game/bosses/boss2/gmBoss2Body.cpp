// Boss2's body: creation, its frame around the state machine, the motion
// rows of the body and the part, and the hits it takes.
#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "framework/kyMalloc.h"
#include "game/bosses/common/gmBossObj.h"
#include "game/bosses/boss2/gmBoss2.h"
#include "game/bosses/common/gmBossMotion.h"
#include "game/bosses/common/gmBossUpCalls.h"
#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/manager/base/gmDepth.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmResTable.h"
#include "game/player/base/gmPlyWork.h"

namespace {

// Builds the boss body and runs it once per frame, from the wait for its stage object to the hits
// it takes. Creation leaves a waiting main function in place; when the stage object reports the
// link, that function builds the node tables, installs the frame function and enters state 1. A
// touch by the player never changes the state directly: it takes a hit point from the stage object
// and leaves a request bit in the status word, which the next frame function turns into a flash or
// into state 11.
constexpr uint16_t kB2bPriority = 0x1500;
constexpr uint32_t kB2bDisp = 0x400005;
constexpr uint32_t kB2bDispFollow = 0x8000000;
constexpr int32_t kB2bTouchLock = 10;
constexpr int32_t kB2bHitLock = 90;
constexpr float kB2bKnockFrames = 25.0f;
constexpr uint16_t kB2bHitRumble = 0x2000;
constexpr float kB2bHitRumbleFrames = 30.0f;
constexpr float kB2bFlashStrength = 32.0f;
constexpr int32_t kB2bMotionTable = 64;
constexpr int32_t kB2bMatTable = 16;
// The order matters: position 2 must stay node 3, because gmBoss2SetReach takes its scale from
// nodeEntry[2].
constexpr int32_t kB2bNodes[kGmBoss2Nodes] = {2, 20, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// The overrides go into the model just before drawing, so a reach set earlier in the frame shows
// in this picture.
void b2bDraw(GM_OBJ_WORK* obj) {
  gmBossNodeTableToModel(&gmBoss2Body(obj)->overrides, obj);
  gmObjDraw(obj);
}

// The node tables and the cue are released while the object is still there; the shared release
// comes last and runs even for a task without an object.
void b2bDestroy(GS_TASK_HEAD* head) {
  auto* obj = static_cast<GM_OBJ_WORK*>(head->extra);
  if (obj) {
    GM_BOSS2_WORK* b = gmBoss2Body(obj);
    gmBossNodesRelease(obj, &b->nodeTable, &b->overrides);
    if (b->cue) {
      gsSndStopCue(b->cue, 0);
      gsSndCueFree(b->cue);
      b->cue = nullptr;
    }
  }
  gmBossChildRelease(head);
}

void b2bMain(GM_OBJ_WORK* obj) {
  GM_BOSS2_WORK* b = gmBoss2Body(obj);
  uint32_t& st = gmBossStatus(obj);
  // After a touch sets 10, ten passes count down and the eleventh opens the box again.
  if (b->touchTimer == 0) {
    b->so.box[0].flags &= ~kGmHitDisabled;
  } else {
    --b->touchTimer;
  }
  // While the timer is 0 the lock bit is cleared on each pass, so a lock set without a timer lasts
  // only until the next one.
  if (b->hitLockTimer == 0) {
    st &= ~kGmBoss2HitLock;
  } else {
    --b->hitLockTimer;
  }
  if (b->step) b->step(obj);
  // The made bit turns a repeated request into nothing until something clears it, so the effect
  // isn't stacked.
  if ((st & kGmBoss2MoveFx) && !(st & kGmBoss2MoveFxMade)) {
    st = (st | kGmBoss2MoveFxMade) & ~kGmBoss2MoveFx;
    gmBoss2MoveEffect(obj);
  }
  // Defeat wins over a hurt request from the same frame: both bits go, and the return skips the
  // flash and the yaw for this pass.
  if (st & kGmBoss2ReqDefeat) {
    st &= ~(kGmBoss2ReqDefeat | kGmBoss2ReqHurt);
    gmBoss2SetState(obj, 11);
    return;
  }
  if (st & kGmBoss2ReqHurt) {
    st = (st & ~kGmBoss2ReqHurt) | kGmBoss2Hurt;
    gmObjFlashStart(&b->flash, obj, kB2bFlashStrength);
  }
  gmObjFlashUpdate(&b->flash, obj);
  // Copied after the step, so a turn made by the state shows in the same frame.
  obj->angle[1] = b->yaw;
}

// Runs again each frame until the stage object exists and has its linked bit; nothing is built
// before that.
void b2bStart(GM_OBJ_WORK* obj) {
  GM_BOSS2_WORK* b = gmBoss2Body(obj);
  GM_OBJ_WORK* stage = gmObjGet(b->stage);
  if (!stage || !(gmBossEvents(stage) & kGmBoss2Linked)) return;
  gmBossNodeListInit(&b->nodeList, obj);
  gmBossNodeTableInit(&b->nodeTable, kGmBoss2Nodes);
  gmBossNodeListAdd(&b->nodeList, &b->nodeTable);
  // The count grows with each filled entry and the capacity bounds the loop, so a short table
  // makes gmBoss2NodeEntry return -1 for the rest.
  for (int i = 0; i < kGmBoss2Nodes && i < b->nodeTable.capacity; ++i) {
    b->nodeTable.entries[i].node = kB2bNodes[i];
    b->nodeTable.count = uint16_t(i + 1);
    b->nodeEntry[i] = i;
  }
  gmBossNodeOverrideInit(&b->overrides, kGmBoss2Overrides);
  for (int i = 0; i < kGmBoss2Overrides && i < b->overrides.capacity; ++i) {
    b->overrides.entries[i].node = 3 + i;
    b->overrides.count = uint16_t(i + 1);
    b->overrideEntry[i] = i;
  }
  gmBossNodeHookInstall(obj);
  obj->main2 = b2bMain;
  // State 1 comes last because the reach and the hold work on the tables filled above.
  gmBoss2SetState(obj, 1);
}

}  // namespace

GM_OBJ_WORK* gmBoss2BodyCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(rec, x, y, sizeof(GM_BOSS2_WORK), kB2bPriority);
  if (!so) return nullptr;
  GM_OBJ_WORK* obj = &so->obj;
  GM_BOSS2_WORK* b = gmBoss2Body(obj);
  if (gmBoss2Models) {
    gmObjAttachModel(&b->modelBuf, obj, &gmBoss2Models[1]);
    gmModelLoadMotion(nullptr, obj->model, 0, 1, gmResSlot(kGmBoss2BodyMotionSlot), nullptr, 0, kB2bMotionTable,
                      kB2bMatTable);
    gmModelLoadTexAnimSlot(0, gmResSlot(kGmBoss2BodyTexAnimSlot), obj, nullptr);
    obj->dispFlags &= ~(kGmDispLoop | 0x8u);
    obj->model->texAnimFrame = 0.0f;
  }
  // The fight's real count is in the stage object; gmBoss2Damage takes nothing from this one.
  so->hitPoints = 1;
  GM_HIT_BOX& third = so->box[2];
  gmHitBoxSet(&third, -16, -16, 16, 16, third.zMin, third.zMax);
  third.group = 2;
  third.hitGroups = 5;
  third.flags = (third.flags & ~kGmHitActive) | kGmHitOnce;
  so->box[1].flags = (so->box[1].flags & ~kGmHitActive) | kGmHitOnce;
  GM_HIT_BOX& body = so->box[0];
  gmHitBoxSet(&body, -26, -26, 26, 26, body.zMin, body.zMax);
  body.flags |= kGmHitActive | kGmHitOnce;
  body.onDefence = gmBoss2OnBodyTouch;
  GM_HIT_BOX& grab = b->grab;
  // This box lies outside the object's own box array, so its owner, groups and depth range are
  // filled by hand and the collide function below registers it.
  grab = GM_HIT_BOX{};
  grab.zMin = body.zMin;
  grab.zMax = body.zMax;
  grab.group = 2;
  grab.hitGroups = 1;
  grab.owner = obj;
  gmBoss2GrabBoxBounds(obj);
  obj->collide = gmBoss2GrabBoxRegister;
  gmBoss2BoxesCalm(obj);
  obj->dispFlags |= kB2bDisp;
  obj->pos.z = gmDepthLayer(0);
  obj->flags |= kGmObjNoCull;
  obj->mapBox[0] = -24;
  obj->mapBox[1] = -24;
  obj->mapBox[2] = 24;
  obj->mapBox[3] = 24;
  obj->moveFlags = (obj->moveFlags & ~0x180u) | 0xC010u;
  if (obj->model) obj->model->blendStep = 0.125f;
  obj->dispFlags |= kB2bDispFollow;
  b->cue = gsSndCueAlloc();
  // No row has the number -1, so the first gmBoss2SetMotion takes effect even for row 0.
  b->motionRow = -1;
  b->state = b->prevState = 0;
  obj->main2 = b2bStart;
  obj->draw = b2bDraw;
  obj->task->destroy = b2bDestroy;
  return obj;
}

// The position in the node list picks the entry: node 3 is at position 2 and gives nodeEntry[2],
// once the table is filled that far.
int32_t gmBoss2NodeEntry(GM_OBJ_WORK* body, int32_t node) {
  GM_BOSS2_WORK* b = gmBoss2Body(body);
  for (int i = 0; i < kGmBoss2Nodes; ++i) {
    if (kB2bNodes[i] == node) return b->nodeTable.entries && i < b->nodeTable.count ? b->nodeEntry[i] : -1;
  }
  return -1;
}

void gmBoss2SetState(GM_OBJ_WORK* body, int32_t n) {
  if (!body) return;
  GM_BOSS2_WORK* b = gmBoss2Body(body);
  gmBossStateSwitch(body, &b->state, &b->prevState, n, {"boss 2", kGmBoss2States, gmBoss2StateEnter, gmBoss2StateLeave});
}

// Plays one row on the body and the part together. A repeated row is ignored unless forced, so a
// running motion doesn't restart each frame.
void gmBoss2SetMotion(GM_OBJ_WORK* body, int32_t row, int force) {
  if (!body || row < 0 || row >= kGmBoss2MotionRows) return;
  GM_BOSS2_WORK* b = gmBoss2Body(body);
  if (!force && row == b->motionRow) return;
  b->motionRow = row;
  for (int i = 0; i < 2; ++i) {
    GM_OBJ_WORK* o = gmObjGet(b->motionObj[i]);
    if (!o) continue;
    // A part busy with its own reaction is passed over although the row is already stored; an
    // unforced call with the same row won't reach it later.
    if (i == 1 && (gmBossEvents(o) & kGmBoss2PartOwn)) continue;
    const GM_BOSS2_MOTION& e = gmBoss2Motions[row][i];
    if (!e.keep) {
      gmBossSetMotion(e.motion, o, e.loop, e.blend);
    } else if (e.loop) {
      o->dispFlags |= kGmDispLoop;
    }
    if (GM_MODEL* m = o->model) {
      m->motionSpeed[0] = e.speed;
      m->blendStep = e.blendStep;
    }
  }
}

// With 1 hit point left the count drops to 0 and defeat is requested; from 2 it drops to 1 and
// only hurt is. Without a stage object no point is taken, but sound, rumble and lock still follow.
void gmBoss2Damage(GM_OBJ_WORK* body) {
  uint32_t& st = gmBossStatus(body);
  if (st & kGmBoss2HitLock) return;
  if (GM_OBJ_WORK* stage = gmBoss2StageOf(body)) {
    int32_t& hp = gmBoss2Stage(stage)->hitPoints;
    hp -= 1;
    if (hp < 1) {
      st |= kGmBoss2ReqDefeat;
      gmBossTrophyEvent(kGmBossTrophyBeaten);
    } else {
      st |= kGmBoss2ReqHurt;
    }
  }
  gsSndPlayCue(nullptr, "Boss0_01", 0);
  if (GM_EFF_WORK* e = gmEffSpawnBoss(0, body)) e->obj.pos.z += 32.0f;
  gmGmkRumble(0, kB2bHitRumble, kB2bHitRumbleFrames);
  st |= kGmBoss2HitLock;
  gmBoss2Body(body)->hitLockTimer = kB2bHitLock;
}

void gmBoss2OnBodyTouch(GM_HIT_BOX* box, GM_HIT_BOX* other) {
  GM_OBJ_WORK* body = box ? box->owner : nullptr;
  GM_OBJ_WORK* hitter = other ? other->owner : nullptr;
  if (!body || !hitter || hitter->kind != kGmObjKindPlayer) return;
  GM_BOSS2_WORK* b = gmBoss2Body(body);
  const bool below = hitter->pos.y > body->pos.y;
  gmBossKnockBack(body, gmPlyWork(hitter), 5.0f, 4.0f, kB2bKnockFrames);
  b->so.box[0].flags |= kGmHitDisabled;
  b->touchTimer = kB2bTouchLock;
  // Larger y is lower. While the grab box is active, a player touching from below is knocked back
  // without costing the boss a hit point.
  if ((b->grab.flags & kGmHitActive) && below) return;
  gmBoss2Damage(body);
}
